// RichTextLabel as scripts and stored scenes see it: its methods,
// properties, signals and constants, in registration order.

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_bar.h"

// Methods are bound first because each ADD_PROPERTY further down finds its setter and getter by
// the bound name. A misspelled string, or a property registered ahead of its accessors, compiles
// and is only noticed when the class registers at run time.
void RichTextLabel::_bind_methods() {
	using R = RichTextLabel;
	// The two callbacks with a leading underscore are bound as well, so that calls by name and
	// signal connections can reach them.
	ClassDB::bind_method("_gui_input", &R::_gui_input);
	ClassDB::bind_method("_scroll_changed", &R::_scroll_changed);
	ClassDB::bind_method("get_text", &R::get_text);
	ClassDB::bind_method("add_text", &R::add_text);
	ClassDB::bind_method("set_text", &R::set_text);
	// The two zeros are default values for the last two parameters, so a script may leave those
	// out.
	ClassDB::bind_method("add_image", &R::add_image, 0, 0);
	// The string is the public name and may differ from the C++ one: scripts call newline and
	// reach add_newline.
	ClassDB::bind_method("newline", &R::add_newline);
	ClassDB::bind_method("remove_line", &R::remove_line);
	ClassDB::bind_method("push_font", &R::push_font);
	ClassDB::bind_method("push_normal", &R::push_normal);
	ClassDB::bind_method("push_bold", &R::push_bold);
	ClassDB::bind_method("push_bold_italics", &R::push_bold_italics);
	ClassDB::bind_method("push_italics", &R::push_italics);
	ClassDB::bind_method("push_mono", &R::push_mono);
	ClassDB::bind_method("push_color", &R::push_color);
	ClassDB::bind_method("push_align", &R::push_align);
	ClassDB::bind_method("push_indent", &R::push_indent);
	ClassDB::bind_method("push_list", &R::push_list);
	ClassDB::bind_method("push_meta", &R::push_meta);
	ClassDB::bind_method("push_underline", &R::push_underline);
	ClassDB::bind_method("push_strikethrough", &R::push_strikethrough);
	ClassDB::bind_method("push_table", &R::push_table);
	ClassDB::bind_method("set_table_column_expand", &R::set_table_column_expand);
	ClassDB::bind_method("push_cell", &R::push_cell);
	ClassDB::bind_method("pop", &R::pop);
	ClassDB::bind_method("clear", &R::clear);
	ClassDB::bind_method("set_meta_underline", &R::set_meta_underline);
	ClassDB::bind_method("is_meta_underlined", &R::is_meta_underlined);
	ClassDB::bind_method("set_override_selected_font_color", &R::set_override_selected_font_color);
	ClassDB::bind_method("is_overriding_selected_font_color", &R::is_overriding_selected_font_color);
	ClassDB::bind_method("set_scroll_active", &R::set_scroll_active);
	ClassDB::bind_method("is_scroll_active", &R::is_scroll_active);
	ClassDB::bind_method("set_scroll_follow", &R::set_scroll_follow);
	ClassDB::bind_method("is_scroll_following", &R::is_scroll_following);
	ClassDB::bind_method("get_v_scroll", &R::get_v_scroll);
	ClassDB::bind_method("scroll_to_line", &R::scroll_to_line);
	ClassDB::bind_method("set_tab_size", &R::set_tab_size);
	ClassDB::bind_method("get_tab_size", &R::get_tab_size);
	ClassDB::bind_method("set_fit_content_height", &R::set_fit_content_height);
	ClassDB::bind_method("is_fit_content_height_enabled", &R::is_fit_content_height_enabled);
	ClassDB::bind_method("set_selection_enabled", &R::set_selection_enabled);
	ClassDB::bind_method("is_selection_enabled", &R::is_selection_enabled);
	ClassDB::bind_method("parse_bbcode", &R::parse_bbcode);
	ClassDB::bind_method("append_bbcode", &R::append_bbcode);
	ClassDB::bind_method("set_bbcode", &R::set_bbcode);
	ClassDB::bind_method("get_bbcode", &R::get_bbcode);
	ClassDB::bind_method("set_visible_characters", &R::set_visible_characters);
	ClassDB::bind_method("get_visible_characters", &R::get_visible_characters);
	ClassDB::bind_method("set_percent_visible", &R::set_percent_visible);
	ClassDB::bind_method("get_percent_visible", &R::get_percent_visible);
	ClassDB::bind_method("get_total_character_count", &R::get_total_character_count);
	ClassDB::bind_method("set_use_bbcode", &R::set_use_bbcode);
	ClassDB::bind_method("is_using_bbcode", &R::is_using_bbcode);
	// These three have no property below, so a stored scene keeps nothing of them.
	// get_visible_line_count returns the tally that _draw keeps, or 0 while the label is hidden.
	ClassDB::bind_method("get_line_count", &R::get_line_count);
	ClassDB::bind_method("get_visible_line_count", &R::get_visible_line_count);
	ClassDB::bind_method("get_content_height", &R::get_content_height);
	ClassDB::bind_method("parse_expressions_for_values", &R::parse_expressions_for_values);
	ClassDB::bind_method("set_effects", &R::set_effects);
	ClassDB::bind_method("get_effects", &R::get_effects);
	ClassDB::bind_method("install_effect", &R::install_effect);

	// The inspector gathers the properties that follow by this prefix: bbcode_enabled and
	// bbcode_text fall under the group, and visible_characters, which lacks the prefix, ends it.
	// Another bbcode_ property therefore belongs next to these two.
	ADD_GROUP("BBCode", "bbcode_");
	// Only the strings tie a property to its accessors. Stored scenes keep the property name, so
	// renaming it loses the values saved under the old one.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "bbcode_enabled"), "set_use_bbcode", "is_using_bbcode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bbcode_text", PROPERTY_HINT_MULTILINE_TEXT), "set_bbcode", "get_bbcode");
	// The range guides the inspector only. A script calling set_visible_characters(200000) gets
	// its value through to the setter unclamped by this record.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "visible_characters", PROPERTY_HINT_RANGE, "-1,128000,1"), "set_visible_characters", "get_visible_characters");
	// A fraction despite its name: the hint runs from 0 to 1, so a quarter is 0.25.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "percent_visible", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_percent_visible", "get_percent_visible");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "meta_underlined"), "set_meta_underline", "is_meta_underlined");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "tab_size", PROPERTY_HINT_RANGE, "0,24,1"), "set_tab_size", "get_tab_size");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_MULTILINE_TEXT), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fit_content_height"), "set_fit_content_height", "is_fit_content_height_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_active"), "set_scroll_active", "is_scroll_active");
	// This property is the wish to follow. Whether the view is at the end right now is kept apart
	// in scroll_at_end, which is not registered here.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_following"), "set_scroll_follow", "is_scroll_following");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "selection_enabled"), "set_selection_enabled", "is_selection_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "override_selected_font_color"), "set_override_selected_font_color", "is_overriding_selected_font_color");
	// The hint describes the elements (objects of the resource class); the
	// record names the class itself.
	PropertyInfo effects(Variant::ARRAY, "custom_effects", PROPERTY_HINT_RESOURCE_TYPE, "17/17:RichTextEffect", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_SCRIPT_VARIABLE);
	// Set before ADD_PROPERTY, which copies the record: a class name assigned afterwards would not
	// reach the registered property.
	effects.class_name = "RichTextEffect";
	ADD_PROPERTY(effects, "set_effects", "get_effects");

	// Any value: the meta of the link.
	for (const char *signal : { "meta_clicked", "meta_hover_started", "meta_hover_ended" }) {
		// One loop serves the three signals because they share a signature; one with other
		// arguments needs its own ADD_SIGNAL. The names must match the emit_signal strings in
		// _gui_input, _hover_meta and _clear_hover.
		ADD_SIGNAL(MethodInfo(signal, PropertyInfo(Variant::NIL, "meta", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_VARIANT)));
	}

	// The macro registers each enumerator under its own spelling, so renaming one in C++ also
	// renames it for scripts.
	BIND_CONSTANT(ALIGN_LEFT);
	BIND_CONSTANT(ALIGN_CENTER);
	BIND_CONSTANT(ALIGN_RIGHT);
	BIND_CONSTANT(ALIGN_FILL);
	BIND_CONSTANT(LIST_NUMBERS);
	BIND_CONSTANT(LIST_LETTERS);
	BIND_CONSTANT(LIST_DOTS);
	// These are the values that item code compares it->type with, as _advance_effect_clocks does.
	// A new item type needs a line here before scripts can name it.
	BIND_CONSTANT(ITEM_FRAME);
	BIND_CONSTANT(ITEM_TEXT);
	BIND_CONSTANT(ITEM_IMAGE);
	BIND_CONSTANT(ITEM_NEWLINE);
	BIND_CONSTANT(ITEM_FONT);
	BIND_CONSTANT(ITEM_COLOR);
	BIND_CONSTANT(ITEM_UNDERLINE);
	BIND_CONSTANT(ITEM_STRIKETHROUGH);
	BIND_CONSTANT(ITEM_ALIGN);
	BIND_CONSTANT(ITEM_INDENT);
	BIND_CONSTANT(ITEM_LIST);
	BIND_CONSTANT(ITEM_TABLE);
	BIND_CONSTANT(ITEM_FADE);
	BIND_CONSTANT(ITEM_SHAKE);
	BIND_CONSTANT(ITEM_WAVE);
	BIND_CONSTANT(ITEM_TORNADO);
	BIND_CONSTANT(ITEM_RAINBOW);
	BIND_CONSTANT(ITEM_CUSTOMFX);
	BIND_CONSTANT(ITEM_META);
}
