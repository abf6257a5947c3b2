#ifndef QV_PHYSICS_2D_SERVER_SW_H
#define QV_PHYSICS_2D_SERVER_SW_H

// Physics2DServerSW: the engine's own 2D physics, registered as "QuovenPhysics".
//
// STAND-IN until the 2D physics is built: a server with nothing in it, whose
// steps do nothing and whose counts are 0.

#include "servers/physics_2d_server.h"

class Physics2DServerSW : public Physics2DServer {
	QVCLASS(Physics2DServerSW, Physics2DServer);

public:
	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void end_sync() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }
};

#endif // QV_PHYSICS_2D_SERVER_SW_H
