// The default theme's fourth step: trees, item lists, tab containers and
// tab bars, the separators, the pseudo types Icons, Fonts and Dialogs, and
// the second group of file dialog entries.

#include "default_theme_images.gen.h"
#include "scene/resources/default_theme_builders.h"

namespace {

// Named after the tabs' font_color_fg and font_color_bg, but Tree uses both as well: TEXT_BG for
// its font_color and TEXT_FG for custom_button_font_highlight. A change here shows in all three
// types.
const Color TEXT_FG = Color(0.94, 0.94, 0.94, 1);
const Color TEXT_BG = Color(0.69, 0.69, 0.69, 1);
// Black at a tenth of full opacity, so a guide slightly darkens whatever lies under it. Tree and
// ItemList share it.
const Color GUIDE = Color(0, 0, 0, 0.1);

void fill_tree(Theme &t, const DefaultThemeShared &s) {
	// The vertical content margins are 0, which is a set value and adds no height; -1 would leave
	// them unset instead.
	const Ref<StyleBox> selected_focus = make_stylebox(selection_png, 4, 4, 4, 4, 8, 0, 8, 0);
	const Ref<StyleBox> selected = make_stylebox(selection_oof_png, 4, 4, 4, 4, 8, 0, 8, 0);
	// The bottom texture margin is 5 where the other sides have 4. ItemList makes an equal box
	// from the same image, and the cache gives both one texture.
	const Ref<StyleBox> bg = make_stylebox(tree_bg_png, 4, 4, 4, 5);

	t.set_stylebox("bg", "Tree", bg);
	// The object LinkButton and CheckBox hold, used for three Tree entries. By this step it
	// already has its content margins of 4, so altering it here would alter the focus look of the
	// buttons too.
	t.set_stylebox("bg_focus", "Tree", s.focus);
	t.set_stylebox("selected", "Tree", selected);
	t.set_stylebox("selected_focus", "Tree", selected_focus);
	t.set_stylebox("cursor", "Tree", s.focus);
	t.set_stylebox("cursor_unfocused", "Tree", s.focus);
	// A new box rather than s.button_pressed, because that one brings content margins and an
	// expansion of 2, which this entry does without.
	t.set_stylebox("button_pressed", "Tree", make_stylebox(button_pressed_png, 4, 4, 4, 4));
	t.set_stylebox("title_button_normal", "Tree", make_stylebox(tree_title_png, 4, 4, 4, 4));
	t.set_stylebox("title_button_pressed", "Tree", make_stylebox(tree_title_pressed_png, 4, 4, 4, 4));
	// Same image and margins as title_button_normal, so a title looks the same when hovered. They
	// are still two boxes, and changing one leaves the other alone.
	t.set_stylebox("title_button_hover", "Tree", make_stylebox(tree_title_png, 4, 4, 4, 4));
	// These three come from the buttons step; they would be null if this step ran before it.
	t.set_stylebox("custom_button", "Tree", s.button_normal);
	t.set_stylebox("custom_button_pressed", "Tree", s.button_pressed);
	t.set_stylebox("custom_button_hover", "Tree", s.button_hover);
	// Decoded again, so Tree's check icons are separate textures from those of CheckBox.
	t.set_icon("checked", "Tree", make_icon(checked_png));
	t.set_icon("unchecked", "Tree", make_icon(unchecked_png));
	t.set_icon("updown", "Tree", make_icon(updown_png));
	t.set_icon("select_arrow", "Tree", make_icon(dropdown_png));
	t.set_icon("arrow", "Tree", make_icon(arrow_down_png));
	t.set_icon("arrow_collapsed", "Tree", make_icon(arrow_right_png));
	t.set_font("title_button_font", "Tree", s.default_font);
	t.set_font("font", "Tree", s.default_font);
	t.set_color("title_button_color", "Tree", Color(0.88, 0.88, 0.88, 1));
	t.set_color("font_color", "Tree", TEXT_BG);
	t.set_color("font_color_selected", "Tree", Color(1, 1, 1, 1));
	t.set_color("guide_color", "Tree", GUIDE);
	t.set_color("drop_position_color", "Tree", Color(1, 0.3, 0.2, 1));
	t.set_color("relationship_line_color", "Tree", Color(0.27, 0.27, 0.27, 1));
	t.set_color("custom_button_font_highlight", "Tree", TEXT_FG);
	t.set_constant("hseparation", "Tree", scaled(4));
	t.set_constant("vseparation", "Tree", scaled(4));
	t.set_constant("item_margin", "Tree", scaled(12));
	t.set_constant("button_margin", "Tree", scaled(4));
	// This and draw_guides are switches, not lengths, and must stay out of scaled(): at scale 0.5,
	// scaled(1) is 0 and would turn the guides off.
	t.set_constant("draw_relationship_lines", "Tree", 0);
	t.set_constant("draw_guides", "Tree", 1);
	t.set_constant("scroll_border", "Tree", 4); // not scaled
	t.set_constant("scroll_speed", "Tree", 12); // not scaled
}

void fill_item_list(Theme &t, const DefaultThemeShared &s) {
	// Like Tree's selection boxes, but with 2 above and below the content. The numbers differ, so
	// the boxes cannot be shared, though their textures are.
	const Ref<StyleBox> selected_focus = make_stylebox(selection_png, 4, 4, 4, 4, 8, 2, 8, 2);
	const Ref<StyleBox> selected = make_stylebox(selection_oof_png, 4, 4, 4, 4, 8, 2, 8, 2);
	const Ref<StyleBox> bg = make_stylebox(tree_bg_png, 4, 4, 4, 5);

	t.set_stylebox("bg", "ItemList", bg);
	t.set_stylebox("bg_focus", "ItemList", s.focus);
	t.set_constant("hseparation", "ItemList", 4); // these three not scaled
	t.set_constant("vseparation", "ItemList", 2);
	t.set_constant("icon_margin", "ItemList", 4);
	// The only ItemList constant that follows the scale: at scale 2 it becomes 4 while vseparation
	// stays 2.
	t.set_constant("line_separation", "ItemList", scaled(2));
	t.set_font("font", "ItemList", s.default_font);
	t.set_color("font_color", "ItemList", Color(0.63, 0.63, 0.63, 1));
	t.set_color("font_color_selected", "ItemList", Color(1, 1, 1, 1));
	t.set_color("guide_color", "ItemList", GUIDE);
	t.set_stylebox("selected", "ItemList", selected);
	t.set_stylebox("selected_focus", "ItemList", selected_focus);
	t.set_stylebox("cursor", "ItemList", s.focus);
	t.set_stylebox("cursor_unfocused", "ItemList", s.focus);
}

// The scroll arrows of a tab row; the menu icons are TabContainer's alone.
void set_tab_arrows(Theme &t, const StringName &p_type) {
	// make_icon does not use the cache, so TabContainer and Tabs each get their own textures of
	// these four images.
	t.set_icon("increment", p_type, make_icon(scroll_button_right_png));
	t.set_icon("increment_highlight", p_type, make_icon(scroll_button_right_hl_png));
	t.set_icon("decrement", p_type, make_icon(scroll_button_left_png));
	t.set_icon("decrement_highlight", p_type, make_icon(scroll_button_left_hl_png));
}

void set_tab_texts(Theme &t, const StringName &p_type, const DefaultThemeShared &s) {
	t.set_font("font", p_type, s.default_font);
	t.set_color("font_color_fg", p_type, TEXT_FG);
	t.set_color("font_color_bg", p_type, TEXT_BG);
	t.set_color("font_color_disabled", p_type, THEME_TEXT_DISABLED);
}

void fill_tabs(Theme &t, const DefaultThemeShared &s) {
	const float scale = default_theme_scale;
	// One panel for both tab types.
	const Ref<StyleBoxTexture> panel = sb_expand(make_stylebox(tab_container_bg_png, 4, 4, 4, 4, 4, 4, 4, 4), 3, 3, 3, 3);
	// Replaces the top expansion of 3 that sb_expand has just set, so it has to come after it. At
	// scale 2 the panel expands by 4 at the top and by 6 on the other sides.
	panel->set_expand_margin_size(MARGIN_TOP, scale + scale);
	// Overrides the top content margin of 4 given to make_stylebox: at scale 2 it is 16, against 8
	// on the other sides.
	panel->set_default_margin(MARGIN_TOP, 8 * scale);

	// The current tab expands by 2 at the top and has a top content margin of 4, while the other
	// two expand by 0 and have 6. Both add up to 6, so the drawn edge lies equally far above the
	// content in all three.
	t.set_stylebox("tab_fg", "TabContainer", sb_expand(make_stylebox(tab_current_png, 4, 4, 4, 1, 16, 4, 16, 4), 2, 2, 2, 2));
	t.set_stylebox("tab_bg", "TabContainer", sb_expand(make_stylebox(tab_behind_png, 5, 5, 5, 1, 16, 6, 16, 4), 3, 0, 3, 3));
	t.set_stylebox("tab_disabled", "TabContainer", sb_expand(make_stylebox(tab_disabled_png, 5, 5, 5, 1, 16, 6, 16, 4), 3, 0, 3, 3));
	t.set_stylebox("panel", "TabContainer", panel);
	set_tab_arrows(t, "TabContainer");
	t.set_icon("menu", "TabContainer", make_icon(tab_menu_png));
	t.set_icon("menu_highlight", "TabContainer", make_icon(tab_menu_hl_png));
	set_tab_texts(t, "TabContainer", s);
	t.set_constant("side_margin", "TabContainer", scaled(8));
	t.set_constant("top_margin", "TabContainer", scaled(24));
	t.set_constant("label_valign_fg", "TabContainer", scaled(0));
	t.set_constant("label_valign_bg", "TabContainer", scaled(2));
	t.set_constant("hseparation", "TabContainer", scaled(4));

	t.set_stylebox("tab_fg", "Tabs", sb_expand(make_stylebox(tab_current_png, 4, 3, 4, 1, 16, 3, 16, 2), 2, 2, 2, 2));
	// Unlike TabContainer's tab_bg, this one expands at the top as well, by 3, and has smaller
	// content margins: 5 above and 2 below instead of 6 and 4.
	t.set_stylebox("tab_bg", "Tabs", sb_expand(make_stylebox(tab_behind_png, 5, 4, 5, 1, 16, 5, 16, 2), 3, 3, 3, 3));
	// Same numbers as TabContainer's tab_disabled, not those of the tab_bg above, so here the
	// disabled and background tabs differ in size as well as in image.
	t.set_stylebox("tab_disabled", "Tabs", sb_expand(make_stylebox(tab_disabled_png, 5, 5, 5, 1, 16, 6, 16, 4), 3, 0, 3, 3));
	t.set_stylebox("panel", "Tabs", panel);
	// Plain boxes without content or expand margins, so the shared button boxes would not do here.
	t.set_stylebox("button_pressed", "Tabs", make_stylebox(button_pressed_png, 4, 4, 4, 4));
	t.set_stylebox("button", "Tabs", make_stylebox(button_normal_png, 4, 4, 4, 4));
	set_tab_arrows(t, "Tabs");
	// Not the image of the close icon under Icons, which is icon_close_png; changing one leaves
	// the other as it is.
	t.set_icon("close", "Tabs", make_icon(tab_close_png));
	set_tab_texts(t, "Tabs", s);
	t.set_constant("top_margin", "Tabs", scaled(24));
	t.set_constant("label_valign_fg", "Tabs", scaled(0));
	t.set_constant("label_valign_bg", "Tabs", scaled(2));
	t.set_constant("hseparation", "Tabs", scaled(4));
}

void fill_separators_and_pseudo_types(Theme &t, const DefaultThemeShared &s) {
	// The horizontal separator is drawn with the image of a horizontal
	// line, which is named vseparator; and the other way round.
	t.set_stylebox("separator", "HSeparator", make_stylebox(vseparator_png, 3, 3, 3, 3));
	t.set_stylebox("separator", "VSeparator", make_stylebox(hseparator_png, 3, 3, 3, 3));
	t.set_icon("close", "Icons", make_icon(icon_close_png));
	t.set_font("normal", "Fonts", s.default_font);
	// make_default_theme passes one font for both, so normal and large differ only when
	// fill_default_theme is called with two fonts.
	t.set_font("large", "Fonts", s.large_font);
	t.set_constant("separation", "HSeparator", scaled(4));
	t.set_constant("separation", "VSeparator", scaled(4));
	t.set_constant("margin", "Dialogs", scaled(8));
	t.set_constant("button_margin", "Dialogs", scaled(32));
	t.set_icon("folder", "FileDialog", make_icon(icon_folder_png));
	t.set_icon("file", "FileDialog", make_icon(icon_file_png));
	// White leaves the icon's own colours unchanged when multiplied with them; the same goes for
	// the file icon.
	t.set_color("folder_icon_modulate", "FileDialog", Color(1, 1, 1, 1));
	t.set_color("file_icon_modulate", "FileDialog", Color(1, 1, 1, 1));
	t.set_color("files_disabled", "FileDialog", Color(0, 0, 0, 0.7));
}

} // namespace

void fill_default_theme_lists(Theme &p_theme, DefaultThemeShared &p_shared) {
	// The four calls write separate entries and only read the shared objects, so their order among
	// themselves does not matter. What matters is that the buttons step has filled p_shared
	// before.
	fill_tree(p_theme, p_shared);
	fill_item_list(p_theme, p_shared);
	fill_tabs(p_theme, p_shared);
	fill_separators_and_pseudo_types(p_theme, p_shared);
}
