/*
 * Gives the 2D physics engine its handle-based front end: callers hold RIDs, and most calls look
 * one up in its owner table, check it and pass the work to the object behind it. A frame runs as
 * step(), which advances the active spaces and totals their counters, then flush_queries(), which
 * hands the results to callbacks. Shape changes wait in a pending list that is drained before
 * steps, frees and some body operations. Calls that need stable collision data are refused while
 * flushing_queries is set or a space is locked. init() must come before stepping, and finish()
 * undoes it.
 */
#include "servers/physics_2d/physics_2d_server_sw.h"

#include "core/config/project_settings.h"
#include "core/object/script_language.h"
#include "core/os/os.h"
#include "core/variant/array.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_monitor_delivery.h"

// Set by the constructor. The destructor clears it just when it still points at the object being
// destroyed, so a server built later keeps its own registration.
Physics2DServerSW *Physics2DServerSW::singletonsw = nullptr;

// Handle look-ups: a handle that names no such object is reported with the
// variable's name and the operation does nothing.
#define GET_SPACE(m_rid) Space2DSW *space = space_owner.get_or_null(m_rid)
// These macros declare a local of a fixed name, so one of them can be used once per scope, and the
// null check has to follow as a separate statement. Writing const in front, as the getters do,
// makes the result a pointer to a const object.
#define GET_AREA(m_rid) Area2DSW *area = area_owner.get_or_null(m_rid)
#define GET_BODY(m_rid) Body2DSW *body = body_owner.get_or_null(m_rid)
#define GET_SHAPE(m_rid) Shape2DSW *shape = shape_owner.get_or_null(m_rid)
#define GET_JOINT(m_rid) Joint2DSW *joint = joint_owner.get_or_null(m_rid)

// Receives contact pairs from the collision solver and keeps the deepest ones that fit. p_userdata
// must be a CollCbkData whose ptr has room for two vectors per contact: pair i sits at ptr[i * 2]
// and ptr[i * 2 + 1], so max contacts need 2 * max vectors. Pairs may first be filtered by
// direction and depth.
void Physics2DServerSW::_shape_col_cbk(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata) {
	CollCbkData *cbk = static_cast<CollCbkData *>(p_userdata);
	// Without room there is no first pair for the full-buffer search below to start from, so this
	// has to be tested before amount is compared with max.
	if (cbk->max == 0) {
		return;
	}
	// A zero valid_dir switches both filters off. Depth is compared squared to spare a square
	// root: with valid_depth 2, a pair 3 apart gives 9 > 4 and is counted in invalid_by_dir
	// instead of being stored.
	if (cbk->valid_dir != Vector2()) {
		if (p_point_A.distance_squared_to(p_point_B) > cbk->valid_depth * cbk->valid_depth) {
			cbk->invalid_by_dir++;
			return;
		}
		const Vector2 rel_dir = (p_point_A - p_point_B).normalized();
		// The dot product is the cosine of the angle between the two directions, provided
		// valid_dir has unit length. With valid_dir (0, -1), a direction of (0.6, -0.8) gives 0.8
		// and passes, while (0.8, -0.6) gives 0.6, below about 0.707, and is rejected.
		if (cbk->valid_dir.dot(rel_dir) < Math_SQRT12) { // sqrt(2)/2.0 - 45 degrees
			cbk->invalid_by_dir++;
			return;
		}
	}

	if (cbk->amount == cbk->max) {
		// Full: replace the contact of least depth if this one is deeper.
		// The search starts at the first stored pair, not at a large
		// constant: shapes a game scales far enough have every pair deeper
		// than any such constant.
		real_t min_depth = cbk->ptr[0].distance_squared_to(cbk->ptr[1]);
		int min_depth_idx = 0;
		for (int i = 1; i < cbk->amount; i++) {
			const real_t d = cbk->ptr[i * 2 + 0].distance_squared_to(cbk->ptr[i * 2 + 1]);
			if (d < min_depth) {
				min_depth = d;
				min_depth_idx = i;
			}
		}
		const real_t d = p_point_A.distance_squared_to(p_point_B);
		// A pair exactly as deep as the shallowest stored one is not dropped here; it takes that
		// one's place.
		if (d < min_depth) {
			return;
		}
		// With stored squared depths 4, 1 and 9 and a new pair at 2.25, the search ends on index
		// 1, so ptr[2] and ptr[3] are overwritten and amount stays at 3.
		cbk->ptr[min_depth_idx * 2 + 0] = p_point_A;
		cbk->ptr[min_depth_idx * 2 + 1] = p_point_B;
		// Replacements count as passed too, so passed can grow beyond amount, which stops at max.
		cbk->passed++;
	} else {
		cbk->ptr[cbk->amount * 2 + 0] = p_point_A;
		cbk->ptr[cbk->amount * 2 + 1] = p_point_B;
		cbk->amount++;
		cbk->passed++;
	}
}

// shapes

RID Physics2DServerSW::_shape_create(ShapeType p_shape) {
	// Builds the shape for a type and registers it. The table maps the handle to the object, and
	// set_self() stores the handle in the object, which is how later calls such as
	// body_get_shape() get from a shape back to its RID.
	Shape2DSW *shape = nullptr;
	switch (p_shape) {
		case SHAPE_LINE:
			shape = memnew(LineShape2DSW);
			break;
		case SHAPE_RAY:
			shape = memnew(RayShape2DSW);
			break;
		case SHAPE_SEGMENT:
			shape = memnew(SegmentShape2DSW);
			break;
		case SHAPE_CIRCLE:
			shape = memnew(CircleShape2DSW);
			break;
		case SHAPE_RECTANGLE:
			shape = memnew(RectangleShape2DSW);
			break;
		case SHAPE_CAPSULE:
			shape = memnew(CapsuleShape2DSW);
			break;
		case SHAPE_CONVEX_POLYGON:
			shape = memnew(ConvexPolygonShape2DSW);
			break;
		case SHAPE_CONCAVE_POLYGON:
			shape = memnew(ConcavePolygonShape2DSW);
			break;
		// There is no class to build for a custom shape, so the request is reported and an empty
		// handle comes back before anything is registered.
		case SHAPE_CUSTOM:
			ERR_FAIL_V(RID());
	}
	const RID id = shape_owner.make_rid(shape);
	shape->set_self(id);
	return id;
}

// This and the creators below fix the type themselves, so none of them can reach the custom case
// of _shape_create().
RID Physics2DServerSW::line_shape_create() {
	return _shape_create(SHAPE_LINE);
}
RID Physics2DServerSW::ray_shape_create() {
	return _shape_create(SHAPE_RAY);
}
RID Physics2DServerSW::segment_shape_create() {
	return _shape_create(SHAPE_SEGMENT);
}
RID Physics2DServerSW::circle_shape_create() {
	return _shape_create(SHAPE_CIRCLE);
}
RID Physics2DServerSW::rectangle_shape_create() {
	return _shape_create(SHAPE_RECTANGLE);
}
RID Physics2DServerSW::capsule_shape_create() {
	return _shape_create(SHAPE_CAPSULE);
}
RID Physics2DServerSW::convex_polygon_shape_create() {
	return _shape_create(SHAPE_CONVEX_POLYGON);
}
RID Physics2DServerSW::concave_polygon_shape_create() {
	return _shape_create(SHAPE_CONCAVE_POLYGON);
}

void Physics2DServerSW::shape_set_data(RID p_shape, const Variant &p_data) {
	GET_SHAPE(p_shape);
	ERR_FAIL_COND(!shape);
	shape->set_data(p_data);
}

void Physics2DServerSW::shape_set_custom_solver_bias(RID p_shape, real_t p_bias) {
	GET_SHAPE(p_shape);
	ERR_FAIL_COND(!shape);
	shape->set_custom_bias(p_bias);
}

// An unknown handle is reported and answered with SHAPE_CUSTOM, a type that _shape_create() never
// produces, so the answer can't be mistaken for one of its shapes.
Physics2DServer::ShapeType Physics2DServerSW::shape_get_type(RID p_shape) const {
	const GET_SHAPE(p_shape);
	ERR_FAIL_COND_V(!shape, SHAPE_CUSTOM);
	return shape->get_type();
}

Variant Physics2DServerSW::shape_get_data(RID p_shape) const {
	const GET_SHAPE(p_shape);
	ERR_FAIL_COND_V(!shape, Variant());
	// A shape that has not been configured has no data to hand back; the caller gets an empty
	// Variant and a report.
	ERR_FAIL_COND_V(!shape->is_configured(), Variant());
	return shape->get_data();
}

real_t Physics2DServerSW::shape_get_custom_solver_bias(RID p_shape) const {
	const GET_SHAPE(p_shape);
	ERR_FAIL_COND_V(!shape, 0);
	return shape->get_custom_bias();
}

// Tests two shapes, each with its own transform and motion, and gathers contact pairs in r_results
// as A's point followed by B's. The array must hold 2 * p_result_max vectors, and r_result_count
// counts pairs, not vectors. The return value is the solver's verdict, which is separate from how
// many pairs were stored.
bool Physics2DServerSW::shape_collide(RID p_shape_A, const Transform2D &p_xform_A, const Vector2 &p_motion_A, RID p_shape_B, const Transform2D &p_xform_B, const Vector2 &p_motion_B, Vector2 *r_results, int p_result_max, int &r_result_count) {
	Shape2DSW *shape_A = shape_owner.get_or_null(p_shape_A);
	ERR_FAIL_COND_V(!shape_A, false);
	Shape2DSW *shape_B = shape_owner.get_or_null(p_shape_B);
	ERR_FAIL_COND_V(!shape_B, false);

	// No buffer is taken as no room: the callback would write through null.
	if (p_result_max == 0 || !r_results) {
		// Here the caller wants a plain yes or no: the solver runs without a callback, and
		// r_result_count keeps whatever value the caller gave it.
		return CollisionSolver2DSW::solve(shape_A, p_xform_A, p_motion_A, shape_B, p_xform_B, p_motion_B, nullptr, nullptr);
	}
	CollCbkData cbk;
	cbk.max = p_result_max;
	cbk.amount = 0;
	cbk.passed = 0;
	cbk.ptr = r_results;

	const bool res = CollisionSolver2DSW::solve(shape_A, p_xform_A, p_motion_A, shape_B, p_xform_B, p_motion_B, _shape_col_cbk, &cbk);
	// This is the number of pairs held at the end. Pairs turned away or replaced once the buffer
	// was full do not raise it.
	r_result_count = cbk.amount;
	return res;
}

// spaces

RID Physics2DServerSW::space_create() {
	// Creates a space together with the default area that goes with it. The space is not put in
	// active_spaces, so step() and flush_queries() pass over it until space_set_active() is
	// called.
	Space2DSW *space = memnew(Space2DSW);
	const RID id = space_owner.make_rid(space);
	space->set_self(id);
	const RID area_id = area_create();
	Area2DSW *area = area_owner.get_or_null(area_id);
	ERR_FAIL_COND_V(!area, RID());
	// The link runs both ways: the space knows its default area, which lets a space handle stand
	// in for that area in the calls further down, and the area is a member of the space like any
	// other. free() takes both links apart when the space goes.
	space->set_default_area(area);
	area->set_space(space);
	// Minus one is numerically below the priority of any area set to zero or more.
	area->set_priority(-1);
	return id;
}

// Activity is nothing more than membership in active_spaces. Repeating a call with the same value
// changes nothing, since the set holds a space once and erasing an absent one has no effect.
void Physics2DServerSW::space_set_active(RID p_space, bool p_active) {
	GET_SPACE(p_space);
	ERR_FAIL_COND(!space);
	if (p_active) {
		active_spaces.insert(space);
	} else {
		active_spaces.erase(space);
	}
}

bool Physics2DServerSW::space_is_active(RID p_space) const {
	const GET_SPACE(p_space);
	ERR_FAIL_COND_V(!space, false);
	// The set is keyed on pointers to non-const spaces, so the const added by the look-up has to
	// be cast away; the search does not modify the space.
	return active_spaces.has(const_cast<Space2DSW *>(space));
}

void Physics2DServerSW::space_set_param(RID p_space, SpaceParameter p_param, real_t p_value) {
	GET_SPACE(p_space);
	ERR_FAIL_COND(!space);
	space->set_param(p_param, p_value);
}

real_t Physics2DServerSW::space_get_param(RID p_space, SpaceParameter p_param) const {
	const GET_SPACE(p_space);
	ERR_FAIL_COND_V(!space, 0);
	return space->get_param(p_param);
}

void Physics2DServerSW::space_set_debug_contacts(RID p_space, int p_max_contacts) {
	GET_SPACE(p_space);
	ERR_FAIL_COND(!space);
	space->set_debug_contacts(p_max_contacts);
}

Vector<Vector2> Physics2DServerSW::space_get_contacts(RID p_space) const {
	GET_SPACE(p_space);
	ERR_FAIL_COND_V(!space, Vector<Vector2>());
	return space->get_debug_contacts();
}

int Physics2DServerSW::space_get_contact_count(RID p_space) const {
	GET_SPACE(p_space);
	ERR_FAIL_COND_V(!space, 0);
	return space->get_debug_contact_count();
}

// Gives access to the space's query object. With threads in use it is handed out just between
// sync() and end_sync(), and never while the space is locked, because its data may be changing at
// those times. A refusal returns null, which the caller has to check.
Physics2DDirectSpaceState *Physics2DServerSW::space_get_direct_state(RID p_space) {
	GET_SPACE(p_space);
	// NULL, so the reports read "Returned: __null".
	ERR_FAIL_COND_V(!space, NULL);
	ERR_FAIL_COND_V((using_threads && !doing_sync) || space->is_locked(), NULL);
	return space->get_direct_state();
}

// areas

RID Physics2DServerSW::area_create() {
	// Creates an area that belongs to no space yet. It is given the server's own queue so that
	// monitor events arising outside a space still have a place to wait; flush_queries() delivers
	// that queue after the spaces.
	Area2DSW *area = memnew(Area2DSW);
	const RID rid = area_owner.make_rid(area);
	area->set_self(rid);
	area->set_spaceless_monitor_queue(&spaceless_monitor_queue);
	return rid;
}

void Physics2DServerSW::area_set_space(RID p_area, RID p_space) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	Space2DSW *space = nullptr;
	// An empty handle means taking the area out of its space, while a non-empty one that names no
	// space is an error and leaves the area where it was. body_set_space() is more lenient and
	// takes both as no space.
	if (p_space.is_valid()) {
		space = space_owner.get_or_null(p_space);
		ERR_FAIL_COND(!space);
	}
	// Returning early keeps the area's constraints when nothing changes. On a real move they are
	// cleared before the switch, while the area still belongs to the space in which they were
	// formed.
	if (area->get_space() == space) {
		return; // pointless
	}
	area->clear_constraints();
	area->set_space(space);
}

RID Physics2DServerSW::area_get_space(RID p_area) const {
	const GET_AREA(p_area);
	ERR_FAIL_COND_V(!area, RID());
	Space2DSW *space = area->get_space();
	if (!space) {
		return RID();
	}
	return space->get_self();
}

void Physics2DServerSW::area_set_space_override_mode(RID p_area, AreaSpaceOverrideMode p_mode) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	area->set_space_override_mode(p_mode);
}

Physics2DServer::AreaSpaceOverrideMode Physics2DServerSW::area_get_space_override_mode(RID p_area) const {
	const GET_AREA(p_area);
	ERR_FAIL_COND_V(!area, AREA_SPACE_OVERRIDE_DISABLED);
	return area->get_space_override_mode();
}

void Physics2DServerSW::area_add_shape(RID p_area, RID p_shape, const Transform2D &p_transform, bool p_disabled) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	GET_SHAPE(p_shape);
	ERR_FAIL_COND(!shape);
	area->add_shape(shape, p_transform, p_disabled);
}

void Physics2DServerSW::area_set_shape(RID p_area, int p_shape_idx, RID p_shape) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	GET_SHAPE(p_shape);
	ERR_FAIL_COND(!shape);
	// Swapping in a shape demands one that is already configured; area_add_shape() makes no such
	// check at this level.
	ERR_FAIL_COND(!shape->is_configured());
	area->set_shape(p_shape_idx, shape);
}

void Physics2DServerSW::area_set_shape_transform(RID p_area, int p_shape_idx, const Transform2D &p_transform) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	area->set_shape_transform(p_shape_idx, p_transform);
}

void Physics2DServerSW::area_set_shape_disabled(RID p_area, int p_shape, bool p_disabled) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	// The index is checked here, before the flush check, so a bad index is what gets reported when
	// both conditions fail.
	ERR_FAIL_INDEX(p_shape, area->get_shape_count());
	// Monitor callbacks run during a flush, and toggling a shape then would alter the space's
	// collision state in the middle of delivery. An area in no space has no such state and may be
	// changed at any time. The same guard protects area_set_monitorable() and the matching body
	// calls.
	ERR_FAIL_COND(area->get_space() && flushing_queries);
	area->set_shape_as_disabled(p_shape, p_disabled);
}

int Physics2DServerSW::area_get_shape_count(RID p_area) const {
	const GET_AREA(p_area);
	// Minus one tells an unknown area apart from a known one without shapes, which gives 0.
	ERR_FAIL_COND_V(!area, -1);
	return area->get_shape_count();
}

RID Physics2DServerSW::area_get_shape(RID p_area, int p_shape_idx) const {
	const GET_AREA(p_area);
	ERR_FAIL_COND_V(!area, RID());
	// has_shape_index() gets this function's name along with the index, so the check is made on
	// behalf of the caller's operation. Failing it gives an empty handle, and get_shape() is never
	// reached with a bad index.
	if (!area->has_shape_index(p_shape_idx, FUNCTION_STR)) {
		return RID();
	}
	Shape2DSW *shape = area->get_shape(p_shape_idx);
	ERR_FAIL_COND_V(!shape, RID());
	return shape->get_self();
}

Transform2D Physics2DServerSW::area_get_shape_transform(RID p_area, int p_shape_idx) const {
	const GET_AREA(p_area);
	ERR_FAIL_COND_V(!area, Transform2D());
	if (!area->has_shape_index(p_shape_idx, FUNCTION_STR)) {
		return Transform2D();
	}
	return area->get_shape_transform(p_shape_idx);
}

void Physics2DServerSW::area_remove_shape(RID p_area, int p_shape_idx) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	area->remove_shape(p_shape_idx);
}

void Physics2DServerSW::area_clear_shapes(RID p_area) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	// Removing index 0 until the count is zero avoids tracking indices that shift as shapes go. It
	// relies on remove_shape() lowering the count each time.
	while (area->get_shape_count()) {
		area->remove_shape(0);
	}
}

void Physics2DServerSW::area_attach_object_instance_id(RID p_area, ObjectID p_id) {
	// A space handle is accepted where an area is expected and is exchanged for the handle of that
	// space's default area. This is how callers reach the default area without knowing its RID.
	// The other instance id calls and the parameter calls below do the same; area_set_transform()
	// and area_get_transform() do not.
	if (space_owner.owns(p_area)) {
		Space2DSW *space = space_owner.get_or_null(p_area);
		p_area = space->get_default_area()->get_self();
	}
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	area->set_instance_id(p_id);
}

ObjectID Physics2DServerSW::area_get_object_instance_id(RID p_area) const {
	if (space_owner.owns(p_area)) {
		Space2DSW *space = space_owner.get_or_null(p_area);
		p_area = space->get_default_area()->get_self();
	}
	const GET_AREA(p_area);
	ERR_FAIL_COND_V(!area, 0);
	return area->get_instance_id();
}

void Physics2DServerSW::area_attach_canvas_instance_id(RID p_area, ObjectID p_id) {
	if (space_owner.owns(p_area)) {
		Space2DSW *space = space_owner.get_or_null(p_area);
		p_area = space->get_default_area()->get_self();
	}
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	area->set_canvas_instance_id(p_id);
}

ObjectID Physics2DServerSW::area_get_canvas_instance_id(RID p_area) const {
	if (space_owner.owns(p_area)) {
		Space2DSW *space = space_owner.get_or_null(p_area);
		p_area = space->get_default_area()->get_self();
	}
	const GET_AREA(p_area);
	ERR_FAIL_COND_V(!area, 0);
	return area->get_canvas_instance_id();
}

// Given a space's handle, this changes the default area of that space, so one call can set a
// parameter for the space as a whole.
void Physics2DServerSW::area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) {
	if (space_owner.owns(p_area)) {
		Space2DSW *space = space_owner.get_or_null(p_area);
		p_area = space->get_default_area()->get_self();
	}
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	area->set_param(p_param, p_value);
}

void Physics2DServerSW::area_set_transform(RID p_area, const Transform2D &p_transform) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	area->set_transform(p_transform);
}

Variant Physics2DServerSW::area_get_param(RID p_area, AreaParameter p_param) const {
	if (space_owner.owns(p_area)) {
		Space2DSW *space = space_owner.get_or_null(p_area);
		p_area = space->get_default_area()->get_self();
	}
	const GET_AREA(p_area);
	ERR_FAIL_COND_V(!area, Variant());
	return area->get_param(p_param);
}

Transform2D Physics2DServerSW::area_get_transform(RID p_area) const {
	const GET_AREA(p_area);
	ERR_FAIL_COND_V(!area, Transform2D());
	return area->get_transform();
}

void Physics2DServerSW::area_set_pickable(RID p_area, bool p_pickable) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	area->set_pickable(p_pickable);
}

void Physics2DServerSW::area_set_monitorable(RID p_area, bool p_monitorable) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	ERR_FAIL_COND(area->get_space() && flushing_queries);
	area->set_monitorable(p_monitorable);
}

void Physics2DServerSW::area_set_collision_mask(RID p_area, uint32_t p_mask) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	area->set_collision_mask(p_mask);
}

void Physics2DServerSW::area_set_collision_layer(RID p_area, uint32_t p_layer) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	area->set_collision_layer(p_layer);
}

void Physics2DServerSW::area_set_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	// The receiver is kept as an instance id and not as a pointer, so the server holds no address
	// that would dangle if the object is deleted. A null receiver is stored as id 0.
	area->set_monitor_callback(p_receiver ? p_receiver->get_instance_id() : 0, p_method);
}

void Physics2DServerSW::area_set_area_monitor_callback(RID p_area, Object *p_receiver, const StringName &p_method) {
	GET_AREA(p_area);
	ERR_FAIL_COND(!area);
	area->set_area_monitor_callback(p_receiver ? p_receiver->get_instance_id() : 0, p_method);
}

// bodies

RID Physics2DServerSW::body_create() {
	// The new body is in no space and has no shapes of its own from here: both are added by
	// separate calls, in either order as far as this class checks.
	Body2DSW *body = memnew(Body2DSW);
	const RID rid = body_owner.make_rid(body);
	body->set_self(rid);
	return rid;
}

void Physics2DServerSW::body_set_space(RID p_body, RID p_space) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	// A RID that names no space, the empty one or any other, means none.
	Space2DSW *space = space_owner.get_or_null(p_space);
	// A body that is already where it should be returns here with its constraints and joints
	// intact. free() therefore can't rely on this call alone to detach joints from a body outside
	// any space.
	if (body->get_space() == space) {
		return; // pointless
	}
	// The constraint map is emptied first, so that leaving wakes nothing
	// through it. The joints are told too, wherever the body goes (out of
	// its space included, so that back in it none holds it): each lets go
	// of both its bodies. Only forgotten on the body's side, a joint would
	// keep its pointer to the body, and once the body is freed its
	// partner's island walk and its own destruction would read freed
	// memory (see clear_constraint_map).
	body->clear_constraint_map();
	body->set_space(space);
}

RID Physics2DServerSW::body_get_space(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, RID());
	Space2DSW *space = body->get_space();
	if (!space) {
		return RID();
	}
	return space->get_self();
}

void Physics2DServerSW::body_set_mode(RID p_body, BodyMode p_mode) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	// A mode change is refused during a flush for a body in a space, as callbacks are then running
	// on the results of the last step. A callback that needs it has to put the change off until
	// the flush is over.
	ERR_FAIL_COND(body->get_space() && flushing_queries);
	body->set_mode(p_mode);
}

Physics2DServer::BodyMode Physics2DServerSW::body_get_mode(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, BODY_MODE_STATIC);
	return body->get_mode();
}

void Physics2DServerSW::body_add_shape(RID p_body, RID p_shape, const Transform2D &p_transform, bool p_disabled) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	GET_SHAPE(p_shape);
	ERR_FAIL_COND(!shape);
	body->add_shape(shape, p_transform, p_disabled);
}

void Physics2DServerSW::body_set_shape(RID p_body, int p_shape_idx, RID p_shape) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	GET_SHAPE(p_shape);
	ERR_FAIL_COND(!shape);
	ERR_FAIL_COND(!shape->is_configured());
	body->set_shape(p_shape_idx, shape);
}

void Physics2DServerSW::body_set_shape_transform(RID p_body, int p_shape_idx, const Transform2D &p_transform) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_shape_transform(p_shape_idx, p_transform);
}

void Physics2DServerSW::body_set_shape_metadata(RID p_body, int p_shape_idx, const Variant &p_metadata) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_shape_metadata(p_shape_idx, p_metadata);
}

Variant Physics2DServerSW::body_get_shape_metadata(RID p_body, int p_shape_idx) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, Variant());
	if (!body->has_shape_index(p_shape_idx, FUNCTION_STR)) {
		return Variant();
	}
	return body->get_shape_metadata(p_shape_idx);
}

int Physics2DServerSW::body_get_shape_count(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, -1);
	return body->get_shape_count();
}

RID Physics2DServerSW::body_get_shape(RID p_body, int p_shape_idx) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, RID());
	if (!body->has_shape_index(p_shape_idx, FUNCTION_STR)) {
		return RID();
	}
	Shape2DSW *shape = body->get_shape(p_shape_idx);
	ERR_FAIL_COND_V(!shape, RID());
	return shape->get_self();
}

Transform2D Physics2DServerSW::body_get_shape_transform(RID p_body, int p_shape_idx) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, Transform2D());
	if (!body->has_shape_index(p_shape_idx, FUNCTION_STR)) {
		return Transform2D();
	}
	return body->get_shape_transform(p_shape_idx);
}

void Physics2DServerSW::body_remove_shape(RID p_body, int p_shape_idx) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->remove_shape(p_shape_idx);
}

void Physics2DServerSW::body_clear_shapes(RID p_body) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	// As with areas, the first shape is taken off repeatedly, since the indices of the rest move
	// down after each removal.
	while (body->get_shape_count()) {
		body->remove_shape(0);
	}
}

void Physics2DServerSW::body_set_shape_disabled(RID p_body, int p_shape_idx, bool p_disabled) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	ERR_FAIL_INDEX(p_shape_idx, body->get_shape_count());
	ERR_FAIL_COND(body->get_space() && flushing_queries);
	body->set_shape_as_disabled(p_shape_idx, p_disabled);
}

void Physics2DServerSW::body_set_shape_as_one_way_collision(RID p_body, int p_shape_idx, bool p_enable, float p_margin) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	ERR_FAIL_INDEX(p_shape_idx, body->get_shape_count());
	ERR_FAIL_COND(body->get_space() && flushing_queries);
	body->set_shape_as_one_way_collision(p_shape_idx, p_enable, p_margin);
}

void Physics2DServerSW::body_set_continuous_collision_detection_mode(RID p_body, CCDMode p_mode) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_continuous_collision_detection_mode(p_mode);
}

Physics2DServer::CCDMode Physics2DServerSW::body_get_continuous_collision_detection_mode(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, CCD_MODE_DISABLED);
	return body->get_continuous_collision_detection_mode();
}

// Body instance ids go in and come out as 32-bit values, unlike the area calls, which pass an
// ObjectID.
void Physics2DServerSW::body_attach_object_instance_id(RID p_body, uint32_t p_id) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_instance_id(p_id);
}

uint32_t Physics2DServerSW::body_get_object_instance_id(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return uint32_t(body->get_instance_id());
}

void Physics2DServerSW::body_attach_canvas_instance_id(RID p_body, uint32_t p_id) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_canvas_instance_id(p_id);
}

uint32_t Physics2DServerSW::body_get_canvas_instance_id(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return uint32_t(body->get_canvas_instance_id());
}

void Physics2DServerSW::body_set_collision_layer(RID p_body, uint32_t p_layer) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_collision_layer(p_layer);
}

uint32_t Physics2DServerSW::body_get_collision_layer(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return body->get_collision_layer();
}

void Physics2DServerSW::body_set_collision_mask(RID p_body, uint32_t p_mask) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_collision_mask(p_mask);
}

uint32_t Physics2DServerSW::body_get_collision_mask(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return body->get_collision_mask();
}

void Physics2DServerSW::body_set_param(RID p_body, BodyParameter p_param, float p_value) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_param(p_param, p_value);
}

float Physics2DServerSW::body_get_param(RID p_body, BodyParameter p_param) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return body->get_param(p_param);
}

void Physics2DServerSW::body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_state(p_state, p_variant);
}

Variant Physics2DServerSW::body_get_state(RID p_body, BodyState p_state) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, Variant());
	return body->get_state(p_state);
}

void Physics2DServerSW::body_set_applied_force(RID p_body, const Vector2 &p_force) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	// The force is stored first and the body woken afterwards. A sleeping body would otherwise
	// keep the new force without reacting to it. The force, torque, impulse and axis velocity
	// setters below follow the same pattern.
	body->set_applied_force(p_force);
	body->wakeup();
}

Vector2 Physics2DServerSW::body_get_applied_force(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, Vector2());
	return body->get_applied_force();
}

void Physics2DServerSW::body_set_applied_torque(RID p_body, float p_torque) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_applied_torque(p_torque);
	body->wakeup();
}

float Physics2DServerSW::body_get_applied_torque(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return body->get_applied_torque();
}

void Physics2DServerSW::body_apply_central_impulse(RID p_body, const Vector2 &p_impulse) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->apply_central_impulse(p_impulse);
	body->wakeup();
}

void Physics2DServerSW::body_apply_torque_impulse(RID p_body, float p_torque) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	// Pending shape changes are brought in before the impulse, so that the body responds with its
	// current shapes and not those from before the change. body_apply_impulse() does this for the
	// same reason.
	_update_shapes();
	body->apply_torque_impulse(p_torque);
	body->wakeup();
}

void Physics2DServerSW::body_apply_impulse(RID p_body, const Vector2 &p_pos, const Vector2 &p_impulse) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	_update_shapes();
	body->apply_impulse(p_pos, p_impulse);
	body->wakeup();
}

void Physics2DServerSW::body_add_central_force(RID p_body, const Vector2 &p_force) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->add_central_force(p_force);
	body->wakeup();
}

void Physics2DServerSW::body_add_force(RID p_body, const Vector2 &p_offset, const Vector2 &p_force) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->add_force(p_offset, p_force);
	body->wakeup();
}

void Physics2DServerSW::body_add_torque(RID p_body, float p_torque) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->add_torque(p_torque);
	body->wakeup();
}

// Replaces the part of the velocity that lies along the given axis and keeps the part across it.
// The vector serves as both direction and speed.
void Physics2DServerSW::body_set_axis_velocity(RID p_body, const Vector2 &p_axis_velocity) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	_update_shapes();
	Vector2 v = body->get_linear_velocity();
	const Vector2 axis = p_axis_velocity.normalized();
	// Projecting v on the unit axis and subtracting removes the old speed along it. With v = (3,
	// 4) and p_axis_velocity = (10, 0), the axis is (1, 0), v becomes (0, 4), and the addition
	// below makes it (10, 4). Calling this again with the same vector gives (10, 4) once more, so
	// the speed does not build up.
	v -= axis * axis.dot(v);
	v += p_axis_velocity;
	body->set_linear_velocity(v);
	body->wakeup();
}

// The exception is recorded on p_body alone and p_body_b is not looked up here. For a symmetric
// exception the call has to be made once in each direction, as
// joint_disable_collisions_between_bodies() does. Waking the body lets a resting contact react to
// the change.
void Physics2DServerSW::body_add_collision_exception(RID p_body, RID p_body_b) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->add_exception(p_body_b);
	body->wakeup();
}

void Physics2DServerSW::body_remove_collision_exception(RID p_body, RID p_body_b) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->remove_exception(p_body_b);
	body->wakeup();
}

// Appends to the caller's list without clearing it, so entries already there stay. p_exceptions
// must not be null once the body has exceptions.
void Physics2DServerSW::body_get_collision_exceptions(RID p_body, List<RID> *p_exceptions) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	for (int i = 0; i < body->get_exceptions().size(); i++) {
		p_exceptions->push_back(body->get_exceptions()[i]);
	}
}

void Physics2DServerSW::body_set_contacts_reported_depth_threshold(RID p_body, float p_threshold) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
}

float Physics2DServerSW::body_get_contacts_reported_depth_threshold(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, 0);
	return 0;
}

void Physics2DServerSW::body_set_omit_force_integration(RID p_body, bool p_omit) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_omit_force_integration(p_omit);
}

bool Physics2DServerSW::body_is_omitting_force_integration(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, false);
	return body->get_omit_force_integration();
}

void Physics2DServerSW::body_set_max_contacts_reported(RID p_body, int p_contacts) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	// The contact list refuses a size it cannot hold (negative, or past
	// what one block may take) and keeps its own.
	body->set_max_contacts_reported(p_contacts);
}

int Physics2DServerSW::body_get_max_contacts_reported(RID p_body) const {
	const GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, -1);
	return body->get_max_contacts_reported();
}

void Physics2DServerSW::body_set_force_integration_callback(RID p_body, Object *p_receiver, const StringName &p_method, const Variant &p_udata) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_force_integration_callback(p_receiver ? p_receiver->get_instance_id() : ObjectID(0), p_method, p_udata);
}

// Tests one shape of a body against a free shape by handing both to shape_collide(). The body's
// shape is side A, so its points come first in each result pair, and the buffer rules are those of
// shape_collide().
bool Physics2DServerSW::body_collide_shape(RID p_body, int p_body_shape, RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, Vector2 *r_results, int p_result_max, int &r_result_count) {
	GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, false);
	ERR_FAIL_INDEX_V(p_body_shape, body->get_shape_count(), false);
	// The shape's local transform is applied first and the body's after it, which places the shape
	// in world space. The body's side gets zero motion; p_motion belongs to the other shape.
	return shape_collide(body->get_shape(p_body_shape)->get_self(), body->get_transform() * body->get_shape_transform(p_body_shape), Vector2(), p_shape, p_shape_xform, p_motion, r_results, p_result_max, r_result_count);
}

void Physics2DServerSW::body_set_pickable(RID p_body, bool p_pickable) {
	GET_BODY(p_body);
	ERR_FAIL_COND(!body);
	body->set_pickable(p_pickable);
}

// Asks the body's space how far the body could move, without moving it from here. The body must be
// in a space that is not locked, and false is also what a refused call returns, so a false result
// alone does not prove that the path is clear.
bool Physics2DServerSW::body_test_motion(RID p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, real_t p_margin, MotionResult *r_result, bool p_exclude_raycast_shapes) {
	GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, false);
	ERR_FAIL_COND_V(!body->get_space(), false);
	ERR_FAIL_COND_V(body->get_space()->is_locked(), false);
	// The motion test reads the body's shapes in the space, so queued shape changes have to be
	// applied before it starts.
	_update_shapes();
	return body->get_space()->test_body_motion(body, p_from, p_motion, p_infinite_inertia, p_margin, r_result, p_exclude_raycast_shapes);
}

int Physics2DServerSW::body_test_ray_separation(RID p_body, const Transform2D &p_transform, bool p_infinite_inertia, Vector2 &r_recover_motion, SeparationResult *r_results, int p_result_max, float p_margin) {
	GET_BODY(p_body);
	ERR_FAIL_COND_V(!body, false);
	ERR_FAIL_COND_V(!body->get_space(), false);
	ERR_FAIL_COND_V(body->get_space()->is_locked(), false);
	return body->get_space()->test_body_ray_separation(body, p_transform, p_infinite_inertia, r_recover_motion, r_results, p_result_max, p_margin);
}

Physics2DDirectBodyState *Physics2DServerSW::body_get_direct_state(RID p_body) {
	// NULL, so the reports read "Returned: __null".
	ERR_FAIL_COND_V((using_threads && !doing_sync), NULL);
	// An unknown handle gives null without a report here, so callers can use this to probe a
	// handle. The conditions after it are treated as errors and do report.
	if (!body_owner.owns(p_body)) {
		return nullptr;
	}
	GET_BODY(p_body);
	ERR_FAIL_COND_V(!body->get_space(), NULL);
	ERR_FAIL_COND_V(body->get_space()->is_locked(), NULL);
	// One state object serves all bodies and is pointed at the body asked for last. A caller that
	// keeps the pointer and then asks for a second body finds the first pointer describing the
	// second one, so it should be used at once and not stored.
	direct_state->body = body;
	return direct_state;
}

// joints

void Physics2DServerSW::joint_set_param(RID p_joint, JointParam p_param, real_t p_value) {
	// These settings live in the common joint class, so no type check is needed, unlike the
	// accessors for pins and springs further down.
	GET_JOINT(p_joint);
	ERR_FAIL_COND(!joint);
	switch (p_param) {
		case JOINT_PARAM_BIAS:
			joint->set_bias(p_value);
			break;
		case JOINT_PARAM_MAX_BIAS:
			joint->set_max_bias(p_value);
			break;
		case JOINT_PARAM_MAX_FORCE:
			joint->set_max_force(p_value);
			break;
	}
}

real_t Physics2DServerSW::joint_get_param(RID p_joint, JointParam p_param) const {
	const GET_JOINT(p_joint);
	// An unknown joint reads as -1, while a parameter outside the cases below falls through to 0.
	ERR_FAIL_COND_V(!joint, -1);
	switch (p_param) {
		case JOINT_PARAM_BIAS:
			return joint->get_bias();
		case JOINT_PARAM_MAX_BIAS:
			return joint->get_max_bias();
		case JOINT_PARAM_MAX_FORCE:
			return joint->get_max_force();
	}
	return 0;
}

// Stores the flag on the joint and mirrors it in the collision exceptions of the two bodies. Those
// exceptions are plain entries on the bodies, so switching the flag off removes the pair's
// exception even if it had been added by a separate call.
void Physics2DServerSW::joint_disable_collisions_between_bodies(RID p_joint, const bool p_disable) {
	GET_JOINT(p_joint);
	ERR_FAIL_COND(!joint);
	joint->disable_collisions_between_bodies(p_disable);
	// A pin may be tied to the world and have a single body, which leaves no pair to exempt; the
	// flag is still stored.
	if (2 == joint->get_body_count()) {
		Body2DSW *body_a = *joint->get_body_ptr();
		Body2DSW *body_b = *(joint->get_body_ptr() + 1);
		// A joint lets go of its bodies when one is freed or leaves its space, so the slots can be
		// empty even though the count is two.
		if (!body_a || !body_b) {
			return;
		}
		if (p_disable) {
			// The exception is set on both sides, so the pair is exempt whichever body's list is
			// consulted. Going through the server calls also wakes both bodies.
			body_add_collision_exception(body_a->get_self(), body_b->get_self());
			body_add_collision_exception(body_b->get_self(), body_a->get_self());
		} else {
			body_remove_collision_exception(body_a->get_self(), body_b->get_self());
			body_remove_collision_exception(body_b->get_self(), body_a->get_self());
		}
	}
}

bool Physics2DServerSW::joint_is_disabled_collisions_between_bodies(RID p_joint) const {
	const GET_JOINT(p_joint);
	ERR_FAIL_COND_V(!joint, true);
	return joint->is_disabled_collisions_between_bodies();
}

RID Physics2DServerSW::pin_joint_create(const Vector2 &p_pos, RID p_body_a, RID p_body_b) {
	Body2DSW *A = body_owner.get_or_null(p_body_a);
	ERR_FAIL_COND_V(!A, RID());
	Body2DSW *B = nullptr;
	// The second body is optional: a handle that names no body leaves B null, and A is then pinned
	// to the world. Grooves and springs need two bodies and fail on such a handle.
	if (body_owner.owns(p_body_b)) {
		B = body_owner.get_or_null(p_body_b);
		ERR_FAIL_COND_V(!B, RID());
	}
	// The joint gets its bodies in the constructor and goes into the owner table as a Joint2DSW,
	// so the table serves all three kinds and get_type() tells them apart later.
	Joint2DSW *joint = memnew(PinJoint2DSW(p_pos, A, B));
	return joint_owner.make_rid(joint);
}

RID Physics2DServerSW::groove_joint_create(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, RID p_body_a, RID p_body_b) {
	Body2DSW *A = body_owner.get_or_null(p_body_a);
	ERR_FAIL_COND_V(!A, RID());
	Body2DSW *B = body_owner.get_or_null(p_body_b);
	ERR_FAIL_COND_V(!B, RID());
	Joint2DSW *joint = memnew(GrooveJoint2DSW(p_a_groove1, p_a_groove2, p_b_anchor, A, B));
	return joint_owner.make_rid(joint);
}

RID Physics2DServerSW::damped_spring_joint_create(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, RID p_body_a, RID p_body_b) {
	Body2DSW *A = body_owner.get_or_null(p_body_a);
	ERR_FAIL_COND_V(!A, RID());
	Body2DSW *B = body_owner.get_or_null(p_body_b);
	ERR_FAIL_COND_V(!B, RID());
	Joint2DSW *joint = memnew(DampedSpringJoint2DSW(p_anchor_a, p_anchor_b, A, B));
	return joint_owner.make_rid(joint);
}

// The kind's own accessors name their joint j in their reports.
void Physics2DServerSW::pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) {
	Joint2DSW *j = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND(!j);
	// The table holds every kind of joint and static_cast does no checking of its own. Without
	// this test, a spring's handle would be treated as a pin and the write would land in unrelated
	// members.
	ERR_FAIL_COND(j->get_type() != JOINT_PIN);
	static_cast<PinJoint2DSW *>(j)->set_param(p_param, p_value);
}

real_t Physics2DServerSW::pin_joint_get_param(RID p_joint, PinJointParam p_param) const {
	const Joint2DSW *j = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND_V(!j, 0);
	ERR_FAIL_COND_V(j->get_type() != JOINT_PIN, 0);
	return static_cast<const PinJoint2DSW *>(j)->get_param(p_param);
}

void Physics2DServerSW::damped_string_joint_set_param(RID p_joint, DampedStringParam p_param, real_t p_value) {
	Joint2DSW *j = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND(!j);
	// This guards the downcast as in the pin accessors; both a pin and a groove are turned away
	// here.
	ERR_FAIL_COND(j->get_type() != JOINT_DAMPED_SPRING);
	static_cast<DampedSpringJoint2DSW *>(j)->set_param(p_param, p_value);
}

real_t Physics2DServerSW::damped_string_joint_get_param(RID p_joint, DampedStringParam p_param) const {
	const Joint2DSW *j = joint_owner.get_or_null(p_joint);
	ERR_FAIL_COND_V(!j, 0);
	ERR_FAIL_COND_V(j->get_type() != JOINT_DAMPED_SPRING, 0);
	return static_cast<const DampedSpringJoint2DSW *>(j)->get_param(p_param);
}

Physics2DServer::JointType Physics2DServerSW::joint_get_type(RID p_joint) const {
	const GET_JOINT(p_joint);
	// The fallback for an unknown joint is JOINT_PIN, which is also a real answer, so a caller
	// can't tell from the value alone that the look-up failed.
	ERR_FAIL_COND_V(!joint, JOINT_PIN);
	return joint->get_type();
}

// server

void Physics2DServerSW::free(RID p_rid) {
	// The pending list links to collision objects that are about to change or disappear. Draining
	// it first means that the removals below start without older updates waiting on them.
	_update_shapes(); // just in case

	if (shape_owner.owns(p_rid)) {
		Shape2DSW *shape = shape_owner.get_or_null(p_rid);
		// A shape can be in use by many bodies and areas. Each turn asks the first owner to give
		// it up, and the loop ends because remove_shape() takes that owner off the shape's list.
		// Deleting the shape earlier would leave owners pointing at freed memory.
		while (shape->get_owners().size()) {
			ShapeOwner2DSW *so = shape->get_owners().front()->key();
			so->remove_shape(shape);
		}
		shape_owner.free(p_rid);
		memdelete(shape);
	} else if (body_owner.owns(p_rid)) {
		Body2DSW *body = body_owner.get_or_null(p_rid);
		// Leaving the space comes before the shapes are removed, so that the removals happen on a
		// body no space is tracking.
		body_set_space(p_rid, RID());
		// Joints let go of the body even when it was in no space: one left
		// holding it would read the freed body at its next step or when it
		// is freed itself.
		body->clear_constraint_map();
		while (body->get_shape_count()) {
			body->remove_shape(0);
		}
		// The handle is retired before the memory is released, so no look-up can return a deleted
		// object. The other branches keep this order too.
		body_owner.free(p_rid);
		memdelete(body);
	} else if (area_owner.owns(p_rid)) {
		Area2DSW *area = area_owner.get_or_null(p_rid);
		area->set_space(nullptr);
		while (area->get_shape_count()) {
			area->remove_shape(0);
		}
		area_owner.free(p_rid);
		memdelete(area);
	} else if (space_owner.owns(p_rid)) {
		Space2DSW *space = space_owner.get_or_null(p_rid);
		// The front object is taken each time because set_space(nullptr) removes it from the set
		// being read, which would spoil an iterator. The bodies and areas themselves survive, now
		// without a space; the default area is among them and is freed separately below.
		while (space->get_objects().size()) {
			space->get_objects().front()->get()->set_space(nullptr);
		}
		// Each area took what it had queued here with it as it left (its
		// exits go out at the next flush). Should anything still be linked,
		// the queues let go of it now: left in, they would report themselves
		// not empty as the space is deleted and keep the area linked to a
		// dead list.
		for (SelfList<Area2DSW>::List *queue : { &space->get_monitor_query_list(), &space->get_moved_area_list() }) {
			while (queue->first()) {
				queue->remove(queue->first());
			}
		}
		// The space must leave the active set before it is deleted, or the next step() would
		// follow a dangling pointer. The default area goes while the space still exists, since the
		// space is what names it; this is a nested call to free() that takes the area branch.
		active_spaces.erase(space);
		free(space->get_default_area()->get_self());
		space_owner.free(p_rid);
		memdelete(space);
	} else if (joint_owner.owns(p_rid)) {
		Joint2DSW *joint = joint_owner.get_or_null(p_rid);
		joint_owner.free(p_rid);
		memdelete(joint);
	} else {
		// Reached for a handle found in none of the five tables, for instance one freed before.
		ERR_FAIL();
	}
}

void Physics2DServerSW::set_active(bool p_active) {
	active = p_active;
}

void Physics2DServerSW::init() {
	// Sets the starting values and creates the two helpers that step() relies on. set_active() can
	// be called before this, as step() also checks that the stepper exists.
	doing_sync = false;
	last_step = 0.001;
	iterations = 8; // 8?
	stepper = memnew(Step2DSW);
	direct_state = memnew(Physics2DDirectBodyStateSW);
}

// Advances the active spaces by p_step seconds. The results stay queued in the spaces until
// flush_queries() delivers them, so user callbacks for bodies and areas are called from there.
void Physics2DServerSW::step(float p_step) {
	if (!active || !stepper) {
		return; // inactive, or not initialised
	}
	// The solver must see current shapes, so changes queued since the last step are applied before
	// any space moves.
	_update_shapes();

	doing_sync = false;
	last_step = p_step;
	// The shared body state carries the step length, so code that reads it from a callback sees
	// the step that was just run.
	direct_state->step = p_step;
	// The counters are totals over all active spaces and start from zero each step. Two spaces
	// with 3 and 4 islands give 7. When the server is inactive this is not reached and the
	// previous totals stay readable.
	island_count = 0;
	active_objects = 0;
	collision_pairs = 0;
	for (Set<Space2DSW *, SpaceOrder>::Element *E = active_spaces.front(); E; E = E->next()) {
		stepper->step(E->get(), p_step, iterations);
		island_count += E->get()->get_island_count();
		active_objects += E->get()->get_active_objects();
		collision_pairs += E->get()->get_collision_pairs();
	}
}

void Physics2DServerSW::sync() {
	// Opens the window in which the direct states may be used when threads are in use. end_sync()
	// closes it, and so does the next step().
	doing_sync = true;
}

// Delivers one space's force-integration callbacks, then its monitor
// events. A callback may free anything, this space included: the space is
// looked up again before each delivery.
void Physics2DServerSW::_flush_space_queries(const RID &p_space) {
	// The state queue is drained from the front, with the space fetched again by its handle on
	// each turn. The loop ends when the queue is empty or when a callback has freed the space.
	while (true) {
		Space2DSW *space = space_owner.get_or_null(p_space);
		if (!space || !space->get_state_query_list().first()) {
			break;
		}
		SelfList<Body2DSW> *first = space->get_state_query_list().first();
		// The body is unlinked before its callback runs. The callback may free the body, and after
		// that neither the body nor its list link may be touched.
		space->body_remove_from_state_query_list(first);
		first->self()->call_queries();
	}
	physics_deliver_space_monitor_events<Space2DSW, Area2DSW>(space_owner, area_owner, p_space);
}

void Physics2DServerSW::flush_queries() {
	// An inactive server delivers nothing, and events stay queued until a flush that finds it
	// active.
	if (!active) {
		return;
	}
	// From here until the flag is cleared, the guarded setters refuse changes to objects in a
	// space. Delivery order is fixed: space by space, then the areas that belong to none.
	flushing_queries = true;
	const uint64_t time_beg = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;

	// The live set is walked, but a callback may free any space or switch
	// any on or off, so no element of it is held across a space's flush:
	// the next space is found again each time, as the first active one
	// ordered after the space just flushed. A space a callback switches on
	// is reached in its place when it comes later in the order; a freed or
	// switched-off one is not.
	Set<Space2DSW *, SpaceOrder>::Element *E = active_spaces.front();
	while (E) {
		// Handle and id are copied before any callback runs, since the element and the space may
		// both be gone afterwards. The handle finds the space again, and the id gives the place in
		// the order to resume from.
		const RID self = E->get()->get_self();
		const uint32_t id = E->get()->get_id();
		_flush_space_queries(self);
		Space2DSW *space = space_owner.get_or_null(self);
		// A space made at a freed one's address is another space.
		E = space && space->get_id() == id ? active_spaces.find(space) : nullptr;
		// If the space is still active, its successor is read from the set as it stands now, after
		// any changes made by callbacks.
		if (E) {
			E = E->next();
		} else {
			// The space is gone or switched off, so the walk resumes at the first id above it.
			// With spaces 3, 5 and 8, where 5 is freed during its own flush, the scan passes 3 and
			// stops at 8. A space with id 4 that was switched on meanwhile is passed over until
			// the next flush.
			for (E = active_spaces.front(); E && E->get()->get_id() <= id; E = E->next()) {
			}
		}
	}
	// Coming after the spaces, this also picks up areas that their callbacks added to the queue,
	// for example by taking an area out of its space.
	physics_deliver_listed_monitor_events<Area2DSW>(spaceless_monitor_queue, area_owner);
	flushing_queries = false;
	_send_profiling_frame(time_beg);
}

// The step's phase times, summed over the active spaces, and this flush's
// time, as name / seconds pairs for the debugger's "physics_2d" section.
void Physics2DServerSW::_send_profiling_frame(uint64_t p_flush_begin) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	// Without a profiling debugger the sums and the array are not built at all, so an ordinary
	// frame pays just for this test.
	if (!debugger || !debugger->is_profiling()) {
		return;
	}
	// The names are matched to the phases by position, so they have to follow the order of
	// Space2DSW::ElapsedTime. Adding or moving a phase there means changing this list too.
	static const char *const phase_names[Space2DSW::ELAPSED_TIME_MAX] = {
		"integrate_forces", "generate_islands", "setup_constraints", "solve_constraints", "integrate_velocities"
	};
	uint64_t total_time[Space2DSW::ELAPSED_TIME_MAX] = {};
	for (Set<Space2DSW *, SpaceOrder>::Element *E = active_spaces.front(); E; E = E->next()) {
		for (int i = 0; i < Space2DSW::ELAPSED_TIME_MAX; i++) {
			total_time[i] += E->get()->get_elapsed_time(Space2DSW::ElapsedTime(i));
		}
	}
	Array values;
	// Each phase takes two slots, name and seconds, and the last two are for the flush. Five
	// phases fill slots 0 to 9, which puts the flush in 10 and 11.
	values.resize(Space2DSW::ELAPSED_TIME_MAX * 2 + 2);
	for (int i = 0; i < Space2DSW::ELAPSED_TIME_MAX; i++) {
		values[i * 2 + 0] = String(phase_names[i]);
		// Times are summed as whole microseconds and converted once at the end: 2500 becomes
		// 0.0025 seconds.
		values[i * 2 + 1] = double(total_time[i]) / 1000000.0;
	}
	// If there is no OS object, the start time is reused as the end, so the flush is shown as
	// taking zero seconds instead of an underflowed difference.
	const uint64_t now = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : p_flush_begin;
	values[Space2DSW::ELAPSED_TIME_MAX * 2] = String("flush_queries");
	values[Space2DSW::ELAPSED_TIME_MAX * 2 + 1] = double(now - p_flush_begin) / 1000000.0;
	debugger->add_profiling_frame_data("physics_2d", values);
}

void Physics2DServerSW::end_sync() {
	doing_sync = false;
}

void Physics2DServerSW::finish() {
	// Clearing the pointers after deletion makes a second call harmless and stops step(), which
	// returns when there is no stepper. Spaces, bodies and other handles are left alone.
	if (stepper) {
		memdelete(stepper);
		stepper = nullptr;
	}
	if (direct_state) {
		memdelete(direct_state);
		direct_state = nullptr;
	}
}

void Physics2DServerSW::_update_shapes() {
	// The head is read anew on each turn and removed after its update has run, so objects added to
	// the list by an update are handled in the same pass. When this returns the list is empty.
	while (pending_shape_update_list.first()) {
		pending_shape_update_list.first()->self()->_shape_changed();
		pending_shape_update_list.remove(pending_shape_update_list.first());
	}
}

// Reports the totals gathered by the last step() that ran; any other request gives 0.
int Physics2DServerSW::get_process_info(ProcessInfo p_info) {
	switch (p_info) {
		case INFO_ACTIVE_OBJECTS: {
			return active_objects;
		} break;
		case INFO_COLLISION_PAIRS: {
			return collision_pairs;
		} break;
		case INFO_ISLAND_COUNT: {
			return island_count;
		} break;
	}
	return 0;
}

// Looks up shape metadata when the caller doesn't know whether the handle is a body or an area.
// Bodies are tried first, then areas. An unknown handle or an index out of range gives an empty
// Variant without a report, which suits results that may have gone stale since they were recorded.
Variant Physics2DServerSW::collision_object_shape_metadata(RID p_object, int p_shape) const {
	const CollisionObject2DSW *obj = body_owner.get_or_null(p_object);
	if (!obj) {
		obj = area_owner.get_or_null(p_object);
	}
	if (!obj || p_shape < 0 || p_shape >= obj->get_shape_count()) {
		return Variant();
	}
	return obj->get_shape_metadata(p_shape);
}

Physics2DServerSW::Physics2DServerSW() {
	singletonsw = this;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Threads count as in use just when the project sets the thread model to 2. Missing settings
	// or a missing key leave this false, and the direct states are then not tied to the sync
	// window. The value is read once here, so later changes to the setting have no effect on this
	// server.
	using_threads = settings && settings->has_setting("physics/2d/thread_model") && int(settings->get("physics/2d/thread_model")) == 2;
}

Physics2DServerSW::~Physics2DServerSW() {
	// Objects still alive are not freed here: their owners free them. A
	// shape change still pending is reported by the list as it goes.
	active_spaces.clear();
	// The queue of areas in no space lets go of those still alive, so that
	// it goes without a report.
	while (spaceless_monitor_queue.first()) {
		// Removing the first entry until none is left unlinks each area from the queue, so
		// surviving areas don't stay linked to a list that is about to be destroyed.
		spaceless_monitor_queue.remove(spaceless_monitor_queue.first());
	}
	if (singletonsw == this) {
		singletonsw = nullptr;
	}
}
