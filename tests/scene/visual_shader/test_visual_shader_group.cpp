// Group nodes' port descriptions ("id,type,name;" per port): inserting and
// removing ports renumbers the entries in place, renames and retypes are
// checked, malformed text is reported and read up to the damage; and the
// expression nodes built on them replace port names by variables only
// between separators.

#include "scene/visual_shader/visual_shader_expression.h"
#include "tests/scene/visual_shader/visual_shader_fixture.h"

namespace QV_TEST_UNIT {

namespace {

typedef VisualShaderNode VSN;

class VisualShaderGroup : public VisualShaderFixture {};

Ref<VisualShaderNodeGroupBase> group_with_inputs(const char *p_inputs) {
	Ref<VisualShaderNodeGroupBase> g = memnew(VisualShaderNodeGroupBase);
	g->set_inputs(p_inputs);
	return g;
}

TEST_F(VisualShaderGroup, AddingAndRemovingPortsRenumbersTheDescription) {
	const std::string eleven = "0,0,a;1,0,b;2,0,c;3,0,d;4,0,e;5,0,f;6,0,g;7,0,h;8,0,i;9,0,j;10,0,k;";
	struct Case {
		std::string before;
		int add_id; // -2: remove remove_id instead
		int remove_id;
		const char *after;
		int count;
	};
	const Case cases[] = {
		{ "", 0, 0, "0,1,uv;", 1 },
		{ "0,0,a;1,0,b;", 1, 0, "0,0,a;1,2,uv;2,0,b;", 3 },
		{ "0,0,a;1,0,b;", 7, 0, "0,0,a;1,0,b;2,2,uv;", 3 }, // appended at its position
		{ "0,0,a;1,0,b;", -1, 0, "0,0,a;1,0,b;", 2 }, // nothing added
		// Texts set_inputs reads, not as the editing writes them: the new
		// entry still lands whole at its position.
		{ "0,0,a", 1, 0, "0,0,a;1,2,uv;", 2 }, // no final ";"
		{ ";;0,0,a;1,0,b;", 1, 0, ";;0,0,a;1,2,uv;2,0,b;", 3 }, // leading empty entries
		{ "0,0,a;;1,0,b;", 1, 0, "0,0,a;;1,2,uv;2,0,b;", 3 },
		{ eleven, 5, 0, "0,0,a;1,0,b;2,0,c;3,0,d;4,0,e;5,2,uv;6,0,f;7,0,g;8,0,h;9,0,i;10,0,j;11,0,k;", 12 },
		{ "0,2,a;1,0,b;2,0,c;", -2, 1, "0,2,a;1,0,c;", 2 }, // no digit of a type or name rewritten
		{ "0,0,a;1,0,b;", -2, 1, "0,0,a;", 1 },
		{ "0,0,a;", -2, 0, "", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.before + " " + std::to_string(c.add_id) + " " + std::to_string(c.remove_id));
		Ref<VisualShaderNodeGroupBase> g = group_with_inputs(c.before.c_str());
		if (c.add_id == -2) {
			g->remove_input_port(c.remove_id);
		} else {
			g->add_input_port(c.add_id, c.before.empty() ? VSN::PORT_TYPE_VECTOR : VSN::PORT_TYPE_BOOLEAN, "uv");
		}
		EXPECT_EQ(g->get_inputs(), String(c.after));
		EXPECT_EQ(g->get_input_port_count(), c.count);
		EXPECT_EQ(g->get_free_input_port_id(), c.count);
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(VisualShaderGroup, DescriptionsAreReadUpToTheirDamage) {
	struct Case {
		const char *text;
		int count;
		bool reported;
	};
	const Case cases[] = {
		{ "0,0,a;0,1,b;", 1, false }, // the later entry of an id wins
		{ "0,0,a;x;1,0,b;", 1, true },
		{ "3,0,a;5,1,b;", 2, false },
		{ "0,0,a", 1, false },
		{ ";;0,0,a;;", 1, false },
		{ "0,0,;", 1, false },
		{ "0,0,a,b;", 0, true },
		{ "0,-1,a;", 1, false }, // types outside the port types are kept
		{ "0,0,a;1,5,b;", 2, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		errors.clear();
		Ref<VisualShaderNodeGroupBase> g = group_with_inputs(c.text);
		EXPECT_EQ(g->get_input_port_count(), c.count);
		EXPECT_EQ(errors.count() > 0, c.reported) << errors.last();
		EXPECT_EQ(g->get_inputs(), String(c.text)); // kept as given
	}
	Ref<VisualShaderNodeGroupBase> g = group_with_inputs("0,0,a;0,1,b;");
	EXPECT_EQ(g->get_input_port_type(0), VSN::PORT_TYPE_VECTOR);
	EXPECT_EQ(g->get_input_port_name(0), String("b"));
	EXPECT_EQ(int(group_with_inputs("0,7,a;")->get_input_port_type(0)), 7);
}

TEST_F(VisualShaderGroup, RenamesAndRetypesAreChecked) {
	Ref<VisualShaderNodeGroupBase> g = group_with_inputs("0,0,a;1,0,b;");
	g->add_output_port(0, VSN::PORT_TYPE_SCALAR, "out");
	errors.clear();
	for (const char *bad : { "a", "b", "out", "", "9lives" }) {
		g->set_input_port_name(0, bad);
		EXPECT_TRUE(errors.has("Condition \"!is_valid_port_name(p_name)\" is true.")) << bad << " " << errors.last();
		errors.clear();
	}
	for (int type : { 5, -1 }) {
		g->set_input_port_type(1, type);
		EXPECT_EQ(errors.count(), 1u) << type;
		errors.clear();
	}
	g->set_input_port_name(7, "z"); // no such port
	g->remove_input_port(7);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(g->get_inputs(), String("0,0,a;1,0,b;"));
	g->set_input_port_name(1, "weight");
	g->set_input_port_type(1, VSN::PORT_TYPE_VECTOR);
	EXPECT_EQ(g->get_inputs(), String("0,0,a;1,1,weight;"));

	// A malformed entry met before the port's own is reported by the setter
	// that met it, with the condition alone, and the text stays as it was.
	// Adding a port to the other list rebuilds the ports by position, so
	// port 0 exists though no entry has the id 0.
	for (bool input : { true, false }) {
		SCOPED_TRACE(input ? "inputs" : "outputs");
		Ref<VisualShaderNodeGroupBase> m = memnew(VisualShaderNodeGroupBase);
		if (input) {
			m->set_inputs("5,0,a;x;");
			m->add_output_port(0, VSN::PORT_TYPE_SCALAR, "o");
		} else {
			m->set_outputs("5,0,a;x;");
			m->add_input_port(0, VSN::PORT_TYPE_SCALAR, "i");
		}
		const String text = input ? m->get_inputs() : m->get_outputs();
		errors.clear();
		if (input) {
			m->set_input_port_name(0, "b");
			m->set_input_port_type(0, VSN::PORT_TYPE_VECTOR);
		} else {
			m->set_output_port_name(0, "b");
			m->set_output_port_type(0, VSN::PORT_TYPE_VECTOR);
		}
		const char *const setters[2][2] = { { "set_output_port_name", "set_output_port_type" }, { "set_input_port_name", "set_input_port_type" } };
		ASSERT_EQ(errors.count(), 2u) << errors.last();
		for (int i = 0; i < 2; i++) {
			EXPECT_EQ(errors.errors[i].function, setters[input][i]);
			EXPECT_EQ(errors.errors[i].error, "Condition \"arr.size() != 3\" is true.");
		}
		EXPECT_EQ(input ? m->get_inputs() : m->get_outputs(), text);
	}
}

TEST_F(VisualShaderGroup, ExpressionsReplacePortNamesBetweenSeparatorsOnly) {
	struct Case {
		const char *expression;
		const char *body; // the block's lines after "\t{"
		const char *port = "x";
	};
	const Case cases[] = {
		// The variable holds the port's name: the passes run one by one.
		{ "r = n*n + n;", "\n\t\tr = n_out2p0*n_out2p0 + n_out2p0;", "n" },
		{ "r = x*x*x*x;", "\n\t\tr = n_out2p0*n_out2p0*n_out2p0*n_out2p0;" }, // each pass resumes at the separator
		{ "r = xx + x.y + (x);", "\n\t\tr = xx + n_out2p0.y + (n_out2p0);" },
		{ "r = max_x + x_2;", "\n\t\tr = max_x + x_2;" }, // inside other names: kept
		{ "r = 1.0 + x", "\n\t\tr = 1.0 + x" }, // at the very end: no separator after it
		{ "float t = x;\nr = t;", "\n\t\tfloat t = n_out2p0;\n\t\tr = t;" },
		{ "r = (1.0 + 2.0);", "\n\t\tr = (1.0 + 2.0);", "" }, // a nameless port: not spliced between separators
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expression);
		Ref<VisualShaderNodeExpression> e = memnew(VisualShaderNodeExpression);
		e->add_input_port(0, VSN::PORT_TYPE_SCALAR, c.port);
		e->add_output_port(0, VSN::PORT_TYPE_SCALAR, "r");
		e->set_expression(c.expression);
		const String in[] = { "n_out2p0" };
		const String out[] = { "n_out3p0" };
		const String code = e->generate_code(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 3, in, out);
		const String expected = String("\tn_out3p0 = 0.0;\n\t{") + String(c.body).replace("r = ", "n_out3p0 = ") + "\n\t}\n";
		EXPECT_EQ(code, expected);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
