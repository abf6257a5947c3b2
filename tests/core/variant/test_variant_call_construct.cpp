// Building values from a type and arguments, the registered constructor
// lists, and the named constants of the value types.

#include "core/object/property_info.h"
#include "core/variant/variant_call.h"
#include "tests/core/variant/test_variant_call_util.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// "Type(type name, ...)" for one registered constructor.
std::string ctor_text(Variant::Type p_type, const _VariantCall::ConstructorEntry &p_ctor) {
	// Walks the parallel lists arg_types and arg_names up to arg_count. The separator goes before
	// each argument but the first, so two REAL arguments x and y of Vector2 give "Vector2(float x,
	// float y)".
	std::string s = S(Variant::get_type_name(p_type)) + "(";
	for (int i = 0; i < p_ctor.arg_count; i++) {
		s += (i ? ", " : "") + S(Variant::get_type_name(p_ctor.arg_types[i])) + " " + S(p_ctor.arg_names[i]);
	}
	return s + ")";
}

} // namespace

TEST(VariantConstruct, RegisteredConstructorsInOrder) {
	// Within one type no two constructors take the same number of arguments; Quat, for example,
	// has 4, 2 and 1. The argument count alone therefore tells them apart.
	const std::vector<std::string> expected = {
		"Vector2(float x, float y)",
		"Rect2(Vector2 position, Vector2 size)",
		"Rect2(float x, float y, float width, float height)",
		"Transform2D(float rotation, Vector2 position)",
		"Transform2D(Vector2 x_axis, Vector2 y_axis, Vector2 origin)",
		"Vector3(float x, float y, float z)",
		"Plane(float a, float b, float c, float d)",
		"Plane(Vector3 v1, Vector3 v2, Vector3 v3)",
		"Plane(Vector3 normal, float d)",
		"Quat(float x, float y, float z, float w)",
		"Quat(Vector3 axis, float angle)",
		"Quat(Vector3 euler)",
		"Color(float r, float g, float b, float a)",
		"Color(float r, float g, float b)",
		"AABB(Vector3 position, Vector3 size)",
		"Basis(Vector3 x_axis, Vector3 y_axis, Vector3 z_axis)",
		"Basis(Vector3 axis, float phi)",
		"Transform(Vector3 x_axis, Vector3 y_axis, Vector3 z_axis, Vector3 origin)",
		"Transform(Basis basis, Vector3 origin)",
	};
	// Types appear in their first registration's order, so walking the types
	// in that order and each list in order gives the registration order.
	const Variant::Type order[] = { Variant::VECTOR2, Variant::RECT2, Variant::TRANSFORM2D, Variant::VECTOR3, Variant::PLANE, Variant::QUAT, Variant::COLOR, Variant::AABB, Variant::BASIS, Variant::TRANSFORM };
	std::vector<std::string> have;
	for (Variant::Type t : order) {
		const List<_VariantCall::ConstructorEntry> &list = _VariantCall::construct_funcs[t].constructors;
		for (const List<_VariantCall::ConstructorEntry>::Element *e = list.front(); e; e = e->next()) {
			// ctor_text indexes arg_types up to arg_count, so the two have to agree.
			EXPECT_EQ(e->get().arg_count, e->get().arg_types.size());
			have.push_back(ctor_text(t, e->get()));
		}
	}
	EXPECT_EQ(have, expected);
	// Counting over all types catches a constructor registered for a type that the order list
	// leaves out. The 19 matches the lines expected above.
	int total = 0;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		total += _VariantCall::construct_funcs[t].constructors.size();
	}
	EXPECT_EQ(total, 19);

	List<MethodInfo> list;
	Variant::get_constructor_list(Variant::VECTOR2, &list);
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(S(list.front()->get().name), "Vector2");
	EXPECT_EQ(list.front()->get().return_value.type, Variant::VECTOR2);
	EXPECT_EQ(S(list.front()->get().arguments.back()->get().name), "y");

	list.clear();
	// Quat lists its 3 registered constructors and then a one-argument conversion from Basis,
	// whose argument is called "from". Vector2 above has no such extra entry.
	Variant::get_constructor_list(Variant::QUAT, &list);
	ASSERT_EQ(list.size(), 4);
	const MethodInfo &from = list.back()->get();
	EXPECT_EQ(S(from.arguments.front()->get().name), "from");
	EXPECT_EQ(from.arguments.front()->get().type, Variant::BASIS);

	// A number that is no type lists nothing.
	for (int type : { -1, int(Variant::VARIANT_MAX) }) {
		// A new capture for each number, so each call must report once by itself. The two numbers
		// lie just below and just above the valid range.
		ErrorCapture capture;
		list.clear();
		Variant::get_constructor_list(Variant::Type(type), &list);
		EXPECT_TRUE(list.empty()) << type;
		EXPECT_EQ(capture.count(), 1u) << type;
	}
}

TEST(VariantConstruct, DefaultsCopiesAndConversions) {
	EXPECT_EQ(vconstruct(Variant::TRANSFORM2D, {}), Variant(Transform2D()));
	EXPECT_EQ(vconstruct(Variant::QUAT, {}), Variant(Quat(0, 0, 0, 1)));
	EXPECT_EQ(vconstruct(Variant::COLOR, {}), Variant(Color(0, 0, 0, 1)));
	EXPECT_EQ(vconstruct(Variant::INT, {}), Variant(0));
	// An object built from nothing is a value of type OBJECT that holds a null pointer, which is
	// not the same as Nil.
	Variant obj = vconstruct(Variant::OBJECT, {});
	EXPECT_EQ(obj.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)obj, nullptr);
	// Containers are new ones, not shared.
	Variant a1 = vconstruct(Variant::ARRAY, {});
	Variant a2 = vconstruct(Variant::ARRAY, {});
	// Arrays are shared between copies of a value, so a common default array would show this
	// element in a2 too.
	vcall(a1, "append", { 1 });
	EXPECT_EQ(((Array)a2).size(), 0);

	// One argument of the same type is copied.
	EXPECT_EQ(vconstruct(Variant::VECTOR3, { Vector3(1, 2, 3) }), Variant(Vector3(1, 2, 3)));

	// Six hex digits carry no alpha, which then becomes 1.
	EXPECT_EQ(vconstruct(Variant::COLOR, { "ff0000" }), Variant(Color(1, 0, 0, 1)));
	// The integer form has red in its highest byte and alpha in its lowest: ff, 00, 00, ff gives
	// opaque red.
	EXPECT_EQ(vconstruct(Variant::COLOR, { (int64_t)0xff0000ff }), Variant(Color(1, 0, 0, 1)));
	// 16777217 has no exact 32-bit float and rounds to 16777216.
	EXPECT_EQ((double)vconstruct(Variant::REAL, { (1 << 24) + 1 }), 16777216.0); // through a 32-bit float
	EXPECT_EQ(vconstruct(Variant::BOOL, { "0" }), Variant(true)); // only "" is empty
	// The number 0 is false, while the text "0" above is true: text is judged by being empty, not
	// by the number it spells.
	EXPECT_EQ(vconstruct(Variant::BOOL, { 0 }), Variant(false));
	EXPECT_EQ(T(vconstruct(Variant::STRING, { Vector2(1, 2) })), "(1, 2)");
	// Building a Nil drops the argument without an error.
	EXPECT_EQ(vconstruct(Variant::NIL, { 5 }).get_type(), Variant::NIL);
}

TEST(VariantConstruct, StrictModePicksTheRegisteredConstructor) {
	// Both calls pass this same argument and differ in the strict flag alone. The angles must not
	// all be zero, because the Euler constructor would then give the identity as well and the two
	// paths would look alike.
	const Vector3 euler(0.5, 0.25, 0);
	// Vector3 does not convert to Quat: the Euler constructor runs.
	EXPECT_EQ(vconstruct(Variant::QUAT, { euler }), Variant(Quat(euler)));
	// Non-strict: the one-argument conversion, which gives the identity.
	EXPECT_EQ(vconstruct(Variant::QUAT, { euler }, nullptr, false), Variant(Quat()));
}

TEST(VariantConstruct, RegisteredConstructorsBuildTheirValues) {
	// Arguments are converted to the registered types, so the texts "3" and "4" become numbers.
	EXPECT_EQ(vconstruct(Variant::VECTOR2, { "3", "4" }), Variant(Vector2(3, 4)));
	EXPECT_EQ(vconstruct(Variant::VECTOR2, { 1, 2 }), Variant(Vector2(1, 2)));
	EXPECT_EQ(vconstruct(Variant::RECT2, { 1, 2, 3, 4 }), Variant(Rect2(1, 2, 3, 4)));
	EXPECT_EQ(vconstruct(Variant::RECT2, { Vector2(1, 2), Vector2(3, 4) }), Variant(Rect2(1, 2, 3, 4)));
	// The six numbers are the x axis, the y axis and the origin. A rotation of 0 leaves the axes
	// at (1, 0) and (0, 1).
	EXPECT_EQ(vconstruct(Variant::TRANSFORM2D, { 0, Vector2(5, 6) }), Variant(Transform2D(1, 0, 0, 1, 5, 6)));
	EXPECT_EQ(vconstruct(Variant::TRANSFORM2D, { Vector2(1, 2), Vector2(3, 4), Vector2(5, 6) }), Variant(Transform2D(1, 2, 3, 4, 5, 6)));
	// Three numbers pick the constructor without alpha, which fills in 1.
	EXPECT_EQ(vconstruct(Variant::COLOR, { 1, 0, 0 }), Variant(Color(1, 0, 0, 1)));
	EXPECT_EQ(vconstruct(Variant::COLOR, { 1, 0, 0, 0.5 }), Variant(Color(1, 0, 0, 0.5)));
	EXPECT_EQ(vconstruct(Variant::AABB, { Vector3(1, 2, 3), Vector3(4, 5, 6) }), Variant(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6))));

	// Planes: not normalised from numbers; from three points the normal
	// depends on their order.
	EXPECT_EQ(vconstruct(Variant::PLANE, { 0, 2, 0, 4 }), Variant(Plane(0, 2, 0, 4)));
	// Seen from +z these points run counterclockwise and the normal points away, to -z. Swapping
	// the last two points, as the next line does, turns it to +z.
	EXPECT_EQ(vconstruct(Variant::PLANE, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }), Variant(Plane(0, 0, -1, 0)));
	EXPECT_EQ(vconstruct(Variant::PLANE, { Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0) }), Variant(Plane(0, 0, 1, 0)));
	EXPECT_EQ(vconstruct(Variant::PLANE, { Vector3(0, 1, 0), 3 }), Variant(Plane(0, 1, 0, 3)));

	EXPECT_EQ(vconstruct(Variant::QUAT, { 1, 2, 3, 4 }), Variant(Quat(1, 2, 3, 4)));
	// A zero axis has no direction to turn about, so all four parts are 0. To get no rotation, use
	// zero Euler angles, as the next line does, or no arguments.
	EXPECT_EQ(vconstruct(Variant::QUAT, { Vector3(), 1.0 }), Variant(Quat(0, 0, 0, 0))); // not the identity
	EXPECT_EQ(vconstruct(Variant::QUAT, { Vector3(0, 0, 0) }), Variant(Quat()));

	Basis b = vconstruct(Variant::BASIS, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9) });
	// Row 0 therefore collects the first component of each vector.
	EXPECT_EQ(b.get_row(0), Vector3(1, 4, 7)); // the vectors are the columns
	// A quarter turn about z takes x to y. The comparison is approximate because Math_PI / 2 and
	// its sine and cosine are rounded.
	Basis r = vconstruct(Variant::BASIS, { Vector3(0, 0, 1), Math_PI / 2 });
	EXPECT_TRUE(r.xform(Vector3(1, 0, 0)).is_equal_approx(Vector3(0, 1, 0)));
	Transform t = vconstruct(Variant::TRANSFORM, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9), Vector3(10, 11, 12) });
	// The first three vectors are columns here as well, and the fourth is the origin.
	EXPECT_EQ(t.basis.get_row(0), Vector3(1, 4, 7));
	EXPECT_EQ(t.origin, Vector3(10, 11, 12));
	EXPECT_EQ(vconstruct(Variant::TRANSFORM, { Basis(), Vector3(1, 2, 3) }), Variant(Transform(Basis(), Vector3(1, 2, 3))));
}

TEST(VariantConstruct, Refusals) {
	Variant::CallError ce;
	// The first argument fits and the Plane does not. The index counts from 0, so the second
	// argument is reported as 1, along with the type it should have had.
	EXPECT_EQ(vconstruct(Variant::VECTOR2, { 1.0, Plane() }, &ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE);
	EXPECT_EQ(ce.arg_index, 1);
	EXPECT_EQ(ce.expected_type, Variant::REAL);

	// Rect2 has constructors for 2 and for 4 arguments. With 3 none matches, and that counts as a
	// method not found, not as a bad argument.
	vconstruct(Variant::RECT2, { 1, 2, 3 }, &ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_METHOD_NOT_FOUND);
	// String has no registered constructor, so two arguments have nothing to match.
	vconstruct(Variant::STRING, { "a", "b" }, &ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_METHOD_NOT_FOUND);

	ErrorCapture capture;
	EXPECT_EQ(vconstruct(Variant::VARIANT_MAX, {}, &ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_METHOD_NOT_FOUND);
	// Must stop the test on a mismatch, since the next line reads the first report.
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.errors[0].function, "construct");
	// The text contains the number of types, so adding a type to the enum changes this line too.
	EXPECT_EQ(capture.last(), "Index p_type = 27 is out of bounds (VARIANT_MAX = 27).");
}

TEST(VariantConstants, EveryConstantOfTheValueTypes) {
	const float inf = INFINITY;
	struct Row {
		Variant::Type type;
		const char *name;
		Variant value;
	};
	const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
	// Up is +y for Vector3 but -y for Vector2, and FORWARD is -z. A new constant needs a row here,
	// or the size check below fails for its type.
	const Row rows[] = {
		{ Variant::VECTOR3, "AXIS_X", 0 },
		{ Variant::VECTOR3, "AXIS_Y", 1 },
		{ Variant::VECTOR3, "AXIS_Z", 2 },
		{ Variant::VECTOR3, "ZERO", Vector3(0, 0, 0) },
		{ Variant::VECTOR3, "ONE", Vector3(1, 1, 1) },
		{ Variant::VECTOR3, "INF", Vector3(inf, inf, inf) },
		{ Variant::VECTOR3, "LEFT", Vector3(-1, 0, 0) },
		{ Variant::VECTOR3, "RIGHT", Vector3(1, 0, 0) },
		{ Variant::VECTOR3, "UP", Vector3(0, 1, 0) },
		{ Variant::VECTOR3, "DOWN", Vector3(0, -1, 0) },
		{ Variant::VECTOR3, "FORWARD", Vector3(0, 0, -1) },
		{ Variant::VECTOR3, "BACK", Vector3(0, 0, 1) },
		{ Variant::VECTOR2, "AXIS_X", 0 },
		{ Variant::VECTOR2, "AXIS_Y", 1 },
		{ Variant::VECTOR2, "ZERO", Vector2(0, 0) },
		{ Variant::VECTOR2, "ONE", Vector2(1, 1) },
		{ Variant::VECTOR2, "INF", Vector2(inf, inf) },
		{ Variant::VECTOR2, "LEFT", Vector2(-1, 0) },
		{ Variant::VECTOR2, "RIGHT", Vector2(1, 0) },
		{ Variant::VECTOR2, "UP", Vector2(0, -1) },
		{ Variant::VECTOR2, "DOWN", Vector2(0, 1) },
		{ Variant::TRANSFORM2D, "IDENTITY", Transform2D(1, 0, 0, 1, 0, 0) },
		{ Variant::TRANSFORM2D, "FLIP_X", Transform2D(-1, 0, 0, 1, 0, 0) },
		{ Variant::TRANSFORM2D, "FLIP_Y", Transform2D(1, 0, 0, -1, 0, 0) },
		{ Variant::TRANSFORM, "IDENTITY", Transform(Basis(x, y, z), Vector3()) },
		{ Variant::TRANSFORM, "FLIP_X", Transform(Basis(-x, y, z), Vector3()) },
		{ Variant::TRANSFORM, "FLIP_Y", Transform(Basis(x, -y, z), Vector3()) },
		{ Variant::TRANSFORM, "FLIP_Z", Transform(Basis(x, y, -z), Vector3()) },
		{ Variant::BASIS, "IDENTITY", Basis(x, y, z) },
		{ Variant::BASIS, "FLIP_X", Basis(-x, y, z) },
		{ Variant::BASIS, "FLIP_Y", Basis(x, -y, z) },
		{ Variant::BASIS, "FLIP_Z", Basis(x, y, -z) },
		{ Variant::PLANE, "PLANE_YZ", Plane(1, 0, 0, 0) },
		{ Variant::PLANE, "PLANE_XZ", Plane(0, 1, 0, 0) },
		{ Variant::PLANE, "PLANE_XY", Plane(0, 0, 1, 0) },
		{ Variant::QUAT, "IDENTITY", Quat(0, 0, 0, 1) },
	};
	// Rows seen per type. A type without rows stays at 0 and so must list no constants.
	int counts[Variant::VARIANT_MAX] = {};
	for (const Row &r : rows) {
		bool valid = false;
		Variant v = Variant::get_constant_value(r.type, r.name, &valid);
		EXPECT_TRUE(valid) << r.name;
		// Checked apart from the value, so AXIS_X has to come back as an integer and not as
		// something else equal to 0.
		EXPECT_EQ(v.get_type(), r.value.get_type()) << r.name;
		EXPECT_TRUE(v == r.value) << r.name << " " << T(v);
		counts[r.type]++;
	}
	int total = 0;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		List<StringName> names;
		// Color is left out because it has no rows here; its names are checked in the next test.
		if (t != Variant::COLOR) {
			Variant::get_constants_for_type((Variant::Type)t, &names);
			EXPECT_EQ(names.size(), counts[t]) << t;
			total += names.size();
		}
	}
	// 12 for Vector3, 9 for Vector2, 3 for Transform2D, 4 each for Transform and Basis, 3 for
	// Plane and 1 for Quat.
	EXPECT_EQ(total, 36);

	// The integer constants are listed first.
	List<StringName> names;
	// The names are appended to what the list already holds, so the size below is 1 + 12 and the
	// walk starts at the second element.
	names.push_back("kept");
	Variant::get_constants_for_type(Variant::VECTOR3, &names);
	ASSERT_EQ(names.size(), 13);
	std::vector<std::string> first;
	for (const List<StringName>::Element *e = names.front()->next(); e && first.size() < 3; e = e->next()) {
		first.push_back(S(e->get()));
	}
	// Sorted because the order among the three integer constants is not part of the check.
	std::sort(first.begin(), first.end());
	EXPECT_EQ(first, (std::vector<std::string>{ "AXIS_X", "AXIS_Y", "AXIS_Z" }));
}

TEST(VariantConstants, NamedColorsAndMisses) {
	bool valid = false;
	EXPECT_EQ(Variant::get_constant_value(Variant::COLOR, "aliceblue", &valid), Variant(Color::named("aliceblue")));
	EXPECT_TRUE(valid);
	List<StringName> colors;
	Variant::get_constants_for_type(Variant::COLOR, &colors);
	EXPECT_GT(colors.size(), 100);
	for (const List<StringName>::Element *e = colors.front(); e; e = e->next()) {
		// A listed name that could not be looked up would give -1 here and not a color. The valid
		// flag is optional and left out.
		EXPECT_EQ(Variant::get_constant_value(Variant::COLOR, e->get()), Variant(Color::named(e->get()))) << S(e->get());
	}

	// A miss gives -1 with the flag false; case matters.
	EXPECT_EQ(Variant::get_constant_value(Variant::COLOR, "AliceBlue", &valid), Variant(-1));
	EXPECT_FALSE(valid);
	// Vector2 has AXIS_X and AXIS_Y but no z axis. As -1 could also be a real value, the flag is
	// the way to recognise a miss.
	EXPECT_EQ(Variant::get_constant_value(Variant::VECTOR2, "AXIS_Z", &valid), Variant(-1));
	EXPECT_FALSE(valid);
	EXPECT_EQ(Variant::get_constant_value(Variant::STRING, "ZERO"), Variant(-1));
	List<StringName> none;
	Variant::get_constants_for_type(Variant::INT, &none);
	EXPECT_EQ(none.size(), 0);

	ErrorCapture capture;
	// Starts as true so that the false below proves the flag was written.
	valid = true;
	// A type out of range gives 0, where an unknown name of a valid type gives -1.
	EXPECT_EQ(Variant::get_constant_value(Variant::VARIANT_MAX, "ZERO", &valid), Variant(0));
	EXPECT_FALSE(valid);
	Variant::get_constants_for_type(Variant::VARIANT_MAX, &none);
	EXPECT_EQ(none.size(), 0);
	// One report for each of the two calls.
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.errors[0].function, "get_constant_value");
}

} // namespace QV_TEST_UNIT
