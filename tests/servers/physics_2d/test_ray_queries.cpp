// Ray queries stop walking the broad phase once nothing further along can
// come closer; the closest hit must still be the closest. Checked against an
// analytic oracle (rotated boxes and circles) on random fields and rays that
// cross many cells, in every direction.

#include "tests/servers/physics_2d/physics_2d_fixture.h"

#include <cmath>
#include <random>

namespace QV_TEST_UNIT {

namespace {

struct Placed {
	RID body;
	bool circle;
	Vector2 pos;
	real_t angle;
	Vector2 extents; // x = radius for circles
};

// Distance along the ray to the first point of the shape, or -1; 0 when
// the ray starts inside (what a shape then reports is its own affair).
double oracle_hit(const Placed &p_shape, const Vector2 &p_from, const Vector2 &p_to) {
	const Vector2 dir = p_to - p_from;
	if (p_shape.circle) {
		const Vector2 f = p_from - p_shape.pos;
		const double a = dir.dot(dir), b = 2.0 * f.dot(dir), c = f.dot(f) - double(p_shape.extents.x) * p_shape.extents.x;
		const double disc = b * b - 4 * a * c;
		if (disc < 0) {
			return -1;
		}
		const double t = c <= 0 ? 0 : (-b - std::sqrt(disc)) / (2 * a);
		return t >= 0 && t <= 1 ? t * std::sqrt(a) : -1;
	}
	const Transform2D inv = Transform2D(p_shape.angle, p_shape.pos).affine_inverse();
	const Vector2 o = inv.xform(p_from);
	const Vector2 d = inv.basis_xform(dir);
	double t0 = 0, t1 = 1;
	for (int axis = 0; axis < 2; axis++) {
		const double oa = axis ? o.y : o.x, da = axis ? d.y : d.x, e = axis ? p_shape.extents.y : p_shape.extents.x;
		if (std::fabs(da) < 1e-12) {
			if (oa < -e || oa > e) {
				return -1;
			}
			continue;
		}
		double ta = (-e - oa) / da, tb = (e - oa) / da;
		if (ta > tb) {
			std::swap(ta, tb);
		}
		t0 = std::max(t0, ta);
		t1 = std::min(t1, tb);
		if (t0 > t1) {
			return -1;
		}
	}
	return t0 * std::sqrt(double(dir.dot(dir)));
}

TEST(Physics2DRayQueries, ClosestHitMatchesAnAnalyticOracle) {
	PhysicsWorld w(0);
	std::mt19937 rng(20261217);
	std::uniform_real_distribution<float> coord(-1500, 1500), size(2, 60), angle(-3.2f, 3.2f), unit(0, 1);
	std::vector<Placed> placed;
	for (int i = 0; i < 300; i++) {
		Placed p;
		p.circle = unit(rng) < 0.4f;
		p.pos = Vector2(coord(rng), coord(rng));
		p.angle = p.circle ? 0 : angle(rng);
		p.extents = Vector2(size(rng), size(rng));
		const RID shape = p.circle ? w.shape(Physics2DServer::SHAPE_CIRCLE, p.extents.x) : w.shape(Physics2DServer::SHAPE_RECTANGLE, p.extents);
		p.body = w.body(Physics2DServer::BODY_MODE_STATIC, shape, p.pos, p.angle);
		placed.push_back(p);
	}
	w.tick();
	Physics2DDirectSpaceState *state = w.server->space_get_direct_state(w.space);

	int hits = 0;
	for (int r = 0; r < 1500; r++) {
		const Vector2 from(coord(rng), coord(rng));
		const Vector2 to = r % 5 == 0 ? Vector2(from.x, coord(rng)) : Vector2(coord(rng), coord(rng)); // some along an axis
		double best = 1e30;
		for (const Placed &p : placed) {
			const double d = oracle_hit(p, from, to);
			if (d >= 0 && d < best) {
				best = d;
			}
		}
		if (best == 0) {
			continue;
		}
		Physics2DDirectSpaceState::RayResult res;
		const bool hit = state->intersect_ray(from, to, res);
		SCOPED_TRACE(r);
		if (best > 1e29) {
			EXPECT_FALSE(hit);
			continue;
		}
		// Grazing hits may go either way within rounding.
		if (!hit) {
			EXPECT_LT(best, 0) << "missed a hit at " << best;
			continue;
		}
		hits++;
		EXPECT_NEAR(from.distance_to(res.position), best, 0.05);
	}
	EXPECT_GT(hits, 300);
}

} // namespace

} // namespace QV_TEST_UNIT
