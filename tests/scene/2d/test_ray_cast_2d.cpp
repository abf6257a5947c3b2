// The ray cast node over the real 2D physics server: casting in the
// physics pass, the parent left out, exceptions, a hit followed by a miss,
// transformed rays and the guards.

#include "scene/2d/area_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/2d/ray_cast_2d.h"
#include "tests/scene/2d/physics_2d_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class RayCast2DTest : public Physics2DFixture {
protected:
	template <class T>
	T *box(Node *p_parent, const Vector2 &p_pos) {
		T *o = memnew(T);
		o->set_position(p_pos);
		CollisionShape2D *s = memnew(CollisionShape2D);
		s->set_shape(rect(Vector2(20, 10)));
		o->add_child(s);
		p_parent->add_child(o);
		return o;
	}
};

TEST_F(RayCast2DTest, CastsInThePhysicsPassPastItsParent) {
	StaticBody2D *holder = box<StaticBody2D>(root(), Vector2(0, 0));
	StaticBody2D *floor = box<StaticBody2D>(root(), Vector2(0, 100));
	RayCast2D *ray = memnew(RayCast2D);
	EXPECT_FALSE(ray->is_enabled());
	EXPECT_EQ(ray->get_cast_to(), Vector2(0, 50));
	ray->set_enabled(true);
	ray->set_cast_to(Vector2(0, 200));
	holder->add_child(ray);
	physics_frame();
	physics_frame();
	ASSERT_TRUE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), floor);
	EXPECT_EQ(ray->get_collision_point(), Vector2(0, 90));
	EXPECT_EQ(ray->get_collision_normal(), Vector2(0, -1));

	// Once the floor is an exception the ray misses; the point stays.
	ray->add_exception(floor);
	physics_frame();
	EXPECT_FALSE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), nullptr);
	EXPECT_EQ(ray->get_collision_point(), Vector2(0, 90));

	// Without the parent's exclusion the holder, around the origin, is hit.
	ray->set_exclude_parent_body(false);
	ray->force_raycast_update();
	EXPECT_EQ(ray->get_collider(), holder);

	// Disabling clears the flag only.
	ray->set_enabled(false);
	EXPECT_FALSE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), holder);
}

// A rotated holder turns the ray; areas count only when asked for.
TEST_F(RayCast2DTest, TransformedRaysAndAreas) {
	Node2D *holder = memnew(Node2D);
	holder->set_rotation(Math_PI / 2); // local down is global left
	root()->add_child(holder);
	Area2D *area = box<Area2D>(root(), Vector2(-100, 0));
	RayCast2D *ray = memnew(RayCast2D);
	ray->set_cast_to(Vector2(0, 200));
	holder->add_child(ray);
	physics_frame();
	ray->force_raycast_update();
	EXPECT_FALSE(ray->is_colliding());
	ray->set_collide_with_areas(true);
	ray->force_raycast_update();
	EXPECT_EQ(ray->get_collider(), area);
	EXPECT_NEAR(ray->get_collision_point().x, -80, 0.01);
}

TEST_F(RayCast2DTest, Guards) {
	RayCast2D *ray = memnew(RayCast2D);
	Node2D *plain = memnew(Node2D);
	ray->add_exception(nullptr);
	EXPECT_EQ(errors.last(), "Parameter \"p_object\" is null.");
	errors.clear();
	ray->add_exception(plain);
	EXPECT_EQ(errors.count(), 0u);
	ray->force_raycast_update();
	EXPECT_EQ(errors.last(), "Condition \"w2d.is_null()\" is true.");
	EXPECT_FALSE(ray->is_colliding());
	// A bit index counts by its low five bits and is no error.
	errors.clear();
	ray->set_collision_mask_bit(33, true);
	EXPECT_EQ(ray->get_collision_mask(), 3u);
	EXPECT_TRUE(ray->get_collision_mask_bit(-31));
	EXPECT_EQ(errors.count(), 0u);
	memdelete(ray);
	memdelete(plain);
}

} // namespace

} // namespace QV_TEST_UNIT
