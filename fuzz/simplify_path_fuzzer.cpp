// Path operations on arbitrary paths. simplify_path never leaves a "." or
// ".." component and never grows the path; path_to gives a directory path
// (ending in "/") or the target unchanged.
//
// Input: first path, '\n', second path; bytes become units 0..255.

#include "core/string/ustring.h"
#include "fuzz/fuzz_support.h"
#include "core/templates/vector.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return 0;
	}
	size_t cut = 0;
	while (cut < size && data[cut] != '\n') {
		cut++;
	}
	const String a = fuzz_units_of(data, cut);
	const String b = cut < size ? fuzz_units_of(data + cut + 1, size - cut - 1) : String("res://x");

	const String simple = a.simplify_path();
	if (simple.length() > a.length()) {
		__builtin_trap();
	}
	Vector<String> parts = simple.split("/");
	for (int i = 0; i < parts.size(); i++) {
		if (parts[i] == "." || parts[i] == "..") {
			__builtin_trap();
		}
	}

	const String rel = a.path_to(b);
	if (!(rel == b) && !rel.ends_with("/")) {
		__builtin_trap();
	}
	(void)a.path_to_file(b);
	(void)a.get_base_dir();
	(void)a.get_file();
	(void)a.get_basename();
	(void)a.get_extension();
	(void)a.plus_file(b);
	(void)a.is_abs_path();
	(void)a.is_resource_file();
	return 0;
}
