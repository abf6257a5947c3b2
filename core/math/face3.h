#ifndef QV_FACE3_H
#define QV_FACE3_H

// Face3: a triangle of three corners. A face whose corners are (nearly)
// collinear is degenerate; its plane then has a zero normal.

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/vector3.h"

struct Face3 {
	Vector3 vertex[3];

	// The plane through the corners; CLOCKWISE is the winding the engine
	// uses, normal = normalised((V0 - V2) x (V0 - V1)).
	Plane get_plane(ClockDirection p_dir = CLOCKWISE) const;
	// |(V0 - V1) x (V0 - V2)|^2 below 1e-10.
	bool is_degenerate() const;
	real_t get_area() const;
	Vector3 get_median_point() const;
	// The smallest box holding the three corners.
	AABB get_aabb() const;
	// The point of the triangle nearest to p_point.
	Vector3 get_closest_point_to(const Vector3 &p_point) const;

	Face3() {}
	Face3(const Vector3 &p_v1, const Vector3 &p_v2, const Vector3 &p_v3) {
		vertex[0] = p_v1;
		vertex[1] = p_v2;
		vertex[2] = p_v3;
	}
};

#endif // QV_FACE3_H
