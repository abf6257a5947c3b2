/*
 * Translates X keysyms for the engine and reads layout details out of XKB symbols names. A keysym
 * can take two separate paths: one gives the engine's key code by a linear scan, the other gives
 * the typed character, by arithmetic where the keysym encodes it and by binary search otherwise.
 * Both answer 0 when they find nothing. The two symbols functions split the name at "+" and pass
 * over its first piece, so layout 0 is piece 1.
 */
#include "platform/x11/key_mapping_x11.h"

#include "core/base/error_macros.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"

#define XK_MISCELLANY
#define XK_XKB_KEYS
#include <X11/XF86keysym.h>
#include <X11/keysymdef.h>

// Several keysyms may share a key code, as both Shift keys do, so a code cannot be turned back
// into one keysym. The launch keys are shifted by two, because MyComputer and Calculator take
// KEY_LAUNCH0 and KEY_LAUNCH1: XF86XK_Launch0 gives KEY_LAUNCH2. New rows go before the zero row,
// which ends the scan.
const KeyMappingX11::KeyPair KeyMappingX11::_xkeysym_to_keycode[] = {
	{ XK_Escape, KEY_ESCAPE },
	{ XK_Tab, KEY_TAB },
	{ XK_ISO_Left_Tab, KEY_BACKTAB },
	{ XK_BackSpace, KEY_BACKSPACE },
	{ XK_Return, KEY_ENTER },
	{ XK_Insert, KEY_INSERT },
	{ XK_Delete, KEY_DELETE },
	{ XK_Clear, KEY_DELETE },
	{ XK_Pause, KEY_PAUSE },
	{ XK_Print, KEY_PRINT },
	{ XK_Home, KEY_HOME },
	{ XK_End, KEY_END },
	{ XK_Left, KEY_LEFT },
	{ XK_Up, KEY_UP },
	{ XK_Right, KEY_RIGHT },
	{ XK_Down, KEY_DOWN },
	{ XK_Prior, KEY_PAGEUP },
	{ XK_Next, KEY_PAGEDOWN },
	{ XK_Shift_L, KEY_SHIFT },
	{ XK_Shift_R, KEY_SHIFT },
	{ XK_Shift_Lock, KEY_SHIFT },
	{ XK_Control_L, KEY_CONTROL },
	{ XK_Control_R, KEY_CONTROL },
	{ XK_Meta_L, KEY_META },
	{ XK_Meta_R, KEY_META },
	{ XK_Alt_L, KEY_ALT },
	{ XK_Alt_R, KEY_ALT },
	{ XK_Caps_Lock, KEY_CAPSLOCK },
	{ XK_Num_Lock, KEY_NUMLOCK },
	{ XK_Scroll_Lock, KEY_SCROLLLOCK },
	{ XK_Super_L, KEY_SUPER_L },
	{ XK_Super_R, KEY_SUPER_R },
	{ XK_Menu, KEY_MENU },
	{ XK_Hyper_L, KEY_HYPER_L },
	{ XK_Hyper_R, KEY_HYPER_R },
	{ XK_Help, KEY_HELP },
	{ XK_KP_Space, KEY_SPACE },
	{ XK_KP_Tab, KEY_TAB },
	{ XK_KP_Enter, KEY_KP_ENTER },
	{ XK_Begin, KEY_CLEAR },
	{ XK_KP_Decimal, KEY_KP_PERIOD },
	{ XK_KP_Delete, KEY_KP_PERIOD },
	{ XK_KP_Multiply, KEY_KP_MULTIPLY },
	{ XK_KP_Divide, KEY_KP_DIVIDE },
	{ XK_KP_Subtract, KEY_KP_SUBTRACT },
	{ XK_KP_Add, KEY_KP_ADD },
	{ XK_KP_0, KEY_KP_0 },
	{ XK_KP_1, KEY_KP_1 },
	{ XK_KP_2, KEY_KP_2 },
	{ XK_KP_3, KEY_KP_3 },
	{ XK_KP_4, KEY_KP_4 },
	{ XK_KP_5, KEY_KP_5 },
	{ XK_KP_6, KEY_KP_6 },
	{ XK_KP_7, KEY_KP_7 },
	{ XK_KP_8, KEY_KP_8 },
	{ XK_KP_9, KEY_KP_9 },
	// Keypad keys with Num Lock off.
	{ XK_KP_Insert, KEY_KP_0 },
	{ XK_KP_End, KEY_KP_1 },
	{ XK_KP_Down, KEY_KP_2 },
	{ XK_KP_Page_Down, KEY_KP_3 },
	{ XK_KP_Left, KEY_KP_4 },
	{ XK_KP_Begin, KEY_KP_5 },
	{ XK_KP_Right, KEY_KP_6 },
	{ XK_KP_Home, KEY_KP_7 },
	{ XK_KP_Up, KEY_KP_8 },
	{ XK_KP_Page_Up, KEY_KP_9 },
	{ XK_F1, KEY_F1 },
	{ XK_F2, KEY_F2 },
	{ XK_F3, KEY_F3 },
	{ XK_F4, KEY_F4 },
	{ XK_F5, KEY_F5 },
	{ XK_F6, KEY_F6 },
	{ XK_F7, KEY_F7 },
	{ XK_F8, KEY_F8 },
	{ XK_F9, KEY_F9 },
	{ XK_F10, KEY_F10 },
	{ XK_F11, KEY_F11 },
	{ XK_F12, KEY_F12 },
	{ XK_F13, KEY_F13 },
	{ XK_F14, KEY_F14 },
	{ XK_F15, KEY_F15 },
	{ XK_F16, KEY_F16 },
	{ XF86XK_Back, KEY_BACK },
	{ XF86XK_Forward, KEY_FORWARD },
	{ XF86XK_Stop, KEY_STOP },
	{ XF86XK_Refresh, KEY_REFRESH },
	{ XF86XK_Favorites, KEY_FAVORITES },
	{ XF86XK_AudioMedia, KEY_LAUNCHMEDIA },
	{ XF86XK_OpenURL, KEY_OPENURL },
	{ XF86XK_HomePage, KEY_HOMEPAGE },
	{ XF86XK_Search, KEY_SEARCH },
	{ XF86XK_AudioLowerVolume, KEY_VOLUMEDOWN },
	{ XF86XK_AudioMute, KEY_VOLUMEMUTE },
	{ XF86XK_AudioRaiseVolume, KEY_VOLUMEUP },
	{ XF86XK_AudioPlay, KEY_MEDIAPLAY },
	{ XF86XK_AudioStop, KEY_MEDIASTOP },
	{ XF86XK_AudioPrev, KEY_MEDIAPREVIOUS },
	{ XF86XK_AudioNext, KEY_MEDIANEXT },
	{ XF86XK_AudioRecord, KEY_MEDIARECORD },
	{ XF86XK_Standby, KEY_STANDBY },
	{ XF86XK_Mail, KEY_LAUNCHMAIL },
	{ XF86XK_MyComputer, KEY_LAUNCH0 },
	{ XF86XK_Calculator, KEY_LAUNCH1 },
	{ XF86XK_Launch0, KEY_LAUNCH2 },
	{ XF86XK_Launch1, KEY_LAUNCH3 },
	{ XF86XK_Launch2, KEY_LAUNCH4 },
	{ XF86XK_Launch3, KEY_LAUNCH5 },
	{ XF86XK_Launch4, KEY_LAUNCH6 },
	{ XF86XK_Launch5, KEY_LAUNCH7 },
	{ XF86XK_Launch6, KEY_LAUNCH8 },
	{ XF86XK_Launch7, KEY_LAUNCH9 },
	{ XF86XK_Launch8, KEY_LAUNCHA },
	{ XF86XK_Launch9, KEY_LAUNCHB },
	{ XF86XK_LaunchA, KEY_LAUNCHC },
	{ XF86XK_LaunchB, KEY_LAUNCHD },
	{ XF86XK_LaunchC, KEY_LAUNCHE },
	{ XF86XK_LaunchD, KEY_LAUNCHF },
	{ 0, 0 }
};

unsigned int KeyMappingX11::get_keycode(KeySym p_keysym) {
	// Case is kept: XK_a gives 0x61 and XK_A gives 0x41. Keysym 0 also leaves here, so the scan
	// below never looks for the value that ends the table.
	if (p_keysym < 0x100) {
		return (unsigned int)p_keysym;
	}
	for (int i = 0; _xkeysym_to_keycode[i].keysym != 0; i++) {
		if (_xkeysym_to_keycode[i].keysym == p_keysym) {
			return _xkeysym_to_keycode[i].keycode;
		}
	}
	return 0;
}

unsigned int KeyMappingX11::get_unicode_from_keysym(KeySym p_keysym) {
	// The control ranges, below 0x20 and 0x7f to 0x9f, are left out and fall through to the
	// search.
	if ((p_keysym >= 0x20 && p_keysym <= 0x7e) || (p_keysym >= 0xa0 && p_keysym <= 0xff)) {
		return (unsigned int)p_keysym; // Latin-1 keysyms are their characters
	}
	// These keysyms sit 0xff80 above their ASCII characters: XK_KP_1 is 0xffb1, which gives 0x31,
	// "1".
	if (p_keysym >= 0xffaa && p_keysym <= 0xffb9) {
		return (unsigned int)(p_keysym - 0xff80); // keypad operators and digits
	}
	// The top byte 0x01 marks this form: 0x010020ac gives 0x20ac, the euro sign.
	if ((p_keysym & 0xff000000) == 0x01000000) {
		return (unsigned int)(p_keysym & 0x00ffffff); // a code point in keysym form
	}
	int low = 0;
	// An inclusive bound, so it names the closing zero row, which the array's extra element keeps
	// in range. That row is reached only when the keysym is above every real entry; its 0 then
	// compares as smaller and the loop ends.
	int high = KEYSYM_UNICODE_COUNT;
	while (high >= low) {
		const int middle = (low + high) / 2;
		if (_xkeysym_to_unicode[middle].keysym == p_keysym) {
			return _xkeysym_to_unicode[middle].unicode;
		}
		if (_xkeysym_to_unicode[middle].keysym < p_keysym) {
			low = middle + 1;
		} else {
			high = middle - 1;
		}
	}
	return 0;
}

int KeyMappingX11::latin_variant_from_symbols(const String &p_symbols) {
	QV_REPORTS_AS("get_latin_keyboard_variant"); // the layout-name step of get_latin_keyboard_variant
	const Vector<String> info = p_symbols.split("+");
	// A name without "+" has no piece 1 to look at.
	ERR_FAIL_INDEX_V(1, info.size(), OS::LATIN_KEYBOARD_QWERTY);
	static const struct {
		const char *name;
		OS::LatinKeyboardVariant variant;
	} variants[] = {
		{ "colemak", OS::LATIN_KEYBOARD_COLEMAK },
		{ "qwertz", OS::LATIN_KEYBOARD_QWERTZ },
		{ "azerty", OS::LATIN_KEYBOARD_AZERTY },
		{ "qzerty", OS::LATIN_KEYBOARD_QZERTY },
		{ "dvorak", OS::LATIN_KEYBOARD_DVORAK },
		{ "neo", OS::LATIN_KEYBOARD_NEO },
	};
	for (const auto &v : variants) {
		// A match anywhere in the piece counts: "de(neo)" gives NEO, while a plain "us" matches no
		// row and gives QWERTY. Later layouts in the name have no influence.
		if (info[1].find(v.name) != -1) {
			return v.variant;
		}
	}
	return OS::LATIN_KEYBOARD_QWERTY;
}

String KeyMappingX11::layout_language_from_symbols(const String &p_symbols, int p_index) {
	const Vector<String> info = p_symbols.split("+");
	// For "pc+us+ru:2", index 1 gives "ru:2" with its group suffix still on, and index 2 gives
	// "en". Only the upper end is checked, so p_index must not be negative.
	return info.size() > p_index + 1 ? info[p_index + 1] : String("en");
}
