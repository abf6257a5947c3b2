#ifndef QV_TEST_PHYSICS_2D_FIXTURE_H
#define QV_TEST_PHYSICS_2D_FIXTURE_H

// PhysicsWorld: the built-in 2D server in one of the three thread models
// (0 alone, 1 behind the proxy on this thread, 2 behind the proxy with its
// own thread), driven the way the frame loop drives it, with helpers that
// build boxes, floors and circles through the server interface. The server
// frees nothing it still holds when it goes, so the world frees what it
// made and what a test hands it with keep(), newest first; a test frees
// one earlier through free().

#include "core/config/project_settings.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d/physics_2d_server_wrap_mt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

class PhysicsWorld {
public:
	ProjectSettings *settings = nullptr; // owned when made here
	Physics2DServer *server = nullptr; // the singleton callers use
	RID space;
	int thread_model;
	std::vector<RID> made; // freed newest first when the world goes
	std::mutex made_lock; // worker threads build bodies too

	explicit PhysicsWorld(int p_thread_model) :
			thread_model(p_thread_model) {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		Physics2DServer *sw = memnew(Physics2DServerSW);
		server = p_thread_model == 0 ? sw : memnew(Physics2DServerWrapMT(sw, p_thread_model == 2));
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
		// Gravity down the screen (+y), as 2D scenes set it.
		server->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY, 98.0);
		server->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
	}

	~PhysicsWorld() {
		for (size_t i = made.size(); i > 0; i--) {
			server->free(made[i - 1]);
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
		server->end_sync();
		server->step(p_delta);
	}
	// Getters through the proxy wait for the queued step, so results are
	// read right after (a sync here would wait for a step never queued).
	void run(int p_ticks) {
		for (int i = 0; i < p_ticks; i++) {
			tick();
		}
	}

	RID keep(RID p_rid) {
		std::lock_guard<std::mutex> hold(made_lock);
		made.push_back(p_rid);
		return p_rid;
	}
	void free(RID p_rid) {
		{
			std::lock_guard<std::mutex> hold(made_lock);
			made.erase(std::remove(made.begin(), made.end(), p_rid), made.end());
		}
		server->free(p_rid);
	}

	RID shape(Physics2DServer::ShapeType p_type, const Variant &p_data) {
		RID s;
		switch (p_type) {
			case Physics2DServer::SHAPE_LINE:
				s = server->line_shape_create();
				break;
			case Physics2DServer::SHAPE_RAY:
				s = server->ray_shape_create();
				break;
			case Physics2DServer::SHAPE_SEGMENT:
				s = server->segment_shape_create();
				break;
			case Physics2DServer::SHAPE_CIRCLE:
				s = server->circle_shape_create();
				break;
			case Physics2DServer::SHAPE_RECTANGLE:
				s = server->rectangle_shape_create();
				break;
			case Physics2DServer::SHAPE_CAPSULE:
				s = server->capsule_shape_create();
				break;
			case Physics2DServer::SHAPE_CONVEX_POLYGON:
				s = server->convex_polygon_shape_create();
				break;
			default:
				s = server->concave_polygon_shape_create();
				break;
		}
		server->shape_set_data(s, p_data);
		return keep(s);
	}

	RID body(Physics2DServer::BodyMode p_mode, RID p_shape, const Vector2 &p_pos, real_t p_rotation = 0) {
		RID b = server->body_create();
		server->body_set_mode(b, p_mode);
		server->body_add_shape(b, p_shape);
		server->body_set_state(b, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(p_rotation, p_pos));
		server->body_set_space(b, space);
		return keep(b);
	}

	// A static floor whose top is at p_y.
	RID floor(real_t p_y, real_t p_half_width = 1000) {
		const RID s = shape(Physics2DServer::SHAPE_RECTANGLE, Vector2(p_half_width, 10));
		return body(Physics2DServer::BODY_MODE_STATIC, s, Vector2(0, p_y + 10));
	}

	Transform2D xform(RID p_body) { return server->body_get_state(p_body, Physics2DServer::BODY_STATE_TRANSFORM); }
	Vector2 pos(RID p_body) { return xform(p_body).get_origin(); }
};

#endif // QV_TEST_PHYSICS_2D_FIXTURE_H
