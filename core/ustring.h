#ifndef QV_USTRING_H
#define QV_USTRING_H

// String: the engine's text, a value type over a copy-on-write array of
// 32-bit signed code units (CharType, one unit per code point) that ends with
// a 0 unit. Copies share the array until one side changes it, so strings are
// passed and returned by value. Empty text is a null array: no operation
// here leaves a lone 0 unit for empty text. One pointer wide.
//
// Every operation that takes an 8-bit C string widens each byte to one unit
// by sign extension (0x80..0xFF become -128..-1); UTF-8 is decoded only by the
// explicit UTF-8 operations. So a String built from a C string equals it and
// hashes like it, byte for byte.
//
// CharString: the matching copy-on-write 8-bit string (UTF-8 or byte form of
// a String) for handing to C interfaces; same 0-terminator convention.

#include "core/cowdata.h"
#include "core/typedefs.h"

class CharString {
	CowData<char> _cowdata;

public:
	// Writable bytes, after unsharing (terminator included).
	_FORCE_INLINE_ char *ptrw() { return _cowdata.ptrw(); }
	// Read-only bytes (null when empty).
	_FORCE_INLINE_ const char *ptr() const { return _cowdata.ptr(); }
	// Array size: length + 1, or 0 when empty.
	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	// Resizes the array (the caller keeps the terminator in place).
	_FORCE_INLINE_ Error resize(int p_size) { return _cowdata.resize(p_size); }
	// Byte at p_index (fatal on a bad index).
	_FORCE_INLINE_ char get(int p_index) const { return _cowdata.get(p_index); }
	// Sets the byte at p_index (fatal on a bad index).
	_FORCE_INLINE_ void set(int p_index, const char &p_elem) { _cowdata.set(p_index, p_elem); }
	// Byte at p_index (fatal on a bad index).
	_FORCE_INLINE_ const char &operator[](int p_index) const { return _cowdata.get(p_index); }

	_FORCE_INLINE_ CharString() {}
	_FORCE_INLINE_ CharString(const CharString &p_str) { _cowdata._ref(p_str._cowdata); }
	_FORCE_INLINE_ CharString &operator=(const CharString &p_str) {
		_cowdata._ref(p_str._cowdata);
		return *this;
	}

	// Appends one byte.
	CharString &operator+=(char p_char);
	// Bytes before the terminator.
	int length() const { return size() ? size() - 1 : 0; }
	// The bytes as a C string; "" (never null) when empty.
	const char *get_data() const;
};

DECLARE_RELOCATABLE(CharString)

// Part of a buffer of code units: a pointer and a length (negative: up to the first 0).
struct StrRange {
	const CharType *c_str;
	int len;

	StrRange(const CharType *p_c_str = nullptr, int p_len = 0) {
		c_str = p_c_str;
		len = p_len;
	}
};

class String {
	CowData<CharType> _cowdata;

	void copy_from(const char *p_cstr);
	void copy_from(const CharType *p_cstr, int p_clip_to);
	void copy_from_unchecked(const CharType *p_char, int p_length);

public:
	/* Storage */

	// Writable units, after unsharing (terminator included).
	_FORCE_INLINE_ CharType *ptrw() { return _cowdata.ptrw(); }
	// Read-only units (null when empty).
	_FORCE_INLINE_ const CharType *ptr() const { return _cowdata.ptr(); }
	// Array size: length + 1, or 0 when the array is null.
	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	// Resizes the array (the caller keeps the terminator in place).
	_FORCE_INLINE_ Error resize(int p_size) { return _cowdata.resize(p_size); }
	// Unit at p_index (fatal on a bad index).
	_FORCE_INLINE_ CharType get(int p_index) const { return _cowdata.get(p_index); }
	// Sets the unit at p_index (fatal on a bad index).
	_FORCE_INLINE_ void set(int p_index, const CharType &p_elem) { _cowdata.set(p_index, p_elem); }
	// Unit at p_index (fatal on a bad index).
	_FORCE_INLINE_ const CharType &operator[](int p_index) const { return _cowdata.get(p_index); }

	/* Construction, assignment, concatenation */

	_FORCE_INLINE_ String() {}
	_FORCE_INLINE_ String(const String &p_str) { _cowdata._ref(p_str._cowdata); }
	// Widens a C string byte by byte (sign extension); null gives empty text.
	String(const char *p_str);
	// Wide units up to the first 0 or p_clip_to units (negative: no limit); null gives empty text.
	String(const CharType *p_str, int p_clip_to = -1);
	// The units of a range, up to its length or the first 0.
	String(const StrRange &p_range);

	// Shares p_str's array.
	_FORCE_INLINE_ String &operator=(const String &p_str) {
		_cowdata._ref(p_str._cowdata);
		return *this;
	}
	// Widens a C string byte by byte.
	String &operator=(const char *p_str);

	// A one-unit string; the unit 0 gives empty text.
	static String chr(CharType p_char);

	String operator+(const String &p_str) const;
	// Appends; appending to empty text shares p_str's array.
	String &operator+=(const String &p_str);
	// Appends the widened bytes of a C string (null: nothing).
	String &operator+=(const char *p_str);
	// Appends one unit, unexamined (0 included).
	String &operator+=(CharType p_char);

	/* Comparison */

	bool operator==(const String &p_str) const;
	bool operator!=(const String &p_str) const { return !(*this == p_str); }
	// Equality with a widened C string (p_str must not be null).
	bool operator==(const char *p_str) const;
	bool operator!=(const char *p_str) const { return !(*this == p_str); }
	// Lexicographic over signed units; a proper prefix orders first.
	bool operator<(const String &p_str) const;
	bool operator<=(const String &p_str) const { return (*this < p_str) || (*this == p_str); }

	/* Accessors */

	// Units before the terminator.
	_FORCE_INLINE_ int length() const {
		int s = size();
		return s ? (s - 1) : 0;
	}
	// Whether there is no text (array size 0 or 1).
	_FORCE_INLINE_ bool empty() const { return length() == 0; }
	// The units, 0-terminated; a static 0 unit (never null) when empty.
	const CharType *c_str() const;
	// The unit at p_idx, or 0 (reported) outside the text.
	CharType ord_at(int p_idx) const;

	/* Hashing */

	// djb2 over the units up to the first 0 unit.
	uint32_t hash() const;
	// 64-bit djb2 over the units, each sign-extended.
	uint64_t hash64() const;
	// djb2 over a C string's bytes, sign-extended.
	static uint32_t hash(const char *p_cstr);
	// djb2 over exactly p_len bytes, sign-extended (p_len <= 0: 5381).
	static uint32_t hash(const char *p_cstr, int p_len);
	// djb2 over wide units up to the first 0.
	static uint32_t hash(const CharType *p_cstr);
	// djb2 over exactly p_len wide units (p_len <= 0: 5381).
	static uint32_t hash(const CharType *p_cstr, int p_len);

	// Searching and matching

	// Slicing, splitting, trimming, padding and replacing

	// Case mapping

	// Numbers

	// Encodings

	// Escaping and quoting

	// Paths

	// Formatting
};

DECLARE_RELOCATABLE(String)

// Builds a String from p_chr and appends p_str.
String operator+(const char *p_chr, const String &p_str);

// Minimal UTF-8 encoding (one to six bytes per unit; units with the top bit
// set are dropped) for the output paths of the core (printing, String error
// reports, thread names). Stands in for String::utf8 until that exists, and
// then becomes a call to it.
CharString _string_utf8_for_output(const String &p_string);

#endif // QV_USTRING_H
