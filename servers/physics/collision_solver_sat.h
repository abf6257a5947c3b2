#ifndef QV_COLLISION_SOLVER_SAT_H
#define QV_COLLISION_SOLVER_SAT_H

// The narrow phase of two convex shapes (sphere, box, capsule, convex
// polygon and a concave shape's face): separating axes decide whether they
// overlap, and the features of both shapes along the least-depth axis become
// contact point pairs, always in the caller's order (a point on the first
// shape passed, then its partner on the second), whatever order the pair is
// tested in. There is no cylinder shape: its pairs report nothing.
//
// A caller may keep the axis of a pair: it is tried before every other and
// rewritten with the contact axis whenever the shapes overlap, so a pair
// that stays apart is dismissed after one pair of projections. Nothing is
// allocated; everything lives on the call's stack.
//
// Contact points that come out NaN or infinite (huge shapes or placements)
// are dropped; the pair still counts as touching.

#include "core/math/transform.h"

class ShapeSW;

// Reports one contact: the point on the caller's first shape, then the
// point on its second.
typedef void (*ContactResultCallback)(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata);

// Whether the two shapes overlap (within the margins, which widen each
// shape); contacts go to p_result_callback when it is not null. Planes,
// rays and concave shapes are refused with a report.
bool sat_calculate_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
		ContactResultCallback p_result_callback, void *p_userdata, bool p_swap = false, Vector3 *r_prev_axis = nullptr,
		real_t p_margin_a = 0, real_t p_margin_b = 0);

// The contact pairs made from two support sets (1 to 16 world points each:
// a point, an edge, or a face in winding order) along p_normal, the contact
// axis from B's side towards A. This is the last step of every pair test.
void sat_generate_contacts(const Vector3 *p_points_A, int p_count_A, const Vector3 *p_points_B, int p_count_B, const Vector3 &p_normal,
		ContactResultCallback p_result_callback, void *p_userdata, bool p_swap = false);

#endif // QV_COLLISION_SOLVER_SAT_H
