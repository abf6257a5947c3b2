/*
 * Keeps a list of colour points and samples a colour at any offset from it. Edits that may break
 * the offset order only clear points_sorted; the indexed accessors and the sampler call
 * _update_sorting before they touch a point, so a series of edits costs one sort. Changes to the
 * points end in emit_changed.
 */
#include "scene/resources/gradient.h"

#include "core/object/class_db.h"

Gradient::Gradient() {
	points.resize(2);
	points.write[0].offset = 0;
	points.write[0].color = Color(0, 0, 0, 1);
	points.write[1].offset = 1;
	points.write[1].color = Color(1, 1, 1, 1);
}

void Gradient::_update_sorting() {
	if (!points_sorted) {
		points.sort();
		points_sorted = true;
	}
}

void Gradient::add_point(float p_offset, const Color &p_color) {
	Point p;
	p.offset = p_offset;
	p.color = p_color;
	points_sorted = false;
	points.push_back(p);
	emit_changed();
}

void Gradient::remove_point(int p_index) {
	ERR_FAIL_INDEX(p_index, points.size());
	ERR_FAIL_COND(points.size() <= 1);
	// Taking a point out leaves the others in their order, so points_sorted stays true if it was.
	points.remove(p_index);
	emit_changed();
}

void Gradient::set_offset(int pos, const float offset) {
	ERR_FAIL_INDEX(pos, points.size());
	// Sorting comes first so that pos counts in offset order. The new offset may move the point:
	// with 0, 0.5 and 1, set_offset(0, 0.7) makes the next get_offset(0) answer 0.5.
	_update_sorting();
	points.write[pos].offset = offset;
	points_sorted = false;
	emit_changed();
}

float Gradient::get_offset(int pos) {
	ERR_FAIL_INDEX_V(pos, points.size(), 0.0);
	_update_sorting();
	return points[pos].offset;
}

void Gradient::set_color(int pos, const Color &color) {
	ERR_FAIL_INDEX(pos, points.size());
	_update_sorting();
	points.write[pos].color = color;
	emit_changed();
}

Color Gradient::get_color(int pos) {
	ERR_FAIL_INDEX_V(pos, points.size(), Color());
	_update_sorting();
	return points[pos].color;
}

Color Gradient::get_color_at_offset(float p_offset) {
	if (points.empty()) {
		return Color(0, 0, 0, 1);
	}
	_update_sorting();
	const Point *pts = points.ptr();
	int low = 0;
	int high = points.size() - 1;
	int middle = 0;
	while (low <= high) {
		middle = (low + high) / 2;
		const Point &point = pts[middle];
		if (point.offset > p_offset) {
			high = middle - 1;
		} else if (point.offset < p_offset) {
			low = middle + 1;
		} else {
			return point.color;
		}
	}
	// With no exact match, middle is the last point probed, on either side of p_offset; this steps
	// it back to the last point below. With offsets 0 and 1, 0.25 ends on 1 and steps to 0, a
	// weight of 0.25; -1 gives first = -1, and 2 gives second = 2, past the end.
	if (pts[middle].offset > p_offset) {
		middle--;
	}
	const int first = middle;
	const int second = middle + 1;
	if (second >= points.size()) {
		return pts[points.size() - 1].color;
	}
	if (first < 0) {
		return pts[0].color;
	}
	const Point &point_first = pts[first];
	const Point &point_second = pts[second];
	// The divisor is above zero even when points share an offset: an equal offset has already
	// returned, so p_offset lies strictly between these two.
	return point_first.color.linear_interpolate(point_second.color, (p_offset - point_first.offset) / (point_second.offset - point_first.offset));
}

void Gradient::set_offsets(const Vector<float> &p_offsets) {
	points.resize(p_offsets.size());
	for (int i = 0; i < points.size(); i++) {
		points.write[i].offset = p_offsets[i];
	}
	points_sorted = false;
	emit_changed();
}

Vector<float> Gradient::get_offsets() const {
	Vector<float> offsets;
	offsets.resize(points.size());
	for (int i = 0; i < points.size(); i++) {
		offsets.write[i] = points[i].offset;
	}
	return offsets;
}

void Gradient::set_colors(const Vector<Color> &p_colors) {
	// Points made by growing the list have offset 0 and sit at the end, perhaps after larger
	// offsets. Shrinking drops points from the end and keeps the order. An indexed access between
	// set_offsets and set_colors may sort the points, and the colours would then follow offset
	// order.
	if (points.size() < p_colors.size()) {
		points_sorted = false;
	}
	points.resize(p_colors.size());
	for (int i = 0; i < points.size(); i++) {
		points.write[i].color = p_colors[i];
	}
	emit_changed();
}

Vector<Color> Gradient::get_colors() const {
	Vector<Color> colors;
	colors.resize(points.size());
	for (int i = 0; i < points.size(); i++) {
		colors.write[i] = points[i].color;
	}
	return colors;
}

void Gradient::_bind_methods() {
	ClassDB::bind_method("add_point", &Gradient::add_point);
	ClassDB::bind_method("remove_point", &Gradient::remove_point);
	ClassDB::bind_method("set_offset", &Gradient::set_offset);
	ClassDB::bind_method("get_offset", &Gradient::get_offset);
	ClassDB::bind_method("set_color", &Gradient::set_color);
	ClassDB::bind_method("get_color", &Gradient::get_color);
	ClassDB::bind_method("interpolate", &Gradient::get_color_at_offset);
	ClassDB::bind_method("get_point_count", &Gradient::get_points_count);
	ClassDB::bind_method("set_offsets", &Gradient::set_offsets);
	ClassDB::bind_method("get_offsets", &Gradient::get_offsets);
	ClassDB::bind_method("set_colors", &Gradient::set_colors);
	ClassDB::bind_method("get_colors", &Gradient::get_colors);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_REAL_ARRAY, "offsets"), "set_offsets", "get_offsets");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "colors"), "set_colors", "get_colors");
}
