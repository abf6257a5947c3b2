#include "drivers/gles3/shader_compiler_gles3.h"

#include "core/base/error_macros.h"
#include "core/config/project_settings.h"
#include "core/string/print_string.h"
#include "servers/visual/shader_types.h"

#include <cstdio>

typedef ShaderLanguage SL;

// ---- spellings ----

String ShaderCompilerGLES3::_mkid(const String &p_id) {
	// Twice: "___" leaves a "__" behind after the first pass.
	String id = "m_" + p_id.replace("__", "_dus_");
	return id.replace("__", "_dus_");
}

String ShaderCompilerGLES3::_mktab(int p_level) {
	String tabs;
	for (int i = 0; i < p_level; i++) {
		tabs += "\t";
	}
	return tabs;
}

String ShaderCompilerGLES3::_prestr(SL::DataPrecision p_pres) {
	switch (p_pres) {
		case SL::PRECISION_LOWP:
			return "lowp ";
		case SL::PRECISION_MEDIUMP:
			return "mediump ";
		case SL::PRECISION_HIGHP:
			return "highp ";
		default:
			return "";
	}
}

String ShaderCompilerGLES3::f2sp0(float p_float) {
	char buffer[256];
	snprintf(buffer, sizeof(buffer), "%lg", double(p_float));
	String text = buffer;
	if (text.find(".") == -1 && text.find("e") == -1) {
		text += ".0";
	}
	return text;
}

namespace {

struct ShaderCompilerTypeLayout {
	SL::DataType type;
	uint32_t size;
	uint32_t alignment;
};

// std140 sizes and alignments of the types a material block may hold;
// samplers only complete the table.
const ShaderCompilerTypeLayout SHADER_COMPILER_LAYOUTS[] = {
	{ SL::TYPE_VOID, 0, 0 },
	{ SL::TYPE_BOOL, 4, 4 },
	{ SL::TYPE_BVEC2, 8, 8 },
	{ SL::TYPE_BVEC3, 12, 16 },
	{ SL::TYPE_BVEC4, 16, 16 },
	{ SL::TYPE_INT, 4, 4 },
	{ SL::TYPE_IVEC2, 8, 8 },
	{ SL::TYPE_IVEC3, 12, 16 },
	{ SL::TYPE_IVEC4, 16, 16 },
	{ SL::TYPE_UINT, 4, 4 },
	{ SL::TYPE_UVEC2, 8, 8 },
	{ SL::TYPE_UVEC3, 12, 16 },
	{ SL::TYPE_UVEC4, 16, 16 },
	{ SL::TYPE_FLOAT, 4, 4 },
	{ SL::TYPE_VEC2, 8, 8 },
	{ SL::TYPE_VEC3, 12, 16 },
	{ SL::TYPE_VEC4, 16, 16 },
	{ SL::TYPE_MAT2, 32, 16 },
	{ SL::TYPE_MAT3, 48, 16 },
	{ SL::TYPE_MAT4, 64, 16 },
};

const ShaderCompilerTypeLayout *shader_compiler_layout(SL::DataType p_type) {
	for (const ShaderCompilerTypeLayout &l : SHADER_COMPILER_LAYOUTS) {
		if (l.type == p_type) {
			return &l;
		}
	}
	return nullptr;
}

const char *const SHADER_COMPILER_OPERATORS[SL::OP_MAX] = {
	"==", "!=", "<", "<=", ">", ">=", "&&", "||", "!", "-", "+", "-", "*", "/", "%", "<<", ">>",
	"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", "&", "|", "^", "~", "++", "--",
	"?", ":", "++", "--", "()", "construct", "index"
};

String shader_compiler_constant_text(SL::DataType p_type, const Vector<SL::ConstantNode::Value> &p_values) {
	const int count = p_values.size();
	const String type = SL::get_datatype_name(p_type);
	auto join = [&](String (*p_text)(const SL::ConstantNode::Value &)) {
		String text = type + "(";
		for (int i = 0; i < count; i++) {
			text += (i ? "," : "") + p_text(p_values[i]);
		}
		return text + ")";
	};
	auto boolean = [](const SL::ConstantNode::Value &v) { return String(v.boolean ? "true" : "false"); };
	auto sint = [](const SL::ConstantNode::Value &v) { return itos(v.sint); };
	auto uint = [](const SL::ConstantNode::Value &v) { return itos(int64_t(v.uint)) + "u"; };
	auto real = [](const SL::ConstantNode::Value &v) { return ShaderCompilerGLES3::f2sp0(v.real); };
	switch (p_type) {
		case SL::TYPE_BOOL:
			return count ? boolean(p_values[0]) : String();
		case SL::TYPE_BVEC2:
		case SL::TYPE_BVEC3:
		case SL::TYPE_BVEC4:
			return join(boolean);
		case SL::TYPE_INT:
			return count ? sint(p_values[0]) : String();
		case SL::TYPE_IVEC2:
		case SL::TYPE_IVEC3:
		case SL::TYPE_IVEC4:
			return join(sint);
		case SL::TYPE_UINT:
			return count ? uint(p_values[0]) : String();
		case SL::TYPE_UVEC2:
		case SL::TYPE_UVEC3:
		case SL::TYPE_UVEC4:
			return join(uint);
		case SL::TYPE_FLOAT:
			return count ? real(p_values[0]) : String();
		case SL::TYPE_VEC2:
		case SL::TYPE_VEC3:
		case SL::TYPE_VEC4:
		case SL::TYPE_MAT2:
		case SL::TYPE_MAT3:
		case SL::TYPE_MAT4:
			return join(real);
		default:
			ERR_FAIL_V(String());
	}
}

} // namespace

uint32_t ShaderCompilerGLES3::_get_datatype_size(SL::DataType p_type) {
	if (SL::is_sampler_type(p_type)) {
		return 16;
	}
	const ShaderCompilerTypeLayout *l = shader_compiler_layout(p_type);
	ERR_FAIL_COND_V(!l, 0);
	return l->size;
}

uint32_t ShaderCompilerGLES3::_get_datatype_alignment(SL::DataType p_type) {
	if (SL::is_sampler_type(p_type)) {
		return 16;
	}
	const ShaderCompilerTypeLayout *l = shader_compiler_layout(p_type);
	ERR_FAIL_COND_V(!l, 0);
	return l->alignment;
}

// ---- tables ----

namespace {

struct ShaderCompilerPair {
	const char *key;
	const char *text;
};

const ShaderCompilerPair CANVAS_RENAMES[] = {
	{ "VERTEX", "outvec.xy" },
	{ "UV", "uv" },
	{ "POINT_SIZE", "point_size" },
	{ "WORLD_MATRIX", "modelview_matrix" },
	{ "PROJECTION_MATRIX", "projection_matrix" },
	{ "EXTRA_MATRIX", "extra_matrix" },
	{ "TIME", "time" },
	{ "AT_LIGHT_PASS", "at_light_pass" },
	{ "INSTANCE_CUSTOM", "instance_custom" },
	{ "COLOR", "color" },
	{ "MODULATE", "final_modulate" },
	{ "NORMAL", "normal" },
	{ "NORMALMAP", "normal_map" },
	{ "NORMALMAP_DEPTH", "normal_depth" },
	{ "TEXTURE", "color_texture" },
	{ "TEXTURE_PIXEL_SIZE", "color_texpixel_size" },
	{ "NORMAL_TEXTURE", "normal_texture" },
	{ "SCREEN_UV", "screen_uv" },
	{ "SCREEN_TEXTURE", "screen_texture" },
	{ "SCREEN_PIXEL_SIZE", "screen_pixel_size" },
	{ "FRAGCOORD", "gl_FragCoord" },
	{ "POINT_COORD", "gl_PointCoord" },
	{ "LIGHT_VEC", "light_vec" },
	{ "LIGHT_HEIGHT", "light_height" },
	{ "LIGHT_COLOR", "light_color" },
	{ "LIGHT_UV", "light_uv" },
	{ "LIGHT", "light" },
	{ "SHADOW_COLOR", "shadow_color" },
	{ "SHADOW_VEC", "shadow_vec" },
};

const ShaderCompilerPair CANVAS_USE_DEFINES[] = {
	{ "COLOR", "#define COLOR_USED\n" },
	{ "MODULATE", "#define MODULATE_USED\n" },
	{ "SCREEN_TEXTURE", "#define SCREEN_TEXTURE_USED\n" },
	{ "SCREEN_UV", "#define SCREEN_UV_USED\n" },
	{ "SCREEN_PIXEL_SIZE", "@SCREEN_UV" },
	{ "NORMAL", "#define NORMAL_USED\n" },
	{ "NORMALMAP", "#define NORMALMAP_USED\n" },
	{ "LIGHT", "#define USE_LIGHT_SHADER_CODE\n" },
	{ "SHADOW_VEC", "#define SHADOW_VEC_USED\n" },
};

const ShaderCompilerPair CANVAS_MODE_DEFINES[] = {
	{ "skip_vertex_transform", "#define SKIP_TRANSFORM_USED\n" },
};

const ShaderCompilerPair SPATIAL_RENAMES[] = {
	{ "WORLD_MATRIX", "world_transform" },
	{ "INV_CAMERA_MATRIX", "camera_inverse_matrix" },
	{ "CAMERA_MATRIX", "camera_matrix" },
	{ "PROJECTION_MATRIX", "projection_matrix" },
	{ "INV_PROJECTION_MATRIX", "inv_projection_matrix" },
	{ "MODELVIEW_MATRIX", "modelview" },
	{ "VERTEX", "vertex.xyz" },
	{ "NORMAL", "normal" },
	{ "TANGENT", "tangent" },
	{ "BINORMAL", "binormal" },
	{ "POSITION", "position" },
	{ "UV", "uv_interp" },
	{ "UV2", "uv2_interp" },
	{ "COLOR", "color_interp" },
	{ "POINT_SIZE", "point_size" },
	{ "INSTANCE_ID", "gl_InstanceID" },
	{ "TIME", "time" },
	{ "VIEWPORT_SIZE", "viewport_size" },
	{ "FRAGCOORD", "gl_FragCoord" },
	{ "FRONT_FACING", "gl_FrontFacing" },
	{ "NORMALMAP", "normalmap" },
	{ "NORMALMAP_DEPTH", "normaldepth" },
	{ "ALBEDO", "albedo" },
	{ "ALPHA", "alpha" },
	{ "METALLIC", "metallic" },
	{ "SPECULAR", "specular" },
	{ "ROUGHNESS", "roughness" },
	{ "RIM", "rim" },
	{ "RIM_TINT", "rim_tint" },
	{ "CLEARCOAT", "clearcoat" },
	{ "CLEARCOAT_GLOSS", "clearcoat_gloss" },
	{ "ANISOTROPY", "anisotropy" },
	{ "ANISOTROPY_FLOW", "anisotropy_flow" },
	{ "SSS_STRENGTH", "sss_strength" },
	{ "TRANSMISSION", "transmission" },
	{ "AO", "ao" },
	{ "AO_LIGHT_AFFECT", "ao_light_affect" },
	{ "EMISSION", "emission" },
	{ "POINT_COORD", "gl_PointCoord" },
	{ "INSTANCE_CUSTOM", "instance_custom" },
	{ "SCREEN_UV", "screen_uv" },
	{ "SCREEN_TEXTURE", "screen_texture" },
	{ "DEPTH_TEXTURE", "depth_buffer" },
	{ "DEPTH", "gl_FragDepth" },
	{ "ALPHA_SCISSOR", "alpha_scissor" },
	{ "OUTPUT_IS_SRGB", "SHADER_IS_SRGB" },
	{ "VIEW", "view" },
	{ "LIGHT_COLOR", "light_color" },
	{ "LIGHT", "light" },
	{ "ATTENUATION", "attenuation" },
	{ "DIFFUSE_LIGHT", "diffuse_light" },
	{ "SPECULAR_LIGHT", "specular_light" },
};

const ShaderCompilerPair SPATIAL_USE_DEFINES[] = {
	{ "TANGENT", "#define ENABLE_TANGENT_INTERP\n" },
	{ "BINORMAL", "@TANGENT" },
	{ "RIM", "#define LIGHT_USE_RIM\n" },
	{ "RIM_TINT", "@RIM" },
	{ "CLEARCOAT", "#define LIGHT_USE_CLEARCOAT\n" },
	{ "CLEARCOAT_GLOSS", "@CLEARCOAT" },
	{ "ANISOTROPY", "#define LIGHT_USE_ANISOTROPY\n" },
	{ "ANISOTROPY_FLOW", "@ANISOTROPY" },
	{ "AO", "#define ENABLE_AO\n" },
	{ "AO_LIGHT_AFFECT", "#define ENABLE_AO\n" },
	{ "UV", "#define ENABLE_UV_INTERP\n" },
	{ "UV2", "#define ENABLE_UV2_INTERP\n" },
	{ "NORMALMAP", "#define ENABLE_NORMALMAP\n" },
	{ "NORMALMAP_DEPTH", "@NORMALMAP" },
	{ "COLOR", "#define ENABLE_COLOR_INTERP\n" },
	{ "INSTANCE_CUSTOM", "#define ENABLE_INSTANCE_CUSTOM\n" },
	{ "ALPHA_SCISSOR", "#define ALPHA_SCISSOR_USED\n" },
	{ "POSITION", "#define OVERRIDE_POSITION\n" },
	{ "SSS_STRENGTH", "#define ENABLE_SSS\n" },
	{ "TRANSMISSION", "#define TRANSMISSION_USED\n" },
	{ "SCREEN_TEXTURE", "#define SCREEN_TEXTURE_USED\n" },
	{ "SCREEN_UV", "#define SCREEN_UV_USED\n" },
	{ "DIFFUSE_LIGHT", "#define USE_LIGHT_SHADER_CODE\n" },
	{ "SPECULAR_LIGHT", "#define USE_LIGHT_SHADER_CODE\n" },
};

// diffuse_burley and specular_schlick_ggx depend on settings (below).
const ShaderCompilerPair SPATIAL_MODE_DEFINES_BEFORE[] = {
	{ "skip_vertex_transform", "#define SKIP_TRANSFORM_USED\n" },
	{ "world_vertex_coords", "#define VERTEX_WORLD_COORDS_USED\n" },
	{ "ensure_correct_normals", "#define ENSURE_CORRECT_NORMALS\n" },
	{ "cull_front", "#define DO_SIDE_CHECK\n" },
	{ "cull_disabled", "#define DO_SIDE_CHECK\n" },
};

const ShaderCompilerPair SPATIAL_MODE_DEFINES_AFTER[] = {
	{ "diffuse_oren_nayar", "#define DIFFUSE_OREN_NAYAR\n" },
	{ "diffuse_lambert_wrap", "#define DIFFUSE_LAMBERT_WRAP\n" },
	{ "diffuse_toon", "#define DIFFUSE_TOON\n" },
};

const ShaderCompilerPair SPATIAL_MODE_DEFINES_SPECULAR[] = {
	{ "specular_blinn", "#define SPECULAR_BLINN\n" },
	{ "specular_phong", "#define SPECULAR_PHONG\n" },
	{ "specular_toon", "#define SPECULAR_TOON\n" },
	{ "specular_disabled", "#define SPECULAR_DISABLED\n" },
	{ "shadows_disabled", "#define SHADOWS_DISABLED\n" },
	{ "ambient_light_disabled", "#define AMBIENT_LIGHT_DISABLED\n" },
	{ "shadow_to_opacity", "#define USE_SHADOW_TO_OPACITY\n" },
};

const ShaderCompilerPair PARTICLES_RENAMES[] = {
	{ "COLOR", "out_color" },
	{ "VELOCITY", "out_velocity_active.xyz" },
	{ "MASS", "mass" },
	{ "ACTIVE", "shader_active" },
	{ "RESTART", "restart" },
	{ "CUSTOM", "out_custom" },
	{ "TRANSFORM", "xform" },
	{ "TIME", "time" },
	{ "LIFETIME", "lifetime" },
	{ "DELTA", "local_delta" },
	{ "NUMBER", "particle_number" },
	{ "INDEX", "index" },
	{ "EMISSION_TRANSFORM", "emission_transform" },
	{ "RANDOM_SEED", "random_seed" },
};

const ShaderCompilerPair PARTICLES_MODE_DEFINES[] = {
	{ "disable_force", "#define DISABLE_FORCE\n" },
	{ "disable_velocity", "#define DISABLE_VELOCITY\n" },
	{ "keep_data", "#define ENABLE_KEEP_DATA\n" },
};

template <size_t N>
void shader_compiler_fill(Map<StringName, String> &r_map, const ShaderCompilerPair (&p_pairs)[N]) {
	for (const ShaderCompilerPair &p : p_pairs) {
		r_map[p.key] = p.text;
	}
}

bool shader_compiler_setting(const char *p_name) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && settings->has_setting(p_name) && bool(settings->get(p_name));
}

} // namespace

ShaderCompilerGLES3::ShaderCompilerGLES3() {
	DefaultIdentifierActions &canvas = actions[RedoruRezize::SHADER_CANVAS_ITEM];
	shader_compiler_fill(canvas.builtin_texts, CANVAS_RENAMES);
	shader_compiler_fill(canvas.use_define_texts, CANVAS_USE_DEFINES);
	shader_compiler_fill(canvas.mode_define_texts, CANVAS_MODE_DEFINES);

	DefaultIdentifierActions &spatial = actions[RedoruRezize::SHADER_SPATIAL];
	shader_compiler_fill(spatial.builtin_texts, SPATIAL_RENAMES);
	shader_compiler_fill(spatial.use_define_texts, SPATIAL_USE_DEFINES);
	shader_compiler_fill(spatial.mode_define_texts, SPATIAL_MODE_DEFINES_BEFORE);
	// Read once: a later change reaches only compilers made after it.
	if (!shader_compiler_setting("rendering/quality/shading/force_lambert_over_burley")) {
		spatial.mode_define_texts["diffuse_burley"] = "#define DIFFUSE_BURLEY\n";
	}
	shader_compiler_fill(spatial.mode_define_texts, SPATIAL_MODE_DEFINES_AFTER);
	spatial.mode_define_texts["specular_schlick_ggx"] = shader_compiler_setting("rendering/quality/shading/force_blinn_over_ggx") ? "#define SPECULAR_BLINN\n" : "#define SPECULAR_SCHLICK_GGX\n";
	shader_compiler_fill(spatial.mode_define_texts, SPATIAL_MODE_DEFINES_SPECULAR);

	DefaultIdentifierActions &particles = actions[RedoruRezize::SHADER_PARTICLES];
	shader_compiler_fill(particles.builtin_texts, PARTICLES_RENAMES);
	shader_compiler_fill(particles.mode_define_texts, PARTICLES_MODE_DEFINES);

	vertex_function_name = "vertex";
	fragment_function_name = "fragment";
	light_function_name = "light";
	time_builtin_name = "TIME";

	List<String> functions;
	ShaderLanguage::get_builtin_funcs(&functions);
	for (const List<String>::Element *e = functions.front(); e; e = e->next()) {
		builtin_function_names.insert(e->get());
	}
}

// ---- translation ----

void ShaderCompilerGLES3::_add_define(const String &p_text, GeneratedCode &r_code) {
	r_code.defines.push_back(p_text.utf8());
}

void ShaderCompilerGLES3::_record_use(const StringName &p_name, Context &r_ctx, bool p_assigning) {
	IdentifierActions &a = *r_ctx.actions;
	if (p_assigning && a.write_flag_targets.has(p_name)) {
		*a.write_flag_targets[p_name] = true;
	}
	const Map<StringName, String>::Element *define = r_ctx.defaults->use_define_texts.find(p_name);
	if (define && !emitted_use_defines.has(p_name)) {
		String text = define->value();
		if (text.begins_with("@")) {
			// One step only: the referenced text is taken as it is.
			const Map<StringName, String>::Element *other = r_ctx.defaults->use_define_texts.find(StringName(text.substr(1, text.length() - 1)));
			text = other ? other->value() : String();
		}
		_add_define(text, *r_ctx.code);
		emitted_use_defines.insert(p_name);
	}
	if (a.use_flag_targets.has(p_name) && !raised_use_flags.has(p_name)) {
		*a.use_flag_targets[p_name] = true;
		raised_use_flags.insert(p_name);
	}
}

String ShaderCompilerGLES3::_dump_identifier(const StringName &p_name, Context &r_ctx, bool p_assigning) {
	_record_use(p_name, r_ctx, p_assigning);
	const Map<StringName, String>::Element *rename = r_ctx.defaults->builtin_texts.find(p_name);
	return rename ? rename->value() : _mkid(p_name);
}

void ShaderCompilerGLES3::_dump_function_deps(const SL::ShaderNode *p_node, const StringName &p_for_func, const Map<StringName, String> &p_func_code, String &r_to_add, Set<StringName> &r_added) {
	int fidx = -1;
	for (int i = 0; i < p_node->functions.size(); i++) {
		if (p_node->functions[i].name == p_for_func) {
			fidx = i;
			break;
		}
	}
	ERR_FAIL_COND(fidx == -1);
	for (const Set<StringName>::Element *e = p_node->functions[fidx].called_functions.front(); e; e = e->next()) {
		if (r_added.has(e->get())) {
			continue;
		}
		// Callees first, so every function is defined before its caller.
		_dump_function_deps(p_node, e->get(), p_func_code, r_to_add, r_added);
		const SL::FunctionNode *fnode = nullptr;
		for (int i = 0; i < p_node->functions.size(); i++) {
			if (p_node->functions[i].name == e->get()) {
				fnode = p_node->functions[i].function;
				break;
			}
		}
		ERR_FAIL_COND(!fnode);
		r_to_add += "\n";
		String header = String(SL::get_datatype_name(fnode->return_type)) + " " + _mkid(fnode->name) + "(";
		for (int i = 0; i < fnode->arguments.size(); i++) {
			const SL::FunctionNode::Argument &arg = fnode->arguments[i];
			static const char *const QUALIFIERS[] = { "", "out ", "inout " };
			header += (i > 0 ? ", " : "") + String(QUALIFIERS[arg.qualifier]) + _prestr(arg.precision) + SL::get_datatype_name(arg.type) + " " + _mkid(arg.name);
		}
		header += ")\n";
		r_to_add += header;
		const Map<StringName, String>::Element *body = p_func_code.find(e->get());
		r_to_add += body ? body->value() : String();
		r_added.insert(e->get());
	}
}

String ShaderCompilerGLES3::_dump_root(const SL::ShaderNode *p_node, int p_level, Context &r_ctx) {
	GeneratedCode &gen = *r_ctx.code;

	for (int i = 0; i < p_node->render_modes.size(); i++) {
		const StringName &mode = p_node->render_modes[i];
		const Map<StringName, String>::Element *define = r_ctx.defaults->mode_define_texts.find(mode);
		if (define && !emitted_mode_defines.has(mode)) {
			_add_define(define->value(), gen);
			emitted_mode_defines.insert(mode);
		}
		if (r_ctx.actions->mode_bool_targets.has(mode)) {
			*r_ctx.actions->mode_bool_targets[mode] = true;
		}
		if (r_ctx.actions->mode_int_targets.has(mode)) {
			const Pair<int *, int> &target = r_ctx.actions->mode_int_targets[mode];
			*target.first = target.second;
		}
	}

	// Uniforms: samplers into both stages' globals, the rest into one
	// std140 block laid out in declaration order.
	int textures = 0;
	int values = 0;
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *e = p_node->uniforms.front(); e; e = e->next()) {
		(SL::is_sampler_type(e->value().type) ? textures : values)++;
	}
	gen.texture_uniform_names.resize(textures);
	gen.texture_types.resize(textures);
	gen.texture_hints.resize(textures);
	Vector<String> member_text;
	Vector<uint32_t> member_size;
	Vector<uint32_t> member_alignment;
	member_text.resize(values);
	member_size.resize(values);
	member_alignment.resize(values);
	bool material_define = false;
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *e = p_node->uniforms.front(); e; e = e->next()) {
		const SL::ShaderNode::Uniform &u = e->value();
		const bool sampler = SL::is_sampler_type(u.type);
		const String declaration = String(sampler ? "uniform " : "") + _prestr(u.precision) + SL::get_datatype_name(u.type) + " " + _mkid(e->key()) + ";\n";
		if (sampler) {
			gen.vertex_globals += declaration;
			gen.fragment_globals += declaration;
			ERR_CONTINUE(u.texture_order < 0 || u.texture_order >= textures);
			gen.texture_uniform_names.write[u.texture_order] = _mkid(e->key());
			gen.texture_hints.write[u.texture_order] = u.hint;
			gen.texture_types.write[u.texture_order] = u.type;
		} else {
			if (!material_define) {
				_add_define("#define USE_MATERIAL\n", gen);
				material_define = true;
			}
			ERR_CONTINUE(u.order < 0 || u.order >= values);
			member_text.write[u.order] = declaration;
			member_size.write[u.order] = _get_datatype_size(u.type);
			member_alignment.write[u.order] = _get_datatype_alignment(u.type);
		}
		if (r_ctx.actions->uniforms) {
			r_ctx.actions->uniforms->insert(e->key(), u);
		}
	}
	uint32_t offset = 0;
	for (int i = 0; i < values; i++) {
		gen.uniform_block_code += member_text[i];
		// A type without alignment has no std140 place; it only takes its
		// (zero) size where it stands.
		const uint32_t alignment = member_alignment[i];
		if (alignment && offset % alignment) {
			offset += alignment - offset % alignment;
		}
		gen.uniform_offsets.push_back(offset);
		offset += member_size[i];
	}
	gen.uniform_block_size = (offset + 15) / 16 * 16;

	for (const Map<StringName, SL::ShaderNode::Varying>::Element *e = p_node->varyings.front(); e; e = e->next()) {
		const SL::ShaderNode::Varying &v = e->value();
		const String interp = v.interpolation == SL::INTERPOLATION_FLAT ? "flat " : "";
		String declaration = _prestr(v.precision) + SL::get_datatype_name(v.type) + " " + _mkid(e->key());
		if (v.array_size > 0) {
			declaration += "[" + itos(v.array_size) + "]";
		}
		declaration += ";\n";
		gen.vertex_globals += interp + "out " + declaration;
		gen.fragment_globals += interp + "in " + declaration;
	}

	for (int i = 0; i < p_node->constant_list.size(); i++) {
		const SL::ShaderNode::Constant &c = p_node->constant_list[i];
		const String declaration = "const " + _prestr(c.precision) + SL::get_datatype_name(c.type) + " " + _mkid(c.name) + "=" + _dump_node_code(c.initializer, p_level, r_ctx, false) + ";\n";
		gen.vertex_globals += declaration;
		gen.fragment_globals += declaration;
	}

	Map<StringName, String> function_code;
	for (int i = 0; i < p_node->functions.size(); i++) {
		const SL::FunctionNode *fnode = p_node->functions[i].function;
		current_function_name = fnode->name;
		function_code[fnode->name] = _dump_node_code(fnode->body, p_level + 1, r_ctx, false);
	}

	Set<StringName> added_vertex;
	Set<StringName> added_fragment; // shared by fragment() and light()
	for (int i = 0; i < p_node->functions.size(); i++) {
		const StringName &name = p_node->functions[i].function->name;
		current_function_name = name;
		if (name == vertex_function_name) {
			_dump_function_deps(p_node, name, function_code, gen.vertex_globals, added_vertex);
			gen.vertex_code = function_code[name];
		} else if (name == fragment_function_name) {
			_dump_function_deps(p_node, name, function_code, gen.fragment_globals, added_fragment);
			gen.fragment_code = function_code[name];
		} else if (name == light_function_name) {
			_dump_function_deps(p_node, name, function_code, gen.fragment_globals, added_fragment);
			gen.light_code = function_code[name];
		}
	}
	return String();
}

String ShaderCompilerGLES3::_dump_block(const SL::BlockNode *p_node, int p_level, Context &r_ctx) {
	String code;
	if (!p_node->single_statement) {
		code += _mktab(p_level - 1) + "{\n";
	}
	for (const List<SL::Node *>::Element *e = p_node->statements.front(); e; e = e->next()) {
		const String statement = _dump_node_code(e->get(), p_level, r_ctx, false);
		if (e->get()->type == SL::Node::TYPE_CONTROL_FLOW || p_node->single_statement) {
			code += statement;
		} else {
			code += _mktab(p_level) + statement + ";\n";
		}
	}
	if (!p_node->single_statement) {
		code += _mktab(p_level - 1) + "}\n";
	}
	return code;
}

String ShaderCompilerGLES3::_dump_operator(const SL::OperatorNode *p_node, int p_level, Context &r_ctx, bool p_assigning, bool p_use_scope) {
	const Vector<SL::Node *> &args = p_node->arguments;
	const String op = SHADER_COMPILER_OPERATORS[p_node->op];
	switch (p_node->op) {
		case SL::OP_ASSIGN:
		case SL::OP_ASSIGN_ADD:
		case SL::OP_ASSIGN_SUB:
		case SL::OP_ASSIGN_MUL:
		case SL::OP_ASSIGN_DIV:
		case SL::OP_ASSIGN_SHIFT_LEFT:
		case SL::OP_ASSIGN_SHIFT_RIGHT:
		case SL::OP_ASSIGN_MOD:
		case SL::OP_ASSIGN_BIT_AND:
		case SL::OP_ASSIGN_BIT_OR:
		case SL::OP_ASSIGN_BIT_XOR: {
			ERR_FAIL_COND_V(args.size() < 2, String());
			const String value = _dump_node_code(args[1], p_level, r_ctx, p_assigning);
			return _dump_node_code(args[0], p_level, r_ctx, true) + op + value;
		}
		case SL::OP_BIT_INVERT:
		case SL::OP_NEGATE:
		case SL::OP_NOT:
		case SL::OP_DECREMENT:
		case SL::OP_INCREMENT:
			ERR_FAIL_COND_V(args.size() < 1, String());
			return op + _dump_node_code(args[0], p_level, r_ctx, p_assigning);
		case SL::OP_POST_DECREMENT:
		case SL::OP_POST_INCREMENT:
			ERR_FAIL_COND_V(args.size() < 1, String());
			return _dump_node_code(args[0], p_level, r_ctx, p_assigning) + op;
		case SL::OP_CALL:
		case SL::OP_CONSTRUCT: {
			ERR_FAIL_COND_V(args.size() < 1, String());
			ERR_FAIL_COND_V(args[0]->type != SL::Node::TYPE_VARIABLE, String());
			const StringName &name = static_cast<const SL::VariableNode *>(args[0])->name;
			String code;
			if (p_node->op == SL::OP_CONSTRUCT || builtin_function_names.has(name)) {
				code = String(name);
			} else {
				const Map<StringName, String>::Element *rename = r_ctx.defaults->builtin_texts.find(name);
				code = rename ? rename->value() : _mkid(name);
			}
			code += "(";
			for (int i = 1; i < args.size(); i++) {
				code += (i > 1 ? ", " : "") + _dump_node_code(args[i], p_level, r_ctx, p_assigning);
			}
			return code + ")";
		}
		case SL::OP_INDEX:
			ERR_FAIL_COND_V(args.size() < 2, String());
			return _dump_node_code(args[0], p_level, r_ctx, p_assigning) + "[" + _dump_node_code(args[1], p_level, r_ctx, p_assigning) + "]";
		case SL::OP_SELECT_IF:
			ERR_FAIL_COND_V(args.size() < 3, String());
			return "(" + _dump_node_code(args[0], p_level, r_ctx, p_assigning) + "?" + _dump_node_code(args[1], p_level, r_ctx, p_assigning) + ":" + _dump_node_code(args[2], p_level, r_ctx, p_assigning) + ")";
		default: {
			ERR_FAIL_COND_V(args.size() < 2, String());
			const String right = _dump_node_code(args[1], p_level, r_ctx, p_assigning);
			const String text = _dump_node_code(args[0], p_level, r_ctx, p_assigning) + op + right;
			return p_use_scope ? "(" + text + ")" : text;
		}
	}
}

String ShaderCompilerGLES3::_dump_flow(const SL::ControlFlowNode *p_node, int p_level, Context &r_ctx) {
	const Vector<SL::Node *> &ex = p_node->expressions;
	const Vector<SL::BlockNode *> &bl = p_node->blocks;
	auto expression = [&](int p_index) { return p_index < ex.size() && ex[p_index] ? _dump_node_code(ex[p_index], p_level, r_ctx, false) : String(); };
	auto body = [&](int p_index) { return p_index < bl.size() && bl[p_index] ? _dump_node_code(bl[p_index], p_level + 1, r_ctx, false) : String(); };
	const String tab = _mktab(p_level);
	switch (p_node->flow_op) {
		case SL::FLOW_OP_IF: {
			const String condition = expression(0);
			String code = tab + "if (" + condition + ")\n" + body(0);
			if (bl.size() == 2) {
				code += tab + "else\n" + body(1);
			}
			return code;
		}
		case SL::FLOW_OP_RETURN:
			return ex.size() ? "return " + expression(0) + ";" : String("return;");
		case SL::FLOW_OP_FOR: {
			// Initialiser, condition, step, body: in that order.
			const String init = bl.size() && bl[0] ? _dump_node_code(bl[0], p_level, r_ctx, false) : String();
			const String condition = expression(0);
			const String step = expression(1);
			return tab + "for (" + init + ";" + condition + ";" + step + ")\n" + body(1);
		}
		case SL::FLOW_OP_WHILE: {
			const String condition = expression(0);
			return tab + "while (" + condition + ")\n" + body(0);
		}
		case SL::FLOW_OP_DO: {
			const String code = tab + "do" + body(0);
			return code + tab + "while (" + expression(0) + ");";
		}
		case SL::FLOW_OP_BREAK:
			return "break;";
		case SL::FLOW_OP_CONTINUE:
			return "continue;";
		case SL::FLOW_OP_SWITCH: {
			const String value = expression(0);
			return tab + "switch (" + value + ")\n" + body(0);
		}
		case SL::FLOW_OP_CASE: {
			const String label = expression(0);
			return tab + "case " + label + ":\n" + body(0);
		}
		case SL::FLOW_OP_DEFAULT:
			return tab + "default:\n" + body(0);
		case SL::FLOW_OP_DISCARD: {
			// A use of "DISCARD" under the flag rule only.
			IdentifierActions &a = *r_ctx.actions;
			const StringName discard = "DISCARD";
			if (a.use_flag_targets.has(discard) && !raised_use_flags.has(discard)) {
				*a.use_flag_targets[discard] = true;
				raised_use_flags.insert(discard);
			}
			return "discard;";
		}
	}
	return String();
}

String ShaderCompilerGLES3::_dump_node_code(const SL::Node *p_node, int p_level, Context &r_ctx, bool p_assigning, bool p_use_scope) {
	if (!p_node) {
		return String();
	}
	// The parser bounds nesting; this keeps a malformed tree from taking the stack.
	ERR_FAIL_COND_V(r_ctx.depth > SL::MAX_NESTING * 8, String());
	r_ctx.depth++;
	String code;
	switch (p_node->type) {
		case SL::Node::TYPE_SHADER:
			code = _dump_root(static_cast<const SL::ShaderNode *>(p_node), p_level, r_ctx);
			break;
		case SL::Node::TYPE_FUNCTION:
			break;
		case SL::Node::TYPE_BLOCK:
			code = _dump_block(static_cast<const SL::BlockNode *>(p_node), p_level, r_ctx);
			break;
		case SL::Node::TYPE_VARIABLE: {
			const StringName &name = static_cast<const SL::VariableNode *>(p_node)->name;
			code = _dump_identifier(name, r_ctx, p_assigning);
			if (name == time_builtin_name) {
				if (current_function_name == vertex_function_name) {
					r_ctx.code->uses_vertex_time = true;
				}
				if (current_function_name == fragment_function_name || current_function_name == light_function_name) {
					r_ctx.code->uses_fragment_time = true;
				}
			}
		} break;
		case SL::Node::TYPE_VARIABLE_DECLARATION: {
			const SL::VariableDeclarationNode *v = static_cast<const SL::VariableDeclarationNode *>(p_node);
			code = String(v->is_const ? "const " : "") + _prestr(v->precision) + SL::get_datatype_name(v->datatype);
			for (int i = 0; i < v->declarations.size(); i++) {
				code += (i ? "," : " ") + _mkid(v->declarations[i].name);
				if (v->declarations[i].initializer) {
					code += "=" + _dump_node_code(v->declarations[i].initializer, p_level, r_ctx, p_assigning);
				}
			}
		} break;
		case SL::Node::TYPE_CONSTANT: {
			const SL::ConstantNode *c = static_cast<const SL::ConstantNode *>(p_node);
			code = shader_compiler_constant_text(c->datatype, c->values);
		} break;
		case SL::Node::TYPE_OPERATOR:
			code = _dump_operator(static_cast<const SL::OperatorNode *>(p_node), p_level, r_ctx, p_assigning, p_use_scope);
			break;
		case SL::Node::TYPE_CONTROL_FLOW:
			code = _dump_flow(static_cast<const SL::ControlFlowNode *>(p_node), p_level, r_ctx);
			break;
		case SL::Node::TYPE_MEMBER: {
			const SL::MemberNode *m = static_cast<const SL::MemberNode *>(p_node);
			code = _dump_node_code(m->owner, p_level, r_ctx, p_assigning) + "." + String(m->name);
		} break;
		case SL::Node::TYPE_ARRAY: {
			const SL::ArrayNode *a = static_cast<const SL::ArrayNode *>(p_node);
			code = _dump_identifier(a->name, r_ctx, p_assigning);
			if (a->member_call) {
				code += "." + _dump_node_code(a->member_call, p_level, r_ctx, p_assigning, false);
			}
			if (a->index_expression) {
				code += "[" + _dump_node_code(a->index_expression, p_level, r_ctx, p_assigning) + "]";
			}
			if (a->name == time_builtin_name) {
				if (current_function_name == vertex_function_name) {
					r_ctx.code->uses_vertex_time = true;
				}
				if (current_function_name == fragment_function_name || current_function_name == light_function_name) {
					r_ctx.code->uses_fragment_time = true;
				}
			}
		} break;
		case SL::Node::TYPE_ARRAY_DECLARATION: {
			const SL::ArrayDeclarationNode *a = static_cast<const SL::ArrayDeclarationNode *>(p_node);
			const String type = SL::get_datatype_name(a->datatype);
			code = String(a->is_const ? "const " : "") + _prestr(a->precision) + type;
			for (int i = 0; i < a->declarations.size(); i++) {
				const SL::ArrayDeclarationNode::Declaration &d = a->declarations[i];
				code += (i ? "," : " ") + _mkid(d.name) + "[" + itos(d.size) + "]";
				if (d.initializer.size()) {
					code += "=" + type + "[" + itos(d.initializer.size()) + "](";
					for (int j = 0; j < d.initializer.size(); j++) {
						code += (j ? ", " : "") + _dump_node_code(d.initializer[j], p_level, r_ctx, p_assigning);
					}
					code += ")";
				}
			}
		} break;
	}
	r_ctx.depth--;
	return code;
}

// ---- compile ----

ShaderGLES3::CustomCode ShaderCompilerGLES3::GeneratedCode::custom_code() const {
	ShaderGLES3::CustomCode code;
	code.vertex = vertex_code;
	code.vertex_globals = vertex_globals;
	code.fragment = fragment_code;
	code.fragment_globals = fragment_globals;
	code.light = light_code;
	code.uniforms = uniform_block_code;
	code.texture_uniforms = texture_uniform_names;
	code.defines = defines;
	return code;
}

Error ShaderCompilerGLES3::compile(RedoruRezize::ShaderMode p_mode, const String &p_code, IdentifierActions *p_actions, const String &p_path, GeneratedCode &r_gen_code) {
	ShaderTypes *types = ShaderTypes::get_singleton();
	ERR_FAIL_COND_V(!types, ERR_UNCONFIGURED);
	ERR_FAIL_COND_V(!p_actions, ERR_INVALID_PARAMETER);
	ERR_FAIL_INDEX_V(int(p_mode), 3, ERR_INVALID_PARAMETER);
	const Error err = parser.compile(p_code, types->get_stage_functions(p_mode), types->get_render_modes(p_mode), types->get_type_names());
	if (err != OK) {
		const Vector<String> lines = p_code.split("\n");
		for (int i = 0; i < lines.size(); i++) {
			print_line(itos(i + 1) + " " + lines[i]);
		}
		_err_print_error("", p_path.utf8().get_data(), parser.get_error_line(), parser.get_error_text().utf8().get_data(), "", ERROR_TYPE_SHADER);
		return err;
	}

	r_gen_code.defines.resize(0);
	r_gen_code.vertex_code = String();
	r_gen_code.vertex_globals = String();
	r_gen_code.fragment_code = String();
	r_gen_code.fragment_globals = String();
	r_gen_code.light_code = String();
	r_gen_code.uses_fragment_time = false;
	r_gen_code.uses_vertex_time = false;

	emitted_use_defines.clear();
	emitted_mode_defines.clear();
	raised_use_flags.clear();

	Context ctx = { &r_gen_code, p_actions, &actions[p_mode], parser.get_shader(), 0 };
	_dump_node_code(parser.get_shader(), 1, ctx, false);

	if (r_gen_code.uniform_block_size) {
		// Rounded to 16, then one row more.
		r_gen_code.uniform_block_size = (r_gen_code.uniform_block_size + 15) / 16 * 16 + 16;
	}
	return OK;
}
