#ifndef QV_FILE_ACCESS_COMPRESSED_H
#define QV_FILE_ACCESS_COMPRESSED_H

// FileAccessCompressed: a file stored as independently compressed blocks of
// a fixed uncompressed size ("QCMP", "QCPF" from scripts, "RSCC" for
// compressed binary resources):
//   magic (4) | mode u32 | block size u32 | total size u32 |
//   N compressed block sizes u32, N = total / block size + 1 |
//   the blocks back to back | the magic again.
// The last block holds total mod block size bytes, so a total that is a
// multiple of the block size (the empty file too) ends in an empty block,
// which readers of stored files expect.
//
// Reading holds one compressed and one uncompressed block and seeks by
// loading the block that holds the position. The header is checked against
// the file's length before anything is sized from it, and a block that does
// not decompress to its exact length is an error (get_error reports
// ERR_FILE_CORRUPT and reads stop), never data. Writing keeps the whole file
// in memory (at most 1 GiB) and writes the container when the accessor is
// closed; a block that fails to compress is reported and nothing is written,
// and get_error answers ERR_FILE_CANT_WRITE after such a close (or one whose
// file refused the bytes), so callers can tell a file that was not saved.
//
// The accessor owns its underlying file while open. One thread at a time.

#include "core/io/compression.h"
#include "core/io/file_access.h"

class FileAccessCompressed : public FileAccess {
public:
	// A store refused whole left nothing of itself in the data, which stays
	// whole: the rest is still stored and written at close, and the error
	// says a store was refused. The file underneath is told too, so a save
	// through a temporary file keeps what the target held.
	void store_refused() override {
		store_was_refused = true;
		if (f) {
			f->store_refused();
		}
	}
	struct ReadBlock {
		int compressed_size; // bytes of the block in the file
		uint64_t offset; // absolute position of those bytes
	};

	// Largest block size a reader accepts (writers use 4096): block sizes,
	// positions inside a block and the block buffer's length are ints, and
	// a larger size would turn negative in them. Anything below is read; an
	// allocation the system refuses fails the open with ERR_OUT_OF_MEMORY.
	static const uint32_t MAX_BLOCK_SIZE = INT32_MAX;
	// Largest amount of data a writer holds.
	static const uint32_t MAX_WRITE_SIZE = 1u << 30;
	// Bound on a block's decompressed size per compressed byte, for every
	// mode (zstd's is the largest: a 4-byte block gives at most 128 KiB).
	static const uint32_t MAX_EXPANSION = 32768;

private:
	Compression::Mode mode = Compression::MODE_ZSTD; // from configure, or the header when reading
	bool writing = false;
	uint32_t write_position = 0;
	uint8_t *write_data = nullptr; // data's bytes while writing
	uint32_t write_capacity = 0; // data's size while writing, a power of two
	uint32_t write_max = 0; // bytes written: the highest position written plus 1
	uint32_t block_size = 0; // uncompressed bytes per block
	mutable bool read_past_end = false; // a read ran into the end of the data
	mutable bool exhausted = false; // the read position has reached read_total
	mutable bool corrupt = false; // a block failed to load; reading has stopped
	Error write_error = OK; // the last close of a writer: whether the container reached the file
	bool store_was_refused = false; // since the open, a store was refused whole (see store_refused)
	mutable Vector<uint8_t> compressed_block; // sized once to the largest block
	mutable uint8_t *read_data = nullptr; // data's bytes while reading
	mutable int current_block = 0; // the block whose bytes data holds
	int block_count = 0; // N
	mutable int current_block_size = 0; // uncompressed bytes of the current block
	mutable int block_position = 0; // read position inside the current block
	Vector<ReadBlock> blocks; // the block table
	uint32_t read_total = 0; // uncompressed size of the whole file
	String magic = "QCMP";
	mutable Vector<uint8_t> data; // writing: everything; reading: the current block
	FileAccess *f = nullptr; // owned while open

	// Loads block p_block from the file's current position; false (and
	// corrupt set) when it is short or does not decompress to its length.
	bool _load_block(int p_block) const;
	// Checks the header fields read so far against the file; false when they lie.
	bool _check_table(uint64_t p_table_pos) const;
	// Compresses every block of the written data into r_out; false on a failure.
	bool _compress_blocks(Vector<Vector<uint8_t>> &r_out) const;
	// Writes the container; false when a block did not compress or the file refused a write.
	bool _write_container();

public:
	// The magic (cut or padded with spaces to 4), the mode and the block size for writing.
	void configure(const String &p_magic, Compression::Mode p_mode = Compression::MODE_ZSTD, int p_block_size = 4096);

	// Takes p_base (positioned after the magic) on success; the caller keeps it on failure.
	Error open_after_magic(FileAccess *p_base);

	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override;
	uint32_t _get_unix_permissions(const String &p_file) override;
	Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override;

	void close() override;
	bool is_open() const override { return f != nullptr; }

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;
	bool eof_reached() const override;

	uint8_t get_8() const override;
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	Error get_error() const override;
	void flush() override;
	void store_8(uint8_t p_dest) override;

	bool file_exists(const String &p_name) override;

	~FileAccessCompressed() override;
};

#endif // QV_FILE_ACCESS_COMPRESSED_H
