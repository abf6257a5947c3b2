// The queries of a space (PhysicsDirectSpaceStateSW): rays, points, shape
// overlaps, contacts, rest contacts, swept shapes and the closest point of
// an object. Every query culls into the space's shared buffers and filters
// the candidates in one order: layer against mask, the body and area
// switches, (rays only) the pick flag, the exclusion set, then a disabled
// shape (it stays in the broadphase but answers no query). A disabled shape
// takes part in no collision: body pairs, area pairs and the motion test all
// pass it by. A ray or overlap that found it would report a wall the body
// does not have, and a character would stop at, or stand on, nothing.

#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics/rest_collector_sw.h"
#include "servers/physics/space_sw.h"

namespace {

// The tests that need no shape index, shared by the queries other than the ray, which spells them
// out to fit its pick flag in between. The disabled-shape test stays with the callers because it
// depends on the candidate's index.
bool query_candidate_3d(const CollisionObjectSW *p_object, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, const Set<RID> &p_exclude) {
	// One common bit is enough: layer 6 (binary 110) meets mask 4 (100), but not mask 1 (001).
	if (!(p_object->get_collision_layer() & p_collision_mask)) {
		return false;
	}
	// Whatever is not an area falls under the switch for bodies.
	if (p_object->get_kind() == CollisionObjectSW::KIND_AREA ? !p_collide_with_areas : !p_collide_with_bodies) {
		return false;
	}
	return !p_exclude.has(p_object->get_self());
}

// An id of 0 means that no scene object is attached. The collider in a result can therefore be
// null while its RID is set, and callers should test it before use.
Object *query_collider_3d(ObjectID p_id) {
	return p_id ? ObjectDB::get_instance(p_id) : nullptr;
}

// The collider's velocity at p_point, for a body; zero for an area. The
// turn is taken from the centre of mass to the point: a lever from the
// point to the origin reverses the turning part, and a character on a
// spinning platform would be told its floor moves the other way.
Vector3 query_point_velocity_3d(const CollisionObjectSW *p_object, const Vector3 &p_point) {
	// The kind has to be checked before the cast below, which is static and would treat an area as
	// a body.
	if (p_object->get_kind() != CollisionObjectSW::KIND_BODY) {
		return Vector3();
	}
	const BodySW *body = static_cast<const BodySW *>(p_object);
	return body->get_velocity_in_local_point(p_point - body->get_transform().origin);
}

} // namespace

// Reports the shapes that contain the point, at most p_result_max of them, in the order in which
// the broadphase lists them. When the limit cuts the list short, the ones kept are not the nearest
// or otherwise preferred.
int PhysicsDirectSpaceStateSW::intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	// A locked space raises an error, and the false returned here reads as a count of 0.
	ERR_FAIL_COND_V(space->locked, false);
	const int amount = space->broadphase->cull_point(p_point, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);
	if (amount == 0 || p_result_max <= 0) {
		return 0;
	}
	int cc = 0;
	for (int i = 0; i < amount && cc < p_result_max; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		if (!query_candidate_3d(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas, p_exclude)) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (col_obj->is_shape_set_as_disabled(shape_idx)) {
			continue;
		}
		// The point is brought into the shape's own space, where the shape test works. The full
		// affine inverse is needed because a placement may carry scale, which a transposed
		// rotation would not undo.
		const Transform inv_xform = (col_obj->get_transform() * col_obj->get_shape_transform(shape_idx)).affine_inverse();
		if (!col_obj->get_shape(shape_idx)->intersect_point(inv_xform.xform(p_point))) {
			continue;
		}
		ShapeResult &r = r_results[cc++];
		r.rid = col_obj->get_self();
		r.collider_id = col_obj->get_instance_id();
		r.collider = query_collider_3d(r.collider_id);
		r.shape = shape_idx;
	}
	return cc;
}

// Finds the hit nearest to p_from among all candidates. The broadphase order says nothing about
// distance here, so the loop has no early exit, and r_result is written only when something was
// hit.
bool PhysicsDirectSpaceStateSW::intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_ray) {
	ERR_FAIL_COND_V(space->locked, false);
	const Vector3 normal = (p_to - p_from).normalized();
	const int amount = space->broadphase->cull_segment(p_from, p_to, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	bool collided = false;
	Vector3 res_point, res_normal;
	int res_shape = 0;
	const CollisionObjectSW *res_obj = nullptr;
	real_t min_d = 1e10;

	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		if (!(col_obj->get_collision_layer() & p_collision_mask)) {
			continue;
		}
		if (col_obj->get_kind() == CollisionObjectSW::KIND_AREA ? !p_collide_with_areas : !p_collide_with_bodies) {
			continue;
		}
		// Only picking rays honour this flag; other rays also hit objects that are not pickable.
		if (p_pick_ray && !col_obj->is_ray_pickable()) {
			continue;
		}
		if (p_exclude.has(col_obj->get_self())) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (col_obj->is_shape_set_as_disabled(shape_idx)) {
			continue;
		}
		// The inverse of object times shape is the shape's inverse times the object's inverse, in
		// that order. Both factors are asked for ready-made here, where the other queries invert
		// the product.
		const Transform inv_xform = col_obj->get_shape_inv_transform(shape_idx) * col_obj->get_inv_transform();
		const Vector3 local_from = inv_xform.xform(p_from);
		const Vector3 local_to = inv_xform.xform(p_to);
		Vector3 shape_point, shape_normal;
		if (!col_obj->get_shape(shape_idx)->intersect_segment(local_from, local_to, shape_point, shape_normal)) {
			continue;
		}
		const Transform xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
		shape_point = xform.xform(shape_point);
		// The projection onto the ray direction differs from the distance to p_from by the same
		// constant for each hit, so it sorts them equally well. For a ray from x = 2 towards +x,
		// hits at x = 5 and x = 8 give 5 and 8 where the distances are 3 and 6, and the first wins
		// either way. The comparison has to use the world point: local points of differently
		// placed shapes cannot be compared.
		const real_t ld = normal.dot(shape_point);
		// Strictly less, so of two hits at the same depth the one met first stays.
		if (ld < min_d) {
			min_d = ld;
			res_point = shape_point;
			// Normals go through the inverse transpose of the placement.
			res_normal = inv_xform.basis.transposed().xform(shape_normal).normalized();
			res_shape = shape_idx;
			res_obj = col_obj;
			collided = true;
		}
	}
	if (!collided) {
		return false;
	}
	r_result.collider_id = res_obj->get_instance_id();
	r_result.collider = query_collider_3d(r_result.collider_id);
	r_result.normal = res_normal;
	r_result.position = res_point;
	r_result.rid = res_obj->get_self();
	r_result.shape = res_shape;
	return true;
}

// Tests the shape at rest against each candidate and stops as soon as p_result_max overlaps are
// found.
int PhysicsDirectSpaceStateSW::intersect_shape(const RID &p_shape, const Transform &p_xform, real_t p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0) {
		return 0;
	}
	// The handle is resolved anew on each call, and an unknown one raises an error and ends the
	// query.
	ShapeSW *shape = space->get_server()->get_shape(p_shape);
	ERR_FAIL_COND_V(!shape, 0);

	const AABB aabb = p_xform.xform(shape->get_aabb());
	const int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	int cc = 0;
	for (int i = 0; i < amount && cc < p_result_max; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		if (!query_candidate_3d(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas, p_exclude)) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (col_obj->is_shape_set_as_disabled(shape_idx)) {
			continue;
		}
		// Without a callback the solver has nobody to report contacts to; its return value alone
		// decides the overlap.
		if (!CollisionSolverSW::solve_static(shape, p_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), nullptr, nullptr, nullptr, p_margin, 0)) {
			continue;
		}
		if (r_results) {
			r_results[cc].collider_id = col_obj->get_instance_id();
			r_results[cc].collider = query_collider_3d(r_results[cc].collider_id);
			r_results[cc].rid = col_obj->get_self();
			r_results[cc].shape = shape_idx;
		}
		// Counted outside the null check, so a caller that passes no result array still gets the
		// right number.
		cc++;
	}
	return cc;
}

// Finds how far the shape can travel along p_motion, as a bracket: p_closest_safe is the last
// fraction found clear and p_closest_unsafe the first found touching. If r_info is given, it
// describes the collider that limits the motion, and it stays untouched when nothing does.
bool PhysicsDirectSpaceStateSW::cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, real_t p_margin, real_t &p_closest_safe, real_t &p_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, ShapeRestInfo *r_info) {
	ShapeSW *shape = space->get_server()->get_shape(p_shape);
	ERR_FAIL_COND_V(!shape, false);

	AABB aabb = p_xform.xform(shape->get_aabb());
	// Merges the boxes at both ends of the motion: a box over x from 0 to 1 that moves by 3
	// becomes one from 0 to 4. A diagonal motion makes this box much larger than the swept volume,
	// which costs extra candidates but loses none.
	aabb = aabb.merge(AABB(aabb.position + p_motion, aabb.size)); // the whole motion
	// The margin only widens the search for candidates; the distance tests below do not take it.
	aabb = aabb.grow(p_margin);
	const int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	real_t best_safe = 1;
	real_t best_unsafe = 1;
	const Transform xform_inv = p_xform.affine_inverse();
	MotionShapeSW mshape;
	mshape.shape = shape;
	// The motion shape expects its motion in the local space of the shape. Only the basis is
	// applied because a motion is a direction with a length, which the origin must not shift.
	mshape.motion = xform_inv.basis.xform(p_motion);

	// True while no nearest point has been stored for the current best fraction; closest_A and
	// closest_B mean nothing until then.
	bool best_first = true;
	Vector3 closest_A, closest_B;

	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		if (!query_candidate_3d(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas, p_exclude)) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (col_obj->is_shape_set_as_disabled(shape_idx)) {
			continue;
		}
		Vector3 point_A, point_B;
		const Transform col_obj_xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);

		// Clear of it along the whole motion.
		if (CollisionSolverSW::solve_distance(&mshape, p_xform, col_obj->get_shape(shape_idx), col_obj_xform, point_A, point_B, aabb)) {
			continue;
		}
		// Touching it already: no cast to be had.
		Vector3 sep_A, sep_B;
		// The concave check comes first and settles the matter without a distance test: a concave
		// shape that is not clear of a candidate gets no cast at all. One such candidate ends the
		// whole query, whatever was found for the earlier ones.
		if (shape->is_concave() || !CollisionSolverSW::solve_distance(shape, p_xform, col_obj->get_shape(shape_idx), col_obj_xform, sep_A, sep_B, aabb)) {
			return false;
		}

		// Eight halvings bracket the first touch.
		real_t low = 0;
		// The bracket ends up 1/256 of the motion wide. For a touch at 0.3 the probes run 0.5,
		// 0.25, 0.375, 0.3125, 0.28125, 0.296875, 0.3046875, 0.30078125 and leave low at 0.296875
		// and hi at 0.30078125. low can reach 255/256 at most, so a candidate that gets here
		// always leaves a safe fraction below 1.
		real_t hi = 1;
		for (int j = 0; j < 8; j++) {
			const real_t ofs = (low + hi) * 0.5;
			mshape.motion = xform_inv.basis.xform(p_motion * ofs);
			Vector3 lA, lB;
			if (CollisionSolverSW::solve_distance(&mshape, p_xform, col_obj->get_shape(shape_idx), col_obj_xform, lA, lB, aabb)) {
				low = ofs;
				// Only a clear probe yields separated points, so the pair kept belongs to the last
				// clear position, just before the touch.
				point_A = lA;
				point_B = lB;
			} else {
				hi = ofs;
			}
		}

		if (low < best_safe) {
			best_first = true; // a closer collider starts the nearest-point search again
			best_safe = low;
			best_unsafe = hi;
		}
		// Among candidates with the same safe fraction, the one with the smaller gap describes the
		// contact. If A stops the shape at 0.5 and B at 0.25, B restarts the search and replaces A
		// even when its gap is larger; a later C at 0.25 replaces B only with a smaller gap.
		if (r_info && (best_first || (point_A.distance_squared_to(point_B) < closest_A.distance_squared_to(closest_B) && low <= best_safe))) {
			closest_A = point_A;
			closest_B = point_B;
			r_info->collider_id = col_obj->get_instance_id();
			r_info->rid = col_obj->get_self();
			r_info->shape = shape_idx;
			r_info->point = closest_B;
			// Points from the collider towards the moving shape.
			r_info->normal = (closest_A - closest_B).normalized();
			best_first = false;
			if (col_obj->get_kind() == CollisionObjectSW::KIND_BODY) {
				r_info->linear_velocity = query_point_velocity_3d(col_obj, closest_B);
			}
		}
	}

	p_closest_safe = best_safe;
	p_closest_unsafe = best_unsafe;
	return true;
}

// Collects contact point pairs between the shape and all it overlaps. The return value says
// whether there was an overlap, r_result_count how many pairs were stored.
bool PhysicsDirectSpaceStateSW::collide_shape(RID p_shape, const Transform &p_shape_xform, real_t p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0) {
		return false;
	}
	ShapeSW *shape = space->get_server()->get_shape(p_shape);
	ERR_FAIL_COND_V(!shape, 0);

	AABB aabb = p_shape_xform.xform(shape->get_aabb());
	// Grown by the margin the solver gets below; otherwise shapes within the margin but outside
	// the tight box would never become candidates.
	aabb = aabb.grow(p_margin);
	const int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	bool collided = false;
	r_result_count = 0;

	// One collector serves all candidates, so p_result_max limits the pairs of the whole query and
	// not those of each collider.
	PhysicsServerSW::PointPairCollector cbk;
	cbk.max_pairs = p_result_max;
	cbk.pair_count = 0;
	cbk.points = r_results;

	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		if (!query_candidate_3d(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas, p_exclude)) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (col_obj->is_shape_set_as_disabled(shape_idx)) {
			continue;
		}
		if (CollisionSolverSW::solve_static(shape, p_shape_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), PhysicsServerSW::_shape_col_cbk, &cbk, nullptr, p_margin, 0)) {
			collided = true;
		}
	}
	r_result_count = cbk.pair_count;
	return collided;
}

// Reduces the contacts with all candidates to a single one and reports it. r_info is written only
// on success, and then it must not be null.
bool PhysicsDirectSpaceStateSW::rest_info(RID p_shape, const Transform &p_shape_xform, real_t p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	ShapeSW *shape = space->get_server()->get_shape(p_shape);
	ERR_FAIL_COND_V(!shape, 0);

	AABB aabb = p_shape_xform.xform(shape->get_aabb());
	aabb = aabb.grow(p_margin);
	const int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, SpaceSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	// Lives across the whole loop, so contacts of different candidates compete for the one best
	// place.
	RestCollectorSW rcd;
	rcd.min_allowed_depth = space->test_motion_min_contact_depth;
	if (amount == 0) {
		return false;
	}
	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = space->intersection_query_results[i];
		if (!query_candidate_3d(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas, p_exclude)) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (col_obj->is_shape_set_as_disabled(shape_idx)) {
			continue;
		}
		// The object and shape must be set before the solver runs: the callback gets only the
		// collector, and this is how a contact is tied to its collider.
		rcd.object = col_obj;
		rcd.shape = shape_idx;
		CollisionSolverSW::solve_static(shape, p_shape_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), RestCollectorSW::callback, &rcd, nullptr, p_margin, 0);
	}
	// A length of 0 means that no contact was taken, which can happen even though candidates were
	// found, since their boxes may touch where the shapes do not.
	if (rcd.best_len == 0 || !rcd.best_object) {
		return false;
	}
	r_info->collider_id = rcd.best_object->get_instance_id();
	r_info->shape = rcd.best_shape;
	r_info->normal = rcd.best_normal;
	r_info->point = rcd.best_contact;
	r_info->rid = rcd.best_object->get_self();
	r_info->linear_velocity = query_point_velocity_3d(rcd.best_object, rcd.best_contact);
	return true;
}

// Goes over the object's shapes directly, without the broadphase, so it leaves the shared buffers
// alone. An unknown object, or one in another space, raises an error and gives the zero vector,
// which a caller cannot tell from a real point at the origin.
Vector3 PhysicsDirectSpaceStateSW::get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const {
	const CollisionObjectSW *obj = space->get_server()->get_collision_object(p_object);
	ERR_FAIL_COND_V(!obj, Vector3());
	ERR_FAIL_COND_V(obj->get_space() != space, Vector3());

	real_t min_distance = 1e20;
	Vector3 min_point;
	bool shapes_found = false;
	for (int i = 0; i < obj->get_shape_count(); i++) {
		if (obj->is_shape_set_as_disabled(i)) {
			continue;
		}
		const Transform shape_xform = obj->get_transform() * obj->get_shape_transform(i);
		const ShapeSW *shape = obj->get_shape(i);
		// The point goes into the shape's space, and the answer comes back to world space before
		// it is measured, so that distances of differently scaled shapes can be compared.
		const Vector3 point = shape_xform.xform(shape->get_closest_point_to(shape_xform.affine_inverse().xform(p_point)));
		const real_t dist = point.distance_to(p_point);
		// With two shapes at distances 3 and 1.5 the second replaces the first; at equal distances
		// the lower shape index stays.
		if (dist < min_distance) {
			min_distance = dist;
			min_point = point;
		}
		shapes_found = true;
	}
	if (shapes_found) {
		return min_point;
	}
	// Every shape disabled: the object's origin.
	return obj->get_transform().origin;
}
