// A raw MIDI byte stream as the ALSA driver reads it from a device, one
// byte at a time through the message cutter into the decoder: never a
// crash or an out-of-bounds read, whatever the device sends (data before
// any status byte, long system exclusive runs, real-time bytes anywhere).
// Every message is checked to be 1 to 256 bytes long.

#include "core/os/midi_driver.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

static void deliver(uint64_t p_timestamp, const uint8_t *p_data, uint32_t p_length) {
	if (p_length < 1 || p_length > 256) {
		abort();
	}
	MIDIDriver::receive_input_packet(p_timestamp, p_data, p_length);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 16)) {
		return 0;
	}
	MIDIDriver::last_received_message = 0;
	MIDIMessageCutter cutter(deliver);
	for (size_t i = 0; i < size; i++) {
		cutter.push_byte(data[i]);
	}
	return 0;
}
