// Path strings: taking a path apart, joining, normalising and relating two
// paths. A path is a plain String with "/" as separator; a backslash is a
// second separator for most operations. Which leading text counts as a
// prefix ("res://", "user://", "C:/", "/") differs per operation and is
// stated with each.

#include "core/string/ustring.h"

#include "core/templates/vector.h"

namespace {

// Position of the last separator ('/' or backslash), or -1.
int rfind_separator(const String &p_s) {
	return MAX(p_s.rfind("/"), p_s.rfind("\\"));
}

// The components between "/" separators, in order; with p_keep_empty the
// empty ones are kept, and an empty text is one empty component.
Vector<String> split_components(const String &p_s, bool p_keep_empty) {
	return p_s.split("/", p_keep_empty);
}

} // namespace

String String::simplify_path() const {
	String s = *this;
	String drive;
	if (s.begins_with("local://")) {
		drive = "local://";
		s = s.substr(8);
	} else if (s.begins_with("res://")) {
		drive = "res://";
		s = s.substr(6);
	} else if (s.begins_with("user://")) {
		drive = "user://";
		s = s.substr(7);
	} else if (s.begins_with("/") || s.begins_with("\\")) {
		drive = s.substr(0, 1);
		s = s.substr(1);
	} else {
		int p = s.find(":/");
		if (p == -1) {
			p = s.find(":\\");
		}
		if (p != -1 && p < s.find("/")) {
			// The prefix ends at the separator after the colon: a second
			// slash ("mem://a//b") belongs to the rest and merges there
			// ("mem:/a/b"), which names the same file.
			const int end = p + 2;
			drive = s.substr(0, end);
			s = s.substr(end);
		}
	}

	// Runs of separators and the empty components at either end vanish.
	Vector<String> dirs = split_components(s.replace("\\", "/"), false);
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
	String src = replace("\\", "/");
	String dst = p_path.replace("\\", "/");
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

	if (src.begins_with("res://") && dst.begins_with("res://")) {
		src = src.replace("res://", "/");
		dst = dst.replace("res://", "/");
	} else if (src.begins_with("user://") && dst.begins_with("user://")) {
		src = src.replace("user://", "/");
		dst = dst.replace("user://", "/");
	} else if (src.begins_with("/") && dst.begins_with("/")) {
		// Both absolute: nothing to strip.
	} else {
		// Relative or drive-letter paths: they must share their first component.
		int src_end = src.find("/");
		int dst_end = dst.find("/");
		String src_begin = src.substr(0, src_end);
		String dst_begin = dst.substr(0, dst_end);
		if (src_begin != dst_begin) {
			return p_path; // no common root
		}
		src = src.substr(src_begin.length());
		dst = dst.substr(dst_begin.length());
	}

	// Both now start and end with "/"; what lies between is split keeping
	// empty components, so a bare root is one empty component ("/" to "/a"
	// gives "../a/", "/a" to "/" gives "..//"): joined to the source and
	// simplified, such a result names the target all the same.
	src = src.length() > 1 ? src.substr(1, src.length() - 2) : String();
	dst = dst.length() > 1 ? dst.substr(1, dst.length() - 2) : String();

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
	String src = replace("\\", "/");
	String dst = p_path.replace("\\", "/").get_base_dir();
	String rel = src.path_to(dst);
	if (rel == dst) { // path_to gave the target back: no common root
		return p_path;
	}
	return rel + p_path.get_file();
}

String String::get_base_dir() const {
	int basepos = find("://");
	String rs;
	String base;
	if (basepos != -1) {
		int end = basepos + 3;
		rs = substr(end);
		base = substr(0, end);
	} else if (begins_with("/")) {
		rs = substr(1);
		base = "/";
	} else {
		rs = *this;
	}

	int sep = rfind_separator(rs);
	if (sep == -1) {
		return base;
	}
	return base + rs.substr(0, sep);
}

String String::get_file() const {
	int sep = rfind_separator(*this);
	if (sep == -1) {
		return *this;
	}
	return substr(sep + 1);
}

String String::get_basename() const {
	int pos = rfind(".");
	if (pos < 0 || pos < rfind_separator(*this)) {
		return *this;
	}
	return substr(0, pos);
}

String String::get_extension() const {
	int pos = rfind(".");
	if (pos < 0 || pos < rfind_separator(*this)) {
		return String();
	}
	return substr(pos + 1);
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
	return len > 1 && (find(":/") != -1 || find(":\\") != -1);
}

bool String::is_rel_path() const {
	return !is_abs_path();
}

bool String::is_resource_file() const {
	return begins_with("res://") && find("::") == -1;
}
