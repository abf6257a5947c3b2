#ifndef QV_CURVE_BAKE_H
#define QV_CURVE_BAKE_H

// The path arithmetic Curve2D and Curve3D share, written once over the
// vector type so both give the same float operations in the same order:
// the Bezier segment, the walk that places baked points one bake interval
// apart, the distance and nearest-point queries on the baked points, and
// the adaptive subdivision behind tessellate.

#include "core/base/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/templates/map.h"
#include "core/templates/pool_vector.h"

namespace curve_bake {

// The least interval a bake uses: the setter takes any value, but taken as
// given, an interval of 0 or below has the walk bake a point at every step
// (a negative one without end: the walk's parameter stalls short of the
// segment's end) and the queries divide by it.
static const float MIN_INTERVAL = 0.01f;
// A bake stops adding points past this many. Each baked point moves the
// walk's parameter on by at least 1/2048 of the step it halved (0.1, or the
// rest of the segment near its end), so one segment bakes at most some
// 30000 points, but the table grows with the path's point count: a file's
// thousands of points at a tiny interval would ask for some 100 million
// points, gigabytes. At this bound (16.8 million points, the most some 600
// segments can give) a bake takes
// about 2 s and 270 MB for a plane path, 720 MB for a 3D one with its tilts
// and up vectors. Unbounded, both would grow with the path's point count.
static const int MAX_POINTS = 1 << 24;

// The interval a bake and the distance queries work with.
inline float effective_interval(float p_interval) {
	return p_interval > 0 ? p_interval : MIN_INTERVAL;
}

// The segment from a (its out handle a + ao) to b (its in handle b + bi) at t.
template <class V>
V bezier(real_t t, const V &a, const V &ao, const V &bi, const V &b) {
	const real_t omt = 1.0f - t;
	const real_t omt2 = omt * omt;
	const real_t omt3 = omt2 * omt;
	const real_t t2 = t * t;
	const real_t t3 = t2 * t;
	return a * omt3 + (a + ao) * omt2 * t * 3.0f + (b + bi) * omt * t2 * 3.0f + b * t3;
}

inline float half_way(float p_low, float p_high) {
	return (float)((double)p_low + ((double)p_high - (double)p_low) * 0.5);
}

// Walks every segment from parameter 0 in steps of at most 0.1, and where a
// step lands farther than the interval from the last baked point, halves
// back ten times to the crossing and bakes it. p_segment(i, t) evaluates
// segment i; p_bake(pos, i, t) receives each point found on segment i at
// the parameter the walk continues from. Returns the last point baked.
template <class V, class Segment, class Bake>
V walk(int p_point_count, const V &p_first, float p_interval, Segment p_segment, Bake p_bake, int *r_count) {
	V pos = p_first;
	int count = 1;
	for (int i = 0; i < p_point_count - 1; i++) {
		float step = 0.1f;
		float p = 0;
		while (p < 1.0f) {
			float np = p + step;
			if (np > 1.0f) {
				np = 1.0f;
			}
			V npp = p_segment(i, np);
			float d = pos.distance_to(npp);
			if (d > p_interval) {
				float low = p;
				float hi = np;
				float mid = half_way(low, hi);
				for (int j = 0; j < 10; j++) {
					npp = p_segment(i, mid);
					d = pos.distance_to(npp);
					if (p_interval < d) {
						hi = mid;
					} else {
						low = mid;
					}
					mid = half_way(low, hi);
				}
				pos = npp;
				p = mid;
				if (count >= MAX_POINTS) {
					ERR_PRINT("Curve bake stopped: too many points for the bake interval.");
					*r_count = count;
					return pos;
				}
				p_bake(pos, i, p);
				count++;
			} else {
				p = np;
			}
		}
	}
	*r_count = count;
	return pos;
}

// The span an offset along the path falls in, 0 to p_last: an offset that
// is not a number, or one whose quotient has no int (a length from a file of
// huge or NaN points), is kept inside the baked points.
inline int span_of(float p_offset, float p_interval, int p_last) {
	const double span = Math::floor((double)p_offset / (double)p_interval);
	if (!(span > 0)) {
		return 0;
	}
	return span >= (double)p_last ? p_last : (int)span;
}

// The baked point at a distance along the path, linear or Catmull-Rom
// between baked points. The last span is usually shorter than the interval.
template <class V>
V interpolate_baked(const PoolVector<V> &p_points, float p_length, float p_interval, real_t p_offset, bool p_cubic) {
	const int pc = p_points.size();
	typename PoolVector<V>::Read r = p_points.read();
	if (pc == 1) {
		return r[0];
	}
	if (!(p_offset >= 0)) {
		return r[0]; // before the start, or not a number
	}
	if (p_offset >= p_length) {
		return r[pc - 1];
	}
	const int idx = span_of(p_offset, p_interval, pc - 1);
	float frac = Math::fmod(p_offset, p_interval);
	if (idx >= pc - 1) {
		return r[pc - 1];
	}
	if (idx == pc - 2) {
		// A last span of a whole interval leaves no remainder to divide by.
		const float last_span = Math::fmod(p_length, p_interval);
		if (frac > 0 && last_span > 0) {
			frac /= last_span;
		} else {
			frac /= p_interval;
		}
	} else {
		frac /= p_interval;
	}
	if (p_cubic) {
		const V pre = idx > 0 ? r[idx - 1] : r[idx];
		const V post = (idx < (pc - 2)) ? r[idx + 2] : r[idx + 1];
		return r[idx].cubic_interpolate(r[idx + 1], pre, post, frac);
	}
	return r[idx].linear_interpolate(r[idx + 1], frac);
}

// The nearest point of the baked polyline, every span taken as one whole
// interval long; r_offset gets its distance along the path.
template <class V>
V closest(const PoolVector<V> &p_points, float p_interval, const V &p_to, float *r_offset) {
	const int pc = p_points.size();
	typename PoolVector<V>::Read r = p_points.read();
	if (pc == 1) {
		*r_offset = 0;
		return r[0];
	}
	V nearest;
	float nearest_dist = -1.0f;
	float nearest_offset = 0;
	float offset = 0;
	for (int i = 0; i < pc - 1; i++) {
		const V origin = r[i];
		const V direction = (r[i + 1] - origin) / p_interval;
		float d = (p_to - origin).dot(direction);
		d = CLAMP(d, 0.0f, p_interval);
		const V proj = origin + direction * d;
		const float dist = proj.distance_squared_to(p_to);
		if (nearest_dist < 0.0f || dist < nearest_dist) {
			nearest = proj;
			nearest_dist = dist;
			nearest_offset = offset + d;
		}
		offset += p_interval;
	}
	*r_offset = nearest_offset;
	return nearest;
}

// The deepest a tessellation looks: every level doubles the tests of a
// segment, and the test goes on at every depth whether or not the level
// above found a bend, so depth K costs 2^(K+1) - 1 tests and up to as many
// points per segment. At this depth the worst segment (a bend found at
// every test: 8.4 million points) takes about 1.1 s and 700 MB; every level
// more doubles the time (a script's depth of 30 would run 2^31 tests per
// segment, minutes) and adds up to twice the memory, and a depth of 100000
// would overflow the stack.
static const int MAX_TESSELLATE_DEPTH = 22;

// Adds the midpoint of [p_begin, p_end] when the path bends there by more
// than the tolerance, then looks into both halves down to p_max_depth
// (bounded by MAX_TESSELLATE_DEPTH). The bound holds per segment only, so a
// long path at a fine tolerance can ask for more points than memory holds:
// false, at the first point the map refuses (reported), with no look further.
template <class M, class Segment>
bool subdivide(M &r_bake, real_t p_begin, real_t p_end, Segment p_segment, int p_depth, int p_max_depth, real_t p_tol) {
	if (p_max_depth > MAX_TESSELLATE_DEPTH) {
		p_max_depth = MAX_TESSELLATE_DEPTH;
	}
	const real_t mp = half_way(p_begin, p_end);
	typedef decltype(p_segment(p_begin)) V;
	const V beg = p_segment(p_begin);
	const V mid = p_segment(mp);
	const V end = p_segment(p_end);
	const V na = (mid - beg).normalized();
	const V nb = (end - mid).normalized();
	const real_t dp = na.dot(nb);
	if (dp < Math::cos((float)(p_tol * Math_PI / 180.0))) {
		if (unlikely(!r_bake.insert(mp, mid))) {
			return false; // the map reported it
		}
	}
	if (p_depth < p_max_depth) {
		return subdivide(r_bake, p_begin, mp, p_segment, p_depth + 1, p_max_depth, p_tol) &&
				subdivide(r_bake, mp, p_end, p_segment, p_depth + 1, p_max_depth, p_tol);
	}
	return true;
}

} // namespace curve_bake

#endif // QV_CURVE_BAKE_H
