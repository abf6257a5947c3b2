// Scripts attached to objects, the global script classes, breakpoints and
// the resource cache listing, driven through a small fake language.

#include "core/object/class_db.h"
#include "core/object/property_info.h"
#include "core/object/resource.h"
#include "core/object/script_language.h"
#include "tests/core/object/object_test_classes.h"
#include "tests/support/bare_script.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

// Calls with one argument and fills the other slots with nil. Trailing nils are not counted, which
// is why "greet", which insists on exactly one argument, accepts a call made this way.
Variant call1(Object *p_obj, const StringName &p_method, const Variant &p_arg) {
	return p_obj->call(p_method, p_arg, Variant(), Variant(), Variant(), Variant());
}

class FakeScript;

// Records every call; knows one method "greet" taking one int and the
// properties "hp" (stored) and "tmp" (not stored).
class FakeInstance : public ScriptInstance {
public:
	// Keeps the script alive as long as the instance. The script holds no Ref back, so the two do
	// not keep each other alive.
	Ref<Script> script;
	std::vector<std::string> *log = nullptr;
	// Points at a flag inside the script. Writing it from the destructor is possible because the
	// Ref above is a member, released only after the destructor's body has run.
	bool *destroyed = nullptr;
	int hp = 5;

	bool set(const StringName &p_name, const Variant &p_value) override {
		if (p_name == "hp") {
			hp = p_value;
			return true;
		}
		return false;
	}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == "hp") {
			r_ret = hp;
			return true;
		}
		return false; // "tmp" is listed but not readable
	}
	void get_property_list(List<PropertyInfo> *p_properties) const override {
		p_properties->push_back(PropertyInfo(Variant::INT, "hp"));
		// Has the same default usage as "hp", so the listing alone would let it into the saved
		// state. It stays out because get refuses it. "shown" is marked for the editor only.
		p_properties->push_back(PropertyInfo(Variant::INT, "tmp"));
		p_properties->push_back(PropertyInfo(Variant::INT, "shown", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
	}
	Variant::Type get_property_type(const StringName &, bool *r_is_valid) const override {
		if (r_is_valid) {
			*r_is_valid = true;
		}
		return Variant::INT;
	}
	void get_method_list(List<MethodInfo> *p_list) const override { p_list->push_back(MethodInfo("greet")); }
	bool has_method(const StringName &p_method) const override { return p_method == "greet"; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		// Logged before the checks below, so refused calls appear too, with the argument count
		// that really arrived.
		if (log) {
			log->push_back(S(String(p_method)) + "/" + std::to_string(p_argcount));
		}
		// "Not found" and "wrong argument" are kept apart because the object treats them
		// differently: a wrong argument to a method the script knows ends the call.
		if (p_method != "greet") {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return Variant();
		}
		// A wrong number of arguments is reported as a conversion failure as well. The count is
		// tested first, so p_args is not read when there are none.
		if (p_argcount != 1 || p_args[0]->get_type() != Variant::INT) {
			r_error.error = Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE;
			r_error.arg_index = 0;
			r_error.expected_type = Variant::INT;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		return "hello";
	}
	void notification(int p_what) override {
		if (log) {
			log->push_back("script:" + std::to_string(p_what));
		}
	}
	Ref<Script> get_script() const override { return script; }
	ScriptLanguage *get_language() override { return nullptr; }
	~FakeInstance() {
		if (destroyed) {
			*destroyed = true;
		}
	}
};

class FakeLanguage : public ScriptLanguage {
};

// Shared by the fake scripts, which hand out only its address. It is not registered with
// ScriptServer, so the language counts in these tests leave it out.
FakeLanguage fake_language;

class FakeScript : public BareScript {
	QVCLASS(FakeScript, BareScript);

public:
	bool instanceable = true;
	// Cleared whenever an instance is created and set when that instance is destroyed, so it
	// describes the latest one.
	bool instance_destroyed = false;
	String source;
	Map<StringName, Variant> constants;

	bool can_instance() const override { return instanceable; }
	ScriptInstance *instance_create(Object *) override {
		FakeInstance *si = memnew(FakeInstance);
		// The script must already be held by a Ref. Otherwise this one would take over the initial
		// count, and the script would die with its own instance.
		si->script = Ref<Script>(this);
		si->destroyed = &instance_destroyed;
		instance_destroyed = false;
		return si;
	}
	bool has_source_code() const override { return true; }
	String get_source_code() const override { return source; }
	void set_source_code(const String &p_code) override { source = p_code; }
	bool has_method(const StringName &p_method) const override { return p_method == "greet"; }
	ScriptLanguage *get_language() const override { return &fake_language; }
	bool has_script_signal(const StringName &p_signal) const override { return p_signal == "hit"; }
	void get_script_signal_list(List<MethodInfo> *r_signals) const override { r_signals->push_back(MethodInfo("hit")); }
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override {
		if (p_property == "hp") {
			r_value = 5;
			return true;
		}
		return false;
	}
	void get_script_method_list(List<MethodInfo> *p_list) const override {}
	void get_script_property_list(List<PropertyInfo> *p_list) const override {}
	// Assigns the whole map, so whatever the caller had in it is replaced.
	void get_constants(Map<StringName, Variant> *p_constants) override { *p_constants = constants; }
};

// Supplies empty bodies so that the base class can be constructed. The breakpoint table and the
// singleton being tested live in that base.
class FakeDebugger : public ScriptDebugger {
public:
	void debug(ScriptLanguage *, bool, bool) override {}
	void send_message(const String &, const Array &) override {}
	void send_error(const String &, const String &, int, const String &, const String &, ErrorHandlerType, const Vector<ScriptLanguage::StackInfo> &) override {}
	bool is_profiling() const override { return false; }
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float, float, float, float) override {}
};

// Lists the cache while it is being destroyed, still cached at count 0.
class DyingResource : public Resource {
public:
	// Must be set before the last Ref goes, because the destructor writes through it for each
	// listed entry.
	int *null_entries = nullptr;
	// A derived destructor runs before that of Resource, so the path is still in the cache
	// although the count has reached 0.
	~DyingResource() {
		List<Ref<Resource>> list;
		ResourceCache::get_cached_resources(&list);
		for (List<Ref<Resource>>::Element *E = list.front(); E; E = E->next()) {
			*null_entries += E->get().is_null() ? 1 : 0;
		}
	}
};

// Two levels that log every notification and free the object on the one
// their level is set to.
class FreeingBase : public Object {
	QVCLASS(FreeingBase, Object);

public:
	// The default of -1 matches none of the notifications sent in these tests, so an object frees
	// itself only when told to.
	int free_at_base = -1;

protected:
	void _notification(int p_what) {
		hook_log().push_back("base:" + std::to_string(p_what));
		if (p_what == free_at_base) {
			// Called from inside the object's own notification. The object has to survive until
			// that notification ends, since further levels may still have to be told.
			memdelete(this);
		}
	}
};

class FreeingDerived : public FreeingBase {
	QVCLASS(FreeingDerived, FreeingBase);

public:
	int free_at_derived = -1;
	int tell_at = -1; // on this one, first tells itself free_at_derived

protected:
	void _notification(int p_what) {
		if (p_what == tell_at) {
			// A notification inside a notification: the inner one runs through both levels before
			// the "after" line is logged.
			notification(free_at_derived);
			hook_log().push_back("after:" + std::to_string(tell_at));
		}
		hook_log().push_back("derived:" + std::to_string(p_what));
		if (p_what == free_at_derived) {
			memdelete(this);
		}
	}
};

class ScriptTest : public ::testing::Test {
protected:
	void SetUp() override {
		register_test_classes();
		ClassDB::register_class<FakeScript>();
		hook_log().clear();
	}
	// The table of global classes is shared by the whole process, so classes left in it would leak
	// into the next test.
	void TearDown() override { ScriptServer::clear_global_classes(); }
};

} // namespace

TEST_F(ScriptTest, GlobalClassesResolveBasesAndListSorted) {
	ScriptServer::add_global_class("P", "Node", "QVScript", "res://p.qs");
	ScriptServer::add_global_class("Q", "P", "QVScript", "res://q.qs");
	// Walks Q to P to Node and stops there, as Node is not in the table and so counts as native.
	EXPECT_EQ(ScriptServer::get_global_class_native_base("Q"), StringName("Node"));
	EXPECT_EQ(ScriptServer::get_global_class_native_base("P"), StringName("Node"));
	EXPECT_EQ(S(ScriptServer::get_global_class_path("Q")), "res://q.qs");
	{
		ErrorCapture capture;
		EXPECT_EQ(ScriptServer::get_global_class_native_base("Node"), StringName());
		EXPECT_EQ(capture.last(), "Condition \"!global_classes.has(p_class)\" is true. Returned: String()");
		capture.clear();
		EXPECT_EQ(S(ScriptServer::get_global_class_path("R")), "");
		EXPECT_EQ(capture.last(), "Condition \"!global_classes.has(p_class)\" is true. Returned: String()");

		// A class that would be its own native base is refused; a later
		// entry for P may still close a loop through Q, whose walk ends.
		capture.clear();
		ScriptServer::add_global_class("R", "R", "QVScript", "res://r.qs");
		EXPECT_EQ(capture.last(), "Condition \"p_class == p_base || (global_classes.has(p_base) && get_global_class_native_base(p_base) == p_class)\" is true.");
		EXPECT_FALSE(ScriptServer::is_global_class("R"));
		capture.clear();
		// Accepted because the check looks at the table as it still is: Q leads to P and then
		// Node, which is not P. Once the entry is replaced, Q leads to P and P back to Q, and the
		// walk has to notice the loop itself.
		ScriptServer::add_global_class("P", "Q", "QVScript", "res://p2.qs");
		EXPECT_EQ(capture.count(), 0u);
		EXPECT_EQ(ScriptServer::get_global_class_base("P"), StringName("Q"));
		// Adding a known name replaces its entry instead of being refused.
		EXPECT_EQ(S(ScriptServer::get_global_class_path("P")), "res://p2.qs");
		EXPECT_EQ(ScriptServer::get_global_class_native_base("Q"), StringName());
		EXPECT_EQ(capture.errors.back().message, "Cyclic inheritance in script class.");
	}

	ScriptServer::clear_global_classes();
	List<StringName> list;
	list.push_back("zz_kept");
	ScriptServer::get_global_class_list(&list); // empty table: unchanged
	ASSERT_EQ(list.size(), 1);
	ScriptServer::add_global_class("Zeta", "Node", "QVScript", "res://z.qs");
	ScriptServer::add_global_class("alpha", "Node", "QVScript", "res://a.qs");
	ScriptServer::add_global_class("Beta", "Node", "QVScript", "res://b.qs");
	ScriptServer::get_global_class_list(&list);
	std::vector<std::string> names;
	for (List<StringName>::Element *E = list.front(); E; E = E->next()) {
		names.push_back(S(String(E->get())));
	}
	// The entry already in the list stays in front and only the new names are sorted. Capitals
	// come before small letters, so "Zeta" precedes "alpha".
	EXPECT_EQ(names, (std::vector<std::string>{ "zz_kept", "Beta", "Zeta", "alpha" }));
}

TEST_F(ScriptTest, UnregisteringMovesTheLastLanguageIntoTheGap) {
	// Other languages may be registered already, so positions and counts are measured from here.
	const int base = ScriptServer::get_language_count();
	FakeLanguage a, b, c, absent;
	ScriptServer::register_language(&a);
	ScriptServer::register_language(&b);
	ScriptServer::register_language(&c);
	// Starting from a, b, c: removing a moves c into its slot, giving c, b. An unknown language
	// changes nothing. Removing c then moves b to the front. Indices therefore do not stay fixed
	// when a language leaves.
	struct Step {
		ScriptLanguage *removed;
		std::vector<ScriptLanguage *> left;
	} steps[] = {
		{ &a, { &c, &b } },
		{ &absent, { &c, &b } },
		{ &c, { &b } },
		{ &b, {} },
	};
	for (const Step &step : steps) {
		ScriptServer::unregister_language(step.removed);
		ASSERT_EQ(ScriptServer::get_language_count(), base + (int)step.left.size());
		for (size_t i = 0; i < step.left.size(); i++) {
			EXPECT_EQ(ScriptServer::get_language(base + (int)i), step.left[i]) << i;
		}
	}
	ErrorCapture capture;
	EXPECT_EQ(ScriptServer::get_language(base + 5), nullptr);
	EXPECT_EQ(capture.last(), "Index p_idx = " + std::to_string(base + 5) + " is out of bounds (_language_count = " + std::to_string(base) + ").");
}

TEST_F(ScriptTest, AtMostSixteenLanguages) {
	const int before = ScriptServer::get_language_count();
	// One more than the free slots. With none registered before, that makes 17 languages, of which
	// the last is refused with a single error.
	std::vector<FakeLanguage> languages(ScriptServer::MAX_LANGUAGES + 1 - before);
	ErrorCapture capture;
	for (FakeLanguage &language : languages) {
		ScriptServer::register_language(&language);
	}
	EXPECT_EQ(ScriptServer::get_language_count(), int(ScriptServer::MAX_LANGUAGES));
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"_language_count >= MAX_LANGUAGES\" is true.");
	// Includes the refused one. Unregistering a language that is not in the table does nothing.
	for (FakeLanguage &language : languages) {
		ScriptServer::unregister_language(&language);
	}
	EXPECT_EQ(ScriptServer::get_language_count(), before);
}

TEST_F(ScriptTest, BreakpointTable) {
	EXPECT_EQ(ScriptDebugger::get_singleton(), nullptr);
	{
		// Constructing a debugger makes it the singleton and destroying it clears that again,
		// hence the inner block.
		FakeDebugger d;
		EXPECT_EQ(ScriptDebugger::get_singleton(), &d);
		EXPECT_EQ(d.get_lines_left(), -1);
		EXPECT_EQ(d.get_depth(), -1);

		// Breakpoints form a set, not a count: two inserts are undone by one removal, and a line
		// with no source left drops out of the table.
		d.insert_breakpoint(10, "res://s.qs");
		d.insert_breakpoint(10, "res://s.qs");
		d.remove_breakpoint(10, "res://s.qs");
		EXPECT_FALSE(d.is_breakpoint_line(10));
		EXPECT_TRUE(d.get_breakpoints().empty());

		d.insert_breakpoint(10, "res://s.qs");
		d.insert_breakpoint(10, "res://t.qs");
		d.remove_breakpoint(10, "res://s.qs");
		d.remove_breakpoint(11, "res://s.qs"); // no such line: nothing happens
		EXPECT_FALSE(d.is_breakpoint(10, "res://s.qs"));
		EXPECT_TRUE(d.is_breakpoint(10, "res://t.qs"));
		EXPECT_EQ(d.get_breakpoints().size(), 1);

		// A new script names its language as the break language.
		Ref<FakeScript> s;
		// Needs the debugger to be alive already, as it is the creation of the script that informs
		// it.
		s.instance();
		EXPECT_EQ(d.get_break_language(), &fake_language);
	}
	EXPECT_EQ(ScriptDebugger::get_singleton(), nullptr);
}

TEST_F(ScriptTest, InstanceDefaults) {
	std::vector<std::string> log;
	FakeInstance fake;
	fake.log = &log;
	// FakeInstance declares its own call, which hides the base overload taking loose arguments.
	// Going through the base type makes that overload reachable.
	ScriptInstance &si = fake;
	// Arguments are counted up to the first nil, so 1, nil, 3 arrives as a single argument and the
	// log reads "greet/1".
	EXPECT_EQ(S(String(si.call("greet", 1, Variant(), 3))), "hello");
	// Neither multilevel method is overridden here, so the defaults run and pass the call on to
	// call. That "other" is unknown does not matter to them.
	si.call_multilevel("other", 1, 2);
	si.call_multilevel_reversed("other", nullptr, 0);
	EXPECT_EQ(log, (std::vector<std::string>{ "greet/1", "other/2", "other/0" }));

	// Only stored properties that get answers.
	List<Pair<StringName, Variant>> state;
	si.get_property_state(state);
	ASSERT_EQ(state.size(), 1);
	EXPECT_EQ(state.front()->get().first, StringName("hp"));
	EXPECT_EQ(int(state.front()->get().second), 5);

	// Starts as true so that the false below proves it was written.
	bool valid = true;
	EXPECT_EQ(si.property_get_fallback("x", &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_FALSE(si.is_placeholder());
	EXPECT_EQ(si.get_owner(), nullptr);
}

TEST_F(ScriptTest, ScriptFacingLists) {
	Ref<FakeScript> s;
	s.instance();
	Object *o = s.ptr();
	EXPECT_EQ(Dictionary(o->call("get_script_constant_map")).size(), 0);
	EXPECT_EQ(Array(o->call("get_script_property_list")).size(), 0);
	EXPECT_EQ(call1(o, "get_property_default_value", "missing").get_type(), Variant::NIL);
	EXPECT_EQ(int(call1(o, "get_property_default_value", "hp")), 5);

	s->constants.insert("B", 2);
	s->constants.insert("A", 1);
	Dictionary c = o->call("get_script_constant_map");
	ASSERT_EQ(c.size(), 2);
	// The script keys its constants by StringName, but the dictionary handed to scripts uses plain
	// strings.
	EXPECT_EQ(c.keys()[0].get_type(), Variant::STRING);
	EXPECT_EQ(int(c["A"]), 1);
	EXPECT_EQ(int(c["B"]), 2);

	Array sig = o->call("get_script_signal_list");
	ASSERT_EQ(sig.size(), 1);
	EXPECT_EQ(S(String(Dictionary(sig[0])["name"])), "hit");

	// source_code is reachable by name but never stored.
	o->set("source_code", "x = 1");
	EXPECT_EQ(S(s->get_source_code()), "x = 1");
	List<PropertyInfo> props;
	o->get_property_list(&props);
	bool found = false;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "source_code") {
			found = true;
			// A usage of 0 carries no storage flag, so the property is listed without being saved.
			EXPECT_EQ(E->get().usage, 0u);
		}
	}
	EXPECT_TRUE(found);
	EXPECT_FALSE(ClassDB::can_instance("Script"));
}

TEST_F(ScriptTest, AttachingCreatesInstanceAndShadowsMethods) {
	Ref<FakeScript> s;
	s.instance();
	Object *o = memnew(TSink);
	TSink *sink = memnew(TSink);
	sink->tag = "s";
	o->connect("script_changed", sink, "record");

	o->set_script(s.ptr());
	o->set_script(s.ptr()); // the same: nothing happens
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "s()" }));
	ASSERT_NE(o->get_script_instance(), nullptr);
	EXPECT_EQ(o->get_script_instance()->get_script(), s);
	{
		// A script reads its script as a counted reference: it outlives a detach.
		const int held = s->reference_get_count();
		Variant got = o->call("get_script");
		// Each Variant holding the script adds a count. got is still alive when read is made,
		// which is why the second check expects two more than at the start.
		EXPECT_EQ(got.operator Object *(), s.ptr());
		EXPECT_EQ(s->reference_get_count(), held + 1);
		Variant read = o->get("script");
		EXPECT_EQ(read.operator Object *(), s.ptr());
		EXPECT_EQ(s->reference_get_count(), held + 2);
	}

	// The script's method answers first; a wrong argument is final.
	Variant::CallError ce;
	Variant arg = "text";
	const Variant *args[1] = { &arg };
	o->call("greet", args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE);
	EXPECT_EQ(S(String(call1(o, "greet", 7))), "hello");
	EXPECT_TRUE(o->has_method("greet"));
	Array methods = o->call("get_method_list");
	// The script's methods come after those of the class, so the last entry is its own. Signals go
	// the other way round.
	EXPECT_EQ(S(String(Dictionary(methods[methods.size() - 1])["name"])), "greet");

	// Script signals can be connected and are listed first.
	EXPECT_TRUE(o->has_signal("hit"));
	{
		ErrorCapture capture;
		EXPECT_FALSE(o->is_connected("hit", sink, "record")); // known to the script: silent
		EXPECT_EQ(capture.count(), 0u);
	}
	EXPECT_EQ(o->connect("hit", sink, "record"), OK);
	o->emit_signal("hit", 3);
	EXPECT_EQ(hook_log().back(), "s(3)");
	List<MethodInfo> signals;
	o->get_signal_list(&signals);
	EXPECT_EQ(signals.front()->get().name, "hit");

	// The error text names the script file.
	s->set_path("res://actors/enemy.qs");
	// Set by hand: the text is built from this value and no call to "jump" takes place.
	ce.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
	EXPECT_EQ(S(Variant::get_call_error_text(o, "jump", nullptr, 0, ce)), "'TSink(enemy.qs)::jump': Method not found.");

	// Detaching destroys the instance and announces it.
	o->set_script(nullptr);
	// Can be read because s is still held here. The object dropped its own count along with the
	// instance.
	EXPECT_TRUE(s->instance_destroyed);
	EXPECT_EQ(o->get_script_instance(), nullptr);
	EXPECT_EQ(hook_log().back(), "s()");
	{
		ErrorCapture capture;
		EXPECT_EQ(sink->connect("hit", o, "plain"), ERR_INVALID_PARAMETER); // no script there
		EXPECT_EQ(capture.last(), "Condition \"!signal_is_valid\" is true. Returned: ERR_INVALID_PARAMETER");
	}
	// The script alone declared "hit", so it vanishes with the script even though it was connected
	// a moment ago.
	EXPECT_FALSE(o->has_signal("hit"));
	ce.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
	EXPECT_EQ(S(Variant::get_call_error_text(o, "jump", nullptr, 0, ce)), "'TSink::jump': Method not found.");

	// A script that cannot be instanced is held without an instance.
	s->instanceable = false;
	o->set_script(s.ptr());
	EXPECT_EQ(o->get_script(), s.ptr());
	EXPECT_EQ(o->get_script_instance(), nullptr);

	// Attaching an instance attaches its script.
	FakeInstance *si = memnew(FakeInstance);
	Ref<FakeScript> other;
	other.instance();
	// Must be set before the instance is attached, because the object takes its script from what
	// the instance reports.
	si->script = other;
	o->set_script_instance(si);
	EXPECT_EQ(o->get_script(), other.ptr());
	EXPECT_EQ(other->reference_get_count(), 3); // other, si's own Ref, the object
	// Frees the instance together with its Ref and drops the object's own, taking the count from 3
	// back to 1.
	o->set_script_instance(nullptr);
	EXPECT_EQ(o->get_script(), nullptr);
	EXPECT_EQ(other->reference_get_count(), 1);

	memdelete(o);
	memdelete(sink);
	// Attaching other's instance replaced s as the script, so only the local Ref still holds it.
	EXPECT_EQ(s->reference_get_count(), 1);
}

// A level that frees the object while it is being told something: every
// level and the script are still told, in the usual order (base first,
// derived first when reversed), then the object goes; nothing reads freed
// memory (ASan).
TEST_F(ScriptTest, AnObjectFreedByItsOwnNotificationGoesWhenItEnds) {
	ClassDB::register_class<FreeingBase>();
	ClassDB::register_class<FreeingDerived>();
	// Creation and deletion are logged as 0 and 1, so 7000 and 7001 cannot be mistaken for them.
	const int N = 7000;
	struct Case {
		bool reversed;
		bool at_base; // otherwise the derived level frees
	};
	const Case cases[] = { { false, false }, { false, true }, { true, false }, { true, true } };
	std::vector<std::string> script_log;
	for (const Case &c : cases) {
		FreeingDerived *o = memnew(FreeingDerived);
		FakeInstance *si = memnew(FakeInstance);
		si->log = &script_log;
		o->set_script_instance(si);
		(c.at_base ? o->free_at_base : o->free_at_derived) = N;
		// Taken now, because o is dangling after the notification and only its id can still be
		// looked up.
		const ObjectID id = o->get_instance_id();
		hook_log().clear();
		script_log.clear();
		o->notification(N, c.reversed);
		// Reversing affects the 7000 pair alone. The deletion that follows is told derived class
		// first in both cases.
		const std::vector<std::string> told = c.reversed ? std::vector<std::string>{ "derived:7000", "base:7000", "derived:1", "base:1" } : std::vector<std::string>{ "base:7000", "derived:7000", "derived:1", "base:1" };
		EXPECT_EQ(hook_log(), told) << c.reversed << c.at_base;
		// The script hears the notification once and the deletion once, whichever level asked for
		// the object to be freed.
		EXPECT_EQ(script_log, (std::vector<std::string>{ "script:7000", "script:1" })) << c.reversed << c.at_base;
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}

	// Freed by a handler of a notification nested in another of its own: it
	// goes when the outer one ends.
	FreeingDerived *o = memnew(FreeingDerived);
	o->tell_at = N;
	o->free_at_derived = N + 1;
	hook_log().clear();
	o->notification(N);
	// The inner 7001 asks for deletion, yet "after:7000" and "derived:7000" still follow, so the
	// object outlived the inner notification. Had it gone when 7001 ended, the outer handler would
	// have gone on in freed memory.
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "base:7000", "base:7001", "derived:7001", "after:7000", "derived:7000", "derived:1", "base:1" }));
}

TEST_F(ScriptTest, CachedResourcesAreListedWithCounts) {
	Ref<Resource> a;
	a.instance();
	a->set_path("res://listing_a.tres");
	Ref<Resource> b;
	b.instance();
	b->set_path("res://listing_b.tres");

	List<Ref<Resource>> list;
	list.push_back(Ref<Resource>());
	ResourceCache::get_cached_resources(&list);
	// One more than the cache holds, for the null reference put in beforehand.
	EXPECT_EQ(list.size(), ResourceCache::get_cached_resource_count() + 1);
	EXPECT_TRUE(list.front()->get().is_null()); // what the list held stays in front
	int seen = 0;
	for (List<Ref<Resource>>::Element *E = list.front()->next(); E; E = E->next()) {
		// Other resources may be cached at the same time, so only these two are looked for.
		if (E->get() == a || E->get() == b) {
			seen++;
		}
	}
	EXPECT_EQ(seen, 2);
	// The list holds real references, so clearing it below is what brings the count back to 1.
	EXPECT_EQ(a->reference_get_count(), 2);
	list.clear();
	EXPECT_EQ(a->reference_get_count(), 1);

	// A resource on its way out is listed as a null reference, not revived.
	int null_entries = 0;
	{
		Ref<DyingResource> d;
		d.instance();
		// Set before the block ends, since the release there runs the destructor that uses it.
		d->null_entries = &null_entries;
		d->set_path("res://listing_dying.tres");
	}
	// Only the dying resource is listed as null. a and b are still held, so their entries carry a
	// reference.
	EXPECT_EQ(null_entries, 1);
	EXPECT_FALSE(ResourceCache::has("res://listing_dying.tres"));
}

} // namespace QV_TEST_UNIT
