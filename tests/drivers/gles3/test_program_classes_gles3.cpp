// The built-in program families built for real under Mesa: every variant
// their renderers use compiles and links without a GL report, every name of
// their uniform tables is found in some variant (a misspelt one would be
// skipped silently at every set), and the scene program's blocks, bindings
// and units are the layout the 3D renderer fills.

#include "tests/drivers/gles3/gl_program_fixture.h"

#include "drivers/gles3/program_classes_gles3.h"

#include <algorithm>

namespace QV_TEST_UNIT {

// Turns a conditional's enum number into its bit in a variant mask, so number 3 becomes 0x8. The
// shift is on a 32-bit unsigned value, so a conditional number has to stay below 32. The class
// argument may be one of the short typedefs the tests declare.
#define BIT(m_class, m_name) (1u << m_class::m_name)

// The defines the 3D renderer appends to the scene program (GL_MAX_UNIFORM_BLOCK_SIZE 65536).
void append_scene_defines(SceneShaderGLES3 &r_scene) {
	// The counts are the largest that fit a 65536-byte block. A light takes 160 bytes and 409 *
	// 160 = 65440, while 410 would need 65600. A reflection takes 144 bytes and 455 * 144 = 65520,
	// while 456 would need 65664. The block sizes expected in
	// SceneBlocksUnitsAndBindingsAreTheRenderersLayout repeat 409 and 455, so change both places
	// together.
	r_scene.append_define("#define MAX_LIGHT_DATA_STRUCTS 409\n");
	r_scene.append_define("#define MAX_FORWARD_LIGHTS 8\n");
	r_scene.append_define("#define MAX_REFLECTION_DATA_STRUCTS 455\n");
	r_scene.append_define("#define MAX_SKELETON_BONES 1365\n");
}

// One row of the build test: a program, how many conditionals and uniforms it numbers, and the
// masks to build it with. The shader is a plain pointer to a local of the test, which has to
// outlive the table. Programs without conditionals give a count of 0 and the single mask 0.
struct ProgramMatrix {
	ShaderGLES3 *shader;
	int conditional_count;
	int uniform_count;
	std::vector<uint32_t> variants;
	std::vector<int> unread; // declared for the numbering, or read only by a material's code
};

// Adds nothing to GLProgramTest; it gives these tests a suite name of their own.
class GLProgramClassesTest : public GLProgramTest {};

// Walks a table of programs and, for each one, builds every listed mask while gathering which
// uniforms got a location in at least one of them. The verdict on uniforms comes after a program's
// last variant, because a single variant normally lacks some of them.
TEST_F(GLProgramClassesTest, EveryProgramBuildsInTheVariantsItsRenderersUse) {
	typedef SceneShaderGLES3 S;
	typedef CopyShaderGLES3 C;
	typedef CubemapFilterShaderGLES3 F;
	typedef EffectBlurShaderGLES3 B;
	typedef SsaoShaderGLES3 A;
	typedef SsaoMinifyShaderGLES3 M;
	typedef ScreenSpaceReflectionShaderGLES3 R;
	typedef SubsurfScatteringShaderGLES3 U;
	typedef ExposureShaderGLES3 E;
	typedef TonemapShaderGLES3 T;
	typedef BlendShapeShaderGLES3 H;
	typedef ParticlesShaderGLES3 P;

	S scene;
	C copy;
	F cubemap_filter;
	CubeToDpShaderGLES3 cube_to_dp;
	B blur;
	M minify;
	A ssao;
	SsaoBlurShaderGLES3 ssao_blur;
	R ssr;
	ResolveShaderGLES3 resolve;
	U sss;
	E exposure;
	T tonemap;
	LensDistortedShaderGLES3 lens;
	H blend_shapes;
	P particles;

	// Common base of the shadowed scene rows. The PCF, PSSM, contact shadow and radiance array
	// flags are added on top of it, so those rows differ in these flags alone.
	const uint32_t lit = BIT(S, USE_LIGHT_DIRECTIONAL) | BIT(S, USE_FORWARD_LIGHTING) | BIT(S, USE_SHADOW) | BIT(S, LIGHT_DIRECTIONAL_SHADOW) | BIT(S, USE_MULTIPLE_RENDER_TARGETS) | BIT(S, USE_RADIANCE_MAP);
	// Levels 1, 3 and 7 leave gaps between the enabled levels, so the glow code also has to
	// compile when the levels are not consecutive. The next mask fills the gaps to enable all
	// seven.
	const uint32_t glow = BIT(T, USE_GLOW_LEVEL1) | BIT(T, USE_GLOW_LEVEL3) | BIT(T, USE_GLOW_LEVEL7);
	const uint32_t all_levels = glow | BIT(T, USE_GLOW_LEVEL2) | BIT(T, USE_GLOW_LEVEL4) | BIT(T, USE_GLOW_LEVEL5) | BIT(T, USE_GLOW_LEVEL6);
	// Every optional attribute at once, without ENABLE_BLEND, so that the table can build the same
	// set both with and without blending.
	const uint32_t attributes = BIT(H, ENABLE_NORMAL) | BIT(H, ENABLE_TANGENT) | BIT(H, ENABLE_COLOR) | BIT(H, ENABLE_UV) | BIT(H, ENABLE_UV2) | BIT(H, ENABLE_SKELETON);

	// Masks within a row must differ, because the number of variants built is compared with the
	// length of the list. Mask 0 is the program with no conditional set; the blur and subsurface
	// scattering rows leave it out, so they are not built that way. The last list of a row names
	// the uniforms expected in none of its variants.
	std::vector<ProgramMatrix> programs = {
		{ &scene, S::CONDITIONAL_MAX, S::UNIFORM_MAX,
				{ 0, BIT(S, RENDER_DEPTH), BIT(S, RENDER_DEPTH) | BIT(S, RENDER_DEPTH_DUAL_PARABOLOID), BIT(S, RENDER_DEPTH) | BIT(S, USE_OPAQUE_PREPASS),
						BIT(S, RENDER_DEPTH) | BIT(S, USE_SKELETON) | BIT(S, USE_INSTANCING), BIT(S, USE_SKELETON), BIT(S, USE_INSTANCING),
						lit, lit | BIT(S, SHADOW_MODE_PCF_5) | BIT(S, LIGHT_USE_PSSM2) | BIT(S, LIGHT_USE_PSSM_BLEND),
						lit | BIT(S, SHADOW_MODE_PCF_13) | BIT(S, LIGHT_USE_PSSM4) | BIT(S, LIGHT_USE_PSSM_BLEND) | BIT(S, USE_CONTACT_SHADOWS),
						lit | BIT(S, USE_RADIANCE_MAP_ARRAY), BIT(S, USE_RADIANCE_MAP) | BIT(S, USE_LIGHT_DIRECTIONAL),
						BIT(S, USE_VERTEX_LIGHTING) | BIT(S, USE_FORWARD_LIGHTING) | BIT(S, USE_LIGHT_DIRECTIONAL) | BIT(S, LIGHT_DIRECTIONAL_SHADOW),
						BIT(S, USE_VERTEX_LIGHTING) | BIT(S, USE_LIGHT_DIRECTIONAL), BIT(S, USE_FORWARD_LIGHTING) | BIT(S, USE_LIGHTMAP),
						BIT(S, USE_FORWARD_LIGHTING) | BIT(S, USE_LIGHTMAP_CAPTURE), BIT(S, USE_GI_PROBES), BIT(S, USE_GI_PROBES) | BIT(S, VCT_QUALITY_HIGH) | BIT(S, USE_MULTIPLE_RENDER_TARGETS),
						BIT(S, SHADELESS), BIT(S, SHADELESS) | BIT(S, USE_MULTIPLE_RENDER_TARGETS), BIT(S, AMBIENT_LIGHT_DISABLED) | BIT(S, USE_RADIANCE_MAP),
						BIT(S, USE_SHADOW_TO_OPACITY) | BIT(S, USE_OPAQUE_PREPASS) | BIT(S, USE_LIGHT_DIRECTIONAL), BIT(S, ENABLE_CLIP_ALPHA) },
				{} },
		{ &copy, C::CONDITIONAL_MAX, C::UNIFORM_MAX,
				{ 0, BIT(C, USE_COPY_SECTION), BIT(C, USE_COPY_SECTION) | BIT(C, V_FLIP), BIT(C, V_FLIP), BIT(C, USE_DISPLAY_TRANSFORM),
						BIT(C, USE_PANORAMA) | BIT(C, USE_MULTIPLIER), BIT(C, USE_ASYM_PANO) | BIT(C, USE_MULTIPLIER), BIT(C, USE_CUBEMAP),
						BIT(C, USE_TEXTURE3D), BIT(C, USE_TEXTURE2DARRAY), BIT(C, SEP_CBCR_TEXTURE) | BIT(C, YCBCR_TO_SRGB), BIT(C, YCBCR_TO_SRGB),
						BIT(C, USE_LOD), BIT(C, USE_BCS) | BIT(C, USE_COLOR_CORRECTION), BIT(C, LINEAR_TO_SRGB) | BIT(C, DISABLE_ALPHA),
						BIT(C, SRGB_TO_LINEAR), BIT(C, DEBUG_GRADIENT), BIT(C, GAUSSIAN_HORIZONTAL), BIT(C, GAUSSIAN_VERTICAL) },
				{} },
		{ &cubemap_filter, F::CONDITIONAL_MAX, F::UNIFORM_MAX,
				{ 0, BIT(F, LOW_QUALITY), BIT(F, USE_SOURCE_PANORAMA), BIT(F, USE_SOURCE_PANORAMA) | BIT(F, USE_DUAL_PARABOLOID),
						BIT(F, USE_SOURCE_PANORAMA) | BIT(F, USE_DUAL_PARABOLOID) | BIT(F, COMPUTE_IRRADIANCE),
						BIT(F, USE_SOURCE_PANORAMA) | BIT(F, USE_DUAL_PARABOLOID) | BIT(F, COMPUTE_IRRADIANCE) | BIT(F, LOW_QUALITY),
						BIT(F, USE_SOURCE_DUAL_PARABOLOID) | BIT(F, USE_DUAL_PARABOLOID), BIT(F, USE_SOURCE_DUAL_PARABOLOID_ARRAY) | BIT(F, USE_DUAL_PARABOLOID),
						BIT(F, USE_DIRECT_WRITE) | BIT(F, USE_DUAL_PARABOLOID), BIT(F, USE_DIRECT_WRITE) | BIT(F, USE_SOURCE_PANORAMA),
						BIT(F, USE_DIRECT_WRITE) | BIT(F, USE_SOURCE_DUAL_PARABOLOID_ARRAY) | BIT(F, USE_DUAL_PARABOLOID) },
				{} },
		{ &cube_to_dp, 0, CubeToDpShaderGLES3::UNIFORM_MAX, { 0 }, {} },
		{ &blur, B::CONDITIONAL_MAX, B::UNIFORM_MAX,
				{ BIT(B, GAUSSIAN_HORIZONTAL), BIT(B, GAUSSIAN_VERTICAL), BIT(B, GAUSSIAN_HORIZONTAL) | BIT(B, USE_BLUR_SECTION),
						BIT(B, GLOW_GAUSSIAN_HORIZONTAL) | BIT(B, GLOW_FIRST_PASS) | BIT(B, GLOW_USE_AUTO_EXPOSURE), BIT(B, GLOW_GAUSSIAN_HORIZONTAL) | BIT(B, GLOW_FIRST_PASS),
						BIT(B, GLOW_GAUSSIAN_HORIZONTAL), BIT(B, GLOW_GAUSSIAN_VERTICAL),
						BIT(B, DOF_FAR_BLUR) | BIT(B, DOF_QUALITY_LOW), BIT(B, DOF_FAR_BLUR) | BIT(B, DOF_QUALITY_MEDIUM) | BIT(B, USE_ORTHOGONAL_PROJECTION),
						BIT(B, DOF_FAR_BLUR) | BIT(B, DOF_QUALITY_HIGH), BIT(B, DOF_NEAR_BLUR) | BIT(B, DOF_QUALITY_LOW) | BIT(B, DOF_NEAR_FIRST_TAP),
						BIT(B, DOF_NEAR_BLUR) | BIT(B, DOF_QUALITY_MEDIUM) | BIT(B, DOF_NEAR_BLUR_MERGE), BIT(B, DOF_NEAR_BLUR) | BIT(B, DOF_QUALITY_HIGH) | BIT(B, DOF_NEAR_BLUR_MERGE) | BIT(B, USE_ORTHOGONAL_PROJECTION),
						BIT(B, SIMPLE_COPY), BIT(B, SSAO_MERGE) },
				{ B::WHITE } },
		{ &minify, M::CONDITIONAL_MAX, M::UNIFORM_MAX, { 0, BIT(M, MINIFY_START), BIT(M, MINIFY_START) | BIT(M, USE_ORTHOGONAL_PROJECTION) }, {} },
		{ &ssao, A::CONDITIONAL_MAX, A::UNIFORM_MAX,
				{ 0, BIT(A, SSAO_QUALITY_HIGH), BIT(A, SSAO_QUALITY_LOW), BIT(A, ENABLE_RADIUS2), BIT(A, USE_ORTHOGONAL_PROJECTION),
						BIT(A, SSAO_QUALITY_HIGH) | BIT(A, ENABLE_RADIUS2) | BIT(A, USE_ORTHOGONAL_PROJECTION) },
				{} },
		{ &ssao_blur, 0, SsaoBlurShaderGLES3::UNIFORM_MAX, { 0 }, {} },
		{ &ssr, R::CONDITIONAL_MAX, R::UNIFORM_MAX, { 0, BIT(R, REFLECT_ROUGHNESS), BIT(R, USE_ORTHOGONAL_PROJECTION) | BIT(R, REFLECT_ROUGHNESS) }, { R::MARGIN } },
		{ &resolve, ResolveShaderGLES3::CONDITIONAL_MAX, ResolveShaderGLES3::UNIFORM_MAX, { 0, 1u << ResolveShaderGLES3::USE_SSR }, { ResolveShaderGLES3::PIXEL_SIZE } },
		{ &sss, U::CONDITIONAL_MAX, U::UNIFORM_MAX,
				{ BIT(U, USE_25_SAMPLES), BIT(U, USE_17_SAMPLES) | BIT(U, ENABLE_FOLLOW_SURFACE), BIT(U, USE_11_SAMPLES) | BIT(U, ENABLE_STRENGTH_WEIGHTING),
						BIT(U, USE_25_SAMPLES) | BIT(U, USE_ORTHOGONAL_PROJECTION) | BIT(U, ENABLE_FOLLOW_SURFACE) | BIT(U, ENABLE_STRENGTH_WEIGHTING) },
				{} },
		{ &exposure, E::CONDITIONAL_MAX, E::UNIFORM_MAX, { BIT(E, EXPOSURE_BEGIN), 0, BIT(E, EXPOSURE_END), BIT(E, EXPOSURE_END) | BIT(E, EXPOSURE_FORCE_SET) }, {} },
		{ &tonemap, T::CONDITIONAL_MAX, T::UNIFORM_MAX,
				{ 0, BIT(T, V_FLIP), BIT(T, READ_SOURCE_TEXEL) | BIT(T, V_FLIP), BIT(T, READ_SOURCE_TEXEL) | BIT(T, USE_FXAA) | BIT(T, KEEP_SOURCE_ALPHA), BIT(T, USE_REINHARD_TONEMAPPER), BIT(T, USE_FILMIC_TONEMAPPER), BIT(T, USE_ACES_TONEMAPPER), BIT(T, KEEP_3D_LINEAR),
						BIT(T, USE_AUTO_EXPOSURE) | BIT(T, USE_FXAA) | BIT(T, USE_BCS) | BIT(T, USE_COLOR_CORRECTION), glow, glow | BIT(T, USE_GLOW_SCREEN),
						glow | BIT(T, USE_GLOW_SOFTLIGHT) | BIT(T, USE_FILMIC_TONEMAPPER), glow | BIT(T, USE_GLOW_REPLACE), all_levels | BIT(T, USE_GLOW_FILTER_BICUBIC) | BIT(T, USE_ACES_TONEMAPPER) },
				{} },
		{ &lens, 0, LensDistortedShaderGLES3::UNIFORM_MAX, { 0 }, {} },
		{ &blend_shapes, H::CONDITIONAL_MAX, H::UNIFORM_MAX,
				{ 0, BIT(H, ENABLE_NORMAL), BIT(H, USE_2D_VERTEX), attributes, attributes | BIT(H, ENABLE_BLEND), BIT(H, ENABLE_BLEND),
						BIT(H, USE_2D_VERTEX) | BIT(H, ENABLE_UV) | BIT(H, ENABLE_COLOR) | BIT(H, ENABLE_BLEND) },
				{} },
		{ &particles, P::CONDITIONAL_MAX, P::UNIFORM_MAX, { 0, BIT(P, PARTICLES_COPY), BIT(P, USE_FRACTIONAL_DELTA) }, { P::ATTRACTOR_COUNT, P::ATTRACTORS, P::TIME, P::EMISSION_TRANSFORM, P::RANDOM_SEED } },
	};

	for (ProgramMatrix &p : programs) {
		p.shader->init();
	}
	// Has to come before the loop below, since the defines must be part of the source when the
	// first scene variant is compiled.
	append_scene_defines(scene);

	for (const ProgramMatrix &p : programs) {
		// Collected over all variants of the program: GLSL drops a uniform that a variant does not
		// read, so a missing location in one variant proves nothing.
		std::vector<bool> found(p.uniform_count, false);
		for (uint32_t mask : p.variants) {
			set_conditionals(*p.shader, mask, p.conditional_count);
			// Stops the test on failure, as the uniform locations read next belong to the variant
			// just bound. The mask is printed in hex to be read bit by bit: 0x5 means conditionals
			// 0 and 2.
			ASSERT_TRUE(bind_usable(*p.shader)) << p.shader->get_shader_name().utf8().get_data() << " conditionals 0x" << std::hex << mask;
			for (int u = 0; u < p.uniform_count; u++) {
				found[u] = found[u] || p.shader->get_uniform_location(u) != -1;
			}
		}
		// One variant per listed mask, so 3 for the minify program and 1 for the lens program.
		EXPECT_EQ(p.shader->variant_count(), int(p.variants.size())) << p.shader->get_shader_name().utf8().get_data();
		for (int u = 0; u < p.uniform_count; u++) {
			const bool unread = std::find(p.unread.begin(), p.unread.end(), u) != p.unread.end();
			// Works as an exclusive or and so fails in two ways: a uniform found nowhere that is
			// not listed as unread, which is what a misspelt name gives, and a listed one that
			// some variant does read. When a shader starts reading a listed uniform, take it off
			// the list.
			EXPECT_NE(found[u], unread) << p.shader->get_shader_name().utf8().get_data() << " uniform " << u;
		}
		p.shader->finalize();
	}
	// Counted after the last program is finalized, so a report made during cleanup fails the test
	// too.
	EXPECT_EQ(engine_reports(), 0u);
}

// Builds one scene variant and reads its blocks, member offsets and sampler units back from GL
// itself, not through the shader class, so the numbers are those the linked program really has.
TEST_F(GLProgramClassesTest, SceneBlocksUnitsAndBindingsAreTheRenderersLayout) {
	const GLFunctions &gl = GLLoader::gl;
	SceneShaderGLES3 scene;
	scene.init();
	append_scene_defines(scene);
	typedef SceneShaderGLES3 S;
	// The mask has to keep active everything the tables below name. A sampler that no remaining
	// code reads has location -1 and would stop the test at its ASSERT, so a new entry may need
	// another conditional here.
	set_conditionals(scene, BIT(S, USE_LIGHT_DIRECTIONAL) | BIT(S, USE_FORWARD_LIGHTING) | BIT(S, USE_RADIANCE_MAP) | BIT(S, USE_SHADOW) | BIT(S, USE_CONTACT_SHADOWS) | BIT(S, LIGHT_DIRECTIONAL_SHADOW) | BIT(S, USE_FORWARD_LIGHTING) | BIT(S, USE_SKELETON) | BIT(S, USE_GI_PROBES) | BIT(S, USE_LIGHTMAP_CAPTURE) | BIT(S, USE_MULTIPLE_RENDER_TARGETS), S::CONDITIONAL_MAX);
	ASSERT_TRUE(bind_usable(scene));
	const GLuint program = scene.get_program();

	struct Block {
		const char *name;
		GLint binding;
		GLint size;
	};
	// Sizes are in bytes and agree with the offsets checked further down. SceneData ends with a
	// 4-byte value at 444, giving 448, and DirectionalLightData ends with 16 bytes at 352, giving
	// 368. The array blocks are count times element size, with the counts set by
	// append_scene_defines.
	const Block blocks[] = {
		{ "SceneData", 0, 448 },
		{ "Radiance", 2, 80 },
		{ "DirectionalLightData", 3, 368 },
		{ "OmniLightData", 4, 409 * 160 },
		{ "SpotLightData", 5, 409 * 160 },
		{ "ReflectionProbeData", 6, 455 * 144 },
	};
	for (const Block &b : blocks) {
		const GLuint index = gl.GetUniformBlockIndex(program, b.name);
		ASSERT_NE(index, GLuint(GL_INVALID_INDEX)) << b.name;
		// GL leaves the variable untouched when a query fails, and -1 matches no expected binding.
		GLint value = -1;
		gl.GetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_BINDING, &value);
		EXPECT_EQ(value, b.binding) << b.name;
		gl.GetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &value);
		EXPECT_EQ(value, b.size) << b.name;
	}

	// Offsets the renderer writes (the fields this variant keeps).
	struct Member {
		const char *name;
		GLint offset;
	};
	// Offsets count from the start of each member's own block, which is why 288 and 352 appear
	// twice. The names carry no block prefix, which GL accepts for blocks declared without an
	// instance name. Entries with index 1 check the array stride: the second omni light starts at
	// 160 and the second reflection at 144.
	const Member members[] = {
		{ "projection_matrix", 0 },
		{ "camera_inverse_matrix", 128 },
		{ "camera_matrix", 192 },
		{ "ambient_light_color", 256 },
		{ "bg_color", 272 },
		{ "fog_color_enabled", 288 },
		{ "ambient_energy", 320 },
		{ "bg_energy", 324 },
		{ "screen_pixel_size", 352 },
		{ "shadow_atlas_pixel_size", 360 },
		{ "directional_shadow_pixel_size", 368 },
		{ "z_far", 380 },
		{ "reflection_multiplier", 384 },
		{ "fog_depth_enabled", 404 },
		{ "fog_height_curve", 444 },
		{ "radiance_ambient_contribution", 64 },
		{ "light_direction_attenuation", 16 },
		{ "shadow_matrix4", 288 },
		{ "shadow_split_offsets", 352 },
		{ "omni_lights[0].light_pos_inv_radius", 0 },
		{ "omni_lights[1].light_pos_inv_radius", 160 },
		{ "omni_lights[0].shadow_matrix", 96 },
		{ "reflections[1].box_extents", 144 },
		{ "reflections[0].local_matrix", 80 },
	};
	for (const Member &m : members) {
		GLuint index = GL_INVALID_INDEX;
		// Takes an array of names, here an array of one. An unknown name raises no GL error but
		// yields GL_INVALID_INDEX, hence the check that follows.
		gl.GetUniformIndices(program, 1, &m.name, &index);
		ASSERT_NE(index, GLuint(GL_INVALID_INDEX)) << m.name;
		GLint offset = -1;
		// GL reports offset -1 for a uniform outside any named block, so a member moved out of its
		// block fails the comparison as well.
		gl.GetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
		EXPECT_EQ(offset, m.offset) << m.name;
	}

	// Units counted down from the end; the lightmap and the first GI probe
	// share one.
	const int n = scene.get_max_texture_units();
	struct Unit {
		const char *name;
		int unit;
	};
	// With 16 units, the skeleton is on 15, the radiance map on 14 and the second GI probe on 6.
	// The table has no entry for n - 7.
	const Unit units[] = {
		{ "skeleton_texture", n - 1 },
		{ "radiance_map", n - 2 },
		{ "reflection_atlas", n - 3 },
		{ "directional_shadow", n - 4 },
		{ "shadow_atlas", n - 5 },
		{ "irradiance_map", n - 6 },
		{ "depth_buffer", n - 8 },
		{ "gi_probe1", n - 9 },
		{ "gi_probe2", n - 10 },
	};
	for (const Unit &u : units) {
		const GLint location = gl.GetUniformLocation(program, u.name);
		ASSERT_NE(location, -1) << u.name;
		GLint value = -1;
		// The value of a sampler uniform is the number of the texture unit it reads from, and it
		// is stored per program, so it can be read back without drawing.
		gl.GetUniformiv(program, location, &value);
		EXPECT_EQ(value, u.unit) << u.name;
	}
	scene.finalize();
}

// Compares two lookups of each uniform, by number through the class and by name through GL, in
// five variants. Attributes and uniforms that exist only under certain conditionals then show that
// each mask switched on the code it names.
TEST_F(GLProgramClassesTest, CanvasNumberingBlocksAndAttributesAreTheRenderersLayout) {
	// Each uniform number names its GLSL uniform, and each conditional
	// number switches on the code named after it: a uniform or conditional
	// out of place would set another value or build another variant,
	// silently.
	const GLFunctions &gl = GLLoader::gl;
	// The driver itself never asks for attribute locations (they are fixed).
	const PFNGLGETATTRIBLOCATIONPROC attrib_location = (PFNGLGETATTRIBLOCATIONPROC)GLLoader::get_proc_address("glGetAttribLocation");
	// The pointer is called for every variant below, so the test cannot go on without it.
	ASSERT_NE(attrib_location, nullptr);
	typedef CanvasShaderGLES3 C;
	C canvas;
	canvas.init();
	// Indexed by uniform number, so the order has to follow the enum of the shader class. A
	// uniform added there needs its name inserted here at the same position.
	static const char *const UNIFORMS[C::UNIFORM_MAX] = { "dst_rect", "src_rect", "color_texpixel_size", "modelview_matrix", "extra_matrix",
		"final_modulate", "skeleton_transform", "skeleton_transform_inverse", "screen_pixel_size", "clip_rect_uv", "np_repeat_v", "np_repeat_h",
		"np_draw_center", "np_margins", "use_default_normal" };
	// The two lists are minimums: what they name must be active, and anything else active in the
	// variant is not reported.
	struct Variant {
		uint32_t mask;
		std::vector<const char *> attributes; // active in this variant
		std::vector<int> uniforms; // active in this variant
	};
	const std::vector<Variant> variants = {
		{ BIT(C, USE_TEXTURE_RECT) | BIT(C, USE_NINEPATCH), {}, { C::DST_RECT, C::SRC_RECT, C::COLOR_TEXPIXEL_SIZE, C::CLIP_RECT_UV, C::NP_REPEAT_V, C::NP_REPEAT_H, C::NP_DRAW_CENTER, C::NP_MARGINS } },
		{ BIT(C, USE_SKELETON), { "bone_indices", "bone_weights", "uv_attrib" }, { C::MODELVIEW_MATRIX, C::EXTRA_MATRIX, C::FINAL_MODULATE, C::SKELETON_TRANSFORM, C::SKELETON_TRANSFORM_INVERSE } },
		{ BIT(C, USE_LIGHTING) | BIT(C, USE_ATTRIB_LIGHT_ANGLE), { "light_angle" }, {} },
		{ BIT(C, USE_ATTRIB_LARGE_VERTEX) | BIT(C, USE_ATTRIB_MODULATE), { "translate_attrib", "basis_attrib", "modulate_attrib" }, {} },
		{ BIT(C, USE_INSTANCING) | BIT(C, USE_INSTANCE_CUSTOM), { "instance_xform0", "instance_color" }, {} },
	};
	for (const Variant &v : variants) {
		set_conditionals(canvas, v.mask, C::CONDITIONAL_MAX);
		ASSERT_TRUE(bind_usable(canvas)) << std::hex << v.mask;
		// Fetched again for every variant, as each one is a separate GL program with its own
		// locations.
		const GLuint program = canvas.get_program();
		for (int u = 0; u < C::UNIFORM_MAX; u++) {
			// If the numbers of dst_rect and src_rect were swapped, the class would return the
			// location of one where GL returns that of the other. A uniform this variant does not
			// use passes as -1 on both sides.
			EXPECT_EQ(canvas.get_uniform_location(u), gl.GetUniformLocation(program, UNIFORMS[u])) << UNIFORMS[u];
		}
		for (int u : v.uniforms) {
			// Demands a real location, since the comparison above is also satisfied by two missing
			// ones.
			EXPECT_NE(canvas.get_uniform_location(u), -1) << UNIFORMS[u] << " in 0x" << std::hex << v.mask;
		}
		for (const char *a : v.attributes) {
			// An attribute the linked program does not read has location -1, so finding
			// light_angle, for example, shows that the code reading it was compiled in.
			EXPECT_NE(attrib_location(program, a), -1) << a << " in 0x" << std::hex << v.mask;
		}
		// The pass's block at binding 0, 80 bytes, with the time after the projection.
		const GLuint index = gl.GetUniformBlockIndex(program, "CanvasItemData");
		ASSERT_NE(index, GLuint(GL_INVALID_INDEX));
		GLint value = -1;
		gl.GetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_BINDING, &value);
		EXPECT_EQ(value, 0);
		gl.GetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &value);
		// A 64-byte projection followed by a 4-byte time ends at 68, and rounding the block up to
		// a multiple of 16 gives 80. Either figure passes, so the check does not depend on whether
		// the driver counts the padding.
		EXPECT_GE(value, 68);
		EXPECT_LE(value, 80);
	}
	// Texture-rect mode reads no per-vertex uv.
	set_conditionals(canvas, BIT(C, USE_TEXTURE_RECT), C::CONDITIONAL_MAX);
	ASSERT_TRUE(bind_usable(canvas));
	// The opposite of the checks above: the skeleton variant must have uv_attrib, while this
	// conditional has to take it away.
	EXPECT_EQ(attrib_location(canvas.get_program(), "uv_attrib"), -1);
	canvas.finalize();
	EXPECT_EQ(engine_reports(), 0u);
}

} // namespace QV_TEST_UNIT
