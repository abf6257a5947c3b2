// Expression as scripts use it: the class and its state, evaluation against
// inputs and a base object with the exact failure texts, what text can reach
// without a base object, and the built-in functions.

#include "core/classes/expression.h"
#include "core/classes/expression_value_calls.h"
#include "core/object/class_db.h"
#include "core/object/func_ref.h"
#include "core/object/method_bind.h"
#include "tests/core/classes/expression_run.h"
#include "tests/support/error_capture.h"
#include "tests/support/variant_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// A base object with one property and two methods; logs its calls.
class ExprBase : public Object {
	QVCLASS(ExprBase, Object);

public:
	// The BaseObject test counts on this starting value: "hp" reads 7 and "self.hp + add(2, 3)"
	// gives 12.
	int hp = 7;
	// Only add and note write here; the property accessors do not, so reading hp from an
	// expression leaves no entry.
	std::vector<std::string> calls;

	void set_hp(int p_hp) { hp = p_hp; }
	int get_hp() const { return hp; }
	int add(int p_a, int p_b) {
		calls.push_back("add");
		return p_a + p_b;
	}
	bool note() {
		calls.push_back("note");
		return true;
	}

protected:
	static void _bind_methods() {
		// The accessors are bound before ADD_PROPERTY names them as setter and getter. Scripts
		// reach only what is bound here, by these names.
		ClassDB::bind_method("set_hp", &ExprBase::set_hp);
		ClassDB::bind_method("get_hp", &ExprBase::get_hp);
		ClassDB::bind_method("add", &ExprBase::add);
		ClassDB::bind_method("note", &ExprBase::note);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "hp"), "set_hp", "get_hp");
	}
};

class ExpressionExecute : public ::testing::Test {
protected:
	// Runs once before the first test of the suite. Registration binds the methods and the
	// property, and lets bytes2var create an ExprBase from the class name stored in the bytes.
	static void SetUpTestSuite() { ClassDB::register_class<ExprBase>(); }
};

// Order matters: the position of a name is the index of the input it stands for, so with { "a",
// "b" } the name b reads input 1.
Vector<String> names_of(std::initializer_list<const char *> p_names) {
	Vector<String> names;
	for (const char *n : p_names) {
		names.push_back(n);
	}
	return names;
}

} // namespace

TEST_F(ExpressionExecute, ClassAndState) {
	// An assertion, because the rest of the test creates its object through this registration.
	ASSERT_TRUE(ClassDB::can_instance("Expression"));
	EXPECT_EQ(String(ClassDB::get_parent_class("Expression")), String("Reference"));
	struct Bound {
		const char *method;
		int arguments;
	} bound[] = { { "parse", 2 }, { "execute", 3 }, { "has_execute_failed", 0 }, { "get_error_text", 0 } };
	for (const Bound &b : bound) {
		MethodBind *mb = ClassDB::get_method("Expression", b.method);
		// Stops the test on a missing method, since the next line dereferences the pointer.
		ASSERT_NE(mb, nullptr) << b.method;
		EXPECT_EQ(mb->get_argument_count(), b.arguments) << b.method;
	}

	// The created object is reference counted, so holding it in a Ref keeps it alive through the
	// test and releases it at the end.
	Ref<Expression> e = Object::cast_to<Expression>(ClassDB::instance("Expression"));
	ASSERT_TRUE(e.is_valid());
	EXPECT_TRUE(e->is_class("Expression") && e->is_class("Reference") && e->is_class("Object"));

	// Never parsed: refused, flag untouched.
	ErrorCapture capture;
	EXPECT_TRUE(e->execute().get_type() == Variant::NIL);
	EXPECT_EQ(capture.last(), "Condition \"error_set\" is true. Returned: Variant()");
	EXPECT_FALSE(e->has_execute_failed());

	// Through the script binding, with the defaults filled in.
	Variant text = "a * 2";
	PoolStringArray names;
	names.push_back("a");
	Variant vnames = names;
	const Variant *parse_args[2] = { &text, &vnames };
	Variant::CallError ce;
	// The call takes pointers to Variants, so text and vnames have to outlive it. The error code
	// of parse comes back as an integer Variant.
	EXPECT_TRUE(e->call("parse", parse_args, 2, ce) == Variant((int)OK));
	Variant inputs = array_of({ 21 });
	const Variant *exec_args[1] = { &inputs };
	// Only the inputs are passed although execute is bound with three arguments. The name a is
	// input 0, so 21 * 2 gives 42.
	EXPECT_TRUE(e->call("execute", exec_args, 1, ce) == Variant(42));

	// A failure with show error on: one report naming the flag, Nil back.
	capture.clear();
	// The empty array leaves a without a value, so the walk fails at input 0. The capture was
	// cleared first so that the report checked next can only come from this call.
	EXPECT_TRUE(e->execute(Array(), nullptr, true).get_type() == Variant::NIL);
	EXPECT_EQ(capture.last(), "Condition \"p_show_error\" is true. Returned: Variant()");
	EXPECT_TRUE(e->has_execute_failed());
	EXPECT_EQ(e->get_error_text(), "Invalid input 0 (not passed) in expression");
	// A later success clears the flag, not the text; a new parse clears the text.
	EXPECT_TRUE(e->execute(array_of({ 1 })) == Variant(2));
	EXPECT_FALSE(e->has_execute_failed());
	EXPECT_EQ(e->get_error_text(), "Invalid input 0 (not passed) in expression");
	EXPECT_EQ(e->parse("1"), OK);
	EXPECT_EQ(e->get_error_text(), "");
}

// Each text parses and then fails while running. An input number too large for a 32-bit int is
// held at 2147483647 and so reported as missing. A unary minus has no right operand, which is why
// its message names Nil as the second type.
TEST_F(ExpressionExecute, FailureTexts) {
	struct Case {
		const char *text;
		const char *error;
	} cases[] = {
		{ "$0 + $1", "Invalid input 1 (not passed) in expression" },
		{ "$2147483647", "Invalid input 2147483647 (not passed) in expression" },
		{ "$99999999999", "Invalid input 2147483647 (not passed) in expression" },
		{ "$4294967296", "Invalid input 2147483647 (not passed) in expression" }, // not input 0, wrapped
		{ "1 + 'a'", "Invalid operands to operator +, int and String." },
		{ "-'a'", "Invalid operands to operator - (negation), String and Nil." },
		{ "1 / 0", "Invalid operands to operator /, int and int." },
		{ "1 % 0", "Invalid operands to operator %, int and int." },
		{ "[1, 2][5]", "Invalid index of type int for base type Array" },
		{ "{'a': 1}.b", "Invalid named index 'b' for base type Dictionary" },
		{ "Vector2(1, 2, 3)", "Invalid arguments to construct 'Vector2'" },
		{ "self", "self can't be used because instance is null (not passed)" },
		{ "position", "self can't be used because instance is null (not passed)" },
		{ "free()", "self can't be used because instance is null (not passed)" },
		{ "sqrt('a')", "Builtin Call Failed. " },
		{ "[1, sqrt('a'), $9]", "Builtin Call Failed. " }, // the first failure ends the walk
	};
	for (const Case &c : cases) {
		// The single input makes $0 valid, so "$0 + $1" gets past its left side and fails on input
		// 1.
		ExpressionRun r = run_expression(c.text, array_of({ 1 }));
		// A parse failure ends the whole test here, because the checks below are about running
		// only.
		ASSERT_TRUE(r.parsed) << c.text;
		EXPECT_TRUE(r.failed) << c.text;
		// These failures leave Nil as the value; a failed str2var differs, as its value is the
		// parse message.
		EXPECT_TRUE(r.value.get_type() == Variant::NIL) << c.text;
		EXPECT_EQ(r.error, c.error) << c.text;
	}
}

TEST_F(ExpressionExecute, InputsAndValues) {
	Vector<String> ab = names_of({ "a", "b" });
	EXPECT_TRUE(run_expression("a + b", array_of({ 1, 2 }), nullptr, ab).value == Variant(3));
	EXPECT_TRUE(run_expression("a * b", array_of({ 2, 3 }), nullptr, ab).value == Variant(6));
	// A short input array is not padded: a reads 1, then b asks for input 1 and the run fails.
	EXPECT_EQ(run_expression("a + b", array_of({ 1 }), nullptr, ab).error, "Invalid input 1 (not passed) in expression");

	// A repeated key keeps the later value, so the two entries are 'k' with 2 and the integer key
	// 3 with [4].
	Dictionary d = run_expression("{'k': 1, 'k': 2, 3: [4]}").value;
	EXPECT_EQ(d.size(), 2);
	EXPECT_TRUE(d["k"] == Variant(2));
	EXPECT_TRUE(run_expression("Vector2()").value == Variant(Vector2()));
	EXPECT_TRUE(run_expression("{}").value.get_type() == Variant::DICTIONARY);
	EXPECT_TRUE(run_expression("[]").value.get_type() == Variant::ARRAY);
	EXPECT_TRUE(run_expression("'ab' + 'c'").value == Variant("abc"));
}

TEST_F(ExpressionExecute, BaseObject) {
	// ExprBase is a plain Object without a reference count, so the test owns it and has to delete
	// it.
	ExprBase *base = memnew(ExprBase);
	// A bare name that is not an input is looked up as a property of the base object, here through
	// get_hp.
	EXPECT_TRUE(run_expression("hp", Array(), base).value == Variant(7));
	EXPECT_TRUE(run_expression("self.hp + add(2, 3)", Array(), base).value == Variant(12));
	EXPECT_TRUE(run_expression("self", Array(), base).value == Variant(base));
	// The message names the Variant type, Object, and not the class ExprBase.
	EXPECT_EQ(run_expression("nope", Array(), base).error, "Invalid named index 'nope' for base type Object");
	EXPECT_EQ(run_expression("nope(1)", Array(), base).error, "On call to 'nope':");

	// No short-circuit: both sides run, and a failing right side fails the whole.
	base->calls.clear();
	ExpressionRun r = run_expression("false and note()", Array(), base);
	EXPECT_TRUE(r.value == Variant(false));
	// The left side already settles the result as false, yet note is logged once, which shows that
	// the right side ran.
	EXPECT_EQ(base->calls, std::vector<std::string>({ "note" }));
	EXPECT_EQ(run_expression("true or missing()", Array(), base).error, "On call to 'missing':");
	memdelete(base);
}

TEST_F(ExpressionExecute, ObjectsFromTextAndBytesDoNotHangOnTheBaseObject) {
	// str2var builds counted objects only, for every caller: a base object
	// changes nothing (a plain object built from text would have no owner).
	ExprBase *base = memnew(ExprBase);
	for (Object *with : { (Object *)nullptr, (Object *)base }) {
		SCOPED_TRACE(with ? "with a base" : "without a base");
		// The Variant in the result holds the reference that keeps the new object alive for the
		// cast below.
		ExpressionRun counted = run_expression("str2var('Object(Reference,)')", Array(), with);
		EXPECT_FALSE(counted.failed);
		EXPECT_TRUE(Object::cast_to<Reference>(counted.value.operator Object *()) != nullptr);
		ExpressionRun plain = run_expression("str2var('Object(Object,)')", Array(), with);
		EXPECT_TRUE(plain.failed);
		EXPECT_EQ(plain.error, "Builtin Call Failed. ");
		// The failure text carries no detail for str2var; the reason is in the value that comes
		// back with it.
		EXPECT_EQ(String(plain.value), "Parse error at line 1: Object() values of classes that are not counted references are not allowed in this text: Object");
	}

	// bytes2var follows its own flag, with or without a base object.
	ExpressionRun encoded = run_expression("var2bytes(self, true)", Array(), base);
	ASSERT_FALSE(encoded.failed) << encoded.error;
	Array inputs;
	inputs.push_back(encoded.value);
	const Vector<String> names = names_of({ "b" });
	for (Object *with : { (Object *)nullptr, (Object *)base }) {
		SCOPED_TRACE(with ? "with a base" : "without a base");
		// The bytes are the same as in the accepted call further down, so only the flag decides
		// between refusal and decoding.
		ExpressionRun refused = run_expression("bytes2var(b, false)", inputs, with, names);
		EXPECT_TRUE(refused.failed);
		EXPECT_EQ(refused.error, "Builtin Call Failed. Not enough bytes for decoding bytes, or invalid format.");
		ExpressionRun decoded = run_expression("bytes2var(b, true)", inputs, with, names);
		EXPECT_FALSE(decoded.failed) << decoded.error;
		// The decoded object is not counted, so this raw pointer is the test's to delete; each
		// pass of the loop creates a new one.
		Object *copy = decoded.value;
		ASSERT_NE(copy, nullptr);
		EXPECT_EQ(copy->get_class(), "ExprBase");
		EXPECT_NE(copy, base);
		// The Variant lets go of the object before the delete, so it never refers to freed memory.
		decoded.value = Variant();
		memdelete(copy);
	}
	memdelete(base);
}

// Integer remainders take the sign of the divisor: posmod(7, -3) starts from 1 and adds -3, giving
// -2. An empty range in wrapi or wrapf gives its lower bound. For wrapi(9223372036854775807, -1,
// 10) the range is 11 and the distance wraps to -9223372036854775808, whose positive remainder is
// 3, so the result is -1 + 3 = 2.
TEST_F(ExpressionExecute, BuiltinValues) {
	struct Case {
		const char *text;
		// Held as a Variant so that one table can mix integers, reals, strings, vectors and Nil.
		// color_named is listed with a string because it gives its color as text.
		Variant expected;
	} cases[] = {
		{ "sin(0)", 0.0 },
		{ "cos(0)", 1.0 },
		{ "atan2(1, 1)", 0.7853981633974483 },
		{ "sqrt(4)", 2.0 },
		{ "pow(2, 10)", 1024.0 },
		{ "floor(-1.5)", -2.0 },
		{ "ceil(1.2)", 2.0 },
		{ "log(1)", 0.0 },
		{ "exp(0)", 1.0 },
		{ "fmod(-7.5, 2)", -1.5 },
		{ "fposmod(-7.5, 2)", 0.5 },
		{ "fposmod(-1.5, 3)", 1.5 },
		{ "str(fposmod(-3, 3))", "-0" }, // the remainder's sign, as fmod gives it
		{ "posmod(-7, 3)", 2 },
		{ "posmod(-1, 3)", 2 },
		{ "posmod(7, -3)", -2 },
		{ "round(-2.5)", -3.0 },
		{ "round(2.5)", 3.0 },
		{ "abs(-3)", 3 },
		{ "abs(-2.5)", 2.5 },
		{ "abs(-1.1)", (double)1.1f }, // through a 32-bit float
		{ "sign(0)", 0 },
		{ "sign(-7)", -1 },
		{ "sign(-0.0)", 0.0 },
		{ "sign(-2.5)", -1.0 },
		{ "sign(NAN)", 0.0 },
		{ "is_nan(NAN)", true },
		{ "is_inf(-INF)", true },
		{ "is_inf(1.0e308)", false },
		{ "ease(0.5, 1)", 0.5 },
		{ "step_decimals(0.01)", 2 },
		{ "decimals(0.001)", 3 },
		{ "stepify(7, 5)", 5.0 },
		{ "lerp(0, 10, 0.5)", 5.0 },
		{ "lerp_angle(0, 6, 0.5)", (std::fmod(12.0, 6.283185307179586) - 6.0) * 0.5 },
		{ "inverse_lerp(0, 10, 5)", 0.5 },
		{ "range_lerp(5, 0, 10, 0, 100)", 50.0 },
		{ "smoothstep(1, 1, 5)", 1.0 },
		{ "smoothstep(0, 2, 1)", 0.5 },
		{ "move_toward(0, 10, 3)", 3.0 },
		{ "move_toward(0, 2, 3)", 2.0 },
		{ "move_toward(0, -10, 3)", -3.0 },
		{ "dectime(-5, 1, 2)", -3.0 },
		{ "deg2rad(180)", 3.141592653589793 },
		{ "rad2deg(PI)", 180.0 },
		{ "linear2db(1)", 0.0 },
		{ "db2linear(0)", 1.0 },
		{ "polar2cartesian(2, 0)", Vector2(2, 0) },
		{ "cartesian2polar(0, 2)", Vector2(2, (float)(3.141592653589793 / 2)) },
		{ "wrapi(5, 0, 5)", 0 },
		{ "wrapi(3, 2, 2)", 2 },
		{ "wrapi(-1, 0, 3)", 2 },
		{ "wrapi(5, 2, 2)", 2 },
		{ "wrapi(9223372036854775807, -1, 10)", 2 }, // the distance wraps as 64-bit ints do
		{ "wrapf(1.5, 1, 1)", 1.0 },
		{ "wrapf(5.5, 1, 1)", 1.0 },
		{ "wrapf(-0.5, 0, 2)", 1.5 },
		{ "max(2, 3)", 3 },
		{ "max(2, 3.5)", 3.5 },
		{ "min(2, 3)", 2 },
		{ "min(2.5, 3)", 2.5 },
		{ "clamp(5, 0, 3)", 3 },
		{ "clamp(5, 0, 3.0)", 3.0 },
		{ "clamp(-1, 0, 3)", 0 },
		{ "nearest_po2(0)", 0 },
		{ "nearest_po2(5)", 8 },
		{ "nearest_po2(8)", 8 },
		{ "nearest_po2(-1)", 0 },
		{ "nearest_po2(-5)", 0 },
		{ "nearest_po2(2147483649)", 0 },
		{ "typeof(1.5)", 3 },
		{ "typeof(null)", 0 },
		{ "type_exists('Reference')", true },
		{ "type_exists('NoSuchClass')", false },
		{ "char(65)", "A" },
		{ "char(0)", "" },
		{ "ord('A')", 65 },
		{ "str(12)", "12" },
		{ "var2str([1, 'a'])", "[ 1, \"a\" ]" },
		{ "str2var('[1, 2]')", array_of({ 1, 2 }) },
		{ "color_named('red', 0.5)", "1, 0, 0, 0.5" },
		{ "seed(1)", Variant() },
		{ "randomize()", Variant() },
	};
	// Some worked rows: lerp_angle(0, 6, 0.5) takes the short way round, about -0.283, and goes
	// half of it. dectime(-5, 1, 2) moves 1 * 2 towards zero and gives -3. smoothstep(0, 2, 1) has
	// a position of 0.5, and 0.25 * (3 - 1) is 0.5. range_lerp(5, 0, 10, 0, 100) is halfway
	// through the first range, so it gives 50.
	for (const Case &c : cases) {
		ExpressionRun r = run_expression(c.text);
		ASSERT_TRUE(r.parsed) << c.text << ": " << r.error;
		EXPECT_FALSE(r.failed) << c.text << ": " << r.error;
		// Prints both values through typed, since an integer and a real can look alike as plain
		// text.
		EXPECT_TRUE(r.value == c.expected) << c.text << " gave " << typed(r.value) << ", expected " << typed(c.expected);
	}
}

// An argument of the wrong type gives the bare prefix with nothing after it, while a value of the
// right type but out of range adds a reason. posmod meets its overflow at the smallest 32-bit
// integer and wrapi at the smallest 64-bit one. That last number is written as a subtraction
// because 9223372036854775808 does not fit a signed 64-bit integer.
TEST_F(ExpressionExecute, BuiltinFailures) {
	struct Case {
		const char *text;
		const char *error;
	} cases[] = {
		{ "abs('x')", "Builtin Call Failed. " },
		{ "sign([])", "Builtin Call Failed. " },
		{ "max(1, 'x')", "Builtin Call Failed. " },
		{ "clamp('a', 0, 1)", "Builtin Call Failed. " },
		{ "weakref(1)", "Builtin Call Failed. " },
		{ "funcref(1, 'f')", "Builtin Call Failed. " },
		{ "ord(65)", "Builtin Call Failed. " },
		{ "ord('ab')", "Builtin Call Failed. Expected a string of length 1 (a character)." },
		{ "ord('')", "Builtin Call Failed. Expected a string of length 1 (a character)." },
		{ "convert(1, 27)", "Builtin Call Failed. Invalid type argument to convert(), use TYPE_* constants." },
		{ "convert(1, -1)", "Builtin Call Failed. Invalid type argument to convert(), use TYPE_* constants." },
		{ "convert(1, 'x')", "Builtin Call Failed. " },
		{ "str2var(1)", "Builtin Call Failed. " },
		{ "bytes2var('abc', false)", "Builtin Call Failed. " },
		{ "bytes2var(PoolByteArray(), false)", "Builtin Call Failed. Not enough bytes for decoding bytes, or invalid format." },
		{ "color_named('red', 'x')", "Builtin Call Failed. " },
		// Divisions the hardware would trap on fail the call instead.
		{ "posmod(5, 0)", "Builtin Call Failed. Modulo by zero." },
		{ "posmod(-2147483648, -1)", "Builtin Call Failed. Modulo of the smallest integer by -1 overflows." },
		{ "wrapi(-9223372036854775807 - 1, 0, -1)", "Builtin Call Failed. Modulo of the smallest integer by -1 overflows." },
	};
	for (const Case &c : cases) {
		ExpressionRun r = run_expression(c.text);
		ASSERT_TRUE(r.parsed) << c.text << ": " << r.error;
		EXPECT_TRUE(r.failed) << c.text;
		// The match is exact, including the space that ends the prefix when no reason follows.
		EXPECT_EQ(r.error, c.error) << c.text;
	}
	// A failed str2var leaves its parse message as the call's value.
	ExpressionRun r = run_expression("str2var('[1,')");
	EXPECT_EQ(r.error, "Builtin Call Failed. ");
	// Only the start is compared, so the parser's wording after the line number is left open.
	EXPECT_TRUE(String(r.value).begins_with("Parse error at line 1: ")) << typed(r.value);
}

TEST_F(ExpressionExecute, BuiltinsWithState) {
	// The global generator: the same seed gives the same draws.
	Ref<Expression> e = memnew(Expression);
	// Array elements are evaluated from left to right, so seed(5) takes effect before the three
	// draws, and each run of the expression seeds the generator again.
	ASSERT_EQ(e->parse("[seed(5), randi(), randf(), rand_range(2, 3)]"), OK);
	Array first = e->execute();
	Array second = e->execute();
	ASSERT_EQ(first.size(), 4);
	// Element 0 is the Nil that seed returns; the draws are elements 1 to 3.
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(first[i] == second[i]) << i;
	}
	EXPECT_EQ(first[1].get_type(), Variant::INT);
	// Read as 64 bits so that a draw above 2147483647 is not mistaken for a negative number.
	EXPECT_GE(int64_t(first[1]), 0);
	EXPECT_EQ(first[2].get_type(), Variant::REAL);
	double r = first[3];
	EXPECT_TRUE(r >= 2 && r <= 3);

	// rand_seed: the first draw of a generator seeded with the value, and the seed it leaves.
	Array rs = run_expression("rand_seed(1)").value;
	ASSERT_EQ(rs.size(), 2);
	uint64_t inc = 2885390081777926815ull;
	// One generator step worked out by hand for seed 1: add inc, multiply, add inc again. Unsigned
	// arithmetic wraps at 64 bits, and the result is compared as signed because script integers
	// are.
	uint64_t advanced = (1 + inc) * 6364136223846793005ull + inc;
	EXPECT_TRUE(rs[1] == Variant((int64_t)advanced));
	uint64_t s = 1;
	// rand_from_seed changes the seed through the pointer, hence the separate copy. The draw is
	// compared as a signed 32-bit int, so one above 2147483647 appears negative.
	EXPECT_TRUE(rs[0] == Variant((int)Math::rand_from_seed(&s)));

	// Binary round trips of plain values.
	for (const char *value : { "null", "true", "-5", "1099511627776", "1.5", "0.1", "'héllo'" }) {
		// The comparison is part of the expression, so a successful round trip yields true. Among
		// the values, 1099511627776 needs more than 32 bits and 0.1 would lose digits in a 32-bit
		// float.
		String text = String("bytes2var(var2bytes(") + value + ", false), false) == " + value;
		String utf;
		utf.parse_utf8(text.utf8().get_data());
		ExpressionRun round = run_expression(utf);
		EXPECT_TRUE(round.value == Variant(true)) << value << ": " << round.error;
	}
	PoolByteArray bytes = run_expression("var2bytes(-5, false)").value;
	// Four bytes of header and four of value: -5 fits in 32 bits, so the longer form is not used.
	ASSERT_EQ(bytes.size(), 8);
	EXPECT_EQ(bytes[0], 2); // int
	// The value is stored low byte first: -5 is 0xfffffffb, so its first byte is 0xfb.
	EXPECT_EQ(bytes[4], 0xfb);

	// weakref and funcref of an object passed in.
	ExprBase *base = memnew(ExprBase);
	Ref<WeakRef> w = run_expression("weakref($0)", array_of({ base })).value;
	ASSERT_TRUE(w.is_valid());
	// A weak reference does not keep the object alive, so base stays owned by the test.
	EXPECT_TRUE(w->get_ref() == Variant(base));
	Ref<FuncRef> f = run_expression("funcref($0, 'add')", array_of({ base })).value;
	ASSERT_TRUE(f.is_valid());
	// The call reaches add on the object that was passed in, with 2 and 3 as its arguments.
	EXPECT_TRUE(f->call_funcv(array_of({ 2, 3 })) == Variant(5));
	// A null object is still of object type, so the call succeeds and gives Nil, whereas
	// weakref(1) in BuiltinFailures fails.
	ExpressionRun none = run_expression("weakref($0)", array_of({ Variant((Object *)nullptr) }));
	EXPECT_FALSE(none.failed);
	EXPECT_TRUE(none.value.get_type() == Variant::NIL);
	// Deleted only after the last use of w and f, which both refer to it.
	memdelete(base);
}

#if QV_EXPRESSION_VALUE_TABLES
// Constructors and methods of the built-in types, served by their tables.
TEST_F(ExpressionExecute, BuiltinTypesThroughTheirTables) {
	struct Case {
		const char *text;
		Variant expected;
	} cases[] = {
		{ "Vector2(1, 2).x", 1.0 },
		{ "Vector2(3, 4).length()", 5.0 },
		{ "'abc'.length()", 3 },
		{ "[3, 1, 2].size()", 3 },
		{ "Color(1, 0, 0).r", 1.0 },
		{ "convert(1.5, 2)", 1 },
		{ "int(2.9)", 2 },
	};
	// The table runs without inputs or a base object. Both conversions drop the fraction instead
	// of rounding, so 2.9 becomes 2, and the length of (3, 4) is the root of 9 + 16.
	for (const Case &c : cases) {
		ExpressionRun r = run_expression(c.text);
		ASSERT_TRUE(r.parsed) << c.text << ": " << r.error;
		EXPECT_FALSE(r.failed) << c.text << ": " << r.error;
		EXPECT_TRUE(r.value == c.expected) << c.text << " gave " << typed(r.value);
	}
	struct Failure {
		const char *text;
		const char *error;
	} failures[] = {
		{ "Vector2(1, 2).z", "Invalid named index 'z' for base type Vector2" },
		{ "'abc'.nope()", "On call to 'nope':" },
		{ "Vector2('a', [])", "Invalid arguments to construct 'Vector2'" },
	};
	for (const Failure &f : failures) {
		// Only the text is compared here. Vector2('a', []) has the right number of arguments but
		// the wrong types, and gets the same message as the three-argument call in FailureTexts.
		EXPECT_EQ(run_expression(f.text).error, f.error) << f.text;
	}
}
#endif

} // namespace QV_TEST_UNIT
