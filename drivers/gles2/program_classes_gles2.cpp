/*
 * Connects nine GLSL programs to their static tables. The unnamed namespace holds the preprocessor
 * defines, uniform names, attribute locations and sampler units, and each init() passes its
 * program's tables, their lengths and the two source texts to ShaderGLES2::setup. Conditionals and
 * uniforms are known by position only, so the order of those tables must equal the order of the
 * matching enum in the header. The tables have static storage, so pointers to them stay valid for
 * the whole run.
 */
#include "drivers/gles2/program_classes_gles2.h"

// Works on real arrays only: copy_units holds three pairs, so the whole size over the size of one
// pair gives 3. A pointer would compile too and give a wrong count.
#define QV_GLES2_COUNT(m_array) int(sizeof(m_array) / sizeof(m_array[0]))

namespace {
// Entry n is the text behind conditional n: USE_MULTIPLIER is 6 in the enum and the seventh string
// here. Each string ends in a newline because a preprocessor directive takes the whole line;
// without it the text that follows would become part of the directive.
const char *copy_conditionals[] = {
	"#define USE_GLES_OVER_GL\n",
	"#define USE_DISPLAY_TRANSFORM\n",
	"#define USE_COPY_SECTION\n",
	"#define USE_ASYM_PANO\n",
	"#define USE_CUBEMAP\n",
	"#define SEP_CBCR_TEXTURE\n",
	"#define USE_MULTIPLIER\n",
	"#define USE_CUSTOM_ALPHA\n",
	"#define USE_PANORAMA\n",
	"#define YCBCR_TO_RGB\n",
	"#define USE_NO_ALPHA\n",
};
// MULTIPLIER is 4, so "multiplier" must be the fifth name. Two swapped names would still compile
// and link, but values would reach the wrong uniform.
const char *copy_uniforms[] = { "copy_section", "display_transform", "pano_transform", "asym_proj", "multiplier", "custom_alpha", "sky_transform" };
// cube_in and uv_in share location 4, so whichever one a variant reads gets the array bound there.
// GL 2.1 allows this aliasing only while no variant reads both.
const ShaderGLES2::AttributePair copy_attributes[] = { { "vertex_attrib", 0 }, { "cube_in", 4 }, { "uv_in", 4 }, { "uv2_in", 5 } };
// source_cube and source name the same unit. GL refuses to draw when active samplers of different
// types point at one unit, so a variant has to use one or the other.
const ShaderGLES2::TexUnitPair copy_units[] = { { "source_cube", 0 }, { "source", 0 }, { "CbCr", 1 } };

const char *cubemap_filter_conditionals[] = {
	"#define USE_GLES_OVER_GL\n",
	"#define GL_EXT_shader_texture_lod\n",
	"#define GL_ARB_shader_texture_lod\n",
	"#define USE_SOURCE_PANORAMA\n",
	"#define LOW_QUALITY\n",
	"#define USE_DIRECT_WRITE\n",
};
const char *cubemap_filter_uniforms[] = { "face_id", "roughness", "z_flip" };
const ShaderGLES2::AttributePair cubemap_filter_attributes[] = { { "vertex", 0 }, { "uv", 4 } };
// Both sources sit on unit 0, so the cache on unit 1 can stay bound beside either of them.
const ShaderGLES2::TexUnitPair cubemap_filter_units[] = { { "source_panorama", 0 }, { "source_cube", 0 }, { "radical_inverse_vdc_cache", 1 } };

// The 19 literal entries are conditionals 0 to 18, and the list macro at the end adds the shared
// shadow defines from 19 on. The header's enum expands the same list at the same place, so an
// entry added before it here needs its enumerator there, or all later conditionals select the
// wrong define.
const char *canvas_conditionals[] = {
	"#define USE_GLES_OVER_GL\n",
	"#define USE_ATTRIB_LIGHT_ANGLE\n",
	"#define USE_ATTRIB_MODULATE\n",
	"#define USE_ATTRIB_LARGE_VERTEX\n",
	"#define USE_SKELETON\n",
	"#define USE_INSTANCING\n",
	"#define USE_INSTANCE_CUSTOM\n",
	"#define MODULATE_USED\n",
	"#define USE_TEXTURE_RECT\n",
	"#define USE_LIGHTING\n",
	"#define USE_SHADOWS\n",
	"#define USE_PIXEL_SNAP\n",
	"#define GL_EXT_shader_texture_lod\n",
	"#define GL_ARB_shader_texture_lod\n",
	"#define SCREEN_TEXTURE_USED\n",
	"#define SCREEN_UV_USED\n",
	"#define USE_FORCE_REPEAT\n",
	"#define SHADOW_VEC_USED\n",
	"#define USE_RGBA_SHADOWS\n",
	QV_CANVAS_SHADOW_CONDITIONALS(QV_CONDITIONAL_DEFINE)
};
// TIME is 10, the place of "time" here. A name inserted above it without its enumerator would make
// TIME fetch src_rect instead.
const char *canvas_uniforms[] = {
	"projection_matrix",
	"modelview_matrix",
	"extra_matrix",
	"skeleton_texture_size",
	"skeleton_transform",
	"skeleton_transform_inverse",
	"final_modulate",
	"color_texpixel_size",
	"dst_rect",
	"src_rect",
	"time",
	"light_matrix",
	"light_matrix_inverse",
	"light_local_matrix",
	"shadow_matrix",
	"light_color",
	"light_shadow_color",
	"light_pos",
	"shadowpixel_size",
	"shadow_gradient",
	"light_height",
	"light_outside_alpha",
	"shadow_distance_mult",
	"screen_pixel_size",
	"use_default_normal",
};
// Locations 6 and 7 are given twice, to translate_attrib and basis_attrib and to the two bone
// attributes, so a variant can read only one of these pairs. The instance_ attributes have 8 to 12
// to themselves, the same locations as in the scene table.
const ShaderGLES2::AttributePair canvas_attributes[] = {
	{ "vertex", 0 },
	{ "light_angle", 2 },
	{ "color_attrib", 3 },
	{ "uv_attrib", 4 },
	{ "modulate_attrib", 5 },
	{ "translate_attrib", 6 },
	{ "basis_attrib", 7 },
	{ "bone_indices", 6 },
	{ "bone_weights", 7 },
	{ "instance_xform0", 8 },
	{ "instance_xform1", 9 },
	{ "instance_xform2", 10 },
	{ "instance_color", 11 },
	{ "instance_custom_data", 12 },
};
// GL takes only units from 0 up, so these negative numbers are relative and need converting before
// a sampler can use them. All six differ, so the six textures can be bound at the same time.
const ShaderGLES2::TexUnitPair canvas_units[] = {
	{ "skeleton_texture", -3 },
	{ "color_texture", -1 },
	{ "normal_texture", -2 },
	{ "screen_texture", -4 },
	{ "light_texture", -6 },
	{ "shadow_texture", -5 },
};

const char *canvas_shadow_conditionals[] = { "#define USE_GLES_OVER_GL\n", "#define USE_RGBA_SHADOWS\n" };
const char *canvas_shadow_uniforms[] = { "projection_matrix", "light_matrix", "world_matrix", "distance_norm" };
const ShaderGLES2::AttributePair canvas_shadow_attributes[] = { { "vertex", 0 } };

const char *lens_conditionals[] = { "#define USE_GLES_OVER_GL\n" };
const ShaderGLES2::AttributePair lens_attributes[] = { { "vertex", 0 } };
const ShaderGLES2::TexUnitPair lens_units[] = { { "source", 0 } };
// The 32 entries fill bits 0 to 31, so one more needs a key wider than 32 bits.
const char *scene_conditionals[] = {
	"#define USE_GLES_OVER_GL\n",
	"#define USE_SKELETON\n",
	"#define USE_SKELETON_SOFTWARE\n",
	"#define USE_INSTANCING\n",
	"#define RENDER_DEPTH\n",
	"#define RENDER_DEPTH_DUAL_PARABOLOID\n",
	"#define USE_VERTEX_LIGHTING\n",
	"#define USE_REFLECTION_PROBE1\n",
	"#define USE_REFLECTION_PROBE2\n",
	"#define LIGHT_MODE_DIRECTIONAL\n",
	"#define FOG_DEPTH_ENABLED\n",
	"#define FOG_HEIGHT_ENABLED\n",
	"#define LIGHT_MODE_OMNI\n",
	"#define LIGHT_MODE_SPOT\n",
	"#define GL_EXT_shader_texture_lod\n",
	"#define GL_ARB_shader_texture_lod\n",
	"#define USE_LIGHTMAP\n",
	"#define USE_LIGHTMAP_CAPTURE\n",
	"#define USE_RADIANCE_MAP\n",
	"#define USE_LIGHTING\n",
	"#define USE_SHADOW\n",
	"#define USE_SHADOW_TO_OPACITY\n",
	"#define USE_RGBA_SHADOWS\n",
	"#define SHADOW_MODE_PCF_13\n",
	"#define SHADOW_MODE_PCF_5\n",
	"#define USE_DEPTH_PREPASS\n",
	"#define BASE_PASS\n",
	"#define AMBIENT_LIGHT_DISABLED\n",
	"#define LIGHT_USE_PSSM4\n",
	"#define LIGHT_USE_PSSM_BLEND\n",
	"#define LIGHT_USE_PSSM2\n",
	"#define SHADELESS\n",
};
// One list serves all variants: when a conditional compiles a uniform out, GL reports location -1
// for its name, and a glUniform call on -1 does nothing.
const char *scene_uniforms[] = {
	"skeleton_texture_size",
	"camera_matrix",
	"camera_inverse_matrix",
	"projection_matrix",
	"projection_inverse_matrix",
	"world_transform",
	"time",
	"viewport_size",
	"light_bias",
	"light_normal_bias",
	"shadow_dual_paraboloid_render_zfar",
	"shadow_dual_paraboloid_render_side",
	"light_shadow_matrix",
	"light_shadow_matrix2",
	"light_shadow_matrix3",
	"light_shadow_matrix4",
	"light_color",
	"shadow_color",
	"light_specular",
	"light_direction",
	"light_position",
	"light_range",
	"light_attenuation",
	"light_spot_attenuation",
	"light_spot_range",
	"light_spot_angle",
	"refprobe1_local_matrix",
	"refprobe1_box_extents",
	"refprobe2_local_matrix",
	"refprobe2_box_extents",
	"fog_color_base",
	"fog_sun_color_amount",
	"fog_transmit_enabled",
	"fog_transmit_curve",
	"fog_depth_begin",
	"fog_depth_curve",
	"fog_max_distance",
	"fog_height_min",
	"fog_height_max",
	"fog_height_curve",
	"screen_pixel_size",
	"refprobe1_use_box_project",
	"refprobe1_box_offset",
	"refprobe1_exterior",
	"refprobe1_intensity",
	"refprobe1_ambient",
	"refprobe2_use_box_project",
	"refprobe2_box_offset",
	"refprobe2_exterior",
	"refprobe2_intensity",
	"refprobe2_ambient",
	"lightmap_energy",
	"lightmap_captures",
	"lightmap_capture_sky",
	"radiance_inverse_xform",
	"bg_color",
	"bg_energy",
	"ambient_sky_contribution",
	"ambient_color",
	"ambient_energy",
	"shadow_pixel_size",
	"light_split_offsets",
	"light_clamp",
};
// The sixteen attributes use locations 0 to 15 once each, which is as many as GL guarantees. A
// further attribute would have to share a location with one that no variant reads together with
// it.
const ShaderGLES2::AttributePair scene_attributes[] = {
	{ "vertex_attrib", 0 },
	{ "normal_attrib", 1 },
	{ "tangent_attrib", 2 },
	{ "color_attrib", 3 },
	{ "uv_attrib", 4 },
	{ "uv2_attrib", 5 },
	{ "bone_transform_row_0", 13 },
	{ "bone_transform_row_1", 14 },
	{ "bone_transform_row_2", 15 },
	{ "bone_ids", 6 },
	{ "bone_weights", 7 },
	{ "instance_xform_row_0", 8 },
	{ "instance_xform_row_1", 9 },
	{ "instance_xform_row_2", 10 },
	{ "instance_color", 11 },
	{ "instance_custom_data", 12 },
};
// Entries with equal numbers compete for one unit: screen_texture, depth_texture and lightmap
// share -4, and the two shadow samplers share -3. One draw can't give the names of such a group
// different textures.
const ShaderGLES2::TexUnitPair scene_units[] = {
	{ "bone_transforms", -1 },
	{ "screen_texture", -4 },
	{ "depth_texture", -4 },
	{ "reflection_probe1", -5 },
	{ "reflection_probe2", -6 },
	{ "lightmap", -4 },
	{ "radiance_map", -2 },
	{ "light_shadow_atlas", -3 },
	{ "light_directional_shadow", -3 },
};

const char *tonemap_conditionals[] = {
	"#define USE_GLES_OVER_GL\n",
	"#define GL_EXT_shader_texture_lod\n",
	"#define GL_ARB_shader_texture_lod\n",
	"#define GL_EXT_gpu_shader4\n",
	"#define USE_MULTI_TEXTURE_GLOW\n",
	"#define USE_GLOW_LEVEL7\n",
	"#define USE_BCS\n",
	"#define USE_FXAA\n",
	"#define USE_COLOR_CORRECTION\n",
	"#define USE_GLOW_FILTER_BICUBIC\n",
	"#define USE_GLOW_REPLACE\n",
	"#define USE_GLOW_SCREEN\n",
	"#define USE_GLOW_SOFTLIGHT\n",
	"#define USING_GLOW\n",
	"#define USE_GLOW_LEVEL1\n",
	"#define USE_GLOW_LEVEL2\n",
	"#define USE_GLOW_LEVEL3\n",
	"#define USE_GLOW_LEVEL4\n",
	"#define USE_GLOW_LEVEL5\n",
	"#define USE_GLOW_LEVEL6\n",
};
const char *tonemap_uniforms[] = { "glow_intensity", "bcs", "pixel_size", "glow_texture_size" };
const ShaderGLES2::AttributePair tonemap_attributes[] = { { "vertex_attrib", 0 }, { "uv_in", 4 } };
// Glow level n sits on unit n + 1, so source_glow7 is on 8. source_glow shares unit 2 with
// source_glow1, and color_correction keeps unit 1, clear of the glow range.
const ShaderGLES2::TexUnitPair tonemap_units[] = {
	{ "source", 0 },
	{ "source_glow1", 2 },
	{ "source_glow2", 3 },
	{ "source_glow3", 4 },
	{ "source_glow4", 5 },
	{ "source_glow5", 6 },
	{ "source_glow6", 7 },
	{ "source_glow7", 8 },
	{ "source_glow", 2 },
	{ "color_correction", 1 },
};

const char *cube_to_dp_conditionals[] = { "#define USE_GLES_OVER_GL\n" };
const char *cube_to_dp_uniforms[] = { "z_flip", "z_far", "z_near", "bias" };
// Position at 0 and uv at 4, as in the copy, tonemap and blur tables, so one vertex layout serves
// them all.
const ShaderGLES2::AttributePair cube_to_dp_attributes[] = { { "vertex_attrib", 0 }, { "uv_in", 4 } };
const ShaderGLES2::TexUnitPair cube_to_dp_units[] = { { "source_cube", 0 } };

const char *effect_blur_conditionals[] = {
	"#define USE_GLES_OVER_GL\n",
	"#define USE_BLUR_SECTION\n",
	"#define GL_EXT_shader_texture_lod\n",
	"#define GL_ARB_shader_texture_lod\n",
	"#define DOF_QUALITY_LOW\n",
	"#define DOF_QUALITY_MEDIUM\n",
	"#define DOF_QUALITY_HIGH\n",
	"#define GLOW_FIRST_PASS\n",
	"#define GLOW_GAUSSIAN_HORIZONTAL\n",
	"#define GLOW_GAUSSIAN_VERTICAL\n",
	"#define DOF_FAR_BLUR\n",
	"#define USE_ORTHOGONAL_PROJECTION\n",
	"#define DOF_NEAR_BLUR\n",
	"#define DOF_NEAR_FIRST_TAP\n",
};
const char *effect_blur_uniforms[] = { "blur_section", "lod", "pixel_size", "glow_strength", "dof_begin", "dof_end", "dof_dir", "dof_radius", "luminance_cap", "glow_bloom", "glow_hdr_threshold", "glow_hdr_scale", "camera_z_far", "camera_z_near" };
const ShaderGLES2::AttributePair effect_blur_attributes[] = { { "vertex_attrib", 0 }, { "uv_in", 4 } };
// The depth source has a unit of its own, so one pass can read it along with the colour.
const ShaderGLES2::TexUnitPair effect_blur_units[] = { { "source_color", 0 }, { "dof_source_depth", 1 } };
} // namespace

void CopyShaderGLES2::init() {
	// Each table goes with its own count, and the counts are plain ints: one taken from another
	// program's table would compile and make setup read too few or too many entries.
	setup(copy_conditionals, QV_GLES2_COUNT(copy_conditionals), copy_uniforms, QV_GLES2_COUNT(copy_uniforms), copy_attributes, QV_GLES2_COUNT(copy_attributes), copy_units, QV_GLES2_COUNT(copy_units), ProgramSourcesGLES2::copy_vertex, ProgramSourcesGLES2::copy_fragment);
}

void CubemapFilterShaderGLES2::init() {
	setup(cubemap_filter_conditionals, QV_GLES2_COUNT(cubemap_filter_conditionals), cubemap_filter_uniforms, QV_GLES2_COUNT(cubemap_filter_uniforms), cubemap_filter_attributes, QV_GLES2_COUNT(cubemap_filter_attributes), cubemap_filter_units, QV_GLES2_COUNT(cubemap_filter_units), ProgramSourcesGLES2::cubemap_filter_vertex, ProgramSourcesGLES2::cubemap_filter_fragment);
}

void CanvasShaderGLES2::init() {
	setup(canvas_conditionals, QV_GLES2_COUNT(canvas_conditionals), canvas_uniforms, QV_GLES2_COUNT(canvas_uniforms), canvas_attributes, QV_GLES2_COUNT(canvas_attributes), canvas_units, QV_GLES2_COUNT(canvas_units), ProgramSourcesGLES2::canvas_vertex, ProgramSourcesGLES2::canvas_fragment);
}

void CanvasShadowShaderGLES2::init() {
	// This program has no sampler table, so the unit list is passed as null with a count of 0.
	setup(canvas_shadow_conditionals, QV_GLES2_COUNT(canvas_shadow_conditionals), canvas_shadow_uniforms, QV_GLES2_COUNT(canvas_shadow_uniforms), canvas_shadow_attributes, QV_GLES2_COUNT(canvas_shadow_attributes), nullptr, 0, ProgramSourcesGLES2::canvas_shadow_vertex, ProgramSourcesGLES2::canvas_shadow_fragment);
}

void LensDistortedShaderGLES2::init() {
	// The uniform names and their count come from LensOutputUniforms, the base that also supplies
	// the Uniforms enum, so a new lens uniform is added there and not in a table here.
	setup(lens_conditionals, QV_GLES2_COUNT(lens_conditionals), LensOutputUniforms::names, LensOutputUniforms::UNIFORM_MAX, lens_attributes, QV_GLES2_COUNT(lens_attributes), lens_units, QV_GLES2_COUNT(lens_units), ProgramSourcesGLES2::lens_distorted_vertex, ProgramSourcesGLES2::lens_distorted_fragment);
}

void SceneShaderGLES2::init() {
	setup(scene_conditionals, QV_GLES2_COUNT(scene_conditionals), scene_uniforms, QV_GLES2_COUNT(scene_uniforms), scene_attributes, QV_GLES2_COUNT(scene_attributes), scene_units, QV_GLES2_COUNT(scene_units), ProgramSourcesGLES2::scene_vertex, ProgramSourcesGLES2::scene_fragment);
}

void TonemapShaderGLES2::init() {
	setup(tonemap_conditionals, QV_GLES2_COUNT(tonemap_conditionals), tonemap_uniforms, QV_GLES2_COUNT(tonemap_uniforms), tonemap_attributes, QV_GLES2_COUNT(tonemap_attributes), tonemap_units, QV_GLES2_COUNT(tonemap_units), ProgramSourcesGLES2::tonemap_vertex, ProgramSourcesGLES2::tonemap_fragment);
}

void CubeToDpShaderGLES2::init() {
	setup(cube_to_dp_conditionals, QV_GLES2_COUNT(cube_to_dp_conditionals), cube_to_dp_uniforms, QV_GLES2_COUNT(cube_to_dp_uniforms), cube_to_dp_attributes, QV_GLES2_COUNT(cube_to_dp_attributes), cube_to_dp_units, QV_GLES2_COUNT(cube_to_dp_units), ProgramSourcesGLES2::cube_to_dp_vertex, ProgramSourcesGLES2::cube_to_dp_fragment);
}

void EffectBlurShaderGLES2::init() {
	// Counts are measured from the tables, so a new entry above needs its enumerator in the header
	// but no change to this call.
	setup(effect_blur_conditionals, QV_GLES2_COUNT(effect_blur_conditionals), effect_blur_uniforms, QV_GLES2_COUNT(effect_blur_uniforms), effect_blur_attributes, QV_GLES2_COUNT(effect_blur_attributes), effect_blur_units, QV_GLES2_COUNT(effect_blur_units), ProgramSourcesGLES2::effect_blur_vertex, ProgramSourcesGLES2::effect_blur_fragment);
}
