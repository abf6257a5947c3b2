// ColorPickerButton: the colour it keeps and draws (over a checkerboard,
// with the over-bright mark), the popup picker made once on first need
// and given the colour and the alpha setting, the colours it hears back,
// where the popup opens, and the pressed state while it is open.

#include "core/os/engine.h"
#include "scene/gui/color_picker_button.h"
#include "scene/gui/popup.h"
#include "tests/scene/gui/color_picker_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RedoruRezizeCanvas::Item;

class ColorPickerButtonTest : public GraphFixture {
protected:
	ColorPickerButton *button = nullptr;

	void SetUp() override {
		GraphFixture::SetUp();
		button = memnew(ColorPickerButton);
		button->set_position(Vector2(400, 500));
		button->set_size(Size2(60, 30));
		root()->add_child(button);
		settle();
		for (const char *s : { "color_changed", "popup_closed", "picker_created" }) {
			log->watch(button, s, String(s) == "color_changed" ? 1 : 0);
		}
		log->watch(button, "toggled", 1);
	}
	std::vector<const Item::Command *> drawn() const {
		std::vector<const Item::Command *> out;
		for (int i = 0; i < command_count(button); i++) {
			out.push_back(command<Item::Command>(button, i));
		}
		return out;
	}
	// The swatch's rectangle: the "normal" box's content area.
	Rect2 content() const {
		const Ref<StyleBox> normal = button->get_stylebox("normal");
		return Rect2(normal->get_offset(), button->get_size() - normal->get_minimum_size());
	}
	// The commands after the face: checkerboard, swatch and perhaps the mark.
	std::vector<const Item::CommandRect *> swatch_commands() const {
		std::vector<const Item::CommandRect *> out;
		for (const Item::Command *c : drawn()) {
			if (c->type == Item::Command::TYPE_RECT) {
				out.push_back(static_cast<const Item::CommandRect *>(c));
			}
		}
		return out;
	}
};

} // namespace

TEST_F(ColorPickerButtonTest, ANewButtonDrawsOpaqueBlackOverTheCheckerboardWithoutAPicker) {
	EXPECT_EQ(button->get_pick_color(), Color(0, 0, 0, 1));
	EXPECT_TRUE(button->is_editing_alpha());
	EXPECT_TRUE(button->is_toggle_mode());
	EXPECT_TRUE(button->get_text().empty());
	EXPECT_EQ(button->get_child_count(), 0);

	struct Case {
		Color color;
		bool mark;
	};
	const Case cases[] = {
		{ Color(0, 0, 0, 1), false },
		{ Color(0.2f, 0.4f, 0.6f, 0), false },
		{ Color(1.5f, 0, 0, 1), true },
	};
	for (const Case &c : cases) {
		button->set_pick_color(c.color);
		settle();
		const std::vector<const Item::CommandRect *> rects = swatch_commands();
		ASSERT_EQ(rects.size(), c.mark ? 3u : 2u);
		EXPECT_EQ(rects[0]->rect, content()); // the checkerboard, tiled
		EXPECT_TRUE(rects[0]->flags & Item::FLAG_TILE);
		EXPECT_EQ(rects[1]->rect, content());
		EXPECT_EQ(rects[1]->modulate, c.color);
		if (c.mark) {
			EXPECT_EQ(rects[2]->rect.position, content().position);
		}
	}
	EXPECT_EQ(button->get_child_count(), 0);
	EXPECT_TRUE(log->take().empty());
}

TEST_F(ColorPickerButtonTest, ThePickerIsMadeOnceWithTheButtonsColourAndAlphaSetting) {
	button->set_pick_color(Color(0.1f, 0.2f, 0.3f, 0.4f));
	button->set_edit_alpha(false);
	ColorPicker *picker = button->get_picker();
	ASSERT_TRUE(picker);
	EXPECT_EQ(log->take(), (Entries{ "picker_created" }));
	EXPECT_EQ(picker->get_pick_color(), Color(0.1f, 0.2f, 0.3f, 0.4f));
	EXPECT_FALSE(picker->is_editing_alpha());
	EXPECT_EQ(button->get_picker(), picker);
	EXPECT_EQ(button->get_popup(), picker->get_parent());
	EXPECT_TRUE(log->take().empty());

	// Down to the picker silently, back from it reported.
	button->set_pick_color(Color(1, 0, 0, 1));
	EXPECT_EQ(picker->get_pick_color(), Color(1, 0, 0, 1));
	button->set_edit_alpha(true);
	EXPECT_TRUE(picker->is_editing_alpha());
	EXPECT_TRUE(log->take().empty());
	settle();
	picker->_html_entered("00ff00");
	EXPECT_EQ(button->get_pick_color(), Color(0, 1, 0, 1));
	EXPECT_EQ(log->take(), (Entries{ "color_changed 0,1,0,1" }));

	// A script that frees the popup gets a new one on the next need.
	memdelete(button->get_popup());
	EXPECT_NE(button->get_picker(), nullptr);
	EXPECT_EQ(log->take(), (Entries{ "picker_created" }));
	EXPECT_EQ(button->get_picker()->get_pick_color(), Color(0, 1, 0, 1));

	// So does one that frees only the picker: the button never reaches the
	// freed one again.
	memdelete(button->get_picker());
	button->set_pick_color(Color(0, 0, 1, 1));
	ColorPicker *again = button->get_picker();
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(again->get_pick_color(), Color(0, 0, 1, 1));
	EXPECT_EQ(again->get_parent(), button->get_popup());
	EXPECT_EQ(log->take(), (Entries{ "picker_created" }));
}

TEST_F(ColorPickerButtonTest, PressingOpensThePopupAboveAndLeftAndShowsPressedWhileOpen) {
	ColorPicker *picker = button->get_picker();
	settle();
	log->take();
	const Size2 minimum = picker->get_combined_minimum_size();
	mouse(Vector2(420, 510), BUTTON_LEFT, true);
	mouse(Vector2(420, 510), BUTTON_LEFT, false);
	PopupPanel *popup = button->get_popup();
	EXPECT_TRUE(popup->is_visible());
	EXPECT_TRUE(button->is_pressed());
	EXPECT_EQ(popup->get_scale(), Vector2(1, 1));
	// Asked for at (400, 500) - minimum, then kept inside the window.
	const Rect2 visible = root()->get_visible_rect();
	Vector2 expected = Vector2(400, 500) - minimum;
	expected.x = MIN(expected.x, visible.size.x - popup->get_size().x);
	expected.y = MIN(expected.y, visible.size.y - popup->get_size().y);
	expected.x = MAX(expected.x, 0.0f);
	expected.y = MAX(expected.y, 0.0f);
	EXPECT_EQ(popup->get_position(), expected);
	settle();
	EXPECT_TRUE(picker->get_text_field()->has_focus());

	// A click outside closes it: reported, and the button lets go.
	const Rect2 shown = popup->get_global_rect();
	const Vector2 outside(shown.position.x > 10 ? 2 : visible.size.x - 2, visible.size.y - 2);
	ASSERT_FALSE(shown.has_point(outside));
	Engine::get_singleton()->_add_frame_drawn(); // not in the frame it opened in
	mouse(outside, BUTTON_LEFT, true);
	mouse(outside, BUTTON_LEFT, false);
	settle();
	EXPECT_FALSE(popup->is_visible());
	EXPECT_FALSE(button->is_pressed());
	// The picker's field, losing the focus, applies its text once more.
	EXPECT_EQ(log->take(), (Entries{ "toggled True", "popup_closed", "color_changed 0,0,0,1", "toggled False" }));

	// Hiding the button closes it without a report of the closing.
	button->pressed();
	settle();
	EXPECT_TRUE(popup->is_visible());
	button->hide();
	EXPECT_FALSE(popup->is_visible());
	EXPECT_FALSE(button->is_pressed());
	EXPECT_EQ(log->take(), (Entries{ "toggled True", "toggled False", "color_changed 0,0,0,1" }));

	// At a scale, the popup takes the button's scale.
	Control *scaled = placed(root(), Rect2(0, 0, 10, 10));
	scaled->set_scale(Vector2(2, 2));
	button->get_parent()->remove_child(button);
	scaled->add_child(button);
	button->show();
	button->pressed();
	EXPECT_EQ(popup->get_scale(), Vector2(2, 2));
}

} // namespace QV_TEST_UNIT
