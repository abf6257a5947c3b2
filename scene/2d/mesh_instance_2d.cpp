/*
 * Holds a mesh and two textures for a 2D node and issues one draw command from them on the draw
 * notification; the setters store a resource and request a redraw through update().
 */
#include "scene/2d/mesh_instance_2d.h"

#include "core/object/class_db.h"

void MeshInstance2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW && mesh.is_valid()) {
		draw_mesh(mesh, texture, normal_map);
	}
}

// There is no equality check here, so setting the same mesh again still requests a redraw.
void MeshInstance2D::set_mesh(const Ref<Mesh> &p_mesh) {
	mesh = p_mesh;
	update();
}

void MeshInstance2D::set_texture(const Ref<Texture> &p_texture) {
	if (p_texture == texture) {
		return;
	}
	texture = p_texture;
	update();
	// Emitted after the store, so a handler that calls get_texture() gets the new texture.
	emit_signal("texture_changed");
}

void MeshInstance2D::set_normal_map(const Ref<Texture> &p_texture) {
	normal_map = p_texture;
	update();
}

void MeshInstance2D::_bind_methods() {
	ClassDB::bind_method("set_mesh", &MeshInstance2D::set_mesh);
	ClassDB::bind_method("get_mesh", &MeshInstance2D::get_mesh);
	ClassDB::bind_method("set_texture", &MeshInstance2D::set_texture);
	ClassDB::bind_method("get_texture", &MeshInstance2D::get_texture);
	ClassDB::bind_method("set_normal_map", &MeshInstance2D::set_normal_map);
	ClassDB::bind_method("get_normal_map", &MeshInstance2D::get_normal_map);

	ADD_SIGNAL(MethodInfo("texture_changed"));

	// Properties name their accessors by string, so these must match the names bound above.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_map", "get_normal_map");
}
