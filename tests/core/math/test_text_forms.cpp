// Text forms of the math values: six decimals, trailing zeros and point
// trimmed, ", " between numbers and " - " between the halves of a
// Transform or AABB, no brackets.

#include "core/math/color.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/string/ustring.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace QV_TEST_UNIT {

namespace {

std::string as_utf8(const String &p_s) {
	return p_s.utf8().get_data();
}

struct TextToColor {
	const char *text;
	Color expected;
};

// Each text parses to its colour without any report.
template <size_t N>
void expect_parsed_silently(const TextToColor (&p_cases)[N], Color (*p_parse)(const String &)) {
	for (const TextToColor &c : p_cases) {
		ErrorCapture capture;
		EXPECT_EQ(p_parse(c.text), c.expected) << c.text;
		EXPECT_EQ(capture.count(), 0u) << c.text;
	}
}

// The text gives Color() with exactly one report, from the given function of color.cpp.
void expect_rejected(Color (*p_parse)(const String &), const char *p_text, const char *p_function, const char *p_report) {
	ErrorCapture capture;
	EXPECT_EQ(p_parse(p_text), Color()) << p_text;
	ASSERT_EQ(capture.count(), 1u) << p_text;
	EXPECT_EQ(capture.last(), p_report) << p_text;
	EXPECT_EQ(capture.errors[0].function, p_function) << p_text;
	EXPECT_EQ(capture.errors[0].file, "core/math/color.cpp") << p_text;
}

TEST(MathText, EveryType) {
	struct {
		String got;
		const char *expected;
	} cases[] = {
		{ Vector2(1, 0.5f), "1, 0.5" },
		{ Vector3(1, 0.5f, -2), "1, 0.5, -2" },
		{ Vector3(0.1f, 0.0000001f, -0.0f), "0.1, 0, -0" }, // the widened 0.1 prints as 0.100000
		{ Rect2(0, 0, 10, 20), "0, 0, 10, 20" },
		{ Plane(0, 1, 0, 5), "0, 1, 0, 5" },
		{ Quat(0, 0, 0, 1), "0, 0, 0, 1" },
		{ Color(1, 0.5f, 0, 1), "1, 0.5, 0, 1" },
		{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 9.25f), "1, 2, 3, 4, 5, 6, 7, 8, 9.25" },
		{ Transform(), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0" },
		{ AABB(Vector3(0, 0, 0), Vector3(1, 2, 3)), "0, 0, 0 - 1, 2, 3" },
		{ Vector2(16777216, 10000000000.0f), "16777216, 10000000000" },
		{ Vector2(-2.5f, 0.333333f), "-2.5, 0.333333" },
		{ Vector2(-0.0000004f, 1234.5678f), "-0, 1234.567749" }, // float 1234.5678 is 1234.5677490234375
	};
	for (auto &c : cases) {
		EXPECT_EQ(as_utf8(c.got), c.expected);
	}
}

TEST(ColorText, HtmlParsing) {
	const TextToColor ok[] = {
		{ "#ff0000", Color(1, 0, 0, 1) },
		{ "ff0000", Color(1, 0, 0, 1) },
		{ "#f00", Color(1, 0, 0, 1) },
		{ "f00", Color(1, 0, 0, 1) },
		{ "#fff", Color(1, 1, 1, 1) },
		{ "#FFFFFF", Color(1, 1, 1, 1) },
		{ "ffffffff", Color(1, 1, 1, 1) },
		{ "#80ff0000", Color(1, 0, 0, 0x1.010102p-1f) }, // alpha first: 128 / 255
		{ "#8f00", Color(1, 0, 0, 0x1.111112p-1f) }, // #88ff0000: 136 / 255
		{ "#f80", Color(1, 0x1.111112p-1f, 0, 1) },
		{ "", Color(0, 0, 0, 1) }, // empty: no report
	};
	expect_parsed_silently(ok, Color::html);

	struct {
		const char *text;
		const char *report;
	} bad[] = {
		{ "#", "Method failed. Returning: Color()" },
		{ "#12345", "Method failed. Returning: Color()" },
		{ "#1234567", "Method failed. Returning: Color()" },
		{ "#gg0000", "Condition \"r < 0\" is true. Returned: Color()" },
		{ "#00gg00", "Condition \"g < 0\" is true. Returned: Color()" },
		{ "#0000gg", "Condition \"b < 0\" is true. Returned: Color()" },
		{ "#zz000000", "Condition \"a < 0\" is true. Returned: Color()" },
		{ "##fff", "Condition \"a < 0\" is true. Returned: Color()" }, // one "#" removed, #fff doubled
	};
	for (auto &c : bad) {
		expect_rejected(Color::html, c.text, "html", c.report);
	}

	EXPECT_FALSE(Color::is_valid_html("#fff"));
	EXPECT_FALSE(Color::is_valid_html("#8f00"));
	EXPECT_FALSE(Color::is_valid_html("#"));
	EXPECT_FALSE(Color::is_valid_html(""));
	EXPECT_FALSE(Color::is_valid_html("#ffgfff"));
	EXPECT_TRUE(Color::is_valid_html("fff000"));
	EXPECT_TRUE(Color::is_valid_html("#ffffff"));
	EXPECT_TRUE(Color::is_valid_html("#80ffffff"));
}

TEST(ColorText, HtmlWriting) {
	EXPECT_EQ(as_utf8(Color(1, 0, 0, 0.5f).to_html(true)), "80ff0000"); // 127.5 goes to 128
	EXPECT_EQ(as_utf8(Color(0.2f, 0.4f, 0.6f).to_html(false)), "336699");
	EXPECT_EQ(as_utf8(Color(1, 0.5f, 0, 1).to_html(false)), "ff8000");
	EXPECT_EQ(as_utf8(Color(1, 0.5f, 0, 1).to_html()), "ffff8000");
	EXPECT_EQ(as_utf8(Color(2, -1, 0.5f, 1).to_html(false)), "ff0080"); // clamped, unlike packing
	EXPECT_EQ(as_utf8(Color(NAN, 1e30f, -1e30f, 0).to_html(true)), "0000ff00");
	// Writing and reading back keeps the 8-bit channels.
	Color back = Color::html(Color(1, 0.5f, 0, 1).to_html());
	EXPECT_EQ(back.to_rgba32(), Color(1, 0.5f, 0, 1).to_rgba32());
	// Every k/255 is written as k.
	for (int k = 0; k <= 255; k++) {
		char want[7];
		snprintf(want, sizeof(want), "%02x0000", k);
		EXPECT_EQ(as_utf8(Color(k / 255.0f, 0, 0).to_html(false)), want) << k;
	}
	// The channel times 255 is a float product, as in packing, so the hex
	// and the packed forms give one byte: 0.50392157f * 255 is 128.5 in
	// float (128.49999994 exactly), which rounds to 0x81.
	const float edge = 0.5039215683937073f;
	EXPECT_EQ(as_utf8(Color(edge, 0, 0).to_html(false)), "810000");
	EXPECT_EQ(Color(edge, 0, 0).to_rgba32() >> 24, 0x81u);
}

TEST(ColorText, NamedColors) {
	const TextToColor ok[] = {
		{ "Dark-Slate gray", Color(0.18f, 0.31f, 0.31f, 1) },
		{ "Alice Blue", Color(0.94f, 0.97f, 1, 1) },
		{ "alice_blue", Color(0.94f, 0.97f, 1, 1) },
		{ "ALICE-BLUE", Color(0.94f, 0.97f, 1, 1) },
		{ "Light.Goldenrod", Color(0.98f, 0.98f, 0.82f, 1) },
		{ "gray", Color(0.75f, 0.75f, 0.75f, 1) },
		{ "GRAY", Color(0.75f, 0.75f, 0.75f, 1) },
		{ "web gray", Color(0.5f, 0.5f, 0.5f, 1) },
		{ "transparent", Color(1, 1, 1, 0) },
		{ "aliceblue", Color(0.94f, 0.97f, 1, 1) }, // first entry
		{ "yellowgreen", Color(0.6f, 0.8f, 0.2f, 1) }, // last entry
		{ "navyblue", Color(0, 0, 0.5f, 1) },
		{ "o'l.d-l a_c e", Color(0.99f, 0.96f, 0.9f, 1) },
	};
	expect_parsed_silently(ok, Color::named);

	for (const char *missing : { "navy", "cornflowerblue", "gray50", "", " -_'.", "reds" }) {
		expect_rejected(Color::named, missing, "named", "Parameter \"color\" is null.");
	}

	// A 0 unit inside the name must not cut it short.
	String with_nul = "red";
	with_nul += (CharType)0;
	with_nul += "x";
	ErrorCapture capture;
	EXPECT_EQ(Color::named(with_nul), Color());
	EXPECT_EQ(capture.last(), "Parameter \"color\" is null.");
}

} // namespace

} // namespace QV_TEST_UNIT
