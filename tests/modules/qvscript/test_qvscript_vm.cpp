// The interpreter's quick paths against the generic ones they stand in for:
// every operator on pairs of values through each way the compiler writes it
// (into a temporary, stored in a local, compound, on one value twice),
// checked against Variant::evaluate, failures unreported; counted loops against the generic
// iteration; the loop step and script calls under a host's step budget, and
// the levels script calls count; text appended in
// place only where it is stored back; a[i][j] read in one step against two
// reads; member variables of script objects read and written by name
// against the instance's own get and set; vectors made of numbers against
// the generic constructor; one function run on two threads at once, its
// call sites' caches refilled by both.

#include "modules/qvscript/qvscript.h"
#include "modules/qvscript/register_types.h"
#include "tests/modules/qvscript/token_dump.h"
#include "tests/support/error_capture.h"

#include "core/math/math_funcs.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

class QVScriptVMTest : public testing::Test {
protected:
	static void SetUpTestSuite() {
		register_qvscript_types();
		ScriptServer::init_languages();
	}
	static void TearDownTestSuite() { unregister_qvscript_types(); }

	// An instance of a script of p_source (asserts that it compiles).
	Variant instance(const std::string &p_source) {
		Ref<QVScript> script;
		script.instance();
		script->set_source_code(qv_string("extends Reference\n" + p_source));
		EXPECT_EQ(script->reload(), OK) << p_source;
		Variant::CallError ce;
		return script->_new(nullptr, 0, ce);
	}

	static Variant call(const Variant &p_obj, const char *p_method, std::vector<Variant> p_args) {
		std::vector<const Variant *> args;
		for (const Variant &a : p_args) {
			args.push_back(&a);
		}
		Variant::CallError ce;
		Object *o = p_obj;
		Variant r = o->call(p_method, args.data(), int(args.size()), ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
		return r;
	}
};

std::string text(const Variant &p_v) {
	return qv_utf8(Variant::get_type_name(p_v.get_type()) + " " + p_v.operator String());
}

TEST_F(QVScriptVMTest, OperatorsAnswerAsTheGenericOperator) {
	const struct {
		const char *text;
		Variant::Operator op;
	} ops[] = {
		{ "+", Variant::OP_ADD },
		{ "-", Variant::OP_SUBTRACT },
		{ "*", Variant::OP_MULTIPLY },
		{ "/", Variant::OP_DIVIDE },
		{ "%", Variant::OP_MODULE },
		{ "==", Variant::OP_EQUAL },
		{ "!=", Variant::OP_NOT_EQUAL },
		{ "<", Variant::OP_LESS },
		{ "<=", Variant::OP_LESS_EQUAL },
		{ ">", Variant::OP_GREATER },
		{ ">=", Variant::OP_GREATER_EQUAL },
		{ "&", Variant::OP_BIT_AND },
		{ "<<", Variant::OP_SHIFT_LEFT },
	};
	Array one;
	one.push_back(1);
	const std::vector<Variant> values = { 7, -7, 3, 0, -1, int64_t(INT64_MAX), int64_t(INT64_MIN), 3.0, 2.5, -0.0, Math_NAN, Math_INF,
		String("ab"), String("c"), true, Variant(), Vector2(1, 2), one };
	ErrorCapture errors;
	for (const auto &op : ops) {
		const std::string o = op.text;
		const bool compound = o != "==" && o != "!=" && o != "<" && o != "<=" && o != ">" && o != ">=";
		// Each form the compiler writes differently: into a temporary (the
		// returned value), stored in a local, compound into an argument,
		// and one value on both sides.
		std::string src = "func temp(a, b):\n\treturn a " + o + " b\n"
								  "func local(a, b):\n\tvar c = \"held\"\n\tc = a " + o + " b\n\treturn c\n"
								  "func same(a):\n\ta = a " + o + " a\n\treturn a\n";
		if (compound) {
			src += "func compound(a, b):\n\ta " + o + "= b\n\treturn a\n";
		} else {
			// A comparison tested by an if or a while is never stored.
			src += "func test_if(a, b):\n\tif a " + o + " b:\n\t\treturn true\n\treturn false\n"
				   "func test_while(a, b):\n\tvar n = 0\n\twhile a " + o + " b:\n\t\tn += 1\n\t\tif n == 2:\n\t\t\tbreak\n\treturn n == 2\n";
		}
		Variant obj = instance(src);
		for (const Variant &a : values) {
			for (const Variant &b : values) {
				// What the operator leaves in a fresh destination: each form
				// computes into a temporary its call has not used before,
				// and a failure leaves it as the operator left it.
				Variant expected;
				bool valid = true;
				Variant::evaluate(op.op, a, b, expected, valid);
				const std::string what = text(a) + " " + o + " " + text(b);
				std::vector<const char *> forms = { "temp", "local" };
				if (compound) {
					forms.push_back("compound");
				}
				for (const char *form : forms) {
					errors.clear();
					const Variant got = call(obj, form, { a, b });
					EXPECT_TRUE(got.get_type() == expected.get_type() && (got.hash_compare(expected) || got == expected)) << form << ": " << what << " gave " << text(got) << ", not " << text(expected);
					EXPECT_EQ(errors.count(), 0u) << form << ": " << what << ": " << errors.last();
				}
				if (!compound) {
					for (const char *form : { "test_if", "test_while" }) {
						errors.clear();
						EXPECT_EQ(bool(call(obj, form, { a, b })), expected.booleanize()) << form << ": " << what;
						EXPECT_EQ(errors.count(), 0u) << form << ": " << what << ": " << errors.last();
					}
				}
			}
			Variant twice;
			bool valid = true;
			Variant::evaluate(op.op, a, a, twice, valid);
			const Variant got = call(obj, "same", { a });
			EXPECT_TRUE(got.get_type() == twice.get_type() && (got.hash_compare(twice) || got == twice)) << "same: " << text(a) << " " << o << " itself gave " << text(got) << ", not " << text(twice);
		}
	}
}

// The values the generic iteration gives for p_container, at most p_limit.
Array generic_walk(const Variant &p_container, int p_limit = 100) {
	Array out;
	Variant counter;
	bool valid = true;
	if (!p_container.iter_init(counter, valid)) {
		return out;
	}
	do {
		out.push_back(p_container.iter_get(counter, valid));
	} while (out.size() < p_limit && p_container.iter_next(counter, valid));
	return out;
}

TEST_F(QVScriptVMTest, CountedLoopsVisitWhatTheGenericIterationVisits) {
	Variant obj = instance(
			"func walk(c):\n\tvar out = []\n\tfor i in c:\n\t\tout.append(i)\n\t\tif out.size() == 100:\n\t\t\tbreak\n\treturn out\n"
			"func range2(a, b):\n\tvar out = []\n\tfor i in range(a, b):\n\t\tout.append(i)\n\t\tif out.size() == 100:\n\t\t\tbreak\n\treturn out\n"
			"func range3(a, b, s):\n\tvar out = []\n\tfor i in range(a, b, s):\n\t\tout.append(i)\n\t\tif out.size() == 100:\n\t\t\tbreak\n\treturn out\n");
	const std::vector<Variant> containers = { 0, 5, -3, 2.5, Vector2(2, 5), Vector2(5, 2), Vector2(-2.7, 3.2), Vector2(3, 3),
		Vector3(0, 10, 3), Vector3(5, 2, -1), Vector3(1, 10, 0), Vector3(10, 1, 3), Vector3(2, 2, 1), Vector3(-5, 5, 2.9),
		Vector3(0, 4, 1), Vector3(8, -8, -5) };
	for (const Variant &c : containers) {
		const Array expected = generic_walk(c);
		EXPECT_EQ(qv_utf8(Variant(call(obj, "walk", { c })).operator String()), qv_utf8(Variant(expected).operator String())) << text(c);
		if (c.get_type() == Variant::VECTOR2) {
			const Vector2 v = c;
			EXPECT_EQ(qv_utf8(Variant(call(obj, "range2", { double(v.x), double(v.y) })).operator String()), qv_utf8(Variant(expected).operator String())) << text(c);
		} else if (c.get_type() == Variant::VECTOR3) {
			const Vector3 v = c;
			EXPECT_EQ(qv_utf8(Variant(call(obj, "range3", { double(v.x), double(v.y), double(v.z) })).operator String()), qv_utf8(Variant(expected).operator String())) << text(c);
		}
	}
}

TEST_F(QVScriptVMTest, AStepBudgetEndsACountedLoop) {
	Variant obj = instance(
			"var turns = 0\n"
			"func spin():\n\tfor i in range(9223372036854775807):\n\t\tturns += 1\n\treturn turns\n"
			"func spin_array():\n\tvar a = [1, 2, 3]\n\twhile true:\n\t\tfor x in a:\n\t\t\tturns += 1\n");
	for (const char *method : { "spin", "spin_array" }) {
		Object *o = obj;
		o->set("turns", 0);
		QVScriptLanguage::step_budget = 1000;
		call(obj, method, {});
		QVScriptLanguage::step_budget = -1;
		const int turns = o->get("turns");
		EXPECT_GT(turns, 100) << method;
		EXPECT_LE(turns, 1000) << method;
	}
}

// Calls from script to script run in the interpreter's own loop: each one
// still takes a step of the budget, and takes a frame that its return gives
// back, so a recursion that does not end stops at the same level on every
// run.
TEST_F(QVScriptVMTest, ScriptCallsTakeStepsAndLevelsTheirReturnsGiveBack) {
	Variant obj = instance(
			"var calls = 0\n"
			"func deep(n):\n\tcalls += 1\n\treturn deep(n + 1)\n"
			"func wide(n):\n\tcalls += 1\n\tif n < 2:\n\t\treturn n\n\treturn wide(n - 1) + wide(n - 2)\n");
	Object *o = obj;
	for (const char *method : { "deep", "wide" }) {
		o->set("calls", 0);
		QVScriptLanguage::step_budget = 300;
		call(obj, method, { 40 });
		QVScriptLanguage::step_budget = -1;
		EXPECT_EQ(int(o->get("calls")), 300) << method;
		EXPECT_EQ(QVScriptLanguage::call_depth, 0) << method;
	}
	// Without a budget the memory for frames stops the recursion, far past
	// a thousand levels; at the same level twice, as nothing of the first
	// run's frames is left. The report names the levels that ran.
	int first_run_calls = 0;
	for (int run = 0; run < 2; run++) {
		ErrorCapture errors;
		o->set("calls", 0);
		call(obj, "deep", { 0 });
		const int calls = o->get("calls");
		EXPECT_GT(calls, 100000) << run;
		if (run == 0) {
			first_run_calls = calls;
		}
		EXPECT_EQ(calls, first_run_calls) << run;
		EXPECT_EQ(QVScriptLanguage::call_depth, 0) << run;
		ASSERT_EQ(errors.count(), 1u) << run;
		EXPECT_EQ(errors.errors[0].function, "deep");
		EXPECT_EQ(errors.last(), "Stack overflow (stack size: " + std::to_string(calls) + "). Check for infinite recursion in your script.");
	}
	// A fib of 20 the long way, after all of that.
	EXPECT_EQ(int(call(obj, "wide", { 20 })), 6765);
}

TEST_F(QVScriptVMTest, TextIsAppendedInPlaceOnlyWhereItIsStoredBack) {
	Variant obj = instance(
			"var m = \"m\"\n"
			"func sum_into_other(s, t):\n\tvar u = \"\"\n\tu = s + t\n\treturn [s, t, u]\n"
			"func sum_into_new(s, t):\n\tvar u = s + t\n\treturn [s, t, u]\n"
			"func append_copy(s):\n\tvar u = s\n\tu += \"x\"\n\tu = u + \"y\"\n\treturn [s, u]\n"
			"func append_itself(s):\n\ts += s\n\ts = s + s\n\treturn s\n"
			"func append_member(t):\n\tvar before = m\n\tm += t\n\tm = m + t\n\treturn [before, m]\n");
	EXPECT_EQ(qv_utf8(call(obj, "sum_into_other", { String("ab"), String("c") }).operator String()), "[ab, c, abc]");
	EXPECT_EQ(qv_utf8(call(obj, "sum_into_new", { String("ab"), String("c") }).operator String()), "[ab, c, abc]");
	EXPECT_EQ(qv_utf8(call(obj, "append_copy", { String("s") }).operator String()), "[s, sxy]");
	EXPECT_EQ(qv_utf8(call(obj, "append_itself", { String("ab") }).operator String()), "abababab");
	EXPECT_EQ(qv_utf8(call(obj, "append_member", { String("t") }).operator String()), "[m, mtt]");
}

TEST_F(QVScriptVMTest, DoubleIndexReadsAsTwoReads) {
	Variant obj = instance(
			"func fused(a, i, j):\n\treturn a[i][j]\n"
			"func apart(a, i, j):\n\tvar row = a[i]\n\treturn row[j]\n"
			"func made(i, j):\n\treturn [[1, 2], {\"k\": 3}][i][j]\n"
			"func made_apart(i, j):\n\tvar all = [[1, 2], {\"k\": 3}]\n\tvar row = all[i]\n\treturn row[j]\n");
	Array row0, row1, grid;
	row0.push_back(1);
	row0.push_back(2.5);
	row1.push_back(String("x"));
	Dictionary d;
	d["k"] = row0;
	d[1] = String("text");
	grid.push_back(row0);
	grid.push_back(row1);
	grid.push_back(d);
	grid.push_back(7);
	const std::vector<Variant> containers = { grid, d, String("abc"), 5 };
	const std::vector<Variant> indices = { 0, 1, 2, 3, -1, -4, 9, 1.5, String("k"), Variant() };
	ErrorCapture errors;
	for (const Variant &c : containers) {
		for (const Variant &i : indices) {
			for (const Variant &j : indices) {
				const std::string what = text(c) + "[" + text(i) + "][" + text(j) + "]";
				errors.clear();
				const Variant apart = call(obj, "apart", { c, i, j });
				const size_t apart_reports = errors.count();
				errors.clear();
				const Variant fused = call(obj, "fused", { c, i, j });
				EXPECT_EQ(text(fused), text(apart)) << what;
				EXPECT_EQ(errors.count(), apart_reports) << what;
			}
		}
	}
	for (const Variant &i : indices) {
		for (const Variant &j : indices) {
			EXPECT_EQ(text(call(obj, "made", { i, j })), text(call(obj, "made_apart", { i, j }))) << text(i) << " " << text(j);
		}
	}
}

TEST_F(QVScriptVMTest, MembersByNameReadAndWriteAsTheInstanceDoes) {
	Variant obj = instance(
			"class Base:\n\tvar inherited = 1\n"
			"class Thing extends Base:\n"
			"\tvar plain = 2\n\tvar typed: int = 3\n\tvar shown = 4 setget set_shown, get_shown\n"
			"\tfunc set_shown(v):\n\t\tshown = v * 10\n\tfunc get_shown():\n\t\treturn shown + 1\n"
			"func make():\n\treturn Thing.new()\n"
			"func read(o, which):\n"
			"\tmatch which:\n\t\t0:\n\t\t\treturn o.inherited\n\t\t1:\n\t\t\treturn o.plain\n\t\t2:\n\t\t\treturn o.typed\n\t\t3:\n\t\t\treturn o.shown\n\t\t4:\n\t\t\treturn o.missing\n"
			"func write(o, which, v):\n"
			"\tmatch which:\n\t\t0:\n\t\t\to.inherited = v\n\t\t1:\n\t\t\to.plain = v\n\t\t2:\n\t\t\to.typed = v\n\t\t3:\n\t\t\to.shown = v\n\t\t4:\n\t\t\to.missing = v\n"
			"func of_new():\n\treturn make().plain\n");
	const char *names[] = { "inherited", "plain", "typed", "shown", "missing" };
	const std::vector<Variant> values = { 5, 2.75, String("s"), Variant() };
	ErrorCapture errors;
	for (int which = 0; which < 5; which++) {
		for (const Variant &v : values) {
			// The same write by the engine's generic set on a twin object.
			Variant ours = call(obj, "make", {});
			Variant twin = call(obj, "make", {});
			errors.clear();
			call(obj, "write", { ours, which, v });
			const size_t write_reports = errors.count();
			errors.clear();
			// A refused set is not reported: the reports are the generic
			// set's own, if any.
			bool valid = true;
			twin.set_named(names[which], v, &valid);
			EXPECT_EQ(write_reports, errors.count()) << names[which] << " = " << text(v);
			for (int read = 0; read < 5; read++) {
				errors.clear();
				const Variant got = call(obj, "read", { ours, read });
				const size_t read_reports = errors.count();
				errors.clear();
				valid = true;
				const Variant expected = twin.get_named(names[read], &valid);
				EXPECT_EQ(text(got), valid ? text(expected) : text(Variant())) << names[read] << " after " << names[which] << " = " << text(v);
				EXPECT_EQ(read_reports, errors.count()) << names[read] << " after " << names[which] << " = " << text(v);
			}
		}
	}
	// The only count of the object is the temporary the member is read from.
	EXPECT_EQ(int(call(obj, "of_new", {})), 2);
}

TEST_F(QVScriptVMTest, ANamedReadFollowsAReloadedScript) {
	Ref<QVScript> target;
	target.instance();
	target->set_source_code("extends Reference\nvar a = 1\nvar b = 2\n");
	ASSERT_EQ(target->reload(), OK);
	Variant::CallError ce;
	Variant o = target->_new(nullptr, 0, ce);
	Variant reader = instance("func a_of(o):\n\treturn o.a\nfunc set_a(o, v):\n\to.a = v\n");
	EXPECT_EQ(int(call(reader, "a_of", { o })), 1);
	call(reader, "set_a", { o, 10 });
	EXPECT_EQ(int(call(reader, "a_of", { o })), 10);
	// The members move: the read and write sites must find a by name again.
	target->set_source_code("extends Reference\nvar b = 2\nvar c = 3\nvar a = 1\n");
	ASSERT_EQ(target->reload(true), OK);
	EXPECT_EQ(int(call(reader, "a_of", { o })), 10);
	call(reader, "set_a", { o, 20 });
	EXPECT_EQ(int(Object::cast_to<Object>(o)->get("a")), 20);
	EXPECT_EQ(int(Object::cast_to<Object>(o)->get("b")), 2);
}

TEST_F(QVScriptVMTest, VectorsOfNumbersAsTheGenericConstructor) {
	Variant obj = instance("func v2(a, b):\n\treturn Vector2(a, b)\nfunc v3(a, b, c):\n\treturn Vector3(a, b, c)\n");
	const std::vector<Variant> parts = { 3, -7, int64_t(9007199254740993), int64_t(INT64_MIN), 2.5, 1e300, Math_NAN, String("4"), true, Variant() };
	ErrorCapture errors;
	for (const Variant &a : parts) {
		for (const Variant &b : parts) {
			const Variant *args2[] = { &a, &b };
			Variant::CallError ce;
			Variant expected = Variant::construct(Variant::VECTOR2, args2, 2, ce, true);
			if (ce.error != Variant::CallError::CALL_OK) {
				expected = Variant();
			}
			EXPECT_EQ(text(call(obj, "v2", { a, b })), text(expected)) << text(a) << ", " << text(b);
			const Variant *args3[] = { &a, &b, &a };
			expected = Variant::construct(Variant::VECTOR3, args3, 3, ce, true);
			if (ce.error != Variant::CallError::CALL_OK) {
				expected = Variant();
			}
			EXPECT_EQ(text(call(obj, "v3", { a, b, a })), text(expected)) << text(a) << ", " << text(b);
		}
	}
}

// Bools, ints and floats made of one another, by construction, by a store
// into a typed local and by a cast, against the generic constructor.
TEST_F(QVScriptVMTest, NumberConversionsAsTheGenericConstructor) {
	Variant obj = instance(
			"func make_bool(a):\n\treturn bool(a)\nfunc make_int(a):\n\treturn int(a)\nfunc make_float(a):\n\treturn float(a)\n"
			"func store_int(a):\n\tvar x: int = 0\n\tx = a\n\treturn x\nfunc store_float(a):\n\tvar x: float = 0.0\n\tx = a\n\treturn x\n"
			"func cast_bool(a):\n\treturn a as bool\nfunc cast_int(a):\n\treturn a as int\nfunc cast_float(a):\n\treturn a as float\n");
	const std::vector<Variant> values = { 0, 7, -7, int64_t(INT64_MAX), int64_t(INT64_MIN), int64_t(16777217), int64_t(9007199254740993),
		0.0, -0.0, 2.5, -2.5, 0.1, 1e300, -1e300, 9.3e18, Math_NAN, Math_INF, true, false, String("4"), Variant() };
	const struct {
		const char *function;
		Variant::Type type;
	} forms[] = {
		{ "make_bool", Variant::BOOL }, { "make_int", Variant::INT }, { "make_float", Variant::REAL },
		{ "store_int", Variant::INT }, { "store_float", Variant::REAL },
		{ "cast_bool", Variant::BOOL }, { "cast_int", Variant::INT }, { "cast_float", Variant::REAL },
	};
	ErrorCapture errors;
	for (const auto &form : forms) {
		for (const Variant &v : values) {
			const Variant *args[] = { &v };
			Variant::CallError ce;
			Variant expected = Variant::construct(form.type, args, 1, ce, true);
			const bool stored = std::string(form.function).rfind("store", 0) == 0;
			if (stored && v.get_type() == form.type) {
				expected = v;
			}
			const Variant got = call(obj, form.function, { v });
			EXPECT_TRUE(got.get_type() == expected.get_type() && got.hash_compare(expected) && std::signbit(double(got)) == std::signbit(double(expected))) << form.function << "(" << text(v) << ") gave " << text(got) << ", not " << text(expected);
		}
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// Every call site of run() meets values of two kinds in turn, so each
// refills its cache on every pass, on both threads at once: a method of the
// same name on scripts whose members lie differently (through the general
// call and through a self call of their shared base), a member behind a
// setter in one of them and plain in the other, a built-in method on a
// String and on an Array (their thunks take different argument counts), and
// an append on an Array and on a string array whose result is kept. A
// reader that took the key of one fill with the value of another would run
// one script's code on the other's members, skip the setter, or run a thunk
// on a value of another type.
TEST_F(QVScriptVMTest, CallSiteCachesRefilledByTwoThreadsAtOnce) {
	Variant driver = instance(
			"class Base:\n"
			"\tfunc value():\n\t\treturn 0\n"
			"\tfunc twice():\n\t\treturn value() + value()\n"
			"class A extends Base:\n"
			"\tvar x = 1\n"
			"\tfunc value():\n\t\treturn x\n"
			"class B extends Base:\n"
			"\tvar pad = \"pad\"\n\tvar y = 1000\n\tvar x = 1 setget set_x\n\tvar sets = 0\n"
			"\tfunc set_x(v):\n\t\tsets += 1\n\t\tx = v\n"
			"\tfunc value():\n\t\treturn y + x\n"
			"func make_a():\n\treturn A.new()\n"
			"func make_b():\n\treturn B.new()\n"
			"func run(a, b, n):\n"
			"\tvar total = 0\n\tvar texts = [\"banana\", [\"a\", 1, \"a\"]]\n"
			"\tvar list = []\n\tvar strings = PoolStringArray()\n\tvar kept = 0\n"
			"\tfor i in range(n):\n"
			"\t\tvar o = a if i % 2 == 0 else b\n"
			"\t\ttotal += o.value()\n"
			"\t\ttotal += o.twice()\n"
			"\t\to.x = o.x + 1\n"
			"\t\ttotal += texts[i % 2].count(\"a\")\n"
			"\t\tvar into = list if i % 2 == 0 else strings\n"
			"\t\tvar r = into.append(\"s\")\n"
			"\t\tif i % 2:\n\t\t\tstrings = into\n"
			"\t\tif r == null:\n\t\t\tkept += 1\n"
			"\treturn [total, a.x, b.x, b.sets, list.size(), strings.size(), kept]\n");
	const int n = 200; // even: each kind of value n / 2 times
	// Each pass adds o.value() * 3 (value, and twice its value in twice()),
	// then increments x; a's value is x, b's is 1000 + x, and both x start
	// at 1: a contributes 3 * (1 + ... + n/2), b the same plus 3000 a pass.
	// count("a") is 3 on "banana" and 2 on the array.
	const int64_t half = n / 2;
	const int64_t total = 3 * half * (half + 1) + 3000 * half + 3 * half + 2 * half;
	const std::string expected = "[" + std::to_string(total) + ", " + std::to_string(half + 1) + ", " + std::to_string(half + 1) + ", " +
			std::to_string(half) + ", " + std::to_string(half) + ", " + std::to_string(half) + ", " + std::to_string(n) + "]";
	struct Run {
		Variant a, b, result;
	};
	Run runs[2];
	for (Run &r : runs) {
		r.a = call(driver, "make_a", {});
		r.b = call(driver, "make_b", {});
	}
	std::thread other([&] { runs[1].result = call(driver, "run", { runs[1].a, runs[1].b, n }); });
	runs[0].result = call(driver, "run", { runs[0].a, runs[0].b, n });
	other.join();
	for (const Run &r : runs) {
		EXPECT_EQ(qv_utf8(r.result.operator String()), expected);
	}
}

} // namespace QV_TEST_UNIT
