// LinkButton: the colour and underline of each draw mode and underline
// mode, the underline's placement, and the minimum size.

#include "scene/gui/link_button.h"
#include "tests/scene/gui/button_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using CommandLine = RasterizerCanvas::Item::CommandLine;

// Ascent 12.6; every character 3.78 wide and 16 high.
class FractionalFont : public MetricFont {
	// Whole metrics would hide how the underline is placed. With these, truncating and rounding
	// differ: 12.6 + 2 = 14.6 gives 14 or 15, and ten characters, 37.8 wide, give 37 or 38.
	QVCLASS(FractionalFont, MetricFont);

public:
	float get_height() const override { return 16; }
	float get_ascent() const override { return 12.6; }
	Size2 get_char_size(CharType, CharType) const override { return Size2(3.78, 16); }
};

const Color RED(1, 0, 0, 1);
const Color GREEN(0, 1, 0, 1);
const Color BLUE(0, 0, 1, 1);

class LinkButtonTest : public ButtonFixture {
protected:
	Ref<FractionalFont> font;

	void SetUp() override {
		ButtonFixture::SetUp();
		register_classes<FractionalFont>();
		// A Ref starts out null, so the font has to exist before make() hands it to a button.
		font.instance();
	}
	// The name "b" is the prefix that the signal log shows, as in "b:pressed".
	LinkButton *make(const String &p_text) {
		LinkButton *b = placed<LinkButton>(root(), Rect2(0, 0, 200, 30), "b");
		b->add_font_override("font", font);
		b->add_constant_override("underline_spacing", 2);
		b->set_text(p_text);
		return b;
	}
	// The underline drawn by the last draw, if any.
	const CommandLine *underline(LinkButton *p_button) {
		// Redraws and returns the first line command, or null if none was recorded. The pointer
		// leads into the item's command list, which the next redraw rebuilds, so it must be used
		// before then.
		p_button->update();
		frame();
		for (int i = 0; i < command_count(p_button); i++) {
			if (item_of(p_button)->commands[i]->type == RasterizerCanvas::Item::Command::TYPE_LINE) {
				return command<CommandLine>(p_button, i);
			}
		}
		return nullptr;
	}
};

} // namespace

TEST_F(LinkButtonTest, ColourAndUnderlineByDrawMode) {
	struct Case {
		const char *what;
		int underline_mode;
		std::function<void(LinkButton *)> state;
		Color color;
		bool underlined;
	};
	auto hover = [](LinkButton *b) { b->notification(Control::NOTIFICATION_MOUSE_ENTER); };
	// Toggle mode comes first, because set_pressed has an effect only on a toggle button.
	auto pressed = [](LinkButton *b) { b->set_toggle_mode(true); b->set_pressed(true); };
	auto hover_pressed = [](LinkButton *b) { b->set_toggle_mode(true); b->set_pressed(true); b->notification(Control::NOTIFICATION_MOUSE_ENTER); };
	auto disabled = [](LinkButton *b) { b->set_disabled(true); };
	auto none = [](LinkButton *) {};
	// Being pressed counts as hovering for the underline, and its colour wins over the hover
	// colour. The disabled colour has no override, hence the black. Mode 7 is outside the
	// enumeration and follows the on-hover rule.
	const Case cases[] = {
		{ "always, normal", LinkButton::UNDERLINE_MODE_ALWAYS, none, RED, true },
		{ "always, disabled: black", LinkButton::UNDERLINE_MODE_ALWAYS, disabled, Color(0, 0, 0, 1), true },
		{ "on hover, normal", LinkButton::UNDERLINE_MODE_ON_HOVER, none, RED, false },
		{ "on hover, disabled", LinkButton::UNDERLINE_MODE_ON_HOVER, disabled, Color(0, 0, 0, 1), false },
		{ "on hover, hovered", LinkButton::UNDERLINE_MODE_ON_HOVER, hover, GREEN, true },
		{ "on hover, pressed", LinkButton::UNDERLINE_MODE_ON_HOVER, pressed, BLUE, true },
		{ "on hover, pressed under the pointer", LinkButton::UNDERLINE_MODE_ON_HOVER, hover_pressed, BLUE, true },
		{ "never, hovered", LinkButton::UNDERLINE_MODE_NEVER, hover, GREEN, false },
		{ "unknown mode acts on hover", 7, hover, GREEN, true },
		{ "unknown mode, normal", 7, none, RED, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		LinkButton *b = make("abcdefghij");
		b->add_color_override("font_color", RED);
		b->add_color_override("font_color_hover", GREEN);
		b->add_color_override("font_color_pressed", BLUE);
		b->set_underline_mode(LinkButton::UnderlineMode(c.underline_mode));
		c.state(b);
		// The cases share one font, so the colours of the previous case must go before this draw.
		font->colors.clear();
		const CommandLine *line = underline(b);
		ASSERT_FALSE(font->colors.empty());
		EXPECT_EQ(font->colors[0], c.color);
		EXPECT_EQ(line != nullptr, c.underlined);
		if (line) {
			EXPECT_EQ(line->color, c.color);
		}
		// Deleting the button gives the next case a fresh one, without leftover hover, pressed or
		// disabled state.
		memdelete(b);
	}
}

TEST_F(LinkButtonTest, TheUnderlineSpansTheTextBelowTheBaseline) {
	LinkButton *b = make("abcdefghij");
	font->pens.clear();
	const CommandLine *line = underline(b);
	ASSERT_NE(line, nullptr);
	EXPECT_EQ(line->from, Point2(0, 14)); // 12.6 + 2, truncated
	EXPECT_EQ(line->to, Point2(37, 14)); // 37.8, truncated
	// The text keeps its fractional baseline of 12.6; the truncation applies to the line alone.
	EXPECT_EQ(font->pens[0], Point2(0, 12.6));
	// The minimum size is the text's, not the underline's nor the control's.
	EXPECT_EQ(b->get_minimum_size(), font->get_string_size("abcdefghij"));
	b->set_text("");
	EXPECT_EQ(b->get_minimum_size(), Size2(0, 16));
	line = underline(b);
	ASSERT_NE(line, nullptr);
	// An empty text still records a line, one of zero length, so the pointer is not null here.
	EXPECT_EQ(line->from, line->to);
	EXPECT_EQ(b->get_default_cursor_shape(), Control::CURSOR_POINTING_HAND);
}

TEST_F(LinkButtonTest, TheWholeRectangleIsClickable) {
	LinkButton *b = make("ab");
	log->watch(b);
	// "ab" is 2 * 3.78 = 7.56 wide and 16 high, so this point lies far outside the text but within
	// the control's 200 by 30.
	button(Vector2(150, 25), 1, true);
	button(Vector2(150, 25), 1, false);
	// The press is reported on release, between button_down and button_up.
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "b:button_down", "b:pressed", "b:button_up" }));
}

} // namespace QV_TEST_UNIT
