#ifndef QV_PHYSICS_SERVER_H
#define QV_PHYSICS_SERVER_H

// PhysicsServer: the 3D physics server interface, and PhysicsServerManager,
// the registry start-up picks the server from ("physics/3d/physics_engine").
//
// STAND-IN until the 3D physics server is built: only what the frame loop,
// start-up, shutdown and the performance monitors call, and the shapes the
// 3D shape resources own (a server without shapes refuses them). The
// server made last is the singleton until it is deleted. Main thread only.

#include "core/object/object.h"
#include "core/templates/rid.h"
#include "core/variant/variant.h"
#include "servers/physics_server_manager.h"

class PhysicsServer : public Object {
	QVCLASS(PhysicsServer, Object);

	static PhysicsServer *singleton;

public:
	enum ProcessInfo {
		INFO_ACTIVE_OBJECTS,
		INFO_COLLISION_PAIRS,
		INFO_ISLAND_COUNT
	};

	enum ShapeType {
		SHAPE_PLANE,
		SHAPE_RAY,
		SHAPE_SPHERE,
		SHAPE_BOX,
		SHAPE_CAPSULE,
		SHAPE_CYLINDER,
		SHAPE_CONVEX_POLYGON,
		SHAPE_CONCAVE_POLYGON,
		SHAPE_HEIGHTMAP,
		SHAPE_CUSTOM,
	};

	static PhysicsServer *get_singleton() { return singleton; }

	// A new shape of the type; an empty handle (reported) when the server
	// cannot make that type.
	virtual RID shape_create(ShapeType p_shape);
	virtual void shape_set_data(RID p_shape, const Variant &p_data);
	virtual Variant shape_get_data(RID p_shape) const;
	virtual ShapeType shape_get_type(RID p_shape) const;
	virtual void shape_set_margin(RID p_shape, real_t p_margin);
	virtual real_t shape_get_margin(RID p_shape) const;
	virtual void free(RID p_rid);

	// The two bodies no longer collide / collide again. The stand-in keeps
	// no bodies and ignores them.
	virtual void body_add_collision_exception(RID p_body, RID p_body_b) {}
	virtual void body_remove_collision_exception(RID p_body, RID p_body_b) {}

	virtual void init() = 0;
	// Advances the simulation by p_step seconds.
	virtual void step(float p_step) = 0;
	// Takes in what the scene changed since the last step.
	virtual void sync() = 0;
	// Runs the queries the scene asked for during the step.
	virtual void flush_queries() = 0;
	virtual void finish() = 0;
	// Whether the simulation runs (the scene tree stops it while paused).
	virtual void set_active(bool p_active) {}
	virtual int get_process_info(ProcessInfo p_info) = 0;

	PhysicsServer();
	~PhysicsServer() override;
};

class PhysicsServerManager : public PhysicsServerRegistry<PhysicsServer> {
public:
	// The setting that names the server to use ("DEFAULT": the default).
	static const char *const setting_property_name;

	// A new server of the highest-priority default; null (reported) without one.
	static PhysicsServer *new_default_server();
};

#endif // QV_PHYSICS_SERVER_H
