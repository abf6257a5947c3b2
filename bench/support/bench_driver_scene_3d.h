#ifndef QV_BENCH_DRIVER_SCENE_3D_H
#define QV_BENCH_DRIVER_SCENE_3D_H

// BenchDriverScene3D: one GL driver (GLES3 or GLES2) made on the current
// context, drawing a grid of lit boxes straight through its 3D renderer
// (no rendering server): the boxes share one mesh and one plain lambert
// material, the lights cast no shadows. The benchmark chooses the target
// size, the lights and where each box stands.

#include "core/config/project_settings.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "servers/visual/shader_types.h"

#include <cstring>
#include <vector>

struct BenchLight3D {
	RedoruRezize::LightType type;
	Transform transform; // spots shine down their -Z
	float range;
	Color color;
};

// An instance as the scene server would hand it over.
struct BenchInstance3D : public RasterizerScene::InstanceBase {
	void base_changed(bool p_aabb, bool p_materials) override {}
	void base_removed() override {}
};

// A box around the origin as position then normal floats, 36 vertices,
// faces wound clockwise seen from outside (the drivers' front faces).
inline std::vector<float> bench_box_vertices(float p_half) {
	std::vector<float> v;
	for (int axis = 0; axis < 3; axis++) {
		for (int sign = -1; sign <= 1; sign += 2) {
			Vector3 n;
			n[axis] = float(sign);
			const Vector3 u = Vector3(n.y, n.z, n.x) * p_half;
			const Vector3 w = n.cross(u);
			const Vector3 c = n * p_half;
			const Vector3 corners[4] = { c - u - w, c + u - w, c + u + w, c - u + w };
			const int order[6] = { 0, 2, 1, 0, 3, 2 };
			for (int k : order) {
				v.insert(v.end(), { corners[k].x, corners[k].y, corners[k].z, n.x, n.y, n.z });
			}
		}
	}
	return v;
}

template <class T_DRIVER>
struct BenchDriverScene3D {
	ProjectSettings *settings = nullptr; // owned when made here
	ShaderTypes *types = nullptr; // owned when made here
	T_DRIVER *driver = nullptr;
	RID target, mesh, shader, material, environment;
	std::vector<RID> lights, light_instances;
	std::vector<BenchInstance3D *> instances;
	std::vector<RasterizerScene::InstanceBase *> cull;

	void setup(int p_width, int p_height, float p_half, const std::vector<BenchLight3D> &p_lights, float p_spot_angle, int p_boxes, Transform (*p_place)(int)) {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
			settings->set("rendering/limits/time/time_rollover_secs", 3600);
		}
		// The rendering server declares these, with these defaults; the
		// drivers read them at set-up and (the shadow filter) every frame.
		ProjectSettings *ps = ProjectSettings::get_singleton();
		ps->set("rendering/quality/directional_shadow/size", 1024);
		ps->set("rendering/quality/shadows/filter_mode", 1);
		ps->set("rendering/quality/reflections/high_quality_ggx", true);
		ps->set("rendering/quality/shading/force_vertex_shading", false);
		ps->set("rendering/quality/depth_prepass/enable", true);
		ps->set("rendering/quality/filters/use_nearest_mipmap_filter", false);
		ps->set("rendering/gles2/compatibility/disable_half_float", false);
		// Before the driver, whose set-up compiles the default materials.
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		driver = memnew(T_DRIVER);
		driver->initialize();
		initialize_scene(driver);
		auto *storage = driver->storage;
		auto *scene = driver->scene;
		target = storage->render_target_create();
		storage->render_target_set_size(target, p_width, p_height);
		const std::vector<float> v = bench_box_vertices(p_half);
		PoolVector<uint8_t> bytes;
		bytes.resize(int(v.size() * sizeof(float)));
		memcpy(bytes.write().ptr(), v.data(), v.size() * sizeof(float));
		mesh = storage->mesh_create();
		storage->mesh_add_surface(mesh, RedoruRezize::ARRAY_FORMAT_VERTEX | RedoruRezize::ARRAY_FORMAT_NORMAL, RedoruRezize::PRIMITIVE_TRIANGLES, bytes, int(v.size() / 6), PoolVector<uint8_t>(), 0, AABB(Vector3(-p_half, -p_half, -p_half), Vector3(2, 2, 2) * p_half), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		shader = storage->shader_create();
		storage->shader_set_code(shader, "shader_type spatial; render_mode specular_disabled, diffuse_lambert; void fragment() { ALBEDO = vec3(0.8); }");
		material = storage->material_create();
		storage->material_set_shader(material, shader);
		environment = scene->environment_create();
		scene->environment_set_background(environment, RedoruRezize::ENV_BG_COLOR);
		scene->environment_set_bg_color(environment, Color(0.1f, 0.1f, 0.1f, 1));
		scene->environment_set_ambient_light(environment, Color(0.05f, 0.05f, 0.05f, 1), 1, 0);
		for (const BenchLight3D &l : p_lights) {
			const RID light = storage->light_create(l.type);
			storage->light_set_color(light, l.color);
			storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_RANGE, l.range);
			storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_SPOT_ANGLE, p_spot_angle);
			storage->light_set_shadow(light, false);
			// A new light in the storage has contact shadows (and so a
			// depth pre-pass); a Light node starts with them off.
			storage->light_set_param(light, RedoruRezize::LIGHT_PARAM_CONTACT_SHADOW_SIZE, 0);
			const RID li = scene->light_instance_create(light);
			scene->light_instance_set_transform(li, l.transform);
			lights.push_back(light);
			light_instances.push_back(li);
		}
		for (int i = 0; i < p_boxes; i++) {
			BenchInstance3D *inst = new BenchInstance3D;
			inst->base_type = RedoruRezize::INSTANCE_MESH;
			inst->base = mesh;
			inst->material_override = material;
			inst->transform = p_place(i);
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
		// The driver's set-up compiled its default materials before the
		// shading language's types may have existed: compile them again.
		RasterizerSceneGLES2 *scene = p_driver->scene;
		const RID defaults[] = { scene->default_shader, scene->default_two_sided_shader, scene->default_world_coord_shader, scene->default_world_coord_two_sided_shader, scene->overdraw_shader };
		for (RID s : defaults) {
			p_driver->storage->shader_set_code(s, p_driver->storage->shader_get_code(s));
		}
	}
	static uint64_t draw_count(T_DRIVER *p_driver) { return p_driver->storage->info.current_counts.draw_calls; }

	// One frame as the server's draw makes it for this scene: dirty
	// resources brought up to date, the view rendered, glFinish. Returns
	// the draw calls it made.
	uint64_t frame(const Transform &p_camera, const CameraMatrix &p_projection) {
		// The server's cull gives each instance its distance from the
		// near plane and a coarse depth layer, which the opaque sort reads.
		const Vector3 forward = -p_camera.basis.get_axis(2).normalized();
		const float z_far = p_projection.get_z_far();
		for (BenchInstance3D *inst : instances) {
			inst->depth = forward.dot(inst->transform.origin - p_camera.origin);
			const float layer = inst->depth * 16 / z_far;
			inst->depth_layer = layer > 0 ? (layer >= 15 ? 15 : int(layer)) : 0;
		}
		driver->begin_frame(0.016);
		driver->storage->update_dirty_resources();
		const uint64_t before = draw_count(driver);
		driver->set_current_render_target(target);
		driver->scene->render_scene(p_camera, p_projection, false, cull.data(), int(cull.size()), light_instances.data(), int(light_instances.size()), nullptr, 0, environment, RID(), RID(), RID(), -1);
		driver->set_current_render_target(RID());
		GLLoader::gl.Finish();
		return draw_count(driver) - before;
	}
	void teardown() {
		for (BenchInstance3D *i : instances) {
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

#endif // QV_BENCH_DRIVER_SCENE_3D_H
