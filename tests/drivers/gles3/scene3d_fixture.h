#ifndef QV_TEST_SCENE3D_FIXTURE_H
#define QV_TEST_SCENE3D_FIXTURE_H

// GLScene3DTest: the GL driver fixture with its 3D renderer initialised,
// and the small things 3D tests build scenes from: boxes and floors with
// normals, materials from shader code, and instances the test owns.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/config/project_settings.h"
#include "drivers/gles3/rasterizer_scene_gles3.h"
#include "servers/visual/shader_types.h"

#include <memory>
#include <vector>

// An instance as the scene server would hand it over.
struct Scene3DInstance : public RasterizerScene::InstanceBase {
	void base_changed(bool p_aabb, bool p_materials) override {}
	void base_removed() override {}
};

class GLScene3DTest : public GLDriverTest {
protected:
	RasterizerSceneGLES3 *scene = nullptr;
	ShaderTypes *types = nullptr;
	std::vector<std::unique_ptr<Scene3DInstance>> instances;
	std::vector<RID> owned; // freed in reverse at the end

	void SetUp() override {
		GLDriverTest::SetUp();
		if (!storage) {
			return;
		}
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		// The server declares this one; a small directional shadow is enough
		// here. The driver reads it when it starts.
		ProjectSettings::get_singleton()->set("rendering/quality/directional_shadow/size", 1024);
		restart_driver();
		_start_scene();
	}
	void TearDown() override {
		if (scene) {
			_stop_scene();
		}
		if (types) {
			memdelete(types);
			types = nullptr;
		}
		GLDriverTest::TearDown();
	}

	// The driver's own 3D renderer, set up now rather than at its first
	// view: the driver's frame start refreshes it as in a game.
	void _start_scene() {
		scene = driver->scene;
		scene->initialize();
		storage->update_dirty_resources();
	}
	// The driver deletes its renderer with itself.
	void _stop_scene() {
		for (size_t i = owned.size(); i > 0; i--) {
			storage->free(owned[i - 1]);
		}
		owned.clear();
		instances.clear();
		scene = nullptr;
	}
	// A new driver and 3D renderer, as the window starts them (for what
	// they read of the settings only then); everything made before is gone.
	void restart_scene() {
		_stop_scene();
		restart_driver();
		_start_scene();
	}

	RID keep(RID p_rid) {
		owned.push_back(p_rid);
		return p_rid;
	}
	RID material(const String &p_code) {
		const RID shader = keep(storage->shader_create());
		storage->shader_set_code(shader, p_code);
		const RID m = keep(storage->material_create());
		storage->material_set_shader(m, shader);
		return m;
	}
	// Triangles with a normal per vertex, as position then normal floats.
	RID mesh_of(const std::vector<float> &p_position_normal, const AABB &p_aabb, int p_surfaces = 1, RedoruRezize::PrimitiveType p_primitive = RedoruRezize::PRIMITIVE_TRIANGLES) {
		const RID mesh = keep(storage->mesh_create());
		PoolVector<uint8_t> bytes;
		bytes.resize(int(p_position_normal.size() * sizeof(float)));
		memcpy(bytes.write().ptr(), p_position_normal.data(), p_position_normal.size() * sizeof(float));
		for (int i = 0; i < p_surfaces; i++) {
			storage->mesh_add_surface(mesh, RedoruRezize::ARRAY_FORMAT_VERTEX | RedoruRezize::ARRAY_FORMAT_NORMAL, p_primitive, bytes, int(p_position_normal.size() / 6), PoolVector<uint8_t>(), 0, p_aabb, Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		}
		return mesh;
	}
	// An axis-aligned box of half size p_half around the origin, faces
	// wound clockwise seen from outside (the renderer's front faces).
	RID box(float p_half, int p_surfaces = 1, RedoruRezize::PrimitiveType p_primitive = RedoruRezize::PRIMITIVE_TRIANGLES) {
		std::vector<float> v;
		const float h = p_half;
		for (int axis = 0; axis < 3; axis++) {
			for (int sign = -1; sign <= 1; sign += 2) {
				Vector3 n;
				n[axis] = float(sign);
				const Vector3 u = Vector3(n.y, n.z, n.x) * h; // an axis of the face
				const Vector3 w = n.cross(u); // the other, so that u x w points along n
				const Vector3 c = n * h;
				const Vector3 corners[4] = { c - u - w, c + u - w, c + u + w, c - u + w };
				const int order[6] = { 0, 2, 1, 0, 3, 2 };
				for (int k : order) {
					v.insert(v.end(), { corners[k].x, corners[k].y, corners[k].z, n.x, n.y, n.z });
				}
			}
		}
		return mesh_of(v, AABB(Vector3(-h, -h, -h), Vector3(2 * h, 2 * h, 2 * h)), p_surfaces, p_primitive);
	}
	// A square floor at height p_y facing up (clockwise seen from above).
	RID floor_quad(float p_half, float p_y) {
		const float h = p_half;
		return mesh_of({ -h, p_y, h, 0, 1, 0, h, p_y, -h, 0, 1, 0, h, p_y, h, 0, 1, 0,
							   -h, p_y, h, 0, 1, 0, -h, p_y, -h, 0, 1, 0, h, p_y, -h, 0, 1, 0 },
				AABB(Vector3(-h, p_y, -h), Vector3(2 * h, 0, 2 * h)));
	}
	Scene3DInstance *instance_of(RID p_base, RedoruRezize::InstanceType p_type = RedoruRezize::INSTANCE_MESH, const Transform &p_transform = Transform()) {
		instances.emplace_back(new Scene3DInstance);
		Scene3DInstance *instance = instances.back().get();
		instance->base_type = p_type;
		instance->base = p_base;
		instance->transform = p_transform;
		if (p_type == RedoruRezize::INSTANCE_MESH) {
			instance->materials.resize(storage->mesh_get_surface_count(p_base));
		}
		return instance;
	}
};

// A square target cleared to black under an environment with a black
// background and no ambient light, so a shot shows only what lights and
// emission put there.
class GLDarkViewTest : public GLScene3DTest {
protected:
	RID target;
	RID environment;

	void begin_dark_view(int p_size) {
		target = keep(begin_target(p_size, p_size, Color(0, 0, 0, 1)));
		environment = scene->environment_create();
		scene->environment_set_background(environment, RedoruRezize::ENV_BG_COLOR);
		scene->environment_set_bg_color(environment, Color(0, 0, 0, 1));
		scene->environment_set_ambient_light(environment, Color(0, 0, 0, 1), 0, 0);
	}
	// The view again on a new driver and renderer (restart_scene).
	void restart_dark_view(int p_size) {
		scene->free(environment);
		environment = RID();
		restart_scene();
		begin_dark_view(p_size);
	}
	void TearDown() override {
		if (scene && environment.is_valid()) {
			scene->free(environment);
		}
		GLScene3DTest::TearDown();
	}
};

#endif // QV_TEST_SCENE3D_FIXTURE_H
