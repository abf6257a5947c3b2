// The built-in methods of String values. Most forward to the String
// operation of the same name; the few with rules of their own (case-sensitive
// comparison, repetition, left strip, file-name check, byte forms) carry
// them here.

#include "core/variant/variant_call.h"

#include "core/base/error_macros.h"

#include <climits>
#include <cstring>

namespace {

// Carries out the String methods called on a value: a QV_THUNK body finds the receiver in p_self
// and the arguments in p_args, and leaves its result in r_ret. str yields the receiver's String by
// reference, which lets erase change the value in place; the other bodies assign r_ret. Arguments
// become the parameter types through Variant's conversion operators, so one of another type
// arrives converted or as an empty value. The helpers before the thunks work on plain strings and
// keep the size and end-of-text rules out of the thunk bodies.
QV_FORCE_INLINE String &str(Variant &p_self) {
	return _VariantCall::self<String>(p_self);
}

// -1, 0 or 1, code units compared as signed values; an empty text sorts first.
int casecmp(const String &p_a, const String &p_b) {
	if (p_a.empty()) {
		return p_b.empty() ? 0 : -1;
	}
	if (p_b.empty()) {
		return 1;
	}
	const CharType *l = p_a.c_str();
	const CharType *r = p_b.c_str();
	while (true) {
		// The right end is tested before the units are compared: a unit with a negative value
		// would otherwise sort below the terminating zero and put a longer text before its own
		// prefix. For "abc" against "ab" the loop passes a and b, finds *r at 0 and *l at c, and
		// returns 1.
		if (*r == 0) {
			return *l == 0 ? 0 : 1;
		}
		// The left end is tested for the same reason, against a negative unit on the right. "ab"
		// against "abc" ends here with -1.
		if (*l == 0 || *l < *r) {
			return -1;
		}
		if (*l > *r) {
			return 1;
		}
		l++;
		r++;
	}
}

// The text p_count times. The size is checked in 64 bits before anything is
// allocated: a script's count must not overflow the buffer size.
String repeat(const String &p_text, int p_count) {
	ERR_FAIL_COND_V(p_count < 0, "");
	const int len = p_text.length();
	// The cast widens before the multiplication; casting the product would come after the int
	// overflow. 65536 units times 32768 is 2147483648, one past INT_MAX, and is still seen as such
	// below.
	const int64_t total = (int64_t)len * p_count;
	if (total == 0) {
		return String();
	}
	// Not >, because total + 1 units are needed with the terminating zero: the largest total let
	// through is INT_MAX - 1.
	ERR_FAIL_COND_V_MSG(total >= INT_MAX, String(), "The repeated text would be longer than a string can be.");

	String ret;
	// A buffer the allocator refuses would be written through null.
	ERR_FAIL_COND_V(ret.resize((int)total + 1) != OK, String());
	CharType *w = ret.ptrw();
	const CharType *src = p_text.c_str();
	for (int i = 0; i < p_count; i++) {
		// Copy i starts at unit i * len, so "ab" three times lands at 0, 2 and 4. The offset
		// counts units, as w is a CharType pointer, while memcpy wants bytes.
		memcpy(w + (int64_t)i * len, src, len * sizeof(CharType));
	}
	w[total] = 0;
	return ret;
}

bool has_unit(const String &p_chars, CharType p_unit) {
	const CharType *c = p_chars.c_str();
	for (int i = 0; i < p_chars.length(); i++) {
		if (c[i] == p_unit) {
			return true;
		}
	}
	return false;
}

// Without the leading units that occur in p_chars.
String lstrip(const String &p_text, const String &p_chars) {
	const int len = p_text.length();
	int beg = 0;
	// The length test comes first, so a text made up of listed units stops at len and is not read
	// past its end.
	while (beg < len && has_unit(p_chars, p_text[beg])) {
		beg++;
	}
	if (beg == 0) {
		return p_text;
	}
	// "xxab" with "x" gives beg 2 and the rest from there, "ab". A text used up entirely skips
	// substr, whose start would lie at the end.
	return beg == len ? String() : p_text.substr(beg);
}

// Not empty, no blank or control units at either end, none of : / \ ? * " | % < >.
bool is_valid_filename(const String &p_text) {
	// strip_edges serves as the test for the ends: a text it changes had something to strip, so "
	// a" fails while "a b" passes.
	if (p_text.empty() || p_text.strip_edges() != p_text) {
		return false;
	}
	static const char forbidden[] = ":/\\?*\"|%<>";
	for (const char *c = forbidden; *c; c++) {
		if (has_unit(p_text, *c)) {
			return false;
		}
	}
	return true;
}

// The bytes of an 8-bit form, without its terminating zero.
PoolByteArray bytes_of(const CharString &p_bytes) {
	PoolByteArray ret;
	const int len = p_bytes.length();
	// An empty form gives an empty array without touching memory, and a refused resize gives an
	// empty one rather than a partly filled one.
	if (len == 0 || ret.resize(len) != OK) {
		return PoolByteArray();
	}
	// The temporary from write() lives until the end of this statement, so the access covers the
	// whole memcpy and is over before ret is returned.
	memcpy(ret.write().ptr(), p_bytes.get_data(), len);
	return ret;
}

} // namespace

// Uses the casecmp helper, while nocasecmp_to goes to String's own method: a change to the order
// in one does not reach the other.
QV_THUNK(String, casecmp_to) { r_ret = casecmp(str(p_self), *p_args[0]); }
QV_THUNK(String, nocasecmp_to) { r_ret = str(p_self).nocasecmp_to(*p_args[0]); }
QV_THUNK(String, length) { r_ret = str(p_self).length(); }
QV_THUNK(String, substr) { r_ret = str(p_self).substr(*p_args[0], *p_args[1]); }
QV_THUNK(String, find) { r_ret = str(p_self).find(*p_args[0], *p_args[1]); }
QV_THUNK(String, count) { r_ret = str(p_self).count(*p_args[0], *p_args[1], *p_args[2]); }
QV_THUNK(String, countn) { r_ret = str(p_self).countn(*p_args[0], *p_args[1], *p_args[2]); }
QV_THUNK(String, find_last) { r_ret = str(p_self).find_last(*p_args[0]); }
QV_THUNK(String, findn) { r_ret = str(p_self).findn(*p_args[0], *p_args[1]); }
QV_THUNK(String, rfind) { r_ret = str(p_self).rfind(*p_args[0], *p_args[1]); }
QV_THUNK(String, rfindn) { r_ret = str(p_self).rfindn(*p_args[0], *p_args[1]); }
QV_THUNK(String, match) { r_ret = str(p_self).match(*p_args[0]); }
QV_THUNK(String, matchn) { r_ret = str(p_self).matchn(*p_args[0]); }
QV_THUNK(String, begins_with) { r_ret = str(p_self).begins_with(String(*p_args[0])); }
QV_THUNK(String, ends_with) { r_ret = str(p_self).ends_with(*p_args[0]); }
QV_THUNK(String, is_subsequence_of) { r_ret = str(p_self).is_subsequence_of(*p_args[0]); }
QV_THUNK(String, is_subsequence_ofi) { r_ret = str(p_self).is_subsequence_ofi(*p_args[0]); }
QV_THUNK(String, bigrams) { r_ret = str(p_self).bigrams(); }
QV_THUNK(String, similarity) { r_ret = str(p_self).similarity(*p_args[0]); }

QV_THUNK(String, format) { r_ret = str(p_self).format(*p_args[0], *p_args[1]); }
QV_THUNK(String, replace) { r_ret = str(p_self).replace(String(*p_args[0]), String(*p_args[1])); }
QV_THUNK(String, replacen) { r_ret = str(p_self).replacen(*p_args[0], *p_args[1]); }
// The count is converted to int before the helper sees it: 4294967297 arrives as 1, because the
// int conversion keeps the low 32 bits.
QV_THUNK(String, repeat) { r_ret = repeat(str(p_self), *p_args[0]); }
QV_THUNK(String, insert) { r_ret = str(p_self).insert(*p_args[0], *p_args[1]); }
QV_THUNK(String, capitalize) { r_ret = str(p_self).capitalize(); }
QV_THUNK(String, split) { r_ret = str(p_self).split(*p_args[0], *p_args[1], *p_args[2]); }
QV_THUNK(String, rsplit) { r_ret = str(p_self).rsplit(*p_args[0], *p_args[1], *p_args[2]); }
QV_THUNK(String, split_floats) { r_ret = str(p_self).split_floats(*p_args[0], *p_args[1]); }
QV_THUNK(String, to_upper) { r_ret = str(p_self).to_upper(); }
QV_THUNK(String, to_lower) { r_ret = str(p_self).to_lower(); }
QV_THUNK(String, left) { r_ret = str(p_self).left(*p_args[0]); }
QV_THUNK(String, right) { r_ret = str(p_self).right(*p_args[0]); }
QV_THUNK(String, strip_edges) { r_ret = str(p_self).strip_edges(*p_args[0], *p_args[1]); }
QV_THUNK(String, strip_escapes) { r_ret = str(p_self).strip_escapes(); }
QV_THUNK(String, lstrip) { r_ret = lstrip(str(p_self), *p_args[0]); }
QV_THUNK(String, rstrip) { r_ret = str(p_self).rstrip(*p_args[0]); }
QV_THUNK(String, dedent) { r_ret = str(p_self).dedent(); }
// Works on the receiver through the reference and sets no result; if str returned a copy, this
// call would change nothing.
QV_THUNK(String, erase) { str(p_self).erase(*p_args[0], *p_args[1]); }
QV_THUNK(String, pad_decimals) { r_ret = str(p_self).pad_decimals(*p_args[0]); }
QV_THUNK(String, pad_zeros) { r_ret = str(p_self).pad_zeros(*p_args[0]); }
QV_THUNK(String, trim_prefix) { r_ret = str(p_self).trim_prefix(*p_args[0]); }
QV_THUNK(String, trim_suffix) { r_ret = str(p_self).trim_suffix(*p_args[0]); }

QV_THUNK(String, get_extension) { r_ret = str(p_self).get_extension(); }
QV_THUNK(String, get_basename) { r_ret = str(p_self).get_basename(); }
QV_THUNK(String, plus_file) { r_ret = str(p_self).plus_file(*p_args[0]); }
QV_THUNK(String, is_abs_path) { r_ret = str(p_self).is_abs_path(); }
QV_THUNK(String, is_rel_path) { r_ret = str(p_self).is_rel_path(); }
QV_THUNK(String, get_base_dir) { r_ret = str(p_self).get_base_dir(); }
QV_THUNK(String, get_file) { r_ret = str(p_self).get_file(); }

QV_THUNK(String, ord_at) { r_ret = (int)str(p_self).ord_at(*p_args[0]); }
QV_THUNK(String, hash) { r_ret = str(p_self).hash(); }
QV_THUNK(String, md5_text) { r_ret = str(p_self).md5_text(); }
QV_THUNK(String, sha1_text) { r_ret = str(p_self).sha1_text(); }
QV_THUNK(String, sha256_text) { r_ret = str(p_self).sha256_text(); }
QV_THUNK(String, md5_buffer) { r_ret = str(p_self).md5_buffer(); }
QV_THUNK(String, sha1_buffer) { r_ret = str(p_self).sha1_buffer(); }
QV_THUNK(String, sha256_buffer) { r_ret = str(p_self).sha256_buffer(); }
QV_THUNK(String, empty) { r_ret = str(p_self).empty(); }
// The receiver plays no part: the size comes from the argument as uint64_t, so a negative integer
// arrives as a very large one.
QV_THUNK(String, humanize_size) { r_ret = String::humanize_size((uint64_t)*p_args[0]); }
QV_THUNK(String, xml_escape) { r_ret = str(p_self).xml_escape(); }
QV_THUNK(String, xml_unescape) { r_ret = str(p_self).xml_unescape(); }
QV_THUNK(String, http_escape) { r_ret = str(p_self).http_escape(); }
QV_THUNK(String, http_unescape) { r_ret = str(p_self).http_unescape(); }
QV_THUNK(String, c_escape) { r_ret = str(p_self).c_escape(); }
QV_THUNK(String, c_unescape) { r_ret = str(p_self).c_unescape(); }
QV_THUNK(String, json_escape) { r_ret = str(p_self).json_escape(); }
QV_THUNK(String, percent_encode) { r_ret = str(p_self).percent_encode(); }
QV_THUNK(String, percent_decode) { r_ret = str(p_self).percent_decode(); }
QV_THUNK(String, to_ascii) { r_ret = bytes_of(str(p_self).ascii()); }
QV_THUNK(String, to_utf8) { r_ret = bytes_of(str(p_self).utf8()); }

QV_THUNK(String, is_valid_identifier) { r_ret = str(p_self).is_valid_identifier(); }
QV_THUNK(String, is_valid_integer) { r_ret = str(p_self).is_valid_integer(); }
QV_THUNK(String, is_valid_float) { r_ret = str(p_self).is_valid_float(); }
QV_THUNK(String, is_valid_hex_number) { r_ret = str(p_self).is_valid_hex_number(*p_args[0]); }
QV_THUNK(String, is_valid_html_color) { r_ret = Color::is_valid_html(str(p_self)); }
QV_THUNK(String, is_valid_ip_address) { r_ret = str(p_self).is_valid_ip_address(); }
QV_THUNK(String, is_valid_filename) { r_ret = is_valid_filename(str(p_self)); }
QV_THUNK(String, to_int) { r_ret = str(p_self).to_int(); }
QV_THUNK(String, to_float) { r_ret = str(p_self).to_double(); }
QV_THUNK(String, hex_to_int) { r_ret = str(p_self).hex_to_int(true); }
