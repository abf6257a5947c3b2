// TextEdit's draw pass: the frame, the gutters (breakpoints, line numbers,
// folds) left of the text, the minimap right of it, then row by row the
// whole-row backgrounds, the gutter markers and the characters with their
// highlights and the caret. Later steps paint over earlier ones. Only the
// rows that can be visible are visited. Every integer step truncates.

#include "scene/gui/text_edit.h"

#include "core/os/os.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/resources/style_box.h"
#include "servers/redoru_rezize.h"

#include <cmath>

namespace {

void text_draw_rect(RID p_ci, const Rect2 &p_rect, const Color &p_color) {
	RedoruRezize::get_singleton()->canvas_item_add_rect(p_ci, p_rect, p_color);
}

// For 250 the loop sees 25 and then 2, giving 3 digits; a count of zero or less gives 0.
int text_draw_digits(int p_count) {
	if (p_count <= 0) {
		return 0;
	}
	int digits = 1;
	for (int n = p_count / 10; n != 0; n /= 10) {
		digits++;
	}
	return digits;
}

} // namespace

// The gutter widths go to the theme cache, where scrolling, hit tests and
// the pointer shape read them until the next draw.
void TextEdit::_draw_gutter_widths(DrawPass &r_pass) {
	// A row of 20 pixels gives gutters of 11. A gutter that is off has a cached width of 0, so the
	// sums over all gutters need no test of their own.
	const int row_h = r_pass.row_height;
	if (draw_breakpoint_gutter) {
		breakpoint_gutter_width = int(int64_t(row_h) * 55 / 100); // a font's row may be int's largest
		cache.breakpoint_gutter_width = breakpoint_gutter_width;
	} else {
		cache.breakpoint_gutter_width = 0;
	}
	cache.info_gutter_width = 0;
	if (draw_fold_gutter) {
		fold_gutter_width = int(int64_t(row_h) * 55 / 100);
		cache.fold_gutter_width = fold_gutter_width;
	} else {
		cache.fold_gutter_width = 0;
	}
	cache.minimap_width = draw_minimap ? minimap_width : 0;
	// One digit more than the numbers need is reserved.
	r_pass.line_number_digits = text_draw_digits(text.size());
	// With 250 lines this is room for four zeros. A width of 0 also tells _draw_gutter_markers()
	// to leave the numbers out.
	cache.line_number_width = show_line_numbers ? font_pixels((r_pass.line_number_digits + 1) * cache.font->get_char_size('0').width) : 0;
}

void TextEdit::_draw() {
	// A theme without a font or a normal box (the built-in one has both)
	// draws nothing.
	if (cache.font.is_null() || cache.style_normal.is_null()) {
		return;
	}
	// Scrolling to the caret waits for the first draw that has a font and a normal box.
	if (first_draw) {
		adjust_viewport_to_cursor();
		first_draw = false;
	}
	DrawPass pass;
	pass.ci = get_canvas_item();
	pass.size = get_size();
	pass.row_height = _row_height();
	// An open context menu that has taken the focus does not count as losing it. This clears the
	// member itself, and nothing in the draw pass turns it on again.
	if ((!has_focus() && !(menu && menu->has_focus())) || !window_has_focus) {
		draw_caret = false;
	}
	// Must come before text_left and text_right are worked out, since both are built from the
	// widths it stores.
	_draw_gutter_widths(pass);
	_update_scrollbars();
	RedoruRezize::get_singleton()->canvas_item_set_clip(pass.ci, true);

	const Ref<StyleBox> &normal = cache.style_normal;
	// Where the text starts when not scrolled sideways: a margin of 4, numbers of 40 and two
	// gutters of 11 give 66.
	pass.text_left = font_pixels(normal->get_margin(MARGIN_LEFT) + cache.line_number_width + cache.breakpoint_gutter_width + cache.fold_gutter_width);
	pass.text_right = int(pass.size.width - normal->get_margin(MARGIN_RIGHT) - cache.minimap_width);

	const Rect2 whole(Point2(), pass.size);
	normal->draw(pass.ci, whole);
	if (readonly) {
		if (cache.style_readonly.is_valid()) {
			cache.style_readonly->draw(pass.ci, whole);
		}
		draw_caret = false;
	}
	if (has_focus() && cache.style_focus.is_valid()) {
		cache.style_focus->draw(pass.ci, whole);
	}

	pass.ascent = cache.font->get_ascent();
	pass.visible_rows = get_visible_rows() + 1;
	pass.text_color = readonly ? cache.font_color_readonly : cache.font_color;
	if (syntax_coloring && cache.background_color.a > 0.01) {
		text_draw_rect(pass.ci, whole, cache.background_color);
	}

	// An empty or blank selection switches off the highlighting of other occurrences.
	pass.occurrence_text = get_selection_text();
	pass.occurrence_whitespace_only = pass.occurrence_text.strip_edges().empty();
	pass.caret_wrap_row = get_line_wrap_index_at_col(cursor.line, cursor.column);
	// The drawer lives on this call's stack and the pass only points to it, so the pass must not
	// outlive the call.
	FontDrawer drawer(cache.font, Color(1, 1, 1, 1));
	pass.drawer = &drawer;
	// A top line beyond the end of the text is taken as the last line.
	pass.top_line = CLAMP(cursor.top_line, 0, text.size() - 1);
	// Counts screen rows, not lines. The count starts at the top line's first wrapped row, even
	// when that row is scrolled out above, so that line's wraps are added: 21 visible rows, 1 for
	// smooth scrolling and 3 wraps give 25.
	pass.draw_amount = pass.visible_rows + (smooth_scroll_enabled ? 1 : 0) + times_line_wraps(pass.top_line);

	if (draw_minimap) {
		_draw_minimap(pass);
	}

	// The part of a row scrolled away: a position of 12.25 gives 0.25, which moves rows of 20
	// pixels up by 5.
	const double v = get_v_scroll();
	const double fraction = CLAMP(v - std::floor(v), 0.0, 1.0);
	const float space_w = cache.font->get_char_size(' ').width;
	int i = 0;
	// Starts one line early because the loop steps forward before it uses the line. Hidden lines
	// are stepped over and use up no screen row.
	int line = pass.top_line - 1;
	while (i < pass.draw_amount) {
		line++;
		while (line < text.size() && text.is_hidden(line)) {
			line++;
		}
		if (line < 0 || line >= text.size()) {
			break;
		}
		// One DrawRow serves all wrapped rows of a line. Its colour and column offset must carry
		// over, because the colour map has no entry where a wrapped row merely continues a colour.
		DrawRow row;
		row.line = line;
		Map<int, HighlighterInfo> color_map;
		if (syntax_coloring) {
			color_map = _get_line_syntax_highlighting(line);
		}
		row.color_map = &color_map;
		row.line_color = readonly ? cache.font_color_readonly : cache.font_color;
		const Vector<String> rows = get_wrap_rows_text(line);
		const int wraps = times_line_wraps(line);
		bool ended = false;
		for (int w = 0; w <= wraps && w < rows.size(); w++) {
			if (w > 0) {
				i++;
				if (i >= pass.draw_amount) {
					ended = true;
					break;
				}
				row.indent = font_pixels(space_w * get_indent_level(line));
				// An indent as wide as the wrap width would leave no room for text, so such a row
				// starts at the left.
				if (row.indent >= wrap_at) {
					row.indent = 0;
				}
				// Turns a column of the row into one of the line: after rows of 30 and 28
				// characters the third starts at column 58.
				row.wrap_column_offset += rows[w - 1].length();
			}
			row.wrap_row = w;
			row.last_row = w == wraps;
			row.text = rows[w];
			// Row positions a font's measures make are summed in 64 bits and
			// saturated: a row or an indent may be int's largest.
			row.char_margin = font_pixels(double(int64_t(pass.text_left) - cursor.h_offset + row.indent));
			int readonly_offset_y = 0;
			if (readonly && cache.style_readonly.is_valid()) {
				const Point2 offset = cache.style_readonly->get_offset();
				readonly_offset_y = int(0.5 * offset.y);
				row.readonly_offset_x = int(0.5 * offset.x);
			}
			// For screen row 2 with 20 pixel rows, a line spacing of 4, no read-only offset and a
			// top_wrap of 1, this is 40 + 2 - 20 = 22; a scroll fraction of 0.25 then makes the
			// row's top 17.
			const int64_t top = int64_t(i) * pass.row_height + cache.line_spacing / 2 + readonly_offset_y - int64_t(cursor.top_wrap) * pass.row_height;
			row.top = font_pixels(top - pass.row_height * fraction);
			// The search runs over this row's own text, so the column counts from the start of the
			// row; -1 means no match.
			row.occurrence_column = pass.occurrence_text.empty() ? -1 : _get_column_pos_of_word(pass.occurrence_text, row.text, SEARCH_MATCH_CASE | SEARCH_WHOLE_WORDS, 0);
			row.on_caret_row = line == cursor.line && w == pass.caret_wrap_row;
			_draw_row_background(pass, row);
			// A wrapped line has its number and markers beside its first row only.
			if (w == 0) {
				_draw_gutter_markers(pass, row);
			}
			_draw_row_characters(pass, row);
		}
		if (ended) {
			break;
		}
		i++;
	}

	// Must follow the rows: caret_pos is filled in while the caret's row is drawn. The input
	// method is placed one row below it.
	if (has_focus() && OS::get_singleton()) {
		OS::get_singleton()->set_ime_active(true);
		OS::get_singleton()->set_ime_position(get_global_position() + pass.caret_pos + Point2(0, pass.row_height));
	}
}

void TextEdit::_draw_row_background(const DrawPass &p_pass, const DrawRow &p_row) {
	const int h = p_pass.row_height;
	const bool highlight = p_row.on_caret_row && highlight_current_line;
	if (!p_row.text.empty()) {
		// The part over the text is filled character by character.
		if (highlight) {
			text_draw_rect(p_pass.ci, Rect2(0, p_row.top, int64_t(p_pass.text_left) + p_row.readonly_offset_x, h), cache.current_line_color);
		}
		return;
	}
	// An empty row has no characters to carry the fill, so the whole highlight is painted here.
	if (highlight) {
		text_draw_rect(p_pass.ci, Rect2(p_row.readonly_offset_x, p_row.top, p_pass.text_right, h), cache.current_line_color);
	}
	// An empty line inside the selection shows one space's width of it.
	if (selection.active && selection.from_line <= p_row.line && p_row.line <= selection.to_line && p_row.char_margin >= p_pass.text_left) {
		text_draw_rect(p_pass.ci, Rect2(int64_t(p_pass.text_left) + p_row.readonly_offset_x, p_row.top, font_pixels(cache.font->get_char_size(' ').width), h), cache.selection_color);
	}
}

// From left to right: breakpoint gutter, line numbers, fold gutter.
void TextEdit::_draw_gutter_markers(const DrawPass &p_pass, const DrawRow &p_row) {
	const int h = p_pass.row_height;
	const float left = cache.style_normal->get_margin(MARGIN_LEFT);
	const int ro_x = p_row.readonly_offset_x;
	if (text.is_breakpoint(p_row.line)) {
		// Without a gutter to hold the marker, a breakpoint tints the row across the text area.
		if (!draw_breakpoint_gutter) {
			text_draw_rect(p_pass.ci, Rect2(int64_t(p_pass.text_left) + ro_x, p_row.top, int64_t(p_pass.text_right) - p_pass.text_left, h), cache.breakpoint_color);
		} else {
			// A row of 20 and a gutter of 11 give gaps of 8 and 3, so the marker is 5 wide and 4
			// high. Its colour is made opaque, whatever alpha the theme gives.
			const int gap_v = int(int64_t(h) * 40 / 100);
			const int gap_h = (cache.breakpoint_gutter_width * 30) / 100;
			const Color &bc = cache.breakpoint_color;
			text_draw_rect(p_pass.ci, Rect2(left + gap_h - 2, int64_t(p_row.top) + gap_v, cache.breakpoint_gutter_width - 2 * gap_h, h - 2 * gap_v), Color(bc.r, bc.g, bc.b, 1));
		}
	}
	if (draw_fold_gutter && cache.fold_icon.is_valid() && cache.folded_icon.is_valid()) {
		const int gap_h = (cache.fold_gutter_width * 30) / 100;
		// The fold gutter lies right of the breakpoints and line numbers, so their widths, 0 when
		// off, are added up to its left edge.
		const int gutter = font_pixels(left + cache.breakpoint_gutter_width + cache.line_number_width + cache.info_gutter_width);
		const int fold_w = cache.fold_icon->get_width();
		if (is_folded(p_row.line)) {
			const Ref<Texture> &icon = cache.folded_icon;
			icon->draw(p_pass.ci, Point2(int64_t(gutter) + gap_h - fold_w / 2 + ro_x, int64_t(p_row.top) + (h - icon->get_height()) / 2), cache.code_folding_color);
		} else if (can_fold(p_row.line)) {
			const Ref<Texture> &icon = cache.fold_icon;
			icon->draw(p_pass.ci, Point2(int64_t(gutter) - fold_w / 2 - gap_h + 3 + ro_x, int64_t(p_row.top) + (h - icon->get_height()) / 2), cache.code_folding_color);
		}
	}
	if (cache.line_number_width != 0) {
		String number = itos(p_row.line + 1);
		// Spaces in front align the numbers to the right where the font's space is as wide as its
		// digits: with 250 lines, 9 is padded to three characters.
		while (number.length() < p_pass.line_number_digits) {
			number = " " + number;
		}
		const float font_h = cache.font->get_height();
		// Centres the font's height in the row; the ascent is added when drawing to get from the
		// text's top to its baseline.
		const int y = font_pixels(p_row.top + (h - font_h) * 0.5);
		cache.font->draw(p_pass.ci, Point2(left + cache.breakpoint_gutter_width + ro_x, y + p_pass.ascent), number, cache.line_number_color, -1, Color(1, 1, 1, 1));
	}
}

// The position is worked out even when no caret is shown, because _draw() places the input method
// by it. r_char_ofs is a reference so that composed text can push the rest of the row to the
// right.
void TextEdit::_draw_caret(DrawPass &r_pass, const DrawRow &p_row, int64_t &r_char_ofs, int64_t p_caret_w) {
	const float font_h = cache.font->get_height();
	r_pass.caret_pos = Point2(float(p_row.char_margin + r_char_ofs + p_row.readonly_offset_x), float(p_row.top) + (float(r_pass.row_height) - font_h) * 0.5f);
	// In insert mode the caret is a bar low in the row: a font height of 16 puts it 13 pixels
	// down.
	if (insert_mode) {
		r_pass.caret_insert_offset = font_pixels(font_h - 3);
		r_pass.caret_pos.y += r_pass.caret_insert_offset;
	}
	// Text being composed takes the caret's place, so no caret is painted while there is any.
	if (!ime_text.empty()) {
		_draw_ime(r_pass, p_row, r_char_ofs);
		return;
	}
	if (!draw_caret) {
		return;
	}
	const Point2 &pos = r_pass.caret_pos;
	if (insert_mode) {
		text_draw_rect(r_pass.ci, Rect2(pos.x, pos.y, p_caret_w, caret_block_mode ? 4 : 2), cache.caret_color);
	} else {
		text_draw_rect(r_pass.ci, Rect2(pos.x, pos.y, caret_block_mode ? p_caret_w : 2, font_pixels(font_h)), cache.caret_color);
	}
}

// The composition stands where the caret would, underlined (thicker under
// its selected part); the rest of the row follows it.
void TextEdit::_draw_ime(DrawPass &r_pass, const DrawRow &p_row, int64_t &r_char_ofs) {
	const int len = ime_text.length();
	for (int k = 0; k < len; k++) {
		const CharType d = ime_text[k];
		const CharType next = k + 1 < len ? ime_text[k + 1] : 0;
		const int w = font_pixels(cache.font->get_char_size(d, next).width);
		const int64_t x = p_row.char_margin + r_char_ofs;
		// Composed text ends at the right edge of the text area; what does not fit is neither
		// drawn nor added to the offset.
		if (x + w >= r_pass.text_right) {
			break;
		}
		// ime_selection holds a start and a length: 2 and 3 cover characters 2, 3 and 4.
		const bool selected = ime_selection.x <= k && k < ime_selection.x + ime_selection.y;
		text_draw_rect(r_pass.ci, Rect2(x, int64_t(p_row.top) + r_pass.row_height, w, selected ? 3 : 1), r_pass.text_color);
		r_pass.drawer->draw_char(r_pass.ci, Point2(x + p_row.readonly_offset_x, int64_t(p_row.top) + font_pixels(r_pass.ascent)), d, next, r_pass.text_color);
		r_char_ofs += w;
	}
}

// Moves a pen, char_ofs, along the row. For each character the line highlight, the selection and
// the occurrence fills come first, then the caret, then the glyph, so that the glyph stays
// readable on top of them.
void TextEdit::_draw_row_characters(DrawPass &r_pass, DrawRow &r_row) {
	const RID ci = r_pass.ci;
	const int h = r_pass.row_height;
	const String &s = r_row.text;
	const int len = s.length();
	const int last = len - 1;
	const bool highlight = r_row.on_caret_row && highlight_current_line;
	const Color plain = readonly ? cache.font_color_readonly : cache.font_color;
	const float font_h = cache.font->get_height();
	// A top of 17, a row of 20, a font height of 16 and an ascent of 12 give 19 + 12 = 31.
	const int64_t baseline = int64_t(font_pixels(int64_t(r_row.top) + (h - font_h) * 0.5)) + font_pixels(r_pass.ascent);
	const Ref<Font> &store_font = cache.font;
	const int space_w = font_pixels(store_font->get_char_size(' ').width);
	// A font whose space is under a quarter pixel gives a tab stop of 0,
	// and the modulo below would divide by zero: one pixel at least.
	const int tab_stop = MAX(font_pixels(store_font->get_char_size(' ').width * text.get_indent_size()), 1);
	const int occurrence_len = r_pass.occurrence_text.length();
	const bool occurrences = highlight_all_occurrences && !r_pass.occurrence_whitespace_only;
	// Pens and edges in 64 bits: a font's advances may reach int's ends.
	int64_t char_ofs = 0;
	// Captures by reference, so it gives the current pen position at each call, including after
	// composed text has moved char_ofs.
	auto left_edge = [&]() { return int64_t(r_row.char_margin) + char_ofs + r_row.readonly_offset_x; };

	int j = 0;
	for (; j < len; j++) {
		const CharType c = s[j];
		const CharType next = j + 1 < len ? s[j + 1] : 0;
		// A column without an entry keeps the colour before it. In read-only text the entry's
		// alpha is capped at that of the read-only font colour, so coloured text fades as well.
		if (syntax_coloring) {
			const Map<int, HighlighterInfo>::Element *entry = r_row.color_map->find(r_row.wrap_column_offset + j);
			if (entry) {
				r_row.line_color = entry->value().color;
				if (readonly && r_row.line_color.a > cache.font_color_readonly.a) {
					r_row.line_color.a = cache.font_color_readonly.a;
				}
			}
			r_pass.text_color = r_row.line_color;
		}
		// A tab reaches to the next stop: with stops every 32 pixels and the pen at 40, it is 32 -
		// 8 = 24 wide and ends at 64. The advances stored in text are used only when they belong
		// to the font being drawn.
		const int64_t char_w = c == '\t' ? tab_stop - (char_ofs % tab_stop) : (store_font == text.get_font() ? text.char_advance(c, next) : font_pixels(store_font->get_char_size(c, next).width));

		// Scrolled out at the left: only the current line's fill.
		if (r_row.char_margin + char_ofs < r_pass.text_left) {
			char_ofs += char_w;
			if (highlight) {
				if (j == last) {
					text_draw_rect(ci, Rect2(int64_t(r_pass.text_left) + r_row.readonly_offset_x, r_row.top, r_pass.text_right - (r_row.char_margin + char_ofs + char_w), h), cache.current_line_color);
				} else if (r_row.char_margin + char_ofs > r_pass.text_left) {
					text_draw_rect(ci, Rect2(int64_t(r_pass.text_left) + r_row.readonly_offset_x, r_row.top, r_row.char_margin + char_ofs - (int64_t(r_pass.text_left) + r_row.readonly_offset_x), h), cache.current_line_color);
				}
			}
			continue;
		}
		// The first character that would reach the right edge ends the row, and j stays on it for
		// the caret test after the loop.
		if (r_row.char_margin + char_ofs + char_w >= r_pass.text_right) {
			break;
		}

		const int column = r_row.wrap_column_offset + j;
		// The end column is not included: from column 3 to column 6 on one line, the characters 3,
		// 4 and 5 are selected. Lines between the first and the last are selected whole.
		const bool in_selection = selection.active && selection.from_line <= r_row.line && r_row.line <= selection.to_line && (r_row.line > selection.from_line || column >= selection.from_column) && (r_row.line < selection.to_line || column < selection.to_column);
		// The current line's fill is pieced together: a wrapped row's indent with its first
		// character, the space after the text with its last, and each character's own cell unless
		// the selection colour fills it.
		if (highlight) {
			if (r_row.wrap_row > 0 && j == 0) {
				text_draw_rect(ci, Rect2(left_edge() - r_row.indent, r_row.top, r_row.indent, h), cache.current_line_color);
			}
			if (j == last) {
				text_draw_rect(ci, Rect2(left_edge() + char_w, r_row.top, r_pass.text_right - (r_row.char_margin + char_ofs + char_w), h), cache.current_line_color);
			}
			if (!in_selection) {
				text_draw_rect(ci, Rect2(left_edge(), r_row.top, char_w, h), cache.current_line_color);
			}
		}
		if (in_selection) {
			text_draw_rect(ci, Rect2(left_edge(), r_row.top, char_w, h), cache.selection_color);
		}

		// Other whole-word occurrences of the selected text; the one at the
		// caret is the selection itself (or touches it) and stays plain.
		if (occurrences && r_row.occurrence_column != -1) {
			// Once the pen has passed a match the next one is searched for from here: a match at
			// column 4 of length 3 is left at column 7. When none is found, the column becomes -1
			// and the row is not searched again.
			if (j > r_row.occurrence_column + occurrence_len - 1) {
				r_row.occurrence_column = _get_column_pos_of_word(r_pass.occurrence_text, s, SEARCH_MATCH_CASE | SEARCH_WHOLE_WORDS, j);
			}
			const int oc = r_row.occurrence_column;
			const bool in_occurrence = oc != -1 && oc <= j && j < oc + occurrence_len;
			const bool at_caret = r_row.on_caret_row && oc <= cursor.column && cursor.column <= oc + occurrence_len;
			if (in_occurrence && !at_caret) {
				text_draw_rect(ci, Rect2(left_edge(), r_row.top, char_w, h), cache.word_highlighted_color);
			}
		}

		if (r_row.on_caret_row && cursor.column == column) {
			// On a tab the caret is only as wide as a space, not as the whole gap.
			_draw_caret(r_pass, r_row, char_ofs, c == '\t' ? space_w : char_w);
			// The glyph over a block caret takes the caret's background colour to stand out from
			// it. Without syntax colouring nothing else resets text_color for each character, so
			// the branches below restore the plain colour.
			if (caret_block_mode && draw_caret && !insert_mode) {
				r_pass.text_color = cache.caret_background_color;
			} else if (caret_block_mode && !syntax_coloring) {
				r_pass.text_color = plain;
			}
		} else if (caret_block_mode && !syntax_coloring) {
			r_pass.text_color = plain;
		}

		const Color glyph = in_selection && override_selected_font_color ? cache.font_color_selected : r_pass.text_color;
		// Control characters, the tab among them, move the pen but have no glyph.
		if (c > 31) {
			r_pass.drawer->draw_char(ci, Point2(left_edge(), baseline), c, next, glyph);
		}
		if (c == '\t' && draw_tabs && cache.tab_icon.is_valid()) {
			cache.tab_icon->draw(ci, Point2(left_edge(), int64_t(r_row.top) + (h - cache.tab_icon->get_height()) / 2), glyph);
		}
		if (c == ' ' && draw_spaces && cache.space_icon.is_valid()) {
			cache.space_icon->draw(ci, Point2(left_edge(), int64_t(r_row.top) + (h - cache.space_icon->get_height()) / 2), glyph);
		}
		char_ofs += char_w;

		// The pen has already moved on, so the fold marker stands behind the line's last
		// character, half an icon's width away.
		if (r_row.last_row && j == last && is_folded(r_row.line) && cache.folded_eol_icon.is_valid()) {
			const Ref<Texture> &eol = cache.folded_eol_icon;
			const Color &fc = cache.code_folding_color;
			eol->draw(ci, Point2(r_row.char_margin + char_ofs + eol->get_width() / 2 + r_row.readonly_offset_x, int64_t(r_row.top) + (h - eol->get_height()) / 2), Color(fc.r, fc.g, fc.b, 1));
		}
	}

	// Covers a caret behind the last character or in an empty row, which the loop never reaches,
	// and one on the character where the loop stopped at the right edge. A caret scrolled out at
	// the left is not drawn.
	if (r_row.on_caret_row && cursor.column == r_row.wrap_column_offset + j && r_row.char_margin + char_ofs >= r_pass.text_left) {
		_draw_caret(r_pass, r_row, char_ofs, space_w);
	}
}
