#ifndef QV_CURVE_3D_H
#define QV_CURVE_3D_H

// Curve3D: Curve2D's path in space, with a roll angle (tilt) per control
// point. The bake also stores a tilt per baked point (following the segment
// parameter) and, when up vectors are enabled, an up vector per baked point
// turned along with the path, so path followers can be oriented. Stored
// through bake_interval, up_vector_enabled and _data ("points" and "tilts").
// Holds no lock: one thread at a time.

#include "core/math/vector3.h"
#include "core/object/resource.h"
#include "core/templates/map.h"
#include "core/templates/pool_vector.h"

class Curve3D : public Resource {
	QVCLASS(Curve3D, Resource);

	struct Point {
		Vector3 in; // handle into the point, relative to position
		Vector3 out; // handle out of the point, relative to position
		Vector3 position;
		float tilt = 0; // roll about the path's direction, radians
	};

	Vector<Point> points; // in path order
	mutable bool bake_dirty = false; // the caches must be rebuilt before the next distance query
	mutable PoolVector3Array baked_points;
	mutable PoolRealArray baked_tilts; // one per baked point
	mutable PoolVector3Array baked_up_vectors; // one per baked point, or none when disabled at the bake
	mutable float baked_length = 0;
	float bake_interval = 0.2;
	bool up_vector_enabled = true;

	void _bake() const;
	void _bake_up_vectors() const;
	// False when the map refused a point (reported).
	bool _bake_segment3d(Map<float, Vector3> &r_bake, float p_begin, float p_end, const Vector3 &p_a, const Vector3 &p_out, const Vector3 &p_b, const Vector3 &p_in, int p_depth, int p_max_depth, float p_tol) const;
	Dictionary _get_data() const;
	void _set_data(const Dictionary &p_data);
	void _changed();

protected:
	static void _bind_methods();

public:
	int get_point_count() const { return points.size(); }
	void add_point(const Vector3 &p_pos, const Vector3 &p_in = Vector3(), const Vector3 &p_out = Vector3(), int p_atpos = -1);
	void set_point_position(int p_index, const Vector3 &p_pos);
	Vector3 get_point_position(int p_index) const;
	void set_point_tilt(int p_index, float p_tilt);
	float get_point_tilt(int p_index) const;
	void set_point_in(int p_index, const Vector3 &p_in);
	Vector3 get_point_in(int p_index) const;
	void set_point_out(int p_index, const Vector3 &p_out);
	Vector3 get_point_out(int p_index) const;
	void remove_point(int p_index);
	void clear_points();

	Vector3 interpolate(int p_index, float p_offset) const;
	Vector3 interpolatef(real_t p_findex) const;

	void set_bake_interval(float p_tolerance);
	float get_bake_interval() const { return bake_interval; }
	void set_up_vector_enabled(bool p_enable);
	bool is_up_vector_enabled() const { return up_vector_enabled; }

	float get_baked_length() const;
	Vector3 interpolate_baked(float p_offset, bool p_cubic = false) const;
	float interpolate_baked_tilt(float p_offset) const;
	Vector3 interpolate_baked_up_vector(float p_offset, bool p_apply_tilt = false) const;
	PoolVector3Array get_baked_points() const;
	PoolRealArray get_baked_tilts() const;
	PoolVector3Array get_baked_up_vectors() const;
	Vector3 get_closest_point(const Vector3 &p_to_point) const;
	float get_closest_offset(const Vector3 &p_to_point) const;

	PoolVector3Array tessellate(int p_max_stages = 5, float p_tolerance = 4) const;
};

#endif // QV_CURVE_3D_H
