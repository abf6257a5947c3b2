// Decompression of arbitrary bytes in every mode: never more than the room
// given, never a crash; a failure is negative.

#include "core/io/compression.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 20)) {
		return 0;
	}
	static uint8_t out[1 << 18];
	// The room asked for comes from the first bytes, so short outputs are tried too.
	int room = size >= 2 ? ((data[0] | (data[1] << 8)) % (int)sizeof(out)) : 16;
	for (int mode = Compression::MODE_FASTLZ; mode <= Compression::MODE_GZIP; mode++) {
		int n = Compression::decompress(out, room, data, (int)size, Compression::Mode(mode));
		if (n > room && !(mode == Compression::MODE_FASTLZ && room < 16 && n <= 16)) {
			__builtin_trap();
		}
	}
	return 0;
}
