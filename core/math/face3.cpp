/*
 * Derives plane, area, bounds and nearest point of a triangle directly from its three corners,
 * storing nothing between calls.
 */
#include "core/math/face3.h"

Plane Face3::get_plane(ClockDirection p_dir) const {
	// Swapping the factors flips the normal: (0,0,0), (1,0,0), (0,1,0) give (0,0,-1) for
	// CLOCKWISE.
	Vector3 normal = p_dir == CLOCKWISE ? (vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]) : (vertex[0] - vertex[1]).cross(vertex[0] - vertex[2]);
	normal.normalize();
	return Plane(normal, normal.dot(vertex[0]));
}

bool Face3::is_degenerate() const {
	Vector3 normal = (vertex[0] - vertex[1]).cross(vertex[0] - vertex[2]);
	// The cross product's length is twice the area, so small triangles count as degenerate
	// whatever their shape.
	return (normal.length_squared() < CMP_EPSILON2);
}

real_t Face3::get_area() const {
	return (vertex[0] - vertex[1]).cross(vertex[0] - vertex[2]).length() * 0.5f;
}

Vector3 Face3::get_median_point() const {
	return (vertex[0] + vertex[1] + vertex[2]) / 3.0f;
}

AABB Face3::get_aabb() const {
	// Starting at a corner keeps the origin out of the box.
	AABB aabb(vertex[0], Vector3());
	aabb.expand_to(vertex[1]);
	aabb.expand_to(vertex[2]);
	return aabb;
}

static QV_FORCE_INLINE real_t _clamp01(real_t p_v) {
	return p_v < 0 ? 0 : (p_v > 1 ? 1 : p_v);
}

Vector3 Face3::get_closest_point_to(const Vector3 &p_point) const {
	// Regions of the triangle's parameter plane (s along edge 0, t along edge 1).
	Vector3 edge0 = vertex[1] - vertex[0];
	Vector3 edge1 = vertex[2] - vertex[0];
	Vector3 v0 = vertex[0] - p_point;

	real_t a = edge0.dot(edge0);
	real_t b = edge0.dot(edge1);
	real_t c = edge1.dot(edge1);
	real_t d = edge0.dot(v0);
	real_t e = edge1.dot(v0);

	// s and t stay scaled by det until the interior case divides them.
	real_t det = a * c - b * b;
	real_t s = b * e - c * d;
	real_t t = b * d - a * e;
	// Where the nearest point lies on the edge from V1 to V2 (s + t = 1).
	auto far_edge_s = [&]() { return _clamp01((c + e - b - d) / (a - 2 * b + c)); };

	if (s + t < det) {
		if (s < 0.f) {
			if (t < 0.f) {
				// A negative d means the distance shrinks when leaving V0 along edge 0.
				if (d < 0.f) {
					s = _clamp01(-d / a);
					t = 0.f;
				} else {
					s = 0.f;
					t = _clamp01(-e / c);
				}
			} else {
				s = 0.f;
				t = _clamp01(-e / c);
			}
		} else if (t < 0.f) {
			s = _clamp01(-d / a);
			t = 0.f;
		} else {
			// Here 0 <= s + t < det, so det is not zero.
			s /= det;
			t /= det;
		}
	} else {
		if (s < 0.f) {
			// True when moving from V2 towards V1 brings the point nearer.
			if (c + e > b + d) {
				s = far_edge_s();
				t = 1 - s;
			} else {
				t = _clamp01(-e / c);
				s = 0.f;
			}
		} else if (t < 0.f) {
			// The same test at V1, moving towards V2.
			if (a + d > b + e) {
				s = far_edge_s();
				t = 1 - s;
			} else {
				s = _clamp01(-d / a);
				t = 0.f;
			}
		} else {
			s = far_edge_s();
			t = 1.f - s;
		}
	}

	return vertex[0] + s * edge0 + t * edge1;
}
