// The canvas under awkward inputs and orders: reordering around items that
// read the screen, back-buffer copies after a clipped item, and clip, light
// and copy rects too large (or not numbers) for GL's integer boxes. Each
// case draws with real GL and reads the pixels back.

#include "tests/drivers/gles3/gl_test_context.h"

#include "servers/visual/shader_types.h"

#include <cmath>
#include <limits>

namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;
typedef RasterizerCanvas::Light Light;
typedef RedoruRezize RR;

namespace {

struct ShaderScope {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	~ShaderScope() {
		if (types) {
			memdelete(types);
		}
	}
};

} // namespace

class GLCanvasScreenOrderTest : public GLDriverTest {
protected:
	ShaderScope scope;
	std::vector<RID> owned;

	void TearDown() override {
		if (storage) {
			for (size_t i = owned.size(); i-- > 0;) {
				storage->free(owned[i]);
			}
		}
		owned.clear();
		GLDriverTest::TearDown();
	}

	RID material(const char *p_code) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, p_code);
		const RID mat = storage->material_create();
		storage->material_set_shader(mat, shader);
		owned.push_back(shader);
		owned.push_back(mat);
		return mat;
	}

	Item *rect_item(const Rect2 &p_rect, const Color &p_color, RID p_texture = RID()) {
		Item *item = new_item();
		add_rect(item, p_rect, p_color, p_texture);
		item->global_rect_cache = p_rect;
		return item;
	}
};

TEST_F(GLCanvasScreenOrderTest, ReorderingNeverCarriesAnItemAcrossAReadOfTheScreen) {
	// Sprites of two textures around an item that shows the screen at the
	// green sprite's place. Moving the second red sprite up next to the first
	// would carry the green one past that read: it must see green either way.
	const RID red = make_texture(1, 1, { 255, 0, 0, 255 });
	const RID green = make_texture(1, 1, { 0, 255, 0, 255 });
	owned.push_back(red);
	owned.push_back(green);
	const RID reads_screen = material("shader_type canvas_item; void fragment() { COLOR = texture(SCREEN_TEXTURE, vec2(6.5 / 16.0, 0.5)); }");
	struct Case {
		const char *name;
		bool copies; // the reader also asks for a back-buffer copy
	};
	const Case cases[] = { { "copy request", true }, { "first screen reader", false } };
	const BatchSettings saved = canvas->bdata.settings;
	for (const Case &c : cases) {
		for (uint32_t lookahead : { 0u, 4u }) {
			canvas->bdata.settings.item_reordering_lookahead = lookahead;
			const RID rt = begin_target(16, 4, Color(0, 0, 0, 1));
			Item *reader = rect_item(Rect2(12, 0, 4, 4), Color(1, 1, 1, 1));
			reader->material = reads_screen;
			if (c.copies) {
				reader->copy_back_buffer = memnew(RasterizerCanvas::CopyBackBuffer);
				reader->copy_back_buffer->full = true;
			}
			draw_items({ rect_item(Rect2(0, 0, 4, 4), Color(1, 1, 1, 1), red), rect_item(Rect2(4, 0, 4, 4), Color(1, 1, 1, 1), green), reader, rect_item(Rect2(8, 0, 4, 4), Color(1, 1, 1, 1), red) });
			const std::vector<Pixel> px = read_target(rt, 16, 4);
			storage->free(rt);
			EXPECT_TRUE(pixel_near(px[2 * 16 + 14], { 0, 255, 0, 255 })) << c.name << " lookahead " << lookahead;
			EXPECT_TRUE(pixel_near(px[2 * 16 + 10], { 255, 0, 0, 255 })) << c.name << " lookahead " << lookahead;
		}
	}
	canvas->bdata.settings = saved;
}

TEST_F(GLCanvasScreenOrderTest, ScreenCopiesAfterAClippedItemTakeTheWholeTarget) {
	// A clipped item leaves GL's scissor on its clip; the copy that follows
	// must still take the whole target, not only the clipped part.
	const RID reads_screen = material("shader_type canvas_item; void fragment() { COLOR = texture(SCREEN_TEXTURE, SCREEN_UV); COLOR.g = 1.0; }");
	for (bool copies : { true, false }) {
		const RID rt = begin_target(32, 32, Color(0, 0, 1, 1));
		Item *clipped = rect_item(Rect2(0, 0, 8, 32), Color(1, 0, 0, 1));
		clipped->final_clip_owner = clipped;
		clipped->final_clip_rect = Rect2(0, 0, 8, 32);
		Item *reader = rect_item(Rect2(0, 0, 32, 32), Color(1, 1, 1, 1));
		reader->material = reads_screen;
		if (copies) {
			reader->copy_back_buffer = memnew(RasterizerCanvas::CopyBackBuffer);
			reader->copy_back_buffer->full = true;
		}
		draw_items({ clipped, reader });
		const std::vector<Pixel> px = read_target(rt, 32, 32);
		storage->free(rt);
		EXPECT_TRUE(pixel_near(px[16 * 32 + 4], { 255, 255, 0, 255 })) << copies;
		// Outside the clip: the blue background, as copied.
		EXPECT_TRUE(pixel_near(px[16 * 32 + 28], { 0, 255, 255, 255 })) << copies;
	}
}

TEST_F(GLCanvasScreenOrderTest, ClipAndCopyRectsBeyondIntegersStayInsideTheTarget) {
	// Rects from extreme transforms: each box GL gets is cut to the target
	// first (a rect that is not a number clips everything away).
	const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
	struct Case {
		const char *name;
		Rect2 clip;
		bool drawn; // the item shows inside the target
	};
	const Case cases[] = {
		{ "huge clip", Rect2(-huge, -huge, 2 * huge, 2 * huge), true },
		{ "clip past the int range", Rect2(-3e9f, 2, 6e9f, 3e9f), true },
		{ "clip starting far right", Rect2(5e9f, 0, 1e10f, 16), false },
		{ "clip of no number", Rect2(nan, 0, 16, nan), false },
	};
	for (const Case &c : cases) {
		const RID rt = begin_target(16, 16, Color(0, 0, 0, 1));
		Item *item = rect_item(Rect2(0, 0, 16, 16), Color(1, 0, 0, 1));
		item->final_clip_owner = item;
		item->final_clip_rect = c.clip;
		draw_items({ item });
		const std::vector<Pixel> px = read_target(rt, 16, 16);
		storage->free(rt);
		EXPECT_TRUE(pixel_near(px[8 * 16 + 8], c.drawn ? Pixel{ 255, 0, 0, 255 } : Pixel{ 0, 0, 0, 255 })) << c.name;
	}
	// A copy of a part given in extreme numbers: the target's own pixels.
	const RID reads_screen = material("shader_type canvas_item; void fragment() { COLOR = texture(SCREEN_TEXTURE, SCREEN_UV); COLOR.g = 1.0; }");
	const Rect2 copies[] = { Rect2(-huge, -huge, 2 * huge, 2 * huge), Rect2(nan, nan, nan, nan), Rect2(-3e9f, -3e9f, 6e9f, 6e9f) };
	for (const Rect2 &copy : copies) {
		const RID rt = begin_target(16, 16, Color(0, 0, 1, 1));
		Item *reader = rect_item(Rect2(0, 0, 16, 16), Color(1, 1, 1, 1));
		reader->material = reads_screen;
		reader->copy_back_buffer = memnew(RasterizerCanvas::CopyBackBuffer);
		reader->copy_back_buffer->rect = copy;
		reader->copy_back_buffer->screen_rect = copy;
		draw_items({ reader });
		const Pixel p = read_target(rt, 16, 16)[8 * 16 + 8];
		storage->free(rt);
		// The green channel is the reader's own; what it read is not checked
		// for the rect of no number (nothing, or all of it, was copied).
		EXPECT_EQ(p.g, 255) << copy.position.x;
		if (std::isfinite(copy.position.x)) {
			EXPECT_TRUE(pixel_near(p, { 0, 255, 255, 255 })) << copy.position.x;
		}
	}
}

TEST_F(GLCanvasScreenOrderTest, CopiesOfAPartOffTheTargetCopyNothingHoweverFar) {
	// The back buffer holds red from a first copy; a copy of a part off the
	// target, near or past the int range, leaves it red over a blue target.
	const RID reads_screen = material("shader_type canvas_item; void fragment() { COLOR = texture(SCREEN_TEXTURE, SCREEN_UV); COLOR.g = 1.0; }");
	const Rect2 parts[] = { Rect2(100, 0, 10, 16), Rect2(5e9f, 0, 1e10f, 16), Rect2(0, -4e9f, 16, 1e9f) };
	for (const Rect2 &part : parts) {
		const RID rt = begin_target(16, 16, Color(1, 0, 0, 1));
		Item *first = rect_item(Rect2(0, 0, 1, 1), Color(1, 1, 1, 1));
		first->material = reads_screen;
		first->copy_back_buffer = memnew(RasterizerCanvas::CopyBackBuffer);
		first->copy_back_buffer->full = true;
		draw_items({ first });
		driver->set_current_render_target(rt);
		driver->clear_render_target(Color(0, 0, 1, 1));
		Item *reader = rect_item(Rect2(0, 0, 16, 16), Color(1, 1, 1, 1));
		reader->material = reads_screen;
		reader->copy_back_buffer = memnew(RasterizerCanvas::CopyBackBuffer);
		reader->copy_back_buffer->rect = part;
		reader->copy_back_buffer->screen_rect = part;
		draw_items({ reader });
		EXPECT_TRUE(pixel_near(read_target(rt, 16, 16)[8 * 16 + 8], { 255, 255, 0, 255 })) << part.position.x << " " << part.position.y;
		storage->free(rt);
	}
}

TEST_F(GLCanvasScreenOrderTest, LightScissorsFromExtremeRectsKeepThePicture) {
	// An item whose known area and light reach far past the int range: the
	// scissored light pass is cut to the target and the picture is the one
	// drawn without scissoring. A light placed at no number draws no crash.
	const float huge = 1e20f, nan = std::numeric_limits<float>::quiet_NaN();
	const std::vector<uint8_t> white = { 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 };
	const RID light_texture = make_texture(2, 2, white);
	owned.push_back(light_texture);
	struct Case {
		const char *name;
		Vector2 position;
		float scale;
		bool compare; // the picture must equal the unscissored one
	};
	const Case cases[] = {
		{ "half of a huge item", Vector2(huge, 0), huge, true },
		{ "light at no number", Vector2(nan, nan), 1.0f, false },
	};
	const BatchSettings saved = canvas->bdata.settings;
	for (const Case &c : cases) {
		std::vector<Pixel> pictures[2];
		for (int scissor = 0; scissor < 2; scissor++) {
			canvas->bdata.settings.derive(scissor ? 0.5f : 1.0f, int(saved.max_join_item_commands), int(saved.item_reordering_lookahead), int(saved.light_max_join_items));
			const RID rt = begin_target(16, 16, Color(0, 0, 0, 1));
			Item *item = new_item();
			add_rect(item, Rect2(0, 0, 16, 16), Color(0.5, 0.5, 0.5, 1));
			item->global_rect_cache = Rect2(-huge, -huge, 2 * huge, 2 * huge);
			Light *light = memnew(Light);
			light->mode = RR::CANVAS_LIGHT_MODE_ADD;
			light->texture = light_texture;
			light->scale = c.scale;
			light->xform.elements[2] = c.position;
			light->light_internal = canvas->light_internal_create();
			const Size2 size = Size2(2, 2) * light->scale;
			light->rect_cache = Rect2(-size / 2, size);
			light->xform_cache = light->xform;
			// The light's texture spans its rect, as the viewport pass sets it.
			Transform2D span;
			span.scale(light->rect_cache.size);
			span.elements[2] = light->rect_cache.position;
			light->light_shader_xform = (light->xform_cache * span).affine_inverse();
			light->light_shader_pos = light->xform_cache[2];
			canvas->light_internal_update(light->light_internal, light);
			item->next = nullptr;
			canvas->canvas_begin();
			canvas->canvas_render_items_begin(Color(1, 1, 1, 1), light, Transform2D());
			canvas->canvas_render_items(item, 0, Color(1, 1, 1, 1), light, Transform2D());
			canvas->canvas_render_items_end();
			canvas->canvas_end();
			driver->set_current_render_target(RID());
			driver->end_frame(false);
			pictures[scissor] = read_target(rt, 16, 16);
			storage->free(rt);
			canvas->light_internal_free(light->light_internal);
			memdelete(light);
		}
		if (c.compare) {
			// Lit: brighter than the grey of the item alone.
			EXPECT_GT(pictures[0][8 * 16 + 8].r, 140) << c.name;
			for (size_t i = 0; i < pictures[0].size(); i++) {
				ASSERT_TRUE(pixel_near(pictures[1][i], pictures[0][i], 0)) << c.name << " pixel " << i;
			}
		}
	}
	canvas->bdata.settings = saved;
}

// A 4-texel patch (red, green, blue, red) with 1-texel borders tiled along
// x: its green-blue middle repeats however many copies the rect needs.
TEST_F(GLCanvasScreenOrderTest, TiledNinePatchRepeatsItsMiddleEveryTime) {
	const RID texture = make_texture(4, 1, { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255 });
	owned.push_back(texture);
	const struct {
		int copies;
		RedoruRezize::NinePatchAxisMode axis;
	} cases[] = { { 20, RedoruRezize::NINE_PATCH_TILE }, { 300, RedoruRezize::NINE_PATCH_TILE }, { 300, RedoruRezize::NINE_PATCH_TILE_FIT } };
	for (const auto &c : cases) {
		const int width = 2 + 2 * c.copies;
		const RID rt = begin_target(width, 2, Color(0, 0, 0, 1));
		Item *item = new_item();
		Item::CommandNinePatch *np = item->alloc_command<Item::CommandNinePatch>();
		np->rect = Rect2(0, 0, width, 2);
		np->texture = texture;
		np->color = Color(1, 1, 1, 1);
		np->margin[0] = np->margin[2] = 1;
		np->axis_x = c.axis;
		draw_items({ item });
		const std::vector<Pixel> px = read_target(rt, width, 2);
		storage->free(rt);
		for (int copy : { 0, c.copies / 2, c.copies - 10 }) {
			EXPECT_TRUE(pixel_near(px[1 + 2 * copy], { 0, 255, 0, 255 })) << c.copies << " copies, copy " << copy;
			EXPECT_TRUE(pixel_near(px[2 + 2 * copy], { 0, 0, 255, 255 })) << c.copies << " copies, copy " << copy;
		}
		EXPECT_TRUE(pixel_near(px[width - 1], { 255, 0, 0, 255 })) << c.copies;
	}
}

TEST_F(GLCanvasScreenOrderTest, NinePatchesScaleTheirBordersAndReportMissingTextures) {
	// A 16x16 patch with 6-pixel red borders round a green centre, drawn
	// 8x8: the scaling mode halves the borders, the default keeps them
	// (they cross, and the centre cell vanishes).
	std::vector<uint8_t> bytes;
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			const bool border = x < 6 || y < 6 || x >= 10 || y >= 10;
			bytes.insert(bytes.end(), { uint8_t(border ? 255 : 0), uint8_t(border ? 0 : 255), 0, 255 });
		}
	}
	const RID texture = make_texture(16, 16, bytes);
	owned.push_back(texture);
	const int saved = canvas->bdata.settings.ninepatch_mode;
	for (int mode : { 0, 1 }) {
		canvas->bdata.settings.ninepatch_mode = mode;
		const RID rt = begin_target(8, 8, Color(0, 0, 0, 1));
		Item *item = new_item();
		Item::CommandNinePatch *np = item->alloc_command<Item::CommandNinePatch>();
		np->rect = Rect2(0, 0, 8, 8);
		np->texture = texture;
		np->color = Color(1, 1, 1, 1);
		for (float &m : np->margin) {
			m = 6;
		}
		draw_items({ item });
		const std::vector<Pixel> px = read_target(rt, 8, 8);
		storage->free(rt);
		EXPECT_TRUE(pixel_near(px[1 * 8 + 1], { 255, 0, 0, 255 })) << mode;
		if (mode == 1) {
			EXPECT_TRUE(pixel_near(px[4 * 8 + 4], { 0, 255, 0, 255 }));
		}
	}
	canvas->bdata.settings.ninepatch_mode = saved;

	// A source empty on one axis only is no "whole texture": the patch
	// stretches its one column (blue here) over the rect; an empty source
	// is the whole texture, mostly red.
	std::vector<uint8_t> striped;
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			striped.insert(striped.end(), { uint8_t(x ? 255 : 0), 0, uint8_t(x ? 0 : 255), 255 });
		}
	}
	const RID stripe = make_texture(4, 4, striped);
	owned.push_back(stripe);
	const struct {
		Rect2 source;
		Pixel middle;
	} sources[] = {
		{ Rect2(0, 0, 0, 4), { 0, 0, 255, 255 } },
		{ Rect2(0, 0, 0, 0), { 255, 0, 0, 255 } },
	};
	for (const auto &c : sources) {
		const RID rt = begin_target(8, 8, Color(0, 0, 0, 1));
		Item *item = new_item();
		Item::CommandNinePatch *np = item->alloc_command<Item::CommandNinePatch>();
		np->rect = Rect2(0, 0, 8, 8);
		np->source = c.source;
		np->texture = stripe;
		np->color = Color(1, 1, 1, 1);
		draw_items({ item });
		const std::vector<Pixel> px = read_target(rt, 8, 8);
		storage->free(rt);
		EXPECT_TRUE(pixel_near(px[4 * 8 + 5], c.middle)) << c.source.size.y;
	}

	// Without a texture (none given, or one freed), or with an empty one,
	// the patch is skipped with a warning.
	const RID empty = storage->texture_create();
	owned.push_back(empty);
	const RID freed = storage->texture_create();
	storage->free(freed);
	struct Case {
		RID texture;
		const char *warning;
	};
	const Case cases[] = {
		{ RID(), "NinePatch without texture not supported yet in GLES2 backend, skipping." },
		{ freed, "NinePatch without texture not supported yet in GLES2 backend, skipping." },
		{ empty, "Cannot set empty texture to NinePatch." },
	};
	for (const Case &c : cases) {
		const RID rt = begin_target(8, 8, Color(0, 0, 0, 1));
		Item *item = new_item();
		Item::CommandNinePatch *np = item->alloc_command<Item::CommandNinePatch>();
		np->rect = Rect2(0, 0, 8, 8);
		np->texture = c.texture;
		np->color = Color(1, 1, 1, 1);
		add_rect(item, Rect2(4, 0, 4, 8), Color(0, 0, 1, 1));
		errors->clear();
		draw_items({ item });
		EXPECT_TRUE(errors->has(c.warning)) << c.warning;
		// A warning of the fill of a joined item's commands, which names it.
		for (const CapturedError &e : errors->errors) {
			if (e.error == c.warning) {
				EXPECT_EQ(e.type, ERROR_TYPE_WARNING) << c.warning;
				EXPECT_EQ(e.function, "prefill_joined_item") << c.warning;
			}
		}
		const std::vector<Pixel> px = read_target(rt, 8, 8);
		storage->free(rt);
		// The commands after it still draw.
		EXPECT_TRUE(pixel_near(px[4 * 8 + 1], { 0, 0, 0, 255 })) << c.warning;
		EXPECT_TRUE(pixel_near(px[4 * 8 + 6], { 0, 0, 255, 255 })) << c.warning;
	}
}

TEST_F(GLCanvasScreenOrderTest, PolygonsBeyondSixteenBitIndicesDrawWhole) {
	// A grid of 301 x 301 points (90,601, past what 16-bit indices reach)
	// over the target, one colour per row: every pixel is covered, and in
	// the colour of its row, however many flushes it takes.
	const int side = 301;
	const RID rt = begin_target(30, 30, Color(0, 0, 0, 1));
	Item *item = new_item();
	Item::CommandPolygon *poly = item->alloc_command<Item::CommandPolygon>();
	for (int y = 0; y < side; y++) {
		for (int x = 0; x < side; x++) {
			poly->points.push_back(Vector2(x * 0.1f, y * 0.1f));
			poly->colors.push_back(y * 0.1f < 15 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1));
		}
	}
	for (int y = 0; y + 1 < side; y++) {
		for (int x = 0; x + 1 < side; x++) {
			const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
			for (int index : { a, b, d, a, d, c }) {
				poly->indices.push_back(index);
			}
		}
	}
	poly->count = poly->indices.size();
	const uint32_t flushes = canvas->get_batch_data().flush_count;
	draw_items({ item });
	EXPECT_GT(canvas->get_batch_data().flush_count - flushes, 1u);
	const std::vector<Pixel> px = read_target(rt, 30, 30);
	storage->free(rt);
	for (int y = 0; y < 30; y++) {
		for (int x = 0; x < 30; x++) {
			const Pixel expected = y < 15 ? Pixel{ 255, 0, 0, 255 } : Pixel{ 0, 0, 255, 255 };
			ASSERT_TRUE(pixel_near(px[y * 30 + x], expected, 0)) << x << ", " << y;
		}
	}
}

TEST_F(GLCanvasScreenOrderTest, ShaderRewrittenAsAnotherTypeNoLongerDrawsItsCanvasCode) {
	// The material's shader first colours canvas items red; rewritten as a
	// spatial shader, it has no canvas program, and the item draws plain.
	const RID shader = storage->shader_create();
	const RID mat = storage->material_create();
	owned.push_back(shader);
	owned.push_back(mat);
	storage->material_set_shader(mat, shader);
	const char *codes[] = {
		"shader_type canvas_item; void fragment() { COLOR = vec4(1.0, 0.0, 0.0, 1.0); }",
		"shader_type spatial; void fragment() { ALBEDO = vec3(0.0, 1.0, 0.0); }",
	};
	const Pixel expected[] = { { 255, 0, 0, 255 }, { 0, 0, 255, 255 } };
	for (int i = 0; i < 2; i++) {
		storage->shader_set_code(shader, codes[i]);
		const RID rt = begin_target(4, 4, Color(0, 0, 0, 1));
		Item *item = rect_item(Rect2(0, 0, 4, 4), Color(0, 0, 1, 1));
		item->material = mat;
		draw_items({ item });
		EXPECT_TRUE(pixel_near(read_target(rt, 4, 4)[5], expected[i])) << codes[i];
		storage->free(rt);
	}
}

TEST_F(GLCanvasScreenOrderTest, APassLeavesNoDrawStateBehind) {
	// Clipped items, tiles of a clamping and of a mirroring texture and an
	// adding material: after the pass, whatever draws next finds no scissor,
	// no vertex array or buffer bound, unit 0 active and each texture with
	// its own wrap.
	const RID clamping = make_texture(2, 2, std::vector<uint8_t>(16, 255));
	const RID mirroring = make_texture(2, 2, std::vector<uint8_t>(16, 255), RR::TEXTURE_FLAG_MIRRORED_REPEAT);
	owned.push_back(clamping);
	owned.push_back(mirroring);
	const RID adding = material("shader_type canvas_item; render_mode blend_add;");
	const RID rt = begin_target(16, 16, Color(0, 0, 0, 1));
	std::vector<Item *> list;
	for (RID texture : { clamping, mirroring }) {
		Item *item = rect_item(Rect2(0, 0, 8, 8), Color(1, 1, 1, 1));
		Item::CommandRect *rect = static_cast<Item::CommandRect *>(item->commands[0]);
		rect->texture = texture;
		rect->flags = Item::FLAG_TILE | Item::FLAG_REGION;
		rect->source = Rect2(0, 0, 8, 8);
		item->final_clip_owner = item;
		item->final_clip_rect = Rect2(0, 0, 6, 6);
		list.push_back(item);
	}
	Item *added = rect_item(Rect2(8, 8, 8, 8), Color(0.5, 0, 0, 1));
	added->material = adding;
	list.push_back(added);
	// The last item clipped again: its scissor is the one left on at the end.
	Item *last = rect_item(Rect2(0, 8, 4, 4), Color(0, 1, 0, 1));
	last->final_clip_owner = last;
	last->final_clip_rect = Rect2(0, 8, 2, 2);
	list.push_back(last);
	draw_items(list);
	const GLFunctions &gl = GLLoader::gl;
	EXPECT_FALSE(gl.IsEnabled(GL_SCISSOR_TEST));
	const struct {
		GLenum query;
		GLint expected;
	} bindings[] = {
		{ GL_VERTEX_ARRAY_BINDING, 0 },
		{ GL_ARRAY_BUFFER_BINDING, 0 },
		{ GL_ACTIVE_TEXTURE, GL_TEXTURE0 },
	};
	for (const auto &b : bindings) {
		GLint value = -1;
		gl.GetIntegerv(b.query, &value);
		EXPECT_EQ(value, b.expected) << std::hex << b.query;
	}
	const struct {
		RID texture;
		GLint wrap;
	} wraps[] = { { clamping, GL_CLAMP_TO_EDGE }, { mirroring, GL_MIRRORED_REPEAT } };
	for (const auto &w : wraps) {
		gl.BindTexture(GL_TEXTURE_2D, storage->texture_bind_id(w.texture));
		GLint s = 0, t = 0;
		gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
		gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
		EXPECT_EQ(s, w.wrap);
		EXPECT_EQ(t, w.wrap);
	}
	gl.BindTexture(GL_TEXTURE_2D, 0);
	const std::vector<Pixel> px = read_target(rt, 16, 16);
	storage->free(rt);
	EXPECT_TRUE(pixel_near(px[3 * 16 + 3], { 255, 255, 255, 255 }));
	EXPECT_TRUE(pixel_near(px[7 * 16 + 7], { 0, 0, 0, 255 })); // outside both clips
	EXPECT_TRUE(pixel_near(px[12 * 16 + 12], { 128, 0, 0, 255 }));
	EXPECT_TRUE(pixel_near(px[9 * 16 + 1], { 0, 255, 0, 255 }));
	EXPECT_TRUE(pixel_near(px[11 * 16 + 3], { 0, 0, 0, 255 }));
}

} // namespace QV_TEST_UNIT
