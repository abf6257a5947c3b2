#include "drivers/unix/file_access_unix.h"

#include "core/base/error_macros.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Regular files (and, by the mask, links to them) pass; directories,
// devices, FIFOs and sockets do not.
static bool _is_regular_mode(mode_t p_mode) {
	return (p_mode & 0xD000) == 0x8000;
}

void FileAccessUnix::check_errors() const {
	ERR_FAIL_COND(!f);
	if (feof(f)) {
		last_error = ERR_FILE_EOF;
	}
}

void FileAccessUnix::_write_failed() {
	write_failed = true;
}

Error FileAccessUnix::_open(const String &p_path, int p_mode_flags) {
	if (f) {
		close();
	}

	path_src = p_path;
	path = fix_path(p_path);
	if (path.empty() && !p_path.empty()) {
		return ERR_FILE_BAD_PATH; // refused by fix_path
	}

	// "e": close-on-exec from the start, so no child process inherits the file.
	const char *mode_string;
	switch (p_mode_flags) {
		case READ:
			mode_string = "rbe";
			break;
		case WRITE:
			mode_string = "wbe";
			break;
		case READ_WRITE:
			mode_string = "rb+e";
			break;
		case WRITE_READ:
			mode_string = "wb+e";
			break;
		default:
			return ERR_INVALID_PARAMETER;
	}

	if (path.empty()) {
		// No file has an empty name, as fopen would say; asked here, because
		// in save-and-swap mode fopen would make ".tmp" in the working directory.
		last_error = ERR_FILE_NOT_FOUND;
		return last_error;
	}

	struct stat st;
	if (stat(path.utf8().get_data(), &st) == 0 && !_is_regular_mode(st.st_mode)) {
		return ERR_FILE_CANT_OPEN;
	}

	if (is_backup_save_enabled() && (p_mode_flags & READ_WRITE) == WRITE) {
		save_path = path;
		path = path + ".tmp";
	}

	f = fopen(path.utf8().get_data(), mode_string);
	if (!f) {
		last_error = errno == ENOENT ? ERR_FILE_NOT_FOUND : ERR_FILE_CANT_OPEN;
		save_path = String();
		return last_error;
	}

	last_error = OK;
	write_failed = false;
	flags = p_mode_flags;
	return OK;
}

bool FileAccessUnix::_finish_save(bool p_data_ok) {
	QV_REPORTS_AS("close"); // the last step of close
	const String tmp = save_path + ".tmp";
	// Any failed or refused store of this open (a short write, a value the
	// encoder refused) stops the swap: renamed anyway, the temporary file
	// would replace good content with a save that lacks what the caller
	// asked to store, and the caller would be told nothing failed.
	if (!p_data_ok) {
		ERR_PRINT("Writing \"" + tmp + "\" failed; \"" + save_path + "\" keeps its previous content.");
		return false;
	}
	int rename_error = rename(tmp.utf8().get_data(), save_path.utf8().get_data());
	if (rename_error != 0) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"rename_error != 0\" is true."); // close itself returns nothing
		return false;
	}

	// The rename itself reaches the disk with the folder.
	int dir_fd = ::open(save_path.get_base_dir().utf8().get_data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dir_fd >= 0) {
		fsync(dir_fd);
		::close(dir_fd);
	}
	return true;
}

void FileAccessUnix::close() {
	if (!f) {
		return;
	}

	bool data_ok = !write_failed;
	if (!save_path.empty()) {
		// Everything must be on the disk before the new file replaces the old one.
		data_ok = fflush(f) == 0 && data_ok;
		data_ok = fsync(fileno(f)) == 0 && data_ok;
	}
	const bool writable = flags & WRITE;
	bool closed = fclose(f) == 0;
	f = nullptr;
	// The stream's last bytes go out at fclose: a close that fails lost
	// them, and the accessor must not go on answering OK.
	if (!closed && writable) {
		write_failed = true;
		data_ok = false;
		if (save_path.empty()) {
			ERR_PRINT("Writing \"" + path + "\" failed when it was closed.");
		}
	}

	if (!save_path.empty()) {
		// A save that kept the old file is a failed write to the caller too:
		// a final flush that failed here used to leave get_error at OK, and
		// a config file's save answered OK for a file never written.
		if (!_finish_save(data_ok)) {
			write_failed = true;
		}
		save_path = String();
	}
}

bool FileAccessUnix::is_open() const {
	return f != nullptr;
}

String FileAccessUnix::get_path() const {
	return path_src;
}

String FileAccessUnix::get_path_absolute() const {
	return path;
}

void FileAccessUnix::seek(uint64_t p_position) {
	ERR_FAIL_COND(!f);
	last_error = OK;
	if (fseeko(f, (off_t)p_position, SEEK_SET)) {
		check_errors();
	}
}

void FileAccessUnix::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!f);
	if (fseeko(f, (off_t)p_position, SEEK_END)) {
		check_errors();
	}
}

uint64_t FileAccessUnix::get_position() const {
	ERR_FAIL_COND_V(!f, 0);
	off_t pos = ftello(f);
	if (pos < 0) {
		check_errors();
		ERR_FAIL_V(0);
	}
	return pos;
}

uint64_t FileAccessUnix::get_len() const {
	ERR_FAIL_COND_V(!f, 0);
	// long is 64 bits here, so the plain stdio calls cover every file size.
	static_assert(sizeof(long) >= sizeof(off_t), "ftell must reach every file position");
	long pos = ftell(f);
	ERR_FAIL_COND_V(pos < 0, 0);
	// SEEK_END and SEEK_SET are written as their values: a failed seek's
	// report quotes the call that way.
	static_assert(SEEK_END == 2 && SEEK_SET == 0, "the seek origins the reports quote");
	ERR_FAIL_COND_V(fseek(f, 0, 2), 0);
	long size = ftell(f);
	ERR_FAIL_COND_V(size < 0, 0);
	ERR_FAIL_COND_V(fseek(f, pos, 0), 0);
	return size;
}

bool FileAccessUnix::eof_reached() const {
	return last_error == ERR_FILE_EOF;
}

uint8_t FileAccessUnix::get_8() const {
	ERR_FAIL_COND_V(!f, 0);
	// Straight from the stream's buffer: an accessor belongs to one thread.
	int c = getc_unlocked(f);
	if (c == EOF) {
		check_errors();
		return 0;
	}
	return (uint8_t)c;
}

uint64_t FileAccessUnix::_read_number(int p_bytes) const {
	ERR_FAIL_COND_V(!f, 0);
	uint64_t value = 0;
	for (int i = 0; i < p_bytes; i++) {
		int c = getc_unlocked(f);
		if (c == EOF) {
			check_errors();
			c = 0;
		}
		value |= (uint64_t)c << (endian_swap ? (p_bytes - 1 - i) * 8 : i * 8);
	}
	return value;
}

uint16_t FileAccessUnix::get_16() const {
	return (uint16_t)_read_number(2);
}

uint32_t FileAccessUnix::get_32() const {
	return (uint32_t)_read_number(4);
}

uint64_t FileAccessUnix::get_64() const {
	return _read_number(8);
}

String FileAccessUnix::get_line() const {
	ERR_FAIL_COND_V(!f, String());
	// The C library finds the line end; the engine's rules are applied after.
	ssize_t len = getdelim(&line_buffer, &line_capacity, '\n', f);
	if (len < 0) {
		check_errors();
		return String();
	}
	char *line = line_buffer;
	size_t end = strnlen(line, len);
	if (end < (size_t)len) {
		// A zero byte ends the line as LF does: what follows it is read next time.
		fseeko(f, (off_t)end + 1 - len, SEEK_CUR);
	} else if (line[len - 1] == '\n') {
		end = len - 1;
	} else {
		check_errors(); // the last line, ended by the end of the file
	}
	if (memchr(line, '\r', end)) {
		size_t kept = 0;
		for (size_t i = 0; i < end; i++) {
			if (line[i] != '\r') {
				line[kept++] = line[i];
			}
		}
		end = kept;
	}
	String ret;
	ret.parse_utf8(line, (int)end);
	return ret;
}

int FileAccessUnix::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(!f, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);
	int read = (int)fread(p_dst, 1, p_length, f);
	check_errors();
	return read;
}

Error FileAccessUnix::get_error() const {
	// A failed write is kept apart from the read state, which a seek
	// clears, and answered until the next open: callers check once after
	// their last write (a config file's save, a pack's table filled in by
	// seeking back), and would otherwise answer OK for a file never written.
	if (last_error != OK) {
		return last_error;
	}
	return write_failed ? ERR_FILE_CANT_WRITE : OK;
}

void FileAccessUnix::flush() {
	ERR_FAIL_COND(!f);
	if (fflush(f) != 0) {
		_write_failed();
	}
}

void FileAccessUnix::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!f);
	if (unlikely(putc_unlocked(p_dest, f) == EOF)) {
		_write_failed();
		// The report of the checked write, as callers know it.
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"fwrite(&p_dest, 1, 1, f) != 1\" is true.");
	}
}

void FileAccessUnix::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL_COND(!f);
	ERR_FAIL_COND(!p_src);
	ERR_FAIL_COND(p_length < 0);
	if ((int)fwrite(p_src, 1, p_length, f) != p_length) {
		_write_failed();
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"(int)fwrite(p_src, 1, p_length, f) != p_length\" is true.");
	}
}

bool FileAccessUnix::file_exists(const String &p_path) {
	String filename = fix_path(p_path);
	if (filename.empty()) {
		return false;
	}
	CharString name = filename.utf8();
	struct stat st;
	if (stat(name.get_data(), &st) != 0 || access(name.get_data(), F_OK) != 0) {
		return false;
	}
	return _is_regular_mode(st.st_mode);
}

uint64_t FileAccessUnix::_get_modified_time(const String &p_file) {
	struct stat st;
	if (stat(fix_path(p_file).utf8().get_data(), &st) == 0) {
		return st.st_mtime;
	}
	ERR_FAIL_V(0);
}

uint32_t FileAccessUnix::_get_unix_permissions(const String &p_file) {
	struct stat st;
	if (stat(fix_path(p_file).utf8().get_data(), &st) == 0) {
		return st.st_mode & 0x7FF;
	}
	ERR_FAIL_V(0);
}

Error FileAccessUnix::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	return chmod(fix_path(p_file).utf8().get_data(), p_permissions) == 0 ? OK : FAILED;
}

FileAccessUnix::~FileAccessUnix() {
	close();
	free(line_buffer);
}
