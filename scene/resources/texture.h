#ifndef QV_TEXTURE_H
#define QV_TEXTURE_H

// Texture: an image the renderer draws; AtlasTexture: a region of another
// texture.
//
// STAND-IN until textures are built: the size and image queries the
// platform's custom cursors read, and the drawing into a canvas item the 2D
// nodes use. A plain Texture keeps no image.

#include "core/classes/image.h"
#include "core/math/rect2.h"
#include "servers/redoru_rezize.h"

class Texture : public Resource {
	QVCLASS(Texture, Resource);

public:
	enum {
		FLAG_MIPMAPS = 1,
		FLAG_REPEAT = 2,
		FLAG_FILTER = 4,
		FLAG_MIRRORED_REPEAT = 32,
		FLAGS_DEFAULT = 7,
	};

	// The texture's image; null when it keeps none.
	virtual Ref<Image> get_data() const { return Ref<Image>(); }
	virtual int get_width() const { return 0; }
	virtual int get_height() const { return 0; }
	virtual Size2 get_size() const { return Size2(get_width(), get_height()); }
	virtual bool is_pixel_opaque(int p_x, int p_y) const { return true; }
	virtual uint32_t get_flags() const { return 0; }
	virtual void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const {
		RedoruRezize::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, Rect2(p_pos, get_size()), get_rid(), false, p_modulate, p_transpose, p_normal_map.is_valid() ? p_normal_map->get_rid() : RID());
	}
	virtual void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const {
		RedoruRezize::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, p_rect, get_rid(), p_tile, p_modulate, p_transpose, p_normal_map.is_valid() ? p_normal_map->get_rid() : RID());
	}
	virtual void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const {
		RedoruRezize::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, get_rid(), p_src_rect, p_modulate, p_transpose, p_normal_map.is_valid() ? p_normal_map->get_rid() : RID(), p_clip_uv);
	}
	virtual bool get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const {
		r_rect = p_rect;
		r_src_rect = p_src_rect;
		return true;
	}
};

class AtlasTexture : public Texture {
	QVCLASS(AtlasTexture, Texture);

	Ref<Texture> atlas; // the whole texture the region is cut from
	Rect2 region; // in the atlas's pixels

public:
	void set_atlas(const Ref<Texture> &p_atlas) { atlas = p_atlas; }
	Ref<Texture> get_atlas() const { return atlas; }
	void set_region(const Rect2 &p_region) { region = p_region; }
	Rect2 get_region() const { return region; }

	int get_width() const override { return int(region.size.width); }
	int get_height() const override { return int(region.size.height); }
};

#endif // QV_TEXTURE_H
