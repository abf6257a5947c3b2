// Kinematic bodies over the real built-in 3D server: a sphere moved with
// move_and_slide against floors, slopes either side of the floor angle,
// walls and ceilings; the carrying floor, stop on slope, snap, axis locks,
// max slides 0, and the collision objects handed to scripts with their
// caching and their life after the body.

#include "scene/physics_3d/collision_shape.h"
#include "scene/physics_3d/kinematic_body.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"

#include <vector>

namespace QV_TEST_UNIT {

namespace {

const float kb_step = 1.0f / 60;

// A script-style call: the arguments given, the bound defaults for the rest.
Variant kb_call(Object *p_object, const char *p_method, std::initializer_list<Variant> p_args) {
	std::vector<const Variant *> args;
	for (const Variant &a : p_args) {
		args.push_back(&a);
	}
	Variant::CallError ce;
	const Variant ret = p_object->call(p_method, args.data(), int(args.size()), ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
	return ret;
}

bool kb_null(const Variant &p_v) {
	return Object::cast_to<Object>(p_v) == nullptr;
}

class KinematicBodyTest : public Physics3DFixture {
protected:
	StaticBody *surface = nullptr;
	KinematicBody *body = nullptr;
	CollisionShape *body_shape = nullptr;

	// A large slab whose top face passes through the origin, tilted by
	// p_angle about Z (its normal is then (-sin, cos, 0)).
	void make_surface(float p_angle, const Vector3 &p_velocity = Vector3()) {
		surface = memnew(StaticBody);
		CollisionShape *shape = memnew(CollisionShape);
		shape->set_shape(box_shape(Vector3(20, 1, 20)));
		surface->add_child(shape);
		const Basis basis(Vector3(0, 0, 1), p_angle);
		surface->set_transform(Transform(basis, -basis.xform(Vector3(0, 1, 0))));
		surface->set_constant_linear_velocity(p_velocity);
		root()->add_child(surface);
	}
	void make_body(const Vector3 &p_origin) {
		body = memnew(KinematicBody);
		body_shape = memnew(CollisionShape);
		Ref<SphereShape> sphere;
		sphere.instance();
		sphere->set_radius(0.5);
		body_shape->set_shape(sphere);
		body->add_child(body_shape);
		body->set_transform(Transform(Basis(), p_origin));
		root()->add_child(body);
	}
	// Lets the space see the new bodies and sets the idle step the slides use.
	void settle() {
		physics_frame(kb_step);
		frame(kb_step);
	}
	Vector3 origin() const { return body->get_global_transform().origin; }
	static Vector3 normal_at(float p_angle) { return Vector3(-Math::sin(p_angle), Math::cos(p_angle), 0); }
};

// Each case drops the sphere onto the surface along its normal.
TEST_F(KinematicBodyTest, ContactsAreFloorsWallsOrCeilings) {
	const float deg = Math_PI / 180;
	const struct {
		float angle;
		Vector3 up;
		bool floor, wall, ceiling;
	} cases[] = {
		{ 0, Vector3(0, 1, 0), true, false, false },
		{ 0, Vector3(0, 5, 0), true, false, false }, // up is normalised
		{ 0, Vector3(), false, true, false }, // no up: everything is a wall
		{ 45.5f * deg, Vector3(0, 1, 0), true, false, false }, // within the 0.01 rad tolerance
		{ 46 * deg, Vector3(0, 1, 0), false, true, false },
		{ 90 * deg, Vector3(0, 1, 0), false, true, false },
		{ 180 * deg, Vector3(0, 1, 0), false, false, true },
	};
	for (const auto &c : cases) {
		make_surface(c.angle);
		const Vector3 n = normal_at(c.angle);
		make_body(n * 1.0f);
		settle();
		const Vector3 v = body->move_and_slide(-n * 60, c.up);
		EXPECT_EQ(body->is_on_floor(), c.floor) << c.angle;
		EXPECT_EQ(body->is_on_wall(), c.wall) << c.angle;
		EXPECT_EQ(body->is_on_ceiling(), c.ceiling) << c.angle;
		ASSERT_GE(body->get_slide_count(), 1) << c.angle;
		const KinematicBody::Collision col = body->get_slide_collision(0);
		EXPECT_LT((col.normal - n).length(), 0.01f) << c.angle;
		EXPECT_EQ(col.collider_id, surface->get_instance_id());
		EXPECT_LT(v.length(), 0.5f) << c.angle; // slid along the surface: nothing left
		EXPECT_NEAR(origin().dot(n), 0.5f, 0.02f) << c.angle; // resting on it, not inside
		EXPECT_EQ(body->get_floor_normal(), c.floor ? col.normal : Vector3());
		memdelete(body);
		memdelete(surface);
	}
	EXPECT_EQ(errors.count(), 0u);
}

// Gravity alone on a 30 degree slope: with stop on slope the body keeps
// its place across the slope; without, it creeps down.
TEST_F(KinematicBodyTest, StopOnSlopeHoldsTheBody) {
	const float angle = Math_PI / 6;
	make_surface(angle);
	make_body(normal_at(angle) * 0.52f);
	settle();
	const Vector3 up(0, 1, 0);
	for (int f = 0; f < 5; f++) {
		const Vector3 v = body->move_and_slide(Vector3(0, -9.8f, 0), up, true);
		EXPECT_EQ(v, Vector3());
		EXPECT_TRUE(body->is_on_floor());
	}
	const float x = origin().x;
	EXPECT_NEAR(x, normal_at(angle).x * 0.52f, 0.01f);
	Vector3 v;
	for (int f = 0; f < 5; f++) {
		v = body->move_and_slide(Vector3(0, -9.8f, 0), up, false);
	}
	EXPECT_LT(v.x, -1.0f); // slid along the slope, down towards -x
	EXPECT_LT(origin().x, x - 0.01f);
}

// The floor's velocity carries the body on the next call, outside the
// returned velocity.
TEST_F(KinematicBodyTest, MovingFloorCarriesTheBody) {
	make_surface(0, Vector3(6, 0, 0));
	make_body(Vector3(0, 0.55f, 0));
	settle();
	body->move_and_slide(Vector3(0, -6, 0), Vector3(0, 1, 0));
	ASSERT_TRUE(body->is_on_floor());
	EXPECT_EQ(body->get_floor_velocity(), Vector3(6, 0, 0));
	const float x = origin().x;
	const Vector3 v = body->move_and_slide(Vector3(), Vector3(0, 1, 0));
	EXPECT_EQ(v, Vector3());
	EXPECT_NEAR(origin().x - x, 6 * kb_step, 1e-4f);
}

TEST_F(KinematicBodyTest, SnapPullsAFloorBodyBackDown) {
	make_surface(0);
	make_body(Vector3(0, 0.55f, 0));
	settle();
	const Vector3 up(0, 1, 0);
	const Vector3 snap(0, -1, 0);
	// Off the floor before the call: the snap does nothing.
	body->move_and_slide_with_snap(Vector3(60, 0, 0), snap, up);
	EXPECT_FALSE(body->is_on_floor());
	EXPECT_NEAR(origin().y, 0.55f, 1e-4f);
	body->move_and_slide(Vector3(0, -6, 0), up);
	ASSERT_TRUE(body->is_on_floor());
	body->set_global_transform(Transform(Basis(), origin() + Vector3(0, 0.3f, 0)));
	body->move_and_slide_with_snap(Vector3(6, 0, 0), snap, up);
	EXPECT_TRUE(body->is_on_floor());
	EXPECT_EQ(body->get_slide_count(), 0); // the snap's contact is not a slide
	EXPECT_NEAR(origin().y, 0.5f, 0.02f);
}

TEST_F(KinematicBodyTest, LocksAndMaxSlidesZero) {
	make_surface(0);
	make_body(Vector3(0, 2, 0));
	EXPECT_FLOAT_EQ(physics->body_get_kinematic_safe_margin(body->get_rid()), 0.001f);
	body->set("collision/safe_margin", 0.05f);
	EXPECT_FLOAT_EQ(physics->body_get_kinematic_safe_margin(body->get_rid()), 0.05f);
	settle();
	body->set("move_lock_y", true);
	EXPECT_TRUE(physics->body_is_axis_locked(body->get_rid(), PhysicsServer::BODY_AXIS_LINEAR_Y));
	EXPECT_EQ(body->move_and_slide(Vector3(6, -60, 0), Vector3(0, 1, 0)), Vector3(6, 0, 0));
	EXPECT_NEAR(origin().y, 2, 1e-5f);
	EXPECT_NEAR(origin().x, 0.1f, 1e-4f);
	// A record keeps the unlocked travel.
	KinematicBody::Collision col;
	EXPECT_TRUE(body->move_and_collide(Vector3(0, -5, 0), true, col, true, true));
	EXPECT_NEAR(col.travel.y, -1.5f, 0.02f);
	body->set_axis_lock(PhysicsServer::BODY_AXIS_LINEAR_Y, false);

	for (int slides : { 0, -3 }) {
		const Vector3 before = origin();
		EXPECT_EQ(body->move_and_slide(Vector3(6, -6, 0), Vector3(0, 1, 0), false, slides), Vector3(6, -6, 0));
		EXPECT_EQ(origin(), before);
		EXPECT_EQ(body->get_slide_count(), 0);
	}
	errors.clear();
	KinematicBody *outside = memnew(KinematicBody);
	EXPECT_FALSE(outside->test_move(Transform(), Vector3(1, 0, 0)));
	EXPECT_EQ(errors.last(), "Condition \"!is_inside_tree()\" is true. Returned: false");
	memdelete(outside);
	EXPECT_TRUE(body->test_move(body->get_global_transform(), Vector3(0, -5, 0)));
	EXPECT_NEAR(origin().y, 2, 1e-5f);
}

// One cached object per place, rewritten by each query; it outlives the
// body with its last record.
TEST_F(KinematicBodyTest, CollisionObjectsAreCachedAndOutliveTheBody) {
	make_surface(0);
	make_body(Vector3(0, 3, 0));
	settle();
	const Variant miss = kb_call(body, "move_and_collide", { Vector3(1, 0, 0) });
	EXPECT_TRUE(kb_null(miss));
	Ref<KinematicCollision> first = kb_call(body, "move_and_collide", { Vector3(0, -2.6f, 0), true, true, true });
	ASSERT_TRUE(first.is_valid());
	EXPECT_NEAR(first->get_travel().y, -2.5f, 0.02f);
	EXPECT_EQ(first->get_collider(), surface);
	EXPECT_EQ(first->get_local_shape(), body_shape);
	EXPECT_EQ(first->get_collider_shape(), surface->get_child(0));
	EXPECT_EQ(first->get_collider_metadata().get_type(), Variant::NIL);
	Ref<KinematicCollision> second = kb_call(body, "move_and_collide", { Vector3(0, -3, 0) });
	EXPECT_EQ(second, first);
	EXPECT_NEAR(first->get_remainder().y, -0.5f, 0.02f);
	EXPECT_TRUE(kb_null(kb_call(body, "move_and_collide", { Vector3(0, 1, 0) })));
	EXPECT_NEAR(first->get_remainder().y, -0.5f, 0.02f); // a miss leaves it alone

	body->move_and_slide(Vector3(0, -90, 0), Vector3(0, 1, 0));
	ASSERT_EQ(body->get_slide_count(), 1);
	errors.clear();
	for (int bad : { -1, 1 }) {
		EXPECT_TRUE(kb_null(kb_call(body, "get_slide_collision", { bad })));
		EXPECT_EQ(errors.last(), "Index p_bounce = " + std::to_string(bad) + " is out of bounds (colliders.size() = 1).");
	}
	Ref<KinematicCollision> slide = kb_call(body, "get_slide_collision", { 0 });
	ASSERT_TRUE(slide.is_valid());
	EXPECT_EQ(Ref<KinematicCollision>(kb_call(body, "get_slide_collision", { 0 })), slide);
	EXPECT_LT((slide->get_normal() - Vector3(0, 1, 0)).length(), 0.01f);

	const Vector3 position = slide->get_position();
	memdelete(body);
	EXPECT_EQ(slide->get_local_shape(), nullptr);
	EXPECT_EQ(slide->get_position(), position);
	EXPECT_EQ(slide->get_collider(), surface);

	Ref<KinematicCollision> blank;
	blank.instance();
	EXPECT_EQ(blank->get_collider(), nullptr);
	EXPECT_EQ(blank->get_collider_shape(), nullptr);
	EXPECT_EQ(blank->get_local_shape(), nullptr);
	EXPECT_EQ(blank->get_travel(), Vector3());
}

// A server that reports ray-shape penetrations as negative depths, as the
// Bullet server does, with whatever records a case gives.
class SignedDepthServer : public PhysicsServerSW {
public:
	std::vector<PhysicsServer::SeparationResult> records;

	int body_test_ray_separation(RID p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, SeparationResult *r_results, int p_result_max, real_t p_margin) override {
		r_recover_motion = Vector3();
		int n = 0;
		for (; n < int(records.size()) && n < p_result_max; n++) {
			r_results[n] = records[n];
		}
		return n;
	}
};

class KinematicRaySeparationTest : public Physics3DFixture {
protected:
	SignedDepthServer *server = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		BareCollisionObject::ensure_registered();
		server = memnew(SignedDepthServer);
		physics = server;
		physics->init();
		root()->set_world(Ref<World>(memnew(World)));
	}
};

// The deepest ray contact becomes the slide's record whatever sign the
// server gives depths: compared by the larger raw depth, a server that
// reports them negative would hand over the shallowest one.
TEST_F(KinematicRaySeparationTest, TheDeepestRayContactIsTakenByMagnitude) {
	struct Case {
		float first_depth, second_depth;
		ObjectID want;
	};
	const Case cases[] = {
		{ 0.1f, 0.4f, 22 },
		{ 0.4f, 0.1f, 11 },
		{ -0.1f, -0.4f, 22 },
		{ -0.4f, -0.1f, 11 },
		{ 0.4f, -0.4f, 11 }, // equal depths keep the first
	};
	KinematicBody *body = memnew(KinematicBody);
	root()->add_child(body);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.first_depth);
		server->records.assign(2, PhysicsServer::SeparationResult());
		server->records[0].collision_depth = c.first_depth;
		server->records[0].collider_id = 11;
		server->records[1].collision_depth = c.second_depth;
		server->records[1].collider_id = 22;
		for (PhysicsServer::SeparationResult &r : server->records) {
			r.collision_normal = Vector3(0, 1, 0);
		}
		body->move_and_slide(Vector3(), Vector3(0, 1, 0));
		ASSERT_EQ(body->get_slide_count(), 1);
		EXPECT_EQ(body->get_slide_collision(0).collider_id, c.want);
		EXPECT_TRUE(body->is_on_floor());
	}
}

} // namespace

} // namespace QV_TEST_UNIT
