#include "core/math/geometry.h"

#include "core/math/polygon_partition.h"
#include "core/math/triangulate.h"

/* 3D polygon by a plane */

enum PlaneSide : int8_t {
	SIDE_INSIDE = 1, // more than 0.00001 below the plane
	SIDE_BOUNDARY = 0,
	SIDE_OUTSIDE = -1, // more than 0.00001 above it
};

// Where the edge from the inside vertex p_in to p_other meets the plane.
static Vector3 _plane_crossing(const Plane &p_plane, const Vector3 &p_in, const Vector3 &p_other) {
	const Vector3 segment = p_in - p_other;
	const real_t t = p_plane.distance_to(p_in) / p_plane.normal.dot(segment);
	return p_in + segment * -t;
}

Vector<Vector3> Geometry::clip_polygon(const Vector<Vector3> &p_polygon, const Plane &p_plane) {
	const int n = p_polygon.size();
	if (n == 0) {
		return p_polygon;
	}
	Vector<int8_t> sides;
	// A side array the allocator refuses would be written through null.
	ERR_FAIL_COND_V(sides.resize(n) != OK, Vector<Vector3>());
	int8_t *side = sides.ptrw();
	const Vector3 *points = p_polygon.ptr();
	int inside_count = 0;
	int outside_count = 0;
	for (int i = 0; i < n; i++) {
		const real_t dist = p_plane.distance_to(points[i]);
		if (dist < -CMP_POINT_IN_PLANE_EPSILON) {
			side[i] = SIDE_INSIDE;
			inside_count++;
		} else if (dist > CMP_POINT_IN_PLANE_EPSILON) {
			side[i] = SIDE_OUTSIDE;
			outside_count++;
		} else {
			side[i] = SIDE_BOUNDARY;
		}
	}
	if (outside_count == 0) {
		return p_polygon;
	}
	if (inside_count == 0) {
		return Vector<Vector3>();
	}

	Vector<Vector3> clipped;
	for (int i = 0, previous = n - 1; i < n; previous = i++) {
		if (side[i] == SIDE_OUTSIDE) {
			if (side[previous] == SIDE_INSIDE) {
				clipped.push_back(_plane_crossing(p_plane, points[previous], points[i]));
			}
			continue;
		}
		if (side[i] == SIDE_INSIDE && side[previous] == SIDE_OUTSIDE) {
			clipped.push_back(_plane_crossing(p_plane, points[i], points[previous]));
		}
		clipped.push_back(points[i]);
	}
	return clipped;
}

/* 2D polygons */

Vector<int> Geometry::triangulate_polygon(const Vector<Vector2> &p_polygon) {
	Vector<int> triangles;
	if (!Triangulate::triangulate(p_polygon, triangles)) {
		return Vector<int>();
	}
	return triangles;
}

Vector<Vector<Vector2>> Geometry::decompose_polygon_in_convex(Vector<Vector2> p_polygon) {
	Vector<Vector<Vector2>> decomp;

	TriangulatorPoly input;
	if (!input.Init(p_polygon.size())) {
		ERR_PRINT("Convex decomposing failed!");
		return decomp;
	}
	for (int i = 0; i < p_polygon.size(); i++) {
		input[i] = p_polygon[i];
	}
	input.SetOrientation(TRIANGULATOR_CCW);

	List<TriangulatorPoly> in_polys, no_holes, parts;
	in_polys.push_back(input);
	bool ok = TriangulatorPartition::RemoveHoles(&in_polys, &no_holes) != 0;
	for (List<TriangulatorPoly>::Element *E = no_holes.front(); E && ok; E = E->next()) {
		ok = TriangulatorPartition::ConvexPartition_HM(&E->get(), &parts) != 0;
	}
	if (!ok || decomp.resize(parts.size()) != OK) {
		ERR_PRINT("Convex decomposing failed!");
		return Vector<Vector<Vector2>>();
	}

	int idx = 0;
	for (List<TriangulatorPoly>::Element *E = parts.front(); E; E = E->next()) {
		decomp.write[idx++] = E->get().get_points();
	}
	return decomp;
}

// (a - o) x (b - o), the two products first.
static QV_FORCE_INLINE real_t _cross(const Vector2 &p_o, const Vector2 &p_a, const Vector2 &p_b) {
	return (p_a.x - p_o.x) * (p_b.y - p_o.y) - (p_a.y - p_o.y) * (p_b.x - p_o.x);
}

Vector<Vector2> Geometry::convex_hull_2d(Vector<Vector2> p_points) {
	const int n = p_points.size();
	Vector<Vector2> hull;
	// 2n past the largest int would overflow, and a hull the allocator
	// refuses would be written through null.
	ERR_FAIL_COND_V(n > INT32_MAX / 2 || hull.resize(2 * n) != OK, Vector<Vector2>());
	p_points.sort();
	const Vector2 *P = p_points.ptr();
	Vector2 *H = hull.ptrw();

	// Lower chain, then the upper chain back to the start; each point is
	// pushed at most twice, so k never passes 2n.
	int k = 0;
	for (int i = 0; i < n; i++) {
		while (k >= 2 && _cross(H[k - 2], H[k - 1], P[i]) <= 0) {
			k--;
		}
		H[k++] = P[i];
	}
	for (int i = n - 2, t = k + 1; i >= 0; i--) {
		while (k >= t && _cross(H[k - 2], H[k - 1], P[i]) <= 0) {
			k--;
		}
		H[k++] = P[i];
	}
	hull.resize(k);
	return hull;
}

Vector<Vector3> Geometry::compute_convex_mesh_points(const Plane *p_planes, int p_plane_count) {
	Vector<Vector3> points;
	for (int i = p_plane_count - 1; i >= 0; i--) {
		for (int j = i - 1; j >= 0; j--) {
			for (int k = j - 1; k >= 0; k--) {
				Vector3 corner;
				if (!p_planes[i].intersect_3(p_planes[j], p_planes[k], &corner)) {
					continue;
				}
				bool outside = false;
				for (int m = 0; m < p_plane_count && !outside; m++) {
					outside = m != i && m != j && m != k && p_planes[m].distance_to(corner) > CMP_EPSILON;
				}
				if (!outside) {
					points.push_back(corner);
				}
			}
		}
	}
	return points;
}

/* Segments */

template <class V>
static V _closest_point_to_segment(const V &p_point, const V *p_segment) {
	const V p = p_point - p_segment[0];
	const V n = p_segment[1] - p_segment[0];
	const real_t l2 = n.length_squared();
	if (l2 < 1e-20) {
		return p_segment[0]; // both ends the same
	}
	const real_t t = p.dot(n) / l2;
	if (t <= 0) {
		return p_segment[0];
	}
	if (t >= 1) {
		return p_segment[1];
	}
	return p_segment[0] + n * t;
}

Vector3 Geometry::get_closest_point_to_segment(const Vector3 &p_point, const Vector3 *p_segment) {
	return _closest_point_to_segment(p_point, p_segment);
}

bool Geometry::segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result) {
	const Vector2 B = p_to_a - p_from_a;
	const real_t len = B.dot(B);
	if (len <= 0) {
		return false;
	}
	const Vector2 Bn = B / len;
	const Vector2 C = p_from_b - p_from_a;
	const Vector2 D = p_to_b - p_from_a;

	// b's ends in a's frame: x along a (0 at its start, 1 at its end), y to its left.
	const Vector2 Cp(C.x * Bn.x + C.y * Bn.y, C.y * Bn.x - C.x * Bn.y);
	const Vector2 Dp(D.x * Bn.x + D.y * Bn.y, D.y * Bn.x - D.x * Bn.y);
	if ((Cp.y < 0 && Dp.y < 0) || (Cp.y >= 0 && Dp.y >= 0)) {
		return false; // b stays on one side of a's line
	}
	const real_t t = Dp.x + (Cp.x - Dp.x) * Dp.y / (Dp.y - Cp.y);
	if (t < 0 || t > 1) {
		return false;
	}
	if (r_result) {
		*r_result = p_from_a + B * t;
	}
	return true;
}
