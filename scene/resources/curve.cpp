/*
 * Evaluates a curve of value over offset, either exactly from its points or from a table of
 * samples. Edits of the points go through mark_dirty, which flags the table and emits the change
 * signal; interpolate_baked has bake rebuild the table when it next needs it. Both add_point and
 * interpolate find a segment by the binary search in get_index, which relies on ascending offsets.
 * Linear tangents are stored numbers, not worked out on reading, so adding or moving a point calls
 * update_auto_tangents to refresh its own and those of the neighbours facing it.
 */
#include "scene/resources/curve.h"

#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "core/variant/variant.h"

static const real_t CURVE_RANGE_GAP = 0.01; // least distance of the minimum below the maximum
static const real_t CURVE_SAME_OFFSET = 1e-5; // offsets closer than this are one
static const int CURVE_DATA_ELEMS = 5; // stored entries per point

// dy/dx of the straight line from a towards b (NaN for equal points).
static real_t _slope(const Vector2 &a, const Vector2 &b) {
	const Vector2 v = (b - a).normalized();
	return v.y / v.x;
}

void Curve::mark_dirty() {
	// The flag is set before the signal goes out, so a listener that samples the baked curve
	// already gets a rebuilt table.
	_baked_dirty = true;
	emit_changed();
}

// Binary search over ascending offsets. The list must not be empty; both callers here come with at
// least two points. An offset before the first point gives 0, one past the last point gives the
// last index, which starts no segment. With points at 0, 0.5 and 1, an offset of 0.7 makes m = 1,
// finds it between 0.5 and 1, and returns 1.
int Curve::get_index(real_t p_offset) const {
	int imin = 0;
	int imax = _points.size() - 1;
	while (imax - imin > 1) {
		const int m = (imin + imax) / 2;
		const real_t a = _points[m].position.x;
		const real_t b = _points[m + 1].position.x;
		if (a < p_offset && b < p_offset) {
			imin = m;
		} else if (a > p_offset) {
			imax = m;
		} else {
			return m;
		}
	}
	return p_offset > _points[imax].position.x ? imax : imin;
}

int Curve::add_point(Vector2 p_pos, real_t left_tangent, real_t right_tangent, TangentMode left_mode, TangentMode right_mode) {
	// Only the offset is limited, to 0..1; the value is kept even when it lies outside the curve's
	// minimum and maximum.
	if (p_pos.x > 1) {
		p_pos.x = 1;
	} else if (p_pos.x < 0) {
		p_pos.x = 0;
	}
	Point p;
	p.position = p_pos;
	p.left_tangent = left_tangent;
	p.right_tangent = right_tangent;
	p.left_mode = left_mode;
	p.right_mode = right_mode;
	int ret = 0;
	if (_points.size() == 0) {
		_points.push_back(p);
	} else if (_points.size() == 1) {
		// An equal offset goes in front of the only point.
		if (p_pos.x - _points[0].position.x > 0) {
			_points.push_back(p);
			ret = 1;
		} else {
			_points.insert(0, p);
		}
	} else {
		// get_index returns 0 both before the first point and inside the first segment, so the
		// front needs its own test. Otherwise the new point follows the start of its segment: 0.7
		// among 0, 0.5 and 1 gets index 2.
		const int i = get_index(p_pos.x);
		if (i == 0 && p_pos.x < _points[0].position.x) {
			_points.insert(0, p);
		} else {
			ret = i + 1;
			_points.insert(ret, p);
		}
	}
	// Linear tangents beside the new point are brought up to date before listeners hear of the
	// change.
	update_auto_tangents(ret);
	mark_dirty();
	return ret;
}

void Curve::remove_point(int p_index) {
	ERR_FAIL_INDEX(p_index, _points.size());
	_points.remove(p_index);
	mark_dirty();
}

void Curve::clear_points() {
	_points.resize(0);
	mark_dirty();
}

void Curve::set_point_value(int p_index, real_t pos) {
	ERR_FAIL_INDEX(p_index, _points.size());
	_points.write[p_index].position.y = pos;
	update_auto_tangents(p_index);
	mark_dirty();
}

// Takes the point out and adds it again, because a new offset may change its place in the order.
// Returns the new index, or -1 when p_index is out of range. add_point is called without tangents
// or modes, so the saved ones are put back afterwards.
int Curve::set_point_offset(int p_index, float offset) {
	ERR_FAIL_INDEX_V(p_index, _points.size(), -1);
	const Point p = _points[p_index];
	remove_point(p_index);
	const int i = add_point(Vector2(offset, p.position.y));
	Point &moved = _points.write[i];
	moved.left_tangent = p.left_tangent;
	moved.right_tangent = p.right_tangent;
	moved.left_mode = p.left_mode;
	moved.right_mode = p.right_mode;
	// The list has its old length again, so p_index is valid and names the place the point left,
	// where two other points may now meet. Moving index 1 to 3 joins the former points 0 and 2,
	// now at 0 and 1, and their facing tangents need the new slope.
	if (p_index != i) {
		update_auto_tangents(p_index);
	}
	update_auto_tangents(i);
	return i;
}

Vector2 Curve::get_point_position(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, _points.size(), Vector2(0, 0));
	return _points[p_index].position;
}

real_t Curve::get_point_left_tangent(int i) const {
	ERR_FAIL_INDEX_V(i, _points.size(), 0);
	return _points[i].left_tangent;
}

real_t Curve::get_point_right_tangent(int i) const {
	ERR_FAIL_INDEX_V(i, _points.size(), 0);
	return _points[i].right_tangent;
}

Curve::TangentMode Curve::get_point_left_mode(int i) const {
	ERR_FAIL_INDEX_V(i, _points.size(), TANGENT_FREE);
	return _points[i].left_mode;
}

Curve::TangentMode Curve::get_point_right_mode(int i) const {
	ERR_FAIL_INDEX_V(i, _points.size(), TANGENT_FREE);
	return _points[i].right_mode;
}

void Curve::set_point_left_tangent(int i, real_t tangent) {
	ERR_FAIL_INDEX(i, _points.size());
	_points.write[i].left_tangent = tangent;
	// A tangent set by hand ends linear mode; otherwise the next update_auto_tangents would
	// overwrite it.
	_points.write[i].left_mode = TANGENT_FREE;
	mark_dirty();
}

void Curve::set_point_right_tangent(int i, real_t tangent) {
	ERR_FAIL_INDEX(i, _points.size());
	_points.write[i].right_tangent = tangent;
	_points.write[i].right_mode = TANGENT_FREE;
	mark_dirty();
}

// A mode outside the enumeration is stored as given; the tangent logic
// treats it as free.
void Curve::set_point_left_mode(int i, TangentMode p_mode) {
	ERR_FAIL_INDEX(i, _points.size());
	_points.write[i].left_mode = p_mode;
	// The first point has no neighbour on its left, so it takes the mode and keeps its tangent.
	if (i > 0 && p_mode == TANGENT_LINEAR) {
		_points.write[i].left_tangent = _slope(_points[i].position, _points[i - 1].position);
	}
	mark_dirty();
}

void Curve::set_point_right_mode(int i, TangentMode p_mode) {
	ERR_FAIL_INDEX(i, _points.size());
	_points.write[i].right_mode = p_mode;
	if (i + 1 < _points.size() && p_mode == TANGENT_LINEAR) {
		_points.write[i].right_tangent = _slope(_points[i].position, _points[i + 1].position);
	}
	mark_dirty();
}

// The index must be valid, and the curve is not marked dirty here.
void Curve::update_auto_tangents(int i) {
	Point &p = _points.write[i];
	if (i > 0) {
		// The slope is the same seen from either end, since both differences change sign together,
		// so one value serves this point's left side and the previous point's right side. From
		// (0.5, 1) to (0, 0) it is -1 / -0.5 = 2.
		const real_t slope = _slope(p.position, _points[i - 1].position);
		if (p.left_mode == TANGENT_LINEAR) {
			p.left_tangent = slope;
		}
		if (_points[i - 1].right_mode == TANGENT_LINEAR) {
			_points.write[i - 1].right_tangent = slope;
		}
	}
	if (i + 1 < _points.size()) {
		Point &q = _points.write[i];
		const real_t slope = _slope(q.position, _points[i + 1].position);
		if (q.right_mode == TANGENT_LINEAR) {
			q.right_tangent = slope;
		}
		if (_points[i + 1].left_mode == TANGENT_LINEAR) {
			_points.write[i + 1].left_tangent = slope;
		}
	}
}

real_t Curve::interpolate(real_t offset) const {
	if (_points.size() == 0) {
		return 0;
	}
	if (_points.size() == 1) {
		return _points[0].position.y;
	}
	const int i = get_index(offset);
	// With ascending points this is an offset past the last one, where the curve is flat. The test
	// also keeps the access to point i + 1 below in range.
	if (i == _points.size() - 1) {
		return _points[i].position.y;
	}
	const real_t local = offset - _points[i].position.x;
	if (i == 0 && local <= 0) {
		return _points[0].position.y;
	}
	const Point &a = _points[i];
	const Point &b = _points[i + 1];
	const real_t d = b.position.x - a.position.x;
	// d is the divisor of t, so points this close are treated as a step and the later one gives
	// the value.
	if (Math::abs(d) <= CURVE_SAME_OFFSET) {
		return b.position.y;
	}
	const real_t t = local / d;
	// The inner control values lie a third of the span along each tangent. For points (0, 0) and
	// (1, 1) with zero tangents, c1 = 0 and c2 = 1; at t = 0.5 the sum is 0 + 0 + 0.375 + 0.125 =
	// 0.5.
	const real_t h = d / 3.0f;
	const real_t c1 = a.position.y + h * a.right_tangent;
	const real_t c2 = b.position.y - h * b.left_tangent;
	const real_t omt = 1.0f - t;
	return a.position.y * omt * omt * omt + 3.0f * c1 * omt * omt * t + 3.0f * c2 * omt * t * t + b.position.y * t * t * t;
}

void Curve::clean_dupes() {
	bool dirty = false;
	for (int i = 1; i < _points.size(); i++) {
		// Each point is compared with the last one kept, and the first of a run stays. The
		// difference is signed, so a point lying before its predecessor is removed too. Stepping i
		// back makes the loop look at the point that moved into the gap.
		if (_points[i].position.x - _points[i - 1].position.x <= CURVE_SAME_OFFSET) {
			_points.remove(i);
			i--;
			dirty = true;
		}
	}
	if (dirty) {
		mark_dirty();
	}
}

void Curve::bake() {
	const int n = _bake_resolution;
	_baked_values.resize(0);
	_baked_values.resize(n);
	real_t *w = _baked_values.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = 0;
	}
	for (int i = 1; i < n - 1; i++) {
		// Entry i stands for offset i / n, and interpolate_baked reads it back by the same rule,
		// so the two must change together. The last entry holds the last point's value rather than
		// a sample: with 100 entries, that value serves offsets from 0.99 on.
		w[i] = interpolate(real_t(i) / real_t(n));
	}
	// With no points the two end entries keep the zeros written above. With a single entry the
	// second assignment wins, and the table holds the last point's value.
	if (_points.size() != 0) {
		w[0] = _points[0].position.y;
		w[n - 1] = _points[_points.size() - 1].position.y;
	}
	_baked_dirty = false;
}

real_t Curve::interpolate_baked(real_t offset) {
	if (_baked_dirty) {
		bake();
	}
	const int n = _baked_values.size();
	// bake makes at least one entry, so an empty table means that it has not run yet.
	if (n == 0) {
		return _points.size() == 0 ? 0 : _points[0].position.y;
	}
	if (n == 1) {
		return _baked_values[0];
	}
	// Compared as floats: a huge or not-a-number offset has no int.
	const real_t fi = offset * n;
	if (!(fi >= 0)) {
		return _baked_values[0];
	}
	if (fi >= real_t(n - 1)) {
		return _baked_values[n - 1];
	}
	// fi is below n - 1 here, so entry i + 1 exists. With 100 entries an offset of 0.255 gives
	// 25.5, halfway between entries 25 and 26.
	const int i = int(Math::floor(fi));
	return _baked_values[i] + (_baked_values[i + 1] - _baked_values[i]) * (fi - i);
}

void Curve::set_bake_resolution(int p_resolution) {
	ERR_FAIL_COND(p_resolution < 1);
	ERR_FAIL_COND(p_resolution > 1000);
	_bake_resolution = p_resolution;
	// The points are untouched, so only the table is flagged and no change signal is sent.
	_baked_dirty = true;
}

void Curve::set_min_value(real_t p_min) {
	// While neither limit has been set, the first one is taken as it is; clamping it against the
	// other's default would spoil a range such as 5..10 when the minimum comes first. Later calls
	// keep the gap: with a maximum of 1, a minimum of 2 becomes 0.99.
	if (_range_set_bits && p_min > _max_value - CURVE_RANGE_GAP) {
		_min_value = _max_value - CURVE_RANGE_GAP;
	} else {
		_min_value = p_min;
		_range_set_bits |= 2;
	}
	emit_signal("range_changed");
}

void Curve::set_max_value(real_t p_max) {
	if (_range_set_bits && p_max < _min_value + CURVE_RANGE_GAP) {
		_max_value = _min_value + CURVE_RANGE_GAP;
	} else {
		_max_value = p_max;
		_range_set_bits |= 1;
	}
	emit_signal("range_changed");
}

Array Curve::get_data() const {
	Array output;
	output.resize(_points.size() * CURVE_DATA_ELEMS);
	for (int j = 0; j < _points.size(); j++) {
		const Point &p = _points[j];
		const int i = j * CURVE_DATA_ELEMS;
		output[i] = p.position;
		output[i + 1] = p.left_tangent;
		output[i + 2] = p.right_tangent;
		output[i + 3] = p.left_mode;
		output[i + 4] = p.right_mode;
	}
	return output;
}

void Curve::set_data(const Array p_input) {
	const Array &input = p_input;
	const int ELEMS = CURVE_DATA_ELEMS;
	// A list of the wrong length is refused before the present points are touched.
	ERR_FAIL_COND(input.size() % ELEMS != 0);
	_points.resize(0);
	// A bad group leaves no points; the table must not serve the old ones.
	_baked_dirty = true;
	// Every group is checked before the first is stored, so a list is loaded whole or not at all.
	for (int i = 0; i < input.size(); i += ELEMS) {
		ERR_FAIL_COND(input[i].get_type() != Variant::VECTOR2);
		ERR_FAIL_COND(!input[i + 1].is_num());
		ERR_FAIL_COND(input[i + 2].get_type() != Variant::REAL);
		// A mode outside the enumeration loads as stored: the setters keep
		// such a mode, and refusing it here would empty a curve loaded from
		// its own saved form, every point lost.
		ERR_FAIL_COND(input[i + 3].get_type() != Variant::INT);
		ERR_FAIL_COND(input[i + 4].get_type() != Variant::INT);
	}
	_points.resize(input.size() / ELEMS);
	// Points are taken as stored, neither clamped nor sorted as add_point would do, and linear
	// tangents come from the data instead of being worked out again.
	for (int j = 0; j < _points.size(); j++) {
		Point &p = _points.write[j];
		const int i = j * ELEMS;
		p.position = input[i];
		p.left_tangent = input[i + 1];
		p.right_tangent = input[i + 2];
		p.left_mode = TangentMode(int(input[i + 3]));
		p.right_mode = TangentMode(int(input[i + 4]));
	}
	mark_dirty();
}

// get_index and update_auto_tangents are left unbound; they do not check their preconditions, so
// scripts reach them only through methods that do.
void Curve::_bind_methods() {
	ClassDB::bind_method("get_point_count", &Curve::get_point_count);
	ClassDB::bind_method("add_point", &Curve::add_point, 0, 0, 0, 0);
	ClassDB::bind_method("remove_point", &Curve::remove_point);
	ClassDB::bind_method("clear_points", &Curve::clear_points);
	ClassDB::bind_method("get_point_position", &Curve::get_point_position);
	ClassDB::bind_method("set_point_value", &Curve::set_point_value);
	ClassDB::bind_method("set_point_offset", &Curve::set_point_offset);
	ClassDB::bind_method("interpolate", &Curve::interpolate);
	ClassDB::bind_method("interpolate_baked", &Curve::interpolate_baked);
	ClassDB::bind_method("get_point_left_tangent", &Curve::get_point_left_tangent);
	ClassDB::bind_method("get_point_right_tangent", &Curve::get_point_right_tangent);
	ClassDB::bind_method("get_point_left_mode", &Curve::get_point_left_mode);
	ClassDB::bind_method("get_point_right_mode", &Curve::get_point_right_mode);
	ClassDB::bind_method("set_point_left_tangent", &Curve::set_point_left_tangent);
	ClassDB::bind_method("set_point_right_tangent", &Curve::set_point_right_tangent);
	ClassDB::bind_method("set_point_left_mode", &Curve::set_point_left_mode);
	ClassDB::bind_method("set_point_right_mode", &Curve::set_point_right_mode);
	ClassDB::bind_method("get_min_value", &Curve::get_min_value);
	ClassDB::bind_method("set_min_value", &Curve::set_min_value);
	ClassDB::bind_method("get_max_value", &Curve::get_max_value);
	ClassDB::bind_method("set_max_value", &Curve::set_max_value);
	ClassDB::bind_method("clean_dupes", &Curve::clean_dupes);
	ClassDB::bind_method("bake", &Curve::bake);
	ClassDB::bind_method("get_bake_resolution", &Curve::get_bake_resolution);
	ClassDB::bind_method("set_bake_resolution", &Curve::set_bake_resolution);
	ClassDB::bind_method("_get_data", &Curve::get_data);
	ClassDB::bind_method("_set_data", &Curve::set_data);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "min_value", PROPERTY_HINT_RANGE, "-1024,1024,0.01"), "set_min_value", "get_min_value");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_value", PROPERTY_HINT_RANGE, "-1024,1024,0.01"), "set_max_value", "get_max_value");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "bake_resolution", PROPERTY_HINT_RANGE, "1,1000,1"), "set_bake_resolution", "get_bake_resolution");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | 1048576), "_set_data", "_get_data");

	ADD_SIGNAL(MethodInfo("range_changed"));

	BIND_CONSTANT(TANGENT_FREE);
	BIND_CONSTANT(TANGENT_LINEAR);
	BIND_CONSTANT(TANGENT_MODE_COUNT);
}
