/*
 * Defines the C entry points for the engine's String and its byte-string companion, CharString. A
 * typical entry views the caller's image as a String, calls one engine method and puts the result
 * into a new image. Where a result is worked out here instead, a helper in the unnamed namespace
 * does it, as for comparison, real-to-text, wrapping and colour checks. Other helpers turn engine
 * vectors into array images and key arrays into vectors. Text inputs stay the caller's, whether
 * passed by pointer or by value, while returned images become the caller's to destroy.
 */
#include "modules/qvnative/c_api/string_entries.h"

#include "core/templates/pool_vector.h"
#include "modules/qvnative/c_api/c_images.h"

#include <type_traits>

// A CharString is viewed directly through the image's bytes, so a difference in size would let one
// side reach past the other.
static_assert(sizeof(quoven_char_string) == sizeof(CharString), "a byte string image is a CharString");
// Wide pointers are cast, not converted, to CharType pointers below, which steps correctly through
// the text only while both units have the same size.
static_assert(sizeof(wchar_t) == sizeof(CharType), "wide text is the engine's code units");

// The engine values behind the caller's images (by pointer, or a handle
// passed by value).
#define QS(m_image) (*qvn_value<String>(m_image))
#define QSW(m_image) (*qvn_value<String>(m_image))
// Reads the bytes of a by-value handle as a String without running a constructor or destructor, so
// the caller still has to destroy its own handle. It takes an address, so the argument must be a
// named parameter and not a temporary.
#define QSV(m_image) (*reinterpret_cast<const String *>(&(m_image)))

namespace {

// 8-bit text as engine text, one byte per code unit (widened as signed
// bytes, as the engine's C-string constructor does).
String qvn_bytes_text(const char *p_text) {
	return String(p_text);
}

// Case-sensitive three-way comparison by signed 32-bit units.
int qvn_casecmp(const String &p_a, const String &p_b) {
	// An empty text sorts before a non-empty one, and two empty ones are equal. Settling this
	// first leaves the loop with two texts of at least one unit each.
	if (p_a.empty() || p_b.empty()) {
		return p_a.empty() ? (p_b.empty() ? 0 : -1) : 1;
	}
	const CharType *a = p_a.c_str();
	const CharType *b = p_b.c_str();
	for (;; a++, b++) {
		// The ends are tested before the units, so a text that is a prefix of the other sorts
		// first: "ab" against "abc" reaches 0 against 'c' and gives -1.
		if (*a == 0 || *b == 0) {
			return *a == *b ? 0 : (*a == 0 ? -1 : 1);
		}
		// The signed view decides where units with the top bit set go: one worth -23 as int32_t
		// sorts before 'a' (97) and gives -1. An unsigned comparison would reverse such pairs.
		if ((int32_t)*a != (int32_t)*b) {
			return (int32_t)*a < (int32_t)*b ? -1 : 1;
		}
	}
}

bool qvn_is_numeric(const String &p_text) {
	if (p_text.empty()) {
		return false;
	}
	// One leading '-' is skipped, and what follows is held to '0' to '9'. So "-12" passes, while
	// "+5", "1.5" and " 7" fail.
	int i = p_text[0] == '-' ? 1 : 0;
	for (; i < p_text.length(); i++) {
		if (p_text[i] < '0' || p_text[i] > '9') {
			return false;
		}
	}
	return true;
}

int qvn_find_last(const String &p_text, const String &p_what) {
	int last = -1;
	// Walks forward through the matches, restarting one unit after each, so overlapping matches
	// count: "aa" in "aaa" is found at 0, then at 1, and the answer is 1. The test for an empty
	// p_what sits in the loop condition, so an empty search text gives -1.
	for (int at = p_text.find(p_what, 0); at != -1 && !p_what.empty(); at = p_text.find(p_what, at + 1)) {
		last = at;
	}
	return last;
}

// Writes two lowercase digits per byte, the high half first, so the bytes 0x0f 0xa0 become "0fa0".
// p_bytes must hold p_len bytes; a length of 0 or less gives an empty text.
String qvn_hex(const uint8_t *p_bytes, int p_len) {
	static const char digits[] = "0123456789abcdef";
	String out;
	for (int i = 0; i < p_len; i++) {
		out += CharType(digits[p_bytes[i] >> 4]);
		out += CharType(digits[p_bytes[i] & 15]);
	}
	return out;
}

// Decimal text of a real with up to six fraction digits; an exact integer
// keeps ".0", and the digit after the last kept one rounds up only above 5.
String qvn_num_real(double p_num) {
	// The sign is taken off here and put back at the end, so the digit work and the rounding see a
	// magnitude. Negative zero is not below 0 and comes out as "0.0".
	const bool negative = p_num < 0;
	const double a = negative ? -p_num : p_num;
	int whole = (int)a;
	String fraction;
	if (a == (double)whole) {
		fraction = ".0";
	} else {
		double frac = a - (double)(float)whole;
		// kept collects the fraction digits as an integer, nines is the largest value with as many
		// digits, and count is how many there are. Leading zeros vanish from kept, so count is
		// what restores them.
		int64_t kept = 0, nines = 0;
		int count = 0;
		while (count < 6) {
			// frac is scaled up and not reduced, so the newest digit is its integer part modulo
			// 10. For 2.25, frac goes 0.25, 2.5, 25 and kept goes 2, 25.
			frac *= 10;
			kept = kept * 10 + ((int64_t)frac) % 10;
			nines = nines * 10 + 9;
			count++;
			// Stops as soon as almost nothing is left behind the digits taken, which is why 2.5
			// yields "2.5" and not "2.500000".
			if (frac - (double)(float)(int64_t)frac < 1e-6) {
				break;
			}
		}
		frac *= 10;
		// Looks one digit past the last one kept. For 0.12345678 the kept digits are 123456 and
		// the next is 7, so the result is "0.123457".
		const int next = (int)(((int64_t)frac) % 10);
		if (next > 5) {
			// All nines can't be raised without gaining a digit, so the carry goes into the whole
			// part. For 1.99999999, kept is 999999 and the next digit is 9, which gives a whole of
			// 2 and a kept of 0, written as "2.000000".
			if (kept == nines) {
				kept = 0;
				whole++;
			} else {
				kept++;
			}
		}
		String digits = String::num_int64(kept);
		// Puts back the zeros the integer lost: 1.05 has a kept of 5 and a count of 2, so "5"
		// becomes "05" and the text "1.05".
		while (digits.length() < count) {
			digits = "0" + digits;
		}
		fraction = "." + digits;
	}
	const String integer = whole == 0 ? String("0") : String::num_int64(whole);
	return (negative ? "-" : "") + integer + fraction;
}

// Lines of at most the width, broken at the last blank (dropped); a line
// without blanks holds width + 1 units.
String qvn_word_wrap(const String &p_text, int p_width) {
	String out;
	// line_start is the first unit not yet written, and break_at is the last blank seen since
	// then, or -1. Each cut moves line_start forward, so the loop ends for any width.
	int line_start = 0;
	int break_at = -1;
	for (int i = 0; i < p_text.length(); i++) {
		// The width test comes before the blank test. "ab cde" at width 4 reaches i = 4 with the
		// blank at 2, writes "ab" and goes on at 3, giving the lines "ab" and "cde".
		if (i - line_start >= p_width) {
			if (break_at == -1) {
				// Without a blank, the unit at i goes into this line too: "abcdef" at width 3
				// becomes "abcd" and "ef".
				out += p_text.substr(line_start, i - line_start + 1) + "\n";
				line_start = i + 1;
			} else {
				out += p_text.substr(line_start, break_at - line_start) + "\n";
				// Steps back to the blank, so that the loop's own i++ resumes at the first unit
				// after it. The units after the blank are scanned again as part of the new line,
				// including the one at the old i, which has not yet been tested as a blank or a
				// line end.
				i = break_at;
				line_start = break_at + 1;
			}
			break_at = -1;
		} else if (p_text[i] == ' ' || p_text[i] == '\t') {
			break_at = i;
		} else if (p_text[i] == '\n') {
			out += p_text.substr(line_start, i - line_start) + "\n";
			line_start = i + 1;
			break_at = -1;
		}
	}
	// The last piece gets no line end added. If the last cut fell on the text's final unit,
	// nothing is left to write.
	if (line_start < p_text.length()) {
		out += p_text.substr(line_start, p_text.length() - line_start);
	}
	return out;
}

bool qvn_hex_digit(CharType p_c) {
	return (p_c >= '0' && p_c <= '9') || (p_c >= 'a' && p_c <= 'f') || (p_c >= 'A' && p_c <= 'F');
}

bool qvn_is_html_color(const String &p_text) {
	if (p_text.empty()) {
		return false;
	}
	const String color = p_text[0] == '#' ? p_text.substr(1, p_text.length() - 1) : p_text;
	// The optional '#' is already off, so the count is of digits alone. "#12ab34" passes, while
	// the short form "#fff" is refused, as is a lone "#".
	if (color.length() != 6 && color.length() != 8) {
		return false;
	}
	for (int i = 0; i < color.length(); i++) {
		if (!qvn_hex_digit(color[i])) {
			return false;
		}
	}
	return true;
}

// Order and count are kept, duplicates and empty keys included, so a position in the result is
// also a position in the caller's array.
Vector<String> qvn_key_list(const quoven_array *p_keys) {
	const Array &keys = *qvn_value<Array>(p_keys);
	Vector<String> out;
	for (int i = 0; i < keys.size(); i++) {
		out.push_back(keys[i].operator String());
	}
	return out;
}

quoven_array qvn_strings_array(const Vector<String> &p_pieces) {
	Array out;
	for (int i = 0; i < p_pieces.size(); i++) {
		out.push_back(p_pieces[i]);
	}
	return qvn_image<quoven_array>(out);
}

template <class T>
quoven_array qvn_numbers_array(const Vector<T> &p_pieces) {
	Array out;
	for (int i = 0; i < p_pieces.size(); i++) {
		out.push_back(p_pieces[i]);
	}
	return qvn_image<quoven_array>(out);
}

quoven_pool_byte_array qvn_bytes_pool(const Vector<uint8_t> &p_bytes) {
	PoolByteArray out;
	// Sized first, since set writes to slots that must exist; qvn_strings_pool pushes its pieces
	// and needs no such step.
	out.resize(p_bytes.size());
	for (int i = 0; i < p_bytes.size(); i++) {
		out.set(i, p_bytes[i]);
	}
	return qvn_image<quoven_pool_byte_array>(out);
}

quoven_pool_string_array qvn_strings_pool(const Vector<String> &p_pieces) {
	PoolStringArray out;
	for (int i = 0; i < p_pieces.size(); i++) {
		out.push_back(p_pieces[i]);
	}
	return qvn_image<quoven_pool_string_array>(out);
}

} // namespace

extern "C" {

quoven_int quoven_char_string_length(const quoven_char_string *p_cs) {
	return qvn_value<CharString>(p_cs)->length();
}

// The pointer is borrowed from the CharString, so it must not be freed, or used after
// quoven_char_string_destroy.
const char *quoven_char_string_get_data(const quoven_char_string *p_cs) {
	return qvn_value<CharString>(p_cs)->get_data();
}

void quoven_char_string_destroy(quoven_char_string *p_cs) {
	qvn_value<CharString>(p_cs)->~CharString();
}

void quoven_string_new(quoven_string *r_dest) {
	// Constructs in the caller's raw storage. A String already living there would be overwritten
	// without its destructor running, so it has to be destroyed first.
	memnew_placement(r_dest, String);
}

void quoven_string_new_copy(quoven_string *r_dest, const quoven_string *p_src) {
	memnew_placement(r_dest, String(QS(p_src)));
}

void quoven_string_new_with_wide_string(quoven_string *r_dest, const wchar_t *p_contents, const quoven_int p_size) {
	// The String is constructed before the checks, so the early return still leaves a valid empty
	// one that can be destroyed.
	String *s = memnew_placement(r_dest, String);
	if (!p_contents || p_size == 0) {
		return;
	}
	int count = 0;
	// A negative p_size means up to the terminating 0, and a positive one is an upper limit. For
	// L"abc", sizes 2, 10 and -1 give counts of 2, 3 and 3. The limit is tested before the unit is
	// read, so p_contents[p_size] is not touched.
	while ((p_size < 0 || count < p_size) && p_contents[count]) {
		count++;
	}
	if (count > 0) {
		s->copy_from_unchecked(reinterpret_cast<const CharType *>(p_contents), count);
	}
}

wchar_t *quoven_string_operator_index(quoven_string *p_self, const quoven_int p_idx) {
	// Hands out a pointer into the String's writable storage, so a write through it changes the
	// text with no further call. The pointer is good until the String is next changed or
	// destroyed.
	return reinterpret_cast<wchar_t *>(&QSW(p_self).ptrw()[p_idx]);
}

wchar_t quoven_string_operator_index_const(const quoven_string *p_self, const quoven_int p_idx) {
	// Up to the terminating 0 the unit is read; one index past it still
	// answers 0 without a report, and only beyond that is an index error.
	const String &s = QS(p_self);
	const int size = s.length() + 1;
	// For "abc", size is 4: indexes 0 to 2 give the units, 3 and 4 give 0 in silence, and 5 is
	// reported. For an empty text, 0 gives 0 and 1 is already reported.
	const int last_accepted = s.empty() ? 0 : size;
	if (p_idx < 0 || p_idx > last_accepted) {
		_err_print_index_error("operator[]", "core/ustring", __LINE__, p_idx, size, "p_index", "size()");
		return 0;
	}
	return p_idx < size - 1 ? (wchar_t)s.c_str()[p_idx] : 0;
}

const wchar_t *quoven_string_wide_str(const quoven_string *p_self) {
	return reinterpret_cast<const wchar_t *>(QS(p_self).c_str());
}

quoven_bool quoven_string_operator_equal(const quoven_string *p_self, const quoven_string *p_b) {
	return QS(p_self) == QS(p_b);
}

quoven_bool quoven_string_operator_less(const quoven_string *p_self, const quoven_string *p_b) {
	return QS(p_self) < QS(p_b);
}

quoven_string quoven_string_operator_plus(const quoven_string *p_self, const quoven_string *p_b) {
	return qvn_image<quoven_string>(QS(p_self) + QS(p_b));
}

quoven_int quoven_string_length(const quoven_string *p_self) {
	return QS(p_self).length();
}

// Goes through qvn_casecmp and its signed order, giving -1, 0 or 1; the case-blind and natural
// comparisons below use the engine's own methods.
quoven_int quoven_string_casecmp_to(const quoven_string *p_self, const quoven_string *p_str) {
	return qvn_casecmp(QS(p_self), QS(p_str));
}

quoven_int quoven_string_nocasecmp_to(const quoven_string *p_self, const quoven_string *p_str) {
	return QS(p_self).nocasecmp_to(QS(p_str));
}

quoven_int quoven_string_naturalnocasecmp_to(const quoven_string *p_self, const quoven_string *p_str) {
	return QS(p_self).naturalnocasecmp_to(QS(p_str));
}

quoven_bool quoven_string_begins_with(const quoven_string *p_self, const quoven_string *p_string) {
	return QS(p_self).begins_with(QS(p_string));
}

quoven_bool quoven_string_begins_with_char_array(const quoven_string *p_self, const char *p_char_array) {
	return QS(p_self).begins_with(p_char_array);
}

quoven_array quoven_string_bigrams(const quoven_string *p_self) {
	return qvn_strings_array(QS(p_self).bigrams());
}

quoven_string quoven_string_chr(wchar_t p_character) {
	// Unit 0 is the terminator, so it gives an empty String and not a text holding one 0.
	return qvn_image<quoven_string>(p_character ? String::chr((CharType)p_character) : String());
}

quoven_bool quoven_string_ends_with(const quoven_string *p_self, const quoven_string *p_string) {
	return QS(p_self).ends_with(QS(p_string));
}

quoven_int quoven_string_find(const quoven_string *p_self, quoven_string p_what) {
	// p_what is a handle passed by value. It is read in place through QSV and not destroyed, so it
	// remains the caller's to destroy.
	return QS(p_self).find(QSV(p_what));
}

quoven_int quoven_string_find_from(const quoven_string *p_self, quoven_string p_what, quoven_int p_from) {
	return QS(p_self).find(QSV(p_what), p_from);
}

quoven_int quoven_string_findmk(const quoven_string *p_self, const quoven_array *p_keys) {
	return QS(p_self).findmk(qvn_key_list(p_keys));
}

quoven_int quoven_string_findmk_from(const quoven_string *p_self, const quoven_array *p_keys, quoven_int p_from) {
	return QS(p_self).findmk(qvn_key_list(p_keys), p_from);
}

quoven_int quoven_string_findmk_from_in_place(const quoven_string *p_self, const quoven_array *p_keys, quoven_int p_from, quoven_int *r_key) {
	// The search writes the key index itself, and not at all where it gives
	// up before looking (a start past the end, no keys, an empty text).
	static_assert(std::is_same<quoven_int, int>::value, "the key index is the search's own int");
	// r_key goes straight through, so the caller's old value stays when the search gives up early.
	// Set it beforehand if it will be read after a failed search.
	return QS(p_self).findmk(qvn_key_list(p_keys), p_from, r_key);
}

quoven_int quoven_string_findn(const quoven_string *p_self, quoven_string p_what) {
	return QS(p_self).findn(QSV(p_what));
}

quoven_int quoven_string_findn_from(const quoven_string *p_self, quoven_string p_what, quoven_int p_from) {
	return QS(p_self).findn(QSV(p_what), p_from);
}

quoven_int quoven_string_find_last(const quoven_string *p_self, quoven_string p_what) {
	// Uses the helper's forward scan, with -1 for an empty p_what, while quoven_string_rfind
	// leaves the search to the engine.
	return qvn_find_last(QS(p_self), QSV(p_what));
}

quoven_string quoven_string_format(const quoven_string *p_self, const quoven_variant *p_values) {
	return qvn_image<quoven_string>(QS(p_self).format(*qvn_value<Variant>(p_values), "{_}"));
}

quoven_string quoven_string_format_with_custom_placeholder(const quoven_string *p_self, const quoven_variant *p_values, const char *p_placeholder) {
	return qvn_image<quoven_string>(QS(p_self).format(*qvn_value<Variant>(p_values), qvn_bytes_text(p_placeholder)));
}

quoven_string quoven_string_hex_encode_buffer(const uint8_t *p_buffer, quoven_int p_len) {
	return qvn_image<quoven_string>(qvn_hex(p_buffer, p_len));
}

quoven_int quoven_string_hex_to_int(const quoven_string *p_self) {
	// The flag is for the prefix. The plain name means with a prefix here, but the plain
	// quoven_string_hex_to_int64 means without one, so the two can't be swapped for each other.
	return QS(p_self).hex_to_int(true);
}

quoven_int quoven_string_hex_to_int_without_prefix(const quoven_string *p_self) {
	return QS(p_self).hex_to_int(false);
}

quoven_string quoven_string_insert(const quoven_string *p_self, quoven_int p_at_pos, quoven_string p_string) {
	return qvn_image<quoven_string>(QS(p_self).insert(p_at_pos, QSV(p_string)));
}

quoven_bool quoven_string_is_numeric(const quoven_string *p_self) {
	return qvn_is_numeric(QS(p_self));
}

quoven_bool quoven_string_is_subsequence_of(const quoven_string *p_self, const quoven_string *p_string) {
	return QS(p_self)._base_is_subsequence_of(QS(p_string), false);
}

quoven_bool quoven_string_is_subsequence_ofi(const quoven_string *p_self, const quoven_string *p_string) {
	return QS(p_self)._base_is_subsequence_of(QS(p_string), true);
}

quoven_string quoven_string_lpad(const quoven_string *p_self, quoven_int p_min_length) {
	return qvn_image<quoven_string>(QS(p_self).lpad(p_min_length));
}

quoven_string quoven_string_lpad_with_custom_character(const quoven_string *p_self, quoven_int p_min_length, const quoven_string *p_character) {
	return qvn_image<quoven_string>(QS(p_self).lpad(p_min_length, QS(p_character)));
}

quoven_bool quoven_string_match(const quoven_string *p_self, const quoven_string *p_wildcard) {
	// An empty text or an empty pattern does not match, not even "*" against an empty text; the
	// engine is asked only when both hold something.
	return !QS(p_self).empty() && !QS(p_wildcard).empty() && QS(p_self).match(QS(p_wildcard));
}

quoven_bool quoven_string_matchn(const quoven_string *p_self, const quoven_string *p_wildcard) {
	return !QS(p_self).empty() && !QS(p_wildcard).empty() && QS(p_self).matchn(QS(p_wildcard));
}

quoven_string quoven_string_md5(const uint8_t *p_md5) {
	// Reads exactly 16 bytes, the size of an MD5 digest, and gives 32 digits. It formats a
	// finished digest; quoven_string_md5_text is the entry that starts from a text.
	return qvn_image<quoven_string>(qvn_hex(p_md5, 16));
}

quoven_string quoven_string_num(double p_num) {
	return qvn_image<quoven_string>(String::num(p_num));
}

quoven_string quoven_string_num_int64(int64_t p_num, quoven_int p_base) {
	// The last argument picks small or capital letters for digits above 9, so 255 in base 16 is
	// "ff" here and "FF" from the next entry.
	return qvn_image<quoven_string>(String::num_int64(p_num, p_base, false));
}

quoven_string quoven_string_num_int64_capitalized(int64_t p_num, quoven_int p_base) {
	return qvn_image<quoven_string>(String::num_int64(p_num, p_base, true));
}

quoven_string quoven_string_num_real(double p_num) {
	return qvn_image<quoven_string>(qvn_num_real(p_num));
}

quoven_string quoven_string_num_scientific(double p_num) {
	return qvn_image<quoven_string>(String::num_scientific(p_num));
}

quoven_string quoven_string_num_with_decimals(double p_num, quoven_int p_decimals) {
	return qvn_image<quoven_string>(String::num(p_num, p_decimals));
}

quoven_string quoven_string_pad_decimals(const quoven_string *p_self, quoven_int p_digits) {
	return qvn_image<quoven_string>(QS(p_self).pad_decimals(p_digits));
}

quoven_string quoven_string_pad_zeros(const quoven_string *p_self, quoven_int p_digits) {
	return qvn_image<quoven_string>(QS(p_self).pad_zeros(p_digits));
}

quoven_string quoven_string_replace_first(const quoven_string *p_self, quoven_string p_key, quoven_string p_with) {
	return qvn_image<quoven_string>(QS(p_self).replace_first(QSV(p_key), QSV(p_with)));
}

quoven_string quoven_string_replace(const quoven_string *p_self, quoven_string p_key, quoven_string p_with) {
	return qvn_image<quoven_string>(QS(p_self).replace(QSV(p_key), QSV(p_with)));
}

quoven_string quoven_string_replacen(const quoven_string *p_self, quoven_string p_key, quoven_string p_with) {
	return qvn_image<quoven_string>(QS(p_self).replacen(QSV(p_key), QSV(p_with)));
}

quoven_int quoven_string_rfind(const quoven_string *p_self, quoven_string p_what) {
	return QS(p_self).rfind(QSV(p_what));
}

quoven_int quoven_string_rfindn(const quoven_string *p_self, quoven_string p_what) {
	return QS(p_self).rfindn(QSV(p_what));
}

quoven_int quoven_string_rfind_from(const quoven_string *p_self, quoven_string p_what, quoven_int p_from) {
	return QS(p_self).rfind(QSV(p_what), p_from);
}

quoven_int quoven_string_rfindn_from(const quoven_string *p_self, quoven_string p_what, quoven_int p_from) {
	return QS(p_self).rfindn(QSV(p_what), p_from);
}

quoven_string quoven_string_rpad(const quoven_string *p_self, quoven_int p_min_length) {
	return qvn_image<quoven_string>(QS(p_self).rpad(p_min_length));
}

quoven_string quoven_string_rpad_with_custom_character(const quoven_string *p_self, quoven_int p_min_length, const quoven_string *p_character) {
	return qvn_image<quoven_string>(QS(p_self).rpad(p_min_length, QS(p_character)));
}

quoven_real quoven_string_similarity(const quoven_string *p_self, const quoven_string *p_string) {
	return QS(p_self).similarity(QS(p_string));
}

quoven_string quoven_string_sprintf(const quoven_string *p_self, const quoven_array *p_values, quoven_bool *r_error) {
	// The engine writes to a bool, which need not be the C boolean type, so a local receives it.
	// r_error may be null when the caller does not want the flag; the text is returned in either
	// case.
	bool error = false;
	String out = QS(p_self).sprintf(*qvn_value<Array>(p_values), &error);
	if (r_error) {
		*r_error = error;
	}
	return qvn_image<quoven_string>(out);
}

quoven_string quoven_string_substr(const quoven_string *p_self, quoven_int p_from, quoven_int p_chars) {
	return qvn_image<quoven_string>(QS(p_self).substr(p_from, p_chars));
}

double quoven_string_to_double(const quoven_string *p_self) {
	return QS(p_self).empty() ? 0.0 : built_in_strtod<CharType>(QS(p_self).c_str());
}

quoven_real quoven_string_to_float(const quoven_string *p_self) {
	// Parsed as a double and then cut to float, so digits beyond float precision are lost even
	// where quoven_real is wider.
	return (float)(QS(p_self).empty() ? 0.0 : built_in_strtod<CharType>(QS(p_self).c_str()));
}

quoven_int quoven_string_to_int(const quoven_string *p_self) {
	return QS(p_self).empty() ? 0 : QS(p_self).to_int();
}

quoven_string quoven_string_camelcase_to_underscore(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).camelcase_to_underscore(false));
}

quoven_string quoven_string_camelcase_to_underscore_lowercased(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).camelcase_to_underscore(true));
}

quoven_string quoven_string_capitalize(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).capitalize());
}

double quoven_string_char_to_double(const char *p_what) {
	return built_in_strtod<char>(p_what);
}

quoven_int quoven_string_char_to_int(const char *p_what) {
	return String::to_int(p_what);
}

int64_t quoven_string_wchar_to_int(const wchar_t *p_str) {
	return String::to_int(reinterpret_cast<const CharType *>(p_str));
}

quoven_int quoven_string_char_to_int_with_len(const char *p_what, quoven_int p_len) {
	return String::to_int(p_what, p_len);
}

// Despite the char in the name, the text is in wide units, and p_len is passed on as a count of
// those units, not of bytes.
int64_t quoven_string_char_to_int64_with_len(const wchar_t *p_str, int p_len) {
	return String::to_int(reinterpret_cast<const CharType *>(p_str), p_len);
}

int64_t quoven_string_hex_to_int64(const quoven_string *p_self) {
	return QS(p_self).hex_to_int64(false);
}

int64_t quoven_string_hex_to_int64_with_prefix(const quoven_string *p_self) {
	return QS(p_self).hex_to_int64(true);
}

int64_t quoven_string_to_int64(const quoven_string *p_self) {
	return QS(p_self).empty() ? 0 : QS(p_self).to_int64();
}

double quoven_string_unicode_char_to_double(const wchar_t *p_str, const wchar_t **r_end) {
	// The parser works with CharType pointers, so the stop position goes through a local and is
	// cast back. r_end may be null if that position is not wanted.
	const CharType *end = nullptr;
	const double value = built_in_strtod<CharType>(reinterpret_cast<const CharType *>(p_str), &end);
	if (r_end) {
		*r_end = reinterpret_cast<const wchar_t *>(end);
	}
	return value;
}

quoven_int quoven_string_get_slice_count(const quoven_string *p_self, quoven_string p_splitter) {
	return QS(p_self).get_slice_count(QSV(p_splitter));
}

quoven_string quoven_string_get_slice(const quoven_string *p_self, quoven_string p_splitter, quoven_int p_slice) {
	return qvn_image<quoven_string>(QS(p_self).get_slice(QSV(p_splitter), p_slice));
}

quoven_string quoven_string_get_slicec(const quoven_string *p_self, wchar_t p_splitter, quoven_int p_slice) {
	return qvn_image<quoven_string>(QS(p_self).get_slicec((CharType)p_splitter, p_slice));
}

quoven_array quoven_string_split(const quoven_string *p_self, const quoven_string *p_splitter) {
	return qvn_strings_array(QS(p_self).split(QS(p_splitter), false));
}

quoven_array quoven_string_split_allow_empty(const quoven_string *p_self, const quoven_string *p_splitter) {
	// True keeps empty pieces: "a,,b" split at "," gives "a", "" and "b" here, but just "a" and
	// "b" from quoven_string_split. The number splits below use the same flag.
	return qvn_strings_array(QS(p_self).split(QS(p_splitter), true));
}

quoven_array quoven_string_split_floats(const quoven_string *p_self, const quoven_string *p_splitter) {
	return qvn_numbers_array(QS(p_self).split_floats(QS(p_splitter), false));
}

quoven_array quoven_string_split_floats_allows_empty(const quoven_string *p_self, const quoven_string *p_splitter) {
	return qvn_numbers_array(QS(p_self).split_floats(QS(p_splitter), true));
}

quoven_array quoven_string_split_ints(const quoven_string *p_self, const quoven_string *p_splitter) {
	return qvn_numbers_array(QS(p_self).split_ints(QS(p_splitter), false));
}

quoven_array quoven_string_split_ints_allows_empty(const quoven_string *p_self, const quoven_string *p_splitter) {
	return qvn_numbers_array(QS(p_self).split_ints(QS(p_splitter), true));
}

quoven_array quoven_string_split_floats_mk(const quoven_string *p_self, const quoven_array *p_splitters) {
	return qvn_numbers_array(QS(p_self).split_floats_mk(qvn_key_list(p_splitters), false));
}

quoven_array quoven_string_split_floats_mk_allows_empty(const quoven_string *p_self, const quoven_array *p_splitters) {
	return qvn_numbers_array(QS(p_self).split_floats_mk(qvn_key_list(p_splitters), true));
}

quoven_array quoven_string_split_ints_mk(const quoven_string *p_self, const quoven_array *p_splitters) {
	return qvn_numbers_array(QS(p_self).split_ints_mk(qvn_key_list(p_splitters), false));
}

quoven_array quoven_string_split_ints_mk_allows_empty(const quoven_string *p_self, const quoven_array *p_splitters) {
	return qvn_numbers_array(QS(p_self).split_ints_mk(qvn_key_list(p_splitters), true));
}

quoven_array quoven_string_split_spaces(const quoven_string *p_self) {
	return qvn_strings_array(QS(p_self).split_spaces());
}

wchar_t quoven_string_char_lowercase(wchar_t p_char) {
	return (wchar_t)String::char_lowercase((CharType)p_char);
}

wchar_t quoven_string_char_uppercase(wchar_t p_char) {
	return (wchar_t)String::char_uppercase((CharType)p_char);
}

quoven_string quoven_string_to_lower(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).to_lower());
}

quoven_string quoven_string_to_upper(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).to_upper());
}

quoven_string quoven_string_get_basename(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).get_basename());
}

quoven_string quoven_string_get_extension(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).get_extension());
}

quoven_string quoven_string_strip_escapes(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).strip_escapes());
}

quoven_string quoven_string_md5_text(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).md5_text());
}

quoven_string quoven_string_sha256_text(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).sha256_text());
}

quoven_string quoven_string_get_base_dir(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).get_base_dir());
}

quoven_string quoven_string_get_file(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).get_file());
}

quoven_string quoven_string_simplify_path(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).simplify_path());
}

quoven_string quoven_string_c_escape(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).c_escape());
}

quoven_string quoven_string_c_escape_multiline(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).c_escape_multiline());
}

quoven_string quoven_string_c_unescape(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).c_unescape());
}

quoven_string quoven_string_http_escape(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).http_escape());
}

quoven_string quoven_string_http_unescape(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).http_unescape());
}

quoven_string quoven_string_json_escape(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).json_escape());
}

quoven_string quoven_string_xml_unescape(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).xml_unescape());
}

quoven_string quoven_string_percent_decode(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).percent_decode());
}

quoven_string quoven_string_percent_encode(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).percent_encode());
}

quoven_string quoven_string_left(const quoven_string *p_self, quoven_int p_pos) {
	return qvn_image<quoven_string>(QS(p_self).left(p_pos));
}

wchar_t quoven_string_ord_at(const quoven_string *p_self, quoven_int p_idx) {
	return (wchar_t)QS(p_self).ord_at(p_idx);
}

quoven_string quoven_string_plus_file(const quoven_string *p_self, const quoven_string *p_file) {
	return qvn_image<quoven_string>(QS(p_self).plus_file(QS(p_file)));
}

quoven_string quoven_string_right(const quoven_string *p_self, quoven_int p_pos) {
	return qvn_image<quoven_string>(QS(p_self).right(p_pos));
}

quoven_string quoven_string_strip_edges(const quoven_string *p_self, quoven_bool p_left, quoven_bool p_right) {
	return qvn_image<quoven_string>(QS(p_self).strip_edges(p_left, p_right));
}

void quoven_string_erase(quoven_string *p_self, quoven_int p_pos, quoven_int p_chars) {
	// Edits the caller's String in place and returns no new image, so pointers taken earlier from
	// this String must not be used again.
	QSW(p_self).erase(p_pos, p_chars);
}

quoven_char_string quoven_string_ascii(const quoven_string *p_self) {
	// The result is a byte string, not a String image, so it ends with quoven_char_string_destroy.
	// The same holds for the extended and UTF-8 forms.
	return qvn_image<quoven_char_string>(QS(p_self).ascii());
}

quoven_char_string quoven_string_ascii_extended(const quoven_string *p_self) {
	return qvn_image<quoven_char_string>(QS(p_self).ascii(true));
}

quoven_char_string quoven_string_utf8(const quoven_string *p_self) {
	return qvn_image<quoven_char_string>(QS(p_self).utf8());
}

quoven_bool quoven_string_parse_utf8(quoven_string *p_self, const char *p_utf8) {
	// Replaces the text of an existing String, so p_self must already be constructed. The engine's
	// own result is handed back unchanged.
	return QSW(p_self).parse_utf8(p_utf8);
}

quoven_bool quoven_string_parse_utf8_with_len(quoven_string *p_self, const char *p_utf8, quoven_int p_len) {
	return QSW(p_self).parse_utf8(p_utf8, p_len);
}

quoven_string quoven_string_chars_to_utf8(const char *p_utf8) {
	String out;
	// Decodes UTF-8 into engine text, the reverse of what the entry's name suggests. The parser's
	// result is not passed on; quoven_string_parse_utf8 returns it.
	out.parse_utf8(p_utf8);
	return qvn_image<quoven_string>(out);
}

quoven_string quoven_string_chars_to_utf8_with_len(const char *p_utf8, quoven_int p_len) {
	String out;
	out.parse_utf8(p_utf8, p_len);
	return qvn_image<quoven_string>(out);
}

uint32_t quoven_string_hash(const quoven_string *p_self) {
	return QS(p_self).hash();
}

uint64_t quoven_string_hash64(const quoven_string *p_self) {
	return QS(p_self).hash64();
}

uint32_t quoven_string_hash_chars(const char *p_cstr) {
	return String::hash(p_cstr);
}

uint32_t quoven_string_hash_chars_with_len(const char *p_cstr, quoven_int p_len) {
	// A length of 0 or less gives the constant 5381, and p_cstr is not touched. The wide form
	// below uses the same constant, so both agree on an empty range.
	return p_len <= 0 ? 5381u : String::hash(p_cstr, p_len);
}

uint32_t quoven_string_hash_utf8_chars(const wchar_t *p_str) {
	// The input is wide units cast to CharType, not UTF-8 bytes, whatever the name says.
	return String::hash(reinterpret_cast<const CharType *>(p_str));
}

uint32_t quoven_string_hash_utf8_chars_with_len(const wchar_t *p_str, quoven_int p_len) {
	return p_len <= 0 ? 5381u : String::hash(reinterpret_cast<const CharType *>(p_str), p_len);
}

quoven_pool_byte_array quoven_string_md5_buffer(const quoven_string *p_self) {
	// Gives the digest as raw bytes in a pool array, where quoven_string_md5_text gives text. The
	// result ends with quoven_pool_byte_array_destroy.
	return qvn_bytes_pool(QS(p_self).md5_buffer());
}

quoven_pool_byte_array quoven_string_sha256_buffer(const quoven_string *p_self) {
	return qvn_bytes_pool(QS(p_self).sha256_buffer());
}

quoven_bool quoven_string_empty(const quoven_string *p_self) {
	return QS(p_self).empty();
}

quoven_string quoven_string_humanize_size(uint64_t p_size) {
	return qvn_image<quoven_string>(String::humanize_size(p_size));
}

quoven_bool quoven_string_is_abs_path(const quoven_string *p_self) {
	return QS(p_self).is_abs_path();
}

quoven_bool quoven_string_is_rel_path(const quoven_string *p_self) {
	return QS(p_self).is_rel_path();
}

quoven_bool quoven_string_is_resource_file(const quoven_string *p_self) {
	return QS(p_self).is_resource_file();
}

quoven_string quoven_string_path_to(const quoven_string *p_self, const quoven_string *p_path) {
	return qvn_image<quoven_string>(QS(p_self).path_to(QS(p_path)));
}

quoven_string quoven_string_path_to_file(const quoven_string *p_self, const quoven_string *p_path) {
	return qvn_image<quoven_string>(QS(p_self).path_to_file(QS(p_path)));
}

quoven_string quoven_string_word_wrap(const quoven_string *p_self, quoven_int p_chars_per_line) {
	// p_chars_per_line counts text units, and a line without blanks runs one unit over it, as the
	// helper describes.
	return qvn_image<quoven_string>(qvn_word_wrap(QS(p_self), p_chars_per_line));
}

quoven_string quoven_string_xml_escape(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).xml_escape(false));
}

quoven_string quoven_string_xml_escape_with_quotes(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).xml_escape(true));
}

quoven_bool quoven_string_is_valid_float(const quoven_string *p_self) {
	return QS(p_self).is_valid_float();
}

quoven_bool quoven_string_is_valid_hex_number(const quoven_string *p_self, quoven_bool p_with_prefix) {
	return QS(p_self).is_valid_hex_number(p_with_prefix);
}

quoven_bool quoven_string_is_valid_html_color(const quoven_string *p_self) {
	return qvn_is_html_color(QS(p_self));
}

quoven_bool quoven_string_is_valid_identifier(const quoven_string *p_self) {
	return QS(p_self).is_valid_identifier();
}

quoven_bool quoven_string_is_valid_integer(const quoven_string *p_self) {
	return QS(p_self).is_valid_integer();
}

quoven_bool quoven_string_is_valid_ip_address(const quoven_string *p_self) {
	return QS(p_self).is_valid_ip_address();
}

void quoven_string_destroy(quoven_string *p_self) {
	// Ends the String but does not free the image's own storage. Call it once for each constructed
	// or returned image; afterwards the storage can be reused through one of the new entries.
	QSW(p_self).~String();
}

quoven_string quoven_string_dedent(const quoven_string *p_self) {
	return qvn_image<quoven_string>(QS(p_self).dedent());
}

quoven_string quoven_string_trim_prefix(const quoven_string *p_self, const quoven_string *p_prefix) {
	return qvn_image<quoven_string>(QS(p_self).trim_prefix(QS(p_prefix)));
}

quoven_string quoven_string_trim_suffix(const quoven_string *p_self, const quoven_string *p_suffix) {
	return qvn_image<quoven_string>(QS(p_self).trim_suffix(QS(p_suffix)));
}

quoven_string quoven_string_rstrip(const quoven_string *p_self, const quoven_string *p_chars) {
	return qvn_image<quoven_string>(QS(p_self).rstrip(QS(p_chars)));
}

quoven_pool_string_array quoven_string_rsplit(const quoven_string *p_self, const quoven_string *p_divisor, const quoven_bool p_allow_empty, const quoven_int p_maxsplit) {
	// Returns a pool string array, while quoven_string_split returns a general array, so the two
	// results need different destroy entries.
	return qvn_strings_pool(QS(p_self).rsplit(QS(p_divisor), p_allow_empty, p_maxsplit));
}

quoven_int quoven_string_count(const quoven_string *p_self, quoven_string p_what, quoven_int p_from, quoven_int p_to) {
	// The last flag is for ignoring case: false here, true in quoven_string_countn. p_from and
	// p_to go to the engine as given.
	return QS(p_self)._count(QSV(p_what), p_from, p_to, false);
}

quoven_int quoven_string_countn(const quoven_string *p_self, quoven_string p_what, quoven_int p_from, quoven_int p_to) {
	return QS(p_self)._count(QSV(p_what), p_from, p_to, true);
}
}

#undef QS
#undef QSW
#undef QSV
