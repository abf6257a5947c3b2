// The 2D physics beside Box2D 2.4.1 (libbox2d-dev) and Chipmunk 7
// (libchipmunk-dev, its spatial hash for the moving shapes): a step of a
// 20-row pyramid of 210 boxes and of a 1,000-box pile on a static ground,
// the pyramid until it sleeps (steps counted, and how far its top box sank),
// 2,000 circles poured into a box for 600 steps, 10,000 rays against 5,000
// static boxes, and the narrow phase's box-box and circle-box pair tests.
// One thread, steps of 1/60 s, 8 velocity iterations
// (Box2D: 3 position iterations; Chipmunk: 8 iterations). The worlds differ
// in units (pixels here, metres there) at the same proportions.

#include "bench/support/bench_ratio.h"

#include "core/config/project_settings.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <benchmark/benchmark.h>

#ifdef QV_HAVE_BOX2D
#include <box2d/box2d.h>
#endif
#ifdef QV_HAVE_CHIPMUNK
#include <chipmunk/chipmunk.h>
#endif

#include <vector>

namespace {

// Each engine gets the same scenes, rays and shape pairs. The scene builders pyramid, pile and
// pour return positions in metres with y up; the Box2D and Chipmunk rows use these as they are,
// while the server rows multiply by scale and negate y. Step benchmarks build a fresh world per
// iteration with the timer paused, then time only stepping calls in the loop that follows; ray and
// pair benchmarks set up once, before the timed loop. The Box2D and Chipmunk parts compile only
// when their macro is defined, and each closes with ratio rows that pair its benchmarks with the
// server's.
const float step = 1.0f / 60.0f;
// A unit box becomes 20 pixels wide and gravity of 10 becomes 200, so lengths and accelerations
// keep the same proportions.
const float scale = 20.0f; // pixels per metre

struct QvWorld {
	// Set only when this world had to create the singleton itself; the destructor deletes it in
	// that case and otherwise leaves the existing one alone.
	ProjectSettings *settings = nullptr;
	Physics2DServerSW *server;
	RID space, box_shape;
	// In the order of add calls: the ground is at index 0, and back() is the body added last.
	std::vector<RID> bodies;

	QvWorld() {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		server = memnew(Physics2DServerSW);
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
		// The space's own RID is passed where an area is expected, so the values hold for the
		// space as a whole. The vector (0, 1) points down because y grows downwards here.
		server->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY, 10.0 * scale);
		server->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
		// Matches Box2D, whose body definitions have no linear damping by default.
		server->area_set_param(space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, 0.0);
		box_shape = server->rectangle_shape_create();
		// Rectangle data are half extents: 10 x 10 pixels give a box 20 pixels, or one metre,
		// wide.
		server->shape_set_data(box_shape, Vector2(0.5f, 0.5f) * scale);
		const RID ground_shape = server->rectangle_shape_create();
		server->shape_set_data(ground_shape, Vector2(100, 1) * scale);
		// The slab is 2 m thick and its centre lies 1 m below the origin, so its top face is
		// exactly at y = 0, where the scene builders expect the ground.
		add(Physics2DServer::BODY_MODE_STATIC, ground_shape, Vector2(0, 1) * scale);
	}
	~QvWorld() {
		// The server is shut down and deleted before the settings, the reverse of the order in
		// which they were made.
		server->finish();
		memdelete(server);
		if (settings) {
			memdelete(settings);
		}
	}
	// Takes a position already in pixels with y down; callers convert from the builders' metres.
	// Returns the new body and also records it in bodies.
	RID add(Physics2DServer::BodyMode p_mode, RID p_shape, const Vector2 &p_pos) {
		const RID b = server->body_create();
		server->body_set_mode(b, p_mode);
		server->body_add_shape(b, p_shape);
		server->body_set_state(b, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, p_pos));
		// Joining the space comes last, so the body enters it with its mode, shape and position
		// already set.
		server->body_set_space(b, space);
		bodies.push_back(b);
		return b;
	}
	// One whole server frame. The sync and flush calls are part of what the benchmarks time, not
	// just the step.
	void tick() {
		server->sync();
		server->flush_queries();
		server->end_sync();
		server->step(step);
	}
};

// Box centres of a pyramid of p_rows rows standing on y = 0 (y up, metres).
std::vector<Vector2> pyramid(int p_rows) {
	std::vector<Vector2> out;
	for (int row = 0; row < p_rows; row++) {
		// Row 0 holds p_rows boxes and each row above one fewer, so 20 rows give 20 + 19 + ... + 1
		// = 210.
		const int count = p_rows - row;
		for (int i = 0; i < count; i++) {
			// Neighbours are 0.05 apart while rows touch exactly. As count drops by one, the row
			// starts 0.525 further right, half a pitch, so each box rests across two below. With
			// 20 rows the bottom one runs from x = -10.5 to 9.45 and the top box is at (-0.525,
			// 19.5).
			out.push_back(Vector2((i - count * 0.5f) * 1.05f, 0.5f + row * 1.0f));
		}
	}
	// The top box is the last element; the sleep benchmarks rely on this to find it.
	return out;
}

// A loose pile: p_count boxes in a grid above the ground.
std::vector<Vector2> pile(int p_count) {
	std::vector<Vector2> out;
	for (int i = 0; i < p_count; i++) {
		// Forty columns 1.2 apart leave gaps of 0.2 between unit boxes. For 1,000 boxes, x runs
		// from -24 to 22.8 and the 25 rows reach y = 29.8. The integer division i / 40 picks the
		// row.
		out.push_back(Vector2((i % 40) * 1.2f - 24.0f, 1.0f + (i / 40) * 1.2f));
	}
	return out;
}

// Runs p_steps timed steps on a new world per iteration, so each iteration starts from the same
// undisturbed scene. One extra step is taken before the timer resumes.
void run_qv(benchmark::State &state, const std::vector<Vector2> &p_boxes, int p_steps) {
	for (auto _ : state) {
		state.PauseTiming();
		QvWorld w;
		for (const Vector2 &p : p_boxes) {
			// Converts to the server's space: a box at height 19.5 m goes to y = -390.
			w.add(Physics2DServer::BODY_MODE_RIGID, w.box_shape, Vector2(p.x, -p.y) * scale);
		}
		w.tick(); // the first step pairs everything
		state.ResumeTiming();
		for (int i = 0; i < p_steps; i++) {
			w.tick();
		}
		state.PauseTiming();
		benchmark::DoNotOptimize(w.server->get_process_info(Physics2DServer::INFO_ACTIVE_OBJECTS));
		state.ResumeTiming();
	}
	// Items are steps, so the reported rate reads as steps per second.
	state.SetItemsProcessed(state.iterations() * p_steps);
}

// After the untimed step, 120 steps cover two simulated seconds.
void BM_Physics2D_PyramidStep(benchmark::State &state) {
	run_qv(state, pyramid(20), 120);
}
BENCHMARK(BM_Physics2D_PyramidStep)->Unit(benchmark::kMillisecond);

void BM_Physics2D_Pile1000Step(benchmark::State &state) {
	run_qv(state, pile(1000), 60);
}
BENCHMARK(BM_Physics2D_Pile1000Step)->Unit(benchmark::kMillisecond);

// Circle centres of a pour: p_count circles of radius 0.25 in rows above
// the ground, between walls at x = -12 and 12 (metres, y up).
std::vector<Vector2> pour(int p_count) {
	std::vector<Vector2> out;
	for (int i = 0; i < p_count; i++) {
		// Rows of 40 with a pitch of 0.55 leave 0.05 between circles. x runs from -10.75 to 10.7,
		// clear of the walls, and 2,000 circles make 50 rows up to y = 27.95, below the 40 m wall
		// tops.
		out.push_back(Vector2((i % 40) * 0.55f - 10.75f, 1.0f + (i / 40) * 0.55f));
	}
	return out;
}
// Ten simulated seconds.
const int pour_steps = 600;
// Ends the run if a pyramid never settles; a steps counter of 600 therefore usually means the cap
// was reached, not that everything slept.
const int sleep_step_cap = 600;

// Unlike run_qv, no step is taken before timing starts, so the first step counts too. The Box2D
// and Chipmunk pours do the same.
void BM_Physics2D_Pour2000(benchmark::State &state) {
	for (auto _ : state) {
		state.PauseTiming();
		QvWorld w;
		const RID wall = w.server->rectangle_shape_create();
		w.server->shape_set_data(wall, Vector2(0.5f, 20) * scale);
		// Half a metre of half width around x = -12.5 puts the inner face at -12; a half height of
		// 20 centred 20 m up makes the wall stand on the ground.
		w.add(Physics2DServer::BODY_MODE_STATIC, wall, Vector2(-12.5f, -20) * scale);
		w.add(Physics2DServer::BODY_MODE_STATIC, wall, Vector2(12.5f, -20) * scale);
		const RID ball = w.server->circle_shape_create();
		// Circle data is the radius: 5 pixels.
		w.server->shape_set_data(ball, 0.25f * scale);
		for (const Vector2 &p : pour(2000)) {
			w.add(Physics2DServer::BODY_MODE_RIGID, ball, Vector2(p.x, -p.y) * scale);
		}
		state.ResumeTiming();
		for (int i = 0; i < pour_steps; i++) {
			w.tick();
		}
	}
	state.SetItemsProcessed(state.iterations() * pour_steps);
}
BENCHMARK(BM_Physics2D_Pour2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The pyramid from its first step until every box sleeps (steps counted).
// How far the top box ends below where it started (negative: above).
void run_qv_until_asleep(benchmark::State &state, real_t p_allowed_penetration) {
	// Both outlive the loop because the counters are set after it; they report the last iteration
	// only.
	int steps = 0;
	float sink = 0;
	for (auto _ : state) {
		state.PauseTiming();
		QvWorld w;
		// A negative value means the server's default stays in place. Other values are in pixels.
		if (p_allowed_penetration >= 0) {
			w.server->space_set_param(w.space, Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, p_allowed_penetration);
		}
		for (const Vector2 &p : pyramid(20)) {
			w.add(Physics2DServer::BODY_MODE_RIGID, w.box_shape, Vector2(p.x, -p.y) * scale);
		}
		state.ResumeTiming();
		steps = 0;
		// The count of active objects is read only after a step, so at least one step is always
		// made.
		do {
			w.tick();
			steps++;
		} while (w.server->get_process_info(Physics2DServer::INFO_ACTIVE_OBJECTS) > 0 && steps < sleep_step_cap);
		state.PauseTiming();
		// The pyramid's top box was added last, so it is the last body.
		const Transform2D top = w.server->body_get_state(w.bodies.back(), Physics2DServer::BODY_STATE_TRANSFORM);
		// The start height is 19.5 m, which is y = -19.5 here. If the box ends at y = -389.4
		// pixels, that is -19.47 m, and the sum gives a sink of 0.03 m, shown as 3 cm.
		sink = top.get_origin().y / scale + pyramid(20).back().y; // y runs down here
		state.ResumeTiming();
	}
	state.counters["steps"] = steps;
	state.counters["top_sink_cm"] = sink * 100;
}
// With the default allowed penetration (0.3 units, 1.5 cm at 20 units a
// metre), and with Box2D's linear slop (0.5 cm) instead.
void BM_Physics2D_PyramidUntilAsleep(benchmark::State &state) {
	run_qv_until_asleep(state, -1);
}
BENCHMARK(BM_Physics2D_PyramidUntilAsleep)->Unit(benchmark::kMillisecond);

void BM_Physics2D_PyramidUntilAsleepBox2DSlop(benchmark::State &state) {
	// 0.005 m times 20 is 0.1 pixels.
	run_qv_until_asleep(state, 0.005f * scale);
}
BENCHMARK(BM_Physics2D_PyramidUntilAsleepBox2DSlop)->Unit(benchmark::kMillisecond);


// 5,000 static boxes in a grid; rays across it.
void BM_Physics2D_Rays(benchmark::State &state) {
	QvWorld w;
	for (int i = 0; i < 5000; i++) {
		// 100 columns and 50 rows with a pitch of 3 m: x from 0 to 297 and heights from 10 to 157
		// m. The world is built once, since rays do not change it.
		w.add(Physics2DServer::BODY_MODE_STATIC, w.box_shape, Vector2((i % 100) * 3.0f, -(10.0f + (i / 100) * 3.0f)) * scale);
	}
	w.tick();
	Physics2DDirectSpaceState *q = w.server->space_get_direct_state(w.space);
	for (auto _ : state) {
		int hits = 0;
		for (int r = 0; r < 10000; r++) {
			// 160 start heights from 9 to 160.05 m, so some rays start below the lowest row or
			// above the highest.
			const float y = 9.0f + (r % 160) * 0.95f;
			Physics2DDirectSpaceState::RayResult res;
			// Rays start left of the grid, climb 3 m and end at x = 30 to 79, so the columns
			// further right are never reached. With 160 heights and 50 end points the pattern
			// repeats every 800 rays.
			hits += q->intersect_ray(Vector2(-5, -y) * scale, Vector2(30 + (r % 50), -y - 3) * scale, res);
		}
		benchmark::DoNotOptimize(hits);
	}
	state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Physics2D_Rays)->Unit(benchmark::kMillisecond);

// Called by the solver with a contact's two points; it only counts the calls. p_count must point
// to an int.
void contact_sink(const Vector2 &p_a, const Vector2 &p_b, void *p_count) {
	(*static_cast<int *>(p_count))++;
}

void BM_NarrowPhase_BoxBox(benchmark::State &state) {
	RectangleShape2DSW a, b;
	a.set_data(Vector2(0.5f, 0.5f));
	b.set_data(Vector2(0.5f, 0.5f));
	int contacts = 0;
	for (auto _ : state) {
		for (int i = 0; i < 100; i++) {
			// The first box turns through 0 to 9.9 radians while the second keeps its angle and
			// slides up from 0 to 0.45. Up to an offset of 0.40 the centres are less than 1 apart,
			// so the boxes' inscribed circles overlap and 90 of the 100 pairs touch at whatever
			// angle.
			const Transform2D xa(0.1f * i, Vector2());
			const Transform2D xb(0.3f, Vector2(0.9f, 0.05f * (i % 10)));
			CollisionSolver2DSW::solve(&a, xa, Vector2(), &b, xb, Vector2(), contact_sink, &contacts);
		}
	}
	benchmark::DoNotOptimize(contacts);
	state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_NarrowPhase_BoxBox);

void BM_NarrowPhase_CircleBox(benchmark::State &state) {
	RectangleShape2DSW a;
	CircleShape2DSW b;
	a.set_data(Vector2(0.5f, 0.5f));
	b.set_data(0.5f);
	int contacts = 0;
	for (auto _ : state) {
		for (int i = 0; i < 100; i++) {
			const Transform2D xa(0.1f * i, Vector2());
			// The circle needs no angle. Its radius plus the box's half width is 1, so again only
			// the offset of 0.45 can leave a gap, depending on the box's angle.
			const Transform2D xb(0, Vector2(0.9f, 0.05f * (i % 10)));
			CollisionSolver2DSW::solve(&a, xa, Vector2(), &b, xb, Vector2(), contact_sink, &contacts);
		}
	}
	benchmark::DoNotOptimize(contacts);
	state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_NarrowPhase_CircleBox);

#ifdef QV_HAVE_BOX2D

// The Box2D counterpart of run_qv, with the same untimed first step; positions are used without
// conversion.
void run_b2(benchmark::State &state, const std::vector<Vector2> &p_boxes, int p_steps) {
	for (auto _ : state) {
		state.PauseTiming();
		b2World world(b2Vec2(0, -10));
		b2BodyDef ground_def;
		// Centre at -1 with a half height of 1 puts the ground's top face at y = 0.
		ground_def.position.Set(0, -1);
		b2Body *ground = world.CreateBody(&ground_def);
		b2PolygonShape ground_box;
		ground_box.SetAsBox(100, 1);
		ground->CreateFixture(&ground_box, 0);
		b2PolygonShape box;
		box.SetAsBox(0.5f, 0.5f);
		for (const Vector2 &p : p_boxes) {
			b2BodyDef def;
			def.type = b2_dynamicBody;
			def.position.Set(p.x, p.y);
			b2Body *body = world.CreateBody(&def);
			// CreateFixture clones the shape, so one local box serves all the bodies. Density 1
			// over one square metre gives a mass of 1.
			body->CreateFixture(&box, 1.0f);
		}
		world.Step(step, 8, 3);
		state.ResumeTiming();
		for (int i = 0; i < p_steps; i++) {
			world.Step(step, 8, 3);
		}
		state.PauseTiming();
		benchmark::DoNotOptimize(world.GetBodyCount());
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * p_steps);
}

void BM_Box2D_PyramidStep(benchmark::State &state) {
	run_b2(state, pyramid(20), 120);
}
BENCHMARK(BM_Box2D_PyramidStep)->Unit(benchmark::kMillisecond);

void BM_Box2D_Pile1000Step(benchmark::State &state) {
	run_b2(state, pile(1000), 60);
}
BENCHMARK(BM_Box2D_Pile1000Step)->Unit(benchmark::kMillisecond);

void BM_Box2D_Pour2000(benchmark::State &state) {
	for (auto _ : state) {
		state.PauseTiming();
		b2World world(b2Vec2(0, -10));
		b2BodyDef ground_def;
		b2Body *ground = world.CreateBody(&ground_def);
		b2PolygonShape ground_box;
		// Here the body stays at the origin and the shape carries the offset, so ground and walls
		// can hang on one static body.
		ground_box.SetAsBox(100, 1, b2Vec2(0, -1), 0);
		ground->CreateFixture(&ground_box, 0);
		b2PolygonShape wall;
		wall.SetAsBox(0.5f, 20, b2Vec2(-12.5f, 20), 0);
		ground->CreateFixture(&wall, 0);
		// Reshaping wall is fine because the first fixture already holds its own copy.
		wall.SetAsBox(0.5f, 20, b2Vec2(12.5f, 20), 0);
		ground->CreateFixture(&wall, 0);
		b2CircleShape ball;
		ball.m_radius = 0.25f;
		for (const Vector2 &p : pour(2000)) {
			b2BodyDef def;
			def.type = b2_dynamicBody;
			def.position.Set(p.x, p.y);
			world.CreateBody(&def)->CreateFixture(&ball, 1.0f);
		}
		state.ResumeTiming();
		for (int i = 0; i < pour_steps; i++) {
			world.Step(step, 8, 3);
		}
	}
	state.SetItemsProcessed(state.iterations() * pour_steps);
}
BENCHMARK(BM_Box2D_Pour2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Static bodies are skipped, so the ground cannot keep the answer false. Stops at the first awake
// box; a world without dynamic bodies counts as asleep.
bool b2_all_asleep(b2World &p_world) {
	for (b2Body *b = p_world.GetBodyList(); b; b = b->GetNext()) {
		if (b->GetType() == b2_dynamicBody && b->IsAwake()) {
			return false;
		}
	}
	return true;
}

void BM_Box2D_PyramidUntilAsleep(benchmark::State &state) {
	int steps = 0;
	float sink = 0;
	for (auto _ : state) {
		state.PauseTiming();
		b2World world(b2Vec2(0, -10));
		b2BodyDef ground_def;
		ground_def.position.Set(0, -1);
		b2PolygonShape ground_box;
		ground_box.SetAsBox(100, 1);
		world.CreateBody(&ground_def)->CreateFixture(&ground_box, 0);
		b2PolygonShape box;
		box.SetAsBox(0.5f, 0.5f);
		b2Body *top = nullptr;
		for (const Vector2 &p : pyramid(20)) {
			b2BodyDef def;
			def.type = b2_dynamicBody;
			def.position.Set(p.x, p.y);
			// Overwritten for each box, so after the loop it points to the last one, the top of
			// the pyramid.
			top = world.CreateBody(&def);
			top->CreateFixture(&box, 1.0f);
		}
		state.ResumeTiming();
		steps = 0;
		do {
			world.Step(step, 8, 3);
			// The sleep check in the loop condition runs inside the timed part.
			steps++;
		} while (!b2_all_asleep(world) && steps < sleep_step_cap);
		// y runs up here, so start minus end is positive when the box sank, the same sign as in
		// the server's row.
		sink = pyramid(20).back().y - top->GetPosition().y;
	}
	state.counters["steps"] = steps;
	state.counters["top_sink_cm"] = sink * 100;
}
BENCHMARK(BM_Box2D_PyramidUntilAsleep)->Unit(benchmark::kMillisecond);

// Records whether a ray hit anything. Its flag is never reset, so each ray needs a new object.
struct ClosestHit : public b2RayCastCallback {
	bool hit = false;
	float ReportFixture(b2Fixture *, const b2Vec2 &, const b2Vec2 &, float p_fraction) override {
		hit = true;
		// Returning the fraction clips the ray at this hit, so Box2D goes on looking only for
		// nearer ones. This makes it a closest-hit search, as in the other engines, not a stop at
		// the first fixture found.
		return p_fraction;
	}
};

void BM_Box2D_Rays(benchmark::State &state) {
	b2World world(b2Vec2(0, -10));
	b2PolygonShape box;
	box.SetAsBox(0.5f, 0.5f);
	for (int i = 0; i < 5000; i++) {
		b2BodyDef def;
		// The type is left at its default, static, as for the server's boxes.
		def.position.Set((i % 100) * 3.0f, 10.0f + (i / 100) * 3.0f);
		world.CreateBody(&def)->CreateFixture(&box, 0);
	}
	world.Step(step, 8, 3);
	for (auto _ : state) {
		int hits = 0;
		for (int r = 0; r < 10000; r++) {
			const float y = 9.0f + (r % 160) * 0.95f;
			ClosestHit cb;
			// The same end points as the server's rays, in metres and without the flip of y.
			world.RayCast(&cb, b2Vec2(-5, y), b2Vec2(30 + (r % 50), y + 3));
			hits += cb.hit;
		}
		benchmark::DoNotOptimize(hits);
	}
	state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Box2D_Rays)->Unit(benchmark::kMillisecond);

void BM_Box2D_NarrowPhase_BoxBox(benchmark::State &state) {
	b2PolygonShape a, b;
	a.SetAsBox(0.5f, 0.5f);
	b.SetAsBox(0.5f, 0.5f);
	int contacts = 0;
	for (auto _ : state) {
		for (int i = 0; i < 100; i++) {
			b2Manifold m;
			b2CollidePolygons(&m, &a, b2Transform(b2Vec2(0, 0), b2Rot(0.1f * i)), &b, b2Transform(b2Vec2(0.9f, 0.05f * (i % 10)), b2Rot(0.3f)));
			// pointCount is 0 for separated boxes and at most 2 otherwise.
			contacts += m.pointCount;
		}
	}
	benchmark::DoNotOptimize(contacts);
	state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Box2D_NarrowPhase_BoxBox);

void BM_Box2D_NarrowPhase_CircleBox(benchmark::State &state) {
	b2PolygonShape a;
	b2CircleShape b;
	a.SetAsBox(0.5f, 0.5f);
	b.m_radius = 0.5f;
	int contacts = 0;
	for (auto _ : state) {
		for (int i = 0; i < 100; i++) {
			b2Manifold m;
			b2CollidePolygonAndCircle(&m, &a, b2Transform(b2Vec2(0, 0), b2Rot(0.1f * i)), &b, b2Transform(b2Vec2(0.9f, 0.05f * (i % 10)), b2Rot(0)));
			contacts += m.pointCount;
		}
	}
	benchmark::DoNotOptimize(contacts);
	state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Box2D_NarrowPhase_CircleBox);

// Each row sets a server benchmark beside the Box2D one of the same scene, by name, so renaming a
// benchmark means changing its row as well.
QV_BENCH_RATIO("BM_Physics2D_PyramidStep", "BM_Box2D_PyramidStep");
QV_BENCH_RATIO("BM_Physics2D_Pile1000Step", "BM_Box2D_Pile1000Step");
QV_BENCH_RATIO("BM_Physics2D_Rays", "BM_Box2D_Rays");
QV_BENCH_RATIO("BM_Physics2D_Pour2000", "BM_Box2D_Pour2000");
QV_BENCH_RATIO("BM_Physics2D_PyramidUntilAsleep", "BM_Box2D_PyramidUntilAsleep");
QV_BENCH_RATIO("BM_NarrowPhase_BoxBox", "BM_Box2D_NarrowPhase_BoxBox");
QV_BENCH_RATIO("BM_NarrowPhase_CircleBox", "BM_Box2D_NarrowPhase_CircleBox");

#endif

#ifdef QV_HAVE_CHIPMUNK

// A Chipmunk space with the same ground, gravity and iterations.
struct CpWorld {
	cpSpace *space;
	// Only bodies made for this world; the space's built-in static body belongs to the space and
	// must not be put here, or the destructor would free it.
	std::vector<cpBody *> bodies;
	std::vector<cpShape *> shapes;

	CpWorld() {
		space = cpSpaceNew();
		cpSpaceSetGravity(space, cpv(0, -10));
		cpSpaceSetIterations(space, 8);
		// Cells are as wide as a box, so each box covers only a few of them.
		cpSpaceUseSpatialHash(space, 1.0, 10000);
		// The bounds are left, bottom, right, top: the same slab with its top face at y = 0.
		cpShape *ground = cpBoxShapeNew2(cpSpaceGetStaticBody(space), cpBBNew(-100, -2, 100, 0), 0);
		// Chipmunk shapes start with no friction, and a contact uses the product of both values,
		// here 0.36.
		cpShapeSetFriction(ground, 0.6);
		cpSpaceAddShape(space, ground);
		shapes.push_back(ground);
	}
	~CpWorld() {
		// Freeing the space does not free what was added to it. Shapes go first because they refer
		// to their bodies, and the space goes last because the removals need it.
		for (cpShape *s : shapes) {
			cpSpaceRemoveShape(space, s);
			cpShapeFree(s);
		}
		for (cpBody *b : bodies) {
			cpSpaceRemoveBody(space, b);
			cpBodyFree(b);
		}
		cpSpaceFree(space);
	}
	void add_box(const Vector2 &p_pos, bool p_static) {
		// Mass 1, as Box2D gets from its density; the moment for a unit box is (1 + 1) / 12, about
		// 0.167. Static bodies need neither.
		cpBody *body = p_static ? cpBodyNewStatic() : cpBodyNew(1.0, cpMomentForBox(1.0, 1.0, 1.0));
		// The position is set before the shape is added, so the shape is indexed at its final
		// place; static shapes are not moved in the index by later steps.
		cpBodySetPosition(body, cpv(p_pos.x, p_pos.y));
		cpSpaceAddBody(space, body);
		bodies.push_back(body);
		// Width and height are full sizes here, not half extents.
		cpShape *shape = cpBoxShapeNew(body, 1.0, 1.0, 0);
		cpShapeSetFriction(shape, 0.6);
		cpSpaceAddShape(space, shape);
		shapes.push_back(shape);
	}
};

void run_cp(benchmark::State &state, const std::vector<Vector2> &p_boxes, int p_steps) {
	for (auto _ : state) {
		state.PauseTiming();
		CpWorld w;
		for (const Vector2 &p : p_boxes) {
			w.add_box(p, false);
		}
		cpSpaceStep(w.space, step);
		state.ResumeTiming();
		for (int i = 0; i < p_steps; i++) {
			cpSpaceStep(w.space, step);
		}
	}
	state.SetItemsProcessed(state.iterations() * p_steps);
}

void BM_Chipmunk_PyramidStep(benchmark::State &state) {
	run_cp(state, pyramid(20), 120);
}
BENCHMARK(BM_Chipmunk_PyramidStep)->Unit(benchmark::kMillisecond);

void BM_Chipmunk_Pile1000Step(benchmark::State &state) {
	run_cp(state, pile(1000), 60);
}
BENCHMARK(BM_Chipmunk_Pile1000Step)->Unit(benchmark::kMillisecond);

void BM_Chipmunk_Pour2000(benchmark::State &state) {
	for (auto _ : state) {
		state.PauseTiming();
		CpWorld w;
		cpBody *ground = cpSpaceGetStaticBody(w.space);
		for (float x : { -12.5f, 12.5f }) {
			// For x = 12.5 the wall spans 12 to 13 and is 40 high, like the other engines' walls.
			cpShape *wall = cpBoxShapeNew2(ground, cpBBNew(x - 0.5f, 0, x + 0.5f, 40), 0);
			cpShapeSetFriction(wall, 0.6);
			cpSpaceAddShape(w.space, wall);
			w.shapes.push_back(wall);
		}
		for (const Vector2 &p : pour(2000)) {
			// A solid disc, inner radius 0: the moment is 0.25 squared over 2, or 0.03125.
			cpBody *body = cpBodyNew(1.0, cpMomentForCircle(1.0, 0, 0.25, cpvzero));
			cpBodySetPosition(body, cpv(p.x, p.y));
			cpSpaceAddBody(w.space, body);
			w.bodies.push_back(body);
			cpShape *shape = cpCircleShapeNew(body, 0.25, cpvzero);
			cpShapeSetFriction(shape, 0.6);
			cpSpaceAddShape(w.space, shape);
			w.shapes.push_back(shape);
		}
		state.ResumeTiming();
		for (int i = 0; i < pour_steps; i++) {
			cpSpaceStep(w.space, step);
		}
	}
	state.SetItemsProcessed(state.iterations() * pour_steps);
}
BENCHMARK(BM_Chipmunk_Pour2000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Chipmunk_PyramidUntilAsleep(benchmark::State &state) {
	int steps = 0;
	float sink = 0;
	for (auto _ : state) {
		state.PauseTiming();
		CpWorld w;
		// Chipmunk never puts bodies to sleep unless a threshold is set; without this line every
		// run would go on to the cap. Half a second is also Box2D's time to sleep.
		cpSpaceSetSleepTimeThreshold(w.space, 0.5);
		for (const Vector2 &p : pyramid(20)) {
			w.add_box(p, false);
		}
		state.ResumeTiming();
		steps = 0;
		bool asleep = false;
		while (!asleep && steps < sleep_step_cap) {
			cpSpaceStep(w.space, step);
			steps++;
			asleep = true;
			for (cpBody *b : w.bodies) {
				// One awake body makes the result false for the rest of the pass. The ground is
				// not in bodies, so only boxes are asked.
				asleep = asleep && cpBodyIsSleeping(b);
			}
		}
		sink = pyramid(20).back().y - cpBodyGetPosition(w.bodies.back()).y;
	}
	state.counters["steps"] = steps;
	state.counters["top_sink_cm"] = sink * 100;
}
BENCHMARK(BM_Chipmunk_PyramidUntilAsleep)->Unit(benchmark::kMillisecond);

void BM_Chipmunk_Rays(benchmark::State &state) {
	CpWorld w;
	for (int i = 0; i < 5000; i++) {
		w.add_box(Vector2((i % 100) * 3.0f, 10.0f + (i / 100) * 3.0f), true);
	}
	// No step is run in this benchmark, so the static index is refreshed explicitly before the
	// queries.
	cpSpaceReindexStatic(w.space);
	for (auto _ : state) {
		int hits = 0;
		for (int r = 0; r < 10000; r++) {
			const float y = 9.0f + (r % 160) * 0.95f;
			cpSegmentQueryInfo info;
			// Returns the nearest shape, or null for a miss; radius 0 makes the query a thin ray.
			hits += cpSpaceSegmentQueryFirst(w.space, cpv(-5, y), cpv(30 + (r % 50), y + 3), 0, CP_SHAPE_FILTER_ALL, &info) != nullptr;
		}
		benchmark::DoNotOptimize(hits);
	}
	state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Chipmunk_Rays)->Unit(benchmark::kMillisecond);

// Two free shapes placed by hand, collided directly.
void run_cp_pairs(benchmark::State &state, cpShape *p_a, cpShape *p_b) {
	int contacts = 0;
	for (auto _ : state) {
		for (int i = 0; i < 100; i++) {
			// The shapes belong to no space, so nothing else refreshes their cached world
			// positions; cpShapesCollide reads those, so both updates must come first.
			cpShapeUpdate(p_a, cpTransformRigid(cpv(0, 0), 0.1 * i));
			// The angle of 0.3 matters for a box but changes nothing for a circle centred on its
			// body.
			cpShapeUpdate(p_b, cpTransformRigid(cpv(0.9, 0.05 * (i % 10)), 0.3));
			contacts += cpShapesCollide(p_a, p_b).count;
		}
	}
	benchmark::DoNotOptimize(contacts);
	state.SetItemsProcessed(state.iterations() * 100);
}

void BM_Chipmunk_NarrowPhase_BoxBox(benchmark::State &state) {
	// The bodies exist because a shape needs one. Kinematic bodies need no mass, and their own
	// positions play no part, as run_cp_pairs passes the transforms itself.
	cpBody *body_a = cpBodyNewKinematic(), *body_b = cpBodyNewKinematic();
	cpShape *a = cpBoxShapeNew(body_a, 1.0, 1.0, 0), *b = cpBoxShapeNew(body_b, 1.0, 1.0, 0);
	run_cp_pairs(state, a, b);
	// run_cp_pairs only borrows the shapes, so they are freed here, before the bodies they refer
	// to.
	cpShapeFree(a);
	cpShapeFree(b);
	cpBodyFree(body_a);
	cpBodyFree(body_b);
}
BENCHMARK(BM_Chipmunk_NarrowPhase_BoxBox);

void BM_Chipmunk_NarrowPhase_CircleBox(benchmark::State &state) {
	cpBody *body_a = cpBodyNewKinematic(), *body_b = cpBodyNewKinematic();
	cpShape *a = cpBoxShapeNew(body_a, 1.0, 1.0, 0), *b = cpCircleShapeNew(body_b, 0.5, cpvzero);
	run_cp_pairs(state, a, b);
	cpShapeFree(a);
	cpShapeFree(b);
	cpBodyFree(body_a);
	cpBodyFree(body_b);
}
BENCHMARK(BM_Chipmunk_NarrowPhase_CircleBox);

QV_BENCH_RATIO("BM_Physics2D_PyramidStep", "BM_Chipmunk_PyramidStep");
QV_BENCH_RATIO("BM_Physics2D_Pile1000Step", "BM_Chipmunk_Pile1000Step");
QV_BENCH_RATIO("BM_Physics2D_Rays", "BM_Chipmunk_Rays");
QV_BENCH_RATIO("BM_Physics2D_Pour2000", "BM_Chipmunk_Pour2000");
QV_BENCH_RATIO("BM_Physics2D_PyramidUntilAsleep", "BM_Chipmunk_PyramidUntilAsleep");
QV_BENCH_RATIO("BM_NarrowPhase_BoxBox", "BM_Chipmunk_NarrowPhase_BoxBox");
QV_BENCH_RATIO("BM_NarrowPhase_CircleBox", "BM_Chipmunk_NarrowPhase_CircleBox");

#endif

} // namespace
