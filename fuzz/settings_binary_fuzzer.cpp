// The binary settings reader on arbitrary bytes: every length is checked,
// it never crashes, hangs or keeps an object other than an input event.

#include "fuzz/settings_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return fuzz_settings_reader(data, size, true);
}
