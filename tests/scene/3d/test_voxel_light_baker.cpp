// The voxel light baker: the grid a bake fits to its bounds, which cells a
// box and a sloped plane make solid at each subdivision, how samples are
// averaged per leaf, light plotting against the lighting equations, and
// the layouts of the probe data, the capture octree and the debug view.

#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/texture_image.h"
#include "servers/redoru_rezize.h"
#include "tests/scene/3d/spatial_fixture.h"

#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

namespace QV_TEST_UNIT {

using Cell3 = std::tuple<int, int, int>;

// A quad (two triangles) from four corners, with one normal for all.
struct Quad {
	Vector3 c[4];
	Vector3 normal;
};

Ref<ArrayMesh> quads_mesh(const std::vector<Quad> &p_quads, bool p_normals = true, const std::vector<Vector2> &p_uvs = {}) {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;
	PoolVector<Vector2> uvs;
	for (const Quad &q : p_quads) {
		for (int i : { 0, 1, 2, 2, 3, 0 }) {
			vertices.push_back(q.c[i]);
			normals.push_back(q.normal);
			if (!p_uvs.empty()) {
				uvs.push_back(p_uvs[i]);
			}
		}
	}
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = vertices;
	if (p_normals) {
		arrays[Mesh::ARRAY_NORMAL] = normals;
	}
	if (!p_uvs.empty()) {
		arrays[Mesh::ARRAY_TEX_UV] = uvs;
	}
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays, Array(), 0);
	return mesh;
}

Ref<ArrayMesh> triangle_mesh(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c) {
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	PoolVector<Vector3> vertices;
	vertices.push_back(p_a);
	vertices.push_back(p_b);
	vertices.push_back(p_c);
	arrays[Mesh::ARRAY_VERTEX] = vertices;
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays, Array(), 0);
	return mesh;
}

// The six faces of the box [p_lo, p_hi], normals outwards.
std::vector<Quad> box_quads(const Vector3 &p_lo, const Vector3 &p_hi) {
	std::vector<Quad> quads;
	for (int k = 0; k < 3; k++) {
		const int a = (k + 1) % 3;
		const int b = (k + 2) % 3;
		for (int side = 0; side < 2; side++) {
			Quad q;
			const real_t at = side ? p_hi[k] : p_lo[k];
			const real_t corners[4][2] = { { p_lo[a], p_lo[b] }, { p_hi[a], p_lo[b] }, { p_hi[a], p_hi[b] }, { p_lo[a], p_hi[b] } };
			for (int i = 0; i < 4; i++) {
				q.c[i][k] = at;
				q.c[i][a] = corners[i][0];
				q.c[i][b] = corners[i][1];
			}
			q.normal = Vector3();
			q.normal[k] = side ? 1 : -1;
			quads.push_back(q);
		}
	}
	return quads;
}

// A horizontal quad at height p_y over [x0, x1] x [z0, z1], facing up.
Quad floor_quad(real_t p_y, real_t p_x0, real_t p_x1, real_t p_z0, real_t p_z1) {
	return Quad{ { Vector3(p_x0, p_y, p_z0), Vector3(p_x1, p_y, p_z0), Vector3(p_x1, p_y, p_z1), Vector3(p_x0, p_y, p_z1) }, Vector3(0, 1, 0) };
}

Ref<SpatialMaterial> colour_material(const Color &p_albedo) {
	Ref<SpatialMaterial> m;
	m.instance();
	m->set_albedo(p_albedo);
	return m;
}

Vector3 v3(const float *p) {
	return Vector3(p[0], p[1], p[2]);
}

class VoxelLightBakerTest : public SpatialFixture {
protected:
	VoxelLightBaker baker;

	void TearDown() override {
		baker = VoxelLightBaker(); // its material caches hold server objects
		SpatialFixture::TearDown();
	}

	void plot(const Ref<ArrayMesh> &p_mesh, const Ref<Material> &p_material = Ref<Material>()) {
		Ref<Mesh> mesh = p_mesh;
		baker.plot_mesh(Transform(), mesh, Vector<Ref<Material>>(), p_material);
	}
	// The grid positions of every leaf.
	std::set<Cell3> solid_cells() const {
		std::set<Cell3> out;
		const int g = 1 << (baker.get_level_count() - 1);
		for (int x = 0; x < g; x++) {
			for (int y = 0; y < g; y++) {
				for (int z = 0; z < g; z++) {
					if (baker.find_cell_at_pos(x, y, z) != VoxelLightBaker::NO_CHILD) {
						out.insert(Cell3(x, y, z));
					}
				}
			}
		}
		return out;
	}
	const VoxelLightBaker::Cell &leaf(int p_x, int p_y, int p_z) const {
		const uint32_t idx = baker.find_cell_at_pos(p_x, p_y, p_z);
		EXPECT_NE(idx, VoxelLightBaker::NO_CHILD) << p_x << "," << p_y << "," << p_z;
		return baker.get_cells()[idx == VoxelLightBaker::NO_CHILD ? 0 : idx];
	}
	const VoxelLightBaker::Light &light(int p_x, int p_y, int p_z) const {
		return baker.get_bake_light()[baker.find_cell_at_pos(p_x, p_y, p_z)];
	}
	// A floor of leaves at y = 0 over a 4^3 grid, albedo 0.5.
	void floor_scene(const std::vector<Quad> &p_extra = {}) {
		ASSERT_EQ(baker.begin_bake(3, AABB(Vector3(), Vector3(4, 4, 4))), OK);
		std::vector<Quad> quads = { floor_quad(0.5f, 0, 4, 0, 4) };
		quads.insert(quads.end(), p_extra.begin(), p_extra.end());
		plot(quads_mesh(quads), colour_material(Color(0.5f, 0.5f, 0.5f)));
	}
};

void expect_near3(const float *p_got, const Vector3 &p_want, const char *p_what) {
	for (int k = 0; k < 3; k++) {
		EXPECT_NEAR(p_got[k], p_want[k], 1e-4f) << p_what << " channel " << k;
	}
}

TEST_F(VoxelLightBakerTest, BeginBakeFitsTheGridToTheLongestAxisAndRefusesBadBounds) {
	struct Case {
		int subdiv;
		Vector3 size;
		int axis[3];
		float cell;
	};
	const Case cases[] = {
		{ 8, Vector3(10, 2, 4), { 128, 32, 64 }, 10.0f / 128 },
		{ 3, Vector3(1, 3, 3), { 2, 4, 4 }, 0.75f }, // a tie goes to the lower axis
		{ 1, Vector3(5, 1, 1), { 1, 1, 1 }, 5.0f },
		{ 4, Vector3(8, 1e-6f, 8), { 8, 1, 8 }, 1.0f }, // a sliver keeps one row
	};
	for (const Case &c : cases) {
		VoxelLightBaker b;
		ASSERT_EQ(b.begin_bake(c.subdiv, AABB(Vector3(1, 2, 3), c.size)), OK);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(b.get_axis_cells()[i], c.axis[i]) << c.subdiv << " axis " << i;
		}
		const real_t longest = MAX(c.size.x, MAX(c.size.y, c.size.z));
		EXPECT_EQ(b.get_cube_bounds().size, Vector3(longest, longest, longest));
		EXPECT_FLOAT_EQ(b.get_cell_size(), c.cell);
		const real_t g = real_t(1 << (c.subdiv - 1));
		EXPECT_TRUE(b.get_to_cell_xform().xform(Vector3(1, 2, 3)).is_equal_approx(Vector3()));
		EXPECT_TRUE(b.get_to_cell_xform().xform(Vector3(1, 2, 3) + Vector3(longest, longest, longest)).is_equal_approx(Vector3(g, g, g)));
	}

	const std::pair<int, AABB> refused[] = {
		{ 0, AABB(Vector3(), Vector3(1, 1, 1)) },
		{ 32, AABB(Vector3(), Vector3(1, 1, 1)) }, // a grid of 2^31 leaves per side
		{ 4, AABB(Vector3(), Vector3(1, 0, 1)) },
		{ 4, AABB(Vector3(), Vector3(1, -1, 1)) },
		{ 4, AABB(Vector3(), Vector3(1, NAN, 1)) },
		{ 4, AABB(Vector3(INFINITY, 0, 0), Vector3(1, 1, 1)) },
	};
	for (const auto &r : refused) {
		VoxelLightBaker b;
		errors.clear();
		EXPECT_EQ(b.begin_bake(r.first, r.second), ERR_INVALID_PARAMETER);
		EXPECT_EQ(errors.count(), 1u);
		// A refused bake plots, finishes and writes nothing, with reports only.
		Ref<Mesh> mesh = quads_mesh({ floor_quad(0.5f, 0, 1, 0, 1) });
		b.plot_mesh(Transform(), mesh, Vector<Ref<Material>>(), Ref<Material>());
		b.finish_plot();
		EXPECT_EQ(b.build_probe_data().size(), 0);
		EXPECT_TRUE(b.create_debug_multimesh().is_null());
	}
}

TEST_F(VoxelLightBakerTest, ABoxMakesItsShellSolidAtEachSubdivision) {
	struct Case {
		int subdiv;
		size_t leaves;
	};
	// The box [0.5, 3.5]^3 in a 4-unit cube: every cell its faces pass
	// through; at 4^3 the eight inner cells stay empty.
	const Case cases[] = { { 1, 1 }, { 2, 8 }, { 3, 56 } };
	const Ref<SpatialMaterial> mat = colour_material(Color(0.2f, 0.4f, 0.6f));
	mat->set_emission(Color(1, 0, 0));
	mat->set_emission_energy(2);
	for (const Case &c : cases) {
		baker = VoxelLightBaker();
		ASSERT_EQ(baker.begin_bake(c.subdiv, AABB(Vector3(), Vector3(4, 4, 4))), OK);
		plot(quads_mesh(box_quads(Vector3(0.5f, 0.5f, 0.5f), Vector3(3.5f, 3.5f, 3.5f))), mat);
		baker.finish_plot();
		const std::set<Cell3> solid = solid_cells();
		EXPECT_EQ(solid.size(), c.leaves) << "subdiv " << c.subdiv;
		EXPECT_EQ(baker.get_leaf_count(), int(c.leaves));
		for (const Cell3 &p : solid) {
			const VoxelLightBaker::Cell &l = leaf(std::get<0>(p), std::get<1>(p), std::get<2>(p));
			expect_near3(l.albedo, Vector3(0.2f, 0.4f, 0.6f), "albedo");
			expect_near3(l.emission, Vector3(2, 0, 0), "emission");
			EXPECT_FLOAT_EQ(l.alpha, 1.0f);
		}
	}
	// Cells in the middle of a face carry that face's normal.
	expect_near3(leaf(0, 1, 2).normal, Vector3(-1, 0, 0), "normal -x");
	expect_near3(leaf(2, 3, 1).normal, Vector3(0, 1, 0), "normal +y");
	EXPECT_EQ(baker.find_cell_at_pos(1, 1, 1), VoxelLightBaker::NO_CHILD);
	for (const Cell3 &outside : { Cell3(-1, 0, 0), Cell3(4, 0, 0), Cell3(0, 0, 4) }) {
		EXPECT_EQ(baker.find_cell_at_pos(std::get<0>(outside), std::get<1>(outside), std::get<2>(outside)), VoxelLightBaker::NO_CHILD);
	}
}

TEST_F(VoxelLightBakerTest, ASlopedPlaneFillsTheCellsItCrosses) {
	// z = x / 2 + 0.3 across the whole cube, no normals: the face's own
	// normal is used. At 4^3 the columns x = 0..3 span z 0.3-0.8, 0.8-1.3,
	// 1.3-1.8 and 1.8-2.3; at 2^3 (cells of 2) x 0-2 spans 0.3-1.3 and x
	// 2-4 spans 1.3-2.3.
	struct Case {
		int subdiv;
		std::vector<std::pair<int, int>> xz;
	};
	const Case cases[] = {
		{ 1, { { 0, 0 } } },
		{ 2, { { 0, 0 }, { 1, 0 }, { 1, 1 } } },
		{ 3, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 3, 2 } } },
	};
	const Quad slope{ { Vector3(0, 0, 0.3f), Vector3(4, 0, 2.3f), Vector3(4, 4, 2.3f), Vector3(0, 4, 0.3f) }, Vector3() };
	const Vector3 plane_normal = Vector3(-0.5f, 0, 1).normalized();
	for (const Case &c : cases) {
		baker = VoxelLightBaker();
		ASSERT_EQ(baker.begin_bake(c.subdiv, AABB(Vector3(), Vector3(4, 4, 4))), OK);
		plot(quads_mesh({ slope }, false));
		baker.finish_plot();
		std::set<Cell3> want;
		const int g = 1 << (c.subdiv - 1);
		for (const auto &xz : c.xz) {
			for (int y = 0; y < g; y++) {
				want.insert(Cell3(xz.first, y, xz.second));
			}
		}
		EXPECT_EQ(solid_cells(), want) << "subdiv " << c.subdiv;
		for (const Cell3 &p : want) {
			const VoxelLightBaker::Cell &l = leaf(std::get<0>(p), std::get<1>(p), std::get<2>(p));
			EXPECT_NEAR(Math::abs(v3(l.normal).dot(plane_normal)), 1.0f, 1e-4f);
			expect_near3(l.albedo, Vector3(1, 1, 1), "no material is white");
		}
	}
}

TEST_F(VoxelLightBakerTest, LeafColoursAreWeightedByCoverage) {
	// One leaf: a red triangle over all of it (16 columns, weight 1) and a
	// blue one inside a single column (weight 1/16).
	ASSERT_EQ(baker.begin_bake(1, AABB(Vector3(), Vector3(1, 1, 1))), OK);
	plot(triangle_mesh(Vector3(-1, 0.3f, -1), Vector3(3, 0.3f, -1), Vector3(-1, 0.3f, 3)), colour_material(Color(1, 0, 0)));
	plot(triangle_mesh(Vector3(0.05f, 0.6f, 0.05f), Vector3(0.2f, 0.6f, 0.05f), Vector3(0.05f, 0.6f, 0.2f)), colour_material(Color(0, 0, 1)));
	EXPECT_FLOAT_EQ(baker.get_cells()[0].alpha, 17.0f / 16);
	baker.finish_plot();
	EXPECT_EQ(baker.find_cell_at_pos(0, 0, 0), 0u);
	expect_near3(baker.get_cells()[0].albedo, Vector3(16.0f / 17, 0, 1.0f / 17), "albedo");
	EXPECT_FLOAT_EQ(baker.get_cells()[0].alpha, 1.0f);

	// A second pass leaves leaves as they are.
	baker.finish_plot();
	expect_near3(baker.get_cells()[0].albedo, Vector3(16.0f / 17, 0, 1.0f / 17), "albedo after a second pass");
	EXPECT_EQ(baker.get_leaf_count(), 1);

	// A triangle that only touches the leaf's corner (touching counts): one
	// column's sample, weight 1/16, which the pass turns into full cover.
	VoxelLightBaker corner;
	ASSERT_EQ(corner.begin_bake(1, AABB(Vector3(), Vector3(1, 1, 1))), OK);
	Ref<Mesh> touching = triangle_mesh(Vector3(1, 1, 1), Vector3(2, 1, 1.5f), Vector3(1.5f, 2, 1));
	corner.plot_mesh(Transform(), touching, Vector<Ref<Material>>(), colour_material(Color(0, 1, 0)));
	EXPECT_FLOAT_EQ(corner.get_cells()[0].alpha, 1.0f / 16);
	corner.finish_plot();
	expect_near3(corner.get_cells()[0].albedo, Vector3(0, 1, 0), "corner sample");
	EXPECT_FLOAT_EQ(corner.get_cells()[0].alpha, 1.0f);
}

TEST_F(VoxelLightBakerTest, MaterialsGiveTheirColoursAndUVsWrap) {
	struct Case {
		const char *what;
		Ref<Material> material;
		Vector3 albedo;
		Vector3 emission;
	};
	Ref<SpatialMaterial> add = colour_material(Color(0.1f, 0.2f, 0.3f));
	add->set_emission(Color(0.5f, 0.25f, 0));
	add->set_emission_energy(2);
	Ref<SpatialMaterial> multiply = colour_material(Color(0.3f, 0.3f, 0.3f));
	multiply->set_emission(Color(1, 1, 1));
	multiply->set_emission_operator(SpatialMaterial::EMISSION_OP_MULTIPLY);
	Ref<ShaderMaterial> shader;
	shader.instance();
	// A red material whose albedo texture is set but holds no image.
	Ref<SpatialMaterial> empty_texture = colour_material(Color(1, 0, 0));
	Ref<ImageTexture> no_image;
	no_image.instance();
	empty_texture->set_texture(SpatialMaterial::TEXTURE_ALBEDO, no_image);
	const Case cases[] = {
		{ "emission added", add, Vector3(0.1f, 0.2f, 0.3f), Vector3(1, 0.5f, 0) },
		{ "emission multiplied without texture", multiply, Vector3(0.3f, 0.3f, 0.3f), Vector3() },
		{ "not a spatial material", shader, Vector3(1, 1, 1), Vector3() },
		{ "no material", Ref<Material>(), Vector3(1, 1, 1), Vector3() },
		{ "albedo texture without an image is black", empty_texture, Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		baker = VoxelLightBaker();
		ASSERT_EQ(baker.begin_bake(1, AABB(Vector3(), Vector3(1, 1, 1))), OK);
		plot(quads_mesh({ floor_quad(0.5f, 0, 1, 0, 1) }), c.material);
		baker.finish_plot();
		expect_near3(baker.get_cells()[0].albedo, c.albedo, c.what);
		expect_near3(baker.get_cells()[0].emission, c.emission, c.what);
	}

	// An albedo texture black but for texel (32, 96) = (0.25, 0.75), tinted
	// by the albedo colour; every UV of the quad is (1.25, -0.25).
	Ref<Image> image;
	image.instance();
	image->create(128, 128, false, Image::FORMAT_RGBA8);
	image->fill(Color(0, 0, 0, 1));
	image->lock();
	image->set_pixel(32, 96, Color(1, 1, 1, 1));
	image->unlock();
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(image, 0);
	Ref<SpatialMaterial> textured = colour_material(Color(0.5f, 1, 0.25f));
	textured->set_texture(SpatialMaterial::TEXTURE_ALBEDO, tex);
	baker = VoxelLightBaker();
	ASSERT_EQ(baker.begin_bake(1, AABB(Vector3(), Vector3(1, 1, 1))), OK);
	const Vector2 uv(1.25f, -0.25f);
	plot(quads_mesh({ floor_quad(0.5f, 0, 1, 0, 1) }, true, { uv, uv, uv, uv }), textured);
	baker.finish_plot();
	expect_near3(baker.get_cells()[0].albedo, Vector3(0.5f, 1, 0.25f), "wrapped texel");
	EXPECT_EQ(image->get_width(), 128) << "the material's image is left alone";
}

TEST_F(VoxelLightBakerTest, InnerCellsAverageCoverage) {
	// Three leaves below one level-1 cell: coverage 3/8 there.
	ASSERT_EQ(baker.begin_bake(2, AABB(Vector3(), Vector3(2, 2, 2))), OK);
	plot(quads_mesh({ floor_quad(0.5f, 0.1f, 0.9f, 0.1f, 0.9f), floor_quad(0.5f, 1.1f, 1.9f, 0.1f, 0.9f), floor_quad(0.5f, 0.1f, 0.9f, 1.1f, 1.9f) }));
	baker.finish_plot();
	EXPECT_EQ(baker.get_leaf_count(), 3);
	EXPECT_FLOAT_EQ(baker.get_cells()[0].alpha, 0.375f);
	expect_near3(baker.get_cells()[0].albedo, Vector3(), "inner albedo");
}

TEST_F(VoxelLightBakerTest, ADirectionalLightReachesOnlyUnoccludedLeaves) {
	// A floor at y = 0 and a small roof over cell (1, 2, 1); the sun shines
	// straight down with energy 2.
	floor_scene({ floor_quad(2.5f, 1.1f, 1.9f, 1.1f, 1.9f) });
	baker.prepare_light_bake(1, 0, 0.5f, 1.0f);
	baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 2, 1, true);
	// The roof shades the floor cell below it; the others get L x albedo on
	// the -Y slot (their normal faces up) and L on +Y (the light goes down).
	for (int x = 0; x < 4; x++) {
		for (int z = 0; z < 4; z++) {
			const VoxelLightBaker::Light &l = light(x, 0, z);
			const float lit = (x == 1 && z == 1) ? 0.0f : 1.0f;
			for (int i = 0; i < 6; i++) {
				expect_near3(l.indirect[i], Vector3(1, 1, 1) * (i == 2 ? lit : 0), "indirect");
				expect_near3(l.direct[i], Vector3(2, 2, 2) * (i == 3 ? lit : 0), "direct");
			}
		}
	}
	expect_near3(light(1, 2, 1).indirect[2], Vector3(1, 1, 1), "roof");

	// Upward averaging with propagation 0.5: a level-1 cell over four lit
	// floor leaves divides by (4 - 8) x 0.5 + 8 = 6.
	baker.finish_plot();
	const VoxelLightBaker::Cell &root = baker.get_cells()[0];
	const uint32_t corner = root.children[1]; // x 2-4, y 0-2, z 0-2
	ASSERT_NE(corner, VoxelLightBaker::NO_CHILD);
	expect_near3(baker.get_bake_light()[corner].indirect[2], Vector3(4, 4, 4) / 6.0f, "averaged");
	expect_near3(baker.get_bake_light()[corner].direct[3], Vector3(), "direct stays at leaves");
}

TEST_F(VoxelLightBakerTest, ALeafWithoutNormalTakesTheLightOnEverySide) {
	ASSERT_EQ(baker.begin_bake(1, AABB(Vector3(), Vector3(1, 1, 1))), OK);
	// Two opposite faces in the one leaf: their normals cancel out.
	Quad up = floor_quad(0.5f, 0, 1, 0, 1);
	Quad down = up;
	down.normal = Vector3(0, -1, 0);
	plot(quads_mesh({ up, down }), colour_material(Color(0.5f, 0.25f, 1)));
	baker.plot_light_directional(Vector3(1, 0, 0), Color(1, 1, 1), 1, 1, true);
	const VoxelLightBaker::Light &l = baker.get_bake_light()[0];
	for (int i = 0; i < 6; i++) {
		expect_near3(l.indirect[i], Vector3(0.5f, 0.25f, 1), "indirect");
		expect_near3(l.direct[i], i == 0 ? Vector3(1, 1, 1) : Vector3(), "direct");
	}
}

TEST_F(VoxelLightBakerTest, OmniAndSpotLightsFollowDistanceAndCone) {
	floor_scene();
	baker.prepare_light_bake(1, 0, 0.85f, 1.0f);
	// Cell-space position (2.5, 3.5, 2.5); range 10, linear attenuation.
	baker.plot_omni_light(Vector3(2, 3, 2), Color(1, 0.5f, 0.25f), 1, 1, 10, 1, true);
	const Vector3 pos(2.5f, 3.5f, 2.5f);
	const Vector3 col(1, 0.5f, 0.25f);
	for (const Cell3 &p : { Cell3(2, 0, 2), Cell3(0, 0, 0), Cell3(3, 0, 1) }) {
		const int x = std::get<0>(p);
		const int z = std::get<2>(p);
		const Vector3 c(x + 0.5f, 0.5f, z + 0.5f);
		Vector3 to = c;
		for (int i = 0; i < 3; i++) {
			to[i] += pos[i] < c[i] ? -0.47f : 0.47f;
		}
		const Vector3 d = (to - pos).normalized();
		const float adv = 1.0f / MAX(Math::abs(d.x), MAX(Math::abs(d.y), Math::abs(d.z)));
		const float w = 1.0f - ((to - pos).length() + adv) / 10.0f;
		const VoxelLightBaker::Light &l = light(x, 0, z);
		expect_near3(l.indirect[2], col * 0.5f * w, "omni indirect -Y");
		expect_near3(l.indirect[3], Vector3(), "omni indirect +Y");
		const float towards[6] = { MAX(0.0f, d.x), MAX(0.0f, -d.x), MAX(0.0f, d.y), MAX(0.0f, -d.y), MAX(0.0f, d.z), MAX(0.0f, -d.z) };
		for (int i = 0; i < 6; i++) {
			expect_near3(l.direct[i], col * w * towards[i], "omni direct");
		}
	}

	// A short range reaches nothing; a narrow spot pointing down lights the
	// cell below it only.
	VoxelLightBaker::Light before = light(0, 0, 0);
	baker.plot_omni_light(Vector3(2, 3, 2), Color(1, 1, 1), 1, 1, 2.5f, 1, true);
	EXPECT_EQ(memcmp(&before, &light(0, 0, 0), sizeof(before)), 0);
	before = light(0, 0, 0);
	const VoxelLightBaker::Light below = light(2, 0, 2);
	baker.plot_spot_light(Vector3(2, 3, 2), Vector3(0, 1, 0), Color(1, 1, 1), 1, 1, 10, 1, 20, 1, false);
	EXPECT_EQ(memcmp(&before, &light(0, 0, 0), sizeof(before)), 0);
	const float s = 3.0f + 1.0f; // straight down: distance 3 plus one step
	EXPECT_NEAR(light(2, 0, 2).indirect[2][0] - below.indirect[2][0], 0.5f * (1 - s / 10), 1e-4f);
}

TEST_F(VoxelLightBakerTest, LightingStartsOnceAndLinksEveryLeaf) {
	floor_scene();
	baker.prepare_light_bake(2, 1, 0.5f, 3);
	EXPECT_EQ(baker.get_quality(), 2);
	EXPECT_EQ(baker.get_mode(), 1);
	const int head = baker.get_leaf_head();
	baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 1, 1, false);
	EXPECT_EQ(baker.get_leaf_head(), head) << "a second start does not relink";
	std::set<Cell3> linked;
	for (int i = head; i >= 0; i = baker.get_bake_light()[i].next_leaf) {
		const VoxelLightBaker::Light &l = baker.get_bake_light()[i];
		linked.insert(Cell3(l.x, l.y, l.z));
		EXPECT_EQ(baker.find_cell_at_pos(l.x, l.y, l.z), uint32_t(i));
	}
	EXPECT_EQ(linked, solid_cells());
	EXPECT_EQ(baker.get_bake_light().size(), baker.get_cells().size());
}

TEST_F(VoxelLightBakerTest, ProbeDataLaysOutHeaderAndCells) {
	// A floor over a 2^3 grid, emission (2, 0, 0).
	ASSERT_EQ(baker.begin_bake(2, AABB(Vector3(), Vector3(2, 1, 2))), OK);
	Ref<SpatialMaterial> mat = colour_material(Color(0.5f, 0.5f, 0.5f));
	mat->set_emission(Color(1, 0, 0));
	mat->set_emission_energy(2);
	plot(quads_mesh({ floor_quad(0.5f, 0, 2, 0, 2) }), mat);
	baker.finish_plot();
	const PoolVector<int> data = baker.build_probe_data();
	const int n = baker.get_cells().size();
	ASSERT_EQ(n, 5); // the root and the four floor leaves
	ASSERT_EQ(data.size(), 16 + 12 * n);
	PoolVector<int>::Read r = data.read();
	const int header[16] = { 0, 2, 2, 1, 2, n, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(r[i], header[i]) << "header " << i;
	}
	for (int c = 0; c < n; c++) {
		const int *rec = r.ptr() + 16 + 12 * c;
		const VoxelLightBaker::Cell &cell = baker.get_cells()[c];
		for (int j = 0; j < 8; j++) {
			EXPECT_EQ(rec[j], cell.children[j] == VoxelLightBaker::NO_CHILD ? -1 : int(cell.children[j]));
		}
		if (c == 0) {
			EXPECT_EQ(rec[8], 0);
			EXPECT_EQ(rec[9], 0);
			EXPECT_EQ(uint32_t(rec[10]), (127u << 16) | (127u << 8) | 127u) << "a zero normal is mid-grey";
			EXPECT_EQ(rec[11], int(0.5f * 65535)) << "four of eight children";
		} else {
			EXPECT_EQ(rec[8], (127 << 16) | (127 << 8) | 127);
			EXPECT_EQ(uint32_t(rec[9]), (255u << 24) | 63u) << "red at a quarter of the top intensity";
			EXPECT_EQ(rec[10], (127 << 16) | (255 << 8) | 127);
			EXPECT_EQ(rec[11], 65535 | (1 << 16));
		}
	}

	VoxelLightBaker single;
	ASSERT_EQ(single.begin_bake(1, AABB(Vector3(), Vector3(1, 1, 1))), OK);
	single.finish_plot();
	EXPECT_EQ(single.build_probe_data().size(), 28);
}

// The record the capture octree holds for grid position p, found by
// walking its children as the renderer does.
const VoxelLightBakerOctree *capture_lookup(const PoolVector<uint8_t> &p_bytes, int p_levels, int p_x, int p_y, int p_z) {
	const int count = p_bytes.size() / int(sizeof(VoxelLightBakerOctree));
	const VoxelLightBakerOctree *cells = reinterpret_cast<const VoxelLightBakerOctree *>(p_bytes.read().ptr());
	int idx = 0;
	int half = (1 << (p_levels - 1)) / 2;
	int o[3] = { 0, 0, 0 };
	const int p[3] = { p_x, p_y, p_z };
	for (int level = 0; level < p_levels - 1; level++) {
		int slot = 0;
		for (int a = 0; a < 3; a++) {
			if (p[a] >= o[a] + half) {
				slot |= 1 << a;
				o[a] += half;
			}
		}
		const uint32_t next = cells[idx].children[slot];
		if (next == 0xFFFFFFFF || int(next) >= count) {
			return nullptr;
		}
		idx = int(next);
		half /= 2;
	}
	return &cells[idx];
}

TEST_F(VoxelLightBakerTest, CaptureOctreeKeepsTheUpperLevelsAndSaturates) {
	floor_scene({ floor_quad(2.5f, 1.1f, 1.9f, 1.1f, 1.9f) });
	baker.prepare_light_bake(1, 0, 0.85f, 1);
	baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 0.5f, 1, false);
	baker.plot_light_directional(Vector3(0, -1, 0), Color(1, 1, 1), 200, 1, false);
	baker.finish_plot();

	const PoolVector<uint8_t> all = baker.build_capture_octree(9);
	ASSERT_EQ(all.size(), baker.get_cells().size() * 72);
	// A lit floor leaf: (0.5 + 200) x 0.5 of light, beyond what a record
	// holds: saturated; the shaded one keeps 0.
	const VoxelLightBakerOctree *lit = capture_lookup(all, 3, 0, 0, 0);
	const VoxelLightBakerOctree *shaded = capture_lookup(all, 3, 1, 0, 1);
	ASSERT_TRUE(lit && shaded);
	EXPECT_EQ(lit->light[2][0], 65535);
	EXPECT_EQ(lit->light[3][0], 0);
	EXPECT_EQ(shaded->light[2][0], 0);
	EXPECT_FLOAT_EQ(lit->alpha, 1.0f);
	EXPECT_EQ(capture_lookup(all, 3, 1, 1, 1), nullptr);

	const PoolVector<uint8_t> root_only = baker.build_capture_octree(1);
	ASSERT_EQ(root_only.size(), 72);
	const VoxelLightBakerOctree *root = reinterpret_cast<const VoxelLightBakerOctree *>(root_only.read().ptr());
	for (int j = 0; j < 8; j++) {
		EXPECT_EQ(root->children[j], 0xFFFFFFFFu);
	}
	// Two levels: the root's present children are renumbered among the kept.
	const PoolVector<uint8_t> two = baker.build_capture_octree(2);
	const int kept = two.size() / 72;
	const VoxelLightBakerOctree *recs = reinterpret_cast<const VoxelLightBakerOctree *>(two.read().ptr());
	std::set<uint32_t> seen;
	for (int j = 0; j < 8; j++) {
		if (recs[0].children[j] != 0xFFFFFFFF) {
			EXPECT_LT(int(recs[0].children[j]), kept);
			seen.insert(recs[0].children[j]);
		}
	}
	EXPECT_EQ(int(seen.size()), kept - 1);
	for (int c = 1; c < kept; c++) {
		for (int j = 0; j < 8; j++) {
			EXPECT_EQ(recs[c].children[j], 0xFFFFFFFFu) << "leaves were not kept";
		}
	}
}

TEST_F(VoxelLightBakerTest, DebugMultimeshShowsEachLeafAsACube) {
	ASSERT_EQ(baker.begin_bake(2, AABB(Vector3(), Vector3(2, 2, 2))), OK);
	plot(quads_mesh({ floor_quad(0.5f, 0.1f, 0.9f, 0.1f, 0.9f), floor_quad(1.5f, 1.1f, 1.9f, 1.1f, 1.9f) }), colour_material(Color(1, 0.5f, 0)));
	baker.finish_plot();

	errors.clear();
	EXPECT_TRUE(baker.create_debug_multimesh(VoxelLightBaker::DEBUG_LIGHT).is_null());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].error, "Condition \"p_mode == DEBUG_LIGHT && bake_light.size() == 0\" is true. Returned: mm");

	record();
	const Ref<MultiMesh> mm = baker.create_debug_multimesh(VoxelLightBaker::DEBUG_COLOR);
	ASSERT_TRUE(mm.is_valid());
	EXPECT_EQ(mm->get_instance_count(), 2);
	EXPECT_EQ(mm->get_transform_format(), MultiMesh::TRANSFORM_3D);
	EXPECT_EQ(mm->get_color_format(), MultiMesh::COLOR_8BIT);
	// Depth first by slot: (0, 0, 0) then (1, 1, 1), each cube filling its leaf.
	std::vector<std::string> want;
	const Vector3 centres[2] = { Vector3(0.5f, 0.5f, 0.5f), Vector3(1.5f, 1.5f, 1.5f) };
	for (int i = 0; i < 2; i++) {
		const Transform t(Basis().scaled(Vector3(0.5f, 0.5f, 0.5f)), centres[i]);
		want.push_back("multimesh_instance_set_transform(" + spy_args(mm->get_rid(), i, t) + ")");
		want.push_back("multimesh_instance_set_color(" + spy_args(mm->get_rid(), i, Color(1, 0.5f, 0, 1)) + ")");
	}
	EXPECT_EQ(spy->with("multimesh_instance_set_"), want);
	const Ref<Mesh> cube = mm->get_mesh();
	ASSERT_TRUE(cube.is_valid());
	const PoolVector<Vector3> corners = cube->surface_get_arrays(0)[Mesh::ARRAY_VERTEX];
	EXPECT_EQ(corners.size(), 36);
	EXPECT_EQ(cube->get_aabb(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
}

} // namespace QV_TEST_UNIT
