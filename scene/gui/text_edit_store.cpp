// TextEdit's line store: lines as values with lazily measured widths and
// colour-region key marks. Invalidation is one -1 per line, so edits and
// theme changes never re-measure the whole text.

#include "scene/gui/text_edit.h"

#include <cstring>
#include <new>

namespace {

const int TEXT_CACHE_MAX = (1 << 23) - 1; // the caches are signed 24-bit

const Map<int, TextEdit::Text::ColorRegionInfo> &empty_region_info() {
	static const Map<int, TextEdit::Text::ColorRegionInfo> none;
	return none;
}

// True when p_key is non-empty and p_str holds it from p_at on.
bool text_key_at(const String &p_str, int p_at, const String &p_key) {
	const int len = p_key.length();
	if (len < 1 || len > p_str.length() - p_at) {
		return false;
	}
	const CharType *s = p_str.ptr() + p_at;
	const CharType *k = p_key.ptr();
	for (int i = 0; i < len; i++) {
		if (s[i] != k[i]) {
			return false;
		}
	}
	return true;
}

} // namespace

// A font whose space is under a quarter pixel would give a zero tab stop;
// one pixel keeps the modulo defined.
int TextEdit::Text::_tab_width() const {
	const int tab = font_pixels(font->get_char_size(' ', 0).width * indent_size);
	return MAX(tab, 1);
}

// A font's advances can change in place without a signal (a glyph or
// kerning pair added, a fallback swapped or changed itself): the table is
// kept only while the font's advances version stays the one it was filled
// at. The clock is read before the version: a change after it moves it
// again, so the next character checks the version anew.
int TextEdit::Text::_char_advance_asked(CharType p_char, CharType p_next) const {
	if (uint32_t(p_char) >= 128 || uint32_t(p_next) >= 128) {
		return font_pixels(font->get_char_size(p_char, p_next).width);
	}
	const uint64_t clock = Font::get_advances_clock();
	if (clock != ascii_advances_clock) {
		ascii_advances_clock = clock;
		const uint64_t version = font->get_advances_version();
		if (version != ascii_advances_version) {
			ascii_advances_version = version;
			ascii_advances.clear();
			if (version != 0) {
				ascii_advances.resize(128 * 128);
				for (uint32_t i = 0; i < ascii_advances.size(); i++) {
					ascii_advances[i] = -1;
				}
			}
		}
	}
	const int w = font_pixels(font->get_char_size(p_char, p_next).width);
	// Out of the table's range: asked every time.
	if (ascii_advances_version != 0 && w >= 0 && w <= INT16_MAX) {
		ascii_advances[uint32_t(p_char) * 128 + uint32_t(p_next)] = int16_t(w);
	}
	return w;
}

void TextEdit::Text::_update_line_cache(int p_line) const {
	Line &l = text.write[p_line];
	const String &s = l.content;
	const int len = s.length();
	int64_t w = 0;
	if (font.is_valid()) {
		for (int i = 0; i < len; i++) {
			const CharType c = s[i];
			if (c == '\t') {
				const int tab = _tab_width();
				w += tab - (w % tab);
			} else {
				w += char_advance(c, i + 1 < len ? s[i + 1] : 0);
			}
		}
	}
	// Wider than the field holds: kept at its largest value rather than
	// wrapping into a negative width.
	l.cached_width = int(MIN(w, int64_t(TEXT_CACHE_MAX)));
	l.cached_wrap_amount = -1;
	l.color_region_info.clear();
	if (!color_regions || color_regions->empty()) {
		return;
	}
	const Vector<ColorRegion> &regions = *color_regions;
	for (int i = 0; i < len;) {
		const CharType c = s[i];
		if (!is_symbol(c)) {
			i++;
			continue;
		}
		if (c == '\\') {
			i += 2;
			continue;
		}
		int step = 1;
		for (int r = 0; r < regions.size() && step == 1; r++) {
			const String *keys[2] = { &regions[r].begin_key, &regions[r].end_key };
			for (int k = 0; k < 2; k++) {
				if (text_key_at(s, i, *keys[k])) {
					ColorRegionInfo mark;
					mark.region = r;
					mark.end = k == 1;
					l.color_region_info[i] = mark;
					step = keys[k]->length();
					break;
				}
			}
			if (l.color_region_info.has(i)) {
				break;
			}
		}
		i += step;
	}
}

int TextEdit::Text::get_line_width(int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), -1);
	if (text[p_line].cached_width == -1) {
		_update_line_cache(p_line);
	}
	return text[p_line].cached_width;
}

int TextEdit::Text::get_max_width(bool p_exclude_hidden) const {
	int max = 0;
	for (int i = 0; i < text.size(); i++) {
		if (!p_exclude_hidden || !text[i].hidden) {
			max = MAX(max, get_line_width(i));
		}
	}
	return max;
}

int TextEdit::Text::get_line_wrap_amount(int p_line) const {
	return text[p_line].cached_wrap_amount;
}

void TextEdit::Text::set_line_wrap_amount(int p_line, int p_amount) {
	ERR_FAIL_INDEX(p_line, text.size());
	text.write[p_line].cached_wrap_amount = p_amount;
}

const Map<int, TextEdit::Text::ColorRegionInfo> &TextEdit::Text::get_color_region_info(int p_line) const {
	ERR_FAIL_INDEX_V(p_line, text.size(), empty_region_info());
	if (text[p_line].cached_width == -1) {
		_update_line_cache(p_line);
	}
	return text[p_line].color_region_info;
}

void TextEdit::Text::clear_width_cache() {
	stamp++;
	for (int i = 0; i < text.size(); i++) {
		text.write[i].cached_width = -1;
	}
}

void TextEdit::Text::clear_wrap_cache() {
	stamp++;
	for (int i = 0; i < text.size(); i++) {
		text.write[i].cached_wrap_amount = -1;
	}
}

void TextEdit::Text::set(int p_line, const String &p_text) {
	ERR_FAIL_INDEX(p_line, text.size());
	Line &l = text.write[p_line];
	stamp++;
	l.content = p_text;
	l.cached_width = -1;
	l.cached_wrap_amount = -1;
}

void TextEdit::Text::insert(int p_pos, const String &p_text) {
	ERR_FAIL_INDEX(p_pos, size() + 1);
	insert_lines(p_pos, &p_text, 1);
}

void TextEdit::Text::remove(int p_at) {
	remove_lines(p_at, 1);
}

// Lines move by their bytes (the type is relocatable): shifting the later
// lines is one memmove rather than a copy of each line's strings and marks,
// so a change near the top of a long text costs no more than one at its end.
void TextEdit::Text::insert_lines(int p_at, const String *p_contents, int p_count) {
	const int len = text.size();
	if (p_count <= 0 || text.resize(len + p_count) != OK) {
		return;
	}
	stamp++;
	Line *w = text.ptrw();
	for (int i = len; i < len + p_count; i++) {
		w[i].~Line();
	}
	memmove((void *)&w[p_at + p_count], (const void *)&w[p_at], size_t(len - p_at) * sizeof(Line));
	for (int i = 0; i < p_count; i++) {
		Line *line = new (&w[p_at + i]) Line;
		line->content = p_contents[i];
	}
}

void TextEdit::Text::remove_lines(int p_at, int p_count) {
	const int len = text.size();
	if (p_count <= 0) {
		return;
	}
	stamp++;
	Line *w = text.ptrw();
	for (int i = p_at; i < p_at + p_count; i++) {
		breakpoints -= w[i].breakpoint;
		w[i].~Line();
	}
	memmove((void *)&w[p_at], (const void *)&w[p_at + p_count], size_t(len - p_at - p_count) * sizeof(Line));
	// The slots left at the end are taken by fresh lines, which the resize
	// destroys: nothing is destroyed twice.
	for (int i = len - p_count; i < len; i++) {
		new (&w[i]) Line;
	}
	text.resize(len - p_count);
}

void TextEdit::Text::clear() {
	text.resize(0);
	breakpoints = 0;
	stamp++;
	insert(0, String());
}

void TextEdit::Text::set_breakpoint(int p_line, bool p_breakpoint) {
	Line &l = text.write[p_line];
	breakpoints += int(p_breakpoint) - int(l.breakpoint);
	l.breakpoint = p_breakpoint;
}

void TextEdit::Text::set_info_icon(int p_line, const Ref<Texture> &p_icon, const String &p_info) {
	Line &l = text.write[p_line];
	if (p_icon.is_null()) {
		l.has_info_icon = false;
		return;
	}
	l.info_icon = p_icon;
	l.info = p_info;
	l.has_info_icon = true;
}
