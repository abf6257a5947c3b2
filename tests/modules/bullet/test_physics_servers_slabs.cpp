// Turned slabs on both 3D servers: a convex shape made as the collision
// polygon node makes it (each outline point twice, at both depths), turned
// every way, stops every ray through its inside, whichever faces it crosses.

#include "tests/modules/bullet/physics_servers_fixture.h"

namespace QV_TEST_UNIT {

typedef PhysicsServer PS;

namespace {

// A fixed sequence of numbers in [0, 1): the same scene on every run.
struct Sequence {
	uint32_t state = 12345;
	real_t next() {
		state = state * 1664525u + 1013904223u;
		return real_t(state >> 8) / real_t(1 << 24);
	}
	real_t between(real_t p_low, real_t p_high) { return p_low + (p_high - p_low) * next(); }
};

class PhysicsServersSlabs : public ::testing::TestWithParam<const char *> {};

} // namespace

TEST_P(PhysicsServersSlabs, RaysThroughTurnedSlabsAllHit) {
	ServerWorld3D w(GetParam());
	Sequence seq;
	const int slabs = 20, rays_per_slab = 100;
	struct Slab {
		RID body;
		Transform xform;
		real_t half_x, half_y, half_depth;
	};
	std::vector<Slab> made;
	for (int i = 0; i < slabs; i++) {
		Slab s;
		s.half_x = seq.between(0.5, 2);
		s.half_y = seq.between(0.5, 2);
		s.half_depth = seq.between(0.1, 0.5);
		PoolVector<Vector3> points;
		for (const Vector2 &p : { Vector2(-s.half_x, -s.half_y), Vector2(s.half_x, -s.half_y), Vector2(s.half_x, s.half_y), Vector2(-s.half_x, s.half_y) }) {
			points.push_back(Vector3(p.x, p.y, s.half_depth));
			points.push_back(Vector3(p.x, p.y, -s.half_depth));
		}
		Basis turn(Vector3(seq.between(-1, 1), seq.between(-1, 1), seq.between(-1, 1)).normalized(), seq.between(0.2, 3));
		s.xform = Transform(turn, Vector3(i * 20, 0, 0));
		s.body = w.body(PS::BODY_MODE_STATIC, w.shape(PS::SHAPE_CONVEX_POLYGON, points), Vector3());
		w.server->body_set_state(s.body, PS::BODY_STATE_TRANSFORM, s.xform);
		made.push_back(s);
	}
	w.tick();
	PhysicsDirectSpaceState *state = w.space_state();
	ASSERT_NE(state, nullptr);

	int misses = 0;
	for (const Slab &s : made) {
		for (int r = 0; r < rays_per_slab; r++) {
			// A point well inside, and a line through it in any direction.
			const Vector3 inside(seq.between(-0.9, 0.9) * s.half_x, seq.between(-0.9, 0.9) * s.half_y, seq.between(-0.9, 0.9) * s.half_depth);
			const Vector3 dir = Vector3(seq.between(-1, 1), seq.between(-1, 1), seq.between(-1, 1)).normalized();
			const Vector3 through = s.xform.xform(inside);
			PhysicsDirectSpaceState::RayResult hit;
			if (!state->intersect_ray(through - dir * 5, through + dir * 5, hit) || hit.rid != s.body) {
				misses++;
			}
		}
	}
	EXPECT_EQ(misses, 0) << "of " << slabs * rays_per_slab;
}

INSTANTIATE_TEST_SUITE_P(BothServers, PhysicsServersSlabs, ::testing::Values("QuovenPhysics", "Bullet"));

} // namespace QV_TEST_UNIT
