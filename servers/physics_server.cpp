// The 3D physics interface: the singleton, the script bindings of the
// server, of the direct body and space states and of the query objects, and
// the registry of servers.

#include "servers/physics_server.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"

// Connects scripts to a 3D physics server and decides which server runs. A script's space query
// enters through an underscored method, which calls the matching native query and repacks the
// answer as a Dictionary or Array; all but the ray query take their shape and filters from one
// PhysicsShapeQueryParameters object. The manager needs its calls in order: a server is registered
// by name, may then be named as the default, and only then can be created as such. The first
// server constructed records itself in this pointer, which is null before that and again after
// that server is destroyed.
PhysicsServer *PhysicsServer::singleton = nullptr;

// direct body state

Object *PhysicsDirectBodyState::get_contact_collider_object(int p_contact_idx) const {
	// An id of 0 means the contact has no collider object, and the lookup is skipped. Any other id
	// is looked up afresh on each call, so a collider deleted since the contact was made gives
	// null and not a stale pointer.
	const ObjectID objid = get_contact_collider_id(p_contact_idx);
	return objid ? ObjectDB::get_instance(objid) : nullptr;
}

// Advances both velocities by one step, gravity first and damping second, and writes them back
// through the setters. Position is left alone, and so are forces and torques: only the total
// gravity and the two total damps enter here. With a step of 0.1, gravity of -10 on y, a linear
// damp of 3 and a body at rest, the velocity becomes -1, is scaled by 1 - 0.3 = 0.7 and is stored
// as -0.7.
void PhysicsDirectBodyState::integrate_forces() {
	const real_t step = get_step();
	Vector3 lv = get_linear_velocity();
	// Added before the damping factor is applied, so the gravity gained in this step is damped
	// along with the older velocity. Swapping the two would give -1 instead of -0.7 in the example
	// above.
	lv += get_total_gravity() * step;
	Vector3 av = get_angular_velocity();

	// A damping that would stop the body within the step stops it.
	const real_t linear_damp = MAX(real_t(0), real_t(1.0 - step * get_total_linear_damp()));
	// The same clamp as for the linear factor: with a step of 0.1 and a damp of 15 the raw factor
	// is 1 - 1.5 = -0.5, which would turn the spin around; MAX makes it 0.
	const real_t angular_damp = MAX(real_t(0), real_t(1.0 - step * get_total_angular_damp()));
	set_linear_velocity(lv * linear_damp);
	set_angular_velocity(av * angular_damp);
}

// The strings are the names scripts call, so renaming one breaks scripts even where the C++ method
// keeps its name. Methods are bound before the properties because a property refers to its setter
// and getter by these names.
void PhysicsDirectBodyState::_bind_methods() {
	ClassDB::bind_method("get_total_gravity", &PhysicsDirectBodyState::get_total_gravity);
	ClassDB::bind_method("get_total_linear_damp", &PhysicsDirectBodyState::get_total_linear_damp);
	ClassDB::bind_method("get_total_angular_damp", &PhysicsDirectBodyState::get_total_angular_damp);
	ClassDB::bind_method("get_center_of_mass", &PhysicsDirectBodyState::get_center_of_mass);
	ClassDB::bind_method("get_principal_inertia_axes", &PhysicsDirectBodyState::get_principal_inertia_axes);
	ClassDB::bind_method("get_inverse_mass", &PhysicsDirectBodyState::get_inverse_mass);
	ClassDB::bind_method("get_inverse_inertia", &PhysicsDirectBodyState::get_inverse_inertia);
	ClassDB::bind_method("set_linear_velocity", &PhysicsDirectBodyState::set_linear_velocity);
	ClassDB::bind_method("get_linear_velocity", &PhysicsDirectBodyState::get_linear_velocity);
	ClassDB::bind_method("set_angular_velocity", &PhysicsDirectBodyState::set_angular_velocity);
	ClassDB::bind_method("get_angular_velocity", &PhysicsDirectBodyState::get_angular_velocity);
	ClassDB::bind_method("set_transform", &PhysicsDirectBodyState::set_transform);
	ClassDB::bind_method("get_transform", &PhysicsDirectBodyState::get_transform);
	ClassDB::bind_method("add_central_force", &PhysicsDirectBodyState::add_central_force);
	ClassDB::bind_method("add_force", &PhysicsDirectBodyState::add_force);
	ClassDB::bind_method("add_torque", &PhysicsDirectBodyState::add_torque);
	ClassDB::bind_method("apply_central_impulse", &PhysicsDirectBodyState::apply_central_impulse);
	ClassDB::bind_method("apply_impulse", &PhysicsDirectBodyState::apply_impulse);
	ClassDB::bind_method("apply_torque_impulse", &PhysicsDirectBodyState::apply_torque_impulse);
	ClassDB::bind_method("set_sleep_state", &PhysicsDirectBodyState::set_sleep_state);
	ClassDB::bind_method("is_sleeping", &PhysicsDirectBodyState::is_sleeping);
	ClassDB::bind_method("get_contact_count", &PhysicsDirectBodyState::get_contact_count);
	ClassDB::bind_method("get_contact_local_position", &PhysicsDirectBodyState::get_contact_local_position);
	ClassDB::bind_method("get_contact_local_normal", &PhysicsDirectBodyState::get_contact_local_normal);
	ClassDB::bind_method("get_contact_impulse", &PhysicsDirectBodyState::get_contact_impulse);
	ClassDB::bind_method("get_contact_local_shape", &PhysicsDirectBodyState::get_contact_local_shape);
	ClassDB::bind_method("get_contact_collider", &PhysicsDirectBodyState::get_contact_collider);
	ClassDB::bind_method("get_contact_collider_position", &PhysicsDirectBodyState::get_contact_collider_position);
	ClassDB::bind_method("get_contact_collider_id", &PhysicsDirectBodyState::get_contact_collider_id);
	ClassDB::bind_method("get_contact_collider_object", &PhysicsDirectBodyState::get_contact_collider_object);
	ClassDB::bind_method("get_contact_collider_shape", &PhysicsDirectBodyState::get_contact_collider_shape);
	ClassDB::bind_method("get_contact_collider_velocity_at_position", &PhysicsDirectBodyState::get_contact_collider_velocity_at_position);
	ClassDB::bind_method("get_step", &PhysicsDirectBodyState::get_step);
	ClassDB::bind_method("integrate_forces", &PhysicsDirectBodyState::integrate_forces);
	ClassDB::bind_method("get_space_state", &PhysicsDirectBodyState::get_space_state);

	// An empty setter name makes the property read-only. The values from here to the principal
	// inertia axes are such; the velocities, the sleeping flag and the transform below can also be
	// written.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "step"), "", "get_step");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "inverse_mass"), "", "get_inverse_mass");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "total_angular_damp"), "", "get_total_angular_damp");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "total_linear_damp"), "", "get_total_linear_damp");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "inverse_inertia"), "", "get_inverse_inertia");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "total_gravity"), "", "get_total_gravity");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "center_of_mass"), "", "get_center_of_mass");
	ADD_PROPERTY(PropertyInfo(Variant::BASIS, "principal_inertia_axes"), "", "get_principal_inertia_axes");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "angular_velocity"), "set_angular_velocity", "get_angular_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "linear_velocity"), "set_linear_velocity", "get_linear_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "sleeping"), "set_sleep_state", "is_sleeping");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "transform"), "set_transform", "get_transform");
}

// shape query parameters

void PhysicsShapeQueryParameters::set_shape(const RES &p_shape) {
	// A null resource is reported and changes nothing: the shape set before, by resource or by
	// RID, stays in force.
	ERR_FAIL_COND(p_shape.is_null());
	// Holding the reference keeps the resource alive for as long as this object may query with its
	// RID. The RID itself is read once, here, and the queries use that copy in shape.
	shape_ref = p_shape;
	shape = p_shape->get_rid();
}

// Sets the shape by RID alone. A resource held from set_shape is kept if it owns this same RID, so
// writing back the value just read does not release it. With a different RID the reference is
// dropped, and from then on the caller must keep the new shape alive for as long as the queries
// use it.
void PhysicsShapeQueryParameters::set_shape_rid(const RID &p_shape) {
	if (shape_ref.is_valid() && shape_ref->get_rid() != p_shape) {
		shape_ref = RES();
	}
	shape = p_shape;
}

// Replaces the whole exclusion list and does not add to it; an empty vector clears it. The set
// drops duplicates and orders by RID, so after storing b, a, b with a lower than b, get_exclude
// returns a, b.
void PhysicsShapeQueryParameters::set_exclude(const Vector<RID> &p_exclude) {
	exclude.clear();
	for (int i = 0; i < p_exclude.size(); i++) {
		exclude.insert(p_exclude[i]);
	}
}

// Copies the set into a vector in RID order. Changing the returned vector does not change the
// query; it has to be passed to set_exclude again.
Vector<RID> PhysicsShapeQueryParameters::get_exclude() const {
	Vector<RID> ret;
	ret.resize(exclude.size());
	int idx = 0;
	for (const Set<RID>::Element *E = exclude.front(); E; E = E->next()) {
		// The vector was sized to the set beforehand, so idx ends exactly at its last element plus
		// one. Writing goes through write because Vector shares its storage between copies and the
		// plain index operator is read-only.
		ret.write[idx++] = E->get();
	}
	return ret;
}

// Binds the accessors that scripts use to fill a query before handing it to the space state. The
// resource form of the shape has a setter only; what can be read back, and what is exposed as a
// property, is the RID.
void PhysicsShapeQueryParameters::_bind_methods() {
	ClassDB::bind_method("set_shape", &PhysicsShapeQueryParameters::set_shape);
	ClassDB::bind_method("set_shape_rid", &PhysicsShapeQueryParameters::set_shape_rid);
	ClassDB::bind_method("get_shape_rid", &PhysicsShapeQueryParameters::get_shape_rid);
	ClassDB::bind_method("set_transform", &PhysicsShapeQueryParameters::set_transform);
	ClassDB::bind_method("get_transform", &PhysicsShapeQueryParameters::get_transform);
	ClassDB::bind_method("set_margin", &PhysicsShapeQueryParameters::set_margin);
	ClassDB::bind_method("get_margin", &PhysicsShapeQueryParameters::get_margin);
	ClassDB::bind_method("set_collision_mask", &PhysicsShapeQueryParameters::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &PhysicsShapeQueryParameters::get_collision_mask);
	ClassDB::bind_method("set_exclude", &PhysicsShapeQueryParameters::set_exclude);
	ClassDB::bind_method("get_exclude", &PhysicsShapeQueryParameters::get_exclude);
	ClassDB::bind_method("set_collide_with_bodies", &PhysicsShapeQueryParameters::set_collide_with_bodies);
	ClassDB::bind_method("is_collide_with_bodies_enabled", &PhysicsShapeQueryParameters::is_collide_with_bodies_enabled);
	ClassDB::bind_method("set_collide_with_areas", &PhysicsShapeQueryParameters::set_collide_with_areas);
	ClassDB::bind_method("is_collide_with_areas_enabled", &PhysicsShapeQueryParameters::is_collide_with_areas_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	// The hint string is the number of the RID type followed by a colon, which tells the editor
	// that the array's elements are RIDs.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "exclude", PROPERTY_HINT_NONE, itos(Variant::_RID) + ":"), "set_exclude", "get_exclude");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "margin", PROPERTY_HINT_RANGE, "0,100,0.01"), "set_margin", "get_margin");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "shape_rid"), "set_shape_rid", "get_shape_rid");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "transform"), "set_transform", "get_transform");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_bodies"), "set_collide_with_bodies", "is_collide_with_bodies_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collide_with_areas"), "set_collide_with_areas", "is_collide_with_areas_enabled");
}

// direct space state

namespace {

// The native ray query takes its exclusions as a set, while a script passes a list. The set is
// built anew on every ray call; the shape queries avoid this because their parameters object
// already stores one.
Set<RID> exclude_set_3d(const Vector<RID> &p_exclude) {
	Set<RID> exclude;
	for (int i = 0; i < p_exclude.size(); i++) {
		exclude.insert(p_exclude[i]);
	}
	return exclude;
}

// A script may ask for any number of results, but that number alone does
// not size the lists the queries fill: a list starts with room for
// first_script_results_3d (or the number, if smaller) and doubles while a
// query fills it, up to the number asked for. The last query had room to
// spare or room for that number, so it answers as one with room for the
// whole number would (a server that keeps the deepest contacts when its
// room runs out never ran out), whichever server runs it, while memory
// follows what the space holds, not what a script names.
const int first_script_results_3d = 2048;

// The room after a list of p_room was filled: twice as much, at most p_max.
int grown_results_3d(int p_room, int p_max) {
	// Comparing with half of p_max before doubling keeps the product within p_max, so it cannot
	// overflow an int. With p_max 5000, a room of 2048 grows to 4096, and 4096, being over 2500,
	// grows to 5000 and not to 8192.
	return p_room > p_max / 2 ? p_max : p_room * 2;
}

} // namespace

// Casts a ray and returns the hit as a Dictionary, or an empty one when nothing was hit, so a
// script tests for emptiness before reading any key. The last argument of the native query is
// fixed at false and is not offered to scripts.
Dictionary PhysicsDirectSpaceState::_intersect_ray(const Vector3 &p_from, const Vector3 &p_to, const Vector<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	RayResult inters;
	if (!intersect_ray(p_from, p_to, inters, exclude_set_3d(p_exclude), p_collision_mask, p_collide_with_bodies, p_collide_with_areas, false)) {
		return Dictionary();
	}
	Dictionary d;
	d["position"] = inters.position;
	d["normal"] = inters.normal;
	// Ids are converted to int64_t, the integer type a Variant stores, so the script receives a
	// plain number.
	d["collider_id"] = int64_t(inters.collider_id);
	d["collider"] = inters.collider;
	d["shape"] = inters.shape;
	d["rid"] = inters.rid;
	return d;
}

// Returns one Dictionary per shape found, at most p_max_results of them. A null query object is
// reported and gives an empty array, the same value as a query that finds nothing.
Array PhysicsDirectSpaceState::_intersect_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results) {
	ERR_FAIL_COND_V(!p_shape_query.is_valid(), Array());
	Vector<ShapeResult> sr;
	sr.resize(MIN(p_max_results, first_script_results_3d)); // a negative count is reported by the resize
	// The room passed is the list's real size and not the number asked for, so the query is never
	// told of more room than was allocated, even after a resize that failed.
	int rc = intersect_shape(p_shape_query->shape, p_shape_query->transform, p_shape_query->margin, sr.ptrw(), sr.size(), p_shape_query->exclude, p_shape_query->collision_mask, p_shape_query->collide_with_bodies, p_shape_query->collide_with_areas);
	// A count equal to the size means the list was filled and there may be more, so it grows and
	// the whole query runs again, overwriting the earlier results. Asked for 5000 in a crowded
	// space, it runs with room for 2048, 4096 and 5000. A count below the size ends the loop at
	// once, as does reaching the number asked for; if growing fails, the results of the last run
	// are returned.
	while (rc > 0 && rc == sr.size() && rc < p_max_results && sr.resize(grown_results_3d(rc, p_max_results)) == OK) {
		rc = intersect_shape(p_shape_query->shape, p_shape_query->transform, p_shape_query->margin, sr.ptrw(), sr.size(), p_shape_query->exclude, p_shape_query->collision_mask, p_shape_query->collide_with_bodies, p_shape_query->collide_with_areas);
	}
	Array ret;
	ret.resize(rc);
	for (int i = 0; i < rc; i++) {
		Dictionary d;
		d["rid"] = sr[i].rid;
		d["collider_id"] = int64_t(sr[i].collider_id);
		d["collider"] = sr[i].collider;
		d["shape"] = sr[i].shape;
		ret[i] = d;
	}
	return ret;
}

// Returns two numbers, the safe and then the unsafe fraction of p_motion, or an empty array when
// the native query returns false. A script must check the size before reading either element.
Array PhysicsDirectSpaceState::_cast_motion(const Ref<PhysicsShapeQueryParameters> &p_shape_query, const Vector3 &p_motion) {
	ERR_FAIL_COND_V(!p_shape_query.is_valid(), Array());
	// Both start at 1, the full motion, so a query that succeeds without writing them reports that
	// the whole motion is free.
	real_t closest_safe = 1, closest_unsafe = 1;
	const bool res = cast_motion(p_shape_query->shape, p_shape_query->transform, p_motion, p_shape_query->margin, closest_safe, closest_unsafe, p_shape_query->exclude, p_shape_query->collision_mask, p_shape_query->collide_with_bodies, p_shape_query->collide_with_areas);
	if (!res) {
		return Array();
	}
	Array ret;
	ret.resize(2);
	ret[0] = closest_safe;
	ret[1] = closest_unsafe;
	return ret;
}

// Returns contact points as one flat array: elements 2i and 2i + 1 belong to contact i, so the
// array is twice as long as the number of contacts. It grows its room and repeats the query in the
// way _intersect_shape does.
Array PhysicsDirectSpaceState::_collide_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results) {
	ERR_FAIL_COND_V(!p_shape_query.is_valid(), Array());
	// Two points a contact: below -1 the doubled count would overflow, and
	// past INT32_MAX / 2 contacts no list of points can be sized.
	const int max = CLAMP(p_max_results, -1, INT32_MAX / 2);
	// From here on room, max and rc count contacts, while the size of ret counts points; each
	// crossing between them multiplies or divides by 2.
	int room = MIN(max, first_script_results_3d);
	Vector<Vector3> ret;
	ret.resize(room * 2); // a negative count is reported by the resize
	int rc = 0;
	bool res = collide_shape(p_shape_query->shape, p_shape_query->transform, p_shape_query->margin, ret.ptrw(), room, rc, p_shape_query->exclude, p_shape_query->collision_mask, p_shape_query->collide_with_bodies, p_shape_query->collide_with_areas);
	// Asked for 3000 contacts, the first run has room for 2048, which is 4096 points. If all are
	// used, 2048 is over half of 3000, so the room becomes 3000 and the list 6000 points. The
	// final size cannot overflow, since max is at most INT32_MAX / 2.
	while (res && rc > 0 && rc == room && room < max && ret.resize(grown_results_3d(room, max) * 2) == OK) {
		room = ret.size() / 2;
		// The count is an out-parameter, so it is cleared before each run; otherwise the full
		// count of the previous run could be taken for the new one's.
		rc = 0;
		res = collide_shape(p_shape_query->shape, p_shape_query->transform, p_shape_query->margin, ret.ptrw(), room, rc, p_shape_query->exclude, p_shape_query->collision_mask, p_shape_query->collide_with_bodies, p_shape_query->collide_with_areas);
	}
	// Tested after the loop, so it covers the repeated runs too: if a later run returns false, the
	// contacts of the earlier ones are discarded as well.
	if (!res) {
		return Array();
	}
	Array r;
	r.resize(rc * 2);
	for (int i = 0; i < rc * 2; i++) {
		r[i] = ret[i];
	}
	return r;
}

// Describes a single contact, with its point, normal, velocity and the collider's RID, id and
// shape, or returns an empty Dictionary when the query returns false. Unlike the ray result it
// carries no collider object, only the id.
Dictionary PhysicsDirectSpaceState::_get_rest_info(const Ref<PhysicsShapeQueryParameters> &p_shape_query) {
	ERR_FAIL_COND_V(!p_shape_query.is_valid(), Dictionary());
	ShapeRestInfo sri;
	const bool res = rest_info(p_shape_query->shape, p_shape_query->transform, p_shape_query->margin, &sri, p_shape_query->exclude, p_shape_query->collision_mask, p_shape_query->collide_with_bodies, p_shape_query->collide_with_areas);
	Dictionary r;
	if (!res) {
		return r;
	}
	r["point"] = sri.point;
	r["normal"] = sri.normal;
	r["rid"] = sri.rid;
	r["collider_id"] = int64_t(sri.collider_id);
	r["shape"] = sri.shape;
	r["linear_velocity"] = sri.linear_velocity;
	return r;
}

void PhysicsDirectSpaceState::_bind_methods() {
	// Defaults fill the parameters from the last one backwards: here an empty exclusion list, the
	// mask, bodies on and areas off, leaving only the two end points required. They must follow
	// any change to the order of the parameters.
	ClassDB::bind_method("intersect_ray", &PhysicsDirectSpaceState::_intersect_ray, Array(), 0x7FFFFFFF, true, false);
	// The default of 32 results lies below the first room of 2048, so a call without a count runs
	// the native query exactly once.
	ClassDB::bind_method("intersect_shape", &PhysicsDirectSpaceState::_intersect_shape, 32);
	ClassDB::bind_method("cast_motion", &PhysicsDirectSpaceState::_cast_motion);
	ClassDB::bind_method("collide_shape", &PhysicsDirectSpaceState::_collide_shape, 32);
	ClassDB::bind_method("get_rest_info", &PhysicsDirectSpaceState::_get_rest_info);
}

// shape query result

RID PhysicsShapeQueryResult::get_result_rid(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, size(), RID());
	return result[p_index].rid;
}

ObjectID PhysicsShapeQueryResult::get_result_object_id(int p_index) const {
	// A bad index is reported and gives 0, the same id a result without a collider object has.
	ERR_FAIL_INDEX_V(p_index, size(), 0);
	return result[p_index].collider_id;
}

Object *PhysicsShapeQueryResult::get_result_object(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, size(), nullptr);
	// Looks the object up by id at the time of the call and does not use the pointer stored in the
	// result. The results may outlive the query by many frames, and a collider deleted meanwhile
	// then gives null.
	return result[p_index].collider_id ? ObjectDB::get_instance(result[p_index].collider_id) : nullptr;
}

int PhysicsShapeQueryResult::get_result_object_shape(int p_index) const {
	// The fallback 0 is also a valid shape index, so a caller keeps the index below the result
	// count and does not rely on the returned value to notice a mistake.
	ERR_FAIL_INDEX_V(p_index, size(), 0);
	return result[p_index].shape;
}

void PhysicsShapeQueryResult::_bind_methods() {
	ClassDB::bind_method("get_result_count", &PhysicsShapeQueryResult::get_result_count);
	ClassDB::bind_method("get_result_rid", &PhysicsShapeQueryResult::get_result_rid);
	ClassDB::bind_method("get_result_object_id", &PhysicsShapeQueryResult::get_result_object_id);
	ClassDB::bind_method("get_result_object", &PhysicsShapeQueryResult::get_result_object);
	ClassDB::bind_method("get_result_object_shape", &PhysicsShapeQueryResult::get_result_object_shape);
}

// server

// One method bound under the operation's own name.
#define BIND(m_name, ...) ClassDB::bind_method(#m_name, &PhysicsServer::m_name, ##__VA_ARGS__)

// Exposes the server's operations and enum constants to scripts. BIND turns the C++ name into the
// script name, so renaming a method here also renames it for scripts; values after the name are
// defaults for the last parameters.
void PhysicsServer::_bind_methods() {
	BIND(shape_create);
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
	// The two defaults let a script add a shape with just the area and the shape: an identity
	// transform and false for the final flag.
	BIND(area_add_shape, Transform(), false);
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
	BIND(area_set_monitor_callback);
	BIND(area_set_area_monitor_callback);
	BIND(area_set_monitorable);
	BIND(area_set_ray_pickable);
	BIND(area_is_ray_pickable);

	BIND(body_create, BODY_MODE_RIGID, false);
	BIND(body_set_space);
	BIND(body_get_space);
	BIND(body_set_mode);
	BIND(body_get_mode);
	BIND(body_set_collision_layer);
	BIND(body_get_collision_layer);
	BIND(body_set_collision_mask);
	BIND(body_get_collision_mask);
	BIND(body_add_shape, Transform(), false);
	BIND(body_set_shape);
	BIND(body_set_shape_transform);
	BIND(body_set_shape_disabled);
	BIND(body_get_shape_count);
	BIND(body_get_shape);
	BIND(body_get_shape_transform);
	BIND(body_remove_shape);
	BIND(body_clear_shapes);
	BIND(body_attach_object_instance_id);
	BIND(body_get_object_instance_id);
	BIND(body_set_enable_continuous_collision_detection);
	BIND(body_is_continuous_collision_detection_enabled);
	BIND(body_set_param);
	BIND(body_get_param);
	BIND(body_set_kinematic_safe_margin);
	BIND(body_get_kinematic_safe_margin);
	BIND(body_set_state);
	BIND(body_get_state);
	BIND(body_add_central_force);
	BIND(body_add_force);
	BIND(body_add_torque);
	BIND(body_apply_central_impulse);
	BIND(body_apply_impulse);
	BIND(body_apply_torque_impulse);
	BIND(body_set_axis_velocity);
	BIND(body_set_axis_lock);
	BIND(body_is_axis_locked);
	BIND(body_add_collision_exception);
	BIND(body_remove_collision_exception);
	BIND(body_set_max_contacts_reported);
	BIND(body_get_max_contacts_reported);
	BIND(body_set_omit_force_integration);
	BIND(body_is_omitting_force_integration);
	// The default is a null Variant, so a script may leave out the last argument.
	BIND(body_set_force_integration_callback, Variant());
	BIND(body_set_ray_pickable);
	BIND(body_is_ray_pickable);
	BIND(body_get_direct_state);

	BIND_CONSTANT(JOINT_PIN);
	BIND_CONSTANT(JOINT_HINGE);
	BIND_CONSTANT(JOINT_SLIDER);
	BIND_CONSTANT(JOINT_CONE_TWIST);
	BIND_CONSTANT(JOINT_6DOF);

	BIND(joint_create_pin);
	BIND(pin_joint_set_param);
	BIND(pin_joint_get_param);
	BIND(pin_joint_set_local_a);
	BIND(pin_joint_get_local_a);
	BIND(pin_joint_set_local_b);
	BIND(pin_joint_get_local_b);

	BIND_CONSTANT(PIN_JOINT_BIAS);
	BIND_CONSTANT(PIN_JOINT_DAMPING);
	BIND_CONSTANT(PIN_JOINT_IMPULSE_CLAMP);

	BIND_CONSTANT(HINGE_JOINT_BIAS);
	BIND_CONSTANT(HINGE_JOINT_LIMIT_UPPER);
	BIND_CONSTANT(HINGE_JOINT_LIMIT_LOWER);
	BIND_CONSTANT(HINGE_JOINT_LIMIT_BIAS);
	BIND_CONSTANT(HINGE_JOINT_LIMIT_SOFTNESS);
	BIND_CONSTANT(HINGE_JOINT_LIMIT_RELAXATION);
	BIND_CONSTANT(HINGE_JOINT_MOTOR_TARGET_VELOCITY);
	BIND_CONSTANT(HINGE_JOINT_MOTOR_MAX_IMPULSE);

	BIND_CONSTANT(HINGE_JOINT_FLAG_USE_LIMIT);
	BIND_CONSTANT(HINGE_JOINT_FLAG_ENABLE_MOTOR);

	BIND(joint_create_hinge);
	BIND(hinge_joint_set_param);
	BIND(hinge_joint_get_param);
	BIND(hinge_joint_set_flag);
	BIND(hinge_joint_get_flag);

	BIND(joint_create_slider);
	BIND(slider_joint_set_param);
	BIND(slider_joint_get_param);

	BIND_CONSTANT(SLIDER_JOINT_LINEAR_LIMIT_UPPER);
	BIND_CONSTANT(SLIDER_JOINT_LINEAR_LIMIT_LOWER);
	BIND_CONSTANT(SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS);
	BIND_CONSTANT(SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION);
	BIND_CONSTANT(SLIDER_JOINT_LINEAR_LIMIT_DAMPING);
	BIND_CONSTANT(SLIDER_JOINT_LINEAR_MOTION_SOFTNESS);
	BIND_CONSTANT(SLIDER_JOINT_LINEAR_MOTION_RESTITUTION);
	BIND_CONSTANT(SLIDER_JOINT_LINEAR_MOTION_DAMPING);
	BIND_CONSTANT(SLIDER_JOINT_LINEAR_ORTHOGONAL_SOFTNESS);
	BIND_CONSTANT(SLIDER_JOINT_LINEAR_ORTHOGONAL_RESTITUTION);
	BIND_CONSTANT(SLIDER_JOINT_LINEAR_ORTHOGONAL_DAMPING);
	BIND_CONSTANT(SLIDER_JOINT_ANGULAR_LIMIT_UPPER);
	BIND_CONSTANT(SLIDER_JOINT_ANGULAR_LIMIT_LOWER);
	BIND_CONSTANT(SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS);
	BIND_CONSTANT(SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION);
	BIND_CONSTANT(SLIDER_JOINT_ANGULAR_LIMIT_DAMPING);
	BIND_CONSTANT(SLIDER_JOINT_ANGULAR_MOTION_SOFTNESS);
	BIND_CONSTANT(SLIDER_JOINT_ANGULAR_MOTION_RESTITUTION);
	BIND_CONSTANT(SLIDER_JOINT_ANGULAR_MOTION_DAMPING);
	BIND_CONSTANT(SLIDER_JOINT_ANGULAR_ORTHOGONAL_SOFTNESS);
	BIND_CONSTANT(SLIDER_JOINT_ANGULAR_ORTHOGONAL_RESTITUTION);
	BIND_CONSTANT(SLIDER_JOINT_ANGULAR_ORTHOGONAL_DAMPING);
	BIND_CONSTANT(SLIDER_JOINT_MAX);

	BIND(joint_create_cone_twist);
	BIND(cone_twist_joint_set_param);
	BIND(cone_twist_joint_get_param);

	BIND_CONSTANT(CONE_TWIST_JOINT_SWING_SPAN);
	BIND_CONSTANT(CONE_TWIST_JOINT_TWIST_SPAN);
	BIND_CONSTANT(CONE_TWIST_JOINT_BIAS);
	BIND_CONSTANT(CONE_TWIST_JOINT_SOFTNESS);
	BIND_CONSTANT(CONE_TWIST_JOINT_RELAXATION);

	BIND_CONSTANT(G6DOF_JOINT_LINEAR_LOWER_LIMIT);
	BIND_CONSTANT(G6DOF_JOINT_LINEAR_UPPER_LIMIT);
	BIND_CONSTANT(G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS);
	BIND_CONSTANT(G6DOF_JOINT_LINEAR_RESTITUTION);
	BIND_CONSTANT(G6DOF_JOINT_LINEAR_DAMPING);
	BIND_CONSTANT(G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY);
	BIND_CONSTANT(G6DOF_JOINT_LINEAR_MOTOR_FORCE_LIMIT);
	BIND_CONSTANT(G6DOF_JOINT_ANGULAR_LOWER_LIMIT);
	BIND_CONSTANT(G6DOF_JOINT_ANGULAR_UPPER_LIMIT);
	BIND_CONSTANT(G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS);
	BIND_CONSTANT(G6DOF_JOINT_ANGULAR_DAMPING);
	BIND_CONSTANT(G6DOF_JOINT_ANGULAR_RESTITUTION);
	BIND_CONSTANT(G6DOF_JOINT_ANGULAR_FORCE_LIMIT);
	BIND_CONSTANT(G6DOF_JOINT_ANGULAR_ERP);
	BIND_CONSTANT(G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY);
	BIND_CONSTANT(G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT);

	BIND_CONSTANT(G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT);
	BIND_CONSTANT(G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT);
	BIND_CONSTANT(G6DOF_JOINT_FLAG_ENABLE_MOTOR);
	BIND_CONSTANT(G6DOF_JOINT_FLAG_ENABLE_LINEAR_MOTOR);

	BIND(joint_get_type);
	BIND(joint_set_solver_priority);
	BIND(joint_get_solver_priority);

	BIND(joint_create_generic_6dof);
	BIND(generic_6dof_joint_set_param);
	BIND(generic_6dof_joint_get_param);
	BIND(generic_6dof_joint_set_flag);
	BIND(generic_6dof_joint_get_flag);

	// Bound by hand because BIND would name it "free", which on any Object already means deleting
	// that object. Scripts use free_rid to release a server resource.
	ClassDB::bind_method("free_rid", &PhysicsServer::free);
	BIND(set_active);
	BIND(get_process_info);

	BIND_CONSTANT(SHAPE_PLANE);
	BIND_CONSTANT(SHAPE_RAY);
	BIND_CONSTANT(SHAPE_SPHERE);
	BIND_CONSTANT(SHAPE_BOX);
	BIND_CONSTANT(SHAPE_CAPSULE);
	BIND_CONSTANT(SHAPE_CYLINDER);
	BIND_CONSTANT(SHAPE_CONVEX_POLYGON);
	BIND_CONSTANT(SHAPE_CONCAVE_POLYGON);
	BIND_CONSTANT(SHAPE_HEIGHTMAP);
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

	BIND_CONSTANT(BODY_MODE_STATIC);
	BIND_CONSTANT(BODY_MODE_KINEMATIC);
	BIND_CONSTANT(BODY_MODE_RIGID);
	BIND_CONSTANT(BODY_MODE_CHARACTER);

	BIND_CONSTANT(BODY_PARAM_BOUNCE);
	BIND_CONSTANT(BODY_PARAM_FRICTION);
	BIND_CONSTANT(BODY_PARAM_MASS);
	BIND_CONSTANT(BODY_PARAM_GRAVITY_SCALE);
	BIND_CONSTANT(BODY_PARAM_LINEAR_DAMP);
	BIND_CONSTANT(BODY_PARAM_ANGULAR_DAMP);
	BIND_CONSTANT(BODY_PARAM_MAX);

	BIND_CONSTANT(BODY_STATE_TRANSFORM);
	BIND_CONSTANT(BODY_STATE_LINEAR_VELOCITY);
	BIND_CONSTANT(BODY_STATE_ANGULAR_VELOCITY);
	BIND_CONSTANT(BODY_STATE_SLEEPING);
	BIND_CONSTANT(BODY_STATE_CAN_SLEEP);

	BIND_CONSTANT(AREA_BODY_ADDED);
	BIND_CONSTANT(AREA_BODY_REMOVED);

	BIND_CONSTANT(INFO_ACTIVE_OBJECTS);
	BIND_CONSTANT(INFO_COLLISION_PAIRS);
	BIND_CONSTANT(INFO_ISLAND_COUNT);

	BIND_CONSTANT(SPACE_PARAM_CONTACT_RECYCLE_RADIUS);
	BIND_CONSTANT(SPACE_PARAM_CONTACT_MAX_SEPARATION);
	BIND_CONSTANT(SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION);
	BIND_CONSTANT(SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD);
	BIND_CONSTANT(SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD);
	BIND_CONSTANT(SPACE_PARAM_BODY_TIME_TO_SLEEP);
	BIND_CONSTANT(SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO);
	BIND_CONSTANT(SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS);
	BIND_CONSTANT(SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH);

	BIND_CONSTANT(BODY_AXIS_LINEAR_X);
	BIND_CONSTANT(BODY_AXIS_LINEAR_Y);
	BIND_CONSTANT(BODY_AXIS_LINEAR_Z);
	BIND_CONSTANT(BODY_AXIS_ANGULAR_X);
	BIND_CONSTANT(BODY_AXIS_ANGULAR_Y);
	BIND_CONSTANT(BODY_AXIS_ANGULAR_Z);
}

#undef BIND

// The first server constructed becomes the singleton. Constructing another while it lives is
// reported and leaves the pointer on the first; the second object still exists but is not
// reachable through the singleton.
PhysicsServer::PhysicsServer() {
	ERR_FAIL_COND(singleton != NULL); // NULL, so the report reads "__null"
	singleton = this;
}

PhysicsServer::~PhysicsServer() {
	// A server that never was the singleton leaves the singleton alone:
	// deleting a second server would otherwise leave the live one
	// unreachable.
	if (singleton == this) {
		singleton = nullptr;
	}
}

// registry

const char *const PhysicsServerManager::setting_property_name = "physics/3d/physics_engine";

// Rebuilds the list of choices shown for the engine setting. It starts with DEFAULT and then walks
// the ids downwards: with A at id 0 and B at id 1 the hint is "DEFAULT,B,A". Commas separate the
// choices, so a server name must not contain one.
void PhysicsServerManager::_update_setting_hint() {
	String hint = "DEFAULT";
	for (int i = get_servers_count() - 1; i >= 0; i--) {
		hint += "," + PhysicsServerRegistry<PhysicsServer>::get_server_name(i);
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Without project settings the hint is simply not published; the registration that led here
	// still stands, and the next one builds the full list again.
	if (settings) {
		settings->set_custom_property_info(setting_property_name, PropertyInfo(Variant::STRING, setting_property_name, PROPERTY_HINT_ENUM, hint));
	}
}

void PhysicsServerManager::register_server(const String &p_name, CreateCallback p_create_callback) {
	// Names are the keys by which servers are found, so a name already taken is reported and the
	// earlier server keeps it. The check comes before the registry is touched.
	ERR_FAIL_COND(find_server_id(p_name) != -1);
	PhysicsServerRegistry<PhysicsServer>::register_server(p_name, p_create_callback);
	// Runs after the server is added, since the hint is read back from the registry and would
	// otherwise lack the new name.
	_update_setting_hint();
}

// Proposes a registered server as the default; a name not yet registered is reported and ignored.
// Several modules can propose theirs in any order, and the highest priority wins.
void PhysicsServerManager::set_default_server(const String &p_name, int p_priority) {
	const int id = find_server_id(p_name);
	ERR_FAIL_COND(id == -1);
	// The comparison is strict, so of two proposals with equal priority the earlier stays. After
	// one accepted at priority 1, another at 1 changes nothing, while one at 2 replaces it.
	if (p_priority > default_server_priority) {
		default_server_id = id;
		default_server_priority = p_priority;
	}
}

String PhysicsServerManager::get_server_name(int p_id) {
	// An id out of range is reported and gives an empty name. The hint builder calls the
	// registry's version directly, as its loop stays within range.
	ERR_FAIL_INDEX_V(p_id, get_servers_count(), String());
	return PhysicsServerRegistry<PhysicsServer>::get_server_name(p_id);
}

// Creates the server chosen by set_default_server; an id of -1 means none was accepted yet, which
// is reported and gives null. The project setting is not consulted here.
PhysicsServer *PhysicsServerManager::new_default_server() {
	ERR_FAIL_COND_V(default_server_id == -1, NULL); // NULL, so the report reads "Returned: __null"
	return new_server(default_server_id);
}
