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
// InputHostFake: a main loop that records what it is handed, the clock
// through InputHooks, and the Engine's frame counters (an Engine of its own
// when none exists) moved on as a frame loop would; restores the hooks when
// destroyed.
//
// Header-only: only the input tests need it.

#include "core/os/engine.h"
#include "core/os/input_hooks.h"
#include "core/os/input_default.h"
#include "core/os/main_loop.h"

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

	// The main loop the input singleton delivers to: it records each event.
	class DeliveryLoop : public MainLoop {
	public:
		InputHostFake *host = nullptr;
		void input_event(const Ref<InputEvent> &p_event) override {
			host->delivered.push_back(p_event);
			if (host->on_deliver) {
				host->on_deliver(p_event);
			}
		}
	};
	DeliveryLoop *loop = nullptr;
	Engine *own_engine = nullptr; // made when no Engine exists yet

public:
	std::vector<Ref<InputEvent>> delivered; // what the main loop received, in order
	uint64_t ticks_usec = 1000000;
	// Called for each delivered event after it is recorded (may be empty).
	void (*on_deliver)(const Ref<InputEvent> &p_event) = nullptr;

	// The value to hand to set_main_loop.
	MainLoop *main_loop() { return loop; }

	InputHostFake() {
		current = this;
		InputHooks::get_ticks_usec = [] { return current->ticks_usec; };
		loop = memnew(DeliveryLoop);
		loop->host = this;
		if (!Engine::get_singleton()) {
			own_engine = memnew(Engine);
		}
	}
	~InputHostFake() {
		InputHooks::reset();
		if (Engine::get_singleton()) {
			Engine::get_singleton()->_set_in_physics_frame(false);
		}
		memdelete(loop);
		if (own_engine) {
			memdelete(own_engine);
		}
		current = nullptr;
	}
	InputHostFake(const InputHostFake &) = delete;
	InputHostFake &operator=(const InputHostFake &) = delete;

	// One engine iteration ends: the idle counter moves on.
	void next_frame() {
		Engine::get_singleton()->_add_idle_frame();
	}
	// One physics step ends.
	void next_physics_frame() {
		Engine::get_singleton()->_add_physics_frame();
	}
	// The frame loop runs its physics steps, or leaves them.
	void set_in_physics(bool p_in_physics) {
		Engine::get_singleton()->_set_in_physics_frame(p_in_physics);
	}
};

inline InputHostFake *InputHostFake::current = nullptr;

#endif // QV_TEST_RECORDING_INPUT_H
