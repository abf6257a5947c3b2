#ifndef QV_COLLISION_SOLVER_2D_SAT_H
#define QV_COLLISION_SOLVER_2D_SAT_H

// The narrow phase of two convex shapes (segment, circle, rectangle,
// capsule, convex polygon), each with a transform, a motion and a margin:
// separating axes decide whether they overlap, and contact point pairs
// along the least-depth axis go to the callback, always in the caller's
// order (a point on shape A, then its partner on shape B).
//
// A caller may keep the axis that separated a pair last time: it is tried
// first and rewritten with the axis that separated the shapes, so pairs
// that stay apart are dismissed after one projection. Nothing is allocated;
// everything lives on the call's stack.

#include "core/math/transform_2d.h"

class Shape2DSW;

// Reports one contact: the point on shape A, the point on shape B.
typedef void (*ContactPairCallback)(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata);

bool sat_2d_calculate_penetration(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A,
		const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B,
		ContactPairCallback p_result_callback, void *p_userdata, bool p_swap = false, Vector2 *sep_axis = nullptr,
		real_t p_margin_A = 0, real_t p_margin_B = 0);

#endif // QV_COLLISION_SOLVER_2D_SAT_H
