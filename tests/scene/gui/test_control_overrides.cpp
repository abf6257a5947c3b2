// Per-control theme overrides and the lookup rules around them: when the
// overrides answer (empty type or the own class only), icons and style
// boxes along the class chain, the default themes' parts, the override
// properties (writing, reading, clearing, listing with their storage
// usage), the counted connections to overriding resources, and completion.

#include "scene/gui/label.h"
#include "scene/resources/style_box.h"
#include "tests/scene/gui/gui_fixture.h"

namespace QV_TEST_UNIT {

namespace {

const Color RED(1, 0, 0, 1);
const Color GREEN(0, 1, 0, 1);
const Color BLACK(0, 0, 0, 1);

class ControlOverridesTest : public GuiFixture {
protected:
	Ref<Theme> saved_default;

	void SetUp() override {
		GuiFixture::SetUp();
		saved_default = Theme::get_default();
	}
	void TearDown() override {
		Theme::set_default(saved_default);
		saved_default.unref(); // its textures go with the fixture's rendering server
		Theme::set_project_default(Ref<Theme>());
		GuiFixture::TearDown();
	}
	static Ref<StyleBox> box(float p_margin) {
		Ref<StyleBoxEmpty> b;
		b.instance();
		for (int m = 0; m < 4; m++) {
			b->set_default_margin(Margin(m), p_margin);
		}
		return b;
	}
	// A built-in default theme of the test's own.
	Ref<Theme> builtin() {
		Ref<Theme> t;
		t.instance();
		Theme::set_default(t);
		return t;
	}
};

} // namespace

TEST_F(ControlOverridesTest, OverridesAnswerForTheEmptyTypeAndTheOwnClassOnly) {
	Ref<Theme> t = builtin();
	t->set_color("font_color", "Control", GREEN);
	Label *label = add<Label>(root());
	label->add_color_override("font_color", RED);
	struct Case {
		const char *type;
		Color color;
		bool has_override;
	};
	const Case cases[] = { { "", RED, true }, { "Label", RED, true }, { "Control", GREEN, false }, { "Button", BLACK, false } };
	for (const Case &c : cases) {
		EXPECT_EQ(label->get_color("font_color", c.type), c.color) << c.type;
		EXPECT_EQ(label->has_color("font_color", c.type), c.has_override || String(c.type) == "Control") << c.type;
	}
	label->add_constant_override("lines", 7);
	label->add_icon_override("icon", Ref<Texture>(texture(4, 4)));
	EXPECT_EQ(label->get_constant("lines"), 7);
	EXPECT_TRUE(label->has_icon("icon"));
	EXPECT_FALSE(label->has_icon("icon", "Control"));
	EXPECT_TRUE(label->has_icon_override("icon"));
}

TEST_F(ControlOverridesTest, IconsAndBoxesWalkTheClassChainWhereThePartsSaySo) {
	Ref<Theme> t = builtin();
	const Ref<StyleBox> control_box = box(1);
	t->set_stylebox("normal", "Control", control_box);
	Ref<Theme> project;
	project.instance();
	project->set_stylebox("panel", "Control", box(2));
	Theme::set_project_default(project);
	Label *label = add<Label>(root());
	// The built-in theme is searched along the chain for boxes; the
	// project's theme only for the type itself.
	EXPECT_EQ(label->get_stylebox("normal"), control_box);
	EXPECT_FALSE(label->has_stylebox("normal")); // the tests look at the type itself
	EXPECT_NE(label->get_stylebox("panel"), project->get_stylebox("panel", "Control"));
	// Owners are searched along the chain for every kind.
	Control *owner = add<Control>(root());
	Ref<Theme> own;
	own.instance();
	const Ref<Texture> icon = texture(2, 2);
	own->set_icon("arrow", "Control", icon);
	owner->set_theme(own);
	Label *inner = add<Label>(owner);
	EXPECT_EQ(inner->get_icon("arrow"), icon);
	EXPECT_TRUE(inner->has_icon("arrow"));
	EXPECT_EQ(label->get_icon("arrow"), Theme::get_default_icon()); // no owner: the fallback icon
	EXPECT_FALSE(label->has_icon("arrow"));
}

TEST_F(ControlOverridesTest, FontsStopAtAnOwnersDefaultFontWhichTheTestsIgnore) {
	Ref<BitmapFont> outer_font;
	outer_font.instance();
	Ref<BitmapFont> default_font;
	default_font.instance();
	Ref<Theme> outer_theme;
	outer_theme.instance();
	outer_theme->set_font("font", "Label", outer_font);
	Ref<Theme> inner_theme;
	inner_theme.instance();
	inner_theme->set_default_theme_font(default_font);
	Control *outer = add<Control>(root());
	outer->set_theme(outer_theme);
	Control *inner = add<Control>(outer);
	inner->set_theme(inner_theme);
	Label *label = add<Label>(inner);
	EXPECT_EQ(label->get_font("font"), default_font);
	EXPECT_TRUE(label->has_font("font")); // the outer owner has it
	EXPECT_EQ(label->get_font("other"), default_font);
	EXPECT_FALSE(label->has_font("other"));
	// The project's theme answers has_font but not get_font.
	Ref<Theme> project;
	project.instance();
	Ref<BitmapFont> project_font;
	project_font.instance();
	project->set_font("title", "Label", project_font);
	Theme::set_project_default(project);
	Label *loose = add<Label>(root());
	EXPECT_TRUE(loose->has_font("title"));
	EXPECT_NE(loose->get_font("title"), project_font);
}

TEST_F(ControlOverridesTest, OverridePropertiesWriteReadAndClear) {
	ThemeWatch *label = add<ThemeWatch>(root()); // a control that counts its theme changes
	bool valid = false;
	EXPECT_EQ(label->get("custom_colors/font_color", &valid), Variant());
	EXPECT_TRUE(valid); // an override property without a value
	label->set("custom_colors/font_color", GREEN);
	EXPECT_EQ(label->get("custom_colors/font_color"), Variant(GREEN));
	EXPECT_EQ(label->get_color("font_color"), GREEN);
	label->set("custom_constants/lines/extra", 3); // the text between the first and second slash
	EXPECT_TRUE(label->has_constant_override("lines"));
	label->set("custom_constants/", 4);
	EXPECT_TRUE(label->has_constant_override(""));

	Ref<BitmapFont> font;
	font.instance();
	label->set("custom_fonts/font", font);
	EXPECT_EQ(label->get_font("font"), font);
	label->set("custom_fonts/font", Variant());
	EXPECT_FALSE(label->has_font_override("font"));
	label->set("custom_fonts/font", font);
	label->set("custom_fonts/font", box(1)); // not a font: clears
	EXPECT_FALSE(label->has_font_override("font"));
	EXPECT_FALSE(font->is_connected("changed", label, "_override_changed"));

	// Names that begin with "custom" but have no prefix are not overrides.
	valid = true;
	label->set("custom_icons", 1, &valid);
	EXPECT_FALSE(valid);
	label->get("custom_thing/x", &valid);
	EXPECT_FALSE(valid);

	// Every change tells the control alone, even a removal of nothing.
	const int before = label->theme_changes;
	Control *child = add<Control>(label);
	label->set("custom_colors/none", Variant());
	label->add_color_override("font_color", RED);
	EXPECT_EQ(label->theme_changes, before + 2);
	EXPECT_NE(child->get_color("font_color", "Label"), RED); // overrides are the control's own
}

TEST_F(ControlOverridesTest, OverridingResourcesAreWatchedByCountedConnections) {
	ThemeWatch *label = add<ThemeWatch>(root()); // a control that counts its theme changes
	Ref<StyleBoxFlat> shared;
	shared.instance();
	label->add_style_override("normal", shared);
	label->add_style_override("focus", shared);
	int before = label->theme_changes;
	shared->set_bg_color(RED); // emits "changed"
	EXPECT_EQ(label->theme_changes, before + 1);
	label->add_style_override("normal", Ref<StyleBox>());
	before = label->theme_changes;
	shared->set_bg_color(GREEN);
	EXPECT_EQ(label->theme_changes, before + 1); // still watched for "focus"
	label->add_style_override("focus", Ref<StyleBox>());
	EXPECT_FALSE(shared->is_connected("changed", label, "_override_changed"));
	before = label->theme_changes;
	shared->set_bg_color(RED);
	EXPECT_EQ(label->theme_changes, before);
}

TEST_F(ControlOverridesTest, ThePropertyListOffersTheDefaultThemesItemsStoredOnlyWhileSet) {
	Ref<Theme> t = builtin();
	t->set_color("font_color", "Label", GREEN);
	t->set_constant("line_spacing", "Label", 3);
	t->set_stylebox("normal", "Control", box(1)); // a base class's: not listed
	Label *label = add<Label>(root());
	label->add_color_override("undefined", RED); // works, but is not listed
	auto usage_of = [label](const String &p_name) {
		List<PropertyInfo> list;
		label->get_property_list(&list);
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			if (E->get().name == p_name) {
				return int(E->get().usage);
			}
		}
		return -1;
	};
	EXPECT_EQ(usage_of("custom_colors/font_color"), 18);
	EXPECT_EQ(usage_of("custom_constants/line_spacing"), 18);
	EXPECT_EQ(usage_of("custom_styles/normal"), -1);
	EXPECT_EQ(usage_of("custom_colors/undefined"), -1);
	label->add_color_override("font_color", RED);
	EXPECT_EQ(usage_of("custom_colors/font_color"), 51);
	EXPECT_EQ(label->get_color("undefined"), RED);
}

TEST_F(ControlOverridesTest, CompletionOffersTheDefaultThemesNamesSortedAndQuoted) {
	Ref<Theme> t = builtin();
	t->set_color("font_color_shadow", "Label", BLACK);
	t->set_color("font_color", "Label", BLACK);
	t->set_color("font_outline_modulate", "Label", BLACK);
	Label *label = add<Label>(root());
	List<String> options;
	label->get_argument_options("add_color_override", 0, &options);
	std::vector<std::string> names;
	for (const List<String>::Element *E = options.front(); E; E = E->next()) {
		names.push_back(E->get().utf8().get_data());
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "\"font_color\"", "\"font_color_shadow\"", "\"font_outline_modulate\"" }));
	options.clear();
	label->get_argument_options("add_color_override", 1, &options);
	label->get_argument_options("add_icon_override", 0, &options);
	EXPECT_TRUE(options.empty());
}

} // namespace QV_TEST_UNIT
