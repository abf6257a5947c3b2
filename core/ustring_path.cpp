// Path strings: taking a path apart, joining, normalising and relating two
// paths. A path is a plain String with "/" as separator; a backslash is a
// second separator for most operations. Which leading text counts as a
// prefix ("res://", "user://", "C:/", "/") differs per operation and is
// stated with each.

#include "core/ustring.h"

#include "core/vector.h"

#include <string.h>

namespace {

// Whether p_s holds the ASCII text p_text at p_at.
bool text_at(const String &p_s, int p_at, const char *p_text) {
	const int len = p_s.length();
	const CharType *c = p_s.c_str();
	for (int i = 0; p_text[i]; i++) {
		if (p_at + i >= len || c[p_at + i] != (CharType)p_text[i]) {
			return false;
		}
	}
	return true;
}

// First position of the ASCII text p_text (not empty) at or after p_from, or -1.
int find_text(const String &p_s, const char *p_text, int p_from = 0) {
	const int len = p_s.length() - (int)strlen(p_text);
	for (int i = p_from; i <= len; i++) {
		if (text_at(p_s, i, p_text)) {
			return i;
		}
	}
	return -1;
}

// Position of the last separator ('/' or backslash), or -1.
int rfind_separator(const String &p_s) {
	const CharType *c = p_s.c_str();
	for (int i = p_s.length() - 1; i >= 0; i--) {
		if (c[i] == '/' || c[i] == '\\') {
			return i;
		}
	}
	return -1;
}

int rfind_unit(const String &p_s, CharType p_unit) {
	const CharType *c = p_s.c_str();
	for (int i = p_s.length() - 1; i >= 0; i--) {
		if (c[i] == p_unit) {
			return i;
		}
	}
	return -1;
}

// Units p_from to p_from + p_count - 1 (negative count: to the end), clipped to the text.
String sub(const String &p_s, int p_from, int p_count = -1) {
	const int len = p_s.length();
	if (p_from >= len) {
		return String();
	}
	if (p_count < 0 || p_from + p_count > len) {
		p_count = len - p_from;
	}
	if (p_from == 0 && p_count == len) {
		return p_s;
	}
	return String(p_s.c_str() + p_from, p_count);
}

// The text with every backslash turned into "/".
String forward_slashes(const String &p_s) {
	const int len = p_s.length();
	const CharType *c = p_s.c_str();
	for (int i = 0; i < len; i++) {
		if (c[i] == '\\') {
			String r = p_s;
			CharType *w = r.ptrw();
			for (int j = i; j < len; j++) {
				if (w[j] == '\\') {
					w[j] = '/';
				}
			}
			return r;
		}
	}
	return p_s;
}

// Every occurrence of p_what (found left to right, not overlapping) replaced by p_with.
String replace_text(const String &p_s, const char *p_what, const char *p_with) {
	const int what_len = (int)strlen(p_what);
	String out;
	int from = 0;
	int pos = find_text(p_s, p_what);
	if (pos < 0) {
		return p_s;
	}
	while (pos >= 0) {
		out += sub(p_s, from, pos - from);
		out += p_with;
		from = pos + what_len;
		pos = find_text(p_s, p_what, from);
	}
	out += sub(p_s, from);
	return out;
}

// The components between "/" separators, in order. With p_keep_empty the
// empty ones between adjacent separators are kept, but an empty text has
// no component at all.
Vector<String> split_components(const String &p_s, bool p_keep_empty) {
	Vector<String> out;
	const int len = p_s.length();
	const CharType *c = p_s.c_str();
	if (len == 0) {
		return out;
	}
	int from = 0;
	for (int i = 0; i <= len; i++) {
		if (i == len || c[i] == '/') {
			if (p_keep_empty || i > from) {
				out.push_back(String(c + from, i - from));
			}
			from = i + 1;
		}
	}
	return out;
}

} // namespace

String String::simplify_path() const {
	String s = *this;
	String drive;
	if (text_at(s, 0, "local://")) {
		drive = "local://";
		s = sub(s, 8);
	} else if (text_at(s, 0, "res://")) {
		drive = "res://";
		s = sub(s, 6);
	} else if (text_at(s, 0, "user://")) {
		drive = "user://";
		s = sub(s, 7);
	} else if (text_at(s, 0, "/") || text_at(s, 0, "\\")) {
		drive = sub(s, 0, 1);
		s = sub(s, 1);
	} else {
		bool slash_form = true;
		int p = find_text(s, ":/");
		if (p == -1) {
			p = find_text(s, ":\\");
			slash_form = false;
		}
		if (p != -1 && p < find_text(s, "/")) {
			int end = p + 2;
			if (slash_form) {
				// "scheme://" keeps all its slashes: merging them into the
				// rest would turn "mem://a" into "mem:/a".
				while (end < s.length() && s[end] == '/') {
					end++;
				}
			}
			drive = sub(s, 0, end);
			s = sub(s, end);
		}
	}

	// Runs of separators and the empty components at either end vanish.
	Vector<String> dirs = split_components(forward_slashes(s), false);
	int kept = 0;
	for (int i = 0; i < dirs.size(); i++) {
		const String d = dirs[i];
		if (d == ".") {
			continue;
		}
		if (d == "..") {
			if (kept > 0) {
				kept--; // drops the component before it; at the top it is dropped alone
			}
			continue;
		}
		dirs.set(kept++, d);
	}

	s = String();
	for (int i = 0; i < kept; i++) {
		if (i > 0) {
			s += "/";
		}
		s += dirs[i];
	}
	return drive + s;
}

String String::path_to(const String &p_path) const {
	String src = forward_slashes(*this);
	String dst = forward_slashes(p_path);
	if (!src.empty() && src[src.length() - 1] != '/') {
		src += "/";
	} else if (src.empty()) {
		src = "/";
	}
	if (!dst.empty() && dst[dst.length() - 1] != '/') {
		dst += "/";
	} else if (dst.empty()) {
		dst = "/";
	}

	if (text_at(src, 0, "res://") && text_at(dst, 0, "res://")) {
		src = replace_text(src, "res://", "/");
		dst = replace_text(dst, "res://", "/");
	} else if (text_at(src, 0, "user://") && text_at(dst, 0, "user://")) {
		src = replace_text(src, "user://", "/");
		dst = replace_text(dst, "user://", "/");
	} else if (text_at(src, 0, "/") && text_at(dst, 0, "/")) {
		// Both absolute: nothing to strip.
	} else {
		// Relative or drive-letter paths: they must share their first component.
		int src_end = find_text(src, "/");
		int dst_end = find_text(dst, "/");
		String src_begin = sub(src, 0, src_end);
		String dst_begin = sub(dst, 0, dst_end);
		if (src_begin != dst_begin) {
			return p_path; // no common root
		}
		src = sub(src, src_begin.length());
		dst = sub(dst, dst_begin.length());
	}

	// Both now start and end with "/": the root itself has no component.
	src = sub(src, 1, src.length() - 2);
	dst = sub(dst, 1, dst.length() - 2);

	const Vector<String> src_dirs = split_components(src, true);
	const Vector<String> dst_dirs = split_components(dst, true);
	const int src_count = src_dirs.size();
	const int dst_count = dst_dirs.size();

	int common = 0;
	while (common < src_count && common < dst_count && src_dirs[common] == dst_dirs[common]) {
		common++;
	}

	String dir;
	for (int i = common; i < src_count; i++) {
		dir += "../";
	}
	for (int i = common; i < dst_count; i++) {
		dir += dst_dirs[i] + "/";
	}

	if (dir.empty()) {
		dir = "./";
	}
	return dir;
}

String String::path_to_file(const String &p_path) const {
	String src = forward_slashes(*this);
	String dst = forward_slashes(p_path).get_base_dir();
	String rel = src.path_to(dst);
	if (rel == dst) { // path_to gave the target back: no common root
		return p_path;
	}
	return rel + p_path.get_file();
}

String String::get_base_dir() const {
	int basepos = find_text(*this, "://");
	String rs;
	String base;
	if (basepos != -1) {
		int end = basepos + 3;
		rs = sub(*this, end);
		base = sub(*this, 0, end);
	} else if (text_at(*this, 0, "/")) {
		rs = sub(*this, 1);
		base = "/";
	} else {
		rs = *this;
	}

	int sep = rfind_separator(rs);
	if (sep == -1) {
		return base;
	}
	return base + sub(rs, 0, sep);
}

String String::get_file() const {
	int sep = rfind_separator(*this);
	if (sep == -1) {
		return *this;
	}
	return sub(*this, sep + 1);
}

String String::get_basename() const {
	int pos = rfind_unit(*this, '.');
	if (pos < 0 || pos < rfind_separator(*this)) {
		return *this;
	}
	return sub(*this, 0, pos);
}

String String::get_extension() const {
	int pos = rfind_unit(*this, '.');
	if (pos < 0 || pos < rfind_separator(*this)) {
		return String();
	}
	return sub(*this, pos + 1);
}

String String::plus_file(const String &p_file) const {
	if (empty()) {
		return p_file;
	}
	if (get(length() - 1) == '/' || (!p_file.empty() && p_file[0] == '/')) {
		return *this + p_file;
	}
	return *this + "/" + p_file;
}

bool String::is_abs_path() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *c = c_str();
	if (c[0] == '/' || c[0] == '\\') {
		return true;
	}
	return len > 1 && (find_text(*this, ":/") != -1 || find_text(*this, ":\\") != -1);
}

bool String::is_rel_path() const {
	return !is_abs_path();
}

bool String::is_resource_file() const {
	return text_at(*this, 0, "res://") && find_text(*this, "::") == -1;
}
