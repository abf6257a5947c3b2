// The grid map on a real tree over the recording rendering server and the
// built-in physics server: cell keys and their bounds, octant grouping and
// the one deferred rebuild, multimeshes per item, collision answering ray
// queries and following the node, the stored "data" and "baked_meshes",
// and baking.

#include "modules/gridmap/grid_map.h"
#include "modules/gridmap/register_types.h"
#include "scene/navigation_3d/navigation.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/primitive_shapes_3d.h"
#include "tests/modules/csg/csg_scene_fixture.h"
#include "tests/scene/3d/server_spy.h"

namespace QV_TEST_UNIT {

class GridMapTest : public CSGSceneFixture {
protected:
	Ref<Material> mat_a;
	Ref<MeshLibrary> library;
	ServerSpy *spy = nullptr; // in front of the recording server

	void SetUp() override {
		CSGSceneFixture::SetUp();
		spy = memnew(ServerSpy(server));
		if (!ClassDB::class_exists("GridMap")) {
			register_gridmap_types();
		}
		mat_a = material();
		library.instance();
		// 1: a box mesh with a box shape; 2: the mesh only; 3: the shape only;
		// 4: another mesh with the same material.
		Ref<CubeMesh> cube;
		cube.instance();
		cube->set_material(mat_a);
		Ref<CubeMesh> other;
		other.instance();
		other->set_size(Vector3(1, 1, 1));
		other->set_material(mat_a);
		Ref<BoxShape> box;
		box.instance();
		Vector<MeshLibrary::ShapeData> shapes;
		MeshLibrary::ShapeData sd;
		sd.shape = box;
		shapes.push_back(sd);
		for (int id = 1; id <= 4; id++) {
			library->create_item(id);
		}
		library->set_item_mesh(1, cube);
		library->set_item_shapes(1, shapes);
		library->set_item_mesh(2, cube);
		library->set_item_shapes(3, shapes);
		library->set_item_mesh(4, other);
	}
	void TearDown() override {
		library.unref();
		mat_a.unref();
		memdelete(spy); // what it made belongs to the server behind it
		CSGSceneFixture::TearDown();
	}
	GridMap *grid() {
		GridMap *g = add<GridMap>(root());
		g->set_mesh_library(library);
		return g;
	}
	// The instance count each octant multimesh was sized to, in octant order.
	std::vector<int> multimesh_counts(GridMap *p_grid) const {
		std::vector<int> counts;
		for (const Map<GridMap::OctantKey, GridMap::Octant *>::Element *e = p_grid->get_octants().front(); e; e = e->next()) {
			for (int i = 0; i < e->value()->multimeshes.size(); i++) {
				const std::string prefix = "multimesh_allocate(" + spy_rid(e->value()->multimeshes[i].multimesh) + ", ";
				const std::vector<std::string> calls = spy->with(prefix);
				counts.push_back(calls.empty() ? -1 : std::stoi(calls.back().substr(prefix.size())));
			}
		}
		return counts;
	}
};

TEST_F(GridMapTest, CellsKeysAndOctants) {
	GridMap *g = add<GridMap>(root());
	EXPECT_EQ(g->get_cell_item(0, 0, 0), GridMap::INVALID_CELL_ITEM);
	g->set_cell_item(0, 0, 0, 70000, 33);
	EXPECT_EQ(g->get_cell_item(0, 0, 0), 4464);
	EXPECT_EQ(g->get_cell_item_orientation(0, 0, 0), 1);
	g->set_cell_item(1, 0, 0, 1, 25);
	EXPECT_EQ(g->get_cell_item_orientation(1, 0, 0), 25);

	// Keys hold 16 bits per axis: beyond, a coordinate would name another
	// cell's key, so it is refused; a write at 40000 would have overwritten
	// the cell at -25536.
	g->set_cell_item(32767, -32768, 0, 2);
	EXPECT_EQ(g->get_cell_item(32767, -32768, 0), 2);
	g->set_cell_item(-25536, 0, 0, 3);
	errors.clear();
	g->set_cell_item(40000, 0, 0, 1);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(g->get_cell_item(-25536, 0, 0), 3);
	g->set_cell_item(-25536, 0, 0, GridMap::INVALID_CELL_ITEM);
	for (const Vector3 &bad : { Vector3(32768, 0, 0), Vector3(0, -32769, 0), Vector3(0, -40000, 0), Vector3(0, 0, 1048576) }) {
		errors.clear();
		g->set_cell_item(bad.x, bad.y, bad.z, 1);
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(g->get_cell_item(bad.x, bad.y, bad.z), -1);
	}
	g->set_cell_item(-2147483647 - 1, 0, 0, 1); // no overflow on the bound test
	EXPECT_EQ(g->get_cell_item(-25536, 0, 0), -1);
	g->clear();
	errors.clear();

	for (const Vector3 &c : { Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(-7, 0, 0), Vector3(7, 0, 0), Vector3(-8, 0, 0), Vector3(8, 0, 0) }) {
		g->set_cell_item(c.x, c.y, c.z, 1);
	}
	const Array used = g->get_used_cells();
	const Vector3 order[] = { Vector3(1, 0, 0), Vector3(7, 0, 0), Vector3(8, 0, 0), Vector3(-8, 0, 0), Vector3(-7, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1) };
	ASSERT_EQ(used.size(), 8);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(Vector3(used[i]), order[i]) << i;
	}
	EXPECT_EQ(g->get_octants().size(), 3); // (0, 0, 0) holds -7 to 7
	EXPECT_TRUE(g->get_octants().has(GridMap::OctantKey::make(-1, 0, 0)));

	EXPECT_EQ(g->map_to_world(0, 0, 0), Vector3(1, 1, 1));
	EXPECT_EQ(g->world_to_map(Vector3(1, 1, 1)), Vector3());
	EXPECT_EQ(g->world_to_map(Vector3(-0.5, 0, 0)), Vector3(-1, 0, 0));
	g->set_center_x(false);
	EXPECT_EQ(g->map_to_world(0, 0, 0), Vector3(0, 1, 1));

	// Layout guards.
	g->set_cell_size(Vector3(1, 0.0005, 1));
	EXPECT_EQ(g->get_cell_size(), Vector3(2, 2, 2));
	g->set_octant_size(0);
	EXPECT_EQ(g->get_octant_size(), 8);
	EXPECT_EQ(errors.count(), 2u);
	g->set_octant_size(-4);
	EXPECT_EQ(g->get_octant_size(), -4);
	EXPECT_EQ(g->get_used_cells().size(), 8);
}

TEST_F(GridMapTest, OneRebuildDrawsCollidesAndCleansUp) {
	GridMap *g = grid();
	for (int x = 0; x < 10; x++) {
		for (int z = 0; z < 100; z++) {
			g->set_cell_item(x, 0, z, 1);
		}
	}
	EXPECT_TRUE(g->is_update_queued());
	flush();
	EXPECT_FALSE(g->is_update_queued());
	EXPECT_EQ(g->get_octants().size(), 2u * 13u);
	int instances = 0;
	for (int n : multimesh_counts(g)) {
		instances += n;
	}
	EXPECT_EQ(instances, 1000);

	// Rays meet the cells' boxes where cells are, at the node's placement.
	Vector3 at;
	EXPECT_EQ(ray(Vector3(3, 10, 41), Vector3(3, -10, 41), 0xFFFFFFFF, &at), g->get_instance_id());
	EXPECT_NEAR(at.y, 2, 1e-4);
	EXPECT_EQ(ray(Vector3(-3, 10, 41), Vector3(-3, -10, 41)), 0u);
	g->set_global_transform(Transform(Basis(), Vector3(-20, 0, 0)));
	EXPECT_EQ(ray(Vector3(-17, 10, 41), Vector3(-17, -10, 41)), g->get_instance_id());
	g->set_collision_layer_bit(3, true);
	EXPECT_EQ(g->get_collision_layer(), 9u);
	EXPECT_EQ(ray(Vector3(-17, 10, 41), Vector3(-17, -10, 41), 8), g->get_instance_id());
	EXPECT_EQ(ray(Vector3(-17, 10, 41), Vector3(-17, -10, 41), 2), 0u);

	// Erasing whole octants removes them and their bodies in the next rebuild.
	g->clear();
	g->set_global_transform(Transform());
	g->set_cell_item(0, 0, 0, 2);
	g->set_cell_item(1, 0, 0, 2);
	g->set_cell_item(2, 0, 0, 2);
	g->set_cell_item(3, 0, 0, 4);
	g->set_cell_item(0, 0, 20, 3); // collision, nothing drawn
	g->set_cell_item(0, 0, 30, 99); // no such item: nothing at all
	flush();
	EXPECT_EQ(multimesh_counts(g), (std::vector<int>{ 3, 1 }));
	EXPECT_EQ(ray(Vector3(1, 10, 41), Vector3(1, -10, 41)), g->get_instance_id()); // item 3: a shape, no mesh
	EXPECT_EQ(ray(Vector3(1, 10, 1), Vector3(1, -10, 1)), 0u); // item 2: a mesh, no shape
	EXPECT_EQ(ray(Vector3(1, 10, 61), Vector3(1, -10, 61)), 0u); // not in the library
	EXPECT_EQ(g->get_meshes().size(), 8); // four drawable cells, transform and mesh each
	g->set_cell_item(0, 0, 20, -1);
	g->set_cell_item(0, 0, 30, -1);
	EXPECT_EQ(g->get_octants().size(), 3u); // until the rebuild
	flush();
	EXPECT_EQ(g->get_octants().size(), 1u);

	// Hiding the node hides the instances; leaving the world takes the bodies out.
	g->set_cell_item(0, 0, 20, 3);
	flush();
	spy->calls.clear();
	g->set_visible(false);
	EXPECT_EQ(spy->with("instance_set_visible(").size(), 2u); // items 2 and 4
	EXPECT_EQ(spy->with("instance_set_visible(").back().find("False") != std::string::npos, true);
	EXPECT_EQ(ray(Vector3(1, 10, 41), Vector3(1, -10, 41)), g->get_instance_id());
	root()->remove_child(g);
	EXPECT_EQ(ray(Vector3(1, 10, 41), Vector3(1, -10, 41)), 0u);
	root()->add_child(g);
	EXPECT_EQ(ray(Vector3(1, 10, 41), Vector3(1, -10, 41)), g->get_instance_id());

	// Clipping rebuilds every octant before set_clip returns, a change still
	// pending included, and does nothing when the clip stays as it is.
	g->set_cell_item(4, 0, 0, 2);
	EXPECT_TRUE(g->is_update_queued());
	g->set_clip(true, false, 0, Vector3::AXIS_Y);
	EXPECT_FALSE(g->is_update_queued());
	EXPECT_EQ(multimesh_counts(g), (std::vector<int>{ 4, 1 }));
	struct ClipCase {
		bool enabled, above;
		int floor;
		Vector3::Axis axis;
		bool rebuilds;
	};
	const ClipCase clips[] = {
		{ true, false, 0, Vector3::AXIS_Y, false }, // as it is
		{ true, false, 1, Vector3::AXIS_Y, true }, // another floor
		{ true, true, 1, Vector3::AXIS_Y, true }, // above
		{ true, true, 1, Vector3::AXIS_Z, true }, // another axis
		{ false, true, 1, Vector3::AXIS_Z, true }, // off
		{ false, false, 0, Vector3::AXIS_X, false }, // off while off
	};
	for (const ClipCase &c : clips) {
		SCOPED_TRACE(testing::Message() << c.enabled << c.above << c.floor << c.axis);
		spy->calls.clear();
		g->set_clip(c.enabled, c.above, c.floor, c.axis);
		EXPECT_EQ(spy->count("multimesh_create("), c.rebuilds ? 2 : 0); // items 2 and 4
		EXPECT_FALSE(g->is_update_queued());
	}
	// 3 fits the axis enumeration but names no axis: stored as any other
	// value, and the octants are rebuilt.
	errors.clear();
	spy->calls.clear();
	g->set_clip(true, false, 0, Vector3::Axis(3));
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(spy->count("multimesh_create("), 2);
	spy->calls.clear();
	g->set_clip(true, false, 0, Vector3::Axis(3)); // the same settings again
	EXPECT_EQ(spy->count("multimesh_create("), 0);
}

TEST_F(GridMapTest, BookkeepingOutOfStepIsReported) {
	// The node keeps its maps in step itself; these guards meet only maps put
	// out of step by hand, as here.
	GridMap *g = grid();
	g->set_cell_item(0, 0, 0, 1);
	g->set_cell_item(1, 0, 0, 1);
	flush();
	Map<GridMap::OctantKey, GridMap::Octant *> &octants = const_cast<Map<GridMap::OctantKey, GridMap::Octant *> &>(g->get_octants());
	const GridMap::OctantKey key = GridMap::OctantKey::make(0, 0, 0);
	GridMap::Octant *octant = octants[key];

	// Erasing a cell whose octant is missing changes nothing.
	octants.erase(key);
	errors.clear();
	g->set_cell_item(1, 0, 0, -1);
	EXPECT_TRUE(errors.has("Condition \"!octant_map.has(octantkey)\" is true."));
	EXPECT_EQ(g->get_cell_item(1, 0, 0), 1);
	octants[key] = octant;

	// A key of an octant without its cell is skipped; the others are built.
	octant->cell_keys.insert(GridMap::IndexKey::make(2, 0, 0));
	octant->dirty = true;
	errors.clear();
	g->set_clip(true);
	EXPECT_TRUE(errors.has("Condition \"!cell_map.has(E->get())\" is true. Continuing."));
	EXPECT_EQ(multimesh_counts(g), (std::vector<int>{ 2 }));
	octant->cell_keys.erase(GridMap::IndexKey::make(2, 0, 0));
}

// Bit numbers name the 32 bits of the layer and the mask: any other is
// refused, sets nothing and reads as clear.
TEST_F(GridMapTest, BitNumbersOutsideTheLayerAndMaskAreRefused) {
	GridMap *g = grid();
	for (int bit : { -1, 32, 33 }) {
		SCOPED_TRACE(bit);
		errors.clear();
		g->set_collision_layer_bit(bit, true);
		g->set_collision_mask_bit(bit, true);
		EXPECT_FALSE(g->get_collision_layer_bit(bit));
		EXPECT_FALSE(g->get_collision_mask_bit(bit));
		EXPECT_EQ(errors.count(), 4u);
		EXPECT_EQ(g->get_collision_layer(), 1u);
		EXPECT_EQ(g->get_collision_mask(), 1u);
	}
}

TEST_F(GridMapTest, StoredDataRoundTripsAndIsBounded) {
	GridMap *g = grid();
	g->set_cell_item(1, -2, 3, 5, 10);
	g->set_cell_item(-1, 0, -1, 0, 0);
	const Dictionary data = g->get("data");
	const PoolVector<int> cells = data["cells"];
	ASSERT_EQ(cells.size(), 6);
	// z = 3 sorts before z = -1 (0xFFFF): keys compare unsigned.
	EXPECT_EQ(cells[0], int(0xFFFE0001u));
	EXPECT_EQ(cells[1], 3);
	EXPECT_EQ(cells[2], 5 | (10 << 16));
	EXPECT_EQ(cells[3], 65535);
	EXPECT_EQ(cells[4], 65535);
	EXPECT_EQ(cells[5], 0);

	GridMap *copy = grid();
	copy->set("data", data);
	EXPECT_EQ(copy->get_cell_item(1, -2, 3), 5);
	EXPECT_EQ(copy->get_cell_item_orientation(1, -2, 3), 10);
	EXPECT_EQ(copy->get_cell_item(-1, 0, -1), 0);

	// High bits of a stored word are dropped; a short array is refused whole.
	PoolVector<int> odd;
	for (int v : { 7, 0, int(0xFFE00002u), 1, 2 }) {
		odd.push_back(v);
	}
	Dictionary bad;
	bad["cells"] = odd;
	copy->set("data", bad);
	EXPECT_TRUE(errors.has("Condition \"amount % 3\" is true. Returned: false"));
	EXPECT_EQ(copy->get_used_cells().size(), 2);
	odd.resize(3);
	bad["cells"] = odd;
	copy->set("data", bad);
	EXPECT_EQ(copy->get_cell_item(7, 0, 0), 2);
	EXPECT_EQ(copy->get_cell_item_orientation(7, 0, 0), 0);
	copy->set("data", Dictionary()); // no "cells": kept
	EXPECT_EQ(copy->get_used_cells().size(), 1);

	// Stored baked meshes: a null entry is reported and skipped.
	Ref<ArrayMesh> a, b;
	a.instance();
	b.instance();
	Array meshes;
	meshes.push_back(a);
	meshes.push_back(Variant());
	meshes.push_back(b);
	copy->set("baked_meshes", meshes);
	EXPECT_TRUE(errors.has("Condition \"!bm.mesh.is_valid()\" is true. Continuing."));
	const Array back = copy->get("baked_meshes");
	ASSERT_EQ(back.size(), 2);
	EXPECT_EQ(Ref<ArrayMesh>(back[1]), b);
	EXPECT_EQ(copy->get_cell_item(7, 0, 0), 2); // cells survive

	// Every triple is read, however many: 2^24 + 1 of them here. All but the
	// last name cell (0, 0, 0), each replacing the one before; the last names
	// cell (1, 0, 0).
	const int many = (1 << 24) + 1;
	PoolVector<int> big;
	big.resize(many * 3);
	{
		PoolVector<int>::Write w = big.write();
		for (int i = 0; i < many - 1; i++) {
			w[i * 3 + 0] = 0;
			w[i * 3 + 1] = 0;
			w[i * 3 + 2] = i & 0xFFFF;
		}
		w[(many - 1) * 3 + 0] = 1;
		w[(many - 1) * 3 + 1] = 0;
		w[(many - 1) * 3 + 2] = 3;
	}
	Dictionary big_data;
	big_data["cells"] = big;
	big = PoolVector<int>();
	errors.clear();
	GridMap *large = grid();
	bool valid = false;
	large->set("data", big_data, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(large->get_used_cells().size(), 2);
	EXPECT_EQ(large->get_cell_item(0, 0, 0), 65535);
	EXPECT_EQ(large->get_cell_item(1, 0, 0), 3);
}

TEST_F(GridMapTest, BakedMeshesReplaceOctantDrawing) {
	GridMap *g = grid();
	auto listed = [](Object *p_object, const char *p_name) {
		List<PropertyInfo> list;
		p_object->get_property_list(&list);
		for (const List<PropertyInfo>::Element *e = list.front(); e; e = e->next()) {
			if (e->get().name == p_name) {
				return true;
			}
		}
		return false;
	};
	g->set_cell_item(-7, 0, 0, 1);
	g->set_cell_item(7, 0, 0, 4); // same octant, same material: one surface
	g->set_cell_item(-8, 0, 0, 2);
	flush();
	EXPECT_FALSE(listed(g, "baked_meshes"));
	EXPECT_TRUE(listed(g, "data"));
	g->make_baked_meshes();
	flush();
	const Array baked = g->get_bake_meshes();
	ASSERT_EQ(baked.size(), 4);
	const Ref<ArrayMesh> first = baked[0];
	EXPECT_EQ(first->get_surface_count(), 1);
	EXPECT_EQ(first->surface_get_material(0), mat_a);
	EXPECT_EQ(Transform(baked[1]), Transform());
	EXPECT_TRUE(g->get_bake_mesh_instance(1).is_valid());
	EXPECT_FALSE(g->get_bake_mesh_instance(2).is_valid());
	EXPECT_TRUE(listed(g, "baked_meshes"));
	EXPECT_TRUE(multimesh_counts(g).empty()); // octants draw nothing of their own
	EXPECT_EQ(ray(Vector3(-13, 10, 1), Vector3(-13, -10, 1)), g->get_instance_id()); // still collide

	g->set_cell_item(0, 5, 0, 1); // any cell change drops the bake
	flush();
	EXPECT_EQ(g->get("baked_meshes").operator Array().size(), 0);
	EXPECT_EQ(multimesh_counts(g).size(), 3u);

	// Asked for by name with none baked: bakes, requesting lightmap UVs there is no unwrapper for.
	errors.clear();
	EXPECT_EQ(g->call("get_bake_meshes").operator Array().size(), 4); // (0, 5, 0) joined octant 0
	EXPECT_TRUE(errors.has("Condition \"!array_mesh_lightmap_unwrap_callback\" is true. Returned: ERR_UNCONFIGURED"));
}

TEST_F(GridMapTest, NavigationMeshesGoToTheNearestNavigationAncestor) {
	// Item 5: a flat 2x2 navigation square around the cell's centre.
	Ref<NavigationMesh> square;
	square.instance();
	PoolVector<Vector3> corners;
	corners.push_back(Vector3(-1, 0, -1));
	corners.push_back(Vector3(1, 0, -1));
	corners.push_back(Vector3(1, 0, 1));
	corners.push_back(Vector3(-1, 0, 1));
	square->set_vertices(corners);
	Vector<int> polygon;
	for (int i = 0; i < 4; i++) {
		polygon.push_back(i);
	}
	square->add_polygon(polygon);
	library->create_item(5);
	library->set_item_navmesh(5, square);
	auto ids = [](GridMap *p_grid) {
		std::vector<int> out;
		for (const Map<GridMap::OctantKey, GridMap::Octant *>::Element *e = p_grid->get_octants().front(); e; e = e->next()) {
			for (const Map<GridMap::IndexKey, GridMap::Octant::NavMesh>::Element *n = e->value()->navigation_meshes.front(); n; n = n->next()) {
				out.push_back(n->value().id);
			}
		}
		return out;
	};

	// Outside a navigation node the entries wait, unadded.
	GridMap *g = grid();
	g->set_cell_item(0, 0, 0, 5);
	g->set_cell_item(1, 0, 0, 5);
	flush();
	EXPECT_EQ(ids(g), std::vector<int>({ -1, -1 }));

	// Moved under one, they are added at world entry, at the cells' local
	// placement (cell centres at y 1, x 1 and 3), and answer its queries.
	Navigation *nav = add<Navigation>(root());
	nav->set_translation(Vector3(100, 0, 0)); // not applied to the meshes
	root()->remove_child(g);
	nav->add_child(g);
	EXPECT_EQ(ids(g), std::vector<int>({ 1, 2 }));
	EXPECT_TRUE(nav->get_closest_point(Vector3(3.5f, 5, 0.5f)).is_equal_approx(Vector3(3.5f, 1, 0.5f)));
	const Vector<Vector3> path = nav->get_simple_path(Vector3(0.5f, 1, 1), Vector3(3.5f, 1, 1));
	ASSERT_GE(path.size(), 2);
	EXPECT_TRUE(path[path.size() - 1].is_equal_approx(Vector3(3.5f, 1, 1)));

	// A rebuild replaces them; an emptied cell takes its mesh away.
	g->set_cell_item(1, 0, 0, GridMap::INVALID_CELL_ITEM);
	flush();
	EXPECT_EQ(ids(g), std::vector<int>({ 3 }));
	EXPECT_TRUE(nav->get_closest_point(Vector3(3.5f, 5, 0.5f)).is_equal_approx(Vector3(2, 1, 0.5f)));

	// Leaving the world hands them back and forgets the navigation node.
	nav->remove_child(g);
	EXPECT_EQ(ids(g), std::vector<int>({ -1 }));
	EXPECT_TRUE(nav->get_closest_point(Vector3(0.5f, 5, 0.5f)).is_equal_approx(Vector3()));
	root()->add_child(g);
}

} // namespace QV_TEST_UNIT
