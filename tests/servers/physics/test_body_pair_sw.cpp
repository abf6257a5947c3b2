// BodyPairSW, the contact constraint of two bodies, on its own: a rigid
// ball of radius 0.5 over a static ground plane (y = 0), with points fed in
// as the narrow phase reports them or found by the narrow phase itself.
// Which of five points a full pair keeps, which points carry their
// impulses over, and the solver terms setup prepares: bias, bounce, and
// the friction cone solve keeps to.

#include "servers/physics/body_pair_sw.h"
#include "servers/physics/broad_phase_octree.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/space_sw.h"

#include <gtest/gtest.h>

#include <vector>

namespace QV_TEST_UNIT {

namespace {

const real_t STEP = 1.0f / 60.0f;

class BodyPairSWTest : public testing::Test {
protected:
	SphereShapeSW sphere;
	PlaneShapeSW plane;
	SelfList<CollisionObjectSW>::List pending;
	// A space takes its broadphase from the factory the server installs.
	struct Factory {
		Factory() { BroadPhaseSW::create_func = BroadPhaseOctree::_create; }
	} factory;
	SpaceSW space;
	BodySW ball{ &pending }; // A of the pair
	BodySW ground{ &pending }; // B, outside the space: the pair alone sees it
	BodyPairSW *pair = nullptr;

	void SetUp() override {
		sphere.set_data(0.5);
		plane.set_data(Plane(Vector3(0, 1, 0), 0));
		ball.add_shape(&sphere);
		ground.add_shape(&plane);
		ground.set_mode(PhysicsServer::BODY_MODE_STATIC);
		ball.set_space(&space);
		place(2);
		fresh_pair();
	}
	void TearDown() override {
		memdelete(pair);
		ball.set_space(nullptr);
		ball.remove_shape(&sphere);
		ground.remove_shape(&plane);
	}

	// The ball's centre at height p_y: below 0.5 it sinks into the ground.
	void place(real_t p_y, const Vector3 &p_velocity = Vector3()) {
		ball.set_state(PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, p_y, 0)));
		ball.set_linear_velocity(p_velocity);
		ball.set_angular_velocity(Vector3());
		ball.update_inertias();
	}
	// A new pair, stepped once so that it knows where the ground is.
	void fresh_pair() {
		if (pair) {
			memdelete(pair);
		}
		pair = memnew(BodyPairSW(&ball, 0, &ground, 0));
		pair->setup(STEP);
	}
	// A point of the ball's underside at (x, z), p_depth into the ground,
	// reported in the pair's frame (the ball's origin at zero).
	void feed(real_t p_x, real_t p_z, real_t p_depth) {
		const real_t bottom = -0.5f;
		BodyPairSW::_contact_added_callback(Vector3(p_x, bottom, p_z), Vector3(p_x, bottom + p_depth, p_z), pair);
	}
	std::vector<real_t> stored_x() const {
		std::vector<real_t> xs;
		for (int i = 0; i < pair->get_contact_count(); i++) {
			xs.push_back(pair->get_contact(i).local_A.x);
		}
		return xs;
	}
};

// Four points kept from an earlier step and a fifth found now: the least
// deep of the five goes, the first of equal depths among the stored ones,
// whether or not the narrow phase found the stored ones again.
TEST_F(BodyPairSWTest, AFullPairDropsTheLeastDeepOfFive) {
	struct Case {
		real_t stored[4];
		real_t candidate;
		int replaced; // the stored index the new point takes, -1: dropped
	};
	const Case cases[] = {
		{ { 0.1f, 0.2f, 0.3f, 0.4f }, 0.05f, -1 },
		{ { 0.1f, 0.2f, 0.3f, 0.4f }, 0.25f, 0 },
		{ { 0.3f, 0.1f, 0.4f, 0.1f }, 0.2f, 1 },
		{ { 0.3f, 0.2f, 0.4f, 0.5f }, 0.2f, 1 }, // as deep as the least stored: that one goes
		{ { 0.4f, 0.3f, 0.2f, 0.1f }, 0.35f, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "candidate " << c.candidate << ", replaced " << c.replaced);
		fresh_pair();
		std::vector<real_t> want;
		for (int i = 0; i < 4; i++) {
			feed(0.1f * i, 0, c.stored[i]);
			want.push_back(0.1f * i);
		}
		EXPECT_FALSE(pair->setup(STEP)); // a step that finds nothing: the four stay
		ASSERT_EQ(pair->get_contact_count(), 4);
		feed(0.5f, 0, c.candidate);
		if (c.replaced >= 0) {
			want[c.replaced] = 0.5f;
		}
		EXPECT_EQ(stored_x(), want);
	}
}

// A point found within the space's recycle radius of a stored one, at both
// bodies, takes its place with the impulses the solver accumulated for it;
// any other point starts from nothing.
TEST_F(BodyPairSWTest, PointsFoundAgainNearbyKeepTheirImpulses) {
	struct Case {
		Vector3 shift_A, shift_B;
		real_t radius;
		bool recycled;
	};
	const Case cases[] = {
		{ Vector3(0.005f, 0, 0), Vector3(0.005f, 0, 0), 0.01f, true },
		{ Vector3(0, 0, 0.007f), Vector3(0, 0.002f, 0), 0.01f, true },
		{ Vector3(0.02f, 0, 0), Vector3(0.02f, 0, 0), 0.01f, false },
		{ Vector3(0.02f, 0, 0), Vector3(), 0.01f, false }, // only B's point close
		{ Vector3(), Vector3(0, 0, 0.02f), 0.01f, false }, // only A's point close
		{ Vector3(0.02f, 0, 0), Vector3(0.02f, 0, 0), 0.05f, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", recycled " << c.recycled);
		space.set_param(PhysicsServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, c.radius);
		place(0.45f, Vector3(5, -1, 0));
		fresh_pair();
		ASSERT_EQ(pair->get_contact_count(), 1);
		pair->solve(STEP);
		const BodyPairSW::Contact before = pair->get_contact(0);
		ASSERT_GT(before.acc_normal_impulse, 0);
		ASSERT_GT(before.acc_tangent_impulse.length(), 0);

		// In the pair's frame: the ball's basis is the identity, and the
		// floor's point lies at its own local point plus its offset.
		const Vector3 offset_B = Vector3(0, -0.45f, 0);
		BodyPairSW::_contact_added_callback(before.local_A + c.shift_A, before.local_B + offset_B + c.shift_B, pair);
		const int kept = c.recycled ? 0 : 1;
		ASSERT_EQ(pair->get_contact_count(), c.recycled ? 1 : 2);
		const BodyPairSW::Contact &now = pair->get_contact(kept);
		EXPECT_EQ(now.local_A, before.local_A + c.shift_A);
		EXPECT_EQ(now.acc_normal_impulse, c.recycled ? before.acc_normal_impulse : 0);
		EXPECT_EQ(now.acc_tangent_impulse, c.recycled ? before.acc_tangent_impulse : Vector3());
		if (!c.recycled) {
			EXPECT_EQ(pair->get_contact(0).acc_normal_impulse, before.acc_normal_impulse);
		}
	}
}

// The position correction pushes at the contact bias (0.3 unless a shape
// has its own) times the penetration beyond the allowed 0.01, per second.
TEST_F(BodyPairSWTest, BiasFollowsTheShapesCustomBiasAndThePenetration) {
	struct Case {
		real_t bias_A, bias_B;
		real_t penetration;
		real_t want;
	};
	const Case cases[] = {
		{ 0, 0, 0.05f, 0.3f * 60 * 0.04f },
		{ 0.2f, 0.4f, 0.05f, 0.3f * 60 * 0.04f }, // their mean
		{ 0.2f, 0, 0.05f, 0.2f * 60 * 0.04f },
		{ 0, 0.2f, 0.05f, 0.2f * 60 * 0.04f },
		{ 0, 0, 0.005f, 0 }, // within the allowed penetration
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.bias_A << " " << c.bias_B << " " << c.penetration);
		sphere.set_custom_bias(c.bias_A);
		plane.set_custom_bias(c.bias_B);
		place(0.5f - c.penetration);
		fresh_pair();
		ASSERT_TRUE(pair->is_colliding());
		ASSERT_EQ(pair->get_contact_count(), 1);
		const BodyPairSW::Contact &contact = pair->get_contact(0);
		EXPECT_TRUE(contact.active);
		EXPECT_NEAR(contact.depth, c.penetration, 1e-5f);
		EXPECT_NEAR(contact.bias, c.want, 1e-3f);
	}
}

// The bounces of both bodies add up, at most to 1 and never below 0, and
// scale the approach speed at the contact.
TEST_F(BodyPairSWTest, BounceIsTheSumOfBothClampedToOne) {
	struct Case {
		real_t bounce_A, bounce_B;
		real_t want;
	};
	const Case cases[] = {
		{ 0.7f, 0.6f, -2 },
		{ 0.3f, 0.2f, -1 },
		{ -0.5f, 0.2f, 0 },
		{ 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.bounce_A << " + " << c.bounce_B);
		ball.set_param(PhysicsServer::BODY_PARAM_BOUNCE, c.bounce_A);
		ground.set_param(PhysicsServer::BODY_PARAM_BOUNCE, c.bounce_B);
		place(0.45f, Vector3(0, -2, 0));
		fresh_pair();
		ASSERT_EQ(pair->get_contact_count(), 1);
		EXPECT_NEAR(pair->get_contact(0).bounce, c.want, 1e-5f);
	}
}

// A ball sliding fast along the floor: the friction impulse reaches the
// edge of the cone, the smaller friction's size times the normal impulse.
TEST_F(BodyPairSWTest, FrictionIsHeldToTheSmallerFrictionsCone) {
	struct Case {
		real_t friction_A, friction_B;
		real_t mu;
	};
	const Case cases[] = {
		{ -0.5f, 0.8f, 0.5f },
		{ 0.3f, 0.9f, 0.3f },
		{ 1, 1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.friction_A << ", " << c.friction_B);
		ball.set_param(PhysicsServer::BODY_PARAM_FRICTION, c.friction_A);
		ground.set_param(PhysicsServer::BODY_PARAM_FRICTION, c.friction_B);
		place(0.45f, Vector3(5, -1, 0));
		fresh_pair();
		ASSERT_EQ(pair->get_contact_count(), 1);
		pair->solve(STEP);
		const BodyPairSW::Contact &contact = pair->get_contact(0);
		ASSERT_GT(contact.acc_normal_impulse, 0);
		// The ground takes the impulse along the slide; the ball the opposite.
		EXPECT_NEAR(contact.acc_tangent_impulse.x, c.mu * contact.acc_normal_impulse, 1e-5f);
		EXPECT_NEAR(contact.acc_tangent_impulse.y, 0, 1e-6f);
		EXPECT_NEAR(contact.acc_tangent_impulse.z, 0, 1e-6f);
		EXPECT_LT(ball.get_linear_velocity().x, 5);
	}
}

// A constraint that does nothing, able to skip serials as if many had been
// made and freed since the newest.
class IdleConstraint : public ConstraintSW {
public:
	bool setup(real_t) override { return false; }
	void solve(real_t) override {}
	static void skip_serials(uint64_t p_count) { last_serial += p_count; }
};

// However many constraints were made in between, a new one and a
// long-lived one are two keys of a body's constraint map: a serial that
// wrapped would make them one, and the new one would never be solved.
TEST(ConstraintSerials, ConstraintsMadeFarApartInTimeStayApart) {
	SelfList<CollisionObjectSW>::List pending;
	BodySW body(&pending);
	IdleConstraint old;
	IdleConstraint::skip_serials((uint64_t(1) << 32) - 1);
	IdleConstraint young;
	body.add_constraint(&old, 0);
	body.add_constraint(&young, 0);
	EXPECT_EQ(body.get_constraint_map().size(), 2);
	body.remove_constraint(&old);
	body.remove_constraint(&young);
}

} // namespace

} // namespace QV_TEST_UNIT
