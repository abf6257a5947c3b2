#ifndef QV_PHYSICS_SERVER_SW_H
#define QV_PHYSICS_SERVER_SW_H

// PhysicsServerSW: the engine's own 3D physics, registered as "QuovenPhysics".
//
// STAND-IN until the 3D physics is built: a server with nothing in it, whose
// steps do nothing and whose counts are 0.

#include "servers/physics_server.h"

class PhysicsServerSW : public PhysicsServer {
	QVCLASS(PhysicsServerSW, PhysicsServer);

public:
	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }
};

#endif // QV_PHYSICS_SERVER_SW_H
