#include "servers/arvr_server.h"

#include "core/object/class_db.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/variant/dictionary.h"
#include "servers/arvr/arvr_positional_tracker.h"

// Lock order: an interface's own lock, then this server's. An interface
// holds its lock while it makes itself primary or lets go of being primary,
// so the server never calls into an interface, nor drops the last
// reference to one (its destructor takes its lock), while it holds the
// lists lock: references leave the lists under the lock and are released
// after it.
typedef std::lock_guard<std::recursive_mutex> ARVRListsLock;

ARVRServer *ARVRServer::singleton = nullptr;

// The first server made is the engine's. One a script makes (the class can
// be made by name) leaves it the singleton: taken over, the engine would work
// with the script's server, and with none once the script frees it.
ARVRServer::ARVRServer() {
	if (!singleton) {
		singleton = this;
	}
}

ARVRServer::~ARVRServer() {
	Ref<ARVRInterface> primary;
	Vector<Ref<ARVRInterface>> listed;
	{
		ARVRListsLock lock(lists_lock);
		primary = primary_interface;
		primary_interface.unref();
		listed = interfaces;
		interfaces.resize(0);
		// Whoever made a tracker deletes it; it must not find us on its way out.
		trackers.resize(0);
	}
	// Released in the order they were listed; the lists are already empty.
	primary.unref();
	while (listed.size() > 0) {
		listed.remove(0);
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}

void ARVRServer::set_world_scale(real_t p_world_scale) {
	if (p_world_scale < 0.01) {
		p_world_scale = 0.01;
	} else if (p_world_scale > 1000.0) {
		p_world_scale = 1000.0;
	}
	world_scale = p_world_scale;
}

Transform ARVRServer::get_world_origin() const {
	ARVRListsLock lock(lists_lock);
	return world_origin;
}

void ARVRServer::set_world_origin(const Transform &p_world_origin) {
	ARVRListsLock lock(lists_lock);
	world_origin = p_world_origin;
}

void ARVRServer::center_on_hmd(RotationMode p_rotation_mode, bool p_keep_height) {
	const Ref<ARVRInterface> primary = get_primary_interface();
	if (primary.is_null()) {
		return;
	}
	reference_frame = Transform();
	Transform head = primary->get_transform_for_eye(ARVRInterface::EYE_MONO, Transform());

	if (p_rotation_mode == RESET_BUT_KEEP_TILT) {
		// Only the heading goes: the forward axis is flattened onto the floor.
		Vector3 z(head.basis.elements[0][2], 0, head.basis.elements[2][2]);
		z = z.length() == 0 ? Vector3() : z.normalized();
		const Vector3 up(0, 1, 0);
		Vector3 x = up.cross(z);
		x = x.length() == 0 ? Vector3() : x.normalized();
		head.basis.set_axis(0, x);
		head.basis.set_axis(1, up);
		head.basis.set_axis(2, z);
	} else if (p_rotation_mode == DONT_RESET_ROTATION) {
		head.basis = Basis();
	}
	if (p_keep_height) {
		head.origin.y = 0;
	}
	// The inverse of a pose with an orthonormal basis.
	reference_frame.basis = head.basis.transposed();
	reference_frame.origin = reference_frame.basis.xform(-head.origin);
}

Transform ARVRServer::get_hmd_transform() {
	const Ref<ARVRInterface> primary = get_primary_interface();
	if (primary.is_null()) {
		return Transform();
	}
	return primary->get_transform_for_eye(ARVRInterface::EYE_MONO, Transform());
}

void ARVRServer::add_interface(const Ref<ARVRInterface> &p_interface) {
	ERR_FAIL_COND(p_interface.is_null());
	{
		ARVRListsLock lock(lists_lock);
		for (int i = 0; i < interfaces.size(); i++) {
			if (interfaces[i] == p_interface) {
				ERR_PRINT("Interface was already added");
				return;
			}
		}
		interfaces.push_back(p_interface);
	}
	emit_signal("interface_added", String(p_interface->get_name()));
}

int ARVRServer::get_interface_count() const {
	ARVRListsLock lock(lists_lock);
	return interfaces.size();
}

Ref<ARVRInterface> ARVRServer::get_interface(int p_index) const {
	ARVRListsLock lock(lists_lock);
	ERR_FAIL_INDEX_V(p_index, interfaces.size(), Ref<ARVRInterface>());
	return interfaces[p_index];
}

Array ARVRServer::get_interfaces() const {
	ARVRListsLock lock(lists_lock);
	Array listed;
	for (int i = 0; i < interfaces.size(); i++) {
		Dictionary entry;
		entry["id"] = i;
		entry["name"] = String(interfaces[i]->get_name());
		listed.push_back(entry);
	}
	return listed;
}

Ref<ARVRInterface> ARVRServer::find_interface(const String &p_name) const {
	ARVRListsLock lock(lists_lock);
	int idx = -1;
	for (int i = 0; i < interfaces.size(); i++) {
		if (interfaces[i].is_valid() && String(interfaces[i]->get_name()) == p_name) {
			idx = i;
			break;
		}
	}
	ERR_FAIL_COND_V(idx == -1, NULL);
	return interfaces[idx];
}

Ref<ARVRInterface> ARVRServer::get_primary_interface() const {
	ARVRListsLock lock(lists_lock);
	return primary_interface;
}

void ARVRServer::set_primary_interface(const Ref<ARVRInterface> &p_primary_interface) {
	Ref<ARVRInterface> previous; // released after the lock
	{
		ARVRListsLock lock(lists_lock);
		previous = primary_interface;
		primary_interface = p_primary_interface;
	}
	if (p_primary_interface.is_valid()) {
		print_verbose("ARVR: Primary interface set to: " + String(p_primary_interface->get_name()));
	}
}

void ARVRServer::clear_primary_interface_if(const ARVRInterface *p_interface) {
	Ref<ARVRInterface> previous; // released after the lock
	{
		ARVRListsLock lock(lists_lock);
		if (primary_interface.is_null() || primary_interface.ptr() != p_interface) {
			return;
		}
		previous = primary_interface;
		primary_interface.unref();
	}
	print_verbose("ARVR: Clearing primary interface");
}

void ARVRServer::add_tracker(ARVRPositionalTracker *p_tracker) {
	// The announcement reads the tracker's name, type and id: a null one
	// would be dereferenced.
	ERR_FAIL_NULL(p_tracker);
	{
		ARVRListsLock lock(lists_lock);
		trackers.push_back(p_tracker);
	}
	emit_signal("tracker_added", String(p_tracker->get_name()), int(p_tracker->get_type()), p_tracker->get_tracker_id());
}

void ARVRServer::remove_tracker(ARVRPositionalTracker *p_tracker) {
	int idx = -1;
	{
		ARVRListsLock lock(lists_lock);
		idx = trackers.find(p_tracker);
	}
	ERR_FAIL_COND(idx == -1);
	// Handlers still find the tracker listed.
	emit_signal("tracker_removed", String(p_tracker->get_name()), int(p_tracker->get_type()), p_tracker->get_tracker_id());
	ARVRListsLock lock(lists_lock);
	idx = trackers.find(p_tracker);
	if (idx != -1) {
		trackers.remove(idx);
	}
}

int ARVRServer::get_tracker_count() const {
	ARVRListsLock lock(lists_lock);
	return trackers.size();
}

ARVRPositionalTracker *ARVRServer::get_tracker(int p_index) const {
	ARVRListsLock lock(lists_lock);
	ERR_FAIL_INDEX_V(p_index, trackers.size(), nullptr);
	return trackers[p_index];
}

ARVRPositionalTracker *ARVRServer::find_by_type_and_id(TrackerType p_tracker_type, int p_tracker_id) const {
	// NULL, so the report reads "Returned: __null".
	ERR_FAIL_COND_V(p_tracker_id == 0, NULL);
	ARVRListsLock lock(lists_lock);
	for (int i = 0; i < trackers.size(); i++) {
		if (trackers[i]->get_type() == p_tracker_type && trackers[i]->get_tracker_id() == p_tracker_id) {
			return trackers[i];
		}
	}
	return nullptr;
}

bool ARVRServer::is_tracker_id_in_use_for_type(TrackerType p_tracker_type, int p_tracker_id) const {
	ARVRListsLock lock(lists_lock);
	for (int i = 0; i < trackers.size(); i++) {
		if (trackers[i]->get_type() == p_tracker_type && trackers[i]->get_tracker_id() == p_tracker_id) {
			return true;
		}
	}
	return false;
}

int ARVRServer::get_free_tracker_id_for_type(TrackerType p_tracker_type) const {
	// Controller ids 1 and 2 are kept for the left and the right hand.
	int id = p_tracker_type == TRACKER_CONTROLLER ? 3 : 1;
	while (is_tracker_id_in_use_for_type(p_tracker_type, id)) {
		id++;
	}
	return id;
}

void ARVRServer::_process() {
	last_process_usec = OS::get_singleton()->get_ticks_usec();
	// A copy, so that an interface's process may register others.
	Vector<Ref<ARVRInterface>> listed;
	{
		ARVRListsLock lock(lists_lock);
		listed = interfaces;
	}
	for (int i = 0; i < listed.size(); i++) {
		if (listed[i].is_valid() && listed[i]->is_initialized()) {
			listed.write[i]->process();
		}
	}
}

void ARVRServer::_mark_commit() {
	last_commit_usec = OS::get_singleton()->get_ticks_usec();
	last_frame_usec = last_commit_usec - last_process_usec;
}

void ARVRServer::_bind_methods() {
	ClassDB::bind_method("get_world_scale", &ARVRServer::get_world_scale);
	ClassDB::bind_method("set_world_scale", &ARVRServer::set_world_scale);
	ClassDB::bind_method("get_reference_frame", &ARVRServer::get_reference_frame);
	ClassDB::bind_method("center_on_hmd", &ARVRServer::center_on_hmd);
	ClassDB::bind_method("get_hmd_transform", &ARVRServer::get_hmd_transform);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "world_scale"), "set_world_scale", "get_world_scale");

	ClassDB::bind_method("get_interface_count", &ARVRServer::get_interface_count);
	ClassDB::bind_method("get_interface", &ARVRServer::get_interface);
	ClassDB::bind_method("get_interfaces", &ARVRServer::get_interfaces);
	ClassDB::bind_method("find_interface", &ARVRServer::find_interface);
	ClassDB::bind_method("get_tracker_count", &ARVRServer::get_tracker_count);
	ClassDB::bind_method("get_tracker", &ARVRServer::get_tracker);
	ClassDB::bind_method("get_primary_interface", &ARVRServer::get_primary_interface);
	ClassDB::bind_method("set_primary_interface", &ARVRServer::set_primary_interface);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "primary_interface"), "set_primary_interface", "get_primary_interface");

	ClassDB::bind_method("get_last_process_usec", &ARVRServer::get_last_process_usec);
	ClassDB::bind_method("get_last_commit_usec", &ARVRServer::get_last_commit_usec);
	ClassDB::bind_method("get_last_frame_usec", &ARVRServer::get_last_frame_usec);

	ADD_SIGNAL(MethodInfo("interface_added", PropertyInfo(Variant::STRING, "interface_name")));
	ADD_SIGNAL(MethodInfo("interface_removed", PropertyInfo(Variant::STRING, "interface_name")));
	ADD_SIGNAL(MethodInfo("tracker_added", PropertyInfo(Variant::STRING, "tracker_name"), PropertyInfo(Variant::INT, "type"), PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("tracker_removed", PropertyInfo(Variant::STRING, "tracker_name"), PropertyInfo(Variant::INT, "type"), PropertyInfo(Variant::INT, "id")));

	BIND_CONSTANT(TRACKER_CONTROLLER);
	BIND_CONSTANT(TRACKER_BASESTATION);
	BIND_CONSTANT(TRACKER_ANCHOR);
	BIND_CONSTANT(TRACKER_ANY_KNOWN);
	BIND_CONSTANT(TRACKER_UNKNOWN);
	BIND_CONSTANT(TRACKER_ANY);
	BIND_CONSTANT(RESET_FULL_ROTATION);
	BIND_CONSTANT(RESET_BUT_KEEP_TILT);
	BIND_CONSTANT(DONT_RESET_ROTATION);
}
