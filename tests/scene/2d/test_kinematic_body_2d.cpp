// Kinematic bodies over the real 2D physics server: the slide loop's
// bounds and resets, the collision objects handed to scripts and what is
// left of them once the body goes, and sync to physics. The motions
// themselves run as scripts (tests/modules/qvscript/programs/physics_kinematic).

#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/kinematic_body_2d.h"
#include "tests/scene/2d/physics_2d_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// A method called by name with one argument, as a script calls it.
Variant call1(Object *p_object, const char *p_method, const Variant &p_arg) {
	const Variant *args[1] = { &p_arg };
	Variant::CallError ce;
	return p_object->call(p_method, args, 1, ce);
}

class KinematicBody2DTest : public Physics2DFixture {
protected:
	template <class T>
	T *box(const Vector2 &p_pos, const Vector2 &p_extents) {
		T *o = memnew(T);
		o->set_position(p_pos);
		CollisionShape2D *s = memnew(CollisionShape2D);
		s->set_shape(rect(p_extents));
		o->add_child(s);
		root()->add_child(o);
		return o;
	}
};

// A body resting on a floor: no slide limit (0 or below) moves nothing but
// still resets the contact state; a limit lets it land.
TEST_F(KinematicBody2DTest, SlideLimitAndContactReset) {
	box<StaticBody2D>(Vector2(0, 100), Vector2(100, 10));
	KinematicBody2D *body = box<KinematicBody2D>(Vector2(0, 79), Vector2(10, 10));
	physics_frame(); // the tree's physics step time is 1/60 from here on
	Engine::get_singleton()->_set_in_physics_frame(true);
	const Vector2 down(0, 600);
	const struct {
		int max_slides;
		bool moves;
	} cases[] = { { 0, false }, { -3, false }, { 4, true } };
	for (const auto &c : cases) {
		body->set_position(Vector2(0, 79));
		tree->flush_transform_notifications();
		EXPECT_EQ(body->move_and_slide(down, Vector2(0, -1), false, c.max_slides), c.moves ? Vector2(0, 0) : down) << c.max_slides;
		EXPECT_EQ(body->is_on_floor(), c.moves) << c.max_slides;
		EXPECT_EQ(body->get_slide_count(), c.moves ? 1 : 0) << c.max_slides;
		EXPECT_EQ(body->get_position().y > 79, c.moves) << c.max_slides;
	}
	Engine::get_singleton()->_set_in_physics_frame(false);
}

// The script forms reuse their objects; an object outlives the body and
// then has no local shape. One made by name describes nothing.
TEST_F(KinematicBody2DTest, CollisionObjectsAreReusedAndOutliveTheBody) {
	StaticBody2D *floor = box<StaticBody2D>(Vector2(0, 100), Vector2(100, 10));
	KinematicBody2D *body = box<KinematicBody2D>(Vector2(0, 70), Vector2(10, 10));
	const Ref<KinematicCollision2D> first = call1(body, "move_and_collide", Vector2(0, 50));
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(first->get_collider(), floor);
	EXPECT_EQ(first->get_collider_shape(), floor->get_child(0));
	EXPECT_EQ(first->get_local_shape(), body->get_child(0));
	const Ref<KinematicCollision2D> again = call1(body, "move_and_collide", Vector2(0, 5));
	EXPECT_EQ(again, first);
	EXPECT_TRUE(Ref<KinematicCollision2D>(call1(body, "move_and_collide", Vector2(0, -5))).is_null());

	EXPECT_TRUE(Ref<KinematicCollision2D>(call1(body, "get_slide_collision", 0)).is_null());
	EXPECT_EQ(errors.last(), "Index p_bounce = 0 is out of bounds (colliders.size() = 0).");

	const Vector2 point = first->get_position();
	root()->remove_child(body);
	memdelete(body);
	EXPECT_EQ(first->get_local_shape(), nullptr);
	EXPECT_EQ(first->get_position(), point);
	memdelete(floor);
	EXPECT_EQ(first->get_collider(), nullptr);
	EXPECT_NE(first->get_collider_id(), 0u);

	Ref<KinematicCollision2D> blank = Object::cast_to<KinematicCollision2D>(ClassDB::instance("KinematicCollision2D"));
	EXPECT_EQ(blank->get_collider(), nullptr);
	EXPECT_EQ(blank->get_local_shape(), nullptr);
	EXPECT_EQ(blank->get_collider_metadata().get_type(), Variant::NIL);
}

// In sync-to-physics mode the node is sent to the body but shows what the
// server reports; the callback is installed once and refuses other objects.
TEST_F(KinematicBody2DTest, SyncToPhysicsShowsTheServersTransform) {
	KinematicBody2D *body = box<KinematicBody2D>(Vector2(10, 10), Vector2(5, 5));
	body->set_sync_to_physics(true);
	body->set_sync_to_physics(true);
	body->set_position(Vector2(50, 10));
	EXPECT_EQ(body->get_position(), Vector2(10, 10));
	// The server moves the body there in its step and reports it back.
	physics_frame();
	physics_frame();
	EXPECT_EQ(body->get_position(), Vector2(50, 10));

	call1(body, "_direct_state_changed", body);
	EXPECT_EQ(errors.last(), "Parameter \"state\" is null.");
	errors.clear();
	KinematicBody2D::Collision col;
	body->move_and_collide(Vector2(1, 0), true, col);
	EXPECT_EQ(errors.last(), "Functions move_and_slide and move_and_collide do not work together with 'sync to physics' option. Please read the documentation.");
}

} // namespace

} // namespace QV_TEST_UNIT
