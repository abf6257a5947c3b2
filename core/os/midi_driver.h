#ifndef QV_MIDI_DRIVER_H
#define QV_MIDI_DRIVER_H

// MIDI input: the decoder that turns one raw MIDI message into an
// InputEventMIDI for the input singleton, and the cutter that splits a raw
// byte stream into those messages.
//
// Both run on the MIDI driver's reader thread, the only thread that touches
// the running status and the cutter's buffer. Real-time bytes (0xF8 to 0xFF:
// clock, start, stop, active sensing, reset) may arrive between the bytes of
// any message; they are delivered alone and disturb neither the running
// status nor the message being gathered.
//
// A platform's driver derives from MIDIDriver and becomes the singleton
// when it is constructed; the OS forwards its MIDI operations to it.

#include "core/base/typedefs.h"
#include "core/string/ustring.h"
#include "core/templates/pool_vector.h"

class MIDIDriver {
	static MIDIDriver *singleton; // the platform's driver, or null

public:
	static MIDIDriver *get_singleton() { return singleton; }

	// Starts reading the connected inputs.
	virtual Error open() = 0;
	virtual void close() = 0;
	// The names of the connected inputs; none unless the platform's driver says.
	virtual PoolVector<String> get_connected_inputs();

	MIDIDriver();
	virtual ~MIDIDriver();

	// The last status byte decoded (real-time bytes excepted), shared by all
	// inputs: a message that begins with a data byte continues it. 0 at start.
	static uint8_t last_received_message;

	// Decodes p_length bytes into a new InputEventMIDI and hands it to the
	// input singleton (dropped when there is none). Fields the message is too
	// short for stay 0. The timestamp is not used.
	static void receive_input_packet(uint64_t p_timestamp, const uint8_t *p_data, uint32_t p_length);
};

// Cuts a raw MIDI byte stream into messages and delivers each one. The
// expected size comes from the last status byte: 3 for notes, aftertouch,
// control change and pitch bend, 2 for program change and channel pressure,
// 1 for a system byte. A status byte first delivers what was gathered; a
// message reusing the running status is one byte shorter; bytes beyond 256
// are dropped.
class MIDIMessageCutter {
public:
	typedef void (*DeliverFunc)(uint64_t p_timestamp, const uint8_t *p_data, uint32_t p_length);

private:
	DeliverFunc deliver; // receives every message; not null
	uint8_t buffer[256];
	int received = 0; // bytes gathered in buffer
	int expected = 255; // size of a message that starts with its status byte
	bool status_seen = false; // a status byte (not real-time) came: data bytes may continue its running status

	void _deliver(uint64_t p_timestamp);

public:
	// Feeds one byte of the stream.
	void push_byte(uint8_t p_byte, uint64_t p_timestamp = 0);

	explicit MIDIMessageCutter(DeliverFunc p_deliver = &MIDIDriver::receive_input_packet);
};

#endif // QV_MIDI_DRIVER_H
