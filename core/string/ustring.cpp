#include "core/string/ustring.h"

#include "core/templates/hashfuncs.h"

#include <cstring>

/* CharString */

CharString &CharString::operator+=(char p_char) {
	const int lhs_len = length();
	if (resize(lhs_len + 2) != OK) {
		return *this; // reported by the resize; the text stays as it was
	}
	char *dst = ptrw();
	dst[lhs_len] = p_char;
	dst[lhs_len + 1] = 0;
	return *this;
}

const char *CharString::get_data() const {
	if (size()) {
		return &operator[](0);
	}
	return "";
}

/* Construction */

String::String(const char *p_str) {
	copy_from(p_str);
}

String::String(const CharType *p_str, int p_clip_to) {
	copy_from(p_str, p_clip_to);
}

String::String(const StrRange &p_range) {
	copy_from(p_range.c_str, p_range.len);
}

String &String::operator=(const char *p_str) {
	copy_from(p_str);
	return *this;
}

void String::copy_from(const char *p_cstr) {
	if (!p_cstr || !p_cstr[0]) {
		resize(0);
		return;
	}

	// A C string of INT32_MAX bytes or more has no int length: cut to one,
	// it would size the text too small and the copy would write past it.
	const size_t len = strlen(p_cstr);
	if (len >= (size_t)INT32_MAX || resize((int)len + 1) != OK) {
		resize(0); // no stale text stays under a failed assignment
		ERR_FAIL_COND(len >= (size_t)INT32_MAX); // (a failed resize has reported itself)
		return;
	}

	CharType *dst = ptrw();
	for (size_t i = 0; i <= len; i++) {
		dst[i] = (CharType)(int8_t)p_cstr[i]; // sign extension, terminator included
	}
}

void String::copy_from(const CharType *p_cstr, int p_clip_to) {
	if (!p_cstr) {
		resize(0);
		return;
	}

	int len = 0;
	const CharType *ptr = p_cstr;
	while ((p_clip_to < 0 || len < p_clip_to) && *(ptr++) != 0) {
		len++;
	}

	if (len == 0) {
		resize(0);
		return;
	}

	copy_from_unchecked(p_cstr, len);
}

// p_length must be positive; the units are copied as they are (a 0 among them stays).
void String::copy_from_unchecked(const CharType *p_char, int p_length) {
	if (resize(p_length + 1) != OK) {
		resize(0); // reported by the resize
		return;
	}
	CharType *dst = ptrw();
	dst[p_length] = 0;
	memcpy(dst, p_char, p_length * sizeof(CharType));
}

String String::chr(CharType p_char) {
	CharType c[2] = { p_char, 0 };
	return String(c);
}

/* Concatenation */

String String::operator+(const String &p_str) const {
	String res = *this;
	res += p_str;
	return res;
}

String operator+(const char *p_chr, const String &p_str) {
	String tmp = p_chr;
	tmp += p_str;
	return tmp;
}

String &String::operator+=(const String &p_str) {
	if (empty()) {
		*this = p_str;
		return *this;
	}
	if (p_str.empty()) {
		return *this;
	}

	// Both lengths first: p_str may be this very string.
	const int lhs_len = length();
	const int rhs_len = p_str.length();
	// A sum past the int range would wrap to a small size and the copy
	// would write past it.
	ERR_FAIL_COND_V(lhs_len > INT32_MAX - 1 - rhs_len, *this);
	if (resize(lhs_len + rhs_len + 1) != OK) {
		return *this; // reported by the resize; the text stays as it was
	}

	// After the resize this array is private, so p_str (even if it was this) reads the old units.
	CharType *dst = ptrw();
	dst[lhs_len + rhs_len] = 0;
	memmove(&dst[lhs_len], p_str.ptr(), rhs_len * sizeof(CharType));
	return *this;
}

String &String::operator+=(const char *p_str) {
	if (!p_str || p_str[0] == 0) {
		return *this;
	}

	const int lhs_len = length();
	const size_t rhs_len = strlen(p_str);
	// As in copy_from: a length past the int range, cut to one, would size
	// the text too small and the copy would write past it.
	ERR_FAIL_COND_V(rhs_len > (size_t)(INT32_MAX - 1 - lhs_len), *this);
	if (resize(lhs_len + (int)rhs_len + 1) != OK) {
		return *this;
	}

	CharType *dst = ptrw();
	for (size_t i = 0; i <= rhs_len; i++) {
		dst[lhs_len + i] = (CharType)(int8_t)p_str[i]; // sign extension, terminator included
	}
	return *this;
}

String &String::operator+=(CharType p_char) {
	const int lhs_len = length();
	if (resize(lhs_len + 2) != OK) {
		return *this;
	}
	CharType *dst = ptrw();
	dst[lhs_len] = p_char;
	dst[lhs_len + 1] = 0;
	return *this;
}

bool String::try_append(const String &p_str) {
	const int64_t expected = (int64_t)length() + p_str.length();
	*this += p_str;
	return length() == expected;
}

bool String::try_append(const char *p_str) {
	const int64_t expected = length() + (int64_t)(p_str ? strlen(p_str) : 0);
	*this += p_str;
	return length() == expected;
}

/* Comparison */

bool String::operator==(const String &p_str) const {
	const int len = length();
	if (len != p_str.length()) {
		return false;
	}
	if (len == 0) {
		return true;
	}
	return memcmp(ptr(), p_str.ptr(), len * sizeof(CharType)) == 0;
}

bool String::operator==(const char *p_str) const {
	const int len = length();
	const size_t cstr_len = strlen(p_str);
	if ((size_t)len != cstr_len) {
		return false;
	}
	const CharType *l = c_str();
	for (int i = 0; i < len; i++) {
		if (l[i] != (CharType)(int8_t)p_str[i]) {
			return false;
		}
	}
	return true;
}

bool String::operator<(const String &p_str) const {
	const int llen = length();
	const int rlen = p_str.length();
	if (llen == 0) {
		return rlen != 0;
	}
	const CharType *l = ptr();
	const CharType *r = p_str.c_str();
	const int n = MIN(llen, rlen);
	for (int i = 0; i < n; i++) {
		if (l[i] != r[i]) {
			return l[i] < r[i];
		}
	}
	return llen < rlen;
}

/* Accessors */

const CharType *String::c_str() const {
	static const CharType zero = 0;
	return size() ? &operator[](0) : &zero;
}

CharType String::ord_at(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, length(), 0);
	return operator[](p_idx);
}

/* Hashing */

uint32_t String::hash(const CharType *p_cstr, int p_len) {
	return hash_djb2_units(p_cstr, p_len);
}

uint32_t String::hash(const CharType *p_cstr) {
	int len = 0;
	while (p_cstr[len]) {
		len++;
	}
	return hash_djb2_units(p_cstr, len);
}

uint32_t String::hash(const char *p_cstr, int p_len) {
	return hash_djb2(p_cstr, p_len);
}

uint32_t String::hash(const char *p_cstr) {
	return hash_djb2(p_cstr);
}

uint32_t String::hash() const {
	// A 0 unit inside the text ends the hash.
	return hash_djb2_units(c_str(), length(), 5381, true);
}

uint64_t String::hash64() const {
	const CharType *chr = c_str();
	uint64_t hashv = 5381;
	uint64_t c;
	while ((c = (uint64_t)(int64_t)*chr++)) {
		hashv = ((hashv << 5) + hashv) + c;
	}
	return hashv;
}

