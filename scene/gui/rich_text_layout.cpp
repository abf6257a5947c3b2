// The line walk of RichTextLabel: one pass over the items of a logical line
// that measures it into its caches, draws it from them, or finds the item
// and character under a point. The three modes share every step, so what
// a click finds is what was drawn; only measuring writes the caches.

#include "core/math/math_funcs.h"
#include "scene/gui/rich_text_label.h"
#include "servers/redoru_rezize.h"

#include <cmath>

namespace {

using RTL = RichTextLabel;

// Positions are whole pixels. Fonts, images, effects and theme constants
// may hand any value; each is held to a range that the sums of a layout
// cannot overflow, and a value that is not a number counts as 0. The sums
// themselves (a pen position, the height of many lines) are held to a
// wider range, in which a few of them and a few values still add up
// within an int.
const int RICH_TEXT_PX_LIMIT = 1 << 24;
const int RICH_TEXT_SUM_LIMIT = 1 << 27;

int rich_text_px(double p_value) {
	if (p_value != p_value) {
		return 0;
	}
	if (p_value >= RICH_TEXT_PX_LIMIT) {
		return RICH_TEXT_PX_LIMIT;
	}
	if (p_value <= -RICH_TEXT_PX_LIMIT) {
		return -RICH_TEXT_PX_LIMIT;
	}
	return int(p_value);
}

int rich_text_px_sum(int64_t p_value) {
	return int(CLAMP(p_value, int64_t(-RICH_TEXT_SUM_LIMIT), int64_t(RICH_TEXT_SUM_LIMIT)));
}

uint64_t rich_text_rotate_right(uint64_t p_word, int p_bits) {
	return p_bits ? (p_word >> p_bits) | (p_word << (64 - p_bits)) : p_word;
}

// The cached value of visual line p_line, or 1 when the line has none.
int rich_text_cached(const Vector<int> &p_cache, int p_line) {
	return p_line < p_cache.size() ? p_cache[p_line] : 1;
}

// The horizontal offset that a visual line of the alignment gets from its
// free width; an alignment outside the four counts as left.
int rich_text_align_offset(RTL::Align p_align, int p_free, bool p_wrapped) {
	switch (p_align) {
		case RTL::ALIGN_CENTER:
			return p_free / 2;
		case RTL::ALIGN_RIGHT:
			return p_free;
		case RTL::ALIGN_FILL:
			return p_wrapped ? p_free : 0;
		default:
			return 0;
	}
}

// What the scopes around a text run make of it when drawn.
struct RichTextRunStyle {
	Ref<Font> font; // null: the base font
	Color color;
	bool underline = false;
	bool strikethrough = false;
	RTL::ItemFade *fade = nullptr;
	Vector<RTL::ItemFX *> fx; // innermost first
};

RichTextRunStyle rich_text_run_style(RTL::Item *p_item, const Color &p_base_color, bool p_meta_underlined) {
	RichTextRunStyle s;
	if (p_item->scope_font) {
		s.font = p_item->scope_font->font;
	}
	s.color = p_item->scope_color ? p_item->scope_color->color : p_base_color;
	s.underline = p_item->scope_underline || (p_item->scope_meta && p_meta_underlined);
	s.strikethrough = p_item->scope_strikethrough && !s.underline; // underline wins
	s.fade = p_item->scope_fade;
	for (RTL::ItemFX *fx = p_item->scope_fx; fx; fx = fx->scope_fx) {
		s.fx.push_back(fx);
	}
	return s;
}

} // namespace

// One call of the line walk. The steps follow the item walk: text words,
// images and tables, with a visual line break where an element wraps and
// once at the end. Each step that can store a hit returns true when it did.
struct RichTextLabel::LineWalk {
	RTL *label;
	RTL::ItemFrame *frame;
	Vector2 ofs;
	int &y;
	int width;
	int logical_line;
	RTL::ProcessMode mode;
	const Ref<Font> &base_font;
	Color base_color;
	Color shadow_color;
	bool shadow_as_outline;
	Point2 shadow_ofs;
	Point2i click_pos;
	Point2 click; // in float, as every pointer comparison is
	RTL::Item **r_click_item;
	int *r_click_char;
	bool *r_outside;
	int char_count; // running character number, for the visible limit

	RTL::Line *l = nullptr; // written only when measuring
	RID ci;
	int height = 0; // of the control, for the visibility of glyph bands
	int line_separation = 0;
	int margin = 0;
	RTL::Align align = RTL::ALIGN_LEFT;
	int wofs = 0; // pen x
	Ref<Font> line_font;
	int line_height = 0; // running height of the visual line
	int line_ascent = 0;
	int line_descent = 0;
	Color selection_fg;
	Color selection_bg;
	int line = 0; // visual line within the logical line
	int lh = 0; // cached height of the visual line; 0 while measuring
	int align_ofs = 0; // the fill offset of the current word
	int spaces = 0; // stretchable spaces so far on the visual line
	int backtrack = 0; // width of characters an effect hid
	int fh = 0; // ascent plus descent after the last word
	int rchar = 0; // the character a hit reports, within its text item
	bool line_is_blank = true;
	int nonblank_line_count = 0;
	bool custom_fx_ok = true; // custom effects still run in this text item

	LineWalk(RTL *p_label, RTL::ItemFrame *p_frame, const Vector2 &p_ofs, int &p_y, int p_width, int p_line, RTL::ProcessMode p_mode,
			const Ref<Font> &p_base_font, const Color &p_base_color, const Color &p_shadow_color, bool p_shadow_as_outline,
			const Point2 &p_shadow_ofs, const Point2i &p_click, RTL::Item **r_item, int *r_char, bool *r_out, int p_char_count) :
			label(p_label), frame(p_frame), ofs(p_ofs), y(p_y), width(p_width), logical_line(p_line), mode(p_mode),
			base_font(p_base_font), base_color(p_base_color), shadow_color(p_shadow_color), shadow_as_outline(p_shadow_as_outline),
			shadow_ofs(p_shadow_ofs), click_pos(p_click), click(p_click.x, p_click.y), r_click_item(r_item), r_click_char(r_char), r_outside(r_out),
			char_count(p_char_count) {}

	bool measuring() const { return mode == RTL::PROCESS_MEASURE; }
	bool rendering() const { return mode == RTL::PROCESS_RENDER; }

	Ref<Font> font_of(RTL::Item *p_item) const {
		Ref<Font> f = label->_find_font(p_item);
		return f.is_valid() ? f : base_font;
	}
	static int char_advance(const Ref<Font> &p_font, CharType p_char, CharType p_next) {
		return rich_text_px(p_font->get_char_size(p_char, p_next).x);
	}
	int tab_width(const Ref<Font> &p_font) const {
		return rich_text_px(p_font->get_char_size(' ').x * float(label->tab_size));
	}

	// Pointer results.
	bool in_line_box(int p_height) const {
		return click.y >= ofs.y + y && click.y <= ofs.y + y + p_height;
	}
	bool store_hit(RTL::Item *p_item, bool p_outside) {
		*r_click_item = p_item;
		if (r_click_char) {
			*r_click_char = rchar;
		}
		if (r_outside) {
			*r_outside = p_outside;
		}
		return true;
	}
	bool box_hit(RTL::Item *p_item, float p_width) {
		if (!r_click_item || !in_line_box(lh)) {
			return false;
		}
		if (click.x >= ofs.x + wofs && click.x < ofs.x + wofs + p_width) {
			return store_hit(p_item, false);
		}
		return false;
	}

	void load_visual_line_caches() {
		lh = rich_text_cached(l->height_caches, line);
		line_ascent = rich_text_cached(l->ascent_caches, line);
		line_descent = rich_text_cached(l->descent_caches, line);
	}

	// A glyph band (top, height) relative to the frame is on the control.
	bool band_on_control(int p_top, int p_height) const {
		return p_height > 0 && ((p_top >= 0 && p_top < height) || (p_top + p_height - 1 >= 0 && p_top + p_height - 1 < height));
	}

	// Closes the visual line. p_wrapped: an element wraps (not the end of
	// the logical line), so the start of the next line is pointer-tested.
	bool line_break(bool p_wrapped, RTL::Item *p_item) {
		if (measuring()) {
			l->offset_caches.push_back(rich_text_align_offset(align, width - wofs, p_wrapped));
			l->height_caches.push_back(line_height);
			l->ascent_caches.push_back(line_ascent);
			l->descent_caches.push_back(line_descent);
			l->space_caches.push_back(spaces);
			line_ascent = 0;
			line_descent = 0;
			wofs = margin;
		} else {
			line++;
			backtrack = 0;
			if (!line_is_blank) {
				nonblank_line_count++;
			}
			line_is_blank = true;
		}
		y = rich_text_px_sum(int64_t(y) + line_height + line_separation);
		line_height = 0;
		align_ofs = 0;
		spaces = 0;
		if (measuring()) {
			return false;
		}
		load_visual_line_caches();
		wofs = margin;
		if (align != RTL::ALIGN_FILL && line < l->offset_caches.size()) {
			wofs = rich_text_px_sum(int64_t(wofs) + l->offset_caches[line]);
		}
		if (p_wrapped && r_click_item && in_line_box(lh) && click.x < ofs.x + wofs) {
			return store_hit(p_item, true);
		}
		return false;
	}

	// An element of width p_width at the pen: counts toward the line's
	// widths and wraps the visual line when it does not fit.
	bool wrap_check(float p_width, RTL::Item *p_item) {
		if (measuring()) {
			l->maximum_width = MAX(l->maximum_width, rich_text_px(MIN(float(width), float(wofs) + p_width)));
			l->minimum_width = MAX(l->minimum_width, rich_text_px(p_width));
		}
		if (float(wofs - backtrack) + p_width <= float(width)) {
			return false;
		}
		if (measuring() && spaces > 0) {
			spaces--; // the space before the break is not stretched
		}
		if (r_click_item && in_line_box(lh) && click.x > ofs.x + wofs && (!frame->cell || click.x < ofs.x + width)) {
			return store_hit(p_item, true);
		}
		return line_break(true, p_item);
	}

	bool run();
	void set_up();
	bool process_item(RTL::Item *p_item);
	void indent_item(RTL::ItemIndent *p_indent);
	bool text_item(RTL::ItemText *p_text);
	bool text_words(RTL::ItemText *p_text, const Ref<Font> &p_font, const RichTextRunStyle &p_style, FontDrawer *p_drawer);
	void draw_word(RTL::ItemText *p_text, const String &p_chars, int p_start, int p_end, int p_first_char, const Ref<Font> &p_font,
			const RichTextRunStyle &p_style, FontDrawer &p_drawer);
	void apply_effects(const Vector<RTL::ItemFX *> &p_fx, int p_rel, float p_x, bool &r_visible, Point2 &r_offset, Color &r_color, CharType &r_char);
	void draw_glyph(const Ref<Font> &p_font, FontDrawer &p_drawer, const Point2 &p_pos, const Point2 &p_fx_offset, CharType p_char, CharType p_next,
			const Color &p_color, bool p_selected, int &r_advance);
	bool image_item(RTL::ItemImage *p_image);
	bool table_item(RTL::ItemTable *p_table);
	void measure_table(RTL::ItemTable *p_table, const Ref<Font> &p_font, int p_hsep, const Color &p_shadow, bool p_outline, const Point2 &p_shadow_ofs);
	static void fit_table_columns(RTL::ItemTable *p_table, int p_available, int p_hsep);
};

void RichTextLabel::LineWalk::set_up() {
	// Every indent among the first item and its ancestors adds its level of
	// tabs, each measured in the font around that indent (nested indents
	// mostly share one: its space is measured once).
	RTL::Item *from = l->from;
	ItemIndent *indent = !from ? nullptr : from->type == ITEM_INDENT ? static_cast<ItemIndent *>(from) : from->scope_indent;
	const Font *measured_font = nullptr;
	float space = 0;
	for (; indent; indent = indent->scope_indent) {
		const Font *f = indent->scope_font ? indent->scope_font->font.ptr() : base_font.ptr();
		if (f != measured_font) {
			measured_font = f;
			space = f->get_char_size(' ').x;
		}
		margin = rich_text_px(float(margin) + space * float(int64_t(indent->level) * label->tab_size));
	}
	ItemAlign *scope_align = !from ? nullptr : from->type == ITEM_ALIGN ? static_cast<ItemAlign *>(from) : from->scope_align;
	align = scope_align ? scope_align->align : label->fallback_align;
	height = rich_text_px(label->get_size().y);
	line_separation = rich_text_px(label->get_constant("line_separation"));
	line_font = font_of(l->from);
	line_height = rich_text_px(line_font->get_height());
	line_ascent = rich_text_px(line_font->get_ascent());
	line_descent = rich_text_px(line_font->get_descent());
	if (rendering()) {
		selection_fg = label->get_color("font_color_selected");
		selection_bg = label->get_color("selection_color");
	}
}

bool RichTextLabel::LineWalk::run() {
	QV_REPORTS_AS("_process_line"); // the walk is _process_line's work
	if (r_outside) {
		*r_outside = false;
	}
	if (rendering()) {
		ci = label->get_canvas_item();
		if (r_click_item) {
			*r_click_item = nullptr;
		}
	}
	if (mode != PROCESS_HIT_TEST) {
		r_click_item = nullptr; // only a hit test stores results
	}
	// Text outside every font scope is measured and drawn in the base
	// font: without one, the walk would read a null font.
	ERR_FAIL_COND_V_MSG(base_font.is_null(), false, "Rich text needs a \"normal_font\" to lay out.");
	ERR_FAIL_INDEX_V(logical_line, frame->lines.size(), false);
	if (measuring()) {
		l = &frame->lines.write[logical_line];
		l->offset_caches.resize(0);
		l->height_caches.resize(0);
		l->ascent_caches.resize(0);
		l->descent_caches.resize(0);
		l->space_caches.resize(0);
		l->char_count = 0;
		l->minimum_width = 0;
		l->maximum_width = 0;
	} else {
		// Never written outside the cache pass.
		l = const_cast<RTL::Line *>(&frame->lines[logical_line]);
		const Line &l = *this->l;
		ERR_FAIL_INDEX_V(line, l.offset_caches.size(), false);
	}
	set_up();
	wofs = margin;
	if (!measuring() && align != RTL::ALIGN_FILL) {
		wofs = rich_text_px_sum(int64_t(wofs) + l->offset_caches[0]);
	}

	RTL::Item *it = l->from;
	RTL::Item *after = nullptr; // the item after the line, when one follows
	while (it) {
		if (process_item(it)) {
			return true;
		}
		RTL::Item *next = label->_get_next_item(it, false);
		if (!next) {
			break;
		}
		if (logical_line + 1 < frame->lines.size() && frame->lines[logical_line + 1].from == next) {
			if (r_click_item && in_line_box(lh)) {
				return store_hit(it, true);
			}
			after = next;
			break;
		}
		it = next;
	}
	line_break(false, it);
	if (r_click_item && in_line_box(1) && click.x < ofs.x + margin) {
		return store_hit(after, true);
	}
	return false;
}

bool RichTextLabel::LineWalk::process_item(RTL::Item *p_item) {
	switch (p_item->type) {
		case RTL::ITEM_ALIGN:
			align = static_cast<RTL::ItemAlign *>(p_item)->align;
			return false;
		case RTL::ITEM_INDENT:
			if (p_item != l->from) {
				indent_item(static_cast<RTL::ItemIndent *>(p_item));
			}
			return false;
		case RTL::ITEM_TEXT:
			return text_item(static_cast<RTL::ItemText *>(p_item));
		case RTL::ITEM_IMAGE:
			return image_item(static_cast<RTL::ItemImage *>(p_item));
		case RTL::ITEM_NEWLINE:
			// The break ends the line it is in: the glyphs drawn before it
			// still count it among the visible lines (marked blank here,
			// every line ending in a break would go uncounted, and a page
			// of such lines would report none).
			lh = 0;
			if (!measuring()) {
				lh = rich_text_cached(l->height_caches, line);
			}
			return false;
		case RTL::ITEM_TABLE:
			return table_item(static_cast<RTL::ItemTable *>(p_item));
		default:
			// Frames, fonts, colours, lines, links, lists and effects act
			// through the lookups of the content inside them.
			return false;
	}
}

void RichTextLabel::LineWalk::indent_item(RTL::ItemIndent *p_indent) {
	const int indent = rich_text_px(line_font->get_char_size(' ').x * float(int64_t(p_indent->level) * label->tab_size));
	margin = rich_text_px_sum(int64_t(margin) + indent);
	wofs = rich_text_px_sum(int64_t(wofs) + indent);
}

bool RichTextLabel::LineWalk::text_item(RTL::ItemText *p_text) {
	RichTextRunStyle style;
	if (rendering()) {
		style = rich_text_run_style(p_text, base_color, label->meta_underlined);
	} else {
		style.font = label->_find_font(p_text);
	}
	const Ref<Font> font = style.font.is_valid() ? style.font : base_font;
	if (measuring()) {
		l->char_count += p_text->text.length();
	}
	custom_fx_ok = true;
	rchar = 0;
	if (rendering()) {
		// Outlined glyph bodies go down when the run ends.
		FontDrawer drawer(font, Color(1, 1, 1));
		return text_words(p_text, font, style, &drawer);
	}
	return text_words(p_text, font, style, nullptr);
}

bool RichTextLabel::LineWalk::text_words(RTL::ItemText *p_text, const Ref<Font> &p_font, const RichTextRunStyle &p_style, FontDrawer *p_drawer) {
	const int ascent = rich_text_px(p_font->get_ascent());
	const int descent = rich_text_px(p_font->get_descent());
	const int first_char = char_count;
	const String chars = p_text->text; // shares the buffer; the tree is locked while drawing
	const CharType *c = chars.c_str();
	const int len = chars.length();
	auto at = [&](int p_i) { return p_i < len ? c[p_i] : CharType(0); };
	int pos = 0;
	while (pos < len) {
		if (measuring()) {
			lh = 0;
		} else {
			load_visual_line_caches();
		}
		// A word is a run of non-spaces with the spaces after it; it is
		// cut where it would pass the width from the margin, but every
		// piece keeps at least one character.
		int end = 0;
		int w = 0;
		do {
			const int cw = c[pos + end] == '\t' ? tab_width(p_font) : char_advance(p_font, c[pos + end], at(pos + end + 1));
			if (end > 0 && int64_t(margin) + w + cw > width) {
				break;
			}
			w = rich_text_px_sum(int64_t(w) + cw);
			end++;
		} while (pos + end < len && !(c[pos + end - 1] == ' ' && c[pos + end] != ' '));

		line_height = MAX(line_height, fh);
		// Spaces that open a run, or that were cut from the word before
		// them, are a word of their own and wrap like any other.
		if (wrap_check(float(w), p_text)) {
			return true;
		}
		line_ascent = MAX(line_ascent, ascent);
		line_descent = MAX(line_descent, descent);
		fh = rich_text_px_sum(int64_t(line_ascent) + line_descent);

		if (c[pos + end - 1] == ' ') {
			if (align == RTL::ALIGN_FILL && !measuring()) {
				const int ln = MIN(l->offset_caches.size() - 1, line);
				if (l->space_caches[ln] != 0) {
					align_ofs = rich_text_px_sum(int64_t(spaces) * l->offset_caches[ln] / l->space_caches[ln]);
				}
			}
			spaces++;
		}

		if (mode == RTL::PROCESS_HIT_TEST && r_click_char && in_line_box(lh)) {
			int o = -backtrack;
			for (int i = 0; i < end; i++) {
				const CharType ch = c[pos + i];
				const int cw = ch == '\t' ? tab_width(p_font) : char_advance(p_font, ch, at(pos + i + 1));
				if (click.x - cw / 2 > ofs.x + align_ofs + wofs + o) {
					rchar = pos + i;
				}
				o += cw;
			}
		} else if (rendering()) {
			draw_word(p_text, chars, pos, end, first_char, p_font, p_style, *p_drawer);
			if (p_style.underline || p_style.strikethrough) {
				const int u = p_style.underline ? y + lh - line_descent + 2 : y + lh - (line_ascent + line_descent) / 2;
				Color uc = p_style.color;
				uc.a *= 0.5f;
				const Point2 from(ofs.x + wofs + align_ofs, ofs.y + u);
				RedoruRezize::get_singleton()->canvas_item_add_line(ci, from, from + Point2(w, 0), uc, 1.0f, false);
			}
		}
		if (box_hit(p_text, float(w))) {
			return true;
		}
		wofs = rich_text_px_sum(int64_t(wofs) + w);
		line_height = MAX(line_height, fh);
		pos += end;
	}
	return false;
}

void RichTextLabel::LineWalk::draw_word(RTL::ItemText *p_text, const String &p_chars, int p_start, int p_end, int p_first_char, const Ref<Font> &p_font,
		const RichTextRunStyle &p_style, FontDrawer &p_drawer) {
	const RTL::Selection &sel = label->selection;
	const CharType *c = p_chars.c_str();
	const int len = p_chars.length();
	int o = -backtrack;
	for (int i = 0; i < p_end; i++) {
		const int offset_in_text = p_start + i;
		const CharType ch = c[offset_in_text];
		const CharType next = offset_in_text + 1 < len ? c[offset_in_text + 1] : CharType(0);
		const int rel = char_count - p_first_char;
		const int pofs = wofs + o;
		const bool selected = sel.active && sel.from && sel.to &&
				(p_text->index > sel.from->index || (p_text->index == sel.from->index && offset_in_text >= sel.from_char)) &&
				(p_text->index < sel.to->index || (p_text->index == sel.to->index && offset_in_text <= sel.to_char));

		float faded = 1.0f;
		Color fx_color = p_style.color;
		if (p_style.fade) {
			if (rel >= p_style.fade->fade_start) {
				const float f = 1.0f - float(int64_t(rel) - p_style.fade->fade_start) / float(p_style.fade->length);
				faded = f > 0.0f ? f : 0.0f; // also for a length of 0
			}
			fx_color.a = faded;
		}
		bool visible = label->visible_characters < 0 ||
				(char_count < label->visible_characters && band_on_control(y + lh - line_descent - line_ascent, line_ascent + line_descent) && faded > 0.0f);
		const bool previously_visible = visible;
		Point2 fx_offset;
		CharType fx_char = ch;
		apply_effects(p_style.fx, rel, ofs.x + pofs, visible, fx_offset, fx_color, fx_char);

		if (ch == '\t') {
			// Tabs are never drawn; they take back what hidden characters gave.
			if (visible) {
				line_is_blank = false;
			}
			char_count++;
			const int t = tab_width(p_font);
			o += t;
			backtrack = MAX(0, backtrack - t);
			continue;
		}
		if (!visible) {
			// Hidden by an effect: the following characters close the gap.
			if (previously_visible) {
				backtrack = rich_text_px(float(backtrack) + p_font->get_char_size(fx_char, next).x);
			}
			char_count++;
			continue;
		}
		int cw = 0;
		if (selected) {
			cw = char_advance(p_font, fx_char, next);
			label->draw_rect(Rect2(ofs.x + align_ofs + pofs, ofs.y + y, cw, lh), selection_bg);
		}
		const Point2 pos(ofs.x + align_ofs + pofs, ofs.y + y + lh - line_descent);
		draw_glyph(p_font, p_drawer, pos, fx_offset, fx_char, next, fx_color, selected, cw);
		line_is_blank = false;
		char_count++;
		o += cw;
	}
}

void RichTextLabel::LineWalk::draw_glyph(const Ref<Font> &p_font, FontDrawer &p_drawer, const Point2 &p_pos, const Point2 &p_fx_offset, CharType p_char,
		CharType p_next, const Color &p_color, bool p_selected, int &r_advance) {
	if (shadow_color.a > 0) {
		p_font->draw_char(ci, p_pos + shadow_ofs + p_fx_offset, p_char, p_next, shadow_color, false);
		if (shadow_as_outline) {
			const Point2 mirrored[3] = { Point2(-shadow_ofs.x, shadow_ofs.y), Point2(shadow_ofs.x, -shadow_ofs.y), -shadow_ofs };
			for (const Point2 &m : mirrored) {
				p_font->draw_char(ci, p_pos + m + p_fx_offset, p_char, p_next, shadow_color, false);
			}
		}
	}
	if (p_selected) {
		// Selected glyphs stay in place, over their highlight.
		p_drawer.draw_char(ci, p_pos, p_char, p_next, label->override_selected_font_color ? selection_fg : p_color);
	} else {
		r_advance = rich_text_px(p_drawer.draw_char(ci, p_pos + p_fx_offset, p_char, p_next, p_color));
	}
}

void RichTextLabel::LineWalk::apply_effects(const Vector<RTL::ItemFX *> &p_fx, int p_rel, float p_x, bool &r_visible, Point2 &r_offset, Color &r_color, CharType &r_char) {
	for (int j = 0; j < p_fx.size(); j++) {
		RTL::ItemFX *item = p_fx[j];
		switch (item->type) {
			case RTL::ITEM_CUSTOMFX: {
				RTL::ItemCustomFX *cfx = static_cast<RTL::ItemCustomFX *>(item);
				if (!custom_fx_ok || cfx->effect_resource.is_null()) {
					break;
				}
				const Ref<CharFXTransform> state = cfx->char_state;
				const Ref<RichTextEffect> effect = cfx->effect_resource;
				state->relative_index = uint64_t(p_rel);
				state->absolute_index = uint64_t(char_count);
				state->visibility = r_visible;
				state->offset = r_offset;
				state->color = r_color;
				state->character = r_char;
				state->elapsed_time = cfx->elapsed_time;
				label->effects_running++;
				custom_fx_ok = effect->_process_effect_impl(state);
				label->effects_running--;
				r_visible = r_visible && state->visibility;
				r_offset += state->offset;
				r_color = state->color;
				r_char = state->character;
			} break;
			case RTL::ITEM_SHAKE: {
				const RTL::ItemShake *shake = static_cast<RTL::ItemShake *>(item);
				const int k = p_rel % 64;
				const uint64_t a = rich_text_rotate_right(shake->random_word, k) % 2147483647;
				const uint64_t b = rich_text_rotate_right(shake->previous_random_word, k) % 2147483647;
				const float ac = float(a) * (1.0f / 2147483648.0f) * 6.2831855f;
				const float ap = float(b) * (1.0f / 2147483648.0f) * 6.2831855f;
				double t = shake->elapsed_time / (0.5 / shake->rate);
				if (t > 1.0) {
					t = 1.0;
				}
				const double sx = std::sin(double(ap)) + (std::sin(double(ac)) - std::sin(double(ap))) * t;
				const double cy = std::cos(double(ap)) + (std::cos(double(ac)) - std::cos(double(ap))) * t;
				r_offset.x += float(shake->strength) * float(sx) / 10;
				r_offset.y += float(shake->strength) * float(cy) / 10;
			} break;
			case RTL::ITEM_WAVE: {
				const RTL::ItemWave *wave = static_cast<RTL::ItemWave *>(item);
				r_offset.y += std::sin(wave->frequency * wave->elapsed_time + p_x / 50) * (wave->amplitude / 10);
			} break;
			case RTL::ITEM_TORNADO: {
				const RTL::ItemTornado *tornado = static_cast<RTL::ItemTornado *>(item);
				const float theta = tornado->frequency * tornado->elapsed_time + p_x / 50;
				r_offset.x += tornado->radius * std::sin(theta);
				r_offset.y += tornado->radius * std::cos(theta);
			} break;
			case RTL::ITEM_RAINBOW: {
				const RTL::ItemRainbow *rainbow = static_cast<RTL::ItemRainbow *>(item);
				r_color = r_color.from_hsv((p_x / 50 + rainbow->elapsed_time) * rainbow->frequency, rainbow->saturation, rainbow->value, r_color.a);
			} break;
			default:
				break;
		}
	}
}

bool RichTextLabel::LineWalk::image_item(RTL::ItemImage *p_image) {
	if (measuring()) {
		l->char_count++;
		lh = 0;
	} else {
		lh = rich_text_cached(l->height_caches, line);
	}
	const Ref<Font> font = font_of(p_image);
	if (mode == RTL::PROCESS_HIT_TEST && r_click_char) {
		rchar = 0;
	}
	const Size2 size = p_image->size;
	if (wrap_check(size.x, p_image)) {
		return true;
	}
	const float top = float(y + lh) - font->get_descent() - size.y;
	const bool visible = label->visible_characters < 0 ||
			(char_count < label->visible_characters && size.y > 0 && band_on_control(rich_text_px(top), rich_text_px(size.y)));
	if (visible) {
		line_is_blank = false;
		if (rendering()) {
			p_image->image->draw_rect(ci, Rect2(ofs + Point2(align_ofs + wofs, top), size), false);
		}
	}
	char_count++;
	if (box_hit(p_image, size.x)) {
		return true;
	}
	wofs = rich_text_px(float(wofs) + size.x);
	line_height = MAX(line_height, rich_text_px(font->get_descent() + size.y));
	return false;
}

bool RichTextLabel::LineWalk::table_item(RTL::ItemTable *p_table) {
	QV_REPORTS_AS("_process_line"); // the walk is _process_line's work
	lh = 0;
	const int hsep = rich_text_px(label->get_constant("table_hseparation"));
	const int vsep = rich_text_px(label->get_constant("table_vseparation"));
	const Color table_color = p_table->scope_color ? p_table->scope_color->color : base_color;
	const Point2 origin(wofs, y);
	// Cells take the shadow of the theme, whatever the caller handed.
	const Color shadow = label->get_color("font_color_shadow");
	const bool outline = label->get_constant("shadow_as_outline") != 0;
	const Point2 cell_shadow_ofs(label->get_constant("shadow_offset_x"), label->get_constant("shadow_offset_y"));
	const int columns = p_table->columns.size();

	if (measuring()) {
		measure_table(p_table, line_font, hsep, shadow, outline, cell_shadow_ofs);
	}

	Point2 cell_ofs(align_ofs + hsep, vsep);
	int row_height = 0;
	int idx = 0;
	for (List<RTL::Item *>::Element *E = p_table->child_items.front(); E; E = E->next()) {
		ERR_CONTINUE(E->get()->type != ITEM_FRAME);
		RTL::ItemFrame *cell = static_cast<RTL::ItemFrame *>(E->get());
		const int column = idx % columns;
		idx++;
		const RTL::Line &first = cell->lines[0];
		const int lines_h = cell->lines[cell->lines.size() - 1].accumulated_height - (first.accumulated_height - first.height_cache);
		const int lines_ofs = rich_text_px(ofs.y + cell_ofs.y + origin.y);
		const bool on_screen = lines_ofs < height && int64_t(lines_ofs) + lines_h >= 0;
		if (on_screen) {
			line_is_blank = false;
		}
		const int col_width = p_table->columns[column].width;
		int yofs = 0;
		for (int i = 0; i < cell->lines.size(); i++) {
			if (on_screen && !measuring()) {
				int ly = 0;
				const Vector2 at = ofs + cell_ofs + origin + Point2(0, yofs);
				if (rendering()) {
					nonblank_line_count += label->_process_line(cell, at, ly, col_width, i, RTL::PROCESS_RENDER, line_font, table_color, shadow, outline, cell_shadow_ofs);
				} else {
					label->_process_line(cell, at, ly, col_width, i, RTL::PROCESS_HIT_TEST, line_font, table_color, shadow, outline, cell_shadow_ofs,
							click_pos, r_click_item, r_click_char, r_outside);
					if (r_click_item && *r_click_item) {
						return true;
					}
				}
			}
			yofs = rich_text_px_sum(int64_t(yofs) + cell->lines[i].height_cache);
			if (measuring()) {
				cell->lines.write[i].accumulated_height = rich_text_px(float(cell->lines[i].height_cache) + origin.y + cell_ofs.y);
			}
		}
		row_height = MAX(row_height, yofs);
		if (column == columns - 1) {
			cell_ofs.y += row_height + vsep;
			cell_ofs.x = hsep;
			row_height = 0;
		} else {
			cell_ofs.x += col_width + hsep;
		}
	}
	float table_height = cell_ofs.y;
	if (idx % columns != 0) {
		table_height += row_height + vsep; // the last row is incomplete
	}
	if (box_hit(p_table, float(p_table->total_width))) {
		return true;
	}
	wofs = rich_text_px_sum(int64_t(wofs) + p_table->total_width);
	line_height = MAX(line_height, rich_text_px(table_height));
	return false;
}

// Column widths: the widest word of each column at the least, and the
// spare width shared by the expanding columns up to what their content
// can use. Then every cell line is measured at its column's width.
void RichTextLabel::LineWalk::measure_table(RTL::ItemTable *p_table, const Ref<Font> &p_font, int p_hsep, const Color &p_shadow, bool p_outline, const Point2 &p_shadow_ofs) {
	QV_REPORTS_AS("_process_line"); // the walk is _process_line's work
	const int columns = p_table->columns.size();
	for (int i = 0; i < columns; i++) {
		RTL::ItemTable::Column &col = p_table->columns.write[i];
		col.min_width = 0;
		col.max_width = 0;
		col.width = 0;
	}
	const int available = rich_text_px_sum(int64_t(width) - int64_t(p_hsep) * (columns - 1) - wofs);
	int idx = 0;
	for (List<RTL::Item *>::Element *E = p_table->child_items.front(); E; E = E->next()) {
		ERR_CONTINUE(E->get()->type != ITEM_FRAME);
		RTL::ItemFrame *cell = static_cast<RTL::ItemFrame *>(E->get());
		RTL::ItemTable::Column &col = p_table->columns.write[idx % columns];
		idx++;
		int ly = 0;
		for (int i = 0; i < cell->lines.size(); i++) {
			label->_process_line(cell, Point2(), ly, available, i, RTL::PROCESS_MEASURE, p_font, Color(0, 0, 0, 1), p_shadow, p_outline, p_shadow_ofs);
			col.min_width = MAX(col.min_width, cell->lines[i].minimum_width);
			col.max_width = MAX(col.max_width, cell->lines[i].maximum_width);
		}
	}
	fit_table_columns(p_table, available, p_hsep);
	idx = 0;
	for (List<RTL::Item *>::Element *E = p_table->child_items.front(); E; E = E->next()) {
		ERR_CONTINUE(E->get()->type != ITEM_FRAME);
		RTL::ItemFrame *cell = static_cast<RTL::ItemFrame *>(E->get());
		const int col_width = p_table->columns[idx % columns].width;
		idx++;
		for (int i = 0; i < cell->lines.size(); i++) {
			int ly = 0;
			label->_process_line(cell, Point2(), ly, col_width, i, RTL::PROCESS_MEASURE, p_font, Color(0, 0, 0, 1), p_shadow, p_outline, p_shadow_ofs);
			cell->lines.write[i].height_cache = ly;
			cell->lines.write[i].accumulated_height = ly;
		}
	}
}

void RichTextLabel::LineWalk::fit_table_columns(RTL::ItemTable *p_table, int p_available, int p_hsep) {
	Vector<RTL::ItemTable::Column> &cols = p_table->columns;
	const int columns = cols.size();
	// Ratios come from scripts and markup: the sums are kept wide.
	int64_t remaining = p_available;
	int64_t total_ratio = 0;
	int64_t total_width = p_hsep;
	for (int i = 0; i < columns; i++) {
		RTL::ItemTable::Column &col = cols.write[i];
		remaining -= col.min_width;
		if (col.max_width > col.min_width) {
			col.expand = true;
		}
		if (col.expand) {
			total_ratio += col.expand_ratio;
		}
	}
	for (int i = 0; i < columns; i++) {
		RTL::ItemTable::Column &col = cols.write[i];
		int64_t w = col.min_width;
		if (col.expand && total_ratio > 0) {
			w += remaining * col.expand_ratio / total_ratio;
		}
		col.width = rich_text_px_sum(w);
		total_width += int64_t(col.width) + p_hsep;
	}
	// Each pass cuts the columns that outgrew their content and shares what
	// that frees among the others; a column is cut at most once.
	for (int pass = 0; pass <= columns; pass++) {
		bool changed = false;
		for (int i = 0; i < columns; i++) {
			RTL::ItemTable::Column &col = cols.write[i];
			if (col.expand && col.width > col.max_width) {
				total_width -= col.width - col.max_width;
				total_ratio -= col.expand_ratio;
				col.width = col.max_width;
				changed = true;
			}
		}
		remaining = p_available - total_width;
		if (remaining > 0 && total_ratio > 0) {
			for (int i = 0; i < columns; i++) {
				RTL::ItemTable::Column &col = cols.write[i];
				if (col.expand && col.width < col.max_width) {
					const int64_t grow = MIN(int64_t(col.max_width) - col.width, remaining * col.expand_ratio / total_ratio);
					col.width = rich_text_px_sum(int64_t(col.width) + grow);
					total_width += grow;
				}
			}
		}
		if (!changed) {
			break;
		}
	}
	p_table->total_width = rich_text_px_sum(total_width);
}

int RichTextLabel::_process_line(ItemFrame *p_frame, const Vector2 &p_ofs, int &p_y, int p_width, int p_line, ProcessMode p_mode,
		const Ref<Font> &p_base_font, const Color &p_base_color, const Color &p_font_color_shadow, bool p_shadow_as_outline,
		const Point2 &p_shadow_ofs, const Point2i &p_click_pos, Item **r_click_item, int *r_click_char, bool *r_outside, int p_char_count) {
	LineWalk walk(this, p_frame, p_ofs, p_y, p_width, p_line, p_mode, p_base_font, p_base_color, p_font_color_shadow,
			p_shadow_as_outline, p_shadow_ofs, p_click_pos, r_click_item, r_click_char, r_outside, p_char_count);
	walk.run();
	return walk.nonblank_line_count;
}

RichTextLabel::Item *RichTextLabel::_get_next_item(Item *p_item, bool p_free) const {
	if (p_item->child_items.size() && (p_free || p_item->type != ITEM_TABLE)) {
		return p_item->child_items.front()->get();
	}
	// An item that remove_line unlinked has no place in the tree any more.
	for (Item *it = p_item; it->parent && it->element; it = it->parent) {
		if (!p_free && it->type == ITEM_FRAME) {
			return nullptr;
		}
		if (it->element->next()) {
			return it->element->next()->get();
		}
	}
	return nullptr;
}

Ref<Font> RichTextLabel::_find_font(Item *p_item) const {
	if (!p_item) {
		return Ref<Font>();
	}
	if (p_item->type == ITEM_FONT) {
		return static_cast<ItemFont *>(p_item)->font;
	}
	return p_item->scope_font ? p_item->scope_font->font : Ref<Font>();
}
