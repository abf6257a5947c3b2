// TileSet's stored form: keys "<id>/<field>", the tile a written key makes,
// the listing per tile mode, the value layouts of the array keys and of the
// shape list, and round trips through the listing and both resource formats.

#include "scene/navigation_2d/navigation_polygon.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "scene/resources/texture_image.h"
#include "scene/tiles/tile_set.h"
#include "tests/scene/tiles/tiles_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class TileSetStoredTest : public TilesFixture {
protected:
	Ref<TileSet> ts;

	void SetUp() override {
		TilesFixture::SetUp();
		ts.instance();
	}
	void TearDown() override {
		ts.unref();
		TilesFixture::TearDown();
	}
	// Returns the valid flag, which says whether the key was handled; a handled key may still name
	// no known field, as "9/autotile/colour" shows below.
	bool set(const char *p_key, const Variant &p_value) {
		bool valid = false;
		ts->set(p_key, p_value, &valid);
		return valid;
	}
	// The stored entries of the set (its own, after the class category).
	std::vector<PropertyInfo> listing(const Ref<TileSet> &p_set) const {
		List<PropertyInfo> props;
		p_set->get_property_list(&props);
		std::vector<PropertyInfo> out;
		bool own = false;
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().usage == PROPERTY_USAGE_CATEGORY) {
				own = E->get().name == "TileSet";
			} else if (own && E->get().name != "script") {
				out.push_back(E->get());
			}
		}
		return out;
	}
};

Array array_of(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

TEST_F(TileSetStoredTest, KeysNameATileAndAField) {
	struct Case {
		const char *key;
		bool handled;
		int tile; // made by the write; INT32_MIN for none
	};
	// The text before the first slash is the tile id, and the tile is made before the field is
	// looked up: "8/colour" fails yet leaves tile 8 behind. An unknown field under "autotile/"
	// still counts as handled. Text that is no number reads as id 0, and a key without a slash
	// makes nothing.
	const Case cases[] = {
		{ "7/name", true, 7 },
		{ "8/colour", false, 8 },
		{ "9/autotile/colour", true, 9 },
		{ "name", false, INT32_MIN },
		{ "/name", true, 0 },
		{ "x/name", true, 0 },
		{ "-3/name", true, -3 },
	};
	for (const Case &c : cases) {
		ts->clear();
		EXPECT_EQ(set(c.key, "a"), c.handled) << c.key;
		EXPECT_EQ(ts->call("get_tiles_ids"), Variant(c.tile == INT32_MIN ? Array() : array_of({ c.tile }))) << c.key;
	}
	EXPECT_EQ(ts->tile_get_name(-3), "a");

	errors.clear();
	bool valid = true;
	// Reading does not make the tile, unlike writing. A missing tile is reported, while the key
	// without a slash below fails silently.
	ts->get("5/name", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(errors.last(), "Condition \"!tile_map.has(id)\" is true. Returned: false");
	errors.clear();
	ts->get("name", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(errors.count(), 0u);

	// An older file's flag turns a tile into an auto tile; false leaves it.
	EXPECT_TRUE(set("-3/is_autotile", false));
	EXPECT_EQ(ts->tile_get_tile_mode(-3), TileSet::SINGLE_TILE);
	EXPECT_TRUE(set("-3/is_autotile", true));
	EXPECT_EQ(ts->tile_get_tile_mode(-3), TileSet::AUTO_TILE);
	ts->get("-3/is_autotile", &valid);
	EXPECT_FALSE(valid);
}

TEST_F(TileSetStoredTest, ListingPerTileMode) {
	ts->create_tile(5);
	ts->create_tile(-3);
	ts->tile_set_tile_mode(-3, TileSet::AUTO_TILE);
	ts->create_tile(9);
	ts->tile_set_tile_mode(9, TileSet::ATLAS_TILE);
	ts->create_tile(10);
	ts->tile_set_tile_mode(10, TileSet::TileMode(7)); // lists as a single tile
	const std::vector<PropertyInfo> props = listing(ts);
	// Tiles are listed by ascending id: -3, 5, 9, 10. A single tile has 19 keys. An auto tile adds
	// nine under "autotile/" for 28, and an atlas tile leaves out the bitmask mode and flags for
	// 26.
	ASSERT_EQ(props.size(), 28u + 19u + 26u + 19u);
	const char *auto_names[] = { "name", "texture", "normal_map", "tex_offset", "material", "modulate", "region", "tile_mode",
		"autotile/bitmask_mode", "autotile/bitmask_flags", "autotile/icon_coordinate", "autotile/tile_size", "autotile/spacing",
		"autotile/occluder_map", "autotile/navpoly_map", "autotile/priority_map", "autotile/z_index_map",
		"occluder_offset", "occluder", "navigation_offset", "navigation", "shape_offset", "shape_transform", "shape",
		"shape_one_way", "shape_one_way_margin", "shapes", "z_index" };
	for (int i = 0; i < 28; i++) {
		EXPECT_EQ(props[i].name, String("-3/") + auto_names[i]);
		EXPECT_EQ(props[i].usage, String(auto_names[i]).begins_with("autotile/") ? 1048581u : 5u) << auto_names[i];
	}
	EXPECT_EQ(props[27].hint_string, "-4096,4096,1");
	EXPECT_EQ(props[7].hint_string, "SINGLE_TILE,AUTO_TILE,ATLAS_TILE");
	EXPECT_EQ(props[28].name, "5/name");
	// Tile 9 starts at 28 + 19. Its ninth key follows the eight common ones and is already the
	// icon coordinate, as the two bitmask keys are absent.
	EXPECT_EQ(props[28 + 19 + 8].name, "9/autotile/icon_coordinate");
	EXPECT_EQ(props[28 + 19 + 26].name, "10/name");
}

TEST_F(TileSetStoredTest, ArrayKeysAndTheirLayouts) {
	ts->create_tile(0);
	// A coordinate sets the place and the integers after it go there, so 7 overwrites 5.
	Array flags = array_of({ Vector2(1, 0), 5, 7 });
	EXPECT_TRUE(set("0/autotile/bitmask_flags", flags));
	// Arrays are shared on copy, so this shows that the setter did not eat up the caller's array
	// while reading it.
	EXPECT_EQ(flags.size(), 3);
	EXPECT_EQ(ts->get("0/autotile/bitmask_flags"), Variant(array_of({ Vector2(1, 0), 7 })));
	set("0/autotile/bitmask_flags", array_of({ 3 }));
	// An integer with no coordinate before it goes to (0, 0).
	EXPECT_EQ(ts->autotile_get_bitmask(0, Vector2()), 3u);
	set("0/autotile/bitmask_flags", array_of({ Vector2(1, 2), 1, Vector2(0, 5), 2, Vector2(1, 0), 4, Vector2(3, 3), 0 }));
	// Reading back sorts by x and then y and leaves out (3, 3), whose flags are 0. The 3 stored at
	// (0, 0) above is gone too, so a write replaces the whole map.
	EXPECT_EQ(ts->get("0/autotile/bitmask_flags"), Variant(array_of({ Vector2(0, 5), 2, Vector2(1, 0), 4, Vector2(1, 2), 1 })));
	set("0/autotile/bitmask_flags", 12);
	// A value that is no array counts as an empty one and wipes the map.
	EXPECT_EQ(ts->get("0/autotile/bitmask_flags"), Variant(Array()));

	struct Case {
		const char *key;
		Array written;
		Array read;
	};
	// An element holds x, y and the value, which is cut toward zero: 2.9 gives 2 and -2.5 gives
	// -2. Entries equal to the default, priority 1 or z index 0, are not listed, and the Vector2
	// is skipped as the wrong type.
	const Case cases[] = {
		{ "0/autotile/priority_map", array_of({ Vector3(1, 2, 1) }), Array() },
		{ "0/autotile/priority_map", array_of({ Vector3(1, 2, 2.9), Vector2(4, 4) }), array_of({ Vector3(1, 2, 2) }) },
		{ "0/autotile/z_index_map", array_of({ Vector3(0, 0, -2.5), Vector3(1, 1, 0) }), array_of({ Vector3(0, 0, -2) }) },
	};
	for (const Case &c : cases) {
		set(c.key, c.written);
		EXPECT_EQ(ts->get(c.key), Variant(c.read)) << c.key;
	}
	EXPECT_EQ(ts->autotile_get_subtile_priority(0, Vector2(1, 2)), 2);
	EXPECT_EQ(ts->autotile_get_z_index(0, Vector2(0, 0)), -2);
}

TEST_F(TileSetStoredTest, SingleShapeKeysAndTheShapeList) {
	Ref<RectangleShape2D> s1;
	s1.instance();
	Ref<RectangleShape2D> s2;
	s2.instance();
	// Without shapes a key sets up shape 0.
	ts->create_tile(0);
	// With no shape there is no margin to read, hence 0 and not the 1 of a fresh shape.
	EXPECT_EQ(ts->get("0/shape_one_way_margin"), Variant(0.0));
	set("0/shape_offset", Vector2(4, 2));
	ASSERT_EQ(ts->tile_get_shape_count(0), 1);
	EXPECT_TRUE(ts->tile_get_shape(0, 0).is_null());
	EXPECT_EQ(ts->tile_get_shape_transform(0, 0), Transform2D(0, Vector2(4, 2)));
	// With shapes it goes to every one.
	ts->create_tile(1);
	for (int i = 0; i < 3; i++) {
		ts->tile_add_shape(1, s1, Transform2D(0.5, Vector2(i, 0)));
	}
	set("1/shape_offset", Vector2(7, 7));
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(ts->tile_get_shape_offset(1, i), Vector2(7, 7));
	}

	// Bare shapes take shape 0's transform and one-way flag.
	const Transform2D t(0.3, Vector2(1, 2));
	// Shape 0 is the template for the list written next: its transform and flag are carried over
	// before the old list is gone. The margin is not inherited and starts at 1.
	ts->tile_set_shape_transform(0, 0, t);
	ts->tile_set_shape_one_way(0, 0, true);
	set("0/shapes", array_of({ s1, s2 }));
	ASSERT_EQ(ts->tile_get_shape_count(0), 2);
	EXPECT_EQ(ts->tile_get_shape_transform(0, 1), t);
	EXPECT_TRUE(ts->tile_get_shape_one_way(0, 1));
	EXPECT_EQ(ts->tile_get_shape_one_way_margin(0, 1), 1.0f);

	struct Case {
		Dictionary d;
		Transform2D transform;
		bool one_way;
		float margin;
	};
	auto dict = [&](std::initializer_list<std::pair<const char *, Variant>> p_entries) {
		Dictionary d;
		d["shape"] = s1;
		for (const auto &e : p_entries) {
			d[e.first] = e.second;
		}
		return d;
	};
	// What a dictionary leaves out comes from shape 0, except the margin, which falls back to 1.
	// An offset alone gives a plain translation and drops the rotation of t; with both,
	// "shape_transform" beats "shape_offset". A margin given as the string "3" is ignored, while
	// the integer 3 is taken as 3.0.
	const Case cases[] = {
		{ dict({ { "shape_offset", Vector2(4, 2) } }), Transform2D(0, Vector2(4, 2)), true, 1.0f },
		{ dict({ { "shape_offset", Vector2(4, 2) }, { "shape_transform", Transform2D(0, Vector2(9, 9)) } }), Transform2D(0, Vector2(9, 9)), true, 1.0f },
		{ dict({ { "one_way_margin", 3 }, { "one_way", false } }), t, false, 3.0f },
		{ dict({ { "one_way_margin", "3" }, { "one_way", 1 } }), t, true, 1.0f },
	};
	for (const Case &c : cases) {
		// The write below replaces shape 0, so its transform and flag are put back for each case.
		// The margin is left alone: the last case would see the 3 of the one before if margins
		// were inherited.
		ts->tile_set_shape_transform(0, 0, t);
		ts->tile_set_shape_one_way(0, 0, true);
		set("0/shapes", array_of({ c.d }));
		ASSERT_EQ(ts->tile_get_shape_count(0), 1);
		EXPECT_EQ(ts->tile_get_shape_transform(0, 0), c.transform);
		EXPECT_EQ(ts->tile_get_shape_one_way(0, 0), c.one_way);
		EXPECT_EQ(ts->tile_get_shape_one_way_margin(0, 0), c.margin);
	}

	// Elements of no use are dropped; only other kinds are reported.
	watch(ts.ptr(), "changed");
	errors.clear();
	Dictionary no_shape;
	no_shape["one_way"] = true;
	// Of the three elements only the 5 is reported; the null object and the dictionary without a
	// shape are passed over in silence. The list that results is empty and still replaces the old
	// one, with a single signal.
	ts->callv("tile_set_shapes", array_of({ 0, array_of({ 5, Variant((Object *)nullptr), no_shape }) }));
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"true\" is true. Continuing.");
	EXPECT_EQ(ts->tile_get_shape_count(0), 0);
	EXPECT_EQ(emitted("changed"), 1u);
	// A long list is kept whole.
	Array many;
	for (int i = 0; i <= 1 << 16; i++) {
		many.push_back(s2);
	}
	ts->callv("tile_set_shapes", array_of({ 0, many }));
	EXPECT_EQ(ts->tile_get_shape_count(0), (1 << 16) + 1);
	ts->callv("tile_set_shapes", array_of({ 0, Array() }));

	// The array form lists the five keys in order.
	ts->tile_add_shape(0, s2, Transform2D(), true, Vector2(1, 3));
	const Array shapes = ts->callv("tile_get_shapes", array_of({ 0 }));
	ASSERT_EQ(shapes.size(), 1);
	const Dictionary d = shapes[0];
	EXPECT_EQ(Variant(d.keys()), Variant(array_of({ "shape", "shape_transform", "one_way", "one_way_margin", "autotile_coord" })));
	EXPECT_EQ(d["autotile_coord"], Variant(Vector2(1, 3)));
	EXPECT_EQ(ts->callv("tile_get_shapes", array_of({ 42 })), Variant(Array()));
	EXPECT_EQ(errors.last(), "Condition \"!tile_map.has(p_id)\" is true. Returned: Array()");
}

// A tile of every kind of content, read key by key in listing order and
// written into a fresh set, reads back the same; so does the set after a
// trip through each resource format.
TEST_F(TileSetStoredTest, ContentRoundTrips) {
	Ref<Image> img;
	img.instance();
	img->create(4, 4, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(img, 0);
	Ref<RectangleShape2D> box;
	box.instance();
	box->set_extents(Vector2(3, 4));
	Ref<NavigationPolygon> nav;
	nav.instance();
	nav->add_outline(PoolVector<Vector2>());
	Ref<OccluderPolygon2D> occ;
	occ.instance();

	ts->create_tile(-2);
	ts->tile_set_name(-2, "rock");
	ts->tile_set_texture(-2, tex);
	ts->tile_set_region(-2, Rect2(0, 0, 64, 32));
	ts->tile_set_modulate(-2, Color(1, 0.5, 0.25, 1));
	ts->tile_set_tile_mode(-2, TileSet::AUTO_TILE);
	ts->autotile_set_bitmask_mode(-2, TileSet::BITMASK_3X3_MINIMAL);
	ts->autotile_set_bitmask(-2, Vector2(1, 0), 0x1FF);
	ts->autotile_set_size(-2, Size2(32, 32));
	ts->autotile_set_spacing(-2, 2);
	ts->autotile_set_subtile_priority(-2, Vector2(1, 0), 4);
	ts->autotile_set_z_index(-2, Vector2(0, 0), -7);
	ts->autotile_set_light_occluder(-2, occ, Vector2(1, 0));
	ts->autotile_set_navigation_polygon(-2, nav, Vector2(0, 0));
	// A quarter turn with its origin at (5, 6), so a loss of the rotation shows as well as a loss
	// of the offset.
	ts->tile_add_shape(-2, box, Transform2D(0, 1, -1, 0, 5, 6), true, Vector2(1, 0));
	ts->tile_set_shape_one_way_margin(-2, 0, 2.5);
	ts->tile_set_z_index(-2, 12);
	ts->create_tile(4);
	ts->tile_set_light_occluder(4, occ);
	ts->tile_set_occluder_offset(4, Vector2(1, 1));
	ts->tile_set_navigation_polygon(4, nav);
	ts->tile_set_navigation_polygon_offset(4, Vector2(2, 2));

	// Walks the listing of the first set and compares values by kind. A failed ASSERT leaves the
	// lambda alone, not the test.
	auto same = [&](const Ref<TileSet> &p_a, const Ref<TileSet> &p_b, const char *p_how) {
		const std::vector<PropertyInfo> props = listing(p_a);
		ASSERT_EQ(props.size(), listing(p_b).size()) << p_how;
		for (const PropertyInfo &p : props) {
			const Variant a = p_a->get(p.name);
			const Variant b = p_b->get(p.name);
			// Loading makes new objects, so identity cannot be compared; what counts is that both
			// sides have one or neither does.
			if (a.get_type() == Variant::OBJECT) {
				EXPECT_EQ(a.operator Object *() == nullptr, b.operator Object *() == nullptr) << p_how << " " << p.name.utf8().get_data();
			} else if (a.get_type() == Variant::ARRAY && p.name.ends_with("/shapes")) {
				ASSERT_EQ(Array(a).size(), Array(b).size()) << p_how;
				if (Array(a).size() == 0) {
					continue;
				}
				const Dictionary da = Array(a)[0];
				const Dictionary db = Array(b)[0];
				EXPECT_EQ(da["shape_transform"], db["shape_transform"]) << p_how;
				EXPECT_EQ(da["one_way_margin"], db["one_way_margin"]) << p_how;
				EXPECT_EQ(da["autotile_coord"], db["autotile_coord"]) << p_how;
			} else if (a.get_type() != Variant::ARRAY || !p.name.ends_with("_map")) {
				EXPECT_EQ(a, b) << p_how << " " << p.name.utf8().get_data();
			}
		}
		// The "_map" arrays were left out of the loop, since two of them hold objects. Their
		// content is checked here through the getters.
		EXPECT_EQ(p_b->autotile_get_z_index(-2, Vector2()), -7) << p_how;
		EXPECT_EQ(p_b->autotile_get_subtile_priority(-2, Vector2(1, 0)), 4) << p_how;
		EXPECT_TRUE(p_b->autotile_get_light_occluder(-2, Vector2(1, 0)).is_valid()) << p_how;
		EXPECT_TRUE(p_b->autotile_get_navigation_polygon(-2, Vector2(0, 0)).is_valid()) << p_how;
		EXPECT_EQ(p_b->tile_get_shape(-2, 0).is_valid(), true) << p_how;
	};

	Ref<TileSet> copy;
	copy.instance();
	for (const PropertyInfo &p : listing(ts)) {
		// No create_tile is needed, as the first key written makes the tile. The order matters for
		// shapes: the single-shape keys come before "shapes", so the entry they set up on tile 4
		// is replaced by its empty list.
		copy->set(p.name, ts->get(p.name));
	}
	same(ts, copy, "listing");

	for (const char *path : { "res://tiles.tres", "res://tiles.res" }) {
		ASSERT_EQ(ResourceSaver::save(path, ts), OK) << path;
		const Ref<TileSet> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << path;
		same(ts, back, path);
		EXPECT_EQ(back->tile_get_name(-2), "rock");
		EXPECT_EQ(back->tile_get_shape_transform(-2, 0), Transform2D(0, 1, -1, 0, 5, 6));
	}
}

} // namespace

} // namespace QV_TEST_UNIT
