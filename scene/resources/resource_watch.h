#ifndef QV_RESOURCE_WATCH_H
#define QV_RESOURCE_WATCH_H

// A node that holds a resource and hears of its changes: the "changed"
// signal of the held resource is connected to one method of the node for as
// long as it is held, and moves with the resource when another is set.

#include "core/object/object.h"
#include "core/object/reference.h"
#include "core/string/string_name.h"

template <class T>
void hold_watched_resource(Ref<T> &r_held, const Ref<T> &p_resource, Object *p_watcher, const StringName &p_method) {
	static const StringName changed = "changed";
	if (r_held.is_valid()) {
		r_held->disconnect(changed, p_watcher, p_method);
	}
	r_held = p_resource;
	if (r_held.is_valid()) {
		r_held->connect(changed, p_watcher, p_method);
	}
}

#endif // QV_RESOURCE_WATCH_H
