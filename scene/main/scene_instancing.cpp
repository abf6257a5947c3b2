#include "scene/main/scene_instancing.h"

#include "core/io/resource_loader.h"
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
	const int edit_state_disabled = 0;
	return Object::cast_to<Node>(p_scene->call("instance", edit_state_disabled, Variant(), Variant(), Variant(), Variant()));
}
