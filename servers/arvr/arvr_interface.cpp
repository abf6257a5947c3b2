/*
 * Links an interface to the ARVR server and to scripts. The server, not the interface, holds which
 * interface is primary, so is_primary and set_is_primary both go through its singleton. An
 * interface must be initialized before it can be made primary. The two boolean properties run
 * these same setters.
 */
#include "servers/arvr/arvr_interface.h"

#include "core/object/class_db.h"
#include "servers/arvr_server.h"

StringName ARVRInterface::get_name() const {
	return "Unknown";
}

bool ARVRInterface::is_primary() {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, false);
	// Compares addresses, so a second interface of the same class does not count as primary, and
	// neither does this one while the server has none.
	return arvr_server->get_primary_interface().ptr() == this;
}

void ARVRInterface::set_is_primary(bool p_is_primary) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL(arvr_server);
	if (p_is_primary) {
		// Stops before the server is touched, so a refused request leaves the current primary
		// interface in place.
		ERR_FAIL_COND(!is_initialized());
		arvr_server->set_primary_interface(Ref<ARVRInterface>(this));
	} else {
		arvr_server->clear_primary_interface_if(this);
	}
}

void ARVRInterface::set_is_initialized(bool p_initialized) {
	// Acts only on a change of state: setting true twice calls initialize once if the first call
	// succeeded. Nothing is returned, so callers learn the outcome from is_initialized.
	if (p_initialized && !is_initialized()) {
		initialize();
	} else if (!p_initialized && is_initialized()) {
		uninitialize();
	}
}

void ARVRInterface::_bind_methods() {
	ClassDB::bind_method("get_name", &ARVRInterface::get_name);
	ClassDB::bind_method("get_capabilities", &ARVRInterface::get_capabilities);
	ClassDB::bind_method("is_primary", &ARVRInterface::is_primary);
	ClassDB::bind_method("set_is_primary", &ARVRInterface::set_is_primary);
	ClassDB::bind_method("is_initialized", &ARVRInterface::is_initialized);
	ClassDB::bind_method("set_is_initialized", &ARVRInterface::set_is_initialized);
	ClassDB::bind_method("initialize", &ARVRInterface::initialize);
	ClassDB::bind_method("uninitialize", &ARVRInterface::uninitialize);
	ClassDB::bind_method("get_tracking_status", &ARVRInterface::get_tracking_status);
	ClassDB::bind_method("get_render_targetsize", &ARVRInterface::get_render_targetsize);
	ClassDB::bind_method("is_stereo", &ARVRInterface::is_stereo);

	ADD_GROUP("Interface", "interface_");
	// The property names carry the group's prefix while the bound methods do not. The accessors
	// are given as strings and must match the names bound above.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "interface_is_primary"), "set_is_primary", "is_primary");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "interface_is_initialized"), "set_is_initialized", "is_initialized");

	ClassDB::bind_method("get_anchor_detection_is_enabled", &ARVRInterface::get_anchor_detection_is_enabled);
	ClassDB::bind_method("set_anchor_detection_is_enabled", &ARVRInterface::set_anchor_detection_is_enabled);
	ClassDB::bind_method("get_camera_feed_id", &ARVRInterface::get_camera_feed_id);

	ADD_GROUP("AR", "ar_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "ar_is_anchor_detection_enabled"), "set_anchor_detection_is_enabled", "get_anchor_detection_is_enabled");

	// Scripts refer to these by name, so renaming one breaks the scripts that use it.
	BIND_CONSTANT(ARVR_NONE);
	BIND_CONSTANT(ARVR_MONO);
	BIND_CONSTANT(ARVR_STEREO);
	BIND_CONSTANT(ARVR_AR);
	BIND_CONSTANT(ARVR_EXTERNAL);
	BIND_CONSTANT(EYE_MONO);
	BIND_CONSTANT(EYE_LEFT);
	BIND_CONSTANT(EYE_RIGHT);
	BIND_CONSTANT(ARVR_NORMAL_TRACKING);
	BIND_CONSTANT(ARVR_EXCESSIVE_MOTION);
	BIND_CONSTANT(ARVR_INSUFFICIENT_FEATURES);
	BIND_CONSTANT(ARVR_UNKNOWN_TRACKING);
	BIND_CONSTANT(ARVR_NOT_TRACKING);
}
