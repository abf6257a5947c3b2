// LineBuilder's strip geometry, exact where the arithmetic allows (mitres,
// bevels of parallel segments, cap fans and their step counts, tile
// coordinates), and Line2D's point list and redraw rules.

#include "scene/2d/line_2d.h"
#include "scene/2d/line_builder.h"
#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

namespace QV_TEST_UNIT {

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

// A gradient whose points are given in this order.
Ref<Gradient> gradient(std::initializer_list<std::pair<float, Color>> p_points) {
	Ref<Gradient> g;
	g.instance();
	g->set_offsets(Vector<float>());
	for (const auto &p : p_points) {
		g->add_point(p.first, p.second);
	}
	return g;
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

	// A fine precision well past what a screen shows is drawn as asked.
	errors.clear();
	LineBuilder asked = builder({ { 0, 0 }, { 10, 0 } });
	asked.end_cap_mode = Line2D::LINE_CAP_ROUND;
	asked.round_precision = 5000;
	asked.build();
	EXPECT_EQ(asked.vertices.size(), 4 + 5000 + 2);
	EXPECT_EQ(errors.count(), 0u);

	// A precision past the drawn limit is reported and drawn at the limit:
	// a script may set any, and each step is a vertex of every arc.
	errors.clear();
	LineBuilder fine = builder({ { 0, 0 }, { 10, 0 } });
	fine.end_cap_mode = Line2D::LINE_CAP_ROUND;
	fine.round_precision = 1 << 30;
	fine.build();
	EXPECT_EQ(fine.vertices.size(), 4 + LineBuilder::MAX_ROUND_PRECISION + 2);
	EXPECT_EQ(errors.count(), 1u);
	// Without a round joint or cap it plays no part and is not reported.
	errors.clear();
	LineBuilder square = builder({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
	square.round_precision = 1 << 30;
	square.build();
	EXPECT_EQ(errors.count(), 0u);

	// Any one round part alone caps it: a precision past the limit is
	// reported once and gives the very geometry of the limit.
	struct Rounded {
		const char *what;
		Line2D::LineJointMode joint;
		Line2D::LineCapMode begin, end;
	};
	const Rounded parts[] = {
		{ "round begin cap", Line2D::LINE_JOINT_SHARP, Line2D::LINE_CAP_ROUND, Line2D::LINE_CAP_NONE },
		{ "round end cap", Line2D::LINE_JOINT_SHARP, Line2D::LINE_CAP_NONE, Line2D::LINE_CAP_ROUND },
		{ "round joint", Line2D::LINE_JOINT_ROUND, Line2D::LINE_CAP_NONE, Line2D::LINE_CAP_NONE },
	};
	for (const Rounded &r : parts) {
		LineBuilder limit = builder({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
		limit.joint_mode = r.joint;
		limit.begin_cap_mode = r.begin;
		limit.end_cap_mode = r.end;
		LineBuilder past = limit;
		limit.round_precision = LineBuilder::MAX_ROUND_PRECISION;
		past.round_precision = LineBuilder::MAX_ROUND_PRECISION * 2;
		errors.clear();
		limit.build();
		EXPECT_EQ(errors.count(), 0u) << r.what;
		past.build();
		EXPECT_EQ(errors.count(), 1u) << r.what;
		EXPECT_GT(limit.vertices.size(), 6) << r.what; // the round part is drawn
		EXPECT_EQ(past.vertices.size(), limit.vertices.size()) << r.what;
		EXPECT_EQ(past.indices.size(), limit.indices.size()) << r.what;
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

TEST_F(Line2DTest, WidthCurveAndGradientShapeAndColourTheStrip) {
	const Color red(1, 0, 0, 1), blue(0, 0, 1, 1), mid(0.5, 0, 0.5, 1), black(0, 0, 0, 1);
	Ref<Curve> narrowing; // 1 at the start, 0.75 half-way, 0.5 at the end
	narrowing.instance();
	narrowing->add_point(Vector2(0, 1));
	narrowing->add_point(Vector2(1, 0.5));
	// Points out of offset order: the ends still take the first and last by offset.
	Ref<Gradient> red_to_blue = gradient({ { 0.75f, blue }, { 0.25f, red } });
	Ref<Gradient> empty = gradient({});

	struct Case {
		const char *name;
		std::vector<Vector2> points;
		float width;
		Gradient *gradient;
		Curve *curve;
		Line2D::LineCapMode caps;
		std::vector<Vector2> vertices; // all of them, or empty: not checked
		std::vector<Color> colors;
		std::vector<std::string> errors;
	};
	const Case cases[] = {
		{ "gradient along a mitred corner", { { 0, 0 }, { 10, 0 }, { 10, 10 } }, 2, red_to_blue.ptr(), nullptr, Line2D::LINE_CAP_NONE,
				{ { 0, -1 }, { 0, 1 }, { 11, -1 }, { 9, 1 }, { 11, 10 }, { 9, 10 } },
				{ red, red, mid, mid, blue, blue }, {} },
		// Collinear: the joint restarts the strip behind a zero-area bevel.
		{ "curve narrows a straight line", { { 0, 0 }, { 10, 0 }, { 20, 0 } }, 10, nullptr, narrowing.ptr(), Line2D::LINE_CAP_NONE,
				{ { 0, -5 }, { 0, 5 }, { 10, -3.75f }, { 10, 3.75f }, { 10, -3.75f }, { 10, -3.75f }, { 10, 3.75f }, { 20, -2.5f }, { 20, 2.5f } },
				{ Color(0.4, 0.5, 1, 1) }, {} },
		{ "box caps follow the curve's ends", { { 0, 0 }, { 10, 0 } }, 10, nullptr, narrowing.ptr(), Line2D::LINE_CAP_BOX,
				{ { -5, -5 }, { -5, 5 }, { 12.5f, -2.5f }, { 12.5f, 2.5f } },
				{ Color(0.4, 0.5, 1, 1) }, {} },
		{ "a gradient without points is black", { { 0, 0 }, { 10, 0 } }, 2, empty.ptr(), nullptr, Line2D::LINE_CAP_NONE,
				{ { 0, -1 }, { 0, 1 }, { 10, -1 }, { 10, 1 } },
				{ black, black, black, black },
				{ "Index pos = 0 is out of bounds (points.size() = 0).", "Index pos = -1 is out of bounds (points.size() = 0)." } },
		// Fans of 10 vertices: the begin cap in the first colour, the end cap in the last.
		{ "round caps take the end colours", { { 0, 0 }, { 10, 0 } }, 2, red_to_blue.ptr(), nullptr, Line2D::LINE_CAP_ROUND,
				{},
				{ red, red, red, red, red, red, red, red, red, red, red, red, blue, blue,
						blue, blue, blue, blue, blue, blue, blue, blue, blue, blue },
				{} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		errors.clear();
		LineBuilder lb;
		for (const Vector2 &p : c.points) {
			lb.points.push_back(p);
		}
		lb.width = c.width;
		lb.gradient = c.gradient;
		lb.width_curve = c.curve;
		lb.begin_cap_mode = c.caps;
		lb.end_cap_mode = c.caps;
		lb.build();
		if (!c.vertices.empty()) {
			ASSERT_EQ(lb.vertices.size(), int(c.vertices.size()));
			for (int i = 0; i < lb.vertices.size(); i++) {
				EXPECT_NEAR(lb.vertices[i].x, c.vertices[i].x, 1e-5) << i;
				EXPECT_NEAR(lb.vertices[i].y, c.vertices[i].y, 1e-5) << i;
			}
		}
		ASSERT_EQ(lb.colors.size(), int(c.colors.size()));
		for (int i = 0; i < lb.colors.size(); i++) {
			EXPECT_EQ(lb.colors[i], c.colors[i]) << i;
		}
		std::vector<std::string> reported;
		for (const CapturedError &e : errors.errors) {
			reported.push_back(e.error);
		}
		EXPECT_EQ(reported, c.errors);
	}

	// Stretch coordinates run over a total that counts both caps at their
	// own widths (5 and 2.5), though the last strip end stops at the point.
	LineBuilder lb = builder({ { 0, 0 }, { 40, 0 } });
	lb.width_curve = narrowing.ptr();
	lb.texture_mode = Line2D::LINE_TEXTURE_STRETCH;
	lb.begin_cap_mode = Line2D::LINE_CAP_BOX;
	lb.end_cap_mode = Line2D::LINE_CAP_BOX;
	lb.build();
	EXPECT_FLOAT_EQ(lb.uvs[lb.uvs.size() - 1].x, 45.0f / 47.5f);

	// Equal points make every relative distance 0 / 0: no fault, no area.
	lb = builder({ { 3, 3 }, { 3, 3 }, { 3, 3 } });
	lb.width_curve = narrowing.ptr();
	lb.gradient = red_to_blue.ptr();
	lb.build();
	EXPECT_EQ(lb.colors.size(), lb.vertices.size());
}

TEST_F(Line2DTest, CurveAndGradientRedrawTheNodeWhileSet) {
	Line2D *line = memnew(Line2D);
	root()->add_child(line);
	line->add_point(Vector2(0, 0));
	line->add_point(Vector2(10, 0));
	Ref<Curve> curve;
	curve.instance();
	curve->add_point(Vector2(0, 1));
	Ref<Gradient> colours = gradient({ { 0, Color(1, 0, 0, 1) }, { 1, Color(0, 0, 1, 1) } });
	line->set_curve(curve);
	line->set_curve(curve); // again: still one connection
	line->set_gradient(colours);
	frame();
	ASSERT_EQ(command_count(line), 1);
	const Item::CommandPolygon *polygon = command<Item::CommandPolygon>(line, 0);
	EXPECT_EQ(polygon->colors.size(), polygon->points.size()); // one per vertex
	EXPECT_EQ(polygon->colors[0], Color(1, 0, 0, 1));
	EXPECT_EQ(line->get("width_curve").operator Object *(), curve.ptr());
	EXPECT_EQ(line->get("gradient").operator Object *(), colours.ptr());

	int draws = 0;
	LogNode *sink = add(root(), "sink");
	sink->on_touch = [&](LogNode *, int) { draws++; };
	line->connect("draw", sink, "touch", varray(0));
	curve->add_point(Vector2(1, 0.5));
	frame();
	EXPECT_EQ(draws, 1);
	colours->add_point(0.5, Color(0, 1, 0, 1));
	frame();
	EXPECT_EQ(draws, 2);

	line->set_curve(Ref<Curve>());
	line->set_gradient(Ref<Gradient>());
	frame();
	EXPECT_EQ(draws, 3);
	curve->add_point(Vector2(0.5, 2));
	colours->add_point(0.1, Color(0, 0, 0, 1));
	frame();
	EXPECT_EQ(draws, 3);
	EXPECT_EQ(command<Item::CommandPolygon>(line, 0)->colors.size(), 1);
}

} // namespace QV_TEST_UNIT
