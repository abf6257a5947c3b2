#ifndef QV_TEST_PHYSICS_3D_FIXTURE_H
#define QV_TEST_PHYSICS_3D_FIXTURE_H

// Physics3DFixture: the scene tree over the real built-in 3D physics
// server, whose state the tests read back through its getters; physics
// frames are driven by hand in the frame loop's order (transform flush,
// sync, query flush, tree pass, step). BareCollisionObject is a collision
// object over a static server body, for tests of the common base alone.

#include "scene/physics_3d/collision_object.h"
#include "scene/resources/primitive_shapes_3d.h"
#include "scene/resources/world.h"
#include "servers/physics/physics_server_sw.h"
#include "tests/scene/scene_fixture.h"

class BareCollisionObject : public CollisionObject {
	QVCLASS(BareCollisionObject, CollisionObject);

protected:
	static void _bind_methods() {}

public:
	explicit BareCollisionObject(bool p_area = false) :
			CollisionObject(p_area ? PhysicsServer::get_singleton()->area_create() : PhysicsServer::get_singleton()->body_create(PhysicsServer::BODY_MODE_STATIC), p_area) {}
	static void ensure_registered() {
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<BareCollisionObject>();
		}
	}
};

class Physics3DFixture : public SceneFixture {
protected:
	PhysicsServer *physics = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		BareCollisionObject::ensure_registered();
		physics = memnew(PhysicsServerSW);
		physics->init();
		// The root's world was made before the server: a fresh one has a space.
		root()->set_world(Ref<World>(memnew(World)));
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
		physics->step(p_step);
	}
	static Ref<BoxShape> box_shape(const Vector3 &p_extents = Vector3(1, 1, 1)) {
		Ref<BoxShape> shape;
		shape.instance();
		shape->set_extents(p_extents);
		return shape;
	}
};

#endif // QV_TEST_PHYSICS_3D_FIXTURE_H
