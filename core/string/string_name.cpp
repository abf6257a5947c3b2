#include "core/string/string_name.h"

#include "core/base/mutex.h"
#include "core/base/os_core.h"
#include "core/string/print_string.h"

#include <cstdio>
#include <cstring>

StringName::_Data *StringName::_table[STRING_TABLE_LEN];
Mutex *StringName::lock = nullptr;
bool StringName::configured = false;
bool StringName::cleaned_up = false;

StaticCString StaticCString::create(const char *p_ptr) {
	StaticCString scs;
	scs.ptr = p_ptr;
	return scs;
}

/* Table set-up and clean-up */

void StringName::setup() {
	// Checked before the lock is made, so a second call keeps the lock that guards the table.
	ERR_FAIL_COND(configured);
	lock = Mutex::create(true);
	for (int i = 0; i < STRING_TABLE_LEN; i++) {
		_table[i] = nullptr;
	}
	configured = true;
}

void StringName::cleanup() {
	if (lock) {
		lock->lock();
	}

	int lost_strings = 0;
	for (int i = 0; i < STRING_TABLE_LEN; i++) {
		while (_table[i]) {
			_Data *d = _table[i];
			lost_strings++;
			if (OSCore::get_singleton() && OSCore::get_singleton()->is_stdout_verbose()) {
				print_line("Orphan StringName: " + d->get_name());
			}
			_table[i] = _table[i]->next;
			memdelete(d);
		}
	}
	if (lost_strings) {
		char buf[96];
		snprintf(buf, sizeof(buf), "StringName: %d unclaimed string names at exit.", lost_strings);
		print_verbose(buf);
	}
	cleaned_up = true;

	if (lock) {
		Mutex *m = lock;
		lock = nullptr;
		m->unlock();
		memdelete(m);
	}
}

/* Release and copy */

void StringName::unref() {
	ERR_FAIL_COND(!configured);
	if (unlikely(cleaned_up)) {
		_data = nullptr; // the table and its entries are gone
		return;
	}

	if (_data && _data->refcount.unref()) {
		// The count reached 0 before the lock: an interning thread may meanwhile
		// find this entry, fail to take it and put a fresh one at the bucket head.
		MutexLock mlock(lock);

		if (_data->prev) {
			_data->prev->next = _data->next;
		} else {
			if (_table[_data->idx] != _data) {
				ERR_PRINT("BUG!");
			}
			_table[_data->idx] = _data->next;
		}

		if (_data->next) {
			_data->next->prev = _data->prev;
		}
		memdelete(_data);
	}

	_data = nullptr;
}

void StringName::operator=(const StringName &p_name) {
	if (this == &p_name) {
		return;
	}

	unref();

	if (p_name._data && p_name._data->refcount.ref()) {
		_data = p_name._data;
	}
}

StringName::StringName(const StringName &p_name) {
	_data = nullptr;

	ERR_FAIL_COND(!configured);
	if (unlikely(cleaned_up)) {
		return;
	}

	if (p_name._data && p_name._data->refcount.ref()) {
		_data = p_name._data;
	}
}

/* Interning */

// Whether an entry's text equals a widened C string.
static QV_FORCE_INLINE bool _entry_equals(const char *p_cname, const String &p_name, const char *p_text) {
	if (p_cname) {
		return strcmp(p_cname, p_text) == 0; // both sides widen alike, so bytes decide
	}
	return p_name == p_text;
}

// Whether an entry's text equals a String.
static QV_FORCE_INLINE bool _entry_equals(const char *p_cname, const String &p_name, const String &p_text) {
	if (p_cname) {
		return p_text == p_cname;
	}
	return p_name == p_text;
}

StringName::_Data *StringName::_intern(const char *p_cstr, const String *p_str, bool p_static) {
	MutexLock mlock(lock);

	const uint32_t hash = p_str ? p_str->hash() : String::hash(p_cstr);
	const uint32_t idx = hash & STRING_TABLE_MASK;

	_Data *d = _table[idx];
	while (d) {
		if (d->hash == hash && (p_str ? _entry_equals(d->cname, d->name, *p_str) : _entry_equals(d->cname, d->name, p_cstr))) {
			break;
		}
		d = d->next;
	}

	if (d && d->refcount.ref()) {
		return d;
	}
	// No entry, or it is dying (its count reached 0): a fresh one goes to the bucket head.

	d = memnew(_Data);
	ERR_FAIL_NULL_V(d, nullptr); // refused (reported): the entry would be filled through null
	if (p_static) {
		d->cname = p_cstr;
	} else if (p_str) {
		d->name = *p_str; // shares the buffer
	} else {
		d->name = p_cstr;
	}
	d->refcount.init();
	d->hash = hash;
	d->idx = idx;
	d->next = _table[idx];
	d->prev = nullptr;
	if (_table[idx]) {
		_table[idx]->prev = d;
	}
	_table[idx] = d;
	return d;
}

StringName::StringName(const char *p_name) {
	_data = nullptr;

	ERR_FAIL_COND(!configured);

	if (!p_name || p_name[0] == 0) {
		return; // the empty name
	}
	_data = _intern(p_name, nullptr, false);
}

StringName::StringName(const StaticCString &p_static_string) {
	_data = nullptr;

	ERR_FAIL_COND(!configured);

	ERR_FAIL_COND(!p_static_string.ptr || !p_static_string.ptr[0]);

	_data = _intern(p_static_string.ptr, nullptr, true);
}

StringName::StringName(const String &p_name) {
	_data = nullptr;

	ERR_FAIL_COND(!configured);

	if (p_name.empty()) {
		return;
	}
	_data = _intern(nullptr, &p_name, false);
}

StringName _scs_create(const char *p_chr) {
	return (p_chr[0] ? StringName(StaticCString::create(p_chr)) : StringName());
}

/* Comparison and text */

bool StringName::operator==(const char *p_name) const {
	if (!_data) {
		return (p_name[0] == 0);
	}
	return _entry_equals(_data->cname, _data->name, p_name);
}

bool StringName::operator==(const String &p_name) const {
	if (!_data) {
		return p_name.empty();
	}
	return _entry_equals(_data->cname, _data->name, p_name);
}

StringName::operator String() const {
	if (_data) {
		return _data->get_name();
	}
	return String();
}

bool StringName::AlphCompare::operator()(const StringName &l, const StringName &r) const {
	// Each side is either 8-bit static text (bytes read as signed) or String units.
	const char *l_cname = l._data ? l._data->cname : "";
	const char *r_cname = r._data ? r._data->cname : "";
	const CharType *l_units = (l._data && !l_cname) ? l._data->name.c_str() : nullptr;
	const CharType *r_units = (r._data && !r_cname) ? r._data->name.c_str() : nullptr;

	for (int i = 0;; i++) {
		const int32_t lc = l_units ? (int32_t)l_units[i] : (int32_t)(int8_t)l_cname[i];
		const int32_t rc = r_units ? (int32_t)r_units[i] : (int32_t)(int8_t)r_cname[i];
		if (lc == 0 || rc == 0 || lc != rc) {
			if (lc == 0) {
				return rc != 0; // the shorter text orders first; equal texts are not less
			}
			if (rc == 0) {
				return false;
			}
			return lc < rc;
		}
	}
}
