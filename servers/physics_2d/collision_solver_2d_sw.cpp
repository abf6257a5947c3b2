#include "servers/physics_2d/collision_solver_2d_sw.h"

#include <cmath>

static bool _finite(const Vector2 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y);
}

// A line against anything but a line: the other shape's supports below it.
bool CollisionSolver2DSW::solve_static_line(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result) {
	const LineShape2DSW *line = static_cast<const LineShape2DSW *>(p_shape_A);
	if (p_shape_B->get_type() == Physics2DServer::SHAPE_LINE) {
		return false;
	}

	const Vector2 n = p_transform_A.basis_xform(line->get_normal()).normalized();
	const Vector2 p = p_transform_A.xform(line->get_normal() * line->get_d());
	const real_t d = n.dot(p);
	// Line data is stored as given: a zero or NaN normal bounds no half-plane,
	// and a contact measured against it would be NaN.
	if (n == Vector2() || !_finite(n) || !std::isfinite(d)) {
		return false;
	}

	Vector2 supports[2];
	int support_count = 0;
	p_shape_B->get_supports(p_transform_B.affine_inverse().basis_xform(-n).normalized(), supports, support_count);

	bool found = false;
	for (int i = 0; i < support_count; i++) {
		supports[i] = p_transform_B.xform(supports[i]);
		const real_t pd = n.dot(supports[i]);
		// Shape data is stored as given: a NaN point (a convex polygon's
		// bounds pass it by) is not below the line, and a depth past the
		// float range makes the point on the line infinite. Neither is a
		// contact (fed to a body pair it would make positions NaN); a deep
		// point still makes the pair touch.
		if (!(pd < d)) {
			continue;
		}
		found = true;
		const Vector2 support_A = supports[i] - n * (pd - d);
		if (!_finite(supports[i]) || !_finite(support_A)) {
			continue;
		}
		if (p_result_callback) {
			if (p_swap_result) {
				p_result_callback(supports[i], support_A, p_userdata);
			} else {
				p_result_callback(support_A, supports[i], p_userdata);
			}
		}
	}
	return found;
}

// A ray against a convex shape: the ray's point inside and the point where
// the ray enters. Rays do not collide with rays.
bool CollisionSolver2DSW::solve_raycast(const Shape2DSW *p_shape_A, const Vector2 &p_motion_A, const Transform2D &p_transform_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, Vector2 *sep_axis) {
	const RayShape2DSW *ray = static_cast<const RayShape2DSW *>(p_shape_A);
	if (p_shape_B->get_type() == Physics2DServer::SHAPE_RAY) {
		return false;
	}

	const Vector2 from = p_transform_A.get_origin();
	Vector2 to = from + p_transform_A[1] * ray->get_length();
	if (p_motion_A != Vector2()) {
		// A motion along the ray lengthens it by that much; one against or
		// across it changes nothing.
		const Vector2 dir = (to - from).normalized();
		to += dir * MAX(dir.dot(p_motion_A), real_t(0));
	}
	const Vector2 support_A = to;

	const Transform2D invb = p_transform_B.affine_inverse();
	const Vector2 from_local = invb.xform(from);
	const Vector2 to_local = invb.xform(to);

	Vector2 p, n;
	if (!p_shape_B->intersect_segment(from_local, to_local, p, n)) {
		if (sep_axis) {
			*sep_axis = p_transform_A[1].normalized();
		}
		return false;
	}
	// A length near the float range (stored as given) overflows the
	// crossing test; such a ray reports no contact rather than a NaN one.
	if (!_finite(p) || !_finite(n) || !_finite(to)) {
		return false;
	}

	const Vector2 support_B = p_transform_B.xform(p);
	if (!_finite(support_B)) {
		return false;
	}
	if (ray->get_slips_on_slope()) {
		// Separation along the surface normal instead of along the ray, as
		// long as the ray's point is deep.
		const Vector2 global_n = invb.basis_xform_inv(n).normalized();
		const Vector2 slipped = support_A + global_n * support_A.distance_to(support_B);
		// Points far apart near the float range overflow the distance.
		if (!_finite(slipped)) {
			return false;
		}
		if (p_result_callback) {
			if (p_swap_result) {
				p_result_callback(slipped, support_A, p_userdata);
			} else {
				p_result_callback(support_A, slipped, p_userdata);
			}
		}
		return true;
	}
	if (p_result_callback) {
		if (p_swap_result) {
			p_result_callback(support_B, support_A, p_userdata);
		} else {
			p_result_callback(support_A, support_B, p_userdata);
		}
	}
	return true;
}

struct _ConcaveCollisionInfo2D {
	const Transform2D *transform_A;
	const Shape2DSW *shape_A;
	const Transform2D *transform_B;
	Vector2 motion_A;
	Vector2 motion_B;
	real_t margin_A;
	real_t margin_B;
	CollisionSolver2DSW::CallbackResult result_callback;
	void *userdata;
	bool swap_result;
	bool collided;
	int aabb_tests;
	int collisions;
	Vector2 *sep_axis;
};

void CollisionSolver2DSW::concave_callback(void *p_userdata, Shape2DSW *p_convex) {
	_ConcaveCollisionInfo2D &cinfo = *static_cast<_ConcaveCollisionInfo2D *>(p_userdata);
	cinfo.aabb_tests++;
	if (!cinfo.result_callback && cinfo.collided) {
		return; // a plain overlap test is answered
	}
	const bool collided = sat_2d_calculate_penetration(cinfo.shape_A, *cinfo.transform_A, cinfo.motion_A, p_convex, *cinfo.transform_B, cinfo.motion_B, cinfo.result_callback, cinfo.userdata, cinfo.swap_result, cinfo.sep_axis, cinfo.margin_A, cinfo.margin_B);
	if (!collided) {
		return;
	}
	cinfo.collided = true;
	cinfo.collisions++;
}

bool CollisionSolver2DSW::solve_concave(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, Vector2 *sep_axis, real_t p_margin_A, real_t p_margin_B) {
	const ConcaveShape2DSW *concave_B = static_cast<const ConcaveShape2DSW *>(p_shape_B);

	_ConcaveCollisionInfo2D cinfo;
	cinfo.transform_A = &p_transform_A;
	cinfo.shape_A = p_shape_A;
	cinfo.transform_B = &p_transform_B;
	cinfo.motion_A = p_motion_A;
	cinfo.motion_B = Vector2(); // a concave shape is tested where it stands
	cinfo.result_callback = p_result_callback;
	cinfo.userdata = p_userdata;
	cinfo.swap_result = p_swap_result;
	cinfo.collided = false;
	cinfo.collisions = 0;
	cinfo.sep_axis = sep_axis;
	cinfo.margin_A = p_margin_A;
	cinfo.margin_B = p_margin_B;
	cinfo.aabb_tests = 0;

	// A's bounds in B's frame, over A's motion and grown by both margins, so
	// casts and margins reach segments just outside: culled by the bounds at
	// rest, a shape cast or moved towards a concave wall that starts past
	// them would pass through it, where a convex wall stops it. The bounds
	// are brought over by B's exact inverse: projected on B's axes, they miss
	// segments they overlap once B's frame is skewed.
	const Transform2D rel_transform = p_transform_B.affine_inverse() * p_transform_A;
	Rect2 local_aabb = rel_transform.xform(p_shape_A->get_aabb());
	const Vector2 rel_motion = p_transform_B.basis_xform_inv(p_motion_A);
	if (rel_motion != Vector2()) {
		Rect2 moved = local_aabb;
		moved.position += rel_motion;
		local_aabb = local_aabb.merge(moved);
	}
	local_aabb = local_aabb.grow(p_margin_A + p_margin_B);

	concave_B->cull(local_aabb, concave_callback, &cinfo);
	return cinfo.collided;
}

bool CollisionSolver2DSW::solve(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, Vector2 *sep_axis, real_t p_margin_A, real_t p_margin_B) {
	const Physics2DServer::ShapeType type_A = p_shape_A->get_type();
	const Physics2DServer::ShapeType type_B = p_shape_B->get_type();
	const bool concave_A = p_shape_A->is_concave();
	const bool concave_B = p_shape_B->is_concave();
	const real_t margin_A = p_margin_A, margin_B = p_margin_B;

	if (type_A == Physics2DServer::SHAPE_LINE) {
		if (type_B == Physics2DServer::SHAPE_LINE || type_B == Physics2DServer::SHAPE_RAY) {
			return false;
		}
		return solve_static_line(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false);
	}
	if (type_B == Physics2DServer::SHAPE_LINE) {
		if (type_A == Physics2DServer::SHAPE_RAY) {
			return false;
		}
		return solve_static_line(p_shape_B, p_transform_B, p_shape_A, p_transform_A, p_result_callback, p_userdata, true);
	}
	if (type_A == Physics2DServer::SHAPE_RAY) {
		if (type_B == Physics2DServer::SHAPE_RAY) {
			return false;
		}
		return solve_raycast(p_shape_A, p_motion_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false, sep_axis);
	}
	if (type_B == Physics2DServer::SHAPE_RAY) {
		return solve_raycast(p_shape_B, p_motion_B, p_transform_B, p_shape_A, p_transform_A, p_result_callback, p_userdata, true, sep_axis);
	}
	if (concave_A && concave_B) {
		return false;
	}
	if (concave_A) {
		return solve_concave(p_shape_B, p_transform_B, p_motion_B, p_shape_A, p_transform_A, p_motion_A, p_result_callback, p_userdata, true, sep_axis, margin_B, margin_A);
	}
	if (concave_B) {
		return solve_concave(p_shape_A, p_transform_A, p_motion_A, p_shape_B, p_transform_B, p_motion_B, p_result_callback, p_userdata, false, sep_axis, margin_A, margin_B);
	}
	return sat_2d_calculate_penetration(p_shape_A, p_transform_A, p_motion_A, p_shape_B, p_transform_B, p_motion_B, p_result_callback, p_userdata, false, sep_axis, margin_A, margin_B);
}
