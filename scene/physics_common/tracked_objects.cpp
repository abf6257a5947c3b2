/*
 * Looks nodes up by id and emits the four-argument shape signal, whose arguments are Variants in
 * this stack frame passed by pointer, so they last only for the call.
 */
#include "scene/physics_common/tracked_objects.h"

#include "scene/main/node.h"

Node *TrackedObjects::node_of(ObjectID p_id) {
	return Object::cast_to<Node>(ObjectDB::get_instance(p_id));
}

void TrackedObjects::emit_shape(Object *p_emitter, const StringName &p_signal, ObjectID p_id, Object *p_other, int p_other_shape, int p_self_shape) {
	const Variant id = int64_t(p_id);
	const Variant other = p_other;
	const Variant other_shape = p_other_shape;
	const Variant self_shape = p_self_shape;
	const Variant *args[4] = { &id, &other, &other_shape, &self_shape };
	p_emitter->emit_signal(p_signal, args, 4);
}
