#include "servers/physics_2d/area_pair_2d_sw.h"

#include "servers/physics_2d/collision_solver_2d_sw.h"

static bool _objects_overlap(CollisionObject2DSW *p_a, int p_shape_a, CollisionObject2DSW *p_b, int p_shape_b) {
	return CollisionSolver2DSW::solve(p_a->get_shape(p_shape_a), p_a->get_transform() * p_a->get_shape_transform(p_shape_a), Vector2(),
			p_b->get_shape(p_shape_b), p_b->get_transform() * p_b->get_shape_transform(p_shape_b), Vector2(), nullptr, nullptr);
}

bool AreaPair2DSW::setup(real_t p_step) {
	bool result = false;
	if (area->is_shape_set_as_disabled(area_shape) || body->is_shape_set_as_disabled(body_shape)) {
		result = false;
	} else if (area->test_collision_mask(body) && _objects_overlap(body, body_shape, area, area_shape)) {
		result = true;
	}

	if (result != colliding) {
		if (result) {
			if (area->get_space_override_mode() != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED) {
				body->add_area(area);
			}
			if (area->has_monitor_callback()) {
				area->add_body_to_query(body, body_shape, area_shape);
			}
		} else {
			if (area->get_space_override_mode() != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED) {
				body->remove_area(area);
			}
			if (area->has_monitor_callback()) {
				area->remove_body_from_query(body, body_shape, area_shape);
			}
		}
		colliding = result;
	}
	return false; // never do any post solving
}

AreaPair2DSW::AreaPair2DSW(Body2DSW *p_body, int p_body_shape, Area2DSW *p_area, int p_area_shape) :
		Constraint2DSW(&body, 1) {
	body = p_body;
	area = p_area;
	body_shape = p_body_shape;
	area_shape = p_area_shape;
	body->add_constraint(this, 0);
	area->add_constraint(this);
	if (p_body->get_mode() == Physics2DServer::BODY_MODE_KINEMATIC) {
		p_body->set_active(true);
	}
	// A pair the step does not reach through its body (a static body made
	// or moved into the area) is set up through the area instead, or its
	// overlap would never be reported.
	if (!p_body->is_stepped()) {
		recheck_at_next_step();
	}
}

AreaPair2DSW::~AreaPair2DSW() {
	if (colliding) {
		if (area->get_space_override_mode() != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED) {
			body->remove_area(area);
		}
		if (area->has_monitor_callback()) {
			area->remove_body_from_query(body, body_shape, area_shape);
		}
	}
	body->remove_constraint(this);
	area->remove_constraint(this);
}

bool Area2Pair2DSW::setup(real_t p_step) {
	bool result = false;
	if (area_a->is_shape_set_as_disabled(shape_a) || area_b->is_shape_set_as_disabled(shape_b)) {
		result = false;
	} else if (area_a->test_collision_mask(area_b) && _objects_overlap(area_a, shape_a, area_b, shape_b)) {
		result = true;
	}

	if (result != colliding) {
		if (result) {
			if (area_b->has_area_monitor_callback() && area_a->is_monitorable()) {
				area_b->add_area_to_query(area_a, shape_a, shape_b);
				reported_b = true;
			}
			if (area_a->has_area_monitor_callback() && area_b->is_monitorable()) {
				area_a->add_area_to_query(area_b, shape_b, shape_a);
				reported_a = true;
			}
		} else {
			if (reported_b) {
				area_b->remove_area_from_query(area_a, shape_a, shape_b);
				reported_b = false;
			}
			if (reported_a) {
				area_a->remove_area_from_query(area_b, shape_b, shape_a);
				reported_a = false;
			}
		}
		colliding = result;
	}
	return false; // never do any post solving
}

Area2Pair2DSW::Area2Pair2DSW(Area2DSW *p_area_a, int p_shape_a, Area2DSW *p_area_b, int p_shape_b) :
		Constraint2DSW() {
	area_a = p_area_a;
	area_b = p_area_b;
	shape_a = p_shape_a;
	shape_b = p_shape_b;
	area_a->add_constraint(this);
	area_b->add_constraint(this);
}

Area2Pair2DSW::~Area2Pair2DSW() {
	if (colliding) {
		// Every receiver hears the overlap end, also of an area it was never
		// told of (one not monitorable): the area node drops an exit of an
		// area it does not track. An area that is monitorable but was never
		// told of is one just made monitorable, whose pairs are being built
		// again: its exit would cancel the entry the new pair counts in, and
		// the area would never be seen entering.
		if (area_b->has_area_monitor_callback() && (reported_b || !area_a->is_monitorable())) {
			area_b->remove_area_from_query(area_a, shape_a, shape_b);
		}
		if (area_a->has_area_monitor_callback() && (reported_a || !area_b->is_monitorable())) {
			area_a->remove_area_from_query(area_b, shape_b, shape_a);
		}
	}
	area_a->remove_constraint(this);
	area_b->remove_constraint(this);
}
