/*
 * Keeps the list of objects overlapping a ghost object and turns changes in it into callbacks. A
 * new overlap comes in through add_overlap, which raises eventsPending; dispatch_callbacks later
 * sends the event and either settles the entry as INSIDE or drops it. An overlap is recorded on
 * both sides, in overlaps here and in the other object's overlapping areas, so code that ends one
 * has to undo both. Changing space or being destroyed ends the overlaps without sending callbacks.
 */
#include "modules/bullet/area_bullet.h"

#include "modules/bullet/space_bullet.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

AreaBullet::AreaBullet() :
		RigidCollisionObjectBullet(KIND_AREA) {
	ghostObject = new btGhostObject;
	reload_shapes();
	attach_bullet_object(ghostObject);
	// A ghost never pushes the bodies it overlaps.
	contactResponseEnabled = false;
	ghostObject->setCollisionFlags(ghostObject->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
	// The pointers are set once because they aim at this object's own member array; a copied
	// AreaBullet would still point into the source.
	for (int i = 0; i < 5; i++) {
		eventArgumentsPtr[i] = &eventArguments[i];
	}
	set_collision_layer(1);
	set_collision_mask(1);
}

AreaBullet::~AreaBullet() {
	// Areas that hold this one drop their entries first, so none keeps a pointer to it. The loop
	// ends only because on_exit_area takes the holder off overlappingAreas.
	while (!overlappingAreas.empty()) {
		AreaBullet *holder = overlappingAreas.back();
		holder->forget_overlapping(this);
		CollisionObjectBullet::on_exit_area(holder);
	}
	// Now the other direction: the objects inside this area forget it.
	for (int i = int(overlaps.size()) - 1; i >= 0; i--) {
		overlaps[i].object->on_exit_area(this);
	}
	overlaps.clear();
}

bool AreaBullet::is_monitoring() const {
	// Bit 0 of the ghost's second user index mirrors whether a callback is set, so it can be read
	// from the Bullet object alone.
	return ghostObject->getUserIndex2() & 1;
}

void AreaBullet::update_monitoring_bit() {
	// One callback of either kind is enough. The other bits are kept: flags of 6 become 7 when
	// monitoring starts and 6 again when it stops.
	const bool monitoring = monitorCallbacks[0].event_callback_id != 0 || monitorCallbacks[1].event_callback_id != 0;
	const int flags = ghostObject->getUserIndex2();
	ghostObject->setUserIndex2(monitoring ? (flags | 1) : (flags & ~1));
}

void AreaBullet::set_event_callback(Type p_kind, ObjectID p_id, const StringName &p_method) {
	// call_event picks the slot with the same test, so both must change together. An id of 0
	// switches the slot off.
	InOutEventCallback &callback = monitorCallbacks[p_kind == KIND_AREA ? 0 : 1];
	callback.event_callback_id = p_id;
	callback.event_callback_method = p_method;
	update_monitoring_bit();
}

int AreaBullet::find_overlapping_object(CollisionObjectBullet *p_object) const {
	for (size_t i = 0; i < overlaps.size(); i++) {
		if (overlaps[i].object == p_object) {
			return int(i);
		}
	}
	return -1;
}

void AreaBullet::add_overlap(CollisionObjectBullet *p_object) {
	// No search for duplicates is made: adding an object twice gives two entries, so callers need
	// find_overlapping_object first.
	OverlappingObjectData entry;
	entry.object = p_object;
	entry.state = OverlappingObjectData::OVERLAP_STATE_ENTER;
	overlaps.push_back(entry);
	eventsPending = true;
	p_object->get_overlapping_areas().push_back(this);
}

// Clears this side only; the object's own list of areas is left to the caller, as the destructor
// shows.
void AreaBullet::forget_overlapping(CollisionObjectBullet *p_object) {
	for (int i = int(overlaps.size()) - 1; i >= 0; i--) {
		if (overlaps[i].object == p_object) {
			overlaps.erase(overlaps.begin() + i);
			return;
		}
	}
}

void AreaBullet::call_event(CollisionObjectBullet *p_other, PhysicsServer::AreaBodyStatus p_status) {
	InOutEventCallback &callback = monitorCallbacks[p_other->getType() == KIND_AREA ? 0 : 1];
	Object *receiver = callback.event_callback_id ? ObjectDB::get_instance(callback.event_callback_id) : nullptr;
	// A receiver that no longer exists has its id zeroed, so later events skip the lookup.
	if (!receiver) {
		callback.event_callback_id = 0;
		return;
	}
	// The receiver's method gets five arguments, of which the last two are always 0.
	eventArguments[0] = int(p_status);
	eventArguments[1] = p_other->get_self();
	eventArguments[2] = int64_t(p_other->get_instance_id());
	eventArguments[3] = 0;
	eventArguments[4] = 0;
	VariantCallError error;
	receiver->call(callback.event_callback_method, eventArgumentsPtr, 5, error);
}

void AreaBullet::dispatch_callbacks() {
	if (!eventsPending) {
		return;
	}
	// Lowered before the walk, so an overlap added by a callback raises it again and is handled at
	// the next dispatch.
	eventsPending = false;
	// Walking backwards lets an entry be erased without shifting those still to be visited.
	for (int i = int(overlaps.size()) - 1; i >= 0; i--) {
		// A callback may free objects; entries of objects that went away
		// were dropped from the list, so re-check the index.
		if (i >= int(overlaps.size())) {
			continue;
		}
		// A copy, because a callback may shrink or reallocate the vector and leave a reference
		// dangling.
		OverlappingObjectData entry = overlaps[i];
		if (entry.state == OverlappingObjectData::OVERLAP_STATE_ENTER) {
			// Set before the callback, since afterwards index i may name another entry or none.
			overlaps[i].state = OverlappingObjectData::OVERLAP_STATE_INSIDE;
			call_event(entry.object, PhysicsServer::AREA_BODY_ADDED);
			entry.object->on_enter_area(this);
		} else if (entry.state == OverlappingObjectData::OVERLAP_STATE_EXIT) {
			call_event(entry.object, PhysicsServer::AREA_BODY_REMOVED);
			entry.object->on_exit_area(this);
			// Searched again for the same reason: the callback may have moved or removed the
			// entry.
			const int index = find_overlapping_object(entry.object);
			if (index >= 0) {
				overlaps.erase(overlaps.begin() + index);
			}
		}
	}
}

void AreaBullet::set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value) {
	// Values are only stored, with no range check; an unknown parameter warns and changes nothing.
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY:
			gravityMagnitude = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR:
			gravityVector = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT:
			gravityIsPoint = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
			gravityDistanceScale = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
			gravityPointAttenuation = p_value;
			break;
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP:
			linearDamp = p_value;
			break;
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP:
			angularDamp = p_value;
			break;
		case PhysicsServer::AREA_PARAM_PRIORITY:
			priority = p_value;
			break;
		default:
			WARN_PRINT("Area doesn't support this parameter in the Bullet backend: " + itos(p_param));
	}
}

Variant AreaBullet::get_param(PhysicsServer::AreaParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY:
			return gravityMagnitude;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR:
			return gravityVector;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT:
			return gravityIsPoint;
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
			return gravityDistanceScale;
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
			return gravityPointAttenuation;
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP:
			return linearDamp;
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP:
			return angularDamp;
		case PhysicsServer::AREA_PARAM_PRIORITY:
			return priority;
		default:
			// An unknown parameter gives a nil Variant after the warning, not a number.
			WARN_PRINT("Area doesn't support this parameter in the Bullet backend: " + itos(p_param));
			return Variant();
	}
}

void AreaBullet::on_collision_filters_change() {
	if (ownerSpace && ownerSpace->get_dynamic_world()) {
		ownerSpace->reload_collision_filters(this);
	}
}

void AreaBullet::reload_body() {
	if (ownerSpace && ownerSpace->get_dynamic_world()) {
		ownerSpace->remove_area(this);
		ownerSpace->add_area(this);
	}
}

void AreaBullet::set_space(SpaceBullet *p_space) {
	if (ownerSpace) {
		// Both sides are cleared while ownerSpace still names the old space, and no "removed"
		// callback is sent. Passing the current space again also empties the list, and null just
		// leaves the area outside any space.
		for (int i = int(overlaps.size()) - 1; i >= 0; i--) {
			overlaps[i].object->on_exit_area(this);
		}
		overlaps.clear();
		eventsPending = false;
		if (ownerSpace->get_dynamic_world()) {
			ownerSpace->remove_area(this);
		}
	}
	ownerSpace = p_space;
	if (ownerSpace && ownerSpace->get_dynamic_world()) {
		ownerSpace->add_area(this);
	}
}

void AreaBullet::main_shape_changed() {
	// Stops here rather than giving the ghost a null shape, which Bullet would dereference during
	// collision detection.
	CRASH_COND(!get_main_shape());
	ghostObject->setCollisionShape(get_main_shape());
}
