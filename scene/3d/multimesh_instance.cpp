/*
 * Keeps the node's resource reference and its rendering base in step; without a resource the base
 * is an empty RID and the bounds an empty box.
 */
#include "scene/3d/multimesh_instance.h"

#include "core/object/class_db.h"

// The base is sent on every call, also for the resource already held.
void MultiMeshInstance::set_multimesh(const Ref<MultiMesh> &p_multimesh) {
	multimesh = p_multimesh;
	// The reference stored above is held for as long as its RID serves.
	set_base(multimesh.is_valid() ? multimesh->get_rid() : RID());
}

AABB MultiMeshInstance::get_aabb() const {
	return multimesh.is_valid() ? multimesh->get_aabb() : AABB();
}

void MultiMeshInstance::_bind_methods() {
	ClassDB::bind_method("set_multimesh", &MultiMeshInstance::set_multimesh);
	ClassDB::bind_method("get_multimesh", &MultiMeshInstance::get_multimesh);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "multimesh", PROPERTY_HINT_RESOURCE_TYPE, "MultiMesh"), "set_multimesh", "get_multimesh");
}
