#ifndef QV_AABB_H
#define QV_AABB_H

// AABB: an axis-aligned box from position to position + size (the end) on
// every axis. Nothing here makes the size non-negative except abs(); a box
// with a negative size simply fails the overlap tests.

#include "core/math/plane.h"
#include "core/math/vector3.h"

class String;

struct AABB {
	Vector3 position;
	Vector3 size;

	// The volume.
	real_t get_area() const;
	// Some size component <= 0.
	QV_FORCE_INLINE bool has_no_area() const { return (size.x <= 0 || size.y <= 0 || size.z <= 0); }
	// Every size component <= 0.
	QV_FORCE_INLINE bool has_no_surface() const { return (size.x <= 0 && size.y <= 0 && size.z <= 0); }

	// The two parts by name.
	const Vector3 &get_position() const { return position; }
	void set_position(const Vector3 &p_pos) { position = p_pos; }
	const Vector3 &get_size() const { return size; }
	void set_size(const Vector3 &p_size) { size = p_size; }

	// Exact equality of all six components.
	bool operator==(const AABB &p_rval) const;
	bool operator!=(const AABB &p_rval) const;

	// Positions, then sizes, by Vector3::is_equal_approx.
	bool is_equal_approx(const AABB &p_aabb) const;
	// Overlap; touching faces do not count.
	QV_FORCE_INLINE bool intersects(const AABB &p_aabb) const;
	// Overlap; touching faces count.
	QV_FORCE_INLINE bool intersects_inclusive(const AABB &p_aabb) const;
	// The other box lies inside, its far faces strictly inside.
	QV_FORCE_INLINE bool encloses(const AABB &p_aabb) const;

	// The smallest box holding both.
	AABB merge(const AABB &p_with) const;
	// Grows to the smallest box holding both (no special case for empty boxes).
	void merge_with(const AABB &p_aabb);
	// The common part; the zero box when disjoint (touching boxes are not).
	AABB intersection(const AABB &p_aabb) const;
	// Slab test of a ray; r_clip and r_normal may be null.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_clip = nullptr, Vector3 *r_normal = nullptr) const;
	// Slab test of a segment; r_clip and r_normal may be null.
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_clip = nullptr, Vector3 *r_normal = nullptr) const;
	// Some corner above the plane and some on or below it.
	bool intersects_plane(const Plane &p_plane) const;

	// Both faces included on every axis.
	QV_FORCE_INLINE bool has_point(const Vector3 &p_point) const;
	// The corner farthest along p_normal.
	QV_FORCE_INLINE Vector3 get_support(const Vector3 &p_normal) const;
	// The corner facing away from p_dir: position on the axes where p_dir is
	// positive, end on the others (a zero axis takes end). Scripts and native
	// libraries see this order; the engine's own queries use get_support.
	QV_FORCE_INLINE Vector3 get_corner_facing_away(const Vector3 &p_dir) const;

	// Unit vector, index and size of the longest axis (ties to the earlier axis).
	Vector3 get_longest_axis() const;
	int get_longest_axis_index() const;
	QV_FORCE_INLINE real_t get_longest_axis_size() const;

	// The same for the shortest axis.
	Vector3 get_shortest_axis() const;
	int get_shortest_axis_index() const;
	QV_FORCE_INLINE real_t get_shortest_axis_size() const;

	// Moved out by p_amount on every side (a negative amount shrinks it).
	AABB grow(real_t p_by) const;
	QV_FORCE_INLINE void grow_by(real_t p_amount);

	// Corner 0 to 7: bit 2 picks end.x, bit 1 end.y, bit 0 end.z.
	Vector3 get_endpoint(int p_point) const;

	// The smallest box holding this one and the point.
	AABB expand(const Vector3 &p_vector) const;
	QV_FORCE_INLINE void expand_to(const Vector3 &p_vector);

	// The same box with a non-negative size.
	QV_FORCE_INLINE AABB abs() const {
		return AABB(Vector3(position.x + MIN(size.x, 0), position.y + MIN(size.y, 0), position.z + MIN(size.z, 0)), size.abs());
	}

	// The position text, " - ", the size text.
	operator String() const;

	QV_FORCE_INLINE AABB() {}
	inline AABB(const Vector3 &p_pos, const Vector3 &p_size) :
			position(p_pos),
			size(p_size) {
	}
};

inline bool AABB::intersects(const AABB &p_aabb) const {
	if (position.x >= (p_aabb.position.x + p_aabb.size.x)) {
		return false;
	}
	if ((position.x + size.x) <= p_aabb.position.x) {
		return false;
	}
	if (position.y >= (p_aabb.position.y + p_aabb.size.y)) {
		return false;
	}
	if ((position.y + size.y) <= p_aabb.position.y) {
		return false;
	}
	if (position.z >= (p_aabb.position.z + p_aabb.size.z)) {
		return false;
	}
	if ((position.z + size.z) <= p_aabb.position.z) {
		return false;
	}
	return true;
}

inline bool AABB::intersects_inclusive(const AABB &p_aabb) const {
	if (position.x > (p_aabb.position.x + p_aabb.size.x)) {
		return false;
	}
	if ((position.x + size.x) < p_aabb.position.x) {
		return false;
	}
	if (position.y > (p_aabb.position.y + p_aabb.size.y)) {
		return false;
	}
	if ((position.y + size.y) < p_aabb.position.y) {
		return false;
	}
	if (position.z > (p_aabb.position.z + p_aabb.size.z)) {
		return false;
	}
	if ((position.z + size.z) < p_aabb.position.z) {
		return false;
	}
	return true;
}

inline bool AABB::encloses(const AABB &p_aabb) const {
	Vector3 src_min = position;
	Vector3 src_max = position + size;
	Vector3 dst_min = p_aabb.position;
	Vector3 dst_max = p_aabb.position + p_aabb.size;

	return (
			(src_min.x <= dst_min.x) &&
			(src_max.x > dst_max.x) &&
			(src_min.y <= dst_min.y) &&
			(src_max.y > dst_max.y) &&
			(src_min.z <= dst_min.z) &&
			(src_max.z > dst_max.z));
}

Vector3 AABB::get_support(const Vector3 &p_normal) const {
	Vector3 half_extents = size * 0.5f;
	Vector3 ofs = position + half_extents;

	return Vector3(
				   (p_normal.x > 0) ? half_extents.x : -half_extents.x,
				   (p_normal.y > 0) ? half_extents.y : -half_extents.y,
				   (p_normal.z > 0) ? half_extents.z : -half_extents.z) +
			ofs;
}

Vector3 AABB::get_corner_facing_away(const Vector3 &p_dir) const {
	const Vector3 half = size * 0.5f;
	const Vector3 center = position + half;
	return Vector3(
			p_dir.x > 0 ? center.x - half.x : center.x + half.x,
			p_dir.y > 0 ? center.y - half.y : center.y + half.y,
			p_dir.z > 0 ? center.z - half.z : center.z + half.z);
}

bool AABB::has_point(const Vector3 &p_point) const {
	if (p_point.x < position.x) {
		return false;
	}
	if (p_point.y < position.y) {
		return false;
	}
	if (p_point.z < position.z) {
		return false;
	}
	if (p_point.x > position.x + size.x) {
		return false;
	}
	if (p_point.y > position.y + size.y) {
		return false;
	}
	if (p_point.z > position.z + size.z) {
		return false;
	}
	return true;
}

inline void AABB::expand_to(const Vector3 &p_vector) {
	Vector3 begin = position;
	Vector3 end = position + size;

	if (p_vector.x < begin.x) {
		begin.x = p_vector.x;
	}
	if (p_vector.y < begin.y) {
		begin.y = p_vector.y;
	}
	if (p_vector.z < begin.z) {
		begin.z = p_vector.z;
	}

	if (p_vector.x > end.x) {
		end.x = p_vector.x;
	}
	if (p_vector.y > end.y) {
		end.y = p_vector.y;
	}
	if (p_vector.z > end.z) {
		end.z = p_vector.z;
	}

	position = begin;
	size = end - begin;
}

inline real_t AABB::get_longest_axis_size() const {
	real_t max_size = size.x;
	if (size.y > max_size) {
		max_size = size.y;
	}
	if (size.z > max_size) {
		max_size = size.z;
	}
	return max_size;
}

inline real_t AABB::get_shortest_axis_size() const {
	real_t max_size = size.x;
	if (size.y < max_size) {
		max_size = size.y;
	}
	if (size.z < max_size) {
		max_size = size.z;
	}
	return max_size;
}

void AABB::grow_by(real_t p_amount) {
	position.x -= p_amount;
	position.y -= p_amount;
	position.z -= p_amount;
	size.x += 2.0 * p_amount;
	size.y += 2.0 * p_amount;
	size.z += 2.0 * p_amount;
}

#endif // QV_AABB_H
