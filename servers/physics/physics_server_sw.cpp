// The built-in 3D server: its life cycle, the step and the query flush,
// shapes, spaces and freeing. Bodies and areas are in
// physics_server_sw_objects.cpp, joints in physics_server_sw_joints.cpp.

#include "servers/physics/physics_server_sw.h"

#include "core/object/script_language.h"
#include "core/os/os.h"
#include "servers/physics/broad_phase_octree.h"
#include "servers/physics_monitor_delivery.h"

#include <cmath>

PhysicsServerSW *PhysicsServerSW::singletonsw = nullptr;

void PhysicsServerSW::_shape_col_cbk(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata) {
	PointPairCollector *cbk = static_cast<PointPairCollector *>(p_userdata);
	if (cbk->max_pairs == 0) {
		return;
	}
	if (cbk->pair_count < cbk->max_pairs) {
		cbk->points[cbk->pair_count * 2 + 0] = p_point_A;
		cbk->points[cbk->pair_count * 2 + 1] = p_point_B;
		cbk->pair_count++;
		return;
	}
	// Full: the pair closest together makes room, unless the new one is closer.
	real_t min_depth = 1e20;
	int min_depth_idx = 0;
	for (int i = 0; i < cbk->pair_count; i++) {
		const real_t d = cbk->points[i * 2 + 0].distance_squared_to(cbk->points[i * 2 + 1]);
		if (d < min_depth) {
			min_depth = d;
			min_depth_idx = i;
		}
	}
	const real_t d = p_point_A.distance_squared_to(p_point_B);
	if (d < min_depth) {
		return;
	}
	cbk->points[min_depth_idx * 2 + 0] = p_point_A;
	cbk->points[min_depth_idx * 2 + 1] = p_point_B;
}

CollisionObjectSW *PhysicsServerSW::get_collision_object(RID p_object) const {
	if (BodySW *body = body_owner.get_or_null(p_object)) {
		return body;
	}
	return area_owner.get_or_null(p_object);
}

// shapes

RID PhysicsServerSW::shape_create(ShapeType p_shape) {
	ShapeSW *shape = nullptr;
	switch (p_shape) {
		case SHAPE_PLANE:
			shape = memnew(PlaneShapeSW);
			break;
		case SHAPE_RAY:
			shape = memnew(RayShapeSW);
			break;
		case SHAPE_SPHERE:
			shape = memnew(SphereShapeSW);
			break;
		case SHAPE_BOX:
			shape = memnew(BoxShapeSW);
			break;
		case SHAPE_CAPSULE:
			shape = memnew(CapsuleShapeSW);
			break;
		case SHAPE_CONVEX_POLYGON:
			shape = memnew(ConvexPolygonShapeSW);
			break;
		case SHAPE_CONCAVE_POLYGON:
			shape = memnew(ConcavePolygonShapeSW);
			break;
		case SHAPE_HEIGHTMAP:
			shape = memnew(HeightMapShapeSW);
			break;
		default: {
			// No cylinder, no custom shapes, nothing outside the enumeration.
			ERR_FAIL_V(RID());
		}
	}
	RID id = shape_owner.make_rid(shape);
	shape->set_self(id);
	return id;
}

void PhysicsServerSW::shape_set_data(RID p_shape, const Variant &p_data) {
	ShapeSW *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	shape->set_data(p_data);
}

void PhysicsServerSW::shape_set_custom_solver_bias(RID p_shape, real_t p_bias) {
	ShapeSW *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND(!shape);
	shape->set_custom_bias(p_bias);
}

PhysicsServer::ShapeType PhysicsServerSW::shape_get_type(RID p_shape) const {
	const ShapeSW *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, SHAPE_CUSTOM);
	return shape->get_type();
}

Variant PhysicsServerSW::shape_get_data(RID p_shape) const {
	const ShapeSW *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, Variant());
	ERR_FAIL_COND_V(!shape->is_configured(), Variant());
	return shape->get_data();
}

real_t PhysicsServerSW::shape_get_custom_solver_bias(RID p_shape) const {
	const ShapeSW *shape = shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, 0);
	return shape->get_custom_bias();
}

// spaces

RID PhysicsServerSW::space_create() {
	SpaceSW *space = memnew(SpaceSW);
	RID id = space_owner.make_rid(space);
	space->set_self(id);
	space->set_server(this);

	// The space-wide gravity and damping, below every other area.
	const RID area_id = area_create();
	AreaSW *area = area_owner.get_or_null(area_id);
	space->set_default_area(area);
	area->set_space(space);
	area->set_param(AREA_PARAM_PRIORITY, -1);

	// The second body of joints given only one.
	const RID sgb = body_create(BODY_MODE_RIGID, false);
	body_set_space(sgb, id);
	body_set_mode(sgb, BODY_MODE_STATIC);
	space->set_static_global_body(sgb);
	return id;
}

void PhysicsServerSW::space_set_active(RID p_space, bool p_active) {
	SpaceSW *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND(!space);
	if (p_active) {
		active_spaces.insert(space);
	} else {
		active_spaces.erase(space);
	}
}

bool PhysicsServerSW::space_is_active(RID p_space) const {
	SpaceSW *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND_V(!space, false);
	return active_spaces.has(space);
}

void PhysicsServerSW::space_set_param(RID p_space, SpaceParameter p_param, real_t p_value) {
	SpaceSW *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND(!space);
	space->set_param(p_param, p_value);
}

real_t PhysicsServerSW::space_get_param(RID p_space, SpaceParameter p_param) const {
	const SpaceSW *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND_V(!space, 0);
	return space->get_param(p_param);
}

PhysicsDirectSpaceState *PhysicsServerSW::space_get_direct_state(RID p_space) {
	SpaceSW *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND_V(!space, NULL); // NULL, so the reports read "Returned: __null"
	ERR_FAIL_COND_V(!doing_sync || space->is_locked(), NULL);
	return space->get_direct_state();
}

void PhysicsServerSW::space_set_debug_contacts(RID p_space, int p_max_contacts) {
	SpaceSW *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND(!space);
	space->set_debug_contacts(p_max_contacts);
}

Vector<Vector3> PhysicsServerSW::space_get_contacts(RID p_space) const {
	const SpaceSW *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND_V(!space, Vector<Vector3>());
	return space->get_debug_contacts();
}

int PhysicsServerSW::space_get_contact_count(RID p_space) const {
	const SpaceSW *space = space_owner.get_or_null(p_space);
	ERR_FAIL_COND_V(!space, 0);
	return space->get_debug_contact_count();
}

// freeing

void PhysicsServerSW::_detach_joints_of(BodySW *p_body) {
	// Joints name their bodies whether or not the bodies still list them
	// (a space change makes a body forget its constraints).
	LocalVector<JointSW *> detached;
	joint_owner.for_each([&](JointSW *p_joint) {
		if (p_joint->get_body_a() == p_body || p_joint->get_body_b() == p_body) {
			detached.push_back(p_joint);
		}
	});
	for (uint32_t i = 0; i < detached.size(); i++) {
		JointSW *joint = detached[i];
		for (int j = 0; j < joint->get_body_count(); j++) {
			if (BodySW *other = joint->get_body_ptr()[j]) {
				other->remove_constraint(joint);
			}
		}
		joint->detach_body(p_body);
	}
}

void PhysicsServerSW::_free_body(BodySW *p_body) {
	p_body->set_space(nullptr);
	_detach_joints_of(p_body);
	while (p_body->get_shape_count()) {
		p_body->remove_shape(0);
	}
	if (direct_state && direct_state->body == p_body) {
		direct_state->body = nullptr;
	}
	body_owner.free(p_body->get_self());
	memdelete(p_body);
}

void PhysicsServerSW::_free_area(AreaSW *p_area) {
	p_area->set_space(nullptr);
	while (p_area->get_shape_count()) {
		p_area->remove_shape(0);
	}
	// A space whose default area goes keeps no pointer to it.
	space_owner.for_each([&](SpaceSW *p_space) {
		if (p_space->get_default_area() == p_area) {
			p_space->set_default_area(nullptr);
		}
	});
	area_owner.free(p_area->get_self());
	memdelete(p_area);
}

void PhysicsServerSW::free(RID p_rid) {
	_update_shapes(); // pending shape changes first

	if (ShapeSW *shape = shape_owner.get_or_null(p_rid)) {
		while (shape->get_owners().size()) {
			ShapeOwnerSW *so = shape->get_owners().front()->key();
			so->remove_shape(shape);
		}
		shape_owner.free(p_rid);
		memdelete(shape);
	} else if (BodySW *body = body_owner.get_or_null(p_rid)) {
		_free_body(body);
	} else if (AreaSW *area = area_owner.get_or_null(p_rid)) {
		_free_area(area);
	} else if (SpaceSW *space = space_owner.get_or_null(p_rid)) {
		while (space->get_objects().size()) {
			CollisionObjectSW *co = space->get_objects().front()->get();
			co->set_space(nullptr);
		}
		// Each area took what it had queued here with it as it left (its
		// exits go out at the next flush). Should anything still be linked,
		// the queues let go of it now: left in, they would report themselves
		// not empty as the space is deleted and keep the area linked to a
		// dead list.
		for (SelfList<AreaSW>::List *queue : { &space->get_monitor_query_list(), &space->get_moved_area_list() }) {
			while (queue->first()) {
				queue->remove(queue->first());
			}
		}
		active_spaces.erase(space);
		if (AreaSW *default_area = space->get_default_area()) {
			free(default_area->get_self());
		}
		if (body_owner.owns(space->get_static_global_body())) {
			free(space->get_static_global_body());
		}
		space_owner.free(p_rid);
		memdelete(space);
	} else if (JointSW *joint = joint_owner.get_or_null(p_rid)) {
		for (int i = 0; i < joint->get_body_count(); i++) {
			if (BodySW *b = joint->get_body_ptr()[i]) {
				b->remove_constraint(joint);
			}
		}
		joint_owner.free(p_rid);
		memdelete(joint);
	} else {
		ERR_FAIL();
	}
}

// life cycle and step

void PhysicsServerSW::set_active(bool p_active) {
	active = p_active;
}

void PhysicsServerSW::init() {
	doing_sync = true;
	iterations = 8;
	stepper = memnew(StepSW);
	direct_state = memnew(PhysicsDirectBodyStateSW);
}

void PhysicsServerSW::_update_shapes() {
	while (pending_shape_update_list.first()) {
		CollisionObjectSW *co = pending_shape_update_list.first()->self();
		co->_take_pending_shape_update();
		co->_shape_changed();
	}
}

void PhysicsServerSW::step(float p_step) {
	if (!active || !stepper) {
		return;
	}
	_update_shapes();
	doing_sync = false;

	// A step of no length (a time scale of 0) is taken like any other, so
	// callbacks and moved areas still have their step; whatever divides by
	// the step guards that division itself. A negative step runs the spaces
	// backwards.
	direct_state->step = p_step;
	island_count = 0;
	active_objects = 0;
	collision_pairs = 0;
	for (Set<SpaceSW *, SpaceSWOrder>::Element *E = active_spaces.front(); E; E = E->next()) {
		stepper->step(E->get(), p_step, iterations);
		island_count += E->get()->get_island_count();
		active_objects += E->get()->get_active_objects();
		collision_pairs += E->get()->get_collision_pairs();
	}
}

void PhysicsServerSW::sync() {
}

// Delivers one space's force-integration callbacks, then its monitor
// events. A callback may free anything, this space included: the space is
// looked up again before each delivery.
void PhysicsServerSW::_flush_space_queries(const RID &p_space) {
	while (true) {
		SpaceSW *space = space_owner.get_or_null(p_space);
		if (!space || !space->get_state_query_list().first()) {
			break;
		}
		SelfList<BodySW> *first = space->get_state_query_list().first();
		BodySW *body = first->self();
		space->body_remove_from_state_query_list(first);
		const BodySW::ForceIntegrationCallback *fi = body->get_force_integration_callback();
		if (!fi) {
			continue;
		}
		// The shared state follows the queue even past a receiver that is
		// gone: a state object kept by a script reads the last body queued.
		direct_state->body = body;
		Object *obj = ObjectDB::get_instance(fi->id);
		if (!obj) {
			body->clear_force_integration_callback(); // the receiver is gone
			continue;
		}
		const StringName method = fi->method;
		const Variant udata = fi->udata;
		const Variant state = direct_state;
		const Variant *args[2] = { &state, &udata };
		VariantCallError ce;
		obj->call(method, args, udata.get_type() == Variant::NIL ? 1 : 2, ce);
	}
	physics_deliver_space_monitor_events<SpaceSW, AreaSW>(space_owner, area_owner, p_space);
}

void PhysicsServerSW::flush_queries() {
	if (!active || !stepper) {
		return;
	}
	doing_sync = true;
	flushing_queries = true;
	const uint64_t time_beg = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;

	flush_spaces.clear();
	for (Set<SpaceSW *, SpaceSWOrder>::Element *E = active_spaces.front(); E; E = E->next()) {
		flush_spaces.push_back(E->get()->get_self());
	}
	for (uint32_t i = 0; i < flush_spaces.size(); i++) {
		SpaceSW *space = space_owner.get_or_null(flush_spaces[i]);
		if (space && active_spaces.has(space)) {
			_flush_space_queries(flush_spaces[i]);
		}
	}
	physics_deliver_listed_monitor_events<AreaSW>(spaceless_monitor_queue, area_owner);
	flushing_queries = false;
	_send_profiling_frame(time_beg);
}

// The phase times of the last step, summed over the active spaces, and
// this flush's time, as name / seconds pairs for the profiler.
void PhysicsServerSW::_send_profiling_frame(uint64_t p_flush_begin) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger || !debugger->is_profiling()) {
		return;
	}
	static const char *const phase_names[SpaceSW::ELAPSED_TIME_MAX] = {
		"integrate_forces", "generate_islands", "setup_constraints", "solve_constraints", "integrate_velocities"
	};
	uint64_t total_time[SpaceSW::ELAPSED_TIME_MAX] = {};
	for (Set<SpaceSW *, SpaceSWOrder>::Element *E = active_spaces.front(); E; E = E->next()) {
		for (int i = 0; i < SpaceSW::ELAPSED_TIME_MAX; i++) {
			total_time[i] += E->get()->get_elapsed_time(SpaceSW::ElapsedTime(i));
		}
	}
	Array values;
	values.resize(SpaceSW::ELAPSED_TIME_MAX * 2 + 2);
	for (int i = 0; i < SpaceSW::ELAPSED_TIME_MAX; i++) {
		values[i * 2 + 0] = String(phase_names[i]);
		values[i * 2 + 1] = double(total_time[i]) / 1000000.0;
	}
	const uint64_t now = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : p_flush_begin;
	values[SpaceSW::ELAPSED_TIME_MAX * 2] = String("flush_queries");
	values[SpaceSW::ELAPSED_TIME_MAX * 2 + 1] = double(now - p_flush_begin) / 1000000.0;
	debugger->add_profiling_frame_data("physics", values);
}

void PhysicsServerSW::finish() {
	if (stepper) {
		memdelete(stepper);
		stepper = nullptr;
	}
	if (direct_state) {
		memdelete(direct_state);
		direct_state = nullptr;
	}
}

int PhysicsServerSW::get_process_info(ProcessInfo p_info) {
	switch (p_info) {
		case INFO_ACTIVE_OBJECTS:
			return active_objects;
		case INFO_COLLISION_PAIRS:
			return collision_pairs;
		case INFO_ISLAND_COUNT:
			return island_count;
	}
	return 0;
}

PhysicsServerSW::PhysicsServerSW() {
	singletonsw = this;
	BroadPhaseSW::create_func = BroadPhaseOctree::_create;
}

PhysicsServerSW::~PhysicsServerSW() {
	// A shape change still pending means objects were left alive, and the
	// pending list says so as it goes ("Condition "_first != __null" is
	// true.", from the list's destructor). Freeing them below would empty it
	// first, so what it holds is handed to a list that goes now.
	{
		SelfList<CollisionObjectSW>::List left_pending;
		while (SelfList<CollisionObjectSW> *link = pending_shape_update_list.first()) {
			pending_shape_update_list.remove(link);
			left_pending.add_last(link);
		}
	}
	// What the game left alive goes with the server: joints first, then the
	// spaces (with their default areas and anchors), then the rest. Left
	// alive, every one of them would be leaked at each teardown, since
	// nothing holds them once the owners go, and the sanitizer builds' leak
	// check fails on them.
	LocalVector<RID> left;
	joint_owner.for_each([&](JointSW *p_joint) { left.push_back(p_joint->get_self()); });
	space_owner.for_each([&](SpaceSW *p_space) { left.push_back(p_space->get_self()); });
	for (uint32_t i = 0; i < left.size(); i++) {
		free(left[i]);
	}
	left.clear();
	body_owner.for_each([&](BodySW *p_body) { left.push_back(p_body->get_self()); });
	area_owner.for_each([&](AreaSW *p_area) { left.push_back(p_area->get_self()); });
	shape_owner.for_each([&](ShapeSW *p_shape) { left.push_back(p_shape->get_self()); });
	for (uint32_t i = 0; i < left.size(); i++) {
		free(left[i]);
	}
	finish();
	active_spaces.clear();
	if (singletonsw == this) {
		singletonsw = nullptr;
	}
}
