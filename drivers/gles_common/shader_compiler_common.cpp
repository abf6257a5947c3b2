/*
 * Supplies the GLSL text pieces and the bookkeeping that the drivers' shader compilers share.
 * Static tables map built-ins and render modes to GLSL text or define lines, and the fill
 * functions copy them into a driver's maps. During a compile the source is parsed, render modes
 * and used names are looked up in those maps, and the results go out through the pointers in
 * CompileState. Translated function bodies are then handed to the stage texts, preceded by the
 * helpers they call. The handled-name sets and current_function_name are members, so one compiler
 * object works on one shader at a time, and begin_compile must run between shaders.
 */
#include "drivers/gles_common/shader_compiler_common.h"

#include "core/base/error_macros.h"
#include "core/config/project_settings.h"
#include "core/string/print_string.h"
#include "servers/visual/shader_types.h"

#include <cstdio>

typedef ShaderLanguage SL;

// ---- spellings ----

String ShaderCompilerCommon::_mkid(const String &p_id) {
	// Twice: "___" leaves a "__" behind after the first pass.
	String id = "m_" + p_id.replace("__", "_dus_");
	// GLSL reserves names containing a double underscore. This pass also catches one formed by the
	// prefix: "_x" becomes "m__x" and then "m_dus_x".
	return id.replace("__", "_dus_");
}

// A level of 0 or less gives an empty string; dump_block relies on this when it asks for p_level -
// 1 at level 0.
String ShaderCompilerCommon::_mktab(int p_level) {
	String tabs;
	for (int i = 0; i < p_level; i++) {
		tabs += "\t";
	}
	return tabs;
}

// The trailing space lets the result be put directly before a type name; a default precision adds
// nothing, not even a space.
String ShaderCompilerCommon::_prestr(SL::DataPrecision p_pres) {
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

// Writes a float so that GLSL reads it as a float and not as an integer. The format keeps six
// significant digits: 1 prints as "1" and becomes "1.0", 0.5 stays "0.5", and 1000000 prints as
// "1e+06", which the exponent already marks as a float.
String ShaderCompilerCommon::f2sp0(float p_float) {
	char buffer[256];
	snprintf(buffer, sizeof(buffer), "%lg", double(p_float));
	String text = buffer;
	if (text.find(".") == -1 && text.find("e") == -1) {
		text += ".0";
	}
	return text;
}

namespace {

// Indexed by the operator's enum value, so the order must follow SL::Operator exactly: a value
// inserted there without a text here would shift the operators after it. Some texts repeat because
// GLSL spells different operators alike.
const char *const SHADER_COMMON_OPERATORS[SL::OP_MAX] = {
	"==", "!=", "<", "<=", ">", ">=", "&&", "||", "!", "-", "+", "-", "*", "/", "%", "<<", ">>",
	"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", "&", "|", "^", "~", "++", "--",
	"?", ":", "++", "--", "()", "construct", "index"
};

} // namespace

// A value outside the table gives an empty string instead of reading past the array.
const char *ShaderCompilerCommon::operator_text(SL::Operator p_op) {
	return p_op >= 0 && p_op < SL::OP_MAX ? SHADER_COMMON_OPERATORS[p_op] : "";
}

String ShaderCompilerCommon::get_constant_text(SL::DataType p_type, const Vector<SL::ConstantNode::Value> &p_values, bool p_unsigned_as_signed) {
	const int count = p_values.size();
	// Joins as many components as there are values, without comparing that count with the size of
	// the type.
	auto join = [&](const String &p_type_name, auto p_text) {
		String text = p_type_name + "(";
		for (int i = 0; i < count; i++) {
			text += (i ? "," : "") + p_text(p_values[i]);
		}
		return text + ")";
	};
	auto boolean = [](const SL::ConstantNode::Value &v) { return String(v.boolean ? "true" : "false"); };
	auto sint = [](const SL::ConstantNode::Value &v) { return itos(v.sint); };
	// Widening to 64 bits before printing keeps values above 2147483647 from turning negative. The
	// value 3 becomes "3u", or "3" when unsigned is written as signed.
	auto uint = [p_unsigned_as_signed](const SL::ConstantNode::Value &v) { return itos(int64_t(v.uint)) + (p_unsigned_as_signed ? "" : "u"); };
	auto real = [](const SL::ConstantNode::Value &v) { return f2sp0(v.real); };
	const String type = SL::get_datatype_name(p_type);
	switch (p_type) {
		case SL::TYPE_BOOL:
			return count ? boolean(p_values[0]) : String();
		case SL::TYPE_BVEC2:
		case SL::TYPE_BVEC3:
		case SL::TYPE_BVEC4:
			return join(type, boolean);
		case SL::TYPE_INT:
			return count ? sint(p_values[0]) : String();
		case SL::TYPE_IVEC2:
		case SL::TYPE_IVEC3:
		case SL::TYPE_IVEC4:
			return join(type, sint);
		case SL::TYPE_UINT:
			return count ? uint(p_values[0]) : String();
		case SL::TYPE_UVEC2:
		case SL::TYPE_UVEC3:
		case SL::TYPE_UVEC4:
			// Dropping the first letter and putting "i" in front turns "uvec2" into "ivec2", to
			// match components written without the suffix.
			return join(p_unsigned_as_signed ? "i" + type.substr(1, type.length() - 1) : type, uint);
		case SL::TYPE_FLOAT:
			return count ? real(p_values[0]) : String();
		case SL::TYPE_VEC2:
		case SL::TYPE_VEC3:
		case SL::TYPE_VEC4:
		case SL::TYPE_MAT2:
		case SL::TYPE_MAT3:
		case SL::TYPE_MAT4:
			return join(type, real);
		default:
			// The remaining types have no literal form here, so they report an error and yield an
			// empty string.
			ERR_FAIL_V(String());
	}
}

// ---- tables ----

namespace {

typedef ShaderCompilerCommon::TablePair ShaderCommonPair;

// EXTRA_MATRIX differs between the programs, so each driver adds its own.
const ShaderCommonPair SHADER_COMMON_CANVAS_RENAMES[] = {
	{ "VERTEX", "outvec.xy" },
	{ "UV", "uv" },
	{ "POINT_SIZE", "point_size" },
	{ "WORLD_MATRIX", "modelview_matrix" },
	{ "PROJECTION_MATRIX", "projection_matrix" },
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

// Keyed by the built-in's shader name. A row's line goes out when the name is first used in a
// compile, and "@SCREEN_UV" makes SCREEN_PIXEL_SIZE bring in the line of SCREEN_UV. A built-in
// without a row needs no entry and simply adds no define.
const ShaderCommonPair SHADER_COMMON_CANVAS_USE_DEFINES[] = {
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

const ShaderCommonPair SHADER_COMMON_CANVAS_MODE_DEFINES[] = {
	{ "skip_vertex_transform", "#define SKIP_TRANSFORM_USED\n" },
};

// The inverse projection, INSTANCE_ID and the depth texture differ between
// the programs.
const ShaderCommonPair SHADER_COMMON_SPATIAL_RENAMES[] = {
	{ "WORLD_MATRIX", "world_transform" },
	{ "INV_CAMERA_MATRIX", "camera_inverse_matrix" },
	{ "CAMERA_MATRIX", "camera_matrix" },
	{ "PROJECTION_MATRIX", "projection_matrix" },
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
	{ "ALPHA_SCISSOR", "alpha_scissor" },
	{ "OUTPUT_IS_SRGB", "SHADER_IS_SRGB" },
	{ "VIEW", "view" },
	{ "LIGHT_COLOR", "light_color" },
	{ "LIGHT", "light" },
	{ "ATTENUATION", "attenuation" },
	{ "DIFFUSE_LIGHT", "diffuse_light" },
	{ "SPECULAR_LIGHT", "specular_light" },
};

// A reference must name a row that holds a real define line, because record_usage_define does not
// follow a second "@". Rows that spell out the same line, such as AO and AO_LIGHT_AFFECT, each add
// it when both names are used; the preprocessor accepts an identical redefinition.
const ShaderCommonPair SHADER_COMMON_SPATIAL_USE_DEFINES[] = {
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

// diffuse_burley and specular_schlick_ggx follow settings (below).
const ShaderCommonPair SHADER_COMMON_SPATIAL_MODE_DEFINES[] = {
	{ "skip_vertex_transform", "#define SKIP_TRANSFORM_USED\n" },
	{ "world_vertex_coords", "#define VERTEX_WORLD_COORDS_USED\n" },
	{ "diffuse_oren_nayar", "#define DIFFUSE_OREN_NAYAR\n" },
	{ "diffuse_lambert_wrap", "#define DIFFUSE_LAMBERT_WRAP\n" },
	{ "diffuse_toon", "#define DIFFUSE_TOON\n" },
	{ "specular_blinn", "#define SPECULAR_BLINN\n" },
	{ "specular_phong", "#define SPECULAR_PHONG\n" },
	{ "specular_toon", "#define SPECULAR_TOON\n" },
	{ "specular_disabled", "#define SPECULAR_DISABLED\n" },
	{ "shadows_disabled", "#define SHADOWS_DISABLED\n" },
	{ "ambient_light_disabled", "#define AMBIENT_LIGHT_DISABLED\n" },
	{ "shadow_to_opacity", "#define USE_SHADOW_TO_OPACITY\n" },
};

// A missing settings singleton or an undefined setting counts as false; the tests run in this
// order so that get() is reached only for a setting that exists.
bool shader_common_setting(const char *p_name) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && settings->has_setting(p_name) && bool(settings->get(p_name));
}

} // namespace

// Rows are assigned by key, so an entry already in a map under the same name is replaced and the
// others stay.
void ShaderCompilerCommon::fill_canvas_tables(Map<StringName, String> &r_renames, Map<StringName, String> &r_usage_defines, Map<StringName, String> &r_mode_defines) {
	fill_table(r_renames, SHADER_COMMON_CANVAS_RENAMES);
	fill_table(r_usage_defines, SHADER_COMMON_CANVAS_USE_DEFINES);
	fill_table(r_mode_defines, SHADER_COMMON_CANVAS_MODE_DEFINES);
}

namespace {

// One built-in, by dialect; null where the dialect keeps the name as it is.
struct ShaderDialectRename {
	const char *key;
	// The columns follow the Dialect enum: GLES2 first, then GLES3.
	const char *text[ShaderCompilerCommon::DIALECT_MAX];
};

// The 2.1 canvas program combines the extra matrix with the instance's.
const ShaderDialectRename SHADER_DIALECT_CANVAS_RENAMES[] = {
	{ "EXTRA_MATRIX", { "extra_matrix_instance", "extra_matrix" } },
};

// Without instanced draws (2.1) every instance is the first.
const ShaderDialectRename SHADER_DIALECT_SPATIAL_RENAMES[] = {
	{ "INV_PROJECTION_MATRIX", { "projection_inverse_matrix", "inv_projection_matrix" } },
	{ "DEPTH_TEXTURE", { "depth_texture", "depth_buffer" } },
	{ "INSTANCE_ID", { "0", "gl_InstanceID" } },
	{ "DEPTH", { nullptr, "gl_FragDepth" } },
};

// A null column adds no row, so for GLES2 nothing is stored for DEPTH, while GLES3 maps it to
// gl_FragDepth.
template <size_t N>
void shader_dialect_fill(Map<StringName, String> &r_map, const ShaderDialectRename (&p_rows)[N], ShaderCompilerCommon::Dialect p_dialect) {
	for (const ShaderDialectRename &row : p_rows) {
		if (row.text[p_dialect]) {
			r_map[row.key] = row.text[p_dialect];
		}
	}
}

} // namespace

void ShaderCompilerCommon::fill_dialect_renames(Dialect p_dialect, Map<StringName, String> &r_canvas_renames, Map<StringName, String> &r_spatial_renames) {
	// The dialect indexes the text columns, so a bad value has to stop here, before either map is
	// changed.
	ERR_FAIL_INDEX(p_dialect, DIALECT_MAX);
	shader_dialect_fill(r_canvas_renames, SHADER_DIALECT_CANVAS_RENAMES, p_dialect);
	shader_dialect_fill(r_spatial_renames, SHADER_DIALECT_SPATIAL_RENAMES, p_dialect);
}

void ShaderCompilerCommon::fill_spatial_renames(Map<StringName, String> &r_renames) {
	fill_table(r_renames, SHADER_COMMON_SPATIAL_RENAMES);
}

void ShaderCompilerCommon::fill_spatial_usage_defines(Map<StringName, String> &r_usage_defines) {
	fill_table(r_usage_defines, SHADER_COMMON_SPATIAL_USE_DEFINES);
}

void ShaderCompilerCommon::fill_spatial_mode_defines(Map<StringName, String> &r_mode_defines) {
	fill_table(r_mode_defines, SHADER_COMMON_SPATIAL_MODE_DEFINES);
	// Read once: a later change reaches only compilers made after it.
	if (!shader_common_setting("rendering/quality/shading/force_lambert_over_burley")) {
		// When Lambert is forced the row is left out, so apply_render_modes finds no define for
		// diffuse_burley and adds none.
		r_mode_defines["diffuse_burley"] = "#define DIFFUSE_BURLEY\n";
	}
	// This mode gets a row either way; the setting only picks which specular model's define it
	// carries.
	r_mode_defines["specular_schlick_ggx"] = shader_common_setting("rendering/quality/shading/force_blinn_over_ggx") ? "#define SPECULAR_BLINN\n" : "#define SPECULAR_SCHLICK_GGX\n";
}

// ---- compile steps ----

ShaderCompilerCommon::ShaderCompilerCommon() {
	// These names are compared with the parsed function names to tell the entry functions from
	// helpers, so they must match what shader authors write.
	vertex_function_name = "vertex";
	fragment_function_name = "fragment";
	light_function_name = "light";
	time_builtin_name = "TIME";

	// Copied from a list into a set so that a name can be looked up without a scan.
	List<String> functions;
	ShaderLanguage::get_builtin_funcs(&functions);
	for (const List<String>::Element *e = functions.front(); e; e = e->next()) {
		builtin_function_names.insert(e->get());
	}
}

Error ShaderCompilerCommon::parse_source(RedoruRezize::ShaderMode p_mode, const String &p_code, const String &p_path) {
	// The mode's stage functions and render modes come from the types: no
	// types would be a null dereference, a mode past the three an index
	// out of their tables.
	ShaderTypes *types = ShaderTypes::get_singleton();
	ERR_FAIL_COND_V(!types, ERR_UNCONFIGURED);
	ERR_FAIL_INDEX_V(int(p_mode), 3, ERR_INVALID_PARAMETER);
	const Error err = parser.compile(p_code, types->get_stage_functions(p_mode), types->get_render_modes(p_mode), types->get_type_names());
	if (err != OK) {
		// The whole source is listed, numbered from 1, before the error itself is reported, so the
		// message can be read against the code.
		const Vector<String> lines = p_code.split("\n");
		for (int i = 0; i < lines.size(); i++) {
			print_line(itos(i + 1) + " " + lines[i]);
		}
		// The temporary UTF-8 buffers live until the end of this statement, which is as long as
		// the pointers taken from them are needed.
		_err_print_error("", p_path.utf8().get_data(), parser.get_error_line(), parser.get_error_text().utf8().get_data(), "", ERROR_TYPE_SHADER);
	}
	return err;
}

// Names left over from the previous shader would count as already handled, and the next one would
// lose its defines and usage flags.
void ShaderCompilerCommon::begin_compile() {
	usage_defines_added.clear();
	render_mode_defines_added.clear();
	usage_flags_set.clear();
}

// Appends without looking for duplicates; the callers keep the sets that prevent repeats.
void ShaderCompilerCommon::add_define(const String &p_text, CompileState &r_state) {
	r_state.defines->push_back(p_text.utf8());
}

// Adds a name's define line at its first use in a compile. Names without a row are not remembered,
// as there is nothing to repeat.
void ShaderCompilerCommon::record_usage_define(const StringName &p_name, CompileState &r_state) {
	const Map<StringName, String>::Element *define = r_state.tables.usage_defines->find(p_name);
	if (!define || usage_defines_added.has(p_name)) {
		return;
	}
	const String &text = define->value();
	if (text.begins_with("@")) {
		// One step only: the referenced row holds a define line.
		const StringName other_name = text.substr(1, text.length() - 1);
		// For BINORMAL the row "@TANGENT" leads to TANGENT's line. With reference_once set, the
		// line is skipped if TANGENT was handled before; otherwise it is added again.
		const Map<StringName, String>::Element *other = r_state.tables.usage_defines->find(other_name);
		if (!reference_once || !usage_defines_added.has(other_name)) {
			add_define(other ? other->value() : String(), r_state);
		}
	} else {
		add_define(text, r_state);
	}
	// Only the used name is marked, not the one it refers to, so a later use of TANGENT after
	// BINORMAL still adds its own line.
	usage_defines_added.insert(p_name);
}

// Kept apart from the define set because a name can have a flag without a define, or the reverse.
// Flags are only ever raised here, so the caller must reset its targets before a compile.
void ShaderCompilerCommon::record_usage_flag(const StringName &p_name, CompileState &r_state) {
	const Map<StringName, bool *>::Element *flag = r_state.usage_flags->find(p_name);
	if (flag && !usage_flags_set.has(p_name)) {
		*flag->value() = true;
		usage_flags_set.insert(p_name);
	}
}

// An assigned built-in counts as used too, so a write raises its write flag and also goes through
// the define and usage steps below.
void ShaderCompilerCommon::record_use(const StringName &p_name, CompileState &r_state, bool p_assigning) {
	if (p_assigning) {
		const Map<StringName, bool *>::Element *flag = r_state.write_flags->find(p_name);
		if (flag) {
			*flag->value() = true;
		}
	}
	record_usage_define(p_name, r_state);
	record_usage_flag(p_name, r_state);
}

// Relies on current_function_name naming the function whose body is being translated, which
// dump_functions sets before it emits that body. light() raises the fragment flag because its code
// belongs to the fragment stage.
void ShaderCompilerCommon::record_time(const StringName &p_name, CompileState &r_state) {
	if (p_name != time_builtin_name) {
		return;
	}
	if (current_function_name == vertex_function_name) {
		*r_state.vertex_uses_time = true;
	}
	if (current_function_name == fragment_function_name || current_function_name == light_function_name) {
		*r_state.fragment_uses_time = true;
	}
}

// A canvas shader's VERTEX becomes "outvec.xy", while a user's "speed" has no row and becomes
// "m_speed", which keeps user names apart from the GLSL names in the program.
String ShaderCompilerCommon::identifier_text(const StringName &p_name, const CompileState &p_state) const {
	const Map<StringName, String>::Element *rename = p_state.tables.renames->find(p_name);
	return rename ? rename->value() : _mkid(p_name);
}

// The three lookups are independent: one mode may add a define, raise a flag and set a value, and
// a mode found in none of the maps is passed over silently.
void ShaderCompilerCommon::apply_render_modes(CompileState &r_state) {
	const SL::ShaderNode *shader = r_state.shader;
	for (int i = 0; i < shader->render_modes.size(); i++) {
		const StringName &mode = shader->render_modes[i];
		const Map<StringName, String>::Element *define = r_state.tables.mode_defines->find(mode);
		if (define && !render_mode_defines_added.has(mode)) {
			add_define(define->value(), r_state);
			render_mode_defines_added.insert(mode);
		}
		const Map<StringName, bool *>::Element *flag = r_state.mode_flags->find(mode);
		if (flag) {
			*flag->value() = true;
		}
		// The pair holds the target field and the value to store. Modes are taken in declaration
		// order, so when two of them share a field the later one wins.
		const Map<StringName, Pair<int *, int>>::Element *value = r_state.mode_values->find(mode);
		if (value) {
			*value->value().first = value->value().second;
		}
	}
}

// Runs after every body has been translated and only distributes the texts. An entry function the
// shader lacks leaves its text untouched, and the pointers for the entries it does have must be
// set.
void ShaderCompilerCommon::_dump_entry_functions(const SL::ShaderNode *p_node, const Map<StringName, String> &p_func_code, const StageTexts &r_texts) {
	// Each stage needs its own set: a helper called from both vertex() and fragment() has to be
	// defined in both globals, while one shared by fragment() and light() must be defined once.
	Set<StringName> added_vertex;
	Set<StringName> added_fragment; // shared by fragment() and light()
	for (int i = 0; i < p_node->functions.size(); i++) {
		const StringName &name = p_node->functions[i].function->name;
		current_function_name = name;
		const Map<StringName, String>::Element *body = p_func_code.find(name);
		const String code = body ? body->value() : String();
		if (name == vertex_function_name) {
			_dump_function_deps(p_node, name, p_func_code, *r_texts.vertex_globals, added_vertex);
			*r_texts.vertex_code = code;
		} else if (name == fragment_function_name) {
			_dump_function_deps(p_node, name, p_func_code, *r_texts.fragment_globals, added_fragment);
			*r_texts.fragment_code = code;
		} else if (name == light_function_name) {
			_dump_function_deps(p_node, name, p_func_code, *r_texts.fragment_globals, added_fragment);
			*r_texts.light_code = code;
		}
	}
}

// Walks the call graph depth first and appends the definitions of the functions p_for_func
// reaches, but not p_for_func itself. If vertex() calls a and a calls b, the text gets b and then
// a. The graph must be free of cycles, because a name enters r_added only after its callees have
// been written.
void ShaderCompilerCommon::_dump_function_deps(const SL::ShaderNode *p_node, const StringName &p_for_func, const Map<StringName, String> &p_func_code, String &r_to_add, Set<StringName> &r_added) {
	int fidx = -1;
	for (int i = 0; i < p_node->functions.size(); i++) {
		if (p_node->functions[i].name == p_for_func) {
			fidx = i;
			break;
		}
	}
	ERR_FAIL_COND(fidx == -1);
	for (const Set<StringName>::Element *e = p_node->functions[fidx].called_functions.front(); e; e = e->next()) {
		// A helper reached by several paths is written at the first one; a second definition with
		// the same signature would not compile.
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
		// A called name that is not among the shader's functions ends this call, leaving the
		// remaining callees unwritten.
		ERR_FAIL_COND(!fnode);
		r_to_add += "\n";
		String header = String(SL::get_datatype_name(fnode->return_type)) + " " + _mkid(fnode->name) + "(";
		for (int i = 0; i < fnode->arguments.size(); i++) {
			const SL::FunctionNode::Argument &arg = fnode->arguments[i];
			static const char *const QUALIFIERS[] = { "in ", "out ", "inout " };
			const int q = int(arg.qualifier);
			// Qualifier 0 is plain input, which GLSL assumes when nothing is written, so "in "
			// appears only if the driver asks for it.
			const char *qualifier = q >= 0 && q < 3 && (q || spell_in_qualifier) ? QUALIFIERS[q] : "";
			// A highp vec2 input named p becomes "highp vec2 m_p", or "in highp vec2 m_p" with the
			// qualifier spelled. The names must go through _mkid, as they do in the body.
			header += (i > 0 ? ", " : "") + String(qualifier) + _prestr(arg.precision) + SL::get_datatype_name(arg.type) + " " + _mkid(arg.name);
		}
		header += ")\n";
		r_to_add += header;
		const Map<StringName, String>::Element *body = p_func_code.find(e->get());
		// The header ends without a brace because the translated body supplies its own; a missing
		// body adds nothing.
		r_to_add += body ? body->value() : String();
		r_added.insert(e->get());
	}
}
