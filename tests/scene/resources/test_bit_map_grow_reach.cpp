// Growing and shrinking reads every place of each pixel's disc, for any
// ordinary radius: a place inside the rectangle but outside the map is read
// and reported, however far the disc reaches past the map. A shrink stops at
// its first witness at any radius; only a huge grow is cut.

#include "scene/resources/bit_map.h"

#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

TEST(BitMapGrowReach, DiscsReadEveryPlaceInTheRectangle) {
	const struct {
		const char *what;
		int radius;
		bool set; // the one pixel of the 1x1 map
		Rect2 rect;
		size_t reports;
		const char *first;
		int bits;
	} cases[] = {
		// No witness: every other place of the disc (1257 within 20) is read.
		{ "grow 20", 20, false, Rect2(-30, -30, 65, 65), 1256, "Index y = -20 is out of bounds (height = 1).", 0 },
		// The first place read, the disc's top, is a witness of unset.
		{ "shrink 20", -20, true, Rect2(-30, -30, 65, 65), 1, "Index y = -20 is out of bounds (height = 1).", 0 },
		// The rectangle is the map: nothing outside it is read.
		{ "grow 1000 in the map", 1000, false, Rect2(0, 0, 1, 1), 0, "", 0 },
		// Far past the map's size: all 31417 places within 100 but the
		// pixel itself are read, and a shrink's witness is still the top.
		{ "grow 100", 100, false, Rect2(-1000, -1000, 2000, 2000), 31416, "Index y = -100 is out of bounds (height = 1).", 0 },
		{ "shrink 100", -100, true, Rect2(-1000, -1000, 2000, 2000), 1, "Index y = -100 is out of bounds (height = 1).", 0 },
		// A huge grow ends, read to the radius of 128 (51433 places); a huge
		// shrink stops at its first witness, one read outside the map.
		{ "grow INT32_MAX", INT32_MAX, false, Rect2(-1e9, -1e9, 2e9, 2e9), 51432, "Index y = -128 is out of bounds (height = 1).", 0 },
		{ "shrink INT32_MIN", INT32_MIN, true, Rect2(-3e9, -3e9, 6e9, 6e9), 1, nullptr, 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<BitMap> m;
		m.instance();
		m->create(Size2(1, 1));
		m->set_bit(Point2(0, 0), c.set);
		ErrorCapture errors;
		m->grow_mask(c.radius, c.rect);
		EXPECT_EQ(errors.count(), c.reports);
		if (c.first) {
			EXPECT_EQ(errors.errors.empty() ? std::string() : errors.errors.front().error, c.first);
		}
		EXPECT_EQ(m->get_true_bit_count(), c.bits);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
