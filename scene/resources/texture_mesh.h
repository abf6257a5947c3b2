#ifndef QV_TEXTURE_MESH_H
#define QV_TEXTURE_MESH_H

// MeshTexture: a texture that draws a 2D mesh textured with a base texture.
// Its size is an image size the user sets; drawing into a rectangle scales
// the mesh from that size onto it (the source rectangle of a region draw is
// not used: the whole mesh is always drawn). Without a mesh or a base
// texture it draws nothing. It owns no server texture.

#include "scene/resources/texture.h"

class Mesh;

class MeshTexture : public Texture {
	QVCLASS(MeshTexture, Texture);

	Ref<Texture> base_texture;
	Ref<Mesh> mesh;
	int width = 0; // the image size reported; nothing derives it
	int height = 0;

	// The mesh command with p_transform; nothing without mesh and base.
	void _draw_mesh(RID p_canvas_item, const Transform2D &p_transform, const Color &p_modulate, const Ref<Texture> &p_normal_map) const;

protected:
	static void _bind_methods();

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const;
	void set_image_size(const Size2 &p_size);
	Size2 get_image_size() const { return Size2(width, height); }
	void set_base_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_base_texture() const { return base_texture; }

	RID get_rid() const override { return RID(); }
	int get_width() const override { return width; }
	int get_height() const override { return height; }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }
	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;
	QV_RESOURCE_BASE_EXTENSION("meshtex")

	~MeshTexture() override;
};

#endif // QV_TEXTURE_MESH_H
