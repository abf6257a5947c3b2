// The flat style box's drawing: everything one draw call makes goes into
// one indexed triangle list of rings (bands between an outer and an inner
// rounded rectangle), later rings covering earlier ones.

#include "scene/resources/style_box.h"

#include "servers/redoru_rezize.h"

#include <climits>
#include <cmath>

namespace {

int clamp_int(int64_t p_value) {
	return int(CLAMP(p_value, int64_t(INT_MIN), int64_t(INT_MAX)));
}

// The arrays one draw call fills, sized once for all its rings and
// written through cursors; all three vertex arrays advance together.
struct RingMesh {
	Vector<Point2> verts;
	Vector<int> indices;
	Vector<Color> colors;
	Point2 *vert_at = nullptr;
	Color *color_at = nullptr;
	int *index_at = nullptr;
	int vert_count = 0;

	void reserve(int p_verts, int p_indices) {
		verts.resize(p_verts);
		colors.resize(p_verts);
		indices.resize(p_indices);
		vert_at = verts.ptrw();
		color_at = colors.ptrw();
		index_at = indices.ptrw();
	}
	void add_vertex(const Point2 &p_point, const Color &p_color) {
		*vert_at++ = p_point;
		*color_at++ = p_color;
		vert_count++;
	}
	void add_triangle(int p_a, int p_b, int p_c) {
		index_at[0] = p_a;
		index_at[1] = p_b;
		index_at[2] = p_c;
		index_at += 3;
	}
};

// Vertices and indices of one ring of p_detail steps per corner.
int ring_vertex_count(int p_detail) {
	return 8 * (p_detail + 1);
}

int ring_index_count(int p_detail, bool p_fill) {
	const int n = ring_vertex_count(p_detail);
	return 3 * n + (p_fill ? 6 * ((n / 2 + 1) / 2) : 0);
}

const int MAX_CORNER_DETAIL = 20;

// The unit directions of the corner steps for every detail, worked out once
// in double precision exactly as each ring would: corner c, step d of
// detail k is at (c * pi / 2) + (d / k) * pi / 2 + pi.
struct CornerDirections {
	Vector2 dirs[MAX_CORNER_DETAIL + 1][4 * (MAX_CORNER_DETAIL + 1)];

	CornerDirections() {
		for (int detail = 1; detail <= MAX_CORNER_DETAIL; detail++) {
			for (int corner = 0; corner < 4; corner++) {
				for (int d = 0; d <= detail; d++) {
					const double angle = corner * Math_PI / 2.0 + (double(d) / detail) * Math_PI / 2.0 + Math_PI;
					dirs[detail][corner * (detail + 1) + d] = Vector2(float(std::cos(angle)), float(std::sin(angle)));
				}
			}
		}
	}
};

const Vector2 *corner_directions(int p_detail) {
	static const CornerDirections table;
	return table.dirs[p_detail];
}

// The radii of rectangle p_q derived from those of the reference p_ref: a
// side inset by k takes k off the corners it touches (never below 0), and a
// side that lies outside adds to them.
void derived_radii(const Rect2 &p_ref, const Rect2 &p_q, const int p_radius[4], int r_radius[4]) {
	const int l = style_box_trunc(p_q.position.x - p_ref.position.x);
	const int t = style_box_trunc(p_q.position.y - p_ref.position.y);
	const int rw = style_box_trunc((p_ref.size.width - p_q.size.width) - l);
	const int b = style_box_trunc((p_ref.size.height - p_q.size.height) - t);
	const int inset[4] = { MIN(l, t), MIN(t, rw), MIN(rw, b), MIN(l, b) }; // by Corner
	for (int c = 0; c < 4; c++) {
		r_radius[c] = clamp_int(MAX(int64_t(0), int64_t(p_radius[c]) - inset[c]));
	}
}

void arc_centres(const Rect2 &p_q, const int p_radius[4], Point2 r_centre[4]) {
	const Point2 &pos = p_q.position;
	const Size2 &size = p_q.size;
	r_centre[CORNER_TOP_LEFT] = Point2(pos.x + p_radius[CORNER_TOP_LEFT], pos.y + p_radius[CORNER_TOP_LEFT]);
	r_centre[CORNER_TOP_RIGHT] = Point2(pos.x + size.width - p_radius[CORNER_TOP_RIGHT], pos.y + p_radius[CORNER_TOP_RIGHT]);
	r_centre[CORNER_BOTTOM_RIGHT] = Point2(pos.x + size.width - p_radius[CORNER_BOTTOM_RIGHT], pos.y + size.height - p_radius[CORNER_BOTTOM_RIGHT]);
	r_centre[CORNER_BOTTOM_LEFT] = Point2(pos.x + p_radius[CORNER_BOTTOM_LEFT], pos.y + size.height - p_radius[CORNER_BOTTOM_LEFT]);
}

// One ring to draw: the band between an outer and an inner rounded
// rectangle whose radii derive from the reference's, coloured from the
// inner to the outer edge; with fill, the inside too.
struct RingShape {
	Rect2 ref;
	Rect2 outer;
	Rect2 inner;
	Color inner_color;
	Color outer_color;
	bool fill;
};

// One ring: 8 (detail + 1) vertices, inner ones at even positions, running
// clockwise (y down) from the left end of the top-left arc; the band's
// triangles, and with fill the inside through the inner vertices.
void draw_ring(RingMesh &r_mesh, const int p_radius[4], const RingShape &p_ring, int p_detail) {
	const int base = r_mesh.vert_count;
	int outer_r[4], inner_r[4];
	derived_radii(p_ring.ref, p_ring.outer, p_radius, outer_r);
	derived_radii(p_ring.ref, p_ring.inner, p_radius, inner_r);
	Point2 outer_c[4], inner_c[4];
	arc_centres(p_ring.outer, outer_r, outer_c);
	arc_centres(p_ring.inner, inner_r, inner_c);

	const Vector2 *dirs = corner_directions(p_detail);
	for (int corner = 0; corner < 4; corner++) {
		for (int d = 0; d <= p_detail; d++) {
			const Vector2 &dir = dirs[corner * (p_detail + 1) + d];
			r_mesh.add_vertex(inner_c[corner] + dir * float(inner_r[corner]), p_ring.inner_color);
			r_mesh.add_vertex(outer_c[corner] + dir * float(outer_r[corner]), p_ring.outer_color);
		}
	}

	// The band: each vertex with the next two round the ring.
	const int n = ring_vertex_count(p_detail);
	for (int i = 0; i < n; i++) {
		const int next = i + 1 < n ? i + 1 : i + 1 - n;
		const int after = i + 2 < n ? i + 2 : i + 2 - n;
		r_mesh.add_triangle(base + i, base + after, base + next);
	}
	if (!p_ring.fill) {
		return;
	}
	for (int k = 0; k < n / 2; k += 2) {
		r_mesh.add_triangle(base + k, base + n - 4 - k, base + k + 2);
		r_mesh.add_triangle(base + k, base + n - 2 - k, base + n - 4 - k);
	}
}

// Keeps a pair of widths (borders, or radii along one side) within the
// space z: a pair that does not fit is scaled down by z / (a + b), then
// each value is held at or below its current value and its own limit.
void fit_pair(int p_a, int p_b, int p_z, int &r_a, int &r_b, int p_limit_a, int p_limit_b) {
	int a = p_a, b = p_b;
	const float sum = float(int64_t(p_a) + p_b);
	if (sum > float(p_z)) {
		const float f = float(p_z) / sum;
		a = style_box_trunc(p_a * f);
		b = style_box_trunc(p_b * f);
	}
	r_a = MIN(MIN(a, r_a), p_limit_a);
	r_b = MIN(MIN(b, r_b), p_limit_b);
}

Rect2 shrink(const Rect2 &p_rect, const int p_by[4]) {
	return Rect2(p_rect.position.x + p_by[MARGIN_LEFT], p_rect.position.y + p_by[MARGIN_TOP],
			p_rect.size.width - p_by[MARGIN_LEFT] - p_by[MARGIN_RIGHT], p_rect.size.height - p_by[MARGIN_TOP] - p_by[MARGIN_BOTTOM]);
}

} // namespace

Rect2 StyleBoxFlat::get_draw_rect(const Rect2 &p_rect) const {
	const Rect2 e = p_rect.grow_individual(expand_margin[MARGIN_LEFT], expand_margin[MARGIN_TOP], expand_margin[MARGIN_RIGHT], expand_margin[MARGIN_BOTTOM]);
	if (shadow_size <= 0) {
		return e;
	}
	const float s = shadow_size;
	const Rect2 shadow(e.position.x - s + shadow_offset.x, e.position.y - s + shadow_offset.y, e.size.width + 2 * s, e.size.height + 2 * s);
	return e.merge(shadow);
}

void StyleBoxFlat::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	const bool has_border = border_width[0] > 0 || border_width[1] > 0 || border_width[2] > 0 || border_width[3] > 0;
	const bool has_shadow = shadow_size > 0;
	if (!has_border && !draw_center && !has_shadow) {
		return;
	}
	const Rect2 style_rect = p_rect.grow_individual(expand_margin[MARGIN_LEFT], expand_margin[MARGIN_TOP], expand_margin[MARGIN_RIGHT], expand_margin[MARGIN_BOTTOM]);
	if (std::fabs(style_rect.size.width) < 0.00001f || std::fabs(style_rect.size.height) < 0.00001f) {
		return;
	}
	RedoruRezize *rs = RedoruRezize::get_singleton();
	for (const DrawnMesh &kept : drawn_meshes) {
		if (kept.made && kept.generation == look_generation && kept.rect == p_rect) {
			rs->canvas_item_add_triangle_array(p_canvas_item, kept.indices, kept.verts, kept.colors, kept.uvs,
					Vector<int>(), Vector<float>(), RID(), -1, RID(), false, false);
			return;
		}
	}
	const bool rounded = corner_radius[0] > 0 || corner_radius[1] > 0 || corner_radius[2] > 0 || corner_radius[3] > 0;
	const bool aa = rounded && anti_aliased; // square boxes are never anti-aliased
	const bool blend = has_border && blend_border;
	const float aa_grow = (aa_size + 1) * 0.5f;
	const int aa_grow_px = int(aa_grow);

	Color border_clear = border_color;
	border_clear.a = 0;
	const Color blend_color = draw_center ? bg_color : border_clear;
	const Color border_inner_color = blend ? blend_color : border_color;

	const int w = style_rect.size.width > 0 ? style_box_trunc(style_rect.size.width) : 0;
	const int h = style_rect.size.height > 0 ? style_box_trunc(style_rect.size.height) : 0;

	// Borders and radii adapted so that they fit the box.
	int border[4] = { border_width[0], border_width[1], border_width[2], border_width[3] };
	fit_pair(border_width[MARGIN_TOP], border_width[MARGIN_BOTTOM], h, border[MARGIN_TOP], border[MARGIN_BOTTOM], h, h);
	fit_pair(border_width[MARGIN_LEFT], border_width[MARGIN_RIGHT], w, border[MARGIN_LEFT], border[MARGIN_RIGHT], w, w);
	int radius[4] = { INT_MAX, INT_MAX, INT_MAX, INT_MAX };
	const int *raw = corner_radius;
	const int room_h_bottom = clamp_int(int64_t(h) - border[MARGIN_BOTTOM]), room_h_top = clamp_int(int64_t(h) - border[MARGIN_TOP]);
	const int room_w_right = clamp_int(int64_t(w) - border[MARGIN_RIGHT]), room_w_left = clamp_int(int64_t(w) - border[MARGIN_LEFT]);
	fit_pair(raw[CORNER_TOP_RIGHT], raw[CORNER_BOTTOM_RIGHT], h, radius[CORNER_TOP_RIGHT], radius[CORNER_BOTTOM_RIGHT], room_h_bottom, room_h_top);
	fit_pair(raw[CORNER_TOP_LEFT], raw[CORNER_BOTTOM_LEFT], h, radius[CORNER_TOP_LEFT], radius[CORNER_BOTTOM_LEFT], room_h_bottom, room_h_top);
	fit_pair(raw[CORNER_TOP_LEFT], raw[CORNER_TOP_RIGHT], w, radius[CORNER_TOP_LEFT], radius[CORNER_TOP_RIGHT], room_w_right, room_w_left);
	fit_pair(raw[CORNER_BOTTOM_LEFT], raw[CORNER_BOTTOM_RIGHT], w, radius[CORNER_BOTTOM_LEFT], radius[CORNER_BOTTOM_RIGHT], room_w_right, room_w_left);

	const Rect2 infill = shrink(style_rect, border);
	Rect2 border_rect = style_rect;
	if (aa) {
		// The border's outer edge moves in to make room for its fringe.
		const float in[4] = {
			border_width[MARGIN_LEFT] > 0 ? aa_grow : 0.0f,
			border_width[MARGIN_TOP] > 0 ? aa_grow : 0.0f,
			border_width[MARGIN_RIGHT] > 0 ? aa_grow : 0.0f,
			border_width[MARGIN_BOTTOM] > 0 ? aa_grow : 0.0f,
		};
		border_rect = border_rect.grow_individual(-in[MARGIN_LEFT], -in[MARGIN_TOP], -in[MARGIN_RIGHT], -in[MARGIN_BOTTOM]);
	}

	RingShape rings[7]; // shadow and its fill, border, centre and four fringes at most
	int ring_count = 0;
	auto add_ring = [&](const Rect2 &p_ref, const Rect2 &p_outer, const Rect2 &p_inner, const Color &p_inner_color, const Color &p_outer_color, bool p_fill) {
		rings[ring_count++] = { p_ref, p_outer, p_inner, p_inner_color, p_outer_color, p_fill };
	};
	if (has_shadow) {
		const float s = shadow_size;
		const Rect2 shadow_inner(style_rect.position + shadow_offset, style_rect.size);
		const Rect2 shadow_outer(style_rect.position.x - s + shadow_offset.x, style_rect.position.y - s + shadow_offset.y, style_rect.size.width + 2 * s, style_rect.size.height + 2 * s);
		Color shadow_clear = shadow_color;
		shadow_clear.a = 0;
		add_ring(shadow_inner, shadow_outer, shadow_inner, shadow_color, shadow_clear, false);
		if (draw_center) {
			add_ring(shadow_inner, shadow_inner, shadow_inner, shadow_color, shadow_color, true);
		}
	}
	if (has_border) {
		add_ring(border_rect, border_rect, infill, border_inner_color, border_color, false);
	}
	if (draw_center && (!has_border || blend || !aa)) {
		add_ring(border_rect, infill, infill, bg_color, bg_color, true);
	}
	if (aa) {
		int border_fringe[4], fill_fringe[4];
		for (int side = 0; side < 4; side++) {
			const bool bordered = has_border && border_width[side] > 0;
			border_fringe[side] = bordered ? aa_grow_px : 0;
			fill_fringe[side] = bordered ? 0 : aa_grow_px;
		}
		const Rect2 infill_inner = shrink(infill, border_fringe);
		const Rect2 infill_grown = infill.grow_individual(fill_fringe[MARGIN_LEFT], fill_fringe[MARGIN_TOP], fill_fringe[MARGIN_RIGHT], fill_fringe[MARGIN_BOTTOM]);
		Color bg_clear = bg_color;
		bg_clear.a = 0;
		if (draw_center && !blend && has_border) {
			add_ring(border_rect, infill_inner, infill_inner, bg_color, bg_color, true);
		}
		if (draw_center && !blend) {
			add_ring(style_rect, infill_grown, infill, bg_color, bg_clear, false);
		}
		if (has_border && !blend) {
			add_ring(border_rect, infill, infill_inner, blend_color, border_color, false);
		}
		if (has_border) {
			add_ring(border_rect, style_rect, border_rect, border_color, border_clear, false);
		}
	}

	// Square corners take two steps each, both in the corner point.
	const bool square = !radius[0] && !radius[1] && !radius[2] && !radius[3];
	const int detail = square ? 1 : corner_detail;
	int vertex_total = 0;
	int index_total = 0;
	for (int i = 0; i < ring_count; i++) {
		vertex_total += ring_vertex_count(detail);
		index_total += ring_index_count(detail, rings[i].fill);
	}
	RingMesh mesh;
	mesh.reserve(vertex_total, index_total);
	for (int i = 0; i < ring_count; i++) {
		draw_ring(mesh, radius, rings[i], detail);
	}

	const Rect2 uv_rect = aa ? style_rect.grow(aa_grow) : style_rect;
	Vector<Point2> uvs;
	uvs.resize(mesh.verts.size());
	Point2 *uv = uvs.ptrw();
	const Point2 *verts = mesh.verts.ptr();
	for (int i = 0; i < mesh.verts.size(); i++) {
		const Point2 &v = verts[i];
		uv[i] = Point2((v.x - uv_rect.position.x) / uv_rect.size.width, (v.y - uv_rect.position.y) / uv_rect.size.height);
	}
	rs->canvas_item_add_triangle_array(p_canvas_item, mesh.indices, mesh.verts, mesh.colors, uvs,
			Vector<int>(), Vector<float>(), RID(), -1, RID(), false, false);
	DrawnMesh &kept = drawn_meshes[drawn_next];
	drawn_next = (drawn_next + 1) % DRAWN_MESHES;
	kept.made = true;
	kept.generation = look_generation;
	kept.rect = p_rect;
	kept.indices = mesh.indices;
	kept.verts = mesh.verts;
	kept.colors = mesh.colors;
	kept.uvs = uvs;
}
