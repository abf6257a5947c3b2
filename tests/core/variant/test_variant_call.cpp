// Calling built-in methods by name: lookup, default completion, refusals,
// calls on objects, and the method queries.

#include "core/object/class_db.h"
#include "core/object/property_info.h"
#include "core/variant/variant_call.h"
#include "tests/core/variant/test_variant_call_util.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// An object with one bound method, so a call by name on an object value can be followed into a
// real method and back. The binding in _bind_methods is what makes twice reachable by its name.
class TCallee : public Object {
	QVCLASS(TCallee, Object);

public:
	int twice(int p_value) { return p_value * 2; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("twice", &TCallee::twice);
	}
};

} // namespace

TEST(VariantCall, TrailingArgumentsComeFromDefaults) {
	// A length of -1 runs to the end of the text, so index 2 of "abcdef" gives "cdef". When the
	// length is passed, the default plays no part.
	EXPECT_EQ(T(vcall_on("abcdef", "substr", { 2 })), "cdef"); // len = -1
	EXPECT_EQ(T(vcall_on("abcdef", "substr", { 2, 3 })), "cde");
	// Two defaults, both taken, in argument order.
	EXPECT_EQ((int)vcall_on("abab", "count", { "ab" }), 2);
	// Starting at index 1 the searched text is "bab", which holds "ab" once.
	EXPECT_EQ((int)vcall_on("abab", "count", { "ab", 1 }), 1);
	// The default true for the second argument keeps the empty piece between the two commas, hence
	// three pieces. MethodQueries below pins that default.
	EXPECT_EQ(T(vcall_on("a,,b", "split", { "," })), "[a, , b]");
	// Surplus arguments are never read.
	EXPECT_EQ((int)vcall_on("abc", "length", { 1, "x" }), 3);
}

// A missing argument that no default covers does not refuse the call: it goes through with
// CALL_OK, and the method sees Nil converted to its parameter's type.
TEST(VariantCall, ArgumentsBeforeTheDefaultsArePassedAsNil) {
	struct Case {
		Variant self;
		const char *method;
		std::initializer_list<Variant> args;
		const char *result;
		// Text of the value after the call, so both an in-place change and the lack of one are
		// checked.
		const char *self_after;
	};
	const Case cases[] = {
		{ "abcdef", "substr", {}, "abcdef", "abcdef" }, // from = Nil (0), len = its default -1
		{ "abcd", "insert", { 2 }, "abNullcd", "abcd" }, // no default at all
		{ "abcd", "erase", { 1 }, "Null", "abcd" }, // a Nil count erases nothing
		{ Array(), "push_back", {}, "Null", "[Null]" },
	};
	for (const Case &c : cases) {
		// The rows are const and a call may change its value, so it works on a copy. For the Array
		// row the copy still shares its elements with the row, which matters to nobody because
		// each row runs once.
		Variant self = c.self;
		Variant::CallError ce;
		Variant ret = vcall(self, c.method, c.args, &ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << c.method;
		EXPECT_EQ(T(ret), c.result) << c.method;
		EXPECT_EQ(T(self), c.self_after) << c.method;
	}
}

TEST(VariantCall, UnknownMethodsAndNumbers) {
	Variant::CallError ce;
	Variant i = 5;
	EXPECT_EQ(vcall(i, "length", {}, &ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_METHOD_NOT_FOUND);
	Variant s = "abc";
	vcall(s, "size", {}, &ce); // String has length, not size
	EXPECT_EQ(ce.error, Variant::CallError::CALL_METHOD_NOT_FOUND);
	// A Nil value has no methods, so the error is the same as for an unknown name.
	// CALL_NULL_INSTANCE belongs to values of object type, as the next test shows.
	Variant nil;
	vcall(nil, "anything", {}, &ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_METHOD_NOT_FOUND);
}

TEST(VariantCall, ResultSlotIsWrittenOnlyOnSuccess) {
	// A recognisable start value, so a write on a refused call would show.
	Variant slot = "kept";
	Variant::CallError ce;
	Variant null_object = Variant((Object *)nullptr);
	null_object.call_ptr("twice", nullptr, 0, &slot, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_NULL_INSTANCE);
	EXPECT_EQ(T(slot), "kept");

	Variant s = "abc";
	s.call_ptr("nope", nullptr, 0, &slot, ce);
	EXPECT_EQ(T(slot), "kept");

	// A null slot still runs the method.
	Variant a = Array();
	Variant one = 1;
	// call_ptr takes pointers to the arguments, so the values they point to must live until it
	// returns.
	const Variant *args[] = { &one };
	a.call_ptr("append", args, 1, nullptr, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	// With no slot to read, the grown array is the proof that the method ran.
	EXPECT_EQ(((Array)a).size(), 1);

	// A method without a result gives Nil through call.
	EXPECT_EQ(vcall(a, "push_back", { 2 }).get_type(), Variant::NIL);
}

TEST(VariantCall, ObjectValuesPassTheCallOnAndFreedOnesNeverGetIt) {
	ClassDB::register_class<TCallee>();
	TCallee *obj = memnew(TCallee);
	Variant v = obj;
	EXPECT_EQ((int)vcall(v, "twice", { 21 }), 42);
	EXPECT_TRUE(v.has_method("twice"));

	// The value does not own the object: it has to be freed by hand, and v goes on referring to
	// it.
	memdelete(obj);
	// The value still holds the pointer; the instance id tells it is gone.
	Variant::CallError ce;
	EXPECT_EQ(vcall(v, "twice", { 1 }, &ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_NULL_INSTANCE);
	EXPECT_FALSE(v.has_method("twice"));

	// Nor does a freed object passed as an argument reach a comparison.
	ErrorCapture capture;
	// The elements 2, 1 are out of order, so a sort that got going would have to call the
	// comparison.
	Variant a = Array();
	vcall(a, "append", { 2 });
	vcall(a, "append", { 1 });
	vcall(a, "sort_custom", { v, "less" });
	EXPECT_EQ(capture.last(), "Parameter \"p_obj\" is null.");
	// No comparison runs here, so this 0 is not a position that was found.
	EXPECT_EQ((int)vcall(a, "bsearch_custom", { 1, v, "less" }), 0);
}

TEST(VariantCall, ChangesAreMadeInPlaceAndCopiesKeepTheirValue) {
	Variant s = "abcd";
	Variant copy = s;
	// Two characters go from index 1 on, leaving "ad". The call itself returns Nil, so the result
	// must be read from the value.
	EXPECT_EQ(vcall(s, "erase", { 1, 2 }).get_type(), Variant::NIL);
	EXPECT_EQ(T(s), "ad");
	EXPECT_EQ(T(copy), "abcd");

	Variant q = Quat();
	// The axis has length 2, which must be divided out. Half the angle is a quarter turn, so z is
	// sin = 1 and w is cos, about 0; without the division z would be 2.
	vcall(q, "set_axis_angle", { Vector3(0, 0, 2), Math_PI });
	EXPECT_TRUE(((Quat)q).is_equal_approx(Quat(0, 0, 1, Math::cos(Math_PI / 2))));

	// Arrays are shared: the change is seen through every holder.
	Variant a = Array();
	Variant alias = a;
	vcall(a, "push_back", { 7 });
	EXPECT_EQ(((Array)alias).size(), 1);
}

TEST(VariantCall, MethodQueries) {
	// The flag is needed because NIL as return type has two meanings: a result of any type, or no
	// result.
	bool has_return = false;
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, "length", &has_return), Variant::INT);
	EXPECT_TRUE(has_return);
	EXPECT_EQ(Variant::get_method_return_type(Variant::DICTIONARY, "get", &has_return), Variant::NIL);
	EXPECT_TRUE(has_return); // a value of any type
	EXPECT_EQ(Variant::get_method_return_type(Variant::ARRAY, "clear", &has_return), Variant::NIL);
	EXPECT_FALSE(has_return);
	// Set by hand, since an unknown method leaves the flag as it was. Callers have to initialise
	// it themselves.
	has_return = true;
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, "size", &has_return), Variant::NIL);
	EXPECT_TRUE(has_return); // untouched

	Vector<Variant> defs = Variant::get_method_default_arguments(Variant::STRING, "split");
	ASSERT_EQ(defs.size(), 2);
	EXPECT_EQ(defs[0], Variant(true));
	EXPECT_EQ(defs[1], Variant(0));
	EXPECT_EQ(Variant::get_method_default_arguments(Variant::INT, "split").size(), 0);

	EXPECT_TRUE(Variant::has_method(Variant::VECTOR2, "normalized"));
	EXPECT_FALSE(Variant::has_method(Variant::VECTOR2, "cross_product"));
	EXPECT_TRUE(Variant::is_method_const(Variant::POOL_INT_ARRAY, "push_back")); // as registered
	EXPECT_FALSE(Variant::is_method_const(Variant::ARRAY, "push_back"));
	Vector<Variant::Type> types = Variant::get_method_argument_types(Variant::ARRAY, "insert");
	ASSERT_EQ(types.size(), 2);
	EXPECT_EQ(types[0], Variant::INT);
	// As an argument type, NIL stands for a value of any type.
	EXPECT_EQ(types[1], Variant::NIL);

	List<MethodInfo> list;
	Variant::get_method_list(Variant::RECT2, &list);
	EXPECT_EQ(list.size(), 13);
	for (const List<MethodInfo>::Element *e = list.front(); e; e = e->next()) {
		if (e->get().name == "intersects") {
			// The argument list includes the optional one: two parameters, the last of which has a
			// default.
			EXPECT_EQ(e->get().arguments.size(), 2);
			EXPECT_EQ(e->get().default_arguments.size(), 1);
			EXPECT_EQ(e->get().return_value.type, Variant::BOOL);
			EXPECT_TRUE(e->get().flags & METHOD_FLAG_CONST);
		}
	}

	// Type numbers out of range are reported and answered as "not found".
	ErrorCapture capture;
	EXPECT_EQ(Variant::get_method_return_type(Variant::VARIANT_MAX, "length"), Variant::NIL);
	EXPECT_EQ(Variant::get_method_default_arguments((Variant::Type)30, "split").size(), 0);
	EXPECT_FALSE(Variant::has_method(Variant::VARIANT_MAX, "length"));
	EXPECT_EQ(Variant::get_method_argument_types(Variant::VARIANT_MAX, "substr").size(), 0);
	EXPECT_FALSE(Variant::is_method_const(Variant::VARIANT_MAX, "length"));
	List<MethodInfo> none;
	Variant::get_method_list(Variant::VARIANT_MAX, &none);
	EXPECT_TRUE(none.empty());
	// One report for each of the six queries.
	EXPECT_EQ(capture.count(), 6u);
}

TEST(VariantCall, RegistrationCutsArgumentsAtTheFirstEmptyNameAndReplaces) {
	// This is the live table that calls use, so the probe entry has to be erased at the end.
	Map<StringName, _VariantCall::FuncData> &ints = _VariantCall::type_funcs[Variant::INT].functions;
	// The empty second Arg ends the list, so "to" is dropped and the count is 1. The null function
	// is never called, as the test just inspects the entry.
	_VariantCall::addfunc(true, Variant::INT, Variant::INT, true, "probe", nullptr, Vector<Variant>(),
			_VariantCall::Arg(Variant::INT, "from"), _VariantCall::Arg(), _VariantCall::Arg(Variant::INT, "to"));
	ASSERT_TRUE(ints.has("probe"));
	EXPECT_EQ(ints["probe"].arg_count, 1);
	// The names stay empty although one argument is counted, so arg_count is the number to go by.
	EXPECT_EQ(ints["probe"].arg_names.size(), 0);

	// Registering the same name again replaces the whole entry: the count falls from 1 to 0, the
	// return type and const flag change, and the table still has one entry.
	_VariantCall::addfunc(false, Variant::INT, Variant::STRING, true, "probe", nullptr, Vector<Variant>());
	EXPECT_EQ(ints.size(), 1);
	EXPECT_EQ(ints["probe"].arg_count, 0);
	EXPECT_EQ(ints["probe"].return_type, Variant::STRING);
	EXPECT_FALSE(ints["probe"].is_const);
	ints.erase("probe");
}

} // namespace QV_TEST_UNIT
