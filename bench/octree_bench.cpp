// The octree beside a brute-force list and Bullet's dynamic AABB tree on the
// same scenes of 10,000 and 100,000 boxes (sizes 0.5 to 2.5, the world grown
// with the count so the density stays the same):
//  - camera frustum culls (16 poses, 70 degrees, far plane 150), against
//    btDbvt::collideKDOP; the octree with and without its box caches, and the
//    cached form with the rendering balance setting at 0.3;
//  - box culls (16 query boxes of side 30), against btDbvt::collideTV (its
//    form with a reused stack);
//  - one frame of motion: 10% of the boxes move (a rotating window, each by a
//    fixed offset, forth and back), with pairing kept up to date, against
//    btDbvtBroadphase (btDbvt trees plus a pair cache) and a brute force that
//    tests each moved box against all others.
// The "found" and "pairs" counters let the rows be checked against each other;
// Bullet's frustum test uses the planes only, so it may find a few more, and
// its pair cache drops separated pairs a share at a time, so it may keep more.

#include "core/math/camera_matrix.h"
#include "core/math/octree.h"
#include "core/math/transform.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

struct Body {
	int index = 0;
};

struct Lcg {
	uint64_t state;
	explicit Lcg(uint64_t p_seed) :
			state(p_seed) {}
	float unit() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (float)(state >> 40) / (float)(1 << 24);
	}
	float range(float p_from, float p_to) { return p_from + (p_to - p_from) * unit(); }
};

struct Boxes {
	float world = 0;
	std::vector<AABB> boxes;
	std::vector<Body> bodies;

	explicit Boxes(int p_count) {
		world = 10.0f * std::cbrt((float)p_count);
		Lcg rng(p_count);
		boxes.resize(p_count);
		bodies.resize(p_count);
		for (int i = 0; i < p_count; i++) {
			Vector3 size(rng.range(0.5f, 2.5f), rng.range(0.5f, 2.5f), rng.range(0.5f, 2.5f));
			boxes[i] = AABB(Vector3(rng.range(0, world), rng.range(0, world), rng.range(0, world)), size);
			bodies[i].index = i;
		}
	}
};

btDbvtVolume volume_of(const AABB &p_box) {
	Vector3 end = p_box.position + p_box.size;
	return btDbvtVolume::FromMM(btVector3(p_box.position.x, p_box.position.y, p_box.position.z), btVector3(end.x, end.y, end.z));
}

// A convex volume as the octree tests it: planes, then the extent of its corners.
struct Convex {
	Vector<Plane> planes;
	Vector3 points_min, points_max;
	btVector3 bt_normals[6];
	btScalar bt_offsets[6];

	bool meets(const AABB &p_box) const {
		Vector3 half = p_box.size * 0.5;
		Vector3 center = p_box.position + half;
		for (int i = 0; i < planes.size(); i++) {
			const Plane &p = planes[i];
			Vector3 lowest(p.normal.x > 0 ? -half.x : half.x, p.normal.y > 0 ? -half.y : half.y, p.normal.z > 0 ? -half.z : half.z);
			if (p.is_point_over(center + lowest)) {
				return false;
			}
		}
		for (int a = 0; a < 3; a++) {
			if (points_min[a] > center[a] + half[a] || points_max[a] < center[a] - half[a]) {
				return false;
			}
		}
		return true;
	}
};

struct Views {
	std::vector<Convex> frustums;
	std::vector<AABB> query_boxes;

	explicit Views(float p_world) {
		Lcg rng(99);
		CameraMatrix camera;
		camera.set_perspective(70, 16.0f / 9.0f, 0.1f, 150);
		for (int i = 0; i < 16; i++) {
			Vector3 eye(rng.range(0, p_world), rng.range(0, p_world), rng.range(0, p_world));
			Vector3 target(rng.range(0, p_world), rng.range(0, p_world), rng.range(0, p_world));
			Convex c;
			c.planes = camera.get_projection_planes(Transform(Basis(), eye).looking_at(target, Vector3(0, 1, 0)));
			bool first = true;
			for (int a = 0; a < 6; a++) {
				for (int b = a + 1; b < 6; b++) {
					for (int d = b + 1; d < 6; d++) {
						Vector3 v;
						if (!c.planes[a].intersect_3(c.planes[b], c.planes[d], &v)) {
							continue;
						}
						bool inside = true;
						for (int m = 0; m < 6; m++) {
							inside = inside && (m == a || m == b || m == d || c.planes[m].distance_to(v) <= CMP_EPSILON);
						}
						if (inside) {
							for (int k = 0; k < 3; k++) {
								c.points_min[k] = first || v[k] < c.points_min[k] ? v[k] : c.points_min[k];
								c.points_max[k] = first || v[k] > c.points_max[k] ? v[k] : c.points_max[k];
							}
							first = false;
						}
					}
				}
			}
			// Bullet keeps n . x + offset >= 0; these planes keep n . x <= d.
			for (int p = 0; p < 6; p++) {
				const Plane &pl = c.planes[p];
				c.bt_normals[p] = btVector3(-pl.normal.x, -pl.normal.y, -pl.normal.z);
				c.bt_offsets[p] = pl.d;
			}
			frustums.push_back(c);
			query_boxes.push_back(AABB(Vector3(rng.range(0, p_world), rng.range(0, p_world), rng.range(0, p_world)), Vector3(30, 30, 30)));
		}
	}
};

// The static scene of the cull rows, built once per size.
struct CullScene {
	Boxes boxes;
	Views views;
	Octree<Body, true> octree;
	Octree_CL<Body, true> octree_cl;
	Octree_CL<Body, true> octree_cl_balanced; // the rendering setting at 0.3: up to 65 elements per octant list
	btDbvt dbvt;
	std::vector<Body *> results;

	explicit CullScene(int p_count) :
			boxes(p_count), views(boxes.world) {
		octree_cl_balanced.set_split_balance(0.3f);
		for (int i = 0; i < p_count; i++) {
			octree.create(&boxes.bodies[i], boxes.boxes[i], 0, false, 1, 0);
			octree_cl.create(&boxes.bodies[i], boxes.boxes[i], 0, false, 1, 0);
			octree_cl_balanced.create(&boxes.bodies[i], boxes.boxes[i], 0, false, 1, 0);
			dbvt.insert(volume_of(boxes.boxes[i]), &boxes.bodies[i]);
		}
		dbvt.optimizeTopDown();
		results.resize(p_count);
		// An unchanged tree lays itself out flat after a few convex culls:
		// time the settled scene, as Bullet's tree is timed optimised.
		for (int i = 0; i < 8; i++) {
			octree.cull_convex(views.frustums[0].planes, results.data(), p_count);
			octree_cl.cull_convex(views.frustums[0].planes, results.data(), p_count);
			octree_cl_balanced.cull_convex(views.frustums[0].planes, results.data(), p_count);
		}
	}
};

CullScene &cull_scene(int p_count) {
	static std::map<int, std::unique_ptr<CullScene>> scenes;
	std::unique_ptr<CullScene> &s = scenes[p_count];
	if (!s) {
		s.reset(new CullScene(p_count));
	}
	return *s;
}

struct CountLeaves : btDbvt::ICollide {
	int count = 0;
	void Process(const btDbvtNode *) override { count++; }
};

// Runs one cull per iteration over the 16 views and counts what they find.
template <class F>
void count_found(benchmark::State &state, F p_cull) {
	int view = 0;
	int64_t found = 0;
	for (auto _ : state) {
		found += p_cull(view++ & 15);
	}
	state.counters["found"] = benchmark::Counter((double)found, benchmark::Counter::kAvgIterations);
}

/* Frustum culls */

template <class Tree>
int frustum_cull(Tree &p_tree, CullScene &p_scene, int p_view) {
	return p_tree.cull_convex(p_scene.views.frustums[p_view].planes, p_scene.results.data(), (int)p_scene.results.size());
}

void BM_FrustumCull_Octree(benchmark::State &state) {
	CullScene &scene = cull_scene(state.range(0));
	count_found(state, [&](int v) { return frustum_cull(scene.octree, scene, v); });
}

void BM_FrustumCull_OctreeCached(benchmark::State &state) {
	CullScene &scene = cull_scene(state.range(0));
	count_found(state, [&](int v) { return frustum_cull(scene.octree_cl, scene, v); });
}

void BM_FrustumCull_OctreeCachedBalanced(benchmark::State &state) {
	CullScene &scene = cull_scene(state.range(0));
	count_found(state, [&](int v) { return frustum_cull(scene.octree_cl_balanced, scene, v); });
}

void BM_FrustumCull_Brute(benchmark::State &state) {
	CullScene &scene = cull_scene(state.range(0));
	count_found(state, [&](int v) {
		const Convex &c = scene.views.frustums[v];
		int n = 0;
		for (size_t i = 0; i < scene.boxes.boxes.size(); i++) {
			if (c.meets(scene.boxes.boxes[i])) {
				scene.results[n++] = &scene.boxes.bodies[i];
			}
		}
		return n;
	});
}

// Bullet's box classification switch has no default branch; GCC's flow
// analysis warns about it once it is inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
void BM_FrustumCull_BulletDbvt(benchmark::State &state) {
	CullScene &scene = cull_scene(state.range(0));
	count_found(state, [&](int v) {
		const Convex &c = scene.views.frustums[v];
		CountLeaves leaves;
		btDbvt::collideKDOP(scene.dbvt.m_root, c.bt_normals, c.bt_offsets, 6, leaves);
		return leaves.count;
	});
}
#pragma GCC diagnostic pop

/* Box culls */

template <class Tree>
int box_cull(Tree &p_tree, CullScene &p_scene, int p_view) {
	return p_tree.cull_aabb(p_scene.views.query_boxes[p_view], p_scene.results.data(), (int)p_scene.results.size());
}

void BM_BoxCull_Octree(benchmark::State &state) {
	CullScene &scene = cull_scene(state.range(0));
	count_found(state, [&](int v) { return box_cull(scene.octree, scene, v); });
}

void BM_BoxCull_OctreeCached(benchmark::State &state) {
	CullScene &scene = cull_scene(state.range(0));
	count_found(state, [&](int v) { return box_cull(scene.octree_cl, scene, v); });
}

void BM_BoxCull_OctreeCachedBalanced(benchmark::State &state) {
	CullScene &scene = cull_scene(state.range(0));
	count_found(state, [&](int v) { return box_cull(scene.octree_cl_balanced, scene, v); });
}

void BM_BoxCull_Brute(benchmark::State &state) {
	CullScene &scene = cull_scene(state.range(0));
	count_found(state, [&](int v) {
		const AABB &q = scene.views.query_boxes[v];
		int n = 0;
		for (size_t i = 0; i < scene.boxes.boxes.size(); i++) {
			if (scene.boxes.boxes[i].intersects_inclusive(q)) {
				scene.results[n++] = &scene.boxes.bodies[i];
			}
		}
		return n;
	});
}

void BM_BoxCull_BulletDbvt(benchmark::State &state) {
	CullScene &scene = cull_scene(state.range(0));
	btNodeStack stack;
	count_found(state, [&](int v) {
		CountLeaves leaves;
		scene.dbvt.collideTVNoStackAlloc(scene.dbvt.m_root, volume_of(scene.views.query_boxes[v]), stack, leaves);
		return leaves.count;
	});
}

/* Motion with pairing */

// One frame: the window of 10% of the boxes after the previous one moves by
// its offset, forwards on even passes over the set and backwards on odd ones.
struct Motion {
	Boxes scene;
	std::vector<Vector3> offsets;
	int moved_per_frame;
	int frame = 0;

	explicit Motion(int p_count) :
			scene(p_count), moved_per_frame(p_count / 10) {
		Lcg rng(7);
		for (int i = 0; i < p_count; i++) {
			offsets.push_back(Vector3(rng.range(-0.5f, 0.5f), rng.range(-0.5f, 0.5f), rng.range(-0.5f, 0.5f)));
		}
	}

	// p_move(index, old box, new box) for each moved box.
	template <class F>
	void step(F p_move) {
		int count = (int)scene.boxes.size();
		int first = (frame * moved_per_frame) % count;
		float sign = ((frame * moved_per_frame) / count) % 2 ? -1.0f : 1.0f;
		for (int k = 0; k < moved_per_frame; k++) {
			int i = (first + k) % count;
			AABB old = scene.boxes[i];
			scene.boxes[i].position += offsets[i] * sign;
			p_move(i, old, scene.boxes[i]);
		}
		frame++;
	}
};

struct PairCounter {
	int64_t pairs = 0;
	static void *on_pair(void *p_self, OctreeElementID, Body *, int, OctreeElementID, Body *, int) {
		((PairCounter *)p_self)->pairs++;
		return nullptr;
	}
	static void on_unpair(void *p_self, OctreeElementID, Body *, int, OctreeElementID, Body *, int, void *) {
		((PairCounter *)p_self)->pairs--;
	}
};

void BM_MovePairs_Octree(benchmark::State &state) {
	Motion motion(state.range(0));
	Octree<Body, true> tree;
	PairCounter counter;
	tree.set_pair_callback(PairCounter::on_pair, &counter);
	tree.set_unpair_callback(PairCounter::on_unpair, &counter);
	std::vector<OctreeElementID> ids;
	for (size_t i = 0; i < motion.scene.boxes.size(); i++) {
		ids.push_back(tree.create(&motion.scene.bodies[i], motion.scene.boxes[i], 0, true, 1, 1));
	}
	for (auto _ : state) {
		motion.step([&](int i, const AABB &, const AABB &box) { tree.move(ids[i], box); });
	}
	state.counters["pairs"] = (double)counter.pairs;
}

void BM_MovePairs_Brute(benchmark::State &state) {
	Motion motion(state.range(0));
	std::vector<AABB> &boxes = motion.scene.boxes;
	std::unordered_set<uint64_t> overlapping;
	auto key = [](uint64_t a, uint64_t b) { return a < b ? (b << 32) | a : (a << 32) | b; };
	// The starting pairs by a sweep along x.
	std::vector<int> order(boxes.size());
	for (size_t i = 0; i < order.size(); i++) {
		order[i] = (int)i;
	}
	std::sort(order.begin(), order.end(), [&](int a, int b) { return boxes[a].position.x < boxes[b].position.x; });
	for (size_t i = 0; i < order.size(); i++) {
		const AABB &a = boxes[order[i]];
		for (size_t j = i + 1; j < order.size() && boxes[order[j]].position.x <= a.position.x + a.size.x; j++) {
			if (a.intersects_inclusive(boxes[order[j]])) {
				overlapping.insert(key(order[i], order[j]));
			}
		}
	}
	for (auto _ : state) {
		motion.step([&](int i, const AABB &old, const AABB &box) {
			for (size_t j = 0; j < boxes.size(); j++) {
				if ((int)j == i) {
					continue;
				}
				bool was = old.intersects_inclusive(boxes[j]);
				bool is = box.intersects_inclusive(boxes[j]);
				if (is && !was) {
					overlapping.insert(key(i, j));
				} else if (was && !is) {
					overlapping.erase(key(i, j));
				}
			}
		});
	}
	state.counters["pairs"] = (double)overlapping.size();
}

void BM_MovePairs_BulletDbvtBroadphase(benchmark::State &state) {
	Motion motion(state.range(0));
	btDefaultCollisionConfiguration config;
	btCollisionDispatcher dispatcher(&config);
	btDbvtBroadphase broadphase;
	std::vector<btBroadphaseProxy *> proxies;
	auto ends = [](const AABB &box, btVector3 &r_min, btVector3 &r_max) {
		Vector3 end = box.position + box.size;
		r_min = btVector3(box.position.x, box.position.y, box.position.z);
		r_max = btVector3(end.x, end.y, end.z);
	};
	for (size_t i = 0; i < motion.scene.boxes.size(); i++) {
		btVector3 mn, mx;
		ends(motion.scene.boxes[i], mn, mx);
		proxies.push_back(broadphase.createProxy(mn, mx, BOX_SHAPE_PROXYTYPE, &motion.scene.bodies[i], 1, 1, &dispatcher));
	}
	broadphase.calculateOverlappingPairs(&dispatcher);
	for (auto _ : state) {
		motion.step([&](int i, const AABB &, const AABB &box) {
			btVector3 mn, mx;
			ends(box, mn, mx);
			broadphase.setAabb(proxies[i], mn, mx, &dispatcher);
		});
		broadphase.calculateOverlappingPairs(&dispatcher);
	}
	state.counters["pairs"] = (double)broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
	for (btBroadphaseProxy *proxy : proxies) {
		broadphase.destroyProxy(proxy, &dispatcher);
	}
}

#define SIZES Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)

BENCHMARK(BM_FrustumCull_Octree)->SIZES;
BENCHMARK(BM_FrustumCull_OctreeCached)->SIZES;
BENCHMARK(BM_FrustumCull_OctreeCachedBalanced)->SIZES;
BENCHMARK(BM_FrustumCull_Brute)->SIZES;
BENCHMARK(BM_FrustumCull_BulletDbvt)->SIZES;
BENCHMARK(BM_BoxCull_Octree)->SIZES;
BENCHMARK(BM_BoxCull_OctreeCached)->SIZES;
BENCHMARK(BM_BoxCull_OctreeCachedBalanced)->SIZES;
BENCHMARK(BM_BoxCull_Brute)->SIZES;
BENCHMARK(BM_BoxCull_BulletDbvt)->SIZES;
// Twenty frames move every box forth and back again, so every row ends with
// the starting pairs; the brute force at 100,000 runs two frames only.
BENCHMARK(BM_MovePairs_Octree)->SIZES->Iterations(20);
BENCHMARK(BM_MovePairs_BulletDbvtBroadphase)->SIZES->Iterations(20);
BENCHMARK(BM_MovePairs_Brute)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovePairs_Brute)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

// Engine rows read against their standard rows (bench/support/bench_ratio.h).
QV_BENCH_RATIO("BM_FrustumCull_Octree", "BM_FrustumCull_BulletDbvt");
QV_BENCH_RATIO("BM_FrustumCull_Octree", "BM_FrustumCull_Brute");
QV_BENCH_RATIO("BM_FrustumCull_OctreeCached", "BM_FrustumCull_BulletDbvt");
QV_BENCH_RATIO("BM_FrustumCull_OctreeCachedBalanced", "BM_FrustumCull_BulletDbvt");
QV_BENCH_RATIO("BM_BoxCull_Octree", "BM_BoxCull_BulletDbvt");
QV_BENCH_RATIO("BM_BoxCull_Octree", "BM_BoxCull_Brute");
QV_BENCH_RATIO("BM_BoxCull_OctreeCached", "BM_BoxCull_BulletDbvt");
QV_BENCH_RATIO("BM_BoxCull_OctreeCachedBalanced", "BM_BoxCull_BulletDbvt");
QV_BENCH_RATIO("BM_MovePairs_Octree", "BM_MovePairs_BulletDbvtBroadphase");
QV_BENCH_RATIO("BM_MovePairs_Octree", "BM_MovePairs_Brute");
