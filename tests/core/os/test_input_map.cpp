// The input action map: ids, the equivalence rule of bindings, the device
// filter, action events, guards, loading from the settings and the singleton.

#include "core/os/input_map.h"
#include "core/os/keyboard.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

Ref<InputEventKey> key(uint32_t p_scancode, bool p_control = false, bool p_pressed = false) {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_scancode);
	k->set_control(p_control);
	k->set_pressed(p_pressed);
	return k;
}

Ref<InputEventJoypadButton> joy_button(int p_device, int p_index, bool p_pressed = false) {
	Ref<InputEventJoypadButton> b;
	b.instance();
	b->set_device(p_device);
	b->set_button_index(p_index);
	b->set_pressed(p_pressed);
	return b;
}

int count_events(InputMap *p_map, const char *p_action) {
	const List<Ref<InputEvent>> *list = p_map->get_action_list(p_action);
	return list ? list->size() : -1;
}

// The settings seen by load_from_globals, in listing order.
List<Pair<String, Variant>> *fake_settings = nullptr;
void list_fake_settings(List<Pair<String, Variant>> *r_settings) {
	for (const List<Pair<String, Variant>>::Element *E = fake_settings->front(); E; E = E->next()) {
		r_settings->push_back(E->get());
	}
}

class InputMapTest : public testing::Test {
protected:
	InputMap *map = nullptr;
	List<Pair<String, Variant>> settings;

	void SetUp() override {
		map = memnew(InputMap);
		fake_settings = &settings;
		InputMap::settings_source = list_fake_settings;
	}
	void TearDown() override {
		InputMap::settings_source = nullptr;
		memdelete(map);
	}
};

} // namespace

TEST_F(InputMapTest, BindingsAreKeptUnlessAnEquivalentIsStored) {
	map->add_action("a");
	map->action_add_event("a", key(KEY_A));
	map->action_add_event("a", key(KEY_A, true)); // the stored A lets a released Control+A through
	EXPECT_EQ(count_events(map, "a"), 1);

	map->add_action("b");
	map->action_add_event("b", key(KEY_A, true));
	map->action_add_event("b", key(KEY_A)); // a released A passes the stored Control+A as well
	EXPECT_EQ(count_events(map, "b"), 1);

	// The stored object itself, not a copy.
	Ref<InputEventKey> x = key(KEY_X);
	map->action_add_event("a", x);
	EXPECT_EQ(map->get_action_list("a")->back()->get(), Ref<InputEvent>(x));
	EXPECT_TRUE(map->action_has_event("a", key(KEY_X)));

	// Erasing removes only the first stored event that matches.
	map->add_action("c");
	map->action_add_event("c", joy_button(0, 2));
	map->action_add_event("c", joy_button(-1, 2)); // the stored device 0 does not let device -1 through
	map->action_add_event("c", joy_button(4, 2)); // but the stored -1 lets device 4 through
	EXPECT_EQ(count_events(map, "c"), 2);
	map->action_erase_event("c", joy_button(0, 2, true)); // both match; the first goes
	ASSERT_EQ(count_events(map, "c"), 1);
	EXPECT_EQ(Ref<InputEventJoypadButton>(map->get_action_list("c")->front()->get())->get_device(), -1);

	map->action_erase_events("a");
	EXPECT_EQ(count_events(map, "a"), 0);
	map->erase_action("a");
	EXPECT_FALSE(map->has_action("a"));
}

TEST_F(InputMapTest, DeviceFilter) {
	map->add_action("any");
	map->action_add_event("any", joy_button(-1, 0));
	map->add_action("first");
	map->action_add_event("first", joy_button(0, 0));
	EXPECT_TRUE(map->event_is_action(joy_button(3, 0, true), "any"));
	EXPECT_FALSE(map->event_is_action(joy_button(3, 0, true), "first"));
	EXPECT_TRUE(map->event_is_action(joy_button(0, 0, true), "first"));
}

TEST_F(InputMapTest, StatusOfActionEvents) {
	map->add_action("jump");
	map->add_action("run");
	Ref<InputEventAction> run;
	run.instance();
	run->set_action("run");
	run->set_pressed(true);
	run->set_strength(0.4f);

	bool pressed = false;
	float strength = -1;
	EXPECT_TRUE(map->event_get_action_status(run, "run", &pressed, &strength));
	EXPECT_TRUE(pressed);
	EXPECT_FLOAT_EQ(strength, 0.4f); // the action event's own strength
	pressed = false;
	EXPECT_FALSE(map->event_get_action_status(run, "jump", &pressed, &strength));
	EXPECT_TRUE(pressed); // written although the names differ
	strength = -1;
	EXPECT_TRUE(map->event_get_action_status(run, "run", nullptr, &strength));
	EXPECT_EQ(strength, 0.0f);

	ErrorCapture capture;
	Ref<InputEventAction> ghost;
	ghost.instance();
	ghost->set_action("ghost");
	EXPECT_FALSE(map->event_get_action_status(ghost, "ghost"));
	EXPECT_TRUE(capture.has("Condition \"!E\" is true. Returned: false"));
}

TEST_F(InputMapTest, GuardsAndIds) {
	map->add_action("first", 0.25f);
	map->action_add_event("first", key(KEY_F));
	ErrorCapture capture;
	map->add_action("first", 0.9f); // refused: dead zone and events stay
	EXPECT_TRUE(capture.has("Condition \"input_map.has(p_action)\" is true."));
	EXPECT_EQ(map->get_action_map()["first"].deadzone, 0.25f);
	EXPECT_EQ(count_events(map, "first"), 1);

	capture.clear();
	map->action_add_event("first", Ref<InputEvent>());
	map->action_add_event("nope", key(KEY_A));
	map->erase_action("nope");
	map->action_set_deadzone("nope", 0);
	map->action_erase_events("nope");
	EXPECT_FALSE(map->action_has_event("nope", key(KEY_A)));
	EXPECT_TRUE(capture.has("Condition \"p_event.is_null()\" is true."));
	EXPECT_EQ(capture.count(), 6u);
	for (size_t i = 1; i < capture.count(); i++) {
		EXPECT_EQ(capture.errors[i].error.rfind("Condition \"!input_map.has(p_action)\" is true.", 0), 0u) << capture.errors[i].error;
	}

	// An unknown name has no list, and asking reports nothing.
	capture.clear();
	EXPECT_EQ(map->get_action_list("nope"), nullptr);
	Array nope;
	nope.push_back("nope");
	EXPECT_EQ(map->callv("get_action_list", nope).operator Array().size(), 0);
	EXPECT_EQ(capture.count(), 0u);

	// Ids count on across a reload; a script's add_action takes 0.5.
	const int first_id = map->get_action_map()["first"].id;
	map->add_action("second");
	EXPECT_EQ(map->get_action_map()["second"].id, first_id + 1);
	map->load_from_globals();
	Array args;
	args.push_back("third");
	map->callv("add_action", args);
	EXPECT_EQ(map->get_action_map()["third"].id, first_id + 2);
	EXPECT_EQ(map->get_action_map()["third"].deadzone, 0.5f);
}

TEST_F(InputMapTest, LoadFromSettings) {
	map->add_action("stale");

	Dictionary accept;
	Array events;
	events.push_back(key(KEY_ENTER));
	events.push_back(3);
	events.push_back(Variant());
	events.push_back(key(KEY_SPACE));
	accept["events"] = events;
	Dictionary tight;
	tight["deadzone"] = 0.2;
	settings.push_back(Pair<String, Variant>("application/config/name", "x"));
	settings.push_back(Pair<String, Variant>("input/ui_accept", accept));
	settings.push_back(Pair<String, Variant>("input/tight", tight));
	settings.push_back(Pair<String, Variant>("inputs/ignored", accept));

	map->load_from_globals();
	EXPECT_FALSE(map->has_action("stale"));
	EXPECT_FALSE(map->has_action("ignored"));
	ASSERT_TRUE(map->has_action("ui_accept"));
	EXPECT_EQ(map->get_action_map()["ui_accept"].deadzone, 0.5f);
	EXPECT_EQ(count_events(map, "ui_accept"), 2);
	EXPECT_FLOAT_EQ(map->get_action_map()["tight"].deadzone, 0.2f);
	EXPECT_EQ(count_events(map, "tight"), 0);
	EXPECT_EQ(events.size(), 4); // the settings value is not altered
}

TEST(InputMapSingleton, FirstInstanceStaysAndADestroyedOneIsForgotten) {
	InputMap *first = memnew(InputMap);
	EXPECT_EQ(InputMap::get_singleton(), first);
	{
		ErrorCapture capture;
		Object *second = ClassDB::instance("InputMap");
		EXPECT_TRUE(capture.has("Condition \"singleton\" is true."));
		EXPECT_EQ(InputMap::get_singleton(), first);
		memdelete(second);
	}
	EXPECT_EQ(InputMap::get_singleton(), first);
	memdelete(first);
	EXPECT_EQ(InputMap::get_singleton(), nullptr);
	InputMap *again = memnew(InputMap);
	EXPECT_EQ(InputMap::get_singleton(), again);
	memdelete(again);
}

namespace {

// What the pass over all actions reports for an event, and what asking each
// action in map order answers: the two must agree in results and order.
struct Reported {
	std::vector<std::string> names;
	std::vector<std::pair<bool, float>> states;
};

Reported pass_of(const InputMap *p_map, const Ref<InputEvent> &p_event) {
	Reported r;
	p_map->for_each_action_of(p_event, [&](const StringName &p_name, bool p_pressed, float p_strength) {
		r.names.push_back(text(p_name));
		r.states.emplace_back(p_pressed, p_strength);
	});
	return r;
}

Reported asked_of(const InputMap *p_map, const Ref<InputEvent> &p_event) {
	Reported r;
	const List<StringName> actions = p_map->get_actions();
	for (const List<StringName>::Element *E = actions.front(); E; E = E->next()) {
		bool pressed = false;
		float strength = 0.0f;
		if (p_map->event_get_action_status(p_event, E->get(), &pressed, &strength)) {
			r.names.push_back(text(E->get()));
			r.states.emplace_back(pressed, strength);
		}
	}
	return r;
}

Ref<InputEventMouseButton> mouse_button(int p_index, bool p_pressed) {
	Ref<InputEventMouseButton> b;
	b.instance();
	b->set_button_index(p_index);
	b->set_pressed(p_pressed);
	return b;
}

Ref<InputEventJoypadMotion> joy_motion(int p_device, int p_axis, float p_value) {
	Ref<InputEventJoypadMotion> m;
	m.instance();
	m->set_device(p_device);
	m->set_axis(p_axis);
	m->set_axis_value(p_value);
	return m;
}

} // namespace

// The pass looks events up in an index of the bindings: it must report what
// a scan of every binding reports, in the same order, also after the map or
// a bound event changes.
TEST_F(InputMapTest, ThePassOverAllActionsAgreesWithAskingEachAction) {
	const char *names[] = { "fire", "jump", "look", "menu", "move", "zoom" };
	for (const char *n : names) {
		map->add_action(n, 0.3f);
	}
	Ref<InputEventKey> space = key(KEY_SPACE);
	map->action_add_event("jump", space);
	map->action_add_event("jump", joy_button(0, 1));
	map->action_add_event("fire", key(KEY_SPACE, true)); // Control+Space
	map->action_add_event("fire", mouse_button(1, false));
	map->action_add_event("menu", key(KEY_ESCAPE));
	map->action_add_event("menu", joy_button(-1, 1)); // every device
	map->action_add_event("move", joy_motion(-1, 0, -1.0f));
	map->action_add_event("look", joy_motion(0, 0, 1.0f));
	map->action_add_event("zoom", mouse_button(4, false));
	Ref<InputEventMouseMotion> motion;
	motion.instance();
	map->action_add_event("zoom", motion); // never matches, asked about every event
	Ref<InputEventAction> named;
	named.instance();
	named->set_action("jump");
	map->action_add_event("look", named);

	Ref<InputEventAction> jump_event;
	jump_event.instance();
	jump_event->set_action("jump");
	jump_event->set_pressed(true);
	const Ref<InputEvent> events[] = {
		key(KEY_SPACE, false, true), key(KEY_SPACE, true, true), key(KEY_SPACE, true, false),
		key(KEY_ESCAPE, false, true), key(KEY_ENTER, false, true),
		mouse_button(1, true), mouse_button(4, false), mouse_button(2, true),
		joy_button(0, 1, true), joy_button(3, 1, true), joy_button(0, 2, true),
		joy_motion(0, 0, -0.9f), joy_motion(0, 0, 0.8f), joy_motion(2, 0, 0.1f), joy_motion(0, 1, 1.0f),
		motion, jump_event
	};
	auto check_all = [&](const char *p_when) {
		for (const Ref<InputEvent> &e : events) {
			const Reported pass = pass_of(map, e);
			const Reported asked = asked_of(map, e);
			EXPECT_EQ(pass.names, asked.names) << p_when << ": " << text(e->as_text());
			EXPECT_EQ(pass.states, asked.states) << p_when << ": " << text(e->as_text());
		}
	};
	check_all("as built");
	// Both actions, in the map's order, which follows the names' hashes.
	std::vector<std::string> both = pass_of(map, joy_button(0, 1, true)).names;
	std::sort(both.begin(), both.end());
	EXPECT_EQ(both, (std::vector<std::string>{ "jump", "menu" }));

	space->set_scancode(KEY_ENTER); // a bound event edited in place
	check_all("after a bound key changed");
	EXPECT_EQ(pass_of(map, key(KEY_ENTER, false, true)).names, std::vector<std::string>{ "jump" });
	EXPECT_EQ(pass_of(map, key(KEY_SPACE, true, true)).names, std::vector<std::string>{ "fire" });

	map->add_action("aim");
	map->action_add_event("aim", key(KEY_ESCAPE));
	map->action_erase_event("menu", joy_button(5, 1));
	map->erase_action("fire");
	check_all("after actions and bindings changed");
	map->action_erase_events("jump");
	check_all("after an action lost its bindings");
}

} // namespace QV_TEST_UNIT
