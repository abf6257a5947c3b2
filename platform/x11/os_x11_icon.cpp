// The window icon: "_NET_WM_ICON" written from an RGBA8 copy of the image,
// halved until the server accepts a property that large.

#include "platform/x11/os_x11.h"

#include "core/classes/image.h"

#include <X11/Xatom.h>

static bool g_set_icon_error = false;

static int set_icon_errorhandler(Display *p_display, XErrorEvent *p_event) {
	g_set_icon_error = true;
	return 0;
}

// The property's items: width, height, then ARGB pixels from the top row.
static Vector<long> _icon_property(const Ref<Image> &p_image) {
	const int w = p_image->get_width();
	const int h = p_image->get_height();
	Vector<long> pd;
	pd.resize(2 + w * h);
	pd.write[0] = w;
	pd.write[1] = h;
	if (w * h == 0) {
		return pd; // an image without pixels: its size alone
	}
	PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	long *wr = &pd.write[2];
	const uint8_t *pr = r.ptr();
	for (int i = 0; i < w * h; i++) {
		long v = 0;
		//    A             R             G            B
		v |= pr[3] << 24 | pr[0] << 16 | pr[1] << 8 | pr[2];
		*wr++ = v;
		pr += 4;
	}
	return pd;
}

void OS_X11::set_icon(const Ref<Image> &p_icon) {
	int (*old_handler)(Display *, XErrorEvent *) = XSetErrorHandler(&set_icon_errorhandler);
	const Atom net_wm_icon = XInternAtom(x11_display, "_NET_WM_ICON", False);

	if (!p_icon.is_valid()) {
		XDeleteProperty(x11_display, x11_window, net_wm_icon);
		XFlush(x11_display);
		XSetErrorHandler(old_handler);
		return;
	}

	Ref<Image> img = p_icon->duplicate();
	// Compressed data is smaller than its pixels: it would be read past its end.
	if (img->is_compressed()) {
		ERR_PRINT("Unable to set icon.");
		XSetErrorHandler(old_handler);
		return;
	}
	img->convert(Image::FORMAT_RGBA8);

	while (true) {
		int w = img->get_width();
		int h = img->get_height();
		if (g_set_icon_error) {
			g_set_icon_error = false;
			WARN_PRINT("Icon too large, attempting to resize icon.");
			int new_width, new_height;
			if (w > h) {
				new_width = w / 2;
				new_height = h * new_width / w;
			} else {
				new_height = h / 2;
				new_width = w * new_height / h;
			}
			if (new_width == 0 || new_height == 0) {
				ERR_PRINT("Unable to set icon.");
				break;
			}
			img->resize(new_width, new_height, Image::INTERPOLATE_CUBIC);
			w = new_width;
			h = new_height;
		}
		// A request past the server's limit is not refused by Xlib: it goes
		// out with a wrong length and its pixels are read as further
		// requests, so the limit is checked here rather than left to an
		// error that may not come. The property request's header is 6 units.
		long max_units = XExtendedMaxRequestSize(x11_display);
		if (max_units == 0) {
			max_units = XMaxRequestSize(x11_display);
		}
		if (long(2) + long(w) * long(h) + 6 > max_units) {
			g_set_icon_error = true;
			continue;
		}
		const Vector<long> pd = _icon_property(img);
		XChangeProperty(x11_display, x11_window, net_wm_icon, XA_CARDINAL, 32, PropModeReplace, (const unsigned char *)pd.ptr(), pd.size());
		// Errors of the write reach the handler before it goes.
		XSync(x11_display, False);
		if (!g_set_icon_error) {
			break;
		}
	}
	XFlush(x11_display);
	XSetErrorHandler(old_handler);
}
