// The 2D physics interface: the singleton, the script bindings of the
// server, of the direct body and space states and of the query objects, and
// the registry of servers.

#include "servers/physics_2d_server.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"

// Null until a server is constructed; the constructor and destructor below are what change it in
// this file.
Physics2DServer *Physics2DServer::singleton = nullptr;

// direct body state

Object *Physics2DDirectBodyState::get_contact_collider_object(int p_contact_idx) const {
	// The id is resolved when asked, not when the contact was made, so a collider deleted in
	// between comes back as null. An id of 0 means no object and skips the lookup.
	const ObjectID objid = get_contact_collider_id(p_contact_idx);
	return objid ? ObjectDB::get_instance(objid) : nullptr;
}

// Applies one step of gravity and damping to the velocities and leaves the transform alone.
// Gravity is added before damping, so it is damped too: from rest, with a step of 0.1, gravity 98
// and linear damp 1, the speed becomes 9.8 and then 9.8 * 0.9 = 8.82. Forces and torques added
// through this state are not read here.
void Physics2DDirectBodyState::integrate_forces() {
	const real_t step = get_step();
	Vector2 lv = get_linear_velocity();
	lv += get_total_gravity() * step;

	real_t av = get_angular_velocity();

	// A linear approximation of decay: the share of velocity kept falls evenly with step times
	// damp, and reaches zero when that product is 1.
	real_t damp = 1.0 - step * get_total_linear_damp();
	// Without this floor a strong damp would reverse the motion: a step of 0.1 with damp 15 gives
	// a factor of -0.5.
	if (damp < 0) { // reached zero in the given time
		damp = 0;
	}
	lv *= damp;

	// Reuses the same variable for the angular factor, so the linear velocity must already have
	// been scaled by this point.
	damp = 1.0 - step * get_total_angular_damp();
	if (damp < 0) { // reached zero in the given time
		damp = 0;
	}
	av *= damp;

	// Both results are written back through the virtual setters after the arithmetic is done, so
	// an implementation's reaction to a new velocity cannot disturb the values still being
	// computed.
	set_linear_velocity(lv);
	set_angular_velocity(av);
}

// The strings are the names scripts call, so renaming one breaks scripts even if the C++ method
// keeps its name.
void Physics2DDirectBodyState::_bind_methods() {
	ClassDB::bind_method("get_total_gravity", &Physics2DDirectBodyState::get_total_gravity);
	ClassDB::bind_method("get_total_linear_damp", &Physics2DDirectBodyState::get_total_linear_damp);
	ClassDB::bind_method("get_total_angular_damp", &Physics2DDirectBodyState::get_total_angular_damp);
	ClassDB::bind_method("get_inverse_mass", &Physics2DDirectBodyState::get_inverse_mass);
	ClassDB::bind_method("get_inverse_inertia", &Physics2DDirectBodyState::get_inverse_inertia);
	ClassDB::bind_method("set_linear_velocity", &Physics2DDirectBodyState::set_linear_velocity);
	ClassDB::bind_method("get_linear_velocity", &Physics2DDirectBodyState::get_linear_velocity);
	ClassDB::bind_method("set_angular_velocity", &Physics2DDirectBodyState::set_angular_velocity);
	ClassDB::bind_method("get_angular_velocity", &Physics2DDirectBodyState::get_angular_velocity);
	ClassDB::bind_method("set_transform", &Physics2DDirectBodyState::set_transform);
	ClassDB::bind_method("get_transform", &Physics2DDirectBodyState::get_transform);
	ClassDB::bind_method("add_central_force", &Physics2DDirectBodyState::add_central_force);
	ClassDB::bind_method("add_force", &Physics2DDirectBodyState::add_force);
	ClassDB::bind_method("add_torque", &Physics2DDirectBodyState::add_torque);
	ClassDB::bind_method("apply_central_impulse", &Physics2DDirectBodyState::apply_central_impulse);
	ClassDB::bind_method("apply_torque_impulse", &Physics2DDirectBodyState::apply_torque_impulse);
	ClassDB::bind_method("apply_impulse", &Physics2DDirectBodyState::apply_impulse);
	ClassDB::bind_method("set_sleep_state", &Physics2DDirectBodyState::set_sleep_state);
	ClassDB::bind_method("is_sleeping", &Physics2DDirectBodyState::is_sleeping);
	ClassDB::bind_method("get_contact_count", &Physics2DDirectBodyState::get_contact_count);
	ClassDB::bind_method("get_contact_local_position", &Physics2DDirectBodyState::get_contact_local_position);
	ClassDB::bind_method("get_contact_local_normal", &Physics2DDirectBodyState::get_contact_local_normal);
	ClassDB::bind_method("get_contact_local_shape", &Physics2DDirectBodyState::get_contact_local_shape);
	ClassDB::bind_method("get_contact_collider", &Physics2DDirectBodyState::get_contact_collider);
	ClassDB::bind_method("get_contact_collider_position", &Physics2DDirectBodyState::get_contact_collider_position);
	ClassDB::bind_method("get_contact_collider_id", &Physics2DDirectBodyState::get_contact_collider_id);
	ClassDB::bind_method("get_contact_collider_object", &Physics2DDirectBodyState::get_contact_collider_object);
	ClassDB::bind_method("get_contact_collider_shape", &Physics2DDirectBodyState::get_contact_collider_shape);
	ClassDB::bind_method("get_contact_collider_shape_metadata", &Physics2DDirectBodyState::get_contact_collider_shape_metadata);
	ClassDB::bind_method("get_contact_collider_velocity_at_position", &Physics2DDirectBodyState::get_contact_collider_velocity_at_position);
	ClassDB::bind_method("get_step", &Physics2DDirectBodyState::get_step);
	ClassDB::bind_method("integrate_forces", &Physics2DDirectBodyState::integrate_forces);
	ClassDB::bind_method("get_space_state", &Physics2DDirectBodyState::get_space_state);

	// Properties name their accessors by the strings bound above, so those bindings come first and
	// a renamed accessor must be changed in both places. An empty setter makes the property
	// read-only, as with the step, mass and damping values.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "step"), "", "get_step");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "inverse_mass"), "", "get_inverse_mass");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "inverse_inertia"), "", "get_inverse_inertia");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "total_angular_damp"), "", "get_total_angular_damp");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "total_linear_damp"), "", "get_total_linear_damp");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "total_gravity"), "", "get_total_gravity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_velocity"), "set_angular_velocity", "get_angular_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "linear_velocity"), "set_linear_velocity", "get_linear_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "sleeping"), "set_sleep_state", "is_sleeping");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "transform"), "set_transform", "get_transform");
}

// shape query parameters

void Physics2DShapeQueryParameters::set_shape(const RES &p_shape) {
	// A null resource is reported and leaves the previously set shape in place.
	ERR_FAIL_COND(p_shape.is_null());
	// Keeps the RID and not the resource, so this object does not keep the shape alive. The caller
	// must hold on to the resource until the query has run.
	shape = p_shape->get_rid();
}

// Unlike set_shape this accepts whatever it is given, including an empty RID, which clears the
// shape.
void Physics2DShapeQueryParameters::set_shape_rid(const RID &p_shape) {
	shape = p_shape;
}

void Physics2DShapeQueryParameters::set_exclude(const Vector<RID> &p_exclude) {
	// The new list replaces the old one instead of adding to it, and an empty list removes all
	// exclusions.
	exclude.clear();
	for (int i = 0; i < p_exclude.size(); i++) {
		exclude.insert(p_exclude[i]);
	}
}

// Rebuilds a list from the set, so it comes back in the set's order and without duplicates:
// setting the same RID twice plus one other returns two entries.
Vector<RID> Physics2DShapeQueryParameters::get_exclude() const {
	Vector<RID> ret;
	for (const Set<RID>::Element *E = exclude.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void Physics2DShapeQueryParameters::_bind_methods() {
	ClassDB::bind_method("set_shape", &Physics2DShapeQueryParameters::set_shape);
	ClassDB::bind_method("set_shape_rid", &Physics2DShapeQueryParameters::set_shape_rid);
	ClassDB::bind_method("get_shape_rid", &Physics2DShapeQueryParameters::get_shape_rid);
	ClassDB::bind_method("set_transform", &Physics2DShapeQueryParameters::set_transform);
	ClassDB::bind_method("get_transform", &Physics2DShapeQueryParameters::get_transform);
	ClassDB::bind_method("set_motion", &Physics2DShapeQueryParameters::set_motion);
	ClassDB::bind_method("get_motion", &Physics2DShapeQueryParameters::get_motion);
	ClassDB::bind_method("set_margin", &Physics2DShapeQueryParameters::set_margin);
	ClassDB::bind_method("get_margin", &Physics2DShapeQueryParameters::get_margin);
	// Scripts see the mask under the name collision_layer, here and in the property below, while
	// the C++ accessors call it collision_mask. Both names reach the same value, which the queries
	// receive as their mask.
	ClassDB::bind_method("set_collision_layer", &Physics2DShapeQueryParameters::set_collision_mask);
	ClassDB::bind_method("get_collision_layer", &Physics2DShapeQueryParameters::get_collision_mask);
	ClassDB::bind_method("set_exclude", &Physics2DShapeQueryParameters::set_exclude);
	ClassDB::bind_method("get_exclude", &Physics2DShapeQueryParameters::get_exclude);
	ClassDB::bind_method("set_collide_with_bodies", &Physics2DShapeQueryParameters::set_collide_with_bodies);
	ClassDB::bind_method("is_collide_with_bodies_enabled", &Physics2DShapeQueryParameters::is_collide_with_bodies_enabled);
	ClassDB::bind_method("set_collide_with_areas", &Physics2DShapeQueryParameters::set_collide_with_areas);
	ClassDB::bind_method("is_collide_with_areas_enabled", &Physics2DShapeQueryParameters::is_collide_with_areas_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_layer", "get_collision_layer");
	// The hint string gives the element type of the array: the number of the RID variant type
	// followed by a colon.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "exclude", PROPERTY_HINT_NONE, itos(Variant::_RID) + ":"), "set_exclude", "get_exclude");
	// The range is a hint for editing the property, from 0 to 100 in steps of 0.01; it is passed
	// along as text and checks nothing by itself.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "margin", PROPERTY_HINT_RANGE, "0,100,0.01"), "set_margin", "get_margin");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion"), "set_motion", "get_motion");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "shape_rid"), "set_shape_rid", "get_shape_rid");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "transform"), "set_transform", "get_transform");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_bodies"), "set_collide_with_bodies", "is_collide_with_bodies_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_areas"), "set_collide_with_areas", "is_collide_with_areas_enabled");
}

// direct space state

static Set<RID> _exclude_set(const Vector<RID> &p_exclude) {
	// The queries take a set, while scripts pass a list. Repeated RIDs collapse into one entry,
	// and an empty list gives an empty set, which excludes nothing.
	Set<RID> exclude;
	for (int i = 0; i < p_exclude.size(); i++) {
		exclude.insert(p_exclude[i]);
	}
	return exclude;
}

// The room a query may write: scripts can ask for any count. The results are
// gathered in a list of the maximum's length, so a negative maximum is the
// list's own error and leaves it empty.
static const int max_script_results = 2048;

// Scripts get a dictionary instead of a struct, and a miss is an empty one, so testing for
// emptiness is how a script tells a hit from a miss.
Dictionary Physics2DDirectSpaceState::_intersect_ray(const Vector2 &p_from, const Vector2 &p_to, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas) {
	RayResult inters;
	if (!intersect_ray(p_from, p_to, inters, _exclude_set(p_exclude), p_layers, p_collide_with_bodies, p_collide_with_areas)) {
		return Dictionary();
	}
	Dictionary d;
	d["position"] = inters.position;
	d["normal"] = inters.normal;
	d["collider_id"] = int64_t(inters.collider_id);
	// May be null although the ray hit something: either the collider has no object id, or its
	// object no longer exists. The rid and collider_id entries are filled in regardless.
	d["collider"] = inters.collider_id ? ObjectDB::get_instance(inters.collider_id) : nullptr;
	d["shape"] = inters.shape;
	d["rid"] = inters.rid;
	d["metadata"] = inters.metadata;
	return d;
}

// p_results is usually larger than what was found. Just its first p_count entries are read, so
// p_count must not exceed its size.
static Array _shape_results_to_array(const Vector<Physics2DDirectSpaceState::ShapeResult> &p_results, int p_count) {
	Array r;
	r.resize(p_count);
	for (int i = 0; i < p_count; i++) {
		Dictionary d;
		d["rid"] = p_results[i].rid;
		d["collider_id"] = int64_t(p_results[i].collider_id);
		// Same lookup as for a ray hit: an id of 0 gives null without asking ObjectDB.
		d["collider"] = p_results[i].collider_id ? ObjectDB::get_instance(p_results[i].collider_id) : nullptr;
		d["shape"] = p_results[i].shape;
		d["metadata"] = p_results[i].metadata;
		r[i] = d;
	}
	return r;
}

// Common path of the two point queries below. p_canvas_instance_id is read only when
// p_filter_by_canvas is true, so the plain query can pass 0 for it.
Array Physics2DDirectSpaceState::_intersect_point_impl(const Vector2 &p_point, int p_max_results, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_filter_by_canvas, ObjectID p_canvas_instance_id) {
	Vector<ShapeResult> ret;
	// Caps the buffer whatever the script asks for: 32 stays 32, while 5000 becomes 2048, and then
	// at most 2048 results can come back.
	ret.resize(MIN(p_max_results, max_script_results));
	int rc;
	if (p_filter_by_canvas) {
		// The limit handed on is the buffer's actual size, not the requested count, so the query
		// cannot be told of more room than there is, even after the cap or a failed resize.
		rc = intersect_point_on_canvas(p_point, p_canvas_instance_id, ret.ptrw(), ret.size(), _exclude_set(p_exclude), p_layers, p_collide_with_bodies, p_collide_with_areas);
	} else {
		rc = intersect_point(p_point, ret.ptrw(), ret.size(), _exclude_set(p_exclude), p_layers, p_collide_with_bodies, p_collide_with_areas);
	}
	return _shape_results_to_array(ret, rc);
}

// Turns the canvas filter off; the 0 is just a filler for the unused id.
Array Physics2DDirectSpaceState::_intersect_point(const Vector2 &p_point, int p_max_results, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas) {
	return _intersect_point_impl(p_point, p_max_results, p_exclude, p_layers, p_collide_with_bodies, p_collide_with_areas, false, 0);
}

// Passes the filter as true even for a canvas id of 0, so an id of 0 does not fall back to the
// unfiltered query.
Array Physics2DDirectSpaceState::_intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, int p_max_results, const Vector<RID> &p_exclude, uint32_t p_layers, bool p_collide_with_bodies, bool p_collide_with_areas) {
	return _intersect_point_impl(p_point, p_max_results, p_exclude, p_layers, p_collide_with_bodies, p_collide_with_areas, true, p_canvas_instance_id);
}

Array Physics2DDirectSpaceState::_intersect_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results) {
	// A missing query object is an error that returns an empty array, which a script cannot tell
	// from a query that found nothing except by the reported error.
	ERR_FAIL_COND_V(!p_shape_query.is_valid(), Array());
	Vector<ShapeResult> sr;
	sr.resize(MIN(p_max_results, max_script_results));
	// Everything but the result count comes from the query object, whose exclusions are already a
	// set and need no conversion. As with points, the limit is the size of the buffer.
	const int rc = intersect_shape(p_shape_query->shape, p_shape_query->transform, p_shape_query->motion, p_shape_query->margin, sr.ptrw(), sr.size(), p_shape_query->exclude, p_shape_query->collision_mask, p_shape_query->collide_with_bodies, p_shape_query->collide_with_areas);
	return _shape_results_to_array(sr, rc);
}

// Gives either an empty array on failure or exactly two numbers, the safe one first and the unsafe
// one second. A script should check the size before indexing.
Array Physics2DDirectSpaceState::_cast_motion(const Ref<Physics2DShapeQueryParameters> &p_shape_query) {
	ERR_FAIL_COND_V(!p_shape_query.is_valid(), Array());
	// Left uninitialised on purpose of the contract with cast_motion: they are read below only
	// after it returns true, and it must have set both by then.
	real_t closest_safe, closest_unsafe;
	const bool res = cast_motion(p_shape_query->shape, p_shape_query->transform, p_shape_query->motion, p_shape_query->margin, closest_safe, closest_unsafe, p_shape_query->exclude, p_shape_query->collision_mask, p_shape_query->collide_with_bodies, p_shape_query->collide_with_areas);
	if (!res) {
		return Array();
	}
	Array ret;
	ret.resize(2);
	ret[0] = closest_safe;
	ret[1] = closest_unsafe;
	return ret;
}

Array Physics2DDirectSpaceState::_collide_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results) {
	ERR_FAIL_COND_V(!p_shape_query.is_valid(), Array());
	// Two points a pair: below -1 the doubled count would overflow, and past
	// INT32_MAX / 2 pairs no list of points can be sized. The count alone does
	// not size the list: it starts with room for first_collide_pairs (or the
	// count, if smaller) and doubles while a query fills it, up to the count,
	// so a concave shape touching thousands of segments gives all its pairs
	// while memory follows what the space holds, not what a script names.
	static const int first_collide_pairs = max_script_results * 2;
	// A request of -5 becomes -1, and doubling that gives -2, still a negative size for the resize
	// to report. The upper limit is 1073741823 pairs, whose double, 2147483646, still fits in an
	// int.
	const int max = CLAMP(p_max_results, -1, INT32_MAX / 2);
	int room = MIN(max, first_collide_pairs);
	Vector<Vector2> ret;
	ret.resize(room * 2); // a negative count is reported by the resize
	int rc = 0;
	// Passes half the vector's real length instead of room, so after a refused resize the query is
	// told 0 pairs and not -1.
	bool res = collide_shape(p_shape_query->shape, p_shape_query->transform, p_shape_query->motion, p_shape_query->margin, ret.ptrw(), ret.size() / 2, rc, p_shape_query->exclude, p_shape_query->collision_mask, p_shape_query->collide_with_bodies, p_shape_query->collide_with_areas);
	// A full buffer is the sign that pairs may have been left out, so the query runs again with
	// more room. For a maximum of 10000 the room goes 4096, 8192, 10000 and then stops. Comparing
	// with max / 2 before doubling avoids overflow and lands on max exactly. If the resize fails,
	// the loop ends and the pairs from the last run are still used. A result that exactly fills
	// the room costs one extra run.
	while (res && rc > 0 && rc == room && room < max && ret.resize((room > max / 2 ? max : room * 2) * 2) == OK) {
		room = ret.size() / 2;
		// Each run is a complete new query and not a continuation, so the count must not carry
		// over from the run before.
		rc = 0;
		res = collide_shape(p_shape_query->shape, p_shape_query->transform, p_shape_query->motion, p_shape_query->margin, ret.ptrw(), room, rc, p_shape_query->exclude, p_shape_query->collision_mask, p_shape_query->collide_with_bodies, p_shape_query->collide_with_areas);
	}
	// The last run decides: if a repeat with more room returns false, the result is empty even
	// though an earlier run succeeded.
	if (!res) {
		return Array();
	}
	Array r;
	// The points are returned flat: 3 pairs give 6 entries, with pair i at 2 * i and 2 * i + 1.
	// Room that was not filled is left out.
	r.resize(rc * 2);
	for (int i = 0; i < rc * 2; i++) {
		r[i] = ret[i];
	}
	return r;
}

// Describes a single resting contact. As with the ray query, an empty dictionary means that
// nothing was found or that the query object was missing.
Dictionary Physics2DDirectSpaceState::_get_rest_info(const Ref<Physics2DShapeQueryParameters> &p_shape_query) {
	ERR_FAIL_COND_V(!p_shape_query.is_valid(), Dictionary());
	ShapeRestInfo sri;
	const bool res = rest_info(p_shape_query->shape, p_shape_query->transform, p_shape_query->motion, p_shape_query->margin, &sri, p_shape_query->exclude, p_shape_query->collision_mask, p_shape_query->collide_with_bodies, p_shape_query->collide_with_areas);
	Dictionary r;
	if (!res) {
		return r;
	}
	// Unlike a ray result this has no collider entry, so a script resolves collider_id itself; it
	// also carries the collider's linear_velocity.
	r["point"] = sri.point;
	r["normal"] = sri.normal;
	r["rid"] = sri.rid;
	r["collider_id"] = int64_t(sri.collider_id);
	r["shape"] = sri.shape;
	r["linear_velocity"] = sri.linear_velocity;
	r["metadata"] = sri.metadata;
	return r;
}

void Physics2DDirectSpaceState::_bind_methods() {
	// Default values belong to the last parameters, in order: here 32 results, no exclusions, a
	// mask with the low 31 bits set, bodies included and areas left out. The point stays required,
	// and so does the canvas id in the next binding.
	ClassDB::bind_method("intersect_point", &Physics2DDirectSpaceState::_intersect_point, 32, Array(), 0x7FFFFFFF, true, false);
	ClassDB::bind_method("intersect_point_on_canvas", &Physics2DDirectSpaceState::_intersect_point_on_canvas, 32, Array(), 0x7FFFFFFF, true, false);
	ClassDB::bind_method("intersect_ray", &Physics2DDirectSpaceState::_intersect_ray, Array(), 0x7FFFFFFF, true, false);
	// The mask, exclusions and body and area switches are not arguments here, because they travel
	// in the query object; the result count is the one value with a default.
	ClassDB::bind_method("intersect_shape", &Physics2DDirectSpaceState::_intersect_shape, 32);
	ClassDB::bind_method("cast_motion", &Physics2DDirectSpaceState::_cast_motion);
	ClassDB::bind_method("collide_shape", &Physics2DDirectSpaceState::_collide_shape, 32);
	ClassDB::bind_method("get_rest_info", &Physics2DDirectSpaceState::_get_rest_info);
}

// shape query result

RID Physics2DShapeQueryResult::get_result_rid(int p_index) const {
	// Valid indices run from 0 to size() - 1. Anything else is reported and gives an empty RID.
	ERR_FAIL_INDEX_V(p_index, size(), RID());
	return result[p_index].rid;
}

ObjectID Physics2DShapeQueryResult::get_result_object_id(int p_index) const {
	// 0 is also the id for no object, so an invalid index and a result without an object look the
	// same to the caller.
	ERR_FAIL_INDEX_V(p_index, size(), 0);
	return result[p_index].collider_id;
}

Object *Physics2DShapeQueryResult::get_result_object(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, size(), nullptr);
	// Looked up at each call, so the same index can give an object now and null later, once that
	// object has been deleted.
	return result[p_index].collider_id ? ObjectDB::get_instance(result[p_index].collider_id) : nullptr;
}

int Physics2DShapeQueryResult::get_result_object_shape(int p_index) const {
	// 0 is a valid shape index as well, so the return value alone does not show a bad p_index;
	// stay below get_result_count.
	ERR_FAIL_INDEX_V(p_index, size(), 0);
	return result[p_index].shape;
}

void Physics2DShapeQueryResult::_bind_methods() {
	ClassDB::bind_method("get_result_count", &Physics2DShapeQueryResult::get_result_count);
	ClassDB::bind_method("get_result_rid", &Physics2DShapeQueryResult::get_result_rid);
	ClassDB::bind_method("get_result_object_id", &Physics2DShapeQueryResult::get_result_object_id);
	ClassDB::bind_method("get_result_object", &Physics2DShapeQueryResult::get_result_object);
	ClassDB::bind_method("get_result_object_shape", &Physics2DShapeQueryResult::get_result_object_shape);
}

// motion test result

Object *Physics2DTestMotionResult::get_collider() const {
	// Null when the motion met nothing with an object id, or when that object has been deleted
	// since the test.
	return result.collider_id ? ObjectDB::get_instance(result.collider_id) : nullptr;
}

void Physics2DTestMotionResult::_bind_methods() {
	ClassDB::bind_method("get_motion", &Physics2DTestMotionResult::get_motion);
	ClassDB::bind_method("get_motion_remainder", &Physics2DTestMotionResult::get_motion_remainder);
	ClassDB::bind_method("get_collision_point", &Physics2DTestMotionResult::get_collision_point);
	ClassDB::bind_method("get_collision_normal", &Physics2DTestMotionResult::get_collision_normal);
	ClassDB::bind_method("get_collider_velocity", &Physics2DTestMotionResult::get_collider_velocity);
	ClassDB::bind_method("get_collider_id", &Physics2DTestMotionResult::get_collider_id);
	ClassDB::bind_method("get_collider_rid", &Physics2DTestMotionResult::get_collider_rid);
	ClassDB::bind_method("get_collider", &Physics2DTestMotionResult::get_collider);
	ClassDB::bind_method("get_collider_shape", &Physics2DTestMotionResult::get_collider_shape);

	// All the properties here have an empty setter: a script can read the result of a motion test
	// but has no way to write it.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion"), "", "get_motion");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion_remainder"), "", "get_motion_remainder");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "collision_point"), "", "get_collision_point");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "collision_normal"), "", "get_collision_normal");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "collider_velocity"), "", "get_collider_velocity");
	// 23: the object-id hint, which has no published name.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_id", PropertyHint(23)), "", "get_collider_id");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "collider_rid"), "", "get_collider_rid");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "collider"), "", "get_collider");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collider_shape"), "", "get_collider_shape");
}

// server

bool Physics2DServer::_body_test_motion(RID p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, float p_margin, const Ref<Physics2DTestMotionResult> &p_result) {
	// Stays null when the script passes no result object, so body_test_motion has to accept a null
	// result and still return whether there was a collision.
	MotionResult *r = nullptr;
	if (p_result.is_valid()) {
		// Points into the script's own result object, so the server writes straight into it and
		// nothing is copied back afterwards. The reference held by the caller keeps it alive
		// during the call.
		r = p_result->get_result_ptr();
	}
	return body_test_motion(p_body, p_from, p_motion, p_infinite_inertia, p_margin, r);
}

// One method bound under the operation's own name.
#define BIND(m_name, ...) ClassDB::bind_method(#m_name, &Physics2DServer::m_name, ##__VA_ARGS__)

// BIND makes the script name from the C++ name, so renaming a method bound this way also renames
// it for scripts. The two operations whose names differ, body_test_motion and free_rid, are bound
// by hand.
void Physics2DServer::_bind_methods() {
	BIND(line_shape_create);
	BIND(ray_shape_create);
	BIND(segment_shape_create);
	BIND(circle_shape_create);
	BIND(rectangle_shape_create);
	BIND(capsule_shape_create);
	BIND(convex_polygon_shape_create);
	BIND(concave_polygon_shape_create);
	BIND(shape_set_data);
	BIND(shape_get_type);
	BIND(shape_get_data);

	BIND(space_create);
	BIND(space_set_active);
	BIND(space_is_active);
	BIND(space_set_param);
	BIND(space_get_param);
	BIND(space_get_direct_state);

	BIND(area_create);
	BIND(area_set_space);
	BIND(area_get_space);
	BIND(area_set_space_override_mode);
	BIND(area_get_space_override_mode);
	// The extra values are defaults for the last two parameters, so a script may add a shape with
	// just the area and the shape. body_add_shape below works the same way.
	BIND(area_add_shape, Transform2D(), false);
	BIND(area_set_shape);
	BIND(area_set_shape_transform);
	BIND(area_set_shape_disabled);
	BIND(area_get_shape_count);
	BIND(area_get_shape);
	BIND(area_get_shape_transform);
	BIND(area_remove_shape);
	BIND(area_clear_shapes);
	BIND(area_set_collision_layer);
	BIND(area_set_collision_mask);
	BIND(area_set_param);
	BIND(area_set_transform);
	BIND(area_get_param);
	BIND(area_get_transform);
	BIND(area_attach_object_instance_id);
	BIND(area_get_object_instance_id);
	BIND(area_attach_canvas_instance_id);
	BIND(area_get_canvas_instance_id);
	BIND(area_set_monitor_callback);
	BIND(area_set_area_monitor_callback);
	BIND(area_set_monitorable);

	BIND(body_create);
	BIND(body_set_space);
	BIND(body_get_space);
	BIND(body_set_mode);
	BIND(body_get_mode);
	BIND(body_add_shape, Transform2D(), false);
	BIND(body_set_shape);
	BIND(body_set_shape_transform);
	BIND(body_set_shape_metadata);
	BIND(body_get_shape_count);
	BIND(body_get_shape);
	BIND(body_get_shape_transform);
	BIND(body_get_shape_metadata);
	BIND(body_remove_shape);
	BIND(body_clear_shapes);
	BIND(body_set_shape_disabled);
	BIND(body_set_shape_as_one_way_collision);
	BIND(body_attach_object_instance_id);
	BIND(body_get_object_instance_id);
	BIND(body_attach_canvas_instance_id);
	BIND(body_get_canvas_instance_id);
	BIND(body_set_continuous_collision_detection_mode);
	BIND(body_get_continuous_collision_detection_mode);
	BIND(body_set_collision_layer);
	BIND(body_get_collision_layer);
	BIND(body_set_collision_mask);
	BIND(body_get_collision_mask);
	BIND(body_set_param);
	BIND(body_get_param);
	BIND(body_set_state);
	BIND(body_get_state);
	BIND(body_apply_central_impulse);
	BIND(body_apply_torque_impulse);
	BIND(body_apply_impulse);
	BIND(body_add_central_force);
	BIND(body_add_force);
	BIND(body_add_torque);
	BIND(body_set_axis_velocity);
	BIND(body_add_collision_exception);
	BIND(body_remove_collision_exception);
	BIND(body_set_max_contacts_reported);
	BIND(body_get_max_contacts_reported);
	BIND(body_set_omit_force_integration);
	BIND(body_is_omitting_force_integration);
	// With the empty Variant as default, a script can leave out the last argument when it has no
	// extra data for the callback.
	BIND(body_set_force_integration_callback, Variant());
	// Bound to the wrapper, which turns the script's result object into the plain pointer the
	// server method takes. A script that omits the last two arguments gets a margin of 0.08 and a
	// null reference, and so no result data.
	ClassDB::bind_method("body_test_motion", &Physics2DServer::_body_test_motion, 0.08f, Ref<Physics2DTestMotionResult>());
	BIND(body_get_direct_state);

	BIND(joint_set_param);
	BIND(joint_get_param);
	BIND(pin_joint_create, RID());
	// Two trailing RIDs may be omitted here, against one for the pin and spring joints.
	BIND(groove_joint_create, RID(), RID());
	BIND(damped_spring_joint_create, RID());
	BIND(damped_string_joint_set_param);
	BIND(damped_string_joint_get_param);
	BIND(joint_get_type);

	// Scripts call this free_rid while the method is named free, which is why BIND cannot be used.
	ClassDB::bind_method("free_rid", &Physics2DServer::free);
	BIND(set_active);
	BIND(get_process_info);

	// Constants are exported under their enum names, so scripts can pass them to calls such as
	// space_set_param. A new enum entry stays invisible to scripts until it is added to these
	// lists.
	BIND_CONSTANT(SPACE_PARAM_CONTACT_RECYCLE_RADIUS);
	BIND_CONSTANT(SPACE_PARAM_CONTACT_MAX_SEPARATION);
	BIND_CONSTANT(SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION);
	BIND_CONSTANT(SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD);
	BIND_CONSTANT(SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD);
	BIND_CONSTANT(SPACE_PARAM_BODY_TIME_TO_SLEEP);
	BIND_CONSTANT(SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS);
	BIND_CONSTANT(SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH);

	BIND_CONSTANT(SHAPE_LINE);
	BIND_CONSTANT(SHAPE_RAY);
	BIND_CONSTANT(SHAPE_SEGMENT);
	BIND_CONSTANT(SHAPE_CIRCLE);
	BIND_CONSTANT(SHAPE_RECTANGLE);
	BIND_CONSTANT(SHAPE_CAPSULE);
	BIND_CONSTANT(SHAPE_CONVEX_POLYGON);
	BIND_CONSTANT(SHAPE_CONCAVE_POLYGON);
	BIND_CONSTANT(SHAPE_CUSTOM);

	BIND_CONSTANT(AREA_PARAM_GRAVITY);
	BIND_CONSTANT(AREA_PARAM_GRAVITY_VECTOR);
	BIND_CONSTANT(AREA_PARAM_GRAVITY_IS_POINT);
	BIND_CONSTANT(AREA_PARAM_GRAVITY_DISTANCE_SCALE);
	BIND_CONSTANT(AREA_PARAM_GRAVITY_POINT_ATTENUATION);
	BIND_CONSTANT(AREA_PARAM_LINEAR_DAMP);
	BIND_CONSTANT(AREA_PARAM_ANGULAR_DAMP);
	BIND_CONSTANT(AREA_PARAM_PRIORITY);

	BIND_CONSTANT(AREA_SPACE_OVERRIDE_DISABLED);
	BIND_CONSTANT(AREA_SPACE_OVERRIDE_COMBINE);
	BIND_CONSTANT(AREA_SPACE_OVERRIDE_COMBINE_REPLACE);
	BIND_CONSTANT(AREA_SPACE_OVERRIDE_REPLACE);
	BIND_CONSTANT(AREA_SPACE_OVERRIDE_REPLACE_COMBINE);

	// The mode decides how a body takes part in a step: rigid and character bodies join islands,
	// while static and kinematic ones do not and also stop the island walk.
	BIND_CONSTANT(BODY_MODE_STATIC);
	BIND_CONSTANT(BODY_MODE_KINEMATIC);
	BIND_CONSTANT(BODY_MODE_RIGID);
	BIND_CONSTANT(BODY_MODE_CHARACTER);

	BIND_CONSTANT(BODY_PARAM_BOUNCE);
	BIND_CONSTANT(BODY_PARAM_FRICTION);
	BIND_CONSTANT(BODY_PARAM_MASS);
	BIND_CONSTANT(BODY_PARAM_INERTIA);
	BIND_CONSTANT(BODY_PARAM_GRAVITY_SCALE);
	BIND_CONSTANT(BODY_PARAM_LINEAR_DAMP);
	BIND_CONSTANT(BODY_PARAM_ANGULAR_DAMP);
	BIND_CONSTANT(BODY_PARAM_MAX);

	BIND_CONSTANT(BODY_STATE_TRANSFORM);
	BIND_CONSTANT(BODY_STATE_LINEAR_VELOCITY);
	BIND_CONSTANT(BODY_STATE_ANGULAR_VELOCITY);
	BIND_CONSTANT(BODY_STATE_SLEEPING);
	BIND_CONSTANT(BODY_STATE_CAN_SLEEP);

	BIND_CONSTANT(JOINT_PIN);
	BIND_CONSTANT(JOINT_GROOVE);
	BIND_CONSTANT(JOINT_DAMPED_SPRING);

	BIND_CONSTANT(JOINT_PARAM_BIAS);
	BIND_CONSTANT(JOINT_PARAM_MAX_BIAS);
	BIND_CONSTANT(JOINT_PARAM_MAX_FORCE);

	BIND_CONSTANT(DAMPED_STRING_REST_LENGTH);
	BIND_CONSTANT(DAMPED_STRING_STIFFNESS);
	BIND_CONSTANT(DAMPED_STRING_DAMPING);

	BIND_CONSTANT(CCD_MODE_DISABLED);
	BIND_CONSTANT(CCD_MODE_CAST_RAY);
	BIND_CONSTANT(CCD_MODE_CAST_SHAPE);

	BIND_CONSTANT(AREA_BODY_ADDED);
	BIND_CONSTANT(AREA_BODY_REMOVED);

	BIND_CONSTANT(INFO_ACTIVE_OBJECTS);
	BIND_CONSTANT(INFO_COLLISION_PAIRS);
	BIND_CONSTANT(INFO_ISLAND_COUNT);
}

#undef BIND

Physics2DServer::Physics2DServer() {
	// The most recently constructed server wins, without any check for an earlier one. When a
	// proxy is built after the server it wraps, the proxy is what the singleton holds.
	singleton = this;
}

// Destroying any one server leaves the singleton null, even if another is still alive, so code
// that runs during shutdown has to expect null.
Physics2DServer::~Physics2DServer() {
	// Every server object clears it: the proxy and the server it wraps.
	singleton = nullptr;
}

// Serves both as the key of the setting and as the name in its property info, so the two cannot
// drift apart.
const char *const Physics2DServerManager::setting_property_name = "physics/2d/physics_engine";

// "DEFAULT", then every registered server, the newest first.
void Physics2DServerManager::_update_setting_hint() {
	// Built from scratch on each call. After registering A and then B the hint reads DEFAULT,B,A.
	String hint = "DEFAULT";
	for (int i = get_servers_count() - 1; i >= 0; i--) {
		// Commas separate the choices of an enum hint, so a server name containing one would show
		// up as two choices.
		hint += "," + get_server_name(i);
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Servers may be registered before the project settings exist. The hint is then not published,
	// but the next registration that finds the settings publishes the full list.
	if (settings) {
		settings->set_custom_property_info(setting_property_name, PropertyInfo(Variant::STRING, setting_property_name, PROPERTY_HINT_ENUM, hint));
	}
}

void Physics2DServerManager::register_server(const String &p_name, CreateCallback p_create_callback) {
	// Names must be unique, since servers are found by name; -1 means the name is not taken. A
	// duplicate is reported and leaves both the registry and the hint unchanged.
	ERR_FAIL_COND(find_server_id(p_name) != -1);
	// Must come before the hint update, which reads the names back from the registry and would
	// otherwise miss the new one.
	PhysicsServerRegistry<Physics2DServer>::register_server(p_name, p_create_callback);
	_update_setting_hint();
}

String Physics2DServerManager::get_server_name(int p_id) {
	// An id is a position in the registry, from 0 to get_servers_count() - 1; any other value is
	// reported and gives an empty name.
	ERR_FAIL_INDEX_V(p_id, get_servers_count(), String());
	return PhysicsServerRegistry<Physics2DServer>::get_server_name(p_id);
}

Physics2DServer *Physics2DServerManager::new_default_server() {
	// -1 means that no default has been registered. The caller gets null in that case and must
	// check for it before using the server.
	ERR_FAIL_COND_V(default_server_id == -1, NULL); // NULL, so the report reads "Returned: __null"
	return new_server(default_server_id);
}
