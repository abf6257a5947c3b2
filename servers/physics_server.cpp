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

RID PhysicsServer::shape_create(ShapeType p_shape) {
	ERR_FAIL_V_MSG(RID(), "This physics server has no shapes.");
}

void PhysicsServer::shape_set_data(RID p_shape, const Variant &p_data) {
	ERR_FAIL_MSG("This physics server has no shapes.");
}

Variant PhysicsServer::shape_get_data(RID p_shape) const {
	ERR_FAIL_V_MSG(Variant(), "This physics server has no shapes.");
}

PhysicsServer::ShapeType PhysicsServer::shape_get_type(RID p_shape) const {
	ERR_FAIL_V_MSG(SHAPE_CUSTOM, "This physics server has no shapes.");
}

void PhysicsServer::shape_set_margin(RID p_shape, real_t p_margin) {
	ERR_FAIL_MSG("This physics server has no shapes.");
}

real_t PhysicsServer::shape_get_margin(RID p_shape) const {
	ERR_FAIL_V_MSG(0, "This physics server has no shapes.");
}

void PhysicsServer::free(RID p_rid) {
	ERR_FAIL_MSG("This physics server has no shapes.");
}

const char *const PhysicsServerManager::setting_property_name = "physics/3d/physics_engine";

PhysicsServer *PhysicsServerManager::new_default_server() {
	ERR_FAIL_COND_V(default_server_id == -1, NULL); // NULL, so the report reads "Returned: __null"
	return new_server(default_server_id);
}
