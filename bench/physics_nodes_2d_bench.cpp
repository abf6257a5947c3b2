// The kinematic body nodes beside Box2D 2.4.1 (libbox2d-dev): 1,000
// capsules sliding over a floor of 250 tiles for 600 steps of 1/60 s, one
// thread. Here the floor is a TileMap whose one tile has a square collision
// shape (a body per quadrant of 16 tiles); in Box2D one static body with a
// box fixture per tile. Here each capsule is a KinematicBody2D that falls under gravity
// and slides with move_and_slide (its motion tests and ray separation) in
// the scene tree over the built-in 2D physics; in Box2D each is a kinematic
// body steered the way such character controllers are written there: a ray
// cast down to the floor each step decides its velocity, then the world
// steps. The capsules do not meet each other in either world. The worlds
// differ in units (pixels here, metres there) at the same proportions.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"

#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/kinematic_body_2d.h"
#include "scene/main/viewport.h"
#include "scene/main/world_2d.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "scene/resources/texture_image.h"
#include "scene/tiles/tile_map.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <benchmark/benchmark.h>

#ifdef QV_HAVE_BOX2D
#include <box2d/box2d.h>
#endif

#include <vector>

namespace {

const float step = 1.0f / 60.0f;
const float scale = 20.0f; // pixels per metre
const int capsules = 1000;
const int steps = 600;
const int tiles = 250;
const float tile = 32; // pixels
const float radius = 6, height = 12; // the capsule's, pixels
const float gravity = 980; // pixels per second squared
const float speed = 60; // pixels per second along the floor

// The physics server before the scene: the root's world takes a space.
struct PhysicsScene {
	Physics2DServerSW *physics;
	BenchScene *scene;

	PhysicsScene() {
		physics = memnew(Physics2DServerSW);
		physics->init();
		scene = new BenchScene;
	}
	~PhysicsScene() {
		delete scene;
		physics->finish();
		memdelete(physics);
	}
};

void BM_KinematicBody2D_SlideCapsules(benchmark::State &state) {
	PhysicsScene ps;
	SceneTree *tree = ps.scene->tree;
	Viewport *root = tree->get_root();

	// The floor: tiles of one square collision shape (a tile draws and
	// collides only with a texture).
	Ref<Image> image;
	image.instance();
	image->create(int(tile), int(tile), false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create_from_image(image, 0);
	Ref<RectangleShape2D> tile_shape;
	tile_shape.instance();
	tile_shape->set_extents(Vector2(tile / 2, tile / 2));
	Ref<TileSet> tile_set;
	tile_set.instance();
	tile_set->create_tile(0);
	tile_set->tile_set_texture(0, texture);
	tile_set->tile_set_shape(0, 0, tile_shape);
	tile_set->tile_set_shape_offset(0, 0, Vector2(tile / 2, tile / 2));
	TileMap *floor = memnew(TileMap);
	floor->set_cell_size(Size2(tile, tile));
	floor->set_tileset(tile_set);
	for (int i = 0; i < tiles; i++) {
		floor->set_cell(i, 0, 0);
	}
	root->add_child(floor);

	Ref<CapsuleShape2D> capsule;
	capsule.instance();
	capsule->set_radius(radius);
	capsule->set_height(height);
	std::vector<KinematicBody2D *> bodies;
	std::vector<Vector2> velocities(capsules);
	for (int i = 0; i < capsules; i++) {
		KinematicBody2D *b = memnew(KinematicBody2D);
		b->set_collision_layer(2); // the floor's layer only is scanned
		CollisionShape2D *s = memnew(CollisionShape2D);
		s->set_shape(capsule);
		b->add_child(s);
		b->set_position(Vector2(8 + i * 7.5f, -radius - height / 2 - 4));
		root->add_child(b);
		bodies.push_back(b);
	}
	tree->iteration(step); // the nodes' physics step time from here on

	int64_t on_floor = 0;
	for (auto _ : state) {
		for (int s = 0; s < steps; s++) {
			Engine::get_singleton()->_set_in_physics_frame(true);
			for (int i = 0; i < capsules; i++) {
				velocities[i].x = speed;
				velocities[i].y += gravity * step;
				velocities[i] = bodies[i]->move_and_slide(velocities[i], Vector2(0, -1));
			}
			Engine::get_singleton()->_set_in_physics_frame(false);
			tree->flush_transform_notifications();
			ps.physics->sync();
			ps.physics->flush_queries();
			ps.physics->end_sync();
			ps.physics->step(step);
		}
	}
	for (KinematicBody2D *b : bodies) {
		on_floor += b->is_on_floor();
	}
	state.counters["on_floor"] = double(on_floor);
	state.counters["x_first"] = bodies[0]->get_position().x;
}
BENCHMARK(BM_KinematicBody2D_SlideCapsules)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_BOX2D
// Finds the nearest floor hit below a body.
struct FloorProbe : b2RayCastCallback {
	float fraction = 1;
	float ReportFixture(b2Fixture *p_fixture, const b2Vec2 &, const b2Vec2 &, float p_fraction) override {
		if (p_fixture->GetBody()->GetType() != b2_staticBody) {
			return -1; // other capsules are no floor
		}
		fraction = p_fraction;
		return p_fraction;
	}
};

void BM_Box2D_SlideKinematicCapsules(benchmark::State &state) {
	b2World world(b2Vec2(0, 0));
	b2BodyDef ground_def;
	b2Body *ground = world.CreateBody(&ground_def);
	for (int i = 0; i < tiles; i++) {
		b2PolygonShape box;
		box.SetAsBox(tile / 2 / scale, tile / 2 / scale, b2Vec2((i * tile + tile / 2) / scale, -tile / 2 / scale), 0);
		ground->CreateFixture(&box, 0);
	}
	// Capsules: a box and two circles, y up; the body's origin at its centre.
	const float r = radius / scale, half = height / 2 / scale;
	std::vector<b2Body *> bodies;
	std::vector<b2Vec2> velocities(capsules, b2Vec2(0, 0));
	for (int i = 0; i < capsules; i++) {
		b2BodyDef def;
		def.type = b2_kinematicBody;
		def.position.Set((8 + i * 7.5f) / scale, (radius + height / 2 + 4) / scale);
		b2Body *b = world.CreateBody(&def);
		b2PolygonShape box;
		box.SetAsBox(r, half);
		b->CreateFixture(&box, 1);
		for (float end : { -half, half }) {
			b2CircleShape c;
			c.m_radius = r;
			c.m_p.Set(0, end);
			b->CreateFixture(&c, 1);
		}
		bodies.push_back(b);
	}

	const float reach = r + half; // centre to the capsule's bottom
	int64_t on_floor = 0;
	for (auto _ : state) {
		for (int s = 0; s < steps; s++) {
			for (int i = 0; i < capsules; i++) {
				b2Body *b = bodies[i];
				const b2Vec2 p = b->GetPosition();
				const float probe = reach + 1;
				FloorProbe cb;
				world.RayCast(&cb, p, p - b2Vec2(0, probe));
				const float gap = cb.fraction * probe - reach; // to the floor
				b2Vec2 &v = velocities[i];
				v.x = speed / scale;
				v.y -= gravity / scale * step;
				if (cb.fraction < 1 && -v.y * step >= gap) {
					v.y = -gap / step; // land on the floor this step
				}
				b->SetLinearVelocity(v);
				if (cb.fraction < 1 && gap <= 0.001f) {
					v.y = 0;
				}
			}
			world.Step(step, 8, 3);
		}
	}
	for (b2Body *b : bodies) {
		FloorProbe cb;
		world.RayCast(&cb, b->GetPosition(), b->GetPosition() - b2Vec2(0, reach + 0.01f));
		on_floor += cb.fraction < 1;
	}
	state.counters["on_floor"] = double(on_floor);
	state.counters["x_first"] = bodies[0]->GetPosition().x * scale;
}
BENCHMARK(BM_Box2D_SlideKinematicCapsules)->Iterations(1)->Unit(benchmark::kMillisecond);

QV_BENCH_RATIO("BM_KinematicBody2D_SlideCapsules", "BM_Box2D_SlideKinematicCapsules");
#endif

} // namespace
