/*
 * Stores a path of control points and answers queries on it in two ways. interpolate(),
 * interpolatef() and tessellate() evaluate the Bezier segments directly from the points, while
 * distance, tilt, up vector and nearest-point queries first call _bake() and then read its cached
 * arrays. Edits mark that cache stale through _changed(), so a run of edits costs one rebuild, at
 * the next baked query. The baked points, tilts and, when enabled, up vectors share one index, and
 * the queries rely on that. curve_bake does the arithmetic; this class adds the tilts, the up
 * vectors, the empty-path checks and the stored form.
 */
#include "scene/resources/curve_3d.h"

#include "core/object/class_db.h"
#include "core/string/core_string_names.h"
#include "scene/resources/curve_bake.h"

// The flag is set before the signal goes out, so a handler that queries the curve during the
// signal gets a fresh bake instead of the old arrays.
void Curve3D::_changed() {
	bake_dirty = true;
	emit_signal(CoreStringNames::get_singleton()->changed);
}

// Inserts before the point now at p_atpos. Any index outside the path appends instead of failing:
// with 3 points, 1 puts the new point between the first two, while -1, 3 and 50 all add it at the
// end.
void Curve3D::add_point(const Vector3 &p_pos, const Vector3 &p_in, const Vector3 &p_out, int p_atpos) {
	Point n;
	n.position = p_pos;
	n.in = p_in;
	n.out = p_out;
	if (p_atpos >= 0 && p_atpos < points.size()) {
		points.insert(p_atpos, n);
	} else {
		points.push_back(n);
	}
	_changed();
}

void Curve3D::set_point_position(int p_index, const Vector3 &p_pos) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.write[p_index].position = p_pos;
	_changed();
}

Vector3 Curve3D::get_point_position(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points[p_index].position;
}

// The angle is kept as given, without wrapping. The bake blends tilts as plain numbers, so
// neighbours at 0 and 2 * pi give a full roll across the segment, not a standstill.
void Curve3D::set_point_tilt(int p_index, float p_tilt) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.write[p_index].tilt = p_tilt;
	_changed();
}

float Curve3D::get_point_tilt(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), 0);
	return points[p_index].tilt;
}

void Curve3D::set_point_in(int p_index, const Vector3 &p_in) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.write[p_index].in = p_in;
	_changed();
}

Vector3 Curve3D::get_point_in(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points[p_index].in;
}

void Curve3D::set_point_out(int p_index, const Vector3 &p_out) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.write[p_index].out = p_out;
	_changed();
}

Vector3 Curve3D::get_point_out(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points[p_index].out;
}

void Curve3D::remove_point(int p_index) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.remove(p_index);
	_changed();
}

// Clearing an already empty path emits no signal and leaves the cache as it is.
void Curve3D::clear_points() {
	if (!points.empty()) {
		points.resize(0);
		_changed();
	}
}

// Evaluates segment p_index, which runs from that point to the next. An index at or past the last
// point gives the last position and a negative one the first, whatever p_offset is. Inside the
// path p_offset is used unclamped, so callers keep it within 0 to 1.
Vector3 Curve3D::interpolate(int p_index, float p_offset) const {
	const int pc = points.size();
	ERR_FAIL_COND_V(pc == 0, Vector3());
	if (p_index >= pc - 1) {
		return points[pc - 1].position;
	} else if (p_index < 0) {
		return points[0].position;
	}
	const Point &a = points[p_index];
	const Point &b = points[p_index + 1];
	return curve_bake::bezier(p_offset, a.position, a.out, b.in, b.position);
}

// The whole part picks the segment and the fraction is the parameter on it: 1.25 is a quarter of
// the parameter range from point 1 to point 2. Limiting the value to the point count first keeps
// the cast to int in range for huge or infinite input, and interpolate() then returns the last
// point. An empty path is reported there.
Vector3 Curve3D::interpolatef(real_t p_findex) const {
	if (!(p_findex >= 0)) {
		p_findex = 0; // before the first point, or not a number
	} else if (p_findex >= points.size()) {
		p_findex = points.size();
	}
	return interpolate((int)p_findex, Math::fmod(p_findex, (real_t)1.0));
}

// Any value is stored and read back unchanged; effective_interval() replaces one that is not above
// 0 where it is used.
void Curve3D::set_bake_interval(float p_tolerance) {
	bake_interval = p_tolerance;
	_changed();
}

// The flag decides whether a bake fills the up vector array, so switching it has to invalidate the
// whole cache.
void Curve3D::set_up_vector_enabled(bool p_enable) {
	up_vector_enabled = p_enable;
	_changed();
}

// Rebuilds all cached arrays from the control points, or returns at once when they are current. It
// is const because the cache members are mutable, which lets const queries trigger it. A curve
// that was never edited starts with a clean flag and empty arrays, which already matches a path
// without points.
void Curve3D::_bake() const {
	if (!bake_dirty) {
		return;
	}
	baked_length = 0;
	bake_dirty = false;
	if (points.size() == 0) {
		baked_points.resize(0);
		baked_tilts.resize(0);
		baked_up_vectors.resize(0);
		return;
	}
	// A lone point has no segment to walk and no direction, so it gets length 0 and, if enabled,
	// the default up of +Y.
	if (points.size() == 1) {
		baked_points.resize(1);
		baked_points.set(0, points[0].position);
		baked_tilts.resize(1);
		baked_tilts.set(0, points[0].tilt);
		if (up_vector_enabled) {
			baked_up_vectors.resize(1);
			baked_up_vectors.set(0, Vector3(0, 1, 0));
		} else {
			baked_up_vectors.resize(0);
		}
		return;
	}
	const float interval = curve_bake::effective_interval(bake_interval);
	if (!(bake_interval > 0)) {
		ERR_PRINT("Curve3D bake interval must be above 0; baking with 0.01.");
	}
	// The bake collects into growing lists because the number of points is known only after the
	// walk. Every push to one list is paired with a push to the other, which keeps the indices
	// aligned.
	Vector<Vector3> pointlist;
	Vector<float> tiltlist;
	pointlist.push_back(points[0].position);
	tiltlist.push_back(points[0].tilt);
	auto segment = [this](int i, float t) {
		return curve_bake::bezier(t, points[i].position, points[i].out, points[i + 1].in, points[i + 1].position);
	};
	// A point's tilt follows the segment parameter, not the distance.
	auto bake = [&](const Vector3 &p_pos, int i, float p) {
		pointlist.push_back(p_pos);
		tiltlist.push_back(points[i].tilt + (points[i + 1].tilt - points[i].tilt) * p);
	};
	int count = 0;
	// The walk reports the points it finds through the bake lambda, but neither the first nor the
	// last control point; those are added before and after it.
	const Vector3 pos = curve_bake::walk(points.size(), points[0].position, interval, segment, bake, &count);
	const Vector3 lastpos = points[points.size() - 1].position;
	const float rem = pos.distance_to(lastpos);
	// Counts one interval for each span baked so far, plus the straight remainder to the end. On a
	// straight path 2.5 long with interval 1, the list holds the points at about 0, 1 and 2, so
	// the length is 2 * 1 + 0.5 = 2.5. This must run before lastpos is pushed, or the short last
	// span would count as a whole interval too.
	baked_length = (pointlist.size() - 1) * interval + rem;
	pointlist.push_back(lastpos);
	tiltlist.push_back(points[points.size() - 1].tilt);

	baked_points.resize(pointlist.size());
	baked_tilts.resize(tiltlist.size());
	{
		PoolVector3Array::Write w = baked_points.write();
		PoolRealArray::Write wt = baked_tilts.write();
		for (int i = 0; i < pointlist.size(); i++) {
			w[i] = pointlist[i];
			wt[i] = tiltlist[i];
		}
	}
	// Resizing to 0 when disabled drops the vectors of an earlier bake, so the up vector queries
	// see an empty array.
	baked_up_vectors.resize(up_vector_enabled ? pointlist.size() : 0);
	if (up_vector_enabled) {
		// Runs last because it reads the finished baked_points and writes into an array already
		// sized to match.
		_bake_up_vectors();
	}
}

// Turns the up vector along with the path: each point's up is the previous
// up with its component along the new direction removed; where the path
// turns onto (or against) the up vector, the previous direction takes over.
void Curve3D::_bake_up_vectors() const {
	PoolVector3Array::Read r = baked_points.read();
	PoolVector3Array::Write w = baked_up_vectors.write();
	// Seeds for the first point, which has no span leading to it. Its result is provisional and is
	// overwritten once the first real direction is known, at i == 1.
	Vector3 forward(0, 0, 1);
	Vector3 up(0, 1, 0);
	for (int i = 0; i < baked_points.size(); i++) {
		const Vector3 direction = i == 0 ? forward : (r[i] - r[i - 1]).normalized();
		const real_t dot = direction.dot(up);
		Vector3 new_up;
		// When the direction is nearly parallel to up, their cross product is close to zero and
		// gives no usable side vector. A path going along +Z that turns straight up gets -forward
		// = (0, 0, -1) as its new up, as if the follower had pitched backwards; turning straight
		// down gives (0, 0, 1).
		if ((double)dot > 0.99999) {
			new_up = -forward;
		} else if ((double)dot < -0.99999) {
			new_up = forward;
		} else {
			const Vector3 side = up.cross(direction).normalized();
			new_up = direction.cross(side).normalized();
		}
		w[i] = new_up;
		if (i == 1) {
			w[0] = new_up;
		}
		forward = direction;
		up = new_up;
	}
}

float Curve3D::get_baked_length() const {
	_bake();
	return baked_length;
}

Vector3 Curve3D::interpolate_baked(float p_offset, bool p_cubic) const {
	_bake();
	const int pc = baked_points.size();
	// The shared function indexes the last baked point without testing for an empty array, so the
	// check has to come first.
	ERR_FAIL_COND_V(pc == 0, Vector3());
	return curve_bake::interpolate_baked(baked_points, baked_length, curve_bake::effective_interval(bake_interval), p_offset, p_cubic);
}

// Blends linearly between the two baked tilts around the offset. The span arithmetic mirrors
// curve_bake::interpolate_baked(), so position and tilt at one offset use the same span and
// fraction; change them together.
float Curve3D::interpolate_baked_tilt(float p_offset) const {
	_bake();
	const int pc = baked_tilts.size();
	ERR_FAIL_COND_V(pc == 0, 0);
	PoolRealArray::Read r = baked_tilts.read();
	if (pc == 1) {
		return r[0];
	}
	// A NaN offset passes both end tests below: its span, floor(NaN) made an
	// int, lies outside the baked tilts, and its fraction is NaN, so the
	// blend would be NaN. It reads as the start, as an offset before it does.
	if (!(p_offset >= 0)) {
		return r[0];
	}
	if (p_offset >= baked_length) {
		return r[pc - 1];
	}
	const float interval = curve_bake::effective_interval(bake_interval);
	const int idx = curve_bake::span_of(p_offset, interval, pc - 1);
	float frac = Math::fmod(p_offset, interval);
	// Keeps idx + 1 inside the array for the blend at the end.
	if (idx >= pc - 1) {
		return r[pc - 1];
	}
	if (idx == pc - 2) {
		// The last span is usually shorter than the interval, so its fraction is taken against its
		// own length. With interval 1 and length 2.5, offset 2.25 falls in span 2 with 0.25 left
		// over, and 0.25 / 0.5 = 0.5 is halfway. A last span of a whole interval leaves remainder
		// 0 and divides by the interval instead.
		const float last_span = Math::fmod(baked_length, interval);
		if (frac > 0 && last_span > 0) {
			frac /= last_span;
		} else {
			frac /= interval;
		}
	} else {
		frac /= interval;
	}
	return r[idx] + (r[idx + 1] - r[idx]) * frac;
}

Vector3 Curve3D::interpolate_baked_up_vector(float p_offset, bool p_apply_tilt) const {
	_bake();
	const int count = baked_up_vectors.size();
	// Empty either because the path has no points or because up vectors were disabled at the bake;
	// both are reported and give +Y.
	ERR_FAIL_COND_V(count == 0, Vector3(0, 1, 0));
	PoolVector3Array::Read r = baked_up_vectors.read();
	// One point gives no direction to roll about, so p_apply_tilt has no effect here.
	if (count == 1) {
		return r[0];
	}
	PoolVector3Array::Read rp = baked_points.read();
	PoolRealArray::Read rt = baked_tilts.read();
	const float interval = curve_bake::effective_interval(bake_interval);
	// A NaN offset comes through the clamp as NaN: its span, floor(NaN) made
	// an int, lies outside the baked up vectors, and its fraction would turn
	// the rotation NaN. It reads as the start.
	const float offset = p_offset == p_offset ? CLAMP(p_offset, 0.0f, baked_length) : 0.0f;
	int idx = curve_bake::span_of(offset, interval, count - 1);
	const float frac = Math::fmod(offset, interval);
	// No span starts at the last point, so the roll axis comes from the span leading into it. idx
	// - 1 is valid because a count of 1 has already returned.
	if (idx >= count - 1) {
		idx = count - 1;
		if (!p_apply_tilt) {
			return r[idx];
		}
		const Vector3 axis = (rp[idx] - rp[idx - 1]).normalized();
		return r[idx].rotated(axis, rt[idx]);
	}
	const Vector3 forward = (rp[idx + 1] - rp[idx]).normalized();
	Vector3 up = r[idx];
	Vector3 up1 = r[idx + 1];
	// Both ends are rolled before the blend, each about the direction of the span leaving its
	// point. The final span has no successor, so its end reuses that span's direction.
	if (p_apply_tilt) {
		up.rotate(forward, rt[idx]);
		const Vector3 forward1 = idx + 2 < count ? (rp[idx + 2] - rp[idx + 1]).normalized() : forward;
		up1.rotate(forward1, rt[idx + 1]);
	}
	const Vector3 cross = up.cross(up1);
	// The up vectors are blended by rotating one towards the other, which keeps the length that a
	// linear blend would shorten. Parallel vectors give no cross product to normalize, so the path
	// direction serves as the axis: equal vectors then turn by 0, opposite ones by half a turn
	// about the path.
	const Vector3 axis = (double)cross.length_squared() < 0.00001 * 0.00001 ? forward : cross.normalized();
	// atan2 of the cross length and the dot gives an angle from 0 to pi. For perpendicular unit
	// vectors it is atan2(1, 0), a quarter turn, so a frac of half the interval rotates up by 45
	// degrees.
	const real_t angle = Math::atan2(cross.length(), up.dot(up1));
	return up.rotated(axis, angle * frac / interval);
}

PoolVector3Array Curve3D::get_baked_points() const {
	_bake();
	return baked_points;
}

PoolRealArray Curve3D::get_baked_tilts() const {
	_bake();
	return baked_tilts;
}

PoolVector3Array Curve3D::get_baked_up_vectors() const {
	_bake();
	return baked_up_vectors;
}

Vector3 Curve3D::get_closest_point(const Vector3 &p_to_point) const {
	_bake();
	const int pc = baked_points.size();
	ERR_FAIL_COND_V(pc == 0, Vector3());
	// The shared search requires somewhere to write the distance; here it is discarded.
	float offset;
	return curve_bake::closest(baked_points, curve_bake::effective_interval(bake_interval), p_to_point, &offset);
}

float Curve3D::get_closest_offset(const Vector3 &p_to_point) const {
	_bake();
	const int pc = baked_points.size();
	ERR_FAIL_COND_V(pc == 0, 0.0f);
	float offset = 0;
	curve_bake::closest(baked_points, curve_bake::effective_interval(bake_interval), p_to_point, &offset);
	return offset;
}

// Takes each end point followed by its handle, whereas bezier() wants both handles between the end
// points, so the lambda reorders them. Mixing up p_b and p_in would still compile, as both are
// Vector3.
bool Curve3D::_bake_segment3d(Map<float, Vector3> &r_bake, float p_begin, float p_end, const Vector3 &p_a, const Vector3 &p_out, const Vector3 &p_b, const Vector3 &p_in, int p_depth, int p_max_depth, float p_tol) const {
	auto segment = [&](float t) { return curve_bake::bezier(t, p_a, p_out, p_in, p_b); };
	return curve_bake::subdivide(r_bake, p_begin, p_end, segment, p_depth, p_max_depth, p_tol);
}

// Works from the control points and never touches the baked cache. p_tolerance is an angle in
// degrees, and p_max_stages limits the halving depth: the default 5 allows at most 2^6 - 1 = 63
// added points per segment. A single control point gives a polyline of that one point.
PoolVector3Array Curve3D::tessellate(int p_max_stages, float p_tolerance) const {
	PoolVector3Array tess;
	if (points.size() == 0) {
		return tess;
	}
	// Points past what memory holds (a long path at a fine tolerance) give an
	// empty polyline, reported, and leave the process going.
	Vector<Map<float, Vector3>> midpoints;
	ERR_FAIL_COND_V(midpoints.resize(points.size() - 1) != OK, PoolVector3Array());
	// Counts the first point, then for each segment its end point and its midpoints. Three control
	// points with 2 and 3 midpoints give 1 + 3 + 4 = 8. The fill loop below must write exactly
	// this many.
	int pc = 1;
	for (int i = 0; i < points.size() - 1; i++) {
		const bool whole = _bake_segment3d(midpoints.write[i], 0, 1, points[i].position, points[i].out, points[i + 1].position, points[i + 1].in, 0, p_max_stages, p_tolerance);
		ERR_FAIL_COND_V(!whole, PoolVector3Array());
		pc++;
		pc += midpoints[i].size();
	}
	ERR_FAIL_COND_V(tess.resize(pc) != OK, PoolVector3Array());
	PoolVector3Array::Write bpw = tess.write();
	bpw[0] = points[0].position;
	int pidx = 0;
	for (int i = 0; i < points.size() - 1; i++) {
		// Subdivision inserts a segment's middle before the points of its halves, so this relies
		// on the map handing its entries out in order of their key, the segment parameter.
		for (const Map<float, Vector3>::Element *E = midpoints[i].front(); E; E = E->next()) {
			pidx++;
			bpw[pidx] = E->value();
		}
		pidx++;
		bpw[pidx] = points[i + 1].position;
	}
	return tess;
}

// Packs each point as in, out, position, so the position of point 2 is at index 2 * 3 + 2 = 8.
// Tilts go in a separate array, one per point. _set_data() depends on this layout.
Dictionary Curve3D::_get_data() const {
	Dictionary dc;
	PoolVector3Array d;
	d.resize(points.size() * 3);
	PoolRealArray t;
	t.resize(points.size());
	{
		PoolVector3Array::Write w = d.write();
		PoolRealArray::Write wt = t.write();
		for (int i = 0; i < points.size(); i++) {
			w[i * 3 + 0] = points[i].in;
			w[i * 3 + 1] = points[i].out;
			w[i * 3 + 2] = points[i].position;
			wt[i] = points[i].tilt;
		}
	}
	dc["points"] = d;
	dc["tilts"] = t;
	return dc;
}

// Replaces the path with stored data. The key and multiple-of-three checks come before the resize,
// so data failing them leaves the current points alone.
void Curve3D::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("points"));
	ERR_FAIL_COND(!p_data.has("tilts"));
	const PoolVector3Array rp = p_data["points"];
	const int pc = rp.size();
	ERR_FAIL_COND(pc % 3 != 0);
	const PoolRealArray rtl = p_data["tilts"];
	points.resize(pc / 3);
	PoolVector3Array::Read r = rp.read();
	PoolRealArray::Read rt = rtl.read();
	for (int i = 0; i < points.size(); i++) {
		Point &p = points.write[i];
		p.in = r[i * 3 + 0];
		p.out = r[i * 3 + 1];
		p.position = r[i * 3 + 2];
		// A short tilt list leaves the remaining points unrolled.
		p.tilt = i < rtl.size() ? rt[i] : 0.0f;
	}
	// Marks the bake stale directly instead of through _changed(), so loading emits no changed
	// signal from here.
	bake_dirty = true;
}

void Curve3D::_bind_methods() {
	ClassDB::bind_method("get_point_count", &Curve3D::get_point_count);
	// Trailing values are defaults for the last parameters in script calls. They repeat the
	// defaults in the class declaration, which serve C++ callers, so the two have to be kept
	// equal.
	ClassDB::bind_method("add_point", &Curve3D::add_point, Vector3(), Vector3(), -1);
	ClassDB::bind_method("set_point_position", &Curve3D::set_point_position);
	ClassDB::bind_method("get_point_position", &Curve3D::get_point_position);
	ClassDB::bind_method("set_point_tilt", &Curve3D::set_point_tilt);
	ClassDB::bind_method("get_point_tilt", &Curve3D::get_point_tilt);
	ClassDB::bind_method("set_point_in", &Curve3D::set_point_in);
	ClassDB::bind_method("get_point_in", &Curve3D::get_point_in);
	ClassDB::bind_method("set_point_out", &Curve3D::set_point_out);
	ClassDB::bind_method("get_point_out", &Curve3D::get_point_out);
	ClassDB::bind_method("remove_point", &Curve3D::remove_point);
	ClassDB::bind_method("clear_points", &Curve3D::clear_points);
	ClassDB::bind_method("interpolate", &Curve3D::interpolate);
	ClassDB::bind_method("interpolatef", &Curve3D::interpolatef);
	ClassDB::bind_method("set_bake_interval", &Curve3D::set_bake_interval);
	ClassDB::bind_method("get_bake_interval", &Curve3D::get_bake_interval);
	ClassDB::bind_method("set_up_vector_enabled", &Curve3D::set_up_vector_enabled);
	ClassDB::bind_method("is_up_vector_enabled", &Curve3D::is_up_vector_enabled);
	ClassDB::bind_method("get_baked_length", &Curve3D::get_baked_length);
	ClassDB::bind_method("interpolate_baked", &Curve3D::interpolate_baked, false);
	ClassDB::bind_method("interpolate_baked_up_vector", &Curve3D::interpolate_baked_up_vector, false);
	ClassDB::bind_method("get_baked_points", &Curve3D::get_baked_points);
	ClassDB::bind_method("get_baked_tilts", &Curve3D::get_baked_tilts);
	ClassDB::bind_method("get_baked_up_vectors", &Curve3D::get_baked_up_vectors);
	ClassDB::bind_method("get_closest_point", &Curve3D::get_closest_point);
	ClassDB::bind_method("get_closest_offset", &Curve3D::get_closest_offset);
	ClassDB::bind_method("tessellate", &Curve3D::tessellate, 5, 4);
	ClassDB::bind_method("_get_data", &Curve3D::_get_data);
	ClassDB::bind_method("_set_data", &Curve3D::_set_data);

	// The range is a hint for editing; the setter itself does not enforce it. Its lower end equals
	// the interval a bake falls back to.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_interval", PROPERTY_HINT_RANGE, "0.01,512,0.01"), "set_bake_interval", "get_bake_interval");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | 1048576), "_set_data", "_get_data");
	ADD_GROUP("Up Vector", "up_vector_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "up_vector_enabled"), "set_up_vector_enabled", "is_up_vector_enabled");
}
