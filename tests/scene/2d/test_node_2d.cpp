// Node2D: composition and lazy decomposition of the local transform, the
// zero-scale rule, degrees, local moves, the global forms through the parent
// item, z index limits; YSort's switch and Position2D's metadata.

#include "scene/2d/back_buffer_copy.h"
#include "scene/2d/canvas_modulate.h"
#include "scene/2d/position_2d.h"
#include "scene/2d/y_sort.h"
#include "scene/main/canvas_layer.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

// Adds a lookup from a canvas RID to the server's own canvas record. With item_of() this lets a
// test set a value on a node and then read what the server holds, so the getter and the value sent
// are checked separately.
class Node2DTest : public Canvas2DFixture {
protected:
	RedoruRezizeCanvas::Canvas *canvas_of(RID p_canvas) { return RedoruRezizeGlobals::canvas->canvas_owner.get_or_null(p_canvas); }
};

// Takes the two basis axes and the origin as they are, so a case can give a mirrored or skewed
// matrix that no rotation and position alone could produce.
Transform2D make_xform(Vector2 x, Vector2 y, Vector2 o) {
	Transform2D t;
	t.elements[0] = x;
	t.elements[1] = y;
	t.elements[2] = o;
	return t;
}

} // namespace

TEST_F(Node2DTest, AssignedTransformsDecomposeOnlyWhenAComponentIsRead) {
	struct Case {
		Transform2D t;
		Vector2 position;
		float rotation;
		Vector2 scale;
	};
	// First case: the x axis (0, 2) has length 2 and points along +y, a quarter turn; the y axis
	// (-3, 0) has length 3, and the determinant is +6, so no sign flips. Second case: the
	// determinant is -1, and the mirror shows as a negative y scale with rotation 0.
	const Case cases[] = {
		{ make_xform({ 0, 2 }, { -3, 0 }, { 5, 6 }), { 5, 6 }, float(Math_PI / 2), { 2, 3 } },
		{ make_xform({ 1, 0 }, { 0, -1 }, { 0, 0 }), { 0, 0 }, 0, { 1, -1 } },
	};
	for (const Case &c : cases) {
		Node2D *n = memnew(Node2D);
		n->set_transform(c.t);
		// The matrix is compared before any component is read, so both node and server must hold
		// exactly what was assigned, not a matrix rebuilt from rounded parts.
		EXPECT_EQ(n->get_transform(), c.t);
		EXPECT_EQ(item_of(n)->transform, c.t);
		EXPECT_EQ(n->get_position(), c.position);
		EXPECT_FLOAT_EQ(n->get_rotation(), c.rotation);
		EXPECT_FLOAT_EQ(n->get_scale().x, c.scale.x);
		EXPECT_FLOAT_EQ(n->get_scale().y, c.scale.y);
		memdelete(n);
	}
	// A skew is gone after the next component change.
	Node2D *n = memnew(Node2D);
	// The axes (1, 0) and (1, 1) have a dot product of 1. Position, rotation and scale have no
	// place for that skew, so rebuilding the matrix from them makes the axes perpendicular again.
	n->set_transform(make_xform({ 1, 0 }, { 1, 1 }, { 0, 0 }));
	n->set_position(Vector2(7, 8));
	const Transform2D t = n->get_transform();
	EXPECT_NEAR(t.elements[0].dot(t.elements[1]), 0, 1e-6);
	EXPECT_EQ(t.elements[2], Vector2(7, 8));
	memdelete(n);
}

TEST_F(Node2DTest, ScaleNeverExactlyZeroAndDegreesRoundTrip) {
	Node2D *n = memnew(Node2D);
	n->set_scale(Vector2(0, 2));
	EXPECT_EQ(n->get_scale(), Vector2(0.00001f, 2));
	// Negative zero compares equal to 0, so it is replaced as well, and by the positive value.
	n->set_scale(Vector2(-0.0f, 1));
	EXPECT_EQ(n->get_scale(), Vector2(0.00001f, 1));
	// NaN is not equal to 0, so it passes the zero rule unchanged; it is also unequal to itself,
	// hence isnan() in the check.
	n->set_scale(Vector2(NAN, 1));
	EXPECT_TRUE(std::isnan(n->get_scale().x));
	n->set_scale(Vector2(1, 1));

	n->set_rotation_degrees(90);
	// Exact on purpose: this is the float nearest to half pi, and converting it back has to give
	// 90 without a rounding remainder.
	EXPECT_EQ(n->get_rotation(), 1.5707964f);
	EXPECT_EQ(n->get_rotation_degrees(), 90.0f);

	n->set_rotation(0);
	n->set_scale(Vector2(2, 1));
	// By default the step ignores the node's scale, so 10 moves it by 10 despite the x scale of 2.
	// With the second argument true it is scaled: 10 + 10 * 2 = 30.
	n->move_x(10);
	EXPECT_EQ(n->get_position(), Vector2(10, 0));
	n->move_x(10, true);
	EXPECT_EQ(n->get_position(), Vector2(30, 0));
	memdelete(n);
}

TEST_F(Node2DTest, GlobalFormsGoThroughTheParentItem) {
	Node2D *parent = memnew(Node2D);
	root()->add_child(parent);
	Node2D *child = memnew(Node2D);
	parent->add_child(child);
	// Together these map a local (x, y) to the global (10 - 2y, 2x). Global (10, 4) is therefore
	// local (2, 0), a global half turn is a local quarter turn, and a global scale of (4, 1) is a
	// local (2, 0.5).
	parent->set_position(Vector2(10, 0));
	parent->set_rotation(float(Math_PI / 2));
	parent->set_scale(Vector2(2, 2));

	child->set_global_position(Vector2(10, 4));
	EXPECT_NEAR(child->get_position().x, 2, 1e-5);
	EXPECT_NEAR(child->get_position().y, 0, 1e-5);
	child->set_global_rotation(float(Math_PI));
	EXPECT_NEAR(child->get_rotation(), Math_PI / 2, 1e-6);
	child->set_global_scale(Vector2(4, 1));
	EXPECT_NEAR(child->get_scale().x, 2, 1e-5);
	EXPECT_NEAR(child->get_scale().y, 0.5, 1e-5);
	const Vector2 g = child->to_global(Vector2(1, 0));
	EXPECT_NEAR(child->to_local(g).x, 1, 1e-4);

	// A node relative to itself gives the identity, and relative to its direct parent its own
	// local transform.
	EXPECT_EQ(child->get_relative_transform_to_parent(child), Transform2D());
	EXPECT_EQ(child->get_relative_transform_to_parent(parent), child->get_transform());
	errors.clear();
	// The search goes upwards from the node it is called on. The child is not above its parent, so
	// it runs out of 2D parents and reports an error.
	parent->get_relative_transform_to_parent(child);
	EXPECT_EQ(errors.last(), "Condition \"!parent_2d\" is true. Returned: Transform2D()");
}

TEST_F(Node2DTest, ZIndexLimitsAndRelativeFlag) {
	Node2D *n = memnew(Node2D);
	// Both limits are inclusive: 4096 and -4096 are accepted, one step past either is refused.
	n->set_z_index(4096);
	n->set_z_index(-4096);
	EXPECT_EQ(item_of(n)->z_index, -4096);
	n->set_z_index(4097);
	EXPECT_EQ(errors.last(), "Condition \"p_z > RedoruRezize::CANVAS_ITEM_Z_MAX\" is true.");
	n->set_z_index(-4097);
	EXPECT_EQ(errors.last(), "Condition \"p_z < RedoruRezize::CANVAS_ITEM_Z_MIN\" is true.");
	// The refused calls left the last accepted value in place.
	EXPECT_EQ(n->get_z_index(), -4096);
	n->set_z_as_relative(false);
	EXPECT_FALSE(item_of(n)->z_relative);
	EXPECT_EQ(Variant(n->get("z_index")).operator int(), -4096);
	memdelete(n);
}

TEST_F(Node2DTest, YSortSortsFromConstructionAndPositionKeepsExtentsInMetadata) {
	YSort *ys = memnew(YSort);
	EXPECT_TRUE(ys->is_sort_enabled());
	EXPECT_TRUE(item_of(ys)->sort_children_by_y);
	ys->set_sort_enabled(false);
	EXPECT_FALSE(item_of(ys)->sort_children_by_y);
	memdelete(ys);

	Position2D *p = memnew(Position2D);
	// The default of 10 comes without a metadata entry.
	EXPECT_EQ(p->get_gizmo_extents(), 10);
	EXPECT_FALSE(p->has_meta("_gizmo_extents_"));
	p->set_gizmo_extents(25);
	EXPECT_EQ(p->get_gizmo_extents(), 25);
	// A string stored under the same key is converted to a number when read.
	p->set_meta("_gizmo_extents_", "12.5");
	EXPECT_EQ(p->get_gizmo_extents(), 12.5);
	// Setting the default again removes the entry rather than storing 10.
	p->set_gizmo_extents(10);
	EXPECT_FALSE(p->has_meta("_gizmo_extents_"));
	memdelete(p);
}

TEST_F(Node2DTest, BackBufferCopySendsItsRequestInEveryModeFromConstruction) {
	BackBufferCopy *b = memnew(BackBufferCopy);
	ASSERT_NE(item_of(b)->copy_back_buffer, nullptr);
	EXPECT_EQ(item_of(b)->copy_back_buffer->rect, Rect2(-100, -100, 200, 200));
	b->set_copy_mode(BackBufferCopy::COPY_MODE_VIEWPORT);
	// In viewport mode the rectangle is stored on the node, but the request keeps an empty one.
	// The stored value is sent once the mode goes back to COPY_MODE_RECT below.
	b->set_rect(Rect2(10, 10, 50, 50));
	ASSERT_NE(item_of(b)->copy_back_buffer, nullptr);
	EXPECT_EQ(item_of(b)->copy_back_buffer->rect, Rect2());
	EXPECT_EQ(b->get_anchorable_rect(), Rect2(10, 10, 50, 50));
	b->set_copy_mode(BackBufferCopy::COPY_MODE_DISABLED);
	EXPECT_EQ(item_of(b)->copy_back_buffer, nullptr);
	// No such mode: kept, and the request last sent stays in force.
	b->set_copy_mode(BackBufferCopy::COPY_MODE_RECT);
	b->set_copy_mode(BackBufferCopy::CopyMode(3));
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(b->get_copy_mode(), BackBufferCopy::CopyMode(3));
	b->set_rect(Rect2(1, 2, 3, 4));
	ASSERT_NE(item_of(b)->copy_back_buffer, nullptr);
	// Still the rectangle sent on entering COPY_MODE_RECT; the (1, 2, 3, 4) set under mode 3 did
	// not reach the server.
	EXPECT_EQ(item_of(b)->copy_back_buffer->rect, Rect2(10, 10, 50, 50));
	memdelete(b);
}

TEST_F(Node2DTest, CanvasModulateTintsWhileVisibleAndResetsToWhite) {
	const RID canvas = root()->get_canvas();
	CanvasModulate *m = memnew(CanvasModulate);
	// Set before the node is in the tree, so the tint has to be applied on entering it.
	m->set_color(Color(0.5, 0.5, 0.5, 1));
	root()->add_child(m);
	// The group name carries the canvas id, so each canvas has a group of its own.
	const StringName group = "_canvas_modulate_" + itos(canvas.get_id());
	EXPECT_EQ(canvas_of(canvas)->modulate, Color(0.5, 0.5, 0.5, 1));
	EXPECT_TRUE(m->is_in_group(group));
	m->hide();
	EXPECT_EQ(canvas_of(canvas)->modulate, Color(1, 1, 1, 1));
	EXPECT_FALSE(m->is_in_group(group));
	m->show();
	m->set_color(Color(0.25, 1, 1, 1));
	EXPECT_EQ(canvas_of(canvas)->modulate, Color(0.25, 1, 1, 1));
	// Leaving the tree undoes the tint just as hiding does, so no colour stays behind on the
	// canvas.
	root()->remove_child(m);
	EXPECT_EQ(canvas_of(canvas)->modulate, Color(1, 1, 1, 1));

	// Below a node of a canvas layer it tints the layer's canvas.
	CanvasLayer *layer = memnew(CanvasLayer);
	root()->add_child(layer);
	Node2D *holder = memnew(Node2D);
	layer->add_child(holder);
	holder->add_child(m);
	EXPECT_EQ(canvas_of(layer->get_canvas())->modulate, Color(0.25, 1, 1, 1));
	EXPECT_EQ(canvas_of(canvas)->modulate, Color(1, 1, 1, 1));
	EXPECT_TRUE(m->is_in_group("_canvas_modulate_" + itos(layer->get_canvas().get_id())));
	// Removing an ancestor takes the modulate out of the tree too, and the layer's canvas goes
	// back to white.
	layer->remove_child(holder);
	EXPECT_EQ(canvas_of(layer->get_canvas())->modulate, Color(1, 1, 1, 1));
	memdelete(holder);
}

} // namespace QV_TEST_UNIT
