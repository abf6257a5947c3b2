// The 3.3 driver's first bind of a program variant (compose the stages from
// their pieces, compile both, link, look up the uniforms, set the samplers)
// beside glslangValidator compiling and linking the very same two sources
// from files, a process per run as a build step would. Three programs:
//  - the scene program, lit (directional light with PCF shadows, forward
//    lights, radiance map, several render targets) with a spatial
//    material's translated code spliced in;
//  - the canvas program, textured rect lit with PCF shadows;
//  - the particles program with a particles material's process code.
// The sources given to glslangValidator are read back from the driver's
// own GL shader objects, so both sides compile exactly the same text.
// Every row is real time; Mesa's shader cache is off, so every first bind
// compiles.
//
// Needs an X display (scripts/bench.sh under Xvfb); rows skip without one.

#include "bench/support/bench_ratio.h"

#include "drivers/gles3/program_classes_gles3.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "drivers/gles3/shader_compiler_gles3.h"
#include "servers/visual/shader_types.h"

#include "bench/support/bench_gl_context.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const char *GP3_SPATIAL = R"(shader_type spatial;
render_mode diffuse_burley, specular_schlick_ggx;
uniform vec4 tint : hint_color = vec4(1.0);
uniform float roughness_scale = 0.5;
uniform sampler2D albedo_map : hint_albedo;
varying vec3 world_pos;

void vertex() {
	world_pos = (WORLD_MATRIX * vec4(VERTEX, 1.0)).xyz;
	VERTEX.y += sin(VERTEX.x * 4.0 + TIME) * 0.05;
}

void fragment() {
	vec4 c = texture(albedo_map, UV);
	ALBEDO = c.rgb * tint.rgb;
	ROUGHNESS = clamp(fract(world_pos.x) * roughness_scale, 0.05, 1.0);
	METALLIC = 0.2;
}
)";

const char *GP3_PARTICLES = R"(shader_type particles;
uniform float spread = 0.4;
uniform vec3 gravity = vec3(0.0, -9.8, 0.0);

void vertex() {
	if (RESTART) {
		float a = float(INDEX) * 2.399;
		VELOCITY = vec3(cos(a) * spread, 4.0, sin(a) * spread);
		TRANSFORM = EMISSION_TRANSFORM;
		COLOR = vec4(1.0, 0.8, 0.4, 1.0);
	} else {
		VELOCITY += gravity * DELTA;
		TRANSFORM[3].xyz += VELOCITY * DELTA;
		COLOR.a = 1.0 - clamp(LIFETIME, 0.0, 1.0);
	}
}
)";

bool gp3_make_context() {
	static bool tried = false, ok = false;
	if (!tried) {
		tried = true;
		// Every build really compiles: nothing comes from Mesa's disk cache.
		setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
		ok = BenchGLContext::get().make_current(3, 3, 64, 64) && RasterizerGLES3::is_viable() == OK;
	}
	return ok;
}

// A material's translated code; empty texts when it did not translate.
ShaderGLES3::CustomCode gp3_translate(RedoruRezize::ShaderMode p_mode, const char *p_code) {
	if (!ShaderTypes::get_singleton()) {
		memnew(ShaderTypes);
	}
	static ShaderCompilerGLES3 compiler;
	Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
	ShaderCompilerGLES3::IdentifierActions actions;
	actions.uniforms = &uniforms;
	String code;
	code.parse_utf8(p_code);
	ShaderCompilerGLES3::GeneratedCode gen;
	if (compiler.compile(p_mode, code, &actions, String(), gen) != OK) {
		return ShaderGLES3::CustomCode();
	}
	return gen.custom_code();
}

const ShaderGLES3::CustomCode &gp3_spatial_code() {
	static const ShaderGLES3::CustomCode code = gp3_translate(RedoruRezize::SHADER_SPATIAL, GP3_SPATIAL);
	return code;
}

const ShaderGLES3::CustomCode &gp3_particles_code() {
	static const ShaderGLES3::CustomCode code = gp3_translate(RedoruRezize::SHADER_PARTICLES, GP3_PARTICLES);
	return code;
}

// The variant a row builds: the program is made and set up, not yet bound.
typedef std::unique_ptr<ShaderGLES3> (*GP3Make)();

void gp3_set(ShaderGLES3 &r_program, std::initializer_list<int> p_on) {
	for (int c : p_on) {
		r_program._set_conditional(c, true);
	}
}

void gp3_select(ShaderGLES3 &r_program, const ShaderGLES3::CustomCode &p_code) {
	const uint32_t id = r_program.add_custom_code();
	r_program.set_custom_shader_code(id, p_code);
	r_program.select_custom_code(id);
}

std::unique_ptr<ShaderGLES3> gp3_scene() {
	typedef SceneShaderGLES3 S;
	std::unique_ptr<ShaderGLES3> p(new S);
	p->init();
	// The limits the 3D renderer sets on llvmpipe's uniform block size.
	p->append_define("#define MAX_LIGHT_DATA_STRUCTS 409\n");
	p->append_define("#define MAX_FORWARD_LIGHTS 8\n");
	p->append_define("#define MAX_REFLECTION_DATA_STRUCTS 455\n");
	p->append_define("#define MAX_SKELETON_BONES 1365\n");
	gp3_select(*p, gp3_spatial_code());
	gp3_set(*p, { S::USE_LIGHT_DIRECTIONAL, S::USE_FORWARD_LIGHTING, S::USE_SHADOW, S::LIGHT_DIRECTIONAL_SHADOW, S::SHADOW_MODE_PCF_5, S::USE_RADIANCE_MAP, S::USE_MULTIPLE_RENDER_TARGETS });
	return p;
}

std::unique_ptr<ShaderGLES3> gp3_canvas() {
	typedef CanvasShaderGLES3 C;
	std::unique_ptr<ShaderGLES3> p(new C);
	p->init();
	gp3_set(*p, { C::USE_TEXTURE_RECT, C::USE_LIGHTING, C::USE_SHADOWS, C::SHADOW_FILTER_PCF5 });
	return p;
}

std::unique_ptr<ShaderGLES3> gp3_particles() {
	std::unique_ptr<ShaderGLES3> p(new ParticlesShaderGLES3);
	p->init();
	gp3_select(*p, gp3_particles_code());
	return p;
}

// Why a row cannot run, or null; p_code is the material it splices in, if any.
const char *gp3_ready(const ShaderGLES3::CustomCode *p_code) {
	if (!gp3_make_context()) {
		return "no X display with OpenGL 3.3";
	}
	if (p_code && p_code->vertex.empty()) {
		return "the material did not translate";
	}
	return nullptr;
}

void gp3_first_bind(benchmark::State &state, GP3Make p_make, const ShaderGLES3::CustomCode *p_code) {
	if (const char *why = gp3_ready(p_code)) {
		state.SkipWithError(why);
		return;
	}
	bool ok = true;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<ShaderGLES3> program = p_make();
		state.ResumeTiming();
		ok = program->bind() && ok;
		state.PauseTiming();
		program->unbind();
		program->finalize();
		program.reset();
		state.ResumeTiming();
	}
	if (!ok) {
		state.SkipWithError("the variant did not build");
	}
}

// The two stages of the variant exactly as GL received them, written to
// <p_base>.vert and <p_base>.frag.
bool gp3_write_stages(GP3Make p_make, const std::string &p_base) {
	const GLFunctions &gl = GLLoader::gl;
	std::unique_ptr<ShaderGLES3> program = p_make();
	int written = 0;
	if (program->bind()) {
		GLuint shaders[2] = {};
		GLsizei count = 0;
		gl.GetAttachedShaders(program->get_program(), 2, &count, shaders);
		for (GLsizei i = 0; i < count; i++) {
			GLint type = 0, length = 0;
			gl.GetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
			gl.GetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
			std::string text(size_t(length), '\0');
			gl.GetShaderSource(shaders[i], length, nullptr, &text[0]);
			text.resize(strlen(text.c_str()));
			FILE *f = fopen((p_base + (GLenum(type) == GL_VERTEX_SHADER ? ".vert" : ".frag")).c_str(), "wb");
			if (f) {
				written += fwrite(text.data(), 1, text.size(), f) == text.size();
				fclose(f);
			}
		}
	}
	program->unbind();
	program->finalize();
	return written == 2;
}

void gp3_glslang(benchmark::State &state, GP3Make p_make, const ShaderGLES3::CustomCode *p_code, const char *p_name) {
	if (const char *why = gp3_ready(p_code)) {
		state.SkipWithError(why);
		return;
	}
	if (system("glslangValidator --version > /dev/null 2>&1") != 0) {
		state.SkipWithError("no glslangValidator");
		return;
	}
	const std::string base = std::string("/tmp/qv_gles3_bench_") + p_name;
	if (!gp3_write_stages(p_make, base)) {
		state.SkipWithError("the variant did not build");
		return;
	}
	// -l links the two stages, as the driver does.
	const std::string command = "glslangValidator -l " + base + ".vert " + base + ".frag > /dev/null 2>&1";
	if (system(command.c_str()) != 0) {
		state.SkipWithError("glslangValidator refused the sources");
	} else {
		for (auto _ : state) {
			const int status = system(command.c_str());
			benchmark::DoNotOptimize(status);
		}
	}
	remove((base + ".vert").c_str());
	remove((base + ".frag").c_str());
}

void BM_GLES3_Scene_FirstBind(benchmark::State &state) { gp3_first_bind(state, gp3_scene, &gp3_spatial_code()); }
void BM_GLES3_Canvas_FirstBind(benchmark::State &state) { gp3_first_bind(state, gp3_canvas, nullptr); }
void BM_GLES3_Particles_FirstBind(benchmark::State &state) { gp3_first_bind(state, gp3_particles, &gp3_particles_code()); }
void BM_Glslang_Scene(benchmark::State &state) { gp3_glslang(state, gp3_scene, &gp3_spatial_code(), "scene"); }
void BM_Glslang_Canvas(benchmark::State &state) { gp3_glslang(state, gp3_canvas, nullptr, "canvas"); }
void BM_Glslang_Particles(benchmark::State &state) { gp3_glslang(state, gp3_particles, &gp3_particles_code(), "particles"); }

BENCHMARK(BM_GLES3_Scene_FirstBind)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Glslang_Scene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GLES3_Canvas_FirstBind)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Glslang_Canvas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GLES3_Particles_FirstBind)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Glslang_Particles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

QV_BENCH_RATIO("BM_GLES3_Scene_FirstBind", "BM_Glslang_Scene");
QV_BENCH_RATIO("BM_GLES3_Canvas_FirstBind", "BM_Glslang_Canvas");
QV_BENCH_RATIO("BM_GLES3_Particles_FirstBind", "BM_Glslang_Particles");
