#include "servers/physics_2d/area_2d_sw.h"

#include "core/object/object.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "servers/physics_monitor_delivery.h"

Area2DSW::BodyKey::BodyKey(CollisionObject2DSW *p_object, uint32_t p_body_shape, uint32_t p_area_shape) {
	rid = p_object->get_self();
	instance_id = p_object->get_instance_id();
	body_shape = p_body_shape;
	area_shape = p_area_shape;
}

void Area2DSW::queue_moved() {
	if (!moved_list.in_list() && get_space()) {
		get_space()->area_add_to_moved_list(&moved_list);
	}
}

void Area2DSW::_shapes_changed() {
	queue_moved();
}

void Area2DSW::set_transform(const Transform2D &p_transform) {
	queue_moved();
	_set_transform(p_transform);
	_set_inv_transform(p_transform.affine_inverse());
}

void Area2DSW::set_space(Space2DSW *p_space) {
	Space2DSW *old_space = get_space();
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

void Area2DSW::set_monitor_callback(ObjectID p_id, const StringName &p_method) {
	if (p_id == monitor_callback_id) {
		monitor_callback_method = p_method;
		return;
	}
	_unregister_shapes();
	monitor_callback_id = p_id;
	monitor_callback_method = p_method;
	monitored_bodies.clear();
	monitored_areas.clear();
	_shape_changed();
	queue_moved();
}

void Area2DSW::set_area_monitor_callback(ObjectID p_id, const StringName &p_method) {
	if (p_id == area_monitor_callback_id) {
		area_monitor_callback_method = p_method;
		return;
	}
	_unregister_shapes();
	area_monitor_callback_id = p_id;
	area_monitor_callback_method = p_method;
	monitored_bodies.clear();
	monitored_areas.clear();
	_shape_changed();
	queue_moved();
}

void Area2DSW::set_space_override_mode(Physics2DServer::AreaSpaceOverrideMode p_mode) {
	// Always stored; the pairs are rebuilt only when the area turns its
	// effect on or off.
	const bool do_override = p_mode != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED;
	const bool did_override = space_override_mode != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED;
	if (do_override == did_override) {
		space_override_mode = p_mode;
		return;
	}
	_unregister_shapes();
	space_override_mode = p_mode;
	_shape_changed();
}

void Area2DSW::set_param(Physics2DServer::AreaParameter p_param, const Variant &p_value) {
	switch (p_param) {
		case Physics2DServer::AREA_PARAM_GRAVITY:
			gravity = p_value;
			break;
		case Physics2DServer::AREA_PARAM_GRAVITY_VECTOR:
			gravity_vector = p_value;
			break;
		case Physics2DServer::AREA_PARAM_GRAVITY_IS_POINT:
			gravity_is_point = p_value;
			break;
		case Physics2DServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
			gravity_distance_scale = p_value;
			break;
		case Physics2DServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
			point_attenuation = p_value;
			break;
		case Physics2DServer::AREA_PARAM_LINEAR_DAMP:
			linear_damp = p_value;
			break;
		case Physics2DServer::AREA_PARAM_ANGULAR_DAMP:
			angular_damp = p_value;
			break;
		case Physics2DServer::AREA_PARAM_PRIORITY:
			priority = p_value;
			break;
	}
}

Variant Area2DSW::get_param(Physics2DServer::AreaParameter p_param) const {
	switch (p_param) {
		case Physics2DServer::AREA_PARAM_GRAVITY:
			return gravity;
		case Physics2DServer::AREA_PARAM_GRAVITY_VECTOR:
			return gravity_vector;
		case Physics2DServer::AREA_PARAM_GRAVITY_IS_POINT:
			return gravity_is_point;
		case Physics2DServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
			return gravity_distance_scale;
		case Physics2DServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
			return point_attenuation;
		case Physics2DServer::AREA_PARAM_LINEAR_DAMP:
			return linear_damp;
		case Physics2DServer::AREA_PARAM_ANGULAR_DAMP:
			return angular_damp;
		case Physics2DServer::AREA_PARAM_PRIORITY:
			return priority;
	}
	return Variant();
}

void Area2DSW::_queue_monitor_update() {
	ERR_FAIL_COND(!get_space());
	if (!monitor_query_list.in_list()) {
		get_space()->area_add_to_monitor_query_list(&monitor_query_list);
	}
}

void Area2DSW::add_body_to_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	const BodyKey bk(p_body, p_body_shape, p_area_shape);
	monitored_bodies[bk].inc();
	if (!monitor_query_list.in_list()) {
		_queue_monitor_update();
	}
}

void Area2DSW::remove_body_from_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	const BodyKey bk(p_body, p_body_shape, p_area_shape);
	monitored_bodies[bk].dec();
	if (!monitor_query_list.in_list()) {
		_queue_monitor_update();
	}
}

void Area2DSW::add_area_to_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape) {
	const BodyKey bk(p_area, p_area_shape, p_self_shape);
	monitored_areas[bk].inc();
	if (!monitor_query_list.in_list()) {
		_queue_monitor_update();
	}
}

void Area2DSW::remove_area_from_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape) {
	const BodyKey bk(p_area, p_area_shape, p_self_shape);
	monitored_areas[bk].dec();
	if (!monitor_query_list.in_list()) {
		_queue_monitor_update();
	}
}

// The static flag of the broadphase entries follows; the broadphase
// rebuilds their pairs under it. What the new flag still pairs the area
// with is counted out now and in again when the new pairs are set up; what
// it no longer pairs with is reported leaving.
void Area2DSW::set_monitorable(bool p_monitorable) {
	if (monitorable == p_monitorable) {
		return;
	}
	monitorable = p_monitorable;
	_set_static(!monitorable);
	// The new pairs are only set up for a moved area: without this, one
	// made monitorable while resting inside a monitoring area would not be
	// seen entering until one of them moved.
	queue_moved();
}

bool Area2DSW::check_receiver(bool p_areas) {
	ObjectID &id = p_areas ? area_monitor_callback_id : monitor_callback_id;
	Map<BodyKey, BodyState> &map = p_areas ? monitored_areas : monitored_bodies;
	if (id == 0 || map.empty() || ObjectDB::get_instance(id)) {
		return true;
	}
	map.clear();
	id = 0;
	return false;
}

bool Area2DSW::take_next_event(bool p_areas, bool p_first, BodyKey &r_after, MonitorEvent &r_event) {
	const ObjectID id = p_areas ? area_monitor_callback_id : monitor_callback_id;
	Map<BodyKey, BodyState> &map = p_areas ? monitored_areas : monitored_bodies;
	if (id == 0) {
		return false;
	}
	return physics_take_next_monitor_event(map, id, p_areas ? area_monitor_callback_method : monitor_callback_method, Physics2DServer::AREA_BODY_ADDED, Physics2DServer::AREA_BODY_REMOVED, p_first, r_after, r_event);
}

Area2DSW::Area2DSW() :
		CollisionObject2DSW(TYPE_AREA),
		monitor_query_list(this),
		moved_list(this) {
	_set_static(true); //areas are not active by default
}

Area2DSW::~Area2DSW() {
}
