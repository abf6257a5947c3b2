// GIProbe and GIProbeData: the node's settings and where they go, which
// meshes a bake takes, what a bake hands the rendering server, the debug
// view, refused extents, and the data resource's pass-through (cell arrays included, octree
// or not) and text round trip.

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "scene/3d/gi_probe.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/primitive_meshes.h"
#include "tests/scene/3d/spatial_fixture.h"
#include "tests/support/temp_dir.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

// Answers "get_meshes" with whatever a test puts in, as grid maps and CSG
// shapes do.
class GIMeshesSpatial : public Spatial {
	QVCLASS(GIMeshesSpatial, Spatial);

protected:
	// Binding makes the method callable by name, which is how a search that does not know this
	// class can reach it.
	static void _bind_methods() { ClassDB::bind_method("get_meshes", &GIMeshesSpatial::get_meshes); }

public:
	// Read in pairs: a Transform, then the mesh it places.
	Array meshes;
	Array get_meshes() const { return meshes; }
};

// Copies into a std::vector, so that gtest can compare two cell arrays element by element and
// print them when they differ.
std::vector<int> ints(const PoolVector<int> &p_data) {
	std::vector<int> out;
	for (int i = 0; i < p_data.size(); i++) {
		out.push_back(p_data[i]);
	}
	return out;
}

Ref<Mesh> cube_mesh() {
	Ref<CubeMesh> m;
	m.instance();
	return m; // (-1, -1, -1) to (1, 1, 1)
}

// The names of the calls, without their arguments.
std::vector<std::string> call_names(const std::vector<std::string> &p_calls) {
	std::vector<std::string> out;
	for (const std::string &c : p_calls) {
		// "gi_probe_create()" becomes "gi_probe_create". A name without a bracket stays whole,
		// since substr then runs to the end.
		out.push_back(c.substr(0, c.find('(')));
	}
	return out;
}

// Puts a probe under a level node. Extents are half sizes, so the probe's box runs from -2 to 2 on
// each axis, and 64 subdivisions make its cells 4 / 64 = 0.0625 wide. Tests add their meshes
// beside the probe, below the level.
class GIProbeTest : public SpatialFixture {
public: // the case tables build through the fixture
	Spatial *level = nullptr;
	GIProbe *probe = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		// SetUp runs once per test, but the class registry lasts for the whole process, so the
		// class is registered only the first time.
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<GIMeshesSpatial>();
		}
		level = memnew(Spatial);
		level->set_name("Level");
		root()->add_child(level);
		probe = memnew(GIProbe);
		probe->set_name("Probe");
		probe->set_extents(Vector3(2, 2, 2));
		probe->set_subdiv(GIProbe::SUBDIV_64);
		level->add_child(probe);
	}
	// Adds a cube that qualifies for baking unless a case changes it afterwards. The cube is 2
	// wide before scaling, so a scale of 0.25 gives one 0.5 wide, centred on p_at.
	MeshInstance *mesh_instance(Node *p_parent, const Vector3 &p_at, real_t p_scale = 1) {
		MeshInstance *mi = memnew(MeshInstance);
		mi->set_scale(Vector3(p_scale, p_scale, p_scale));
		mi->set_mesh(cube_mesh());
		mi->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
		mi->set_translation(p_at);
		p_parent->add_child(mi);
		return mi;
	}
	int found_meshes() {
		// Calls the search step directly, without a bake, and starts at the level, so the probe
		// itself is walked over too.
		List<GIProbe::PlotMesh> list;
		probe->_find_meshes(level, list);
		return list.size();
	}
};

TEST_F(GIProbeTest, ANewProbeHoldsItsDefaultsAndRefusesSubdivisionsOutOfRange) {
	// A probe of its own, because the fixture's has already had its extents and subdivision
	// changed.
	GIProbe *p = memnew(GIProbe);
	EXPECT_EQ(p->get_subdiv(), GIProbe::SUBDIV_128);
	EXPECT_EQ(p->get_extents(), Vector3(10, 10, 10));
	EXPECT_EQ(p->get_dynamic_range(), 4);
	EXPECT_FLOAT_EQ(p->get_energy(), 1.0f);
	EXPECT_FLOAT_EQ(p->get_bias(), 1.5f);
	EXPECT_FLOAT_EQ(p->get_normal_bias(), 0.0f);
	EXPECT_FLOAT_EQ(p->get_propagation(), 0.7f);
	EXPECT_FALSE(p->is_interior());
	EXPECT_FALSE(p->is_compressed());
	EXPECT_TRUE(p->get_probe_data().is_null());

	// One value past each end of the range. The refusal must name the argument and its limit, and
	// leave the old subdivision in place.
	for (int bad : { 4, -1 }) {
		errors.clear();
		p->set_subdiv(GIProbe::Subdiv(bad));
		ASSERT_EQ(errors.count(), 1u) << bad;
		EXPECT_NE(errors.errors[0].error.find("p_subdiv"), std::string::npos);
		EXPECT_NE(errors.errors[0].error.find("SUBDIV_MAX"), std::string::npos);
		EXPECT_EQ(p->get_subdiv(), GIProbe::SUBDIV_128);
	}
	p->set_extents(Vector3(1, 2, 3));
	// Half sizes 1, 2, 3 give a box from (-1, -2, -3) with size (2, 4, 6).
	EXPECT_EQ(p->get_aabb(), AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)));

	// The scripted view: the properties after a category of the class.
	List<PropertyInfo> props;
	p->get_property_list(&props);
	std::vector<std::string> names;
	bool in_class = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (pi.usage & PROPERTY_USAGE_CATEGORY) {
			// A category entry opens a group that lasts until the next one, so this turns
			// collecting on at the probe's own category and off again at any other.
			in_class = pi.name == "GIProbe";
		} else if (in_class && pi.name != "script") {
			names.push_back(pi.name.utf8().get_data());
			if (pi.name == "data") {
				// The data must be marked for its own copy on duplication; the last test in this
				// file checks the result on a real duplicate.
				EXPECT_EQ(pi.usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_DUPLICATE_UNSHARED));
			}
		}
	}
	const std::vector<std::string> want = { "subdiv", "extents", "dynamic_range", "energy", "propagation", "bias", "normal_bias", "interior", "compress", "data" };
	// Vector equality covers the order as well, so moving a property in the list fails here.
	EXPECT_EQ(names, want);
	memdelete(p);
}

TEST_F(GIProbeTest, MeshSearchTakesVisibleBakedMeshesInsideTheBox) {
	struct Case {
		const char *what;
		std::function<void(GIProbeTest *)> build;
		int found;
	};
	// The box ends at x = 2. A cube at x = 3 spans 2 to 4 and shares only that plane, which does
	// not count as inside. The builders capture nothing and reach the scene through the fixture
	// pointer they are given.
	const Case cases[] = {
		{ "inside", [](GIProbeTest *t) { t->mesh_instance(t->level, Vector3(0.5f, 0, 0)); }, 1 },
		{ "not baked", [](GIProbeTest *t) { t->mesh_instance(t->level, Vector3())->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, false); }, 0 },
		{ "hidden", [](GIProbeTest *t) { t->mesh_instance(t->level, Vector3())->set_visible(false); }, 0 },
		{ "touching a face only", [](GIProbeTest *t) { t->mesh_instance(t->level, Vector3(3, 0, 0)); }, 0 },
		{ "below a hidden spatial",
				[](GIProbeTest *t) {
					// Visibility is inherited from Spatial to Spatial, so a mesh that is visible
					// in itself is still left out below this node.
					Spatial *hidden = memnew(Spatial);
					hidden->set_visible(false);
					t->level->add_child(hidden);
					t->mesh_instance(hidden, Vector3());
				},
				0 },
		{ "below a hidden spatial through a plain node",
				[](GIProbeTest *t) {
					Spatial *hidden = memnew(Spatial);
					hidden->set_visible(false);
					t->level->add_child(hidden);
					// A plain Node has no visibility to pass on. It breaks the chain, so the mesh
					// below it counts as visible although its grandparent is hidden.
					Node *plain = memnew(Node);
					hidden->add_child(plain);
					t->mesh_instance(plain, Vector3());
				},
				1 },
		{ "meshes by name",
				[](GIProbeTest *t) {
					GIMeshesSpatial *s = memnew(GIMeshesSpatial);
					// With the node at x = 1 the first cube spans 0 to 2, within the box, and the
					// second 10 to 12, beyond its edge. The number 7 is no mesh and the last
					// transform has nothing to place, which leaves one.
					s->set_translation(Vector3(1, 0, 0));
					// A mesh inside, one moved out of the box, one no mesh, one
					// transform without a partner.
					s->meshes.push_back(Transform());
					s->meshes.push_back(cube_mesh());
					s->meshes.push_back(Transform(Basis(), Vector3(10, 0, 0)));
					s->meshes.push_back(cube_mesh());
					s->meshes.push_back(Transform());
					s->meshes.push_back(Variant(7));
					s->meshes.push_back(Transform());
					t->level->add_child(s);
				},
				1 },
	};
	for (const Case &c : cases) {
		// Clears what the previous case built, keeping the probe. It goes backwards because
		// removing a child moves the later ones down an index. Deleting a node takes its children
		// along, so nested cases need nothing more.
		for (int i = level->get_child_count() - 1; i >= 0; i--) {
			Node *n = level->get_child(i);
			if (n != probe) {
				level->remove_child(n);
				memdelete(n);
			}
		}
		c.build(this);
		EXPECT_EQ(found_meshes(), c.found) << c.what;
	}

	// A mesh instance's materials come along, one per surface.
	MeshInstance *mi = mesh_instance(level, Vector3());
	Ref<SpatialMaterial> m;
	m.instance();
	mi->set_surface_material(0, m);
	mi->set_material_override(m);
	List<GIProbe::PlotMesh> list;
	// Starts at the mesh instance itself, which shows that the start node is examined too and
	// keeps whatever the last case left in the level out of the list.
	probe->_find_meshes(mi, list);
	ASSERT_EQ(list.size(), 1);
	// A cube has one surface, so there is one entry.
	EXPECT_EQ(list.front()->get().surface_materials.size(), 1);
	EXPECT_EQ(list.front()->get().surface_materials[0], Ref<Material>(m));
	EXPECT_EQ(list.front()->get().material_override, Ref<Material>(m));
}

TEST_F(GIProbeTest, BakeFillsItsDataAndHandsItToTheServer) {
	mesh_instance(level, Vector3(0.5f, 0, 0), 0.25f);
	probe->set_energy(2.5f);
	probe->set_interior(true);
	probe->set_dynamic_range(6);
	record();
	probe->bake();

	const Ref<GIProbeData> data = probe->get_probe_data();
	ASSERT_TRUE(data.is_valid());
	// The whole sequence in order: creation comes first, because the later calls need the resource
	// it makes. The settings follow, then the transform into cell space.
	const std::vector<std::string> want = { "gi_probe_create", "gi_probe_set_bounds", "gi_probe_set_cell_size", "gi_probe_set_dynamic_data", "gi_probe_set_dynamic_range", "gi_probe_set_energy", "gi_probe_set_bias", "gi_probe_set_normal_bias", "gi_probe_set_propagation", "gi_probe_set_interior", "gi_probe_set_compress", "gi_probe_set_to_cell_xform" };
	EXPECT_EQ(call_names(spy->with("gi_probe_")), want);
	// Exactly one call, tying the probe's instance to the new data's handle.
	const std::vector<std::string> base = { "instance_set_base(" + spy_args(probe->get_instance(), data->get_rid()) + ")" };
	EXPECT_EQ(spy->with("instance_set_base"), base);

	EXPECT_EQ(data->get_bounds(), AABB(Vector3(-2, -2, -2), Vector3(4, 4, 4)));
	EXPECT_FLOAT_EQ(data->get_cell_size(), 4.0f / 64);
	// The transform takes the low corner of the box to the origin of the cell grid.
	EXPECT_TRUE(data->get_to_cell_xform().xform(Vector3(-2, -2, -2)).is_equal_approx(Vector3()));
	EXPECT_FLOAT_EQ(data->get_energy(), 2.5f);
	EXPECT_TRUE(data->is_interior());
	EXPECT_EQ(data->get_dynamic_range(), 6);
	const PoolVector<int> cells = data->get_dynamic_data();
	// 16 ints of header and 12 for a cell make 28, the size with the root alone, so a baked mesh
	// has to give more.
	ASSERT_GT(cells.size(), 28);
	// 64 is 2 to the 6th: six halvings below the root, which makes 7 levels.
	EXPECT_EQ(cells[1], 7);
	EXPECT_EQ(cells[2], 64);
	// The header's cell count must agree with the length. With 40 cells the array would hold 16 +
	// 40 * 12 = 496 ints.
	EXPECT_EQ((cells.size() - 16) / 12, cells[5]);
	EXPECT_GT(cells[6], 0);

	// Lighting settings go on at once; the dynamic range waits for a bake.
	probe->set_bias(0.25f);
	probe->set_dynamic_range(8);
	EXPECT_FLOAT_EQ(data->get_bias(), 0.25f);
	EXPECT_EQ(data->get_dynamic_range(), 6);

	// A second bake fills the same data and sets the base again.
	spy->clear();
	probe->bake();
	// The bake refills the object the probe already has, so other holders of the data see the new
	// cells.
	EXPECT_EQ(probe->get_probe_data(), data);
	EXPECT_EQ(spy->with("instance_set_base"), base);
	EXPECT_EQ(data->get_dynamic_range(), 8);

	probe->set_probe_data(Ref<GIProbeData>());
	// Clearing the data detaches it by setting an empty handle as the base. The log still holds
	// the second bake's call, hence the last entry.
	EXPECT_EQ(spy->with("instance_set_base").back(), "instance_set_base(" + spy_args(probe->get_instance(), RID()) + ")");
}

TEST_F(GIProbeTest, EmptyScenesBakeTheRootCellOnly) {
	probe->bake();
	ASSERT_TRUE(probe->get_probe_data().is_valid());
	// Header plus one cell: 16 + 12.
	EXPECT_EQ(probe->get_probe_data()->get_dynamic_data().size(), 28);

	// Without a start node or a parent there is nothing to search.
	GIProbe *alone = memnew(GIProbe);
	alone->bake();
	ASSERT_TRUE(alone->get_probe_data().is_valid());
	EXPECT_EQ(alone->get_probe_data()->get_dynamic_data().size(), 28);
	memdelete(alone);
}

// A probe a few thousandths thick keeps one row of cells across its thin
// axis, and the cube that crosses it fills part of that row.
TEST_F(GIProbeTest, AThinProbeBakesItsOneRowOfCells) {
	// The cube is 0.5 wide and so sticks out on both sides of a box only 0.002 thick.
	mesh_instance(level, Vector3(), 0.25f);
	probe->set_extents(Vector3(5, 0.001f, 5));
	probe->bake();
	ASSERT_TRUE(probe->get_probe_data().is_valid());
	const PoolVector<int> cells = probe->get_probe_data()->get_dynamic_data();
	ASSERT_GT(cells.size(), 28) << "more than the root";
	EXPECT_EQ(cells[2], 64);
	// The 10 units along x are split into 64 cells of about 0.156, far more than the thickness, so
	// y gets a single row rather than none.
	EXPECT_EQ(cells[3], 1);
	EXPECT_EQ(cells[4], 64);
	EXPECT_GT(cells[6], 0) << "leaves";
}

// Extents a script or a scene can give that make no grid: the bake is
// refused with the baker's report, and the last good data stay.
TEST_F(GIProbeTest, ExtentsThatMakeNoGridBakeNothing) {
	mesh_instance(level, Vector3(), 0.25f);
	// A good bake first, so there is something the refused ones could overwrite.
	probe->bake();
	const Ref<GIProbeData> good = probe->get_probe_data();
	ASSERT_TRUE(good.is_valid());
	// Zero, negative, not a number and infinite, spread over different axes. The setter stores
	// them as given; it is the bake that turns them down.
	for (const Vector3 &bad : { Vector3(0, 2, 2), Vector3(2, -1, 2), Vector3(2, 2, NAN), Vector3(INFINITY, 2, 2) }) {
		SCOPED_TRACE(String(Variant(bad)).utf8().get_data());
		probe->set_extents(bad);
		// Cleared after the extents are set, so only reports from the bake are counted.
		errors.clear();
		probe->bake();
		EXPECT_EQ(probe->get_probe_data(), good);
		// A refused bake reports twice, and the baker's own reason comes first.
		ASSERT_EQ(errors.count(), 2u);
		EXPECT_EQ(errors.errors[0].message, "The bake bounds must be finite with a positive size on every axis.");
	}
}

TEST_F(GIProbeTest, DebugBakeAddsAMultimeshChildEachTime) {
	mesh_instance(level, Vector3(), 0.25f);
	// The debug children take over the probe's owner, so it needs one for the check below to mean
	// anything.
	probe->set_owner(level);
	probe->debug_bake();
	probe->debug_bake();
	// The debug bake only builds something to look at: the probe's data stay unset, and a second
	// call adds another child instead of replacing the first.
	EXPECT_TRUE(probe->get_probe_data().is_null());
	ASSERT_EQ(probe->get_child_count(), 2);
	for (int i = 0; i < 2; i++) {
		MultiMeshInstance *mmi = Object::cast_to<MultiMeshInstance>(probe->get_child(i));
		ASSERT_NE(mmi, nullptr);
		EXPECT_EQ(mmi->get_owner(), level);
		ASSERT_TRUE(mmi->get_multimesh().is_valid());
		EXPECT_GT(mmi->get_multimesh()->get_instance_count(), 0);
	}
}

class GIProbeDataTest : public SpatialFixture {
protected:
	// The cells of a small real bake.
	static PoolVector<int> baked_cells() {
		// Uses the baker on its own, with no probe or scene. Its steps must run in this order:
		// begin, plot, finish, build.
		VoxelLightBaker baker;
		baker.begin_bake(2, AABB(Vector3(), Vector3(2, 2, 2)));
		Ref<Mesh> mesh = cube_mesh();
		// Shifted by 1, the cube covers 0 to 2 on each axis and so fills the bake box exactly. No
		// materials are passed.
		baker.plot_mesh(Transform(Basis(), Vector3(1, 1, 1)), mesh, Vector<Ref<Material>>(), Ref<Material>());
		baker.finish_plot();
		return baker.build_probe_data();
	}
};

TEST_F(GIProbeDataTest, SettingsPassThroughTheServerAndRoundTripInBothFormats) {
	Ref<GIProbeData> data;
	data.instance();
	const PoolVector<int> cells = baked_cells();
	const AABB bounds(Vector3(-1, -2, -3), Vector3(2, 4, 6));
	const Transform xform(Basis(Vector3(0, 1, 0), 0.5f), Vector3(1, 2, 3));
	data->set_bounds(bounds);
	data->set_cell_size(-0.25f); // the resource checks no settings
	data->set_to_cell_xform(xform);
	data->set_dynamic_data(cells);
	data->set_dynamic_range(0);
	data->set_energy(3);
	data->set_bias(0.125f);
	data->set_normal_bias(0.75f);
	data->set_propagation(0.5f);
	data->set_interior(true);
	data->set_compress(true);
	// Read back before any saving, so a failure further down points at the file formats and not at
	// the setters.
	EXPECT_EQ(ints(data->get_dynamic_data()), ints(cells));

	TempDir dir;
	EXPECT_EQ(ResourceSaver::save(dir.str("probe.tres"), data), OK);
	// Looks into the text file itself: the cells must be written out as an int array under their
	// property name.
	EXPECT_NE(dir.read("probe.tres").find("dynamic_data = PoolIntArray("), std::string::npos);
	Ref<GIProbeData> back;
	for (const char *file : { "probe.tres", "probe.res" }) {
		const String path = dir.str(file);
		ASSERT_EQ(ResourceSaver::save(path, data), OK) << file;
		// The last argument bypasses the resource cache, so the file is really read. The differing
		// handles below confirm that this is a second object.
		back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << file;
		EXPECT_NE(back->get_rid(), data->get_rid());
		EXPECT_EQ(back->get_bounds(), bounds);
		EXPECT_FLOAT_EQ(back->get_cell_size(), -0.25f);
		// Approximate, since the rotation's matrix entries are not round numbers; the cells are
		// ints and must match exactly.
		EXPECT_TRUE(back->get_to_cell_xform().is_equal_approx(xform));
		EXPECT_EQ(ints(back->get_dynamic_data()), ints(cells)) << file;
		EXPECT_EQ(back->get_dynamic_range(), 0);
		EXPECT_FLOAT_EQ(back->get_energy(), 3);
		EXPECT_FLOAT_EQ(back->get_bias(), 0.125f);
		EXPECT_FLOAT_EQ(back->get_normal_bias(), 0.75f);
		EXPECT_FLOAT_EQ(back->get_propagation(), 0.5f);
		EXPECT_TRUE(back->is_interior());
		EXPECT_TRUE(back->is_compressed());
	}

	// An empty array is no cells at all.
	errors.clear();
	back->set_dynamic_data(PoolVector<int>());
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(back->get_dynamic_data().size(), 0);
}

// The resource checks nothing: an array that describes no octree is the
// server's to judge when it sets the probe up, and reads back unchanged.
TEST_F(GIProbeDataTest, CellArraysAreStoredAsTheyAre) {
	const PoolVector<int> good = baked_cells();
	// The number of cells, so valid child indices run from 0 to n - 1.
	const int n = good[5];
	struct Case {
		const char *what;
		std::function<void(PoolVector<int> &)> spoil;
	};
	// The indices follow the layout of a 16-int header and then 12 ints per cell. Cutting at 20
	// ends in the middle of the root, which takes up 16 to 27. Index 16 + 12 is the first int of
	// the second cell, and 16 + 3 is the fourth of the root, where n points one past the last
	// cell.
	const Case cases[] = {
		{ "shorter than a cell", [](PoolVector<int> &d) { d.resize(20); } },
		{ "no levels", [](PoolVector<int> &d) { d.set(1, 0); } },
		{ "a size beyond its levels", [](PoolVector<int> &d) { d.set(3, 9); } },
		{ "one int too many", [](PoolVector<int> &d) { d.push_back(0); } },
		{ "a count that does not match", [n](PoolVector<int> &d) { d.set(5, n + 1); } },
		{ "a child pointing back", [](PoolVector<int> &d) { d.set(16 + 12 + 0, 0); } },
		{ "a child past the end", [n](PoolVector<int> &d) { d.set(16 + 3, n); } },
	};
	for (const Case &c : cases) {
		Ref<GIProbeData> data;
		data.instance();
		// The good array goes in first, so if the resource did turn a bad one away, the good one
		// would read back and the case would fail.
		data->set_dynamic_data(good);
		// Each case spoils a copy; `good` has to stay whole for the cases after it.
		PoolVector<int> bad = good;
		c.spoil(bad);
		errors.clear();
		data->set_dynamic_data(bad);
		EXPECT_EQ(errors.count(), 0u) << c.what;
		EXPECT_EQ(ints(data->get_dynamic_data()), ints(bad)) << c.what;
	}

	// A file with such an array loads with it, and saves it again.
	TempDir dir;
	// Only a header: its sixth int claims 5 cells, which would need 16 + 5 * 12 = 76 ints, but the
	// array stops at 16.
	dir.write("odd.tres", "[qv_resource type=\"GIProbeData\" format=2]\n\n[resource]\ncell_size = 0.5\ndynamic_data = PoolIntArray( 0, 2, 1, 1, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 )\n");
	errors.clear();
	const Ref<GIProbeData> loaded = ResourceLoader::load(dir.str("odd.tres"), "", true);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(loaded->get_dynamic_data().size(), 16);
	EXPECT_EQ(loaded->get_dynamic_data()[5], 5);
	EXPECT_FLOAT_EQ(loaded->get_cell_size(), 0.5f);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

TEST_F(GIProbeTest, ADuplicateGetsItsOwnCopyOfTheData) {
	mesh_instance(level, Vector3(), 0.25f);
	probe->bake();
	const Ref<GIProbeData> data = probe->get_probe_data();
	GIProbe *copy = Object::cast_to<GIProbe>(probe->duplicate());
	ASSERT_NE(copy, nullptr);
	const Ref<GIProbeData> copied = copy->get_probe_data();
	ASSERT_TRUE(copied.is_valid());
	// A different object with its own server handle but equal cells, so a later bake of the copy
	// leaves the original's data alone.
	EXPECT_NE(copied, data);
	EXPECT_NE(copied->get_rid(), data->get_rid());
	EXPECT_EQ(ints(copied->get_dynamic_data()), ints(data->get_dynamic_data()));
	// The data is attached on the server only; the node keeps no base.
	EXPECT_FALSE(copy->get_base().is_valid());
	EXPECT_FALSE(probe->get_base().is_valid());
	// The duplicate was never added to the tree, so it is freed by hand.
	memdelete(copy);
}

} // namespace QV_TEST_UNIT
