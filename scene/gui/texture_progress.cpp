#include "scene/gui/texture_progress.h"

#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

#include <cmath>

namespace {

bool progress_is_edge_mode(int p_mode) {
	return p_mode >= TextureProgress::FILL_LEFT_TO_RIGHT && p_mode <= TextureProgress::FILL_BOTTOM_TO_TOP;
}

bool progress_is_radial_mode(int p_mode) {
	return p_mode == TextureProgress::FILL_CLOCKWISE || p_mode == TextureProgress::FILL_COUNTER_CLOCKWISE || p_mode == TextureProgress::FILL_CLOCKWISE_AND_COUNTER_CLOCKWISE;
}

// The fill values (in turns, 0 straight up, clockwise) of the unit
// square's corners over two turns either side of 0: a sweep's polygon
// bends at those it passes.
const float PROGRESS_CORNERS[12] = { -0.875f, -0.625f, -0.375f, -0.125f, 0.125f, 0.375f, 0.625f, 0.875f, 1.125f, 1.375f, 1.625f, 1.875f };

} // namespace

TextureProgress::TextureProgress() {
	set_mouse_filter(MOUSE_FILTER_PASS);
}

Size2 TextureProgress::get_minimum_size() const {
	if (nine_patch_stretch) {
		// Any ints a script or a file gives: two of them may add up past
		// what an int holds, so the sums are taken in 64 bits.
		return Size2(float(int64_t(stretch_margin[MARGIN_LEFT]) + stretch_margin[MARGIN_RIGHT]), float(int64_t(stretch_margin[MARGIN_TOP]) + stretch_margin[MARGIN_BOTTOM]));
	}
	for (const Ref<Texture> *t : { &under, &over, &progress }) {
		if (t->is_valid()) {
			return (*t)->get_size();
		}
	}
	return Size2(1, 1);
}

Vector2 TextureProgress::get_relative_center() const {
	if (progress.is_null()) {
		return Vector2();
	}
	const int w = progress->get_width();
	const int h = progress->get_height();
	const Vector2 middle = progress->get_size() * 0.5f + radial_center_offset;
	// A texture without width or height has no place for the centre but its middle.
	Vector2 c(w > 0 ? middle.x / w : 0.5f, h > 0 ? middle.y / h : 0.5f);
	c.x = CLAMP(c.x, 0.0f, 1.0f);
	c.y = CLAMP(c.y, 0.0f, 1.0f);
	return c;
}

// The point of the unit square's border that a fill value points at,
// seen from the relative centre; each half-axis is stretched so that the
// corner values land on the corners wherever the centre is.
Point2 TextureProgress::_fill_value_to_uv(float p_value) const {
	float v = p_value;
	if (v < 0) {
		v += 1;
	}
	if (v > 1) {
		v -= 1;
	}
	const Vector2 c = get_relative_center();
	const float angle = float(double(v) * Math_TAU - Math_PI / 2);
	Vector2 d(std::cos(angle), std::sin(angle));
	float t = 1;
	auto nearer = [&t](float p_k) {
		if (p_k >= 0 && p_k < t) {
			t = p_k;
		}
	};
	// The near border of each axis, then the far one: left, right, top, bottom.
	for (int axis = 0; axis < 2; axis++) {
		if (!(d[axis] > 0)) {
			const float q = c[axis];
			d[axis] = float(double(d[axis]) * 2 * q);
			nearer((0 - c[axis]) / d[axis]);
		}
		if (!(d[axis] < 0)) {
			const float q = 1 - c[axis];
			d[axis] = float(double(d[axis]) * 2 * q);
			nearer(q / d[axis]);
		}
	}
	return c + d * t;
}

void TextureProgress::_draw_radial(const Size2 &p_size, double p_ratio) {
	const float val = float(p_ratio * radial_fill_degrees / 360);
	if (val == 1) {
		draw_texture_rect_region(progress, Rect2(Point2(), p_size), Rect2(Point2(), progress->get_size()), tint_progress);
		return;
	}
	if (val == 0) {
		return;
	}
	float start = radial_initial_angle / 360;
	float end = 0;
	switch (fill_mode) {
		case FILL_CLOCKWISE:
			end = start + val;
			break;
		case FILL_COUNTER_CLOCKWISE:
			end = start - val;
			break;
		default: // both ways, centred on the initial angle
			start -= val * 0.5f;
			end = start + val;
			break;
	}
	float values[14];
	int count = 0;
	values[count++] = start;
	values[count++] = end;
	const float low = MIN(start, end);
	const float high = MAX(start, end);
	for (float corner : PROGRESS_CORNERS) {
		if (corner > low && corner < high) {
			values[count++] = corner;
		}
	}
	// At most six values: an insertion sort.
	for (int i = 1; i < count; i++) {
		const float v = values[i];
		int j = i;
		for (; j > 0 && values[j - 1] > v; j--) {
			values[j] = values[j - 1];
		}
		values[j] = v;
	}

	const Vector2 c = get_relative_center();
	Vector<Point2> uvs;
	Vector<Point2> points;
	uvs.push_back(c);
	points.push_back(Point2(c.x * p_size.x, c.y * p_size.y));
	for (int i = 0; i < count; i++) {
		const Point2 uv = _fill_value_to_uv(values[i]);
		if (uvs.find(uv) >= 0) {
			continue;
		}
		uvs.push_back(uv);
		points.push_back(Point2(uv.x * p_size.x, uv.y * p_size.y));
	}
	// A sweep too narrow to leave a triangle goes to the canvas all the
	// same, which reports that it has none and draws nothing this frame.
	Vector<Color> colors;
	colors.push_back(tint_progress);
	draw_polygon(points, colors, uvs, progress);
}

void TextureProgress::draw_nine_patch_stretched(const Ref<Texture> &p_texture, int p_mode, double p_ratio, const Color &p_modulate) {
	const Size2 tex = p_texture->get_size();
	Vector2 topleft(stretch_margin[MARGIN_LEFT], stretch_margin[MARGIN_TOP]);
	Vector2 bottomright(stretch_margin[MARGIN_RIGHT], stretch_margin[MARGIN_BOTTOM]);
	Rect2 source(Point2(), tex);
	Rect2 dest(Point2(), get_size());
	if (p_ratio < 1 && progress_is_edge_mode(p_mode)) {
		// Along the fill: x for the horizontal modes, y for the vertical.
		const int axis = (p_mode == FILL_LEFT_TO_RIGHT || p_mode == FILL_RIGHT_TO_LEFT) ? 0 : 1;
		const bool from_end = p_mode == FILL_RIGHT_TO_LEFT || p_mode == FILL_BOTTOM_TO_TOP;
		const double length = dest.size[axis];
		double texture_length = tex[axis];
		double first = topleft[axis];
		double last = bottomright[axis];
		// The first section comes in at its size, the middle grows with
		// the fill beyond it, the last comes in over the final stretch.
		const double filled = length * p_ratio;
		double middle = MAX(0.0, texture_length - first - last);
		middle *= MIN(1.0, MAX(0.0, filled - first) / MAX(1.0, length - first - last));
		last = MAX(0.0, last - (length - filled));
		first = MIN(first, filled);
		texture_length = MIN(texture_length, first + middle + last);
		source.size[axis] = texture_length;
		dest.size[axis] = filled;
		// Filling from the far end: the cut is taken from that end, and the
		// section that comes in first is the far margin.
		if (from_end) {
			source.position[axis] = tex[axis] - texture_length;
			dest.position[axis] = length - filled;
			SWAP(first, last);
		}
		topleft[axis] = first;
		bottomright[axis] = last;
	}
	p_texture->get_rect_region(dest, source, dest, source);
	RedoruRezize::get_singleton()->canvas_item_add_nine_patch(get_canvas_item(), dest, source, p_texture->get_rid(), topleft, bottomright,
			RedoruRezize::NINE_PATCH_STRETCH, RedoruRezize::NINE_PATCH_STRETCH, true, p_modulate);
}

void TextureProgress::_draw() {
	const double ratio = get_as_ratio();
	if (nine_patch_stretch && progress_is_edge_mode(fill_mode)) {
		if (under.is_valid()) {
			draw_nine_patch_stretched(under, fill_mode, 1.0, tint_under);
		}
		if (progress.is_valid()) {
			draw_nine_patch_stretched(progress, fill_mode, ratio, tint_progress);
		}
		if (over.is_valid()) {
			draw_nine_patch_stretched(over, fill_mode, 1.0, tint_over);
		}
		return;
	}
	if (under.is_valid()) {
		draw_texture(under, Point2(), tint_under);
	}
	if (progress.is_valid()) {
		const bool radial = progress_is_radial_mode(fill_mode);
		const Size2 s = (radial && nine_patch_stretch) ? get_size() : progress->get_size();
		auto revealed = [&](double p_x, double p_y, double p_w, double p_h) {
			const Rect2 region = Rect2(float(p_x), float(p_y), float(p_w), float(p_h));
			draw_texture_rect_region(progress, region, region, tint_progress);
		};
		switch (fill_mode) {
			case FILL_LEFT_TO_RIGHT:
				revealed(0, 0, s.x * ratio, s.y);
				break;
			case FILL_RIGHT_TO_LEFT:
				revealed(s.x - s.x * ratio, 0, s.x * ratio, s.y);
				break;
			case FILL_TOP_TO_BOTTOM:
				revealed(0, 0, s.x, s.y * ratio);
				break;
			case FILL_BOTTOM_TO_TOP:
				revealed(0, s.y - s.y * ratio, s.x, s.y * ratio);
				break;
			case FILL_BILINEAR_LEFT_AND_RIGHT:
				revealed(s.x * 0.5 - s.x * ratio * 0.5, 0, s.x * ratio, s.y);
				break;
			case FILL_BILINEAR_TOP_AND_BOTTOM:
				revealed(0, s.y * 0.5 - s.y * ratio * 0.5, s.x, s.y * ratio);
				break;
			default:
				_draw_radial(s, ratio);
				break;
		}
	}
	if (over.is_valid()) {
		draw_texture(over, Point2(), tint_over);
	}
}

void TextureProgress::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		_draw();
	}
}

void TextureProgress::set_under_texture(const Ref<Texture> &p_texture) {
	under = p_texture;
	update();
	minimum_size_changed();
}

void TextureProgress::set_progress_texture(const Ref<Texture> &p_texture) {
	progress = p_texture;
	update();
	minimum_size_changed();
}

void TextureProgress::set_over_texture(const Ref<Texture> &p_texture) {
	over = p_texture;
	update();
	if (under.is_null()) {
		minimum_size_changed(); // the under texture sets the size while there is one
	}
}

void TextureProgress::set_fill_mode(int p_fill) {
	ERR_FAIL_INDEX(p_fill, 9);
	fill_mode = p_fill;
	update();
}

void TextureProgress::set_tint_under(const Color &p_tint) {
	tint_under = p_tint;
	update();
}

void TextureProgress::set_tint_progress(const Color &p_tint) {
	tint_progress = p_tint;
	update();
}

void TextureProgress::set_tint_over(const Color &p_tint) {
	tint_over = p_tint;
	update();
}

void TextureProgress::set_radial_initial_angle(float p_angle) {
	// Whole turns come off by a remainder, not one turn at a time: from about
	// 1.3e8 a float turned by 360s rounds at each step and drifts off its
	// angle, from about 8.6e9 a step no longer changes it and turning would
	// never end, and an infinite angle never ends either. NaN passes
	// both tests below untouched and is stored: the points of its sweep are
	// not numbers, and the renderer draws nothing of them.
	ERR_FAIL_COND(std::isinf(p_angle));
	// Whole turns off, keeping 360 itself (and 720 -> 360, not 0).
	if (p_angle > 360) {
		p_angle = std::fmod(p_angle, 360.0f);
		if (p_angle == 0) {
			p_angle = 360;
		}
	}
	if (p_angle < 0) {
		p_angle = std::fmod(p_angle, 360.0f);
		// Whole turns back come to +0, as adding them up does; -0 itself is
		// not below 0 and stays as given.
		p_angle = p_angle < 0 ? p_angle + 360 : 0.0f;
	}
	radial_initial_angle = p_angle;
	update();
}

void TextureProgress::set_fill_degrees(float p_degrees) {
	radial_fill_degrees = CLAMP(p_degrees, 0.0f, 360.0f);
	update();
}

void TextureProgress::set_radial_center_offset(const Vector2 &p_offset) {
	radial_center_offset = p_offset;
	update();
}

void TextureProgress::set_nine_patch_stretch(bool p_stretch) {
	nine_patch_stretch = p_stretch;
	update();
	minimum_size_changed();
}

void TextureProgress::set_stretch_margin(Margin p_margin, int p_size) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	stretch_margin[p_margin] = p_size;
	update();
	minimum_size_changed();
}

int TextureProgress::get_stretch_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0);
	return stretch_margin[p_margin];
}

void TextureProgress::_bind_methods() {
	ClassDB::bind_method("set_under_texture", &TextureProgress::set_under_texture);
	ClassDB::bind_method("get_under_texture", &TextureProgress::get_under_texture);
	ClassDB::bind_method("set_progress_texture", &TextureProgress::set_progress_texture);
	ClassDB::bind_method("get_progress_texture", &TextureProgress::get_progress_texture);
	ClassDB::bind_method("set_over_texture", &TextureProgress::set_over_texture);
	ClassDB::bind_method("get_over_texture", &TextureProgress::get_over_texture);
	ClassDB::bind_method("set_fill_mode", &TextureProgress::set_fill_mode);
	ClassDB::bind_method("get_fill_mode", &TextureProgress::get_fill_mode);
	ClassDB::bind_method("set_tint_under", &TextureProgress::set_tint_under);
	ClassDB::bind_method("get_tint_under", &TextureProgress::get_tint_under);
	ClassDB::bind_method("set_tint_progress", &TextureProgress::set_tint_progress);
	ClassDB::bind_method("get_tint_progress", &TextureProgress::get_tint_progress);
	ClassDB::bind_method("set_tint_over", &TextureProgress::set_tint_over);
	ClassDB::bind_method("get_tint_over", &TextureProgress::get_tint_over);
	ClassDB::bind_method("set_radial_initial_angle", &TextureProgress::set_radial_initial_angle);
	ClassDB::bind_method("get_radial_initial_angle", &TextureProgress::get_radial_initial_angle);
	ClassDB::bind_method("set_radial_center_offset", &TextureProgress::set_radial_center_offset);
	ClassDB::bind_method("get_radial_center_offset", &TextureProgress::get_radial_center_offset);
	ClassDB::bind_method("set_fill_degrees", &TextureProgress::set_fill_degrees);
	ClassDB::bind_method("get_fill_degrees", &TextureProgress::get_fill_degrees);
	ClassDB::bind_method("set_stretch_margin", &TextureProgress::set_stretch_margin);
	ClassDB::bind_method("get_stretch_margin", &TextureProgress::get_stretch_margin);
	ClassDB::bind_method("set_nine_patch_stretch", &TextureProgress::set_nine_patch_stretch);
	ClassDB::bind_method("get_nine_patch_stretch", &TextureProgress::get_nine_patch_stretch);

	ADD_GROUP("Textures", "texture_");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_under", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_under_texture", "get_under_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_over", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_over_texture", "get_over_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_progress", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_progress_texture", "get_progress_texture");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fill_mode", PROPERTY_HINT_ENUM, "Left to Right,Right to Left,Top to Bottom,Bottom to Top,Clockwise,Counter Clockwise,Bilinear (Left and Right),Bilinear (Top and Bottom), Clockwise and Counter Clockwise"), "set_fill_mode", "get_fill_mode");
	ADD_GROUP("Tint", "tint_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "tint_under"), "set_tint_under", "get_tint_under");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "tint_over"), "set_tint_over", "get_tint_over");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "tint_progress"), "set_tint_progress", "get_tint_progress");
	ADD_GROUP("Radial Fill", "radial_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radial_initial_angle", PROPERTY_HINT_RANGE, "0.0,360.0,0.1,slider"), "set_radial_initial_angle", "get_radial_initial_angle");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radial_fill_degrees", PROPERTY_HINT_RANGE, "0.0,360.0,0.1,slider"), "set_fill_degrees", "get_fill_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "radial_center_offset"), "set_radial_center_offset", "get_radial_center_offset");
	ADD_GROUP("Stretch", "stretch_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "nine_patch_stretch"), "set_nine_patch_stretch", "get_nine_patch_stretch");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_left", PROPERTY_HINT_RANGE, "0,16384,1"), "set_stretch_margin", "get_stretch_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_top", PROPERTY_HINT_RANGE, "0,16384,1"), "set_stretch_margin", "get_stretch_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_right", PROPERTY_HINT_RANGE, "0,16384,1"), "set_stretch_margin", "get_stretch_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_bottom", PROPERTY_HINT_RANGE, "0,16384,1"), "set_stretch_margin", "get_stretch_margin", MARGIN_BOTTOM);

	BIND_CONSTANT(FILL_LEFT_TO_RIGHT);
	BIND_CONSTANT(FILL_RIGHT_TO_LEFT);
	BIND_CONSTANT(FILL_TOP_TO_BOTTOM);
	BIND_CONSTANT(FILL_BOTTOM_TO_TOP);
	BIND_CONSTANT(FILL_CLOCKWISE);
	BIND_CONSTANT(FILL_COUNTER_CLOCKWISE);
	BIND_CONSTANT(FILL_BILINEAR_LEFT_AND_RIGHT);
	BIND_CONSTANT(FILL_BILINEAR_TOP_AND_BOTTOM);
	BIND_CONSTANT(FILL_CLOCKWISE_AND_COUNTER_CLOCKWISE);
}
