#ifndef QV_TEST_SPREAD_CONE_EDGES_H
#define QV_TEST_SPREAD_CONE_EDGES_H

// The vertical edges of a 3D particle cone, the same on the CPU and in the
// particles material's shader. The random vertical angle a (narrowed by the
// flatness) is added to the direction's own elevation e and shaped towards
// the horizontal: the particle leaves at the elevation of the vector
// (cos(e + a) / sqrt|cos(e + a)|, sin(e + a)). A direction neither level nor
// upright is then turned back by what that shaping does to e alone, so that
// without spread it leaves along itself. The highest and lowest of many
// particles meet the edges.

#include "core/math/math_funcs.h"
#include "core/math/vector3.h"

#include <string>

struct SpreadConeEdges {
	Vector3 direction;
	float spread;
	float flatness;
	float low, high; // elevations of the edges, in degrees
};

// From the level a 45-degree spread reaches 40.06 degrees up and down and
// 60 reaches 50.77. The direction (1, 0.2, 0.3) is 10.84 degrees up, which
// the shaping alone takes to 10.75: 10.84 + 45 and 10.84 - 45 shape to
// 47.84 and -31.68, turned up by the 0.09. (0, -1, 1) is 45 down, shaped to
// 40.06 down: -45 - 30 and -45 + 30 shape to -62.22 and -14.75, turned
// down by 4.94.
const SpreadConeEdges SPREAD_CONE_EDGES[] = {
	{ Vector3(1, 0, 0), 45, 0, -40.06f, 40.06f },
	{ Vector3(0, 0, 1), 60, 0, -50.77f, 50.77f },
	{ Vector3(0, 0, -1), 60, 0.25f, -40.06f, 40.06f },
	{ Vector3(1, 0.2f, 0.3f), 45, 0, -31.59f, 47.94f },
	{ Vector3(0, -1, 1), 30, 0, -67.16f, -19.69f },
};

// The edges are met within this many degrees by the extremes of 2000
// particles.
const float SPREAD_CONE_TOLERANCE = 0.3f;

// How far off the vertical the particles of an upright direction leave.
// A random vertical angle b = |u| * spread from the vertical (u uniform in
// [-1, 1]) is shaped as any other elevation, to atan(sqrt(sin b) / cos b)
// off the vertical: 45 degrees reach 49.94 and 60 reach 61.75. The fraction
// of particles within each 10-degree mark is the b that reaches the mark
// over the spread. A spread shaped as if the direction were level would
// keep them within 40.06 of 45 degrees, most of them far nearer the top.
struct UprightSpread {
	Vector3 direction;
	float spread;
	float within[6]; // fractions within 10, 20, ... 60 degrees of the vertical
};

const UprightSpread UPRIGHT_SPREADS[] = {
	{ Vector3(0, 1, 0), 45, { 0.0396f, 0.1663f, 0.3917f, 0.6909f, 1, 1 } },
	{ Vector3(0, -2, 0), 60, { 0.0297f, 0.1247f, 0.2937f, 0.5181f, 0.7514f, 0.9650f } },
};

// The fractions of 2000 particles are met within this much.
const float UPRIGHT_SPREAD_TOLERANCE = 0.03f;

inline float upright_spread_off_vertical(const Vector3 &p_velocity) {
	return float(Math::rad2deg(Math::acos(double(CLAMP(Math::abs(p_velocity.y) / p_velocity.length(), 0.0f, 1.0f)))));
}

inline std::string upright_spread_name(const UprightSpread &p_case) {
	return std::to_string(p_case.direction.y) + " spread " + std::to_string(p_case.spread);
}

inline float spread_cone_elevation(const Vector3 &p_velocity) {
	return float(Math::rad2deg(Math::asin(double(CLAMP(p_velocity.y / p_velocity.length(), -1.0f, 1.0f)))));
}

inline std::string spread_cone_name(const SpreadConeEdges &p_case) {
	return std::to_string(p_case.direction.x) + "," + std::to_string(p_case.direction.y) + "," + std::to_string(p_case.direction.z) +
			" spread " + std::to_string(p_case.spread) + " flatness " + std::to_string(p_case.flatness);
}

#endif // QV_TEST_SPREAD_CONE_EDGES_H
