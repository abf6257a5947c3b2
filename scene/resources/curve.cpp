#include "scene/resources/curve.h"

#include "core/object/class_db.h"

Vector2 Curve::get_point_position(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].pos;
}

int Curve::_get_index(real_t p_offset) const {
	int lo = 0;
	int hi = points.size() - 1;
	while (hi - lo > 1) {
		const int m = (lo + hi) / 2;
		if (p_offset < points[m].pos.x) {
			hi = m;
		} else {
			lo = m;
		}
	}
	return p_offset > points[hi].pos.x ? hi : lo;
}

void Curve::_mark_dirty() {
	baked_dirty = true;
	emit_changed();
}

int Curve::add_point(Vector2 p_pos, real_t p_left_tangent, real_t p_right_tangent, TangentMode p_left_mode, TangentMode p_right_mode) {
	p_pos.x = CLAMP(p_pos.x, real_t(0), real_t(1));
	Point p;
	p.pos = p_pos;
	p.left_tangent = p_left_tangent;
	p.right_tangent = p_right_tangent;
	p.left_mode = p_left_mode;
	p.right_mode = p_right_mode;
	int at = 0;
	if (points.size() == 1) {
		at = p_pos.x - points[0].pos.x > 0 ? 1 : 0;
	} else if (points.size() > 1) {
		const int i = _get_index(p_pos.x);
		at = (i == 0 && p_pos.x < points[0].pos.x) ? 0 : i + 1;
	}
	points.insert(at, p);
	_mark_dirty();
	return at;
}

real_t Curve::interpolate(real_t p_offset) const {
	if (points.empty()) {
		return 0;
	}
	if (points.size() == 1) {
		return points[0].pos.y;
	}
	const int i = _get_index(p_offset);
	if (i == points.size() - 1) {
		return points[i].pos.y;
	}
	const real_t local = p_offset - points[i].pos.x;
	if (i == 0 && local <= 0) {
		return points[0].pos.y;
	}
	const Point &a = points[i];
	const Point &b = points[i + 1];
	const real_t d = b.pos.x - a.pos.x;
	if (Math::abs(d) <= real_t(1e-5)) {
		return b.pos.y;
	}
	const real_t t = local / d;
	const real_t h = d / 3;
	const real_t c1 = a.pos.y + h * a.right_tangent;
	const real_t c2 = b.pos.y - h * b.left_tangent;
	const real_t s = 1 - t;
	return a.pos.y * s * s * s + 3 * c1 * s * s * t + 3 * c2 * s * t * t + b.pos.y * t * t * t;
}

void Curve::bake() {
	const int n = bake_resolution;
	baked.resize(n);
	real_t *w = baked.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = 0;
	}
	for (int i = 1; i < n - 1; i++) {
		w[i] = interpolate(real_t(i) / real_t(n));
	}
	if (!points.empty()) {
		w[0] = points[0].pos.y;
		w[n - 1] = points[points.size() - 1].pos.y;
	}
	baked_dirty = false;
}

real_t Curve::interpolate_baked(real_t p_offset) {
	if (baked_dirty) {
		bake();
	}
	const int n = baked.size();
	if (n == 0) {
		return points.empty() ? 0 : points[0].pos.y;
	}
	if (n == 1) {
		return baked[0];
	}
	// Compared as floats: a huge or not-a-number offset has no int.
	const real_t f = p_offset * n;
	if (!(f >= 0)) {
		return baked[0];
	}
	if (f >= real_t(n - 1)) {
		return baked[n - 1];
	}
	const int i = int(Math::floor(f));
	return baked[i] + (baked[i + 1] - baked[i]) * (f - i);
}

void Curve::set_min_value(real_t p_min) {
	if (range_set_bits && p_min > max_value - real_t(0.01)) {
		min_value = max_value - real_t(0.01);
	} else {
		min_value = p_min;
		range_set_bits |= 2;
	}
	emit_signal("range_changed");
}

void Curve::set_max_value(real_t p_max) {
	if (range_set_bits && p_max < min_value + real_t(0.01)) {
		max_value = min_value + real_t(0.01);
	} else {
		max_value = p_max;
		range_set_bits |= 1;
	}
	emit_signal("range_changed");
}

void Curve::_bind_methods() {
	ClassDB::bind_method("get_point_count", &Curve::get_point_count);
	ClassDB::bind_method("add_point", &Curve::add_point, 0, 0, 0, 0);
	ClassDB::bind_method("get_point_position", &Curve::get_point_position);
	ClassDB::bind_method("interpolate", &Curve::interpolate);
	ClassDB::bind_method("interpolate_baked", &Curve::interpolate_baked);
	ClassDB::bind_method("get_min_value", &Curve::get_min_value);
	ClassDB::bind_method("set_min_value", &Curve::set_min_value);
	ClassDB::bind_method("get_max_value", &Curve::get_max_value);
	ClassDB::bind_method("set_max_value", &Curve::set_max_value);
	ClassDB::bind_method("bake", &Curve::bake);
	ADD_SIGNAL(MethodInfo("range_changed"));
	BIND_CONSTANT(TANGENT_FREE);
	BIND_CONSTANT(TANGENT_LINEAR);
	BIND_CONSTANT(TANGENT_MODE_COUNT);
}
