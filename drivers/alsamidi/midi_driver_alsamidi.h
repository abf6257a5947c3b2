#ifndef QV_MIDI_DRIVER_ALSAMIDI_H
#define QV_MIDI_DRIVER_ALSAMIDI_H

// MIDIDriverALSAMidi: the platform's MIDI input. open() opens every ALSA
// raw MIDI input the device hints name (non-blocking, input only) and
// starts a thread that polls them once a millisecond, reading one byte at
// a time into one message cutter shared by all inputs; each message goes
// to MIDIDriver::receive_input_packet on that thread. The thread holds the
// driver's lock for a whole pass, so the input list never changes under
// it; close() joins the thread before it closes the inputs. A second
// open() without close() does nothing: it never starts a second reader.

#include "core/os/midi_driver.h"
#include "core/templates/vector.h"

#include <atomic>
#include <mutex>

class Thread;
typedef struct _snd_rawmidi snd_rawmidi_t;

class MIDIDriverALSAMidi : public MIDIDriver {
	Thread *read_thread = nullptr; // the reader, while open
	std::recursive_mutex driver_mutex; // guards open_inputs between the reader and the list query
	Vector<snd_rawmidi_t *> open_inputs; // hint order; changed only while no reader runs
	std::atomic<bool> stop_requested{ false };
	bool opened = false; // between open and close

	static void thread_func(void *p_udata);
	void _read_pass(MIDIMessageCutter &r_cutter);

public:
	Error open() override;
	void close() override;
	PoolVector<String> get_connected_inputs() override;

	MIDIDriverALSAMidi() {}
	~MIDIDriverALSAMidi() override;
};

#endif // QV_MIDI_DRIVER_ALSAMIDI_H
