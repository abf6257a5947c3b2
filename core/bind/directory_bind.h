#ifndef QV_DIRECTORY_BIND_H
#define QV_DIRECTORY_BIND_H

// _Directory: the directory object scripts create (Directory): listing a
// folder, moving between folders, making, copying, renaming and removing
// files and folders, existence tests, drives and free space. It always holds
// one accessor, made for "res://" when the object is made; open replaces it
// only on success. An operation given an absolute path runs on a temporary
// accessor for that path's root, so "user://" or a host path works whatever
// folder the object has open.
//
// In a packed game "res://" is read-only: the pack's accessor refuses
// changes. One thread at a time.

#include "core/object/reference.h"

class DirAccess;

class _Directory : public Reference {
	QVCLASS(_Directory, Reference);

	DirAccess *d; // owned; null only when the platform has no accessor for "res://"
	bool _list_skip_navigational = false; // written by list_dir_begin only
	bool _list_skip_hidden = false; // written by list_dir_begin only

protected:
	static void _bind_methods();

public:
	Error open(const String &p_path);

	Error list_dir_begin(bool p_skip_navigational = false, bool p_skip_hidden = false);
	String get_next();
	bool current_is_dir() const;
	void list_dir_end();

	int get_drive_count();
	String get_drive(int p_drive);
	int get_current_drive();

	Error change_dir(String p_dir);
	String get_current_dir();
	Error make_dir(String p_dir);
	Error make_dir_recursive(String p_dir);

	bool file_exists(String p_file);
	bool dir_exists(String p_dir);

	// Free bytes, rounded down to whole KiB.
	int64_t get_space_left();

	Error copy(String p_from, String p_to);
	Error rename(String p_from, String p_to);
	Error remove(String p_name);

	_Directory();
	~_Directory() override;
};

#endif // QV_DIRECTORY_BIND_H
