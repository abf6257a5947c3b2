#include "servers/physics_2d_server.h"

Physics2DServer *Physics2DServer::singleton = nullptr;

Physics2DServer::Physics2DServer() {
	singleton = this;
}

Physics2DServer::~Physics2DServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

const char *const Physics2DServerManager::setting_property_name = "physics/2d/physics_engine";

Physics2DServer *Physics2DServerManager::new_default_server() {
	ERR_FAIL_COND_V(default_server_id == -1, NULL); // NULL, so the report reads "Returned: __null"
	return new_server(default_server_id);
}
