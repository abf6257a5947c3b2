#ifndef QV_TEST_RECORDING_INPUT_H
#define QV_TEST_RECORDING_INPUT_H

// Fakes around the input singleton for tests that drive it as the platform
// layer does.
//
// RecordingInput: the real input singleton with a log. Every event that
// enters through parse_input_event or accumulate_input_event is recorded
// (with its entry), flushes and releases are counted, and the real state
// handling runs as usual, so the state queries stay true. Platform and
// joypad tests read what the driver code handed over.
//
// InputHostFake: stands in for the main loop, the clock and the engine's
// frame counters through InputHooks while alive; restores the defaults when
// destroyed.
//
// Header-only: only the input tests need it.

#include "core/os/input_hooks.h"
#include "core/os/input_default.h"

#include <string>
#include <vector>

class RecordingInput : public InputDefault {
public:
	struct Entry {
		std::string via; // "parse" or "accumulate"
		Ref<InputEvent> event;
	};
	std::vector<Entry> log;
	int flushes = 0;
	int releases = 0;

	// The mapping database, for tests of the parser.
	const Vector<JoyDeviceMapping> &get_mappings() const { return joy_mappings; }

	// The events that went through the given entry, in order.
	std::vector<Ref<InputEvent>> events(const std::string &p_via = "parse") const {
		std::vector<Ref<InputEvent>> out;
		for (const Entry &e : log) {
			if (e.via == p_via) {
				out.push_back(e.event);
			}
		}
		return out;
	}

	void parse_input_event(const Ref<InputEvent> &p_event) override {
		log.push_back({ "parse", p_event });
		InputDefault::parse_input_event(p_event);
	}
	void accumulate_input_event(const Ref<InputEvent> &p_event) override {
		log.push_back({ "accumulate", p_event });
		InputDefault::accumulate_input_event(p_event);
	}
	void flush_accumulated_events() override {
		flushes++;
		InputDefault::flush_accumulated_events();
	}
	void release_pressed_events() override {
		releases++;
		InputDefault::release_pressed_events();
	}
};

class InputHostFake {
	static InputHostFake *current;

public:
	std::vector<Ref<InputEvent>> delivered; // what the main loop received, in order
	uint64_t ticks_usec = 1000000;
	uint64_t physics_frames = 0;
	uint64_t idle_frames = 0;
	bool in_physics = false;
	// Called for each delivered event after it is recorded (may be empty).
	void (*on_deliver)(const Ref<InputEvent> &p_event) = nullptr;

	// The value to hand to set_main_loop: the hook below recognises it and
	// never dereferences it.
	MainLoop *main_loop() { return reinterpret_cast<MainLoop *>(this); }

	InputHostFake() {
		current = this;
		InputHooks::get_ticks_usec = [] { return current->ticks_usec; };
		InputHooks::get_physics_frames = [] { return current->physics_frames; };
		InputHooks::get_idle_frames = [] { return current->idle_frames; };
		InputHooks::is_in_physics_frame = [] { return current->in_physics; };
		InputHooks::main_loop_input_event = [](MainLoop *p_main_loop, const Ref<InputEvent> &p_event) {
			InputHostFake *host = reinterpret_cast<InputHostFake *>(p_main_loop);
			host->delivered.push_back(p_event);
			if (host->on_deliver) {
				host->on_deliver(p_event);
			}
		};
	}
	~InputHostFake() {
		InputHooks::reset();
		current = nullptr;
	}
	InputHostFake(const InputHostFake &) = delete;
	InputHostFake &operator=(const InputHostFake &) = delete;

	// One engine iteration ends: the idle counter moves on.
	void next_frame() {
		idle_frames++;
	}
};

inline InputHostFake *InputHostFake::current = nullptr;

#endif // QV_TEST_RECORDING_INPUT_H
