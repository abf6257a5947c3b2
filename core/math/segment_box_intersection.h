#ifndef QV_SEGMENT_BOX_INTERSECTION_H
#define QV_SEGMENT_BOX_INTERSECTION_H

// The slab test of a segment against an axis-aligned box, shared by Rect2
// (two axes) and AABB (three). No tolerance is used: a segment that ends
// exactly on a face hits, and a zero-length run on an axis never divides.

#include "core/base/typedefs.h"

// On a hit, r_min is the segment parameter where it enters the box (0 when
// it starts inside), r_axis the axis of the entry face and r_sign the
// normal's sign on that axis (-1 through the lower face, +1 through the
// upper one, 0 when it starts inside).
template <int N, class V>
bool intersect_segment_box(const V &p_from, const V &p_to, const V &p_position, const V &p_size, real_t &r_min, int &r_axis, real_t &r_sign) {
	real_t min = 0, max = 1;
	int axis = 0;
	real_t sign = 0;

	for (int i = 0; i < N; i++) {
		real_t seg_from = p_from[i];
		real_t seg_to = p_to[i];
		real_t box_begin = p_position[i];
		real_t box_end = box_begin + p_size[i];
		real_t cmin, cmax;
		real_t csign;

		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			cmin = (seg_from < box_begin) ? ((box_begin - seg_from) / length) : 0;
			cmax = (seg_to > box_end) ? ((box_end - seg_from) / length) : 1;
			csign = -1.0;
		} else {
			if (seg_to > box_end || seg_from < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			cmin = (seg_from > box_end) ? (box_end - seg_from) / length : 0;
			cmax = (seg_to < box_begin) ? (box_begin - seg_from) / length : 1;
			csign = 1.0;
		}

		// On a tie the earlier axis keeps the entry.
		if (cmin > min) {
			min = cmin;
			axis = i;
			sign = csign;
		}
		if (cmax < max) {
			max = cmax;
		}
		if (max < min) {
			return false;
		}
	}

	r_min = min;
	r_axis = axis;
	r_sign = sign;
	return true;
}

#endif // QV_SEGMENT_BOX_INTERSECTION_H
