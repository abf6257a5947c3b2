/*
 * Turns light, polygon and rect data into plain values for drawing, making no GL call itself.
 * Polygon indices are cut to whole triangles inside the point list, using the caller's scratch
 * list only when the polygon's own cannot serve. Rects pass through safe_rect before scissor_box
 * converts them to integers. Apart from the redraw counter, results depend on the arguments alone.
 */
#include "drivers/gles_common/rasterizer_canvas_common.h"

#include "core/math/math_funcs.h"
#include "servers/visual/redoru_rezize_raster.h"

void RasterizerCanvasCommon::request_time_redraw() {
	RedoruRezizeRaster::redraw_request();
	time_redraw_requests++;
}

CanvasLightValues RasterizerCanvasCommon::light_values(const Light *p_light) {
	CanvasLightValues values;
	values.color = p_light->color * p_light->energy;
	values.shadow_pixel_size = float((1.0 / double(p_light->shadow_buffer_size)) * (1.0 + double(p_light->shadow_smooth)));
	// A zero radius would divide by zero, so it gives no gradient. With radius 100 and length 11
	// the result is 11 / 110 = 0.1.
	values.shadow_gradient = p_light->radius_cache == 0 ? 0.0f : float(double(p_light->shadow_gradient_length) / (double(p_light->radius_cache) * 1.1));
	values.shadow_distance_mult = float(double(p_light->radius_cache) * 1.1);
	values.outside_alpha = p_light->mode == RedoruRezize::CANVAS_LIGHT_MODE_MASK ? 1.0f : 0.0f;
	return values;
}

const int *RasterizerCanvasCommon::streamed_polygon_indices(const Item::CommandPolygon *p_poly, int &r_count, LocalVector<int, uint32_t> &r_scratch) {
	const int points = p_poly->points.size();
	const int listed = p_poly->indices.size();
	const int count = CLAMP(p_poly->count, 0, listed ? listed : points);
	// A trailing partial triangle is dropped: a count of 7 leaves 6 corners.
	const int corners = count - count % 3;
	if (!listed) {
		r_scratch.resize(uint32_t(corners));
		for (int i = 0; i < corners; i++) {
			r_scratch[uint32_t(i)] = i;
		}
		r_count = corners;
		return r_scratch.ptr();
	}
	const int *indices = p_poly->indices.ptr();
	int first_out = 0;
	// Scan first, so that a fully valid list is returned without copying.
	while (first_out < corners && indices[first_out] >= 0 && indices[first_out] < points) {
		first_out++;
	}
	if (first_out == corners) {
		r_count = corners;
		return indices;
	}
	r_scratch.resize(uint32_t(corners));
	int kept = 0;
	// One bad corner drops its whole triangle: with 4 points, 0 1 2 2 9 3 keeps only 0 1 2.
	for (int t = 0; t < corners; t += 3) {
		bool inside = true;
		for (int k = 0; k < 3; k++) {
			inside = inside && indices[t + k] >= 0 && indices[t + k] < points;
		}
		for (int k = 0; inside && k < 3; k++) {
			r_scratch[uint32_t(kept++)] = indices[t + k];
		}
	}
	r_count = kept;
	return r_scratch.ptr();
}

Rect2 RasterizerCanvasCommon::safe_rect(const Rect2 &p_rect, const Size2 &p_target_size) {
	// Floats up to 2^24 are whole numbers apart: their int conversions and
	// sums stay exact and far from overflow.
	const float limit = 16777216.0f;
	const float x0 = p_rect.position.x, y0 = p_rect.position.y;
	const float x1 = x0 + p_rect.size.x, y1 = y0 + p_rect.size.y;
	// The far corners are tested too, since infinite inputs can sum to NaN.
	const float values[6] = { x0, y0, x1, y1, p_rect.size.x, p_rect.size.y };
	bool in_range = true;
	for (float v : values) {
		if (Math::is_nan(v)) {
			return Rect2();
		}
		in_range = in_range && v >= -limit && v <= limit;
	}
	if (in_range) {
		return p_rect;
	}
	// Only the target's pixels can be drawn or copied: the rest goes.
	const float w = p_target_size.x + 1, h = p_target_size.y + 1;
	// On an 800 wide target, a span from -1e9 to 1e9 becomes -1 to 801.
	const float cx0 = CLAMP(x0, -1.0f, w), cx1 = CLAMP(x1, -1.0f, w);
	const float cy0 = CLAMP(y0, -1.0f, h), cy1 = CLAMP(y1, -1.0f, h);
	return Rect2(cx0, cy0, MAX(cx1 - cx0, 0.0f), MAX(cy1 - cy0, 0.0f));
}

CanvasScissorBox RasterizerCanvasCommon::scissor_box(const Rect2 &p_rect, const Size2 &p_target_size, bool p_target_vflip) {
	const Rect2 r = safe_rect(p_rect, p_target_size);
	CanvasScissorBox box;
	box.x = int(r.position.x);
	// Unflipped, the box starts at the rect's lower edge: height 600, y 100 and size 50 give 450.
	box.y = p_target_vflip ? int(r.position.y) : int(p_target_size.y - (r.position.y + r.size.y));
	// safe_rect returns in-range rects unchanged, negative sizes included, so these are raised to
	// zero here.
	box.width = MAX(int(r.size.x), 0);
	box.height = MAX(int(r.size.y), 0);
	return box;
}
