#include "scene/resources/gradient.h"

#include "core/object/class_db.h"

#include <algorithm>

Gradient::Gradient() {
	points.resize(2);
	points.write[0].offset = 0;
	points.write[0].color = Color(0, 0, 0, 1);
	points.write[1].offset = 1;
	points.write[1].color = Color(1, 1, 1, 1);
}

void Gradient::_sort() {
	if (!points_sorted) {
		std::sort(points.ptrw(), points.ptrw() + points.size());
		points_sorted = true;
	}
}

void Gradient::add_point(float p_offset, const Color &p_color) {
	Point p;
	p.offset = p_offset;
	p.color = p_color;
	points.push_back(p);
	points_sorted = false;
	emit_changed();
}

void Gradient::set_offsets(const Vector<float> &p_offsets) {
	const int old = points.size();
	points.resize(p_offsets.size());
	for (int i = 0; i < points.size(); i++) {
		if (i >= old) {
			points.write[i].color = Color(0, 0, 0, 1);
		}
		points.write[i].offset = p_offsets[i];
	}
	points_sorted = false;
	emit_changed();
}

void Gradient::set_colors(const Vector<Color> &p_colors) {
	if (p_colors.size() > points.size()) {
		points_sorted = false;
	}
	const int old = points.size();
	points.resize(p_colors.size());
	for (int i = 0; i < points.size(); i++) {
		if (i >= old) {
			points.write[i].offset = 0;
		}
		points.write[i].color = p_colors[i];
	}
	emit_changed();
}

Color Gradient::get_color(int pos) {
	_sort();
	ERR_FAIL_INDEX_V(pos, points.size(), Color(0, 0, 0, 1));
	return points[pos].color;
}

Color Gradient::get_color_at_offset(float p_offset) {
	if (points.empty()) {
		return Color(0, 0, 0, 1);
	}
	_sort();
	int low = 0;
	int high = points.size() - 1;
	int middle = 0;
	while (low <= high) {
		middle = (low + high) / 2;
		const Point &p = points[middle];
		if (p.offset > p_offset) {
			high = middle - 1;
		} else if (p.offset < p_offset) {
			low = middle + 1;
		} else {
			return p.color;
		}
	}
	if (points[middle].offset > p_offset) {
		middle--;
	}
	const int first = middle;
	const int second = middle + 1;
	if (second >= points.size()) {
		return points[points.size() - 1].color;
	}
	if (first < 0) {
		return points[0].color;
	}
	const Point &a = points[first];
	const Point &b = points[second];
	return a.color.linear_interpolate(b.color, (p_offset - a.offset) / (b.offset - a.offset));
}

void Gradient::_bind_methods() {
	ClassDB::bind_method("add_point", &Gradient::add_point);
	ClassDB::bind_method("get_color", &Gradient::get_color);
	ClassDB::bind_method("interpolate", &Gradient::get_color_at_offset);
	ClassDB::bind_method("get_point_count", &Gradient::get_points_count);
}
