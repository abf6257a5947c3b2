// The script parser on arbitrary text: never a crash, a hang or unbounded
// recursion; a failed parse names its error with a line inside the text.

#include "core/register_core_types.h"
#include "modules/qvscript/qvscript_parser.h"
#include "tests/support/test_os.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 16)) {
		return 0;
	}
	String text;
	text.parse_utf8((const char *)data, (int)size);
	// Validating: a preload names a path but loads nothing.
	QVScriptParser parser;
	if (parser.parse(text, "res://", true, "res://fuzz.qv") != OK) {
		if (parser.get_error() == String() || parser.get_error_line() < 1 || parser.get_error_line() > text.length() + 1) {
			__builtin_trap();
		}
	}
	return 0;
}
