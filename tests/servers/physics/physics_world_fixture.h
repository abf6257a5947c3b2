#ifndef QV_TEST_PHYSICS_WORLD_FIXTURE_H
#define QV_TEST_PHYSICS_WORLD_FIXTURE_H

// PhysicsWorld3D: the built-in 3D server driven the way the frame loop
// drives it, with helpers that build planes, boxes and spheres through the
// server interface.

#include "core/config/project_settings.h"
#include "servers/physics/physics_server_sw.h"

#include <gtest/gtest.h>

#include <cmath>

class PhysicsWorld3D {
public:
	ProjectSettings *settings = nullptr; // owned when made here
	PhysicsServer *server = nullptr; // the one callers use
	RID space;

	PhysicsWorld3D() {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		server = memnew(PhysicsServerSW);
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
	}

	~PhysicsWorld3D() {
		server->free(space);
		server->finish();
		memdelete(server);
		if (settings) {
			memdelete(settings);
		}
	}

	// One physics tick as the frame loop runs it.
	void tick(float p_delta = 1.0f / 60.0f) {
		server->sync();
		server->flush_queries();
		server->step(p_delta);
	}
	void run(int p_ticks) {
		for (int i = 0; i < p_ticks; i++) {
			tick();
		}
	}
	// Opens the window in which direct states are handed out (the thread
	// model 2 proxy lends the server to this thread until the next step).
	void open_window() {
		server->sync();
		server->flush_queries();
	}

	RID shape(PhysicsServer::ShapeType p_type, const Variant &p_data) {
		const RID s = server->shape_create(p_type);
		server->shape_set_data(s, p_data);
		return s;
	}

	RID body(PhysicsServer::BodyMode p_mode, RID p_shape, const Transform &p_transform) {
		const RID b = server->body_create(p_mode);
		server->body_add_shape(b, p_shape);
		server->body_set_state(b, PhysicsServer::BODY_STATE_TRANSFORM, p_transform);
		server->body_set_space(b, space);
		return b;
	}
	RID body_at(PhysicsServer::BodyMode p_mode, RID p_shape, const Vector3 &p_position) {
		return body(p_mode, p_shape, Transform(Basis(), p_position));
	}

	// A static floor: the plane y = p_height.
	RID floor(real_t p_height = 0) {
		return body_at(PhysicsServer::BODY_MODE_STATIC, shape(PhysicsServer::SHAPE_PLANE, Plane(Vector3(0, 1, 0), p_height)), Vector3());
	}
	RID box_shape(const Vector3 &p_half_extents) { return shape(PhysicsServer::SHAPE_BOX, p_half_extents); }
	RID sphere_shape(real_t p_radius) { return shape(PhysicsServer::SHAPE_SPHERE, p_radius); }

	Transform xform(RID p_body) { return server->body_get_state(p_body, PhysicsServer::BODY_STATE_TRANSFORM); }
	Vector3 pos(RID p_body) { return xform(p_body).origin; }
	Vector3 velocity(RID p_body) { return server->body_get_state(p_body, PhysicsServer::BODY_STATE_LINEAR_VELOCITY); }
	bool sleeping(RID p_body) { return server->body_get_state(p_body, PhysicsServer::BODY_STATE_SLEEPING); }
};

inline bool finite_vector3_test(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

#endif // QV_TEST_PHYSICS_WORLD_FIXTURE_H
