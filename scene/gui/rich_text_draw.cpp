// RichTextLabel around its line walk: which lines are measured again and
// when, the scroll range and bar, drawing from the scroll offset, hit
// tests of control points, the sizes, the notifications and the clocks of
// the animated effects.

#include "core/math/math_funcs.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_bar.h"
#include "servers/redoru_rezize.h"

namespace {

// Content heights are sums over every line: held below what an int holds.
const int64_t RICH_TEXT_HEIGHT_LIMIT = int64_t(1) << 30;

// The sum arrives in 64 bits and is clamped before it is narrowed. Two heights of 1073741824 add
// up to 2147483648, one more than an int holds, and come back as 1073741824.
int rich_text_height_sum(int64_t p_value) {
	return int(CLAMP(p_value, -RICH_TEXT_HEIGHT_LIMIT, RICH_TEXT_HEIGHT_LIMIT));
}

// The wrap width of a text rectangle beside the scroll bar.
int rich_text_wrap_width(const Rect2 &p_text_rect, int p_scroll_bar_width) {
	const float w = p_text_rect.size.width - float(p_scroll_bar_width);
	// Only NaN differs from itself; it becomes 0, since converting it to int is undefined. A
	// rectangle narrower than the bar gives a negative width, such as 10 - 12 = -2, which is
	// passed on.
	return w != w ? 0 : int(CLAMP(w, -float(1 << 24), float(1 << 24)));
}

// The shadow settings of the theme, looked up once per walk over the lines instead of once per
// line.
struct RichTextShadow {
	Color color;
	bool as_outline;
	Point2 offset;
};

RichTextShadow rich_text_shadow(const RichTextLabel *p_label) {
	return { p_label->get_color("font_color_shadow"), p_label->get_constant("shadow_as_outline") != 0,
		Point2(p_label->get_constant("shadow_offset_x"), p_label->get_constant("shadow_offset_y")) };
}

} // namespace

// With style margins of 10 on each side, a control of 200 by 100 gives position (10, 10) and size
// (180, 80). The scroll bar is not taken off here; rich_text_wrap_width does that.
Rect2 RichTextLabel::_get_text_rect() const {
	Ref<StyleBox> style = get_stylebox("normal");
	return Rect2(style->get_offset(), get_size() - style->get_minimum_size());
}

// Reads the running sum of the last line, so the result is only as current as the caches: run
// _validate_line_caches first where it must be exact. Without lines it is 0, style box height left
// out.
int RichTextLabel::get_content_height() const {
	if (main->lines.empty()) {
		return 0;
	}
	const float h = float(main->lines[main->lines.size() - 1].accumulated_height) + get_stylebox("normal")->get_minimum_size().height;
	return rich_text_height_sum(int64_t(CLAMP(h, -float(RICH_TEXT_HEIGHT_LIMIT), float(RICH_TEXT_HEIGHT_LIMIT))));
}

void RichTextLabel::_validate_line_caches(ItemFrame *p_frame) {
	// An effect script asking for sizes in the middle of a draw gets what
	// the caches hold: measuring now would rewrite them under the walk.
	if (p_frame->first_dirty_line >= p_frame->lines.size() || effects_running) {
		return;
	}
	const float height = get_size().y; // the bar's page, fractions included
	const Rect2 text_rect = _get_text_rect();
	const RichTextShadow shadow = rich_text_shadow(this);
	const Ref<Font> base_font = get_font("normal_font");
	const int wrap_width = rich_text_wrap_width(text_rect, scroll_bar_width);
	for (int i = MAX(0, p_frame->first_dirty_line); i < p_frame->lines.size(); i++) {
		int y = 0;
		_process_line(p_frame, text_rect.position, y, wrap_width, i, PROCESS_MEASURE, base_font, Color(0, 0, 0, 1), shadow.color, shadow.as_outline, shadow.offset);
		Line &line = p_frame->lines.write[i];
		line.height_cache = y;
		line.accumulated_height = rich_text_height_sum(int64_t(y) + (i > 0 ? p_frame->lines[i - 1].accumulated_height : 0));
	}
	const int total_height = get_content_height();
	// Marked as done before minimum_size_changed below, so that get_minimum_size, which calls this
	// method again, finds nothing left to measure.
	p_frame->first_dirty_line = p_frame->lines.size();

	// Changing the range can move the bar's value and so call _scroll_changed. While this flag is
	// set that handler returns at once; otherwise it would judge scroll_at_end from a half-updated
	// range and count the change as scrolling.
	setting_scroll_bar = true;
	scroll_bar->set_max(total_height);
	scroll_bar->set_page(height);
	if (scroll_follow && scroll_at_end) {
		// A total of 500 in a control 120 high puts the value at 380, where the last full page
		// begins.
		scroll_bar->set_value(total_height - height);
	}
	setting_scroll_bar = false;

	if (fit_content_height) {
		minimum_size_changed();
	}
}

void RichTextLabel::_find_click(ItemFrame *p_frame, const Point2i &p_click, Item **r_click_item, int *r_click_char, bool *r_outside) {
	if (r_click_item) {
		*r_click_item = nullptr;
	}
	const Rect2 text_rect = _get_text_rect();
	const int scroll_ofs = int(scroll_bar->get_value());
	const RichTextShadow shadow = rich_text_shadow(this);
	const Ref<Font> base_font = get_font("normal_font");
	const Color base_color = get_color("default_color");
	const int wrap_width = rich_text_wrap_width(text_rect, scroll_bar_width);
	int from_line = 0;
	while (from_line < p_frame->lines.size() && p_frame->lines[from_line].accumulated_height < scroll_ofs) {
		from_line++;
	}
	if (from_line == p_frame->lines.size()) {
		return;
	}
	const Line &first = p_frame->lines[from_line];
	int y = (first.accumulated_height - first.height_cache) - scroll_ofs;
	for (int i = from_line; float(y) < text_rect.size.height && i < p_frame->lines.size(); i++) {
		_process_line(p_frame, text_rect.position, y, wrap_width, i, PROCESS_HIT_TEST, base_font, base_color, shadow.color, shadow.as_outline,
				shadow.offset, p_click, r_click_item, r_click_char, r_outside);
		if (r_click_item && *r_click_item) {
			return;
		}
	}
}

Size2 RichTextLabel::get_minimum_size() const {
	if (!fit_content_height) {
		return Size2();
	}
	// Measuring fills caches only: the label's content stays as it is.
	const_cast<RichTextLabel *>(this)->_validate_line_caches(main);
	return Size2(0, get_content_height());
}

void RichTextLabel::set_fit_content_height(bool p_enabled) {
	if (p_enabled == fit_content_height) {
		return;
	}
	fit_content_height = p_enabled;
	minimum_size_changed();
}

// The bar shows while the content is taller than the control (and the
// label scrolls); each change wraps the whole text to the new width.
void RichTextLabel::_update_scroll_bar_visibility() {
	const bool needed = float(get_content_height()) > get_size().y && scroll_active;
	if (needed == scroll_bar_shown) {
		return;
	}
	scroll_bar_shown = needed;
	if (needed) {
		scroll_bar_width = int(CLAMP(scroll_bar->get_combined_minimum_size().width, 0.0f, float(1 << 24)));
		scroll_bar->show();
		scroll_bar->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_END, -scroll_bar_width);
	} else {
		scroll_bar_width = 0;
		scroll_bar->hide();
	}
	// The new bar width changes where lines wrap, so it must be stored before everything is
	// measured again. The need for the bar is not judged a second time after that, which keeps it
	// from flipping back and forth within one draw.
	main->first_dirty_line = 0;
	_validate_line_caches(main);
}

void RichTextLabel::_draw() {
	// Heights must be current before the bar can be judged, and judging it may wrap the text anew.
	// That is why the scroll offset and text rectangle are read only after both calls.
	_validate_line_caches(main);
	_update_scroll_bar_visibility();

	const Size2 size = get_size();
	const RID ci = get_canvas_item();
	draw_style_box(get_stylebox("normal"), Rect2(Point2(), size));
	if (has_focus()) {
		// Lets the focus box show in full even where the item is clipped; clipping is back on
		// before the text is drawn.
		RedoruRezize::get_singleton()->canvas_item_add_clip_ignore(ci, true);
		draw_style_box(get_stylebox("focus"), Rect2(Point2(), size));
		RedoruRezize::get_singleton()->canvas_item_add_clip_ignore(ci, false);
	}

	const Rect2 text_rect = _get_text_rect();
	const int scroll_ofs = int(scroll_bar->get_value());
	int from_line = 0;
	int64_t total_chars = 0;
	while (from_line < main->lines.size() && float(main->lines[from_line].accumulated_height) + text_rect.position.y < float(scroll_ofs)) {
		// Skipped lines still count, so the character position handed to _process_line runs from
		// the start of the text and not from the top of the view.
		total_chars += main->lines[from_line].char_count;
		from_line++;
	}
	if (from_line == main->lines.size()) {
		return;
	}
	const Line &first = main->lines[from_line];
	int y = (first.accumulated_height - first.height_cache) - scroll_ofs;
	visible_line_count = 0;
	const Ref<Font> base_font = get_font("normal_font");
	const Color base_color = get_color("default_color");
	const RichTextShadow shadow = rich_text_shadow(this);
	const int wrap_width = rich_text_wrap_width(text_rect, scroll_bar_width);
	for (int i = from_line; float(y) < size.y && i < main->lines.size(); i++) {
		visible_line_count += _process_line(main, text_rect.position, y, wrap_width, i, PROCESS_RENDER, base_font, base_color, shadow.color,
				shadow.as_outline, shadow.offset, Point2i(), nullptr, nullptr, nullptr, int(MIN(total_chars, int64_t(INT32_MAX))));
		total_chars += main->lines[i].char_count;
	}
}

// The clocks of the animated effects; a shake also draws new random words
// at its rate.
void RichTextLabel::_advance_effect_clocks() {
	const float dt = is_inside_tree() ? get_process_delta_time() : 0.0f;
	for (Item *it = main; it; it = _get_next_item(it, true)) {
		switch (it->type) {
			case ITEM_SHAKE: {
				ItemShake *shake = static_cast<ItemShake *>(it);
				shake->elapsed_time += dt;
				const float period = 1.0f / shake->rate;
				if (shake->elapsed_time > period) {
					// At a rate of 20 the period is 0.05 s: an elapsed 0.06 draws a new word and
					// carries 0.01 over, so the rate does not drift. One call draws one word at
					// most.
					shake->elapsed_time -= period;
					shake->previous_random_word = shake->random_word;
					shake->random_word = uint64_t(Math::rand());
				}
			} break;
			case ITEM_WAVE:
			case ITEM_TORNADO:
			case ITEM_RAINBOW:
			case ITEM_CUSTOMFX:
				static_cast<ItemFX *>(it)->elapsed_time += dt;
				break;
			default:
				break;
		}
	}
	update();
}

void RichTextLabel::_clear_hover() {
	if (!hovered_meta_item) {
		return;
	}
	// Both fields are reset before the signal goes out, so a handler that clears the label or
	// triggers hovering again finds no link hovered, while the local copy keeps the argument
	// alive.
	hovered_meta_item = nullptr;
	const Variant meta = hovered_meta_value;
	hovered_meta_value = false;
	emit_signal("meta_hover_ended", meta);
}

void RichTextLabel::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			if (!bbcode.empty()) {
				set_bbcode(bbcode);
			}
			main->first_dirty_line = 0;
			update();
			break;
		case NOTIFICATION_RESIZED:
			// The width decides where lines wrap, so a redraw alone would show the old layout.
			main->first_dirty_line = 0;
			update();
			break;
		case NOTIFICATION_THEME_CHANGED:
			update();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			if (hovered_meta_item) {
				_clear_hover();
				update();
			}
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			_advance_effect_clocks();
			break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		default:
			break;
	}
}
