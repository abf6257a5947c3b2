// LineBuilder's strip geometry, exact where the arithmetic allows (mitres,
// bevels of parallel segments, cap fans and their step counts, tile
// coordinates), and Line2D's point list and redraw rules.

#include "scene/2d/line_2d.h"
#include "scene/2d/line_builder.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

namespace {

using Item = RasterizerCanvas::Item;

class Line2DTest : public Canvas2DFixture {};

LineBuilder builder(std::initializer_list<Vector2> p_points, float p_width = 10) {
	LineBuilder lb;
	for (const Vector2 &p : p_points) {
		lb.points.push_back(p);
	}
	lb.width = p_width;
	return lb;
}

std::vector<int> as_std(const Vector<int> &p_v) {
	return std::vector<int>(p_v.ptr(), p_v.ptr() + p_v.size());
}

} // namespace

TEST_F(Line2DTest, OneSegmentIsOneQuadWithOneColour) {
	LineBuilder lb = builder({ { 0, 0 }, { 10, 0 } });
	lb.build();
	ASSERT_EQ(lb.vertices.size(), 4);
	EXPECT_EQ(as_std(lb.indices), (std::vector<int>{ 0, 3, 1, 0, 2, 3 }));
	EXPECT_EQ(lb.colors.size(), 1);
	EXPECT_EQ(lb.uvs.size(), 0);
	EXPECT_EQ(lb.vertices[0], Vector2(0, -5)); // upper edge on the normal (f.y, -f.x)
	EXPECT_EQ(lb.vertices[3], Vector2(10, 5));
}

TEST_F(Line2DTest, RightAngleSharesAnExactMitreAndStraightJointsRestart) {
	LineBuilder lb = builder({ { 0, 0 }, { 100, 0 }, { 100, 100 } });
	lb.build();
	const Vector2 expected[] = { { 0, -5 }, { 0, 5 }, { 105, -5 }, { 95, 5 }, { 105, 100 }, { 95, 100 } };
	ASSERT_EQ(lb.vertices.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(lb.vertices[i], expected[i]) << i;
	}
	EXPECT_EQ(lb.indices.size(), 12);

	// Collinear: the offset edges are parallel, so even a sharp joint bevels
	// (a zero-area triangle) and the strip starts again.
	LineBuilder straight = builder({ { 0, 0 }, { 10, 0 }, { 20, 0 } });
	straight.build();
	EXPECT_EQ(straight.vertices.size(), 9);
	EXPECT_EQ(straight.indices.size(), 15);

	// A 150-degree turn puts the mitre about 3.86 half-widths out: bevelled.
	LineBuilder sharp = builder({ { 0, 0 }, { 100, 0 }, { 100 - 86.60254f, 50 } });
	sharp.build();
	EXPECT_EQ(sharp.vertices.size(), 7); // one bevel vertex, no restart
	EXPECT_EQ(sharp.indices.size(), 15);
	sharp = builder({ { 0, 0 }, { 100, 0 }, { 100 - 86.60254f, 50 } });
	sharp.sharp_limit = 4;
	sharp.build();
	EXPECT_EQ(sharp.vertices.size(), 6);
}

TEST_F(Line2DTest, RoundCapsStepByPrecisionAndEndOnTheExactRim) {
	struct Case {
		int precision;
		int cap_vertices;
		int cap_triangles;
	};
	for (const Case &c : { Case{ 8, 10, 8 }, Case{ 9, 12, 10 } }) {
		LineBuilder lb = builder({ { 0, 0 }, { 10, 0 } });
		lb.begin_cap_mode = Line2D::LINE_CAP_ROUND;
		lb.round_precision = c.precision;
		lb.build();
		EXPECT_EQ(lb.vertices.size(), c.cap_vertices + 4) << c.precision;
		EXPECT_EQ(lb.indices.size(), (c.cap_triangles + 2) * 3) << c.precision;
		// The fan starts on the upper edge and ends exactly on the lower one.
		EXPECT_EQ(lb.vertices[0], Vector2(0, 0));
		EXPECT_NEAR(lb.vertices[1].x, 0, 1e-6);
		EXPECT_EQ(lb.vertices[1].y, -5);
		EXPECT_NEAR(lb.vertices[c.cap_vertices - 1].x, 0, 1e-6);
		EXPECT_NEAR(lb.vertices[c.cap_vertices - 1].y, 5, 1e-6);
		EXPECT_LT(lb.vertices[c.cap_vertices / 2].x, -4.9f); // bulges backwards
	}

	LineBuilder box = builder({ { 0, 0 }, { 10, 0 } });
	box.begin_cap_mode = Line2D::LINE_CAP_BOX;
	box.end_cap_mode = Line2D::LINE_CAP_BOX;
	box.build();
	EXPECT_EQ(box.vertices[0], Vector2(-5, -5));
	EXPECT_EQ(box.vertices[3], Vector2(15, 5));
}

TEST_F(Line2DTest, TileCoordinatesGrowByOnePerWidthTimesAspectAndBadAspectBuildsNothing) {
	LineBuilder lb = builder({ { 0, 0 }, { 40, 0 }, { 40, 60 } });
	lb.texture_mode = Line2D::LINE_TEXTURE_TILE;
	lb.tile_aspect = 2;
	lb.build();
	ASSERT_EQ(lb.uvs.size(), lb.vertices.size());
	EXPECT_EQ(lb.uvs[0], Vector2(0, 0));
	EXPECT_EQ(lb.uvs[1], Vector2(0, 1));
	EXPECT_EQ(lb.uvs[2], Vector2(2, 0)); // 40 / (10 * 2)
	EXPECT_EQ(lb.uvs[lb.uvs.size() - 1], Vector2(5, 1)); // 100 / 20

	lb = builder({ { 0, 0 }, { 10, 0 } });
	lb.tile_aspect = 0;
	lb.build();
	EXPECT_EQ(errors.last(), "Condition \"tile_aspect <= 0.f\" is true.");
	EXPECT_EQ(lb.vertices.size(), 0);
}

TEST_F(Line2DTest, NodeEditsItsPointsAndRedrawsOnChange) {
	Line2D *line = memnew(Line2D);
	root()->add_child(line);
	line->add_point(Vector2(0, 0));
	frame();
	EXPECT_EQ(command_count(line), 0); // one point draws nothing
	line->add_point(Vector2(10, 0), 5);
	line->add_point(Vector2(-10, 0), 0);
	line->add_point(Vector2(20, 0), -1);
	EXPECT_EQ(line->get_point_position(0), Vector2(-10, 0));
	EXPECT_EQ(line->get_point_position(3), Vector2(20, 0));
	EXPECT_EQ(line->get_point_position(4), Vector2());
	EXPECT_EQ(errors.last(), "Index i = 4 is out of bounds (_points.size() = 4).");
	frame();
	ASSERT_EQ(command_count(line), 1);
	EXPECT_EQ(command<Item::CommandPolygon>(line, 0)->antialiasing_use_indices, true);

	line->set_width(-3);
	EXPECT_EQ(line->get_width(), 0);
	frame();
	EXPECT_EQ(command_count(line), 0);
	line->set_round_precision(0);
	EXPECT_EQ(line->get_round_precision(), 1);
	line->set_sharp_limit(-1);
	EXPECT_EQ(line->get_sharp_limit(), 0);

	int draws = 0;
	LogNode *sink = add(root(), "sink");
	sink->on_touch = [&](LogNode *, int) { draws++; };
	line->connect("draw", sink, "touch", varray(0));
	line->clear_points();
	frame();
	EXPECT_EQ(draws, 1);
	line->clear_points(); // empty: no redraw queued
	frame();
	EXPECT_EQ(draws, 1);
}
