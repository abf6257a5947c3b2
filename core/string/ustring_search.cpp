// Read-only searches over String text: substring search forwards and
// backwards (with and without case), prefix and suffix tests, counting,
// subsequence tests, wildcard matching, bigram similarity and word
// selection. Positions are code-unit indices; a failed search gives -1.

#include "core/string/ustring.h"

#include "core/templates/vector.h"

#include <algorithm>
#include <vector>

// Units compared as given, or both lower-cased (the no-case searches).
struct SameUnit {
	static QV_FORCE_INLINE bool eq(CharType a, CharType b) { return a == b; }
};
struct SameUnitNoCase {
	static QV_FORCE_INLINE bool eq(CharType a, CharType b) { return String::char_lowercase(a) == String::char_lowercase(b); }
};

// First position in [p_from, p_len - p_nlen] where the needle matches, or -1.
// Needle units are widened through int32_t, so the bytes of a C-string
// needle sign-extend as everywhere a C string meets a String. Callers have
// rejected empty needles, empty texts and negative starts.
template <class EQ, class N>
static int _find_forward(const CharType *p_text, int p_len, const N *p_needle, int p_nlen, int p_from, const char *p_guard) {
	const int last = p_len - p_nlen;
	const CharType first = (CharType)(int32_t)p_needle[0];
	for (int i = p_from; i <= last; i++) {
		if (!EQ::eq(p_text[i], first)) {
			continue;
		}
		if (unlikely(i + p_nlen > p_len)) {
			// Unreachable by the loop bound; kept as a guard on the reads.
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, p_guard);
			return -1;
		}
		int j = 1;
		while (j < p_nlen && EQ::eq(p_text[i + j], (CharType)(int32_t)p_needle[j])) {
			j++;
		}
		if (j == p_nlen) {
			return i;
		}
	}
	return -1;
}

// Last position in [0, p_start] where the needle matches, or -1.
template <class EQ>
static int _find_backward(const CharType *p_text, int p_len, const CharType *p_needle, int p_nlen, int p_start) {
	for (int i = p_start; i >= 0; i--) {
		if (unlikely(i + p_nlen > p_len)) {
			ERR_PRINT("read_pos>=len");
			return -1;
		}
		int j = 0;
		while (j < p_nlen && EQ::eq(p_text[i + j], p_needle[j])) {
			j++;
		}
		if (j == p_nlen) {
			return i;
		}
	}
	return -1;
}

// The String-needle forward searches: -1 for a negative start, an empty
// needle or an empty text.
template <class EQ>
static int _find_string(const String &p_text, const String &p_needle, int p_from, const char *p_guard) {
	const int nlen = p_needle.length();
	const int len = p_text.length();
	if (p_from < 0 || nlen == 0 || len == 0) {
		return -1;
	}
	return _find_forward<EQ>(p_text.ptr(), len, p_needle.ptr(), nlen, p_from, p_guard);
}

int String::find(const String &p_str, int p_from) const {
	return _find_string<SameUnit>(*this, p_str, p_from, "read_pos>=len");
}

int String::find(const char *p_str, int p_from) const {
	const int len = length();
	if (p_from < 0 || len == 0) {
		return -1;
	}
	int nlen = 0; // a null needle reads as the empty C string
	while (p_str && p_str[nlen]) {
		nlen++;
	}
	if (nlen == 0) {
		return p_from <= len ? p_from : -1;
	}
	if (nlen == 1) {
		// One byte is looked for up to the very end, as a one-unit needle.
		const CharType c = (CharType)(int32_t)p_str[0];
		const CharType *text = ptr();
		for (int i = p_from; i < len; i++) {
			if (text[i] == c) {
				return i;
			}
		}
		return -1;
	}
	return _find_forward<SameUnit>(ptr(), len, p_str, nlen, p_from, "read_pos>=len");
}

int String::findn(const String &p_str, int p_from) const {
	return _find_string<SameUnitNoCase>(*this, p_str, p_from, "read_pos>=length()");
}

// Start of a backward search: the last position where the needle fits,
// or p_from when that is smaller; -1 when nothing can match.
static QV_FORCE_INLINE int _rfind_start(int p_len, int p_nlen, int p_from) {
	const int limit = p_len - p_nlen;
	if (limit < 0 || p_nlen == 0 || p_len == 0) {
		return -1;
	}
	return (p_from < 0) ? limit : MIN(p_from, limit);
}

int String::rfind(const String &p_str, int p_from) const {
	const int start = _rfind_start(length(), p_str.length(), p_from);
	if (start < 0) {
		return -1;
	}
	return _find_backward<SameUnit>(ptr(), length(), p_str.ptr(), p_str.length(), start);
}

int String::rfindn(const String &p_str, int p_from) const {
	const int start = _rfind_start(length(), p_str.length(), p_from);
	if (start < 0) {
		return -1;
	}
	return _find_backward<SameUnitNoCase>(ptr(), length(), p_str.ptr(), p_str.length(), start);
}

int String::findmk(const Vector<String> &p_keys, int p_from, int *r_key) const {
	const int len = length();
	if (p_from < 0 || p_keys.size() == 0 || len == 0) {
		return -1;
	}
	if (p_from >= len) {
		return -1;
	}
	const int key_count = p_keys.size();
	const String *keys = p_keys.ptr();
	const CharType *text = ptr();
	for (int i = p_from; i < len; i++) {
		for (int k = 0; k < key_count; k++) {
			if (r_key) {
				*r_key = k;
			}
			const int klen = keys[k].length();
			if (klen > len - i) {
				continue;
			}
			const CharType *key = keys[k].ptr();
			int j = 0;
			while (j < klen && text[i + j] == key[j]) {
				j++;
			}
			if (j == klen) {
				return i;
			}
		}
	}
	return -1;
}

int String::find_last(const String &p_str) const {
	// The last of the (possibly overlapping) forward hits is the rightmost
	// occurrence, which one backward scan finds.
	return rfind(p_str, -1);
}

bool String::begins_with(const String &p_string) const {
	const int plen = p_string.length();
	if (plen > length()) {
		return false;
	}
	const CharType *text = ptr();
	const CharType *prefix = p_string.ptr();
	for (int i = 0; i < plen; i++) {
		if (text[i] != prefix[i]) {
			return false;
		}
	}
	return true;
}

bool String::begins_with(const char *p_string) const {
	const int len = length();
	if (len == 0 || p_string == NULL) {
		return false;
	}
	const CharType *text = ptr();
	int i = 0;
	for (; p_string[i] && i < len; i++) {
		if (text[i] != (CharType)(int32_t)p_string[i]) {
			return false;
		}
	}
	return p_string[i] == 0;
}

bool String::ends_with(const String &p_string) const {
	// Equal to "the last occurrence ends at the end"; an empty suffix has
	// no occurrence and so never ends the text.
	const int slen = p_string.length();
	const int len = length();
	if (slen == 0 || slen > len) {
		return false;
	}
	const CharType *text = ptr() + (len - slen);
	const CharType *suffix = p_string.ptr();
	for (int i = 0; i < slen; i++) {
		if (text[i] != suffix[i]) {
			return false;
		}
	}
	return true;
}

int String::_count(const String &p_string, int p_from, int p_to, bool p_case_insensitive) const {
	const int nlen = p_string.length();
	const int len = length();
	if (nlen == 0 || len < nlen) {
		return 0;
	}
	if (p_from < 0 || p_to < 0) {
		return 0;
	}
	if (p_to == 0) {
		p_to = len;
	} else if (p_from >= p_to) {
		return 0;
	}
	// The range [begin, end) is clipped to the text, then searched hit
	// after hit without overlap.
	if (p_from >= len) {
		return 0;
	}
	const int begin = p_from;
	const int end = (int)MIN((int64_t)p_to, (int64_t)len);
	const CharType *text = ptr() + begin;
	const int range_len = end - begin;
	int c = 0;
	int pos = 0;
	while (pos <= range_len - nlen) {
		const int hit = p_case_insensitive ? _find_forward<SameUnitNoCase>(text, range_len, p_string.ptr(), nlen, pos, "read_pos>=length()") : _find_forward<SameUnit>(text, range_len, p_string.ptr(), nlen, pos, "read_pos>=len");
		if (hit < 0) {
			break;
		}
		c++;
		pos = hit + nlen;
	}
	return c;
}

int String::count(const String &p_string, int p_from, int p_to) const {
	return _count(p_string, p_from, p_to, false);
}

int String::countn(const String &p_string, int p_from, int p_to) const {
	return _count(p_string, p_from, p_to, true);
}

bool String::_base_is_subsequence_of(const String &p_string, bool p_case_insensitive) const {
	const int len = length();
	if (len == 0) {
		return true;
	}
	if (len > p_string.length()) {
		return false;
	}
	const CharType *src = ptr();
	const CharType *tgt = p_string.ptr();
	const int tlen = p_string.length();
	int at = 0;
	for (int i = 0; i < tlen; i++) {
		const bool same = p_case_insensitive ? SameUnitNoCase::eq(src[at], tgt[i]) : src[at] == tgt[i];
		if (same) {
			at++;
			if (at == len) {
				return true;
			}
		}
	}
	return false;
}

bool String::is_subsequence_of(const String &p_string) const {
	return _base_is_subsequence_of(p_string, false);
}

bool String::is_subsequence_ofi(const String &p_string) const {
	return _base_is_subsequence_of(p_string, true);
}

// Whole-text wildcard match over 0-terminated units: '*' matches any run
// (dots included), '?' any one unit but '.'. Iterative: on a mismatch only
// the most recent '*' is widened by one unit, which is enough because any
// extent an earlier star could take can be taken by the later one. Time is
// O(pattern * text), memory constant, whatever the input.
template <class EQ>
static bool _wildcard_match(const CharType *p_pattern, const CharType *p_text) {
	const CharType *star = nullptr; // pattern just after the last '*' seen
	const CharType *star_text = nullptr; // text where that star's run ends
	while (*p_text) {
		if (*p_pattern == '*') {
			star = ++p_pattern;
			star_text = p_text;
			continue;
		}
		if (*p_pattern && (*p_pattern == '?' ? *p_text != '.' : EQ::eq(*p_pattern, *p_text))) {
			p_pattern++;
			p_text++;
			continue;
		}
		if (!star) {
			return false;
		}
		p_pattern = star;
		p_text = ++star_text;
	}
	while (*p_pattern == '*') {
		p_pattern++;
	}
	return *p_pattern == 0;
}

struct SameUnitUpper {
	static QV_FORCE_INLINE bool eq(CharType a, CharType b) { return String::char_uppercase(a) == String::char_uppercase(b); }
};

bool String::match(const String &p_wildcard) const {
	if (p_wildcard.empty() || empty()) {
		return false;
	}
	return _wildcard_match<SameUnit>(p_wildcard.c_str(), c_str());
}

bool String::matchn(const String &p_wildcard) const {
	if (p_wildcard.empty() || empty()) {
		return false;
	}
	return _wildcard_match<SameUnitUpper>(p_wildcard.c_str(), c_str());
}

Vector<String> String::bigrams() const {
	const int n_pairs = length() - 1;
	Vector<String> b;
	if (n_pairs <= 0) {
		return b;
	}
	if (b.resize(n_pairs) != OK) {
		return b; // refused, and reported by the resize: no pairs
	}
	String *w = b.ptrw();
	for (int i = 0; i < n_pairs; i++) {
		w[i] = substr(i, 2);
	}
	return b;
}

// The bigrams of a text as sorted 64-bit keys (first unit high, second low).
static std::vector<uint64_t> _sorted_bigram_keys(const String &p_text) {
	const int n = p_text.length() - 1;
	std::vector<uint64_t> keys;
	keys.reserve(n > 0 ? n : 0);
	const CharType *src = p_text.ptr();
	for (int i = 0; i < n; i++) {
		keys.push_back(((uint64_t)(uint32_t)src[i] << 32) | (uint32_t)src[i + 1]);
	}
	std::sort(keys.begin(), keys.end());
	return keys;
}

float String::similarity(const String &p_string) const {
	if (operator==(p_string)) {
		return 1.0f;
	}
	if (length() < 2 || p_string.length() < 2) {
		return 0.0f;
	}
	// Each of our bigrams counts when the other text has it at all, however
	// often we repeat it, so repetition can lift the value to 1 or past it
	// ("aaaa" against "aab" is 1.2); scripts compare against these values.
	const std::vector<uint64_t> src = _sorted_bigram_keys(*this);
	const std::vector<uint64_t> tgt = _sorted_bigram_keys(p_string);
	int inter = 0;
	for (const uint64_t key : src) {
		if (std::binary_search(tgt.begin(), tgt.end(), key)) {
			inter++;
		}
	}
	const int sum = (int)(src.size() + tgt.size());
	return float(inter * 2) / float(sum);
}

bool is_symbol(CharType c) {
	const int32_t u = (int32_t)c;
	return u != '_' && ((u >= '!' && u <= '/') || (u >= ':' && u <= '@') || (u >= '[' && u <= '`') || (u >= '{' && u <= '~') || u == '\t' || u == ' ');
}

bool select_word(const String &p_s, int p_col, int &r_beg, int &r_end) {
	const int len = p_s.length();
	const CharType *s = p_s.c_str(); // unit len is the terminating 0
	int beg = CLAMP(p_col, 0, len);
	int end = beg;

	if (beg < len && (int32_t)s[beg] <= 32) {
		return false;
	}
	const bool symbol = beg < len && is_symbol(s[beg]);

	while (beg > 0 && (int32_t)s[beg - 1] > 32 && is_symbol(s[beg - 1]) == symbol) {
		beg--;
	}
	while (end < len && (int32_t)s[end + 1] > 32 && is_symbol(s[end + 1]) == symbol) {
		end++;
	}
	if (end < len) {
		end += 1;
	}
	r_beg = beg;
	r_end = end;
	return true;
}
