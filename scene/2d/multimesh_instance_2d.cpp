/*
 * Holds a multimesh and two textures for a 2D node and issues one draw command from them on the
 * draw notification; the setters store a resource and request a redraw through update().
 */
#include "scene/2d/multimesh_instance_2d.h"

#include "core/object/class_db.h"

void MultiMeshInstance2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW && multimesh.is_valid()) {
		draw_multimesh(multimesh, texture, normal_map);
	}
}

// Unlike set_texture(), this does not compare with the stored value, so setting the same multimesh
// again still requests a redraw.
void MultiMeshInstance2D::set_multimesh(const Ref<MultiMesh> &p_multimesh) {
	multimesh = p_multimesh;
	update();
}

void MultiMeshInstance2D::set_texture(const Ref<Texture> &p_texture) {
	if (p_texture == texture) {
		return;
	}
	texture = p_texture;
	update();
	// Comes last, so a handler that calls get_texture() already gets the new texture.
	emit_signal("texture_changed");
}

void MultiMeshInstance2D::set_normal_map(const Ref<Texture> &p_texture) {
	normal_map = p_texture;
	update();
}

void MultiMeshInstance2D::_bind_methods() {
	ClassDB::bind_method("set_multimesh", &MultiMeshInstance2D::set_multimesh);
	ClassDB::bind_method("get_multimesh", &MultiMeshInstance2D::get_multimesh);
	ClassDB::bind_method("set_texture", &MultiMeshInstance2D::set_texture);
	ClassDB::bind_method("get_texture", &MultiMeshInstance2D::get_texture);
	ClassDB::bind_method("set_normal_map", &MultiMeshInstance2D::set_normal_map);
	ClassDB::bind_method("get_normal_map", &MultiMeshInstance2D::get_normal_map);

	ADD_SIGNAL(MethodInfo("texture_changed"));

	// The accessor strings must match the names bound above; renaming a bound method means
	// changing both places.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "multimesh", PROPERTY_HINT_RESOURCE_TYPE, "MultiMesh"), "set_multimesh", "get_multimesh");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_map", "get_normal_map");
}
