// The ray cast and spring arm nodes over the real built-in 3D server: hits
// on static bodies in each physics frame, what a miss keeps, disabling,
// freed colliders, parent exclusion and exceptions, bodies and areas,
// empty and scaled rays; the arm's children at the free length of its
// ray or swept shape.

#include "scene/physics_3d/area.h"
#include "scene/physics_3d/collision_shape.h"
#include "scene/physics_3d/ray_cast.h"
#include "scene/physics_3d/spring_arm.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

class RayCastTest : public Physics3DFixture {
protected:
	// A collision object with one box shape per offset.
	template <class T>
	T *solid(const Vector3 &p_origin, std::initializer_list<Vector3> p_offsets, Node *p_parent = nullptr) {
		T *o = memnew(T);
		for (const Vector3 &offset : p_offsets) {
			CollisionShape *s = memnew(CollisionShape);
			s->set_shape(box_shape(Vector3(1, 1, 1)));
			s->set_translation(offset);
			o->add_child(s);
		}
		o->set_translation(p_origin);
		(p_parent ? p_parent : root())->add_child(o);
		return o;
	}
	// Runs p_query where the server answers direct queries.
	void in_query_window(const std::function<void()> &p_query) {
		tree->flush_transform_notifications();
		physics->sync();
		physics->flush_queries();
		p_query();
		physics->step(1.0f / 60);
	}
};

TEST_F(RayCastTest, HitsMissesAndWhatTheyKeep) {
	// The second shape of the floor lies under the ray.
	StaticBody *floor = solid<StaticBody>(Vector3(0, -1, 0), { Vector3(10, 0, 0), Vector3() });
	RayCast *ray = memnew(RayCast);
	ray->set_translation(Vector3(0, 2, 0));
	ray->set_cast_to(Vector3(0, -5, 0));
	root()->add_child(ray);
	physics_frame();
	EXPECT_FALSE(ray->is_colliding()); // disabled: no query
	ray->set_enabled(true);
	physics_frame();
	physics_frame();
	ASSERT_TRUE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), floor);
	EXPECT_EQ(ray->get_collider_shape(), 1);
	EXPECT_NEAR(ray->get_collision_point().y, 0.0f, 1e-4f);
	EXPECT_LT((ray->get_collision_normal() - Vector3(0, 1, 0)).length(), 1e-4f);

	// Disabled: not colliding at once, the collider kept.
	ray->set_enabled(false);
	EXPECT_FALSE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), floor);
	ray->set_enabled(true);

	ray->set_translation(Vector3(30, 2, 0));
	physics_frame();
	EXPECT_FALSE(ray->is_colliding());
	EXPECT_EQ(ray->get_collider(), nullptr);
	EXPECT_EQ(ray->get_collider_shape(), 0);
	EXPECT_NEAR(ray->get_collision_point().y, 0.0f, 1e-4f); // the last hit's

	// A collider freed after the hit reads as none until the next query.
	ray->set_translation(Vector3(0, 2, 0));
	physics_frame();
	physics_frame();
	ASSERT_TRUE(ray->is_colliding());
	memdelete(floor);
	EXPECT_EQ(ray->get_collider(), nullptr);
	EXPECT_TRUE(ray->is_colliding());
	EXPECT_EQ(errors.count(), 0u);
}

// What the ray may hit: its parent only when asked, exceptions never,
// areas only when asked, nothing when bodies and areas are both off.
TEST_F(RayCastTest, ParentExceptionsBodiesAndAreas) {
	StaticBody *floor = solid<StaticBody>(Vector3(0, -1, 0), { Vector3() });
	StaticBody *holder = solid<StaticBody>(Vector3(0, 3, 0), { Vector3() });
	Area *zone = solid<Area>(Vector3(0, 1.5f, 0), { Vector3(0, 0, 0) });
	Object::cast_to<CollisionShape>(zone->get_child(0))->set_shape(box_shape(Vector3(1, 0.25f, 1)));
	RayCast *ray = memnew(RayCast);
	ray->set_cast_to(Vector3(0, -10, 0));
	ray->set_enabled(true);
	holder->add_child(ray);
	const auto hit = [&]() -> Object * {
		physics_frame();
		physics_frame();
		return ray->is_colliding() ? ray->get_collider() : nullptr;
	};
	EXPECT_EQ(hit(), floor); // the holder is left out, the area not seen
	ray->set_collide_with_areas(true);
	EXPECT_EQ(hit(), zone);
	ray->set_collide_with_areas(false);
	ray->set_exclude_parent_body(false);
	EXPECT_EQ(hit(), holder);
	ray->add_exception(holder);
	ray->add_exception(floor);
	EXPECT_EQ(hit(), nullptr);
	ray->remove_exception(floor);
	EXPECT_EQ(hit(), floor);
	ray->clear_exceptions();
	// Re-entering with exclusion off takes the parent out of the exceptions.
	ray->add_exception(holder);
	holder->remove_child(ray);
	holder->add_child(ray);
	EXPECT_EQ(hit(), holder);
	ray->set_collide_with_bodies(false);
	EXPECT_EQ(hit(), nullptr);

	errors.clear();
	ray->add_exception(nullptr);
	EXPECT_EQ(errors.last(), "Parameter \"p_object\" is null.");
	ray->set_collision_mask_bit(0, false);
	EXPECT_EQ(ray->get_collision_mask(), 0u);
}

// An empty ray is 0.01 long along local +Y; a scaled node's ray is scaled.
TEST_F(RayCastTest, EmptyAndScaledRays) {
	StaticBody *block = solid<StaticBody>(Vector3(0, 0, 0), { Vector3() });
	RayCast *ray = memnew(RayCast);
	root()->add_child(ray);
	const struct {
		Vector3 origin;
		Vector3 cast_to;
		float scale;
		bool hit;
	} cases[] = {
		{ Vector3(0, -1.005f, 0), Vector3(), 1, true }, // 0.005 under the block, upwards
		{ Vector3(0, -1.02f, 0), Vector3(), 1, false },
		{ Vector3(0, 4, 0), Vector3(0, -2, 0), 1, false },
		{ Vector3(0, 4, 0), Vector3(0, -2, 0), 2, true },
	};
	for (const auto &c : cases) {
		ray->set_transform(Transform(Basis().scaled(Vector3(c.scale, c.scale, c.scale)), c.origin));
		ray->set_cast_to(c.cast_to);
		in_query_window([&] { ray->force_raycast_update(); });
		EXPECT_EQ(ray->is_colliding(), c.hit) << c.origin.y << " " << c.scale;
		EXPECT_EQ(ray->get_cast_to(), c.cast_to);
	}
	EXPECT_EQ(ray->get_collider(), block);
	RayCast *loose = memnew(RayCast);
	errors.clear();
	loose->force_raycast_update();
	EXPECT_EQ(errors.last(), "Condition \"w3d.is_null()\" is true.");
	EXPECT_EQ(errors.errors.back().function, "_update_raycast_state");
	memdelete(loose);
}

// The children go to where the way stops being free, a margin short of a
// ray hit, at the sweep's free fraction with a shape.
TEST_F(RayCastTest, SpringArmPlacesItsChildren) {
	StaticBody *wall = solid<StaticBody>(Vector3(0, 0, 4), { Vector3() }); // its face at z = 3
	solid<Area>(Vector3(0, 0, 1.5f), { Vector3() }); // areas never stop the arm
	SpringArm *arm = memnew(SpringArm);
	arm->set_length(5);
	Spatial *camera = memnew(Spatial);
	camera->set_rotation(Vector3(0, 1, 0));
	Node *plain = memnew(Node);
	arm->add_child(camera);
	arm->add_child(plain);
	EXPECT_EQ(arm->get_hit_length(), 0.0f);
	root()->add_child(arm);
	const auto run = [&] {
		physics_frame();
		physics_frame();
	};
	run();
	EXPECT_NEAR(arm->get_hit_length(), 2.99f, 1e-4f);
	EXPECT_LT((camera->get_global_transform().origin - Vector3(0, 0, 2.99f)).length(), 1e-4f);
	EXPECT_NEAR(camera->get_rotation().y, 1.0f, 1e-4f);

	arm->set_margin(4);
	run();
	EXPECT_NEAR(arm->get_hit_length(), -1.0f, 1e-4f); // behind the origin
	arm->set_margin(0.01f);

	arm->add_excluded_object(wall->get_rid());
	run();
	EXPECT_FLOAT_EQ(arm->get_hit_length(), 5.0f);
	EXPECT_FALSE(arm->remove_excluded_object(RID()));
	EXPECT_TRUE(arm->remove_excluded_object(wall->get_rid()));

	// A sphere of radius 0.5 swept 5 along z stops at 2.5: fraction 0.5.
	Ref<SphereShape> ball;
	ball.instance();
	ball->set_radius(0.5);
	arm->set_shape(ball);
	arm->set_margin(1);
	run();
	EXPECT_NEAR(arm->get_hit_length(), 2.5f, 0.05f);

	// Scaled by 2 along z: the fraction is taken of the unscaled length,
	// the placement along the scaled axis, so the children land twice the
	// free distance away.
	arm->set_shape(Ref<Shape>());
	arm->set_margin(0.01f);
	arm->set_scale(Vector3(1, 1, 2));
	run();
	EXPECT_NEAR(arm->get_hit_length(), 2.99f, 1e-3f);
	EXPECT_NEAR(camera->get_global_transform().origin.z, 5.98f, 1e-3f);
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace

} // namespace QV_TEST_UNIT
