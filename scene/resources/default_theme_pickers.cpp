// The default theme's last step: the colour picker and its button's
// background, tooltips, rich text, the layout containers and the graph
// editor.

#include "default_theme_images.gen.h"
#include "scene/resources/default_theme_builders.h"

namespace {

void fill_color_picker(Theme &t) {
	t.set_constant("margin", "ColorPicker", scaled(4));
	t.set_constant("sv_width", "ColorPicker", scaled(256));
	t.set_constant("sv_height", "ColorPicker", scaled(256));
	t.set_constant("h_width", "ColorPicker", scaled(30));
	t.set_constant("label_width", "ColorPicker", scaled(10));
	t.set_icon("screen_picker", "ColorPicker", make_icon(icon_color_pick_png));
	t.set_icon("add_preset", "ColorPicker", make_icon(icon_add_png));
	t.set_icon("color_hue", "ColorPicker", make_icon(color_picker_hue_png));
	t.set_icon("color_sample", "ColorPicker", make_icon(color_picker_sample_png));
	t.set_icon("preset_bg", "ColorPicker", make_icon(mini_checkerboard_png));
	t.set_icon("overbright_indicator", "ColorPicker", make_icon(overbright_indicator_png));
	t.set_icon("bg", "ColorPickerButton", make_icon(mini_checkerboard_png));
}

void fill_tooltip(Theme &t, const DefaultThemeShared &s) {
	const Ref<StyleBoxTexture> panel = make_stylebox(tooltip_bg_png, 4, 4, 4, 4);
	for (Margin m : { MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM }) {
		panel->set_expand_margin_size(m, 4 * default_theme_scale);
	}
	t.set_stylebox("panel", "TooltipPanel", panel);
	t.set_font("font", "TooltipLabel", s.default_font);
	t.set_color("font_color", "TooltipLabel", Color(0, 0, 0, 1));
	t.set_color("font_color_shadow", "TooltipLabel", Color(0, 0, 0, 0.1));
	t.set_constant("shadow_offset_x", "TooltipLabel", 1); // one pixel at every density
	t.set_constant("shadow_offset_y", "TooltipLabel", 1);
}

void fill_rich_text_label(Theme &t, const DefaultThemeShared &s) {
	t.set_stylebox("focus", "RichTextLabel", s.focus);
	t.set_stylebox("normal", "RichTextLabel", make_empty_stylebox(0, 0, 0, 0));
	// No separate bold, italic or monospace face.
	for (const char *font : { "normal_font", "bold_font", "italics_font", "bold_italics_font", "mono_font" }) {
		t.set_font(font, "RichTextLabel", s.default_font);
	}
	t.set_color("default_color", "RichTextLabel", Color(1, 1, 1, 1));
	t.set_color("font_color_selected", "RichTextLabel", Color(0.49, 0.49, 0.49, 1));
	t.set_color("selection_color", "RichTextLabel", Color(0.1, 0.1, 1, 0.8));
	t.set_color("font_color_shadow", "RichTextLabel", Color(0, 0, 0, 0));
	t.set_constant("shadow_offset_x", "RichTextLabel", scaled(1));
	t.set_constant("shadow_offset_y", "RichTextLabel", scaled(1));
	t.set_constant("shadow_as_outline", "RichTextLabel", scaled(0));
	t.set_constant("line_separation", "RichTextLabel", scaled(1));
	t.set_constant("table_hseparation", "RichTextLabel", scaled(3));
	t.set_constant("table_vseparation", "RichTextLabel", scaled(3));
}

void fill_containers(Theme &t) {
	t.set_stylebox("bg", "VSplitContainer", make_stylebox(vsplit_bg_png, 1, 1, 1, 1));
	t.set_stylebox("bg", "HSplitContainer", make_stylebox(hsplit_bg_png, 1, 1, 1, 1));
	t.set_icon("grabber", "VSplitContainer", make_icon(vsplitter_png));
	t.set_icon("grabber", "HSplitContainer", make_icon(hsplitter_png));
	t.set_constant("separation", "HBoxContainer", scaled(4));
	t.set_constant("separation", "VBoxContainer", scaled(4));
	for (const char *side : { "margin_left", "margin_top", "margin_right", "margin_bottom" }) {
		t.set_constant(side, "MarginContainer", scaled(0));
	}
	t.set_constant("hseparation", "GridContainer", scaled(4));
	t.set_constant("vseparation", "GridContainer", scaled(4));
	t.set_constant("separation", "HSplitContainer", scaled(12));
	t.set_constant("separation", "VSplitContainer", scaled(12));
	t.set_constant("autohide", "HSplitContainer", scaled(1));
	t.set_constant("autohide", "VSplitContainer", scaled(1));
	t.set_stylebox("panel", "PanelContainer", make_stylebox(tab_container_bg_png, 4, 4, 4, 4, 7, 7, 7, 7));
}

void fill_graph_edit(Theme &t) {
	t.set_icon("minus", "GraphEdit", make_icon(icon_zoom_less_png));
	t.set_icon("reset", "GraphEdit", make_icon(icon_zoom_reset_png));
	t.set_icon("more", "GraphEdit", make_icon(icon_zoom_more_png));
	t.set_icon("snap", "GraphEdit", make_icon(icon_snap_grid_png));
	t.set_stylebox("bg", "GraphEdit", make_stylebox(tree_bg_png, 4, 4, 4, 5));
	t.set_color("grid_minor", "GraphEdit", Color(1, 1, 1, 0.05));
	t.set_color("grid_major", "GraphEdit", Color(1, 1, 1, 0.2));
	t.set_color("selection_fill", "GraphEdit", Color(1, 1, 1, 0.3));
	t.set_color("selection_stroke", "GraphEdit", Color(1, 1, 1, 0.8));
	t.set_color("activity", "GraphEdit", Color(1, 1, 1, 1));
	t.set_constant("bezier_len_pos", "GraphEdit", scaled(80));
	t.set_constant("bezier_len_neg", "GraphEdit", scaled(160));
	t.set_constant("port_grab_distance_horizontal", "GraphEdit", scaled(48));
	t.set_constant("port_grab_distance_vertical", "GraphEdit", scaled(6));
}

} // namespace

void fill_default_theme_pickers(Theme &p_theme, DefaultThemeShared &p_shared) {
	fill_color_picker(p_theme);
	fill_tooltip(p_theme, p_shared);
	fill_rich_text_label(p_theme, p_shared);
	fill_containers(p_theme);
	fill_graph_edit(p_theme);
}
