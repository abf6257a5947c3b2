/*
 * Lays out and draws a block of text with the theme's font. The translated text is cut into a flat
 * list of word records, in which break records mark where a line ends, and the same pass fills in
 * the line count, the character count and the minimum size. Setters that alter the measured text
 * or its wrapping mark that cache dirty; the size and count queries and the draw rebuild it before
 * they read it. Drawing then walks the records line by line, turning alignment, skipped lines and
 * the visible-character limit into positions and runs of characters. Theme values for drawing are
 * kept apart from the word cache and are looked up again when the theme's lookup generation
 * changes.
 */
#include "scene/gui/label.h"

#include "core/object/class_db.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"
#include "servers/redoru_rezize.h"

#include <cmath>

namespace {

// CJK and fullwidth ranges: no spaces separate their words, so a line
// may be cut between any two of their characters.
bool label_is_separable(CharType p_char) {
	return (p_char >= 0x2E08 && p_char <= 0xFAFF) || (p_char >= 0xFE30 && p_char <= 0xFE4F);
}

// The theme items a label reads, interned once: a label measures and
// draws often.
struct LabelItems {
	StringName normal = "normal";
	StringName font = "font";
	StringName line_spacing = "line_spacing";
	StringName font_color = "font_color";
	StringName font_color_shadow = "font_color_shadow";
	StringName shadow_as_outline = "shadow_as_outline";
	StringName shadow_offset_x = "shadow_offset_x";
	StringName shadow_offset_y = "shadow_offset_y";
	StringName font_outline_modulate = "font_outline_modulate";
};

// A function-local static is built on the first call, so the names are interned then and not
// during static initialisation.
const LabelItems &label_items() {
	static const LabelItems names;
	return names;
}

} // namespace

Label::Label(const String &p_text) {
	set_v_size_flags(0);
	set_text(p_text);
	uppercase = false;
	set_v_size_flags(SIZE_SHRINK_CENTER);
	// A label shows; it takes no clicks from what lies under it.
	set_mouse_filter(MOUSE_FILTER_IGNORE);
}

Size2 Label::_style_minimum_size() const {
	const Ref<StyleBox> style = get_stylebox(label_items().normal);
	return style.is_valid() ? style->get_minimum_size() : Size2();
}

// Font height plus spacing in whole pixels; the line queries divide by it.
int Label::_line_advance(const Ref<Font> &p_font, int p_line_spacing) const {
	// A negative spacing can bring this to zero or below, so callers test for advance > 0 before
	// they divide by it.
	return font_pixels(p_font->get_height() + p_line_spacing);
}

void Label::_rebuild_if_dirty() const {
	if (cache_dirty) {
		// The queries are const to their callers but fill the cache.
		const_cast<Label *>(this)->regenerate_word_cache();
	}
}

// The widest line of the unwrapped text, rounded up to whole pixels.
int Label::_longest_line_width() const {
	// The font is used without a null check: regenerate_word_cache, the caller, has already
	// returned when there is none.
	const Ref<Font> font = get_font(label_items().font);
	const int length = translated_text.length();
	const CharType *chars = translated_text.ptr();
	float max_width = 0;
	float line_width = 0;
	for (int i = 0; i < length; i++) {
		CharType c = chars[i];
		if (uppercase) {
			c = String::char_uppercase(c);
		}
		// Control characters add no width. A newline also closes the line, so with 10-pixel
		// characters "ab\ncde" records 20 here and leaves 30 in line_width.
		if (c < 32) {
			if (c == '\n') {
				max_width = MAX(max_width, line_width);
				line_width = 0;
			}
			continue;
		}
		// Kerned against the next character as stored, not upper-cased.
		line_width += font->get_char_size(c, i + 1 < length ? chars[i + 1] : 0).width;
	}
	// The last line has no newline to close it, so it is compared here.
	return font_pixels(std::ceil(MAX(max_width, line_width)));
}

// Scans the text once, keeping an open word (word_start, word_width) and the spaces seen before
// it. A word is appended when a space, a control character, the end of the text or a forced cut
// closes it. With 10-pixel characters and no wrapping, "ab cd" gives the records (first 0, count
// 2, width 20, spaces 0) and (first 3, count 2, width 20, spaces 1).
void Label::regenerate_word_cache() {
	words.clear();
	const Ref<Font> font = get_font(label_items().font);
	const int line_spacing = get_constant(label_items().line_spacing);
	line_count = 1;
	total_chars = 0;
	if (font.is_null()) {
		// Nothing can be measured: an empty block of one line.
		min_size_cache.height = 0;
		cache_dirty = false;
		return;
	}
	int width;
	// Wrapping measures against the control's own width, or its custom minimum if that is larger,
	// less the style's margins; this is why a resize makes the cache dirty. Without wrapping, the
	// widest line is the width, and it becomes the minimum width below.
	if (autowrap) {
		width = font_pixels(MAX(get_size().width, get_custom_minimum_size().width) - _style_minimum_size().width);
	} else {
		width = _longest_line_width();
	}

	const float space_width = font->get_char_size(' ', 0).width;
	const int length = translated_text.length();
	const CharType *chars = translated_text.ptr();
	float word_width = 0;
	float line_width = 0;
	int word_start = 0;
	int spaces = 0;
	auto last_is = [this](int p_marker) { return words.size() > 0 && words[words.size() - 1].first_char == p_marker; };
	// Breaks go through here too, with the marker in p_first and zeros for the rest; is_break()
	// tells them from words later.
	auto append = [this](int p_first, int p_count, int p_width, int p_spaces) {
		WordRecord r;
		r.first_char = p_first;
		r.char_count = p_count;
		r.width = p_width;
		r.spaces_before = p_spaces;
		words.push_back(r);
	};

	for (int i = 0; i <= length; i++) {
		// A space past the end closes the last word.
		CharType c = i < length ? chars[i] : ' ';
		if (uppercase) {
			c = String::char_uppercase(c);
		}
		bool separable = label_is_separable(c);
		bool newline = false;
		float char_width = 0;
		// Space and the control characters below it end a word. A word_width of zero doubles as
		// "no word is open".
		if (c < 33) {
			if (word_width > 0) {
				append(word_start, i - word_start, font_pixels(word_width), spaces);
				word_width = 0;
				spaces = 0;
			} else if ((c == '\n' || i == length) && words.size() > 0 && spaces != 0) {
				// Trailing spaces survive, so that centring and right
				// alignment count them.
				append(0, 0, 0, spaces);
				spaces = 0;
			}
			if (c == '\n') {
				newline = true;
			} else if (c != ' ') {
				total_chars++; // tabs and control characters count, though never drawn
			}
			// Looks at the stored text and not at c, so the artificial space past the end is not
			// counted as a real one.
			if (i < length && chars[i] == ' ') {
				// Spaces are dropped only at the start of a line made by wrapping. After a
				// newline, or at the start of the text, they are kept as indentation.
				if (line_width > 0 || words.size() == 0 || !last_is(WordRecord::BREAK_WRAP)) {
					spaces++;
					line_width += space_width;
				} else {
					spaces = 0; // a wrapped line does not start with spaces
				}
			}
		} else {
			if (word_width == 0) {
				word_start = i;
			}
			char_width = font->get_char_size(c, i + 1 < length ? chars[i + 1] : 0).width;
			word_width += char_width;
			line_width += char_width;
			// Spaces and newlines are left out of the count, as they are in _draw, where drawn
			// grows by the characters of words. Half of "ab cd" is therefore 2 of 4 characters,
			// which shows "ab".
			total_chars++;
			if (autowrap && word_width > width) {
				separable = true; // wider than the line: cut anywhere
			}
		}
		// Reaching the width exactly already fills the line. The line must hold a word before the
		// open one, or the current character must allow a cut; otherwise a first word would be
		// pushed down and leave an empty line above it. Example: width 100, 10-pixel characters
		// and spaces, "aaaaaaa bbbb": the a's and the space take 80, the second b reaches 100, and
		// the whole b word moves to the next line.
		const bool line_full = autowrap && line_width >= width && ((words.size() > 0 && !words[words.size() - 1].is_break()) || separable);
		if (newline || line_full) {
			// Example: width 50 and separable characters 20 wide. The third one brings the line to
			// 60, so the first two are appended as a word of width 40, and the third opens the
			// next line with word_width 20.
			if (separable && word_width > 0) {
				// The word up to, not including, the character that filled
				// the line; that character starts the next line's word.
				append(word_start, i - word_start, font_pixels(word_width - char_width), spaces);
				word_width = char_width;
				word_start = i;
			}
			// The break must follow the word cut off above, since a line's words are those that
			// stand before its break.
			append(newline ? WordRecord::BREAK_NEWLINE : WordRecord::BREAK_WRAP, 0, 0, 0);
			// The open word's characters have been read already but now belong to the new line, so
			// their width is carried over.
			line_width = word_width;
			line_count++;
			spaces = 0;
		}
	}

	if (!autowrap) {
		min_size_cache.width = width;
	}
	// Height counts the spacing between lines but not after the last: 3 lines of a 14-pixel font
	// with spacing 3 need 3 * 14 + 2 * 3 = 48.
	const int counted = (max_lines_visible > 0 && line_count > max_lines_visible) ? max_lines_visible : line_count;
	min_size_cache.height = counted * font->get_height() + float((counted - 1) * line_spacing);
	// A label that both wraps and clips has a minimum of one pixel each way plus its style,
	// whatever the text, so a rebuild has no change to announce.
	if (!(autowrap && clip_text)) {
		minimum_size_changed();
	}
	cache_dirty = false;
}

Size2 Label::get_minimum_size() const {
	const Size2 style = _style_minimum_size();
	_rebuild_if_dirty();
	Size2 content;
	// A wrapped label asks for a width of 1, so its parent may narrow it and the text wraps to
	// fit; its height then follows from the number of lines. Clipping gives up the dimension the
	// text would otherwise force.
	if (autowrap) {
		content = Size2(1, clip_text ? 1 : min_size_cache.height);
	} else {
		content = Size2(clip_text ? 1 : min_size_cache.width, min_size_cache.height);
	}
	return content + style;
}

// The font's height alone, without the line spacing that _line_advance adds.
int Label::get_line_height() const {
	const Ref<Font> font = get_font(label_items().font);
	return font.is_valid() ? font_pixels(font->get_height()) : 0;
}

int Label::get_line_count() const {
	// Outside the tree the text is not measured, and the label counts as one line.
	if (!is_inside_tree()) {
		return 1;
	}
	_rebuild_if_dirty();
	return line_count;
}

int Label::get_visible_line_count() const {
	const Ref<Font> font = get_font(label_items().font);
	if (font.is_null()) {
		return 0;
	}
	const int line_spacing = get_constant(label_items().line_spacing);
	const int advance = _line_advance(font, line_spacing);
	// A line that takes no height leaves every line visible.
	int lines = advance > 0 ? font_pixels((line_spacing + (get_size().height - _style_minimum_size().height)) / advance) : line_count;
	lines = MIN(lines, line_count);
	if (max_lines_visible >= 0) {
		lines = MIN(lines, max_lines_visible);
	}
	return lines;
}

int Label::get_total_character_count() const {
	_rebuild_if_dirty();
	return total_chars;
}

void Label::set_text(const String &p_text) {
	if (text == p_text) {
		return;
	}
	text = p_text;
	// The translation is what gets measured and drawn; the text as given is kept so that it can be
	// translated again when the language changes.
	translated_text = String(tr(text));
	cache_dirty = true;
	// A fraction is being shown, so the count must follow the new text at once, and that needs its
	// total now. At 0.5, a text of 40 counted characters shows 20.
	if (percent_visible < 1) {
		regenerate_word_cache();
		visible_characters = int(total_chars * percent_visible);
	}
	update();
}

void Label::set_align(Align p_align) {
	ERR_FAIL_INDEX((int)p_align, 4);
	// Alignment decides only where _draw places the words. Their widths and breaks stay valid, so
	// the cache is not marked dirty; the same goes for set_valign.
	align = p_align;
	update();
}

void Label::set_valign(VAlign p_align) {
	ERR_FAIL_INDEX((int)p_align, 4);
	valign = p_align;
	update();
}

void Label::set_autowrap(bool p_autowrap) {
	if (autowrap == p_autowrap) {
		return;
	}
	autowrap = p_autowrap;
	cache_dirty = true;
	update();
	// With clipping on, the rebuild leaves the minimum size alone.
	if (clip_text) {
		minimum_size_changed();
	}
}

void Label::set_clip_text(bool p_clip) {
	// Clipping changes neither words nor breaks, only what get_minimum_size answers, so the cache
	// is kept and the new minimum is announced directly.
	clip_text = p_clip;
	update();
	minimum_size_changed();
}

void Label::set_uppercase(bool p_uppercase) {
	uppercase = p_uppercase;
	// Upper-case characters may have other widths, so the text is measured again. The stored text
	// keeps its case; characters are converted as they are measured and drawn.
	cache_dirty = true;
	update();
}

void Label::set_visible_characters(int p_amount) {
	visible_characters = p_amount;
	// The fraction below divides by total_chars, which is stale while the cache is dirty. Showing
	// 5 of 20 characters stores 0.25.
	_rebuild_if_dirty();
	if (p_amount < 0) {
		// "All": a negative fraction would hide the next text's characters.
		percent_visible = 1;
	} else if (total_chars > 0) {
		percent_visible = float(p_amount) / float(total_chars);
	}
	update();
}

void Label::set_percent_visible(float p_percent) {
	// Anything outside 0 to just below 1 means the whole text, held as -1 so that later texts of
	// any length are shown in full too.
	if (p_percent < 0 || p_percent >= 1) {
		visible_characters = -1;
		percent_visible = 1;
	} else {
		_rebuild_if_dirty();
		percent_visible = p_percent;
		// The product is truncated: 0.5 of 25 characters shows 12.
		visible_characters = int(total_chars * p_percent);
	}
	update();
}

void Label::set_lines_skipped(int p_lines) {
	// Read by _draw alone: the line counts and the minimum height still include skipped lines.
	lines_skipped = p_lines;
	update();
}

void Label::set_max_lines_visible(int p_lines) {
	max_lines_visible = p_lines;
	update();
}

void Label::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_TRANSLATION_CHANGED: {
			const String translated = String(tr(text));
			if (translated == translated_text) {
				return;
			}
			translated_text = translated;
			// Rebuilt here and not merely marked dirty, so a changed minimum size is announced
			// without waiting for a query or a draw.
			regenerate_word_cache();
			update();
		} break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_THEME_CHANGED:
			// The font or the spacing may be another one now. The drawing look needs no reset
			// here, as _draw_look compares generations itself.
			cache_dirty = true;
			update();
			break;
		case NOTIFICATION_RESIZED:
			// Measured again at the next query or draw, wrapped or not: a
			// font whose metrics changed without a signal shows there.
			cache_dirty = true;
			break;
	}
}

// Returns the kept theme values while the lookup generation stands still. The generation is read
// before the lookups, so a change during them leaves an older number stored and the next draw asks
// again. The asked flag covers the first call, when the stored generation means nothing.
const Label::DrawLook &Label::_draw_look() {
	const uint64_t now = Theme::get_lookup_generation();
	if (look.asked && look.generation == now) {
		return look;
	}
	// In the order a redraw asked them before it kept them.
	const LabelItems &n = label_items();
	look.style = get_stylebox(n.normal).ptr();
	look.font = get_font(n.font).ptr();
	look.font_color = get_color(n.font_color);
	look.shadow_color = get_color(n.font_color_shadow);
	look.shadow_as_outline = get_constant(n.shadow_as_outline) != 0;
	look.shadow_offset.y = float(get_constant(n.shadow_offset_y));
	look.shadow_offset.x = float(get_constant(n.shadow_offset_x));
	look.line_spacing = get_constant(n.line_spacing);
	look.outline_color = get_color(n.font_outline_modulate);
	look.generation = now;
	look.asked = true;
	return look;
}

// Draws the style box first, even when there is no font or no text, then places the lines
// vertically as a block, and then handles the records line by line.
void Label::_draw() {
	const RID item = get_canvas_item();
	RedoruRezize *rs = RedoruRezize::get_singleton();
	if (clip_text) {
		rs->canvas_item_set_clip(item, true);
	}
	_rebuild_if_dirty();
	// The look's box is the theme's or an override's, which no code run by
	// this draw can drop: a plain pointer, no reference count. The font
	// goes to the drawer, which wants a reference.
	const DrawLook &l = _draw_look();
	StyleBox *const style = l.style;
	const Ref<Font> font(l.font);
	const Color font_color = l.font_color;
	const Color shadow_color = l.shadow_color;
	const bool shadow_as_outline = l.shadow_as_outline;
	const Vector2 shadow_offset = l.shadow_offset;
	const int line_spacing = l.line_spacing;
	const Color outline_color = l.outline_color;
	const Size2 size = get_size();

	if (style) {
		style->draw(item, Rect2(Point2(), size));
	}
	rs->canvas_item_set_distance_field_mode(item, font.is_valid() && font->is_distance_field_hint());
	if (font.is_null()) {
		return;
	}

	const int advance = _line_advance(font, line_spacing);
	const float space_width = font->get_char_size(' ', 0).width;
	int lines_visible = advance > 0 ? font_pixels((size.height + line_spacing) / advance) : line_count;
	lines_visible = MIN(lines_visible, line_count);
	if (max_lines_visible >= 0) {
		lines_visible = MIN(lines_visible, max_lines_visible);
	}

	int vbegin = 0;
	int vsep = 0;
	if (lines_visible > 0) {
		// The block's height leaves out the spacing after its last line, and is worked out in 64
		// bits so that the product cannot overflow an int. With 3 lines, advance 17 and spacing 3
		// it is 48; in a height of 100, centring starts at 26, bottom alignment at 52, and fill
		// puts 26 extra pixels between lines.
		const int64_t block = int64_t(lines_visible) * advance - line_spacing;
		switch (valign) {
			case VALIGN_TOP:
				break;
			case VALIGN_CENTER:
				vbegin = font_pixels((size.height - block) / 2);
				break;
			case VALIGN_BOTTOM:
				vbegin = font_pixels(size.height - block);
				break;
			case VALIGN_FILL:
				// A single line has no gap to widen, and dividing by lines_visible - 1 would
				// divide by zero; it stays at the top.
				if (lines_visible > 1) {
					vsep = font_pixels((size.height - block) / (lines_visible - 1));
				}
				break;
		}
	}
	if (words.size() == 0) {
		return;
	}

	const Point2 style_offset = style ? style->get_offset() : Point2();
	const float style_right = style ? style->get_margin(MARGIN_RIGHT) : 0;
	const int last_line = lines_skipped + (lines_visible > 0 ? lines_visible : 1);
	const int text_length = translated_text.length();
	const CharType *chars = translated_text.ptr();
	auto char_at = [&](int p_index) {
		// Index text_length is asked for as the neighbour of the last character, and 0 stands for
		// "nothing follows".
		const CharType c = p_index < text_length ? chars[p_index] : 0;
		return uppercase ? String::char_uppercase(c) : c;
	};
	auto visible = [this](int p_drawn) { return visible_characters < 0 || p_drawn < visible_characters; };

	FontDrawer drawer(font, outline_color);
	const int count = int(words.size());
	int line = 0;
	int drawn = 0;
	int w = 0;
	while (w < count) {
		if (line >= last_line) {
			break;
		}
		// Characters of skipped lines are not added to drawn, so visible_characters is counted
		// from the first line that is shown.
		if (line < lines_skipped || words[w].is_break()) {
			// A skipped line goes with its break; an empty line is its break.
			if (line < lines_skipped) {
				while (w < count && !words[w].is_break()) {
					w++;
				}
			}
			w++;
			line++;
			continue;
		}
		// First pass over the line: finds its end and its width, which centre, right and fill
		// alignment need before the first word can be placed.
		int end = w;
		int64_t taken = 0;
		int spaces = 0;
		while (end < count && !words[end].is_break()) {
			taken += words[end].width;
			spaces += words[end].spaces_before;
			end++;
		}
		// Only a line ended by wrapping is stretched. One ended by a newline or by the end of the
		// text closes a paragraph and keeps its natural width.
		const bool can_fill = end < count && words[end].first_char == WordRecord::BREAK_WRAP;
		const float line_width = taken + spaces * space_width;

		float x = 0;
		switch (align) {
			case ALIGN_LEFT:
			case ALIGN_FILL:
				x = style_offset.x;
				break;
			case ALIGN_CENTER:
				x = font_pixels(size.width - line_width) / 2;
				break;
			case ALIGN_RIGHT:
				x = font_pixels(size.width - style_right - line_width);
				break;
		}
		// Every line from the top of the text takes its share of the fill
		// separation, skipped and empty ones included.
		const float y = style_offset.y + int64_t(line - lines_skipped) * advance + font->get_ascent() + vbegin + int64_t(line) * vsep;

		for (int k = w; k < end; k++) {
			const WordRecord &r = words[k];
			if (r.spaces_before != 0) {
				x += r.spaces_before * space_width;
				if (can_fill && align == ALIGN_FILL && spaces != 0) {
					x += font_pixels((size.width - line_width) / spaces);
				}
			}
			// The shadow goes first so that the word covers it. It advances copies of x and drawn,
			// because the word itself must start from the same place and the same count.
			if (shadow_color.a > 0) {
				float xs = x;
				int shadow_drawn = drawn;
				for (int j = 0; j < r.char_count && visible(shadow_drawn); j++) {
					const CharType c = char_at(r.first_char + j);
					const CharType n = char_at(r.first_char + j + 1);
					const float step = drawer.draw_char(item, Point2(xs + shadow_offset.x, y + shadow_offset.y), c, n, shadow_color);
					// Three more copies at the mirrored offsets complete the four diagonals around
					// the character. The advance is taken from the first copy alone.
					if (shadow_as_outline) {
						drawer.draw_char(item, Point2(xs - shadow_offset.x, y + shadow_offset.y), c, n, shadow_color);
						drawer.draw_char(item, Point2(xs + shadow_offset.x, y - shadow_offset.y), c, n, shadow_color);
						drawer.draw_char(item, Point2(xs - shadow_offset.x, y - shadow_offset.y), c, n, shadow_color);
					}
					xs += step;
					shadow_drawn++;
				}
			}
			// The word's characters up to the visible count, in one run
			// unless each needs changing first.
			const int run = visible_characters < 0 ? r.char_count : CLAMP(visible_characters - drawn, 0, r.char_count);
			if (uppercase) {
				for (int j = 0; j < run; j++) {
					x += drawer.draw_char(item, Point2(x, y), char_at(r.first_char + j), char_at(r.first_char + j + 1), font_color);
				}
			} else {
				x += drawer.draw_run(item, Point2(x, y), chars + r.first_char, run, font_color);
			}
			// With 7 characters visible and words of 5 and 4, the runs are 5 and 2; drawn is then
			// 7, and the runs of later words are 0.
			drawn += run;
		}
		// The last line may end without a break record, so running out of records ends the
		// drawing.
		if (end >= count) {
			break;
		}
		// end is the index of the break, so the next line starts one past it.
		w = end + 1;
		line++;
	}
}

// The properties refer to their setters and getters by the names bound here, so a renamed method
// has to be changed in both places.
void Label::_bind_methods() {
	ClassDB::bind_method("set_align", &Label::set_align);
	ClassDB::bind_method("get_align", &Label::get_align);
	ClassDB::bind_method("set_valign", &Label::set_valign);
	ClassDB::bind_method("get_valign", &Label::get_valign);
	ClassDB::bind_method("set_text", &Label::set_text);
	ClassDB::bind_method("get_text", &Label::get_text);
	ClassDB::bind_method("set_autowrap", &Label::set_autowrap);
	ClassDB::bind_method("has_autowrap", &Label::has_autowrap);
	ClassDB::bind_method("set_clip_text", &Label::set_clip_text);
	ClassDB::bind_method("is_clipping_text", &Label::is_clipping_text);
	ClassDB::bind_method("set_uppercase", &Label::set_uppercase);
	ClassDB::bind_method("is_uppercase", &Label::is_uppercase);
	ClassDB::bind_method("get_line_height", &Label::get_line_height);
	ClassDB::bind_method("get_line_count", &Label::get_line_count);
	ClassDB::bind_method("get_visible_line_count", &Label::get_visible_line_count);
	ClassDB::bind_method("get_total_character_count", &Label::get_total_character_count);
	ClassDB::bind_method("set_visible_characters", &Label::set_visible_characters);
	ClassDB::bind_method("get_visible_characters", &Label::get_visible_characters);
	ClassDB::bind_method("set_percent_visible", &Label::set_percent_visible);
	ClassDB::bind_method("get_percent_visible", &Label::get_percent_visible);
	ClassDB::bind_method("set_lines_skipped", &Label::set_lines_skipped);
	ClassDB::bind_method("get_lines_skipped", &Label::get_lines_skipped);
	ClassDB::bind_method("set_max_lines_visible", &Label::set_max_lines_visible);
	ClassDB::bind_method("get_max_lines_visible", &Label::get_max_lines_visible);

	BIND_CONSTANT(ALIGN_LEFT);
	BIND_CONSTANT(ALIGN_CENTER);
	BIND_CONSTANT(ALIGN_RIGHT);
	BIND_CONSTANT(ALIGN_FILL);
	BIND_CONSTANT(VALIGN_TOP);
	BIND_CONSTANT(VALIGN_CENTER);
	BIND_CONSTANT(VALIGN_BOTTOM);
	BIND_CONSTANT(VALIGN_FILL);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_MULTILINE_TEXT, "", PROPERTY_USAGE_DEFAULT_INTL), "set_text", "get_text");
	// The hint's names stand for the values from 0 upwards, so their order must follow the enum's;
	// the same holds for valign.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right,Fill"), "set_align", "get_align");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "valign", PROPERTY_HINT_ENUM, "Top,Center,Bottom,Fill"), "set_valign", "get_valign");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autowrap"), "set_autowrap", "has_autowrap");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clip_text"), "set_clip_text", "is_clipping_text");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "uppercase"), "set_uppercase", "is_uppercase");
	// Not stored: a saved scene keeps percent_visible, which sets it.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "visible_characters", PROPERTY_HINT_RANGE, "-1,128000,1", PROPERTY_USAGE_EDITOR), "set_visible_characters", "get_visible_characters");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "percent_visible", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_percent_visible", "get_percent_visible");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "lines_skipped", PROPERTY_HINT_RANGE, "0,999,1"), "set_lines_skipped", "get_lines_skipped");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_lines_visible", PROPERTY_HINT_RANGE, "-1,999,1"), "set_max_lines_visible", "get_max_lines_visible");
}
