/*
 * Writes the end of a generated shader function by assigning connected values to the built-ins of
 * that mode and function. One flat table lists the ports of all supported combinations, and a port
 * number is a row's position among the rows that match the node's shader_mode and shader_type.
 * Counting, type and name lookup and code generation all walk the table with that same filter, so
 * they agree on the numbering. The graph has to set both fields before it asks for ports or code,
 * or the answers describe the spatial vertex function.
 */
#include "scene/visual_shader/visual_shader_output.h"

// The string is the built-in written, optionally ":" and the swizzle taken
// from the connected vector ("UV:xy" writes UV from v.xy).
const VisualShaderNodeInput::Port VisualShaderNodeOutput::ports[] = {
	// spatial, vertex
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "vertex", "VERTEX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "NORMAL" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "tangent", "TANGENT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "binormal", "BINORMAL" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "UV:xy" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "uv2", "UV2:xy" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "roughness", "ROUGHNESS" },
	// spatial, fragment
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "albedo", "ALBEDO" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "ALPHA" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "metallic", "METALLIC" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "roughness", "ROUGHNESS" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "specular", "SPECULAR" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "emission", "EMISSION" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "ao", "AO" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "NORMAL" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "normalmap", "NORMALMAP" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "normalmap_depth", "NORMALMAP_DEPTH" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "rim", "RIM" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "rim_tint", "RIM_TINT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "clearcoat", "CLEARCOAT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "clearcoat_gloss", "CLEARCOAT_GLOSS" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "anisotropy", "ANISOTROPY" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "anisotropy_flow", "ANISOTROPY_FLOW:xy" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "subsurf_scatter", "SSS_STRENGTH" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "transmission", "TRANSMISSION" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha_scissor", "ALPHA_SCISSOR" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "ao_light_affect", "AO_LIGHT_AFFECT" },
	// spatial, light
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "diffuse", "DIFFUSE_LIGHT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "specular", "SPECULAR_LIGHT" },
	// canvas item, vertex
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "vertex", "VERTEX:xy" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "UV:xy" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	// canvas item, fragment
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "NORMAL" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "normalmap", "NORMALMAP" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "normalmap_depth", "NORMALMAP_DEPTH" },
	// canvas item, light
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "light", "LIGHT.rgb" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_SCALAR, "light_alpha", "LIGHT.a" },
	// particles, vertex
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "velocity", "VELOCITY" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "custom", "CUSTOM.rgb" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "custom_alpha", "CUSTOM.a" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "transform", "TRANSFORM" },
	{ Shader::Mode(3), VisualShader::TYPE_MAX, VisualShaderNode::PORT_TYPE_TRANSFORM, nullptr, nullptr },
};

// Counts only matching rows, so port numbers start at 0 in each group. For a canvas item's
// fragment function, port 3 passes color, alpha and normal and returns the normalmap row. A
// negative number, or one past the group's end, matches nothing and gives null. Since the position
// is the number, a row inserted inside a group renumbers the ports after it.
const VisualShaderNodeInput::Port *VisualShaderNodeOutput::_port(int p_port) const {
	int idx = 0;
	// The last row, with mode 3, ends the walk; it must stay last, as no length is checked.
	for (const VisualShaderNodeInput::Port *p = ports; p->mode != Shader::Mode(3); p++) {
		if (p->mode == shader_mode && p->shader_type == shader_type) {
			if (idx == p_port) {
				return p;
			}
			idx++;
		}
	}
	return nullptr;
}

// A combination without rows, such as particles with the fragment function, gives 0 and so a node
// with no inputs. The filter must stay the same as in _port, so that each number below this count
// finds a row.
int VisualShaderNodeOutput::get_input_port_count() const {
	int count = 0;
	for (const VisualShaderNodeInput::Port *p = ports; p->mode != Shader::Mode(3); p++) {
		if (p->mode == shader_mode && p->shader_type == shader_type) {
			count++;
		}
	}
	return count;
}

// A port that does not exist reports scalar rather than failing.
VisualShaderNode::PortType VisualShaderNodeOutput::get_input_port_type(int p_port) const {
	const VisualShaderNodeInput::Port *p = _port(p_port);
	return p ? p->type : PORT_TYPE_SCALAR;
}

// Names are made for display: "alpha_scissor" becomes "Alpha Scissor". The result is also what
// is_port_separator compares, so renaming a row can move or remove a separator.
String VisualShaderNodeOutput::get_input_port_name(int p_port) const {
	const VisualShaderNodeInput::Port *p = _port(p_port);
	return p ? String(p->name).capitalize() : String();
}

// Marks the ports where a new group begins in the long list of the spatial fragment function,
// which has 20 inputs.
bool VisualShaderNodeOutput::is_port_separator(int p_port) const {
	// The test is needed because other groups also have a port named "normal", such as the spatial
	// vertex function, and must not get a separator there.
	if (shader_mode != Shader::MODE_SPATIAL || shader_type != VisualShader::TYPE_FRAGMENT) {
		return false;
	}
	const String name = get_input_port_name(p_port);
	// Whole names are compared, so "Normalmap" and "Rim Tint" do not match. An unknown port has an
	// empty name and gives false.
	return name == "Normal" || name == "Rim" || name == "Alpha Scissor";
}

// Selects rows by the node's own shader_mode and shader_type, not by p_mode and p_type, so
// p_input_vars must hold as many entries as get_input_port_count returns. With no output ports,
// p_output_vars is not read.
String VisualShaderNodeOutput::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	String code;
	int idx = 0;
	for (const VisualShaderNodeInput::Port *p = ports; p->mode != Shader::Mode(3); p++) {
		if (p->mode != shader_mode || p->shader_type != shader_type) {
			continue;
		}
		// The index moves on before the empty test, so a skipped input still uses up its place. In
		// a canvas item's fragment function, the inputs "c", "", "n", "", "" give COLOR.rgb = c
		// and NORMAL = n; if empty entries did not count, "n" would be assigned to COLOR.a.
		const String &in = p_input_vars[idx++];
		// Empty text means nothing is connected: no assignment is written, and the built-in keeps
		// the value it already has.
		if (in.empty()) {
			continue;
		}
		const String target = p->string;
		// A dot belongs to the target and is copied as it stands: "COLOR.rgb" is assigned the
		// whole vector, and "COLOR.a" a scalar, so the two ports fill one built-in without
		// overwriting each other.
		if (target.find(":") == -1) {
			code += "\t" + target + " = " + in + ";\n";
		} else {
			// The part after the colon goes on the value instead, to narrow a three-component
			// vector for a two-component built-in: "ANISOTROPY_FLOW:xy" with the input n_out3p0
			// gives "ANISOTROPY_FLOW = n_out3p0.xy;". The suffix is added without brackets, so the
			// input must be text that can take one, such as a variable name.
			code += "\t" + target.get_slicec(':', 0) + " = " + in + "." + target.get_slicec(':', 1) + ";\n";
		}
	}
	return code;
}
