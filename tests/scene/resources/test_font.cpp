// Font's string operations over a font that records its draw_char calls:
// string and word-wrap measuring (an over-wide word counts two lines, also
// the first word of a line; a wrapped word carries no space), clipped and
// centred drawing, the outline-then-body order of draw and of FontDrawer,
// and the script face of draw_char.

#include "core/object/class_db.h"
#include "scene/resources/font.h"
#include "tests/scene/resources/font_files.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

struct Call {
	CharType chr, next;
	float x, y;
	Color modulate;
	bool outline;
};

// Advances: 'a' 3, 'b' 4, ' ' 2, 'W' 10, anything else 1; 'a' before 'b'
// kerns to 2. Height 5. draw_char records each call and returns the kerned
// advance, or 7 for an outline (so the passes' pens differ).
class RecordingFont : public Font {
	QVCLASS(RecordingFont, Font);

public:
	bool outlined = false;
	mutable std::vector<Call> calls;

	float get_height() const override { return 5; }
	float get_ascent() const override { return 4; }
	float get_descent() const override { return 1; }
	bool is_distance_field_hint() const override { return false; }
	bool has_outline() const override { return outlined; }
	Size2 get_char_size(CharType p_char, CharType p_next) const override {
		static const std::map<CharType, float> advances = { { 'a', 3 }, { 'b', 4 }, { ' ', 2 }, { 'W', 10 } };
		const auto it = advances.find(p_char);
		float w = it == advances.end() ? 1 : it->second;
		if (p_char == 'a' && p_next == 'b') {
			w -= 1;
		}
		return Size2(w, 5);
	}
	float draw_char(RID, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool p_outline) const override {
		calls.push_back(Call{ p_char, p_next, p_pos.x, p_pos.y, p_modulate, p_outline });
		return p_outline ? 7 : get_char_size(p_char, p_next).width;
	}
};

const Color RED(1, 0, 0, 1);
const Color BLUE(0, 0, 1, 1);

class FontTest : public testing::Test {
protected:
	ErrorCapture errors{ true };
	Ref<RecordingFont> font;

	void SetUp() override {
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<RecordingFont>();
		}
		font.instance();
	}
	// The characters of the recorded calls with the given outline flag.
	std::string drawn(bool p_outline) const {
		std::string s;
		for (const Call &c : font->calls) {
			if (c.outline == p_outline) {
				s += char(c.chr);
			}
		}
		return s;
	}
};

} // namespace

TEST_F(FontTest, StringSizeSumsKernedAdvances) {
	EXPECT_EQ(font->get_string_size(""), Size2(0, 5));
	EXPECT_EQ(font->get_string_size("ab"), Size2(6, 5)); // a kerned by b
	EXPECT_EQ(font->get_string_size("ba"), Size2(7, 5)); // the last one sees no next character
	EXPECT_EQ(font->get_string_size("a b"), Size2(9, 5));
}

TEST_F(FontTest, WordWrapMeasuresLinesAndWrappedWords) {
	struct Case {
		const char *text;
		float width;
		Size2 size;
	};
	const Case cases[] = {
		{ "", 100, Size2(100, 5) },
		{ "a\nb", 100, Size2(100, 10) },
		{ "a\n", 100, Size2(100, 10) }, // the empty last line counts
		{ "\n\n", 100, Size2(100, 15) },
		{ "WWW", 20, Size2(20, 10) }, // one over-wide word: two lines
		{ "WWW a", 20, Size2(20, 15) }, // 30 + 3 passes 20 again
		{ "a WWW", 20, Size2(20, 10) },
		{ "a a", 9, Size2(9, 5) }, // 3 + 2 + 3
		{ "a  a", 9, Size2(9, 10) }, // the empty word between costs a space
		// "WW" wraps and carries no space, so "a" fits after it: 20 + 3.
		{ "aaaa WW a", 25, Size2(25, 10) },
		{ "aaaa WW a", 23, Size2(23, 10) },
		{ "aaaa WW a", 22, Size2(22, 15) },
		{ "a", 1000, Size2(1000, 5) }, // x is the width, not the widest line
	};
	for (const Case &c : cases) {
		EXPECT_EQ(font->get_wordwrap_string_size(c.text, c.width), c.size) << c.text << " at " << c.width;
	}
	EXPECT_EQ(errors.count(), 0u);
	for (float width : { 0.0f, -5.0f }) {
		errors.clear();
		EXPECT_EQ(font->get_wordwrap_string_size("a", width), Size2(0, 5));
		EXPECT_EQ(errors.last(), "Condition \"p_width <= 0\" is true. Returned: Vector2(0, get_height())");
	}
}

// The same rules over a real font, whose own string measure the wrap uses:
// height 10, 'a' 10, ' ' 5.
TEST_F(FontTest, WordWrapOverABitmapFont) {
	Ref<BitmapFont> bitmap;
	bitmap.instance();
	bitmap->set_height(10);
	bitmap->add_char('a', -1, Rect2(0, 0, 8, 10), Vector2(), 10);
	bitmap->add_char(' ', -1, Rect2(0, 0, 4, 10), Vector2(), 5);
	EXPECT_EQ(bitmap->get_wordwrap_string_size("aaa", 25), Size2(25, 20));
	// "aa" wraps to a line of 20 with no space, so "a" ends it at exactly 30.
	EXPECT_EQ(bitmap->get_wordwrap_string_size("aa aa a", 30), Size2(30, 20));
}

TEST_F(FontTest, DrawClipsByUnkernedWidthAndAdvancesByKernedOne) {
	// "aba": a at 0 (kerned to 2), b at 2 (4), a at 6 (3); the clip test
	// uses a's own width 3, so the first a needs 3 and b ends at 2 + 4.
	struct Case {
		int clip;
		const char *drawn;
	};
	const Case cases[] = { { -1, "aba" }, { 0, "" }, { 2, "" }, { 3, "a" }, { 5, "a" }, { 6, "ab" }, { 8, "ab" }, { 9, "aba" } };
	for (const Case &c : cases) {
		font->calls.clear();
		font->draw(RID(), Point2(10, 20), "aba", RED, c.clip, BLUE);
		EXPECT_EQ(drawn(false), c.drawn) << "clip " << c.clip;
		EXPECT_EQ(drawn(true), "") << "clip " << c.clip;
	}
	font->calls.clear();
	font->draw(RID(), Point2(10, 20), "aba", RED);
	ASSERT_EQ(font->calls.size(), 3u);
	const float xs[] = { 10, 12, 16 };
	const CharType nexts[] = { 'b', 'a', 0 };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(font->calls[i].x, xs[i]);
		EXPECT_EQ(font->calls[i].y, 20); // the baseline, never moved
		EXPECT_EQ(font->calls[i].next, nexts[i]);
		EXPECT_EQ(font->calls[i].modulate, RED);
	}
	font->calls.clear();
	font->draw(RID(), Point2(), "", RED);
	EXPECT_TRUE(font->calls.empty());
}

TEST_F(FontTest, OutlinedDrawRecordsOutlinesThenTheSameBodies) {
	font->outlined = true;
	font->draw(RID(), Point2(10, 0), "aba", RED, 11, BLUE);
	// The outline pass stops at the clip (its own pen: 7 per outline), and
	// the body pass draws the same characters by their own advances.
	ASSERT_EQ(font->calls.size(), 4u);
	EXPECT_EQ(drawn(true), "ab");
	EXPECT_EQ(drawn(false), "ab");
	const float xs[] = { 10, 17, 10, 12 };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(font->calls[i].outline, i < 2) << i;
		EXPECT_EQ(font->calls[i].modulate, i < 2 ? BLUE : RED) << i;
		EXPECT_EQ(font->calls[i].x, xs[i]) << i;
	}
	font->calls.clear();
	font->draw(RID(), Point2(), "aba", RED, 2, BLUE);
	EXPECT_TRUE(font->calls.empty()); // nothing passed the clip: no body pass
}

TEST_F(FontTest, CentredDrawOffsetsNarrowTextAndClipsWideText) {
	struct Case {
		const char *text;
		float width;
		float first_x;
		const char *drawn;
	};
	const Case cases[] = {
		{ "ab", 11, 2, "ab" }, // floor((11 - 6) / 2)
		{ "ab", 6, 0, "ab" }, // exactly as wide: at the position
		{ "aba", 7.9f, 0, "ab" }, // wider: clipped to int(7.9) = 7
	};
	for (const Case &c : cases) {
		font->calls.clear();
		font->draw_halign(RID(), Point2(), HALIGN_CENTER, c.width, c.text, RED);
		ASSERT_FALSE(font->calls.empty()) << c.text;
		EXPECT_EQ(font->calls[0].x, c.first_x) << c.text;
		EXPECT_EQ(drawn(false), c.drawn) << c.text;
	}
}

TEST_F(FontTest, FontDrawerPutsEveryOutlineUnderEveryBody) {
	font->outlined = true;
	const Ref<Font> f = font;
	{
		FontDrawer drawer(f, BLUE);
		EXPECT_EQ(drawer.draw_char(RID(), Point2(1, 2), 'a', 'b', RED), 7); // the outline's advance
		drawer.draw_char(RID(), Point2(3, 9), 'b', 0, Color(0, 1, 0));
		EXPECT_EQ(drawn(false), "");
	}
	ASSERT_EQ(font->calls.size(), 4u);
	EXPECT_EQ(drawn(true), "ab");
	EXPECT_EQ(drawn(false), "ab");
	EXPECT_EQ(font->calls[0].modulate, BLUE);
	EXPECT_EQ(font->calls[2].modulate, RED);
	EXPECT_EQ(font->calls[2].next, CharType('b'));
	EXPECT_EQ(font->calls[3].modulate, Color(0, 1, 0));
	EXPECT_EQ(font->calls[3].x, 3);
	EXPECT_EQ(font->calls[3].y, 9);

	font->outlined = false;
	font->calls.clear();
	{
		FontDrawer drawer(f, BLUE);
		EXPECT_EQ(drawer.draw_char(RID(), Point2(), 'a', 'b', RED), 2);
		EXPECT_EQ(font->calls.size(), 1u);
	}
	EXPECT_EQ(font->calls.size(), 1u); // nothing was queued
}

TEST_F(FontTest, ScriptsDrawCharsWithoutKerningAndSignalChanges) {
	FontChangeCounter counter;
	counter.watch(font.ptr());
	Variant rid = RID(), pos = Vector2(4, 5), chr = int('a');
	const Variant *args[] = { &rid, &pos, &chr };
	VariantCallError err;
	const Variant advance = font->call("draw_char", args, 3, err);
	ASSERT_EQ(err.error, VariantCallError::CALL_OK);
	EXPECT_EQ(float(advance), 3);
	ASSERT_EQ(font->calls.size(), 1u);
	EXPECT_EQ(font->calls[0].next, CharType(-1)); // no following character: all bits set
	EXPECT_EQ(font->calls[0].modulate, Color(1, 1, 1, 1));
	EXPECT_FALSE(font->calls[0].outline);
	EXPECT_EQ(Size2(font->call("get_char_size", int('a'), int('b'), Variant(), Variant(), Variant())), Size2(2, 5));
	font->call("update_changes");
	EXPECT_EQ(counter.count, 1);
}

} // namespace QV_TEST_UNIT
