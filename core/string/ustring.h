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

#include "core/templates/cowdata.h"
#include "core/base/typedefs.h"

template <class T>
class Vector;
class Array;
class Variant;

class CharString {
	CowData<char> _cowdata;

public:
	// Writable bytes, after unsharing (terminator included).
	QV_FORCE_INLINE char *ptrw() { return _cowdata.ptrw(); }
	// Read-only bytes (null when empty).
	QV_FORCE_INLINE const char *ptr() const { return _cowdata.ptr(); }
	// Array size: length + 1, or 0 when empty.
	QV_FORCE_INLINE int size() const { return _cowdata.size(); }
	// Resizes the array (the caller keeps the terminator in place).
	QV_FORCE_INLINE Error resize(int p_size) { return _cowdata.resize(p_size); }
	// Byte at p_index (fatal on a bad index).
	QV_FORCE_INLINE char get(int p_index) const { return _cowdata.get(p_index); }
	// Sets the byte at p_index (fatal on a bad index).
	QV_FORCE_INLINE void set(int p_index, const char &p_elem) { _cowdata.set(p_index, p_elem); }
	// Byte at p_index (fatal on a bad index).
	QV_FORCE_INLINE const char &operator[](int p_index) const { return _cowdata.get(p_index); }

	QV_FORCE_INLINE CharString() {}
	QV_FORCE_INLINE CharString(const CharString &p_str) { _cowdata._ref(p_str._cowdata); }
	QV_FORCE_INLINE CharString &operator=(const CharString &p_str) {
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

	void copy_from(const CharType *p_cstr, int p_clip_to);

public:
	// Replaces the text with a C string's bytes, widened (null or "" gives empty text).
	void copy_from(const char *p_cstr);
	// Replaces the text with p_length (>= 1) units as they are, a 0 among them included.
	void copy_from_unchecked(const CharType *p_char, int p_length);

	/* Storage */

	// Writable units, after unsharing (terminator included).
	QV_FORCE_INLINE CharType *ptrw() { return _cowdata.ptrw(); }
	// Read-only units (null when empty).
	QV_FORCE_INLINE const CharType *ptr() const { return _cowdata.ptr(); }
	// Array size: length + 1, or 0 when the array is null.
	QV_FORCE_INLINE int size() const { return _cowdata.size(); }
	// Resizes the array (the caller keeps the terminator in place).
	QV_FORCE_INLINE Error resize(int p_size) { return _cowdata.resize(p_size); }
	// Unit at p_index (fatal on a bad index).
	QV_FORCE_INLINE CharType get(int p_index) const { return _cowdata.get(p_index); }
	// Sets the unit at p_index (fatal on a bad index).
	QV_FORCE_INLINE void set(int p_index, const CharType &p_elem) { _cowdata.set(p_index, p_elem); }
	// Unit at p_index (fatal on a bad index).
	QV_FORCE_INLINE const CharType &operator[](int p_index) const { return _cowdata.get(p_index); }

	/* Construction, assignment, concatenation */

	QV_FORCE_INLINE String() {}
	QV_FORCE_INLINE String(const String &p_str) { _cowdata._ref(p_str._cowdata); }
	// Widens a C string byte by byte (sign extension); null gives empty text.
	String(const char *p_str);
	// Wide units up to the first 0 or p_clip_to units (negative: no limit); null gives empty text.
	String(const CharType *p_str, int p_clip_to = -1);
	// The units of a range, up to its length or the first 0.
	String(const StrRange &p_range);

	// Shares p_str's array.
	QV_FORCE_INLINE String &operator=(const String &p_str) {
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
	// As +=, and whether the whole piece went in: false when the allocator
	// refused the growth (the resize reported it), the text then as it was.
	// A writer that must not hand on a text with pieces missing asks this.
	bool try_append(const String &p_str);
	bool try_append(const char *p_str);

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
	QV_FORCE_INLINE int length() const {
		int s = size();
		return s ? (s - 1) : 0;
	}
	// Whether there is no text (array size 0 or 1).
	QV_FORCE_INLINE bool empty() const { return length() == 0; }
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
	// Positions are code-unit indices; a failed search gives -1.
	// First occurrence at or after p_from; an empty needle is never found.
	int find(const String &p_str, int p_from = 0) const;
	// First occurrence of the sign-widened C string; an empty needle is found at p_from.
	int find(const char *p_str, int p_from = 0) const;
	// First occurrence at or after p_from, ignoring case.
	int findn(const String &p_str, int p_from = 0) const;
	// Last occurrence starting at or before p_from (negative: anywhere).
	int rfind(const String &p_str, int p_from = -1) const;
	// Last occurrence starting at or before p_from, ignoring case.
	int rfindn(const String &p_str, int p_from = -1) const;
	// First position where any key matches; r_key gets the key's index.
	int findmk(const Vector<String> &p_keys, int p_from = 0, int *r_key = nullptr) const;
	// Last occurrence anywhere.
	int find_last(const String &p_str) const;
	// Whether the text starts with the prefix (always for an empty prefix).
	bool begins_with(const String &p_string) const;
	// Whether the text starts with the sign-widened C string (never for an empty text).
	bool begins_with(const char *p_string) const;
	// Whether the text ends with the suffix (never for an empty suffix).
	bool ends_with(const String &p_string) const;
	// Non-overlapping occurrences in [p_from, p_to) (p_to 0: to the end).
	int count(const String &p_string, int p_from = 0, int p_to = 0) const;
	// As count, ignoring case.
	int countn(const String &p_string, int p_from = 0, int p_to = 0) const;
	// Whether this text's units appear in order within p_string.
	bool is_subsequence_of(const String &p_string) const;
	// As is_subsequence_of, ignoring case.
	bool is_subsequence_ofi(const String &p_string) const;
	// Whole-text wildcard match: '*' any run, '?' any unit but '.'.
	bool match(const String &p_wildcard) const;
	// As match, ignoring case.
	bool matchn(const String &p_wildcard) const;
	// Every pair of adjacent units.
	Vector<String> bigrams() const;
	// Bigram similarity: 1 for equal texts, 0 when either has no bigram; our
	// repeated bigrams each count, so it can exceed 1.
	float similarity(const String &p_string) const;
	// Shared worker of count and countn.
	int _count(const String &p_string, int p_from, int p_to, bool p_case_insensitive) const;
	// Shared worker of is_subsequence_of and is_subsequence_ofi.
	bool _base_is_subsequence_of(const String &p_string, bool p_case_insensitive) const;

	// Slicing, splitting, trimming, padding and replacing
	// Bounds outside the text are clipped; a result equal to the whole text shares its storage.
	// p_chars units from p_from (-1: to the end).
	String substr(int p_from, int p_chars = -1) const;
	// The units before p_pos.
	String left(int p_pos) const;
	// The units from p_pos to the end.
	String right(int p_pos) const;
	// Copy with p_string inserted at p_at_pos.
	String insert(int p_at_pos, const String &p_string) const;
	// Removes the units of [p_pos, p_pos + p_chars) that lie in the text.
	void erase(int p_pos, int p_chars);
	// Copy without leading and/or trailing white space (units <= 32).
	String strip_edges(bool p_left = true, bool p_right = true) const;
	// Copy without the trailing units that occur in p_chars.
	String rstrip(const String &p_chars) const;
	// Copy without p_prefix when the text starts with it.
	String trim_prefix(const String &p_prefix) const;
	// Copy without p_suffix when the text ends with it.
	String trim_suffix(const String &p_suffix) const;
	// Copy with p_character prepended (min length - length) times.
	String lpad(int p_min_length, const String &p_character = " ") const;
	// Copy with p_character appended (min length - length) times.
	String rpad(int p_min_length, const String &p_character = " ") const;
	// Pieces between delimiters; p_maxsplit > 0 caps the splits, the rest is the last piece.
	Vector<String> split(const String &p_splitter, bool p_allow_empty = true, int p_maxsplit = 0) const;
	// As split, but splitting from the right.
	Vector<String> rsplit(const String &p_splitter, bool p_allow_empty = true, int p_maxsplit = 0) const;
	// The runs of non-white-space units.
	Vector<String> split_spaces() const;
	// The p_slice-th piece between delimiters (the whole text when the delimiter is absent).
	String get_slice(const String &p_splitter, int p_slice) const;
	// The p_slice-th piece between delimiter units.
	String get_slicec(CharType p_splitter, int p_slice) const;
	// 1 + the number of delimiters (0 for an empty text or delimiter).
	int get_slice_count(const String &p_splitter) const;
	// Copy with every occurrence of p_key replaced, left to right.
	String replace(const String &p_key, const String &p_with) const;
	// As replace, with sign-widened C strings.
	String replace(const char *p_key, const char *p_with) const;
	// As replace, matching p_key ignoring case.
	String replacen(const String &p_key, const String &p_with) const;
	// Copy with the first occurrence of p_key replaced.
	String replace_first(const String &p_key, const String &p_with) const;

	// Case mapping
	// One unit to one unit through the built-in tables; unlisted units map to themselves.
	// Upper case of one unit.
	static CharType char_uppercase(CharType p_char);
	// Lower case of one unit.
	static CharType char_lowercase(CharType p_char);
	// Copy with every unit upper-cased; shares the storage when nothing changes.
	String to_upper() const;
	// Copy with every unit lower-cased; shares the storage when nothing changes.
	String to_lower() const;
	// -1, 0 or 1: comparison of the upper-cased units.
	int nocasecmp_to(const String &p_str) const;
	// -1, 0 or 1: like nocasecmp_to, but digit runs compare as numbers and leading dots sort first.
	int naturalnocasecmp_to(const String &p_str) const;

	// Numbers

	// Fixed-point text of the value: `decimals` places (negative: 6, capped at 16), trailing zeros trimmed.
	static String num(double p_num, int p_decimals = -1);
	// The value in the C "%lg" form.
	static String num_scientific(double p_num);
	// The value in the given base (2 to 36); letters from 'a' or, with p_capitalize_hex, from 'A'.
	static String num_int64(int64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	// The unsigned value in the given base (2 to 36).
	static String num_uint64(uint64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	// Digits before the first '.', saturating at the 32-bit limits with a report.
	int to_int() const;
	// As to_int, with 64-bit limits.
	int64_t to_int64() const;
	// Leading integer of a C string (negative length: up to the 0 byte or the first '.').
	static int to_int(const char *p_str, int p_len = -1);
	// Leading integer of code units (negative length: up to the 0 unit), 64-bit.
	static int64_t to_int(const CharType *p_str, int p_len = -1);
	// Hexadecimal value, optionally behind a "0x" prefix; 0 for anything malformed.
	int hex_to_int(bool p_with_prefix = true) const;
	// As hex_to_int, with 64-bit limits.
	int64_t hex_to_int64(bool p_with_prefix = true) const;
	// Decimal value of the text; 0 for the empty text.
	double to_double() const;
	// An optional sign, then digits only.
	bool is_valid_integer() const;
	// Optional sign, digits with at most one '.', optional lower-case 'e' exponent.
	bool is_valid_float() const;
	// Optional sign, "0x" when p_with_prefix, then hexadecimal digits.
	bool is_valid_hex_number(bool p_with_prefix) const;
	// ASCII letters, digits and '_', not starting with a digit.
	bool is_valid_identifier() const;
	// A dotted IPv4 address or a colon-separated IPv6 address.
	bool is_valid_ip_address() const;
	// Exactly p_digits places after the '.', cutting or appending zeros.
	String pad_decimals(int p_digits) const;
	// At least p_digits digits before the '.', zeros inserted before the first digit.
	String pad_zeros(int p_digits) const;
	// Byte count with a binary unit ("1.50 KiB").
	static String humanize_size(uint64_t p_size);
	// The pieces between delimiters read as decimal numbers.
	Vector<float> split_floats(const String &p_splitter, bool p_allow_empty = true) const;
	// As split_floats, cutting at whichever delimiter comes first (empty ones are ignored).
	Vector<float> split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty = true) const;
	// The pieces between delimiters read as integers (low 32 bits).
	Vector<int> split_ints(const String &p_splitter, bool p_allow_empty = true) const;
	// As split_ints, cutting at whichever delimiter comes first (empty ones are ignored).
	Vector<int> split_ints_mk(const Vector<String> &p_splitters, bool p_allow_empty = true) const;

	// Encodings

	// UTF-8 bytes of the text plus one 0 byte; empty for empty text.
	CharString utf8() const;
	// As utf8, into r_bytes; false when the allocator refused the bytes (the
	// conversion reported it), where utf8 gives empty bytes as for empty text.
	bool utf8_to(CharString &r_bytes) const;
	// Replaces the text by the decoded UTF-8 bytes (negative length: up to the 0 byte).
	// A leading byte order mark is skipped unless the bytes do not start a stream
	// (p_skip_bom false: decoded escapes, where it is the character U+FEFF).
	// Returns true, and prints the reason, on malformed input.
	bool parse_utf8(const char *p_utf8, int p_len = -1, bool p_skip_bom = true);
	// One byte per unit (low eight bits); the flag has no effect.
	CharString ascii(bool p_allow_extended = false) const;
	// MD5 of the UTF-8 bytes (16 bytes; a checksum, not for security).
	Vector<uint8_t> md5_buffer() const;
	// SHA-1 of the UTF-8 bytes (20 bytes; a checksum, not for security).
	Vector<uint8_t> sha1_buffer() const;
	// SHA-256 of the UTF-8 bytes (32 bytes).
	Vector<uint8_t> sha256_buffer() const;
	// md5_buffer as 32 lowercase hex digits.
	String md5_text() const;
	// sha1_buffer as 40 lowercase hex digits.
	String sha1_text() const;
	// sha256_buffer as 64 lowercase hex digits.
	String sha256_text() const;
	// Two lowercase hex digits per byte.
	static String hex_encode_buffer(const uint8_t *p_buffer, int p_len);

	// Escaping and quoting

	// Backslash escapes for backslash, the C control escapes and both quotes.
	String c_escape() const;
	// Escapes only backslash and double quote; line breaks stay.
	String c_escape_multiline() const;
	// Turns the escapes of c_escape back into characters; unknown pairs stay.
	String c_unescape() const;
	// JSON string escapes for backslash, the control escapes and double quote.
	String json_escape() const;
	// Entities for &, < and > (and both quotes with p_escape_quotes).
	String xml_escape(bool p_escape_quotes = false) const;
	// Decodes the five named entities and decimal or hex character references.
	String xml_unescape() const;
	// Percent codes (uppercase) for every UTF-8 byte outside A-Z a-z 0-9 - . _ ~.
	String http_escape() const;
	// Decodes uppercase percent codes, then the bytes as UTF-8.
	String http_unescape() const;
	// As http_escape, with lowercase hex digits.
	String percent_encode() const;
	// Decodes percent codes of either case, then the bytes as UTF-8.
	String percent_decode() const;
	// The name, or the name escaped in double quotes when it is not bare printable ASCII.
	String property_name_encode() const;
	// Drops every unit below 32 (read signed).
	String strip_escapes() const;
	// p_quote, the text, p_quote; nothing is escaped.
	String quote(String p_quote = "\"") const;
	// Whether the text begins and ends with the same quote character.
	bool is_quoted() const;

	// Paths

	// Resolves "." and "..", merges separators and drops a trailing one; the prefix stays.
	String simplify_path() const;
	// Relative path, ending in "/", from this directory to p_path; p_path itself without a common root.
	String path_to(const String &p_path) const;
	// Relative path from this directory to the file p_path; p_path itself without a common root.
	String path_to_file(const String &p_path) const;
	// The directory part, prefix included.
	String get_base_dir() const;
	// The part after the last separator.
	String get_file() const;
	// The path without its extension and dot.
	String get_basename() const;
	// The text after the last dot of the file part.
	String get_extension() const;
	// This path and p_file joined with one "/" unless one of them has it already.
	String plus_file(const String &p_file) const;
	// Starts with a separator, or holds ":/" or ":\\".
	bool is_abs_path() const;
	// !is_abs_path().
	bool is_rel_path() const;
	// Under "res://" and naming no sub-resource ("::").
	bool is_resource_file() const;

	// Formatting

	// printf-style text from p_values: %d %o %x %X %f %s %c and %%, with the
	// flags - + 0, a width, a precision after '.', '*' taking either from the
	// next value. On failure the reason alone, and *r_error is true.
	String sprintf(const Array &p_values, bool *r_error) const;
	// Copy with each placeholder filled: p_placeholder with its "_" standing
	// for a key or an index, filled from p_values (an Array or a Dictionary).
	String format(const Variant &p_values, const String &p_placeholder) const;
	// The lines without the indentation of the first line that holds text.
	String dedent() const;
	// "_" at word breaks of an identifier (someName: some_Name), lowered when asked.
	String camelcase_to_underscore(bool lowercase = true) const;
	// The identifier as capitalised words (someName: Some Name).
	String capitalize() const;
};

DECLARE_RELOCATABLE(String)

// Searching and matching: word selection of the text controls.
// Whether the unit is a symbol ('_' never is; space and tab are).
bool is_symbol(CharType c);
// The word (run of symbols or of non-symbols above 32) at p_col; false on white space.
bool select_word(const String &p_s, int p_col, int &r_beg, int &r_end);

// Case mapping: orders file names by String::naturalnocasecmp_to.
struct NaturalNoCaseComparator {
	bool operator()(const String &p_a, const String &p_b) const {
		return p_a.naturalnocasecmp_to(p_b) < 0;
	}
};

// Builds a String from p_chr and appends p_str.
String operator+(const char *p_chr, const String &p_str);

// Decimal text of an integer: String::num_int64(p_val, 10, false).
String itos(int64_t p_val);
// The display translation of a text: the translation server's, installed
// in rtr_func while the server exists (a layer above); else the text itself.
extern String (*rtr_func)(const String &p_text);
String RTR(const String &p_text);

// Reads a decimal number (optional sign, digits with one '.', optional exponent)
// after spaces, tabs and line feeds, with '.' as the point whatever the locale.
// *r_end, when given, receives the first unit after the number, or p_string when
// there is none. Exponents beyond +-511 are clamped with a warning.
template <class C>
double built_in_strtod(const C *p_string, const C **r_end = nullptr);

#endif // QV_USTRING_H
