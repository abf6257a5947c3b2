#ifndef QV_CURVE_2D_H
#define QV_CURVE_2D_H

// Curve2D: a path in the plane made of cubic Bezier segments between
// control points, each with an in and an out handle relative to it. Exact
// queries address a segment and a parameter; distance queries run on
// points baked one bake interval apart (in a straight line), rebuilt lazily
// inside the first query after a change; tessellate gives a polyline dense
// where the path bends. Stored through bake_interval and _data ("points":
// in, out, position per point). Holds no lock: one thread at a time.

#include "core/math/vector2.h"
#include "core/object/resource.h"
#include "core/templates/map.h"
#include "core/templates/pool_vector.h"

class Curve2D : public Resource {
	QVCLASS(Curve2D, Resource);

	struct Point {
		Vector2 in; // handle into the point, relative to position
		Vector2 out; // handle out of the point, relative to position
		Vector2 position;
	};

	Vector<Point> points; // in path order
	mutable bool bake_dirty = false; // the cache must be rebuilt before the next distance query
	mutable PoolVector2Array baked_points; // the first and last control points at its ends
	mutable float baked_length = 0;
	float bake_interval = 5.0;

	void _bake() const;
	// False when the map refused a point (reported).
	bool _bake_segment2d(Map<float, Vector2> &r_bake, float p_begin, float p_end, const Vector2 &p_a, const Vector2 &p_out, const Vector2 &p_b, const Vector2 &p_in, int p_depth, int p_max_depth, float p_tol) const;
	Dictionary _get_data() const;
	void _set_data(const Dictionary &p_data);
	void _changed();

protected:
	static void _bind_methods();

public:
	int get_point_count() const { return points.size(); }
	void add_point(const Vector2 &p_pos, const Vector2 &p_in = Vector2(), const Vector2 &p_out = Vector2(), int p_atpos = -1);
	void set_point_position(int p_index, const Vector2 &p_pos);
	Vector2 get_point_position(int p_index) const;
	void set_point_in(int p_index, const Vector2 &p_in);
	Vector2 get_point_in(int p_index) const;
	void set_point_out(int p_index, const Vector2 &p_out);
	Vector2 get_point_out(int p_index) const;
	void remove_point(int p_index);
	void clear_points();

	Vector2 interpolate(int p_index, float p_offset) const;
	Vector2 interpolatef(real_t p_findex) const;

	void set_bake_interval(float p_tolerance);
	float get_bake_interval() const { return bake_interval; }

	float get_baked_length() const;
	Vector2 interpolate_baked(float p_offset, bool p_cubic = false) const;
	PoolVector2Array get_baked_points() const;
	Vector2 get_closest_point(const Vector2 &p_to_point) const;
	float get_closest_offset(const Vector2 &p_to_point) const;

	PoolVector2Array tessellate(int p_max_stages = 5, float p_tolerance = 4) const;
};

#endif // QV_CURVE_2D_H
