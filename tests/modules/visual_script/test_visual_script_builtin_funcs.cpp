// The built-in function node: results and refusals of the evaluator (table
// of cases), the port table, look-ups by name and the registered names, and
// nodes run through graphs (the random pair on two ports, errors).

#include "modules/visual_script/visual_script_builtin_funcs.h"
#include "core/classes/expression.h"
#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

#include "core/math/color.h"
#include "core/object/func_ref.h"
#include "core/object/reference.h"
#include "core/templates/pool_vector.h"

#include <cmath>

namespace QV_TEST_UNIT {

// Checks the built-in function node at three levels: the static evaluator called directly, the
// ports and names a node object reports, and nodes wired into small graphs that a script owner
// runs. Direct calls go through one helper that presets the result and the error, so a test can
// tell a written result from one left alone. Errors come back as a CallError plus a text, while a
// running graph turns them into reports that ErrorCapture collects. The random functions keep
// state between calls, so draws are compared right after seeding. The last test runs the same
// arguments through Expression to keep the two evaluators in step.
typedef VisualScriptBuiltinFunc VSB;

class VisualScriptBuiltinTest : public VisualScriptTest {
protected:
	// The argument pointers lead into p_args, which outlives the call, so nothing is copied for
	// the evaluator. With no arguments the pointer array is empty, and the function called must
	// not read it. r_error is reset here but r_text is not: a caller that reuses one String can
	// still see the text of an earlier call.
	static Variant run(VSB::BuiltinFunc p_func, const std::vector<Variant> &p_args, Variant::CallError &r_error, String &r_text) {
		std::vector<const Variant *> argp;
		for (const Variant &a : p_args) {
			argp.push_back(&a);
		}
		// A marker no tested function returns; finding it afterwards proves that the evaluator
		// never wrote a result.
		Variant ret = "untouched";
		r_error = Variant::CallError();
		VSB::exec_func(p_func, argp.data(), &ret, r_error, r_text);
		return ret;
	}
};

TEST_F(VisualScriptBuiltinTest, Results) {
	const double nan = std::nan("");
	struct Case {
		VSB::BuiltinFunc func;
		std::vector<Variant> args;
		Variant expected;
	};
	// Some rows worked out. POSMOD takes the sign of the divisor: 7 % -3 is 1, and adding -3 gives
	// -2. DECTIME shrinks the size by amount times step and keeps the sign: 10 - 2 * 3 = 4, so -10
	// gives -4, while 1 - 6 falls below zero and stops at 0. The NEAREST_PO2 row with 2^32 + 3
	// gives 4, the answer for 3, as the high bits do not count. ABS of INT64_MIN stays as it is
	// because its positive counterpart does not fit in 64 bits.
	const Case cases[] = {
		{ VSB::MATH_FLOOR, { 3 }, 3.0 },
		{ VSB::MATH_ROUND, { 2.5 }, 3.0 },
		{ VSB::MATH_ROUND, { -2.5 }, -3.0 },
		{ VSB::MATH_ABS, { -5 }, 5 },
		{ VSB::MATH_ABS, { -2.5 }, 2.5 },
		{ VSB::MATH_ABS, { INT64_MIN }, INT64_MIN },
		{ VSB::MATH_ABS, { 1.0000000001 }, 1.0 }, // the float form is single precision
		{ VSB::MATH_SIGN, { 0 }, 0 },
		{ VSB::MATH_SIGN, { -0.1 }, -1.0 },
		{ VSB::MATH_SIGN, { nan }, 0.0 },
		{ VSB::LOGIC_MAX, { 2, 3 }, 3 },
		{ VSB::LOGIC_MAX, { 2, 3.5 }, 3.5 },
		{ VSB::LOGIC_CLAMP, { 5, 0, 3 }, 3 },
		{ VSB::LOGIC_CLAMP, { 5, 0, 3.0 }, 3.0 },
		{ VSB::LOGIC_CLAMP, { -1, 0, 3 }, 0 },
		{ VSB::LOGIC_NEAREST_PO2, { 3 }, 4 },
		{ VSB::LOGIC_NEAREST_PO2, { 0 }, 0 },
		{ VSB::LOGIC_NEAREST_PO2, { -1 }, 0 },
		{ VSB::LOGIC_NEAREST_PO2, { (int64_t(1) << 32) + 3 }, 4 },
		{ VSB::MATH_POSMOD, { -7, 3 }, 2 },
		{ VSB::MATH_POSMOD, { 7, -3 }, -2 },
		{ VSB::MATH_POSMOD, { INT32_MIN, -1 }, 0 },
		{ VSB::MATH_FPOSMOD, { -7.5, 2 }, 0.5 },
		{ VSB::MATH_FMOD, { -7.5, 2 }, -1.5 },
		{ VSB::MATH_WRAP, { 10, 0, 10 }, 0 },
		{ VSB::MATH_WRAP, { -1, 0, 10 }, 9 },
		{ VSB::MATH_WRAP, { 5, 3, 3 }, 3 },
		{ VSB::MATH_WRAP, { INT64_MIN, 0, -1 }, 0 },
		{ VSB::MATH_WRAPF, { 5.5, 0, 5 }, 0.5 },
		{ VSB::MATH_WRAPF, { 7, 1, 1.000001 }, 1.0 },
		{ VSB::MATH_STEPIFY, { 7.3, 0 }, 7.3 },
		{ VSB::MATH_STEPIFY, { 7.3, 0.5 }, 7.5 },
		{ VSB::MATH_DECIMALS, { 0.01 }, 2 },
		{ VSB::MATH_SMOOTHSTEP, { 2, 2, 9 }, 2.0 },
		{ VSB::MATH_SMOOTHSTEP, { 0, 1, 0.5 }, 0.5 },
		{ VSB::MATH_SMOOTHSTEP, { 0, 1, -1 }, 0.0 },
		{ VSB::MATH_MOVE_TOWARD, { 5, 0, 2 }, 3.0 },
		{ VSB::MATH_MOVE_TOWARD, { 0, 10, 20 }, 10.0 },
		{ VSB::MATH_DECTIME, { -10, 2, 3 }, -4.0 },
		{ VSB::MATH_DECTIME, { 1, 2, 3 }, 0.0 },
		{ VSB::MATH_INVERSE_LERP, { 2, 4, 3 }, 0.5 },
		{ VSB::MATH_RANGE_LERP, { 5, 0, 10, 100, 200 }, 150.0 },
		{ VSB::MATH_ISINF, { nan }, false },
		{ VSB::MATH_ISNAN, { nan }, true },
		{ VSB::TYPE_CONVERT, { 3.7, 2 }, 3 },
		{ VSB::TYPE_OF, { 3.0 }, 3 },
		{ VSB::TYPE_EXISTS, { "Object" }, true },
		{ VSB::TYPE_EXISTS, { "" }, false },
		{ VSB::TEXT_CHAR, { 65 }, "A" },
		{ VSB::TEXT_CHAR, { 0 }, "" },
		{ VSB::TEXT_ORD, { "A" }, 65 },
		{ VSB::TEXT_STR, { 12 }, "12" },
		{ VSB::STR_TO_VAR, { "Vector2( 1, 2 )" }, Vector2(1, 2) },
		{ VSB::COLORN, { "Dark Red", 0.5 }, Color(Color::named("darkred").r, 0, 0, 0.5) },
		{ VSB::MATH_POLAR2CARTESIAN, { 2, 0 }, Vector2(2, 0) },
	};
	for (const Case &c : cases) {
		Variant::CallError ce;
		String text;
		Variant got = run(c.func, c.args, ce, text);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << VSB::func_name[c.func];
		// The type is compared apart from the value because it is part of the result: LOGIC_MAX of
		// 2 and 3 must stay an integer, while 2 and 3.5 must give a real.
		EXPECT_EQ(got.get_type(), c.expected.get_type()) << VSB::func_name[c.func];
		// Reals may differ by a few units in the last place, since expected values such as 0.5 or
		// 150.0 come out of several floating-point steps.
		if (c.expected.get_type() == Variant::REAL) {
			EXPECT_DOUBLE_EQ(double(got), double(c.expected)) << VSB::func_name[c.func];
		} else if (c.expected.get_type() == Variant::COLOR) {
			EXPECT_TRUE(Color(got).is_equal_approx(c.expected)) << String(got).utf8().get_data();
		} else {
			EXPECT_EQ(got, c.expected) << VSB::func_name[c.func] << " gave " << String(got).utf8().get_data();
		}
	}

	// A value round-trips through text and bytes.
	Variant::CallError ce;
	String text;
	Dictionary d;
	d["k"] = Vector2(1, 2);
	Variant as_text = run(VSB::VAR_TO_STR, { d }, ce, text);
	// Decoding builds a new dictionary, so both sides are compared as text, which makes the
	// contents decide.
	EXPECT_EQ(String(run(VSB::STR_TO_VAR, { as_text }, ce, text)), String(Variant(d)));
	// The second argument must be a real bool; the refusal table shows that an integer 1 is turned
	// down in this place.
	Variant bytes = run(VSB::VAR_TO_BYTES, { d, false }, ce, text);
	EXPECT_EQ(String(run(VSB::BYTES_TO_VAR, { bytes, false }, ce, text)), String(Variant(d)));

	// The same seed gives the same pair and leaves the shared generator alone.
	Variant a = run(VSB::MATH_RANDSEED, { 42 }, ce, text);
	Variant b = run(VSB::MATH_RANDSEED, { 42 }, ce, text);
	EXPECT_EQ(a, b);
	// Seeding with 7 restarts the sequence, so the first MATH_RAND after each seeding must match.
	// Another draw between a seeding and its MATH_RAND would shift the sequence and break the
	// comparison.
	run(VSB::MATH_SEED, { 7 }, ce, text);
	Variant first = run(VSB::MATH_RAND, {}, ce, text);
	run(VSB::MATH_SEED, { 7 }, ce, text);
	EXPECT_EQ(run(VSB::MATH_RAND, {}, ce, text), first);
	double f = run(VSB::MATH_RANDF, {}, ce, text);
	// Both ends are allowed: a draw of exactly 1.0 is a valid result.
	EXPECT_TRUE(f >= 0.0 && f <= 1.0);

	Reference *ref = memnew(Reference);
	// This reference keeps the object alive until the end of the test. Without an owner, the weak
	// reference would have nothing left to return and the raw pointer could not be compared.
	Ref<Reference> hold(ref);
	Ref<WeakRef> weak = run(VSB::OBJ_WEAKREF, { hold }, ce, text);
	ASSERT_TRUE(weak.is_valid());
	EXPECT_EQ((Object *)weak->get_ref(), (Object *)ref);
	// A freed object counts as none: no reference is made to it, and a
	// function reference names no object.
	Object *gone = memnew(Object);
	// Taken while the object still lives, so after memdelete the Variant holds an object that is
	// gone. That is not a refusal: the call below ends with CALL_OK and merely leaves the result
	// unwritten, whereas the integer 5 in the refusal table is an argument error.
	Variant freed = gone;
	memdelete(gone);
	EXPECT_EQ(run(VSB::OBJ_WEAKREF, { freed }, ce, text), Variant("untouched"));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	ErrorCapture quiet;
	Ref<FuncRef> to_freed = run(VSB::FUNC_FUNCREF, { freed, "free" }, ce, text);
	// The function reference itself is created; what is invalid is its target, so the two is_valid
	// calls ask different things.
	ASSERT_TRUE(to_freed.is_valid());
	EXPECT_FALSE(to_freed->is_valid());
}

TEST_F(VisualScriptBuiltinTest, Refusals) {
	struct Case {
		VSB::BuiltinFunc func;
		std::vector<Variant> args;
		int arg;
		Variant::Type expected;
		// A null pointer marks the rows where parsing fails; for them the text is matched by its
		// beginning only and the result is not checked.
		const char *text; // the evaluator's own text, "" for none
	};
	// arg counts from 0 and names the argument at fault, as in RANGE_LERP, where the bool at index
	// 3 is refused after three good numbers. A bool does not pass as a number. TYPE_CONVERT has
	// two kinds of refusal for its second argument: "int" is no number, so a real is expected,
	// while 27 and -1 are numbers outside the types, so an integer is expected and a text is
	// given. POSMOD refuses a zero divisor in the same way, without a text.
	const Case cases[] = {
		{ VSB::MATH_SIN, { "x" }, 0, Variant::REAL, "" },
		{ VSB::MATH_ATAN2, { 1, Variant() }, 1, Variant::REAL, "" },
		{ VSB::MATH_RANGE_LERP, { 1, 2, 3, true, 5 }, 3, Variant::REAL, "" },
		{ VSB::MATH_ABS, { false }, 0, Variant::REAL, "" },
		{ VSB::MATH_POSMOD, { 5, 0 }, 1, Variant::INT, "" },
		{ VSB::TYPE_CONVERT, { 1, 27 }, 1, Variant::INT, "Invalid type argument to convert(), use TYPE_* constants." },
		{ VSB::TYPE_CONVERT, { 1, -1 }, 1, Variant::INT, "Invalid type argument to convert(), use TYPE_* constants." },
		{ VSB::TYPE_CONVERT, { 1, "int" }, 1, Variant::REAL, "" },
		{ VSB::TEXT_ORD, { "" }, 0, Variant::STRING, "Expected a string of length 1 (a character)." },
		{ VSB::TEXT_ORD, { "ab" }, 0, Variant::STRING, "Expected a string of length 1 (a character)." },
		{ VSB::TEXT_ORD, { 65 }, 0, Variant::STRING, "" },
		{ VSB::VAR_TO_BYTES, { 1, 1 }, 1, Variant::BOOL, "" },
		{ VSB::BYTES_TO_VAR, { PoolByteArray(), false }, 0, Variant::POOL_BYTE_ARRAY, "Not enough bytes for decoding bytes, or invalid format." },
		{ VSB::OBJ_WEAKREF, { 5 }, 0, Variant::OBJECT, "" },
		{ VSB::FUNC_FUNCREF, { Variant((Object *)nullptr), 12 }, 1, Variant::STRING, "" },
		{ VSB::COLORN, { "red", "x" }, 1, Variant::REAL, "" },
		// Text never makes plain objects.
		{ VSB::STR_TO_VAR, { "Object(Node,\"name\":\"x\")" }, 0, Variant::STRING, nullptr },
		{ VSB::STR_TO_VAR, { "[1, " }, 0, Variant::STRING, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(VSB::func_name[c.func]);
		Variant::CallError ce;
		// Declared inside the loop so that each case starts with an empty text; otherwise the rows
		// expecting "" would see the message of the row before.
		String text;
		ErrorCapture quiet;
		Variant got = run(c.func, c.args, ce, text);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE);
		EXPECT_EQ(ce.arg_index, c.arg);
		EXPECT_EQ(ce.expected_type, c.expected);
		if (c.text) {
			EXPECT_EQ(text, String(c.text));
			EXPECT_EQ(got, Variant("untouched"));
		} else {
			EXPECT_TRUE(text.begins_with("Parse error at line 1: ")) << text.utf8().get_data();
		}
	}
	// Past the table nothing happens at all.
	Variant::CallError ce;
	String text;
	EXPECT_EQ(run(VSB::FUNC_MAX, {}, ce, text), Variant("untouched"));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
}

TEST_F(VisualScriptBuiltinTest, PortTableAndNames) {
	Ref<VSB> n = make<VSB>();
	// A node that was never given a function stands for sin, with one input and no place in the
	// flow.
	EXPECT_EQ(n->get_caption(), "sin");
	EXPECT_EQ(n->get_input_value_port_count(), 1);
	EXPECT_FALSE(n->has_input_sequence_port());

	struct Ports {
		VSB::BuiltinFunc func;
		int inputs;
		int outputs;
		bool sequence;
		const char *first_input;
	};
	const Ports ports[] = {
		{ VSB::MATH_RANDOMIZE, 0, 0, true, "" },
		{ VSB::MATH_SEED, 1, 0, true, "seed" }, // runs on the flow: it has no output to be pulled by
		{ VSB::MATH_RAND, 0, 1, false, "" },
		{ VSB::MATH_RANDSEED, 1, 2, false, "seed" },
		{ VSB::TEXT_PRINT, 1, 0, true, "value" },
		{ VSB::MATH_RANGE_LERP, 5, 1, false, "value" },
		{ VSB::TYPE_CONVERT, 2, 1, false, "what" },
	};
	// One node goes through all rows, so this also checks that set_func replaces the whole port
	// layout and leaves nothing from the function before.
	for (const Ports &p : ports) {
		n->set_func(p.func);
		SCOPED_TRACE(VSB::func_name[p.func]);
		EXPECT_EQ(n->get_input_value_port_count(), p.inputs);
		EXPECT_EQ(n->get_output_value_port_count(), p.outputs);
		EXPECT_EQ(n->has_input_sequence_port(), p.sequence);
		// The flow ports come as a pair: a function that is entered by the flow also passes it on
		// through one output.
		EXPECT_EQ(n->get_output_sequence_port_count(), p.sequence ? 1 : 0);
		if (p.inputs) {
			EXPECT_EQ(n->get_input_value_port_info(0).name, p.first_input);
		}
	}
	// The loop left the node on TYPE_CONVERT. This function has two outputs, and it is also the
	// value that must survive the bad numbers below.
	n->set_func(VSB::MATH_RANDSEED);
	EXPECT_EQ(n->get_output_value_port_info(1).name, "seed");
	EXPECT_EQ(n->get_output_value_port_info(0).name, "rnd");
	// 68 is the first number past the last function and -1 lies just below the first, so both
	// bounds are tried. A refused number reports once and leaves the function as it was.
	for (int bad : { 68, -1 }) {
		ErrorCapture errors;
		n->set_func(bad);
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last(), "Index p_which = " + std::to_string(bad) + " is out of bounds (FUNC_MAX = 68).");
		EXPECT_EQ(n->get_func(), VSB::MATH_RANDSEED);
	}

	EXPECT_EQ(VSB::find_func_by_name("sin"), VSB::MATH_SIN);
	EXPECT_EQ(VSB::find_func_by_name("ord"), VSB::TEXT_ORD);
	EXPECT_EQ(VSB::find_func_by_name("lerp_angle"), VSB::MATH_LERP_ANGLE);
	// Look-up is exact: a capital, a trailing space or an empty name finds nothing, and FUNC_MAX
	// is the answer for that.
	for (const char *none : { "Sin", "sin ", "" }) {
		EXPECT_EQ(VSB::find_func_by_name(none), VSB::FUNC_MAX) << none;
	}

	struct Registered {
		const char *name;
		VSB::BuiltinFunc func;
	};
	const Registered registered[] = {
		{ "functions/built_in/isnan", VSB::MATH_ISNAN },
		{ "functions/built_in/rand", VSB::MATH_RAND },
		{ "functions/built_in/random", VSB::MATH_RANDOM },
		{ "functions/built_in/randseed", VSB::MATH_RANDSEED },
		{ "functions/built_in/posmod", VSB::MATH_POSMOD },
		{ "functions/built_in/ord", VSB::TEXT_ORD },
	};
	for (const Registered &r : registered) {
		Ref<VSB> made = VisualScriptLanguage::singleton->create_node_from_name(r.name);
		// Also fails if the name makes a node of another class, because the cast to this Ref type
		// would then give null.
		ASSERT_TRUE(made.is_valid()) << r.name;
		EXPECT_EQ(made->get_func(), r.func) << r.name;
	}
	List<String> names;
	VisualScriptLanguage::singleton->get_registered_node_names(&names);
	int built_in = 0;
	for (List<String>::Element *E = names.front(); E; E = E->next()) {
		built_in += E->get().begins_with("functions/built_in/") ? 1 : 0;
		// Registered names are kept apart from function names: find_func_by_name knows "is_inf"
		// and "rand_seed", yet no registered path may end in them.
		for (const char *renamed : { "/is_nan", "/is_inf", "/randi", "/rand_range", "/rand_seed" }) {
			EXPECT_FALSE(E->get().ends_with(renamed)) << E->get().utf8().get_data();
		}
	}
	// One registered name for each function number from 0 to 67; a new function has to raise this
	// count together with FUNC_MAX.
	EXPECT_EQ(built_in, 68);
}

// Saved graphs store the function by number: the numbers keep their
// functions, names and argument counts, whatever order the core's
// catalogue lists them in.
TEST_F(VisualScriptBuiltinTest, StoredNumbersKeepTheirFunctions) {
	struct Stored {
		int number;
		const char *name;
		int args;
	};
	const Stored stored[] = {
		{ 0, "sin", 1 },
		{ 13, "floor", 1 },
		{ 24, "decimals", 1 },
		{ 28, "range_lerp", 5 },
		{ 36, "rand_seed", 1 },
		{ 43, "wrapi", 3 },
		{ 54, "char", 1 },
		{ 63, "color_named", 2 },
		{ 64, "smoothstep", 3 },
		{ 65, "posmod", 2 },
		{ 67, "ord", 1 },
	};
	for (const Stored &s : stored) {
		SCOPED_TRACE(s.name);
		// The cast starts from the bare number instead of an enum name, so moving an entry within
		// the enum makes this fail. Using the enum names here would hide such a shift.
		VSB::BuiltinFunc func = VSB::BuiltinFunc(s.number);
		EXPECT_EQ(VSB::get_func_name(func), s.name);
		EXPECT_EQ(VSB::get_func_arg_count(func), s.args);
		EXPECT_EQ(VSB::find_func_by_name(s.name), func);
	}
	// Only expressions have step_decimals.
	EXPECT_EQ(VSB::find_func_by_name("step_decimals"), VSB::FUNC_MAX);
	EXPECT_GE(Expression::find_func("step_decimals"), 0);
}

// f(s) = what rand_seed(s) gives on the node's first port: the pair whole;
// g(c) = ord(c), failing on two letters.
TEST_F(VisualScriptBuiltinTest, NodesRunInGraphs) {
	add_function("f", 1);
	Ref<VSB> pair = make<VSB>();
	pair->set_func(VSB::MATH_RANDSEED);
	int p = add("f", pair);
	int r = add("f", ret(true));
	// Only the return is on the flow. The random node has no sequence port, so it runs when the
	// return asks for its value, taking its seed from argument 0 of the function.
	vs->sequence_connect("f", 0, 0, r);
	vs->data_connect("f", 0, 0, p, 0);
	vs->data_connect("f", p, 0, r, 0);

	ScriptOwner owner(vs);
	Variant::CallError ce;
	String text;
	Array expected = run(VSB::MATH_RANDSEED, { 99 }, ce, text);
	EXPECT_EQ(call_on(owner.object, "f", { 99 }), Variant(expected));

	// Starts a new script for g. The first owner was made for the script of f, so g needs an owner
	// of its own, made after its graph is wired.
	vs.instance();
	add_function("g", 1);
	Ref<VSB> ord = make<VSB>();
	ord->set_func(VSB::TEXT_ORD);
	int o = add("g", ord);
	int r2 = add("g", ret(true));
	vs->sequence_connect("g", 0, 0, r2);
	vs->data_connect("g", 0, 0, o, 0);
	vs->data_connect("g", o, 0, r2, 0);
	ScriptOwner second(vs);
	ErrorCapture errors;
	EXPECT_EQ(call_on(second.object, "g", { "A" }), Variant(65));
	EXPECT_EQ(errors.count(), 0u);
	call_on(second.object, "g", { "AB" });
	// The evaluator's text comes first, followed by the general conversion message, which counts
	// arguments from 1: arg_index 0 is reported as argument 1.
	EXPECT_EQ(errors.last(), "Expected a string of length 1 (a character). Cannot convert argument 1 to String.");
	// The line of a report carries the id of the node that failed, here the ord node and not the
	// return that asked for it.
	EXPECT_EQ(errors.errors[0].line, o);
}


// The functions both languages compute alike give the same value and type
// (or the same refusal) through the node and through Expression, including
// the cases that rest on an exact formula.
TEST_F(VisualScriptBuiltinTest, SameAsExpressionBuiltins) {
	struct Case {
		const char *name;
		std::vector<Variant> args;
		Variant expected; // Nil: refused, expecting a real at argument refused_arg
		int refused_arg;
	};
	// lerp_angle goes the short way round: from 0 to 6 the turn is fmod(12, 6.2832) - 6, about
	// -0.283, and half of it is about -0.142 rather than 3. abs of -1.1 expects the
	// single-precision 1.1 widened back to double, which is not the double 1.1.
	const Case cases[] = {
		{ "fposmod", { -7.5, 2.0 }, 0.5, 0 },
		{ "lerp_angle", { 0, 6, 0.5 }, (std::fmod(12.0, 6.283185307179586) - 6.0) * 0.5, 0 },
		{ "deg2rad", { 180 }, 3.141592653589793, 0 },
		{ "move_toward", { 0, -10, 4 }, -4.0, 0 },
		{ "min", { 2.5, 2 }, 2.0, 0 },
		{ "max", { INT64_MAX, INT64_MIN }, INT64_MAX, 0 },
		{ "clamp", { 1.5, 2, 3 }, 2.0, 0 },
		{ "sign", { -3 }, -1, 0 },
		{ "abs", { -1.1 }, double(1.1f), 0 },
		{ "cartesian2polar", { 0, 2 }, Vector2(2, float(3.141592653589793 / 2)), 0 },
		{ "typeof", { Vector2() }, int(Variant::VECTOR2), 0 },
		{ "is_inf", { -INFINITY }, true, 0 },
		{ "max", { 1, "x" }, Variant(), 1 },
		{ "range_lerp", { 1, 2, 3, 4, Variant() }, Variant(), 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<const Variant *> argp;
		for (const Variant &a : c.args) {
			argp.push_back(&a);
		}
		Variant::CallError vs_error, expr_error;
		String vs_text, expr_text;
		Variant vs_got, expr_got;
		VSB::exec_func(VSB::find_func_by_name(c.name), argp.data(), &vs_got, vs_error, vs_text);
		Expression::exec_func(Expression::find_func(c.name), argp.data(), expr_got, expr_error, expr_text);
		// For a refused row the expected value is Nil, so this also checks that neither evaluator
		// wrote into its result, which starts as Nil.
		for (const Variant &got : { vs_got, expr_got }) {
			EXPECT_EQ(got.get_type(), c.expected.get_type());
			EXPECT_EQ(got, c.expected) << String(got).utf8().get_data();
			if (c.expected.get_type() == Variant::REAL) {
				// Equality treats -0 and +0 as the same number, so a stray minus sign has to be
				// looked for separately.
				EXPECT_FALSE(std::signbit(double(got)) && !std::signbit(double(c.expected)));
			}
		}
		for (const Variant::CallError &e : { vs_error, expr_error }) {
			EXPECT_EQ(e.error, c.expected.get_type() == Variant::NIL ? Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE : Variant::CallError::CALL_OK);
			if (e.error != Variant::CallError::CALL_OK) {
				EXPECT_EQ(e.arg_index, c.refused_arg);
				EXPECT_EQ(e.expected_type, Variant::REAL);
			}
		}
	}

	// The same seed gives the same numbers through either.
	Variant::CallError ce;
	String text;
	Variant seed = 11, vs_randf, expr_randf;
	const Variant *seed_arg[] = { &seed };
	// Seeding produces no value, so it gets a null result pointer. Each evaluator is seeded and
	// then drawn from once before the other has its turn, which puts both draws at the same place
	// in the sequence.
	VSB::exec_func(VSB::MATH_SEED, seed_arg, nullptr, ce, text);
	VSB::exec_func(VSB::MATH_RANDF, nullptr, &vs_randf, ce, text);
	Expression::exec_func(Expression::find_func("seed"), seed_arg, expr_randf, ce, text);
	Expression::exec_func(Expression::find_func("randf"), nullptr, expr_randf, ce, text);
	EXPECT_EQ(vs_randf, expr_randf);
	EXPECT_EQ(vs_randf.get_type(), Variant::REAL);
	// A remainder of -0: the visual-script function adds 0 and gives +0,
	// the expression's keeps fmod's sign.
	const Variant a = -3.0, b = 3.0;
	const Variant *ab[] = { &a, &b };
	Variant::CallError vs_error, expr_error;
	String vs_text, expr_text;
	Variant vs_got, expr_got;
	VSB::exec_func(VSB::find_func_by_name("fposmod"), ab, &vs_got, vs_error, vs_text);
	Expression::exec_func(Expression::find_func("fposmod"), ab, expr_got, expr_error, expr_text);
	// fmod(-3, 3) is -0. Only the sign bit can show the difference, as the two results compare
	// equal.
	EXPECT_FALSE(std::signbit(double(vs_got)));
	EXPECT_TRUE(std::signbit(double(expr_got)));
}

} // namespace QV_TEST_UNIT
