// Every node class, with every value of its options, in every shader mode
// and function, connected to the output node and compiled by our shading
// language; and every built-in input and output of each mode and function.
// The combinations the language refuses are listed with their reasons.

#include "scene/visual_shader/visual_shader_output.h"
#include "scene/visual_shader/visual_shader_texture.h"
#include "scene/visual_shader/visual_shader_uniform.h"
#include "tests/scene/visual_shader/visual_shader_fixture.h"

#include <set>

namespace QV_TEST_UNIT {

namespace {

typedef VisualShader VS;
typedef VisualShaderNode VSN;

class VisualShaderCompile : public VisualShaderFixture {};

const char *const sweep_mode_names[] = { "spatial", "canvas_item", "particles" };
const char *const sweep_function_names[] = { "vertex", "fragment", "light" };

// The leaf classes: instantiable, below VisualShaderNode, not the graph's
// own special nodes.
std::vector<String> leaf_classes() {
	List<StringName> classes;
	ClassDB::get_class_list(&classes);
	std::vector<String> out;
	const std::set<std::string> special = { "VisualShaderNodeInput", "VisualShaderNodeOutput", "VisualShaderNodeCustom", "VisualShaderNodeGroupBase", "VisualShaderNodeExpression", "VisualShaderNodeGlobalExpression", "VisualShaderNodeUniformRef" };
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		const String name = E->get();
		if (ClassDB::is_parent_class(name, "VisualShaderNode") && ClassDB::can_instance(name) && !special.count(name.utf8().get_data())) {
			out.push_back(name);
		}
	}
	std::sort(out.begin(), out.end(), [](const String &a, const String &b) { return a < b; });
	return out;
}

// The int enumeration properties of a node and the number of their values.
std::vector<std::pair<String, int>> option_properties(const Ref<VisualShaderNode> &p_node) {
	std::vector<std::pair<String, int>> out;
	List<PropertyInfo> props;
	p_node->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().type == Variant::INT && E->get().hint == PROPERTY_HINT_ENUM) {
			out.emplace_back(E->get().name, E->get().hint_string.split(",").size());
		}
	}
	return out;
}

// The first output-node port that takes p_type; -1 when none.
int output_port_for(const Ref<VisualShader> &p_shader, VS::Type p_type, VSN::PortType p_port_type) {
	const Ref<VisualShaderNode> out = p_shader->get_node(p_type, VS::NODE_ID_OUTPUT);
	for (int i = 0; i < out->get_input_port_count(); i++) {
		if (out->get_input_port_type(i) == p_port_type) {
			return i;
		}
	}
	return -1;
}

// Combinations our shading language refuses, by reason. Derivatives are
// accepted in every function, as the language allows them there.
bool expected_to_fail(const std::string &p_class, const String &p_property, int p_value, int p_count, Shader::Mode p_mode, VS::Type p_type) {
	// Fresnel reads the built-ins NORMAL and VIEW when its vectors are not
	// connected; only the spatial fragment and light functions have both.
	if (p_class == "VisualShaderNodeFresnel") {
		return p_mode != Shader::MODE_SPATIAL || p_type == VS::TYPE_VERTEX;
	}
	// The texture, texture uniform and cube map nodes read UV when their
	// coordinate is not connected; particles have none. The texture node's
	// other sources give constants where their texture is missing, as do
	// sources outside the lists; option values outside the lists only drop
	// the declaration's hint.
	if (p_class == "VisualShaderNodeTexture" || p_class == "VisualShaderNodeCubeMap" || p_class == "VisualShaderNodeTextureUniform") {
		const bool own_uniform = p_property != "source" || p_value == 0;
		return own_uniform && p_mode == Shader::MODE_PARTICLES;
	}
	// The triplanar node's vertex code reads NORMAL and VERTEX, which only
	// spatial shaders give it.
	if (p_class == "VisualShaderNodeTextureUniformTriplanar") {
		return p_mode != Shader::MODE_SPATIAL;
	}
	// The condition is read by vector comparisons only.
	if (p_property == "condition") {
		return false;
	}
	// One past the last option value: the node writes no statement, so its
	// output is never declared. The transform products take their last row;
	// the colour functions have the graph declare their output, which then
	// stays unassigned but compiles.
	if (p_value >= p_count) {
		return p_class != "VisualShaderNodeTransformMult" && p_class != "VisualShaderNodeTransformVecMult" && p_class != "VisualShaderNodeColorFunc";
	}
	return false;
}

TEST_F(VisualShaderCompile, EveryLeafWithEveryOptionCompilesInEveryFunction) {
	const std::vector<String> classes = leaf_classes();
	EXPECT_GE(classes.size(), 40u);
	int compiled = 0;
	std::vector<std::string> unexpected;
	for (const String &cls : classes) {
		const std::string class_name = cls.utf8().get_data();
		const std::vector<std::pair<String, int>> options = option_properties(node(class_name.c_str()));
		// One pass per value of each option (the others at their defaults),
		// and one with all defaults.
		struct Setting {
			String property;
			int value;
			int count;
		};
		std::vector<Setting> settings = { { String(), 0, 1 } };
		for (const auto &o : options) {
			for (int v = 0; v <= o.second; v++) {
				settings.push_back({ o.first, v, o.second });
			}
		}
		for (const Setting &setting : settings) {
			for (int m = 0; m < 3; m++) {
				for (int t = 0; t < VS::TYPE_MAX; t++) {
					Ref<VisualShader> s = make_shader(Shader::Mode(m));
					Ref<VisualShaderNode> n = node(class_name.c_str());
					if (!setting.property.empty()) {
						n->set(setting.property, setting.value);
					}
					if (Ref<VisualShaderNodeUniform>(n).is_valid()) {
						Ref<VisualShaderNodeUniform>(n)->set_uniform_name("u");
					}
					s->add_node(VS::Type(t), n, Vector2(), 2);
					int linked = 0;
					for (int p = 0; p < n->get_output_port_count(); p++) {
						const int port = output_port_for(s, VS::Type(t), n->get_output_port_type(p));
						if (port >= 0 && s->connect_nodes(VS::Type(t), 2, p, 0, port) == OK) {
							linked++;
						}
					}
					if (!linked) {
						// No output of that type here: feed a scalar output through
						// the graph's conversion.
						const int port = output_port_for(s, VS::Type(t), VSN::PORT_TYPE_SCALAR);
						if (port < 0 || n->get_output_port_type(0) > VSN::PORT_TYPE_BOOLEAN || s->connect_nodes(VS::Type(t), 2, 0, 0, port) != OK) {
							continue;
						}
					}
					String error;
					const bool ok = compile_with_shading_language(s->get_code(), RedoruRezize::ShaderMode(m), &error) == OK;
					compiled++;
					if (ok == expected_to_fail(class_name, setting.property, setting.value, setting.count, Shader::Mode(m), VS::Type(t))) {
						unexpected.push_back(class_name + " " + setting.property.utf8().get_data() + "=" + std::to_string(setting.value) + " " + sweep_mode_names[m] + "/" + sweep_function_names[t] + ": " + (ok ? "compiled" : error.utf8().get_data()) + "\n" + code_of(s));
					}
				}
			}
		}
	}
	EXPECT_GT(compiled, 900);
	std::string heads;
	for (const std::string &u : unexpected) {
		heads += u.substr(0, u.find('\n')) + "\n";
	}
	EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " unexpected:\n" << heads << "the first in full:\n" << (unexpected.empty() ? "" : unexpected[0]);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// The names the input node offers in a graph of the mode and function.
Vector<String> input_names(const Ref<VisualShader> &p_shader, VS::Type p_type, int p_id) {
	List<PropertyInfo> props;
	p_shader->get_node(p_type, p_id)->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "input_name") {
			return E->get().hint_string.split(",");
		}
	}
	return Vector<String>();
}

TEST_F(VisualShaderCompile, EveryInputAndOutputCompiles) {
	int inputs = 0;
	int outputs = 0;
	for (int m = 0; m < 3; m++) {
		for (int t = 0; t < VS::TYPE_MAX; t++) {
			SCOPED_TRACE(std::string(sweep_mode_names[m]) + "/" + sweep_function_names[t]);
			Ref<VisualShader> probe = make_shader(Shader::Mode(m));
			const int id = add_input(probe, VS::Type(t), "[None]");
			const Vector<String> names = input_names(probe, VS::Type(t), id);
			for (int i = 0; i < names.size(); i++) {
				if (names[i] == "[None]") {
					continue;
				}
				Ref<VisualShader> s = make_shader(Shader::Mode(m));
				const int in = add_input(s, VS::Type(t), names[i].utf8().get_data());
				Ref<VisualShaderNode> input = s->get_node(VS::Type(t), in);
				VSN::PortType type = input->get_output_port_type(0);
				int feed = in;
				if (type == VSN::PORT_TYPE_SAMPLER) {
					// A sampler reaches code only through a node that samples it.
					continue;
				}
				if (type == VSN::PORT_TYPE_TRANSFORM) {
					feed = add(s, VS::Type(t), node("VisualShaderNodeDeterminant"));
					ASSERT_EQ(s->connect_nodes(VS::Type(t), in, 0, feed, 0), OK);
					type = VSN::PORT_TYPE_SCALAR;
				}
				const int port = output_port_for(s, VS::Type(t), VSN::PORT_TYPE_SCALAR) >= 0 ? output_port_for(s, VS::Type(t), VSN::PORT_TYPE_SCALAR) : output_port_for(s, VS::Type(t), VSN::PORT_TYPE_VECTOR);
				if (port < 0) {
					continue;
				}
				ASSERT_EQ(s->connect_nodes(VS::Type(t), feed, 0, 0, port), OK);
				String error;
				EXPECT_EQ(compile_with_shading_language(s->get_code(), RedoruRezize::ShaderMode(m), &error), OK) << names[i].utf8().get_data() << ": " << error.utf8().get_data() << "\n" << code_of(s);
				inputs++;
			}
			// Every output of the function fed at once.
			Ref<VisualShader> s = make_shader(Shader::Mode(m));
			const Ref<VisualShaderNode> out = s->get_node(VS::Type(t), VS::NODE_ID_OUTPUT);
			const char *const feeders[] = { "VisualShaderNodeScalarConstant", "VisualShaderNodeVec3Constant", "VisualShaderNodeBooleanConstant", "VisualShaderNodeTransformConstant" };
			for (int p = 0; p < out->get_input_port_count(); p++) {
				const int f = add(s, VS::Type(t), node(feeders[out->get_input_port_type(p)]));
				ASSERT_EQ(s->connect_nodes(VS::Type(t), f, 0, 0, p), OK) << p;
				outputs++;
			}
			String error;
			EXPECT_EQ(compile_with_shading_language(s->get_code(), RedoruRezize::ShaderMode(m), &error), OK) << error.utf8().get_data() << "\n" << code_of(s);
		}
	}
	EXPECT_GT(inputs, 80);
	EXPECT_GT(outputs, 40);
}

// Converted inputs are inserted without parentheses, as stored shaders rely
// on the exact text: a boolean into the If node's "a" makes
// "abs(b ? 1.0 : 0.0 - x)", which the language refuses, and into a scalar
// sum "b ? 1.0 : 0.0 + x", which compiles with the sum inside the else.
TEST_F(VisualShaderCompile, ConvertedInputsAreNotParenthesised) {
	struct Case {
		const char *sink;
		Error compiled;
	};
	const Case cases[] = {
		{ "VisualShaderNodeIf", ERR_PARSE_ERROR },
		{ "VisualShaderNodeScalarOp", OK },
	};
	for (const Case &c : cases) {
		Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
		s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeBooleanConstant"), Vector2(), 2);
		s->add_node(VS::TYPE_FRAGMENT, node(c.sink), Vector2(), 3);
		ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 3, 0), OK);
		ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 3, 0, 0, 0), OK);
		EXPECT_NE(code_of(s).find("n_out2p0 ? 1.0 : 0.0 "), std::string::npos) << code_of(s);
		EXPECT_EQ(compile_with_shading_language(s->get_code(), RedoruRezize::SHADER_SPATIAL, nullptr), c.compiled) << c.sink;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
