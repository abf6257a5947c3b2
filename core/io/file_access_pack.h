#ifndef QV_FILE_ACCESS_PACK_H
#define QV_FILE_ACCESS_PACK_H

// STAND-IN: the part of the pack registry that FileAccess consults (the
// singleton, its disabled switch and its records keyed by the MD5 of the
// path). The pack readers, the directory tree and the packed-file accessor
// come with the pack issue, which replaces this file.
//
// PackedData: registry of the files served from packs. A read-only open
// asks it first (FileAccess::open). Keys are the MD5 digest of the exact
// path text; a record with offset 0 cannot be served. One instance per
// process, made at start-up; written on the main thread only.

#include "core/string/ustring.h"
#include "core/templates/map.h"

class FileAccess;
class PackSource;

class PackedData {
public:
	// The key: the path's MD5 as two little-endian halves, ordered a then b.
	struct PathMD5 {
		uint64_t a = 0;
		uint64_t b = 0;

		bool operator<(const PathMD5 &p_md5) const {
			return a == p_md5.a ? b < p_md5.b : a < p_md5.a;
		}
		bool operator==(const PathMD5 &p_md5) const { return a == p_md5.a && b == p_md5.b; }

		PathMD5() {}
		explicit PathMD5(const String &p_path);
	};

	// One registered file.
	struct PackedFile {
		String pack; // the file holding the bytes
		uint64_t offset = 0; // 0: cannot be served
		uint64_t size = 0;
		uint8_t md5[16] = {};
		PackSource *src = nullptr; // not owned
	};

private:
	static PackedData *singleton;

	Map<PathMD5, PackedFile> files; // one record per registered path
	bool disabled = false; // while set, opens bypass the registry

public:
	static PackedData *get_singleton() { return singleton; }

	// Registers a path (the first registration wins unless p_replace_files).
	void add_path(const String &p_pkg_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src, bool p_replace_files);
	// Whether a record exists for the path, whatever its offset.
	bool has_path(const String &p_path) const;
	// An accessor from the path's source, or null (absent, offset 0, or refused).
	FileAccess *try_open_path(const String &p_path) const;

	void set_disabled(bool p_disabled) { disabled = p_disabled; }
	bool is_disabled() const { return disabled; }

	PackedData();
	~PackedData();
	PackedData(const PackedData &) = delete;
	PackedData &operator=(const PackedData &) = delete;
};

// A reader of one pack format; opens its registered files.
class PackSource {
public:
	// A new accessor reading the record's bytes (owned by the caller), or null.
	virtual FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) = 0;
	virtual ~PackSource() {}
};

#endif // QV_FILE_ACCESS_PACK_H
