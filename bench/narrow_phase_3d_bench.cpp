// The 3D narrow phase on 10^6 random convex pairs beside libccd (Debian's
// libccd-dev), the convex collision library of several engines: 300 shapes
// (boxes, spheres, capsules and hulls of 6 to 20 points) at random
// placements, about half the pairs overlapping. libccd reaches the shapes
// through a support function over the same shapes (the direction into the
// shape's frame, its support point, back to the world), so both sides do the
// same geometry and the rows time the algorithms.
//
// - Overlap only: the separating-axis test without a callback beside
//   libccd's MPR intersection test.
// - Contacts: the separating-axis test with its contact points beside MPR
//   penetration (depth, direction and a point).
// - Distance: GJK distance (closest points when apart) beside libccd's GJK
//   intersection test, the nearest it has.
//
// Every row runs all 10^6 pairs per iteration.

#include "bench/support/bench_ratio.h"

#include "core/math/random_pcg.h"
#include "core/templates/pool_vector.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/gjk_epa.h"
#include "servers/physics/shape_sw.h"

#include <benchmark/benchmark.h>
#include <ccd/ccd.h>
#include <memory>
#include <vector>

namespace {

const int SHAPE_COUNT = 300;
const int PAIR_COUNT = 1000000;

struct Placed {
	const ShapeSW *shape;
	Transform xform;
};

struct Scene {
	std::vector<std::unique_ptr<ShapeSW>> shapes;
	std::vector<Placed> placed; // one per shape
	std::vector<std::pair<int, int>> pairs;

	static real_t range(Pcg32Generator &p_rng, real_t p_from, real_t p_to) {
		return p_from + (p_to - p_from) * p_rng.randf();
	}

	Scene() {
		Pcg32Generator rng;
		rng.set_seed(3);
		for (int i = 0; i < SHAPE_COUNT; i++) {
			std::unique_ptr<ShapeSW> s;
			switch (i % 4) {
				case 0:
					s.reset(new SphereShapeSW);
					s->set_data(range(rng, 0.3, 1.2));
					break;
				case 1:
					s.reset(new BoxShapeSW);
					s->set_data(Vector3(range(rng, 0.2, 1.2), range(rng, 0.2, 1.2), range(rng, 0.2, 1.2)));
					break;
				case 2: {
					s.reset(new CapsuleShapeSW);
					Dictionary d;
					d["radius"] = range(rng, 0.2, 0.8);
					d["height"] = range(rng, 0.2, 2);
					s->set_data(d);
				} break;
				default: {
					s.reset(new ConvexPolygonShapeSW);
					const Vector3 stretch(range(rng, 0.4, 1.3), range(rng, 0.4, 1.3), range(rng, 0.4, 1.3));
					PoolVector<Vector3> points;
					const int count = 6 + rng.randi() % 15;
					for (int j = 0; j < count; j++) {
						points.push_back(Vector3(range(rng, -1, 1), range(rng, -1, 1), range(rng, -1, 1)).normalized() * stretch);
					}
					s->set_data(points);
				} break;
			}
			const Vector3 axis = Vector3(range(rng, -1, 1), range(rng, -1, 1), range(rng, -1, 1)).normalized();
			const Transform xform(Basis(axis, range(rng, 0, Math_TAU)), Vector3(range(rng, -1.2, 1.2), range(rng, -1.2, 1.2), range(rng, -1.2, 1.2)));
			placed.push_back({ s.get(), xform });
			shapes.push_back(std::move(s));
		}
		for (int i = 0; i < PAIR_COUNT; i++) {
			const int a = rng.randi() % SHAPE_COUNT;
			int b = rng.randi() % SHAPE_COUNT;
			if (b == a) {
				b = (b + 1) % SHAPE_COUNT;
			}
			pairs.push_back({ a, b });
		}
	}
};

// Made once and kept to the end of the process.
const Scene &scene() {
	static const Scene *s = new Scene;
	return *s;
}

void ccd_support(const void *p_obj, const ccd_vec3_t *p_dir, ccd_vec3_t *r_vec) {
	const Placed *o = static_cast<const Placed *>(p_obj);
	const Vector3 dir(p_dir->v[0], p_dir->v[1], p_dir->v[2]);
	const Vector3 p = o->xform.xform(o->shape->get_support(o->xform.basis.xform_inv(dir).normalized()));
	r_vec->v[0] = p.x;
	r_vec->v[1] = p.y;
	r_vec->v[2] = p.z;
}

void ccd_center(const void *p_obj, ccd_vec3_t *r_center) {
	const Placed *o = static_cast<const Placed *>(p_obj);
	r_center->v[0] = o->xform.origin.x;
	r_center->v[1] = o->xform.origin.y;
	r_center->v[2] = o->xform.origin.z;
}

ccd_t ccd_setup() {
	ccd_t ccd;
	CCD_INIT(&ccd);
	ccd.support1 = ccd_support;
	ccd.support2 = ccd_support;
	ccd.center1 = ccd_center;
	ccd.center2 = ccd_center;
	ccd.max_iterations = 128;
	ccd.mpr_tolerance = 1e-4;
	return ccd;
}

void contact_sink(const Vector3 &p_a, const Vector3 &p_b, void *p_sum) {
	*static_cast<real_t *>(p_sum) += p_a.x + p_b.y;
}

template <class F>
void run_pairs(benchmark::State &state, F p_test) {
	const Scene &s = scene();
	int hits = 0;
	for (auto _ : state) {
		for (const std::pair<int, int> &p : s.pairs) {
			hits += p_test(s.placed[p.first], s.placed[p.second]) ? 1 : 0;
		}
	}
	benchmark::DoNotOptimize(hits);
	state.counters["overlapping"] = double(hits) / double(state.iterations() * s.pairs.size());
	state.SetItemsProcessed(state.iterations() * s.pairs.size());
}

void BM_NarrowPhase3D_Overlap(benchmark::State &state) {
	run_pairs(state, [](const Placed &a, const Placed &b) {
		return CollisionSolverSW::solve_static(a.shape, a.xform, b.shape, b.xform, nullptr, nullptr);
	});
}
BENCHMARK(BM_NarrowPhase3D_Overlap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Ccd_MPRIntersect(benchmark::State &state) {
	const ccd_t ccd = ccd_setup();
	run_pairs(state, [&ccd](const Placed &a, const Placed &b) {
		return ccdMPRIntersect(&a, &b, &ccd) != 0;
	});
}
BENCHMARK(BM_Ccd_MPRIntersect)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NarrowPhase3D_Contacts(benchmark::State &state) {
	real_t sum = 0;
	run_pairs(state, [&sum](const Placed &a, const Placed &b) {
		return CollisionSolverSW::solve_static(a.shape, a.xform, b.shape, b.xform, contact_sink, &sum);
	});
	benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_NarrowPhase3D_Contacts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Ccd_MPRPenetration(benchmark::State &state) {
	const ccd_t ccd = ccd_setup();
	ccd_real_t sum = 0;
	run_pairs(state, [&ccd, &sum](const Placed &a, const Placed &b) {
		ccd_real_t depth;
		ccd_vec3_t dir, pos;
		if (ccdMPRPenetration(&a, &b, &ccd, &depth, &dir, &pos) != 0) {
			return false;
		}
		sum += depth + pos.v[0];
		return true;
	});
	benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Ccd_MPRPenetration)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NarrowPhase3D_GjkDistance(benchmark::State &state) {
	run_pairs(state, [](const Placed &a, const Placed &b) {
		GjkEpa2::sResults res;
		return !GjkEpa2::Distance(a.shape, a.xform, b.shape, b.xform, b.xform.origin - a.xform.origin, res);
	});
}
BENCHMARK(BM_NarrowPhase3D_GjkDistance)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Ccd_GJKIntersect(benchmark::State &state) {
	const ccd_t ccd = ccd_setup();
	run_pairs(state, [&ccd](const Placed &a, const Placed &b) {
		return ccdGJKIntersect(&a, &b, &ccd) != 0;
	});
}
BENCHMARK(BM_Ccd_GJKIntersect)->Unit(benchmark::kMillisecond)->Iterations(3);

QV_BENCH_RATIO("BM_NarrowPhase3D_Overlap", "BM_Ccd_MPRIntersect");
QV_BENCH_RATIO("BM_NarrowPhase3D_Contacts", "BM_Ccd_MPRPenetration");
QV_BENCH_RATIO("BM_NarrowPhase3D_GjkDistance", "BM_Ccd_GJKIntersect");

} // namespace
