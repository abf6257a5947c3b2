// The theme's item store: what its lookups fall back on, what its clearers
// refuse, and its items stored in and read back from a text resource.

#include "scene/resources/theme.h"
#include "tests/scene/resources/text_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

using ThemeTest = TextSceneFixture;

namespace {

// Counts a theme's "changed" signals.
class ThemeChangeCounter : public Object {
	QVCLASS(ThemeChangeCounter, Object);

protected:
	static void _bind_methods() { ClassDB::bind_method("_changed", &ThemeChangeCounter::_changed); }

public:
	int count = 0;
	void _changed() { count++; }
};

} // namespace

TEST_F(ThemeTest, ItemsRoundTripThroughATextResource) {
	Ref<Theme> t;
	t.instance();
	Ref<StyleBoxFlat> box;
	box.instance();
	box->set_default_margin(MARGIN_TOP, 6);
	t->set_stylebox("panel", "TooltipPanel", box);
	t->set_font("font", "Label", Ref<Font>()); // kept, and reads as absent
	t->set_color("font_color", "Label", Color(1, 0, 0, 1));
	t->set_constant("shadow_offset_x", "Label", -3);
	ASSERT_EQ(ResourceSaver::save("res://ui.tres", t), OK);
	const std::string text = dir.read("ui.tres");
	// Sorted: a type's items together, colours before constants and fonts.
	const size_t color = text.find("Label/colors/font_color");
	const size_t constant = text.find("Label/constants/shadow_offset_x");
	const size_t font = text.find("Label/fonts/font = null");
	ASSERT_NE(font, std::string::npos) << text;
	EXPECT_LT(color, constant);
	EXPECT_LT(constant, font);

	Ref<Theme> back = ResourceLoader::load("res://ui.tres", "", true);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_color("font_color", "Label"), Color(1, 0, 0, 1));
	EXPECT_EQ(back->get_constant("shadow_offset_x", "Label"), -3);
	EXPECT_FALSE(back->has_font("font", "Label"));
	ASSERT_TRUE(back->has_stylebox("panel", "TooltipPanel"));
	EXPECT_EQ(back->get_stylebox("panel", "TooltipPanel")->get_margin(MARGIN_TOP), 6);
	// Missing items give the fallbacks.
	EXPECT_EQ(back->get_color("other", "Label"), Color(0, 0, 0, 1));
	EXPECT_EQ(back->get_constant("other", "Label"), 0);
}

TEST_F(ThemeTest, ClearersReportAMissingTypeOrNameAndEmitNothing) {
	Ref<Theme> t;
	t.instance();
	t->set_color("kept", "Button", Color());
	t->set_constant("kept", "Button", 1);
	struct Case {
		std::function<void()> clear;
		const char *report;
	};
	const Case cases[] = {
		{ [&] { t->clear_color("x", "Label"); }, "Condition \"!color_map.has(p_node_type)\" is true." },
		{ [&] { t->clear_color("x", "Button"); }, "Condition \"!color_map[p_node_type].has(p_name)\" is true." },
		{ [&] { t->clear_constant("x", "Button"); }, "Condition \"!constant_map[p_node_type].has(p_name)\" is true." },
		{ [&] { t->clear_stylebox("x", "Button"); }, "Condition \"!style_map.has(p_node_type)\" is true." },
		{ [&] { t->clear_font("x", "Button"); }, "Condition \"!font_map.has(p_node_type)\" is true." },
	};
	for (const Case &c : cases) {
		ErrorCapture errors(true);
		c.clear();
		EXPECT_EQ(errors.last(), c.report);
	}
	// A type whose last item went stays known: the name is what is missing.
	t->clear_color("kept", "Button");
	EXPECT_FALSE(t->has_color("kept", "Button"));
	ErrorCapture errors(true);
	t->clear_color("kept", "Button");
	EXPECT_EQ(errors.last(), "Condition \"!color_map[p_node_type].has(p_name)\" is true.");
}

// Controls redraw on the theme's "changed": a new entry and a replaced value
// both raise it; storing the value an entry already holds need not (a style
// box always does, as the box itself may have changed).
TEST_F(ThemeTest, SettersEmitChangedWhenTheThemeReadsDifferently) {
	ClassDB::register_class<ThemeChangeCounter>();
	Ref<Theme> t;
	t.instance();
	ThemeChangeCounter counter;
	t->connect("changed", &counter, "_changed");
	Ref<BitmapFont> font_a, font_b;
	font_a.instance();
	font_b.instance();
	Ref<StyleBoxEmpty> box;
	box.instance();
	struct Case {
		const char *what;
		std::function<void()> set;
		int emitted;
	};
	const Case cases[] = {
		{ "new colour", [&] { t->set_color("c", "Label", Color(1, 0, 0)); }, 1 },
		{ "other colour", [&] { t->set_color("c", "Label", Color(0, 1, 0)); }, 1 },
		{ "same colour", [&] { t->set_color("c", "Label", Color(0, 1, 0)); }, 0 },
		{ "new constant", [&] { t->set_constant("k", "Label", 1); }, 1 },
		{ "other constant", [&] { t->set_constant("k", "Label", 2); }, 1 },
		{ "same constant", [&] { t->set_constant("k", "Label", 2); }, 0 },
		{ "new null font", [&] { t->set_font("f", "Label", Ref<Font>()); }, 1 },
		{ "font over null", [&] { t->set_font("f", "Label", font_a); }, 1 },
		{ "other font", [&] { t->set_font("f", "Label", font_b); }, 1 },
		{ "same font", [&] { t->set_font("f", "Label", font_b); }, 0 },
		{ "null over font", [&] { t->set_font("f", "Label", Ref<Font>()); }, 1 },
		{ "new style box", [&] { t->set_stylebox("s", "Label", box); }, 1 },
		{ "same style box", [&] { t->set_stylebox("s", "Label", box); }, 1 },
	};
	for (const Case &c : cases) {
		const int before = counter.count;
		c.set();
		EXPECT_EQ(counter.count - before, c.emitted) << c.what;
	}
	t->disconnect("changed", &counter, "_changed");
}

} // namespace QV_TEST_UNIT
