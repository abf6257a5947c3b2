#ifndef QV_TRACKED_OBJECTS_H
#define QV_TRACKED_OBJECTS_H

// What the overlap and contact monitors do alike with the objects they
// track by id: a tracked object may be freed by any signal handler, so it
// is looked up again after each signal.

#include "core/object/object.h"

class Node;

namespace TrackedObjects {

inline bool alive(ObjectID p_id) {
	return ObjectDB::get_instance(p_id) != nullptr;
}

// The live node of p_id, or null.
Node *node_of(ObjectID p_id);

// Emits p_signal(id, other, other's shape, own shape) on p_emitter.
void emit_shape(Object *p_emitter, const StringName &p_signal, ObjectID p_id, Object *p_other, int p_other_shape, int p_self_shape);

} // namespace TrackedObjects

#endif // QV_TRACKED_OBJECTS_H
