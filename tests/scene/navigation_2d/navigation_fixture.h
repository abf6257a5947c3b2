#ifndef QV_TEST_NAVIGATION_FIXTURE_H
#define QV_TEST_NAVIGATION_FIXTURE_H

// Shapes for the navigation tests: navigation polygons made of axis-aligned
// squares (given directly as vertices and index lists, or as outlines), and
// the test whether a point lies strictly inside one of a resource's convex
// polygons.

#include "core/math/math_funcs.h"
#include "core/math/vector2.h"
#include "scene/navigation_2d/navigation_polygon.h"

#include <initializer_list>
#include <vector>

namespace navigation_fixture {

inline Vector<int> ints(std::initializer_list<int> p_values) {
	Vector<int> v;
	for (int i : p_values) {
		v.push_back(i);
	}
	return v;
}

inline PoolVector<Vector2> square_outline(float p_x, float p_y, float p_size, bool p_clockwise = false) {
	PoolVector<Vector2> points;
	points.push_back(Vector2(p_x, p_y));
	if (p_clockwise) {
		points.push_back(Vector2(p_x, p_y + p_size));
		points.push_back(Vector2(p_x + p_size, p_y + p_size));
		points.push_back(Vector2(p_x + p_size, p_y));
	} else {
		points.push_back(Vector2(p_x + p_size, p_y));
		points.push_back(Vector2(p_x + p_size, p_y + p_size));
		points.push_back(Vector2(p_x, p_y + p_size));
	}
	return points;
}

// One polygon per outline, each over vertices of its own.
inline Ref<NavigationPolygon> polygons_of(const std::vector<PoolVector<Vector2>> &p_outlines) {
	Ref<NavigationPolygon> np;
	np.instance();
	PoolVector<Vector2> vertices;
	for (const PoolVector<Vector2> &outline : p_outlines) {
		Vector<int> indices;
		for (int i = 0; i < outline.size(); i++) {
			indices.push_back(vertices.size());
			vertices.push_back(outline[i]);
		}
		np->add_polygon(indices);
	}
	np->set_vertices(vertices);
	return np;
}

inline Ref<NavigationPolygon> square_polygon(float p_x, float p_y, float p_size, bool p_clockwise = false) {
	return polygons_of({ square_outline(p_x, p_y, p_size, p_clockwise) });
}

// The area of a resource's polygons (each as a loop over its indices).
inline float polygons_area(const Ref<NavigationPolygon> &p_np) {
	const PoolVector<Vector2> v = p_np->get_vertices();
	float area = 0;
	for (int i = 0; i < p_np->get_polygon_count(); i++) {
		const Vector<int> p = p_np->get_polygon(i);
		float twice = 0;
		for (int j = 0; j < p.size(); j++) {
			twice += v[p[j]].cross(v[p[(j + 1) % p.size()]]);
		}
		area += Math::abs(twice) / 2;
	}
	return area;
}

// Whether the point lies strictly inside one of the (convex) polygons.
inline bool covered(const Ref<NavigationPolygon> &p_np, const Vector2 &p_point) {
	const PoolVector<Vector2> v = p_np->get_vertices();
	for (int i = 0; i < p_np->get_polygon_count(); i++) {
		const Vector<int> p = p_np->get_polygon(i);
		int positive = 0;
		int negative = 0;
		for (int j = 0; j < p.size(); j++) {
			const float c = (v[p[(j + 1) % p.size()]] - v[p[j]]).cross(p_point - v[p[j]]);
			positive += c > 0;
			negative += c < 0;
		}
		if (positive == p.size() || negative == p.size()) {
			return true;
		}
	}
	return false;
}

} // namespace navigation_fixture

#endif // QV_TEST_NAVIGATION_FIXTURE_H
