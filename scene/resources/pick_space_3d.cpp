/*
 * Keeps a list of pickable objects and finds the nearest box that a segment enters. add() stores
 * the cast body beside the object, so a query needs no cast of its own; intersect_ray() takes the
 * segment into the space of each body and tries its boxes there with _ray_box().
 */
#include "scene/resources/pick_space_3d.h"

#include "core/base/error_macros.h"

void PickSpace3D::add(Object *p_object) {
	const PickBody3D *body = dynamic_cast<const PickBody3D *>(p_object);
	ERR_FAIL_COND(!body);
	objects.push_back(Entry{ p_object, body });
}

void PickSpace3D::remove(Object *p_object) {
	for (int i = 0; i < objects.size(); i++) {
		if (objects[i].object == p_object) {
			objects.remove(i);
			return;
		}
	}
}

// Where the segment o + d t, t in [0, 1], enters the box of half extents
// p_half around the origin: the entry parameter and the local face normal.
static bool _ray_box(const Vector3 &p_o, const Vector3 &p_d, const Vector3 &p_half, real_t &r_t, Vector3 &r_normal) {
	// Narrows [0, 1] axis by axis to the part inside the box. With origin x -3, direction x 4 and
	// half extent 1, x spans 0.5 to 1, so enter becomes 0.5 and the normal points to -x.
	real_t enter = 0;
	real_t leave = 1;
	int axis = -1;
	for (int i = 0; i < 3; i++) {
		if (p_d[i] == 0) {
			if (p_o[i] < -p_half[i] || p_o[i] > p_half[i]) {
				return false;
			}
			continue;
		}
		real_t t0 = (-p_half[i] - p_o[i]) / p_d[i];
		real_t t1 = (p_half[i] - p_o[i]) / p_d[i];
		if (t0 > t1) {
			SWAP(t0, t1);
		}
		if (t0 > enter) {
			enter = t0;
			axis = i;
		}
		leave = MIN(leave, t1);
		if (enter > leave) {
			return false;
		}
	}
	r_t = enter;
	r_normal = Vector3();
	if (axis >= 0) {
		r_normal[axis] = p_d[axis] > 0 ? -1 : 1;
	} else {
		r_normal = -p_d; // starting inside: face the origin
	}
	return true;
}

bool PickSpace3D::intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result) const {
	real_t best = Math_INF;
	for (int i = 0; i < objects.size(); i++) {
		const PickBody3D *body = objects[i].body;
		const Transform xform = body->get_global_transform();
		const Transform inv = xform.affine_inverse();
		const Vector3 o = inv.xform(p_from);
		// Left unnormalized: an affine map keeps the parameter along a segment, so t means the
		// same for each body, scaled or not, and can be compared with best.
		const Vector3 d = inv.xform(p_to) - o;
		const Vector<Vector3> &boxes = body->get_box_shapes();
		for (int s = 0; s < boxes.size(); s++) {
			real_t t;
			Vector3 n;
			if (!_ray_box(o, d, boxes[s], t, n) || t >= best) {
				continue;
			}
			best = t;
			r_result.position = p_from + (p_to - p_from) * t;
			// Normals go through the inverse transpose of the basis.
			r_result.normal = inv.basis.transposed().xform(n).normalized();
			r_result.collider_id = objects[i].object->get_instance_id();
			r_result.collider = objects[i].object;
			r_result.shape = s;
		}
	}
	return best != Math_INF;
}
