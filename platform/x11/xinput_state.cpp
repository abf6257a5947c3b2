#include "platform/x11/xinput_state.h"

#include "core/base/memory.h"

#include <cmath>
#include <cstring>

// A range of (0, 0) means the device does not report the axis. An empty
// range (minimum equal to maximum) is refused too: placing a value in it
// divides by zero, and pressure and tilt would be infinite or NaN.
static bool _range_of(const Map<int, Vector2> &p_ranges, int p_device, Vector2 &r_range) {
	const Map<int, Vector2>::Element *e = p_ranges.find(p_device);
	if (!e || e->value() == Vector2() || e->value().x == e->value().y) {
		return false;
	}
	r_range = e->value();
	return true;
}

void XInputState::handle_raw_motion(const XIRawEvent *p_event) {
	if (p_event->valuators.mask_len == 0) {
		return;
	}
	const unsigned char mask = p_event->valuators.mask[0];
	const double *values = p_event->raw_values;
	double axis[5] = {}; // the valuators 0 to 4 the event carries, 0 for the others
	for (int i = 0; i < 5; i++) {
		if (mask & (1 << i)) {
			axis[i] = *values++;
		}
	}

	Vector2 range;
	if ((mask & (1 << 2)) && _range_of(pressure_ranges, p_event->deviceid, range)) {
		pen_pressure = (axis[2] - range.x) / (range.y - range.x);
		pen_pressure_valid = true;
	}
	if ((mask & (1 << 3)) && _range_of(tilt_x_ranges, p_event->deviceid, range)) {
		pen_tilt.x = 2 * (axis[3] - range.x) / (range.y - range.x) - 1;
	}
	if ((mask & (1 << 4)) && _range_of(tilt_y_ranges, p_event->deviceid, range)) {
		pen_tilt.y = 2 * (axis[4] - range.x) / (range.y - range.x) - 1;
	}

	const Vector2 pos(axis[0], axis[1]);
	// The server repeats a raw event for every grab it passes; count it once.
	if (p_event->time == last_raw_motion_time && pos == raw_relative_motion) {
		return;
	}
	previous_raw_position = raw_position;
	raw_position = pos;
	const Map<int, Vector2>::Element *scale = absolute_device_scale.find(p_event->deviceid);
	if (scale) {
		raw_relative_motion += (raw_position - previous_raw_position) * scale->value();
	} else {
		raw_relative_motion = raw_position;
	}
	last_raw_motion_time = p_event->time;
}

Ref<InputEvent> XInputState::handle_touch(int p_evtype, int p_id, const Vector2 &p_pos) {
	Map<int, Vector2>::Element *touch = active_touches.find(p_id);
	if (p_evtype == XI_TouchBegin || p_evtype == XI_TouchEnd) {
		const bool pressed = p_evtype == XI_TouchBegin;
		if ((touch != nullptr) == pressed) {
			return Ref<InputEvent>(); // a second begin, or the end of an unknown touch
		}
		if (pressed) {
			active_touches.insert(p_id, p_pos);
			if (active_touches.size() == 1) {
				touch_motion_filter = p_pos;
			}
		} else {
			active_touches.erase(touch);
		}
		Ref<InputEventScreenTouch> event;
		event.instance();
		event->set_index(p_id);
		event->set_position(p_pos);
		event->set_pressed(pressed);
		return event;
	}
	if (p_evtype != XI_TouchUpdate || !touch || touch->value() == p_pos) {
		return Ref<InputEvent>();
	}
	Ref<InputEventScreenDrag> event;
	event.instance();
	event->set_index(p_id);
	event->set_position(p_pos);
	event->set_relative(p_pos - touch->value());
	touch->value() = p_pos;
	return event;
}

Vector2 XInputState::absolute_scale(const Vector2 p_range[2], const int p_resolution[2]) {
	Vector2 scale(1, 1);
	for (int a = 0; a < 2; a++) {
		// No resolution given: ten times the range, truncated (in floating
		// point, as a wide range need not fit an int).
		const double resolution = p_resolution[a] > 0 ? double(p_resolution[a]) : std::trunc((double(p_range[a].y) - double(p_range[a].x)) * 10);
		// An axis without resolution or range (one under a tenth long)
		// gives 0, and a scale of 10000 / 0 would make every motion of the
		// device infinite (NaN where it stays still): such an axis moves
		// unscaled, at scale 1.
		if (resolution != 0) {
			scale[a] = real_t(10000.0 / resolution);
		}
	}
	return scale;
}

Vector<Ref<InputEvent>> XInputState::release_touches() {
	Vector<Ref<InputEvent>> released;
	for (Map<int, Vector2>::Element *e = active_touches.front(); e; e = e->next()) {
		Ref<InputEventScreenTouch> event;
		event.instance();
		event->set_index(e->key());
		event->set_position(e->value());
		event->set_pressed(false);
		released.push_back(event);
	}
	active_touches.clear();
	return released;
}

static int _count_bits(const unsigned char *p_mask, int p_len) {
	int count = 0;
	for (int i = 0; i < p_len * 8; i++) {
		count += XIMaskIsSet(p_mask, i) ? 1 : 0;
	}
	return count;
}

void *XInputState::copy_event_data(int p_evtype, const void *p_data) {
	switch (p_evtype) {
		case XI_RawMotion: {
			// The event, its mask, then the values and the raw values.
			const XIRawEvent *raw = static_cast<const XIRawEvent *>(p_data);
			const int mask_len = raw->valuators.mask_len;
			const int count = _count_bits(raw->valuators.mask, mask_len);
			const size_t mask_bytes = (size_t(mask_len) + 7) & ~size_t(7);
			uint8_t *block = (uint8_t *)Memory::alloc_static(sizeof(XIRawEvent) + mask_bytes + 2 * count * sizeof(double));
			XIRawEvent *copy = (XIRawEvent *)block;
			*copy = *raw;
			copy->valuators.mask = block + sizeof(XIRawEvent);
			copy->valuators.values = (double *)(copy->valuators.mask + mask_bytes);
			copy->raw_values = copy->valuators.values + count;
			memcpy(copy->valuators.mask, raw->valuators.mask, mask_len);
			memcpy(copy->valuators.values, raw->valuators.values, count * sizeof(double));
			memcpy(copy->raw_values, raw->raw_values, count * sizeof(double));
			return copy;
		}
		case XI_TouchBegin:
		case XI_TouchUpdate:
		case XI_TouchEnd: {
			// Touch handling reads the id and the position only.
			XIDeviceEvent *copy = (XIDeviceEvent *)Memory::alloc_static(sizeof(XIDeviceEvent));
			*copy = *static_cast<const XIDeviceEvent *>(p_data);
			copy->buttons = XIButtonState();
			copy->valuators = XIValuatorState();
			copy->mods = XIModifierState();
			copy->group = XIGroupState();
			return copy;
		}
		case XI_DeviceChanged:
		case XI_HierarchyChanged: {
			// A rescan follows; only the type is read.
			XIEvent *copy = (XIEvent *)Memory::alloc_static(sizeof(XIEvent));
			*copy = *static_cast<const XIEvent *>(p_data);
			return copy;
		}
		default:
			return nullptr;
	}
}

void XInputState::free_event_data(void *p_copy) {
	if (p_copy) {
		Memory::free_static(p_copy);
	}
}
