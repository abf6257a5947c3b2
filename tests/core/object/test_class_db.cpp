#include "tests/core/object/object_test_classes.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace QV_TEST_UNIT {

namespace {

class ClassDBTest : public ::testing::Test {
protected:
	void SetUp() override { register_test_classes(); }
};

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

} // namespace

TEST_F(ClassDBTest, ParentChainAndInstancing) {
	EXPECT_TRUE(ClassDB::class_exists("TLeaf"));
	EXPECT_EQ(S(ClassDB::get_parent_class("TLeaf")), "TDerived");
	EXPECT_EQ(S(ClassDB::get_parent_class("Object")), "");

	// Only a name on the chain that is not registered is reported; an empty
	// name is a chain that ends at once.
	struct Case {
		const char *cls;
		const char *anc;
		bool expected;
		size_t reports;
	} cases[] = {
		{ "TLeaf", "TBase", true, 0 },
		{ "TLeaf", "Object", true, 0 },
		{ "TBase", "TLeaf", false, 0 },
		{ "TBase", "TBase", true, 0 },
		{ "NoSuchClass", "NoSuchClass", true, 0 },
		{ "NoSuchClass", "TBase", false, 1 },
		{ "Reference", "Object", true, 0 },
		{ "", "TBase", false, 0 },
		{ "", "", false, 0 },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		EXPECT_EQ(ClassDB::is_parent_class(c.cls, c.anc), c.expected) << c.cls << " " << c.anc;
		EXPECT_EQ(capture.count(), c.reports) << c.cls << " " << c.anc;
	}

	Object *o = ClassDB::instance("TDerived");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(S(o->get_class()), "TDerived");
	EXPECT_TRUE(o->is_class("TBase"));
	EXPECT_FALSE(o->is_class("tbase"));
	EXPECT_FALSE(o->is_class("TLeaf"));
	EXPECT_NE(Object::cast_to<TBase>(o), nullptr);
	EXPECT_EQ(Object::cast_to<TLeaf>(o), nullptr);
	EXPECT_EQ(Object::cast_to<Reference>(o), nullptr);
	memdelete(o);
}

TEST_F(ClassDBTest, RefusalsReportTheirGuards) {
	struct Case {
		const char *cls;
		const char *report;
	} cases[] = {
		{ "NoSuchClass", "Condition \"!ti\" is true. Returned: __null" },
		{ "TVirtual", "Condition \"!ti->creation_func\" is true. Returned: __null" },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		EXPECT_EQ(ClassDB::instance(c.cls), nullptr);
		EXPECT_EQ(capture.last(), c.report);
	}
	ErrorCapture capture;
	EXPECT_FALSE(ClassDB::can_instance("TVirtual"));
	EXPECT_FALSE(ClassDB::can_instance("NoSuchClass"));
	EXPECT_EQ(capture.last(), "Condition \"!ti\" is true. Returned: false");

	// A name on the chain that is not registered ends the walk with one report.
	size_t before = capture.count();
	EXPECT_FALSE(ClassDB::is_parent_class("NoSuchClass", "Object"));
	EXPECT_EQ(capture.count(), before + 1);
	EXPECT_EQ(capture.last(), "Condition \"!ti\" is true. Returned: StringName()");
	EXPECT_EQ(capture.errors.back().function, "get_parent_class"); // the walk's parent lookup

	// Adding twice keeps the first record with its members.
	ClassDB::_add_class2("TBase", "Object");
	EXPECT_EQ(capture.last(), "Condition \"classes.has(name)\" is true.");
	EXPECT_TRUE(ClassDB::has_method("TBase", "get_value"));
}

// The list is sorted whole, by name identity, with what it held before.
TEST_F(ClassDBTest, ClassListSortsInWhatTheListHeld) {
	List<StringName> list;
	list.push_back("zz_held_before");
	list.push_back("TBase"); // a class name too: listed twice
	ClassDB::get_class_list(&list);
	int held = 0;
	int bases = 0;
	const StringName *previous = nullptr;
	for (List<StringName>::Element *E = list.front(); E; E = E->next()) {
		if (previous) {
			EXPECT_FALSE(E->get() < *previous) << S(*previous) << " before " << S(E->get());
		}
		previous = &E->get();
		held += E->get() == StringName("zz_held_before") ? 1 : 0;
		bases += E->get() == StringName("TBase") ? 1 : 0;
	}
	EXPECT_EQ(held, 1);
	EXPECT_EQ(bases, 2);
}

TEST_F(ClassDBTest, CompatibilityNamesAndDisabledClasses) {
	ClassDB::_add_class2("TOldName", "TBase"); // registered but without a creation function
	ClassDB::add_compatibility_class("TOldName", "TDerived");
	ClassDB::add_compatibility_class("TGhost", "TLeaf");

	Object *o = ClassDB::instance("TOldName");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(S(o->get_class()), "TDerived");
	memdelete(o);
	EXPECT_FALSE(ClassDB::can_instance("TOldName"));

	o = ClassDB::instance("TGhost");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(S(o->get_class()), "TLeaf");
	memdelete(o);
	EXPECT_FALSE(ClassDB::class_exists("TGhost"));

	ClassDB::_add_class2("TDisabled", "Object");
	ClassDB::classes["TDisabled"].creation_func = &ClassDB::creator<TVirtual>;
	ClassDB::set_class_enabled("TDisabled", false);
	ErrorCapture capture;
	EXPECT_EQ(ClassDB::instance("TDisabled"), nullptr);
	EXPECT_EQ(capture.last(), "Condition \"ti->disabled\" is true. Returned: __null");
	EXPECT_FALSE(ClassDB::is_class_enabled("TDisabled"));
	EXPECT_FALSE(ClassDB::can_instance("TDisabled"));
	ClassDB::set_class_enabled("TNoSuch", false);
	EXPECT_EQ(capture.last(), "Condition \"!classes.has(p_class)\" is true.");

	// A missing parent leaves the record registered without a link.
	ClassDB::_add_class2("TOrphan", "TMissingParent");
	EXPECT_EQ(capture.last(), "Condition \"!classes.has(ti.inherits)\" is true.");
	EXPECT_TRUE(ClassDB::class_exists("TOrphan"));
	EXPECT_EQ(S(ClassDB::get_parent_class("TOrphan")), "TMissingParent");
	EXPECT_FALSE(ClassDB::has_method("TOrphan", "free"));
}

TEST_F(ClassDBTest, MemberTables) {
	// Methods along the chain; flags only on the class's own table.
	EXPECT_TRUE(ClassDB::has_method("TLeaf", "get_value"));
	EXPECT_FALSE(ClassDB::has_method("TLeaf", "get_value", true));
	EXPECT_TRUE(ClassDB::has_method("TDerived", "only_derived", true));
	EXPECT_EQ(ClassDB::get_method("TBase", "only_derived"), nullptr);
	ErrorCapture capture;
	ClassDB::set_method_flags("TDerived", "get_value", 3);
	EXPECT_EQ(capture.last(), "Condition \"!check->method_map.has(p_method)\" is true.");
	ClassDB::set_method_flags("TBase", "get_value", 3);
	EXPECT_EQ(ClassDB::get_method("TLeaf", "get_value")->get_hint_flags(), 3u);
	ClassDB::set_method_flags("TBase", "get_value", METHOD_FLAGS_DEFAULT);

	// Binding a name twice deletes the new binder.
	EXPECT_EQ(ClassDB::bind_method("get_value", &TBase::get_value), nullptr);
	EXPECT_EQ(capture.last(), "Method failed. Returning: __null");

	// Constants, enums with a dotted name, duplicates.
	bool ok = false;
	EXPECT_EQ(ClassDB::get_integer_constant("TLeaf", "MODE_B", &ok), 7);
	EXPECT_TRUE(ok);
	ClassDB::get_integer_constant("TLeaf", "NOPE", &ok);
	EXPECT_FALSE(ok);
	ClassDB::bind_integer_constant("TBase", "", "MODE_B", 99);
	EXPECT_EQ(capture.last(), "Method failed.");
	EXPECT_EQ(ClassDB::get_integer_constant("TBase", "MODE_B"), 7);
	const List<StringName> &mode_enum = ClassDB::classes["TBase"].enum_map[StringName("Mode")];
	ASSERT_EQ(mode_enum.size(), 1);
	EXPECT_EQ(S(mode_enum.front()->get()), "MODE_B");

	// Signals: the class's own first, then its ancestors'.
	List<MethodInfo> signals;
	ClassDB::get_signal_list("TDerived", &signals);
	ASSERT_EQ(signals.size(), 3);
	EXPECT_EQ(S(signals.front()->get().name), "derived_signal");
	EXPECT_EQ(S(signals.front()->next()->get().name), "changed");
	EXPECT_EQ(S(signals.back()->get().name), "script_changed"); // Object's, last
	signals.clear();
	ClassDB::get_signal_list("TDerived", &signals, true);
	EXPECT_EQ(signals.size(), 1);
	EXPECT_TRUE(ClassDB::has_signal("TLeaf", "changed"));
	MethodInfo mi;
	EXPECT_TRUE(ClassDB::get_signal("TLeaf", "changed", &mi));
	EXPECT_EQ(mi.arguments.size(), 1);
	ClassDB::get_signal_list("TNoSuch", &signals);
	EXPECT_EQ(capture.last(), "Condition \"!type\" is true.");

	// Properties: groups and entries in declaration order; type lookups.
	List<PropertyInfo> props;
	ClassDB::get_property_list("TBase", &props, true);
	ASSERT_GE(props.size(), 2);
	EXPECT_EQ(S(props.front()->get().name), "Stuff");
	EXPECT_EQ(props.front()->get().usage, (uint32_t)PROPERTY_USAGE_GROUP);
	EXPECT_EQ(S(props.front()->get().hint_string), "stuff_");
	bool valid = false;
	EXPECT_EQ(ClassDB::get_property_type("TLeaf", "value", &valid), Variant::INT);
	EXPECT_TRUE(valid);
	EXPECT_EQ(S(ClassDB::get_property_getter("TLeaf", "slot2")), "get_indexed");

	// The first extension registration wins.
	ClassDB::add_resource_base_extension("tst", "TBase");
	ClassDB::add_resource_base_extension("tst", "TDerived");
	EXPECT_EQ(S(ClassDB::resource_base_extensions[StringName("tst")]), "TBase");
}

namespace {

// A class whose initialisation adds no record (as when the registry could not
// add it), so the registration steps after it find nothing to complete.
class TUnlisted : public TBase {
public:
	static void initialize_class() {}
	static const char *get_class_cstr_static() { return "TUnlisted"; }
	static void *get_class_ptr_static() {
		static int ptr;
		return &ptr;
	}
	static Object *create() { return nullptr; }
	Variant unlisted_call(const Variant **, int, Variant::CallError &) { return Variant(); }
};

} // namespace

// Registration is done by templates over shared steps; each failure names
// the operation the class's code called.
TEST_F(ClassDBTest, RegistrationFailuresNameTheOperationCalled) {
	struct Case {
		std::function<void()> run;
		const char *function;
		const char *text;
	};
	const Case cases[] = {
		{ [] { ClassDB::register_class<TUnlisted>(); }, "register_class", "Condition \"!t\" is true." },
		{ [] { ClassDB::register_virtual_class<TUnlisted>(); }, "register_virtual_class", "Condition \"!t\" is true." },
		{ [] { ClassDB::register_custom_instance_class<TUnlisted>(); }, "register_custom_instance_class", "Condition \"!t\" is true." },
		{ [] { EXPECT_EQ(ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "unlisted_call", &TUnlisted::unlisted_call), nullptr); },
				"bind_vararg_method", "Condition \"!type\" is true. Returned: __null" },
		{ [] { EXPECT_EQ(ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "vararg", &TBase::_vararg), nullptr); },
				"bind_vararg_method", "Method failed. Returning: __null" },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		c.run();
		ASSERT_EQ(capture.count(), 1u) << c.function;
		EXPECT_EQ(capture.errors[0].function, c.function);
		EXPECT_EQ(capture.errors[0].error, c.text);
	}
	EXPECT_FALSE(ClassDB::class_exists("TUnlisted"));
	EXPECT_TRUE(ClassDB::get_method("TBase", "vararg")->is_vararg()); // the first binding stays
}

TEST_F(ClassDBTest, DefaultPropertyValuesAreCollectedOnce) {
	ClassDB::set_property_default_value("TDerived", "value", 42); // placed before the build: kept
	EXPECT_EQ(int(ClassDB::class_get_default_property_value("TDerived", "value")), 42);
	EXPECT_EQ(int(ClassDB::class_get_default_property_value("TDerived", "editoronly")), 0);
	EXPECT_EQ(ClassDB::class_get_default_property_value("TDerived", "editoronly").get_type(), Variant::INT);
	EXPECT_EQ(ClassDB::class_get_default_property_value("TDerived", "netonly").get_type(), Variant::NIL);
	EXPECT_EQ(ClassDB::class_get_default_property_value("TDerived", "no_such").get_type(), Variant::NIL);
	ClassDB::set_property_default_value("TDerived", "editoronly", 5); // after the build: replaces
	EXPECT_EQ(int(ClassDB::class_get_default_property_value("TDerived", "editoronly")), 5);

	// One instance for the first question only; a reference-counted one is released once.
	int before = TRef::deleted;
	ClassDB::class_get_default_property_value("TRef", "x");
	ClassDB::class_get_default_property_value("TRef", "y");
	EXPECT_EQ(TRef::deleted, before + 1);

	// Abstract classes make no instance.
	EXPECT_EQ(ClassDB::class_get_default_property_value("TVirtual", "x").get_type(), Variant::NIL);
}

// Calls by name on several threads while classes are added (run under
// ThreadSanitizer as well): readers never see a half-written table.
TEST_F(ClassDBTest, CallsByNameWhileClassesAreAdded) {
	TBase *o = memnew(TBase);
	std::atomic<bool> stop(false);
	std::atomic<int> wrong(0);
	std::vector<std::thread> readers;
	for (int t = 0; t < 4; t++) {
		readers.emplace_back([&]() {
			static const StringName add3("add3");
			Variant a = 1, b = 2, c = 3;
			const Variant *args[3] = { &a, &b, &c };
			Variant::CallError ce;
			while (!stop.load()) {
				if (int(o->call(add3, args, 3, ce)) != 123 || !ClassDB::is_parent_class("TLeaf", "TBase")) {
					wrong++;
				}
			}
		});
	}
	for (int i = 0; i < 200; i++) {
		ClassDB::_add_class2(StringName("TAdded" + itos(i)), "TBase");
	}
	stop = true;
	for (std::thread &th : readers) {
		th.join();
	}
	EXPECT_EQ(wrong.load(), 0);
	EXPECT_TRUE(ClassDB::is_parent_class("TAdded199", "Object"));
	memdelete(o);
}

namespace {
// Registered by nobody: its first object registers it.
class TFirstMade : public Object {
	QVCLASS(TFirstMade, Object);
};
} // namespace

// The first objects of a class nobody registered, made on two threads at
// once (run under ThreadSanitizer as well): the class is registered once,
// with no report.
TEST_F(ClassDBTest, FirstObjectsOfAClassMadeOnTwoThreads) {
	ASSERT_FALSE(ClassDB::class_exists("TFirstMade"));
	ErrorCapture errors;
	std::thread a([]() { memdelete(memnew(TFirstMade)); });
	std::thread b([]() { memdelete(memnew(TFirstMade)); });
	a.join();
	b.join();
	EXPECT_TRUE(ClassDB::is_parent_class("TFirstMade", "Object"));
	EXPECT_EQ(errors.count(), 0u);
}

TEST(ClassDBCore, CoreClassesAreRegisteredAtStartUp) {
	struct Case {
		const char *cls;
		const char *parent;
	} cases[] = {
		{ "Object", "" },
		{ "Reference", "Object" },
		{ "WeakRef", "Reference" },
		{ "Resource", "Reference" },
		{ "FuncRef", "Reference" },
		{ "UndoRedo", "Object" },
		{ "RandomNumberGenerator", "Reference" },
	};
	for (const Case &c : cases) {
		ASSERT_TRUE(ClassDB::class_exists(c.cls)) << c.cls;
		EXPECT_EQ(S(ClassDB::get_parent_class(c.cls)), c.parent) << c.cls;
		EXPECT_TRUE(ClassDB::can_instance(c.cls)) << c.cls;
		Object *o = ClassDB::instance(c.cls);
		ASSERT_NE(o, nullptr) << c.cls;
		EXPECT_EQ(S(o->get_class()), c.cls);
		Reference *r = Object::cast_to<Reference>(o);
		if (r) {
			Ref<Reference> holder(r); // takes over the first count and frees it
		} else {
			memdelete(o);
		}
	}
	// Resource's own registration claimed the "res" extension.
	EXPECT_EQ(S(ClassDB::resource_base_extensions[StringName("res")]), "Resource");
}

} // namespace QV_TEST_UNIT
