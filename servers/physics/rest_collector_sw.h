#ifndef QV_REST_COLLECTOR_SW_H
#define QV_REST_COLLECTOR_SW_H

// RestCollectorSW: the deepest contact of a shape at rest, as the rest
// query and the body motion test look for it: each pair reported by the
// narrow phase (point on the tested shape, point on the other) counts by
// the distance between its points, and pairs shallower than the minimum
// depth are ignored.

#include "servers/physics/collision_object_sw.h"

struct RestCollectorSW {
	const CollisionObjectSW *object = nullptr; // the candidate being tested
	int shape = 0; // its shape index
	const CollisionObjectSW *best_object = nullptr; // none until a contact is kept
	int best_shape = 0;
	Vector3 best_contact; // on the other object
	Vector3 best_normal; // from the tested shape's point to the other's
	real_t best_len = 0; // 0: nothing kept
	real_t min_allowed_depth = 0;

	static void callback(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata) {
		RestCollectorSW *rd = static_cast<RestCollectorSW *>(p_userdata);
		const Vector3 contact_rel = p_point_B - p_point_A;
		const real_t len = contact_rel.length();
		if (len < rd->min_allowed_depth || len <= rd->best_len) {
			return;
		}
		rd->best_len = len;
		rd->best_contact = p_point_B;
		rd->best_normal = contact_rel / len;
		rd->best_object = rd->object;
		rd->best_shape = rd->shape;
	}
};

#endif // QV_REST_COLLECTOR_SW_H
