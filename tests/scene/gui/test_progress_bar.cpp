// ProgressBar: the fill's width from the ratio (the "fg" minimum width kept
// out of the scaled part), the whole percentage centred on the bar, the
// minimum size with and without the text, and the bar drawn for real with
// its text under Xvfb.

#include "scene/gui/progress_bar.h"
#include "scene/resources/font.h"
#include "tests/scene/2d/pixels_fixture.h"
#include "tests/scene/gui/gui_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

// Every character 6 wide, lines 10 high with the baseline 8 down; records
// the text drawn and where its first character went.
class GlyphLogFont : public Font {
	QVCLASS(GlyphLogFont, Font);

public:
	mutable std::string text;
	mutable Point2 first;
	mutable Color color;

	float get_height() const override { return 10; }
	float get_ascent() const override { return 8; }
	float get_descent() const override { return 2; }
	bool is_distance_field_hint() const override { return false; }
	Size2 get_char_size(CharType, CharType) const override { return Size2(6, 10); }
	float draw_char(RID, const Point2 &p_pos, CharType p_char, CharType, const Color &p_modulate, bool) const override {
		if (text.empty()) {
			first = p_pos;
		}
		text += char(p_char);
		color = p_modulate;
		return 6;
	}
};

class ProgressBarTest : public GuiFixture {
protected:
	Ref<RecordingBox> bg;
	Ref<RecordingBox> fg;
	Ref<GlyphLogFont> font;

	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<GlyphLogFont>();
		bg = RecordingBox::make(2, 3, 2, 5);
		fg = RecordingBox::make(5, 1, 5, 1);
		font.instance();
	}
	ProgressBar *bar(const Rect2 &p_rect) {
		ProgressBar *b = placed<ProgressBar>(root(), p_rect);
		b->add_style_override("bg", bg);
		b->add_style_override("fg", fg);
		b->add_font_override("font", font);
		b->add_color_override("font_color", Color(0, 1, 0));
		return b;
	}
	// Draws the bar afresh and forgets what was drawn before.
	void redraw(ProgressBar *p_bar) {
		bg->drawn.clear();
		fg->drawn.clear();
		font->text.clear();
		p_bar->update();
		frame();
	}
};

} // namespace

TEST_F(ProgressBarTest, ANewBarCountsHundredthsOfZeroToAHundred) {
	ProgressBar *b = bar(Rect2(0, 0, 200, 20));
	EXPECT_EQ(b->get_step(), 0.01);
	EXPECT_EQ(b->get_min(), 0);
	EXPECT_EQ(b->get_max(), 100);
	EXPECT_EQ(b->get_value(), 0);
	EXPECT_EQ(b->get_v_size_flags(), 0);
	EXPECT_TRUE(b->is_percent_visible());
	b->set_value(12.345);
	EXPECT_DOUBLE_EQ(b->get_value(), 12.35);
	EXPECT_FALSE(ClassDB::is_parent_class("ProgressBar", "ScrollBar"));
	EXPECT_EQ(String(ClassDB::get_parent_class("ProgressBar")), "Range");
	Object *o = ClassDB::instance("ProgressBar");
	ASSERT_NE(o, nullptr);
	memdelete(o);
}

TEST_F(ProgressBarTest, TheFillFollowsTheRatioPastTheForegroundMinimumWidth) {
	ProgressBar *b = bar(Rect2(0, 0, 200, 20));
	struct Case {
		double value;
		float fill_width; // 0: no fill drawn
		const char *text;
	};
	// W 200, "fg" minimum width 10: the ratio scales 190 pixels.
	const Case cases[] = {
		{ 0, 0, "0%" },
		{ 0.5, 0, "0%" }, // 190 x 0.005 truncates to no pixel at all
		{ 1, 11, "1%" }, // once drawn, at least the minimum width plus one
		{ 50, 105, "50%" },
		{ 99.99, 199, "99%" },
		{ 100, 200, "100%" },
	};
	for (const Case &c : cases) {
		b->set_value(c.value);
		redraw(b);
		ASSERT_EQ(bg->drawn.size(), 1u) << c.value;
		EXPECT_EQ(bg->drawn[0], Rect2(0, 0, 200, 20)) << c.value;
		if (c.fill_width == 0) {
			EXPECT_TRUE(fg->drawn.empty()) << c.value;
		} else {
			ASSERT_EQ(fg->drawn.size(), 1u) << c.value;
			EXPECT_EQ(fg->drawn[0], Rect2(0, 0, c.fill_width, 20)) << c.value;
		}
		EXPECT_EQ(font->text, c.text) << c.value;
	}
}

TEST_F(ProgressBarTest, ThePercentageIsCentredOnTheBarInTheFontColour) {
	ProgressBar *b = bar(Rect2(0, 0, 101, 30));
	b->set_value(50);
	redraw(b);
	// "50%" is 18 wide: floor((101 - 18) / 2) = 41; baseline 8 + (30 - 10) / 2.
	EXPECT_EQ(font->text, "50%");
	EXPECT_EQ(font->first, Point2(41, 18));
	EXPECT_EQ(font->color, Color(0, 1, 0));
	b->set_percent_visible(false);
	redraw(b);
	EXPECT_EQ(font->text, "");
	EXPECT_EQ(fg->drawn.size(), 1u);
}

TEST_F(ProgressBarTest, TheMinimumSizeFitsBothBoxesAndTheText) {
	ProgressBar *b = bar(Rect2(0, 0, 200, 20));
	// "bg" 4 x 8, "fg" 10 x 2, the font 10 high over the "bg" height.
	EXPECT_EQ(b->get_minimum_size(), Size2(10, 18));
	b->set_percent_visible(false);
	EXPECT_EQ(b->get_minimum_size(), Size2(10, 8));
	Ref<RecordingBox> empty = RecordingBox::make(0, 0, 0, 0);
	b->add_style_override("bg", empty);
	b->add_style_override("fg", empty);
	EXPECT_EQ(b->get_minimum_size(), Size2(1, 1));
}

TEST_F(ProgressBarTest, EqualBoundsDrawTheBackgroundAndZeroPercentReportingEachRatio) {
	ProgressBar *b = bar(Rect2(0, 0, 200, 20));
	b->set_max(0);
	errors.clear();
	redraw(b);
	EXPECT_EQ(errors.count(), 2u); // the fill's ratio and the text's
	EXPECT_EQ(bg->drawn.size(), 1u);
	EXPECT_TRUE(fg->drawn.empty());
	EXPECT_EQ(font->text, "0%");
}

TEST_F(ProgressBarTest, ARatioThatIsNotANumberDrawsAnEmptyBar) {
	ProgressBar *b = bar(Rect2(0, 0, 200, 20));
	// A logarithmic scale over 0..1 spans no powers of two: 0 / 0 at 1.
	b->set_exp_ratio(true);
	b->set_max(1);
	b->set_value(1);
	EXPECT_TRUE(std::isnan(b->get_as_ratio()));
	redraw(b);
	EXPECT_TRUE(fg->drawn.empty());
	EXPECT_EQ(font->text, "0%");
}

class ProgressBarPixelsTest : public PixelsFixture {};

// The built-in theme's bar with a font of solid blocks: the text's pixels
// sit in the middle of the bar, the fill's colour to its left.
TEST_F(ProgressBarPixelsTest, ThePercentTextIsDrawnInTheMiddleOfTheBar) {
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(8);
	font->set_ascent(8);
	font->add_texture(texture(4, 8, Color(1, 1, 1)));
	for (const char c : std::string("0123456789%")) {
		font->add_char(c, 0, Rect2(0, 0, 4, 8), Vector2(), 5);
	}
	Ref<StyleBoxFlat> bg;
	bg.instance();
	bg->set_bg_color(Color(0, 0, 1));
	Ref<StyleBoxFlat> fg;
	fg.instance();
	fg->set_bg_color(Color(1, 0, 0));
	ProgressBar *b = memnew(ProgressBar);
	b->set_position(Vector2(2, 20));
	b->set_size(Vector2(60, 16));
	b->add_style_override("bg", bg);
	b->add_style_override("fg", fg);
	b->add_font_override("font", font);
	b->add_color_override("font_color", Color(0, 1, 0));
	root()->add_child(b);
	b->set_value(25);
	render();
	// "25%" is 15 wide: from x 2 + floor((60 - 15) / 2) = 24, rows 24 to 31.
	const Pixel GREEN = { 0, 255, 0, 255 };
	const Pixel RED = { 255, 0, 0, 255 };
	const Pixel BLUE = { 0, 0, 255, 255 };
	EXPECT_TRUE(pixel_near(at(25, 27), GREEN)); // "2"
	EXPECT_TRUE(pixel_near(at(36, 30), GREEN)); // "%"
	EXPECT_TRUE(pixel_near(at(28, 27), BLUE)); // the gap after "2"
	EXPECT_TRUE(pixel_near(at(25, 22), BLUE)); // above the text
	EXPECT_TRUE(pixel_near(at(5, 27), RED)); // the fill: 60 x 0.25 = 15 wide
	EXPECT_TRUE(pixel_near(at(20, 27), BLUE)); // past the fill
	b->set_percent_visible(false);
	render();
	EXPECT_TRUE(pixel_near(at(25, 27), BLUE));
}

} // namespace QV_TEST_UNIT
