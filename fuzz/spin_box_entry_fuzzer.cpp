// Text typed into a spin box: taking the prefix and suffix off, parsing it
// and evaluating it with the spin box's screen never crash, hang, recurse
// without bound or exhaust the memory.
//
// Input bytes become characters 0..255 of the text; the spin box has the
// prefix "$" and the suffix "kg".

#include "core/register_core_types.h"
#include "scene/gui/spin_box.h"
#include "tests/support/test_os.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

// Under libFuzzer (the replay driver sets the engine up itself).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	const String text = fuzz_units_of(data, size);
	Variant result;
	SpinBox::evaluate_entry(text, "$", "kg", result);
	return 0;
}
