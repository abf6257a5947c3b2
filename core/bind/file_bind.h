#ifndef QV_FILE_BIND_H
#define QV_FILE_BIND_H

// _File: the file object scripts create (File), open on a path and read or
// write with typed operations. It holds at most one accessor: a plain file,
// or the encrypted ("QVEC") or block-compressed ("QCPF") container over one.
// Its own parts: the endian-swap setting, which outlives reopening; reading
// the whole file as text; the value record of store_var / get_var (a 32-bit
// length, then the binary value encoding); and a guard with a fixed report
// and result on every operation that needs an open file.
//
// Untrusted files: a length read from the file (get_var, get_buffer with a
// length taken from data) never allocates more than the file still holds,
// and get_var decodes whole objects only when asked. A key or password is
// never logged. Writes to "res://" are refused while the game's files come
// from a pack. One thread at a time.

#include "core/object/reference.h"
#include "core/templates/pool_vector.h"

class FileAccess;

class _File : public Reference {
	QVCLASS(_File, Reference);

	FileAccess *f = nullptr; // the open accessor, owned; null while closed
	bool eswap = false; // given to every accessor open() makes


protected:
	static void _bind_methods();

public:
	enum ModeFlags : int {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
		WRITE_READ = 7,
	};

	enum CompressionMode : int {
		COMPRESSION_FASTLZ,
		COMPRESSION_DEFLATE,
		COMPRESSION_ZSTD,
		COMPRESSION_GZIP
	};

private:
	template <class Attach>
	Error _open_encrypted(const String &p_path, ModeFlags p_mode_flags, Attach p_attach);

public:

	Error open(const String &p_path, ModeFlags p_mode_flags);
	Error open_encrypted(const String &p_path, ModeFlags p_mode_flags, const Vector<uint8_t> &p_key);
	Error open_encrypted_with_pass(const String &p_path, ModeFlags p_mode_flags, const String &p_pass);
	Error open_compressed(const String &p_path, ModeFlags p_mode_flags, CompressionMode p_compress_mode = COMPRESSION_FASTLZ);
	void close();
	bool is_open() const;

	String get_path() const;
	String get_path_absolute() const;
	void seek(int64_t p_position);
	void seek_end(int64_t p_position = 0);
	int64_t get_position() const;
	int64_t get_len() const;
	bool eof_reached() const;
	Error get_error() const;

	uint8_t get_8() const;
	uint16_t get_16() const;
	uint32_t get_32() const;
	uint64_t get_64() const;
	float get_float() const;
	double get_double() const;
	float get_real() const;
	void store_8(uint8_t p_dest);
	void store_16(uint16_t p_dest);
	void store_32(uint32_t p_dest);
	void store_64(uint64_t p_dest);
	void store_float(float p_dest);
	void store_double(double p_dest);
	void store_real(float p_real);

	PoolVector<uint8_t> get_buffer(int p_length) const;
	void store_buffer(const PoolVector<uint8_t> &p_buffer);
	String get_line() const;
	void store_line(const String &p_string);
	void store_string(const String &p_string);
	Vector<String> get_csv_line(const String &p_delim = ",") const;
	void store_csv_line(const Vector<String> &p_values, const String &p_delim = ",");
	virtual void store_pascal_string(const String &p_string);
	virtual String get_pascal_string();
	String get_as_text() const;
	void store_var(const Variant &p_var, bool p_full_objects = false);
	Variant get_var(bool p_allow_objects = false) const;

	void set_endian_swap(bool p_swap);
	bool get_endian_swap();

	// Whole-file services on a path; no open file needed.
	String get_md5(const String &p_path) const;
	String get_sha256(const String &p_path) const;
	bool file_exists(const String &p_name) const;
	uint64_t get_modified_time(const String &p_file) const;

	~_File() override;
};

#endif // QV_FILE_BIND_H
