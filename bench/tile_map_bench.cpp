// The tile map beside SFML 2.5's vertex-array tile map (libsfml-dev): a
// 256 x 256 map painted cell by cell from four tiles of a 64 x 64 sheet,
// then built into what is drawn. Here a burst of set_cell calls, then the
// rebuild of the 256 dirty quadrants (canvas items with one textured rect
// per tile, on the working rendering server over the recording driver, and
// a body per quadrant on the built-in 2D physics); in SFML the tile ids go
// into an array and a sf::VertexArray gets two textured triangles per tile,
// as SFML's own tile map tutorial builds it. Both build on the CPU only and
// draw nothing. Also the stored form: the 65,536 cells encoded to
// "tile_data" and decoded back.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#ifdef QV_BENCH_SFML
#include <SFML/Graphics.hpp>
#endif

#include "scene/main/viewport.h"
#include "scene/resources/texture_image.h"
#include "scene/tiles/tile_map.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const int side = 256; // cells per side
const int tile = 16; // pixels per cell and per tile of the sheet
const int sheet = 64; // the sheet's side in pixels

// The tile of a cell: a fixed pattern over four tiles.
int tile_of(int p_x, int p_y) {
	return (p_x * 7 + p_y * 13 + (p_x ^ p_y)) & 3;
}

struct TileScene {
	Physics2DServerSW *physics;
	BenchScene *scene;
	Ref<TileSet> tile_set;

	TileScene() {
		physics = memnew(Physics2DServerSW);
		physics->init();
		scene = new BenchScene;
		Ref<Image> image;
		image.instance();
		image->create(sheet, sheet, false, Image::FORMAT_RGBA8);
		Ref<ImageTexture> texture;
		texture.instance();
		texture->create_from_image(image, 0);
		tile_set.instance();
		for (int i = 0; i < 4; i++) {
			tile_set->create_tile(i);
			tile_set->tile_set_texture(i, texture);
			tile_set->tile_set_region(i, Rect2((i % 2) * tile, (i / 2) * tile, tile, tile));
		}
	}
	~TileScene() {
		tile_set.unref();
		delete scene;
		physics->finish();
		memdelete(physics);
	}
};

void BM_TileMap_PaintAndRebuild(benchmark::State &state) {
	TileScene ts;
	TileMap *map = memnew(TileMap);
	map->set_tileset(ts.tile_set);
	map->set_cell_size(Size2(tile, tile));
	ts.scene->tree->get_root()->add_child(map);
	int64_t items = 0;
	for (auto _ : state) {
		map->clear();
		for (int y = 0; y < side; y++) {
			for (int x = 0; x < side; x++) {
				map->set_cell(x, y, tile_of(x, y));
			}
		}
		map->update_dirty_quadrants();
	}
	items = map->get_used_cells().size();
	state.counters["cells"] = double(items);
	memdelete(map);
}
BENCHMARK(BM_TileMap_PaintAndRebuild)->Unit(benchmark::kMillisecond);

void BM_TileMap_StoreAndRestoreCells(benchmark::State &state) {
	TileScene ts;
	TileMap *map = memnew(TileMap);
	TileMap *copy = memnew(TileMap);
	copy->set("format", 1);
	for (int y = 0; y < side; y++) {
		for (int x = 0; x < side; x++) {
			map->set_cell(x - side / 2, y - side / 2, tile_of(x, y), x & 1, y & 1, false, Vector2(x & 3, y & 3));
		}
	}
	for (auto _ : state) {
		copy->set("tile_data", map->get("tile_data"));
	}
	state.counters["cells"] = double(copy->get_used_cells().size());
	state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 3 * 4);
	memdelete(copy);
	memdelete(map);
}
BENCHMARK(BM_TileMap_StoreAndRestoreCells)->Unit(benchmark::kMillisecond);

#ifdef QV_BENCH_SFML
void BM_SFML_VertexArrayTileMap(benchmark::State &state) {
	std::vector<int> tiles;
	sf::VertexArray vertices;
	for (auto _ : state) {
		tiles.assign(size_t(side) * side, -1);
		for (int y = 0; y < side; y++) {
			for (int x = 0; x < side; x++) {
				tiles[size_t(y) * side + x] = tile_of(x, y);
			}
		}
		vertices.setPrimitiveType(sf::Triangles);
		vertices.resize(size_t(side) * side * 6);
		for (int y = 0; y < side; y++) {
			for (int x = 0; x < side; x++) {
				const int id = tiles[size_t(y) * side + x];
				const float u = float((id % 2) * tile);
				const float v = float((id / 2) * tile);
				sf::Vertex *quad = &vertices[(size_t(y) * side + x) * 6];
				const sf::Vector2f p0(float(x * tile), float(y * tile));
				const sf::Vector2f p1(float((x + 1) * tile), float((y + 1) * tile));
				quad[0].position = p0;
				quad[1].position = sf::Vector2f(p1.x, p0.y);
				quad[2].position = p1;
				quad[3].position = p0;
				quad[4].position = p1;
				quad[5].position = sf::Vector2f(p0.x, p1.y);
				quad[0].texCoords = sf::Vector2f(u, v);
				quad[1].texCoords = sf::Vector2f(u + tile, v);
				quad[2].texCoords = sf::Vector2f(u + tile, v + tile);
				quad[3].texCoords = sf::Vector2f(u, v);
				quad[4].texCoords = sf::Vector2f(u + tile, v + tile);
				quad[5].texCoords = sf::Vector2f(u, v + tile);
			}
		}
		benchmark::DoNotOptimize(vertices.getBounds());
	}
	state.counters["cells"] = double(tiles.size());
}
BENCHMARK(BM_SFML_VertexArrayTileMap)->Unit(benchmark::kMillisecond);

QV_BENCH_RATIO("BM_TileMap_PaintAndRebuild", "BM_SFML_VertexArrayTileMap");
#endif

} // namespace
