#ifndef QV_TEST_CANVAS_SKIN_SCENE_H
#define QV_TEST_CANVAS_SKIN_SCENE_H

// A polygon posed by a 2D skeleton, drawn alike by both GL drivers with
// the project's software skinning on or off: a 4 x 4 white square at the
// origin whose every point follows the skeleton's one bone, moved 8 pixels
// to the right, over black on a 16 x 8 target.

#include "servers/visual/rasterizer.h"

namespace canvas_skin_scene {

enum {
	kWidth = 16,
	kHeight = 8,
};

// The skeleton (one 2D bone, moved) the item's polygon is posed by.
inline RID make_skeleton(RasterizerStorage *p_storage) {
	const RID skeleton = p_storage->skeleton_create();
	p_storage->skeleton_allocate(skeleton, 1, true);
	p_storage->skeleton_bone_set_transform_2d(skeleton, 0, Transform2D(0, Vector2(8, 0)));
	// As at the start of a frame: the bones reach the GL texture a
	// program reads them from.
	p_storage->update_dirty_resources();
	return skeleton;
}

// A skeleton of p_bones 3D bones: it has no 2D bones to pose a polygon
// by, and the storage reports each one asked for with kNo2DBone.
inline RID make_3d_skeleton(RasterizerStorage *p_storage, int p_bones) {
	const RID skeleton = p_storage->skeleton_create();
	p_storage->skeleton_allocate(skeleton, p_bones, false);
	p_storage->update_dirty_resources();
	return skeleton;
}
const char *const kNo2DBone = "Condition \"!skeleton->use_2d\" is true. Returned: Transform2D()";

inline void add_posed_square(RasterizerCanvas::Item *p_item, RID p_skeleton) {
	p_item->skeleton = p_skeleton;
	RasterizerCanvas::Item::CommandPolygon *poly = p_item->alloc_command<RasterizerCanvas::Item::CommandPolygon>();
	const Vector2 corners[4] = { Vector2(0, 0), Vector2(4, 0), Vector2(4, 4), Vector2(0, 4) };
	for (const Vector2 &c : corners) {
		poly->points.push_back(c);
		for (int k = 0; k < 4; k++) {
			poly->bones.push_back(0);
			poly->weights.push_back(k == 0 ? 1.0f : 0.0f);
		}
	}
	const int indices[6] = { 0, 1, 2, 0, 2, 3 };
	for (int i : indices) {
		poly->indices.push_back(i);
	}
	poly->count = 6;
	poly->colors.push_back(Color(1, 1, 1, 1));
}

// The posed square's item moved by (2, 2) and joined with the item of a
// plain 2 x 2 white square polygon at (0, 0), both under p_material, whose
// program reads VERTEX: the large format, whose vertices carry each item's
// transform for the program. The posed square lands where it lands alone,
// at (10, 2) to (14, 6).
inline void pose_joined_pair(RasterizerCanvas::Item *p_posed, RasterizerCanvas::Item *p_other, RID p_skeleton, RID p_material) {
	add_posed_square(p_posed, p_skeleton);
	p_posed->final_transform = Transform2D(0, Vector2(2, 2));
	RasterizerCanvas::Item::CommandPolygon *poly = p_other->alloc_command<RasterizerCanvas::Item::CommandPolygon>();
	for (const Vector2 &c : { Vector2(0, 0), Vector2(2, 0), Vector2(2, 2), Vector2(0, 2) }) {
		poly->points.push_back(c);
	}
	for (int i : { 0, 1, 2, 0, 2, 3 }) {
		poly->indices.push_back(i);
	}
	poly->count = 6;
	poly->colors.push_back(Color(1, 1, 1, 1));
	for (RasterizerCanvas::Item *item : { p_posed, p_other }) {
		item->material = p_material;
	}
}
const char *const kReadsVertex = "shader_type canvas_item; void vertex() { VERTEX.x += 0.0; }";

// Pixels and whether the posed square covers them.
struct Probe {
	int x, y;
	bool covered;
};
const Probe kProbes[] = {
	{ 10, 2, true }, // where the bone moved it
	{ 2, 2, false }, // where it was
};
// The same for the joined pair, alone.
const Probe kJoinedProbes[] = {
	{ 11, 3, true },
	{ 13, 5, true },
	{ 15, 7, false }, // moved twice, it would cover (12, 4) to (16, 8)
	{ 1, 1, true }, // the other item
};

} // namespace canvas_skin_scene

#endif // QV_TEST_CANVAS_SKIN_SCENE_H
