#include "core/os/midi_driver.h"

MIDIDriver *MIDIDriver::singleton = nullptr;

MIDIDriver::MIDIDriver() {
	singleton = this;
}

MIDIDriver::~MIDIDriver() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
