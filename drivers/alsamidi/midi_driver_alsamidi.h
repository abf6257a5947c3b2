#ifndef QV_MIDI_DRIVER_ALSAMIDI_H
#define QV_MIDI_DRIVER_ALSAMIDI_H

// STAND-IN until the ALSA raw-MIDI driver is built: the platform's MIDI
// driver singleton with no inputs; open starts nothing.

#include "core/os/midi_driver.h"

class MIDIDriverALSAMidi : public MIDIDriver {
public:
	Error open() override { return OK; }
	void close() override {}
	PoolVector<String> get_connected_inputs() override { return PoolVector<String>(); }

	~MIDIDriverALSAMidi() override { close(); }
};

#endif // QV_MIDI_DRIVER_ALSAMIDI_H
