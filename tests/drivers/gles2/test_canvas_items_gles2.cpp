// Canvas items on the 2.1 driver: commands drawn through the batcher (and
// one by one), clips, light passes by mode and 2D shadows, read back from
// the render target. The scenes and expected values are those the 3.3
// driver's tests check, so both drivers are held to the same picture.

#include "tests/drivers/canvas_circle_scene.h"
#include "tests/drivers/canvas_draw_count_scenes.h"
#include "tests/drivers/canvas_format_scenes.h"
#include "tests/drivers/canvas_join_scenes.h"
#include "tests/drivers/canvas_light_scenes.h"
#include "tests/drivers/canvas_point_list_scenes.h"
#include "tests/drivers/canvas_polygon_range_scenes.h"
#include "tests/drivers/canvas_rect_flag_scenes.h"
#include "tests/drivers/canvas_skin_scene.h"
#include "tests/drivers/canvas_smooth_scenes.h"
#include "tests/drivers/gles2/gl2_test_context.h"

#include "servers/visual/shader_types.h"


namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;
typedef RasterizerCanvas::Light Light;
typedef RedoruRezize RR;
typedef RasterizerStorageGLES2::Shader S2Shader;

namespace {

using canvas_light_scenes::byte_of;
using canvas_light_scenes::solid;

Pixel2 rgb(double p_r, double p_g, double p_b) {
	return { byte_of(p_r), byte_of(p_g), byte_of(p_b), 255 };
}

Pixel2 rgb3(const double p_c[3]) {
	return rgb(p_c[0], p_c[1], p_c[2]);
}

} // namespace

class GLES2CanvasItemTest : public GLES2DriverTest {
protected:
	std::vector<Item *> items;
	std::vector<Light *> lights;

	void TearDown() override {
		for (Item *item : items) {
			memdelete(item);
		}
		items.clear();
		for (Light *light : lights) {
			memdelete(light);
		}
		lights.clear();
		GLES2DriverTest::TearDown();
	}

	Item *new_item() {
		Item *item = memnew(Item);
		items.push_back(item);
		return item;
	}
	Item::CommandRect *add_rect(Item *p_item, const Rect2 &p_rect, const Color &p_color, RID p_texture = RID()) {
		Item::CommandRect *rect = p_item->alloc_command<Item::CommandRect>();
		rect->rect = p_rect;
		rect->modulate = p_color;
		rect->texture = p_texture;
		return rect;
	}
	RID begin_target(int p_width, int p_height, const Color &p_clear) {
		const RID rt = make_target(p_width, p_height);
		driver->set_current_render_target(rt);
		driver->clear_render_target(p_clear);
		return rt;
	}
	std::vector<Pixel2> read_target(RID p_target, int p_width, int p_height) {
		return read_fbo(storage->render_target_owner.get_or_null(p_target)->fbo, p_width, p_height);
	}

	// A light of p_mode whose texture (white unless given) is centred on p_position.
	Light *new_light(RR::CanvasLightMode p_mode, const Vector2 &p_position, const Size2 &p_texture_size) {
		Light *light = memnew(Light);
		light->mode = p_mode;
		light->texture = make_texture(int(p_texture_size.x), int(p_texture_size.y), Image::FORMAT_RGBA8, solid(int(p_texture_size.x), int(p_texture_size.y), 255, 255, 255));
		light->xform.elements[2] = p_position;
		lights.push_back(light);
		return light;
	}
	void prepare(Light *p_light) {
		canvas_light_scenes::prepare(p_light, storage->texture_size_with_proxy(p_light->texture));
	}

	// The scenes of canvas_join_scenes made with this fixture.
	typedef canvas_join_scenes::FixtureMaker<GLES2CanvasItemTest> JoinMaker;
	friend JoinMaker;
	RID solid_texture(uint8_t p_r, uint8_t p_g, uint8_t p_b) { return make_texture(4, 4, Image::FORMAT_RGBA8, solid(4, 4, p_r, p_g, p_b)); }

	// Draws the items at z level 0 under the lights, as the viewport pass does.
	void draw(const std::vector<Item *> &p_items, const std::vector<Light *> &p_lights = {}, const Color &p_modulate = Color(1, 1, 1, 1)) {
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
			canvas->canvas_render_items(p_items[0], 0, p_modulate, first, Transform2D());
		}
		canvas->canvas_render_items_end();
		canvas->canvas_end();
		driver->set_current_render_target(RID());
	}
};

// Each scene's group drawn with its joining and unjoined: the joined items
// counted as items, and the same picture (the 3.3 driver's scenes).
TEST_F(GLES2CanvasItemTest, GroupsJoinIntoTheItemsTheirScenesCount) {
	canvas_join_scenes::expect_every_case_joins<GLES2CanvasItemTest>(
			this,
			[&](const canvas_join_scenes::Scene &p_scene, int *r_items) {
				const RID target = begin_target(64, 16, Color(0, 0, 0, 1));
				canvas_join_scenes::draw(canvas, p_scene);
				driver->set_current_render_target(RID());
				driver->begin_frame(0.016);
				*r_items = storage->get_render_info(RR::INFO_2D_ITEMS_IN_FRAME);
				auto pixels = read_target(target, 64, 16);
				storage->free(target);
				return pixels;
			},
			[](const auto &p_a, const auto &p_b) { return pixel2_near(p_a, p_b, 0); },
			[&](RID p_texture) { storage->free(p_texture); });
}

// Each reorder scene drawn with a look-ahead and without: its joined items
// and draw calls, and the same picture (the 3.3 driver's scenes).
TEST_F(GLES2CanvasItemTest, ReorderingMovesSpritesOnlyWhereThePictureStays) {
	canvas_join_scenes::expect_every_reorder<GLES2CanvasItemTest>(
			this,
			[&](const canvas_join_scenes::Scene &p_scene, int *r_items, int *r_draws) {
				const RID target = begin_target(64, 16, Color(0, 0, 0, 1));
				canvas_join_scenes::draw(canvas, p_scene);
				driver->set_current_render_target(RID());
				driver->begin_frame(0.016);
				*r_items = storage->get_render_info(RR::INFO_2D_ITEMS_IN_FRAME);
				*r_draws = storage->get_render_info(RR::INFO_2D_DRAW_CALLS_IN_FRAME);
				auto pixels = read_target(target, 64, 16);
				storage->free(target);
				return pixels;
			},
			[](const auto &p_a, const auto &p_b) { return pixel2_near(p_a, p_b, 0); },
			[&](RID p_texture) { storage->free(p_texture); });
}

TEST_F(GLES2CanvasItemTest, CommandsDrawAlikeBatchedAndOneByOne) {
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		const RID target = begin_target(32, 32, Color(0, 0, 0, 1));
		const RID blue = make_texture(2, 2, Image::FORMAT_RGBA8, solid(2, 2, 0, 0, 255));
		Item *a = new_item();
		add_rect(a, Rect2(0, 0, 16, 16), Color(1, 0, 0, 1));
		// Half-transparent texture colour over black.
		add_rect(a, Rect2(16, 0, 16, 16), Color(1, 1, 1, 0.5), blue);
		Item *b = new_item();
		b->final_transform.elements[2] = Vector2(0, 16); // the item's own transform moves its circle
		Item::CommandCircle *circle = b->alloc_command<Item::CommandCircle>();
		circle->pos = Vector2(24, 8);
		circle->radius = 6;
		circle->color = Color(0, 1, 0, 1);
		Item::CommandPolygon *poly = b->alloc_command<Item::CommandPolygon>();
		poly->points.push_back(Vector2(0, 0));
		poly->points.push_back(Vector2(8, 0));
		poly->points.push_back(Vector2(0, 8));
		poly->indices.push_back(0);
		poly->indices.push_back(1);
		poly->indices.push_back(2);
		poly->colors.push_back(Color(1, 1, 0, 1));
		poly->count = 3;
		// A clipped item: only the left half of its rect shows.
		Item *clipped = new_item();
		add_rect(clipped, Rect2(8, 24, 16, 8), Color(1, 1, 1, 1));
		clipped->final_clip_rect = Rect2(8, 24, 8, 8);
		clipped->final_clip_owner = clipped;
		draw({ a, b, clipped });
		const std::vector<Pixel2> px = read_target(target, 32, 32);
		const struct {
			int x, y;
			Pixel2 expected;
		} probes[] = {
			{ 4, 4, { 255, 0, 0, 255 } },
			{ 24, 4, rgb(0, 0, 0.5) },
			{ 24, 24, { 0, 255, 0, 255 } }, // the circle's centre, moved by the item
			{ 1, 17, { 255, 255, 0, 255 } }, // inside the triangle
			{ 7, 23, { 0, 0, 0, 255 } }, // past its long side
			{ 10, 28, { 255, 255, 255, 255 } },
			{ 23, 31, { 0, 0, 0, 255 } }, // cut by the clip
		};
		for (const auto &p : probes) {
			EXPECT_TRUE(pixel2_near(px[size_t(p.y) * 32 + p.x], p.expected)) << (batching ? "batched" : "one by one") << " at " << p.x << ", " << p.y;
		}
		storage->free(target);
		storage->free(blue);
	}
}

// A rect of negative size covers the same area and shows its texture the
// same way round whether it is drawn on its own or in a batch: red on the
// left, green on the right, also for a negative width; flipped, the other
// way round on both paths.
TEST_F(GLES2CanvasItemTest, ALoneRectOfNegativeSizeDrawsAsInABatch) {
	const RID texture = make_texture(2, 1, Image::FORMAT_RGBA8, { 255, 0, 0, 255, 0, 255, 0, 255 });
	const bool saved = canvas->bdata.settings.single_rect_fallback;
	const struct {
		Rect2 rect;
		uint32_t flags;
	} cases[] = {
		{ Rect2(0, 0, 16, 8), 0 },
		{ Rect2(16, 0, -16, 8), 0 },
		{ Rect2(16, 8, -16, -8), 0 },
		{ Rect2(0, 0, 16, 8), Item::FLAG_FLIP_H },
		{ Rect2(16, 0, -16, 8), Item::FLAG_FLIP_H | Item::FLAG_FLIP_V },
	};
	for (const auto &c : cases) {
		const Rect2 &r = c.rect;
		const bool mirrored = c.flags & Item::FLAG_FLIP_H;
		for (const bool lone : { false, true }) {
			canvas->bdata.settings.single_rect_fallback = lone;
			const RID target = begin_target(16, 8, Color(0, 0, 0, 1));
			Item *item = new_item();
			add_rect(item, r, Color(1, 1, 1, 1), texture)->flags |= c.flags;
			draw({ item });
			const std::vector<Pixel2> px = read_target(target, 16, 8);
			const Pixel2 red = { 255, 0, 0, 255 }, green = { 0, 255, 0, 255 };
			EXPECT_TRUE(pixel2_near(px[4 * 16 + 3], mirrored ? green : red)) << r.size.x << "x" << r.size.y << " flags " << c.flags << (lone ? " lone" : " batched");
			EXPECT_TRUE(pixel2_near(px[4 * 16 + 12], mirrored ? red : green)) << r.size.x << "x" << r.size.y << " flags " << c.flags << (lone ? " lone" : " batched");
			storage->free(target);
		}
	}
	canvas->bdata.settings.single_rect_fallback = saved;
	storage->free(texture);
}

// A rect's flags turn its texture the same way on every path
// (canvas_rect_flag_scenes).
TEST_F(GLES2CanvasItemTest, FlipsAndTransposeTurnARectAlikeOnEveryPath) {
	namespace S = canvas_rect_flag_scenes;
	const RID texture = make_texture(2, 2, Image::FORMAT_RGBA8, std::vector<uint8_t>(std::begin(S::kTexels), std::end(S::kTexels)));
	const BatchSettings saved = canvas->bdata.settings;
	for (const S::Path &path : S::kPaths) {
		canvas->bdata.settings.use_batching = path.batching;
		canvas->bdata.settings.single_rect_fallback = path.lone;
		canvas->bdata.settings.nvidia_rect_flicker_workaround = path.workaround;
		for (const S::Case &c : S::kCases) {
			const RID target = begin_target(8, 8, Color(0, 0, 0, 1));
			Item *item = new_item();
			add_rect(item, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1), texture)->flags = c.flags;
			draw({ item });
			const std::vector<Pixel2> px = read_target(target, 8, 8);
			for (int i = 0; i < 4; i++) {
				int rgba[4];
				S::texel_rgba(c.corners[i], rgba);
				const Pixel2 expected = { rgba[0], rgba[1], rgba[2], rgba[3] };
				EXPECT_TRUE(pixel2_near(px[S::kProbes[i][1] * 8 + S::kProbes[i][0]], expected, 0)) << path.name << ", flags " << c.flags << ", corner " << i;
			}
			storage->free(target);
		}
	}
	canvas->bdata.settings = saved;
	storage->free(texture);
}

// Without batching a rect draws on its own, never through the batch
// vertices: through the unit quad, or under the flicker workaround as four
// streamed corners. There a negative width only moves the rect (the picture
// keeps its way round), and a normal-mapped rect hands its flips to the
// lighting as the light angle on each corner. The picture is the same on
// both paths.
TEST_F(GLES2CanvasItemTest, UnbatchedRectsDrawAloneAndUnderTheFlickerWorkaroundAsStreamedCorners) {
	const GLFunctions &gl = GLLoader::gl;
	const PFNGLGETBUFFERSUBDATAPROC get_buffer_data = reinterpret_cast<PFNGLGETBUFFERSUBDATAPROC>(GLLoader::get_proc_address("glGetBufferSubData"));
	ASSERT_NE(get_buffer_data, nullptr);
	const bool saved_batching = canvas->bdata.settings.use_batching;
	const bool saved_workaround = canvas->bdata.settings.nvidia_rect_flicker_workaround;
	canvas->bdata.settings.use_batching = false;
	struct Case {
		uint32_t flags;
		float angle;
		bool green_on_top; // transposed: the texture runs down the rect
	};
	const float pi_plus_one = float(Math_PI) + 1.0f;
	const float half_plus_one = float(Math_PI / 2) + 1.0f, three_halves_plus_one = float(3 * Math_PI / 2) + 1.0f;
	const Case cases[] = {
		{ 0, 1.0f, false },
		{ Item::FLAG_FLIP_V, -1.0f, false },
		{ Item::FLAG_FLIP_H, -pi_plus_one, false },
		{ Item::FLAG_FLIP_H | Item::FLAG_FLIP_V, pi_plus_one, false },
		// Transposed, then flipped across the drawn rect, as a batch turns
		// the same rect. The texture's x runs down the rect (a quarter turn
		// back from the rect's x) or, flipped vertically, up it, and its y
		// across: the angle is the texture's, mirrored.
		{ Item::FLAG_TRANSPOSE, -three_halves_plus_one, false },
		{ Item::FLAG_TRANSPOSE | Item::FLAG_FLIP_H, three_halves_plus_one, false },
		{ Item::FLAG_TRANSPOSE | Item::FLAG_FLIP_V, half_plus_one, true },
	};
	const RID texture = make_texture(2, 1, Image::FORMAT_RGBA8, { 255, 0, 0, 255, 0, 255, 0, 255 });
	const RID normal = make_texture(1, 1, Image::FORMAT_RGBA8, { 128, 128, 255, 255 });
	for (const bool workaround : { false, true }) {
		canvas->bdata.settings.nvidia_rect_flicker_workaround = workaround;
		for (const Case &c : cases) {
			const RID target = begin_target(4, 2, Color(0, 0, 0, 1));
			Item *item = new_item();
			Item::CommandRect *rect = add_rect(item, Rect2(4, 0, -4, 2), Color(1, 1, 1, 1), texture);
			rect->normal_map = normal;
			rect->flags |= c.flags;
			// A store of 7 bytes that a flush of batch vertices would replace.
			gl.BindBuffer(GL_ARRAY_BUFFER, canvas->batch_vertex_buffer);
			gl.BufferData(GL_ARRAY_BUFFER, 7, nullptr, GL_DYNAMIC_DRAW);
			gl.BindBuffer(GL_ARRAY_BUFFER, 0);
			const uint64_t before = storage->info.current_counts.draw_calls_2d;
			draw({ item });
			const char *path = workaround ? "workaround" : "quad";
			EXPECT_EQ(storage->info.current_counts.draw_calls_2d - before, 1u) << path << " " << c.flags;
			GLint batch_bytes = 0;
			gl.BindBuffer(GL_ARRAY_BUFFER, canvas->batch_vertex_buffer);
			gl.GetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &batch_bytes);
			EXPECT_EQ(batch_bytes, 7) << path << " " << c.flags << ": drawn through the batch vertices";
			if (workaround) {
				// Position, uv and light angle per corner; the corners swapped
				// back for the negative width.
				float corners[4 * 5] = {};
				gl.BindBuffer(GL_ARRAY_BUFFER, canvas->stream_buffer);
				get_buffer_data(GL_ARRAY_BUFFER, 0, sizeof(corners), corners);
				const Vector2 expected[4] = { Vector2(0, 0), Vector2(4, 0), Vector2(4, 2), Vector2(0, 2) };
				for (int i = 0; i < 4; i++) {
					EXPECT_EQ(Vector2(corners[i * 5], corners[i * 5 + 1]), expected[i]) << c.flags << " corner " << i;
					EXPECT_FLOAT_EQ(corners[i * 5 + 4], c.angle) << c.flags << " corner " << i;
				}
			}
			gl.BindBuffer(GL_ARRAY_BUFFER, 0);
			const std::vector<Pixel2> px = read_target(target, 4, 2);
			const Pixel2 red = { 255, 0, 0, 255 }, green = { 0, 255, 0, 255 };
			if (c.flags & Item::FLAG_TRANSPOSE) {
				EXPECT_TRUE(pixel2_near(px[1], c.green_on_top ? green : red, 0)) << path << " " << c.flags;
				EXPECT_TRUE(pixel2_near(px[5], c.green_on_top ? red : green, 0)) << path << " " << c.flags;
			} else {
				const bool mirrored = c.flags & Item::FLAG_FLIP_H;
				EXPECT_TRUE(pixel2_near(px[4], mirrored ? green : red, 0)) << path << " " << c.flags;
				EXPECT_TRUE(pixel2_near(px[7], mirrored ? red : green, 0)) << path << " " << c.flags;
			}
			storage->free(target);
		}
	}
	canvas->bdata.settings.use_batching = saved_batching;
	canvas->bdata.settings.nvidia_rect_flicker_workaround = saved_workaround;
	storage->free(texture);
	storage->free(normal);
}

// Hardware that cannot repeat textures of sizes other than powers of two
// samples such a texture black when it is bound with a repeating wrap (the
// texture is incomplete there). Every draw is watched for that: the colour
// unit's texture, when it is the test's, must clamp unless both its sides
// are powers of two.
struct WrapWatch {
	static GLFunctions real;
	static GLuint watched;
	static GLint unit;
	static int draws, repeating;
	static void check() {
		GLint active = 0, bound = 0, wrap_s = 0, wrap_t = 0;
		real.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
		real.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
		real.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
		real.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
		real.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
		real.ActiveTexture(GLenum(active));
		if (GLuint(bound) == watched) {
			draws++;
			repeating += wrap_s != GL_CLAMP_TO_EDGE || wrap_t != GL_CLAMP_TO_EDGE;
		}
	}
	static void APIENTRY draw_arrays(GLenum p_mode, GLint p_first, GLsizei p_count) {
		check();
		real.DrawArrays(p_mode, p_first, p_count);
	}
	static void APIENTRY draw_elements(GLenum p_mode, GLsizei p_count, GLenum p_type, const void *p_indices) {
		check();
		real.DrawElements(p_mode, p_count, p_type, p_indices);
	}
	WrapWatch(GLuint p_texture, int p_unit) {
		real = GLLoader::gl;
		watched = p_texture;
		unit = p_unit;
		draws = repeating = 0;
		GLLoader::gl.DrawArrays = draw_arrays;
		GLLoader::gl.DrawElements = draw_elements;
	}
	~WrapWatch() { GLLoader::gl = real; }
};
GLFunctions WrapWatch::real;
GLuint WrapWatch::watched = 0;
GLint WrapWatch::unit = 0;
int WrapWatch::draws = 0, WrapWatch::repeating = 0;

// Without repeat for such sizes, a tiled rect on a texture with a side that
// is not a power of two tiles in the program on every path, so its tiles
// show where the hardware would sample black; a power-of-two one still
// tiles by its wrap. The polygon after it clamps: the program's tiling is
// off again once the tiled rect is drawn.
TEST_F(GLES2CanvasItemTest, TiledRectsTileInTheProgramWhereTheHardwareCannotRepeatTheirSize) {
	namespace S = canvas_rect_flag_scenes;
	const BatchSettings saved = canvas->bdata.settings;
	storage->caps.npot_repeat_mipmap = false;
	const struct {
		int width, height;
		bool wrap_allowed;
	} sizes[] = { { 100, 100, false }, { 128, 100, false }, { 128, 128, true } };
	const Pixel2 red = { 255, 0, 0, 255 }, green = { 0, 255, 0, 255 }, blue = { 0, 0, 255, 255 }, white = { 255, 255, 255, 255 };
	for (const auto &size : sizes) {
		// Quadrants red, green / blue, white.
		std::vector<uint8_t> texels;
		for (int y = 0; y < size.height; y++) {
			for (int x = 0; x < size.width; x++) {
				const Pixel2 &c = y < size.height / 2 ? (x < size.width / 2 ? red : green) : (x < size.width / 2 ? blue : white);
				texels.insert(texels.end(), { uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a) });
			}
		}
		const RID texture = make_texture(size.width, size.height, Image::FORMAT_RGBA8, texels);
		for (const S::Path &path : S::kPaths) {
			canvas->bdata.settings.use_batching = path.batching;
			canvas->bdata.settings.single_rect_fallback = path.lone;
			canvas->bdata.settings.nvidia_rect_flicker_workaround = path.workaround;
			const RID target = begin_target(64, 32, Color(0, 0, 0, 1));
			// Two tiles each way over 32 x 32.
			const Rect2 source(0, 0, 2 * size.width, 2 * size.height);
			Item *tiled = new_item();
			Item::CommandRect *rect = add_rect(tiled, Rect2(0, 0, 32, 32), Color(1, 1, 1, 1), texture);
			rect->flags = Item::FLAG_REGION | Item::FLAG_TILE;
			rect->source = source;
			// A polygon over the same UVs beside it: drawn the same way on
			// every path, it would tile too under a program left tiling.
			Item *clamped = new_item();
			Item::CommandPolygon *poly = clamped->alloc_command<Item::CommandPolygon>();
			for (const Vector2 &corner : { Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) }) {
				poly->points.push_back(Vector2(32, 0) + corner * 32);
				poly->uvs.push_back(corner * 2);
			}
			for (const int index : { 0, 1, 2, 0, 2, 3 }) {
				poly->indices.push_back(index);
			}
			poly->count = 6;
			poly->colors.push_back(Color(1, 1, 1, 1));
			poly->texture = texture;
			// Its own clip keeps it from joining the tiled rect, which so
			// stays alone.
			clamped->final_clip_rect = Rect2(32, 0, 32, 32);
			clamped->final_clip_owner = clamped;
			std::vector<Pixel2> px;
			{
				const WrapWatch watch(storage->texture_owner.get_or_null(texture)->tex_id, storage->caps.max_texture_units - 1);
				const uint32_t fallbacks = canvas->get_batch_data().single_rect_fallbacks;
				draw({ tiled, clamped });
				px = read_target(target, 64, 32);
				const std::string where = std::string(path.name) + ", " + std::to_string(size.width) + " x " + std::to_string(size.height);
				EXPECT_GT(WrapWatch::draws, 0) << where;
				EXPECT_EQ(canvas->get_batch_data().single_rect_fallbacks - fallbacks, path.lone ? 1u : 0u) << where;
				if (!size.wrap_allowed) {
					EXPECT_EQ(WrapWatch::repeating, 0) << where;
				}
				const struct {
					int x, y;
					Pixel2 expected;
				} probes[] = {
					{ 4, 4, red }, { 12, 4, green }, { 20, 4, red }, { 28, 4, green },
					{ 4, 20, red }, { 20, 28, blue }, { 28, 28, white },
					// Clamped: past the texture's edge its last texels stretch.
					{ 52, 4, green }, { 36, 20, blue }, { 52, 20, white },
				};
				for (const auto &p : probes) {
					EXPECT_TRUE(pixel2_near(px[size_t(p.y) * 64 + p.x], p.expected, 0)) << where << " at " << p.x << ", " << p.y;
				}
			}
			storage->free(target);
		}
		storage->free(texture);
	}
	storage->caps.npot_repeat_mipmap = true;
	canvas->bdata.settings = saved;
}

// This driver keeps an item's clip through its clip-ignore commands; and a
// command that batches do not hold (a polyline with a colour per point)
// draws on its own between batched rects, with its own colours.
TEST_F(GLES2CanvasItemTest, ClipIgnoreKeepsTheClipAndStreamedCommandsDrawBetweenBatches) {
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		const RID target = begin_target(32, 16, Color(0, 0, 0, 1));
		Item *item = new_item();
		item->final_clip_rect = Rect2(0, 0, 16, 16);
		item->final_clip_owner = item;
		add_rect(item, Rect2(0, 0, 4, 4), Color(1, 0, 0, 1));
		Item::CommandPolyLine *pline = item->alloc_command<Item::CommandPolyLine>();
		pline->lines.push_back(Vector2(0, 8.5f));
		pline->lines.push_back(Vector2(16, 8.5f));
		pline->line_colors.push_back(Color(0, 1, 0, 1));
		pline->line_colors.push_back(Color(0, 1, 0, 1));
		item->alloc_command<Item::CommandClipIgnore>()->ignore = true;
		add_rect(item, Rect2(8, 0, 24, 4), Color(0, 0, 1, 1));
		draw({ item });
		const std::vector<Pixel2> px = read_target(target, 32, 16);
		const char *mode = batching ? "batched" : "one by one";
		EXPECT_TRUE(pixel2_near(px[2 * 32 + 2], { 255, 0, 0, 255 })) << mode;
		EXPECT_TRUE(pixel2_near(px[8 * 32 + 4], { 0, 255, 0, 255 })) << mode;
		EXPECT_TRUE(pixel2_near(px[2 * 32 + 10], { 0, 0, 255, 255 })) << mode;
		EXPECT_TRUE(pixel2_near(px[2 * 32 + 24], { 0, 0, 0, 255 })) << mode << ": drawn past the clip";
		storage->free(target);
	}
}

// Nor does a clip-ignore command without a clip touch the scissor of a light
// pass: a masked item under a small mask light stays unlit past the light.
TEST_F(GLES2CanvasItemTest, AClipIgnoreCommandWithoutAClipKeepsTheLightPassScissor) {
	const BatchSettings saved = canvas->bdata.settings;
	// Every light pass scissored, however little it saves.
	canvas->bdata.settings.derive(0.0f, int(saved.max_join_item_commands), int(saved.item_reordering_lookahead), int(saved.light_max_join_items));
	for (const bool ignore : { false, true }) {
		const RID target = begin_target(16, 16, Color(0.25, 0.25, 0.25, 1));
		Item *item = new_item();
		item->light_masked = true;
		item->alloc_command<Item::CommandClipIgnore>()->ignore = ignore;
		add_rect(item, Rect2(0, 0, 16, 16), Color(1, 1, 1, 1));
		Light *light = new_light(RR::CANVAS_LIGHT_MODE_MASK, Vector2(2, 2), Size2(4, 4));
		light->color = Color(1, 0, 0, 1);
		prepare(light);
		const uint32_t before = canvas->scissored_light_passes;
		draw({ item }, { light });
		EXPECT_EQ(canvas->scissored_light_passes - before, 1u) << ignore;
		const std::vector<Pixel2> px = read_target(target, 16, 16);
		EXPECT_TRUE(pixel2_near(px[1 * 16 + 1], { 255, 0, 0, 255 })) << ignore << ": lit";
		EXPECT_TRUE(pixel2_near(px[10 * 16 + 10], { 64, 64, 64, 255 })) << ignore << ": past the light";
		storage->free(target);
		storage->free(light->texture);
	}
	canvas->bdata.settings = saved;
}

// A skeleton poses its polygons whether the project asks for software
// skinning or not, batched or one by one.
TEST_F(GLES2CanvasItemTest, SkeletonsPoseTheirPolygonsWithOrWithoutSoftwareSkinning) {
	namespace K = canvas_skin_scene;
	const RID skeleton = K::make_skeleton(storage);
	for (const bool software : { true, false }) {
		for (const bool batching : { true, false }) {
			canvas->bdata.settings.use_software_skinning = software;
			canvas->bdata.settings.use_batching = batching;
			const RID target = begin_target(K::kWidth, K::kHeight, Color(0, 0, 0, 1));
			Item *item = new_item();
			K::add_posed_square(item, skeleton);
			draw({ item });
			const std::vector<Pixel2> px = read_target(target, K::kWidth, K::kHeight);
			for (const K::Probe &p : K::kProbes) {
				const Pixel2 expected = p.covered ? Pixel2{ 255, 255, 255, 255 } : Pixel2{ 0, 0, 0, 255 };
				EXPECT_TRUE(pixel2_near(px[size_t(p.y) * K::kWidth + p.x], expected)) << "software " << software << ", batching " << batching << " at " << p.x;
			}
			storage->free(target);
		}
	}
	storage->free(skeleton);
}

// A posed polygon joined with another item under a program that reads
// VERTEX lands where it lands alone: posed in its item's space, its points
// are moved by the item's transform once, by the program.
TEST_F(GLES2CanvasItemTest, PosedPolygonsJoinedUnderAProgramThatReadsVertexLandWhereTheyLandAlone) {
	namespace K = canvas_skin_scene;
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, K::kReadsVertex);
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	const RID skeleton = K::make_skeleton(storage);
	const uint32_t saved = canvas->bdata.settings.max_join_item_commands;
	std::vector<Pixel2> pictures[2]; // alone, joined
	for (const bool join : { false, true }) {
		canvas->bdata.settings.max_join_item_commands = join ? 16 : 0;
		const RID target = begin_target(K::kWidth, K::kHeight, Color(0, 0, 0, 1));
		Item *posed = new_item();
		Item *other = new_item();
		K::pose_joined_pair(posed, other, skeleton, material);
		const uint32_t drawn = storage->info.current_counts.items_2d;
		draw({ posed, other });
		EXPECT_EQ(storage->info.current_counts.items_2d - drawn, join ? 1u : 2u) << "joined " << join;
		if (join) {
			EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, BFVF_LARGE);
		}
		pictures[join] = read_target(target, K::kWidth, K::kHeight);
		storage->free(target);
	}
	canvas->bdata.settings.max_join_item_commands = saved;
	const std::vector<Pixel2> &alone = pictures[0];
	for (const K::Probe &p : K::kJoinedProbes) {
		const Pixel2 expected = p.covered ? Pixel2{ 255, 255, 255, 255 } : Pixel2{ 0, 0, 0, 255 };
		EXPECT_TRUE(pixel2_near(alone[size_t(p.y) * K::kWidth + p.x], expected, 0)) << p.x << ", " << p.y;
	}
	for (size_t i = 0; i < alone.size(); i++) {
		ASSERT_TRUE(pixel2_near(pictures[1][i], alone[i], 0)) << "at " << i % K::kWidth << ", " << i / K::kWidth;
	}
	storage->free(skeleton);
	storage->free(material);
	storage->free(shader);
	if (types) {
		memdelete(types);
	}
}

// A polygon on an item whose skeleton is a 3D one is filled by the CPU:
// each bone is asked for, reported, and the points stay where they are.
TEST_F(GLES2CanvasItemTest, ASkeletonThatIsNot2DLeavesThePointsWhereTheyAre) {
	namespace K = canvas_skin_scene;
	const RID skeleton = K::make_3d_skeleton(storage, 2);
	for (const bool software : { true, false }) {
		canvas->bdata.settings.use_software_skinning = software;
		const RID target = begin_target(K::kWidth, K::kHeight, Color(0, 0, 0, 1));
		Item *item = new_item();
		K::add_posed_square(item, skeleton);
		// Measured first: the rect asks for the bones too.
		item->get_rect();
		errors->clear();
		draw({ item });
		size_t reports = 0;
		for (const CapturedError &e : errors->errors) {
			reports += e.function == "skeleton_bone_get_transform_2d" && e.error == K::kNo2DBone;
		}
		EXPECT_EQ(reports, 2u) << "software " << software;
		const std::vector<Pixel2> px = read_target(target, K::kWidth, K::kHeight);
		EXPECT_TRUE(pixel2_near(px[2 * K::kWidth + 2], { 255, 255, 255, 255 })) << "software " << software;
		EXPECT_TRUE(pixel2_near(px[2 * K::kWidth + 10], { 0, 0, 0, 255 })) << "software " << software;
		storage->free(target);
	}
	storage->free(skeleton);
}

// A circle is the 32-sided fan both drivers draw, batched or not.
// This driver stretches a nine-patch's middle whatever its axis modes: a
// 4-texel patch (red, green, blue, red) with 1-texel borders over a
// 42-pixel rect shows its green over the first half of the middle.
TEST_F(GLES2CanvasItemTest, NinePatchMiddlesStretchInEveryAxisMode) {
	const RID texture = make_texture(4, 1, Image::FORMAT_RGBA8, { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255 });
	for (RedoruRezize::NinePatchAxisMode axis : { RedoruRezize::NINE_PATCH_STRETCH, RedoruRezize::NINE_PATCH_TILE, RedoruRezize::NINE_PATCH_TILE_FIT }) {
		const RID rt = begin_target(42, 2, Color(0, 0, 0, 1));
		Item *item = new_item();
		Item::CommandNinePatch *np = item->alloc_command<Item::CommandNinePatch>();
		np->rect = Rect2(0, 0, 42, 2);
		np->texture = texture;
		np->color = Color(1, 1, 1, 1);
		np->margin[0] = np->margin[2] = 1;
		np->axis_x = axis;
		draw({ item });
		const std::vector<Pixel2> px = read_target(rt, 42, 2);
		storage->free(rt);
		for (int x : { 2, 6, 19 }) {
			EXPECT_TRUE(pixel2_near(px[x], { 0, 255, 0, 255 })) << "mode " << int(axis) << " at " << x;
		}
		for (int x : { 22, 27, 40 }) {
			EXPECT_TRUE(pixel2_near(px[x], { 0, 0, 255, 255 })) << "mode " << int(axis) << " at " << x;
		}
	}
	storage->free(texture);
}

// A nine-patch draws from its own buffers, in one call, whatever the
// stream buffers hold: at their smallest (128 bytes of vertices, none of
// indices) they take neither its 16 corners nor its indices. Without its
// centre the middle stays clear.
TEST_F(GLES2CanvasItemTest, NinePatchesDrawFromTheirOwnBuffers) {
	const RID texture = make_texture(4, 4, Image::FORMAT_RGBA8, solid(4, 4, 255, 255, 255));
	const uint32_t saved_vertices = canvas->stream_buffer_size, saved_indices = canvas->stream_index_buffer_size;
	const bool saved_batching = canvas->bdata.settings.use_batching;
	canvas->stream_buffer_size = 128;
	canvas->stream_index_buffer_size = 0;
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		for (const bool center : { true, false }) {
			const RID target = begin_target(16, 16, Color(0, 0, 0, 1));
			Item *item = new_item();
			Item::CommandNinePatch *np = item->alloc_command<Item::CommandNinePatch>();
			np->rect = Rect2(0, 0, 16, 16);
			np->texture = texture;
			np->color = Color(1, 1, 1, 1);
			np->margin[0] = np->margin[1] = np->margin[2] = np->margin[3] = 2;
			np->axis_x = RedoruRezize::NINE_PATCH_TILE; // a command of its own in a batch too
			np->draw_center = center;
			errors->clear();
			const uint32_t before = storage->info.current_counts.draw_calls_2d;
			draw({ item });
			const char *mode = batching ? "batched" : "one by one";
			EXPECT_EQ(storage->info.current_counts.draw_calls_2d - before, 1u) << mode << " centre " << center;
			EXPECT_EQ(errors->count(), 0u) << mode << " centre " << center;
			const std::vector<Pixel2> px = read_target(target, 16, 16);
			EXPECT_TRUE(pixel2_near(px[1 * 16 + 1], { 255, 255, 255, 255 })) << mode << " centre " << center;
			EXPECT_TRUE(pixel2_near(px[8 * 16 + 14], { 255, 255, 255, 255 })) << mode << " centre " << center;
			EXPECT_TRUE(pixel2_near(px[8 * 16 + 8], center ? Pixel2{ 255, 255, 255, 255 } : Pixel2{ 0, 0, 0, 255 })) << mode << " centre " << center;
			storage->free(target);
		}
	}
	canvas->stream_buffer_size = saved_vertices;
	canvas->stream_index_buffer_size = saved_indices;
	canvas->bdata.settings.use_batching = saved_batching;
	storage->free(texture);
}

// Commands a batch cannot draw are skipped with the batch drawing's report,
// one by one as well as batched; a nine-patch's warnings come from the fill
// of a joined item when batched.
TEST_F(GLES2CanvasItemTest, SkippedCommandsReportAsTheBatchDrawing) {
	const RID empty = storage->texture_create();
	const bool saved_batching = canvas->bdata.settings.use_batching;
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		struct Case {
			RID texture; // nine-patch texture; none of the case's: a primitive without points
			bool primitive;
			const char *report;
		} cases[] = {
			{ RID(), true, "Condition \"primitive->points.size() < 1\" is true. Continuing." },
			{ RID(), false, "NinePatch without texture not supported yet in GLES2 backend, skipping." },
			{ empty, false, "Cannot set empty texture to NinePatch." },
		};
		for (const Case &c : cases) {
			const RID target = begin_target(4, 4, Color(0, 0, 0, 1));
			Item *item = new_item();
			if (c.primitive) {
				item->alloc_command<Item::CommandPrimitive>();
			} else {
				Item::CommandNinePatch *np = item->alloc_command<Item::CommandNinePatch>();
				np->rect = Rect2(0, 0, 4, 4);
				np->texture = c.texture;
				np->color = Color(1, 1, 1, 1);
			}
			errors->clear();
			draw({ item });
			const char *from = batching && !c.primitive ? "prefill_joined_item" : "render_batches";
			EXPECT_TRUE(errors->has_from(from, c.report)) << c.report << (batching ? " batched" : " one by one");
			storage->free(target);
		}
	}
	canvas->bdata.settings.use_batching = saved_batching;
	storage->free(empty);
}

TEST_F(GLES2CanvasItemTest, CirclesAreThirtyTwoSidedFans) {
	namespace S = canvas_circle_scene;
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		const RID target = begin_target(S::kWidth, S::kHeight, Color(0, 0, 0, 1));
		Item *item = new_item();
		S::add_circle(item);
		draw({ item });
		const std::vector<Pixel2> px = read_target(target, S::kWidth, S::kHeight);
		for (const S::Probe &p : S::kProbes) {
			const Pixel2 expected = p.covered ? Pixel2{ 255, 255, 255, 255 } : Pixel2{ 0, 0, 0, 255 };
			EXPECT_TRUE(pixel2_near(px[size_t(p.y) * S::kWidth + p.x], expected)) << (batching ? "batched" : "one by one") << " at " << p.x << ", " << p.y;
		}
		storage->free(target);
	}
}

// A UV list longer than the points gives each point its own UV, and a
// colour list shorter than the points leaves the later ones the last
// listed colour, for both commands batched or not (the 3.3 driver's scenes).
TEST_F(GLES2CanvasItemTest, PointListsOfOtherLengthsDrawAlikeBatchedAndOneByOne) {
	namespace S = canvas_point_list_scenes;
	const RID red_blue = make_texture(2, 1, Image::FORMAT_RGBA8, S::red_blue_texels());
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		for (const S::Kind kind : { S::PRIMITIVE, S::POLYGON }) {
			for (const S::Scene scene : { S::UVS, S::COLORS }) {
				const RID target = begin_target(S::kSize, S::kSize, Color(0, 0, 0, 1));
				Item *item = new_item();
				S::add_scene(item, kind, scene, red_blue);
				errors->clear();
				draw({ item });
				EXPECT_EQ(errors->count(), 0u);
				const std::vector<Pixel2> px = read_target(target, S::kSize, S::kSize);
				for (const S::Probe &p : S::probes(scene)) {
					const Pixel2 &got = px[size_t(p.y) * S::kSize + p.x];
					EXPECT_TRUE(pixel2_near(got, { p.r, p.g, p.b, 255 }, 3)) << S::kind_name(kind) << " " << S::scene_name(scene) << (batching ? " batched" : " one by one") << " at " << p.x << ", " << p.y;
				}
				storage->free(target);
			}
		}
	}
	storage->free(red_blue);
}

// Only the whole triangles among a polygon's first `count` corners that
// name its points draw, however it is drawn (the 3.3 driver's scenes).
TEST_F(GLES2CanvasItemTest, PolygonsDrawOnlyTheTrianglesTheirDataHolds) {
	namespace R = canvas_polygon_range_scenes;
	const RID normal_map = make_texture(1, 1, Image::FORMAT_RGBA8, { 128, 128, 255, 255 });
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		for (const RID normals : { RID(), normal_map }) {
			for (const R::Case &c : R::cases()) {
				const RID target = begin_target(R::kSize, R::kSize, Color(0, 0, 0, 1));
				Item *item = new_item();
				R::add_polygon(item, c, normals);
				errors->clear();
				draw({ item });
				EXPECT_EQ(errors->count(), 0u) << c.name << ": " << errors->last();
				const std::vector<Pixel2> px = read_target(target, R::kSize, R::kSize);
				const bool probed = !batching || normals.is_valid() || c.probed_in_batches;
				for (const R::Probe &p : probed ? c.probes : std::vector<R::Probe>()) {
					const Pixel2 expected = p.white ? Pixel2{ 255, 255, 255, 255 } : Pixel2{ 0, 0, 0, 255 };
					EXPECT_TRUE(pixel2_near(px[size_t(p.y) * R::kSize + p.x], expected)) << c.name << (batching ? " batched" : " one by one") << (normals.is_valid() ? " with normals" : "") << " at " << p.x << ", " << p.y;
				}
				storage->free(target);
			}
		}
	}
	storage->free(normal_map);
}

TEST_F(GLES2CanvasItemTest, AntialiasedCommandsDrawSoftEdges) {
	namespace S = canvas_smooth_scenes;
	for (const S::Case &c : S::kCases) {
		canvas->bdata.settings.use_batching = c.batching;
		const RID target = begin_target(S::kWidth, S::kHeight, Color(0, 0, 0, 1));
		Item *item = new_item();
		S::add_command(item, c);
		draw({ item });
		int soft = 0;
		for (const Pixel2 &p : read_target(target, S::kWidth, S::kHeight)) {
			soft += S::partly_covered(p.r);
		}
		EXPECT_EQ(soft > 0, c.soft) << c.name << ": " << soft << " soft pixels";
		storage->free(target);
	}
}

TEST_F(GLES2CanvasItemTest, JoinedItemsShareOneDrawPerTexture) {
	const RID target = begin_target(64, 8, Color(0, 0, 0, 1));
	std::vector<Item *> list;
	for (int i = 0; i < 8; i++) {
		Item *item = new_item();
		add_rect(item, Rect2(i * 8, 0, 8, 8), Color(1, 1, 1, 1));
		list.push_back(item);
	}
	const uint32_t before = storage->info.current_counts.draw_calls_2d;
	draw(list);
	EXPECT_EQ(storage->info.current_counts.draw_calls_2d - before, 1u);
	const std::vector<Pixel2> px = read_target(target, 64, 8);
	EXPECT_TRUE(pixel2_near(px[4 * 64 + 60], { 255, 255, 255, 255 }));
	storage->free(target);
}

// The counter a script reads: batched commands share draws, the others
// draw command by command, and without batching every command draws alone.
TEST_F(GLES2CanvasItemTest, DrawCallsCountEachCommandThatBatchesDoNotHold) {
	namespace D = canvas_draw_count_scenes;
	const RID texture = make_texture(4, 4, Image::FORMAT_RGBA8, solid(4, 4, 255, 255, 255));
	const bool saved = canvas->bdata.settings.use_batching;
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		for (int i = 0; i < int(sizeof(D::kCases) / sizeof(D::kCases[0])); i++) {
			const D::Case &c = D::kCases[i];
			const RID target = begin_target(32, 16, Color(0, 0, 0, 1));
			Item *item = new_item();
			D::fill(item, i, texture);
			const uint32_t before = storage->info.current_counts.draw_calls_2d;
			draw({ item });
			EXPECT_EQ(int(storage->info.current_counts.draw_calls_2d - before), batching ? c.batched : c.unbatched) << c.name << (batching ? " batched" : " one by one");
			if (i == 2) {
				// Each polygon keeps its own colour in a shared batch.
				const std::vector<Pixel2> px = read_target(target, 32, 16);
				EXPECT_TRUE(pixel2_near(px[2 * 32 + 2], { 255, 0, 0, 255 })) << batching;
				EXPECT_TRUE(pixel2_near(px[2 * 32 + 18], { 0, 255, 0, 255 })) << batching;
			}
			storage->free(target);
		}
	}
	canvas->bdata.settings.use_batching = saved;
	storage->free(texture);
}

// Batches without vertex colours draw their one colour from the program
// (each batch its own, the item's modulate in it); a material's vertex
// stage that sets COLOR per vertex must still blend it across the rect.
// An item drawn alone is placed by the program: its transform is the
// code's WORLD_MATRIX. Joined items have theirs in their vertices and the
// matrix is the identity.
TEST_F(GLES2CanvasItemTest, AnItemAloneHasItsTransformInTheWorldMatrix) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type canvas_item; void vertex() { COLOR = vec4(WORLD_MATRIX[3].x / 40.0, 0.0, 1.0, 1.0); }");
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	// Three items each clipped on its own are three joined items of one:
	// each alone, the middle one too.
	const struct {
		int count;
		bool own_clips;
		uint32_t draws;
		uint8_t red[3];
	} cases[] = {
		{ 1, false, 1, { 64 } },
		{ 2, false, 1, { 0, 0 } },
		{ 3, true, 3, { 64, 128, 191 } },
	};
	for (const auto &c : cases) {
		const RID target = begin_target(40, 10, Color(0, 0, 0, 1));
		std::vector<Item *> joined;
		for (int i = 0; i < c.count; i++) {
			Item *item = new_item();
			item->material = material;
			item->final_transform = Transform2D(0, Vector2(10 + 10 * i, 0));
			add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
			if (c.own_clips) {
				item->final_clip_rect = Rect2(0, 0, 40, 10);
				item->final_clip_owner = item;
			}
			joined.push_back(item);
		}
		const uint32_t before = storage->info.current_counts.draw_calls_2d;
		draw(joined);
		EXPECT_EQ(storage->info.current_counts.draw_calls_2d - before, c.draws) << c.count;
		const std::vector<Pixel2> px = read_target(target, 40, 10);
		for (int i = 0; i < c.count; i++) {
			const Pixel2 got = px[size_t(2 * 40 + 12 + 10 * i)];
			EXPECT_TRUE(pixel2_near(got, Pixel2{ c.red[i], 0, 255, 255 }, 2)) << c.count << " item " << i << ": " << got.r << " " << got.g << " " << got.b;
		}
		storage->free(target);
	}
	storage->free(material);
	storage->free(shader);
	if (types) {
		memdelete(types);
	}
}

// Joined items of a program that reads VERTEX land where each lands alone,
// one of them turned a quarter. Their code reads each one's own transform
// as WORLD_MATRIX, as alone: in a colour, and under skip_vertex_transform
// to place VERTEX itself.
TEST_F(GLES2CanvasItemTest, TurnedItemsOfAProgramThatReadsVertexLandJoinedWhereTheyLandAlone) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const char *codes[] = {
		"shader_type canvas_item; void vertex() { VERTEX.x += 0.0; }",
		"shader_type canvas_item; void vertex() { VERTEX.x += 0.0; COLOR = vec4(WORLD_MATRIX[3].x / 32.0, WORLD_MATRIX[0].y, 1.0, 1.0); }",
		"shader_type canvas_item; render_mode skip_vertex_transform; void vertex() { VERTEX = (EXTRA_MATRIX * (WORLD_MATRIX * vec4(VERTEX, 0.0, 1.0))).xy; }",
	};
	const Pixel2 black = { 0, 0, 0, 255 };
	const uint32_t saved = canvas->bdata.settings.max_join_item_commands;
	for (const char *code : codes) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, code);
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		std::vector<Item *> list;
		for (int i = 0; i < 2; i++) {
			Item *item = new_item();
			item->material = material;
			add_rect(item, Rect2(0, 0, 6, 3), Color(1, 1, 1, 1));
			list.push_back(item);
		}
		list[0]->final_transform = Transform2D(0, Vector2(2, 2));
		// (x, y) to (24 - y, 8 + x): x from 21 to 24, y from 8 to 14.
		list[1]->final_transform = Transform2D(float(Math_PI) / 2, Vector2(24, 8));
		std::vector<Pixel2> pictures[2]; // alone, joined
		for (const bool join : { false, true }) {
			canvas->bdata.settings.max_join_item_commands = join ? 16 : 0;
			const RID target = begin_target(32, 16, Color(0, 0, 0, 1));
			const uint32_t draws = storage->info.current_counts.draw_calls_2d;
			const uint32_t drawn = storage->info.current_counts.items_2d;
			draw(list);
			const std::string name = std::string(code) + (join ? ", joined" : ", alone");
			EXPECT_EQ(storage->info.current_counts.draw_calls_2d - draws, join ? 1u : 2u) << name;
			EXPECT_EQ(storage->info.current_counts.items_2d - drawn, join ? 1u : 2u) << name;
			if (join) {
				EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, BFVF_LARGE) << name;
			}
			pictures[join] = read_target(target, 32, 16);
			storage->free(target);
		}
		const std::vector<Pixel2> &alone = pictures[0];
		EXPECT_EQ(alone[3 * 32 + 4].b, 255) << code;
		EXPECT_EQ(alone[12 * 32 + 22].b, 255) << code;
		EXPECT_TRUE(pixel2_near(alone[5 * 32 + 25], black)) << code; // turned the other way
		for (size_t i = 0; i < alone.size(); i++) {
			ASSERT_TRUE(pixel2_near(pictures[1][i], alone[i])) << code << " at " << i % 32 << ", " << i / 32;
		}
		storage->free(material);
		storage->free(shader);
	}
	canvas->bdata.settings.max_join_item_commands = saved;
	if (types) {
		memdelete(types);
	}
}

TEST_F(GLES2CanvasItemTest, BatchColoursStayEachBatchsOwnAndPerVertexColoursInterpolated) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type canvas_item; void vertex() { COLOR = vec4(UV.x, 1.0 - UV.x, 0.0, 1.0); }");
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	const RID white = make_texture(1, 1, Image::FORMAT_RGBA8, solid(1, 1, 255, 255, 255));
	struct Probe {
		int x, y;
		Pixel2 expected;
		int tolerance;
	};
	const Probe probes[] = {
		{ 0, 2, { 8, 247, 0, 255 }, 3 },
		{ 15, 2, { 247, 8, 0, 255 }, 3 },
		{ 1, 6, { 0, 255, 0, 255 }, 0 },
		{ 14, 6, { 0, 0, 255, 255 }, 0 },
		{ 1, 10, { 128, 0, 0, 255 }, 1 },
		{ 14, 10, { 128, 255, 0, 255 }, 1 },
	};
	// Rows 0-3: the material's gradient; rows 4-7 and 8-11: two colour runs
	// of plain rects, the second under a half-red item modulate. Drawn with
	// one colour per batch (a threshold never reached) and with vertex colours.
	for (const float threshold : { 1.01f, 0.0f }) {
		canvas->bdata.settings.colored_vertex_format_threshold = threshold;
		const RID target = begin_target(16, 12, Color(0, 0, 0, 1));
		Item *graded = new_item();
		graded->material = material;
		add_rect(graded, Rect2(0, 0, 16, 4), Color(1, 1, 1, 1), white);
		Item *plain = new_item();
		Item *modulated = new_item();
		modulated->final_modulate = Color(0.5, 1, 1, 1);
		for (int i = 0; i < 4; i++) {
			add_rect(plain, Rect2(i * 4, 4, 4, 4), i < 2 ? Color(0, 1, 0, 1) : Color(0, 0, 1, 1), white);
			add_rect(modulated, Rect2(i * 4, 8, 4, 4), i < 2 ? Color(1, 0, 0, 1) : Color(1, 1, 0, 1), white);
		}
		draw({ graded, plain, modulated });
		const std::vector<Pixel2> px = read_target(target, 16, 12);
		for (const Probe &p : probes) {
			const Pixel2 &got = px[size_t(p.y) * 16 + p.x];
			EXPECT_TRUE(pixel2_near(got, p.expected, p.tolerance)) << "threshold " << threshold << " at " << p.x << ", " << p.y << ": " << got.r << " " << got.g << " " << got.b;
		}
		storage->free(target);
	}
	storage->free(white);
	storage->free(material);
	storage->free(shader);
	if (types) {
		memdelete(types);
	}
}

TEST_F(GLES2CanvasItemTest, LightModesBlendTheirPassInsideTheTexture) {
	for (const canvas_light_scenes::LightModeCase &c : canvas_light_scenes::light_mode_cases()) {
		const RID target = begin_target(32, 32, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 32, 32), Color(0.5, 0.5, 0.5, 1));
		item->light_masked = c.masked;
		Light *light = new_light(c.mode, Vector2(8, 16), Size2(16, 32));
		light->color = Color(1, 0.5, 0.25, 1);
		light->energy = 0.8f;
		prepare(light);
		draw({ item }, { light });
		const std::vector<Pixel2> px = read_target(target, 32, 32);
		EXPECT_TRUE(pixel2_near(px[16 * 32 + 4], rgb3(c.inside))) << "mode " << c.mode;
		EXPECT_TRUE(pixel2_near(px[16 * 32 + 24], rgb3(c.outside))) << "mode " << c.mode;
		storage->free(target);
		storage->free(light->texture);
	}
}

// Drawn through the quad and batched.
TEST_F(GLES2CanvasItemTest, NormalMapsTurnTheLightTowardsOrAwayFromAPixel) {
	const bool saved = canvas->bdata.settings.use_batching;
	const RID white = make_texture(1, 1, Image::FORMAT_RGBA8, { 255, 255, 255, 255 });
	for (const bool batching : { false, true }) {
		canvas->bdata.settings.use_batching = batching;
		for (const canvas_light_scenes::NormalMapCase &c : canvas_light_scenes::normal_map_cases()) {
			const RID target = begin_target(32, 32, Color(0, 0, 0, 1));
			Item *item = new_item();
			Item::CommandRect *rect = add_rect(item, Rect2(0, 0, 32, 32), Color(0.25, 0.25, 0.25, 1));
			const RID normal = make_texture(1, 1, Image::FORMAT_RGBA8, { c.r, c.g, 255, 255 });
			rect->normal_map = normal;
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
			draw({ item }, { light });
			const double lit = canvas_light_scenes::normal_map_lit(c);
			EXPECT_TRUE(pixel2_near(read_target(target, 32, 32)[16 * 32 + 16], rgb(lit, lit, lit), 3)) << c.name << (batching ? ", batched" : "");
			storage->free(target);
			storage->free(light->texture);
			storage->free(normal);
		}
	}
	storage->free(white);
	canvas->bdata.settings.use_batching = saved;
}

// The vertex format follows the item's modulate and what its program
// reads, and a light pass draws in the unlit pass's format: the counts of
// canvas_format_scenes, and each pass's picture as in the regular format.
TEST_F(GLES2CanvasItemTest, LightPassesDrawInTheUnlitPassFormat) {
	namespace F = canvas_format_scenes;
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID texture = solid_texture(255, 255, 255);
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
	light->color = Color(0.5, 0.5, 0.5, 1);
	prepare(light);
	for (const F::Case &c : F::kCases) {
		RID shader, material;
		if (c.code) {
			shader = storage->shader_create();
			storage->shader_set_code(shader, c.code);
			material = storage->material_create();
			storage->material_set_shader(material, shader);
		}
		for (const bool lit : { false, true }) {
			const RID target = begin_target(64, 16, Color(0, 0, 0, 1));
			Item *item = new_item();
			item->material = material;
			item->final_modulate = c.modulate;
			F::fill_colour_runs(item, texture);
			const uint32_t before = storage->info.current_counts.draw_calls_2d;
			draw({ item }, lit ? std::vector<Light *>{ light } : std::vector<Light *>{});
			EXPECT_EQ(int(storage->info.current_counts.draw_calls_2d - before), lit ? c.lit_draws : c.unlit_draws) << c.name << (lit ? ", lit" : "");
			// The regular format's picture: a modulate not white is applied
			// once, whether it is in the vertices or not.
			const Color &u = c.second_run;
			const double gain = lit ? 1.5 : 1.0;
			EXPECT_TRUE(pixel2_near(read_target(target, 64, 16)[4 * 64 + 4], rgb(MIN(1.0, u.r * gain), MIN(1.0, u.g * gain), MIN(1.0, u.b * gain)))) << c.name << (lit ? ", lit" : "");
			storage->free(target);
		}
		if (c.code) {
			storage->free(material);
			storage->free(shader);
		}
	}
	storage->free(light->texture);
	storage->free(texture);
	if (types) {
		memdelete(types);
	}
}

// Normal-mapped rects take their light angles in the vertices, where the
// colour runs of one texture become one batch: each run keeps its own
// colour, unlit and lit (the add light only brightens the lit channels).
TEST_F(GLES2CanvasItemTest, NormalMappedColourRunsKeepTheirColoursInOneBatch) {
	namespace F = canvas_format_scenes;
	const RID texture = solid_texture(255, 255, 255);
	const RID normal_map = make_texture(1, 1, Image::FORMAT_RGBA8, { 128, 128, 255, 255 }); // facing the viewer
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
	light->color = Color(0.5, 0.5, 0.5, 1);
	light->height = 8;
	prepare(light);
	for (const bool lit : { false, true }) {
		const RID target = begin_target(64, 16, Color(0, 0, 0, 1));
		Item *item = new_item();
		F::fill_colour_runs(item, texture, normal_map);
		const uint32_t before = storage->info.current_counts.draw_calls_2d;
		draw({ item }, lit ? std::vector<Light *>{ light } : std::vector<Light *>{});
		EXPECT_EQ(int(storage->info.current_counts.draw_calls_2d - before), lit ? 2 : 1) << (lit ? "lit" : "unlit");
		const std::vector<Pixel2> px = read_target(target, 64, 16);
		for (int k = 0; k < 5; k++) {
			const Color &c = F::kRunColours[k];
			EXPECT_TRUE(pixel2_near(px[size_t(3 * k + 1) * 64 + 4], rgb(c.r, c.g, c.b))) << "run " << k << (lit ? ", lit" : "");
		}
		storage->free(target);
	}
	storage->free(light->texture);
	storage->free(normal_map);
	storage->free(texture);
}

// A program that sets NORMAL gives it in the item's axes: a turned item
// is lit turned, joined with others as alone.
TEST_F(GLES2CanvasItemTest, NormalsSetByAProgramTurnWithEachJoinedItem) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, canvas_format_scenes::kSetsNormal);
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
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
	const uint32_t saved = canvas->bdata.settings.light_max_join_items;
	std::vector<Pixel2> pictures[2];
	for (const uint32_t join : { 0u, 32u }) {
		canvas->bdata.settings.light_max_join_items = join;
		const RID target = begin_target(64, 16, Color(0, 0, 0, 1));
		const uint32_t before = storage->info.current_counts.items_2d;
		draw(list, { light });
		// Joined: the first alone (its lights are new to the group), then the others.
		EXPECT_EQ(storage->info.current_counts.items_2d - before, join ? 2u : 3u);
		pictures[join ? 1 : 0] = read_target(target, 64, 16);
		storage->free(target);
	}
	canvas->bdata.settings.light_max_join_items = saved;
	for (size_t i = 0; i < pictures[0].size(); i++) {
		ASSERT_TRUE(pixel2_near(pictures[1][i], pictures[0][i], 1)) << "pixel " << i % 64 << ", " << i / 64;
	}
	// Turned away from the light, the middle one stays unlit.
	EXPECT_TRUE(pixel2_near(pictures[1][8 * 64 + 24], rgb(0.5, 0.5, 0.5)));
	EXPECT_GT(pictures[1][8 * 64 + 40].r, pictures[1][8 * 64 + 24].r + 20);
	storage->free(light->texture);
	storage->free(material);
	storage->free(shader);
	if (types) {
		memdelete(types);
	}
}

// Joined normal-mapped rects hand their turn with their vertices: each is
// lit turned, and flipped or mirrored, as when it draws alone; and a rect
// without a normal map in the flush of a normal-mapped one (a program that
// sets NORMAL lights it) keeps its item's axes.
TEST_F(GLES2CanvasItemTest, JoinedItemsAreLitInTheirOwnAxesAsAlone) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID up = make_texture(1, 1, Image::FORMAT_RGBA8, { 128, 255, 255, 255 }); // +y in the item
	const RID slant = make_texture(1, 1, Image::FORMAT_RGBA8, { 218, 218, 200, 255 });
	typedef canvas_light_scenes::JoinAxesCase Case;
	const std::vector<Case> cases = canvas_light_scenes::join_axes_cases(canvas_format_scenes::kSetsNormal);
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 8), Size2(64, 16));
	light->color = Color(0.5, 0.5, 0.5, 1);
	light->height = 4;
	prepare(light);
	const uint32_t saved = canvas->bdata.settings.light_max_join_items;
	for (const Case &c : cases) {
		RID shader, material;
		if (c.code) {
			shader = storage->shader_create();
			storage->shader_set_code(shader, c.code);
			material = storage->material_create();
			storage->material_set_shader(material, shader);
		}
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
		std::vector<Pixel2> pictures[2]; // alone, joined
		for (const uint32_t join : { 0u, 32u }) {
			canvas->bdata.settings.light_max_join_items = join;
			const RID target = begin_target(64, 16, Color(0, 0, 0, 1));
			const uint32_t before = storage->info.current_counts.items_2d;
			draw(join && c.one_item ? std::vector<Item *>{ all } : list, { light });
			if (join && !c.one_item) {
				EXPECT_LT(storage->info.current_counts.items_2d - before, 4u) << c.name;
			}
			pictures[join ? 1 : 0] = read_target(target, 64, 16);
			storage->free(target);
		}
		const std::vector<Pixel2> &alone = pictures[0], &joined = pictures[1];
		for (size_t i = 0; i < alone.size(); i++) {
			ASSERT_TRUE(pixel2_near(joined[i], alone[i], 1)) << c.name << " pixel " << i % 64 << ", " << i / 64;
		}
		EXPECT_GT(joined[8 * 64 + 8 + 16 * c.bright].r, joined[8 * 64 + 8 + 16 * c.dark].r + 20) << c.name;
		if (c.code) {
			storage->free(material);
			storage->free(shader);
		}
	}
	canvas->bdata.settings.light_max_join_items = saved;
	storage->free(light->texture);
	storage->free(up);
	storage->free(slant);
	if (types) {
		memdelete(types);
	}
}

// Joined items draw in the format of the first: one whose modulate its
// program needs beside the colour does not join a white one in the
// regular format, where that modulate would be lost. Two such items
// joined after the white one (its material, its clip) draw in their own
// format, not in the one the white item left current.
TEST_F(GLES2CanvasItemTest, AModulatedItemDoesNotJoinAWhiteOneOfAProgramThatSetsColour) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, canvas_format_scenes::kSetsColour);
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	const RID target = begin_target(16, 4, Color(0, 0, 0, 1));
	Item *a = new_item();
	add_rect(a, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
	Item *b = new_item();
	add_rect(b, Rect2(8, 0, 4, 4), Color(1, 1, 1, 1));
	b->final_modulate = Color(1, 0, 0, 1);
	Item *c = new_item();
	add_rect(c, Rect2(12, 0, 4, 4), Color(1, 1, 1, 1));
	c->final_modulate = b->final_modulate;
	a->material = b->material = c->material = material;
	const uint32_t before = storage->info.current_counts.draw_calls_2d;
	draw({ a, b, c });
	EXPECT_EQ(storage->info.current_counts.draw_calls_2d - before, 2u);
	const std::vector<Pixel2> px = read_target(target, 16, 4);
	EXPECT_TRUE(pixel2_near(px[2 * 16 + 2], rgb(1, 1, 1)));
	EXPECT_TRUE(pixel2_near(px[2 * 16 + 10], rgb(1, 0, 0)));
	EXPECT_TRUE(pixel2_near(px[2 * 16 + 14], rgb(1, 0, 0)));
	storage->free(target);
	storage->free(material);
	storage->free(shader);
	if (types) {
		memdelete(types);
	}
}

// Polygons and lines joined in the modulated format take their item's
// modulate once, from the vertices' modulate, not also in their colour.
TEST_F(GLES2CanvasItemTest, JoinedPolygonsAndLinesShowTheModulateOnce) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, canvas_format_scenes::kReadsColour);
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	for (const bool line : { false, true }) {
		const RID target = begin_target(16, 4, Color(0, 0, 0, 1));
		Item *a = new_item();
		Item *b = new_item();
		a->material = b->material = material;
		canvas_format_scenes::modulated_shapes(a, b, line);
		const uint32_t before = storage->info.current_counts.draw_calls_2d;
		draw({ a, b });
		const char *name = line ? "line" : "polygon";
		EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, BFVF_MODULATED) << name;
		EXPECT_EQ(storage->info.current_counts.draw_calls_2d - before, 1u) << name;
		const std::vector<Pixel2> px = read_target(target, 16, 4);
		EXPECT_TRUE(pixel2_near(px[1 * 16 + 2], rgb(0.5, 0.5, 0.5))) << name;
		EXPECT_TRUE(pixel2_near(px[1 * 16 + 10], rgb(0.5, 1, 0.5))) << name;
		storage->free(target);
	}
	storage->free(material);
	storage->free(shader);
	if (types) {
		memdelete(types);
	}
}

TEST_F(GLES2CanvasItemTest, MaskAndZRangeKeepALightOffAnItem) {
	struct Case {
		int item_mask, light_mask, z_min, z_max;
		bool lit;
	};
	const Case cases[] = {
		{ 1, 1, -1024, 1024, true },
		{ 2, 1, -1024, 1024, false },
		{ 1, 1, 1, 5, false }, // the item is at z 0
	};
	for (const Case &c : cases) {
		const RID target = begin_target(16, 16, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 16, 16), Color(0.25, 0.25, 0.25, 1));
		item->light_mask = c.item_mask;
		Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(8, 8), Size2(16, 16));
		light->item_mask = c.light_mask;
		light->z_min = c.z_min;
		light->z_max = c.z_max;
		prepare(light);
		draw({ item }, { light });
		const std::vector<Pixel2> px = read_target(target, 16, 16);
		EXPECT_TRUE(pixel2_near(px[8 * 16 + 8], c.lit ? rgb(0.5, 0.5, 0.5) : rgb(0.25, 0.25, 0.25))) << c.item_mask << " " << c.light_mask << " " << c.z_min;
		storage->free(target);
		storage->free(light->texture);
	}
}

TEST_F(GLES2CanvasItemTest, BoxOccluderShadesWhatLiesBehindIt) {
	// A box right of the light at (32, 32): x 40..48, y 28..36.
	const RID occluder = storage->canvas_light_occluder_create();
	storage->canvas_light_occluder_set_polylines(occluder, canvas_light_scenes::box_occluder_lines());
	RasterizerCanvas::LightOccluderInstance instance;
	instance.polygon_buffer = occluder;
	const RR::CanvasLightShadowFilter filters[] = { RR::CANVAS_LIGHT_FILTER_NONE, RR::CANVAS_LIGHT_FILTER_PCF5, RR::CANVAS_LIGHT_FILTER_PCF13 };
	for (RR::CanvasLightShadowFilter filter : filters) {
		Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(32, 32), Size2(128, 128));
		light->shadow_buffer = storage->canvas_light_shadow_buffer_create(256);
		light->shadow_buffer_size = 256;
		light->shadow_filter = filter;
		prepare(light);
		// Shadow maps come first, as in the viewport pass.
		canvas->canvas_light_shadow_buffer_update(light->shadow_buffer, light->xform_cache.affine_inverse(), light->item_shadow_mask, light->radius_cache / 1000.0f, light->radius_cache * 1.1f, &instance, &light->shadow_matrix_cache);
		const RID target = begin_target(64, 64, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 64, 64), Color(0.25, 0.25, 0.25, 1));
		draw({ item }, { light });
		const std::vector<Pixel2> px = read_target(target, 64, 64);
		// Behind the box, on the axis through the light: shadow.
		EXPECT_TRUE(pixel2_near(px[32 * 64 + 58], rgb(0.25, 0.25, 0.25))) << "filter " << filter;
		// In front of the box and in the other directions: lit.
		const int lit[][2] = { { 36, 32 }, { 10, 32 }, { 32, 6 }, { 32, 58 } };
		for (const auto &p : lit) {
			EXPECT_TRUE(pixel2_near(px[p[1] * 64 + p[0]], rgb(0.5, 0.5, 0.5))) << "filter " << filter << " at " << p[0] << ", " << p[1];
		}
		storage->free(target);
		storage->free(light->shadow_buffer);
		storage->free(light->texture);
	}
	storage->free(occluder);
}

TEST_F(GLES2CanvasItemTest, ShadowUpdateOfAMissingBufferReportsAndDrawsNothing) {
	CameraMatrix matrix;
	canvas->canvas_light_shadow_buffer_update(RID(), Transform2D(), 1, 1, 100, nullptr, &matrix);
	EXPECT_TRUE(errors->has("Condition \"!cls\" is true."));
}

// Items whose material has a canvas item shader: the shader's colour,
// the material's values and textures (or the defaults their hints name),
// its blend, its own vertices and the screen behind it.
TEST_F(GLES2CanvasItemTest, CanvasShadersDrawWithTheirMaterial) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID red = make_texture(2, 2, Image::FORMAT_RGBA8, solid(2, 2, 255, 0, 0));
	struct Case {
		const char *what;
		const char *code;
		const char *param; // null: the material sets nothing
		Variant value;
		Color clear;
		int x; // the probed pixel (row 8); the item covers columns 0..15
		Pixel2 expected;
	};
	const Case cases[] = {
		{ "fragment colour", "COLOR = vec4(0.0, 1.0, 0.0, 1.0);", nullptr, Variant(), Color(0, 0, 0, 1), 8, { 0, 255, 0, 255 } },
		{ "uniform default", "COLOR = tint;", nullptr, Variant(), Color(0, 0, 0, 1), 8, { 255, 0, 255, 255 } },
		{ "material value", "COLOR = tint;", "tint", Color(0, 0, 1, 1), Color(0, 0, 0, 1), 8, { 0, 0, 255, 255 } },
		{ "missing texture reads its hint", "COLOR = vec4(texture(dark, UV).rgb, 1.0) + vec4(0.0, 0.0, 0.5, 0.0);", nullptr, Variant(), Color(1, 1, 1, 1), 8, rgb(0, 0, 0.5) },
		{ "material texture", "COLOR = texture(dark, UV);", "dark", red, Color(0, 0, 0, 1), 8, { 255, 0, 0, 255 } },
		{ "blend add", "COLOR = vec4(0.5, 0.0, 0.0, 1.0);", "add", Variant(), Color(0, 0.5, 0, 1), 8, rgb(0.5, 0.5, 0) },
		{ "blend mul", "COLOR = vec4(0.5, 1.0, 0.25, 1.0);", "mul", Variant(), Color(1, 1, 1, 1), 8, rgb(0.5, 1, 0.25) },
		{ "the shader moves its vertices", "COLOR = vec4(1.0);", "vertex", Variant(), Color(0, 0, 0, 1), 24, { 255, 255, 255, 255 } },
		{ "left where it moved from", "COLOR = vec4(1.0);", "vertex", Variant(), Color(0, 0, 0, 1), 8, { 0, 0, 0, 255 } },
		{ "screen behind it", "COLOR = vec4(texture(SCREEN_TEXTURE, SCREEN_UV).rgb + vec3(0.0, 0.0, 1.0), 1.0);", nullptr, Variant(), Color(1, 0, 0, 1), 8, { 255, 0, 255, 255 } },
	};
	for (const Case &c : cases) {
		const std::string param = c.param ? c.param : "";
		std::string code = "shader_type canvas_item;\n";
		code += param == "add" ? "render_mode blend_add;\n" : param == "mul" ? "render_mode blend_mul;\n" : "";
		code += "uniform vec4 tint : hint_color = vec4(1.0, 0.0, 1.0, 1.0);\nuniform sampler2D dark : hint_black;\n";
		code += param == "vertex" ? "void vertex() { VERTEX.x += 16.0; }\n" : "";
		code += std::string("void fragment() { ") + c.code + " }\n";
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, String(code.c_str()));
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		if (c.value.get_type() != Variant::NIL) {
			storage->material_set_param(material, c.param, c.value);
		}
		for (const bool batching : { true, false }) {
			canvas->bdata.settings.use_batching = batching;
			const RID target = begin_target(32, 16, c.clear);
			Item *item = new_item();
			add_rect(item, Rect2(0, 0, 16, 16), Color(1, 1, 1, 1));
			item->material = material;
			draw({ item });
			const std::vector<Pixel2> px = read_target(target, 32, 16);
			EXPECT_TRUE(pixel2_near(px[8 * 32 + c.x], c.expected)) << c.what << (batching ? ", batched" : ", one by one");
			storage->free(target);
		}
		storage->free(material);
		storage->free(shader);
	}
	storage->free(red);
	if (types) {
		memdelete(types);
	}
}

// A texture made but given no storage yet reads as its slot's default, and
// being drawn so leaves its GL name unbound: the cube map it becomes later
// still takes its faces.
TEST_F(GLES2CanvasItemTest, ATextureWithoutStorageReadsAsTheDefaultAndCanStillBecomeACubeMap) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const struct {
		const char *hint;
		Pixel2 shown;
	} cases[] = {
		{ "", { 255, 255, 255, 255 } },
		{ " : hint_white", { 255, 255, 255, 255 } },
		{ " : hint_black", { 0, 0, 0, 255 } },
	};
	const GLFunctions &gl = GLLoader::gl;
	for (const auto &c : cases) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, String("shader_type canvas_item; uniform sampler2D t") + c.hint + "; void fragment() { COLOR = texture(t, UV); }");
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		const RID texture = storage->texture_create();
		storage->material_set_param(material, "t", texture);
		const RID target = begin_target(4, 4, Color(0.25, 0.25, 0.25, 1));
		Item *item = new_item();
		item->material = material;
		add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
		draw({ item });
		EXPECT_TRUE(pixel2_near(read_target(target, 4, 4)[5], c.shown)) << c.hint;

		storage->texture_allocate(texture, 4, 4, 1, Image::FORMAT_RGBA8, RR::TEXTURE_TYPE_CUBEMAP, 0);
		EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR)) << c.hint;
		Ref<Image> face;
		face.instance();
		face->create(4, 4, false, Image::FORMAT_RGBA8);
		face->fill(Color(1, 0, 0, 1));
		for (int i = 0; i < 6; i++) {
			storage->texture_set_data(texture, face, i);
		}
		EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR)) << c.hint;
		GLint bound = 0;
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, storage->texture_owner.get_or_null(texture)->tex_id);
		gl.GetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
		EXPECT_EQ(GLuint(bound), storage->texture_owner.get_or_null(texture)->tex_id) << c.hint;
		storage->free(target);
		storage->free(material);
		storage->free(shader);
		storage->free(texture);
	}
	if (types) {
		memdelete(types);
	}
}

// A program that reads VERTEX gets the item's own coordinates, before its
// transform commands: those reach it as its extra matrix, applied after
// its code (and skipped with the vertex transform).
TEST_F(GLES2CanvasItemTest, ProgramsThatReadVertexGetTransformCommandsAsTheirExtraMatrix) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	struct Case {
		const char *code;
		Rect2 drawn; // where the second 2 x 2 rect shows
		int draws; // batched; one by one every command draws alone
	};
	const Case cases[] = {
		// Moved down by 4 in the rect's space, then doubled, then moved by the item.
		{ "shader_type canvas_item; void vertex() { VERTEX.y += 4.0; }", Rect2(10, 8, 4, 4), 2 },
		{ "shader_type canvas_item; void vertex() { VERTEX = (EXTRA_MATRIX * vec4(VERTEX, 0.0, 1.0)).xy; }", Rect2(10, 0, 8, 8), 2 },
		// Where the code leaves it: neither the command nor the item moves it.
		{ "shader_type canvas_item; render_mode skip_vertex_transform; void vertex() { VERTEX.y += 4.0; }", Rect2(0, 4, 2, 2), 2 },
		// Without VERTEX the command moves the vertices: one batch.
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(1.0); }", Rect2(10, 0, 4, 4), 1 },
	};
	const bool saved = canvas->bdata.settings.use_batching;
	for (const Case &c : cases) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, c.code);
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		for (const bool batching : { true, false }) {
			canvas->bdata.settings.use_batching = batching;
			const RID target = begin_target(20, 14, Color(0, 0, 0, 1));
			Item *item = new_item();
			item->material = material;
			item->final_transform = Transform2D(0, Vector2(10, 0));
			add_rect(item, Rect2(0, 0, 2, 2), Color(1, 1, 1, 1));
			Item::CommandTransform *t = item->alloc_command<Item::CommandTransform>();
			t->xform = Transform2D().scaled(Vector2(2, 2));
			add_rect(item, Rect2(0, 0, 2, 2), Color(1, 1, 1, 1));
			const uint32_t before = storage->info.current_counts.draw_calls_2d;
			draw({ item });
			const std::vector<Pixel2> px = read_target(target, 20, 14);
			const char *mode = batching ? ", batched" : ", one by one";
			EXPECT_EQ(int(storage->info.current_counts.draw_calls_2d - before), batching ? c.draws : 2) << c.code << mode;
			// Inside the second rect, and just past it on both axes.
			const Vector2 in = c.drawn.position + c.drawn.size - Vector2(1, 1);
			const Vector2 out = c.drawn.position + c.drawn.size;
			EXPECT_TRUE(pixel2_near(px[int(in.y) * 20 + int(in.x)], { 255, 255, 255, 255 })) << c.code << mode;
			EXPECT_TRUE(pixel2_near(px[int(out.y) * 20 + int(in.x)], { 0, 0, 0, 255 })) << c.code << mode;
			EXPECT_TRUE(pixel2_near(px[int(in.y) * 20 + int(out.x)], { 0, 0, 0, 255 })) << c.code << mode;
			storage->free(target);
		}
		storage->free(material);
		storage->free(shader);
	}
	canvas->bdata.settings.use_batching = saved;
	if (types) {
		memdelete(types);
	}
}

// Integer remainders drawn: r is the remainder, n how often the operand's
// change took effect (once, as written), both in eighths of the red and
// green channels. The blue clear shows through where the program fails.
TEST_F(GLES2CanvasItemTest, RemainderOperandsTakeEffectOnce) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const struct {
		const char *what;
		const char *code; // sets int r and int n
		int r, n;
	} cases[] = {
		{ "plain operands", "int a = 7; int b = 3; int r = a % b; int n = 1;", 1, 1 },
		{ "dividend with an increment", "int i = 0; int r = (i++ + 7) % 4; int n = i;", 3, 1 },
		{ "zero divisor with an increment", "int i = 0; int r = 7 % (i++ * 0); int n = i;", 0, 1 },
		{ "compound divisor with an increment", "int j = 0; int r = 9; r %= ++j + 3; int n = j;", 1, 1 },
		{ "compound target with an increment", "int k[4]; k[0] = 9; k[1] = 9; k[2] = 9; k[3] = 9; int j = 0; k[j++] %= 4; int r = k[0] + k[1] - 9; int n = j;", 1, 1 },
		{ "compound value used", "int j = 0; int a = 6; int r = (a %= ++j + 3) + 1; int n = j;", 3, 1 },
		{ "assignment used as a value", "int a = 1; int b = 3; int r = (a = b) + 1; int n = a;", 4, 3 },
		{ "plain remainder assignment used as a value", "int a = 7; int r = (a %= 4) + 1; int n = a;", 4, 3 },
	};
	for (const auto &c : cases) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, String("shader_type canvas_item;\nvoid fragment() { ") + c.code + " COLOR = vec4(float(r) / 8.0, float(n) / 8.0, 0.0, 1.0); }\n");
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		const RID target = begin_target(16, 16, Color(0, 0, 1, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 16, 16), Color(1, 1, 1, 1));
		item->material = material;
		draw({ item });
		const std::vector<Pixel2> px = read_target(target, 16, 16);
		EXPECT_TRUE(pixel2_near(px[8 * 16 + 8], rgb(c.r / 8.0, c.n / 8.0, 0))) << c.what;
		storage->free(target);
		storage->free(material);
		storage->free(shader);
	}
	if (types) {
		memdelete(types);
	}
}

// Two screen readers of different materials, the second over the first:
// batched, each joined item copies the screen again and the second sees
// the first drawn; item by item, only the first item per group copies it.
TEST_F(GLES2CanvasItemTest, EachJoinedItemReadingTheScreenCopiesItAgain) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	RID shaders[2], materials[2];
	const char *codes[2] = {
		"shader_type canvas_item;\nvoid fragment() { COLOR = vec4(texture(SCREEN_TEXTURE, SCREEN_UV).rgb, 1.0); COLOR.g = 1.0; }\n",
		"shader_type canvas_item;\nvoid fragment() { COLOR = vec4(texture(SCREEN_TEXTURE, SCREEN_UV).rgb, 1.0); COLOR.r = 1.0; }\n",
	};
	for (int i = 0; i < 2; i++) {
		shaders[i] = storage->shader_create();
		storage->shader_set_code(shaders[i], codes[i]);
		materials[i] = storage->material_create();
		storage->material_set_shader(materials[i], shaders[i]);
	}
	// Compiled before the frame, as the frame's start does.
	storage->update_dirty_resources();
	// One by one, the first reader of each z level copies the screen
	// again: on two levels the second reader sees the first.
	const struct {
		bool batching;
		bool two_levels;
		Pixel2 left; // under both readers
	} cases[] = {
		{ true, false, rgb(1, 1, 1) },
		{ false, false, rgb(1, 0, 1) },
		{ false, true, rgb(1, 1, 1) },
	};
	for (const auto &c : cases) {
		canvas->bdata.settings.use_batching = c.batching;
		const RID target = begin_target(32, 16, Color(0, 0, 1, 1));
		Item *half = new_item();
		add_rect(half, Rect2(0, 0, 16, 16), Color(1, 1, 1, 1));
		half->material = materials[0];
		Item *whole = new_item();
		add_rect(whole, Rect2(0, 0, 32, 16), Color(1, 1, 1, 1));
		whole->material = materials[1];
		if (c.two_levels) {
			half->next = whole->next = nullptr;
			canvas->canvas_begin();
			canvas->canvas_render_items_begin(Color(1, 1, 1, 1), nullptr, Transform2D());
			canvas->canvas_render_items(half, 0, Color(1, 1, 1, 1), nullptr, Transform2D());
			canvas->canvas_render_items(whole, 1, Color(1, 1, 1, 1), nullptr, Transform2D());
			canvas->canvas_render_items_end();
			canvas->canvas_end();
			driver->set_current_render_target(RID());
		} else {
			draw({ half, whole });
		}
		const std::vector<Pixel2> px = read_target(target, 32, 16);
		EXPECT_TRUE(pixel2_near(px[8 * 32 + 4], c.left)) << (c.batching ? "batched" : "one by one") << (c.two_levels ? ", two levels" : "");
		EXPECT_TRUE(pixel2_near(px[8 * 32 + 28], rgb(1, 0, 1))) << (c.batching ? "batched" : "one by one");
		storage->free(target);
	}
	for (int i = 0; i < 2; i++) {
		storage->free(materials[i]);
		storage->free(shaders[i]);
	}
	if (types) {
		memdelete(types);
	}
}

// A clipped item that reads the screen beyond its clip sees the whole
// copy: what it reads unclipped, not what an earlier copy left there.
TEST_F(GLES2CanvasItemTest, ClippedReaderSeesTheScreenBeyondItsClip) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type canvas_item;\nvoid fragment() { COLOR = vec4(texture(SCREEN_TEXTURE, SCREEN_UV - vec2(0.5, 0.0)).rgb, 1.0); }\n");
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	storage->update_dirty_resources();
	const Rect2 clip(16, 8, 16, 16);
	const bool saved = canvas->bdata.settings.use_batching;
	for (bool batching : { false, true }) {
		canvas->bdata.settings.use_batching = batching;
		std::vector<Pixel2> pictures[2];
		for (bool clipped : { false, true }) {
			// First all green, copied whole: what a copy cut short leaves.
			const RID target = begin_target(32, 32, Color(0, 1, 0, 1));
			Item *first = new_item();
			add_rect(first, Rect2(0, 0, 32, 32), Color(1, 1, 1, 1));
			first->material = material;
			draw({ first });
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
			draw({ red, reader });
			pictures[clipped] = read_target(target, 32, 32);
			storage->free(target);
		}
		std::string first_wrong;
		const int wrong = canvas_light_scenes::clipped_reader_mismatches(
				pictures[0], pictures[1], clip, [](const Pixel2 &a, const Pixel2 &b, int t) { return pixel2_near(a, b, t); }, [](double r, double g, double b) { return rgb(r, g, b); }, first_wrong);
		EXPECT_EQ(wrong, 0) << (batching ? "batched" : "one by one") << "; first at " << first_wrong;
	}
	canvas->bdata.settings.use_batching = saved;
	storage->free(material);
	storage->free(shader);
	if (types) {
		memdelete(types);
	}
}

// What the material's shader says of lights and time: an unshaded shader
// (by its mode, or a blend other than mix and premultiplied alpha) gets no
// light pass; one that reads TIME asks the server for the next frame.
TEST_F(GLES2CanvasItemTest, CanvasShaderModesReachTheLightsAndTheServer) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const struct {
		const char *code;
		bool lit, redraws;
	} cases[] = {
		{ "void fragment() { COLOR = vec4(0.25, 0.25, 0.25, 1.0); }", true, false },
		{ "render_mode unshaded;\nvoid fragment() { COLOR = vec4(0.25, 0.25, 0.25, 1.0); }", false, false },
		{ "render_mode blend_sub;\nvoid fragment() { COLOR = vec4(0.25, 0.25, 0.25, 1.0); }", false, false },
		{ "render_mode blend_premul_alpha;\nvoid fragment() { COLOR = vec4(0.25, 0.25, 0.25, 1.0); }", true, false },
		{ "void fragment() { COLOR = vec4(0.25, 0.25, 0.25, 1.0 + 0.0 * sin(TIME)); }", true, true },
	};
	for (const auto &c : cases) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, String("shader_type canvas_item;\n") + c.code);
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		const RID target = begin_target(16, 16, Color(0.5, 0.5, 0.5, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 16, 16), Color(1, 1, 1, 1));
		item->material = material;
		Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(8, 8), Size2(64, 64));
		prepare(light);
		const uint32_t before = canvas->time_redraw_requests;
		draw({ item }, { light });
		EXPECT_EQ(canvas->time_redraw_requests > before, c.redraws) << c.code;
		const std::vector<Pixel2> px = read_target(target, 16, 16);
		// Sub takes 0.25 from the 0.5 grey behind, the others draw 0.25 grey:
		// the same 0.25 until the add light brightens a lit item.
		const Pixel2 unlit = rgb(0.25, 0.25, 0.25);
		if (c.lit) {
			EXPECT_GT(px[8 * 16 + 8].r, unlit.r + 20) << c.code;
		} else {
			EXPECT_TRUE(pixel2_near(px[8 * 16 + 8], unlit)) << c.code;
		}
		storage->free(target);
		storage->free(material);
		storage->free(shader);
	}
	if (types) {
		memdelete(types);
	}
}

// A target with an external texture: its 3D view draws into the external
// framebuffer, and the 2D drawn over the view must land there too, the
// texture the target publishes, or the picture shows the view alone.
TEST_F(GLES2CanvasItemTest, TwoDimensionalLayersOverAThreeDimensionalViewReachTheExternalTexture) {
	const GLFunctions &gl = GLLoader::gl;
	const RID target = make_target(4, 4);
	GLuint external = 0;
	gl.GenTextures(1, &external);
	gl.BindTexture(GL_TEXTURE_2D, external);
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	storage->render_target_set_external_texture(target, external);
	const GLuint external_fbo = storage->render_target_owner.get_or_null(target)->external.fbo;
	ASSERT_NE(external_fbo, 0u);

	// The 3D view's picture (red), then a green 2D rect over half of it.
	driver->set_current_render_target(target);
	gl.BindFramebuffer(GL_FRAMEBUFFER, external_fbo);
	gl.ClearColor(1, 0, 0, 1);
	gl.Clear(GL_COLOR_BUFFER_BIT);
	driver->restore_render_target(true);
	Item *item = new_item();
	add_rect(item, Rect2(0, 0, 4, 2), Color(0, 1, 0, 1));
	draw({ item });

	int green = 0, red = 0;
	for (const Pixel2 &p : read_fbo(external_fbo, 4, 4)) {
		green += pixel2_near(p, { 0, 255, 0, 255 }, 0) ? 1 : 0;
		red += pixel2_near(p, { 255, 0, 0, 255 }, 0) ? 1 : 0;
	}
	EXPECT_EQ(green, 8) << "the 2D layer";
	EXPECT_EQ(red, 8) << "the 3D view beside it";
	EXPECT_EQ(storage->render_target_get_texture(target), storage->render_target_owner.get_or_null(target)->external.texture);
	storage->free(target);
	gl.DeleteTextures(1, &external);
}

// A material whose program GL refuses to build, on each kind of command,
// batched and one by one, unlit and under a light: the failure is
// reported when each program is built and never again, nothing of the
// item is drawn (nothing drawn with no program in use), and no uniform
// reports the missing program.
TEST_F(GLES2CanvasItemTest, AMaterialGLRefusesIsReportedOnceAndDrawsNothing) {
	namespace D = canvas_draw_count_scenes;
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const RID texture = solid_texture(255, 255, 255);
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type canvas_item;\nvoid fragment() { COLOR = vec4(0.0, 1.0, 0.0, 1.0); }\n");
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	storage->update_dirty_resources();
	// Code the shading language took but GL does not.
	S2Shader *s = storage->shader_owner.get_or_null(shader);
	s->program->set_custom_shader_code(s->custom_code_id, "this is not GLSL;\n", "", "", "", "", Vector<StringName>(), Vector<StringName>(), Vector<CharString>());
	Light *light = new_light(RR::CANVAS_LIGHT_MODE_ADD, Vector2(16, 8), Size2(32, 16));
	prepare(light);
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
					errors->clear();
					const uint32_t draws = storage->info.current_counts.draw_calls_2d;
					draw({ item }, lit ? std::vector<Light *>{ light } : std::vector<Light *>{});
					int drawn = 0;
					for (const Pixel2 &p : read_target(target, 32, 16)) {
						drawn += pixel2_near(p, { 0, 0, 0, 255 }) ? 0 : 1;
					}
					EXPECT_EQ(drawn, 0);
					EXPECT_EQ(storage->info.current_counts.draw_calls_2d, draws);
					for (const CapturedError &e : errors->errors) {
						// Only the builds report, the first time each program is asked for.
						EXPECT_EQ(frame, 0) << e.function << ": " << e.error;
						EXPECT_TRUE(e.function == "_gl_debug_print" || e.function == "_display_error_with_code" || e.function == "get_current_version" || e.function == "bind") << e.function << ": " << e.error;
						builds += e.error.find("CanvasShaderGLES2: Vertex shader compilation failed:") != std::string::npos ? 1 : 0;
					}
					storage->free(target);
				}
			}
		}
	}
	canvas->bdata.settings.use_batching = saved;
	EXPECT_GT(builds, 0u);
	errors->clear();
	storage->free(light->texture);
	storage->free(material);
	storage->free(shader);
	storage->free(texture);
	if (types) {
		memdelete(types);
	}
}

} // namespace QV_TEST_UNIT
