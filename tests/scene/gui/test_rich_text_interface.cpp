// What RichTextLabel registers for scripts and stored scenes: its methods
// (add_image's defaults), its properties in order with their hints and
// usage, its signals' any-type argument and its constants.

#include "tests/scene/gui/rich_text_fixture.h"

#include <set>

namespace QV_TEST_UNIT {

namespace {

// Adds nothing to the fixture; the derived name gives the test below its own suite.
class RichTextInterfaceTest : public RichTextFixture {};

} // namespace

TEST_F(RichTextInterfaceTest, MethodsPropertiesSignalsAndConstants) {
	List<MethodInfo> methods;
	// The last argument leaves out inherited methods, so a change in a base class cannot disturb
	// the list expected here.
	ClassDB::get_method_list("RichTextLabel", &methods, true);
	std::set<std::string> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.insert(String(E->get().name).utf8().get_data());
	}
	const char *const expected[] = { "_gui_input", "_scroll_changed", "get_text", "add_text", "set_text", "add_image", "newline", "remove_line", "push_font", "push_normal", "push_bold", "push_bold_italics", "push_italics", "push_mono", "push_color", "push_align", "push_indent", "push_list", "push_meta", "push_underline", "push_strikethrough", "push_table", "set_table_column_expand", "push_cell", "pop", "clear", "set_meta_underline", "is_meta_underlined", "set_override_selected_font_color", "is_overriding_selected_font_color", "set_scroll_active", "is_scroll_active", "set_scroll_follow", "is_scroll_following", "get_v_scroll", "scroll_to_line", "set_tab_size", "get_tab_size", "set_fit_content_height", "is_fit_content_height_enabled", "set_selection_enabled", "is_selection_enabled", "parse_bbcode", "append_bbcode", "set_bbcode", "get_bbcode", "set_visible_characters", "get_visible_characters", "set_percent_visible", "get_percent_visible", "get_total_character_count", "set_use_bbcode", "is_using_bbcode", "get_line_count", "get_visible_line_count", "get_content_height", "parse_expressions_for_values", "set_effects", "get_effects", "install_effect" };
	// Sets make the order of registration irrelevant, and a method missing or added on either side
	// fails the comparison.
	EXPECT_EQ(names, std::set<std::string>(std::begin(expected), std::end(expected)));
	// A name written twice above would collapse in both sets unnoticed; the count catches that.
	EXPECT_EQ(names.size(), 60u);
	const MethodBind *add_image = ClassDB::get_method("RichTextLabel", "add_image");
	// Stops the test here if the lookup failed, since the pointer is dereferenced next.
	ASSERT_NE(add_image, nullptr);
	EXPECT_EQ(add_image->get_argument_count(), 3);
	EXPECT_EQ(add_image->get_default_argument_count(), 2);
	// Defaults are asked for by argument position: with 3 arguments and 2 defaults, argument 0 is
	// required and 1 and 2 may be omitted.
	EXPECT_EQ(add_image->get_default_argument(1), Variant(0));
	EXPECT_EQ(add_image->get_default_argument(2), Variant(0));

	List<PropertyInfo> list;
	ClassDB::get_property_list("RichTextLabel", &list, true);
	std::string props;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		// One line per property as name:type:hint:hint string:usage, so "tab_size:2:1:0,24,1:7"
		// has type 2, hint 1, hint string "0,24,1" and usage 7.
		props += std::string(p.name.utf8().get_data()) + ":" + std::to_string(p.type) + ":" + std::to_string(p.hint) + ":" + p.hint_string.utf8().get_data() + ":" + std::to_string(p.usage) + "\n";
	}
	// Compared as one string because order counts here, unlike for the methods. A hint string may
	// itself hold a colon: the last line's is "17/17:RichTextEffect", followed by usage 8199.
	EXPECT_EQ(props, "BBCode:0:0:bbcode_:128\n"
					 "bbcode_enabled:1:0::7\n"
					 "bbcode_text:4:18::7\n"
					 "visible_characters:2:1:-1,128000,1:7\n"
					 "percent_visible:3:1:0,1,0.001:7\n"
					 "meta_underlined:1:0::7\n"
					 "tab_size:2:1:0,24,1:7\n"
					 "text:4:18::7\n"
					 "fit_content_height:1:0::7\n"
					 "scroll_active:1:0::7\n"
					 "scroll_following:1:0::7\n"
					 "selection_enabled:1:0::7\n"
					 "override_selected_font_color:1:0::7\n"
					 "custom_effects:19:17:17/17:RichTextEffect:8199\n");
	// The class name is not part of the string above, so it is checked separately on the last
	// property, custom_effects.
	EXPECT_EQ(std::string(String(list.back()->get().class_name).utf8().get_data()), "RichTextEffect");

	for (const char *s : { "meta_clicked", "meta_hover_started", "meta_hover_ended" }) {
		MethodInfo signal;
		ASSERT_TRUE(ClassDB::get_signal("RichTextLabel", s, &signal)) << s;
		// Must be fatal: the next checks read the first argument, which an empty list would not
		// have.
		ASSERT_EQ(signal.arguments.size(), 1) << s;
		EXPECT_EQ(signal.arguments.front()->get().type, Variant::NIL) << s;
		// Type NIL alone would read as no value; this flag is what marks the argument as taking
		// any type. The mask ignores other usage bits.
		EXPECT_EQ(signal.arguments.front()->get().usage & PROPERTY_USAGE_NIL_IS_VARIANT, uint32_t(PROPERTY_USAGE_NIL_IS_VARIANT)) << s;
	}

	// Plain class constants: the registry keeps no order among them.
	List<String> constants;
	ClassDB::get_integer_constant_list("RichTextLabel", &constants, true);
	std::set<std::string> values;
	for (const List<String>::Element *E = constants.front(); E; E = E->next()) {
		// Pairs each name with its value, as in "ALIGN_LEFT=0", so a renumbered constant fails as
		// surely as a missing one.
		values.insert(std::string(E->get().utf8().get_data()) + "=" + std::to_string(ClassDB::get_integer_constant("RichTextLabel", E->get())));
	}
	// Values repeat between the groups (ALIGN_LEFT, LIST_NUMBERS and ITEM_FRAME are all 0), so
	// only the pairs are unique. An ITEM_ constant inserted mid-sequence would shift those after
	// it and fail here.
	EXPECT_EQ(values, (std::set<std::string>{ "ALIGN_LEFT=0", "ALIGN_CENTER=1", "ALIGN_RIGHT=2", "ALIGN_FILL=3", "LIST_NUMBERS=0", "LIST_LETTERS=1", "LIST_DOTS=2",
							  "ITEM_FRAME=0", "ITEM_TEXT=1", "ITEM_IMAGE=2", "ITEM_NEWLINE=3", "ITEM_FONT=4", "ITEM_COLOR=5", "ITEM_UNDERLINE=6", "ITEM_STRIKETHROUGH=7",
							  "ITEM_ALIGN=8", "ITEM_INDENT=9", "ITEM_LIST=10", "ITEM_TABLE=11", "ITEM_FADE=12", "ITEM_SHAKE=13", "ITEM_WAVE=14", "ITEM_TORNADO=15",
							  "ITEM_RAINBOW=16", "ITEM_META=17", "ITEM_CUSTOMFX=18" }));
}

} // namespace QV_TEST_UNIT
