/*
 * Solves for where a plane meets a ray, a segment or two other planes, and rescales planes to a
 * unit normal. The intersection results divide out the normal's length, while get_any_point() and
 * get_any_perpendicular_normal() rely on it being 1, so normalize() comes first for those.
 */
#include "core/math/plane.h"
#include "core/string/ustring.h"

void Plane::normalize() {
	real_t l = normal.length();
	if (l == 0) {
		*this = Plane(0, 0, 0, 0);
		return;
	}
	normal /= l;
	// Scaling d with the normal keeps the same points: normal (0, 0, 2) with d 4 becomes (0, 0, 1)
	// with d 2, still z = 2.
	d /= l;
}

Plane Plane::normalized() const {
	Plane p = *this;
	p.normalize();
	return p;
}

Vector3 Plane::get_any_point() const {
	return get_normal() * d;
}

Vector3 Plane::get_any_perpendicular_normal() const {
	static const Vector3 p1 = Vector3(1, 0, 0);
	static const Vector3 p2 = Vector3(0, 1, 0);
	Vector3 p;

	// A nearly parallel axis would leave almost nothing after the projection below.
	if (Math::abs(normal.dot(p1)) > 0.99) { // if too similar to p1
		p = p2; // use p2
	} else {
		p = p1; // use p1
	}

	p -= normal * normal.dot(p);
	p.normalize();
	return p;
}

bool Plane::intersect_3(const Plane &p_plane1, const Plane &p_plane2, Vector3 *r_result) const {
	const Plane &p_plane0 = *this;
	Vector3 normal0 = p_plane0.normal;
	Vector3 normal1 = p_plane1.normal;
	Vector3 normal2 = p_plane2.normal;

	// Triple product of the normals, near zero when they are coplanar and no single common point
	// exists.
	real_t denom = normal0.cross(normal1).dot(normal2);

	if (Math::is_zero_approx(denom)) {
		return false;
	}

	if (r_result) {
		*r_result = ((normal1.cross(normal2) * p_plane0.d) +
							(normal2.cross(normal0) * p_plane1.d) +
							(normal0.cross(normal1) * p_plane2.d)) /
				denom;
	}
	return true;
}

bool Plane::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_intersection) const {
	Vector3 segment = p_dir;
	real_t den = normal.dot(segment);

	if (Math::is_zero_approx(den)) {
		return false;
	}

	real_t dist = (normal.dot(p_from) - d) / den;

	if (dist > CMP_EPSILON) { // the plane lies behind the ray's start
		return false;
	}

	// dist was measured against the direction, so the sign flips to step forward from p_from.
	dist = -dist;
	*p_intersection = p_from + segment * dist;
	return true;
}

bool Plane::intersects_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *p_intersection) const {
	// Points from end to begin, so dist runs from 0 at p_begin to 1 at p_end: for the plane z = 1,
	// z going from 3 to -1 gives 2 / 4 = 0.5.
	Vector3 segment = p_begin - p_end;
	real_t den = normal.dot(segment);

	if (Math::is_zero_approx(den)) {
		return false;
	}

	real_t dist = (normal.dot(p_begin) - d) / den;

	if (dist < -CMP_EPSILON || dist > (1.0 + CMP_EPSILON)) {
		return false;
	}

	dist = -dist;
	*p_intersection = p_begin + segment * dist;
	return true;
}

bool Plane::is_equal_approx(const Plane &p_plane) const {
	// Opposite-facing planes over the same points compare as different.
	return normal.is_equal_approx(p_plane.normal) && Math::is_equal_approx(d, p_plane.d);
}

Plane::operator String() const {
	return String(normal) + ", " + String::num(d);
}
