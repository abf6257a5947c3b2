// The default theme's third step: window dialogs, the first file dialog
// icons, popup panels and dialogs, popup menus and graph nodes.

#include "default_theme_images.gen.h"
#include "scene/resources/default_theme_builders.h"

namespace {

void fill_window_dialog(Theme &t, const DefaultThemeShared &s) {
	t.set_stylebox("panel", "WindowDialog", sb_expand(make_stylebox(popup_window_png, 10, 26, 10, 8), 8, 24, 8, 6));
	t.set_constant("scaleborder_size", "WindowDialog", scaled(4));
	t.set_font("title_font", "WindowDialog", s.large_font);
	t.set_color("title_color", "WindowDialog", Color(0, 0, 0, 1));
	t.set_constant("title_height", "WindowDialog", scaled(20));
	t.set_icon("close", "WindowDialog", make_icon(close_png));
	t.set_icon("close_highlight", "WindowDialog", make_icon(close_hl_png));
	t.set_constant("close_h_ofs", "WindowDialog", scaled(18));
	t.set_constant("close_v_ofs", "WindowDialog", scaled(18));

	t.set_icon("parent_folder", "FileDialog", make_icon(icon_parent_folder_png));
	t.set_icon("reload", "FileDialog", make_icon(icon_reload_png));
	t.set_icon("toggle_hidden", "FileDialog", make_icon(icon_visibility_png));
}

void fill_popups(Theme &t, const DefaultThemeShared &s) {
	const Ref<StyleBoxTexture> panel = sb_expand(make_stylebox(popup_bg_png, 5, 5, 5, 5, 4, 4, 4, 4), 2, 2, 2, 2);
	const Ref<StyleBoxTexture> hover = make_stylebox(selection_png, 6, 6, 6, 6);
	for (Margin m : { MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM }) {
		hover->set_expand_margin_size(m, default_theme_scale + default_theme_scale);
	}
	t.set_stylebox("panel", "PopupPanel", panel);

	// One box for both.
	const Ref<StyleBoxTexture> dialog = make_stylebox(popup_bg_png, 4, 4, 4, 4, 10, 10, 10, 10);
	t.set_stylebox("panel", "PopupDialog", dialog);

	t.set_stylebox("panel", "PopupMenu", dialog);
	t.set_stylebox("panel_disabled", "PopupMenu", make_stylebox(popup_bg_disabled_png, 4, 4, 4, 4));
	t.set_stylebox("hover", "PopupMenu", hover);
	t.set_stylebox("separator", "PopupMenu", make_stylebox(vseparator_png, 3, 3, 3, 3));
	t.set_stylebox("labeled_separator_left", "PopupMenu", make_stylebox(vseparator_png, 0, 0, 0, 0));
	t.set_stylebox("labeled_separator_right", "PopupMenu", make_stylebox(vseparator_png, 0, 0, 0, 0));
	t.set_icon("checked", "PopupMenu", make_icon(checked_png));
	t.set_icon("unchecked", "PopupMenu", make_icon(unchecked_png));
	t.set_icon("radio_checked", "PopupMenu", make_icon(radio_checked_png));
	t.set_icon("radio_unchecked", "PopupMenu", make_icon(radio_unchecked_png));
	t.set_icon("submenu", "PopupMenu", make_icon(submenu_png));
	t.set_font("font", "PopupMenu", s.default_font);
	t.set_color("font_color", "PopupMenu", Color(0.88, 0.88, 0.88, 1));
	t.set_color("font_color_accel", "PopupMenu", Color(0.7, 0.7, 0.7, 0.8));
	t.set_color("font_color_disabled", "PopupMenu", Color(0.4, 0.4, 0.4, 0.8));
	t.set_color("font_color_hover", "PopupMenu", Color(0.88, 0.88, 0.88, 1));
	t.set_constant("hseparation", "PopupMenu", scaled(4));
	t.set_constant("vseparation", "PopupMenu", scaled(4));
}

void fill_graph_node(Theme &t, const DefaultThemeShared &s) {
	// Made in this order, registered in the table's.
	const Ref<StyleBox> frame = make_stylebox(graph_node_png, 6, 24, 6, 5, 16, 24, 16, 6);
	const Ref<StyleBox> comment = make_stylebox(graph_node_comment_png, 6, 24, 6, 5, 16, 24, 16, 6);
	const Ref<StyleBox> comment_focus = make_stylebox(graph_node_comment_focus_png, 6, 24, 6, 5, 16, 24, 16, 6);
	const Ref<StyleBox> selected = make_stylebox(graph_node_selected_png, 6, 24, 6, 5, 16, 24, 16, 6);
	const Ref<StyleBox> default_frame = make_stylebox(graph_node_default_png, 4, 4, 4, 4, 6, 4, 4, 4);
	const Ref<StyleBox> default_focus = make_stylebox(graph_node_default_focus_png, 4, 4, 4, 4, 6, 4, 4, 4);
	const Ref<StyleBox> breakpoint = make_stylebox(graph_node_breakpoint_png, 6, 24, 6, 5, 16, 24, 16, 6);
	const Ref<StyleBox> position = make_stylebox(graph_node_position_png, 6, 24, 6, 5, 16, 24, 16, 6);

	t.set_stylebox("frame", "GraphNode", frame);
	t.set_stylebox("selectedframe", "GraphNode", selected);
	t.set_stylebox("defaultframe", "GraphNode", default_frame);
	t.set_stylebox("defaultfocus", "GraphNode", default_focus);
	t.set_stylebox("comment", "GraphNode", comment);
	t.set_stylebox("commentfocus", "GraphNode", comment_focus);
	t.set_stylebox("breakpoint", "GraphNode", breakpoint);
	t.set_stylebox("position", "GraphNode", position);
	t.set_constant("separation", "GraphNode", scaled(1));
	t.set_icon("port", "GraphNode", make_icon(graph_port_png));
	t.set_icon("close", "GraphNode", make_icon(graph_node_close_png));
	t.set_icon("resizer", "GraphNode", make_icon(window_resizer_png));
	t.set_font("title_font", "GraphNode", s.default_font);
	t.set_color("title_color", "GraphNode", Color(0, 0, 0, 1));
	t.set_color("close_color", "GraphNode", Color(0, 0, 0, 1));
	t.set_color("resizer_color", "GraphNode", Color(0, 0, 0, 1));
	t.set_constant("title_offset", "GraphNode", scaled(20));
	t.set_constant("close_offset", "GraphNode", scaled(18));
	t.set_constant("port_offset", "GraphNode", scaled(3));
}

} // namespace

void fill_default_theme_windows(Theme &p_theme, DefaultThemeShared &p_shared) {
	fill_window_dialog(p_theme, p_shared);
	fill_popups(p_theme, p_shared);
	fill_graph_node(p_theme, p_shared);
}
