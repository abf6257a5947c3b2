// Keyboard input: X key events to key input events (text from the input
// method when there is one, key codes and characters from the keysym tables,
// auto-repeat detection), the input method's focus and spot, and the
// keyboard layouts through XKB.

#include "platform/x11/os_x11.h"

#include "core/os/keyboard.h"
#include "core/os/input_default.h"
#include "platform/x11/key_mapping_x11.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

// A press of a key whose release came less than this many milliseconds
// before it is the key's auto-repeat.
static const ::Time KEY_ECHO_WINDOW_MSEC = 5;

static unsigned int _upper_keycode(unsigned int p_keycode) {
	return (p_keycode >= 'a' && p_keycode <= 'z') ? p_keycode - ('a' - 'A') : p_keycode;
}

// Shift+Tab types the back-tab keysym; the game sees Tab with Shift.
static void _set_scancode(const Ref<InputEventKey> &p_key, unsigned int p_keycode) {
	if (p_keycode == KEY_BACKTAB) {
		p_key->set_scancode(KEY_TAB);
		p_key->set_shift(true);
	} else {
		p_key->set_scancode(p_keycode);
	}
}

// Runs on the event thread, as the event is drained.
X11KeyLookup OS_X11::_look_up_key(const XKeyEvent &p_event) {
	X11KeyLookup lookup;
	XKeyEvent event = p_event;
	XLookupString(&event, nullptr, 0, &lookup.own_keysym, nullptr);
	lookup.text_keysym = lookup.own_keysym;
	// Shift+a and a are the same key.
	event.state &= ~(ShiftMask | ControlMask);
	XLookupString(&event, nullptr, 0, &lookup.code_keysym, nullptr);
	if (!xic || p_event.type != KeyPress) {
		return lookup;
	}
	event = p_event;
	Status status;
	KeySym keysym = 0;
	char small_buffer[8];
	char *utf8string = small_buffer;
	int utf8bytes = Xutf8LookupString(xic, &event, utf8string, sizeof(small_buffer) - 1, &keysym, &status);
	Vector<char> big_buffer;
	if (status == XBufferOverflow) {
		big_buffer.resize(utf8bytes + 1);
		utf8string = big_buffer.ptrw();
		utf8bytes = Xutf8LookupString(xic, &event, utf8string, utf8bytes, &keysym, &status);
	}
	// A composed press names no key of the keyboard: only the input
	// method's keysym tells its character.
	lookup.text_keysym = keysym;
	if (status == XLookupChars) {
		lookup.ime_chars = true;
		lookup.ime_text.parse_utf8(utf8string, utf8bytes);
	}
	return lookup;
}

bool OS_X11::_handle_ime_text(XKeyEvent *p_event, const X11KeyLookup &p_lookup) {
	if (!p_lookup.ime_chars) {
		return false;
	}
	const unsigned int keycode = _upper_keycode(KeyMappingX11::get_keycode(p_lookup.code_keysym));
	const String &text = p_lookup.ime_text;
	for (int i = 0; i < text.length(); i++) {
		if (keycode == 0 && text[i] == 0) {
			continue;
		}
		Ref<InputEventKey> k;
		k.instance();
		_get_key_modifier_state(p_event->state, k);
		k->set_unicode(text[i]);
		k->set_pressed(true);
		k->set_echo(false);
		_set_scancode(k, keycode);
		input->accumulate_input_event(k);
	}
	return true;
}

void OS_X11::_handle_key_event(XKeyEvent *p_event, LocalVector<XEvent> &p_events, unsigned &p_index, bool p_echo) {
	// Every key event of the batch was looked up as it was drained, in order.
	ERR_FAIL_COND(batch_key_index >= batch_keys.size());
	const X11KeyLookup &lookup = batch_keys[batch_key_index++];
	const KeySym keysym_unicode = lookup.text_keysym;
	const KeySym keysym_keycode = lookup.code_keysym;

	if (p_event->type == KeyPress && _handle_ime_text(p_event, lookup)) {
		return;
	}

	const unsigned int keycode = KeyMappingX11::get_keycode(keysym_keycode);
	if (keysym_keycode >= 0x100 && keycode == 0 && keysym_unicode == 0) {
		return;
	}
	const unsigned int unicode = keysym_unicode ? KeyMappingX11::get_unicode_from_keysym(keysym_unicode) : 0;
	if (keycode == 0 && unicode == 0) {
		return;
	}

	Ref<InputEventKey> k;
	k.instance();
	_get_key_modifier_state(p_event->state, k);
	const bool keypress = p_event->type == KeyPress;

	// With detectable auto-repeat off, a held key repeats as a release and a
	// press with (nearly) the same time: one echo press.
	if (!keypress && p_index + 1 < p_events.size()) {
		XEvent &peek = p_events[p_index + 1];
		if (peek.type == KeyPress) {
			const ::Time diff = peek.xkey.time > p_event->time ? peek.xkey.time - p_event->time : p_event->time - peek.xkey.time;
			if (diff < KEY_ECHO_WINDOW_MSEC) {
				// The press's own lookup is the next one.
				if (batch_key_index < batch_keys.size() && batch_keys[batch_key_index].own_keysym == keysym_keycode) {
					p_index++;
					_handle_key_event(&peek.xkey, p_events, p_index, true);
					return;
				}
			}
		}
	}

	k->set_pressed(keypress);
	_set_scancode(k, _upper_keycode(keycode));
	k->set_unicode(unicode);
	k->set_echo(p_echo);

	// A modifier key released alone no longer holds its modifier.
	if (!k->is_pressed()) {
		switch (k->get_scancode()) {
			case KEY_SHIFT:
				k->set_shift(false);
				break;
			case KEY_CONTROL:
				k->set_control(false);
				break;
			case KEY_ALT:
				k->set_alt(false);
				break;
			case KEY_META:
				k->set_metakey(false);
				break;
			default:
				break;
		}
	}

	// A press of a held key is an echo. The input singleton takes this
	// batch's events only when the batch is flushed, so a key released
	// earlier in the batch still reads as held there: a second tap within
	// one frame (a slow frame, or quick typing) would pass for an echo,
	// which handlers of presses skip, and the tap would be lost. Such a key
	// counts as up until it is pressed again.
	const unsigned int scancode = k->get_scancode();
	const int64_t released = batch_released.find(scancode);
	if (k->is_pressed()) {
		if (released >= 0) {
			batch_released.remove(unsigned(released));
		} else if (input->is_key_pressed(scancode)) {
			k->set_echo(true);
		}
	} else if (released < 0) {
		batch_released.push_back(scancode);
	}
	input->accumulate_input_event(k);
}

void OS_X11::set_ime_active(const bool p_active) {
	if (!xic) {
		return;
	}
	if (p_active) {
		{
			MutexLock lock(events_mutex);
			XSetICFocus(xic);
		}
		set_ime_position(ime_position);
	} else {
		MutexLock lock(events_mutex);
		XUnsetICFocus(xic);
	}
}

void OS_X11::set_ime_position(const Point2 &p_pos) {
	ime_position = p_pos;
	if (!xic) {
		return;
	}
	::XPoint spot;
	spot.x = short(p_pos.x);
	spot.y = short(p_pos.y);
	XVaNestedList preedit_attr = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
	{
		MutexLock lock(events_mutex);
		XSetICValues(xic, XNPreeditAttributes, preedit_attr, nullptr);
	}
	XFree(preedit_attr);
}

// An XKB description with the controls and the names asked for; free with XkbFreeKeyboard.
static XkbDescRec *_get_keyboard_description(Display *p_display, unsigned int p_names) {
	XkbDescRec *desc = XkbAllocKeyboard();
	if (!desc) {
		return nullptr;
	}
	desc->dpy = p_display;
	XkbGetControls(p_display, XkbAllControlsMask, desc);
	XkbGetNames(p_display, p_names, desc);
	return desc;
}

// The groups the controls count, else the leading named groups.
static int _count_groups(const XkbDescRec *p_desc) {
	if (p_desc->ctrls) {
		return p_desc->ctrls->num_groups;
	}
	int count = 0;
	while (p_desc->names && count < XkbNumKbdGroups && p_desc->names->groups[count] != None) {
		count++;
	}
	return count;
}

int OS_X11::keyboard_get_layout_count() const {
	XkbDescRec *desc = _get_keyboard_description(x11_display, XkbSymbolsNameMask);
	if (!desc) {
		return 0;
	}
	const int count = _count_groups(desc);
	XkbFreeKeyboard(desc, 0, true);
	return count;
}

int OS_X11::keyboard_get_current_layout() const {
	XkbStateRec state;
	XkbGetState(x11_display, XkbUseCoreKbd, &state);
	return state.group;
}

void OS_X11::keyboard_set_current_layout(int p_index) {
	ERR_FAIL_INDEX(p_index, keyboard_get_layout_count());
	XkbLockGroup(x11_display, XkbUseCoreKbd, p_index);
}

static String _atom_text(Display *p_display, Atom p_atom) {
	char *name = XGetAtomName(p_display, p_atom);
	String text;
	if (name) {
		text.parse_utf8(name);
		XFree(name);
	}
	return text;
}

String OS_X11::keyboard_get_layout_language(int p_index) const {
	XkbDescRec *desc = _get_keyboard_description(x11_display, XkbSymbolsNameMask);
	if (!desc) {
		return String();
	}
	const int count = _count_groups(desc);
	String language;
	if (desc->names && desc->names->symbols != None) {
		const String symbols = _atom_text(x11_display, desc->names->symbols);
		if ((unsigned)p_index < (unsigned)count) {
			language = KeyMappingX11::layout_language_from_symbols(symbols, p_index);
		} else {
			ERR_PRINT("Index " + itos(p_index) + "is out of bounds (" + itos(count) + ").");
		}
	}
	XkbFreeKeyboard(desc, 0, true);
	return language.substr(0, 2);
}

String OS_X11::keyboard_get_layout_name(int p_index) const {
	XkbDescRec *desc = _get_keyboard_description(x11_display, XkbSymbolsNameMask | XkbGroupNamesMask);
	if (!desc) {
		return String();
	}
	const int count = _count_groups(desc);
	String name;
	if ((unsigned)p_index < (unsigned)count) {
		name = _atom_text(x11_display, desc->names->groups[p_index]);
	} else {
		ERR_PRINT("Index " + itos(p_index) + "is out of bounds (" + itos(count) + ").");
	}
	XkbFreeKeyboard(desc, 0, true);
	return name;
}

OS::LatinKeyboardVariant OS_X11::get_latin_keyboard_variant() const {
	XkbDescRec *xkbdesc = XkbAllocKeyboard();
	ERR_FAIL_COND_V(!xkbdesc, LATIN_KEYBOARD_QWERTY);
	XkbGetNames(x11_display, XkbSymbolsNameMask, xkbdesc);
	LatinKeyboardVariant variant = LATIN_KEYBOARD_QWERTY;
	if (!xkbdesc->names) {
		ERR_PRINT("Condition \"!xkbdesc->names\" is true. Returned: LATIN_KEYBOARD_QWERTY");
	} else if (!xkbdesc->names->symbols) {
		ERR_PRINT("Condition \"!xkbdesc->names->symbols\" is true. Returned: LATIN_KEYBOARD_QWERTY");
	} else {
		char *layout = XGetAtomName(x11_display, xkbdesc->names->symbols);
		if (!layout) {
			ERR_PRINT("Condition \"!layout\" is true. Returned: LATIN_KEYBOARD_QWERTY");
		} else {
			variant = LatinKeyboardVariant(KeyMappingX11::latin_variant_from_symbols(String(layout)));
			XFree(layout);
		}
	}
	XkbFreeKeyboard(xkbdesc, 0, true);
	return variant;
}
