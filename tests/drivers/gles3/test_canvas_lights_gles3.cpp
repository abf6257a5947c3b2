// 2D lights, shadow maps, normal maps and the back buffer of the GLES3
// canvas, checked by reading pixels back. Lights are set up here as the
// viewport pass sets them up each frame (texture rect, transforms, radius),
// and drawn through the renderer's own calls.

#include "tests/drivers/gles3/gl_test_context.h"

#include "servers/visual/shader_types.h"
#include "tests/drivers/canvas_format_scenes.h"
#include "tests/drivers/canvas_join_scenes.h"
#include "tests/drivers/canvas_light_scenes.h"

#include <cmath>

namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;
typedef RasterizerCanvas::Light Light;
typedef RedoruRezize RR;

namespace {

using canvas_light_scenes::byte_of;
using canvas_light_scenes::solid;

Pixel rgb(double p_r, double p_g, double p_b) {
	return { byte_of(p_r), byte_of(p_g), byte_of(p_b), 255 };
}

Pixel rgb3(const double p_c[3]) {
	return rgb(p_c[0], p_c[1], p_c[2]);
}

} // namespace

class GLCanvasLightTest : public GLDriverTest {
protected:
	std::vector<Light *> lights;
	ShaderTypes *types = nullptr;

	void SetUp() override {
		GLDriverTest::SetUp();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
	}
	void TearDown() override {
		for (Light *light : lights) {
			if (canvas) {
				canvas->light_internal_free(light->light_internal);
			}
			memdelete(light);
		}
		lights.clear();
		if (types) {
			memdelete(types);
			types = nullptr;
		}
		GLDriverTest::TearDown();
	}

	// A light of p_mode whose texture (p_texture_size, white unless given)
	// is centred on p_position.
	Light *new_light(RR::CanvasLightMode p_mode, const Vector2 &p_position, const Size2 &p_texture_size, RID p_texture = RID()) {
		Light *light = memnew(Light);
		light->mode = p_mode;
		light->texture = p_texture.is_valid() ? p_texture : make_texture(int(p_texture_size.x), int(p_texture_size.y), solid(int(p_texture_size.x), int(p_texture_size.y), 255, 255, 255));
		light->xform.elements[2] = p_position;
		light->light_internal = canvas->light_internal_create();
		lights.push_back(light);
		return light;
	}

	// What the viewport pass computes for each light before drawing.
	void prepare(Light *p_light) {
		canvas_light_scenes::prepare(p_light, storage->texture_size_with_proxy(p_light->texture));
		canvas->light_internal_update(p_light->light_internal, p_light);
	}

	// Renders the light's shadow map from p_occluders, then its values.
	void render_shadow(Light *p_light, RasterizerCanvas::LightOccluderInstance *p_occluders) {
		canvas->canvas_light_shadow_buffer_update(p_light->shadow_buffer, p_light->xform_cache.affine_inverse(), p_light->item_shadow_mask, p_light->radius_cache / 1000.0f, p_light->radius_cache * 1.1f, p_occluders, &p_light->shadow_matrix_cache);
		canvas->light_internal_update(p_light->light_internal, p_light);
	}

	// Draws the items at z level p_z under the lights (in list order).
	void draw_lit(const std::vector<Item *> &p_items, const std::vector<Light *> &p_lights, int p_z = 0, const Color &p_modulate = Color(1, 1, 1, 1)) {
		for (size_t i = 0; i < p_items.size(); i++) {
			p_items[i]->next = i + 1 < p_items.size() ? p_items[i + 1] : nullptr;
			p_items[i]->global_rect_cache = p_items[i]->final_transform.xform(p_items[i]->get_rect());
		}
		for (size_t i = 0; i < p_lights.size(); i++) {
			p_lights[i]->next_ptr = i + 1 < p_lights.size() ? p_lights[i + 1] : nullptr;
		}
		Light *first = p_lights.empty() ? nullptr : p_lights[0];
		canvas->canvas_begin();
		canvas->canvas_render_items_begin(p_modulate, first, Transform2D());
		if (!p_items.empty()) {
			canvas->canvas_render_items(p_items[0], p_z, p_modulate, first, Transform2D());
		}
		canvas->canvas_render_items_end();
		canvas->canvas_end();
		driver->set_current_render_target(RID());
		driver->end_frame(false);
	}

	RID canvas_material(const char *p_code) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, p_code);
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		return material;
	}
};

// ---- the light's values ----

TEST(GLCanvasLightData, FillFollowsTheLight) {
	struct Case {
		RR::CanvasLightMode mode;
		float radius;
		float outside_alpha;
		float gradient;
		float distance_mult;
	};
	const Case cases[] = {
		{ RR::CANVAS_LIGHT_MODE_ADD, 0, 0, 0, 0 }, // no radius: no gradient, no distance
		{ RR::CANVAS_LIGHT_MODE_SUB, 10, 0, float(4.0 / 11.0), 11 },
		{ RR::CANVAS_LIGHT_MODE_MIX, 10, 0, float(4.0 / 11.0), 11 },
		{ RR::CANVAS_LIGHT_MODE_MASK, 20, 1, float(4.0 / 22.0), 22 },
	};
	for (const Case &c : cases) {
		Light light;
		light.mode = c.mode;
		light.color = Color(1, 0.5f, 0.25f, 0.5f);
		light.energy = 2;
		light.radius_cache = c.radius;
		light.shadow_gradient_length = 4;
		light.shadow_buffer_size = 512;
		light.shadow_smooth = 1;
		light.height = 7;
		light.xform_cache.elements[2] = Vector2(3, 5);
		RasterizerCanvasBaseGLES3::LightInternal::Data data;
		RasterizerCanvasBaseGLES3::light_internal_fill(data, &light);
		EXPECT_FLOAT_EQ(data.light_outside_alpha, c.outside_alpha) << c.mode;
		EXPECT_FLOAT_EQ(data.shadow_gradient, c.gradient) << c.mode;
		EXPECT_FLOAT_EQ(data.shadow_distance_mult, c.distance_mult) << c.mode;
		// Energy scales every channel, alpha too.
		EXPECT_FLOAT_EQ(data.light_color[0], 2);
		EXPECT_FLOAT_EQ(data.light_color[3], 1);
		EXPECT_FLOAT_EQ(data.shadowpixel_size, 2.0f / 512);
		EXPECT_FLOAT_EQ(data.light_height, 7);
		// The local matrix undoes the light's placement.
		EXPECT_FLOAT_EQ(data.light_local_matrix[12], -3);
		EXPECT_FLOAT_EQ(data.light_local_matrix[13], -5);
	}
	// The block's layout is the program's std140 one.
	EXPECT_EQ(offsetof(RasterizerCanvasBaseGLES3::LightInternal::Data, light_color), 192u);
	EXPECT_EQ(offsetof(RasterizerCanvasBaseGLES3::LightInternal::Data, light_pos), 224u);
	EXPECT_EQ(offsetof(RasterizerCanvasBaseGLES3::LightInternal::Data, shadow_distance_mult), 248u);
}

TEST_F(GLCanvasLightTest, MissingRecordsReportAndChangeNothing) {
	Light light;
	errors->clear();
	canvas->light_internal_update(RID(), &light);
	EXPECT_TRUE(errors->has("Condition \"!li\" is true."));
	errors->clear();
	canvas->light_internal_free(RID());
	EXPECT_TRUE(errors->has("Condition \"!li\" is true."));
	errors->clear();
	const GLFunctions &gl = GLLoader::gl;
	gl.Enable(GL_BLEND);
	canvas->canvas_light_shadow_buffer_update(RID(), Transform2D(), 1, 1, 100, nullptr, nullptr);
	EXPECT_TRUE(errors->has("Condition \"!cls\" is true."));
	EXPECT_TRUE(gl.IsEnabled(GL_BLEND));
}

// ---- light passes ----

TEST_F(GLCanvasLightTest, LightModesBlendTheirPassInsideTheTexture) {
	for (const canvas_light_scenes::LightModeCase &c : canvas_light_scenes::light_mode_cases()) {
		const RID target = begin_target(32, 32, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 32, 32), Color(0.5, 0.5, 0.5, 1));
		item->light_masked = c.masked;
		Light *light = new_light(c.mode, Vector2(8, 16), Size2(16, 32));
		light->color = Color(1, 0.5, 0.25, 1);
		light->energy = 0.8f;
		prepare(light);
		draw_lit({ item }, { light });
		const std::vector<Pixel> pixels = read_target(target, 32, 32);
		Pixel inside = rgb3(c.inside);
		inside.a = byte_of(c.inside_alpha);
		EXPECT_TRUE(pixel_near(pixels[16 * 32 + 4], inside)) << "mode " << c.mode;
		EXPECT_TRUE(pixel_near(pixels[16 * 32 + 24], rgb3(c.outside))) << "mode " << c.mode;
		storage->free(target);
	}
}

TEST_F(GLCanvasLightTest, MasksZRangeScaleAndOffsetChooseTheLitPixels) {
	// An add light of a 16x16 white texture over a 0.25 grey item adds 0.25
	// (light colour 0.25, alpha 1) where it reaches.
	struct Case {
		const char *name;
		int item_mask, light_mask;
		int z, z_min, z_max;
		float scale;
		Vector2 offset;
		Rect2 lit; // the pixels the light reaches
	};
	const Case cases[] = {
		{ "plain", 1, 1, 0, -1024, 1024, 1, Vector2(), Rect2(8, 8, 16, 16) },
		{ "cull mask", 1, 2, 0, -1024, 1024, 1, Vector2(), Rect2() },
		{ "shared mask bit", 3, 2, 0, -1024, 1024, 1, Vector2(), Rect2(8, 8, 16, 16) },
		{ "below the z range", 1, 1, 0, 1, 5, 1, Vector2(), Rect2() },
		{ "inside the z range", 1, 1, 5, 1, 5, 1, Vector2(), Rect2(8, 8, 16, 16) },
		{ "scaled", 1, 1, 0, -1024, 1024, 0.5f, Vector2(), Rect2(12, 12, 8, 8) },
		{ "offset", 1, 1, 0, -1024, 1024, 1, Vector2(6, -4), Rect2(14, 4, 16, 16) },
	};
	const RID texture = make_texture(16, 16, solid(16, 16, 255, 255, 255));
	for (const Case &c : cases) {
		const RID target = begin_target(32, 32, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 32, 32), Color(0.25, 0.25, 0.25, 1));
		item->light_mask = c.item_mask;
		Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(16, 16), Size2(), texture);
		light->color = Color(0.25, 0.25, 0.25, 1);
		light->item_mask = c.light_mask;
		light->z_min = c.z_min;
		light->z_max = c.z_max;
		light->scale = c.scale;
		light->texture_offset = c.offset;
		prepare(light);
		draw_lit({ item }, { light }, c.z);
		const std::vector<Pixel> pixels = read_target(target, 32, 32);
		for (int y = 0; y < 32; y++) {
			for (int x = 0; x < 32; x++) {
				const bool lit = c.lit.has_point(Vector2(x + 0.5f, y + 0.5f));
				// 0.25 + 0.25 x 0.25 x 1 (item times light, added at alpha 1).
				const Pixel expected = lit ? rgb(0.25 + 0.0625, 0.25 + 0.0625, 0.25 + 0.0625) : rgb(0.25, 0.25, 0.25);
				ASSERT_TRUE(pixel_near(pixels[y * 32 + x], expected)) << c.name << " at " << x << ", " << y;
			}
		}
		storage->free(target);
	}
}

TEST_F(GLCanvasLightTest, UnlitPassRulesFollowAlphaAndMaterial) {
	// A 0.5 grey item on black under a full add light of colour 0.5.
	struct Case {
		const char *name;
		const char *shader; // null: no material
		float alpha;
		Pixel expected;
	};
	const Case cases[] = {
		// Alpha at 0.0009: no unlit pass; the light pass adds 0.5 x 0.5 x 0.0009 x 0.5 (nothing in 8 bits).
		{ "almost transparent", nullptr, 0.0009f, rgb(0, 0, 0) },
		// The pass colour is the item's times the light's: 0.25 at alpha 1.
		{ "normal", nullptr, 1, rgb(0.75, 0.75, 0.75) },
		{ "light only", "shader_type canvas_item; render_mode light_only;", 1, rgb(0.25, 0.25, 0.25) },
		{ "unshaded", "shader_type canvas_item; render_mode unshaded;", 1, rgb(0.5, 0.5, 0.5) },
		// Add blending makes an item unshaded too.
		{ "blend add", "shader_type canvas_item; render_mode blend_add;", 1, rgb(0.5, 0.5, 0.5) },
	};
	for (const Case &c : cases) {
		const RID target = begin_target(16, 16, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 16, 16), Color(0.5, 0.5, 0.5, 1));
		item->final_modulate = Color(1, 1, 1, c.alpha);
		if (c.shader) {
			item->material = canvas_material(c.shader);
		}
		Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(8, 8), Size2(16, 16));
		light->color = Color(0.5, 0.5, 0.5, 1);
		prepare(light);
		draw_lit({ item }, { light });
		EXPECT_TRUE(pixel_near(read_target(target, 16, 16)[8 * 16 + 8], c.expected)) << c.name;
		storage->free(target);
	}
}

// AT_LIGHT_PASS, read in either stage, is false in the unlit pass (red) and
// true in the light pass (another colour, added at the light's 0.5).
TEST_F(GLCanvasLightTest, AtLightPassTellsThePassesApartInBothStages) {
	struct Case {
		const char *stage;
		const char *shader;
		Pixel expected;
	};
	const Case cases[] = {
		{ "vertex", "shader_type canvas_item; void vertex() { COLOR = AT_LIGHT_PASS ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0); }", rgb(1, 0.5, 0) },
		{ "fragment", "shader_type canvas_item; void fragment() { COLOR = AT_LIGHT_PASS ? vec4(0.0, 0.0, 1.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0); }", rgb(1, 0, 0.5) },
	};
	for (const Case &c : cases) {
		const RID target = begin_target(16, 16, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 16, 16), Color(1, 1, 1, 1));
		item->material = canvas_material(c.shader);
		Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(8, 8), Size2(16, 16));
		light->color = Color(0.5, 0.5, 0.5, 1);
		prepare(light);
		errors->clear();
		draw_lit({ item }, { light });
		EXPECT_EQ(errors->count(), 0u) << c.stage << ": " << errors->last();
		EXPECT_TRUE(pixel_near(read_target(target, 16, 16)[8 * 16 + 8], c.expected)) << c.stage;
		storage->free(target);
	}
}

TEST_F(GLCanvasLightTest, LightTextureColoursThePassAndLaterItemsBlendAsBefore) {
	// A red-and-green light texture (left red, right green) over a white item
	// under a mix light, then an unlit grey item on top with half alpha.
	std::vector<uint8_t> texels;
	for (int i = 0; i < 2; i++) {
		texels.insert(texels.end(), { 255, 0, 0, 255, 0, 255, 0, 255 });
	}
	const RID texture = make_texture(2, 2, texels);
	const RID target = begin_target(32, 32, Color(0, 0, 0, 1));
	Item *lit = new_item();
	add_rect(lit, Rect2(0, 0, 32, 32), Color(1, 1, 1, 1));
	Item *top = new_item();
	add_rect(top, Rect2(0, 24, 32, 8), Color(0.5, 0.5, 0.5, 0.5));
	top->light_mask = 2; // the light skips it
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_MIX, Vector2(16, 16), Size2(), texture);
	light->scale = 16; // 2x2 texels over the whole target
	prepare(light);
	draw_lit({ lit, top }, { light });
	const std::vector<Pixel> pixels = read_target(target, 32, 32);
	EXPECT_TRUE(pixel_near(pixels[8 * 32 + 4], rgb(1, 0, 0)));
	EXPECT_TRUE(pixel_near(pixels[8 * 32 + 28], rgb(0, 1, 0)));
	// The grey item mixes at half alpha again after the light's blend.
	EXPECT_TRUE(pixel_near(pixels[28 * 32 + 4], rgb(0.75, 0.25, 0.25)));
	EXPECT_TRUE(pixel_near(pixels[28 * 32 + 28], rgb(0.25, 0.75, 0.25)));
	storage->free(target);
}

// ---- shadows ----

class GLCanvasShadowTest : public GLCanvasLightTest {
protected:
	RID occluder;
	RasterizerCanvas::LightOccluderInstance instance;

	// A box occluder right of the light at (32, 32): x 40..48, y 28..36.
	void make_box_occluder() {
		occluder = storage->canvas_light_occluder_create();
		storage->canvas_light_occluder_set_polylines(occluder, canvas_light_scenes::box_occluder_lines());
		instance.polygon_buffer = occluder;
		instance.xform_cache = Transform2D();
	}

	// A 0.25 grey item under a white add light with shadows: 0.5 where lit,
	// 0.25 in shadow (the shadow colour is transparent black).
	std::vector<Pixel> draw_shadowed(RR::CanvasLightShadowFilter p_filter, int p_shadow_mask = 1, float p_gradient_length = 0) {
		Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 32), Size2(128, 128));
		light->shadow_buffer = storage->canvas_light_shadow_buffer_create(256);
		light->shadow_buffer_size = 256;
		light->shadow_filter = p_filter;
		light->item_shadow_mask = p_shadow_mask;
		light->shadow_gradient_length = p_gradient_length;
		prepare(light);
		// Shadow maps come first, as in the viewport pass; the target's
		// clear waits for the canvas.
		render_shadow(light, &instance);
		const RID target = begin_target(64, 64, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 64, 64), Color(0.25, 0.25, 0.25, 1));
		draw_lit({ item }, { light });
		std::vector<Pixel> pixels = read_target(target, 64, 64);
		storage->free(light->shadow_buffer);
		storage->free(target);
		return pixels;
	}

	void TearDown() override {
		if (storage && occluder.is_valid()) {
			storage->free(occluder);
		}
		GLCanvasLightTest::TearDown();
	}
};

TEST_F(GLCanvasShadowTest, BoxOccluderShadesWhatLiesBehindItForEveryFilter) {
	make_box_occluder();
	const RR::CanvasLightShadowFilter filters[] = { RR::CANVAS_LIGHT_FILTER_NONE, RR::CANVAS_LIGHT_FILTER_PCF3, RR::CANVAS_LIGHT_FILTER_PCF5, RR::CANVAS_LIGHT_FILTER_PCF7, RR::CANVAS_LIGHT_FILTER_PCF9, RR::CANVAS_LIGHT_FILTER_PCF13 };
	for (RR::CanvasLightShadowFilter filter : filters) {
		const std::vector<Pixel> pixels = draw_shadowed(filter);
		// Behind the box, on the axis through the light: shadow.
		EXPECT_TRUE(pixel_near(pixels[32 * 64 + 58], rgb(0.25, 0.25, 0.25))) << "filter " << filter;
		EXPECT_TRUE(pixel_near(pixels[31 * 64 + 62], rgb(0.25, 0.25, 0.25))) << "filter " << filter;
		// In front of the box, and in the other three directions: lit.
		const int lit[][2] = { { 36, 32 }, { 10, 32 }, { 32, 6 }, { 32, 58 }, { 58, 6 }, { 58, 58 } };
		for (const auto &p : lit) {
			EXPECT_TRUE(pixel_near(pixels[p[1] * 64 + p[0]], rgb(0.5, 0.5, 0.5))) << "filter " << filter << " at " << p[0] << ", " << p[1];
		}
	}
}

// A one-sided occluder's shadow keeps its sides through the game: the
// winding that decides which of its sides faces the light is the driver's
// from its start, not only once a first 3D view has been drawn (which
// turned it around for every later 2D frame).
TEST_F(GLCanvasShadowTest, OneSidedOccludersCastTheSameShadowBeforeAndAfterTheFirst3DView) {
	const GLFunctions &gl = GLLoader::gl;
	gl.FrontFace(GL_CCW); // a new context's winding
	restart_driver();
	make_box_occluder();
	const RR::CanvasOccluderPolygonCullMode modes[] = { RR::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE, RR::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE };
	std::vector<Pixel> before[2], after[2];
	for (int m = 0; m < 2; m++) {
		instance.cull_cache = modes[m];
		before[m] = draw_shadowed(RR::CANVAS_LIGHT_FILTER_NONE);
	}
	driver->scene->initialize(); // as the first 3D view does
	for (int m = 0; m < 2; m++) {
		instance.cull_cache = modes[m];
		after[m] = draw_shadowed(RR::CANVAS_LIGHT_FILTER_NONE);
	}
	// Inside the box, between its side towards the light and the far one,
	// a clockwise cull leaves the far side's depth (lit), a counter-clockwise
	// one the near side's (shadow); behind the box is shadow either way.
	const double inside[2] = { 0.5, 0.25 };
	for (int m = 0; m < 2; m++) {
		SCOPED_TRACE(modes[m]);
		for (const std::vector<Pixel> *pixels : { &before[m], &after[m] }) {
			const bool first = pixels == &before[m];
			EXPECT_TRUE(pixel_near((*pixels)[32 * 64 + 44], rgb(inside[m], inside[m], inside[m]))) << (first ? "before" : "after");
			EXPECT_TRUE(pixel_near((*pixels)[32 * 64 + 58], rgb(0.25, 0.25, 0.25))) << (first ? "before" : "after");
		}
	}
}

TEST_F(GLCanvasShadowTest, DepthsPackedIntoFourBytesShadeLikeFloatDepths) {
	// Where float targets cannot render, the shadow map keeps each depth in
	// the four bytes of an RGBA8 texel; forced here, the picture must stay.
	make_box_occluder();
	const std::vector<Pixel> floats = draw_shadowed(RR::CANVAS_LIGHT_FILTER_PCF5);
	storage->config.use_rgba_2d_shadows = true;
	canvas->apply_shadow_format();
	const std::vector<Pixel> packed = draw_shadowed(RR::CANVAS_LIGHT_FILTER_PCF5);

	// The map itself holds packed bytes: the occluder's depths spread over
	// the lower channels, below the clear value's 255 in alpha.
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 32), Size2(128, 128));
	light->shadow_buffer = storage->canvas_light_shadow_buffer_create(256);
	prepare(light);
	render_shadow(light, &instance);
	const RasterizerStorageGLES3::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.get_or_null(light->shadow_buffer);
	ASSERT_NE(cls, nullptr);
	std::vector<uint8_t> map(size_t(cls->size) * cls->height * 4);
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, cls->fbo);
	gl.ReadPixels(0, 0, cls->size, cls->height, GL_RGBA, GL_UNSIGNED_BYTE, map.data());
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	int spread = 0;
	for (size_t i = 0; i < map.size(); i += 4) {
		spread += map[i + 3] < 255 && (map[i + 1] || map[i + 2]);
	}
	EXPECT_GT(spread, 0);
	storage->free(light->shadow_buffer);
	storage->config.use_rgba_2d_shadows = false;
	canvas->apply_shadow_format();

	for (size_t i = 0; i < floats.size(); i++) {
		ASSERT_TRUE(pixel_near(packed[i], floats[i], 2)) << "pixel " << i % 64 << ", " << i / 64;
	}
}

TEST_F(GLCanvasShadowTest, HardShadowHasNoPenumbraAndWideFilterHasOne) {
	make_box_occluder();
	// Down the column x = 62, across the shadow's edges.
	auto partial_pixels = [](const std::vector<Pixel> &p_pixels) {
		int partial = 0;
		for (int y = 16; y < 48; y++) {
			const int g = p_pixels[y * 64 + 62].g;
			partial += g > byte_of(0.25) + 3 && g < byte_of(0.5) - 3;
		}
		return partial;
	};
	EXPECT_EQ(partial_pixels(draw_shadowed(RR::CANVAS_LIGHT_FILTER_NONE)), 0);
	EXPECT_GT(partial_pixels(draw_shadowed(RR::CANVAS_LIGHT_FILTER_PCF13)), 0);
}

TEST_F(GLCanvasShadowTest, GradientSoftensTheShadowBehindTheOccluder) {
	make_box_occluder();
	// Depth behind the box grows slowly (a perspective depth): a gradient
	// as long as the light's radius lets most of the shadow fade to lit.
	const int hard = draw_shadowed(RR::CANVAS_LIGHT_FILTER_NONE)[32 * 64 + 58].g;
	const int soft = draw_shadowed(RR::CANVAS_LIGHT_FILTER_NONE, 1, 200)[32 * 64 + 58].g;
	EXPECT_NEAR(hard, byte_of(0.25), 2);
	EXPECT_GT(soft, byte_of(0.25) + 10);
	EXPECT_LE(soft, byte_of(0.5) + 2);
}

TEST_F(GLCanvasShadowTest, ShadowMasksDecideWhoCastsAndReceives) {
	make_box_occluder();
	// The item's mask shares no bit with the light's shadow mask: no shadow.
	EXPECT_TRUE(pixel_near(draw_shadowed(RR::CANVAS_LIGHT_FILTER_NONE, 2)[32 * 64 + 58], rgb(0.5, 0.5, 0.5)));
	// An occluder outside the light's mask casts nothing.
	instance.light_mask = 2;
	EXPECT_TRUE(pixel_near(draw_shadowed(RR::CANVAS_LIGHT_FILTER_NONE)[32 * 64 + 58], rgb(0.5, 0.5, 0.5)));
}

TEST_F(GLCanvasShadowTest, DebugViewDrawsEachShadowMapAsARow) {
	make_box_occluder();
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 32), Size2(128, 128));
	light->shadow_buffer = storage->canvas_light_shadow_buffer_create(256);
	prepare(light);
	render_shadow(light, &instance);
	const RID target = begin_target(64, 64, Color(0, 0, 1, 1));
	canvas->canvas_debug_viewport_shadows(light);
	driver->set_current_render_target(RID());
	driver->end_frame(false);
	const std::vector<Pixel> pixels = read_target(target, 64, 64);
	// The row covers y 10..20 from x 10 to 54; the blue clear stays around it.
	EXPECT_NE(pixels[15 * 64 + 32].b, 255);
	EXPECT_TRUE(pixel_near(pixels[30 * 64 + 32], rgb(0, 0, 1)));
	// Without a target there is no width to draw the rows across.
	errors->clear();
	canvas->canvas_debug_viewport_shadows(light);
	EXPECT_TRUE(errors->has("Condition \"!storage->frame.current_rt\" is true."));
	storage->free(light->shadow_buffer);
	storage->free(target);
}

// ---- normal maps ----

// Drawn through the quad and batched.
TEST_F(GLCanvasLightTest, NormalMapFacingAwayFromTheLightStaysDark) {
	const bool saved = canvas->bdata.settings.use_batching;
	const RID white = make_texture(1, 1, { 255, 255, 255, 255 });
	for (const bool batching : { false, true }) {
		canvas->bdata.settings.use_batching = batching;
		for (const canvas_light_scenes::NormalMapCase &c : canvas_light_scenes::normal_map_cases()) {
			const RID target = begin_target(32, 32, Color(0, 0, 0, 1));
			Item *item = new_item();
			Item::CommandRect *rect = add_rect(item, Rect2(0, 0, 32, 32), Color(0.25, 0.25, 0.25, 1));
			rect->normal_map = make_texture(1, 1, { c.r, c.g, 255, 255 });
			if (c.transposed) {
				rect->texture = white;
				rect->flags |= Item::FLAG_TRANSPOSE;
			}
			if (c.turned) {
				item->final_transform = Transform2D(float(Math_PI), Vector2(32, 32));
			}
			Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(0, 16), Size2(64, 64));
			light->height = 8;
			prepare(light);
			draw_lit({ item }, { light });
			const double lit = canvas_light_scenes::normal_map_lit(c);
			const Pixel expected = rgb(lit, lit, lit);
			EXPECT_TRUE(pixel_near(read_target(target, 32, 32)[16 * 32 + 16], expected, 3)) << c.name << (batching ? ", batched" : "");
			storage->free(target);
		}
	}
	canvas->bdata.settings.use_batching = saved;
}

// ---- back buffer ----

// Item by item, the first item per canvas that reads the screen copies
// it; batched, every joined item that reads it copies it again, so a
// reader sees the readers drawn before it.
TEST_F(GLCanvasLightTest, ScreenTextureReadsWhatWasDrawnBefore) {
	const char *code = "shader_type canvas_item; void fragment() { COLOR = texture(SCREEN_TEXTURE, SCREEN_UV); COLOR.g = 1.0; }";
	const RID material = canvas_material(code);
	const RID other = canvas_material("shader_type canvas_item; void fragment() { COLOR = texture(SCREEN_TEXTURE, SCREEN_UV); COLOR.r = 1.0; }");
	const struct {
		bool batching;
		Pixel copied_right; // frame 2, right of the back-buffer copy
		Pixel second_left; // frame 3, where the second reader lies over the first
	} cases[] = {
		// The reader keeps frame 1's copy (blue there) and the second
		// reader the copy made before the first.
		{ false, rgb(0, 1, 1), rgb(1, 0, 1) },
		// The reader copies the red target again; the second reader sees
		// the first's cyan.
		{ true, rgb(1, 1, 0), rgb(1, 1, 1) },
	};
	for (const auto &c : cases) {
		const bool saved = canvas->bdata.settings.use_batching;
		canvas->bdata.settings.use_batching = c.batching;
		// Frame 1: blue with a red left half; the shader item copies it first.
		RID target = begin_target(32, 32, Color(0, 0, 1, 1));
		Item *red = new_item();
		add_rect(red, Rect2(0, 0, 16, 32), Color(1, 0, 0, 1));
		Item *reader = new_item();
		add_rect(reader, Rect2(0, 0, 32, 32), Color(1, 1, 1, 1));
		reader->material = material;
		draw_lit({ red, reader }, {});
		std::vector<Pixel> pixels = read_target(target, 32, 32);
		EXPECT_TRUE(pixel_near(pixels[8 * 32 + 4], rgb(1, 1, 0))) << "batching " << c.batching;
		EXPECT_TRUE(pixel_near(pixels[8 * 32 + 28], rgb(0, 1, 1))) << "batching " << c.batching;

		// Frame 2: all red; a back-buffer copy of the left half only.
		driver->set_current_render_target(target);
		driver->clear_render_target(Color(1, 0, 0, 1));
		Item *copier = new_item();
		copier->copy_back_buffer = memnew(RasterizerCanvas::CopyBackBuffer);
		copier->copy_back_buffer->rect = Rect2(0, 0, 16, 32);
		copier->copy_back_buffer->screen_rect = Rect2(0, 0, 16, 32);
		draw_lit({ copier, reader }, {});
		pixels = read_target(target, 32, 32);
		EXPECT_TRUE(pixel_near(pixels[8 * 32 + 4], rgb(1, 1, 0))) << "batching " << c.batching;
		EXPECT_TRUE(pixel_near(pixels[8 * 32 + 28], c.copied_right)) << "batching " << c.batching;

		// Frame 3: blue; a reader over the left half, another reader
		// (another material) over all of it.
		driver->set_current_render_target(target);
		driver->clear_render_target(Color(0, 0, 1, 1));
		Item *half = new_item();
		add_rect(half, Rect2(0, 0, 16, 32), Color(1, 1, 1, 1));
		half->material = material;
		Item *whole = new_item();
		add_rect(whole, Rect2(0, 0, 32, 32), Color(1, 1, 1, 1));
		whole->material = other;
		draw_lit({ half, whole }, {});
		pixels = read_target(target, 32, 32);
		EXPECT_TRUE(pixel_near(pixels[8 * 32 + 4], c.second_left)) << "batching " << c.batching;
		EXPECT_TRUE(pixel_near(pixels[8 * 32 + 28], rgb(1, 0, 1))) << "batching " << c.batching;
		storage->free(target);
		canvas->bdata.settings.use_batching = saved;
	}
}

// A clipped item that reads the screen sees the whole copy: outside its
// clip, and in the blurred levels of its own area, it reads what it reads
// unclipped, not what an earlier copy left there.
TEST_F(GLCanvasLightTest, ClippedReaderSeesTheScreenBeyondItsClip) {
	const struct {
		const char *name;
		const char *code;
	} readers[] = {
		{ "left of its clip", "shader_type canvas_item; void fragment() { COLOR = texture(SCREEN_TEXTURE, SCREEN_UV - vec2(0.5, 0.0)); }" },
		{ "blurred level", "shader_type canvas_item; void fragment() { COLOR = textureLod(SCREEN_TEXTURE, SCREEN_UV, 2.0); }" },
	};
	const Rect2 clip(16, 8, 16, 16);
	const bool saved = canvas->bdata.settings.use_batching;
	for (const auto &r : readers) {
		const RID material = canvas_material(r.code);
		for (bool batching : { false, true }) {
			canvas->bdata.settings.use_batching = batching;
			std::vector<Pixel> pictures[2];
			for (bool clipped : { false, true }) {
				// First all green, copied whole: what a copy cut short leaves.
				const RID target = begin_target(32, 32, Color(0, 1, 0, 1));
				Item *first = new_item();
				add_rect(first, Rect2(0, 0, 32, 32), Color(1, 1, 1, 1));
				first->material = material;
				draw_lit({ first }, {});
				// Then red left, blue right, and the reader over all of it.
				driver->set_current_render_target(target);
				driver->clear_render_target(Color(0, 0, 1, 1));
				Item *red = new_item();
				add_rect(red, Rect2(0, 0, 16, 32), Color(1, 0, 0, 1));
				Item *reader = new_item();
				add_rect(reader, Rect2(0, 0, 32, 32), Color(1, 1, 1, 1));
				reader->material = material;
				if (clipped) {
					reader->final_clip_owner = reader;
					reader->final_clip_rect = clip;
				}
				draw_lit({ red, reader }, {});
				pictures[clipped] = read_target(target, 32, 32);
				storage->free(target);
			}
			std::string first_wrong;
			const int wrong = canvas_light_scenes::clipped_reader_mismatches(
					pictures[0], pictures[1], clip, [](const Pixel &a, const Pixel &b, int t) { return pixel_near(a, b, t); }, [](double r, double g, double b) { return rgb(r, g, b); }, first_wrong);
			EXPECT_EQ(wrong, 0) << r.name << (batching ? ", batched" : "") << "; first at " << first_wrong;
		}
	}
	canvas->bdata.settings.use_batching = saved;
}

// A target whose clear is owed (its last frame drew nothing) shows that
// clear to every way another target samples its texture: an item's
// texture, a shader's sampler uniform and a light's texture.
TEST_F(GLCanvasLightTest, OwedClearReachesEveryWayATargetIsSampled) {
	const RID source = storage->render_target_create();
	storage->render_target_set_size(source, 8, 8);
	const RID source_texture = storage->render_target_get_texture(source);
	// p_color owed by the source, its pixels still white from a drawn frame.
	auto owe = [&](const Color &p_color) {
		driver->set_current_render_target(source);
		driver->clear_render_target(Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1));
		draw_items({ item });
		driver->set_current_render_target(source);
		driver->clear_render_target(p_color);
		driver->set_current_render_target(RID());
		ASSERT_TRUE(storage->render_target_owner.get_or_null(source)->clear_owed);
	};
	const RID sampler = canvas_material("shader_type canvas_item; uniform sampler2D other; void fragment() { COLOR = texture(other, UV); }");
	storage->material_set_param(sampler, "other", source_texture);
	// A mix light over a white item shows its texture.
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_MIX, Vector2(4, 4), Size2(), source_texture);
	enum Way {
		ITEM_TEXTURE,
		SAMPLER_UNIFORM,
		LIGHT_TEXTURE,
	};
	const struct {
		Way way;
		Color owed;
	} cases[] = {
		{ ITEM_TEXTURE, Color(0, 0, 1, 1) },
		{ SAMPLER_UNIFORM, Color(0, 1, 0, 1) },
		{ LIGHT_TEXTURE, Color(1, 0, 0, 1) },
	};
	for (const auto &c : cases) {
		owe(c.owed);
		const RID target = begin_target(8, 8, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1), c.way == ITEM_TEXTURE ? source_texture : RID());
		item->material = c.way == SAMPLER_UNIFORM ? sampler : RID();
		if (c.way == LIGHT_TEXTURE) {
			prepare(light);
			draw_lit({ item }, { light });
		} else {
			draw_items({ item });
		}
		const Pixel expected = { int(c.owed.r * 255), int(c.owed.g * 255), int(c.owed.b * 255), 255 };
		EXPECT_TRUE(pixel_near(read_target(target, 8, 8)[3 * 8 + 3], expected, 0)) << int(c.way);
		storage->free(target);
	}
	storage->free(source);
}

// The higher levels of the screen copy are Gaussian blurs of the level
// above: light crosses an edge further than the 2x2 average of a box
// filter would carry it.
TEST_F(GLCanvasLightTest, ScreenTextureLevelsAreGaussianBlurs) {
	const RID material = canvas_material("shader_type canvas_item; void fragment() { COLOR = textureLod(SCREEN_TEXTURE, SCREEN_UV, 1.0); }");
	const RID target = begin_target(32, 32, Color(0, 0, 0, 1));
	Item *white = new_item();
	add_rect(white, Rect2(0, 0, 16, 32), Color(1, 1, 1, 1));
	Item *reader = new_item();
	add_rect(reader, Rect2(0, 0, 32, 32), Color(1, 1, 1, 1));
	reader->material = material;
	draw_lit({ white, reader }, {});
	const std::vector<Pixel> pixels = read_target(target, 32, 32);
	const Pixel *row = &pixels[16 * 32];
	// Far from the edge both sides keep their colour.
	EXPECT_GT(row[2].r, 245) << row[2].r;
	EXPECT_LT(row[29].r, 10) << row[29].r;
	// A box filter gives 0 right of the edge at x 17 and 255 left of it
	// at x 14; the Gaussian taps reach three texels across.
	EXPECT_GT(row[17].r, 40) << row[17].r;
	EXPECT_LT(row[14].r, 215) << row[14].r;
	storage->free(target);
}

TEST_F(GLCanvasLightTest, BackBufferCopyWithoutAScreenChainReports) {
	// The window, and a target that is never sampled, have no chain to copy into.
	for (bool window : { true, false }) {
		RID target;
		if (window) {
			driver->set_current_render_target(RID());
		} else {
			target = storage->render_target_create();
			storage->render_target_set_flag(target, RasterizerStorage::RENDER_TARGET_FLAG_NO_SAMPLING, true);
			storage->render_target_set_size(target, 8, 8);
			driver->set_current_render_target(target);
		}
		Item *copier = new_item();
		copier->copy_back_buffer = memnew(RasterizerCanvas::CopyBackBuffer);
		copier->copy_back_buffer->full = true;
		errors->clear();
		canvas->canvas_begin();
		copier->next = nullptr;
		canvas->canvas_render_items_begin(Color(1, 1, 1, 1), nullptr, Transform2D());
		canvas->canvas_render_items(copier, 0, Color(1, 1, 1, 1), nullptr, Transform2D());
		canvas->canvas_render_items_end();
		canvas->canvas_end();
		EXPECT_TRUE(errors->has("Condition \"storage->frame.current_rt->effects.mip_maps[0].sizes.size() == 0\" is true.")) << "window " << window;
		driver->set_current_render_target(RID());
		if (target.is_valid()) {
			storage->free(target);
		}
	}
}

TEST_F(GLCanvasLightTest, DisabledBlendingMixesOnAnOpaqueTargetOnly) {
	const RID material = canvas_material("shader_type canvas_item; render_mode blend_disabled;");
	for (bool transparent : { false, true }) {
		const RID target = begin_target(8, 8, Color(0, 0, 1, transparent ? 0 : 1), transparent);
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 8, 8), Color(1, 0, 0, 0.5));
		item->material = material;
		draw_lit({ item }, {});
		const Pixel p = read_target(target, 8, 8)[4 * 8 + 4];
		if (transparent) {
			// Written as is, alpha included.
			EXPECT_TRUE(pixel_near(p, { 255, 0, 0, 128 }));
		} else {
			EXPECT_TRUE(pixel_near(p, rgb(0.5, 0, 0.5)));
		}
		storage->free(target);
	}
}

// ---- particle commands ----

TEST_F(GLCanvasLightTest, ParticlesCommandWithoutStorageDrawsNothingBetweenOthers) {
	// GPU particles have no storage in this driver: the command is skipped
	// like a missing record, and the commands around it still draw.
	const RID target = begin_target(16, 16, Color(0, 0, 0, 1));
	Item *item = new_item();
	add_rect(item, Rect2(0, 0, 8, 16), Color(1, 0, 0, 1));
	Item::CommandParticles *particles = item->alloc_command<Item::CommandParticles>();
	particles->particles = storage->particles_create();
	add_rect(item, Rect2(8, 0, 8, 16), Color(0, 1, 0, 1));
	draw_lit({ item }, {});
	const std::vector<Pixel> pixels = read_target(target, 16, 16);
	EXPECT_TRUE(pixel_near(pixels[8 * 16 + 4], rgb(1, 0, 0)));
	EXPECT_TRUE(pixel_near(pixels[8 * 16 + 12], rgb(0, 1, 0)));
	storage->free(particles->particles);
	storage->free(target);
}

TEST_F(GLCanvasLightTest, LightPassesAreScissoredOnlyWhereThatSavesEnoughAndKeepThePicture) {
	// A mix light over part of a grey 32x32 item; scissoring must leave the
	// picture as it is without, and only happens when the unlit part of the
	// item is at least the threshold's share of the target.
	struct Case {
		float threshold; // raw setting: 1 is off
		Vector2 light_pos;
		Size2 light_size;
		bool scissored;
	};
	const Case cases[] = {
		{ 1.0f, Vector2(8, 16), Size2(16, 32), false }, // off
		{ 0.5f, Vector2(8, 16), Size2(16, 32), true }, // half the item lit: saves 512 >= 64
		{ 0.5f, Vector2(16, 16), Size2(40, 40), false }, // the whole item lit: saves nothing
		{ 0.9f, Vector2(16, 16), Size2(30, 30), false }, // saves 124 < 0.6561 of 1024
	};
	std::vector<Pixel> reference;
	const BatchSettings saved = canvas->bdata.settings;
	for (const Case &c : cases) {
		canvas->bdata.settings.derive(c.threshold, int(saved.max_join_item_commands), int(saved.item_reordering_lookahead), int(saved.light_max_join_items));
		const RID target = begin_target(32, 32, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 32, 32), Color(0.5, 0.5, 0.5, 1));
		Light *light = new_light(RR::CANVAS_LIGHT_MODE_MIX, c.light_pos, c.light_size);
		light->color = Color(1, 0.5, 0.25, 1);
		prepare(light);
		const uint32_t before = canvas->scissored_light_passes;
		draw_lit({ item }, { light });
		EXPECT_EQ(canvas->scissored_light_passes - before, c.scissored ? 1u : 0u) << c.threshold << " " << c.light_size.x;
		const std::vector<Pixel> pixels = read_target(target, 32, 32);
		storage->free(target);
		if (&c == &cases[0]) {
			reference = pixels;
			continue;
		}
		if (&c == &cases[1]) {
			for (size_t i = 0; i < pixels.size(); i++) {
				ASSERT_TRUE(pixel_near(pixels[i], reference[i], 0)) << "pixel " << i;
			}
		}
	}
	canvas->bdata.settings = saved;
}

// A clip-ignore command has a clip to lift only when the item has one:
// without one it must leave the scissor alone, which inside a light pass is
// the light's. A masked item under a small mask light shows it: an
// unscissored pass would cover the whole item, past the light.
TEST_F(GLCanvasLightTest, AClipIgnoreCommandWithoutAClipKeepsTheLightPassScissor) {
	enum Command {
		NO_COMMAND,
		IGNORE_FALSE,
		IGNORE_TRUE,
	};
	const BatchSettings saved = canvas->bdata.settings;
	// Every light pass scissored, however little it saves.
	canvas->bdata.settings.derive(0.0f, int(saved.max_join_item_commands), int(saved.item_reordering_lookahead), int(saved.light_max_join_items));
	std::vector<Pixel> reference;
	for (const Command command : { NO_COMMAND, IGNORE_FALSE, IGNORE_TRUE }) {
		const RID target = begin_target(16, 16, Color(0.25, 0.25, 0.25, 1));
		Item *item = new_item();
		item->light_masked = true;
		if (command != NO_COMMAND) {
			item->alloc_command<Item::CommandClipIgnore>()->ignore = command == IGNORE_TRUE;
		}
		add_rect(item, Rect2(0, 0, 16, 16), Color(1, 1, 1, 1));
		Light *light = new_light(RR::CANVAS_LIGHT_MODE_MASK, Vector2(2, 2), Size2(4, 4));
		light->color = Color(1, 0, 0, 1);
		prepare(light);
		const uint32_t before = canvas->scissored_light_passes;
		draw_lit({ item }, { light });
		EXPECT_EQ(canvas->scissored_light_passes - before, 1u) << command;
		const std::vector<Pixel> pixels = read_target(target, 16, 16);
		storage->free(target);
		EXPECT_TRUE(pixel_near(pixels[1 * 16 + 1], rgb(1, 0, 0))) << command << ": lit";
		EXPECT_TRUE(pixel_near(pixels[10 * 16 + 10], rgb(0.25, 0.25, 0.25))) << command << ": past the light";
		if (command == NO_COMMAND) {
			reference = pixels;
			continue;
		}
		for (size_t i = 0; i < pixels.size(); i++) {
			ASSERT_TRUE(pixel_near(pixels[i], reference[i], 0)) << command << " pixel " << i;
		}
	}
	canvas->bdata.settings = saved;
}

// With a clip in force, ignoring it lets the item's later commands draw
// past it until a command takes it back; the next item under the same clip
// is clipped again, though the first left it lifted. Batched and one by one.
TEST_F(GLCanvasLightTest, AClipIgnoreCommandLiftsTheClipForItsOwnItemOnly) {
	const bool saved = canvas->bdata.settings.use_batching;
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		const RID target = begin_target(16, 16, Color(0, 0, 0, 1));
		Item *first = new_item();
		first->final_clip_rect = Rect2(0, 0, 8, 16);
		first->final_clip_owner = first;
		add_rect(first, Rect2(0, 0, 16, 4), Color(1, 0, 0, 1));
		first->alloc_command<Item::CommandClipIgnore>()->ignore = true;
		add_rect(first, Rect2(0, 4, 16, 4), Color(0, 1, 0, 1));
		first->alloc_command<Item::CommandClipIgnore>()->ignore = false;
		add_rect(first, Rect2(0, 8, 16, 4), Color(0, 0, 1, 1));
		// Left lifted at the item's end.
		first->alloc_command<Item::CommandClipIgnore>()->ignore = true;
		Item *second = new_item();
		second->final_clip_owner = first;
		add_rect(second, Rect2(0, 12, 16, 4), Color(1, 1, 1, 1));
		// Unlit, so that the items do not join.
		draw_lit({ first, second }, {});
		const std::vector<Pixel> px = read_target(target, 16, 16);
		storage->free(target);
		const struct {
			int row;
			Pixel inside, outside;
		} rows[] = {
			{ 2, rgb(1, 0, 0), rgb(0, 0, 0) },
			{ 6, rgb(0, 1, 0), rgb(0, 1, 0) },
			{ 10, rgb(0, 0, 1), rgb(0, 0, 0) },
			{ 14, rgb(1, 1, 1), rgb(0, 0, 0) },
		};
		for (const auto &r : rows) {
			EXPECT_TRUE(pixel_near(px[r.row * 16 + 4], r.inside)) << (batching ? "batched" : "one by one") << " row " << r.row;
			EXPECT_TRUE(pixel_near(px[r.row * 16 + 12], r.outside)) << (batching ? "batched" : "one by one") << " row " << r.row;
		}
	}
	canvas->bdata.settings.use_batching = saved;
}

// ---- lit items sharing their light passes ----

namespace {
int frame_draw_calls(RasterizerGLES3 *p_driver, RasterizerStorageGLES3 *p_storage) {
	p_driver->begin_frame(0.016);
	return p_storage->get_render_info(RR::INFO_2D_DRAW_CALLS_IN_FRAME);
}
} // namespace

class GLCanvasLightJoinTest : public GLCanvasLightTest {
protected:
	// The scenes of canvas_join_scenes made with this fixture.
	typedef canvas_join_scenes::FixtureMaker<GLCanvasLightJoinTest> JoinMaker;
	friend JoinMaker;
	RID solid_texture(uint8_t p_r, uint8_t p_g, uint8_t p_b) { return make_texture(4, 4, solid(4, 4, p_r, p_g, p_b)); }
	// Draws p_items under p_lights into a fresh 64x16 target with lit items
	// joining up to p_max_join_items: the pixels, the draw calls and the
	// items drawn (a joined item counts one).
	std::vector<Pixel> draw_joined(const std::vector<Item *> &p_items, const std::vector<Light *> &p_lights, int p_max_join_items, int &r_draws, int *r_items = nullptr) {
		const uint32_t saved = canvas->bdata.settings.light_max_join_items;
		canvas->bdata.settings.light_max_join_items = uint32_t(p_max_join_items);
		const RID target = begin_target(64, 16, Color(0, 0, 0, 1));
		draw_lit(p_items, p_lights);
		r_draws = frame_draw_calls(driver, storage);
		if (r_items) {
			*r_items = storage->get_render_info(RR::INFO_2D_ITEMS_IN_FRAME);
		}
		std::vector<Pixel> pixels = read_target(target, 64, 16);
		storage->free(target);
		canvas->bdata.settings.light_max_join_items = saved;
		return pixels;
	}
};

// Each scene's group drawn with its joining and unjoined: the joined items
// counted as items, and the same picture.
TEST_F(GLCanvasLightJoinTest, GroupsJoinIntoTheItemsTheirScenesCount) {
	canvas_join_scenes::expect_every_case_joins<GLCanvasLightJoinTest>(
			this,
			[&](const canvas_join_scenes::Scene &p_scene, int *r_items) {
				const RID target = begin_target(64, 16, Color(0, 0, 0, 1));
				canvas_join_scenes::draw(canvas, p_scene);
				driver->set_current_render_target(RID());
				driver->end_frame(false);
				driver->begin_frame(0.016);
				*r_items = storage->get_render_info(RR::INFO_2D_ITEMS_IN_FRAME);
				auto pixels = read_target(target, 64, 16);
				storage->free(target);
				return pixels;
			},
			[](const auto &p_a, const auto &p_b) { return pixel_near(p_a, p_b, 0); },
			[&](RID p_texture) { storage->free(p_texture); });
}

// Each reorder scene drawn with a look-ahead and without: its joined items
// and draw calls, and the same picture.
TEST_F(GLCanvasLightJoinTest, ReorderingMovesSpritesOnlyWhereThePictureStays) {
	canvas_join_scenes::expect_every_reorder<GLCanvasLightJoinTest>(
			this,
			[&](const canvas_join_scenes::Scene &p_scene, int *r_items, int *r_draws) {
				const RID target = begin_target(64, 16, Color(0, 0, 0, 1));
				canvas_join_scenes::draw(canvas, p_scene);
				driver->set_current_render_target(RID());
				driver->end_frame(false);
				driver->begin_frame(0.016);
				*r_items = storage->get_render_info(RR::INFO_2D_ITEMS_IN_FRAME);
				*r_draws = storage->get_render_info(RR::INFO_2D_DRAW_CALLS_IN_FRAME);
				auto pixels = read_target(target, 64, 16);
				storage->free(target);
				return pixels;
			},
			[](const auto &p_a, const auto &p_b) { return pixel_near(p_a, p_b, 0); },
			[&](RID p_texture) { storage->free(p_texture); });
}

TEST_F(GLCanvasLightJoinTest, LitItemsShareTheirPassesWithThePictureUnchanged) {
	// Four grey squares of their own modulate under an add and a mix light
	// that reach all of them; the last has a normal map turned away from
	// the lights' side.
	std::vector<Item *> list;
	for (int i = 0; i < 4; i++) {
		Item *item = new_item();
		Item::CommandRect *rect = add_rect(item, Rect2(2 + 16 * i, 2, 12, 12), Color(0.5, 0.5, 0.5, 1));
		item->final_modulate = Color(1, 1 - 0.2f * i, 0.5f + 0.1f * i, 1);
		if (i == 3) {
			rect->normal_map = make_texture(1, 1, { 255, 128, 255, 255 });
		}
		list.push_back(item);
	}
	Light *add = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
	add->color = Color(0.5, 0.25, 1, 1);
	add->height = 8;
	Light *mix = new_light(RR::CANVAS_LIGHT_MODE_MIX, Vector2(32, 8), Size2(64, 16));
	mix->color = Color(0.25, 1, 0.5, 1);
	mix->energy = 0.5f;
	prepare(add);
	prepare(mix);
	int alone_draws = 0, joined_draws = 0, alone_items = 0, joined_items = 0;
	const std::vector<Pixel> alone = draw_joined(list, { add, mix }, 0, alone_draws, &alone_items);
	const std::vector<Pixel> joined = draw_joined(list, { add, mix }, 32, joined_draws, &joined_items);
	// One by one: each item's unlit pass and two light passes. Joined: the
	// first item alone (the lights on it are new to the group), the
	// others as one: one unlit flush and one per light, each of two draws:
	// the middle squares (one batch once their colours are in the
	// vertices), the normal-mapped one.
	EXPECT_EQ(alone_draws, 12);
	EXPECT_EQ(alone_items, 4);
	EXPECT_EQ(joined_draws, 3 + 3 * 2);
	EXPECT_EQ(joined_items, 2);
	for (size_t i = 0; i < alone.size(); i++) {
		ASSERT_TRUE(pixel_near(joined[i], alone[i], 0)) << "pixel " << i % 64 << ", " << i / 64;
	}
	// The normal-mapped square is lit differently from its neighbours.
	EXPECT_FALSE(pixel_near(joined[8 * 64 + 56], joined[8 * 64 + 40], 8));
}

// The vertex format follows the item's modulate and what its program
// reads, and a light pass draws in the unlit pass's format: the counts of
// canvas_format_scenes, and each pass's picture as in the regular format.
TEST_F(GLCanvasLightJoinTest, LightPassesDrawInTheUnlitPassFormat) {
	namespace F = canvas_format_scenes;
	const RID texture = solid_texture(255, 255, 255);
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
	light->color = Color(0.5, 0.5, 0.5, 1);
	prepare(light);
	for (const F::Case &c : F::kCases) {
		const RID material = c.code ? canvas_material(c.code) : RID();
		for (const bool lit : { false, true }) {
			Item *item = new_item();
			item->material = material;
			item->final_modulate = c.modulate;
			F::fill_colour_runs(item, texture);
			int draws = 0;
			const std::vector<Pixel> px = draw_joined({ item }, lit ? std::vector<Light *>{ light } : std::vector<Light *>{}, 32, draws);
			EXPECT_EQ(draws, lit ? c.lit_draws : c.unlit_draws) << c.name << (lit ? ", lit" : "");
			// The regular format's picture: a modulate not white is applied
			// once, whether it is in the vertices or not.
			const Color &u = c.second_run;
			const double gain = lit ? 1.5 : 1.0;
			EXPECT_TRUE(pixel_near(px[4 * 64 + 4], rgb(MIN(1.0, u.r * gain), MIN(1.0, u.g * gain), MIN(1.0, u.b * gain)))) << c.name << (lit ? ", lit" : "");
		}
	}
}

// Normal-mapped rects take their light angles in the vertices, where the
// colour runs of one texture become one batch: each run keeps its own
// colour, unlit and lit (the add light only brightens the lit channels).
TEST_F(GLCanvasLightJoinTest, NormalMappedColourRunsKeepTheirColoursInOneBatch) {
	namespace F = canvas_format_scenes;
	const RID texture = solid_texture(255, 255, 255);
	const RID normal_map = make_texture(1, 1, { 128, 128, 255, 255 }); // facing the viewer
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
	light->color = Color(0.5, 0.5, 0.5, 1);
	light->height = 8;
	prepare(light);
	for (const bool lit : { false, true }) {
		Item *item = new_item();
		F::fill_colour_runs(item, texture, normal_map);
		int draws = 0;
		const std::vector<Pixel> px = draw_joined({ item }, lit ? std::vector<Light *>{ light } : std::vector<Light *>{}, 32, draws);
		EXPECT_EQ(draws, lit ? 2 : 1) << (lit ? "lit" : "unlit");
		for (int k = 0; k < 5; k++) {
			const Color &c = F::kRunColours[k];
			EXPECT_TRUE(pixel_near(px[size_t(3 * k + 1) * 64 + 4], rgb(c.r, c.g, c.b))) << "run " << k << (lit ? ", lit" : "");
		}
	}
	storage->free(normal_map);
	storage->free(texture);
}

// A program that sets NORMAL gives it in the item's axes: a turned item
// is lit turned, joined with others as alone.
TEST_F(GLCanvasLightJoinTest, NormalsSetByAProgramTurnWithEachJoinedItem) {
	const RID material = canvas_material(canvas_format_scenes::kSetsNormal);
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(64, 8), Size2(128, 16));
	light->color = Color(0.5, 0.5, 0.5, 1);
	light->height = 4;
	prepare(light);
	std::vector<Item *> list;
	for (int i = 0; i < 3; i++) {
		Item *item = new_item();
		item->material = material;
		add_rect(item, Rect2(0, 0, 12, 12), Color(0.5, 0.5, 0.5, 1));
		// The middle one turned half round about its centre.
		item->final_transform = i == 1 ? Transform2D(float(Math_PI), Vector2(30, 14)) : Transform2D(0, Vector2(2 + 16 * i, 2));
		list.push_back(item);
	}
	int draws = 0, items = 0;
	const std::vector<Pixel> joined = draw_joined(list, { light }, 32, draws, &items);
	EXPECT_EQ(items, 2);
	const std::vector<Pixel> alone = draw_joined(list, { light }, 0, draws);
	for (size_t i = 0; i < alone.size(); i++) {
		ASSERT_TRUE(pixel_near(joined[i], alone[i], 1)) << "pixel " << i % 64 << ", " << i / 64;
	}
	// Turned away from the light, the middle one stays unlit.
	EXPECT_TRUE(pixel_near(joined[8 * 64 + 24], rgb(0.5, 0.5, 0.5)));
	EXPECT_GT(joined[8 * 64 + 40].r, joined[8 * 64 + 24].r + 20);
}

// Joined items draw in the format of the first: one whose modulate its
// program needs beside the colour does not join a white one in the
// regular format, where that modulate would be lost.
TEST_F(GLCanvasLightJoinTest, AModulatedItemDoesNotJoinAWhiteOneOfAProgramThatSetsColour) {
	namespace F = canvas_format_scenes;
	const RID material = canvas_material(F::kSetsColour);
	Item *a = new_item();
	add_rect(a, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
	Item *b = new_item();
	add_rect(b, Rect2(8, 0, 4, 4), Color(1, 1, 1, 1));
	b->final_modulate = Color(1, 0, 0, 1);
	a->material = b->material = material;
	int draws = 0, items = 0;
	const std::vector<Pixel> px = draw_joined({ a, b }, {}, 32, draws, &items);
	EXPECT_TRUE(pixel_near(px[2 * 64 + 2], rgb(1, 1, 1)));
	EXPECT_TRUE(pixel_near(px[2 * 64 + 10], rgb(1, 0, 0)));
	EXPECT_EQ(items, 2);
	EXPECT_EQ(draws, 2);
}

TEST_F(GLCanvasLightJoinTest, JoinsBreakWhereTheItemsLightsOrAreasDiffer) {
	// Grey 12x12 squares in a row under an add light over the whole target.
	// The first one's lights are new to the group: it is drawn alone, and
	// the second starts a joined item that the third joins in the first
	// case; each other case changes one thing of the third.
	struct Case {
		const char *name;
		float third_x = 34; // left edge of the third square (the second is at 18)
		int third_mask = 1; // light mask of the third item
		bool third_light = false; // a second light that only mask bit 2 reaches
		bool shadow_split = false; // the light casts shadows on the third item only
		bool small_light = false; // the light covers the first two squares only
		bool other_material = false; // the third item has a material of its own
		int max_join = 32;
		int item_count = 3;
		int draws;
		bool other_texture = false; // the third item's rect has a texture of its own
		bool mask = false; // the light is a mask; the first two items lie under it
	};
	const Case cases[] = {
		// Each lit item alone is its unlit pass and a light pass: 2 draws.
		{ "joined", 34, 1, false, false, false, false, 32, 3, 2 + 2 },
		{ "edges touching", 30, 1, false, false, false, false, 32, 3, 2 + 2 },
		{ "overlapping", 26, 1, false, false, false, false, 32, 3, 2 + 2 + 2 },
		{ "third outside the light's mask", 34, 2, false, false, false, false, 32, 3, 2 + 2 + 1 },
		{ "third under one more light", 34, 3, true, false, false, false, 32, 3, 2 + 2 + 3 },
		{ "shadows on the third only", 34, 3, false, true, false, false, 32, 3, 2 + 2 + 2 },
		// The same lights by mask and z: joined, and the pass drawn over
		// both leaves the third as it was.
		{ "third outside the light's area", 34, 1, false, false, true, false, 32, 3, 2 + 2 },
		// Its batch in the light's pass has nothing the light reaches: it
		// counts as the draw it is, and draws nothing.
		{ "third of another texture outside the light's area", 34, 1, false, false, true, false, 32, 3, 2 + 2 + 2, true },
		// A mask keeps what it does not reach visible: its pass draws the
		// third too, the joined item having no unlit pass (its first item
		// is under the mask).
		{ "third outside a mask", 34, 1, false, false, true, false, 32, 3, 1 + 1, false, true },
		{ "another material", 34, 1, false, false, false, true, 32, 3, 2 + 2 + 2 },
		{ "joining under lights off", 34, 1, false, false, false, false, 0, 3, 2 + 2 + 2 },
		// A joined item grows while it holds no more than the limit: two,
		// then the fourth alone.
		{ "limit of one", 34, 1, false, false, false, false, 1, 4, 2 + 2 + 2 },
	};
	for (const Case &c : cases) {
		std::vector<Item *> list;
		for (int i = 0; i < c.item_count; i++) {
			Item *item = new_item();
			const float x = i == 2 ? c.third_x : 2 + 16 * i;
			add_rect(item, Rect2(x, 2, 12, 12), Color(0.5, 0.5, 0.5, 1), i == 2 && c.other_texture ? make_texture(1, 1, { 255, 255, 255, 255 }) : RID());
			// The server marks the items under a mask.
			item->light_masked = c.mask && i < 2;
			list.push_back(item);
		}
		list[2]->light_mask = c.third_mask;
		if (c.other_material) {
			list[2]->material = canvas_material("shader_type canvas_item; void fragment() { COLOR = vec4(0.5, 0.5, 0.5, 1.0); }");
		}
		Light *light = new_light(c.mask ? RR::CANVAS_LIGHT_MODE_MASK : RR::CANVAS_LIGHT_MODE_ADD, c.small_light ? Vector2(15, 8) : Vector2(32, 8), c.small_light ? Size2(30, 16) : Size2(64, 16));
		light->color = Color(0.5, 0.5, 0.5, 1);
		light->item_mask = c.third_mask == 2 ? 1 : 3;
		std::vector<Light *> group = { light };
		if (c.shadow_split) {
			light->shadow_buffer = storage->canvas_light_shadow_buffer_create(64);
			light->shadow_buffer_size = 64;
			light->item_shadow_mask = 2;
		}
		prepare(light);
		if (c.shadow_split) {
			render_shadow(light, nullptr);
		}
		if (c.third_light) {
			Light *other = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
			other->color = Color(0.25, 0.25, 0.25, 1);
			other->item_mask = 2;
			prepare(other);
			group.push_back(other);
		}
		int draws = 0, alone_draws = 0;
		const std::vector<Pixel> pixels = draw_joined(list, group, c.max_join, draws);
		const std::vector<Pixel> alone = draw_joined(list, group, 0, alone_draws);
		EXPECT_EQ(draws, c.draws) << c.name;
		for (size_t i = 0; i < alone.size(); i++) {
			ASSERT_TRUE(pixel_near(pixels[i], alone[i], 0)) << c.name << " pixel " << i % 64 << ", " << i / 64;
		}
		if (c.shadow_split) {
			storage->free(light->shadow_buffer);
		}
	}
}

TEST_F(GLCanvasLightJoinTest, ItemsOfTwoZLevelsJoinOnlyUnderLightsOfEveryLevel) {
	// Two white squares of one group, at z 0 and z 1, that no light reaches.
	struct Case {
		const char *name;
		bool light;
		int z_min, z_max;
		int draws;
	};
	const Case cases[] = {
		{ "no light", false, 0, 0, 1 },
		{ "a light of every level", true, RR::CANVAS_ITEM_Z_MIN, RR::CANVAS_ITEM_Z_MAX, 1 },
		{ "a light of fewer levels", true, -1024, 1024, 2 },
	};
	for (const Case &c : cases) {
		Item *low = new_item();
		add_rect(low, Rect2(2, 2, 12, 12), Color(1, 1, 1, 1));
		Item *high = new_item();
		add_rect(high, Rect2(18, 2, 12, 12), Color(1, 1, 1, 1));
		for (Item *item : { low, high }) {
			item->next = nullptr;
			item->global_rect_cache = item->final_transform.xform(item->get_rect());
			item->light_mask = 2;
		}
		Light *light = nullptr;
		if (c.light) {
			light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
			light->z_min = c.z_min;
			light->z_max = c.z_max;
			light->item_mask = 1;
			light->next_ptr = nullptr;
			prepare(light);
		}
		const RID target = begin_target(64, 16, Color(0, 0, 0, 1));
		canvas->canvas_begin();
		canvas->canvas_render_items_begin(Color(1, 1, 1, 1), light, Transform2D());
		canvas->canvas_render_items(low, 0, Color(1, 1, 1, 1), light, Transform2D());
		canvas->canvas_render_items(high, 1, Color(1, 1, 1, 1), light, Transform2D());
		canvas->canvas_render_items_end();
		canvas->canvas_end();
		driver->set_current_render_target(RID());
		driver->end_frame(false);
		EXPECT_EQ(frame_draw_calls(driver, storage), c.draws) << c.name;
		const std::vector<Pixel> pixels = read_target(target, 64, 16);
		EXPECT_TRUE(pixel_near(pixels[8 * 64 + 8], { 255, 255, 255, 255 }, 0)) << c.name;
		EXPECT_TRUE(pixel_near(pixels[8 * 64 + 24], { 255, 255, 255, 255 }, 0)) << c.name;
		EXPECT_TRUE(pixel_near(pixels[8 * 64 + 40], { 0, 0, 0, 255 }, 0)) << c.name;
		storage->free(target);
	}
}

// An item's lights decide whether it joins (by mask and z level) and
// which passes its joined item draws (by area too); past 64 lights no lit
// item joins, and with batching off each item is drawn alone. Every path
// must draw the same.
TEST_F(GLCanvasLightJoinTest, ItemsLightsAreFoundAlikeOnEveryPath) {
	// Four squares: outside the first light's mask, plain, and two out of
	// the second light's area and under shadows of the third.
	std::vector<Item *> list;
	for (int i = 0; i < 4; i++) {
		Item *item = new_item();
		add_rect(item, Rect2(2 + 16 * i, 2, 12, 12), Color(0.5, 0.5, 0.5, 1));
		item->light_mask = i == 0 ? 2 : 3;
		list.push_back(item);
	}
	Light *masked = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
	masked->color = Color(0.25, 0.25, 0.25, 1);
	masked->item_mask = 1;
	Light *left = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(16, 8), Size2(32, 16));
	left->color = Color(0, 0.25, 0.5, 1);
	left->item_mask = 3;
	Light *shadowed = new_light(RR::CANVAS_LIGHT_MODE_MIX, Vector2(32, 8), Size2(64, 16));
	shadowed->color = Color(1, 0.5, 0, 1);
	shadowed->energy = 0.5f;
	shadowed->item_mask = 3;
	shadowed->shadow_buffer = storage->canvas_light_shadow_buffer_create(64);
	shadowed->shadow_buffer_size = 64;
	shadowed->item_shadow_mask = 2;
	Light *unready = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
	unready->item_mask = 3;
	for (Light *light : { masked, left, shadowed, unready }) {
		prepare(light);
	}
	render_shadow(shadowed, nullptr);
	// A light without its GL values is skipped on every path.
	canvas->light_internal_free(unready->light_internal);
	unready->light_internal = RID();
	const std::vector<Light *> group = { masked, left, shadowed, unready };
	// The same lights and 64 more that reach nothing.
	std::vector<Light *> crowd = group;
	for (int i = 0; i < 64; i++) {
		Light *far = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(500, 500), Size2(2, 2));
		prepare(far);
		crowd.push_back(far);
	}
	int alone_draws = 0, joined_draws = 0, crowd_draws = 0, unbatched_draws = 0;
	const std::vector<Pixel> alone = draw_joined(list, group, 0, alone_draws);
	const std::vector<Pixel> joined = draw_joined(list, group, 32, joined_draws);
	const std::vector<Pixel> crowded = draw_joined(list, crowd, 32, crowd_draws);
	canvas->bdata.settings.use_batching = false;
	const std::vector<Pixel> unbatched = draw_joined(list, group, 32, unbatched_draws);
	canvas->bdata.settings.use_batching = true;
	// The last two squares share their lights and join.
	EXPECT_LT(joined_draws, alone_draws);
	EXPECT_EQ(crowd_draws, alone_draws);
	const struct {
		const char *name;
		const std::vector<Pixel> &pixels;
	} paths[] = { { "joined", joined }, { "past 64 lights", crowded }, { "batching off", unbatched } };
	for (const auto &path : paths) {
		for (size_t i = 0; i < alone.size(); i++) {
			ASSERT_TRUE(pixel_near(path.pixels[i], alone[i], 0)) << path.name << " pixel " << i % 64 << ", " << i / 64;
		}
	}
	// The lights did fall where meant: the first three squares differ.
	for (int i = 0; i < 2; i++) {
		EXPECT_FALSE(pixel_near(alone[8 * 64 + 8 + 16 * i], alone[8 * 64 + 24 + 16 * i], 2)) << "square " << i;
	}
	storage->free(shadowed->shadow_buffer);
}

TEST_F(GLCanvasLightJoinTest, EachCommandIsLitThroughItsOwnNormalMap) {
	// One item of two squares with normal maps turned towards and away from
	// the light between them; drawn as two items of one square each it must
	// look the same, and the two squares differently.
	const RID towards = make_texture(1, 1, { 255, 128, 255, 255 }); // +x: faces the light on the right
	const RID away = make_texture(1, 1, { 0, 128, 255, 255 }); // -x
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
	light->color = Color(0.5, 0.5, 0.5, 1);
	light->height = 4;
	prepare(light);
	Item *both = new_item();
	add_rect(both, Rect2(2, 2, 12, 12), Color(0.5, 0.5, 0.5, 1))->normal_map = towards;
	add_rect(both, Rect2(18, 2, 12, 12), Color(0.5, 0.5, 0.5, 1))->normal_map = away;
	int draws = 0;
	const std::vector<Pixel> one_item = draw_joined({ both }, { light }, 32, draws);
	Item *left = new_item();
	add_rect(left, Rect2(2, 2, 12, 12), Color(0.5, 0.5, 0.5, 1))->normal_map = towards;
	Item *right = new_item();
	add_rect(right, Rect2(18, 2, 12, 12), Color(0.5, 0.5, 0.5, 1))->normal_map = away;
	const std::vector<Pixel> two_items = draw_joined({ left, right }, { light }, 0, draws);
	for (size_t i = 0; i < one_item.size(); i++) {
		ASSERT_TRUE(pixel_near(one_item[i], two_items[i], 0)) << "pixel " << i % 64 << ", " << i / 64;
	}
	// Left of the light, the +x normal faces it and the -x one turns away.
	EXPECT_GT(one_item[8 * 64 + 8].r, one_item[8 * 64 + 24].r + 20);
	EXPECT_TRUE(pixel_near(one_item[8 * 64 + 24], rgb(0.5, 0.5, 0.5)));
}

// Joined normal-mapped rects hand their turn with their vertices: each is
// lit turned, and flipped or mirrored, as when it draws alone; and a rect
// without a normal map in the flush of a normal-mapped one (a program that
// sets NORMAL lights it) keeps its item's axes.
TEST_F(GLCanvasLightJoinTest, JoinedItemsAreLitInTheirOwnAxesAsAlone) {
	const RID up = make_texture(1, 1, { 128, 255, 255, 255 }); // +y in the item
	const RID slant = make_texture(1, 1, { 218, 218, 200, 255 });
	typedef canvas_light_scenes::JoinAxesCase Case;
	const std::vector<Case> cases = canvas_light_scenes::join_axes_cases(canvas_format_scenes::kSetsNormal);
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
	light->color = Color(0.5, 0.5, 0.5, 1);
	light->height = 4;
	prepare(light);
	for (const Case &c : cases) {
		const RID material = c.code ? canvas_material(c.code) : RID();
		std::vector<Item *> list;
		Item *all = new_item();
		all->material = material;
		for (int i = 0; i < 4; i++) {
			Item *item = new_item();
			item->material = material;
			Item::CommandRect *rect = add_rect(item, Rect2(0, 0, 12, 12), Color(0.5, 0.5, 0.5, 1));
			Item::CommandRect *in_all = add_rect(all, Rect2(2 + 16 * i, 2, 12, 12), Color(0.5, 0.5, 0.5, 1));
			const canvas_light_scenes::JoinAxesSquare &sq = c.squares[i];
			if (sq.normal_mapped) {
				rect->normal_map = in_all->normal_map = c.slanted ? slant : up;
			}
			rect->flags = in_all->flags = sq.flags;
			rect->source = in_all->source = Rect2(0, 0, 1, 1);
			// Scaled, then turned about the square's centre, which sits at (8 + 16 i, 8).
			Transform2D turn(sq.turn, Vector2());
			turn.elements[0] *= sq.scale_x;
			turn.elements[2] = Vector2(8 + 16 * i, 8) - turn.basis_xform(Vector2(6, 6));
			item->final_transform = turn;
			list.push_back(item);
		}
		int draws = 0, items = 0;
		const std::vector<Pixel> joined = c.one_item ? draw_joined({ all }, { light }, 32, draws) : draw_joined(list, { light }, 32, draws, &items);
		if (!c.one_item) {
			EXPECT_LT(items, 4) << c.name;
		}
		const std::vector<Pixel> alone = draw_joined(list, { light }, 0, draws);
		for (size_t i = 0; i < alone.size(); i++) {
			ASSERT_TRUE(pixel_near(joined[i], alone[i], 1)) << c.name << " pixel " << i % 64 << ", " << i / 64;
		}
		EXPECT_GT(joined[8 * 64 + 8 + 16 * c.bright].r, joined[8 * 64 + 8 + 16 * c.dark].r + 20) << c.name;
	}
}

TEST_F(GLCanvasLightJoinTest, LoneLitRectOutsideBatchesLooksTheSame) {
	// A turned, normal-mapped rect alone under an add light, its passes drawn
	// through the quad rather than batched (where its direction comes with
	// its vertices), plain and flipped.
	const RID normal = make_texture(1, 1, { 200, 90, 255, 255 });
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(40, 8), Size2(64, 16));
	light->color = Color(0.5, 0.75, 1, 1);
	light->height = 6;
	prepare(light);
	const bool saved = canvas->bdata.settings.single_rect_fallback;
	const RID white = make_texture(1, 1, { 255, 255, 255, 255 });
	const uint32_t T = Item::FLAG_TRANSPOSE;
	for (const uint32_t flags : { 0u, uint32_t(Item::FLAG_FLIP_H), uint32_t(Item::FLAG_FLIP_V), uint32_t(Item::FLAG_FLIP_H | Item::FLAG_FLIP_V), T, T | Item::FLAG_FLIP_H, T | Item::FLAG_FLIP_V, T | Item::FLAG_FLIP_H | Item::FLAG_FLIP_V }) {
		std::vector<Pixel> pictures[2];
		uint32_t fallbacks[2] = {};
		for (int on = 0; on < 2; on++) {
			canvas->bdata.settings.single_rect_fallback = on == 1;
			Item *item = new_item();
			item->final_transform = Transform2D(0.5f, Vector2(20, 1));
			item->final_modulate = Color(1, 0.8f, 0.9f, 1);
			Item::CommandRect *rect = add_rect(item, Rect2(0, 0, 20, 10), Color(0.5, 0.5, 0.5, 1));
			rect->normal_map = normal;
			rect->texture = white; // the quad turns a rect's picture only with a texture
			rect->flags = flags;
			const uint32_t before = canvas->get_batch_data().single_rect_fallbacks;
			int draws = 0;
			pictures[on] = draw_joined({ item }, { light }, 32, draws);
			fallbacks[on] = canvas->get_batch_data().single_rect_fallbacks - before;
		}
		// The unlit pass and the light pass.
		EXPECT_EQ(fallbacks[0], 0u);
		EXPECT_EQ(fallbacks[1], 2u);
		for (size_t i = 0; i < pictures[0].size(); i++) {
			ASSERT_TRUE(pixel_near(pictures[1][i], pictures[0][i], 1)) << "flags " << flags << " pixel " << i % 64 << ", " << i / 64;
		}
	}
	canvas->bdata.settings.single_rect_fallback = saved;
}

} // namespace QV_TEST_UNIT
