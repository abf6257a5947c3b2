/*
 * Registers with ClassDB the interface calls and enum constants that scripts can use by name; the
 * per-eye drawing calls and process() are not among them.
 */
#include "servers/arvr_interface.h"

#include "core/object/class_db.h"

void ARVRInterface::_bind_methods() {
	// Bound through the base class, yet virtual dispatch still runs the subclass's override.
	ClassDB::bind_method("get_name", &ARVRInterface::get_name);
	ClassDB::bind_method("get_capabilities", &ARVRInterface::get_capabilities);
	ClassDB::bind_method("is_initialized", &ARVRInterface::is_initialized);
	ClassDB::bind_method("initialize", &ARVRInterface::initialize);
	ClassDB::bind_method("uninitialize", &ARVRInterface::uninitialize);
	ClassDB::bind_method("get_tracking_status", &ARVRInterface::get_tracking_status);
	ClassDB::bind_method("get_render_targetsize", &ARVRInterface::get_render_targetsize);
	ClassDB::bind_method("is_stereo", &ARVRInterface::is_stereo);

	// Capability values are separate bits, so one int can carry several: stereo plus external is 2
	// + 8 = 10.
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
