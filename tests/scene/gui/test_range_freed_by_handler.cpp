// A script may free a slider, a scroll bar or a spin box from its own
// "value_changed" while the control's input or timing is still handling
// the event that changed the value: nothing touches the freed control.

#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/gui_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

// Frees the range it is bound to once the value reaches free_at.
class RangeFreer : public Object {
	QVCLASS(RangeFreer, Object);

	// The signal passes the value and the connection adds the range as a bound argument, so one
	// freer can serve every case.
	void _on_value(double p_value, Object *p_range) {
		// An exact comparison works because the cases wait for whole values. Values passed on the
		// way, as in smooth scrolling, leave the range alive.
		if (p_value == free_at) {
			memdelete(p_range);
		}
	}

protected:
	// The signal is connected by method name, so the method has to be bound, and the class
	// registered in SetUp, before connect can reach it.
	static void _bind_methods() { ClassDB::bind_method("_on_value", &RangeFreer::_on_value); }

public:
	double free_at = 0;
};

class RangeFreedByHandlerTest : public GuiFixture {
protected:
	ActionInput actions;
	RangeFreer *freer = nullptr;

	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<RangeFreer>();
		freer = memnew(RangeFreer);
	}
	void TearDown() override {
		memdelete(freer);
		GuiFixture::TearDown();
	}
	// If the press frees the control, the release still goes through the tree, which must cope
	// with the control being gone.
	void key(int p_scancode) {
		tree->input_event(ActionInput::key(p_scancode, true));
		tree->input_event(ActionInput::key(p_scancode, false));
	}
};

} // namespace

TEST_F(RangeFreedByHandlerTest, InputThatMovesTheValueStopsAtAFreedControl) {
	struct Case {
		const char *what;
		std::function<Range *()> make; // placed at the root's origin
		double free_at;
		std::function<void(Range *)> act;
	};
	auto slider = [this]() { return placed<HSlider>(root(), Rect2(0, 0, 200, 16)); };
	auto bar = [this]() {
		VScrollBar *b = placed<VScrollBar>(root(), Rect2(0, 0, 16, 200));
		// A page of 20 is what makes a click below the grabber move the value from 0 to 20.
		b->set_page(20);
		return b;
	};
	auto spin = [this]() { return placed<SpinBox>(root(), Rect2(0, 0, 100, 40)); };
	const Case cases[] = {
		{ "slider press", slider, 54, [this](Range *) { button(Vector2(108, 8), BUTTON_LEFT, true); } },
		{ "slider key", slider, 1, [this](Range *r) { r->grab_focus(); key(KEY_RIGHT); } },
		{ "slider end key", slider, 100, [this](Range *r) { r->grab_focus(); key(KEY_END); } },
		{ "bar wheel", bar, 5, [this](Range *) { button(Vector2(8, 100), BUTTON_WHEEL_DOWN, true); } },
		{ "bar page", bar, 20, [this](Range *) { button(Vector2(8, 190), BUTTON_LEFT, true); } },
		{ "bar smooth page", [&bar]() {
			 ScrollBar *b = static_cast<ScrollBar *>(bar());
			 b->set_smooth_scroll_enabled(true);
			 return b; },
				20, [this](Range *) {
					button(Vector2(8, 190), BUTTON_LEFT, true);
					// Smooth scrolling moves the value over several steps, so the bar is freed
					// from its timing and not from the press. The loop keeps iterating after that
					// on purpose.
					for (int i = 0; i < 10; i++) {
						tree->iteration(0.016f);
					}
				} },
		{ "spin box click", spin, 1, [this](Range *) { button(Vector2(98, 5), BUTTON_LEFT, true); } },
		{ "spin box wheel", spin, 1, [this](Range *r) {
			 static_cast<SpinBox *>(r)->get_line_edit()->grab_focus();
			 button(Vector2(98, 5), BUTTON_WHEEL_UP, true);
		 } },
		{ "spin box repeat", spin, 2, [this](Range *) {
			 // The press is given to the input state as well as to the tree. The first click makes
			 // the value 1, and the repeat during the 0.7 seconds makes it 2, which frees the spin
			 // box.
			 Ref<InputEventMouseButton> held = new_event<InputEventMouseButton>();
			 held->set_button_index(BUTTON_LEFT);
			 held->set_pressed(true);
			 held->set_global_position(Vector2(98, 5));
			 actions.input->parse_input_event(held); // the button stays down for the repeat
			 button(Vector2(98, 5), BUTTON_LEFT, true);
			 frame(0.7);
			 // The same event is sent again as a release, so that the input state does not keep
			 // the button down for the cases that follow.
			 held->set_pressed(false);
			 actions.input->parse_input_event(held);
		 } },
		{ "spin box entry", spin, 7, [](Range *r) {
			 SpinBox *s = static_cast<SpinBox *>(r);
			 // Setting the text alone leaves the value as it was. It is apply() that reads the 7
			 // and sets it, so the spin box is freed inside that call.
			 s->get_line_edit()->set_text("7");
			 s->apply();
		 } },
	};
	for (const Case &c : cases) {
		Range *r = c.make();
		r->connect("value_changed", freer, "_on_value", varray(r));
		freer->free_at = c.free_at;
		// The id is taken first because r may dangle after the action. Looking it up in ObjectDB
		// tells whether the control is gone without touching the pointer.
		const ObjectID id = r->get_instance_id();
		c.act(r);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr) << c.what;
		// Ends the press that some cases leave open, so the next case starts with the button up.
		button(Vector2(), BUTTON_LEFT, false);
		// A control that was not freed would still sit at the root's origin and catch the next
		// case's input, so it is removed here.
		if (Object *left = ObjectDB::get_instance(id)) {
			memdelete(left);
		}
	}
}

} // namespace QV_TEST_UNIT
