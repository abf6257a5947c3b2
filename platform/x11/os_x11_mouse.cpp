// Mouse modes with their pointer grabs, warping, the pointer position, and
// the cursor of each shape: theme cursors and custom ones made from a
// texture.

#include "platform/x11/os_x11.h"

#include "core/classes/image.h"
#include "core/os/input_default.h"
#include "scene/resources/texture_atlas.h"

void OS_X11::_define_cursor_for_mode() {
	if (mouse_mode == MOUSE_MODE_VISIBLE || mouse_mode == MOUSE_MODE_CONFINED) {
		XDefineCursor(x11_display, x11_window, cursors[current_cursor]);
	} else {
		XDefineCursor(x11_display, x11_window, null_cursor);
	}
}

// Raw motion still queued belongs to the old mode; it stops at the first
// other XInput2 event, which may depend on it.
void OS_X11::_drop_queued_raw_motion() {
	MutexLock lock(events_mutex);
	for (unsigned i = 0; i < polled_events.size();) {
		XEvent &event = polled_events[i];
		if (event.type != GenericEvent || event.xcookie.extension != xinput_state.xinput_opcode) {
			i++;
			continue;
		}
		if (event.xcookie.evtype != XI_RawMotion) {
			break;
		}
		XInputState::free_event_data(event.xcookie.data);
		polled_events.remove(i);
	}
	xinput_state.raw_relative_motion = Vector2();
}

void OS_X11::_grab_pointer() {
	QV_REPORTS_AS("set_mouse_mode"); // a step of set_mouse_mode
	if (XGrabPointer(x11_display, x11_window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, x11_window, None, CurrentTime) != GrabSuccess) {
		ERR_PRINT("NO GRAB");
	}
}

void OS_X11::set_mouse_mode(MouseMode p_mode) {
	if (p_mode == mouse_mode) {
		return;
	}
	if (mouse_mode == MOUSE_MODE_CAPTURED || mouse_mode == MOUSE_MODE_CONFINED) {
		XUngrabPointer(x11_display, CurrentTime);
	}
	mouse_mode = p_mode;
	_define_cursor_for_mode();

	if (mouse_mode == MOUSE_MODE_VISIBLE || mouse_mode == MOUSE_MODE_HIDDEN) {
		warp_pending = false;
	} else {
		_drop_queued_raw_motion();
		_grab_pointer();
		if (mouse_mode == MOUSE_MODE_CAPTURED) {
			capture_center = Vector2i(current_video_mode.width / 2, current_video_mode.height / 2);
			XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, capture_center.x, capture_center.y);
			input->set_mouse_position(Point2(capture_center.x, capture_center.y));
		}
	}
	XFlush(x11_display);
}

void OS_X11::warp_mouse_position(const Point2 &p_to) {
	if (mouse_mode == MOUSE_MODE_CAPTURED) {
		last_mouse_position = p_to; // the pointer stays at the centre
	} else {
		XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, int(p_to.x), int(p_to.y));
	}
}

void OS_X11::update_real_mouse_position() {
	Window root_return, child_return;
	int root_x, root_y, win_x, win_y;
	unsigned int mask_return;
	const Bool xquerypointer_result = XQueryPointer(x11_display, x11_window, &root_return, &child_return, &root_x, &root_y, &win_x, &win_y, &mask_return);
	if (xquerypointer_result && win_x > 0 && win_y > 0 && win_x <= current_video_mode.width && win_y <= current_video_mode.height) {
		last_mouse_position = Vector2(win_x, win_y);
		last_mouse_position_valid = true;
		input->set_mouse_position(last_mouse_position);
	}
}

void OS_X11::set_cursor_shape(CursorShape p_shape) {
	ERR_FAIL_INDEX(p_shape, CURSOR_MAX);
	if (p_shape == current_cursor) {
		return;
	}
	if (mouse_mode == MOUSE_MODE_VISIBLE || mouse_mode == MOUSE_MODE_CONFINED) {
		if (cursors[p_shape] != None) {
			XDefineCursor(x11_display, x11_window, cursors[p_shape]);
		} else if (cursors[CURSOR_ARROW] != None) {
			XDefineCursor(x11_display, x11_window, cursors[CURSOR_ARROW]);
		}
	}
	current_cursor = p_shape;
}

// Where a custom cursor's pixels come from.
struct CursorSource {
	Ref<Texture> texture; // whose image is read
	Size2 size; // the cursor's size
	Vector2 offset; // of the first pixel in the image
	Size2 limit; // an atlas clamps reads to its texture; (0, 0) otherwise
};

static CursorSource _cursor_source(const Ref<Resource> &p_cursor) {
	CursorSource source;
	Ref<Texture> texture = p_cursor;
	Ref<AtlasTexture> atlas = p_cursor;
	Ref<Image> image;
	if (texture.is_valid()) {
		image = texture->get_data();
	}
	if (!image.is_valid() && atlas.is_valid()) {
		texture = atlas->get_atlas();
		source.limit = Size2(texture.is_valid() ? texture->get_width() : 0, texture.is_valid() ? texture->get_height() : 0);
		source.offset = atlas->get_region().position;
		source.size = atlas->get_region().size;
	} else if (image.is_valid()) {
		source.size = Size2(texture->get_width(), texture->get_height());
	}
	source.texture = texture;
	return source;
}

void OS_X11::set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) {
	// The shape indexes the cursor tables: one without a cursor would read
	// and write past them.
	ERR_FAIL_INDEX(p_shape, CURSOR_MAX);
	if (!p_cursor.is_valid()) {
		if (cursor_images[p_shape] != nullptr) {
			if (cursors[p_shape] != None) {
				XFreeCursor(x11_display, cursors[p_shape]);
			}
			cursors[p_shape] = XcursorImageLoadCursor(x11_display, cursor_images[p_shape]);
		}
		const CursorShape c = current_cursor;
		current_cursor = CURSOR_MAX;
		set_cursor_shape(c);
		custom_cursor_cache.erase(p_shape);
		return;
	}

	Map<CursorShape, Vector<Variant>>::Element *cached = custom_cursor_cache.find(p_shape);
	if (cached) {
		if (cached->value()[0] == Variant(p_cursor) && cached->value()[1] == Variant(p_hotspot)) {
			set_cursor_shape(p_shape);
			return;
		}
		custom_cursor_cache.erase(cached);
	}

	const CursorSource source = _cursor_source(p_cursor);
	const Ref<Texture> texture = source.texture;
	ERR_FAIL_COND(!texture.is_valid());
	ERR_FAIL_COND(p_hotspot.x < 0 || p_hotspot.y < 0);
	const Size2 texture_size = source.size;
	ERR_FAIL_COND(texture_size.width > 256 || texture_size.height > 256);
	ERR_FAIL_COND(p_hotspot.x > texture_size.width || p_hotspot.y > texture_size.height);
	Ref<Image> image = texture->get_data();
	ERR_FAIL_COND(!image.is_valid());

	const int width = int(texture_size.width);
	const int height = int(texture_size.height);
	XcursorImage *cursor_image = XcursorImageCreate(width, height);
	cursor_image->version = 1;
	cursor_image->xhot = unsigned(p_hotspot.x);
	cursor_image->yhot = unsigned(p_hotspot.y);
	image->lock();
	for (int index = 0; index < width * height; index++) {
		// The region's place is added before the sum is made whole: made
		// whole on its own first, a place between pixels left of the atlas
		// moved the whole picture by a column.
		int row = int(float(index / width) + source.offset.y);
		int column = int(float(index % width) + source.offset.x);
		if (source.limit != Size2()) {
			column = MIN(column, int(source.limit.width) - 1);
			row = MIN(row, int(source.limit.height) - 1);
		}
		cursor_image->pixels[index] = image->get_pixel(column, row).to_argb32();
	}
	image->unlock();

	if (cursors[p_shape] != None) {
		XFreeCursor(x11_display, cursors[p_shape]);
	}
	cursors[p_shape] = XcursorImageLoadCursor(x11_display, cursor_image);
	Vector<Variant> params;
	params.push_back(p_cursor);
	params.push_back(p_hotspot);
	custom_cursor_cache.insert(p_shape, params);

	if (p_shape == current_cursor && (mouse_mode == MOUSE_MODE_VISIBLE || mouse_mode == MOUSE_MODE_CONFINED)) {
		XDefineCursor(x11_display, x11_window, cursors[p_shape]);
	}
	XcursorImageDestroy(cursor_image);
}
