// The polygon booleans and offsets of Geometry, on the Clipper library.
// Clipper computes on 64-bit integers and throws on bad input or when it runs
// out of memory; nothing may escape into the engine, so every call into it is
// wrapped, and every coordinate is checked before it is converted.

#include "core/math/geometry.h"

#include "core/math/math_funcs.h"
#include "core/string/ustring.h"

#include <polyclipping/clipper.hpp>

// Units of the caller's space per integer unit is 1 / SCALE_FACTOR.
static constexpr double SCALE_FACTOR = 100000.0;
// Clipper takes magnitudes up to 2^62 - 1; a truncated double below 2^62 fits.
static constexpr double CLIPPER_LIMIT = 4611686018427387904.0;
// 2^63: a double below it converts to a signed 64-bit integer.
static constexpr double INT64_LIMIT = 9223372036854775808.0;
// Clipper's miter limit, and its arc tolerance in integer units (0.25 units).
static constexpr double MITER_LIMIT = 2.0;
static constexpr double ARC_TOLERANCE = 25000.0;

static const ClipperLib::ClipType CLIP_TYPES[] = {
	ClipperLib::ctUnion, // OPERATION_UNION
	ClipperLib::ctDifference, // OPERATION_DIFFERENCE
	ClipperLib::ctIntersection, // OPERATION_INTERSECTION
	ClipperLib::ctXor, // OPERATION_XOR
};
static const ClipperLib::JoinType JOIN_TYPES[] = {
	ClipperLib::jtSquare, // JOIN_SQUARE
	ClipperLib::jtRound, // JOIN_ROUND
	ClipperLib::jtMiter, // JOIN_MITER
};
static const ClipperLib::EndType END_TYPES[] = {
	ClipperLib::etClosedPolygon, // END_POLYGON
	ClipperLib::etClosedLine, // END_JOINED
	ClipperLib::etOpenButt, // END_BUTT
	ClipperLib::etOpenSquare, // END_SQUARE
	ClipperLib::etOpenRound, // END_ROUND
};

// The table entry for p_value, or the first entry when it is out of range.
template <class T, int N>
static T _pick(const T (&p_table)[N], int p_value) {
	return (p_value >= 0 && p_value < N) ? p_table[p_value] : p_table[0];
}

// Whether every point has an integer form: no NaN or infinite coordinate and
// none that scales beyond Clipper's range. r_max grows to the largest scaled
// magnitude met.
static bool _in_clipper_range(const Vector<Point2> &p_points, double &r_max) {
	const Point2 *points = p_points.ptr();
	for (int i = 0; i < p_points.size(); i++) {
		const double x = Math::abs((double)points[i].x * SCALE_FACTOR);
		const double y = Math::abs((double)points[i].y * SCALE_FACTOR);
		if (!(x < CLIPPER_LIMIT && y < CLIPPER_LIMIT)) { // also false for NaN
			return false;
		}
		r_max = MAX(r_max, MAX(x, y));
	}
	return true;
}

// The scaled points, truncated toward zero (checked by _in_clipper_range first).
static ClipperLib::Path _to_clipper_path(const Vector<Point2> &p_points) {
	const int n = p_points.size();
	const Point2 *points = p_points.ptr();
	ClipperLib::Path path;
	path.reserve(n);
	for (int i = 0; i < n; i++) {
		path.push_back(ClipperLib::IntPoint((ClipperLib::cInt)((double)points[i].x * SCALE_FACTOR), (ClipperLib::cInt)((double)points[i].y * SCALE_FACTOR)));
	}
	return path;
}

// Appends every Clipper path, converted back, to r_result in Clipper's order.
static void _from_clipper_paths(const ClipperLib::Paths &p_paths, Vector<Vector<Point2>> &r_result) {
	for (const ClipperLib::Path &path : p_paths) {
		Vector<Point2> polypath;
		if (polypath.resize((int)path.size()) != OK) {
			return; // out of memory, reported by the vector
		}
		Point2 *out = polypath.ptrw();
		for (size_t i = 0; i < path.size(); i++) {
			out[i] = Point2((real_t)path[i].X / (real_t)SCALE_FACTOR, (real_t)path[i].Y / (real_t)SCALE_FACTOR);
		}
		r_result.push_back(polypath);
	}
}

// Runs p_execute, which fills Clipper's paths and tells whether the sweep
// succeeded, and converts the paths back. A sweep that did not run (nothing
// to sweep: empty or flat paths) gives an empty result without a report.
// Whatever Clipper throws (bad input it found, running out of memory)
// becomes a report and an empty result.
template <class F>
static Vector<Vector<Point2>> _run_clipper(F p_execute) {
	try {
		ClipperLib::Paths paths;
		if (!p_execute(paths)) {
			return Vector<Vector<Point2>>();
		}
		Vector<Vector<Point2>> result;
		_from_clipper_paths(paths, result);
		return result;
	} catch (const std::exception &e) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String("Polygon clipping failed: ") + String(e.what()));
	} catch (...) {
		ERR_PRINT("Polygon clipping failed: unknown exception");
	}
	return Vector<Vector<Point2>>();
}

Vector<Vector<Point2>> Geometry::_polypaths_do_operation(PolyBooleanOperation p_op, const Vector<Point2> &p_polypath_a, const Vector<Point2> &p_polypath_b, bool is_a_open) {
	double max_coord = 0;
	const bool coordinates_in_range = _in_clipper_range(p_polypath_a, max_coord) && _in_clipper_range(p_polypath_b, max_coord);
	ERR_FAIL_COND_V(!coordinates_in_range, Vector<Vector<Point2> >());

	return _run_clipper([&](ClipperLib::Paths &r_paths) {
		const ClipperLib::ClipType op = _pick(CLIP_TYPES, p_op);
		ClipperLib::Clipper clipper;
		clipper.AddPath(_to_clipper_path(p_polypath_a), ClipperLib::ptSubject, !is_a_open);
		clipper.AddPath(_to_clipper_path(p_polypath_b), ClipperLib::ptClip, true);
		if (!is_a_open) {
			return clipper.Execute(op, r_paths, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
		}
		// Open subjects come back only in a tree, as top-level open nodes.
		ClipperLib::PolyTree tree;
		const bool executed = clipper.Execute(op, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
		for (int i = 0; i < tree.ChildCount(); i++) {
			if (tree.Childs[i]->IsOpen()) {
				r_paths.push_back(tree.Childs[i]->Contour);
			}
		}
		return executed;
	});
}

Vector<Vector<Point2>> Geometry::_polypath_offset(const Vector<Point2> &p_polypath, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type) {
	double max_coord = 0;
	const double delta = (double)p_delta * SCALE_FACTOR;
	// Clipper places each offset point, at most 2 |delta| (the miter limit)
	// from its source on each axis, by converting a double to a 64-bit
	// integer, and tests it against its range only afterwards. Beyond the
	// 64-bit range, and for NaN, that conversion is undefined and its value
	// passes the test: a polygon grown by 1e30 or by NaN would come back
	// empty without a report. Such a distance is refused here; short of it,
	// Clipper throws for points outside its own range (reported by
	// _run_clipper) and makes every offset that stays inside.
	const bool coordinates_in_range = _in_clipper_range(p_polypath, max_coord) && max_coord + 2 * Math::abs(delta) < INT64_LIMIT;
	ERR_FAIL_COND_V(!coordinates_in_range, Vector<Vector<Point2> >());

	return _run_clipper([&](ClipperLib::Paths &r_paths) {
		ClipperLib::ClipperOffset offset(MITER_LIMIT, ARC_TOLERANCE);
		offset.AddPath(_to_clipper_path(p_polypath), _pick(JOIN_TYPES, p_join_type), _pick(END_TYPES, p_end_type));
		offset.Execute(r_paths, delta);
		return true;
	});
}
