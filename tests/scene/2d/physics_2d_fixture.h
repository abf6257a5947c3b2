#ifndef QV_TEST_PHYSICS_2D_FIXTURE_H
#define QV_TEST_PHYSICS_2D_FIXTURE_H

// Physics2DFixture: the scene tree over the real 2D physics server, whose
// state the tests read back through its getters; physics frames are driven
// by hand (flush, tree pass, step), in the frame loop's order.

#include "scene/main/world_2d.h"
#include "scene/resources/primitive_shapes_2d.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "tests/scene/scene_fixture.h"

class Physics2DFixture : public SceneFixture {
protected:
	Physics2DServer *physics = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		physics = memnew(Physics2DServerSW);
		physics->init();
		// The root's world was made before the server: a fresh one has a space.
		root()->set_world_2d(Ref<World2D>(memnew(World2D)));
	}
	void TearDown() override {
		SceneFixture::TearDown();
		physics->finish();
		memdelete(physics);
	}
	void physics_frame(float p_step = 1.0f / 60) {
		tree->flush_transform_notifications();
		physics->sync();
		physics->flush_queries();
		tree->iteration(p_step);
		physics->end_sync();
		physics->step(p_step);
	}
	static Ref<RectangleShape2D> rect(const Vector2 &p_extents = Vector2(10, 10)) {
		Ref<RectangleShape2D> shape;
		shape.instance();
		shape->set_extents(p_extents);
		return shape;
	}
};

#endif // QV_TEST_PHYSICS_2D_FIXTURE_H
