// Triangles into cells: the triangle/box overlap test, the descent through
// the octree and the texture sampling of a triangle inside a leaf.

#include "scene/3d/voxel_light_baker.h"

#include "core/math/face3.h"
#include "core/math/math_funcs.h"

#include <cmath>

namespace {

// The interval of the three corners projected on p_axis lies strictly beyond
// the box's projected radius: the axis separates them.
bool voxel_axis_separates(const Vector3 &p_axis, const Vector3 *p_tri, const Vector3 &p_half) {
	// With the box centred on the origin its projection is [-rad, rad], so only the triangle's
	// interval has to be found. Half sizes (1, 1, 1) on axis (0, 1, -1) give rad = 2.
	const real_t p0 = p_axis.dot(p_tri[0]);
	const real_t p1 = p_axis.dot(p_tri[1]);
	const real_t p2 = p_axis.dot(p_tri[2]);
	const real_t lo = MIN(p0, MIN(p1, p2));
	const real_t hi = MAX(p0, MAX(p1, p2));
	const real_t rad = p_half.x * Math::abs(p_axis.x) + p_half.y * Math::abs(p_axis.y) + p_half.z * Math::abs(p_axis.z);
	// Strict on both sides: a triangle that just touches the box is not separated.
	return lo > rad || hi < -rad;
}

// Tests only the two box corners lying furthest against and along the normal. The plane meets the
// box when its offset d falls between their projections. p_vert must be relative to the box
// centre. A zero normal gives 0 on both sides and counts as overlap, leaving flat triangles to the
// other axes.
bool voxel_plane_box_overlap(const Vector3 &p_normal, const Vector3 &p_vert, const Vector3 &p_maxbox) {
	Vector3 vmin;
	Vector3 vmax;
	for (int q = 0; q < 3; q++) {
		if (p_normal[q] > 0) {
			vmin[q] = -p_maxbox[q];
			vmax[q] = p_maxbox[q];
		} else {
			vmin[q] = p_maxbox[q];
			vmax[q] = -p_maxbox[q];
		}
	}
	const real_t d = p_normal.dot(p_vert);
	if (p_normal.dot(vmin) > d) {
		return false;
	}
	return p_normal.dot(vmax) >= d;
}

// The attributes of the triangle at its point p_point: a corner's own when
// the point sits on it, else the barycentric blend (corner 0's when the
// triangle has no area).
void voxel_attributes_at(const Vector3 &p_point, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector2 *p_uvs, Vector2 &r_uv, Vector3 &r_normal) {
	for (int i = 0; i < 3; i++) {
		// Checked before the blend so that a triangle without area still gives the right corner's
		// values. The corner's normal is passed on as it is, not normalised.
		if (p_point.distance_squared_to(p_vertices[i]) < 1e-10f) {
			r_uv = p_uvs[i];
			r_normal = p_normals[i];
			return;
		}
	}
	const Vector3 e0 = p_vertices[1] - p_vertices[0];
	const Vector3 e1 = p_vertices[2] - p_vertices[0];
	const Vector3 r = p_point - p_vertices[0];
	const real_t d00 = e0.dot(e0);
	const real_t d01 = e0.dot(e1);
	const real_t d11 = e1.dot(e1);
	const real_t d20 = r.dot(e0);
	const real_t d21 = r.dot(e1);
	// This is the squared length of e0 x e1, zero when the corners lie on one line.
	const real_t den = d00 * d11 - d01 * d01;
	if (den == 0) {
		r_uv = p_uvs[0];
		r_normal = p_normals[0];
		return;
	}
	const real_t v = (d11 * d20 - d01 * d21) / den;
	const real_t w = (d00 * d21 - d01 * d20) / den;
	const real_t u = 1 - v - w;
	r_uv = p_uvs[0] * u + p_uvs[1] * v + p_uvs[2] * w;
	const Vector3 n = p_normals[0] * u + p_normals[1] * v + p_normals[2] * w;
	// Opposed normals can cancel out. The zero is kept so that the caller can detect it.
	r_normal = n == Vector3() ? n : n.normalized();
}

// The index of the texel a UV falls on; UVs wrap.
int voxel_texel_index(const Vector2 &p_uv, int p_size) {
	int coord[2];
	for (int i = 0; i < 2; i++) {
		const real_t t = p_uv[i];
		// A UV of -0.25 wraps to 0.75, which is texel 96 of 128.
		const real_t wrapped = std::isfinite(t) ? t - Math::floor(t) : 0;
		// A tiny negative UV can round to exactly 1.0 when wrapped; the clamp keeps it on the last
		// texel instead of one past the end.
		coord[i] = CLAMP(int(wrapped * p_size), 0, p_size - 1);
	}
	return coord[1] * p_size + coord[0];
}

} // namespace

bool fast_tri_box_overlap(const Vector3 &p_box_center, Vector3 p_box_half_size, const Vector3 *p_triangle) {
	const Vector3 v[3] = { p_triangle[0] - p_box_center, p_triangle[1] - p_box_center, p_triangle[2] - p_box_center };
	const Vector3 edges[3] = { v[1] - v[0], v[2] - v[1], v[0] - v[2] };
	// The box's own axes first: they are the cheapest and reject most of the
	// children a triangle is tested against. Any order gives the same answer.
	for (int a = 0; a < 3; a++) {
		const real_t lo = MIN(v[0][a], MIN(v[1][a], v[2][a]));
		const real_t hi = MAX(v[0][a], MAX(v[1][a], v[2][a]));
		if (lo > p_box_half_size[a] || hi < -p_box_half_size[a]) {
			return false;
		}
	}
	static const Vector3 box_axes[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	for (int e = 0; e < 3; e++) {
		for (int a = 0; a < 3; a++) {
			// An edge parallel to the box axis gives a zero cross product; its interval and radius
			// are then both 0, so it never separates.
			if (voxel_axis_separates(box_axes[a].cross(edges[e]), v, p_box_half_size)) {
				return false;
			}
		}
	}
	// The triangle's plane is the last of the 13 candidate axes; if it does not separate either,
	// the two overlap.
	const Vector3 normal = edges[0].cross(edges[1]);
	return voxel_plane_box_overlap(normal, v[0], p_box_half_size);
}

// Descends from cell p_idx, whose box is p_aabb and whose lowest grid position is p_x, p_y, p_z,
// into each child the triangle touches. Missing cells are created on the way, and leaves are
// handed to _sample_leaf.
void VoxelLightBaker::_plot_face(int p_idx, int p_level, int p_x, int p_y, int p_z, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector2 *p_uvs, const MaterialCache &p_material, const AABB &p_aabb) {
	if (p_level == level_count - 1) {
		_sample_leaf(p_idx, p_vertices, p_normals, p_uvs, p_material, p_aabb);
		return;
	}
	// In a grid 128 cells wide, the root's children start 64 cells apart.
	const int half = _grid_size() >> (p_level + 1);
	const Vector3 child_size = p_aabb.size * 0.5f;
	for (int i = 0; i < 8; i++) {
		AABB child_box(p_aabb.position, child_size);
		int pos[3] = { p_x, p_y, p_z };
		bool inside = true;
		for (int axis = 0; axis < 3; axis++) {
			if (i & (1 << axis)) {
				child_box.position[axis] += child_size[axis];
				pos[axis] += half;
			}
			// The octree spans a cube, but an axis may use fewer cells. Only the child's low
			// corner is tested, so a child that straddles the limit is still entered.
			inside = inside && pos[axis] >= 0 && pos[axis] < axis_cells[axis];
		}
		if (!inside) {
			continue;
		}
		const Vector3 center = child_box.position + child_size * 0.5f;
		if (!fast_tri_box_overlap(center, child_size * 0.5f, p_vertices)) {
			continue;
		}
		if (cells[p_idx].children[i] == NO_CHILD) {
			// Cells link by index because push_back can move the array; a Cell reference held
			// across it, or across the recursion below, would dangle.
			const uint32_t child = cells.size();
			cells.push_back(Cell());
			cells.write[child].level = p_level + 1;
			cells.write[p_idx].children[i] = child;
		}
		_plot_face(cells[p_idx].children[i], p_level + 1, pos[0], pos[1], pos[2], p_vertices, p_normals, p_uvs, p_material, child_box);
	}
}

// Splits the leaf into scan_width x scan_width columns along the triangle's main axis, samples the
// material once per column hit, and adds the result to the cell. Both textures must hold
// texture_size squared texels, as the index is not checked against them.
void VoxelLightBaker::_sample_leaf(int p_idx, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector2 *p_uvs, const MaterialCache &p_material, const AABB &p_aabb) {
	// Corners (0,0,0), (1,0,0), (0,1,0) give the normal (0,0,-1).
	const Vector3 cross = (p_vertices[0] - p_vertices[2]).cross(p_vertices[0] - p_vertices[1]);
	const Vector3 n = cross == Vector3() ? cross : cross.normalized();
	const Plane plane(n, n.dot(p_vertices[0]));
	const Face3 face(p_vertices[0], p_vertices[1], p_vertices[2]);
	// Columns run along the normal's largest component, where the triangle's projection is widest
	// and the fewest columns miss it.
	int k = 0;
	for (int i = 1; i < 3; i++) {
		if (Math::abs(n[i]) > Math::abs(n[k])) {
			k = i;
		}
	}
	const int a = (k + 1) % 3;
	const int b = (k + 2) % 3;
	const Color *albedo_tex = p_material.albedo.ptr();
	const Color *emission_tex = p_material.emission.ptr();

	Vector3 albedo_sum;
	Vector3 emission_sum;
	Vector3 normal_sum;
	float hits = 0;
	const real_t sa = p_aabb.size[a] / scan_width;
	const real_t sb = p_aabb.size[b] / scan_width;
	for (int i = 0; i < scan_width; i++) {
		for (int j = 0; j < scan_width; j++) {
			AABB column = p_aabb;
			column.position[a] += i * sa;
			column.position[b] += j * sb;
			column.size[a] = sa;
			column.size[b] = sb;
			const Vector3 center = column.position + column.size * 0.5f;
			if (!fast_tri_box_overlap(center, column.size * 0.5f, p_vertices)) {
				continue;
			}
			// From one leaf below the lower face to the upper face, run against
			// the face normal.
			Vector3 lower = center;
			Vector3 upper = center;
			lower[k] = p_aabb.position[k] - p_aabb.size[k];
			upper[k] = p_aabb.position[k] + p_aabb.size[k];
			const Vector3 from = n[k] > 0 ? upper : lower;
			const Vector3 to = n[k] > 0 ? lower : upper;
			Vector3 point;
			// A steep plane can cross the column's centre line beyond the segment; the end nearer
			// the plane is then projected onto it.
			if (!plane.intersects_segment(from, to, &point)) {
				const real_t df = Math::abs(plane.distance_to(from));
				const real_t dt = Math::abs(plane.distance_to(to));
				point = plane.project(df < dt ? from : to);
			}
			// The plane hit may lie outside the triangle's edges, which would blend attributes
			// with negative weights.
			point = face.get_closest_point_to(point);
			Vector2 uv;
			Vector3 normal;
			voxel_attributes_at(point, p_vertices, p_normals, p_uvs, uv, normal);
			if (normal == Vector3()) {
				normal = n;
			}
			const int texel = voxel_texel_index(uv, texture_size);
			albedo_sum += Vector3(albedo_tex[texel].r, albedo_tex[texel].g, albedo_tex[texel].b);
			emission_sum += Vector3(emission_tex[texel].r, emission_tex[texel].g, emission_tex[texel].b);
			normal_sum += normal;
			hits += 1;
		}
	}

	// Divides by all columns, not only those hit, so colours carry the same coverage factor as
	// alpha: 4 hits of 16 give weight 0.25, and colour divided by alpha is the mean of the
	// samples.
	const float scale = 1.0f / float(scan_width * scan_width);
	float weight;
	if (hits > 0) {
		albedo_sum *= scale;
		emission_sum *= scale;
		normal_sum *= scale;
		weight = hits * scale;
	} else {
		// The triangle touches the leaf between the columns: one sample at the
		// point nearest the leaf's centre.
		const Vector3 point = face.get_closest_point_to(p_aabb.position + p_aabb.size * 0.5f);
		Vector2 uv;
		voxel_attributes_at(point, p_vertices, p_normals, p_uvs, uv, normal_sum);
		const int texel = voxel_texel_index(uv, texture_size);
		// Weighted as a single column, so a grazed leaf still gets a non-zero alpha.
		albedo_sum = Vector3(albedo_tex[texel].r, albedo_tex[texel].g, albedo_tex[texel].b) * scale;
		emission_sum = Vector3(emission_tex[texel].r, emission_tex[texel].g, emission_tex[texel].b) * scale;
		normal_sum *= scale;
		weight = scale;
	}

	// Adds rather than assigns, since several triangles can share a leaf: the fields are running
	// sums, and alpha can exceed 1.
	Cell &c = cells.write[p_idx];
	for (int i = 0; i < 3; i++) {
		c.albedo[i] += albedo_sum[i];
		c.emission[i] += emission_sum[i];
		c.normal[i] += normal_sum[i];
	}
	c.alpha += weight;
}
