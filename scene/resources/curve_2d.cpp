/*
 * Evaluates a path of Bezier segments directly, by a baked list of points, or as a tessellated
 * polyline; the arithmetic is shared through curve_bake. Edits mark the baked list stale, and the
 * baked queries first call _bake, which rebuilds it only then. Those queries hand curve_bake the
 * same effective interval that _bake walked with, because the spacing is what relates an offset to
 * an entry. tessellate works from the points themselves and leaves the baked list alone. Saving
 * and loading pack each point into three vectors.
 */
#include "scene/resources/curve_2d.h"

#include "core/object/class_db.h"
#include "core/string/core_string_names.h"
#include "scene/resources/curve_bake.h"

void Curve2D::_changed() {
	// Marked stale before the signal, so a listener asking for baked data gets the new path.
	bake_dirty = true;
	emit_signal(CoreStringNames::get_singleton()->changed);
}

void Curve2D::add_point(const Vector2 &p_pos, const Vector2 &p_in, const Vector2 &p_out, int p_atpos) {
	Point n;
	n.position = p_pos;
	n.in = p_in;
	n.out = p_out;
	// Any position outside the list, the script default of -1 included, appends. With three
	// points, 1 inserts before the second, while 3 goes to the end.
	if (p_atpos >= 0 && p_atpos < points.size()) {
		points.insert(p_atpos, n);
	} else {
		points.push_back(n);
	}
	_changed();
}

void Curve2D::set_point_position(int p_index, const Vector2 &p_pos) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.write[p_index].position = p_pos;
	_changed();
}

Vector2 Curve2D::get_point_position(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].position;
}

void Curve2D::set_point_in(int p_index, const Vector2 &p_in) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.write[p_index].in = p_in;
	_changed();
}

Vector2 Curve2D::get_point_in(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].in;
}

void Curve2D::set_point_out(int p_index, const Vector2 &p_out) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.write[p_index].out = p_out;
	_changed();
}

Vector2 Curve2D::get_point_out(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].out;
}

void Curve2D::remove_point(int p_index) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.remove(p_index);
	_changed();
}

void Curve2D::clear_points() {
	// Clearing an empty path changes nothing, so no signal is sent.
	if (!points.empty()) {
		points.resize(0);
		_changed();
	}
}

Vector2 Curve2D::interpolate(int p_index, float p_offset) const {
	const int pc = points.size();
	ERR_FAIL_COND_V(pc == 0, Vector2());
	// Indices outside the segments are answered with the nearest end point; with a single point
	// there is no segment, and each index gives that point.
	if (p_index >= pc - 1) {
		return points[pc - 1].position;
	} else if (p_index < 0) {
		return points[0].position;
	}
	// A segment is shaped by the out of its start and the in of its end, so the first point's in
	// and the last point's out have no effect on the path.
	const Point &a = points[p_index];
	const Point &b = points[p_index + 1];
	return curve_bake::bezier(p_offset, a.position, a.out, b.in, b.position);
}

Vector2 Curve2D::interpolatef(real_t p_findex) const {
	if (!(p_findex >= 0)) {
		p_findex = 0; // before the first point, or not a number
	} else if (p_findex >= points.size()) {
		p_findex = points.size();
	}
	// The whole part picks the segment and the fraction the place in it: 1.25 is a quarter of the
	// way through segment 1. At the upper limit the index equals the point count, which
	// interpolate answers with the last point.
	return interpolate((int)p_findex, Math::fmod(p_findex, (real_t)1.0));
}

void Curve2D::set_bake_interval(float p_tolerance) {
	// Kept as given, even at 0 or below; _bake and the queries pass it through effective_interval
	// when they use it.
	bake_interval = p_tolerance;
	_changed();
}

void Curve2D::_bake() const {
	if (!bake_dirty) {
		return;
	}
	baked_length = 0;
	// Cleared before the early returns, so that an empty or single-point path also counts as
	// baked, with a length of 0.
	bake_dirty = false;
	if (points.size() == 0) {
		baked_points.resize(0);
		return;
	}
	if (points.size() == 1) {
		baked_points.resize(1);
		baked_points.set(0, points[0].position);
		return;
	}
	const float interval = curve_bake::effective_interval(bake_interval);
	if (!(bake_interval > 0)) {
		ERR_PRINT("Curve2D bake interval must be above 0; baking with 0.01.");
	}
	Vector<Vector2> pointlist;
	pointlist.push_back(points[0].position);
	auto segment = [this](int i, float t) {
		return curve_bake::bezier(t, points[i].position, points[i].out, points[i + 1].in, points[i + 1].position);
	};
	int count = 0;
	const Vector2 pos = curve_bake::walk(points.size(), points[0].position, interval, segment, [&](const Vector2 &p_pos, int, float) { pointlist.push_back(p_pos); }, &count);
	const Vector2 lastpos = points[points.size() - 1].position;
	const float rem = pos.distance_to(lastpos);
	// Each stretch between collected points counts as one interval, and the remainder to the end
	// is added as a straight distance. Four collected points at an interval of 5 with a remainder
	// of 2 give 3 * 5 + 2 = 17. The end point is appended only afterwards, or its short stretch
	// would count as a whole interval.
	baked_length = (pointlist.size() - 1) * interval + rem;
	pointlist.push_back(lastpos);
	baked_points.resize(pointlist.size());
	PoolVector2Array::Write w = baked_points.write();
	for (int i = 0; i < pointlist.size(); i++) {
		w[i] = pointlist[i];
	}
}

float Curve2D::get_baked_length() const {
	_bake();
	return baked_length;
}

Vector2 Curve2D::interpolate_baked(float p_offset, bool p_cubic) const {
	_bake();
	const int pc = baked_points.size();
	ERR_FAIL_COND_V(pc == 0, Vector2());
	return curve_bake::interpolate_baked(baked_points, baked_length, curve_bake::effective_interval(bake_interval), p_offset, p_cubic);
}

PoolVector2Array Curve2D::get_baked_points() const {
	_bake();
	return baked_points;
}

Vector2 Curve2D::get_closest_point(const Vector2 &p_to_point) const {
	_bake();
	const int pc = baked_points.size();
	ERR_FAIL_COND_V(pc == 0, Vector2());
	float offset;
	return curve_bake::closest(baked_points, curve_bake::effective_interval(bake_interval), p_to_point, &offset);
}

float Curve2D::get_closest_offset(const Vector2 &p_to_point) const {
	_bake();
	const int pc = baked_points.size();
	ERR_FAIL_COND_V(pc == 0, 0.0f);
	float offset = 0;
	curve_bake::closest(baked_points, curve_bake::effective_interval(bake_interval), p_to_point, &offset);
	return offset;
}

// The parameters run start, out, end, in, whereas bezier takes the end last; the lambda reorders
// them. tessellate gives up when the result is false.
bool Curve2D::_bake_segment2d(Map<float, Vector2> &r_bake, float p_begin, float p_end, const Vector2 &p_a, const Vector2 &p_out, const Vector2 &p_b, const Vector2 &p_in, int p_depth, int p_max_depth, float p_tol) const {
	auto segment = [&](float t) { return curve_bake::bezier(t, p_a, p_out, p_in, p_b); };
	return curve_bake::subdivide(r_bake, p_begin, p_end, segment, p_depth, p_max_depth, p_tol);
}

PoolVector2Array Curve2D::tessellate(int p_max_stages, float p_tolerance) const {
	PoolVector2Array tess;
	if (points.size() == 0) {
		return tess;
	}
	// Points past what memory holds (a long path at a fine tolerance) give an
	// empty polyline, reported, and leave the process going.
	Vector<Map<float, Vector2>> midpoints;
	ERR_FAIL_COND_V(midpoints.resize(points.size() - 1) != OK, PoolVector2Array());
	// One entry for the first point, then for each segment its midpoints and its end. Three points
	// with 3 and 1 midpoints need 1 + 4 + 2 = 7 entries.
	int pc = 1;
	for (int i = 0; i < points.size() - 1; i++) {
		const bool whole = _bake_segment2d(midpoints.write[i], 0, 1, points[i].position, points[i].out, points[i + 1].position, points[i + 1].in, 0, p_max_stages, p_tolerance);
		ERR_FAIL_COND_V(!whole, PoolVector2Array());
		pc++;
		pc += midpoints[i].size();
	}
	ERR_FAIL_COND_V(tess.resize(pc) != OK, PoolVector2Array());
	PoolVector2Array::Write bpw = tess.write();
	bpw[0] = points[0].position;
	int pidx = 0;
	// This pass must write exactly what was counted above, or it would run past the array. The map
	// is ordered by its key, the place along the segment, so its points come out in path order.
	for (int i = 0; i < points.size() - 1; i++) {
		for (const Map<float, Vector2>::Element *E = midpoints[i].front(); E; E = E->next()) {
			pidx++;
			bpw[pidx] = E->value();
		}
		pidx++;
		bpw[pidx] = points[i + 1].position;
	}
	return tess;
}

Dictionary Curve2D::_get_data() const {
	Dictionary dc;
	PoolVector2Array d;
	// Three vectors per point, in the order in, out, position, which _set_data expects: the third
	// point takes entries 6 to 8.
	d.resize(points.size() * 3);
	PoolVector2Array::Write w = d.write();
	for (int i = 0; i < points.size(); i++) {
		w[i * 3 + 0] = points[i].in;
		w[i * 3 + 1] = points[i].out;
		w[i * 3 + 2] = points[i].position;
	}
	// Write access ends before the array is handed to the dictionary.
	w.release();
	dc["points"] = d;
	return dc;
}

void Curve2D::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("points"));
	const PoolVector2Array rp = p_data["points"];
	const int pc = rp.size();
	// Data without the key or with an incomplete point is refused before the present points are
	// touched.
	ERR_FAIL_COND(pc % 3 != 0);
	points.resize(pc / 3);
	PoolVector2Array::Read r = rp.read();
	for (int i = 0; i < points.size(); i++) {
		Point &p = points.write[i];
		p.in = r[i * 3 + 0];
		p.out = r[i * 3 + 1];
		p.position = r[i * 3 + 2];
	}
	// Loading makes the baked list stale directly, without the signal that _changed would send.
	bake_dirty = true;
}

void Curve2D::_bind_methods() {
	ClassDB::bind_method("get_point_count", &Curve2D::get_point_count);
	ClassDB::bind_method("add_point", &Curve2D::add_point, Vector2(), Vector2(), -1);
	ClassDB::bind_method("set_point_position", &Curve2D::set_point_position);
	ClassDB::bind_method("get_point_position", &Curve2D::get_point_position);
	ClassDB::bind_method("set_point_in", &Curve2D::set_point_in);
	ClassDB::bind_method("get_point_in", &Curve2D::get_point_in);
	ClassDB::bind_method("set_point_out", &Curve2D::set_point_out);
	ClassDB::bind_method("get_point_out", &Curve2D::get_point_out);
	ClassDB::bind_method("remove_point", &Curve2D::remove_point);
	ClassDB::bind_method("clear_points", &Curve2D::clear_points);
	ClassDB::bind_method("interpolate", &Curve2D::interpolate);
	ClassDB::bind_method("interpolatef", &Curve2D::interpolatef);
	ClassDB::bind_method("set_bake_interval", &Curve2D::set_bake_interval);
	ClassDB::bind_method("get_bake_interval", &Curve2D::get_bake_interval);
	ClassDB::bind_method("get_baked_length", &Curve2D::get_baked_length);
	ClassDB::bind_method("interpolate_baked", &Curve2D::interpolate_baked, false);
	ClassDB::bind_method("get_baked_points", &Curve2D::get_baked_points);
	ClassDB::bind_method("get_closest_point", &Curve2D::get_closest_point);
	ClassDB::bind_method("get_closest_offset", &Curve2D::get_closest_offset);
	ClassDB::bind_method("tessellate", &Curve2D::tessellate, 5, 4);
	ClassDB::bind_method("_get_data", &Curve2D::_get_data);
	ClassDB::bind_method("_set_data", &Curve2D::_set_data);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_interval", PROPERTY_HINT_RANGE, "0.01,512,0.01"), "set_bake_interval", "get_bake_interval");
	// The points are stored through this property alone; it is kept out of the editor.
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | 1048576), "_set_data", "_get_data");
}
