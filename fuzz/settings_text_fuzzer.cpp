// The text settings reader on arbitrary bytes: it never crashes, hangs or
// keeps an object other than an input event.

#include "core/register_core_types.h"
#include "fuzz/settings_reader.h"
#include "tests/support/test_os.h"

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return fuzz_settings_reader(data, size, false);
}
