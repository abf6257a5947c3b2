// BakedLightmapData: its capture settings and where they go, the user list
// and its stored triples, the octree refusal of bytes that are no capture
// octree, and the text round trip.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/3d/baked_lightmap.h"
#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/3d/spatial_fixture.h"
#include "tests/support/temp_dir.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

std::vector<uint8_t> bytes_of(const PoolVector<uint8_t> &p_data) {
	std::vector<uint8_t> out;
	for (int i = 0; i < p_data.size(); i++) {
		out.push_back(p_data[i]);
	}
	return out;
}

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

	record();
	const AABB bounds(Vector3(1, 2, 3), Vector3(4, 5, 6));
	const Transform xform(Basis(), Vector3(7, 8, 9));
	data->set_bounds(bounds);
	data->set_cell_space_transform(xform);
	data->set_cell_subdiv(5);
	data->set_energy(20); // beyond the editing hint: kept as it is
	const RID capture = data->get_rid();
	const std::vector<std::string> want = {
		"lightmap_capture_set_bounds(" + spy_args(capture, bounds) + ")",
		"lightmap_capture_set_octree_cell_transform(" + spy_args(capture, xform) + ")",
		"lightmap_capture_set_octree_cell_subdiv(" + spy_args(capture, 5) + ")",
		"lightmap_capture_set_energy(" + spy_args(capture, 20.0f) + ")",
	};
	EXPECT_EQ(spy->with("lightmap_capture_"), want);
	EXPECT_EQ(data->get_bounds(), bounds);
	EXPECT_EQ(data->get_cell_space_transform(), xform);
	EXPECT_EQ(data->get_cell_subdiv(), 5);
	EXPECT_FLOAT_EQ(data->get_energy(), 20.0f);

	const std::string freed = "free(" + spy_args(capture) + ")"; // the handle reads nothing once freed
	spy->clear();
	data.unref();
	EXPECT_EQ(spy->with("free"), std::vector<std::string>{ freed });
}

TEST_F(BakedLightmapDataTest, UsersComeFromTriplesAndRefuseMissingLightmaps) {
	Ref<BakedLightmapData> data;
	data.instance();
	const Ref<ImageTexture> t = lightmap();
	Array triples;
	triples.push_back(NodePath("A"));
	triples.push_back(t);
	triples.push_back(-1);
	triples.push_back(NodePath("B/C"));
	triples.push_back(Variant());
	triples.push_back(2);

	data->set("user_data", triples);
	EXPECT_EQ(messages(), std::vector<std::string>{ "Condition \"p_lightmap.is_null()\" is true." });
	ASSERT_EQ(data->get_user_count(), 1);
	EXPECT_EQ(data->get_user_path(0), NodePath("A"));
	EXPECT_EQ(data->get_user_lightmap(0), Ref<Texture>(t));
	EXPECT_EQ(data->get_user_instance(0), -1);

	errors.clear();
	Array four = triples.duplicate();
	four.push_back(1);
	data->set("user_data", four);
	EXPECT_EQ(messages(), std::vector<std::string>{ "Condition \"(p_data.size() % 3) != 0\" is true." });
	EXPECT_EQ(data->get_user_count(), 1);

	// Triples append; clearing first replaces.
	data->add_user(NodePath("D"), t, 3);
	const Array stored = data->get("user_data");
	ASSERT_EQ(stored.size(), 6);
	const Variant::Type types[6] = { Variant::NODE_PATH, Variant::OBJECT, Variant::INT, Variant::NODE_PATH, Variant::OBJECT, Variant::INT };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(stored[i].get_type(), types[i]) << i;
	}
	errors.clear();
	data->set("user_data", stored);
	EXPECT_EQ(data->get_user_count(), 4);
	data->clear_users();
	data->set("user_data", stored);
	EXPECT_EQ(data->get_user_count(), 2);
	EXPECT_EQ(data->get_user_instance(1), 3);
	EXPECT_EQ(errors.count(), 0u);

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

TEST_F(BakedLightmapDataTest, BytesThatAreNoCaptureOctreeAreRefused) {
	const PoolVector<uint8_t> good = baked_octree();
	ASSERT_GT(good.size(), 72 * 2);
	const int n = good.size() / 72;
	// Child slot j of record c sits at 72c + 40 + 4j.
	auto set_child = [](PoolVector<uint8_t> &d, int c, int j, uint32_t v) {
		PoolVector<uint8_t>::Write w = d.write();
		memcpy(w.ptr() + 72 * c + 40 + 4 * j, &v, 4);
	};
	struct Case {
		const char *what;
		std::function<void(PoolVector<uint8_t> &)> spoil;
		const char *message;
	};
	const Case cases[] = {
		{ "empty", [](PoolVector<uint8_t> &d) { d.resize(0); }, "is empty" },
		{ "a cut record", [](PoolVector<uint8_t> &d) { d.resize(d.size() - 1); }, "not a whole number of 72-byte cells" },
		{ "a child pointing at itself", [set_child](PoolVector<uint8_t> &d) { set_child(d, 1, 0, 1); }, "links cell 1 to cell 1" },
		{ "a child past the end", [set_child, n](PoolVector<uint8_t> &d) { set_child(d, 0, 5, uint32_t(n)); }, "links cell 0 to cell" },
	};
	for (const Case &c : cases) {
		Ref<BakedLightmapData> data;
		data.instance();
		data->set_octree(good);
		PoolVector<uint8_t> bad = good;
		c.spoil(bad);
		errors.clear();
		data->set_octree(bad);
		ASSERT_EQ(errors.count(), 1u) << c.what;
		EXPECT_NE(errors.errors[0].message.find(c.message), std::string::npos) << c.what << ": " << errors.errors[0].message;
		EXPECT_EQ(bytes_of(data->get_octree()), bytes_of(good)) << c.what;
	}
}

TEST_F(BakedLightmapDataTest, DataRoundTripsAsTextAndBadOctreesLoadEmpty) {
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
	const String path = dir.str("lightmap.tres");
	ASSERT_EQ(ResourceSaver::save(path, data), OK);
	const Ref<BakedLightmapData> back = ResourceLoader::load(path, "", true);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_bounds(), data->get_bounds());
	EXPECT_TRUE(back->get_cell_space_transform().is_equal_approx(data->get_cell_space_transform()));
	EXPECT_EQ(back->get_cell_subdiv(), 3);
	EXPECT_FLOAT_EQ(back->get_energy(), 2.5f);
	EXPECT_EQ(bytes_of(back->get_octree()), bytes_of(octree));
	ASSERT_EQ(back->get_user_count(), 2);
	EXPECT_EQ(back->get_user_path(1), NodePath("Grid"));
	EXPECT_EQ(back->get_user_instance(1), 4);
	ASSERT_TRUE(back->get_user_lightmap(0).is_valid());
	EXPECT_EQ(back->get_user_lightmap(0)->get_width(), 2);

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
