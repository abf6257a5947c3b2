// Screens: the Xinerama screens of the display, their rectangles and pixel
// density, the screen that holds the window and moving it to another.

#include "platform/x11/os_x11.h"

#include <X11/extensions/Xinerama.h>

// The Xinerama screens; null (count 0) without the extension. Free with XFree.
static XineramaScreenInfo *_query_screens(Display *p_display, int &r_count) {
	r_count = 0;
	int event_base, error_base;
	if (!XineramaQueryExtension(p_display, &event_base, &error_base)) {
		return nullptr;
	}
	return XineramaQueryScreens(p_display, &r_count);
}

// The rectangle of a screen; false outside the list.
static bool _screen_rect(Display *p_display, int p_screen, XineramaScreenInfo &r_info) {
	int count;
	XineramaScreenInfo *xsi = _query_screens(p_display, count);
	const bool found = xsi && p_screen >= 0 && p_screen < count;
	if (found) {
		r_info = xsi[p_screen];
	}
	if (xsi) {
		XFree(xsi);
	}
	return found;
}

int OS_X11::get_screen_count() const {
	int count;
	XineramaScreenInfo *xsi = _query_screens(x11_display, count);
	if (xsi) {
		XFree(xsi);
	}
	return count;
}

int OS_X11::get_current_screen() const {
	int x, y;
	Window child;
	XTranslateCoordinates(x11_display, x11_window, DefaultRootWindow(x11_display), 0, 0, &x, &y, &child);
	const int count = get_screen_count();
	for (int i = 0; i < count; i++) {
		const Point2 pos = get_screen_position(i);
		const Size2 size = get_screen_size(i);
		const int px = int(pos.x), py = int(pos.y), sw = int(size.width), sh = int(size.height);
		if (x >= px && x < px + sw && y >= py && y < py + sh) {
			return i;
		}
	}
	return 0;
}

void OS_X11::set_current_screen(int p_screen) {
	if (p_screen < -1 || p_screen >= get_screen_count()) {
		return;
	}
	if (current_video_mode.fullscreen) {
		const Point2 position = get_screen_position(p_screen);
		const Size2 size = get_screen_size(p_screen);
		XMoveResizeWindow(x11_display, x11_window, int(position.x), int(position.y), int(size.x), int(size.y));
	} else if (p_screen != get_current_screen()) {
		const Point2 position = get_screen_position(p_screen);
		XMoveWindow(x11_display, x11_window, int(position.x), int(position.y));
	}
}

Point2 OS_X11::get_screen_position(int p_screen) const {
	if (p_screen == -1) {
		p_screen = get_current_screen();
	}
	XineramaScreenInfo info;
	if (!_screen_rect(x11_display, p_screen, info)) {
		return Point2();
	}
	return Point2(info.x_org, info.y_org);
}

Size2 OS_X11::get_screen_size(int p_screen) const {
	if (p_screen == -1) {
		p_screen = get_current_screen();
	}
	XineramaScreenInfo info;
	if (!_screen_rect(x11_display, p_screen, info)) {
		return Size2();
	}
	return Size2(info.width, info.height);
}

// The mean of both axes' density; 0 where a physical size is unknown.
static double _dpi_of(const Size2 &p_pixels, int p_mm_width, int p_mm_height) {
	const double xdpi = p_mm_width ? p_pixels.width / double(p_mm_width) * 25.4 : 0;
	const double ydpi = p_mm_height ? p_pixels.height / double(p_mm_height) * 25.4 : 0;
	if (xdpi && ydpi) {
		return (xdpi + ydpi) * 0.5;
	}
	return xdpi ? xdpi : ydpi; // 0 when both are unknown
}

int OS_X11::get_screen_dpi(int p_screen) const {
	if (p_screen == -1) {
		p_screen = get_current_screen();
	}
	ERR_FAIL_INDEX_V(p_screen, get_screen_count(), 0);
	const Size2 sc = get_screen_size(p_screen);

	if (xrandr_present) {
		if (monitors_get_fn) {
			int count = 0;
			XRRMonitorInfo *monitors = monitors_get_fn(x11_display, x11_window, true, &count);
			if (p_screen < count) {
				const double dpi = _dpi_of(sc, monitors[p_screen].mwidth, monitors[p_screen].mheight);
				monitors_free_fn(monitors);
				// A monitor without a physical size gives no density here.
				if (dpi > 0) {
					return int(dpi);
				}
			} else if (monitors) {
				monitors_free_fn(monitors);
			}
		} else if (p_screen == 0) {
			int count = 0;
			XRRScreenSize *sizes = XRRSizes(x11_display, 0, &count);
			if (sizes && count > 0) {
				const double dpi = _dpi_of(sc, sizes[0].mwidth, sizes[0].mheight);
				if (dpi > 0) {
					return int(dpi);
				}
			}
		}
	}

	// The X screen numbered like the Xinerama screen; a Xinerama display
	// shows one X screen for all, whose own density then stands for each.
	double dpi;
	if (p_screen < ScreenCount(x11_display)) {
		dpi = _dpi_of(sc, DisplayWidthMM(x11_display, p_screen), DisplayHeightMM(x11_display, p_screen));
	} else {
		const int s = DefaultScreen(x11_display);
		dpi = _dpi_of(Size2(DisplayWidth(x11_display, s), DisplayHeight(x11_display, s)), DisplayWidthMM(x11_display, s), DisplayHeightMM(x11_display, s));
	}
	return dpi > 0 ? int(dpi) : 96;
}
