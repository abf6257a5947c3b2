#ifndef QV_KEY_MAPPING_X11_H
#define QV_KEY_MAPPING_X11_H

// KeyMappingX11: X keysyms to the engine's key codes and to Unicode code
// points. Both tables are constant; any thread.

#include "core/string/ustring.h"

#include <X11/X.h>
#undef CursorShape // X.h's query constant; the engine names a type so

class KeyMappingX11 {
public:
	struct KeyPair {
		KeySym keysym;
		uint32_t keycode;
	};
	struct UnicodePair {
		KeySym keysym;
		uint32_t unicode;
	};
	enum {
		KEYSYM_UNICODE_COUNT = 758
	};

	// Special keysyms (0x100 and above) to key codes, first match wins; ends with zeros.
	static const KeyPair _xkeysym_to_keycode[];
	// The published keysym to Unicode table, ascending by keysym; ends with zeros.
	static const UnicodePair _xkeysym_to_unicode[KEYSYM_UNICODE_COUNT + 1];

	// A keysym below 0x100 is its own key code; others come from the table (0: none).
	static unsigned int get_keycode(KeySym p_keysym);
	// The character a keysym types; 0 when it types none.
	static unsigned int get_unicode_from_keysym(KeySym p_keysym);

	// The OS::LatinKeyboardVariant an XKB symbols name ("pc+de(neo)+inet(evdev)")
	// gives: from its first layout, QWERTY (reported) without one.
	static int latin_variant_from_symbols(const String &p_symbols);
	// The layout of group p_index in a symbols name ("pc+us+ru:2": "us" for
	// 0), "en" past its layouts; not cut to two characters.
	static String layout_language_from_symbols(const String &p_symbols, int p_index);
};

#endif // QV_KEY_MAPPING_X11_H
