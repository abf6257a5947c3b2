// The game window among other clients: the clipboard against xclip and a
// silent owner, window management under openbox, the icon property, cursors.

#include "tests/platform/x11/x11_test_support.h"

#include "core/classes/image.h"
#include "scene/resources/texture_atlas.h"
#include "tests/support/error_capture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <fstream>
#include <unistd.h>
#include <poll.h>
#include <thread>

namespace QV_TEST_UNIT {

class X11Clipboard : public X11Suite {
protected:
};

TEST_F(X11Clipboard, OtherClientsReadTheGamesText) {
	String text;
	text.parse_utf8("Grüße, clipboard");
	x11_os()->set_clipboard(text);
	EXPECT_EQ(x11_os()->get_clipboard(), text); // its own: no round trip
	std::string out;
	EXPECT_EQ(run_tool(QV_XCLIP, { "-o", "-selection", "clipboard" }, &out), 0);
	EXPECT_EQ(out, "Grüße, clipboard");
	EXPECT_EQ(run_tool(QV_XCLIP, { "-o", "-selection", "primary", "-t", "text/plain" }, &out), 0);
	EXPECT_EQ(out, "Grüße, clipboard");
	EXPECT_EQ(run_tool(QV_XCLIP, { "-o", "-selection", "clipboard", "-t", "TARGETS" }, &out), 0);
	EXPECT_EQ(out, "TARGETS\nUTF8_STRING\nCOMPOUND_TEXT\nTEXT\nSTRING\ntext/plain;charset=utf-8\ntext/plain\n");
	// An image type is refused.
	EXPECT_NE(run_tool(QV_XCLIP, { "-o", "-selection", "clipboard", "-t", "image/png" }, &out), 0);
}

// The text goes into the property the requester names. A request naming
// none (as old clients send) is refused with property None; the failed write
// on the server does not end the game, which answers the next request.
TEST_F(X11Clipboard, AnswerInTheNamedPropertyOrRefusal) {
	x11_os()->set_clipboard("asked for");
	const char *properties[] = { nullptr, "QV_ANSWER" };
	for (const char *property : properties) {
		SCOPED_TRACE(property ? property : "None");
		PeerClient peer;
		const Window w = peer.create_window();
		XConvertSelection(peer.display, peer.atom("CLIPBOARD"), peer.atom("UTF8_STRING"), property ? peer.atom(property) : None, w, CurrentTime);
		XFlush(peer.display);
		XEvent notify = {};
		ASSERT_TRUE(wait_until([&]() { return XCheckTypedWindowEvent(peer.display, w, SelectionNotify, &notify) == True; }));
		EXPECT_EQ(notify.xselection.property, property ? peer.atom(property) : None);
		EXPECT_EQ(peer.property_bytes(w, property ? property : "UTF8_STRING"), property ? "asked for" : "");
	}
}

TEST_F(X11Clipboard, ARequesterThatIsGoneDoesNotEndTheGame) {
	x11_os()->set_clipboard("still here");
	PeerClient peer;
	const Window gone = peer.create_window();
	XDestroyWindow(peer.display, gone);
	const Window w = peer.create_window();
	XEvent request = {};
	request.xselectionrequest.type = SelectionRequest;
	request.xselectionrequest.owner = X11TestAccess::window();
	request.xselectionrequest.selection = peer.atom("CLIPBOARD");
	request.xselectionrequest.target = peer.atom("UTF8_STRING");
	request.xselectionrequest.property = peer.atom("QV_ANSWER");
	request.xselectionrequest.time = CurrentTime;
	// The game's answer to the vanished window fails on the server; the
	// next requester is still answered.
	for (Window requestor : { gone, w }) {
		request.xselectionrequest.requestor = requestor;
		XSendEvent(peer.display, X11TestAccess::window(), False, NoEventMask, &request);
	}
	XFlush(peer.display);
	XEvent notify = {};
	ASSERT_TRUE(wait_until([&]() { return XCheckTypedWindowEvent(peer.display, w, SelectionNotify, &notify) == True; }));
	XSync(X11TestAccess::display(), False);
	EXPECT_EQ(peer.property_bytes(w, "QV_ANSWER"), "still here");
}

TEST_F(X11Clipboard, ReadsOtherOwnersAndFallsBack) {
	struct Case {
		const char *selection;
		const char *target; // what the owner offers; null: UTF8_STRING
		const char *text;
	} cases[] = {
		{ "clipboard", nullptr, "from the clipboard ✓" },
		{ "clipboard", "STRING", "plain string" },
		{ "primary", nullptr, "from the primary selection" }, // CLIPBOARD has no owner
	};
	for (const Case &c : cases) {
		// Nobody owns CLIPBOARD unless this case's owner does.
		PeerClient peer;
		Window w = peer.create_window();
		XSetSelectionOwner(peer.display, peer.atom("CLIPBOARD"), w, CurrentTime);
		XSetSelectionOwner(peer.display, peer.atom("CLIPBOARD"), None, CurrentTime);
		XSync(peer.display, False);
		OS::ProcessID pid = own_selection_with_xclip(c.selection, c.text, c.target);
		String expected;
		expected.parse_utf8(c.text);
		EXPECT_EQ(x11_os()->get_clipboard(), expected) << c.text;
		x11_os()->kill(pid);
	}
}

// An owner that refuses every target reads as no text, not as the paste
// before it, which the game window's property still holds. The refusing
// owner answers on a thread of its own while the game waits for it.
TEST_F(X11Clipboard, ARefusalAfterAPasteReadsAsNoText) {
	OS::ProcessID pid = own_selection_with_xclip("clipboard", "the earlier paste", nullptr);
	EXPECT_EQ(x11_os()->get_clipboard(), "the earlier paste");
	x11_os()->kill(pid);
	PeerClient refuser;
	const Window w = refuser.create_window();
	const Atom clipboard = refuser.atom("CLIPBOARD");
	XSetSelectionOwner(refuser.display, clipboard, w, CurrentTime);
	XSetSelectionOwner(refuser.display, XA_PRIMARY, w, CurrentTime);
	XSync(refuser.display, False);
	std::atomic<bool> done(false);
	std::atomic<int> refused(0);
	std::thread answering([&]() {
		while (!done.load()) {
			XEvent e;
			if (!XCheckTypedWindowEvent(refuser.display, w, SelectionRequest, &e)) {
				// Until the request comes in (or the test is done).
				struct pollfd pfd = { ConnectionNumber(refuser.display), POLLIN, 0 };
				poll(&pfd, 1, 10);
				XEventsQueued(refuser.display, QueuedAfterReading);
				continue;
			}
			XEvent answer = {};
			answer.xselection.type = SelectionNotify;
			answer.xselection.requestor = e.xselectionrequest.requestor;
			answer.xselection.selection = e.xselectionrequest.selection;
			answer.xselection.target = e.xselectionrequest.target;
			answer.xselection.property = None;
			answer.xselection.time = e.xselectionrequest.time;
			XSendEvent(refuser.display, e.xselectionrequest.requestor, False, 0, &answer);
			XFlush(refuser.display);
			refused++;
		}
	});
	EXPECT_EQ(x11_os()->get_clipboard(), "");
	done = true;
	answering.join();
	EXPECT_GT(refused.load(), 0);
}

TEST_F(X11Clipboard, OwnerThatNeverAnswersDoesNotFreezeTheGame) {
	PeerClient silent;
	const Window w = silent.create_window();
	XSetSelectionOwner(silent.display, silent.atom("CLIPBOARD"), w, CurrentTime);
	XSetSelectionOwner(silent.display, XA_PRIMARY, w, CurrentTime);
	XSync(silent.display, False);
	EXPECT_EQ(x11_os()->get_clipboard(), "");
	// The game still answers its own requests afterwards.
	x11_os()->set_clipboard("still here");
	std::string out;
	EXPECT_EQ(run_tool(QV_XCLIP, { "-o", "-selection", "clipboard" }, &out), 0);
	EXPECT_EQ(out, "still here");
}

class X11Window : public X11Suite {
protected:
	void sync() { XSync(X11TestAccess::display(), False); }
};

TEST_F(X11Window, ResizeMoveAndRealSize) {
	OS_X11 *os = x11_os();
	os->set_window_size(Size2(300, 200));
	EXPECT_EQ(os->get_window_size(), Size2(300, 200));
	PeerClient peer;
	XWindowAttributes xwa;
	XGetWindowAttributes(peer.display, X11TestAccess::window(), &xwa);
	EXPECT_EQ(xwa.width, 300);
	EXPECT_EQ(xwa.height, 200);
	const Size2 real = os->get_real_window_size();
	EXPECT_GE(real.width, 300); // the frame adds to it
	EXPECT_GE(real.height, 200);

	os->set_window_position(Point2(100, 80));
	EXPECT_TRUE(wait_until([&]() { return os->get_window_position() == Point2(100, 80); })) << os->get_window_position().x;
	os->set_window_size(Size2(320, 240));
}

// A request whose whole pixels are the window's size already changes
// nothing: no hints are written and no resize is waited for. Another size
// writes the hints (which shows the peer sees them).
TEST_F(X11Window, ARequestForTheSameWholeSizeSendsNothing) {
	OS_X11 *os = x11_os();
	os->set_window_size(Size2(320, 240));
	PeerClient peer;
	XSelectInput(peer.display, X11TestAccess::window(), PropertyChangeMask);
	XSync(peer.display, False);
	const Atom hints = peer.atom("WM_NORMAL_HINTS");
	struct Case {
		Size2 size;
		bool sent;
	} cases[] = {
		{ Size2(320.5f, 240), false },
		{ Size2(320, 240.9f), false },
		{ Size2(321, 240), true },
	};
	for (const Case &c : cases) {
		os->set_window_size(c.size);
		XSync(peer.display, False);
		bool sent = false;
		XEvent e;
		while (XCheckTypedWindowEvent(peer.display, X11TestAccess::window(), PropertyNotify, &e)) {
			sent = sent || e.xproperty.atom == hints;
		}
		EXPECT_EQ(sent, c.sent) << c.size.x << "x" << c.size.y;
	}
	os->set_window_size(Size2(320, 240));
}

TEST_F(X11Window, SizeLimitsThatContradictAreRefused) {
	OS_X11 *os = x11_os();
	ErrorCapture errors;
	const char *min_error = "Minimum window size can't be larger than maximum window size!";
	const char *max_error = "Maximum window size can't be smaller than minimum window size!";

	// A maximum's 0 lies below a set minimum's 100 and is refused.
	os->set_min_window_size(Size2(100, 100));
	os->set_max_window_size(Size2(200, 0));
	EXPECT_TRUE(errors.has(max_error));
	EXPECT_EQ(os->get_max_window_size(), Size2());
	os->set_max_window_size(Size2(200, 200));
	os->set_min_window_size(Size2(300, 10));
	EXPECT_TRUE(errors.has(min_error));
	EXPECT_EQ(os->get_min_window_size(), Size2(100, 100));
	os->set_max_window_size(Size2(50, 50));
	EXPECT_EQ(os->get_max_window_size(), Size2(200, 200));
	os->set_max_window_size(Size2()); // (0, 0) removes the maximum
	os->set_min_window_size(Size2());
	EXPECT_EQ(os->get_max_window_size(), Size2());
	EXPECT_EQ(os->get_min_window_size(), Size2());

	// Without a minimum (200, 0) is taken; the window manager is not told
	// a height of 0, which would leave no room to draw, but no limit.
	errors.clear();
	os->set_max_window_size(Size2(200, 0));
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(os->get_max_window_size(), Size2(200, 0));
	sync();
	PeerClient peer;
	XSizeHints hints;
	long supplied;
	ASSERT_TRUE(XGetWMNormalHints(peer.display, X11TestAccess::window(), &hints, &supplied));
	EXPECT_EQ(hints.max_width, 200);
	EXPECT_GT(hints.max_height, 10000);
	// Against that maximum's 0, a minimum of 10 is too tall.
	os->set_min_window_size(Size2(10, 10));
	EXPECT_TRUE(errors.has(min_error));
	EXPECT_EQ(os->get_min_window_size(), Size2());
	os->set_max_window_size(Size2());
}

// The windowed position is read once, right after the fullscreen request
// (so a window manager that answers at once may already have moved the
// window), and leaving fullscreen moves the window there.
TEST_F(X11Window, FullscreenReturnsToTheWindowedPosition) {
	X11TestOS *os = x11_os();
	os->set_window_position(Point2(60, 50));
	ASSERT_TRUE(wait_until([&]() { return os->get_window_position() == Point2(60, 50); }));
	os->position_reads_after_fullscreen_request.clear();
	os->position_moves.clear();
	os->note_window_position = true;
	os->set_window_fullscreen(true);
	EXPECT_TRUE(os->is_window_fullscreen());
	EXPECT_EQ(os->position_reads_after_fullscreen_request, std::vector<bool>{ true });
	PeerClient peer;
	EXPECT_TRUE(wait_until([&]() { return os->get_window_position() == Point2(0, 0); }));
	EXPECT_EQ(peer.property_longs(X11TestAccess::window(), "_NET_WM_BYPASS_COMPOSITOR"), std::vector<long>{ 1 });
	os->set_window_fullscreen(false);
	os->note_window_position = false;
	EXPECT_EQ(os->position_moves, std::vector<Point2>{ X11TestAccess::windowed_position() });
	EXPECT_EQ(peer.property_longs(X11TestAccess::window(), "_NET_WM_BYPASS_COMPOSITOR"), std::vector<long>{ 0 });
	os->set_window_size(Size2(320, 240));
}

TEST_F(X11Window, MaximizeAndMinimizeRoundTrip) {
	OS_X11 *os = x11_os();
	// The state property the check reads is named by an atom made when the
	// server has none of that name yet (a name no one has made before).
	const std::string fresh = "_QV_PROBE_STATE_" + std::to_string(getpid()) + "_" + std::to_string(time(nullptr));
	EXPECT_EQ(XInternAtom(X11TestAccess::display(), fresh.c_str(), True), None);
	EXPECT_FALSE(X11TestAccess::window_maximize_check(fresh.c_str()));
	EXPECT_NE(XInternAtom(X11TestAccess::display(), fresh.c_str(), True), None);
	os->set_window_maximized(true);
	EXPECT_TRUE(wait_until([&]() { return os->is_window_maximized(); }));
	os->set_window_maximized(false);
	EXPECT_TRUE(wait_until([&]() { return !os->is_window_maximized(); }));

	os->set_window_minimized(true);
	EXPECT_TRUE(wait_until([&]() { return os->is_window_minimized(); }));
	EXPECT_TRUE(pump_until([&]() { return !os->can_draw(); }));
	os->set_window_minimized(false);
	EXPECT_TRUE(wait_until([&]() { return !os->is_window_minimized(); }));
	// Restored means no longer hidden in the window manager's state (a
	// restore that asked to add the hidden state would stay minimized).
	PeerClient peer;
	const Atom hidden = peer.atom("_NET_WM_STATE_HIDDEN");
	EXPECT_TRUE(wait_until([&]() {
		for (long a : peer.property_longs(X11TestAccess::window(), "_NET_WM_STATE")) {
			if (Atom(a) == hidden) {
				return false;
			}
		}
		return true;
	}));
	EXPECT_TRUE(pump_until([&]() { return os->can_draw(); }));
}

TEST_F(X11Window, AlwaysOnTopBorderlessAndTitle) {
	OS_X11 *os = x11_os();
	PeerClient peer;
	os->set_window_always_on_top(true);
	EXPECT_TRUE(os->is_window_always_on_top());
	const Atom above = peer.atom("_NET_WM_STATE_ABOVE");
	EXPECT_TRUE(wait_until([&]() {
		for (long a : peer.property_longs(X11TestAccess::window(), "_NET_WM_STATE")) {
			if (Atom(a) == above) {
				return true;
			}
		}
		return false;
	}));
	os->set_window_always_on_top(false);

	os->set_borderless_window(true);
	EXPECT_TRUE(os->get_borderless_window());
	os->set_borderless_window(false);
	EXPECT_FALSE(os->get_borderless_window());

	String title;
	title.parse_utf8("Τίτλος ゲーム");
	os->set_window_title(title);
	sync();
	EXPECT_EQ(peer.property_bytes(X11TestAccess::window(), "_NET_WM_NAME"), "Τίτλος ゲーム");
	EXPECT_EQ(peer.property_bytes(X11TestAccess::window(), "WM_NAME"), "Τίτλος ゲーム");
}

TEST_F(X11Window, IconProperty) {
	PeerClient peer;
	struct Case {
		Image::Format format;
		std::vector<uint8_t> pixel;
		long argb;
	} cases[] = {
		{ Image::FORMAT_RGBA8, { 255, 0, 0, 255 }, 0xFFFF0000 },
		{ Image::FORMAT_RGBA8, { 255, 255, 255, 128 }, 0x80FFFFFF },
		{ Image::FORMAT_RGB8, { 0, 255, 0 }, 0xFF00FF00 }, // converted, opaque
	};
	for (const Case &c : cases) {
		PoolVector<uint8_t> data;
		for (uint8_t b : c.pixel) {
			data.push_back(b);
		}
		Ref<Image> icon;
		icon.instance();
		icon->create(1, 1, false, c.format, data);
		x11_os()->set_icon(icon);
		std::vector<long> property = peer.property_longs(X11TestAccess::window(), "_NET_WM_ICON");
		ASSERT_EQ(property.size(), 3u);
		EXPECT_EQ(property[0], 1);
		EXPECT_EQ(property[1], 1);
		EXPECT_EQ(uint32_t(property[2]), uint32_t(c.argb)); // Xlib widens the items with their sign
		EXPECT_EQ(icon->get_format(), c.format); // the caller's image is untouched
	}

	// An image without pixels (one that did not decode) is written as a
	// 0 x 0 icon, not taken away. The window manager (openbox) puts an icon
	// of its own in place of one it cannot show, so the first change of the
	// property tells what the game did.
	const Window window = X11TestAccess::window();
	XSelectInput(peer.display, window, PropertyChangeMask);
	XSync(peer.display, False);
	Ref<Image> empty;
	empty.instance();
	x11_os()->set_icon(empty);
	const Atom icon_atom = peer.atom("_NET_WM_ICON");
	int first_change = -1;
	EXPECT_TRUE(wait_until([&]() {
		XEvent event;
		while (first_change == -1 && XCheckTypedWindowEvent(peer.display, window, PropertyNotify, &event)) {
			if (event.xproperty.atom == icon_atom) {
				first_change = event.xproperty.state;
			}
		}
		return first_change != -1;
	}));
	EXPECT_EQ(first_change, PropertyNewValue);
	XSelectInput(peer.display, window, NoEventMask);
	XSync(peer.display, False);

	// A null icon removes the one we wrote.
	Ref<Image> one_pixel;
	one_pixel.instance();
	PoolVector<uint8_t> white;
	white.push_back(255);
	one_pixel->create(1, 1, false, Image::FORMAT_L8, white);
	x11_os()->set_icon(one_pixel);
	x11_os()->set_icon(Ref<Image>());
	XSync(X11TestAccess::display(), False);
	// Our icon is gone; a window manager (openbox) may put its own default
	// icon in its place, so only the 1x1 icon we wrote must not come back.
	EXPECT_TRUE(wait_until([&]() {
		const std::vector<long> now = peer.property_longs(X11TestAccess::window(), "_NET_WM_ICON");
		return now.size() != 3u || now[0] != 1 || now[1] != 1;
	}));
}

TEST_F(X11Window, IconTooLargeForTheServerIsHalved) {
	// 2048 x 2048 items exceed the largest request the server takes.
	PoolVector<uint8_t> data;
	data.resize(2048 * 2048 * 4);
	Ref<Image> icon;
	icon.instance();
	icon->create(2048, 2048, false, Image::FORMAT_RGBA8, data);
	ErrorCapture errors;
	x11_os()->set_icon(icon);
	EXPECT_TRUE(errors.has("Icon too large, attempting to resize icon."));
	PeerClient peer;
	std::vector<long> property = peer.property_longs(X11TestAccess::window(), "_NET_WM_ICON");
	ASSERT_GE(property.size(), 2u);
	EXPECT_EQ(property[0], 1024);
	EXPECT_EQ(property[1], 1024);
}

class TestTexture : public Texture {
	QVCLASS(TestTexture, Texture);

public:
	Ref<Image> image;
	Ref<Image> get_data() const override { return image; }
	int get_width() const override { return image.is_valid() ? image->get_width() : 0; }
	int get_height() const override { return image.is_valid() ? image->get_height() : 0; }
	RID get_rid() const override { return RID(); }
	bool has_alpha() const override { return true; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }
};

static Ref<TestTexture> _texture(int p_width, int p_height) {
	PoolVector<uint8_t> data;
	data.resize(p_width * p_height * 4);
	Ref<TestTexture> texture;
	texture.instance();
	texture->image.instance();
	texture->image->create(p_width, p_height, false, Image::FORMAT_RGBA8, data);
	return texture;
}

TEST_F(X11Window, CursorShapesAndCustomCursors) {
	OS_X11 *os = x11_os();
	os->set_cursor_shape(OS::CURSOR_ARROW);
	{
		ErrorCapture errors;
		os->set_cursor_shape(OS::CursorShape(17));
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(os->get_cursor_shape(), OS::CURSOR_ARROW);
	}
	// Each refusal names its check; "" is a cursor taken.
	Ref<Resource> not_a_texture;
	not_a_texture.instance();
	struct Case {
		Ref<Resource> cursor;
		Vector2 hotspot;
		std::string error;
	} cases[] = {
		{ not_a_texture, Vector2(), "Condition \"!texture.is_valid()\" is true." },
		{ _texture(257, 10), Vector2(), "Condition \"texture_size.width > 256 || texture_size.height > 256\" is true." },
		{ _texture(256, 256), Vector2(256, 256), "" },
		{ _texture(16, 16), Vector2(-1, 0), "Condition \"p_hotspot.x < 0 || p_hotspot.y < 0\" is true." },
		{ _texture(16, 16), Vector2(17, 0), "Condition \"p_hotspot.x > texture_size.width || p_hotspot.y > texture_size.height\" is true." },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		os->set_custom_mouse_cursor(c.cursor, OS::CURSOR_CROSS, c.hotspot);
		EXPECT_EQ(X11TestAccess::has_custom_cursor(OS::CURSOR_CROSS), c.error.empty()) << c.error;
		EXPECT_EQ(errors.last(), c.error);
		if (!c.error.empty()) {
			EXPECT_TRUE(errors.has_from("set_custom_mouse_cursor", c.error)) << c.error;
		}
		os->set_custom_mouse_cursor(Ref<Resource>(), OS::CURSOR_CROSS, Vector2());
	}
	// A region of an atlas is sampled from the atlas's pixels.
	Ref<AtlasTexture> atlas;
	atlas.instance();
	atlas->set_atlas(_texture(128, 128));
	atlas->set_region(Rect2(64, 0, 32, 32));
	os->set_custom_mouse_cursor(atlas, OS::CURSOR_HELP, Vector2(1, 1));
	EXPECT_TRUE(X11TestAccess::has_custom_cursor(OS::CURSOR_HELP));
	os->set_custom_mouse_cursor(Ref<Resource>(), OS::CURSOR_HELP, Vector2());
	EXPECT_FALSE(X11TestAccess::has_custom_cursor(OS::CURSOR_HELP));
}

// The cursor an atlas region makes, read back from the server: the region's
// position is added to each pixel's place before it is made whole, so a
// region starting between pixels at a negative place reads its first columns
// as the whole texture would be read there (-1.5 gives -1, 0, 0, 1, ...).
// Each texture column carries its own red level; places left of the texture
// read as nothing.
TEST_F(X11Window, AtlasCursorReadsFromTheRegionsPlace) {
	OS_X11 *os = x11_os();
	PoolVector<uint8_t> data;
	data.resize(16 * 8 * 4);
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < 16 * 8; i++) {
			const uint8_t rgba[4] = { uint8_t((i % 16 + 1) * 15), 0, 0, 255 };
			memcpy(&w[i * 4], rgba, 4);
		}
	}
	Ref<TestTexture> texture;
	texture.instance();
	texture->image.instance();
	texture->image->create(16, 8, false, Image::FORMAT_RGBA8, data);
	struct Case {
		float x;
		int columns[8]; // the texture column each cursor column shows; -1 none
	} cases[] = {
		{ -1.5f, { -1, 0, 0, 1, 2, 3, 4, 5 } },
		{ -0.5f, { 0, 0, 1, 2, 3, 4, 5, 6 } },
		{ 2.5f, { 2, 3, 4, 5, 6, 7, 8, 9 } },
		{ 10.0f, { 10, 11, 12, 13, 14, 15, 15, 15 } }, // held at the last column
	};
	PeerClient peer;
	int event_base, error_base;
	ASSERT_TRUE(XFixesQueryExtension(peer.display, &event_base, &error_base));
	os->set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
	os->set_cursor_shape(OS::CURSOR_ARROW);
	XWarpPointer(peer.display, None, X11TestAccess::window(), 0, 0, 0, 0, 20, 20);
	XSync(peer.display, False);
	for (const Case &c : cases) {
		Ref<AtlasTexture> atlas;
		atlas.instance();
		atlas->set_atlas(texture);
		atlas->set_region(Rect2(c.x, 0, 8, 8));
		{
			ErrorCapture errors; // a place left of the texture is reported
			os->set_custom_mouse_cursor(atlas, OS::CURSOR_ARROW, Vector2());
		}
		sync();
		std::string expected;
		for (int column : c.columns) {
			expected += std::to_string(column < 0 ? 0 : (column + 1) * 15) + " ";
		}
		std::string seen;
		EXPECT_TRUE(wait_until([&]() {
			XFixesCursorImage *image = XFixesGetCursorImage(peer.display);
			seen.clear();
			if (image && image->width == 8 && image->height == 8) {
				for (int i = 0; i < 8; i++) {
					seen += std::to_string((image->pixels[i] >> 16) & 0xff) + " ";
				}
			}
			if (image) {
				XFree(image);
			}
			return seen == expected;
		})) << "region at " << c.x << ": " << seen << "!= " << expected;
	}
	os->set_custom_mouse_cursor(Ref<Resource>(), OS::CURSOR_ARROW, Vector2());
}

} // namespace QV_TEST_UNIT
