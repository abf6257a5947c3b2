// The scene program's variant build: a lit variant carrying a translated
// spatial material, compiled and linked by the driver (Mesa here) at the
// bind that first asks for it, beside glslang (the front end of
// glslangValidator, Debian glslang-dev) parsing and linking the very same
// two GLSL stages. The first-use row adds the first draw, where llvmpipe
// builds its machine code, so it is the stall a frame sees when a new
// material or light set appears; the cached row is every later bind.
//
// Mesa's shader cache is switched off and every build differs by a define,
// so no iteration is served from a cache. Needs an X display (run under
// Xvfb); the GL rows skip without one.

#include "bench/support/bench_ratio.h"

#include "drivers/gles3/program_classes_gles3.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "drivers/gles3/shader_compiler_gles3.h"
#include "servers/visual/shader_types.h"

#include "bench/support/bench_gl_context.h"
#include <benchmark/benchmark.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

const char *kMaterial = R"(shader_type spatial;
render_mode cull_disabled, diffuse_burley, specular_schlick_ggx;
uniform vec4 tint : hint_color = vec4(1.0);
uniform float roughness_scale = 0.5;
uniform sampler2D albedo_map : hint_albedo;
uniform sampler2D normal_map : hint_normal;
varying vec3 world_pos;

float ripple(vec2 p, float t) {
	return sin(dot(p, vec2(12.9, 78.2)) + t) * 0.5 + 0.5;
}

void vertex() {
	world_pos = (WORLD_MATRIX * vec4(VERTEX, 1.0)).xyz;
	VERTEX.y += ripple(VERTEX.xz, TIME) * 0.05;
}

void fragment() {
	vec4 c = texture(albedo_map, UV);
	ALBEDO = c.rgb * tint.rgb;
	NORMALMAP = texture(normal_map, UV).xyz;
	ROUGHNESS = clamp(ripple(world_pos.xz, TIME) * roughness_scale, 0.05, 1.0);
	METALLIC = 0.2;
	RIM = 0.3;
	if (c.a < 0.1) {
		discard;
	}
}
)";


bool bench_make_context() {
	static bool tried = false, ok = false;
	if (!tried) {
		tried = true;
		// Every build really compiles: nothing comes from Mesa's disk cache.
		setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
		ok = BenchGLContext::get().make_current(3, 3, 64, 64) && RasterizerGLES3::is_viable() == OK;
	}
	return ok;
}

// The translated material, made once.
const ShaderCompilerGLES3::GeneratedCode &bench_material() {
	static ShaderCompilerGLES3::GeneratedCode gen;
	static bool made = false;
	if (!made) {
		if (!ShaderTypes::get_singleton()) {
			memnew(ShaderTypes);
		}
		static ShaderCompilerGLES3 compiler;
		static Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
		ShaderCompilerGLES3::IdentifierActions actions;
		actions.uniforms = &uniforms;
		String code;
		code.parse_utf8(kMaterial);
		made = compiler.compile(RedoruRezize::SHADER_SPATIAL, code, &actions, String(), gen) == OK;
	}
	return gen;
}

typedef SceneShaderGLES3 S;
const uint32_t kLit = (1u << S::USE_LIGHT_DIRECTIONAL) | (1u << S::USE_FORWARD_LIGHTING) | (1u << S::USE_SHADOW) | (1u << S::LIGHT_DIRECTIONAL_SHADOW) | (1u << S::SHADOW_MODE_PCF_5) | (1u << S::USE_RADIANCE_MAP) | (1u << S::USE_MULTIPLE_RENDER_TARGETS);

// A scene program with the renderer's limits and the material selected,
// in the lit variant; p_serial makes its source unlike any earlier one.
std::unique_ptr<SceneShaderGLES3> bench_scene(int p_serial) {
	std::unique_ptr<SceneShaderGLES3> scene(new SceneShaderGLES3);
	scene->init();
	scene->append_define("#define MAX_LIGHT_DATA_STRUCTS 409\n");
	scene->append_define("#define MAX_FORWARD_LIGHTS 8\n");
	scene->append_define("#define MAX_REFLECTION_DATA_STRUCTS 455\n");
	scene->append_define("#define MAX_SKELETON_BONES 1365\n");
	scene->append_define(String("#define BENCH_BUILD ") + itos(p_serial) + "\n");
	const uint32_t id = scene->add_custom_code();
	scene->set_custom_shader_code(id, bench_material().custom_code());
	scene->select_custom_code(id);
	for (int i = 0; i < S::CONDITIONAL_MAX; i++) {
		scene->_set_conditional(i, (kLit >> i) & 1);
	}
	return scene;
}

int bench_serial = 0;

void BM_SceneProgram_Compile(benchmark::State &state) {
	if (!bench_make_context() || bench_material().vertex_code.empty()) {
		state.SkipWithError("no GL context or no material");
		return;
	}
	bool ok = true;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<SceneShaderGLES3> scene = bench_scene(++bench_serial);
		state.ResumeTiming();
		ok = scene->bind() && ok;
		state.PauseTiming();
		scene->finalize();
		scene.reset();
		state.ResumeTiming();
	}
	if (!ok) {
		state.SkipWithError("the variant did not build");
	}
}
BENCHMARK(BM_SceneProgram_Compile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Build plus the first draw of one pixel, waited for.
void BM_SceneProgram_FirstUse(benchmark::State &state) {
	if (!bench_make_context() || bench_material().vertex_code.empty()) {
		state.SkipWithError("no GL context or no material");
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	GLuint vao = 0;
	gl.GenVertexArrays(1, &vao);
	gl.BindVertexArray(vao);
	gl.Viewport(0, 0, 1, 1);
	bool ok = true;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<SceneShaderGLES3> scene = bench_scene(++bench_serial);
		state.ResumeTiming();
		ok = scene->bind() && ok;
		gl.DrawArrays(GL_TRIANGLES, 0, 3);
		gl.Finish();
		state.PauseTiming();
		scene->finalize();
		scene.reset();
		state.ResumeTiming();
	}
	gl.BindVertexArray(0);
	gl.DeleteVertexArrays(1, &vao);
	if (!ok) {
		state.SkipWithError("the variant did not build");
	}
}
BENCHMARK(BM_SceneProgram_FirstUse)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two built variants taken in turn: what a bind costs once cached.
void BM_SceneProgram_CachedBind(benchmark::State &state) {
	if (!bench_make_context() || bench_material().vertex_code.empty()) {
		state.SkipWithError("no GL context or no material");
		return;
	}
	std::unique_ptr<SceneShaderGLES3> scene = bench_scene(++bench_serial);
	scene->bind();
	scene->_set_conditional(S::USE_SKELETON, true);
	scene->bind();
	bool skeleton = false;
	for (auto _ : state) {
		scene->_set_conditional(S::USE_SKELETON, skeleton);
		benchmark::DoNotOptimize(scene->bind());
		skeleton = !skeleton;
	}
	scene->finalize();
}
BENCHMARK(BM_SceneProgram_CachedBind);

// The two stages exactly as GL received them for the lit variant.
struct BenchStages {
	std::string vertex, fragment;
};

const BenchStages &bench_stages() {
	static BenchStages stages;
	if (!stages.vertex.empty() || !bench_make_context()) {
		return stages;
	}
	const GLFunctions &gl = GLLoader::gl;
	std::unique_ptr<SceneShaderGLES3> scene = bench_scene(0);
	if (scene->bind()) {
		GLuint shaders[2] = {};
		GLsizei count = 0;
		gl.GetAttachedShaders(scene->get_program(), 2, &count, shaders);
		for (GLsizei i = 0; i < count; i++) {
			GLint type = 0, length = 0;
			gl.GetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
			gl.GetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
			std::string text(size_t(length), '\0');
			gl.GetShaderSource(shaders[i], length, nullptr, &text[0]);
			text.resize(strlen(text.c_str()));
			(GLenum(type) == GL_VERTEX_SHADER ? stages.vertex : stages.fragment) = text;
		}
	}
	scene->finalize();
	return stages;
}

void BM_Glslang_SceneProgram(benchmark::State &state) {
	const BenchStages &stages = bench_stages();
	if (stages.vertex.empty() || stages.fragment.empty()) {
		state.SkipWithError("no GL context to take the sources from");
		return;
	}
	static const bool initialized = glslang::InitializeProcess();
	(void)initialized;
	const char *vertex = stages.vertex.c_str();
	const char *fragment = stages.fragment.c_str();
	bool ok = true;
	for (auto _ : state) {
		glslang::TShader vs(EShLangVertex), fs(EShLangFragment);
		vs.setStrings(&vertex, 1);
		fs.setStrings(&fragment, 1);
		ok = vs.parse(GetDefaultResources(), 330, false, EShMsgDefault) && ok;
		ok = fs.parse(GetDefaultResources(), 330, false, EShMsgDefault) && ok;
		glslang::TProgram program;
		program.addShader(&vs);
		program.addShader(&fs);
		ok = program.link(EShMsgDefault) && ok;
	}
	if (!ok) {
		state.SkipWithError("glslang refused the program");
	}
}
BENCHMARK(BM_Glslang_SceneProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

QV_BENCH_RATIO("BM_SceneProgram_Compile", "BM_Glslang_SceneProgram");
QV_BENCH_RATIO("BM_SceneProgram_FirstUse", "BM_Glslang_SceneProgram");

} // namespace
