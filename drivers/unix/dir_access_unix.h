#ifndef QV_DIR_ACCESS_UNIX_H
#define QV_DIR_ACCESS_UNIX_H

// DirAccessUnix: the directory accessor for the host file system, on POSIX
// calls. Its current directory is its own (never the process's working
// directory, which other threads and child processes share): change_dir
// only checks the target and records it, an absolute argument as given and
// a relative one joined to the current directory and simplified.
//
// For "res://" and "user://" accessors the current directory stays inside
// the root, compared by whole path components: a step that would leave it
// is dropped (the accessor stays where it was), and an accessor that is not
// inside its root yet refuses it with an error. get_current_dir reports such
// directories in "res://" / "user://" form.
//
// Drives: file systems mounted under /media, /mnt, /home and /run/media,
// the home directory and the desktop's bookmarked folders, sorted.
// One thread uses an accessor at a time.

#include "core/io/dir_access.h"
#include "core/templates/list.h"

#include <dirent.h>

class DirAccessUnix : public DirAccess {
	DIR *dir_stream = nullptr; // the running listing, or null
	String current_dir; // absolute path, an absolute argument's "." and ".." kept
	bool _cisdir = false; // the last entry is a directory (links followed)
	bool _cishidden = false; // the last entry is hidden
	bool _cislink = false; // the last entry is a symbolic link

	// The root of this accessor's paths as an absolute simplified path; empty without one.
	String _real_root() const;
	// p_path made absolute against the process's working directory.
	static String _absolute(const String &p_path);
	// An argument joined to p_base when relative, then mapped; empty when refused.
	String _resolve(const String &p_path, const String &p_base) const;
	// A "res://" or "user://" path the root mapping accepted, as the root's
	// text followed by the rest unsimplified.
	String _mapped_as_given(const String &p_path) const;
	// Fills the list of drives afresh.
	void _get_drives(List<String> *r_list);

protected:
	// An entry name decoded from UTF-8.
	virtual String fix_unicode_name(const char *p_name) const;
	// A name beginning with "." other than "." and "..".
	virtual bool is_hidden(const String &p_name);

public:
	virtual Error list_dir_begin() override;
	virtual String get_next() override;
	virtual bool current_is_dir() const override;
	virtual bool current_is_hidden() const override;
	virtual bool current_is_link() const override;
	virtual void list_dir_end() override;

	virtual int get_drive_count() override;
	virtual String get_drive(int p_drive) override;
	virtual bool drives_are_shortcuts() override;

	virtual Error change_dir(String p_dir) override;
	virtual String get_current_dir() override;
	virtual Error make_dir(String p_dir) override;

	virtual bool file_exists(String p_file) override;
	virtual bool dir_exists(String p_dir) override;
	virtual uint64_t get_space_left() override;

	virtual Error rename(String p_path, String p_new_path) override;
	// A directory goes only when empty; a link goes as a link.
	virtual Error remove(String p_path) override;
	virtual String get_filesystem_type() const override;
	virtual String resolve_link(String p_path) override;

	virtual uint64_t get_modified_time(String p_file);

	DirAccessUnix();
	virtual ~DirAccessUnix();
};

#endif // QV_DIR_ACCESS_UNIX_H
