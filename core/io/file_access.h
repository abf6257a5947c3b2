#ifndef QV_FILE_ACCESS_H
#define QV_FILE_ACCESS_H

// FileAccess: the abstract file accessor through which the engine reads and
// writes every file. A concrete accessor (POSIX file, packed file, memory,
// ...) supplies the pure operations; the base builds the typed, line, token,
// CSV and string operations on them. Accessors are created per access type
// by the creators in create_func (installed by the platform at start-up);
// open() looks read-only opens up in the loaded packs first.
//
// "res://" and "user://" paths map to real paths through fix_path. A mapped
// path never leaves its root: "user://../x" and the like are refused (the
// mapped path is empty, which no accessor opens). Otherwise the system gets
// the path as written, save that a ".." goes with the name before it.
//
// Ownership: whoever creates an accessor owns it and deletes it with
// memdelete (or holds it in a FileAccessRef). Threading: one thread uses an
// accessor at a time; the creator table and the hooks are written during
// start-up only.

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/base/typedefs.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

class FileAccess {
public:
	enum AccessType {
		ACCESS_RESOURCES, // "res://"
		ACCESS_USERDATA, // "user://"
		ACCESS_FILESYSTEM, // plain host paths
		ACCESS_MAX
	};

	enum ModeFlags {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
		WRITE_READ = 7,
	};

	typedef FileAccess *(*CreateFunc)();
	// Returns the real directory behind a path prefix.
	typedef String (*RootFunc)();

	bool double_precision_reals = false; // get_real reads a double and narrows it

private:
	static CreateFunc create_func[ACCESS_MAX]; // creators by access type; null until installed
	static bool backup_save; // plain WRITE opens go through a temporary file (see FileAccessUnix)
	static RootFunc resource_path_func; // installed while project settings exist
	static RootFunc user_data_dir_func; // installed by the OS singleton

	AccessType _access_type = ACCESS_FILESYSTEM;

	template <class T>
	static FileAccess *_create_builtin() {
		return memnew(T);
	}

protected:
	bool endian_swap = false; // multi-byte values big-endian when set

	// The byte collector of the line and token readers: short runs stay in
	// the inline storage, longer ones move to a heap buffer grown by powers
	// of two.
	class CharBuffer {
		char inline_storage[256];
		Vector<char> heap;
		char *buffer = inline_storage; // the storage in use
		int capacity = 256;
		int written = 0;

		bool grow();

	public:
		inline void push_back(char p_byte) {
			if (unlikely(written >= capacity)) {
				ERR_FAIL_COND(!grow());
			}
			buffer[written++] = p_byte;
		}
		// The bytes decoded as UTF-8 (a leading byte-order mark dropped).
		String decode() const;
	};

	// The real path of p_path for this accessor's access type; empty when a
	// "res://" or "user://" path climbs out of its root (reported).
	String fix_path(const String &p_path) const;

public:
	// The primitives behind the static operations; other accessors (packs,
	// containers) call them on the accessors they wrap.
	virtual Error _open(const String &p_path, int p_mode_flags) = 0;
	virtual uint64_t _get_modified_time(const String &p_file) = 0;
	// Permission bits of a path.
	virtual uint32_t _get_unix_permissions(const String &p_file) = 0;
	virtual Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) = 0;

	// Records the access type that fix_path follows.
	virtual void _set_access_type(AccessType p_access);

	virtual void close() = 0;
	virtual bool is_open() const = 0;
	// The path as the caller gave it ("" by default).
	virtual String get_path() const;
	// The real path ("" by default).
	virtual String get_path_absolute() const;

	virtual void seek(uint64_t p_position) = 0;
	// Seeks relative to the end (0 or negative for positions inside).
	virtual void seek_end(int64_t p_position = 0) = 0;
	virtual uint64_t get_position() const = 0;
	virtual uint64_t get_len() const = 0;
	// True only once a read has run into the end.
	virtual bool eof_reached() const = 0;

	// One byte; 0 when the read fails at the end.
	virtual uint8_t get_8() const = 0;
	// The typed reads combine narrower ones, low half first unless swapped.
	virtual uint16_t get_16() const;
	virtual uint32_t get_32() const;
	virtual uint64_t get_64() const;
	virtual float get_float() const;
	virtual double get_double() const;
	virtual float get_real() const;

	// Up to p_length bytes; the number stored.
	virtual int get_buffer(uint8_t *p_dst, int p_length) const;
	// Bytes up to LF or 0 (not kept), CR dropped, decoded as UTF-8.
	virtual String get_line() const;
	// The next run of bytes above 32, decoded as UTF-8.
	virtual String get_token() const;
	// One CSV record (spanning lines while a quote is open), split at p_delim.
	virtual Vector<String> get_csv_line(const String &p_delim = ",") const;
	// From the current position to get_len(), decoded as UTF-8.
	virtual String get_as_utf8_string() const;

	virtual void set_endian_swap(bool p_swap);
	inline bool get_endian_swap() const { return endian_swap; }

	virtual Error get_error() const = 0;
	virtual void flush() = 0;

	virtual void store_8(uint8_t p_dest) = 0;
	virtual void store_16(uint16_t p_dest);
	virtual void store_32(uint32_t p_dest);
	virtual void store_64(uint64_t p_dest);
	virtual void store_float(float p_dest);
	virtual void store_double(double p_dest);
	virtual void store_real(float p_real);

	// The UTF-8 bytes, no terminator.
	virtual void store_string(const String &p_string);
	// As store_string, whole or not at all: ERR_OUT_OF_MEMORY, with nothing
	// stored, when the allocator refuses the bytes (the conversion reported
	// it), where store_string stores nothing and a writer would go on
	// without the piece. As a text sink, p_file is the FileAccess.
	static Error store_string_whole(void *p_file, const String &p_string);
	// The UTF-8 bytes and a LF.
	virtual void store_line(const String &p_line);
	// The values joined by p_delim, quoted where needed, and a LF.
	virtual void store_csv_line(const Vector<String> &p_values, const String &p_delim = ",");
	// 32-bit byte length, then the UTF-8 bytes.
	virtual void store_pascal_string(const String &p_string);
	virtual String get_pascal_string();

	virtual void store_buffer(const uint8_t *p_src, int p_length);
	// A store memory refused the bytes of (reported): none of it was
	// stored, and get_error answers the accessor's failed write from then
	// on, as for a write the file refused. The accessors that keep no such
	// state ignore it.
	virtual void store_refused() {}

	// Whether a file exists at p_name (not a directory).
	virtual bool file_exists(const String &p_name) = 0;
	// Opens this accessor again (on another path or mode).
	virtual Error reopen(const String &p_path, int p_mode_flags);

	virtual ~FileAccess() {}

	/* Creation and whole-file operations */

	// A new closed accessor of that type.
	static FileAccess *create(AccessType p_access);
	// A new closed accessor of the type the path's prefix names.
	static FileAccess *create_for_path(const String &p_path);
	// An open accessor, or null; packs serve read-only opens first.
	static FileAccess *open(const String &p_path, int p_mode_flags, Error *r_error = nullptr);
	static bool exists(const String &p_name);
	// Modification time in seconds since the epoch; 0 for a packed path.
	static uint64_t get_modified_time(const String &p_file);
	static Error set_unix_permissions(const String &p_file, uint32_t p_permissions);
	// Lowercase hex digests of the file's contents; "" when it cannot be read.
	static String get_md5(const String &p_file);
	static String get_sha256(const String &p_file);
	// The whole file (empty, reported, when it cannot be opened).
	static Vector<uint8_t> get_file_as_array(const String &p_path, Error *r_error = nullptr);

	static void set_backup_save(bool p_enable) { backup_save = p_enable; }
	static bool is_backup_save_enabled() { return backup_save; }

	// Installs T's creator for an access type.
	template <class T>
	static void make_default(AccessType p_access) {
		create_func[p_access] = _create_builtin<T>;
	}
	static void set_create_func(AccessType p_access, CreateFunc p_func) { create_func[p_access] = p_func; }
	static CreateFunc get_create_func(AccessType p_access) { return create_func[p_access]; }

	/* Where "res://" and "user://" lead */

	// The project settings install the first while they exist (without it
	// "res://" is left as it is); the OS singleton installs the second.
	static void set_resource_path_func(RootFunc p_func) { resource_path_func = p_func; }
	static void set_user_data_dir_func(RootFunc p_func) { user_data_dir_func = p_func; }
	static RootFunc get_resource_path_func() { return resource_path_func; }
	static RootFunc get_user_data_dir_func() { return user_data_dir_func; }
	// Whether "res://" is mapped at all, and to what.
	static bool has_resource_path() { return resource_path_func != nullptr; }
	static String get_resource_path();
	static String get_user_data_dir();

	// p_rest ("a/b", "../c") resolved below p_root; "." and ".." are resolved
	// and separators merged. False when a ".." climbs above p_root.
	static bool resolve_below(const String &p_root, const String &p_rest, String &r_path);
	// p_rest ("a/b", "a/../c") below p_root (p_root + "/" + the rest, or the
	// rest alone when p_root is empty) as it is written, but for each ".."
	// taken out together with the name it steps out of. False when a ".."
	// has no name left to step out of: it would climb above p_root.
	static bool map_below(const String &p_root, const String &p_rest, String &r_path);
	// Whether p_path is p_root or lies below it, compared by whole components.
	static bool is_path_below(const String &p_path, const String &p_root);
	AccessType get_access_type() const { return _access_type; }
};

// Scoped owner of one accessor (or none); deletes it when it goes.
class FileAccessRef {
	FileAccess *f;

public:
	FileAccess *operator->() { return f; }
	operator bool() const { return f != nullptr; }
	FileAccess *get() const { return f; }

	explicit FileAccessRef(FileAccess *p_f) :
			f(p_f) {}
	~FileAccessRef();
	FileAccessRef(const FileAccessRef &) = delete;
	FileAccessRef &operator=(const FileAccessRef &) = delete;
};

#endif // QV_FILE_ACCESS_H
