// The narrow phase against libccd on random convex pairs (a fixed seed):
// the separating-axis answer and GJK's agree with libccd's GJK and MPR on
// whether a pair overlaps, the separating-axis depth with libccd's
// penetration depth, and GJK's distance is where libccd sees the shapes
// start to touch. Pairs within a hair of touching are left out: there the
// float and double answers may honestly differ.

#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/gjk_epa.h"

#include "core/math/random_pcg.h"
#include "tests/servers/physics/shape_fixture.h"

#include <ccd/ccd.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// A placed shape as libccd sees it: only its support points.
struct CcdObject {
	const ShapeSW *shape;
	Transform xform;
};

void ccd_support(const void *p_obj, const ccd_vec3_t *p_dir, ccd_vec3_t *r_vec) {
	const CcdObject *o = static_cast<const CcdObject *>(p_obj);
	const Vector3 dir(p_dir->v[0], p_dir->v[1], p_dir->v[2]);
	const Vector3 p = o->xform.xform(o->shape->get_support(o->xform.basis.xform_inv(dir).normalized()));
	r_vec->v[0] = p.x;
	r_vec->v[1] = p.y;
	r_vec->v[2] = p.z;
}

void ccd_center(const void *p_obj, ccd_vec3_t *r_center) {
	const CcdObject *o = static_cast<const CcdObject *>(p_obj);
	const AABB box = o->shape->get_aabb();
	const Vector3 c = o->xform.xform(box.position + box.size * 0.5);
	r_center->v[0] = c.x;
	r_center->v[1] = c.y;
	r_center->v[2] = c.z;
}

ccd_t ccd_setup() {
	ccd_t ccd;
	CCD_INIT(&ccd);
	ccd.support1 = ccd_support;
	ccd.support2 = ccd_support;
	ccd.center1 = ccd_center;
	ccd.center2 = ccd_center;
	ccd.max_iterations = 500;
	ccd.epa_tolerance = 1e-6;
	ccd.mpr_tolerance = 1e-6;
	return ccd;
}

enum Kind {
	KIND_SPHERE,
	KIND_BOX,
	KIND_CAPSULE,
	KIND_HULL,
	KIND_MAX
};

real_t range(Pcg32Generator &p_rng, real_t p_from, real_t p_to) {
	return p_from + (p_to - p_from) * p_rng.randf();
}

std::unique_ptr<ShapeSW> random_shape(Pcg32Generator &p_rng, Kind p_kind) {
	switch (p_kind) {
		case KIND_SPHERE: {
			std::unique_ptr<ShapeSW> s(new SphereShapeSW);
			s->set_data(range(p_rng, 0.3, 1.2));
			return s;
		}
		case KIND_BOX: {
			std::unique_ptr<ShapeSW> s(new BoxShapeSW);
			s->set_data(Vector3(range(p_rng, 0.2, 1.2), range(p_rng, 0.2, 1.2), range(p_rng, 0.2, 1.2)));
			return s;
		}
		case KIND_CAPSULE: {
			std::unique_ptr<ShapeSW> s(new CapsuleShapeSW);
			s->set_data(capsule_data(range(p_rng, 0.2, 0.8), range(p_rng, 0.2, 2)));
			return s;
		}
		default: {
			// Points of a stretched sphere: 6 to 20 of them, most on the hull.
			std::unique_ptr<ShapeSW> s(new ConvexPolygonShapeSW);
			const Vector3 stretch(range(p_rng, 0.4, 1.3), range(p_rng, 0.4, 1.3), range(p_rng, 0.4, 1.3));
			PoolVector<Vector3> points;
			const int count = 6 + p_rng.randi() % 15;
			for (int i = 0; i < count; i++) {
				const Vector3 d = Vector3(range(p_rng, -1, 1), range(p_rng, -1, 1), range(p_rng, -1, 1)).normalized();
				points.push_back(d * stretch);
			}
			s->set_data(points);
			return s;
		}
	}
}

Transform random_placement(Pcg32Generator &p_rng, real_t p_spread) {
	const Vector3 axis = Vector3(range(p_rng, -1, 1), range(p_rng, -1, 1), range(p_rng, -1, 1)).normalized();
	return Transform(Basis(axis.length() > 0 ? axis : Vector3(0, 1, 0), range(p_rng, 0, Math_TAU)),
			Vector3(range(p_rng, -p_spread, p_spread), range(p_rng, -p_spread, p_spread), range(p_rng, -p_spread, p_spread)));
}

} // namespace

TEST(NarrowPhaseReference, AgreesWithLibccdOnRandomConvexPairs) {
	Pcg32Generator rng;
	rng.set_seed(20240605);
	const ccd_t ccd = ccd_setup();

	int overlapping = 0, separated = 0, skipped = 0;
	for (int t = 0; t < 3000; t++) {
		const Kind kind_A = Kind(rng.randi() % KIND_MAX);
		const Kind kind_B = Kind(rng.randi() % KIND_MAX);
		std::unique_ptr<ShapeSW> A = random_shape(rng, kind_A);
		std::unique_ptr<ShapeSW> B = random_shape(rng, kind_B);
		const Transform xform_A = random_placement(rng, 0.5);
		const Transform xform_B = random_placement(rng, 1.5);
		const CcdObject obj_A{ A.get(), xform_A };
		const CcdObject obj_B{ B.get(), xform_B };
		SCOPED_TRACE(::testing::Message() << "pair " << t << ": kinds " << kind_A << " and " << kind_B);

		GjkEpa2::sResults gjk;
		const bool gjk_apart = GjkEpa2::Distance(A.get(), xform_A, B.get(), xform_B, xform_B.origin - xform_A.origin, gjk);
		ccd_real_t depth = 0;
		ccd_vec3_t dir, pos;
		const bool ccd_overlap = ccdGJKPenetration(&obj_A, &obj_B, &ccd, &depth, &dir, &pos) == 0;
		if ((gjk_apart && gjk.distance < 2e-3) || (ccd_overlap && depth < 2e-3)) {
			skipped++;
			continue;
		}

		ContactRecorder contacts;
		const bool sat_overlap = CollisionSolverSW::solve_static(A.get(), xform_A, B.get(), xform_B, ContactRecorder::add, &contacts);
		ASSERT_EQ(sat_overlap, ccd_overlap);
		ASSERT_EQ(!gjk_apart, ccd_overlap) << "status " << gjk.status;
		ASSERT_EQ(ccdGJKIntersect(&obj_A, &obj_B, &ccd) != 0, ccd_overlap);
		ASSERT_EQ(ccdMPRIntersect(&obj_A, &obj_B, &ccd) != 0, ccd_overlap);

		if (ccd_overlap) {
			overlapping++;
			ASSERT_FALSE(contacts.contacts.empty());
			Vector3 axis;
			CollisionSolverSW::solve_static(A.get(), xform_A, B.get(), xform_B, nullptr, nullptr, &axis);
			ASSERT_NEAR(axis.length(), 1, 1e-4);
			if (A->get_type() > B->get_type()) {
				axis = -axis; // the kept axis runs from the lower type's shape
			}
			// The separating-axis depth along its contact axis: B moved away
			// along it by the depth (and a little) is clear of A.
			real_t sat_depth = 0;
			for (const ContactRecorder::Contact &c : contacts.contacts) {
				sat_depth = MAX(sat_depth, (c.b - c.a).dot(axis));
			}
			const real_t eps = 2e-3f + sat_depth * 1e-3f;
			CcdObject moved = obj_B;
			moved.xform.origin -= axis * (sat_depth + eps);
			EXPECT_FALSE(ccdGJKIntersect(&obj_A, &moved, &ccd)) << "depth " << sat_depth;
			// And it is the least depth: by a little less they still touch,
			// and MPR finds no shallower way out (libccd's EPA depth is left
			// out: on these shapes it is sometimes less than the overlap along
			// its own direction). Capsules against boxes and hulls are tested
			// on a shorter list of axes, whose least depth may be more.
			const bool exact_axes = !((kind_A == KIND_CAPSULE || kind_B == KIND_CAPSULE) && kind_A != kind_B && kind_A != KIND_SPHERE && kind_B != KIND_SPHERE);
			if (exact_axes) {
				moved.xform.origin = obj_B.xform.origin - axis * (sat_depth - eps);
				EXPECT_TRUE(ccdGJKIntersect(&obj_A, &moved, &ccd)) << "depth " << sat_depth;
				ccd_real_t mpr_depth = 0;
				ASSERT_EQ(ccdMPRPenetration(&obj_A, &obj_B, &ccd, &mpr_depth, &dir, &pos), 0);
				EXPECT_LE(sat_depth, mpr_depth + eps);
			}
		} else {
			separated++;
			// B moved towards A by the distance (and a little): touching; by
			// a little less: still apart. GJK stops at a support point within
			// 0.01 of a recent one, which bounds how near it comes.
			const real_t eps = 1.2e-2f + gjk.distance * 1e-3f;
			CcdObject closer = obj_B;
			closer.xform.origin += gjk.normal * (gjk.distance + 1e-3f);
			EXPECT_TRUE(ccdGJKIntersect(&obj_A, &closer, &ccd)) << "distance " << gjk.distance;
			closer.xform.origin = obj_B.xform.origin + gjk.normal * (gjk.distance - eps);
			EXPECT_FALSE(ccdGJKIntersect(&obj_A, &closer, &ccd)) << "distance " << gjk.distance;
			EXPECT_NEAR(gjk.witnesses[0].distance_to(gjk.witnesses[1]), gjk.distance, 1e-5);
			// The solver's answer is GJK's.
			Vector3 a, b;
			ASSERT_TRUE(CollisionSolverSW::solve_distance(A.get(), xform_A, B.get(), xform_B, a, b));
			EXPECT_EQ(a, gjk.witnesses[0]);
			EXPECT_EQ(b, gjk.witnesses[1]);
		}
	}
	// Enough of both kinds for the comparison to mean something.
	EXPECT_GT(overlapping, 800);
	EXPECT_GT(separated, 800);
	EXPECT_LT(skipped, 100);
}

} // namespace QV_TEST_UNIT
