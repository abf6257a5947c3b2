#ifndef QV_FILE_ACCESS_MEMORY_H
#define QV_FILE_ACCESS_MEMORY_H

// FileAccessMemory: a FileAccess over a byte buffer the caller holds, so
// code written against files can parse data that never touched the disk.
// The buffer is borrowed: never copied, freed or grown; writes overwrite
// bytes inside it. Opening by path always fails (there are no named
// in-memory files). Reads and bulk writes advance the position by the
// requested count, so a read past the end leaves it beyond the length,
// which is what eof_reached tests. One thread at a time.

#include "core/io/file_access.h"

class FileAccessMemory : public FileAccess {
	uint8_t *data = nullptr; // borrowed; null when nothing is attached
	int length = 0; // bytes in the buffer
	mutable int pos = 0; // may lie past length or before 0; kept within the int range

	void _advance(int p_count) const;

public:
	// Attaches the buffer (kept alive and sized by the caller until close).
	Error open_custom(const uint8_t *p_data, int p_len);

	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override { return 0; }
	uint32_t _get_unix_permissions(const String &p_file) override { return 0; }
	Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override { return FAILED; }

	void close() override;
	bool is_open() const override;

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;
	bool eof_reached() const override;

	uint8_t get_8() const override;
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	Error get_error() const override;
	void flush() override;
	void store_8(uint8_t p_byte) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override { return false; }
};

#endif // QV_FILE_ACCESS_MEMORY_H
