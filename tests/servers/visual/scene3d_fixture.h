/*
 * Runs a real rendering server on a recording driver, so a test can place instances, render a view
 * and read back what the view held. SetUp registers the driver's factory, builds the server and
 * picks up the driver through a static pointer. Instance changes stay queued until they are
 * flushed, so a test that reads an instance's box directly calls flush() first. Storage queries
 * are logged only while calls_of() runs a step.
 */
#ifndef QV_TEST_SCENE3D_FIXTURE_H
#define QV_TEST_SCENE3D_FIXTURE_H

// Scene3D: the working rendering server over the recording driver, whose
// storage also logs the queries the 3D scene server makes (into the
// driver's 3D log, beside the 3D renderer's own calls), with one scenario
// and helpers that place instances in it, for tests that read exactly what
// the scene server hands the driver.

#include "core/config/project_settings.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "servers/visual/redoru_rezize_scene.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The recording storage, logging what the scene server asks of it.
class SceneLoggingStorage : public RasterizerStorageRecording {
public:
	// Null until create() connects it to the rasterizer's log; until then note() does nothing, so
	// calls made during construction are not logged.
	RasterizerLog *log3d = nullptr;

	// Const because several of the queries it logs are const. An invalid RID leaves the bare call
	// name; a valid one with id 12 gives "mesh_get_aabb 12".
	void note(const char *p_call, RID p_rid = RID()) const {
		if (log3d && log3d->enabled) {
			log3d->add(p_rid.is_valid() ? String(p_call) + " " + itos(p_rid.get_id()) : String(p_call));
		}
	}

	// Only logged: unlike the overrides below, it does not pass the call on to the recording
	// storage.
	void update_dirty_resources() override { note("update_dirty_resources"); }
	AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const override {
		note("mesh_get_aabb", p_mesh);
		return RasterizerStorageRecording::mesh_get_aabb(p_mesh, p_skeleton);
	}
	AABB light_get_aabb(RID p_light) const override {
		note("light_get_aabb", p_light);
		return RasterizerStorageRecording::light_get_aabb(p_light);
	}
	int mesh_get_surface_count(RID p_mesh) const override {
		note("mesh_get_surface_count", p_mesh);
		return RasterizerStorageRecording::mesh_get_surface_count(p_mesh);
	}
	int mesh_get_blend_shape_count(RID p_mesh) const override {
		note("mesh_get_blend_shape_count", p_mesh);
		return RasterizerStorageRecording::mesh_get_blend_shape_count(p_mesh);
	}
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override {
		note("mesh_surface_get_material", p_mesh);
		return RasterizerStorageRecording::mesh_surface_get_material(p_mesh, p_surface);
	}
	bool material_casts_shadows(RID p_material) override {
		note("material_casts_shadows", p_material);
		return RasterizerStorageRecording::material_casts_shadows(p_material);
	}
	bool material_is_animated(RID p_material) override {
		note("material_is_animated", p_material);
		return RasterizerStorageRecording::material_is_animated(p_material);
	}
	void material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override {
		note("material_add_instance_owner", p_material);
		RasterizerStorageRecording::material_add_instance_owner(p_material, p_instance);
	}
	void material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override {
		note("material_remove_instance_owner", p_material);
		RasterizerStorageRecording::material_remove_instance_owner(p_material, p_instance);
	}
	void particles_set_emission_transform(RID p_particles, const Transform &p_transform) override {
		note("particles_set_emission_transform", p_particles);
		RasterizerStorageRecording::particles_set_emission_transform(p_particles, p_transform);
	}
	void instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override {
		note("instance_add_dependency", p_base);
		RasterizerStorageRecording::instance_add_dependency(p_base, p_instance);
	}
	void instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override {
		note("instance_remove_dependency", p_base);
		RasterizerStorageRecording::instance_remove_dependency(p_base, p_instance);
	}
};

class SceneRecordingRasterizer : public RasterizerRecording {
public:
	SceneLoggingStorage logging; // made after the plain storage: the storage singleton
	static inline SceneRecordingRasterizer *last = nullptr;

	RasterizerStorage *get_storage() override { return &logging; }
	// The server calls this through a function pointer, so the new object is left in last for
	// SetUp to find. Without the log connected here, note() would stay silent.
	static Rasterizer *create() {
		last = memnew(SceneRecordingRasterizer);
		last->logging.log3d = &last->log3d;
		return last;
	}
};

class Scene3D : public testing::Test {
protected:
	typedef RedoruRezizeScene::Instance Instance;
	typedef RasterizerSceneRecording::SceneDraw SceneDraw;

	ProjectSettings *settings = nullptr; // owned when made here
	RedoruRezize *server = nullptr;
	SceneRecordingRasterizer *driver = nullptr;
	RID scenario;

	void SetUp() override {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		// The factory has to be registered before the server is built: last is read straight after
		// construction, and init() then runs with that driver.
		Rasterizer::set_create_func(SceneRecordingRasterizer::create);
		server = memnew(RedoruRezizeRaster);
		driver = SceneRecordingRasterizer::last;
		server->init();
		scenario = server->scenario_create();
		renderer().record_draws = true;
	}

	void TearDown() override {
		// The server is finished before it is deleted, and the settings go last because they were
		// made before it.
		server->finish();
		memdelete(server);
		if (settings) {
			memdelete(settings);
		}
	}

	RedoruRezizeScene *scene() { return RedoruRezizeGlobals::scene; }
	RasterizerSceneRecording &renderer() { return driver->scene; }
	SceneLoggingStorage &storage() { return driver->logging; }
	Instance *inst(RID p_instance) { return scene()->instance_owner.get_or_null(p_instance); }
	// The cast is unchecked: the instance must be live and have a base, and D must be the data
	// type belonging to that kind of base.
	template <class D>
	D *data(RID p_instance) { return static_cast<D *>(inst(p_instance)->base_data); }
	// Applies the queued instance changes. Call it after placing something and before reading
	// transformed_aabb directly.
	void flush() { scene()->update_dirty_instances(); }

	// A mesh whose box is p_box (through its custom box).
	RID mesh(const AABB &p_box) {
		RID m = server->mesh_create();
		server->mesh_set_custom_aabb(m, p_box);
		return m;
	}
	RID omni(float p_range) {
		RID light = server->omni_light_create();
		server->light_set_param(light, RedoruRezize::LIGHT_PARAM_RANGE, p_range);
		return light;
	}
	// An instance of p_base at p_transform in p_scenario (the fixture's by default).
	RID place(RID p_base, const Transform &p_transform = Transform(), RID p_scenario = RID()) {
		RID instance = server->instance_create();
		server->instance_set_base(instance, p_base);
		server->instance_set_scenario(instance, p_scenario.is_valid() ? p_scenario : scenario);
		server->instance_set_transform(instance, p_transform);
		return instance;
	}
	static Transform at(float p_x, float p_y, float p_z) { return Transform(Basis(), Vector3(p_x, p_y, p_z)); }

	// A camera at the origin looking down -z.
	RID camera(float p_fov = 90, float p_near = 1, float p_far = 101) {
		// No transform is set, hence the origin. At 90 degrees and a square view the half-width
		// equals the distance: at z = -10 the view spans x from -10 to 10.
		RID cam = server->camera_create();
		server->camera_set_perspective(cam, p_fov, p_near, p_far);
		return cam;
	}
	// The view a camera gets of the scenario.
	const SceneDraw &view(RID p_camera, RID p_shadow_atlas = RID(), Size2 p_size = Size2(100, 100)) {
		// The result refers to the newest entry of scene_draws, so finish reading it, or copy it,
		// before rendering another view.
		scene()->render_camera(p_camera, scenario, p_size, p_shadow_atlas);
		EXPECT_GT(renderer().scene_draws.size(), 0);
		return renderer().scene_draws[renderer().scene_draws.size() - 1];
	}
	static bool holds(const SceneDraw &p_draw, RID p_instance) {
		for (int i = 0; i < p_draw.instances.size(); i++) {
			// The recorded view keeps pointers to instances, so ask before freeing any instance it
			// lists.
			if (static_cast<Instance *>(p_draw.instances[i])->own_rid == p_instance) {
				return true;
			}
		}
		return false;
	}

	// The 3D calls p_step makes (storage queries and renderer calls).
	template <class F>
	std::vector<std::string> calls_of(F p_step) {
		// Calls left from an earlier step are dropped, and logging is on only while p_step runs,
		// so the setup around it does not show up.
		driver->log3d.calls.resize(0);
		driver->log3d.enabled = true;
		p_step();
		driver->log3d.enabled = false;
		std::vector<std::string> out;
		for (int i = 0; i < driver->log3d.calls.size(); i++) {
			out.push_back(driver->log3d.calls[i].utf8().get_data());
		}
		return out;
	}
	// Must match the text note() writes for a valid RID, or comparisons with calls_of() fail.
	static std::string id_of(const char *p_call, RID p_rid) { return std::string(p_call) + " " + std::to_string(p_rid.get_id()); }
};

#endif // QV_TEST_SCENE3D_FIXTURE_H
