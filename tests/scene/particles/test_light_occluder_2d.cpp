// OccluderPolygon2D and LightOccluder2D: the polygon kept equal to its
// server copy, the occluder placed on its canvas, and shadows they cast.

#include "scene/particles/light_2d.h"
#include "scene/particles/light_occluder_2d.h"
#include "tests/scene/2d/pixels_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Compares occluder polygons and the nodes that use them with their server objects, looked up by
// RID, and then draws a shadow to see both at work. The polygon tests count "changed" signals
// beside the server's bounds, because a setter may signal without a server call or the other way
// round. The node test follows one occluder into the tree, through hiding and out again. The last
// test uses the pixel fixture instead and reads colours from a rendered frame.
class LightOccluder2DTest : public Canvas2DFixture {
protected:
	int changes = 0;
	// A LogNode under root() receives the signal and raises the counter. Signals sent before this
	// call are not counted, so a test connects first and changes the polygon afterwards.
	void count_changes(OccluderPolygon2D *p_polygon) {
		LogNode *sink = add(root(), "sink");
		sink->on_touch = [this](LogNode *, int) { changes++; };
		// The signal brings no argument of its own; the bound 0 fills the int that the touch
		// callback takes.
		p_polygon->connect("changed", sink, "touch", varray(0));
	}
	static RasterizerCanvas::LightOccluderInstance *server_occluder(const LightOccluder2D *p_node) {
		return RedoruRezizeGlobals::canvas->canvas_light_occluder_owner.get_or_null(p_node->get_occluder_rid());
	}
	// The server polygon's bounds: what its segments span.
	static Rect2 server_bounds(const Ref<OccluderPolygon2D> &p_polygon) {
		// The result is used without a null check, so the polygon must have a live server object.
		return RedoruRezizeGlobals::canvas->canvas_light_occluder_polygon_owner.get_or_null(p_polygon->get_rid())->aabb;
	}
};

// Corners run around the square from (x, y), so neighbours in the array are joined by an edge and
// a closed polygon adds the fourth edge.
PoolVector<Vector2> square_points(float p_x, float p_y, float p_size) {
	PoolVector<Vector2> points;
	points.push_back(Vector2(p_x, p_y));
	points.push_back(Vector2(p_x + p_size, p_y));
	points.push_back(Vector2(p_x + p_size, p_y + p_size));
	points.push_back(Vector2(p_x, p_y + p_size));
	return points;
}

} // namespace

TEST_F(LightOccluder2DTest, PolygonSettersReachTheServerAndSignalChanges) {
	Ref<OccluderPolygon2D> poly;
	poly.instance();
	EXPECT_TRUE(poly->is_closed());
	EXPECT_EQ(poly->get_cull_mode(), OccluderPolygon2D::CULL_DISABLED);
	EXPECT_TRUE(poly->get_rid().is_valid());
	count_changes(poly.ptr());

	poly->set_closed(true); // unchanged: nothing
	EXPECT_EQ(changes, 0);
	poly->set_closed(false); // no points: a signal, no server call
	EXPECT_EQ(changes, 1);
	EXPECT_EQ(server_bounds(poly), Rect2());
	poly->set_polygon(square_points(2, 3, 10));
	EXPECT_EQ(changes, 2);
	EXPECT_EQ(server_bounds(poly), Rect2(2, 3, 10, 10));
	poly->set_cull_mode(OccluderPolygon2D::CULL_CLOCKWISE);
	// A new cull mode goes to the server but emits no "changed", so the count stays at 2.
	EXPECT_EQ(changes, 2);
	EXPECT_EQ(RedoruRezizeGlobals::canvas->canvas_light_occluder_polygon_owner.get_or_null(poly->get_rid())->cull_mode,
			RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);
	poly->set_polygon(poly->get_polygon()); // the same array again still signals
	EXPECT_EQ(changes, 3);
}

TEST_F(LightOccluder2DTest, OccluderFollowsCanvasVisibilityAndItsOwnMask) {
	LightOccluder2D *o = memnew(LightOccluder2D);
	RasterizerCanvas::LightOccluderInstance *s = server_occluder(o);
	ASSERT_NE(s, nullptr);
	Ref<OccluderPolygon2D> poly;
	poly.instance();
	o->set_occluder_polygon(poly);
	EXPECT_EQ(s->polygon, poly->get_rid());
	// By this name the node exposes the occluder's mask, which is separate from the light mask
	// inherited from the canvas item.
	o->set("light_mask", 6);
	EXPECT_EQ(o->get_occluder_light_mask(), 6);
	EXPECT_EQ(o->get_light_mask(), 1); // the canvas item's own mask is untouched
	EXPECT_EQ(s->light_mask, 6);
	// Set before the node enters the tree: the transform is sent on entering, so the check below
	// needs no frame.
	o->set_position(Vector2(5, 7));
	root()->add_child(o);
	EXPECT_EQ(s->canvas, root()->get_canvas());
	EXPECT_EQ(s->xform.get_origin(), Vector2(5, 7));
	EXPECT_TRUE(s->enabled);
	o->hide();
	EXPECT_FALSE(s->enabled);
	// Hiding only clears the enabled flag; the occluder stays on its canvas until it leaves the
	// tree.
	EXPECT_EQ(s->canvas, root()->get_canvas());
	o->show();
	EXPECT_TRUE(s->enabled);
	o->set_occluder_polygon(Ref<OccluderPolygon2D>());
	EXPECT_FALSE(s->polygon.is_valid());
	root()->remove_child(o);
	EXPECT_FALSE(s->canvas.is_valid());
	memdelete(o);
}

TEST_F(LightOccluder2DTest, WarningAddsOnlySeparators) {
	LightOccluder2D *o = memnew(LightOccluder2D);
	EXPECT_EQ(o->get_configuration_warning(), "");
	Ref<OccluderPolygon2D> poly;
	poly.instance();
	poly->set_polygon(square_points(0, 0, 1));
	o->set_occluder_polygon(poly);
	EXPECT_EQ(o->get_configuration_warning(), "");
	// Called by name on a node outside the tree; the call only has to return.
	o->call("_poly_changed");
	memdelete(o);
}

using OccluderPixelsTest = PixelsFixture;

TEST_F(OccluderPixelsTest, AnOccluderShadowsTheFarSideFromTheLight) {
	rect_node(root(), Rect2(0, 0, 64, 64), Color(0.5, 0.5, 0.5));
	Light2D *l = memnew(Light2D);
	l->set_texture(texture(64, 64));
	// The 64 x 64 texture centred here covers x from -24 to 40, so the probes at x 36 and 38 are
	// still within the light.
	l->set_position(Vector2(8, 32));
	l->set_shadow_enabled(true);
	l->set_shadow_color(Color(0, 0, 0, 1));
	root()->add_child(l);
	Ref<OccluderPolygon2D> poly;
	poly.instance();
	// The square covers x 20 to 28 and y 28 to 36, right across the straight line from the light
	// at (8, 32) to the dark probes.
	poly->set_polygon(square_points(20, 28, 8));
	LightOccluder2D *o = memnew(LightOccluder2D);
	o->set_occluder_polygon(poly);
	root()->add_child(o);
	render();
	// Beside the light and above the shadow: lit (0.5 + 0.5).
	EXPECT_GT(at(12, 32).r, 200);
	// The ray from (8, 32) to (30, 10) passes x 20 at y 20, well above the square's top at 28.
	EXPECT_GT(at(30, 10).r, 200);
	// Behind the square as seen from the light: in shadow.
	EXPECT_LT(at(36, 32).r, 160);
	EXPECT_LT(at(38, 32).r, 160);
	// With the occluder gone the same pixel must be lit, which proves that the shadow made it dark
	// and not the edge of the light.
	o->hide();
	render();
	EXPECT_GT(at(36, 32).r, 200);
}

} // namespace QV_TEST_UNIT
