// Native extensions copy math values byte for byte: every type is a dense
// array of 32-bit floats (or ints) in declaration order.

#include "core/math/color.h"
#include "core/math/aabb.h"
#include "core/math/camera_matrix.h"
#include "core/math/face3.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

namespace QV_TEST_UNIT {

namespace {

// Exact sizes rule out padding and hidden members such as a vtable pointer; the offsets then pin
// the field order, which a size alone cannot show.
TEST(MathLayouts, DenseFloatRecords) {
	static_assert(sizeof(real_t) == 4, "real_t is a 32-bit float");
	EXPECT_EQ(sizeof(Vector2), 8u);
	EXPECT_EQ(sizeof(Vector2i), 8u);
	EXPECT_EQ(sizeof(Vector3), 12u);
	EXPECT_EQ(sizeof(Rect2), 16u);
	EXPECT_EQ(sizeof(Rect2i), 16u);
	EXPECT_EQ(sizeof(Transform2D), 24u);
	EXPECT_EQ(sizeof(Plane), 16u);
	EXPECT_EQ(sizeof(Quat), 16u);
	EXPECT_EQ(sizeof(AABB), 24u);
	EXPECT_EQ(sizeof(Basis), 36u);
	EXPECT_EQ(sizeof(Transform), 48u);
	EXPECT_EQ(sizeof(Face3), 36u);
	EXPECT_EQ(sizeof(Color), 16u);
	EXPECT_EQ(sizeof(CameraMatrix), 64u);
	// Not built from 4-byte units: the offsets 8, 16 and 24 below split these 32 bytes into four
	// 8-byte slots.
	EXPECT_EQ(sizeof(Pcg32Generator), 32u);

	EXPECT_EQ(offsetof(Plane, d), 12u);
	EXPECT_EQ(offsetof(Quat, w), 12u);
	EXPECT_EQ(offsetof(AABB, size), 12u);
	EXPECT_EQ(offsetof(Rect2, size), 8u);
	EXPECT_EQ(offsetof(Transform, origin), 36u);
	EXPECT_EQ(offsetof(Color, a), 12u);
	EXPECT_EQ(offsetof(Pcg32Generator, increment), 8u);
	EXPECT_EQ(offsetof(Pcg32Generator, last_seed), 16u);
	EXPECT_EQ(offsetof(Pcg32Generator, stream), 24u);

	// Basis rows one after the other; CameraMatrix column after column.
	Basis b(1, 2, 3, 4, 5, 6, 7, 8, 9);
	// Read as a flat array, bf[3] must be 4, the start of the second row.
	const float *bf = reinterpret_cast<const float *>(&b);
	for (int i = 0; i < 9; i++) {
		EXPECT_EQ(bf[i], (float)(i + 1));
	}
	CameraMatrix m;
	m.matrix[2][3] = -1;
	// Column 2, row 3 lands at 2 * 4 + 3 = 11; a row-by-row layout would put it at 14.
	EXPECT_EQ(reinterpret_cast<const float *>(&m)[11], -1);

	// Copying bytes is defined only for trivially copyable types, so a hand-written copy
	// constructor or destructor would break this even with sizes unchanged.
	EXPECT_TRUE(std::is_trivially_copyable<Transform>::value);
	EXPECT_TRUE(std::is_trivially_copyable<Color>::value);
	EXPECT_TRUE(std::is_trivially_copyable<CameraMatrix>::value);
}

} // namespace

} // namespace QV_TEST_UNIT
