// The XInput2 device scan: touch devices, and the value ranges of the
// pressure, tilt and absolute position axes of pens and tablets.

#include "platform/x11/os_x11.h"

#include "core/string/print_string.h"

// The absolute valuator ranges the scan reads from one device.
struct DeviceAxes {
	Vector2 range[5]; // x, y, pressure, tilt x, tilt y: (min, max), (0, 0) when absent
	int resolution[2] = {}; // of x and y
	bool absolute = false;
	bool direct_touch = false;
};

// Folds the device's class list into one record in a single pass; refresh_device_info() files the
// result under the device id.
static DeviceAxes _scan_classes(const XIDeviceInfo &p_device) {
	DeviceAxes axes;
	for (int j = 0; j < p_device.num_classes; j++) {
		if (p_device.classes[j]->type == XITouchClass && ((XITouchClassInfo *)p_device.classes[j])->mode == XIDirectTouch) {
			axes.direct_touch = true;
		} else if (p_device.classes[j]->type == XIValuatorClass) {
			const XIValuatorClassInfo *valuator = (const XIValuatorClassInfo *)p_device.classes[j];
			// The number is used as an index into the five ranges, so anything outside 0 to 4 has
			// to be dropped before the assignment below.
			if (valuator->mode != XIModeAbsolute || valuator->number < 0 || valuator->number > 4) {
				continue;
			}
			axes.range[valuator->number] = Vector2(valuator->min, valuator->max);
			// Only x or y makes the device absolute: a device whose sole absolute valuator is 2
			// keeps its pressure range but gets no motion scale.
			if (valuator->number < 2) {
				axes.resolution[valuator->number] = valuator->resolution;
				axes.absolute = true;
			}
		}
	}
	return axes;
}

bool OS_X11::refresh_device_info() {
	print_verbose("XInput: Refreshing devices.");
	int event_base, error_base;
	int opcode = 0;
	if (!XQueryExtension(x11_display, "XInputExtension", &opcode, &event_base, &error_base)) {
		print_verbose("XInput extension not available. Please upgrade your distribution.");
		return false;
	}
	xinput_state.xinput_opcode = opcode;

	int xi_major_query = 2;
	int xi_minor_query = 2;
	// The two numbers go in as the version asked for and come back as the server's, which the
	// check and messages below use.
	if (XIQueryVersion(x11_display, &xi_major_query, &xi_minor_query) != Success) {
		print_verbose(vformat("XInput 2 not available (server supports %d.%d).", xi_major_query, xi_minor_query));
		xinput_state.xinput_opcode = 0;
		return false;
	}
	// An older server only costs touch input: the scan still runs, for the pen and tablet ranges.
	if (xi_major_query < 2 || (xi_major_query == 2 && xi_minor_query < 2)) {
		print_verbose(vformat("XInput %d.%d not available (server supports %d.%d). Touch input unavailable.", 2, 2, xi_major_query, xi_minor_query));
	}

	// A rescan starts from empty lists: ids are appended below, so a device would otherwise be
	// listed twice, and one since removed would stay.
	xinput_state.absolute_device_scale.clear();
	xinput_state.touch_device_ids.resize(0);

	int dev_count;
	XIDeviceInfo *info = XIQueryDevice(x11_display, XIAllDevices, &dev_count);
	for (int i = 0; i < dev_count; i++) {
		const XIDeviceInfo *dev = &info[i];
		// A floating slave has no master pointer to stand for it, so it is scanned itself;
		// attached slaves are passed over.
		if (!dev->enabled || !(dev->use == XIMasterPointer || dev->use == XIFloatingSlave)) {
			continue;
		}
		DeviceAxes axes = _scan_classes(*dev);
		if (axes.direct_touch) {
			xinput_state.touch_device_ids.push_back(dev->deviceid);
			print_verbose("XInput: Using touch device: " + String(dev->name));
		}
		if (axes.absolute) {
			// The mere presence of an entry makes handle_raw_motion() take differences between
			// positions instead of using the values as relative motion. A resolution of 5000 gives
			// a scale of 10000 / 5000 = 2.
			xinput_state.absolute_device_scale[dev->deviceid] = XInputState::absolute_scale(axes.range, axes.resolution);
			print_verbose("XInput: Absolute pointing device: " + String(dev->name));
		}
		xinput_state.pen_pressure = 0;
		// Stored even when (0, 0), so that a rescan overwrites the range of an axis the device no
		// longer reports.
		xinput_state.pressure_ranges[dev->deviceid] = axes.range[2];
		xinput_state.tilt_x_ranges[dev->deviceid] = axes.range[3];
		xinput_state.tilt_y_ranges[dev->deviceid] = axes.range[4];
	}
	XIFreeDeviceInfo(info);
	if (xinput_state.touch_device_ids.empty()) {
		print_verbose("XInput: No touch devices found.");
	}
	return true;
}
