// The settings store: set and get with feature redirects and custom
// features, declarations with their orders, defaults and restart flags,
// revert queries, the property list, descriptions and their guards; and
// the core settings a new store declares.

#include "core/io/compression.h"
#include "core/os/engine.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "tests/core/config/settings_access.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

#include <thread>

namespace QV_TEST_UNIT {

namespace {

// The argument array of a call with one argument.
Array one(const Variant &p_arg) {
	// callv takes its arguments as one array, so even a single dictionary has to be wrapped before
	// it can be passed on.
	Array args;
	args.push_back(p_arg);
	return args;
}

// A space goes before each element except the first, so a list can be compared with one literal:
// "qv", "cs" and "shader" give "qv cs shader", and an empty list gives "".
std::string joined(const PoolStringArray &p_list) {
	std::string out;
	for (int i = 0; i < p_list.size(); i++) {
		out += (i ? " " : "") + text(p_list[i]);
	}
	return out;
}

// A store of its own; with the core settings declared, as every store has.
class ProjectSettingsTest : public testing::Test {
protected:
	// GoogleTest builds a new fixture object for each test, so no test sees what another one set.
	// Tests that declare through _GLOBAL_DEF read the result back from ps, so ps has to be the
	// singleton here; a store still alive from before would keep that role, as
	// TheFirstStoreStaysTheSingleton shows.
	SettingsAccess ps;
};

TEST_F(ProjectSettingsTest, FeatureVariantsAnswerForTheirBaseName) {
	ErrorCapture capture;
	// This platform has "x86_64" and "pc", not "mobile".
	ps.set_setting("a", 1);
	// Setting a variant whose feature applies does two things: it stores a record under the full
	// name and points reads of "a" at that record. The 1 stored under "a" stays where it is but is
	// no longer what get_setting("a") returns.
	ps.set_setting("a.x86_64", 2);
	EXPECT_EQ(int(ps.get_setting("a")), 2);
	// A write to the base name changes just the base's own record, because the redirect works on
	// reads. raw("a") therefore gives 3 while get_setting("a") still gives 2.
	ps.set_setting("a", 3);
	EXPECT_EQ(int(ps.get_setting("a")), 2) << "the variant still answers";
	EXPECT_EQ(int(ps.raw("a")), 3);
	EXPECT_EQ(int(ps.get_setting("a.x86_64")), 2);

	ps.set_setting("b.x86_64", 5);
	// has_setting looks for a record and finds none under "b"; get_setting follows the redirect
	// first and finds 5. The two can disagree for a name that exists through its variant alone.
	EXPECT_FALSE(ps.has_setting("b"));
	EXPECT_EQ(int(ps.get_setting("b")), 5);

	ps.set_setting("d. pc", 7); // the tag is trimmed
	EXPECT_EQ(int(ps.get_setting("d")), 7);
	EXPECT_EQ(capture.count(), 0u);

	// The feature is absent here, so the record is kept under its full name but "c" gets no
	// redirect. Reading "c" then gives Nil and a report.
	ps.set_setting("c.mobile", 4);
	EXPECT_TRUE(ps.has_setting("c.mobile"));
	EXPECT_EQ(ps.get_setting("c").get_type(), Variant::NIL);
	EXPECT_EQ(capture.last(), "Property not found: c");
	EXPECT_EQ(capture.errors.back().function, "_getv"); // the store's own reading

	// The redirect outlives the variant's record.
	ps.set_setting("a.x86_64", Variant());
	// The report names "a.x86_64", not "a", which shows where the read went. The 3 stored under
	// "a" is not used as a fallback.
	EXPECT_EQ(ps.get_setting("a").get_type(), Variant::NIL);
	EXPECT_EQ(capture.last(), "Property not found: a.x86_64");
}

TEST_F(ProjectSettingsTest, TheLastVariantSetWhoseFeatureAppliesWins) {
	// Two of these three features apply. "e.mobile" is set between them to show that a variant
	// that does not apply leaves the redirect alone; the answers go from 3 to 4 as the latest
	// applying variant changes.
	ps.set_setting("e.pc", 1);
	ps.set_setting("e.mobile", 2);
	ps.set_setting("e.x86_64", 3);
	EXPECT_EQ(int(ps.get_setting("e")), 3);
	ps.set_setting("e.pc", 4); // set again: redirects back
	EXPECT_EQ(int(ps.get_setting("e")), 4);
}

// Reads are answered from a per-thread cache while the store is unchanged:
// every change must be seen by the very next read, through the same key
// text (found by address) and through an equal text (found by content),
// on this thread and another, and a second store never answers for the first.
TEST_F(ProjectSettingsTest, EveryChangeIsSeenByTheNextRead) {
	ErrorCapture capture;
	const String key = "cache/width";
	// Each check reads twice: once with the one String kept in key, and once with a String built
	// on the spot, which has the same characters in another buffer. A cache that handled just one
	// of the two would fail the other line.
	auto both = [&](int p_expected, const char *p_when) {
		EXPECT_EQ(int(ps.get_setting(key)), p_expected) << p_when;
		EXPECT_EQ(int(ps.get_setting(String("cache/") + "width")), p_expected) << p_when << " (equal text)";
	};
	ps.set_setting("cache/width", 800);
	both(800, "plain value");
	// Nothing was set since the previous check, so this is the case where a cached answer is
	// allowed and has to be right.
	both(800, "read again");
	ps.set_setting("cache/width.x86_64", 1024);
	both(1024, "an override that applies");
	ps.set_setting("cache/width.x86_64", 1280);
	both(1280, "the override changed");
	// The write must not bring the base value forward: 640 is stored, but the override's 1280
	// remains the answer.
	ps.set_setting("cache/width", 640);
	both(1280, "the base changed under the override");
	ps.set_setting("cache/width.pc", 960);
	both(960, "a later override wins");
	ps.set_setting("cache/width.mobile", 1);
	both(960, "an override that does not apply");
	int seen = 0;
	// join() returns after the thread has finished, so seen is read without a race. The change to
	// 480 below is made on this thread and must reach a reader on another one.
	std::thread([&]() { seen = ps.get_setting(key); }).join();
	EXPECT_EQ(seen, 960) << "another thread";
	ps.set_setting("cache/width.pc", 480);
	std::thread([&]() { seen = ps.get_setting(key); }).join();
	EXPECT_EQ(seen, 480) << "another thread after a change";

	// Both stores hold a record of the same name, 7 here and 480 in ps. A cached answer matched by
	// key alone would give one store's value for the other.
	SettingsAccess other;
	other.set_setting("cache/width", 7);
	EXPECT_EQ(int(other.get_setting(key)), 7);
	both(480, "the first store again");

	ps.set_setting("cache/width.pc", Variant());
	EXPECT_EQ(ps.get_setting(key).get_type(), Variant::NIL) << "the redirect outlives its record";
	EXPECT_EQ(capture.last(), "Property not found: cache/width.pc");
	ps.set_setting("cache/name", "first");
	const String name_key = "cache/name";
	EXPECT_EQ(text(ps.get_setting(name_key)), "first");
	// clear() is a second way to remove a record besides setting Nil, and it has to invalidate
	// cached answers too. The set that follows checks the opposite direction: a name just found
	// missing must be found again.
	ps.clear("cache/name");
	EXPECT_EQ(ps.get_setting(name_key).get_type(), Variant::NIL) << "cleared";
	ps.set_setting("cache/name", "second");
	EXPECT_EQ(text(ps.get_setting(name_key)), "second");
}

TEST_F(ProjectSettingsTest, CustomFeaturesAreKeptUntrimmedAndApplyToVariants) {
	ErrorCapture capture;
	// The value is split at each comma, with empty parts kept and blanks left in place, so "demo,,
	// spaced" gives the three features "demo", "" and " spaced".
	ps.set_setting("_custom_features", "demo,, spaced");
	// The name acts as an instruction to the store and leaves no record, which is why reading it
	// back below gives Nil and a report.
	EXPECT_FALSE(ps.has_setting("_custom_features"));
	const Set<String> &features = ps.custom_features();
	EXPECT_TRUE(features.has("demo"));
	EXPECT_TRUE(features.has(""));
	EXPECT_TRUE(features.has(" spaced"));
	EXPECT_EQ(features.size(), 3);
	EXPECT_EQ(ps.get_setting("_custom_features").get_type(), Variant::NIL);
	EXPECT_EQ(capture.last(), "Property not found: _custom_features");

	// The OS answers for custom features as well as its own. The feature is in place before
	// "k.demo" is set, so that variant applies and "k" gives 9.
	EXPECT_TRUE(OS::get_singleton()->has_feature("demo"));
	ps.set_setting("k.demo", 9);
	EXPECT_EQ(int(ps.get_setting("k")), 9);
}

TEST_F(ProjectSettingsTest, NilErasesAndNeverCreates) {
	ErrorCapture capture;
	// Setting Nil on a name without a record is accepted silently, unlike clear(), which reports a
	// missing name. The second half erases a record that does exist.
	ps.set_setting("gone", Variant());
	EXPECT_FALSE(ps.has_setting("gone"));
	ps.set_setting("gone", 1);
	ps.set_setting("gone", Variant());
	EXPECT_FALSE(ps.has_setting("gone"));
	EXPECT_EQ(capture.count(), 0u);
}

TEST_F(ProjectSettingsTest, DeclarationsKeepFileValuesAndTakeBuiltinOrders) {
	// As if a settings file had set it before the declaration.
	ps.set_setting("game/speed", 7);
	EXPECT_GE(ps.get_order("game/speed"), int(ProjectSettings::BUILTIN_ORDER_LIMIT));

	// The declaration returns the value in force, 7, and not its default of 3. The default becomes
	// the initial value that a revert goes back to, and the record moves from its file order to
	// the next free built-in one.
	EXPECT_EQ(int(_GLOBAL_DEF("game/speed", 3, true)), 7);
	const int order = ps.get_order("game/speed");
	EXPECT_EQ(order, 31) << "the core settings hold orders 0 to 30";
	EXPECT_TRUE(ps.property_can_revert("game/speed"));
	EXPECT_EQ(int(ps.property_get_revert("game/speed")), 3);

	// Declaring again replaces the initial value, 3 by 4, and leaves both the current value and
	// the order alone.
	EXPECT_EQ(int(_GLOBAL_DEF("game/speed", 4)), 7);
	EXPECT_EQ(ps.get_order("game/speed"), order) << "a second declaration keeps the order";
	EXPECT_EQ(int(ps.property_get_revert("game/speed")), 4);

	_GLOBAL_DEF("game/other", 1);
	// The next number is 32, so the second declaration of "game/speed" did not use one up. The
	// value equals its default here, so there is nothing to revert.
	EXPECT_EQ(ps.get_order("game/other"), 32);
	EXPECT_FALSE(ps.property_can_revert("game/other"));
	ps.set_setting("game/other", 1.0); // same number, another type
	EXPECT_TRUE(ps.property_can_revert("game/other"));

	// A setting without a declaration has Nil as its initial value, so the 1 differs from it and
	// can be reverted. A name without a record cannot.
	ps.set_setting("never/declared", 1);
	EXPECT_TRUE(ps.property_can_revert("never/declared"));
	EXPECT_EQ(ps.property_get_revert("never/declared").get_type(), Variant::NIL);
	EXPECT_FALSE(ps.property_can_revert("no/record"));
}

TEST_F(ProjectSettingsTest, DeclaringNilCreatesNothingAndEachUpdateReports) {
	ErrorCapture capture;
	// Setting the Nil default creates no record, yet the macro goes on: it reads the value, then
	// sets the initial value, the order and the restart flag. Each step looks for the record on
	// its own, which makes 1 + 3 = 4 reports. The count is asserted because the lines below index
	// into the list.
	EXPECT_EQ(_GLOBAL_DEF("nil/default", Variant()).get_type(), Variant::NIL);
	EXPECT_FALSE(ps.has_setting("nil/default"));
	ASSERT_EQ(capture.count(), 4u);
	EXPECT_EQ(capture.errors[0].error, "Property not found: nil/default");
	for (int i = 1; i < 4; i++) {
		EXPECT_EQ(capture.errors[i].error, "Condition \"!props.has(p_name)\" is true.");
	}
	EXPECT_EQ(capture.errors[1].function, "set_initial_value");
	EXPECT_EQ(capture.errors[2].function, "set_builtin_order");
	EXPECT_EQ(capture.errors[3].function, "set_restart_if_changed");
}

TEST_F(ProjectSettingsTest, RecordOperationsOnMissingNamesReport) {
	ErrorCapture capture;
	ps.set_order("missing", 3);
	ps.clear("missing");
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last(), "Condition \"!props.has(p_name)\" is true.");
	EXPECT_EQ(ps.get_order("missing"), -1);
	EXPECT_EQ(capture.last(), "Condition \"!props.has(p_name)\" is true. Returned: -1");
	// This guard checks for the record before it stores anything, so a refused call leaves the
	// description table unchanged.
	ps.set_custom_property_info("missing", PropertyInfo(Variant::INT, "x"));
	EXPECT_EQ(capture.last(), "Condition \"!props.has(p_prop)\" is true.");
	EXPECT_FALSE(ps.has_description("missing"));

	ps.set_setting("present", 1);
	ps.clear("present");
	EXPECT_FALSE(ps.has_setting("present"));
}

TEST_F(ProjectSettingsTest, AddPropertyInfoChecksInOrder) {
	ps.set_setting("tuning/gain", 1.5);
	struct Case {
		Dictionary info;
		const char *report;
	};
	// A null name or a Nil type leaves that key out of the dictionary, which is how the cases
	// reach the checks for missing keys.
	auto info = [](const char *p_name, const Variant &p_type) {
		Dictionary d;
		if (p_name) {
			d["name"] = p_name;
		}
		if (p_type.get_type() != Variant::NIL) {
			d["type"] = p_type;
		}
		return d;
	};
	// The cases follow the order of the checks: name present, type present, record exists, type in
	// range. Each passes the checks before its own. The type is compared as an unsigned number, so
	// -1 is reported as 4294967295, which is 2^32 - 1, and one upper bound covers both ends.
	const Case cases[] = {
		{ info(nullptr, 3), "Condition \"!p_info.has(\"name\")\" is true." },
		{ info("tuning/gain", Variant()), "Condition \"!p_info.has(\"type\")\" is true." },
		{ info("tuning/missing", 3), "Condition \"!props.has(pinfo.name)\" is true." },
		{ info("tuning/gain", 27), "Index pinfo.type = 27 is out of bounds (Variant::VARIANT_MAX = 27)." },
		{ info("tuning/gain", -1), "Index pinfo.type = 4294967295 is out of bounds (Variant::VARIANT_MAX = 27)." },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		ps.callv("add_property_info", one(c.info));
		EXPECT_EQ(capture.last(), c.report);
		EXPECT_FALSE(ps.has_description("tuning/gain"));
	}

	Dictionary good = info("tuning/gain", Variant::REAL);
	good["hint"] = PROPERTY_HINT_RANGE;
	good["hint_string"] = "0,2,0.1";
	ps.callv("add_property_info", one(good));
	ps.set_setting("tuning/gain.pc", 1.0); // a variant shares its base's description

	List<PropertyInfo> list;
	ps.get_property_list(&list);
	int found = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		// The prefix matches the base and its ".pc" variant. The count of 2 at the end makes sure
		// both were listed, since the checks in this loop would pass unnoticed if neither were.
		if (String(E->get().name).begins_with("tuning/gain")) {
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_RANGE);
			EXPECT_EQ(text(E->get().hint_string), "0,2,0.1");
			EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR));
			found++;
		}
	}
	EXPECT_EQ(found, 2);
}

TEST_F(ProjectSettingsTest, PropertyListSortsByOrderThenNameWithUsages) {
	// The name would sort last, but a declaration gives it built-in order 31, ahead of the two
	// settings moved to order 100. Those two are set with "b" first, so listing them in the order
	// they were set would fail the test.
	_GLOBAL_DEF("zz/restart", 1, true);
	ps.set_setting("b/same", 1);
	ps.set_setting("a/same", 1);
	ps.set_order("b/same", 100);
	ps.set_order("a/same", 100);

	List<PropertyInfo> list;
	ps.get_property_list(&list);
	ASSERT_FALSE(list.empty());
	EXPECT_EQ(text(list.front()->get().name), "ProjectSettings");
	EXPECT_EQ(list.front()->get().usage, uint32_t(PROPERTY_USAGE_CATEGORY));

	std::vector<std::string> names;
	// The first entry is a category heading and not a setting, so the loop starts at the second.
	// The 31 core settings and this test's three then take indices 0 to 33.
	for (const List<PropertyInfo>::Element *E = list.front()->next(); E; E = E->next()) {
		const std::string name = text(E->get().name);
		names.push_back(name);
		if (name == "input/ui_accept") {
			EXPECT_EQ(E->get().usage, 1u);
			EXPECT_EQ(E->get().type, Variant::DICTIONARY);
		} else if (name == "zz/restart") {
			EXPECT_EQ(E->get().usage, 4099u);
		}
	}
	ASSERT_EQ(names.size(), 35u);
	EXPECT_EQ(names[0], "application/config/name");
	EXPECT_EQ(names[30], "android/modules");
	EXPECT_EQ(names[31], "zz/restart");
	EXPECT_EQ(names[32], "a/same") << "equal orders sort by name";
	EXPECT_EQ(names[33], "b/same");
}

TEST_F(ProjectSettingsTest, SettingsAndGetSettingGoThroughTheObjectModel) {
	ErrorCapture capture;
	// The object model keeps "script" for itself: no setting of that name.
	ps.set_setting("script", 5);
	EXPECT_FALSE(ps.has_setting("script"));
	EXPECT_EQ(int(ps.callv("get_setting", one("application/config/name")).get_type()), int(Variant::STRING));
	EXPECT_TRUE(bool(ps.callv("has_setting", one("android/modules"))));
}

/* The core settings every store declares */

TEST(ProjectSettingsDefaults, ThirtyOneSettingsInTheirOrders) {
	SettingsAccess ps;
	EXPECT_EQ(ps.setting_count(), 31);
	// A declaration inserted ahead of any of these names shifts its order by one, so a few names
	// spread from 0 to 30 are enough to notice a change in the sequence.
	const struct {
		const char *name;
		int order;
	} orders[] = {
		{ "application/config/name", 0 },
		{ "application/config/project_settings_override", 7 },
		{ "editor/script_templates_search_path", 10 },
		{ "input/ui_accept", 11 },
		{ "input/ui_end", 23 },
		{ "debug/settings/profiler/max_functions", 24 },
		{ "compression/formats/gzip/compression_level", 29 },
		{ "android/modules", 30 },
	};
	for (const auto &o : orders) {
		EXPECT_EQ(ps.get_order(o.name), o.order) << o.name;
	}

	// Descriptions: eleven settings and four keys declared elsewhere later.
	EXPECT_EQ(ps.description_count(), 15);
	// Descriptions live in a table apart from the records, so one can wait there before its
	// setting is declared. set_custom_property_info and add_property_info refuse a name without a
	// record.
	for (const char *later : { "display/window/handheld/orientation", "rendering/threads/thread_model", "physics/2d/thread_model", "rendering/quality/intended_usage/framebuffer_allocation" }) {
		EXPECT_FALSE(ps.has_setting(later)) << later;
		EXPECT_TRUE(ps.has_description(later)) << later;
	}

	// Every default is its own initial value, with no restart flag.
	List<PropertyInfo> list;
	ps.get_property_list(&list);
	for (const List<PropertyInfo>::Element *E = list.front()->next(); E; E = E->next()) {
		EXPECT_FALSE(ps.property_can_revert(E->get().name)) << text(E->get().name);
		EXPECT_FALSE(E->get().usage & PROPERTY_USAGE_RESTART_IF_CHANGED) << text(E->get().name);
	}

	EXPECT_EQ(text(ps.get_setting("audio/default_bus_layout")), "res://default_bus_layout.tres");

	// Plain sets went through the non-built-in counter once per declaration.
	ps.set_setting("new/key", 1);
	// The 31 core declarations each took a number from this counter, so the expected value is the
	// counter's start plus 31. Adding or removing a core setting changes it.
	EXPECT_EQ(ps.get_order("new/key"), 65567);
}

TEST(ProjectSettingsDefaults, CompressionDefaultsAreTheModulesCurrentValues) {
	// The level is a static shared by the whole process, so it is put back before the first check.
	// It must be 9 while the store is being built, because that is when the default is taken; the
	// store still gives 9 afterwards.
	const int saved = Compression::zstd_level;
	Compression::zstd_level = 9;
	SettingsAccess ps;
	Compression::zstd_level = saved;
	EXPECT_EQ(int(ps.get_setting("compression/formats/zstd/compression_level")), 9);
	EXPECT_FALSE(bool(ps.get_setting("compression/formats/zstd/long_distance_matching")));
	EXPECT_EQ(int(ps.get_setting("compression/formats/zstd/window_log_size")), 27);
	EXPECT_EQ(int(ps.get_setting("compression/formats/gzip/compression_level")), -1);
}

TEST(ProjectSettingsDefaults, SearchExtensionsAskTheEngineForTheSharpSingleton) {
	{
		SettingsAccess ps;
		EXPECT_EQ(joined(ps.get_setting("editor/search_in_file_extensions")), "qv shader");
	}
	Engine engine;
	// The singleton has to be registered before ps is built, as the store works out its extension
	// list at that moment. Locals are destroyed in reverse order, so engine and marker outlive ps.
	Object marker;
	engine.add_singleton(Engine::Singleton("QuovenSharp", &marker));
	SettingsAccess ps;
	EXPECT_EQ(joined(ps.get_setting("editor/search_in_file_extensions")), "qv cs shader");
}

TEST(ProjectSettingsDefaults, InputActionsOwnTheirEvents) {
	SettingsAccess ps;
	const Dictionary accept = ps.get_setting("input/ui_accept");
	// The size is asserted before the keys are indexed. The keys come back in the order they were
	// inserted, "deadzone" first.
	ASSERT_EQ(accept.size(), 2);
	EXPECT_EQ(text(accept.keys()[0]), "deadzone");
	EXPECT_EQ(text(accept.keys()[1]), "events");
	EXPECT_FLOAT_EQ(float(accept["deadzone"]), 0.5f);

	const Array accept_events = accept["events"];
	ASSERT_EQ(accept_events.size(), 4);
	const int keys[] = { KEY_ENTER, KEY_KP_ENTER, KEY_SPACE };
	for (int i = 0; i < 3; i++) {
		Ref<InputEventKey> key = accept_events[i];
		ASSERT_TRUE(key.is_valid());
		EXPECT_EQ(int(key->get_scancode()), keys[i]);
		EXPECT_EQ(key->get_device(), 0);
	}
	Ref<InputEventJoypadButton> button = accept_events[3];
	ASSERT_TRUE(button.is_valid());
	EXPECT_EQ(button->get_button_index(), 0);

	// ui_select's Space key is an object of its own.
	const Array select_events = Dictionary(ps.get_setting("input/ui_select"))["events"];
	Ref<InputEventKey> select_space = select_events[0];
	Ref<InputEventKey> accept_space = accept_events[2];
	EXPECT_NE(select_space.ptr(), accept_space.ptr());
	// The Ref points at the event inside the store, so this changes ui_accept itself. ui_select
	// must keep its Space, or remapping one action would remap the other.
	accept_space->set_scancode(KEY_A);
	EXPECT_EQ(int(select_space->get_scancode()), int(KEY_SPACE));

	Ref<InputEventKey> prev = Array(Dictionary(ps.get_setting("input/ui_focus_prev"))["events"])[0];
	Ref<InputEventKey> next = Array(Dictionary(ps.get_setting("input/ui_focus_next"))["events"])[0];
	EXPECT_TRUE(prev->get_shift());
	EXPECT_FALSE(next->get_shift());
	EXPECT_EQ(int(prev->get_scancode()), int(KEY_TAB));
}

TEST(ProjectSettingsDefaults, TheFirstStoreStaysTheSingleton) {
	SettingsAccess first;
	{
		SettingsAccess second;
		EXPECT_EQ(ProjectSettings::get_singleton(), &first);
		// The second store has all 31 settings although it is not the singleton, so its
		// declarations went to itself. Its destruction at the end of the block must leave the
		// first one registered.
		EXPECT_EQ(second.setting_count(), 31) << "a later store fills itself";
	}
	EXPECT_EQ(ProjectSettings::get_singleton(), &first);
}

} // namespace

} // namespace QV_TEST_UNIT
