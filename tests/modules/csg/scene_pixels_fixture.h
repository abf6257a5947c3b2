#ifndef QV_TEST_SCENE_PIXELS_FIXTURE_H
#define QV_TEST_SCENE_PIXELS_FIXTURE_H

// ScenePixelsFixture: a scene tree drawn for real in 3D: the working
// rendering server over the GLES3 driver (Xvfb + llvmpipe, synchronous GL
// debug output on), the root viewport 64 x 64 with an orthogonal Camera at
// z = 5 looking down -Z over -2..2 and a DirectionalLight shining along -Z.
// render() runs a frame, draws and reads the root's texture back; tests
// check coverage (background or not), which stays true whatever tone
// mapping the frame applies.

#include "core/config/project_settings.h"
#include "core/object/message_queue.h"
#include "core/os/os.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "modules/csg/register_types.h"
#include "scene/3d/camera.h"
#include "scene/3d/light.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/material.h"
#include "scene/resources/shader.h"
#include "scene/scene_string_names.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "servers/visual/shader_types.h"
#include "tests/drivers/gles3/gl_test_context.h"
#include "tests/support/error_capture.h"
#include "tests/support/test_os.h"

#include <gtest/gtest.h>

#include <cstdio>

class ScenePixelsFixture : public testing::Test {
protected:
	static constexpr int VIEW = 64; // pixels; the camera spans -2..2 world units each way

	RedoruRezize *server = nullptr;
	PhysicsServer *physics = nullptr;
	SceneTree *tree = nullptr;
	MessageQueue *queue = nullptr; // owned when made here
	ProjectSettings *settings = nullptr; // owned when made here
	ErrorCapture *errors = nullptr; // made once the GL context is known
	ShaderTypes *types = nullptr; // owned when made here
	bool made_names = false;
	Size2 saved_window;
	Ref<Image> shot;

	void SetUp() override {
		GL_TEST_REQUIRE_CONTEXT();
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		if (!MessageQueue::get_singleton()) {
			queue = memnew(MessageQueue);
		}
		TestOS *os = static_cast<TestOS *>(OS::get_singleton());
		saved_window = os->window_size;
		os->window_size = Size2(GLTestContext::window_width(), GLTestContext::window_height());
		errors = new ErrorCapture();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		RasterizerGLES3::enable_debug_output();
		RasterizerGLES3::make_current();
		server = memnew(RedoruRezizeRaster);
		server->init();
		server->set_default_clear_color(Color(0, 0, 0, 1));
		made_names = !SceneStringNames::get_singleton();
		SceneStringNames::create();
		Node::init_node_hrcr();
		physics = memnew(PhysicsServerSW);
		physics->init();
		tree = memnew(SceneTree);
		tree->init();
		root()->set_size(Size2(VIEW, VIEW));
		root()->set_update_mode(Viewport::UPDATE_ALWAYS);

		Camera *camera = memnew(Camera);
		camera->set_orthogonal(4, 0.1, 10);
		camera->set_translation(Vector3(0, 0, 5));
		root()->add_child(camera);
		camera->make_current();
		root()->add_child(memnew(DirectionalLight));
	}
	void TearDown() override {
		if (!server) {
			return;
		}
		shot.unref();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		physics->finish();
		memdelete(physics);
		if (made_names) {
			SceneStringNames::free();
		}
		server->finish();
		memdelete(server);
		// Nothing here reports an error: a GL report or a shader that did
		// not compile (drawn with the default material) fails the test.
		for (const CapturedError &e : errors->errors) {
			ADD_FAILURE() << e.function << ": " << e.error << " " << e.message;
		}
		delete errors;
		if (types) {
			memdelete(types);
		}
		if (queue) {
			memdelete(queue);
		}
		if (settings) {
			memdelete(settings);
		}
		static_cast<TestOS *>(OS::get_singleton())->window_size = saved_window;
	}

	Viewport *root() const { return tree->get_root(); }
	template <class T>
	T *add(Node *p_parent) {
		T *node = memnew(T);
		p_parent->add_child(node);
		return node;
	}
	// An unshaded material of one colour: coverage does not hang on lighting.
	static Ref<Material> flat(const Color &p_color) {
		Ref<Shader> shader;
		shader.instance();
		char code[160];
		snprintf(code, sizeof(code), "shader_type spatial; render_mode unshaded; void fragment() { ALBEDO = vec3(%.3f, %.3f, %.3f); }", p_color.r, p_color.g, p_color.b);
		shader->set_code(code);
		Ref<ShaderMaterial> m;
		m.instance();
		m->set_shader(shader);
		return m;
	}
	// A lit white material: the light shines straight at faces toward the camera.
	static Ref<Material> lit() {
		Ref<Shader> shader;
		shader.instance();
		shader->set_code("shader_type spatial; render_mode specular_disabled; void fragment() { ALBEDO = vec3(1.0); ROUGHNESS = 1.0; }");
		Ref<ShaderMaterial> m;
		m.instance();
		m->set_shader(shader);
		return m;
	}
	// A few frames (deferred rebuilds land in the first), then the draw.
	void render() {
		for (int i = 0; i < 2; i++) {
			MessageQueue::get_singleton()->flush();
			tree->iteration(0.016f);
			tree->idle(0.016f);
		}
		MessageQueue::get_singleton()->flush();
		server->draw(false);
		shot = server->texture_get_data(server->viewport_get_texture(root()->get_viewport_rid()));
		ASSERT_TRUE(shot.is_valid());
		ASSERT_EQ(shot->get_width(), VIEW);
	}
	// The pixel under world (p_x, p_y) of the plane the camera faces.
	// The texture reads back bottom row first, as GL keeps it.
	Color at_world(float p_x, float p_y) {
		const int column = int((p_x + 2) / 4 * VIEW);
		const int row_from_bottom = int((p_y + 2) / 4 * VIEW);
		shot->lock();
		const Color c = shot->get_pixel(column, row_from_bottom);
		shot->unlock();
		return c;
	}
	// Something was drawn there: clearly off the black background.
	bool covered(float p_x, float p_y) {
		const Color c = at_world(p_x, p_y);
		return MAX(c.r, MAX(c.g, c.b)) > 0.15f;
	}
	// What is seen there: '.' the background, 'W' a warm material (red
	// well over blue), 'C' a cool one (blue well over red), '?' neither
	// (white: drawn with the default material). Hues survive tone mapping.
	char seen(float p_x, float p_y) {
		const Color c = at_world(p_x, p_y);
		if (!covered(p_x, p_y)) {
			return '.';
		}
		return c.r > c.b + 0.2f ? 'W' : c.b > c.r + 0.2f ? 'C' : '?';
	}
};

#endif // QV_TEST_SCENE_PIXELS_FIXTURE_H
