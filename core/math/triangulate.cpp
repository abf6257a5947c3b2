#include "core/math/triangulate.h"

#include "core/math/math_defs.h"

real_t Triangulate::get_area(const Vector<Vector2> &p_contour) {
	const int n = p_contour.size();
	const Vector2 *c = p_contour.ptr();
	real_t area = 0;
	for (int p = n - 1, q = 0; q < n; p = q++) {
		area += c[p].cross(c[q]);
	}
	return area * 0.5f;
}

// Whether the corner A, B, C (counter-clockwise) is an ear of the working
// polygon: convex beyond the threshold and holding none of its other vertices.
// Strict mode: a vertex on an edge blocks the ear; relaxed mode: only one
// strictly inside does, and flat corners pass.
static bool _is_ear(const Vector2 *p_points, const int *p_indices, int p_count, int p_u, int p_v, int p_w, bool p_relaxed) {
	const Vector2 &A = p_points[p_indices[p_u]];
	const Vector2 &B = p_points[p_indices[p_v]];
	const Vector2 &C = p_points[p_indices[p_w]];

	const double threshold = p_relaxed ? -CMP_EPSILON : CMP_EPSILON;
	const real_t turn = (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
	if (threshold > turn) {
		return false;
	}

	for (int p = 0; p < p_count; p++) {
		if (p == p_u || p == p_v || p == p_w) {
			continue;
		}
		const Vector2 &P = p_points[p_indices[p]];
		const real_t c_side = (C - B).cross(P - B);
		const real_t a_side = (A - C).cross(P - C);
		const real_t b_side = (B - A).cross(P - A);
		const bool inside = p_relaxed ? (c_side > 0 && a_side > 0 && b_side > 0) : (c_side >= 0 && a_side >= 0 && b_side >= 0);
		if (inside) {
			return false;
		}
	}
	return true;
}

bool Triangulate::triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result) {
	const int n = p_contour.size();
	if (n < 3) {
		return false;
	}

	// The working polygon runs counter-clockwise; a zero area counts as clockwise.
	Vector<int> order;
	if (order.resize(n) != OK) {
		return false;
	}
	int *V = order.ptrw();
	const bool ccw = get_area(p_contour) > 0;
	for (int v = 0; v < n; v++) {
		V[v] = ccw ? v : (n - 1) - v;
	}

	const Vector2 *points = p_contour.ptr();
	bool relaxed = false;
	int nv = n;
	int budget = 2 * nv - 1; // failed candidates left before the next mode
	int v = nv - 1;

	while (nv > 2) {
		int u = v;
		if (u >= nv) {
			u = 0;
		}
		v = u + 1;
		if (v >= nv) {
			v = 0;
		}
		int w = v + 1;
		if (w >= nv) {
			w = 0;
		}

		if (_is_ear(points, V, nv, u, v, w, relaxed)) {
			if (r_result.push_back(V[u]) || r_result.push_back(V[v]) || r_result.push_back(V[w])) {
				return false; // out of memory, reported by the vector
			}
			for (int s = v, t = v + 1; t < nv; s++, t++) {
				V[s] = V[t];
			}
			nv--;
			budget = 2 * nv - 1;
		} else if (budget > 0) {
			budget--;
		} else if (!relaxed) {
			relaxed = true;
			budget = 2 * nv;
		} else {
			return false;
		}
	}
	return true;
}
