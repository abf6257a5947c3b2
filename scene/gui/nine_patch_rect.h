#ifndef QV_NINE_PATCH_RECT_H
#define QV_NINE_PATCH_RECT_H

// NinePatchRect: a texture (or a region of it) cut at four margins into
// corners drawn at their size, edges stretched or tiled along one axis and
// a centre along both (or left out), filling the control's rectangle. It
// hands one nine-patch command to the rendering server, which lays the
// patches out.

#include "scene/gui/control.h"

class NinePatchRect : public Control {
	QVCLASS(NinePatchRect, Control);

public:
	// The rendering server's nine-patch axis modes, passed on unchanged.
	enum AxisStretchMode : int {
		AXIS_STRETCH_MODE_STRETCH,
		AXIS_STRETCH_MODE_TILE,
		AXIS_STRETCH_MODE_TILE_FIT,
	};

private:
	bool draw_center = true;
	int patch_margins[4] = { 0, 0, 0, 0 }; // by Margin, texture pixels; any value
	Rect2 region_rect; // all zero: the whole texture
	Ref<Texture> texture;
	AxisStretchMode axis_stretch_horizontal = AXIS_STRETCH_MODE_STRETCH; // unchecked
	AxisStretchMode axis_stretch_vertical = AXIS_STRETCH_MODE_STRETCH; // unchecked

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_patch_margin(Margin p_margin, int p_size);
	int get_patch_margin(Margin p_margin) const;
	void set_region_rect(const Rect2 &p_region);
	Rect2 get_region_rect() const { return region_rect; }
	void set_draw_center(bool p_enabled);
	bool is_draw_center_enabled() const { return draw_center; }
	void set_h_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_h_axis_stretch_mode() const { return axis_stretch_horizontal; }
	void set_v_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_v_axis_stretch_mode() const { return axis_stretch_vertical; }

	// The margin sums, whatever the texture.
	Size2 get_minimum_size() const override;

	NinePatchRect();
};

#endif // QV_NINE_PATCH_RECT_H
