#ifndef QV_JOYPAD_LINUX_H
#define QV_JOYPAD_LINUX_H

// JoypadLinux: game controllers read from the kernel's event devices
// ("event0" to "event31" in the device folder, /dev/input on a real system)
// and fed to the input singleton as raw buttons, hats and axes; rumble
// requests of the input singleton are played through force feedback.
//
// Threads: a hot-plug thread scans the device folder once a second, sets up
// every new device that looks like a joypad and reports it connected. The
// main thread polls the open devices once a frame (process_joypads), which
// also reports lost devices and plays rumble. Slots and the examined list
// are touched only with joypad_mutex held; the poll only tries the lock, so
// it never waits for a scan. The exit flag has a lock of its own, held by
// the thread only while it waits between scans.
//
// Every system call on a device goes through a DeviceIO: the kernel's by
// default, a test's own devices otherwise.
//
// Ownership: the reader owns its thread, its mutex, the open device files
// and the axis range records; the input singleton and the DeviceIO are
// borrowed and outlive the reader.

#include "core/string/ustring.h"
#include "core/templates/vector.h"
#include "core/os/input_default.h"

#include <condition_variable>
#include <mutex>
#include <sys/types.h>

struct input_absinfo;
class Mutex;
class Thread;

class JoypadLinux {
public:
	// The system calls made on device files. open is read-write and
	// non-blocking; the others behave as their POSIX namesakes, errno included.
	class DeviceIO {
	public:
		virtual int open(const char *p_path) = 0;
		virtual int close(int p_fd) = 0;
		virtual int ioctl(int p_fd, unsigned long p_request, void *p_arg) = 0;
		virtual ssize_t read(int p_fd, void *p_buffer, size_t p_size) = 0;
		virtual ssize_t write(int p_fd, const void *p_buffer, size_t p_size) = 0;
		virtual ~DeviceIO() {}
	};
	// The kernel's calls; one shared instance.
	static DeviceIO *get_system_io();

	enum {
		JOYPADS_MAX = 16,
		MAX_KEY = 767, // key codes at or above this have no button
		MAX_ABS = 63, // absolute codes at or above this have no axis
		DEVICES_SCANNED = 32, // event0 to event31
		EVENTS_PER_READ = 32,
	};

	// The joypad GUID text: bus type and, with vendor, product and version
	// all set, those three; otherwise the first 11 characters of the name.
	static String make_guid(uint16_t p_bustype, uint16_t p_vendor, uint16_t p_product, uint16_t p_version, const String &p_name);
	// A raw axis value as the input singleton takes it, from the device's range.
	static InputDefault::JoyAxis axis_correct(const input_absinfo *p_abs, int p_value);

	// Polls every open device once and plays pending rumble (main thread).
	void process_joypads();
	// One hot-plug scan of the device folder; the thread runs it once a second.
	void scan_devices();
	// Closes a slot's device and reports it disconnected; -1 closes all.
	void close_joypad(int p_id = -1);

	// p_io and p_device_root default to the kernel's; without the hot-plug
	// thread, devices are only found by calling scan_devices.
	explicit JoypadLinux(InputDefault *p_input, DeviceIO *p_io = nullptr, const String &p_device_root = "/dev/input", bool p_hotplug_thread = true);
	~JoypadLinux();
	JoypadLinux(const JoypadLinux &) = delete;
	JoypadLinux &operator=(const JoypadLinux &) = delete;

private:
	struct Joypad {
		InputDefault::JoyAxis curr_axis[MAX_ABS]; // latest value per axis number
		int key_map[MAX_KEY]; // button number per key code the device has
		int abs_map[MAX_ABS]; // axis number per absolute code; -1: none
		int dpad = 0; // hat bits: up 1, right 2, down 4, left 8
		int fd = -1; // -1 while the slot is free
		String devpath;
		input_absinfo *abs_info[MAX_ABS] = {}; // owned; null when the range could not be read
		bool force_feedback = false;
		int ff_effect_id = -1; // last rumble effect uploaded, kept until removed (over a reconnection too); -1: none
		uint64_t ff_effect_timestamp = 0; // of the last vibration request acted on

		// Forgets the previous device: maps, hat, ranges and rumble support.
		void reset();
		~Joypad();
	};

	bool exit_monitor = false; // set to stop the hot-plug thread; under exit_mutex
	std::mutex exit_mutex;
	std::condition_variable exit_wake; // notified when exit_monitor is set
	Mutex *joypad_mutex = nullptr; // owned; recursive
	Thread *joy_thread = nullptr; // owned; null when not started
	InputDefault *input; // borrowed
	Joypad joypads[JOYPADS_MAX]; // slot index = device id in the input singleton
	Vector<String> attached_devices; // every path opened once and not closed as a joypad since
	DeviceIO *io; // borrowed
	String device_root; // folder of the event device files

	static void joy_thread_func(void *p_user);
	void open_joypad(const String &p_path);
	void setup_joypad_properties(int p_id);
	void poll_joypad(int p_id);
	void handle_event(int p_id, uint16_t p_type, uint16_t p_code, int32_t p_value);
	void joypad_vibration_start(int p_id, float p_weak, float p_strong, float p_duration, uint64_t p_timestamp);
	void joypad_vibration_stop(int p_id, uint64_t p_timestamp);
};

#endif // QV_JOYPAD_LINUX_H
