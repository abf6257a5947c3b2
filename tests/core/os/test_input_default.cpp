// The input singleton's state and dispatch: held keys and buttons, action
// states and their frame stamps, touch and mouse emulation, speed tracking,
// accumulation between frames, releasing on focus loss, the cursor, pointer
// wrapping and the script interface.

#include "core/os/input_map.h"
#include "core/object/class_db.h"
#include "core/os/keyboard.h"
#include "tests/support/error_capture.h"
#include "tests/support/input_event_builders.h"
#include "tests/support/recording_input.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// Like the builders below, this only makes an event. Held state changes once a test hands it to
// parse_input_event, or to accumulate_input_event and a flush.
Ref<InputEventKey> key(uint32_t p_scancode, bool p_pressed, bool p_echo = false) {
	Ref<InputEventKey> k = new_event<InputEventKey>();
	k->set_scancode(p_scancode);
	k->set_pressed(p_pressed);
	k->set_echo(p_echo);
	return k;
}

Ref<InputEventMouseButton> mouse_button(int p_index, bool p_pressed, Vector2 p_pos = Vector2()) {
	Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
	mb->set_button_index(p_index);
	mb->set_pressed(p_pressed);
	mb->set_position(p_pos);
	// Both positions get the same point, as no viewport transform lies between them in these
	// tests.
	mb->set_global_position(p_pos);
	return mb;
}

Ref<InputEventMouseMotion> mouse_motion(Vector2 p_pos, Vector2 p_relative, int p_mask = 0) {
	Ref<InputEventMouseMotion> mm = new_event<InputEventMouseMotion>();
	mm->set_position(p_pos);
	mm->set_global_position(p_pos);
	// The relative motion is not worked out from the position. A test has to pass values that
	// agree with the previous event if it wants a consistent path.
	mm->set_relative(p_relative);
	mm->set_button_mask(p_mask);
	return mm;
}

Ref<InputEventScreenTouch> touch(int p_index, bool p_pressed, Vector2 p_pos = Vector2()) {
	Ref<InputEventScreenTouch> t = new_event<InputEventScreenTouch>();
	t->set_index(p_index);
	t->set_pressed(p_pressed);
	t->set_position(p_pos);
	return t;
}

Ref<InputEventScreenDrag> drag(int p_index, Vector2 p_pos, Vector2 p_relative) {
	Ref<InputEventScreenDrag> d = new_event<InputEventScreenDrag>();
	d->set_index(p_index);
	d->set_position(p_pos);
	d->set_relative(p_relative);
	return d;
}

std::string class_of(const Ref<InputEvent> &p_event) {
	return text(p_event->get_class());
}

class InputDefaultTest : public testing::Test {
protected:
	InputHostFake host; // before the input object: its speed tracks read the clock
	InputMap *map = nullptr;
	RecordingInput *input = nullptr;

	void SetUp() override {
		map = memnew(InputMap);
		input = memnew(RecordingInput);
		input->set_main_loop(host.main_loop());
		// Stamps of frames past 0, so that no state of a frame 0 is mistaken for this one's.
		for (int i = 0; i < 10; i++) {
			host.next_frame();
		}
		// The two counters advance by different amounts, 10 and 20, so a stamp compared with the
		// wrong one would not match by chance.
		for (int i = 0; i < 20; i++) {
			host.next_physics_frame();
		}
	}
	void TearDown() override {
		// Deleted in the reverse of the order of creation, because the input object looks actions
		// up in the map.
		memdelete(input);
		memdelete(map);
	}

	void bind_key(const char *p_action, uint32_t p_scancode) {
		// The check lets several keys be bound to one action by repeated calls. The bound event is
		// a pattern matched by its scancode: it is built as released, yet presses of the key match
		// it too.
		if (!map->has_action(p_action)) {
			map->add_action(p_action);
		}
		map->action_add_event(p_action, key(p_scancode, false));
	}

	// The delivered events' classes, in order.
	std::vector<std::string> delivered_classes() const {
		std::vector<std::string> out;
		for (const Ref<InputEvent> &e : host.delivered) {
			out.push_back(class_of(e));
		}
		return out;
	}
};

} // namespace

TEST_F(InputDefaultTest, HeldKeys) {
	input->parse_input_event(key(KEY_A, true));
	EXPECT_TRUE(input->is_key_pressed(KEY_A));
	input->parse_input_event(key(KEY_A, false, true)); // an echo changes nothing
	EXPECT_TRUE(input->is_key_pressed(KEY_A));
	input->parse_input_event(key(0, true)); // no key
	EXPECT_FALSE(input->is_key_pressed(0));
	input->parse_input_event(key(KEY_A, false));
	EXPECT_FALSE(input->is_key_pressed(KEY_A));
	// The echo and the event with scancode 0 are counted too: being ignored for the held keys does
	// not stop delivery.
	EXPECT_EQ(host.delivered.size(), 4u); // every event reaches the main loop
}

TEST_F(InputDefaultTest, JustPressedLastsOneFrame) {
	bind_key("jump", KEY_SPACE);
	input->parse_input_event(key(KEY_SPACE, true));
	EXPECT_TRUE(input->is_action_pressed("jump"));
	EXPECT_TRUE(input->is_action_just_pressed("jump"));
	EXPECT_EQ(input->get_action_strength("jump"), 1.0f);

	// The first physics step of the frame sees it, the second does not.
	host.set_in_physics(true);
	EXPECT_TRUE(input->is_action_just_pressed("jump"));
	host.next_physics_frame();
	EXPECT_FALSE(input->is_action_just_pressed("jump"));
	host.set_in_physics(false);
	EXPECT_TRUE(input->is_action_just_pressed("jump")); // the idle pass of the same frame
	host.next_frame();
	EXPECT_FALSE(input->is_action_just_pressed("jump"));
	EXPECT_TRUE(input->is_action_pressed("jump"));

	// A press and a release in one drain: just released, not just pressed.
	host.next_frame();
	// Ends the hold from above, then presses and releases again in the same frame. The state at
	// the end decides: the action is not held, so the press in between is not reported although it
	// happened in this frame.
	input->parse_input_event(key(KEY_SPACE, false));
	input->parse_input_event(key(KEY_SPACE, true));
	input->parse_input_event(key(KEY_SPACE, false));
	EXPECT_TRUE(input->is_action_just_released("jump"));
	EXPECT_FALSE(input->is_action_just_pressed("jump"));
	EXPECT_EQ(input->get_action_strength("jump"), 0.0f);
}

TEST_F(InputDefaultTest, EchoesRewriteOnlyTheStrength) {
	bind_key("jump", KEY_SPACE);
	// An echo with no press before it. It matches the binding and sets the strength to 1, but
	// neither marks the action as pressed nor stamps a frame.
	input->parse_input_event(key(KEY_SPACE, true, true));
	EXPECT_FALSE(input->is_action_pressed("jump"));
	EXPECT_FALSE(input->is_action_just_released("jump")); // a zeroed state, not this frame's
	EXPECT_EQ(input->get_action_strength("jump"), 1.0f);
}

TEST_F(InputDefaultTest, ScriptPressesAndUnknownNames) {
	// action_press accepts a name that was never added to the map and creates its state on the
	// spot.
	input->action_press("dash", 0.25f);
	EXPECT_TRUE(input->is_action_just_pressed("dash"));
	EXPECT_EQ(input->get_action_strength("dash"), 0.25f);
	host.next_frame();
	input->action_press("dash"); // pressing a pressed action stamps it again
	EXPECT_TRUE(input->is_action_just_pressed("dash"));
	input->action_release("dash");
	EXPECT_TRUE(input->is_action_just_released("dash"));

	ErrorCapture capture;
	// Names without a state answer false or 0 and raise no error, as the capture count at the end
	// confirms.
	EXPECT_FALSE(input->is_action_pressed("never"));
	EXPECT_FALSE(input->is_action_just_pressed("never"));
	EXPECT_FALSE(input->is_action_just_released("never"));
	EXPECT_EQ(input->get_action_strength("never"), 0.0f);
	// An action event naming an action the map lacks changes no state.
	map->add_action("known");
	// Unlike action_press, a parsed action event only takes effect through the actions in the map,
	// so "ghost" gets no state.
	Ref<InputEventAction> ghost = new_event<InputEventAction>();
	ghost->set_action("ghost");
	ghost->set_pressed(true);
	input->parse_input_event(ghost);
	EXPECT_FALSE(input->is_action_pressed("ghost"));
	EXPECT_EQ(capture.count(), 0u);
}

TEST_F(InputDefaultTest, MouseButtonsAndPointer) {
	input->parse_input_event(mouse_button(BUTTON_LEFT, true));
	input->parse_input_event(mouse_button(BUTTON_RIGHT, true));
	// Button n has bit n - 1, so left and right give 1 + 2 = 3, and the middle button then adds 4
	// to make 7. Indices 0, -3 and 40 have no usable bit in the mask and must be screened out
	// before any shift.
	EXPECT_EQ(input->get_mouse_button_mask(), 3);
	EXPECT_FALSE(input->is_mouse_button_pressed(BUTTON_MIDDLE));
	input->parse_input_event(mouse_button(BUTTON_MIDDLE, true));
	EXPECT_TRUE(input->is_mouse_button_pressed(3));
	// Indices without a mask bit are harmless.
	input->parse_input_event(mouse_button(0, true));
	input->parse_input_event(mouse_button(40, true));
	input->parse_input_event(mouse_button(-3, true));
	EXPECT_EQ(input->get_mouse_button_mask(), 7);
	EXPECT_FALSE(input->is_mouse_button_pressed(40));

	// A button at the current position leaves the speed alone; a move feeds it.
	host.ticks_usec += 100000;
	input->parse_input_event(mouse_button(BUTTON_LEFT, false));
	EXPECT_EQ(input->get_last_mouse_speed(), Vector2());
	// A button event carries a position as well. Going from (0, 0) to (1, 0) in the 0.1 s since
	// the clock moved is 10 units a second, and two thirds of that, 6.6667, is taken over in one
	// slice.
	input->parse_input_event(mouse_button(BUTTON_LEFT, false, Vector2(1, 0)));
	EXPECT_EQ(input->get_mouse_position(), Vector2(1, 0));
	EXPECT_NEAR(input->get_last_mouse_speed().x, 6.6667f, 1e-3);

	// Motion never changes the held buttons.
	input->parse_input_event(mouse_motion(Vector2(5, 5), Vector2(4, 5), 0));
	// Left was released above, which leaves right and middle, 2 + 4. The motion's own mask of 0 is
	// not copied into the state.
	EXPECT_EQ(input->get_mouse_button_mask(), 6);
	EXPECT_EQ(input->get_mouse_position(), Vector2(5, 5));
}

TEST(InputSpeedTrack, SlicesAndTheLongPauseCap) {
	// A track reads the clock when it is constructed, so the host has to exist before the first
	// one.
	InputHostFake host;
	InputDefault::SpeedTrack track;
	host.ticks_usec += 100000;
	track.update(Vector2(1, 0));
	EXPECT_NEAR(track.speed.x, 6.6667f, 1e-4); // slice speed 10, the old 0 keeps a third
	const Vector2 before = track.speed;
	host.ticks_usec += 50000;
	track.update(Vector2(5, 0)); // half a slice: no change yet
	EXPECT_EQ(track.speed, before);

	// After ten seconds only three count.
	InputDefault::SpeedTrack a;
	InputDefault::SpeedTrack b;
	const uint64_t start = host.ticks_usec;
	// Both tracks start from the same instant: a sees 10 s pass and b, after the clock is set
	// back, sees 3 s. Equal speeds show that the longer pause was cut to three seconds, and the
	// later check above 0 rules out two tracks that merely stayed still.
	host.ticks_usec = start + 10000000;
	a.update(Vector2(3, 0));
	host.ticks_usec = start + 3000000;
	b.last_ticks_usec = start;
	b.update(Vector2(3, 0));
	EXPECT_FLOAT_EQ(a.speed.x, b.speed.x);
	EXPECT_GT(a.speed.x, 0.0f);

	a.reset();
	EXPECT_EQ(a.speed, Vector2());
	EXPECT_EQ(a.unconsumed_time, 0.0f);
	// The stamp moves to the present, so time before the reset does not count in the next update.
	EXPECT_EQ(a.last_ticks_usec, host.ticks_usec);
}

TEST_F(InputDefaultTest, MouseFromTouch) {
	input->set_emulate_mouse_from_touch(true);
	map->add_action("click");
	Ref<InputEventMouseButton> any_mouse = mouse_button(BUTTON_LEFT, false);
	any_mouse->set_device(-1); // every device, the emulated mouse included
	map->action_add_event("click", any_mouse);

	input->parse_input_event(touch(0, true, Vector2(3, 4)));
	EXPECT_TRUE(input->is_action_pressed("click")); // a mouse binding fires from a touch
	// Touch 0 already drives the mouse, so a second finger makes no mouse events. Its drag does
	// not move the pointer and its release does not lift the button.
	input->parse_input_event(touch(1, true, Vector2(9, 9)));
	input->parse_input_event(drag(1, Vector2(10, 9), Vector2(1, 0)));
	input->parse_input_event(drag(0, Vector2(4, 4), Vector2(1, 0)));
	input->parse_input_event(touch(1, false));
	input->parse_input_event(touch(0, false, Vector2(4, 4)));
	EXPECT_FALSE(input->is_action_pressed("click"));

	// Six parsed events give nine deliveries, as the press, drag and release of touch 0 each bring
	// a mouse event just ahead of themselves. The indices 0, 4 and 7 used below are those mouse
	// events.
	const std::vector<std::string> expected = {
		"InputEventMouseButton", "InputEventScreenTouch", // the emulated press comes first
		"InputEventScreenTouch",
		"InputEventScreenDrag", // touch 1 drives nothing
		"InputEventMouseMotion", "InputEventScreenDrag",
		"InputEventScreenTouch",
		"InputEventMouseButton", "InputEventScreenTouch",
	};
	EXPECT_EQ(delivered_classes(), expected);
	Ref<InputEventMouseButton> press = host.delivered[0];
	EXPECT_EQ(press->get_device(), InputEvent::DEVICE_ID_TOUCH_MOUSE);
	EXPECT_TRUE(press->is_pressed());
	EXPECT_EQ(press->get_position(), Vector2(3, 4));
	EXPECT_EQ(press->get_global_position(), Vector2(3, 4));
	// The mask describes the buttons after the event: the press already includes left, and the
	// release below already leaves it out.
	EXPECT_EQ(press->get_button_mask(), int(BUTTON_MASK_LEFT));
	Ref<InputEventMouseMotion> moved = host.delivered[4];
	EXPECT_EQ(moved->get_device(), InputEvent::DEVICE_ID_TOUCH_MOUSE);
	EXPECT_EQ(moved->get_relative(), Vector2(1, 0));
	EXPECT_EQ(moved->get_button_mask(), int(BUTTON_MASK_LEFT));
	Ref<InputEventMouseButton> release = host.delivered[7];
	EXPECT_FALSE(release->is_pressed());
	EXPECT_EQ(release->get_button_mask(), 0);
	EXPECT_EQ(input->get_mouse_button_mask(), 0);
}

TEST_F(InputDefaultTest, RaisingTheTouchMouse) {
	input->set_emulate_mouse_from_touch(true);
	// The index is 2 on purpose: the first finger down drives the mouse, whatever its number.
	input->parse_input_event(touch(2, true, Vector2(7, 7)));
	EXPECT_EQ(input->get_mouse_button_mask(), 1);
	host.delivered.clear();
	input->raise_touch_mouse();
	ASSERT_EQ(host.delivered.size(), 1u);
	Ref<InputEventMouseButton> up = host.delivered[0];
	EXPECT_FALSE(up->is_pressed());
	EXPECT_EQ(up->get_device(), -1);
	// The release is placed at the last tracked pointer position, since no touch event supplies
	// one.
	EXPECT_EQ(up->get_position(), Vector2(7, 7));
	EXPECT_EQ(input->get_mouse_button_mask(), 0);
	input->raise_touch_mouse(); // nothing drives the mouse now
	EXPECT_EQ(host.delivered.size(), 1u);
}

TEST_F(InputDefaultTest, TouchFromMouse) {
	input->set_emulate_touch_from_mouse(true);
	input->set_emulate_mouse_from_touch(true);
	// Only the left button stands for a finger, so this press is delivered alone, with no touch.
	input->parse_input_event(mouse_button(BUTTON_RIGHT, true));
	input->parse_input_event(mouse_button(BUTTON_LEFT, true, Vector2(2, 3)));
	input->parse_input_event(mouse_motion(Vector2(4, 3), Vector2(2, 0), BUTTON_MASK_LEFT));
	// A motion becomes a drag only while its mask contains the left button. With mask 0 it stays a
	// plain mouse motion, even though left was never released here.
	input->parse_input_event(mouse_motion(Vector2(5, 3), Vector2(1, 0), 0));

	const std::vector<std::string> expected = {
		"InputEventMouseButton",
		"InputEventScreenTouch", "InputEventMouseButton",
		"InputEventScreenDrag", "InputEventMouseMotion",
		"InputEventMouseMotion",
	};
	ASSERT_EQ(delivered_classes(), expected);
	Ref<InputEventScreenTouch> t = host.delivered[1];
	EXPECT_EQ(t->get_index(), 0);
	EXPECT_TRUE(t->is_pressed());
	EXPECT_EQ(t->get_position(), Vector2(2, 3));
	// Handed over, not dispatched: the made touch drove no emulated mouse back.
	EXPECT_EQ(input->log.size(), 4u);

	// An emulated mouse event is never turned back into a touch.
	host.delivered.clear();
	// With both emulations on, this touch makes a mouse press, and turning that press back would
	// deliver a second touch. Two deliveries show the chain stops.
	input->parse_input_event(touch(0, true));
	EXPECT_EQ(delivered_classes(), (std::vector<std::string>{ "InputEventMouseButton", "InputEventScreenTouch" }));

	// Without a main loop nothing is handed over, but the state moves on.
	input->set_main_loop(nullptr);
	host.delivered.clear();
	input->parse_input_event(mouse_button(BUTTON_LEFT, false));
	EXPECT_TRUE(host.delivered.empty());
	EXPECT_FALSE(input->is_mouse_button_pressed(BUTTON_LEFT));
}

TEST_F(InputDefaultTest, DragsCarryTheTrackedSpeed) {
	input->parse_input_event(touch(0, true));
	host.ticks_usec += 50000;
	Ref<InputEventScreenDrag> early = drag(0, Vector2(1, 0), Vector2(1, 0));
	early->set_speed(Vector2(99, 99)); // the platform's figure is replaced
	input->parse_input_event(early);
	// Only half of a 0.1 s slice has passed, so the tracked speed is still 0, and it overwrites
	// the 99 set above.
	EXPECT_EQ(early->get_speed(), Vector2());
	host.ticks_usec += 50000;
	Ref<InputEventScreenDrag> later = drag(0, Vector2(2, 0), Vector2(1, 0));
	// This completes the slice. The movement of the first drag was kept, so 1 + 1 = 2 units over
	// 0.1 s is 20 a second, and two thirds of it gives 13.333.
	input->parse_input_event(later);
	EXPECT_NEAR(later->get_speed().x, 13.333f, 1e-3); // 2 units over one slice

	// A drag of a touch nobody pressed starts its own track.
	Ref<InputEventScreenDrag> stray = drag(5, Vector2(), Vector2(3, 0));
	// The new track starts at this moment, so no time has passed for the 3 units and the speed is
	// 0 instead of a division by zero.
	input->parse_input_event(stray);
	EXPECT_EQ(stray->get_speed(), Vector2());
}

TEST_F(InputDefaultTest, GesturesReachTheMainLoopOnce) {
	Ref<InputEventPanGesture> pan = new_event<InputEventPanGesture>();
	input->parse_input_event(pan);
	ASSERT_EQ(host.delivered.size(), 1u);
	// Ref compares the objects held, so this is the same event and not a copy.
	EXPECT_EQ(host.delivered[0], Ref<InputEvent>(pan));
}

TEST_F(InputDefaultTest, AccumulationMergesMotionUntilTheFlush) {
	input->accumulate_input_event(mouse_motion(Vector2(1, 1), Vector2(1, 1)));
	// Only neighbouring motions are merged: (1, 1) and (2, 1) add up to (3, 2). The key ends the
	// run, so the third motion stays separate and the order around the key is kept.
	input->accumulate_input_event(mouse_motion(Vector2(3, 2), Vector2(2, 1)));
	input->accumulate_input_event(key(KEY_A, true));
	input->accumulate_input_event(mouse_motion(Vector2(4, 2), Vector2(1, 0)));
	EXPECT_TRUE(host.delivered.empty());
	input->flush_accumulated_events();
	ASSERT_EQ(delivered_classes(), (std::vector<std::string>{ "InputEventMouseMotion", "InputEventKey", "InputEventMouseMotion" }));
	EXPECT_EQ(Ref<InputEventMouseMotion>(host.delivered[0])->get_relative(), Vector2(3, 2));
	EXPECT_EQ(input->get_mouse_position(), Vector2(4, 2));

	// Off: at once. A null event is refused.
	input->set_use_accumulated_input(false);
	input->accumulate_input_event(key(KEY_B, true));
	EXPECT_TRUE(input->is_key_pressed(KEY_B));
	ErrorCapture capture;
	input->accumulate_input_event(Ref<InputEvent>());
	EXPECT_TRUE(capture.has("Condition \"p_event.is_null()\" is true."));
	// Three events came from the flush and one from the direct key. The refused null event added
	// none.
	EXPECT_EQ(host.delivered.size(), 4u);
}

// A handler that flushes again (focus lost while handling an event) must
// neither see an event twice nor lose the next one.
TEST_F(InputDefaultTest, FlushFromAHandler) {
	// Static, so the handler can reach the input object without capturing anything.
	static RecordingInput *target = nullptr;
	target = input;
	host.on_deliver = [](const Ref<InputEvent> &p_event) {
		if (Object::cast_to<InputEventKey>(p_event.ptr()) && Ref<InputEventKey>(p_event)->get_scancode() == KEY_A) {
			// This call flushes the queue itself, nested in the outer flush. A has to be off the
			// queue before it is delivered, or the inner flush would deliver it again and recurse.
			// B and C go out in the inner flush, and the outer loop must then cope with an empty
			// queue.
			target->release_pressed_events();
		}
	};
	input->accumulate_input_event(key(KEY_A, true));
	input->accumulate_input_event(key(KEY_B, true));
	input->accumulate_input_event(key(KEY_C, true));
	input->flush_accumulated_events();
	ASSERT_EQ(host.delivered.size(), 3u);
	const uint32_t order[] = { KEY_A, KEY_B, KEY_C };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(Ref<InputEventKey>(host.delivered[i])->get_scancode(), order[i]);
	}
}

TEST_F(InputDefaultTest, ReleasingEverything) {
	bind_key("jump", KEY_SPACE);
	input->parse_input_event(key(KEY_SPACE, true));
	input->parse_input_event(mouse_button(BUTTON_LEFT, true));
	Ref<InputEventJoypadButton> jb = new_event<InputEventJoypadButton>();
	jb->set_button_index(2);
	jb->set_pressed(true);
	input->parse_input_event(jb);
	input->set_joy_axis(0, 1, 0.5f);
	input->accumulate_input_event(key(KEY_X, true));
	// Puts the release in a later frame than the press, so the just-released check below rests on
	// a stamp made by the release itself.
	host.next_frame();

	// The queue has to be flushed before the state is cleared. In the other order KEY_X would be
	// pressed by the late flush and stay held. The last delivery is a press, so the clearing sends
	// no release events to the main loop.
	input->release_pressed_events();
	EXPECT_TRUE(host.delivered.back()->is_pressed()); // the queued key went out first
	EXPECT_FALSE(input->is_key_pressed(KEY_X));
	EXPECT_FALSE(input->is_key_pressed(KEY_SPACE));
	EXPECT_FALSE(input->is_joy_button_pressed(0, 2));
	EXPECT_EQ(input->get_joy_axis(0, 1), 0.0f);
	EXPECT_FALSE(input->is_action_pressed("jump"));
	EXPECT_TRUE(input->is_action_just_released("jump"));
	EXPECT_EQ(input->get_mouse_button_mask(), 1); // the mouse is left alone
}

TEST_F(InputDefaultTest, DefaultCursorShape) {
	input->parse_input_event(mouse_motion(Vector2(30, 40), Vector2()));
	host.delivered.clear();
	input->set_default_cursor_shape(Input::CURSOR_ARROW);
	EXPECT_TRUE(host.delivered.empty());
	// A changed shape sends one motion with no relative movement at the tracked pointer position.
	// Setting the shape already in use, as above, sends nothing.
	input->set_default_cursor_shape(Input::CURSOR_IBEAM);
	ASSERT_EQ(host.delivered.size(), 1u);
	EXPECT_EQ(text(host.delivered[0]->as_text()), "InputEventMouseMotion : button_mask=0, position=(30, 40), relative=(0, 0), speed=(0, 0), pressure=(0), tilt=(0, 0)");
	// Checked on its own because the text above shows only the local position.
	EXPECT_EQ(Ref<InputEventMouseMotion>(host.delivered[0])->get_global_position(), Vector2(30, 40));
	EXPECT_EQ(input->get_default_cursor_shape(), Input::CURSOR_IBEAM);
}

namespace {
std::vector<Vector2> warps;
void record_warp(const Vector2 &p_to) {
	warps.push_back(p_to);
}
} // namespace

TEST_F(InputDefaultTest, WarpingWrapsThePointer) {
	warps.clear();
	InputHooks::warp_mouse_position = record_warp;
	struct Case {
		Rect2 rect;
		Vector2 global;
		Vector2 relative;
		Vector2i result;
		bool warped;
		// Read only when warped is true.
		Vector2 warp_to;
	};
	// A motion longer than half the rectangle is folded by its full size, so 70 becomes 70 - 100 =
	// -30 and -70 becomes 30, while -10 stays. The pointer wraps separately, relative to the
	// rectangle's origin: in the third case 5 - 10 = -5 wraps to 95, and adding the origin back
	// gives 105.
	const Case cases[] = {
		{ Rect2(0, 0, 100, 100), Vector2(130, 40), Vector2(70, 0), Vector2i(-30, 0), true, Vector2(30, 40) },
		{ Rect2(0, 0, 100, 100), Vector2(50, 50), Vector2(-10, 5), Vector2i(-10, 5), false, Vector2() },
		{ Rect2(10, 20, 100, 100), Vector2(5, 30), Vector2(-70, 0), Vector2i(30, 0), true, Vector2(105, 30) },
		{ Rect2(0, 0, 0, 0), Vector2(5, 5), Vector2(1, 1), Vector2i(0, 0), true, Vector2(0, 0) }, // empty: no undefined conversions
	};
	for (const Case &c : cases) {
		warps.clear();
		Ref<InputEventMouseMotion> mm = mouse_motion(c.global, c.relative);
		EXPECT_EQ(input->warp_mouse_motion(mm, c.rect), c.result);
		// A pointer inside the rectangle must not be warped at all. The assertion also guards the
		// read of warps[0].
		ASSERT_EQ(warps.size(), c.warped ? 1u : 0u);
		if (c.warped) {
			EXPECT_EQ(warps[0], c.warp_to);
		}
	}

	// No motion: nothing to fold or warp.
	warps.clear();
	ErrorCapture capture;
	EXPECT_EQ(input->warp_mouse_motion(Ref<InputEventMouseMotion>(), Rect2(0, 0, 100, 100)), Vector2i());
	EXPECT_TRUE(warps.empty());
	EXPECT_TRUE(capture.has("Condition \"p_motion.is_null()\" is true. Returned: Vector2i()")) << capture.last();
}

namespace {
int mouse_mode_requests = 0;
// Starts outside the valid modes, so a hook that was never called can't pass for one called with
// mode 0.
int last_mouse_mode = -1;
void record_mouse_mode(int p_mode) {
	mouse_mode_requests++;
	last_mouse_mode = p_mode;
}
// Holds a reference beyond the test body, so the test has to empty it before it ends.
RES last_cursor;
int last_cursor_shape = -1;
// Like the shape of -1, this start value differs from the default (0, 0) expected later, so the
// check proves the hook ran with that default.
Vector2 last_hotspot(-1, -1);
void record_cursor(const RES &p_cursor, int p_shape, const Vector2 &p_hotspot) {
	last_cursor = p_cursor;
	last_cursor_shape = p_shape;
	last_hotspot = p_hotspot;
}
int last_vibration = -1;
void record_vibration(int p_duration) {
	last_vibration = p_duration;
}
} // namespace

TEST_F(InputDefaultTest, ScriptInterface) {
	InputHooks::set_mouse_mode = record_mouse_mode;
	InputHooks::set_custom_mouse_cursor = record_cursor;
	InputHooks::vibrate_handheld = record_vibration;

	{
		ErrorCapture capture;
		// Valid modes run from 0 to 3, so 4 is the first one past the end and -1 the first below.
		// Both are refused before the hook is reached, which keeps the request count at 0.
		input->set_mouse_mode(Input::MouseMode(4));
		input->set_mouse_mode(Input::MouseMode(-1));
		EXPECT_EQ(mouse_mode_requests, 0);
		ASSERT_EQ(capture.count(), 2u);
		EXPECT_EQ(capture.errors[0].error, "Index (int)p_mode = 4 is out of bounds (4 = 4).");
	}
	input->set_mouse_mode(Input::MOUSE_MODE_CAPTURED);
	EXPECT_EQ(last_mouse_mode, 2);

	// Defaults a script gets when it leaves arguments out.
	Array args;
	args.push_back("boost");
	// callv goes through the bound method, so the missing strength is filled in from the defaults
	// registered with the binding and not from the C++ declaration.
	input->callv("action_press", args);
	EXPECT_EQ(input->get_action_strength("boost"), 1.0f);
	Ref<Resource> image = new_event<Resource>();
	args.clear();
	args.push_back(image);
	input->callv("set_custom_mouse_cursor", args);
	EXPECT_EQ(last_cursor, image);
	EXPECT_EQ(last_cursor_shape, 0);
	EXPECT_EQ(last_hotspot, Vector2());
	input->callv("vibrate_handheld", Array());
	EXPECT_EQ(last_vibration, 500);
	last_cursor = RES(); // no resource may outlive the object registry

	// Scripts read the pointer through the viewports, not here.
	EXPECT_FALSE(input->has_method("get_mouse_position"));
	EXPECT_FALSE(input->has_method("warp_mouse_motion"));
	EXPECT_TRUE(input->has_signal("joy_connection_changed"));
	// The constants are registered on the base class Input, although the object in use is an
	// InputDefault.
	EXPECT_EQ(ClassDB::get_integer_constant("Input", "MOUSE_MODE_CONFINED"), 3);
	EXPECT_EQ(ClassDB::get_integer_constant("Input", "CURSOR_HELP"), 16);
	EXPECT_EQ(text(ClassDB::get_parent_class("InputDefault")), "Input");
	// Scripts can't create an Input by name. They reach the concrete object through the singleton,
	// checked next.
	EXPECT_FALSE(ClassDB::can_instance("Input"));
	EXPECT_EQ(Input::get_singleton(), input);

	// The sensors are never written here.
	EXPECT_EQ(input->get_gravity(), Vector3());
	EXPECT_EQ(input->get_gyroscope(), Vector3());
}

} // namespace QV_TEST_UNIT
