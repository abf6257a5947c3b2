// ShortCut: which events the stored event matches, its text, and the
// "changed" signal on every set.

#include "core/os/input_map.h"
#include "scene/gui/shortcut.h"
#include "tests/scene/gui/button_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// The flags travel by different routes: shift and echo go through ActionInput::key, while control
// is set on the event it returns. key_event(KEY_S, true, true) is therefore a ctrl+S press, and a
// fifth argument of true turns it into a repeat.
Ref<InputEventKey> key_event(int p_scancode, bool p_pressed, bool p_control = false, bool p_shift = false, bool p_echo = false) {
	Ref<InputEventKey> k = ActionInput::key(p_scancode, p_pressed, p_shift, p_echo);
	k->set_control(p_control);
	return k;
}

// The device is a parameter so that a case can differ from the stored event in the device alone.
Ref<InputEventJoypadButton> joy(int p_device, int p_index, bool p_pressed) {
	Ref<InputEventJoypadButton> j;
	j.instance();
	j->set_device(p_device);
	j->set_button_index(p_index);
	j->set_pressed(p_pressed);
	return j;
}

Ref<InputEventMouseButton> mouse(int p_index) {
	Ref<InputEventMouseButton> m;
	m.instance();
	m->set_button_index(p_index);
	m->set_pressed(true);
	return m;
}

Ref<InputEventAction> action(const StringName &p_action) {
	Ref<InputEventAction> a;
	a.instance();
	a->set_action(p_action);
	a->set_pressed(true);
	return a;
}

class ShortCutTest : public ButtonFixture {};

} // namespace

TEST_F(ShortCutTest, TheStoredEventDecidesWhatMatches) {
	// Bound before any case runs, because the two "ui_save" rows store only an action's name and
	// F2 can match it only through this binding.
	ActionInput::bind("ui_save", KEY_F2, false);
	struct Case {
		const char *what;
		Ref<InputEvent> stored;
		Ref<InputEvent> given;
		bool matches;
	};
	// For keys the code and the modifiers decide, not the pressed or echo state; for joypad
	// buttons the index decides, not the device. The mouse row compares two equal events, so its
	// false comes from their kind.
	const Case cases[] = {
		{ "ctrl+S press", key_event(KEY_S, true, true), key_event(KEY_S, true, true), true },
		{ "ctrl+S release", key_event(KEY_S, true, true), key_event(KEY_S, false, true), true },
		{ "ctrl+S repeat", key_event(KEY_S, true, true), key_event(KEY_S, true, true, false, true), true },
		{ "S without ctrl", key_event(KEY_S, true, true), key_event(KEY_S, true), false },
		{ "ctrl+shift+S", key_event(KEY_S, true, true), key_event(KEY_S, true, true, true), false },
		{ "another key", key_event(KEY_S, true, true), key_event(KEY_T, true, true), false },
		{ "joypad button, other device", joy(0, 3, true), joy(2, 3, false), true },
		{ "joypad, other button", joy(0, 3, true), joy(0, 4, true), false },
		{ "mouse matches nothing", mouse(1), mouse(1), false },
		{ "the action's key", action("ui_save"), key_event(KEY_F2, true), true },
		{ "not the action's key", action("ui_save"), key_event(KEY_F3, true), false },
		{ "null given", key_event(KEY_S, true), Ref<InputEvent>(), false },
		{ "nothing stored", Ref<InputEvent>(), key_event(KEY_S, true), false },
	};
	for (const Case &c : cases) {
		Ref<ShortCut> sc;
		sc.instance();
		sc->set_shortcut(c.stored);
		// Validity only tells that an event is stored: the mouse row is valid although it matches
		// nothing.
		EXPECT_EQ(sc->is_valid(), c.stored.is_valid()) << c.what;
		EXPECT_EQ(sc->is_shortcut(c.given), c.matches) << c.what;
	}
}

TEST_F(ShortCutTest, TextValidityAndChangedOnEverySet) {
	Ref<ShortCut> sc;
	sc.instance();
	EXPECT_FALSE(sc->is_valid());
	EXPECT_EQ(sc->get_as_text(), "None");
	log->listen(sc.ptr(), "sc", "changed", 0);
	Ref<InputEventKey> k = key_event(KEY_S, true, true);
	// The same event twice, then null twice: four signals show that a set which changes nothing
	// still emits.
	sc->set_shortcut(k);
	sc->set_shortcut(k);
	sc->set_shortcut(Ref<InputEvent>());
	sc->set_shortcut(Ref<InputEvent>());
	EXPECT_EQ(log->take().size(), 4u);
	// The last set left nothing stored, so the event goes back in before its text and its sharing
	// are checked.
	sc->set_shortcut(k);
	EXPECT_EQ(sc->get_as_text(), k->as_text());
	// The event is shared, not copied: changing it changes the matches.
	k->set_scancode(KEY_T);
	EXPECT_TRUE(sc->is_shortcut(key_event(KEY_T, true, true)));
}

} // namespace QV_TEST_UNIT
