// Lightmap texels from a lit octree: sizing, refusals, the light a floor
// under the sun and under an emissive ceiling receives in both gathering
// modes (cones alike each bake, rays seeded at random), cancelling, and the
// blur and fill passes.

#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/spatial_material.h"
#include "tests/scene/3d/spatial_fixture.h"

#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

// A triangle list of the corners p_corners (by p_order), each corner with
// its UV2 of p_uvs and the normal p_normal; without UV2 or normals as asked.
Ref<ArrayMesh> uv2_mesh(const Vector3 *p_corners, const Vector2 *p_uvs, std::initializer_list<int> p_order, const Vector3 &p_normal, bool p_uv2 = true, bool p_normals = true) {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;
	PoolVector<Vector2> uv2;
	for (int i : p_order) {
		vertices.push_back(p_corners[i]);
		normals.push_back(p_normal);
		uv2.push_back(p_uvs[i]);
	}
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = vertices;
	if (p_normals) {
		arrays[Mesh::ARRAY_NORMAL] = normals;
	}
	if (p_uv2) {
		arrays[Mesh::ARRAY_TEX_UV2] = uv2;
	}
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays, Array(), 0);
	return mesh;
}

// A square at height p_y over [p_lo, p_hi] in x and z, facing p_up (up or
// down), with UV2 spanning [0, 1] across it.
Ref<ArrayMesh> lit_square(real_t p_y, real_t p_lo, real_t p_hi, bool p_up, bool p_uv2 = true, bool p_normals = true) {
	const Vector3 corners[4] = { Vector3(p_lo, p_y, p_lo), Vector3(p_hi, p_y, p_lo), Vector3(p_hi, p_y, p_hi), Vector3(p_lo, p_y, p_hi) };
	const Vector2 uvs[4] = { Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) };
	return uv2_mesh(corners, uvs, { 0, 1, 2, 2, 3, 0 }, Vector3(0, p_up ? 1 : -1, 0), p_uv2, p_normals);
}

bool stop_after_first_row(void *p_calls, float p_time_left, float p_progress) {
	std::vector<float> *calls = static_cast<std::vector<float> *>(p_calls);
	calls->push_back(p_progress);
	return true;
}

class VoxelLightmapTest : public SpatialFixture {
protected:
	VoxelLightBaker baker;

	void TearDown() override {
		baker = VoxelLightBaker();
		SpatialFixture::TearDown();
	}
	// A floor at cell height 1.5 over a 4^3 grid (cells of one unit), and
	// optionally an emissive ceiling at 3.5 facing down.
	void bake_scene(int p_mode, int p_quality, bool p_sun, bool p_ceiling) {
		ASSERT_EQ(baker.begin_bake(3, AABB(Vector3(), Vector3(4, 4, 4))), OK);
		Ref<Mesh> floor = lit_square(1.5f, 0, 4, true);
		Ref<SpatialMaterial> grey;
		grey.instance();
		grey->set_albedo(Color(0.5f, 0.5f, 0.5f));
		baker.plot_mesh(Transform(), floor, Vector<Ref<Material>>(), grey);
		if (p_ceiling) {
			Ref<Mesh> ceiling = lit_square(3.5f, 0, 4, false);
			Ref<SpatialMaterial> glow;
			glow.instance();
			glow->set_albedo(Color(0, 0, 0));
			glow->set_emission(Color(1, 1, 1));
			baker.plot_mesh(Transform(), ceiling, Vector<Ref<Material>>(), glow);
		}
		baker.prepare_light_bake(p_quality, p_mode, 0.85f, 1.0f);
		if (p_sun) {
			baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 2, 1, true);
		}
		baker.finish_plot();
	}
	VoxelLightBaker::LightMapData floor_lightmap(Error p_expect = OK) {
		VoxelLightBaker::LightMapData lm;
		Ref<Mesh> floor = lit_square(1.5f, 0, 4, true);
		floor->set_lightmap_size_hint(Vector2(8, 8));
		EXPECT_EQ(baker.make_lightmap(Transform(), floor, 1, lm), p_expect);
		return lm;
	}
	static Vector3 texel(const VoxelLightBaker::LightMapData &p_lm, int p_x, int p_y) {
		const int i = (p_y * p_lm.width + p_x) * 3;
		return Vector3(p_lm.light[i], p_lm.light[i + 1], p_lm.light[i + 2]);
	}
};

TEST_F(VoxelLightmapTest, SizeComesFromTheHintOrTheAreas) {
	bake_scene(0, 0, false, false);
	struct Case {
		const char *what;
		Vector2 hint;
		float texels_per_unit;
		int width;
		int height;
	};
	// The floor square is 4 x 4 cells with a UV2 area of 1.
	const Case cases[] = {
		{ "hint", Vector2(3, 5), 1, 3, 5 },
		{ "hint of one row, taken as given", Vector2(5000, 1), 1, 5000, 1 },
		{ "hint of one texel", Vector2(1, 1), 1, 1, 1 },
		{ "areas", Vector2(), 4, 8, 8 },
		{ "areas below two texels", Vector2(), 0.01f, 2, 2 },
	};
	for (const Case &c : cases) {
		Ref<Mesh> mesh = lit_square(1.5f, 0, 4, true);
		mesh->set_lightmap_size_hint(c.hint);
		VoxelLightBaker::LightMapData lm;
		ASSERT_EQ(baker.make_lightmap(Transform(), mesh, c.texels_per_unit, lm), OK) << c.what;
		EXPECT_EQ(lm.width, c.width) << c.what;
		EXPECT_EQ(lm.height, c.height) << c.what;
		EXPECT_EQ(lm.light.size(), c.width * c.height * 3) << c.what;
	}

	// No surfaces: two by two black texels.
	Ref<ArrayMesh> empty;
	empty.instance();
	Ref<Mesh> empty_mesh = empty;
	VoxelLightBaker::LightMapData lm;
	ASSERT_EQ(baker.make_lightmap(Transform(), empty_mesh, 1, lm), OK);
	EXPECT_EQ(lm.width, 2);
	EXPECT_EQ(lm.height, 2);
	for (int i = 0; i < lm.light.size(); i++) {
		EXPECT_EQ(lm.light[i], 0.0f);
	}
}

TEST_F(VoxelLightmapTest, SurfacesWithoutUV2NormalsOrACountableSizeAreRefused) {
	bake_scene(0, 0, false, false);
	struct Case {
		bool uv2;
		bool normals;
		const char *message;
	};
	const Case cases[] = {
		{ false, true, "Condition \"uv2.size() == 0\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ true, false, "Condition \"normals.size() == 0\" is true. Returned: ERR_INVALID_PARAMETER" },
	};
	for (const Case &c : cases) {
		Ref<Mesh> mesh = lit_square(1.5f, 0, 4, true, c.uv2, c.normals);
		VoxelLightBaker::LightMapData lm;
		lm.width = 77;
		errors.clear();
		EXPECT_EQ(baker.make_lightmap(Transform(), mesh, 1, lm), ERR_INVALID_PARAMETER);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.errors[0].error, c.message);
		EXPECT_EQ(errors.errors[0].function, "make_lightmap");
		EXPECT_EQ(lm.width, 77) << "the result is left alone";
	}

	// A size hint (from a scene file or a script) whose texels the texel and
	// light arrays cannot count: the mesh is refused before anything is sized.
	for (const Vector2 &hint : { Vector2(65536, 65536), Vector2(3e9f, 1), Vector2(INFINITY, 4) }) {
		SCOPED_TRACE(String(Variant(hint)).utf8().get_data());
		Ref<Mesh> mesh = lit_square(1.5f, 0, 4, true);
		mesh->set_lightmap_size_hint(hint);
		VoxelLightBaker::LightMapData lm;
		lm.width = 77;
		errors.clear();
		EXPECT_EQ(baker.make_lightmap(Transform(), mesh, 1, lm), ERR_INVALID_PARAMETER);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.errors[0].message, "The lightmap size hint (" + std::string(String::num(hint.x).utf8().get_data()) + ", " + std::string(String::num(hint.y).utf8().get_data()) + ") asks for more texels than one lightmap can hold.");
		EXPECT_EQ(lm.width, 77);
	}
}

TEST_F(VoxelLightmapTest, TheSunGivesTheFloorItsDirectLightInBothModes) {
	// Looking up: nothing above, so the texels get only the direct light of
	// the four floor cells around them: L = 2 on the +Y slot. Texels whose
	// cell coordinate is 0 on x or z have no cells below them to ask.
	for (int mode : { 0, 1 }) {
		baker = VoxelLightBaker();
		bake_scene(mode, 0, true, false);
		const VoxelLightBaker::LightMapData lm = floor_lightmap();
		ASSERT_EQ(lm.width, 8);
		for (int y = 0; y < 8; y++) {
			for (int x = 0; x < 8; x++) {
				// Texel x covers cell x / 2 (two texels per cell).
				const bool inside = x >= 2 && y >= 2;
				EXPECT_TRUE(texel(lm, x, y).is_equal_approx(inside ? Vector3(2, 2, 2) : Vector3())) << "mode " << mode << " texel " << x << "," << y << " " << String(Variant(texel(lm, x, y))).utf8().get_data();
			}
		}
	}
}

// Cones give the same lightmap each bake; rays take their seeds from the
// process's random source, so another seed gives other texels.
TEST_F(VoxelLightmapTest, AnEmissiveCeilingLightsTheFloorConesAlikeRaysAtRandom) {
	for (int mode : { 0, 1 }) {
		baker = VoxelLightBaker();
		bake_scene(mode, 0, false, true);
		srand(1);
		const VoxelLightBaker::LightMapData first = floor_lightmap();
		srand(2);
		const VoxelLightBaker::LightMapData second = floor_lightmap();
		ASSERT_EQ(first.light.size(), second.light.size());
		int differing = 0;
		for (int i = 0; i < first.light.size(); i++) {
			differing += first.light[i] != second.light[i];
		}
		if (mode == 0) {
			EXPECT_EQ(differing, 0) << "cones";
		} else {
			EXPECT_GT(differing, 0) << "rays";
		}
		// The centre of the floor sees the ceiling's emission of 1 over much
		// of its half of the sky, never more than all of it.
		const Vector3 centre = texel(first, 4, 4);
		EXPECT_GT(centre.x, 0.05f) << "mode " << mode;
		EXPECT_LE(centre.x, 1.01f) << "mode " << mode;
		EXPECT_FLOAT_EQ(centre.x, centre.y);
	}
}

// A second UV far off the map: texel corners are held to 2^24 texels out,
// so a triangle reaching 1.6e9 rows above and below a 4 x 4 map (a spread
// of rows that an int does not hold) bakes what falls on the map, and
// every texel is a number.
TEST_F(VoxelLightmapTest, ASecondUvFarOffTheMapBakesWhatFallsOnIt) {
	bake_scene(0, 0, true, false);
	const Vector3 corners[3] = { Vector3(0, 1.5f, 0), Vector3(4, 1.5f, 4), Vector3(0, 1.5f, 4) };
	const Vector2 uvs[3] = { Vector2(0, -4e8f), Vector2(1, 4e8f), Vector2(0, 0.5f) };
	Ref<ArrayMesh> mesh = uv2_mesh(corners, uvs, { 0, 1, 2 }, Vector3(0, 1, 0));
	mesh->set_lightmap_size_hint(Vector2(4, 4));
	VoxelLightBaker::LightMapData lm;
	Ref<Mesh> as_mesh = mesh;
	ASSERT_EQ(baker.make_lightmap(Transform(), as_mesh, 1, lm), OK);
	ASSERT_EQ(lm.light.size(), 4 * 4 * 3);
	bool lit = false;
	for (int i = 0; i < lm.light.size(); i++) {
		ASSERT_TRUE(std::isfinite(lm.light[i])) << i;
		lit = lit || lm.light[i] > 0;
	}
	EXPECT_TRUE(lit);
}

TEST_F(VoxelLightmapTest, ABakeStepCanCancel) {
	bake_scene(0, 0, true, false);
	std::vector<float> calls;
	Ref<Mesh> floor = lit_square(1.5f, 0, 4, true);
	floor->set_lightmap_size_hint(Vector2(4, 4));
	VoxelLightBaker::LightMapData lm;
	EXPECT_EQ(baker.make_lightmap(Transform(), floor, 1, lm, stop_after_first_row, &calls), ERR_SKIP);
	EXPECT_EQ(calls, std::vector<float>{ 0.0f });
	EXPECT_EQ(lm.width, 0);
	EXPECT_EQ(lm.light.size(), 0);

	// Without lights plotted there is nothing to bake from.
	VoxelLightBaker unlit;
	ASSERT_EQ(unlit.begin_bake(2, AABB(Vector3(), Vector3(1, 1, 1))), OK);
	errors.clear();
	EXPECT_EQ(unlit.make_lightmap(Transform(), floor, 1, lm), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(VoxelLightmapTest, UncoveredTexelsTakeTheNearestCoveredLight) {
	struct Covered {
		int x, y;
		float light;
	};
	struct Case {
		const char *what;
		std::vector<Covered> covered;
		float centre; // what texel (3, 3) of a 7 x 7 map ends with
	};
	const Case cases[] = {
		{ "equal distance: the later one", { { 2, 3, 1 }, { 4, 3, 2 } }, 2 },
		{ "the nearer one", { { 0, 0, 5 }, { 3, 5, 7 } }, 7 },
		{ "three rows down and three right", { { 6, 6, 4 } }, 4 },
	};
	for (const Case &c : cases) {
		std::vector<VoxelLightBaker::LightMap> texels(49);
		for (const Covered &cv : c.covered) {
			VoxelLightBaker::LightMap &t = texels[cv.y * 7 + cv.x];
			t.normal[1] = 1;
			t.position[1] = 1;
			t.light[0] = cv.light;
		}
		baker._fill_lightmap(texels.data(), 7, 7);
		EXPECT_EQ(texels[3 * 7 + 3].light[0], c.centre) << c.what;
		EXPECT_EQ(texels[3 * 7 + 3].normal[1], 0.0f) << c.what;
	}

	// Beyond three texels nothing is taken; a lone covered texel keeps its
	// light through the blur.
	std::vector<VoxelLightBaker::LightMap> texels(64);
	texels[0].normal[1] = 1;
	texels[0].light[0] = 3;
	baker._blur_lightmap(texels.data(), 8, 8);
	EXPECT_FLOAT_EQ(texels[0].light[0], 3);
	baker._fill_lightmap(texels.data(), 8, 8);
	EXPECT_EQ(texels[3 * 8 + 3].light[0], 3.0f);
	EXPECT_EQ(texels[4 * 8 + 4].light[0], 0.0f);

	// Two covered neighbours blur by their weights.
	std::vector<VoxelLightBaker::LightMap> pair(4);
	for (int i = 0; i < 2; i++) {
		pair[i].normal[1] = 1;
	}
	pair[0].light[0] = 1;
	baker._blur_lightmap(pair.data(), 4, 1);
	EXPECT_NEAR(pair[0].light[0], 0.214607f / (0.214607f + 0.189879f), 1e-6f);
	EXPECT_NEAR(pair[1].light[0], 0.189879f / (0.214607f + 0.189879f), 1e-6f);
}

} // namespace QV_TEST_UNIT
