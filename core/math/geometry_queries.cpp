// Geometry: point, line, segment and ray queries, plane sets of convex
// solids and the direction cells of unit vectors. Arithmetic is in 32-bit
// floats; each tolerance is a double constant compared against a widened
// float, so results do not move with the compiler's choice of precision.

#include "core/math/geometry.h"

#include "core/base/error_macros.h"
#include "core/math/math_funcs.h"

namespace {

const double EPSILON = 0.00001;

real_t clamp01(real_t p_x) {
	return p_x < 0 ? 0 : (p_x > 1 ? 1 : p_x); // a NaN stays NaN
}

template <class V>
V closest_point_uncapped(const V &p_point, const V *p_segment) {
	const V n = p_segment[1] - p_segment[0];
	const real_t l2 = n.dot(n);
	if (l2 < 1e-20) {
		return p_segment[0]; // both ends the same
	}
	const real_t d = (p_point - p_segment[0]).dot(n) / l2;
	return p_segment[0] + n * d;
}

// Nearest points of segments p + s·d1 and q + t·d2 (s, t in 0..1), branching
// on point-like segments and on parallel ones, which have no single answer.
template <class V>
void closest_points_between(const V &p_p1, const V &p_q1, const V &p_p2, const V &p_q2, V &r_c1, V &r_c2) {
	const V d1 = p_q1 - p_p1;
	const V d2 = p_q2 - p_p2;
	const V r = p_p1 - p_p2;
	const real_t a = d1.dot(d1);
	const real_t e = d2.dot(d2);
	const real_t f = d2.dot(r);
	real_t s, t;
	if (a <= EPSILON && e <= EPSILON) {
		r_c1 = p_p1;
		r_c2 = p_p2;
		return;
	}
	if (a <= EPSILON) {
		s = 0;
		t = clamp01(f / e);
	} else {
		const real_t c = d1.dot(r);
		if (e <= EPSILON) {
			t = 0;
			s = clamp01(-c / a);
		} else {
			const real_t b = d1.dot(d2);
			const real_t denom = a * e - b * b;
			s = denom != 0 ? clamp01((b * f - c * e) / denom) : 0;
			t = (b * s + f) / e;
			if (t < 0) {
				t = 0;
				s = clamp01(-c / a);
			} else if (t > 1) {
				t = 1;
				s = clamp01((b - c) / a);
			}
		}
	}
	r_c1 = p_p1 + d1 * s;
	r_c2 = p_p2 + d2 * t;
}

// The normalised vector, or zero for a zero vector.
Vector3 normalised(const Vector3 &p_v) {
	const real_t l2 = p_v.dot(p_v);
	return l2 == 0 ? Vector3() : p_v / Math::sqrt(l2);
}

// Möller-Trumbore; r_t is the distance along p_dir in units of its length.
bool ray_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, real_t &r_t) {
	const Vector3 e1 = p_v1 - p_v0;
	const Vector3 e2 = p_v2 - p_v0;
	const Vector3 h = p_dir.cross(e2);
	const real_t det = e1.dot(h);
	if (Math::abs(det) < EPSILON) {
		return false; // parallel to the triangle's plane
	}
	const real_t f = 1.0f / det;
	const Vector3 s = p_from - p_v0;
	const real_t u = f * s.dot(h);
	if (u < 0 || u > 1) {
		return false;
	}
	const Vector3 q = s.cross(e1);
	const real_t v = f * p_dir.dot(q);
	if (v < 0 || u + v > 1) {
		return false;
	}
	r_t = f * e2.dot(q);
	return r_t > EPSILON;
}

// The unit vector of an axis (0, 1, 2).
Vector3 axis_vector(int p_axis) {
	Vector3 v;
	v[p_axis] = 1;
	return v;
}

// The side normal number p_index of p_sides around p_axis.
Vector3 side_normal(int p_index, int p_sides, int p_axis) {
	const double angle = p_index * Math_TAU / p_sides;
	Vector3 normal;
	normal[(p_axis + 1) % 3] = (real_t)Math::cos(angle);
	normal[(p_axis + 2) % 3] = (real_t)Math::sin(angle);
	return normal;
}

} // namespace

Vector3 Geometry::get_closest_point_to_segment_uncapped(const Vector3 &p_point, const Vector3 *p_segment) {
	return closest_point_uncapped(p_point, p_segment);
}

Vector2 Geometry::get_closest_point_to_segment_uncapped_2d(const Vector2 &p_point, const Vector2 *p_segment) {
	return closest_point_uncapped(p_point, p_segment);
}

void Geometry::get_closest_points_between_segments(const Vector3 &p_p1, const Vector3 &p_p2, const Vector3 &p_q1, const Vector3 &p_q2, Vector3 &r_c1, Vector3 &r_c2) {
	const Vector3 dp = p_p2 - p_p1;
	const Vector3 dq = p_q2 - p_q1;
	const real_t A = (p_p1 - p_q1).dot(dq);
	const real_t B = dq.dot(dp);
	const real_t C = (p_p1 - p_q1).dot(dp);
	const real_t D = dq.dot(dq);
	const real_t E = dp.dot(dp);
	const real_t denom = E * D - B * B;
	if (denom == 0 || D == 0) {
		// Parallel or point-like: the closed form divides by zero here.
		closest_points_between(p_p1, p_p2, p_q1, p_q2, r_c1, r_c2);
		return;
	}
	const real_t mua = (A * B - C * D) / denom;
	const real_t mub = (A + mua * B) / D; // from the unclamped mua
	r_c1 = p_p1 + dp * clamp01(mua);
	r_c2 = p_q1 + dq * clamp01(mub);
}

void Geometry::get_closest_points_between_segments_2d(const Vector2 &p_p1, const Vector2 &p_q1, const Vector2 &p_p2, const Vector2 &p_q2, Vector2 &r_c1, Vector2 &r_c2) {
	closest_points_between(p_p1, p_q1, p_p2, p_q2, r_c1, r_c2);
}

bool Geometry::is_point_in_circle(const Vector2 &p_point, const Vector2 &p_circle_pos, real_t p_circle_radius) {
	return p_point.distance_squared_to(p_circle_pos) <= p_circle_radius * p_circle_radius;
}

real_t Geometry::segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, real_t p_circle_radius) {
	const Vector2 line_vec = p_to - p_from;
	const Vector2 vec_to_line = p_from - p_circle_pos;
	// The quadratic of |from + t·line_vec - centre|² = r².
	const real_t a = line_vec.dot(line_vec);
	const real_t b = 2 * vec_to_line.dot(line_vec);
	const real_t c = vec_to_line.dot(vec_to_line) - p_circle_radius * p_circle_radius;
	const real_t sqrtterm = b * b - 4 * a * c;
	if (sqrtterm < 0) {
		return -1;
	}
	const real_t root = Math::sqrt(sqrtterm);
	const real_t t1 = (-b - root) / (2 * a);
	const real_t t2 = (-b + root) / (2 * a);
	if (t1 >= 0 && t1 <= 1) {
		return t1;
	}
	if (t2 >= 0 && t2 <= 1) {
		return t2; // the segment starts inside and leaves
	}
	return -1;
}

bool Geometry::line_intersects_line_2d(const Vector2 &p_from_a, const Vector2 &p_dir_a, const Vector2 &p_from_b, const Vector2 &p_dir_b, Vector2 *r_result) {
	const real_t denom = p_dir_b.y * p_dir_a.x - p_dir_b.x * p_dir_a.y;
	if (Math::abs(denom) < EPSILON) {
		return false;
	}
	const Vector2 v = p_from_a - p_from_b;
	const real_t t = (p_dir_b.x * v.y - p_dir_b.y * v.x) / denom;
	if (r_result) {
		*r_result = p_from_a + p_dir_a * t;
	}
	return true;
}

bool Geometry::point_is_inside_triangle(const Vector2 &s, const Vector2 &a, const Vector2 &b, const Vector2 &c) {
	const Vector2 an = a - s;
	const Vector2 bn = b - s;
	const Vector2 cn = c - s;
	const bool orientation = an.cross(bn) > 0;
	if ((bn.cross(cn) > 0) != orientation) {
		return false;
	}
	return (cn.cross(an) > 0) == orientation;
}

bool Geometry::is_polygon_clockwise(const Vector<Vector2> &p_polygon) {
	const int c = p_polygon.size();
	if (c < 3) {
		return false;
	}
	const Vector2 *p = p_polygon.ptr();
	real_t sum = 0;
	for (int i = 0; i < c; i++) {
		const Vector2 &v1 = p[i];
		const Vector2 &v2 = p[(i + 1) % c];
		sum += (v2.x - v1.x) * (v2.y + v1.y);
	}
	return sum > 0.0f;
}

bool Geometry::is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon) {
	const int c = p_polygon.size();
	if (c < 3) {
		return false;
	}
	const Vector2 *p = p_polygon.ptr();
	Vector2 further_away(-1e20, -1e20);
	Vector2 further_away_opposite(1e20, 1e20);
	for (int i = 0; i < c; i++) {
		further_away.x = MAX(p[i].x, further_away.x);
		further_away.y = MAX(p[i].y, further_away.y);
		further_away_opposite.x = MIN(p[i].x, further_away_opposite.x);
		further_away_opposite.y = MIN(p[i].y, further_away_opposite.y);
	}
	// Odd factors keep the far point off the lines through the vertices.
	further_away += (further_away - further_away_opposite) * Vector2(1.221313f, 1.512312f);

	int intersections = 0;
	for (int i = 0; i < c; i++) {
		if (segment_intersects_segment_2d(p[i], p[(i + 1) % c], p_point, further_away, nullptr)) {
			intersections++;
		}
	}
	return (intersections & 1);
}

bool Geometry::ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	real_t t;
	if (!ray_triangle(p_from, p_dir, p_v0, p_v1, p_v2, t)) {
		return false;
	}
	if (r_res) {
		*r_res = p_from + p_dir * t;
	}
	return true;
}

bool Geometry::segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	const Vector3 rel = p_to - p_from;
	real_t t;
	if (!ray_triangle(p_from, rel, p_v0, p_v1, p_v2, t) || t > 1) {
		return false;
	}
	if (r_res) {
		*r_res = p_from + rel * t;
	}
	return true;
}

bool Geometry::segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res, Vector3 *r_norm) {
	const Vector3 sphere_pos = p_sphere_pos - p_from;
	const Vector3 rel = p_to - p_from;
	const real_t rel_l = rel.length();
	if (rel_l < EPSILON) {
		return false; // both ends the same
	}
	const Vector3 normal = rel / rel_l;
	const real_t sphere_d = normal.dot(sphere_pos);
	const real_t ray_distance = (normal * sphere_d - sphere_pos).length();
	if (ray_distance >= p_sphere_radius) {
		return false;
	}
	const real_t inters_d2 = p_sphere_radius * p_sphere_radius - ray_distance * ray_distance;
	real_t inters_d = sphere_d;
	if (inters_d2 >= EPSILON) {
		inters_d -= Math::sqrt(inters_d2);
	}
	// The entry point must lie on the segment; a start inside has it behind.
	if (inters_d < 0 || inters_d > rel_l) {
		return false;
	}
	const Vector3 result = p_from + normal * inters_d;
	if (r_res) {
		*r_res = result;
	}
	if (r_norm) {
		*r_norm = normalised(result - p_sphere_pos);
	}
	return true;
}

bool Geometry::segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, real_t p_height, real_t p_radius, Vector3 *r_res, Vector3 *r_norm) {
	const Vector3 rel = p_to - p_from;
	const real_t rel_l = rel.length();
	if (rel_l < EPSILON) {
		return false;
	}
	const Vector3 main_axis = rel / rel_l;
	const Vector3 cross = main_axis.cross(Vector3(0, 0, 1));
	const real_t len_cr = cross.length();
	// The side direction across the segment; any for one along Z.
	const Vector3 side_axis = len_cr < EPSILON ? Vector3(1, 0, 0) : cross / len_cr;

	const real_t dist = side_axis.dot(p_from);
	if (dist >= p_radius) {
		return false;
	}
	const real_t w2 = p_radius * p_radius - dist * dist;
	if (w2 < EPSILON) {
		return false;
	}
	// The problem in the plane of the segment and the axis: a box of half
	// width √w2 (the chord) and half height height/2.
	const Size2 size(Math::sqrt(w2), p_height * 0.5f);
	const Vector3 side_dir = normalised(side_axis.cross(Vector3(0, 0, 1)));
	const Vector2 from2D(side_dir.dot(p_from), p_from.z);
	const Vector2 to2D(side_dir.dot(p_to), p_to.z);

	real_t min = 0, max = 1;
	int axis = -1;
	for (int i = 0; i < 2; i++) {
		const real_t seg_from = from2D[i];
		const real_t seg_to = to2D[i];
		const real_t box_begin = -size[i];
		const real_t box_end = size[i];
		const real_t length = seg_to - seg_from;
		real_t cmin, cmax;
		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin) {
				return false;
			}
			cmin = seg_from < box_begin ? (box_begin - seg_from) / length : 0;
			cmax = seg_to > box_end ? (box_end - seg_from) / length : 1;
		} else {
			if (seg_to > box_end || seg_from < box_begin) {
				return false;
			}
			cmin = seg_from > box_end ? (box_end - seg_from) / length : 0;
			cmax = seg_to < box_begin ? (box_begin - seg_from) / length : 1;
		}
		if (cmin > min) {
			min = cmin;
			axis = i;
		}
		if (cmax < max) {
			max = cmax;
		}
		if (max < min) {
			return false;
		}
	}

	Vector3 result = p_from + rel * min;
	if (r_res) {
		*r_res = result;
	}
	if (r_norm) {
		// Entered through the side: the normal lies in the XY plane; through
		// an end cap (or starting inside): along Z.
		if (axis == 0) {
			result.z = 0;
		} else {
			result.x = 0;
			result.y = 0;
		}
		*r_norm = normalised(result);
	}
	return true;
}

bool Geometry::segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Plane *p_planes, int p_plane_count, Vector3 *r_res, Vector3 *r_norm) {
	const Vector3 rel = p_to - p_from;
	const real_t rel_l = rel.length();
	if (rel_l < EPSILON) {
		return false;
	}
	const Vector3 dir = rel / rel_l;
	real_t min = -1e20, max = 1e20;
	int min_index = -1;
	for (int i = 0; i < p_plane_count; i++) {
		const Plane &p = p_planes[i];
		const real_t den = p.normal.dot(dir);
		if (Math::abs(den) <= EPSILON) {
			continue; // parallel to the plane
		}
		const real_t dist = -p.distance_to(p_from) / den;
		if (den > 0) {
			// Leaving through this plane.
			if (dist < max) {
				max = dist;
			}
		} else if (dist > min) {
			// Entering through it.
			min = dist;
			min_index = i;
		}
	}
	if (max <= min || min < 0 || min > rel_l || min_index == -1) {
		return false;
	}
	if (r_res) {
		*r_res = p_from + dir * min;
	}
	if (r_norm) {
		*r_norm = p_planes[min_index].normal;
	}
	return true;
}

Vector<Plane> Geometry::build_box_planes(const Vector3 &p_extents) {
	Vector<Plane> planes;
	planes.push_back(Plane(Vector3(1, 0, 0), p_extents.x));
	planes.push_back(Plane(Vector3(-1, 0, 0), p_extents.x));
	planes.push_back(Plane(Vector3(0, 1, 0), p_extents.y));
	planes.push_back(Plane(Vector3(0, -1, 0), p_extents.y));
	planes.push_back(Plane(Vector3(0, 0, 1), p_extents.z));
	planes.push_back(Plane(Vector3(0, 0, -1), p_extents.z));
	return planes;
}

Vector<Plane> Geometry::build_cylinder_planes(real_t p_radius, real_t p_height, int p_sides, int p_axis) {
	// The axis indexes a vector's three components: another would read past them.
	ERR_FAIL_INDEX_V(p_axis, 3, Vector<Plane>());
	Vector<Plane> planes;
	for (int i = 0; i < p_sides; i++) {
		planes.push_back(Plane(side_normal(i, p_sides, p_axis), p_radius));
	}
	const Vector3 axis = axis_vector(p_axis);
	planes.push_back(Plane(axis, p_height * 0.5f));
	planes.push_back(Plane(-axis, p_height * 0.5f));
	return planes;
}

Vector<Plane> Geometry::build_capsule_planes(real_t p_radius, real_t p_height, int p_sides, int p_lats, int p_axis) {
	// As for the cylinder: the axis indexes the three components.
	ERR_FAIL_INDEX_V(p_axis, 3, Vector<Plane>());
	const Vector3 axis = axis_vector(p_axis);
	Vector3 mirror(1, 1, 1);
	mirror[p_axis] = -1; // to the other cap
	Vector<Plane> planes;
	for (int i = 0; i < p_sides; i++) {
		const Vector3 normal = side_normal(i, p_sides, p_axis);
		planes.push_back(Plane(normal, p_radius));
		for (int j = 1; j <= p_lats; j++) {
			// Leaning from the side towards the axis, the last one along it.
			const Vector3 dir = normalised(normal + (axis - normal) * ((real_t)j / p_lats));
			const Vector3 pos = axis * p_height * 0.5f + dir * p_radius;
			planes.push_back(Plane(pos, dir));
			planes.push_back(Plane(pos * mirror, dir * mirror));
		}
	}
	return planes;
}

int Geometry::get_uv84_normal_bit(const Vector3 &p_vector) {
	// The angles in float, the scaling in double, as stored cell numbers were made.
	// An infinite component still has angles, and so a cell; a NaN has none,
	// and turning it into a cell number would be undefined.
	ERR_FAIL_COND_V_MSG(Math::is_nan(p_vector.x) || Math::is_nan(p_vector.y) || Math::is_nan(p_vector.z), 0, "A direction with a NaN component has no cell.");
	// The same for a y past ±1, which acos answers with NaN: it lies at the pole.
	const real_t y = CLAMP(p_vector.y, -1.0f, 1.0f);
	const int lat = (int)(float)Math::floor(Math::acos(y) * 4.0 / Math_PI + 0.5);
	if (lat == 0) {
		return 24;
	}
	if (lat == 4) {
		return 25;
	}
	int lon = (int)(float)Math::floor((Math_PI + Math::atan2(p_vector.x, p_vector.z)) * 8.0 / (Math_PI * 2.0) + 0.5);
	lon %= 8; // the last half cell wraps to the first
	return lon + (lat - 1) * 8;
}
