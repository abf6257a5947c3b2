// The unescapers on arbitrary text, and the escape/unescape round trips.
//
// Input: UTF-8 text (bytes that are not valid UTF-8 become units 0..255).
// The decoders never grow their input, every escaper's output unescapes
// back to the original text, and the decoders that go through UTF-8 bytes
// never give a 0 unit (a 0 byte ends those bytes; undecoded units are
// U+FFFD).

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
	const String decoded[] = { s.http_unescape(), s.percent_decode() };
	for (const String &d : decoded) {
		for (int i = 0; i < d.length(); i++) {
			if (d[i] == 0) {
				__builtin_trap();
			}
		}
	}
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
