#ifndef QV_FILE_ACCESS_ZIP_H
#define QV_FILE_ACCESS_ZIP_H

// ZipArchive: the pack source of ZIP archives named "*.zip" or "*.pcz" (any
// case), from its start only. Listing an archive registers every entry as
// "res://" + its name (folder entries included) and remembers where the
// entry's record sits in the central directory; a record that cannot be
// read ends the listing (reported), the entries before it stay. The
// archive's listing handle stays open while the source lives. Archives are
// read with minizip, always through the engine's own FileAccess, never
// through the file system directly.
//
// FileAccessZip: a read-only accessor over one entry. Each accessor opens
// the archive again, with a handle of its own, and jumps straight to the
// remembered record. minizip has no seek: a seek forward reads and drops
// bytes, a seek backward reopens the entry and skips to the position.
// An entry that cannot be opened is reported and never handed back as an
// open file (the registry's open falls through to the platform).
//
// One instance, created on first use (start-up adds it to the registry
// after the "QVPC" reader); the registry deletes it. No lock: archives are
// listed on one thread while nothing opens entries; opening and reading
// entries from many threads at once is safe, each accessor being alone on
// its own handle.

#include "core/io/file_access_pack.h"

typedef void *unzFile; // minizip's handle

// One archive listed so far.
struct ZipPackage {
	String filename; // as given to try_open_pack
	unzFile zfile = nullptr; // the listing handle
	FileAccess *f = nullptr; // owned; the file the listing handle reads through
};
DECLARE_RELOCATABLE(ZipPackage) // a shared string and two pointers

class ZipArchive : public PackSource {
public:
	// Where one entry is found.
	struct File {
		int package = -1; // index in archives
		uint64_t pos_in_zip_directory = 0; // the entry's record within the central directory
		uint64_t num_of_file = 0; // the entry's number
	};

private:
	static ZipArchive *instance;

	Vector<ZipPackage> archives; // in listing order
	Map<String, File> entries; // by "res://" path; a later archive's entry replaces an earlier one

public:
	// The single instance, created when missing.
	static ZipArchive *get_singleton();

	bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) override;
	FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) override;

	bool file_exists(const String &p_path) const { return entries.has(p_path); }
	// A new handle with the entry open for reading, and the file it reads
	// through (both the caller's, released by close_handle); null when not.
	unzFile get_file_handle(const String &p_file, FileAccess **r_file) const;
	static void close_handle(unzFile p_file, FileAccess *p_access);

	ZipArchive();
	~ZipArchive();
	ZipArchive(const ZipArchive &) = delete;
	ZipArchive &operator=(const ZipArchive &) = delete;
};

class FileAccessZip : public FileAccess {
	unzFile zfile = nullptr; // own handle with the entry open; null when closed
	FileAccess *zfile_access = nullptr; // owned; what zfile reads through
	uint64_t entry_size = 0; // uncompressed length
	bool stored = false; // method 0: no compression
	uint64_t past_end = 0; // where a seek placed a stored entry beyond its end; 0: not there
	mutable bool reached_end = false; // a read found the entry exhausted or came up short

public:
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override { return 0; }
	uint32_t _get_unix_permissions(const String &p_file) override { return 0; }
	Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override { return FAILED; }

	void close() override;
	bool is_open() const override { return zfile != nullptr; }

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	// Uncompressed bytes delivered so far.
	uint64_t get_position() const override;
	uint64_t get_len() const override;
	bool eof_reached() const override;

	uint8_t get_8() const override;
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	Error get_error() const override;
	void flush() override;
	void store_8(uint8_t p_dest) override;

	bool file_exists(const String &p_name) override { return false; }

	// Opens the entry at once (the record is not used: entries are found by path).
	FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file);
	~FileAccessZip();
};

// Moves the entry open on p_file to the uncompressed position p_pos, never
// past its end (FileAccessZip answers a stored entry's position beyond it
// itself). Gives p_pos for a deflated entry, UNZ_OK for a stored one, or
// minizip's error code: UNZ_PARAMERROR without an open entry,
// UNZ_INTERNALERROR for a bzip2 one, or a failed read's. The result is 64
// bits wide, as the position is: cut to an int, a position of 2^31 or more
// would read as an error code.
int64_t unzSeekCurrentFile(unzFile p_file, uint64_t p_pos);

#endif // QV_FILE_ACCESS_ZIP_H
