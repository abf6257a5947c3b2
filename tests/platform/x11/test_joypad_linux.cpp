// The evdev joypad reader against recorded devices: set-up, GUIDs, polling
// with its conversions, codes beyond the tables, hot-plugging with the slot
// limit, rumble, failing queries, the hot-plug thread, and the kernel's own
// calls on files that are not event devices.

#include "core/base/semaphore.h"
#include "platform/x11/joypad_linux.h"
#include "tests/platform/x11/fake_evdev.h"
#include "tests/support/error_capture.h"
#include "tests/support/recording_input.h"
#include "tests/support/string_text.h"
#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace QV_TEST_UNIT {

namespace {

class JoypadInput : public RecordingInput {
public:
	struct Connection {
		int id;
		bool connected;
		std::string name;
		std::string guid;
		bool operator==(const Connection &p_other) const { return id == p_other.id && connected == p_other.connected && name == p_other.name && guid == p_other.guid; }
	};
	std::vector<Connection> connections;

	void joy_connection_changed(int p_idx, bool p_connected, String p_name, String p_guid) override {
		connections.push_back({ p_idx, p_connected, text(p_name), text(p_guid) });
		RecordingInput::joy_connection_changed(p_idx, p_connected, p_name, p_guid);
	}
};

// "d<device> button <n> on|off" and "d<device> axis <n> <value>" per joypad event.
std::vector<std::string> describe(const std::vector<Ref<InputEvent>> &p_events) {
	std::vector<std::string> out;
	for (const Ref<InputEvent> &e : p_events) {
		char line[64];
		if (const InputEventJoypadButton *b = Object::cast_to<InputEventJoypadButton>(e.ptr())) {
			snprintf(line, sizeof(line), "d%d button %d %s", b->get_device(), b->get_button_index(), b->is_pressed() ? "on" : "off");
		} else if (const InputEventJoypadMotion *m = Object::cast_to<InputEventJoypadMotion>(e.ptr())) {
			snprintf(line, sizeof(line), "d%d axis %d %.2f", m->get_device(), m->get_axis(), m->get_axis_value());
		} else {
			continue;
		}
		out.push_back(line);
	}
	return out;
}

std::vector<std::string> only(const std::vector<std::string> &p_lines, const std::string &p_kind) {
	std::vector<std::string> out;
	for (const std::string &l : p_lines) {
		if (l.find(p_kind) != std::string::npos) {
			out.push_back(l);
		}
	}
	return out;
}

std::string path(int p_n) {
	return "/fake/input/event" + std::to_string(p_n);
}

class JoypadTest : public testing::Test {
protected:
	InputHostFake host;
	JoypadInput *input = nullptr;
	FakeEvdev io;
	JoypadLinux *joypads = nullptr;

	void SetUp() override {
		input = memnew(JoypadInput);
		input->set_main_loop(host.main_loop());
		joypads = memnew(JoypadLinux(input, &io, "/fake/input", false));
	}
	void TearDown() override {
		memdelete(joypads);
		memdelete(input);
	}

	// A device from a fixture at event<p_n>, its recording queued.
	FakeEvdevDevice &plug(int p_n, const std::string &p_fixture, bool p_queue_events = true) {
		std::vector<input_event> events;
		FakeEvdevDevice &dev = io.devices[path(p_n)] = load_evdev_fixture(p_fixture, &events);
		if (p_queue_events) {
			dev.queue(events);
		}
		return dev;
	}
	std::vector<std::string> poll() {
		input->log.clear();
		joypads->process_joypads();
		return describe(input->events());
	}
};

} // namespace

TEST_F(JoypadTest, RecordedPadIsSetUpAndRead) {
	plug(0, "xbox360_pad.txt");
	joypads->scan_devices();
	ASSERT_EQ(input->connections.size(), 1u);
	EXPECT_EQ(input->connections[0], (JoypadInput::Connection{ 0, true, "Microsoft X-Box 360 pad", "030000005e0400008e02000014010000" }));

	const std::vector<std::string> events = poll();
	// The pad's GUID is in the mapping database, so the input singleton turns
	// the raw numbers into the standard layout: BTN_A (raw button 0) is A,
	// BTN_MODE (raw 8: gamepad buttons count in code order) is the guide
	// button, the hat's down and left are the d-pad's, and the trigger ABS_Z
	// (raw axis 2, 0 to 255) is L2.
	EXPECT_EQ(only(events, "button"), (std::vector<std::string>{ "d0 button 0 on", "d0 button 13 on", "d0 button 14 on", "d0 button 0 off", "d0 button 16 on", "d0 button 6 on" }));
	const std::vector<std::string> axes = only(events, "axis");
	ASSERT_FALSE(axes.empty());
	EXPECT_EQ(axes.front(), "d0 axis 0 -1.00"); // stick X fully left
	EXPECT_NE(std::find(axes.begin(), axes.end(), "d0 axis 6 1.00"), axes.end());
	EXPECT_EQ(axes.back(), "d0 axis 3 1.00"); // ABS_RY (raw axis 4; the hats have none) fully down
	// Nothing new: the axes go out again, and the input singleton drops the repeats.
	EXPECT_TRUE(poll().empty());
	EXPECT_TRUE(input->connections.size() == 1u);
}

TEST_F(JoypadTest, OnlyJoypadsAreTaken) {
	plug(0, "synaptics_touchpad.txt");
	// Twin sticks and nothing else count as a joypad.
	FakeEvdevDevice sticks;
	sticks.name = "Sticks";
	sticks.set_bit(0, EV_ABS);
	for (int code : { ABS_X, ABS_Y, ABS_RX, ABS_RY }) {
		sticks.set_bit(EV_ABS, code);
		sticks.abs[code] = { 0, -128, 127, 0, 0, 0 };
	}
	io.devices[path(1)] = sticks;

	joypads->scan_devices();
	ASSERT_EQ(input->connections.size(), 1u);
	EXPECT_EQ(input->connections[0].name, "Sticks");
	EXPECT_EQ(io.open_count(), 1); // the touchpad was closed again

	// The touchpad stays examined: it is not opened again while the reader lives.
	joypads->scan_devices();
	EXPECT_EQ(std::count(io.opened.begin(), io.opened.end(), path(0)), 1);
}

TEST(JoypadGuid, BusVendorProductVersionOrName) {
	struct Case {
		uint16_t bus, vendor, product, version;
		const char *name;
		const char *guid;
	};
	const Case cases[] = {
		{ 3, 0x045E, 0x028E, 0x0114, "Microsoft X-Box 360 pad", "030000005e0400008e02000014010000" },
		{ 5, 0x054C, 0x05C4, 0x8100, "", "050000004c050000c405000000810000" },
		{ 3, 0, 0, 0, "Gamepad", "0300000047616d6570616400" },
		// A missing version is enough to fall back to the name's first 11 characters.
		{ 3, 0x0079, 0x0006, 0, "Generic USB Joystick", "0300000047656e657269632055534200" },
		{ 0x19, 0, 0, 0, "", "1900000000" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(JoypadLinux::make_guid(c.bus, c.vendor, c.product, c.version, String(c.name))), c.guid) << c.name;
	}
}

TEST(JoypadAxis, RangesBecomeUnitValues) {
	struct Case {
		int min, max, value;
		int range_min;
		float expected;
	};
	const Case cases[] = {
		{ -32768, 32767, -32768, -1, -1.0f },
		{ -32768, 32767, 0, -1, 0.0f },
		{ -32768, 32767, 32767, -1, 1.0f },
		{ -32768, 32767, -16384, -1, -0.5f },
		{ 0, 255, 255, 0, 1.0f },
		{ 0, 255, 0, 0, 0.0f },
		{ 10, 20, 15, 0, 0.5f }, // a range that starts above 0 counts from its start
		// Degenerate ranges give 0, not an infinite or undefined value.
		{ 0, 0, 5, 0, 0.0f },
		{ -5, 0, 3, -1, 0.0f },
		{ 7, 7, 7, 0, 0.0f },
		// A negative maximum is no zero: the value divides by it.
		{ -10, -5, 3, -1, -0.6f },
		{ -10, -5, -5, -1, -0.5f },
		{ 0, -4, 2, 0, -0.5f },
	};
	for (const Case &c : cases) {
		input_absinfo info = {};
		info.minimum = c.min;
		info.maximum = c.max;
		const InputDefault::JoyAxis axis = JoypadLinux::axis_correct(&info, c.value);
		EXPECT_EQ(axis.range_min, c.range_min) << c.min << ".." << c.max << " " << c.value;
		EXPECT_FLOAT_EQ(axis.value, c.expected) << c.min << ".." << c.max << " " << c.value;
	}
}

// A code at the end of a kernel table is skipped alone: the events after it
// in the same read still count. Axes 10 and 11 have no place in the input
// singleton and are not handed to it, poll after poll.
TEST_F(JoypadTest, CodesBeyondTheTablesKeepTheRestOfTheRead) {
	plug(0, "flight_panel.txt");
	joypads->scan_devices();
	ErrorCapture errors;
	const std::vector<std::string> events = poll();
	EXPECT_EQ(only(events, "button"), (std::vector<std::string>{ "d0 button 0 on" }));
	EXPECT_NE(std::find(events.begin(), events.end(), "d0 axis 0 1.00"), events.end());
	// Axes 10 and 11 are handed on each poll, and the input singleton refuses them.
	EXPECT_TRUE(only(events, "axis 10").empty());
	poll();
	std::vector<std::string> reports;
	for (const CapturedError &e : errors.errors) {
		reports.push_back(e.function + ": " + e.error);
	}
	const std::string axis_10 = "joy_axis: Index p_axis = 10 is out of bounds (JOY_AXIS_MAX = 10).";
	const std::string axis_11 = "joy_axis: Index p_axis = 11 is out of bounds (JOY_AXIS_MAX = 10).";
	EXPECT_EQ(reports, (std::vector<std::string>{ axis_10, axis_11, axis_10, axis_11 }));
}

// A code beyond the tables between a press and its release, all in one
// read: the release still counts, so the button is not left held.
TEST_F(JoypadTest, AReleaseAfterACodeBeyondTheTablesIsKept) {
	FakeEvdevDevice &dev = plug(0, "xbox360_pad.txt", false);
	joypads->scan_devices();
	const struct {
		uint16_t type, code;
	} codes[] = { { EV_KEY, 800 }, { EV_KEY, KEY_MAX }, { EV_ABS, ABS_MAX }, { EV_ABS, 800 } };
	for (const auto &c : codes) {
		SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.code));
		dev.queue({ make_event(EV_KEY, BTN_A, 1), make_event(c.type, c.code, 1), make_event(EV_KEY, BTN_A, 0) });
		EXPECT_EQ(only(poll(), "button"), (std::vector<std::string>{ "d0 button 0 on", "d0 button 0 off" }));
		EXPECT_FALSE(input->is_joy_button_pressed(0, 0)); // A, in the standard layout
	}
}

TEST_F(JoypadTest, EventsSplitAcrossReadsAndCutRecords) {
	FakeEvdevDevice &dev = plug(0, "xbox360_pad.txt", false);
	joypads->scan_devices();
	// A batch larger than one read, then a read that ends inside a record.
	std::vector<input_event> presses;
	for (int i = 0; i < 20; i++) {
		presses.push_back(make_event(EV_KEY, BTN_B, 1));
		presses.push_back(make_event(EV_KEY, BTN_B, 0));
	}
	dev.queue(presses);
	const input_event cut[2] = { make_event(EV_KEY, BTN_X, 1), make_event(EV_KEY, BTN_Y, 1) };
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(cut);
	dev.reads.push_back(std::vector<uint8_t>(bytes, bytes + sizeof(input_event) + 10));

	const std::vector<std::string> buttons = only(poll(), "button");
	ASSERT_EQ(buttons.size(), 41u);
	EXPECT_EQ(buttons[39], "d0 button 1 off");
	EXPECT_EQ(buttons[40], "d0 button 2 on"); // BTN_Y's partial record is dropped
}

TEST_F(JoypadTest, HatSidesAreSetAndClearedPerAxis) {
	FakeEvdevDevice &dev = plug(0, "xbox360_pad.txt", false);
	joypads->scan_devices();
	dev.queue({ make_event(EV_ABS, ABS_HAT0X, -1), make_event(EV_ABS, ABS_HAT0Y, 1) });
	EXPECT_EQ(poll(), (std::vector<std::string>{ "d0 button 14 on", "d0 button 13 on" }));
	dev.queue({ make_event(EV_ABS, ABS_HAT0X, 0) });
	EXPECT_EQ(poll(), (std::vector<std::string>{ "d0 button 14 off" }));
	dev.queue({ make_event(EV_ABS, ABS_HAT0Y, -1) });
	EXPECT_EQ(poll(), (std::vector<std::string>{ "d0 button 12 on" })); // down stays set: up and down both held
}

TEST_F(JoypadTest, UnpluggingFreesTheSlotAndTheSixteenLimit) {
	for (int n = 0; n <= JoypadLinux::JOYPADS_MAX; n++) {
		plug(n, "xbox360_pad.txt", false);
	}
	joypads->scan_devices();
	EXPECT_EQ(input->connections.size(), 16u);
	EXPECT_EQ(std::count(io.opened.begin(), io.opened.end(), path(16)), 0); // no free id: not even opened

	// Pad 3 goes: its next poll fails, the slot closes and reports it.
	io.devices[path(3)].unplugged = true;
	poll();
	ASSERT_EQ(input->connections.size(), 17u);
	EXPECT_EQ(input->connections.back(), (JoypadInput::Connection{ 3, false, "", "" }));
	EXPECT_EQ(io.open_count(), 15);

	// The next scan looks at event3 again (gone now) and gives id 3 to event16.
	io.devices.erase(path(3));
	joypads->scan_devices();
	EXPECT_EQ(std::count(io.opened.begin(), io.opened.end(), path(3)), 2);
	ASSERT_EQ(input->connections.size(), 18u);
	EXPECT_EQ(input->connections.back().id, 3);
	EXPECT_TRUE(input->connections.back().connected);
	EXPECT_EQ(std::count(io.opened.begin(), io.opened.end(), path(16)), 1);

	// An id outside the sixteen slots is reported and closes nothing.
	for (int id : { -2, int(JoypadLinux::JOYPADS_MAX) }) {
		ErrorCapture errors;
		joypads->close_joypad(id);
		EXPECT_EQ(errors.count(), 1u) << id;
	}
	EXPECT_EQ(input->connections.size(), 18u);
	EXPECT_EQ(io.open_count(), 16);
}

TEST_F(JoypadTest, RumbleUploadsPlaysAndRemovesEffects) {
	plug(0, "xbox360_pad.txt", false);
	joypads->scan_devices();

	input->start_joy_vibration(0, 0.5f, 1.0f, 0.25f);
	poll();
	ASSERT_EQ(io.uploaded.size(), 1u);
	EXPECT_EQ(io.uploaded[0].type, FF_RUMBLE);
	EXPECT_EQ(io.uploaded[0].u.rumble.weak_magnitude, 32767);
	EXPECT_EQ(io.uploaded[0].u.rumble.strong_magnitude, 65535);
	EXPECT_EQ(io.uploaded[0].replay.length, 250);
	ASSERT_EQ(io.written.size(), 1u);
	EXPECT_EQ(io.written[0].type, EV_FF);
	EXPECT_EQ(io.written[0].code, 0); // the id the kernel gave
	EXPECT_EQ(io.written[0].value, 1);

	poll(); // the same request is not played twice
	EXPECT_EQ(io.uploaded.size(), 1u);

	// A new request replaces the effect; one longer than the kernel's 16-bit
	// milliseconds plays as long as it can, not for a wrapped-round moment.
	host.ticks_usec += 1000;
	input->start_joy_vibration(0, 0.1f, 0.0f, 100.0f);
	poll();
	EXPECT_EQ(io.removed, (std::vector<int>{ 0 }));
	ASSERT_EQ(io.uploaded.size(), 2u);
	EXPECT_EQ(io.uploaded[1].replay.length, 65535);

	host.ticks_usec += 1000;
	input->stop_joy_vibration(0); // both strengths 0: the effect goes
	poll();
	EXPECT_EQ(io.removed, (std::vector<int>{ 0, 1 }));
	EXPECT_EQ(io.uploaded.size(), 2u);
}

// A slot that held a rumble pad keeps nothing of it for a device whose
// capabilities cannot be read a second time.
TEST_F(JoypadTest, ReusedSlotForgetsTheEarlierRumble) {
	plug(0, "xbox360_pad.txt", false);
	joypads->scan_devices();
	io.devices[path(0)].unplugged = true;
	poll();
	ASSERT_EQ(io.open_count(), 0);

	io.devices.erase(path(0));
	plug(1, "xbox360_pad.txt", false).failing_after_first.insert(_IOC_NR(EVIOCGBIT(EV_KEY, 0)));
	joypads->scan_devices();
	ASSERT_EQ(input->connections.back().id, 0);
	ASSERT_TRUE(input->connections.back().connected);
	host.ticks_usec += 1000;
	input->start_joy_vibration(0, 0.5f, 0.5f, 1.0f);
	poll();
	EXPECT_TRUE(io.uploaded.empty());
}

// A pad plugged into a slot whose earlier pad rumbled: the earlier effect's
// id is tried on the new file first and refused there, as the kernel lets a
// file remove only its own effects; the new effect still uploads and plays,
// and a stop removes that one.
TEST_F(JoypadTest, ReconnectedSlotTriesTheOldEffectAndStillRumbles) {
	plug(0, "xbox360_pad.txt", false);
	joypads->scan_devices();
	input->start_joy_vibration(0, 0.5f, 0.5f, 1.0f);
	poll();
	EXPECT_EQ(io.ff_calls, (std::vector<std::string>{ "upload 0", "play 0" }));
	io.devices[path(0)].unplugged = true;
	poll();
	ASSERT_EQ(io.open_count(), 0);

	plug(0, "xbox360_pad.txt", false);
	joypads->scan_devices();
	ASSERT_EQ(io.open_count(), 1);
	ASSERT_EQ(input->connections.back(), (JoypadInput::Connection{ 0, true, input->connections[0].name, input->connections[0].guid }));
	const struct {
		float weak, strong;
		std::vector<std::string> calls;
	} requests[] = {
		{ 0.0f, 0.0f, { "remove 0 refused" } }, // nothing of the new file's goes
		{ 0.25f, 1.0f, { "remove 0 refused", "upload 1", "play 1" } },
		{ 0.0f, 0.0f, { "remove 1" } },
	};
	for (const auto &r : requests) {
		io.ff_calls.clear();
		host.ticks_usec += 1000;
		if (r.weak == 0 && r.strong == 0) {
			input->stop_joy_vibration(0);
		} else {
			input->start_joy_vibration(0, r.weak, r.strong, 1.0f);
		}
		poll();
		EXPECT_EQ(io.ff_calls, r.calls) << r.weak << " " << r.strong;
	}
	ASSERT_EQ(io.uploaded.size(), 2u);
	EXPECT_EQ(io.uploaded[1].u.rumble.strong_magnitude, 65535);
}

// A strength that is not a number (a script can pass one) plays nothing.
TEST_F(JoypadTest, RumbleWithStrengthNotANumberIsIgnored) {
	plug(0, "xbox360_pad.txt", false);
	joypads->scan_devices();
	const float nan = std::nanf("");
	const float strengths[][2] = { { nan, 0.5f }, { 0.5f, nan } };
	for (const auto &pair : strengths) {
		host.ticks_usec += 1000;
		input->start_joy_vibration(0, pair[0], pair[1], 1.0f);
		poll();
	}
	EXPECT_TRUE(io.uploaded.empty());
	EXPECT_TRUE(io.written.empty());
}

TEST_F(JoypadTest, FailingQueries) {
	// The range of stick Y cannot be read: Y keeps axis number 1 and RX stays 3.
	// (Another version of the pad: raw numbers, as no mapping knows it.)
	FakeEvdevDevice &pad = plug(0, "xbox360_pad.txt", false);
	pad.id.version = 0x0115;
	pad.failing_abs.insert(ABS_Y);
	pad.failing.insert(_IOC_NR(EVIOCGNAME(0)));
	pad.failing.insert(_IOC_NR(EVIOCGBIT(EV_FF, 0)));
	// No identity: the device is closed and never reported.
	FakeEvdevDevice &anonymous = plug(1, "xbox360_pad.txt", false);
	anonymous.failing.insert(_IOC_NR(EVIOCGID));

	joypads->scan_devices();
	ASSERT_EQ(input->connections.size(), 1u);
	EXPECT_EQ(input->connections[0], (JoypadInput::Connection{ 0, true, "", "030000005e0400008e02000015010000" }));
	EXPECT_EQ(io.open_count(), 1);

	pad.queue({ make_event(EV_ABS, ABS_Y, -32768), make_event(EV_ABS, ABS_RX, 32767) });
	EXPECT_EQ(poll(), (std::vector<std::string>{ "d0 axis 3 1.00" }));

	// Without force feedback no rumble is tried.
	input->start_joy_vibration(0, 1.0f, 1.0f, 1.0f);
	poll();
	EXPECT_TRUE(io.uploaded.empty());
}

namespace {

// The hot-plug thread's devices: each scan's last open posts the semaphore
// a test waits on.
class SignallingEvdev : public FakeEvdev {
public:
	Semaphore *scanned = Semaphore::create();
	int open(const char *p_path) override {
		const int fd = FakeEvdev::open(p_path);
		if (std::string(p_path) == path(JoypadLinux::DEVICES_SCANNED - 1)) {
			scanned->post();
		}
		return fd;
	}
	~SignallingEvdev() override { memdelete(scanned); }
};

} // namespace

TEST(JoypadThread, FindsDevicesAndStopsWithItsObject) {
	InputHostFake host;
	JoypadInput *input = memnew(JoypadInput);
	SignallingEvdev io;
	io.devices[path(5)] = load_evdev_fixture("xbox360_pad.txt");
	{
		JoypadLinux joypads(input, &io, "/fake/input");
		io.scanned->wait();
		ASSERT_EQ(input->connections.size(), 1u);
		EXPECT_EQ(input->connections[0].id, 0);
	}
	// Destruction stopped the thread and closed the pad.
	EXPECT_EQ(io.open_count(), 0);
	EXPECT_EQ(input->connections.back(), (JoypadInput::Connection{ 0, false, "", "" }));
	memdelete(input);
}

// Every process destroys the reader at exit: the thread, waiting for its
// next scan a second away, stops at once instead of sleeping that second out.
TEST(JoypadThread, StopsWithoutWaitingForTheNextScan) {
	InputHostFake host;
	JoypadInput *input = memnew(JoypadInput);
	SignallingEvdev io;
	JoypadLinux *joypads = memnew(JoypadLinux(input, &io, "/fake/input"));
	io.scanned->wait(); // the first scan is done; the next is a second away
	const auto start = std::chrono::steady_clock::now();
	memdelete(joypads);
	const auto took_msec = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
	// A clock bound, as what is checked is a wait: stopping costs one wake-up
	// and a join, a few milliseconds even on a loaded two-core machine, while
	// a thread sleeping its second out takes all of it but the instant since
	// the scan's last open. Half a second stays far from both.
	EXPECT_LT(took_msec, 500);
	memdelete(input);
}

// The kernel's calls on a folder of plain files: opened, found not to be
// event devices, closed; nothing is reported and no descriptor is left open.
TEST(JoypadSystemCalls, PlainFilesAreNotJoypads) {
	auto count_fds = [] {
		int n = 0;
		DIR *d = opendir("/proc/self/fd");
		while (d && readdir(d)) {
			n++;
		}
		if (d) {
			closedir(d);
		}
		return n;
	};
	TempDir dir;
	dir.write("event0", "not a device");
	dir.mkdir("event1");
	InputHostFake host;
	JoypadInput *input = memnew(JoypadInput);
	{
		JoypadLinux joypads(input, nullptr, dir.str(), false);
		const int before = count_fds();
		joypads.scan_devices();
		joypads.process_joypads();
		EXPECT_EQ(count_fds(), before);
	}
	EXPECT_TRUE(input->connections.empty());
	memdelete(input);
}

// A device the reader opens is closed on exec: a program the game starts
// gets no descriptor of the player's pad to read or rumble.
TEST(JoypadSystemCalls, DevicesAreNotInheritedByStartedPrograms) {
	TempDir dir;
	dir.write("event0", "");
	JoypadLinux::DeviceIO *io = JoypadLinux::get_system_io();
	const int fd = io->open(dir.path("event0").c_str());
	ASSERT_NE(fd, -1);
	const int flags = fcntl(fd, F_GETFD);
	io->close(fd);
	ASSERT_NE(flags, -1);
	EXPECT_TRUE(flags & FD_CLOEXEC);
}

} // namespace QV_TEST_UNIT
