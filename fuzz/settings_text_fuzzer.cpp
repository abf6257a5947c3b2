// The text settings reader on arbitrary bytes: it never crashes or hangs.

#include "fuzz/settings_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return fuzz_settings_reader(data, size, false);
}
