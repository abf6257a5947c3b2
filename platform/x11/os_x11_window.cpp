// Window management: size, position and limits, resizability, fullscreen,
// maximized, minimized and always-on-top states, decorations, urgency,
// activation, the mouse pass-through region and the title. The window
// manager does the work; the requests and the bounded waits are here.

#include "platform/x11/os_x11.h"

#include "core/base/memory.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

// The waits for the window manager: at most this many polls, this far apart.
static const int WM_WAIT_POLLS = 50;
static const uint32_t WM_WAIT_USEC = 10000;

// The Motif hints' five items: flags, functions, decorations, input mode, status.
struct MotifWindowHints {
	unsigned long flags;
	unsigned long functions;
	unsigned long decorations;
	long input_mode;
	unsigned long status;
};

static const unsigned long MOTIF_HINTS_DECORATIONS = 2;

void OS_X11::_send_wm_request(const char *p_message_type, long p_item0, long p_item1, long p_item2, long p_item3) {
	XEvent xev = {};
	xev.type = ClientMessage;
	xev.xclient.window = x11_window;
	xev.xclient.message_type = XInternAtom(x11_display, p_message_type, False);
	xev.xclient.format = 32;
	xev.xclient.data.l[0] = p_item0;
	xev.xclient.data.l[1] = p_item1;
	xev.xclient.data.l[2] = p_item2;
	xev.xclient.data.l[3] = p_item3;
	XSendEvent(x11_display, DefaultRootWindow(x11_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &xev);
	// Out now: the event thread waits inside Xlib and flushes nothing, and
	// a caller may wait for the manager's answer before the next frame.
	XFlush(x11_display);
}

void OS_X11::_set_motif_decorations(bool p_decorated) {
	const Atom property = XInternAtom(x11_display, "_MOTIF_WM_HINTS", True);
	if (property == None) {
		return;
	}
	MotifWindowHints hints = {};
	hints.flags = MOTIF_HINTS_DECORATIONS;
	hints.decorations = p_decorated ? 1 : 0;
	XChangeProperty(x11_display, x11_window, property, property, 32, PropModeReplace, (unsigned char *)&hints, 5);
}

void OS_X11::_write_size_hints_fixed(int p_width, int p_height) {
	XSizeHints *xsh = XAllocSizeHints();
	xsh->flags = PMinSize | PMaxSize;
	xsh->min_width = p_width;
	xsh->max_width = p_width;
	xsh->min_height = p_height;
	xsh->max_height = p_height;
	XSetWMNormalHints(x11_display, x11_window, xsh);
	XFree(xsh);
}

// A size limit with a 0 component leaves that direction free: the window
// manager reads 0 as a real size, so the free side gets the largest size X
// can carry instead.
void OS_X11::_write_size_hints_limits() {
	XSizeHints *xsh = XAllocSizeHints();
	xsh->flags = 0L;
	if (_is_size_limit_set(window_min_size)) {
		xsh->flags |= PMinSize;
		xsh->min_width = int(window_min_size.x);
		xsh->min_height = int(window_min_size.y);
	}
	if (_is_size_limit_set(window_max_size)) {
		xsh->flags |= PMaxSize;
		xsh->max_width = window_max_size.x != 0 ? int(window_max_size.x) : 32767;
		xsh->max_height = window_max_size.y != 0 ? int(window_max_size.y) : 32767;
	}
	XSetWMNormalHints(x11_display, x11_window, xsh);
	XFree(xsh);
}

void OS_X11::_write_size_hints_for_resizable() {
	if (is_window_resizable()) {
		_write_size_hints_limits();
	} else {
		const Size2 size = get_window_size();
		_write_size_hints_fixed(int(size.width), int(size.height));
	}
}

LocalVector<long> OS_X11::_property_longs(Window p_window, const char *p_name, long p_max, Atom p_type) const {
	LocalVector<long> items;
	// These three are only looked up; a property atom the server lacks is
	// made, as every other atom the game names is.
	static const char *const looked_up_only[] = { "_MOTIF_WM_HINTS", "WM_STATE", "_NET_FRAME_EXTENTS" };
	bool only_if_exists = false;
	for (const char *name : looked_up_only) {
		only_if_exists = only_if_exists || strcmp(name, p_name) == 0;
	}
	const Atom property = XInternAtom(x11_display, p_name, only_if_exists);
	if (property == None) {
		return items;
	}
	Atom type;
	int format;
	unsigned long len, remaining;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(x11_display, p_window, property, 0, p_max, False, p_type, &type, &format, &len, &remaining, &data) == Success && data && format == 32 && len > 0) {
		// Xlib hands 32-bit items over as longs.
		items.resize(len);
		memcpy(items.ptr(), data, len * sizeof(long));
	}
	if (data) {
		XFree(data);
	}
	return items;
}

bool OS_X11::_read_frame_extents(long r_extents[4]) const {
	const LocalVector<long> extents = _own_property_longs("_NET_FRAME_EXTENTS", 4);
	if (extents.size() != 4) {
		return false;
	}
	for (int i = 0; i < 4; i++) {
		r_extents[i] = extents[i];
	}
	return true;
}

void OS_X11::_note_window_size(int p_width, int p_height) {
	current_video_mode.width = p_width;
	current_video_mode.height = p_height;
	window_size_word.store(uint64_t(uint32_t(p_width)) << 32 | uint32_t(p_height), std::memory_order_relaxed);
}

Size2 OS_X11::get_window_size() const {
	const uint64_t word = window_size_word.load(std::memory_order_relaxed);
	return Size2(int32_t(word >> 32), int32_t(uint32_t(word)));
}

Size2 OS_X11::get_real_window_size() const {
	XSync(x11_display, False);
	XWindowAttributes xwa;
	XGetWindowAttributes(x11_display, x11_window, &xwa);
	int w = xwa.width;
	int h = xwa.height;
	long extents[4];
	if (_read_frame_extents(extents)) {
		w += int(extents[0] + extents[1]);
		h += int(extents[2] + extents[3]);
	}
	return Size2(w, h);
}

void OS_X11::set_window_size(const Size2 p_size) {
	// X would wrap a side past 16 bits, and a window larger than the context
	// can draw would get a render target that cannot be made: no picture.
	const Vector2i size = _fit_window_size(Vector2i(int(p_size.width), int(p_size.height)));
	// Compared in the whole pixels the window gets, not as asked: a request
	// with a fraction (800.5 on 800), or one fitted back to the size it has,
	// would resize to the same size and then wait the whole half second
	// below for a change that never comes, freezing the game each time (a
	// script easing the size would stall on most of its frames).
	if (current_video_mode.width == size.x && current_video_mode.height == size.y) {
		return;
	}
	XSync(x11_display, False);
	XWindowAttributes xwa;
	XGetWindowAttributes(x11_display, x11_window, &xwa);
	const int old_w = xwa.width;
	const int old_h = xwa.height;

	if (!is_window_resizable()) {
		_write_size_hints_fixed(size.x, size.y);
	} else {
		_write_size_hints_limits();
	}
	XResizeWindow(x11_display, x11_window, size.x, size.y);
	_note_window_size(size.x, size.y);

	for (int poll = 0; poll < WM_WAIT_POLLS; poll++) {
		XSync(x11_display, False);
		XGetWindowAttributes(x11_display, x11_window, &xwa);
		if (old_w != xwa.width || old_h != xwa.height) {
			break;
		}
		delay_usec(WM_WAIT_USEC);
	}
}

Point2 OS_X11::get_window_position() const {
	int x, y;
	Window child;
	XTranslateCoordinates(x11_display, x11_window, DefaultRootWindow(x11_display), 0, 0, &x, &y, &child);
	return Point2(x, y);
}

void OS_X11::set_window_position(const Point2 &p_position) {
	long left = 0;
	long top = 0;
	if (!get_borderless_window()) {
		XSync(x11_display, False);
		long extents[4];
		if (_read_frame_extents(extents)) {
			left = extents[0];
			top = extents[2];
		}
	}
	XMoveWindow(x11_display, x11_window, int(p_position.x - left), int(p_position.y - top));
	update_real_mouse_position();
}

void OS_X11::set_min_window_size(const Size2 p_size) {
	if (_is_size_limit_set(p_size) && _is_size_limit_set(window_max_size) && (p_size.x > window_max_size.x || p_size.y > window_max_size.y)) {
		ERR_PRINT("Minimum window size can't be larger than maximum window size!");
		return;
	}
	window_min_size = p_size;
	if (is_window_resizable()) {
		_write_size_hints_limits();
		XFlush(x11_display);
	}
}

void OS_X11::set_max_window_size(const Size2 p_size) {
	// Not asked whether a minimum is set: with none, only a negative
	// component fails; with one, a 0 component below it does.
	if (_is_size_limit_set(p_size) && (window_min_size.x > p_size.x || window_min_size.y > p_size.y)) {
		ERR_PRINT("Maximum window size can't be smaller than minimum window size!");
		return;
	}
	window_max_size = p_size;
	if (is_window_resizable()) {
		_write_size_hints_limits();
		XFlush(x11_display);
	}
}

void OS_X11::set_window_resizable(bool p_enabled) {
	if (p_enabled) {
		_write_size_hints_limits();
	} else {
		const Size2 size = get_window_size();
		_write_size_hints_fixed(int(size.width), int(size.height));
	}
	current_video_mode.resizable = p_enabled;
	XFlush(x11_display);
}

static void _set_bypass_compositor(Display *p_display, Window p_window, long p_value) {
	const Atom bypass = XInternAtom(p_display, "_NET_WM_BYPASS_COMPOSITOR", False);
	XChangeProperty(p_display, p_window, bypass, XA_CARDINAL, 32, PropModeReplace, (unsigned char *)&p_value, 1);
}

void OS_X11::set_wm_fullscreen(bool p_enabled) {
	const long state_fullscreen = long(XInternAtom(x11_display, "_NET_WM_STATE_FULLSCREEN", False));
	if (p_enabled) {
		if (!get_borderless_window()) {
			_set_motif_decorations(false);
		}
		if (!is_window_resizable()) {
			// Free the window so the window manager can grow it.
			XSizeHints *xsh = XAllocSizeHints();
			xsh->flags = 0L;
			XSetWMNormalHints(x11_display, x11_window, xsh);
			XFree(xsh);
		}
		_send_wm_request("_NET_WM_STATE", 1, state_fullscreen, 0, 0);
		_set_bypass_compositor(x11_display, x11_window, 1);
		XFlush(x11_display);
	} else {
		_send_wm_request("_NET_WM_STATE", 0, state_fullscreen, 0, 0);
		_set_bypass_compositor(x11_display, x11_window, 0);
		XFlush(x11_display);
		_write_size_hints_for_resizable();
		_set_motif_decorations(!current_video_mode.borderless);
	}
}

void OS_X11::set_window_fullscreen(bool p_enabled) {
	if (current_video_mode.fullscreen == p_enabled) {
		return;
	}
	if (layered_window) {
		set_window_per_pixel_transparency_enabled(false);
	}
	if (p_enabled) {
		if (current_video_mode.always_on_top) {
			set_window_maximized(true);
		}
		set_wm_fullscreen(true);
		// Read right after the request, without waiting for the window manager.
		windowed_position = get_window_position();
	} else {
		set_wm_fullscreen(false);
		if (current_video_mode.always_on_top) {
			set_window_maximized(false);
		}
		set_window_position(windowed_position);
	}
	current_video_mode.fullscreen = p_enabled;
	if (p_enabled && !main_loop) {
		_await_fullscreen_size();
	}
}

// A window gets its fullscreen size from the window manager a moment after
// the request. Start-up (before there is a main loop) draws the boot splash
// right after it asked, at the size known then: read before the window
// manager had answered, that was the windowed size, and the splash filled
// only that corner of the screen (the rest black) until the first frame.
// So a fullscreen start waits, bounded, until the window covers its screen,
// where a window manager says it can make windows fullscreen. Later
// switches are not waited for: the frame loop follows the resize.
void OS_X11::_await_fullscreen_size() {
	const Atom fullscreen = XInternAtom(x11_display, "_NET_WM_STATE_FULLSCREEN", False);
	const LocalVector<long> supported = _property_longs(DefaultRootWindow(x11_display), "_NET_SUPPORTED", 4096, XA_ATOM);
	bool can_fullscreen = false;
	for (unsigned int i = 0; i < supported.size(); i++) {
		can_fullscreen = can_fullscreen || Atom(supported[i]) == fullscreen;
	}
	if (!can_fullscreen) {
		return;
	}
	const Size2 screen = get_screen_size(get_current_screen());
	for (int poll = 0; poll < WM_WAIT_POLLS; poll++) {
		XSync(x11_display, False);
		XWindowAttributes xwa;
		XGetWindowAttributes(x11_display, x11_window, &xwa);
		if (xwa.width == int(screen.width) && xwa.height == int(screen.height)) {
			_note_window_size(xwa.width, xwa.height);
			return;
		}
		delay_usec(WM_WAIT_USEC);
	}
}

bool OS_X11::window_maximize_check(const char *p_atom_name) const {
	const bool allowed_actions = strcmp(p_atom_name, "_NET_WM_ALLOWED_ACTIONS") == 0;
	const Atom horizontal = XInternAtom(x11_display, allowed_actions ? "_NET_WM_ACTION_MAXIMIZE_HORZ" : "_NET_WM_STATE_MAXIMIZED_HORZ", False);
	const Atom vertical = XInternAtom(x11_display, allowed_actions ? "_NET_WM_ACTION_MAXIMIZE_VERT" : "_NET_WM_STATE_MAXIMIZED_VERT", False);
	const LocalVector<long> atoms = _own_property_longs(p_atom_name, 1024, XA_ATOM);
	for (unsigned int i = 0; i < atoms.size(); i++) {
		if ((Atom)atoms[i] == horizontal || (Atom)atoms[i] == vertical) {
			return true;
		}
	}
	return false;
}

bool OS_X11::is_window_maximized() const {
	return window_maximize_check("_NET_WM_STATE");
}

void OS_X11::set_window_maximized(bool p_enabled) {
	if (is_window_maximized() == p_enabled) {
		return;
	}
	_send_wm_request("_NET_WM_STATE", p_enabled ? 1 : 0, long(XInternAtom(x11_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), long(XInternAtom(x11_display, "_NET_WM_STATE_MAXIMIZED_VERT", False)), 0);
	if (p_enabled && window_maximize_check("_NET_WM_ALLOWED_ACTIONS")) {
		for (int poll = 0; poll < WM_WAIT_POLLS && !is_window_maximized(); poll++) {
			delay_usec(WM_WAIT_USEC);
		}
	}
}

void OS_X11::set_window_minimized(bool p_enabled) {
	_send_wm_request("WM_CHANGE_STATE", p_enabled ? IconicState : NormalState, 0, 0, 0);
	// Restoring takes the hidden state away rather than adding it: a window
	// manager that honours the request (openbox does) would hide the window
	// again as it restores it, so it would stay minimized and undrawn.
	_send_wm_request("_NET_WM_STATE", p_enabled ? 1 : 0, long(XInternAtom(x11_display, "_NET_WM_STATE_HIDDEN", False)), 0, 0);
}

bool OS_X11::is_window_minimized() const {
	const LocalVector<long> state = _own_property_longs("WM_STATE", 32);
	return state.size() > 0 && state[0] == IconicState;
}

void OS_X11::set_window_always_on_top(bool p_enabled) {
	if (is_window_always_on_top() == p_enabled) {
		return;
	}
	if (p_enabled && current_video_mode.fullscreen) {
		set_window_maximized(true);
	}
	_send_wm_request("_NET_WM_STATE", p_enabled ? 1 : 0, long(XInternAtom(x11_display, "_NET_WM_STATE_ABOVE", False)), 0, 1);
	if (!p_enabled && !current_video_mode.fullscreen) {
		set_window_maximized(false);
	}
	current_video_mode.always_on_top = p_enabled;
}

bool OS_X11::get_borderless_window() {
	const LocalVector<long> hints = _own_property_longs("_MOTIF_WM_HINTS", 40);
	if (hints.size() < 5) {
		return current_video_mode.borderless;
	}
	return hints[offsetof(MotifWindowHints, decorations) / sizeof(long)] == 0;
}

void OS_X11::set_borderless_window(bool p_borderless) {
	if (get_borderless_window() == p_borderless) {
		return;
	}
	current_video_mode.borderless = p_borderless;
	_set_motif_decorations(!p_borderless);
}

void OS_X11::request_attention() {
	_send_wm_request("_NET_WM_STATE", 1, long(XInternAtom(x11_display, "_NET_WM_STATE_DEMANDS_ATTENTION", False)), 0, 0);
	XFlush(x11_display);
}

void OS_X11::move_window_to_foreground() {
	_send_wm_request("_NET_ACTIVE_WINDOW", 1, 0, 0, 0);
	XFlush(x11_display);
}

void OS_X11::set_window_mouse_passthrough(const PoolVector<Vector2> &p_region) {
	int event_base, error_base;
	if (!XShapeQueryExtension(x11_display, &event_base, &error_base)) {
		return;
	}
	Region region;
	if (p_region.size() == 0) {
		region = XCreateRegion();
		const Size2 size = get_real_window_size();
		XRectangle rect = { 0, 0, (unsigned short)size.width, (unsigned short)size.height };
		XUnionRectWithRegion(&rect, region, region);
	} else {
		XPoint *points = (XPoint *)memalloc(sizeof(XPoint) * p_region.size());
		PoolVector<Vector2>::Read r = p_region.read();
		for (int i = 0; i < p_region.size(); i++) {
			points[i].x = short(r[i].x);
			points[i].y = short(r[i].y);
		}
		region = XPolygonRegion(points, p_region.size(), EvenOddRule);
		memfree(points);
	}
	XShapeCombineRegion(x11_display, x11_window, ShapeInput, 0, 0, region, ShapeSet);
	XDestroyRegion(region);
}

void OS_X11::set_window_title(const String &p_title) {
	const CharString utf8 = p_title.utf8();
	XStoreName(x11_display, x11_window, utf8.get_data());
	const Atom net_wm_name = XInternAtom(x11_display, "_NET_WM_NAME", False);
	const Atom utf8_string = XInternAtom(x11_display, "UTF8_STRING", False);
	XChangeProperty(x11_display, x11_window, net_wm_name, utf8_string, 8, PropModeReplace, (unsigned char *)utf8.get_data(), utf8.length());
}
