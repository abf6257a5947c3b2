#ifndef QV_FILE_ACCESS_ENCRYPTED_H
#define QV_FILE_ACCESS_ENCRYPTED_H

// FileAccessEncrypted: the "QVEC" container over another open file:
//   "QVEC" | mode u32 (1) | MD5 of the plain content (16) | length u64 |
//   the content, zero-filled to a multiple of 16, AES-256 in ECB mode.
// The key is 32 bytes from the caller, or the 32 lowercase hex characters of
// the unsalted MD5 of a password.
//
// This is obfuscation, not protection. ECB shows repeated blocks, the digest
// of the plain content sits in the clear, the password key has no salt or
// stretching and nothing authenticates the file beyond that digest. Stored
// settings and scripts use the format, so it is kept exactly; do not use it
// for anything new that needs secrecy or integrity.
//
// The whole plain content lives in memory: attaching for reading decrypts
// and checks everything at once; writing collects bytes and close encrypts
// and writes the container in one go. The header is checked against the
// wrapped file (no length wraps, at most 2 GiB of content) before anything
// is allocated. The container owns the wrapped file once attached. One
// thread at a time.

#include "core/io/file_access.h"

class FileAccessEncrypted : public FileAccess {
public:
	enum Mode : int32_t {
		MODE_DECRYPT,
		MODE_ENCRYPT_AES256,
		MODE_MAX
	};

	// The magic "QVEC" as a little-endian word.
	static const uint32_t MAGIC = 0x43455651;

private:
	Mode mode = MODE_MAX; // attach mode, or the mode word read from a container
	Vector<uint8_t> key; // 32 bytes once attached
	bool writing = false;
	FileAccess *file = nullptr; // the wrapped file; non-null exactly while attached
	uint64_t base = 0; // where the cipher data begins (reading)
	uint64_t length = 0; // plain length from the header (reading)
	Vector<uint8_t> data; // the plain content
	mutable int pos = 0; // 0 to data.size()
	mutable bool at_eof = false; // a read asked for more than remained
	// How writing went: a store the buffer refused, the container's own
	// failure, or the wrapped file's error after its close.
	Error write_error = OK;
	bool store_was_refused = false; // since the open, a store was refused whole (see store_refused)

	Error _read_container(FileAccess *p_base);
	// Writes the container (unless a store was refused) and closes the wrapped file.
	void _write_container();
	// The header and the encrypted content on the wrapped file; the failure that kept them off it.
	Error _encrypt_and_store();

public:
	// Attaches to p_base with a 32-byte key; takes p_base on success only.
	Error open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode);
	// The same with the key derived from a password.
	Error open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode);

	Error _open(const String &p_path, int p_mode_flags) override { return OK; }
	uint64_t _get_modified_time(const String &p_file) override { return 0; }
	uint32_t _get_unix_permissions(const String &p_file) override { return 0; }
	Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override;

	void close() override;
	bool is_open() const override { return file != nullptr; }
	String get_path() const override;
	String get_path_absolute() const override;

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override { return pos; }
	uint64_t get_len() const override { return data.size(); }
	bool eof_reached() const override { return at_eof; }

	uint8_t get_8() const override;
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	// ERR_FILE_EOF after a short read; for a writer, a store the buffer refused, and after its close how the container was written.
	// A store refused whole left nothing of itself in the content, which
	// stays whole: the rest is still stored and written at close, and the
	// error says a store was refused. The wrapped file is told too, so a
	// save through a temporary file keeps what the target held.
	void store_refused() override {
		store_was_refused = true;
		if (file) {
			file->store_refused();
		}
	}
	Error get_error() const override { return at_eof ? ERR_FILE_EOF : (write_error == OK && store_was_refused ? ERR_FILE_CANT_WRITE : write_error); }
	void flush() override;
	void store_8(uint8_t p_dest) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override;

	~FileAccessEncrypted() override;
};

#endif // QV_FILE_ACCESS_ENCRYPTED_H
