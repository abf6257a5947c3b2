// A tile map of auto tiles drawn for real (GLES3 under Xvfb, read back):
// each cell shows the subtile its neighbours choose, where the cells say.

#include "scene/main/world_2d.h"
#include "scene/tiles/tile_map.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class TileMapPixelsTest : public PixelsFixture {
protected:
	Physics2DServer *physics = nullptr;

	void SetUp() override {
		PixelsFixture::SetUp();
		if (!server) {
			return;
		}
		physics = memnew(Physics2DServerSW);
		physics->init();
		// A world made now has a physics space; the view shows its canvas.
		server->viewport_remove_canvas(viewport, root()->get_canvas());
		root()->set_world_2d(Ref<World2D>(memnew(World2D)));
		server->viewport_attach_canvas(viewport, root()->get_canvas());
	}
	void TearDown() override {
		PixelsFixture::TearDown();
		if (physics) {
			physics->finish();
			memdelete(physics);
		}
	}
};

const Pixel BLACK = { 0, 0, 0, 255 };
const Pixel RED = { 255, 0, 0, 255 };
const Pixel GREEN = { 0, 255, 0, 255 };
const Pixel BLUE = { 0, 0, 255, 255 };

} // namespace

// A sheet of three 8 x 8 subtiles: red for a cell alone, green for one with
// a right neighbour, blue for the end of a row (a left neighbour, none on
// the right). Cells are 8 x 8 pixels of the 64 x 64 view.
TEST_F(TileMapPixelsTest, AutotilesDrawWhereTheCellsSay) {
	std::vector<uint8_t> texels;
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 24; x++) {
			const uint8_t rgba[3][4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 } };
			texels.insert(texels.end(), rgba[x / 8], rgba[x / 8] + 4);
		}
	}
	Ref<TileSet> ts;
	ts.instance();
	ts->create_tile(0);
	ts->tile_set_texture(0, texture(24, 8, Color(), texels, 0));
	ts->tile_set_tile_mode(0, TileSet::AUTO_TILE);
	ts->tile_set_region(0, Rect2(0, 0, 24, 8));
	ts->autotile_set_size(0, Size2(8, 8));
	ts->autotile_set_bitmask_mode(0, TileSet::BITMASK_3X3_MINIMAL);
	const uint32_t all = 0x1FF;
	ts->autotile_set_bitmask(0, Vector2(0, 0), TileSet::BIND_CENTER);
	ts->autotile_set_bitmask(0, Vector2(1, 0), TileSet::BIND_CENTER | TileSet::BIND_RIGHT | ((all & ~(TileSet::BIND_CENTER | TileSet::BIND_RIGHT)) << 16));
	ts->autotile_set_bitmask(0, Vector2(2, 0), TileSet::BIND_CENTER | TileSet::BIND_LEFT | ((all & ~(TileSet::BIND_CENTER | TileSet::BIND_LEFT | TileSet::BIND_RIGHT)) << 16));

	TileMap *map = memnew(TileMap);
	map->set_tileset(ts);
	map->set_cell_size(Size2(8, 8));
	for (int x = 1; x <= 4; x++) {
		map->set_cell(x, 1, 0);
	}
	map->set_cell(5, 5, 0);
	map->set_cell(2, 6, 0);
	map->set_cell(3, 6, 0);
	map->update_bitmask_region();
	root()->add_child(map);
	render();

	struct Expected {
		int x;
		int y;
		Pixel color;
	};
	const Expected cells[] = {
		{ 1, 1, GREEN }, { 2, 1, GREEN }, { 3, 1, GREEN }, { 4, 1, BLUE },
		{ 5, 5, RED }, { 2, 6, GREEN }, { 3, 6, BLUE },
		{ 0, 1, BLACK }, { 5, 1, BLACK }, { 1, 2, BLACK }, { 4, 5, BLACK },
	};
	for (const Expected &c : cells) {
		for (const Vector2 &corner : { Vector2(1, 1), Vector2(6, 6) }) {
			EXPECT_TRUE(pixel_near(at(c.x * 8 + int(corner.x), c.y * 8 + int(corner.y)), c.color)) << c.x << "," << c.y;
		}
	}

	// Erasing the row's end and updating makes the next cell its end.
	map->set_cell(4, 1, TileMap::INVALID_CELL);
	map->update_bitmask_area(Vector2(4, 1));
	render();
	EXPECT_TRUE(pixel_near(at(3 * 8 + 4, 8 + 4), BLUE));
	EXPECT_TRUE(pixel_near(at(4 * 8 + 4, 8 + 4), BLACK));
	EXPECT_TRUE(pixel_near(at(2 * 8 + 4, 8 + 4), GREEN));

	// Moving the map moves the tiles.
	map->set_position(Vector2(8, 0));
	render();
	EXPECT_TRUE(pixel_near(at(6 * 8 + 4, 5 * 8 + 4), RED));
	EXPECT_TRUE(pixel_near(at(5 * 8 + 4, 5 * 8 + 4), BLACK));
}

} // namespace QV_TEST_UNIT
