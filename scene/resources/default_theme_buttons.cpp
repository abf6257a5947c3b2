// The default theme's first step: panels, the button family, check boxes,
// check buttons and labels, with the boxes that later steps share.

#include "default_theme_images.gen.h"
#include "scene/resources/default_theme_builders.h"

namespace {

// Check controls use this for hover_pressed as well as for pressed.
const Color TEXT_PRESSED = Color(1, 1, 1, 1);
const Color TEXT_HOVER = Color(0.94, 0.94, 0.94, 1);

// The focus box and the five button boxes: made before the first button
// and held by several control types.
void make_shared_boxes(DefaultThemeShared &s) {
	s.focus = make_stylebox(focus_png, 5, 5, 5, 5, -1, -1, -1, -1, true);
	for (int m = 0; m < 4; m++) {
		// The values 0 to 3 cover the four sides. The result equals sb_expand with four ones: 1 at
		// scale 1, 2 at scale 2.
		s.focus->set_expand_margin_size(Margin(m), 1 * default_theme_scale);
	}
	// The five boxes share their texture margins and expansion but not their vertical content
	// margins: 3 for normal and pressed, 2 for hover, disabled and focus. At scale 2 the normal
	// box has content margins 12, 6, 12, 6 and expands by 4.
	s.button_normal = sb_expand(make_stylebox(button_normal_png, 4, 4, 4, 4, 6, 3, 6, 3), 2, 2, 2, 2);
	s.button_pressed = sb_expand(make_stylebox(button_pressed_png, 4, 4, 4, 4, 6, 3, 6, 3), 2, 2, 2, 2);
	s.button_hover = sb_expand(make_stylebox(button_hover_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);
	s.button_disabled = sb_expand(make_stylebox(button_disabled_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);
	s.button_focus = sb_expand(make_stylebox(button_focus_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);
}

// Button, ColorPickerButton and MenuButton hold the same five boxes.
void set_button_boxes(Theme &t, const StringName &p_type, const DefaultThemeShared &s) {
	// The entries refer to the shared objects, so changing one of these boxes later changes it for
	// the three types at once, and for Tree, which holds the normal, pressed and hover boxes too.
	t.set_stylebox("normal", p_type, s.button_normal);
	t.set_stylebox("pressed", p_type, s.button_pressed);
	t.set_stylebox("hover", p_type, s.button_hover);
	t.set_stylebox("disabled", p_type, s.button_disabled);
	t.set_stylebox("focus", p_type, s.button_focus);
}

void set_state_boxes(Theme &t, const StringName &p_type, const Ref<StyleBox> &p_box) {
	// One object goes in under all five names, so a change made to it for one state shows in the
	// others. The focus box is not among them; fill_check_control registers it separately.
	for (const char *state : { "normal", "pressed", "disabled", "hover", "hover_pressed" }) {
		t.set_stylebox(state, p_type, p_box);
	}
}

// The colours and constants CheckBox and CheckButton share.
void set_check_texts(Theme &t, const StringName &p_type, const DefaultThemeShared &s) {
	t.set_font("font", p_type, s.default_font);
	t.set_color("font_color", p_type, THEME_TEXT);
	t.set_color("font_color_pressed", p_type, TEXT_PRESSED);
	t.set_color("font_color_hover", p_type, TEXT_HOVER);
	t.set_color("font_color_hover_pressed", p_type, TEXT_PRESSED);
	t.set_color("font_color_disabled", p_type, THEME_TEXT_DISABLED);
	t.set_constant("hseparation", p_type, scaled(4));
	// Zero at every scale.
	t.set_constant("check_vadjust", p_type, scaled(0));
}

void fill_button(Theme &t, const DefaultThemeShared &s) {
	set_button_boxes(t, "Button", s);
	t.set_font("font", "Button", s.default_font);
	t.set_color("font_color", "Button", THEME_TEXT);
	t.set_color("font_color_pressed", "Button", TEXT_PRESSED);
	t.set_color("font_color_hover", "Button", TEXT_HOVER);
	t.set_color("font_color_disabled", "Button", THEME_TEXT_DISABLED);
	t.set_constant("hseparation", "Button", scaled(2));

	// LinkButton gets only a focus box here, with no boxes for its other states and no disabled
	// text colour.
	t.set_stylebox("focus", "LinkButton", s.focus);
	t.set_font("font", "LinkButton", s.default_font);
	t.set_color("font_color", "LinkButton", THEME_TEXT);
	t.set_color("font_color_pressed", "LinkButton", TEXT_PRESSED);
	t.set_color("font_color_hover", "LinkButton", TEXT_HOVER);
	t.set_constant("underline_spacing", "LinkButton", scaled(2));

	// Same boxes as Button, but the text moves the other way when pressed: it darkens from 1 to
	// 0.8, where Button's brightens from 0.88 to 1.
	set_button_boxes(t, "ColorPickerButton", s);
	t.set_font("font", "ColorPickerButton", s.default_font);
	t.set_color("font_color", "ColorPickerButton", Color(1, 1, 1, 1));
	t.set_color("font_color_pressed", "ColorPickerButton", Color(0.8, 0.8, 0.8, 1));
	t.set_color("font_color_hover", "ColorPickerButton", Color(1, 1, 1, 1));
	t.set_color("font_color_disabled", "ColorPickerButton", Color(0.9, 0.9, 0.9, 0.3));
	t.set_constant("hseparation", "ColorPickerButton", scaled(2));
}

void fill_tool_and_option_buttons(Theme &t, const DefaultThemeShared &s) {
	// The normal and disabled states draw nothing, yet their empty boxes carry the same 6, 4, 6, 4
	// content margins as the pressed and hover boxes, so the content keeps its place when the
	// state changes.
	t.set_stylebox("normal", "ToolButton", make_empty_stylebox(6, 4, 6, 4));
	// Shares its texture with the Button box through the cache, but is a separate box: its
	// vertical content margins are 4 and it has no expand margins.
	t.set_stylebox("pressed", "ToolButton", make_stylebox(button_pressed_png, 4, 4, 4, 4, 6, 4, 6, 4));
	// Hovering shows the image of a normal button, not the hover image.
	t.set_stylebox("hover", "ToolButton", make_stylebox(button_normal_png, 4, 4, 4, 4, 6, 4, 6, 4));
	t.set_stylebox("disabled", "ToolButton", make_empty_stylebox(6, 4, 6, 4));
	t.set_stylebox("focus", "ToolButton", s.focus);
	t.set_font("font", "ToolButton", s.default_font);
	t.set_color("font_color", "ToolButton", THEME_TEXT);
	t.set_color("font_color_pressed", "ToolButton", TEXT_PRESSED);
	t.set_color("font_color_hover", "ToolButton", TEXT_HOVER);
	t.set_color("font_color_disabled", "ToolButton", Color(0.9, 0.95, 1, 0.3));
	t.set_constant("hseparation", "ToolButton", 3); // not scaled

	// The right texture margin is 21 against 4 on the other sides, so a strip that wide at the
	// right end of the image keeps its width when the box is stretched. The right content margin
	// is wider too, 9 against 6 on the left.
	t.set_stylebox("normal", "OptionButton", sb_expand(make_stylebox(option_button_normal_png, 4, 4, 21, 4, 6, 3, 9, 3), 2, 2, 2, 2));
	t.set_stylebox("pressed", "OptionButton", sb_expand(make_stylebox(option_button_pressed_png, 4, 4, 21, 4, 6, 3, 9, 3), 2, 2, 2, 2));
	t.set_stylebox("hover", "OptionButton", sb_expand(make_stylebox(option_button_hover_png, 4, 4, 21, 4, 6, 2, 9, 2), 2, 2, 2, 2));
	t.set_stylebox("disabled", "OptionButton", sb_expand(make_stylebox(option_button_disabled_png, 4, 4, 21, 4, 6, 2, 9, 2), 2, 2, 2, 2));
	// Equal to the button focus box, but a box of its own.
	t.set_stylebox("focus", "OptionButton", sb_expand(make_stylebox(button_focus_png, 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2));
	// The icon's pixels follow the scale, as arrow_margin below does, so the two keep their
	// proportion.
	t.set_icon("arrow", "OptionButton", make_icon(option_arrow_png));
	t.set_font("font", "OptionButton", s.default_font);
	t.set_color("font_color", "OptionButton", THEME_TEXT);
	t.set_color("font_color_pressed", "OptionButton", TEXT_PRESSED);
	t.set_color("font_color_hover", "OptionButton", TEXT_HOVER);
	t.set_color("font_color_disabled", "OptionButton", THEME_TEXT_DISABLED);
	t.set_constant("hseparation", "OptionButton", scaled(2));
	t.set_constant("arrow_margin", "OptionButton", scaled(2));

	// MenuButton differs from Button only in its disabled text, white at 0.3 opacity, and in a
	// separation of 3 instead of 2.
	set_button_boxes(t, "MenuButton", s);
	t.set_font("font", "MenuButton", s.default_font);
	t.set_color("font_color", "MenuButton", THEME_TEXT);
	t.set_color("font_color_pressed", "MenuButton", TEXT_PRESSED);
	t.set_color("font_color_hover", "MenuButton", TEXT_HOVER);
	t.set_color("font_color_disabled", "MenuButton", Color(1, 1, 1, 0.3));
	t.set_constant("hseparation", "MenuButton", scaled(3));
}

// One row of the icon table that fill_check_control walks: the theme item name and the image array
// it is made from. It holds plain pointers and owns neither.
struct CheckIcon {
	const char *name;
	const uint8_t *image;
};

// A check control's items: one empty box (these content margins times the
// scale) for every state, the shared focus box, its four icons, its texts.
void fill_check_control(Theme &t, const StringName &p_type, float p_left, float p_top, float p_right, float p_bottom, const CheckIcon (&p_icons)[4], const DefaultThemeShared &s) {
	// Made per call, so CheckBox and CheckButton have separate state boxes and can differ in
	// margins: CheckButton's 6, 4, 6, 4 becomes 12, 8, 12, 8 at scale 2.
	Ref<StyleBoxEmpty> state;
	state.instance();
	set_content_margins(state.ptr(), p_left, p_top, p_right, p_bottom);
	set_state_boxes(t, p_type, state);
	t.set_stylebox("focus", p_type, s.focus);
	// The parameter type fixes the table at four rows, and an array of another length does not
	// compile. An array of four with fewer rows filled in would compile, but leave null names and
	// images here.
	for (const CheckIcon &icon : p_icons) {
		t.set_icon(icon.name, p_type, make_icon(icon.image));
	}
	set_check_texts(t, p_type, s);
}

void fill_check_box(Theme &t, DefaultThemeShared &s) {
	// The focus box takes its content margins only now: every holder sees
	// them, those registered earlier (LinkButton, ToolButton) too.
	set_content_margins(s.focus.ptr(), 4, 4, 4, 4);
	const CheckIcon icons[4] = { { "checked", checked_png }, { "unchecked", unchecked_png }, { "radio_checked", radio_checked_png }, { "radio_unchecked", radio_unchecked_png } };
	fill_check_control(t, "CheckBox", 4, 4, 4, 4, icons, s);
}

void fill_check_button(Theme &t, const DefaultThemeShared &s) {
	// The disabled toggles have images of their own, whereas CheckBox has radio icons in those two
	// places and none for the disabled state.
	const CheckIcon icons[4] = { { "on", toggle_on_png }, { "on_disabled", toggle_on_disabled_png }, { "off", toggle_off_png }, { "off_disabled", toggle_off_disabled_png } };
	fill_check_control(t, "CheckButton", 6, 4, 6, 4, icons, s);
}

void fill_label(Theme &t, const DefaultThemeShared &s) {
	// No content margins are set, so the box keeps those of a new StyleBoxEmpty at every scale.
	Ref<StyleBoxEmpty> normal;
	normal.instance();
	t.set_stylebox("normal", "Label", normal);
	t.set_font("font", "Label", s.default_font);
	t.set_color("font_color", "Label", Color(1, 1, 1, 1));
	// Zero opacity hides the shadow by default; the offsets below show only once a theme or
	// control gives it a visible colour.
	t.set_color("font_color_shadow", "Label", Color(0, 0, 0, 0));
	t.set_color("font_outline_modulate", "Label", Color(1, 1, 1, 1));
	t.set_constant("shadow_offset_x", "Label", scaled(1));
	t.set_constant("shadow_offset_y", "Label", scaled(1));
	t.set_constant("shadow_as_outline", "Label", scaled(0));
	t.set_constant("line_spacing", "Label", scaled(3));
}

} // namespace

void fill_default_theme_buttons(Theme &p_theme, DefaultThemeShared &p_shared) {
	// With texture margins of 0 the image has no fixed border and is all centre.
	p_theme.set_stylebox("panel", "Panel", make_stylebox(panel_bg_png, 0, 0, 0, 0));
	// Must come before the calls below, which register the references as they stand: a box made
	// afterwards would not reach the theme entries. After this, only the focus box is altered, by
	// fill_check_box, and it is altered in place.
	make_shared_boxes(p_shared);
	fill_button(p_theme, p_shared);
	fill_tool_and_option_buttons(p_theme, p_shared);
	fill_check_box(p_theme, p_shared);
	fill_check_button(p_theme, p_shared);
	fill_label(p_theme, p_shared);
}
