/*
 * Moves XR nodes by what the ARVRServer singleton tracks and turns joypad state into signals. A
 * camera registers with its parent origin on entering the tree; in its idle pass the origin hands
 * its global transform to the server, poses that camera and passes its notifications on to the
 * initialized interfaces. Controllers and anchors look up their tracker by type and id in their
 * own idle pass and copy its pose and mesh. The camera's projection methods use the primary
 * interface's matrix and fall back to the plain Camera when there is none.
 */
#include "scene/3d/arvr_nodes.h"

#include "core/object/class_db.h"
#include "core/os/input.h"
#include "scene/main/viewport.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"

namespace {

// A screen coordinate taken to -1..1 (in double) and then scaled to the near
// plane's half extent in float, rounded after each: the plain camera's
// projection rounds the same way.
real_t _on_near_plane(double p_unit, real_t p_half_extent) {
	return real_t(p_unit) * p_half_extent;
}

// The check messages are editor texts this run-time does not carry: a
// failed check adds only its separator, after a non-empty script warning.
void arvr_nodes_add_failed_check(String &r_warning) {
	// Starting from an empty warning, the text stays empty however many checks fail.
	if (r_warning != String()) {
		r_warning += "\n\n";
	}
}

// Looks at the direct parent only: an origin further up the tree does not count.
bool arvr_nodes_parent_is_origin(const Node *p_node) {
	return Object::cast_to<ARVROrigin>(p_node->get_parent()) != nullptr;
}

// Stores the tracker's mesh and announces it when it is another object.
void arvr_nodes_update_mesh(Object *p_node, ARVRPositionalTracker *p_tracker, Ref<Mesh> &r_mesh) {
	// References are compared, so a mesh changed in place announces nothing, while a tracker that
	// drops its mesh is announced with a null one. The field is written before the signal goes
	// out, so a handler that calls get_mesh() already gets the new mesh.
	const Ref<Mesh> tracked = p_tracker->get_mesh();
	if (tracked != r_mesh) {
		r_mesh = tracked;
		p_node->emit_signal("mesh_updated", tracked);
	}
}

} // namespace

/* ARVRCamera */

void ARVRCamera::_notification(int p_what) {
	ARVROrigin *origin = Object::cast_to<ARVROrigin>(get_parent());
	if (!origin) {
		return;
	}
	// With two cameras under one origin, the last to enter takes the slot.
	if (p_what == NOTIFICATION_ENTER_TREE) {
		origin->set_tracked_camera(this);
	} else if (p_what == NOTIFICATION_EXIT_TREE && origin->get_tracked_camera() == this) {
		// The origin holds a plain pointer and would go on posing a camera that had left. The
		// comparison above keeps an earlier camera from clearing the slot of a later one; once the
		// holder leaves, the slot stays null until some camera enters.
		origin->set_tracked_camera(nullptr);
	}
}

String ARVRCamera::get_configuration_warning() const {
	// Hidden nodes and nodes outside the tree answer with an empty text before the script's own
	// warning is asked for.
	if (!is_visible() || !is_inside_tree()) {
		return String();
	}
	String warning = Node::get_configuration_warning();
	if (!arvr_nodes_parent_is_origin(this)) {
		arvr_nodes_add_failed_check(warning);
	}
	return warning;
}

// Direction in the camera's own space from the camera through a screen point: the point is taken
// to -1..1, scaled to the near plane and placed at z = -znear. With a 200x100 viewport and an
// identity final transform, (100, 50) gives (0, 0, -znear), normalized to (0, 0, -1); (50, 25)
// gives -0.5 and 0.5 of the half extents.
Vector3 ARVRCamera::project_local_ray_normal(const Point2 &p_pos) const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, Vector3());
	Ref<ARVRInterface> arvr_interface = arvr_server->get_primary_interface();
	if (arvr_interface.is_null()) {
		return Camera::project_local_ray_normal(p_pos);
	}
	// The viewport is reached through the tree, so this test has to come before the first
	// get_viewport().
	ERR_FAIL_COND_V(!is_inside_tree(), Vector3());

	const Size2 viewport_size = get_viewport()->get_size();
	// The point goes through the viewport's final transform and is measured against its full size;
	// the other projections here measure against the visible rectangle, with no transform.
	const Vector2 cpos = get_viewport()->get_final_transform().xform(p_pos);
	const CameraMatrix cm = arvr_interface->get_projection_for_eye(ARVRInterface::EYE_MONO, viewport_size.aspect(), get_znear(), get_zfar());
	const Vector2 he = cm.get_viewport_half_extents();
	const Vector3 ray(_on_near_plane(double(cpos.x / viewport_size.x) * 2.0 - 1.0, he.x), _on_near_plane((1.0 - double(cpos.y / viewport_size.y)) * 2.0 - 1.0, he.y), -get_znear());
	// A zero vector has no direction and is returned as it is, rather than divided by its length.
	return ray.length() == 0 ? Vector3() : ray.normalized();
}

// World point to screen point: into camera space, through the projection to four components,
// divided by w, then from -1..1 to pixels.
Point2 ARVRCamera::unproject_position(const Vector3 &p_pos) const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, Vector2());
	Ref<ARVRInterface> arvr_interface = arvr_server->get_primary_interface();
	if (arvr_interface.is_null()) {
		return Camera::unproject_position(p_pos);
	}
	ERR_FAIL_COND_V(!is_inside_tree(), Vector2());

	const Size2 viewport_size = get_viewport()->get_visible_rect().size;
	const CameraMatrix cm = arvr_interface->get_projection_for_eye(ARVRInterface::EYE_MONO, viewport_size.aspect(), get_znear(), get_zfar());
	const Transform t = get_camera_transform();
	const Vector3 local = t.xform_inv(p_pos);
	const real_t in[4] = { local.x, local.y, local.z, 1 };
	real_t v[4];
	for (int r = 0; r < 4; r++) {
		v[r] = 0;
		for (int c = 0; c < 4; c++) {
			// The matrix is indexed column first, so the sum over c is row r of projection times
			// vector.
			v[r] += cm.matrix[c][r] * in[c];
		}
	}
	// w is not guarded: a point in the camera's plane has no screen position.
	const float nx = v[0] / v[3];
	const float ny = v[1] / v[3];
	// Screen y grows downward, so ny is negated. In a 200x100 rectangle, nx = 0.5 and ny = 0.5
	// give (150, 25).
	return Point2(real_t((double(nx) * 0.5 + 0.5) * viewport_size.x), real_t((double(-ny) * 0.5 + 0.5) * viewport_size.y));
}

Vector3 ARVRCamera::project_position(const Point2 &p_point, float p_z_depth) const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, Vector3());
	Ref<ARVRInterface> arvr_interface = arvr_server->get_primary_interface();
	if (arvr_interface.is_null()) {
		return Camera::project_position(p_point, p_z_depth);
	}
	ERR_FAIL_COND_V(!is_inside_tree(), Vector3());

	const Size2 viewport_size = get_viewport()->get_visible_rect().size;
	const real_t z_near = get_znear();
	const CameraMatrix cm = arvr_interface->get_projection_for_eye(ARVRInterface::EYE_MONO, viewport_size.aspect(), z_near, get_zfar());
	// The near plane's half extents, whatever the depth: only at the near
	// distance does the point lie on the ray through the screen point.
	const Vector2 he = cm.get_viewport_half_extents();
	const real_t x = _on_near_plane(double(p_point.x / viewport_size.x) * 2.0 - 1.0, he.x);
	const real_t y = _on_near_plane((1.0 - double(p_point.y / viewport_size.y)) * 2.0 - 1.0, he.y);
	// The camera looks along its negative z, so the depth is negated before the camera transform
	// takes the point to the world.
	return get_camera_transform().xform(Vector3(x, y, -p_z_depth));
}

Vector<Plane> ARVRCamera::get_frustum() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, Vector<Plane>());
	Ref<ARVRInterface> arvr_interface = arvr_server->get_primary_interface();
	if (arvr_interface.is_null()) {
		return Camera::get_frustum();
	}
	ERR_FAIL_COND_V(!is_inside_world(), Vector<Plane>());

	const Size2 viewport_size = get_viewport()->get_visible_rect().size;
	const CameraMatrix cm = arvr_interface->get_projection_for_eye(ARVRInterface::EYE_MONO, viewport_size.aspect(), get_znear(), get_zfar());
	// Passing the camera transform puts the planes in world space.
	return cm.get_projection_planes(get_camera_transform());
}

/* ARVRController */

void ARVRController::_notification(int p_what) {
	// The idle pass runs only between entering and leaving the tree; after leaving, is_active, the
	// button bits and the mesh keep their last values.
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			set_process_internal(true);
			break;
		case NOTIFICATION_EXIT_TREE:
			set_process_internal(false);
			break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			ARVRServer *arvr_server = ARVRServer::get_singleton();
			ERR_FAIL_NULL(arvr_server);
			ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
			// Without a tracker the transform and mesh are left alone, so the node stays where it
			// was last seen and only get_is_active() tells that the pose is old.
			if (!tracker) {
				// Buttons held when the tracker went are not reported released.
				is_active = false;
				button_states = 0;
				return;
			}
			is_active = true;
			// Set as the local transform, so the controller also follows the node it is a child
			// of.
			set_transform(tracker->get_transform(true));

			const int joy_id = tracker->get_joy_id();
			Input *input = Input::get_singleton();
			// With no joypad the held bits are dropped without a signal. When one comes back, a
			// button still held is announced as pressed again.
			if (joy_id < 0 || !input) {
				button_states = 0;
			} else {
				// Presses and releases are found by comparing each button with its bit from the
				// last pass, so a press and release between two passes goes unseen. With
				// button_states 0b101 and buttons 0 and 1 held now, button 1 is announced as
				// pressed and button 2 as released, and the bits end as 0b011.
				for (int i = 0; i < 16; i++) {
					const int mask = 1 << i;
					const bool was_pressed = (button_states & mask) == mask;
					const bool is_pressed = input->is_joy_button_pressed(joy_id, i);
					if (!was_pressed && is_pressed) {
						// Handlers run inside this loop: the transform is already this frame's,
						// while the mesh is updated only after the loop.
						emit_signal("button_pressed", i);
						button_states |= mask;
					} else if (was_pressed && !is_pressed) {
						emit_signal("button_release", i);
						button_states &= ~mask;
					}
				}
			}
			arvr_nodes_update_mesh(this, tracker, mesh);
		} break;
		default:
			break;
	}
}

String ARVRController::get_controller_name() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, String());
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
	if (!tracker) {
		// A missing tracker is an ordinary state with its own answer and no error; only a missing
		// server is reported.
		return String("Not connected");
	}
	return tracker->get_name();
}

int ARVRController::get_joystick_id() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, -1);
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
	if (!tracker) {
		// The two input readers below stop on -1 before asking Input.
		return -1;
	}
	return tracker->get_joy_id();
}

// Reads Input at the moment of the call, so it can run ahead of the button signals, which follow
// the idle pass.
int ARVRController::is_button_pressed(int p_button) const {
	const int joy_id = get_joystick_id();
	Input *input = Input::get_singleton();
	if (joy_id == -1 || !input) {
		return 0;
	}
	return input->is_joy_button_pressed(joy_id, p_button) ? 1 : 0;
}

float ARVRController::get_joystick_axis(int p_axis) const {
	const int joy_id = get_joystick_id();
	Input *input = Input::get_singleton();
	if (joy_id == -1 || !input) {
		// Zero is also what a centred axis reads; get_joystick_id() tells the two cases apart.
		return 0.0;
	}
	return input->get_joy_axis(joy_id, p_axis);
}

real_t ARVRController::get_rumble() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, 0.0);
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
	if (!tracker) {
		return 0.0;
	}
	return tracker->get_rumble();
}

void ARVRController::set_rumble(real_t p_rumble) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL(arvr_server);
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
	// The value lives in the tracker, not in the node: set while there is no tracker, it is
	// dropped, and get_rumble() then answers 0. The 0 to 1 range is an editor hint only; nothing
	// is clamped here.
	if (tracker) {
		tracker->set_rumble(p_rumble);
	}
}

int ARVRController::get_hand() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, ARVRPositionalTracker::TRACKER_HAND_UNKNOWN);
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, controller_id);
	if (!tracker) {
		// The unknown hand stands for a missing tracker or server as well as for what a tracker
		// itself may answer.
		return ARVRPositionalTracker::TRACKER_HAND_UNKNOWN;
	}
	return tracker->get_hand();
}

String ARVRController::get_configuration_warning() const {
	if (!is_visible() || !is_inside_tree()) {
		return String();
	}
	String warning = Node::get_configuration_warning();
	if (!arvr_nodes_parent_is_origin(this)) {
		arvr_nodes_add_failed_check(warning);
	}
	// Id 0 counts as not set. After a script warning, a wrong parent together with id 0 adds two
	// separators.
	if (controller_id == 0) {
		arvr_nodes_add_failed_check(warning);
	}
	return warning;
}

void ARVRController::_bind_methods() {
	ClassDB::bind_method("set_controller_id", &ARVRController::set_controller_id);
	ClassDB::bind_method("get_controller_id", &ARVRController::get_controller_id);
	// The range holds in the editor only; the setter stores whatever it is given. A new id counts
	// from the next lookup: at once for the getters, in the next idle pass for pose, mesh and
	// signals.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "controller_id", PROPERTY_HINT_RANGE, "0,32,1"), "set_controller_id", "get_controller_id");
	ClassDB::bind_method("get_controller_name", &ARVRController::get_controller_name);
	ClassDB::bind_method("get_joystick_id", &ARVRController::get_joystick_id);
	ClassDB::bind_method("is_button_pressed", &ARVRController::is_button_pressed);
	ClassDB::bind_method("get_joystick_axis", &ARVRController::get_joystick_axis);
	ClassDB::bind_method("get_is_active", &ARVRController::get_is_active);
	ClassDB::bind_method("get_hand", &ARVRController::get_hand);
	ClassDB::bind_method("get_rumble", &ARVRController::get_rumble);
	ClassDB::bind_method("set_rumble", &ARVRController::set_rumble);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rumble", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_rumble", "get_rumble");
	ClassDB::bind_method("get_mesh", &ARVRController::get_mesh);

	// Signals are found by name, so these strings have to match the emit_signal calls. The button
	// argument is the joypad button index, 0 to 15.
	ADD_SIGNAL(MethodInfo("button_pressed", PropertyInfo(Variant::INT, "button")));
	ADD_SIGNAL(MethodInfo("button_release", PropertyInfo(Variant::INT, "button")));
	ADD_SIGNAL(MethodInfo("mesh_updated", PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh")));
}

/* ARVRAnchor */

void ARVRAnchor::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			set_process_internal(true);
			break;
		case NOTIFICATION_EXIT_TREE:
			set_process_internal(false);
			break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			ARVRServer *arvr_server = ARVRServer::get_singleton();
			ERR_FAIL_NULL(arvr_server);
			ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_ANCHOR, anchor_id);
			if (!tracker) {
				// Size, transform and mesh keep the values of the last frame that had a tracker.
				is_active = false;
				return;
			}
			is_active = true;
			const real_t world_scale = arvr_server->get_world_scale();
			Transform pose;
			pose.basis = tracker->get_orientation();
			pose.origin = tracker->get_position();
			// The scale is the anchor's extent; the pose keeps unit axes.
			size = pose.basis.get_scale() * world_scale;
			// Has to come after the size is read, since afterwards the axes all have length 1.
			// Axes of lengths 2, 1 and 3 with a world scale of 2 give a size of (4, 2, 6).
			pose.basis.orthonormalize();
			// The reference frame stands on the left, so it moves and turns the finished pose as a
			// whole.
			set_transform(arvr_server->get_reference_frame() * pose);
			arvr_nodes_update_mesh(this, tracker, mesh);
		} break;
		default:
			break;
	}
}

String ARVRAnchor::get_anchor_name() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, String());
	ARVRPositionalTracker *tracker = arvr_server->find_by_type_and_id(ARVRServer::TRACKER_ANCHOR, anchor_id);
	if (!tracker) {
		return String("Not connected");
	}
	return tracker->get_name();
}

// Built from the local transform, so the plane is in the parent's space, not the world's. An
// unrotated anchor at (0, 2, 0) gives the plane y = 2; an up axis of zero length gives a zero
// normal.
Plane ARVRAnchor::get_plane() const {
	const Vector3 location = get_translation();
	Vector3 normal = get_transform().basis.get_axis(1);
	normal = normal.length() == 0 ? Vector3() : normal.normalized();
	return Plane(location, normal);
}

String ARVRAnchor::get_configuration_warning() const {
	if (!is_visible() || !is_inside_tree()) {
		return String();
	}
	String warning = Node::get_configuration_warning();
	if (!arvr_nodes_parent_is_origin(this)) {
		arvr_nodes_add_failed_check(warning);
	}
	if (anchor_id == 0) {
		arvr_nodes_add_failed_check(warning);
	}
	return warning;
}

void ARVRAnchor::_bind_methods() {
	ClassDB::bind_method("set_anchor_id", &ARVRAnchor::set_anchor_id);
	ClassDB::bind_method("get_anchor_id", &ARVRAnchor::get_anchor_id);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "anchor_id", PROPERTY_HINT_RANGE, "0,32,1"), "set_anchor_id", "get_anchor_id");
	ClassDB::bind_method("get_anchor_name", &ARVRAnchor::get_anchor_name);
	ClassDB::bind_method("get_is_active", &ARVRAnchor::get_is_active);
	ClassDB::bind_method("get_size", &ARVRAnchor::get_size);
	ClassDB::bind_method("get_plane", &ARVRAnchor::get_plane);
	ClassDB::bind_method("get_mesh", &ARVRAnchor::get_mesh);
	ADD_SIGNAL(MethodInfo("mesh_updated", PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh")));
}

/* ARVROrigin */

void ARVROrigin::_notification(int p_what) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL(arvr_server);

	if (p_what == NOTIFICATION_ENTER_TREE) {
		set_process_internal(true);
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		set_process_internal(false);
	} else if (p_what == NOTIFICATION_INTERNAL_PROCESS) {
		// Comes first, so the server already holds this frame's origin when the interface is asked
		// for the head pose below.
		arvr_server->set_world_origin(get_global_transform());
		// The head pose goes on as the interface gives it: the interface
		// applies the world scale and the reference frame itself.
		Ref<ARVRInterface> primary = arvr_server->get_primary_interface();
		// The slot is null until a camera child enters. The interface is given an identity
		// transform and its answer becomes the camera's local transform, so the origin's own
		// placement comes in through the parent.
		if (primary.is_valid() && tracked_camera) {
			tracked_camera->set_transform(primary->get_transform_for_eye(ARVRInterface::EYE_MONO, Transform()));
		}
	}

	// Reached by every notification the origin gets, not just the three handled above, and after
	// the origin's own work. An interface initialized later does not hear the earlier ones.
	for (int i = 0; i < arvr_server->get_interface_count(); i++) {
		Ref<ARVRInterface> arvr_interface = arvr_server->get_interface(i);
		if (arvr_interface.is_valid() && arvr_interface->is_initialized()) {
			arvr_interface->notification(p_what);
		}
	}
}

void ARVROrigin::set_world_scale(float p_world_scale) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL(arvr_server);
	// The scale is the server's and the node keeps no copy, so all origins share one value and the
	// last one set counts.
	arvr_server->set_world_scale(p_world_scale);
}

float ARVROrigin::get_world_scale() const {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, 1.0);
	return arvr_server->get_world_scale();
}

String ARVROrigin::get_configuration_warning() const {
	if (!is_visible() || !is_inside_tree()) {
		return String();
	}
	String warning = Node::get_configuration_warning();
	// The origin checks for a registered camera where the other nodes check their parent, so a
	// plain Camera child does not satisfy it.
	if (tracked_camera == nullptr) {
		arvr_nodes_add_failed_check(warning);
	}
	return warning;
}

void ARVROrigin::_bind_methods() {
	ClassDB::bind_method("set_world_scale", &ARVROrigin::set_world_scale);
	ClassDB::bind_method("get_world_scale", &ARVROrigin::get_world_scale);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "world_scale"), "set_world_scale", "get_world_scale");
}
