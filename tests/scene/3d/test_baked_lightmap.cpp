// BakedLightmapData: its capture settings and where they go, the user list
// and its stored triples, octree bytes handed to the capture as they are,
// and the text round trip. BakedLightmap: installing data on the
// instances it lists, the texel encodings, the save folder, the grid, the
// search for meshes and lights, and a whole bake with its files.

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "scene/3d/baked_lightmap.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/3d/spatial_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_os.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

// Copies into a standard vector, which can be compared with == and is printed by the test library
// when a check fails.
std::vector<uint8_t> bytes_of(const PoolVector<uint8_t> &p_data) {
	std::vector<uint8_t> out;
	for (int i = 0; i < p_data.size(); i++) {
		out.push_back(p_data[i]);
	}
	return out;
}

// Builders for the data resource's tests, with no node involved: a small texture to stand as a
// lightmap, real octree bytes from the baker, and the captured reports as plain text.
class BakedLightmapDataTest : public SpatialFixture {
protected:
	static Ref<ImageTexture> lightmap() {
		Ref<Image> image;
		image.instance();
		image->create(2, 2, false, Image::FORMAT_RGBA8);
		image->fill(Color(1, 0.5f, 0.25f, 1));
		Ref<ImageTexture> t;
		t.instance();
		t->create_from_image(image, 0);
		return t;
	}
	// The capture octree of a small lit bake: a lit cube in a 2-unit box.
	static PoolVector<uint8_t> baked_octree() {
		// The baker works in a fixed order: the box, the meshes, the light settings, the lights,
		// then finish_plot, and only then the octree. The cube is scaled by half and centred at
		// (1, 1, 1), the middle of the box that runs from 0 to 2.
		VoxelLightBaker baker;
		baker.begin_bake(3, AABB(Vector3(), Vector3(2, 2, 2)));
		Ref<CubeMesh> cube;
		cube.instance();
		Ref<Mesh> mesh = cube;
		baker.plot_mesh(Transform(Basis().scaled(Vector3(0.5f, 0.5f, 0.5f)), Vector3(1, 1, 1)), mesh, Vector<Ref<Material>>(), Ref<Material>());
		baker.prepare_light_bake(1, 0, 0.85f, 1);
		baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 1, 1, true);
		baker.finish_plot();
		return baker.build_capture_octree(3);
	}
	// Takes a report's own message where it has one and the text of the failed condition
	// otherwise, so a whole list of reports can be compared at once.
	std::vector<std::string> messages() const {
		std::vector<std::string> out;
		for (const CapturedError &e : errors.errors) {
			out.push_back(e.message.empty() ? e.error : e.message);
		}
		return out;
	}
};

TEST_F(BakedLightmapDataTest, ANewDataStoresItsSettingsAndSendsThemToItsCapture) {
	Ref<BakedLightmapData> data;
	data.instance();
	EXPECT_EQ(data->get_user_count(), 0);
	EXPECT_EQ(data->get_bounds(), AABB());
	EXPECT_FLOAT_EQ(data->get_energy(), 1.0f);
	EXPECT_EQ(data->get_cell_subdiv(), 1);
	EXPECT_EQ(data->get_cell_space_transform(), Transform());
	EXPECT_EQ(data->get_octree().size(), 0);

	// Recording starts after the defaults were read, so the log holds only what the four setters
	// send.
	record();
	const AABB bounds(Vector3(1, 2, 3), Vector3(4, 5, 6));
	const Transform xform(Basis(), Vector3(7, 8, 9));
	data->set_bounds(bounds);
	data->set_cell_space_transform(xform);
	data->set_cell_subdiv(5);
	data->set_energy(20); // beyond the editing hint: kept as it is
	// Fetched after the setters, so the expected lines also show that they spoke to the same
	// capture that get_rid hands out.
	const RID capture = data->get_rid();
	const std::vector<std::string> want = {
		"lightmap_capture_set_bounds(" + spy_args(capture, bounds) + ")",
		"lightmap_capture_set_octree_cell_transform(" + spy_args(capture, xform) + ")",
		"lightmap_capture_set_octree_cell_subdiv(" + spy_args(capture, 5) + ")",
		"lightmap_capture_set_energy(" + spy_args(capture, 20.0f) + ")",
	};
	// The whole list is compared, so each setter must make exactly one capture call, in the order
	// of the calls above.
	EXPECT_EQ(spy->with("lightmap_capture_"), want);
	EXPECT_EQ(data->get_bounds(), bounds);
	EXPECT_EQ(data->get_cell_space_transform(), xform);
	EXPECT_EQ(data->get_cell_subdiv(), 5);
	EXPECT_FLOAT_EQ(data->get_energy(), 20.0f);

	const std::string freed = "free(" + spy_args(capture) + ")"; // the handle reads nothing once freed
	spy->clear();
	// This was the last reference; the resource frees its capture as it goes, once.
	data.unref();
	EXPECT_EQ(spy->with("free"), std::vector<std::string>{ freed });
}

TEST_F(BakedLightmapDataTest, UsersComeFromTriplesAndRefuseMissingLightmaps) {
	Ref<BakedLightmapData> data;
	data.instance();
	const Ref<ImageTexture> t = lightmap();
	// Two triples of path, lightmap and instance. The second has no lightmap, so only the first
	// may become a user.
	Array triples;
	triples.push_back(NodePath("A"));
	triples.push_back(t);
	triples.push_back(-1);
	triples.push_back(NodePath("B/C"));
	triples.push_back(Variant());
	triples.push_back(2);

	data->set("user_data", triples);
	// The triple without a lightmap is refused by itself, with one report; the one before it is
	// kept.
	EXPECT_EQ(messages(), std::vector<std::string>{ "Condition \"p_lightmap.is_null()\" is true." });
	ASSERT_EQ(data->get_user_count(), 1);
	EXPECT_EQ(data->get_user_path(0), NodePath("A"));
	EXPECT_EQ(data->get_user_lightmap(0), Ref<Texture>(t));
	EXPECT_EQ(data->get_user_instance(0), -1);

	errors.clear();
	// Seven values, and 7 % 3 = 1: a list that does not divide into triples is refused as a whole.
	// The user count stays at 1, so not even its good first triple is taken.
	Array four = triples.duplicate();
	four.push_back(1);
	data->set("user_data", four);
	EXPECT_EQ(messages(), std::vector<std::string>{ "Condition \"(p_data.size() % 3) != 0\" is true." });
	EXPECT_EQ(data->get_user_count(), 1);

	// Triples append; clearing first replaces.
	data->add_user(NodePath("D"), t, 3);
	// Two users are stored as six values, path, lightmap and instance in turn, the same layout the
	// setter reads.
	const Array stored = data->get("user_data");
	ASSERT_EQ(stored.size(), 6);
	const Variant::Type types[6] = { Variant::NODE_PATH, Variant::OBJECT, Variant::INT, Variant::NODE_PATH, Variant::OBJECT, Variant::INT };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(stored[i].get_type(), types[i]) << i;
	}
	errors.clear();
	// Setting does not clear: the 2 users already there and the 2 from the list make 4. After
	// clear_users the same list gives 2.
	data->set("user_data", stored);
	EXPECT_EQ(data->get_user_count(), 4);
	data->clear_users();
	data->set("user_data", stored);
	EXPECT_EQ(data->get_user_count(), 2);
	EXPECT_EQ(data->get_user_instance(1), 3);
	EXPECT_EQ(errors.count(), 0u);

	// The values just outside the valid range 0 to 1. Each of the three getters reports once and
	// returns an empty answer, which for the instance is -1, the same value a plain mesh user
	// carries.
	for (int bad : { -1, 2 }) {
		errors.clear();
		EXPECT_EQ(data->get_user_path(bad), NodePath());
		EXPECT_TRUE(data->get_user_lightmap(bad).is_null());
		EXPECT_EQ(data->get_user_instance(bad), -1);
		ASSERT_EQ(errors.count(), 3u);
		EXPECT_NE(errors.errors[0].error.find("p_user"), std::string::npos);
		EXPECT_NE(errors.errors[0].error.find("users.size()"), std::string::npos);
	}
}

// The resource hands any bytes to the capture: the server refuses what is
// no whole array of records, and takes cells whose links lead anywhere
// (its walk stops at a link outside the cells).
TEST_F(BakedLightmapDataTest, OctreeBytesGoToTheCaptureAsTheyAre) {
	const PoolVector<uint8_t> good = baked_octree();
	// More than two whole records, because one of the cases below writes into record 1.
	ASSERT_GT(good.size(), 72 * 2);
	const int n = good.size() / 72;
	// Child slot j of record c sits at 72c + 40 + 4j.
	auto set_child = [](PoolVector<uint8_t> &d, int c, int j, uint32_t v) {
		PoolVector<uint8_t>::Write w = d.write();
		// The link is copied bytewise, so the address needs no alignment. Slot 0 of record 1 sits
		// at 72 + 40 = 112, and the eight slots of a record end at its 72nd byte.
		memcpy(w.ptr() + 72 * c + 40 + 4 * j, &v, 4);
	};
	const char *server_refusal = "Condition \"p_octree.size() == 0 || (p_octree.size() % sizeof(LightmapCaptureOctree)) != 0\" is true.";
	struct Case {
		const char *what;
		std::function<void(PoolVector<uint8_t> &)> spoil;
		bool refused;
	};
	const Case cases[] = {
		{ "empty", [](PoolVector<uint8_t> &d) { d.resize(0); }, true },
		{ "a cut record", [](PoolVector<uint8_t> &d) { d.resize(d.size() - 1); }, true },
		{ "a child pointing at itself", [set_child](PoolVector<uint8_t> &d) { set_child(d, 1, 0, 1); }, false },
		{ "a child past the end", [set_child, n](PoolVector<uint8_t> &d) { set_child(d, 0, 5, uint32_t(n)); }, false },
	};
	// Each case starts from good bytes. A refusal must then leave those in place, while bytes that
	// are taken must read back exactly as given, bad links included.
	for (const Case &c : cases) {
		Ref<BakedLightmapData> data;
		data.instance();
		data->set_octree(good);
		// PoolVector copies on write, so spoiling this one leaves the good bytes unchanged for the
		// later cases.
		PoolVector<uint8_t> bad = good;
		c.spoil(bad);
		errors.clear();
		data->set_octree(bad);
		if (c.refused) {
			ASSERT_EQ(errors.count(), 1u) << c.what;
			EXPECT_TRUE(errors.has(server_refusal)) << c.what;
			EXPECT_EQ(bytes_of(data->get_octree()), bytes_of(good)) << c.what;
		} else {
			EXPECT_EQ(errors.count(), 0u) << c.what;
			EXPECT_EQ(bytes_of(data->get_octree()), bytes_of(bad)) << c.what;
		}
	}
}

TEST_F(BakedLightmapDataTest, DataRoundTripsInBothFormatsAndBadOctreesLoadEmpty) {
	Ref<BakedLightmapData> data;
	data.instance();
	const PoolVector<uint8_t> octree = baked_octree();
	data->set_bounds(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	data->set_cell_space_transform(Transform(Basis().scaled(Vector3(4, 4, 4)), Vector3(4, 4, 4)));
	data->set_cell_subdiv(3);
	data->set_energy(2.5f);
	data->set_octree(octree);
	data->add_user(NodePath("Room/Floor"), lightmap(), -1);
	data->add_user(NodePath("Grid"), lightmap(), 4);

	TempDir dir;
	// The ending selects the format, text for .tres and binary for .res, and both must carry the
	// same values.
	for (const char *file : { "lightmap.tres", "lightmap.res" }) {
		const String path = dir.str(file);
		ASSERT_EQ(ResourceSaver::save(path, data), OK) << file;
		// The last argument bypasses the resource cache. Without it the load could return an
		// object already in memory, and the file would go untested.
		const Ref<BakedLightmapData> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << file;
		EXPECT_EQ(back->get_bounds(), data->get_bounds());
		// Compared approximately, while the bounds of whole numbers are expected back exactly.
		EXPECT_TRUE(back->get_cell_space_transform().is_equal_approx(data->get_cell_space_transform()));
		EXPECT_EQ(back->get_cell_subdiv(), 3);
		EXPECT_FLOAT_EQ(back->get_energy(), 2.5f);
		// The octree must survive byte for byte, since its records hold links that any change
		// would misdirect.
		EXPECT_EQ(bytes_of(back->get_octree()), bytes_of(octree)) << file;
		ASSERT_EQ(back->get_user_count(), 2) << file;
		EXPECT_EQ(back->get_user_path(1), NodePath("Grid"));
		EXPECT_EQ(back->get_user_instance(1), 4);
		ASSERT_TRUE(back->get_user_lightmap(0).is_valid());
		EXPECT_EQ(back->get_user_lightmap(0)->get_width(), 2);
	}

	// A file whose octree is cut short loads with the report and no octree.
	dir.write("bad.tres", "[qv_resource type=\"BakedLightmapData\" format=2]\n\n[resource]\ncell_subdiv = 2\noctree = PoolByteArray( 1, 2, 3 )\n");
	errors.clear();
	const Ref<BakedLightmapData> bad = ResourceLoader::load(dir.str("bad.tres"), "", true);
	ASSERT_TRUE(bad.is_valid());
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(bad->get_octree().size(), 0);
	EXPECT_EQ(bad->get_cell_subdiv(), 2);
}

} // namespace QV_TEST_UNIT

// ---- the node and its bake ----

namespace QV_TEST_UNIT {

// Bakes several meshes under one path and names each mesh's instance, as
// grid maps do.
class BakeMeshesSpatial : public Spatial {
	QVCLASS(BakeMeshesSpatial, Spatial);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("get_bake_meshes", &BakeMeshesSpatial::get_bake_meshes);
		ClassDB::bind_method("get_bake_mesh_instance", &BakeMeshesSpatial::get_bake_mesh_instance);
	}

public:
	// Mesh and transform in turn, two entries for each index. A mesh entry may be null, and its
	// pair still counts as an index.
	Array meshes;
	RID instance;
	Array get_bake_meshes() const { return meshes; }
	// Only index 2 has an instance. Any other index answers with an empty handle, which the
	// lightmap node has to pass over.
	RID get_bake_mesh_instance(int p_index) const { return p_index == 2 ? instance : RID(); }
};

// Deriving from ProjectSettings gives access to its resource_dir. The member pointer has the type
// of the base class, so it can be applied to the real singleton with ->*, without a cast.
struct LightmapRootAccess : public ProjectSettings {
	static String ProjectSettings::*root() { return &LightmapRootAccess::resource_dir; }
};

// A square of 4 x 4 units at height p_y facing up, with UV2.
Ref<ArrayMesh> uv2_floor(real_t p_y, const String &p_name = "") {
	const Vector3 corners[4] = { Vector3(-2, p_y, -2), Vector3(2, p_y, -2), Vector3(2, p_y, 2), Vector3(-2, p_y, 2) };
	const Vector2 uvs[4] = { Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) };
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;
	PoolVector<Vector2> uv2;
	// Two triangles that share the diagonal from corner 0 to corner 2. UV2 covers the full unit
	// square, so the floor fills its whole lightmap.
	for (int i : { 0, 1, 2, 2, 3, 0 }) {
		vertices.push_back(corners[i]);
		normals.push_back(Vector3(0, 1, 0));
		uv2.push_back(uvs[i]);
	}
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = vertices;
	arrays[Mesh::ARRAY_NORMAL] = normals;
	arrays[Mesh::ARRAY_TEX_UV2] = uv2;
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays, Array(), 0);
	mesh->set_name(p_name);
	// The hint gives the size of the lightmap in texels; unless a test sets another, a floor bakes
	// to 4 by 4.
	mesh->set_lightmap_size_hint(Vector2(4, 4));
	return mesh;
}

// Builds a level scene in a temporary project with a bake node in it. The box is 4 units wide and
// split into cells of 0.5, which keeps the real bakes small.
class BakedLightmapTest : public SpatialFixture {
public: // the case tables build through the fixture
	TempDir dir;
	String saved_root;
	Spatial *level = nullptr;
	BakedLightmap *lm = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<BakeMeshesSpatial>();
		}
		ProjectSettings *ps = ProjectSettings::get_singleton();
		saved_root = ps->*LightmapRootAccess::root();
		ps->*LightmapRootAccess::root() = dir.str();
		// The scene's folder must exist: relative image paths start from it, and the bake does not
		// create folders.
		dir.mkdir("levels");
		level = memnew(Spatial);
		level->set_name("Level");
		// The file name is what gives a relative image path its base; the scene itself is never
		// saved.
		level->set_filename("res://levels/a.tscn");
		root()->add_child(level);
		lm = memnew(BakedLightmap);
		lm->set_name("Lightmap");
		lm->set_extents(Vector3(2, 2, 2));
		lm->set_bake_cell_size(0.5f);
		lm->set_capture_cell_size(1);
		add(lm, level);
	}
	void TearDown() override {
		// Put back before the level is torn down. TearDown also runs after a failed ASSERT, so the
		// temporary root does not leak into later tests.
		ProjectSettings::get_singleton()->*LightmapRootAccess::root() = saved_root;
		SpatialFixture::TearDown();
	}
	template <class T>
	T *add(T *p_node, Node *p_parent) {
		p_parent->add_child(p_node);
		// The owner is set after add_child because it has to be an ancestor of the node. Without
		// an owner the bake's search would pass the node over.
		p_node->set_owner(level);
		return p_node;
	}
	MeshInstance *floor_instance(const String &p_name, const Ref<Mesh> &p_mesh) {
		MeshInstance *mi = memnew(MeshInstance);
		mi->set_name(p_name);
		mi->set_mesh(p_mesh);
		// Only geometry with this flag takes part in a bake.
		mi->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
		return add(mi, level);
	}
	static Ref<ImageTexture> texture() {
		Ref<Image> image;
		image.instance();
		image->create(1, 1, false, Image::FORMAT_RGB8);
		Ref<ImageTexture> t;
		t.instance();
		t->create_from_image(image, 0);
		return t;
	}
	// The log line expected when p_target is given p_texture from this node's instance. An empty
	// p_texture is the line for taking the lightmap away.
	std::string use_lightmap(RID p_target, RID p_texture) const {
		return "instance_set_use_lightmap(" + spy_args(p_target, lm->get_instance(), p_texture) + ")";
	}
};

TEST_F(BakedLightmapTest, ANewNodeHoldsItsDefaultsAndSettersOnlyStore) {
	BakedLightmap *n = memnew(BakedLightmap);
	EXPECT_EQ(n->get_aabb(), AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	EXPECT_EQ(n->get_bake_quality(), BakedLightmap::BAKE_QUALITY_MEDIUM);
	EXPECT_EQ(n->get_bake_mode(), BakedLightmap::BAKE_MODE_CONE_TRACE);
	EXPECT_EQ(n->get_image_path(), ".");
	EXPECT_FLOAT_EQ(n->get_bake_cell_size(), 0.25f);
	EXPECT_FLOAT_EQ(n->get_capture_cell_size(), 0.5f);
	EXPECT_FLOAT_EQ(n->get_bake_default_texels_per_unit(), 20.0f);
	EXPECT_FLOAT_EQ(n->get_propagation(), 1.0f);
	EXPECT_FLOAT_EQ(n->get_energy(), 1.0f);
	EXPECT_FALSE(n->is_hdr());
	EXPECT_TRUE(n->get_light_data().is_null());
	record();
	// A cell size of 100 is far larger than the box and is still kept: the setters check nothing,
	// and what cannot be baked is turned down by the bake.
	n->set_bake_cell_size(100);
	n->set_extents(Vector3(1, 2, 3));
	n->set_light_data(Ref<BakedLightmapData>());
	// Counts every server call and not only those of one kind, so changing the box or the data
	// must send nothing at all here.
	EXPECT_EQ(spy->calls.size(), 0u);
	EXPECT_FLOAT_EQ(n->get_bake_cell_size(), 100);
	// Extents are half sizes around the centre: (1, 2, 3) gives a box from (-1, -2, -3) with size
	// (2, 4, 6).
	EXPECT_EQ(n->get_aabb(), AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)));
	memdelete(n);
}

TEST_F(BakedLightmapTest, InstalledDataLightsItsUsersWhileInTheTree) {
	MeshInstance *floor = floor_instance("Floor", uv2_floor(0));
	BakeMeshesSpatial *grid = add(memnew(BakeMeshesSpatial), level);
	grid->set_name("Grid");
	grid->instance = floor->get_instance(); // any instance will do
	const Ref<ImageTexture> t1 = texture();
	const Ref<ImageTexture> t2 = texture();
	Ref<BakedLightmapData> data;
	data.instance();
	// Paths are relative to the lightmap node. An index of -1 means the node's own instance; any
	// other index is asked of the node through get_bake_mesh_instance.
	data->add_user(NodePath("../Floor"), t1, -1);
	data->add_user(NodePath("../Grid"), t2, 2);
	data->add_user(NodePath("../Grid"), t2, 1); // the grid names no instance for it
	data->add_user(NodePath("../Gone"), t1, -1);

	// Taken out first, so that setting the data and assigning the lightmaps can be seen apart: the
	// base is set at once, the users wait until the node enters the tree.
	level->remove_child(lm);
	record();
	lm->set_light_data(data);
	EXPECT_EQ(spy->with("instance_set_base"), std::vector<std::string>{ "instance_set_base(" + spy_args(lm->get_instance(), data->get_rid()) + ")" });
	EXPECT_EQ(spy->count("instance_set_use_lightmap"), 0) << "nothing is assigned outside the tree";

	// Only two of the four users lead to a call. The grid has no instance for index 1, which is
	// passed over, and "../Gone" finds no node. Both calls name the same instance because the grid
	// was given the floor's.
	const std::vector<std::string> assigned = { use_lightmap(floor->get_instance(), t1->get_rid()), use_lightmap(floor->get_instance(), t2->get_rid()) };
	const std::vector<std::string> cleared = { use_lightmap(floor->get_instance(), RID()), use_lightmap(floor->get_instance(), RID()) };
	// The second pass shows that leaving the tree keeps the data, so entering again assigns the
	// same lightmaps.
	for (int pass = 0; pass < 2; pass++) {
		spy->clear();
		errors.clear();
		level->add_child(lm);
		EXPECT_EQ(spy->with("instance_set_use_lightmap"), assigned) << "pass " << pass;
		EXPECT_EQ(errors.count(), 2u) << "the lost path: its lookup and the missing instance";
		EXPECT_TRUE(errors.has_from("_assign_lightmaps", "Condition \"!vi\" is true. Continuing.")) << errors.last();
		spy->clear();
		errors.clear();
		level->remove_child(lm);
		EXPECT_EQ(spy->with("instance_set_use_lightmap"), cleared) << "pass " << pass;
		EXPECT_TRUE(errors.has_from("_clear_lightmaps", "Condition \"!vi\" is true. Continuing.")) << errors.last();
	}

	// Replacing the data inside the tree clears the old users, switches the
	// base and assigns the new ones.
	level->add_child(lm);
	Ref<BakedLightmapData> other;
	other.instance();
	other->add_user(NodePath("../Floor"), t2, -1);
	spy->clear();
	lm->set_light_data(other);
	// The order matters: the old users are found through the old data, so they are cleared before
	// it is replaced. The base goes to an empty handle first and then to the new capture, and the
	// new user comes last.
	const std::vector<std::string> want = {
		use_lightmap(floor->get_instance(), RID()),
		use_lightmap(floor->get_instance(), RID()),
		"instance_set_base(" + spy_args(lm->get_instance(), RID()) + ")",
		"instance_set_base(" + spy_args(lm->get_instance(), other->get_rid()) + ")",
		use_lightmap(floor->get_instance(), t2->get_rid()),
	};
	std::vector<std::string> got;
	for (const std::string &c : spy->calls) {
		// rfind with position 0 is a test for the prefix. It keeps the base and the lightmap calls
		// in one list, so their order relative to each other is checked.
		if (c.rfind("instance_set_", 0) == 0) {
			got.push_back(c);
		}
	}
	EXPECT_EQ(got, want);
}

TEST_F(BakedLightmapTest, TexelsEncodeAsHalfFloatsAndSRGBBytes) {
	// 65504 is the largest finite half and 1e9 becomes infinity. 1e-5 lies below the smallest
	// normal half, about 6.1e-5, and goes to plain zero, for the negative value without its sign.
	const std::pair<float, uint16_t> halves[] = { { 1.0f, 0x3C00 }, { 65504.0f, 0x7BFF }, { 1e-5f, 0 }, { -1e-5f, 0 }, { 1e9f, 0x7C00 }, { -2.0f, 0xC000 }, { NAN, 0x7FFF } };
	for (const auto &h : halves) {
		EXPECT_EQ(BakedLightmap::encode_half(h.first), h.second) << h.first;
	}
	// The curve in double, truncated: the values just past a step stay below it.
	const std::pair<float, int> bytes[] = { { 0.0f, 0 }, { 0.0031308f, 10 }, { 0.5f, 187 }, { 1.0f, 255 }, { 2.0f, 255 }, { -1.0f, 0 }, { NAN, 0 },
		{ 0.00477695279f, 14 }, { 0.00604883209f, 17 }, { 0.0262412187f, 44 }, { 0.0273208879f, 45 } };
	for (const auto &b : bytes) {
		EXPECT_EQ(int(BakedLightmap::encode_srgb_byte(b.first)), b.second) << b.first;
	}
}

TEST_F(BakedLightmapTest, TheSaveFolderComesFromTheImagePathOrTheScene) {
	// The folders are made by hand because a bake refuses a folder that does not exist.
	// "levels/light/maps" exists so that the row with the backslash fails for its spelling and not
	// for want of a folder.
	dir.mkdir("lightmaps");
	dir.mkdir("top");
	dir.mkdir("levels/light");
	dir.mkdir("levels/light/maps");
	// At height -1 the floor lies inside the box of 2 units each way. Its mesh name becomes the
	// name of the file.
	floor_instance("Floor", uv2_floor(-1, "Floor"));
	struct Case {
		const char *image_path;
		bool scene_file;
		BakedLightmap::BakeError result;
		const char *message; // empty: none
		const char *stored; // the path the floor's lightmap is stored under; empty: no bake
		const char *refused = ""; // the folder layer's own report before the bake's; empty: none
	};
	const Case cases[] = {
		{ "res://lightmaps", false, BakedLightmap::BAKE_ERROR_OK, "", "res://lightmaps/Floor.tex" },
		{ "", true, BakedLightmap::BAKE_ERROR_OK, "", "res://levels/Floor.tex" },
		{ "lm", true, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, "Invalid Save Path 'res://levels/lm'.", "" },
		{ ".", false, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, "", "" },
		{ "res://./nolm/", false, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, "Invalid Save Path 'res://./nolm/'.", "" },
		// A folder is opened as named: through ".." it opens when every folder
		// on the way exists, and its lightmaps are stored under the path the
		// loader finds them by. Through a missing folder, past the top of the
		// project or through '\\' it does not open.
		{ "../lightmaps", true, BakedLightmap::BAKE_ERROR_OK, "", "res://lightmaps/Floor.tex" },
		{ "res://gone/../lightmaps/.", false, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, "Invalid Save Path 'res://gone/../lightmaps/.'.", "" },
		{ "../../top", true, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, "Invalid Save Path 'res://levels/../../top'.", "", "Refused a path that leaves its root: \"res://levels/../../top\"." },
		{ "res://../top", false, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, "Invalid Save Path 'res://../top'.", "", "Refused a path that leaves its root: \"res://../top\"." },
		{ "light\\maps", true, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, "Invalid Save Path 'res://levels/light\\maps'.", "" },
		{ "..\\..\\top", true, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, "Invalid Save Path 'res://levels/..\\..\\top'.", "" },
	};
	for (const Case &c : cases) {
		level->set_filename(c.scene_file ? "res://levels/a.tscn" : "");
		lm->set_image_path(c.image_path);
		errors.clear();
		EXPECT_EQ(lm->bake(), c.result) << c.image_path;
		if (c.message[0]) {
			// A refused climb is reported twice, first by the folder layer and then by the bake;
			// the other failures only by the bake, so the bake's report is the last one in either
			// case.
			ASSERT_EQ(errors.count(), c.refused[0] ? 2u : 1u) << c.image_path;
			if (c.refused[0]) {
				const CapturedError &first = errors.errors[0];
				EXPECT_NE((first.error + first.message).find(c.refused), std::string::npos) << first.error << first.message;
			}
			const CapturedError &e = errors.errors.back();
			EXPECT_EQ(e.function, "bake");
			if (e.message.empty()) {
				EXPECT_EQ(e.error, c.message); // a plain report: the text itself
			} else {
				EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
			}
		} else {
			EXPECT_EQ(errors.count(), 0u) << c.image_path;
		}
		EXPECT_EQ(lm->get_light_data().is_valid(), c.result == BakedLightmap::BAKE_ERROR_OK) << "data comes only with a bake";
		if (c.stored[0] && lm->get_light_data().is_valid()) {
			const Ref<Texture> tex = lm->get_light_data()->get_user_lightmap(0);
			ASSERT_TRUE(tex.is_valid()) << c.image_path;
			EXPECT_EQ(std::string(tex->get_path().utf8().get_data()), c.stored) << c.image_path;
			// A scene that names the lightmap by that path gets this texture, not a second copy.
			EXPECT_EQ(ResourceLoader::load(tex->get_path()), RES(tex)) << c.image_path;
			EXPECT_EQ(ResourceLoader::load(c.stored), RES(tex)) << c.image_path;
			const std::string on_disk = std::string(c.stored).substr(strlen("res://"));
			EXPECT_TRUE(dir.exists(on_disk)) << c.image_path << ": the file is in the project";
			::remove(dir.path(on_disk).c_str()); // the next row makes its own
		}
		// The data is dropped after each row; otherwise a failing row would still hold the data of
		// the row before, and the check that data comes only with a bake would be wrong.
		lm->set_light_data(Ref<BakedLightmapData>());
	}
}

TEST_F(BakedLightmapTest, TheGridFitsThePowerOfTwoAboveTheBox) {
	// Expected grid for each box. 2^(capture_subdiv - 1) cells span the widened side: in the first
	// row 2^7 = 128 over 32 units is 4 per unit, and in the last 128 over 65536 * 0.0005 = 32.768
	// units is 3.90625.
	struct Case {
		Vector3 extents;
		float cell;
		float capture;
		int capture_subdiv;
		float cells_per_unit;
	};
	const Case cases[] = {
		{ Vector3(10, 5, 5), 0.25f, 0.5f, 8, 4 }, // 80 cells round up to 128 over 32 units
		{ Vector3(1, 1, 1), 4, 0.5f, 2, 0.5f }, // a cell beyond the box still makes one: with none the box has no side to bake
		{ Vector3(1, 1, 1), 0.5f, 0.25f, 4, 4 },
		{ Vector3(150, 1, 1), 0.25f, 0.25f, 13, 8 }, // 1200 cells round up to 2048 over 512 units
		{ Vector3(2048, 1, 1), 0.25f, 0.25f, 16, 8 }, // 16384 cells
		{ Vector3(10, 5, 5), 0.0005f, 0.5f, 8, 3.90625f }, // 40000 cells round up to 65536: 18 levels
	};
	// Starting from a node without meshes keeps the rows quick. The bake still succeeds and fills
	// in the grid, which is all that is looked at here.
	Node *nothing = memnew(Node); // a start node without meshes
	for (const Case &c : cases) {
		lm->set_extents(c.extents);
		lm->set_bake_cell_size(c.cell);
		lm->set_capture_cell_size(c.capture);
		EXPECT_EQ(lm->bake(nothing), BakedLightmap::BAKE_ERROR_OK);
		const Ref<BakedLightmapData> data = lm->get_light_data();
		EXPECT_EQ(data->get_cell_subdiv(), c.capture_subdiv);
		EXPECT_EQ(data->get_bounds(), AABB(-c.extents, c.extents * 2));
		const Transform t = data->get_cell_space_transform();
		// The transform takes the box's low corner to the origin of the grid and then counts in
		// capture cells.
		EXPECT_TRUE(t.xform(-c.extents).is_equal_approx(Vector3()));
		EXPECT_TRUE(t.basis.get_scale().is_equal_approx(Vector3(1, 1, 1) * c.cells_per_unit)) << String(Variant(t)).utf8().get_data();
		EXPECT_EQ(data->get_octree().size() % 72, 0);
		// Even with nothing plotted the octree holds at least one 72-byte record.
		EXPECT_GE(data->get_octree().size(), 72);
	}
	// The start node was never put in the tree, so it is freed by hand.
	memdelete(nothing);
	// 2^30 cells along a side would be 2^31 leaves, past an int; past that
	// the count itself is not an int.
	lm->set_extents(Vector3(2048, 1, 1));
	// The side is 4096 units. At 5e-6 it takes about 8.2e8 cells, which round up to 2^30; at 1e-6
	// it takes about 4.1e9, more than an int can hold.
	for (const float cell : { 5e-6f, 1e-6f }) {
		lm->set_bake_cell_size(cell);
		errors.clear();
		EXPECT_EQ(lm->bake(), BakedLightmap::BAKE_ERROR_NO_MESHES) << cell << ": a grid past an int's leaves is refused";
		EXPECT_EQ(errors.count(), 1u) << cell;
	}

	// Settings a script can give that make no grid: refused with a report,
	// the data of the last good bake kept.
	lm->set_bake_cell_size(0.5f);
	lm->set_extents(Vector3(2, 2, 2));
	ASSERT_EQ(lm->bake(), BakedLightmap::BAKE_ERROR_OK);
	const Ref<BakedLightmapData> good = lm->get_light_data();
	// The cell is zero, negative or NaN in the first three rows; the box is inverted, NaN,
	// infinite or far too large in the others. The second half of each row is sound, so the
	// refusal can only come from the first or the box in question.
	const struct {
		float cell;
		Vector3 extents;
	} bad[] = {
		{ 0, Vector3(2, 2, 2) },
		{ -0.5f, Vector3(2, 2, 2) },
		{ float(NAN), Vector3(2, 2, 2) },
		{ 0.5f, Vector3(-2, -2, -2) },
		{ 0.5f, Vector3(2, float(NAN), 2) },
		{ 0.5f, Vector3(2, float(INFINITY), 2) },
		{ 0.5f, Vector3(1e30f, 1e30f, 1e30f) },
	};
	for (const auto &b : bad) {
		lm->set_bake_cell_size(b.cell);
		lm->set_extents(b.extents);
		errors.clear();
		// Only the failure and a report are asked for, not a certain error code, so the order of
		// the bake's checks may change.
		EXPECT_NE(lm->bake(), BakedLightmap::BAKE_ERROR_OK) << b.cell << " " << String(Variant(b.extents)).utf8().get_data();
		EXPECT_GE(errors.count(), 1u);
		// Compares the reference itself: the node must hold the same object and not an equal copy.
		EXPECT_EQ(lm->get_light_data(), good);
	}
}

TEST_F(BakedLightmapTest, SearchTakesBakedMeshesAndLights) {
	MeshInstance *floor = floor_instance("Floor", uv2_floor(0));
	// Without UV2 the mesh is left out, but its children are searched.
	Ref<ArrayMesh> no_uv2;
	no_uv2.instance();
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	PoolVector<Vector3> v;
	v.push_back(Vector3());
	v.push_back(Vector3(1, 0, 0));
	v.push_back(Vector3(0, 0, 1));
	arrays[Mesh::ARRAY_VERTEX] = v;
	no_uv2->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays, Array(), 0);
	// Flagged for baked light and inside the box, so the only reason to leave it out is its lack
	// of UV2.
	MeshInstance *plain = floor_instance("Plain", no_uv2);
	Spatial *hidden = add(memnew(Spatial), plain);
	// Hiding works differently for the two kinds: the mesh below this node is left out, but the
	// lamp below it is still found.
	hidden->set_visible(false);
	MeshInstance *under_hidden = memnew(MeshInstance);
	under_hidden->set_mesh(uv2_floor(0));
	under_hidden->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
	add(under_hidden, hidden);
	OmniLight *lamp = add(memnew(OmniLight), hidden);
	DirectionalLight *off = add(memnew(DirectionalLight), level);
	// A light with baking disabled is the one kind left out here, which leaves the lamp as the
	// only light.
	off->set_bake_mode(Light::BAKE_DISABLED);
	// Touching the box's face from outside only.
	MeshInstance *touching = floor_instance("Touching", uv2_floor(0));
	// The floor reaches 2 units each way, so moved by 4 it runs from x = 2 to x = 6 and shares
	// only the face x = 2 with the box. That does not count as being inside.
	touching->set_translation(Vector3(4, 0, 0));
	// A node of the script's own (no owner) is not searched.
	MeshInstance *unowned = memnew(MeshInstance);
	unowned->set_mesh(uv2_floor(0));
	unowned->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
	// Added directly and not through add(), so that it has no owner.
	level->add_child(unowned);
	BakeMeshesSpatial *grid = add(memnew(BakeMeshesSpatial), level);
	grid->set_name("Grid");
	const Ref<Mesh> a = uv2_floor(0, "A");
	const Ref<Mesh> b = uv2_floor(0, "B");
	// Three pairs: A at index 0, nothing at index 1 and B at index 2. The empty pair is skipped
	// but keeps its number, so B is found as 2 and its instance can later be asked for by that
	// index.
	grid->meshes.push_back(a);
	grid->meshes.push_back(Transform());
	grid->meshes.push_back(Variant());
	grid->meshes.push_back(Transform());
	grid->meshes.push_back(b);
	grid->meshes.push_back(Transform(Basis(), Vector3(0, 1, 0)));

	List<BakedLightmap::PlotMesh> meshes;
	List<BakedLightmap::PlotLight> lights;
	lm->_find_meshes_and_lights(level, meshes, lights);
	std::vector<std::string> found;
	for (const List<BakedLightmap::PlotMesh>::Element *E = meshes.front(); E; E = E->next()) {
		found.push_back(std::string(String(E->get().path).utf8().get_data()) + "#" + std::to_string(E->get().instance_index));
	}
	// The found meshes come in tree order, each as its path from the lightmap node and its index,
	// -1 for a mesh instance.
	const std::vector<std::string> want = { "../Floor#-1", "../Grid#0", "../Grid#2" };
	EXPECT_EQ(found, want);
	EXPECT_EQ(meshes.back()->get().mesh, b);
	// The transform from the pair is carried into the lightmap node's space. All nodes involved
	// stand at the origin, so B's offset appears unchanged.
	EXPECT_TRUE(meshes.back()->get().local_transform.origin.is_equal_approx(Vector3(0, 1, 0)));
	EXPECT_EQ(meshes.front()->get().surface_materials.size(), 1);
	ASSERT_EQ(lights.size(), 1);
	EXPECT_EQ(lights.front()->get().light, lamp);
	(void)floor;
}

TEST_F(BakedLightmapTest, ABakeSavesOneLightmapPerMeshAndInstallsItsUsers) {
	// One mesh used by two nodes. Each still needs a lightmap of its own, so the second file gets
	// a number: "Rock.tex" and "Rock2.tex".
	const Ref<Mesh> rock = uv2_floor(-1, "Rock");
	MeshInstance *first = floor_instance("First", rock);
	MeshInstance *second = floor_instance("Second", rock);
	// A name with ':' cannot be a file name and falls back to "LightMap".
	MeshInstance *plain = floor_instance("Plain", uv2_floor(-1, "a:b"));
	DirectionalLight *sun = add(memnew(DirectionalLight), level);
	sun->set_rotation_degrees(Vector3(-90, 0, 0)); // shining straight down
	sun->set_bake_mode(Light::BAKE_ALL);
	lm->set_bake_mode(BakedLightmap::BAKE_MODE_RAY_TRACE);
	lm->set_bake_quality(BakedLightmap::BAKE_QUALITY_LOW);
	lm->set_image_path("");

	record();
	// Baked twice over the same files: the names must not go on counting, and the textures must be
	// reused.
	for (int bake = 0; bake < 2; bake++) {
		ASSERT_EQ(lm->bake(nullptr, true), BakedLightmap::BAKE_ERROR_OK);
	}
	const Ref<BakedLightmapData> data = lm->get_light_data();
	ASSERT_TRUE(data.is_valid());
	ASSERT_EQ(data->get_user_count(), 3);
	const char *files[3] = { "Rock.tex", "Rock2.tex", "LightMap.tex" };
	const char *paths[3] = { "../First", "../Second", "../Plain" };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(data->get_user_path(i), NodePath(paths[i]));
		EXPECT_EQ(data->get_user_instance(i), -1);
		const Ref<ImageTexture> tex = data->get_user_lightmap(i);
		ASSERT_TRUE(tex.is_valid());
		EXPECT_EQ(tex->get_path(), String("res://levels/") + files[i]);
		// The byte lightmap holds sRGB values, so the texture carries the flag that has it
		// converted back to linear.
		EXPECT_EQ(tex->get_flags(), uint32_t(Texture::FLAGS_DEFAULT | Texture::FLAG_CONVERT_TO_LINEAR));
		EXPECT_EQ(tex->get_format(), Image::FORMAT_RGB8);
		EXPECT_TRUE(dir.exists(std::string("levels/") + files[i])) << files[i];
	}
	// The second bake took the same files and textures from the cache.
	EXPECT_EQ(spy->with(use_lightmap(first->get_instance(), data->get_user_lightmap(0)->get_rid())).size(), 2u);
	EXPECT_EQ(spy->count(use_lightmap(second->get_instance(), data->get_user_lightmap(1)->get_rid())), 2);
	EXPECT_EQ(spy->count(use_lightmap(plain->get_instance(), data->get_user_lightmap(2)->get_rid())), 2);
	int debug_children = 0;
	for (int i = 0; i < lm->get_child_count(); i++) {
		debug_children += Object::cast_to<MultiMeshInstance>(lm->get_child(i)) != nullptr;
	}
	// Each bake with the debug argument adds one child, and the second does not remove the first
	// one's.
	EXPECT_EQ(debug_children, 2);

	// The floor under the sun is lit: its lightmap is not black.
	const Ref<Image> image = data->get_user_lightmap(0)->get_data();
	ASSERT_TRUE(image.is_valid());
	const PoolVector<uint8_t> px = image->get_data();
	// Counts the bytes above zero. One is enough, since the test asks whether light arrived and
	// not how much.
	int lit = 0;
	for (int i = 0; i < px.size(); i++) {
		lit += px[i] > 0;
	}
	EXPECT_GT(lit, 0);

	// A file that cannot be written ends the bake; the data stays.
	dir.write("levels/blocked", "");
	lm->set_image_path("blocked");
	errors.clear();
	EXPECT_EQ(lm->bake(), BakedLightmap::BAKE_ERROR_NO_SAVE_PATH);
	EXPECT_EQ(lm->get_light_data(), data);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// The step hook is a plain function pointer and can carry no state, so the calls are collected in
// a static list. It outlives the test, which is why a test has to clear it first.
std::vector<std::pair<int, std::string>> &bake_steps() {
	static std::vector<std::pair<int, std::string>> steps;
	return steps;
}

bool record_bake_step(int p_step, const String &p_text) {
	bake_steps().push_back({ p_step, p_text.utf8().get_data() });
	return true;
}

// Only a name that is empty or holds ':' or '/' becomes "LightMap"; the size
// hint is taken as given, however long a side, unless its texels overflow
// the lightmap's counts: that mesh is left out, with a report.
TEST_F(BakedLightmapTest, EachMeshKeepsItsNameAndItsSizeHint) {
	// A row gives the mesh name, the size hint, the file name the texture's path must end with
	// and, where the two differ, the place where the file really lands.
	struct Case {
		const char *name;
		Vector2 hint;
		const char *file;
		int width, height;
		const char *on_disk; // where the file lands in the project; null: levels/<file>
	};
	// A '\\' is a folder separator to the file layer; a climb past the top
	// of the project stays at its top.
	dir.mkdir("levels/a");
	const Case cases[] = {
		{ "..", Vector2(4, 4), "...tex", 4, 4, nullptr },
		{ ".", Vector2(4, 4), "..tex", 4, 4, nullptr },
		{ "a\\b", Vector2(4, 4), "a\\b.tex", 4, 4, "levels/a/b.tex" },
		{ "..\\..\\..\\Up", Vector2(4, 4), "..\\..\\..\\Up.tex", 4, 4, "Up.tex" },
		{ "tab\there", Vector2(4, 4), "tab\there.tex", 4, 4, nullptr },
		{ "Wide", Vector2(5000, 4), "Wide.tex", 5000, 4, nullptr },
	};
	for (const Case &c : cases) {
		const Ref<ArrayMesh> mesh = uv2_floor(-1, c.name);
		mesh->set_lightmap_size_hint(c.hint);
		// The nodes share one name on purpose: the file names must come from the meshes.
		floor_instance("Floor", mesh);
	}
	const Ref<ArrayMesh> huge = uv2_floor(-1, "Huge");
	// 1e6 by 1e6 is 1e12 texels, far past what an int can count.
	huge->set_lightmap_size_hint(Vector2(1e6f, 1e6f));
	floor_instance("Floor", huge);
	lm->set_image_path("");
	errors.clear();
	ASSERT_EQ(lm->bake(), BakedLightmap::BAKE_ERROR_OK);
	// The oversized mesh costs one report and its own lightmap only; the bake goes on and
	// succeeds.
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].function, "make_lightmap");
	EXPECT_FALSE(dir.exists("levels/Huge.tex"));
	const Ref<BakedLightmapData> data = lm->get_light_data();
	// The left-out mesh is no user, so the users match the rows one to one and in order, and the
	// loop below can pair them by index.
	ASSERT_EQ(data->get_user_count(), int(std::size(cases)));
	for (int i = 0; i < data->get_user_count(); i++) {
		const Case &c = cases[i];
		const Ref<ImageTexture> tex = data->get_user_lightmap(i);
		ASSERT_TRUE(tex.is_valid()) << c.name;
		EXPECT_EQ(tex->get_path(), String("res://levels/") + c.file) << c.name;
		EXPECT_TRUE(dir.exists(c.on_disk ? std::string(c.on_disk) : std::string("levels/") + c.file)) << c.name;
		EXPECT_EQ(tex->get_width(), c.width) << c.name;
		EXPECT_EQ(tex->get_height(), c.height) << c.name;
	}
}

TEST_F(BakedLightmapTest, BakeTimeTellsTheStepHookAtMostOnceASecond) {
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	os->fake_time = true;
	// The clock is faked in microseconds, so this is 5 seconds, and the hook's interval is
	// 1000000. Starting above one interval lets the first call through with last_step still at its
	// start.
	os->fake_ticks = 5000000;
	bake_steps().clear();
	// The hook is a static member shared by all bakes, so it must be taken away again before the
	// test ends.
	BakedLightmap::bake_step_function = record_bake_step;
	BakedLightmap::BakeStepState state;
	state.text = "Plotting";
	state.pass = 100;
	// The step is the pass's base plus the percentage: 100 + 42 = 142. The 65 seconds left are
	// written as 1:05.
	EXPECT_TRUE(BakedLightmap::_bake_time(&state, 65, 0.42f));
	EXPECT_EQ(state.last_step, 5000000u);
	// Exactly one second later is still too soon; the hook runs only when more than that has
	// passed. The held-back call returns false and leaves last_step alone, so the wait is not
	// extended.
	os->fake_ticks += 1000000;
	EXPECT_FALSE(BakedLightmap::_bake_time(&state, 10, 0.5f)) << "within a second of the last";
	EXPECT_EQ(state.last_step, 5000000u);
	// Put back before the last check, together with the real clock, so that a failure there leaves
	// nothing behind for other tests.
	BakedLightmap::bake_step_function = nullptr;
	os->fake_time = false;
	const std::vector<std::pair<int, std::string>> want = { { 142, "Plotting 42% (Time Left: 1:05 s)" } };
	EXPECT_EQ(bake_steps(), want);
}

TEST_F(BakedLightmapTest, HDRBakesStoreHalfFloats) {
	floor_instance("Floor", uv2_floor(-1, "Floor"));
	lm->set_hdr(true);
	lm->set_image_path("");
	ASSERT_EQ(lm->bake(), BakedLightmap::BAKE_ERROR_OK);
	const Ref<ImageTexture> tex = lm->get_light_data()->get_user_lightmap(0);
	ASSERT_TRUE(tex.is_valid());
	EXPECT_EQ(tex->get_format(), Image::FORMAT_RGBH);
	// Only the default flags, unlike the byte lightmaps: half floats hold linear light and need no
	// conversion.
	EXPECT_EQ(tex->get_flags(), uint32_t(Texture::FLAGS_DEFAULT));
	// 4 by 4 texels with 3 channels of 2 bytes each make 96 bytes, so there are no mipmaps and no
	// alpha channel.
	EXPECT_EQ(tex->get_data()->get_data().size(), 4 * 4 * 3 * 2);
}

} // namespace QV_TEST_UNIT
