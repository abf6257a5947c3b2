// NavigationMesh: defaults, the guarded setters, the stored "polygons"
// form and the settings hidden by the chosen geometry, triangles taken
// from a mesh, and a round trip through both resource formats.

#include "scene/resources/navigation_mesh.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/resources/mesh.h"
#include "tests/scene/resources/text_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

// Checks NavigationMesh in three steps: its setters and polygon list in memory, its filling from a
// mesh, and its state after saving and loading. nav_ints and nav_std convert between the engine's
// Vector and standard containers, so that polygons can be written as literals and compared whole.
// usage_of reads the property list, where the chosen geometry settings decide which other settings
// are stored.
Vector<int> nav_ints(std::initializer_list<int> p_values) {
	Vector<int> v;
	for (int i : p_values) {
		v.push_back(i);
	}
	return v;
}

// Copied so that the test macros can compare a whole polygon and print it when it differs.
std::vector<int> nav_std(const Vector<int> &p_values) {
	return std::vector<int>(p_values.ptr(), p_values.ptr() + p_values.size());
}

// Looks up the usage flags of one property by name. An unknown name gives 0xDEAD and not 0,
// because 0 is a real answer here: it marks a hidden property.
uint32_t usage_of(const Ref<NavigationMesh> &p_mesh, const String &p_name) {
	List<PropertyInfo> props;
	p_mesh->get_property_list(&props);
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		if (e->get().name == p_name) {
			return e->get().usage;
		}
	}
	return 0xDEAD;
}

class NavigationMeshTest : public TextSceneFixture {};

} // namespace

TEST_F(NavigationMeshTest, DefaultsGuardsAndPolygons) {
	Ref<NavigationMesh> nm;
	nm.instance();
	EXPECT_EQ(nm->get_polygon_count(), 0);
	EXPECT_EQ(nm->get_vertices().size(), 0);
	EXPECT_EQ(String(nm->get_source_group_name()), "navmesh");
	// All 32 bits set, 2^32 - 1. Clearing bit 0 below takes away 1 and gives 4294967294.
	EXPECT_EQ(nm->get_collision_mask(), 4294967295u);
	EXPECT_EQ(nm->get_verts_per_poly(), 6.0f);
	EXPECT_EQ(nm->get("agent/max_slope"), Variant(45.0));
	// Compared with a float literal: 0.3 has no exact binary form, so 0.3f widened to double
	// differs from 0.3. The 45.0 above is exact in both.
	EXPECT_EQ(nm->get("cell/size"), Variant(0.3f));

	nm->set_collision_mask_bit(0, false);
	EXPECT_EQ(nm->get_collision_mask(), 4294967294u);
	EXPECT_FALSE(nm->get_collision_mask_bit(0));
	EXPECT_TRUE(nm->get_collision_mask_bit(1));

	ErrorCapture errs;
	// A value at or past the upper bound is reported and the old one stays.
	nm->set_sample_partition_type(3);
	EXPECT_TRUE(errs.has("Condition \"p_value >= SAMPLE_PARTITION_MAX\" is true."));
	EXPECT_EQ(nm->get_sample_partition_type(), 0);
	nm->set_sample_partition_type(-1); // passes the guard
	EXPECT_EQ(nm->get_sample_partition_type(), -1);
	nm->set_parsed_geometry_type(3);
	EXPECT_TRUE(errs.has("Condition \"p_value >= PARSED_GEOMETRY_MAX\" is true."));
	// This setter checks both ends of its range, so a negative mode is refused too and the mode
	// stays 0.
	nm->set_source_geometry_mode(-1);
	EXPECT_TRUE(errs.has("Index p_geometry_mode = -1 is out of bounds (SOURCE_GEOMETRY_MAX = 3)."));
	EXPECT_EQ(nm->get_source_geometry_mode(), 0);
	nm->set_collision_mask_bit(32, true); // no shift past the mask
	EXPECT_EQ(nm->get_collision_mask(), 4294967294u);
	// Bits outside the mask are refused both ways, never taken for another bit.
	for (int bit : { 32, -1 }) {
		errs.clear();
		nm->set_collision_mask_bit(bit, false);
		EXPECT_EQ(nm->get_collision_mask(), 4294967294u) << bit;
		EXPECT_FALSE(nm->get_collision_mask_bit(bit)) << bit;
		// One report from the setter and one from the getter.
		EXPECT_EQ(errs.count(), 2u) << bit;
	}

	nm->add_polygon(nav_ints({ 0, 1, 2 }));
	EXPECT_EQ(nav_std(nm->get_polygon(0)), std::vector<int>({ 0, 1, 2 }));
	errs.clear();
	// Only polygon 0 exists, so index 1 gives an empty polygon and a single report.
	EXPECT_EQ(nm->get_polygon(1).size(), 0);
	EXPECT_EQ(errs.count(), 1u);

	Array stored;
	Array a, b;
	a.push_back(3);
	a.push_back(4);
	a.push_back(5);
	// One index is no real polygon, and no vertices are set yet either. The list is taken as
	// given, without a check on length or on indices.
	b.push_back(0);
	stored.push_back(a);
	stored.push_back(b);
	// Replaces the whole list: the polygon 0, 1, 2 added above is gone, and index 0 now holds 3,
	// 4, 5.
	nm->set("polygons", stored);
	const Array back = nm->get("polygons");
	ASSERT_EQ(back.size(), 2);
	// Plain arrays went in, but each polygon is read back as a pool of ints.
	EXPECT_EQ(back[0].get_type(), Variant::POOL_INT_ARRAY);
	EXPECT_EQ(nav_std(nm->get_polygon(0)), std::vector<int>({ 3, 4, 5 }));
	EXPECT_EQ(nav_std(nm->get_polygon(1)), std::vector<int>({ 0 }));
	PoolVector<Vector3> verts;
	verts.push_back(Vector3(1, 2, 3));
	nm->set_vertices(verts);
	nm->clear_polygons();
	EXPECT_EQ(nm->get_polygon_count(), 0);
	// Clearing the polygons leaves the vertices alone.
	EXPECT_EQ(nm->get_vertices().size(), 1);

	Ref<NavigationMesh> fresh;
	fresh.instance();
	// With both settings at their defaults, neither the mask nor the group name applies, so their
	// usage is 0.
	EXPECT_EQ(usage_of(fresh, "geometry/collision_mask"), 0u);
	EXPECT_EQ(usage_of(fresh, "geometry/source_group_name"), 0u);
	EXPECT_EQ(usage_of(fresh, "vertices"), 1048581u);
	// The geometry type brings back the mask, and the source mode brings back the group name.
	fresh->set_parsed_geometry_type(1);
	fresh->set_source_geometry_mode(1);
	EXPECT_EQ(usage_of(fresh, "geometry/collision_mask"), (uint32_t)PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage_of(fresh, "geometry/source_group_name"), (uint32_t)PROPERTY_USAGE_DEFAULT);
}

TEST_F(NavigationMeshTest, TrianglesFromAMesh) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	// Two surfaces of four vertices, each holding two triangles that share an edge. The y
	// coordinate is the surface number, so their points differ.
	for (int s = 0; s < 2; s++) {
		Array arrays;
		arrays.resize(Mesh::ARRAY_MAX);
		PoolVector<Vector3> v;
		for (int i = 0; i < 4; i++) {
			v.push_back(Vector3(i, s, 0));
		}
		PoolVector<int> idx;
		for (int i : { 0, 1, 2, 0, 2, 3 }) {
			idx.push_back(i);
		}
		arrays[Mesh::ARRAY_VERTEX] = v;
		arrays[Mesh::ARRAY_INDEX] = idx;
		mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	}
	Array lines;
	lines.resize(Mesh::ARRAY_MAX);
	PoolVector<Vector3> lv;
	lv.push_back(Vector3());
	lv.push_back(Vector3(1, 1, 1));
	lines[Mesh::ARRAY_VERTEX] = lv;
	// Neither the two points nor the segment may reach the result: 8 vertices are expected below,
	// not 10.
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, lines);

	Ref<NavigationMesh> nm;
	nm.instance();
	nm->set_cell_size(0.5f);
	nm->create_from_mesh(mesh);
	EXPECT_EQ(nm->get_vertices().size(), 8);
	ASSERT_EQ(nm->get_polygon_count(), 4);
	EXPECT_EQ(nav_std(nm->get_polygon(1)), std::vector<int>({ 0, 2, 3 }));
	// The first triangle of the second surface: 0, 1, 2 moved up by the 4 vertices of the first
	// surface.
	EXPECT_EQ(nav_std(nm->get_polygon(2)), std::vector<int>({ 4, 5, 6 }));
	EXPECT_EQ(nm->get_cell_size(), 0.5f); // settings are kept

	Ref<ArrayMesh> only_lines;
	only_lines.instance();
	only_lines->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, lines);
	// The mesh still holds 8 vertices and 4 polygons from the call before. A source without
	// triangles empties it and does not leave the old data.
	nm->create_from_mesh(only_lines);
	EXPECT_EQ(nm->get_vertices().size(), 0);
	EXPECT_EQ(nm->get_polygon_count(), 0);
}

// The mask is not stored while the mesh geometry is parsed: it comes back
// as the default.
TEST_F(NavigationMeshTest, StoredAndLoadedAgain) {
	Ref<NavigationMesh> nm;
	nm.instance();
	PoolVector<Vector3> verts;
	verts.push_back(Vector3(0, 0, 0));
	verts.push_back(Vector3(2, 0, 0));
	verts.push_back(Vector3(0, 0, 2));
	nm->set_vertices(verts);
	nm->add_polygon(nav_ints({ 0, 1, 2 }));
	nm->set_collision_mask(1);
	// 1.5 is exact in binary, so the comparison after loading can be exact in the text format as
	// well.
	nm->set_agent_radius(1.5f);
	for (const char *path : { "res://walk.tres", "res://walk.res" }) {
		ASSERT_EQ(ResourceSaver::save(path, nm), OK) << path;
		const Ref<NavigationMesh> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << path;
		EXPECT_EQ(back->get_vertices().size(), 3) << path;
		// Checks the content and not just the count, so indices that change order in the file
		// would show.
		EXPECT_EQ(nav_std(back->get_polygon(0)), std::vector<int>({ 0, 1, 2 })) << path;
		EXPECT_EQ(back->get_agent_radius(), 1.5f) << path;
		EXPECT_EQ(back->get_collision_mask(), 4294967295u) << path;
	}
}

} // namespace QV_TEST_UNIT
