#ifndef QV_TEXTURE_H
#define QV_TEXTURE_H

// Texture: what everything drawn from an image holds. A texture answers its
// size, its sampling flags, the rendering-server texture that draws it,
// whether a pixel is opaque and its image; it draws itself into a canvas
// item with exactly one rendering-server command per draw call. The
// concrete textures own a rendering-server texture or show another one's.
//
// The flag bits are the rendering server's texture flags and go to it
// unchanged. Every texture saves under the class name "Texture".

#include "core/classes/image.h"
#include "core/math/color.h"
#include "core/math/rect2.h"
#include "core/object/resource.h"

class BitMap;

class Texture : public Resource {
	QVCLASS(Texture, Resource);

protected:
	static void _bind_methods();

public:
	// The textures this one shows or draws through (an atlas, a proxy's base,
	// frames, pieces); none for a texture that owns its pixels.
	virtual void get_referenced_textures(Vector<Ref<Texture>> &r_textures) const {}
	// Whether p_texture is this texture or is reached from it through
	// referenced textures: linking this texture to p_texture then would
	// close a loop that size, drawing and opacity queries follow forever.
	bool leads_to(const Texture *p_texture) const;

	enum Flags {
		FLAG_MIPMAPS = 1,
		FLAG_REPEAT = 2,
		FLAG_FILTER = 4,
		FLAG_ANISOTROPIC_FILTER = 8,
		FLAG_CONVERT_TO_LINEAR = 16,
		FLAG_MIRRORED_REPEAT = 32,
		FLAG_VIDEO_SURFACE = 2048,
		FLAGS_DEFAULT = FLAG_MIPMAPS | FLAG_REPEAT | FLAG_FILTER,
	};

	String get_save_class() const override { return "Texture"; }

	RID get_rid() const override = 0;
	virtual int get_width() const = 0;
	virtual int get_height() const = 0;
	virtual Size2 get_size() const { return Size2(get_width(), get_height()); }
	virtual bool is_pixel_opaque(int p_x, int p_y) const { return true; }
	virtual bool has_alpha() const = 0;
	virtual void set_flags(uint32_t p_flags) = 0;
	virtual uint32_t get_flags() const = 0;

	virtual void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const;
	virtual void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const;
	virtual void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const;
	// The rectangle and source rectangle really drawn for (p_rect, p_src_rect);
	// false when nothing of the texture is visible there.
	virtual bool get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const;
	virtual Ref<Image> get_data() const { return Ref<Image>(); }

	// The normal map's server texture, or an empty RID without one.
	static RID normal_rid(const Ref<Texture> &p_normal_map);
};

// The opacity answer of a texture whose pixels the rendering server holds:
// builds the mask from p_texture's data on first use (decompressing a copy
// when needed) and reads the bit under (p_x, p_y) scaled from the reported
// size (p_width x p_height) to the mask's. True without pixels.
bool texture_pixel_opaque(const Texture *p_texture, Ref<BitMap> &r_mask, int p_x, int p_y, int p_width, int p_height);

// A size or coordinate truncated toward zero to an int, as the textures and
// sprites store and read them: NaN gives 0 and a value past the int range
// its nearest limit. The values come from files and scripts, and the plain
// cast of such a value is undefined.
int texture_truncate(double p_value);

// Whether p_path names a file of the game ("res://", not a sub-resource
// "::" path): only those are reloaded from disk.
bool texture_is_resource_file(const String &p_path);

#endif // QV_TEXTURE_H
