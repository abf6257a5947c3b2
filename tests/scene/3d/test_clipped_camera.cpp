// ClippedCamera against the built-in 3D physics space: a static wall
// between the parent and the camera pulls the rendered view forward, and
// the mask, the body switch and the exceptions let the sweep pass; the
// early stops keep the last offset; the process mode switch; mask bits
// outside the mask.

#include "scene/3d/clipped_camera.h"
#include "scene/main/viewport.h"
#include "servers/physics/physics_server_sw.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class ClippedCameraTest : public SpatialFixture {
protected:
	PhysicsServer *physics = nullptr;
	Viewport *vp = nullptr;
	Spatial *pivot = nullptr;
	ClippedCamera *camera = nullptr;
	RID wall_shape, wall;

	void SetUp() override {
		SpatialFixture::SetUp();
		physics = memnew(PhysicsServerSW);
		physics->init();
		vp = memnew(Viewport);
		vp->set_size(Size2(200, 100));
		Ref<World> w;
		w.instance(); // made after the server: it has a space
		vp->set_world(w);
		root()->add_child(vp);
		pivot = spatial(vp, "pivot");
		camera = memnew(ClippedCamera);
		camera->set_perspective(60, 0.1f, 100);
		camera->set_transform(Transform(Basis(), Vector3(0, 0, 10))); // looking at the pivot
		pivot->add_child(camera);
		// A thin wall across the line, halfway.
		wall_shape = physics->shape_create(PhysicsServer::SHAPE_BOX);
		physics->shape_set_data(wall_shape, Vector3(5, 5, 0.05f));
		wall = physics->body_create(PhysicsServer::BODY_MODE_STATIC);
		physics->body_add_shape(wall, wall_shape);
		physics->body_set_state(wall, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, 0, 5)));
		physics->body_set_space(wall, w->get_space());
	}
	void TearDown() override {
		memdelete(vp);
		physics->free(wall);
		physics->free(wall_shape);
		SpatialFixture::TearDown();
		physics->finish();
		memdelete(physics);
	}
	void step() { camera->notification(Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS); }
};

} // namespace

TEST_F(ClippedCameraTest, AWallPullsTheViewForwardUnlessTheSweepMayPassIt) {
	step();
	// Swept from the pivot, the eye stops at the wall face on the pivot side
	// (z = 4.95), within the sweep's halving steps.
	EXPECT_NEAR(camera->get_clip_offset(), 5.05f, 0.06f);
	EXPECT_EQ(camera->get_global_transform().origin, Vector3(0, 0, 10));
	EXPECT_NEAR(camera->get_camera_transform().origin.z, 10 - camera->get_clip_offset(), 1e-5);

	struct Case {
		const char *what;
		std::function<void()> set, undo;
	};
	const Case passes[] = {
		{ "mask", [&] { camera->set_collision_mask_bit(0, false); camera->set_collision_mask_bit(1, true); }, [&] { camera->set_collision_mask(1); } },
		{ "no bodies", [&] { camera->set_clip_to_bodies(false); }, [&] { camera->set_clip_to_bodies(true); } },
		{ "exception", [&] { camera->add_exception_rid(wall); }, [&] { camera->remove_exception_rid(wall); } },
	};
	for (const Case &c : passes) {
		SCOPED_TRACE(c.what);
		c.set();
		step();
		EXPECT_NEAR(camera->get_clip_offset(), 0, 1e-4);
		c.undo();
		step();
		EXPECT_NEAR(camera->get_clip_offset(), 5.05f, 0.06f);
	}
	EXPECT_EQ(camera->get_collision_mask(), 1u);

	// Past the parent's plane, or taken from its parent: the last offset stays.
	const real_t last = camera->get_clip_offset();
	camera->set_transform(Transform(Basis(), Vector3(0, 0, -3)));
	step();
	EXPECT_EQ(camera->get_clip_offset(), last);
	pivot->remove_child(camera);
	vp->add_child(camera);
	step();
	EXPECT_EQ(camera->get_clip_offset(), last);
	// The offsets ride on top of the clip, not in the sweep.
	camera->set_h_offset(1);
	EXPECT_NEAR(camera->get_camera_transform().origin.x, 1, 1e-5);
}

// Points on screen follow the pulled-in view: a camera asked before the
// clip agrees afterwards with a plain camera standing where the view went.
TEST_F(ClippedCameraTest, UnprojectionFollowsTheClippedView) {
	const Vector3 point(1, 0.5f, 0);
	const Vector2 unclipped = camera->unproject_position(point);
	step();
	ASSERT_GT(camera->get_clip_offset(), 4.0f);
	Camera *plain = memnew(Camera);
	plain->set_perspective(60, 0.1f, 100);
	vp->add_child(plain);
	plain->set_global_transform(camera->get_camera_transform());
	const Vector2 clipped = plain->unproject_position(point);
	EXPECT_NE(clipped, unclipped);
	EXPECT_EQ(camera->unproject_position(point), clipped);
}

TEST_F(ClippedCameraTest, ExceptionsTakeOnlyCollisionObjectsAndTheModeSwitchesProcessing) {
	errors.clear();
	camera->add_exception(pivot); // not a collision object: ignored
	camera->add_exception(nullptr);
	EXPECT_EQ(errors.last(), "Parameter \"p_object\" is null.");
	camera->remove_exception(nullptr);
	EXPECT_EQ(errors.count(), 2u);
	step();
	EXPECT_GT(camera->get_clip_offset(), 4.0f);

	// Between a step and the next sync the space cannot be asked: the
	// clipping step reports it from the notification it runs in.
	physics->step(1.0f / 60);
	errors.clear();
	camera->notification(Node::NOTIFICATION_INTERNAL_PROCESS);
	EXPECT_TRUE(errors.has_from("_notification", "Condition \"!dspace\" is true.")) << errors.last();
	physics->flush_queries();

	EXPECT_TRUE(camera->is_physics_processing_internal());
	EXPECT_FALSE(camera->is_processing_internal());
	camera->set_process_mode(ClippedCamera::CLIP_PROCESS_IDLE);
	EXPECT_FALSE(camera->is_physics_processing_internal());
	EXPECT_TRUE(camera->is_processing_internal());
	camera->set_process_mode(ClippedCamera::CLIP_PROCESS_PHYSICS);
	EXPECT_TRUE(camera->is_physics_processing_internal());
	EXPECT_FALSE(camera->is_processing_internal());
	// A mode without a name is kept and clips in neither frame.
	errors.clear();
	camera->set_process_mode(7);
	EXPECT_EQ(camera->get_process_mode(), 7);
	EXPECT_FALSE(camera->is_physics_processing_internal());
	EXPECT_FALSE(camera->is_processing_internal());
	EXPECT_EQ(errors.count(), 0u);

	// A bit outside 0..31 names no bit of the mask: nothing changes and it
	// reads false (a shift by it would land on another bit).
	camera->set_collision_mask(0x80000001u);
	for (int bit : { 32, 33, -1 }) {
		SCOPED_TRACE(bit);
		errors.clear();
		camera->set_collision_mask_bit(bit, false);
		camera->set_collision_mask_bit(bit, true);
		EXPECT_EQ(camera->get_collision_mask(), 0x80000001u);
		EXPECT_FALSE(camera->get_collision_mask_bit(bit));
		EXPECT_EQ(errors.count(), 3u);
	}
}

} // namespace QV_TEST_UNIT
