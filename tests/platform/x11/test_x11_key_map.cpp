// Keys read after another client changed the key map (a layout switch, a
// remapping tool) get the new keysyms, with Xlib's keyboard extension and
// with its core key map alone. The core map is read once and kept until
// Xlib is told of the change.

#include "tests/platform/x11/x11_test_support.h"

#include "core/os/keyboard.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace QV_TEST_UNIT {

namespace {

// Maps a spare key code to each keysym in turn, then sends a press and a
// release of it to the game window; the scan codes of the presses.
std::vector<unsigned> presses_after_changes(RecordingMainLoop *p_loop, const std::vector<KeySym> &p_keysyms) {
	PeerClient peer;
	int min_code = 0, max_code = 0;
	XDisplayKeycodes(peer.display, &min_code, &max_code);
	const int code = max_code - 1;
	int per_code = 0;
	KeySym *saved = XGetKeyboardMapping(peer.display, code, 1, &per_code);
	std::vector<unsigned> codes;
	for (KeySym keysym : p_keysyms) {
		XChangeKeyboardMapping(peer.display, code, 1, &keysym, 1);
		// Sent after the change: the game reads the change's notice first.
		XEvent key = {};
		key.xkey.type = KeyPress;
		key.xkey.window = X11TestAccess::window();
		key.xkey.root = DefaultRootWindow(peer.display);
		key.xkey.keycode = code;
		key.xkey.same_screen = True;
		XSendEvent(peer.display, X11TestAccess::window(), False, NoEventMask, &key);
		key.xkey.type = KeyRelease;
		XSendEvent(peer.display, X11TestAccess::window(), False, NoEventMask, &key);
		XSync(peer.display, False);
		p_loop->events.clear();
		pump_until([&]() { return p_loop->of<InputEventKey>().size() >= 2; });
		const std::vector<Ref<InputEventKey>> keys = p_loop->of<InputEventKey>();
		codes.push_back(keys.empty() ? 0u : unsigned(keys[0]->get_scancode()));
	}
	XChangeKeyboardMapping(peer.display, code, per_code, saved, 1);
	XFree(saved);
	XSync(peer.display, False);
	return codes;
}

const std::vector<unsigned> f13_then_f14 = { unsigned(KEY_F13), unsigned(KEY_F14) };

class X11KeyMapChange : public X11Suite {};

// Xlib without its keyboard extension (a server without it, or
// XKB_DISABLE set): the platform is started on such a connection.
class X11KeyMapChangeCoreOnly : public X11Suite {
protected:
	static void SetUpTestSuite() {
		XkbIgnoreExtension(True);
		start(suite_mode());
		XkbIgnoreExtension(False);
	}
};

} // namespace

// The first press makes the game read the map; the second comes after a change.
TEST_F(X11KeyMapChange, KeysAfterAMapChangeUseTheNewMap) {
	EXPECT_EQ(presses_after_changes(loop, { XK_F13, XK_F14 }), f13_then_f14);
}

TEST_F(X11KeyMapChangeCoreOnly, KeysAfterAMapChangeUseTheNewMap) {
	EXPECT_EQ(presses_after_changes(loop, { XK_F13, XK_F14 }), f13_then_f14);
}

} // namespace QV_TEST_UNIT
