/*
 * Carries script calls on folders over to a DirAccess, adding a null guard, a filter over listings
 * and a choice of accessor by path. Relative paths run on the held accessor, so open and
 * change_dir decide where they land; the operations that go through _on_path give an absolute path
 * a short-lived accessor and leave the held one where it was. A listing runs in order:
 * list_dir_begin stores the two skip flags, get_next applies them, list_dir_end closes it.
 */
#include "core/bind/directory_bind.h"

#include "core/io/dir_access.h"
#include "core/io/file_access.h"
#include "core/object/class_db.h"

_Directory::_Directory() :
		d(DirAccess::create(DirAccess::ACCESS_RESOURCES)) {}

_Directory::~_Directory() {
	if (d) {
		memdelete(d);
	}
}

// Runs p_op on the held accessor for a relative path, or on a temporary
// accessor for the root an absolute path names (not moved anywhere: the
// path goes to it unchanged); p_none when no accessor can be made.
template <class R, class F>
static R _on_path(DirAccess *p_held, const String &p_path, R p_none, F p_op) {
	// R is deduced from p_none alone, so what p_op returns must convert to that type:
	// ERR_CANT_CREATE makes it Error, false makes it bool.
	if (!p_path.is_abs_path()) {
		return p_op(p_held);
	}
	DirAccessRef temp(DirAccess::create_for_path(p_path));
	ERR_FAIL_COND_V(!temp, p_none);
	return p_op(temp.get());
}

Error _Directory::open(const String &p_path) {
	Error err;
	DirAccess *alt = DirAccess::open(p_path, &err);
	if (!alt) {
		return err; // the folder held before stays, listing and all
	}
	// The old accessor goes only now that alt is known to be good. The skip flags stay as they
	// were until the next list_dir_begin writes them.
	if (d) {
		memdelete(d);
	}
	d = alt;
	return OK;
}

Error _Directory::list_dir_begin(bool p_skip_navigational, bool p_skip_hidden) {
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	_list_skip_navigational = p_skip_navigational;
	_list_skip_hidden = p_skip_hidden;
	return d->list_dir_begin();
}

String _Directory::get_next() {
	ERR_FAIL_COND_V(!d, "");
	String next = d->get_next();
	// The empty name is tested first because it ends the listing: no skip test runs on it, and the
	// loop stops there. With p_skip_navigational set, the entries ".", ".." and "a" give "a" on
	// the first call. The accessor is then still on the entry returned, so current_is_dir answers
	// for that one.
	while (next != "" && ((_list_skip_navigational && (next == "." || next == "..")) || (_list_skip_hidden && d->current_is_hidden()))) {
		next = d->get_next();
	}
	return next;
}

bool _Directory::current_is_dir() const {
	ERR_FAIL_COND_V(!d, false);
	return d->current_is_dir();
}

void _Directory::list_dir_end() {
	ERR_FAIL_COND(!d);
	d->list_dir_end();
}

int _Directory::get_drive_count() {
	ERR_FAIL_COND_V(!d, 0);
	return d->get_drive_count();
}

String _Directory::get_drive(int p_drive) {
	ERR_FAIL_COND_V(!d, "");
	return d->get_drive(p_drive);
}

int _Directory::get_current_drive() {
	ERR_FAIL_COND_V(!d, 0);
	return d->get_current_drive();
}

Error _Directory::change_dir(String p_dir) {
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	return d->change_dir(p_dir);
}

String _Directory::get_current_dir() {
	ERR_FAIL_COND_V(!d, "");
	return d->get_current_dir();
}

Error _Directory::make_dir(String p_dir) {
	// An object without a held accessor refuses absolute paths too, although those would run on a
	// temporary one.
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	return _on_path(d, p_dir, ERR_CANT_CREATE, [&p_dir](DirAccess *p_da) { return p_da->make_dir(p_dir); });
}

Error _Directory::make_dir_recursive(String p_dir) {
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	return _on_path(d, p_dir, ERR_CANT_CREATE, [&p_dir](DirAccess *p_da) { return p_da->make_dir_recursive(p_dir); });
}

bool _Directory::file_exists(String p_file) {
	ERR_FAIL_COND_V(!d, false);
	// A relative name is looked up by the held accessor; an absolute one goes to FileAccess, so no
	// temporary DirAccess is made.
	if (!p_file.is_abs_path()) {
		return d->file_exists(p_file);
	}
	return FileAccess::exists(p_file);
}

bool _Directory::dir_exists(String p_dir) {
	ERR_FAIL_COND_V(!d, false);
	return _on_path(d, p_dir, false, [&p_dir](DirAccess *p_da) { return p_da->dir_exists(p_dir); });
}

// 5000 free bytes come back as 5000 / 1024 = 4 whole KiB, that is 4096.
int64_t _Directory::get_space_left() {
	ERR_FAIL_COND_V(!d, 0);
	// The whole figure: scripts' integers have 64 bits, and a disk with more
	// than 2 GiB free is the common case.
	return (int64_t)((d->get_space_left() / 1024) * 1024);
}

Error _Directory::copy(String p_from, String p_to) {
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	return d->copy(p_from, p_to);
}

Error _Directory::rename(String p_from, String p_to) {
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	// p_from alone picks the accessor, and p_to goes to that same one whatever root it names.
	return _on_path(d, p_from, ERR_CANT_CREATE, [&p_from, &p_to](DirAccess *p_da) {
		if (!p_da->file_exists(p_from)) {
			_err_print_error("rename", __FILE__, __LINE__, "Condition \"!d->file_exists(p_from)\" is true. Returned: ERR_DOES_NOT_EXIST");
			return ERR_DOES_NOT_EXIST;
		}
		return p_da->rename(p_from, p_to);
	});
}

Error _Directory::remove(String p_name) {
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	return _on_path(d, p_name, FAILED, [&p_name](DirAccess *p_da) { return p_da->remove(p_name); });
}

void _Directory::_bind_methods() {
	ClassDB::bind_method("open", &_Directory::open);
	// The two trailing values are the defaults of the skip flags for scripts; they repeat those in
	// the header, so change both together.
	ClassDB::bind_method("list_dir_begin", &_Directory::list_dir_begin, false, false);
	ClassDB::bind_method("get_next", &_Directory::get_next);
	ClassDB::bind_method("current_is_dir", &_Directory::current_is_dir);
	ClassDB::bind_method("list_dir_end", &_Directory::list_dir_end);
	ClassDB::bind_method("get_drive_count", &_Directory::get_drive_count);
	ClassDB::bind_method("get_drive", &_Directory::get_drive);
	ClassDB::bind_method("get_current_drive", &_Directory::get_current_drive);
	ClassDB::bind_method("change_dir", &_Directory::change_dir);
	ClassDB::bind_method("get_current_dir", &_Directory::get_current_dir);
	ClassDB::bind_method("make_dir", &_Directory::make_dir);
	ClassDB::bind_method("make_dir_recursive", &_Directory::make_dir_recursive);
	ClassDB::bind_method("file_exists", &_Directory::file_exists);
	ClassDB::bind_method("dir_exists", &_Directory::dir_exists);
	ClassDB::bind_method("get_space_left", &_Directory::get_space_left);
	ClassDB::bind_method("copy", &_Directory::copy);
	ClassDB::bind_method("rename", &_Directory::rename);
	ClassDB::bind_method("remove", &_Directory::remove);
}
