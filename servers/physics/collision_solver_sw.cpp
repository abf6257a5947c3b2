#include "servers/physics/collision_solver_sw.h"

#include "servers/physics/gjk_epa.h"

#include <cmath>

static bool _solver_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

// A plane or ray contact with a point that is not a finite number is dropped,
// as the separating-axis pairs drop theirs: its impulse would spread the NaN
// to the pair's bodies and every body they touch. The pair still counts as
// touching.
static void _solver_report(CollisionSolverSW::CallbackResult p_callback, void *p_userdata, bool p_swap, const Vector3 &p_point_A, const Vector3 &p_point_B) {
	if (!p_callback || !_solver_finite(p_point_A) || !_solver_finite(p_point_B)) {
		return;
	}
	if (p_swap) {
		p_callback(p_point_B, p_point_A, p_userdata);
	} else {
		p_callback(p_point_A, p_point_B, p_userdata);
	}
}

// The plane placed in the world: its point n * d and the point a unit
// further along n, both moved, give the world normal and distance.
static Plane _solver_world_plane(const PlaneShapeSW *p_plane, const Transform &p_transform) {
	const Plane &p = p_plane->get_plane();
	const Vector3 from = p_transform.xform(p.normal * p.d);
	const Vector3 to = p_transform.xform(p.normal * p.d + p.normal);
	const Vector3 n = (to - from).normalized();
	return Plane(n, n.dot(from));
}

// A plane against anything but a plane: the other shape's supports below it.
bool CollisionSolverSW::solve_static_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
		CallbackResult p_result_callback, void *p_userdata, bool p_swap_result) {
	const PlaneShapeSW *plane = static_cast<const PlaneShapeSW *>(p_shape_A);
	if (p_shape_B->get_type() == PhysicsServer::SHAPE_PLANE) {
		return false;
	}
	const Plane p = _solver_world_plane(plane, p_transform_A);

	static const int max_supports = 16;
	Vector3 supports[max_supports];
	int support_count = 0;
	p_shape_B->get_supports(p_transform_B.basis.xform_inv(-p.normal).normalized(), max_supports, supports, support_count);

	bool found = false;
	for (int i = 0; i < support_count; i++) {
		supports[i] = p_transform_B.xform(supports[i]);
		const real_t pd = p.distance_to(supports[i]);
		if (!(pd < 0)) {
			continue; // on or above the plane
		}
		found = true;
		_solver_report(p_result_callback, p_userdata, p_swap_result, supports[i] - p.normal * pd, supports[i]);
	}
	return found;
}

// A ray against anything but a ray: its far end and where it first meets
// the other shape.
bool CollisionSolverSW::solve_ray(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
		CallbackResult p_result_callback, void *p_userdata, bool p_swap_result) {
	const RayShapeSW *ray = static_cast<const RayShapeSW *>(p_shape_A);
	const Vector3 from = p_transform_A.origin;
	const Vector3 to = from + p_transform_A.basis.get_axis(2) * ray->get_length();
	const Vector3 support_A = to;

	Transform ai = p_transform_B;
	ai.affine_invert();
	const Vector3 local_from = ai.xform(from);
	const Vector3 local_to = ai.xform(to);

	Vector3 p, n;
	if (!p_shape_B->intersect_segment(local_from, local_to, p, n)) {
		return false;
	}
	Vector3 support_B = p_transform_B.xform(p);
	if (ray->get_slips_on_slope()) {
		const Vector3 global_n = ai.basis.xform_inv(n).normalized();
		support_B = support_A + global_n * support_A.distance_to(support_B);
	}
	_solver_report(p_result_callback, p_userdata, p_swap_result, support_A, support_B);
	return true;
}

// What a concave search carries to each of its faces: contacts (filled by
// solve_concave) or distances (filled by solve_distance).
struct ConcavePairContext {
	const Transform *transform_A;
	const ShapeSW *shape_A;
	const Transform *transform_B;
	CollisionSolverSW::CallbackResult result_callback;
	void *userdata;
	bool swap_result; // the caller passed the concave shape first
	bool collided;
	int aabb_tests; // faces handed over
	int collisions; // faces that touched (contacts) or were measured (distances)
	bool tested; // a closest pair is kept (distances)
	real_t margin_A;
	real_t margin_B;
	Vector3 close_A; // the kept closest pair (distances)
	Vector3 close_B;
};

void CollisionSolverSW::concave_callback(void *p_userdata, ShapeSW *p_convex) {
	ConcavePairContext &cinfo = *static_cast<ConcavePairContext *>(p_userdata);
	cinfo.aabb_tests++;
	const bool collided = sat_calculate_penetration(cinfo.shape_A, *cinfo.transform_A, p_convex, *cinfo.transform_B, cinfo.result_callback,
			cinfo.userdata, cinfo.swap_result, nullptr, cinfo.margin_A, cinfo.margin_B);
	if (!collided) {
		return;
	}
	cinfo.collided = true;
	cinfo.collisions++;
}

// The box around a convex shape in a concave shape's frame, found without
// inverting that frame: per local axis, the shape's extent along the axis's
// unit world direction, rescaled by the axis's length.
static AABB _solver_concave_local_box(const ShapeSW *p_shape, const Transform &p_transform, const Transform &p_concave_transform, real_t p_margin) {
	Transform rel_transform = p_transform;
	rel_transform.origin -= p_concave_transform.origin;
	AABB local_aabb;
	for (int i = 0; i < 3; i++) {
		const Vector3 axis(p_concave_transform.basis.get_axis(i));
		const real_t axis_scale = 1.0f / axis.length();
		const Vector3 unit_axis = axis * axis_scale;
		real_t smin, smax;
		p_shape->project_range(unit_axis, rel_transform, smin, smax);
		smin -= p_margin;
		smax += p_margin;
		smin *= axis_scale;
		smax *= axis_scale;
		local_aabb.position[i] = smin;
		local_aabb.size[i] = smax - smin;
	}
	return local_aabb;
}

bool CollisionSolverSW::solve_concave(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
		CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, real_t p_margin_A, real_t p_margin_B) {
	const ConcaveShapeSW *concave_B = static_cast<const ConcaveShapeSW *>(p_shape_B);

	ConcavePairContext cinfo;
	cinfo.transform_A = &p_transform_A;
	cinfo.shape_A = p_shape_A;
	cinfo.transform_B = &p_transform_B;
	cinfo.result_callback = p_result_callback;
	cinfo.userdata = p_userdata;
	cinfo.swap_result = p_swap_result;
	cinfo.collided = false;
	cinfo.aabb_tests = 0;
	cinfo.collisions = 0;
	cinfo.tested = false;
	cinfo.margin_A = p_margin_A;
	cinfo.margin_B = p_margin_B;

	const AABB local_aabb = _solver_concave_local_box(p_shape_A, p_transform_A, p_transform_B, p_margin_A);
	concave_B->cull(local_aabb, concave_callback, &cinfo);
	return cinfo.collided;
}

bool CollisionSolverSW::solve_static(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
		CallbackResult p_result_callback, void *p_userdata, Vector3 *r_sep_axis, real_t p_margin_A, real_t p_margin_B) {
	PhysicsServer::ShapeType type_A = p_shape_A->get_type();
	PhysicsServer::ShapeType type_B = p_shape_B->get_type();
	bool concave_A = p_shape_A->is_concave();
	bool concave_B = p_shape_B->is_concave();

	bool swap = false;
	if (type_A > type_B) {
		SWAP(type_A, type_B);
		SWAP(concave_A, concave_B);
		swap = true;
	}
	const ShapeSW *low = swap ? p_shape_B : p_shape_A;
	const ShapeSW *high = swap ? p_shape_A : p_shape_B;
	const Transform &low_transform = swap ? p_transform_B : p_transform_A;
	const Transform &high_transform = swap ? p_transform_A : p_transform_B;

	if (type_A == PhysicsServer::SHAPE_PLANE) {
		if (type_B == PhysicsServer::SHAPE_PLANE || type_B == PhysicsServer::SHAPE_RAY) {
			return false;
		}
		return solve_static_plane(low, low_transform, high, high_transform, p_result_callback, p_userdata, swap);
	}
	if (type_A == PhysicsServer::SHAPE_RAY) {
		if (type_B == PhysicsServer::SHAPE_RAY) {
			return false;
		}
		return solve_ray(low, low_transform, high, high_transform, p_result_callback, p_userdata, swap);
	}
	if (concave_B) {
		if (concave_A) {
			return false;
		}
		// The margins stay in the caller's order: A's goes to the convex
		// shape, B's to the faces.
		return solve_concave(low, low_transform, high, high_transform, p_result_callback, p_userdata, swap, p_margin_A, p_margin_B);
	}
	return sat_calculate_penetration(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false, r_sep_axis, p_margin_A, p_margin_B);
}

// A shape against a plane B: its lowest support point below the plane.
bool CollisionSolverSW::solve_distance_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
		Vector3 &r_point_A, Vector3 &r_point_B) {
	if (p_shape_A->get_type() == PhysicsServer::SHAPE_PLANE) {
		r_point_A = Vector3();
		r_point_B = Vector3();
		return true;
	}
	const Plane p = _solver_world_plane(static_cast<const PlaneShapeSW *>(p_shape_B), p_transform_B);

	static const int max_supports = 16;
	Vector3 supports[max_supports];
	int support_count = 0;
	p_shape_A->get_supports(p_transform_A.basis.xform_inv(-p.normal).normalized(), max_supports, supports, support_count);

	Vector3 closest;
	real_t closest_d = 0;
	for (int i = 0; i < support_count; i++) {
		const Vector3 s = p_transform_A.xform(supports[i]);
		const real_t d = p.distance_to(s);
		if (i == 0 || d < closest_d) {
			closest = s;
			closest_d = d;
		}
	}
	const bool touching = support_count > 0 && closest_d <= 0;
	if (support_count == 0) {
		closest_d = p.distance_to(closest);
	}
	const Vector3 on_plane = closest - p.normal * closest_d;
	// A NaN placement or plane is never touching (NaN <= 0 is false), so the
	// pair counts as apart: a plane's bounds are infinite, and an answer of
	// "overlapping" would block every cast in its space.
	r_point_A = closest;
	r_point_B = on_plane;
	return !touching;
}

void CollisionSolverSW::concave_distance_callback(void *p_userdata, ShapeSW *p_convex) {
	ConcavePairContext &cinfo = *static_cast<ConcavePairContext *>(p_userdata);
	cinfo.aabb_tests++;
	if (cinfo.collided) {
		return; // one overlapping face settles it
	}
	GjkEpa2::sResults res;
	if (!GjkEpa2::Distance(cinfo.shape_A, *cinfo.transform_A, p_convex, *cinfo.transform_B, cinfo.transform_B->origin - cinfo.transform_A->origin, res)) {
		cinfo.collided = true;
		return;
	}
	if (!cinfo.tested || (res.witnesses[0] - res.witnesses[1]).length_squared() < (cinfo.close_A - cinfo.close_B).length_squared()) {
		cinfo.close_A = res.witnesses[0];
		cinfo.close_B = res.witnesses[1];
		cinfo.tested = true;
	}
	cinfo.collisions++;
}

bool CollisionSolverSW::solve_distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
		Vector3 &r_point_A, Vector3 &r_point_B, const AABB &p_concave_hint) {
	if (p_shape_B->get_type() == PhysicsServer::SHAPE_PLANE) {
		return solve_distance_plane(p_shape_A, p_transform_A, p_shape_B, p_transform_B, r_point_A, r_point_B);
	}

	if (!p_shape_B->is_concave()) {
		GjkEpa2::sResults res;
		if (!GjkEpa2::Distance(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_transform_B.origin - p_transform_A.origin, res)) {
			return false;
		}
		r_point_A = res.witnesses[0];
		r_point_B = res.witnesses[1];
		return true;
	}

	if (p_shape_A->is_concave()) {
		return false; // triangles are measured only against a convex shape
	}
	const ConcaveShapeSW *concave_B = static_cast<const ConcaveShapeSW *>(p_shape_B);
	ConcavePairContext cinfo;
	cinfo.transform_A = &p_transform_A;
	cinfo.shape_A = p_shape_A;
	cinfo.transform_B = &p_transform_B;
	cinfo.result_callback = nullptr;
	cinfo.userdata = nullptr;
	cinfo.swap_result = false;
	cinfo.collided = false;
	cinfo.aabb_tests = 0;
	cinfo.collisions = 0;
	cinfo.tested = false;
	cinfo.margin_A = 0;
	cinfo.margin_B = 0;

	AABB local_aabb;
	const bool use_hint = p_concave_hint != AABB();
	if (!use_hint) {
		local_aabb = _solver_concave_local_box(p_shape_A, p_transform_A, p_transform_B, 0);
	} else {
		AABB hint = p_concave_hint;
		hint.position -= p_transform_B.origin;
		const Vector3 centre = hint.position + hint.size * 0.5;
		const Vector3 half = hint.size * 0.5;
		for (int i = 0; i < 3; i++) {
			const Vector3 axis(p_transform_B.basis.get_axis(i));
			const real_t axis_scale = 1.0f / axis.length();
			const Vector3 unit_axis = axis * axis_scale;
			const real_t c = unit_axis.dot(centre);
			const real_t r = Math::abs(unit_axis.x) * half.x + Math::abs(unit_axis.y) * half.y + Math::abs(unit_axis.z) * half.z;
			const real_t smin = c - r;
			const real_t smax = c + r;
			local_aabb.position[i] = smin * axis_scale;
			local_aabb.size[i] = smax * axis_scale - smin * axis_scale;
		}
	}

	concave_B->cull(local_aabb, concave_distance_callback, &cinfo);
	if (cinfo.collided) {
		return false;
	}
	r_point_A = cinfo.close_A;
	r_point_B = cinfo.close_B;
	return true;
}
