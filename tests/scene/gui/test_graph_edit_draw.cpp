// GraphEdit drawing as recorded by the rendering server: the connection
// curve's handle lengths, subdivision and colour grading, the background
// and the grid with its major lines, connections blended toward the
// activity colour, and the top layer's dragged connection and selection
// box.

#include "tests/scene/gui/graph_fixture.h"

#include <algorithm>
#include <cmath>

namespace QV_TEST_UNIT {

namespace {

using Item = RedoruRezizeCanvas::Item;

// A polyline as it was handed in: the middles of its strip's pairs.
struct Curve {
	std::vector<Vector2> points;
	std::vector<Color> colors;
};

class GraphEditDrawTest : public GraphFixture {
protected:
	GraphEdit *g = nullptr;

	void SetUp() override {
		GraphFixture::SetUp();
		g = graph();
	}
	Curve curve_of(const CanvasItem *p_item, int p_index = -1) const {
		std::vector<const Item::CommandPolyLine *> lines;
		for (int i = 0; i < command_count(p_item); i++) {
			const Item::Command *c = command<Item::Command>(p_item, i);
			if (c->type == Item::Command::TYPE_POLYLINE) {
				lines.push_back(static_cast<const Item::CommandPolyLine *>(c));
			}
		}
		Curve out;
		if (lines.empty()) {
			return out;
		}
		const Item::CommandPolyLine *l = p_index < 0 ? lines.back() : lines[p_index];
		for (int i = 0; i < l->triangles.size() / 2; i++) {
			out.points.push_back((l->triangles[i * 2] + l->triangles[i * 2 + 1]) * 0.5f);
			if (l->triangle_colors.size() == l->triangles.size()) {
				out.colors.push_back(l->triangle_colors[i * 2]);
			}
		}
		return out;
	}
	// The curve the canvas draws from p_from to p_to, on a probe.
	Curve cos_line(const Vector2 &p_from, const Vector2 &p_to, const Color &p_color = Color(1, 1, 1, 1), const Color &p_to_color = Color(1, 1, 1, 1)) {
		DrawProbe *p = probe(root());
		p->body = [&](DrawProbe *self) { g->_draw_cos_line(self, p_from, p_to, p_color, p_to_color); };
		flush();
		Curve c = curve_of(p);
		p->queue_delete();
		return c;
	}
	std::vector<const Item::CommandLine *> lines_of(const CanvasItem *p_item) const {
		std::vector<const Item::CommandLine *> out;
		for (int i = 0; i < command_count(p_item); i++) {
			const Item::Command *c = command<Item::Command>(p_item, i);
			if (c->type == Item::Command::TYPE_LINE) {
				out.push_back(static_cast<const Item::CommandLine *>(c));
			}
		}
		return out;
	}
};

// The cubic with handles of length p_handle, straight along x.
Vector2 reference_point(float p_t, float p_diff, float p_handle) {
	const float u = 1 - p_t;
	const float x = 3 * u * u * p_t * p_handle + 3 * u * p_t * p_t * (p_diff - p_handle) + p_t * p_t * p_t * p_diff;
	return Vector2(x, 0);
}

bool near(const Vector2 &p_a, const Vector2 &p_b) {
	return std::fabs(p_a.x - p_b.x) < 0.01f && std::fabs(p_a.y - p_b.y) < 0.01f;
}

} // namespace

TEST_F(GraphEditDrawTest, HandlesReachHalfTheDistanceForwardAndFurtherBackward) {
	// The first inner point is the middle of the chord over t in 0 .. 1/8.
	struct Case {
		float diff;
		float handle;
	};
	const Case cases[] = { { 100, 50 }, { 400, 80 }, { 0, 80 }, { -100, 160 }, { -400, 200 } };
	for (const Case &c : cases) {
		const Curve curve = cos_line(Vector2(), Vector2(c.diff, 0));
		ASSERT_GE(curve.points.size(), 10u);
		const Vector2 expected = (reference_point(0, c.diff, c.handle) + reference_point(0.125f, c.diff, c.handle)) * 0.5f;
		EXPECT_TRUE(near(curve.points[1], expected)) << c.diff << ": " << String(curve.points[1]).utf8().get_data();
	}
	// A loop of a curve onto itself has handles of 80 times the zoom.
	g->set_zoom(1.2f);
	const Curve loop = cos_line(Vector2(10, 10), Vector2(10, 10));
	ASSERT_GE(loop.points.size(), 10u);
	const Vector2 first = (reference_point(0, 0, 96) + reference_point(0.125f, 0, 96)) * 0.5f + Vector2(10, 10);
	EXPECT_TRUE(near(loop.points[1], first)) << String(loop.points[1]).utf8().get_data();
}

TEST_F(GraphEditDrawTest, AStraightCurveStopsAtEightSegmentsGradedByTheirMiddles) {
	const Color from(1, 0, 0, 1);
	const Color to(0, 0, 1, 0);
	const Curve c = cos_line(Vector2(0, 0), Vector2(200, 0), from, to);
	ASSERT_EQ(c.points.size(), 10u);
	ASSERT_EQ(c.colors.size(), 10u);
	EXPECT_EQ(c.points.front(), Vector2(0, 0));
	EXPECT_EQ(c.points.back(), Vector2(200, 0));
	EXPECT_EQ(c.colors.front(), from);
	EXPECT_EQ(c.colors.back(), to);
	for (int i = 1; i <= 8; i++) {
		const float mid = (2 * i - 1) / 16.0f;
		const Vector2 chord = (reference_point((i - 1) / 8.0f, 200, 80) + reference_point(i / 8.0f, 200, 80)) * 0.5f;
		EXPECT_TRUE(near(c.points[i], chord)) << i;
		EXPECT_EQ(c.colors[i], from + (to - from) * mid) << i;
	}
	// A bent curve is cut finer, never past 512 segments.
	const Curve bent = cos_line(Vector2(0, 0), Vector2(-300, 200));
	EXPECT_GT(bent.points.size(), 10u);
	EXPECT_LE(bent.points.size(), 514u);
}

TEST_F(GraphEditDrawTest, TheGridLiesAtMultiplesOfTheSnapEveryTenthMajor) {
	// Snapping off: the background alone.
	g->set_use_snap(false);
	settle();
	ASSERT_EQ(command_count(g), 1);
	EXPECT_TRUE(lines_of(g).empty());

	g->set_use_snap(true);
	g->set_scroll_ofs(Vector2(-25, 0));
	settle();
	const Color minor = g->get_color("grid_minor");
	const Color major = g->get_color("grid_major");
	const std::vector<const Item::CommandLine *> lines = lines_of(g);
	// 400 / 20 + 1 vertical lines from i = -2, then 300 / 20 + 1 horizontal.
	ASSERT_EQ(lines.size(), 21u + 16u);
	EXPECT_EQ(lines[0]->from, Vector2(-15, 0));
	EXPECT_EQ(lines[0]->to, Vector2(-15, 300));
	EXPECT_EQ(lines[0]->color, minor);
	EXPECT_EQ(lines[2]->from.x, 25); // graph x 0
	EXPECT_EQ(lines[2]->color, major);
	EXPECT_EQ(lines[12]->color, major); // graph x 200
	EXPECT_EQ(lines[13]->color, minor);
	EXPECT_EQ(lines[21]->from, Vector2(0, 0));
	EXPECT_EQ(lines[21]->to, Vector2(400, 0));
	EXPECT_EQ(lines[21]->color, major);
	EXPECT_EQ(lines[22]->color, minor);

	// Scrolled to a node far out, line numbers times the snap pass 2^31:
	// the same lines, every tenth of the 21 vertical ones major.
	node(g, "Far", Vector2(4e9, 0));
	settle();
	g->set_scroll_ofs(Vector2(4e9, 0));
	settle();
	const std::vector<const Item::CommandLine *> far = lines_of(g);
	ASSERT_EQ(far.size(), 21u + 16u);
	const int far_majors = std::count_if(far.begin(), far.begin() + 21, [&](const Item::CommandLine *l) { return l->color == major; });
	EXPECT_TRUE(far_majors == 2 || far_majors == 3) << far_majors;
}

TEST_F(GraphEditDrawTest, ConnectionsBlendTowardTheActivityColourWithoutClamping) {
	GraphNode *a = node(g, "A", Vector2(0, 0));
	GraphNode *b = node(g, "B", Vector2(200, 0));
	a->set_slot(0, true, 0, Color(1, 1, 1, 1), true, 0, Color(1, 0, 0, 1));
	b->set_slot(0, true, 0, Color(0, 0, 1, 1), false, 0, Color(1, 1, 1, 1));
	g->connect_node("A", 0, "B", 0);
	struct Case {
		float activity;
		Color start;
		Color end;
	};
	const Case cases[] = {
		{ 0, Color(1, 0, 0, 1), Color(0, 0, 1, 1) },
		{ 1, Color(1, 1, 1, 1), Color(1, 1, 1, 1) },
		{ 2, Color(1, 2, 2, 1), Color(2, 2, 1, 1) },
	};
	for (const Case &c : cases) {
		g->set_connection_activity("A", 0, "B", 0, c.activity);
		settle();
		const Curve curve = curve_of(connections_layer(g));
		ASSERT_FALSE(curve.colors.empty());
		EXPECT_EQ(curve.colors.front(), c.start) << c.activity;
		EXPECT_EQ(curve.colors.back(), c.end) << c.activity;
		// On the layer: port position plus offset times zoom.
		EXPECT_EQ(curve.points.front(), Vector2(69, 34));
		EXPECT_EQ(curve.points.back(), Vector2(203, 34));
	}
}

TEST_F(GraphEditDrawTest, TheTopLayerDrawsTheDraggedConnectionAndTheSelectionBox) {
	GraphNode *a = node(g, "A", Vector2(40, 60));
	node(g, "B", Vector2(240, 60));
	a->set_slot(0, true, 0, Color(0, 0.5f, 0, 1), true, 0, Color(0.2f, 0.1f, 0, 1));
	settle();
	const CanvasItem *top = top_layer(g);
	const Vector2 a_out(109, 94);
	const Vector2 b_in(243, 94);

	mouse(a_out, BUTTON_LEFT, true);
	drag(a_out, Vector2(300, 250));
	settle();
	Curve c = curve_of(top);
	EXPECT_EQ(c.points.front(), a_out);
	EXPECT_EQ(c.points.back(), Vector2(300, 250));
	EXPECT_EQ(c.colors.front(), Color(0.2f, 0.1f, 0, 1));
	// Over an accepting port: snapped to it, brighter by 0.4.
	drag(Vector2(300, 250), b_in + Vector2(10, 2));
	settle();
	c = curve_of(top);
	EXPECT_EQ(c.points.back(), b_in);
	EXPECT_EQ(c.colors.back(), Color(0.2f + 0.4f, 0.1f + 0.4f, 0.4f, 1));
	mouse(b_in, BUTTON_LEFT, false);
	settle();
	EXPECT_TRUE(curve_of(top).points.empty());

	// From an input the curve runs from the pointer to the port.
	const Vector2 a_in(43, 94);
	mouse(a_in, BUTTON_LEFT, true);
	drag(a_in, Vector2(20, 250));
	settle();
	c = curve_of(top);
	EXPECT_EQ(c.points.front(), Vector2(20, 250));
	EXPECT_EQ(c.points.back(), a_in);
	EXPECT_EQ(c.colors.back(), Color(0, 0.5f, 0, 1));
	mouse(Vector2(20, 250), BUTTON_LEFT, false);

	// The box: filled, then outlined.
	mouse(Vector2(300, 250), BUTTON_LEFT, true);
	drag(Vector2(300, 250), Vector2(350, 200));
	settle();
	ASSERT_EQ(command_count(top), 5);
	const auto *fill = command<Item::CommandRect>(top, 0);
	EXPECT_EQ(fill->rect, Rect2(300, 200, 50, 50));
	EXPECT_EQ(fill->modulate, g->get_color("selection_fill"));
	EXPECT_EQ(lines_of(top).size(), 4u);
	EXPECT_EQ(lines_of(top)[0]->color, g->get_color("selection_stroke"));
	mouse(Vector2(350, 200), BUTTON_LEFT, false);
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace QV_TEST_UNIT
