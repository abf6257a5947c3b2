#ifndef QV_MIDI_DRIVER_H
#define QV_MIDI_DRIVER_H

// STAND-IN until the MIDI input base is built: the interface through which
// the OS forwards its MIDI operations. A platform's driver makes itself the
// singleton when constructed; none exists here yet.

#include "core/string/ustring.h"
#include "core/templates/pool_vector.h"

class MIDIDriver {
	static MIDIDriver *singleton;

public:
	static MIDIDriver *get_singleton() { return singleton; }

	// Starts reading the connected inputs.
	virtual Error open() = 0;
	virtual void close() = 0;
	// The names of the connected inputs.
	virtual PoolVector<String> get_connected_inputs() = 0;

	MIDIDriver();
	virtual ~MIDIDriver();
};

#endif // QV_MIDI_DRIVER_H
