// The interpreter's quick paths against the generic ones they stand in for:
// every operator on pairs of values through each way the compiler writes it
// (into a temporary, straight into a local, compound, on one value twice),
// checked against Variant::evaluate; counted loops against the generic
// iteration; the loop step under a host's step budget; text appended in
// place only where it is stored back.

#include "modules/qvscript/qvscript.h"
#include "modules/qvscript/register_types.h"
#include "tests/modules/qvscript/token_dump.h"
#include "tests/support/error_capture.h"

#include "core/math/math_funcs.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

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
		// returned value), straight into a local, compound into an
		// argument, and one value on both sides in place.
		std::string src = "func temp(a, b):\n\treturn a " + o + " b\n"
								  "func local(a, b):\n\tvar c = \"held\"\n\tc = a " + o + " b\n\treturn c\n"
								  "func same(a):\n\ta = a " + o + " a\n\treturn a\n";
		if (compound) {
			src += "func compound(a, b):\n\ta " + o + "= b\n\treturn a\n";
		}
		Variant obj = instance(src);
		for (const Variant &a : values) {
			for (const Variant &b : values) {
				Variant expected;
				bool valid = true;
				Variant::evaluate(op.op, a, b, expected, valid);
				if (!valid) {
					expected = Variant();
				}
				const std::string what = text(a) + " " + o + " " + text(b);
				std::vector<const char *> forms = { "temp", "local" };
				if (compound) {
					forms.push_back("compound");
				}
				for (const char *form : forms) {
					errors.clear();
					const Variant got = call(obj, form, { a, b });
					EXPECT_TRUE(got.get_type() == expected.get_type() && (got.hash_compare(expected) || got == expected)) << form << ": " << what << " gave " << text(got) << ", not " << text(expected);
					EXPECT_EQ(errors.count() != 0, !valid) << form << ": " << what;
				}
			}
			Variant twice;
			bool valid = true;
			Variant::evaluate(op.op, a, a, twice, valid);
			if (!valid) {
				twice = Variant();
			}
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

} // namespace
