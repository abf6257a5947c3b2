// The 2D pin and groove joints on their own: one step of a joint between
// bodies set up by hand, its impulses read back from the bodies' velocities.

#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/joints_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

struct JointWorld {
	Space2DSW space;
	Area2DSW area;
	JointWorld() {
		space.set_default_area(&area);
		area.set_space(&space);
	}
	~JointWorld() { area.set_space(nullptr); }
};

// A body pinned at its own origin and moving: one solver pass takes its
// velocity away through the inverse of the effective mass, the inverse of
// the 2x2 matrix in single precision, as every other step of the solver.
TEST(Joints2D, APinStopsItsBodyThroughTheSinglePrecisionInverse) {
	for (real_t mass : { 3.0f, 7.0f, 10.0f, 0.3f }) {
		SCOPED_TRACE(mass);
		JointWorld world;
		Body2DSW body;
		body.set_space(&world.space);
		body.set_param(Physics2DServer::BODY_PARAM_MASS, mass);
		body.set_linear_velocity(Vector2(1, 0));
		{
			PinJoint2DSW pin(Vector2(), &body);
			ASSERT_TRUE(pin.setup(1.0f / 60));
			pin.solve(1.0f / 60);
		}
		const real_t k = body.get_inv_mass();
		Transform2D K;
		K[0].x = k;
		K[1].y = k;
		const Transform2D M = K.affine_inverse();
		EXPECT_EQ(body.get_linear_velocity().x, 1 - k * (M[0].x * 1));
		body.set_space(nullptr);
	}
}

// A groove holds its anchor by the impulse's projection on the groove's
// normal, divided by the normal's squared length; a groove of no length has
// no normal and gives no impulse, where the division would give NaN.
TEST(Joints2D, AGrooveHoldsItsAnchorByTheProjectionOnItsNormal) {
	struct Case {
		Vector2 groove_end;
		bool holds;
	} cases[] = {
		{ Vector2(4, 4), true },
		{ Vector2(6, 2), true },
		{ Vector2(), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.groove_end.x << ", " << c.groove_end.y);
		JointWorld world;
		Body2DSW a, b;
		a.set_space(&world.space);
		b.set_space(&world.space);
		a.set_mode(Physics2DServer::BODY_MODE_STATIC);
		b.set_state(Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, c.groove_end * 0.5f));
		const Vector2 v(0.3f, -1.7f);
		b.set_linear_velocity(v);
		{
			GrooveJoint2DSW groove(Vector2(), c.groove_end, Vector2(), &a, &b);
			ASSERT_TRUE(groove.setup(1.0f / 60));
			groove.solve(1.0f / 60);
		}
		const Vector2 after = b.get_linear_velocity();
		EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y));
		if (c.holds) {
			// Across the groove the velocity is taken away.
			const Vector2 n = -(c.groove_end).tangent().normalized();
			EXPECT_NEAR(after.dot(n), 0, 1e-5);
		} else {
			EXPECT_EQ(after, v);
		}
		a.set_space(nullptr);
		b.set_space(nullptr);
	}
}

} // namespace QV_TEST_UNIT
