// Flat style boxes keep expand margins in whole pixels: values no int can
// hold (NaN, far past the int range, as a loaded file may give) are held to
// it instead of being converted, which is undefined and on common hardware
// turns every one of them into the lowest int.

#include "scene/resources/style_box.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace QV_TEST_UNIT {

namespace {

TEST(StyleBoxFlatExpandMargin, ValuesNoIntHoldsAreHeldToTheIntRange) {
	const struct {
		float given;
		float kept;
	} cases[] = {
		{ NAN, 0 },
		{ 1e20f, float(INT_MAX) },
		{ -1e20f, float(INT_MIN) },
		{ INFINITY, float(INT_MAX) },
		{ 2.9f, 2 },
		{ -2.9f, -2 },
	};
	Ref<StyleBoxFlat> box = memnew(StyleBoxFlat);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.given);
		box->set_expand_margin_size(MARGIN_LEFT, c.given);
		EXPECT_EQ(box->get_expand_margin_size(MARGIN_LEFT), c.kept);
		box->set_expand_margin_size_individual(0, c.given, 0, 0);
		EXPECT_EQ(box->get_expand_margin_size(MARGIN_TOP), c.kept);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
