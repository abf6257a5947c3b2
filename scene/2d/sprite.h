#ifndef QV_SPRITE_H
#define QV_SPRITE_H

// Sprite: draws one texture, one region of it, or one cell of a sheet of
// hframes x vframes cells, as exactly one textured rectangle per redraw.
// Mirroring is a negative destination size (the server draws it over the
// same area, mirrored), so a flipped sprite covers what an unflipped one
// does. The rectangles are derived afresh from the fields each time.

#include "scene/2d/node_2d.h"

class Texture;

class Sprite : public Node2D {
	QVCLASS(Sprite, Node2D);

	Ref<Texture> texture; // its "changed" is connected to _texture_changed while set
	Ref<Texture> normal_map;
	bool centered = true;
	Point2 offset;
	bool hflip = false;
	bool vflip = false;
	bool region = false;
	Rect2 region_rect; // in texture pixels
	bool region_filter_clip = false;
	int frame = 0; // in [0, hframes * vframes) when set; kept when the grid shrinks
	int vframes = 1; // >= 1
	int hframes = 1; // >= 1

	// The source rectangle (texels), destination rectangle (local, possibly
	// negative sizes for flips) and clip flag of the current frame.
	void _get_rects(Rect2 &r_src_rect, Rect2 &r_dst_rect, bool &r_filter_clip) const;
	void _texture_changed();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const;
	void set_normal_map(const Ref<Texture> &p_texture);
	Ref<Texture> get_normal_map() const;
	void set_centered(bool p_center);
	bool is_centered() const { return centered; }
	void set_offset(const Point2 &p_offset);
	Point2 get_offset() const { return offset; }
	void set_flip_h(bool p_flip);
	bool is_flipped_h() const { return hflip; }
	void set_flip_v(bool p_flip);
	bool is_flipped_v() const { return vflip; }
	void set_region(bool p_region);
	bool is_region() const { return region; }
	void set_region_rect(const Rect2 &p_region_rect);
	Rect2 get_region_rect() const { return region_rect; }
	void set_region_filter_clip(bool p_enable);
	bool is_region_filter_clip_enabled() const { return region_filter_clip; }
	void set_frame(int p_frame);
	int get_frame() const { return frame; }
	void set_frame_coords(const Vector2 &p_coord);
	Vector2 get_frame_coords() const;
	void set_vframes(int p_amount);
	int get_vframes() const { return vframes; }
	void set_hframes(int p_amount);
	int get_hframes() const { return hframes; }

	Rect2 get_rect() const;
	Rect2 get_anchorable_rect() const override { return get_rect(); }
	bool is_pixel_opaque(const Point2 &p_point) const;

	Sprite();
	~Sprite() override;
};

#endif // QV_SPRITE_H
