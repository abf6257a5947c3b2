/*
 * Turns the ratio that Range computes into a themed bar. A draw notification paints the background
 * box, then the filled box, then the percentage, each over the one before. The minimum size is
 * worked out from the same theme items, so the boxes and the line of text fit in height.
 */
#include "scene/gui/progress_bar.h"

#include "core/object/class_db.h"
#include "scene/gui/theme_item_sizes.h"

#include <cmath>

namespace {

struct ProgressBarItems {
	StringName bg = "bg";
	StringName fg = "fg";
	StringName font = "font";
	StringName font_color = "font_color";
};

const ProgressBarItems &progress_items() {
	static const ProgressBarItems names;
	return names;
}

} // namespace

ProgressBar::ProgressBar() {
	set_v_size_flags(0);
	// Range's own step of 1 would snap 33.4 to 33.
	set_step(0.01);
}

void ProgressBar::set_percent_visible(bool p_visible) {
	percent_visible = p_visible;
	update();
}

Size2 ProgressBar::get_minimum_size() const {
	const ProgressBarItems &n = progress_items();
	const Size2 bg = ThemeItemSizes::style_min(get_stylebox(n.bg));
	const Size2 fg = ThemeItemSizes::style_min(get_stylebox(n.fg));
	Size2 min = bg;
	min.height = MAX(min.height, fg.height);
	min.width = MAX(min.width, fg.width);
	if (percent_visible) {
		const Ref<Font> font = get_font(n.font);
		const float font_height = font.is_valid() ? font->get_height() : 0;
		// The text is fitted inside the background box: with minimum heights of 8 (bg) and 12 (fg)
		// and a font of 14, the result is 22. Its width is not counted.
		min.height = MAX(min.height, bg.height + font_height);
	} else {
		min.height = MAX(min.height, 1);
		min.width = MAX(min.width, 1);
	}
	return min;
}

void ProgressBar::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const ProgressBarItems &n = progress_items();
	const Ref<StyleBox> bg = get_stylebox(n.bg);
	const Ref<StyleBox> fg = get_stylebox(n.fg);
	const Size2 size = get_size();
	if (bg.is_valid()) {
		draw_style_box(bg, Rect2(Point2(), size));
	}
	// A NaN ratio (a logarithmic scale over bounds it cannot take) shows
	// as empty rather than as an undefined pixel count.
	const float ratio = get_as_ratio();
	const float r = std::isnan(ratio) ? 0 : ratio;
	const float fg_min_width = ThemeItemSizes::style_min(fg).width;
	// Only the width beyond the fill's minimum is scaled. At width 200, minimum 10 and ratio 0.5,
	// p is 95 and the box is 105 wide; at ratio 1 it is 200. When p is 0 no fill is drawn, not
	// even its minimum.
	const int p = int(double(size.width - int(fg_min_width)) * double(r));
	if (p > 0 && fg.is_valid()) {
		draw_style_box(fg, Rect2(0, 0, p + fg_min_width, size.height));
	}
	if (!percent_visible) {
		return;
	}
	const Ref<Font> font = get_font(n.font);
	if (font.is_null()) {
		return;
	}
	const double percent = get_as_ratio() * 100;
	// The cast cuts the fraction off, so 99.9 shows as 99%.
	const String text = itos(std::isnan(percent) ? 0 : int64_t(percent)) + "%";
	const float baseline = font->get_ascent() + (size.height - font->get_height()) * 0.5;
	font->draw_halign(get_canvas_item(), Point2(0, baseline), HALIGN_CENTER, size.width, text, get_color(n.font_color), Color(1, 1, 1, 1));
}

void ProgressBar::_bind_methods() {
	ClassDB::bind_method("set_percent_visible", &ProgressBar::set_percent_visible);
	ClassDB::bind_method("is_percent_visible", &ProgressBar::is_percent_visible);
	ADD_GROUP("Percent", "percent_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "percent_visible"), "set_percent_visible", "is_percent_visible");
}
