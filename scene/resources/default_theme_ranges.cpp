// The default theme's second step: line and text edits, progress bars,
// scroll bars, sliders, spin boxes and scroll containers.

#include "default_theme_images.gen.h"
#include "scene/resources/default_theme_builders.h"
#include "scene/resources/texture_image.h"

namespace {

const Color SELECTION = Color(0.49, 0.49, 0.49, 1);

void fill_line_edit(Theme &t, const DefaultThemeShared &s) {
	t.set_stylebox("normal", "LineEdit", make_stylebox(line_edit_png, 5, 5, 5, 5));
	t.set_stylebox("focus", "LineEdit", s.focus);
	t.set_stylebox("read_only", "LineEdit", make_stylebox(line_edit_disabled_png, 6, 6, 6, 6));
	t.set_font("font", "LineEdit", s.default_font);
	t.set_color("font_color", "LineEdit", THEME_TEXT);
	t.set_color("font_color_selected", "LineEdit", Color(0, 0, 0, 1));
	t.set_color("font_color_uneditable", "LineEdit", Color(0.88, 0.88, 0.88, 0.5));
	t.set_color("cursor_color", "LineEdit", Color(0.94, 0.94, 0.94, 1));
	t.set_color("selection_color", "LineEdit", SELECTION);
	t.set_color("clear_button_color", "LineEdit", THEME_TEXT);
	t.set_color("clear_button_color_pressed", "LineEdit", Color(1, 1, 1, 1));
	t.set_constant("minimum_spaces", "LineEdit", scaled(12));
	t.set_icon("clear", "LineEdit", make_icon(line_edit_clear_png));

	t.set_stylebox("bg", "ProgressBar", make_stylebox(progress_bar_png, 4, 4, 4, 4, 0, 0, 0, 0));
	t.set_stylebox("fg", "ProgressBar", make_stylebox(progress_fill_png, 6, 6, 6, 6, 2, 1, 2, 1));
	t.set_font("font", "ProgressBar", s.default_font);
	t.set_color("font_color", "ProgressBar", Color(0.94, 0.94, 0.94, 1));
	t.set_color("font_color_shadow", "ProgressBar", Color(0, 0, 0, 1));
}

// Name and colour, in the order they are set.
struct NamedColor {
	const char *name;
	Color color;
};

const NamedColor TEXT_EDIT_COLORS[] = {
	{ "background_color", Color(0, 0, 0, 0) },
	{ "completion_background_color", Color(0.17, 0.16, 0.2, 1) },
	{ "completion_selected_color", Color(0.26, 0.26, 0.27, 1) },
	{ "completion_existing_color", Color(0.87, 0.87, 0.87, 0.13) },
	{ "completion_scroll_color", Color(1, 1, 1, 1) },
	{ "completion_font_color", Color(0.67, 0.67, 0.67, 1) },
	{ "font_color", THEME_TEXT },
	{ "font_color_selected", Color(0, 0, 0, 1) },
	{ "font_color_readonly", Color(0.88, 0.88, 0.88, 0.5) },
	{ "selection_color", SELECTION },
	{ "mark_color", Color(1, 0.4, 0.4, 0.4) },
	{ "bookmark_color", Color(0.08, 0.49, 0.98, 1) },
	{ "breakpoint_color", Color(0.8, 0.8, 0.4, 0.2) },
	{ "executing_line_color", Color(0.2, 0.8, 0.2, 0.4) },
	{ "code_folding_color", Color(0.8, 0.8, 0.8, 0.8) },
	{ "current_line_color", Color(0.25, 0.25, 0.26, 0.8) },
	{ "caret_color", THEME_TEXT },
	{ "caret_background_color", Color(0, 0, 0, 1) },
	{ "symbol_color", Color(0.94, 0.94, 0.94, 1) },
	{ "brace_mismatch_color", Color(1, 0.2, 0.2, 1) },
	{ "line_number_color", Color(0.67, 0.67, 0.67, 0.4) },
	{ "safe_line_number_color", Color(0.67, 0.78, 0.67, 0.6) },
	{ "function_color", Color(0.4, 0.64, 0.81, 1) },
	{ "member_variable_color", Color(0.9, 0.31, 0.35, 1) },
	{ "number_color", Color(0.92, 0.58, 0.2, 1) },
	{ "word_highlighted_color", Color(0.8, 0.9, 0.9, 0.15) },
};

void fill_text_edit(Theme &t, const DefaultThemeShared &s) {
	t.set_stylebox("normal", "TextEdit", make_stylebox(tree_bg_png, 3, 3, 3, 3, 0, 0, 0, 0));
	t.set_stylebox("focus", "TextEdit", s.focus);
	t.set_stylebox("read_only", "TextEdit", make_stylebox(tree_bg_disabled_png, 4, 4, 4, 4, 0, 0, 0, 0));
	t.set_stylebox("completion", "TextEdit", make_stylebox(tree_bg_png, 3, 3, 3, 3, 0, 0, 0, 0));
	t.set_icon("tab", "TextEdit", make_icon(tab_png));
	t.set_icon("space", "TextEdit", make_icon(space_png));
	t.set_icon("folded", "TextEdit", make_icon(arrow_right_png));
	t.set_icon("fold", "TextEdit", make_icon(arrow_down_png));
	t.set_font("font", "TextEdit", s.default_font);
	for (const NamedColor &c : TEXT_EDIT_COLORS) {
		t.set_color(c.name, "TextEdit", c.color);
	}
	t.set_constant("completion_lines", "TextEdit", 7);
	t.set_constant("completion_max_width", "TextEdit", 50);
	t.set_constant("completion_scroll_width", "TextEdit", 3);
	t.set_constant("line_spacing", "TextEdit", scaled(4));
}

// Each scroll bar has boxes of its own; the arrows are one empty texture.
void fill_scroll_bar(Theme &t, const StringName &p_type, const Ref<Texture> &p_arrow) {
	t.set_stylebox("scroll", p_type, make_stylebox(scroll_bg_png, 5, 5, 5, 5, 0, 0, 0, 0));
	t.set_stylebox("scroll_focus", p_type, make_stylebox(scroll_bg_png, 5, 5, 5, 5, 0, 0, 0, 0));
	t.set_stylebox("grabber", p_type, make_stylebox(scroll_grabber_png, 5, 5, 5, 5, 2, 2, 2, 2));
	t.set_stylebox("grabber_highlight", p_type, make_stylebox(scroll_grabber_hl_png, 5, 5, 5, 5, 2, 2, 2, 2));
	t.set_stylebox("grabber_pressed", p_type, make_stylebox(scroll_grabber_pressed_png, 5, 5, 5, 5, 2, 2, 2, 2));
	for (const char *icon : { "increment", "increment_highlight", "decrement", "decrement_highlight" }) {
		t.set_icon(icon, p_type, p_arrow);
	}
}

// The images of one slider, in the order: background, grabber, its
// highlight, its disabled look, the tick.
struct SliderImages {
	const uint8_t *bg, *grabber, *grabber_hl, *grabber_disabled, *tick;
};

void fill_slider(Theme &t, const StringName &p_type, const SliderImages &p_images) {
	t.set_stylebox("slider", p_type, make_stylebox(p_images.bg, 4, 4, 4, 4));
	t.set_stylebox("grabber_area", p_type, make_stylebox(p_images.bg, 4, 4, 4, 4));
	t.set_stylebox("grabber_area_highlight", p_type, make_stylebox(p_images.bg, 4, 4, 4, 4));
	t.set_icon("grabber", p_type, make_icon(p_images.grabber));
	t.set_icon("grabber_highlight", p_type, make_icon(p_images.grabber_hl));
	t.set_icon("grabber_disabled", p_type, make_icon(p_images.grabber_disabled));
	t.set_icon("tick", p_type, make_icon(p_images.tick));
}

} // namespace

void fill_default_theme_ranges(Theme &p_theme, DefaultThemeShared &p_shared) {
	fill_line_edit(p_theme, p_shared);
	fill_text_edit(p_theme, p_shared);
	Ref<ImageTexture> empty_arrow; // never given an image: 0 x 0 at every scale
	empty_arrow.instance();
	fill_scroll_bar(p_theme, "HScrollBar", empty_arrow);
	fill_scroll_bar(p_theme, "VScrollBar", empty_arrow);
	fill_slider(p_theme, "HSlider", { hslider_bg_png, hslider_grabber_png, hslider_grabber_hl_png, hslider_grabber_disabled_png, hslider_tick_png });
	fill_slider(p_theme, "VSlider", { vslider_bg_png, vslider_grabber_png, vslider_grabber_hl_png, vslider_grabber_disabled_png, vslider_tick_png });
	p_theme.set_icon("updown", "SpinBox", make_icon(spinbox_updown_png));
	Ref<StyleBoxEmpty> scroll_bg; // no content margin set, at any scale
	scroll_bg.instance();
	p_theme.set_stylebox("bg", "ScrollContainer", scroll_bg);
}
