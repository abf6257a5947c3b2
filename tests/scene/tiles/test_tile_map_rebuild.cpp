// The quadrant rebuild as the servers see it: canvas items shared by runs
// of one material and z index, the rect each tile draws, draw order, the
// settings pushed into built items, collision shapes on the quadrant body
// (or the parent's), navigation polygons and light occluders.

#include "scene/2d/kinematic_body_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/navigation_2d/navigation_2d.h"
#include "scene/resources/material.h"
#include "scene/resources/polygon_shapes_2d.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "tests/scene/navigation_2d/navigation_fixture.h"
#include "tests/scene/tiles/tiles_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class TileMapRebuildTest : public TilesFixture {
protected:
	Ref<TileSet> ts;

	void SetUp() override {
		TilesFixture::SetUp();
		ts = tile_set_of({ 0, 1, 2 });
	}
	void TearDown() override {
		ts.unref();
		TilesFixture::TearDown();
	}
	TileMap *built(std::initializer_list<std::pair<Vector2, int>> p_cells, Node *p_parent = nullptr) {
		TileMap *map = map_in_tree(ts, p_parent);
		for (const auto &c : p_cells) {
			map->set_cellv(c.first, c.second);
		}
		map->update_dirty_quadrants();
		return map;
	}
	// The light occluders of the servers on the root's canvas.
	std::vector<RasterizerCanvas::LightOccluderInstance *> occluders() const {
		std::vector<RasterizerCanvas::LightOccluderInstance *> found;
		const RID canvas = root()->get_canvas();
		RedoruRezizeGlobals::canvas->canvas_light_occluder_owner.for_each([&](RasterizerCanvas::LightOccluderInstance *o) {
			if (o->canvas == canvas) {
				found.push_back(o);
			}
		});
		return found;
	}
	Ref<RectangleShape2D> box(const Vector2 &p_extents) const {
		Ref<RectangleShape2D> s;
		s.instance();
		s->set_extents(p_extents);
		return s;
	}
};

TEST_F(TileMapRebuildTest, ItemsAreSharedByRunsOfOneMaterialAndZIndex) {
	Ref<ShaderMaterial> a;
	a.instance();
	Ref<ShaderMaterial> b;
	b.instance();
	ts->tile_set_material(1, a);
	ts->tile_set_material(2, b);
	ts->create_tile(3);
	ts->tile_set_texture(3, ts->tile_get_texture(0));
	ts->tile_set_material(3, a);
	struct Case {
		std::vector<int> tiles; // along row 0
		size_t items;
	};
	const Case cases[] = {
		{ { 1, 3, 2 }, 2 }, // A, A, B (two tiles of one material share)
		{ { 1, 2, 1 }, 3 }, // A, B, A
		{ { 0, 0, 0 }, 1 },
	};
	for (const Case &c : cases) {
		TileMap *map = map_in_tree(ts);
		for (size_t i = 0; i < c.tiles.size(); i++) {
			map->set_cell(int(i), 0, c.tiles[i]);
		}
		map->update_dirty_quadrants();
		EXPECT_EQ(tile_items(map).size(), c.items) << c.tiles[1];
		memdelete(map);
	}

	// Subtile z indices add to the tile's.
	ts->tile_set_tile_mode(1, TileSet::AUTO_TILE);
	ts->tile_set_z_index(1, 2);
	ts->autotile_set_z_index(1, Vector2(1, 0), 3);
	ts->tile_set_z_index(2, 5);
	ts->tile_set_material(2, a);
	TileMap *map = map_in_tree(ts);
	map->set_cell(0, 0, 1, false, false, false, Vector2(1, 0));
	map->set_cell(1, 0, 2);
	map->set_cell(2, 0, 1);
	map->update_dirty_quadrants();
	const std::vector<RedoruRezizeCanvas::Item *> items = tile_items(map);
	ASSERT_EQ(items.size(), 2u);
	EXPECT_EQ(items[0]->z_index, 5);
	EXPECT_EQ(items[0]->commands.size(), 2u);
	EXPECT_EQ(items[1]->z_index, 2);
	EXPECT_EQ(items[0]->material, a->get_rid());
	EXPECT_EQ(items[0]->parent, map->get_canvas_item());
}

// Item draw indices count up from the lowest int over the quadrants in
// key order.
TEST_F(TileMapRebuildTest, DrawOrderFollowsTheQuadrants) {
	Ref<ShaderMaterial> a;
	a.instance();
	ts->tile_set_material(1, a);
	TileMap *map = built({ { Vector2(16, 0), 0 }, { Vector2(0, 0), 0 }, { Vector2(1, 0), 1 } });
	const std::vector<RedoruRezizeCanvas::Item *> items = tile_items(map);
	ASSERT_EQ(items.size(), 3u);
	EXPECT_EQ(items[0]->draw_index, INT32_MIN);
	EXPECT_EQ(items[1]->draw_index, INT32_MIN + 1);
	EXPECT_EQ(items[2]->draw_index, INT32_MIN + 2);
	EXPECT_EQ(items[2]->transform.get_origin(), Vector2(1024, 0));
}

// What one tile draws: its whole texture or its region (or its subtile's
// part of it), grown by 0.00001 and moved by centring, legacy placement
// and flips.
TEST_F(TileMapRebuildTest, TheRectEachTileDraws) {
	ts->tile_set_region(1, Rect2(0, 0, 32, 32));
	ts->create_tile(3);
	ts->tile_set_texture(3, texture(128, 128));
	ts->tile_set_tile_mode(3, TileSet::AUTO_TILE);
	ts->tile_set_region(3, Rect2(0, 0, 128, 128));
	ts->autotile_set_size(3, Size2(32, 32));
	ts->autotile_set_spacing(3, 2);
	ts->create_tile(4);
	ts->tile_set_texture(4, texture(32, 48));
	ts->tile_set_region(4, Rect2(0, 0, 32, 48));
	ts->tile_set_texture_offset(4, Vector2(0, 0));

	TileMap *map = built({ { Vector2(0, 0), 0 }, { Vector2(1, 0), 1 } });
	map->set_cell(2, 0, 3, false, false, false, Vector2(2, 1));
	map->update_dirty_quadrants();
	const RedoruRezizeCanvas::Item *item = tile_items(map)[0];
	const auto *whole = rect_of(item, 0);
	EXPECT_EQ(whole->flags & RasterizerCanvas::Item::FLAG_REGION, 0);
	EXPECT_EQ(whole->rect, Rect2(0, 0, 64.00001f, 64.00001f));
	const auto *region = rect_of(item, 1);
	EXPECT_EQ(region->flags & RasterizerCanvas::Item::FLAG_REGION, RasterizerCanvas::Item::FLAG_REGION);
	EXPECT_EQ(region->source, Rect2(0, 0, 32, 32));
	EXPECT_EQ(region->rect, Rect2(64, 0, 32.00001f, 32.00001f));
	EXPECT_EQ(rect_of(item, 2)->source, Rect2(68, 34, 32, 32));
	memdelete(map);

	// The 32 x 48 tile at the origin under each placement rule.
	struct Case {
		const char *name;
		int tile; // 0 is square, 4 is 32 wide and 48 high
		bool centered;
		bool compatibility;
		TileMap::TileOrigin origin;
		bool flip_x;
		bool flip_y;
		bool transpose;
		Vector2 position;
	};
	const Case cases[] = {
		{ "centred", 4, true, false, TileMap::TILE_ORIGIN_TOP_LEFT, false, false, false, Vector2(16, 8) },
		{ "centred, transposed", 4, true, false, TileMap::TILE_ORIGIN_TOP_LEFT, false, false, true, Vector2(32 - 48.00001f / 2, 32 - 32.00001f / 2) },
		{ "legacy bottom left", 0, false, true, TileMap::TILE_ORIGIN_BOTTOM_LEFT, false, false, false, Vector2(0, 64) },
		{ "legacy bottom left, flip y", 0, false, true, TileMap::TILE_ORIGIN_BOTTOM_LEFT, false, true, false, Vector2(0, -64) },
		{ "legacy bottom left, transposed flip x", 0, false, true, TileMap::TILE_ORIGIN_BOTTOM_LEFT, true, false, true, Vector2(-64, 0) },
		{ "legacy, taller tile flipped both ways", 4, false, true, TileMap::TILE_ORIGIN_TOP_LEFT, true, true, false, Vector2(0, -16) },
		{ "legacy, taller tile flipped in x", 4, false, true, TileMap::TILE_ORIGIN_TOP_LEFT, true, false, false, Vector2(0, 0) },
		{ "legacy bottom left, taller tile flipped in y", 4, false, true, TileMap::TILE_ORIGIN_BOTTOM_LEFT, false, true, false, Vector2(0, -80) },
		{ "legacy centre, flip y", 0, false, true, TileMap::TILE_ORIGIN_CENTER, false, true, false, Vector2(32, -32) },
	};
	for (const Case &c : cases) {
		map = map_in_tree(ts);
		map->set_centered_textures(c.centered);
		map->set_compatibility_mode(c.compatibility);
		map->set_tile_origin(c.origin);
		map->set_cell(0, 0, c.tile, c.flip_x, c.flip_y, c.transpose);
		map->update_dirty_quadrants();
		// In the map's space: the quadrant's item carries the tile origin.
		const RedoruRezizeCanvas::Item *item = tile_items(map)[0];
		const auto *r = rect_of(item);
		const Vector2 at = item->transform.xform(r->rect.position);
		EXPECT_NEAR(at.x, c.position.x, 1e-5) << c.name;
		EXPECT_NEAR(at.y, c.position.y, 1e-5) << c.name;
		EXPECT_EQ((r->flags & RasterizerCanvas::Item::FLAG_FLIP_H) != 0, c.flip_x) << c.name;
		EXPECT_EQ((r->flags & RasterizerCanvas::Item::FLAG_TRANSPOSE) != 0, c.transpose) << c.name;
		memdelete(map);
	}
}

TEST_F(TileMapRebuildTest, SettingsReachTheBuiltItems) {
	TileMap *map = built({ { Vector2(0, 0), 0 }, { Vector2(20, 0), 0 } });
	mark_items(map);
	map->set_light_mask(map->get_light_mask()); // the current value still goes out
	for (const RedoruRezizeCanvas::Item *item : tile_items(map)) {
		EXPECT_EQ(item->light_mask, 1);
		EXPECT_FALSE(item->use_parent_material);
	}
	Ref<ShaderMaterial> m;
	m.instance();
	map->set_material(m);
	for (const RedoruRezizeCanvas::Item *item : tile_items(map)) {
		EXPECT_TRUE(item->use_parent_material);
	}
	map->set_material(Ref<Material>());
	map->set_use_parent_material(true);
	EXPECT_TRUE(tile_items(map)[1]->use_parent_material);
	map->set_self_modulate(Color(0.5, 1, 1, 1));
	ts->tile_set_modulate(0, Color(1, 1, 1, 0.5));
	EXPECT_EQ(rect_of(tile_items(map)[0])->modulate, Color(0.5, 1, 1, 0.5));
}

// Shapes go on the quadrant's body, numbered in cell order and reporting
// their cell; concave polygons go in pieces; auto tiles add only the
// shapes of the cell's subtile.
TEST_F(TileMapRebuildTest, ShapesGoOnTheQuadrantBody) {
	ts->tile_set_shape(0, 0, box(Vector2(32, 32)));
	ts->tile_set_shape_offset(0, 0, Vector2(32, 32));
	Ref<ConvexPolygonShape2D> l;
	l.instance();
	Vector<Vector2> points;
	for (const Vector2 &p : { Vector2(0, 0), Vector2(64, 0), Vector2(64, 32), Vector2(32, 32), Vector2(32, 64), Vector2(0, 64) }) {
		points.push_back(p);
	}
	l->set_points(points);
	ts->tile_set_shape(1, 0, l);
	ts->tile_set_tile_mode(2, TileSet::AUTO_TILE);
	ts->tile_add_shape(2, box(Vector2(16, 32)), Transform2D(0, Vector2(16, 32)), false, Vector2(0, 0));
	ts->tile_add_shape(2, box(Vector2(16, 32)), Transform2D(0, Vector2(48, 32)), false, Vector2(1, 0));

	TileMap *map = built({ { Vector2(0, 0), 0 }, { Vector2(2, 1), 0 }, { Vector2(0, 3), 1 } });
	map->set_cell(0, 5, 2, false, false, false, Vector2(1, 0));
	map->update_dirty_quadrants();
	physics_frame();
	struct Probe {
		Vector2 point;
		int shape; // -1: nothing there
		Vector2 cell;
	};
	const Probe probes[] = {
		{ Vector2(32, 32), 0, Vector2(0, 0) },
		{ Vector2(160, 96), 1, Vector2(2, 1) },
		{ Vector2(54, 246), -1, Vector2() }, // the L's notch
		{ Vector2(10, 340), -1, Vector2() }, // subtile (0, 0)'s shape
		{ Vector2(54, 340), 4, Vector2(0, 5) },
	};
	for (const Probe &p : probes) {
		const std::vector<Physics2DDirectSpaceState::ShapeResult> hits = shapes_at(p.point);
		if (p.shape < 0) {
			EXPECT_EQ(hits.size(), 0u) << p.point.x << "," << p.point.y;
			continue;
		}
		ASSERT_EQ(hits.size(), 1u) << p.point.x << "," << p.point.y;
		EXPECT_EQ(hits[0].collider, map);
		EXPECT_EQ(hits[0].shape, p.shape) << p.point.x << "," << p.point.y;
		EXPECT_EQ(hits[0].metadata, Variant(p.cell)) << p.point.x << "," << p.point.y;
	}
	// The L at (0, 3) as its two convex pieces, shapes 2 and 3.
	const std::vector<Physics2DDirectSpaceState::ShapeResult> bar = shapes_at(Vector2(54, 202));
	const std::vector<Physics2DDirectSpaceState::ShapeResult> column = shapes_at(Vector2(10, 246));
	ASSERT_EQ(bar.size(), 1u);
	ASSERT_EQ(column.size(), 1u);
	EXPECT_EQ(bar[0].shape + column[0].shape, 5);
	EXPECT_EQ(column[0].metadata, Variant(Vector2(0, 3)));

	// Body settings are pushed into the built bodies; the kinematic mode
	// rebuilds them.
	const RID body = shapes_at(Vector2(32, 32))[0].rid;
	map->set_collision_layer_bit(3, true);
	map->set_collision_mask(6);
	map->set_collision_friction(0.25);
	EXPECT_EQ(physics->body_get_collision_layer(body), 9u);
	EXPECT_EQ(physics->body_get_collision_mask(body), 6u);
	EXPECT_EQ(physics->body_get_param(body, Physics2DServer::BODY_PARAM_FRICTION), 0.25f);
	EXPECT_EQ(physics->body_get_mode(body), Physics2DServer::BODY_MODE_STATIC);
	map->set_collision_use_kinematic(true);
	physics_frame();
	EXPECT_EQ(physics->body_get_mode(shapes_at(Vector2(32, 32))[0].rid), Physics2DServer::BODY_MODE_KINEMATIC);
	// Bit 32 counts as bit 0, which reaches the rebuilt body too.
	errors.clear();
	map->set_collision_layer_bit(32, false);
	EXPECT_EQ(physics->body_get_collision_layer(shapes_at(Vector2(32, 32))[0].rid), 8u);
	EXPECT_EQ(errors.count(), 0u);
}

// A body over a tile floor rests where it rests over a static body of the
// same shape.
TEST_F(TileMapRebuildTest, ABodyRestsOnATileFloorAsOnAStaticFloor) {
	ts->tile_set_shape(0, 0, box(Vector2(32, 32)));
	ts->tile_set_shape_offset(0, 0, Vector2(32, 32));
	TileMap *map = built({});
	for (int x = -4; x < 4; x++) {
		map->set_cell(x, 2, 0);
	}
	map->update_dirty_quadrants();
	StaticBody2D *floor = memnew(StaticBody2D);
	floor->set_position(Vector2(1000, 160));
	CollisionShape2D *floor_shape = memnew(CollisionShape2D);
	floor_shape->set_shape(box(Vector2(256, 32)));
	floor->add_child(floor_shape);
	root()->add_child(floor);

	float rest[2];
	for (int i = 0; i < 2; i++) {
		KinematicBody2D *body = memnew(KinematicBody2D);
		body->set_position(Vector2(i ? 1000 : 32, 20));
		CollisionShape2D *s = memnew(CollisionShape2D);
		s->set_shape(box(Vector2(10, 10)));
		body->add_child(s);
		root()->add_child(body);
		physics_frame();
		KinematicBody2D::Collision hit;
		ASSERT_TRUE(body->move_and_collide(Vector2(0, 300), true, hit)) << i;
		EXPECT_EQ(hit.collider_id, i ? floor->get_instance_id() : map->get_instance_id());
		EXPECT_EQ(hit.normal, Vector2(0, -1));
		// Shorter pushes settle it within the motion test's margin.
		for (int step = 0; step < 4; step++) {
			physics_frame();
			body->move_and_collide(Vector2(0, 1), true, hit);
		}
		rest[i] = body->get_position().y;
		// Resting there, it cannot move further down.
		physics_frame();
		EXPECT_TRUE(body->test_move(body->get_global_transform(), Vector2(0, 1))) << i;
		EXPECT_FALSE(body->test_move(body->get_global_transform(), Vector2(0, -1))) << i;
	}
	EXPECT_EQ(rest[0], rest[1]);
	EXPECT_NEAR(rest[0], 118, 0.1);
}

// With collision_use_parent the shapes go to the parent collision object,
// placed by the map's transform in it; without one the map warns.
TEST_F(TileMapRebuildTest, ShapesCanGoToTheParent) {
	ts->tile_set_shape(0, 0, box(Vector2(32, 32)));
	ts->tile_set_shape_offset(0, 0, Vector2(32, 32));
	StaticBody2D *parent = memnew(StaticBody2D);
	root()->add_child(parent);
	TileMap *map = memnew(TileMap);
	map->set_tileset(ts);
	map->set_collision_use_parent(true);
	map->set_position(Vector2(100, 0));
	map->set_cell(1, 0, 0);
	parent->add_child(map);
	physics_frame();
	std::vector<Physics2DDirectSpaceState::ShapeResult> hits = shapes_at(Vector2(196, 32));
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_EQ(hits[0].collider, parent);
	EXPECT_EQ(hits[0].metadata, Variant(Vector2(1, 0)));
	EXPECT_EQ(map->get_configuration_warning(), "");

	// The local transform moves the shapes in the parent.
	map->set_position(Vector2(0, 0));
	physics_frame();
	EXPECT_EQ(shapes_at(Vector2(196, 32)).size(), 0u);
	EXPECT_EQ(shapes_at(Vector2(96, 32)).size(), 1u);

	parent->remove_child(map);
	root()->add_child(map);
	EXPECT_NE(map->get_configuration_warning(), "");
	List<PropertyInfo> props;
	map->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "collision_layer") {
			EXPECT_EQ(E->get().usage, 5u);
		} else if (E->get().name == "collision_use_parent") {
			EXPECT_EQ(E->get().usage, 7u);
		}
	}
}

// Navigation polygons register with the Navigation2D above, placed like
// the tile (auto tiles take the subtile's polygon without the tile's
// offset), and follow the map's moves; occluders likewise on the canvas.
TEST_F(TileMapRebuildTest, NavigationAndOccluders) {
	Ref<NavigationPolygon> square = navigation_fixture::square_polygon(0, 0, 64);
	ts->tile_set_navigation_polygon(0, square);
	ts->tile_set_navigation_polygon_offset(0, Vector2(0, 100));
	ts->tile_set_tile_mode(1, TileSet::AUTO_TILE);
	ts->tile_set_navigation_polygon_offset(1, Vector2(1000, 0));
	ts->autotile_set_navigation_polygon(1, square, Vector2(2, 0));
	Ref<OccluderPolygon2D> occ;
	occ.instance();
	ts->tile_set_light_occluder(0, occ);
	ts->tile_set_occluder_offset(0, Vector2(3, 4));

	Navigation2D *nav = memnew(Navigation2D);
	root()->add_child(nav);
	TileMap *map = map_in_tree(ts, nav);
	map->set_cell(0, 0, 0);
	map->set_cell(1, 0, 1, false, false, false, Vector2(2, 0));
	map->update_dirty_quadrants();
	EXPECT_EQ(nav->get_closest_point(Vector2(31, 140)), Vector2(31, 140));
	EXPECT_EQ(nav->get_closest_point(Vector2(90, 40)), Vector2(90, 40));
	EXPECT_EQ(nav->get_closest_point(Vector2(10, 80)), Vector2(10, 100)); // the tile's offset moved it

	std::vector<RasterizerCanvas::LightOccluderInstance *> found = occluders();
	ASSERT_EQ(found.size(), 1u);
	EXPECT_EQ(found[0]->xform.get_origin(), Vector2(3, 4));
	EXPECT_EQ(found[0]->polygon, occ->get_rid());
	map->set_occluder_light_mask(6);
	EXPECT_EQ(found[0]->light_mask, 6);

	map->set_position(Vector2(300, 0));
	tree->flush_transform_notifications();
	EXPECT_EQ(nav->get_closest_point(Vector2(390, 40)), Vector2(390, 40));
	EXPECT_EQ(found[0]->xform.get_origin(), Vector2(303, 4));

	nav->remove_child(map);
	EXPECT_EQ(nav->get_simple_path(Vector2(310, 20), Vector2(390, 20)).size(), 0);
	EXPECT_EQ(occluders().size(), 0u);
	nav->add_child(map);
	EXPECT_EQ(nav->get_closest_point(Vector2(390, 40)), Vector2(390, 40));
	EXPECT_EQ(occluders().size(), 1u);
	map->set_cell(0, 0, TileMap::INVALID_CELL);
	map->set_cell(1, 0, TileMap::INVALID_CELL);
	EXPECT_EQ(nav->get_simple_path(Vector2(310, 20), Vector2(390, 20)).size(), 0);
	EXPECT_EQ(occluders().size(), 0u);
}

} // namespace

} // namespace QV_TEST_UNIT
