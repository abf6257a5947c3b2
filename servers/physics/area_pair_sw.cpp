#include "servers/physics/area_pair_sw.h"

#include "servers/physics/collision_solver_sw.h"

namespace {

bool area_shapes_overlap_3d(const CollisionObjectSW *p_a, int p_shape_a, const CollisionObjectSW *p_b, int p_shape_b) {
	if (p_a->is_shape_set_as_disabled(p_shape_a) || p_b->is_shape_set_as_disabled(p_shape_b)) {
		return false;
	}
	if (!p_a->test_collision_mask(p_b)) {
		return false;
	}
	return CollisionSolverSW::solve_static(p_a->get_shape(p_shape_a), p_a->get_transform() * p_a->get_shape_transform(p_shape_a),
			p_b->get_shape(p_shape_b), p_b->get_transform() * p_b->get_shape_transform(p_shape_b), nullptr, nullptr, nullptr, 0, 0);
}

} // namespace

void AreaPairSW::_enter() {
	if (area->get_space_override_mode() != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED) {
		body->add_area(area);
		overriding = true;
	}
	if (area->has_monitor_callback()) {
		area->add_body_to_query(body, body_shape, area_shape);
		counted = true;
	}
}

// Counts out only what _enter counted in, not what the current settings
// would count: a leaving for an overlap never reported (the other area was
// not monitorable, or no callback was set, when it entered) would sit in the
// monitor map at -1 and cancel a real entering counted before the same flush,
// so an area made monitorable and moved inside a monitoring one in one frame
// is re-paired and would never be reported entering. The same holds for the
// body's list of overriding areas: removing an area this pair never added
// would drop it while another shape pair still holds the body inside.
void AreaPairSW::_leave() {
	if (overriding) {
		body->remove_area(area);
		overriding = false;
	}
	if (counted) {
		area->remove_body_from_query(body, body_shape, area_shape);
		counted = false;
	}
}

bool AreaPairSW::setup(real_t p_step) {
	const bool result = area_shapes_overlap_3d(body, body_shape, area, area_shape);
	if (result != colliding) {
		if (result) {
			_enter();
		} else {
			_leave();
		}
		colliding = result;
	}
	return false; // nothing to solve
}

AreaPairSW::AreaPairSW(BodySW *p_body, int p_body_shape, AreaSW *p_area, int p_area_shape) {
	body = p_body;
	area = p_area;
	body_shape = p_body_shape;
	area_shape = p_area_shape;
	body->add_constraint(this, 0);
	area->add_constraint(this);
	if (p_body->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC) {
		p_body->set_active(true);
	}
	// A pair the step does not reach through its body (a static body made
	// or moved into the area) is set up through the area instead, or its
	// overlap would never be reported.
	if (!p_body->is_stepped()) {
		recheck_at_next_step();
	}
}

AreaPairSW::~AreaPairSW() {
	if (colliding) {
		_leave();
	}
	body->remove_constraint(this);
	area->remove_constraint(this);
}

void Area2PairSW::_enter() {
	if (area_b->has_area_monitor_callback() && area_a->is_monitorable()) {
		area_b->add_area_to_query(area_a, shape_a, shape_b);
		counted_in_b = true;
	}
	if (area_a->has_area_monitor_callback() && area_b->is_monitorable()) {
		area_a->add_area_to_query(area_b, shape_b, shape_a);
		counted_in_a = true;
	}
}

// Counts out only what _enter counted in; see AreaPairSW::_leave.
void Area2PairSW::_leave() {
	if (counted_in_b) {
		area_b->remove_area_from_query(area_a, shape_a, shape_b);
		counted_in_b = false;
	}
	if (counted_in_a) {
		area_a->remove_area_from_query(area_b, shape_b, shape_a);
		counted_in_a = false;
	}
}

bool Area2PairSW::setup(real_t p_step) {
	const bool result = area_shapes_overlap_3d(area_a, shape_a, area_b, shape_b);
	if (result != colliding) {
		if (result) {
			_enter();
		} else {
			_leave();
		}
		colliding = result;
	}
	return false; // nothing to solve
}

Area2PairSW::Area2PairSW(AreaSW *p_area_a, int p_shape_a, AreaSW *p_area_b, int p_shape_b) {
	area_a = p_area_a;
	area_b = p_area_b;
	shape_a = p_shape_a;
	shape_b = p_shape_b;
	area_a->add_constraint(this);
	area_b->add_constraint(this);
}

Area2PairSW::~Area2PairSW() {
	if (colliding) {
		_leave();
	}
	area_a->remove_constraint(this);
	area_b->remove_constraint(this);
}
