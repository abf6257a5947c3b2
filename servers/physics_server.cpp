#include "servers/physics_server.h"

PhysicsServer *PhysicsServer::singleton = nullptr;

PhysicsServer::PhysicsServer() {
	singleton = this;
}

PhysicsServer::~PhysicsServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

const char *const PhysicsServerManager::setting_property_name = "physics/3d/physics_engine";

PhysicsServer *PhysicsServerManager::new_default_server() {
	ERR_FAIL_COND_V(default_server_id == -1, NULL); // NULL, so the report reads "Returned: __null"
	return new_server(default_server_id);
}
