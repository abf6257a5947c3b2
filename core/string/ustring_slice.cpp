// Cutting String text into pieces and building text from pieces: substrings,
// insertion and erasure, stripping, padding, splitting, slices and
// replacement. Bounds outside the text are clipped, never reported. A result
// equal to the whole receiver shares the receiver's storage.

#include "core/string/ustring.h"

#include "core/templates/vector.h"

#include <cstring>

// White space for stripping and splitting: every unit that, read as signed,
// is at most 32 (controls, space, and units with the top bit set).
static QV_FORCE_INLINE bool _is_space(CharType c) {
	return (int32_t)c <= 32;
}

String String::substr(int p_from, int p_chars) const {
	const int len = length();
	if (len == 0 || p_from < 0 || p_from >= len) {
		return String();
	}
	if (p_chars == -1) {
		p_chars = len - p_from; // in range only once the start is known to be
	}
	if (p_chars <= 0) {
		return String();
	}
	if (p_chars > len - p_from) {
		p_chars = len - p_from;
	}
	if (p_from == 0 && p_chars == len) {
		return *this;
	}
	String s;
	s.copy_from_unchecked(&c_str()[p_from], p_chars);
	return s;
}

String String::left(int p_pos) const {
	if (p_pos <= 0) {
		return String();
	}
	if (p_pos >= length()) {
		return *this;
	}
	return substr(0, p_pos);
}

String String::right(int p_pos) const {
	if (p_pos >= length()) {
		return String();
	}
	if (p_pos <= 0) {
		return *this;
	}
	return substr(p_pos, length() - p_pos);
}

String String::insert(int p_at_pos, const String &p_string) const {
	if (p_at_pos < 0) {
		return *this;
	}
	if (empty()) {
		return p_string;
	}
	if (p_at_pos > length()) {
		p_at_pos = length();
	}
	String pre = substr(0, p_at_pos);
	String post = substr(p_at_pos, length() - p_at_pos);
	return pre + p_string + post;
}

void String::erase(int p_pos, int p_chars) {
	// The text before p_pos, then the text from p_pos + p_chars on. A count
	// of 0 or less removes nothing: taken as it stands, a negative count
	// would start the second part before p_pos and repeat the units between
	// ('abcdef' erasing (3, -1) would grow to 'abccdef'), an erase that
	// lengthens the text. Only units at or after 0 exist, so a range reaching
	// before the text keeps everything after its end (64-bit: the sum may
	// pass INT_MAX).
	if (p_chars <= 0) {
		return;
	}
	const int len = length();
	const int64_t tail = MAX((int64_t)p_pos + p_chars, (int64_t)0);
	String result = left(p_pos);
	if (tail < len) {
		result += substr((int)tail, len - (int)tail);
	}
	*this = result;
}

String String::strip_edges(bool p_left, bool p_right) const {
	const int len = length();
	const CharType *src = ptr();
	int beg = 0;
	int end = len;
	if (p_left) {
		while (beg < len && _is_space(src[beg])) {
			beg++;
		}
	}
	if (p_right) {
		while (end > beg && _is_space(src[end - 1])) {
			end--;
		}
	}
	if (beg == 0 && end == len) {
		return *this;
	}
	return substr(beg, end - beg);
}

String String::rstrip(const String &p_chars) const {
	const int len = length();
	const CharType *src = ptr();
	const CharType *set = p_chars.ptr();
	const int set_len = p_chars.length();
	int end = len;
	while (end > 0) {
		bool in_set = false;
		for (int i = 0; i < set_len; i++) {
			if (set[i] == src[end - 1]) {
				in_set = true;
				break;
			}
		}
		if (!in_set) {
			break;
		}
		end--;
	}
	if (end == len) {
		return *this;
	}
	return substr(0, end);
}

String String::trim_prefix(const String &p_prefix) const {
	if (begins_with(p_prefix)) {
		return substr(p_prefix.length(), length() - p_prefix.length());
	}
	return *this;
}

String String::trim_suffix(const String &p_suffix) const {
	if (ends_with(p_suffix)) {
		return substr(0, length() - p_suffix.length());
	}
	return *this;
}

// Enough copies of p_pad before or after the text to reach p_min_length,
// built in one allocation.
static String _padded(const String &p_text, int p_min_length, const String &p_pad, bool p_before) {
	const int len = p_text.length();
	const int64_t times = (int64_t)p_min_length - len;
	const int pad_len = p_pad.length();
	if (times <= 0 || pad_len == 0) {
		return p_text;
	}
	const int64_t total = len + times * pad_len;
	ERR_FAIL_COND_V_MSG(total >= INT32_MAX, p_text, "Padded text would exceed the largest string length.");
	String s;
	if (s.resize((int)total + 1) != OK) {
		return p_text;
	}
	CharType *dst = s.ptrw();
	const CharType *pad = p_pad.ptr();
	CharType *pads = p_before ? dst : dst + len;
	for (int64_t t = 0; t < times; t++) {
		memcpy(pads + t * pad_len, pad, sizeof(CharType) * pad_len);
	}
	if (len) {
		memcpy(p_before ? dst + times * pad_len : dst, p_text.ptr(), sizeof(CharType) * len);
	}
	dst[total] = 0;
	return s;
}

String String::lpad(int p_min_length, const String &p_character) const {
	return _padded(*this, p_min_length, p_character, true);
}

String String::rpad(int p_min_length, const String &p_character) const {
	return _padded(*this, p_min_length, p_character, false);
}

Vector<String> String::split(const String &p_splitter, bool p_allow_empty, int p_maxsplit) const {
	Vector<String> ret;
	const int len = length();
	const int dlen = p_splitter.length();
	int from = 0;
	while (true) {
		// An empty delimiter is never found, so the text is one piece.
		int end = find(p_splitter, from);
		if (end < 0) {
			end = len;
		}
		if (p_allow_empty || end > from) {
			if (p_maxsplit > 0 && p_maxsplit == ret.size()) {
				// The rest of the text is the last piece.
				if (ret.push_back(substr(from, len - from))) {
					return Vector<String>(); // refused (reported): no part of the list
				}
				break;
			}
			if (ret.push_back(substr(from, end - from))) {
				return Vector<String>(); // refused (reported): the first refusal ends the work
			}
		}
		if (end == len) {
			break;
		}
		from = end + dlen;
	}
	return ret;
}

Vector<String> String::rsplit(const String &p_splitter, bool p_allow_empty, int p_maxsplit) const {
	Vector<String> ret;
	const int dlen = p_splitter.length();
	int remaining = length();
	while (true) {
		if (remaining < dlen || (p_maxsplit > 0 && p_maxsplit == ret.size())) {
			if ((p_allow_empty || remaining > 0) && ret.push_back(substr(0, remaining))) {
				return Vector<String>(); // refused (reported): no part of the list
			}
			break;
		}
		const int left_pos = rfind(p_splitter, remaining - dlen);
		if (left_pos < 0) {
			if (ret.push_back(substr(0, remaining))) {
				return Vector<String>();
			}
			break;
		}
		const int start = left_pos + dlen;
		if ((p_allow_empty || start < remaining) && ret.push_back(substr(start, remaining - start))) {
			return Vector<String>(); // the first refusal ends the work
		}
		remaining = left_pos;
	}
	ret.invert();
	return ret;
}

Vector<String> String::split_spaces() const {
	Vector<String> ret;
	const int len = length();
	const CharType *src = ptr();
	int i = 0;
	while (i < len) {
		while (i < len && _is_space(src[i])) {
			i++;
		}
		const int from = i;
		while (i < len && !_is_space(src[i])) {
			i++;
		}
		if (i > from && ret.push_back(substr(from, i - from))) {
			return Vector<String>(); // refused (reported): no part of the list
		}
	}
	return ret;
}

String String::get_slice(const String &p_splitter, int p_slice) const {
	if (empty() || p_splitter.empty() || p_slice < 0) {
		return String();
	}
	int pos = find(p_splitter, 0);
	if (pos < 0) {
		return *this;
	}
	const int len = length();
	const int dlen = p_splitter.length();
	int prev = 0;
	int slice = 0;
	while (true) {
		if (pos < 0) {
			pos = len;
		}
		if (slice == p_slice) {
			return substr(prev, pos - prev);
		}
		if (pos == len) {
			return String();
		}
		slice++;
		prev = pos + dlen;
		pos = find(p_splitter, prev);
	}
}

String String::get_slicec(CharType p_splitter, int p_slice) const {
	if (empty() || p_slice < 0) {
		return String();
	}
	// Walks to the terminating 0, which also ends the last slice.
	const CharType *c = c_str();
	int i = 0;
	int prev = 0;
	int slice = 0;
	while (true) {
		if (c[i] == 0 || c[i] == p_splitter) {
			if (slice == p_slice) {
				return substr(prev, i - prev);
			}
			if (c[i] == 0) {
				return String();
			}
			slice++;
			prev = i + 1;
		}
		i++;
	}
}

int String::get_slice_count(const String &p_splitter) const {
	if (empty() || p_splitter.empty()) {
		return 0;
	}
	int slices = 1;
	int pos = 0;
	const int dlen = p_splitter.length();
	while ((pos = find(p_splitter, pos)) >= 0) {
		slices++;
		pos += dlen;
	}
	return slices;
}

// Copies the text with every hit of the key replaced, left to right and
// without overlap. FIND(from) gives the next hit or -1; the replacement is
// never searched again. No hit (or an empty key) shares the receiver, and
// so does a result past the largest length (reported); one memory refuses
// (reported) is empty, never the text unreplaced.
template <class FIND>
static String _replace_all(const String &p_text, int p_key_len, const CharType *p_with, int p_with_len, const FIND &p_find) {
	const int len = p_text.length();
	const CharType *src = p_text.ptr();
	String result;
	int search = 0;
	int pos = p_find(0);
	if (pos < 0 || p_key_len == 0) {
		return p_text;
	}
	// Sized up front so the text grows in place rather than piece by piece.
	int64_t out_len = 0;
	{
		int64_t hits = 0;
		for (int p = pos; p >= 0; p = p_find(p + p_key_len)) {
			hits++;
		}
		out_len = len + hits * ((int64_t)p_with_len - p_key_len);
	}
	ERR_FAIL_COND_V_MSG(out_len >= INT32_MAX, p_text, "Replaced text would exceed the largest string length.");
	if (out_len == 0) {
		return String();
	}
	// Refused: empty, never a part of the replaced text passed as whole.
	ERR_FAIL_COND_V(result.resize((int)out_len + 1) != OK, String());
	CharType *dst = result.ptrw();
	int64_t at = 0;
	while (pos >= 0) {
		memcpy(dst + at, src + search, sizeof(CharType) * (pos - search));
		at += pos - search;
		if (p_with_len) {
			memcpy(dst + at, p_with, sizeof(CharType) * p_with_len);
			at += p_with_len;
		}
		search = pos + p_key_len;
		pos = p_find(search);
	}
	memcpy(dst + at, src + search, sizeof(CharType) * (len - search));
	dst[out_len] = 0;
	return result;
}

String String::replace(const String &p_key, const String &p_with) const {
	return _replace_all(*this, p_key.length(), p_with.ptr(), p_with.length(), [&](int p_from) { return find(p_key, p_from); });
}

String String::replace(const char *p_key, const char *p_with) const {
	int key_len = 0;
	while (p_key && p_key[key_len]) {
		key_len++;
	}
	if (key_len == 0) {
		return *this;
	}
	const String with = String(p_with);
	return _replace_all(*this, key_len, with.ptr(), with.length(), [&](int p_from) { return find(p_key, p_from); });
}

String String::replacen(const String &p_key, const String &p_with) const {
	return _replace_all(*this, p_key.length(), p_with.ptr(), p_with.length(), [&](int p_from) { return findn(p_key, p_from); });
}

String String::replace_first(const String &p_key, const String &p_with) const {
	const int pos = find(p_key, 0);
	if (pos < 0) {
		return *this;
	}
	String result = substr(0, pos);
	const String after = substr(pos + p_key.length(), length());
	// Refused (reported by the growth): empty, never a part of the text.
	ERR_FAIL_COND_V(!result.try_append(p_with) || !result.try_append(after), String());
	return result;
}
