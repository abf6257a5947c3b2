// The expression node: texts evaluated through graphs (grouping, literals,
// lists, calls, members, built-ins), the first parse error and evaluation
// errors as the executor reports them, the bounds on nesting, and the
// node's inputs and ports.

#include "modules/visual_script/visual_script_expression.h"
#include "core/classes/expression.h"
#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

#include <algorithm>
#include <cmath>

namespace QV_TEST_UNIT {

class VisualScriptExpressionTest : public VisualScriptTest {
protected:
	Ref<VisualScriptExpression> expr(const String &p_text, int p_inputs = 0) {
		Ref<VisualScriptExpression> e = make<VisualScriptExpression>();
		e->set("input_count", p_inputs);
		e->set("expression", p_text);
		return e;
	}

	// f(a, b, ...) = the expression's result; the error report, if any, in r_report.
	Variant evaluate(const Ref<VisualScriptExpression> &p_expr, const std::vector<Variant> &p_args, std::string &r_report) {
		vs.instance();
		add_function("f", int(p_args.size()));
		int e = add("f", p_expr);
		int r = add("f", ret(true));
		vs->sequence_connect("f", 0, 0, r);
		for (int i = 0; i < int(p_args.size()); i++) {
			vs->data_connect("f", 0, i, e, i);
		}
		vs->data_connect("f", e, 0, r, 0);
		ScriptOwner owner(vs);
		ErrorCapture errors;
		Variant result = call_on(owner.object, "f", p_args);
		r_report = errors.last();
		return result;
	}
};

TEST_F(VisualScriptExpressionTest, Evaluates) {
	struct Case {
		const char *text;
		std::vector<Variant> args;
		Variant expected;
	};
	const Case cases[] = {
		{ "a + b", { 1, 2 }, 3 },
		{ "2 + 3 * 4", {}, 14 },
		{ "10 - 4 - 3", {}, 3 },
		{ "- 2 * 3", {}, -6 },
		{ "(2 + 3) * 4", {}, 20 },
		{ "- - a", { 5 }, 5 },
		{ "not a == b", { 1, 2 }, true },
		{ "a and not b", { true, false }, true },
		{ "~5", {}, -6 }, // accepted as a prefix
		{ "1 | 2 == 3", {}, true }, // "|" binds tighter than "=="
		{ "2.5e2", {}, 250.0 },
		{ "1e-3", {}, 0.001 },
		{ "1e3", {}, 1000.0 }, // any exponent gives the real value
		{ "1.", {}, 1.0 },
		{ "1 2", {}, 1 },
		{ "0x10", {}, 0 },
		{ "\"\\u00e9\\q\"", {}, String(L"\u00e9q") },
		{ "[1, 2,][1]", {}, 2 },
		{ "{1: 2, 1: 3,}[1]", {}, 3 },
		{ "max(a, b,)", { 2, 7 }, 7 },
		{ "sin(0) + abs(-2)", {}, 2.0 },
		{ "Vector2(3, 4).length()", {}, 5.0 },
		{ "Vector2(3, 4).y", {}, 4.0 },
		{ "\"abc\".to_upper()", {}, "ABC" },
		{ "PI > 3 and TAU > 6", {}, true },
		{ "2 in [1, 2]", {}, true },
		{ "self == self", {}, true },
		{ "Nil()", {}, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		std::string report;
		Variant got = evaluate(expr(c.text, int(c.args.size())), c.args, report);
		EXPECT_EQ(report, "");
		EXPECT_EQ(got.get_type(), c.expected.get_type()) << String(got).utf8().get_data();
		if (c.expected.get_type() == Variant::REAL) {
			EXPECT_DOUBLE_EQ(double(got), double(c.expected));
		} else {
			EXPECT_EQ(got, c.expected) << String(got).utf8().get_data();
		}
	}
}

TEST_F(VisualScriptExpressionTest, ReportsTheFirstError) {
	struct Case {
		String text;
		int inputs;
		const char *report;
	};
	const Case cases[] = {
		{ "", 0, "Expected expression." },
		{ "   ", 0, "Expected expression." },
		{ "a == not b", 2, "Unexpected two consecutive operators." },
		{ "a + !b", 2, "Unexpected two consecutive operators." },
		{ "a not b", 2, "Yet another parser bug...." },
		{ "1 #", 0, "Unexpected character." },
		{ "1 +" + String::chr(-1) + "2", 0, "Unexpected character." }, // a negative code is no blank
		{ "a = 1", 1, "Expected '='" },
		{ "\"open", 0, "Unterminated String" },
		{ "\"\\u12G4\"", 0, "Malformed hex constant in string" },
		{ "sin(1, 2)", 0, "Builtin func 'sin' expects 1 arguments." },
		{ "sin 1", 0, "Expected '('" },
		{ "int", 0, "Expected '('" },
		{ "max(,)", 0, "Expected expression." },
		{ "[1 2]", 0, "Expected ',' or ']'" },
		{ "{1 2}", 0, "Expected ':'" },
		{ "(1", 0, "Expected ')'" },
		{ "[1][0", 0, "Expected ']' at end of index." },
		{ "a.PI", 1, "Expected identifier after '.'" },
		{ "speed * 2", 0, "Invalid input identifier 'speed'. For script variables, use self (locals are for inputs)." },
		{ "-", 0, "Expected expression." },
		{ "\"x\" - 1", 0, "Invalid operands to operator -: String and int." },
		{ "Vector2(1, 2).w", 0, "Invalid index 'w' for base of type Vector2." },
		{ "[1][\"k\"]", 0, "Invalid index of type String for base of type Array." },
		{ "Vector2(\"a\", [])", 0, "Invalid arguments to construct 'Vector2'. Cannot convert argument 2 to float." },
		{ "ord(\"ab\")", 0, "Builtin Call Failed. Expected a string of length 1 (a character). Cannot convert argument 1 to String." },
		{ "[].nothing()", 0, "On call to 'nothing':" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text.utf8().get_data());
		std::vector<Variant> args(c.inputs, Variant(1));
		std::string report;
		evaluate(expr(c.text, c.inputs), args, report);
		EXPECT_EQ(report, c.report);
	}
}

// Operands left without an operator between them are a parse error that
// the engine also reports as a failed method.
TEST_F(VisualScriptExpressionTest, OperandsWithoutOperatorAreReported) {
	for (const char *text : { "a not b", "a ~ b" }) {
		SCOPED_TRACE(text);
		ErrorCapture errors;
		EXPECT_EQ(expr(text, 2)->compile_error(), "Yet another parser bug....");
		EXPECT_EQ(errors.last(), "Method failed. Returning: __null");
	}
}

// Text from files is bounded where the stack is: every depth the thread's
// stack holds compiles and runs, and a depth past it is refused (by the
// parse for nesting, by evaluation for a deep tree) instead of overflowing.
TEST_F(VisualScriptExpressionTest, BoundsNestingAndLength) {
	auto repeat = [](const char *p_piece, int p_count) {
		String text;
		for (int i = 0; i < p_count; i++) {
			text += p_piece;
		}
		return text;
	};
	const String too_deep = "Expression nested too deeply.";
	struct DepthCase {
		const char *label;
		String text;
		Variant expected;
		String report;
	};
	const DepthCase depth_cases[] = {
		{ "300 parentheses", repeat("(", 300) + "1" + repeat(")", 300), 1, "" },
		{ "1101-term sum", "1" + repeat("+1", 1100), 1101, "" },
		{ "3000 prefixes", repeat("-", 3000) + "1", 1, "" },
		{ "200000 parentheses", repeat("(", 200000) + "1", Variant(), too_deep },
		{ "200000-term sum", "1" + repeat("+1", 199999), Variant(), too_deep },
		{ "200000 prefixes", repeat("-", 200000) + "1", Variant(), too_deep },
	};
	for (const DepthCase &c : depth_cases) {
		SCOPED_TRACE(c.label);
		std::string report;
		EXPECT_EQ(evaluate(expr(c.text), {}, report), c.expected);
		EXPECT_EQ(report, std::string(c.report.utf8().get_data()));
	}
	struct Case {
		const char *label;
		int groups, factors; // groups of 1*1*... joined by "+"
		int expected;
	};
	const Case cases[] = {
		{ "600 terms, 599 deep", 600, 1, 600 },
		{ "2959 entries, under 80 deep", 40, 37, 40 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		String text;
		for (int g = 0; g < c.groups; g++) {
			text += g ? "+1" : "1";
			for (int f = 1; f < c.factors; f++) {
				text += "*1";
			}
		}
		std::string report;
		EXPECT_EQ(evaluate(expr(text), {}, report), Variant(c.expected));
		EXPECT_EQ(report, "");
	}
	String fine = "1";
	for (int i = 0; i < 200; i++) {
		fine += "+1";
	}
	std::string report;
	EXPECT_EQ(evaluate(expr(fine), {}, report), Variant(201));
}

TEST_F(VisualScriptExpressionTest, InputsAndPorts) {
	Ref<VisualScriptExpression> e = make<VisualScriptExpression>();
	e->set("out_type", Variant::INT);
	e->set("input_count", 3);
	EXPECT_EQ(e->get_input_value_port_count(), 3);
	EXPECT_EQ(e->get_input_value_port_info(2).name, "c");
	EXPECT_EQ(e->get_input_value_port_info(2).type, Variant::INT);
	e->set("input_1/type", Variant::REAL);
	e->set("input_count", 2);
	e->set("input_count", 4);
	EXPECT_EQ(e->get_input_value_port_info(3).name, "d");
	EXPECT_EQ(e->get_input_value_port_info(3).type, Variant::REAL);
	EXPECT_EQ(e->get("input_3/name"), Variant("d"));
	{
		ErrorCapture errors;
		bool valid = true;
		e->get("input_9/name", &valid);
		EXPECT_FALSE(valid);
		// Counts from files are bounded; past the bound the setting is
		// reported, the inputs stay, and it still counts as handled.
		valid = false;
		e->set("input_count", (1 << 24) + 1, &valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(e->get_input_value_port_count(), 4);
		EXPECT_EQ(errors.last(), "An input count cannot be more than 16777216 (got 16777217).");
		// A negative count is refused by the list; the setting is still handled.
		errors.clear();
		valid = false;
		e->set("input_count", -1, &valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(e->get_input_value_port_count(), 4);
		EXPECT_EQ(errors.last(), "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	}
	EXPECT_EQ(e->get_output_value_port_info(0).name, "result");
	EXPECT_FALSE(e->has_input_sequence_port());
	e->set("sequenced", true);
	EXPECT_TRUE(e->has_input_sequence_port());
	EXPECT_EQ(e->get_output_sequence_port_count(), 1);

	List<PropertyInfo> props;
	e->get_property_list(&props);
	std::vector<std::string> names;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		names.push_back(E->get().name.utf8().get_data());
	}
	size_t first = std::find(names.begin(), names.end(), "expression") - names.begin();
	ASSERT_LE(first + 12, names.size());
	std::vector<std::string> own(names.begin() + first, names.begin() + first + 12);
	EXPECT_EQ(own, (std::vector<std::string>{ "expression", "out_type", "input_count", "sequenced", "input_0/type", "input_0/name", "input_1/type", "input_1/name", "input_2/type", "input_2/name", "input_3/type", "input_3/name" }));

	// A node made by name starts empty and fails with the parse error.
	Ref<VisualScriptExpression> made = VisualScriptLanguage::singleton->create_node_from_name("operators/expression");
	ASSERT_TRUE(made.is_valid());
	EXPECT_EQ(made->compile_error(), "Expected expression.");
}

// Any count up to the bound of the port lists is kept, whatever the editor's
// range, so a stored node with many inputs loads with all of them.
TEST_F(VisualScriptExpressionTest, InputCountsUpToTheBoundAreKept) {
	struct Case {
		int count;
		int kept; // the inputs afterwards (the node starts with 4)
	};
	const Case cases[] = { { 64, 64 }, { 65, 65 }, { 65536, 65536 }, { 70000, 70000 }, { (1 << 24) + 1, 4 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.count);
		Ref<VisualScriptExpression> e = expr("a", 4);
		ErrorCapture errors;
		bool valid = false;
		e->set("input_count", c.count, &valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(e->get_input_value_port_count(), c.kept);
		EXPECT_EQ(int(e->get("input_count")), c.kept);
		EXPECT_EQ(errors.count(), c.kept == c.count ? 0u : 1u);
	}

	// The 65th input runs through a graph like the first.
	Ref<VisualScriptExpression> e = expr("", 65);
	bool valid = false;
	e->set("input_64/name", "last", &valid);
	EXPECT_TRUE(valid);
	e->set("expression", "last * 2 + a");
	std::vector<Variant> args(65, Variant(0));
	args[0] = 1;
	args[64] = 21;
	std::string report;
	EXPECT_EQ(evaluate(e, args, report), Variant(43));
	EXPECT_EQ(report, "");

	// Copied setting by setting in listing order, as a loader does.
	Ref<VisualScriptExpression> copy = make<VisualScriptExpression>();
	List<PropertyInfo> props;
	e->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			copy->set(E->get().name, e->get(E->get().name));
		}
	}
	EXPECT_EQ(copy->get_input_value_port_count(), 65);
	EXPECT_EQ(copy->get("input_64/name"), Variant("last"));
}


// Where the node reads its text differently from Expression, which shares
// its reader: the node's own literals stay as they always were.
TEST_F(VisualScriptExpressionTest, ReadsItsOwnDialect) {
	struct Case {
		const char *text;
		Variant node_value; // Nil: refused with node_error
		const char *node_error;
		Variant expression_value;
	};
	const Case cases[] = {
		{ "2147483648", 2147483647, "", int64_t(2147483648LL) },
		{ "2e3", 2000.0, "", 2000 },
		{ "'a'", Variant(), "Unexpected character.", "a" },
		{ "$0", Variant(), "Unexpected character.", 5 },
		{ ".5", Variant(), "Expected expression.", 0.5 },
		{ "1 2", 1, "", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture quiet; // the node's reader reports a literal past 32 bits
		Ref<VisualScriptExpression> e = expr(c.text, 1);
		EXPECT_EQ(e->compile_error(), String(c.node_error));
		if (c.node_value.get_type() != Variant::NIL) {
			std::string report;
			Variant got = evaluate(e, { 5 }, report);
			EXPECT_EQ(got.get_type(), c.node_value.get_type());
			EXPECT_EQ(got, c.node_value);
		}

		Ref<Expression> core_expr;
		core_expr.instance();
		ASSERT_EQ(core_expr->parse(c.text), OK);
		Array inputs;
		inputs.push_back(5);
		Variant value = core_expr->execute(inputs, nullptr, false);
		EXPECT_EQ(value.get_type(), c.expression_value.get_type());
		EXPECT_EQ(value, c.expression_value);
	}
}


// The node and Expression fold operator lists the same way: priorities,
// left grouping among equals and runs of prefix operators.
TEST_F(VisualScriptExpressionTest, GroupsOperatorsAsExpressionDoes) {
	struct Case {
		const char *text;
		Variant expected;
	};
	const Case cases[] = {
		{ "~ - 1", 0 },
		{ "- ~ 1", 2 },
		{ "not not 1 == 1", true },
		{ "2 * - 3 + 1", -5 },
		{ "1 - 2 - 3 * 4 / 2 % 5", -2 },
		{ "- 2 * 3 - - 4", -2 },
		{ "1 + 2 in [3]", true },
		{ "true or false and false", true },
		{ "~ ~ 5 & 3 | 8 ^ 1", 9 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		std::string report;
		Variant got = evaluate(expr(c.text), {}, report);
		EXPECT_EQ(report, "");
		EXPECT_EQ(got, c.expected);

		Ref<Expression> core_expr;
		core_expr.instance();
		ASSERT_EQ(core_expr->parse(c.text), OK);
		EXPECT_EQ(core_expr->execute(Array(), nullptr, false), c.expected);
	}
}

} // namespace QV_TEST_UNIT
