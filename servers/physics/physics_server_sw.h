#ifndef QV_PHYSICS_SERVER_SW_H
#define QV_PHYSICS_SERVER_SW_H

// PhysicsServerSW: the engine's own 3D physics, registered as "QuovenPhysics".
//
// STAND-IN until the 3D physics is built: a server whose steps do nothing and
// whose counts are 0. It keeps the shapes of the 3D shape resources as their
// type, last data and margin, refusing only what no 3D server could use
// (concave faces not in threes).

#include "core/templates/rid_owner.h"
#include "servers/physics_server.h"

class PhysicsServerSW : public PhysicsServer {
	QVCLASS(PhysicsServerSW, PhysicsServer);

	struct Shape : public RID_Data {
		ShapeType type = SHAPE_CUSTOM;
		Variant data; // as last set; nil until then
		real_t margin = 0; // 0 until set
	};
	RID_Owner<Shape> shape_owner;

public:
	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }

	RID shape_create(ShapeType p_shape) override;
	void shape_set_data(RID p_shape, const Variant &p_data) override;
	Variant shape_get_data(RID p_shape) const override;
	ShapeType shape_get_type(RID p_shape) const override;
	void shape_set_margin(RID p_shape, real_t p_margin) override;
	real_t shape_get_margin(RID p_shape) const override;
	void free(RID p_rid) override;
};

#endif // QV_PHYSICS_SERVER_SW_H
