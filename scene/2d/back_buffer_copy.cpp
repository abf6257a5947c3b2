/*
 * Keeps a copy mode and a local rectangle and sends them to the server as one back buffer request
 * whenever either is set.
 */
#include "scene/2d/back_buffer_copy.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

BackBufferCopy::BackBufferCopy() {
	// Sends the default request at once, so the server agrees with the fields before any setter
	// runs.
	_update_copy_mode();
}

void BackBufferCopy::_update_copy_mode() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	switch (copy_mode) {
		case COPY_MODE_DISABLED:
			rs->canvas_item_set_copy_to_backbuffer(get_canvas_item(), false, Rect2());
			break;
		case COPY_MODE_RECT:
			rs->canvas_item_set_copy_to_backbuffer(get_canvas_item(), true, rect);
			break;
		// The whole viewport is expressed as an enabled copy with a default Rect2. A default
		// rectangle in COPY_MODE_RECT therefore produces the very same request.
		case COPY_MODE_VIEWPORT:
			rs->canvas_item_set_copy_to_backbuffer(get_canvas_item(), true, Rect2());
			break;
	}
}

// In the other modes the rectangle is only stored, and takes effect once the mode becomes
// COPY_MODE_RECT.
void BackBufferCopy::set_rect(const Rect2 &p_rect) {
	rect = p_rect;
	_update_copy_mode();
}

// A mode outside the three is kept as given: it sends nothing, and the
// request last sent stays in force.
void BackBufferCopy::set_copy_mode(CopyMode p_mode) {
	copy_mode = p_mode;
	_update_copy_mode();
}

void BackBufferCopy::_bind_methods() {
	ClassDB::bind_method("set_rect", &BackBufferCopy::set_rect);
	ClassDB::bind_method("get_rect", &BackBufferCopy::get_rect);
	ClassDB::bind_method("set_copy_mode", &BackBufferCopy::set_copy_mode);
	ClassDB::bind_method("get_copy_mode", &BackBufferCopy::get_copy_mode);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "copy_mode", PROPERTY_HINT_ENUM, "Disabled,Rect,Viewport"), "set_copy_mode", "get_copy_mode");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "rect"), "set_rect", "get_rect");
	BIND_CONSTANT(COPY_MODE_DISABLED);
	BIND_CONSTANT(COPY_MODE_RECT);
	BIND_CONSTANT(COPY_MODE_VIEWPORT);
}
