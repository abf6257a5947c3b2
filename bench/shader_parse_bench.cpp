// The shading language's compile (tokenize, parse, type-check, fold) of a
// canvas_item shader beside glslang's TShader::parse of the same program
// written as GLSL 3.30 (a fragment stage with the same functions, uniforms
// and control flow; the vertex function kept as a plain function).

#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

namespace {

// Input to the engine's compiler. kGlsl repeats its functions and branches, so an edit to either
// text must be made in both, or the two rows no longer measure the same work.
const char *kShader = R"(shader_type canvas_item;
render_mode blend_mix;

uniform vec4 tint : hint_color = vec4(1.0);
uniform float strength : hint_range(0.0, 1.0) = 0.5;
uniform sampler2D noise;
varying vec2 offset;

const float TAU = 6.2831853;

float wave(float x, float t) {
	return sin(x * TAU + t) * 0.5 + 0.5;
}

vec3 blend(vec3 a, vec3 b, float k) {
	vec3 r = mix(a, b, clamp(k, 0.0, 1.0));
	for (int i = 0; i < 4; i++) {
		r = r * 0.9 + vec3(float(i)) * 0.025;
	}
	return r;
}

mat2 rotation(float angle) {
	float c = cos(angle);
	float s = sin(angle);
	return mat2(vec2(c, s), vec2(-s, c));
}

void vertex() {
	offset = rotation(TIME * 0.1) * (VERTEX * 0.01);
}

void fragment() {
	vec4 c = texture(TEXTURE, UV);
	float n = texture(noise, UV + offset).r;
	float w = wave(UV.x + n, TIME);
	if (w > strength) {
		c.rgb = blend(c.rgb, tint.rgb, w);
	} else {
		c.rgb *= 0.5;
	}
	int band = int(w * 4.0);
	switch (band) {
		case 0:
			c.a *= 0.25;
			break;
		case 1:
			c.a *= 0.5;
			break;
		default:
			break;
	}
	COLOR = c * tint;
}
)";

// Plain GLSL has no TEXTURE, TIME, UV, VERTEX or COLOR, so they are declared here as uniforms,
// inputs and an output. Nothing calls vertex_offset; it is there so that the body of vertex() is
// parsed too.
const char *kGlsl = R"(#version 330 core
uniform sampler2D TEXTURE;
uniform vec4 tint;
uniform float strength;
uniform sampler2D noise;
uniform float TIME;
in vec2 UV;
in vec2 offset;
in vec2 VERTEX;
out vec4 COLOR;

const float TAU = 6.2831853;

float wave(float x, float t) {
	return sin(x * TAU + t) * 0.5 + 0.5;
}

vec3 blend(vec3 a, vec3 b, float k) {
	vec3 r = mix(a, b, clamp(k, 0.0, 1.0));
	for (int i = 0; i < 4; i++) {
		r = r * 0.9 + vec3(float(i)) * 0.025;
	}
	return r;
}

mat2 rotation(float angle) {
	float c = cos(angle);
	float s = sin(angle);
	return mat2(vec2(c, s), vec2(-s, c));
}

vec2 vertex_offset() {
	return rotation(TIME * 0.1) * (VERTEX * 0.01);
}

void main() {
	vec4 c = texture(TEXTURE, UV);
	float n = texture(noise, UV + offset).r;
	float w = wave(UV.x + n, TIME);
	if (w > strength) {
		c.rgb = blend(c.rgb, tint.rgb, w);
	} else {
		c.rgb *= 0.5;
	}
	int band = int(w * 4.0);
	switch (band) {
		case 0:
			c.a *= 0.25;
			break;
		case 1:
			c.a *= 0.5;
			break;
		default:
			break;
	}
	COLOR = c * tint;
}
)";

void BM_ShaderLanguage_Compile(benchmark::State &state) {
	// Stays null when a ShaderTypes already exists, so the end of the function deletes only an
	// instance created here.
	ShaderTypes *made = nullptr;
	if (!ShaderTypes::get_singleton()) {
		made = memnew(ShaderTypes);
	}
	ShaderTypes *types = ShaderTypes::get_singleton();
	String code;
	code.parse_utf8(kShader);
	ShaderLanguage language;
	bool ok = true;
	for (auto _ : state) {
		const Error err = language.compile(code, types->get_stage_functions(RedoruRezize::SHADER_CANVAS_ITEM), types->get_render_modes(RedoruRezize::SHADER_CANVAS_ITEM), types->get_type_names());
		// Once false, ok stays false: results of OK, an error, then OK still end in the skip
		// below.
		ok = ok && err == OK;
		// Timed on purpose or not, the release of each parse counts here, as the TShader
		// destructor does in the glslang row.
		language.clear();
	}
	// There is no return after the skip, so a failed run still reaches the memdelete below.
	if (!ok) {
		state.SkipWithError("the shader did not compile");
	}
	if (made) {
		memdelete(made);
	}
}
BENCHMARK(BM_ShaderLanguage_Compile)->Unit(benchmark::kMicrosecond);

void BM_Glslang_Parse(benchmark::State &state) {
	// A function-local static, so glslang is set up once per process and outside the timed loop,
	// however often the library calls this function.
	static const bool initialized = glslang::InitializeProcess();
	(void)initialized;
	bool ok = true;
	for (auto _ : state) {
		glslang::TShader shader(EShLangFragment);
		// glslang keeps this pointer rather than copying the text, so the string must outlive the
		// parse; kGlsl is a global.
		shader.setStrings(&kGlsl, 1);
		// The parse stands left of && so that it runs even after a failure; the other way round,
		// later iterations would time almost nothing.
		ok = shader.parse(GetDefaultResources(), 330, false, EShMsgDefault) && ok;
	}
	if (!ok) {
		state.SkipWithError("glslang did not parse the shader");
	}
}
BENCHMARK(BM_Glslang_Parse)->Unit(benchmark::kMicrosecond);
QV_BENCH_RATIO("BM_ShaderLanguage_Compile", "BM_Glslang_Parse");

} // namespace
