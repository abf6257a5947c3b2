#include "platform/x11/joypad_linux.h"

#include "core/base/memory.h"
#include "core/base/mutex.h"
#include "core/base/thread.h"
#include "core/string/print_string.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

enum HatBits {
	HAT_UP = 1,
	HAT_RIGHT = 2,
	HAT_DOWN = 4,
	HAT_LEFT = 8,
};

class SystemDeviceIO : public JoypadLinux::DeviceIO {
public:
	// Close-on-exec: a program the game starts (OS.execute) would otherwise
	// inherit the pad's descriptor, keep the pad open after the game closed
	// it, and could read the player's input and rumble the pad.
	int open(const char *p_path) override { return ::open(p_path, O_RDWR | O_NONBLOCK | O_CLOEXEC); }
	int close(int p_fd) override { return ::close(p_fd); }
	int ioctl(int p_fd, unsigned long p_request, void *p_arg) override { return ::ioctl(p_fd, p_request, p_arg); }
	ssize_t read(int p_fd, void *p_buffer, size_t p_size) override { return ::read(p_fd, p_buffer, p_size); }
	ssize_t write(int p_fd, const void *p_buffer, size_t p_size) override { return ::write(p_fd, p_buffer, p_size); }
};

// The kernel's bit sets: arrays of unsigned long, bit n in word n / bits-per-word.
constexpr int LONG_BITS = sizeof(unsigned long) * 8;

constexpr size_t set_words(int p_bits) {
	return (p_bits + LONG_BITS - 1) / LONG_BITS;
}

bool test_bit(int p_bit, const unsigned long *p_set) {
	return (p_set[p_bit / LONG_BITS] >> (p_bit % LONG_BITS)) & 1;
}

// The capability sets the reader asks for, sized as the kernel's tables.
struct DeviceBits {
	unsigned long ev[set_words(EV_CNT)] = {}; // 8 bytes
	unsigned long key[set_words(KEY_CNT)] = {}; // 96 bytes
	unsigned long abs[set_words(ABS_CNT)] = {}; // 8 bytes

	// False when a query failed.
	bool read(JoypadLinux::DeviceIO *p_io, int p_fd, bool p_with_events) {
		if (p_with_events && p_io->ioctl(p_fd, EVIOCGBIT(0, sizeof(ev)), ev) < 0) {
			return false;
		}
		return p_io->ioctl(p_fd, EVIOCGBIT(EV_KEY, sizeof(key)), key) >= 0 && p_io->ioctl(p_fd, EVIOCGBIT(EV_ABS, sizeof(abs)), abs) >= 0;
	}

	// A pad (buttons and a stick, hat, pedal or rudder) or a twin-stick device.
	bool is_joypad() const {
		const bool pad = test_bit(EV_KEY, ev) && test_bit(EV_ABS, ev) &&
				(test_bit(ABS_X, abs) || test_bit(ABS_Y, abs) || test_bit(ABS_HAT0X, abs) || test_bit(ABS_GAS, abs) || test_bit(ABS_RUDDER, abs)) &&
				(test_bit(BTN_A, key) || test_bit(BTN_THUMBL, key) || test_bit(BTN_TRIGGER, key) || test_bit(BTN_1, key));
		const bool sticks = test_bit(EV_ABS, ev) && test_bit(ABS_X, abs) && test_bit(ABS_Y, abs) && test_bit(ABS_RX, abs) && test_bit(ABS_RY, abs);
		return pad || sticks;
	}
};

uint16_t swap16(uint16_t p_value) {
	return uint16_t((p_value >> 8) | (p_value << 8));
}

} // namespace

static_assert(JoypadLinux::MAX_KEY == KEY_MAX, "every key code but the last has a button slot");
static_assert(JoypadLinux::MAX_ABS == ABS_MAX, "every absolute code but the last has an axis slot");

JoypadLinux::DeviceIO *JoypadLinux::get_system_io() {
	static SystemDeviceIO io;
	return &io;
}

/* Slots */

void JoypadLinux::Joypad::reset() {
	dpad = 0;
	fd = -1;
	force_feedback = false; // until the device's own bits say otherwise
	ff_effect_timestamp = 0;
	for (int i = 0; i < MAX_KEY; i++) {
		key_map[i] = -1;
	}
	for (int i = 0; i < MAX_ABS; i++) {
		abs_map[i] = -1;
		curr_axis[i].range_min = -1;
		curr_axis[i].value = 0;
		if (abs_info[i]) {
			memdelete(abs_info[i]);
			abs_info[i] = nullptr;
		}
	}
}

JoypadLinux::Joypad::~Joypad() {
	for (int i = 0; i < MAX_ABS; i++) {
		if (abs_info[i]) {
			memdelete(abs_info[i]);
		}
	}
}

/* Life */

JoypadLinux::JoypadLinux(InputDefault *p_input, DeviceIO *p_io, const String &p_device_root, bool p_hotplug_thread) :
		input(p_input),
		io(p_io ? p_io : get_system_io()),
		device_root(p_device_root) {
	joypad_mutex = Mutex::create();
	for (int i = 0; i < JOYPADS_MAX; i++) {
		joypads[i].reset();
	}
	if (p_hotplug_thread) {
		joy_thread = Thread::create(joy_thread_func, this);
	}
}

JoypadLinux::~JoypadLinux() {
	{
		std::lock_guard<std::mutex> lock(exit_mutex);
		exit_monitor = true;
	}
	exit_wake.notify_all();
	if (joy_thread) {
		Thread::wait_to_finish(joy_thread);
		memdelete(joy_thread);
	}
	if (joypad_mutex) {
		memdelete(joypad_mutex);
	}
	close_joypad(-1);
}

void JoypadLinux::joy_thread_func(void *p_user) {
	if (!p_user) {
		return;
	}
	JoypadLinux *joy = static_cast<JoypadLinux *>(p_user);
	std::unique_lock<std::mutex> lock(joy->exit_mutex);
	while (!joy->exit_monitor) {
		lock.unlock();
		joy->scan_devices();
		lock.lock();
		// A second between scans; being told to stop ends the wait at once,
		// so destruction (at every exit) does not wait out the second.
		joy->exit_wake.wait_for(lock, std::chrono::seconds(1), [joy] { return joy->exit_monitor; });
	}
}

/* Hot-plug */

void JoypadLinux::scan_devices() {
	MutexLock lock(joypad_mutex);
	for (int n = 0; n < DEVICES_SCANNED; n++) {
		const String path = device_root + "/event" + itos(n);
		if (attached_devices.find(path) == -1) {
			open_joypad(path);
		}
	}
}

void JoypadLinux::open_joypad(const String &p_path) {
	const int id = input->get_unused_joy_id();
	if (id == -1) {
		return; // tried again once a slot frees
	}
	const int fd = io->open(p_path.utf8().get_data());
	if (fd == -1) {
		return;
	}
	attached_devices.push_back(p_path);

	DeviceBits bits;
	if (!bits.read(io, fd, true) || !bits.is_joypad()) {
		io->close(fd);
		return; // stays examined: not a joypad for as long as the reader lives
	}

	char name_buffer[128] = {};
	String name;
	if (io->ioctl(fd, EVIOCGNAME(sizeof(name_buffer)), name_buffer) >= 0) {
		name_buffer[sizeof(name_buffer) - 1] = 0;
		name = String(name_buffer);
	}
	struct input_id inpid;
	if (io->ioctl(fd, EVIOCGID, &inpid) < 0) {
		io->close(fd);
		return;
	}

	Joypad &joy = joypads[id];
	joy.reset();
	joy.fd = fd;
	joy.devpath = p_path;
	setup_joypad_properties(id);

	const String guid = make_guid(inpid.bustype, inpid.vendor, inpid.product, inpid.version, name);
	input->joy_connection_changed(id, true, name, guid);
}

void JoypadLinux::setup_joypad_properties(int p_id) {
	Joypad &joy = joypads[p_id];
	DeviceBits bits;
	if (!bits.read(io, joy.fd, false)) {
		return;
	}

	// Joystick and gamepad buttons first, then the miscellaneous ones.
	int num_buttons = 0;
	for (int code = BTN_JOYSTICK; code < MAX_KEY; code++) {
		if (test_bit(code, bits.key)) {
			joy.key_map[code] = num_buttons++;
		}
	}
	for (int code = BTN_MISC; code < BTN_JOYSTICK; code++) {
		if (test_bit(code, bits.key)) {
			joy.key_map[code] = num_buttons++;
		}
	}

	// Every absolute code below ABS_MISC but the hats; an axis whose range
	// cannot be read keeps its number, so later axes are not shifted.
	int num_axes = 0;
	for (int code = 0; code < ABS_MISC; code++) {
		if (code == ABS_HAT0X) {
			code = ABS_HAT3Y;
			continue;
		}
		if (!test_bit(code, bits.abs)) {
			continue;
		}
		joy.abs_map[code] = num_axes++;
		joy.abs_info[code] = memnew(input_absinfo);
		if (io->ioctl(joy.fd, EVIOCGABS(code), joy.abs_info[code]) < 0) {
			memdelete(joy.abs_info[code]);
			joy.abs_info[code] = nullptr;
		}
	}

	joy.force_feedback = false;
	joy.ff_effect_timestamp = 0;
	unsigned long ffbit[set_words(FF_CNT)] = {}; // 16 bytes
	if (io->ioctl(joy.fd, EVIOCGBIT(EV_FF, sizeof(ffbit)), ffbit) >= 0 && test_bit(FF_RUMBLE, ffbit)) {
		joy.force_feedback = true;
	}
}

String JoypadLinux::make_guid(uint16_t p_bustype, uint16_t p_vendor, uint16_t p_product, uint16_t p_version, const String &p_name) {
	char text[40];
	snprintf(text, sizeof(text), "%04x%04x", swap16(p_bustype), 0);
	String guid = text;
	if (p_vendor && p_product && p_version) {
		snprintf(text, sizeof(text), "%04x%04x%04x%04x%04x%04x", swap16(p_vendor), 0, swap16(p_product), 0, swap16(p_version), 0);
		return guid + text;
	}
	static const char hex[] = "0123456789abcdef";
	for (int i = 0; i < 11 && i < p_name.length(); i++) {
		const uint8_t byte = uint8_t(p_name[i] & 0xFF);
		const char pair[3] = { hex[byte >> 4], hex[byte & 0xF], 0 };
		guid += pair;
	}
	return guid + "00";
}

/* Polling */

InputDefault::JoyAxis JoypadLinux::axis_correct(const input_absinfo *p_abs, int p_value) {
	InputDefault::JoyAxis jx;
	// A divisor of 0 gives 0, never an infinite or undefined value; any
	// other range, a negative maximum too, divides as it is.
	if (p_abs->minimum < 0) {
		jx.range_min = -1;
		if (p_value < 0) {
			jx.value = -float(p_value) / p_abs->minimum;
		} else {
			jx.value = p_abs->maximum != 0 ? float(p_value) / p_abs->maximum : 0.0f;
		}
	} else {
		// One-sided: 0 at the minimum (0 for pedals and triggers), 1 at the maximum.
		jx.range_min = 0;
		const float span = float(p_abs->maximum) - float(p_abs->minimum);
		jx.value = span != 0 ? (float(p_value) - float(p_abs->minimum)) / span : 0.0f;
	}
	return jx;
}

void JoypadLinux::process_joypads() {
	if (joypad_mutex && joypad_mutex->try_lock() != OK) {
		return; // a scan is running: this frame's input is read on the next call
	}
	for (int i = 0; i < JOYPADS_MAX; i++) {
		if (joypads[i].fd != -1) {
			poll_joypad(i);
		}
	}
	if (joypad_mutex) {
		joypad_mutex->unlock();
	}
}

void JoypadLinux::poll_joypad(int p_id) {
	Joypad &joy = joypads[p_id];
	input_event events[EVENTS_PER_READ];
	ssize_t len;
	while ((len = io->read(joy.fd, events, sizeof(events))) > 0) {
		const int count = int(len / sizeof(input_event)); // a partial trailing record is dropped
		for (int j = 0; j < count; j++) {
			handle_event(p_id, events[j].type, events[j].code, events[j].value);
		}
	}
	const int read_errno = errno;

	// Every mapped axis each poll (the input singleton drops repeats, and
	// refuses the axis numbers it has no room for).
	for (int code = 0; code < MAX_ABS; code++) {
		const int axis = joy.abs_map[code];
		if (axis >= 0) {
			input->joy_axis(p_id, axis, joy.curr_axis[axis]);
		}
	}

	if (len == 0 || (len < 0 && read_errno != EAGAIN)) {
		close_joypad(p_id); // unplugged, or the device broke
		return;
	}

	if (!joy.force_feedback) {
		return;
	}
	const uint64_t timestamp = input->get_joy_vibration_timestamp(p_id);
	if (timestamp > joy.ff_effect_timestamp) {
		const Vector2 strength = input->get_joy_vibration_strength(p_id);
		const float duration = input->get_joy_vibration_duration(p_id);
		if (strength.x == 0 && strength.y == 0) {
			joypad_vibration_stop(p_id, timestamp);
		} else {
			joypad_vibration_start(p_id, strength.x, strength.y, duration, timestamp);
		}
	}
}

void JoypadLinux::handle_event(int p_id, uint16_t p_type, uint16_t p_code, int32_t p_value) {
	Joypad &joy = joypads[p_id];
	// A code beyond the tables is skipped alone; the rest of the batch counts.
	// The records after it were already read from the device: stopping the
	// poll here would lose them, and a button released after such a code
	// would stay held.
	if (p_code >= MAX_KEY) {
		return;
	}
	if (p_type == EV_KEY) {
		const int button = joy.key_map[p_code];
		if (button >= 0 && button < JOY_BUTTON_MAX) {
			input->joy_button(p_id, button, p_value != 0);
		}
		return;
	}
	if (p_type != EV_ABS) {
		return;
	}
	if (p_code == ABS_HAT0X || p_code == ABS_HAT0Y) {
		const int negative = p_code == ABS_HAT0X ? HAT_LEFT : HAT_UP;
		const int positive = p_code == ABS_HAT0X ? HAT_RIGHT : HAT_DOWN;
		if (p_value < 0) {
			joy.dpad |= negative;
		} else if (p_value > 0) {
			joy.dpad |= positive;
		} else {
			joy.dpad &= ~(negative | positive);
		}
		input->joy_hat(p_id, joy.dpad);
		return;
	}
	if (p_code >= MAX_ABS) {
		return;
	}
	const int axis = joy.abs_map[p_code];
	if (axis >= 0 && joy.abs_info[p_code]) {
		joy.curr_axis[axis] = axis_correct(joy.abs_info[p_code], p_value);
	}
}

void JoypadLinux::close_joypad(int p_id) {
	if (p_id == -1) {
		for (int i = 0; i < JOYPADS_MAX; i++) {
			close_joypad(i);
		}
		return;
	}
	// Any other id would read and write past the sixteen slots, closing a
	// descriptor it finds there: memory corruption.
	ERR_FAIL_INDEX(p_id, JOYPADS_MAX);
	Joypad &joy = joypads[p_id];
	if (joy.fd == -1) {
		return;
	}
	io->close(joy.fd);
	joy.fd = -1;
	const int index = attached_devices.find(joy.devpath);
	if (index != -1) {
		attached_devices.remove(index); // a device appearing there is examined again
	}
	input->joy_connection_changed(p_id, false, "", "");
}

/* Rumble */

void JoypadLinux::joypad_vibration_start(int p_id, float p_weak, float p_strong, float p_duration, uint64_t p_timestamp) {
	Joypad &joy = joypads[p_id];
	// Written so that a strength that is not a number is refused as well:
	// NaN passes the input singleton's range test, and converting it to the
	// kernel's 16-bit magnitude below is undefined.
	if (!joy.force_feedback || joy.fd == -1 || !(p_weak >= 0.f && p_weak <= 1.f) || !(p_strong >= 0.f && p_strong <= 1.f)) {
		return;
	}
	// The id may be one a closed device left in the slot: the new file
	// refuses to remove it (the kernel lets a file remove only effects it
	// uploaded itself), and the new effect is uploaded after, so no effect
	// of the new device is touched.
	if (joy.ff_effect_id != -1) {
		joypad_vibration_stop(p_id, p_timestamp);
	}

	struct ff_effect effect = {};
	effect.type = FF_RUMBLE;
	effect.id = -1;
	effect.u.rumble.weak_magnitude = uint16_t(std::floor(p_weak * 0xFFFF));
	effect.u.rumble.strong_magnitude = uint16_t(std::floor(p_strong * 0xFFFF));
	// The kernel's length is 16-bit milliseconds: longer requests are held
	// at the longest it can play, not wrapped round to a short one.
	const float length = std::floor(p_duration * 1000);
	effect.replay.length = uint16_t(!(length > 0) ? 0 : (length > 0xFFFF ? 0xFFFF : length));
	effect.replay.delay = 0;
	if (io->ioctl(joy.fd, EVIOCSFF, &effect) < 0) {
		return;
	}

	struct input_event play = {};
	play.type = EV_FF;
	play.code = uint16_t(effect.id);
	play.value = 1;
	if (io->write(joy.fd, &play, sizeof(play)) == -1) {
		print_verbose("Couldn't write to Joypad device.");
	}
	joy.ff_effect_id = effect.id;
	joy.ff_effect_timestamp = p_timestamp;
}

void JoypadLinux::joypad_vibration_stop(int p_id, uint64_t p_timestamp) {
	Joypad &joy = joypads[p_id];
	if (!joy.force_feedback || joy.fd == -1 || joy.ff_effect_id == -1) {
		return;
	}
	if (io->ioctl(joy.fd, EVIOCRMFF, reinterpret_cast<void *>(intptr_t(joy.ff_effect_id))) < 0) {
		return;
	}
	joy.ff_effect_id = -1;
	joy.ff_effect_timestamp = p_timestamp;
}
