#ifndef QV_XINPUT_STATE_H
#define QV_XINPUT_STATE_H

// XInputState: what the X11 platform keeps of the XInput2 devices: the
// touch devices, the value ranges of pen and absolute pointer axes, the
// active touches, the pen's pressure and tilt of the current batch and the
// raw relative motion of captured mouse mode; with the handling of raw
// motion and touch events.
//
// The data of an XInput2 event lives in Xlib's cookie store only until the
// connection's next read, which the X event thread does; copy_event_data
// makes a copy the event thread hands over with the event, and every copy
// is freed with free_event_data once handled or dropped.
//
// Main thread only, apart from copy_event_data (any thread).

#include "core/math/vector2.h"
#include "core/os/input_event.h"
#include "core/templates/map.h"
#include "core/templates/vector.h"

#include <X11/Xlib.h>
#include <atomic>
#include <X11/extensions/XInput2.h>
#undef CursorShape // X.h's query constant; the engine names a type so

struct XInputState {
	// Major opcode of XInputExtension; 0 when XInput2 is unusable. The event
	// thread reads it to recognise the events whose data it copies.
	std::atomic<int> xinput_opcode{ 0 };
	Vector<int> touch_device_ids; // direct-touch devices
	Map<int, Vector2> absolute_device_scale; // device to motion multiplier of absolute pointers
	Map<int, Vector2> pressure_ranges; // device to (min, max); (0, 0) when the device has none
	Map<int, Vector2> tilt_x_ranges;
	Map<int, Vector2> tilt_y_ranges;
	Map<int, Vector2> active_touches; // touch id to last position, ascending by id
	double pen_pressure = 0; // 0 to 1
	bool pen_pressure_valid = false; // a pressure was read in this batch
	Vector2 pen_tilt; // -1 to 1 per axis
	Vector2 touch_motion_filter = Vector2(1e10, 1e10); // where the first touch began, else far away
	Vector2 raw_relative_motion; // gathered since the last pointer motion event
	Vector2 raw_position;
	Vector2 previous_raw_position;
	::Time last_raw_motion_time = 0;

	unsigned char all_mask_data[4] = {}; // event bits selected for every device
	unsigned char all_master_mask_data[4] = {}; // event bits selected on the root for master devices
	XIEventMask all_event_mask = {};
	XIEventMask all_master_event_mask = {};

	// Gathers pressure, tilt and relative motion from one raw motion event.
	void handle_raw_motion(const XIRawEvent *p_event);
	// The input event a touch begin, update or end makes (null: none).
	Ref<InputEvent> handle_touch(int p_evtype, int p_id, const Vector2 &p_pos);
	// The motion multiplier of an absolute pointer from the (min, max) ranges
	// and resolutions of its X and Y valuators.
	static Vector2 absolute_scale(const Vector2 p_range[2], const int p_resolution[2]);
	// The releases of every active touch, in ascending id order; empties the table.
	Vector<Ref<InputEvent>> release_touches();

	// A copy of the event data of an XInput2 cookie in one block, or null
	// for an event type the platform does not handle.
	static void *copy_event_data(int p_evtype, const void *p_data);
	static void free_event_data(void *p_copy);
};

#endif // QV_XINPUT_STATE_H
