// TextEdit's minimap: the text in miniature in a strip right of the text
// area, each run of same-coloured characters one small rectangle, under a
// translucent box where the main view is; a press there scrolls the view
// to the line pressed or starts dragging the view.

#include "scene/gui/text_edit.h"

#include "scene/gui/scroll_bar.h"
#include "scene/resources/style_box.h"
#include "servers/redoru_rezize.h"

#include <cmath>

// The strip scrolls with the view so that its viewport box stands as far
// down the strip as the view is down the text. A divisor of zero or less
// (text rows smaller than minimap rows) leaves the box at the top.
int TextEdit::_minimap_first_line(int p_top_line, int p_draw_amount, int &r_viewport_top) const {
	const float row_h_f = float(minimap_line_spacing) + minimap_char_size.y;
	const int row_h = int(row_h_f);
	const int control_h = _get_control_height();
	const int visible_rows = int(float(control_h) / row_h_f);
	const int viewport_height = (p_draw_amount - 1) * row_h;
	const double above = std::round(double(control_h - viewport_height) * get_scroll_pos_for_line(p_top_line, 0));
	const double max = v_scroll->get_max();
	if (double(visible_rows) >= max) {
		const double divisor = double(visible_rows - p_draw_amount);
		r_viewport_top = divisor > 0 ? int(above / divisor) : 0;
		return 0;
	}
	const double divisor = max - double(p_draw_amount);
	r_viewport_top = divisor > 0 ? int(above / divisor) : 0;
	if (p_top_line - 1 < 0) {
		return p_top_line;
	}
	int wrap = 0;
	int first = (p_top_line - 1) - num_lines_from_rows(p_top_line - 1, 0, -(r_viewport_top / row_h), wrap);
	if (first > 0 && smooth_scroll_enabled) {
		first--;
	}
	return MAX(first + 1, 0);
}

void TextEdit::_draw_minimap(const DrawPass &p_pass) {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	const float cw = minimap_char_size.x;
	const float ch = minimap_char_size.y;
	const int row_h = int(float(minimap_line_spacing) + ch);
	const int visible_rows = int(float(_get_control_height()) / (float(minimap_line_spacing) + ch));
	const int tab_w = int(float(text.get_indent_size()) * cw);
	const int viewport_height = (p_pass.draw_amount - 1) * row_h;
	int viewport_top = 0;
	const int first = _minimap_first_line(p_pass.top_line, p_pass.draw_amount, viewport_top);
	const int draw_amount = visible_rows + (first < text.size() ? times_line_wraps(first) : 0);

	// Light on dark themes, dark on light ones.
	const Color box = cache.background_color.get_v() < 0.5 ? Color(1, 1, 1, 0.1) : Color(0, 0, 0, 0.1);
	rs->canvas_item_add_rect(p_pass.ci, Rect2(p_pass.text_right + 2, viewport_top, cache.minimap_width, viewport_height), box);
	if (draw_amount <= 0) {
		return;
	}

	const float strip_x = p_pass.text_right + cw;
	const float strip_end = p_pass.text_right + cache.minimap_width;
	const Color plain = readonly ? cache.font_color_readonly : cache.font_color;
	int r = 0;
	for (int line = first; line < text.size() && r < draw_amount; line++) {
		if (text.is_hidden(line)) {
			continue;
		}
		Map<int, HighlighterInfo> color_map;
		if (syntax_coloring) {
			color_map = _get_line_syntax_highlighting(line);
		}
		Color in_force = plain;
		const Vector<String> rows = get_wrap_rows_text(line);
		const int level = get_indent_level(line);
		int column_offset = 0;
		for (int w = 0; w < rows.size(); w++) {
			if (w > 0) {
				r++;
				if (r >= draw_amount) {
					return;
				}
				column_offset += rows[w - 1].length();
			}
			const int y = r * row_h;
			const float indent = w > 0 && level < wrap_at ? float(int(level * cw)) : 0;
			if (line == cursor.line && w == p_pass.caret_wrap_row && highlight_current_line) {
				rs->canvas_item_add_rect(p_pass.ci, Rect2(p_pass.text_right + 2, r * 3, cache.minimap_width, 2), cache.current_line_color);
			}

			const String &s = rows[w];
			const int len = s.length();
			int run_start = 0;
			int run_length = 0;
			Color run_color;
			Color prev_color;
			int tabs = 0; // pixels added by the tabs so far
			auto flush = [&]() {
				if (run_length > 0) {
					const Color c(run_color.r, run_color.g, run_color.b, double(run_color.a) * 0.6);
					rs->canvas_item_add_rect(p_pass.ci, Rect2(int((run_start + 1) * cw + strip_x + indent + tabs), y, run_length * cw, ch), c);
				}
				run_length = 0;
			};
			for (int j = 0; j < len; j++) {
				const CharType c = s[j];
				Color color = p_pass.text_color;
				if (syntax_coloring) {
					const Map<int, HighlighterInfo>::Element *entry = color_map.find(column_offset + j);
					if (entry) {
						in_force = entry->value().color;
						if (readonly) {
							in_force.a = cache.font_color_readonly.a;
						}
					}
					color = in_force;
				}
				const bool past = int(j * cw + strip_x + indent + tabs) >= strip_end;
				const bool same = j > 0 && color == prev_color;
				prev_color = color;
				if (c == '\t' || c == ' ') {
					flush();
					if (past) {
						break; // the row ends at a space past the strip as at any character
					}
					if (c == '\t') {
						tabs += tab_w;
					}
					continue;
				}
				if (!(run_length > 0 && same)) {
					flush();
					if (past && !same) {
						break; // only the run before it was due
					}
					run_start = j;
					run_color = color;
				}
				run_length++;
				if (past || j == len - 1) {
					flush();
				}
				if (past) {
					break;
				}
			}
		}
		r++;
	}
}

// A press on a line outside the view centres the view on it; a press on
// a line already shown starts a grab that motion continues.
bool TextEdit::_minimap_press() {
	const Point2 p = get_local_mouse_position();
	const int right = int(get_size().width - cache.style_normal->get_margin(MARGIN_RIGHT));
	if (!dragging_minimap && !(right - minimap_width <= p.x && p.x <= right)) {
		minimap_clicked = false;
		return false;
	}
	minimap_clicked = true;
	dragging_minimap = true;
	const float row_h = float(minimap_line_spacing) + minimap_char_size.y;
	const double v = v_scroll->get_value();
	const double r = (int(p.y) - cache.style_normal->get_margin(MARGIN_TOP)) / row_h + CLAMP(v - std::floor(v), 0.0, 1.0);

	// The same first line the strip was drawn from, so that a press acts on
	// the line drawn under the pointer (worked out from the line above the
	// view instead, it lands a line or more above the one shown there).
	const int first = CLAMP(cursor.top_line, 0, text.size() - 1);
	const int draw_amount = get_visible_rows() + 1 + (smooth_scroll_enabled ? 1 : 0) + times_line_wraps(first);
	int viewport_top = 0;
	const int o = _minimap_first_line(first, draw_amount, viewport_top);

	int line;
	if (!wrap_enabled && !hiding_enabled) {
		line = int(o + std::floor(r));
	} else {
		int wrap = 0;
		const int m = num_lines_from_rows(o, cursor.top_wrap, int(r >= 0 ? r + 1 : r - 1), wrap);
		line = r >= 0 ? o + (m - 1) : o - (m - 1);
	}
	line = CLAMP(line, 0, text.size() - 1);

	if (line < first || (line >= get_last_visible_line() && line != text.size() - 1)) {
		int wrap = 0;
		const int k = num_lines_from_rows(line, 0, -(get_visible_rows() / 2), wrap);
		const double target = get_scroll_pos_for_line(line - k + 1, wrap);
		const double d = target - v_scroll->get_value();
		if (d < 0) {
			_scroll_up(-d);
		} else {
			_scroll_down(d);
		}
	} else {
		minimap_scroll_ratio = v_scroll->get_as_ratio();
		can_drag_minimap = true;
		minimap_scroll_click_pos = p.y;
	}
	return true;
}

void TextEdit::_minimap_drag() {
	const float row_h = float(minimap_line_spacing) + minimap_char_size.y;
	const int height = MIN(int(row_h * v_scroll->get_max()), _get_control_height());
	// A control no taller than its style margins has no rows to drag over:
	// divided by 0 the ratio would be infinite or NaN, and by less it would
	// scroll against the pointer.
	if (height <= 0) {
		return;
	}
	v_scroll->set_as_ratio(minimap_scroll_ratio + (get_local_mouse_position().y - minimap_scroll_click_pos) / height);
}
