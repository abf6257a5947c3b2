// The curved primitive meshes: latitude-longitude grids with a duplicated
// column where the texture wraps. Fractions are 32-bit floats; angles are
// formed in double precision and their sines and cosines narrowed to 32
// bits before use, except where a product is noted to be formed in double
// first; the results are bit-exact against those rules.

#include "scene/resources/primitive_meshes.h"
#include "scene/resources/primitive_meshes_arrays.h"

#include <cmath>

namespace {

const double TAU_D = 6.283185307179586;
const double PI_D = 3.141592653589793;
const double HALF_PI_D = 1.5707963267948966;
const float ROUND_ONE_THIRD = 1.0 / 3.0; // 0.33333334
const float ROUND_TWO_THIRDS = 2.0 / 3.0; // 0.6666667

// The curved generators hand a tangent over as three floats.
struct GridArrays : PrimitiveMeshArrays {
	void add(const Vector3 &p_point, const Vector3 &p_normal, float tx, float ty, float tz, const Vector2 &p_uv) {
		PrimitiveMeshArrays::add(p_point, p_normal, Vector3(tx, ty, tz), p_uv);
	}
	// The two triangles closing the quad left of column i, between the
	// previous row (starting at p_prev) and this one (at p_this).
	void grid_quad(int p_prev, int p_this, int i) {
		triangle(p_prev + i - 1, p_prev + i, p_this + i - 1);
		triangle(p_prev + i, p_this + i, p_this + i - 1);
	}
};

inline float row_fraction(int j, int p_rings) {
	return float(j) / float(p_rings + 1);
}

// height * 0.5 in double, height * v in single, the difference in double.
inline float slab_coordinate(float p_height, float v) {
	return float(double(p_height) * 0.5 - double(p_height * v));
}

} // namespace

void SphereMesh::_create_mesh_array(Array &p_arr) const {
	if (_too_many_vertices((double(rings) + 2) * (double(radial_segments) + 1))) {
		return;
	}
	GridArrays g;
	const double scale = is_hemisphere ? double(height) : double(height) * 0.5;
	int thisrow = 0;
	int prevrow = 0;
	for (int j = 0; j <= rings + 1; j++) {
		const float v = row_fraction(j, rings);
		const float w = float(std::sin(PI_D * v));
		const float y = float(scale * std::cos(PI_D * v));
		for (int i = 0; i <= radial_segments; i++) {
			const float u = float(i) / float(radial_segments);
			const float x = float(std::sin(u * TAU_D));
			const float z = float(std::cos(u * TAU_D));
			if (is_hemisphere && y < 0.0) {
				g.add(Vector3(radius * x * w, 0.0, z * radius * w), Vector3(0.0, -1.0, 0.0), z, 0.0, -x, Vector2(u, v));
			} else {
				const Vector3 p(radius * x * w, y, z * radius * w);
				g.add(p, p.normalized(), z, 0.0, -x, Vector2(u, v));
			}
			if (i > 0 && j > 0) {
				g.grid_quad(prevrow, thisrow, i);
			}
		}
		prevrow = thisrow;
		thisrow = g.point;
	}
	g.store(p_arr);
}

void CylinderMesh::_create_mesh_array(Array &p_arr) const {
	// The side's rings + 2 rows of radial_segments + 1 points, then a centre
	// and radial_segments + 1 points for each end that has a cap.
	const double cap_points = double(radial_segments) + 2;
	const double caps = (top_radius > 0.0 ? cap_points : 0.0) + (bottom_radius > 0.0 ? cap_points : 0.0);
	if (_too_many_vertices((double(rings) + 2) * (double(radial_segments) + 1) + caps)) {
		return;
	}
	GridArrays g;
	int thisrow = 0;
	int prevrow = 0;
	for (int j = 0; j <= rings + 1; j++) {
		const float v = row_fraction(j, rings);
		const float r = (bottom_radius - top_radius) * v + top_radius;
		const float y = slab_coordinate(height, v);
		for (int i = 0; i <= radial_segments; i++) {
			const float u = float(i) / float(radial_segments);
			const float x = float(std::sin(u * TAU_D));
			const float z = float(std::cos(u * TAU_D));
			g.add(Vector3(x * r, y, z * r), Vector3(x, 0.0, z), z, 0.0, -x, Vector2(u, v * 0.5));
			if (i > 0 && j > 0) {
				g.grid_quad(prevrow, thisrow, i);
			}
		}
		prevrow = thisrow;
		thisrow = g.point;
	}

	// The caps: a fan around a centre on each end that has a radius.
	if (top_radius > 0.0) {
		const float y = height * 0.5;
		const int centre = g.point;
		g.add(Vector3(0.0, y, 0.0), Vector3(0.0, 1.0, 0.0), 1.0, 0.0, 0.0, Vector2(0.25, 0.75));
		for (int i = 0; i <= radial_segments; i++) {
			const float r = float(i) / float(radial_segments);
			const float x = float(std::sin(r * TAU_D));
			const float z = float(std::cos(r * TAU_D));
			const Vector2 uv(float((double(x) + 1.0) * 0.25), float(0.5 + (double(z) + 1.0) * 0.25));
			g.add(Vector3(x * top_radius, y, z * top_radius), Vector3(0.0, 1.0, 0.0), 1.0, 0.0, 0.0, uv);
			if (i > 0) {
				g.triangle(centre, g.point - 1, g.point - 2);
			}
		}
	}
	if (bottom_radius > 0.0) {
		const float y = height * -0.5;
		const int centre = g.point;
		g.add(Vector3(0.0, y, 0.0), Vector3(0.0, -1.0, 0.0), 1.0, 0.0, 0.0, Vector2(0.75, 0.75));
		for (int i = 0; i <= radial_segments; i++) {
			const float r = float(i) / float(radial_segments);
			const float x = float(std::sin(r * TAU_D));
			const float z = float(std::cos(r * TAU_D));
			const Vector2 uv(float(0.5 + (double(x) + 1.0) * 0.25), float(1.0 - (double(z) + 1.0) * 0.25));
			g.add(Vector3(x * bottom_radius, y, z * bottom_radius), Vector3(0.0, -1.0, 0.0), 1.0, 0.0, 0.0, uv);
			if (i > 0) {
				g.triangle(centre, g.point - 2, g.point - 1);
			}
		}
	}
	g.store(p_arr);
}

void CapsuleMesh::_create_mesh_array(Array &p_arr) const {
	if (_too_many_vertices(3 * (double(rings) + 2) * (double(radial_segments) + 1))) {
		return;
	}
	GridArrays g;
	// Around a row: u = 0 lies towards -Y; the tangent is (cos 2πu, sin 2πu, 0).
	struct Around {
		float s, t;
	};
	auto around = [this](int i) {
		const float u = float(i) / float(radial_segments);
		return Around{ float(std::sin(u * TAU_D)), -float(std::cos(u * TAU_D)) };
	};

	// Top hemisphere: from the pole at mid_height / 2 + radius down to the full ring.
	int thisrow = g.point;
	int prevrow = 0;
	for (int j = 0; j <= rings + 1; j++) {
		const float v = row_fraction(j, rings);
		const float w = float(std::sin(HALF_PI_D * v));
		const float z = float(double(radius) * std::cos(HALF_PI_D * v));
		for (int i = 0; i <= radial_segments; i++) {
			const float u = float(i) / float(radial_segments);
			const Around a = around(i);
			const Vector3 p(a.s * radius * w, a.t * radius * w, z);
			g.add(p + Vector3(0.0, 0.0, 0.5 * mid_height), p.normalized(), -a.t, a.s, 0.0, Vector2(u, v * ROUND_ONE_THIRD));
			if (i > 0 && j > 0) {
				g.grid_quad(prevrow, thisrow, i);
			}
		}
		prevrow = thisrow;
		thisrow = g.point;
	}

	// The tube.
	thisrow = g.point;
	prevrow = 0;
	for (int j = 0; j <= rings + 1; j++) {
		const float v = row_fraction(j, rings);
		const float z = slab_coordinate(mid_height, v);
		for (int i = 0; i <= radial_segments; i++) {
			const float u = float(i) / float(radial_segments);
			const Around a = around(i);
			g.add(Vector3(a.s * radius, a.t * radius, z), Vector3(a.s, a.t, 0.0), -a.t, a.s, 0.0, Vector2(u, ROUND_ONE_THIRD + v * ROUND_ONE_THIRD));
			if (i > 0 && j > 0) {
				g.grid_quad(prevrow, thisrow, i);
			}
		}
		prevrow = thisrow;
		thisrow = g.point;
	}

	// Bottom hemisphere: from the full ring down to the pole.
	thisrow = g.point;
	prevrow = 0;
	for (int j = 0; j <= rings + 1; j++) {
		const float v = row_fraction(j, rings) + 1.0f;
		const float w = float(std::sin(HALF_PI_D * v));
		const float z = float(double(radius) * std::cos(HALF_PI_D * v));
		for (int i = 0; i <= radial_segments; i++) {
			const float u = float(i) / float(radial_segments);
			const Around a = around(i);
			const Vector3 p(a.s * radius * w, a.t * radius * w, z);
			const Vector2 uv(u, float(double(ROUND_TWO_THIRDS) + (double(v) - 1.0) * double(ROUND_ONE_THIRD)));
			g.add(p + Vector3(0.0, 0.0, -0.5 * mid_height), p.normalized(), -a.t, a.s, 0.0, uv);
			if (i > 0 && j > 0) {
				g.grid_quad(prevrow, thisrow, i);
			}
		}
		prevrow = thisrow;
		thisrow = g.point;
	}
	g.store(p_arr);
}
