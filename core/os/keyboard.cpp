/*
 * Translates between key codes and their English names with one constant table, and builds
 * shortcut texts such as "Shift+Control+A". Both directions scan the table from the top, so a miss
 * costs a pass over all its rows. keycode_get_string splits a combined code into modifier bits and
 * a key, names the parts from the table and falls back to the character itself for a key without a
 * row. The reverse lookup takes one key name and does not parse such combined texts.
 */
#include "core/os/keyboard.h"

#include <cstring>

namespace {

// One row of the table, pairing a key code with the name shown for it. The text is a string
// literal, so a pointer to it stays valid for the whole run and must not be freed.
struct KeyCodeText {
	int code;
	const char *text; // null in the closing row only
};

// The rows in their published order (not sorted by code): the first row
// with a code or a name wins every search.
const KeyCodeText _keycodes[] = {
	{ KEY_ESCAPE, "Escape" },
	{ KEY_TAB, "Tab" },
	{ KEY_BACKTAB, "BackTab" },
	{ KEY_BACKSPACE, "BackSpace" },
	{ KEY_ENTER, "Enter" },
	{ KEY_KP_ENTER, "Kp Enter" },
	{ KEY_INSERT, "Insert" },
	{ KEY_DELETE, "Delete" },
	{ KEY_PAUSE, "Pause" },
	{ KEY_PRINT, "Print" },
	{ KEY_SYSREQ, "SysReq" },
	{ KEY_CLEAR, "Clear" },
	{ KEY_HOME, "Home" },
	{ KEY_END, "End" },
	{ KEY_LEFT, "Left" },
	{ KEY_UP, "Up" },
	{ KEY_RIGHT, "Right" },
	{ KEY_DOWN, "Down" },
	{ KEY_PAGEUP, "PageUp" },
	{ KEY_PAGEDOWN, "PageDown" },
	{ KEY_SHIFT, "Shift" },
	{ KEY_CONTROL, "Control" },
	{ KEY_META, "Meta" },
	{ KEY_ALT, "Alt" },
	{ KEY_CAPSLOCK, "CapsLock" },
	{ KEY_NUMLOCK, "NumLock" },
	{ KEY_SCROLLLOCK, "ScrollLock" },
	{ KEY_F1, "F1" },
	{ KEY_F2, "F2" },
	{ KEY_F3, "F3" },
	{ KEY_F4, "F4" },
	{ KEY_F5, "F5" },
	{ KEY_F6, "F6" },
	{ KEY_F7, "F7" },
	{ KEY_F8, "F8" },
	{ KEY_F9, "F9" },
	{ KEY_F10, "F10" },
	{ KEY_F11, "F11" },
	{ KEY_F12, "F12" },
	{ KEY_F13, "F13" },
	{ KEY_F14, "F14" },
	{ KEY_F15, "F15" },
	{ KEY_F16, "F16" },
	{ KEY_KP_MULTIPLY, "Kp Multiply" },
	{ KEY_KP_DIVIDE, "Kp Divide" },
	{ KEY_KP_SUBTRACT, "Kp Subtract" },
	{ KEY_KP_PERIOD, "Kp Period" },
	{ KEY_KP_ADD, "Kp Add" },
	{ KEY_KP_0, "Kp 0" },
	{ KEY_KP_1, "Kp 1" },
	{ KEY_KP_2, "Kp 2" },
	{ KEY_KP_3, "Kp 3" },
	{ KEY_KP_4, "Kp 4" },
	{ KEY_KP_5, "Kp 5" },
	{ KEY_KP_6, "Kp 6" },
	{ KEY_KP_7, "Kp 7" },
	{ KEY_KP_8, "Kp 8" },
	{ KEY_KP_9, "Kp 9" },
	{ KEY_SUPER_L, "Super L" },
	{ KEY_SUPER_R, "Super R" },
	{ KEY_MENU, "Menu" },
	{ KEY_HYPER_L, "Hyper L" },
	{ KEY_HYPER_R, "Hyper R" },
	{ KEY_HELP, "Help" },
	{ KEY_DIRECTION_L, "Direction L" },
	{ KEY_DIRECTION_R, "Direction R" },
	{ KEY_BACK, "Back" },
	{ KEY_FORWARD, "Forward" },
	{ KEY_STOP, "Stop" },
	{ KEY_REFRESH, "Refresh" },
	{ KEY_VOLUMEDOWN, "VolumeDown" },
	{ KEY_VOLUMEMUTE, "VolumeMute" },
	{ KEY_VOLUMEUP, "VolumeUp" },
	{ KEY_BASSBOOST, "BassBoost" },
	{ KEY_BASSUP, "BassUp" },
	{ KEY_BASSDOWN, "BassDown" },
	{ KEY_TREBLEUP, "TrebleUp" },
	{ KEY_TREBLEDOWN, "TrebleDown" },
	{ KEY_MEDIAPLAY, "MediaPlay" },
	{ KEY_MEDIASTOP, "MediaStop" },
	{ KEY_MEDIAPREVIOUS, "MediaPrevious" },
	{ KEY_MEDIANEXT, "MediaNext" },
	{ KEY_MEDIARECORD, "MediaRecord" },
	{ KEY_HOMEPAGE, "HomePage" },
	{ KEY_FAVORITES, "Favorites" },
	{ KEY_SEARCH, "Search" },
	{ KEY_STANDBY, "StandBy" },
	{ KEY_LAUNCHMAIL, "LaunchMail" },
	{ KEY_LAUNCHMEDIA, "LaunchMedia" },
	{ KEY_LAUNCH0, "Launch0" },
	{ KEY_LAUNCH1, "Launch1" },
	{ KEY_LAUNCH2, "Launch2" },
	{ KEY_LAUNCH3, "Launch3" },
	{ KEY_LAUNCH4, "Launch4" },
	{ KEY_LAUNCH5, "Launch5" },
	{ KEY_LAUNCH6, "Launch6" },
	{ KEY_LAUNCH7, "Launch7" },
	{ KEY_LAUNCH8, "Launch8" },
	{ KEY_LAUNCH9, "Launch9" },
	{ KEY_LAUNCHA, "LaunchA" },
	{ KEY_LAUNCHB, "LaunchB" },
	{ KEY_LAUNCHC, "LaunchC" },
	{ KEY_LAUNCHD, "LaunchD" },
	{ KEY_LAUNCHE, "LaunchE" },
	{ KEY_LAUNCHF, "LaunchF" },
	{ KEY_UNKNOWN, "Unknown" },
	{ KEY_SPACE, "Space" },
	{ KEY_EXCLAM, "Exclam" },
	{ KEY_QUOTEDBL, "QuoteDbl" },
	{ KEY_NUMBERSIGN, "NumberSign" },
	{ KEY_DOLLAR, "Dollar" },
	{ KEY_PERCENT, "Percent" },
	{ KEY_AMPERSAND, "Ampersand" },
	{ KEY_APOSTROPHE, "Apostrophe" },
	{ KEY_PARENLEFT, "ParenLeft" },
	{ KEY_PARENRIGHT, "ParenRight" },
	{ KEY_ASTERISK, "Asterisk" },
	{ KEY_PLUS, "Plus" },
	{ KEY_COMMA, "Comma" },
	{ KEY_MINUS, "Minus" },
	{ KEY_PERIOD, "Period" },
	{ KEY_SLASH, "Slash" },
	{ KEY_0, "0" },
	{ KEY_1, "1" },
	{ KEY_2, "2" },
	{ KEY_3, "3" },
	{ KEY_4, "4" },
	{ KEY_5, "5" },
	{ KEY_6, "6" },
	{ KEY_7, "7" },
	{ KEY_8, "8" },
	{ KEY_9, "9" },
	{ KEY_COLON, "Colon" },
	{ KEY_SEMICOLON, "Semicolon" },
	{ KEY_LESS, "Less" },
	{ KEY_EQUAL, "Equal" },
	{ KEY_GREATER, "Greater" },
	{ KEY_QUESTION, "Question" },
	{ KEY_AT, "At" },
	{ KEY_A, "A" },
	{ KEY_B, "B" },
	{ KEY_C, "C" },
	{ KEY_D, "D" },
	{ KEY_E, "E" },
	{ KEY_F, "F" },
	{ KEY_G, "G" },
	{ KEY_H, "H" },
	{ KEY_I, "I" },
	{ KEY_J, "J" },
	{ KEY_K, "K" },
	{ KEY_L, "L" },
	{ KEY_M, "M" },
	{ KEY_N, "N" },
	{ KEY_O, "O" },
	{ KEY_P, "P" },
	{ KEY_Q, "Q" },
	{ KEY_R, "R" },
	{ KEY_S, "S" },
	{ KEY_T, "T" },
	{ KEY_U, "U" },
	{ KEY_V, "V" },
	{ KEY_W, "W" },
	{ KEY_X, "X" },
	{ KEY_Y, "Y" },
	{ KEY_Z, "Z" },
	{ KEY_BRACKETLEFT, "BracketLeft" },
	{ KEY_BACKSLASH, "BackSlash" },
	{ KEY_BRACKETRIGHT, "BracketRight" },
	{ KEY_ASCIICIRCUM, "AsciiCircum" },
	{ KEY_UNDERSCORE, "UnderScore" },
	{ KEY_QUOTELEFT, "QuoteLeft" },
	{ KEY_BRACELEFT, "BraceLeft" },
	{ KEY_BAR, "Bar" },
	{ KEY_BRACERIGHT, "BraceRight" },
	{ KEY_ASCIITILDE, "AsciiTilde" },
	{ KEY_NOBREAKSPACE, "NoBreakSpace" },
	{ KEY_EXCLAMDOWN, "ExclamDown" },
	{ KEY_CENT, "Cent" },
	{ KEY_STERLING, "Sterling" },
	{ KEY_CURRENCY, "Currency" },
	{ KEY_YEN, "Yen" },
	{ KEY_BROKENBAR, "BrokenBar" },
	{ KEY_SECTION, "Section" },
	{ KEY_DIAERESIS, "Diaeresis" },
	{ KEY_COPYRIGHT, "Copyright" },
	{ KEY_ORDFEMININE, "Ordfeminine" },
	{ KEY_GUILLEMOTLEFT, "GuillemotLeft" },
	{ KEY_NOTSIGN, "NotSign" },
	{ KEY_HYPHEN, "Hyphen" },
	{ KEY_REGISTERED, "Registered" },
	{ KEY_MACRON, "Macron" },
	{ KEY_DEGREE, "Degree" },
	{ KEY_PLUSMINUS, "PlusMinus" },
	{ KEY_TWOSUPERIOR, "TwoSuperior" },
	{ KEY_THREESUPERIOR, "ThreeSuperior" },
	{ KEY_ACUTE, "Acute" },
	{ KEY_MU, "Mu" },
	{ KEY_PARAGRAPH, "Paragraph" },
	{ KEY_PERIODCENTERED, "PeriodCentered" },
	{ KEY_CEDILLA, "Cedilla" },
	{ KEY_ONESUPERIOR, "OneSuperior" },
	{ KEY_MASCULINE, "Masculine" },
	{ KEY_GUILLEMOTRIGHT, "GuillemotRight" },
	{ KEY_ONEQUARTER, "OneQuarter" },
	{ KEY_ONEHALF, "OneHalf" },
	{ KEY_THREEQUARTERS, "ThreeQuarters" },
	{ KEY_QUESTIONDOWN, "QuestionDown" },
	{ KEY_AGRAVE, "Agrave" },
	{ KEY_AACUTE, "Aacute" },
	{ KEY_ACIRCUMFLEX, "AcircumFlex" },
	{ KEY_ATILDE, "Atilde" },
	{ KEY_ADIAERESIS, "Adiaeresis" },
	{ KEY_ARING, "Aring" },
	{ KEY_AE, "Ae" },
	{ KEY_CCEDILLA, "Ccedilla" },
	{ KEY_EGRAVE, "Egrave" },
	{ KEY_EACUTE, "Eacute" },
	{ KEY_ECIRCUMFLEX, "Ecircumflex" },
	{ KEY_EDIAERESIS, "Ediaeresis" },
	{ KEY_IGRAVE, "Igrave" },
	{ KEY_IACUTE, "Iacute" },
	{ KEY_ICIRCUMFLEX, "Icircumflex" },
	{ KEY_IDIAERESIS, "Idiaeresis" },
	{ KEY_ETH, "Eth" },
	{ KEY_NTILDE, "Ntilde" },
	{ KEY_OGRAVE, "Ograve" },
	{ KEY_OACUTE, "Oacute" },
	{ KEY_OCIRCUMFLEX, "Ocircumflex" },
	{ KEY_OTILDE, "Otilde" },
	{ KEY_ODIAERESIS, "Odiaeresis" },
	{ KEY_MULTIPLY, "Multiply" },
	{ KEY_OOBLIQUE, "Ooblique" },
	{ KEY_UGRAVE, "Ugrave" },
	{ KEY_UACUTE, "Uacute" },
	{ KEY_UCIRCUMFLEX, "Ucircumflex" },
	{ KEY_UDIAERESIS, "Udiaeresis" },
	{ KEY_YACUTE, "Yacute" },
	{ KEY_THORN, "Thorn" },
	{ KEY_SSHARP, "Ssharp" },
	{ KEY_DIVISION, "Division" },
	{ KEY_YDIAERESIS, "Ydiaeresis" },
	{ 0, nullptr }
};

// Returns null rather than an empty text for a code without a row, which lets keycode_get_string
// tell a missing name apart and use the character instead.
const char *_find_name(uint32_t p_code) {
	// The null text ends the scan, not the code 0 beside it. The closing row must therefore stay
	// last: rows after it would never be found, and without it the loop would run past the array.
	for (const KeyCodeText *k = _keycodes; k->text; k++) {
		// The table stores codes as int while callers pass unsigned values; the cast makes both
		// sides unsigned, so a code using the top bit still compares equal.
		if (uint32_t(k->code) == p_code) {
			return k->text;
		}
	}
	return nullptr;
}

} // namespace

// Compares the whole value, so modifier bits have to be removed first: KEY_A alone gives "A", but
// KEY_A combined with KEY_MASK_SHIFT finds no row and gives an empty string. KEY_UNKNOWN has a row
// of its own and gives "Unknown".
String key_name_lookup(uint32_t p_code) {
	const char *name = _find_name(p_code);
	return name ? String(name) : String();
}

// Ignores case but not spacing: "pageup" finds KEY_PAGEUP, "page up" finds nothing. Because of
// this, a new row needs a name that differs from the others by more than case, or the earlier row
// hides it.
uint32_t key_code_lookup(const String &p_name) {
	// Taken once, since it is compared with each row. strlen counts bytes and length() counts
	// characters; the two agree because the names in the table are plain ASCII, which new rows
	// must keep to.
	const int len = p_name.length();
	// Keypad keys have names of their own, so "0" gives KEY_0 and "Kp 0" gives KEY_KP_0.
	for (const KeyCodeText *k = _keycodes; k->text; k++) {
		// Only rows of the same length can be equal; skip building the others.
		if (int(strlen(k->text)) == len && p_name.nocasecmp_to(String(k->text)) == 0) {
			return uint32_t(k->code);
		}
	}
	// Means that no row has this name. An empty name ends here too, as no row has an empty text,
	// and so does a combined text such as "Shift+A".
	return 0;
}

// Writes the modifiers in the order of the table below, whatever order the caller combined them
// in: KEY_MASK_CTRL, KEY_MASK_SHIFT and KEY_A together give "Shift+Control+A".
String keycode_get_string(uint32_t p_code) {
	// Pairs each modifier bit with the key whose name stands for it, so the prefixes use the same
	// names as the keys themselves. Reordering the rows changes the texts produced.
	static const struct {
		uint32_t mask;
		uint32_t key;
	} prefixes[] = {
		{ KEY_MASK_SHIFT, KEY_SHIFT },
		{ KEY_MASK_ALT, KEY_ALT },
		{ KEY_MASK_CTRL, KEY_CONTROL },
		{ KEY_MASK_META, KEY_META },
	};
	String text;
	for (const auto &p : prefixes) {
		// The bits are tested independently of the key, so the Shift key with its own modifier bit
		// set reads "Shift+Shift".
		if (p_code & p.mask) {
			text += key_name_lookup(p.key);
			text += "+";
		}
	}
	// Drops the modifier bits, which would otherwise keep the table search from finding the key.
	const uint32_t key = p_code & KEY_CODE_MASK;
	const char *name = _find_name(key);
	if (name) {
		text += name;
	} else if (key != 0) {
		// A key without a row is taken as a character code: 0x416 is appended as the letter
		// U+0416. Zero is left out above, so no null character gets into the text.
		text += CharType(key);
	}
	// With code 0 the text is empty; with modifiers but no key it keeps its last plus sign, as in
	// "Shift+".
	return text;
}
