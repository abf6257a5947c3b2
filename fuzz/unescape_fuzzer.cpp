// The unescapers on arbitrary text, and the escape/unescape round trips.
//
// Input: UTF-8 text (bytes that are not valid UTF-8 become units 0..255).
// The decoders never grow their input, and every escaper's output unescapes
// back to the original text.

#include "core/string/ustring.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return 0;
	}
	String s;
	bool scalar_text = true; // only Unicode scalar values and no 0 unit
	if (s.parse_utf8((const char *)data, (int)size)) {
		s = String();
		scalar_text = false;
		for (size_t i = 0; i < size; i++) {
			s += (CharType)data[i];
		}
	}
	for (int i = 0; i < s.length(); i++) {
		if (s[i] == 0) {
			scalar_text = false;
		}
	}

	if (s.c_unescape().length() > s.length() || s.xml_unescape().length() > s.length()) {
		__builtin_trap();
	}
	(void)s.http_unescape();
	(void)s.percent_decode();
	(void)s.json_escape();
	(void)s.property_name_encode();
	(void)s.strip_escapes();

	if (!(s.c_escape().c_unescape() == s)) {
		__builtin_trap();
	}
	if (!(s.xml_escape(true).xml_unescape() == s)) {
		__builtin_trap();
	}
	if (scalar_text) {
		if (!(s.percent_encode().percent_decode() == s) || !(s.http_escape().http_unescape() == s)) {
			__builtin_trap();
		}
	}
	return 0;
}
