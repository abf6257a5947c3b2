#ifndef QV_STRING_NAME_H
#define QV_STRING_NAME_H

// StringName: an interned name. Every distinct non-empty text turned into a
// name is stored once, in one process-wide table of 4096 buckets (bucket =
// hash & 4095) under one recursive mutex; a name is one pointer to its
// entry, null for the empty name. Copying is an atomic increment, equality
// and ordering compare pointers, and the hash is read from the entry.
// Interning takes the lock and hashes the text, so hot code keeps prepared
// names (CoreStringNames) instead of interning literals again.
//
// A name made from a literal (StaticCString) points at the literal and
// copies no text; other names own a String copy. Whichever form interns a
// text first decides its entry's form; later lookups from any form find it.
//
// Lifetime: names exist between StringName::setup and StringName::cleanup
// (register_core_types / unregister_core_types). Copies take a reference only
// when the count is not already 0, so a copy never revives an entry that a
// releasing thread is about to free; the interning thread then makes a fresh
// entry instead. '<' orders by entry address: fixed while the entries live,
// unrelated to the texts, and different from run to run.

#include "core/base/safe_refcount.h"
#include "core/string/ustring.h"

class Mutex;

// A literal that stays valid for the whole run, interned without copying.
struct StaticCString {
	const char *ptr;
	// Wraps p_ptr.
	static StaticCString create(const char *p_ptr);
};

class StringName {
	enum {
		STRING_TABLE_BITS = 12,
		STRING_TABLE_LEN = 1 << STRING_TABLE_BITS,
		STRING_TABLE_MASK = STRING_TABLE_LEN - 1
	};

	// One entry per distinct text.
	struct _Data {
		SafeRefCount refcount; // names pointing here; 1 when made
		const char *cname = nullptr; // the literal of a static entry (not owned), else null
		String name; // the text of a copied entry; empty for static entries
		int idx = 0; // bucket whose chain holds the entry
		uint32_t hash = 0; // hash of the text
		_Data *prev = nullptr; // previous in the bucket chain; null for the head
		_Data *next = nullptr; // next in the bucket chain, or null

		// The text as a String.
		String get_name() const { return cname ? String(cname) : name; }
	};

	static _Data *_table[STRING_TABLE_LEN];

	_Data *_data = nullptr;

	void unref();
	// Finds or makes the entry of a text under the lock: a C string (static or
	// copied) when p_str is null, else p_str. Null only when out of memory.
	static _Data *_intern(const char *p_cstr, const String *p_str, bool p_static);

	static Mutex *lock;
	static bool configured;
	static bool cleaned_up; // set by cleanup: names released afterwards just forget their entry

	StringName(_Data *p_data) { _data = p_data; }

public:
	// Alphabetical order of the texts (units compared as signed values).
	struct AlphCompare {
		bool operator()(const StringName &l, const StringName &r) const;
	};

	// Names share an entry exactly when their texts are equal.
	QV_FORCE_INLINE bool operator==(const StringName &p_name) const { return _data == p_name._data; }
	QV_FORCE_INLINE bool operator!=(const StringName &p_name) const { return _data != p_name._data; }
	// Order of entry addresses (the empty name first).
	QV_FORCE_INLINE bool operator<(const StringName &p_name) const { return (uintptr_t)_data < (uintptr_t)p_name._data; }
	// Whether the text equals a widened C string (p_name must not be null).
	bool operator==(const char *p_name) const;
	bool operator!=(const char *p_name) const { return !(*this == p_name); }
	// Whether the text equals p_name.
	bool operator==(const String &p_name) const;
	bool operator!=(const String &p_name) const { return !(*this == p_name); }

	// The stored hash of the text; 0 for the empty name.
	QV_FORCE_INLINE uint32_t hash() const { return _data ? _data->hash : 0; }

	// The text (a new String for a static entry); empty for the empty name.
	operator String() const;
	// Whether the name has an entry with text.
	explicit operator bool() const { return _data && (_data->cname || !_data->name.empty()); }

	void operator=(const StringName &p_name);

	StringName() {}
	// Interns a C string, widened; null or empty gives the empty name.
	StringName(const char *p_name);
	// Shares p_name's entry (empty when p_name is being released).
	StringName(const StringName &p_name);
	// Interns a String; empty gives the empty name.
	StringName(const String &p_name);
	// Interns a literal without copying it.
	StringName(const StaticCString &p_static_string);
	~StringName() { unref(); }

	// Makes the lock and clears the table; called once by register_core_types.
	static void setup();
	// Frees every entry left (reported when verbose) and the lock; called by unregister_core_types.
	static void cleanup();
};

// A name from a literal: the empty name for "", else a static entry. p_chr must not be null.
StringName _scs_create(const char *p_chr);

DECLARE_RELOCATABLE(StringName)

#endif // QV_STRING_NAME_H
