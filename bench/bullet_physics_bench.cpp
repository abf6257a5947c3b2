// The Bullet 3D physics server beside a bare Bullet program of the same
// world, and beside the built-in server:
//  - 1,000 unit boxes dropped on a plane from a staggered lattice of ten
//    layers, 600 steps of 1/60 s; the first step (which pairs everything)
//    is left out of the time. The Bullet server runs a plain rigid world
//    here ("physics/3d/active_soft_world" off), as the bare program does,
//    and each side's bodies are as a user gets them by default (a default
//    rigid body on the server, Bullet's own defaults in the bare program),
//    so the ratio is what a game pays for the server over plain Bullet.
//    The server's new bodies sweep their motion (continuous collision is on
//    for a new body), so a second bare row gives its bodies the same sweep
//    (threshold 1e-7, swept-sphere radius a fifth of the box's bounding
//    sphere): the ratio beside it is the server's own cost.
//    Counters: bodies still awake at the end and the mean height of the
//    boxes, so the worlds can be checked against each other;
//  - 100 kinematic boxes sliding over a triangle-mesh floor, 300 steps: each
//    step every box tests its motion (forward and down), moves by what the
//    test allows and slides along the floor with the rest. Counter: the
//    mean height of the boxes at the end (they ride on the floor, at 0.5).
// One thread; the servers are driven directly, as Bullet is.

#include "bench/support/bench_ratio.h"

#include "core/config/project_settings.h"
#include "core/templates/pool_vector.h"
#include "modules/bullet/bullet_physics_server.h"
#include "servers/physics/physics_server_sw.h"

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <vector>

namespace {

typedef PhysicsServer PS;

const float step = 1.0f / 60.0f;
const int drop_steps = 600;
const int drop_count = 1000;
const int slide_steps = 300;
const int slider_count = 100;

std::vector<Vector3> drop_lattice() {
	std::vector<Vector3> out;
	for (int i = 0; i < drop_count; i++) {
		const int layer = i / 100;
		const float shift = (layer % 2) * 0.5f;
		out.push_back(Vector3((i % 10) * 1.5f - 7.0f + shift, 1.0f + layer * 1.5f, ((i / 10) % 10) * 1.5f - 7.0f + shift));
	}
	return out;
}

// One server with one active space, at 9.8 and no damping.
struct ServerWorld {
	ProjectSettings *settings = nullptr;
	PhysicsServer *server;
	RID space;
	std::vector<RID> shapes;
	std::vector<RID> bodies;

	explicit ServerWorld(bool p_bullet) {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		ProjectSettings::get_singleton()->set("physics/3d/active_soft_world", false);
		server = p_bullet ? static_cast<PhysicsServer *>(memnew(BulletPhysicsServer)) : memnew(PhysicsServerSW);
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
		server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 9.8);
		server->area_set_param(space, PS::AREA_PARAM_LINEAR_DAMP, 0.0);
		server->area_set_param(space, PS::AREA_PARAM_ANGULAR_DAMP, 0.0);
	}
	~ServerWorld() {
		for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
			server->free(*it);
		}
		for (const RID &s : shapes) {
			server->free(s);
		}
		server->free(space);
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

// Drop

void drop_on_server(benchmark::State &state, bool p_bullet) {
	int awake = 0;
	float mean_height = 0;
	for (auto _ : state) {
		state.PauseTiming();
		ServerWorld w(p_bullet);
		w.add(PS::BODY_MODE_STATIC, w.shape(PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0)), Vector3());
		const RID cube = w.shape(PS::SHAPE_BOX, Vector3(0.5f, 0.5f, 0.5f));
		for (const Vector3 &p : drop_lattice()) {
			w.add(PS::BODY_MODE_RIGID, cube, p);
		}
		w.tick();
		state.ResumeTiming();
		for (int i = 1; i < drop_steps; i++) {
			w.tick();
		}
		state.PauseTiming();
		awake = 0;
		mean_height = 0;
		for (size_t i = 1; i < w.bodies.size(); i++) {
			awake += bool(w.server->body_get_state(w.bodies[i], PS::BODY_STATE_SLEEPING)) ? 0 : 1;
			mean_height += Transform(w.server->body_get_state(w.bodies[i], PS::BODY_STATE_TRANSFORM)).origin.y;
		}
		mean_height /= drop_count;
		state.ResumeTiming();
	}
	state.counters["awake"] = awake;
	state.counters["mean_height"] = mean_height;
	state.SetItemsProcessed(state.iterations() * (drop_steps - 1));
}

void BM_BulletServer_Drop1000(benchmark::State &state) {
	drop_on_server(state, true);
}
BENCHMARK(BM_BulletServer_Drop1000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_QuovenServer_Drop1000(benchmark::State &state) {
	drop_on_server(state, false);
}
BENCHMARK(BM_QuovenServer_Drop1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same world written against Bullet alone, as a user sets it up:
// Bullet's own defaults for every body (no continuous collision, Bullet's
// sleeping thresholds), against the server's default rigid bodies, which
// sweep their motion (continuous collision is on for a new body) and so
// carry that cost in the server rows. With p_swept the bodies sweep as the
// server's do, and nothing else changes.
void drop_on_bare_bullet(benchmark::State &state, bool p_swept) {
	int awake = 0;
	float mean_height = 0;
	for (auto _ : state) {
		state.PauseTiming();
		btDefaultCollisionConfiguration config;
		btCollisionDispatcher dispatcher(&config);
		btDbvtBroadphase broadphase;
		btSequentialImpulseConstraintSolver solver;
		btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
		world.setGravity(btVector3(0, -9.8f, 0));
		btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
		btBoxShape cube(btVector3(0.5f, 0.5f, 0.5f));
		std::vector<std::unique_ptr<btDefaultMotionState>> motions;
		std::vector<std::unique_ptr<btRigidBody>> bodies;
		btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &plane));
		world.addRigidBody(&ground);
		btVector3 inertia;
		cube.calculateLocalInertia(1, inertia);
		for (const Vector3 &p : drop_lattice()) {
			motions.emplace_back(new btDefaultMotionState(btTransform(btMatrix3x3::getIdentity(), btVector3(p.x, p.y, p.z))));
			btRigidBody::btRigidBodyConstructionInfo info(1, motions.back().get(), &cube, inertia);
			bodies.emplace_back(new btRigidBody(info));
			if (p_swept) {
				btVector3 centre;
				btScalar radius;
				cube.getBoundingSphere(centre, radius);
				bodies.back()->setCcdMotionThreshold(1e-7);
				bodies.back()->setCcdSweptSphereRadius(btScalar(double(radius) * 0.2));
			}
			world.addRigidBody(bodies.back().get());
		}
		world.stepSimulation(step, 0);
		state.ResumeTiming();
		for (int i = 1; i < drop_steps; i++) {
			world.stepSimulation(step, 0);
		}
		state.PauseTiming();
		awake = 0;
		mean_height = 0;
		for (auto &b : bodies) {
			awake += b->isActive() ? 1 : 0;
			mean_height += b->getWorldTransform().getOrigin().y();
		}
		mean_height /= drop_count;
		for (auto &b : bodies) {
			world.removeRigidBody(b.get());
		}
		world.removeRigidBody(&ground);
		state.ResumeTiming();
	}
	state.counters["awake"] = awake;
	state.counters["mean_height"] = mean_height;
	state.SetItemsProcessed(state.iterations() * (drop_steps - 1));
}

void BM_BareBullet_Drop1000(benchmark::State &state) {
	drop_on_bare_bullet(state, false);
}
BENCHMARK(BM_BareBullet_Drop1000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BareBulletSwept_Drop1000(benchmark::State &state) {
	drop_on_bare_bullet(state, true);
}
BENCHMARK(BM_BareBulletSwept_Drop1000)->Unit(benchmark::kMillisecond)->Iterations(2);
QV_BENCH_RATIO("BM_BulletServer_Drop1000", "BM_BareBullet_Drop1000");
QV_BENCH_RATIO("BM_BulletServer_Drop1000", "BM_BareBulletSwept_Drop1000");
QV_BENCH_RATIO("BM_BulletServer_Drop1000", "BM_QuovenServer_Drop1000");

// Kinematic slide

// A floor of 40 x 40 cells, two triangles each, gently waved so the boxes
// climb and descend.
PoolVector<Vector3> slide_floor() {
	PoolVector<Vector3> faces;
	const int cells = 40;
	const float size = 2.0f;
	auto height = [](float x, float z) { return 0.2f * Math::sin(x * 0.3f) * Math::cos(z * 0.3f); };
	for (int i = 0; i < cells; i++) {
		for (int j = 0; j < cells; j++) {
			const float x0 = (i - cells / 2) * size, x1 = x0 + size;
			const float z0 = (j - cells / 2) * size, z1 = z0 + size;
			const Vector3 a(x0, height(x0, z0), z0), b(x1, height(x1, z0), z0), c(x1, height(x1, z1), z1), d(x0, height(x0, z1), z1);
			for (const Vector3 &v : { a, c, b, a, d, c }) {
				faces.push_back(v);
			}
		}
	}
	return faces;
}

void slide_on_server(benchmark::State &state, bool p_bullet) {
	float mean_height = 0;
	for (auto _ : state) {
		state.PauseTiming();
		ServerWorld w(p_bullet);
		w.add(PS::BODY_MODE_STATIC, w.shape(PS::SHAPE_CONCAVE_POLYGON, slide_floor()), Vector3());
		const RID cube = w.shape(PS::SHAPE_BOX, Vector3(0.5f, 0.5f, 0.5f));
		std::vector<Transform> at;
		std::vector<Vector3> heading;
		for (int i = 0; i < slider_count; i++) {
			const Vector3 p((i % 10) * 5.0f - 25.0f, 0.8f, (i / 10) * 5.0f - 25.0f);
			const RID b = w.add(PS::BODY_MODE_KINEMATIC, cube, p);
			w.server->body_set_kinematic_safe_margin(b, 0.01);
			at.push_back(Transform(Basis(), p));
			heading.push_back(Vector3(Math::cos(i * 0.7f), 0, Math::sin(i * 0.7f)) * 3.0f);
		}
		w.tick();
		state.ResumeTiming();
		for (int s = 0; s < slide_steps; s++) {
			for (int i = 0; i < slider_count; i++) {
				const RID b = w.bodies[i + 1];
				Vector3 motion = (heading[i] + Vector3(0, -2, 0)) * step;
				for (int slide = 0; slide < 4 && motion.length_squared() > 1e-8f; slide++) {
					PS::MotionResult r;
					const bool hit = w.server->body_test_motion(b, at[i], motion, true, &r);
					at[i].origin += r.motion;
					if (!hit) {
						break;
					}
					motion = r.remainder.slide(r.collision_normal.normalized());
				}
				w.server->body_set_state(b, PS::BODY_STATE_TRANSFORM, at[i]);
			}
			w.tick();
		}
		state.PauseTiming();
		mean_height = 0;
		for (const Transform &t : at) {
			mean_height += t.origin.y;
		}
		mean_height /= slider_count;
		state.ResumeTiming();
	}
	state.counters["mean_height"] = mean_height;
	state.SetItemsProcessed(state.iterations() * slide_steps * slider_count);
}

void BM_BulletServer_KinematicSlide100(benchmark::State &state) {
	slide_on_server(state, true);
}
BENCHMARK(BM_BulletServer_KinematicSlide100)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_QuovenServer_KinematicSlide100(benchmark::State &state) {
	slide_on_server(state, false);
}
BENCHMARK(BM_QuovenServer_KinematicSlide100)->Unit(benchmark::kMillisecond)->Iterations(2);
QV_BENCH_RATIO("BM_BulletServer_KinematicSlide100", "BM_QuovenServer_KinematicSlide100");

} // namespace
