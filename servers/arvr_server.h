#ifndef QV_ARVR_SERVER_H
#define QV_ARVR_SERVER_H

// ARVRServer: the process-wide XR service. It lists the XR interfaces (held
// by reference) and the positional trackers (listed, not owned), names the
// primary interface the XR viewports are drawn with, and keeps the three
// values that place tracking space in the game world: the world scale, the
// world origin and the reference frame set by recentering.
//
// Start-up makes one and shutdown deletes it; the object made last is the
// singleton until it is deleted. Registration runs on the main thread; the
// two frame hooks run where the rendering server draws, so the lists are
// read there under the server's lock.

#include <mutex>

#include "core/math/transform.h"
#include "core/object/object.h"
#include "core/templates/vector.h"
#include "core/variant/array.h"
#include "servers/arvr/arvr_interface.h"

class ARVRPositionalTracker;

class ARVRServer : public Object {
	QVCLASS(ARVRServer, Object);

public:
	enum TrackerType : int {
		TRACKER_CONTROLLER = 0x01,
		TRACKER_BASESTATION = 0x02,
		TRACKER_ANCHOR = 0x04,
		TRACKER_ANY_KNOWN = 0x7f,
		TRACKER_UNKNOWN = 0x80,
		TRACKER_ANY = 0xff
	};

	enum RotationMode : int {
		RESET_FULL_ROTATION = 0,
		RESET_BUT_KEEP_TILT = 1,
		DONT_RESET_ROTATION = 2,
	};

private:
	static ARVRServer *singleton;

	// Guards the two lists, the primary interface and the world origin,
	// which the draw thread reads while the main thread changes them;
	// recursive because signal handlers and interfaces may call back in.
	mutable std::recursive_mutex lists_lock;
	Vector<Ref<ARVRInterface>> interfaces; // in registration order, each once
	Vector<ARVRPositionalTracker *> trackers; // in registration order; not owned
	Ref<ARVRInterface> primary_interface; // need not be listed
	real_t world_scale = 1.0; // within [0.01, 1000]
	Transform world_origin;
	Transform reference_frame; // written only by center_on_hmd

	uint64_t last_process_usec = 0;
	uint64_t last_commit_usec = 0;
	uint64_t last_frame_usec = 0; // commit minus process, at each commit

protected:
	static void _bind_methods();

public:
	static ARVRServer *get_singleton() { return singleton; }

	real_t get_world_scale() const { return world_scale; }
	void set_world_scale(real_t p_world_scale);
	Transform get_world_origin() const;
	void set_world_origin(const Transform &p_world_origin);
	Transform get_reference_frame() const { return reference_frame; }
	void center_on_hmd(RotationMode p_rotation_mode, bool p_keep_height);
	Transform get_hmd_transform();

	void add_interface(const Ref<ARVRInterface> &p_interface);
	int get_interface_count() const;
	Ref<ARVRInterface> get_interface(int p_index) const;
	Array get_interfaces() const;
	Ref<ARVRInterface> find_interface(const String &p_name) const;
	Ref<ARVRInterface> get_primary_interface() const;
	void set_primary_interface(const Ref<ARVRInterface> &p_primary_interface);
	// Compares addresses only, so an interface may call it from its
	// destructor, when no reference to it can be made any more.
	void clear_primary_interface_if(const ARVRInterface *p_interface);

	void add_tracker(ARVRPositionalTracker *p_tracker);
	void remove_tracker(ARVRPositionalTracker *p_tracker);
	int get_tracker_count() const;
	ARVRPositionalTracker *get_tracker(int p_index) const;
	ARVRPositionalTracker *find_by_type_and_id(TrackerType p_tracker_type, int p_tracker_id) const;
	bool is_tracker_id_in_use_for_type(TrackerType p_tracker_type, int p_tracker_id) const;
	int get_free_tracker_id_for_type(TrackerType p_tracker_type) const;

	// Frame hooks of the rendering server's draw.
	void _process();
	void _mark_commit();
	uint64_t get_last_process_usec() const { return last_process_usec; }
	uint64_t get_last_commit_usec() const { return last_commit_usec; }
	uint64_t get_last_frame_usec() const { return last_frame_usec; }

	ARVRServer();
	~ARVRServer() override;
};

#endif // QV_ARVR_SERVER_H
