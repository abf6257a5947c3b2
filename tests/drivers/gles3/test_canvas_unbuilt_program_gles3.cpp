// A canvas material whose program GL refuses to build, on each kind of
// command, batched and one by one, unlit and under a light: the failure is
// reported when each program is built and never again, nothing of the item
// is drawn (nothing drawn with no program in use), and no uniform reports
// the missing program.

#include "tests/drivers/gles3/gl_test_context.h"

#include "servers/visual/shader_types.h"
#include "tests/drivers/canvas_draw_count_scenes.h"
#include "tests/drivers/canvas_light_scenes.h"

#include <string>

namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;
typedef RasterizerCanvas::Light Light;
typedef RedoruRezize RR;

TEST_F(GLDriverTest, ACanvasMaterialGLRefusesIsReportedOnceAndDrawsNothing) {
	GL_TEST_REQUIRE_CONTEXT();
	namespace D = canvas_draw_count_scenes;
	using canvas_light_scenes::solid;
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID texture = make_texture(4, 4, solid(4, 4, 255, 255, 255));
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type canvas_item;\nvoid fragment() { COLOR = vec4(0.0, 1.0, 0.0, 1.0); }\n");
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	storage->update_dirty_resources();
	// Code the shading language took but GL does not.
	RasterizerStorageGLES3::Shader *s = storage->shader_owner.get_or_null(shader);
	ShaderGLES3::CustomCode refused;
	refused.vertex = "this is not GLSL;\n";
	s->program_manager->set_custom_shader_code(s->code_id, refused);

	Light *light = memnew(Light);
	light->mode = RR::CANVAS_LIGHT_MODE_ADD;
	light->texture = make_texture(32, 16, solid(32, 16, 255, 255, 255));
	light->xform.elements[2] = Vector2(16, 8);
	light->light_internal = canvas->light_internal_create();
	canvas_light_scenes::prepare(light, storage->texture_size_with_proxy(light->texture));
	canvas->light_internal_update(light->light_internal, light);

	const bool saved = canvas->bdata.settings.use_batching;
	size_t builds = 0;
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		for (const bool lit : { false, true }) {
			for (int i = 0; i < int(sizeof(D::kCases) / sizeof(D::kCases[0])); i++) {
				const std::string what = std::string(D::kCases[i].name) + (batching ? ", batched" : ", one by one") + (lit ? ", lit" : "");
				for (int frame = 0; frame < 2; frame++) {
					SCOPED_TRACE(what + ", frame " + std::to_string(frame));
					const RID target = begin_target(32, 16, Color(0, 0, 0, 1));
					Item *item = new_item();
					D::fill(item, i, texture);
					item->material = material;
					item->global_rect_cache = item->get_rect();
					errors->clear();
					const uint32_t draws = storage->info.current_counts.draw_calls_2d;
					Light *first = lit ? light : nullptr;
					canvas->canvas_begin();
					canvas->canvas_render_items_begin(Color(1, 1, 1, 1), first, Transform2D());
					canvas->canvas_render_items(item, 0, Color(1, 1, 1, 1), first, Transform2D());
					canvas->canvas_render_items_end();
					canvas->canvas_end();
					driver->set_current_render_target(RID());
					driver->end_frame(false);
					int drawn = 0;
					for (const Pixel &p : read_target(target, 32, 16)) {
						drawn += pixel_near(p, { 0, 0, 0, 255 }) ? 0 : 1;
					}
					EXPECT_EQ(drawn, 0);
					EXPECT_EQ(storage->info.current_counts.draw_calls_2d, draws);
					for (const CapturedError &e : errors->errors) {
						// Only the builds report, the first time each program is asked for.
						EXPECT_EQ(frame, 0) << e.function << ": " << e.error;
						EXPECT_EQ(e.function.find("uniform"), std::string::npos) << e.function << ": " << e.error;
						builds += e.error.find("CanvasShaderGLES3: Vertex Program Compilation Failed:") != std::string::npos ? 1 : 0;
					}
					storage->free(target);
				}
			}
		}
	}
	canvas->bdata.settings.use_batching = saved;
	EXPECT_GT(builds, 0u);
	errors->clear();
	canvas->light_internal_free(light->light_internal);
	storage->free(light->texture);
	memdelete(light);
	storage->free(material);
	storage->free(shader);
	storage->free(texture);
	if (types) {
		memdelete(types);
	}
}

} // namespace QV_TEST_UNIT
