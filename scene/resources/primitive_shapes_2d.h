#ifndef QV_PRIMITIVE_SHAPES_2D_H
#define QV_PRIMITIVE_SHAPES_2D_H

// The 2D shape resources with a few numbers each: line, ray, segment,
// circle, rectangle and capsule. Every setter stores its value, sends the
// whole data to the server shape and emits "changed".

#include "scene/resources/shape_2d.h"

class LineShape2D : public Shape2D {
	QVCLASS(LineShape2D, Shape2D);

	Vector2 normal = Vector2(0, -1);
	real_t d = 0;
	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_normal(const Vector2 &p_normal);
	Vector2 get_normal() const { return normal; }
	void set_d(real_t p_d);
	real_t get_d() const { return d; }
	// Bounds of the drawn piece of the line.
	Rect2 get_rect() const override;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	LineShape2D();
};

class RayShape2D : public Shape2D {
	QVCLASS(RayShape2D, Shape2D);

	real_t length = 20;
	bool slips_on_slope = false;
	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_length(real_t p_length);
	real_t get_length() const { return length; }
	void set_slips_on_slope(bool p_active);
	bool get_slips_on_slope() const { return slips_on_slope; }
	Rect2 get_rect() const override;

	void draw(const RID &p_to_rid, const Color &p_color) override;

	RayShape2D();
};

class SegmentShape2D : public Shape2D {
	QVCLASS(SegmentShape2D, Shape2D);

	Vector2 a;
	Vector2 b = Vector2(0, 10);
	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_a(const Vector2 &p_a);
	Vector2 get_a() const { return a; }
	void set_b(const Vector2 &p_b);
	Vector2 get_b() const { return b; }
	Rect2 get_rect() const override;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	SegmentShape2D();
};

class CircleShape2D : public Shape2D {
	QVCLASS(CircleShape2D, Shape2D);

	real_t radius = 10;
	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_radius(real_t p_radius);
	real_t get_radius() const { return radius; }
	Rect2 get_rect() const override;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	CircleShape2D();
};

class RectangleShape2D : public Shape2D {
	QVCLASS(RectangleShape2D, Shape2D);

	Vector2 extents = Vector2(10, 10);
	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_extents(const Vector2 &p_extents);
	Vector2 get_extents() const { return extents; }
	Rect2 get_rect() const override;

	void draw(const RID &p_to_rid, const Color &p_color) override;

	RectangleShape2D();
};

class CapsuleShape2D : public Shape2D {
	QVCLASS(CapsuleShape2D, Shape2D);

	real_t radius = 10;
	real_t height = 20; // between the centres of the end circles
	void _update_shape();
	Vector<Vector2> _get_points() const;

protected:
	static void _bind_methods();

public:
	void set_radius(real_t p_radius);
	real_t get_radius() const { return radius; }
	void set_height(real_t p_height);
	real_t get_height() const { return height; }
	Rect2 get_rect() const override;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	CapsuleShape2D();
};

#endif // QV_PRIMITIVE_SHAPES_2D_H
