#ifndef QV_OBJECT_CONNECTION_H
#define QV_OBJECT_CONNECTION_H

// Object::Connection: one signal connection, from a signal of the source to
// a method of the target, with its flags and the values bound at connection
// time (appended after the emitted arguments).

#include "core/object/object.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"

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

#endif // QV_OBJECT_CONNECTION_H
