#include "drivers/unix/dir_access_unix.h"

#include "core/base/error_macros.h"
#include "core/io/file_access.h"
#include "core/templates/sort_array.h"
#include "core/templates/vector.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// The process's working directory, whatever its length; decoded as UTF-8,
// else one character per byte. False (r_cwd untouched) when it cannot be read.
static bool _read_cwd(String &r_cwd) {
	for (size_t size = 2048; size <= 1024 * 1024; size *= 2) {
		Vector<char> buf;
		buf.resize((int)size);
		if (getcwd(buf.ptrw(), size)) {
			String cwd;
			if (cwd.parse_utf8(buf.ptr())) {
				cwd = buf.ptr();
			}
			r_cwd = cwd;
			return true;
		}
		if (errno != ERANGE) {
			break;
		}
	}
	return false;
}

// The working directory; empty (reported) when it cannot be read.
static String _process_cwd() {
	String cwd;
	if (!_read_cwd(cwd)) {
		ERR_FAIL_V_MSG(String(), "The working directory cannot be read.");
	}
	return cwd;
}

String DirAccessUnix::_absolute(const String &p_path) {
	return (p_path.is_abs_path() ? p_path : _process_cwd().plus_file(p_path)).simplify_path();
}

String DirAccessUnix::_real_root() const {
	String root = get_root();
	return root.empty() ? root : _absolute(root);
}

String DirAccessUnix::_resolve(const String &p_path, const String &p_base) const {
	String path = p_path.is_rel_path() ? p_base.plus_file(p_path) : p_path;
	String fixed;
	if (!fix_path_checked(path, fixed)) {
		return String();
	}
	return fixed;
}

String DirAccessUnix::_mapped_as_given(const String &p_path) const {
	const String rest = p_path.substr(p_path.find("://") + 3);
	return rest.empty() ? get_root() : get_root().plus_file(rest);
}

// Whether the system, resolving p_path's ".." steps from where each name
// leads, reaches the folder its simplified text names. Past a link the ".."
// climbs from the link's target: "res://link/.." read as the root, while
// the system entered the folder holding the target, outside the root.
static bool _leads_where_it_reads(const String &p_path) {
	if ((p_path + "/").find("/../") == -1) {
		return true;
	}
	char *real = realpath(p_path.utf8().get_data(), nullptr);
	char *simplified = realpath(p_path.simplify_path().utf8().get_data(), nullptr);
	const bool same = real && simplified && strcmp(real, simplified) == 0;
	free(real);
	free(simplified);
	return same;
}

/* Listing */

Error DirAccessUnix::list_dir_begin() {
	list_dir_end();
	dir_stream = opendir(current_dir.utf8().get_data());
	return dir_stream ? OK : ERR_CANT_OPEN;
}

String DirAccessUnix::get_next() {
	if (!dir_stream) {
		return String();
	}
	dirent *entry = readdir(dir_stream);
	if (!entry) {
		list_dir_end();
		return String();
	}

	String fname = fix_unicode_name(entry->d_name);
	_cisdir = entry->d_type == DT_DIR;
	_cislink = entry->d_type == DT_LNK;
	if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
		// Listing follows links (a link to a folder lists as a folder);
		// whether it is a link is kept apart for recursive erasure.
		CharString full = current_dir.plus_file(fname).utf8();
		struct stat st;
		_cisdir = stat(full.get_data(), &st) == 0 && S_ISDIR(st.st_mode);
		if (entry->d_type == DT_UNKNOWN) {
			_cislink = lstat(full.get_data(), &st) == 0 && S_ISLNK(st.st_mode);
		}
	}
	_cishidden = is_hidden(fname);
	return fname;
}

bool DirAccessUnix::current_is_dir() const {
	return _cisdir;
}

bool DirAccessUnix::current_is_hidden() const {
	return _cishidden;
}

bool DirAccessUnix::current_is_link() const {
	return _cislink;
}

void DirAccessUnix::list_dir_end() {
	if (dir_stream) {
		closedir(dir_stream);
	}
	dir_stream = nullptr;
	_cisdir = false;
	_cislink = false;
}

String DirAccessUnix::fix_unicode_name(const char *p_name) const {
	String fname;
	fname.parse_utf8(p_name);
	return fname;
}

bool DirAccessUnix::is_hidden(const String &p_name) {
	return p_name != "." && p_name != ".." && p_name.begins_with(".");
}

/* Drives */

static void _add_unique(List<String> *r_list, const String &p_entry) {
	for (const List<String>::Element *E = r_list->front(); E; E = E->next()) {
		if (E->get() == p_entry) {
			return;
		}
	}
	r_list->push_back(p_entry);
}

void DirAccessUnix::_get_drives(List<String> *r_list) {
	// Mounted file systems where removable and user disks appear.
	FILE *mtab = setmntent("/etc/mtab", "r");
	if (mtab) {
		struct mntent mnt;
		char strings[4096];
		while (getmntent_r(mtab, &mnt, strings, sizeof(strings))) {
			if (!mnt.mnt_dir || strncmp(mnt.mnt_fsname, "/dev", 4) != 0) {
				continue;
			}
			static const char *const roots[] = { "/media", "/mnt", "/home", "/run/media" };
			for (const char *root : roots) {
				if (strncmp(mnt.mnt_dir, root, strlen(root)) == 0) {
					_add_unique(r_list, String(mnt.mnt_dir));
					break;
				}
			}
		}
		endmntent(mtab);
	}

	const char *home = getenv("HOME");
	if (home) {
		_add_unique(r_list, String(home));

		// The desktop's bookmarked folders: "file://<path> [label]" lines.
		char path[1024];
		snprintf(path, sizeof(path), "%s/.config/gtk-3.0/bookmarks", home);
		FILE *fd = fopen(path, "re");
		if (fd) {
			char line[1024];
			while (fgets(line, sizeof(line), fd)) {
				if (strncmp(line, "file://", 7) != 0) {
					continue;
				}
				String rest = String(line + 7).strip_edges(); // bytes; the decode below reads UTF-8
				Vector<String> words = rest.split_spaces();
				if (!words.empty()) {
					_add_unique(r_list, words[0].percent_decode());
				}
			}
			fclose(fd);
		}
	}

	r_list->sort();
}

int DirAccessUnix::get_drive_count() {
	List<String> list;
	_get_drives(&list);
	return list.size();
}

String DirAccessUnix::get_drive(int p_drive) {
	List<String> list;
	_get_drives(&list);
	ERR_FAIL_INDEX_V(p_drive, list.size(), "");
	return list[p_drive];
}

bool DirAccessUnix::drives_are_shortcuts() {
	return true;
}

/* Current directory */

Error DirAccessUnix::change_dir(String p_dir) {
	String root = _real_root();
	String fixed;
	bool inside = fix_path_checked(p_dir, fixed);

	// As for a change made by entering the directory and returning, no
	// change is made while the process's working directory cannot be read
	// (a long one is read whole); reported as that read's failure.
	char *cwd = getcwd(nullptr, 0);
	const bool cwd_read = cwd != nullptr;
	free(cwd);
	if (!cwd_read) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"getcwd(real_current_dir_name, 2048) == __null\" is true. Returned: ERR_BUG");
		return ERR_BUG;
	}

	String candidate;
	if (inside) {
		// A mapped path is relative only to a relative root, which the
		// working directory anchors (as for the root test below); anything
		// else relative is ours. Joined to the current directory, "res://b"
		// from res://a would name <root>/a/<root>/b: a missing folder, or
		// the wrong one.
		bool mapped = fixed != p_dir;
		String base = mapped ? _process_cwd() : current_dir;
		// An absolute argument is taken as given: the system resolves its
		// "." and ".." components when the directory is tested, and it is
		// kept in that form. The root test reads it simplified. A mapped one
		// keeps its text too, once the mapping found it inside the root.
		if (fixed.is_abs_path()) {
			candidate = mapped ? _mapped_as_given(p_dir) : fixed;
		} else {
			candidate = base.plus_file(fixed).simplify_path();
		}

		struct stat st;
		CharString c = candidate.utf8();
		if (stat(c.get_data(), &st) != 0 || !S_ISDIR(st.st_mode) || access(c.get_data(), X_OK) != 0) {
			return ERR_INVALID_PARAMETER;
		}
		// Inside by whole components: a text prefix would let a sibling
		// whose name starts with the root's ("/r" and "/rx") in, and the
		// accessor would leave its root and name that folder "res://x".
		inside = root.empty() || FileAccess::is_path_below(candidate.simplify_path(), root);
		if (inside && !root.empty() && !_leads_where_it_reads(candidate)) {
			inside = false; // a ".." past a link: where it leads decides, below
		}
		if (!inside) {
			// Outside the root's text, a candidate may still lead into the
			// root (a link): where it leads decides, and becomes the current
			// directory. Kept as the link's own text, it would be named as a
			// path below the root that does not exist ("res://tmp/link").
			char *real = realpath(c.get_data(), nullptr);
			if (real) {
				String real_path;
				if (real_path.parse_utf8(real)) {
					real_path = real;
				}
				free(real);
				if (FileAccess::is_path_below(real_path, root)) {
					candidate = real_path;
					inside = true;
				}
			}
		}
	}

	if (!inside) {
		if (root.empty()) {
			return ERR_INVALID_PARAMETER;
		}
		// Inside the root, a step out is dropped: the accessor stays at the
		// folder it was in, still inside. One not inside yet (fresh, at the
		// process's working directory) has no such folder and refuses: with
		// OK, DirAccess::open would hand it out at the working directory, a
		// folder outside the root the caller never named, as if the change
		// had been made, and listing or removing would act on that folder.
		return FileAccess::is_path_below(current_dir, root) ? OK : ERR_INVALID_PARAMETER;
	}
	current_dir = candidate;
	return OK;
}

String DirAccessUnix::get_current_dir() {
	String root = _real_root();
	// Outside the root (a fresh accessor starts at the process's working
	// directory) the folder is named as it is. With "res://" before it, the
	// name would lead below the root to a folder that is not the one this
	// accessor lists and finds files in: a wrong answer, and paths built on
	// it (dir_exists, file_exists) would miss that folder or find another.
	if (root.empty() || !FileAccess::is_path_below(current_dir, root)) {
		return current_dir;
	}
	String rest = current_dir.substr(root.length());
	if (rest.begins_with("/")) {
		rest = rest.substr(1);
	}
	const String prefix = get_access_type() == ACCESS_RESOURCES ? "res://" : "user://";
	return prefix + rest;
}

/* Making, renaming, removing */

Error DirAccessUnix::make_dir(String p_dir) {
	String path = _resolve(p_dir, get_current_dir());
	if (path.empty()) {
		// Refused (and reported) for leaving its root: a folder that could
		// not be made, answered as every other one is.
		return ERR_CANT_CREATE;
	}
	if (mkdir(path.utf8().get_data(), 0775) == 0) {
		return OK;
	}
	return errno == EEXIST ? ERR_ALREADY_EXISTS : ERR_CANT_CREATE;
}

Error DirAccessUnix::rename(String p_path, String p_new_path) {
	String from = _resolve(p_path, get_current_dir());
	String to = _resolve(p_new_path, get_current_dir());
	if (from.empty() || to.empty()) {
		return FAILED;
	}
	return ::rename(from.utf8().get_data(), to.utf8().get_data()) == 0 ? OK : FAILED;
}

String DirAccessUnix::resolve_link(String p_path) {
	const String path = _resolve(p_path, get_current_dir());
	if (path.empty()) {
		return p_path;
	}
	CharString c = path.utf8();
	struct stat st;
	if (lstat(c.get_data(), &st) != 0 || !S_ISLNK(st.st_mode)) {
		return p_path;
	}
	char *real = realpath(c.get_data(), nullptr);
	if (!real) {
		return p_path; // leads nowhere (or in a loop)
	}
	String real_path;
	if (real_path.parse_utf8(real)) {
		real_path = real;
	}
	free(real);
	return real_path;
}

Error DirAccessUnix::remove(String p_path) {
	String path = _resolve(p_path, get_current_dir());
	if (path.empty()) {
		return FAILED;
	}
	CharString c = path.utf8();
	struct stat st;
	// lstat: a link is removed itself, never its target, and a dangling one
	// too. Followed, a dangling link could not be removed at all (its stat
	// fails) and a link to a folder would go to rmdir, which refuses it: a
	// folder holding either could never be emptied, by a script removing
	// entry by entry or by the recursive erase (left failing half done).
	if (lstat(c.get_data(), &st) != 0) {
		return FAILED;
	}
	int err = S_ISDIR(st.st_mode) ? rmdir(c.get_data()) : unlink(c.get_data());
	return err == 0 ? OK : FAILED;
}

/* Queries */

bool DirAccessUnix::file_exists(String p_file) {
	String path = _resolve(p_file, current_dir);
	struct stat st;
	return !path.empty() && stat(path.utf8().get_data(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirAccessUnix::dir_exists(String p_dir) {
	String path = _resolve(p_dir, get_current_dir());
	struct stat st;
	return !path.empty() && stat(path.utf8().get_data(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint64_t DirAccessUnix::get_modified_time(String p_file) {
	String path = _resolve(p_file, current_dir);
	struct stat st;
	if (!path.empty() && stat(path.utf8().get_data(), &st) == 0) {
		return st.st_mtime;
	}
	ERR_FAIL_V(0);
}

uint64_t DirAccessUnix::get_space_left() {
	struct statvfs vfs;
	if (statvfs(current_dir.utf8().get_data(), &vfs) != 0) {
		return 0;
	}
	return (uint64_t)vfs.f_bfree * (uint64_t)vfs.f_bsize;
}

String DirAccessUnix::get_filesystem_type() const {
	return "";
}

DirAccessUnix::DirAccessUnix() {
	// Every accessor starts where the process is, until its first change_dir.
	if (!_read_cwd(current_dir)) {
		// The buffer grows past 2048 bytes, so only an unreadable directory
		// gets here; reported as the fixed-size read would be.
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"getcwd(real_current_dir_name, 2048) == __null\" is true.");
	}
}

DirAccessUnix::~DirAccessUnix() {
	list_dir_end();
}
