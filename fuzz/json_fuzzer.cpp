// The JSON reader on arbitrary text: never a crash, a hang or unbounded
// recursion; a value it accepts prints and reads back without error
// (non-finite numbers and U+0000 aside).

#include "core/io/json.h"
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
	String text;
	text.parse_utf8((const char *)data, (int)size);
	Variant v;
	String err;
	int line;
	if (JSON::parse(text, v, err, line) == OK) {
		String printed = JSON::_print_var(v, " ", 0, true);
		Variant again;
		// Non-finite numbers print as the C library's "inf" and "nan", and a
		// U+0000 in a string is printed raw; neither reads back.
		bool unreadable = printed.find("inf") >= 0 || printed.find("nan") >= 0;
		for (int i = 0; i < printed.length() && !unreadable; i++) {
			unreadable = printed[i] == 0;
		}
		if (JSON::parse(printed, again, err, line) != OK && !unreadable) {
			__builtin_trap();
		}
	}
	return 0;
}
