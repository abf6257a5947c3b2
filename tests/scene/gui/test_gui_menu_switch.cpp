// The menu switch on hover: with a menu open from a menu bar, hovering
// another switch-on-hover menu button of the same bar closes the open menu
// and opens that button's; anything else outside the menu is not hovered.

#include "core/os/engine.h"
#include "scene/gui/gui_router.h"
#include "scene/gui/menu_button.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/input_event_builders.h"

namespace QV_TEST_UNIT {

namespace {

// Both buttons hang under one bar, since a shared parent is what lets a hover switch menus. `file`
// covers x 0 to 50 and `edit` 60 to 110, so a test picks its target by x alone.
class MenuSwitchTest : public SceneFixture {
protected:
	Control *bar = nullptr;
	MenuButton *file = nullptr;
	MenuButton *edit = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		bar = memnew(Control);
		bar->set_size(Size2(300, 20));
		root()->add_child(bar);
		file = button(bar, Rect2(0, 0, 50, 20));
		edit = button(bar, Rect2(60, 0, 50, 20));
	}
	// Takes the parent as an argument so that a test can also place a button outside `bar`.
	MenuButton *button(Node *p_parent, const Rect2 &p_rect) {
		MenuButton *b = memnew(MenuButton);
		b->set_position(p_rect.position);
		b->set_size(p_rect.size);
		b->get_popup()->set_size(Size2(100, 100));
		b->set_switch_on_hover(true);
		p_parent->add_child(b);
		return b;
	}
	GuiRouter *gui() { return static_cast<GuiRouter *>(root()->get_gui()); }
	// Goes in through the tree, so the event takes the normal input route. The bar sits at the
	// root's origin, so one point serves as both local and global position.
	void motion(const Vector2 &p_pos) {
		Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		tree->input_event(mm);
	}
};

} // namespace

TEST_F(MenuSwitchTest, HoveringAnotherMenuOfTheBarSwitchesMenus) {
	// Opens the menu by a direct call, with no mouse event sent beforehand.
	file->pressed();
	EXPECT_EQ(root()->get_modal_stack_top(), file->get_popup());
	Engine::get_singleton()->_add_frame_drawn();
	motion(Vector2(70, 10));
	EXPECT_FALSE(file->get_popup()->is_visible());
	EXPECT_TRUE(edit->get_popup()->is_visible());
	EXPECT_EQ(root()->get_modal_stack_top(), edit->get_popup());
	EXPECT_EQ(gui()->get_mouse_over(), edit);
	// From a submenu of the open menu too: the chain climbs to the button.
	PopupMenu *sub = memnew(PopupMenu);
	edit->get_popup()->add_child(sub);
	// Far from (10, 10), so the next motion falls outside the submenu and on `file`.
	sub->set_position(Vector2(500, 500));
	sub->set_size(Size2(50, 50));
	sub->show_modal();
	motion(Vector2(10, 10));
	EXPECT_FALSE(edit->get_popup()->is_visible());
	EXPECT_EQ(root()->get_modal_stack_top(), file->get_popup());
}

TEST_F(MenuSwitchTest, OtherButtonsAreNotHoveredWhileAMenuIsOpen) {
	Control *other_bar = memnew(Control);
	root()->add_child(other_bar);
	MenuButton *elsewhere = button(other_bar, Rect2(200, 200, 50, 20));
	struct Case {
		const char *what;
		std::function<void()> setup;
		Vector2 at;
	};
	// (70, 10) is on `edit`, (210, 210) on `elsewhere`, and (150, 10) on the bar itself, right of
	// both buttons.
	const Case cases[] = {
		{ "not switching on hover", [this]() { edit->set_switch_on_hover(false); }, Vector2(70, 10) },
		{ "disabled", [this]() { edit->set_disabled(true); }, Vector2(70, 10) },
		{ "the open one switching off", [this]() { file->set_switch_on_hover(false); }, Vector2(70, 10) },
		{ "in another bar", []() {}, Vector2(210, 210) },
		{ "a plain control", []() {}, Vector2(150, 10) },
	};
	for (const Case &c : cases) {
		// Runs before the menu opens, so the changed flags already hold when the motion arrives.
		c.setup();
		file->pressed();
		motion(c.at);
		EXPECT_TRUE(file->get_popup()->is_visible()) << c.what;
		EXPECT_EQ(root()->get_modal_stack_top(), file->get_popup()) << c.what;
		EXPECT_EQ(gui()->get_mouse_over(), nullptr) << c.what;
		// Closes the menu and restores every flag a setup may have changed, so each case starts
		// from the same state.
		file->get_popup()->_modal_stack_remove();
		file->get_popup()->hide();
		edit->set_switch_on_hover(true);
		edit->set_disabled(false);
		file->set_switch_on_hover(true);
	}
	(void)elsewhere;
}

} // namespace QV_TEST_UNIT
