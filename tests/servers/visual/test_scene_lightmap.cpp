// Lightmap captures: linking instances to a baked lightmap's capture, and
// the 12 cone colours an instance takes from the captures it overlaps.

#include "tests/servers/visual/scene3d_fixture.h"
#include "tests/support/error_capture.h"

#include <cstring>

namespace QV_TEST_UNIT {

namespace {

typedef RasterizerStorage::LightmapCaptureOctree Cell;

class Scene3DLightmap : public Scene3D {
protected:
	typedef RedoruRezizeScene::InstanceLightmapCaptureData CaptureData;

	static Cell cell(float p_alpha, int p_direction = -1, uint16_t p_red = 0) {
		Cell c;
		memset(&c, 0, sizeof(c));
		for (int i = 0; i < 8; i++) {
			c.children[i] = Cell::CHILD_EMPTY;
		}
		c.alpha = p_alpha;
		if (p_direction >= 0) {
			c.light[p_direction][0] = p_red;
		}
		return c;
	}
	static PoolVector<uint8_t> bytes(const std::vector<Cell> &p_cells) {
		PoolVector<uint8_t> out;
		out.resize(int(p_cells.size() * sizeof(Cell)));
		if (p_cells.size()) {
			memcpy(out.write().ptr(), p_cells.data(), out.size());
		}
		return out;
	}
	// A capture over (-4, -4, -4)..(4, 4, 4) placed at p_transform.
	RID capture(const std::vector<Cell> &p_cells, int p_subdiv = 1, const Transform &p_cell_xform = Transform()) {
		RID base = server->lightmap_capture_create();
		server->lightmap_capture_set_bounds(base, AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
		server->lightmap_capture_set_octree(base, bytes(p_cells));
		server->lightmap_capture_set_octree_cell_subdiv(base, p_subdiv);
		server->lightmap_capture_set_octree_cell_transform(base, p_cell_xform);
		return place(base);
	}
	RID box() { return place(mesh(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)))); }
	size_t users(RID p_capture) { return data<CaptureData>(p_capture)->users.size(); }
};

TEST_F(Scene3DLightmap, LinksKeepOneUserPerCapture) {
	RID first = capture({});
	RID second = capture({});
	RID i = box();
	RID lightmap = server->texture_create();

	server->instance_set_use_lightmap(i, first, lightmap);
	server->instance_set_use_lightmap(i, first, lightmap);
	EXPECT_EQ(users(first), 1u);
	server->instance_set_use_lightmap(i, second, lightmap);
	EXPECT_EQ(users(first), 0u);
	EXPECT_EQ(users(second), 1u);
	EXPECT_EQ(inst(i)->lightmap, lightmap);

	ErrorCapture errors;
	server->instance_set_use_lightmap(i, box(), lightmap);
	EXPECT_EQ(errors.last(), "Condition \"lightmap_instance->base_type != RedoruRezize::INSTANCE_LIGHTMAP_CAPTURE\" is true.");
	EXPECT_EQ(inst(i)->lightmap_capture, nullptr) << "the old link went first";
	EXPECT_EQ(users(second), 0u);
	EXPECT_FALSE(inst(i)->lightmap.is_valid());
	// A handle that names no instance (one freed) has no kind to read.
	RID gone = box();
	server->free(gone);
	server->instance_set_use_lightmap(i, gone, lightmap);
	EXPECT_EQ(errors.last(), "Condition \"!lightmap_instance\" is true.");
	EXPECT_EQ(inst(i)->lightmap_capture, nullptr);

	// A capture that loses its base lets go of every user.
	RID j = box();
	server->instance_set_use_lightmap(i, first, lightmap);
	server->instance_set_use_lightmap(j, first, lightmap);
	server->instance_set_base(first, RID());
	EXPECT_EQ(inst(i)->lightmap_capture, nullptr);
	EXPECT_EQ(inst(j)->lightmap_capture, nullptr);
}

TEST_F(Scene3DLightmap, LinkedInstancesTakeNoCaptureColours) {
	RID c = capture({ cell(0.5) });
	RID i = box();
	flush();
	EXPECT_EQ(inst(i)->lightmap_capture_data.size(), 12);

	server->instance_set_use_lightmap(i, c, server->texture_create());
	server->instance_set_transform(i, at(0.5, 0, 0));
	flush();
	EXPECT_EQ(inst(i)->lightmap_capture_data.size(), 0);

	server->instance_set_use_lightmap(i, RID(), RID());
	server->instance_set_transform(i, at(0, 0, 0));
	flush();
	EXPECT_EQ(inst(i)->lightmap_capture_data.size(), 12);

	server->instance_set_transform(c, at(100, 0, 0)); // no longer overlapping
	flush();
	server->instance_set_transform(i, at(0.5, 0, 0));
	flush();
	EXPECT_EQ(inst(i)->lightmap_capture_data.size(), 0) << "its last capture went away";
}

// One-level octrees: every sample reads the root, four samples a cone
// (at 0, 0.5, 1 and about 1.58 cells), so a cone keeps 1 + 0.5 + 0.25 +
// 0.125 of the root's light and an alpha of 1 - 0.5^4.
TEST_F(Scene3DLightmap, ConesAddUpOverTheCaptures) {
	const float kept = 1.875f;
	const float alpha = 0.9375f;
	const Vector3 cones[12] = {
		Vector3(0, 0, 1), Vector3(0.866025, 0, 0.5), Vector3(0.267617, 0.823639, 0.5), Vector3(-0.700629, 0.509037, 0.5),
		Vector3(-0.700629, -0.509037, 0.5), Vector3(0.267617, -0.823639, 0.5), Vector3(0, 0, -1), Vector3(0.866025, 0, -0.5),
		Vector3(0.267617, 0.823639, -0.5), Vector3(-0.700629, 0.509037, -0.5), Vector3(-0.700629, -0.509037, -0.5), Vector3(0.267617, -0.823639, -0.5)
	};
	Transform flat;
	flat.basis = Basis(0, 0, 0, 0, 0, 0, 0, 0, 0);
	struct Case {
		const char *name;
		int captures;
		bool empty;
		Transform cell_xform;
		float light; // times max(0, cone.y): the root's red light comes from +y
		float alpha;
	};
	const Case cases[] = {
		{ "an empty octree", 1, true, Transform(), 0, 1 },
		{ "one capture", 1, false, Transform(), kept, 1 + alpha },
		{ "two captures add up", 2, false, Transform(), 2 * kept, 1 + 2 * alpha },
		{ "cones turned to nothing", 1, false, flat, 0, 1 + alpha },
	};
	for (const Case &c : cases) {
		std::vector<RID> placed;
		for (int k = 0; k < c.captures; k++) {
			placed.push_back(c.empty ? capture({}) : capture({ cell(0.5, 3, 1024) }, 1, c.cell_xform));
		}
		RID i = box();
		flush();
		ASSERT_EQ(inst(i)->lightmap_capture_data.size(), 12) << c.name;
		for (int k = 0; k < 12; k++) {
			const Color got = inst(i)->lightmap_capture_data[k];
			EXPECT_NEAR(got.r, c.light * MAX(0.0f, cones[k].normalized().y), 1e-4) << c.name << " cone " << k;
			EXPECT_EQ(got.g, 0) << c.name;
			EXPECT_NEAR(got.a, c.alpha, 1e-5) << c.name << " cone " << k;
		}
		server->free(i);
		for (RID p : placed) {
			server->free(p);
		}
	}

	// Deep octrees are walked as far as the int arithmetic of the walk
	// reaches (30 levels: the far end of each cone reads the root); past it
	// they are refused.
	for (const int subdiv : { 17, 24, 30, 31, 40 }) {
		ErrorCapture errors;
		RID deep = capture({ cell(1, 3, 1024) }, subdiv);
		RID i = box();
		flush();
		const bool walked = subdiv <= 30;
		EXPECT_EQ(errors.count(), walked ? 0u : 1u) << subdiv;
		if (!walked) {
			EXPECT_NE(errors.last().find("cell_subdiv"), std::string::npos) << subdiv;
		}
		float red = 0, alpha = 0;
		for (int k = 0; k < 12; k++) {
			red += inst(i)->lightmap_capture_data[k].r;
			alpha += inst(i)->lightmap_capture_data[k].a;
		}
		EXPECT_EQ(red > 0, walked) << subdiv;
		EXPECT_EQ(alpha > 12, walked) << subdiv;
		server->free(i);
		server->free(deep);
	}
}

// Two levels, 2 cells a side: the root lit red from +x (alpha 1) and its
// first child at half that (alpha 0.5); the other children missing.
TEST_F(Scene3DLightmap, SamplesBlendTwoDepthsAndSkipMissingCells) {
	std::vector<Cell> cells = { cell(1, 1, 1024), cell(0.5, 1, 512) };
	cells[0].children[0] = 1;
	std::vector<Cell> stray = cells;
	stray[0].children[0] = 77; // a child it does not hold
	struct Case {
		const char *name;
		const std::vector<Cell> *octree;
		Vector3 pos;
		float level;
		float red;
		float alpha;
	};
	const Case cases[] = {
		{ "the fine depth", &cells, Vector3(0, 0, 0), 0, 0.5, 0.5 },
		{ "the coarse depth", &cells, Vector3(0, 0, 0), 1, 1, 1 },
		{ "halfway between", &cells, Vector3(0, 0, 0), 0.5, 0.75, 0.75 },
		{ "towards a missing cell", &cells, Vector3(0.5, 0, 0), 0, 0.25, 0.25 },
		{ "outside, clamped in", &cells, Vector3(-3, -3, -3), 0, 0.5, 0.5 },
		{ "a child out of the cells", &stray, Vector3(0, 0, 0), 0, 0, 0 },
	};
	for (const Case &c : cases) {
		Vector3 color;
		float alpha;
		RedoruRezizeScene::_light_capture_sample_octree(c.octree->data(), int(c.octree->size()), 2, c.pos, Vector3(1, 0, 0), c.level, color, alpha);
		EXPECT_NEAR(color.x, c.red, 1e-5) << c.name;
		EXPECT_NEAR(alpha, c.alpha, 1e-5) << c.name;
	}
}

} // namespace

} // namespace QV_TEST_UNIT
