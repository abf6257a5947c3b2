#ifndef QV_FILE_ACCESS_PACK_H
#define QV_FILE_ACCESS_PACK_H

// PackedData: the process-wide registry of the files that loaded packs
// offer. Every read-only open asks it first (FileAccess::open); a registered
// path is served by the pack source that listed it. Records are keyed by the
// MD5 of the exact path text (no folding, no simplification), so a path is
// found only as it was registered; a record with offset 0 cannot be served.
// Beside the
// records the registry keeps a tree of the registered folders, which only
// DirAccessPack reads.
//
// Records and the tree only grow. A path with an empty, "." or ".."
// component is registered and served by its exact text, but left out of
// the tree (a trailing "/" is allowed there: folder entries of archives),
// so the tree never holds such names: a folder named "" would end every
// listing loop (the empty name is the end of a listing) before the names
// after it, and folders named "." or ".." would be walked without end by a
// recursive listing.
//
// Pack sources (PackSource) read one pack format each and are asked in the
// order added; the registry owns them. PackedSourcePCK, added first by the
// constructor, reads the engine's own "QVPC" pack: a file of its own, or
// appended to another file (the executable) and found through the 12-byte
// trailer at the end (u64 pack size, then the magic again). Every size and
// offset in a pack is checked against the real file length before use, and
// the whole file table before any file is registered: a damaged pack
// registers nothing and says why.
//
// Threading: no lock. Packs are added on one thread while nothing opens
// files; lookups from many threads at once only read.

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/string/ustring.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"

class PackSource;

class PackedData {
public:
	// The key: the path's MD5 as two little-endian halves, ordered a then b.
	struct PathMD5 {
		uint64_t a = 0; // digest bytes 0-7
		uint64_t b = 0; // digest bytes 8-15

		bool operator<(const PathMD5 &p_md5) const {
			return a == p_md5.a ? b < p_md5.b : a < p_md5.a;
		}
		bool operator==(const PathMD5 &p_md5) const { return a == p_md5.a && b == p_md5.b; }

		PathMD5() {}
		explicit PathMD5(const String &p_path);
	};

	// One registered file; every accessor opened on it takes a copy.
	struct PackedFile {
		String pack; // the file holding the bytes (the executable for an embedded pack)
		uint64_t offset = 0; // first byte within pack; 0: cannot be served
		uint64_t size = 0;
		uint8_t md5[16] = {}; // as the pack states it, never checked
		PackSource *src = nullptr; // serves the file; not owned
	};

	// One folder of the tree; the root (no parent, empty name) is "res://".
	struct PackedDir {
		PackedDir *parent = nullptr;
		String name;
		Map<String, PackedDir *> subdirs; // owned
		Set<String> files; // names of the files directly inside
	};

private:
	static PackedData *singleton;

	Map<PathMD5, PackedFile> files; // one record per registered path
	Vector<PackSource *> sources; // owned; asked in this order
	PackedDir *root = nullptr; // owned
	bool disabled = false; // while set, FileAccess::open bypasses the registry

	void _add_to_tree(const String &p_tree_path);
	static void _free_packed_dirs(PackedDir *p_dir);

public:
	static PackedData *get_singleton() { return singleton; }

	// Takes ownership of a source, asked after those added before.
	void add_pack_source(PackSource *p_source);
	// Offers the pack to each source in turn; true when one took it (the
	// sources after it are not asked). The sources report their refusals.
	bool add_pack(const String &p_path, bool p_replace_files, uint64_t p_offset);
	// Registers one file (the first registration wins unless p_replace_files).
	void add_path(const String &p_pkg_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src, bool p_replace_files);
	// An accessor from the path's source, or null (absent, offset 0, or refused).
	FileAccess *try_open_path(const String &p_path) const;
	// Whether a record exists for the path, whatever its offset.
	bool has_path(const String &p_path) const;

	// The folder tree, for DirAccessPack.
	PackedDir *get_root() const { return root; }

	void set_disabled(bool p_disabled) { disabled = p_disabled; }
	bool is_disabled() const { return disabled; }

	PackedData();
	~PackedData();
	PackedData(const PackedData &) = delete;
	PackedData &operator=(const PackedData &) = delete;
};

// A reader of one pack format.
class PackSource {
public:
	// Reads the pack whose header begins at p_offset and registers its files
	// with PackedData::add_path; false (silently) when the file is not of
	// this format, or (reported) when the pack is refused.
	virtual bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) = 0;
	// A new accessor reading the record's bytes (owned by the caller), or null.
	virtual FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) = 0;
	virtual ~PackSource() {}
};

// The reader of "QVPC" packs. No state of its own.
class PackedSourcePCK : public PackSource {
public:
	static const uint32_t MAGIC = 0x43505651; // "QVPC" read as a little-endian u32
	static const uint32_t FORMAT_VERSION = 1;
	static const uint32_t VERSION_MAJOR = 3; // the newest engine version whose packs load
	static const uint32_t VERSION_MINOR = 2;
	static const uint32_t VERSION_PATCH = 4;
	static const int HEADER_SIZE = 88; // magic, 4 versions, 16 reserved words, file count
	static const int ENTRY_FIXED_SIZE = 36; // path length, data offset, data size, MD5
	static const int TRAILER_SIZE = 12; // pack size, magic

	bool try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) override;
	FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) override;
};

// A read-only window onto one packed file's bytes, through an accessor of
// its own on the pack file. Reads advance the position by the requested
// count even when cut short, so after a short read the position lies past
// the length and eof stays set until a seek. Writes are refused.
class FileAccessPack : public FileAccess {
	PackedData::PackedFile pf; // copy of the record
	mutable uint64_t pos = 0; // read position within the file
	mutable bool eof = false;
	uint64_t start = 0; // where the data starts in the pack file, at most its length
	uint64_t held = 0; // bytes of the data the pack file holds, at most the record's size
	FileAccess *f = nullptr; // owned; open on pf.pack, null when the pack could not be opened

public:
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override { return 0; }
	uint32_t _get_unix_permissions(const String &p_file) override { return 0; }
	Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override { return FAILED; }

	void close() override;
	bool is_open() const override;

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override { return pos; }
	uint64_t get_len() const override { return pf.size; }
	bool eof_reached() const override { return eof; }

	uint8_t get_8() const override;
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	void set_endian_swap(bool p_swap) override;

	Error get_error() const override { return eof ? ERR_FILE_EOF : OK; }
	void flush() override;
	void store_8(uint8_t p_dest) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override { return false; }

	// Opens the pack file and moves to the record's first byte.
	FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file);
	~FileAccessPack();
};

// The directory accessor of "res://" once a pack has loaded: walks and
// lists the registry's folder tree, read-only. The tree only grows, so the
// current folder stays valid while the registry lives.
class DirAccessPack : public DirAccess {
	PackedData::PackedDir *current; // not owned
	List<String> list_dirs; // listing: folder names not yet returned
	List<String> list_files; // listing: file names not yet returned
	bool cdir = false; // the last name returned was a folder

public:
	Error list_dir_begin() override;
	String get_next() override;
	bool current_is_dir() const override { return cdir; }
	bool current_is_hidden() const override { return false; }
	void list_dir_end() override;

	int get_drive_count() override { return 0; }
	String get_drive(int p_drive) override { return String(); }

	Error change_dir(String p_dir) override;
	String get_current_dir() override;
	Error make_dir(String p_dir) override { return ERR_UNAVAILABLE; }

	// Only names directly in the current folder are found.
	bool file_exists(String p_file) override;
	bool dir_exists(String p_dir) override;
	uint64_t get_space_left() override { return 0; }

	Error rename(String p_from, String p_to) override { return ERR_UNAVAILABLE; }
	Error remove(String p_name) override { return ERR_UNAVAILABLE; }
	String get_filesystem_type() const override { return "PCK"; }

	DirAccessPack();
	~DirAccessPack();
};

#endif // QV_FILE_ACCESS_PACK_H
