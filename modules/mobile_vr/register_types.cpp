#include "modules/mobile_vr/register_types.h"

#include "core/object/class_db.h"
#include "modules/mobile_vr/mobile_vr_interface.h"
#include "servers/arvr_server.h"

void register_mobile_vr_types() {
	ClassDB::register_class<MobileVRInterface>();
	// Handed to the XR server uninitialised; the server keeps the only reference.
	ARVRServer *server = ARVRServer::get_singleton();
	if (server) {
		Ref<MobileVRInterface> mobile_vr;
		mobile_vr.instance();
		server->add_interface(mobile_vr);
	}
}
