#include "core/io/dir_access.h"

#include "core/base/error_macros.h"
#include "core/io/file_access.h"
#include "core/templates/list.h"

DirAccess::CreateFunc DirAccess::create_func[ACCESS_MAX] = {};

DirAccess *DirAccess::create(AccessType p_access) {
	// A type outside the table would index past it: a crash.
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	if (!create_func[p_access]) {
		return nullptr;
	}
	DirAccess *da = create_func[p_access]();
	da->_access_type = p_access;
	return da;
}

DirAccess *DirAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://")) {
		return create(ACCESS_RESOURCES);
	} else if (p_path.begins_with("user://")) {
		return create(ACCESS_USERDATA);
	}
	return create(ACCESS_FILESYSTEM);
}

DirAccess *DirAccess::open(const String &p_path, Error *r_error) {
	DirAccess *da = create_for_path(p_path);
	ERR_FAIL_COND_V(!da, NULL); // NULL: its report quotes the value as "__null"
	Error err = da->change_dir(p_path);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		memdelete(da);
		return nullptr;
	}
	return da;
}

String DirAccess::get_root() const {
	switch (_access_type) {
		case ACCESS_RESOURCES:
			return FileAccess::get_resource_path();
		case ACCESS_USERDATA:
			return FileAccess::get_user_data_dir();
		default:
			return String();
	}
}

// Paths come from scripts, mods and files: one that climbs out of res:// or
// user:// through ".." is refused, where mapping the prefix alone would hand
// the system a path to the folders above the game's (map_below says why the
// ".." are taken out before the system sees the path).
bool DirAccess::fix_path_checked(const String &p_path, String &r_path) const {
	const char *prefix = nullptr;
	if (_access_type == ACCESS_RESOURCES && FileAccess::has_resource_path()) {
		prefix = "res://";
	} else if (_access_type == ACCESS_USERDATA) {
		prefix = "user://";
	}
	if (!prefix || !p_path.begins_with(prefix)) {
		r_path = p_path;
		return true;
	}
	if (!FileAccess::map_below(get_root(), p_path.substr(String(prefix).length()), r_path)) {
		ERR_PRINT("Refused a path that leaves its root: \"" + p_path + "\".");
		r_path = String();
		return false;
	}
	return true;
}

String DirAccess::fix_path(const String &p_path) const {
	String fixed;
	fix_path_checked(p_path, fixed);
	return fixed;
}

int DirAccess::get_current_drive() {
	String path = get_current_dir().to_lower();
	for (int i = 0; i < get_drive_count(); i++) {
		if (path.begins_with(get_drive(i).to_lower())) {
			return i;
		}
	}
	return 0;
}

bool DirAccess::drives_are_shortcuts() {
	return false;
}

String DirAccess::get_current_dir_without_drive() {
	return get_current_dir();
}

Error DirAccess::make_dir_recursive(String p_dir) {
	if (p_dir.length() < 1) {
		return OK;
	}

	String full_dir = p_dir.is_rel_path() ? get_current_dir().plus_file(p_dir) : p_dir;
	full_dir = full_dir.replace("\\", "/");

	String base;
	if (full_dir.begins_with("res://")) {
		base = "res://";
	} else if (full_dir.begins_with("user://")) {
		base = "user://";
	} else if (full_dir.begins_with("/")) {
		base = "/";
	} else if (full_dir.find(":/") != -1) {
		base = full_dir.substr(0, full_dir.find(":/") + 2);
	} else {
		ERR_FAIL_V(ERR_INVALID_PARAMETER);
	}

	full_dir = full_dir.replace_first(base, "").simplify_path();
	Vector<String> subdirs = full_dir.split("/");

	String curpath = base;
	for (int i = 0; i < subdirs.size(); i++) {
		curpath = curpath.plus_file(subdirs[i]);
		Error err = make_dir(curpath);
		if (err != OK && err != ERR_ALREADY_EXISTS) {
			ERR_FAIL_V(err);
		}
	}
	return OK;
}

// Erases what lies below the accessor's current directory. Links are never
// entered: a link to a directory goes like a file, so nothing outside the
// tree is touched.
static Error _erase_recursive(DirAccess *da) {
	List<String> dirs;
	List<String> files;

	// A folder that cannot be listed has nothing erased: going on would
	// report the erase done while every entry is still there.
	Error err = da->list_dir_begin();
	if (err != OK) {
		return err;
	}
	for (String n = da->get_next(); !n.empty(); n = da->get_next()) {
		if (n == "." || n == "..") {
			continue;
		}
		if (da->current_is_dir() && !da->current_is_link()) {
			dirs.push_back(n);
		} else {
			files.push_back(n);
		}
	}
	da->list_dir_end();

	for (List<String>::Element *E = dirs.front(); E; E = E->next()) {
		err = da->change_dir(E->get());
		if (err != OK) {
			return err;
		}
		err = _erase_recursive(da);
		if (err != OK) {
			da->change_dir("..");
			return err;
		}
		err = da->change_dir("..");
		if (err != OK) {
			return err;
		}
		err = da->remove(da->get_current_dir().plus_file(E->get()));
		if (err != OK) {
			return err;
		}
	}

	for (List<String>::Element *E = files.front(); E; E = E->next()) {
		err = da->remove(da->get_current_dir().plus_file(E->get()));
		if (err != OK) {
			return err;
		}
	}
	return OK;
}

Error DirAccess::erase_contents_recursive() {
	return _erase_recursive(this);
}

Error DirAccess::copy(String p_from, String p_to, int p_chmod_flags) {
	Error err;
	FileAccess *fsrc = FileAccess::open(p_from, FileAccess::READ, &err);
	if (!fsrc) {
		ERR_PRINT("Failed to open " + p_from);
		return err;
	}
	FileAccess *fdst = FileAccess::open(p_to, FileAccess::WRITE, &err);
	if (!fdst) {
		memdelete(fsrc);
		ERR_PRINT("Failed to open " + p_to);
		return err;
	}

	fsrc->seek_end(0);
	uint64_t size = fsrc->get_position();
	fsrc->seek(0);

	// Block by block; either side's error ends the copy. A source that
	// shrank meanwhile stops it too instead of padding the copy.
	const int CHUNK = 1 << 20; // large blocks: half the CPU time of 64 KiB ones
	Vector<uint8_t> buffer;
	buffer.resize(CHUNK);
	uint8_t *buf = buffer.ptrw();
	err = OK;
	uint64_t left = size;
	while (left > 0) {
		if (fsrc->get_error() != OK) {
			err = fsrc->get_error();
			break;
		}
		if (fdst->get_error() != OK) {
			err = fdst->get_error();
			break;
		}
		int want = (int)MIN((uint64_t)CHUNK, left);
		int got = fsrc->get_buffer(buf, want);
		if (got > 0) {
			fdst->store_buffer(buf, got);
			left -= got;
		}
		if (got < want) {
			err = fsrc->get_error() != OK ? fsrc->get_error() : ERR_FILE_CANT_READ;
			break;
		}
	}
	if (err == OK) {
		// Buffered bytes fail only when they reach the disk.
		fdst->flush();
		err = fdst->get_error();
	}

	if (err == OK && p_chmod_flags != -1) {
		fdst->close();
		err = FileAccess::set_unix_permissions(p_to, p_chmod_flags);
		if (err == ERR_UNAVAILABLE) {
			err = OK; // a platform without permissions
		}
	}

	memdelete(fsrc);
	memdelete(fdst);
	return err;
}

DirAccessRef::~DirAccessRef() {
	if (d) {
		memdelete(d);
	}
}
