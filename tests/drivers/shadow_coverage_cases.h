#ifndef QV_TEST_SHADOW_COVERAGE_CASES_H
#define QV_TEST_SHADOW_COVERAGE_CASES_H

// Screen coverages outside 0..1 (a degenerate bound, a light at the camera)
// that both GL drivers' shadow atlases are offered, and the quadrant each
// light must get in a 4096 atlas of 1, 4, 16 and 64 slots in quadrants 0
// to 3: nothing, less or NaN asks for the smallest slots, more than the
// screen for the largest, without an integer conversion the value
// overflows.

#include <limits>

namespace shadow_coverage_cases {

const int SUBDIVISIONS[4] = { 1, 4, 16, 64 };

struct Case {
	float coverage;
	int quadrant; // 0 holds the largest slots, 3 the smallest
};

const Case CASES[] = {
	{ -0.5f, 3 },
	{ -1e30f, 3 },
	{ std::numeric_limits<float>::quiet_NaN(), 3 },
	{ 1.5f, 0 },
	{ 1e30f, 0 },
	{ std::numeric_limits<float>::infinity(), 0 },
};

} // namespace shadow_coverage_cases

#endif // QV_TEST_SHADOW_COVERAGE_CASES_H
