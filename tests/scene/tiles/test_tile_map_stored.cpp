// TileMap's stored cells: the integer records (and their limits), the
// record length the format names, the used cells and rectangle, the repair
// of cells naming missing tiles, the dictionary form of a cell, the
// property list, and scenes with tile maps through both formats.

#include "scene/2d/node_2d.h"
#include "scene/resources/packed_scene.h"
#include "scene/tiles/tile_map.h"
#include "tests/scene/tiles/tiles_fixture.h"

namespace QV_TEST_UNIT {

namespace {

PoolVector<int> ints(std::initializer_list<int> p_values) {
	PoolVector<int> v;
	for (int i : p_values) {
		v.push_back(i);
	}
	return v;
}

std::vector<int> as_vector(const PoolVector<int> &p_values) {
	std::vector<int> v;
	for (int i = 0; i < p_values.size(); i++) {
		v.push_back(p_values[i]);
	}
	return v;
}

struct StoredCell {
	int x;
	int y;
	int id;
	bool flip_x;
	bool flip_y;
	bool transpose;
	Vector2 coord;
};

// Reads the cell back through five getters. The checks are EXPECTs, so one wrong field does not
// hide the others, and they print the coordinates because many of the calls sit in loops.
void expect_cell(const TileMap *p_map, const StoredCell &p_cell) {
	EXPECT_EQ(p_map->get_cell(p_cell.x, p_cell.y), p_cell.id) << p_cell.x << "," << p_cell.y;
	EXPECT_EQ(p_map->is_cell_x_flipped(p_cell.x, p_cell.y), p_cell.flip_x) << p_cell.x << "," << p_cell.y;
	EXPECT_EQ(p_map->is_cell_y_flipped(p_cell.x, p_cell.y), p_cell.flip_y) << p_cell.x << "," << p_cell.y;
	EXPECT_EQ(p_map->is_cell_transposed(p_cell.x, p_cell.y), p_cell.transpose) << p_cell.x << "," << p_cell.y;
	EXPECT_EQ(p_map->get_cell_autotile_coord(p_cell.x, p_cell.y), p_cell.coord) << p_cell.x << "," << p_cell.y;
}

class TileMapStoredTest : public TilesFixture {
protected:
	TileMap *map = nullptr;

	void SetUp() override {
		TilesFixture::SetUp();
		map = memnew(TileMap);
	}
	void TearDown() override {
		memdelete(map);
		TilesFixture::TearDown();
	}
	// Returns whether the property took the value, not whether the value was stored: the refused
	// format below still answers true.
	bool set(TileMap *p_map, const char *p_name, const Variant &p_value) {
		bool valid = false;
		p_map->set(p_name, p_value, &valid);
		return valid;
	}
};

// Each cell encodes to its three integers and decodes back, at the limits
// of every field; a negative id keeps out of the flag bits.
TEST_F(TileMapStoredTest, RecordsRoundTripAtTheirLimits) {
	struct Case {
		StoredCell cell;
		std::vector<int> record;
	};
	// The first integer is y * 65536 plus the low 16 bits of x: (1, 2) gives 131073, and (-1, -1)
	// gives -1. The second keeps the id in its low 29 bits with flip x, flip y and transpose in
	// bits 29, 30 and 31, so 5 with flip x is 536870912 + 5. The third packs the subtile
	// coordinate like the first: (3, 4) gives 262147. Id -2 without flags is cut to 0x1FFFFFFE and
	// has to be sign-extended when read.
	const Case cases[] = {
		{ { 1, 2, 5, true, false, false, Vector2(3, 4) }, { 131073, 536870917, 262147 } },
		{ { -1, -1, 0, false, false, false, Vector2() }, { -1, 0, 0 } },
		{ { 0, -1, 7, false, false, true, Vector2(-1, 0) }, { -65536, -2147483641, 65535 } },
		{ { -2, 3, 12, true, true, true, Vector2(0, -2) }, { 262142, -536870900, -131072 } },
		{ { 32767, -32768, 8388607, false, false, false, Vector2(32767, -32768) }, { -2147450881, 8388607, -2147450881 } },
		{ { -32768, 32767, -8388608, true, true, true, Vector2(-32768, 32767) }, { 2147450880, -8388608, 2147450880 } },
		{ { 5, 5, -2, false, false, false, Vector2() }, { 327685, 0x1FFFFFFE, 0 } },
	};
	for (const Case &c : cases) {
		map->clear();
		map->set_cell(c.cell.x, c.cell.y, c.cell.id, c.cell.flip_x, c.cell.flip_y, c.cell.transpose, c.cell.coord);
		EXPECT_EQ(as_vector(map->get("tile_data")), c.record) << c.cell.x << "," << c.cell.y;
		TileMap *back = memnew(TileMap);
		// The format goes in before the cells because it decides how many integers make up a
		// record.
		ASSERT_TRUE(set(back, "format", 1));
		ASSERT_TRUE(set(back, "tile_data", ints({ c.record[0], c.record[1], c.record[2] })));
		expect_cell(back, c.cell);
		EXPECT_EQ(back->get_used_cells().size(), 1);
		memdelete(back);
	}
}

TEST_F(TileMapStoredTest, TheFormatNamesTheRecordLength) {
	// A new node reports the format it writes, whatever it holds.
	EXPECT_EQ(map->get("format"), Variant(1));
	struct Case {
		const char *name;
		Variant format;
		PoolVector<int> data;
		std::vector<StoredCell> cells;
	};
	// Formats 0 and -1 read pairs, 1 reads triples. In a pair, 65535 unpacks to x = -1, y = 0, and
	// the subtile coordinate stays (0, 0). In the third case both records name cell (0, 0), so id
	// 6 and coordinate 65537, that is (1, 1), replace id 5. In the last, the two integers after
	// the first triple make no record.
	const Case cases[] = {
		{ "pairs", 0, ints({ 65535, 5 }), { { -1, 0, 5, false, false, false, Vector2() } } },
		{ "negative: pairs", -1, ints({ 65535, 5, 2, 1 }), { { -1, 0, 5, false, false, false, Vector2() }, { 2, 0, 1, false, false, false, Vector2() } } },
		{ "triples, the later record wins", 1, ints({ 0, 5, 0, 0, 6, 65537 }), { { 0, 0, 6, false, false, false, Vector2(1, 1) } } },
		{ "a short trailing record is left out", 1, ints({ 0, 5, 0, 1, 7 }), { { 0, 0, 5, false, false, false, Vector2() } } },
	};
	for (const Case &c : cases) {
		TileMap *m = memnew(TileMap);
		// A cell the data does not name: the count below comes out right only if writing tile_data
		// replaces the old cells instead of adding to them.
		m->set_cell(9, 9, 1);
		ASSERT_TRUE(set(m, "format", c.format)) << c.name;
		ASSERT_TRUE(set(m, "tile_data", c.data)) << c.name;
		EXPECT_EQ(m->get_used_cells().size(), int(c.cells.size())) << c.name;
		for (const StoredCell &cell : c.cells) {
			expect_cell(m, cell);
		}
		memdelete(m);
	}

	// A format past the known ones refuses the cells and keeps the map;
	// values of the wrong type are not taken.
	map->set_cell(9, 9, 1);
	set(map, "format", 2);
	// The write counts as taken although the cells are refused, so the reported error and the
	// surviving cell are what show the refusal.
	EXPECT_TRUE(set(map, "tile_data", ints({ 0, 5, 0 })));
	EXPECT_EQ(errors.last(), "Condition \"format > FORMAT_2\" is true.");
	EXPECT_EQ(map->get_cell(9, 9), 1);
	EXPECT_FALSE(set(map, "format", 1.0));
	EXPECT_FALSE(set(map, "tile_data", 12));
	set(map, "format", 1);
	Array plain;
	plain.push_back(0);
	plain.push_back(3.7);
	plain.push_back(0);
	EXPECT_TRUE(set(map, "tile_data", plain));
	EXPECT_EQ(map->get_cell(0, 0), 3);
	EXPECT_EQ(map->get_cell(9, 9), TileMap::INVALID_CELL);
}

TEST_F(TileMapStoredTest, UsedCellsAndRectangle) {
	EXPECT_EQ(as_vector(map->get("tile_data")).size(), 0u);
	EXPECT_EQ(map->get_used_rect(), Rect2());
	map->set_cell(3, -2, 1);
	EXPECT_EQ(map->get_used_rect(), Rect2(3, -2, 1, 1));
	map->clear();
	map->set_cell(0, 0, 1);
	map->set_cell(2, -1, 4);
	// Both end cells count: x runs from 0 to 2 and y from -1 to 0, which gives a size of 3 by 2 at
	// (0, -1).
	EXPECT_EQ(map->get_used_rect(), Rect2(0, -1, 3, 2));
	const Array used = map->get_used_cells();
	ASSERT_EQ(used.size(), 2);
	// Cells come in order of y before x, so row -1 precedes row 0 although its x is larger and it
	// was set later.
	EXPECT_EQ(used[0], Variant(Vector2(2, -1)));
	EXPECT_EQ(used[1], Variant(Vector2(0, 0)));
	EXPECT_EQ(as_vector(map->get("tile_data"))[0], int(0xFFFF0002u));
	EXPECT_EQ(map->get_used_cells_by_id(4).size(), 1);
	EXPECT_EQ(map->get_used_cells_by_id(5).size(), 0);
	// Writing INVALID_CELL removes the cell, and the rectangle shrinks to the one left rather than
	// keeping its old extent.
	map->set_cell(2, -1, TileMap::INVALID_CELL);
	EXPECT_EQ(map->get_used_rect(), Rect2(0, 0, 1, 1));
}

TEST_F(TileMapStoredTest, RepairAndTheDictionaryForm) {
	map->fix_invalid_tiles();
	EXPECT_EQ(errors.last(), "Condition \"tile_set.is_null()\" is true.");
	map->set_tileset(tile_set_of({ 0, 3 }));
	for (int id : { 0, 3, 9, -4 }) {
		map->set_cell(id, id, id);
	}
	map->fix_invalid_tiles();
	EXPECT_EQ(map->get_used_cells().size(), 2);
	EXPECT_EQ(map->get_cell(9, 9), TileMap::INVALID_CELL);

	Dictionary d;
	d["id"] = 3;
	// The two flips use unlike keys, "flip_h" for x and "flip_y" for y; the two calls below set
	// one at a time to tell them apart.
	d["flip_h"] = true;
	d["flip_y"] = false;
	d["transpose"] = false;
	d["auto_coord"] = Vector2(2, 1);
	Array args;
	args.push_back(Vector2(7, 8));
	args.push_back(d);
	map->callv("_set_celld", args);
	expect_cell(map, { 7, 8, 3, true, false, false, Vector2(2, 1) });
	// args holds a reference to this dictionary, so changing it here changes what the second call
	// receives.
	d["flip_h"] = false;
	d["flip_y"] = true;
	map->callv("_set_celld", args);
	expect_cell(map, { 7, 8, 3, false, true, false, Vector2(2, 1) });
}

// After the base classes and the "TileMap" category: the registered
// properties with their groups, then the two stored ones.
TEST_F(TileMapStoredTest, PropertyListOrder) {
	List<PropertyInfo> props;
	map->get_property_list(&props);
	std::vector<std::string> names;
	// True only while inside the "TileMap" category: each category entry switches it, which leaves
	// out the properties of the base classes.
	bool own = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage == PROPERTY_USAGE_CATEGORY) {
			own = E->get().name == "TileMap";
		} else if (own && E->get().name != "script") {
			names.push_back(E->get().name.utf8().get_data());
			if (E->get().name == "tile_data") {
				EXPECT_EQ(E->get().usage, 1048581u);
				EXPECT_EQ(E->get().type, Variant::OBJECT);
			}
		}
	}
	// The order and the full set are both pinned, so a property added to TileMap has to be added
	// here. "Cell", "Collision" and "Occluder" are group entries, which are not categories and so
	// are collected too.
	const std::vector<std::string> expected = { "mode", "tile_set", "Cell", "cell_size", "cell_quadrant_size", "cell_custom_transform",
		"cell_half_offset", "cell_tile_origin", "cell_y_sort", "compatibility_mode", "centered_textures", "cell_clip_uv",
		"Collision", "collision_use_parent", "collision_use_kinematic", "collision_friction", "collision_bounce",
		"collision_layer", "collision_mask", "Occluder", "occluder_light_mask", "format", "tile_data" };
	EXPECT_EQ(names, expected);
}

// A scene with a tile map and its tile set, through the text and the
// binary scene formats.
TEST_F(TileMapStoredTest, ScenesKeepTheirCells) {
	Node2D *level = memnew(Node2D);
	level->set_name("Level");
	TileMap *tiles = memnew(TileMap);
	tiles->set_name("Tiles");
	Ref<TileSet> ts = tile_set_of({ 0, 3 });
	ts->tile_set_texture(0, Ref<Texture>());
	ts->tile_set_texture(3, Ref<Texture>());
	ts->tile_set_name(3, "wall");
	tiles->set_tileset(ts);
	tiles->set_cell_size(Size2(16, 16));
	const StoredCell cells[] = {
		{ 1, 2, 3, true, false, false, Vector2(3, 4) },
		{ -32768, 32767, 0, false, true, true, Vector2(-1, -32768) },
		{ 40, -7, 3, false, false, false, Vector2() },
	};
	for (const StoredCell &c : cells) {
		tiles->set_cell(c.x, c.y, c.id, c.flip_x, c.flip_y, c.transpose, c.coord);
	}
	level->add_child(tiles);
	// Packing keeps a child only when its owner leads to the packed root, and the owner has to be
	// an ancestor, hence add_child first.
	tiles->set_owner(level);
	Ref<PackedScene> scene;
	scene.instance();
	ASSERT_EQ(scene->pack(level), OK);
	memdelete(level);

	for (const char *path : { "res://level.tscn", "res://level.scn" }) {
		ASSERT_EQ(ResourceSaver::save(path, scene), OK) << path;
		const Ref<PackedScene> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << path;
		Node *copy = back->instance();
		ASSERT_TRUE(copy) << path;
		TileMap *map_back = Object::cast_to<TileMap>(copy->get_node(NodePath("Tiles")));
		ASSERT_TRUE(map_back) << path;
		EXPECT_EQ(map_back->get_used_cells().size(), 3) << path;
		for (const StoredCell &c : cells) {
			expect_cell(map_back, c);
		}
		EXPECT_EQ(map_back->get_cell_size(), Size2(16, 16));
		ASSERT_TRUE(map_back->get_tileset().is_valid()) << path;
		EXPECT_EQ(map_back->get_tileset()->tile_get_name(3), "wall");
		memdelete(copy);
	}
	// Only the text file is searched. The tile set is embedded in the scene, which is why its
	// "3/name" key appears there.
	const std::string text = dir.read("level.tscn");
	EXPECT_NE(text.find("format = 1\n"), std::string::npos) << text;
	EXPECT_NE(text.find("tile_data = PoolIntArray( "), std::string::npos) << text;
	EXPECT_NE(text.find("3/name = \"wall\""), std::string::npos) << text;
}

} // namespace

} // namespace QV_TEST_UNIT
