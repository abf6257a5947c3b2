// The bounds a collision object gives the broadphase for each shape: grown
// by a margin from the shape's size, or swept along a motion without one.

#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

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

} // namespace QV_TEST_UNIT
