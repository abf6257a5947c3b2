// Numbers as text and text as numbers: the formatters, the saturating integer
// parsers, the engine's decimal parser and the syntax checks of String.
//
// Everything here reads and writes '.' as the decimal point whatever the
// process locale: the parsers never call the C library, and the two
// formatters that do (num, num_scientific) run under a private C numeric
// locale for the duration of the call.

#include "core/string/ustring.h"

#include "core/templates/vector.h"

#include <charconv>
#include <cmath>
#include <locale.h>
#include <stdio.h>
#include <string.h>

namespace {

// Largest fixed-point text num can produce: '-', the 309 integer digits of
// DBL_MAX, '.', 16 decimals and the 0 byte, rounded up. A 256-byte buffer
// would cut the text of every value from 1e255 up inside its integer digits:
// a wrong number, read back as a value hundreds of orders of magnitude off.
constexpr int NUM_BUFFER_SIZE = 512;

// The "C" numeric locale, created on first use and kept for the process's
// lifetime (a locale_t is never freed while another thread may still use it).
locale_t c_numeric_locale() {
	static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
	return loc;
}

// Switches the calling thread to the C numeric locale while alive. When the
// locale could not be created the thread's own locale stays in force.
class CNumericLocaleScope {
	locale_t previous = (locale_t)0;

public:
	CNumericLocaleScope() {
		locale_t c = c_numeric_locale();
		if (c != (locale_t)0) {
			previous = uselocale(c);
		}
	}
	~CNumericLocaleScope() {
		if (previous != (locale_t)0) {
			uselocale(previous);
		}
	}
};

template <class C>
inline bool is_digit(C c) {
	return c >= '0' && c <= '9';
}

template <class C>
inline bool is_hex_digit(C c) {
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

template <class C>
inline int hex_value(C c) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	return c - 'A' + 10;
}

// Where the digits of a number start: after a leading sign, unless the sign is all there is.
int after_sign(const CharType *p_c, int p_len) {
	return (p_len != 1 && (p_c[0] == '+' || p_c[0] == '-')) ? 1 : 0;
}

// Whether every unit in [p_from, p_len) satisfies p_pred.
template <class P>
bool all_units(const CharType *p_c, int p_from, int p_len, P p_pred) {
	for (int i = p_from; i < p_len; i++) {
		if (!p_pred(p_c[i])) {
			return false;
		}
	}
	return true;
}

// Digits of p_num in the base, filled from the right after one counting pass.
template <class T>
String format_integer(T p_num, bool p_negative, int p_base, bool p_capitalize_hex) {
	int chars = 0;
	T n = p_num;
	do {
		n /= p_base;
		chars++;
	} while (n);
	if (p_negative) {
		chars++;
	}

	String s;
	// Refused (reported): the digits would be written through null.
	ERR_FAIL_COND_V(s.resize(chars + 1) != OK, String());
	CharType *c = s.ptrw();
	c[chars] = 0;
	n = p_num;
	do {
		// The absolute remainder keeps INT64_MIN exact without negating it.
		int mod = (int)(n % (T)p_base);
		if (mod < 0) {
			mod = -mod;
		}
		// Digits past 'z' go on with the units that follow it (base above 36).
		c[--chars] = (CharType)(mod >= 10 ? (int64_t)(p_capitalize_hex ? 'A' : 'a') + (mod - 10) : '0' + mod);
		n /= p_base;
	} while (n);
	if (p_negative) {
		c[0] = '-';
	}
	return s;
}

// Appends one decimal digit unless that would pass the type's limit for the
// sign; p_max_div10 is the positive limit divided by 10 (its last digit is
// 7, the negative limit's is 8, for 32 and 64 bits alike). False on overflow.
template <class C>
inline bool append_digit(uint64_t &r_value, C p_digit, int p_sign, uint64_t p_max_div10) {
	if (r_value > p_max_div10 || (r_value == p_max_div10 && ((p_sign == 1 && p_digit > '7') || (p_sign == -1 && p_digit > '8')))) {
		return false;
	}
	r_value = r_value * 10 + (p_digit - '0');
	return true;
}

// The magnitude with its sign, exact for the most negative value.
inline int64_t apply_sign(uint64_t p_value, int p_sign) {
	return p_sign == 1 ? (int64_t)p_value : (int64_t)(0 - p_value);
}

// The digits before the first '.' of the text; '-' while the value is 0 flips
// the sign and every other unit is skipped. False on overflow.
bool read_decimal(const String &p_text, uint64_t p_max_div10, uint64_t &r_value, int &r_sign) {
	const int len = p_text.length();
	const CharType *str = p_text.c_str();
	for (int i = 0; i < len && str[i] != '.'; i++) {
		CharType c = str[i];
		if (is_digit(c)) {
			if (!append_digit(r_value, c, r_sign, p_max_div10)) {
				return false;
			}
		} else if (c == '-' && r_value == 0) {
			r_sign = -r_sign;
		}
	}
	return true;
}

enum HexRead {
	HEX_OK,
	HEX_INVALID, // a unit that is no hex digit, or a missing prefix: the result is 0
	HEX_OVERFLOW,
};

// An optional '-', the "0x" prefix when asked, then hex digits only. p_top is
// the largest value that still takes a digit (the positive limit / 16).
HexRead read_hex(const String &p_text, bool p_with_prefix, uint64_t p_top, uint64_t &r_value, int &r_sign) {
	const int len = p_text.length();
	if (len == 0 || (p_with_prefix && len < 3)) {
		return HEX_INVALID;
	}
	const CharType *s = p_text.c_str();
	if (s[0] == '-') {
		r_sign = -1;
		s++;
	}
	if (p_with_prefix) {
		if (s[0] != '0' || s[1] != 'x') {
			return HEX_INVALID;
		}
		s += 2;
	}
	for (; *s; s++) {
		CharType c = *s;
		if (!is_hex_digit(c)) {
			return HEX_INVALID;
		}
		bool overflow = (r_sign == 1 && r_value > p_top) || (r_sign == -1 && ((r_value > p_top && r_value != p_top + 1) || (r_value == p_top + 1 && c != '0')));
		if (overflow) {
			return HEX_OVERFLOW;
		}
		r_value = r_value * 16 + hex_value(c);
	}
	return HEX_OK;
}

// Walks the pieces between delimiters as String::split does without a
// maximum and hands each piece's start and length to p_piece. The delimiter
// list holds only non-empty strings; with several, the earliest match wins,
// ties going to the earlier delimiter. A p_piece answering false ends the
// walk, and the walk then answers false.
template <class F>
bool walk_pieces(const String &p_text, const Vector<String> &p_delims, bool p_allow_empty, F p_piece) {
	const int len = p_text.length();
	const CharType *c = p_text.c_str();
	int from = 0;
	while (true) {
		int key = 0;
		int end = p_delims.size() == 1 ? p_text.find(p_delims[0], from) : p_text.findmk(p_delims, from, &key);
		int delim_len = 0;
		if (end < 0) {
			end = len;
		} else {
			delim_len = p_delims[key].length();
		}
		if ((p_allow_empty || end > from) && !p_piece(c + from, end - from)) {
			return false;
		}
		if (end == len) {
			return true;
		}
		from = end + delim_len;
	}
}

// The non-empty delimiters of the list; an empty one would match without
// advancing, so it is reported and left out.
Vector<String> usable_delimiters(const Vector<String> &p_delims) {
	Vector<String> out;
	for (int i = 0; i < p_delims.size(); i++) {
		ERR_CONTINUE_MSG(p_delims[i].empty(), "Empty delimiters are ignored.");
		out.push_back(p_delims[i]);
	}
	return out;
}

Vector<String> single_delimiter(const String &p_delim) {
	Vector<String> out;
	if (!p_delim.empty()) { // an empty delimiter is never found: the text is one piece
		out.push_back(p_delim);
	}
	return out;
}

template <class T, class F>
Vector<T> split_numbers(const String &p_text, const Vector<String> &p_delims, bool p_allow_empty, F p_convert) {
	Vector<T> ret;
	const bool whole = walk_pieces(p_text, p_delims, p_allow_empty, [&](const CharType *p_start, int p_len) {
		return !ret.push_back(p_convert(p_start, p_len));
	});
	// The first refusal (reported) ends the work, and no part of the list is kept.
	return whole ? ret : Vector<T>();
}

float piece_to_float(const CharType *p_start, int p_len) {
	// The number is read from the piece's start up to where its syntax ends,
	// which may run across the delimiter ("1e5" split at 'e').
	return (float)built_in_strtod<CharType>(p_start);
}

int piece_to_int(const CharType *p_start, int p_len) {
	return (int)String::to_int(p_start, p_len); // low 32 bits of the 64-bit value
}

} // namespace

String String::num(double p_num, int p_decimals) {
	if (p_decimals > 16) {
		p_decimals = 16;
	}
	char buf[NUM_BUFFER_SIZE];
	{
		CNumericLocaleScope c_locale;
		if (p_decimals < 0) {
			snprintf(buf, sizeof(buf), "%lf", p_num);
		} else {
			snprintf(buf, sizeof(buf), "%.*lf", p_decimals, p_num);
		}
	}
	buf[NUM_BUFFER_SIZE - 1] = 0;

	int len = (int)strlen(buf);
	if (memchr(buf, '.', len)) {
		// Trim zeros from the end, then the point itself; the first character stays.
		int z = len - 1;
		while (z > 0) {
			if (buf[z] == '0') {
				buf[z] = 0;
			} else if (buf[z] == '.') {
				buf[z] = 0;
				break;
			} else {
				break;
			}
			z--;
		}
	}
	return String(buf);
}

String String::num_scientific(double p_num) {
	char buf[256];
	{
		CNumericLocaleScope c_locale;
		snprintf(buf, sizeof(buf), "%lg", p_num);
	}
	buf[255] = 0;
	return String(buf);
}

String String::num_int64(int64_t p_num, int p_base, bool p_capitalize_hex) {
	// Base 0 would divide by zero and base 1 never end.
	ERR_FAIL_COND_V_MSG(p_base < 2, String(), "The base must be at least 2.");
	return format_integer(p_num, p_num < 0, p_base, p_capitalize_hex);
}

String String::num_uint64(uint64_t p_num, int p_base, bool p_capitalize_hex) {
	ERR_FAIL_COND_V_MSG(p_base < 2 || p_base > 36, String(), "The base must be between 2 and 36.");
	return format_integer(p_num, false, p_base, p_capitalize_hex);
}

String itos(int64_t p_val) {
	return String::num_int64(p_val, 10, false);
}

String (*rtr_func)(const String &p_text) = nullptr;

String RTR(const String &p_text) {
	return rtr_func ? rtr_func(p_text) : p_text;
}

int String::to_int() const {
	uint64_t integer = 0;
	int sign = 1;
	bool overflow = !read_decimal(*this, (uint64_t)(INT32_MAX / 10), integer, sign);
	ERR_FAIL_COND_V(overflow, sign == 1 ? INT32_MAX : INT32_MIN);
	return (int)(sign * (int64_t)integer);
}

int64_t String::to_int64() const {
	uint64_t integer = 0;
	int sign = 1;
	bool overflow = !read_decimal(*this, (uint64_t)(INT64_MAX / 10), integer, sign);
	ERR_FAIL_COND_V(overflow, sign == 1 ? INT64_MAX : INT64_MIN);
	return apply_sign(integer, sign);
}

int String::to_int(const char *p_str, int p_len) {
	if (p_len == 0 || !p_str) {
		return 0;
	}
	int to = 0;
	if (p_len < 0) {
		while (p_str[to] != 0 && p_str[to] != '.') {
			to++;
		}
	} else {
		to = p_len;
	}

	uint64_t integer = 0;
	int sign = 1;
	for (int i = 0; i < to; i++) {
		char c = p_str[i];
		if (is_digit(c)) {
			bool overflow = !append_digit(integer, c, sign, (uint64_t)(INT32_MAX / 10));
			ERR_FAIL_COND_V(overflow, sign == 1 ? INT32_MAX : INT32_MIN);
		} else if (c == '-' && integer == 0) {
			sign = -sign;
		} else if (c != ' ') {
			break;
		}
	}
	return (int)(sign * (int64_t)integer);
}

int64_t String::to_int(const CharType *p_str, int p_len) {
	if (p_len == 0 || !p_str || !p_str[0]) {
		return 0;
	}
	const CharType *limit = p_len < 0 ? nullptr : p_str + p_len;
	const CharType *str = p_str;
	int sign = 1;
	bool signed_or_digit = false; // past the text before the number
	uint64_t integer = 0;

	while (str != limit && *str) {
		CharType c = *(str++);
		if (!signed_or_digit) {
			if (c == '-' || c == '+') {
				sign = c == '-' ? -1 : 1;
				signed_or_digit = true;
				continue;
			}
			if (!is_digit(c)) {
				continue; // leading text is skipped
			}
			signed_or_digit = true;
		}
		if (!is_digit(c)) {
			break;
		}
		if (!append_digit(integer, c, sign, (uint64_t)(INT64_MAX / 10))) {
			ERR_FAIL_V(sign == 1 ? INT64_MAX : INT64_MIN);
		}
	}
	return apply_sign(integer, sign);
}

int String::hex_to_int(bool p_with_prefix) const {
	uint64_t hex = 0;
	int sign = 1;
	// 0x7FFFFFF is the largest value that still takes a digit; a negative
	// 0x8000000 may still take a trailing '0' (-0x80000000 is exact).
	HexRead read = read_hex(*this, p_with_prefix, 134217727, hex, sign);
	bool overflow = read == HEX_OVERFLOW;
	ERR_FAIL_COND_V(overflow, sign == 1 ? INT32_MAX : INT32_MIN);
	return read == HEX_INVALID ? 0 : (int)(sign * (int64_t)hex);
}

int64_t String::hex_to_int64(bool p_with_prefix) const {
	uint64_t hex = 0;
	int sign = 1;
	HexRead read = read_hex(*this, p_with_prefix, 576460752303423487ULL, hex, sign);
	bool overflow = read == HEX_OVERFLOW;
	ERR_FAIL_COND_V(overflow, sign == 1 ? INT64_MAX : INT64_MIN);
	return read == HEX_INVALID ? 0 : apply_sign(hex, sign);
}

// The decimal reader. Text is read as the engine always read it (blanks,
// tabs and newlines skipped in front, a '+' sign, ".5" and "5.", an 'e'
// that counts only with a digit after it, no "inf" or "nan", nothing read
// as -0.0 when only a '-' stands there) and converted correctly rounded by
// std::from_chars, so that every double written with 17 digits reads back
// as itself, subnormals included.
//
// The significant digits go to from_chars as one integer with an exponent.
// Ties between two doubles are decided within 768 significant digits, so a
// longer mantissa keeps its first MAX_KEPT_DIGITS and stands for the rest
// with one '1' when any of them is not zero.
static const int MAX_KEPT_DIGITS = 780;

template <class C>
double built_in_strtod(const C *p_string, const C **r_end) {
	const C *p = p_string;
	while (*p == ' ' || *p == '\t' || *p == '\n') {
		p++;
	}
	bool negative = false;
	if (*p == '-') {
		negative = true;
		p++;
	} else if (*p == '+') {
		p++;
	}

	// Mantissa: digits with at most one point.
	char digits[MAX_KEPT_DIGITS + 1 + 24]; // kept digits, the stand-in '1', 'e' and an exponent
	int kept = 0;
	bool dropped_nonzero = false;
	int64_t scale = 0; // the kept digits as an integer times 10^scale is the mantissa
	int all_digits = 0;
	int int_digits = -1; // digits in front of the point; -1 until a point is met
	for (;; p++) {
		const C c = *p;
		if (c == '.' && int_digits < 0) {
			int_digits = all_digits;
			continue;
		}
		if (!is_digit(c)) {
			break;
		}
		const bool after_point = int_digits >= 0;
		all_digits++;
		if (kept == 0 && c == '0') {
			scale -= after_point;
			continue;
		}
		if (kept < MAX_KEPT_DIGITS) {
			digits[kept++] = (char)c;
			scale -= after_point;
		} else {
			dropped_nonzero = dropped_nonzero || c != '0';
			scale += !after_point;
		}
	}
	if (all_digits == 0) {
		// No number: nothing is read.
		if (r_end) {
			*r_end = p_string;
		}
		return negative ? -0.0 : 0.0;
	}
	if (int_digits < 0) {
		int_digits = all_digits;
	}

	// Exponent: an 'e' counts only when a digit follows (after an optional sign).
	int64_t exp = 0;
	bool exp_negative = false;
	const C *p_exp = p;
	if (*p == 'E' || *p == 'e') {
		p++;
		if (*p == '-') {
			exp_negative = true;
			p++;
		} else if (*p == '+') {
			p++;
		}
		if (is_digit(*p)) {
			while (is_digit(*p)) {
				if (exp < 1000000000) { // far past any double; stop growing before overflow
					exp = exp * 10 + (*p - '0');
				}
				p++;
			}
		} else {
			p = p_exp;
		}
	}
	if (exp_negative) {
		exp = -exp;
	}
	if (r_end) {
		*r_end = p;
	}

	// The warning of the power-of-ten reader this one replaced, for the same
	// texts: the decimal exponent of its mantissa, whose first 18 digits
	// (leading zeros among them) it kept, scaled past 10^511.
	{
		const int64_t old_scale = (int64_t)int_digits - MIN(all_digits, 18) + exp;
		if (old_scale > 511 || old_scale < -511) {
			WARN_PRINT("Exponent too high");
		}
	}

	if (kept == 0) {
		return negative ? -0.0 : 0.0;
	}
	if (dropped_nonzero) {
		digits[kept++] = '1';
		scale--;
	}
	// The value is about 10^magnitude: far outside the doubles, from_chars is not asked.
	const int64_t power = scale + exp;
	const int64_t magnitude = power + kept;
	double value;
	if (magnitude > 400) {
		value = INFINITY;
	} else if (magnitude < -400) {
		value = 0.0;
	} else {
		char *end = digits + kept;
		*end++ = 'e';
		end = std::to_chars(end, digits + sizeof(digits), power).ptr;
		const std::from_chars_result res = std::from_chars(digits, end, value);
		if (res.ec == std::errc::result_out_of_range) {
			value = magnitude > 0 ? INFINITY : 0.0;
		}
	}
	return negative ? -value : value;
}

template double built_in_strtod<char>(const char *p_string, const char **r_end);
template double built_in_strtod<CharType>(const CharType *p_string, const CharType **r_end);

double String::to_double() const {
	if (empty()) {
		return 0;
	}
	return built_in_strtod<CharType>(c_str());
}

bool String::is_valid_integer() const {
	const int len = length();
	const CharType *c = c_str();
	return len > 0 && all_units(c, after_sign(c, len), len, is_digit<CharType>);
}

bool String::is_valid_float() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *c = c_str();
	int from = 0;
	if (c[0] == '+' || c[0] == '-') {
		from++;
	}

	bool exponent_found = false;
	bool period_found = false;
	bool sign_found = false;
	bool exponent_values_found = false;
	bool numbers_found = false;

	for (int i = from; i < len; i++) {
		if (is_digit(c[i])) {
			if (exponent_found) {
				exponent_values_found = true;
			} else {
				numbers_found = true;
			}
		} else if (numbers_found && !exponent_found && c[i] == 'e') {
			exponent_found = true;
		} else if (!period_found && !exponent_found && c[i] == '.') {
			period_found = true;
		} else if ((c[i] == '-' || c[i] == '+') && exponent_found && !exponent_values_found && !sign_found) {
			sign_found = true;
		} else {
			return false;
		}
	}
	return numbers_found;
}

bool String::is_valid_hex_number(bool p_with_prefix) const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *c = c_str();
	int from = after_sign(c, len);
	if (p_with_prefix) {
		if (len < 3 || c[from] != '0' || c[from + 1] != 'x') {
			return false;
		}
		from += 2;
	}
	return all_units(c, from, len, is_hex_digit<CharType>);
}

bool String::is_valid_identifier() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *c = c_str();
	for (int i = 0; i < len; i++) {
		if (i == 0 && is_digit(c[0])) {
			return false;
		}
		bool valid = is_digit(c[i]) || (c[i] >= 'a' && c[i] <= 'z') || (c[i] >= 'A' && c[i] <= 'Z') || c[i] == '_';
		if (!valid) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_ip_address() const {
	if (find(":") >= 0) {
		// IPv6: groups of up to four hex digits, empty groups anywhere, and
		// embedded IPv4 groups.
		Vector<String> ip = split(":");
		for (int i = 0; i < ip.size(); i++) {
			const String n = ip[i];
			if (n.empty()) {
				continue;
			}
			if (n.is_valid_hex_number(false)) {
				int nint = n.hex_to_int(false);
				if (nint < 0 || nint > 0xffff) {
					return false;
				}
				continue;
			}
			if (!n.is_valid_ip_address()) {
				return false;
			}
		}
	} else {
		Vector<String> ip = split(".");
		if (ip.size() != 4) {
			return false;
		}
		for (int i = 0; i < ip.size(); i++) {
			const String n = ip[i];
			if (!n.is_valid_integer()) {
				return false;
			}
			int val = n.to_int();
			if (val < 0 || val > 255) {
				return false;
			}
		}
	}
	return true;
}

String String::pad_decimals(int p_digits) const {
	String s = *this;
	const CharType *c = s.c_str();
	int len = s.length();
	int dot = -1;
	for (int i = 0; i < len; i++) {
		if (c[i] == '.') {
			dot = i;
			break;
		}
	}

	if (dot == -1) {
		if (p_digits <= 0) {
			return s;
		}
		s += ".";
		dot = len;
		len++;
	} else if (p_digits <= 0) {
		return String(c, dot);
	}

	if (len - (dot + 1) > p_digits) {
		return String(s.c_str(), dot + p_digits + 1);
	}
	// The zeros go in with one allocation; a digit count from a format
	// string may be as large as an int holds.
	const int64_t total = (int64_t)dot + 1 + p_digits;
	if (total == len) {
		return s;
	}
	ERR_FAIL_COND_V_MSG(total >= INT32_MAX, *this, "Padded text would exceed the largest string length.");
	// Refused (reported): the zeros would be written through null.
	ERR_FAIL_COND_V(s.resize((int)total + 1) != OK, *this);
	CharType *w = s.ptrw();
	for (int i = len; i < (int)total; i++) {
		w[i] = '0';
	}
	w[total] = 0;
	return s;
}

String String::pad_zeros(int p_digits) const {
	const int len = length();
	const CharType *c = c_str();
	int end = 0;
	while (end < len && c[end] != '.') {
		end++;
	}
	if (end == 0) {
		return *this;
	}
	int begin = 0;
	while (begin < end && !is_digit(c[begin])) {
		begin++;
	}
	if (begin >= end) {
		return *this;
	}
	if (p_digits <= end - begin) {
		return *this;
	}
	const int zeros = p_digits - (end - begin); // positive, so in range
	ERR_FAIL_COND_V_MSG((int64_t)len + zeros >= INT32_MAX, *this, "Padded text would exceed the largest string length.");
	String s;
	// Refused (reported): the units would be written through null.
	ERR_FAIL_COND_V(s.resize(len + zeros + 1) != OK, *this);
	CharType *w = s.ptrw();
	for (int i = 0; i < begin; i++) {
		w[i] = c[i];
	}
	for (int i = 0; i < zeros; i++) {
		w[begin + i] = '0';
	}
	for (int i = begin; i < len; i++) {
		w[zeros + i] = c[i];
	}
	w[len + zeros] = 0;
	return s;
}

String String::humanize_size(uint64_t p_size) {
	static const char *const prefixes[7] = { "B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB" };
	uint64_t div = 1;
	int prefix_idx = 0;
	while (prefix_idx < 6 && div * 1024 < p_size) {
		div *= 1024;
		prefix_idx++;
	}

	int digits = 0;
	if (prefix_idx != 0) {
		uint64_t q = p_size / div;
		digits = q < 100 ? 2 : (q < 1024 ? 1 : 0);
	}
	double divisor = prefix_idx > 0 ? (double)div : 1;
	return String::num((double)p_size / divisor).pad_decimals(digits) + " " + RTR(prefixes[prefix_idx]);
}

Vector<float> String::split_floats(const String &p_splitter, bool p_allow_empty) const {
	return split_numbers<float>(*this, single_delimiter(p_splitter), p_allow_empty, piece_to_float);
}

Vector<float> String::split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty) const {
	return split_numbers<float>(*this, usable_delimiters(p_splitters), p_allow_empty, piece_to_float);
}

Vector<int> String::split_ints(const String &p_splitter, bool p_allow_empty) const {
	return split_numbers<int>(*this, single_delimiter(p_splitter), p_allow_empty, piece_to_int);
}

Vector<int> String::split_ints_mk(const Vector<String> &p_splitters, bool p_allow_empty) const {
	return split_numbers<int>(*this, usable_delimiters(p_splitters), p_allow_empty, piece_to_int);
}
