#ifndef QV_CURVE_H
#define QV_CURVE_H

// Curve: a function of an offset in 0..1 given by points with tangents;
// between two points the value follows a cubic Bezier whose inner control
// values lie a third of the span away along the tangents, outside the
// points it is flat. A tangent is set by hand or follows the straight line
// to the neighbouring point (linear mode). interpolate_baked samples a
// table of bake_resolution values, rebuilt lazily after every change. The
// value range travels with the curve for its users; the curve never clamps
// to it. Stored through min_value, max_value, bake_resolution and _data
// (five entries per point). Holds no lock: one thread at a time.

#include "core/math/vector2.h"
#include "core/object/resource.h"

class Curve : public Resource {
	QVCLASS(Curve, Resource);

public:
	enum TangentMode : int {
		TANGENT_FREE,
		TANGENT_LINEAR,
		TANGENT_MODE_COUNT
	};

	struct Point {
		Vector2 position; // x: offset (0..1 for added points), y: value
		real_t left_tangent = 0; // slope entering from the left
		real_t right_tangent = 0; // slope leaving to the right
		TangentMode left_mode = TANGENT_FREE;
		TangentMode right_mode = TANGENT_FREE;
	};

private:
	Vector<Point> _points; // ascending offset, except as set_data gave them
	bool _baked_dirty = false; // _baked_values must be rebuilt before the next baked sample
	Vector<real_t> _baked_values;
	int _bake_resolution = 100; // 1..1000
	real_t _min_value = 0;
	real_t _max_value = 1;
	int _range_set_bits = 0; // 2: the minimum was set unclamped, 1: the maximum was

	void mark_dirty();

protected:
	static void _bind_methods();

public:
	int get_point_count() const { return _points.size(); }
	int add_point(Vector2 p_pos, real_t left_tangent = 0, real_t right_tangent = 0, TangentMode left_mode = TANGENT_FREE, TangentMode right_mode = TANGENT_FREE);
	void remove_point(int p_index);
	void clear_points();

	// The index of the point that starts the segment holding p_offset.
	int get_index(real_t p_offset) const;

	void set_point_value(int p_index, real_t pos);
	int set_point_offset(int p_index, float offset);
	Vector2 get_point_position(int p_index) const;

	real_t interpolate(real_t offset) const;
	real_t interpolate_baked(real_t offset);

	real_t get_point_left_tangent(int i) const;
	real_t get_point_right_tangent(int i) const;
	TangentMode get_point_left_mode(int i) const;
	TangentMode get_point_right_mode(int i) const;
	void set_point_left_tangent(int i, real_t tangent);
	void set_point_right_tangent(int i, real_t tangent);
	void set_point_left_mode(int i, TangentMode p_mode);
	void set_point_right_mode(int i, TangentMode p_mode);

	real_t get_min_value() const { return _min_value; }
	void set_min_value(real_t p_min);
	real_t get_max_value() const { return _max_value; }
	void set_max_value(real_t p_max);

	// Removes points that repeat the previous one's offset.
	void clean_dupes();
	void bake();
	int get_bake_resolution() const { return _bake_resolution; }
	void set_bake_resolution(int p_resolution);

	// The stored form: position, left and right tangent, left and right mode per point.
	Array get_data() const;
	void set_data(const Array p_input);

	// Recomputes the linear tangents at point i and the facing sides of its neighbours.
	void update_auto_tangents(int i);
};

#endif // QV_CURVE_H
