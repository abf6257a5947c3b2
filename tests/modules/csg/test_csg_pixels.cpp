// CSG combinations drawn by the GLES3 driver through a real scene tree and
// read back: a thin box combined with a sphere that pierces both its faces,
// seen face-on, shows each operation's outline in what it covers.

#include "modules/csg/csg_primitives.h"
#include "tests/modules/csg/scene_pixels_fixture.h"

namespace QV_TEST_UNIT {

class CSGPixelsTest : public ScenePixelsFixture {
protected:
	void SetUp() override {
		ScenePixelsFixture::SetUp();
		if (!server) {
			return;
		}
		if (!ClassDB::class_exists("CSGBox")) {
			register_csg_types();
		}
	}
};

TEST_F(CSGPixelsTest, EachOperationCoversItsOwnOutlineWithEachPiecesMaterial) {
	// The box (warm) spans -1..1 across and -0.25..0.25 deep; the sphere
	// (cool) of radius 0.8 bulges out of both faces and cuts each in a
	// circle of radius about 0.76.
	struct Probe {
		const char *where;
		float x, y;
	};
	const Probe probes[] = { { "centre", 0, 0 }, { "ring", 0.9f, 0.1f }, { "corner", -0.9f, -0.9f }, { "outside", 1.5f, 0 } };
	struct Case {
		const char *name;
		CSGShape::Operation operation;
		const char *seen; // by probe, as seen() names it
	};
	const Case cases[] = {
		{ "subtraction", CSGShape::OPERATION_SUBTRACTION, ".WW." },
		{ "union", CSGShape::OPERATION_UNION, "CWW." },
		{ "intersection", CSGShape::OPERATION_INTERSECTION, "W..." },
	};
	for (const Case &c : cases) {
		CSGCombiner *combiner = add<CSGCombiner>(root());
		CSGBox *box = add<CSGBox>(combiner);
		box->set_depth(0.5);
		box->set_material(flat(Color(1, 0.5, 0.25)));
		CSGSphere *sphere = add<CSGSphere>(combiner);
		sphere->set_radius(0.8);
		sphere->set_radial_segments(32);
		sphere->set_rings(16);
		sphere->set_material(flat(Color(0.25, 0.5, 1)));
		sphere->set_operation(c.operation);
		render();
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(seen(probes[i].x, probes[i].y), c.seen[i]) << c.name << " at the " << probes[i].where;
		}
		memdelete(combiner);
	}
}

TEST_F(CSGPixelsTest, ChangingTheOperationRedrawsTheCombination) {
	CSGCombiner *combiner = add<CSGCombiner>(root());
	CSGBox *box = add<CSGBox>(combiner);
	box->set_depth(0.5);
	box->set_material(lit());
	CSGSphere *sphere = add<CSGSphere>(combiner);
	sphere->set_radius(0.8);
	sphere->set_material(lit());
	render();
	EXPECT_TRUE(covered(0, 0)); // lit head-on by the light
	sphere->set_operation(CSGShape::OPERATION_SUBTRACTION);
	render();
	EXPECT_FALSE(covered(0, 0));
	EXPECT_TRUE(covered(0.9f, 0.1f));
}

} // namespace QV_TEST_UNIT
