#include "core/io/file_access_memory.h"

#include "core/base/error_macros.h"

#include <climits>
#include <cstring>

void FileAccessMemory::_advance(int p_count) const {
	int64_t p = (int64_t)pos + p_count;
	pos = (int)CLAMP(p, (int64_t)INT_MIN, (int64_t)INT_MAX);
}

Error FileAccessMemory::open_custom(const uint8_t *p_data, int p_len) {
	data = const_cast<uint8_t *>(p_data);
	length = p_len;
	pos = 0;
	return OK;
}

Error FileAccessMemory::_open(const String &p_path, int p_mode_flags) {
	// No registry of named in-memory files exists: a buffer comes only
	// through open_custom.
	_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!files\" is true. Returned: ERR_FILE_NOT_FOUND");
	return ERR_FILE_NOT_FOUND;
}

void FileAccessMemory::close() {
	data = nullptr;
}

bool FileAccessMemory::is_open() const {
	return data != nullptr;
}

void FileAccessMemory::seek(uint64_t p_position) {
	ERR_FAIL_COND(!data);
	pos = (int)(uint32_t)p_position; // the low 32 bits
}

void FileAccessMemory::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!data);
	// Held to the position's range: cut to 32 bits, a position far past the
	// end would land back inside the data (2^32 - 2 past 4 bytes at byte 2).
	int64_t p = (int64_t)length + p_position;
	pos = (int)CLAMP(p, (int64_t)INT_MIN, (int64_t)INT_MAX);
}

uint64_t FileAccessMemory::get_position() const {
	ERR_FAIL_COND_V(!data, 0);
	return pos;
}

uint64_t FileAccessMemory::get_len() const {
	ERR_FAIL_COND_V(!data, 0);
	return length;
}

bool FileAccessMemory::eof_reached() const {
	return pos > length;
}

uint8_t FileAccessMemory::get_8() const {
	uint8_t ret = 0;
	if (data && pos >= 0 && pos < length) {
		ret = data[pos];
	}
	_advance(1);
	return ret;
}

int FileAccessMemory::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(!data, -1);
	// A negative count would reach memcpy as a huge size and move the
	// position backwards: refused, nothing read.
	ERR_FAIL_COND_V(p_length < 0, -1);

	int left = (pos >= 0 && pos < length) ? length - pos : 0;
	int read = MIN(p_length, left);
	if (read < p_length) {
		WARN_PRINT("Reading less data than requested");
	}
	if (read > 0) {
		memcpy(p_dst, data + pos, read);
	}
	_advance(p_length);
	return read;
}

Error FileAccessMemory::get_error() const {
	return pos >= length ? ERR_FILE_EOF : OK;
}

void FileAccessMemory::flush() {
	ERR_FAIL_COND(!data);
}

void FileAccessMemory::store_8(uint8_t p_byte) {
	ERR_FAIL_COND(!data);
	ERR_FAIL_COND(pos >= length);
	if (pos < 0) {
		return;
	}
	data[pos] = p_byte;
	_advance(1);
}

void FileAccessMemory::store_buffer(const uint8_t *p_src, int p_length) {
	// A negative count would reach memcpy as a huge size and move the
	// position backwards: refused, nothing stored.
	ERR_FAIL_COND(p_length < 0);
	int left = (data && pos >= 0 && pos < length) ? length - pos : 0;
	int write = MIN(p_length, left);
	if (write < p_length) {
		WARN_PRINT("Writing less data than requested");
	}
	if (write > 0) {
		memcpy(data + pos, p_src, write);
	}
	_advance(p_length);
}
