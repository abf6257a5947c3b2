/*
 * Generates the shader code of three nodes: a texture read through a named uniform, its triplanar
 * form and a cube map. The two uniform nodes share read_block, which copies a variable called
 * n_tex_read to the color and alpha outputs. The triplanar node spreads its work over three texts:
 * the global one defines a function, uniforms and varyings, the vertex one fills the varyings, and
 * generate_code calls the function with them or with connected inputs. The cube map node names its
 * own sampler through make_unique_id in each method that needs it, so declaration, read and
 * default texture refer to the same uniform.
 */
#include "scene/visual_shader/visual_shader_texture_uniform.h"

#include "core/object/class_db.h"
#include "scene/visual_shader/visual_shader_texture.h"

namespace {

// The code column stays null because the end of the declaration depends on two settings, type and
// color default, and comes from uniform_hints. The rows of both tables have to stay in the same
// order.
const VSOptionValue uniform_texture_types[] = {
	{ "TYPE_DATA", "Data", nullptr },
	{ "TYPE_COLOR", "Color", nullptr },
	{ "TYPE_NORMALMAP", "Normalmap", nullptr },
	{ "TYPE_ANISO", "Aniso", nullptr },
};
const VSOptionValue uniform_color_defaults[] = {
	{ "COLOR_DEFAULT_WHITE", "White Default", nullptr },
	{ "COLOR_DEFAULT_BLACK", "Black Default", nullptr },
};
const VSOptionTable uniform_texture_type_table = { uniform_texture_types, VS_COUNT_OF(uniform_texture_types) };
const VSOptionTable uniform_color_default_table = { uniform_color_defaults, VS_COUNT_OF(uniform_color_defaults) };

// The end of a declaration by texture type: with a white default, then with
// a black one.
const char *const uniform_hints[][2] = {
	{ ";\n", " : hint_black;\n" },
	{ " : hint_albedo;\n", " : hint_black_albedo;\n" },
	{ " : hint_normal;\n", " : hint_normal;\n" },
	{ " : hint_aniso;\n", " : hint_aniso;\n" },
};

// The row number is the value of the constant, so SOURCE_PORT is 1 here but 5 on the 2D texture
// node; a source number cannot be carried from one node to the other.
const VSOptionValue cube_sources[] = {
	{ "SOURCE_TEXTURE", "Texture", nullptr },
	{ "SOURCE_PORT", "SamplerPort", nullptr },
};
const VSOptionValue cube_types[] = {
	{ "TYPE_DATA", "Data", "" },
	{ "TYPE_COLOR", "Color", " : hint_albedo" },
	{ "TYPE_NORMALMAP", "Normalmap", " : hint_normal" },
};
const VSOptionTable cube_source_table = { cube_sources, VS_COUNT_OF(cube_sources) };
const VSOptionTable cube_type_table = { cube_types, VS_COUNT_OF(cube_types) };

// Binds each row's name to its index. Inserting a row in the middle of a table would shift the
// constants after it and with them the meaning of saved values, so new rows belong at the end.
void bind_constants_of(const StringName &p_class, std::initializer_list<const VSOptionTable *> p_tables) {
	for (const VSOptionTable *table : p_tables) {
		for (int i = 0; i < table->count; i++) {
			ClassDB::bind_integer_constant(p_class, StringName(), table->values[i].constant, i);
		}
	}
}

} // namespace

// Texture uniform.

String VisualShaderNodeTextureUniform::declaration(const char *p_sampler) const {
	// Guards the lookup in uniform_hints: a type outside the range gets a plain declaration
	// without a hint.
	const bool known = texture_type >= TYPE_DATA && texture_type <= TYPE_ANISO;
	// Every default other than black uses the white column. With "sampler2D", the color type and a
	// black default, a uniform named "albedo" gives "uniform sampler2D albedo :
	// hint_black_albedo;". Normal maps and aniso textures have the same text in both columns, so
	// the default does not affect them.
	const char *end = known ? uniform_hints[texture_type][color_default == COLOR_DEFAULT_BLACK ? 1 : 0] : ";\n";
	return "uniform " + String(p_sampler) + " " + get_uniform_name() + end;
}

// p_read_line must declare n_tex_read as a vec4. The name is the same for every node, and the
// braces are what keep two reads in one function from clashing. Only the first two outputs are
// assigned; the sampler output gets no code here.
String VisualShaderNodeTextureUniform::read_block(const String &p_read_line, const String *p_output_vars) {
	return "\t{\n" + p_read_line + "\t\t" + p_output_vars[0] + " = n_tex_read.rgb;\n\t\t" + p_output_vars[1] + " = n_tex_read.a;\n\t}\n";
}

// The third output carries the sampler itself, the type that the texture node's third input
// accepts.
VisualShaderNode::PortType VisualShaderNodeTextureUniform::get_output_port_type(int p_port) const {
	static const PortType types[] = { PORT_TYPE_VECTOR, PORT_TYPE_SCALAR, PORT_TYPE_SAMPLER };
	return p_port >= 0 && p_port < 3 ? types[p_port] : PORT_TYPE_SCALAR;
}

String VisualShaderNodeTextureUniform::get_output_port_name(int p_port) const {
	static const char *const names[] = { "rgb", "alpha", "sampler2D" };
	return p_port >= 0 && p_port < 3 ? names[p_port] : "";
}

Vector<StringName> VisualShaderNodeTextureUniform::get_editable_properties() const {
	Vector<StringName> props;
	props.push_back("texture_type");
	props.push_back("color_default");
	return props;
}

String VisualShaderNodeTextureUniform::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	const String &uv = p_input_vars[0];
	const String &lod = p_input_vars[1];
	const String coord = uv.empty() ? String("UV.xy") : uv + ".xy";
	// A connected level selects textureLod; without one the plain call leaves the level to the
	// sampler. For a uniform "albedo" with no coordinate and level "2.0" the text is
	// textureLod(albedo, UV.xy, 2.0).
	const String read = lod.empty() ? "texture(" + get_uniform_name() + ", " + coord + ")" : "textureLod(" + get_uniform_name() + ", " + coord + ", " + lod + ")";
	return read_block("\t\tvec4 n_tex_read = " + read + ";\n", p_output_vars);
}

void VisualShaderNodeTextureUniform::set_texture_type(int p_type) {
	texture_type = p_type;
	emit_changed();
}

void VisualShaderNodeTextureUniform::set_color_default(int p_default) {
	color_default = p_default;
	emit_changed();
}

void VisualShaderNodeTextureUniform::_bind_methods() {
	ClassDB::bind_method("set_texture_type", &VisualShaderNodeTextureUniform::set_texture_type);
	ClassDB::bind_method("get_texture_type", &VisualShaderNodeTextureUniform::get_texture_type);
	ClassDB::bind_method("set_color_default", &VisualShaderNodeTextureUniform::set_color_default);
	ClassDB::bind_method("get_color_default", &VisualShaderNodeTextureUniform::get_color_default);
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "texture_type", PROPERTY_HINT_ENUM, uniform_texture_type_table.hint()), "set_texture_type", "get_texture_type");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "color_default", PROPERTY_HINT_ENUM, uniform_color_default_table.hint()), "set_color_default", "get_color_default");
	bind_constants_of(get_class_static(), { &uniform_texture_type_table, &uniform_color_default_table });
}

VisualShaderNodeTextureUniform::VisualShaderNodeTextureUniform() {
	// read_block assigns the outputs inside braces, so a declaration written in place there would
	// be gone after the block.
	inline_output_declarations = false;
}

// Triplanar texture uniform.

String VisualShaderNodeTextureUniformTriplanar::get_input_port_name(int p_port) const {
	return p_port == 0 ? "weights" : p_port == 1 ? "pos" : "";
}

String VisualShaderNodeTextureUniformTriplanar::generate_global_per_node(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	// Each plane is sampled once and weighted by the axis it faces: xy by z, xz by y and zy by x.
	// The names are fixed, not built from the node id, so the text may appear only once in a
	// shader; all triplanar nodes in it then share one scale, offset and sharpness.
	return "// TRIPLANAR FUNCTION GLOBAL CODE\n"
		   "\tvec4 triplanar_texture(sampler2D p_sampler, vec3 p_weights, vec3 p_triplanar_pos) {\n"
		   "\t\tvec4 samp = vec4(0.0);\n"
		   "\t\tsamp += texture(p_sampler, p_triplanar_pos.xy) * p_weights.z;\n"
		   "\t\tsamp += texture(p_sampler, p_triplanar_pos.xz) * p_weights.y;\n"
		   "\t\tsamp += texture(p_sampler, p_triplanar_pos.zy * vec2(-1.0, 1.0)) * p_weights.x;\n"
		   "\t\treturn samp;\n"
		   "\t}\n"
		   "\n"
		   "\tuniform vec3 triplanar_scale = vec3(1.0, 1.0, 1.0);\n"
		   "\tuniform vec3 triplanar_offset;\n"
		   "\tuniform float triplanar_sharpness = 0.5;\n"
		   "\n"
		   "\tvarying vec3 triplanar_power_normal;\n"
		   "\tvarying vec3 triplanar_pos;\n";
}

String VisualShaderNodeTextureUniformTriplanar::generate_global_per_func(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	// The varyings are computed in the vertex function alone; the other functions get no text from
	// here.
	if (p_type != VisualShader::TYPE_VERTEX) {
		return String();
	}
	// The division makes the weights add up to 1, so the three samples blend without changing
	// brightness. With sharpness 0.5 the normal (0.6, 0.8, 0) gives powers of about 0.775 and
	// 0.894, and weights of about 0.46, 0.54 and 0. The division has to follow the power, which
	// changes the sum. The last line flips y after scale and offset, so the offset is flipped too.
	return "\t// TRIPLANAR FUNCTION VERTEX CODE\n"
		   "\t\ttriplanar_power_normal = pow(abs(NORMAL), vec3(triplanar_sharpness));\n"
		   "\t\ttriplanar_power_normal /= dot(triplanar_power_normal, vec3(1.0));\n"
		   "\t\ttriplanar_pos = VERTEX * triplanar_scale + triplanar_offset;\n"
		   "\t\ttriplanar_pos *= vec3(1.0, -1.0, 1.0);\n";
}

String VisualShaderNodeTextureUniformTriplanar::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	const String &weights = p_input_vars[0];
	const String &pos = p_input_vars[1];
	// The spacing is that of stored shaders: no blank before a given pos
	// after the default weights.
	String args;
	// Either input can be connected alone, and the varying stands in for the missing one. With
	// only pos connected as "n_out2p0" the arguments are "triplanar_power_normal,n_out2p0"; with
	// only weights given as "n_out2p0" they are "n_out2p0, triplanar_pos".
	if (pos.empty()) {
		args = (weights.empty() ? String("triplanar_power_normal") : weights) + ", triplanar_pos";
	} else {
		args = weights.empty() ? "triplanar_power_normal," + pos : weights + ", " + pos;
	}
	return read_block("\t\tvec4 n_tex_read = triplanar_texture( " + get_uniform_name() + ", " + args + " );\n", p_output_vars);
}

// Cube map sampling.

VisualShaderNode::PortType VisualShaderNodeCubeMap::get_input_port_type(int p_port) const {
	static const PortType types[] = { PORT_TYPE_VECTOR, PORT_TYPE_SCALAR, PORT_TYPE_SAMPLER };
	return p_port >= 0 && p_port < 3 ? types[p_port] : PORT_TYPE_SCALAR;
}

String VisualShaderNodeCubeMap::get_input_port_name(int p_port) const {
	static const char *const names[] = { "uv", "lod", "samplerCube" };
	return p_port >= 0 && p_port < 3 ? names[p_port] : "";
}

Vector<StringName> VisualShaderNodeCubeMap::get_editable_properties() const {
	Vector<StringName> props;
	props.push_back("source");
	// The resource and its type matter only for the node's own uniform, so they are hidden when
	// the sampler comes from a port.
	if (source == SOURCE_TEXTURE) {
		props.push_back("cube_map");
		props.push_back("texture_type");
	}
	return props;
}

Vector<VisualShader::DefaultTextureParam> VisualShaderNodeCubeMap::get_default_texture_parameters(VisualShader::Type p_type, int p_id) const {
	VisualShader::DefaultTextureParam dtp;
	// Has to be the name generate_global declares, or the cube map would be assigned to a uniform
	// the shader does not have.
	dtp.name = VisualShaderNodeTexture::make_unique_id(p_type, p_id, "cube");
	dtp.param = cube_map;
	Vector<VisualShader::DefaultTextureParam> out;
	out.push_back(dtp);
	return out;
}

String VisualShaderNodeCubeMap::generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	if (source != SOURCE_TEXTURE) {
		return String();
	}
	// A null hint is written as no hint, like the empty one of the data type. Fragment node 4 with
	// a normal map gives "uniform samplerCube cube_frg_4 : hint_normal;".
	const char *hint = cube_type_table.code_of(texture_type);
	return "uniform samplerCube " + VisualShaderNodeTexture::make_unique_id(p_type, p_id, "cube") + (hint ? hint : "") + ";\n";
}

String VisualShaderNodeCubeMap::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	String sampler;
	// The sampler is the node's own uniform or the text of the third input; any other source value
	// yields no code at all.
	if (source == SOURCE_TEXTURE) {
		sampler = VisualShaderNodeTexture::make_unique_id(p_type, p_id, "cube");
	} else if (source == SOURCE_PORT) {
		sampler = p_input_vars[2];
	} else {
		return String();
	}
	const String &dir = p_input_vars[0];
	const String &lod = p_input_vars[1];
	const String var = sampler + "_read";
	String read;
	// An unconnected sampler input leaves no name to sample, so the read becomes a zero vec4 in a
	// variable called "_read", and both outputs are 0.
	if (sampler.empty()) {
		read = "vec4(0.0)";
	} else if (dir.empty()) {
		// The stored text has the blanks before the commas.
		read = lod.empty() ? "texture(" + sampler + " , vec3(UV, 0.0))" : "textureLod(" + sampler + " , vec3(UV, 0.0) , " + lod + " )";
	} else {
		// The connected value is passed whole, without the ".xy" of the 2D nodes, since a cube map
		// is looked up by a three-component direction. That is also why the UV default is widened
		// to vec3(UV, 0.0).
		read = lod.empty() ? "texture(" + sampler + ", " + dir + ")" : "textureLod(" + sampler + ", " + dir + ", " + lod + ")";
	}
	return "\t{\n\t\tvec4 " + var + " = " + read + ";\n\t\t" + p_output_vars[0] + " = " + var + ".rgb;\n\t\t" + p_output_vars[1] + " = " + var + ".a;\n\t}\n";
}

void VisualShaderNodeCubeMap::set_source(int p_source) {
	source = p_source;
	emit_changed();
	// The editable properties depend on the source, so the editor is asked to rebuild them; the
	// other setters only report the change.
	emit_signal("editor_refresh_request");
}

void VisualShaderNodeCubeMap::set_cube_map(const Ref<CubeMap> &p_cube_map) {
	cube_map = p_cube_map;
	emit_changed();
}

void VisualShaderNodeCubeMap::set_texture_type(int p_type) {
	texture_type = p_type;
	emit_changed();
}

void VisualShaderNodeCubeMap::_bind_methods() {
	ClassDB::bind_method("set_source", &VisualShaderNodeCubeMap::set_source);
	ClassDB::bind_method("get_source", &VisualShaderNodeCubeMap::get_source);
	ClassDB::bind_method("set_cube_map", &VisualShaderNodeCubeMap::set_cube_map);
	ClassDB::bind_method("get_cube_map", &VisualShaderNodeCubeMap::get_cube_map);
	ClassDB::bind_method("set_texture_type", &VisualShaderNodeCubeMap::set_texture_type);
	ClassDB::bind_method("get_texture_type", &VisualShaderNodeCubeMap::get_texture_type);
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "source", PROPERTY_HINT_ENUM, cube_source_table.hint()), "set_source", "get_source");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::OBJECT, "cube_map", PROPERTY_HINT_RESOURCE_TYPE, "CubeMap"), "set_cube_map", "get_cube_map");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::INT, "texture_type", PROPERTY_HINT_ENUM, cube_type_table.hint()), "set_texture_type", "get_texture_type");
	bind_constants_of(get_class_static(), { &cube_source_table, &cube_type_table });
}

VisualShaderNodeCubeMap::VisualShaderNodeCubeMap() {
	// generate_code assigns its outputs inside braces for either source, so unlike the 2D texture
	// node this flag need not follow set_source.
	inline_output_declarations = false;
}
