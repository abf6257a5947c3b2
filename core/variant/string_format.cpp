// Text formatting of values: printf-style conversions (String::sprintf,
// behind the "%" operator of values) and placeholders filled from an Array or
// a Dictionary (String::format). Declared with String, defined here beside
// the values they read.

#include "core/string/ustring.h"
#include "core/variant/variant_types.h"

#include <cmath>
#include <cstring>

namespace {

// The state of one conversion, reset by the "%" that opens it.
struct Conversion {
	int width = 0; // minimum units of the converted text (negative: none)
	int precision = 6; // decimals of "f"
	bool precision_mode = false; // after ".": digits and "*" set the precision
	bool zero = false; // pad numbers with "0"
	bool left = false; // pad on the right
	bool sign = false; // "+" in front of numbers that are not negative
};

const char *const LEFT_WITH_ZEROS = "left justification cannot be used with zeros as the padding";
const char *const NOT_ENOUGH_ARGUMENTS = "not enough arguments for format string";
const char *const NUMBER_REQUIRED = "a number is required";
const char *const CHARACTER_REQUIRED = "%c requires number or single-character string";

// The text sprintf builds. The array is kept at least one unit longer than
// the text (its size serves as the capacity, which the array rounds up to
// powers of two), so appending rarely reallocates.
class TextOut {
	String buffer;
	CharType *units = nullptr; // buffer's private units
	int length = 0; // units of text in buffer
	bool refused = false; // a piece did not fit: the text is not whole, and nothing more goes in

public:
	// Room for p_count more units; false (reported) when the text cannot take
	// them: past the int range the needed size would wrap, and the units
	// would be written past the text (that piece alone is left out). After
	// memory refused a growth every growth is refused, without a report: the
	// text is given up.
	bool grow(int64_t p_count) {
		if (refused) {
			return false;
		}
		ERR_FAIL_COND_V(p_count > (int64_t)INT32_MAX - 1 - length, false);
		const int needed = length + (int)p_count + 1;
		if (needed > buffer.size()) {
			if (buffer.resize(needed) != OK) {
				// Reported by the resize. Past the largest block a string
				// holds (2^31 bytes) no memory could take the piece, which is
				// left out as past the int range; below it, memory refused.
				refused = uint64_t(needed) * sizeof(CharType) <= (uint64_t(1) << 31);
				return false;
			}
			units = buffer.ptrw();
		}
		return true;
	}
	// Gives the text up: a piece of it could not be made.
	void refuse() { refused = true; }
	// Whether a piece did not fit.
	bool is_refused() const { return refused; }
	// Appends p_count units, 0 units included.
	void append(const CharType *p_src, int p_count) {
		if (p_count > 0 && grow(p_count)) {
			memcpy(units + length, p_src, sizeof(CharType) * p_count);
			length += p_count;
		}
	}
	void append(CharType p_unit) {
		if (grow(1)) {
			units[length++] = p_unit;
		}
	}
	// Appends p_count copies of p_unit (none when p_count <= 0).
	void append_repeated(CharType p_unit, int64_t p_count) {
		if (p_count > 0 && grow(p_count)) {
			for (int64_t i = 0; i < p_count; i++) {
				units[length++] = p_unit;
			}
		}
	}
	// The text.
	String finish() {
		if (length == 0) {
			return String();
		}
		buffer.resize(length + 1); // shrinking sets the size even when the smaller block is refused
		buffer.ptrw()[length] = 0;
		return buffer;
	}
};

// Whether p_text, the text of p_value, is empty because memory refused it:
// only text, a path and an object's own text can be empty otherwise.
bool text_refused(const Variant &p_value, const String &p_text) {
	const Variant::Type type = p_value.get_type();
	return p_text.empty() && type != Variant::STRING && type != Variant::NODE_PATH && type != Variant::OBJECT;
}

// p_value * 10 + p_digit, held within the range of int: digits past it cannot
// be honoured by any text anyway.
int push_digit(int p_value, int p_digit) {
	const int64_t v = (int64_t)p_value * 10 + p_digit;
	return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int)v);
}

// Appends the p_count units of p_body padded up to p_pad_count units ("0"
// with p_zero, " " otherwise; after the body with p_left) and the sign
// p_sign (0: none): in front of everything with p_left or p_zero, else right
// before the body.
void append_field(TextOut &r_out, CharType p_sign, const CharType *p_body, int p_count, int64_t p_pad_count, bool p_zero, bool p_left) {
	const int64_t padding = p_pad_count - p_count;
	if (p_sign && (p_left || p_zero)) {
		r_out.append(p_sign);
	}
	if (!p_left) {
		r_out.append_repeated(p_zero ? '0' : ' ', padding);
	}
	if (p_sign && !p_left && !p_zero) {
		r_out.append(p_sign);
	}
	r_out.append(p_body, p_count);
	if (p_left) {
		r_out.append_repeated(' ', padding);
	}
}

// A number's digits with its sign, padded to the width (one unit less for the sign).
void append_number(TextOut &r_out, bool p_negative, const CharType *p_digits, int p_count, const Conversion &p_conv) {
	const CharType sign = p_negative ? '-' : (p_conv.sign ? '+' : 0);
	const int64_t pad_count = (int64_t)p_conv.width - (sign ? 1 : 0);
	append_field(r_out, sign, p_digits, p_count, pad_count, p_conv.zero, p_conv.left);
}

// Appends p_value converted by the conversion character p_type (one of
// d o x X f s c); the failure message, or null.
const char *append_conversion(TextOut &r_out, CharType p_type, const Conversion &p_conv, const Variant &p_value) {
	switch (p_type) {
		case 'd':
		case 'o':
		case 'x':
		case 'X': {
			if (!p_value.is_num()) {
				return NUMBER_REQUIRED;
			}
			const int64_t value = p_value;
			const bool negative = value < 0;
			// Unsigned, so that the most negative value has a magnitude too.
			uint64_t magnitude = negative ? 0 - (uint64_t)value : (uint64_t)value;
			const unsigned base = p_type == 'd' ? 10 : (p_type == 'o' ? 8 : 16);
			const char letter = p_type == 'X' ? 'A' : 'a';
			CharType digits[24]; // 22 octal digits at most
			int first = 24;
			do {
				const unsigned d = unsigned(magnitude % base);
				digits[--first] = d < 10 ? '0' + d : letter + (d - 10);
				magnitude /= base;
			} while (magnitude);
			if (p_conv.zero && p_conv.left) {
				return LEFT_WITH_ZEROS;
			}
			append_number(r_out, negative, digits + first, 24 - first, p_conv);
			return nullptr;
		}
		case 'f': {
			if (!p_value.is_num()) {
				return NUMBER_REQUIRED;
			}
			const double value = p_value;
			const String digits = String::num(std::fabs(value), p_conv.precision).pad_decimals(p_conv.precision);
			if (p_conv.zero && p_conv.left) {
				return LEFT_WITH_ZEROS;
			}
			append_number(r_out, value < 0, digits.c_str(), digits.length(), p_conv);
			return nullptr;
		}
		case 's': {
			const String text = p_value;
			if (text_refused(p_value, text)) {
				r_out.refuse();
				return nullptr;
			}
			append_field(r_out, 0, text.c_str(), text.length(), p_conv.width, false, p_conv.left);
			return nullptr;
		}
		case 'c': {
			CharType unit;
			int count = 1;
			if (p_value.is_num()) {
				const int code = p_value;
				if (code < 0) {
					return "unsigned byte integer is lower than maximum";
				}
				if (code > 255) {
					return "unsigned byte integer is greater than maximum";
				}
				unit = code;
				count = code == 0 ? 0 : 1; // the code 0 stands for no character at all
			} else if (p_value.get_type() == Variant::STRING) {
				const String text = p_value;
				if (text.length() != 1) {
					return CHARACTER_REQUIRED;
				}
				unit = text[0];
			} else {
				return CHARACTER_REQUIRED;
			}
			append_field(r_out, 0, &unit, count, p_conv.width, false, p_conv.left);
			return nullptr;
		}
	}
	return "unsupported format character";
}

// The text form of a value without one pair of enclosing double quotes;
// r_whole turns false when memory refused the text.
String unquoted(const Variant &p_value, bool &r_whole) {
	const String text = p_value;
	if (text_refused(p_value, text)) {
		r_whole = false;
		return String();
	}
	const int len = text.length();
	if (len > 0 && text[0] == '"' && text[len - 1] == '"') {
		return len == 1 ? String() : text.substr(1, len - 2);
	}
	return text;
}

} // namespace

String String::sprintf(const Array &p_values, bool *r_error) const {
	bool unused_error;
	if (!r_error) {
		r_error = &unused_error;
	}
	*r_error = true;
	const int value_count = p_values.size();
	int value_index = 0;
	TextOut formatted;
	formatted.grow(length());
	bool in_format = false;
	Conversion conv;

	// The format ends at its first 0 unit.
	for (const CharType *c = c_str(); *c; c++) {
		if (!in_format) {
			const CharType *run = c;
			while (*c && *c != '%') {
				c++;
			}
			formatted.append(run, int(c - run));
			if (!*c) {
				break;
			}
			in_format = true;
			conv = Conversion();
			continue;
		}

		const CharType unit = *c;
		switch (unit) {
			case '%': // a literal "%", whatever came between
				formatted.append('%');
				in_format = false;
				break;
			case '-':
				conv.left = true;
				break;
			case '+':
				conv.sign = true;
				break;
			case '0':
			case '1':
			case '2':
			case '3':
			case '4':
			case '5':
			case '6':
			case '7':
			case '8':
			case '9': {
				const int digit = unit - '0';
				if (conv.precision_mode) {
					conv.precision = push_digit(conv.precision, digit);
				} else if (digit == 0 && conv.width == 0) {
					conv.zero = true;
				} else {
					conv.width = push_digit(conv.width, digit);
				}
			} break;
			case '.':
				if (conv.precision_mode) {
					return "too many decimal points in format";
				}
				conv.precision_mode = true;
				conv.precision = 0;
				break;
			case '*': {
				if (value_index >= value_count) {
					return NOT_ENOUGH_ARGUMENTS;
				}
				const Variant &value = p_values[value_index];
				if (!value.is_num()) {
					return "* wants number";
				}
				(conv.precision_mode ? conv.precision : conv.width) = value.operator int();
				value_index++;
			} break;
			case 'd':
			case 'o':
			case 'x':
			case 'X':
			case 'f':
			case 's':
			case 'c': {
				if (value_index >= value_count) {
					return NOT_ENOUGH_ARGUMENTS;
				}
				const char *failure = append_conversion(formatted, unit, conv, p_values[value_index]);
				if (failure) {
					return failure;
				}
				if (formatted.is_refused()) {
					// The text is given up at its first refusal: the rest is not converted.
					*r_error = false;
					ERR_FAIL_COND_V(formatted.is_refused(), String());
				}
				value_index++;
				in_format = false;
			} break;
			default:
				return "unsupported format character";
		}
	}

	if (in_format) {
		return "incomplete format";
	}
	if (value_index != value_count) {
		return "not all arguments converted during string formatting";
	}
	*r_error = false;
	// Text memory refused a part of is empty, not that part.
	ERR_FAIL_COND_V(formatted.is_refused(), String());
	return formatted.finish();
}

// Fills p_key's hits in r_text (every one, or the first) with p_with; false
// when memory refused the result (reported by the replacement), r_text then
// as it was.
static bool fill(String &r_text, const String &p_key, const String &p_with, bool p_first_only) {
	if (p_key.empty() || r_text.find(p_key) < 0) {
		return true; // nothing to fill: the text stays shared
	}
	const String filled = p_first_only ? r_text.replace_first(p_key, p_with) : r_text.replace(p_key, p_with);
	if (filled.empty() && !p_with.empty()) {
		return false; // a hit filled with text leaves text behind
	}
	if (filled.empty()) {
		// Emptied only when the text is its key again and again, no other unit.
		const int key_len = p_key.length();
		if (r_text.length() % key_len != 0 || (p_first_only && r_text.length() != key_len)) {
			return false;
		}
		for (int at = 0; at < r_text.length(); at += key_len) {
			if (memcmp(r_text.ptr() + at, p_key.ptr(), sizeof(CharType) * key_len) != 0) {
				return false;
			}
		}
	}
	r_text = filled;
	return true;
}

String String::format(const Variant &p_values, const String &p_placeholder) const {
	String new_string = *this;
	// The text is given up at the first piece memory refuses: empty, never
	// with some fields left unfilled.
	bool whole = true;

	if (p_values.get_type() == Variant::ARRAY) {
		const Array values = p_values;
		// Without "_" the placeholder is filled in the order of the values.
		const bool numbered = p_placeholder.find("_") != -1;
		for (int i = 0; i < values.size(); i++) {
			const Variant &value = values[i];
			if (value.get_type() == Variant::ARRAY) {
				const Array pair = value;
				if (pair.size() != 2) {
					ERR_PRINT("STRING.format Inner Array size != 2 ");
					continue;
				}
				const String key = p_placeholder.replace("_", unquoted(pair[0], whole));
				const String with = unquoted(pair[1], whole);
				whole = whole && fill(new_string, key, with, false);
			} else if (numbered) {
				const String with = unquoted(value, whole);
				whole = whole && fill(new_string, p_placeholder.replace("_", itos(i)), with, false);
			} else {
				const String with = unquoted(value, whole);
				whole = whole && fill(new_string, p_placeholder, with, true);
			}
			// A fill memory refused leaves the text short: given up, not answered as done.
			ERR_FAIL_COND_V(!whole, String());
		}
	} else if (p_values.get_type() == Variant::DICTIONARY) {
		const Dictionary values = p_values;
		List<Variant> keys;
		values.get_key_list(&keys);
		for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
			const String key = p_placeholder.replace("_", unquoted(E->get(), whole));
			const String with = unquoted(values[E->get()], whole);
			whole = whole && fill(new_string, key, with, false);
			ERR_FAIL_COND_V(!whole, String());
		}
	} else {
		ERR_PRINT("Invalid type: use Array or Dictionary.");
	}
	return new_string;
}
