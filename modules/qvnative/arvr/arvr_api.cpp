#include "modules/qvnative/arvr/arvr_api.h"

#include "core/os/input_default.h"
#include "modules/qvnative/arvr/arvr_interface_qvnative.h"
#include "modules/qvnative/c_api/c_images.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"
#include "servers/redoru_rezize.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/redoru_rezize_globals.h"

namespace {

// Joypad device ids a controller may take: those of the input singleton.
constexpr int QVN_XR_JOYPAD_SLOTS = 16;

InputDefault *qvn_xr_input() {
	return Object::cast_to<InputDefault>(Input::get_singleton());
}

// The lowest joypad id the input singleton holds no connected joypad for,
// or -1 when all are taken.
int qvn_xr_free_joypad(InputDefault *p_input) {
	const Array connected = p_input->get_connected_joypads();
	for (int id = 0; id < QVN_XR_JOYPAD_SLOTS; id++) {
		if (!connected.has(id)) {
			return id;
		}
	}
	return -1;
}

ARVRPositionalTracker *qvn_xr_controller(ARVRServer *p_server, int p_controller_id) {
	return p_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, p_controller_id);
}

// The joypad a controller drives, or -1 (no such controller, or no slot).
int qvn_xr_joypad(ARVRServer *p_server, int p_controller_id) {
	const ARVRPositionalTracker *tracker = qvn_xr_controller(p_server, p_controller_id);
	return tracker ? tracker->get_joy_id() : -1;
}

} // namespace

void quoven_arvr_register_interface(const quoven_arvr_interface_qvnative *p_interface) {
	// The minor number matters only to the fields read later. A library
	// handing no record would have it read through a null pointer.
	ERR_FAIL_NULL(p_interface);
	ERR_FAIL_COND((p_interface->version.major == 0) || (p_interface->version.major > 10));
	Ref<ARVRInterfaceQVNative> xr;
	xr.instance();
	xr->set_interface(p_interface);
	ARVRServer *server = ARVRServer::get_singleton();
	// Without the XR server (before start-up or after shutdown) the interface
	// would be added through a null pointer: it is let go instead.
	ERR_FAIL_NULL(server);
	server->add_interface(xr);
}

quoven_real quoven_arvr_get_worldscale() {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, 1.0);
	return arvr_server->get_world_scale();
}

quoven_transform quoven_arvr_get_reference_frame() {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	return qvn_image<quoven_transform>(arvr_server ? arvr_server->get_reference_frame() : Transform());
}

void quoven_arvr_blit(quoven_int p_eye, quoven_rid *p_render_target, quoven_rect2 *p_rect) {
	// A library's null pointer would be read and crash the game; the
	// rasterizer itself refuses a handle that names no render target.
	ERR_FAIL_NULL(p_render_target);
	ERR_FAIL_NULL(p_rect);
	// The library's handle is looked up before the rasterizer reads it.
	const RID target = *qvn_value<RID>(p_render_target);
	Rect2 screen_rect = *qvn_value<Rect2>(p_rect);
	if (p_eye == ARVRInterface::EYE_LEFT) {
		screen_rect.size.x /= 2.0;
	} else if (p_eye == ARVRInterface::EYE_RIGHT) {
		screen_rect.size.x /= 2.0;
		screen_rect.position.x += screen_rect.size.x;
	}
	// No rasterizer when no driver gave its factory: it would be called
	// through a null pointer.
	Rasterizer *rasterizer = RedoruRezizeGlobals::rasterizer;
	ERR_FAIL_NULL(rasterizer);
	rasterizer->set_current_render_target(RID());
	rasterizer->blit_render_target_to_screen(target, screen_rect, 0);
}

quoven_int quoven_arvr_get_texid(quoven_rid *p_render_target) {
	// A null handle pointer would be read and crash the game.
	ERR_FAIL_NULL_V(p_render_target, 0);
	// No storage without a rasterizer (no driver gave its factory), and no
	// rendering server before it is made or after it is freed: either would
	// be called through a null pointer.
	ERR_FAIL_NULL_V(RedoruRezizeGlobals::storage, 0);
	ERR_FAIL_NULL_V(RedoruRezize::get_singleton(), 0);
	const RID texture = RedoruRezizeGlobals::storage->render_target_get_texture(*qvn_value<RID>(p_render_target));
	return RedoruRezize::get_singleton()->texture_get_texid(texture);
}

quoven_int quoven_arvr_add_controller(char *p_device_name, quoven_int p_hand, quoven_bool p_tracks_orientation, quoven_bool p_tracks_position) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, 0);
	InputDefault *input = qvn_xr_input();
	ERR_FAIL_NULL_V(input, 0);

	ARVRPositionalTracker *new_tracker = memnew(ARVRPositionalTracker);
	const String name(p_device_name ? p_device_name : "");
	new_tracker->set_name(name);
	new_tracker->set_type(ARVRServer::TRACKER_CONTROLLER);
	if (p_hand == 1) {
		new_tracker->set_hand(ARVRPositionalTracker::TRACKER_LEFT_HAND);
	} else if (p_hand == 2) {
		new_tracker->set_hand(ARVRPositionalTracker::TRACKER_RIGHT_HAND);
	}

	const int joyid = qvn_xr_free_joypad(input);
	if (joyid != -1) {
		new_tracker->set_joy_id(joyid);
		input->joy_connection_changed(joyid, true, name, "");
	}
	if (p_tracks_orientation) {
		new_tracker->set_orientation(Basis());
	}
	if (p_tracks_position) {
		new_tracker->set_position(Vector3());
	}
	arvr_server->add_tracker(new_tracker);
	return new_tracker->get_tracker_id();
}

void quoven_arvr_remove_controller(quoven_int p_controller_id) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL(arvr_server);
	InputDefault *input = qvn_xr_input();
	ERR_FAIL_NULL(input);
	ARVRPositionalTracker *remove_tracker = qvn_xr_controller(arvr_server, p_controller_id);
	if (!remove_tracker) {
		return;
	}
	const int joyid = remove_tracker->get_joy_id();
	if (joyid != -1) {
		input->joy_connection_changed(joyid, false, "", "");
		remove_tracker->set_joy_id(-1);
	}
	arvr_server->remove_tracker(remove_tracker);
	memdelete(remove_tracker);
}

void quoven_arvr_set_controller_transform(quoven_int p_controller_id, quoven_transform *p_transform, quoven_bool p_tracks_orientation, quoven_bool p_tracks_position) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL(arvr_server);
	ARVRPositionalTracker *tracker = qvn_xr_controller(arvr_server, p_controller_id);
	if (!tracker) {
		return;
	}
	// A null transform would be read and crash the game.
	ERR_FAIL_NULL(p_transform);
	const Transform *transform = qvn_value<Transform>(p_transform);
	if (p_tracks_orientation) {
		tracker->set_orientation(transform->basis);
	}
	if (p_tracks_position) {
		// Real-world units: the world scale applies when the game reads it.
		tracker->set_rw_position(transform->origin);
	}
}

void quoven_arvr_set_controller_button(quoven_int p_controller_id, quoven_int p_button, quoven_bool p_is_pressed) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL(arvr_server);
	InputDefault *input = qvn_xr_input();
	ERR_FAIL_NULL(input);
	const int joy_id = qvn_xr_joypad(arvr_server, p_controller_id);
	if (joy_id != -1) {
		input->joy_button(joy_id, p_button, p_is_pressed);
	}
}

void quoven_arvr_set_controller_axis(quoven_int p_controller_id, quoven_int p_axis, quoven_real p_value, quoven_bool p_can_be_negative) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL(arvr_server);
	InputDefault *input = qvn_xr_input();
	ERR_FAIL_NULL(input);
	const int joy_id = qvn_xr_joypad(arvr_server, p_controller_id);
	if (joy_id != -1) {
		InputDefault::JoyAxis jx;
		jx.range_min = p_can_be_negative ? -1 : 0; // 0: a 0 to 1 trigger
		jx.value = p_value;
		input->joy_axis(joy_id, p_axis, jx);
	}
}

quoven_real quoven_arvr_get_controller_rumble(quoven_int p_controller_id) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, 0.0);
	ARVRPositionalTracker *tracker = qvn_xr_controller(arvr_server, p_controller_id);
	return tracker ? tracker->get_rumble() : 0.0;
}
