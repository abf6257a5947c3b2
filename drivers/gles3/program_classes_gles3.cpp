/*
 * Describes each built-in GLES3 program to the base shader manager: the text that switches a
 * variant's features on, the uniform names to look up, and the fixed texture units, uniform block
 * bindings and captured outputs. Each family keeps constant tables in an unnamed namespace and has
 * an init() that passes them, with the GLSL from the included .inc files, to setup() in one call.
 * The string tables carry no numbers of their own: their order must follow the enums in the
 * header, which callers use through the typed setters. The assertions beside the tables compare
 * lengths, not order, so two swapped entries still compile and then drive the wrong feature or
 * uniform. SceneShaderGLES3 alone builds its source at run time, joining pieces into text that all
 * its instances share.
 */
#include "drivers/gles3/program_classes_gles3.h"

// The GLSL of each family, as two raw strings per file.
#include "drivers/gles3/shaders/blend_shape.glsl.inc"
#include "drivers/gles3/shaders/canvas.glsl.inc"
#include "drivers/gles3/shaders/canvas_shadow.glsl.inc"
#include "drivers/gles3/shaders/copy.glsl.inc"
#include "drivers/gles3/shaders/cube_to_dp.glsl.inc"
#include "drivers/gles3/shaders/cubemap_filter.glsl.inc"
#include "drivers/gles3/shaders/effect_blur.glsl.inc"
#include "drivers/gles3/shaders/exposure.glsl.inc"
#include "drivers/gles3/shaders/lens_distorted.glsl.inc"
#include "drivers/gles3/shaders/particles.glsl.inc"
#include "drivers/gles3/shaders/resolve.glsl.inc"
#include "drivers/gles3/shaders/scene.glsl.inc"
#include "drivers/gles3/shaders/screen_space_reflection.glsl.inc"
#include "drivers/gles3/shaders/ssao.glsl.inc"
#include "drivers/gles3/shaders/ssao_blur.glsl.inc"
#include "drivers/gles3/shaders/ssao_minify.glsl.inc"
#include "drivers/gles3/shaders/subsurf_scattering.glsl.inc"
#include "drivers/gles3/shaders/tonemap.glsl.inc"

// Conditional n is bit n of the variant key and its define line; uniform n
// is entry n of a variant's locations. Negative units count down from the
// last texture unit.

namespace {

// ---- CanvasShaderGLES3 ----
const char *const CANVAS_CONDITIONALS[] = {
	"#define USE_ATTRIB_LIGHT_ANGLE\n",
	"#define USE_ATTRIB_MODULATE\n",
	"#define USE_ATTRIB_LARGE_VERTEX\n",
	"#define USE_SKELETON\n",
	"#define USE_TEXTURE_RECT\n",
	"#define USE_INSTANCING\n",
	"#define USE_INSTANCE_CUSTOM\n",
	"#define MODULATE_USED\n",
	"#define USE_NINEPATCH\n",
	"#define USE_LIGHTING\n",
	"#define USE_SHADOWS\n",
	"#define USE_PARTICLES\n",
	"#define USE_PIXEL_SNAP\n",
	"#define USE_DISTANCE_FIELD\n",
	"#define DEBUG_ENCODED_32\n",
	"#define SHADOW_VEC_USED\n",
	"#define USE_RGBA_SHADOWS\n",
	QV_CANVAS_SHADOW_CONDITIONALS(QV_CONDITIONAL_DEFINE)
};
// The array has no written size, so the compiler counts its entries. This catches an entry added
// to one list alone, and also a lost comma, since adjacent string literals merge into one. The
// entries after USE_RGBA_SHADOWS (bit 16) come from a macro that the enum expands too, so both
// sides grow together from bit 17 on. Every entry ends in a newline because a preprocessor
// directive runs to the end of its line.
static_assert(sizeof(CANVAS_CONDITIONALS) / sizeof(CANVAS_CONDITIONALS[0]) == CanvasShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
// These strings must match the GLSL spelling exactly. A renamed uniform still compiles here, as
// the assertion below sees only the number of names.
const char *const CANVAS_UNIFORMS[] = {
	"dst_rect",
	"src_rect",
	"color_texpixel_size",
	"modelview_matrix",
	"extra_matrix",
	"final_modulate",
	"skeleton_transform",
	"skeleton_transform_inverse",
	"screen_pixel_size",
	"clip_rect_uv",
	"np_repeat_v",
	"np_repeat_h",
	"np_draw_center",
	"np_margins",
	"use_default_normal",
};
// Fifteen names stand against DST_RECT (0) to USE_DEFAULT_NORMAL (14); UNIFORM_MAX comes last in
// the enum and so equals the count.
static_assert(sizeof(CANVAS_UNIFORMS) / sizeof(CANVAS_UNIFORMS[0]) == CanvasShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// Kept in step with the unit helpers of the class. The item's texture and
// its normal map take units 0 and 1, material textures 2 and up (the base
// the canvas renderer sets), the light pass's samplers the top of the range.
const ShaderGLES3::TexUnitPair CANVAS_TEXUNITS[] = {
	{ "skeleton_texture", -4 },
	{ "color_texture", 0 },
	{ "normal_texture", 1 },
	{ "screen_texture", -3 },
	{ "light_texture", -1 },
	{ "shadow_texture", -2 },
};
// Pairs a GLSL block name with the binding point its buffer is bound to. The light and material
// bindings are constants of the base class, while the first belongs to this class. Code that binds
// the buffers has to use the same constants.
const ShaderGLES3::UBOPair CANVAS_UBOS[] = {
	{ "CanvasItemData", CanvasShaderGLES3::CANVAS_ITEM_BLOCK_BINDING },
	{ "LightData", ShaderGLES3::LIGHT_UNIFORM_BLOCK_BINDING },
	{ "UniformData", ShaderGLES3::MATERIAL_UNIFORM_BLOCK_BINDING },
};

} // namespace

// The unnamed namespace is closed before each init() and reopened for the next family, because a
// member function cannot be defined inside a namespace that does not enclose its class.
void CanvasShaderGLES3::init() {
	// The arguments go in pairs of table and count: conditionals, uniforms, a table that no family
	// here fills, texture units, uniform blocks and captured outputs, then the two stages. The 6
	// and the 3 are written by hand and no assertion covers them, so a new sampler or block needs
	// its count raised here as well or the last entry is not passed on. The tables have static
	// storage, so their addresses stay valid after the call.
	setup(CANVAS_CONDITIONALS, CONDITIONAL_MAX, CANVAS_UNIFORMS, UNIFORM_MAX, nullptr, 0, CANVAS_TEXUNITS, 6, CANVAS_UBOS, 3, nullptr, 0, CANVAS_VERTEX_CODE, CANVAS_FRAGMENT_CODE);
}

namespace {

// ---- SceneShaderGLES3 ----
const char *const SCENE_CONDITIONALS[] = {
	"#define USE_SKELETON\n",
	"#define USE_INSTANCING\n",
	"#define USE_LIGHT_DIRECTIONAL\n",
	"#define USE_VERTEX_LIGHTING\n",
	"#define USE_FORWARD_LIGHTING\n",
	"#define RENDER_DEPTH_DUAL_PARABOLOID\n",
	"#define OVERRIDE_POSITION\n",
	"#define RENDER_DEPTH\n",
	"#define USE_RADIANCE_MAP\n",
	"#define USE_RADIANCE_MAP_ARRAY\n",
	"#define USE_MULTIPLE_RENDER_TARGETS\n",
	"#define USE_CONTACT_SHADOWS\n",
	"#define USE_SHADOW_TO_OPACITY\n",
	"#define SHADOW_MODE_PCF_13\n",
	"#define SHADOW_MODE_PCF_5\n",
	"#define USE_SHADOW\n",
	"#define USE_LIGHTMAP\n",
	"#define USE_LIGHTMAP_CAPTURE\n",
	"#define USE_GI_PROBES\n",
	"#define VCT_QUALITY_HIGH\n",
	"#define USE_OPAQUE_PREPASS\n",
	"#define ENABLE_CLIP_ALPHA\n",
	"#define AMBIENT_LIGHT_DISABLED\n",
	"#define LIGHT_DIRECTIONAL_SHADOW\n",
	"#define LIGHT_USE_PSSM4\n",
	"#define LIGHT_USE_PSSM_BLEND\n",
	"#define LIGHT_USE_PSSM2\n",
	"#define SHADELESS\n",
};
// There are 28 entries, from USE_SKELETON at bit 0 to SHADELESS at bit 27.
static_assert(sizeof(SCENE_CONDITIONALS) / sizeof(SCENE_CONDITIONALS[0]) == SceneShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
// With 28 conditionals in use, four more fit. A 33rd would have no bit in the key, and two
// different variants could then share one key.
static_assert(SceneShaderGLES3::CONDITIONAL_MAX <= 32, "A variant key has 32 conditional bits.");
// The two probe groups are not laid out alike. The first takes 10 to 16 and the second 17 to 24,
// with gi_probe2_enabled put in before the last entry. So multiplier1 and multiplier2 are seven
// apart (13 and 20), but the blend_ambient pair is eight apart (16 and 24). Use the enum names
// rather than a fixed offset between groups.
const char *const SCENE_UNIFORMS[] = {
	"world_transform",
	"omni_light_indices",
	"omni_light_count",
	"spot_light_indices",
	"spot_light_count",
	"reflection_indices",
	"reflection_count",
	"lightmap_energy",
	"lightmap_captures",
	"lightmap_capture_sky",
	"gi_probe_xform1",
	"gi_probe_bounds1",
	"gi_probe_cell_size1",
	"gi_probe_multiplier1",
	"gi_probe_bias1",
	"gi_probe_normal_bias1",
	"gi_probe_blend_ambient1",
	"gi_probe_xform2",
	"gi_probe_bounds2",
	"gi_probe_cell_size2",
	"gi_probe_multiplier2",
	"gi_probe_bias2",
	"gi_probe_normal_bias2",
	"gi_probe2_enabled",
	"gi_probe_blend_ambient2",
};
// Counts 25 names. When a uniform is added, put it at the same place in both lists, as an
// insertion in the middle shifts all that follow.
static_assert(sizeof(SCENE_UNIFORMS) / sizeof(SCENE_UNIFORMS[0]) == SceneShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// All units count down from the top, which leaves the low ones free: with 16 units,
// skeleton_texture takes 15 and gi_probe2 takes 6, so 0 to 5 remain. lightmap and gi_probe1 share
// -9, so one draw cannot give them separate textures. The skeleton sits at -1 here but at -4 in
// the canvas program, so its unit cannot be carried over between the two.
const ShaderGLES3::TexUnitPair SCENE_TEXUNITS[] = {
	{ "skeleton_texture", -1 },
	{ "irradiance_map", -6 },
	{ "radiance_map", -2 },
	{ "directional_shadow", -4 },
	{ "shadow_atlas", -5 },
	{ "reflection_atlas", -3 },
	{ "screen_texture", -7 },
	{ "depth_buffer", -8 },
	{ "lightmap", -9 },
	{ "gi_probe1", -9 },
	{ "gi_probe2", -10 },
};
// The bindings run from 0 to 6 without a gap or a repeat, though not in list order. They are plain
// numbers here, so the code that binds the buffers must agree with them. Two blocks given the same
// binding would read the same buffer.
const ShaderGLES3::UBOPair SCENE_UBOS[] = {
	{ "SceneData", 0 },
	{ "DirectionalLightData", 3 },
	{ "OmniLightData", 4 },
	{ "SpotLightData", 5 },
	{ "UniformData", 1 },
	{ "Radiance", 2 },
	{ "ReflectionProbeData", 6 },
};

} // namespace

// The scene stages are joined from their pieces once, for every manager.
template <size_t N>
const char *scene_shader_source(const char *const (&p_pieces)[N], CharString &r_text) {
	// An empty r_text means the join has not been done yet. Later calls skip the loop and return
	// the stored text, so r_text must belong to one stage alone: shared between both, it would
	// give the fragment stage the vertex source.
	if (!r_text.length()) {
		// The pieces are joined in array order with nothing put between them, so any line break
		// needed at a seam has to be part of a piece. The array is taken by reference, which keeps
		// its length N known to the loop.
		String text;
		for (const char *piece : p_pieces) {
			text += piece;
		}
		// The joined text is stored as bytes in the caller's variable, not in a local, so that it
		// outlives this call.
		r_text = text.utf8();
	}
	// The pointer leads into r_text's own storage. It holds as long as r_text exists and is not
	// changed.
	return r_text.get_data();
}

// Runs for each manager instance, but the source text is built by the first and reused by the
// others.
void SceneShaderGLES3::init() {
	// Static, so the pointers given to setup() stay valid after init() returns. As ordinary locals
	// they would be destroyed at the closing brace and leave those pointers dangling.
	static CharString vertex;
	static CharString fragment;
	// The hand-written 11 and 7 are the lengths of SCENE_TEXUNITS and SCENE_UBOS and must change
	// with them. The two joins write to different variables, so it does not matter which argument
	// is evaluated first.
	setup(SCENE_CONDITIONALS, SceneShaderGLES3::CONDITIONAL_MAX, SCENE_UNIFORMS, SceneShaderGLES3::UNIFORM_MAX, nullptr, 0, SCENE_TEXUNITS, 11, SCENE_UBOS, 7, nullptr, 0,
			scene_shader_source(SCENE_VERTEX_PIECES, vertex), scene_shader_source(SCENE_FRAGMENT_PIECES, fragment));
}

namespace {

// ---- CanvasShadowShaderGLES3 ----
const char *const CANVAS_SHADOW_CONDITIONALS[] = {
	"#define USE_RGBA_SHADOWS\n",
};
// The canvas program has the same USE_RGBA_SHADOWS define at bit 16, while here it is bit 0. Each
// class must therefore be switched through its own enum.
static_assert(sizeof(CANVAS_SHADOW_CONDITIONALS) / sizeof(CANVAS_SHADOW_CONDITIONALS[0]) == CanvasShadowShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const CANVAS_SHADOW_UNIFORMS[] = {
	"projection_matrix",
	"light_matrix",
	"world_matrix",
	"distance_norm",
};
// Four names, from PROJECTION_MATRIX (0) to DISTANCE_NORM (3).
static_assert(sizeof(CANVAS_SHADOW_UNIFORMS) / sizeof(CANVAS_SHADOW_UNIFORMS[0]) == CanvasShadowShaderGLES3::UNIFORM_MAX, "One name per uniform.");

} // namespace

void CanvasShadowShaderGLES3::init() {
	// Samplers, uniform blocks and captured outputs are all passed as a null table with count 0:
	// this program gets its inputs from the four uniforms and the vertex data.
	setup(CANVAS_SHADOW_CONDITIONALS, CanvasShadowShaderGLES3::CONDITIONAL_MAX, CANVAS_SHADOW_UNIFORMS, CanvasShadowShaderGLES3::UNIFORM_MAX, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, CANVAS_SHADOW_VERTEX_CODE, CANVAS_SHADOW_FRAGMENT_CODE);
}

namespace {

// ---- LensDistortedShaderGLES3 ----
const ShaderGLES3::TexUnitPair LENS_DISTORTED_TEXUNITS[] = {
	{ "source", 0 },
};

} // namespace

// The uniform names and their enum both come from LensOutputUniforms, the second base of the
// class, so there is no local table to keep in step.
void LensDistortedShaderGLES3::init() {
	// The Conditionals enum holds just CONDITIONAL_MAX, which is then 0. C++ has no empty arrays,
	// so a null pointer with count 0 stands for the missing table.
	setup(nullptr, 0, LensOutputUniforms::names, LensOutputUniforms::UNIFORM_MAX, nullptr, 0, LENS_DISTORTED_TEXUNITS, 1, nullptr, 0, nullptr, 0, LENS_DISTORTED_VERTEX_CODE, LENS_DISTORTED_FRAGMENT_CODE);
}

namespace {

// ---- ParticlesShaderGLES3 ----
const char *const PARTICLES_CONDITIONALS[] = {
	"#define PARTICLES_COPY\n",
	"#define USE_FRACTIONAL_DELTA\n",
};
// Two conditionals make at most four variants: PARTICLES_COPY is bit 0 and USE_FRACTIONAL_DELTA
// bit 1, so both together give the bits 3.
static_assert(sizeof(PARTICLES_CONDITIONALS) / sizeof(PARTICLES_CONDITIONALS[0]) == ParticlesShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const PARTICLES_UNIFORMS[] = {
	"emitting",
	"system_phase",
	"prev_system_phase",
	"total_particles",
	"explosiveness",
	"randomness",
	"time",
	"delta",
	"attractor_count",
	"attractors",
	"clear",
	"cycle",
	"lifetime",
	"emission_transform",
	"random_seed",
};
// Fifteen names, EMITTING (0) to RANDOM_SEED (14). prev_system_phase sits right after
// system_phase, and swapping those two would pass this check unnoticed.
static_assert(sizeof(PARTICLES_UNIFORMS) / sizeof(PARTICLES_UNIFORMS[0]) == ParticlesShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// UniformData is bound at 0 here but at 1 in the scene program, so a buffer bound for one is not
// at the place the other reads.
const ShaderGLES3::UBOPair PARTICLES_UBOS[] = {
	{ "UniformData", 0 },
};
// Outputs captured by transform feedback. Their order decides where each value lands in the
// captured data, so it must match the layout in which the particle buffers are read back. The -1
// ties an output to no conditional, so all six belong to the copy variant too.
const ShaderGLES3::Feedback PARTICLES_FEEDBACKS[] = {
	{ "out_color", -1 },
	{ "out_velocity_active", -1 },
	{ "out_custom", -1 },
	{ "out_xform_1", -1 },
	{ "out_xform_2", -1 },
	{ "out_xform_3", -1 },
};

} // namespace

// The results leave through the captured outputs, which is why this init() and the blend shape one
// are the two that fill the feedback arguments.
void ParticlesShaderGLES3::init() {
	// No texture units are fixed for this program. The 1 and the 6 are the lengths of the block
	// and feedback tables.
	setup(PARTICLES_CONDITIONALS, ParticlesShaderGLES3::CONDITIONAL_MAX, PARTICLES_UNIFORMS, ParticlesShaderGLES3::UNIFORM_MAX, nullptr, 0, nullptr, 0, PARTICLES_UBOS, 1, PARTICLES_FEEDBACKS, 6, PARTICLES_VERTEX_CODE, PARTICLES_FRAGMENT_CODE);
}

namespace {

// ---- BlendShapeShaderGLES3 ----
const char *const BLEND_SHAPE_CONDITIONALS[] = {
	"#define USE_2D_VERTEX\n",
	"#define ENABLE_TANGENT\n",
	"#define ENABLE_COLOR\n",
	"#define ENABLE_UV\n",
	"#define ENABLE_UV2\n",
	"#define ENABLE_SKELETON\n",
	"#define ENABLE_BLEND\n",
	"#define ENABLE_NORMAL\n",
};
// The positions matter twice in this family, because the feedback table below refers to these
// conditionals by plain number.
static_assert(sizeof(BLEND_SHAPE_CONDITIONALS) / sizeof(BLEND_SHAPE_CONDITIONALS[0]) == BlendShapeShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const BLEND_SHAPE_UNIFORMS[] = {
	"blend_amount",
};
// A single uniform, so its index is 0.
static_assert(sizeof(BLEND_SHAPE_UNIFORMS) / sizeof(BLEND_SHAPE_UNIFORMS[0]) == BlendShapeShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// The second value is the index of the conditional an output goes with: 7 is ENABLE_NORMAL, 1
// ENABLE_TANGENT, and bone_out and weight_out share 5, ENABLE_SKELETON. vertex_out has -1 and
// depends on none. A conditional inserted before any of these shifts the enum but not these
// numbers, and no assertion notices. List order is capture order, so normals follow positions
// although their bit is the highest.
const ShaderGLES3::Feedback BLEND_SHAPE_FEEDBACKS[] = {
	{ "vertex_out", -1 },
	{ "normal_out", 7 },
	{ "tangent_out", 1 },
	{ "color_out", 2 },
	{ "uv_out", 3 },
	{ "uv2_out", 4 },
	{ "bone_out", 5 },
	{ "weight_out", 5 },
};

} // namespace

void BlendShapeShaderGLES3::init() {
	// The 8 counts the feedback entries; that there are also eight conditionals is a coincidence,
	// and the two can change separately.
	setup(BLEND_SHAPE_CONDITIONALS, BlendShapeShaderGLES3::CONDITIONAL_MAX, BLEND_SHAPE_UNIFORMS, BlendShapeShaderGLES3::UNIFORM_MAX, nullptr, 0, nullptr, 0, nullptr, 0, BLEND_SHAPE_FEEDBACKS, 8, BLEND_SHAPE_VERTEX_CODE, BLEND_SHAPE_FRAGMENT_CODE);
}

namespace {

// ---- CopyShaderGLES3 ----
const char *const COPY_CONDITIONALS[] = {
	"#define USE_DISPLAY_TRANSFORM\n",
	"#define USE_COPY_SECTION\n",
	"#define V_FLIP\n",
	"#define USE_ASYM_PANO\n",
	"#define USE_TEXTURE3D\n",
	"#define USE_TEXTURE2DARRAY\n",
	"#define YCBCR_TO_SRGB\n",
	"#define USE_CUBEMAP\n",
	"#define SEP_CBCR_TEXTURE\n",
	"#define USE_LOD\n",
	"#define USE_MULTIPLIER\n",
	"#define USE_BCS\n",
	"#define USE_COLOR_CORRECTION\n",
	"#define USE_PANORAMA\n",
	"#define LINEAR_TO_SRGB\n",
	"#define SRGB_TO_LINEAR\n",
	"#define DEBUG_GRADIENT\n",
	"#define DISABLE_ALPHA\n",
	"#define GAUSSIAN_HORIZONTAL\n",
	"#define GAUSSIAN_VERTICAL\n",
};
// Twenty entries, bits 0 to 19. V_FLIP is bit 2 here and bit 0 in the tonemap program.
static_assert(sizeof(COPY_CONDITIONALS) / sizeof(COPY_CONDITIONALS[0]) == CopyShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const COPY_UNIFORMS[] = {
	"copy_section",
	"display_transform",
	"pano_transform",
	"asym_proj",
	"mip_level",
	"layer",
	"multiplier",
	"sky_transform",
	"pixel_size",
	"bcs",
};
// Ten names, with bcs at index 9; the tonemap program has a uniform of the same name at index 4.
static_assert(sizeof(COPY_UNIFORMS) / sizeof(COPY_UNIFORMS[0]) == CopyShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// The four source samplers share unit 0, so a caller binds its picture there whatever the texture
// type and picks the matching variant by conditional. CbCr and color_correction share unit 1, so
// one draw cannot supply a separate chroma texture and a correction texture.
const ShaderGLES3::TexUnitPair COPY_TEXUNITS[] = {
	{ "source_cube", 0 },
	{ "source_3d", 0 },
	{ "source_2d_array", 0 },
	{ "source", 0 },
	{ "CbCr", 1 },
	{ "color_correction", 1 },
};

} // namespace

void CopyShaderGLES3::init() {
	// The 6 counts sampler names, not units: the six names use just units 0 and 1.
	setup(COPY_CONDITIONALS, CopyShaderGLES3::CONDITIONAL_MAX, COPY_UNIFORMS, CopyShaderGLES3::UNIFORM_MAX, nullptr, 0, COPY_TEXUNITS, 6, nullptr, 0, nullptr, 0, COPY_VERTEX_CODE, COPY_FRAGMENT_CODE);
}

namespace {

// ---- CubemapFilterShaderGLES3 ----
const char *const CUBEMAP_FILTER_CONDITIONALS[] = {
	"#define USE_SOURCE_PANORAMA\n",
	"#define USE_SOURCE_DUAL_PARABOLOID_ARRAY\n",
	"#define USE_SOURCE_DUAL_PARABOLOID\n",
	"#define LOW_QUALITY\n",
	"#define USE_DUAL_PARABOLOID\n",
	"#define USE_DIRECT_WRITE\n",
	"#define COMPUTE_IRRADIANCE\n",
};
// Seven entries. The first three each name a kind of source; source_cube has no conditional of its
// own.
static_assert(sizeof(CUBEMAP_FILTER_CONDITIONALS) / sizeof(CUBEMAP_FILTER_CONDITIONALS[0]) == CubemapFilterShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const CUBEMAP_FILTER_UNIFORMS[] = {
	"source_resolution",
	"source_array_index",
	"source_mip_level",
	"face_id",
	"roughness",
	"z_flip",
};
// Z_FLIP is the last index here, 5, but 0 in the cube to dual paraboloid program.
static_assert(sizeof(CUBEMAP_FILTER_UNIFORMS) / sizeof(CUBEMAP_FILTER_UNIFORMS[0]) == CubemapFilterShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// All four share unit 0, as a variant reads its source in one form. The caller binds to unit 0 a
// texture of the type that the chosen conditional expects.
const ShaderGLES3::TexUnitPair CUBEMAP_FILTER_TEXUNITS[] = {
	{ "source_panorama", 0 },
	{ "source_dual_paraboloid_array", 0 },
	{ "source_dual_paraboloid", 0 },
	{ "source_cube", 0 },
};

} // namespace

void CubemapFilterShaderGLES3::init() {
	setup(CUBEMAP_FILTER_CONDITIONALS, CubemapFilterShaderGLES3::CONDITIONAL_MAX, CUBEMAP_FILTER_UNIFORMS, CubemapFilterShaderGLES3::UNIFORM_MAX, nullptr, 0, CUBEMAP_FILTER_TEXUNITS, 4, nullptr, 0, nullptr, 0, CUBEMAP_FILTER_VERTEX_CODE, CUBEMAP_FILTER_FRAGMENT_CODE);
}

namespace {

// ---- CubeToDpShaderGLES3 ----
const char *const CUBE_TO_DP_UNIFORMS[] = {
	"z_flip",
	"z_far",
	"z_near",
	"bias",
};
// Four names: Z_FLIP 0, Z_FAR 1, Z_NEAR 2, BIAS 3. The far plane comes before the near one.
static_assert(sizeof(CUBE_TO_DP_UNIFORMS) / sizeof(CUBE_TO_DP_UNIFORMS[0]) == CubeToDpShaderGLES3::UNIFORM_MAX, "One name per uniform.");
const ShaderGLES3::TexUnitPair CUBE_TO_DP_TEXUNITS[] = {
	{ "source_cube", 0 },
};

} // namespace

void CubeToDpShaderGLES3::init() {
	// With no conditionals there is one variant of this program, so the first table is null with
	// count 0.
	setup(nullptr, 0, CUBE_TO_DP_UNIFORMS, CubeToDpShaderGLES3::UNIFORM_MAX, nullptr, 0, CUBE_TO_DP_TEXUNITS, 1, nullptr, 0, nullptr, 0, CUBE_TO_DP_VERTEX_CODE, CUBE_TO_DP_FRAGMENT_CODE);
}

namespace {

// ---- EffectBlurShaderGLES3 ----
const char *const EFFECT_BLUR_CONDITIONALS[] = {
	"#define USE_BLUR_SECTION\n",
	"#define SSAO_MERGE\n",
	"#define DOF_QUALITY_LOW\n",
	"#define DOF_QUALITY_MEDIUM\n",
	"#define DOF_QUALITY_HIGH\n",
	"#define DOF_NEAR_BLUR_MERGE\n",
	"#define GLOW_FIRST_PASS\n",
	"#define GLOW_USE_AUTO_EXPOSURE\n",
	"#define GAUSSIAN_HORIZONTAL\n",
	"#define GAUSSIAN_VERTICAL\n",
	"#define GLOW_GAUSSIAN_HORIZONTAL\n",
	"#define GLOW_GAUSSIAN_VERTICAL\n",
	"#define DOF_FAR_BLUR\n",
	"#define USE_ORTHOGONAL_PROJECTION\n",
	"#define DOF_NEAR_BLUR\n",
	"#define DOF_NEAR_FIRST_TAP\n",
	"#define SIMPLE_COPY\n",
};
// Seventeen entries. USE_ORTHOGONAL_PROJECTION is bit 13 here, but bit 1 in the SSAO minify
// program, 3 in the SSAO and subsurface programs and 0 in screen space reflection.
static_assert(sizeof(EFFECT_BLUR_CONDITIONALS) / sizeof(EFFECT_BLUR_CONDITIONALS[0]) == EffectBlurShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const EFFECT_BLUR_UNIFORMS[] = {
	"blur_section",
	"lod",
	"pixel_size",
	"ssao_color",
	"glow_strength",
	"dof_begin",
	"dof_end",
	"dof_dir",
	"dof_radius",
	"exposure",
	"white",
	"luminance_cap",
	"auto_exposure_grey",
	"glow_bloom",
	"glow_hdr_threshold",
	"glow_hdr_scale",
	"camera_z_far",
	"camera_z_near",
};
// Eighteen names covering blur, glow, depth of field and SSAO merging together; a given pass needs
// to set just those its variant reads.
static_assert(sizeof(EFFECT_BLUR_UNIFORMS) / sizeof(EFFECT_BLUR_UNIFORMS[0]) == EffectBlurShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// Unit 1 serves the SSAO, depth and auto exposure samplers in turn, so a pass can have one of
// those textures at a time. A conditional that made a variant read two of them would need a unit
// of its own for one.
const ShaderGLES3::TexUnitPair EFFECT_BLUR_TEXUNITS[] = {
	{ "source_color", 0 },
	{ "source_ssao", 1 },
	{ "dof_source_depth", 1 },
	{ "source_dof_original", 2 },
	{ "source_auto_exposure", 1 },
};

} // namespace

void EffectBlurShaderGLES3::init() {
	setup(EFFECT_BLUR_CONDITIONALS, EffectBlurShaderGLES3::CONDITIONAL_MAX, EFFECT_BLUR_UNIFORMS, EffectBlurShaderGLES3::UNIFORM_MAX, nullptr, 0, EFFECT_BLUR_TEXUNITS, 5, nullptr, 0, nullptr, 0, EFFECT_BLUR_VERTEX_CODE, EFFECT_BLUR_FRAGMENT_CODE);
}

namespace {

// ---- SsaoMinifyShaderGLES3 ----
const char *const SSAO_MINIFY_CONDITIONALS[] = {
	"#define MINIFY_START\n",
	"#define USE_ORTHOGONAL_PROJECTION\n",
};
// MINIFY_START is bit 0 and the orthogonal switch bit 1.
static_assert(sizeof(SSAO_MINIFY_CONDITIONALS) / sizeof(SSAO_MINIFY_CONDITIONALS[0]) == SsaoMinifyShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const SSAO_MINIFY_UNIFORMS[] = {
	"camera_z_far",
	"camera_z_near",
	"from_size",
	"source_mipmap",
};
// The camera planes stand far first (0), near second (1), the reverse of the screen space
// reflection table.
static_assert(sizeof(SSAO_MINIFY_UNIFORMS) / sizeof(SSAO_MINIFY_UNIFORMS[0]) == SsaoMinifyShaderGLES3::UNIFORM_MAX, "One name per uniform.");
const ShaderGLES3::TexUnitPair SSAO_MINIFY_TEXUNITS[] = {
	{ "source_depth", 0 },
};

} // namespace

void SsaoMinifyShaderGLES3::init() {
	setup(SSAO_MINIFY_CONDITIONALS, SsaoMinifyShaderGLES3::CONDITIONAL_MAX, SSAO_MINIFY_UNIFORMS, SsaoMinifyShaderGLES3::UNIFORM_MAX, nullptr, 0, SSAO_MINIFY_TEXUNITS, 1, nullptr, 0, nullptr, 0, SSAO_MINIFY_VERTEX_CODE, SSAO_MINIFY_FRAGMENT_CODE);
}

namespace {

// ---- SsaoShaderGLES3 ----
const char *const SSAO_CONDITIONALS[] = {
	"#define SSAO_QUALITY_HIGH\n",
	"#define SSAO_QUALITY_LOW\n",
	"#define ENABLE_RADIUS2\n",
	"#define USE_ORTHOGONAL_PROJECTION\n",
};
// The two quality defines are separate bits, so leaving both off gives a third variant with
// neither defined.
static_assert(sizeof(SSAO_CONDITIONALS) / sizeof(SSAO_CONDITIONALS[0]) == SsaoShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const SSAO_UNIFORMS[] = {
	"screen_size",
	"camera_z_far",
	"camera_z_near",
	"intensity_div_r6",
	"radius",
	"intensity_div_r62",
	"radius2",
	"bias",
	"proj_scale",
	"proj_info",
};
// The values for the two radii alternate: intensity_div_r6 (3) and radius (4), then
// intensity_div_r62 (5) and radius2 (6).
static_assert(sizeof(SSAO_UNIFORMS) / sizeof(SSAO_UNIFORMS[0]) == SsaoShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// Three different units, so the depth, its mipmaps and the normals can be bound at the same time.
const ShaderGLES3::TexUnitPair SSAO_TEXUNITS[] = {
	{ "source_depth", 0 },
	{ "source_depth_mipmaps", 1 },
	{ "source_normal", 2 },
};

} // namespace

void SsaoShaderGLES3::init() {
	setup(SSAO_CONDITIONALS, SsaoShaderGLES3::CONDITIONAL_MAX, SSAO_UNIFORMS, SsaoShaderGLES3::UNIFORM_MAX, nullptr, 0, SSAO_TEXUNITS, 3, nullptr, 0, nullptr, 0, SSAO_VERTEX_CODE, SSAO_FRAGMENT_CODE);
}

namespace {

// ---- SsaoBlurShaderGLES3 ----
const char *const SSAO_BLUR_UNIFORMS[] = {
	"edge_sharpness",
	"filter_scale",
	"axis",
	"camera_z_far",
	"camera_z_near",
	"screen_size",
};
// Six names, with axis at index 2.
static_assert(sizeof(SSAO_BLUR_UNIFORMS) / sizeof(SSAO_BLUR_UNIFORMS[0]) == SsaoBlurShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// The normals are read from unit 3, not from unit 2 as in the SSAO program, and unit 2 is given to
// no sampler here. A normal texture still bound for the SSAO pass is therefore not seen by the
// blur until it is bound to 3.
const ShaderGLES3::TexUnitPair SSAO_BLUR_TEXUNITS[] = {
	{ "source_ssao", 0 },
	{ "source_depth", 1 },
	{ "source_normal", 3 },
};

} // namespace

void SsaoBlurShaderGLES3::init() {
	setup(nullptr, 0, SSAO_BLUR_UNIFORMS, SsaoBlurShaderGLES3::UNIFORM_MAX, nullptr, 0, SSAO_BLUR_TEXUNITS, 3, nullptr, 0, nullptr, 0, SSAO_BLUR_VERTEX_CODE, SSAO_BLUR_FRAGMENT_CODE);
}

namespace {

// ---- ScreenSpaceReflectionShaderGLES3 ----
const char *const SCREEN_SPACE_REFLECTION_CONDITIONALS[] = {
	"#define USE_ORTHOGONAL_PROJECTION\n",
	"#define REFLECT_ROUGHNESS\n",
};
// USE_ORTHOGONAL_PROJECTION is bit 0 and REFLECT_ROUGHNESS bit 1.
static_assert(sizeof(SCREEN_SPACE_REFLECTION_CONDITIONALS) / sizeof(SCREEN_SPACE_REFLECTION_CONDITIONALS[0]) == ScreenSpaceReflectionShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
// Near comes before far here, unlike in the other tables that hold both planes. The typed setters
// accept just this class's enum, so an index from another program does not compile.
const char *const SCREEN_SPACE_REFLECTION_UNIFORMS[] = {
	"camera_z_near",
	"camera_z_far",
	"viewport_size",
	"pixel_size",
	"filter_mipmap_levels",
	"inverse_projection",
	"projection",
	"num_steps",
	"depth_tolerance",
	"distance_fade",
	"curve_fade_in",
	"margin",
};
// Twelve names, margin included. OpenGL gives location -1 to a name the program does not have and
// ignores writes to it. Dropping margin from one list alone would fail this check.
static_assert(sizeof(SCREEN_SPACE_REFLECTION_UNIFORMS) / sizeof(SCREEN_SPACE_REFLECTION_UNIFORMS[0]) == ScreenSpaceReflectionShaderGLES3::UNIFORM_MAX, "One name per uniform.");
const ShaderGLES3::TexUnitPair SCREEN_SPACE_REFLECTION_TEXUNITS[] = {
	{ "source_diffuse", 0 },
	{ "source_normal_roughness", 1 },
	{ "source_depth", 2 },
};

} // namespace

void ScreenSpaceReflectionShaderGLES3::init() {
	setup(SCREEN_SPACE_REFLECTION_CONDITIONALS, ScreenSpaceReflectionShaderGLES3::CONDITIONAL_MAX, SCREEN_SPACE_REFLECTION_UNIFORMS, ScreenSpaceReflectionShaderGLES3::UNIFORM_MAX, nullptr, 0, SCREEN_SPACE_REFLECTION_TEXUNITS, 3, nullptr, 0, nullptr, 0, SCREEN_SPACE_REFLECTION_VERTEX_CODE, SCREEN_SPACE_REFLECTION_FRAGMENT_CODE);
}

namespace {

// ---- ResolveShaderGLES3 ----
const char *const RESOLVE_CONDITIONALS[] = {
	"#define USE_SSR\n",
};
static_assert(sizeof(RESOLVE_CONDITIONALS) / sizeof(RESOLVE_CONDITIONALS[0]) == ResolveShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const RESOLVE_UNIFORMS[] = {
	"pixel_size",
};
// One conditional and one uniform, both at index 0 of their own tables.
static_assert(sizeof(RESOLVE_UNIFORMS) / sizeof(RESOLVE_UNIFORMS[0]) == ResolveShaderGLES3::UNIFORM_MAX, "One name per uniform.");
const ShaderGLES3::TexUnitPair RESOLVE_TEXUNITS[] = {
	{ "source_specular", 0 },
	{ "source_ssr", 1 },
};

} // namespace

void ResolveShaderGLES3::init() {
	setup(RESOLVE_CONDITIONALS, ResolveShaderGLES3::CONDITIONAL_MAX, RESOLVE_UNIFORMS, ResolveShaderGLES3::UNIFORM_MAX, nullptr, 0, RESOLVE_TEXUNITS, 2, nullptr, 0, nullptr, 0, RESOLVE_VERTEX_CODE, RESOLVE_FRAGMENT_CODE);
}

namespace {

// ---- SubsurfScatteringShaderGLES3 ----
const char *const SUBSURF_SCATTERING_CONDITIONALS[] = {
	"#define USE_25_SAMPLES\n",
	"#define USE_17_SAMPLES\n",
	"#define USE_11_SAMPLES\n",
	"#define USE_ORTHOGONAL_PROJECTION\n",
	"#define ENABLE_STRENGTH_WEIGHTING\n",
	"#define ENABLE_FOLLOW_SURFACE\n",
};
// The three sample counts take bits 0 to 2 and are alternatives, though nothing in this table
// stops two from being set together.
static_assert(sizeof(SUBSURF_SCATTERING_CONDITIONALS) / sizeof(SUBSURF_SCATTERING_CONDITIONALS[0]) == SubsurfScatteringShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const SUBSURF_SCATTERING_UNIFORMS[] = {
	"max_radius",
	"camera_z_far",
	"camera_z_near",
	"unit_size",
	"dir",
};
static_assert(sizeof(SUBSURF_SCATTERING_UNIFORMS) / sizeof(SUBSURF_SCATTERING_UNIFORMS[0]) == SubsurfScatteringShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// Diffuse, scattering and depth keep units 0, 1 and 2, so a pass can read all three at once.
const ShaderGLES3::TexUnitPair SUBSURF_SCATTERING_TEXUNITS[] = {
	{ "source_diffuse", 0 },
	{ "source_sss", 1 },
	{ "source_depth", 2 },
};

} // namespace

void SubsurfScatteringShaderGLES3::init() {
	setup(SUBSURF_SCATTERING_CONDITIONALS, SubsurfScatteringShaderGLES3::CONDITIONAL_MAX, SUBSURF_SCATTERING_UNIFORMS, SubsurfScatteringShaderGLES3::UNIFORM_MAX, nullptr, 0, SUBSURF_SCATTERING_TEXUNITS, 3, nullptr, 0, nullptr, 0, SUBSURF_SCATTERING_VERTEX_CODE, SUBSURF_SCATTERING_FRAGMENT_CODE);
}

namespace {

// ---- ExposureShaderGLES3 ----
const char *const EXPOSURE_CONDITIONALS[] = {
	"#define EXPOSURE_BEGIN\n",
	"#define EXPOSURE_END\n",
	"#define EXPOSURE_FORCE_SET\n",
};
// Begin, end and forced set are separate bits (0, 1 and 2) and can be combined freely in the key.
static_assert(sizeof(EXPOSURE_CONDITIONALS) / sizeof(EXPOSURE_CONDITIONALS[0]) == ExposureShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const EXPOSURE_UNIFORMS[] = {
	"source_render_size",
	"target_size",
	"exposure_adjust",
	"min_luminance",
	"max_luminance",
};
static_assert(sizeof(EXPOSURE_UNIFORMS) / sizeof(EXPOSURE_UNIFORMS[0]) == ExposureShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// The previous exposure has its own unit, so it can be read in the same draw as the current
// source.
const ShaderGLES3::TexUnitPair EXPOSURE_TEXUNITS[] = {
	{ "source_exposure", 0 },
	{ "prev_exposure", 1 },
};

} // namespace

void ExposureShaderGLES3::init() {
	setup(EXPOSURE_CONDITIONALS, ExposureShaderGLES3::CONDITIONAL_MAX, EXPOSURE_UNIFORMS, ExposureShaderGLES3::UNIFORM_MAX, nullptr, 0, EXPOSURE_TEXUNITS, 2, nullptr, 0, nullptr, 0, EXPOSURE_VERTEX_CODE, EXPOSURE_FRAGMENT_CODE);
}

namespace {

// ---- TonemapShaderGLES3 ----
const char *const TONEMAP_CONDITIONALS[] = {
	"#define V_FLIP\n",
	"#define USE_AUTO_EXPOSURE\n",
	"#define USE_BCS\n",
	"#define USE_FXAA\n",
	"#define USE_COLOR_CORRECTION\n",
	"#define USE_GLOW_FILTER_BICUBIC\n",
	"#define USE_REINHARD_TONEMAPPER\n",
	"#define USE_FILMIC_TONEMAPPER\n",
	"#define USE_ACES_TONEMAPPER\n",
	"#define USE_GLOW_LEVEL1\n",
	"#define USE_GLOW_LEVEL2\n",
	"#define USE_GLOW_LEVEL3\n",
	"#define USE_GLOW_LEVEL4\n",
	"#define USE_GLOW_LEVEL5\n",
	"#define USE_GLOW_LEVEL6\n",
	"#define USE_GLOW_LEVEL7\n",
	"#define USE_GLOW_REPLACE\n",
	"#define USE_GLOW_SCREEN\n",
	"#define USE_GLOW_SOFTLIGHT\n",
	"#define KEEP_3D_LINEAR\n",
	"#define USING_GLOW\n",
	"#define READ_SOURCE_TEXEL\n",
	"#define KEEP_SOURCE_ALPHA\n",
};
// Twenty-three entries. The glow levels hold consecutive bits, level 1 at 9 to level 7 at 15, so
// level n is at 8 + n; a new entry must not split that run if code counts through it.
static_assert(sizeof(TONEMAP_CONDITIONALS) / sizeof(TONEMAP_CONDITIONALS[0]) == TonemapShaderGLES3::CONDITIONAL_MAX, "One define per conditional.");
const char *const TONEMAP_UNIFORMS[] = {
	"exposure",
	"white",
	"auto_exposure_grey",
	"glow_intensity",
	"bcs",
	"pixel_size",
	"glow_texture_size",
};
static_assert(sizeof(TONEMAP_UNIFORMS) / sizeof(TONEMAP_UNIFORMS[0]) == TonemapShaderGLES3::UNIFORM_MAX, "One name per uniform.");
// Each of the four textures has its own unit, so exposure, glow and colour correction can all be
// on in one variant.
const ShaderGLES3::TexUnitPair TONEMAP_TEXUNITS[] = {
	{ "source", 0 },
	{ "source_auto_exposure", 1 },
	{ "source_glow", 2 },
	{ "color_correction", 3 },
};

} // namespace

void TonemapShaderGLES3::init() {
	// The 4 is the length of TONEMAP_TEXUNITS. There are no uniform blocks, so the tonemap values
	// are set one by one through the seven uniforms.
	setup(TONEMAP_CONDITIONALS, TonemapShaderGLES3::CONDITIONAL_MAX, TONEMAP_UNIFORMS, TonemapShaderGLES3::UNIFORM_MAX, nullptr, 0, TONEMAP_TEXUNITS, 4, nullptr, 0, nullptr, 0, TONEMAP_VERTEX_CODE, TONEMAP_FRAGMENT_CODE);
}
