#ifndef QV_MULTIMESH_LAYOUT_H
#define QV_MULTIMESH_LAYOUT_H

// How both GL drivers' multimeshes lay out an instance in their float
// array: the transform (three rows of basis and origin in 3D; two rows,
// z passing through, in 2D), then the colour, then the custom data. An
// 8-bit colour or custom data is four bytes in one float slot, r first in
// memory; a float one is four floats. The drivers keep the array where
// their GL wants it (a CPU copy the draws hand over, or a buffer uploaded
// at the flush) and only ask this where each value sits.

#include "core/math/aabb.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "servers/redoru_rezize.h"

struct MultimeshLayout {
	int transform_floats = 8; // 12 in 3D
	int color_floats = 0; // 0: none, 1: 8-bit, 4: floats
	int custom_data_floats = 0; // as color_floats

	int stride() const { return transform_floats + color_floats + custom_data_floats; }

	// The layout of an allocation; false, reported, for an array whose
	// bytes would not fit a GL buffer size (counts come from scripts). A
	// negative count has a layout and no instances. Any format is laid out:
	// one without a name as 3D, without colour or without custom data.
	static bool of(int p_instances, RedoruRezize::MultimeshTransformFormat p_transform, RedoruRezize::MultimeshColorFormat p_color, RedoruRezize::MultimeshCustomDataFormat p_custom_data, MultimeshLayout &r_layout);

	// p_instances blocks of fresh instances: the identity transform, a
	// white colour and zero custom data.
	void fill_defaults(float *p_data, int p_instances) const;

	static void write_transform(float *p_block, const Transform &p_transform);
	static Transform read_transform(const float *p_block);
	static void write_transform_2d(float *p_block, const Transform2D &p_transform);
	static Transform2D read_transform_2d(const float *p_block);

	// A colour into the p_float_count floats at p_slot (none, one 8-bit
	// slot or four floats). 8-bit channels are times 255, clamped and
	// truncated; NaN stores as 0.
	static void write_channels(float *p_slot, int p_float_count, const Color &p_color);
	static Color read_channels(const float *p_slot, int p_float_count);

	// The union of p_box_of(i) over p_count instances: the box around the
	// mesh as each instance places it. The empty box for no instances.
	template <class F_BOX>
	static AABB instances_box(int p_count, F_BOX p_box_of) {
		AABB aabb;
		for (int i = 0; i < p_count; i++) {
			const AABB box = p_box_of(i);
			if (i == 0) {
				aabb = box;
			} else {
				aabb.merge_with(box);
			}
		}
		return aabb;
	}
};

#endif // QV_MULTIMESH_LAYOUT_H
