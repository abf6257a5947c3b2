// The map's side of auto and atlas tiles: the bitmask of a cell's
// neighbourhood in each mode (read back as the subtile whose flags require
// exactly that mask), which cells an area or region update visits, and
// what an update does to atlas and single tiles.

#include "scene/tiles/tile_map.h"
#include "tests/scene/tiles/tiles_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

class TileMapAutotileTest : public TilesFixture {
protected:
	Ref<TileSet> ts;
	TileMap *map = nullptr;

	void SetUp() override {
		TilesFixture::SetUp();
		ts = tile_set_of({ 0, 1, 2 });
		ts->tile_set_tile_mode(0, TileSet::AUTO_TILE);
		ts->autotile_set_icon_coordinate(0, Vector2(9, 9));
		map = memnew(TileMap);
		map->set_tileset(ts);
	}
	void TearDown() override {
		memdelete(map);
		ts.unref();
		TilesFixture::TearDown();
	}
};

// The centre cell among neighbours of the same tile (other neighbours hold
// tile 1, which does not bind): the mask each mode computes.
TEST_F(TileMapAutotileTest, CellBitmasksPerMode) {
	struct Case {
		const char *name;
		std::vector<Vector2> same; // neighbours holding the centre's tile
		uint16_t masks[3]; // 2x2, 3x3 minimal, 3x3
	};
	const std::vector<Vector2> all = { Vector2(-1, -1), Vector2(0, -1), Vector2(1, -1), Vector2(-1, 0), Vector2(1, 0), Vector2(-1, 1), Vector2(0, 1), Vector2(1, 1) };
	const Case cases[] = {
		{ "alone", {}, { 0, 16, 16 } },
		{ "surrounded", all, { 325, 511, 511 } },
		{ "top left only", { Vector2(-1, -1) }, { 0, 16, 17 } },
		{ "top left corner closed", { Vector2(-1, -1), Vector2(0, -1), Vector2(-1, 0) }, { 1, 27, 27 } },
		{ "right and bottom right", { Vector2(1, 0), Vector2(1, 1) }, { 0, 48, 304 } },
	};
	const TileSet::BitmaskMode modes[] = { TileSet::BITMASK_2X2, TileSet::BITMASK_3X3_MINIMAL, TileSet::BITMASK_3X3 };
	for (const Case &c : cases) {
		for (int m = 0; m < 3; m++) {
			map->clear();
			for (const Vector2 &p : all) {
				map->set_cellv(p, 1);
			}
			for (const Vector2 &p : c.same) {
				map->set_cellv(p, 0);
			}
			map->set_cell(0, 0, 0);
			ts->autotile_set_bitmask_mode(0, modes[m]);
			ts->autotile_clear_bitmask_map(0);
			// In 2x2 mode the centre is never compared, so it stands in for an empty mask.
			ts->autotile_set_bitmask(0, Vector2(2, 3), c.masks[m] ? c.masks[m] : 16);
			map->update_cell_bitmask(0, 0);
			EXPECT_EQ(map->get_cell_autotile_coord(0, 0), Vector2(2, 3)) << c.name << " mode " << m;
			// A mask differing in one compared bit misses and gives the icon.
			ts->autotile_set_bitmask(0, Vector2(2, 3), c.masks[m] ^ (m ? 2 : 1));
			map->update_cell_bitmask(0, 0);
			EXPECT_EQ(map->get_cell_autotile_coord(0, 0), Vector2(9, 9)) << c.name << " mode " << m;
		}
	}
}

// Which cells an update visits: each case fills a 12 x 12 block of single
// tiles with subtile (3, 1), which an update resets to (0, 0).
TEST_F(TileMapAutotileTest, AreasAndRegionsVisitTheirCells) {
	struct Case {
		const char *name;
		std::function<void(TileMap *)> update;
		int visited;
		Vector2 first; // a visited cell
		Vector2 outside; // a cell left alone (x = 100: none)
	};
	const Case cases[] = {
		{ "area (5, 5)", [](TileMap *m) { m->update_bitmask_area(Vector2(5, 5)); }, 9, Vector2(4, 6), Vector2(7, 5) },
		{ "area (-0.5, 0)", [](TileMap *m) { m->update_bitmask_area(Vector2(-0.5, 0)); }, 6, Vector2(-1, 1), Vector2(1, 0) },
		{ "region (0, 0) to (2, 1)", [](TileMap *m) { m->update_bitmask_region(Vector2(0, 0), Vector2(2, 1)); }, 20, Vector2(3, 2), Vector2(4, 0) },
		{ "region, no corners", [](TileMap *m) { m->update_bitmask_region(); }, 144, Vector2(-2, -2), Vector2(100, 0) },
		{ "region, one corner", [](TileMap *m) { m->update_bitmask_region(Vector2(3, 3), Vector2(3, 3)); }, 144, Vector2(9, 9), Vector2(100, 0) },
		{ "region, reversed", [](TileMap *m) { m->update_bitmask_region(Vector2(2, 0), Vector2(0, 5)); }, 144, Vector2(0, 0), Vector2(100, 0) },
		{ "area, far out", [](TileMap *m) { m->update_bitmask_area(Vector2(1e30, -1e30)); }, 0, Vector2(100, 0), Vector2(0, 0) },
	};
	for (const Case &c : cases) {
		map->clear();
		for (int x = -2; x < 10; x++) {
			for (int y = -2; y < 10; y++) {
				map->set_cell(x, y, 2, false, false, false, Vector2(3, 1));
			}
		}
		c.update(map);
		int visited = 0;
		for (int x = -2; x < 10; x++) {
			for (int y = -2; y < 10; y++) {
				visited += map->get_cell_autotile_coord(x, y) == Vector2();
			}
		}
		EXPECT_EQ(visited, c.visited) << c.name;
		if (c.first.x != 100) {
			EXPECT_EQ(map->get_cell_autotile_coord(c.first.x, c.first.y), Vector2()) << c.name;
		}
		if (c.outside.x != 100) {
			EXPECT_EQ(map->get_cell_autotile_coord(c.outside.x, c.outside.y), Vector2(3, 1)) << c.name;
		}
	}
}

// Atlas cells take a new subtile only where the tile's flags hold exactly
// the centre bit at the cell's map position; a map without a tile set
// refuses updates.
TEST_F(TileMapAutotileTest, AtlasCellsAndRefusals) {
	ts->tile_set_tile_mode(1, TileSet::ATLAS_TILE);
	ts->tile_set_region(1, Rect2(0, 0, 64, 64));
	ts->autotile_set_size(1, Size2(32, 64));
	ts->autotile_set_subtile_priority(1, Vector2(0, 0), 1000000);
	ts->autotile_set_bitmask(1, Vector2(2, 0), TileSet::BIND_CENTER);
	ts->autotile_set_bitmask(1, Vector2(4, 0), TileSet::BIND_CENTER | TileSet::BIND_TOP);
	map->set_cell(2, 0, 1, false, false, false, Vector2(7, 7));
	map->set_cell(4, 0, 1, false, false, false, Vector2(7, 7));
	map->set_cell(5, 5, 1, false, false, false, Vector2(7, 7));
	map->update_bitmask_region();
	EXPECT_EQ(map->get_cell_autotile_coord(2, 0), Vector2(0, 0)); // the heavy subtile, nearly always
	EXPECT_EQ(map->get_cell_autotile_coord(4, 0), Vector2(7, 7));
	EXPECT_EQ(map->get_cell_autotile_coord(5, 5), Vector2(7, 7));

	// A cell naming a missing tile reads as a single tile: its subtile goes.
	map->set_cell(6, 6, 42, false, false, false, Vector2(1, 1));
	map->update_cell_bitmask(6, 6);
	EXPECT_EQ(errors.last(), "Condition \"!tile_map.has(p_id)\" is true. Returned: SINGLE_TILE");
	EXPECT_EQ(map->get_cell_autotile_coord(6, 6), Vector2());

	errors.clear();
	map->update_cell_bitmask(50, 50); // no cell: nothing, silently
	EXPECT_EQ(errors.count(), 0u);
	map->set_tileset(Ref<TileSet>());
	map->set_cell(0, 0, 1);
	map->update_bitmask_area(Vector2());
	EXPECT_EQ(errors.last(), "Condition \"tile_set.is_null()\" is true.");
}

} // namespace

} // namespace QV_TEST_UNIT
