#include "scene/main/scene_instancing.h"

#include "core/io/resource_loader.h"
#include "core/object/class_db.h"
#include "core/object/method_bind.h"
#include "scene/main/node.h"

bool SceneInstancing::is_packed_scene(const Ref<Resource> &p_resource) {
	return p_resource.is_valid() && p_resource->is_class("PackedScene");
}

Ref<Resource> SceneInstancing::load(const String &p_path) {
	Ref<Resource> res = ResourceLoader::load(p_path, "PackedScene");
	return is_packed_scene(res) ? res : Ref<Resource>();
}

Node *SceneInstancing::instance(const Ref<Resource> &p_scene) {
	if (!is_packed_scene(p_scene)) {
		return nullptr;
	}
	// The packed scene's own bound method, not a call by name: a script on
	// the resource would be asked first and could hand back any node.
	MethodBind *instance = ClassDB::get_method("PackedScene", "instance");
	ERR_FAIL_COND_V(!instance, nullptr);
	const Variant edit_state_disabled = 0;
	const Variant *args[1] = { &edit_state_disabled };
	Variant::CallError ce;
	return Object::cast_to<Node>(instance->call(p_scene.ptr(), args, 1, ce));
}
