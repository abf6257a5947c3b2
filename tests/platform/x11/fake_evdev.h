#ifndef QV_TEST_FAKE_EVDEV_H
#define QV_TEST_FAKE_EVDEV_H

// FakeEvdev: event devices in memory behind the joypad reader's DeviceIO.
// A device is loaded from a fixture text: the kernel's device listing lines
// (I:, N:, B: with bit sets as hex words, most significant first) and
// evemu's recording lines (A: axis ranges, E: events). The device answers
// the evdev queries the reader makes, hands its events out through read
// (as many whole records as fit, then EAGAIN), and records rumble effects
// uploaded, removed and played. As the kernel does, a file may remove only
// the effects it uploaded itself, and closing it drops them. Tests can make
// single queries fail, cut a read short or unplug the device (reads then
// fail with ENODEV).

#include "platform/x11/joypad_linux.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <fstream>
#include <linux/input.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef QV_TEST_FIXTURES
#error "QV_TEST_FIXTURES names the fixture folder"
#endif

struct FakeEvdevDevice {
	std::string name;
	struct input_id id = {};
	unsigned long bits[EV_CNT][KEY_CNT / (8 * sizeof(unsigned long))] = {}; // by event type
	struct input_absinfo abs[ABS_CNT] = {};
	std::deque<std::vector<uint8_t>> reads; // what each read returns, in order
	bool unplugged = false; // once the reads run out, they fail with ENODEV
	std::set<unsigned> failing; // ioctl numbers (_IOC_NR) that fail with EINVAL
	std::set<int> failing_abs; // axis codes whose range query fails
	std::set<unsigned> failing_after_first; // ioctl numbers that answer once, then fail
	std::map<unsigned, int> asked; // calls per ioctl number

	void set_bit(int p_type, int p_bit) { bits[p_type][p_bit / (8 * sizeof(unsigned long))] |= 1UL << (p_bit % (8 * sizeof(unsigned long))); }

	// Queues events as one read each, at most p_per_read records per read.
	void queue(const std::vector<input_event> &p_events, size_t p_per_read = JoypadLinux::EVENTS_PER_READ) {
		for (size_t i = 0; i < p_events.size(); i += p_per_read) {
			const size_t n = std::min(p_per_read, p_events.size() - i);
			const uint8_t *first = reinterpret_cast<const uint8_t *>(&p_events[i]);
			reads.push_back(std::vector<uint8_t>(first, first + n * sizeof(input_event)));
		}
	}
};

inline input_event make_event(uint16_t p_type, uint16_t p_code, int32_t p_value) {
	input_event e = {};
	e.type = p_type;
	e.code = p_code;
	e.value = p_value;
	return e;
}

// Loads a fixture; the recorded events come back in r_events.
inline FakeEvdevDevice load_evdev_fixture(const std::string &p_name, std::vector<input_event> *r_events = nullptr) {
	static const std::map<std::string, int> types = { { "EV", 0 }, { "KEY", EV_KEY }, { "ABS", EV_ABS }, { "MSC", EV_MSC }, { "FF", EV_FF } };
	FakeEvdevDevice dev;
	std::ifstream in(std::string(QV_TEST_FIXTURES) + "/joypad/" + p_name);
	if (!in) {
		ADD_FAILURE() << "missing fixture " << p_name;
	}
	std::string line;
	while (std::getline(in, line)) {
		if (line.size() < 3 || line[0] == '#') {
			continue;
		}
		const std::string rest = line.substr(3);
		if (line[0] == 'I') {
			unsigned bus, vendor, product, version;
			sscanf(rest.c_str(), "Bus=%x Vendor=%x Product=%x Version=%x", &bus, &vendor, &product, &version);
			dev.id = { uint16_t(bus), uint16_t(vendor), uint16_t(product), uint16_t(version) };
		} else if (line[0] == 'N') {
			const size_t open = rest.find('"');
			dev.name = rest.substr(open + 1, rest.rfind('"') - open - 1);
		} else if (line[0] == 'B') {
			const size_t eq = rest.find('=');
			auto type = types.find(rest.substr(0, eq));
			if (type == types.end()) {
				continue; // PROP
			}
			std::istringstream words(rest.substr(eq + 1));
			std::vector<unsigned long> listed;
			std::string word;
			while (words >> word) {
				listed.push_back(std::stoul(word, nullptr, 16));
			}
			for (size_t w = 0; w < listed.size(); w++) {
				dev.bits[type->second][w] = listed[listed.size() - 1 - w];
			}
		} else if (line[0] == 'A') {
			unsigned code;
			input_absinfo info = {};
			sscanf(rest.c_str(), "%x %d %d %d %d %d", &code, &info.minimum, &info.maximum, &info.fuzz, &info.flat, &info.resolution);
			dev.abs[code] = info;
		} else if (line[0] == 'E' && r_events) {
			unsigned type, code;
			int value;
			double time;
			sscanf(rest.c_str(), "%lf %x %x %d", &time, &type, &code, &value);
			r_events->push_back(make_event(uint16_t(type), uint16_t(code), value));
		}
	}
	return dev;
}

class FakeEvdev : public JoypadLinux::DeviceIO {
	std::map<int, std::string> open_files; // fd to path
	std::map<int, std::set<int>> effects_of; // fd to the effect ids it uploaded
	int next_fd = 100;
	int next_effect = 0;

	FakeEvdevDevice *_device(int p_fd) {
		auto f = open_files.find(p_fd);
		if (f == open_files.end()) {
			return nullptr;
		}
		auto d = devices.find(f->second);
		return d == devices.end() ? nullptr : &d->second;
	}
	static int _fail(int p_errno) {
		errno = p_errno;
		return -1;
	}
	static int _copy_out(void *p_arg, const void *p_data, size_t p_size, size_t p_room) {
		const size_t n = std::min(p_size, p_room);
		memcpy(p_arg, p_data, n);
		return int(n);
	}

public:
	std::map<std::string, FakeEvdevDevice> devices; // by path
	std::vector<std::string> opened; // every path open was asked for, in order
	std::vector<ff_effect> uploaded;
	std::vector<int> removed; // effect ids
	std::vector<input_event> written;
	// Every rumble call in order: "upload <id>", "remove <id>",
	// "remove <id> refused" (not the file's effect), "play <id>".
	std::vector<std::string> ff_calls;

	int open_count() const { return int(open_files.size()); }

	int open(const char *p_path) override {
		opened.push_back(p_path);
		if (!devices.count(p_path)) {
			return _fail(ENOENT);
		}
		open_files[next_fd] = p_path;
		return next_fd++;
	}
	int close(int p_fd) override {
		effects_of.erase(p_fd);
		return open_files.erase(p_fd) ? 0 : _fail(EBADF);
	}

	int ioctl(int p_fd, unsigned long p_request, void *p_arg) override {
		FakeEvdevDevice *dev = _device(p_fd);
		if (!dev) {
			return _fail(EBADF);
		}
		const unsigned nr = _IOC_NR(p_request);
		const size_t size = _IOC_SIZE(p_request);
		if (_IOC_TYPE(p_request) != unsigned('E') || dev->failing.count(nr) || (dev->failing_after_first.count(nr) && dev->asked[nr]++ > 0)) {
			return _fail(EINVAL);
		}
		if (nr == _IOC_NR(EVIOCGID)) {
			return _copy_out(p_arg, &dev->id, sizeof(dev->id), size);
		}
		if (nr == _IOC_NR(EVIOCGNAME(0))) {
			return _copy_out(p_arg, dev->name.c_str(), dev->name.size() + 1, size);
		}
		if (nr >= _IOC_NR(EVIOCGBIT(0, 0)) && nr < _IOC_NR(EVIOCGBIT(EV_MAX, 0)) + 1) {
			const unsigned type = nr - _IOC_NR(EVIOCGBIT(0, 0));
			return _copy_out(p_arg, dev->bits[type], sizeof(dev->bits[type]), size);
		}
		if (nr >= _IOC_NR(EVIOCGABS(0)) && nr <= _IOC_NR(EVIOCGABS(ABS_MAX))) {
			const int code = int(nr - _IOC_NR(EVIOCGABS(0)));
			if (dev->failing_abs.count(code)) {
				return _fail(EINVAL);
			}
			return _copy_out(p_arg, &dev->abs[code], sizeof(input_absinfo), size);
		}
		if (p_request == EVIOCSFF) {
			ff_effect *effect = static_cast<ff_effect *>(p_arg);
			effect->id = int16_t(next_effect++);
			uploaded.push_back(*effect);
			effects_of[p_fd].insert(effect->id);
			ff_calls.push_back("upload " + std::to_string(effect->id));
			return 0;
		}
		if (p_request == EVIOCRMFF) {
			const int id = int(reinterpret_cast<intptr_t>(p_arg));
			if (!effects_of[p_fd].erase(id)) {
				ff_calls.push_back("remove " + std::to_string(id) + " refused");
				return _fail(EINVAL);
			}
			removed.push_back(id);
			ff_calls.push_back("remove " + std::to_string(id));
			return 0;
		}
		return _fail(EINVAL);
	}

	ssize_t read(int p_fd, void *p_buffer, size_t p_size) override {
		FakeEvdevDevice *dev = _device(p_fd);
		if (!dev) {
			return _fail(EBADF);
		}
		if (dev->reads.empty()) {
			return _fail(dev->unplugged ? ENODEV : EAGAIN);
		}
		std::vector<uint8_t> &next = dev->reads.front();
		const size_t n = std::min(p_size, next.size());
		memcpy(p_buffer, next.data(), n);
		next.erase(next.begin(), next.begin() + n);
		if (next.empty()) {
			dev->reads.pop_front();
		}
		return ssize_t(n);
	}

	ssize_t write(int p_fd, const void *p_buffer, size_t p_size) override {
		if (!_device(p_fd)) {
			return _fail(EBADF);
		}
		if (p_size == sizeof(input_event)) {
			written.push_back(*static_cast<const input_event *>(p_buffer));
			if (written.back().type == EV_FF) {
				ff_calls.push_back("play " + std::to_string(written.back().code));
			}
		}
		return ssize_t(p_size);
	}
};

#endif // QV_TEST_FAKE_EVDEV_H
