// BodyPair2DSW, the contact constraint of two bodies, on its own: points
// fed in as the narrow phase reports them, to see which two a full pair
// keeps. A rigid body A and a static B both sit at the origin, so a point
// pair's depth along its own normal is the length of A's point minus B's.

#include "tests/servers/physics_2d/physics_2d_fixture.h"

#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

// Two stored contacts and a third: the least deep of the three, each
// measured along its own normal, gives way, the new one only when strictly
// shallower than both. Measured along the new contact's normal instead, a
// deep contact lying across it would look shallow and be dropped. When no
// depth is below the search's start, nothing is kept and it is reported.
TEST(BodyPair2D, AFullPairDropsTheLeastDeepAlongEachOwnNormal) {
	struct Case {
		Vector2 stored[2]; // A's point minus B's, at x = 0 and x = 10
		Vector2 candidate; // at x = 20
		int replaced; // the slot the new contact takes, -1: dropped
		bool reported;
	};
	const Case cases[] = {
		{ { Vector2(0, 0.5f), Vector2(1, 0.1f) }, Vector2(0, 0.7f), 0, false }, // 1.005 deep across the new normal
		{ { Vector2(0, 0.5f), Vector2(1, 0.1f) }, Vector2(0, 0.3f), -1, false },
		{ { Vector2(0, 0.5f), Vector2(0, 0.2f) }, Vector2(0, 0.2f), 1, false }, // as deep as the least stored: that one goes
		{ { Vector2(0, 2e10f), Vector2(0, 3e10f) }, Vector2(0, 4e10f), -1, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "candidate (" << c.candidate.x << ", " << c.candidate.y << "), replaced " << c.replaced);
		Space2DSW space;
		Area2DSW area;
		space.set_default_area(&area);
		area.set_space(&space);
		Body2DSW a, b;
		a.set_space(&space);
		b.set_mode(Physics2DServer::BODY_MODE_STATIC);
		{
			BodyPair2DSW pair(&a, 0, &b, 0);
			std::vector<real_t> want;
			for (int i = 0; i < 2; i++) {
				const Vector2 on_B(10.0f * i, 0);
				BodyPair2DSW::_add_contact(on_B + c.stored[i], on_B, &pair);
				want.push_back(on_B.x + c.stored[i].x);
			}
			ASSERT_EQ(pair.get_contact_count(), 2);
			ErrorCapture errors(true);
			BodyPair2DSW::_add_contact(Vector2(20, 0) + c.candidate, Vector2(20, 0), &pair);
			if (c.replaced >= 0) {
				want[c.replaced] = 20 + c.candidate.x;
			}
			ASSERT_EQ(pair.get_contact_count(), 2);
			EXPECT_EQ((std::vector<real_t>{ pair.get_contact(0).local_A.x, pair.get_contact(1).local_A.x }), want);
			EXPECT_EQ(errors.has_from("_contact_added_callback", "Condition \"least_deep == -1\" is true."), c.reported) << errors.last();
			EXPECT_EQ(errors.count(), c.reported ? 1u : 0u);
		}
		a.set_space(nullptr);
		area.set_space(nullptr);
	}
}

// The lever arms of a pair's contacts come from points already taken
// relative to A's origin: far from the world's origin they keep the
// precision of the bodies' own sizes, not of the world coordinates.
TEST(BodyPair2D, LeverArmsFarFromTheOriginKeepTheirPrecision) {
	Space2DSW space;
	Area2DSW area;
	space.set_default_area(&area);
	area.set_space(&space);
	RectangleShape2DSW box;
	box.set_data(Vector2(0.5f, 0.5f));
	Body2DSW a, b;
	a.add_shape(&box);
	b.add_shape(&box);
	a.set_space(&space);
	b.set_space(&space);
	b.set_mode(Physics2DServer::BODY_MODE_STATIC);
	const Vector2 far(100000.3f, 0);
	a.set_state(Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, far + Vector2(0.2f, 0.95f)));
	b.set_state(Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, far));
	{
		BodyPair2DSW pair(&a, 0, &b, 0);
		pair.setup(1.0f / 60);
		pair.setup(1.0f / 60); // the second step finds its contacts again and sets them up
		ASSERT_GT(pair.get_contact_count(), 0);
		for (int i = 0; i < pair.get_contact_count(); i++) {
			const BodyPair2DSW::Contact &c = pair.get_contact(i);
			const Vector2 on_A = a.get_transform().untranslated().xform(c.local_A);
			const Vector2 on_B = b.get_transform().basis_xform(c.local_B) + (b.get_transform().get_origin() - a.get_transform().get_origin());
			EXPECT_EQ(c.rA, on_A) << i;
			EXPECT_EQ(c.rB, on_B - (b.get_transform().get_origin() - a.get_transform().get_origin())) << i;
		}
	}
	a.set_space(nullptr);
	b.set_space(nullptr);
	a.remove_shape(0);
	b.remove_shape(0);
	area.set_space(nullptr);
}

// The mass setter takes any positive mass, an infinite one too. Such a
// body has no inverse mass, and no inverse inertia (a character never has
// one, a rigid body's inertia then overflows), so against a static body a
// contact has no effective mass at all: it takes no impulse, and the body
// keeps its velocity. One over that zero mass would be an infinite impulse,
// and times the zero inverse mass a NaN velocity. Force integration is left
// to the body's own integrator here: gravity times an infinite mass would
// turn it NaN before any contact.
TEST(BodyPair2D, AnInfiniteMassOnAStaticBodyTakesNoImpulse) {
	const Physics2DServer::BodyMode modes[] = { Physics2DServer::BODY_MODE_RIGID, Physics2DServer::BODY_MODE_CHARACTER };
	for (Physics2DServer::BodyMode mode : modes) {
		SCOPED_TRACE(mode == Physics2DServer::BODY_MODE_RIGID ? "rigid" : "character");
		PhysicsWorld w(0);
		w.floor(0);
		const RID box = w.body(mode, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(5, 5)), Vector2(0, -20));
		w.server->body_set_param(box, Physics2DServer::BODY_PARAM_MASS, INFINITY);
		w.server->body_set_omit_force_integration(box, true);
		const Vector2 velocity(0, 300);
		w.server->body_set_state(box, Physics2DServer::BODY_STATE_LINEAR_VELOCITY, velocity);
		bool touched = false;
		for (int i = 0; i < 20; i++) {
			w.tick();
			touched = touched || w.pos(box).y > -15;
		}
		EXPECT_TRUE(touched) << w.pos(box).y;
		EXPECT_EQ(Vector2(w.server->body_get_state(box, Physics2DServer::BODY_STATE_LINEAR_VELOCITY)), velocity);
		EXPECT_EQ(real_t(w.server->body_get_state(box, Physics2DServer::BODY_STATE_ANGULAR_VELOCITY)), 0.0f);
		EXPECT_TRUE(std::isfinite(w.pos(box).y)) << w.pos(box).y;
	}
}

// Steps of no time (a time scale of 0) correct no position: a box sunk
// deep into the floor stays where it is, not at a NaN place.
TEST(BodyPair2D, AStepOfNoTimeCorrectsNoPosition) {
	PhysicsWorld w(0);
	w.floor(0);
	const RID box = w.body(Physics2DServer::BODY_MODE_RIGID, w.shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(5, 5)), Vector2(0, -1));
	w.tick();
	const Vector2 sunk = w.pos(box);
	for (int i = 0; i < 5; i++) {
		w.tick(0);
	}
	EXPECT_EQ(w.pos(box), sunk);
}

} // namespace QV_TEST_UNIT
