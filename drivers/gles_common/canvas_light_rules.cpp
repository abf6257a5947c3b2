#include "drivers/gles_common/canvas_light_rules.h"

#include "core/math/transform.h"

typedef RasterizerCanvas::Item CanvasRuleItem;
typedef RasterizerCanvas::Light CanvasRuleLight;

bool canvas_light_reaches(const CanvasRuleLight *p_light, int p_light_mask, int p_z, const Rect2 &p_rect) {
	if (!(p_light_mask & p_light->item_mask) || p_z < p_light->z_min || p_z > p_light->z_max) {
		return false;
	}
	return p_rect.intersects_transformed(p_light->xform_cache, p_light->rect_cache);
}

bool canvas_item_draws_unlit(float p_alpha, bool p_light_only, bool p_light_masked) {
	return double(p_alpha) > 0.001 && !p_light_only && !p_light_masked;
}

namespace {
CameraMatrix canvas_camera_matrix_from_transform(const Transform &p_xform) {
	CameraMatrix m;
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++) {
			m.matrix[c][r] = p_xform.basis.elements[r][c];
		}
		m.matrix[c][3] = 0;
	}
	m.matrix[3][0] = p_xform.origin.x;
	m.matrix[3][1] = p_xform.origin.y;
	m.matrix[3][2] = p_xform.origin.z;
	m.matrix[3][3] = 1;
	return m;
}

real_t canvas_basis_determinant(const Transform2D &p_xform) {
	return p_xform.elements[0].x * p_xform.elements[1].y - p_xform.elements[0].y * p_xform.elements[1].x;
}
} // namespace

CameraMatrix canvas_shadow_view(int p_index, float p_near, float p_far) {
	// The tangent of 45 degrees as the double it rounds to.
	const real_t y = real_t(p_near * 0.9999999999999999);
	CameraMatrix projection;
	projection.set_frustum(-y, y, -y, y, p_near, p_far);
	const real_t angle = real_t(p_index * Math_PI * 2.0 / 4.0);
	const Vector3 direction(-Math::sin(angle), Math::cos(angle), 0);
	const Transform view = Transform().looking_at(direction, Vector3(0, 0, -1)).affine_inverse();
	return projection * canvas_camera_matrix_from_transform(view);
}

RedoruRezize::CanvasOccluderPolygonCullMode canvas_occluder_cull(RedoruRezize::CanvasOccluderPolygonCullMode p_mode, const Transform2D &p_light_xform, const Transform2D &p_occluder_xform) {
	if (p_mode == RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED || canvas_basis_determinant(p_light_xform) * canvas_basis_determinant(p_occluder_xform) >= 0) {
		return p_mode;
	}
	return p_mode == RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE ? RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE : RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE;
}

CanvasLoneRect canvas_lone_rect(const CanvasRuleItem::CommandRect *p_rect, bool p_texture_valid, const float p_pixel[2], bool p_texture_repeats) {
	CanvasLoneRect out;
	Rect2 dst = p_rect->rect;
	Rect2 &src = out.src;
	if (p_texture_valid && (p_rect->flags & CanvasRuleItem::FLAG_REGION)) {
		src = Rect2(p_rect->source.position.x * p_pixel[0], p_rect->source.position.y * p_pixel[1],
				p_rect->source.size.x * p_pixel[0], p_rect->source.size.y * p_pixel[1]);
		out.tile = (p_rect->flags & CanvasRuleItem::FLAG_TILE) && !p_texture_repeats;
	}
	// A negative size covers the same area the other way round and shows the
	// source unmirrored, as the batched corners do (they swap back).
	const bool flip_h = p_rect->flags & CanvasRuleItem::FLAG_FLIP_H, flip_v = p_rect->flags & CanvasRuleItem::FLAG_FLIP_V;
	if (dst.size.x < 0) {
		dst.position.x += dst.size.x;
		dst.size.x = -dst.size.x;
	}
	if (dst.size.y < 0) {
		dst.position.y += dst.size.y;
		dst.size.y = -dst.size.y;
	}
	// The programs take a flipped axis as a negative size from the source's
	// own origin: they run the quad the other way along it.
	if (flip_h) {
		src.size.x = -src.size.x;
	}
	if (flip_v) {
		src.size.y = -src.size.y;
	}
	// The program reads a negative destination width as "transposed".
	const bool transpose = p_rect->flags & CanvasRuleItem::FLAG_TRANSPOSE;
	out.dst = Rect2(dst.position, Size2(transpose ? -dst.size.x : dst.size.x, dst.size.y));
	return out;
}
