// The built-in 3D physics server beside a bare Bullet 2 program of the same
// world (Debian libbullet-dev: btDiscreteDynamicsWorld with its dynamic AABB
// tree broadphase and sequential impulse solver):
//  - 1,000 unit boxes dropped on a plane from a staggered lattice of ten
//    layers, 600 steps of 1/60 s, 8 solver iterations each; the first step
//    (which pairs everything) is left out of the time. Counters: heap blocks
//    taken per step after the first and per step of the last 100, once the
//    pile has formed (every malloc, calloc and realloc of the process, so
//    the engine's allocator, operator new and Bullet's aligned allocator all
//    count; the built-in server keeps the blocks of ended pairs for new ones,
//    so it takes blocks only while its pairs grow in number), bodies still
//    awake at the end and the mean height of the boxes, so the two worlds can
//    be checked against each other;
//  - 100,000 rays (fixed seed, each 20 units long, from outside every shape) against 1,000
//    static boxes and spheres on a grid, the closest hit of each, beside
//    btCollisionWorld::rayTest with ClosestRayResultCallback. Counters: the
//    rays each found a hit for, and the rays that hit by the shapes'
//    equations.
// One thread; the server is driven directly (no proxy), as Bullet is.

#include "bench/support/bench_ratio.h"

#include "core/config/project_settings.h"
#include "servers/physics/physics_server_sw.h"

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {

std::atomic<uint64_t> heap_blocks_taken{ 0 };

} // namespace

// Sanitizer builds bring their own malloc: no count there.
#ifndef __SANITIZE_ADDRESS__
extern "C" {
void *malloc(size_t p_size) {
	heap_blocks_taken.fetch_add(1, std::memory_order_relaxed);
	return __libc_malloc(p_size);
}
void *calloc(size_t p_count, size_t p_size) {
	heap_blocks_taken.fetch_add(1, std::memory_order_relaxed);
	return __libc_calloc(p_count, p_size);
}
void *realloc(void *p_ptr, size_t p_size) {
	heap_blocks_taken.fetch_add(1, std::memory_order_relaxed);
	return __libc_realloc(p_ptr, p_size);
}
void free(void *p_ptr) {
	__libc_free(p_ptr);
}
}
#endif

namespace {

typedef PhysicsServer PS;

const float step = 1.0f / 60.0f;
const int drop_steps = 600;
const int drop_count = 1000;
const int settled_steps = 100; // the last steps, once the pile has formed
const int ray_count = 100000;
const int solver_iterations = 8; // the built-in server's fixed count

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

// Centres of the dropped boxes: ten layers of 10 x 10, 1.5 apart, every
// other layer shifted by half a box so that the columns tumble.
std::vector<Vector3> drop_lattice() {
	std::vector<Vector3> out;
	for (int i = 0; i < drop_count; i++) {
		const int layer = i / 100;
		const float shift = (layer % 2) * 0.5f;
		out.push_back(Vector3((i % 10) * 1.5f - 7.0f + shift, 1.0f + layer * 1.5f, ((i / 10) % 10) * 1.5f - 7.0f + shift));
	}
	return out;
}

// The static field of the ray rows: 10 x 10 x 10 places 4 apart, a box of
// half-extent 0.5 to 1 or a sphere of radius 0.5 to 1 at each (the same
// draws for both worlds).
struct FieldShape {
	Vector3 origin;
	bool sphere;
	float size;
};

std::vector<FieldShape> ray_field() {
	std::vector<FieldShape> out;
	Lcg rng(1000);
	for (int i = 0; i < 1000; i++) {
		FieldShape f;
		f.origin = Vector3((i % 10) * 4.0f, ((i / 10) % 10) * 4.0f, (i / 100) * 4.0f);
		f.sphere = rng.unit() < 0.5f;
		f.size = rng.range(0.5f, 1.0f);
		out.push_back(f);
	}
	return out;
}

struct Ray {
	Vector3 from, to;
};

std::vector<Ray> rays() {
	std::vector<Ray> out;
	Lcg rng(7);
	for (int i = 0; i < ray_count; i++) {
		Ray r;
		// Starts between the places (outside every shape: an engine may or
		// may not count a start inside a shape as a hit).
		const Vector3 cell(int(rng.range(-1, 10)), int(rng.range(-1, 10)), int(rng.range(-1, 10)));
		r.from = cell * 4.0f + Vector3(2, 2, 2) + Vector3(rng.range(-0.2f, 0.2f), rng.range(-0.2f, 0.2f), rng.range(-0.2f, 0.2f));
		const Vector3 dir = Vector3(rng.range(-1, 1), rng.range(-1, 1), rng.range(-1, 1)).normalized();
		r.to = r.from + dir * 20.0f;
		out.push_back(r);
	}
	return out;
}

// The rays that hit some shape of the field, by the shapes' equations:
// the count both ray rows should find.
int exact_hits(const std::vector<FieldShape> &p_field, const std::vector<Ray> &p_rays) {
	int hits = 0;
	for (const Ray &r : p_rays) {
		const Vector3 d = r.to - r.from;
		bool hit = false;
		for (size_t i = 0; i < p_field.size() && !hit; i++) {
			const FieldShape &f = p_field[i];
			if (f.sphere) {
				const Vector3 m = r.from - f.origin;
				const float a = d.dot(d), b = m.dot(d), c = m.dot(m) - f.size * f.size;
				const float disc = b * b - a * c;
				hit = disc >= 0 && (-b - Math::sqrt(disc)) / a <= 1 && (-b + Math::sqrt(disc)) >= 0;
				continue;
			}
			// Slabs.
			float t0 = 0, t1 = 1;
			hit = true;
			for (int k = 0; k < 3 && hit; k++) {
				const float lo = f.origin[k] - f.size, hi = f.origin[k] + f.size;
				if (d[k] == 0) {
					hit = r.from[k] >= lo && r.from[k] <= hi;
					continue;
				}
				float ta = (lo - r.from[k]) / d[k], tb = (hi - r.from[k]) / d[k];
				if (ta > tb) {
					SWAP(ta, tb);
				}
				t0 = MAX(t0, ta);
				t1 = MIN(t1, tb);
				hit = t0 <= t1;
			}
		}
		hits += hit ? 1 : 0;
	}
	return hits;
}

// The built-in server with one active space.
struct QvWorld {
	ProjectSettings *settings = nullptr;
	PhysicsServerSW *server;
	RID space;
	std::vector<RID> shapes;
	std::vector<RID> bodies;

	QvWorld() {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		server = memnew(PhysicsServerSW);
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
		server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 9.8);
		server->area_set_param(space, PS::AREA_PARAM_LINEAR_DAMP, 0.0);
		server->area_set_param(space, PS::AREA_PARAM_ANGULAR_DAMP, 0.0);
	}
	~QvWorld() {
		server->finish();
		memdelete(server);
		if (settings) {
			memdelete(settings);
		}
	}
	RID shape(PS::ShapeType p_type, const Variant &p_data) {
		const RID s = server->shape_create(p_type);
		server->shape_set_data(s, p_data);
		shapes.push_back(s);
		return s;
	}
	RID add(PS::BodyMode p_mode, RID p_shape, const Vector3 &p_pos) {
		const RID b = server->body_create(p_mode);
		server->body_add_shape(b, p_shape);
		server->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(), p_pos));
		server->body_set_space(b, space);
		bodies.push_back(b);
		return b;
	}
	void tick() {
		server->sync();
		server->flush_queries();
		server->step(step);
	}
};

// A Bullet dynamics world of the same settings; owns what is added to it.
struct BtWorld {
	btDefaultCollisionConfiguration config;
	btCollisionDispatcher dispatcher{ &config };
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world{ &dispatcher, &broadphase, &solver, &config };
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btRigidBody>> bodies;

	BtWorld() {
		world.setGravity(btVector3(0, -9.8f, 0));
		world.getSolverInfo().m_numIterations = solver_iterations;
	}
	~BtWorld() {
		for (auto &b : bodies) {
			world.removeRigidBody(b.get());
		}
	}
	btRigidBody *add(btCollisionShape *p_shape, float p_mass, const Vector3 &p_pos) {
		btVector3 inertia(0, 0, 0);
		if (p_mass > 0) {
			p_shape->calculateLocalInertia(p_mass, inertia);
		}
		btRigidBody::btRigidBodyConstructionInfo info(p_mass, nullptr, p_shape, inertia);
		info.m_startWorldTransform.setIdentity();
		info.m_startWorldTransform.setOrigin(btVector3(p_pos.x, p_pos.y, p_pos.z));
		bodies.emplace_back(new btRigidBody(info));
		world.addRigidBody(bodies.back().get());
		return bodies.back().get();
	}
};

// Drop

void BM_Physics3D_Drop1000(benchmark::State &state) {
	uint64_t blocks = 0, settled_blocks = 0;
	int awake = 0;
	float mean_height = 0;
	for (auto _ : state) {
		state.PauseTiming();
		QvWorld w;
		w.add(PS::BODY_MODE_STATIC, w.shape(PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0)), Vector3());
		const RID cube = w.shape(PS::SHAPE_BOX, Vector3(0.5f, 0.5f, 0.5f));
		for (const Vector3 &p : drop_lattice()) {
			w.add(PS::BODY_MODE_RIGID, cube, p);
		}
		w.tick(); // the first step pairs everything
		const uint64_t before = heap_blocks_taken.load(std::memory_order_relaxed);
		uint64_t settled_from = 0;
		state.ResumeTiming();
		for (int i = 1; i < drop_steps; i++) {
			if (i == drop_steps - settled_steps) {
				settled_from = heap_blocks_taken.load(std::memory_order_relaxed);
			}
			w.tick();
		}
		state.PauseTiming();
		blocks = heap_blocks_taken.load(std::memory_order_relaxed) - before;
		settled_blocks = heap_blocks_taken.load(std::memory_order_relaxed) - settled_from;
		awake = w.server->get_process_info(PS::INFO_ACTIVE_OBJECTS);
		mean_height = 0;
		for (size_t i = 1; i < w.bodies.size(); i++) {
			mean_height += Transform(w.server->body_get_state(w.bodies[i], PS::BODY_STATE_TRANSFORM)).origin.y;
		}
		mean_height /= drop_count;
		state.ResumeTiming();
	}
	state.counters["allocs_per_step"] = double(blocks) / double(drop_steps - 1);
	state.counters["settled_allocs_per_step"] = double(settled_blocks) / double(settled_steps);
	state.counters["awake"] = awake;
	state.counters["mean_height"] = mean_height;
	state.SetItemsProcessed(state.iterations() * (drop_steps - 1));
}
BENCHMARK(BM_Physics3D_Drop1000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Bullet_Drop1000(benchmark::State &state) {
	uint64_t blocks = 0, settled_blocks = 0;
	int awake = 0;
	float mean_height = 0;
	for (auto _ : state) {
		state.PauseTiming();
		BtWorld w;
		w.shapes.emplace_back(new btStaticPlaneShape(btVector3(0, 1, 0), 0));
		w.add(w.shapes.back().get(), 0, Vector3());
		w.shapes.emplace_back(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
		btCollisionShape *cube = w.shapes.back().get();
		for (const Vector3 &p : drop_lattice()) {
			w.add(cube, 1.0f, p);
		}
		w.world.stepSimulation(step, 0);
		const uint64_t before = heap_blocks_taken.load(std::memory_order_relaxed);
		uint64_t settled_from = 0;
		state.ResumeTiming();
		for (int i = 1; i < drop_steps; i++) {
			if (i == drop_steps - settled_steps) {
				settled_from = heap_blocks_taken.load(std::memory_order_relaxed);
			}
			w.world.stepSimulation(step, 0);
		}
		state.PauseTiming();
		blocks = heap_blocks_taken.load(std::memory_order_relaxed) - before;
		settled_blocks = heap_blocks_taken.load(std::memory_order_relaxed) - settled_from;
		awake = 0;
		mean_height = 0;
		for (size_t i = 1; i < w.bodies.size(); i++) {
			awake += w.bodies[i]->isActive() ? 1 : 0;
			mean_height += w.bodies[i]->getWorldTransform().getOrigin().y();
		}
		mean_height /= drop_count;
		state.ResumeTiming();
	}
	state.counters["allocs_per_step"] = double(blocks) / double(drop_steps - 1);
	state.counters["settled_allocs_per_step"] = double(settled_blocks) / double(settled_steps);
	state.counters["awake"] = awake;
	state.counters["mean_height"] = mean_height;
	state.SetItemsProcessed(state.iterations() * (drop_steps - 1));
}
BENCHMARK(BM_Bullet_Drop1000)->Unit(benchmark::kMillisecond)->Iterations(2);
QV_BENCH_RATIO("BM_Physics3D_Drop1000", "BM_Bullet_Drop1000");

// Rays

void BM_Physics3D_Rays100k(benchmark::State &state) {
	QvWorld w;
	const std::vector<FieldShape> field = ray_field();
	for (const FieldShape &f : field) {
		const RID s = f.sphere ? w.shape(PS::SHAPE_SPHERE, f.size) : w.shape(PS::SHAPE_BOX, Vector3(f.size, f.size, f.size));
		w.add(PS::BODY_MODE_STATIC, s, f.origin);
	}
	w.tick();
	const std::vector<Ray> cast = rays();
	// Direct space states are handed out between the flush and the step.
	w.server->sync();
	w.server->flush_queries();
	PhysicsDirectSpaceState *q = w.server->space_get_direct_state(w.space);
	int hits = 0;
	for (auto _ : state) {
		hits = 0;
		for (const Ray &r : cast) {
			PhysicsDirectSpaceState::RayResult res;
			hits += q->intersect_ray(r.from, r.to, res);
		}
		benchmark::DoNotOptimize(hits);
	}
	w.server->step(step);
	state.counters["hits"] = hits;
	state.counters["exact_hits"] = exact_hits(field, cast);
	state.SetItemsProcessed(state.iterations() * ray_count);
}
BENCHMARK(BM_Physics3D_Rays100k)->Unit(benchmark::kMillisecond);

void BM_Bullet_Rays100k(benchmark::State &state) {
	BtWorld w;
	const std::vector<FieldShape> field = ray_field();
	for (const FieldShape &f : field) {
		if (f.sphere) {
			w.shapes.emplace_back(new btSphereShape(f.size));
		} else {
			w.shapes.emplace_back(new btBoxShape(btVector3(f.size, f.size, f.size)));
			w.shapes.back()->setMargin(0); // the exact box, as the engine's
		}
		w.add(w.shapes.back().get(), 0, f.origin);
	}
	w.world.updateAabbs();
	w.world.computeOverlappingPairs();
	const std::vector<Ray> cast = rays();
	int hits = 0;
	for (auto _ : state) {
		hits = 0;
		for (const Ray &r : cast) {
			const btVector3 from(r.from.x, r.from.y, r.from.z);
			const btVector3 to(r.to.x, r.to.y, r.to.z);
			btCollisionWorld::ClosestRayResultCallback cb(from, to);
			w.world.rayTest(from, to, cb);
			hits += cb.hasHit() ? 1 : 0;
		}
		benchmark::DoNotOptimize(hits);
	}
	state.counters["hits"] = hits;
	state.counters["exact_hits"] = exact_hits(field, cast);
	state.SetItemsProcessed(state.iterations() * ray_count);
}
BENCHMARK(BM_Bullet_Rays100k)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_Physics3D_Rays100k", "BM_Bullet_Rays100k");

} // namespace
