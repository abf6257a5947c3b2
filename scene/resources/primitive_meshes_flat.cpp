// The flat-faced primitive meshes: grids walked row by row with their
// coordinates accumulated (each step's quotient in double precision, added
// in double, rounded back to 32 bits), texture coordinates from the integer
// grid indices. The cube and the prism lay their faces out in an atlas of
// three columns and two rows: front, right, back above; left, top, bottom
// below (the prism has no top).

#include "scene/resources/primitive_meshes.h"
#include "scene/resources/primitive_meshes_arrays.h"

namespace {

const float ONE_THIRD = 1.0 / 3.0; // 0.33333334
const float TWO_THIRDS = 2.0 / 3.0; // 0.6666667

struct FlatArrays : PrimitiveMeshArrays {
	// A paired pass's two quads left of column i: the first face at even
	// offsets of the row, the second at odd ones.
	void paired_quads(int p_prev, int p_this, int i) {
		const int p = p_prev + i * 2;
		const int t = p_this + i * 2;
		triangle(p - 2, p, t - 2);
		triangle(p, t, t - 2);
		triangle(p - 1, p + 1, t - 1);
		triangle(p + 1, t + 1, t - 1);
	}
	void single_quad(int p_prev, int p_this, int i) {
		const int p = p_prev + i;
		const int t = p_this + i;
		triangle(p - 1, p, t - 1);
		triangle(p, t, t - 1);
	}
};

// The next grid coordinate: p_extent / (p_cuts + 1) in double, added in double.
inline float grid_step(float p_coordinate, float p_extent, int p_cuts) {
	return float(double(p_coordinate) + double(p_extent) / (p_cuts + 1.0));
}

// i / (k (cuts + 1)) in double, rounded to 32 bits.
inline float grid_fraction(int i, int k, int p_cuts) {
	return float(double(i) / (double(k) * (p_cuts + 1.0)));
}

// One face of a paired pass: where a grid point lands, and its frame.
struct FaceRule {
	Vector3 (*position)(float row, float column, const Vector3 &p_half);
	Vector3 normal;
	Vector3 tangent;
	Vector2 atlas; // the face's cell offset
};

// A paired pass over rows (p_rows cuts, extent p_row_extent from p_row_start)
// and columns; both faces of every grid point, then the quads behind it.
void paired_pass(FlatArrays &g, const FaceRule &p_first, const FaceRule &p_second, const Vector3 &p_half, float p_row_start, float p_row_extent, int p_rows, float p_column_start, float p_column_extent, int p_columns) {
	int thisrow = g.point;
	int prevrow = 0;
	float row = p_row_start;
	for (int j = 0; j <= p_rows + 1; j++) {
		float column = p_column_start;
		for (int i = 0; i <= p_columns + 1; i++) {
			const float u = grid_fraction(i, 3, p_columns);
			const float v = grid_fraction(j, 2, p_rows);
			g.add(p_first.position(row, column, p_half), p_first.normal, p_first.tangent, Vector2(p_first.atlas.x + u, p_first.atlas.y + v));
			g.add(p_second.position(row, column, p_half), p_second.normal, p_second.tangent, Vector2(p_second.atlas.x + u, p_second.atlas.y + v));
			if (i > 0 && j > 0) {
				g.paired_quads(prevrow, thisrow, i);
			}
			column = grid_step(column, p_column_extent, p_columns);
		}
		row = grid_step(row, p_row_extent, p_rows);
		prevrow = thisrow;
		thisrow = g.point;
	}
}

} // namespace

// The vertices of a grid of p_a by p_b cuts.
static inline double primitive_grid_points(int p_a, int p_b) {
	return (double(p_a) + 2) * (double(p_b) + 2);
}

void CubeMesh::_create_mesh_array(Array &p_arr) const {
	if (_too_many_vertices(2 * (primitive_grid_points(subdivide_w, subdivide_h) + primitive_grid_points(subdivide_d, subdivide_h) + primitive_grid_points(subdivide_w, subdivide_d)))) {
		return;
	}
	FlatArrays g;
	const Vector3 start = size * -0.5;
	const Vector3 half = -start;
	// Rows of pass 1 and 2 run along Y, of pass 3 along Z; (row, column).
	const FaceRule front = { [](float y, float x, const Vector3 &h) { return Vector3(x, -y, h.z); }, Vector3(0, 0, 1), Vector3(1, 0, 0), Vector2(0, 0) };
	const FaceRule back = { [](float y, float x, const Vector3 &h) { return Vector3(-x, -y, -h.z); }, Vector3(0, 0, -1), Vector3(-1, 0, 0), Vector2(TWO_THIRDS, 0) };
	const FaceRule right = { [](float y, float z, const Vector3 &h) { return Vector3(h.x, -y, -z); }, Vector3(1, 0, 0), Vector3(0, 0, -1), Vector2(ONE_THIRD, 0) };
	const FaceRule left = { [](float y, float z, const Vector3 &h) { return Vector3(-h.x, -y, z); }, Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector2(0, 0.5) };
	const FaceRule top = { [](float z, float x, const Vector3 &h) { return Vector3(-x, h.y, -z); }, Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector2(ONE_THIRD, 0.5) };
	const FaceRule bottom = { [](float z, float x, const Vector3 &h) { return Vector3(x, -h.y, -z); }, Vector3(0, -1, 0), Vector3(1, 0, 0), Vector2(TWO_THIRDS, 0.5) };
	paired_pass(g, front, back, half, start.y, size.y, subdivide_h, start.x, size.x, subdivide_w);
	paired_pass(g, right, left, half, start.y, size.y, subdivide_h, start.z, size.z, subdivide_d);
	paired_pass(g, top, bottom, half, start.z, size.z, subdivide_d, start.x, size.x, subdivide_w);
	g.store(p_arr);
}

void PrismMesh::_create_mesh_array(Array &p_arr) const {
	if (_too_many_vertices(2 * primitive_grid_points(subdivide_w, subdivide_h) + 2 * primitive_grid_points(subdivide_d, subdivide_h) + primitive_grid_points(subdivide_w, subdivide_d))) {
		return;
	}
	FlatArrays g;
	const Vector3 start = size * -0.5;

	// Front and back: each row narrows towards the ridge (scale 0 at the
	// top row, 1 at the base).
	int thisrow = g.point;
	int prevrow = 0;
	float y = start.y;
	for (int j = 0; j <= subdivide_h + 1; j++) {
		const float scale = (y - start.y) / size.y;
		const float row_left = float(start.x + size.x * (1.0 - scale) * left_to_right);
		const float row_width = scale * size.x;
		const float front_offset = float((1.0 - scale) * ONE_THIRD * left_to_right);
		const float back_offset = float((1.0 - scale) * ONE_THIRD * (1.0 - left_to_right));
		float x = 0.0;
		for (int i = 0; i <= subdivide_w + 1; i++) {
			const float u = grid_fraction(i, 3, subdivide_w) * scale;
			const float v = grid_fraction(j, 2, subdivide_h);
			g.add(Vector3(row_left + x, -y, -start.z), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector2(front_offset + u, v));
			g.add(Vector3(row_left + row_width - x, -y, start.z), Vector3(0, 0, -1), Vector3(-1, 0, 0), Vector2((TWO_THIRDS + back_offset) + u, v));
			if (i > 0 && j == 1) {
				// The top row is the ridge: one triangle per face and column.
				const int p = prevrow + i * 2;
				const int t = thisrow + i * 2;
				g.triangle(p, t, t - 2);
				g.triangle(p + 1, t + 1, t - 1);
			} else if (i > 0 && j > 0) {
				g.paired_quads(prevrow, thisrow, i);
			}
			x = grid_step(x, scale * size.x, subdivide_w);
		}
		y = grid_step(y, size.y, subdivide_h);
		prevrow = thisrow;
		thisrow = g.point;
	}

	// The sloped sides, each with one normal over its whole face.
	Vector3 normal_left = Vector3(-size.y, size.x * left_to_right, 0.0).normalized();
	Vector3 normal_right = Vector3(size.y, size.x * (1.0 - left_to_right), 0.0).normalized();
	thisrow = g.point;
	prevrow = 0;
	y = start.y;
	for (int j = 0; j <= subdivide_h + 1; j++) {
		const float scale = (y - start.y) / size.y;
		const float left = float(start.x + (1.0 - scale) * size.x * left_to_right);
		const float right = left + size.x * scale;
		float z = start.z;
		for (int i = 0; i <= subdivide_d + 1; i++) {
			const float u = grid_fraction(i, 3, subdivide_d);
			const float v = grid_fraction(j, 2, subdivide_h);
			g.add(Vector3(right, -y, -z), normal_right, Vector3(0, 0, -1), Vector2(ONE_THIRD + u, v));
			g.add(Vector3(left, -y, z), normal_left, Vector3(0, 0, 1), Vector2(u, 0.5f + v));
			if (i > 0 && j > 0) {
				g.paired_quads(prevrow, thisrow, i);
			}
			z = grid_step(z, size.z, subdivide_d);
		}
		y = grid_step(y, size.y, subdivide_h);
		prevrow = thisrow;
		thisrow = g.point;
	}

	// The bottom, a single face.
	thisrow = g.point;
	prevrow = 0;
	float z = start.z;
	for (int j = 0; j <= subdivide_d + 1; j++) {
		float x = start.x;
		for (int i = 0; i <= subdivide_w + 1; i++) {
			const float u = grid_fraction(i, 3, subdivide_w);
			const float v = grid_fraction(j, 2, subdivide_d);
			g.add(Vector3(x, start.y, -z), Vector3(0, -1, 0), Vector3(1, 0, 0), Vector2(TWO_THIRDS + u, 0.5f + v));
			if (i > 0 && j > 0) {
				g.single_quad(prevrow, thisrow, i);
			}
			x = grid_step(x, size.x, subdivide_w);
		}
		z = grid_step(z, size.z, subdivide_d);
		prevrow = thisrow;
		thisrow = g.point;
	}
	g.store(p_arr);
}

void PlaneMesh::_create_mesh_array(Array &p_arr) const {
	if (_too_many_vertices(primitive_grid_points(subdivide_w, subdivide_d))) {
		return;
	}
	FlatArrays g;
	const Vector2 start = size * -0.5;
	int thisrow = g.point;
	int prevrow = 0;
	float z = start.y;
	for (int j = 0; j <= subdivide_d + 1; j++) {
		float x = start.x;
		for (int i = 0; i <= subdivide_w + 1; i++) {
			const float u = grid_fraction(i, 1, subdivide_w);
			const float v = grid_fraction(j, 1, subdivide_d);
			g.add(Vector3(-x, 0.0, -z), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector2(1.0f - u, 1.0f - v));
			if (i > 0 && j > 0) {
				g.single_quad(prevrow, thisrow, i);
			}
			x = grid_step(x, size.x, subdivide_w);
		}
		z = grid_step(z, size.y, subdivide_d);
		prevrow = thisrow;
		thisrow = g.point;
	}
	g.store(p_arr);
}

void QuadMesh::_create_mesh_array(Array &p_arr) const {
	const float hx = size.x * 0.5f;
	const float hy = size.y * 0.5f;
	const Vector3 corners[4] = { Vector3(-hx, -hy, 0), Vector3(-hx, hy, 0), Vector3(hx, hy, 0), Vector3(hx, -hy, 0) };
	const Vector2 uvs[4] = { Vector2(0, 1), Vector2(0, 0), Vector2(1, 0), Vector2(1, 1) };
	const int order[6] = { 0, 1, 2, 0, 2, 3 };
	PoolVector<Vector3> points, normals;
	PoolVector<float> tangents;
	PoolVector<Vector2> texuv;
	points.resize(6);
	normals.resize(6);
	tangents.resize(24);
	texuv.resize(6);
	{
		PoolVector<Vector3>::Write pw = points.write();
		PoolVector<Vector3>::Write nw = normals.write();
		PoolVector<float>::Write tw = tangents.write();
		PoolVector<Vector2>::Write uw = texuv.write();
		for (int i = 0; i < 6; i++) {
			pw[i] = corners[order[i]];
			nw[i] = Vector3(0, 0, 1);
			tw[i * 4 + 0] = 1.0;
			tw[i * 4 + 1] = 0.0;
			tw[i * 4 + 2] = 0.0;
			tw[i * 4 + 3] = 1.0;
			uw[i] = uvs[order[i]];
		}
	}
	p_arr[ARRAY_VERTEX] = points;
	p_arr[ARRAY_NORMAL] = normals;
	p_arr[ARRAY_TANGENT] = tangents;
	p_arr[ARRAY_TEX_UV] = texuv;
}

void PointMesh::_create_mesh_array(Array &p_arr) const {
	PoolVector<Vector3> points;
	points.push_back(Vector3());
	p_arr[ARRAY_VERTEX] = points;
}
