// Label over a bitmap font of fixed advances (letters 10, the wide CJK
// characters 10, space 4; height 10, ascent 8): where each glyph lands for
// wrapping, clipping, alignment, vertical placement, skipped and capped
// lines and visible characters; the minimum size and line queries; the
// shadow passes; and the setters' checks.

#include "scene/gui/label.h"
#include "scene/resources/font.h"
#include "tests/scene/gui/gui_fixture.h"

#include <sstream>

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

// The characters the font draws; a glyph's source x is its index here.
const CharType LABEL_GLYPHS[] = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'A', 'B', 0x4E00, 0x4E8C, 0x4E09 };

// One row is one fresh label. The align and valign numbers are cast to Label::Align and
// Label::VAlign: 0 is left or top, 1 centre, 2 right or bottom, 3 fill. A max_lines or
// visible_characters of -1 sets no cap.
struct LabelCase {
	const char *name;
	const wchar_t *text;
	Size2 size;
	bool autowrap;
	int align;
	int valign;
	int line_spacing;
	float style_right; // the style box's right margin; the others are 0
	int lines_skipped;
	int max_lines;
	int visible_characters;
	const char *glyphs; // "char@x,top" for each glyph in drawing order
};

// Tests build a label with label() and read its drawing back with glyphs() as one string. That
// string holds both positions and drawing order, so a single comparison checks both.
class LabelTest : public GuiFixture {
protected:
	// Its rid tells glyph commands apart from anything else the label draws.
	Ref<SizedTexture> page;
	Ref<BitmapFont> font;

	void SetUp() override {
		GuiFixture::SetUp();
		// One texel per entry of LABEL_GLYPHS: the twelve entries fit in the sixteen columns.
		page = texture(16, 1);
		font.instance();
		font->set_height(10);
		font->set_ascent(8);
		font->add_texture(page);
		for (size_t i = 0; i < sizeof(LABEL_GLYPHS) / sizeof(LABEL_GLYPHS[0]); i++) {
			// The source x carries the character's index, which name_of() turns back into a name.
			// The zero offset puts a glyph's top at the top of its line, so the first line reads y
			// = 0.
			font->add_char(LABEL_GLYPHS[i], 0, Rect2(float(i), 0, 1, 1), Vector2(), 10);
		}
		// Texture index -1 gives the space no page to draw from: it moves the following glyphs by
		// 4 but leaves no entry in the glyph string.
		font->add_char(' ', -1, Rect2(0, 0, 0, 0), Vector2(), 4);
		// The odd advance would show up if it were used: in "a\tb" the b would land at 17 instead
		// of the expected 10.
		font->add_char('\t', -1, Rect2(0, 0, 0, 0), Vector2(), 7); // never measured
	}
	// A label of the test font and a style box with the given margins,
	// with no shadow and no spacing unless a test sets them.
	Label *label(const Size2 &p_size, const String &p_text, float p_left = 0, float p_top = 0, float p_right = 0, float p_bottom = 0) {
		Label *l = memnew(Label);
		l->add_font_override("font", font);
		l->add_style_override("normal", RecordingBox::make(p_left, p_top, p_right, p_bottom));
		l->add_constant_override("line_spacing", 0);
		l->add_color_override("font_color", Color(1, 1, 1));
		l->add_color_override("font_color_shadow", Color(0, 0, 0, 0));
		l->set_text(p_text);
		// The label has to be in the tree to lay out its text; LineQueries shows that one outside
		// it reports a single line for "a\nb".
		root()->add_child(l);
		l->set_size(p_size);
		return l;
	}
	static std::string name_of(const Rect2 &p_source) {
		const CharType c = LABEL_GLYPHS[int(p_source.position.x)];
		// ASCII characters are named by themselves, others by their decimal code, so the CJK glyph
		// 0x4E00 reads "19968" and the expected strings stay plain ASCII.
		if (c < 128) {
			return std::string(1, char(c));
		}
		return std::to_string(int(c));
	}
	// The glyphs of the last draw as "char@x,top", with "/shadow" after
	// those in p_shadow's colour.
	std::string glyphs(Label *p_label, const Color &p_shadow = Color(0, 0, 0, 0)) {
		// The redraw must come before the commands are read, or they would show the state from
		// before the caller's last setters.
		p_label->update();
		frame();
		std::ostringstream out;
		for (int i = 0; i < command_count(p_label); i++) {
			const Item::CommandRect *r = command<Item::CommandRect>(p_label, i);
			if (r->type != Item::Command::TYPE_RECT || r->texture != page->rid) {
				continue;
			}
			out << (out.tellp() > 0 ? " " : "") << name_of(r->source) << "@" << r->rect.position.x << "," << r->rect.position.y;
			// The default shadow colour has alpha 0, which turns the suffix off for tests that do
			// not look at shadows.
			if (p_shadow.a > 0 && r->modulate == p_shadow) {
				out << "/shadow";
			}
		}
		return out.str();
	}
};

} // namespace

TEST_F(LabelTest, GlyphsLandWhereTheLinesAlignmentsAndVisibleCountPutThem) {
	// Expected x values come from the advances. "ab cd" is 20 + 4 + 20 = 44 wide; adding " ef"
	// makes 68, past a width of 50, so "ef" wraps. Fill then widens the gap to 50 - 40 = 10 and c
	// moves from 24 to 30. Vertical fill with one of three lines skipped still shares the spare 20
	// pixels over two gaps, 10 each: b starts at 10 and c follows 20 below.
	const LabelCase cases[] = {
		{ "words and one space", L"ab cd", Size2(100, 40), false, 0, 0, 0, 0, 0, -1, -1, "a@0,0 b@10,0 c@24,0 d@34,0" },
		{ "centred: (100 - 44) / 2", L"ab cd", Size2(100, 40), false, 1, 0, 0, 0, 0, -1, -1, "a@28,0 b@38,0 c@52,0 d@62,0" },
		{ "right, less the right margin", L"ab cd", Size2(100, 40), false, 2, 0, 0, 3, 0, -1, -1, "a@53,0 b@63,0 c@77,0 d@87,0" },
		{ "trailing spaces count when right-aligned", L"ab   ", Size2(100, 40), false, 2, 0, 0, 0, 0, -1, -1, "a@68,0 b@78,0" },
		{ "trailing spaces count when centred", L"ab  \nc", Size2(100, 40), false, 1, 0, 0, 0, 0, -1, -1, "a@36,0 b@46,0 c@45,10" },
		{ "a word that passes the width moves", L"ab cd ef", Size2(50, 40), true, 0, 0, 0, 0, 0, -1, -1, "a@0,0 b@10,0 c@24,0 d@34,0 e@0,10 f@10,10" },
		{ "fill spreads a wrapped line, not the last", L"ab cd ef", Size2(50, 40), true, 3, 0, 0, 0, 0, -1, -1, "a@0,0 b@10,0 c@30,0 d@40,0 e@0,10 f@10,10" },
		{ "a word wider than the line is cut", L"abcdefg", Size2(30, 40), true, 0, 0, 0, 0, 0, -1, -1, "a@0,0 b@10,0 c@20,0 d@0,10 e@10,10 f@20,10 g@0,20" },
		{ "CJK runs are cut where the line fills", L"\u4E00\u4E8C\u4E09", Size2(25, 40), true, 0, 0, 0, 0, 0, -1, -1, "19968@0,0 20108@10,0 19977@0,10" },
		{ "spaces after a full line are dropped", L"abc  de", Size2(30, 40), true, 0, 0, 0, 0, 0, -1, -1, "a@0,0 b@10,0 c@20,0 d@0,10 e@10,10" },
		{ "leading spaces and those after a newline stay", L"  a\n b", Size2(100, 40), false, 0, 0, 0, 0, 0, -1, -1, "a@8,0 b@4,10" },
		{ "an empty line between two newlines", L"a\n\nb", Size2(100, 40), false, 0, 0, 0, 0, 0, -1, -1, "a@0,0 b@0,20" },
		{ "a tab ends a word without a gap", L"a\tb", Size2(100, 40), false, 0, 0, 0, 0, 0, -1, -1, "a@0,0 b@10,0" },
		{ "line spacing", L"a\nb", Size2(100, 50), false, 0, 0, 2, 0, 0, -1, -1, "a@0,0 b@0,12" },
		{ "centred block: (50 - 22) / 2", L"a\nb", Size2(100, 50), false, 0, 1, 2, 0, 0, -1, -1, "a@0,14 b@0,26" },
		{ "bottom block", L"a\nb", Size2(100, 50), false, 0, 2, 2, 0, 0, -1, -1, "a@0,28 b@0,40" },
		{ "fill spreads the lines", L"a\nb", Size2(100, 50), false, 0, 3, 2, 0, 0, -1, -1, "a@0,0 b@0,40" },
		{ "fill counts the skipped lines", L"a\nb\nc", Size2(100, 50), false, 0, 3, 0, 0, 1, -1, -1, "b@0,10 c@0,30" },
		{ "skipped lines", L"a\nb\nc", Size2(100, 40), false, 0, 0, 0, 0, 1, -1, -1, "b@0,0 c@0,10" },
		{ "skipped past the end", L"a\nb", Size2(100, 40), false, 0, 0, 0, 0, 2, -1, -1, "" },
		{ "at most one line", L"a\nb", Size2(100, 40), false, 0, 0, 0, 0, 0, 1, -1, "a@0,0" },
		{ "no lines still draws one", L"a\nb", Size2(100, 40), false, 0, 0, 0, 0, 0, 0, -1, "a@0,0" },
		{ "as many lines as fit", L"a\nb\nc\nd\ne", Size2(100, 50), true, 0, 0, 6, 0, 0, -1, -1, "a@0,0 b@0,16 c@0,32" },
		{ "three characters visible", L"ab cd", Size2(100, 40), false, 0, 0, 0, 0, 0, -1, 3, "a@0,0 b@10,0 c@24,0" },
		{ "visible characters count from the first drawn line", L"ab\ncd", Size2(100, 40), false, 0, 0, 0, 0, 1, -1, 1, "c@0,0" },
		{ "no characters visible", L"ab cd", Size2(100, 40), false, 0, 0, 0, 0, 0, -1, 0, "" },
		{ "only spaces", L"   ", Size2(100, 40), false, 0, 0, 0, 0, 0, -1, -1, "" },
	};
	for (const LabelCase &c : cases) {
		SCOPED_TRACE(c.name);
		Label *l = label(c.size, String(c.text), 0, 0, c.style_right, 0);
		l->add_constant_override("line_spacing", c.line_spacing);
		l->set_autowrap(c.autowrap);
		l->set_clip_text(c.autowrap); // lets a wrapping label be shorter than its text
		// The size is set a second time because label() applied it before clipping was on, when
		// the minimum size of the unwrapped text could hold the label larger: "ab cd ef" needs 68
		// pixels, not the 50 asked for.
		l->set_size(c.size);
		l->set_align(Label::Align(c.align));
		l->set_valign(Label::VAlign(c.valign));
		l->set_lines_skipped(c.lines_skipped);
		l->set_max_lines_visible(c.max_lines);
		l->set_visible_characters(c.visible_characters);
		EXPECT_EQ(glyphs(l), c.glyphs);
		// Freed per row, so that no label of an earlier row is still in the tree when the next one
		// is drawn.
		memdelete(l);
	}
}

TEST_F(LabelTest, TheStyleBoxOffsetPlacesLeftAlignedLinesAndIsDrawnBehindOverTheWholeRect) {
	Label *l = label(Size2(100, 40), "ab\nc", 5, 3, 0, 0);
	EXPECT_EQ(glyphs(l), "a@5,3 b@15,3 c@5,13");
	// This is the same box label() installed, and it records the rectangles it is asked to draw.
	// The assertion below keeps back() from being called on an empty list.
	const Ref<RecordingBox> box = l->get_stylebox("normal");
	ASSERT_FALSE(box->drawn.empty());
	EXPECT_EQ(box->drawn.back(), Rect2(0, 0, 100, 40));
	// An empty text draws only the box.
	l->set_text("");
	// Cleared so that the count below covers only the redraw that glyphs() causes.
	box->drawn.clear();
	EXPECT_EQ(glyphs(l), "");
	EXPECT_EQ(box->drawn.size(), 1u);
}

TEST_F(LabelTest, UppercaseDrawsAndMeasuresTheUpperCaseLetters) {
	Label *l = label(Size2(100, 40), "ab");
	l->set_uppercase(true);
	// The capitals have source columns of their own, 7 and 8, so the names read back prove which
	// letters were drawn, while get_text() still returns the text as it was set.
	EXPECT_EQ(glyphs(l), "A@0,0 B@10,0");
	EXPECT_EQ(l->get_text(), "ab");
}

TEST_F(LabelTest, TheShadowOfEachWordGoesBeforeItsGlyphsAndAsAnOutlineFourTimes) {
	const Color shadow(0.5f, 0, 0, 1);
	Label *l = label(Size2(100, 40), "ab c");
	l->add_color_override("font_color_shadow", shadow);
	l->add_constant_override("shadow_offset_x", 1);
	l->add_constant_override("shadow_offset_y", 2);
	// The order is per word: both shadows of "ab", then its letters, then the shadow and letter of
	// "c". The c stands at 20 + 4 = 24 and its shadow at 25,2.
	EXPECT_EQ(glyphs(l, shadow), "a@1,2/shadow b@11,2/shadow a@0,0 b@10,0 c@25,2/shadow c@24,0");
	l->add_constant_override("shadow_as_outline", 1);
	l->set_text("a");
	// As an outline, the offset (1, 2) is repeated with each combination of signs, and the letter
	// itself comes last, on top.
	EXPECT_EQ(glyphs(l, shadow), "a@1,2/shadow a@-1,2/shadow a@1,-2/shadow a@-1,-2/shadow a@0,0");
	// Shadows follow the visible characters too.
	l->set_visible_characters(0);
	EXPECT_EQ(glyphs(l, shadow), "");
}

TEST_F(LabelTest, MinimumSizeIsTheLongestLineByTheCountedLinesPlusTheStyleBox) {
	// The margins add 4 to the width and 6 to the height. Clipping or wrapping lowers the text's
	// width to 1, giving 5; both together lower its height to 1 as well, giving 7. Three uncapped
	// lines take 3 * 10 + 2 * 2 + 6 = 40.
	struct Case {
		const char *text;
		bool autowrap;
		bool clip;
		int max_lines;
		Size2 expected;
	} cases[] = {
		{ "ab\ncde", false, false, -1, Size2(34, 28) }, // 30 by two lines with spacing 2, plus (4, 6)
		{ "ab\ncde", false, true, -1, Size2(5, 28) },
		{ "ab\ncde", true, false, -1, Size2(5, 28) },
		{ "ab\ncde", true, true, -1, Size2(5, 7) },
		{ "a\nb\nc", false, false, 2, Size2(14, 28) },
		{ "a\nb\nc", false, false, 0, Size2(14, 40) }, // 0 does not cap the height
		{ "", false, false, -1, Size2(4, 16) }, // one line of nothing
		{ "abcde", true, false, -1, Size2(5, 28) }, // a word of exactly the width still ends its line
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Label *l = label(Size2(), c.text, 1, 2, 3, 4);
		l->add_constant_override("line_spacing", 2);
		l->set_max_lines_visible(c.max_lines);
		l->set_clip_text(c.clip);
		l->set_autowrap(c.autowrap);
		// The wrap width is what the side margins 1 and 3 leave of 54.
		l->set_custom_minimum_size(Size2(c.autowrap ? 54 : 0, 0)); // wrap width 50
		// Lays the text out again with the settings just made, before the minimum size is read.
		l->regenerate_word_cache();
		EXPECT_EQ(l->get_minimum_size(), c.expected);
		memdelete(l);
	}
}

TEST_F(LabelTest, LineQueries) {
	Label *l = label(Size2(100, 50), "a\nb\nc\nd\ne\nf", 0, 3, 0, 3);
	l->add_constant_override("line_spacing", 2);
	EXPECT_EQ(l->get_line_height(), 10);
	EXPECT_EQ(l->get_line_count(), 6);
	l->set_size(Size2(100, 84));
	// The spacing is added to the free height because the last line needs none after it: 84 less
	// the margins 3 and 3 is 78, and 80 / 12 gives 6 whole lines.
	EXPECT_EQ(l->get_visible_line_count(), 6); // (2 + 78) / 12
	l->set_size(Size2(100, 200));
	EXPECT_EQ(l->get_visible_line_count(), 6); // no more than there are
	l->set_max_lines_visible(0);
	// The query answers 0 here, although drawing with the same cap still shows one line, as the
	// table of glyph positions expects.
	EXPECT_EQ(l->get_visible_line_count(), 0);
	l->set_max_lines_visible(4);
	EXPECT_EQ(l->get_visible_line_count(), 4);
	// Newlines are not counted, only the six letters.
	EXPECT_EQ(l->get_total_character_count(), 6);
	l->set_text("a\tb\n");
	EXPECT_EQ(l->get_total_character_count(), 3); // the tab counts
	EXPECT_EQ(l->get_line_count(), 2); // the trailing newline adds a line
	Label *outside = memnew(Label);
	outside->set_text("a\nb");
	// Outside the tree the text is not split, so two lines count as one. This label has no parent
	// to own it and is freed by hand.
	EXPECT_EQ(outside->get_line_count(), 1);
	memdelete(outside);
}

TEST_F(LabelTest, VisibleCharactersAndPercentStayInStep) {
	Label *l = label(Size2(100, 40), "abcdefgab"); // 9 counted characters
	l->set_percent_visible(0.5f);
	// 9 * 0.5 = 4.5 is cut down to 4, while the fraction itself is kept as given.
	EXPECT_EQ(l->get_visible_characters(), 4);
	EXPECT_FLOAT_EQ(l->get_percent_visible(), 0.5f);
	l->set_text("ab ab"); // the fraction applies to the new text
	// Spaces are not counted, so "ab ab" has 4 characters and half of them is 2; one visible
	// character is then a fraction of 0.25.
	EXPECT_EQ(l->get_visible_characters(), 2);
	l->set_visible_characters(1);
	EXPECT_FLOAT_EQ(l->get_percent_visible(), 0.25f);
	for (float p : { 1.0f, -0.5f, 3.0f }) {
		// Starts from a partial value each time, so that the next call has something to change. A
		// fraction of 1 or more, or below 0, means all characters: -1 and 1.0.
		l->set_percent_visible(0.5f);
		l->set_percent_visible(p);
		EXPECT_EQ(l->get_visible_characters(), -1) << p;
		EXPECT_EQ(l->get_percent_visible(), 1.0f) << p;
	}
	l->set_text("");
	l->set_visible_characters(5); // nothing counted: the fraction stays
	EXPECT_EQ(l->get_percent_visible(), 1.0f);
}

TEST_F(LabelTest, SettersCheckAlignmentsAndStartingStateIsAsDocumented) {
	Label *l = label(Size2(100, 40), "ab");
	// The values just outside the four alignments, 0 to 3. Each of the two setters reports one
	// error and keeps the old value.
	for (int bad : { 4, -1 }) {
		errors.clear();
		l->set_align(Label::Align(bad));
		l->set_valign(Label::VAlign(bad));
		EXPECT_EQ(errors.count(), 2u) << bad;
	}
	EXPECT_EQ(l->get_align(), Label::ALIGN_LEFT);
	EXPECT_EQ(l->get_valign(), Label::VALIGN_TOP);
	// Never added to the tree, so what is read here is the constructor's own state; the test has
	// to free it.
	Label *fresh = memnew(Label("x"));
	EXPECT_EQ(fresh->get_text(), "x");
	EXPECT_EQ(fresh->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
	EXPECT_EQ(fresh->get_v_size_flags(), int(Control::SIZE_SHRINK_CENTER));
	EXPECT_EQ(fresh->get_h_size_flags(), int(Control::SIZE_FILL));
	EXPECT_EQ(fresh->get_visible_characters(), -1);
	EXPECT_EQ(fresh->get_max_lines_visible(), -1);
	memdelete(fresh);
}

TEST_F(LabelTest, ResizingAndWrappingChangesRewrapAtTheNextQuery) {
	Label *l = label(Size2(50, 40), "ab cd ef");
	l->set_clip_text(true);
	l->set_autowrap(true);
	// Repeated now that clipping and wrapping allow it: unclipped, the text held the label at 68
	// pixels wide.
	l->set_size(Size2(50, 40));
	EXPECT_EQ(l->get_line_count(), 2);
	l->set_size(Size2(100, 40));
	EXPECT_EQ(l->get_line_count(), 1);
	l->set_size(Size2(30, 40));
	// At 30 pixels two words no longer fit, as they need 44, so each word gets its own line.
	EXPECT_EQ(l->get_line_count(), 3);
	l->set_autowrap(false);
	EXPECT_EQ(l->get_line_count(), 1);
	EXPECT_EQ(l->get_minimum_size().width, 1.0f); // still clipped
	l->set_clip_text(false);
	EXPECT_EQ(l->get_minimum_size().width, 68.0f); // six letters and two spaces
}

TEST_F(LabelTest, AResizeMeasuresTheTextAgainAlsoWithoutWrapping) {
	Label *l = label(Size2(60, 40), "ab");
	EXPECT_EQ(l->get_minimum_size(), Size2(20, 10));
	// A bitmap font's metrics change without a "changed" signal: the
	// label learns of them when it is next resized.
	font->set_height(20);
	// Replaces the 'a' from SetUp with one that advances 15. The minimum size below still comes
	// from the old measurements.
	font->add_char('a', 0, Rect2(0, 0, 1, 1), Vector2(), 15);
	EXPECT_EQ(l->get_minimum_size(), Size2(20, 10));
	// The width must really change for this to count as a resize. The text then measures 15 + 10 =
	// 25 by 20.
	l->set_size(Size2(70, 40));
	EXPECT_EQ(l->get_minimum_size(), Size2(25, 20));
}

TEST_F(LabelTest, ShowingAllCharactersKeepsShowingAllAfterTheTextChanges) {
	Label *l = label(Size2(100, 40), "ab");
	l->set_visible_characters(1);
	l->set_visible_characters(-1);
	EXPECT_EQ(l->get_percent_visible(), 1.0f);
	l->set_text("abc");
	// "Show all" is kept as -1 and not as the count of the old text, so the third letter of the
	// longer text is drawn too.
	EXPECT_EQ(l->get_visible_characters(), -1);
	EXPECT_EQ(glyphs(l), "a@0,0 b@10,0 c@20,0");
}

TEST_F(LabelTest, ATranslationChangeRebuildsOnlyWhenTheTranslatedTextDiffers) {
	// The translation hook is shared by all objects, so the old one is kept and put back at the
	// end; otherwise later tests would see this one's translations.
	StringName (*saved)(const StringName &) = Object::translate_func;
	// Static because a lambda that captures nothing is needed to convert to the plain function
	// pointer. It is assigned separately below, since a static initialiser would not run again if
	// the test were repeated.
	static bool translating;
	translating = false;
	Object::translate_func = [](const StringName &p_message) -> StringName {
		return translating && String(p_message) == "ab" ? StringName("abc") : p_message;
	};
	Label *l = label(Size2(100, 40), "ab");
	EXPECT_EQ(glyphs(l), "a@0,0 b@10,0");
	translating = true;
	// Sent by hand to stand for a language change: "ab" now translates to "abc", and the count and
	// the drawing follow without a new set_text().
	l->notification(Node::NOTIFICATION_TRANSLATION_CHANGED);
	EXPECT_EQ(l->get_total_character_count(), 3);
	EXPECT_EQ(glyphs(l), "a@0,0 b@10,0 c@20,0");
	EXPECT_EQ(l->get_text(), "ab"); // the user's text stays
	l->set_text("cd");
	// The hook returns "cd" unchanged, so the new text is drawn as it is.
	EXPECT_EQ(glyphs(l), "c@0,0 d@10,0");
	Object::translate_func = saved;
}

TEST_F(LabelTest, LinesThatTakeNoHeightAllShowInsteadOfDividingByZero) {
	Label *l = label(Size2(100, 40), "a\nb\nc");
	l->add_constant_override("line_spacing", -10); // advance 10 - 10 = 0
	// The fitting lines are found by dividing by the line advance, which is 0 here; all three
	// count as visible instead.
	EXPECT_EQ(l->get_visible_line_count(), 3);
	EXPECT_EQ(glyphs(l), "a@0,0 b@0,0 c@0,0");
	l->add_constant_override("line_spacing", -15);
	// The advance is now 10 - 15 = -5, so each line starts 5 pixels above the one before and all
	// are still drawn.
	EXPECT_EQ(glyphs(l), "a@0,0 b@0,-5 c@0,-10");
}

} // namespace QV_TEST_UNIT
