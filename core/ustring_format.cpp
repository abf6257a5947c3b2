// Text formatting: printf-style conversions of values (sprintf, behind the
// "%" operator of values), placeholders filled from an Array or a Dictionary
// (format), removing the indentation shared by a block of lines, and turning
// identifiers such as someName into some_name or "Some Name".

#include "core/ustring.h"
#include "core/variant.h"

#include <cmath>
#include <cstring>

namespace {

inline bool is_ascii_upper(CharType c) {
	return c >= 'A' && c <= 'Z';
}

inline bool is_ascii_lower(CharType c) {
	return c >= 'a' && c <= 'z';
}

inline bool is_ascii_digit(CharType c) {
	return c >= '0' && c <= '9';
}

// White space for these operations: any unit of value 32 or less (read signed).
inline bool is_blank(CharType c) {
	return (int32_t)c <= 32;
}

} // namespace

String String::dedent() const {
	const int len = length();
	const CharType *c = c_str();
	String new_string;
	int indent_start = -1; // the indentation: the first text line's leading units
	int indent_len = 0;
	bool has_text = false; // the current line holds a unit above 32
	int line_start = 0;
	int indent_stop = -1; // where the current line's kept text begins

	for (int i = 0; i < len; i++) {
		CharType ch = c[i];
		if (ch == '\n') {
			if (has_text) {
				new_string += String(c + indent_stop, i - indent_stop);
			}
			new_string += "\n";
			has_text = false;
			line_start = i + 1;
			indent_stop = -1;
		} else if (!has_text) {
			if (!is_blank(ch)) {
				has_text = true;
				if (indent_start < 0) {
					indent_start = line_start;
					indent_len = i - line_start;
					indent_stop = i;
				}
			}
			if (indent_start >= 0 && indent_stop < 0) {
				int j = i - line_start;
				if (j >= indent_len || ch != c[indent_start + j]) {
					indent_stop = i;
				}
			}
		}
	}
	if (has_text) {
		new_string += String(c + indent_stop, len - indent_stop);
	}
	return new_string;
}

String String::camelcase_to_underscore(bool lowercase) const {
	const CharType *cstr = c_str();
	const int sz = size(); // the last position looked at is the terminator
	String new_string;
	int start_index = 0;

	for (int i = 1; i < sz; i++) {
		const CharType c = cstr[i];
		const CharType p = cstr[i - 1];
		const bool is_upper = is_ascii_upper(c);
		const bool is_number = is_ascii_digit(c);
		const bool was_precedent_upper = is_ascii_upper(p);
		const bool was_precedent_number = is_ascii_digit(p);
		bool are_next_2_lower = false;
		bool is_next_lower = false;
		bool is_next_number = false;
		if (i + 2 < sz) {
			are_next_2_lower = is_ascii_lower(cstr[i + 1]) && is_ascii_lower(cstr[i + 2]);
		}
		if (i + 1 < sz) {
			is_next_lower = is_ascii_lower(cstr[i + 1]);
			is_next_number = is_ascii_digit(cstr[i + 1]);
		}

		const bool cond_a = is_upper && !was_precedent_upper && !was_precedent_number;
		const bool cond_b = was_precedent_upper && is_upper && are_next_2_lower;
		const bool cond_c = is_number && !was_precedent_number;
		const bool cond_d = !is_number && was_precedent_number && (is_next_lower || is_next_number);

		if (cond_a || cond_b || cond_c || cond_d) {
			new_string += String(cstr + start_index, i - start_index);
			new_string += "_";
			start_index = i;
		}
	}
	if (sz > 0) {
		new_string += String(cstr + start_index, sz - 1 - start_index);
	}
	return lowercase ? new_string.to_lower() : new_string;
}

String String::capitalize() const {
	String aux = camelcase_to_underscore(true);
	int len = aux.length();
	const CharType *a = aux.c_str();

	int from = 0;
	int to = len;
	while (from < to && (a[from] == '_' || is_blank(a[from]))) {
		from++;
	}
	while (to > from && (a[to - 1] == '_' || is_blank(a[to - 1]))) {
		to--;
	}

	// Words between single spaces ('_' counts as one); empty words drop out.
	String cap;
	int piece = 0;
	int word = from;
	for (int i = from; i <= to; i++) {
		if (i == to || a[i] == ' ' || a[i] == '_') {
			if (i > word) {
				String slice(a + word, i - word);
				slice.set(0, String::char_uppercase(slice[0]));
				if (piece > 0) {
					cap += " ";
				}
				cap += slice;
			}
			piece++;
			word = i + 1;
		}
	}
	return cap;
}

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

// Appends p_count units of p_src, 0 units included.
void append_units(String &r_out, const CharType *p_src, int p_count) {
	if (p_count <= 0) {
		return;
	}
	const int len = r_out.length();
	ERR_FAIL_COND(len > INT32_MAX - 1 - p_count);
	if (r_out.resize(len + p_count + 1) != OK) {
		return; // reported by the resize
	}
	CharType *dst = r_out.ptrw();
	memcpy(dst + len, p_src, sizeof(CharType) * p_count);
	dst[len + p_count] = 0;
}

// p_value * 10 + p_digit, held within the range of int: digits past it cannot
// be honoured by any text anyway.
int push_digit(int p_value, int p_digit) {
	const int64_t v = (int64_t)p_value * 10 + p_digit;
	return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int)v);
}

// Appends p_body padded up to p_pad_count units ("0" with p_zero, " "
// otherwise; after the body with p_left) and the sign p_sign (0: none): in
// front of everything with p_left or p_zero, else right before the body.
void append_field(String &r_out, CharType p_sign, const String &p_body, int64_t p_pad_count, bool p_zero, bool p_left) {
	String padded = p_body;
	if (p_pad_count > p_body.length()) {
		static const String zeros("0");
		static const String spaces(" ");
		const int to = p_pad_count > INT32_MAX ? INT32_MAX : (int)p_pad_count;
		const String &pad = p_zero ? zeros : spaces;
		padded = p_left ? p_body.rpad(to, pad) : p_body.lpad(to, pad);
	}
	const int sign_at = (p_left || p_zero) ? 0 : padded.length() - p_body.length();
	const CharType *units = padded.c_str();
	append_units(r_out, units, sign_at);
	if (p_sign) {
		r_out += p_sign;
	}
	append_units(r_out, units + sign_at, padded.length() - sign_at);
}

// A number's digits with its sign, padded to the width (one unit less for the sign).
void append_number(String &r_out, bool p_negative, const String &p_digits, const Conversion &p_conv) {
	const CharType sign = p_negative ? '-' : (p_conv.sign ? '+' : 0);
	const int64_t pad_count = (int64_t)p_conv.width - (sign ? 1 : 0);
	append_field(r_out, sign, p_digits, pad_count, p_conv.zero, p_conv.left);
}

// Appends p_value converted by the conversion character p_type (one of
// d o x X f s c); the failure message, or null.
const char *append_conversion(String &r_out, CharType p_type, const Conversion &p_conv, const Variant &p_value) {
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
			const uint64_t magnitude = negative ? 0 - (uint64_t)value : (uint64_t)value;
			const int base = p_type == 'd' ? 10 : (p_type == 'o' ? 8 : 16);
			const String digits = String::num_uint64(magnitude, base, p_type == 'X');
			if (p_conv.zero && p_conv.left) {
				return LEFT_WITH_ZEROS;
			}
			append_number(r_out, negative, digits, p_conv);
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
			append_number(r_out, value < 0, digits, p_conv);
			return nullptr;
		}
		case 's': {
			append_field(r_out, 0, p_value.operator String(), p_conv.width, false, p_conv.left);
			return nullptr;
		}
		case 'c': {
			String text;
			if (p_value.is_num()) {
				const int code = p_value;
				if (code < 0) {
					return "unsigned byte integer is lower than maximum";
				}
				if (code > 255) {
					return "unsigned byte integer is greater than maximum";
				}
				text = String::chr(code);
			} else if (p_value.get_type() == Variant::STRING) {
				text = p_value.operator String();
				if (text.length() != 1) {
					return CHARACTER_REQUIRED;
				}
			} else {
				return CHARACTER_REQUIRED;
			}
			append_field(r_out, 0, text, p_conv.width, false, p_conv.left);
			return nullptr;
		}
	}
	return "unsupported format character";
}

// The text form of a value without one pair of enclosing double quotes.
String unquoted(const Variant &p_value) {
	const String text = p_value;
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
	String formatted;
	bool in_format = false;
	Conversion conv;

	// The format ends at its first 0 unit.
	for (const CharType *c = c_str(); *c; c++) {
		if (!in_format) {
			const CharType *run = c;
			while (*c && *c != '%') {
				c++;
			}
			append_units(formatted, run, int(c - run));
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
				formatted += '%';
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
	return formatted;
}

String String::format(const Variant &p_values, const String &p_placeholder) const {
	String new_string = *this;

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
				new_string = new_string.replace(p_placeholder.replace("_", unquoted(pair[0])), unquoted(pair[1]));
			} else if (numbered) {
				new_string = new_string.replace(p_placeholder.replace("_", itos(i)), unquoted(value));
			} else {
				new_string = new_string.replace_first(p_placeholder, unquoted(value));
			}
		}
	} else if (p_values.get_type() == Variant::DICTIONARY) {
		const Dictionary values = p_values;
		List<Variant> keys;
		values.get_key_list(&keys);
		for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
			new_string = new_string.replace(p_placeholder.replace("_", unquoted(E->get())), unquoted(values[E->get()]));
		}
	} else {
		ERR_PRINT("Invalid type: use Array or Dictionary.");
	}
	return new_string;
}
