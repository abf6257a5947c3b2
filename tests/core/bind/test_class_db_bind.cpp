// The "ClassDB" singleton: registry queries and their shapes, objects made
// by name (counted references, plain objects, abstract classes), property
// writes and their three outcomes, and the unregistered-class reports.

#include "core/bind/class_db_bind.h"
#include "core/object/class_db.h"
#include "core/object/reference.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

// A class of the test's own, with a property without a setter and a constant.
class BindProbe : public Reference {
	QVCLASS(BindProbe, Reference);

	int value = 4;

protected:
	// Queries checks exact counts against this list: two methods, two properties and one signal
	// argument. An addition here changes those numbers.
	static void _bind_methods() {
		ClassDB::bind_method("get_value", &BindProbe::get_value);
		ClassDB::bind_method("set_value", &BindProbe::set_value);
		ClassDB::add_property("BindProbe", PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		// The empty setter name makes the property read-only: reads go through get_value, while
		// writes end in ERR_INVALID_DATA.
		ClassDB::add_property("BindProbe", PropertyInfo(Variant::INT, "read_only"), "", "get_value");
		ClassDB::bind_integer_constant("BindProbe", "", "PROBE_CONSTANT", 17);
		ClassDB::add_signal("BindProbe", MethodInfo("probed", PropertyInfo(Variant::INT, "times")));
	}

public:
	int get_value() const { return value; }
	void set_value(int p_value) { value = p_value; }
};

bool contains(const PoolVector<String> &p_list, const char *p_name) {
	for (int i = 0; i < p_list.size(); i++) {
		if (p_list[i] == p_name) {
			return true;
		}
	}
	return false;
}

} // namespace

TEST(ClassDBBind, Queries) {
	// Repeated in each test that needs the class, so either can run alone; when both run, the
	// second registration must be accepted.
	ClassDB::register_class<BindProbe>();
	_ClassDB db;
	EXPECT_TRUE(contains(db.get_class_list(), "BindProbe"));
	const PoolVector<String> inheriters = db.get_inheriters_from_class("Reference");
	EXPECT_TRUE(contains(inheriters, "BindProbe"));
	EXPECT_TRUE(contains(inheriters, "Resource"));
	EXPECT_FALSE(contains(inheriters, "Reference"));
	// Object is the root and is not its own inheriter, so the two lists differ by exactly one: 50
	// classes would give 49 inheriters.
	EXPECT_EQ(db.get_inheriters_from_class("Object").size() + 1, db.get_class_list().size());

	EXPECT_EQ(db.get_parent_class("BindProbe"), "Reference");
	EXPECT_EQ(db.get_parent_class("Object"), "");
	EXPECT_TRUE(db.is_parent_class("BindProbe", "Object"));
	// Equal names count as parent and child without a registry lookup, so even an unknown class
	// passes. With two different names an unknown class is reported, as the next test shows.
	EXPECT_TRUE(db.is_parent_class("NoSuchClass", "NoSuchClass"));
	EXPECT_TRUE(db.has_signal("BindProbe", "probed"));
	const Dictionary signal = db.get_signal("BindProbe", "probed");
	EXPECT_EQ(text(signal["name"]), "probed");
	EXPECT_EQ(Array(signal["args"]).size(), 1);
	// An unknown signal gives an empty dictionary, so callers can test for emptiness.
	EXPECT_TRUE(db.get_signal("BindProbe", "missing").empty());

	// The true argument leaves out inherited entries; without it the ancestors' methods would be
	// listed as well.
	const Array methods = db.get_method_list("BindProbe", true);
	ASSERT_EQ(methods.size(), 2);
	EXPECT_EQ(Dictionary(methods[0]).size(), 1); // the name alone
	EXPECT_TRUE(db.has_method("BindProbe", "get_value", true));
	// get_instance_id comes from an ancestor, so it is found only when inheritance is searched.
	EXPECT_FALSE(db.has_method("BindProbe", "get_instance_id", true));
	EXPECT_TRUE(db.has_method("BindProbe", "get_instance_id"));

	const Array properties = db.get_property_list("BindProbe", true);
	ASSERT_EQ(properties.size(), 2);
	EXPECT_EQ(Dictionary(properties[0]).keys().size(), 6);
	EXPECT_EQ(text(Dictionary(properties[0])["name"]), "value");

	EXPECT_TRUE(db.has_integer_constant("BindProbe", "PROBE_CONSTANT"));
	EXPECT_EQ(db.get_integer_constant("BindProbe", "PROBE_CONSTANT"), 17);
	EXPECT_TRUE(contains(db.get_integer_constant_list("BindProbe", true), "PROBE_CONSTANT"));
	EXPECT_EQ(db.get_category("BindProbe"), StringName());
	EXPECT_TRUE(db.can_instance("BindProbe"));
	EXPECT_FALSE(db.can_instance("Script")); // abstract
	EXPECT_TRUE(db.is_class_enabled("BindProbe"));
}

TEST(ClassDBBind, UnregisteredClassesReport) {
	_ClassDB db;
	// Each run returns whether the fallback value was right, and report is the text expected with
	// it. The queries differ on an unknown class: the signal list reports it, while the method and
	// property lists just come back empty.
	const struct {
		std::function<bool()> run;
		const char *report; // empty: none
	} cases[] = {
		{ [&] { return db.get_parent_class("NoSuchClass") == ""; }, "Condition \"!ti\" is true. Returned: StringName()" },
		{ [&] { return !db.can_instance("NoSuchClass"); }, "Condition \"!ti\" is true. Returned: false" },
		{ [&] { return !db.is_class_enabled("NoSuchClass"); }, "Condition \"!ti\" is true. Returned: false" },
		{ [&] { return db.instance("NoSuchClass").get_type() == Variant::NIL; }, "Condition \"!ti\" is true. Returned: __null" },
		{ [&] { return db.instance("Script").get_type() == Variant::NIL; }, "Condition \"!ti->creation_func\" is true. Returned: __null" },
		{ [&] { return db.get_signal_list("NoSuchClass").size() == 0; }, "Condition \"!type\" is true." },
		{ [&] { return db.get_category("NoSuchClass") == StringName(); }, "Condition \"!classes.has(p_node)\" is true. Returned: StringName()" },
		{ [&] { return db.get_integer_constant("NoSuchClass", "X") == 0; }, "Condition \"!found\" is true. Returned: 0" },
		{ [&] { return !db.is_parent_class("NoSuchClass", "Object"); }, "Condition \"!ti\" is true. Returned: StringName()" },
		{ [&] { return db.get_property_list("NoSuchClass").size() == 0; }, "" },
		{ [&] { return db.get_method_list("NoSuchClass").size() == 0; }, "" },
		{ [&] { return !db.class_exists("NoSuchClass") && !db.has_signal("NoSuchClass", "s"); }, "" },
		{ [&] { return db.get_inheriters_from_class("NoSuchClass").size() == 0; }, "" },
	};
	for (const auto &c : cases) {
		// A fresh capture per case, so an earlier report cannot satisfy a later case.
		ErrorCapture errors;
		EXPECT_TRUE(c.run()) << c.report;
		// Compares the last report only. With nothing captured, last() is empty, which is how the
		// silent cases are checked.
		EXPECT_EQ(errors.last(), c.report);
	}
}

TEST(ClassDBBind, InstancesAndProperties) {
	ClassDB::register_class<BindProbe>();
	_ClassDB db;
	// Kept outside the block so the object can be looked up by id after its owner is gone; a
	// pointer would dangle by then.
	ObjectID ref_id;
	{
		const Variant made = db.instance("BindProbe");
		// The Variant must stay in a named variable: it holds the only reference, so converting a
		// temporary straight to a pointer would leave a dead object.
		Object *obj = made;
		ASSERT_NE(obj, nullptr);
		ref_id = obj->get_instance_id();
		EXPECT_EQ(Object::cast_to<Reference>(obj)->reference_get_count(), 1); // the value owns it
	}
	EXPECT_EQ(ObjectDB::get_instance(ref_id), nullptr); // gone with its last reference

	// A plain Object has no reference count, so it survives the temporary Variant that carried it
	// here.
	Object *plain = db.instance("Object");
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(plain->get_class(), "Object");
	memdelete(plain); // the caller's to free

	Ref<BindProbe> probe = memnew(BindProbe);
	// The three outcomes of a write: OK when the setter ran, ERR_INVALID_DATA when the property
	// exists but cannot be written, ERR_UNAVAILABLE when the name is unknown.
	EXPECT_EQ(db.set_property(probe.ptr(), "value", 9), OK);
	EXPECT_EQ(probe->get_value(), 9);
	EXPECT_EQ(db.set_property(probe.ptr(), "read_only", 1), ERR_INVALID_DATA);
	EXPECT_EQ(db.set_property(probe.ptr(), "nothing", 1), ERR_UNAVAILABLE);
	EXPECT_EQ(db.get_property(probe.ptr(), "value"), Variant(9));
	// Constants can be read by name like properties, though PROBE_CONSTANT was not added as one.
	EXPECT_EQ(db.get_property(probe.ptr(), "PROBE_CONSTANT"), Variant(17));
	EXPECT_EQ(db.get_property(probe.ptr(), "nothing"), Variant());

	// Capturing starts only here, so the count of 2 stands for the two null-object calls, one
	// report each.
	ErrorCapture errors;
	EXPECT_EQ(db.get_property(nullptr, "value"), Variant());
	EXPECT_EQ(db.set_property(nullptr, "value", 1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.count(), 2u);
}

} // namespace QV_TEST_UNIT
