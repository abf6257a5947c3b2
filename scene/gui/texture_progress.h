#ifndef QV_TEXTURE_PROGRESS_H
#define QV_TEXTURE_PROGRESS_H

// TextureProgress: a range shown with three textures: the under texture,
// the part of the progress texture that matches the ratio, and the over
// texture, each with its own tint. The progress texture is revealed from
// one edge, from the middle outward along an axis, or by a circular sweep
// (either way or both) about a movable centre. In the edge modes the
// textures may instead be stretched as nine-patches over the control, the
// progress one cut so that its end sections keep their pixel size.
//
// Nothing is cached between draws, and the textures' own "changed"
// signals are not followed: a changed texture shows at the next redraw.

#include "scene/gui/range.h"

class TextureProgress : public Range {
	QVCLASS(TextureProgress, Range);

public:
	enum FillMode : int {
		FILL_LEFT_TO_RIGHT,
		FILL_RIGHT_TO_LEFT,
		FILL_TOP_TO_BOTTOM,
		FILL_BOTTOM_TO_TOP,
		FILL_CLOCKWISE,
		FILL_COUNTER_CLOCKWISE,
		FILL_BILINEAR_LEFT_AND_RIGHT,
		FILL_BILINEAR_TOP_AND_BOTTOM,
		FILL_CLOCKWISE_AND_COUNTER_CLOCKWISE,
	};

private:
	Ref<Texture> under;
	Ref<Texture> progress;
	Ref<Texture> over;
	int fill_mode = FILL_LEFT_TO_RIGHT; // always one of FillMode
	float radial_initial_angle = 0; // degrees clockwise from up, in [0, 360]
	float radial_fill_degrees = 360; // in [0, 360]
	Vector2 radial_center_offset; // progress-texture pixels from its middle
	bool nine_patch_stretch = false;
	int stretch_margin[4] = { 0, 0, 0, 0 }; // by Margin, texture pixels
	Color tint_under = Color(1, 1, 1, 1);
	Color tint_progress = Color(1, 1, 1, 1);
	Color tint_over = Color(1, 1, 1, 1);

	Point2 _fill_value_to_uv(float p_value) const;
	void _draw_radial(const Size2 &p_size, double p_ratio);
	void _draw();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_under_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_under_texture() const { return under; }
	void set_progress_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_progress_texture() const { return progress; }
	void set_over_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_over_texture() const { return over; }
	void set_fill_mode(int p_fill);
	int get_fill_mode() const { return fill_mode; }
	void set_tint_under(const Color &p_tint);
	Color get_tint_under() const { return tint_under; }
	void set_tint_progress(const Color &p_tint);
	Color get_tint_progress() const { return tint_progress; }
	void set_tint_over(const Color &p_tint);
	Color get_tint_over() const { return tint_over; }
	void set_radial_initial_angle(float p_angle);
	float get_radial_initial_angle() const { return radial_initial_angle; }
	void set_fill_degrees(float p_degrees);
	float get_fill_degrees() const { return radial_fill_degrees; }
	void set_radial_center_offset(const Vector2 &p_offset);
	Vector2 get_radial_center_offset() const { return radial_center_offset; }
	void set_nine_patch_stretch(bool p_stretch);
	bool get_nine_patch_stretch() const { return nine_patch_stretch; }
	void set_stretch_margin(Margin p_margin, int p_size);
	int get_stretch_margin(Margin p_margin) const;

	// The sweep's centre in the progress texture's unit square.
	Vector2 get_relative_center() const;
	// p_texture as a nine-patch over the control, cut along the fill
	// direction when p_ratio is below 1.
	void draw_nine_patch_stretched(const Ref<Texture> &p_texture, int p_mode, double p_ratio, const Color &p_modulate);

	Size2 get_minimum_size() const override;

	TextureProgress();
};

#endif // QV_TEXTURE_PROGRESS_H
