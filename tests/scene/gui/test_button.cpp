// Button and ToolButton: the minimum size, the text and icon layout of the
// worked examples, which box and colours each draw mode uses, flat
// drawing, and the disabled icon.

#include "scene/gui/button.h"
#include "tests/scene/gui/button_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using CommandRect = RasterizerCanvas::Item::CommandRect;

const Color RED(1, 0, 0, 1);
const Color GREEN(0, 1, 0, 1);
const Color BLUE(0, 0, 1, 1);
const Color GREY(0.5, 0.5, 0.5, 1);
const Color YELLOW(1, 1, 0, 1);

// A button the built-in theme has no entries for: only the test's themes
// and overrides answer its lookups.
class PlainButton : public Button {
	QVCLASS(PlainButton, Button);
};

class ButtonTest : public ButtonFixture {
protected:
	Ref<MetricFont> font;
	// By draw mode: normal, pressed, hover, disabled, hover_pressed; then focus.
	Ref<RecordingBox> boxes[6];

	void SetUp() override {
		ButtonFixture::SetUp();
		register_classes<PlainButton>();
		font = metric_font();
		for (Ref<RecordingBox> &b : boxes) {
			b = RecordingBox::make(6, 4, 6, 4);
		}
	}
	// A button of 100 x 30 at the origin with the test's font and boxes.
	template <class T = Button>
	T *styled(const String &p_text, bool p_hover_pressed_override = false) {
		T *b = placed<T>(root(), Rect2(0, 0, 100, 30), "b");
		const char *names[] = { "normal", "pressed", "hover", "disabled", "hover_pressed", "focus" };
		for (int i = 0; i < 6; i++) {
			if (i != 4 || p_hover_pressed_override) {
				b->add_style_override(names[i], boxes[i]);
			}
		}
		b->add_font_override("font", font);
		b->add_constant_override("hseparation", 2);
		b->set_text(p_text);
		flush();
		return b;
	}
	void redraw(Control *p_button) {
		font->pens.clear();
		font->colors.clear();
		for (Ref<RecordingBox> &b : boxes) {
			b->drawn.clear();
		}
		p_button->update();
		frame();
	}
	int drawn_box() const {
		for (int i = 0; i < 5; i++) {
			if (!boxes[i]->drawn.empty()) {
				return i;
			}
		}
		return -1;
	}
};

} // namespace

TEST_F(ButtonTest, TheWorkedLayouts) {
	Button *b = styled("abcd");
	EXPECT_EQ(b->get_minimum_size(), Size2(52, 22));
	redraw(b);
	ASSERT_EQ(font->pens.size(), 4u);
	EXPECT_EQ(font->pens[0], Point2(30, 19));
	EXPECT_EQ(boxes[0]->drawn, (std::vector<Rect2>{ Rect2(0, 0, 100, 30) }));

	b->set_icon(texture(16, 16));
	b->set_text_align(Button::ALIGN_LEFT);
	EXPECT_EQ(b->get_minimum_size(), Size2(70, 24));
	redraw(b);
	EXPECT_EQ(font->pens[0], Point2(24, 19));
	ASSERT_EQ(command_count(b), 1); // the boxes record themselves; the icon is the one command
	EXPECT_EQ(command<CommandRect>(b, 0)->rect, Rect2(6, 7, 16, 16));

	b->set_text_align(Button::ALIGN_RIGHT);
	redraw(b);
	EXPECT_EQ(font->pens[0], Point2(100 - 6 - 40, 19));
}

TEST_F(ButtonTest, TheClipWidthCutsTheTextAndKeepsTheReservedMargins) {
	Button *b = styled("");
	b->set_clip_text(true);
	b->set_text("abcdefghijklmnop");
	// The clip width is 100 - 12 = 88: eight characters of 10 fit.
	redraw(b);
	EXPECT_EQ(font->pens.size(), 8u);
	EXPECT_EQ(b->get_minimum_size(), Size2(12, 22));
	// A centred text too wide for the room starts at the box's margin.
	b->set_clip_text(false);
	redraw(b);
	EXPECT_EQ(font->pens[0], Point2(6, 19));
}

TEST_F(ButtonTest, TheMinimumSize) {
	struct Case {
		const char *what;
		String text;
		int icon_w, icon_h; // 0: no icon
		bool clip, expand;
		Size2 expected;
	};
	const Case cases[] = {
		{ "empty", "", 0, 0, false, false, Size2(12, 22) },
		{ "empty with icon: no separation", "", 16, 20, false, false, Size2(28, 28) },
		{ "text and a short icon", "ab", 16, 8, false, false, Size2(20 + 2 + 16 + 12, 22) },
		{ "clipped: the icon and separation only", "abcd", 16, 16, true, false, Size2(16 + 2 + 12, 24) },
		{ "expanded icon counts nothing", "abcd", 16, 40, false, true, Size2(52, 22) },
	};
	for (const Case &c : cases) {
		Button *b = styled(c.text);
		b->set_clip_text(c.clip);
		b->set_expand_icon(c.expand);
		if (c.icon_w) {
			b->set_icon(texture(c.icon_w, c.icon_h));
		}
		EXPECT_EQ(b->get_minimum_size(), c.expected) << c.what;
		memdelete(b);
	}
}

TEST_F(ButtonTest, EachDrawModeHasItsBoxAndColours) {
	Ref<Theme> theme;
	theme.instance();
	theme->set_stylebox("hover_pressed", "Button", RecordingBox::make(1, 1, 1, 1));
	struct Case {
		const char *what;
		bool hover_pressed_override;
		bool has_pressed_colour;
		std::function<void(PlainButton *)> state;
		int box;
		Color text;
	};
	const Case cases[] = {
		{ "normal", false, true, [](PlainButton *) {}, 0, RED },
		{ "hover", false, true, [](PlainButton *b) { b->notification(Control::NOTIFICATION_MOUSE_ENTER); }, 2, GREEN },
		{ "pressed", false, true, [](PlainButton *b) { b->set_pressed(true); }, 1, BLUE },
		{ "pressed without its colour", false, false, [](PlainButton *b) { b->set_pressed(true); }, 1, RED },
		{ "disabled", false, true, [](PlainButton *b) { b->set_disabled(true); }, 3, GREY },
		{ "hover pressed, theme box only", false, true, [](PlainButton *b) { b->set_pressed(true); b->notification(Control::NOTIFICATION_MOUSE_ENTER); }, 1, BLUE },
		{ "hover pressed, own box", true, true, [](PlainButton *b) { b->set_pressed(true); b->notification(Control::NOTIFICATION_MOUSE_ENTER); }, 4, YELLOW },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Control *parent = placed<Control>(root(), Rect2(0, 0, 200, 200));
		parent->set_theme(theme);
		PlainButton *b = styled<PlainButton>("ab", c.hover_pressed_override);
		root()->remove_child(b);
		parent->add_child(b);
		b->set_toggle_mode(true);
		b->add_color_override("font_color", RED);
		b->add_color_override("font_color_hover", GREEN);
		if (c.has_pressed_colour) {
			b->add_color_override("font_color_pressed", BLUE);
		}
		b->add_color_override("font_color_disabled", GREY);
		b->add_color_override("font_color_hover_pressed", YELLOW);
		c.state(b);
		redraw(b);
		EXPECT_EQ(drawn_box(), c.box);
		ASSERT_FALSE(font->colors.empty());
		EXPECT_EQ(font->colors[0], c.text);
		memdelete(parent);
	}
}

TEST_F(ButtonTest, FlatButtonsDrawOnlyTheFocusBox) {
	Button *b = styled("ab");
	b->set_flat(true);
	b->grab_focus();
	redraw(b);
	EXPECT_EQ(drawn_box(), -1);
	EXPECT_EQ(boxes[5]->drawn.size(), 1u);
	EXPECT_EQ(font->pens[0], Point2(40, 19)); // placed as if the box were drawn
	ToolButton *tool = memnew(ToolButton);
	EXPECT_TRUE(tool->is_flat());
	EXPECT_EQ(tool->get_class(), "ToolButton");
	memdelete(tool);
}

TEST_F(ButtonTest, IconColoursAndTheDisabledAlpha) {
	Button *b = styled("ab");
	b->set_icon(texture(16, 16));
	redraw(b);
	EXPECT_EQ(command<CommandRect>(b, 0)->modulate, Color(1, 1, 1, 1)); // no theme colour: white
	b->add_color_override("icon_color_normal", GREEN);
	b->add_color_override("icon_color_disabled", Color(0, 0, 1, 0.9));
	redraw(b);
	EXPECT_EQ(command<CommandRect>(b, 0)->modulate, GREEN);
	b->set_disabled(true);
	redraw(b);
	EXPECT_EQ(command<CommandRect>(b, 0)->modulate, Color(0, 0, 1, 0.4));
	// The stored icon is never the theme's.
	Button *themed = styled("ab");
	themed->add_icon_override("icon", texture(8, 8));
	EXPECT_TRUE(themed->get_icon().is_null());
	EXPECT_EQ(themed->get_minimum_size(), Size2(20 + 2 + 8 + 12, 22));
}

TEST_F(ButtonTest, AnExpandedIconFitsTheContentHeightOrTheRoomLeft) {
	Button *b = styled("");
	b->set_expand_icon(true);
	b->set_icon(texture(10, 20));
	redraw(b);
	// Content 22 high: 11 x 22 at the box's offset.
	EXPECT_EQ(command<CommandRect>(b, 0)->rect, Rect2(6, 4, 11, 22));
	// No room left beside a long text: no icon drawn.
	b->set_text("abcdefghij");
	redraw(b);
	EXPECT_EQ(command_count(b), 0);
}

// "Play" is "Jugar" in the test's language once it is switched on.
bool spanish = false;
StringName test_translation(const StringName &p_message) {
	return spanish && String(p_message) == "Play" ? StringName("Jugar") : p_message;
}

TEST_F(ButtonTest, ALocaleChangeTranslatesTheTextAgain) {
	StringName (*saved)(const StringName &) = Object::translate_func;
	Object::translate_func = &test_translation;
	spanish = false;
	Button *b = styled("Play");
	EXPECT_EQ(b->get_minimum_size().width, 40 + 12);
	spanish = true;
	b->notification(Node::NOTIFICATION_TRANSLATION_CHANGED);
	EXPECT_EQ(b->get_text(), "Play"); // the stored text stays untranslated
	EXPECT_EQ(b->get_minimum_size().width, 50 + 12);
	redraw(b);
	EXPECT_EQ(font->pens.size(), 5u);
	spanish = false;
	Object::translate_func = saved;
}

} // namespace QV_TEST_UNIT
