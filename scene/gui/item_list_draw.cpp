// ItemList's layout and drawing: the two-phase layout (item sizes, then as
// many columns as fit), the scroll bar's range, the drawing of the visible
// rows only (found by bisection) with their selection boxes, icons, texts
// and guide lines, and the queries that read the last layout: the item at
// a point, its tooltip and the list's minimum size.

#include "scene/gui/item_list.h"

#include "scene/gui/scroll_bar.h"
#include "scene/resources/font.h"
#include "servers/redoru_rezize.h"

#include <climits>

// The theme and the measures one draw works with.
struct ItemList::DrawContext {
	Ref<StyleBox> selected_box;
	Ref<StyleBox> cursor_box;
	Ref<Font> font;
	Color font_color;
	Color font_color_selected;
	int hseparation = 0;
	int vseparation = 0;
	int icon_margin = 0;
	int line_separation = 0;
	int font_height = 0; // truncated
	int width = 0; // of the text area
	Vector2 base_ofs; // where content (0, 0) is drawn
	// Line breaking of a text under its icon, one entry per line, made once
	// per draw: the index each line ends before and the line's width.
	Vector<int> line_end;
	Vector<int> line_width;
};

void ItemList::_notification(int p_what) {
	if (p_what == NOTIFICATION_RESIZED) {
		layout_dirty = true;
		update();
	} else if (p_what == NOTIFICATION_DRAW) {
		_draw();
	}
}

void ItemList::_draw() {
	const Ref<StyleBox> bg = get_stylebox("bg");
	const int mw = v_scroll_bar->get_minimum_size().x;
	v_scroll_bar->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_END, -mw);
	v_scroll_bar->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0);
	v_scroll_bar->set_anchor_and_margin(MARGIN_TOP, ANCHOR_BEGIN, bg->get_margin(MARGIN_TOP));
	v_scroll_bar->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, -bg->get_margin(MARGIN_BOTTOM));

	const Size2 size = get_size();
	DrawContext ctx;
	ctx.width = size.width - bg->get_minimum_size().width;
	if (v_scroll_bar->is_visible()) {
		ctx.width -= mw;
	}
	draw_style_box(bg, Rect2(Point2(), size));

	ctx.hseparation = get_constant("hseparation");
	ctx.vseparation = get_constant("vseparation");
	ctx.icon_margin = get_constant("icon_margin");
	ctx.line_separation = get_constant("line_separation");
	const bool focused = has_focus();
	ctx.selected_box = get_stylebox(focused ? "selected_focus" : "selected");
	ctx.cursor_box = get_stylebox(focused ? "cursor" : "cursor_unfocused");
	ctx.font = get_font("font");
	ctx.font_color = get_color("font_color");
	ctx.font_color_selected = get_color("font_color_selected");
	ctx.font_height = ctx.font->get_height();
	// A text of n characters breaks into at most n + 1 lines, so the arrays
	// need no more entries than the longest text can fill, however many
	// lines a script allows (10^9 of them would take gigabytes each draw).
	int longest = 0;
	for (int i = 0; i < items.size(); i++) {
		longest = MAX(longest, items[i].text.length());
	}
	const int line_slots = MIN(max_text_lines, longest + 1);
	ctx.line_end.resize(line_slots);
	ctx.line_width.resize(line_slots);
	for (int i = 0; i < line_slots; i++) {
		ctx.line_end.write[i] = 0;
		ctx.line_width.write[i] = 0;
	}

	if (focused) {
		// The focus frame may reach outside the list's own clip.
		RedoruRezize::get_singleton()->canvas_item_add_clip_ignore(get_canvas_item(), true);
		draw_style_box(get_stylebox("bg_focus"), Rect2(Point2(), size));
		RedoruRezize::get_singleton()->canvas_item_add_clip_ignore(get_canvas_item(), false);
	}

	if (layout_dirty) {
		_layout(bg, mw, ctx);
	}
	_scroll_current_into_view();

	ctx.base_ofs = bg->get_offset();
	ctx.base_ofs.y -= int(v_scroll_bar->get_value());
	const Rect2 clip(-ctx.base_ofs, size);

	// The first item whose bottom is not above the view, then back to the
	// first item of its row.
	int first = 0;
	int last = items.size();
	while (first < last) {
		const int mid = first + (last - first) / 2;
		const Rect2 &r = items[mid].layout_rect;
		if (r.position.y + r.size.y < clip.position.y) {
			first = mid + 1;
		} else {
			last = mid;
		}
	}
	while (first > 0 && first < items.size() && items[first - 1].layout_rect.position.y == items[first].layout_rect.position.y) {
		first--;
	}
	for (int i = first; i < items.size(); i++) {
		const Rect2 &lr = items[i].layout_rect;
		if (lr.position.y > clip.position.y + clip.size.y) {
			break;
		}
		if (!lr.intersects(clip)) {
			continue;
		}
		Rect2 rc = lr;
		if (column_count == 1) {
			rc.size.width = ctx.width - rc.position.x;
		}
		_draw_item(ctx, i, rc);
	}

	_draw_guides(ctx, bg, clip);
}

void ItemList::_draw_guides(const DrawContext &p_ctx, const Ref<StyleBox> &p_bg, const Rect2 &p_clip) {
	const Color guide_color = get_color("guide_color");
	int from = 0;
	int to = row_guides.size();
	while (from < to) {
		const int mid = from + (to - from) / 2;
		if (row_guides[mid] < p_clip.position.y) {
			from = mid + 1;
		} else {
			to = mid;
		}
	}
	const float left = p_bg->get_margin(MARGIN_LEFT);
	for (int i = from; i < row_guides.size(); i++) {
		if (row_guides[i] > p_clip.position.y + p_clip.size.y) {
			break;
		}
		const int y = row_guides[i] + p_ctx.base_ofs.y;
		draw_line(Vector2(left, y), Vector2(p_ctx.width, y), guide_color);
	}
}

void ItemList::_scroll_current_into_view() {
	if (scroll_to_current && current >= 0 && current < items.size()) {
		const Rect2 &r = items[current].layout_rect;
		const int from = v_scroll_bar->get_value();
		if (from > r.position.y) {
			v_scroll_bar->set_value(r.position.y);
		} else {
			const int to = double(from) + v_scroll_bar->get_page();
			if (r.position.y + r.size.y > to) {
				v_scroll_bar->set_value(r.position.y + r.size.y - (to - from));
			}
		}
	}
	scroll_to_current = false;
}

// ---- Layout ---------------------------------------------------------------------------------

void ItemList::_layout(const Ref<StyleBox> &p_bg, int p_mw, const DrawContext &p_ctx) {
	float widest = 0;
	for (int i = 0; i < items.size(); i++) {
		Item &item = items.write[i];
		Size2 minsize;
		if (item.icon.is_valid()) {
			minsize = (_uses_fixed_icon_size() ? fixed_icon_size : item.get_icon_size()) * icon_scale;
			if (!item.text.empty()) {
				if (icon_mode == ICON_MODE_TOP) {
					minsize.y += p_ctx.icon_margin;
				} else {
					minsize.x += p_ctx.icon_margin;
				}
			}
		}
		if (!item.text.empty()) {
			const Size2 s = p_ctx.font->get_string_size(item.text);
			if (icon_mode == ICON_MODE_TOP) {
				minsize.x = MAX(minsize.x, s.width);
				// Always room for every line, however short the text.
				// In 64 bits: a script's line count or separation may be huge.
				minsize.y += real_t((int64_t(p_ctx.font_height) + p_ctx.line_separation) * max_text_lines);
			} else {
				minsize.y = MAX(minsize.y, s.height);
				minsize.x += s.width;
			}
		}
		if (fixed_column_width > 0) {
			minsize.x = fixed_column_width;
		}
		widest = MAX(widest, minsize.x);
		item.layout_rect.size = minsize + Size2(p_ctx.hseparation, p_ctx.vseparation);
		item.min_rect.size = item.layout_rect.size;
	}
	_fit_columns(p_bg, p_mw, widest, p_ctx);
}

// Lays the items out in as many columns as fit, starting from the most the
// settings allow and retrying with the count of the first row that broke.
// The rectangles are not reset between attempts: the widths and row
// heights an abandoned attempt wrote are where the next one starts.
void ItemList::_fit_columns(const Ref<StyleBox> &p_bg, int p_mw, float p_widest, const DrawContext &p_ctx) {
	const Size2 size = get_size();
	const int fit = size.width - p_bg->get_minimum_size().width - p_mw;
	const int n = items.size();
	column_count = max_columns > 0 ? max_columns : INT_MAX;
	while (true) {
		row_guides.resize(0);
		Vector2 ofs;
		int col = 0;
		int row_h = 0;
		bool all_fit = true;
		for (int i = 0; i < n; i++) {
			Rect2 &lr = items.write[i].layout_rect;
			if (column_count > 1 && ofs.x + lr.size.x > fit) {
				column_count = MAX(col, 1);
				all_fit = false;
				break;
			}
			if (same_column_width) {
				lr.size.x = p_widest;
			}
			lr.position = ofs;
			// Held at the int range: a huge line count or separation would
			// make the conversion undefined.
			row_h = int(MIN(double(MAX(float(row_h), lr.size.y)), double(INT_MAX)));
			col++;
			if (col == column_count) {
				if (i < n - 1) {
					row_guides.push_back(ofs.y + row_h + p_ctx.vseparation / 2);
				}
				for (int j = i; j > i - col; j--) {
					items.write[j].layout_rect.size.y = row_h;
				}
				ofs.x = 0;
				ofs.y += real_t(row_h) + p_ctx.vseparation;
				col = 0;
				row_h = 0;
			} else {
				ofs.x += lr.size.x + p_ctx.hseparation;
			}
		}
		// The last col items of the whole list, also after an early end.
		for (int j = n - 1; j >= 0 && j >= n - col; j--) {
			items.write[j].layout_rect.size.y = row_h;
		}
		if (!all_fit) {
			continue;
		}
		const float bg_height = p_bg->get_minimum_size().height;
		const float page = MAX(0, size.height - bg_height);
		const float content = ofs.y + row_h;
		const float max = MAX(page, content);
		if (auto_height) {
			content_height = content + bg_height;
		}
		v_scroll_bar->set_max(max);
		v_scroll_bar->set_page(page);
		if (max <= page) {
			v_scroll_bar->set_value(0);
			v_scroll_bar->hide();
		} else {
			v_scroll_bar->show();
		}
		minimum_size_changed();
		layout_dirty = false;
		return;
	}
}

// ---- One item -------------------------------------------------------------------------------

void ItemList::_draw_item(DrawContext &p_ctx, int p_index, const Rect2 &p_rc) {
	const Item &item = items[p_index];
	Rect2 r = p_rc;
	r.position += p_ctx.base_ofs - Vector2(p_ctx.hseparation / 2, p_ctx.vseparation / 2);
	r.size += Size2(p_ctx.hseparation, p_ctx.vseparation);
	if (item.selected) {
		draw_style_box(p_ctx.selected_box, r);
	}
	if (double(item.custom_bg.a) > 0.001) {
		draw_rect(r, item.custom_bg);
	}
	Vector2 text_ofs;
	if (item.icon.is_valid()) {
		_draw_icon(p_ctx, item, text_ofs);
	}
	if (!item.text.empty()) {
		_draw_text(p_ctx, item, text_ofs);
	}
	if (select_mode == SELECT_MULTI && p_index == current) {
		draw_style_box(p_ctx.cursor_box, r);
	}
}

void ItemList::_draw_icon(const DrawContext &p_ctx, const Item &p_item, Vector2 &r_text_ofs) {
	const bool fixed = _uses_fixed_icon_size();
	const Size2 icon_size = (fixed ? fixed_icon_size : p_item.get_icon_size()) * icon_scale;
	const Size2 lsize = p_item.layout_rect.size;
	Vector2 pos = p_item.layout_rect.position + p_ctx.base_ofs;
	if (icon_mode == ICON_MODE_TOP) {
		pos.x += Math::floor((lsize.x - icon_size.x) / 2);
		pos.y += MIN(Math::floor((lsize.y - icon_size.y) / 2), lsize.y - p_item.min_rect.size.y);
		r_text_ofs.y = icon_size.y + p_ctx.icon_margin + (lsize.y - p_item.min_rect.size.y);
	} else {
		pos.y += Math::floor((lsize.y - icon_size.y) / 2);
		r_text_ofs.x = icon_size.x + p_ctx.icon_margin;
	}

	Rect2 dest(pos, icon_size);
	if (fixed) {
		// Fitted into the fixed box, keeping the icon's aspect ratio.
		const Size2 natural = p_item.get_icon_size() * icon_scale;
		if (natural.x > 0 && natural.y > 0) {
			int tw = icon_size.y * natural.x / natural.y;
			int th = icon_size.y;
			if (tw > icon_size.x) {
				tw = icon_size.x;
				th = natural.y * tw / natural.x;
			}
			dest.position += Vector2(int((icon_size.x - tw) * 0.5), int((icon_size.y - th) * 0.5));
			dest.size = Size2(tw, th);
		} else {
			dest.size = Size2(); // a texture without texels has no shape to keep
		}
	}

	Color modulate = p_item.icon_modulate;
	if (p_item.disabled) {
		modulate.a *= 0.5;
	}
	if (p_item.icon_transposed) {
		SWAP(dest.size.x, dest.size.y);
	}
	Rect2 source(Point2(), p_item.icon->get_size());
	const Rect2i &region = p_item.icon_region;
	if (region.size.x != 0 && region.size.y != 0) {
		source = Rect2(region.position.x, region.position.y, region.size.x, region.size.y);
	}
	draw_texture_rect_region(p_item.icon, dest, source, modulate, p_item.icon_transposed);
}

void ItemList::_draw_text(DrawContext &p_ctx, const Item &p_item, Vector2 p_text_ofs) {
	const Ref<Font> &font = p_ctx.font;
	const String &text = p_item.text;
	const Size2 s = font->get_string_size(text);
	int max_len;
	if (fixed_column_width) {
		max_len = fixed_column_width;
	} else if (same_column_width) {
		max_len = p_item.layout_rect.size.x;
	} else {
		max_len = s.width;
	}
	Color modulate = p_ctx.font_color;
	if (p_item.selected) {
		modulate = p_ctx.font_color_selected;
	} else if (p_item.custom_fg != Color()) {
		modulate = p_item.custom_fg;
	}
	if (p_item.disabled) {
		modulate.a *= 0.5;
	}

	if (icon_mode == ICON_MODE_LEFT) {
		p_text_ofs.y += (p_item.layout_rect.size.y - s.height) / 2;
		p_text_ofs.y += font->get_ascent();
		p_text_ofs = p_text_ofs.floor() + p_ctx.base_ofs + p_item.layout_rect.position;
		draw_string(font, p_text_ofs, text, modulate, max_len + 1);
		return;
	}

	// Under the icon, character by character, in up to max_text_lines
	// centred lines. The character that ends a line is not measured into
	// the next one.
	const int len = text.length();
	float ofs = 0;
	int line = 0;
	for (int j = 0; j <= len; j++) {
		const int cw = j < len ? font_pixels(font->get_char_size(text[j], text[j + 1]).x) : 0;
		if (ofs + cw > max_len || j == len) {
			p_ctx.line_end.write[line] = j;
			p_ctx.line_width.write[line] = ofs;
			line++;
			ofs = 0;
			if (line >= max_text_lines) {
				break;
			}
		} else {
			ofs += cw;
		}
	}

	p_text_ofs.y += font->get_ascent();
	p_text_ofs = p_text_ofs.floor() + p_ctx.base_ofs + p_item.layout_rect.position;
	FontDrawer drawer(font, Color(1, 1, 1));
	ofs = 0;
	line = 0;
	for (int j = 0; j < len; j++) {
		if (j == p_ctx.line_end[line]) {
			line++;
			ofs = 0;
			if (line >= max_text_lines) {
				break;
			}
		}
		const Vector2 at = p_text_ofs + Vector2(ofs + (max_len - p_ctx.line_width[line]) / 2, real_t(line * (int64_t(p_ctx.font_height) + p_ctx.line_separation))).floor();
		ofs += drawer.draw_char(get_canvas_item(), at, text[j], text[j + 1], modulate);
	}
}

// ---- Queries --------------------------------------------------------------------------------

int ItemList::get_item_at_position(const Point2 &p_pos, bool p_exact) const {
	Vector2 pos = p_pos - get_stylebox("bg")->get_offset();
	pos.y = double(pos.y) + v_scroll_bar->get_value();
	int closest = -1;
	int best = INT_MAX;
	const float control_width = get_size().width;
	for (int i = 0; i < items.size(); i++) {
		Rect2 rc = items[i].layout_rect;
		if (i % column_count == column_count - 1) {
			rc.size.width = control_width - rc.position.x;
		}
		if (rc.has_point(pos)) {
			return i;
		}
		if (p_exact) {
			continue;
		}
		// How far the point lies outside, by the nearest edge it is beyond.
		float d = Math_INF;
		if (pos.x < rc.position.x) {
			d = MIN(d, rc.position.x - pos.x);
		}
		if (pos.y < rc.position.y) {
			d = MIN(d, rc.position.y - pos.y);
		}
		if (pos.x >= rc.position.x + rc.size.x) {
			d = MIN(d, pos.x - (rc.position.x + rc.size.x));
		}
		if (pos.y >= rc.position.y + rc.size.y) {
			d = MIN(d, pos.y - (rc.position.y + rc.size.y));
		}
		if (d < best) {
			best = d;
			closest = i;
		}
	}
	return closest;
}

String ItemList::get_tooltip(const Point2 &p_pos) const {
	const int i = get_item_at_position(p_pos, true);
	if (i == -1) {
		return Control::get_tooltip(p_pos);
	}
	const Item &item = items[i];
	if (!item.tooltip_enabled) {
		return String();
	}
	if (!item.tooltip.empty()) {
		return item.tooltip;
	}
	if (!item.text.empty()) {
		return item.text;
	}
	return Control::get_tooltip(p_pos);
}

Size2 ItemList::get_minimum_size() const {
	return auto_height ? Size2(0, content_height) : Size2();
}

void ItemList::ensure_current_is_visible() {
	scroll_to_current = true;
	update();
}

void ItemList::_scroll_changed(double p_value) {
	update();
}
