#ifndef QV_FILE_ACCESS_UNIX_H
#define QV_FILE_ACCESS_UNIX_H

// FileAccessUnix: the accessor for real files of the host, on the C
// library's buffered streams. It maps "res://" and "user://" through
// fix_path, refuses anything that is not a regular file, and keeps files
// away from child processes (close-on-exec).
//
// Save-and-swap: while FileAccess::backup_save is on, a plain WRITE open
// writes "<path>.tmp"; close flushes it to disk (fsync) and renames it over
// the target only when every write succeeded, so the old file stays intact
// until the new one is complete. A failed write is reported, remembered
// (get_error answers ERR_FILE_CANT_WRITE) and keeps the old file.
//
// Typed reads and writes go byte by byte through the stream's own buffer
// without a locked stdio call per byte. One thread uses an accessor at a
// time.

#include "core/io/file_access.h"

#include <cstdio>

class FileAccessUnix : public FileAccess {
	FILE *f = nullptr; // the open stream; null while closed
	int flags = 0; // the open's mode flags
	mutable Error last_error = OK; // OK, ERR_FILE_EOF, ERR_FILE_NOT_FOUND or ERR_FILE_CANT_OPEN
	bool write_failed = false; // a write or flush of this open failed
	String save_path; // save-and-swap: the target the ".tmp" file replaces at close; else empty
	String path; // the real path of the stream (".tmp" in save-and-swap)
	String path_src; // the path as the caller gave it
	mutable char *line_buffer = nullptr; // get_line's buffer (malloc'd by getdelim), kept between lines
	mutable size_t line_capacity = 0;

	void check_errors() const;
	// p_bytes bytes in file order (missing ones at the end read as 0), as a
	// number under the current byte order.
	uint64_t _read_number(int p_bytes) const;
	void _write_failed();
	// Flushes the temporary file to disk and swaps it in; false (reported) when it cannot.
	bool _finish_save(bool p_data_ok);

public:
	void store_refused() override { _write_failed(); }
	virtual Error _open(const String &p_path, int p_mode_flags) override;
	virtual uint64_t _get_modified_time(const String &p_file) override;
	virtual uint32_t _get_unix_permissions(const String &p_file) override;
	virtual Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override;

	virtual void close() override;
	virtual bool is_open() const override;
	virtual String get_path() const override;
	virtual String get_path_absolute() const override;

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_position() const override;
	virtual uint64_t get_len() const override;
	virtual bool eof_reached() const override;

	virtual uint8_t get_8() const override;
	// The same values as the base's, without a call per byte.
	virtual uint16_t get_16() const override;
	virtual uint32_t get_32() const override;
	virtual uint64_t get_64() const override;
	virtual int get_buffer(uint8_t *p_dst, int p_length) const override;
	virtual String get_line() const override;

	virtual Error get_error() const override;
	virtual void flush() override;
	virtual void store_8(uint8_t p_dest) override;
	virtual void store_buffer(const uint8_t *p_src, int p_length) override;

	virtual bool file_exists(const String &p_path) override;

	FileAccessUnix() {}
	virtual ~FileAccessUnix();
};

#endif // QV_FILE_ACCESS_UNIX_H
