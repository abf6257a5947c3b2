// BitMap: tracing set areas into outline polygons. Each area is found in
// row order, marked with an 8-neighbour flood fill (an explicit stack, so
// a large area cannot exhaust the call stack), traced along pixel edges by
// marching squares and simplified by Ramer-Douglas-Peucker (an explicit
// work list: a long outline cannot either).

#include "scene/resources/bit_map.h"

#include "core/string/print_string.h"
#include "core/templates/set.h"

#include <cmath>

namespace {

struct FillBitsStackEntry {
	Point2i pos; // the pixel whose 3 x 3 neighbourhood was being scanned
	int i = 0; // the neighbour column the walk entered from it
	int j = 0; // the neighbour row
};

bool _inside(const Rect2i &p_rect, int p_x, int p_y) {
	return p_x >= p_rect.position.x && p_x < p_rect.position.x + p_rect.size.x && p_y >= p_rect.position.y && p_y < p_rect.position.y + p_rect.size.y;
}

// Marks in p_map the set pixels of p_src inside p_rect that are 8-connected
// to p_start through set pixels inside p_rect.
void fill_region(const BitMap &p_src, BitMap &p_map, const Point2i &p_start, const Rect2i &p_rect) {
	Vector<FillBitsStackEntry> stack;
	int top = 0;
	Point2i pos = p_start;
	int next_i = pos.x - 1;
	int next_j = pos.y - 1;
	for (;;) {
		bool pushed = false;
		for (int i = next_i; i <= pos.x + 1 && !pushed; i++) {
			for (int j = (i == next_i ? next_j : pos.y - 1); j <= pos.y + 1; j++) {
				if (!_inside(p_rect, i, j) || p_map.get_bit_fast(i, j) || !p_src.get_bit_fast(i, j)) {
					continue;
				}
				p_map.set_bit(Point2(i, j), true);
				FillBitsStackEntry e;
				e.pos = pos;
				e.i = i;
				e.j = j;
				if (top == stack.size()) {
					stack.push_back(e);
				} else {
					stack.write[top] = e;
				}
				top++;
				pos = Point2i(i, j);
				next_i = pos.x - 1;
				next_j = pos.y - 1;
				pushed = true;
				break;
			}
		}
		if (pushed) {
			continue;
		}
		if (top == 0) {
			break;
		}
		top--;
		const FillBitsStackEntry &e = stack[top];
		pos = e.pos;
		// Resume after (e.i, e.j): the next row, else the next column's top.
		next_i = e.i;
		next_j = e.j + 1;
		if (next_j > pos.y + 1) {
			next_i++;
			next_j = pos.y - 1;
		}
	}
	print_verbose("BitMap: Max stack size: " + itos(stack.size()));
}

// The distance of p_p to the line through p_a and p_b (not the segment).
float _line_distance(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_p) {
	if (p_a.x == p_b.x) {
		return Math::abs(p_p.x - p_b.x);
	}
	if (p_a.y == p_b.y) {
		return Math::abs(p_p.y - p_b.y);
	}
	const float slope = (p_b.y - p_a.y) / (p_b.x - p_a.x);
	const float intercept = p_a.y - slope * p_a.x;
	const float num = Math::abs(intercept + (slope * p_p.x - p_p.y));
	return float(num / std::sqrt(double(slope * slope) + 1.0));
}

// Ramer-Douglas-Peucker over p_v: the first and last points stay; a run is
// split at its farthest interior point when that lies beyond p_tolerance.
// The runs are worked off left first, so the output is the concatenation
// the recursive form gives.
Vector<Vector2> rdp(const Vector<Vector2> &p_v, float p_tolerance) {
	Vector<Vector2> out;
	Vector<Point2i> work; // [begin, end) runs of p_v, the next one last
	work.push_back(Point2i(0, p_v.size()));
	while (!work.empty()) {
		const Point2i run = work[work.size() - 1];
		work.resize(work.size() - 1);
		const int n = run.y - run.x;
		if (n < 3) {
			for (int k = run.x; k < run.y; k++) {
				out.push_back(p_v[k]);
			}
			continue;
		}
		const Vector2 &a = p_v[run.x];
		const Vector2 &b = p_v[run.y - 1];
		float dist = 0;
		int index = 0;
		for (int k = run.x + 1; k < run.y - 1; k++) {
			const float d = _line_distance(a, b, p_v[k]);
			if (d > dist) {
				dist = d;
				index = k;
			}
		}
		if (dist > p_tolerance) {
			work.push_back(Point2i(index, run.y));
			work.push_back(Point2i(run.x, index));
		} else {
			out.push_back(a);
			out.push_back(b);
		}
	}
	return out;
}

Vector<Vector2> reduce(const Vector<Vector2> &points, const Rect2i &p_rect, float p_epsilon) {
	const int size = points.size();
	ERR_FAIL_COND_V(size < 3, Vector<Vector2>());
	if (size <= 8) {
		return points;
	}
	const float maxEp = MIN(p_rect.size.width, p_rect.size.height);
	const float ep = CLAMP(p_epsilon, 0.0f, maxEp * 0.5f);
	Vector<Vector2> result = rdp(points, ep);
	const Vector2 last = result[result.size() - 1];
	if (last.y > result[0].y && last.distance_to(result[0]) < ep * 0.5f) {
		result.write[0].y = last.y;
		result.resize(result.size() - 1);
	}
	return result;
}

} // namespace

Vector<Vector2> BitMap::_march_square(const Rect2i &p_rect, const Point2i &p_start) const {
	Point2i cur = p_start;
	Point2i prev_step;
	uint32_t count = 0;
	Vector<Vector2> _points;
	Set<Point2i> case9s;
	Set<Point2i> case6s;
	do {
		int sv = 0;
		const int corners[4][2] = { { -1, -1 }, { 0, -1 }, { -1, 0 }, { 0, 0 } };
		for (int c = 0; c < 4; c++) {
			const int x = cur.x + corners[c][0];
			const int y = cur.y + corners[c][1];
			if (_inside(p_rect, x, y) && get_bit_fast(x, y)) {
				sv |= 1 << c;
			}
		}
		ERR_FAIL_COND_V(sv == 0 || sv == 15, Vector<Vector2>());

		// The step for each square value; 6 and 9 are the saddles, whose
		// way out depends on whether the trace has passed them before.
		static const Point2i steps[16] = {
			Point2i(), Point2i(0, -1), Point2i(1, 0), Point2i(1, 0),
			Point2i(-1, 0), Point2i(0, -1), Point2i(), Point2i(1, 0),
			Point2i(0, 1), Point2i(), Point2i(0, 1), Point2i(0, 1),
			Point2i(-1, 0), Point2i(0, -1), Point2i(-1, 0), Point2i()
		};
		Point2i step = steps[sv];
		if (sv == 6) {
			if (case6s.has(cur)) {
				case6s.erase(cur);
				step = Point2i(-1, 0);
			} else {
				case6s.insert(cur);
				step = Point2i(1, 0);
			}
		} else if (sv == 9) {
			if (case9s.has(cur)) {
				case9s.erase(cur);
				step = Point2i(0, 1);
			} else {
				case9s.insert(cur);
				step = Point2i(0, -1);
			}
		}

		cur = cur + step;
		const Vector2 point(cur.x - p_rect.position.x, cur.y - p_rect.position.y);
		if (step == prev_step) {
			_points.write[_points.size() - 1] = point;
		} else {
			_points.push_back(point);
		}
		count++;
		ERR_FAIL_COND_V((int)count > width * height, _points);
		prev_step = step;
	} while (cur != p_start);
	return _points;
}

Vector<Vector<Vector2>> BitMap::clip_opaque_to_polygons(const Rect2 &p_rect, float p_epsilon) const {
	const Rect2i r = clip_to_map(p_rect);
	print_verbose("BitMap: Rect: " + itos(r.position.x) + ", " + itos(r.position.y) + ", " + itos(r.size.x) + ", " + itos(r.size.y));

	Ref<BitMap> fill;
	fill.instance();
	fill->create(get_size());

	Vector<Vector<Vector2>> polygons;
	for (int y = r.position.y; y < r.position.y + r.size.y; y++) {
		for (int x = r.position.x; x < r.position.x + r.size.x; x++) {
			if (fill->get_bit_fast(x, y) || !get_bit_fast(x, y)) {
				continue;
			}
			fill_region(*this, *fill, Point2i(x, y), r);
			Vector<Vector2> polygon = _march_square(r, Point2i(x, y));
			print_verbose("BitMap: Pre reduce: " + itos(polygon.size()));
			polygon = reduce(polygon, r, p_epsilon);
			print_verbose("BitMap: Post reduce: " + itos(polygon.size()));
			if (polygon.size() < 3) {
				print_verbose("Invalid polygon, skipped");
				continue;
			}
			polygons.push_back(polygon);
		}
	}
	return polygons;
}

Array BitMap::_opaque_to_polygons_bind(const Rect2 &p_rect, float p_epsilon) const {
	const Vector<Vector<Vector2>> polygons = clip_opaque_to_polygons(p_rect, p_epsilon);
	Array result;
	result.resize(polygons.size());
	for (int i = 0; i < polygons.size(); i++) {
		PoolVector<Vector2> points;
		points.resize(polygons[i].size());
		PoolVector<Vector2>::Write w = points.write();
		for (int j = 0; j < polygons[i].size(); j++) {
			w[j] = polygons[i][j];
		}
		w.release();
		result[i] = points;
	}
	return result;
}
