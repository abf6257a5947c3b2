/*
 * Drives live objects and compares what comes back: ids and lookup, hook order, metadata,
 * description dictionaries, threads, calls by name and script attachment. Before each test the
 * fixture registers the test classes and empties a shared hook log, which the tests then read as a
 * transcript of which hook ran and in what order, clearing it again between steps. Signal
 * listeners write to the same log, so one listener entry stands for one announcement. Plain
 * objects are deleted by hand, while counted ones are left to their Ref.
 */
#include "core/object/property_info.h"
#include "tests/core/object/object_test_classes.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace QV_TEST_UNIT {

namespace {

// Gives gtest a std::string it can compare and print. The buffer belongs to the temporary made by
// utf8(), which lives until the return expression ends, so the characters are copied in time.
std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

class ObjectTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Runs again for each test, so registration has to tolerate being repeated.
		register_test_classes();
		hook_log().clear();
	}
};

} // namespace

TEST_F(ObjectTest, InstanceIdsAndObjectDB) {
	Object *a = memnew(Object);
	Object *b = memnew(TBase);
	ObjectID ida = a->get_instance_id();
	ObjectID idb = b->get_instance_id();
	EXPECT_GE(ida, 2u);
	// Holds only while nothing else creates an object between the two memnew calls.
	EXPECT_EQ(idb, ida + 1);
	EXPECT_EQ(ObjectDB::get_instance(ida), a);
	EXPECT_EQ(ObjectDB::get_instance(0), nullptr);
	EXPECT_TRUE(ObjectDB::is_live_object(b));
	// Taken while a and b are both alive. Only the difference matters below, so objects left by
	// other code don't disturb the check.
	int count = ObjectDB::get_object_count();
	memdelete(b);
	EXPECT_EQ(ObjectDB::get_instance(idb), nullptr);
	// Asked before c is made: a new object could get b's old address, and the stale pointer would
	// then look live.
	EXPECT_FALSE(ObjectDB::is_live_object(b));
	EXPECT_EQ(ObjectDB::get_object_count(), count - 1);
	Object *c = memnew(Object);
	EXPECT_GT(c->get_instance_id(), idb); // never reused
	EXPECT_EQ(S(c->to_string()), "[Object:" + std::to_string(c->get_instance_id()) + "]");
	memdelete(c);
	memdelete(a);
}

TEST_F(ObjectTest, NotificationOrderAndHookChains) {
	// The fixture emptied the log, so what it holds now comes from this construction. TLeaf adds
	// no entry of its own, which is why three levels give two lines.
	TLeaf *leaf = memnew(TLeaf);
	// Post-initialise root first; each class that declares a hook hears it once.
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "TBase:0", "TDerived:0" }));
	EXPECT_EQ(S(leaf->get_class_name()), "TLeaf");

	// _set runs root first, _get leaf first; both stop at the first taker.
	hook_log().clear();
	bool valid = false;
	leaf->set("text", "hello", &valid);
	EXPECT_TRUE(valid);
	// TBase takes "text", so the walk ends before TDerived::_set.
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "TBase::_set" }));
	hook_log().clear();
	EXPECT_EQ(S(leaf->get("text", &valid)), "hello");
	// TDerived is asked first and declines, then TBase answers, hence two entries for one read.
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "TDerived::_get", "TBase::_get" }));
	hook_log().clear();
	leaf->set("nothing", 1, &valid);
	EXPECT_FALSE(valid);
	// With no taker both levels are asked, and valid comes back false although the previous call
	// left it true.
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "TBase::_set", "TDerived::_set" }));

	// Property list: categories root first, or leaf first when reversed.
	List<PropertyInfo> list;
	leaf->get_property_list(&list);
	std::vector<std::string> cats;
	int text_entries = 0;
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().usage == PROPERTY_USAGE_CATEGORY) {
			cats.push_back(S(E->get().name));
		}
		// The comparison adds 1 for a match and 0 otherwise, so a duplicate entry would show up as
		// 2.
		text_entries += E->get().name == "text";
	}
	EXPECT_EQ(cats, (std::vector<std::string>{ "TBase", "TDerived", "TLeaf" }));
	EXPECT_EQ(text_entries, 1); // TBase's dynamic entry, not repeated by the levels that inherit its hook
	list.clear();
	leaf->get_property_list(&list, true);
	EXPECT_EQ(S(list.front()->get().name), "TLeaf");

	hook_log().clear();
	memdelete(leaf);
	// Deletion is told derived class first, the reverse of creation.
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "TDerived:1", "TBase:1" }));
}

TEST_F(ObjectTest, MetadataThroughReservedName) {
	Object *o = memnew(Object);
	Dictionary d;
	d["k"] = 5;
	bool valid = false;
	o->set("__meta__", d, &valid);
	EXPECT_TRUE(valid);
	d["k"] = 6; // a shallow copy was taken
	Dictionary m = o->get("__meta__", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(int(m["k"]), 5);
	List<PropertyInfo> list;
	o->get_property_list(&list);
	// ASSERT rather than EXPECT, since front() and back() are dereferenced next and an empty list
	// has neither.
	ASSERT_EQ(list.size(), 2); // "script", then "__meta__"
	EXPECT_EQ(S(list.front()->get().name), "script");
	EXPECT_EQ(list.back()->get().usage, 1048581u);
	memdelete(o);
}

TEST_F(ObjectTest, PropertyAndMethodDescriptionDictionaries) {
	// With the resource type hint the class name comes from the hint string, "Texture", and the
	// explicit "Node" loses.
	PropertyInfo pi(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", 7, "Node");
	EXPECT_EQ(S(pi.class_name), "Texture");
	Dictionary d = pi;
	Array keys = d.keys();
	// Keys are compared by position, so their order in the dictionary is checked along with their
	// names.
	const char *expected_keys[] = { "name", "class_name", "type", "hint", "hint_string", "usage" };
	ASSERT_EQ(keys.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(S(keys[i]), expected_keys[i]);
	}
	d["class_name"] = "Node";
	// Reading back takes the class_name entry as it stands: the hint still says "Texture", yet
	// "Node" wins this time.
	EXPECT_EQ(S(PropertyInfo::from_dict(d).class_name), "Node");

	// 2147483648 is 2 to the power 31, one more than a signed 32-bit int can hold. Passing through
	// one would turn it negative.
	PropertyInfo high(Variant::INT, "x", PROPERTY_HINT_NONE, "", 2147483648u);
	EXPECT_EQ(int64_t(Dictionary(high)["usage"]), 2147483648LL);

	PropertyInfo empty = PropertyInfo::from_dict(Dictionary());
	EXPECT_EQ(empty.type, Variant::NIL);
	EXPECT_EQ(empty.usage, 7u);

	MethodInfo mi("m", PropertyInfo(Variant::INT, "a"));
	mi.id = 5;
	mi.flags = 9;
	mi.default_arguments.push_back(3);
	Dictionary md = mi;
	keys = md.keys();
	const char *method_keys[] = { "name", "args", "default_args", "flags", "id", "return" };
	ASSERT_EQ(keys.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(S(keys[i]), method_keys[i]);
	}
	Array args = md["args"];
	args.push_back(12); // not a Dictionary: an empty description
	md["args"] = args;
	MethodInfo back = MethodInfo::from_dict(md);
	// The id does not survive the round trip: 5 went into the dictionary under "id", but 0 comes
	// back, while flags keep their 9.
	EXPECT_EQ(back.id, 0);
	EXPECT_EQ(back.flags, 9u);
	EXPECT_EQ(S(back.name), "m");
	ASSERT_EQ(back.arguments.size(), 2);
	EXPECT_EQ(back.arguments.front()->get().type, Variant::INT);
	EXPECT_EQ(back.arguments.back()->get().type, Variant::NIL);
	EXPECT_EQ(int(back.default_arguments[0]), 3);

	MethodInfo x, y, z;
	x.id = 2;
	x.name = "b";
	y.id = 1;
	y.name = "z";
	z.id = 1;
	z.name = "a";
	// Order is by id first and name second: z (1, "a"), y (1, "z"), x (2, "b"). By name alone x
	// would come before y.
	EXPECT_TRUE(z < y);
	EXPECT_TRUE(y < x);
	EXPECT_FALSE(x < z);
}

// Objects made and freed on several threads get distinct ids and are all
// found while alive (run under ThreadSanitizer as well).
TEST_F(ObjectTest, ConcurrentCreationAndDeletion) {
	const int threads = 4;
	const int per_thread = 500;
	std::atomic<int> failures(0);
	std::vector<std::thread> pool;
	// Sized before the threads start. Each thread appends only to its own inner vector and the
	// outer one never grows, so no lock is needed.
	std::vector<std::vector<ObjectID>> ids(threads);
	for (int t = 0; t < threads; t++) {
		// t is copied because the loop goes on changing it. The references stay valid because the
		// threads are joined before failures and ids go out of scope.
		pool.emplace_back([t, &failures, &ids]() {
			std::vector<Object *> live;
			for (int i = 0; i < per_thread; i++) {
				Object *o = (i & 1) ? memnew(TVirtual) : memnew(Object);
				live.push_back(o);
				ids[t].push_back(o->get_instance_id());
				if (ObjectDB::get_instance(o->get_instance_id()) != o) {
					failures++;
				}
				// Keeps a sliding window so that deletions mix with creations across threads. The
				// ninth object pushes out the oldest: of 500 objects, 492 are freed here and the
				// last 8 after the loop.
				if (live.size() > 8) {
					memdelete(live.front());
					live.erase(live.begin());
				}
			}
			for (Object *o : live) {
				memdelete(o);
			}
		});
	}
	for (std::thread &th : pool) {
		th.join();
	}
	EXPECT_EQ(failures.load(), 0);
	std::vector<ObjectID> all;
	for (const std::vector<ObjectID> &v : ids) {
		all.insert(all.end(), v.begin(), v.end());
	}
	std::sort(all.begin(), all.end());
	// Sorting the 2000 ids puts equal ones side by side, so one pass over neighbours finds a
	// duplicate from any pair of threads.
	EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end());
	for (ObjectID id : all) {
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

TEST_F(ObjectTest, ScriptFacingInterface) {
	TBase *o = memnew(TBase);
	const char *names[] = { "get_class", "is_class", "set", "get", "set_indexed", "get_indexed", "get_property_list",
		"get_method_list", "notification", "to_string", "get_instance_id", "set_script", "get_script", "set_meta",
		"remove_meta", "get_meta", "has_meta", "get_meta_list", "add_user_signal", "has_user_signal", "emit_signal",
		"call", "call_deferred", "set_deferred", "callv", "has_method", "has_signal", "get_signal_list",
		"get_signal_connection_list", "get_incoming_connections", "connect", "disconnect", "is_connected",
		"set_block_signals", "is_blocking_signals", "property_list_changed_notify", "set_message_translation",
		"can_translate_messages", "tr", "is_queued_for_deletion", "free" };
	for (const char *n : names) {
		EXPECT_TRUE(o->has_method(n)) << n;
	}
	List<MethodInfo> methods;
	ClassDB::get_method_list("Object", &methods, true);
	// The table above has 41 names and has_method answers to each, but "free" is missing from the
	// registered list.
	EXPECT_EQ(methods.size(), 40); // "free" is not registered

	Variant::CallError ce;
	// Script-facing "call": the leading name must be a String.
	Variant name = 5; // not a String
	Variant one = 1;
	const Variant *bad[2] = { &name, &one };
	o->call("call", bad, 2, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE);
	EXPECT_EQ(ce.expected_type, Variant::STRING);
	Variant sname = "add3";
	const Variant *good[2] = { &sname, &one };
	// The leading name is taken off, so add3 receives the single argument 1 and its others fall
	// back to defaults.
	EXPECT_EQ(int(o->call("call", good, 2, ce)), 157);
	// The count has to be checked before the name is read, as there is no argument array here.
	o->call("call", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_TOO_FEW_ARGUMENTS);
	// callv with more arguments than the stack holds pointers for (extra ones are ignored).
	Array many;
	// 4 << 20 is 4194304 entries, or 32 MiB of pointers at 8 bytes each.
	many.resize(4 << 20);
	EXPECT_EQ(String(o->callv("get_class", many)), "TBase");

	// Metadata and sub-name access.
	o->set_meta("m", 3);
	EXPECT_TRUE(o->has_meta("m"));
	// Storing nil removes the entry instead of keeping a nil value.
	o->set_meta("m", Variant());
	EXPECT_FALSE(o->has_meta("m"));
	ErrorCapture capture;
	EXPECT_EQ(o->get_meta("m").get_type(), Variant::NIL);
	EXPECT_EQ(capture.last(), "Condition \"!metadata.has(p_name)\" is true. Returned: Variant()");
	o->set_meta("pos", Vector2(1, 2));
	Vector<StringName> path;
	path.push_back("__meta__");
	path.push_back("pos");
	bool valid = false;
	// The first name fetches the metadata dictionary and the second picks the entry inside it.
	EXPECT_EQ(Vector2(static_cast<Object *>(o)->get_indexed(path, &valid)), Vector2(1, 2));
	EXPECT_TRUE(valid);

	// "script" holds a reference and announces each change.
	Ref<TRef> script;
	script.instance();
	TSink *sink = memnew(TSink);
	sink->tag = "s";
	o->connect("script_changed", sink, "record");
	hook_log().clear();
	o->set("script", Variant(script));
	o->set_script(script.ptr()); // the same: nothing happens
	// One count is the local Ref and one is the object's. The repeated set_script added neither a
	// count nor a log entry.
	EXPECT_EQ(script->reference_get_count(), 2);
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "s()" }));
	EXPECT_EQ((Object *)o->get("script"), script.ptr());
	o->set_script(nullptr);
	EXPECT_EQ(script->reference_get_count(), 1);
	// The listener goes first, while still connected. The next test deletes the emitter first, so
	// both orders are exercised.
	memdelete(sink);
	memdelete(o);
}

// The script is held as a reference: an object that is not counted gives
// no reference, which is what a scriptless object already holds, so nothing
// changes and nothing is announced; a counted object is attached and
// announced once.
TEST_F(ObjectTest, SetScriptOnAScriptlessObjectAnnouncesOnlyAChange) {
	struct Case {
		const char *what;
		Object *value;
		int announced;
	};
	Object *plain = memnew(Object);
	Object *base = memnew(TBase);
	Ref<TRef> counted;
	counted.instance();
	const Case cases[] = {
		{ "a plain object", plain, 0 },
		{ "an uncounted engine object", base, 0 },
		{ "null", nullptr, 0 },
		{ "a counted object", counted.ptr(), 1 },
	};
	for (const Case &c : cases) {
		// A fresh object for each case, because the table's expectations start from an object with
		// no script.
		Object *o = memnew(TBase);
		TSink *sink = memnew(TSink);
		sink->tag = "s";
		o->connect("script_changed", sink, "record");
		hook_log().clear();
		o->set_script(c.value);
		EXPECT_EQ(int(hook_log().size()), c.announced) << c.what;
		EXPECT_EQ((Object *)o->get("script"), c.announced ? c.value : nullptr) << c.what;
		// Goes through the property instead of the method, so both routes must recognise an
		// unchanged script.
		o->set("script", Variant(c.value)); // the same again: never announced
		EXPECT_EQ(int(hook_log().size()), c.announced) << c.what;
		memdelete(o);
		memdelete(sink);
	}
	// These two carry no count and are freed by hand, while the counted one goes with its Ref.
	memdelete(base);
	memdelete(plain);
}

} // namespace QV_TEST_UNIT
