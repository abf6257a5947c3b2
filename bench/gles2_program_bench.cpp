// The 2.1 driver's first bind of a program variant (compose the source from
// its pieces, compile both stages, link, look up the uniforms, set the
// samplers) beside glslangValidator compiling the same two sources from
// files (a process per run, as a build step would). Both rows are real
// time. Mesa's shader cache is off, so every first bind compiles.
//
// Needs an X display (scripts/bench.sh under Xvfb); rows skip without one.

#include "bench/support/bench_ratio.h"

#include "drivers/gles2/rasterizer_gles2.h"

#include "bench/support/bench_gl_context.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {


bool gles2_make_context() {
	static bool tried = false, ok = false;
	if (!tried) {
		tried = true;
		// Every build really compiles: nothing comes from Mesa's disk cache.
		setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
		ok = BenchGLContext::get().make_current(2, 1, 64, 64) && RasterizerGLES2::is_viable() == OK;
	}
	return ok;
}

// The variant both rows compile: the textured-rect canvas program, lit,
// with shadows (the largest the 2D renderer binds).
void gles2_pick_variant(CanvasShaderGLES2 &r_program) {
	r_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, true);
	r_program.set_conditional(CanvasShaderGLES2::USE_LIGHTING, true);
	r_program.set_conditional(CanvasShaderGLES2::USE_SHADOWS, true);
	r_program.set_conditional(CanvasShaderGLES2::SHADOW_FILTER_PCF5, true);
}

void BM_GLES2_FirstBindCompile(benchmark::State &state) {
	if (!gles2_make_context()) {
		state.SkipWithError("no X display or no 2.1 context");
		return;
	}
	for (auto _ : state) {
		CanvasShaderGLES2 program;
		program.init();
		gles2_pick_variant(program);
		const bool bound = program.bind();
		benchmark::DoNotOptimize(bound);
		GLLoader::gl.UseProgram(0);
	}
}
BENCHMARK(BM_GLES2_FirstBindCompile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Glslang_Compile(benchmark::State &state) {
	if (!gles2_make_context() || system("glslangValidator --version > /dev/null 2>&1") != 0) {
		state.SkipWithError("no X display or no glslangValidator");
		return;
	}
	CanvasShaderGLES2 program;
	program.init();
	gles2_pick_variant(program);
	const std::string base = "/tmp/qv_gles2_bench_canvas";
	for (int fragment = 0; fragment < 2; fragment++) {
		FILE *f = fopen((base + (fragment ? ".frag" : ".vert")).c_str(), "wb");
		const CharString text = program.compose_source(fragment).utf8();
		fwrite(text.get_data(), 1, text.length(), f);
		fclose(f);
	}
	const std::string command = "glslangValidator " + base + ".vert " + base + ".frag > /dev/null 2>&1";
	for (auto _ : state) {
		const int status = system(command.c_str());
		benchmark::DoNotOptimize(status);
	}
	remove((base + ".vert").c_str());
	remove((base + ".frag").c_str());
}
BENCHMARK(BM_Glslang_Compile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

QV_BENCH_RATIO("BM_GLES2_FirstBindCompile", "BM_Glslang_Compile");
