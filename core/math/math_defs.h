#ifndef QV_MATH_DEFS_H
#define QV_MATH_DEFS_H

// Constants and small enums shared by the math value types.
//
// Tolerances are double literals on purpose: a float compared against them is
// widened first, which is how every approximate test of the engine is made.

#include "core/base/typedefs.h"

#define CMP_EPSILON 0.00001
#define CMP_EPSILON2 (CMP_EPSILON * CMP_EPSILON)

#define CMP_NORMALIZE_TOLERANCE 0.000001
#define CMP_POINT_IN_PLANE_EPSILON 0.00001

#define Math_SQRT12 0.7071067811865475244008443621048490
#define Math_SQRT2 1.4142135623730950488016887242
#define Math_LN2 0.6931471805599453094172321215
#define Math_TAU 6.2831853071795864769252867666
#define Math_PI 3.1415926535897932384626433833
#define Math_E 2.7182818284590452353602874714
#define Math_INF INFINITY
#define Math_NAN NAN

#define UNIT_EPSILON 0.001

// Winding selector of Face3::get_plane.
enum ClockDirection {
	CLOCKWISE,
	COUNTERCLOCKWISE
};

// Sides of a rectangle, in the order of the global MARGIN_ constants.
enum Margin : int {
	MARGIN_LEFT,
	MARGIN_TOP,
	MARGIN_RIGHT,
	MARGIN_BOTTOM
};

// Horizontal alignment of text in a width, as the global HALIGN_ constants.
enum HAlign {
	HALIGN_LEFT,
	HALIGN_CENTER,
	HALIGN_RIGHT
};

// Corners of a rectangle, clockwise from the top left, in the order of the
// global CORNER_ constants.
enum Corner : int {
	CORNER_TOP_LEFT,
	CORNER_TOP_RIGHT,
	CORNER_BOTTOM_RIGHT,
	CORNER_BOTTOM_LEFT
};

#endif // QV_MATH_DEFS_H
