/*
 * Shows a mesh, textured with a base texture, wherever a texture can be drawn. The draw methods
 * differ only in the transform they build; they all end in _draw_mesh, which sends one mesh
 * command to the canvas item. The image size is set by the user rather than measured from the
 * mesh, and draw_rect uses it to work out the scale.
 */
#include "scene/resources/texture_mesh.h"

#include "core/object/class_db.h"
#include "scene/resources/mesh.h"
#include "servers/redoru_rezize.h"

MeshTexture::~MeshTexture() {
	mesh.unref();
	base_texture.unref();
}

void MeshTexture::set_mesh(const Ref<Mesh> &p_mesh) {
	mesh = p_mesh;
}

Ref<Mesh> MeshTexture::get_mesh() const {
	return mesh;
}

void MeshTexture::set_image_size(const Size2 &p_size) {
	width = texture_truncate(p_size.width);
	height = texture_truncate(p_size.height);
}

// Any texture may be the base, one that shows this texture included: only
// the base's handle is drawn, and no size, drawing or opacity query of this
// texture goes through it, so no loop of queries can close here.
void MeshTexture::set_base_texture(const Ref<Texture> &p_texture) {
	base_texture = p_texture;
}

void MeshTexture::_draw_mesh(RID p_canvas_item, const Transform2D &p_transform, const Color &p_modulate, const Ref<Texture> &p_normal_map) const {
	// Both are dereferenced below for their RIDs, so a texture that is not fully set up draws
	// nothing.
	if (mesh.is_null() || base_texture.is_null()) {
		return;
	}
	RedoruRezize::get_singleton()->canvas_item_add_mesh(p_canvas_item, mesh->get_rid(), p_transform, p_modulate, base_texture->get_rid(), normal_rid(p_normal_map));
}

// The mesh is drawn unscaled with its origin at p_pos, so an image size of 0 does not matter here.
void MeshTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	Transform2D xform;
	xform.set_origin(p_pos);
	_draw_mesh(p_canvas_item, xform, p_modulate, p_normal_map);
}

void MeshTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	// A negative size gives a negative scale, which mirrors the mesh around its origin, so the
	// origin is moved to compensate. For a 64-wide image and size.x -64, sx is -1 and the origin
	// moves right by 64: mesh x 0 to 64 then runs from 64 back to 0.
	Vector2 origin = p_rect.position;
	if (p_rect.size.x < 0) {
		origin.x += width;
	}
	if (p_rect.size.y < 0) {
		origin.y += height;
	}
	// Without an image size on an axis there is no scale onto the rectangle.
	if (width == 0 || height == 0) {
		return;
	}
	// A 64x32 image drawn into 128x96 gives sx 2 and sy 3; with p_transpose they become 3 and 2.
	float sx = p_rect.size.x / float(width);
	float sy = p_rect.size.y / float(height);
	if (p_transpose) {
		SWAP(sx, sy);
	}
	Transform2D xform;
	xform.elements[0] = Vector2(sx, 0 * sx);
	xform.elements[1] = Vector2(0 * sy, sy);
	xform.set_origin(origin);
	_draw_mesh(p_canvas_item, xform, p_modulate, p_normal_map);
}

// The whole mesh is scaled into p_rect; p_src_rect does not cut out a part of it.
void MeshTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	draw_rect(p_canvas_item, p_rect, false, p_modulate, p_transpose, p_normal_map);
}

void MeshTexture::_bind_methods() {
	ClassDB::bind_method("set_mesh", &MeshTexture::set_mesh);
	ClassDB::bind_method("get_mesh", &MeshTexture::get_mesh);
	ClassDB::bind_method("set_image_size", &MeshTexture::set_image_size);
	ClassDB::bind_method("get_image_size", &MeshTexture::get_image_size);
	ClassDB::bind_method("set_base_texture", &MeshTexture::set_base_texture);
	ClassDB::bind_method("get_base_texture", &MeshTexture::get_base_texture);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "base_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_base_texture", "get_base_texture");
	// The range is a hint for the editor; set_image_size itself does not clamp.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "image_size", PROPERTY_HINT_RANGE, "0,16384,1"), "set_image_size", "get_image_size");
}
