// Case mapping of String: one code unit to one code unit through the two
// constant tables of core/ucaps.h, and the comparisons that ignore case.

#include "core/string/ustring.h"

#include "core/string/ucaps.h"

#include <cstring>

// Binary search of a sorted (key, value) table with signed comparisons;
// units without a pair map to themselves. Branch-free halving: the probes
// do not depend on earlier outcomes, so mixed text costs no mispredictions.
static QV_NO_INLINE CharType _map_case(const int32_t (*p_table)[2], int p_len, CharType p_char) {
	const int32_t c = (int32_t)p_char;
	const int32_t(*base)[2] = p_table;
	int n = p_len;
	while (n > 1) {
		const int half = n >> 1;
		base = (base[half][0] <= c) ? base + half : base;
		n -= half;
	}
	// base is now the last key <= c, or the first key when all are above c.
	return (base[0][0] == c) ? (CharType)base[0][1] : p_char;
}

// Below U+00C0 the tables pair only the 26 ASCII letters, so the common
// case needs no search; the result is the same as the table lookup.
static const int32_t ASCII_FAST_LIMIT = 0xC0;

CharType String::char_uppercase(CharType p_char) {
	const int32_t c = (int32_t)p_char;
	if (c >= 0 && c < ASCII_FAST_LIMIT) {
		return (c >= 'a' && c <= 'z') ? (CharType)(c - ('a' - 'A')) : p_char;
	}
	return _map_case(caps_table, CAPS_LEN, p_char);
}

CharType String::char_lowercase(CharType p_char) {
	const int32_t c = (int32_t)p_char;
	if (c >= 0 && c < ASCII_FAST_LIMIT) {
		return (c >= 'A' && c <= 'Z') ? (CharType)(c + ('a' - 'A')) : p_char;
	}
	return _map_case(reverse_caps_table, LTU_LEN, p_char);
}

// Text with nothing to map comes back sharing the receiver's storage; else
// the result is built once: the unchanged prefix copied, the rest mapped.
template <CharType (*MAP)(CharType)>
static String _map_text(const String &p_text) {
	const CharType *src = p_text.ptr();
	const int len = p_text.length();
	int i = 0;
	while (i < len && MAP(src[i]) == src[i]) {
		i++;
	}
	if (i == len) {
		return p_text;
	}
	String result;
	if (result.resize(len + 1) != OK) {
		return p_text; // reported by the resize
	}
	CharType *dst = result.ptrw();
	memcpy(dst, src, sizeof(CharType) * i);
	for (; i < len; i++) {
		dst[i] = MAP(src[i]);
	}
	dst[len] = 0;
	return result;
}

String String::to_upper() const {
	return _map_text<String::char_uppercase>(*this);
}

String String::to_lower() const {
	return _map_text<String::char_lowercase>(*this);
}

// -1, 0 or 1 for the upper-case forms of two units, compared signed.
static QV_FORCE_INLINE int _compare_upper(CharType p_a, CharType p_b) {
	const int32_t a = (int32_t)String::char_uppercase(p_a);
	const int32_t b = (int32_t)String::char_uppercase(p_b);
	return (a < b) ? -1 : (a > b ? 1 : 0);
}

int String::nocasecmp_to(const String &p_str) const {
	if (empty() && p_str.empty()) {
		return 0;
	}
	if (empty()) {
		return -1;
	}
	if (p_str.empty()) {
		return 1;
	}

	const CharType *this_str = c_str();
	const CharType *that_str = p_str.c_str();
	while (true) {
		if (*that_str == 0) {
			return *this_str == 0 ? 0 : 1;
		}
		if (*this_str == 0) {
			return -1;
		}
		const int order = _compare_upper(*this_str, *that_str);
		if (order) {
			return order;
		}
		this_str++;
		that_str++;
	}
}

static QV_FORCE_INLINE bool _is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

int String::naturalnocasecmp_to(const String &p_str) const {
	const CharType *this_str = c_str();
	const CharType *that_str = p_str.c_str();

	// Names that start with dots (hidden files) sort before the others.
	while (*this_str == '.' || *that_str == '.') {
		if (*this_str != '.') {
			return 1;
		}
		if (*that_str != '.') {
			return -1;
		}
		this_str++;
		that_str++;
		if (!*this_str && !*that_str) {
			return 0;
		}
		if (!*that_str) {
			return 1;
		}
		if (!*this_str) {
			return -1;
		}
	}

	while (*this_str) {
		if (!*that_str) {
			return 1;
		}
		if (_is_digit(*this_str)) {
			if (!_is_digit(*that_str)) {
				return -1;
			}
			// Numbers compare by value: drop leading zeros, then the longer
			// run is the larger number, equal lengths compare digit by digit.
			while (*this_str == '0') {
				this_str++;
			}
			while (*that_str == '0') {
				that_str++;
			}
			const CharType *this_end = this_str;
			const CharType *that_end = that_str;
			while (_is_digit(*this_end)) {
				this_end++;
			}
			while (_is_digit(*that_end)) {
				that_end++;
			}
			const ptrdiff_t this_len = this_end - this_str;
			const ptrdiff_t that_len = that_end - that_str;
			if (this_len < that_len) {
				return -1;
			}
			if (this_len > that_len) {
				return 1;
			}
			for (; this_str < this_end; this_str++, that_str++) {
				if (*this_str < *that_str) {
					return -1;
				}
				if (*this_str > *that_str) {
					return 1;
				}
			}
			continue;
		}
		if (_is_digit(*that_str)) {
			return 1;
		}
		const int order = _compare_upper(*this_str, *that_str);
		if (order) {
			return order;
		}
		this_str++;
		that_str++;
	}
	return *that_str ? -1 : 0;
}
