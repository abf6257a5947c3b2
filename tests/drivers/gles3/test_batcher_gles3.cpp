// The batcher under a real context: which vertex format a flush chooses,
// when items join or break, and that reordering keeps the picture, checked
// by the draw-call counter and by reading pixels back.

#include "tests/drivers/canvas_draw_count_scenes.h"
#include "tests/drivers/canvas_format_scenes.h"
#include "tests/drivers/canvas_point_list_scenes.h"
#include "tests/drivers/canvas_rect_flag_scenes.h"
#include "tests/drivers/canvas_skin_scene.h"
#include "tests/drivers/gles3/gl_test_context.h"

#include "core/os/engine.h"
#include "servers/visual/shader_types.h"

namespace QV_TEST_UNIT {

typedef RasterizerCanvas::Item Item;

namespace {

int draw_calls(RasterizerGLES3 *p_driver, RasterizerStorageGLES3 *p_storage) {
	p_driver->begin_frame(0.016);
	return p_storage->get_render_info(RedoruRezize::INFO_2D_DRAW_CALLS_IN_FRAME);
}

// A polygon of the points, each with its colour (fewer colours: the last repeats).
Item::CommandPolygon *add_polygon(Item *p_item, const std::vector<Vector2> &p_points, const std::vector<Color> &p_colors) {
	return static_cast<Item::CommandPolygon *>(canvas_point_list_scenes::add_command(p_item, canvas_point_list_scenes::POLYGON, p_points, {}, p_colors, RID()));
}

// A material of a canvas shader of p_code; both freed with it.
struct TestMaterial {
	RasterizerStorageGLES3 *storage;
	RID shader, material;
	TestMaterial(RasterizerStorageGLES3 *p_storage, const char *p_code) :
			storage(p_storage), shader(p_storage->shader_create()), material(p_storage->material_create()) {
		storage->shader_set_code(shader, p_code);
		storage->material_set_shader(material, shader);
	}
	~TestMaterial() {
		storage->free(material);
		storage->free(shader);
	}
};

struct ShaderScope {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	~ShaderScope() {
		if (types) {
			memdelete(types);
		}
	}
};

} // namespace

TEST(BatchRectLightAngle, EncodesDirectionAndMirroring) {
	const float pi1 = float(Math_PI) + 1.0f;
	struct Case {
		Transform2D xform;
		bool flip_h, flip_v;
		float angle;
	};
	const Case cases[] = {
		{ Transform2D(), false, false, 1.0f },
		{ Transform2D(), false, true, -1.0f },
		{ Transform2D(), true, false, -pi1 },
		{ Transform2D(), true, true, pi1 },
		// A mirroring transform counts as one flip.
		{ Transform2D(1, 0, 0, -1, 0, 0), false, false, -1.0f },
		// Its x axis turned a quarter: the angle follows the basis.
		{ Transform2D(0, 1, -1, 0, 5, 5), false, false, float(Math_PI) * 1.5f + 1.0f },
		// Mirrored and turned, or stretched and turned: still minus the x
		// axis's direction, which the y axis no longer gives.
		{ Transform2D(0, 1, 1, 0, 0, 0), false, false, -(float(Math_PI) * 1.5f + 1.0f) },
		{ Transform2D(2, 2, -1, 1, 0, 0), false, false, float(Math_PI) * 1.75f + 1.0f },
	};
	for (const Case &c : cases) {
		EXPECT_NEAR(batch_rect_light_angle(c.xform, c.flip_h, c.flip_v), c.angle, 1e-5) << c.flip_h << c.flip_v;
	}
}

// A skeleton poses its polygons whether the project asks for software
// skinning or not, batched or one by one.
TEST_F(GLDriverTest, SkeletonsPoseTheirPolygonsWithOrWithoutSoftwareSkinning) {
	namespace S = canvas_skin_scene;
	const RID skeleton = S::make_skeleton(storage);
	for (const bool software : { true, false }) {
		for (const bool batching : { true, false }) {
			canvas->bdata.settings.use_software_skinning = software;
			canvas->bdata.settings.use_batching = batching;
			const RID rt = begin_target(S::kWidth, S::kHeight, Color(0, 0, 0, 1));
			Item *item = new_item();
			S::add_posed_square(item, skeleton);
			draw_items({ item });
			const std::vector<Pixel> px = read_target(rt, S::kWidth, S::kHeight);
			for (const S::Probe &p : S::kProbes) {
				const Pixel expected = p.covered ? Pixel{ 255, 255, 255, 255 } : Pixel{ 0, 0, 0, 255 };
				EXPECT_TRUE(pixel_near(px[size_t(p.y) * S::kWidth + p.x], expected, 0)) << "software " << software << ", batching " << batching << " at " << p.x;
			}
			storage->free(rt);
		}
	}
	canvas->bdata.settings.use_software_skinning = true;
	canvas->bdata.settings.use_batching = true;
	storage->free(skeleton);
}

// A posed polygon joined with another item under a program that reads
// VERTEX lands where it lands alone: posed in its item's space, its points
// are moved by the item's transform once, by the program.
TEST_F(GLDriverTest, PosedPolygonsJoinedUnderAProgramThatReadsVertexLandWhereTheyLandAlone) {
	namespace S = canvas_skin_scene;
	ShaderScope scope;
	const TestMaterial m(storage, S::kReadsVertex);
	const RID skeleton = S::make_skeleton(storage);
	const uint32_t saved = canvas->bdata.settings.max_join_item_commands;
	std::vector<Pixel> pictures[2]; // alone, joined
	for (const bool join : { false, true }) {
		canvas->bdata.settings.max_join_item_commands = join ? 16 : 0;
		const RID rt = begin_target(S::kWidth, S::kHeight, Color(0, 0, 0, 1));
		Item *posed = new_item();
		Item *other = new_item();
		S::pose_joined_pair(posed, other, skeleton, m.material);
		draw_items({ posed, other });
		if (join) {
			EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, BFVF_LARGE);
		}
		pictures[join] = read_target(rt, S::kWidth, S::kHeight);
		draw_calls(driver, storage); // the frame's counters move on
		EXPECT_EQ(storage->get_render_info(RedoruRezize::INFO_2D_ITEMS_IN_FRAME), join ? 1 : 2) << "joined " << join;
		storage->free(rt);
	}
	canvas->bdata.settings.max_join_item_commands = saved;
	const std::vector<Pixel> &alone = pictures[0];
	for (const S::Probe &p : S::kJoinedProbes) {
		const Pixel expected = p.covered ? Pixel{ 255, 255, 255, 255 } : Pixel{ 0, 0, 0, 255 };
		EXPECT_TRUE(pixel_near(alone[size_t(p.y) * S::kWidth + p.x], expected, 0)) << p.x << ", " << p.y;
	}
	for (size_t i = 0; i < alone.size(); i++) {
		ASSERT_TRUE(pixel_near(pictures[1][i], alone[i], 0)) << "at " << i % S::kWidth << ", " << i / S::kWidth;
	}
	storage->free(skeleton);
}

// A polygon on an item whose skeleton is a 3D one is filled by the CPU
// (the item uses no 2D skeleton): each bone is asked for, reported, and
// the points stay where they are, with software skinning on or off.
TEST_F(GLDriverTest, ASkeletonThatIsNot2DLeavesThePointsWhereTheyAre) {
	namespace S = canvas_skin_scene;
	const RID skeleton = S::make_3d_skeleton(storage, 2);
	for (const bool software : { true, false }) {
		canvas->bdata.settings.use_software_skinning = software;
		const RID rt = begin_target(S::kWidth, S::kHeight, Color(0, 0, 0, 1));
		Item *item = new_item();
		S::add_posed_square(item, skeleton);
		// Measured first: the rect asks for the bones too.
		item->get_rect();
		errors->clear();
		draw_items({ item });
		size_t reports = 0;
		for (const CapturedError &e : errors->errors) {
			reports += e.function == "skeleton_bone_get_transform_2d" && e.error == S::kNo2DBone;
		}
		EXPECT_EQ(reports, 2u) << "software " << software;
		const std::vector<Pixel> px = read_target(rt, S::kWidth, S::kHeight);
		EXPECT_TRUE(pixel_near(px[2 * S::kWidth + 2], { 255, 255, 255, 255 }, 0)) << "software " << software;
		EXPECT_TRUE(pixel_near(px[2 * S::kWidth + 10], { 0, 0, 0, 255 }, 0)) << "software " << software;
		storage->free(rt);
	}
	canvas->bdata.settings.use_software_skinning = true;
	storage->free(skeleton);
}

// With software skinning off the program poses the points in the frame of
// the skeleton (its base transform): a bone that doubles sizes grows the
// square at (4, 0) away from that frame's origin, (4, 0), where the CPU's
// posing grows it away from the item's own, (0, 0). A program that reads
// VERTEX has the bones' attributes taken by its transforms: the CPU poses.
TEST_F(GLDriverTest, SkinnedPolygonsArePosedInTheSkeletonsFrameWithoutSoftwareSkinning) {
	ShaderScope scope;
	const TestMaterial reads_vertex(storage, "shader_type canvas_item; void vertex() { VERTEX.x += 0.0; }");
	const RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 1, true);
	storage->skeleton_bone_set_transform_2d(skeleton, 0, Transform2D(2, 0, 0, 2, 0, 0));
	storage->skeleton_set_base_transform_2d(skeleton, Transform2D(0, Vector2(4, 0)));
	storage->update_dirty_resources(); // the bones reach their texture
	struct Case {
		bool software;
		RID material;
		int covered_x, bare_x; // on row 1
	};
	const Case cases[] = {
		{ false, RID(), 5, 10 }, // (4, 0) to (8, 4)
		{ true, RID(), 10, 5 }, // (8, 0) to (12, 4)
		{ false, reads_vertex.material, 10, 5 },
	};
	for (const Case &c : cases) {
		for (const bool batching : { true, false }) {
			canvas->bdata.settings.use_software_skinning = c.software;
			canvas->bdata.settings.use_batching = batching;
			const RID rt = begin_target(16, 8, Color(0, 0, 0, 1));
			Item *item = new_item();
			item->skeleton = skeleton;
			item->material = c.material;
			const std::vector<Vector2> square = { Vector2(4, 0), Vector2(6, 0), Vector2(6, 2), Vector2(4, 2) };
			Item::CommandPolygon *poly = add_polygon(item, square, { Color(1, 1, 1, 1) });
			for (int i = 0; i < 16; i++) {
				poly->bones.push_back(0);
				poly->weights.push_back(i % 4 == 0 ? 1.0f : 0.0f);
			}
			draw_items({ item });
			const std::vector<Pixel> px = read_target(rt, 16, 8);
			const char *mode = batching ? "batched" : "one by one";
			EXPECT_TRUE(pixel_near(px[16 + size_t(c.covered_x)], Pixel{ 255, 255, 255, 255 }, 0)) << "software " << c.software << ", material " << c.material.is_valid() << ", " << mode;
			EXPECT_TRUE(pixel_near(px[16 + size_t(c.bare_x)], Pixel{ 0, 0, 0, 255 }, 0)) << "software " << c.software << ", material " << c.material.is_valid() << ", " << mode;
			storage->free(rt);
		}
	}
	canvas->bdata.settings.use_software_skinning = true;
	canvas->bdata.settings.use_batching = true;
	storage->free(skeleton);
}

// A nine-patch drawn on its own maps each pixel of its rect to its cell of
// the texture: edges as they are, the middle stretched, tiled or tiled to
// fit, or left out.
TEST_F(GLDriverTest, NinePatchesMapTheirMiddleByEachAxisMode) {
	// 5x5 texels of (50 x, 50 y, 0): one texel of margin on each side.
	std::vector<uint8_t> texels;
	for (int y = 0; y < 5; y++) {
		for (int x = 0; x < 5; x++) {
			texels.insert(texels.end(), { uint8_t(x * 50), uint8_t(y * 50), 0, 255 });
		}
	}
	const RID texture = make_texture(5, 5, texels);
	typedef RedoruRezize::NinePatchAxisMode Mode;
	struct Case {
		Mode mode;
		bool draw_center;
		int texel[12]; // of each pixel of the middle row along x; -1: not drawn
	};
	const Case cases[] = {
		{ RedoruRezize::NINE_PATCH_STRETCH, true, { 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4 } },
		{ RedoruRezize::NINE_PATCH_TILE, true, { 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 4 } },
		// 10 pixels of middle over 3 texels: 3 copies, each 10/3 wide.
		{ RedoruRezize::NINE_PATCH_TILE_FIT, true, { 0, 1, 2, 3, 1, 2, 2, 3, 1, 2, 3, 4 } },
		{ RedoruRezize::NINE_PATCH_TILE, false, { 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4 } },
	};
	const bool saved = canvas->bdata.settings.use_batching;
	canvas->bdata.settings.use_batching = false;
	for (const Case &c : cases) {
		const RID rt = begin_target(12, 5, Color(0, 0, 0, 1));
		Item *item = new_item();
		Item::CommandNinePatch *np = item->alloc_command<Item::CommandNinePatch>();
		np->rect = Rect2(0, 0, 12, 5);
		np->texture = texture;
		np->color = Color(1, 1, 1, 1);
		np->margin[MARGIN_LEFT] = np->margin[MARGIN_TOP] = np->margin[MARGIN_RIGHT] = np->margin[MARGIN_BOTTOM] = 1;
		np->axis_x = c.mode;
		np->draw_center = c.draw_center;
		draw_items({ item });
		const std::vector<Pixel> px = read_target(rt, 12, 5);
		for (int x = 0; x < 12; x++) {
			const Pixel expected = c.texel[x] < 0 ? Pixel{ 0, 0, 0, 255 } : Pixel{ uint8_t(c.texel[x] * 50), 100, 0, 255 };
			EXPECT_TRUE(pixel_near(px[2 * 12 + x], expected, 1)) << "mode " << int(c.mode) << " centre " << c.draw_center << " pixel " << x;
		}
		// The top edge row keeps its cells whether the centre is drawn or not.
		EXPECT_TRUE(pixel_near(px[5], Pixel{ uint8_t(c.texel[5] < 0 ? 100 : c.texel[5] * 50), 0, 0, 255 }, 1)) << "mode " << int(c.mode) << " top edge";
		storage->free(rt);
	}
	canvas->bdata.settings.use_batching = saved;
	storage->free(texture);
}

TEST_F(GLDriverTest, FlushWidensColoursOnlyWhenColourChangesSplitEnoughQuads) {
	// 100 rects of one texture; the colour runs decide the format.
	const RID texture = make_texture(1, 1, { 255, 255, 255, 255 });
	struct Case {
		int run; // rects per colour run
		float threshold;
		int fvf;
		int draws;
		bool lead_line = false; // a line of the first run's colour first
	};
	const Case cases[] = {
		{ 1, 0.25f, BFVF_COLORED, 1 }, // 100 colour changes in 100 quads
		{ 20, 0.25f, BFVF_REGULAR, 5 }, // 5 runs, (5 - 1) / 100: one constant colour per batch
		{ 20, 0.04f, BFVF_COLORED, 1 }, // the first run counts: (5 - 1) / 100 reaches 0.04
		{ 25, 0.04f, BFVF_REGULAR, 4 }, // (4 - 1) / 100 does not
		{ 1, 1.01f, BFVF_REGULAR, 100 }, // the threshold of 1.0 as stored: never
		// After a line of their colour the rects change colour no time:
		// (0 - 1) / 100 is below any threshold.
		{ 100, 0.25f, BFVF_REGULAR, 2, true },
	};
	const Color colors[2] = { Color(1, 0, 0, 1), Color(0, 0, 1, 1) };
	for (const Case &c : cases) {
		canvas->bdata.settings.colored_vertex_format_threshold = c.threshold;
		const RID rt = begin_target(100, 1, Color(0, 0, 0, 1));
		Item *item = new_item();
		if (c.lead_line) {
			Item::CommandLine *line = item->alloc_command<Item::CommandLine>();
			line->from = Point2(0, 0.5);
			line->to = Point2(1, 0.5);
			line->color = colors[0];
		}
		for (int i = 0; i < 100; i++) {
			add_rect(item, Rect2(i, 0, 1, 1), colors[(i / c.run) % 2], texture);
		}
		draw_items({ item });
		EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, c.fvf) << c.run;
		const std::vector<Pixel> px = read_target(rt, 100, 1);
		EXPECT_EQ(draw_calls(driver, storage), c.draws) << c.run;
		for (int i = 0; i < 100; i++) {
			const Pixel expected = (i / c.run) % 2 ? Pixel{ 0, 0, 255, 255 } : Pixel{ 255, 0, 0, 255 };
			ASSERT_TRUE(pixel_near(px[i], expected, 0)) << c.run << " at " << i;
		}
		storage->free(rt);
	}
	storage->free(texture);
}

// A flush holds batches of one kind: rects, plain lines, antialiased lines
// or polygons; a batch of another kind flushes what came before. Commands
// that the driver draws one by one (a circle) do not.
TEST_F(GLDriverTest, AChangeOfBatchKindFlushesFirst) {
	const RID texture = make_texture(1, 1, { 255, 255, 255, 255 });
	auto line = [](Item *p_item, float p_y, bool p_smooth) {
		Item::CommandLine *l = p_item->alloc_command<Item::CommandLine>();
		l->from = Point2(0, p_y);
		l->to = Point2(30, p_y);
		l->color = Color(0, 1, 0, 1);
		l->antialiased = p_smooth;
	};
	auto circle = [](Item *p_item) {
		Item::CommandCircle *c = p_item->alloc_command<Item::CommandCircle>();
		c->pos = Vector2(20, 10);
		c->radius = 3;
		c->color = Color(0, 0, 1, 1);
	};
	struct Case {
		const char *name;
		int flushes, draws;
		int probe_y; // a pixel of the first command at x 2, drawn whatever the flushes
		Pixel probe;
	};
	const Case cases[] = {
		{ "rect, rect", 1, 1, 2, { 255, 0, 0, 255 } },
		{ "rect, line, rect", 3, 3, 2, { 255, 0, 0, 255 } },
		{ "line, antialiased line", 2, 2, 8, { 0, 255, 0, 255 } },
		{ "polygon, rect", 2, 2, 2, { 255, 0, 0, 255 } },
		{ "rect, circle, rect", 1, 3, 2, { 255, 0, 0, 255 } },
	};
	for (int i = 0; i < int(sizeof(cases) / sizeof(cases[0])); i++) {
		const RID rt = begin_target(32, 16, Color(0, 0, 0, 1));
		Item *item = new_item();
		switch (i) {
			case 0:
				add_rect(item, Rect2(0, 0, 4, 4), Color(1, 0, 0, 1), texture);
				add_rect(item, Rect2(8, 0, 4, 4), Color(1, 0, 0, 1), texture);
				break;
			case 1:
				add_rect(item, Rect2(0, 0, 4, 4), Color(1, 0, 0, 1), texture);
				line(item, 8.5f, false);
				add_rect(item, Rect2(8, 0, 4, 4), Color(1, 0, 0, 1), texture);
				break;
			case 2:
				line(item, 8.5f, false);
				line(item, 12.5f, true);
				break;
			case 3: {
				Item::CommandPolygon *poly = item->alloc_command<Item::CommandPolygon>();
				poly->points.push_back(Vector2(16, 0));
				poly->points.push_back(Vector2(24, 0));
				poly->points.push_back(Vector2(16, 8));
				for (int k = 0; k < 3; k++) {
					poly->indices.push_back(k);
				}
				poly->count = 3;
				poly->colors.push_back(Color(0, 0, 1, 1));
				add_rect(item, Rect2(0, 0, 4, 4), Color(1, 0, 0, 1), texture);
			} break;
			case 4:
				add_rect(item, Rect2(0, 0, 4, 4), Color(1, 0, 0, 1), texture);
				circle(item);
				add_rect(item, Rect2(8, 0, 4, 4), Color(1, 0, 0, 1), texture);
				break;
		}
		const uint32_t flushes = canvas->get_batch_data().flush_count;
		draw_items({ item });
		EXPECT_EQ(canvas->get_batch_data().flush_count - flushes, uint32_t(cases[i].flushes)) << cases[i].name;
		const std::vector<Pixel> px = read_target(rt, 32, 16);
		EXPECT_EQ(draw_calls(driver, storage), cases[i].draws) << cases[i].name;
		EXPECT_TRUE(pixel_near(px[cases[i].probe_y * 32 + 2], cases[i].probe, 0)) << cases[i].name;
		storage->free(rt);
	}
	storage->free(texture);
}

// A program that reads VERTEX gets every vertex in its item's space, also
// after a flush inside the item (here the line's change of batch kind).
TEST_F(GLDriverTest, AProgramThatReadsVertexKeepsItsFormatAfterAFlushInsideItsItem) {
	ShaderScope scope;
	const TestMaterial m(storage, "shader_type canvas_item; void vertex() { VERTEX.y += 4.0; }");
	const RID rt = begin_target(20, 20, Color(0, 0, 0, 1));
	Item *item = new_item();
	item->material = m.material;
	item->final_transform = Transform2D().scaled(Vector2(2, 2));
	add_rect(item, Rect2(0, 0, 2, 2), Color(1, 1, 1, 1));
	Item::CommandLine *line = item->alloc_command<Item::CommandLine>();
	line->from = Point2(0, 4.25f);
	line->to = Point2(1, 4.25f);
	line->color = Color(1, 1, 1, 1);
	add_rect(item, Rect2(4, 0, 2, 2), Color(1, 1, 1, 1));
	const uint32_t flushes = canvas->get_batch_data().flush_count;
	draw_items({ item });
	EXPECT_EQ(canvas->get_batch_data().flush_count - flushes, 3u);
	const std::vector<Pixel> px = read_target(rt, 20, 20);
	// Both rects moved down by 4 in their own space, then doubled.
	EXPECT_TRUE(pixel_near(px[10 * 20 + 2], { 255, 255, 255, 255 }));
	EXPECT_TRUE(pixel_near(px[10 * 20 + 10], { 255, 255, 255, 255 }));
	EXPECT_TRUE(pixel_near(px[6 * 20 + 10], { 0, 0, 0, 255 }));
	storage->free(rt);
}

// A tiled rect of a texture that mirrors keeps the texture's own wrap: the
// mirrored copies show, and a rect drawn later still mirrors.
TEST_F(GLDriverTest, TilingAMirroredTextureKeepsItsMirroring) {
	const RID texture = make_texture(2, 1, { 255, 0, 0, 255, 0, 255, 0, 255 }, RedoruRezize::TEXTURE_FLAG_MIRRORED_REPEAT);
	const RID rt = begin_target(4, 2, Color(0, 0, 0, 1));
	Item *tiled = new_item();
	RasterizerCanvas::Item::CommandRect *rect = add_rect(tiled, Rect2(0, 0, 4, 1), Color(1, 1, 1, 1), texture);
	rect->flags |= Item::FLAG_REGION | Item::FLAG_TILE;
	rect->source = Rect2(0, 0, 4, 1);
	Item *later = new_item();
	rect = add_rect(later, Rect2(0, 1, 4, 1), Color(0.5, 0.5, 0.5, 1), texture);
	rect->flags |= Item::FLAG_REGION;
	rect->source = Rect2(0, 0, 4, 1);
	draw_items({ tiled, later });
	const std::vector<Pixel> px = read_target(rt, 4, 2);
	const Pixel red = { 255, 0, 0, 255 }, green = { 0, 255, 0, 255 };
	const Pixel expected[4] = { red, green, green, red };
	for (int x = 0; x < 4; x++) {
		EXPECT_TRUE(pixel_near(px[x], expected[x])) << "tiled, at " << x;
		const Pixel half = { expected[x].r / 2, expected[x].g / 2, 0, 255 };
		EXPECT_TRUE(pixel_near(px[4 + x], half)) << "drawn later, at " << x;
	}
	storage->free(rt);
	storage->free(texture);
}

TEST_F(GLDriverTest, AnEmptyPrimitiveReportsAndTheCommandsAroundItDraw) {
	for (bool batching : { true, false }) {
		const bool saved = canvas->bdata.settings.use_batching;
		canvas->bdata.settings.use_batching = batching;
		const RID rt = begin_target(4, 1, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 1, 1), Color(1, 0, 0, 1));
		item->alloc_command<Item::CommandPrimitive>();
		add_rect(item, Rect2(2, 0, 1, 1), Color(0, 0, 1, 1));
		errors->clear();
		draw_items({ item });
		EXPECT_TRUE(errors->has_from("render_batches", "Condition \"primitive->points.size() < 1\" is true. Continuing.")) << batching;
		const std::vector<Pixel> px = read_target(rt, 4, 1);
		EXPECT_TRUE(pixel_near(px[0], { 255, 0, 0, 255 }, 0)) << batching;
		EXPECT_TRUE(pixel_near(px[1], { 0, 0, 0, 255 }, 0)) << batching;
		EXPECT_TRUE(pixel_near(px[2], { 0, 0, 255, 255 }, 0)) << batching;
		storage->free(rt);
		canvas->bdata.settings.use_batching = saved;
	}
}

TEST_F(GLDriverTest, RegularAndColouredFlushesEachReadTheirOwnColours) {
	// Flushes alternate between the constant-colour format and vertex
	// colours: each must read its own (a coloured flush with its attribute
	// left off would draw the last constant colour).
	const RID rt = begin_target(40, 10, Color(0, 0, 0, 1));
	std::vector<Item *> list;
	for (int i = 0; i < 4; i++) {
		Item *item = new_item();
		// A clip of its own on each item: every item is one flush.
		item->final_clip_owner = item;
		item->final_clip_rect = Rect2(i * 10, 0, 10, 10);
		if (i % 2 == 0) {
			add_rect(item, Rect2(i * 10, 0, 10, 10), Color(1, 1, 0, 1));
		} else {
			add_polygon(item, { Vector2(i * 10, 0), Vector2(i * 10 + 10, 0), Vector2(i * 10 + 10, 10), Vector2(i * 10, 10) }, { Color(0, 1, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(0, 0, 1, 1) });
		}
		list.push_back(item);
	}
	draw_items(list);
	const std::vector<Pixel> px = read_target(rt, 40, 10);
	EXPECT_EQ(canvas->get_batch_data().flush_count >= 4, true);
	EXPECT_TRUE(pixel_near(px[5 * 40 + 5], { 255, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(px[5 * 40 + 25], { 255, 255, 0, 255 }, 0));
	// The polygons: green on top, blue at the bottom, blended between.
	EXPECT_TRUE(pixel_near(px[0 * 40 + 15], { 0, 242, 13, 255 }, 3));
	EXPECT_TRUE(pixel_near(px[9 * 40 + 35], { 0, 13, 242, 255 }, 3));
	storage->free(rt);
}

TEST_F(GLDriverTest, ColourSetPerVertexByAMaterialStaysInterpolated) {
	// Batches without vertex colours draw their one colour uninterpolated;
	// a material's vertex stage that sets COLOR per vertex must still
	// blend it across the rect (red grows with UV.x).
	ShaderScope scope;
	const TestMaterial m(storage, "shader_type canvas_item; void vertex() { COLOR = vec4(UV.x, 1.0 - UV.x, 0.0, 1.0); }");
	const RID texture = make_texture(1, 1, { 255, 255, 255, 255 });
	const RID rt = begin_target(16, 4, Color(0, 0, 0, 1));
	Item *item = new_item();
	item->material = m.material;
	add_rect(item, Rect2(0, 0, 16, 4), Color(1, 1, 1, 1), texture);
	draw_items({ item });
	const std::vector<Pixel> px = read_target(rt, 16, 4);
	EXPECT_TRUE(pixel_near(px[2 * 16 + 0], { 8, 247, 0, 255 }, 3));
	EXPECT_TRUE(pixel_near(px[2 * 16 + 15], { 247, 8, 0, 255 }, 3));
	storage->free(rt);
	storage->free(texture);
}

TEST_F(GLDriverTest, PolygonColoursBeyondTheListTakeTheLastOne) {
	const RID rt = begin_target(10, 10, Color(0, 0, 0, 1));
	Item *item = new_item();
	// Four points, two colours: points 2 and 3 are red like point 1.
	add_polygon(item, { Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }, { Color(1, 0, 0, 1), Color(1, 0, 0, 1) });
	draw_items({ item });
	const std::vector<Pixel> px = read_target(rt, 10, 10);
	EXPECT_TRUE(pixel_near(px[9 * 10 + 1], { 255, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(px[1 * 10 + 8], { 255, 0, 0, 255 }, 0));
	storage->free(rt);
}

TEST_F(GLDriverTest, ProgramsThatReadColourOrVertexJoinWithTheirOwnModulateAndTransform) {
	ShaderScope scope;
	struct Case {
		const char *code;
		int fvf;
		Pixel first, second; // at (2, 2) and (12, 2)
	};
	const Case cases[] = {
		// COLOR written: the item's modulate still applies after it.
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(1.0, 1.0, 1.0, 1.0); }", BFVF_MODULATED, { 128, 128, 128, 255 }, { 255, 0, 0, 255 } },
		// MODULATE read sees each item's own, and nothing applies it again after.
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(MODULATE.rgb, 1.0); }", BFVF_MODULATED, { 128, 128, 128, 255 }, { 255, 0, 0, 255 } },
		// A program that uses MODULATE handles the modulate itself: a vertex()
		// that only writes it leaves the colour unmodulated, as it does for an
		// item of white modulate drawn without the per-vertex one.
		{ "shader_type canvas_item; void vertex() { MODULATE = vec4(0.0, 1.0, 0.0, 1.0); }", BFVF_MODULATED, { 255, 255, 255, 255 }, { 255, 255, 255, 255 } },
		// VERTEX moved in item space: each item keeps its own transform.
		{ "shader_type canvas_item; void vertex() { VERTEX.y += 4.0; }", BFVF_LARGE, { 0, 0, 0, 255 }, { 0, 0, 0, 255 } },
	};
	for (const Case &c : cases) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, c.code);
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		const RID rt = begin_target(20, 10, Color(0, 0, 0, 1));
		Item *a = new_item();
		a->material = material;
		a->final_modulate = Color(0.5, 0.5, 0.5, 1);
		add_rect(a, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
		Item *b = new_item();
		b->material = material;
		b->final_modulate = Color(1, 0, 0, 1);
		b->final_transform = Transform2D(0, Vector2(10, 0));
		add_rect(b, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
		draw_items({ a, b });
		EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, c.fvf) << c.code;
		const std::vector<Pixel> px = read_target(rt, 20, 10);
		EXPECT_EQ(draw_calls(driver, storage), 1) << c.code;
		EXPECT_TRUE(pixel_near(px[2 * 20 + 2], c.first)) << c.code;
		EXPECT_TRUE(pixel_near(px[2 * 20 + 12], c.second)) << c.code;
		if (c.fvf == BFVF_LARGE) {
			// Moved down by 4 in each item's space, modulated by each.
			EXPECT_TRUE(pixel_near(px[6 * 20 + 2], { 128, 128, 128, 255 })) << c.code;
			EXPECT_TRUE(pixel_near(px[6 * 20 + 12], { 255, 0, 0, 255 })) << c.code;
		}
		storage->free(rt);
		storage->free(material);
		storage->free(shader);
	}
}

// An item drawn alone keeps its modulate in the uniform, and a program
// that reads COLOR or MODULATE takes it in the vertices as well: the
// picture shows it once all the same, batched or one by one, as when the
// item joins others (above).
TEST_F(GLDriverTest, AModulatedItemAloneShowsItsModulateOnce) {
	ShaderScope scope;
	const struct {
		const char *code;
		Pixel expected; // of a white rect at modulate (0.5, 1, 0.25)
	} cases[] = {
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(1.0); }", { 128, 255, 64, 255 } },
		{ "shader_type canvas_item; void fragment() { COLOR = texture(TEXTURE, UV) * COLOR; }", { 128, 255, 64, 255 } },
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(MODULATE.rgb, 1.0); }", { 128, 255, 64, 255 } },
		// The program's own use of MODULATE is all there is of it.
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(MODULATE.gbr, 1.0); }", { 255, 64, 128, 255 } },
	};
	const bool saved = canvas->bdata.settings.use_batching;
	for (const auto &c : cases) {
		const TestMaterial m(storage, c.code);
		for (const bool batching : { true, false }) {
			canvas->bdata.settings.use_batching = batching;
			const RID rt = begin_target(8, 8, Color(0, 0, 0, 1));
			Item *item = new_item();
			item->material = m.material;
			item->final_modulate = Color(0.5, 1, 0.25, 1);
			add_rect(item, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1));
			draw_items({ item });
			const std::string name = std::string(c.code) + (batching ? ", batched" : ", one by one");
			EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, BFVF_MODULATED) << name;
			EXPECT_TRUE(pixel_near(read_target(rt, 8, 8)[4 * 8 + 4], c.expected)) << name;
			storage->free(rt);
		}
	}
	canvas->bdata.settings.use_batching = saved;
}

// Polygons and lines joined in the modulated format take their item's
// modulate once, from the vertices' modulate, not also in their colour.
TEST_F(GLDriverTest, JoinedPolygonsAndLinesShowTheModulateOnce) {
	ShaderScope scope;
	const TestMaterial m(storage, canvas_format_scenes::kReadsColour);
	for (const bool line : { false, true }) {
		const RID rt = begin_target(16, 4, Color(0, 0, 0, 1));
		Item *a = new_item();
		Item *b = new_item();
		a->material = b->material = m.material;
		canvas_format_scenes::modulated_shapes(a, b, line);
		draw_items({ a, b });
		const char *name = line ? "line" : "polygon";
		EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, BFVF_MODULATED) << name;
		EXPECT_EQ(draw_calls(driver, storage), 1) << name;
		const std::vector<Pixel> px = read_target(rt, 16, 4);
		EXPECT_TRUE(pixel_near(px[1 * 16 + 2], { 128, 128, 128, 255 })) << name;
		EXPECT_TRUE(pixel_near(px[1 * 16 + 10], { 128, 255, 128, 255 })) << name;
		storage->free(rt);
	}
}

// skip_vertex_transform: the code's VERTEX is drawn where it lies,
// whether the code moves it or not, however the item is transformed;
// without the mode the item's transform moves it.
TEST_F(GLDriverTest, SkipVertexTransformDrawsTheCodesVertexUntransformed) {
	ShaderScope scope;
	struct Case {
		const char *code;
		int row; // a row of the rect: 6 where the code moved it down by 4
		bool moved; // by the item's transform, 10 to the right
	};
	const Case cases[] = {
		{ "shader_type canvas_item; render_mode skip_vertex_transform; void vertex() { VERTEX.y += 4.0; }", 6, false },
		{ "shader_type canvas_item; render_mode skip_vertex_transform; void fragment() { COLOR = vec4(1.0); }", 2, false },
		{ "shader_type canvas_item; void vertex() { VERTEX.y += 4.0; }", 6, true },
	};
	const Pixel white = { 255, 255, 255, 255 }, black = { 0, 0, 0, 255 };
	for (const Case &c : cases) {
		const TestMaterial m(storage, c.code);
		const RID rt = begin_target(20, 10, Color(0, 0, 0, 1));
		Item *item = new_item();
		item->material = m.material;
		item->final_transform = Transform2D(0, Vector2(10, 0));
		add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
		draw_items({ item });
		const std::vector<Pixel> px = read_target(rt, 20, 10);
		EXPECT_TRUE(pixel_near(px[c.row * 20 + 2], c.moved ? black : white)) << c.code;
		EXPECT_TRUE(pixel_near(px[c.row * 20 + 12], c.moved ? white : black)) << c.code;
		storage->free(rt);
	}
}

// An item drawn alone is placed by the program: its transform is the
// code's WORLD_MATRIX. Joined items have theirs in their vertices and the
// matrix is the identity.
TEST_F(GLDriverTest, AnItemAloneHasItsTransformInTheWorldMatrix) {
	ShaderScope scope;
	const TestMaterial m(storage, "shader_type canvas_item; void vertex() { COLOR = vec4(WORLD_MATRIX[3].x / 40.0, 0.0, 1.0, 1.0); }");
	// Three items each clipped on its own are three joined items of one:
	// each alone, the middle one too.
	const struct {
		int count;
		bool own_clips;
		int draws;
		uint8_t red[3];
	} cases[] = {
		{ 1, false, 1, { 64 } },
		{ 2, false, 1, { 0, 0 } },
		{ 3, true, 3, { 64, 128, 191 } },
	};
	for (const auto &c : cases) {
		const RID rt = begin_target(40, 10, Color(0, 0, 0, 1));
		std::vector<Item *> items;
		for (int i = 0; i < c.count; i++) {
			Item *item = new_item();
			item->material = m.material;
			item->final_transform = Transform2D(0, Vector2(10 + 10 * i, 0));
			add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
			if (c.own_clips) {
				item->final_clip_rect = Rect2(0, 0, 40, 10);
				item->final_clip_owner = item;
			}
			items.push_back(item);
		}
		draw_items(items);
		const std::vector<Pixel> px = read_target(rt, 40, 10);
		EXPECT_EQ(draw_calls(driver, storage), c.draws) << c.count;
		for (int i = 0; i < c.count; i++) {
			EXPECT_TRUE(pixel_near(px[size_t(2 * 40 + 12 + 10 * i)], Pixel{ c.red[i], 0, 255, 255 })) << c.count << " item " << i;
		}
		storage->free(rt);
	}
}

// The counter a script reads: batched commands share draws, the others
// draw command by command, and without batching every command draws alone.
TEST_F(GLDriverTest, DrawCallsCountEachCommandThatBatchesDoNotHold) {
	namespace D = canvas_draw_count_scenes;
	const RID texture = make_texture(4, 4, std::vector<uint8_t>(64, 255));
	const bool saved = canvas->bdata.settings.use_batching;
	for (const bool batching : { true, false }) {
		canvas->bdata.settings.use_batching = batching;
		for (int i = 0; i < int(sizeof(D::kCases) / sizeof(D::kCases[0])); i++) {
			const D::Case &c = D::kCases[i];
			const RID rt = begin_target(32, 16, Color(0, 0, 0, 1));
			Item *item = new_item();
			D::fill(item, i, texture);
			draw_items({ item });
			const std::vector<Pixel> px = read_target(rt, 32, 16);
			EXPECT_EQ(draw_calls(driver, storage), batching ? c.batched : c.unbatched) << c.name << (batching ? " batched" : " one by one");
			if (i == 2) {
				// Each polygon keeps its own colour in a shared batch.
				EXPECT_TRUE(pixel_near(px[2 * 32 + 2], { 255, 0, 0, 255 }, 0)) << batching;
				EXPECT_TRUE(pixel_near(px[2 * 32 + 18], { 0, 255, 0, 255 }, 0)) << batching;
			}
			storage->free(rt);
		}
	}
	canvas->bdata.settings.use_batching = saved;
	storage->free(texture);
}

// A program that reads VERTEX gets the item's own coordinates, before its
// transform commands: those reach it as its extra matrix, applied after
// its code (and skipped with the vertex transform).
TEST_F(GLDriverTest, ProgramsThatReadVertexGetTransformCommandsAsTheirExtraMatrix) {
	ShaderScope scope;
	struct Case {
		const char *code;
		Rect2 drawn; // where the 2 x 2 rect shows
		int draws;
	};
	const Case cases[] = {
		// Moved down by 4 in the rect's space, then doubled, then moved by the item.
		{ "shader_type canvas_item; void vertex() { VERTEX.y += 4.0; }", Rect2(10, 8, 4, 4), 2 },
		{ "shader_type canvas_item; void vertex() { VERTEX = (EXTRA_MATRIX * vec4(VERTEX, 0.0, 1.0)).xy; } ", Rect2(10, 0, 8, 8), 2 },
		// Where the code leaves it: neither the command nor the item moves it.
		{ "shader_type canvas_item; render_mode skip_vertex_transform; void vertex() { VERTEX.y += 4.0; }", Rect2(0, 4, 2, 2), 2 },
		// Without VERTEX the command moves the vertices: one batch.
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(1.0); }", Rect2(10, 0, 4, 4), 1 },
	};
	for (const Case &c : cases) {
		const TestMaterial m(storage, c.code);
		const RID rt = begin_target(20, 14, Color(0, 0, 0, 1));
		Item *item = new_item();
		item->material = m.material;
		item->final_transform = Transform2D(0, Vector2(10, 0));
		add_rect(item, Rect2(0, 0, 2, 2), Color(1, 1, 1, 1));
		Item::CommandTransform *t = item->alloc_command<Item::CommandTransform>();
		t->xform = Transform2D().scaled(Vector2(2, 2));
		add_rect(item, Rect2(0, 0, 2, 2), Color(1, 1, 1, 1));
		draw_items({ item });
		const std::vector<Pixel> px = read_target(rt, 20, 14);
		EXPECT_EQ(draw_calls(driver, storage), c.draws) << c.code;
		// Inside the second rect, and just past it on both axes.
		const Vector2 in = c.drawn.position + c.drawn.size - Vector2(1, 1);
		const Vector2 out = c.drawn.position + c.drawn.size;
		EXPECT_TRUE(pixel_near(px[int(in.y) * 20 + int(in.x)], { 255, 255, 255, 255 })) << c.code;
		EXPECT_TRUE(pixel_near(px[int(out.y) * 20 + int(in.x)], { 0, 0, 0, 255 })) << c.code;
		EXPECT_TRUE(pixel_near(px[int(in.y) * 20 + int(out.x)], { 0, 0, 0, 255 })) << c.code;
		storage->free(rt);
	}
}

// Joined items of a program that reads VERTEX carry their transforms in
// their vertices: a transform command still moves a rect in its item's
// axes, the item's transform applied after it; with the vertex transform
// skipped the code's VERTEX stays where it is, as it does for an item alone.
TEST_F(GLDriverTest, JoinedItemsOfAProgramThatReadsVertexPlaceTheirCommandsAsAlone) {
	ShaderScope scope;
	struct Case {
		const char *code;
		Rect2 drawn[2]; // where each item's 2 x 2 rect shows
	};
	const Case cases[] = {
		// Moved by 2 along x, then doubled and moved by the item.
		{ "shader_type canvas_item; void vertex() { VERTEX.x += 0.0; }", { Rect2(4, 0, 4, 4), Rect2(24, 0, 4, 4) } },
		{ "shader_type canvas_item; render_mode skip_vertex_transform; void vertex() { VERTEX.y += 4.0; }", { Rect2(0, 4, 2, 2), Rect2(0, 4, 2, 2) } },
	};
	for (const Case &c : cases) {
		const TestMaterial m(storage, c.code);
		const RID rt = begin_target(40, 16, Color(0, 0, 0, 1));
		std::vector<Item *> items;
		for (int i = 0; i < 2; i++) {
			Item *item = new_item();
			item->material = m.material;
			item->final_transform = Transform2D(2, 0, 0, 2, 20 * i, 0);
			item->alloc_command<Item::CommandTransform>()->xform = Transform2D(0, Vector2(2, 0));
			add_rect(item, Rect2(0, 0, 2, 2), Color(1, 1, 1, 1));
			items.push_back(item);
		}
		draw_items(items);
		EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, BFVF_LARGE) << c.code;
		const std::vector<Pixel> px = read_target(rt, 40, 16);
		// One joined item, a flush for each command's extra matrix.
		EXPECT_EQ(draw_calls(driver, storage), 2) << c.code;
		EXPECT_EQ(storage->get_render_info(RedoruRezize::INFO_2D_ITEMS_IN_FRAME), 1) << c.code;
		for (int y = 0; y < 16; y++) {
			for (int x = 0; x < 40; x++) {
				const Vector2 centre(x + 0.5f, y + 0.5f);
				const bool lit = c.drawn[0].has_point(centre) || c.drawn[1].has_point(centre);
				ASSERT_TRUE(pixel_near(px[y * 40 + x], lit ? Pixel{ 255, 255, 255, 255 } : Pixel{ 0, 0, 0, 255 })) << c.code << " at " << x << ", " << y;
			}
		}
		storage->free(rt);
	}
}

// Joined items of a program that reads VERTEX land where each lands alone:
// turned a quarter, not the other way (their bases go by rows). Their code
// reads each one's own transform as WORLD_MATRIX, as alone: in a colour,
// and under skip_vertex_transform to place VERTEX itself.
TEST_F(GLDriverTest, TurnedItemsOfAProgramThatReadsVertexLandJoinedWhereTheyLandAlone) {
	ShaderScope scope;
	const char *codes[] = {
		"shader_type canvas_item; void vertex() { VERTEX.x += 0.0; }",
		"shader_type canvas_item; void vertex() { VERTEX.x += 0.0; COLOR = vec4(WORLD_MATRIX[3].x / 32.0, WORLD_MATRIX[0].y, 1.0, 1.0); }",
		"shader_type canvas_item; render_mode skip_vertex_transform; void vertex() { VERTEX = (EXTRA_MATRIX * (WORLD_MATRIX * vec4(VERTEX, 0.0, 1.0))).xy; }",
	};
	const Pixel black = { 0, 0, 0, 255 };
	for (const char *code : codes) {
		const TestMaterial m(storage, code);
		std::vector<Pixel> pictures[2];
		for (const bool join : { true, false }) {
			canvas->bdata.settings.max_join_item_commands = join ? 16 : 0;
			const RID rt = begin_target(32, 16, Color(0, 0, 0, 1));
			std::vector<Item *> list;
			for (int i = 0; i < 2; i++) {
				Item *item = new_item();
				item->material = m.material;
				add_rect(item, Rect2(0, 0, 6, 3), Color(1, 1, 1, 1));
				list.push_back(item);
			}
			list[0]->final_transform = Transform2D(0, Vector2(2, 2));
			// (x, y) to (24 - y, 8 + x): x from 21 to 24, y from 8 to 14.
			list[1]->final_transform = Transform2D(float(Math_PI) / 2, Vector2(24, 8));
			draw_items(list);
			const std::string name = std::string(code) + (join ? ", joined" : ", alone");
			EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, BFVF_LARGE) << name;
			pictures[join] = read_target(rt, 32, 16);
			EXPECT_EQ(draw_calls(driver, storage), join ? 1 : 2) << name;
			EXPECT_EQ(storage->get_render_info(RedoruRezize::INFO_2D_ITEMS_IN_FRAME), join ? 1 : 2) << name;
			storage->free(rt);
		}
		const std::vector<Pixel> &alone = pictures[0];
		EXPECT_EQ(alone[3 * 32 + 4].b, 255) << code;
		EXPECT_EQ(alone[12 * 32 + 22].b, 255) << code;
		EXPECT_TRUE(pixel_near(alone[5 * 32 + 25], black)) << code; // turned the other way
		for (size_t i = 0; i < alone.size(); i++) {
			ASSERT_TRUE(pixel_near(pictures[1][i], alone[i])) << code << " at " << i % 32 << ", " << i / 32;
		}
	}
}

// Every transform command the driver draws sets the extra matrix, whatever
// the program reads: one that reads EXTRA_MATRIX sees it, and the rect after
// it is moved once (by the matrix, not again on the CPU).
TEST_F(GLDriverTest, TransformCommandsDrawnByTheDriverSetTheExtraMatrix) {
	ShaderScope scope;
	const TestMaterial m(storage, "shader_type canvas_item; void vertex() { COLOR = vec4(EXTRA_MATRIX[3].x / 16.0, 1.0, 0.0, 1.0); }");
	const bool saved = canvas->bdata.settings.use_batching;
	const struct {
		bool batching;
		bool wide_line; // a command the driver draws, which takes the transform with it
	} cases[] = { { true, true }, { false, false }, { false, true } };
	for (const auto &c : cases) {
		canvas->bdata.settings.use_batching = c.batching;
		const RID rt = begin_target(24, 8, Color(0, 0, 0, 1));
		Item *item = new_item();
		item->material = m.material;
		Item::CommandTransform *t = item->alloc_command<Item::CommandTransform>();
		t->xform = Transform2D(0, Vector2(8, 0));
		if (c.wide_line) {
			Item::CommandLine *line = item->alloc_command<Item::CommandLine>();
			line->from = Vector2(0, 7);
			line->to = Vector2(1, 7);
			line->width = 2;
			line->color = Color(1, 1, 1, 1);
		}
		add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
		draw_items({ item });
		const std::vector<Pixel> px = read_target(rt, 24, 8);
		const std::string name = std::string(c.batching ? "batched" : "one by one") + (c.wide_line ? ", after a wide line" : "");
		EXPECT_TRUE(pixel_near(px[2 * 24 + 10], { 128, 255, 0, 255 })) << name;
		EXPECT_TRUE(pixel_near(px[2 * 24 + 2], { 0, 0, 0, 255 })) << name;
		EXPECT_TRUE(pixel_near(px[2 * 24 + 18], { 0, 0, 0, 255 })) << name;
		storage->free(rt);
	}
	canvas->bdata.settings.use_batching = saved;
}

TEST_F(GLDriverTest, PolygonsInAWideFlushReadItsFormat) {
	// Rects and a polygon in one flush of the large format: the polygon's
	// batch must read the same 76-byte vertices, not the coloured layout.
	ShaderScope scope;
	const TestMaterial m(storage, "shader_type canvas_item; void vertex() { VERTEX.x += 0.0; }");
	const RID rt = begin_target(30, 10, Color(0, 0, 0, 1));
	Item *item = new_item();
	item->material = m.material;
	item->final_transform = Transform2D(0, Vector2(10, 0));
	add_rect(item, Rect2(-10, 0, 10, 10), Color(1, 0, 0, 1));
	add_polygon(item, { Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }, { Color(0, 1, 0, 1) , Color(0, 1, 0, 1) });
	add_rect(item, Rect2(10, 0, 10, 10), Color(0, 0, 1, 1));
	draw_items({ item });
	EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, BFVF_LARGE);
	const std::vector<Pixel> px = read_target(rt, 30, 10);
	EXPECT_TRUE(pixel_near(px[5 * 30 + 5], { 255, 0, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(px[5 * 30 + 15], { 0, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(px[5 * 30 + 25], { 0, 0, 255, 255 }, 0));
	storage->free(rt);
}

TEST_F(GLDriverTest, NormalMappedRectsUploadLightAngles) {
	const RID texture = make_texture(1, 1, { 0, 255, 0, 255 });
	const RID normal = make_texture(1, 1, { 128, 128, 255, 255 });
	const RID rt = begin_target(8, 4, Color(0, 0, 0, 1));
	Item *item = new_item();
	add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1), texture)->normal_map = normal;
	add_rect(item, Rect2(4, 0, 4, 4), Color(1, 0, 0, 1));
	draw_items({ item });
	EXPECT_EQ(canvas->get_batch_data().last_flush_fvf, BFVF_LIGHT_ANGLED);
	const std::vector<Pixel> px = read_target(rt, 8, 4);
	EXPECT_TRUE(pixel_near(px[1 * 8 + 1], { 0, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near(px[1 * 8 + 6], { 255, 0, 0, 255 }, 0));
	storage->free(rt);
	storage->free(texture);
	storage->free(normal);
}

TEST_F(GLDriverTest, ItemsJoinUnlessJoiningIsOffOrAnItemHoldsTooManyCommands) {
	struct Case {
		uint32_t max_join;
		int big_item_commands; // commands of the middle item
		bool back_buffer; // the middle item copies the back buffer
		int draws;
	};
	const Case cases[] = {
		{ 16, 1, false, 1 },
		{ 0, 1, false, 5 }, // joining off: one flush per item
		{ 16, 17, false, 3 }, // before it, it, after it
		{ 16, 16, false, 1 },
		{ 16, 1, true, 2 }, // a copy starts a new run
	};
	// Left in place: reordering would move the items after the big one
	// before it.
	canvas->bdata.settings.item_reordering_lookahead = 0;
	for (const Case &c : cases) {
		canvas->bdata.settings.max_join_item_commands = c.max_join;
		const RID rt = begin_target(10, 4, Color(0, 0, 0, 1));
		std::vector<Item *> list;
		for (int i = 0; i < 5; i++) {
			Item *item = new_item();
			const int commands = i == 2 ? c.big_item_commands : 1;
			for (int k = 0; k < commands; k++) {
				add_rect(item, Rect2(i * 2, 0, 2, 4), Color(1, 1, 1, 1));
			}
			if (i == 2 && c.back_buffer) {
				item->copy_back_buffer = memnew(RasterizerCanvas::CopyBackBuffer);
			}
			list.push_back(item);
		}
		draw_items(list);
		EXPECT_EQ(draw_calls(driver, storage), c.draws) << c.max_join << " " << c.big_item_commands;
		// Each joined item is drawn (and counted) as one item.
		EXPECT_EQ(storage->get_render_info(RedoruRezize::INFO_2D_ITEMS_IN_FRAME), c.draws) << c.max_join << " " << c.big_item_commands;
		const std::vector<Pixel> px = read_target(rt, 10, 4);
		for (int x = 0; x < 10; x++) {
			ASSERT_TRUE(pixel_near(px[10 + x], { 255, 255, 255, 255 }, 0)) << x;
		}
		storage->free(rt);
	}
}

TEST_F(GLDriverTest, ReorderingJoinsTexturesAndKeepsThePicture) {
	// Sprites of two textures interleaved; the last pair overlaps, so the
	// sprite after the overlap must not move before it.
	const RID a = make_texture(1, 1, { 255, 0, 0, 255 });
	const RID b = make_texture(1, 1, { 0, 255, 0, 128 });
	struct Sprite {
		Rect2 rect;
		bool tex_a;
	};
	const Sprite sprites[] = {
		{ Rect2(0, 0, 4, 4), true },
		{ Rect2(4, 0, 4, 4), false },
		{ Rect2(8, 0, 4, 4), true },
		{ Rect2(12, 0, 4, 4), false },
		{ Rect2(16, 0, 4, 4), true },
		{ Rect2(18, 2, 4, 4), false }, // over the one before
		{ Rect2(20, 0, 4, 4), true }, // over the one before too: stays after it
	};
	std::vector<Pixel> pictures[2];
	int draws[2];
	for (int lookahead = 0; lookahead < 2; lookahead++) {
		canvas->bdata.settings.item_reordering_lookahead = lookahead * 4;
		const RID rt = begin_target(24, 6, Color(0, 0, 0, 1));
		std::vector<Item *> list;
		for (const Sprite &s : sprites) {
			Item *item = new_item();
			add_rect(item, s.rect, Color(1, 1, 1, 1), s.tex_a ? a : b);
			item->global_rect_cache = s.rect;
			list.push_back(item);
		}
		draw_items(list);
		pictures[lookahead] = read_target(rt, 24, 6);
		draws[lookahead] = draw_calls(driver, storage);
		storage->free(rt);
	}
	EXPECT_EQ(draws[0], 7);
	EXPECT_LT(draws[1], draws[0]);
	for (size_t i = 0; i < pictures[0].size(); i++) {
		ASSERT_TRUE(pixel_near(pictures[1][i], pictures[0][i], 0)) << "pixel " << i;
	}
	// The overlapping pair: half green over red.
	EXPECT_TRUE(pixel_near(pictures[1][3 * 24 + 19], { 127, 128, 0, 255 }));
	storage->free(a);
	storage->free(b);
}

TEST_F(GLDriverTest, BatchingSettingsAreReadFromTheProjectWithTheirClamps) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	ASSERT_NE(ps, nullptr);
	struct Key {
		const char *name;
		Variant value;
	};
	const Key keys[] = {
		{ "rendering/batching/parameters/max_join_item_commands", 70000 },
		{ "rendering/batching/parameters/item_reordering_lookahead", -3 },
		{ "rendering/batching/parameters/colored_vertex_format_threshold", 2.0 },
		{ "rendering/batching/precision/uv_contract_amount", 100 },
		{ "rendering/batching/parameters/batch_buffer_size", 1023 },
		{ "rendering/batching/lights/scissor_area_threshold", 0.5 },
	};
	std::vector<Variant> before;
	for (const Key &k : keys) {
		before.push_back(ps->has_setting(k.name) ? ps->get(k.name) : Variant());
		ps->set_setting(k.name, k.value);
	}
	BatchSettings s;
	s.read();
	EXPECT_EQ(s.max_join_item_commands, 65535u);
	EXPECT_EQ(s.item_reordering_lookahead, 0u);
	EXPECT_FLOAT_EQ(s.colored_vertex_format_threshold, 1.01f);
	// The report gives the threshold as set (clamped), not its replacement.
	EXPECT_NE(s.report(true).find("\tcolored_vertex_format_threshold 1\n"), -1) << s.report(true).utf8().get_data();
	EXPECT_FLOAT_EQ(s.uv_contract_amount, 0.0001f);
	EXPECT_EQ(s.quad_capacity, 255u);
	EXPECT_TRUE(s.light_scissor_on);
	EXPECT_FLOAT_EQ(s.light_scissor_area_threshold, 0.0625f);
	for (size_t i = 0; i < before.size(); i++) {
		if (before[i].get_type() == Variant::NIL) {
			ps->clear(keys[i].name);
		} else {
			ps->set_setting(keys[i].name, before[i]);
		}
	}
}

TEST_F(GLDriverTest, FlashingDrawsOddFramesUnbatchedWithTheSamePicture) {
	// The frame count comes from the engine; these tests run without one.
	Engine *own_engine = Engine::get_singleton() ? nullptr : memnew(Engine);
	const BatchSettings saved = canvas->bdata.settings;
	canvas->bdata.settings.flash_batching = true;
	int draws[2];
	std::vector<Pixel> pictures[2];
	for (int frame = 0; frame < 2; frame++) {
		const bool odd = Engine::get_singleton()->get_frames_drawn() & 1;
		const RID rt = begin_target(10, 4, Color(0, 0, 0, 1));
		std::vector<Item *> list;
		for (int i = 0; i < 5; i++) {
			Item *item = new_item();
			add_rect(item, Rect2(i * 2, 0, 2, 4), Color(1, 0.5, 0, 1));
			list.push_back(item);
		}
		draw_items(list);
		draws[odd] = draw_calls(driver, storage);
		pictures[odd] = read_target(rt, 10, 4);
		storage->free(rt);
		Engine::get_singleton()->_add_frame_drawn();
	}
	canvas->bdata.settings = saved;
	EXPECT_EQ(draws[0], 1);
	EXPECT_EQ(draws[1], 5);
	for (size_t i = 0; i < pictures[0].size(); i++) {
		ASSERT_TRUE(pixel_near(pictures[1][i], pictures[0][i], 0)) << "pixel " << i;
	}
	EXPECT_TRUE(pixel_near(pictures[0][0], { 255, 128, 0, 255 }));
	if (own_engine) {
		memdelete(own_engine);
	}
}

TEST(BatchSettingsReport, NamesEveryOptionOnlyWhenVerbose) {
	BatchSettings s;
	s.single_rect_fallback = true;
	s.diagnose_frame = true;
	EXPECT_EQ(s.report(false), String("OpenGL ES Batching: ON"));
	EXPECT_EQ(s.report(true), String("OpenGL ES Batching: ON\n\tOPTIONS\n"
									 "\tmax_join_item_commands 16\n"
									 "\tcolored_vertex_format_threshold 0.25\n"
									 "\tbatch_buffer_size 16384\n"
									 "\tlight_scissor_area_threshold 1\n"
									 "\titem_reordering_lookahead 4\n"
									 "\tlight_max_join_items 32\n"
									 "\tsingle_rect_fallback True\n"
									 "\tdebug_flash False\n"
									 "\tdiagnose_frame True"));
	// Flashing and the frame report need batching.
	s.use_batching = false;
	s.flash_batching = true;
	s.derive(1.0f, 16, 4, 32);
	EXPECT_FALSE(s.flash_batching);
	EXPECT_FALSE(s.diagnose_frame);
	EXPECT_EQ(s.report(true), String());
}

TEST_F(GLDriverTest, ProgramsThatReadTimeAskForTheNextFrame) {
	ShaderScope scope;
	const char *codes[2] = {
		"shader_type canvas_item; void fragment() { COLOR = vec4(1.0, 0.0, 0.0, 1.0); }",
		"shader_type canvas_item; void fragment() { COLOR = vec4(1.0, 0.0, 0.0, 1.0 + 0.0 * TIME); }",
	};
	for (int reads_time = 0; reads_time < 2; reads_time++) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, codes[reads_time]);
		const RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		const RID rt = begin_target(4, 4, Color(0, 0, 0, 1));
		Item *item = new_item();
		item->material = material;
		add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1));
		const uint32_t before = canvas->time_redraw_requests;
		draw_items({ item });
		EXPECT_EQ(canvas->time_redraw_requests > before, bool(reads_time)) << codes[reads_time];
		EXPECT_TRUE(pixel_near(read_target(rt, 4, 4)[5], { 255, 0, 0, 255 })) << codes[reads_time];
		storage->free(rt);
		storage->free(material);
		storage->free(shader);
	}
}

TEST_F(GLDriverTest, LoneRectsDrawOutsideBatchesWithTheSamePicture) {
	ShaderScope scope;
	// A 4x4 texture of distinct texels, drawn unfiltered.
	std::vector<uint8_t> texels;
	for (int i = 0; i < 16; i++) {
		texels.insert(texels.end(), { uint8_t(i * 16), uint8_t(255 - i * 12), uint8_t(i % 4 * 60), 255 });
	}
	const RID texture = make_texture(4, 4, texels);
	struct Case {
		const char *name;
		uint32_t flags; // of the rect
		bool command_transform; // a transform command before the rect
		bool polygon_after;
		bool second_rect;
		bool second_item;
		const char *code; // the items' shader, or none
		uint32_t fallbacks;
		Size2 sign = Size2(1, 1); // of the rect's size: a negative side runs left or up from its far edge
	};
	const uint32_t region = Item::FLAG_REGION;
	const Case cases[] = {
		{ "plain", 0, false, false, false, false, nullptr, 1 },
		{ "region flipped and transposed", region | Item::FLAG_FLIP_H | Item::FLAG_TRANSPOSE, false, false, false, false, nullptr, 1 },
		{ "flipped vertically", Item::FLAG_FLIP_V, false, false, false, false, nullptr, 1 },
		{ "after a transform", region, true, false, false, false, nullptr, 1 },
		{ "before a polygon", 0, false, true, false, false, nullptr, 1 },
		{ "reading COLOR", 0, false, false, false, false, "shader_type canvas_item; void fragment() { COLOR = vec4(COLOR.rgb * MODULATE.rgb, 1.0); }", 1 },
		{ "moving VERTEX", 0, false, false, false, false, "shader_type canvas_item; void vertex() { VERTEX.y += 2.0; }", 1 },
		{ "two rects", 0, false, false, true, false, nullptr, 0 },
		{ "two items joined", 0, false, false, false, true, nullptr, 0 },
		{ "negative width", 0, false, false, false, false, nullptr, 1, Size2(-1, 1) },
		{ "negative height, flipped", Item::FLAG_FLIP_H, false, false, false, false, nullptr, 1, Size2(1, -1) },
		{ "negative size, region transposed", region | Item::FLAG_TRANSPOSE, false, false, false, false, nullptr, 1, Size2(-1, -1) },
	};
	const bool saved = canvas->bdata.settings.single_rect_fallback;
	for (const Case &c : cases) {
		RID material;
		RID shader;
		if (c.code) {
			shader = storage->shader_create();
			storage->shader_set_code(shader, c.code);
			material = storage->material_create();
			storage->material_set_shader(material, shader);
		}
		std::vector<Pixel> pictures[2];
		uint32_t fallbacks[2] = {};
		for (int on = 0; on < 2; on++) {
			canvas->bdata.settings.single_rect_fallback = on == 1;
			const RID rt = begin_target(40, 24, Color(0, 0, 0, 1));
			Item *item = new_item();
			item->material = material;
			item->final_modulate = Color(0.9f, 0.7f, 1, 1);
			item->final_transform = Transform2D(float(Math_PI) / 2, Vector2(20, 2));
			if (c.command_transform) {
				item->alloc_command<Item::CommandTransform>()->xform = Transform2D(0, Vector2(1, 2));
			}
			const Size2 size(16 * c.sign.x, 12 * c.sign.y);
			const Vector2 origin(c.sign.x < 0 ? 16 : 0, c.sign.y < 0 ? 12 : 0);
			Item::CommandRect *rect = add_rect(item, Rect2(origin, size), Color(1, 0.8f, 0.6f, 1), texture);
			rect->flags = c.flags;
			rect->source = Rect2(1, 0, 3, 2);
			if (c.polygon_after) {
				add_polygon(item, { Vector2(0, 14), Vector2(4, 14), Vector2(4, 18) }, { Color(0, 1, 0, 1) });
			}
			if (c.second_rect) {
				add_rect(item, Rect2(0, 14, 4, 4), Color(0, 0, 1, 1));
			}
			std::vector<Item *> list = { item };
			if (c.second_item) {
				Item *other = new_item();
				other->material = material;
				add_rect(other, Rect2(30, 16, 4, 4), Color(1, 1, 0, 1));
				list.push_back(other);
			}
			const uint32_t before = canvas->get_batch_data().single_rect_fallbacks;
			draw_items(list);
			fallbacks[on] = canvas->get_batch_data().single_rect_fallbacks - before;
			pictures[on] = read_target(rt, 40, 24);
			storage->free(rt);
		}
		EXPECT_EQ(fallbacks[0], 0u) << c.name;
		EXPECT_EQ(fallbacks[1], c.fallbacks) << c.name;
		int drawn = 0;
		for (size_t i = 0; i < pictures[0].size(); i++) {
			ASSERT_TRUE(pixel_near(pictures[1][i], pictures[0][i], 1)) << c.name << " pixel " << i % 40 << ", " << i / 40;
			drawn += pictures[0][i].r + pictures[0][i].g + pictures[0][i].b > 0;
		}
		EXPECT_GT(drawn, 100) << c.name;
		if (c.code) {
			storage->free(material);
			storage->free(shader);
		}
	}
	canvas->bdata.settings.single_rect_fallback = saved;
}

// A rect's flags turn its texture the same way on every path
// (canvas_rect_flag_scenes).
TEST_F(GLDriverTest, FlipsAndTransposeTurnARectAlikeOnEveryPath) {
	namespace S = canvas_rect_flag_scenes;
	const RID texture = make_texture(2, 2, std::vector<uint8_t>(std::begin(S::kTexels), std::end(S::kTexels)));
	const BatchSettings saved = canvas->bdata.settings;
	for (const S::Path &path : S::kPaths) {
		canvas->bdata.settings.use_batching = path.batching;
		canvas->bdata.settings.single_rect_fallback = path.lone;
		canvas->bdata.settings.nvidia_rect_flicker_workaround = path.workaround;
		for (const S::Case &c : S::kCases) {
			const RID rt = begin_target(8, 8, Color(0, 0, 0, 1));
			Item *item = new_item();
			add_rect(item, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1), texture)->flags = c.flags;
			draw_items({ item });
			const std::vector<Pixel> px = read_target(rt, 8, 8);
			for (int i = 0; i < 4; i++) {
				int rgba[4];
				S::texel_rgba(c.corners[i], rgba);
				const Pixel expected = { rgba[0], rgba[1], rgba[2], rgba[3] };
				EXPECT_TRUE(pixel_near(px[S::kProbes[i][1] * 8 + S::kProbes[i][0]], expected, 0)) << path.name << ", flags " << c.flags << ", corner " << i;
			}
			storage->free(rt);
		}
	}
	canvas->bdata.settings = saved;
	storage->free(texture);
}

} // namespace QV_TEST_UNIT
