#ifndef QV_CURVE_H
#define QV_CURVE_H

// Curve: a function of an offset in 0..1 given by points with tangents;
// between two points the value follows a cubic Bezier whose inner control
// values lie a third of the span away along the tangents, outside the
// points it is flat. interpolate_baked samples a table of bake_resolution
// values rebuilt after every change. The value range travels with the
// curve for its users; the curve never clamps to it.
//
// STAND-IN until the curve resources are built: the points with free
// tangents, exact and baked evaluation and the value range, as the curve
// texture needs them. No linear tangents, no point editing beyond adding,
// no stored form.

#include "core/math/vector2.h"
#include "core/object/resource.h"

class Curve : public Resource {
	QVCLASS(Curve, Resource);

public:
	enum TangentMode {
		TANGENT_FREE,
		TANGENT_LINEAR,
		TANGENT_MODE_COUNT
	};

	struct Point {
		Vector2 pos; // x: offset in 0..1, y: value
		real_t left_tangent = 0;
		real_t right_tangent = 0;
		TangentMode left_mode = TANGENT_FREE;
		TangentMode right_mode = TANGENT_FREE;
	};

private:
	Vector<Point> points; // in offset order
	bool baked_dirty = false; // the table must be rebuilt before the next baked sample
	Vector<real_t> baked; // bake_resolution entries once baked
	int bake_resolution = 100; // 1..1000
	real_t min_value = 0;
	real_t max_value = 1;
	int range_set_bits = 0; // 1: the maximum was set, 2: the minimum was

	// The index of the point that starts the segment holding p_offset.
	int _get_index(real_t p_offset) const;
	void _mark_dirty();

protected:
	static void _bind_methods();

public:
	int get_point_count() const { return points.size(); }
	Vector2 get_point_position(int p_index) const;
	int add_point(Vector2 p_pos, real_t p_left_tangent = 0, real_t p_right_tangent = 0, TangentMode p_left_mode = TANGENT_FREE, TangentMode p_right_mode = TANGENT_FREE);
	real_t interpolate(real_t p_offset) const;
	real_t interpolate_baked(real_t p_offset);
	void bake();
	real_t get_min_value() const { return min_value; }
	void set_min_value(real_t p_min);
	real_t get_max_value() const { return max_value; }
	void set_max_value(real_t p_max);
};

#endif // QV_CURVE_H
