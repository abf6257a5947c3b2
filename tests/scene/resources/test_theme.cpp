// The theme's item store: what its lookups fall back on, what its clearers
// refuse, and its items stored in and read back from a text resource.

#include "core/object/object_connection.h"
#include "scene/resources/default_theme.h"
#include "scene/resources/texture_image.h"
#include "scene/resources/theme.h"
#include "tests/scene/resources/text_fixture.h"

#include <algorithm>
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

// A setter emits "changed" for a new entry only (an entry holding null is
// not new); a style box emits every time, as the box itself may have
// changed since it was stored.
TEST_F(ThemeTest, SettersEmitChangedForNewEntriesAndEveryStyleBox) {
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
		{ "other colour", [&] { t->set_color("c", "Label", Color(0, 1, 0)); }, 0 },
		{ "same colour", [&] { t->set_color("c", "Label", Color(0, 1, 0)); }, 0 },
		{ "new constant", [&] { t->set_constant("k", "Label", 1); }, 1 },
		{ "other constant", [&] { t->set_constant("k", "Label", 2); }, 0 },
		{ "same constant", [&] { t->set_constant("k", "Label", 2); }, 0 },
		{ "new null font", [&] { t->set_font("f", "Label", Ref<Font>()); }, 1 },
		{ "font over null", [&] { t->set_font("f", "Label", font_a); }, 0 },
		{ "other font", [&] { t->set_font("f", "Label", font_b); }, 0 },
		{ "same font", [&] { t->set_font("f", "Label", font_b); }, 0 },
		{ "null over font", [&] { t->set_font("f", "Label", Ref<Font>()); }, 0 },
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

namespace {

Ref<ImageTexture> small_texture() {
	Ref<Image> img = memnew(Image);
	img->create(2, 2, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> t;
	t.instance();
	t->create_from_image(img, 0);
	return t;
}

// Counts a theme's "changed" around a call.
struct Emissions {
	ThemeChangeCounter counter;
	Ref<Theme> theme;
	explicit Emissions(const Ref<Theme> &p_theme) :
			theme(p_theme) { theme->connect("changed", &counter, "_changed"); }
	~Emissions() { theme->disconnect("changed", &counter, "_changed"); }
	int during(const std::function<void()> &p_call) {
		const int before = counter.count;
		p_call();
		return counter.count - before;
	}
};

void register_counter() {
	if (!ClassDB::class_exists("ThemeChangeCounter")) {
		ClassDB::register_class<ThemeChangeCounter>();
	}
}

std::vector<std::string> names_of(const List<StringName> &p_list) {
	std::vector<std::string> out;
	for (const List<StringName>::Element *e = p_list.front(); e; e = e->next()) {
		out.push_back(String(e->get()).utf8().get_data());
	}
	return out;
}

// A script's call with one argument.
Variant call1(Object *p_object, const char *p_method, const Variant &p_arg) {
	Array args;
	args.push_back(p_arg);
	return p_object->callv(p_method, args);
}

} // namespace

// What a lookup of a missing (or null) item gives: black, 0, the global
// icon and box, the theme's own default font before the global one.
TEST_F(ThemeTest, LookupsFallBackInOrder) {
	Ref<Theme> t;
	t.instance();
	Ref<ImageTexture> icon = small_texture();
	Ref<BitmapFont> own, global;
	own.instance();
	global.instance();
	Ref<StyleBoxEmpty> box;
	box.instance();
	EXPECT_EQ(t->get_color("x", "Button"), Color(0, 0, 0, 1));
	EXPECT_EQ(t->get_constant("x", "Button"), 0);
	Theme::set_default_icon(Ref<Texture>());
	EXPECT_TRUE(t->get_icon("x", "Button").is_null());
	Theme::set_default_icon(icon);
	Theme::set_default_style(box);
	Theme::set_default_font(global);
	EXPECT_EQ(t->get_icon("x", "Button"), Ref<Texture>(icon));
	EXPECT_EQ(t->get_stylebox("x", "Button"), Ref<StyleBox>(box));
	EXPECT_EQ(t->get_font("x", "Button"), Ref<Font>(global));
	t->set_default_theme_font(own);
	EXPECT_EQ(t->get_font("x", "Button"), Ref<Font>(own));
	t->set_default_theme_font(Ref<Font>());
	EXPECT_EQ(t->get_font("x", "Button"), Ref<Font>(global));

	// A null entry: listed, absent for the lookups, not new to the setters.
	register_counter();
	Emissions emitted(t);
	EXPECT_EQ(emitted.during([&] { t->set_icon("i", "Button", Ref<Texture>()); }), 1);
	List<StringName> icons;
	t->get_icon_list("Button", &icons);
	EXPECT_EQ(names_of(icons), std::vector<std::string>{ "i" });
	EXPECT_FALSE(t->has_icon("i", "Button"));
	EXPECT_EQ(t->get_icon("i", "Button"), Ref<Texture>(icon));
	EXPECT_EQ(emitted.during([&] { t->set_icon("i", "Button", small_texture()); }), 0);
	EXPECT_TRUE(t->has_icon("i", "Button"));
	// Clearing a null entry removes it and emits; nothing to disconnect.
	t->set_icon("n", "Button", Ref<Texture>());
	EXPECT_EQ(emitted.during([&] { t->clear_icon("n", "Button"); }), 1);
	clear_default_theme();
}

// One object in several slots is one connection with a use per slot: its
// change reaches the theme once, until its last slot is cleared.
TEST_F(ThemeTest, StoredObjectsPassTheirChangesOnOnce) {
	register_counter();
	Ref<Theme> t;
	t.instance();
	Ref<StyleBoxFlat> box;
	box.instance();
	Ref<BitmapFont> font_a, font_b;
	font_a.instance();
	font_b.instance();
	Emissions emitted(t);
	t->set_stylebox("a", "Panel", box);
	t->set_stylebox("b", "Panel", box);
	t->set_stylebox("b", "Panel", box); // stored again: the use is kept
	EXPECT_EQ(emitted.during([&] { box->set_bg_color(Color(1, 0, 0)); }), 1);
	t->clear_stylebox("a", "Panel");
	EXPECT_EQ(emitted.during([&] { box->set_bg_color(Color(0, 1, 0)); }), 1);
	t->clear_stylebox("b", "Panel");
	EXPECT_EQ(emitted.during([&] { box->set_bg_color(Color(0, 0, 1)); }), 0);

	// The theme's own default font: only the current one is heard.
	EXPECT_EQ(emitted.during([&] { t->set_default_theme_font(font_a); }), 1);
	EXPECT_EQ(emitted.during([&] { t->set_default_theme_font(font_a); }), 0);
	EXPECT_EQ(emitted.during([&] { font_a->emit_changed(); }), 1);
	EXPECT_EQ(emitted.during([&] { t->set_default_theme_font(font_b); }), 1);
	EXPECT_EQ(emitted.during([&] { font_a->emit_changed(); }), 0);
	// A replaced icon is no longer heard; its successor is.
	Ref<ImageTexture> old_icon = small_texture(), new_icon = small_texture();
	t->set_icon("i", "Panel", old_icon);
	t->set_icon("i", "Panel", new_icon);
	EXPECT_EQ(emitted.during([&] { old_icon->emit_changed(); }), 0);
	EXPECT_EQ(emitted.during([&] { new_icon->emit_changed(); }), 1);
	// Clearing the whole theme drops the items but keeps its default font.
	EXPECT_EQ(emitted.during([&] { t->clear(); }), 1);
	EXPECT_EQ(emitted.during([&] { new_icon->emit_changed(); }), 0);
	EXPECT_EQ(emitted.during([&] { font_b->emit_changed(); }), 1);
	// Two slots holding one font: one connection.
	t->set_font("f", "Label", font_a);
	t->set_font("g", "Label", font_a);
	List<Object::Connection> connections;
	font_a->get_signal_connection_list("changed", &connections);
	EXPECT_EQ(connections.size(), 1);
}

TEST_F(ThemeTest, ClearEmptiesEveryKindAndEmitsOnce) {
	register_counter();
	Ref<Theme> t;
	t.instance();
	Ref<BitmapFont> own;
	own.instance();
	t->set_default_theme_font(own);
	Emissions emitted(t);
	EXPECT_EQ(emitted.during([&] { t->clear(); }), 1); // also when empty
	t->set_icon("i", "A", small_texture());
	t->set_color("c", "B", Color());
	t->set_constant("k", "C", 1);
	t->set_stylebox("s", "D", Ref<StyleBox>());
	EXPECT_EQ(emitted.during([&] { t->clear(); }), 1);
	List<StringName> types;
	t->get_type_list(&types);
	EXPECT_EQ(types.size(), 0);
	List<StringName> names;
	t->get_color_list("B", &names);
	EXPECT_EQ(names.size(), 0);
	EXPECT_EQ(t->get_font("any", "B"), Ref<Font>(own));
}

// Icons, style boxes and fonts are merged in and shared; colours and
// constants are replaced; the target keeps its own default font.
TEST_F(ThemeTest, CopyingMergesObjectsAndReplacesValues) {
	register_counter();
	Ref<Theme> source, target;
	source.instance();
	target.instance();
	Ref<ImageTexture> source_icon = small_texture(), target_icon = small_texture();
	Ref<StyleBoxEmpty> box;
	box.instance();
	Ref<BitmapFont> source_font, target_font;
	source_font.instance();
	target_font.instance();
	source->set_icon("a", "Button", source_icon);
	source->set_stylebox("s", "Button", box);
	source->set_constant("k", "Button", 7);
	source->set_default_theme_font(source_font);
	target->set_icon("b", "Button", target_icon);
	target->set_color("c", "Button", Color(1, 0, 0));
	target->set_default_theme_font(target_font);
	Emissions emitted(target);
	// One for the new icon, one for the style box, one at the end.
	EXPECT_EQ(emitted.during([&] { target->copy_theme(source); }), 3);
	EXPECT_EQ(target->get_icon("a", "Button"), Ref<Texture>(source_icon));
	EXPECT_EQ(target->get_icon("b", "Button"), Ref<Texture>(target_icon));
	EXPECT_EQ(target->get_stylebox("s", "Button"), Ref<StyleBox>(box));
	EXPECT_FALSE(target->has_color("c", "Button"));
	EXPECT_EQ(target->get_constant("k", "Button"), 7);
	EXPECT_EQ(target->get_default_theme_font(), Ref<Font>(target_font));
	// The shared box is heard by both.
	EXPECT_EQ(emitted.during([&] { box->set_default_margin(MARGIN_TOP, 1); }), 1);
	// Into itself: nothing is lost.
	target->copy_theme(target);
	EXPECT_EQ(target->get_constant("k", "Button"), 7);
	EXPECT_TRUE(target->has_icon("b", "Button"));
	// A null theme, or no built-in default theme, clears.
	EXPECT_EQ(emitted.during([&] { target->copy_theme(Ref<Theme>()); }), 1);
	EXPECT_FALSE(target->has_icon("b", "Button"));
	target->set_constant("k", "Button", 1);
	Theme::set_default(Ref<Theme>());
	target->copy_default_theme();
	EXPECT_FALSE(target->has_constant("k", "Button"));
	Theme::set_default(source);
	target->copy_default_theme();
	EXPECT_EQ(target->get_constant("k", "Button"), 7);
	Theme::set_default(Ref<Theme>());
}

// Item properties: "Type/kind/name" read by position; another kind word
// (or no "/") is not a theme item. Values of the wrong type store null,
// black or the integer conversion.
TEST_F(ThemeTest, ItemPathsAndTheValuesTheyTake) {
	register_counter();
	Ref<Theme> t;
	t.instance();
	Emissions emitted(t);
	struct Case {
		const char *path;
		Variant value;
		bool handled;
	};
	const Case cases[] = {
		{ "Button/icons", Variant(small_texture()), true },
		{ "Button/icons/a/b", Variant(small_texture()), true },
		{ "Button/Icons/x", Variant(1), false },
		{ "Button/shaders/x", Variant(1), false },
		{ "plain", Variant(1), false },
		{ "Button/icons/wrong", Variant(5), true },
		{ "Button/colors/html", Variant("#ff0000"), true },
		{ "Button/colors/bool", Variant(true), true },
		{ "Button/constants/text", Variant("12"), true },
	};
	for (const Case &c : cases) {
		bool valid = false;
		const int emissions = emitted.during([&] { t->set(c.path, c.value, &valid); });
		EXPECT_EQ(valid, c.handled) << c.path;
		EXPECT_EQ(emissions, c.handled ? 1 : 0) << c.path;
	}
	EXPECT_TRUE(t->has_icon("", "Button"));
	EXPECT_TRUE(t->has_icon("a", "Button"));
	EXPECT_FALSE(t->has_icon("wrong", "Button"));
	EXPECT_EQ(t->get("Button/icons/wrong").get_type(), Variant::OBJECT);
	EXPECT_TRUE(t->get("Button/icons/wrong").is_zero());
	EXPECT_EQ(t->get_color("html", "Button"), Color(1, 0, 0, 1));
	EXPECT_EQ(t->get_color("bool", "Button"), Color(0, 0, 0, 1));
	EXPECT_EQ(t->get_constant("text", "Button"), 12);
	bool valid = false;
	EXPECT_EQ(Color(t->get("Button/colors/missing", &valid)), Color(0, 0, 0, 1));
	EXPECT_TRUE(valid);
	EXPECT_EQ(int(t->get("Missing/constants/x", &valid)), 0);
	EXPECT_TRUE(valid);
}

// The property list: Resource's, the class category, default_font, then the
// items sorted by name (a type's items together: colours, constants, fonts,
// icons, styles; "Button/" before "ButtonGroup/").
TEST_F(ThemeTest, PropertyListSortsItemsByName) {
	Ref<Theme> t;
	t.instance();
	t->set_stylebox("normal", "ButtonGroup", Ref<StyleBox>());
	t->set_stylebox("normal", "Button", Ref<StyleBox>());
	t->set_icon("icon", "Button", Ref<Texture>());
	t->set_font("font", "Button", Ref<Font>());
	t->set_constant("hseparation", "Button", 1);
	t->set_color("font_color", "Button", Color());
	List<PropertyInfo> props;
	t->get_property_list(&props);
	std::vector<std::string> names;
	bool category_seen = false;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		const PropertyInfo &pi = e->get();
		const std::string name = pi.name.utf8().get_data();
		if (pi.usage & PROPERTY_USAGE_CATEGORY) {
			category_seen |= name == "Theme";
			continue;
		}
		if (category_seen) {
			names.push_back(name);
		}
		if (name == "Button/icons/icon") {
			EXPECT_EQ(pi.usage, 16391u);
			EXPECT_EQ(pi.hint_string, "Texture");
		}
		if (name == "Button/colors/font_color") {
			EXPECT_EQ(pi.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
			EXPECT_EQ(pi.type, Variant::COLOR);
		}
	}
	const std::vector<std::string> expected = { "default_font", "Button/colors/font_color", "Button/constants/hseparation", "Button/fonts/font", "Button/icons/icon", "Button/styles/normal", "ButtonGroup/styles/normal", "script" }; // the object's own "script" last
	EXPECT_EQ(names, expected);
}

// Types that lost their last item stay listed; shaders are not consulted;
// scripts get the lists as string arrays whatever the argument.
TEST_F(ThemeTest, TypeListsAndTheScriptInterface) {
	Ref<Theme> t;
	t.instance();
	t->set_constant("k", "Emptied", 1);
	t->clear_constant("k", "Emptied");
	t->set_stylebox("s", "Boxed", Ref<StyleBox>());
	t->set_color("c", "Boxed", Color());
	List<StringName> types;
	t->get_type_list(&types);
	std::vector<std::string> listed = names_of(types);
	std::sort(listed.begin(), listed.end());
	EXPECT_EQ(listed, (std::vector<std::string>{ "Boxed", "Emptied" }));
	List<StringName> constants;
	t->get_constant_list("Emptied", &constants);
	EXPECT_EQ(constants.size(), 0);
	const PoolStringArray a = call1(t.ptr(), "get_type_list", "anything");
	const PoolStringArray b = call1(t.ptr(), "get_type_list", "");
	EXPECT_EQ(a.size(), 2);
	EXPECT_EQ(value_text(a), value_text(b));
	const PoolStringArray style_types = t->call("get_stylebox_types");
	ASSERT_EQ(style_types.size(), 1);
	EXPECT_EQ(style_types[0], "Boxed");
	const PoolStringArray colors = call1(t.ptr(), "get_color_list", "Boxed");
	ASSERT_EQ(colors.size(), 1);
	EXPECT_EQ(colors[0], "c");
	EXPECT_EQ(PoolStringArray(call1(t.ptr(), "get_icon_list", "Nothing")).size(), 0);
	// The script's default font is the theme's own, not the global one.
	Ref<BitmapFont> f;
	f.instance();
	call1(t.ptr(), "set_default_font", f);
	EXPECT_EQ(t->get_default_theme_font(), Ref<Font>(f));
	EXPECT_TRUE(Theme::get_default_font() != Ref<Font>(f));
	EXPECT_EQ(t->get_base_extension(), "theme");
}

// Every kind of item, null entries and the theme's own font come back from
// both formats.
TEST_F(ThemeTest, EveryKindRoundTripsThroughBothFormats) {
	Ref<Theme> t;
	t.instance();
	t->set_icon("icon", "Button", small_texture());
	t->set_icon("none", "Button", Ref<Texture>());
	Ref<StyleBoxLine> line;
	line.instance();
	line->set_thickness(5);
	t->set_stylebox("line", "Button", line);
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(9);
	t->set_font("font", "Label", font);
	t->set_default_theme_font(font);
	t->set_color("c", "Label", Color(0.25, 0.5, 1, 0.75));
	t->set_constant("k", "Label", -7);
	for (const char *ext : { "tres", "res" }) {
		const String path = String("res://theme.") + ext;
		ASSERT_EQ(ResourceSaver::save(path, t), OK) << ext;
		Ref<Theme> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << ext;
		ASSERT_TRUE(back->has_icon("icon", "Button")) << ext;
		EXPECT_EQ(back->get_icon("icon", "Button")->get_size(), Size2(2, 2)) << ext;
		List<StringName> icons;
		back->get_icon_list("Button", &icons);
		EXPECT_EQ(icons.size(), 2) << ext; // the null entry is kept
		ASSERT_TRUE(back->has_stylebox("line", "Button")) << ext;
		EXPECT_EQ(back->get_stylebox("line", "Button")->get_margin(MARGIN_TOP), 5) << ext;
		ASSERT_TRUE(back->get_default_theme_font().is_valid()) << ext;
		EXPECT_EQ(back->get_font("font", "Label"), back->get_default_theme_font()) << ext; // one sub-resource
		EXPECT_EQ(back->get_color("c", "Label"), Color(0.25, 0.5, 1, 0.75)) << ext;
		EXPECT_EQ(back->get_constant("k", "Label"), -7) << ext;
	}
}
} // namespace QV_TEST_UNIT
