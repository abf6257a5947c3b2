// The start-up steps of OS_X11::initialize that prepare the connection and
// the game window: locale modifiers, Xrandr, the input method, the requested
// window state, event selection, title and close protocol, the input
// context, the cursor set, the drag-and-drop announcement, and the calls the
// input singleton makes into the platform.

#include "platform/x11/os_x11.h"

#include "core/os/main_loop.h"
#include "core/string/print_string.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

// The Xcursor name of each cursor shape.
static const char *cursor_file[OS::CURSOR_MAX] = {
	"left_ptr",
	"xterm",
	"hand2",
	"cross",
	"watch",
	"left_ptr_watch",
	"fleur",
	"hand1",
	"X_cursor",
	"sb_v_double_arrow",
	"sb_h_double_arrow",
	"size_bdiag",
	"size_fdiag",
	"hand1",
	"sb_v_double_arrow",
	"sb_h_double_arrow",
	"question_arrow"
};

// The Motif hints' five items: flags, functions, decorations, input mode, status.
struct MotifHints {
	// Xlib takes format-32 property data as an array of long, also where a long has 64 bits, so
	// each item is a long; 32-bit fields would put the items in the wrong places. The order is the
	// property's own: get_borderless_window finds the decorations item by its offset in an
	// identical struct.
	unsigned long flags;
	unsigned long functions;
	unsigned long decorations;
	long input_mode;
	unsigned long status;
};

// The pointer stays null both when the server refuses detectable auto-repeat and when the locale's
// modifiers are rejected, so either case ends at the "@im=none" fallback. XOpenIM goes by the
// modifiers in force, so this has to come before _open_input_method.
void OS_X11::_init_locale_modifiers() {
	QV_REPORTS_AS("initialize"); // a step of initialize
	XAutoRepeatOn(x11_display);
	char *modifiers = nullptr;
	// With detectable auto-repeat a held key sends repeated presses without a release between
	// them, so a release means the key really went up.
	Bool xkb_dar = XkbSetDetectableAutoRepeat(x11_display, True, nullptr);
	if (xkb_dar) {
		modifiers = XSetLocaleModifiers("");
	}
	if (modifiers == nullptr) {
		if (is_stdout_verbose()) {
			WARN_PRINT("IME is disabled");
		}
		XSetLocaleModifiers("@im=none");
		WARN_PRINT("Error setting locale modifiers");
	}
}

// Refreshes a second are the pixel clock over the pixels of one refresh, blanking included,
// rounded to the nearest whole number. A clock of 148352000 with totals of 2200 by 1125 gives
// 59.94, returned as 60. An interlaced 74250000 with the same totals counts 562.5 lines and also
// gives 60.
int OS_X11::xrandr_mode_rate(const XRRModeInfo &p_mode) {
	double lines = p_mode.vTotal;
	if (p_mode.modeFlags & RR_DoubleScan) {
		lines *= 2;
	}
	if (p_mode.modeFlags & RR_Interlace) {
		lines /= 2; // two fields a frame: each refresh draws half the lines
	}
	// Incomplete timings would divide by zero; the 0 returned instead never wins the MAX in
	// _init_xrandr.
	if (p_mode.hTotal == 0 || lines == 0) {
		return 0;
	}
	return int(double(p_mode.dotClock) / (double(p_mode.hTotal) * lines) + 0.5);
}

// Two separate jobs: the refresh rate comes from the linked Xrandr calls, while the monitor list
// calls are looked up in the library at run time. The early returns of the second part leave the
// rate already found untouched.
void OS_X11::_init_xrandr() {
	int event_base, error_base;
	xrandr_present = XRRQueryExtension(x11_display, &event_base, &error_base);
	// Cleared first because several returns below skip the lookup, and get_screen_dpi takes a
	// non-null monitors_get_fn as leave to call both functions.
	monitors_get_fn = nullptr;
	monitors_free_fn = nullptr;
	if (xrandr_present) {
		// Read once: the frame loop asks every frame (Xvfb answers 0). The
		// fastest output's rate, not the root's: the vsync pacing takes a
		// frame shorter than half a period for a swap that does not wait,
		// and with the root's 60 Hz a game on a 144 Hz monitor, whose
		// swaps do wait, would be held to 60 frames a second.
		refresh_rate = 0;
		int major = 0, minor = 0;
		XRRQueryVersion(x11_display, &major, &minor);
		// The version is packed as major and minor bytes, so 1.3 becomes 0x103, the first version
		// with this request. It returns what the server already knows, without the slow probing of
		// outputs that XRRGetScreenResources may cause.
		XRRScreenResources *resources = ((major << 8) | minor) >= 0x103 ? XRRGetScreenResourcesCurrent(x11_display, DefaultRootWindow(x11_display)) : nullptr;
		for (int c = 0; resources && c < resources->ncrtc; c++) {
			XRRCrtcInfo *crtc = XRRGetCrtcInfo(x11_display, resources, resources->crtcs[c]);
			// A CRTC whose mode is None drives no output and has no rate to offer.
			for (int m = 0; crtc && crtc->mode != None && m < resources->nmode; m++) {
				if (resources->modes[m].id == crtc->mode) {
					refresh_rate = MAX(refresh_rate, xrandr_mode_rate(resources->modes[m]));
				}
			}
			if (crtc) {
				XRRFreeCrtcInfo(crtc);
			}
		}
		if (resources) {
			XRRFreeScreenResources(resources);
		}
		// Reached with a server older than 1.3 or when no active mode had usable timings: the
		// root's configured rate is then the best answer left.
		if (refresh_rate == 0) {
			XRRScreenConfiguration *config = XRRGetScreenInfo(x11_display, DefaultRootWindow(x11_display));
			if (config) {
				refresh_rate = XRRConfigCurrentRate(config);
				XRRFreeScreenConfigInfo(config);
			}
		}
	}

	xrandr_handle = dlopen("libXrandr.so.2", RTLD_LAZY);
	if (!xrandr_handle) {
		// Copied before the second dlopen, which replaces the message; the text printed below is
		// about the first name tried.
		String err = dlerror();
		xrandr_handle = dlopen("libXrandr.so.3", RTLD_LAZY);
		if (!xrandr_handle) {
			fprintf(stderr, "could not load libXrandr.so.2, Error: %s\n", err.utf8().get_data());
			return;
		}
	}

	// Starting at 0.0 makes a query that fills in nothing count as too old, so the function
	// returns below.
	int major = 0, minor = 0;
	XRRQueryVersion(x11_display, &major, &minor);
	if (((major << 8) | minor) <= 0x104) {
		return; // the monitor list came with 1.5
	}
	monitors_get_fn = (xrr_get_monitors_t)dlsym(xrandr_handle, "XRRGetMonitors");
	if (!monitors_get_fn) {
		fprintf(stderr, "could not find symbol XRRGetMonitors\nError: %s\n", dlerror());
		return;
	}
	monitors_free_fn = (xrr_free_monitors_t)dlsym(xrandr_handle, "XRRFreeMonitors");
	if (!monitors_free_fn) {
		fprintf(stderr, "could not find XRRFreeMonitors\nError: %s\n", dlerror());
		// Both pointers are set or neither is: get_screen_dpi tests only this one and then frees
		// the list through the other.
		monitors_get_fn = nullptr;
	}
}

// Xlib calls this when the input method goes away, with the OS_X11 passed as client data in
// _open_input_method. The method and its contexts are already gone by then, so the pointers are
// only cleared; closing or destroying them here would use dead objects.
void OS_X11::xim_destroy_callback(XIM p_im, XPointer p_client_data, XPointer p_call_data) {
	WARN_PRINT("Input method stopped");
	OS_X11 *os = reinterpret_cast<OS_X11 *>(p_client_data);
	os->xim = nullptr;
	os->xic = nullptr;
}

// Leaves two results for _create_input_context: the method in xim and the chosen style in
// xim_style. A null xim or a style of 0 means that no context gets made.
void OS_X11::_open_input_method() {
	QV_REPORTS_AS("initialize"); // a step of initialize
	xim = XOpenIM(x11_display, nullptr, nullptr, nullptr);
	if (xim == nullptr) {
		WARN_PRINT("XOpenIM failed");
		xim_style = 0L;
		return;
	}

	::XIMCallback im_destroy_callback;
	im_destroy_callback.client_data = (::XPointer)(this);
	im_destroy_callback.callback = (::XIMProc)(xim_destroy_callback);
	if (XSetIMValues(xim, XNDestroyCallback, &im_destroy_callback, nullptr) != nullptr) {
		WARN_PRINT("Error setting XIM destroy callback");
	}

	::XIMStyles *xim_styles = nullptr;
	xim_style = 0L;
	// XGetIMValues returns null on success, otherwise the name of the first value it could not
	// get.
	char *imvalret = XGetIMValues(xim, XNQueryInputStyle, &xim_styles, nullptr);
	if (imvalret != nullptr || xim_styles == nullptr) {
		fprintf(stderr, "Input method doesn't support any styles\n");
	}
	if (xim_styles) {
		for (int i = 0; i < xim_styles->count_styles; i++) {
			// The one style accepted is that in which the game draws neither the text being
			// composed nor the status; a method offering only others leaves xim_style at 0.
			if (xim_styles->supported_styles[i] == (XIMPreeditNothing | XIMStatusNothing)) {
				xim_style = xim_styles->supported_styles[i];
				break;
			}
		}
		XFree(xim_styles);
	}
	XFree(imvalret);
}

// Carries out the state already requested in current_video_mode. Only the first of maximized,
// fullscreen and borderless that is set gets applied, in that order; the process id, size limits
// and always-on-top are handled independently of that choice.
void OS_X11::_apply_window_state() {
	if (current_video_mode.maximized) {
		current_video_mode.maximized = false;
		set_window_maximized(true);
	} else if (current_video_mode.fullscreen) {
		// set_window_fullscreen returns at once when the flag already equals the request, so the
		// flag is cleared to let the call through; the call sets it again.
		current_video_mode.fullscreen = false;
		set_window_fullscreen(true);
	} else if (current_video_mode.borderless) {
		// Only looked up, not made: if no client has created the atom, None comes back and the
		// hint is left out.
		Atom property = XInternAtom(x11_display, "_MOTIF_WM_HINTS", True);
		if (property != None) {
			MotifHints hints = {};
			// The bit 2 marks the decorations item as the one that counts, and the 0 there asks
			// for a window without a frame.
			hints.flags = 2;
			hints.decorations = 0;
			XChangeProperty(x11_display, x11_window, property, property, 32, PropModeReplace, (unsigned char *)&hints, 5);
		}
	}

	Atom net_wm_pid = XInternAtom(x11_display, "_NET_WM_PID", False);
	// A long although a pid is smaller: Xlib reads a whole long for the single format-32 item.
	long pid = get_process_id();
	XChangeProperty(x11_display, x11_window, net_wm_pid, XA_CARDINAL, 32, PropModeReplace, (unsigned char *)&pid, 1);

	// Equal minimum and maximum sizes pin the window: one of 1024 by 600 gets 1024 by 600 for
	// both. A fullscreen window is left out, since such limits could keep the window manager from
	// growing it; set_wm_fullscreen writes them when fullscreen ends.
	if (!current_video_mode.resizable && !current_video_mode.fullscreen) {
		XSizeHints *xsh = XAllocSizeHints();
		xsh->flags = PMinSize | PMaxSize;
		XWindowAttributes xwa;
		XGetWindowAttributes(x11_display, x11_window, &xwa);
		xsh->min_width = xwa.width;
		xsh->max_width = xwa.width;
		xsh->min_height = xwa.height;
		xsh->max_height = xwa.height;
		XSetWMNormalHints(x11_display, x11_window, xsh);
		XFree(xsh);
	}

	if (current_video_mode.always_on_top) {
		// Cleared so that the flag does not claim the state before it is requested;
		// set_window_always_on_top sets it again after sending its request.
		current_video_mode.always_on_top = false;
		set_window_always_on_top(true);
	}
}

// Core events are chosen by one mask on the window, XInput2 events by two more: one for all
// devices on the game window, one for the master devices on the root.
void OS_X11::_select_window_events() {
	XSetWindowAttributes new_attr;
	new_attr.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask |
			ButtonReleaseMask | EnterWindowMask |
			LeaveWindowMask | PointerMotionMask |
			Button1MotionMask |
			Button2MotionMask | Button3MotionMask |
			Button4MotionMask | Button5MotionMask |
			ButtonMotionMask | KeymapStateMask |
			ExposureMask | VisibilityChangeMask |
			StructureNotifyMask |
			SubstructureNotifyMask | SubstructureRedirectMask |
			FocusChangeMask | PropertyChangeMask |
			ColormapChangeMask | OwnerGrabButtonMask;
	XChangeWindowAttributes(x11_display, x11_window, CWEventMask, &new_attr);

	XISetMask(xinput_state.all_mask_data, XI_HierarchyChanged);
	XISetMask(xinput_state.all_master_mask_data, XI_DeviceChanged);
	XISetMask(xinput_state.all_master_mask_data, XI_RawMotion);
	// Touch events are asked for only when a touch device is known, so touch_device_ids must be
	// filled before this step.
	if (!xinput_state.touch_device_ids.empty()) {
		XISetMask(xinput_state.all_mask_data, XI_TouchBegin);
		XISetMask(xinput_state.all_mask_data, XI_TouchUpdate);
		XISetMask(xinput_state.all_mask_data, XI_TouchEnd);
		XISetMask(xinput_state.all_mask_data, XI_TouchOwnership);
	}
	xinput_state.all_event_mask.deviceid = XIAllDevices;
	xinput_state.all_event_mask.mask_len = sizeof(xinput_state.all_mask_data);
	xinput_state.all_event_mask.mask = xinput_state.all_mask_data;
	xinput_state.all_master_event_mask.deviceid = XIAllMasterDevices;
	xinput_state.all_master_event_mask.mask_len = sizeof(xinput_state.all_master_mask_data);
	xinput_state.all_master_event_mask.mask = xinput_state.all_master_mask_data;
	XISelectEvents(x11_display, x11_window, &xinput_state.all_event_mask, 1);
	// Raw motion is delivered to root windows only, so this selection would yield none on the game
	// window.
	XISelectEvents(x11_display, DefaultRootWindow(x11_display), &xinput_state.all_master_event_mask, 1);

	XStoreName(x11_display, x11_window, "Quoven");

	wm_delete_atom = XInternAtom(x11_display, "WM_DELETE_WINDOW", True);
	wm_protocols_atom = XInternAtom(x11_display, "WM_PROTOCOLS", False);
	// With this protocol registered, closing the window arrives as a client message the game can
	// answer; without it the window manager may simply cut the connection.
	XSetWMProtocols(x11_display, x11_window, &wm_delete_atom, 1);

	ime_position = Vector2();
}

// Needs the window and the results of _open_input_method. Every failure leaves xic null after a
// warning, and start-up goes on without an input context.
void OS_X11::_create_input_context() {
	QV_REPORTS_AS("initialize"); // a step of initialize
	if (xim && xim_style) {
		xic = XCreateIC(xim, XNInputStyle, xim_style, XNClientWindow, x11_window, XNFocusWindow, x11_window, (char *)nullptr);
		unsigned long filter_mask = 0;
		// Null means success here too. A context that cannot report its filter events is destroyed
		// and treated like one that was never made.
		if (xic && XGetICValues(xic, XNFilterEvents, &filter_mask, nullptr) != nullptr) {
			WARN_PRINT("XGetICValues couldn't obtain XNFilterEvents value");
			XDestroyIC(xic);
			xic = nullptr;
		}
		if (xic) {
			// The context starts unfocused, so the input method does not take it for the active
			// one yet.
			XUnsetICFocus(xic);
		} else {
			WARN_PRINT("XCreateIC couldn't create xic");
		}
	} else {
		xic = nullptr;
		WARN_PRINT("XCreateIC couldn't create xic");
	}
}

// Fills two tables by shape. The images are kept after their cursors are made, because
// set_custom_mouse_cursor loads the theme cursor from them again when a custom one is removed.
void OS_X11::_load_cursors() {
	QV_REPORTS_AS("initialize"); // a step of initialize
	cursor_size = XcursorGetDefaultSize(x11_display);
	cursor_theme = XcursorGetTheme(x11_display);
	if (!cursor_theme) {
		print_verbose("XcursorGetTheme could not get cursor theme");
		// From here cursor_theme may point at a literal, so it must not be freed.
		cursor_theme = "default";
	}

	for (int i = 0; i < CURSOR_MAX; i++) {
		cursors[i] = None;
		cursor_images[i] = nullptr;
	}
	current_cursor = CURSOR_ARROW;

	for (int i = 0; i < CURSOR_MAX; i++) {
		// The shape's number picks the name, so cursor_file has to follow the order of
		// CursorShape. A shape the theme lacks keeps None, and set_cursor_shape then shows the
		// arrow if there is one.
		cursor_images[i] = XcursorLibraryLoadImage(cursor_file[i], cursor_theme, cursor_size);
		if (cursor_images[i]) {
			cursors[i] = XcursorImageLoadCursor(x11_display, cursor_images[i]);
		} else {
			print_verbose(String("Failed loading custom cursor: ") + cursor_file[i]);
		}
	}

	// A 1x1 cursor whose mask shows nothing.
	Pixmap cursormask = XCreatePixmap(x11_display, RootWindow(x11_display, DefaultScreen(x11_display)), 1, 1, 1);
	XGCValues xgc;
	// A new pixmap has undefined contents; GXclear makes the fill write 0 whatever the foreground
	// colour is, so the mask hides its only pixel.
	xgc.function = GXclear;
	GC gc = XCreateGC(x11_display, cursormask, GCFunction, &xgc);
	XFillRectangle(x11_display, cursormask, gc, 0, 0, 1, 1);
	// The colours do not matter, as no pixel is shown, but XCreatePixmapCursor needs both.
	XColor col = {};
	null_cursor = XCreatePixmapCursor(x11_display, cursormask, cursormask, &col, &col, 0, 0);
	// The pixmap may go as soon as the cursor exists; the server does not need it for the cursor
	// any more.
	XFreePixmap(x11_display, cursormask);
	XFreeGC(x11_display, gc);
	if (null_cursor == None) {
		ERR_PRINT("FAILED CREATING CURSOR");
	}
}

// A drag source looks for XdndAware on the window under the pointer and reads the highest protocol
// version supported from it. Without the property, sources do not offer their data here.
void OS_X11::_announce_drag_and_drop() {
	Atom xdnd_aware = XInternAtom(x11_display, "XdndAware", False);
	// An Atom variable holds this plain number because the protocol gives the property the type
	// ATOM, and because an Atom has the size of the long that format 32 expects.
	Atom xdnd_version = 5;
	XChangeProperty(x11_display, x11_window, xdnd_aware, XA_ATOM, 32, PropModeReplace, (unsigned char *)&xdnd_version, 1);

	dnd_enter_atom = XInternAtom(x11_display, "XdndEnter", False);
	dnd_position_atom = XInternAtom(x11_display, "XdndPosition", False);
	dnd_status_atom = XInternAtom(x11_display, "XdndStatus", False);
	dnd_action_copy_atom = XInternAtom(x11_display, "XdndActionCopy", False);
	dnd_drop_atom = XInternAtom(x11_display, "XdndDrop", False);
	dnd_finished_atom = XInternAtom(x11_display, "XdndFinished", False);
	dnd_selection_atom = XInternAtom(x11_display, "XdndSelection", False);
	// No drag has offered a type yet.
	dnd_requested_type = None;
}
