// TileMap's grid: cells and their 16-bit positions, the quadrants they group
// into (seen through the canvas items each quadrant draws into), lazy and
// immediate rebuilds, the coordinate conversions, the placement of one tile,
// the layout settings and the tile set.

#include "core/object/message_queue.h"
#include "scene/tiles/tile_map.h"
#include "tests/scene/tiles/tiles_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

// Checks a tile map's stored cells, the canvas items it draws into and its coordinate maths, using
// a tile set made from ids 0 and 3. Tests of drawing put a map in the tree, set cells, run the
// queued rebuild with flush() and then read the items back. To tell whether a step rebuilt
// anything, they mark the current items and look whether the marks survive. Storage, conversion
// and placement tests work on a map outside the tree. Many expected numbers rest on the map's
// defaults of 64 x 64 cells and 16 cells per quadrant side.
class TileMapTest : public TilesFixture {
protected:
	Ref<TileSet> ts;

	void SetUp() override {
		TilesFixture::SetUp();
		ts = tile_set_of({ 0, 3 });
	}
	void TearDown() override {
		// Drops this fixture's reference first, so the tile set is no longer held from here while
		// the base fixture tears down.
		ts.unref();
		TilesFixture::TearDown();
	}
	// Lazy rebuilds wait in the message queue, so a test that edits cells must call this before it
	// looks at the redrawn items.
	void flush() { MessageQueue::get_singleton()->flush(); }
};

// Cells group by rounding toward minus infinity (16 per quadrant), or one
// per quadrant in y-sort mode; the quadrant's item sits at its first cell.
TEST_F(TileMapTest, CellsGroupIntoQuadrants) {
	struct Case {
		int x;
		int y;
		bool y_sort;
		Vector2 origin;
	};
	// With 64-pixel cells a quadrant spans 16 * 64 = 1024 pixels. Cell -17 lies in quadrant
	// floor(-17 / 16) = -2, hence -2048, where division toward zero would give -1. In y-sort mode
	// the cell is its own quadrant: -17 * 64 = -1088 and 3 * 64 = 192.
	const Case cases[] = {
		{ 0, 0, false, Vector2(0, 0) },
		{ 15, 15, false, Vector2(0, 0) },
		{ 16, 0, false, Vector2(1024, 0) },
		{ -1, 0, false, Vector2(-1024, 0) },
		{ -16, -16, false, Vector2(-1024, -1024) },
		{ -17, 0, false, Vector2(-2048, 0) },
		{ -33, 1, false, Vector2(-3072, 0) },
		{ -17, 3, true, Vector2(-1088, 192) },
	};
	for (const Case &c : cases) {
		// Each case gets a fresh map with a single cell, so exactly one item can exist and its
		// origin is that of the quadrant under test.
		TileMap *map = map_in_tree(ts);
		map->set_y_sort_mode(c.y_sort);
		map->set_cell(c.x, c.y, 3);
		flush();
		const std::vector<RedoruRezizeCanvas::Item *> items = tile_items(map);
		ASSERT_EQ(items.size(), 1u) << c.x << "," << c.y;
		EXPECT_EQ(items[0]->transform.get_origin(), c.origin) << c.x << "," << c.y;
		memdelete(map);
	}
}

TEST_F(TileMapTest, PositionsWrapAtSixteenBitsAndTruncate) {
	TileMap *map = memnew(TileMap);
	map->set_tileset(ts);
	map->set_cell(65536, 0, 3);
	EXPECT_EQ(map->get_cell(0, 0), 3);
	EXPECT_EQ(map->get_cell(-65536, 0), 3);
	// One step past either end of the signed range comes out at the other end: 32768 is stored as
	// -32768, and -32769 as 32767.
	map->set_cell(32768, -32769, 0);
	EXPECT_EQ(map->get_cell(-32768, 32767), 0);
	// Fractions are cut toward zero, not floored: (1.9, -1.9) names cell (1, -1), and so does
	// (1.5, -1.2) in the read below.
	map->set_cellv(Vector2(1.9, -1.9), 3, true);
	EXPECT_TRUE(map->is_cell_x_flipped(1, -1));
	EXPECT_EQ(map->get_cellv(Vector2(1.5, -1.2)), 3);
	// The autotile coordinate is cut and wrapped in the same way: 70000.7 becomes 70000 - 65536 =
	// 4464, and -1.5 becomes -1.
	map->set_cell(2, 2, 3, false, true, true, Vector2(70000.7, -1.5));
	EXPECT_EQ(map->get_cell_autotile_coord(2, 2), Vector2(4464, -1));
	EXPECT_TRUE(map->is_cell_y_flipped(2, 2));
	EXPECT_TRUE(map->is_cell_transposed(2, 2));
	// Tile ids keep 24 bits.
	map->set_cell(3, 3, (1 << 24) + 5);
	EXPECT_EQ(map->get_cell(3, 3), 5);
	// The 24 bits are signed. 0x800000 has just the top one set, so it reads back as -(1 << 23) =
	// -8388608.
	map->set_cell(4, 4, 0x800000);
	EXPECT_EQ(map->get_cell(4, 4), -8388608);
	// A cell that was never set reads as INVALID_CELL and has a zero autotile coordinate, without
	// having to exist first.
	EXPECT_EQ(map->get_cell(9, 9), TileMap::INVALID_CELL);
	EXPECT_EQ(map->get_cell_autotile_coord(9, 9), Vector2());
	memdelete(map);
}

// The collision bit accessors make no range test and report nothing: a bit
// index counts by its low five bits, so -1 names bit 31, 32 bit 0, 40 bit 8.
TEST_F(TileMapTest, CollisionBitIndicesCountByTheirLowFiveBits) {
	TileMap *map = memnew(TileMap);
	const struct {
		int bit;
		uint32_t value;
	} cases[] = { { 3, 8u }, { -1, 0x80000000u }, { 32, 1u }, { 40, 256u } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.bit);
		// The layer starts with no bits and the mask with all of them, so setting one and clearing
		// the other leaves a single changed bit in each. For index 40 that is 1 << 8 = 256 in the
		// layer and ~256 in the mask.
		map->set_collision_layer(0);
		map->set_collision_mask(~0u);
		map->set_collision_layer_bit(c.bit, true);
		map->set_collision_mask_bit(c.bit, false);
		EXPECT_EQ(map->get_collision_layer(), c.value);
		EXPECT_EQ(map->get_collision_mask(), ~c.value);
		EXPECT_TRUE(map->get_collision_layer_bit(c.bit));
		EXPECT_FALSE(map->get_collision_mask_bit(c.bit));
	}
	EXPECT_EQ(errors.count(), 0u);
	memdelete(map);
}

// Edits mark their quadrant and queue one rebuild per batch; an edit that
// changes nothing queues nothing; the last cell of a quadrant takes it
// away at once.
TEST_F(TileMapTest, EditsRebuildLazilyAndOnlyWhenTheyChangeSomething) {
	TileMap *map = map_in_tree(ts);
	// Cells 0 and 1 share quadrant 0, while cell 40 falls in quadrant 40 / 16 = 2. That is why two
	// items are expected after the flush, the first with two draw commands.
	map->set_cell(0, 0, 3);
	map->set_cell(1, 0, 3);
	map->set_cell(40, 0, 3);
	EXPECT_EQ(tile_items(map).size(), 0u);
	flush();
	std::vector<RedoruRezizeCanvas::Item *> items = tile_items(map);
	ASSERT_EQ(items.size(), 2u);
	EXPECT_EQ(items[0]->commands.size(), 2u);

	// A rebuild would lose these marks, so finding them after the flush shows that neither no-op
	// edit below queued one.
	mark_items(map);
	map->set_cell(1, 0, 3); // as it is
	map->set_cell(7, 7, TileMap::INVALID_CELL); // empty already
	flush();
	EXPECT_TRUE(items_marked(map));

	map->set_cell(40, 0, TileMap::INVALID_CELL);
	EXPECT_EQ(tile_items(map).size(), 1u); // before any flush
	// Quadrant 0 still holds cell 0, so this edit only marks it. The same item stays in place
	// until the flush, which then leaves one draw command instead of two.
	map->set_cell(1, 0, TileMap::INVALID_CELL);
	EXPECT_EQ(tile_items(map)[0], items[0]);
	flush();
	ASSERT_EQ(tile_items(map).size(), 1u);
	EXPECT_EQ(tile_items(map)[0]->commands.size(), 1u);

	// Outside the tree quadrants collect but nothing is queued; entering
	// rebuilds them all before the first frame.
	TileMap *outside = memnew(TileMap);
	outside->set_tileset(ts);
	outside->set_cell(0, 0, 3);
	outside->set_cell(100, 100, 0);
	flush();
	EXPECT_EQ(tile_items(outside).size(), 0u);
	// No flush follows, so both quadrants must be built while the node enters the tree. From here
	// the map belongs to the root and is not deleted by the test.
	root()->add_child(outside);
	EXPECT_EQ(tile_items(outside).size(), 2u);
}

TEST_F(TileMapTest, CellsAndLocalPositions) {
	TileMap *map = memnew(TileMap);
	struct ToWorld {
		TileMap::Mode mode;
		Size2 cell;
		TileMap::HalfOffset half;
		Vector2 cell_pos;
		bool ignore_half;
		Vector2 expected;
	};
	// Half offsets move odd rows or columns by half a cell: (3, 1) with HALF_OFFSET_X gives 3 * 64
	// + 32 = 224, and 192 when the offset is ignored. Column -1 counts as odd too. Isometric cells
	// use half sizes: (2, 0) gives x = (2 - 0) * 32 = 64 and y = (2 + 0) * 16 = 32.
	const ToWorld to_world[] = {
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_X, Vector2(3, 1), false, Vector2(224, 64) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_NEGATIVE_X, Vector2(3, 1), false, Vector2(160, 64) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_X, Vector2(3, 1), true, Vector2(192, 64) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_Y, Vector2(-1, 0), false, Vector2(-64, 32) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_DISABLED, Vector2(-0.5, 2.7), false, Vector2(0, 128) },
		{ TileMap::MODE_ISOMETRIC, Size2(64, 32), TileMap::HALF_OFFSET_DISABLED, Vector2(1, 1), false, Vector2(0, 32) },
		{ TileMap::MODE_ISOMETRIC, Size2(64, 32), TileMap::HALF_OFFSET_DISABLED, Vector2(2, 0), false, Vector2(64, 32) },
	};
	// One map serves all the cases, so each sets mode, cell size and half offset, leaving nothing
	// over from the case before.
	for (const ToWorld &c : to_world) {
		map->set_mode(c.mode);
		map->set_cell_size(c.cell);
		map->set_half_offset(c.half);
		EXPECT_EQ(map->map_to_world(c.cell_pos, c.ignore_half), c.expected) << c.cell_pos.x << "," << c.cell_pos.y;
	}
	struct ToMap {
		TileMap::Mode mode;
		Size2 cell;
		TileMap::HalfOffset half;
		Vector2 pos;
		Vector2 expected;
	};
	// Positions are floored with a small tolerance at cell borders: -0.001 still counts as cell 0
	// and 63.999 already as cell 1, but -0.01 is cell -1. The half offset is undone before
	// flooring. With HALF_OFFSET_X, (10, 70) is in odd row 1, so x is (10 - 32) / 64, which floors
	// to -1. With HALF_OFFSET_NEGATIVE_X, (40, 70) gives (40 + 32) / 64, so 1, while (40, 10) in
	// even row 0 stays in cell 0.
	const ToMap to_map[] = {
		{ TileMap::MODE_ISOMETRIC, Size2(64, 32), TileMap::HALF_OFFSET_DISABLED, Vector2(0, 32), Vector2(1, 1) },
		{ TileMap::MODE_ISOMETRIC, Size2(64, 32), TileMap::HALF_OFFSET_DISABLED, Vector2(0, 31), Vector2(0, 0) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_DISABLED, Vector2(-0.001, 0), Vector2(0, 0) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_DISABLED, Vector2(-0.01, 0), Vector2(-1, 0) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_DISABLED, Vector2(63.999, 0), Vector2(1, 0) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_X, Vector2(10, 70), Vector2(-1, 1) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_X, Vector2(-40, 70), Vector2(-2, 1) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_NEGATIVE_Y, Vector2(70, 10), Vector2(1, 0) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_NEGATIVE_X, Vector2(40, 70), Vector2(1, 1) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_NEGATIVE_X, Vector2(-40, 70), Vector2(-1, 1) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_NEGATIVE_X, Vector2(40, 10), Vector2(0, 0) },
		{ TileMap::MODE_SQUARE, Size2(64, 64), TileMap::HALF_OFFSET_Y, Vector2(70, 10), Vector2(1, -1) },
	};
	for (const ToMap &c : to_map) {
		map->set_mode(c.mode);
		map->set_cell_size(c.cell);
		map->set_half_offset(c.half);
		EXPECT_EQ(map->world_to_map(c.pos), c.expected) << c.pos.x << "," << c.pos.y;
	}
	// The custom transform, and the draw offset that keeps its cells on
	// the positive side.
	map->set_half_offset(TileMap::HALF_OFFSET_DISABLED);
	// The axes are (10, -4) and (-6, 8) and the origin is (3, 3), so cell (1, 1) lands at (10 - 6
	// + 3, -4 + 8 + 3) = (7, 7).
	map->set_custom_transform(Transform2D(10, -4, -6, 8, 3, 3));
	map->set_mode(TileMap::MODE_CUSTOM);
	EXPECT_EQ(map->map_to_world(Vector2(1, 1)), Vector2(7, 7));
	// The offset is the smallest x and y among the cell's corners (0, 0), (10, -4), (-6, 8) and
	// (4, 4), leaving the origin out.
	EXPECT_EQ(map->get_cell_draw_offset(), Vector2(-6, -4));
	map->set_mode(TileMap::MODE_ISOMETRIC);
	// An isometric cell reaches half its width to the left of its position. The last case left the
	// cells 64 wide, hence -32.
	EXPECT_EQ(map->get_cell_draw_offset(), Vector2(-32, 0));
	memdelete(map);
}

TEST_F(TileMapTest, OneTilePlacedForFlipsTransposeOriginAndCentring) {
	struct Case {
		const char *name;
		bool compatibility;
		bool centered;
		TileMap::TileOrigin origin;
		bool flip_h;
		bool transpose;
		Vector2 offset;
		Size2 size;
		Transform2D expected;
	};
	// Expected values assume 64 x 64 cells. A flip in x mirrors the 32-wide tile about 0, so it is
	// moved right by 32 to cover the same area. Centring gives (64 - 32) / 2 = 16 and (64 - 16) /
	// 2 = 24. The legacy bottom left origin moves the tile down by the cell height, 64.
	// Transposing swaps the axes and also the offset, (3, 5) to (5, 3).
	const Case cases[] = {
		{ "flip x", false, false, TileMap::TILE_ORIGIN_TOP_LEFT, true, false, Vector2(), Size2(32, 16), Transform2D(-1, 0, 0, 1, 32, 0) },
		{ "centred", false, true, TileMap::TILE_ORIGIN_TOP_LEFT, false, false, Vector2(), Size2(32, 16), Transform2D(1, 0, 0, 1, 16, 24) },
		{ "legacy bottom left", true, false, TileMap::TILE_ORIGIN_BOTTOM_LEFT, false, false, Vector2(), Size2(32, 16), Transform2D(1, 0, 0, 1, 0, 64) },
		{ "legacy centre, flip x", true, false, TileMap::TILE_ORIGIN_CENTER, true, false, Vector2(), Size2(16, 16), Transform2D(-1, 0, 0, 1, 0, 32) },
		{ "transpose", false, false, TileMap::TILE_ORIGIN_TOP_LEFT, false, true, Vector2(3, 5), Size2(32, 16), Transform2D(0, 1, 1, 0, 5, 3) },
	};
	TileMap *map = memnew(TileMap);
	for (const Case &c : cases) {
		map->set_compatibility_mode(c.compatibility);
		map->set_centered_textures(c.centered);
		map->set_tile_origin(c.origin);
		TileMap::Cell cell;
		cell.flip_h = c.flip_h;
		cell.transpose = c.transpose;
		// Starts as the identity and is filled in by the call, which takes the cell as an
		// argument, so the map needs neither a tile set nor a stored cell.
		Transform2D xform;
		map->_fix_cell_transform(xform, cell, c.offset, c.size);
		EXPECT_EQ(xform, c.expected) << c.name;
	}
	memdelete(map);
}

// Layout setters rebuild everything and announce it, whatever the value;
// clip uv only rebuilds on a change; refused sizes change nothing.
TEST_F(TileMapTest, LayoutSettingsRebuildAndAnnounce) {
	TileMap *map = map_in_tree(ts);
	map->set_cell(0, 0, 3);
	flush();
	// Watching begins after the first build, with one drawn item in place for the marks.
	watch(map, "settings_changed");
	struct Case {
		const char *name;
		std::function<void(TileMap *)> set;
		bool rebuilds;
		bool announces;
	};
	// The order matters. The 64 x 64 case puts back the size that the NaN case replaced, which the
	// check after the loop relies on. Clip uv is first set to its current false and only then to
	// true, so just the second call is a change.
	const Case cases[] = {
		{ "mode", [](TileMap *m) { m->set_mode(TileMap::MODE_SQUARE); }, true, true },
		{ "half offset", [](TileMap *m) { m->set_half_offset(TileMap::HALF_OFFSET_DISABLED); }, true, true },
		{ "custom transform", [](TileMap *m) { m->set_custom_transform(m->get_custom_transform()); }, true, true },
		// A NaN passes the size test and is stored as 0.
		{ "cell size NaN", [](TileMap *m) { m->set_cell_size(Size2(Math_NAN, 10)); }, true, true },
		{ "cell size", [](TileMap *m) { m->set_cell_size(Size2(64, 64)); }, true, true },
		{ "quadrant size", [](TileMap *m) { m->set_quadrant_size(16); }, true, true },
		{ "tile origin", [](TileMap *m) { m->set_tile_origin(TileMap::TILE_ORIGIN_TOP_LEFT); }, true, true },
		{ "y sort", [](TileMap *m) { m->set_y_sort_mode(false); }, true, true },
		{ "compatibility", [](TileMap *m) { m->set_compatibility_mode(false); }, true, true },
		{ "centred", [](TileMap *m) { m->set_centered_textures(false); }, true, true },
		{ "collision kinematic", [](TileMap *m) { m->set_collision_use_kinematic(false); }, true, false },
		{ "collision parent, as it is", [](TileMap *m) { m->set_collision_use_parent(false); }, false, false },
		{ "clip uv, as it is", [](TileMap *m) { m->set_clip_uv(false); }, false, false },
		{ "clip uv", [](TileMap *m) { m->set_clip_uv(true); }, true, false },
		{ "cell size below 1", [](TileMap *m) { m->set_cell_size(Size2(0.5, 10)); }, false, false },
		{ "quadrant size 0", [](TileMap *m) { m->set_quadrant_size(0); }, false, false },
	};
	for (const Case &c : cases) {
		// Marks and log are renewed for each case, so what is seen belongs to one setter. There is
		// no flush, so an expected rebuild must be finished when the setter returns.
		mark_items(map);
		scene_log().clear();
		c.set(map);
		EXPECT_EQ(!items_marked(map), c.rebuilds) << c.name;
		EXPECT_EQ(emitted("settings_changed"), c.announces ? 1u : 0u) << c.name;
	}
	EXPECT_TRUE(errors.has("Condition \"p_size.x < 1 || p_size.y < 1\" is true."));
	EXPECT_TRUE(errors.has("Condition \"p_size < 1\" is true."));
	// The refused 0.5 x 10 and quadrant size 0 left the earlier values standing.
	EXPECT_EQ(map->get_cell_size(), Size2(64, 64));
	EXPECT_EQ(map->get_quadrant_size(), 16);
	// Accepted sizes are cut to whole pixels, so 10.9 x 20.2 is stored as 10 x 20.
	map->set_cell_size(Size2(10.9, 20.2));
	EXPECT_EQ(map->get_cell_size(), Size2(10, 20));
}

// The tile set: its "changed" rebuilds at once; setting it again
// reconnects; none erases every cell.
TEST_F(TileMapTest, TheTileSetRebuildsAndNoneErases) {
	TileMap *map = map_in_tree(ts);
	map->set_cell(0, 0, 3);
	flush();
	// There is no flush between this change and the checks, so the new colour must already be in
	// the draw command.
	ts->tile_set_modulate(3, Color(1, 0, 0, 1));
	ASSERT_EQ(tile_items(map).size(), 1u);
	EXPECT_EQ(rect_of(tile_items(map)[0])->modulate, Color(1, 0, 0, 1));
	// Giving the same set again must leave the map listening, which the green modulate shows, and
	// must not report an error over the connection.
	map->set_tileset(ts);
	ts->tile_set_modulate(3, Color(0, 1, 0, 1));
	EXPECT_EQ(rect_of(tile_items(map)[0])->modulate, Color(0, 1, 0, 1));
	EXPECT_EQ(errors.count(), 0u);

	map->set_tileset(Ref<TileSet>());
	EXPECT_EQ(map->get_used_cells().size(), 0);
	EXPECT_EQ(tile_items(map).size(), 0u);
	// The old set still lives in the fixture. Changing it after the map has let go of it must
	// raise no error.
	ts->tile_set_modulate(3, Color(0, 0, 1, 1));
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace

} // namespace QV_TEST_UNIT
