// Variant::evaluate: the whole 25 x 27 x 27 table of defined combinations
// against the reviewed expected-outcome table (operator_table.inc, written by
// tools/gen_variant_operator_table.py from the operator rules), then the
// rules of each operator family on values.

#include "core/variant/variant.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <tuple>

namespace QV_TEST_UNIT {

namespace {

// One defined combination and the type of its result. A combination without a row is expected to
// be refused.
struct ExpectedRow {
	Variant::Operator op;
	Variant::Type left;
	Variant::Type right;
	Variant::Type result;
};

// The comma at the end of the macro lets the included table be a plain list of ROW(...) entries
// that becomes the array's initializer.
#define ROW(m_op, m_l, m_r, m_res) { Variant::m_op, Variant::m_l, Variant::m_r, Variant::m_res },
const ExpectedRow expected_rows[] = {
#include "tests/core/variant/operator_table.inc"
};
#undef ROW

// One sample per type. Ints are small and non-zero (division, remainder and
// shifts are defined); the String is "%s" and the Array holds one element, so
// String formatting with any right operand succeeds.
Variant sample(Variant::Type p_type, Object *p_obj) {
	switch (p_type) {
		case Variant::NIL:
			return Variant();
		case Variant::BOOL:
			return true;
		case Variant::INT:
			return 3;
		case Variant::REAL:
			return 2.5;
		case Variant::STRING:
			return "%s";
		case Variant::VECTOR2:
			return Vector2(1, 2);
		case Variant::RECT2:
			return Rect2(1, 2, 3, 4);
		case Variant::VECTOR3:
			return Vector3(1, 2, 3);
		case Variant::TRANSFORM2D:
			return Transform2D();
		case Variant::PLANE:
			return Plane(0, 1, 0, 2);
		case Variant::QUAT:
			return Quat(0, 0, 0, 1);
		case Variant::AABB:
			return ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6));
		case Variant::BASIS:
			return Basis();
		case Variant::TRANSFORM:
			return Transform();
		case Variant::COLOR:
			return Color(0.5, 0.5, 0.5, 1);
		case Variant::NODE_PATH:
			return NodePath("a/b");
		case Variant::_RID:
			return RID();
		case Variant::OBJECT:
			// The object stays owned by the caller, which must keep it alive as long as it uses
			// the sample.
			return p_obj;
		case Variant::DICTIONARY: {
			Dictionary d;
			d[1] = 2;
			return d;
		}
		case Variant::ARRAY: {
			Array a;
			a.push_back(1);
			return a;
		}
		case Variant::POOL_BYTE_ARRAY: {
			PoolByteArray p;
			p.push_back(1);
			return p;
		}
		case Variant::POOL_INT_ARRAY: {
			PoolIntArray p;
			p.push_back(1);
			return p;
		}
		case Variant::POOL_REAL_ARRAY: {
			PoolRealArray p;
			p.push_back(1);
			return p;
		}
		case Variant::POOL_STRING_ARRAY: {
			PoolStringArray p;
			p.push_back("a");
			return p;
		}
		case Variant::POOL_VECTOR2_ARRAY: {
			PoolVector2Array p;
			p.push_back(Vector2(1, 2));
			return p;
		}
		case Variant::POOL_VECTOR3_ARRAY: {
			PoolVector3Array p;
			p.push_back(Vector3(1, 2, 3));
			return p;
		}
		case Variant::POOL_COLOR_ARRAY: {
			PoolColorArray p;
			p.push_back(Color(1, 0, 0));
			return p;
		}
		default:
			return Variant();
	}
}

// Evaluates into r_res and returns whether the combination was accepted. r_res is passed through
// as it came in, so a caller can preset it to see whether a refusal touched it, or pass one of the
// operands.
bool ev(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, Variant &r_res) {
	bool valid = false;
	Variant::evaluate(p_op, p_a, p_b, r_res, valid);
	return valid;
}

// For combinations that must be accepted; a refusal fails the test but does not end it. Operators
// with one operand take Nil as p_b.
Variant ev_ok(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	Variant res;
	bool valid = ev(p_op, p_a, p_b, res);
	EXPECT_TRUE(valid) << S(Variant::get_operator_name(p_op)) << " " << T(p_a) << " " << T(p_b);
	return res;
}

// Only tells accepted from refused. An accepted comparison that answers false still returns true
// here.
bool ev_valid(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	Variant res;
	return ev(p_op, p_a, p_b, res);
}

} // namespace

TEST(VariantOperators, WholeTableMatchesTheExpectedOutcomes) {
	Object *obj = memnew(Object);
	// The listed combinations as (operator, left, right), for the lookup in the loops below.
	std::set<std::tuple<int, int, int>> defined;
	for (const ExpectedRow &row : expected_rows) {
		defined.insert(std::make_tuple((int)row.op, (int)row.left, (int)row.right));
	}
	// A set drops duplicates, so a repeated row makes the count fall short just as a missing one
	// does.
	ASSERT_EQ(defined.size(), 4438u);

	// A sentinel that a refusal must leave in place.
	Dictionary sentinel;
	int checked = 0;
	for (int op = 0; op < Variant::OP_MAX; op++) {
		for (int l = 0; l < Variant::VARIANT_MAX; l++) {
			for (int r = 0; r < Variant::VARIANT_MAX; r++) {
				Variant a = sample((Variant::Type)l, obj);
				Variant b = sample((Variant::Type)r, obj);
				// The result starts out sharing the sentinel's storage, so an untouched result can
				// be recognized afterwards by identity.
				Variant res = sentinel;
				bool valid = ev((Variant::Operator)op, a, b, res);
				bool expect_valid = defined.count(std::make_tuple(op, l, r)) > 0;
				std::string what = S(Variant::get_operator_name((Variant::Operator)op)) + " " +
						S(Variant::get_type_name((Variant::Type)l)) + " " + S(Variant::get_type_name((Variant::Type)r));
				ASSERT_EQ(valid, expect_valid) << what;
				if (!valid) {
					// A refused "in" still writes its result, a plain false. The other operators
					// must not write at all when they refuse one of these samples.
					if (op == Variant::OP_IN) {
						ASSERT_EQ(res.get_type(), Variant::BOOL) << what;
						ASSERT_FALSE((bool)res) << what;
					} else {
						ASSERT_EQ(res.get_type(), Variant::DICTIONARY) << what;
						// The type alone would also fit a newly made empty dictionary; sharing
						// proves that the result was not replaced.
						ASSERT_TRUE(((Dictionary)res)._shares(sentinel)) << what;
					}
				}
				checked++;
			}
		}
	}
	// 25 * 27 * 27 = 18225 combinations, so no part of the loops was skipped.
	EXPECT_EQ(checked, 25 * 27 * 27);

	// Result types of the defined combinations.
	for (const ExpectedRow &row : expected_rows) {
		Variant res = sentinel;
		// A second pass over the rows alone: the first one compared only which combinations are
		// accepted, not what type they give.
		ASSERT_TRUE(ev(row.op, sample(row.left, obj), sample(row.right, obj), res));
		ASSERT_EQ(res.get_type(), row.result) << S(Variant::get_operator_name(row.op)) << " " << S(Variant::get_type_name(row.left)) << " " << S(Variant::get_type_name(row.right));
	}
	// Samples in both passes refer to this object, so it is freed only after the last of them.
	memdelete(obj);
}

TEST(VariantOperators, NamesAndTheOutOfRangeGuard) {
	EXPECT_EQ(S(Variant::get_operator_name(Variant::OP_IN)), "in");
	EXPECT_EQ(S(Variant::get_operator_name(Variant::OP_NEGATE)), "- (negation)");
	EXPECT_EQ(S(Variant::get_operator_name(Variant::OP_STRING_CONCAT)), "+ (concatenation)");
	ErrorCapture capture;
	// OP_MAX is the number of operators, so it is the first index past the end.
	EXPECT_EQ(S(Variant::get_operator_name(Variant::OP_MAX)), "");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Index p_op = 25 is out of bounds (OP_MAX = 25).");
	EXPECT_EQ(capture.errors[0].file, "core/variant/variant_op.cpp");
	EXPECT_EQ(S(Variant::get_operator_name((Variant::Operator)-1)), "");
}

TEST(VariantOperators, RefusalLeavesTheResultAndResultMayAliasAnOperand) {
	Variant res = 7;
	// Nil has no addition, and the 7 put in beforehand must survive the refusal.
	EXPECT_FALSE(ev(Variant::OP_ADD, Variant(), Variant(), res));
	EXPECT_EQ((int)res, 7);

	Variant x = 2;
	// x is both the left operand and the result, so it has to be read before the sum is stored: 2
	// + 3 = 5.
	EXPECT_TRUE(ev(Variant::OP_ADD, x, Variant(3), x));
	EXPECT_EQ((int)x, 5);
	Array arr;
	arr.push_back(1);
	Variant av = arr;
	EXPECT_TRUE(ev(Variant::OP_ADD, av, av, av));
	EXPECT_EQ(T(av), "[1, 1]");
	// The sum is a new array. Had the elements been appended in place, arr, which shared its
	// storage with av, would now hold two.
	EXPECT_EQ(T(arr), "[1]");
}

TEST(VariantOperators, LogicalOperatorsAndConcatenation) {
	Array one_zero;
	one_zero.push_back(0);
	EXPECT_TRUE((bool)ev_ok(Variant::OP_NOT, Array(), Variant()));
	// An array is true as soon as it holds an element, even if that element is 0.
	EXPECT_FALSE((bool)ev_ok(Variant::OP_NOT, one_zero, Variant()));
	// Opaque black counts as false, while the color with all four parts zero counts as true.
	EXPECT_TRUE((bool)ev_ok(Variant::OP_NOT, Color(0, 0, 0, 1), Variant()));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_NOT, Color(0, 0, 0, 0), Variant()));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_AND, 1, "x"));
	// Both operands are false, since the empty text is false just as 0 is.
	EXPECT_FALSE((bool)ev_ok(Variant::OP_XOR, 0, ""));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_XOR, 0, "x"));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_OR, Variant(), Variant()));
	// Concatenation turns both operands into text first: 1 and 2 give "12", not 3, and Nil becomes
	// "Null".
	EXPECT_EQ(T(ev_ok(Variant::OP_STRING_CONCAT, 1, 2)), "12");
	EXPECT_EQ(T(ev_ok(Variant::OP_STRING_CONCAT, "a", Variant())), "aNull");
	EXPECT_FALSE(Variant(0.0).booleanize());
	EXPECT_FALSE(Variant(-0.0).booleanize());
	// NaN does not equal zero, so it is true.
	EXPECT_TRUE(Variant(std::nan("")).booleanize());
}

TEST(VariantOperators, EqualityRules) {
	const double nan = std::nan("");
	EXPECT_TRUE((bool)ev_ok(Variant::OP_EQUAL, 1, 1.0));
	// An int and a text cannot be compared: this is a refusal, not the answer false. Nil, in
	// contrast, may be compared with an int, and the answer is that they differ.
	EXPECT_FALSE(ev_valid(Variant::OP_EQUAL, 1, "1"));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_EQUAL, Variant(), 1));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_EQUAL, 1, Variant()));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_NOT_EQUAL, Variant(), 1));
	// NaN is unequal even to itself, so the two operators give opposite answers here too.
	EXPECT_FALSE((bool)ev_ok(Variant::OP_EQUAL, nan, nan));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_NOT_EQUAL, nan, nan));

	// Object null equals Nil from both sides; live objects by identity.
	Variant null_obj((Object *)nullptr);
	EXPECT_TRUE((bool)ev_ok(Variant::OP_EQUAL, null_obj, Variant()));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_EQUAL, Variant(), null_obj));
	EXPECT_FALSE(null_obj == Variant()); // the native shortcut compares types first

	// Arrays by content, dictionaries by identity.
	Array a1, a2, i1, i2;
	i1.push_back(2);
	i2.push_back(2);
	a1.push_back(1);
	a1.push_back(i1);
	a2.push_back(1);
	a2.push_back(i2);
	// i1 and i2 are separate arrays with equal content, so the comparison must go down into nested
	// arrays.
	EXPECT_TRUE((bool)ev_ok(Variant::OP_EQUAL, a1, a2));
	Dictionary d1, d2;
	EXPECT_FALSE((bool)ev_ok(Variant::OP_EQUAL, d1, d2));
	// Assigning a dictionary shares it, which makes d3 identical to d1, while the equally empty d2
	// is not.
	Dictionary d3 = d1;
	EXPECT_TRUE((bool)ev_ok(Variant::OP_EQUAL, d1, d3));

	PoolIntArray p1, p2;
	p1.push_back(5);
	p2.push_back(5);
	EXPECT_TRUE((bool)ev_ok(Variant::OP_EQUAL, p1, p2));
	EXPECT_FALSE(ev_valid(Variant::OP_EQUAL, p1, PoolRealArray()));
	// Both operators refuse pools of different types, so "not equal" is not simply true for them.
	EXPECT_FALSE(ev_valid(Variant::OP_NOT_EQUAL, p1, PoolRealArray()));

	EXPECT_TRUE((bool)ev_ok(Variant::OP_EQUAL, "a/b", NodePath("a/b")));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_EQUAL, NodePath("a/b"), "a/b"));
}

TEST(VariantOperators, OrderingRules) {
	EXPECT_TRUE((bool)ev_ok(Variant::OP_LESS, false, true));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_GREATER, true, false));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_LESS, true, false));
	// Bools have "less" and "greater" but no "less or equal", even for equal values.
	EXPECT_FALSE(ev_valid(Variant::OP_LESS_EQUAL, true, true));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_GREATER, "b", "a"));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_GREATER_EQUAL, "a", NodePath("a")));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_LESS, 2, 2.5));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_GREATER_EQUAL, 3.0, 3));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_LESS, std::nan(""), 1.0));

	// The first differing component decides: 1 < 2 settles it, and 5 against 0 is not looked at.
	EXPECT_TRUE((bool)ev_ok(Variant::OP_LESS, Vector2(1, 5), Vector2(2, 0)));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_LESS_EQUAL, Vector2(1, 5), Vector2(1, 5)));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_LESS, Vector2(1, 5), Vector2(1, 5)));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_GREATER, Vector3(1, 2, 4), Vector3(1, 2, 3)));
	// With NaN in x the answer is false, and y does not get to decide.
	EXPECT_FALSE((bool)ev_ok(Variant::OP_LESS, Vector2(std::nan(""), 0), Vector2(1, 0)));

	// Native shortcuts: types by tag first.
	EXPECT_TRUE(Variant(5) < Variant("a"));
	EXPECT_FALSE(Variant("a") < Variant(5));
	// The native comparison keeps int 1 and real 1.0 apart, although OP_EQUAL calls them equal.
	EXPECT_FALSE(Variant(1) == Variant(1.0));
	EXPECT_TRUE(Variant(1) != Variant(1.0));
	// Colors have no order: neither is less than the other, although they differ.
	EXPECT_FALSE(Variant(Color()) < Variant(Color(1, 1, 1)));
	EXPECT_FALSE(Variant(Color(1, 1, 1)) < Variant(Color()));
	EXPECT_TRUE(Variant() == Variant());

	// Arrays: a consistent lexicographic order; a proper prefix first.
	Array a, b, c;
	a.push_back(1);
	b.push_back(1);
	b.push_back(0);
	c.push_back(2);
	// [1] < [1, 0] < [2]: the length decides only when all shared elements are equal.
	EXPECT_TRUE(Variant(a) < Variant(b));
	EXPECT_TRUE(Variant(b) < Variant(c));
	EXPECT_FALSE(Variant(c) < Variant(a));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_GREATER, c, a));
	PoolIntArray p, q;
	p.push_back(1);
	q.push_back(1);
	q.push_back(-5);
	// The prefix [1] comes before [1, -5], although the extra element is negative.
	EXPECT_TRUE((bool)ev_ok(Variant::OP_LESS, p, q));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_GREATER, p, q));
}

TEST(VariantOperators, Membership) {
	Variant res;
	EXPECT_TRUE((bool)ev_ok(Variant::OP_IN, "bc", "abcd"));
	// The empty text is not found in "abc", unlike in a usual substring search.
	EXPECT_FALSE((bool)ev_ok(Variant::OP_IN, "", "abc"));
	// Starts as an int, so the checks below show that the refused "in" itself wrote the bool.
	res = 1;
	EXPECT_FALSE(ev(Variant::OP_IN, "a", 5, res));
	EXPECT_EQ(res.get_type(), Variant::BOOL);
	EXPECT_FALSE((bool)res);

	Array arr;
	arr.push_back(1.0);
	arr.push_back(Variant());
	// Elements match as with OP_EQUAL: 1 finds 1.0. The text "1" cannot be compared with a number,
	// which counts as not found instead of refusing the search.
	EXPECT_TRUE((bool)ev_ok(Variant::OP_IN, 1, arr));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_IN, "1", arr));
	EXPECT_TRUE((bool)ev_ok(Variant::OP_IN, Variant(), arr));

	PoolByteArray bytes;
	bytes.push_back(3);
	// The searched number loses its fraction, so 3.9 finds 3. It is not cut to a byte, though: 259
	// would become 3 and be found.
	EXPECT_TRUE((bool)ev_ok(Variant::OP_IN, 3.9, bytes));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_IN, 259, bytes));
	PoolIntArray ints;
	ints.push_back(3);
	// For an int pool the value is cut to 32 bits: 2^32 + 3 becomes 3 and is found.
	EXPECT_TRUE((bool)ev_ok(Variant::OP_IN, int64_t(4294967296LL + 3), ints));
	EXPECT_FALSE(ev_valid(Variant::OP_IN, "3", ints));

	Dictionary d;
	d["key"] = "value";
	EXPECT_TRUE((bool)ev_ok(Variant::OP_IN, "key", d));
	// Only keys are searched, not values.
	EXPECT_FALSE((bool)ev_ok(Variant::OP_IN, "value", d));

	// An object knows no key in its base form; a null object holds nothing.
	Object *obj = memnew(Object);
	EXPECT_FALSE((bool)ev_ok(Variant::OP_IN, "anything", obj));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_IN, 1, obj));
	EXPECT_FALSE((bool)ev_ok(Variant::OP_IN, "x", (Object *)nullptr));
	// A freed object is not asked.
	Variant stale = obj;
	memdelete(obj);
	EXPECT_FALSE((bool)ev_ok(Variant::OP_IN, "x", stale));
}

TEST(VariantOperators, IntegerArithmeticWrapsAndNeverTraps) {
	const int64_t max = INT64_MAX, min = INT64_MIN;
	EXPECT_EQ((int64_t)ev_ok(Variant::OP_ADD, max, 1), min);
	EXPECT_EQ((int64_t)ev_ok(Variant::OP_SUBTRACT, min, 1), max);
	// 2 * (2^63 - 1) = 2^64 - 2, which wraps to -2.
	EXPECT_EQ((int64_t)ev_ok(Variant::OP_MULTIPLY, max, 2), -2);
	// 2^63 does not fit in 64 signed bits, so negating the minimum gives the minimum again.
	EXPECT_EQ((int64_t)ev_ok(Variant::OP_NEGATE, min, Variant()), min);
	EXPECT_EQ((int)ev_ok(Variant::OP_DIVIDE, 7, 2), 3);
	// The quotient is cut toward zero and the remainder takes the sign of the left operand: -3 * 2
	// + -1 = -7, and -3 * -2 + 1 = 7.
	EXPECT_EQ((int)ev_ok(Variant::OP_DIVIDE, -7, 2), -3);
	EXPECT_EQ((int)ev_ok(Variant::OP_MODULE, -7, 2), -1);
	EXPECT_EQ((int)ev_ok(Variant::OP_MODULE, 7, -2), 1);
	EXPECT_EQ((double)ev_ok(Variant::OP_DIVIDE, 7, 2.0), 3.5);
	EXPECT_FALSE(ev_valid(Variant::OP_MODULE, 7, 2.0));

	// Division and remainder by zero, and the one overflowing quotient, are refused.
	Variant res = "untouched";
	EXPECT_FALSE(ev(Variant::OP_DIVIDE, 7, 0, res));
	EXPECT_FALSE(ev(Variant::OP_MODULE, 7, 0, res));
	// The quotient would be 2^63, one more than the maximum. The remainder of the same pair does
	// exist and is 0, as checked below.
	EXPECT_FALSE(ev(Variant::OP_DIVIDE, min, -1, res));
	EXPECT_EQ(T(res), "untouched");
	EXPECT_EQ((int64_t)ev_ok(Variant::OP_MODULE, min, -1), 0);

	// Shifts by 0 to 63 fit a 64-bit value. The largest moves the 1 into the sign bit, which gives
	// the minimum; 64 and -1 are refused.
	EXPECT_EQ((int64_t)ev_ok(Variant::OP_SHIFT_LEFT, 1, 63), min);
	EXPECT_FALSE(ev_valid(Variant::OP_SHIFT_LEFT, 1, 64));
	EXPECT_FALSE(ev_valid(Variant::OP_SHIFT_LEFT, 1, -1));
	// The right shift keeps the sign: -8 becomes -4, not a large positive number.
	EXPECT_EQ((int)ev_ok(Variant::OP_SHIFT_RIGHT, -8, 1), -4);
	EXPECT_EQ((int)ev_ok(Variant::OP_BIT_AND, 12, 10), 8);
	EXPECT_EQ((int)ev_ok(Variant::OP_BIT_OR, 12, 10), 14);
	EXPECT_EQ((int)ev_ok(Variant::OP_BIT_XOR, 12, 10), 6);
	EXPECT_EQ((int)ev_ok(Variant::OP_BIT_NEGATE, 0, Variant()), -1);
}

TEST(VariantOperators, FloatVectorAndMatrixArithmetic) {
	EXPECT_TRUE(std::isinf((double)ev_ok(Variant::OP_DIVIDE, 1.0, 0.0)));
	// Unlike an int, a vector may be divided by the int 0: 1 / 0 gives infinity and 0 / 0 gives
	// NaN, with no refusal.
	Vector2 v = ev_ok(Variant::OP_DIVIDE, Vector2(1, 0), 0);
	EXPECT_TRUE(std::isinf(v.x));
	EXPECT_TRUE(std::isnan(v.y));
	EXPECT_EQ((Vector2)ev_ok(Variant::OP_MULTIPLY, 3, Vector2(1, 2)), Vector2(3, 6));
	EXPECT_EQ((Vector2)ev_ok(Variant::OP_MULTIPLY, Vector2(1, 2), 3), Vector2(3, 6));
	// A quaternion can be scaled by a real but not by an int, for multiplication and division
	// alike.
	EXPECT_FALSE(ev_valid(Variant::OP_MULTIPLY, Quat(), 2));
	EXPECT_TRUE(ev_valid(Variant::OP_MULTIPLY, Quat(), 2.0));
	EXPECT_FALSE(ev_valid(Variant::OP_DIVIDE, Quat(), 2));
	EXPECT_EQ((Quat)ev_ok(Variant::OP_DIVIDE, Quat(2, 4, 6, 8), 2.0), Quat(1, 2, 3, 4));
	// Negating a color inverts it, each part p becoming 1 - p, alpha included: 0.25 gives 0.75.
	// The plane below just changes all its signs.
	EXPECT_EQ((Color)ev_ok(Variant::OP_NEGATE, Color(0.25, 0.5, 1, 1), Variant()), Color(0.75, 0.5, 0, 0));
	EXPECT_EQ((Plane)ev_ok(Variant::OP_NEGATE, Plane(1, 2, 3, 4), Variant()), Plane(-1, -2, -3, -4));
	// -0.0 compares equal to 0.0, so only the sign bit shows that the negation took place.
	EXPECT_EQ(std::signbit((double)ev_ok(Variant::OP_NEGATE, 0.0, Variant())), true);

	// Transforms: the composition applies the right operand first.
	Transform2D move(1, 0, 0, 1, 10, 0);
	Transform2D scale(2, 0, 0, 2, 0, 0);
	Transform2D comp = ev_ok(Variant::OP_MULTIPLY, move, scale);
	// Scaling first takes (1, 1) to (2, 2), and the move then gives (12, 2). The other order would
	// give (22, 2).
	EXPECT_EQ((Vector2)ev_ok(Variant::OP_MULTIPLY, comp, Vector2(1, 1)), Vector2(12, 2));
	Basis b(1, 2, 3, 4, 5, 6, 7, 8, 9);
	// The nine numbers are given row by row, so the product with the x axis is the first column:
	// 1, 4, 7.
	EXPECT_EQ((Vector3)ev_ok(Variant::OP_MULTIPLY, b, Vector3(1, 0, 0)), Vector3(1, 4, 7));
	Basis bb = ev_ok(Variant::OP_MULTIPLY, b, b);
	// The first entry, for example, is row one times column one: 1 * 1 + 2 * 4 + 3 * 7 = 30.
	EXPECT_EQ(bb, Basis(30, 36, 42, 66, 81, 96, 102, 126, 150));
	Transform t(Basis(), Vector3(1, 2, 3));
	EXPECT_EQ((Vector3)ev_ok(Variant::OP_MULTIPLY, t, Vector3(1, 1, 1)), Vector3(2, 3, 4));
	// A quarter turn about z maps x to y.
	Quat q(0, 0, (real_t)Math_SQRT12, (real_t)Math_SQRT12);
	Vector3 r = ev_ok(Variant::OP_MULTIPLY, q, Vector3(1, 0, 0));
	// The square root of one half is rounded, so the result is compared with a tolerance.
	EXPECT_NEAR(r.x, 0, 1e-6);
	EXPECT_NEAR(r.y, 1, 1e-6);
}

TEST(VariantOperators, ConcatenationOfArraysAndPools) {
	Array a;
	a.push_back(1);
	Array inner;
	a.push_back(inner);
	Array sum = ev_ok(Variant::OP_ADD, a, a);
	EXPECT_EQ(T(sum), "[1, [], 1, []]");
	EXPECT_EQ(a.size(), 2);
	// Elements are shared, not duplicated.
	((Array)sum[1]).push_back(5);
	// The empty array in the sum is still inner itself, so the element pushed through the sum
	// appears here.
	EXPECT_EQ(inner.size(), 1);

	PoolIntArray p, q;
	p.push_back(1);
	q.push_back(2);
	PoolIntArray pq = ev_ok(Variant::OP_ADD, p, q);
	EXPECT_EQ(T(pq), "[1, 2]");
	EXPECT_EQ(p.size(), 1);
	EXPECT_FALSE(ev_valid(Variant::OP_ADD, p, PoolRealArray()));
	EXPECT_FALSE(ev_valid(Variant::OP_ADD, p, Array()));
	// Addition does not turn a number into text; that is left to OP_STRING_CONCAT. A NodePath,
	// however, can be added to a text.
	EXPECT_FALSE(ev_valid(Variant::OP_ADD, "a", 1));
	EXPECT_EQ(T(ev_ok(Variant::OP_ADD, "x:", NodePath("a/b"))), "x:a/b");
}

TEST(VariantOperators, StringFormatting) {
	// A right operand that is not an array is the single argument; an array supplies one argument
	// per element.
	EXPECT_EQ(T(ev_ok(Variant::OP_MODULE, "v=%s", 5)), "v=5");
	Array two;
	two.push_back(1);
	two.push_back("b");
	EXPECT_EQ(T(ev_ok(Variant::OP_MODULE, "%s-%s", two)), "1-b");

	Variant res;
	// A refused formatting differs from other refusals: it writes the reason into the result
	// instead of leaving it alone.
	EXPECT_FALSE(ev(Variant::OP_MODULE, "%s %s", 1, res));
	EXPECT_EQ(T(res), "not enough arguments for format string");
	EXPECT_FALSE(ev(Variant::OP_MODULE, "%s", two, res));
	EXPECT_EQ(T(res), "not all arguments converted during string formatting");

	// One Array as a single argument is wrapped in another.
	Array wrapped;
	wrapped.push_back(two);
	// Only the outer array is spread out, so the single "%s" receives the inner one whole. Passing
	// two directly gives two arguments and is refused, as above.
	EXPECT_EQ(T(ev_ok(Variant::OP_MODULE, "%s", wrapped)), "[1, b]");
}

} // namespace QV_TEST_UNIT
