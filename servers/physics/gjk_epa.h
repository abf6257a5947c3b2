#ifndef QV_GJK_EPA_H
#define QV_GJK_EPA_H

// GjkEpa2: the closest points of two placed convex shapes, by GJK on their
// Minkowski difference, from the shapes' support points alone (no margins).
// It tells apart separated, overlapping and failed searches; an overlap is
// only a status, no depth is measured. A pure function: fixed storage on the
// call's stack, nothing allocated.

#include "core/math/transform.h"

class ShapeSW;

namespace GjkEpa2 {

struct sResults {
	enum eStatus {
		Separated, // the witnesses, normal and distance are set
		Penetrating,
		GJK_Failed, // did not settle in 128 iterations, or met NaN
	};
	eStatus status = Separated;
	Vector3 witnesses[2]; // closest points on A and B, in world space
	Vector3 normal; // witness 0 - witness 1, unit when the distance > 0.0001
	real_t distance = 0;
};

// True when the shapes are apart (status Separated); false when they overlap
// or the search failed, with both witnesses zero. p_guess is the first
// search direction's opposite (callers pass B's origin - A's origin).
bool Distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B,
		const Vector3 &p_guess, sResults &r_results);

namespace GJK {

// The squared distance from the origin to the triangle a, b, c, the
// barycentric weights of the nearest point and the mask of the corners that
// carry weight (bit 0 a, bit 1 b, bit 2 c); -1 for a triangle without area.
real_t projectorigin(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, real_t *r_w, uint32_t &r_m);

} // namespace GJK

} // namespace GjkEpa2

#endif // QV_GJK_EPA_H
