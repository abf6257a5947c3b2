#ifndef QV_CORE_STRING_NAMES_H
#define QV_CORE_STRING_NAMES_H

// CoreStringNames: the names core code looks up or compares again and again
// (script hooks, the object protocol, member names of the built-in value
// types), interned once from literals at start-up so hot paths compare
// pointers instead of interning text. One instance, made by
// register_core_types after the name table is set up and deleted by
// unregister_core_types just before the table is cleaned up; members are
// released in reverse order.

#include "core/string/string_name.h"

class CoreStringNames {
public:
	// The instance; null before creation and after deletion.
	static CoreStringNames *singleton;
	// The instance (null outside its lifetime).
	QV_FORCE_INLINE static CoreStringNames *get_singleton() { return singleton; }

	CoreStringNames();

	StringName free_; // "free"
	StringName changed;
	StringName _meta; // "__meta__"
	StringName _script; // "script"
	StringName script_changed;
	StringName _pdcdata; // "___pdcdata"
	StringName _getvar; // "__getvar"
	StringName _iter_init;
	StringName _iter_next;
	StringName _iter_get;
	StringName get_rid;
	StringName _to_string;
	StringName _custom_features;

	StringName x;
	StringName y;
	StringName z;
	StringName w;
	StringName r;
	StringName g;
	StringName b;
	StringName a;
	StringName position;
	StringName size;
	StringName end;
	StringName basis;
	StringName origin;
	StringName normal;
	StringName d;
	StringName h;
	StringName s;
	StringName v;
	StringName r8;
	StringName g8;
	StringName b8;
	StringName a8;
};

#endif // QV_CORE_STRING_NAMES_H
