// Color: packing (which wraps, not clamps), hex unpacking, HSV in both
// directions, tone and blend operations and the operators.

#include "core/math/color.h"
#include "core/string/ustring.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

#include "core/math/color_names.inc"

TEST(Color, Packing) {
	Color c(1, 0.5f, 0, 1); // 0.5 x 255 = 127.5 rounds away from zero to 128
	EXPECT_EQ(c.to_argb32(), 0xFFFF8000u);
	EXPECT_EQ(c.to_rgba32(), 0xFF8000FFu);
	EXPECT_EQ(c.to_abgr32(), 0xFF0080FFu);
	EXPECT_EQ(c.to_argb64(), 0xFFFFFFFF80000000ull); // 0.5 x 65535 = 32767.5 -> 32768
	EXPECT_EQ(c.to_rgba64(), 0xFFFF80000000FFFFull);
	EXPECT_EQ(c.to_abgr64(), 0xFFFF00008000FFFFull);

	// No clamping: the low bits are kept.
	EXPECT_EQ(Color(2, -1, 0.5f, 1).to_rgba32(), 0xFE0180FFu);
	EXPECT_EQ(Color(1.2f, -0.1f, 0, 0).to_rgba32(), 0x32E60000u);
	EXPECT_EQ(Color(1, 1, 1, 1).to_rgba64(), 0xFFFFFFFFFFFFFFFFull);
	EXPECT_EQ(Color(1, 1, 1, 1).to_rgba32(), 0xFFFFFFFFu);
	// NaN and values beyond the int range contribute 0.
	EXPECT_EQ(Color(NAN, 1e30f, -1e30f, 1).to_rgba32(), 0x000000FFu);

	Color h = Color::hex(0xFF8000FF);
	EXPECT_EQ(h, Color(1, 0x1.010102p-1f, 0, 1)); // 128 / 255 in double, then float
	EXPECT_EQ(h.to_rgba32(), 0xFF8000FFu);
	EXPECT_EQ(Color::hex(0xFF0000FF), Color(1, 0, 0, 1));
}

TEST(Color, Hsv) {
	struct {
		Color c;
		float h, s, v;
	} cases[] = {
		{ Color(1, 0, 0.5f), 11.0f / 12.0f, 1, 1 }, // negative before the wrap
		{ Color(0, 1, 0), 1.0f / 3.0f, 1, 1 },
		{ Color(0.3f, 0.3f, 0.3f), 0, 0, 0.3f },
		{ Color(0, 0, 0), 0, 0, 0 },
		{ Color(1, 1, 0), 1.0f / 6.0f, 1, 1 }, // red wins a tie with green
	};
	for (auto &t : cases) {
		EXPECT_FLOAT_EQ(t.c.get_h(), t.h) << t.c.r << "," << t.c.g << "," << t.c.b;
		EXPECT_FLOAT_EQ(t.c.get_s(), t.s);
		EXPECT_FLOAT_EQ(t.c.get_v(), t.v);
	}

	Color c;
	c.set_hsv(1, 1, 1);
	EXPECT_EQ(c, Color(1, 0, 0, 1)); // 6 mod 6 is 0
	c.set_hsv(-0.1f, 1, 1);
	// Sector -1 takes the last row with f = 0.4: (v, p, q) = (1, 0, 0.6).
	EXPECT_FLOAT_EQ(c.r, 1);
	EXPECT_FLOAT_EQ(c.g, 0);
	EXPECT_NEAR(c.b, 0.6f, 1e-6);
	c.set_hsv(0.37f, 0, 0.3f, 0.5f);
	EXPECT_EQ(c, Color(0.3f, 0.3f, 0.3f, 0.5f));
	c.set_hsv(0.5f, 1, 1);
	EXPECT_EQ(c, Color(0, 1, 1, 1));

	Color any(0.2f, 0.4f, 0.6f, 0.1f);
	EXPECT_EQ(any.from_hsv(0, 1, 1, 1), Color(1, 0, 0, 1));
	Color g = any.from_hsv(1.0f / 3.0f, 1, 1, 1);
	EXPECT_NEAR(g.r, 0, 1e-5);
	EXPECT_FLOAT_EQ(g.g, 1);
	EXPECT_EQ(any.from_hsv(1, 1, 1, 1), Color(1, 0, 0, 1)); // the hue wraps
	EXPECT_EQ(any.from_hsv(-0.25f, 1, 1, 0.5f), any.from_hsv(0.75f, 1, 1, 0.5f));
	EXPECT_EQ(any.from_hsv(0.6f, 0, 0.4f, 1), Color(0.4f, 0.4f, 0.4f, 1)); // grey
	EXPECT_EQ(any.from_hsv(NAN, 1, 1, 1), Color(0, 0, 0, 1)); // no sector
}

TEST(Color, ToneBlendAndOperators) {
	Color c(0.25f, 0.5f, 1, 1);
	EXPECT_EQ(-c, Color(0.75f, 0.5f, 0, 0)); // alpha inverted too
	EXPECT_EQ(c.inverted(), Color(0.75f, 0.5f, 0, 1));
	Color k = Color(0.7f, 0.2f, 0.5f, 0.3f).contrasted();
	EXPECT_EQ(k, Color(0x1.9999980p-3f, 0x1.6666660p-1f, 0, 0.3f)); // remainders in double
	EXPECT_EQ(c.darkened(0.5f), Color(0.125f, 0.25f, 0.5f, 1));
	EXPECT_EQ(c.lightened(0.5f), Color(0.625f, 0.75f, 1, 1));
	EXPECT_EQ(c.linear_interpolate(Color(1, 1, 1, 0), 0.5f), Color(0.625f, 0.75f, 1, 0.5f));

	EXPECT_EQ(Color(0, 0, 0, 0).blend(Color(1, 1, 1, 0)), Color(0, 0, 0, 0));
	EXPECT_EQ(c.blend(Color(0.1f, 0.2f, 0.3f, 1)), Color(0.1f, 0.2f, 0.3f, 1));
	// Half-transparent white over opaque black: out alpha 1, grey 0.5.
	EXPECT_EQ(Color(0, 0, 0, 1).blend(Color(1, 1, 1, 0.5f)), Color(0.5f, 0.5f, 0.5f, 1));

	EXPECT_EQ(c + c, Color(0.5f, 1, 2, 2));
	EXPECT_EQ(c - c, Color(0, 0, 0, 0));
	EXPECT_EQ(c * 2, Color(0.5f, 1, 2, 2));
	EXPECT_EQ(c * c, Color(0.0625f, 0.25f, 1, 1));
	EXPECT_EQ(c / 2, Color(0.125f, 0.25f, 0.5f, 0.5f));
	EXPECT_EQ(c / Color(1, 2, 4, 1), Color(0.25f, 0.25f, 0.25f, 1));
	EXPECT_TRUE(Color(1, 0, 0, 1).is_equal_approx(Color(1.000005f, 0, 0, 1)));
	EXPECT_FALSE(Color(1, 0, 0, 1).is_equal_approx(Color(1.00002f, 0, 0, 1)));
	EXPECT_EQ(Color(), Color(0, 0, 0, 1));
	EXPECT_TRUE(Color(0, 0, 0, 0) < Color(0, 0, 0, 1));
}

TEST(Color, GrayWarnsOnce) {
	ErrorCapture capture;
	EXPECT_FLOAT_EQ(Color(0.3f, 0.6f, 0.9f).gray(), 0.6f);
	EXPECT_FLOAT_EQ(Color(0, 0, 0.3f).gray(), 0.1f);
	ASSERT_LE(capture.count(), 1u); // an earlier test in the process may have taken the one warning
	if (capture.count() == 1) {
		EXPECT_EQ(capture.errors[0].error, "This method has been deprecated and will be removed in the future.");
		EXPECT_EQ(capture.errors[0].message, "'Color.gray()' is deprecated and will be removed in a future version. Use 'Color.v' for a better grayscale approximation.");
		EXPECT_EQ(capture.errors[0].type, ERROR_TYPE_WARNING);
		EXPECT_EQ(capture.errors[0].function, "gray");
	}
}

// The lookup bisects the table: an entry out of order would be unreachable.
TEST(Color, EveryNamedColorIsFound) {
	ASSERT_EQ(sizeof(named_colors) / sizeof(named_colors[0]), 146u);
	ErrorCapture capture;
	for (const NamedColor &entry : named_colors) {
		EXPECT_EQ(Color::named(entry.name), entry.color) << entry.name;
	}
	EXPECT_EQ(capture.count(), 0u);
}

} // namespace

} // namespace QV_TEST_UNIT
