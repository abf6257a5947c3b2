#ifndef QV_ARVR_POSITIONAL_TRACKER_H
#define QV_ARVR_POSITIONAL_TRACKER_H

// ARVRPositionalTracker: the record of one tracked device (a controller, a
// base station or an anchor): its identity, its last pose, an optional mesh
// and the rumble the game asks for. The device's driver creates it, lists
// it with the XR server and deletes it; the XR nodes read it on the main
// thread. The pose and the mesh are written from the draw thread too, so
// their accessors hold the tracker's lock.
//
// Positions are kept in real-world units and scaled by the XR server's
// world scale on the way in and out. The mesh is held as a resource: the
// servers cannot see the mesh class, the nodes that show it can.

#include <mutex>

#include "core/object/resource.h"
#include "core/math/transform.h"
#include "core/object/object.h"
#include "servers/arvr_server.h"

class ARVRPositionalTracker : public Object {
	QVCLASS(ARVRPositionalTracker, Object);

public:
	enum TrackerHand {
		TRACKER_HAND_UNKNOWN,
		TRACKER_LEFT_HAND,
		TRACKER_RIGHT_HAND
	};

private:
	ARVRServer::TrackerType type = ARVRServer::TRACKER_UNKNOWN;
	StringName name = "Unknown";
	int tracker_id = 0; // within the type; 0 while it has none
	int joy_id = -1; // -1: no joypad carries the device's buttons
	bool tracks_orientation = false; // set by the first orientation, never cleared
	Basis orientation;
	bool tracks_position = false; // set by the first position, never cleared
	Vector3 rw_position; // real-world units, not scaled
	Ref<Resource> mesh;
	TrackerHand hand = TRACKER_HAND_UNKNOWN;
	real_t rumble = 0.0; // never below 0

	mutable std::recursive_mutex pose_lock; // held by the pose and mesh accessors

protected:
	static void _bind_methods();

public:
	ARVRServer::TrackerType get_type() const { return type; }
	void set_type(ARVRServer::TrackerType p_type);
	int get_tracker_id() const { return tracker_id; }
	StringName get_name() const { return name; }
	void set_name(const String &p_name) { name = p_name; }
	int get_joy_id() const { return joy_id; }
	void set_joy_id(int p_joy_id) { joy_id = p_joy_id; }
	TrackerHand get_hand() const { return hand; }
	void set_hand(TrackerHand p_hand);

	bool get_tracks_orientation() const { return tracks_orientation; }
	Basis get_orientation() const;
	void set_orientation(const Basis &p_orientation);
	bool get_tracks_position() const { return tracks_position; }
	// In world units: the real-world position times the world scale.
	Vector3 get_position() const;
	void set_position(const Vector3 &p_position);
	void set_rw_position(const Vector3 &p_rw_position);
	// With p_adjust_by_reference_frame, in the frame recentering set.
	Transform get_transform(bool p_adjust_by_reference_frame) const;

	Ref<Resource> get_mesh() const;
	void set_mesh(const Ref<Resource> &p_mesh);
	real_t get_rumble() const { return rumble; }
	void set_rumble(real_t p_rumble);

	ARVRPositionalTracker() {}
	~ARVRPositionalTracker() override;
};

#endif // QV_ARVR_POSITIONAL_TRACKER_H
