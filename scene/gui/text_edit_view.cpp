// TextEdit's viewport: long lines broken into rows when wrapping, the view
// measured in rows of the lines not hidden, the two scroll bars kept in
// step with the text, and the view moved to keep the caret visible.
// Vertical positions always pass through the vertical bar's value.

#include "scene/gui/text_edit.h"

#include "scene/gui/scroll_bar.h"
#include "scene/resources/style_box.h"

#include <cmath>

// Width left for text right of the gutters, less the minimap and the
// vertical bar when shown.
int TextEdit::_text_area_width() const {
	const float style_w = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().width : 0;
	int width = int(get_size().width - style_w - _gutters_width() - cache.minimap_width);
	if (v_scroll->is_visible_in_tree()) {
		width -= int(v_scroll->get_combined_minimum_size().width);
	}
	return width;
}

int TextEdit::_gutters_width() const {
	return cache.line_number_width + cache.breakpoint_gutter_width + cache.fold_gutter_width + cache.info_gutter_width;
}

bool TextEdit::line_wraps(int line) const {
	ERR_FAIL_INDEX_V(line, text.size(), false);
	return wrap_enabled && text.get_line_width(line) > wrap_at;
}

int TextEdit::times_line_wraps(int line) const {
	ERR_FAIL_INDEX_V(line, text.size(), 0);
	if (!line_wraps(line)) {
		return 0;
	}
	int amount = text.get_line_wrap_amount(line);
	if (amount == -1) {
		amount = get_wrap_rows_text(line).size() - 1; // stores it too
	}
	return amount;
}

// Words move whole to the next row; a word wider than a row breaks just
// before the character that overflows. Continuation rows have the line's
// indent less room.
Vector<String> TextEdit::get_wrap_rows_text(int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), Vector<String>());
	Vector<String> rows;
	const String &s = text[p_line];
	if (!line_wraps(p_line)) {
		rows.push_back(s);
		return rows;
	}
	const int indent = _wrap_indent(p_line);
	// The row so far is s[row_start, word_start), the word s[word_start, i).
	// Pixels are summed in 64 bits: a font's advances may reach int's ends.
	int row_start = 0;
	int word_start = 0;
	int64_t row_px = 0, word_px = 0;
	for (int i = 0; i < s.length(); i++) {
		const int64_t w = _char_width(s, i, row_px + word_px);
		const int64_t ind = rows.empty() ? 0 : indent;
		if (ind + word_px + w > wrap_at) {
			rows.push_back(s.substr(row_start, i - row_start));
			row_start = i;
			word_start = i;
			row_px = 0;
			word_px = w;
			continue;
		}
		word_px += w;
		if (s[i] == ' ') {
			row_px += word_px;
			word_start = i + 1;
			word_px = 0;
		}
		if (ind + row_px + word_px > wrap_at) {
			rows.push_back(s.substr(row_start, word_start - row_start));
			row_start = word_start;
			row_px = 0;
		}
	}
	rows.push_back(s.substr(row_start, s.length() - row_start));
	const_cast<Text &>(text).set_line_wrap_amount(p_line, rows.size() - 1);
	return rows;
}

int TextEdit::get_line_wrap_index_at_col(int p_line, int p_column) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), 0);
	if (!line_wraps(p_line)) {
		return 0;
	}
	const Vector<String> rows = get_wrap_rows_text(p_line);
	int total = 0;
	for (int i = 0; i < rows.size(); i++) {
		total += rows[i].length();
		if (total > p_column) {
			return i;
		}
	}
	return rows.size() - 1;
}

void TextEdit::_update_wrap_at() {
	const float style_w = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().width : 0;
	wrap_at = int(get_size().width - style_w - _gutters_width() - cache.minimap_width - wrap_right_offset);
	cursor.top_line = CLAMP(cursor.top_line, 0, text.size() - 1);
	cursor.top_wrap = line_wraps(cursor.top_line) ? MIN(cursor.top_wrap, times_line_wraps(cursor.top_line)) : 0;
	set_v_scroll(get_scroll_pos_for_line(cursor.top_line, cursor.top_wrap));
	text.clear_wrap_cache();
	for (int i = 0; i < text.size(); i++) {
		if (line_wraps(i)) {
			get_wrap_rows_text(i);
		}
	}
}

int TextEdit::_get_control_height() const {
	const float style_h = cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().height : 0;
	int height = int(int(get_size().height) - style_h);
	if (h_scroll->is_visible_in_tree()) {
		height = int(height - h_scroll->get_size().height);
	}
	return height;
}

int TextEdit::get_visible_rows() const {
	const int row = _row_height();
	return row > 0 ? _get_control_height() / row : 0;
}

double TextEdit::get_visible_rows_offset() const {
	const int row = _row_height();
	double f = row > 0 ? double(_get_control_height()) / row : 0;
	f -= std::floor(f);
	return 1.0 - MAX(f, 0.001);
}

double TextEdit::get_scroll_pos_for_line(int p_line, int p_wrap_index) const {
	if (!wrap_enabled && !hiding_enabled) {
		return p_line;
	}
	const int line = CLAMP(p_line, 0, text.size());
	double rows = 0;
	for (int i = 0; i < line && i < text.size(); i++) {
		if (!text.is_hidden(i)) {
			rows += 1 + times_line_wraps(i);
		}
	}
	return rows + p_wrap_index;
}

int TextEdit::num_lines_from_rows(int p_line_from, int p_wrap_index_from, int p_visible_amount, int &r_wrap_index) const {
	r_wrap_index = 0;
	ERR_FAIL_INDEX_V(p_line_from, text.size(), ABS(p_visible_amount));
	if (!hiding_enabled && !wrap_enabled) {
		return ABS(p_visible_amount);
	}
	if (p_visible_amount == 0) {
		return 0;
	}
	int total = 0;
	if (p_visible_amount > 0) {
		int visible = -p_wrap_index_from;
		int i = p_line_from;
		for (; i < text.size(); i++) {
			total++;
			if (!text.is_hidden(i)) {
				visible += 1 + times_line_wraps(i);
			}
			if (visible >= p_visible_amount) {
				break;
			}
		}
		r_wrap_index = MAX(0, times_line_wraps(MIN(i, text.size() - 1)) - (visible - p_visible_amount));
		return total;
	}
	const int n = -p_visible_amount;
	int visible = p_wrap_index_from - times_line_wraps(p_line_from);
	for (int i = p_line_from; i >= 0; i--) {
		total = p_line_from + 1 - i;
		if (!text.is_hidden(i)) {
			visible += 1 + times_line_wraps(i);
		}
		if (visible >= n) {
			break;
		}
	}
	r_wrap_index = MAX(0, visible - n);
	return total;
}

int TextEdit::get_last_visible_line() const {
	const int first = CLAMP(cursor.top_line, 0, text.size() - 1);
	int wrap = 0;
	const int last = first + num_lines_from_rows(first, cursor.top_wrap, get_visible_rows() + 1, wrap) - 1;
	return CLAMP(last, 0, text.size() - 1);
}

int TextEdit::_visible_rows_of(int p_from, int p_to) const {
	int total = 0;
	for (int i = p_from; i <= p_to; i++) {
		if (!text.is_hidden(i)) {
			total += 1 + times_line_wraps(i);
		}
	}
	return total;
}

bool TextEdit::_rows_total_current() const {
	return totals.rows_stamp == text.get_stamp() && totals.rows_wrap == wrap_enabled && totals.rows_hiding == hiding_enabled && totals.rows_wrap_at == wrap_at;
}

int TextEdit::_total_rows() const {
	if (!hiding_enabled && !wrap_enabled) {
		return text.size();
	}
	if (!_rows_total_current()) {
		ViewTotals &t = const_cast<ViewTotals &>(totals);
		t.rows = _visible_rows_of(0, text.size() - 1);
		t.rows_stamp = text.get_stamp();
		t.rows_wrap = wrap_enabled;
		t.rows_hiding = hiding_enabled;
		t.rows_wrap_at = wrap_at;
	}
	return totals.rows;
}

int TextEdit::_max_line_width() const {
	if (totals.width_stamp != text.get_stamp()) {
		ViewTotals &t = const_cast<ViewTotals &>(totals);
		t.max_width = 0;
		t.max_count = 0;
		for (int i = 0; i < text.size(); i++) {
			if (text.is_hidden(i)) {
				continue;
			}
			const int w = text.get_line_width(i);
			if (w > t.max_width) {
				t.max_width = w;
				t.max_count = 1;
			} else if (w == t.max_width) {
				t.max_count++;
			}
		}
		t.width_stamp = text.get_stamp();
	}
	return totals.max_width;
}

// Before a base operation changes lines p_from..p_to: their rows leave the
// total, and so do they from the count of the widest lines.
TextEdit::TotalsChange TextEdit::_totals_before_change(int p_from, int p_to) {
	TotalsChange change;
	change.rows = _rows_total_current();
	if (change.rows) {
		totals.rows -= _visible_rows_of(p_from, p_to);
	}
	change.width = totals.width_stamp == text.get_stamp();
	if (change.width) {
		change.widest_left = totals.max_count;
		for (int i = p_from; i <= p_to; i++) {
			if (!text.is_hidden(i) && text.get_line_width(i) == totals.max_width) {
				change.widest_left--;
			}
		}
	}
	return change;
}

// After it: lines p_from..p_to are what it left in their place. Only when
// the widest line got narrower must every line be measured again.
void TextEdit::_totals_after_change(int p_from, int p_to, const TotalsChange &p_change) {
	if (p_change.rows) {
		totals.rows += _visible_rows_of(p_from, p_to);
		totals.rows_stamp = text.get_stamp();
	}
	if (!p_change.width) {
		return;
	}
	int widest = p_change.widest_left > 0 ? totals.max_width : -1;
	int count = p_change.widest_left;
	for (int i = p_from; i <= p_to; i++) {
		if (text.is_hidden(i)) {
			continue;
		}
		const int w = text.get_line_width(i);
		if (w > widest && w >= totals.max_width) {
			widest = w;
			count = w == totals.max_width ? p_change.widest_left + 1 : 1;
		} else if (w == widest) {
			count++;
		}
	}
	if (widest < 0) {
		return; // narrower than before, and no other line was as wide
	}
	totals.max_width = widest;
	totals.max_count = count;
	totals.width_stamp = text.get_stamp();
}

void TextEdit::_update_scrollbars() {
	const Size2 size = get_size();
	const Size2 vmin = v_scroll->get_combined_minimum_size();
	const Size2 hmin = h_scroll->get_combined_minimum_size();
	const float top = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_TOP) : 0;
	const float bottom = cache.style_normal.is_valid() ? cache.style_normal->get_margin(MARGIN_BOTTOM) : 0;
	v_scroll->set_begin(Point2(size.width - vmin.width, top));
	v_scroll->set_end(Point2(size.width, size.height - top - bottom));
	h_scroll->set_begin(Point2(0, size.height - hmin.height));
	h_scroll->set_end(Point2(size.width - vmin.width, size.height));

	const int visible = get_visible_rows();
	const int total_rows = _total_rows();
	int total_width = int(_max_line_width() + vmin.width);
	total_width += show_line_numbers ? cache.line_number_width : 0;
	total_width += draw_breakpoint_gutter ? cache.breakpoint_gutter_width : 0;
	total_width += draw_fold_gutter ? cache.fold_gutter_width : 0;
	total_width += draw_minimap ? cache.minimap_width : 0;

	updating_scrolls = true;
	if (total_rows > visible) {
		v_scroll->show();
		v_scroll->set_max(total_rows + get_visible_rows_offset());
		v_scroll->set_page(visible + get_visible_rows_offset());
		v_scroll->set_step(smooth_scroll_enabled ? 0.25 : 1.0);
		set_v_scroll(get_v_scroll());
	} else {
		cursor.top_line = 0;
		cursor.top_wrap = 0;
		v_scroll->set_value(0);
		v_scroll->hide();
	}
	const int page = int(size.width - (cache.style_normal.is_valid() ? cache.style_normal->get_minimum_size().width : 0));
	if (total_width > page && !wrap_enabled) {
		h_scroll->show();
		h_scroll->set_max(total_width);
		h_scroll->set_page(page);
		if (cursor.h_offset > total_width - page) {
			cursor.h_offset = total_width - page;
		}
		if (std::fabs(h_scroll->get_value() - double(cursor.h_offset)) >= 1) {
			h_scroll->set_value(cursor.h_offset);
		}
	} else {
		cursor.h_offset = 0;
		h_scroll->set_value(0);
		h_scroll->hide();
	}
	updating_scrolls = false;
}

void TextEdit::_scroll_moved(double p_value) {
	(void)p_value;
	if (updating_scrolls) {
		return;
	}
	if (h_scroll->is_visible_in_tree()) {
		cursor.h_offset = int(h_scroll->get_value());
	}
	if (v_scroll->is_visible_in_tree()) {
		const int r = int(std::floor(v_scroll->get_value()));
		int sum = 0;
		int line = 0;
		int rows = 1;
		for (; line < text.size(); line++) {
			if (text.is_hidden(line)) {
				continue;
			}
			rows = 1 + times_line_wraps(line);
			sum += rows;
			if (sum > r) {
				break;
			}
		}
		line = MIN(line, text.size() - 1);
		cursor.top_line = line;
		cursor.top_wrap = CLAMP(r - (sum - rows), 0, times_line_wraps(line));
	}
	update();
}

void TextEdit::_v_scroll_input() {
	scrolling = false;
	minimap_clicked = false;
}

void TextEdit::set_v_scroll(double p_scroll) {
	v_scroll->set_value(p_scroll);
	const int end = int(v_scroll->get_max() - v_scroll->get_page());
	if (p_scroll >= end - 1 && !updating_scrolls) {
		_scroll_moved(v_scroll->get_value());
	}
}

double TextEdit::get_v_scroll() const {
	return v_scroll->get_value();
}

void TextEdit::set_h_scroll(int p_scroll) {
	h_scroll->set_value(MAX(p_scroll, 0));
}

int TextEdit::get_h_scroll() const {
	return int(h_scroll->get_value());
}

void TextEdit::set_smooth_scroll_enabled(bool p_enabled) {
	smooth_scroll_enabled = p_enabled;
	v_scroll->set_smooth_scroll_enabled(p_enabled);
}

// p_delta > 0 scrolls up in _scroll_up and down in _scroll_down; the sign
// compared is that of the direction of travel on screen.
void TextEdit::_scroll_up(float p_delta) {
	const double value = v_scroll->get_value();
	if (scrolling && smooth_scroll_enabled) {
		const bool remaining_up = target_v_scroll - value < 0;
		const bool request_up = p_delta > 0;
		if (remaining_up == request_up) {
			target_v_scroll -= p_delta;
		} else {
			scrolling = false;
			minimap_clicked = false;
			target_v_scroll = value - p_delta;
		}
	} else if (scrolling) {
		target_v_scroll -= p_delta;
	} else {
		target_v_scroll = value - p_delta;
	}
	if (!smooth_scroll_enabled) {
		set_v_scroll(target_v_scroll);
		return;
	}
	if (target_v_scroll <= 0) {
		target_v_scroll = 0;
	}
	if (std::fabs(target_v_scroll - value) < 1) {
		v_scroll->set_value(target_v_scroll);
	} else {
		scrolling = true;
		set_physics_process_internal(true);
	}
}

void TextEdit::_scroll_down(float p_delta) {
	const double value = v_scroll->get_value();
	if (scrolling && smooth_scroll_enabled) {
		const bool remaining_down = target_v_scroll - value >= 0;
		const bool request_down = p_delta >= 0;
		if (remaining_down == request_down) {
			target_v_scroll += p_delta;
		} else {
			scrolling = false;
			minimap_clicked = false;
			target_v_scroll = value + p_delta;
		}
	} else if (scrolling) {
		target_v_scroll += p_delta;
	} else {
		target_v_scroll = value + p_delta;
	}
	if (!smooth_scroll_enabled) {
		set_v_scroll(target_v_scroll);
		return;
	}
	const float max_v = float(std::round(v_scroll->get_max() - v_scroll->get_page()));
	if (target_v_scroll > max_v) {
		target_v_scroll = max_v;
	}
	if (std::fabs(target_v_scroll - value) < 1) {
		v_scroll->set_value(target_v_scroll);
	} else {
		scrolling = true;
		set_physics_process_internal(true);
	}
}

void TextEdit::_smooth_scroll_step(float p_delta) {
	const double value = v_scroll->get_value();
	if (scrolling && value != target_v_scroll) {
		const double speed = minimap_clicked ? 3000 : v_scroll_speed;
		const double dist = target_v_scroll - value;
		const double step = (dist > 0 ? 1 : -1) * speed * p_delta;
		if (std::fabs(step) < std::fabs(dist)) {
			// Under way: the next physics frame goes on, also when the
			// bar's quarter-row rounding keeps a very slow step in place.
			set_v_scroll(value + step);
			return;
		}
		// The last step lands on the target as the bar rounds it (a wheel
		// factor or a pan can ask for a target between its quarter rows),
		// and the animation ends there. Going on while the value differs
		// from such a target would never end: every physics frame would set
		// the target again and the bar round it back, so the control would
		// keep its physics processing for good (within a row of the end of
		// the text, with a full redraw each frame), and would pull back any
		// later scroll made through the bar's value or scroll_vertical.
		set_v_scroll(target_v_scroll);
	}
	scrolling = false;
	minimap_clicked = false;
	set_physics_process_internal(false);
}

// Horizontal half of keeping the caret in view: 21 pixels inside the right
// edge, or no offset at all while wrapping. A caret near int's end (a font
// of huge advances) is followed in 64 bits and the offset held in range.
static void text_edit_follow_x(int &r_h_offset, int p_x, int p_visible_width, bool p_wrap) {
	if (p_wrap) {
		r_h_offset = 0;
		return;
	}
	const int64_t visible_width = int64_t(p_visible_width) - 20;
	if (r_h_offset + visible_width < p_x) {
		r_h_offset = int(CLAMP(int64_t(p_x) - visible_width + 1, int64_t(INT32_MIN), int64_t(INT32_MAX)));
	}
	if (r_h_offset > p_x) {
		r_h_offset = p_x;
	}
}

void TextEdit::adjust_viewport_to_cursor() {
	scrolling = false;
	minimap_clicked = false;
	const int cur_wrap = get_line_wrap_index_at_col(cursor.line, cursor.column);
	const int first = CLAMP(cursor.top_line, 0, text.size() - 1);
	const int first_wrap = cursor.top_wrap;
	const int last = get_last_visible_line();
	int last_wrap = 0;
	num_lines_from_rows(first, cursor.top_wrap, get_visible_rows() + 1, last_wrap);
	if (cursor.line < first || (cursor.line == first && cur_wrap < first_wrap)) {
		set_v_scroll(get_scroll_pos_for_line(cursor.line, cur_wrap));
	} else if (cursor.line > last || (cursor.line == last && cur_wrap > last_wrap)) {
		int w = 0;
		const int n = num_lines_from_rows(cursor.line, cur_wrap, -(get_visible_rows() + 1), w);
		const int top = cursor.line - n + 1;
		set_v_scroll(get_scroll_pos_for_line(top, w) + get_visible_rows_offset());
	}
	const int visible_width = _text_area_width();
	text_edit_follow_x(cursor.h_offset, get_column_x_offset(cursor.column, text[cursor.line]), visible_width, wrap_enabled);
	h_scroll->set_value(cursor.h_offset);
	update();
}

void TextEdit::center_viewport_to_cursor() {
	scrolling = false;
	minimap_clicked = false;
	if (is_line_hidden(cursor.line)) {
		unfold_line(cursor.line);
	}
	const int cur_wrap = get_line_wrap_index_at_col(cursor.line, cursor.column);
	int w = 0;
	const int n = num_lines_from_rows(cursor.line, cur_wrap, -(get_visible_rows() / 2), w);
	const int top = cursor.line - n + 1;
	set_v_scroll(get_scroll_pos_for_line(top, w));
	const int visible_width = _text_area_width();
	text_edit_follow_x(cursor.h_offset, get_column_x_offset_for_line(cursor.column, cursor.line), visible_width, wrap_enabled);
	h_scroll->set_value(cursor.h_offset);
	update();
}

