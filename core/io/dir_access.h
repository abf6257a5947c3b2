#ifndef QV_DIR_ACCESS_H
#define QV_DIR_ACCESS_H

// DirAccess: the abstract directory accessor: listing, drives, a current
// directory of its own, making, renaming and removing. Concrete accessors
// (POSIX directories, the pack tree) supply the pure operations; the base
// builds recursive creation, file copy and recursive erasure on them.
// Accessors are created per access type by the creators in create_func.
//
// "res://" and "user://" map to real paths through fix_path and never leave
// their root (see FileAccess::fix_path). Recursive erasure never goes
// through a symbolic link: a link is removed as a link.
//
// Ownership: the creator's caller owns the accessor (memdelete or a
// DirAccessRef). Threading: one thread uses an accessor at a time; the
// creator table is written at start-up and when a pack is loaded.

#include "core/base/memory.h"
#include "core/string/ustring.h"

class DirAccess {
public:
	enum AccessType {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
		ACCESS_MAX
	};

	typedef DirAccess *(*CreateFunc)();

private:
	static CreateFunc create_func[ACCESS_MAX]; // creators by access type; null until installed

	AccessType _access_type = ACCESS_FILESYSTEM;

	template <class T>
	static DirAccess *_create_builtin() {
		return memnew(T);
	}

protected:
	// The real path of p_path for this accessor's access type (only the
	// leading prefix is mapped, backslashes stay); empty when the path
	// climbs out of its root (reported).
	String fix_path(const String &p_path) const;
	// As fix_path; false when the path climbs out of its root.
	bool fix_path_checked(const String &p_path, String &r_path) const;
	// The directory "res://" or "user://" stands for; empty without one.
	String get_root() const;

public:
	// Starts listing the current directory.
	virtual Error list_dir_begin() = 0;
	// The next entry's name; "" when the listing is exhausted.
	virtual String get_next() = 0;
	// Whether the entry last returned is a directory (following links).
	virtual bool current_is_dir() const = 0;
	virtual bool current_is_hidden() const = 0;
	// Whether the entry last returned is a symbolic link (false by default).
	virtual bool current_is_link() const { return false; }
	virtual void list_dir_end() = 0;

	virtual int get_drive_count() = 0;
	virtual String get_drive(int p_drive) = 0;
	// Index of the first drive the current directory begins with, else 0.
	virtual int get_current_drive();
	virtual bool drives_are_shortcuts();

	virtual Error change_dir(String p_dir) = 0;
	virtual String get_current_dir() = 0;
	virtual String get_current_dir_without_drive();
	virtual Error make_dir(String p_dir) = 0;
	// Makes every missing level of the path.
	virtual Error make_dir_recursive(String p_dir);
	// Removes everything below the current directory; the directory stays.
	virtual Error erase_contents_recursive();

	virtual bool file_exists(String p_file) = 0;
	virtual bool dir_exists(String p_dir) = 0;
	virtual uint64_t get_space_left() = 0;

	// Copies one file (the source may be packed); p_chmod_flags -1 keeps the
	// permissions the file layer gives the new file.
	virtual Error copy(String p_from, String p_to, int p_chmod_flags = -1);
	virtual Error rename(String p_from, String p_to) = 0;
	virtual Error remove(String p_name) = 0;
	virtual String get_filesystem_type() const = 0;
	// The file a write to p_path reaches: for a symbolic link to an existing
	// file, that file's absolute path; any other path as given.
	virtual String resolve_link(String p_path) { return p_path; }

	virtual ~DirAccess() {}

	/* Creation */

	// A new accessor of that type, or null when none is registered.
	static DirAccess *create(AccessType p_access);
	static DirAccess *create_for_path(const String &p_path);
	// An accessor positioned in p_path, or null.
	static DirAccess *open(const String &p_path, Error *r_error = nullptr);

	template <class T>
	static void make_default(AccessType p_access) {
		create_func[p_access] = _create_builtin<T>;
	}
	static void set_create_func(AccessType p_access, CreateFunc p_func) { create_func[p_access] = p_func; }
	static CreateFunc get_create_func(AccessType p_access) { return create_func[p_access]; }

	AccessType get_access_type() const { return _access_type; }
};

// Scoped owner of one directory accessor (or none); deletes it when it goes.
class DirAccessRef {
	DirAccess *d;

public:
	DirAccess *operator->() { return d; }
	operator bool() const { return d != nullptr; }
	DirAccess *get() const { return d; }

	explicit DirAccessRef(DirAccess *p_da) :
			d(p_da) {}
	~DirAccessRef();
	DirAccessRef(const DirAccessRef &) = delete;
	DirAccessRef &operator=(const DirAccessRef &) = delete;
};

#endif // QV_DIR_ACCESS_H
