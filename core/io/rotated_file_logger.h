#ifndef QV_ROTATED_FILE_LOGGER_H
#define QV_ROTATED_FILE_LOGGER_H

// RotatedFileLogger: writes everything printed and reported to a log file
// and keeps copies of earlier logs. When the logger is made, an existing log
// is copied to a backup named after the local time ("quoven.log" gives
// "quoven_2021-03-04_05-06-07.log"), the oldest backups beyond the limit are
// removed (the limit counts the current log too), and the log starts empty.
// Every other file of the folder whose name begins with the log's base name
// and has its extension counts as a backup; the smallest names go first.
//
// Error output reaches the file as soon as it is written (flushed);
// ordinary output goes out with the file's buffer. A write that fails (a
// full disk, a file size limit) ends the log with one report. The composite logger
// serialises the calls; the logger owns its file.

#include "core/base/logger.h"
#include "core/string/ustring.h"

class FileAccess;

class RotatedFileLogger : public Logger {
	String base_path; // the log's path, simplified; may be a "user://" path
	int max_files; // files kept, the current log included; at least 1
	FileAccess *file = nullptr; // owned; null when the log could not be opened or written
	bool writing = false; // inside a write to the file: reports made meanwhile are not written to it

	// The backup name for the given local time.
	String _backup_name(int p_year, int p_month, int p_day, int p_hour, int p_min, int p_sec) const;
	// Whether p_name (a file name) is one of this log's backups.
	bool _is_backup_name(const String &p_name) const;
	void _copy_to_backup();
	void _clear_old_backups();
	void _rotate_file();

public:
	void logv(const char *p_format, va_list p_list, bool p_err) override;

	RotatedFileLogger(const String &p_base_path, int p_max_files = 10);
	~RotatedFileLogger() override;
};

#endif // QV_ROTATED_FILE_LOGGER_H
