#include "servers/visual/shader_types.h"

ShaderTypes *ShaderTypes::singleton = nullptr;

namespace {

struct StageRow {
	RedoruRezize::ShaderMode mode;
	const char *stage;
	bool discard_allowed;
};

struct BuiltInRow {
	RedoruRezize::ShaderMode mode;
	const char *stage;
	const char *name;
	ShaderLanguage::DataType type;
	bool read_only;
};

struct RenderModeRow {
	RedoruRezize::ShaderMode mode;
	const char *name;
};

const StageRow stage_rows[] = {
	{ RedoruRezize::SHADER_SPATIAL, "vertex", false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", true },
	{ RedoruRezize::SHADER_SPATIAL, "light", true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", true },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", false },
};

// The built-in variables of each stage function, in the order entered.
const BuiltInRow builtin_rows[] = {
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "VERTEX", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "NORMAL", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "TANGENT", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "BINORMAL", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "POSITION", ShaderLanguage::TYPE_VEC4, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "UV", ShaderLanguage::TYPE_VEC2, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "UV2", ShaderLanguage::TYPE_VEC2, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "COLOR", ShaderLanguage::TYPE_VEC4, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "POINT_SIZE", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "INSTANCE_ID", ShaderLanguage::TYPE_INT, true },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "INSTANCE_CUSTOM", ShaderLanguage::TYPE_VEC4, true },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "ROUGHNESS", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "WORLD_MATRIX", ShaderLanguage::TYPE_MAT4, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "INV_CAMERA_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "CAMERA_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "PROJECTION_MATRIX", ShaderLanguage::TYPE_MAT4, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "MODELVIEW_MATRIX", ShaderLanguage::TYPE_MAT4, false },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "INV_PROJECTION_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "TIME", ShaderLanguage::TYPE_FLOAT, true },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "VIEWPORT_SIZE", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_SPATIAL, "vertex", "OUTPUT_IS_SRGB", ShaderLanguage::TYPE_BOOL, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "VERTEX", ShaderLanguage::TYPE_VEC3, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "FRAGCOORD", ShaderLanguage::TYPE_VEC4, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "FRONT_FACING", ShaderLanguage::TYPE_BOOL, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "NORMAL", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "TANGENT", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "BINORMAL", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "VIEW", ShaderLanguage::TYPE_VEC3, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "NORMALMAP", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "NORMALMAP_DEPTH", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "UV", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "UV2", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "COLOR", ShaderLanguage::TYPE_VEC4, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "ALBEDO", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "ALPHA", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "METALLIC", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "SPECULAR", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "ROUGHNESS", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "RIM", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "RIM_TINT", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "CLEARCOAT", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "CLEARCOAT_GLOSS", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "ANISOTROPY", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "ANISOTROPY_FLOW", ShaderLanguage::TYPE_VEC2, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "SSS_STRENGTH", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "TRANSMISSION", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "AO", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "AO_LIGHT_AFFECT", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "EMISSION", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "SCREEN_TEXTURE", ShaderLanguage::TYPE_SAMPLER2D, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "DEPTH_TEXTURE", ShaderLanguage::TYPE_SAMPLER2D, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "DEPTH", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "SCREEN_UV", ShaderLanguage::TYPE_VEC2, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "POINT_COORD", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "ALPHA_SCISSOR", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "OUTPUT_IS_SRGB", ShaderLanguage::TYPE_BOOL, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "WORLD_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "INV_CAMERA_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "CAMERA_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "PROJECTION_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "INV_PROJECTION_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "TIME", ShaderLanguage::TYPE_FLOAT, true },
	{ RedoruRezize::SHADER_SPATIAL, "fragment", "VIEWPORT_SIZE", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "WORLD_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "INV_CAMERA_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "CAMERA_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "PROJECTION_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "INV_PROJECTION_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "TIME", ShaderLanguage::TYPE_FLOAT, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "VIEWPORT_SIZE", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "FRAGCOORD", ShaderLanguage::TYPE_VEC4, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "NORMAL", ShaderLanguage::TYPE_VEC3, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "UV", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "UV2", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "VIEW", ShaderLanguage::TYPE_VEC3, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "LIGHT", ShaderLanguage::TYPE_VEC3, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "LIGHT_COLOR", ShaderLanguage::TYPE_VEC3, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "ATTENUATION", ShaderLanguage::TYPE_VEC3, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "ALBEDO", ShaderLanguage::TYPE_VEC3, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "TRANSMISSION", ShaderLanguage::TYPE_VEC3, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "ROUGHNESS", ShaderLanguage::TYPE_FLOAT, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "DIFFUSE_LIGHT", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "light", "SPECULAR_LIGHT", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_SPATIAL, "light", "OUTPUT_IS_SRGB", ShaderLanguage::TYPE_BOOL, true },
	{ RedoruRezize::SHADER_SPATIAL, "light", "ALPHA", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "VERTEX", ShaderLanguage::TYPE_VEC2, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "UV", ShaderLanguage::TYPE_VEC2, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "COLOR", ShaderLanguage::TYPE_VEC4, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "MODULATE", ShaderLanguage::TYPE_VEC4, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "POINT_SIZE", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "WORLD_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "PROJECTION_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "EXTRA_MATRIX", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "TIME", ShaderLanguage::TYPE_FLOAT, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "INSTANCE_CUSTOM", ShaderLanguage::TYPE_VEC4, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "AT_LIGHT_PASS", ShaderLanguage::TYPE_BOOL, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "vertex", "TEXTURE_PIXEL_SIZE", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "FRAGCOORD", ShaderLanguage::TYPE_VEC4, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "NORMAL", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "NORMALMAP", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "NORMALMAP_DEPTH", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "UV", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "COLOR", ShaderLanguage::TYPE_VEC4, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "MODULATE", ShaderLanguage::TYPE_VEC4, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "TEXTURE", ShaderLanguage::TYPE_SAMPLER2D, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "TEXTURE_PIXEL_SIZE", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "NORMAL_TEXTURE", ShaderLanguage::TYPE_SAMPLER2D, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "SCREEN_UV", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "SCREEN_PIXEL_SIZE", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "POINT_COORD", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "TIME", ShaderLanguage::TYPE_FLOAT, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "AT_LIGHT_PASS", ShaderLanguage::TYPE_BOOL, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "fragment", "SCREEN_TEXTURE", ShaderLanguage::TYPE_SAMPLER2D, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "FRAGCOORD", ShaderLanguage::TYPE_VEC4, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "NORMAL", ShaderLanguage::TYPE_VEC3, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "UV", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "COLOR", ShaderLanguage::TYPE_VEC4, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "MODULATE", ShaderLanguage::TYPE_VEC4, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "TEXTURE", ShaderLanguage::TYPE_SAMPLER2D, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "TEXTURE_PIXEL_SIZE", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "SCREEN_UV", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "LIGHT_VEC", ShaderLanguage::TYPE_VEC2, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "SHADOW_VEC", ShaderLanguage::TYPE_VEC2, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "LIGHT_HEIGHT", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "LIGHT_COLOR", ShaderLanguage::TYPE_VEC4, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "LIGHT_UV", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "LIGHT", ShaderLanguage::TYPE_VEC4, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "SHADOW_COLOR", ShaderLanguage::TYPE_VEC4, false },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "POINT_COORD", ShaderLanguage::TYPE_VEC2, true },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light", "TIME", ShaderLanguage::TYPE_FLOAT, true },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "COLOR", ShaderLanguage::TYPE_VEC4, false },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "VELOCITY", ShaderLanguage::TYPE_VEC3, false },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "MASS", ShaderLanguage::TYPE_FLOAT, false },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "ACTIVE", ShaderLanguage::TYPE_BOOL, false },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "RESTART", ShaderLanguage::TYPE_BOOL, true },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "CUSTOM", ShaderLanguage::TYPE_VEC4, false },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "TRANSFORM", ShaderLanguage::TYPE_MAT4, false },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "TIME", ShaderLanguage::TYPE_FLOAT, true },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "LIFETIME", ShaderLanguage::TYPE_FLOAT, true },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "DELTA", ShaderLanguage::TYPE_FLOAT, true },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "NUMBER", ShaderLanguage::TYPE_UINT, true },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "INDEX", ShaderLanguage::TYPE_INT, true },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "EMISSION_TRANSFORM", ShaderLanguage::TYPE_MAT4, true },
	{ RedoruRezize::SHADER_PARTICLES, "vertex", "RANDOM_SEED", ShaderLanguage::TYPE_UINT, true },
};

const RenderModeRow render_mode_rows[] = {
	{ RedoruRezize::SHADER_SPATIAL, "blend_mix" },
	{ RedoruRezize::SHADER_SPATIAL, "blend_add" },
	{ RedoruRezize::SHADER_SPATIAL, "blend_sub" },
	{ RedoruRezize::SHADER_SPATIAL, "blend_mul" },
	{ RedoruRezize::SHADER_SPATIAL, "depth_draw_opaque" },
	{ RedoruRezize::SHADER_SPATIAL, "depth_draw_always" },
	{ RedoruRezize::SHADER_SPATIAL, "depth_draw_never" },
	{ RedoruRezize::SHADER_SPATIAL, "depth_draw_alpha_prepass" },
	{ RedoruRezize::SHADER_SPATIAL, "depth_test_disable" },
	{ RedoruRezize::SHADER_SPATIAL, "cull_back" },
	{ RedoruRezize::SHADER_SPATIAL, "cull_front" },
	{ RedoruRezize::SHADER_SPATIAL, "cull_disabled" },
	{ RedoruRezize::SHADER_SPATIAL, "unshaded" },
	{ RedoruRezize::SHADER_SPATIAL, "diffuse_lambert" },
	{ RedoruRezize::SHADER_SPATIAL, "diffuse_lambert_wrap" },
	{ RedoruRezize::SHADER_SPATIAL, "diffuse_oren_nayar" },
	{ RedoruRezize::SHADER_SPATIAL, "diffuse_burley" },
	{ RedoruRezize::SHADER_SPATIAL, "diffuse_toon" },
	{ RedoruRezize::SHADER_SPATIAL, "specular_schlick_ggx" },
	{ RedoruRezize::SHADER_SPATIAL, "specular_blinn" },
	{ RedoruRezize::SHADER_SPATIAL, "specular_phong" },
	{ RedoruRezize::SHADER_SPATIAL, "specular_toon" },
	{ RedoruRezize::SHADER_SPATIAL, "specular_disabled" },
	{ RedoruRezize::SHADER_SPATIAL, "skip_vertex_transform" },
	{ RedoruRezize::SHADER_SPATIAL, "world_vertex_coords" },
	{ RedoruRezize::SHADER_SPATIAL, "ensure_correct_normals" },
	{ RedoruRezize::SHADER_SPATIAL, "shadows_disabled" },
	{ RedoruRezize::SHADER_SPATIAL, "ambient_light_disabled" },
	{ RedoruRezize::SHADER_SPATIAL, "shadow_to_opacity" },
	{ RedoruRezize::SHADER_SPATIAL, "vertex_lighting" },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "skip_vertex_transform" },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "blend_mix" },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "blend_add" },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "blend_sub" },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "blend_mul" },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "blend_premul_alpha" },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "blend_disabled" },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "unshaded" },
	{ RedoruRezize::SHADER_CANVAS_ITEM, "light_only" },
	{ RedoruRezize::SHADER_PARTICLES, "disable_force" },
	{ RedoruRezize::SHADER_PARTICLES, "disable_velocity" },
	{ RedoruRezize::SHADER_PARTICLES, "keep_data" },
};

} // namespace

const Map<StringName, ShaderLanguage::FunctionInfo> &ShaderTypes::get_stage_functions(RedoruRezize::ShaderMode p_mode) {
	return modes_by_shader[p_mode].stage_functions;
}

const Vector<StringName> &ShaderTypes::get_render_modes(RedoruRezize::ShaderMode p_mode) {
	return modes_by_shader[p_mode].render_mode_names;
}

const Set<String> &ShaderTypes::get_type_names() {
	return type_names;
}

ShaderTypes::ShaderTypes() {
	singleton = this;
	for (const StageRow &row : stage_rows) {
		modes_by_shader[row.mode].stage_functions[row.stage].discard_allowed = row.discard_allowed;
	}
	for (const BuiltInRow &row : builtin_rows) {
		modes_by_shader[row.mode].stage_functions[row.stage].built_ins[row.name] = ShaderLanguage::BuiltInInfo(row.type, row.read_only);
	}
	for (const RenderModeRow &row : render_mode_rows) {
		modes_by_shader[row.mode].render_mode_names.push_back(row.name);
	}
	type_names.insert("spatial");
	type_names.insert("canvas_item");
	type_names.insert("particles");
}

ShaderTypes::~ShaderTypes() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
