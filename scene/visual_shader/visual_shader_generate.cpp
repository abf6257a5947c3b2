// Generation of the shader text: the header and render modes, uniforms that
// references name, then each function written depth-first from its output
// node (every node once, after the nodes that feed it).

#include "scene/visual_shader/visual_shader.h"

#include "core/object/script_language.h"
#include "core/templates/pair.h"
#include "scene/visual_shader/visual_shader_expression.h"
#include "scene/visual_shader/visual_shader_text.h"
#include "scene/visual_shader/visual_shader_uniform.h"
#include "servers/redoru_rezize.h"
#include "servers/visual/shader_types.h"

#include <cstdio>
#include <vector>

namespace {

const char *const shader_mode_words[] = { "spatial", "canvas_item", "particles" };
const char *const function_words[VisualShader::TYPE_MAX] = { "vertex", "fragment", "light" };

const char *port_type_word(VisualShaderNode::PortType p_type) {
	switch (p_type) {
		case VisualShaderNode::PORT_TYPE_SCALAR:
			return "float";
		case VisualShaderNode::PORT_TYPE_VECTOR:
			return "vec3";
		case VisualShaderNode::PORT_TYPE_BOOLEAN:
			return "bool";
		case VisualShaderNode::PORT_TYPE_TRANSFORM:
			return "mat4";
		default:
			return nullptr; // a sampler carries a uniform's name, never a variable
	}
}

// The text a connected input receives from output variable p_src.
String convert_port_value(VisualShaderNode::PortType p_in, VisualShaderNode::PortType p_out, const String &p_src) {
	typedef VisualShaderNode VSN;
	if (p_in == p_out) {
		return p_src;
	}
	if (p_out == VSN::PORT_TYPE_SCALAR && p_in == VSN::PORT_TYPE_VECTOR) {
		return "vec3(" + p_src + ")";
	}
	if (p_out == VSN::PORT_TYPE_SCALAR && p_in == VSN::PORT_TYPE_BOOLEAN) {
		return p_src + " > 0.0 ? true : false";
	}
	if (p_out == VSN::PORT_TYPE_VECTOR && p_in == VSN::PORT_TYPE_SCALAR) {
		return "dot(" + p_src + ", vec3(0.333333, 0.333333, 0.333333))";
	}
	if (p_out == VSN::PORT_TYPE_VECTOR && p_in == VSN::PORT_TYPE_BOOLEAN) {
		return "all(bvec3(" + p_src + "))";
	}
	if (p_out == VSN::PORT_TYPE_BOOLEAN && p_in == VSN::PORT_TYPE_SCALAR) {
		return p_src + " ? 1.0 : 0.0";
	}
	if (p_out == VSN::PORT_TYPE_BOOLEAN && p_in == VSN::PORT_TYPE_VECTOR) {
		return "vec3(" + p_src + " ? 1.0 : 0.0)";
	}
	return String(); // pairs no connect accepts (ports that changed since)
}

// The name a sampler input receives from the node that feeds it.
String sampler_name_of(Object *p_source) {
	if (p_source->has_method("get_input_real_name")) {
		return p_source->call("get_input_real_name");
	}
	if (p_source->has_method("get_uniform_name")) {
		return p_source->call("get_uniform_name");
	}
	return String();
}

// Appends p_value with five decimals as "%.5f" of the engine's formatting
// writes it: a "-" only below zero, so negative zero reads "0.00000" (the
// constant nodes keep the sign of negative zero; these defaults do not).
void append_fixed5(StringBuilder &r_code, double p_value) {
	r_code.append(vs_fixed(p_value == 0 ? 0.0 : p_value, 5));
}

// Appends the declaration line of an unconnected input's default; false
// (nothing appended) when its type has no literal.
bool append_default_value_line(StringBuilder &r_code, const String &p_name, const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::INT:
		case Variant::REAL:
			r_code.append("\tfloat ").append(p_name).append(" = ");
			append_fixed5(r_code, float(double(p_value)));
			r_code.append(";\n");
			return true;
		case Variant::BOOL:
			r_code.append("\tbool ").append(p_name).append(bool(p_value) ? " = true;\n" : " = false;\n");
			return true;
		case Variant::VECTOR3: {
			const Vector3 v = p_value;
			r_code.append("\tvec3 ").append(p_name).append(" = vec3(");
			append_fixed5(r_code, v.x);
			r_code.append(", ");
			append_fixed5(r_code, v.y);
			r_code.append(", ");
			append_fixed5(r_code, v.z);
			r_code.append(");\n");
			return true;
		}
		case Variant::TRANSFORM: {
			// Column by column: the basis axes read down its rows, then the origin.
			const Transform t = p_value;
			r_code.append("\tmat4 ").append(p_name).append(" = mat4(");
			for (int column = 0; column < 4; column++) {
				r_code.append("vec4(");
				for (int row = 0; row < 3; row++) {
					append_fixed5(r_code, column < 3 ? t.basis.elements[row][column] : t.origin[row]);
					r_code.append(", ");
				}
				r_code.append(column < 3 ? "0.0), " : "1.0));\n");
			}
			return true;
		}
		default:
			return false;
	}
}

// "n_out" or "n_in", the node id, "p" and the port.
String port_variable(const char *p_prefix, int p_node, int p_port) {
	char buf[48];
	snprintf(buf, sizeof(buf), "%s%dp%d", p_prefix, p_node, p_port);
	return String(buf);
}

} // namespace

const VisualShader::RenderModeEnums VisualShader::render_mode_enums[] = {
	{ Shader::MODE_SPATIAL, "blend" },
	{ Shader::MODE_SPATIAL, "depth_draw" },
	{ Shader::MODE_SPATIAL, "cull" },
	{ Shader::MODE_SPATIAL, "diffuse" },
	{ Shader::MODE_SPATIAL, "specular" },
	{ Shader::MODE_CANVAS_ITEM, "blend" },
	{ Shader::MODE_CANVAS_ITEM, nullptr },
};

struct VisualShader::WriteContext {
	Type type = TYPE_VERTEX; // the function being written
	StringBuilder global_code;
	StringBuilder global_code_per_node;
	StringBuilder global_code_per_func[TYPE_MAX];
	StringBuilder code[TYPE_MAX]; // the body of each function
	Vector<DefaultTextureParam> default_texture_params;
	Set<StringName> classes; // class keys whose per-class code is written
	// Of the function being written:
	VMap<ConnectionKey, const Connection *> input_connections; // by input end; the last connection of a key
	Set<int> processed; // nodes written
};

Error VisualShader::_write_node(WriteContext &p_ctx, int p_node_id) const {
	// Depth-first from p_node_id, each node after the sources of its inputs
	// in port order, on a work stack of our own rather than one call per
	// node: a graph loaded from a file may chain any number of nodes, and a
	// call per link overflowed the thread's stack after a few thousand of
	// them, crashing the game. The order, and so the text, is the
	// recursion's: a frame resumes its inputs at the port after the one it
	// descended from.
	struct Pending {
		int node_id;
		Ref<VisualShaderNode> node; // held, as the node's own code may run scripts
		int input_count; // read once, before its sources are written
		int next_input; // the input port to look at next
	};
	const TypeGraph &g = graphs[p_ctx.type];
	const Map<int, Node>::Element *NE = g.nodes.find(p_node_id);
	if (!NE) {
		return OK; // connections never name absent nodes; stay safe all the same
	}
	const VMap<ConnectionKey, const Connection *> &inputs = p_ctx.input_connections;
	std::vector<Pending> pending;
	pending.push_back({ p_node_id, NE->value().node, NE->value().node->get_input_port_count(), 0 });
	while (!pending.empty()) {
		Pending &top = pending.back();
		const Map<int, Node>::Element *source = nullptr; // the next source to write first
		while (top.next_input < top.input_count && !source) {
			const int at = inputs.find(ConnectionKey(top.node_id, top.next_input++));
			if (at < 0) {
				continue;
			}
			const int from = inputs.getv(at)->from_node;
			if (!p_ctx.processed.has(from)) {
				source = g.nodes.find(from);
			}
		}
		if (source) {
			// Without a cycle the stack holds each node at most once. The
			// checked connect refuses a link that closes a cycle, but the
			// forced one (loading's, and a script's) does not look, so a
			// damaged file can hold one: the generation then ends here with
			// an error instead of growing the work stack without end. The
			// walk reports nothing itself: the generation's caller reports
			// the failed result.
			if (int(pending.size()) - 1 >= g.nodes.size()) {
				return ERR_CYCLIC_LINK;
			}
			const Ref<VisualShaderNode> &from_node = source->value().node;
			pending.push_back({ source->key(), from_node, from_node->get_input_port_count(), 0 });
			continue;
		}
		_write_node_code(p_ctx, top.node_id, top.node, top.input_count);
		pending.pop_back();
	}
	return OK;
}

void VisualShader::_write_node_code(WriteContext &p_ctx, int p_node_id, const Ref<VisualShaderNode> &p_node, int p_input_count) const {
	const TypeGraph &g = graphs[p_ctx.type];
	const VMap<ConnectionKey, const Connection *> &inputs = p_ctx.input_connections;
	const Vector<DefaultTextureParam> textures = p_node->get_default_texture_parameters(p_ctx.type, p_node_id);
	for (int i = 0; i < textures.size(); i++) {
		p_ctx.default_texture_params.push_back(textures[i]);
	}

	// Class tests through the class registry, not the language's casts: they
	// run for every node of every generation.
	const VisualShaderNodeUniform *uniform = Object::cast_to<VisualShaderNodeUniform>(p_node.ptr());
	if (!uniform || !uniform->global_code_generated) {
		p_ctx.global_code.append(p_node->generate_global(get_mode(), p_ctx.type, p_node_id));
	}
	static const StringName custom_class = "VisualShaderNodeCustom";
	StringName class_key = p_node->get_class_name();
	if (class_key == custom_class && p_node->get_script_instance()) {
		// Nodes of one script share their once-per-class code.
		class_key = p_node->get_script_instance()->get_script()->get_path();
	}
	if (!p_ctx.classes.has(class_key)) {
		p_ctx.global_code_per_node.append(p_node->generate_global_per_node(get_mode(), p_ctx.type, p_node_id));
		for (int t = 0; t < TYPE_MAX; t++) {
			p_ctx.global_code_per_func[t].append(p_node->generate_global_per_func(get_mode(), Type(t), p_node_id));
		}
		p_ctx.classes.insert(class_key);
	}

	if (!p_node->is_code_generated()) {
		p_ctx.processed.insert(p_node_id);
		return;
	}

	StringBuilder &code = p_ctx.code[p_ctx.type];
	code.append("// ").append(p_node->get_caption()).append(":").append(itos(p_node_id)).append("\n");

	Vector<String> input_vars;
	input_vars.resize(p_input_count);
	for (int i = 0; i < p_input_count; i++) {
		const int at = inputs.find(ConnectionKey(p_node_id, i));
		const Connection *c = at < 0 ? nullptr : inputs.getv(at);
		if (c && g.nodes.has(c->from_node)) {
			const Ref<VisualShaderNode> &source = g.nodes[c->from_node].node;
			const VisualShaderNode::PortType in_type = p_node->get_input_port_type(i);
			const VisualShaderNode::PortType out_type = source->get_output_port_type(c->from_port);
			if (in_type == VisualShaderNode::PORT_TYPE_SAMPLER && out_type == VisualShaderNode::PORT_TYPE_SAMPLER) {
				input_vars.write[i] = sampler_name_of(source.ptr());
			} else {
				input_vars.write[i] = convert_port_value(in_type, out_type, port_variable("n_out", c->from_node, c->from_port));
			}
			continue;
		}
		if (!p_node->is_generate_input_var(i)) {
			continue;
		}
		const String name = port_variable("n_in", p_node_id, i);
		if (append_default_value_line(code, name, p_node->get_input_port_default_value(i))) {
			input_vars.write[i] = name;
		}
	}

	const int output_count = p_node->get_output_port_count();
	Vector<String> output_vars;
	output_vars.resize(output_count);
	for (int i = 0; i < output_count; i++) {
		const String name = port_variable("n_out", p_node_id, i);
		const char *word = port_type_word(p_node->get_output_port_type(i));
		if (p_node->inline_output_declarations) {
			if (word) {
				output_vars.write[i] = String(word) + " " + name;
			}
		} else {
			output_vars.write[i] = name;
			if (word) {
				code.append("\t").append(word).append(" ").append(name).append(";\n");
			}
		}
	}

	code.append(p_node->generate_code(get_mode(), p_ctx.type, p_node_id, input_vars.ptr(), output_vars.ptr(), false));
	code.append("\n");
	p_ctx.processed.insert(p_node_id);
}

String VisualShader::_render_mode_line() const {
	String list;
	const auto add = [&list](const String &p_name) {
		if (!list.empty()) {
			list += ", ";
		}
		list += p_name;
	};
	ShaderTypes *types = ShaderTypes::get_singleton();
	if (!types) {
		return String(); // no shading language tables (no server registered)
	}
	const Vector<StringName> &names = types->get_render_modes(RedoruRezize::ShaderMode(shader_mode));
	for (int i = 0; render_mode_enums[i].string; i++) {
		const RenderModeEnums &row = render_mode_enums[i];
		if (row.mode != shader_mode) {
			continue;
		}
		int index = 0;
		if (modes.has(row.string)) {
			index = modes.get(row.string);
		} else if (!(shader_mode == MODE_SPATIAL && String(row.string) == "specular")) {
			continue;
		}
		int count = 0;
		for (int j = 0; j < names.size(); j++) {
			if (String(names[j]).begins_with(row.string)) {
				if (count == index) {
					add(names[j]);
					break;
				}
				count++;
			}
		}
	}
	for (int j = 0; j < names.size(); j++) {
		if (flags.has(names[j])) {
			add(names[j]);
		}
	}
	return list.empty() ? String() : "render_mode " + list + ";\n\n";
}

void VisualShader::_update_shader() const {
	if (!code_dirty) {
		return;
	}
	code_dirty = false;

	WriteContext ctx;
	ctx.global_code.append("shader_type " + String(shader_mode_words[shader_mode]) + ";\n");
	ctx.global_code.append(_render_mode_line());

	String global_expressions;
	Set<String> used_uniform_names;
	List<Pair<Ref<VisualShaderNodeUniform>, Type>> uniform_nodes;
	int expression_count = 0;
	for (int i = 0; i < TYPE_MAX; i++) {
		for (const Map<int, Node>::Element *E = graphs[i].nodes.front(); E; E = E->next()) {
			const Ref<VisualShaderNode> &vsnode = E->value().node;
			const VisualShaderNodeGlobalExpression *global_expression = Object::cast_to<VisualShaderNodeGlobalExpression>(vsnode.ptr());
			if (global_expression) {
				String block = "// " + global_expression->get_caption() + ":" + itos(expression_count++) + "\n";
				block += global_expression->generate_global(get_mode(), Type(i), -1);
				global_expressions += block.replace("\n", "\n\t") + "\n";
			}
			const VisualShaderNodeUniformRef *ref = Object::cast_to<VisualShaderNodeUniformRef>(vsnode.ptr());
			if (ref) {
				used_uniform_names.insert(ref->get_uniform_name());
			}
			if (Object::cast_to<VisualShaderNodeUniform>(vsnode.ptr())) {
				uniform_nodes.push_back(Pair<Ref<VisualShaderNodeUniform>, Type>(vsnode, Type(i)));
			}
		}
	}
	for (const List<Pair<Ref<VisualShaderNodeUniform>, Type>>::Element *E = uniform_nodes.front(); E; E = E->next()) {
		const Ref<VisualShaderNodeUniform> &uniform = E->get().first;
		if (used_uniform_names.has(uniform->get_uniform_name())) {
			ctx.global_code.append(uniform->generate_global(get_mode(), E->get().second, -1));
			uniform->global_code_generated = true;
		} else {
			uniform->global_code_generated = false;
		}
	}

	for (int i = 0; i < TYPE_MAX; i++) {
		ctx.type = Type(i);
		ctx.input_connections = VMap<ConnectionKey, const Connection *>();
		for (const List<Connection>::Element *E = graphs[i].connections.front(); E; E = E->next()) {
			ctx.input_connections.insert(ConnectionKey(E->get().to_node, E->get().to_port), &E->get());
		}
		ctx.processed.clear();
		const Error err = _write_node(ctx, NODE_ID_OUTPUT);
		ERR_FAIL_COND(err != OK);
	}

	StringBuilder final_code;
	final_code.append(ctx.global_code.as_string());
	final_code.append("\n\n");
	final_code.append(ctx.global_code_per_node.as_string());
	final_code.append(global_expressions);
	for (int i = 0; i < TYPE_MAX; i++) {
		final_code.append("\nvoid " + String(function_words[i]) + "() {\n");
		final_code.append(ctx.code[i].as_string());
		final_code.append(ctx.global_code_per_func[i].as_string());
		final_code.append("}\n");
	}
	const String text = final_code.as_string();

	VisualShader *self = const_cast<VisualShader *>(this);
	self->set_code(text);
	for (int i = 0; i < ctx.default_texture_params.size(); i++) {
		const DefaultTextureParam &dtp = ctx.default_texture_params[i];
		const Ref<Texture> texture = dtp.param;
		if (texture.is_valid() || dtp.param.is_null()) {
			self->set_default_texture_param(dtp.name, texture);
		} else {
			// A cube map is no Texture: passed on as a Ref<Texture> it would
			// arrive null and clear the uniform's default, silently dropping
			// the cube map the node was given. It goes to the server by its RID.
			RedoruRezize::get_singleton()->shader_set_default_texture_param(get_rid(), dtp.name, dtp.param->get_rid());
			self->emit_changed();
		}
	}
	if (text != generated_code) {
		self->emit_signal("changed");
		generated_code = text;
	}
}
