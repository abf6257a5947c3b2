// The bounds a collision object gives the broadphase for each shape: grown
// by a margin from the shape's size, or swept along a motion without one;
// and layer changes reaching the pairs of objects that already overlap.

#include "tests/servers/physics_2d/physics_2d_fixture.h"

#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// A body whose step can sweep its shapes.
class SweptBody : public Body2DSW {
public:
	void sweep(const Vector2 &p_motion) { _update_shapes_with_motion(p_motion); }
};

} // namespace

TEST(CollisionObject2D, ShapeBoundsAreGrownByTheirMarginOrSwept) {
	Space2DSW space;
	Area2DSW area;
	space.set_default_area(&area);
	area.set_space(&space);
	RectangleShape2DSW rect;
	rect.set_data(Vector2(50, 25)); // local bounds (0, 0, 100, 50) under the entry's offset
	{
		SweptBody body;
		body.add_shape(&rect, Transform2D(0, Vector2(50, 25)), false);
		body.set_space(&space);
		// margin = (100 + 50) * 0.5 * 0.05
		EXPECT_EQ(body.get_shape_aabb(0), Rect2(-3.75, -3.75, 107.5, 57.5));
		body.sweep(Vector2(10, 0));
		EXPECT_EQ(body.get_shape_aabb(0), Rect2(0, 0, 110, 50));
		body.set_space(nullptr);
		body.remove_shape(0);
	}
	area.set_space(nullptr);
}

// Marking a shape one-way names it by index; one the object does not
// have is reported and nothing is written.
TEST(CollisionObject2D, OneWayMarkOfAMissingShapeIsReported) {
	RectangleShape2DSW rect;
	rect.set_data(Vector2(5, 5));
	Body2DSW body;
	body.add_shape(&rect);
	ErrorCapture errors(true);
	body.set_shape_as_one_way_collision(1, true, 2);
	EXPECT_TRUE(errors.has_from("set_shape_as_one_way_collision", "Index p_idx = 1 is out of bounds (shapes.size() = 1).")) << errors.last();
	EXPECT_FALSE(body.is_shape_set_as_one_way_collision(0));
	body.remove_shape(0);
}

// A box sunk into the floor while their layers differ falls on; once the
// layers match it is held, although the two never stopped overlapping.
// Made to differ while it rests, it falls through.
TEST(CollisionObject2D, LayerChangesReachObjectsThatAlreadyOverlap) {
	struct Case {
		const char *name;
		uint32_t floor_layers_before, floor_layers_after;
		bool held;
	};
	const Case cases[] = {
		{ "layers come to match", 2, 1, true },
		{ "layers come to differ", 1, 2, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PhysicsWorld w(0);
		const RID floor = w.floor(0);
		w.server->body_set_collision_layer(floor, c.floor_layers_before);
		w.server->body_set_collision_mask(floor, c.floor_layers_before);
		const RID box_shape = w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(10, 10));
		const RID box = w.body(Physics2DServer::BODY_MODE_RIGID, box_shape, Vector2(0, -9));
		w.server->body_set_state(box, Physics2DServer::BODY_STATE_CAN_SLEEP, false);
		w.run(2);
		w.server->body_set_collision_layer(floor, c.floor_layers_after);
		w.server->body_set_collision_mask(floor, c.floor_layers_after);
		const real_t y = w.pos(box).y;
		w.run(30);
		if (c.held) {
			EXPECT_LT(w.pos(box).y, y + 1.0);
		} else {
			EXPECT_GT(w.pos(box).y, y + 5.0);
		}
	}
}

} // namespace QV_TEST_UNIT
