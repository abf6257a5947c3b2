// Node path text from outside (scene files, scripts, network): parsing must
// never crash, and the text form of a parsed path must parse back to an
// equal path with the same hash. Simplification must leave the source alone.

#include "core/string/node_path.h"
#include "core/register_core_types.h"
#include "tests/support/test_os.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size == 0 || size > 4096) {
		return 0;
	}
	// Bytes widened by sign extension, a 0 byte kept inside the text.
	String text;
	text.resize((int)size + 1);
	CharType *units = text.ptrw();
	for (size_t i = 0; i < size; i++) {
		units[i] = (CharType)(int8_t)data[i];
	}
	units[size] = 0;

	NodePath np(text);
	NodePath again{ String(np) };
	if (!(again == np) || again.hash() != np.hash()) {
		abort();
	}

	const String before = np;
	NodePath simple = np.simplified();
	if (!(String(np) == before)) {
		abort();
	}
	if (!np.is_empty()) {
		(void)np.get_concatenated_subnames();
	}
	if (np.is_absolute()) {
		(void)np.rel_path_to(NodePath(String("/root/a/b:c")));
	}
	(void)np.get_as_property_path();
	return 0;
}
