// The event classes: text forms, mapping into local spaces, merging of
// motion, matching of joypad, mouse and action bindings, the action queries
// every event answers, and what the class registry offers scripts and the
// value reader (creation by name, properties).

#include "core/os/input_map.h"
#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/variant/variant_parser.h"
#include "tests/support/error_capture.h"
#include "tests/support/input_event_builders.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Builds small input events, runs one operation on each and compares the result with exact
// expected values. The helpers `axis`, `joy_button`, `action` and `motion` fill in the fields a
// case cares about and leave the rest at the class defaults, which several expectations depend on.
// Many tests are tables of cases walked by one loop, with output variables seeded so that an
// unwritten result shows up. Most tests need no action map. `InputEventTest` creates one per test
// and frees it afterwards, because another test requires that none exists. The last tests go
// through the class registry and the variant parser instead of the constructors.
Ref<InputEventJoypadMotion> axis(int p_axis, float p_value) {
	Ref<InputEventJoypadMotion> e = new_event<InputEventJoypadMotion>();
	e->set_axis(p_axis);
	e->set_axis_value(p_value);
	return e;
}

Ref<InputEventJoypadButton> joy_button(int p_index, bool p_pressed) {
	Ref<InputEventJoypadButton> e = new_event<InputEventJoypadButton>();
	e->set_button_index(p_index);
	e->set_pressed(p_pressed);
	return e;
}

// The strength defaults to 1, so callers that care only about name and state can omit it. It goes
// through `set_strength`, which clamps it to the range 0 to 1.
Ref<InputEventAction> action(const char *p_name, bool p_pressed, float p_strength = 1.0f) {
	Ref<InputEventAction> e = new_event<InputEventAction>();
	e->set_action(p_name);
	e->set_pressed(p_pressed);
	e->set_strength(p_strength);
	return e;
}

// The vector is the movement, not the position. Position, speed and pressure keep their defaults,
// and a mask of 0 means no button is held during the motion.
Ref<InputEventMouseMotion> motion(Vector2 p_relative, int p_mask = 0) {
	Ref<InputEventMouseMotion> e = new_event<InputEventMouseMotion>();
	e->set_relative(p_relative);
	e->set_button_mask(p_mask);
	return e;
}

// Gives each test its own action map, which the action queries reach through
// `InputMap::get_singleton()` rather than through a pointer handed to them.
class InputEventTest : public testing::Test {
protected:
	InputMap *map = nullptr;

	void SetUp() override { map = memnew(InputMap); }
	// The map must go after every test: `ActionQueriesWithoutAnActionMap` asserts a null singleton
	// and would stop at once if an earlier test left a map behind.
	void TearDown() override { memdelete(map); }
};

} // namespace

TEST(InputEventText, EveryKind) {
	Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
	mb->set_button_index(BUTTON_LEFT);
	mb->set_pressed(true);
	mb->set_position(Vector2(10, 20));
	mb->set_button_mask(BUTTON_MASK_LEFT);

	// Two buttons together give mask 1 | 2 = 3. The table expects the plain number for such a mix,
	// whereas a mask of one extra button is expected by name.
	Ref<InputEventMouseMotion> mm = motion(Vector2(1.5, -2), BUTTON_MASK_LEFT | BUTTON_MASK_RIGHT);
	mm->set_pressure(0.5);

	Ref<InputEventScreenTouch> st = new_event<InputEventScreenTouch>();
	st->set_index(1);
	st->set_pressed(true);
	st->set_position(Vector2(10, 20.5));

	Ref<InputEventMagnifyGesture> mag = new_event<InputEventMagnifyGesture>();
	mag->set_factor(0.5);
	Ref<InputEventPanGesture> pan = new_event<InputEventPanGesture>();
	pan->set_delta(Vector2(-3, 2.25));

	Ref<InputEventMIDI> midi = new_event<InputEventMIDI>();
	// A negative channel shows that the number is printed signed, and not wrapped or clamped on
	// the way in.
	midi->set_channel(-1);
	midi->set_message(9);

	Ref<InputEventJoypadButton> jb = joy_button(3, true);
	jb->set_pressure(0.25);

	struct Case {
		Ref<InputEvent> event;
		const char *text;
	};
	// The rows pair filled events with untouched ones, so they also pin the defaults, such as a
	// magnify factor of 1. The formats differ by class: the mouse button event prints its mask as
	// a bare 1, while motion names a single known mask and falls back to digits for 8. The action
	// text has no strength, so the 0.3 given to `ui_accept` does not appear.
	const Case cases[] = {
		{ mb, "InputEventMouseButton : button_index=BUTTON_LEFT, pressed=true, position=(10, 20), button_mask=1, doubleclick=false" },
		{ new_event<InputEventMouseButton>(), "InputEventMouseButton : button_index=0, pressed=false, position=(0, 0), button_mask=0, doubleclick=false" },
		{ mm, "InputEventMouseMotion : button_mask=3, position=(0, 0), relative=(1.5, -2), speed=(0, 0), pressure=(0.5), tilt=(0, 0)" },
		{ motion(Vector2(), BUTTON_MASK_XBUTTON1), "InputEventMouseMotion : button_mask=BUTTON_MASK_XBUTTON1, position=(0, 0), relative=(0, 0), speed=(0, 0), pressure=(0), tilt=(0, 0)" },
		{ motion(Vector2(), 8), "InputEventMouseMotion : button_mask=8, position=(0, 0), relative=(0, 0), speed=(0, 0), pressure=(0), tilt=(0, 0)" },
		{ new_event<InputEventJoypadButton>(), "InputEventJoypadButton : button_index=0, pressed=false, pressure=0" },
		{ jb, "InputEventJoypadButton : button_index=3, pressed=true, pressure=0.25" },
		{ axis(2, -0.25), "InputEventJoypadMotion : axis=2, axis_value=-0.25" },
		{ new_event<InputEventScreenTouch>(), "InputEventScreenTouch : index=0, pressed=false, position=(0, 0)" },
		{ st, "InputEventScreenTouch : index=1, pressed=true, position=(10, 20.5)" },
		{ new_event<InputEventScreenDrag>(), "InputEventScreenDrag : index=0, position=(0, 0), relative=(0, 0), speed=(0, 0)" },
		{ new_event<InputEventAction>(), "InputEventAction : action=, pressed=false" },
		{ action("ui_accept", true, 0.3f), "InputEventAction : action=ui_accept, pressed=true" },
		{ new_event<InputEventMagnifyGesture>(), "InputEventMagnifyGesture : factor=1, position=(0, 0)" },
		{ mag, "InputEventMagnifyGesture : factor=0.5, position=(0, 0)" },
		{ pan, "InputEventPanGesture : delta=(-3, 2.25), position=(0, 0)" },
		{ new_event<InputEventMIDI>(), "InputEventMIDI : channel=(0), message=(0)" },
		{ midi, "InputEventMIDI : channel=(-1), message=(9)" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(c.event->as_text()), c.text);
	}
}

TEST(InputEventText, MouseButtonNamesAndNumbers) {
	// The position in the array is the button index, so the order must follow the button
	// constants. Indices 0 and 10 lie just outside the named range and are expected as digits.
	const char *names[] = { "0", "BUTTON_LEFT", "BUTTON_RIGHT", "BUTTON_MIDDLE", "BUTTON_WHEEL_UP", "BUTTON_WHEEL_DOWN",
		"BUTTON_WHEEL_LEFT", "BUTTON_WHEEL_RIGHT", "BUTTON_XBUTTON1", "BUTTON_XBUTTON2", "10" };
	for (int i = 0; i <= 10; i++) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_button_index(i);
		// The fixed part up to the equals sign is 37 characters long, so the cut ends right after
		// the expected name. For index 1 that is 37 + 11 = 48 characters; the remaining fields are
		// left out of the comparison.
		EXPECT_EQ(text(mb->as_text()).substr(0, 37 + strlen(names[i])), std::string("InputEventMouseButton : button_index=") + names[i]);
	}
}

// What the classes that do not override an operation answer, and which
// classes can drive actions.
TEST(InputEventBase, DefaultsOfTheFamily) {
	// `action_type` is the expected answer of `is_action_type()`, and it also decides whether the
	// loop checks that `shortcut_match` refuses.
	struct Case {
		Ref<InputEvent> event;
		bool action_type;
	};
	const Case cases[] = {
		{ new_event<InputEventKey>(), true },
		{ new_event<InputEventMouseButton>(), true },
		{ new_event<InputEventMouseMotion>(), false },
		{ new_event<InputEventJoypadButton>(), true },
		{ new_event<InputEventJoypadMotion>(), true },
		{ new_event<InputEventScreenTouch>(), false },
		{ new_event<InputEventScreenDrag>(), false },
		{ new_event<InputEventAction>(), true },
		{ new_event<InputEventMagnifyGesture>(), false },
		{ new_event<InputEventPanGesture>(), false },
		{ new_event<InputEventMIDI>(), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(text(c.event->get_class()));
		EXPECT_EQ(c.event->is_action_type(), c.action_type);
		EXPECT_FALSE(c.event->is_pressed());
		EXPECT_FALSE(c.event->is_echo());
		if (!c.action_type) {
			// The event is compared with itself, so a refusal cannot come from differing fields.
			// It can only mean that the class does not support the match.
			EXPECT_FALSE(c.event->shortcut_match(c.event));
		}
		// Mouse motion is left out because it does merge: an event has the same mask and modifiers
		// as itself, so `accumulate` would return true.
		if (!Object::cast_to<InputEventMouseMotion>(c.event.ptr())) {
			EXPECT_FALSE(c.event->accumulate(c.event));
		}
	}
	// Only touch among the touch family is ever pressed.
	Ref<InputEventScreenDrag> drag = new_event<InputEventScreenDrag>();
	EXPECT_FALSE(drag->is_pressed());
}

// Control and command are two names for one flag here. The test goes both ways: setting control is
// seen through command, and clearing command is seen through control.
TEST(InputEventBase, ModifierCommandIsControl) {
	Ref<InputEventKey> k = new_event<InputEventKey>();
	k->set_control(true);
	EXPECT_TRUE(k->get_command());
	k->set_command(false);
	EXPECT_FALSE(k->get_control());
}

// Events without a position are their own mapped copy; the others give a
// new event and leave the source alone.
TEST(InputEventXform, SameObjectWithoutAPosition) {
	// A real translation is used on purpose. With an identity transform, getting the same object
	// back could be mistaken for a shortcut for unchanged coordinates.
	const Transform2D moved(0, Vector2(5, 5));
	const Ref<InputEvent> plain[] = { new_event<InputEventKey>(), new_event<InputEventJoypadButton>(), new_event<InputEventJoypadMotion>(), new_event<InputEventAction>(), new_event<InputEventMIDI>() };
	for (const Ref<InputEvent> &e : plain) {
		// Comparing two references compares the objects they point to, so this checks identity and
		// not equal contents.
		EXPECT_EQ(e->xformed_by(moved), e) << text(e->get_class());
	}
	Ref<InputEventJoypadButton> jb = joy_button(1, false);
	Ref<InputEventJoypadButton> same = jb->xformed_by(moved);
	// Writing through the mapped reference changes the source as well, since both name one object.
	// Callers must not treat the result of `xformed_by` as a private copy for these classes.
	same->set_button_index(7);
	EXPECT_EQ(jb->get_button_index(), 7);
}

TEST(InputEventXform, MouseKeepsGlobalPositionAndMapsDirections) {
	Ref<InputEventMouseMotion> mm = motion(Vector2(1, 2), BUTTON_MASK_RIGHT);
	mm->set_device(4);
	mm->set_shift(true);
	mm->set_position(Vector2(10, 10));
	mm->set_global_position(Vector2(7, 8));
	mm->set_speed(Vector2(3, 4));
	mm->set_pressure(0.5);
	mm->set_tilt(Vector2(0.1, 0.2));

	// Even an identity transform yields a separate object for events with a position. The texts
	// are equal while the references differ.
	Ref<InputEventMouseMotion> same = mm->xformed_by(Transform2D());
	ASSERT_TRUE(same.is_valid());
	EXPECT_NE(same, mm);
	EXPECT_EQ(text(same->as_text()), text(mm->as_text()));

	// The local offset and the translation both reach the position: 10 + 1 + 100 = 111 and 10 + 2
	// + 50 = 62. The relative movement is a direction, so neither shifts it, and the global
	// position stays in its own space.
	Ref<InputEventMouseMotion> moved = mm->xformed_by(Transform2D(0, Vector2(100, 50)), Vector2(1, 2));
	EXPECT_EQ(moved->get_position(), Vector2(111, 62));
	EXPECT_EQ(moved->get_relative(), Vector2(1, 2));
	EXPECT_EQ(moved->get_global_position(), Vector2(7, 8));

	// A scale of two does change directions: relative (1, 2) becomes (2, 4) and speed (3, 4)
	// becomes (6, 8). Pressure, tilt, mask, device and modifiers are carried over as they are.
	Ref<InputEventMouseMotion> scaled = mm->xformed_by(Transform2D(2, 0, 0, 2, 0, 0));
	EXPECT_EQ(scaled->get_position(), Vector2(20, 20));
	EXPECT_EQ(scaled->get_relative(), Vector2(2, 4));
	EXPECT_EQ(scaled->get_speed(), Vector2(6, 8));
	EXPECT_EQ(scaled->get_global_position(), Vector2(7, 8));
	EXPECT_EQ(scaled->get_device(), 4);
	EXPECT_TRUE(scaled->get_shift());
	EXPECT_EQ(scaled->get_button_mask(), int(BUTTON_MASK_RIGHT));
	EXPECT_EQ(scaled->get_pressure(), 0.5f);
	EXPECT_EQ(scaled->get_tilt(), Vector2(0.1, 0.2));
	EXPECT_EQ(mm->get_position(), Vector2(10, 10)); // the source is untouched

	Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
	mb->set_button_index(BUTTON_WHEEL_UP);
	mb->set_factor(2.5);
	mb->set_pressed(true);
	mb->set_doubleclick(true);
	// The button event starts at the default position (0, 0), so the result equals the
	// translation. The remaining checks make sure that the wheel factor, pressed state and double
	// click survive the copy.
	Ref<InputEventMouseButton> mbx = mb->xformed_by(Transform2D(0, Vector2(1, 1)));
	EXPECT_EQ(mbx->get_position(), Vector2(1, 1));
	EXPECT_EQ(mbx->get_factor(), 2.5f);
	EXPECT_EQ(mbx->get_button_index(), int(BUTTON_WHEEL_UP));
	EXPECT_TRUE(mbx->is_pressed());
	EXPECT_TRUE(mbx->is_doubleclick());
}

TEST(InputEventXform, TouchDragAndGestures) {
	Ref<InputEventScreenDrag> drag = new_event<InputEventScreenDrag>();
	drag->set_device(2);
	drag->set_index(3);
	drag->set_position(Vector2(10, 10));
	drag->set_relative(Vector2(1, 1));
	drag->set_speed(Vector2(2, 0));
	// Drags follow the same rule as mouse motion: the offset and translation move the position to
	// (111, 62), but leave relative and speed alone. The finger index and device must survive, or
	// a drag could no longer be tied to its touch.
	Ref<InputEventScreenDrag> dt = drag->xformed_by(Transform2D(0, Vector2(100, 50)), Vector2(1, 2));
	EXPECT_EQ(dt->get_position(), Vector2(111, 62));
	EXPECT_EQ(dt->get_relative(), Vector2(1, 1));
	EXPECT_EQ(dt->get_speed(), Vector2(2, 0));
	EXPECT_EQ(dt->get_index(), 3);
	EXPECT_EQ(dt->get_device(), 2);
	// Under a pure scale the directions grow with the position, so speed (2, 0) becomes (4, 0).
	Ref<InputEventScreenDrag> ds = drag->xformed_by(Transform2D(2, 0, 0, 2, 0, 0));
	EXPECT_EQ(ds->get_position(), Vector2(20, 20));
	EXPECT_EQ(ds->get_relative(), Vector2(2, 2));
	EXPECT_EQ(ds->get_speed(), Vector2(4, 0));

	Ref<InputEventScreenTouch> touch = new_event<InputEventScreenTouch>();
	touch->set_pressed(true);
	touch->set_index(2);
	Ref<InputEventScreenTouch> tt = touch->xformed_by(Transform2D(0, Vector2(3, 4)));
	EXPECT_NE(tt, touch);
	EXPECT_TRUE(tt->is_pressed());
	EXPECT_EQ(tt->get_index(), 2);
	EXPECT_EQ(tt->get_position(), Vector2(3, 4));

	// A rotation by a quarter and a scale of two, then a move: the pan's delta stays.
	Ref<InputEventPanGesture> pan = new_event<InputEventPanGesture>();
	pan->set_position(Vector2(1, 1));
	pan->set_delta(Vector2(2, 0));
	pan->set_device(6);
	pan->set_metakey(true);
	// This transform also fixes the order of steps: the offset is added first, then the matrix
	// applied. (1, 1) + (1, 1) = (2, 2); the axes (0, 2) and (-2, 0) turn it into (-4, 4), and the
	// origin (5, 0) gives (1, 4). Adding the offset last would give (4, 3).
	Ref<InputEventPanGesture> pt = pan->xformed_by(Transform2D(0, 2, -2, 0, 5, 0), Vector2(1, 1));
	EXPECT_EQ(pt->get_position(), Vector2(1, 4));
	EXPECT_EQ(pt->get_delta(), Vector2(2, 0));
	EXPECT_EQ(pt->get_device(), 6);
	EXPECT_TRUE(pt->get_metakey());
	// Changing the copy must not reach the source, the opposite of what holds for events without a
	// position.
	pt->set_delta(Vector2(9, 9));
	EXPECT_EQ(pan->get_delta(), Vector2(2, 0));

	Ref<InputEventMagnifyGesture> mag = new_event<InputEventMagnifyGesture>();
	// A negative factor is kept as given, both by the setter and by the mapped copy.
	mag->set_factor(-2);
	Ref<InputEventMagnifyGesture> mt = mag->xformed_by(Transform2D(0, Vector2(10, 20)));
	EXPECT_EQ(mt->get_position(), Vector2(10, 20));
	EXPECT_EQ(mt->get_factor(), -2.0f);
}

// The event that is called absorbs the one passed in. Movements add up, (1, 2) + (3, -1) = (4, 1),
// while position, global position and speed are states and take the newer values.
TEST(InputEventMotion, Accumulate) {
	Ref<InputEventMouseMotion> older = motion(Vector2(1, 2));
	older->set_device(1);
	older->set_pressure(0.25);
	Ref<InputEventMouseMotion> newer = motion(Vector2(3, -1));
	newer->set_device(2);
	newer->set_position(Vector2(5, 6));
	newer->set_global_position(Vector2(7, 8));
	newer->set_speed(Vector2(9, 9));
	newer->set_pressure(1);

	// The two events have different devices and still merge, so a device difference is no reason
	// to refuse. The assertion stops the test here because the checks below read the merged
	// values.
	ASSERT_TRUE(older->accumulate(newer));
	EXPECT_EQ(older->get_relative(), Vector2(4, 1));
	EXPECT_EQ(older->get_position(), Vector2(5, 6));
	EXPECT_EQ(older->get_global_position(), Vector2(7, 8));
	EXPECT_EQ(older->get_speed(), Vector2(9, 9));
	EXPECT_EQ(older->get_device(), 1); // device and pressure stay the older event's
	EXPECT_EQ(older->get_pressure(), 0.25f);
	EXPECT_EQ(newer->get_relative(), Vector2(3, -1));

	// A different mask or any different modifier refuses, changing nothing.
	Ref<InputEventMouseMotion> masked = motion(Vector2(1, 1), BUTTON_MASK_LEFT);
	EXPECT_FALSE(older->accumulate(masked));
	// Each round sets exactly one modifier, so a comparison that forgot one of the four would let
	// its round merge and fail, with the round number printed.
	for (int m = 0; m < 4; m++) {
		Ref<InputEventMouseMotion> mod = motion(Vector2(1, 1));
		mod->set_shift(m == 0);
		mod->set_control(m == 1);
		mod->set_alt(m == 2);
		mod->set_metakey(m == 3);
		EXPECT_FALSE(older->accumulate(mod)) << m;
	}
	// The sum is still (4, 1) after five refused merges, each of which offered a movement of (1,
	// 1).
	EXPECT_EQ(older->get_relative(), Vector2(4, 1));
	EXPECT_FALSE(older->accumulate(new_event<InputEventMouseButton>()));
	// An empty reference is refused like an event of another class, without being followed.
	EXPECT_FALSE(older->accumulate(Ref<InputEvent>()));
}

TEST(InputEventMatch, MouseButtonIgnoresModifiersAndPosition) {
	Ref<InputEventMouseButton> stored = new_event<InputEventMouseButton>();
	stored->set_button_index(BUTTON_LEFT);
	Ref<InputEventMouseButton> incoming = new_event<InputEventMouseButton>();
	incoming->set_button_index(BUTTON_LEFT);
	incoming->set_shift(true);
	incoming->set_pressed(true);
	// The stored event keeps its default device, yet the match succeeds: `action_match` does not
	// compare devices. Device filtering shows up only in the queries that go through the action
	// map.
	incoming->set_device(3);

	bool pressed = false;
	float strength = -1;
	// The strength depends on the pressed output being requested. With a null pointer there, a
	// held button reports 0, and the next call reports 1 for the same event once the pointer is
	// given.
	EXPECT_TRUE(stored->action_match(incoming, nullptr, &strength, 0.5f));
	EXPECT_EQ(strength, 0.0f); // the strength alone
	EXPECT_TRUE(stored->action_match(incoming, &pressed, &strength, 0.5f));
	EXPECT_TRUE(pressed);
	EXPECT_EQ(strength, 1.0f);
	incoming->set_pressed(false);
	EXPECT_TRUE(stored->action_match(incoming, &pressed, &strength, 0.5f));
	EXPECT_FALSE(pressed);
	EXPECT_EQ(strength, 0.0f);

	incoming->set_button_index(BUTTON_RIGHT);
	// The seeds differ from what a match could write, since strength is never negative. Finding
	// them unchanged shows that a miss leaves both outputs alone, so callers must check the return
	// value before reading them.
	pressed = true;
	strength = -1;
	EXPECT_FALSE(stored->action_match(incoming, &pressed, &strength, 0.5f));
	EXPECT_TRUE(pressed);
	EXPECT_EQ(strength, -1.0f);
}

TEST(InputEventMatch, JoypadAxisDirectionAndDeadZone) {
	// One binding on axis 0, one incoming axis event, and the expected answer. `pressed` and
	// `strength` count only in rows with `match` set.
	struct Case {
		float binding;
		float deadzone;
		int event_axis;
		float event_value;
		bool match;
		bool pressed;
		float strength;
	};
	// Above the dead zone the strength is rescaled to run from 0 to 1: for -0.75 with dead zone
	// 0.5 it is (0.75 - 0.5) / (1 - 0.5) = 0.5. A value of 2 would give 3 and is clamped to 1.
	// With a dead zone of 1 that divisor is zero, and the full value is expected to give strength
	// 1. Only the sign of the binding matters, not its size.
	const Case cases[] = {
		{ -1.0f, 0.5f, 0, -0.75f, true, true, 0.5f },
		{ -1.0f, 0.5f, 0, 0.75f, true, false, 0.0f }, // the other side still matches, as a release
		{ -1.0f, 0.5f, 0, -0.3f, true, false, 0.0f },
		{ -1.0f, 0.5f, 0, -0.5f, true, true, 0.0f }, // equality counts as pressed
		{ -1.0f, 0.5f, 1, -0.75f, false, false, 0.0f },
		{ 1.0f, 1.0f, 0, 1.0f, true, true, 1.0f },
		{ 1.0f, 1.0f, 0, 0.99f, true, false, 0.0f },
		{ 1.0f, 0.0f, 0, 0.0f, true, true, 0.0f }, // 0 is on the binding's side
		{ -1.0f, 0.0f, 0, 0.0f, true, true, 0.0f },
		{ 1.0f, 0.2f, 0, 0.0f, true, false, 0.0f },
		{ 0.0f, 0.5f, 0, 1.0f, true, true, 1.0f }, // a binding of 0 is the positive side
		{ 1.0f, 0.5f, 0, 2.0f, true, true, 1.0f }, // clamped
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.binding << " dz " << c.deadzone << " axis " << c.event_axis << " v " << c.event_value);
		// The flag starts as the opposite of the expected value and the strength at -1, so a match
		// that forgets to write either one fails. For a miss, the same seeds must come back
		// untouched.
		bool pressed = !c.pressed;
		float strength = -1;
		EXPECT_EQ(axis(0, c.binding)->action_match(axis(c.event_axis, c.event_value), &pressed, &strength, c.deadzone), c.match);
		EXPECT_EQ(pressed, c.match ? c.pressed : !c.pressed);
		EXPECT_FLOAT_EQ(strength, c.match ? c.strength : -1.0f);
	}
	// Without a binding there is no dead zone to apply, so `is_pressed` uses a fixed limit of 0.5
	// on the size of the value, with 0.5 itself included.
	EXPECT_TRUE(axis(0, -0.5)->is_pressed());
	EXPECT_FALSE(axis(0, 0.49f)->is_pressed());
	EXPECT_FALSE(axis(0, -0.49f)->is_pressed());
	// Axis motion can drive actions but never acts as a shortcut, even against an identical event.
	EXPECT_FALSE(axis(0, 1)->shortcut_match(axis(0, 1)));
	EXPECT_FALSE(axis(0, 1)->action_match(joy_button(0, true), nullptr, nullptr, 0.5f));
}

TEST(InputEventMatch, JoypadButton) {
	const Ref<InputEventJoypadButton> stored = joy_button(3, false);
	bool pressed = true;
	float strength = -1;
	// The stored event's own pressed state does not restrict it: the same binding matches the
	// release here and the press below. The dead zone of 0.9 has no effect either, as a button
	// gives only 0 or 1.
	EXPECT_TRUE(stored->action_match(joy_button(3, false), &pressed, &strength, 0.9f));
	EXPECT_FALSE(pressed);
	EXPECT_EQ(strength, 0.0f);
	EXPECT_TRUE(stored->action_match(joy_button(3, true), &pressed, &strength, 0.9f));
	EXPECT_TRUE(pressed);
	EXPECT_EQ(strength, 1.0f);
	strength = -1;
	// The same rule as for mouse buttons: with no pressed output the strength is reported as 0,
	// although the button is down.
	EXPECT_TRUE(stored->action_match(joy_button(3, true), nullptr, &strength, 0.9f));
	EXPECT_EQ(strength, 0.0f);
	EXPECT_FALSE(stored->action_match(joy_button(4, true), nullptr, nullptr, 0.5f));
	EXPECT_FALSE(stored->action_match(new_event<InputEventKey>(), nullptr, nullptr, 0.5f));

	Ref<InputEventJoypadButton> other_device = joy_button(3, true);
	other_device->set_device(5);
	// The shortcut match looks at the button index alone. The other event differs in both device
	// and pressed state and still matches.
	EXPECT_TRUE(stored->shortcut_match(other_device));
	EXPECT_FALSE(stored->shortcut_match(joy_button(4, false)));
}

TEST(InputEventMatch, ActionEvents) {
	Ref<InputEventAction> a = new_event<InputEventAction>();
	EXPECT_EQ(a->get_strength(), 1.0f);
	// Each pair is a value set and the value read back: below the range, above it and inside it.
	// The last pair shows that a legal strength is not altered.
	const float clamps[][2] = { { -0.2f, 0.0f }, { 1.7f, 1.0f }, { 0.35f, 0.35f } };
	for (const auto &c : clamps) {
		a->set_strength(c[0]);
		EXPECT_EQ(a->get_strength(), c[1]);
	}

	const Ref<InputEventAction> stored = action("jump", false, 0.1f);
	bool pressed = false;
	float strength = -1;
	EXPECT_TRUE(stored->action_match(action("jump", true, 0.3f), &pressed, &strength, 0.5f));
	EXPECT_TRUE(pressed);
	EXPECT_EQ(strength, 1.0f); // the event's own strength plays no part here
	EXPECT_TRUE(stored->action_match(action("jump", false), &pressed, &strength, 0.5f));
	EXPECT_FALSE(pressed);
	EXPECT_EQ(strength, 0.0f);
	pressed = true;
	strength = -1;
	// Both a different action name and a different event class count as a miss, and the seeds are
	// checked once after the two calls.
	EXPECT_FALSE(stored->action_match(action("run", true), &pressed, &strength, 0.5f));
	EXPECT_FALSE(stored->action_match(new_event<InputEventKey>(), &pressed, &strength, 0.5f));
	EXPECT_TRUE(pressed);
	EXPECT_EQ(strength, -1.0f);
	EXPECT_FALSE(stored->shortcut_match(Ref<InputEvent>()));
}

// Without an action map (before set-up made it or after shutdown freed it)
// the queries answer no match instead of following a null map.
TEST(InputEventMatch, ActionQueriesWithoutAnActionMap) {
	// This test is outside the fixture and depends on having no map at all, so it stops here if
	// one exists rather than testing the wrong case.
	ASSERT_EQ(InputMap::get_singleton(), nullptr);
	Ref<InputEventKey> space = new_event<InputEventKey>();
	space->set_scancode(KEY_SPACE);
	space->set_pressed(true);
	ErrorCapture capture;
	EXPECT_FALSE(space->is_action("jump"));
	EXPECT_FALSE(space->is_action_pressed("jump"));
	EXPECT_FALSE(space->is_action_released("jump"));
	EXPECT_EQ(space->get_action_strength("jump"), 0.0f);
	// Four queries must give exactly four reports, so each one reports the absent map once and
	// none of them does so silently.
	EXPECT_EQ(capture.count(), 4u);
}

// The queries every event answers, through the action map.
TEST_F(InputEventTest, ActionQueries) {
	map->add_action("jump");
	Ref<InputEventKey> space = new_event<InputEventKey>();
	space->set_scancode(KEY_SPACE);
	// The bound event is a template with its pressed state left false. Matching goes by the key,
	// so the same entry serves presses and releases.
	map->action_add_event("jump", space);

	Ref<InputEventKey> press = new_event<InputEventKey>();
	press->set_scancode(KEY_SPACE);
	press->set_pressed(true);
	EXPECT_TRUE(press->is_action("jump"));
	EXPECT_TRUE(press->is_action_pressed("jump"));
	EXPECT_FALSE(press->is_action_released("jump"));
	EXPECT_EQ(press->get_action_strength("jump"), 1.0f);

	press->set_echo(true);
	// Echoes are ignored unless asked for: a held key repeats, and the default keeps an action
	// from firing again on each repeat. The second argument opts in.
	EXPECT_FALSE(press->is_action_pressed("jump"));
	EXPECT_TRUE(press->is_action_pressed("jump", true));

	Ref<InputEventKey> other = new_event<InputEventKey>();
	other->set_scancode(KEY_X);
	EXPECT_FALSE(other->is_action_released("jump")); // not bound: not released either
	EXPECT_EQ(other->get_action_strength("jump"), 0.0f);

	// A stored device -1 takes every device; a stored device 0 only device 0.
	map->add_action("fire");
	// The two bindings differ only in device: this one is set to -1, while the one for `pad0_fire`
	// keeps the default 0. An event from device 5 therefore reaches the first action alone.
	Ref<InputEventJoypadButton> any = joy_button(0, false);
	any->set_device(-1);
	map->action_add_event("fire", any);
	map->add_action("pad0_fire");
	map->action_add_event("pad0_fire", joy_button(0, false));
	Ref<InputEventJoypadButton> from5 = joy_button(0, true);
	from5->set_device(5);
	EXPECT_TRUE(from5->is_action_pressed("fire"));
	EXPECT_FALSE(from5->is_action("pad0_fire"));

	// An unknown action reports the map's guard and answers false.
	ErrorCapture capture;
	EXPECT_FALSE(press->is_action("no_such_action"));
	EXPECT_EQ(press->get_action_strength("no_such_action"), 0.0f);
	EXPECT_TRUE(capture.has("Condition \"!E\" is true. Returned: false"));

	// An action event stands for every event bound to its action.
	EXPECT_TRUE(action("jump", true)->shortcut_match(space));
	EXPECT_FALSE(action("jump", true)->shortcut_match(other));
}

TEST(InputEventRegistry, CreatableByNameWithProperties) {
	const char *creatable[] = { "InputEventKey", "InputEventMouseButton", "InputEventMouseMotion", "InputEventJoypadButton",
		"InputEventJoypadMotion", "InputEventScreenDrag", "InputEventScreenTouch", "InputEventAction",
		"InputEventMagnifyGesture", "InputEventPanGesture", "InputEventMIDI" };
	for (const char *name : creatable) {
		EXPECT_TRUE(ClassDB::can_instance(name)) << name;
		// This accepts indirect ancestors as well: `InputEventKey` passes although its direct
		// parent is `InputEventWithModifiers`, as checked further down.
		EXPECT_TRUE(ClassDB::is_parent_class(name, "InputEvent")) << name;
	}
	const char *abstract[] = { "InputEvent", "InputEventWithModifiers", "InputEventMouse", "InputEventGesture" };
	for (const char *name : abstract) {
		// Existence is checked first, because an unknown name could not be instanced either.
		// Together the two lines show that the class is registered but abstract.
		EXPECT_TRUE(ClassDB::class_exists(name)) << name;
		EXPECT_FALSE(ClassDB::can_instance(name)) << name;
	}
	EXPECT_EQ(text(ClassDB::get_parent_class("InputEventKey")), "InputEventWithModifiers");
	EXPECT_EQ(text(ClassDB::get_parent_class("InputEventMagnifyGesture")), "InputEventGesture");
	EXPECT_EQ(text(ClassDB::get_parent_class("InputEventMIDI")), "InputEvent");

	// What the value reader needs: an event made by name, filled by property.
	Ref<InputEventKey> k = Ref<InputEvent>(Object::cast_to<InputEvent>(ClassDB::instance("InputEventKey")));
	ASSERT_TRUE(k.is_valid());
	k->set("scancode", int64_t(KEY_S));
	k->set("control", true);
	k->set("meta", true);
	k->set("device", 2);
	// The separate modifier properties are folded into the scancode as mask bits, so control and
	// meta show up beside the key.
	EXPECT_EQ(k->get_scancode_with_modifiers(), uint32_t(KEY_S | KEY_MASK_CTRL | KEY_MASK_META));
	EXPECT_EQ(int(k->get("device")), 2);
	EXPECT_TRUE(bool(k->get("command")));

	Ref<InputEventAction> a = Ref<InputEvent>(Object::cast_to<InputEvent>(ClassDB::instance("InputEventAction")));
	a->set("action", "ui_accept");
	// The property goes through the setter, so 3 is clamped to 1. Setting by name gives no way
	// around the range.
	a->set("strength", 3.0);
	EXPECT_EQ(a->get_action(), StringName("ui_accept"));
	EXPECT_EQ(a->get_strength(), 1.0f);

	// The strength alone carries a hint; every property of the family is stored.
	List<PropertyInfo> props;
	a->get_property_list(&props);
	// Without this flag the test would pass when the `strength` property is absent, since the
	// checks inside the loop would simply not run.
	bool found = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "strength") {
			found = true;
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_RANGE);
			EXPECT_EQ(text(E->get().hint_string), "0,1,0.01");
		}
		if (E->get().name == "action") {
			EXPECT_EQ(E->get().type, Variant::STRING);
			EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		}
	}
	EXPECT_TRUE(found);
}

namespace {

// Runs one piece of text through the variant parser, returns its error code and hands the message
// back as a standard string for comparison. The parser requires a line counter, but its final
// value is dropped.
Error parse_event_text(const char *p_text, Variant &r_value, std::string &r_error) {
	VariantParser::StreamString ss;
	ss.text = p_text;
	String err;
	int line = 1;
	Error e = VariantParser::parse(&ss, r_value, err, line);
	r_error = text(err);
	return e;
}

} // namespace

TEST(InputEventText, OlderNotationIsRead) {
	// Only the listed properties are compared, so a row states what its notation sets and leaves
	// the others unchecked.
	struct Case {
		const char *text;
		const char *class_name;
		std::vector<std::pair<const char *, Variant>> properties;
	};
	// Key names are matched without regard to case, and an unknown name gives scancode 0 instead
	// of an error. Modifier letters also work in either case, and a letter without a meaning is
	// skipped: `xMaSc` sets all four modifiers. A fractional button number is cut down, 3.7 to 3.
	const Case cases[] = {
		{ "InputEvent(KEY, escape)", "InputEventKey", { { "scancode", int64_t(KEY_ESCAPE) }, { "control", false }, { "alt", false }, { "shift", false }, { "meta", false } } },
		{ "InputEvent(KEY, NoSuchKey)", "InputEventKey", { { "scancode", 0 } } },
		{ "InputEvent(KEY, 65, cs)", "InputEventKey", { { "scancode", 65 }, { "control", true }, { "alt", false }, { "shift", true }, { "meta", false } } },
		{ "InputEvent(KEY, F1, xMaSc)", "InputEventKey", { { "scancode", int64_t(KEY_F1) }, { "control", true }, { "alt", true }, { "shift", true }, { "meta", true } } },
		{ "InputEvent(MBUTTON, 2)", "InputEventMouseButton", { { "button_index", 2 } } },
		{ "InputEvent(JBUTTON, 3.7)", "InputEventJoypadButton", { { "button_index", 3 } } },
		{ "InputEvent(JAXIS, 1, -0.5)", "InputEventJoypadMotion", { { "axis", 1 }, { "axis_value", -0.5 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Variant v;
		std::string error;
		ASSERT_EQ(parse_event_text(c.text, v, error), OK) << error;
		// This is a plain pointer into the variant, which keeps the event alive. It must not be
		// used after `v` goes out of scope at the end of the round.
		Object *obj = v;
		ASSERT_NE(obj, nullptr);
		EXPECT_EQ(text(obj->get_class()), c.class_name);
		for (const auto &p : c.properties) {
			EXPECT_EQ(obj->get(p.first), p.second) << p.first;
		}
	}

	// NONE is an empty event reference.
	Variant none;
	std::string error;
	ASSERT_EQ(parse_event_text("InputEvent(NONE)", none, error), OK);
	// The type is checked as well as the pointer, because an object variant holding null is
	// different from a nil variant, and the notation promises the former.
	EXPECT_EQ(none.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)none, nullptr);
}

TEST(InputEventText, OlderNotationErrors) {
	// Each row breaks the notation at a different point, and the message tells which step of the
	// parser refused it. Event kinds are case sensitive, unlike key names, so `key` is an invalid
	// type. A quoted `"A"` is not accepted as a keycode, and modifiers form a single word, so `C,
	// S` fails at the second comma.
	const std::pair<const char *, const char *> cases[] = {
		{ "InputEvent KEY", "Expected '('" },
		{ "InputEvent(5)", "Expected identifier" },
		{ "InputEvent(key, 5)", "Invalid input event type." },
		{ "InputEvent(NONE, 1)", "Expected ')'" },
		{ "InputEvent(KEY 5)", "Expected ','" },
		{ "InputEvent(KEY, \"A\")", "Expected string or integer for keycode" },
		{ "InputEvent(KEY, 5 C)", "Expected ')' or modifier flags." },
		{ "InputEvent(KEY, 5, 7)", "Expected identifier with modifier flas" },
		{ "InputEvent(KEY, 5, C, S)", "Expected ')'" },
		{ "InputEvent(MBUTTON, left)", "Expected button index" },
		{ "InputEvent(JBUTTON 1)", "Expected ','" },
		{ "InputEvent(JBUTTON, 1, 2)", "Expected ')'" },
		{ "InputEvent(JAXIS, x)", "Expected axis index" },
		{ "InputEvent(JAXIS, 1 2)", "Expected ',' after axis index" },
		{ "InputEvent(JAXIS, 1, y)", "Expected axis sign" },
		{ "InputEvent(JAXIS, 1, 0.5, 2)", "Expected ')' for jaxis" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		Variant v;
		std::string error;
		EXPECT_EQ(parse_event_text(c.first, v, error), ERR_PARSE_ERROR);
		// Messages are compared whole and letter by letter, so rewording one in the parser means
		// changing its row here too.
		EXPECT_EQ(error, c.second);
	}
}

} // namespace QV_TEST_UNIT
