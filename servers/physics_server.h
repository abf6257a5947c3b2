#ifndef QV_PHYSICS_SERVER_H
#define QV_PHYSICS_SERVER_H

// PhysicsServer: the 3D physics server interface, and PhysicsServerManager,
// the registry start-up picks the server from ("physics/3d/physics_engine").
//
// STAND-IN until the 3D physics server is built: only what the frame loop,
// start-up, shutdown and the performance monitors call, the shapes the 3D
// shape resources own (a server without shapes refuses them) and the
// spaces the 3D worlds ask for. The
// server made last is the singleton until it is deleted. Main thread only.

#include "core/object/object.h"
#include "core/templates/rid.h"
#include "core/variant/variant.h"
#include "servers/physics_server_manager.h"

// The query object of a 3D space; the server owns it.
class PhysicsDirectSpaceState : public Object {
	QVCLASS(PhysicsDirectSpaceState, Object);
};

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

	enum AreaParameter {
		AREA_PARAM_GRAVITY,
		AREA_PARAM_GRAVITY_VECTOR,
		AREA_PARAM_GRAVITY_IS_POINT,
		AREA_PARAM_GRAVITY_DISTANCE_SCALE,
		AREA_PARAM_GRAVITY_POINT_ATTENUATION,
		AREA_PARAM_LINEAR_DAMP,
		AREA_PARAM_ANGULAR_DAMP,
		AREA_PARAM_PRIORITY
	};

	static PhysicsServer *get_singleton() { return singleton; }

	// Spaces. A server without spaces answers an empty handle and a null
	// query object, and ignores the rest (every 3D world asks for one, so
	// this is not an error).
	virtual RID space_create() { return RID(); }
	virtual void space_set_active(RID p_space, bool p_active) {}
	// On a space's handle: that space's default parameter.
	virtual void area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) {}
	virtual PhysicsDirectSpaceState *space_get_direct_state(RID p_space) { return nullptr; }

	// A new shape of the type; an empty handle (reported) when the server
	// cannot make that type.
	virtual RID shape_create(ShapeType p_shape);
	virtual void shape_set_data(RID p_shape, const Variant &p_data);
	virtual Variant shape_get_data(RID p_shape) const;
	virtual ShapeType shape_get_type(RID p_shape) const;
	virtual void shape_set_margin(RID p_shape, real_t p_margin);
	virtual real_t shape_get_margin(RID p_shape) const;
	virtual void free(RID p_rid);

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
