#include "servers/physics/area_sw.h"

#include "servers/physics/body_sw.h"
#include "servers/physics/space_sw.h"
#include "servers/physics_monitor_delivery.h"

#include <cmath>

void AreaSW::_shapes_changed() {
	queue_moved();
}

void AreaSW::queue_moved() {
	if (!moved_list.in_list() && get_space()) {
		get_space()->area_add_to_moved_list(&moved_list);
	}
}

void AreaSW::set_transform(const Transform &p_transform) {
	queue_moved();
	_set_transform(p_transform);
	_set_inv_transform(p_transform.affine_inverse());
}

void AreaSW::set_space(SpaceSW *p_space) {
	SpaceSW *old_space = get_space();
	if (old_space) {
		if (moved_list.in_list()) {
			old_space->area_remove_from_moved_list(&moved_list);
		}
		// Leaving, the monitor maps are kept. Cleared, an overlap whose
		// entering was still to be reported came out of its ending pair at
		// -1, and the receiver was told of an exit it had never heard enter;
		// and an exit still to be reported was lost, so a body it had heard
		// enter stayed inside for good.
	} else {
		// Joining from no space, the space reports every overlap anew (an
		// area node that left the tree forgot them); what an earlier space
		// still held unreported is dropped.
		monitored_bodies.clear();
		monitored_areas.clear();
		if (monitor_query_list.in_list() && spaceless_monitor_queue) {
			spaceless_monitor_queue->remove(&monitor_query_list);
		}
	}
	// The pairs of the old space end here, while the area is still in it:
	// each overlap they held counts out (an entering still to be reported
	// drops to 0) and queues the area there.
	_set_space(p_space);
	physics_carry_monitor_queue(monitor_query_list, old_space, p_space, spaceless_monitor_queue);
}

void AreaSW::set_monitor_callback(ObjectID p_id, const StringName &p_method) {
	if (p_id == monitor_callback.id) {
		monitor_callback.method = p_method;
		return;
	}
	// A new receiver is told of everything already inside: pair again.
	_unregister_shapes();
	monitor_callback.id = p_id;
	monitor_callback.method = p_method;
	monitored_bodies.clear();
	monitored_areas.clear();
	_shape_changed();
}

void AreaSW::set_area_monitor_callback(ObjectID p_id, const StringName &p_method) {
	if (p_id == area_monitor_callback.id) {
		area_monitor_callback.method = p_method;
		return;
	}
	_unregister_shapes();
	area_monitor_callback.id = p_id;
	area_monitor_callback.method = p_method;
	monitored_bodies.clear();
	monitored_areas.clear();
	_shape_changed();
}

void AreaSW::set_space_override_mode(PhysicsServer::AreaSpaceOverrideMode p_mode) {
	const bool do_override = p_mode != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED;
	if (do_override == (space_override_mode != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED)) {
		space_override_mode = p_mode;
		return;
	}
	// Overriding switched on or off: pair again, so that the bodies inside
	// start or stop using the area.
	_unregister_shapes();
	space_override_mode = p_mode;
	_shape_changed();
}

void AreaSW::set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value) {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY:
			gravity = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR:
			gravity_vector = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT:
			gravity_is_point = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
			gravity_distance_scale = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
			point_attenuation = p_value;
			break;
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP:
			linear_damp = p_value;
			break;
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP:
			angular_damp = p_value;
			break;
		case PhysicsServer::AREA_PARAM_PRIORITY:
			priority = p_value;
			break;
	}
}

Variant AreaSW::get_param(PhysicsServer::AreaParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY:
			return gravity;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR:
			return gravity_vector;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT:
			return gravity_is_point;
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
			return gravity_distance_scale;
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
			return point_attenuation;
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP:
			return linear_damp;
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP:
			return angular_damp;
		case PhysicsServer::AREA_PARAM_PRIORITY:
			return priority;
	}
	return Variant();
}

void AreaSW::set_monitorable(bool p_monitorable) {
	if (monitorable == p_monitorable) {
		return;
	}
	monitorable = p_monitorable;
	_set_static(!monitorable);
	// The broadphase pairs the area anew, but a pair is only set up for a
	// moved area: without this, one made monitorable while resting inside a
	// monitoring area would not be seen entering until one of them moved.
	queue_moved();
}

void AreaSW::_queue_monitor_update() {
	ERR_FAIL_COND(!get_space());
	if (!monitor_query_list.in_list()) {
		get_space()->area_add_to_monitor_query_list(&monitor_query_list);
	}
}

void AreaSW::add_body_to_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	monitored_bodies[BodyKey(p_body->get_self(), p_body->get_instance_id(), p_body_shape, p_area_shape)].inc();
	_queue_monitor_update();
}

void AreaSW::remove_body_from_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	monitored_bodies[BodyKey(p_body->get_self(), p_body->get_instance_id(), p_body_shape, p_area_shape)].dec();
	_queue_monitor_update();
}

void AreaSW::add_area_to_query(AreaSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape) {
	monitored_areas[BodyKey(p_area->get_self(), p_area->get_instance_id(), p_area_shape, p_self_shape)].inc();
	_queue_monitor_update();
}

void AreaSW::remove_area_from_query(AreaSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape) {
	monitored_areas[BodyKey(p_area->get_self(), p_area->get_instance_id(), p_area_shape, p_self_shape)].dec();
	_queue_monitor_update();
}

bool AreaSW::check_receiver(bool p_areas) {
	Callback &callback = p_areas ? area_monitor_callback : monitor_callback;
	MonitorMap &map = p_areas ? monitored_areas : monitored_bodies;
	if (!callback.id || map.empty() || ObjectDB::get_instance(callback.id)) {
		return true;
	}
	map.clear();
	callback = Callback();
	return false;
}

bool AreaSW::take_next_event(bool p_areas, bool p_first, BodyKey &r_after, MonitorEvent &r_event) {
	const Callback &callback = p_areas ? area_monitor_callback : monitor_callback;
	MonitorMap &map = p_areas ? monitored_areas : monitored_bodies;
	if (!callback.id) {
		return false;
	}
	return physics_take_next_monitor_event(map, callback.id, callback.method, PhysicsServer::AREA_BODY_ADDED, PhysicsServer::AREA_BODY_REMOVED, p_first, r_after, r_event);
}

AreaSW::AreaSW(SelfList<CollisionObjectSW>::List *p_pending_shape_updates) :
		CollisionObjectSW(KIND_AREA, p_pending_shape_updates),
		monitor_query_list(this),
		moved_list(this) {
	_set_static(true); // not monitorable
	set_ray_pickable(false);
}

AreaSW::~AreaSW() {
}
