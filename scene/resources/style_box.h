#ifndef QV_STYLE_BOX_H
#define QV_STYLE_BOX_H

// StyleBox: a way to fill a rectangle (a panel's back, a button's frame)
// that a canvas item records by rectangle alone.
//
// A box also says how far content stays from its edges: per side, the
// content margin when one is set (0 or more), else the margin the style
// itself needs (get_style_margin).
//
// STAND-IN until themes are built: the base holds the content margins and
// the virtual draw the canvas item's draw_style_box calls; StyleBoxEmpty
// draws nothing, and StyleBoxFlat fills the rectangle with a colour inside
// an even border (its style margin); no texture or line boxes, no corners,
// shadows, expand margins or anti-aliasing.

#include "core/math/color.h"
#include "core/math/rect2.h"
#include "core/object/resource.h"

class StyleBox : public Resource {
	QVCLASS(StyleBox, Resource);

	float content_margin[4] = { -1, -1, -1, -1 }; // by Margin; negative: the style margin applies

protected:
	static void _bind_methods();

public:
	// The margin the style needs on a side (a border's width, say).
	virtual float get_style_margin(Margin p_margin) const = 0;
	// Any value is kept; a negative one gives the side back to the style.
	void set_default_margin(Margin p_margin, float p_value);
	float get_default_margin(Margin p_margin) const;
	float get_margin(Margin p_margin) const;
	Size2 get_minimum_size() const;
	// Where content starts inside the box.
	Point2 get_offset() const;
	// The size the box's inner content needs besides its margins.
	virtual Size2 get_center_size() const { return Size2(); }
	// Records the box filling p_rect into the canvas item.
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const = 0;
};

class StyleBoxEmpty : public StyleBox {
	QVCLASS(StyleBoxEmpty, StyleBox);

public:
	float get_style_margin(Margin p_margin) const override { return 0; }
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override {}
};

class StyleBoxFlat : public StyleBox {
	QVCLASS(StyleBoxFlat, StyleBox);

	Color bg_color = Color(0.6, 0.6, 0.6);
	Color border_color = Color(0.8, 0.8, 0.8);
	int border_width = 0; // >= 0, the same on all four sides
	bool draw_center = true;

protected:
	static void _bind_methods();

public:
	void set_bg_color(const Color &p_color);
	Color get_bg_color() const { return bg_color; }
	void set_border_color(const Color &p_color);
	Color get_border_color() const { return border_color; }
	void set_border_width_all(int p_width);
	int get_border_width_min() const { return border_width; }
	void set_draw_center(bool p_enabled);
	bool is_draw_center_enabled() const { return draw_center; }

	// The border as four filled rectangles (top and bottom full width, the
	// sides between them, so no pixel is covered twice), then the centre
	// inside it. A border wider than half the box fills the box.
	float get_style_margin(Margin p_margin) const override { return border_width; }
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override;
};

#endif // QV_STYLE_BOX_H
