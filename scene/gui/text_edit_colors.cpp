// TextEdit's syntax colouring: keywords with a colour each, colour regions
// between a begin and an end key, and fixed rules for numbers, symbols,
// function names and member variables. Each line's colour map is worked out
// once and cached; the region open at the start of a line is carried
// forward from the nearest line whose state is already known.

#include "scene/gui/text_edit.h"

namespace {

bool text_color_digit(CharType c) {
	return c >= '0' && c <= '9';
}

// Consulted only while a 0x number is being read; elsewhere these letters start or continue a
// word.
bool text_color_hex_letter(CharType c) {
	return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool text_color_word_start(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// What a number may go on through once it has begun.
bool text_color_number_tail(CharType c) {
	return c == '.' || c == 'x' || c == '_' || c == 'f' || c == 'e';
}

} // namespace

// Keywords have no influence on where regions open or close, so only the colour maps are dropped
// and the region states stay cached.
void TextEdit::add_keyword_color(const String &p_keyword, const Color &p_color) {
	keywords[p_keyword] = p_color;
	_clear_syntax_highlighting_cache();
	update();
}

bool TextEdit::has_keyword_color(const String &p_keyword) const {
	return keywords.has(p_keyword);
}

Color TextEdit::get_keyword_color(const String &p_keyword) const {
	ERR_FAIL_COND_V(!keywords.has(p_keyword), Color());
	return keywords.get(p_keyword);
}

// A region is known elsewhere by its index in color_regions: the key marks, the cached line states
// and the highlighter all store that number, with -1 for no region. An empty end key forces
// line_only, so "#" with "" colours to the end of its line. With equal keys, such as a quote at
// both ends, the same mark both opens and closes.
void TextEdit::add_color_region(const String &p_begin_key, const String &p_end_key, const Color &p_color, bool p_line_only) {
	ColorRegion region;
	region.color = p_color;
	region.begin_key = p_begin_key;
	region.end_key = p_end_key;
	region.line_only = p_line_only || p_end_key.empty();
	region.keys_equal = p_begin_key == p_end_key;
	color_regions.push_back(region);
	_clear_syntax_highlighting_cache();
	color_region_cache.clear();
	// Every line's key marks are found again at its next measurement.
	text.clear_width_cache();
	update();
}

// The marks and the cached states hold indices into color_regions, so they are dropped together
// with the list; an old index would point past its end.
void TextEdit::clear_colors() {
	keywords.clear();
	color_regions.resize(0);
	color_region_cache.clear();
	_clear_syntax_highlighting_cache();
	text.clear_width_cache();
	update();
}

TextEdit::ColorRegion TextEdit::_get_color_region(int p_region) const {
	return color_regions[p_region];
}

// Drops the colour maps but not the region states at line starts. Code that changes the regions
// must clear color_region_cache as well, as add_color_region() and clear_colors() do.
void TextEdit::_clear_syntax_highlighting_cache() {
	syntax_highlighting_cache.clear();
	syntax_highlighting_last = -1;
}

// Marks of the open region only count; a line-only region ignores them and
// closes at the end of its line.
int TextEdit::_color_region_after_line(int p_line, int p_state) const {
	// The map is walked in column order, so the marks act from left to right. With region 0 open
	// at the start, an end mark of 0 gives -1, and a later begin mark of region 1 on the same line
	// gives 1.
	int state = p_state;
	for (const Map<int, Text::ColorRegionInfo>::Element *e = text.get_color_region_info(p_line).front(); e; e = e->next()) {
		const Text::ColorRegionInfo &mark = e->value();
		if (state == -1) {
			if (!mark.end) {
				state = mark.region;
			}
			continue;
		}
		const ColorRegion &open = color_regions[state];
		if (mark.region != state || open.line_only) {
			continue;
		}
		// With equal keys the closing mark need not be flagged as an end, so any further mark of
		// the open region closes it.
		if (mark.end || open.keys_equal) {
			state = -1;
		}
	}
	if (state != -1 && color_regions[state].line_only) {
		state = -1;
	}
	return state;
}

int TextEdit::_color_region_at_line_start(int p_line) {
	const Map<int, int>::Element *known = color_region_cache.find(p_line);
	if (known) {
		return known->value();
	}
	int from = p_line - 1;
	int state = -1;
	for (; from >= 0; from--) {
		known = color_region_cache.find(from);
		if (known) {
			state = known->value();
			break;
		}
	}
	// Line -1 has no marks: line 0 starts outside every region.
	for (int m = from; m < p_line; m++) {
		if (m >= 0) {
			state = _color_region_after_line(m, state);
		}
		color_region_cache[m + 1] = state;
	}
	return state;
}

// The result maps a column to the colour that starts there and holds entries only where the colour
// changes, so a reader must keep the last colour until the next entry. An empty line gives an
// empty map, which is cached like the others.
Map<int, TextEdit::HighlighterInfo> TextEdit::_get_line_syntax_highlighting(int p_line) {
	const Map<int, Map<int, HighlighterInfo>>::Element *cached = syntax_highlighting_cache.find(p_line);
	if (cached) {
		return cached->value();
	}
	Map<int, HighlighterInfo> color_map;
	const String &s = text[p_line];
	const int n = s.length();
	const Map<int, Text::ColorRegionInfo> &marks = text.get_color_region_info(p_line);
	int in_region = _color_region_at_line_start(p_line);

	bool prev_is_char = false;
	bool prev_is_number = false;
	bool in_keyword = false;
	bool in_word = false;
	bool in_function_name = false;
	bool in_member_variable = false;
	bool is_hex_notation = false;
	Color keyword_color;
	Color color;
	Color prev_color; // column 0 counts opaque black as the colour before it
	int deregion = 0; // characters of a closing key still to pass unclassified

	for (int j = 0; j < n; j++) {
		const CharType c = s[j];
		// A closing key keeps the region's colour to its last character. For a two-character key
		// at column 5, deregion is 2 there, 1 at column 6, which is passed over, and 0 at column
		// 7, where the region ends and normal classification resumes.
		if (deregion > 0) {
			deregion--;
			if (deregion > 0) {
				if (color != prev_color) {
					prev_color = color;
					color_map[j].color = color;
				}
				continue;
			}
			in_region = -1;
		}
		color = cache.font_color;
		bool is_sym = is_symbol(c);
		bool is_char = !is_sym;
		bool is_number = text_color_digit(c);

		// Hex notation lasts until the first character that is neither a digit nor a to f in
		// either case. In 0x1F the x switches it on, and 1 and F then count as number characters.
		if (is_hex_notation && (text_color_digit(c) || text_color_hex_letter(c))) {
			is_number = true;
		} else {
			is_hex_notation = false;
		}
		// Lets a number run on through a dot or a suffix, so the dot in 1.5 takes the number
		// colour and not the symbol colour. prev_is_number is false at column 0, so s[j - 1]
		// exists here.
		if (text_color_number_tail(c) && !in_word && prev_is_number && !is_number) {
			is_number = true;
			is_sym = false;
			is_char = false;
			if (c == 'x' && s[j - 1] == '0') {
				is_hex_notation = true;
			}
		}
		if (!in_word && text_color_word_start(c) && !is_number) {
			in_word = true;
		}
		// Digits inside a word belong to it: the 2 in vec2 is no number.
		if ((in_keyword || in_word) && !is_hex_notation) {
			is_number = false;
		}
		// A dot does not end the word, so what follows it is still judged as part of a word; the
		// member variable test below needs that.
		if (is_sym && c != '.' && in_word) {
			in_word = false;
		}

		// Marks are looked up at symbol characters only. An opening mark takes effect at once, so
		// the key itself has the region's colour; a closing one only starts the countdown in
		// deregion.
		if (is_sym) {
			const Map<int, Text::ColorRegionInfo>::Element *mark = marks.find(j);
			if (mark) {
				const Text::ColorRegionInfo &info = mark->value();
				if (in_region == -1) {
					if (!info.end) {
						in_region = info.region;
					}
				} else if (info.region == in_region) {
					const ColorRegion &open = color_regions[in_region];
					if (!open.line_only && (info.end || open.keys_equal)) {
						deregion = open.keys_equal ? open.begin_key.length() : open.end_key.length();
					}
				}
			}
		}

		if (!is_char) {
			in_keyword = false;
		}
		// The lookup happens once, at the first character of a run without symbols, and takes the
		// whole run: "iffy" does not match the keyword "if". in_keyword then holds until the run
		// ends.
		if (in_region == -1 && !in_keyword && is_char && !prev_is_char) {
			int t = j;
			while (t < n && !is_symbol(s[t])) {
				t++;
			}
			const Color *kc = keywords.find_value(s.substr(j, t - j));
			if (kc) {
				in_keyword = true;
				keyword_color = *kc;
			}
		}
		// A word is a function name when an opening bracket follows it, with or without spaces or
		// tabs between.
		if (!in_function_name && in_word && !in_keyword) {
			int k = j;
			while (k < n && !is_symbol(s[k])) {
				k++;
			}
			while (k < n && (s[k] == '\t' || s[k] == ' ')) {
				k++;
			}
			if (k < n && s[k] == '(') {
				in_function_name = true;
			}
		}
		// Walks back to the symbol before the word; a dot there makes it a member variable. The
		// function test comes first, so in a.b( the b counts as a function name.
		if (!in_function_name && !in_member_variable && !in_keyword && !is_number && in_word) {
			int k = j;
			while (k > 0 && !is_symbol(s[k])) {
				k--;
			}
			if (s[k] == '.') {
				in_member_variable = true;
			}
		}
		// A dot after a word has just passed the member test on itself; the reset gives it the
		// symbol colour, and the next character walks back to the dot again.
		if (is_sym) {
			in_function_name = false;
			in_member_variable = false;
		}

		// The order sets the priority: an open region hides everything else, and a keyword wins
		// over the remaining rules.
		if (in_region >= 0) {
			color = color_regions[in_region].color;
		} else if (in_keyword) {
			color = keyword_color;
		} else if (in_member_variable) {
			color = cache.member_variable_color;
		} else if (in_function_name) {
			color = cache.function_color;
		} else if (is_sym) {
			color = cache.symbol_color;
		} else if (is_number) {
			color = cache.number_color;
		}
		prev_is_char = is_char;
		prev_is_number = is_number;

		if (color != prev_color) {
			prev_color = color;
			color_map[j].color = color;
		}
	}
	syntax_highlighting_cache[p_line] = color_map;
	syntax_highlighting_last = MAX(syntax_highlighting_last, p_line);
	return color_map;
}
