// The first-use stall: a program variant is compiled the first time a frame
// draws with it and is cached from then on. A small lit 3D scene (40 boxes
// at 320×180 under an omni and a spot light) is drawn; each iteration gives
// one box a spatial material never seen before and draws two frames:
//  - FirstUse: the frame that first draws the new material, so it
//    translates the material and compiles and links its variant (and
//    llvmpipe builds its machine code at the first draw);
//  - Cached: the very same frame drawn again right after.
// Both rows run the same iterations and each reports one of the two frames
// (manual time), so their ratio is the stall as a multiple of a normal
// frame; the "stall_ms" counter is the mean difference and "variants" the
// scene program variants each first frame built (3.3 driver). A frame is what
// the rendering server's draw does for this scene: the storage's dirty
// resources brought up to date, render_scene, glFinish.
//
// Mesa's shader cache is off and every material's text differs, so no
// compile is served from a cache. Needs an X display (scripts/bench.sh
// under Xvfb); rows skip without one.

#include "bench/support/bench_driver_scene_3d.h"
#include "bench/support/bench_gl_context.h"
#include "bench/support/bench_ratio.h"

#include "core/config/project_settings.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "servers/visual/shader_types.h"

#include <GL/glx.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

const int ST_W = 320, ST_H = 180;
const int ST_COLUMNS = 8, ST_ROWS = 5; // 40 boxes, one unit apart
const float ST_HALF = 0.35f;

// The new material of each iteration; %d makes its text unlike any before.
const char *ST_MATERIAL = R"(shader_type spatial;
render_mode diffuse_burley, specular_schlick_ggx;
uniform vec4 tint : hint_color = vec4(0.9, 0.5, 0.3, 1.0);
uniform float roughness_scale = 0.5;
varying vec3 world_pos;
void vertex() {
	world_pos = (WORLD_MATRIX * vec4(VERTEX, 1.0)).xyz;
}
void fragment() {
	float ripple = sin(dot(world_pos.xy, vec2(12.9, 78.2)) + TIME) * 0.5 + 0.5;
	ALBEDO = tint.rgb * (0.75 + 0.25 * ripple) + vec3(float(%d) * 1e-7);
	ROUGHNESS = clamp(ripple * roughness_scale, 0.05, 1.0);
	METALLIC = 0.2;
	RIM = 0.3;
}
)";

// A context of the version on one shared window, current; Mesa's shader
// cache is off before the first context is made.
bool st_make_current(bool p_gles2) {
	setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
	if (!BenchGLContext::get().make_current(p_gles2 ? 2 : 3, p_gles2 ? 1 : 3, ST_W, ST_H)) {
		return false;
	}
	return (p_gles2 ? RasterizerGLES2::is_viable() : RasterizerGLES3::is_viable()) == OK;
}

const std::vector<BenchLight3D> ST_LIGHTS = {
	{ RedoruRezize::LIGHT_OMNI, Transform(Basis(), Vector3(-3, 2, 4)), 20, Color(1, 1, 1) },
	{ RedoruRezize::LIGHT_SPOT, Transform(Basis(), Vector3(3, -1, 8)), 20, Color(1, 1, 1) },
};

Transform st_box_place(int p_index) {
	const Vector3 origin((p_index % ST_COLUMNS) - (ST_COLUMNS - 1) * 0.5f, (p_index / ST_COLUMNS) - (ST_ROWS - 1) * 0.5f, 0);
	return Transform(Basis(Vector3(1, 1, 0).normalized(), 0.6f + 0.05f * p_index), origin);
}

template <class T_DRIVER>
struct StallScene : BenchDriverScene3D<T_DRIVER> {
	void setup() { BenchDriverScene3D<T_DRIVER>::setup(ST_W, ST_H, ST_HALF, ST_LIGHTS, 40, ST_COLUMNS * ST_ROWS, st_box_place); }

	// Scene program variants built so far; -1 where the driver does not say.
	static int variants(RasterizerGLES3 *p_driver) { return p_driver->scene->state.scene_program.variant_count(); }
	static int variants(RasterizerGLES2 *p_driver) { return -1; }

	// One frame, timed; seconds.
	double frame() {
		CameraMatrix projection;
		projection.set_perspective(60, float(ST_W) / float(ST_H), 0.1f, 100);
		const auto start = std::chrono::steady_clock::now();
		BenchDriverScene3D<T_DRIVER>::frame(Transform(Basis(), Vector3(0, 0, 9)), projection);
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}
};

// Fixed, so both rows of a driver time the same iterations.
const int ST_ITERATIONS = 10;
int st_serial = 0; // numbers every new material, across rows

// p_first: the row reports the first frame with the new material, else the
// frame after it.
template <class T_DRIVER>
void st_rows(benchmark::State &state, bool p_first) {
	StallScene<T_DRIVER> scene;
	scene.setup();
	scene.frame(); // the scene's own variants, compiled once
	scene.frame();
	auto *storage = scene.driver->storage;
	BenchInstance3D *newcomer = scene.instances[ST_COLUMNS * ST_ROWS / 2];
	double stall = 0;
	int built = 0; // variants the first frames built
	for (auto _ : state) {
		char code[1024];
		snprintf(code, sizeof(code), ST_MATERIAL, ++st_serial);
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, code);
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		newcomer->material_override = material;
		const int before = scene.variants(scene.driver);
		const double first = scene.frame();
		built += scene.variants(scene.driver) - before;
		const double cached = scene.frame();
		state.SetIterationTime(p_first ? first : cached);
		stall += first - cached;
		newcomer->material_override = scene.material;
		storage->free(material);
		storage->free(shader);
	}
	const GLenum error = GLLoader::gl.GetError();
	if (error != GL_NO_ERROR) {
		state.SkipWithError("a GL error in the frames");
	}
	const double n = double(state.iterations());
	state.counters["stall_ms"] = n ? stall * 1000 / n : 0;
	if (scene.variants(scene.driver) >= 0) {
		state.counters["variants"] = n ? built / n : 0;
	}
	scene.teardown();
}

void BM_GLES3_FirstUseFrame(benchmark::State &state) {
	if (!st_make_current(false)) {
		state.SkipWithError("no X display with OpenGL 3.3");
		return;
	}
	st_rows<RasterizerGLES3>(state, true);
}
void BM_GLES3_CachedFrame(benchmark::State &state) {
	if (!st_make_current(false)) {
		state.SkipWithError("no X display with OpenGL 3.3");
		return;
	}
	st_rows<RasterizerGLES3>(state, false);
}
void BM_GLES2_FirstUseFrame(benchmark::State &state) {
	if (!st_make_current(true)) {
		state.SkipWithError("no X display with an OpenGL 2.1 context");
		return;
	}
	st_rows<RasterizerGLES2>(state, true);
}
void BM_GLES2_CachedFrame(benchmark::State &state) {
	if (!st_make_current(true)) {
		state.SkipWithError("no X display with an OpenGL 2.1 context");
		return;
	}
	st_rows<RasterizerGLES2>(state, false);
}
BENCHMARK(BM_GLES3_FirstUseFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ST_ITERATIONS);
BENCHMARK(BM_GLES3_CachedFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ST_ITERATIONS);
BENCHMARK(BM_GLES2_FirstUseFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ST_ITERATIONS);
BENCHMARK(BM_GLES2_CachedFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(ST_ITERATIONS);

} // namespace

QV_BENCH_RATIO("BM_GLES3_FirstUseFrame", "BM_GLES3_CachedFrame");
QV_BENCH_RATIO("BM_GLES2_FirstUseFrame", "BM_GLES2_CachedFrame");
