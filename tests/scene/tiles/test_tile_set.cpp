// TileSet: the id table, which edits announce "changed", shape lists that
// grow to the index a setter names, the convex pieces of concave polygon
// shapes, the refusals for missing ids, and the subtile data with the
// choice of a subtile by bitmask and by priority.

#include "core/math/math_funcs.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "scene/tiles/tile_set.h"
#include "tests/scene/tiles/tiles_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

class TileSetTest : public TilesFixture {
protected:
	Ref<TileSet> ts;

	void SetUp() override {
		TilesFixture::SetUp();
		ts.instance();
		watch(ts.ptr(), "changed");
	}
	void TearDown() override {
		ts.unref();
		TilesFixture::TearDown();
	}
	size_t changes() const { return emitted("changed"); }
};

// Takes the corners in outline order without repeating the first. They are kept as given, so a
// concave outline stays concave.
Ref<ConvexPolygonShape2D> polygon_shape(std::initializer_list<Vector2> p_points) {
	Ref<ConvexPolygonShape2D> s;
	s.instance();
	Vector<Vector2> points;
	for (const Vector2 &p : p_points) {
		points.push_back(p);
	}
	s->set_points(points);
	return s;
}

TEST_F(TileSetTest, IdsNamesAndTheTileTable) {
	EXPECT_EQ(ts->get_last_unused_tile_id(), 0);
	ts->create_tile(7);
	ts->create_tile(3);
	// One above the highest id, 7, not the first gap; on an empty set it is 0.
	EXPECT_EQ(ts->get_last_unused_tile_id(), 8);
	ts->tile_set_name(7, "grass");
	ts->create_tile(-5);
	ts->tile_set_name(-5, "grass");
	// Both tiles carry the name. The search goes up by id, so -5 wins although 7 was named first.
	EXPECT_EQ(ts->find_tile_by_name("grass"), -5);
	EXPECT_EQ(ts->find_tile_by_name(""), 3);
	EXPECT_EQ(ts->find_tile_by_name("sand"), -1);
	Array ids;
	ids.push_back(-5);
	ids.push_back(3);
	ids.push_back(7);
	EXPECT_EQ(ts->call("get_tiles_ids"), Variant(ids));

	scene_log().clear();
	// This rename is the one edit counted by the first check of changes(): the second
	// create_tile(7) and the removal of 9 are refused, and neither announces anything.
	ts->tile_set_name(7, "other");
	ts->create_tile(7);
	EXPECT_EQ(errors.last(), "Condition \"tile_map.has(p_id)\" is true.");
	EXPECT_EQ(ts->tile_get_name(7), "other");
	ts->remove_tile(9);
	EXPECT_EQ(errors.last(), "Condition \"!tile_map.has(p_id)\" is true.");
	EXPECT_EQ(changes(), 1u);
	ts->remove_tile(3);
	ts->remove_tile(7);
	// Still the highest id plus one when that is negative: -5 is left, which gives -4.
	EXPECT_EQ(ts->get_last_unused_tile_id(), -4);
	// Two removals bring the count to 3 and two clears to 5, so clearing a set that is already
	// empty announces itself too.
	ts->clear();
	ts->clear();
	EXPECT_EQ(changes(), 5u);
	EXPECT_EQ(ts->get_last_unused_tile_id(), 0);
}

// Which edits raise "changed": every refusal and five stores do not.
TEST_F(TileSetTest, ChangedFollowsTheStoresThatAnnounceIt) {
	ts->create_tile(1);
	Ref<SizedTexture> tex = texture(4, 4);
	ts->tile_set_texture(1, tex);
	struct Case {
		const char *name;
		std::function<void(TileSet *)> edit;
		bool changed;
	};
	// The tile set is shared by the cases, so earlier edits are still in place for later ones.
	// Setting the same texture announces again, as an equal value is not filtered out. Occluders,
	// navigation, added shapes, subtile size, bitmasks and priorities are stored silently, and
	// code that listens to "changed" will not hear of them.
	const Case cases[] = {
		{ "the same texture", [&](TileSet *t) { t->tile_set_texture(1, tex); }, true },
		{ "region", [](TileSet *t) { t->tile_set_region(1, Rect2(0, 0, 2, 2)); }, true },
		{ "z index", [](TileSet *t) { t->tile_set_z_index(1, 3); }, true },
		{ "shape transform", [](TileSet *t) { t->tile_set_shape_transform(1, 0, Transform2D()); }, true },
		{ "added shape", [](TileSet *t) { t->tile_add_shape(1, Ref<Shape2D>(), Transform2D()); }, false },
		{ "occluder", [](TileSet *t) { t->tile_set_light_occluder(1, Ref<OccluderPolygon2D>(memnew(OccluderPolygon2D))); }, false },
		{ "occluder offset", [](TileSet *t) { t->tile_set_occluder_offset(1, Vector2(1, 1)); }, false },
		{ "navigation polygon", [](TileSet *t) { t->tile_set_navigation_polygon(1, Ref<NavigationPolygon>(memnew(NavigationPolygon))); }, false },
		{ "navigation offset", [](TileSet *t) { t->tile_set_navigation_polygon_offset(1, Vector2(1, 1)); }, false },
		{ "subtile size", [](TileSet *t) { t->autotile_set_size(1, Size2(8, 8)); }, false },
		{ "bitmask", [](TileSet *t) { t->autotile_set_bitmask(1, Vector2(), 16); }, false },
		{ "priority", [](TileSet *t) { t->autotile_set_subtile_priority(1, Vector2(), 2); }, false },
		{ "spacing", [](TileSet *t) { t->autotile_set_spacing(1, 2); }, true },
		{ "subtile z index", [](TileSet *t) { t->autotile_set_z_index(1, Vector2(), 0); }, true },
		{ "bitmask mode", [](TileSet *t) { t->autotile_set_bitmask_mode(1, TileSet::BITMASK_3X3); }, true },
		{ "refused: missing tile", [](TileSet *t) { t->tile_set_modulate(2, Color()); }, false },
		{ "refused: negative shape", [](TileSet *t) { t->tile_set_shape(1, -1, Ref<Shape2D>()); }, false },
		{ "refused: spacing", [](TileSet *t) { t->autotile_set_spacing(1, -1); }, false },
	};
	for (const Case &c : cases) {
		scene_log().clear();
		c.edit(ts.ptr());
		EXPECT_EQ(changes(), c.changed ? 1u : 0u) << c.name;
	}
}

TEST_F(TileSetTest, ShapeListsGrowToTheIndexNamed) {
	ts->create_tile(0);
	Ref<RectangleShape2D> box;
	box.instance();
	// Index 3 on an empty list makes four entries; the loop checks what fills the three before it:
	// no shape, the identity transform, not one-way, margin 1.
	ts->tile_set_shape(0, 3, box);
	ASSERT_EQ(ts->tile_get_shape_count(0), 4);
	for (int i = 0; i < 3; i++) {
		EXPECT_TRUE(ts->tile_get_shape(0, i).is_null());
		EXPECT_EQ(ts->tile_get_shape_transform(0, i), Transform2D());
		EXPECT_FALSE(ts->tile_get_shape_one_way(0, i));
		EXPECT_EQ(ts->tile_get_shape_one_way_margin(0, i), 1.0f);
	}
	EXPECT_EQ(ts->tile_get_shape(0, 3), box);
	// Past the end the getters answer defaults without a report.
	errors.clear();
	// Margin 0 here against 1 for a filler entry tells an absent shape from one that exists but
	// was never set.
	EXPECT_EQ(ts->tile_get_shape_one_way_margin(0, 9), 0.0f);
	EXPECT_TRUE(ts->tile_get_shape(0, 9).is_null());
	EXPECT_EQ(errors.count(), 0u);

	ts->create_tile(1);
	// The offset is kept as the origin of the shape's transform, so both getters see it.
	ts->tile_set_shape_offset(1, 2, Vector2(4, 5));
	ASSERT_EQ(ts->tile_get_shape_count(1), 3);
	EXPECT_EQ(ts->tile_get_shape_transform(1, 2), Transform2D(0, Vector2(4, 5)));
	EXPECT_EQ(ts->tile_get_shape_offset(1, 2), Vector2(4, 5));

	ts->tile_add_shape(1, box, Transform2D(0, Vector2(1, 1)));
	EXPECT_EQ(ts->tile_get_shape_count(1), 4);
	EXPECT_FALSE(ts->tile_get_shape_one_way(1, 3));
	EXPECT_EQ(ts->tile_get_shape_one_way_margin(1, 3), 1.0f);

	// Adding grows the list by one whatever its length.
	const int far = 1 << 16;
	errors.clear();
	ts->create_tile(2);
	for (int i = 0; i <= far; i++) {
		ts->tile_add_shape(2, box, Transform2D());
	}
	EXPECT_EQ(ts->tile_get_shape_count(2), far + 1);
	EXPECT_EQ(errors.count(), 0u);
}

// Every setter grows the list to a far index as to a near one; only the last
// index an int holds is refused, by the list itself, which cannot count
// past it.
TEST_F(TileSetTest, SettersGrowToFarIndicesButNotPastTheIntRange) {
	Ref<RectangleShape2D> box;
	box.instance();
	const Transform2D moved(0, Vector2(1, 2));
	// Each setter is paired with a check that reads its value back. The values differ from what
	// filler entries hold (null, identity, false, 1), so a list that grew without storing would
	// fail.
	const struct {
		const char *name;
		std::function<void(TileSet *, int)> set;
		std::function<bool(TileSet *, int)> stored;
	} setters[] = {
		{ "shape", [&](TileSet *t, int i) { t->tile_set_shape(0, i, box); }, [&](TileSet *t, int i) { return t->tile_get_shape(0, i) == box; } },
		{ "transform", [&](TileSet *t, int i) { t->tile_set_shape_transform(0, i, moved); }, [&](TileSet *t, int i) { return t->tile_get_shape_transform(0, i) == moved; } },
		{ "one way", [](TileSet *t, int i) { t->tile_set_shape_one_way(0, i, true); }, [](TileSet *t, int i) { return t->tile_get_shape_one_way(0, i); } },
		{ "margin", [](TileSet *t, int i) { t->tile_set_shape_one_way_margin(0, i, 3); }, [](TileSet *t, int i) { return t->tile_get_shape_one_way_margin(0, i) == 3.0f; } },
	};
	const int far = 1 << 16;
	for (const auto &s : setters) {
		ts->clear();
		ts->create_tile(0);
		errors.clear();
		s.set(ts.ptr(), far);
		EXPECT_EQ(errors.count(), 0u) << s.name << ": " << errors.last();
		EXPECT_EQ(ts->tile_get_shape_count(0), far + 1) << s.name;
		EXPECT_TRUE(s.stored(ts.ptr(), far)) << s.name;
		// The last index an int counts names a list too long for the list,
		// which refuses it itself.
		errors.clear();
		// Index 2147483647 needs one entry more than an int can count. The size reaches the list
		// as a negative number, and the resize refuses it with a single error.
		s.set(ts.ptr(), INT32_MAX);
		EXPECT_EQ(errors.count(), 1u) << s.name;
		EXPECT_EQ(errors.last(), "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER") << s.name;
		EXPECT_EQ(ts->tile_get_shape_count(0), far + 1) << s.name;
	}
	// Nothing is stored for an absent shape either, on a tile without shapes.
	ts->create_tile(3);
	errors.clear();
	ts->tile_set_shape(3, INT32_MAX, Ref<Shape2D>());
	EXPECT_EQ(errors.last(), "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ts->tile_get_shape_count(3), 0);
	// The offset setter reads the old transform before it writes a new one, so a missing tile is
	// reported twice; with the refusal above that makes three. The last message names the tile and
	// not the index, so the id is checked before the -1.
	ts->tile_set_shape_offset(9, -1, Vector2());
	EXPECT_EQ(errors.count(), 3u); // the getter's report, then the setter's
	EXPECT_EQ(errors.last(), "Condition \"!tile_map.has(p_id)\" is true.");
	EXPECT_EQ(ts->tile_get_shape_list(9).size(), 0);
}

TEST_F(TileSetTest, ConcavePolygonShapesCarryTheirConvexPieces) {
	ts->create_tile(0);
	Ref<ConvexPolygonShape2D> l = polygon_shape({ Vector2(0, 0), Vector2(20, 0), Vector2(20, 10), Vector2(10, 10), Vector2(10, 20), Vector2(0, 20) });
	ts->tile_set_shape(0, 0, l);
	ASSERT_TRUE(l->has_meta("decomposed"));
	// The pieces are kept as metadata on the shape itself, so another tile using the same shape
	// sees them too. Only a lower bound is checked, since the number of pieces depends on how the
	// outline is cut.
	const Array pieces = l->get_meta("decomposed");
	EXPECT_GE(pieces.size(), 2);
	for (int i = 0; i < pieces.size(); i++) {
		EXPECT_TRUE(Object::cast_to<ConvexPolygonShape2D>(pieces[i].operator Object *()));
	}

	// A convex polygon loses an entry it had; other shapes are left alone.
	Ref<ConvexPolygonShape2D> square = polygon_shape({ Vector2(0, 0), Vector2(4, 0), Vector2(4, 4), Vector2(0, 4) });
	// A leftover entry: setting the shape has to remove it, or the square would keep pieces of an
	// earlier outline.
	square->set_meta("decomposed", Array());
	ts->tile_set_shape(0, 1, square);
	EXPECT_FALSE(square->has_meta("decomposed"));
	Ref<RectangleShape2D> box;
	box.instance();
	box->set_meta("decomposed", 5);
	ts->tile_set_shape(0, 2, box);
	EXPECT_EQ(box->get_meta("decomposed"), Variant(5));

	Ref<ConvexPolygonShape2D> added = polygon_shape({ Vector2(0, 0), Vector2(20, 0), Vector2(20, 10), Vector2(10, 10), Vector2(10, 20), Vector2(0, 20) });
	ts->tile_add_shape(0, added, Transform2D());
	EXPECT_FALSE(added->has_meta("decomposed"));
}

// A missing id: each getter reports with its own default.
TEST_F(TileSetTest, GettersOfAMissingTileReportTheirDefaults) {
	// Results are wrapped in a Variant so that getters of unlike types fit one table; enums go
	// through int. The message repeats the default as it is written in the getter, so rewording
	// that expression changes it.
	struct Case {
		std::function<Variant(TileSet *)> get;
		Variant expected;
		const char *message;
	};
	// A missing tile answers z index 1, while an existing tile without an entry for the subtile
	// answers 0, as a later test shows. The two defaults are separate.
	const Case cases[] = {
		{ [](TileSet *t) { return Variant(t->tile_get_name(4)); }, String(), "Condition \"!tile_map.has(p_id)\" is true. Returned: String()" },
		{ [](TileSet *t) { return Variant(t->tile_get_modulate(4)); }, Color(1, 1, 1), "Condition \"!tile_map.has(p_id)\" is true. Returned: Color(1, 1, 1)" },
		{ [](TileSet *t) { return Variant(t->tile_get_region(4)); }, Rect2(), "Condition \"!tile_map.has(p_id)\" is true. Returned: Rect2()" },
		{ [](TileSet *t) { return Variant(int(t->tile_get_tile_mode(4))); }, 0, "Condition \"!tile_map.has(p_id)\" is true. Returned: SINGLE_TILE" },
		{ [](TileSet *t) { return Variant(t->tile_get_shape_count(4)); }, 0, "Condition \"!tile_map.has(p_id)\" is true. Returned: 0" },
		{ [](TileSet *t) { return Variant(t->autotile_get_size(4)); }, Vector2(), "Condition \"!tile_map.has(p_id)\" is true. Returned: Size2()" },
		{ [](TileSet *t) { return Variant(t->autotile_get_z_index(4, Vector2())); }, 1, "Condition \"!tile_map.has(p_id)\" is true. Returned: 1" },
		{ [](TileSet *t) { return Variant(t->autotile_get_subtile_priority(4, Vector2())); }, 1, "Condition \"!tile_map.has(p_id)\" is true. Returned: 1" },
		{ [](TileSet *t) { return Variant(int(t->autotile_get_bitmask_mode(4))); }, 0, "Condition \"!tile_map.has(p_id)\" is true. Returned: BITMASK_2X2" },
		{ [](TileSet *t) { return Variant(t->autotile_get_subtile_for_bitmask(4, 16, nullptr, Vector2())); }, Vector2(), "Condition \"!tile_map.has(p_id)\" is true. Returned: Vector2()" },
		{ [](TileSet *t) { return Variant(t->tile_get_shape_transform(4, 0)); }, Transform2D(), "Condition \"!tile_map.has(p_id)\" is true. Returned: Transform2D()" },
	};
	for (const Case &c : cases) {
		errors.clear();
		EXPECT_EQ(c.get(ts.ptr()), c.expected) << c.message;
		EXPECT_EQ(errors.last(), c.message);
	}
}

TEST_F(TileSetTest, RegionsAndSubtileDataKeepTheirRules) {
	ts->create_tile(0);
	// Each part is cut toward zero: 1.7 becomes 1, and -1.5 becomes -1 where rounding down would
	// give -2.
	ts->tile_set_region(0, Rect2(1.7, -1.5, 16.9, 8.2));
	EXPECT_EQ(ts->tile_get_region(0), Rect2(1, -1, 16, 8));

	ts->autotile_set_bitmask(0, Vector2(1, 1), 0x1FF);
	ts->autotile_set_bitmask(0, Vector2(1, 1), 0);
	errors.clear();
	EXPECT_EQ(ts->autotile_get_bitmask(0, Vector2(1, 1)), 0u);
	ts->autotile_set_subtile_priority(0, Vector2(1, 1), 3);
	// Zero is refused before anything is stored, so the 3 stays. Subtiles without an entry weigh
	// 1.
	ts->autotile_set_subtile_priority(0, Vector2(1, 1), 0);
	EXPECT_EQ(errors.last(), "Condition \"p_priority <= 0\" is true.");
	EXPECT_EQ(ts->autotile_get_subtile_priority(0, Vector2(1, 1)), 3);
	EXPECT_EQ(ts->autotile_get_subtile_priority(0, Vector2(2, 2)), 1);
	EXPECT_EQ(ts->autotile_get_z_index(0, Vector2(2, 2)), 0);
	ts->autotile_set_size(0, Size2(0, 4));
	EXPECT_EQ(errors.last(), "Condition \"p_size.x <= 0 || p_size.y <= 0\" is true.");
	EXPECT_EQ(ts->autotile_get_size(0), Size2(64, 64));
	// A null occluder or navigation polygon removes the subtile's entry.
	ts->autotile_set_light_occluder(0, Ref<OccluderPolygon2D>(memnew(OccluderPolygon2D)), Vector2(1, 0));
	ts->autotile_set_light_occluder(0, Ref<OccluderPolygon2D>(), Vector2(1, 0));
	EXPECT_TRUE(ts->autotile_get_light_occluder(0, Vector2(1, 0)).is_null());
	EXPECT_EQ(ts->get("0/autotile/occluder_map"), Variant(Array()));
}

// Whether a subtile's flags match a cell's bitmask: each case stores one
// subtile and asks for a cell; a miss gives the icon.
TEST_F(TileSetTest, SubtileFlagsMatchCellBitmasks) {
	struct Case {
		TileSet::BitmaskMode mode;
		uint32_t flags;
		uint16_t cell;
		bool match;
	};
	// In 3x3 mode, bits 16 and up mark neighbour bits that do not matter. 0x20010 is 0x10 plus bit
	// 1 shifted up by 16, so cells 16 and 18 (16 + 2) match, while 17 brings bit 0, which the
	// flags lack. In 2x2 mode only the corner bits are compared: 21 is 16 + 4 + 1 and matches 5
	// but not 4, which lacks bit 0, and flags of 16 match an empty cell.
	const Case cases[] = {
		{ TileSet::BITMASK_3X3, 0x20010, 16, true }, // top ignored
		{ TileSet::BITMASK_3X3, 0x20010, 18, true },
		{ TileSet::BITMASK_3X3, 0x20010, 17, false },
		{ TileSet::BITMASK_3X3_MINIMAL, 511, 511, true },
		{ TileSet::BITMASK_3X3_MINIMAL, 511, 510, false },
		{ TileSet::BITMASK_2X2, 21, 5, true }, // edges and centre ignored
		{ TileSet::BITMASK_2X2, 21, 4, false },
		{ TileSet::BITMASK_2X2, 16, 0, true },
	};
	ts->create_tile(0);
	// Lies away from the stored (2, 1) and from the zero vector, so a miss cannot be taken for a
	// match or for a plain default.
	ts->autotile_set_icon_coordinate(0, Vector2(9, 9));
	for (const Case &c : cases) {
		ts->autotile_clear_bitmask_map(0);
		ts->autotile_set_bitmask_mode(0, c.mode);
		ts->autotile_set_bitmask(0, Vector2(2, 1), c.flags);
		EXPECT_EQ(ts->autotile_get_subtile_for_bitmask(0, c.cell, nullptr, Vector2()), c.match ? Vector2(2, 1) : Vector2(9, 9))
				<< c.mode << " " << c.flags << " " << c.cell;
	}
}

// Several matches: one draw of the process-wide generator, modulo the sum
// of the priorities, walks the matches in coordinate order. Atlas tiles:
// a float draw over the weighted grid.
TEST_F(TileSetTest, RandomChoicesFollowThePriorities) {
	ts->create_tile(0);
	ts->tile_set_tile_mode(0, TileSet::AUTO_TILE);
	ts->autotile_set_bitmask_mode(0, TileSet::BITMASK_3X3);
	// Both subtiles match a cell of 16. Their priorities are 1, the default, and 3, so the sum is
	// 4: remainder 0 picks (0, 0) and remainders 1 to 3 pick (3, 0).
	ts->autotile_set_bitmask(0, Vector2(0, 0), 16);
	ts->autotile_set_bitmask(0, Vector2(3, 0), 16);
	ts->autotile_set_subtile_priority(0, Vector2(3, 0), 3);
	int picked_first = 0;
	for (uint64_t seed = 1; seed <= 16; seed++) {
		Math::seed(seed);
		// The copy is taken after seeding and before the call, so it yields the number the call
		// will draw without using it up.
		Pcg32Generator copy = Math::default_rand;
		const Vector2 expected = copy.randi() % 4 == 0 ? Vector2(0, 0) : Vector2(3, 0);
		picked_first += expected == Vector2(0, 0);
		EXPECT_EQ(ts->autotile_get_subtile_for_bitmask(0, 16, nullptr, Vector2()), expected) << seed;
	}
	// Guards the table itself: among the 16 seeds both outcomes must occur, or a function that
	// returned one fixed subtile could pass.
	EXPECT_GT(picked_first, 0);
	EXPECT_LT(picked_first, 16);

	// 128 x 64 in 64-pixel subtiles, (1, 0) weighing 2: (0, 0), (1, 0), (1, 0).
	ts->create_tile(1);
	ts->tile_set_tile_mode(1, TileSet::ATLAS_TILE);
	ts->tile_set_region(1, Rect2(0, 0, 128, 64));
	ts->autotile_set_subtile_priority(1, Vector2(1, 0), 2);
	for (uint64_t seed = 1; seed <= 16; seed++) {
		Math::seed(seed);
		Pcg32Generator copy = Math::default_rand;
		// The float draw from 0 to 3 is cut to index 0, 1 or 2; the last two both mean (1, 0), as
		// its weight of 2 enters it twice.
		const int index = int(copy.randf_range(0, 3));
		EXPECT_EQ(ts->atlastile_get_subtile_by_priority(1, nullptr, Vector2()), index == 0 ? Vector2(0, 0) : Vector2(1, 0)) << seed;
	}
	// A partial column counts; a grid of nothing gives the icon.
	ts->tile_set_region(1, Rect2(0, 0, 100, 64));
	// 100 / 64 is 1.56 and rounds up to two columns, so (1, 0) is still in the grid.
	ts->autotile_set_subtile_priority(1, Vector2(1, 0), 1);
	ts->autotile_set_subtile_priority(1, Vector2(7, 0), 50); // outside the grid: no weight
	// The draws are not seeded again, so the loop checks only that each pick lies in the grid; (7,
	// 0) would win most draws if its 50 counted.
	for (int i = 0; i < 8; i++) {
		const Vector2 c = ts->atlastile_get_subtile_by_priority(1, nullptr, Vector2());
		EXPECT_TRUE(c == Vector2(0, 0) || c == Vector2(1, 0)) << c.x;
	}
	ts->tile_set_region(1, Rect2());
	ts->autotile_set_icon_coordinate(1, Vector2(5, 5));
	EXPECT_EQ(ts->atlastile_get_subtile_by_priority(1, nullptr, Vector2()), Vector2(5, 5));
}

} // namespace

} // namespace QV_TEST_UNIT
