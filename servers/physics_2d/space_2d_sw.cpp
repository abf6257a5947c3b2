/*
 * Answers point, ray and shape queries against one 2D physics space and tests how far a body can
 * move in it. A query builds a rectangle, has the broad phase cull candidates into two parallel
 * buffers held by the space, filters them, then runs an exact shape test; the ray walks the broad
 * phase's cells instead. The next cull overwrites those buffers, so a result has to be used before
 * another query starts. The body motion test runs separation, cast and contact search in that
 * order over one shared _MotionQuery. The broad phase also calls back here to create and free pair
 * constraints.
 */
#include "servers/physics_2d/space_2d_sw.h"

#include "core/config/project_settings.h"
#include "servers/physics_2d/area_pair_2d_sw.h"
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

// One shape of a query's hit, as the script sees it.
static void _fill_shape_result(Physics2DDirectSpaceState::ShapeResult &r_result, const CollisionObject2DSW *p_object, int p_shape) {
	// An id of 0 stands for no attached engine object, so the lookup is skipped and collider is
	// null; rid still identifies the physics object in that case.
	r_result.collider_id = p_object->get_instance_id();
	r_result.collider = r_result.collider_id != 0 ? ObjectDB::get_instance(r_result.collider_id) : nullptr;
	r_result.rid = p_object->get_self();
	r_result.shape = p_shape;
	r_result.metadata = p_object->get_shape_metadata(p_shape);
}

// Whether a candidate passes a query's filter.
// The velocity of an object's surface at a point: a body's linear velocity
// plus its spin about its origin; anything else stands still.
static Vector2 _velocity_at(const CollisionObject2DSW *p_object, const Vector2 &p_point) {
	if (p_object->get_type() != CollisionObject2DSW::TYPE_BODY) {
		return Vector2();
	}
	const Body2DSW *body = static_cast<const Body2DSW *>(p_object);
	const Vector2 rel_vec = p_point - body->get_transform().get_origin();
	// In 2D the spin part is the offset turned a quarter turn and scaled by the angular velocity.
	// With angular velocity 2 and a point 3 units along x from the origin, it gives (0, 6), to
	// which the linear velocity is added.
	return Vector2(-body->get_angular_velocity() * rel_vec.y, body->get_angular_velocity() * rel_vec.x) + body->get_linear_velocity();
}

// The test is one-sided: the candidate's layer is held against the query's mask, and the
// candidate's own mask plays no part. One shared bit is enough, so layer 6 (binary 110) passes
// mask 2 (binary 010) but not mask 1. The type flags can then still reject an area or a body.
static inline bool _can_collide_with(CollisionObject2DSW *p_object, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (!(p_object->get_collision_layer() & p_collision_mask)) {
		return false;
	}
	if (p_object->get_type() == CollisionObject2DSW::TYPE_AREA && !p_collide_with_areas) {
		return false;
	}
	if (p_object->get_type() == CollisionObject2DSW::TYPE_BODY && !p_collide_with_bodies) {
		return false;
	}
	return true;
}

// Queries share the space's buffers: one at a time, never during a step.
// The ray checks the lock itself; the other queries rely on the state
// object being handed out only outside the step.
#define QV_SPACE_QUERY_GUARD(m_ret) \
	ERR_FAIL_COND_V(space->locked, m_ret);

// direct queries

int Physics2DDirectSpaceStateSW::_intersect_point_impl(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point, bool p_filter_by_canvas, ObjectID p_canvas_instance_id) {
	// Common path of both point queries: cull with a tiny box, filter by object, then test the
	// point inside the shape's own space. Results are per shape, so an object with two shapes over
	// the point fills two entries of r_results.
	if (p_result_max <= 0) {
		return 0;
	}
	Rect2 aabb;
	// The broad phase culls by rectangle, so the point is widened to a box with the point at its
	// centre. The box just collects candidates; contains_point below decides with the unwidened
	// point.
	aabb.position = p_point - Vector2(0.00001, 0.00001);
	aabb.size = Vector2(0.00002, 0.00002);

	// The cap counts candidates before any filtering, so excluded or masked-out shapes use up room
	// in the buffers too. Entry i of the object buffer belongs with entry i of the subindex
	// buffer, which holds the shape's index.
	const int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	int cc = 0;
	for (int i = 0; i < amount; i++) {
		CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas)) {
			continue;
		}
		if (p_exclude.has(col_obj->get_self())) {
			continue;
		}
		if (p_filter_by_canvas && col_obj->get_canvas_instance_id() != p_canvas_instance_id) {
			continue;
		}
		if (p_pick_point && !col_obj->is_pickable()) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		const Shape2DSW *shape = col_obj->get_shape(shape_idx);
		// Shapes are defined in their own coordinates, so the point is taken there through the
		// inverse of object transform times shape transform. The full affine inverse copes with
		// scale and skew, which a plain transposed rotation would not.
		const Vector2 local_point = (col_obj->get_transform() * col_obj->get_shape_transform(shape_idx)).affine_inverse().xform(p_point);
		if (!shape->contains_point(local_point)) {
			continue;
		}
		_fill_shape_result(r_results[cc++], col_obj, shape_idx);
		if (cc >= p_result_max) {
			break; // the rest could only be tested, not reported
		}
	}
	return cc;
}

int Physics2DDirectSpaceStateSW::intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) {
	return _intersect_point_impl(p_point, r_results, p_result_max, p_exclude, p_collision_mask, p_collide_with_bodies, p_collide_with_areas, p_pick_point);
}

// Same query with the canvas filter switched on: a candidate counts when its canvas instance id
// equals the one given. The plain variant leaves that filter to its default arguments.
int Physics2DDirectSpaceStateSW::intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) {
	return _intersect_point_impl(p_point, r_results, p_result_max, p_exclude, p_collision_mask, p_collide_with_bodies, p_collide_with_areas, p_pick_point, true, p_canvas_instance_id);
}

namespace {

// The closest hit of a ray, walking the broad phase's cells in order along
// it: once the best hit lies before the point where the walk leaves a cell,
// nothing in a later cell can come closer (an element's rectangle, which
// holds its shapes, meets the ray first in the first cell it is filed in).
// Ties keep the first candidate in walk order, as a full cull would.
struct RayWalk : public BroadPhase2DHashGrid::SegmentVisitor {
	// The unit direction from begin to end. Distances along the ray are dot products with it, so
	// they are measured from the world origin, not from begin; that is why begin_d has to be added
	// when they are compared with a walked length.
	Vector2 begin, end, normal;
	real_t begin_d = 0; // normal . begin
	real_t length = 0;
	real_t slack = 0; // rounding room for hit points that stray past their rectangle
	// Borrowed from the caller of intersect_ray, so the walk must not outlive that call. _test
	// dereferences it without a check, and it has to be set before the walk starts.
	const Set<RID> *exclude = nullptr;
	uint32_t mask = 0;
	bool with_bodies = true, with_areas = false;
	int candidates = 0; // at most Space2DSW::INTERSECTION_QUERY_MAX, as a cull keeps

	bool collided = false;
	Vector2 res_point, res_normal;
	int res_shape = 0;
	const CollisionObject2DSW *res_obj = nullptr;
	// A starting bound above the distances expected in use; collided, not this value, tells
	// whether a hit was found.
	real_t min_d = 1e10;

	// The candidate is tested before the count is compared, so the one that reaches the cap is
	// still considered. Filtered-out candidates count as well. Returning false ends the walk.
	bool visit(CollisionObject2DSW *p_object, int p_subindex) override {
		candidates++;
		_test(p_object, p_subindex);
		return candidates < Space2DSW::INTERSECTION_QUERY_MAX;
	}
	// Returning true keeps walking. With begin_d 100, length 200 and slack 0.0301, leaving a cell
	// at p_t 0.5 gives a bound of 199.9699: a best hit at 150 ends the walk, while one at 199.98
	// is too near the border and the next cell is visited too.
	bool leave_cell(double p_t) override {
		return !collided || !(min_d < begin_d + real_t(p_t) * length - slack);
	}
	// Tests one shape exactly and keeps it if it is nearer than the best so far. The ray is moved
	// into the shape's space, and the hit is brought back to world space before distances are
	// compared, because local distances of differently scaled shapes are not comparable.
	void _test(CollisionObject2DSW *col_obj, int shape_idx) {
		if (!_can_collide_with(col_obj, mask, with_bodies, with_areas) || exclude->has(col_obj->get_self())) {
			return;
		}
		// The inverse of a product is the product of the inverses in reverse order, so the shape's
		// inverse stands on the left: a world point passes through the object's inverse first.
		const Transform2D inv_xform = col_obj->get_shape_inv_transform(shape_idx) * col_obj->get_inv_transform();
		const Vector2 local_from = inv_xform.xform(begin);
		const Vector2 local_to = inv_xform.xform(end);
		const Shape2DSW *shape = col_obj->get_shape(shape_idx);
		Vector2 shape_point, shape_normal;
		if (!shape->intersect_segment(local_from, local_to, shape_point, shape_normal)) {
			return;
		}
		const Transform2D xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
		shape_point = xform.xform(shape_point);
		const real_t ld = normal.dot(shape_point);
		// The strict comparison is what lets the first of two equally distant hits stand.
		if (ld < min_d) {
			min_d = ld;
			res_point = shape_point;
			// Normals do not transform like points under uneven scale. Applying the transposed
			// basis of the inverse transform keeps the normal perpendicular to the surface, and
			// normalizing removes the scale that is left.
			res_normal = inv_xform.basis_xform_inv(shape_normal).normalized();
			res_obj = col_obj;
			res_shape = shape_idx;
			collided = true;
		}
	}
};

} // namespace

// Sets up a RayWalk, lets the broad phase drive it along the segment and copies out the best hit.
// It refuses to run while the space is locked and returns false then, as it does for a miss;
// r_result is left alone in both cases.
bool Physics2DDirectSpaceStateSW::intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	QV_SPACE_QUERY_GUARD(false);
	RayWalk walk;
	walk.begin = p_from;
	walk.end = p_to;
	walk.normal = (p_to - p_from).normalized();
	walk.begin_d = walk.normal.dot(p_from);
	walk.length = (p_to - p_from).length();
	// The room grows with the size of the numbers involved, since rounding error does too. For a
	// start at 1000 along the ray and a length of 500 it is 1500 * 0.0001 + 0.0001 = 0.1501.
	// Making it too small could end the walk before a nearer hit in the next cell is seen.
	walk.slack = (Math::abs(walk.begin_d) + walk.length) * 1e-4 + 1e-4;
	walk.exclude = &p_exclude;
	walk.mask = p_collision_mask;
	walk.with_bodies = p_collide_with_bodies;
	walk.with_areas = p_collide_with_areas;
	space->broadphase->walk_segment(p_from, p_to, walk);

	if (!walk.collided) {
		return false;
	}
	const CollisionObject2DSW *res_obj = walk.res_obj;
	r_result.collider_id = res_obj->get_instance_id();
	r_result.collider = r_result.collider_id != 0 ? ObjectDB::get_instance(r_result.collider_id) : nullptr;
	r_result.normal = walk.res_normal;
	r_result.metadata = res_obj->get_shape_metadata(walk.res_shape);
	r_result.position = walk.res_point;
	r_result.rid = res_obj->get_self();
	r_result.shape = walk.res_shape;
	return true;
}

// The bounds a query shape covers, swept and grown by its margin.
static Rect2 _query_aabb(const Shape2DSW *p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin) {
	Rect2 aabb = p_xform.xform(p_shape->get_aabb());
	// Merging the rectangle with its moved copy covers the straight path between them. A box at
	// (0, 0) sized (10, 10) with motion (20, 0) becomes (0, 0) sized (30, 10); a margin of 1 then
	// makes it (-1, -1) sized (32, 12).
	aabb = aabb.merge(Rect2(aabb.position + p_motion, aabb.size));
	return aabb.grow(p_margin);
}

int Physics2DDirectSpaceStateSW::intersect_shape(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0) {
		return 0;
	}
	// The RID is resolved through the server's shape owner; an unknown one raises an error and
	// counts as no hits.
	Shape2DSW *shape = Physics2DServerSW::singletonsw->shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, 0);

	// The resting bounds grown by the margin, the motion left out: this
	// query tells what the shape overlaps where it stands, the motion only
	// widening the overlap test of those candidates; what lies further
	// along the motion is for cast_motion to find.
	const Rect2 aabb = p_xform.xform(shape->get_aabb()).grow(p_margin);
	const int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	int cc = 0;
	for (int i = 0; i < amount; i++) {
		if (cc >= p_result_max) {
			break;
		}
		CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas)) {
			continue;
		}
		if (p_exclude.has(col_obj->get_self())) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		// Without a callback the solver is asked for a plain yes or no, so no contact points are
		// gathered. The candidate's motion is zero: other objects are taken as standing still
		// during a query.
		if (!CollisionSolver2DSW::solve(shape, p_xform, p_motion, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), nullptr, nullptr, nullptr, p_margin)) {
			continue;
		}
		_fill_shape_result(r_results[cc++], col_obj, shape_idx);
	}
	return cc;
}

// Finds how much of p_motion the shape can do, as two fractions: one tested free and one tested
// touching. With nothing in the way both are 1 and the result is true. False means the shape was
// unknown or already touches something at the start.
bool Physics2DDirectSpaceStateSW::cast_motion(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, real_t &p_closest_safe, real_t &p_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	Shape2DSW *shape = Physics2DServerSW::singletonsw->shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, false);

	const Rect2 aabb = _query_aabb(shape, p_xform, p_motion, p_margin);
	const int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	// The halving below can reach at most 255/256 for the free fraction, so a candidate that is
	// hit replaces this 1, even when it is met at the very end of the motion.
	real_t best_safe = 1;
	real_t best_unsafe = 1;

	for (int i = 0; i < amount; i++) {
		CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas)) {
			continue;
		}
		if (p_exclude.has(col_obj->get_self())) {
			continue; // ignore excluded
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		const Transform2D col_obj_xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
		const Shape2DSW *other = col_obj->get_shape(shape_idx);

		// The full sweep is tried first, so candidates that are merely near the path cost a single
		// test and skip the halving.
		if (!CollisionSolver2DSW::solve(shape, p_xform, p_motion, other, col_obj_xform, Vector2(), nullptr, nullptr, nullptr, p_margin)) {
			continue;
		}
		// Touching where it stands: no answer, the fractions are left alone.
		if (CollisionSolver2DSW::solve(shape, p_xform, Vector2(), other, col_obj_xform, Vector2(), nullptr, nullptr, nullptr, p_margin)) {
			return false;
		}

		const Vector2 motion_dir = p_motion.normalized();
		Vector2 sep_axis;
		real_t low = 0;
		real_t hi = 1;
		// Eight halvings narrow the interval to 1/256 of the motion. For an obstacle met at 0.3
		// the steps try 0.5, 0.25, 0.375, 0.3125, 0.28125, 0.296875, 0.3046875 and 0.30078125,
		// leaving low 0.296875 and hi 0.30078125. The solver sweeps from the start to ofs, so once
		// a fraction touches, larger ones do too.
		for (int j = 0; j < 8; j++) {
			const real_t ofs = (low + hi) * 0.5;
			sep_axis = motion_dir; // the motion's axis separates first, most often
			if (CollisionSolver2DSW::solve(shape, p_xform, p_motion * ofs, other, col_obj_xform, Vector2(), nullptr, nullptr, &sep_axis, p_margin)) {
				hi = ofs;
			} else {
				low = ofs;
			}
		}
		// Both fractions are replaced together, so the pair reported comes from one and the same
		// candidate, the one that stops the shape first.
		if (low < best_safe) {
			best_safe = low;
			best_unsafe = hi;
		}
	}

	p_closest_safe = best_safe;
	p_closest_unsafe = best_unsafe;
	return true;
}

// Collects contact points between the swept shape and its surroundings. Contacts are stored as two
// points in a row, one per shape, so r_results needs room for twice p_result_max vectors, and
// r_result_count counts pairs, not vectors.
bool Physics2DDirectSpaceStateSW::collide_shape(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	if (p_result_max <= 0) {
		return false;
	}
	Shape2DSW *shape = Physics2DServerSW::singletonsw->shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, 0);

	const Rect2 aabb = _query_aabb(shape, p_shape_xform, p_motion, p_margin);
	const int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);
	r_result_count = 0;

	bool collided = false;
	// Once the buffer is full, deeper pairs take the place of shallower ones.
	Physics2DServerSW::CollCbkData cbk;
	// One collector serves the whole loop, so p_result_max limits the contacts of all candidates
	// together and not those of each.
	cbk.max = p_result_max;
	cbk.ptr = r_results;

	for (int i = 0; i < amount; i++) {
		CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas)) {
			continue;
		}
		if (p_exclude.has(col_obj->get_self())) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		if (CollisionSolver2DSW::solve(shape, p_shape_xform, p_motion, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), Physics2DServerSW::_shape_col_cbk, &cbk, nullptr, p_margin)) {
			// The solver can report an overlap without the collector having kept a contact, so the
			// answer follows the stored amount.
			collided = cbk.amount > 0;
		}
	}
	r_result_count = cbk.amount;
	return collided;
}

// Carries data both ways through the solver's untyped user pointer. Before a solve the caller
// fills in object, shape, local_shape and the one-way limits; _rest_cbk_result copies the first
// three into the best_ fields when a contact beats the deepest so far. One instance is kept over
// many solves, which is how the maximum spans all pairs.
struct _RestCallbackData2D {
	const CollisionObject2DSW *object = nullptr;
	const CollisionObject2DSW *best_object = nullptr;
	int local_shape = 0;
	int best_local_shape = 0;
	int shape = 0;
	int best_shape = 0;
	Vector2 best_contact;
	Vector2 best_normal;
	real_t best_len = 0;
	Vector2 valid_dir; // one-way direction; zero = any
	real_t valid_depth = 0;
	real_t min_allowed_depth = 0;
};

// Called by the solver with the two points of a contact. The distance between them is the depth,
// and the vector from A to B gives the normal. A contact has to pass the one-way limits and the
// minimum depth, and then be deeper than the best one, to be recorded.
static void _rest_cbk_result(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata) {
	_RestCallbackData2D *rd = static_cast<_RestCallbackData2D *>(p_userdata);
	if (rd->valid_dir != Vector2()) {
		const Vector2 e = p_point_A - p_point_B;
		// Comparing squares avoids a square root. With ONE_WAY_ANY_DEPTH the square may become
		// infinite in single precision, which still works as no limit, since a finite length is
		// not greater than infinity.
		if (e.length_squared() > rd->valid_depth * rd->valid_depth) {
			return;
		}
		// The contact must push the body out along the one-way direction.
		// The bound is the angle pi/4 itself, not its cosine, so this cone
		// is a little narrower than the contact collector's 45 degrees;
		// callers rely on it as it is.
		if (double(e.normalized().dot(rd->valid_dir)) < Math_PI / 4) {
			// The bound is about 0.785, so a contact 38 degrees off the direction (cosine 0.788)
			// is kept and one 39 degrees off (0.777) is dropped. Coinciding points give a zero
			// vector and a dot product of 0, and are dropped as well.
			return;
		}
	}
	const Vector2 contact_rel = p_point_B - p_point_A;
	const real_t len = contact_rel.length();
	if (len < rd->min_allowed_depth) {
		return;
	}
	// As best_len starts at 0, a contact of zero length stops here, which keeps the division by
	// len below from dividing by zero. It also means that best_len above 0 implies best_object is
	// set.
	if (len <= rd->best_len) {
		return;
	}
	rd->best_len = len;
	rd->best_contact = p_point_B;
	rd->best_normal = contact_rel / len;
	rd->best_object = rd->object;
	rd->best_shape = rd->shape;
	rd->best_local_shape = rd->local_shape;
}

// Reports the deepest contact of the swept shape among the candidates, with the surface velocity
// of the object at that point. When nothing deep enough is found it returns false and r_info is
// not written.
bool Physics2DDirectSpaceStateSW::rest_info(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) {
	Shape2DSW *shape = Physics2DServerSW::singletonsw->shape_owner.get_or_null(p_shape);
	ERR_FAIL_COND_V(!shape, 0);

	const Rect2 aabb = _query_aabb(shape, p_shape_xform, p_motion, p_margin);
	const int amount = space->broadphase->cull_aabb(aabb, space->intersection_query_results, Space2DSW::INTERSECTION_QUERY_MAX, space->intersection_query_subindex_results);

	_RestCallbackData2D rcd;
	rcd.best_len = 0;
	rcd.best_object = nullptr;
	rcd.best_shape = 0;
	// Contacts shallower than this space parameter are ignored by the callback, so a shape can
	// overlap something slightly and still have no rest information.
	rcd.min_allowed_depth = space->test_motion_min_contact_depth;

	for (int i = 0; i < amount; i++) {
		CollisionObject2DSW *col_obj = space->intersection_query_results[i];
		if (!_can_collide_with(col_obj, p_collision_mask, p_collide_with_bodies, p_collide_with_areas)) {
			continue;
		}
		if (p_exclude.has(col_obj->get_self())) {
			continue;
		}
		const int shape_idx = space->intersection_query_subindex_results[i];
		rcd.valid_dir = Vector2(); // a query shape meets one-way shapes from every side
		rcd.valid_depth = 0;
		rcd.object = col_obj;
		rcd.shape = shape_idx;
		rcd.local_shape = 0;
		// The return value is not needed: whatever the solver finds reaches rcd through the
		// callback.
		CollisionSolver2DSW::solve(shape, p_shape_xform, p_motion, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), _rest_cbk_result, &rcd, nullptr, p_margin);
	}

	if (rcd.best_len == 0 || !rcd.best_object) {
		return false;
	}
	r_info->collider_id = rcd.best_object->get_instance_id();
	r_info->shape = rcd.best_shape;
	r_info->normal = rcd.best_normal;
	r_info->point = rcd.best_contact;
	r_info->rid = rcd.best_object->get_self();
	r_info->metadata = rcd.best_object->get_shape_metadata(rcd.best_shape);
	r_info->linear_velocity = _velocity_at(rcd.best_object, r_info->point);
	return true;
}

// space

int Space2DSW::_cull_aabb_for_body(Body2DSW *p_body, const Rect2 &p_aabb) {
	// Culls into the shared buffers and then compacts them in place, so that the first entries, as
	// many as returned, are shapes the body can collide with. Each later phase of a motion test
	// culls again, because the rectangle has changed and the buffers hold the previous answer.
	int amount = broadphase->cull_aabb(p_aabb, intersection_query_results, INTERSECTION_QUERY_MAX, intersection_query_subindex_results);
	for (int i = 0; i < amount; i++) {
		bool keep = true;
		// The body's own shapes are filed in the same broad phase and would otherwise block it.
		// Areas go out in the next branch, which is what makes the casts to Body2DSW in the
		// remaining branches valid.
		if (intersection_query_results[i] == p_body) {
			keep = false;
		} else if (intersection_query_results[i]->get_type() == CollisionObject2DSW::TYPE_AREA) {
			keep = false;
		} else if ((static_cast<Body2DSW *>(intersection_query_results[i])->test_collision_mask(p_body)) == 0) {
			keep = false;
		} else if (static_cast<Body2DSW *>(intersection_query_results[i])->has_exception(p_body->get_self()) || p_body->has_exception(intersection_query_results[i]->get_self())) {
			keep = false;
		} else if (static_cast<Body2DSW *>(intersection_query_results[i])->is_shape_set_as_disabled(intersection_query_subindex_results[i])) {
			keep = false;
		}
		if (!keep) {
			// The last entry takes the rejected one's place in both buffers, keeping object and
			// shape index matched, and i steps back so the moved entry is checked too. With three
			// entries and the first rejected, the third moves to index 0 and is examined next. The
			// order of candidates is therefore not preserved.
			if (i < amount - 1) {
				SWAP(intersection_query_results[i], intersection_query_results[amount - 1]);
				SWAP(intersection_query_subindex_results[i], intersection_query_subindex_results[amount - 1]);
			}
			amount--;
			i--;
		}
	}
	return amount;
}

// The body's bounds as the broadphase holds them (margins included), from
// its enabled shapes, brought from where the body is to p_xform.
static bool _body_aabb(Body2DSW *p_body, const Transform2D &p_xform, bool p_exclude_rays, Rect2 &r_aabb) {
	bool shapes_found = false;
	for (int i = 0; i < p_body->get_shape_count(); i++) {
		if (p_body->is_shape_set_as_disabled(i)) {
			continue;
		}
		// Leaving rays out here has to agree with _shape_left_out, so that the rectangle covers
		// the same shapes the phases go on to test.
		if (p_exclude_rays && p_body->get_shape(i)->get_type() == Physics2DServer::SHAPE_RAY) {
			continue;
		}
		if (!shapes_found) {
			r_aabb = p_body->get_shape_aabb(i);
			shapes_found = true;
		} else {
			r_aabb = r_aabb.merge(p_body->get_shape_aabb(i));
		}
	}
	if (shapes_found) {
		// The stored shape rectangles are in world space at the body's present position, so they
		// go back to body space first and then to p_xform. Unrotated, a box at (95, 45) on a body
		// at (100, 50) becomes (-5, -5), and (195, 45) for a p_xform at (200, 50). With rotation
		// the result can be larger than needed, which merely adds candidates.
		r_aabb = p_body->get_inv_transform().xform(r_aabb);
		r_aabb = p_xform.xform(r_aabb);
	}
	return shapes_found;
}

// The way a one-way shape lets things out: along its own y axis.
static Vector2 _one_way_direction(const Transform2D &p_shape_world_xform) {
	// Normalized so that a scaled shape still gives a unit vector; the callbacks compare dot
	// products with a fixed bound and need that.
	return p_shape_world_xform.get_axis(1).normalized();
}

// A one-way shape is tested with its direction but no depth limit.
static const real_t ONE_WAY_ANY_DEPTH = 1e21;

// What the phases of a motion test share: the body, the motion asked for,
// the body's grown bounds (moved along with the body by the separation), the
// body's transform as separated, and the shape pairs the separation found
// only behind a one-way shape's back, which the later phases ignore.
struct Space2DSW::_MotionQuery {
	enum {
		MAX_EXCLUDED = 32
	};
	// Identifies a refused pair by the body's shape pointer, the other object and that object's
	// shape index. The pointers are borrowed and stay meaningful just for the duration of one
	// motion test.
	struct ExcludedShapePair {
		const Shape2DSW *local_shape;
		const CollisionObject2DSW *other_object;
		int other_shape_index;
	};

	Body2DSW *body;
	Vector2 motion;
	bool infinite_inertia;
	real_t margin;
	real_t separation_margin; // never pushes farther than the motion is long
	bool exclude_rays;
	Rect2 body_aabb; // grown by the margin, follows the separation
	Transform2D body_transform; // the start transform, then as separated
	ExcludedShapePair excluded[MAX_EXCLUDED];
	int excluded_count = 0;

	// A linear search, cheap enough because the list holds at most MAX_EXCLUDED entries.
	bool is_excluded(const Shape2DSW *p_local, const CollisionObject2DSW *p_obj, int p_shape) const {
		for (int i = 0; i < excluded_count; i++) {
			if (excluded[i].local_shape == p_local && excluded[i].other_object == p_obj && excluded[i].other_shape_index == p_shape) {
				return true;
			}
		}
		return false;
	}
};

// A motion test with infinite inertia goes through rigid and character bodies.
static bool _passes_through(const CollisionObject2DSW *p_obj, bool p_infinite_inertia) {
	// The comparison leans on the order of the BodyMode enum: modes declared after kinematic are
	// passed through, while static and kinematic bodies still block. Reordering that enum would
	// change this test.
	return p_infinite_inertia && p_obj->get_type() == CollisionObject2DSW::TYPE_BODY &&
			static_cast<const Body2DSW *>(p_obj)->get_mode() > Physics2DServer::BODY_MODE_KINEMATIC;
}

// Whether the test leaves out the body's shape: disabled, or a ray when rays are left out.
static bool _shape_left_out(Body2DSW *p_body, int p_shape, bool p_exclude_rays) {
	return p_body->is_shape_set_as_disabled(p_shape) ||
			(p_exclude_rays && p_body->get_shape(p_shape)->get_type() == Physics2DServer::SHAPE_RAY);
}

// Moves the body from p_from by p_motion on paper and reports where it would stop; the body itself
// is not changed. Separation runs first, because a cast that starts in an overlap would report the
// body as stuck. The cast then finds the safe and unsafe fractions, and the contact search uses
// the unsafe one. r_result may be null when just the yes or no is wanted.
bool Space2DSW::test_body_motion(Body2DSW *p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, real_t p_margin, Physics2DServer::MotionResult *r_result, bool p_exclude_raycast_shapes) {
	if (r_result) {
		r_result->collider_id = 0;
		r_result->collider_shape = 0;
	}
	Rect2 body_aabb;
	// A body without a usable shape cannot hit anything, so the whole motion is granted and no
	// phase runs.
	if (!_body_aabb(p_body, p_from, p_exclude_raycast_shapes, body_aabb)) {
		if (r_result) {
			*r_result = Physics2DServer::MotionResult();
			r_result->motion = p_motion;
		}
		return false;
	}

	_MotionQuery q;
	q.body = p_body;
	q.motion = p_motion;
	q.infinite_inertia = p_infinite_inertia;
	q.margin = p_margin;
	// With a margin of 0.08 and a motion 0.05 long, this is just under 0.05; with no motion it is
	// 0. Otherwise a body resting within the margin of a wall could be pushed farther than it was
	// asked to move.
	q.separation_margin = MIN(p_margin, MAX(real_t(0), real_t(p_motion.length() - CMP_EPSILON)));
	q.exclude_rays = p_exclude_raycast_shapes;
	q.body_aabb = body_aabb.grow(p_margin);
	q.body_transform = p_from;

	_motion_recover(q);
	real_t safe = 1.0;
	real_t unsafe = 1.0;
	const int best_shape = _motion_cast(q, safe, unsafe);

	// Separation shifts the origin and leaves rotation and scale alone, so the difference of
	// origins is the complete push.
	const Vector2 separation = q.body_transform.get_origin() - p_from.get_origin();
	// The contact decides the answer, not the cast: a body can be reported as colliding although
	// its whole motion is free, when something lies within the margin at the end.
	if (_motion_rest(q, safe, unsafe, best_shape, r_result)) {
		if (r_result) {
			// The push from the separation is added to the part of the motion done and does not
			// reduce the remainder. With motion (100, 0) and safe 0.296875, the body travels
			// (29.6875, 0) plus the separation, and (70.3125, 0) remains.
			r_result->motion = p_motion * safe + separation;
			r_result->remainder = p_motion - p_motion * safe;
		}
		return true;
	}
	if (r_result) {
		r_result->motion = p_motion + separation;
		r_result->remainder = Vector2();
	}
	return false;
}

// Separation: pushes the body out of what it overlaps, a few small steps.
// A one-way shape pushes only along its direction and only out of a shallow
// overlap; a pair it refused that way is left out of the cast and the contact.
void Space2DSW::_motion_recover(_MotionQuery &q) {
	enum {
		MAX_RESULTS = 32,
		RECOVER_PASSES = 4
	};
	// Two vectors per contact: even indices hold the point on one shape, odd indices its partner
	// on the other.
	Vector2 sr[MAX_RESULTS * 2];
	// Without a server the step is 0, so the allowance for moving one-way platforms below comes
	// out as nothing.
	const real_t last_step = Physics2DServerSW::singletonsw ? Physics2DServerSW::singletonsw->get_last_step() : 0;
	for (int pass = 0; pass < RECOVER_PASSES; pass++) {
		// The list is rebuilt in each pass, since a pair refused at the old position may be judged
		// differently after a push. The later phases see the list of the last pass that ran.
		q.excluded_count = 0;
		Physics2DServerSW::CollCbkData cbk;
		cbk.max = MAX_RESULTS;
		cbk.ptr = sr;
		bool collided = false;
		// The cull has to be repeated per pass because the previous push moved the rectangle, and
		// other objects may now be in reach.
		const int amount = _cull_aabb_for_body(q.body, q.body_aabb);
		for (int j = 0; j < q.body->get_shape_count(); j++) {
			if (_shape_left_out(q.body, j, q.exclude_rays)) {
				continue;
			}
			Shape2DSW *body_shape = q.body->get_shape(j);
			const Transform2D body_shape_xform = q.body_transform * q.body->get_shape_transform(j);
			for (int i = 0; i < amount; i++) {
				const CollisionObject2DSW *col_obj = intersection_query_results[i];
				const int shape_idx = intersection_query_subindex_results[i];
				if (_passes_through(col_obj, q.infinite_inertia)) {
					continue;
				}
				const Transform2D col_obj_shape_xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
				if (col_obj->is_shape_set_as_one_way_collision(shape_idx)) {
					cbk.valid_dir = _one_way_direction(col_obj_shape_xform);
					cbk.valid_depth = MAX(col_obj->get_shape_one_way_collision_margin(shape_idx), q.margin);
					if (col_obj->get_type() == CollisionObject2DSW::TYPE_BODY) {
						const Body2DSW *b = static_cast<const Body2DSW *>(col_obj);
						if (b->get_mode() == Physics2DServer::BODY_MODE_KINEMATIC || b->get_mode() == Physics2DServer::BODY_MODE_RIGID) {
							// A platform that moved against its own direction
							// accepts as much deeper an overlap as it moved.
							const Vector2 lv = b->get_linear_velocity() * last_step;
							// For a platform that moves 6 units in the step exactly against
							// valid_dir, the dot product is 1 and the limit grows by 6. Moving
							// sideways gives 0, and moving along valid_dir gives a negative value
							// that MAX turns into 0.
							cbk.valid_depth += lv.length() * MAX(lv.normalized().dot(-cbk.valid_dir), 0.0f);
						}
					}
				} else {
					cbk.valid_dir = Vector2();
					cbk.valid_depth = 0;
				}
				cbk.invalid_by_dir = 0;
				// The collector is shared by all pairs of the pass, so its passed count has to be
				// compared with the value before this solve to learn whether this very pair
				// contributed. invalid_by_dir is reset per pair for the same reason.
				const int passed_before = cbk.passed;
				const bool pair_collided = CollisionSolver2DSW::solve(body_shape, body_shape_xform, Vector2(), col_obj->get_shape(shape_idx), col_obj_shape_xform, Vector2(), Physics2DServerSW::_shape_col_cbk, &cbk, nullptr, q.separation_margin) && cbk.passed > passed_before;
				// Remembered when the direction refused some contact and none was accepted.
				// Without this the cast would find the same one-way shape again and could stop the
				// body on it. Beyond MAX_EXCLUDED such pairs are not recorded.
				if (!pair_collided && cbk.invalid_by_dir > 0 && q.excluded_count < _MotionQuery::MAX_EXCLUDED) {
					q.excluded[q.excluded_count++] = { body_shape, col_obj, shape_idx };
				}
				if (pair_collided) {
					collided = true;
				}
			}
		}
		if (!collided || cbk.amount == 0) {
			break;
		}
		Vector2 recover;
		for (int i = 0; i < cbk.amount; i++) {
			const Vector2 a = sr[i * 2 + 0];
			const Vector2 b = sr[i * 2 + 1];
			// Taking 0.4 of each depth keeps several contacts on the same side from overshooting
			// much when their pushes are summed. A single contact 10 deep is pushed 4, 2.4, 1.44
			// and 0.864 over four passes, which leaves 1.296.
			recover += (b - a) * 0.4;
		}
		// Opposite contacts can cancel out, as in a tight gap; further passes would find the same
		// position and change nothing.
		if (recover == Vector2()) {
			break;
		}
		// Element 2 of the transform is its origin. The rectangle must shift by the same amount,
		// or the next cull would look in the wrong place.
		q.body_transform.elements[2] += recover;
		q.body_aabb.position += recover;
	}
}

// The fraction of the motion one shape of the body can do before touching
// one shape of another object: 1 when the whole motion is free (or the other
// shape is one-way and does not hold it), -1 when the shape starts inside a
// solid one (stuck). r_unsafe is the first fraction found touching.
static real_t _cast_fraction(const Shape2DSW *p_shape, const Transform2D &p_xform, const Vector2 &p_motion, const CollisionObject2DSW *p_obj, int p_obj_shape, real_t p_max_penetration, real_t &r_unsafe) {
	const Shape2DSW *against_shape = p_obj->get_shape(p_obj_shape);
	const Transform2D col_obj_shape_xform = p_obj->get_transform() * p_obj->get_shape_transform(p_obj_shape);
	const bool one_way = p_obj->is_shape_set_as_one_way_collision(p_obj_shape);

	// Does it collide if going all the way?
	if (!CollisionSolver2DSW::solve(p_shape, p_xform, p_motion, against_shape, col_obj_shape_xform, Vector2(), nullptr, nullptr, nullptr, 0)) {
		// r_unsafe is not written on the early returns, so the caller has to start it at a
		// sensible value, as _motion_cast does with 1.
		return 1;
	}
	// Overlapping already: stuck, unless the other shape is one-way.
	if (CollisionSolver2DSW::solve(p_shape, p_xform, Vector2(), against_shape, col_obj_shape_xform, Vector2(), nullptr, nullptr, nullptr, 0)) {
		return one_way ? 1 : -1;
	}

	const Vector2 motion_dir = p_motion.normalized();
	Vector2 sep_axis;
	real_t low = 0;
	real_t hi = 1;
	// Same halving as in cast_motion, again ending with an interval of 1/256, but with no margin:
	// the separation has already dealt with that.
	for (int k = 0; k < 8; k++) {
		const real_t ofs = (low + hi) * 0.5;
		sep_axis = motion_dir; // the motion's axis separates first, most often
		if (CollisionSolver2DSW::solve(p_shape, p_xform, p_motion * ofs, against_shape, col_obj_shape_xform, Vector2(), nullptr, nullptr, &sep_axis, 0)) {
			hi = ofs;
		} else {
			low = ofs;
		}
	}

	if (one_way) {
		// A one-way shape holds the motion only where the contact just past
		// the touching point points along its direction.
		Vector2 pair[2];
		Physics2DServerSW::CollCbkData cbk;
		// One contact is enough, since what matters is whether any contact is accepted in that
		// direction; pair has room for exactly its two points.
		cbk.max = 1;
		cbk.ptr = pair;
		cbk.valid_dir = _one_way_direction(col_obj_shape_xform);
		cbk.valid_depth = ONE_WAY_ANY_DEPTH;
		sep_axis = motion_dir;
		const bool collided = CollisionSolver2DSW::solve(p_shape, p_xform, p_motion * (hi + p_max_penetration), against_shape, col_obj_shape_xform, Vector2(), Physics2DServerSW::_shape_col_cbk, &cbk, &sep_axis, 0);
		// No accepted contact means the shape is being met from a side it does not block, so it
		// counts as free for the whole motion.
		if (!collided || cbk.amount == 0) {
			return 1;
		}
	}
	r_unsafe = hi;
	return low;
}

// Cast: the motion each shape can do before touching anything. Gives the
// shape that touches first (-1 for none) and its safe and unsafe fractions.
int Space2DSW::_motion_cast(const _MotionQuery &q, real_t &r_safe, real_t &r_unsafe) {
	int best_shape = -1;
	// Covers the separated bounds at both ends of the motion. The margin is already included in
	// body_aabb.
	const Rect2 motion_aabb = q.body_aabb.merge(Rect2(q.body_aabb.position + q.motion, q.body_aabb.size));
	const int amount = _cull_aabb_for_body(q.body, motion_aabb);

	for (int body_shape_idx = 0; body_shape_idx < q.body->get_shape_count(); body_shape_idx++) {
		if (_shape_left_out(q.body, body_shape_idx, q.exclude_rays)) {
			continue;
		}
		const Shape2DSW *body_shape = q.body->get_shape(body_shape_idx);
		const Transform2D body_shape_xform = q.body_transform * q.body->get_shape_transform(body_shape_idx);

		real_t best_safe = 1;
		real_t best_unsafe = 1;
		for (int i = 0; i < amount; i++) {
			CollisionObject2DSW *col_obj = intersection_query_results[i];
			const int col_shape_idx = intersection_query_subindex_results[i];
			if (_passes_through(col_obj, q.infinite_inertia) || q.is_excluded(body_shape, col_obj, col_shape_idx)) {
				continue;
			}
			real_t unsafe = 1;
			const real_t fraction = _cast_fraction(body_shape, body_shape_xform, q.motion, col_obj, col_shape_idx, contact_max_allowed_penetration, unsafe);
			if (fraction < 0) {
				// Both fractions are 0, so the contact search looks at the separated start
				// position and at this shape alone. The remaining shapes need no test, since no
				// fraction could be lower.
				r_safe = 0;
				r_unsafe = 0;
				return body_shape_idx; // stuck where it stands
			}
			if (fraction < best_safe) {
				best_safe = fraction;
				best_unsafe = unsafe;
			}
		}

		// An exact comparison is fine here: best_safe is either the untouched 1 or a result of the
		// halving, which stays below 1.
		if (best_safe == 1.0) {
			continue;
		}
		// Relies on the caller having started r_safe at 1. With equal fractions the earlier shape
		// keeps its place.
		if (best_safe < r_safe) {
			r_safe = best_safe;
			r_unsafe = best_unsafe;
			best_shape = body_shape_idx;
		}
	}
	return best_shape;
}

// The contact at the unsafe advance: the deepest one of the shape that
// touched first (of every shape when the cast found none), written to
// r_result. Says whether there was one.
bool Space2DSW::_motion_rest(const _MotionQuery &q, real_t p_safe, real_t p_unsafe, int p_best_shape, Physics2DServer::MotionResult *r_result) {
	if (p_safe >= 1) {
		p_best_shape = -1;
	}

	Transform2D ugt = q.body_transform;
	// At the safe fraction the shapes were found apart, so the body is advanced to the unsafe one,
	// where there is an overlap to measure. After a free cast this is the end of the whole motion.
	ugt.elements[2] += q.motion * p_unsafe;

	_RestCallbackData2D rcd;
	rcd.best_len = 0;
	rcd.best_object = nullptr;
	rcd.best_shape = 0;
	rcd.min_allowed_depth = test_motion_min_contact_depth;

	// A single shape is searched when the cast named one; otherwise the range runs over the shapes
	// of the body.
	const int from_shape = p_best_shape != -1 ? p_best_shape : 0;
	const int to_shape = p_best_shape != -1 ? p_best_shape + 1 : q.body->get_shape_count();
	Rect2 body_aabb = q.body_aabb;
	body_aabb.position += q.motion * p_unsafe;
	for (int j = from_shape; j < to_shape; j++) {
		if (_shape_left_out(q.body, j, q.exclude_rays)) {
			continue;
		}
		const Transform2D body_shape_xform = ugt * q.body->get_shape_transform(j);
		Shape2DSW *body_shape = q.body->get_shape(j);
		const int amount = _cull_aabb_for_body(q.body, body_aabb);

		for (int i = 0; i < amount; i++) {
			const CollisionObject2DSW *col_obj = intersection_query_results[i];
			const int shape_idx = intersection_query_subindex_results[i];
			if (_passes_through(col_obj, q.infinite_inertia) || q.is_excluded(body_shape, col_obj, shape_idx)) {
				continue;
			}
			const Transform2D col_obj_shape_xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
			if (col_obj->is_shape_set_as_one_way_collision(shape_idx)) {
				rcd.valid_dir = _one_way_direction(col_obj_shape_xform);
				rcd.valid_depth = ONE_WAY_ANY_DEPTH;
			} else {
				rcd.valid_dir = Vector2();
				rcd.valid_depth = 0;
			}
			rcd.object = col_obj;
			rcd.shape = shape_idx;
			rcd.local_shape = j;
			// Here the full margin is used, not the separation margin, so surfaces that are close
			// without overlapping can also give a contact.
			CollisionSolver2DSW::solve(body_shape, body_shape_xform, Vector2(), col_obj->get_shape(shape_idx), col_obj_shape_xform, Vector2(), _rest_cbk_result, &rcd, nullptr, q.margin);
		}
	}

	if (rcd.best_len == 0) {
		return false;
	}
	if (r_result) {
		r_result->collider = rcd.best_object->get_self();
		r_result->collider_id = rcd.best_object->get_instance_id();
		r_result->collider_shape = rcd.best_shape;
		r_result->collision_local_shape = rcd.best_local_shape;
		r_result->collision_normal = rcd.best_normal;
		r_result->collision_point = rcd.best_contact;
		r_result->collider_metadata = rcd.best_object->get_shape_metadata(rcd.best_shape);
		r_result->collider_velocity = _velocity_at(rcd.best_object, r_result->collision_point);
	}
	return true;
}

// Pushes the body out of what its ray shapes reach into, in up to four passes like
// _motion_recover, and records for each ray the deepest contact seen over all passes. Other shapes
// of the body widen the culled rectangle but are not tested. Returns the number of results; the
// push itself goes to r_recover_motion.
int Space2DSW::test_body_ray_separation(Body2DSW *p_body, const Transform2D &p_transform, bool p_infinite_inertia, Vector2 &r_recover_motion, Physics2DServer::SeparationResult *r_results, int p_result_max, real_t p_margin) {
	Rect2 body_aabb;
	if (!_body_aabb(p_body, p_transform, false, body_aabb)) {
		return 0;
	}
	body_aabb = body_aabb.grow(p_margin);
	Transform2D body_transform = p_transform;

	// Depth 0 marks an entry as empty, and the search for the deepest contact starts from it, so
	// values left by the caller must not survive.
	for (int i = 0; i < p_result_max; i++) {
		r_results[i].collision_depth = 0;
	}
	int rays_found = 0;

	enum {
		MAX_RESULTS = 32
	};
	Vector2 sr[MAX_RESULTS * 2];
	for (int pass = 0; pass < 4; pass++) {
		Vector2 recover;
		bool collided = false;
		const int amount = _cull_aabb_for_body(p_body, body_aabb);
		for (int j = 0; j < p_body->get_shape_count(); j++) {
			if (p_body->is_shape_set_as_disabled(j)) {
				continue;
			}
			Shape2DSW *body_shape = p_body->get_shape(j);
			if (body_shape->get_type() != Physics2DServer::SHAPE_RAY) {
				continue;
			}
			const Transform2D body_shape_xform = body_transform * p_body->get_shape_transform(j);
			for (int i = 0; i < amount; i++) {
				const CollisionObject2DSW *col_obj = intersection_query_results[i];
				const int shape_idx = intersection_query_subindex_results[i];
				if (_passes_through(col_obj, p_infinite_inertia)) {
					continue;
				}
				// A fresh collector per pair, unlike in _motion_recover, so that the contacts read
				// below belong to this ray and this object. The buffer sr is reused and has to be
				// read before the next solve.
				Physics2DServerSW::CollCbkData cbk;
				cbk.max = MAX_RESULTS;
				cbk.ptr = sr;
				if (!CollisionSolver2DSW::solve(body_shape, body_shape_xform, Vector2(), col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), Vector2(), Physics2DServerSW::_shape_col_cbk, &cbk, nullptr, p_margin)) {
					continue;
				}
				if (cbk.amount > 0) {
					collided = true;
				}

				// One result per ray shape: the one it already has, else the next free one.
				int ray_index = -1;
				for (int k = 0; k < rays_found; k++) {
					if (r_results[k].collision_local_shape == j) {
						ray_index = k;
						break;
					}
				}
				if (ray_index == -1) {
					// When the results are used up, a ray that has no entry yet is skipped here
					// and adds no push either.
					if (rays_found >= p_result_max) {
						continue;
					}
					ray_index = rays_found++;
				}
				Physics2DServer::SeparationResult &result = r_results[ray_index];
				for (int k = 0; k < cbk.amount; k++) {
					const Vector2 a = sr[k * 2 + 0];
					const Vector2 b = sr[k * 2 + 1];
					// The same 0.4 share as in _motion_recover, summed over the rays and objects
					// of the pass.
					recover += (b - a) * 0.4;
					const real_t depth = a.distance_to(b);
					// The comparison runs against the deepest contact of earlier passes too, so
					// the report normally describes the overlap before the push.
					if (depth > result.collision_depth) {
						result.collision_depth = depth;
						result.collision_point = b;
						result.collision_normal = (b - a).normalized();
						result.collision_local_shape = j;
						result.collider = col_obj->get_self();
						result.collider_id = col_obj->get_instance_id();
						result.collider_shape = shape_idx;
						result.collider_metadata = col_obj->get_shape_metadata(shape_idx);
						if (col_obj->get_type() == CollisionObject2DSW::TYPE_BODY) {
							result.collider_velocity = _velocity_at(col_obj, b);
						}
					}
				}
			}
		}
		if (!collided || recover == Vector2()) {
			break;
		}
		body_transform.elements[2] += recover;
		body_aabb.position += recover;
	}

	// Results of rays that ended with no depth are dropped.
	for (int i = 0; i < rays_found; i++) {
		if (r_results[i].collision_depth == 0) {
			// The last result takes the emptied place and i steps back to check it, so the kept
			// results end up at the front, though possibly in another order.
			rays_found--;
			SWAP(r_results[i], r_results[rays_found]);
			i--;
		}
	}

	// The push is the difference between the final and the given origin, so it covers all passes
	// together.
	r_recover_motion = body_transform.elements[2] - p_transform.elements[2];
	return rays_found;
}

// Called by the broad phase when two shapes start to be near each other. The constraint created
// here is returned as the pair's data and comes back as p_data in _broadphase_unpair, which frees
// it. A null return records that the pair needs no constraint.
void *Space2DSW::_broadphase_pair(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_self) {
	if (!A->test_collision_mask(B)) {
		return nullptr;
	}
	CollisionObject2DSW::Type type_A = A->get_type();
	CollisionObject2DSW::Type type_B = B->get_type();
	// Sorting by type leaves fewer combinations: area with area, area with body, and body with
	// body. The branches below depend on TYPE_AREA being lower than TYPE_BODY. Shape indices are
	// swapped with their objects, or the constraint would refer to the wrong shapes.
	if (type_A > type_B) {
		SWAP(A, B);
		SWAP(p_subindex_A, p_subindex_B);
		SWAP(type_A, type_B);
	}

	Space2DSW *self = static_cast<Space2DSW *>(p_self);
	if (type_A == CollisionObject2DSW::TYPE_AREA) {
		Area2DSW *area = static_cast<Area2DSW *>(A);
		if (type_B == CollisionObject2DSW::TYPE_AREA) {
			Area2DSW *area_b = static_cast<Area2DSW *>(B);
			Area2Pair2DSW *area2_pair = memnew(Area2Pair2DSW(area_b, p_subindex_B, area, p_subindex_A));
			self->collision_pairs++;
			return area2_pair;
		}
		Body2DSW *body = static_cast<Body2DSW *>(B);
		// The constructor takes the body first and the area second, the reverse of the sorted
		// order.
		AreaPair2DSW *area_pair = memnew(AreaPair2DSW(body, p_subindex_B, area, p_subindex_A));
		self->collision_pairs++;
		return area_pair;
	}

	BodyPair2DSW *b = memnew(BodyPair2DSW(static_cast<Body2DSW *>(A), p_subindex_A, static_cast<Body2DSW *>(B), p_subindex_B));
	self->collision_pairs++;
	return b;
}

void Space2DSW::_broadphase_unpair(CollisionObject2DSW *A, int p_subindex_A, CollisionObject2DSW *B, int p_subindex_B, void *p_data, void *p_self) {
	// Pairs refused by the mask test were not counted, so leaving here keeps collision_pairs in
	// balance.
	if (!p_data) {
		return;
	}
	Space2DSW *self = static_cast<Space2DSW *>(p_self);
	self->collision_pairs--;
	// The kind of pair is no longer known here, so it is deleted as a Constraint2DSW. A new kind
	// of pair returned by _broadphase_pair has to be deletable that way too.
	Constraint2DSW *c = static_cast<Constraint2DSW *>(p_data);
	memdelete(c);
}

// Records membership only; adding an object twice is an error and changes nothing. remove_object
// mirrors this for an object that is not in the set.
void Space2DSW::add_object(CollisionObject2DSW *p_object) {
	ERR_FAIL_COND(objects.has(p_object));
	objects.insert(p_object);
}

void Space2DSW::remove_object(CollisionObject2DSW *p_object) {
	ERR_FAIL_COND(!objects.has(p_object));
	objects.erase(p_object);
}

// Zeroes the contact debug count, then updates the entries waiting in inertia_update_list and
// takes them off one by one until the list is empty. An entry is removed after its update, so it
// is still linked while update_inertias runs.
void Space2DSW::update_inertias_and_areas() {
	contact_debug_count = 0;
	while (inertia_update_list.first()) {
		inertia_update_list.first()->self()->update_inertias();
		inertia_update_list.remove(inertia_update_list.first());
	}
}

void Space2DSW::setup() {
	update_inertias_and_areas();
}

// Values are stored as given, with no range check. A new parameter needs a case here and one in
// get_param; unknown ones are ignored here and read as 0 there.
void Space2DSW::set_param(Physics2DServer::SpaceParameter p_param, real_t p_value) {
	switch (p_param) {
		case Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS:
			contact_recycle_radius = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_CONTACT_MAX_SEPARATION:
			contact_max_separation = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION:
			contact_max_allowed_penetration = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD:
			body_linear_velocity_sleep_threshold = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD:
			body_angular_velocity_sleep_threshold = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_BODY_TIME_TO_SLEEP:
			body_time_to_sleep = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS:
			constraint_bias = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH:
			test_motion_min_contact_depth = p_value;
			break;
	}
}

real_t Space2DSW::get_param(Physics2DServer::SpaceParameter p_param) const {
	switch (p_param) {
		case Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS:
			return contact_recycle_radius;
		case Physics2DServer::SPACE_PARAM_CONTACT_MAX_SEPARATION:
			return contact_max_separation;
		case Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION:
			return contact_max_allowed_penetration;
		case Physics2DServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD:
			return body_linear_velocity_sleep_threshold;
		case Physics2DServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD:
			return body_angular_velocity_sleep_threshold;
		case Physics2DServer::SPACE_PARAM_BODY_TIME_TO_SLEEP:
			return body_time_to_sleep;
		case Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS:
			return constraint_bias;
		case Physics2DServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH:
			return test_motion_min_contact_depth;
	}
	return 0;
}

// A project setting declared with its default (and, given a range, its
// editor hint); without a settings store (some tests), the default.
static Variant _setting(const char *p_name, const Variant &p_default, const char *p_range = nullptr) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return p_default;
	}
	// GLOBAL_DEF registers the default and returns the value in force, so a project's own setting
	// wins. It has to come before the range hint, which is attached to an existing setting.
	const Variant value = GLOBAL_DEF(p_name, p_default);
	if (p_range) {
		settings->set_custom_property_info(p_name, PropertyInfo(p_default.get_type(), p_name, PROPERTY_HINT_RANGE, p_range));
	}
	return value;
}

Space2DSW::Space2DSW() {
	body_linear_velocity_sleep_threshold = _setting("physics/2d/sleep_threshold_linear", 2.0);
	body_angular_velocity_sleep_threshold = _setting("physics/2d/sleep_threshold_angular", 0.13962634015954636);
	body_time_to_sleep = _setting("physics/2d/time_before_sleep", 0.5, "0,5,0.01,or_greater");

	// Read as a real so that an out-of-range setting can be checked before it is converted to int.
	const real_t hash_table_size = _setting("physics/2d/bp_hash_table_size", 4096, "0,8192,1,or_greater");
	const int cell_size = _setting("physics/2d/cell_size", 128, "0,512,1,or_greater");
	const int large_object_cells = _setting("physics/2d/large_object_surface_threshold_in_cells", 512, "0,1024,1,or_greater");
	// A table size below 0 or above 1e9 falls back to 4096, as converting a number too large for
	// an int would be undefined. So -5 gives 4096, while 8192 is passed on as it is.
	broadphase = memnew(BroadPhase2DSW(cell_size, large_object_cells,
			(hash_table_size >= 0 && hash_table_size <= 1e9) ? int(hash_table_size) : 4096));
	// The callbacks are static functions, so the space is handed along as the user pointer. They
	// are set before any object can be filed, so no pair is missed.
	broadphase->set_pair_callback(_broadphase_pair, this);
	broadphase->set_unpair_callback(_broadphase_unpair, this);

	// The query object keeps a plain pointer back to this space and reads its broad phase and
	// buffers, so it is created and destroyed together with the space.
	direct_access = memnew(Physics2DDirectSpaceStateSW);
	direct_access->space = this;
}

Space2DSW::~Space2DSW() {
	// This runs while the space's own members are still alive, which matters because the broad
	// phase holds callbacks that point to this space.
	memdelete(broadphase);
	memdelete(direct_access);
}
