// Debug drawing of the 2D shape resources, read back from the canvas
// item's commands on the real rendering server, and their pick tests.

#include "scene/resources/polygon_shapes_2d.h"
#include "scene/resources/primitive_shapes_2d.h"

#include "servers/physics_2d/physics_2d_server_sw.h"
#include "tests/servers/server_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using Item = RasterizerCanvas::Item;

// Drawing needs two servers: the physics one behind the shape resources and the rendering one,
// from the base fixture, that holds the canvas item.
class Shape2DDrawing : public RecordingServer {
protected:
	Physics2DServerSW *physics = nullptr;
	RID it;
	// Each component is an exact binary fraction, so the colour can be compared for equality
	// without rounding.
	const Color color = Color(0.25, 0.5, 1, 0.75);

	void SetUp() override {
		// The base comes first because the canvas item is created on its server; TearDown leaves
		// the base until last.
		RecordingServer::SetUp();
		physics = memnew(Physics2DServerSW);
		physics->init();
		it = server->canvas_item_create();
	}
	void TearDown() override {
		physics->finish();
		memdelete(physics);
		RecordingServer::TearDown();
	}

	// Commands pile up on the one item in drawing order until it is cleared, so a later shape in
	// the same test is found at the next index.
	const Item::Command *command(int p_index) { return item(it)->commands[p_index]; }
	const Item::CommandLine *line(int p_index) {
		// The type is checked first because the static_cast does not verify it.
		EXPECT_EQ(command(p_index)->type, Item::Command::TYPE_LINE);
		return static_cast<const Item::CommandLine *>(command(p_index));
	}
	const Item::CommandPolygon *polygon(int p_index) {
		EXPECT_EQ(command(p_index)->type, Item::Command::TYPE_POLYGON);
		return static_cast<const Item::CommandPolygon *>(command(p_index));
	}
};

TEST_F(Shape2DDrawing, LinesRaysAndSegments) {
	Ref<LineShape2D> l = memnew(LineShape2D);
	// The normal is used at its full length 2: the line passes through d times the normal, 1 * (0,
	// 2) = (0, 2), where a unit normal would give (0, 1).
	l->set_normal(Vector2(0, 2)); // not normalised
	l->set_d(1);
	l->draw(it, color);
	ASSERT_EQ(item(it)->commands.size(), 2u);
	EXPECT_EQ(line(0)->from, Vector2(-200, 2));
	EXPECT_EQ(line(0)->to, Vector2(200, 2));
	EXPECT_EQ(line(0)->width, 3);
	EXPECT_EQ(line(0)->color, color);
	EXPECT_EQ(line(1)->from, Vector2(0, 2));
	EXPECT_EQ(line(1)->to, Vector2(0, 62));
	EXPECT_TRUE(l->_edit_is_selected_on_click(Vector2(50, 2.5), 1));
	EXPECT_TRUE(l->_edit_is_selected_on_click(Vector2(0.5, 40), 1)); // on the normal mark
	EXPECT_FALSE(l->_edit_is_selected_on_click(Vector2(50, 3), 1)); // exactly at the tolerance

	// Empties the command list so that the ray's indices start at 0 again.
	server->canvas_item_clear(it);
	Ref<RayShape2D> r = memnew(RayShape2D);
	r->set_length(-20);
	r->draw(it, color);
	ASSERT_EQ(item(it)->commands.size(), 2u);
	EXPECT_EQ(line(0)->to, Vector2(0, -20));
	ASSERT_EQ(command(1)->type, Item::Command::TYPE_PRIMITIVE);
	const auto *head = static_cast<const Item::CommandPrimitive *>(command(1));
	ASSERT_EQ(head->points.size(), 3);
	EXPECT_EQ(head->points[0], Vector2(0, -16)); // the apex stays on the +y side
	EXPECT_FLOAT_EQ(head->points[1].x, 2.8284271f);
	EXPECT_EQ(head->colors.size(), 3);
	// The tip at -20 is extended by the same 2.8284271 that the arrow head reaches sideways.
	EXPECT_FLOAT_EQ(r->get_rect().position.y, -22.8284271f);

	Ref<SegmentShape2D> s = memnew(SegmentShape2D);
	EXPECT_TRUE(s->_edit_is_selected_on_click(Vector2(0.5, 5), 1));
	EXPECT_FALSE(s->_edit_is_selected_on_click(Vector2(2, 5), 1));
	// Both ends now coincide, so the pick test comes down to the distance from a single point,
	// here 0.5.
	s->set_b(Vector2());
	EXPECT_TRUE(s->_edit_is_selected_on_click(Vector2(0.5, 0), 1)); // a point-like segment
}

TEST_F(Shape2DDrawing, FilledShapesAndTheirPickTests) {
	Ref<CircleShape2D> c = memnew(CircleShape2D);
	c->draw(it, color);
	const auto *disc = polygon(0);
	// 24 points are 15 degrees apart, so point 6 lies at 90 degrees, at (0, 10) up to rounding.
	ASSERT_EQ(disc->points.size(), 24);
	EXPECT_EQ(disc->points[0], Vector2(10, 0));
	EXPECT_NEAR(disc->points[6].y, 10, 1e-5);
	EXPECT_TRUE(c->_edit_is_selected_on_click(Vector2(10.5, 0), 1));
	// A distance of 11 equals radius plus tolerance, which no longer counts as a hit.
	EXPECT_FALSE(c->_edit_is_selected_on_click(Vector2(11, 0), 1));

	Ref<RectangleShape2D> rect = memnew(RectangleShape2D);
	rect->draw(it, color);
	ASSERT_EQ(command(1)->type, Item::Command::TYPE_RECT);
	EXPECT_EQ(static_cast<const Item::CommandRect *>(command(1))->rect, Rect2(-10, -10, 20, 20));
	EXPECT_FALSE(rect->_edit_is_selected_on_click(Vector2(10, 0), 0)); // right edge exclusive
	EXPECT_TRUE(rect->_edit_is_selected_on_click(Vector2(-10, 0), 0));

	Ref<CapsuleShape2D> cap = memnew(CapsuleShape2D);
	cap->draw(it, color);
	const auto *outline = polygon(2);
	ASSERT_EQ(outline->points.size(), 26);
	// Height 20 and radius 10 put the centres of the rounded ends at y = 10 and y = -10, so the
	// outline starts at 10 + 10 = 20.
	EXPECT_EQ(outline->points[0], Vector2(0, 20));
	EXPECT_NEAR(outline->points[7].x, 10, 1e-5);
	EXPECT_NEAR(outline->points[7].y, -10, 1e-5);
	EXPECT_TRUE(cap->_edit_is_selected_on_click(Vector2(9, 0), 0));
	// From the end's centre (0, 10) the point is (9, 9) away, about 12.7, which is more than the
	// radius 10.
	EXPECT_FALSE(cap->_edit_is_selected_on_click(Vector2(9, 19), 0)); // outside the rounded end
	// A negative height is stored and sent as 0, unlike the ray's negative length, which is kept.
	cap->set_height(-5);
	EXPECT_EQ(cap->get_height(), 0);
	EXPECT_EQ(Vector2(physics->shape_get_data(cap->get_rid())), Vector2(0, 10));
}

TEST_F(Shape2DDrawing, PolygonShapes) {
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
	Vector<Vector2> tri;
	tri.push_back(Vector2(0, 0));
	tri.push_back(Vector2(10, 0));
	tri.push_back(Vector2(0, 10));
	convex->set_points(tri);
	convex->draw(it, color);
	EXPECT_EQ(polygon(0)->points.size(), 3);
	// A single colour serves the whole polygon, whereas the ray's head carries one per point.
	ASSERT_EQ(polygon(0)->colors.size(), 1);
	EXPECT_TRUE(convex->_edit_is_selected_on_click(Vector2(2, 2), 0));
	// The slanted side is x + y = 10; (8, 8) sums to 16 and lies beyond it, while (2, 2) sums to
	// 4.
	EXPECT_FALSE(convex->_edit_is_selected_on_click(Vector2(8, 8), 0));

	Ref<ConcavePolygonShape2D> concave = memnew(ConcavePolygonShape2D);
	concave->draw(it, color); // no segments: nothing
	EXPECT_EQ(item(it)->commands.size(), 1u);
	// Without segments there is nothing to be near, so even a tolerance of 100 gives no hit.
	EXPECT_FALSE(concave->_edit_is_selected_on_click(Vector2(), 100));
	PoolVector<Vector2> segs;
	segs.push_back(Vector2(0, 0));
	segs.push_back(Vector2(10, 0));
	segs.push_back(Vector2(10, 0));
	segs.push_back(Vector2(10, 10));
	concave->set_segments(segs);
	concave->draw(it, color);
	ASSERT_EQ(item(it)->commands.size(), 3u);
	EXPECT_EQ(line(2)->from, Vector2(10, 0));
	EXPECT_EQ(line(2)->width, 2);
	EXPECT_TRUE(concave->_edit_is_selected_on_click(Vector2(9.5, 5), 1));
	EXPECT_FALSE(concave->_edit_is_selected_on_click(Vector2(5, 5), 1));

	// Script calls reach the subclass's drawing.
	server->canvas_item_clear(it);
	// The call takes pointers to its arguments, so they need to be named variables that last until
	// it returns.
	Variant arg_it = it;
	Variant arg_color = color;
	const Variant *args[] = { &arg_it, &arg_color };
	VariantCallError ce;
	convex->call("draw", args, 2, ce);
	EXPECT_EQ(item(it)->commands.size(), 1u);
}

} // namespace

} // namespace QV_TEST_UNIT
