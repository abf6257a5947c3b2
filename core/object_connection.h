#ifndef QV_OBJECT_CONNECTION_H
#define QV_OBJECT_CONNECTION_H

// Object::Connection: one signal connection, from a signal of the source to
// a method of the target, with its flags and the values bound at connection
// time (appended after the emitted arguments).

#include "core/object.h"
#include "core/variant.h"

struct Object::Connection {
	Object *source = nullptr;
	StringName signal;
	Object *target = nullptr;
	StringName method;
	uint32_t flags = 0;
	Vector<Variant> binds;

	// Orders by source address, signal identity, target address, method identity.
	bool operator<(const Connection &p_conn) const {
		if (source != p_conn.source) {
			return source < p_conn.source;
		}
		if (signal != p_conn.signal) {
			return signal < p_conn.signal;
		}
		if (target != p_conn.target) {
			return target < p_conn.target;
		}
		return method < p_conn.method;
	}
};

// The one-line description of a failed call: "'" class "::" method "': " reason.
String object_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const Variant::CallError &p_error);

#endif // QV_OBJECT_CONNECTION_H
