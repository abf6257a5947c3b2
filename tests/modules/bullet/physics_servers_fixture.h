#ifndef QV_TEST_PHYSICS_SERVERS_FIXTURE_H
#define QV_TEST_PHYSICS_SERVERS_FIXTURE_H

// ServerWorld3D: one space on either 3D server, named as the registry
// names them ("QuovenPhysics", "Bullet"), driven the way the frame loop
// drives it, with helpers that build shapes and bodies through the server
// interface. The same scene code then runs on both servers.

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "modules/bullet/bullet_physics_server.h"
#include "servers/physics/physics_server_sw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ServerWorld3D {
public:
	ProjectSettings *settings = nullptr; // owned when made here
	PhysicsServer *server = nullptr;
	RID space;

	explicit ServerWorld3D(const std::string &p_server) {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		if (p_server == "Bullet") {
			server = memnew(BulletPhysicsServer);
		} else {
			server = memnew(PhysicsServerSW);
		}
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
	}

	~ServerWorld3D() {
		for (auto it = made.rbegin(); it != made.rend(); ++it) {
			server->free(*it);
		}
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
	// The direct space state, inside the window in which the built-in
	// server hands it out (it closes at the next step).
	PhysicsDirectSpaceState *space_state() {
		server->sync();
		server->flush_queries();
		return server->space_get_direct_state(space);
	}
	void run(int p_ticks) {
		for (int i = 0; i < p_ticks; i++) {
			tick();
		}
	}

	RID shape(PhysicsServer::ShapeType p_type, const Variant &p_data) {
		const RID s = server->shape_create(p_type);
		server->shape_set_data(s, p_data);
		made.push_back(s);
		return s;
	}
	RID box_shape(const Vector3 &p_half_extents) { return shape(PhysicsServer::SHAPE_BOX, p_half_extents); }
	RID sphere_shape(real_t p_radius) { return shape(PhysicsServer::SHAPE_SPHERE, p_radius); }

	RID body(PhysicsServer::BodyMode p_mode, RID p_shape, const Vector3 &p_position) {
		const RID b = server->body_create(p_mode);
		server->body_add_shape(b, p_shape);
		server->body_set_state(b, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), p_position));
		server->body_set_space(b, space);
		made.push_back(b);
		return b;
	}
	// A static floor: the plane y = 0.
	RID floor() {
		return body(PhysicsServer::BODY_MODE_STATIC, shape(PhysicsServer::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0)), Vector3());
	}
	RID area(RID p_shape, const Vector3 &p_position) {
		const RID a = server->area_create();
		server->area_add_shape(a, p_shape);
		server->area_set_transform(a, Transform(Basis(), p_position));
		server->area_set_space(a, space);
		made.push_back(a);
		return a;
	}
	// Freed with the world, before what was made earlier.
	void own(const RID &p_rid) { made.push_back(p_rid); }

	Vector3 pos(RID p_body) { return Transform(server->body_get_state(p_body, PhysicsServer::BODY_STATE_TRANSFORM)).origin; }
	Vector3 velocity(RID p_body) { return server->body_get_state(p_body, PhysicsServer::BODY_STATE_LINEAR_VELOCITY); }

private:
	std::vector<RID> made; // in creation order; freed last first
};

// Records the monitor events an area sends: status, other object, its
// instance id and the two shape indices.
class MonitorRecorder3D : public Object {
	QVCLASS(MonitorRecorder3D, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("event", &MonitorRecorder3D::event);
	}

public:
	struct Event {
		int status;
		RID rid;
		int64_t instance_id;
		int other_shape;
		int own_shape;
	};
	std::vector<Event> events;
	void event(int p_status, RID p_rid, int64_t p_instance_id, int p_other_shape, int p_area_shape) {
		events.push_back({ p_status, p_rid, p_instance_id, p_other_shape, p_area_shape });
	}
};

#endif // QV_TEST_PHYSICS_SERVERS_FIXTURE_H
