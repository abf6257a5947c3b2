#ifndef QV_LABEL_H
#define QV_LABEL_H

// Label: one block of plain text over the theme's "normal" style box. The
// (translated, optionally upper-cased) text is broken into lines at
// newlines and, with autowrap, at the control's width; the lines are
// aligned horizontally and the block vertically; a shadow (or a four-way
// shadow outline) goes under the glyphs; lines may be skipped at the top,
// capped in number, and only the first characters shown.
//
// Measuring happens once into a word cache, rebuilt lazily behind a dirty
// flag; drawing and the line queries walk the cache. Its rules (where a
// line is full, what survives of spaces, where words are cut) decide the
// placement of stored scenes' text, so they are kept exactly.

#include "core/templates/local_vector.h"
#include "scene/gui/control.h"

class Label : public Control {
	QVCLASS(Label, Control);

public:
	enum Align : int {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		ALIGN_FILL
	};

	enum VAlign : int {
		VALIGN_TOP,
		VALIGN_CENTER,
		VALIGN_BOTTOM,
		VALIGN_FILL
	};

	// One entry of the word cache: a word, a placeholder carrying trailing
	// spaces (first_char 0, nothing else but spaces_before), or a line
	// break (first_char negative, the rest 0).
	struct WordRecord {
		enum {
			BREAK_NEWLINE = -1, // the line ended at a newline character
			BREAK_WRAP = -2, // the line ended by wrapping
		};
		int first_char = 0; // index into translated_text, or a break marker
		int char_count = 0;
		int width = 0; // whole pixels: the summed advances truncated
		int spaces_before = 0; // each drawn as one space width
		bool is_break() const { return first_char < 0; }
	};

private:
	Align align = ALIGN_LEFT; // always 0..3
	VAlign valign = VALIGN_TOP; // always 0..3
	String text; // as the user set it
	String translated_text; // tr(text): what is measured, counted and drawn
	bool autowrap = false;
	bool clip_text = false;
	Size2 min_size_cache; // from the last build: the longest line (without autowrap) by the counted lines' height
	int line_count = 0; // at least 1 after any build
	bool uppercase = false;
	bool cache_dirty = true; // words must be rebuilt before their next use
	float percent_visible = 1; // 1 shows everything
	LocalVector<WordRecord> words; // the cache, in text order
	int total_chars = 0; // counted by the last build, control characters included
	int visible_characters = -1; // negative: all
	int lines_skipped = 0;
	int max_lines_visible = -1; // negative: no limit

	// The theme items a redraw reads, asked again only once
	// Theme::get_lookup_generation has moved (the control's own answers
	// last as long); the resources as plain pointers, held by whatever the
	// answers came from while the generation stands.
	struct DrawLook {
		bool asked = false; // false until the first redraw
		uint64_t generation = 0;
		class StyleBox *style = nullptr;
		class Font *font = nullptr;
		Color font_color;
		Color shadow_color;
		Color outline_color;
		bool shadow_as_outline = false;
		Vector2 shadow_offset;
		int line_spacing = 0;
	};
	DrawLook look;
	const DrawLook &_draw_look();

	int _longest_line_width() const;
	Size2 _style_minimum_size() const;
	int _line_advance(const Ref<class Font> &p_font, int p_line_spacing) const;
	void _draw();
	void _rebuild_if_dirty() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_text(const String &p_text);
	String get_text() const { return text; }
	void set_align(Align p_align);
	Align get_align() const { return align; }
	void set_valign(VAlign p_align);
	VAlign get_valign() const { return valign; }
	void set_autowrap(bool p_autowrap);
	bool has_autowrap() const { return autowrap; }
	void set_clip_text(bool p_clip);
	bool is_clipping_text() const { return clip_text; }
	void set_uppercase(bool p_uppercase);
	bool is_uppercase() const { return uppercase; }
	int get_line_height() const;
	int get_line_count() const;
	int get_visible_line_count() const;
	int get_total_character_count() const;
	void set_visible_characters(int p_amount);
	int get_visible_characters() const { return visible_characters; }
	void set_percent_visible(float p_percent);
	float get_percent_visible() const { return percent_visible; }
	void set_lines_skipped(int p_lines);
	int get_lines_skipped() const { return lines_skipped; }
	void set_max_lines_visible(int p_lines);
	int get_max_lines_visible() const { return max_lines_visible; }

	void regenerate_word_cache();
	// The cache as the last build left it (for measuring callers and tests).
	const LocalVector<WordRecord> &get_word_cache() const { return words; }

	Size2 get_minimum_size() const override;

	explicit Label(const String &p_text = String());
};

#endif // QV_LABEL_H
