// Key names and key events: the name table against the script constants,
// the two prefix orders, the lookup by name, and how a stored key matches.

#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/variant/global_constants.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace QV_TEST_UNIT {

namespace {

// The script constant a table name stands for: KEY_ + capitals, blanks as underscores.
std::string constant_name_of(const String &p_key_name) {
	std::string out = "KEY_";
	for (char c : text(p_key_name)) {
		out += c == ' ' ? '_' : (char)toupper((unsigned char)c);
	}
	return out;
}

Ref<InputEventKey> key(uint32_t p_scancode, bool p_pressed, const char *p_modifiers = "") {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_scancode);
	k->set_pressed(p_pressed);
	k->set_control(strchr(p_modifiers, 'C') != nullptr);
	k->set_shift(strchr(p_modifiers, 'S') != nullptr);
	k->set_alt(strchr(p_modifiers, 'A') != nullptr);
	k->set_metakey(strchr(p_modifiers, 'M') != nullptr);
	return k;
}

} // namespace

// Every named key constant of the script table has its row, under the name
// the constant is made from, found again by that name in any case.
TEST(KeyNames, TableAgreesWithTheScriptConstants) {
	int rows = 0;
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		const std::string name = GlobalConstants::get_global_constant_name(i);
		if (name.rfind("KEY_", 0) != 0 || name.rfind("KEY_MASK_", 0) == 0 || name == "KEY_CODE_MASK" || name == "KEY_MODIFIER_MASK" || name == "KEY_OPENURL") {
			continue;
		}
		const uint32_t code = uint32_t(GlobalConstants::get_global_constant_value(i));
		const String key_name = key_name_lookup(code);
		EXPECT_EQ(constant_name_of(key_name), name) << std::hex << code;
		EXPECT_EQ(key_code_lookup(key_name.to_lower()), code) << name;
		EXPECT_EQ(key_code_lookup(key_name.to_upper()), code) << name;
		rows++;
	}
	EXPECT_EQ(rows, 241);
	EXPECT_EQ(text(key_name_lookup(KEY_OPENURL)), "");
	EXPECT_EQ(text(key_name_lookup('a')), "");
}

TEST(KeyNames, CodeToText) {
	struct Case {
		uint32_t code;
		const char *text;
	};
	const Case cases[] = {
		{ KEY_MASK_SHIFT | KEY_MASK_CTRL | KEY_A, "Shift+Control+A" },
		{ KEY_MASK_META | KEY_MASK_CTRL | KEY_MASK_ALT | KEY_MASK_SHIFT | KEY_S, "Shift+Alt+Control+Meta+S" },
		{ 0x61, "a" }, // no row: the character itself
		{ KEY_OPENURL, "<1000055>" },
		{ 0, "" },
		{ KEY_MASK_ALT, "Alt+" },
		{ KEY_MASK_KPAD | KEY_ENTER, "Enter" }, // keypad and group bits leave no trace
		{ KEY_MASK_GROUP_SWITCH | KEY_KP_ENTER, "Kp Enter" },
		{ KEY_ACIRCUMFLEX, "AcircumFlex" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(keycode_get_string(c.code)), c.text) << std::hex << c.code;
	}
}

TEST(KeyNames, NameToCode) {
	EXPECT_EQ(key_code_lookup("kp enter"), uint32_t(0x1000006));
	EXPECT_EQ(key_code_lookup("ESCAPE"), uint32_t(0x1000001));
	EXPECT_EQ(key_code_lookup("kP 7"), uint32_t(KEY_KP_7));
	EXPECT_EQ(key_code_lookup("NoSuchKey"), 0u);
	EXPECT_EQ(key_code_lookup(""), 0u);
	EXPECT_EQ(key_code_lookup("Escape "), 0u);
}

TEST(KeyEvent, TextPutsControlFirst) {
	EXPECT_EQ(text(key(KEY_A, true, "CS")->as_text()), "Control+Shift+A");
	EXPECT_EQ(text(key(KEY_S, true, "CSAM")->as_text()), "Control+Shift+Alt+Meta+S");
	EXPECT_EQ(text(key(0, true, "S")->as_text()), ""); // no key, no modifiers either
	EXPECT_EQ(text(key(KEY_F5, false)->as_text()), "F5");
}

TEST(KeyEvent, ScancodeWithModifiers) {
	EXPECT_EQ(key(KEY_A, true, "CSAM")->get_scancode_with_modifiers(), uint32_t(KEY_A | KEY_MASK_SHIFT | KEY_MASK_ALT | KEY_MASK_META | KEY_MASK_CTRL));
	Ref<InputEventKey> k = key(KEY_A, true);
	k->set_command(true);
	EXPECT_EQ(k->get_scancode_with_modifiers(), uint32_t(KEY_A | KEY_MASK_CTRL));
}

// The stored Control+S against incoming keys: extra modifiers pass, missing
// ones fail only while pressed.
TEST(KeyEvent, ActionMatch) {
	const Ref<InputEventKey> stored = key(KEY_S, false, "C");
	struct Case {
		Ref<InputEventKey> incoming;
		bool match;
		bool pressed;
	};
	const Case cases[] = {
		{ key(KEY_S, true, "CS"), true, true },
		{ key(KEY_S, true, "C"), true, true },
		{ key(KEY_S, true), false, false },
		{ key(KEY_S, false), true, false },
		{ key(KEY_T, true, "C"), false, false },
		{ key(KEY_T, false, "C"), false, false },
	};
	for (const Case &c : cases) {
		bool pressed = !c.pressed;
		float strength = -1;
		EXPECT_EQ(stored->action_match(c.incoming, &pressed, &strength, 0.5f), c.match) << text(c.incoming->as_text());
		if (c.match) {
			EXPECT_EQ(pressed, c.pressed);
			EXPECT_EQ(strength, c.pressed ? 1.0f : 0.0f);
		} else {
			EXPECT_EQ(strength, -1.0f); // outputs untouched
		}
	}
	// Tab stored plainly also fires for Shift+Tab.
	EXPECT_TRUE(key(KEY_TAB, false)->action_match(key(KEY_TAB, true, "S"), nullptr, nullptr, 0.5f));

	// The strength alone is 0 even for a pressed match.
	float strength = -1;
	EXPECT_TRUE(stored->action_match(key(KEY_S, true, "C"), nullptr, &strength, 0.5f));
	EXPECT_EQ(strength, 0.0f);

	Ref<InputEventMouseButton> mouse;
	mouse.instance();
	EXPECT_FALSE(stored->action_match(mouse, nullptr, nullptr, 0.5f));
	EXPECT_FALSE(stored->action_match(Ref<InputEvent>(), nullptr, nullptr, 0.5f));
}

TEST(KeyEvent, ShortcutMatchNeedsTheSameModifiers) {
	const Ref<InputEventKey> stored = key(KEY_S, true, "C");
	EXPECT_FALSE(stored->shortcut_match(key(KEY_S, true, "CS")));
	EXPECT_TRUE(stored->shortcut_match(key(KEY_S, false, "C")));
	EXPECT_FALSE(stored->shortcut_match(key(KEY_S, true)));
	EXPECT_FALSE(stored->shortcut_match(Ref<InputEvent>()));
}

} // namespace QV_TEST_UNIT
