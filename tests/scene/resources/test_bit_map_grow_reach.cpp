// Growing and shrinking reads every place of each pixel's disc, for any
// ordinary radius: a place inside the rectangle but outside the map is read
// and reported, however far the disc reaches past the map.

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
		EXPECT_EQ(errors.errors.empty() ? std::string() : errors.errors.front().error, c.first);
		EXPECT_EQ(m->get_true_bit_count(), c.bits);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
