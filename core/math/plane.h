#ifndef QV_PLANE_H
#define QV_PLANE_H

// Plane: the points p with normal . p = d. The signed distance of p is
// normal . p - d, positive on the side the normal points to. The normal is
// meant to be unit length; only normalize() makes it so. Parallel cases make
// the intersection tests return false and leave their outputs untouched.

#include "core/math/vector3.h"

class String;

struct Plane {
	Vector3 normal;
	real_t d = 0;

	// The normal by name.
	void set_normal(const Vector3 &p_normal) { normal = p_normal; }
	QV_FORCE_INLINE Vector3 get_normal() const { return normal; }

	// Divides normal and d by the normal's length; a zero normal gives all zeros.
	void normalize();
	Plane normalized() const;

	// normal * d.
	Vector3 center() const { return normal * d; }
	// Same as center(); and some unit vector lying in the plane.
	Vector3 get_any_point() const;
	Vector3 get_any_perpendicular_normal() const;

	// normal . p > d.
	QV_FORCE_INLINE bool is_point_over(const Vector3 &p_point) const;
	// Signed distance: normal . p - d.
	QV_FORCE_INLINE real_t distance_to(const Vector3 &p_point) const;
	// |distance| <= epsilon.
	QV_FORCE_INLINE bool has_point(const Vector3 &p_point, real_t _epsilon = CMP_EPSILON) const;

	// The common point of three planes; false when their normals are (nearly) coplanar.
	bool intersect_3(const Plane &p_plane1, const Plane &p_plane2, Vector3 *r_result = nullptr) const;
	// The hit of a ray; false when it runs parallel or the plane lies behind its start.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_intersection) const;
	// The crossing of the segment, within 0.00001 of its ends; false when parallel or outside.
	bool intersects_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *p_intersection) const;

	// The point moved onto the plane along the normal.
	QV_FORCE_INLINE Vector3 project(const Vector3 &p_point) const { return p_point - normal * distance_to(p_point); }

	// The same plane facing the other way.
	Plane operator-() const { return Plane(-normal, -d); }
	// The normals approximately equal, then d.
	bool is_equal_approx(const Plane &p_plane) const;

	// Exact equality.
	QV_FORCE_INLINE bool operator==(const Plane &p_plane) const { return normal == p_plane.normal && d == p_plane.d; }
	QV_FORCE_INLINE bool operator!=(const Plane &p_plane) const { return normal != p_plane.normal || d != p_plane.d; }

	// The normal text, ", ", d.
	operator String() const;

	QV_FORCE_INLINE Plane() {}
	QV_FORCE_INLINE Plane(real_t p_a, real_t p_b, real_t p_c, real_t p_d) :
			normal(p_a, p_b, p_c),
			d(p_d) {}
	QV_FORCE_INLINE Plane(const Vector3 &p_normal, real_t p_d) :
			normal(p_normal),
			d(p_d) {}
	// Through a point, with a normal.
	QV_FORCE_INLINE Plane(const Vector3 &p_point, const Vector3 &p_normal) :
			normal(p_normal),
			d(p_normal.dot(p_point)) {}
};

bool Plane::is_point_over(const Vector3 &p_point) const {
	return (normal.dot(p_point) > d);
}

real_t Plane::distance_to(const Vector3 &p_point) const {
	return (normal.dot(p_point) - d);
}

bool Plane::has_point(const Vector3 &p_point, real_t _epsilon) const {
	real_t dist = normal.dot(p_point) - d;
	dist = Math::abs(dist);
	return (dist <= _epsilon);
}

#endif // QV_PLANE_H
