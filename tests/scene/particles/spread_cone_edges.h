#ifndef QV_TEST_SPREAD_CONE_EDGES_H
#define QV_TEST_SPREAD_CONE_EDGES_H

// The vertical edges of a 3D particle cone, the same on the CPU and in the
// particles material's shader. The random vertical angle a (narrowed by the
// flatness) is shaped towards the horizontal: it becomes the elevation of
// the vector (cos a / sqrt|cos a|, sin a), which is added to the direction's
// own elevation. The highest and lowest of many particles meet the edges.

#include "core/math/math_funcs.h"
#include "core/math/vector3.h"

#include <string>

struct SpreadConeEdges {
	Vector3 direction;
	float spread;
	float flatness;
	float low, high; // elevations of the edges, in degrees
};

// A 45-degree spread reaches 40.06 degrees up and down, 60 reaches 50.77
// and 30 reaches 28.25; the direction (1, 0.2, 0.3) is 10.84 degrees up.
const SpreadConeEdges SPREAD_CONE_EDGES[] = {
	{ Vector3(1, 0, 0), 45, 0, -40.06f, 40.06f },
	{ Vector3(0, 0, 1), 60, 0, -50.77f, 50.77f },
	{ Vector3(0, 0, -1), 60, 0.25f, -40.06f, 40.06f },
	{ Vector3(1, 0.2f, 0.3f), 45, 0, 10.84f - 40.06f, 10.84f + 40.06f },
	{ Vector3(0, -1, 1), 30, 0, -45 - 28.25f, -45 + 28.25f },
};

// The edges are met within this many degrees by the extremes of 2000
// particles.
const float SPREAD_CONE_TOLERANCE = 0.3f;

inline float spread_cone_elevation(const Vector3 &p_velocity) {
	return float(Math::rad2deg(Math::asin(double(CLAMP(p_velocity.y / p_velocity.length(), -1.0f, 1.0f)))));
}

inline std::string spread_cone_name(const SpreadConeEdges &p_case) {
	return std::to_string(p_case.direction.x) + "," + std::to_string(p_case.direction.y) + "," + std::to_string(p_case.direction.z) +
			" spread " + std::to_string(p_case.spread) + " flatness " + std::to_string(p_case.flatness);
}

#endif // QV_TEST_SPREAD_CONE_EDGES_H
