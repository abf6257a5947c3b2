#ifndef QV_TEXTURE_ATLAS_H
#define QV_TEXTURE_ATLAS_H

// AtlasTexture: one rectangle (the region) of another texture (the atlas)
// shown as a texture of its own, optionally with empty margins around it.
// It owns no server texture: it reports the atlas's, and every draw becomes
// one region command on the atlas. A region width or height of 0 stands for
// the atlas's whole width or height. All rectangle arithmetic is in 32-bit
// floats.
//
// An atlas that leads back to this texture through a chain of textures is
// stored as given, but the texture then answers every query as one without
// an atlas: following the loop would never end.

#include "scene/resources/texture.h"

class AtlasTexture : public Texture {
	QVCLASS(AtlasTexture, Texture);

	Ref<Texture> atlas; // may lead back to this texture; see _followed_atlas
	Rect2 region; // in atlas pixels
	Rect2 margin; // position: space left of and above the region; size: total space added per axis
	bool filter_clip = false; // goes as clip UV with every command

	// The atlas the queries follow: null without one, or when it leads back here.
	Texture *_followed_atlas() const;
	// The region with a zero width or height replaced by p_atlas's.
	Rect2 _effective_region(const Texture *p_atlas) const;

protected:
	static void _bind_methods();

public:
	void set_atlas(const Ref<Texture> &p_atlas);
	Ref<Texture> get_atlas() const { return atlas; }
	void set_region(const Rect2 &p_region);
	Rect2 get_region() const { return region; }
	void set_margin(const Rect2 &p_margin);
	Rect2 get_margin() const { return margin; }
	void set_filter_clip(bool p_enable);
	bool has_filter_clip() const { return filter_clip; }

	int get_width() const override;
	int get_height() const override;
	RID get_rid() const override;
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override;
	bool is_pixel_opaque(int p_x, int p_y) const override;
	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;
	bool get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const override;
	void get_referenced_textures(Vector<Ref<Texture>> &r_textures) const override { r_textures.push_back(atlas); }
	QV_RESOURCE_BASE_EXTENSION("atlastex")
};

#endif // QV_TEXTURE_ATLAS_H
