/*
 * Computes unions, overlaps and hit tests for boxes stored as a position and a size. Methods that
 * combine boxes first turn both into begin and end corners, work on each axis separately, and
 * convert back by subtracting. merge, expand and grow copy the box and run the in-place version on
 * the copy, so a change to merge_with, expand_to or grow_by reaches both forms. The ray test is
 * worked out here, while the segment test delegates to a shared template and only turns its result
 * into a point and a normal.
 */
#include "core/math/aabb.h"

#include "core/base/error_macros.h"
#include "core/math/segment_box_intersection.h"
#include "core/string/ustring.h"

// The product is signed: one negative size component makes it negative, two cancel out, and a flat
// box gives 0.
real_t AABB::get_area() const {
	return size.x * size.y * size.z;
}

bool AABB::operator==(const AABB &p_rval) const {
	return ((position == p_rval.position) && (size == p_rval.size));
}

bool AABB::operator!=(const AABB &p_rval) const {
	return ((position != p_rval.position) || (size != p_rval.size));
}

// Takes the lower begin and the higher end on each axis. On x, position 0 with size 2 and position
// 5 with size 1 give 0 to 6, so size 6, including the gap between them.
void AABB::merge_with(const AABB &p_aabb) {
	Vector3 beg_1, beg_2;
	Vector3 end_1, end_2;
	Vector3 min, max;

	beg_1 = position;
	beg_2 = p_aabb.position;
	end_1 = Vector3(size.x, size.y, size.z) + beg_1;
	end_2 = Vector3(p_aabb.size.x, p_aabb.size.y, p_aabb.size.z) + beg_2;

	// The other's value wins whenever neither is smaller (NaN included).
	min.x = (beg_1.x < beg_2.x) ? beg_1.x : beg_2.x;
	min.y = (beg_1.y < beg_2.y) ? beg_1.y : beg_2.y;
	min.z = (beg_1.z < beg_2.z) ? beg_1.z : beg_2.z;

	max.x = (end_1.x > end_2.x) ? end_1.x : end_2.x;
	max.y = (end_1.y > end_2.y) ? end_1.y : end_2.y;
	max.z = (end_1.z > end_2.z) ? end_1.z : end_2.z;

	position = min;
	size = max - min;
}

bool AABB::is_equal_approx(const AABB &p_aabb) const {
	return position.is_equal_approx(p_aabb.position) && size.is_equal_approx(p_aabb.size);
}

AABB AABB::intersection(const AABB &p_aabb) const {
	Vector3 src_min = position;
	Vector3 src_max = position + size;
	Vector3 dst_min = p_aabb.position;
	Vector3 dst_max = p_aabb.position + p_aabb.size;

	Vector3 min, max;

	// Strict comparisons let touching boxes through. On x, 0 to 4 and 3 to 8 give 3 to 4; 0 to 4
	// and 4 to 8 give a slice at 4 with size 0. One separated axis is enough to return early.
	if (src_min.x > dst_max.x || src_max.x < dst_min.x) {
		return AABB();
	} else {
		min.x = (src_min.x > dst_min.x) ? src_min.x : dst_min.x;
		max.x = (src_max.x < dst_max.x) ? src_max.x : dst_max.x;
	}

	if (src_min.y > dst_max.y || src_max.y < dst_min.y) {
		return AABB();
	} else {
		min.y = (src_min.y > dst_min.y) ? src_min.y : dst_min.y;
		max.y = (src_max.y < dst_max.y) ? src_max.y : dst_max.y;
	}

	if (src_min.z > dst_max.z || src_max.z < dst_min.z) {
		return AABB();
	} else {
		min.z = (src_min.z > dst_min.z) ? src_min.z : dst_min.z;
		max.z = (src_max.z < dst_max.z) ? src_max.z : dst_max.z;
	}

	return AABB(min, max - min);
}

// Keeps the stretch of the ray, near to far, that lies inside the slabs handled so far, and fails
// once it is empty. Distances are in multiples of p_dir, which need not be normalized. The outputs
// are written only on a hit.
bool AABB::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_clip, Vector3 *r_normal) const {
	real_t near = -1e20;
	real_t far = 1e20;
	int axis = 0;

	for (int i = 0; i < 3; i++) {
		// A ray parallel to this slab never crosses its faces, and dividing by zero must be
		// avoided. It can only hit if it starts between them, faces included.
		if (p_dir[i] == 0) {
			if ((p_from[i] < position[i]) || (p_from[i] > position[i] + size[i])) {
				return false;
			}
		} else { // the ray crosses the slab of this axis
			real_t c1 = (position[i] - p_from[i]) / p_dir[i];
			real_t c2 = (position[i] + size[i] - p_from[i]) / p_dir[i];
			// With a negative direction the far face is met first, so the two are swapped to keep
			// c1 as the entry and c2 as the exit. From x = 6 with direction -1, a box from 0 to 4
			// gives 6 and 2, swapped to 2 and 6.
			if (c1 > c2) {
				SWAP(c1, c2);
			}
			if (c1 > near) {
				near = c1;
				axis = i;
			}
			if (c2 < far) {
				far = c2;
			}
			// The stretch is empty, or the box ends behind the start of the ray.
			if ((near > far) || (far < 0)) {
				return false;
			}
		}
	}

	if (r_clip) {
		*r_clip = p_from + p_dir * near;
	}
	if (r_normal) {
		Vector3 normal;
		// The face hit belongs to the axis entered last, and its normal points against the ray.
		normal[axis] = p_dir[axis] > 0 ? -1 : 1;
		*r_normal = normal;
	}
	return true;
}

bool AABB::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_clip, Vector3 *r_normal) const {
	real_t min;
	int axis;
	real_t sign;
	if (!intersect_segment_box<3>(p_from, p_to, position, size, min, axis, sign)) {
		return false;
	}
	if (r_normal) {
		Vector3 normal;
		normal[axis] = sign;
		*r_normal = normal;
	}
	// min is applied as a fraction of the whole segment: 0.25 on a segment of length 8 puts the
	// point 2 units from p_from.
	if (r_clip) {
		*r_clip = p_from + (p_to - p_from) * min;
	}
	return true;
}

bool AABB::intersects_plane(const Plane &p_plane) const {
	Vector3 points[8] = {
		Vector3(position.x, position.y, position.z),
		Vector3(position.x, position.y, position.z + size.z),
		Vector3(position.x, position.y + size.y, position.z),
		Vector3(position.x, position.y + size.y, position.z + size.z),
		Vector3(position.x + size.x, position.y, position.z),
		Vector3(position.x + size.x, position.y, position.z + size.z),
		Vector3(position.x + size.x, position.y + size.y, position.z),
		Vector3(position.x + size.x, position.y + size.y, position.z + size.z),
	};

	bool over = false;
	bool under = false;

	for (int i = 0; i < 8; i++) {
		// A corner exactly on the plane counts as under. A box resting on the plane from above
		// therefore intersects it, while one touching it from below does not.
		if (p_plane.distance_to(points[i]) > 0) {
			over = true;
		} else {
			under = true;
		}
	}

	return under && over;
}

Vector3 AABB::get_longest_axis() const {
	int axis = get_longest_axis_index();
	return axis == 0 ? Vector3(1, 0, 0) : (axis == 1 ? Vector3(0, 1, 0) : Vector3(0, 0, 1));
}

int AABB::get_longest_axis_index() const {
	int axis = 0;
	real_t max_size = size.x;

	if (size.y > max_size) {
		axis = 1;
		max_size = size.y;
	}
	// max_size needs no update here because z is compared last. A size of (2, 5, 5) gives 1, since
	// z is not greater than y.
	if (size.z > max_size) {
		axis = 2;
	}
	return axis;
}

Vector3 AABB::get_shortest_axis() const {
	int axis = get_shortest_axis_index();
	return axis == 0 ? Vector3(1, 0, 0) : (axis == 1 ? Vector3(0, 1, 0) : Vector3(0, 0, 1));
}

// Mirrors get_longest_axis_index with the comparisons reversed: a size of (5, 2, 2) gives 1.
int AABB::get_shortest_axis_index() const {
	int axis = 0;
	real_t min_size = size.x;

	if (size.y < min_size) {
		axis = 1;
		min_size = size.y;
	}
	if (size.z < min_size) {
		axis = 2;
	}
	return axis;
}

AABB AABB::merge(const AABB &p_with) const {
	AABB aabb = *this;
	aabb.merge_with(p_with);
	return aabb;
}

AABB AABB::expand(const Vector3 &p_vector) const {
	AABB aabb = *this;
	aabb.expand_to(p_vector);
	return aabb;
}

// grow_by moves the position back by p_by and adds twice that to the size: growing 0 to 4 by 1
// gives -1 to 5, size 6.
AABB AABB::grow(real_t p_by) const {
	AABB aabb = *this;
	aabb.grow_by(p_by);
	return aabb;
}

// The index is read as three bits: 5 is binary 101, so it takes the end on x and z and the
// position on y.
Vector3 AABB::get_endpoint(int p_point) const {
	switch (p_point) {
		case 0:
			return Vector3(position.x, position.y, position.z);
		case 1:
			return Vector3(position.x, position.y, position.z + size.z);
		case 2:
			return Vector3(position.x, position.y + size.y, position.z);
		case 3:
			return Vector3(position.x, position.y + size.y, position.z + size.z);
		case 4:
			return Vector3(position.x + size.x, position.y, position.z);
		case 5:
			return Vector3(position.x + size.x, position.y, position.z + size.z);
		case 6:
			return Vector3(position.x + size.x, position.y + size.y, position.z);
		case 7:
			return Vector3(position.x + size.x, position.y + size.y, position.z + size.z);
	};
	// Reached only for an index outside 0 to 7, which is reported as an error.
	ERR_FAIL_V(Vector3());
}

AABB::operator String() const {
	return String(position) + " - " + String(size);
}
