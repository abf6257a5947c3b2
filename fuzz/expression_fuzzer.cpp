// Expression text from anyone, as the spin box takes it: parse and execute
// without a base object never crash, hang or recurse without bound. Each
// accepted text runs twice, so state left behind by a run is exercised too.
//
// Input bytes become characters 0..255 of the text.

#include "core/classes/expression.h"
#include "core/register_core_types.h"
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
	String text = fuzz_units_of(data, size);

	Vector<String> names;
	names.push_back("a");
	names.push_back("b");
	Array inputs;
	inputs.push_back(3);
	inputs.push_back(2.5);

	Ref<Expression> expression = memnew(Expression);
	if (expression->parse(text, names) == OK) {
		for (int i = 0; i < 2; i++) {
			expression->execute(inputs, nullptr, false);
		}
	}
	return 0;
}
