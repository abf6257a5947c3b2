/*
 * Walks the points once and appends triangles to the output arrays, with the strip's two newest
 * vertex indices linking one call to the next. build() measures the line where something depends
 * on distance, draws the begin cap and opens the strip, then adds a quad and a joint per inner
 * point, and last the final quad and end cap. A failed push sets a flag that stops further output,
 * and build() then empties the arrays.
 */
#include "scene/2d/line_builder.h"

#include "core/math/math_funcs.h"
#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"

// The normal of a unit direction: the upper edge lies on its side.
static inline Vector2 _normal(const Vector2 &p_dir) {
	return Vector2(p_dir.y, -p_dir.x);
}

static inline float _cross(const Vector2 &p_a, const Vector2 &p_b) {
	return p_a.x * p_b.y - p_a.y * p_b.x;
}

// The point at fractions (a, b) of an area.
static inline Vector2 _area_point(const Rect2 &p_area, float p_a, float p_b) {
	const float x = p_area.position.x;
	const float y = p_area.position.y;
	return Vector2(x + ((x + p_area.size.x) - x) * p_a, y + ((y + p_area.size.y) - y) * p_b);
}

// Whether segments a-b and c-d cross (parallel ones never do); the crossing in r_point.
static bool _segments_cross(const Vector2 &a, const Vector2 &b, const Vector2 &c, const Vector2 &d, Vector2 &r_point) {
	const Vector2 ab = b - a;
	const Vector2 cd = d - c;
	const float div = cd.y * ab.x - cd.x * ab.y;
	// The divisor is the cross product of the two segments, so it shrinks with their lengths as
	// well as with the angle between them; near zero the division is skipped.
	if (Math::abs(div) > 0.001f) {
		const float ua = (cd.x * (a.y - c.y) - cd.y * (a.x - c.x)) / div;
		const float ub = (ab.x * (a.y - c.y) - ab.y * (a.x - c.x)) / div;
		// Both fractions must lie on their segments, ends included, so edges that just touch count
		// as crossing.
		if (ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f) {
			r_point = a + ab * ua;
			return true;
		}
	}
	return false;
}

void LineBuilder::_clear_arrays() {
	vertices.resize(0);
	colors.resize(0);
	indices.resize(0);
	uvs.resize(0);
}

// Gives a signed step and a fractional step count, which the callers' loops round up. Precision 8
// with a sweep of -pi/2 gives a step of -pi/8 and 4 steps.
void LineBuilder::_arc_steps(float p_sweep, float &r_step, float &r_steps) const {
	r_step = float(3.141592653589793 / double(float(arc_precision)));
	r_steps = Math::abs(p_sweep) / r_step;
	if (p_sweep < 0) {
		r_step = -r_step;
	}
}

float LineBuilder::_width_factor(float p_offset) const {
	return width_curve ? width_curve->interpolate_baked(p_offset) : 1.0f;
}

// Appends to the outputs, so they must be empty on entry. Fewer than two points give empty arrays;
// a tile_aspect of 0 or less is reported and nothing is built.
void LineBuilder::build() {
	if (points.size() < 2) {
		_clear_arrays();
		return;
	}
	ERR_FAIL_COND(tile_aspect <= 0.f);
	refused = false;
	arc_precision = round_precision;
	const bool rounded = joint_mode == Line2D::LINE_JOINT_ROUND || begin_cap_mode == Line2D::LINE_CAP_ROUND || end_cap_mode == Line2D::LINE_CAP_ROUND;
	if (rounded && round_precision > MAX_ROUND_PRECISION) {
		ERR_PRINT("A line's round precision of " + itos(round_precision) + " is drawn with " + itos(MAX_ROUND_PRECISION) + " arc steps per half turn.");
		arc_precision = MAX_ROUND_PRECISION;
	}

	const float hw = width * 0.5f;
	const float hw_sq = hw * hw;
	const float sharp_limit_sq = sharp_limit * sharp_limit;
	const int count = points.size();
	const bool tile = texture_mode == Line2D::LINE_TEXTURE_TILE;
	const bool stretch = texture_mode == Line2D::LINE_TEXTURE_STRETCH;

	Vector2 pos0 = points[0];
	Vector2 f0 = (points[1] - pos0).normalized();
	Vector2 n0 = _normal(f0);
	per_vertex_colors = gradient != nullptr;

	// The length is summed only when a colour, width or texture coordinate depends on it, and
	// includes the half-width a box or round cap adds. Two segments of 100 at width 10 with one
	// such cap give 205.
	const bool distance_needed = gradient || width_curve || tile || stretch;
	float total = 0;
	if (distance_needed) {
		for (int i = 1; i < count; i++) {
			total += (points[i] - points[i - 1]).length();
		}
		if (begin_cap_mode == Line2D::LINE_CAP_BOX || begin_cap_mode == Line2D::LINE_CAP_ROUND) {
			total += width * _width_factor(0) * 0.5f;
		}
		if (end_cap_mode == Line2D::LINE_CAP_BOX || end_cap_mode == Line2D::LINE_CAP_ROUND) {
			total += width * _width_factor(1) * 0.5f;
		}
	}
	// The horizontal texture coordinate of a strip end at distance p_d.
	auto u_at = [&](float p_d) {
		// A tile is width * tile_aspect long: at width 10 and aspect 2 it covers 20 units, so
		// distance 50 gives 2.5.
		return tile ? p_d / (width * tile_aspect) : stretch ? p_d / total : 0.0f;
	};

	// Without a gradient the start colour is never stored.
	Color color0(0, 0, 0, 1);
	if (gradient) {
		color0 = gradient->get_color(0);
	} else {
		_stored(colors.push_back(default_color));
	}
	Color color1 = color0;

	float wf = _width_factor(0);
	Vector2 up0 = pos0 + n0 * hw * wf;
	Vector2 down0 = pos0 - n0 * hw * wf;
	float d = 0;
	float u0 = 0;

	if (begin_cap_mode == Line2D::LINE_CAP_BOX) {
		// The strip starts half a width behind the first point, at distance 0, so the point itself
		// lies at distance hw * wf.
		up0 -= f0 * hw * wf;
		down0 -= f0 * hw * wf;
		d = hw * wf;
	} else if (begin_cap_mode == Line2D::LINE_CAP_ROUND) {
		u0 = tile ? wf * 0.5f / tile_aspect : stretch ? wf * width / total : 0.0f;
		// From the upper edge, minus half a turn passes behind the first point; the end cap uses
		// plus half a turn to pass ahead of the last.
		new_arc(pos0, up0 - pos0, -3.1415927f, color0, Rect2(0, 0, 2 * u0, 1));
		d = hw * wf;
	}
	_strip_start(up0, down0, color0, u0);

	for (int i = 1; i < count - 1 && !refused; i++) {
		const Vector2 pos1 = points[i];
		const Vector2 pos2 = points[i + 1];
		const Vector2 f1 = (pos2 - pos1).normalized();
		const Vector2 n1 = _normal(f1);
		// Names the inner side of the turn. A straight continuation gives a dot product of 0 and
		// counts as LOWER.
		const Orientation orientation = n0.dot(f1) > 0 ? UPPER : LOWER;
		if (distance_needed) {
			d += (pos1 - pos0).length();
		}
		if (gradient) {
			color1 = gradient->get_color_at_offset(d / total);
		}
		if (width_curve) {
			wf = _width_factor(d / total);
		}
		const float side = orientation == UPPER ? 1.0f : -1.0f;
		const Vector2 in0 = n0 * side * hw * wf;
		const Vector2 in1 = n1 * side * hw * wf;

		Vector2 inner;
		// Intersects the two inner edges. For (0,0), (100,0), (100,100) at width 10 the turn is
		// LOWER, the edges meet at (95,5), and mirroring that through the middle point gives the
		// outer corner (105,-5).
		const bool crossing = _segments_cross(pos0 + in0, pos1 + in0, pos1 + in1, pos2 + in1, inner);
		if (!crossing) {
			inner = pos1 + in0;
		}
		const Vector2 outer = crossing ? pos1 * 2 - inner : pos1 - in0;
		const Vector2 upper_corner = orientation == UPPER ? inner : outer;
		const Vector2 lower_corner = orientation == UPPER ? outer : inner;

		Line2D::LineJointMode joint = joint_mode;
		// Compares squares to avoid a root. In that example the outer corner's squared distance 50
		// over 25 gives 2, within the default limit's 4, so the joint stays sharp. Without a
		// crossing there is no shared corner to extend, so sharp becomes bevel.
		if (joint == Line2D::LINE_JOINT_SHARP && (!crossing || (outer - pos1).length_squared() / (hw_sq * wf * wf) > sharp_limit_sq)) {
			joint = Line2D::LINE_JOINT_BEVEL;
		}

		Vector2 up1 = upper_corner;
		Vector2 down1 = lower_corner;
		// The incoming quad keeps the shared inner corner but ends its outer edge square to the
		// segment, at (100,-5) in the example, leaving the wedge that the bevel or arc fills.
		if (crossing && joint != Line2D::LINE_JOINT_SHARP) {
			if (orientation == UPPER) {
				down1 = pos1 - n0 * hw * wf;
			} else {
				up1 = pos1 + n0 * hw * wf;
			}
		}
		const float u1 = u_at(d);
		strip_add_quad(up1, down1, color1, u1);

		// The corners above needed the old normal. The next segment and the end cap read these
		// values, so they must advance before a sharp joint's continue.
		n0 = n1;
		f0 = f1;
		pos0 = pos1;
		if (joint == Line2D::LINE_JOINT_SHARP) {
			continue;
		}
		if (crossing) {
			if (orientation == UPPER) {
				down0 = pos1 - n1 * hw * wf;
			} else {
				up0 = pos1 + n1 * hw * wf;
			}
		} else {
			up0 = pos1 + n1 * hw * wf;
			down0 = pos1 - n1 * hw * wf;
		}
		const Vector2 cbegin = orientation == UPPER ? down1 : up1;
		const Vector2 cend = orientation == UPPER ? down0 : up0;
		if (joint == Line2D::LINE_JOINT_BEVEL) {
			strip_add_tri(cend, orientation);
		} else if (joint == Line2D::LINE_JOINT_ROUND) {
			const Vector2 vb = cbegin - pos1;
			const Vector2 ve = cend - pos1;
			// The signed angle makes the arc turn the right way on either side: from (0,-5) to
			// (5,0) it is +pi/2.
			_strip_add_joint_arc(pos1, Math::atan2(_cross(vb, ve), vb.dot(ve)), orientation);
		}
		// Without a shared inner corner the next segment needs its own two starting vertices.
		if (!crossing) {
			_strip_start(up0, down0, color1, u1);
		}
	}

	const Vector2 pos1 = points[count - 1];
	if (distance_needed) {
		d += (pos1 - pos0).length();
	}
	// The last strip end takes the last point's colour, whatever its offset.
	if (gradient) {
		color1 = gradient->get_color(gradient->get_points_count() - 1);
	}
	wf = _width_factor(1);
	Vector2 up1 = pos1 + n0 * hw * wf;
	Vector2 down1 = pos1 - n0 * hw * wf;
	if (end_cap_mode == Line2D::LINE_CAP_BOX) {
		up1 += f0 * hw * wf;
		down1 += f0 * hw * wf;
	}
	const float u1 = u_at(d);
	strip_add_quad(up1, down1, color1, u1);
	if (end_cap_mode == Line2D::LINE_CAP_ROUND) {
		const float e = tile ? wf / tile_aspect : stretch ? wf * width / total : 0.0f;
		const Color cap_color = gradient ? gradient->get_color(gradient->get_points_count() - 1) : Color(0, 0, 0, 1);
		// The area is centred on u1 and this sweep covers its right half, so a stretched texture
		// reaches 1 at the cap's tip.
		new_arc(pos1, up1 - pos1, 3.1415927f, cap_color, Rect2(u1 - 0.5f * e, 0, e, 1));
	}
	if (refused) {
		_clear_arrays(); // a part of a line is no line
	}
}

bool LineBuilder::_stored(bool p_push_failed) {
	refused = refused || p_push_failed;
	return !refused;
}

void LineBuilder::_strip_start(const Vector2 &p_upper, const Vector2 &p_lower, const Color &p_color, float p_u) {
	const int k = vertices.size();
	if (!_add_vertex(p_upper, p_color, Vector2(p_u, 0)) || !_add_vertex(p_lower, p_color, Vector2(p_u, 1))) {
		return;
	}
	strip_end[UPPER] = k;
	strip_end[LOWER] = k + 1;
}

void LineBuilder::strip_add_quad(const Vector2 &p_upper, const Vector2 &p_lower, const Color &p_color, float p_u) {
	const int k = vertices.size();
	if (!_add_vertex(p_upper, p_color, Vector2(p_u, 0)) || !_add_vertex(p_lower, p_color, Vector2(p_u, 1))) {
		return;
	}
	const int quad[6] = { strip_end[UPPER], k + 1, strip_end[LOWER], strip_end[UPPER], k, k + 1 };
	if (!_add_indices(quad, 6)) {
		return;
	}
	strip_end[UPPER] = k;
	strip_end[LOWER] = k + 1;
}

void LineBuilder::strip_add_tri(const Vector2 &p_point, Orientation p_orientation) {
	if (refused) {
		return; // the strip's ends may name vertices never stored
	}
	const int k = vertices.size();
	const int outer = 1 - p_orientation;
	// A joint has one colour and one u: the new vertex copies the last stored colour and the outer
	// end's coordinate.
	const Color color = per_vertex_colors ? colors[colors.size() - 1] : Color();
	const Vector2 uv = _textured() ? uvs[strip_end[outer]] : Vector2();
	if (!_add_vertex(p_point, color, uv)) {
		return;
	}
	const int tri[3] = { strip_end[outer], k, strip_end[p_orientation] };
	if (!_add_indices(tri, 3)) {
		return;
	}
	strip_end[outer] = k;
}

void LineBuilder::_strip_add_joint_arc(const Vector2 &p_center, float p_sweep, Orientation p_orientation) {
	if (refused) {
		return; // the strip's ends may name vertices never stored
	}
	// Radius and start angle come from the strip's outer vertex, so the incoming quad must already
	// be added.
	const Vector2 rim = vertices[strip_end[1 - p_orientation]] - p_center;
	const float radius = rim.length();
	float t = Math::atan2(rim.y, rim.x);
	const float end = t + p_sweep;
	float step, steps;
	_arc_steps(p_sweep, step, steps);
	for (int k = 0; float(k) < steps && !refused; k++) {
		strip_add_tri(p_center + Vector2(Math::cos(t), Math::sin(t)) * radius, p_orientation);
		t += step;
	}
	// The end angle is placed on its own, so rounding in the summed steps cannot shift the point
	// where the next quad begins.
	strip_add_tri(p_center + Vector2(Math::cos(end), Math::sin(end)) * radius, p_orientation);
}

void LineBuilder::new_arc(const Vector2 &p_center, const Vector2 &p_rim_start, float p_sweep, const Color &p_color, const Rect2 &p_uv_area) {
	if (refused) {
		return;
	}
	const float radius = p_rim_start.length();
	float step, steps;
	_arc_steps(p_sweep, step, steps);
	float t = Math::atan2(p_rim_start.y, p_rim_start.x);
	const float end = t + p_sweep;
	float tt = -1.5707964f; // the texture circle starts at its top middle

	const int k0 = vertices.size();
	auto add = [&](const Vector2 &p_pos, const Vector2 &p_uv) {
		_add_vertex(p_pos, p_color, p_uv);
	};
	add(p_center, _area_point(p_uv_area, 0.5f, 0.5f));
	int k = 0;
	for (; float(k) < steps; k++) {
		add(p_center + Vector2(Math::cos(t), Math::sin(t)) * radius, _area_point(p_uv_area, 0.5f * (Math::cos(tt) + 1), 0.5f * (Math::sin(tt) + 1)));
		tt += step;
		t += step;
	}
	const float tt_end = -1.5707964f + p_sweep;
	add(p_center + Vector2(Math::cos(end), Math::sin(end)) * radius, _area_point(p_uv_area, 0.5f * (Math::cos(tt_end) + 1), 0.5f * (Math::sin(tt_end) + 1)));
	// The k stepped rim vertices and the end one make k triangles around the centre: a half turn
	// at precision 8 gives 10 vertices and 8 triangles.
	for (int i = 0; i < k && !refused; i++) {
		const int tri[3] = { k0, k0 + i + 1, k0 + i + 2 };
		_add_indices(tri, 3);
	}
}

bool LineBuilder::_add_indices(const int *p_indices, int p_count) {
	for (int i = 0; i < p_count; i++) {
		if (!_stored(indices.push_back(p_indices[i]))) {
			return false;
		}
	}
	return true;
}

bool LineBuilder::_add_vertex(const Vector2 &p_pos, const Color &p_color, const Vector2 &p_uv) {
	if (refused) {
		return false;
	}
	return _stored(vertices.push_back(p_pos)) && (!per_vertex_colors || _stored(colors.push_back(p_color))) && (!_textured() || _stored(uvs.push_back(p_uv)));
}
