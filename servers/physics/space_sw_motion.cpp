// The body tests of a space: the kinematic motion test (recover from the
// overlaps at the start, sweep each shape along the motion, find the rest
// contact where it first touches) and the ray separation of a body's ray
// shapes. Both only read the world; they overwrite the space's candidate
// buffers and allocate nothing.

#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics/rest_collector_sw.h"
#include "servers/physics/space_sw.h"

namespace {

// Contact pairs one recovery pass keeps (the deepest).
const int motion_recovery_pairs_3d = 32;
// Recovery passes at most, and the share of each pair's separation a pass applies.
const int motion_recovery_passes_3d = 4;
const real_t motion_recovery_share_3d = 0.4;

// The union of the world boxes of the enabled shapes; false when none is.
bool enabled_shapes_box_3d(const BodySW *p_body, AABB &r_box) {
	bool shapes_found = false;
	for (int i = 0; i < p_body->get_shape_count(); i++) {
		if (p_body->is_shape_set_as_disabled(i)) {
			continue;
		}
		if (!shapes_found) {
			r_box = p_body->get_shape_aabb(i);
			shapes_found = true;
		} else {
			r_box = r_box.merge(p_body->get_shape_aabb(i));
		}
	}
	return shapes_found;
}

bool excluded_ray_3d(const BodySW *p_body, int p_shape, bool p_exclude_raycast_shapes) {
	return p_exclude_raycast_shapes && p_body->get_shape(p_shape)->get_type() == PhysicsServer::SHAPE_RAY;
}

} // namespace

bool SpaceSW::test_body_motion(BodySW *p_body, const Transform &p_from, const Vector3 &p_motion, bool p_infinite_inertia, real_t p_margin, PhysicsServer::MotionResult *r_result, bool p_exclude_raycast_shapes) {
	if (r_result) {
		r_result->collider_id = 0;
		r_result->collider_shape = 0;
	}
	AABB body_aabb;
	if (!enabled_shapes_box_3d(p_body, body_aabb)) {
		if (r_result) {
			*r_result = PhysicsServer::MotionResult();
			r_result->motion = p_motion;
		}
		return false;
	}
	// From where the server has the body to where the test starts.
	body_aabb = p_from.xform(p_body->get_inv_transform().xform(body_aabb));
	body_aabb = body_aabb.grow(p_margin);

	Transform body_transform = p_from;

	// Recovery: out of the overlaps of the start, a share of each pair at a time.
	Vector3 recover_motion;
	{
		Vector3 sr[motion_recovery_pairs_3d * 2];
		int recover_attempts = motion_recovery_passes_3d;
		do {
			PhysicsServerSW::PointPairCollector cbk;
			cbk.max_pairs = motion_recovery_pairs_3d;
			cbk.pair_count = 0;
			cbk.points = sr;
			bool collided = false;

			const int amount = _cull_aabb_for_body(p_body, body_aabb);
			for (int j = 0; j < p_body->get_shape_count(); j++) {
				if (p_body->is_shape_set_as_disabled(j) || excluded_ray_3d(p_body, j, p_exclude_raycast_shapes)) {
					continue;
				}
				const Transform body_shape_xform = body_transform * p_body->get_shape_transform(j);
				ShapeSW *body_shape = p_body->get_shape(j);
				for (int i = 0; i < amount; i++) {
					const CollisionObjectSW *col_obj = intersection_query_results[i];
					const int shape_idx = intersection_query_subindex_results[i];
					if (CollisionSolverSW::solve_static(body_shape, body_shape_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), PhysicsServerSW::_shape_col_cbk, &cbk, nullptr, p_margin, 0)) {
						collided = cbk.pair_count > 0;
					}
				}
			}
			if (!collided || cbk.pair_count == 0) {
				break;
			}
			Vector3 recover_step;
			for (int i = 0; i < cbk.pair_count; i++) {
				const Vector3 a = sr[i * 2 + 0];
				const Vector3 b = sr[i * 2 + 1];
				recover_step += (b - a) * motion_recovery_share_3d; // a sum, not a mean
			}
			if (recover_step == Vector3()) {
				break;
			}
			recover_motion += recover_step;
			body_transform.origin += recover_step;
			body_aabb.position += recover_step;
			recover_attempts--;
		} while (recover_attempts);
	}

	// Cast: the fraction of the motion each shape travels before it touches.
	real_t safe = 1.0;
	real_t unsafe = 1.0;
	int best_shape = -1;
	{
		AABB motion_aabb = body_aabb;
		motion_aabb.position += p_motion;
		motion_aabb = motion_aabb.merge(body_aabb);
		const int amount = _cull_aabb_for_body(p_body, motion_aabb);

		for (int j = 0; j < p_body->get_shape_count(); j++) {
			if (p_body->is_shape_set_as_disabled(j) || excluded_ray_3d(p_body, j, p_exclude_raycast_shapes)) {
				continue;
			}
			const Transform body_shape_xform = body_transform * p_body->get_shape_transform(j);
			ShapeSW *body_shape = p_body->get_shape(j);
			const Transform body_shape_xform_inv = body_shape_xform.affine_inverse();
			MotionShapeSW mshape;
			mshape.shape = body_shape;
			mshape.motion = body_shape_xform_inv.basis.xform(p_motion);
			if (amount == 0) {
				continue;
			}

			bool stuck = false;
			real_t best_safe = 1;
			real_t best_unsafe = 1;
			for (int i = 0; i < amount; i++) {
				const CollisionObjectSW *col_obj = intersection_query_results[i];
				const int shape_idx = intersection_query_subindex_results[i];
				const Transform col_obj_xform = col_obj->get_transform() * col_obj->get_shape_transform(shape_idx);
				Vector3 point_A, point_B;
				if (CollisionSolverSW::solve_distance(&mshape, body_shape_xform, col_obj->get_shape(shape_idx), col_obj_xform, point_A, point_B, motion_aabb)) {
					continue; // apart along the whole sweep
				}
				if (body_shape->is_concave() || !CollisionSolverSW::solve_distance(body_shape, body_shape_xform, col_obj->get_shape(shape_idx), col_obj_xform, point_A, point_B, motion_aabb)) {
					stuck = true; // overlapping before it moves
					break;
				}
				real_t low = 0;
				real_t hi = 1;
				for (int k = 0; k < 8; k++) {
					const real_t ofs = (low + hi) * 0.5;
					mshape.motion = body_shape_xform_inv.basis.xform(p_motion * ofs);
					Vector3 lA, lB;
					if (CollisionSolverSW::solve_distance(&mshape, body_shape_xform, col_obj->get_shape(shape_idx), col_obj_xform, lA, lB, motion_aabb)) {
						low = ofs;
					} else {
						hi = ofs;
					}
				}
				if (low < best_safe) {
					best_safe = low;
					best_unsafe = hi;
				}
			}
			if (stuck) {
				safe = 0;
				unsafe = 0;
				best_shape = j;
				break;
			}
			if (best_safe < 1.0 && best_safe < safe) {
				safe = best_safe;
				unsafe = best_unsafe;
				best_shape = j;
			}
		}
	}

	if (safe >= 1) {
		if (r_result) {
			r_result->motion = p_motion + recover_motion;
			r_result->remainder = Vector3();
		}
		return false;
	}

	// Rest: the deepest contact of the limiting shape where it first touches.
	Transform ugt = body_transform;
	ugt.origin += p_motion * unsafe;
	RestCollectorSW rcd;
	rcd.min_allowed_depth = test_motion_min_contact_depth;
	const Transform body_shape_xform = ugt * p_body->get_shape_transform(best_shape);
	ShapeSW *body_shape = p_body->get_shape(best_shape);
	body_aabb.position += p_motion * unsafe;
	const int amount = _cull_aabb_for_body(p_body, body_aabb);
	for (int i = 0; i < amount; i++) {
		const CollisionObjectSW *col_obj = intersection_query_results[i];
		const int shape_idx = intersection_query_subindex_results[i];
		rcd.object = col_obj;
		rcd.shape = shape_idx;
		CollisionSolverSW::solve_static(body_shape, body_shape_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), RestCollectorSW::callback, &rcd, nullptr, p_margin, 0);
	}

	if (rcd.best_len == 0) {
		if (r_result) {
			r_result->motion = p_motion + recover_motion;
			r_result->remainder = Vector3();
		}
		return false;
	}
	if (r_result) {
		r_result->collider = rcd.best_object->get_self();
		r_result->collider_id = rcd.best_object->get_instance_id();
		r_result->collider_shape = rcd.best_shape;
		r_result->collision_local_shape = best_shape;
		r_result->collision_normal = rcd.best_normal;
		r_result->collision_point = rcd.best_contact;
		// Areas never pass the candidate filter: the collider is a body.
		const BodySW *body = static_cast<const BodySW *>(rcd.best_object);
		r_result->collider_velocity = body->get_linear_velocity() + body->get_angular_velocity().cross(rcd.best_contact - body->get_transform().origin);
		r_result->motion = safe * p_motion + recover_motion;
		r_result->remainder = p_motion - safe * p_motion;
	}
	return true;
}

int SpaceSW::test_body_ray_separation(BodySW *p_body, const Transform &p_transform, bool p_infinite_inertia, Vector3 &r_recover_motion, PhysicsServer::SeparationResult *r_results, int p_result_max, real_t p_margin) {
	AABB body_aabb;
	if (!enabled_shapes_box_3d(p_body, body_aabb)) {
		return 0;
	}
	body_aabb = p_transform.xform(p_body->get_inv_transform().xform(body_aabb));
	body_aabb = body_aabb.grow(p_margin);

	Transform body_transform = p_transform;
	for (int i = 0; i < p_result_max; i++) {
		r_results[i].collision_depth = 0;
	}
	int rays_found = 0;
	{
		Vector3 sr[motion_recovery_pairs_3d * 2];
		PhysicsServerSW::PointPairCollector cbk;
		cbk.max_pairs = motion_recovery_pairs_3d;
		cbk.points = sr;
		int recover_attempts = motion_recovery_passes_3d;
		do {
			Vector3 recover_motion;
			bool collided = false;
			const int amount = _cull_aabb_for_body(p_body, body_aabb);
			for (int j = 0; j < p_body->get_shape_count(); j++) {
				if (p_body->is_shape_set_as_disabled(j)) {
					continue;
				}
				ShapeSW *body_shape = p_body->get_shape(j);
				if (body_shape->get_type() != PhysicsServer::SHAPE_RAY) {
					continue;
				}
				const Transform body_shape_xform = body_transform * p_body->get_shape_transform(j);
				for (int i = 0; i < amount; i++) {
					const CollisionObjectSW *col_obj = intersection_query_results[i];
					const int shape_idx = intersection_query_subindex_results[i];
					cbk.pair_count = 0;
					if (p_infinite_inertia && col_obj->get_kind() == CollisionObjectSW::KIND_BODY) {
						// With infinite inertia only static and kinematic bodies push back.
						const PhysicsServer::BodyMode mode = static_cast<const BodySW *>(col_obj)->get_mode();
						if (mode != PhysicsServer::BODY_MODE_STATIC && mode != PhysicsServer::BODY_MODE_KINEMATIC) {
							continue;
						}
					}
					if (!CollisionSolverSW::solve_static(body_shape, body_shape_xform, col_obj->get_shape(shape_idx), col_obj->get_transform() * col_obj->get_shape_transform(shape_idx), PhysicsServerSW::_shape_col_cbk, &cbk, nullptr, p_margin, 0)) {
						continue;
					}
					if (cbk.pair_count > 0) {
						collided = true;
					}
					int ray_index = -1; // the last result of this ray shape
					for (int k = 0; k < rays_found; k++) {
						if (r_results[k].collision_local_shape == j) {
							ray_index = k;
						}
					}
					if (ray_index == -1 && rays_found < p_result_max) {
						ray_index = rays_found;
						rays_found++;
					}
					if (ray_index == -1) {
						continue; // no room left for another ray shape
					}
					PhysicsServer::SeparationResult &result = r_results[ray_index];
					for (int k = 0; k < cbk.pair_count; k++) {
						const Vector3 a = sr[k * 2 + 0];
						const Vector3 b = sr[k * 2 + 1];
						recover_motion += (b - a) * motion_recovery_share_3d;
						const real_t depth = a.distance_to(b);
						if (depth > result.collision_depth) {
							result.collision_depth = depth;
							result.collision_point = b;
							result.collision_normal = (b - a).normalized();
							result.collision_local_shape = j;
							result.collider = col_obj->get_self();
							result.collider_id = col_obj->get_instance_id();
							result.collider_shape = shape_idx;
							if (col_obj->get_kind() == CollisionObjectSW::KIND_BODY) {
								const BodySW *body = static_cast<const BodySW *>(col_obj);
								// The velocity of the touched point (the turn from the centre
								// of mass to it), not the reversed lever from the point to the
								// origin, which mirrors a turning floor's motion.
								result.collider_velocity = body->get_velocity_in_local_point(b - body->get_transform().origin);
							}
						}
					}
				}
			}
			if (!collided || recover_motion == Vector3()) {
				break;
			}
			body_transform.origin += recover_motion;
			body_aabb.position += recover_motion;
			recover_attempts--;
		} while (recover_attempts);
	}

	// Ray shapes that met nothing give no result.
	for (int i = 0; i < rays_found; i++) {
		if (r_results[i].collision_depth == 0) {
			rays_found--;
			SWAP(r_results[i], r_results[rays_found]);
			i--;
		}
	}
	r_recover_motion = body_transform.origin - p_transform.origin;
	return rays_found;
}
