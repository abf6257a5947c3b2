// Script classes from a C library (libclasses, built from the shipped header
// alone): registration while the library's NativeScript init runs, the
// script resource's answers along the class chain, instances that call into
// the library, "new", the language's frame, thread events and shutdown, and
// the ".qvns" format's type answers.

#include "core/base/thread.h"
#include "modules/qvnative/nativescript/nativescript.h"
#include "modules/qvnative/nativescript/nativescript_api.h"
#include "modules/qvnative/nativescript/nativescript_format.h"
#include "modules/qvnative/nativescript/nativescript_language.h"
#include "tests/modules/qvnative/native_fixture.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace QV_TEST_UNIT {

// Opens C libraries through NativeScript resources and checks what the language, the scripts and
// their instances then answer. Giving a script its library on the main thread opens that library,
// runs its init entry and records the native handle in the language under the library's path. The
// tests fetch that handle to read counters and an event log out of the library's own memory. The
// log collects events until it is taken, so tests empty it before the step they look at. The
// language is shared state that the fixture's set-up and tear-down surround.
class NativeScriptTest : public NativeFixture {
protected:
	const String lib_path = "res://libclasses.so";
	Ref<QVNativeLibrary> lib;

	void SetUp() override {
		NativeFixture::SetUp();
		lib = describe(lib_path);
	}
	void TearDown() override {
		// The test's reference to the description goes before the base fixture takes the rest
		// down.
		lib.unref();
		NativeFixture::TearDown();
	}

	static NativeScriptLanguage *language() { return NativeScriptLanguage::singleton; }
	// A new script on each call, all with the same library description. The language lists a
	// script under its path only while it lives, so a test that needs the entry keeps the
	// reference.
	Ref<NativeScript> script_for(const String &p_class) const {
		Ref<NativeScript> script;
		script.instance();
		script->set_class_name(p_class);
		script->set_library(lib);
		return script;
	}
	// Meant for use after a script has opened the path; the record is looked up anew on each call.
	Ref<QVNative> native() const { return language()->natives_by_library[lib_path]; }
	// The library's event log since the last call, emptied.
	std::string take_log() const {
		char *log = symbol<char>(native(), "classes_log");
		// The text is copied out before the first byte is zeroed, because the buffer belongs to
		// the library and emptying it would empty a mere view too.
		std::string text = log ? log : "";
		if (log) {
			log[0] = 0;
		}
		return text;
	}
	static Variant call(Object *p_object, const char *p_method, std::initializer_list<Variant> p_args = {}) {
		std::vector<const Variant *> args;
		for (const Variant &v : p_args) {
			// Only pointers are collected. The values stay in the initializer list, which lives
			// until the caller's expression ends, so they outlast the call. The call error is
			// dropped here; a test that needs it calls the instance directly.
			args.push_back(&v);
		}
		Variant::CallError err;
		return p_object->call(p_method, args.data(), (int)args.size(), err);
	}
	struct ThreadLibraryCounts {
		int init_calls, join_answer, enter_calls, exit_calls;
	};
	// Opens libthreads through p_open on this thread and answers what the
	// library counted. An opening that waits for a thread which in turn waits
	// for the opening never returns, and the locks it holds would stop every
	// later test: a watcher ends the process when the opening is not done in
	// time. (A forked child cannot hold it: the thread sanitizer refuses new
	// threads in a child of a process that had threads.)
	template <class F>
	static ThreadLibraryCounts open_thread_library(F p_open) {
		// The lock guards the flag shared with the watcher. These variables are captured by
		// reference, so the watcher has to be joined before the function returns.
		std::mutex lock;
		std::condition_variable done_cond;
		bool done = false;
		const char *test = testing::UnitTest::GetInstance()->current_test_info()->name();
		std::thread watcher([&]() {
			std::unique_lock<std::mutex> hold(lock);
			// The wait answers the flag's value, so a spurious wake-up does not count as a
			// timeout, and a flag set before the wait began is seen without any notification.
			if (!done_cond.wait_for(hold, std::chrono::seconds(30), [&]() { return done; })) {
				fprintf(stderr, "%s: opening the library still runs after 30 s; the process ends\n", test);
				fflush(stderr);
				// Ends the process at once, without exit handlers or static destructors, which
				// could themselves wait for the locks the stuck thread holds.
				_exit(1);
			}
		});
		Ref<NativeScript> script;
		script.instance();
		// The script has no class name; the callback must give it the libthreads library, because
		// the record is looked up under that path below.
		p_open(script);
		{
			// The lock is released at the end of this block, before the watcher is woken, as the
			// watcher needs it to leave its wait.
			std::lock_guard<std::mutex> hold(lock);
			done = true;
		}
		done_cond.notify_all();
		watcher.join();
		Ref<QVNative> opened = NativeScriptLanguage::singleton->natives_by_library["res://libthreads.so"];
		if (opened.is_null()) {
			ADD_FAILURE() << "libthreads was not recorded";
			// No counter can be read without a handle, and -1 keeps the callers' exact comparisons
			// failing.
			return ThreadLibraryCounts{ -1, -1, -1, -1 };
		}
		return ThreadLibraryCounts{ counter(opened, "threads_init_calls"), counter(opened, "threads_join_answer"),
			counter(opened, "threads_enter_calls"), counter(opened, "threads_exit_calls") };
	}
	static std::vector<std::string> names(const List<PropertyInfo> &p_list) {
		std::vector<std::string> out;
		for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
			out.push_back(E->get().name.utf8().get_data());
		}
		return out;
	}
};

TEST_F(NativeScriptTest, InitRunsOncePerPathAndDescribesTheClasses) {
	ErrorCapture errors;
	Ref<NativeScript> counts = script_for("Counter");
	Ref<NativeScript> base = script_for("Base");
	// Two scripts of one path share a single init call, while the language lists both of them.
	EXPECT_EQ(counter(native(), "classes_init_calls"), 1);
	EXPECT_EQ(counter(native(), "classes_handle_is_path"), 1);
	EXPECT_EQ(language()->scripts_by_library[lib_path].size(), 2);
	// The library's own mistakes, reported while it registered.
	EXPECT_TRUE(errors.has("Condition \"!E\" is true."));
	EXPECT_TRUE(errors.has("Condition \"!method\" is true."));

	const NativeScriptDesc *desc = counts->get_script_desc();
	ASSERT_NE(desc, nullptr);
	// The same pointer, not just equal contents: a class has one description, which its scripts
	// and its derived classes share.
	EXPECT_EQ(desc->base_desc, base->get_script_desc());
	EXPECT_EQ(String(desc->native_base), "Object");
	const struct {
		const char *name;
		const char *native_base;
	} bases[] = { { "Counter", "Object" }, { "Base", "Object" }, { "Plain", "" }, { "Orphan", "NoSuchEngineClass" }, { "Again", "Object" } };
	// A class can be instanced as far as the script knows even when its engine base is empty or
	// unknown; Orphan is refused only when an object is to be made.
	for (const auto &c : bases) {
		Ref<NativeScript> s = script_for(c.name);
		EXPECT_TRUE(s->can_instance()) << c.name;
		EXPECT_EQ(String(s->get_instance_base_type()), c.native_base) << c.name;
	}
	EXPECT_FALSE(script_for("Ghost")->can_instance());

	// The last script of the path goes: the library stays open and described.
	counts.unref();
	base.unref();
	// The entry for the path is removed with its last script, not left as an empty set. The native
	// handle and the descriptions stay, so a new script works without a second init call.
	EXPECT_FALSE(language()->scripts_by_library.has(lib_path));
	EXPECT_TRUE(script_for("Counter")->can_instance());
	EXPECT_EQ(counter(native(), "classes_init_calls"), 1);
}

// A class registered again on a base whose chain leads back to it is linked
// to that base as registered: it has the base's methods, and the walks up
// the bases end where they come round.
TEST_F(NativeScriptTest, ABaseLeadingBackToTheClassIsLinkedAndWalksEnd) {
	const struct {
		const char *name;
		const char *linked_base;
	} cases[] = { { "Loop", "Loop" }, { "RingA", "RingB" }, { "RingB", "RingA" } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<NativeScript> s = script_for(c.name);
		const NativeScriptDesc *desc = s->get_script_desc();
		ASSERT_NE(desc, nullptr);
		EXPECT_EQ(desc->base_desc, script_for(c.linked_base)->get_script_desc());
		EXPECT_EQ(String(s->get_instance_base_type()), "Object");
		// A name that no class has forces the walk through the whole chain. It returns only
		// because the walk stops at a class it has already passed.
		EXPECT_FALSE(s->has_method("no_such_method"));
		List<MethodInfo> methods;
		s->get_script_method_list(&methods);
		// A class met twice on the way round must not list its methods twice.
		EXPECT_LE(methods.size(), 1);
	}
	EXPECT_TRUE(script_for("RingA")->has_method("ring_b"));
	EXPECT_EQ(String(script_for("Loop")->get_script_desc()->base), "Loop");
	EXPECT_EQ(String(script_for("RingA")->get_script_desc()->base), "RingB");
}

// The second registration replaces the first: the method and the documentation are gone, while the
// properties b and a remain, in that order.
TEST_F(NativeScriptTest, RegisteringAClassAgainKeepsOnlyItsProperties) {
	Ref<NativeScript> again = script_for("Again");
	List<PropertyInfo> properties;
	again->get_script_property_list(&properties);
	EXPECT_EQ(names(properties), (std::vector<std::string>{ "b", "a" }));
	Variant b;
	EXPECT_TRUE(again->get_property_default_value("b", b));
	EXPECT_EQ(b, Variant(3));
	EXPECT_FALSE(again->has_method("gone"));
	EXPECT_EQ(again->get_class_documentation(), "");
}

TEST_F(NativeScriptTest, AHandleKeptPastTheInitCallIsRefused) {
	Ref<NativeScript> counts = script_for("Counter");
	ErrorCapture errors;
	// The library calls with the handle it stored during init. The call is refused with an error
	// and the class Late is not added.
	symbol<void()>(native(), "classes_register_late")();
	EXPECT_TRUE(errors.has("A library handle is only valid during the library's nativescript_init call."));
	EXPECT_FALSE(script_for("Late")->can_instance());
}

TEST_F(NativeScriptTest, ScriptQueriesWalkTheClassChain) {
	Ref<NativeScript> counts = script_for("Counter");
	EXPECT_TRUE(counts->has_method("only_base"));
	EXPECT_FALSE(counts->has_method("nothing"));
	EXPECT_FALSE(counts->is_tool());
	// Reloading fails even for a script with a valid class, so callers can't use it to refresh the
	// library.
	EXPECT_EQ(counts->reload(), FAILED);

	const MethodInfo add = counts->get_method_info("add");
	ASSERT_EQ(add.arguments.size(), 2);
	EXPECT_EQ(add.arguments.front()->get().name, "amount");
	EXPECT_EQ(String(add.arguments.back()->get().class_name), "Texture");

	// One entry per name, sorted, the most derived definition kept.
	List<MethodInfo> methods;
	counts->get_script_method_list(&methods);
	std::vector<std::string> method_names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		method_names.push_back(E->get().name.utf8().get_data());
	}
	EXPECT_EQ(method_names, (std::vector<std::string>{ "_get", "_get_property_list", "_notification", "_ready", "_set", "_to_string", "add", "only_base", "own_tag", "shared", "take_log", "userdata_matches" }));

	List<MethodInfo> signals;
	counts->get_script_signal_list(&signals);
	ASSERT_EQ(signals.size(), 1);
	const MethodInfo &changed = signals.front()->get();
	EXPECT_EQ(changed.name, "changed");
	ASSERT_EQ(changed.arguments.size(), 3);
	EXPECT_EQ(String(changed.arguments.back()->get().class_name), "");
	ASSERT_EQ(changed.default_arguments.size(), 1);
	EXPECT_EQ(changed.default_arguments[0], Variant(100));
	EXPECT_TRUE(counts->has_script_signal("changed"));

	// Blocks of the chain: appended on an empty list, placed after the
	// entry that was last on a list with entries.
	List<PropertyInfo> fresh;
	counts->get_script_property_list(&fresh);
	EXPECT_EQ(names(fresh), (std::vector<std::string>{ "b1", "count", "b2", "a1" }));
	List<PropertyInfo> after;
	after.push_back(PropertyInfo(Variant::INT, "X"));
	counts->get_script_property_list(&after);
	// Each class's block is put right after X, the entry that was last at the start. Counter's
	// block goes in first, and Base's a1 then lands between X and that block, so the base comes
	// first here but last on the empty list.
	EXPECT_EQ(names(after), (std::vector<std::string>{ "X", "a1", "b1", "count", "b2" }));

	Variant value = 7;
	EXPECT_TRUE(counts->get_property_default_value("a1", value));
	EXPECT_EQ(value, Variant(1));
	EXPECT_TRUE(counts->get_property_default_value("b1", value));
	// The derived class's default wins for b1, while a1 is found only in the base.
	EXPECT_EQ(value, Variant("counter default"));
	value = 7;
	EXPECT_FALSE(counts->get_property_default_value("nothing", value));
	// An unknown property leaves the caller's value alone, so the return value has to be checked.
	EXPECT_EQ(value, Variant(7));

	ErrorCapture errors;
	EXPECT_EQ(counts->get_class_documentation(), "Counts what it is given.");
	EXPECT_EQ(counts->get_method_documentation("add"), "Adds its arguments.");
	EXPECT_EQ(counts->get_method_documentation("only_base"), "Ten times the count.");
	EXPECT_EQ(counts->get_property_documentation("count"), "The sum so far.");
	EXPECT_EQ(counts->get_signal_documentation("changed"), "The count changed.");
	// The documentation of only_base comes from the base class; missing it in the derived class on
	// the way reports no error.
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(counts->get_method_documentation("nothing"), "");
	EXPECT_EQ(errors.last(), "Method failed. Returning: \"\"");
	EXPECT_EQ(script_for("Ghost")->get_class_documentation(), "");
	// Without a description there is nothing to search, which is a different error from a name not
	// found in a known class.
	EXPECT_EQ(errors.last(), "Condition \"!script_data\" is true. Returned: \"\"");
}

TEST_F(NativeScriptTest, BaseScriptsFollowTheBaseNamesUntilOneIsNotAClass) {
	Ref<Script> base = script_for("Counter")->get_base_script();
	ASSERT_TRUE(base.is_valid());
	EXPECT_EQ(Object::cast_to<NativeScript>(base.ptr())->get_class_name(), "Base");
	Ref<Script> engine = base->get_base_script();
	ASSERT_TRUE(engine.is_valid());
	EXPECT_EQ(Object::cast_to<NativeScript>(engine.ptr())->get_class_name(), "Object");
	// The last step of the chain is a script named after the engine class. It has no class of the
	// library behind it, so it can't be instanced, and asking it for a base ends the chain with
	// null.
	EXPECT_FALSE(engine->can_instance());
	EXPECT_TRUE(engine->get_base_script().is_null());
}

TEST_F(NativeScriptTest, SetLibraryTakesTheFirstLibraryOnly) {
	Ref<NativeScript> script = script_for("Counter");
	ErrorCapture errors;
	script->set_library(describe("res://libbasic.so"));
	EXPECT_EQ(errors.last(), "Library in NativeScript already set. Do nothing.");
	EXPECT_EQ(script->get_library(), lib);

	Ref<NativeScript> none;
	none.instance();
	none->set_library(Ref<QVNativeLibrary>());
	EXPECT_TRUE(none->get_library().is_null());
	EXPECT_EQ(none->get_lib_path(), "");
	// The one error is from the second library above; giving a null library reports nothing and
	// leaves the path empty.
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(NativeScriptTest, InstancesCallTheLibraryAlongTheChain) {
	Ref<NativeScript> script = script_for("Counter");
	// Drops the events logged so far, so that the next log holds the creation only.
	take_log();
	Object *owner = memnew(Object);
	owner->set_script(script.ptr());
	ScriptInstance *instance = owner->get_script_instance();
	ASSERT_NE(instance, nullptr);
	// One create call for the most derived class; Base gets no create call of its own.
	EXPECT_EQ(take_log(), "create Counter;");
	EXPECT_TRUE(script->instance_has(owner));

	Variant::CallError err;
	EXPECT_EQ(call(owner, "add", { 2, 3 }), Variant(5));
	// The count is 5 after adding 2 and 3, and the base's method answers ten times that.
	EXPECT_EQ(call(owner, "only_base"), Variant(50)); // the base's method, the derived instance's data
	EXPECT_EQ(call(owner, "shared"), Variant("counter shared"));
	EXPECT_EQ(call(owner, "userdata_matches"), Variant(true));
	EXPECT_EQ(call(owner, "own_tag"), Variant(2));
	EXPECT_EQ(instance->call("nothing", nullptr, 0, err), Variant());
	// An unknown method gives an empty value, which alone looks like a normal answer; the error
	// code tells them apart.
	EXPECT_EQ(err.error, Variant::CallError::CALL_METHOD_NOT_FOUND);

	// Declared properties through their setter and getter; others through _set and _get.
	EXPECT_TRUE(instance->set("count", 40));
	Variant value;
	EXPECT_TRUE(instance->get("count", value));
	EXPECT_EQ(value, Variant(40));
	EXPECT_TRUE(instance->get("a1", value));
	// This is the getter's answer; the declared default of a1 is 1.
	EXPECT_EQ(value, Variant("base a1"));
	EXPECT_TRUE(instance->set("virtual_value", 9));
	EXPECT_TRUE(instance->get("virtual_value", value));
	EXPECT_EQ(value, Variant(9));
	EXPECT_FALSE(instance->set("unknown", 1));
	EXPECT_FALSE(instance->get("unknown", value));
	bool valid = false;
	EXPECT_EQ(instance->get_property_type("count", &valid), Variant::INT);
	EXPECT_TRUE(valid);

	ErrorCapture errors;
	List<PropertyInfo> properties;
	instance->get_property_list(&properties);
	// The entries from _get_property_list follow the declared ones. Four malformed entries are
	// skipped, each with its own error, and the valid one is still added.
	EXPECT_EQ(names(properties), (std::vector<std::string>{ "b1", "count", "b2", "a1", "virtual_value" }));
	EXPECT_EQ(properties.back()->get().usage, (uint32_t)PROPERTY_USAGE_DEFAULT);
	ASSERT_EQ(errors.count(), 4u);
	EXPECT_EQ(errors.errors[0].error, "Condition \"!d.has(\"name\")\" is true. Continuing.");
	EXPECT_EQ(errors.errors[1].error, "Condition \"!d.has(\"type\")\" is true. Continuing.");
	EXPECT_EQ(errors.errors[2].error, "Condition \"info.type < 0 || info.type >= Variant::VARIANT_MAX\" is true. Continuing.");
	EXPECT_EQ(errors.errors[3].error, "Condition \"info.name == \"\"\" is true. Continuing.");

	take_log();
	instance->notification(13);
	// Notifications and multilevel calls go from the derived class to its base, the reversed form
	// the other way, and a plain call reaches the most derived definition only.
	EXPECT_EQ(take_log(), "Counter._notification 13;Base._notification 13;");
	instance->call_multilevel("_ready", nullptr, 0);
	EXPECT_EQ(take_log(), "Counter._ready;Base._ready;");
	instance->call_multilevel_reversed("_ready", nullptr, 0);
	EXPECT_EQ(take_log(), "Base._ready;Counter._ready;");
	instance->call("_ready", nullptr, 0, err);
	EXPECT_EQ(take_log(), "Counter._ready;");

	EXPECT_EQ(instance->to_string(&valid), "Counter(40)");
	EXPECT_TRUE(valid);
	const struct {
		const char *name;
		int mode;
	} modes[] = { { "add", 4 }, { "shared", 0 }, { "nothing", 0 } };
	for (const auto &c : modes) {
		EXPECT_EQ(instance->get_rpc_mode(c.name), c.mode) << c.name;
	}
	EXPECT_EQ(instance->get_rset_mode("count"), 4);
	EXPECT_EQ(instance->get_rset_mode("b2"), 0); // 12 is no mode
	EXPECT_EQ(instance->get_owner(), nullptr);

	memdelete(owner);
	EXPECT_EQ(take_log(), "Counter._notification 1;Base._notification 1;destroy Counter;"); // predelete first
	// The owner is freed by now, so the script may use this pointer only as an address to look up.
	EXPECT_FALSE(script->instance_has(owner));
	EXPECT_EQ(counter(native(), "classes_live_instances"), 0);
}

// A level that frees the owner ends the walk along the chain, either way:
// the other level is never called with the freed owner and instance.
TEST_F(NativeScriptTest, ALevelFreeingTheOwnerEndsTheWalk) {
	Ref<NativeScript> script = script_for("Counter");
	const Variant what = 9001;
	const Variant *args[1] = { &what };
	for (bool reversed : { false, true }) {
		SCOPED_TRACE(reversed);
		Object *owner = memnew(Object);
		// No memdelete follows in this loop, because the library frees the owner during the call;
		// a second one would free it twice.
		owner->set_script(script.ptr());
		ScriptInstance *instance = owner->get_script_instance();
		take_log();
		if (reversed) {
			instance->call_multilevel_reversed("_notification", args, 1);
		} else {
			instance->call_multilevel("_notification", args, 1);
		}
		// Without reversing, Counter gets 9001 and frees the owner. The deletion sends
		// notification 1 through both levels and destroys the instance, and Base never sees 9001.
		EXPECT_EQ(take_log(), std::string(reversed ? "Base" : "Counter") + "._notification 9001;Counter._notification 1;Base._notification 1;destroy Counter;");
		EXPECT_FALSE(script->instance_has(owner));
	}
}

TEST_F(NativeScriptTest, UserDataAndTagsAnswerOnlyForTheObjectsOwnNativeScript) {
	Object plain;
	EXPECT_EQ(quoven_nativescript_get_userdata(nullptr), nullptr);
	EXPECT_EQ(quoven_nativescript_get_userdata(&plain), nullptr);
	EXPECT_EQ(quoven_nativescript_get_type_tag(&plain), nullptr);
	// A class without a tag of its own does not borrow its base's.
	Ref<NativeScript> plain_script = script_for("Plain");
	Object *owner = memnew(Object);
	owner->set_script(plain_script.ptr());
	EXPECT_EQ(quoven_nativescript_get_type_tag(owner), nullptr);
	EXPECT_NE(quoven_nativescript_get_userdata(owner), nullptr);
	memdelete(owner);
}

TEST_F(NativeScriptTest, NewMakesAnObjectOfTheEngineBaseWithTheScript) {
	// C++ has no arrays of length zero, so there is one unused slot and the count passed is 0.
	const Variant *no_args[1] = { nullptr };
	Variant::CallError err;
	Ref<NativeScript> counts = script_for("Counter");
	Variant made = counts->_new(no_args, 0, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	Object *object = made;
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(object->get_class(), "Object");
	EXPECT_EQ(object->get_script(), (Object *)counts.ptr());
	// A plain object is not reference counted, so the variant does not keep or free it and the
	// test must.
	memdelete(object);

	Variant reference = script_for("Plain")->_new(no_args, 0, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_NE(Object::cast_to<Reference>((Object *)reference), nullptr);
	// Plain has no engine base named and gets a Reference; clearing the variant gives up the count
	// it holds, and no memdelete may be used.
	reference = Variant();

	ErrorCapture errors;
	Ref<NativeScript> no_library;
	no_library.instance();
	no_library->set_class_name("Counter");
	const Ref<NativeScript> refused[] = { script_for("Orphan"), script_for("Ghost"), no_library };
	for (const Ref<NativeScript> &s : refused) {
		// The code is reset for each script, otherwise the error left by the one before could not
		// be told from a new one.
		err.error = Variant::CallError::CALL_OK;
		EXPECT_EQ(s->_new(no_args, 0, err), Variant()) << s->get_class_name().utf8().get_data();
		EXPECT_EQ(err.error, Variant::CallError::CALL_NULL_INSTANCE);
	}
	EXPECT_EQ(counter(native(), "classes_live_instances"), 0);
}

TEST_F(NativeScriptTest, FinishFreesEveryRecordBeforeTheTerminateEntry) {
	Ref<NativeScript> freed = script_for("Freed");
	ASSERT_TRUE(freed->can_instance());
	// Keeps the native handle referenced so that its counter can be read after the language has
	// finished.
	Ref<QVNative> opened = native();
	take_log();
	language()->finish();
	const std::string log = take_log();
	EXPECT_NE(log.find("free p.get;free p.set;free m;free create;free destroy;"), std::string::npos) << log;
	// The last ten characters of the log are compared: the free functions live in the library, so
	// they have to run before its terminate entry does.
	EXPECT_EQ(log.substr(log.size() - 10), "terminate;");
	EXPECT_EQ(counter(opened, "classes_terminate_calls"), 1);
	EXPECT_FALSE(freed->can_instance());
	EXPECT_TRUE(language()->classes_by_library.empty());
}

TEST_F(NativeScriptTest, ALibrarySetOffTheMainThreadOpensAtTheNextFrame) {
	Ref<NativeScript> script;
	script.instance();
	script->set_class_name("Counter");
	struct Job {
		Ref<NativeScript> script;
		Ref<QVNativeLibrary> lib;
	} job = { script, lib };
	Thread *thread = Thread::create([](void *p_job) {
		Job *j = static_cast<Job *>(p_job);
		j->script->set_library(j->lib);
	},
			&job);
	// The job lives on this stack and the thread uses it by address, so the wait must come before
	// it is cleared.
	Thread::wait_to_finish(thread);
	memdelete(thread);
	job = Job();
	EXPECT_FALSE(script->can_instance());
	// Off the main thread the library is neither opened nor recorded yet, so the class is still
	// unknown to the script.
	EXPECT_FALSE(language()->natives_by_library.has(lib_path));

	language()->frame();
	EXPECT_TRUE(script->can_instance());
	EXPECT_EQ(language()->scripts_by_library[lib_path].size(), 1);
	// The opening comes before the frame calls: the library already gets its own frame entry in
	// the very frame that opened it.
	EXPECT_EQ(counter(native(), "classes_frame_calls"), 1);
	language()->frame();
	EXPECT_EQ(counter(native(), "classes_frame_calls"), 2);
}

// The init entry starts an engine thread and joins it. That thread enters the
// language while this one is still opening the library, and reaches the
// library's own thread entries, since the library is recorded before its
// init entry runs.
TEST_F(NativeScriptTest, AThreadTheInitEntryStartsAndJoinsRunsWhileTheLibraryOpens) {
	const ThreadLibraryCounts seen = open_thread_library([](const Ref<NativeScript> &p_script) {
		p_script->set_library(describe("res://libthreads.so"));
	});
	EXPECT_EQ(seen.init_calls, 1);
	EXPECT_EQ(seen.join_answer, 1);
	EXPECT_EQ(seen.enter_calls, 1);
	// One enter and one exit belong to the thread started by the init entry; joining it there
	// means both have happened by the time the opening returns.
	EXPECT_EQ(seen.exit_calls, 1);
}

// A thread that started before the library opens walks the libraries on its
// way in while this thread records the new one (ThreadSanitizer sees the two
// meet), and on its way out, after the opening, it reaches the library.
TEST_F(NativeScriptTest, AThreadRunningWhileALibraryOpensReachesItOnItsWayOut) {
	const ThreadLibraryCounts seen = open_thread_library([](const Ref<NativeScript> &p_script) {
		std::promise<void> opened;
		std::future<void> opened_seen = opened.get_future();
		Thread *running = Thread::create([](void *p_opened) {
			// Holds the thread until the library is open, so its exit is sure to come after the
			// library was recorded.
			static_cast<std::future<void> *>(p_opened)->wait();
		},
				&opened_seen);
		p_script->set_library(describe("res://libthreads.so"));
		// Must follow the opening and precede the wait; waiting first would block for good on a
		// thread that waits for this promise.
		opened.set_value();
		Thread::wait_to_finish(running);
		memdelete(running);
	});
	EXPECT_EQ(seen.init_calls, 1);
	// The init entry's own thread, then this one as it ended; whether this
	// one came in before or after the library opened is the race's to say.
	EXPECT_EQ(seen.exit_calls, 2);
	EXPECT_GE(seen.enter_calls, 1);
	EXPECT_LE(seen.enter_calls, 2);
}

TEST_F(NativeScriptTest, LibrariesThatCannotDescribeClassesAreReportedOnce) {
	ErrorCapture errors;
	Ref<NativeScript> script;
	script.instance();
	script->set_library(describe("res://libplain.so"));
	EXPECT_EQ(errors.last(), "No nativescript_init in \"res://libplain.so\" found");
	Ref<NativeScript> again;
	again.instance();
	again->set_library(describe("res://libplain.so"));
	// The failure is remembered for the path: a second script with the same library adds no
	// further error.
	EXPECT_EQ(errors.count(), 1u);

	Ref<QVNativeLibrary> nowhere;
	nowhere.instance();
	Ref<NativeScript> unplaced;
	unplaced.instance();
	// A description without a file for this platform yields an empty path, which can't serve as a
	// key.
	unplaced->set_library(nowhere);
	EXPECT_EQ(errors.last(), "Condition \"lib_path.length() == 0\" is true.");

	// A library that does not open is still asked for its entry, which the
	// unopened native reports before the missing entry is.
	errors.clear();
	Ref<NativeScript> unopened;
	unopened.instance();
	unopened->set_library(describe("res://no_such_library.so"));
	EXPECT_TRUE(errors.has("No valid library handle, can't get symbol from QVNative object"));
	EXPECT_EQ(errors.last(), "No nativescript_init in \"res://no_such_library.so\" found");
}

TEST_F(NativeScriptTest, LanguageAnswers) {
	NativeScriptLanguage *lang = language();
	EXPECT_EQ(lang->get_name(), "NativeScript");
	EXPECT_EQ(lang->get_extension(), "qvns");
	EXPECT_TRUE(lang->handles_global_class_type("NativeScript"));
	EXPECT_FALSE(lang->handles_global_class_type("Script"));
	Ref<Script> made = lang->get_template("Made", "Node");
	EXPECT_EQ(Object::cast_to<NativeScript>(made.ptr())->get_class_name(), "Made");
	// The template takes the class name only; a library has to be set before the script is of use.
	EXPECT_TRUE(Object::cast_to<NativeScript>(made.ptr())->get_library().is_null());

	String base = "untouched", icon = "untouched";
	EXPECT_EQ(lang->get_global_class_name("", &base, &icon), "");
	// An empty path returns before the outputs are touched, whereas a file that can't be loaded
	// clears both to empty strings.
	EXPECT_EQ(base, "untouched");
	ErrorCapture errors;
	EXPECT_EQ(lang->get_global_class_name("res://missing.qvns", &base, &icon), "");
	EXPECT_EQ(base, "");
	EXPECT_EQ(icon, "");
}

TEST_F(NativeScriptTest, QvnsFormatAnswersForItsOwnTypeAndExtension) {
	ResourceFormatLoaderNativeScript loader;
	const struct {
		const char *type;
		// The loader answers for its own type and for Script, the type it is used as, but not for
		// Resource.
		bool handled;
	} types[] = { { "Script", true }, { "NativeScript", true }, { "Resource", false } };
	for (const auto &c : types) {
		EXPECT_EQ(loader.handles_type(c.type), c.handled) << c.type;
	}
	const struct {
		const char *path;
		const char *type;
	} paths[] = { { "res://a.qvns", "NativeScript" }, { "res://a.QVNS", "NativeScript" }, { "res://a.qvns.bak", "" }, { "res://dir.qvns/a", "" } };
	for (const auto &c : paths) {
		EXPECT_EQ(loader.get_resource_type(c.path), c.type) << c.path;
	}
	ResourceFormatSaverNativeScript saver;
	Ref<NativeScript> script;
	script.instance();
	EXPECT_TRUE(saver.recognize(script));
	EXPECT_FALSE(saver.recognize(RES()));
	EXPECT_FALSE(saver.recognize(lib));
	List<String> extensions;
	saver.get_recognized_extensions(lib, &extensions);
	// Nothing is added for a resource of another type, so the same list can be used again and must
	// then hold exactly one entry.
	EXPECT_TRUE(extensions.empty());
	saver.get_recognized_extensions(script, &extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "qvns");
}

} // namespace QV_TEST_UNIT
