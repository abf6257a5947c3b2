#include "servers/arvr_server.h"

#include "core/object/class_db.h"
#include "core/string/print_string.h"

ARVRServer *ARVRServer::singleton = nullptr;

ARVRServer::ARVRServer() {
	singleton = this;
}

ARVRServer::~ARVRServer() {
	primary_interface.unref();
	interfaces.resize(0);
	if (singleton == this) {
		singleton = nullptr;
	}
}

void ARVRServer::add_interface(const Ref<ARVRInterface> &p_interface) {
	ERR_FAIL_COND(p_interface.is_null());
	for (int i = 0; i < interfaces.size(); i++) {
		if (interfaces[i] == p_interface) {
			ERR_PRINT("Interface was already added");
			return;
		}
	}
	interfaces.push_back(p_interface);
	emit_signal("interface_added", p_interface->get_name());
}

Ref<ARVRInterface> ARVRServer::get_interface(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, interfaces.size(), Ref<ARVRInterface>());
	return interfaces[p_index];
}

void ARVRServer::set_primary_interface(const Ref<ARVRInterface> &p_primary_interface) {
	primary_interface = p_primary_interface;
	if (primary_interface.is_valid()) {
		print_verbose("ARVR: Primary interface set to: " + String(primary_interface->get_name()));
	}
}

void ARVRServer::clear_primary_interface_if(const ARVRInterface *p_interface) {
	if (primary_interface.is_valid() && primary_interface.ptr() == p_interface) {
		print_verbose("ARVR: Clearing primary interface");
		primary_interface.unref();
	}
}

void ARVRServer::_bind_methods() {
	ClassDB::bind_method("get_interface_count", &ARVRServer::get_interface_count);
	ClassDB::bind_method("get_interface", &ARVRServer::get_interface);
	ClassDB::bind_method("get_primary_interface", &ARVRServer::get_primary_interface);
	ClassDB::bind_method("set_primary_interface", &ARVRServer::set_primary_interface);
	ClassDB::bind_method("get_world_scale", &ARVRServer::get_world_scale);
	ClassDB::bind_method("set_world_scale", &ARVRServer::set_world_scale);
	ClassDB::bind_method("get_reference_frame", &ARVRServer::get_reference_frame);
	ADD_SIGNAL(MethodInfo("interface_added", PropertyInfo(Variant::STRING, "interface_name")));
}
