#ifndef QV_PHYSICS_2D_SERVER_H
#define QV_PHYSICS_2D_SERVER_H

// Physics2DServer: the 2D physics server interface, and Physics2DServerManager,
// the registry start-up picks the server from ("physics/2d/physics_engine").
//
// STAND-IN until the 2D physics server is built: only what the frame loop,
// start-up, shutdown and the performance monitors call. The server made
// last is the singleton until it is deleted. Main thread only.

#include "core/object/object.h"
#include "servers/physics_server_manager.h"

class Physics2DServer : public Object {
	QVCLASS(Physics2DServer, Object);

	static Physics2DServer *singleton;

public:
	enum ProcessInfo {
		INFO_ACTIVE_OBJECTS,
		INFO_COLLISION_PAIRS,
		INFO_ISLAND_COUNT
	};

	static Physics2DServer *get_singleton() { return singleton; }

	virtual void init() = 0;
	// Advances the simulation by p_step seconds.
	virtual void step(float p_step) = 0;
	// Takes in what the scene changed since the last step.
	virtual void sync() = 0;
	// Runs the queries the scene asked for during the step.
	virtual void flush_queries() = 0;
	// Ends the scene's access to the spaces before the step.
	virtual void end_sync() = 0;
	virtual void finish() = 0;
	// Whether the simulation runs (the scene tree stops it while paused).
	virtual void set_active(bool p_active) {}
	virtual int get_process_info(ProcessInfo p_info) = 0;

	Physics2DServer();
	~Physics2DServer() override;
};

class Physics2DServerManager : public PhysicsServerRegistry<Physics2DServer> {
public:
	// The setting that names the server to use ("DEFAULT": the default).
	static const char *const setting_property_name;

	// A new server of the highest-priority default; null (reported) without one.
	static Physics2DServer *new_default_server();
};

#endif // QV_PHYSICS_2D_SERVER_H
