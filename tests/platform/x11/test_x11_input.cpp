// Keys and pointer through the real server (typed and moved with XTest) and
// batches built by hand for the timing rules: what reaches the main loop as
// input events, the double click, auto-repeat echo, captured mode's raw
// motion, focus and window-manager messages, and a file drop from a drag
// source of our own.

#include "tests/platform/x11/x11_test_support.h"

#include "core/os/keyboard.h"
#include "core/os/input_default.h"
#include "tests/support/error_capture.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

namespace QV_TEST_UNIT {

class X11Input : public X11Suite {
protected:
	void SetUp() override {
		X11Suite::SetUp();
		focus_game_window();
		loop->events.clear();
	}

	static void type(const char *p_keys) {
		ASSERT_EQ(run_tool(QV_XDOTOOL, { "key", "--clearmodifiers", p_keys }), 0);
	}

	std::vector<Ref<InputEventKey>> keys_until(size_t p_count) {
		pump_until([&]() { return loop->of<InputEventKey>().size() >= p_count; });
		return loop->of<InputEventKey>();
	}

	// A key event of the game window, as the event thread would queue it.
	XEvent key_event(int p_type, KeySym p_keysym, ::Time p_time, unsigned p_state = 0) {
		XEvent e = {};
		e.xkey.type = p_type;
		e.xkey.display = X11TestAccess::display();
		e.xkey.window = X11TestAccess::window();
		e.xkey.time = p_time;
		e.xkey.state = p_state;
		e.xkey.keycode = XKeysymToKeycode(X11TestAccess::display(), p_keysym);
		e.xkey.same_screen = True;
		return e;
	}

	XEvent button_event(int p_button, int p_x, int p_y) {
		XEvent e = {};
		e.xbutton.type = ButtonPress;
		e.xbutton.window = X11TestAccess::window();
		e.xbutton.button = p_button;
		e.xbutton.x = p_x;
		e.xbutton.y = p_y;
		return e;
	}
};

TEST_F(X11Input, TypedKeysArriveWithCodesAndCharacters) {
	struct Case {
		const char *keys;
		int scancode;
		int unicode;
		bool shift;
	} cases[] = {
		{ "a", 'A', 'a', false },
		{ "shift+a", 'A', 'A', true },
		{ "shift+Tab", KEY_TAB, 0, true }, // ISO_Left_Tab
		{ "Escape", KEY_ESCAPE, 0, false },
		{ "KP_Multiply", KEY_KP_MULTIPLY, '*', false },
		{ "F5", KEY_F5, 0, false },
	};
	for (const Case &c : cases) {
		loop->events.clear();
		type(c.keys);
		std::vector<Ref<InputEventKey>> keys = keys_until(2);
		Ref<InputEventKey> press;
		for (const Ref<InputEventKey> &k : keys) {
			if (k->is_pressed() && int(k->get_scancode()) == c.scancode) {
				press = k;
			}
		}
		ASSERT_TRUE(press.is_valid()) << c.keys;
		EXPECT_EQ(press->get_unicode(), c.unicode) << c.keys;
		EXPECT_EQ(press->get_shift(), c.shift) << c.keys;
		EXPECT_FALSE(press->is_echo()) << c.keys;
	}
}

// A dead key and a letter typed while text is edited (the input method
// active) make one character: the input method hands the composed press on
// with a keysym of its own (the event names no key of the keyboard), and
// that keysym gives the character.
TEST_F(X11Input, ComposedCharacterComesFromTheInputMethodsKeysym) {
	PeerClient peer;
	int min_code = 0, max_code = 0;
	XDisplayKeycodes(peer.display, &min_code, &max_code);
	int per_code = 0;
	KeySym *saved = XGetKeyboardMapping(peer.display, max_code, 1, &per_code);
	KeySym dead = XK_dead_acute;
	XChangeKeyboardMapping(peer.display, max_code, 1, &dead, 1);
	XSync(peer.display, False);
	ASSERT_TRUE(pump_until([]() { return XKeysymToKeycode(X11TestAccess::display(), XK_dead_acute) != 0; })) << "the game's key map never took dead_acute";
	x11_os()->set_ime_active(true);
	ASSERT_EQ(run_tool(QV_XDOTOOL, { "key", "--clearmodifiers", "dead_acute", "e" }), 0);
	const bool composed = pump_until([&]() {
		for (const Ref<InputEventKey> &k : loop->of<InputEventKey>()) {
			if (k->is_pressed() && k->get_unicode() == 0xe9) {
				return true;
			}
		}
		return false;
	});
	EXPECT_TRUE(composed) << "no press of \u00e9 within the wait";
	x11_os()->set_ime_active(false);
	XChangeKeyboardMapping(peer.display, max_code, per_code, saved, 1);
	XFree(saved);
	XSync(peer.display, False);
}

TEST_F(X11Input, ModifierReleasedAloneDropsItsFlag) {
	type("shift");
	std::vector<Ref<InputEventKey>> keys = keys_until(2);
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_TRUE(keys[0]->is_pressed());
	EXPECT_EQ(keys[1]->get_scancode(), KEY_SHIFT);
	EXPECT_FALSE(keys[1]->is_pressed());
	EXPECT_FALSE(keys[1]->get_shift());
}

TEST_F(X11Input, ReleaseAndPressWithinFiveMillisecondsAreOneEcho) {
	struct Case {
		::Time gap;
		size_t events;
		bool echo;
	} cases[] = { { 3, 1, true }, { 5, 2, false } };
	for (const Case &c : cases) {
		loop->events.clear();
		X11TestAccess::queue_events({ key_event(KeyRelease, XK_b, 1000), key_event(KeyPress, XK_b, 1000 + c.gap) });
		x11_os()->process_xevents();
		std::vector<Ref<InputEventKey>> keys = loop->of<InputEventKey>();
		ASSERT_EQ(keys.size(), c.events) << c.gap;
		EXPECT_TRUE(keys.back()->is_pressed());
		EXPECT_EQ(keys.back()->is_echo(), c.echo);
		// Let the input singleton forget the key again.
		X11TestAccess::queue_events({ key_event(KeyRelease, XK_b, 2000) });
		x11_os()->process_xevents();
	}
}

TEST_F(X11Input, PressOfAHeldKeyIsAnEcho) {
	// Held means pressed in an earlier batch: a batch is dispatched at its end.
	X11TestAccess::queue_events({ key_event(KeyPress, XK_c, 10) });
	x11_os()->process_xevents();
	X11TestAccess::queue_events({ key_event(KeyPress, XK_c, 500) });
	x11_os()->process_xevents();
	std::vector<Ref<InputEventKey>> keys = loop->of<InputEventKey>();
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_FALSE(keys[0]->is_echo());
	EXPECT_TRUE(keys[1]->is_echo());
	// Released and tapped again within one batch (a slow frame): the new
	// press is no echo, though the input singleton takes the release only
	// at the batch's end; a press after it without a release is one again.
	loop->events.clear();
	X11TestAccess::queue_events({ key_event(KeyRelease, XK_c, 600), key_event(KeyPress, XK_c, 650), key_event(KeyPress, XK_c, 700) });
	x11_os()->process_xevents();
	keys = loop->of<InputEventKey>();
	ASSERT_EQ(keys.size(), 3u);
	EXPECT_FALSE(keys[0]->is_pressed());
	EXPECT_TRUE(keys[1]->is_pressed());
	EXPECT_FALSE(keys[1]->is_echo());
	EXPECT_TRUE(keys[2]->is_echo());
	X11TestAccess::queue_events({ key_event(KeyRelease, XK_c, 800) });
	x11_os()->process_xevents();
}

TEST_F(X11Input, PointerMovesAndClicks) {
	// A move onto the spot the pointer already holds sends no motion: step beside it first.
	ASSERT_EQ(run_tool(QV_XDOTOOL, { "mousemove", "--window", std::to_string(X11TestAccess::window()), "47", "35" }), 0);
	ASSERT_EQ(run_tool(QV_XDOTOOL, { "mousemove", "--window", std::to_string(X11TestAccess::window()), "40", "30" }), 0);
	ASSERT_TRUE(pump_until([&]() { return x11_os()->get_mouse_position() == Vector2(40, 30); }));
	ASSERT_EQ(run_tool(QV_XDOTOOL, { "click", "3" }), 0);
	ASSERT_TRUE(pump_until([&]() { return loop->of<InputEventMouseButton>().size() >= 2; }));
	std::vector<Ref<InputEventMouseButton>> buttons = loop->of<InputEventMouseButton>();
	EXPECT_EQ(buttons[0]->get_button_index(), BUTTON_RIGHT); // X's button 3
	EXPECT_TRUE(buttons[0]->is_pressed());
	EXPECT_EQ(buttons[0]->get_button_mask(), BUTTON_MASK_RIGHT);
	EXPECT_EQ(buttons[0]->get_position(), Vector2(40, 30));
	EXPECT_FALSE(buttons[1]->is_pressed());
	EXPECT_EQ(buttons[1]->get_button_mask(), 0);
	EXPECT_FALSE(loop->of<InputEventMouseMotion>().empty());
}

TEST_F(X11Input, DoubleClickNeedsTheSameButtonSoonAndClose) {
	X11TestOS *os = x11_os();
	os->fake_clock = true;
	struct Press {
		uint64_t msec; // clock at the press
		int button;
		int x;
		bool doubleclick;
	} presses[] = {
		{ 10000, 1, 10, false },
		{ 10399, 1, 14, true }, // 399 ms, 4 px
		{ 10450, 1, 14, false }, // the memory was reset
		{ 11000, 1, 14, false },
		{ 11300, 4, 14, false }, // a wheel step moves the remembered time
		{ 11650, 1, 14, true }, // 350 ms after the wheel, 650 after the last left press
		{ 20000, 1, 10, false },
		{ 20100, 1, 15, false }, // 5 px is too far
	};
	for (const Press &p : presses) {
		loop->events.clear();
		os->fake_usec = p.msec * 1000;
		X11TestAccess::queue_events({ button_event(p.button, p.x, 20) });
		os->process_xevents();
		std::vector<Ref<InputEventMouseButton>> buttons = loop->of<InputEventMouseButton>();
		ASSERT_EQ(buttons.size(), 1u);
		EXPECT_EQ(buttons[0]->is_doubleclick(), p.doubleclick) << p.msec;
		XEvent release = button_event(p.button, p.x, 20);
		release.type = ButtonRelease;
		X11TestAccess::queue_events({ release });
		os->process_xevents();
	}
}

TEST_F(X11Input, CapturedMotionComesFromRawMotion) {
	x11_os()->set_mouse_mode(OS::MOUSE_MODE_CAPTURED);
	EXPECT_EQ(x11_os()->get_mouse_mode(), OS::MOUSE_MODE_CAPTURED);
	const Vector2 centre(160, 120);
	EXPECT_TRUE(wait_until([&]() {
		Window root, child;
		int rx, ry, wx, wy;
		unsigned mask;
		XQueryPointer(X11TestAccess::display(), X11TestAccess::window(), &root, &child, &rx, &ry, &wx, &wy, &mask);
		return Vector2(wx, wy) == centre;
	}));
	loop->events.clear();
	// The raw events' data crosses from the event thread to this one.
	ASSERT_EQ(run_tool(QV_XDOTOOL, { "mousemove_relative", "--", "7", "5" }), 0);
	ASSERT_TRUE(pump_until([&]() {
		for (const Ref<InputEventMouseMotion> &m : loop->of<InputEventMouseMotion>()) {
			if (m->get_relative() != Vector2()) {
				return true;
			}
		}
		return false;
	}));
	for (const Ref<InputEventMouseMotion> &m : loop->of<InputEventMouseMotion>()) {
		EXPECT_EQ(m->get_position(), centre);
	}
	x11_os()->warp_mouse_position(Vector2(3, 4));
	EXPECT_EQ(x11_os()->get_mouse_position(), Vector2(3, 4)); // nothing moves while captured
	x11_os()->set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
}

// A pointer another client holds cannot be grabbed: reported, and the mode
// is set all the same.
TEST_F(X11Input, AGrabAnotherClientHoldsIsReported) {
	PeerClient peer;
	ASSERT_EQ(XGrabPointer(peer.display, DefaultRootWindow(peer.display), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime), GrabSuccess);
	XSync(peer.display, False);
	ErrorCapture errors;
	x11_os()->set_mouse_mode(OS::MOUSE_MODE_CONFINED);
	EXPECT_TRUE(errors.has_from("set_mouse_mode", "NO GRAB")) << errors.last();
	EXPECT_EQ(x11_os()->get_mouse_mode(), OS::MOUSE_MODE_CONFINED);
	XUngrabPointer(peer.display, CurrentTime);
	XSync(peer.display, False);
	x11_os()->set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
}

// Only WM_PROTOCOLS carrying WM_DELETE_WINDOW quits. Each case is another
// client's message whose first word equals the delete atom's number; the
// window manager's delete request queued after it is the only quit. Where
// no client has made WM_DELETE_WINDOW the atom is None, and a first word
// of 0 (an XEMBED message at CurrentTime) matches it.
TEST_F(X11Input, OnlyTheWindowManagersDeleteRequestQuits) {
	const Atom real_delete = X11TestAccess::wm_delete_atom();
	auto message = [](const char *p_type, Atom p_first_word) {
		XEvent e = {};
		e.xclient.type = ClientMessage;
		e.xclient.window = X11TestAccess::window();
		e.xclient.message_type = XInternAtom(X11TestAccess::display(), p_type, False);
		e.xclient.format = 32;
		e.xclient.data.l[0] = long(p_first_word);
		return e;
	};
	struct Case {
		const char *type;
		Atom delete_atom;
	} cases[] = {
		{ "_QV_SOMETHING_ELSE", real_delete },
		{ "_XEMBED", None },
	};
	for (const Case &c : cases) {
		X11TestAccess::wm_delete_atom() = c.delete_atom;
		loop->notifications.clear();
		X11TestAccess::queue_events({ message(c.type, c.delete_atom), message("WM_PROTOCOLS", c.delete_atom) });
		x11_os()->process_xevents();
		EXPECT_EQ(loop->notifications, std::vector<int>{ MainLoop::NOTIFICATION_WM_QUIT_REQUEST }) << c.type;
	}
	X11TestAccess::wm_delete_atom() = real_delete;
}

TEST_F(X11Input, FocusLossReleasesKeysAndNotifies) {
	X11TestAccess::queue_events({ key_event(KeyPress, XK_d, 10) });
	x11_os()->process_xevents();
	ASSERT_TRUE(Input::get_singleton()->is_key_pressed('D'));
	XEvent out = {};
	out.xfocus.type = FocusOut;
	out.xfocus.window = X11TestAccess::window();
	X11TestAccess::queue_events({ out });
	x11_os()->process_xevents();
	EXPECT_FALSE(Input::get_singleton()->is_key_pressed('D'));
	EXPECT_TRUE(loop->has_notification(MainLoop::NOTIFICATION_WM_FOCUS_OUT));
	EXPECT_FALSE(x11_os()->is_window_focused());
	XEvent in = out;
	in.xfocus.type = FocusIn;
	X11TestAccess::queue_events({ in });
	x11_os()->process_xevents();
	EXPECT_TRUE(loop->has_notification(MainLoop::NOTIFICATION_WM_FOCUS_IN));
	EXPECT_TRUE(x11_os()->is_window_focused());
}

TEST_F(X11Input, RawMotionQueuedBeforeCaptureIsDropped) {
	XEvent raw = {};
	raw.xcookie.type = GenericEvent;
	raw.xcookie.extension = X11TestAccess::xinput().xinput_opcode;
	raw.xcookie.evtype = XI_RawMotion;
	XIRawEvent data = {};
	unsigned char mask[1] = { 3 };
	double values[2] = { 50, 60 };
	data.evtype = XI_RawMotion;
	data.valuators.mask_len = 1;
	data.valuators.mask = mask;
	data.valuators.values = values;
	data.raw_values = values;
	raw.xcookie.data = XInputState::copy_event_data(XI_RawMotion, &data);
	X11TestAccess::queue_events({ raw });
	x11_os()->set_mouse_mode(OS::MOUSE_MODE_CONFINED);
	x11_os()->process_xevents();
	EXPECT_EQ(X11TestAccess::xinput().raw_relative_motion, Vector2());
	x11_os()->set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
}

// A stray selection answer naming no target before any drag: nothing was
// dropped, so no (empty) file list reaches the game.
TEST_F(X11Input, SelectionNotifyWithNoTargetBeforeAnyDragDropsNothing) {
	X11TestAccess::dnd_requested_type() = None;
	XEvent notify = {};
	notify.xselection.type = SelectionNotify;
	notify.xselection.requestor = X11TestAccess::window();
	notify.xselection.selection = XInternAtom(X11TestAccess::display(), "XdndSelection", False);
	notify.xselection.target = None;
	notify.xselection.property = None;
	X11TestAccess::queue_events({ notify });
	x11_os()->process_xevents();
	EXPECT_TRUE(loop->drops.empty());
}

// Without a drag that offers a file list, a stray selection answer drops nothing.
TEST_F(X11Input, SelectionNotifyWithoutRequestedTypeDropsNothing) {
	PeerClient peer;
	const Window source = peer.create_window();
	const Window target = X11TestAccess::window();
	XSelectInput(peer.display, source, NoEventMask);
	const long enter[5] = { long(source), 5L << 24, long(XA_STRING), 0, 0 }; // no file list offered
	peer.send_client_message(target, peer.atom("XdndEnter"), enter);
	XEvent notify = {};
	notify.xselection.type = SelectionNotify;
	notify.xselection.requestor = target;
	notify.xselection.selection = peer.atom("XdndSelection");
	notify.xselection.target = None;
	notify.xselection.property = None;
	XSendEvent(peer.display, target, False, NoEventMask, &notify);
	// The answer to a position comes after the stray event was handled.
	const long position[5] = { long(source), 0, (10 << 16) | 10, CurrentTime, long(peer.atom("XdndActionCopy")) };
	peer.send_client_message(target, peer.atom("XdndPosition"), position);
	XEvent status;
	ASSERT_TRUE(pump_until([&]() { return XCheckTypedWindowEvent(peer.display, source, ClientMessage, &status); }));
	EXPECT_EQ(status.xclient.message_type, peer.atom("XdndStatus"));
	EXPECT_EQ(status.xclient.data.l[1], 0);
	EXPECT_TRUE(loop->drops.empty());
}

// An event already in Xlib's queue, read there by another thread's call
// (a reply wait reads the events that came before the reply), leaves the
// connection's socket with nothing to read: the frame's own pump hands it
// on, rather than it waiting for the event thread to wake on some later
// traffic.
TEST_F(X11Input, AnEventInXlibsQueueIsHandledByThePumpsOwnCall) {
	XEvent release = key_event(KeyRelease, XK_b, 2000);
	XEvent press = key_event(KeyPress, XK_b, 1000);
	XPutBackEvent(X11TestAccess::display(), &release);
	XPutBackEvent(X11TestAccess::display(), &press); // the head of the queue
	x11_os()->process_xevents();
	const std::vector<Ref<InputEventKey>> keys = loop->of<InputEventKey>();
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_TRUE(keys[0]->is_pressed());
	EXPECT_EQ(keys[0]->get_scancode(), unsigned(KEY_B));
	EXPECT_FALSE(keys[1]->is_pressed());
}

// A drag source of our own: enter, position, drop, then it serves the list.
TEST_F(X11Input, DroppedUriListBecomesFilePaths) {
	PeerClient peer;
	const Window source = peer.create_window();
	const Window target = X11TestAccess::window();
	const Atom uri_list = peer.atom("text/uri-list");
	XSelectInput(peer.display, source, NoEventMask);
	XSetSelectionOwner(peer.display, peer.atom("XdndSelection"), source, CurrentTime);
	const long enter[5] = { long(source), 5L << 24, long(XA_STRING), long(uri_list), 0 };
	peer.send_client_message(target, peer.atom("XdndEnter"), enter);
	const long position[5] = { long(source), 0, (10 << 16) | 10, CurrentTime, long(peer.atom("XdndActionCopy")) };
	peer.send_client_message(target, peer.atom("XdndPosition"), position);

	// The game answers the position with an accepting status.
	XEvent status;
	ASSERT_TRUE(pump_until([&]() { return XCheckTypedWindowEvent(peer.display, source, ClientMessage, &status); }));
	EXPECT_EQ(status.xclient.message_type, peer.atom("XdndStatus"));
	EXPECT_EQ(status.xclient.data.l[1], 1);
	EXPECT_EQ(X11TestAccess::dnd_version(), 5);

	const long drop[5] = { long(source), 0, CurrentTime, 0, 0 };
	peer.send_client_message(target, peer.atom("XdndDrop"), drop);
	XEvent request;
	ASSERT_TRUE(pump_until([&]() { return XCheckTypedWindowEvent(peer.display, source, SelectionRequest, &request) || XCheckTypedEvent(peer.display, SelectionRequest, &request); }));
	const char *list = "file:///tmp/a%20b.txt\r\nfile:///tmp/c.png\r\n";
	XChangeProperty(peer.display, request.xselectionrequest.requestor, request.xselectionrequest.property, uri_list, 8, PropModeReplace, (const unsigned char *)list, strlen(list));
	XEvent notify = {};
	notify.xselection.type = SelectionNotify;
	notify.xselection.requestor = request.xselectionrequest.requestor;
	notify.xselection.selection = request.xselectionrequest.selection;
	notify.xselection.target = request.xselectionrequest.target;
	notify.xselection.property = request.xselectionrequest.property;
	notify.xselection.time = request.xselectionrequest.time;
	XSendEvent(peer.display, request.xselectionrequest.requestor, False, NoEventMask, &notify);
	XSync(peer.display, False);

	ASSERT_TRUE(pump_until([&]() { return !loop->drops.empty(); }));
	ASSERT_EQ(loop->drops[0].size(), 2);
	EXPECT_EQ(loop->drops[0][0], "/tmp/a b.txt");
	EXPECT_EQ(loop->drops[0][1], "/tmp/c.png");
	XEvent finished;
	ASSERT_TRUE(wait_until([&]() { return XCheckTypedWindowEvent(peer.display, source, ClientMessage, &finished); }));
	EXPECT_EQ(finished.xclient.message_type, peer.atom("XdndFinished"));
	EXPECT_EQ(finished.xclient.data.l[1], 1);
}

} // namespace QV_TEST_UNIT
