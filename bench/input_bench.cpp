// The input singleton's hot paths beside a plain std::unordered_map:
//  - is_action_pressed over 100 actions (each bound to 4 key events), with
//    the name already interned and built from text per call, beside a
//    std::unordered_map<std::string, bool> of action states;
//  - dispatching 10,000 key events through InputDefault (held keys, the
//    action pass over the action map, the hand-over), with 100 actions of 4
//    events and with no actions, beside updating a
//    std::unordered_map<int, bool> of key states.

#include "core/os/input_map.h"
#include "core/os/keyboard.h"
#include "core/os/input_default.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int ACTIONS = 100;
const int EVENTS_PER_ACTION = 4;
const int DISPATCHED = 10000;

std::string action_name(int p_index) {
	return "action_" + std::to_string(p_index);
}

Ref<InputEventKey> key(uint32_t p_scancode, bool p_pressed) {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_scancode);
	k->set_pressed(p_pressed);
	return k;
}

// Action i is bound to the keys 0x100 + 4i .. 0x100 + 4i + 3 (no two actions share one).
void fill_map(InputMap *p_map, int p_actions) {
	for (int i = 0; i < p_actions; i++) {
		const StringName name(action_name(i).c_str());
		p_map->add_action(name);
		for (int e = 0; e < EVENTS_PER_ACTION; e++) {
			p_map->action_add_event(name, key(0x100 + i * EVENTS_PER_ACTION + e, false));
		}
	}
}

// An action map with 100 actions and an input object in which every other action is held.
struct Fixture {
	InputMap *map;
	InputDefault *input;
	std::vector<StringName> names;
	Fixture(int p_actions) {
		map = memnew(InputMap);
		fill_map(map, p_actions);
		input = memnew(InputDefault);
		for (int i = 0; i < ACTIONS; i++) {
			names.push_back(StringName(action_name(i).c_str()));
		}
		for (int i = 0; i < p_actions; i += 2) {
			input->parse_input_event(key(0x100 + i * EVENTS_PER_ACTION, true));
		}
	}
	~Fixture() {
		memdelete(input);
		memdelete(map);
	}
};

void BM_InputIsActionPressed(benchmark::State &state) {
	Fixture f(ACTIONS);
	for (auto _ : state) {
		int held = 0;
		for (const StringName &name : f.names) {
			held += f.input->is_action_pressed(name);
		}
		benchmark::DoNotOptimize(held);
	}
	state.SetItemsProcessed(state.iterations() * ACTIONS);
}
BENCHMARK(BM_InputIsActionPressed);

void BM_InputIsActionPressedFromText(benchmark::State &state) {
	Fixture f(ACTIONS);
	std::vector<std::string> texts;
	for (int i = 0; i < ACTIONS; i++) {
		texts.push_back(action_name(i));
	}
	for (auto _ : state) {
		int held = 0;
		for (const std::string &name : texts) {
			held += f.input->is_action_pressed(StringName(name.c_str()));
		}
		benchmark::DoNotOptimize(held);
	}
	state.SetItemsProcessed(state.iterations() * ACTIONS);
}
BENCHMARK(BM_InputIsActionPressedFromText);

void BM_StdIsActionPressed(benchmark::State &state) {
	std::unordered_map<std::string, bool> states;
	std::vector<std::string> texts;
	for (int i = 0; i < ACTIONS; i++) {
		texts.push_back(action_name(i));
		states[texts.back()] = (i % 2) == 0;
	}
	for (auto _ : state) {
		int held = 0;
		for (const std::string &name : texts) {
			auto it = states.find(name);
			held += it != states.end() && it->second;
		}
		benchmark::DoNotOptimize(held);
	}
	state.SetItemsProcessed(state.iterations() * ACTIONS);
}
BENCHMARK(BM_StdIsActionPressed);

// 10,000 presses and releases over the 400 bound keys.
std::vector<Ref<InputEventKey>> make_events() {
	std::vector<Ref<InputEventKey>> events;
	for (int i = 0; i < DISPATCHED; i++) {
		const int k = (i / 2) % (ACTIONS * EVENTS_PER_ACTION);
		events.push_back(key(0x100 + k, (i % 2) == 0));
	}
	return events;
}

void BM_InputDispatch10k(benchmark::State &state) {
	Fixture f(int(state.range(0)));
	const std::vector<Ref<InputEventKey>> events = make_events();
	for (auto _ : state) {
		for (const Ref<InputEventKey> &e : events) {
			f.input->parse_input_event(e);
		}
	}
	state.SetItemsProcessed(state.iterations() * DISPATCHED);
}
BENCHMARK(BM_InputDispatch10k)->ArgName("actions")->Arg(ACTIONS)->Arg(0);

void BM_StdKeyStates10k(benchmark::State &state) {
	const std::vector<Ref<InputEventKey>> events = make_events();
	std::unordered_map<int, bool> keys;
	for (auto _ : state) {
		for (const Ref<InputEventKey> &e : events) {
			keys[int(e->get_scancode())] = e->is_pressed();
		}
		benchmark::DoNotOptimize(keys.size());
	}
	state.SetItemsProcessed(state.iterations() * DISPATCHED);
}
BENCHMARK(BM_StdKeyStates10k);

} // namespace

// Engine rows read against their standard rows (bench/support/bench_ratio.h).
QV_BENCH_RATIO("BM_InputIsActionPressed", "BM_StdIsActionPressed");
QV_BENCH_RATIO("BM_InputIsActionPressedFromText", "BM_StdIsActionPressed");
QV_BENCH_RATIO("BM_InputDispatch10k", "BM_StdKeyStates10k");
