/*
 * Starts a new log when constructed and then appends each formatted message to it. The constructor
 * runs the rotation, whose order matters: the old log is copied, surplus copies are deleted, and
 * only then is the path opened for writing, which empties it. From there on, the file pointer
 * tells logv whether there is a log at all, and the writing flag keeps reports raised during a
 * write out of the file.
 */
#include "core/io/rotated_file_logger.h"

#include "core/base/error_macros.h"
#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/templates/set.h"

#include <cstdio>
#include <cstring>
#include <ctime>

// "_YYYY-MM-DD_hh-mm-ss": every field has a fixed width, so backup names
// sort oldest first.
static const char *STAMP_FORMAT = "_%04d-%02d-%02d_%02d-%02d-%02d";

String RotatedFileLogger::_backup_name(int p_year, int p_month, int p_day, int p_hour, int p_min, int p_sec) const {
	char stamp[64];
	snprintf(stamp, sizeof(stamp), STAMP_FORMAT, p_year, p_month, p_day, p_hour, p_min, p_sec);
	// get_basename drops only the extension and keeps the folder, so the result is a full path
	// ready for the copy.
	String name = base_path.get_basename() + stamp;
	String ext = base_path.get_extension();
	if (!ext.empty()) {
		name += "." + ext;
	}
	return name;
}

bool RotatedFileLogger::_is_backup_name(const String &p_name) const {
	const String file = base_path.get_file();
	// The current log is excluded by name, as it would otherwise pass both other tests and could
	// be deleted.
	return p_name != file && p_name.begins_with(file.get_basename()) && p_name.get_extension() == file.get_extension();
}

void RotatedFileLogger::_copy_to_backup() {
	time_t now = time(nullptr);
	struct tm local;
	localtime_r(&now, &local);
	// struct tm counts years from 1900 and months from 0: 121 and 2 become 2021 and 3.
	String backup = _backup_name(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

	DirAccess *da = DirAccess::open(base_path.get_base_dir());
	if (da) {
		da->copy(base_path, backup);
		memdelete(da);
	}
}

void RotatedFileLogger::_clear_old_backups() {
	int max_backups = max_files - 1; // the current log counts too
	DirAccess *da = DirAccess::open(base_path.get_base_dir());
	if (!da) {
		return;
	}

	Set<String> backups; // ascending: oldest first
	da->list_dir_begin();
	for (String f = da->get_next(); !f.empty(); f = da->get_next()) {
		if (!da->current_is_dir() && _is_backup_name(f)) {
			backups.insert(f);
		}
	}
	da->list_dir_end();

	// The copy just made is counted too. With max_files 10, 9 backups may stay, so 11 found give a
	// surplus of 2 and the first two names go; a surplus of zero or less removes nothing.
	int surplus = backups.size() - max_backups;
	for (Set<String>::Element *E = backups.front(); E && surplus > 0; E = E->next(), surplus--) {
		da->remove(E->get());
	}
	memdelete(da);
}

void RotatedFileLogger::_rotate_file() {
	if (file) {
		memdelete(file);
		file = nullptr;
	}

	if (FileAccess::exists(base_path)) {
		// With a limit of 1 no copy is made, and the old log is simply overwritten.
		if (max_files > 1) {
			_copy_to_backup();
			_clear_old_backups();
		}
	} else {
		// No log exists yet, so its folder may be missing too, and opening a file for writing
		// needs it.
		DirAccess *da = DirAccess::create(DirAccess::ACCESS_USERDATA);
		if (da) {
			da->make_dir_recursive(base_path.get_base_dir());
			memdelete(da);
		}
	}

	file = FileAccess::open(base_path, FileAccess::WRITE);
}

void RotatedFileLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err) || !file) {
		return;
	}
	if (writing) {
		// The file's own report of a failed write: it goes to the other
		// loggers only (written here, it would fail and report again, for
		// ever).
		return;
	}

	const int static_buf_size = 512;
	char static_buf[static_buf_size];
	char *buf = static_buf;
	va_list list_copy;
	// The first vsnprintf uses up p_list, so a second pass over the arguments needs its own copy.
	va_copy(list_copy, p_list);
	int len = vsnprintf(buf, static_buf_size, p_format, p_list);
	// vsnprintf returns the full length without the terminating zero: 511 characters still fit,
	// while 512 need a heap buffer of 513 bytes.
	if (len >= static_buf_size) {
		buf = (char *)Memory::alloc_static(len + 1);
		if (buf) {
			vsnprintf(buf, len + 1, p_format, list_copy);
		}
	}
	va_end(list_copy);

	writing = true;
	// Skips a message whose buffer could not be allocated, one that failed to format (negative
	// length) and an empty one.
	if (buf && len > 0) {
		file->store_buffer((const uint8_t *)buf, len);
	}
	if (p_err) {
		file->flush();
	}
	writing = false;

	if (buf && buf != static_buf) {
		Memory::free_static(buf);
	}
}

RotatedFileLogger::RotatedFileLogger(const String &p_base_path, int p_max_files) :
		base_path(p_base_path.simplify_path()),
		max_files(p_max_files > 0 ? p_max_files : 1) {
	_rotate_file();
}

RotatedFileLogger::~RotatedFileLogger() {
	if (file) {
		// Detached first: what closing it reports must not be written to it.
		FileAccess *f = file;
		file = nullptr;
		memdelete(f);
	}
}
