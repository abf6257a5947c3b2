// Lit 3D frames, one frame per iteration, glFinish at its end, real time.
//
// The grid rows: 1,000 small boxes in a grid filling a 1280x720 view under
// four lights (two omni, two spot, no shadows):
//  - the GLES3 driver's render_scene on a 3.3 core context;
//  - the GLES2 driver's render_scene on a 2.1 context (one pass per light);
//  - the limit on this GL: a bare GL 3.3 forward renderer of the same
//    boxes and lights, one VAO, one program, the lights in a uniform block
//    and one draw per box, the lighting done in one pass.
//
// The orbit rows: 1,000 boxes of one mesh in a 10x10x10 block, one
// directional light, a camera circling the block a little further each
// frame, 960x540, lit per vertex ("Vertex") or per pixel ("Pixel"). The
// GLES3 driver draws through its defaults (a linear tonemap at exposure 1
// from the 3D buffer into the target) into an 8-bit target (/hdr:0, the
// buffers the bare renderer has) or a half-float one (/hdr:1, the target
// a viewport gets by default); the bare GL 3.3 renderer draws the same
// boxes, light and camera into an 8-bit colour and 24-bit depth buffer,
// with the same lambert diffuse, ambient and display encoding, from the
// values the driver lights with: colours turned linear, the light's
// energy as given (the driver's pi cancels its lambert's 1/pi). The two
// "level" counters agree to within the 3D buffer's rounding.
//
// The "draws" counter is the draw calls of one frame (the drivers count
// theirs; the bare renderer counts its own).
//
// llvmpipe draws on one thread (LP_NUM_THREADS=1, set by this program
// before any GL context exists unless the environment already names a
// count), so a plain run measures one core's work whatever the machine;
// pin it to one core (taskset) to compare rows across runs.
//
// Needs an X display (scripts/bench.sh under Xvfb); rows skip without one.

#include "bench/support/bench_driver_scene_3d.h"
#include "bench/support/bench_gl_context.h"
#include "bench/support/bench_ratio.h"

#include "core/config/project_settings.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "servers/visual/shader_types.h"

#include <GL/glx.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Runs before main, so before Mesa reads its settings.
struct R3DOneRasterThread {
	R3DOneRasterThread() { setenv("LP_NUM_THREADS", "1", 0); }
} r3d_one_raster_thread;

const int R3D_W = 1280, R3D_H = 720;
const int R3D_COLUMNS = 40, R3D_ROWS = 25; // 1,000 boxes, one unit apart
const float R3D_HALF = 0.35f; // half the side of a box

// The 3.3 core or the 2.1 context, current; p_gles2 picks which driver
// must find it viable.
bool r3d_make_current(int p_major, int p_minor, bool p_gles2) {
	if (!BenchGLContext::get().make_current(p_major, p_minor, R3D_W, R3D_H)) {
		return false;
	}
	return (p_gles2 ? RasterizerGLES2::is_viable() : RasterizerGLES3::is_viable()) == OK;
}

Transform r3d_box_transform(int p_index) {
	const int col = p_index % R3D_COLUMNS, row = p_index / R3D_COLUMNS;
	const Vector3 at((col - (R3D_COLUMNS - 1) * 0.5f), (row - (R3D_ROWS - 1) * 0.5f), 0);
	// A turn shows three faces of each box, so every light reaches some.
	return Transform(Basis(Vector3(1, 1, 0).normalized(), 0.6f + 0.01f * p_index), at);
}

// Far enough back for the grid to fill a 60 degree view.
Transform r3d_camera() {
	return Transform(Basis(), Vector3(0, 0, 22));
}

CameraMatrix r3d_projection() {
	CameraMatrix p;
	p.set_perspective(60, float(R3D_W) / float(R3D_H), 0.1f, 100);
	return p;
}

const std::vector<BenchLight3D> R3D_LIGHTS = {
	{ RedoruRezize::LIGHT_OMNI, Transform(Basis(), Vector3(-10, 5, 4)), 20, Color(1, 0.6f, 0.4f) },
	{ RedoruRezize::LIGHT_OMNI, Transform(Basis(), Vector3(10, -5, 4)), 20, Color(0.4f, 0.6f, 1) },
	{ RedoruRezize::LIGHT_SPOT, Transform(Basis(), Vector3(-8, -4, 10)), 30, Color(0.6f, 1, 0.6f) },
	{ RedoruRezize::LIGHT_SPOT, Transform(Basis(), Vector3(8, 4, 10)), 30, Color(1, 1, 1) },
};
const float R3D_SPOT_ANGLE = 40;

// The mean red, green and blue byte of a frame buffer: the "level"
// counter, which tells a blank or unlit frame (the background's level) from
// a drawn one. The 3.3 driver's target holds linear values, so its level
// reads lower than the two that write display values.
double r3d_level(GLuint p_fbo, int p_width, int p_height) {
	const GLFunctions &gl = GLLoader::gl;
	std::vector<uint8_t> bytes(size_t(p_width) * p_height * 4);
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_fbo);
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.ReadPixels(0, 0, p_width, p_height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	double sum = 0;
	for (size_t i = 0; i < bytes.size(); i += 4) {
		sum += bytes[i] + bytes[i + 1] + bytes[i + 2];
	}
	return sum / (double(p_width) * p_height * 3);
}

// A GL error after the frame means the numbers are not of a good frame.
bool r3d_gl_clean(benchmark::State &state) {
	const GLenum e = GLLoader::gl.GetError();
	if (e != GL_NO_ERROR) {
		char text[64];
		snprintf(text, sizeof(text), "GL error 0x%x in the frame", unsigned(e));
		state.SkipWithError(text);
		return false;
	}
	return true;
}

// Every row: a first frame (which compiles what it needs) gives the
// level of p_fbo, then the measured frames; p_frame returns its draws.
template <class T_FRAME>
void r3d_measure(benchmark::State &state, GLuint p_fbo, int p_width, int p_height, T_FRAME p_frame) {
	uint64_t draws = p_frame();
	state.counters["level"] = r3d_level(p_fbo, p_width, p_height);
	if (r3d_gl_clean(state)) {
		for (auto _ : state) {
			draws = p_frame();
		}
		r3d_gl_clean(state);
		state.counters["draws"] = double(draws);
	}
}

// ---- the drivers ----

template <class T_DRIVER>
GLuint r3d_target_fbo(const BenchDriverScene3D<T_DRIVER> &p_scene) {
	return p_scene.driver->storage->render_target_owner.get_or_null(p_scene.target)->fbo;
}

template <class T_DRIVER>
void r3d_driver_rows(benchmark::State &state) {
	BenchDriverScene3D<T_DRIVER> scene;
	scene.setup(R3D_W, R3D_H, R3D_HALF, R3D_LIGHTS, R3D_SPOT_ANGLE, R3D_COLUMNS * R3D_ROWS, r3d_box_transform);
	r3d_measure(state, r3d_target_fbo(scene), R3D_W, R3D_H, [&]() { return scene.frame(r3d_camera(), r3d_projection()); });
	scene.teardown();
}

void BM_GLES3_Frame3D(benchmark::State &state) {
	if (!r3d_make_current(3, 3, false)) {
		state.SkipWithError("no X display with OpenGL 3.3");
		return;
	}
	r3d_driver_rows<RasterizerGLES3>(state);
}
BENCHMARK(BM_GLES3_Frame3D)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GLES2_Frame3D(benchmark::State &state) {
	if (!r3d_make_current(2, 1, true)) {
		state.SkipWithError("no X display with an OpenGL 2.1 context");
		return;
	}
	r3d_driver_rows<RasterizerGLES2>(state);
}
BENCHMARK(BM_GLES2_Frame3D)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the bare forward renderers ----

// What every bare vertex program starts with: the box's attributes and
// the two matrices.
const char *R3D_VERTEX_HEAD = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 model;
uniform mat4 view_projection;
)";

const char *R3D_VERTEX = R"(out vec3 world_position;
out vec3 world_normal;
void main() {
	vec4 p = model * vec4(position, 1.0);
	world_position = p.xyz;
	world_normal = mat3(model) * normal;
	gl_Position = view_projection * p;
}
)";

// The lights as the drivers weigh them: Lambert diffuse, a linear fall to
// the range, spots fading to their cone.
const char *R3D_FRAGMENT = R"(#version 330 core
struct Light {
	vec4 position_range;
	vec4 direction_cos; // w: the cone's cosine, -2 for an omni
	vec4 color;
};
layout(std140) uniform Lights {
	Light lights[4];
};
in vec3 world_position;
in vec3 world_normal;
out vec4 frag_color;
void main() {
	vec3 n = normalize(world_normal);
	vec3 albedo = vec3(0.8);
	vec3 total = albedo * 0.05;
	for (int i = 0; i < 4; i++) {
		vec3 to_light = lights[i].position_range.xyz - world_position;
		float d = length(to_light);
		vec3 l = to_light / d;
		float attenuation = max(1.0 - d / lights[i].position_range.w, 0.0);
		float cutoff = lights[i].direction_cos.w;
		if (cutoff > -1.5) {
			float c = dot(-l, lights[i].direction_cos.xyz);
			attenuation *= 1.0 - clamp((1.0 - c) / (1.0 - cutoff), 0.0, 1.0);
		}
		total += albedo * lights[i].color.rgb * attenuation * max(dot(n, l), 0.0);
	}
	frag_color = vec4(total, 1.0);
}
)";

void r3d_matrix_of(const Transform &p_t, float r_m[16]) {
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++) {
			r_m[c * 4 + r] = p_t.basis[r][c];
		}
		r_m[c * 4 + 3] = 0;
	}
	r_m[12] = p_t.origin.x;
	r_m[13] = p_t.origin.y;
	r_m[14] = p_t.origin.z;
	r_m[15] = 1;
}

// Column-major p_a times p_b.
void r3d_multiply(const float p_a[16], const float p_b[16], float r_m[16]) {
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			float sum = 0;
			for (int k = 0; k < 4; k++) {
				sum += p_a[k * 4 + r] * p_b[c * 4 + k];
			}
			r_m[c * 4 + r] = sum;
		}
	}
}

// Projection times view, both stored column after column.
void r3d_view_projection(const CameraMatrix &p_projection, const Transform &p_camera, float r_m[16]) {
	float projection[16], view[16];
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			projection[c * 4 + r] = p_projection.matrix[c][r];
		}
	}
	r3d_matrix_of(p_camera.affine_inverse(), view);
	r3d_multiply(projection, view, r_m);
}

// p_head (may be null) then p_source.
GLuint r3d_compile(GLenum p_stage, const char *p_head, const char *p_source) {
	const GLFunctions &gl = GLLoader::gl;
	const GLuint s = gl.CreateShader(p_stage);
	const char *parts[2] = { p_head ? p_head : "", p_source };
	gl.ShaderSource(s, 2, parts, nullptr);
	gl.CompileShader(s);
	GLint ok = 0;
	gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
	if (!ok) {
		char log[1024] = {};
		gl.GetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
		fprintf(stderr, "bare renderer shader: %s\n", log);
	}
	return s;
}

// What both bare renderers hold: an 8-bit colour and 24-bit depth
// framebuffer, the box's vertex array, one program and a matrix per box.
struct BareGL {
	GLuint fbo = 0, color = 0, depth = 0, vao = 0, vbo = 0, program = 0;
	GLint model_at = -1;
	int width = 0, height = 0;
	std::vector<float> models; // 16 floats per box

	// False when the framebuffer or the program failed; the program (its
	// vertex stage after R3D_VERTEX_HEAD) is left in use for the caller's
	// uniforms.
	bool setup(int p_width, int p_height, float p_half, const char *p_vertex, const char *p_fragment, int p_boxes, Transform (*p_place)(int)) {
		const GLFunctions &gl = GLLoader::gl;
		width = p_width;
		height = p_height;
		gl.GenFramebuffers(1, &fbo);
		gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
		gl.GenRenderbuffers(1, &color);
		gl.BindRenderbuffer(GL_RENDERBUFFER, color);
		gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
		gl.GenRenderbuffers(1, &depth);
		gl.BindRenderbuffer(GL_RENDERBUFFER, depth);
		gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
		const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

		const std::vector<float> v = bench_box_vertices(p_half);
		gl.GenVertexArrays(1, &vao);
		gl.BindVertexArray(vao);
		gl.GenBuffers(1, &vbo);
		gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
		gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
		gl.EnableVertexAttribArray(0);
		gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
		gl.EnableVertexAttribArray(1);
		gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), (const void *)(3 * sizeof(float)));

		program = gl.CreateProgram();
		const GLuint vs = r3d_compile(GL_VERTEX_SHADER, R3D_VERTEX_HEAD, p_vertex), fs = r3d_compile(GL_FRAGMENT_SHADER, nullptr, p_fragment);
		gl.AttachShader(program, vs);
		gl.AttachShader(program, fs);
		gl.LinkProgram(program);
		gl.DeleteShader(vs);
		gl.DeleteShader(fs);
		GLint linked = 0;
		gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
		gl.UseProgram(program);
		model_at = gl.GetUniformLocation(program, "model");

		models.resize(size_t(p_boxes) * 16);
		for (int i = 0; i < p_boxes; i++) {
			r3d_matrix_of(p_place(i), &models[size_t(i) * 16]);
		}
		return complete && linked;
	}
	// The framebuffer cleared and the program bound. The state a driver
	// row may have left on the shared context is set back first: left as
	// it was, the boxes were masked or scissored away and the row timed an
	// empty frame.
	void begin(const Color &p_clear) {
		const GLFunctions &gl = GLLoader::gl;
		gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
		gl.Viewport(0, 0, width, height);
		gl.Disable(GL_SCISSOR_TEST);
		gl.Disable(GL_BLEND);
		gl.Disable(GL_STENCIL_TEST);
		gl.Disable(GL_POLYGON_OFFSET_FILL);
		gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		gl.DepthMask(GL_TRUE);
		gl.Enable(GL_DEPTH_TEST);
		gl.DepthFunc(GL_LESS);
		gl.Enable(GL_CULL_FACE);
		gl.FrontFace(GL_CW);
		gl.CullFace(GL_BACK);
		gl.ClearColor(p_clear.r, p_clear.g, p_clear.b, 1);
		gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		gl.UseProgram(program);
		gl.BindVertexArray(vao);
	}
	// One draw per box, then glFinish; the draw calls made.
	uint64_t draw_boxes() {
		const GLFunctions &gl = GLLoader::gl;
		const int boxes = int(models.size() / 16);
		for (int i = 0; i < boxes; i++) {
			gl.UniformMatrix4fv(model_at, 1, GL_FALSE, &models[size_t(i) * 16]);
			gl.DrawArrays(GL_TRIANGLES, 0, 36);
		}
		gl.Finish();
		return uint64_t(boxes);
	}
	void teardown() {
		const GLFunctions &gl = GLLoader::gl;
		gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
		gl.BindVertexArray(0);
		gl.UseProgram(0);
		gl.DeleteProgram(program);
		gl.DeleteBuffers(1, &vbo);
		gl.DeleteVertexArrays(1, &vao);
		gl.DeleteRenderbuffers(1, &depth);
		gl.DeleteRenderbuffers(1, &color);
		gl.DeleteFramebuffers(1, &fbo);
		gl.Disable(GL_CULL_FACE);
		gl.Disable(GL_DEPTH_TEST);
	}
};

// The grid's renderer: the lights in a uniform block.
struct BareForward {
	BareGL gl_objects;
	GLuint ubo = 0;

	bool setup() {
		const GLFunctions &gl = GLLoader::gl;
		const bool ready = gl_objects.setup(R3D_W, R3D_H, R3D_HALF, R3D_VERTEX, R3D_FRAGMENT, R3D_COLUMNS * R3D_ROWS, r3d_box_transform);
		const GLuint program = gl_objects.program;
		float view_projection[16];
		r3d_view_projection(r3d_projection(), r3d_camera(), view_projection);
		gl.UniformMatrix4fv(gl.GetUniformLocation(program, "view_projection"), 1, GL_FALSE, view_projection);

		float block[4 * 12] = {};
		for (int i = 0; i < 4; i++) {
			const BenchLight3D &l = R3D_LIGHTS[i];
			const Vector3 dir = -l.transform.basis.get_axis(2).normalized();
			const float cutoff = l.type == RedoruRezize::LIGHT_SPOT ? std::cos(R3D_SPOT_ANGLE * float(M_PI) / 180.0f) : -2.0f;
			const float light[12] = { l.transform.origin.x, l.transform.origin.y, l.transform.origin.z, l.range, dir.x, dir.y, dir.z, cutoff, l.color.r, l.color.g, l.color.b, 1 };
			memcpy(block + i * 12, light, sizeof(light));
		}
		gl.GenBuffers(1, &ubo);
		gl.BindBuffer(GL_UNIFORM_BUFFER, ubo);
		gl.BufferData(GL_UNIFORM_BUFFER, sizeof(block), block, GL_STATIC_DRAW);
		gl.UniformBlockBinding(program, gl.GetUniformBlockIndex(program, "Lights"), 0);
		gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, ubo);
		return ready;
	}
	uint64_t frame() {
		gl_objects.begin(Color(0.1f, 0.1f, 0.1f));
		return gl_objects.draw_boxes();
	}
	void teardown() {
		GLLoader::gl.DeleteBuffers(1, &ubo);
		gl_objects.teardown();
	}
};

// A bare renderer's rows: its set-up checked, then measured.
template <class T_BARE, class T_SETUP>
void r3d_bare_rows(benchmark::State &state, T_BARE &p_bare, T_SETUP p_setup) {
	if (!r3d_make_current(3, 3, false)) {
		state.SkipWithError("no X display with OpenGL 3.3");
		return;
	}
	if (!p_setup()) {
		state.SkipWithError("the bare renderer's program or framebuffer failed");
	} else {
		r3d_measure(state, p_bare.gl_objects.fbo, p_bare.gl_objects.width, p_bare.gl_objects.height, [&]() { return p_bare.frame(); });
	}
	p_bare.teardown();
}

void BM_BareGL33_Frame3D(benchmark::State &state) {
	BareForward bare;
	r3d_bare_rows(state, bare, [&]() { return bare.setup(); });
}
BENCHMARK(BM_BareGL33_Frame3D)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the orbit rows ----

const int ORBIT_W = 960, ORBIT_H = 540;
const int ORBIT_SIDE = 10; // boxes along each edge of the block
const float ORBIT_HALF = 0.4f, ORBIT_SPACING = 1.6f;
const Color ORBIT_LIGHT_COLOR(1, 0.95f, 0.9f);
// What the shared scene's environment sets.
const Color ORBIT_BACKGROUND(0.1f, 0.1f, 0.1f), ORBIT_AMBIENT(0.05f, 0.05f, 0.05f);

// A display colour as the driver lights with it.
Color orbit_linear(const Color &p_color) {
	auto channel = [](float c) { return c < 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
	return Color(channel(p_color.r), channel(p_color.g), channel(p_color.b), p_color.a);
}

Transform orbit_box_transform(int p_index) {
	const int x = p_index % ORBIT_SIDE, y = (p_index / ORBIT_SIDE) % ORBIT_SIDE, z = p_index / (ORBIT_SIDE * ORBIT_SIDE);
	const float mid = (ORBIT_SIDE - 1) * 0.5f;
	return Transform(Basis(), Vector3(x - mid, y - mid, z - mid) * ORBIT_SPACING);
}

// Frame n's camera: on a circle around the block, looking at its centre.
Transform orbit_camera(int p_frame) {
	const float a = 0.02f * float(p_frame);
	return Transform(Basis(), Vector3(22 * std::sin(a), 9, 22 * std::cos(a))).looking_at(Vector3(), Vector3(0, 1, 0));
}

CameraMatrix orbit_projection() {
	CameraMatrix p;
	p.set_perspective(60, float(ORBIT_W) / float(ORBIT_H), 0.1f, 100);
	return p;
}

// The light shines down its -Z, from above and to one side.
Transform orbit_light() {
	return Transform().looking_at(Vector3(-1, -2, -1.5f), Vector3(0, 1, 0));
}

const char *const ORBIT_SHADER[2] = {
	"shader_type spatial; render_mode specular_disabled, diffuse_lambert; void fragment() { ALBEDO = vec3(0.8); }",
	"shader_type spatial; render_mode specular_disabled, diffuse_lambert, vertex_lighting; void fragment() { ALBEDO = vec3(0.8); }",
};

// state.range(0): 1 for a half-float target. The counter "prepass" tells
// whether the frame ran the depth pre-pass (a view always draws into its
// target's 3D buffer, so there is no direct path to count).
void orbit_driver_rows(benchmark::State &state, bool p_vertex_lit) {
	if (!r3d_make_current(3, 3, false)) {
		state.SkipWithError("no X display with OpenGL 3.3");
		return;
	}
	BenchDriverScene3D<RasterizerGLES3> scene;
	const std::vector<BenchLight3D> light = { { RedoruRezize::LIGHT_DIRECTIONAL, orbit_light(), 1, ORBIT_LIGHT_COLOR } };
	scene.setup(ORBIT_W, ORBIT_H, ORBIT_HALF, light, 45, ORBIT_SIDE * ORBIT_SIDE * ORBIT_SIDE, orbit_box_transform);
	scene.driver->storage->shader_set_code(scene.shader, ORBIT_SHADER[p_vertex_lit]);
	scene.driver->storage->render_target_set_flag(scene.target, RasterizerStorage::RENDER_TARGET_FLAG_HDR, state.range(0) != 0);
	int frame = 0;
	r3d_measure(state, r3d_target_fbo(scene), ORBIT_W, ORBIT_H, [&]() { return scene.frame(orbit_camera(frame++), orbit_projection()); });
	state.counters["prepass"] = scene.driver->scene->state.used_depth_prepass;
	scene.teardown();
}

void BM_GLES3_Orbit3D_Vertex(benchmark::State &state) {
	orbit_driver_rows(state, true);
}
BENCHMARK(BM_GLES3_Orbit3D_Vertex)->ArgName("hdr")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GLES3_Orbit3D_Pixel(benchmark::State &state) {
	orbit_driver_rows(state, false);
}
BENCHMARK(BM_GLES3_Orbit3D_Pixel)->ArgName("hdr")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare renderer's two programs: the light summed at the vertices and
// interpolated, or summed at each pixel from the interpolated normal.
const char *ORBIT_VERTEX_LIT_VS = R"(uniform vec3 light_direction; // towards the light
uniform vec3 light_color;
uniform vec3 ambient;
out vec3 lit;
void main() {
	vec4 p = model * vec4(position, 1.0);
	vec3 n = normalize(mat3(model) * normal);
	lit = vec3(0.8) * (ambient + light_color * max(dot(n, light_direction), 0.0));
	gl_Position = view_projection * p;
}
)";
// The sRGB curve, as the driver's tonemap encodes.
#define ORBIT_SRGB_GLSL "vec3 srgb(vec3 c) { c = clamp(c, 0.0, 1.0); return mix(1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, 12.92 * c, lessThan(c, vec3(0.0031308))); }\n"
const char *ORBIT_VERTEX_LIT_FS = "#version 330 core\n" ORBIT_SRGB_GLSL R"(in vec3 lit;
out vec4 frag_color;
void main() {
	frag_color = vec4(srgb(lit), 1.0);
}
)";
const char *ORBIT_PIXEL_LIT_VS = R"(out vec3 world_normal;
void main() {
	world_normal = mat3(model) * normal;
	gl_Position = view_projection * (model * vec4(position, 1.0));
}
)";
const char *ORBIT_PIXEL_LIT_FS = "#version 330 core\n" ORBIT_SRGB_GLSL R"(uniform vec3 light_direction; // towards the light
uniform vec3 light_color;
uniform vec3 ambient;
in vec3 world_normal;
out vec4 frag_color;
void main() {
	vec3 n = normalize(world_normal);
	vec3 lit = vec3(0.8) * (ambient + light_color * max(dot(n, light_direction), 0.0));
	frag_color = vec4(srgb(lit), 1.0);
}
)";

struct BareOrbit {
	BareGL gl_objects;
	GLint view_projection_at = -1;
	int frame_index = 0;

	bool setup(bool p_vertex_lit) {
		const GLFunctions &gl = GLLoader::gl;
		const bool ready = gl_objects.setup(ORBIT_W, ORBIT_H, ORBIT_HALF, p_vertex_lit ? ORBIT_VERTEX_LIT_VS : ORBIT_PIXEL_LIT_VS, p_vertex_lit ? ORBIT_VERTEX_LIT_FS : ORBIT_PIXEL_LIT_FS, ORBIT_SIDE * ORBIT_SIDE * ORBIT_SIDE, orbit_box_transform);
		const GLuint program = gl_objects.program;
		view_projection_at = gl.GetUniformLocation(program, "view_projection");
		const Vector3 to_light = orbit_light().basis.get_axis(2).normalized();
		gl.Uniform3f(gl.GetUniformLocation(program, "light_direction"), to_light.x, to_light.y, to_light.z);
		const Color light = orbit_linear(ORBIT_LIGHT_COLOR);
		gl.Uniform3f(gl.GetUniformLocation(program, "light_color"), light.r, light.g, light.b);
		const Color ambient = orbit_linear(ORBIT_AMBIENT);
		gl.Uniform3f(gl.GetUniformLocation(program, "ambient"), ambient.r, ambient.g, ambient.b);
		return ready;
	}
	// One frame, the camera one step further round.
	uint64_t frame() {
		float view_projection[16];
		r3d_view_projection(orbit_projection(), orbit_camera(frame_index++), view_projection);
		// The background colour is a display value: the driver clears to its
		// linear form and encodes it back.
		gl_objects.begin(ORBIT_BACKGROUND);
		GLLoader::gl.UniformMatrix4fv(view_projection_at, 1, GL_FALSE, view_projection);
		return gl_objects.draw_boxes();
	}
	void teardown() { gl_objects.teardown(); }
};

void BM_BareGL33_Orbit3D_Vertex(benchmark::State &state) {
	BareOrbit bare;
	r3d_bare_rows(state, bare, [&]() { return bare.setup(true); });
}
BENCHMARK(BM_BareGL33_Orbit3D_Vertex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareGL33_Orbit3D_Pixel(benchmark::State &state) {
	BareOrbit bare;
	r3d_bare_rows(state, bare, [&]() { return bare.setup(false); });
}
BENCHMARK(BM_BareGL33_Orbit3D_Pixel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

QV_BENCH_RATIO("BM_GLES3_Frame3D", "BM_BareGL33_Frame3D");
QV_BENCH_RATIO("BM_GLES2_Frame3D", "BM_GLES3_Frame3D");
// Each target kind against the bare renderer's one row.
QV_BENCH_RATIO("BM_GLES3_Orbit3D_Vertex/hdr:0", "BM_BareGL33_Orbit3D_Vertex");
QV_BENCH_RATIO("BM_GLES3_Orbit3D_Vertex/hdr:1", "BM_BareGL33_Orbit3D_Vertex");
QV_BENCH_RATIO("BM_GLES3_Orbit3D_Pixel/hdr:0", "BM_BareGL33_Orbit3D_Pixel");
QV_BENCH_RATIO("BM_GLES3_Orbit3D_Pixel/hdr:1", "BM_BareGL33_Orbit3D_Pixel");
