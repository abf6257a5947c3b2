#include "modules/qvnative/arvr/arvr_interface_qvnative.h"

#include "core/os/os.h"
#include "core/string/print_string.h"
#include "modules/qvnative/c_api/c_images.h"
#include "servers/arvr_server.h"

// Every forwarding operation but get_name holds the base's lock, as the
// rendering server's frame may call in from its own thread.
//
// The record comes from a native library, which may leave a function it
// must provide empty: every operation checks the field it is about to call
// and, when it is empty, reports it and answers as without a record, where
// a call through it would crash the game.
#define QVN_XR_LOCK std::lock_guard<std::recursive_mutex> xr_guard(interface_lock)

ARVRInterfaceQVNative::ARVRInterfaceQVNative() {
	print_verbose("Construct qvnative interface\n");
}

ARVRInterfaceQVNative::~ARVRInterfaceQVNative() {
	print_verbose("Destruct qvnative interface\n");
	if (interface && is_initialized()) {
		uninitialize();
	}
	_cleanup();
}

void ARVRInterfaceQVNative::_cleanup() {
	if (interface) {
		if (interface->destructor) {
			interface->destructor(data);
		} else {
			ERR_PRINT("Condition \"interface->destructor == nullptr\" is true.");
		}
		data = nullptr;
		interface = nullptr;
	}
}

bool ARVRInterfaceQVNative::has_1_1_fields() const {
	return interface->version.major > 1 || (interface->version.major == 1 && interface->version.minor >= 1);
}

void ARVRInterfaceQVNative::set_interface(const quoven_arvr_interface_qvnative *p_interface) {
	QVN_XR_LOCK;
	_cleanup();
	interface = p_interface;
	ERR_FAIL_COND(interface->constructor == nullptr);
	data = interface->constructor(reinterpret_cast<quoven_object *>(this));
}

StringName ARVRInterfaceQVNative::get_name() const {
	// No lock: the XR server asks names while it holds its list lock, and a
	// frame holding this lock may reach that list through a C entry (a
	// controller update); waiting here would hang both threads. The record
	// and data are fixed once the interface is shared.
	ERR_FAIL_COND_V(interface == NULL, StringName());
	ERR_FAIL_COND_V(interface->get_name == nullptr, StringName());
	quoven_string result = interface->get_name(data);
	String *text = qvn_value<String>(&result);
	StringName name = *text;
	text->~String();
	return name;
}

int ARVRInterfaceQVNative::get_capabilities() const {
	QVN_XR_LOCK;
	ERR_FAIL_COND_V(interface == NULL, 0);
	ERR_FAIL_COND_V(interface->get_capabilities == nullptr, 0);
	return interface->get_capabilities(data);
}

bool ARVRInterfaceQVNative::is_initialized() const {
	QVN_XR_LOCK;
	ERR_FAIL_COND_V(interface == NULL, false);
	ERR_FAIL_COND_V(interface->is_initialized == nullptr, false);
	return interface->is_initialized(data);
}

bool ARVRInterfaceQVNative::initialize() {
	QVN_XR_LOCK;
	ERR_FAIL_COND_V(interface == NULL, false);
	ERR_FAIL_COND_V(interface->initialize == nullptr, false);
	const bool up = interface->initialize(data);
	ARVRServer *server = ARVRServer::get_singleton();
	if (up && server && server->get_primary_interface().is_null()) {
		server->set_primary_interface(Ref<ARVRInterface>(this));
	}
	return up;
}

void ARVRInterfaceQVNative::uninitialize() {
	QVN_XR_LOCK;
	ERR_FAIL_COND(interface == NULL);
	// An empty uninitialize leaves the device up, so the view stays with it.
	ERR_FAIL_COND(interface->uninitialize == nullptr);
	// The XR server lets go of the view before the library shuts its device
	// down, whatever the library then does.
	if (ARVRServer *server = ARVRServer::get_singleton()) {
		server->clear_primary_interface_if(this);
	}
	interface->uninitialize(data);
}

bool ARVRInterfaceQVNative::get_anchor_detection_is_enabled() const {
	QVN_XR_LOCK;
	ERR_FAIL_COND_V(interface == NULL, false);
	ERR_FAIL_COND_V(interface->get_anchor_detection_is_enabled == nullptr, false);
	return interface->get_anchor_detection_is_enabled(data);
}

void ARVRInterfaceQVNative::set_anchor_detection_is_enabled(bool p_enable) {
	QVN_XR_LOCK;
	ERR_FAIL_COND(interface == NULL);
	ERR_FAIL_COND(interface->set_anchor_detection_is_enabled == nullptr);
	interface->set_anchor_detection_is_enabled(data, p_enable);
}

int ARVRInterfaceQVNative::get_camera_feed_id() {
	QVN_XR_LOCK;
	ERR_FAIL_COND_V(interface == NULL, 0);
	if (!has_1_1_fields()) {
		return 0;
	}
	ERR_FAIL_COND_V(interface->get_camera_feed_id == nullptr, 0);
	return interface->get_camera_feed_id(data);
}

Size2 ARVRInterfaceQVNative::get_render_targetsize() {
	QVN_XR_LOCK;
	ERR_FAIL_COND_V(interface == NULL, Size2());
	ERR_FAIL_COND_V(interface->get_render_targetsize == nullptr, Size2());
	quoven_vector2 size = interface->get_render_targetsize(data);
	return *qvn_value<Vector2>(&size);
}

bool ARVRInterfaceQVNative::is_stereo() {
	QVN_XR_LOCK;
	ERR_FAIL_COND_V(interface == NULL, false);
	ERR_FAIL_COND_V(interface->is_stereo == nullptr, false);
	return interface->is_stereo(data);
}

Transform ARVRInterfaceQVNative::get_transform_for_eye(ARVRInterface::Eyes p_eye, const Transform &p_cam_transform) {
	QVN_XR_LOCK;
	ERR_FAIL_COND_V(interface == NULL, Transform());
	ERR_FAIL_COND_V(interface->get_transform_for_eye == nullptr, Transform());
	quoven_transform camera = qvn_image<quoven_transform>(p_cam_transform);
	quoven_transform result = interface->get_transform_for_eye(data, int(p_eye), &camera);
	return *qvn_value<Transform>(&result);
}

CameraMatrix ARVRInterfaceQVNative::get_projection_for_eye(ARVRInterface::Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) {
	QVN_XR_LOCK;
	ERR_FAIL_COND_V(interface == NULL, CameraMatrix());
	ERR_FAIL_COND_V(interface->fill_projection_for_eye == nullptr, CameraMatrix());
	// Identity first: a library that writes nothing gives the identity.
	CameraMatrix projection;
	static_assert(sizeof(projection.matrix) == 16 * sizeof(quoven_real), "a projection is 16 reals");
	interface->fill_projection_for_eye(data, &projection.matrix[0][0], int(p_eye), p_aspect, p_z_near, p_z_far);
	return projection;
}

unsigned int ARVRInterfaceQVNative::get_external_texture_for_eye(ARVRInterface::Eyes p_eye) {
	QVN_XR_LOCK;
	ERR_FAIL_COND_V(interface == NULL, 0);
	if (!has_1_1_fields()) {
		return 0;
	}
	ERR_FAIL_COND_V(interface->get_external_texture_for_eye == nullptr, 0);
	return (unsigned int)interface->get_external_texture_for_eye(data, int(p_eye));
}

void ARVRInterfaceQVNative::commit_for_eye(ARVRInterface::Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) {
	QVN_XR_LOCK;
	ERR_FAIL_COND(interface == NULL);
	ERR_FAIL_COND(interface->commit_for_eye == nullptr);
	quoven_rid target = qvn_image<quoven_rid>(p_render_target);
	quoven_rect2 rect = qvn_image<quoven_rect2>(p_screen_rect);
	interface->commit_for_eye(data, int(p_eye), &target, &rect);
}

void ARVRInterfaceQVNative::process() {
	QVN_XR_LOCK;
	ERR_FAIL_COND(interface == NULL);
	ERR_FAIL_COND(interface->process == nullptr);
	interface->process(data);
}

void ARVRInterfaceQVNative::notification(int p_what) {
	QVN_XR_LOCK;
	ERR_FAIL_COND(interface == NULL);
	if (!has_1_1_fields()) {
		return;
	}
	ERR_FAIL_COND(interface->notification == nullptr);
	interface->notification(data, p_what);
}
