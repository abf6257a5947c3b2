/*
 * Turns the settings of a texture node and the texts of its connected inputs into shader code. For
 * a texture of the node's own, generate_global declares the sampler, generate_code reads it and
 * get_default_texture_parameters pairs it with the resource; the three agree only because each
 * builds the name with make_unique_id and "tex". For the other sources nothing is declared, and
 * generate_code picks a built-in sampler, the sampler input or constants. The source also decides
 * the type of the first output and which properties can be edited, so set_source asks for an
 * editor refresh.
 */
#include "scene/visual_shader/visual_shader_texture.h"

#include "core/object/class_db.h"

namespace {

// The row number is the Source value: generate_code indexes the table with it and _bind_methods
// binds it as the constant. The third column is the built-in sampler, null where the sampler is
// the node's own or comes from a port.
const VSOptionValue texture_sources[] = {
	{ "SOURCE_TEXTURE", "Texture", nullptr },
	{ "SOURCE_SCREEN", "Screen", "SCREEN_TEXTURE" },
	{ "SOURCE_2D_TEXTURE", "Texture2D", "TEXTURE" },
	{ "SOURCE_2D_NORMAL", "NormalMap2D", "NORMAL_TEXTURE" },
	{ "SOURCE_DEPTH", "Depth", "DEPTH_TEXTURE" },
	{ "SOURCE_PORT", "SamplerPort", nullptr },
};
// code: the hint added to the node's own uniform.
const VSOptionValue texture_types[] = {
	{ "TYPE_DATA", "Data", "" },
	{ "TYPE_COLOR", "Color", " : hint_albedo" },
	{ "TYPE_NORMALMAP", "Normalmap", " : hint_normal" },
};
const VSOptionTable texture_source_table = { texture_sources, VS_COUNT_OF(texture_sources) };
const VSOptionTable texture_type_table = { texture_types, VS_COUNT_OF(texture_types) };

// A read of p_sampler at the connected coordinate (else UV) and at the
// connected level (else the sampler's own choice), between p_prefix and
// p_suffix.
String texture_read(const String &p_prefix, const String &p_sampler, const String &p_uv, const String &p_lod, const String &p_suffix) {
	// An empty text stands for an unconnected input. With sampler "tex_frg_5", no coordinate and
	// level "0.5" the call is textureLod(tex_frg_5, UV.xy, 0.5).
	const String coord = p_uv.empty() ? String("UV.xy") : p_uv + ".xy";
	if (p_lod.empty()) {
		return p_prefix + "texture(" + p_sampler + ", " + coord + ")" + p_suffix;
	}
	return p_prefix + "textureLod(" + p_sampler + ", " + coord + ", " + p_lod + ")" + p_suffix;
}

// The braces keep p_var local, so several nodes can use the same variable name in one function.
// p_read_line must declare p_var as a vec4 and end with a newline.
String texture_block(const String &p_read_line, const String &p_var, const String *p_out) {
	return "\t{\n" + p_read_line + "\t\t" + p_out[0] + " = " + p_var + ".rgb;\n\t\t" + p_out[1] + " = " + p_var + ".a;\n\t}\n";
}

} // namespace

// Node 5 of the fragment function with the name "tex" gives "tex_frg_5". A type outside the table
// gets the tag "any" instead of reading past it.
String VisualShaderNodeTexture::make_unique_id(VisualShader::Type p_type, int p_id, const String &p_name) {
	static const char *const tags[VisualShader::TYPE_MAX] = { "vtx", "frg", "lgt" };
	const char *tag = p_type >= 0 && p_type < VisualShader::TYPE_MAX ? tags[p_type] : "any";
	return p_name + "_" + tag + "_" + itos(p_id);
}

VisualShaderNode::PortType VisualShaderNodeTexture::get_input_port_type(int p_port) const {
	static const PortType types[] = { PORT_TYPE_VECTOR, PORT_TYPE_SCALAR, PORT_TYPE_SAMPLER };
	return p_port >= 0 && p_port < 3 ? types[p_port] : PORT_TYPE_SCALAR;
}

String VisualShaderNodeTexture::get_input_port_name(int p_port) const {
	static const char *const names[] = { "uv", "lod", "sampler2D" };
	return p_port >= 0 && p_port < 3 ? names[p_port] : "";
}

// Has to agree with the code generated: the depth source assigns a float to the first output, the
// others a vec3.
VisualShaderNode::PortType VisualShaderNodeTexture::get_output_port_type(int p_port) const {
	if (p_port == 0) {
		return source == SOURCE_DEPTH ? PORT_TYPE_SCALAR : PORT_TYPE_VECTOR;
	}
	return PORT_TYPE_SCALAR;
}

String VisualShaderNodeTexture::get_output_port_name(int p_port) const {
	if (p_port == 0) {
		return source == SOURCE_DEPTH ? "depth" : "rgb";
	}
	return "alpha";
}

Vector<StringName> VisualShaderNodeTexture::get_editable_properties() const {
	Vector<StringName> props;
	props.push_back("source");
	if (source == SOURCE_TEXTURE) {
		props.push_back("texture");
		props.push_back("texture_type");
	}
	return props;
}

Vector<VisualShader::DefaultTextureParam> VisualShaderNodeTexture::get_default_texture_parameters(VisualShader::Type p_type, int p_id) const {
	VisualShader::DefaultTextureParam dtp;
	dtp.name = make_unique_id(p_type, p_id, "tex");
	dtp.param = texture;
	Vector<VisualShader::DefaultTextureParam> out;
	out.push_back(dtp);
	return out;
}

String VisualShaderNodeTexture::generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	if (source != SOURCE_TEXTURE) {
		return String();
	}
	// A type without a row may give a null hint, which is written as no hint. For a color texture
	// on fragment node 5 the line is "uniform sampler2D tex_frg_5 : hint_albedo;".
	const char *hint = texture_type_table.code_of(texture_type);
	return "uniform sampler2D " + make_unique_id(p_type, p_id, "tex") + (hint ? hint : "") + ";\n";
}

String VisualShaderNodeTexture::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	const String uv = p_input_vars[0];
	const String lod = p_input_vars[1];
	const String *out = p_output_vars;
	const bool fragment = p_type == VisualShader::TYPE_FRAGMENT;
	const String constant_outputs = "\t" + out[0] + " = vec3(0.0);\n\t" + out[1] + " = 1.0;\n";
	switch (source) {
		case SOURCE_TEXTURE: {
			const String name = make_unique_id(p_type, p_id, "tex");
			// There are no braces here, so the variable lives in the whole function and needs the
			// node's unique name, such as tex_frg_5_read, to avoid a second declaration.
			return texture_read("\tvec4 " + name + "_read = ", name, uv, lod, ";\n") +
					"\t" + out[0] + " = " + name + "_read.rgb;\n\t" + out[1] + " = " + name + "_read.a;\n";
		}
		case SOURCE_PORT: {
			const String sampler = p_input_vars[2];
			const String var = sampler + "_tex_read";
			// With no sampler connected the variable is a zero vec4, so alpha is 0 here, not the 1
			// of the constant outputs.
			const String read = sampler.empty() ? "\t\tvec4 " + var + " = vec4(0.0);\n" : texture_read("\t\tvec4 " + var + " = ", sampler, uv, lod, ";\n");
			return texture_block(read, var, out);
		}
		case SOURCE_SCREEN: {
			if (!fragment || (p_mode != Shader::MODE_SPATIAL && p_mode != Shader::MODE_CANVAS_ITEM)) {
				return constant_outputs;
			}
			// Always an explicit level; a preview reads at UV.
			const bool at_uv = uv.empty() || p_for_preview;
			// A connected "n_out2p0" without a level reads at "n_out2p0.xy, 0.0"; in a preview the
			// same node reads at "UV.xy, 0.0 ".
			const String coord = at_uv ? String("UV.xy") : uv + ".xy";
			const String level = lod.empty() ? String(at_uv ? "0.0 " : "0.0") : lod; // the stored text has the space
			return texture_block("\t\tvec4 _tex_read = textureLod(SCREEN_TEXTURE, " + coord + ", " + level + ");\n", "_tex_read", out);
		}
		case SOURCE_2D_TEXTURE:
		case SOURCE_2D_NORMAL: {
			if (!fragment || p_mode != Shader::MODE_CANVAS_ITEM) {
				return constant_outputs;
			}
			const String sampler = texture_sources[source].code;
			String read = texture_read("\t\tvec4 _tex_read = ", sampler, uv, lod, ";\n");
			// Only the plain texture with both inputs unconnected has this spelling; the normal
			// map keeps the form texture_read gives.
			if (source == SOURCE_2D_TEXTURE && uv.empty() && lod.empty()) {
				read = "\t\tvec4 _tex_read = texture(TEXTURE , UV.xy);\n"; // the stored text has the space
			}
			return texture_block(read, "_tex_read", out);
		}
		case SOURCE_DEPTH: {
			if (p_for_preview || !fragment || p_mode != Shader::MODE_SPATIAL) {
				// Not constant_outputs, whose vec3 would not fit the scalar depth output.
				return "\t" + out[0] + " = 0.0;\n\t" + out[1] + " = 1.0;\n";
			}
			return "\t{\n" + texture_read("\t\tfloat _depth = ", "DEPTH_TEXTURE", uv, lod, ".r;\n") + "\t\t" + out[0] + " = _depth;\n\t\t" + out[1] + " = 1.0;\n\t}\n";
		}
		default:
			return constant_outputs;
	}
}

void VisualShaderNodeTexture::set_source(int p_source) {
	source = p_source;
	if (p_source >= SOURCE_TEXTURE && p_source <= SOURCE_PORT) {
		// Sources other than the node's own texture may assign their outputs inside braces, where
		// a declaration would end with the block. A value outside the enum is stored but leaves
		// this flag as it was.
		inline_output_declarations = p_source == SOURCE_TEXTURE;
	}
	emit_changed();
	emit_signal("editor_refresh_request");
}

void VisualShaderNodeTexture::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	emit_changed();
}

void VisualShaderNodeTexture::set_texture_type(int p_type) {
	texture_type = p_type;
	emit_changed();
}

void VisualShaderNodeTexture::_bind_methods() {
	ClassDB::bind_method("set_source", &VisualShaderNodeTexture::set_source);
	ClassDB::bind_method("get_source", &VisualShaderNodeTexture::get_source);
	ClassDB::bind_method("set_texture", &VisualShaderNodeTexture::set_texture);
	ClassDB::bind_method("get_texture", &VisualShaderNodeTexture::get_texture);
	ClassDB::bind_method("set_texture_type", &VisualShaderNodeTexture::set_texture_type);
	ClassDB::bind_method("get_texture_type", &VisualShaderNodeTexture::get_texture_type);
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "source", PROPERTY_HINT_ENUM, texture_source_table.hint()), "set_source", "get_source");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "texture_type", PROPERTY_HINT_ENUM, texture_type_table.hint()), "set_texture_type", "get_texture_type");
	for (const VSOptionTable *table : { &texture_source_table, &texture_type_table }) {
		for (int i = 0; i < table->count; i++) {
			ClassDB::bind_integer_constant(get_class_static(), StringName(), table->values[i].constant, i);
		}
	}
}
