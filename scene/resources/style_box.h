#ifndef QV_STYLE_BOX_H
#define QV_STYLE_BOX_H

// StyleBox: how a control fills a rectangle (a panel's back, a button's
// frame, a separator) and how far its content keeps from each edge. One
// draw call is one rendering-server command: nothing (empty), a nine-patch
// (texture), an indexed triangle list (flat) or a rectangle (line).
//
// Content distance per side: the box's content margin when it is set (0 or
// more), else the style margin the kind derives from what it draws. Every
// kind is saved as a "StyleBox" with the extension "stylebox"; every setter
// emits "changed" (themes and controls follow it).

#include "core/math/color.h"
#include "core/math/rect2.h"
#include "core/object/resource.h"
#include "scene/resources/texture.h"

#include <climits>

// Truncation toward zero held within the int range (NaN gives 0): loaded
// boxes may hold any value, and their whole-pixel arithmetic must not
// overflow.
inline int style_box_trunc(double p_value) {
	if (!(p_value == p_value)) {
		return 0;
	}
	return p_value >= double(INT_MAX) ? INT_MAX : p_value <= double(INT_MIN) ? INT_MIN : int(p_value);
}

class StyleBox : public Resource {
	QVCLASS(StyleBox, Resource);

	float content_margin[4] = { -1, -1, -1, -1 }; // by Margin; negative: not set, the style margin applies

protected:
	static void _bind_methods();

public:
	// The margin the style itself needs on a side (a border, a nine-patch
	// margin, a line's thickness).
	virtual float get_style_margin(Margin p_margin) const = 0;
	// Whether a point counts as inside the box drawn into p_rect.
	virtual bool test_mask(const Point2 &p_point, const Rect2 &p_rect) const { return true; }
	virtual Size2 get_center_size() const { return Size2(); }
	// What drawing into p_rect really covers.
	virtual Rect2 get_draw_rect(const Rect2 &p_rect) const { return p_rect; }
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const = 0;

	// Any value is kept; a negative one gives the side back to the style.
	void set_default_margin(Margin p_margin, float p_value);
	float get_default_margin(Margin p_margin) const;
	float get_margin(Margin p_margin) const;
	Size2 get_minimum_size() const;
	// Where content starts inside the box.
	Point2 get_offset() const;
	// The canvas item whose redraw runs (null outside one), as the canvas
	// items' area reports it through current_item_drawn_func.
	Object *get_current_item_drawn() const;
	static Object *(*current_item_drawn_func)();

	String get_save_class() const override { return "StyleBox"; }
	QV_RESOURCE_BASE_EXTENSION("stylebox")
};

class StyleBoxEmpty : public StyleBox {
	QVCLASS(StyleBoxEmpty, StyleBox);

public:
	float get_style_margin(Margin p_margin) const override { return 0; }
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override {}
};

// A texture (or a region of it) cut by four margins into a nine-patch that
// the renderer fits into the rectangle; expand margins let it reach past it.
class StyleBoxTexture : public StyleBox {
	QVCLASS(StyleBoxTexture, StyleBox);

public:
	enum AxisStretchMode : int {
		AXIS_STRETCH_MODE_STRETCH,
		AXIS_STRETCH_MODE_TILE,
		AXIS_STRETCH_MODE_TILE_FIT,
	};

private:
	float expand_margin[4] = { 0, 0, 0, 0 }; // by Margin; any value
	float margin[4] = { 0, 0, 0, 0 }; // nine-patch margins by Margin; also the style margins
	Rect2 region_rect; // the part of the texture used; the whole texture after set_texture
	Ref<Texture> texture; // nothing is drawn without it
	Ref<Texture> normal_map;
	bool draw_center = true;
	Color modulate = Color(1, 1, 1, 1);
	AxisStretchMode axis_h = AXIS_STRETCH_MODE_STRETCH; // 0..2
	AxisStretchMode axis_v = AXIS_STRETCH_MODE_STRETCH; // 0..2

protected:
	static void _bind_methods();

public:
	void set_texture(Ref<Texture> p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normal_map(Ref<Texture> p_normal_map);
	Ref<Texture> get_normal_map() const { return normal_map; }
	void set_margin_size(Margin p_margin, float p_size);
	float get_margin_size(Margin p_margin) const;
	void set_expand_margin_size(Margin p_expand_margin, float p_size);
	void set_expand_margin_size_all(float p_size);
	void set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom);
	float get_expand_margin_size(Margin p_expand_margin) const;
	void set_region_rect(const Rect2 &p_region);
	Rect2 get_region_rect() const { return region_rect; }
	void set_draw_center(bool p_enabled);
	bool is_draw_center_enabled() const { return draw_center; }
	void set_modulate(const Color &p_modulate);
	Color get_modulate() const { return modulate; }
	void set_h_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_h_axis_stretch_mode() const { return axis_h; }
	void set_v_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_v_axis_stretch_mode() const { return axis_v; }

	float get_style_margin(Margin p_margin) const override;
	Size2 get_center_size() const override;
	Rect2 get_draw_rect(const Rect2 &p_rect) const override;
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override;
};

// A filled box with borders, rounded corners, a soft shadow and
// anti-aliasing fringes, drawn as one indexed triangle list of rings.
class StyleBoxFlat : public StyleBox {
	QVCLASS(StyleBoxFlat, StyleBox);

	Color bg_color = Color(0.6, 0.6, 0.6, 1);
	Color shadow_color = Color(0, 0, 0, 0.6);
	Color border_color = Color(0.8, 0.8, 0.8, 1);
	int border_width[4] = { 0, 0, 0, 0 }; // by Margin; only positive widths draw
	int expand_margin[4] = { 0, 0, 0, 0 }; // by Margin; whole pixels (the setters truncate)
	int corner_radius[4] = { 0, 0, 0, 0 }; // by Corner; only positive radii round
	bool draw_center = true;
	bool blend_border = false;
	bool anti_aliased = true;
	int corner_detail = 8; // segments per corner, 1..20
	int shadow_size = 0; // 0 or less: no shadow
	Vector2 shadow_offset;
	int aa_size = 1; // 1..5

	// The meshes of the last draws into a few rectangles, each kept for the
	// next draw into a rectangle of the same place and size while no field
	// changed: buttons of a few sizes share one box, and a redraw then
	// submits the arrays it already made (the same lists each frame, which
	// the server keeps without taking new references). Drawing runs on the
	// main thread only.
	struct DrawnMesh {
		uint32_t generation = 0; // look_generation when made; valid only with made set
		bool made = false;
		Rect2 rect;
		Vector<int> indices;
		Vector<Point2> verts;
		Vector<Color> colors;
		Vector<Point2> uvs;
	};
	uint32_t look_generation = 0; // counts the setters' changes
	enum {
		DRAWN_MESHES = 4,
	};
	mutable DrawnMesh drawn_meshes[DRAWN_MESHES];
	mutable uint8_t drawn_next = 0; // the entry the next new mesh replaces (round robin)

	void _look_changed();

protected:
	static void _bind_methods();

public:
	void set_bg_color(const Color &p_color);
	Color get_bg_color() const { return bg_color; }
	void set_border_color(const Color &p_color);
	Color get_border_color() const { return border_color; }
	void set_border_width_all(int p_size);
	int get_border_width_min() const;
	void set_border_width(Margin p_margin, int p_width);
	int get_border_width(Margin p_margin) const;
	void set_border_blend(bool p_blend);
	bool get_border_blend() const { return blend_border; }
	void set_corner_radius_individual(int p_top_left, int p_top_right, int p_bottom_right, int p_bottom_left);
	void set_corner_radius_all(int p_radius);
	void set_corner_radius(Corner p_corner, int p_radius);
	int get_corner_radius(Corner p_corner) const;
	void set_expand_margin_size(Margin p_expand_margin, float p_size);
	void set_expand_margin_size_all(float p_size);
	void set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom);
	float get_expand_margin_size(Margin p_expand_margin) const;
	void set_draw_center(bool p_enabled);
	bool is_draw_center_enabled() const { return draw_center; }
	void set_shadow_color(const Color &p_color);
	Color get_shadow_color() const { return shadow_color; }
	void set_shadow_size(int p_size);
	int get_shadow_size() const { return shadow_size; }
	void set_shadow_offset(const Vector2 &p_offset);
	Vector2 get_shadow_offset() const { return shadow_offset; }
	void set_anti_aliased(bool p_anti_aliased);
	bool is_anti_aliased() const { return anti_aliased; }
	void set_aa_size(int p_aa_size);
	int get_aa_size() const { return aa_size; }
	void set_corner_detail(int p_corner_detail);
	int get_corner_detail() const { return corner_detail; }

	float get_style_margin(Margin p_margin) const override;
	Rect2 get_draw_rect(const Rect2 &p_rect) const override;
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override;
};

// One straight line along the top edge (or the left edge when vertical),
// reaching past the rectangle's ends by the grow amounts.
class StyleBoxLine : public StyleBox {
	QVCLASS(StyleBoxLine, StyleBox);

	Color color = Color(0, 0, 0, 1);
	int thickness = 1; // any value; also every style margin
	bool vertical = false;
	float grow_begin = 1; // past the left or top end; negative shortens
	float grow_end = 1; // past the right or bottom end

protected:
	static void _bind_methods();

public:
	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_thickness(int p_thickness);
	int get_thickness() const { return thickness; }
	void set_grow_begin(float p_grow);
	float get_grow_begin() const { return grow_begin; }
	void set_grow_end(float p_grow);
	float get_grow_end() const { return grow_end; }
	void set_vertical(bool p_vertical);
	bool is_vertical() const { return vertical; }

	float get_style_margin(Margin p_margin) const override;
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override;
};

#endif // QV_STYLE_BOX_H
