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

Display *st_display = nullptr;
Window st_window = 0;

GLXFBConfig st_config() {
	static const int attribs[] = { GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 24, GLX_DOUBLEBUFFER, True, None };
	int count = 0;
	GLXFBConfig *configs = glXChooseFBConfig(st_display, DefaultScreen(st_display), attribs, &count);
	if (!configs || !count) {
		return nullptr;
	}
	GLXFBConfig config = configs[0];
	XFree(configs);
	return config;
}

// A context of the version on one shared window, made once per driver and
// made current on every call.
bool st_make_current(bool p_gles2) {
	static GLXContext contexts[2] = { nullptr, nullptr };
	static bool tried[2] = { false, false }, ok[2] = { false, false };
	const int k = p_gles2 ? 1 : 0;
	if (!tried[k]) {
		tried[k] = true;
		setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
		if (!st_display && !(st_display = XOpenDisplay(nullptr))) {
			return false;
		}
		GLXFBConfig config = st_config();
		if (!config) {
			return false;
		}
		if (!st_window) {
			XVisualInfo *vi = glXGetVisualFromFBConfig(st_display, config);
			XSetWindowAttributes swa = {};
			swa.colormap = XCreateColormap(st_display, RootWindow(st_display, vi->screen), vi->visual, AllocNone);
			st_window = XCreateWindow(st_display, RootWindow(st_display, vi->screen), 0, 0, ST_W, ST_H, 0, vi->depth, InputOutput, vi->visual, CWColormap, &swa);
			XFree(vi);
		}
		typedef GLXContext (*Create)(Display *, GLXFBConfig, GLXContext, Bool, const int *);
		Create create = (Create)glXGetProcAddressARB((const GLubyte *)"glXCreateContextAttribsARB");
		const int profile = p_gles2 ? GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB : GLX_CONTEXT_CORE_PROFILE_BIT_ARB;
		const int ca[] = { GLX_CONTEXT_MAJOR_VERSION_ARB, p_gles2 ? 2 : 3, GLX_CONTEXT_MINOR_VERSION_ARB, p_gles2 ? 1 : 3, GLX_CONTEXT_PROFILE_MASK_ARB, profile, None };
		contexts[k] = create ? create(st_display, config, nullptr, True, ca) : nullptr;
		ok[k] = contexts[k] && glXMakeCurrent(st_display, st_window, contexts[k]) && (p_gles2 ? RasterizerGLES2::is_viable() : RasterizerGLES3::is_viable()) == OK;
	}
	return ok[k] && glXMakeCurrent(st_display, st_window, contexts[k]);
}

// A box around the origin as position then normal floats, 36 vertices,
// wound clockwise seen from outside (the drivers' front faces).
std::vector<float> st_box_vertices() {
	std::vector<float> v;
	const float h = ST_HALF;
	for (int axis = 0; axis < 3; axis++) {
		for (int sign = -1; sign <= 1; sign += 2) {
			Vector3 n;
			n[axis] = float(sign);
			const Vector3 u = Vector3(n.y, n.z, n.x) * h;
			const Vector3 w = n.cross(u);
			const Vector3 c = n * h;
			const Vector3 corners[4] = { c - u - w, c + u - w, c + u + w, c - u + w };
			const int order[6] = { 0, 2, 1, 0, 3, 2 };
			for (int k : order) {
				v.insert(v.end(), { corners[k].x, corners[k].y, corners[k].z, n.x, n.y, n.z });
			}
		}
	}
	return v;
}

struct STInstance : public RasterizerScene::InstanceBase {
	void base_changed(bool p_aabb, bool p_materials) override {}
	void base_removed() override {}
};

template <class T_DRIVER>
struct StallScene {
	ProjectSettings *settings = nullptr; // owned when made here
	ShaderTypes *types = nullptr; // owned when made here
	T_DRIVER *driver = nullptr;
	RID target, mesh, shader, material, environment;
	std::vector<RID> lights, light_instances;
	std::vector<STInstance *> instances;
	std::vector<RasterizerScene::InstanceBase *> cull;

	void setup() {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
			settings->set("rendering/limits/time/time_rollover_secs", 3600);
		}
		// The rendering server declares these, with these defaults.
		ProjectSettings *ps = ProjectSettings::get_singleton();
		ps->set("rendering/quality/directional_shadow/size", 1024);
		ps->set("rendering/quality/shadows/filter_mode", 1);
		ps->set("rendering/quality/reflections/high_quality_ggx", true);
		ps->set("rendering/quality/shading/force_vertex_shading", false);
		ps->set("rendering/quality/filters/use_nearest_mipmap_filter", false);
		ps->set("rendering/gles2/compatibility/disable_half_float", false);
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		driver = memnew(T_DRIVER);
		driver->initialize();
		initialize_scene(driver);
		auto *storage = driver->storage;
		auto *scene = driver->scene;
		target = storage->render_target_create();
		storage->render_target_set_size(target, ST_W, ST_H);
		const std::vector<float> v = st_box_vertices();
		PoolVector<uint8_t> bytes;
		bytes.resize(int(v.size() * sizeof(float)));
		memcpy(bytes.write().ptr(), v.data(), v.size() * sizeof(float));
		mesh = storage->mesh_create();
		storage->mesh_add_surface(mesh, RedoruRezize::ARRAY_FORMAT_VERTEX | RedoruRezize::ARRAY_FORMAT_NORMAL, RedoruRezize::PRIMITIVE_TRIANGLES, bytes, int(v.size() / 6), PoolVector<uint8_t>(), 0, AABB(Vector3(-ST_HALF, -ST_HALF, -ST_HALF), Vector3(2, 2, 2) * ST_HALF), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		shader = storage->shader_create();
		storage->shader_set_code(shader, "shader_type spatial; render_mode specular_disabled, diffuse_lambert; void fragment() { ALBEDO = vec3(0.8); }");
		material = storage->material_create();
		storage->material_set_shader(material, shader);
		environment = scene->environment_create();
		scene->environment_set_background(environment, RedoruRezize::ENV_BG_COLOR);
		scene->environment_set_bg_color(environment, Color(0.1f, 0.1f, 0.1f, 1));
		scene->environment_set_ambient_light(environment, Color(0.05f, 0.05f, 0.05f, 1), 1, 0);
		const RedoruRezize::LightType types_of[2] = { RedoruRezize::LIGHT_OMNI, RedoruRezize::LIGHT_SPOT };
		const Vector3 at[2] = { Vector3(-3, 2, 4), Vector3(3, -1, 8) };
		for (int i = 0; i < 2; i++) {
			const RID light = storage->light_create(types_of[i]);
			storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_RANGE, 20);
			storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_SPOT_ANGLE, 40);
			storage->light_set_shadow(light, false);
			// A light made in the storage starts with contact shadows on; a
			// Light node starts with them off.
			storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_CONTACT_SHADOW_SIZE, 0);
			const RID li = scene->light_instance_create(light);
			scene->light_instance_set_transform(li, Transform(Basis(), at[i]));
			lights.push_back(light);
			light_instances.push_back(li);
		}
		for (int i = 0; i < ST_COLUMNS * ST_ROWS; i++) {
			STInstance *inst = new STInstance;
			inst->base_type = RedoruRezize::INSTANCE_MESH;
			inst->base = mesh;
			inst->material_override = material;
			const Vector3 origin((i % ST_COLUMNS) - (ST_COLUMNS - 1) * 0.5f, (i / ST_COLUMNS) - (ST_ROWS - 1) * 0.5f, 0);
			inst->transform = Transform(Basis(Vector3(1, 1, 0).normalized(), 0.6f + 0.05f * i), origin);
			inst->materials.resize(1);
			for (RID li : light_instances) {
				inst->light_instances.push_back(li);
			}
			instances.push_back(inst);
			cull.push_back(inst);
		}
		storage->update_dirty_resources();
	}
	static void initialize_scene(RasterizerGLES3 *p_driver) {
		// The 3.3 driver leaves its 3D renderer to the first 3D view.
		p_driver->scene->initialize();
	}
	static void initialize_scene(RasterizerGLES2 *p_driver) {
		// Its default materials were compiled before the shading language's
		// types may have existed: compile them again.
		RasterizerSceneGLES2 *scene = p_driver->scene;
		const RID defaults[] = { scene->default_spatial_shader, scene->twosided_shader, scene->worldcoord_shader, scene->worldcoord_twosided_shader, scene->overdraw_shader };
		for (RID s : defaults) {
			p_driver->storage->shader_set_code(s, p_driver->storage->shader_get_code(s));
		}
	}

	// Scene program variants built so far; -1 where the driver does not say.
	static int variants(RasterizerGLES3 *p_driver) { return p_driver->scene->state.scene_program.variant_count(); }
	static int variants(RasterizerGLES2 *p_driver) { return -1; }

	// One frame, timed; seconds.
	double frame() {
		const auto start = std::chrono::steady_clock::now();
		driver->begin_frame(0.016);
		driver->storage->update_dirty_resources();
		driver->set_current_render_target(target);
		driver->scene->render_scene(Transform(Basis(), Vector3(0, 0, 9)), projection(), false, cull.data(), int(cull.size()), light_instances.data(), int(light_instances.size()), nullptr, 0, environment, RID(), RID(), RID(), -1);
		driver->set_current_render_target(RID());
		GLLoader::gl.Finish();
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}
	static CameraMatrix projection() {
		CameraMatrix p;
		p.set_perspective(60, float(ST_W) / float(ST_H), 0.1f, 100);
		return p;
	}
	void teardown() {
		for (STInstance *i : instances) {
			delete i;
		}
		instances.clear();
		for (RID li : light_instances) {
			driver->scene->free(li);
		}
		driver->scene->free(environment);
		for (RID l : lights) {
			driver->storage->free(l);
		}
		driver->storage->free(material);
		driver->storage->free(shader);
		driver->storage->free(mesh);
		driver->storage->free(target);
		driver->finalize();
		memdelete(driver);
		if (types) {
			memdelete(types);
		}
		if (settings) {
			memdelete(settings);
		}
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
	STInstance *newcomer = scene.instances[ST_COLUMNS * ST_ROWS / 2];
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
