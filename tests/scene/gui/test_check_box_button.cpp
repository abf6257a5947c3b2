// CheckBox and CheckButton: the worked layout, where the state icon sits,
// which icon each state and group shows, and the minimum size.

#include "scene/gui/button_group.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "tests/scene/gui/button_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using CommandRect = RasterizerCanvas::Item::CommandRect;

// Styles CheckBox and CheckButton alike so that every expected number can be worked out by hand.
// styled() places a control and remembers its icon textures by name, and shown() redraws the
// control and looks the drawn texture up among them. One font serves all controls of a test, so
// its recorded pens accumulate until a test clears them.
class CheckTest : public ButtonFixture {
protected:
	Ref<MetricFont> font;
	std::map<std::string, Ref<SizedTexture>> icons;

	void SetUp() override {
		ButtonFixture::SetUp();
		font = metric_font();
	}
	// A check control of 100 x 30 whose icons are distinct textures of the
	// given size, with all "normal" margins 4 and "hseparation" 4.
	template <class T>
	T *styled(const String &p_text, const std::vector<const char *> &p_icons, const Size2 &p_icon_size = Size2(16, 16), float p_height = 30) {
		T *b = placed<T>(root(), Rect2(0, 0, 100, p_height), "b");
		b->add_style_override("normal", RecordingBox::make(4, 4, 4, 4));
		b->add_font_override("font", font);
		b->add_constant_override("hseparation", 4);
		// Zero keeps the theme's own adjustment out of the icon positions the tests expect.
		b->add_constant_override("check_vadjust", 0);
		for (const char *name : p_icons) {
			// The map holds one texture per name, so styling a second control with the same names
			// replaces the first one's entries. shown() then no longer recognises the first
			// control's icons.
			icons[name] = texture(p_icon_size.width, p_icon_size.height);
			b->add_icon_override(name, icons[name]);
		}
		b->set_text(p_text);
		flush();
		b->set_size(Size2(100, p_height)); // it grew to the built-in theme's minimum before
		return b;
	}
	// The name of the state icon the last draw showed, and where.
	std::string shown(Control *p_button, Point2 *r_at = nullptr) {
		p_button->update();
		frame();
		// The recording box and the metric font add no canvas commands, which leaves the icons'
		// rectangles to search. The first match wins; with none, the result is "" and r_at stays
		// untouched.
		for (int i = 0; i < command_count(p_button); i++) {
			const CommandRect *r = command<CommandRect>(p_button, i);
			for (const auto &icon : icons) {
				if (r->texture == icon.second->get_rid()) {
					if (r_at) {
						*r_at = r->rect.position;
					}
					return icon.first;
				}
			}
		}
		return "";
	}
};

} // namespace

TEST_F(CheckTest, TheWorkedCheckBoxLayout) {
	CheckBox *b = styled<CheckBox>("abcd", { "checked", "unchecked", "radio_checked", "radio_unchecked" });
	EXPECT_TRUE(b->is_toggle_mode());
	EXPECT_EQ(b->get_text_align(), Button::ALIGN_LEFT);
	// Width: 40 of text + 8 of margins + 16 of icon + 4 of separation = 68. Height: the icon's 16
	// exceeds the text's 14, and 8 of margins make 24.
	EXPECT_EQ(b->get_minimum_size(), Size2(68, 24));
	Point2 at;
	EXPECT_EQ(shown(b, &at), "unchecked");
	// Left margin 4, and (30 - 16) / 2 = 7 down.
	EXPECT_EQ(at, Point2(4, 7));
	// shown() has already drawn the text, so without clearing, pens[0] would come from an earlier
	// draw.
	font->pens.clear();
	b->update();
	frame();
	EXPECT_EQ(font->pens[0], Point2(24, 19)); // right of the reserved 16
}

TEST_F(CheckTest, StateIconsFollowThePressedStateTheGroupAndDisabling) {
	Ref<ButtonGroup> group;
	// Both radio cases share this group, one after the other, since each button is deleted at the
	// end of its case.
	group.instance();
	struct Case {
		const char *what;
		bool check_box;
		bool pressed, in_group, disabled;
		const char *icon;
	};
	const Case cases[] = {
		{ "box off", true, false, false, false, "unchecked" },
		{ "box on", true, true, false, false, "checked" },
		{ "radio off", true, false, true, false, "radio_unchecked" },
		{ "radio on", true, true, true, false, "radio_checked" },
		{ "box disabled: same icons", true, true, false, true, "checked" },
		{ "switch off", false, false, false, false, "off" },
		{ "switch on", false, true, false, false, "on" },
		{ "switch on, disabled", false, true, false, true, "on_disabled" },
		{ "switch off, disabled", false, false, false, true, "off_disabled" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Button *b;
		if (c.check_box) {
			b = styled<CheckBox>("", { "checked", "unchecked", "radio_checked", "radio_unchecked" });
		} else {
			b = styled<CheckButton>("", { "on", "off", "on_disabled", "off_disabled" });
		}
		b->set_pressed(c.pressed);
		if (c.in_group) {
			b->set_button_group(group);
		}
		b->set_disabled(c.disabled);
		EXPECT_EQ(shown(b), c.icon);
		memdelete(b);
	}
}

TEST_F(CheckTest, TheSwitchSitsAtTheRightAtHalfPixels) {
	// 31 high: the box truncates the centring, the switch does not.
	CheckButton *sw = styled<CheckButton>("abcd", { "on", "off" }, Size2(16, 16), 31);
	Point2 at;
	shown(sw, &at);
	// (31 - 16) / 2 = 7.5 stays as it is here, while the check box below gives 7.
	EXPECT_EQ(at, Point2(100 - 16 - 4, 7.5));
	CheckBox *box = styled<CheckBox>("abcd", { "checked", "unchecked", "radio_checked", "radio_unchecked" }, Size2(16, 16), 31);
	shown(box, &at);
	EXPECT_EQ(at, Point2(4, 7));
	// The text keeps clear of the switch: the clip width loses 16 + 4.
	sw->set_clip_text(true);
	sw->set_text("abcdefghijklmnop");
	font->pens.clear();
	shown(sw);
	// 72 pixels remain, and the integer division gives 7 whole characters of 10. The count holds
	// only because the pens of the earlier draws were cleared.
	EXPECT_EQ(font->pens.size(), size_t((100 - 8 - 20) / 10));
}

TEST_F(CheckTest, TheMinimumSize) {
	struct Case {
		const char *what;
		bool check_box;
		String text;
		Size2 icon;
		Size2 expected;
	};
	// Text is 14 high, so the 30 high icon sets the height in the third case (30 + 8 = 38), and
	// the text does in the last (14 + 8 = 22).
	const Case cases[] = {
		{ "box, empty text: no separation", true, "", Size2(16, 16), Size2(8 + 16, 24) },
		{ "box, text", true, "ab", Size2(16, 16), Size2(20 + 8 + 16 + 4, 24) },
		{ "box, tall icon", true, "ab", Size2(16, 30), Size2(20 + 8 + 16 + 4, 38) },
		{ "switch, text", false, "ab", Size2(40, 10), Size2(20 + 8 + 40 + 4, 22) },
	};
	for (const Case &c : cases) {
		Button *b;
		if (c.check_box) {
			b = styled<CheckBox>(c.text, { "checked", "unchecked", "radio_checked", "radio_unchecked" }, c.icon);
		} else {
			b = styled<CheckButton>(c.text, { "on", "off" }, c.icon);
		}
		EXPECT_EQ(b->get_minimum_size(), c.expected) << c.what;
		memdelete(b);
	}
}

TEST_F(CheckTest, AClickFlipsTheState) {
	CheckBox *b = styled<CheckBox>("ab", { "checked", "unchecked", "radio_checked", "radio_unchecked" });
	// Watching starts after styled(), so signals from the setup stay out of the log.
	log->watch(b);
	button(Vector2(10, 10), 1, true);
	button(Vector2(10, 10), 1, false);
	// The log is read once after both events: this fixes the order of the signals, not whether the
	// press or the release sent "toggled" and "pressed".
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "b:button_down", "b:toggled(True)", "b:pressed", "b:button_up" }));
	EXPECT_TRUE(b->is_pressed());
}

} // namespace QV_TEST_UNIT
