#ifndef QV_COLLISION_SOLVER_SW_H
#define QV_COLLISION_SOLVER_SW_H

// CollisionSolverSW: contacts and distances between any two placed shapes.
// Planes, rays and concave shapes are handled here (a concave shape is split
// into the triangles near the other shape); every pair of convex shapes goes
// to the separating-axis tests, and distances to GJK. Contacts reach the
// callback as (point on the first shape passed, point on the second),
// whichever way round the pair was handled. Stateless: every record lives
// on the call's stack.
//
// The motion shape stands for a swept shape in distance queries only; it
// must not be handed to solve_static.

#include "servers/physics/collision_solver_sat.h"
#include "servers/physics/shape_sw.h"

class CollisionSolverSW {
public:
	typedef ContactResultCallback CallbackResult;

private:
	static bool solve_static_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
			CallbackResult p_result_callback, void *p_userdata, bool p_swap_result);
	static bool solve_ray(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
			CallbackResult p_result_callback, void *p_userdata, bool p_swap_result);
	static bool solve_concave(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
			CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, real_t p_margin_A, real_t p_margin_B);
	static void concave_callback(void *p_userdata, ShapeSW *p_convex);
	static bool solve_distance_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
			Vector3 &r_point_A, Vector3 &r_point_B);
	static void concave_distance_callback(void *p_userdata, ShapeSW *p_convex);

public:
	// Whether the shapes touch (within the margins); contacts go to the
	// callback when it is not null. r_sep_axis, when given, is the pair's
	// kept axis (convex pairs only).
	static bool solve_static(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
			CallbackResult p_result_callback, void *p_userdata, Vector3 *r_sep_axis = nullptr, real_t p_margin_A = 0, real_t p_margin_B = 0);
	// True when the shapes are apart, with their closest points (world
	// space); false when they touch or overlap (then the points may be left
	// as they were). A concave B is searched within p_concave_hint (world
	// space) when that box is not all zero, else around A. A concave A is
	// measured by its supports (none against a plane, so never touching it;
	// the hull of its points against a convex B); two concave shapes are
	// never measured.
	static bool solve_distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
			Vector3 &r_point_A, Vector3 &r_point_B, const AABB &p_concave_hint = AABB());
};

#endif // QV_COLLISION_SOLVER_SW_H
