// TextEdit's settings, theme cache and context menu. Setters store their
// value and mostly redraw; none validates it.

#include "scene/gui/text_edit.h"

#include "core/os/keyboard.h"
#include "scene/gui/popup_menu.h"
#include "scene/resources/style_box.h"

// Copies the theme's items into the cache that drawing and hit tests read. The font has to be
// fetched before the row height, which is computed from it.
void TextEdit::_update_caches() {
	cache.style_normal = get_stylebox("normal");
	cache.style_focus = get_stylebox("focus");
	cache.style_readonly = get_stylebox("read_only");
	cache.font = get_font("font");
	// Pairs each cache field with its theme name through a member pointer, so a new colour needs
	// one row here and no further code in the loop.
	const struct {
		Color Cache::*field;
		const char *name;
	} colors[] = {
		{ &Cache::caret_color, "caret_color" },
		{ &Cache::caret_background_color, "caret_background_color" },
		{ &Cache::line_number_color, "line_number_color" },
		{ &Cache::font_color, "font_color" },
		{ &Cache::font_color_selected, "font_color_selected" },
		{ &Cache::font_color_readonly, "font_color_readonly" },
		{ &Cache::function_color, "function_color" },
		{ &Cache::member_variable_color, "member_variable_color" },
		{ &Cache::number_color, "number_color" },
		{ &Cache::selection_color, "selection_color" },
		{ &Cache::current_line_color, "current_line_color" },
		{ &Cache::breakpoint_color, "breakpoint_color" },
		{ &Cache::code_folding_color, "code_folding_color" },
		{ &Cache::word_highlighted_color, "word_highlighted_color" },
		{ &Cache::symbol_color, "symbol_color" },
		{ &Cache::background_color, "background_color" },
	};
	for (const auto &c : colors) {
		cache.*c.field = get_color(c.name);
	}
	cache.line_spacing = get_constant("line_spacing");
	// The spacing is added before the conversion to pixels, so both are converted as one sum.
	// Without a font the row is only the spacing high.
	cache.row_height = font_pixels(cache.line_spacing + (cache.font.is_valid() ? cache.font->get_height() : 0));
	cache.tab_icon = get_icon("tab");
	cache.space_icon = get_icon("space");
	cache.folded_icon = get_icon("folded");
	cache.fold_icon = get_icon("fold");
	// The second argument names another theme type to look in; the other icons come from this
	// control's own.
	cache.folded_eol_icon = get_icon("GuiEllipsis", "EditorIcons");
	// The store keeps its measured widths; only advances still to be
	// measured come from the font as it is now.
	if (text.get_font() != cache.font) {
		text.set_font(cache.font);
	}
}

// Rebuilds the whole menu from the current flags, so a setter that changes one of them has to call
// this. For a read-only text with selecting enabled it yields Copy, a separator and Select All.
void TextEdit::_generate_context_menu() {
	menu->clear();
	// Yields 0, meaning no accelerator, when shortcuts are off; the items stay and can still be
	// clicked. KEY_MASK_CMD is Command on macOS and Control elsewhere.
	auto accel = [&](uint32_t p_keys) { return shortcut_keys_enabled ? (uint32_t(KEY_MASK_CMD) | p_keys) : 0u; };
	if (!readonly) {
		menu->add_item(RTR("Cut"), MENU_CUT, accel(KEY_X));
	}
	menu->add_item(RTR("Copy"), MENU_COPY, accel(KEY_C));
	if (!readonly) {
		menu->add_item(RTR("Paste"), MENU_PASTE, accel(KEY_V));
	}
	menu->add_separator();
	if (selecting_enabled) {
		menu->add_item(RTR("Select All"), MENU_SELECT_ALL, accel(KEY_A));
	}
	if (!readonly) {
		menu->add_item(RTR("Clear"), MENU_CLEAR);
		menu->add_separator();
		menu->add_item(RTR("Undo"), MENU_UNDO, accel(KEY_Z));
		menu->add_item(RTR("Redo"), MENU_REDO, accel(uint32_t(KEY_MASK_SHIFT) | KEY_Z));
	}
}

void TextEdit::set_readonly(bool p_readonly) {
	// An unchanged value skips both the menu rebuild and the redraw.
	if (readonly == p_readonly) {
		return;
	}
	readonly = p_readonly;
	_generate_context_menu();
	update();
}

void TextEdit::set_selecting_enabled(bool p_enabled) {
	selecting_enabled = p_enabled;
	if (!p_enabled) {
		// A selection must not outlive the setting that allows it. Only the active flag is
		// cleared; the stored ends stay as they were.
		selection.active = false;
		update();
	}
	_generate_context_menu();
}

void TextEdit::set_shortcut_keys_enabled(bool p_enabled) {
	// Must be stored before the rebuild, which reads it for each accelerator.
	shortcut_keys_enabled = p_enabled;
	_generate_context_menu();
}

// Covers the style's own minimum and not the text, so a long text does not force the control to
// grow. It is zero while no style is cached.
Size2 TextEdit::get_minimum_size() const {
	return cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size() : Size2();
}

// The settings whose setter stores and redraws.
#define TEXT_EDIT_REDRAWING_SETTER(m_setter, m_field, m_type) \
	void TextEdit::m_setter(m_type p_value) {                 \
		m_field = p_value;                                    \
		update();                                             \
	}

// Each line expands to a complete method body, hence no semicolons. Unlike set_readonly(), these
// redraw even when the value is unchanged, and they leave the context menu alone since none of its
// items depends on them.
TEXT_EDIT_REDRAWING_SETTER(set_syntax_coloring, syntax_coloring, bool)
TEXT_EDIT_REDRAWING_SETTER(set_show_line_numbers, show_line_numbers, bool)
TEXT_EDIT_REDRAWING_SETTER(set_draw_tabs, draw_tabs, bool)
TEXT_EDIT_REDRAWING_SETTER(set_breakpoint_gutter_enabled, draw_breakpoint_gutter, bool)
TEXT_EDIT_REDRAWING_SETTER(set_draw_fold_gutter, draw_fold_gutter, bool)
TEXT_EDIT_REDRAWING_SETTER(set_highlight_all_occurrences, highlight_all_occurrences, bool)
TEXT_EDIT_REDRAWING_SETTER(set_highlight_current_line, highlight_current_line, bool)
TEXT_EDIT_REDRAWING_SETTER(set_draw_minimap, draw_minimap, bool)
TEXT_EDIT_REDRAWING_SETTER(set_minimap_width, minimap_width, int)

#undef TEXT_EDIT_REDRAWING_SETTER
