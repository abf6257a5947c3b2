/*
 * Keeps one device's identity and last pose, and draws its id, world scale and recentering frame
 * from the XR server. Pose setters store positions in real-world units and get_position()
 * multiplies by the scale on each read, so a later change of scale shows without a new pose. The
 * type has to be set before the hand, because set_type() clears the hand and set_hand() takes a
 * side only for a controller.
 */
#include "servers/arvr/arvr_positional_tracker.h"

#include "core/object/class_db.h"

// Scoped, so the early returns inside the ERR_FAIL macros release the lock too.
typedef std::lock_guard<std::recursive_mutex> ARVRTrackerLock;

ARVRPositionalTracker::~ARVRPositionalTracker() {
	// The server lists trackers by pointer: one deleted while still listed
	// would leave it a dangling entry.
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	// Null once the singleton server is gone; its destructor has emptied the list by then, so
	// there is nothing to undo.
	if (arvr_server) {
		for (int i = 0; i < arvr_server->get_tracker_count(); i++) {
			// Searched first because remove_tracker() reports an error for a tracker that is not
			// listed. Its tracker_removed signal goes out from here, while the fields can still be
			// read.
			if (arvr_server->get_tracker(i) == this) {
				arvr_server->remove_tracker(this);
				break;
			}
		}
	}
}

// Changing the type drops the hand and takes a fresh id. The type is written before the id search,
// so a listed anchor with id 1 that becomes a base station finds its own 1 taken and gets 2. A new
// controller starts at 3.
void ARVRPositionalTracker::set_type(ARVRServer::TrackerType p_type) {
	if (type == p_type) {
		return;
	}
	type = p_type;
	hand = TRACKER_HAND_UNKNOWN;
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL(arvr_server);
	// Counted with the new type, this tracker too if it is listed.
	tracker_id = arvr_server->get_free_tracker_id_for_type(p_type);
}

// An unlisted tracker can take a hand too, but only listed ones count as using an id. A controller
// with id 3 made the left hand moves to 1, or stays at 3 if a listed controller has 1. Going back
// to the unknown hand keeps the id.
void ARVRPositionalTracker::set_hand(TrackerHand p_hand) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL(arvr_server);
	if (hand == p_hand) {
		return;
	}
	// The unknown hand is allowed for any type, so a hand can always be cleared.
	ERR_FAIL_COND((type != ARVRServer::TRACKER_CONTROLLER) && (p_hand != ARVRPositionalTracker::TRACKER_HAND_UNKNOWN));
	hand = p_hand;
	// Ids 1 and 2 follow the hands while they are free; the old id is kept otherwise.
	if (hand == TRACKER_LEFT_HAND && !arvr_server->is_tracker_id_in_use_for_type(type, 1)) {
		tracker_id = 1;
	} else if (hand == TRACKER_RIGHT_HAND && !arvr_server->is_tracker_id_in_use_for_type(type, 2)) {
		tracker_id = 2;
	}
}

Basis ARVRPositionalTracker::get_orientation() const {
	ARVRTrackerLock lock(pose_lock);
	return orientation;
}

void ARVRPositionalTracker::set_orientation(const Basis &p_orientation) {
	ARVRTrackerLock lock(pose_lock);
	tracks_orientation = true;
	orientation = p_orientation;
}

Vector3 ARVRPositionalTracker::get_position() const {
	ARVRTrackerLock lock(pose_lock);
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	// Without a server there is no scale to apply, so the stored value goes out as it is.
	ERR_FAIL_NULL_V(arvr_server, rw_position);
	return rw_position * arvr_server->get_world_scale();
}

// The inverse of get_position(): at a world scale of 2, a position of (0, 3, 0) is stored as (0,
// 1.5, 0) and read back as (0, 3, 0).
void ARVRPositionalTracker::set_position(const Vector3 &p_position) {
	ARVRTrackerLock lock(pose_lock);
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL(arvr_server);
	const real_t world_scale = arvr_server->get_world_scale();
	ERR_FAIL_COND(world_scale == 0);
	// Raised only after both checks, so a refused position does not mark the device as tracked.
	tracks_position = true;
	rw_position = p_position / world_scale;
}

// For drivers that already have real-world units; it needs neither the server nor a scale.
void ARVRPositionalTracker::set_rw_position(const Vector3 &p_rw_position) {
	ARVRTrackerLock lock(pose_lock);
	tracks_position = true;
	rw_position = p_rw_position;
}

Transform ARVRPositionalTracker::get_transform(bool p_adjust_by_reference_frame) const {
	Transform pose;
	pose.basis = get_orientation();
	pose.origin = get_position();
	if (!p_adjust_by_reference_frame) {
		return pose;
	}
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, pose);
	// The frame goes on the left: the pose is applied first, then moved into the recentered space.
	return arvr_server->get_reference_frame() * pose;
}

Ref<Resource> ARVRPositionalTracker::get_mesh() const {
	ARVRTrackerLock lock(pose_lock);
	return mesh;
}

void ARVRPositionalTracker::set_mesh(const Ref<Resource> &p_mesh) {
	// Held as a resource, taken as a mesh: anything else is no mesh, as a
	// mesh argument would take it.
	const Ref<Resource> taken = p_mesh.is_valid() && p_mesh->is_class("Mesh") ? p_mesh : Ref<Resource>();
	ARVRTrackerLock lock(pose_lock);
	mesh = taken;
}

// There is no upper limit: 2.5 is kept, while -1 becomes 0.
void ARVRPositionalTracker::set_rumble(real_t p_rumble) {
	// Written so that NaN lands on 0 as well.
	rumble = p_rumble > 0.0 ? p_rumble : 0.0;
}

// Scripts write positions through _set_rw_position, in real-world units, but read them scaled
// through get_position.
void ARVRPositionalTracker::_bind_methods() {
	ClassDB::bind_method("get_type", &ARVRPositionalTracker::get_type);
	ClassDB::bind_method("get_tracker_id", &ARVRPositionalTracker::get_tracker_id);
	ClassDB::bind_method("get_name", &ARVRPositionalTracker::get_name);
	ClassDB::bind_method("get_joy_id", &ARVRPositionalTracker::get_joy_id);
	ClassDB::bind_method("get_tracks_orientation", &ARVRPositionalTracker::get_tracks_orientation);
	ClassDB::bind_method("get_orientation", &ARVRPositionalTracker::get_orientation);
	ClassDB::bind_method("get_tracks_position", &ARVRPositionalTracker::get_tracks_position);
	ClassDB::bind_method("get_position", &ARVRPositionalTracker::get_position);
	ClassDB::bind_method("get_hand", &ARVRPositionalTracker::get_hand);
	ClassDB::bind_method("get_transform", &ARVRPositionalTracker::get_transform);
	ClassDB::bind_method("get_mesh", &ARVRPositionalTracker::get_mesh);
	ClassDB::bind_method("_set_type", &ARVRPositionalTracker::set_type);
	ClassDB::bind_method("_set_name", &ARVRPositionalTracker::set_name);
	ClassDB::bind_method("_set_joy_id", &ARVRPositionalTracker::set_joy_id);
	ClassDB::bind_method("_set_orientation", &ARVRPositionalTracker::set_orientation);
	ClassDB::bind_method("_set_rw_position", &ARVRPositionalTracker::set_rw_position);
	ClassDB::bind_method("_set_mesh", &ARVRPositionalTracker::set_mesh);
	ClassDB::bind_method("get_rumble", &ARVRPositionalTracker::get_rumble);
	ClassDB::bind_method("set_rumble", &ARVRPositionalTracker::set_rumble);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rumble"), "set_rumble", "get_rumble");

	BIND_CONSTANT(TRACKER_HAND_UNKNOWN);
	BIND_CONSTANT(TRACKER_LEFT_HAND);
	BIND_CONSTANT(TRACKER_RIGHT_HAND);
}
