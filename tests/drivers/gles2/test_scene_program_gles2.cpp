// The 2.1 driver's 3D program: every conditional set the 3D renderer binds,
// alone and with the code the compiler generates for spatial materials,
// links on the context and passes glslangValidator.

#include "tests/drivers/gles2/gl2_test_context.h"

#include "servers/visual/shader_types.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

// Builds the 3D program under many sets of conditionals and material code and judges it in two
// ways: by validating the composed shader text, or by drawing one square and comparing the centre
// pixel with a hand-worked value. Tables hold the variants, materials and pixel cases, and two
// fixture helpers, check and draw_centre, carry them through the program. That program keeps its
// conditionals and custom code from case to case, so both helpers clear the conditionals, turn on
// the case's own, select the material code, then bind, and give the code back at the end.
typedef SceneShaderGLES2 SC;

struct SceneVariant {
	// Names the set in failure messages and is also the key by which scene_light_sets finds it, so
	// the two spellings must agree.
	const char *label;
	// Values of SC::Conditionals held as int and cast back when they are switched on. What is not
	// listed is off, apart from bit 0, which the reset loops do not touch.
	std::vector<int> conditionals;
};

// The passes the renderer draws: base, light (by type, shadow mode, split
// count, vertex or fragment lighting), depth, and the vertex inputs. The
// texture-LOD conditionals stay off: a desktop driver defines those names
// itself, and defining them again is an error.
const std::vector<SceneVariant> &scene_variants() {
	// Built once, at the first call, and not changed afterwards, so the references and pointers
	// that the tests take into it stay valid. The 29 entries are chosen combinations, not the full
	// product of the conditionals.
	static const std::vector<SceneVariant> variants = {
		{ "base", { SC::BASE_PASS } },
		{ "base sky", { SC::BASE_PASS, SC::USE_RADIANCE_MAP } },
		{ "base probes", { SC::BASE_PASS, SC::USE_RADIANCE_MAP, SC::USE_REFLECTION_PROBE1, SC::USE_REFLECTION_PROBE2 } },
		{ "base lightmap probes", { SC::BASE_PASS, SC::USE_LIGHTMAP, SC::USE_REFLECTION_PROBE1 } },
		{ "base capture fog", { SC::BASE_PASS, SC::USE_LIGHTMAP_CAPTURE, SC::FOG_DEPTH_ENABLED, SC::FOG_HEIGHT_ENABLED } },
		{ "base shadeless", { SC::BASE_PASS, SC::SHADELESS } },
		{ "base no ambient", { SC::BASE_PASS, SC::AMBIENT_LIGHT_DISABLED } },
		{ "base directional", { SC::BASE_PASS, SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::FOG_DEPTH_ENABLED } },
		{ "omni", { SC::USE_LIGHTING, SC::LIGHT_MODE_OMNI } },
		{ "omni pcf13", { SC::USE_LIGHTING, SC::LIGHT_MODE_OMNI, SC::USE_SHADOW, SC::SHADOW_MODE_PCF_13, SC::FOG_HEIGHT_ENABLED } },
		{ "spot pcf5 rgba", { SC::USE_LIGHTING, SC::LIGHT_MODE_SPOT, SC::USE_SHADOW, SC::SHADOW_MODE_PCF_5, SC::USE_RGBA_SHADOWS } },
		{ "directional 1 split", { SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW } },
		{ "directional 2 splits blend", { SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW, SC::LIGHT_USE_PSSM2, SC::LIGHT_USE_PSSM_BLEND } },
		{ "directional 4 splits blend fog", { SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW, SC::LIGHT_USE_PSSM4, SC::LIGHT_USE_PSSM_BLEND, SC::SHADOW_MODE_PCF_5, SC::FOG_DEPTH_ENABLED } },
		{ "directional 4 splits", { SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW, SC::LIGHT_USE_PSSM4 } },
		{ "vertex omni shadow", { SC::USE_VERTEX_LIGHTING, SC::USE_LIGHTING, SC::LIGHT_MODE_OMNI, SC::USE_SHADOW } },
		{ "vertex spot", { SC::USE_VERTEX_LIGHTING, SC::USE_LIGHTING, SC::LIGHT_MODE_SPOT, SC::USE_SHADOW, SC::FOG_DEPTH_ENABLED } },
		{ "vertex directional 4 splits", { SC::USE_VERTEX_LIGHTING, SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW, SC::LIGHT_USE_PSSM4, SC::LIGHT_USE_PSSM_BLEND, SC::FOG_DEPTH_ENABLED, SC::FOG_HEIGHT_ENABLED } },
		{ "vertex directional 2 splits", { SC::USE_VERTEX_LIGHTING, SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW, SC::LIGHT_USE_PSSM2 } },
		{ "vertex base probes fog", { SC::USE_VERTEX_LIGHTING, SC::BASE_PASS, SC::USE_RADIANCE_MAP, SC::USE_REFLECTION_PROBE1, SC::USE_REFLECTION_PROBE2, SC::FOG_DEPTH_ENABLED } },
		{ "vertex base lightmap probe", { SC::USE_VERTEX_LIGHTING, SC::BASE_PASS, SC::USE_LIGHTMAP, SC::USE_REFLECTION_PROBE2 } },
		{ "depth", { SC::RENDER_DEPTH } },
		{ "depth prepass", { SC::RENDER_DEPTH, SC::USE_DEPTH_PREPASS } },
		{ "depth rgba", { SC::RENDER_DEPTH, SC::USE_RGBA_SHADOWS } },
		{ "depth paraboloid", { SC::RENDER_DEPTH, SC::RENDER_DEPTH_DUAL_PARABOLOID } },
		{ "skeleton texture", { SC::BASE_PASS, SC::USE_SKELETON } },
		{ "skeleton software", { SC::RENDER_DEPTH, SC::USE_SKELETON, SC::USE_SKELETON_SOFTWARE } },
		{ "instancing", { SC::USE_LIGHTING, SC::LIGHT_MODE_OMNI, SC::USE_INSTANCING } },
		{ "shadow to opacity", { SC::BASE_PASS, SC::USE_SHADOW_TO_OPACITY, SC::USE_DEPTH_PREPASS } },
	};
	return variants;
}

struct SceneMaterial {
	const char *label;
	const char *code;
	// True for "inputs" alone, which gives 29 extra builds; the other four materials go with the 4
	// light sets, 16 more. With the 29 builds that have no material, that makes 74 calls of check.
	bool every_variant; // else only with the light sets below
};

// Materials that switch on the program's optional inputs and each light model.
const SceneMaterial scene_materials[] = {
	{ "inputs", "shader_type spatial;\nrender_mode diffuse_burley, specular_schlick_ggx;\n"
				"uniform sampler2D tex : hint_albedo;\nuniform vec4 tint : hint_color;\n"
				"void vertex() { VERTEX += NORMAL * 0.01 + TANGENT * 0.0 + BINORMAL * 0.0; UV = UV * 2.0; UV2 = UV2; COLOR = vec4(1.0); ROUGHNESS = 0.5; }\n"
				"void fragment() { ALBEDO = texture(tex, UV).rgb * tint.rgb * COLOR.rgb; NORMALMAP = vec3(0.5, 0.5, 1.0); NORMALMAP_DEPTH = 0.5; AO = 0.5; AO_LIGHT_AFFECT = 0.5;"
				" ALPHA_SCISSOR = 0.3; ALPHA = 0.9; RIM = 0.5; RIM_TINT = 0.5; CLEARCOAT = 0.2; CLEARCOAT_GLOSS = 0.5; ANISOTROPY = 0.3; ANISOTROPY_FLOW = vec2(0.0, 1.0);"
				" TRANSMISSION = vec3(0.1); EMISSION = vec3(0.1) * UV2.x; METALLIC = 0.2; SPECULAR = 0.4; }\n",
			true },
	{ "oren nayar phong", "shader_type spatial;\nrender_mode diffuse_oren_nayar, specular_phong, world_vertex_coords, shadows_disabled;\n"
						  "void fragment() { ALBEDO = texture(SCREEN_TEXTURE, SCREEN_UV).rgb + texture(DEPTH_TEXTURE, SCREEN_UV).rrr; }\n",
			false },
	{ "toon", "shader_type spatial;\nrender_mode diffuse_toon, specular_toon, skip_vertex_transform;\n"
			  "void vertex() { VERTEX = (MODELVIEW_MATRIX * vec4(VERTEX, 1.0)).xyz; NORMAL = (MODELVIEW_MATRIX * vec4(NORMAL, 0.0)).xyz; POSITION = PROJECTION_MATRIX * vec4(VERTEX, 1.0); UV = INSTANCE_CUSTOM.xy; }\n"
			  "void fragment() { ALBEDO = vec3(UV, 1.0); }\n",
			false },
	{ "light code", "shader_type spatial;\nrender_mode diffuse_lambert_wrap, specular_blinn;\n"
					"void light() { DIFFUSE_LIGHT += LIGHT_COLOR * ATTENUATION * ALBEDO * max(dot(NORMAL, LIGHT), 0.0); SPECULAR_LIGHT += vec3(max(dot(VIEW, NORMAL), 0.0)); }\n",
			false },
	{ "no specular", "shader_type spatial;\nrender_mode specular_disabled, ambient_light_disabled, shadow_to_opacity;\n"
					 "void vertex() { WORLD_MATRIX[3].x += 0.0; PROJECTION_MATRIX[0].x *= 1.0; }\n"
					 "void fragment() { ALBEDO = vec3(fract(TIME)); }\n",
			false },
};

// Labels from scene_variants: omni, directional, vertex-lit spot, and the base pass with probes,
// so that the diffuse and specular modes meet each light type and also a pass without a light.
const char *scene_light_sets[] = { "omni", "directional 4 splits blend fog", "vertex spot", "base probes" };

// One lit pass over the whole window: a square facing the camera at view
// depth 0.5 with identity matrices (so clip = view), read at the centre,
// where the surface point is (0.016, 0.021, -0.5) and N = L = V nearly.
struct ScenePixelCase {
	const char *label;
	std::vector<int> conditionals;
	const char *material; // nullptr: none
	// Sets the uniforms particular to the case. draw_centre calls it after the bind, since
	// glUniform writes to the current program, and calls it without a test, so it must hold a
	// function: an empty std::function would throw.
	std::function<void(SceneShaderGLES2 &)> uniforms;
	Pixel2 expected;
};

class GLES2SceneProgramTest : public GLES2DriverTest {
protected:
	SceneShaderGLES2 program;
	// Set only when this fixture created the singleton itself; null means that it has another
	// owner and TearDown must leave it alone.
	ShaderTypes *types = nullptr;

	void SetUp() override {
		GLES2DriverTest::SetUp();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		program.init();
	}
	void TearDown() override {
		if (types) {
			memdelete(types);
		}
		GLES2DriverTest::TearDown();
	}

	// Compiles a spatial material into custom code of the program (0: none).
	uint32_t material_code(const char *p_code) {
		if (!p_code) {
			// 0 is what set_custom_code takes for no custom code, so callers can pass the result
			// on without a test.
			return 0;
		}
		ShaderCompilerGLES2::GeneratedCode gen;
		if (storage->programs.compiler.compile(RedoruRezize::SHADER_SPATIAL, p_code, &storage->programs.actions_scene, String(), gen) != OK) {
			// A failed compile is recorded as a test failure and then treated as no material,
			// which lets the caller finish its run and its clean-up.
			ADD_FAILURE() << p_code << ": " << (errors->count() ? errors->last() : std::string());
			return 0;
		}
		// The id is made first and the generated pieces are stored under it. The caller owns the
		// id and frees it after deselecting it.
		const uint32_t id = program.create_custom_code();
		program.set_custom_shader_code(id, gen.vertex_code, gen.vertex_globals, gen.fragment_code, gen.light_code, gen.fragment_globals, gen.texture_names, gen.uniform_names, gen.defines);
		return id;
	}

	// Draws the case over the window and reads the centre pixel.
	Pixel2 draw_centre(const ScenePixelCase &p_case) {
		const GLFunctions &gl = GLLoader::gl;
		// Clears bits 1 to 31 so that nothing remains from the last case. Without this a spot case
		// after an omni case would have both light modes switched on.
		for (int bit = 1; bit < 32; bit++) {
			program._set_conditional(bit, false);
		}
		for (int bit : p_case.conditionals) {
			program.set_conditional(SC::Conditionals(bit), true);
		}
		const uint32_t code_id = material_code(p_case.material);
		program.set_custom_code(code_id);
		program.bind();
		EXPECT_TRUE(program.is_ready()) << p_case.label << (errors->count() ? ": " + errors->last() : "");
		// Identity transforms make world, view and clip coordinates the same numbers, so the
		// expected pixels can be worked out from the square's own corners. The case's uniforms
		// come last and can override these.
		program.set_uniform(SC::CAMERA_MATRIX, Transform());
		program.set_uniform(SC::CAMERA_INVERSE_MATRIX, Transform());
		program.set_uniform(SC::PROJECTION_MATRIX, CameraMatrix());
		program.set_uniform(SC::WORLD_TRANSFORM, Transform());
		program.set_uniform(SC::LIGHT_SPECULAR, 1.0f);
		p_case.uniforms(program);

		// Four corners of x, y, z, w in fan order. With z = -0.5 and w = 1 the square lies inside
		// the clip range of -1 to 1.
		const float quad[] = { -1, -1, -0.5f, 1, 1, -1, -0.5f, 1, 1, 1, -0.5f, 1, -1, 1, -0.5f, 1 };
		const int w = GL2TestContext::window_width();
		const int h = GL2TestContext::window_height();
		// With buffer 0 bound, the pointer given to VertexAttribPointer is an address in client
		// memory; with another buffer it would be read as an offset into that buffer. The array
		// must live until DrawArrays has run.
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
		gl.Viewport(0, 0, w, h);
		gl.Disable(GL_DEPTH_TEST);
		gl.Disable(GL_BLEND);
		gl.Disable(GL_CULL_FACE);
		gl.ClearColor(0, 0, 0, 1);
		gl.Clear(GL_COLOR_BUFFER_BIT);
		gl.EnableVertexAttribArray(0);
		gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
		// With no array enabled for attribute 1, all four vertices take this constant value.
		gl.VertexAttrib4f(1, 0, 0, 1, 0); // the normal faces the camera
		gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
		gl.DisableVertexAttribArray(0);
		program.set_custom_code(0);
		if (code_id) {
			program.free_custom_shader(code_id);
		}
		// Row-major index of the centre. In a window of 64 by 48 this is 24 x 64 + 32 = 1568, and
		// that pixel's middle maps to (32.5 / 32 - 1, 24.5 / 24 - 1) = (0.0156, 0.0208), slightly
		// off the axis.
		return read_fbo(0, w, h)[size_t(h / 2) * w + w / 2];
	}

	// Binds the set with the material's generated code (none: nullptr) and
	// checks the build and both composed stages.
	void check(const SceneVariant &p_variant, const SceneMaterial *p_material) {
		std::string label = p_variant.label;
		if (p_material) {
			label += std::string(" / ") + p_material->label;
		}
		const uint32_t code_id = material_code(p_material ? p_material->code : nullptr);
		for (int bit = 1; bit < 32; bit++) {
			program._set_conditional(bit, false);
		}
		for (int bit : p_variant.conditionals) {
			program.set_conditional(SC::Conditionals(bit), true);
		}
		program.set_custom_code(code_id);
		// Cleared after the material's compile and before the bind, so the message shown with a
		// failed build comes from that build.
		errors->clear();
		program.bind();
		const ShaderGLES2::Version *v = program.get_current_version();
		EXPECT_TRUE(v && v->ok) << label << (errors->count() ? ": " + errors->last() : "");
		// The validator returns its complaints as text, so an empty string means that the stage
		// passed. compose_source follows the selected conditionals and code, which is why this
		// runs before the code is deselected.
		EXPECT_EQ(gl2_validate_glsl(program.compose_source(false), false), "") << label << " vertex";
		EXPECT_EQ(gl2_validate_glsl(program.compose_source(true), true), "") << label << " fragment";
		// The same text as GLSL ES 1.00, the dialect of the other branch.
		for (bool fragment : { false, true }) {
			const String es = program.compose_source(fragment).replace("#version 120\n#define USE_GLES_OVER_GL\n", "#version 100\n");
			// Proves that the replacement happened: replace leaves the text alone when the header
			// does not match, and the desktop text would then be validated again under the ES
			// label.
			ASSERT_TRUE(es.begins_with("#version 100\n")) << label;
			EXPECT_EQ(gl2_validate_glsl(es, fragment), "") << label << (fragment ? " ES fragment" : " ES vertex");
		}
		if (code_id) {
			program.set_custom_code(0);
			program.free_custom_shader(code_id);
		}
	}
};

TEST_F(GLES2SceneProgramTest, EveryVariantLinksAndValidates) {
	GL2_TEST_REQUIRE_GLSLANG();
	for (const SceneVariant &variant : scene_variants()) {
		check(variant, nullptr);
		for (const SceneMaterial &material : scene_materials) {
			if (material.every_variant) {
				check(variant, &material);
			}
		}
	}
	for (const char *set : scene_light_sets) {
		// Looked up by label; the pointer leads into the static table. A label that matches
		// nothing leaves it null and stops the test at the assertion.
		const SceneVariant *variant = nullptr;
		for (const SceneVariant &v : scene_variants()) {
			if (std::string(v.label) == set) {
				variant = &v;
			}
		}
		ASSERT_TRUE(variant) << set;
		for (const SceneMaterial &material : scene_materials) {
			if (!material.every_variant) {
				check(*variant, &material);
			}
		}
	}
	GLLoader::gl.UseProgram(0);
}

TEST_F(GLES2SceneProgramTest, LightingValuesAtTheCentre) {
	const float pi = float(Math_PI);
	const char *lambert = "shader_type spatial;\nrender_mode specular_disabled;\n";
	// The light sits at the camera, 0.5007 from the surface point. With range 1 the pixel is
	// 0.4993 x 255 = 127; with range 0.5 the distance is 1.0014 of the range and the light adds
	// nothing.
	auto omni = [pi](float p_range) {
		return [pi, p_range](SceneShaderGLES2 &p) {
			p.set_uniform(SC::LIGHT_COLOR, Color(pi, pi, pi, 1)); // Lambert divides by pi
			p.set_uniform(SC::LIGHT_POSITION, Vector3(0, 0, 0));
			// In the vertex-lit case each corner is sqrt(1 + 1 + 0.25) = 1.5 away, 0.375 of range
			// 4, which gives 0.625 x 1/3 x 255 = 53. The corners are equal, so interpolation keeps
			// that value at the centre.
			p.set_uniform(SC::LIGHT_RANGE, p_range);
			p.set_uniform(SC::LIGHT_ATTENUATION, 1.0f);
		};
	};
	auto spot = [pi](float p_cutoff) {
		return [pi, p_cutoff](SceneShaderGLES2 &p) {
			p.set_uniform(SC::LIGHT_COLOR, Color(pi, pi, pi, 1));
			p.set_uniform(SC::LIGHT_POSITION, Vector3(0, 0, 0));
			p.set_uniform(SC::LIGHT_DIRECTION, Vector3(0, 0, -1));
			p.set_uniform(SC::LIGHT_RANGE, 1.0f);
			p.set_uniform(SC::LIGHT_ATTENUATION, 1.0f);
			// Takes the cosine of the cone's half angle, so a larger value is a narrower cone: 0.9
			// lets the centre's 0.9986 in, 0.9999 shuts it out. Inside, the rim term takes a
			// little away: 0.4993 x (1 - 0.0136) x 255 = 126.
			p.set_uniform(SC::LIGHT_SPOT_ANGLE, p_cutoff);
			p.set_uniform(SC::LIGHT_SPOT_ATTENUATION, 1.0f);
		};
	};
	// Ambient light alone: 0.2, 0.4 and 0.6 times 255 give 51, 102, 153. The black background
	// keeps the sky's reflection from adding to them.
	auto ambient = [](SceneShaderGLES2 &p) {
		p.set_uniform(SC::AMBIENT_COLOR, Color(0.2f, 0.4f, 0.6f, 1));
		p.set_uniform(SC::AMBIENT_ENERGY, 1.0f);
		p.set_uniform(SC::BG_COLOR, Color(0, 0, 0, 1));
		p.set_uniform(SC::BG_ENERGY, 1.0f);
	};
	const std::vector<ScenePixelCase> cases = {
		{ "shadeless albedo, no fog", { SC::BASE_PASS, SC::SHADELESS, SC::FOG_DEPTH_ENABLED }, "shader_type spatial;\nvoid fragment() { ALBEDO = vec3(0.25, 0.5, 0.75); }\n", [](SceneShaderGLES2 &p) {
			 // Red fog would show in the pixel. The expected 64, 128, 191 is the plain albedo
			 // times 255, so a shadeless pass must ignore the fog conditional.
			 p.set_uniform(SC::FOG_COLOR_BASE, Color(1, 0, 0, 1));
		 },
				{ 64, 128, 191, 255 } },
		{ "ambient times albedo", { SC::BASE_PASS }, nullptr, ambient, { 51, 102, 153, 255 } },
		// Twelve equal capture colours: the weighted mean is that colour.
		{ "lightmap capture replaces the ambient", { SC::BASE_PASS, SC::USE_LIGHTMAP_CAPTURE }, nullptr, [ambient](SceneShaderGLES2 &p) {
			 ambient(p);
			 std::vector<float> captures;
			 for (int i = 0; i < 12; i++) {
				 captures.insert(captures.end(), { 0.5f, 0.25f, 0.0f, 1.0f });
			 }
			 // The count is in vec4 units: 12 vectors, 48 floats. The call copies them, so the
			 // vector may die with the lambda.
			 GLLoader::gl.Uniform4fv(p.get_uniform(SC::LIGHTMAP_CAPTURES), 12, captures.data());
			 p.set_uniform(SC::LIGHTMAP_CAPTURE_SKY, false);
		 },
				{ 128, 64, 0, 255 } },
		{ "ambient disabled leaves emission", { SC::BASE_PASS }, "shader_type spatial;\nrender_mode ambient_light_disabled;\nvoid fragment() { EMISSION = vec3(0.0, 0.5, 0.0); }\n", ambient, { 0, 128, 0, 255 } },
		{ "depth fog replaces the colour", { SC::BASE_PASS, SC::FOG_DEPTH_ENABLED }, nullptr, [ambient](SceneShaderGLES2 &p) {
			 ambient(p);
			 p.set_uniform(SC::FOG_COLOR_BASE, Color(1, 0, 0, 1));
			 p.set_uniform(SC::FOG_DEPTH_BEGIN, 0.0f);
			 // The centre's view depth of 0.5 is twice the maximum distance, so the fog amount is
			 // at its limit of 1 and the pixel is pure fog colour.
			 p.set_uniform(SC::FOG_MAX_DISTANCE, 0.25f);
			 p.set_uniform(SC::FOG_DEPTH_CURVE, 1.0f);
			 p.set_uniform(SC::FOG_TRANSMIT_ENABLED, false);
		 },
				{ 255, 0, 0, 255 } },
		// d = 0.5007 of the range: (1 - d)^1 = 0.4993.
		{ "omni inside its range", { SC::USE_LIGHTING, SC::LIGHT_MODE_OMNI }, lambert, omni(1.0f), { 127, 127, 127, 255 } },
		{ "omni at its range", { SC::USE_LIGHTING, SC::LIGHT_MODE_OMNI }, lambert, omni(0.5f), { 0, 0, 0, 255 } },
		// Lit at the corners only, (+-1, +-1, -0.5): d = 0.375, N.L = 1/3.
		{ "omni vertex lit", { SC::USE_LIGHTING, SC::LIGHT_MODE_OMNI, SC::USE_VERTEX_LIGHTING }, lambert, omni(4.0f), { 53, 53, 53, 255 } },
		// Cone cosine 0.9986 against a cutoff of 0.9: rim 0.0136.
		{ "spot inside its cone", { SC::USE_LIGHTING, SC::LIGHT_MODE_SPOT }, lambert, spot(0.9f), { 126, 126, 126, 255 } },
		{ "spot outside its cone", { SC::USE_LIGHTING, SC::LIGHT_MODE_SPOT }, lambert, spot(0.9999f), { 0, 0, 0, 255 } },
		{ "directional, metallic keeps only specular", { SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL }, "shader_type spatial;\nrender_mode specular_disabled;\nvoid fragment() { METALLIC = 1.0; }\n", [pi](SceneShaderGLES2 &p) {
			 // Full metal has no diffuse part and the material disables specular, so even this
			 // bright light leaves black.
			 p.set_uniform(SC::LIGHT_COLOR, Color(pi, pi, pi, 1));
			 // The direction the light travels: along -z it meets the surface, whose normal is +z,
			 // head on, and N.L is 1.
			 p.set_uniform(SC::LIGHT_DIRECTION, Vector3(0, 0, -1));
		 },
				{ 0, 0, 0, 255 } },
		{ "directional Lambert", { SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL }, lambert, [pi](SceneShaderGLES2 &p) {
			 p.set_uniform(SC::LIGHT_COLOR, Color(0.5f * pi, 0.25f * pi, pi, 1));
			 p.set_uniform(SC::LIGHT_DIRECTION, Vector3(0, 0, -1));
		 },
				{ 128, 64, 255, 255 } },
	};

	for (const ScenePixelCase &c : cases) {
		EXPECT_TRUE(pixel2_near(draw_centre(c), c.expected)) << c.label;
	}

	// A depth pass without depth textures packs the depth (z / w + 1) / 2
	// into four 8-bit channels that the shadow lookups read back.
	const Pixel2 packed = draw_centre({ "packed depth", { SC::RENDER_DEPTH, SC::USE_RGBA_SHADOWS }, nullptr, [](SceneShaderGLES2 &p) {
										   p.set_uniform(SC::LIGHT_BIAS, 0.0f);
										   p.set_uniform(SC::LIGHT_NORMAL_BIAS, 0.0f);
									   },
			{} });
	// Alpha is the coarsest digit; blue, green and red each refine the one before by a further
	// 1/255. Alpha alone fixes the depth to about the tolerance used below.
	const double depth = packed.r / 255.0 / (255.0 * 255.0 * 255.0) + packed.g / 255.0 / (255.0 * 255.0) + packed.b / 255.0 / 255.0 + packed.a / 255.0;
	// z = -0.5 and w = 1 give (-0.5 + 1) / 2 = 0.25. A pixel left at the clear colour, alpha 255
	// and the rest 0, would decode to 1.
	EXPECT_NEAR(depth, 0.25, 1.0 / 255.0);
	GLLoader::gl.UseProgram(0);
}

// Shadows read from a map bound where the program samples it: every texel
// at depth 0 (all in shadow) or 1 (all lit). The shadow matrix moves the
// centre to shadow depth 0.5; the view depth there is 0.5.
TEST_F(GLES2SceneProgramTest, ShadowsAndSplitsAtTheCentre) {
	const GLFunctions &gl = GLLoader::gl;
	const float pi = float(Math_PI);
	const char *lambert = "shader_type spatial;\nrender_mode specular_disabled;\n";
	GLuint maps[2] = {};
	gl.GenTextures(2, maps);
	for (int i = 0; i < 2; i++) {
		// 4 x 4 texels of 4 bytes, 64 in all. As the texels of a map are equal, it does not matter
		// which ones a filter with several taps reads, nor that lookups past the edge wrap round.
		const std::vector<uint8_t> texels(4 * 4 * 4, uint8_t(i * 255));
		gl.BindTexture(GL_TEXTURE_2D, maps[i]);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
		// The default minifying filter expects mipmaps, and a texture with level 0 alone would
		// then count as incomplete and not return its texels.
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	}
	GLint units = 0;
	// The program's samplers sit at units counted down from this limit: the shadow map goes to
	// units - 3, which is 29 where the limit is 32.
	gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);

	const Transform to_half(Basis(), Vector3(0, 0, 1));
	// The Plane is just a carrier for four floats, the view depths at which the splits end. The
	// centre, at 0.5, falls in the third split of (0.1, 0.2, 1, 2). When one split ends at 0.25
	// the centre lies past it, and there the surface is lit even over the dark map.
	auto sun = [pi, to_half](const Plane &p_offsets, const Color &p_shadow) {
		return [pi, to_half, p_offsets, p_shadow](SceneShaderGLES2 &p) {
			p.set_uniform(SC::LIGHT_COLOR, Color(pi, pi, pi, 1));
			p.set_uniform(SC::LIGHT_DIRECTION, Vector3(0, 0, -1));
			p.set_uniform(SC::SHADOW_COLOR, p_shadow);
			p.set_uniform(SC::SHADOW_PIXEL_SIZE, Vector2(0.25f, 0.25f));
			p.set_uniform(SC::LIGHT_SPLIT_OFFSETS, p_offsets.normal.x, p_offsets.normal.y, p_offsets.normal.z, p_offsets.d);
			// The splits share one matrix, so the depth compared is 0.5 whichever split is chosen,
			// and the offsets alone decide between shadow and light.
			const SC::Uniforms matrices[] = { SC::LIGHT_SHADOW_MATRIX, SC::LIGHT_SHADOW_MATRIX2, SC::LIGHT_SHADOW_MATRIX3, SC::LIGHT_SHADOW_MATRIX4 };
			for (SC::Uniforms m : matrices) {
				p.set_uniform(m, to_half);
			}
		};
	};
	auto positional = [pi, to_half](SceneShaderGLES2 &p) {
		p.set_uniform(SC::LIGHT_COLOR, Color(pi, pi, pi, 1));
		p.set_uniform(SC::LIGHT_POSITION, Vector3(0, 0, 0));
		p.set_uniform(SC::LIGHT_DIRECTION, Vector3(0, 0, -1));
		p.set_uniform(SC::LIGHT_RANGE, 4.0f);
		p.set_uniform(SC::LIGHT_ATTENUATION, 1.0f);
		p.set_uniform(SC::LIGHT_SPOT_ANGLE, 0.5f);
		p.set_uniform(SC::LIGHT_SPOT_ATTENUATION, 1.0f);
		p.set_uniform(SC::SHADOW_COLOR, Color(0, 0, 0, 1));
		p.set_uniform(SC::SHADOW_PIXEL_SIZE, Vector2(0.25f, 0.25f));
		p.set_uniform(SC::LIGHT_CLAMP, 0.0f, 0.0f, 1.0f, 0.5f);
		p.set_uniform(SC::LIGHT_SHADOW_MATRIX, Transform()); // omni: view space is light space
	};
	auto spot = [positional, to_half](SceneShaderGLES2 &p) {
		// The common values go in first and the matrix is then written again; in the other order
		// the identity would win and the depth would be -0.5.
		positional(p);
		p.set_uniform(SC::LIGHT_SHADOW_MATRIX, to_half);
	};
	const Color black(0, 0, 0, 1);
	const Plane near_end(1, 2, 3, 4); // the centre lies in split 1
	const Plane past_end(0.1f, 0.2f, 0.3f, 0.4f); // beyond every split
	typedef std::vector<int> Conditionals;
	const Conditionals sun1 = { SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW };
	const Conditionals sun4 = { SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW, SC::LIGHT_USE_PSSM4, SC::LIGHT_USE_PSSM_BLEND };
	struct Case {
		ScenePixelCase draw;
		int map; // 0 shadowed, 1 lit
	};
	// Omni at the centre: d = 0.125 of the range, attenuation 0.875.
	const std::vector<Case> cases = {
		{ { "one split, inside", sun1, lambert, sun(near_end, black), { 0, 0, 0, 255 } }, 0 },
		{ { "one split, past its end", sun1, lambert, sun(Plane(0.25f, 0, 0, 1), black), { 255, 255, 255, 255 } }, 0 },
		{ { "shadow colour", sun1, lambert, sun(near_end, Color(0.5f, 0.25f, 0, 1)), { 128, 64, 0, 255 } }, 0 },
		{ { "four splits, past the last", sun4, lambert, sun(past_end, black), { 255, 255, 255, 255 } }, 0 },
		{ { "four splits, in the third", sun4, lambert, sun(Plane(0.1f, 0.2f, 1, 2), black), { 0, 0, 0, 255 } }, 0 },
		{ { "two splits, past the last", { SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW, SC::LIGHT_USE_PSSM2 }, lambert, sun(past_end, black), { 255, 255, 255, 255 } }, 0 },
		{ { "pcf13 over a lit map", { SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW, SC::SHADOW_MODE_PCF_13 }, lambert, sun(near_end, black), { 255, 255, 255, 255 } }, 1 },
		{ { "pcf5 over a dark map", { SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW, SC::SHADOW_MODE_PCF_5 }, lambert, sun(near_end, black), { 0, 0, 0, 255 } }, 0 },
		{ { "vertex lit, shadowed per fragment", { SC::USE_VERTEX_LIGHTING, SC::USE_LIGHTING, SC::LIGHT_MODE_DIRECTIONAL, SC::USE_SHADOW, SC::LIGHT_USE_PSSM4 }, lambert, sun(near_end, black), { 0, 0, 0, 255 } }, 0 },
		{ { "shadows disabled by the material", sun1, "shader_type spatial;\nrender_mode specular_disabled, shadows_disabled;\n", sun(near_end, black), { 255, 255, 255, 255 } }, 0 },
		{ { "omni over a dark map", { SC::USE_LIGHTING, SC::LIGHT_MODE_OMNI, SC::USE_SHADOW }, lambert, positional, { 0, 0, 0, 255 } }, 0 },
		{ { "omni over a lit map", { SC::USE_LIGHTING, SC::LIGHT_MODE_OMNI, SC::USE_SHADOW }, lambert, positional, { 223, 223, 223, 255 } }, 1 },
		{ { "spot over a dark map", { SC::USE_LIGHTING, SC::LIGHT_MODE_SPOT, SC::USE_SHADOW }, lambert, spot, { 0, 0, 0, 255 } }, 0 },
	};
	for (const Case &c : cases) {
		// draw_centre binds no textures, so the map goes in before it. Unit 0 is made active again
		// at once, which keeps later texture calls from replacing the map.
		gl.ActiveTexture(GL_TEXTURE0 + units - 3);
		gl.BindTexture(GL_TEXTURE_2D, maps[c.map]);
		gl.ActiveTexture(GL_TEXTURE0);
		EXPECT_TRUE(pixel2_near(draw_centre(c.draw), c.draw.expected)) << c.draw.label;
	}
	gl.ActiveTexture(GL_TEXTURE0 + units - 3);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.ActiveTexture(GL_TEXTURE0);
	gl.DeleteTextures(2, maps);
	gl.UseProgram(0);
}

// Reflection probes of one colour: inside its box a probe replaces the
// ambient light (and the sky reflection); outside it adds nothing.
TEST_F(GLES2SceneProgramTest, ProbesAtTheCentre) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint cube = 0;
	gl.GenTextures(1, &cube);
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube);
	const uint8_t green[4] = { 0, 204, 0, 255 };
	// A cube map is complete only with all six faces of the same size; the face targets are
	// consecutive values.
	for (int face = 0; face < 6; face++) {
		gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
	}
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
	GLint units = 0;
	gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
	// Both probes read the same cube, so where they overlap the blend of two equal colours must
	// equal one probe alone.
	for (int unit : { units - 5, units - 6 }) {
		gl.ActiveTexture(GL_TEXTURE0 + unit);
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube);
	}
	gl.ActiveTexture(GL_TEXTURE0);

	// The extents decide inside or outside: the centre, 0.5 deep, is inside a box of 1 and outside
	// one of 0.1. The vertex-lit case uses 4 so that the square's corners, at 1, are inside too
	// and not on the box's face.
	auto probes = [](float p_extents, const Color &p_bg) {
		return [p_extents, p_bg](SceneShaderGLES2 &p) {
			p.set_uniform(SC::AMBIENT_COLOR, Color(0.2f, 0.4f, 0.6f, 1));
			p.set_uniform(SC::AMBIENT_ENERGY, 1.0f);
			p.set_uniform(SC::BG_COLOR, p_bg);
			p.set_uniform(SC::BG_ENERGY, 1.0f);
			const SC::Uniforms matrices[] = { SC::REFPROBE1_LOCAL_MATRIX, SC::REFPROBE2_LOCAL_MATRIX };
			const SC::Uniforms extents[] = { SC::REFPROBE1_BOX_EXTENTS, SC::REFPROBE2_BOX_EXTENTS };
			const SC::Uniforms intensities[] = { SC::REFPROBE1_INTENSITY, SC::REFPROBE2_INTENSITY };
			const SC::Uniforms ambients[] = { SC::REFPROBE1_AMBIENT, SC::REFPROBE2_AMBIENT };
			for (int i = 0; i < 2; i++) {
				p.set_uniform(matrices[i], Transform());
				p.set_uniform(extents[i], Vector3(p_extents, p_extents, p_extents));
				p.set_uniform(intensities[i], 1.0f);
				p.set_uniform(ambients[i], Color(0, 0, 0, 1)); // the probe's own lookup only
			}
		};
	};
	// At roughness 1 the environment term scales reflections by 0.0157
	// (f0 = 0.04): green 0.8 + 0.8 x 0.0157, or the ambient plus the white
	// sky's 0.0157.
	const std::vector<ScenePixelCase> cases = {
		{ "inside probe 1", { SC::BASE_PASS, SC::USE_REFLECTION_PROBE1 }, nullptr, probes(1.0f, Color(0, 0, 0, 1)), { 0, 207, 0, 255 } },
		{ "inside both probes", { SC::BASE_PASS, SC::USE_REFLECTION_PROBE1, SC::USE_REFLECTION_PROBE2 }, nullptr, probes(1.0f, Color(0, 0, 0, 1)), { 0, 207, 0, 255 } },
		{ "outside both probes", { SC::BASE_PASS, SC::USE_REFLECTION_PROBE1, SC::USE_REFLECTION_PROBE2 }, nullptr, probes(0.1f, Color(1, 1, 1, 1)), { 55, 106, 157, 255 } },
		{ "vertex lit, inside probe 1", { SC::BASE_PASS, SC::USE_VERTEX_LIGHTING, SC::USE_REFLECTION_PROBE1 }, nullptr, probes(4.0f, Color(0, 0, 0, 1)), { 0, 207, 0, 255 } },
	};
	// In 8 bits the inside cases are 0.8126 x 255 = 207. The outside case is 0.2157, 0.4157 and
	// 0.6157 times 255: 55, 106, 157.
	for (const ScenePixelCase &c : cases) {
		EXPECT_TRUE(pixel2_near(draw_centre(c), c.expected)) << c.label;
	}
	for (int unit : { units - 5, units - 6 }) {
		gl.ActiveTexture(GL_TEXTURE0 + unit);
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
	}
	gl.ActiveTexture(GL_TEXTURE0);
	gl.DeleteTextures(1, &cube);
	gl.UseProgram(0);
}

} // namespace QV_TEST_UNIT
