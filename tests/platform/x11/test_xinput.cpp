// XInput2 touch and pen: synthesized touch and raw-motion events through
// the handling the pump calls, pen pressure and tilt in the pointer motion
// of the same batch, and the device scan on the test's X server, rerun when
// the device hierarchy changes.

#include "tests/platform/x11/print_capture.h"
#include "tests/platform/x11/x11_test_support.h"

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

// "begin|update|end <id> <x>,<y>" per event, in order.
std::vector<std::string> describe(const std::vector<Ref<InputEvent>> &p_events) {
	std::vector<std::string> out;
	for (const Ref<InputEvent> &e : p_events) {
		char line[96];
		if (const InputEventScreenTouch *t = Object::cast_to<InputEventScreenTouch>(e.ptr())) {
			snprintf(line, sizeof(line), "%s %d %g,%g", t->is_pressed() ? "press" : "release", t->get_index(), t->get_position().x, t->get_position().y);
		} else if (const InputEventScreenDrag *d = Object::cast_to<InputEventScreenDrag>(e.ptr())) {
			snprintf(line, sizeof(line), "drag %d %g,%g by %g,%g", d->get_index(), d->get_position().x, d->get_position().y, d->get_relative().x, d->get_relative().y);
		} else {
			continue;
		}
		out.push_back(line);
	}
	return out;
}

// A raw motion event of a device with the valuators of p_values (NAN: absent).
XIRawEvent raw_event(int p_device, ::Time p_time, const std::vector<double> &p_values, unsigned char *r_mask, double *r_values) {
	XIRawEvent e = {};
	e.evtype = XI_RawMotion;
	e.deviceid = p_device;
	e.time = p_time;
	e.valuators.mask_len = 1;
	e.valuators.mask = r_mask;
	e.valuators.values = r_values;
	e.raw_values = r_values;
	*r_mask = 0;
	int n = 0;
	for (size_t i = 0; i < p_values.size(); i++) {
		if (!std::isnan(p_values[i])) {
			*r_mask |= 1 << i;
			r_values[n++] = p_values[i];
		}
	}
	return e;
}

} // namespace

TEST(XInputTouch, BeginUpdateEnd) {
	XInputState state;
	std::vector<Ref<InputEvent>> events;
	auto touch = [&](int p_type, int p_id, float p_x, float p_y) {
		Ref<InputEvent> e = state.handle_touch(p_type, p_id, Vector2(p_x, p_y));
		if (e.is_valid()) {
			events.push_back(e);
		}
	};
	touch(XI_TouchBegin, 7, 10, 20);
	EXPECT_EQ(state.touch_motion_filter, Vector2(10, 20)); // the first touch marks where the pointer will jump
	touch(XI_TouchBegin, 7, 11, 21); // already down: ignored
	touch(XI_TouchBegin, 3, 50, 60);
	EXPECT_EQ(state.touch_motion_filter, Vector2(10, 20)); // a second touch does not
	touch(XI_TouchUpdate, 7, 10, 20); // not moved: nothing
	touch(XI_TouchUpdate, 7, 15, 18);
	touch(XI_TouchUpdate, 9, 1, 1); // unknown touch
	touch(XI_TouchEnd, 9, 1, 1);
	touch(XI_TouchEnd, 7, 16, 18);
	EXPECT_EQ(describe(events), (std::vector<std::string>{ "press 7 10,20", "press 3 50,60", "drag 7 15,18 by 5,-2", "release 7 16,18" }));

	// Focus loss lets go of what is still down, in id order.
	touch(XI_TouchBegin, 1, 5, 5);
	const Vector<Ref<InputEvent>> released = state.release_touches();
	std::vector<Ref<InputEvent>> list;
	for (int i = 0; i < released.size(); i++) {
		list.push_back(released[i]);
	}
	EXPECT_EQ(describe(list), (std::vector<std::string>{ "release 1 5,5", "release 3 50,60" }));
	EXPECT_EQ(state.active_touches.size(), 0);
}

TEST(XInputPen, PressureTiltAndRelativeMotion) {
	XInputState state;
	const int pen = 12, mouse = 13, tablet = 14, broken = 15;
	state.pressure_ranges[pen] = Vector2(0, 2048);
	state.tilt_x_ranges[pen] = Vector2(-64, 63);
	state.tilt_y_ranges[pen] = Vector2(-64, 63);
	state.pressure_ranges[mouse] = Vector2();
	state.pressure_ranges[broken] = Vector2(5, 5); // an empty range: no pressure can be read from it
	state.tilt_x_ranges[broken] = Vector2(1, 1);
	const Vector2 range[2] = { Vector2(0, 32767), Vector2(0, 32767) };
	const int no_resolution[2] = { 0, 0 };
	state.absolute_device_scale[tablet] = XInputState::absolute_scale(range, no_resolution);

	unsigned char mask;
	double values[5];
	XIRawEvent e = raw_event(pen, 100, { 3, 4, 1024, -64, 63 }, &mask, values);
	state.handle_raw_motion(&e);
	EXPECT_TRUE(state.pen_pressure_valid);
	EXPECT_DOUBLE_EQ(state.pen_pressure, 0.5);
	EXPECT_FLOAT_EQ(state.pen_tilt.x, -1);
	EXPECT_FLOAT_EQ(state.pen_tilt.y, 1);
	EXPECT_EQ(state.raw_relative_motion, Vector2(3, 4)); // not absolute: the values are the motion

	// The same event again (the server repeats it per grab) counts once.
	state.handle_raw_motion(&e);
	EXPECT_EQ(state.raw_relative_motion, Vector2(3, 4));

	// A device without a pressure range (or with an empty one) leaves pressure and tilt alone.
	for (int device : { mouse, broken }) {
		state.pen_pressure_valid = false;
		state.pen_tilt = Vector2();
		e = raw_event(device, 101 + device, { 1, 1, 700, 1 }, &mask, values);
		state.handle_raw_motion(&e);
		EXPECT_FALSE(state.pen_pressure_valid) << device;
		EXPECT_EQ(state.pen_tilt, Vector2()) << device;
		EXPECT_TRUE(std::isfinite(state.pen_pressure)) << device;
	}

	// An absolute tablet without resolution: ten times its range per 10000 units.
	state.raw_relative_motion = Vector2();
	e = raw_event(tablet, 200, { 1000, 1000 }, &mask, values);
	state.handle_raw_motion(&e);
	state.raw_relative_motion = Vector2();
	e = raw_event(tablet, 201, { 1000 + 32767, 1000 }, &mask, values);
	state.handle_raw_motion(&e);
	EXPECT_FLOAT_EQ(state.raw_relative_motion.x, 1000);
	EXPECT_FLOAT_EQ(state.raw_relative_motion.y, 0);
}

TEST(XInputPen, AbsoluteScale) {
	struct Case {
		Vector2 x_range, y_range;
		int x_resolution, y_resolution;
		Vector2 scale;
	};
	const Case cases[] = {
		{ Vector2(0, 32767), Vector2(0, 32767), 0, 0, Vector2(10000.0f / 327670, 10000.0f / 327670) },
		{ Vector2(0, 44704), Vector2(0, 27940), 100, 100, Vector2(100, 100) },
		// Neither a resolution nor a range of any length: motion stays unscaled, never infinite.
		{ Vector2(), Vector2(0, 1000), 0, 0, Vector2(1, 1) },
		{ Vector2(0, 0.05f), Vector2(0, 1000), -1, 0, Vector2(1, 1) },
		{ Vector2(-3e9f, 3e9f), Vector2(0, 1), 0, 0, Vector2(float(10000.0 / 6e10), 1000) },
		// A range given from its top down gives its scale the same sign.
		{ Vector2(32767, 0), Vector2(0, 1000), 0, 0, Vector2(-10000.0f / 327670, 1) },
	};
	for (const Case &c : cases) {
		const Vector2 range[2] = { c.x_range, c.y_range };
		const int resolution[2] = { c.x_resolution, c.y_resolution };
		const Vector2 scale = XInputState::absolute_scale(range, resolution);
		EXPECT_FLOAT_EQ(scale.x, c.scale.x) << c.x_range.y;
		EXPECT_FLOAT_EQ(scale.y, c.scale.y) << c.x_range.y;
	}
}

class X11XInput : public X11Suite {
protected:
	XEvent generic(int p_evtype, const void *p_data) {
		XEvent e = {};
		e.xcookie.type = GenericEvent;
		e.xcookie.extension = X11TestAccess::xinput().xinput_opcode;
		e.xcookie.evtype = p_evtype;
		e.xcookie.data = XInputState::copy_event_data(p_evtype, p_data);
		return e;
	}
	XEvent touch(int p_evtype, int p_id, double p_x, double p_y) {
		XIDeviceEvent data = {};
		data.evtype = p_evtype;
		data.detail = p_id;
		data.event_x = p_x;
		data.event_y = p_y;
		return generic(p_evtype, &data);
	}
	XEvent motion(int p_x, int p_y) {
		XEvent e = {};
		e.xmotion.type = MotionNotify;
		e.xmotion.window = X11TestAccess::window();
		e.xmotion.x = p_x;
		e.xmotion.y = p_y;
		return e;
	}
};

// The scan on the test's server: XInput 2 is there, no touch screen, and
// the master pointer's relative valuators give it no pen ranges.
TEST_F(X11XInput, DeviceScanOnTheServer) {
	PrintCapture out;
	EXPECT_TRUE(x11_os()->refresh_device_info());
	const XInputState &state = X11TestAccess::xinput();
	EXPECT_GT(state.xinput_opcode, 0);
	EXPECT_TRUE(state.touch_device_ids.empty());
	EXPECT_TRUE(state.absolute_device_scale.empty());
	EXPECT_EQ(out.lines.front(), "XInput: Refreshing devices.");
	EXPECT_EQ(out.lines.back(), "XInput: No touch devices found.");
	ASSERT_TRUE(state.pressure_ranges.has(2)); // the virtual core pointer
	EXPECT_EQ(state.pressure_ranges[2], Vector2());
}

// Detaching a pointer from its master makes it a floating device, which
// the pump's rescan on the hierarchy change then lists; it is put back after.
TEST_F(X11XInput, HierarchyChangeRescans) {
	Display *display = X11TestAccess::display();
	int count = 0;
	XIDeviceInfo *devices = XIQueryDevice(display, XIAllDevices, &count);
	int slave = -1, master = -1;
	for (int i = 0; i < count; i++) {
		if (devices[i].use == XISlavePointer && strstr(devices[i].name, "XTEST") == nullptr) {
			slave = devices[i].deviceid;
			master = devices[i].attachment;
		}
	}
	XIFreeDeviceInfo(devices);
	if (slave == -1) {
		GTEST_SKIP() << "no pointer to detach";
	}
	PeerClient peer;
	XIDetachSlaveInfo detach = { XIDetachSlave, slave };
	XIChangeHierarchy(peer.display, (XIAnyHierarchyChangeInfo *)&detach, 1);
	XSync(peer.display, False);
	EXPECT_TRUE(pump_until([&]() { return X11TestAccess::xinput().pressure_ranges.has(slave); }));

	XIAttachSlaveInfo attach = { XIAttachSlave, slave, master };
	XIChangeHierarchy(peer.display, (XIAnyHierarchyChangeInfo *)&attach, 1);
	XSync(peer.display, False);
}

// Touches queued as the event thread hands them over reach the main loop;
// the pointer jump a touch screen makes to the first touch is no motion.
TEST_F(X11XInput, TouchesThroughThePump) {
	X11TestAccess::queue_events({ touch(XI_TouchBegin, 4, 30.5, 40), touch(XI_TouchUpdate, 4, 35, 42), motion(30, 40), touch(XI_TouchEnd, 4, 35, 42) });
	x11_os()->process_xevents();
	EXPECT_EQ(describe(loop->events), (std::vector<std::string>{ "press 4 30.5,40", "drag 4 35,42 by 4.5,2", "release 4 35,42" }));
	EXPECT_TRUE(loop->of<InputEventMouseMotion>().empty());
}

// A pen's raw event and the pointer motion of the same batch: the motion
// carries its pressure and tilt; the next batch starts without them.
TEST_F(X11XInput, PenPressureInTheMotion) {
	XInputState &state = X11TestAccess::xinput();
	const int pen = 77;
	state.pressure_ranges[pen] = Vector2(0, 1024);
	state.tilt_x_ranges[pen] = Vector2(-90, 90);
	state.tilt_y_ranges[pen] = Vector2();
	unsigned char mask;
	double values[5];
	const XIRawEvent raw = raw_event(pen, 5000, { 1, 1, 256, 45, NAN }, &mask, values);
	X11TestAccess::queue_events({ generic(XI_RawMotion, &raw), motion(20, 20) });
	x11_os()->process_xevents();
	std::vector<Ref<InputEventMouseMotion>> motions = loop->of<InputEventMouseMotion>();
	ASSERT_EQ(motions.size(), 1u);
	EXPECT_FLOAT_EQ(motions[0]->get_pressure(), 0.25f);
	EXPECT_FLOAT_EQ(motions[0]->get_tilt().x, 0.5f);
	EXPECT_FLOAT_EQ(motions[0]->get_tilt().y, 0.0f);

	X11TestAccess::queue_events({ motion(21, 20) });
	x11_os()->process_xevents();
	motions = loop->of<InputEventMouseMotion>();
	ASSERT_EQ(motions.size(), 2u);
	EXPECT_EQ(motions[1]->get_pressure(), 0.0f); // no button held: the mouse's own pressure
	EXPECT_EQ(motions[1]->get_tilt(), Vector2());
	state.pressure_ranges.erase(pen);
	state.tilt_x_ranges.erase(pen);
	state.tilt_y_ranges.erase(pen);
}

} // namespace QV_TEST_UNIT
