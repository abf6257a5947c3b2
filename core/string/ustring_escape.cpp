// Escaped and quoted forms of String: C and JSON backslash escapes, XML
// entities, URL percent codes and the quoting of property names.
//
// The escapers replace single characters by fixed texts. They are written as
// one pass over a replacement table. Each unit is replaced at most once, and
// the only replaced characters inside replacement texts (the backslash, the
// ampersand) are the ones the step-by-step form replaces first, so the result
// is the same as replacing the characters one kind after the other.

#include "core/string/ustring.h"

#include "core/templates/vector.h"

#include <string.h>

namespace {

// One character an escaper replaces, and its replacement.
struct EscapePair {
	CharType unit;
	const char *text;
};

// The JSON escapes are the first eight entries; C adds the last three.
const EscapePair c_escapes[] = {
	{ '\\', "\\\\" },
	{ '\b', "\\b" },
	{ '\f', "\\f" },
	{ '\n', "\\n" },
	{ '\r', "\\r" },
	{ '\t', "\\t" },
	{ '\v', "\\v" },
	{ '"', "\\\"" },
	{ '\a', "\\a" }, // from here on C only
	{ '\'', "\\'" },
	{ '?', "\\?" },
};
const int json_escape_count = 8;

const EscapePair c_multiline_escapes[] = {
	{ '\\', "\\\\" },
	{ '"', "\\\"" },
};

const EscapePair xml_escapes[] = {
	{ '&', "&amp;" },
	{ '<', "&lt;" },
	{ '>', "&gt;" },
	{ '\'', "&apos;" }, // these two only when quotes are escaped
	{ '"', "&quot;" },
};

// The escape table of one escaper: p_count pairs from p_pairs.
struct EscapeTable {
	const EscapePair *pairs;
	int count;

	// Replacement text of one unit, or null to keep it.
	const char *lookup(CharType p_c) const {
		if (p_c > '\\') { // the largest unit any table replaces
			return nullptr;
		}
		for (int i = 0; i < count; i++) {
			if (pairs[i].unit == p_c) {
				return pairs[i].text;
			}
		}
		return nullptr;
	}
};

template <int N>
EscapeTable table_of(const EscapePair (&p_pairs)[N], int p_count = N) {
	return EscapeTable{ p_pairs, p_count };
}

// The text with every unit that the map names replaced; sized in a first
// pass. Empty text when the allocator refuses the room (the resize reports
// it), or when the escaped text would be past the largest string length
// (reported): the unescaped text in its place would read back as other
// text, or end a quoted string early, and a writer tells the empty text of
// a non-empty one from a result.
String escape_units(const String &p_src, const EscapeTable &p_table) {
	const int len = p_src.length();
	const CharType *src = p_src.c_str();
	int64_t out_len = 0; // up to 6 units for each of INT32_MAX: no wrap
	bool changed = false;
	for (int i = 0; i < len; i++) {
		const char *rep = p_table.lookup(src[i]);
		if (rep) {
			out_len += (int)strlen(rep);
			changed = true;
		} else {
			out_len++;
		}
	}
	if (!changed) {
		return p_src;
	}
	// Past the int range the length would wrap and size the text too small
	// (a write past it); unescaped text in place of escaped reads back as
	// another value, so the result is empty.
	ERR_FAIL_COND_V_MSG(out_len >= INT32_MAX, String(), "Escaped text would exceed the largest string length.");

	String ret;
	// Refused (reported): the units would be written through null.
	ERR_FAIL_COND_V(ret.resize((int)out_len + 1) != OK, String());
	CharType *w = ret.ptrw();
	for (int i = 0; i < len; i++) {
		const char *rep = p_table.lookup(src[i]);
		if (rep) {
			while (*rep) {
				*(w++) = *(rep++);
			}
		} else {
			*(w++) = src[i];
		}
	}
	*w = 0;
	return ret;
}

// Value of a decimal (p_base 10) or hexadecimal digit, or -1.
int digit_value(CharType p_c, int p_base) {
	int v = -1;
	if (p_c >= '0' && p_c <= '9') {
		v = p_c - '0';
	} else if (p_base == 16 && p_c >= 'a' && p_c <= 'f') {
		v = p_c - 'a' + 10;
	} else if (p_base == 16 && p_c >= 'A' && p_c <= 'F') {
		v = p_c - 'A' + 10;
	}
	return v;
}

bool unit_text_at(const CharType *p_src, int p_left, const char *p_text) {
	int i = 0;
	for (; p_text[i]; i++) {
		if (i >= p_left || p_src[i] != (CharType)p_text[i]) {
			return false;
		}
	}
	return true;
}

// The entity or character reference at p_src (which holds '&', p_left units
// remaining counting it): returns the units it spans and sets r_unit, or 0
// when there is none (the '&' then stands for itself).
//
// Character references are "&#" decimal digits or "&#x" hexadecimal digits,
// closed by ';' or by the end of the text, and give one unit of any 32-bit
// value. Decimal digits are read as decimal, as XML defines them: read as
// hexadecimal, "&#65;" would decode to 'e' instead of 'A'. Not references:
// - one without digits or of value 0: "&#;" would put a hidden 0 unit
//   inside the text, where everything that hands it on as a C string (a
//   path opened by the OS) cuts it short while checks on the String see it
//   whole;
// - one with a unit that is no digit: skipping it would let a "&#" whose
//   ';' is missing swallow the text up to the next ';' or the end ("Tom
//   &#38 Jerry; Spike" would lose " Jerry");
// - one past 32 bits: the digits shifted out would leave an unrelated
//   character ("&#x100000041;" would be 'A').
int xml_reference(const CharType *p_src, int p_left, CharType &r_unit) {
	if (p_left < 4) {
		return 0;
	}
	if (p_src[1] == '#') {
		int base = 10;
		int i = 2;
		if (p_src[2] == 'x' || p_src[2] == 'X') {
			base = 16;
			i = 3;
		}
		uint64_t value = 0;
		int digits = 0;
		for (; i < p_left && p_src[i] != ';'; i++) {
			int d = digit_value(p_src[i], base);
			if (d < 0) {
				return 0;
			}
			value = value * base + d;
			if (value > UINT32_MAX) {
				return 0;
			}
			digits++;
		}
		if (digits == 0 || value == 0) {
			return 0;
		}
		r_unit = (CharType)(uint32_t)value;
		return i < p_left ? i + 1 : i; // the ';', when there is one, belongs to it
	}
	static const struct {
		const char *name;
		char unit;
	} entities[] = {
		{ "&gt;", '>' },
		{ "&lt;", '<' },
		{ "&amp;", '&' },
		{ "&quot;", '"' },
		{ "&apos;", '\'' },
	};
	for (const auto &e : entities) {
		if (unit_text_at(p_src, p_left, e.name)) {
			r_unit = e.unit;
			return (int)strlen(e.name);
		}
	}
	return 0;
}

// Units written by the XML decoder; with p_dst null only counts them.
int xml_unescape_into(const CharType *p_src, int p_len, CharType *p_dst) {
	int len = 0;
	while (p_len > 0) {
		CharType unit = *p_src;
		int taken = 1;
		if (unit == '&') {
			int ref = xml_reference(p_src, p_len, unit);
			if (ref > 0) {
				taken = ref;
			}
		}
		if (p_dst) {
			*(p_dst++) = unit;
		}
		len++;
		p_src += taken;
		p_len -= taken;
	}
	return len;
}

inline bool is_url_bare(uint8_t p_c) {
	return (p_c >= 'A' && p_c <= 'Z') || (p_c >= 'a' && p_c <= 'z') || (p_c >= '0' && p_c <= '9') || p_c == '-' || p_c == '.' || p_c == '_' || p_c == '~';
}

String url_encode(const String &p_src, const char *p_digits) {
	const CharString temp = p_src.utf8();
	const uint8_t *bytes = (const uint8_t *)temp.get_data();
	const int n = temp.length();
	int out_len = 0;
	for (int i = 0; i < n; i++) {
		out_len += is_url_bare(bytes[i]) ? 1 : 3;
	}
	if (out_len == 0) {
		return String();
	}
	String res;
	// Refused (reported): the units would be written through null.
	ERR_FAIL_COND_V(res.resize(out_len + 1) != OK, String());
	CharType *w = res.ptrw();
	for (int i = 0; i < n; i++) {
		uint8_t ord = bytes[i];
		if (is_url_bare(ord)) {
			*(w++) = ord;
		} else {
			*(w++) = '%';
			*(w++) = p_digits[ord >> 4];
			*(w++) = p_digits[ord & 0xF];
		}
	}
	*w = 0;
	return res;
}

// The bytes of decoded escapes: they do not start a stream, so a leading
// "%EF%BB%BF" is the character U+FEFF and every escape round trip keeps it.
// A refusal met while sizing gives empty text; one met while writing keeps
// the units before it and leaves U+FFFD in the rest (never a 0 unit).
String decode_utf8_bytes(const char *p_bytes) {
	String s;
	s.parse_utf8(p_bytes, -1, false);
	return s;
}

} // namespace

String String::c_escape() const {
	return escape_units(*this, table_of(c_escapes));
}

String String::c_escape_multiline() const {
	return escape_units(*this, table_of(c_multiline_escapes));
}

String String::json_escape() const {
	return escape_units(*this, table_of(c_escapes, json_escape_count));
}

String String::xml_escape(bool p_escape_quotes) const {
	return escape_units(*this, table_of(xml_escapes, p_escape_quotes ? 5 : 3));
}

String String::c_unescape() const {
	const int len = length();
	const CharType *src = c_str();
	String ret;
	if (len == 0) {
		return ret;
	}
	// Never longer than the source. Refused (reported): the units would be
	// written through null.
	ERR_FAIL_COND_V(ret.resize(len + 1) != OK, *this);
	CharType *w = ret.ptrw();
	int out = 0;
	for (int i = 0; i < len; i++) {
		CharType c = src[i];
		if (c == '\\' && i + 1 < len) {
			CharType res = 0;
			switch (src[i + 1]) {
				case 'a':
					res = '\a';
					break;
				case 'b':
					res = '\b';
					break;
				case 'f':
					res = '\f';
					break;
				case 'n':
					res = '\n';
					break;
				case 'r':
					res = '\r';
					break;
				case 't':
					res = '\t';
					break;
				case 'v':
					res = '\v';
					break;
				case '\'':
					res = '\'';
					break;
				case '"':
					res = '"';
					break;
				case '?':
					res = '?';
					break;
				case '\\':
					res = '\\';
					break;
				default:
					break;
			}
			if (res) {
				w[out++] = res;
				i++;
				continue;
			}
		}
		w[out++] = c;
	}
	w[out] = 0;
	if (out < len) {
		ret.resize(out + 1);
	}
	return ret;
}

String String::xml_unescape() const {
	const int len = length();
	if (len == 0) {
		return String();
	}
	const CharType *src = c_str();
	int out_len = xml_unescape_into(src, len, nullptr);
	String str;
	// Refused (reported): the units would be written through null.
	ERR_FAIL_COND_V(str.resize(out_len + 1) != OK, String());
	CharType *w = str.ptrw();
	xml_unescape_into(src, len, w);
	w[out_len] = 0;
	return str;
}

String String::http_escape() const {
	return url_encode(*this, "0123456789ABCDEF");
}

String String::percent_encode() const {
	return url_encode(*this, "0123456789abcdef");
}

// Each unit kept or decoded is one byte (its low 8 bits), which are then
// read as UTF-8. The bytes are never more than the units, so their room is
// taken at once: a refusal (reported) gives empty text, never a part.
String String::http_unescape() const {
	const int len = length();
	if (len == 0) {
		return String();
	}
	const CharType *src = c_str();
	CharString bytes;
	ERR_FAIL_COND_V(bytes.resize(len + 1) != OK, String());
	char *w = bytes.ptrw();
	int out = 0;
	for (int i = 0; i < len; ++i) {
		CharType ord1 = src[i];
		if (ord1 == '%' && i + 2 < len) {
			CharType ord2 = src[i + 1];
			if ((ord2 >= '0' && ord2 <= '9') || (ord2 >= 'A' && ord2 <= 'F')) {
				CharType ord3 = src[i + 2];
				if ((ord3 >= '0' && ord3 <= '9') || (ord3 >= 'A' && ord3 <= 'F')) {
					w[out++] = (char)(digit_value(ord2, 16) * 16 + digit_value(ord3, 16));
					i += 2;
				} else if (ord3 >= 'a' && ord3 <= 'f') {
					// Lowercase digits are not decoded: "%3a" stays as written.
					w[out++] = '%';
				}
				// A '%' before a single digit is dropped ("%4Z" gives "4Z").
			} else {
				w[out++] = (char)(ord1 & 0xFF);
			}
		} else {
			w[out++] = (char)(ord1 & 0xFF);
		}
	}
	w[out] = 0;
	return decode_utf8_bytes(bytes.get_data());
}

String String::percent_decode() const {
	const CharString cs = utf8();
	const int n = cs.length();
	if (n == 0) {
		return String();
	}
	const uint8_t *bytes = (const uint8_t *)cs.get_data();
	CharString pe;
	// Never longer than the source. Refused (reported): the bytes would be
	// written through null.
	ERR_FAIL_COND_V(pe.resize(n + 1) != OK, String());
	char *w = pe.ptrw();
	int out = 0;
	for (int i = 0; i < n; i++) {
		uint8_t c = bytes[i];
		if (c == '%' && i + 2 < n) {
			uint8_t a = bytes[i + 1];
			uint8_t b = bytes[i + 2];
			if (a >= 'A' && a <= 'Z') {
				a = a - 'A' + 'a';
			}
			if (b >= 'A' && b <= 'Z') {
				b = b - 'A' + 'a';
			}
			int ha = digit_value(a, 16);
			int hb = digit_value(b, 16);
			if (ha >= 0 && hb >= 0) {
				w[out++] = (char)(ha * 16 + hb);
				i += 2;
			}
			// Otherwise the '%' is dropped and the two bytes are read as usual.
		} else {
			w[out++] = (char)c;
		}
	}
	w[out] = 0;
	return decode_utf8_bytes(pe.get_data());
}

String String::property_name_encode() const {
	// Bare names are the printable ASCII characters other than '=', '"' and
	// ';', not starting with '[': the reader takes ';' for a comment and a
	// leading '[' for a section.
	const CharType *cstr = c_str();
	for (int i = 0; cstr[i]; i++) {
		int32_t c = (int32_t)cstr[i];
		if (c == '=' || c == '"' || c == ';' || (i == 0 && c == '[') || c < 33 || c > 126) {
			return "\"" + c_escape_multiline() + "\"";
		}
	}
	return *this;
}

String String::strip_escapes() const {
	const int len = length();
	const CharType *src = c_str();
	String new_string;
	int first = 0; // start of the run of kept units not yet appended
	for (int i = 0; i <= len; i++) {
		if (i == len || (int32_t)src[i] < 32) {
			if (i > first) {
				new_string += String(src + first, i - first);
			}
			first = i + 1;
		}
	}
	return new_string;
}

String String::quote(String p_quote) const {
	return p_quote + *this + p_quote;
}

bool String::is_quoted() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *c = c_str();
	return (c[0] == '"' && c[len - 1] == '"') || (c[0] == '\'' && c[len - 1] == '\'');
}
