// The debug view of a bake: one unshaded cube per leaf, coloured by the
// leaf's albedo or by the light it collected.

#include "scene/3d/voxel_light_baker.h"

#include "scene/resources/spatial_material.h"
#include "servers/redoru_rezize.h"

namespace {

// The cube from (-1,-1,-1) to (1,1,1): faces +X, +Y, +Z, then -X, -Y, -Z,
// two triangles each, white vertex colours.
Ref<ArrayMesh> voxel_debug_cube() {
	static const float positive[4][3] = { { 1, 1, 1 }, { 1, 1, -1 }, { 1, -1, -1 }, { 1, -1, 1 } };
	static const float negative[4][3] = { { -1, 1, -1 }, { -1, 1, 1 }, { -1, -1, 1 }, { -1, -1, -1 } };
	static const int corner_order[6] = { 0, 1, 2, 2, 3, 0 };
	PoolVector<Vector3> vertices;
	PoolVector<Color> colors;
	for (int side = 0; side < 2; side++) {
		const float(*corners)[3] = side == 0 ? positive : negative;
		for (int k = 0; k < 3; k++) {
			const int a = (k + 1) % 3;
			const int b = (k + 2) % 3;
			for (int c : corner_order) {
				Vector3 v;
				v[k] = corners[c][0];
				v[a] = corners[c][1];
				v[b] = corners[c][2];
				vertices.push_back(v);
				colors.push_back(Color(1, 1, 1, 1));
			}
		}
	}
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = vertices;
	arrays[Mesh::ARRAY_COLOR] = colors;
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);

	Ref<SpatialMaterial> material;
	material.instance();
	material->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	material->set_flag(SpatialMaterial::FLAG_ALBEDO_FROM_VERTEX_COLOR, true);
	material->set_flag(SpatialMaterial::FLAG_SRGB_VERTEX_COLOR, true);
	material->set_albedo(Color(1, 1, 1, 1));
	mesh->surface_set_material(0, material);
	return mesh;
}

} // namespace

Ref<MultiMesh> VoxelLightBaker::create_debug_multimesh(DebugMode p_mode) {
	Ref<MultiMesh> mm;
	ERR_FAIL_COND_V(p_mode == DEBUG_LIGHT && bake_light.size() == 0, mm);
	// The walk starts at the root cell, which an unbegun bake does not have.
	ERR_FAIL_COND_V_MSG(cells.empty(), mm, "The bake was not begun, or its bounds were refused.");
	mm.instance();
	mm->set_transform_format(MultiMesh::TRANSFORM_3D);
	mm->set_color_format(MultiMesh::COLOR_8BIT);
	mm->set_instance_count(leaf_count);
	mm->set_mesh(voxel_debug_cube());
	int instance = 0;
	_debug_mesh(0, 0, cube_bounds, mm, instance, p_mode);
	return mm;
}

void VoxelLightBaker::_debug_mesh(int p_idx, int p_level, const AABB &p_aabb, Ref<MultiMesh> &p_multimesh, int &r_instance, DebugMode p_mode) {
	if (p_level == level_count - 1) {
		// More leaves than the count the multimesh was made with would write
		// past its instances (only if plotting went on after the last pass).
		if (r_instance >= leaf_count) {
			return;
		}
		Transform xform;
		xform.basis.scale(p_aabb.size * 0.5f);
		xform.origin = p_aabb.position + p_aabb.size * 0.5f;
		Color color(0, 0, 0, 1);
		if (p_mode == DEBUG_COLOR) {
			const Cell &c = cells[p_idx];
			color = Color(c.albedo[0], c.albedo[1], c.albedo[2], 1);
		} else {
			const Light &l = bake_light[p_idx];
			for (int i = 0; i < 6; i++) {
				color.r += l.indirect[i][0] + l.direct[i][0];
				color.g += l.indirect[i][1] + l.direct[i][1];
				color.b += l.indirect[i][2] + l.direct[i][2];
			}
		}
		RedoruRezize *rs = RedoruRezize::get_singleton();
		rs->multimesh_instance_set_transform(p_multimesh->get_rid(), r_instance, xform);
		rs->multimesh_instance_set_color(p_multimesh->get_rid(), r_instance, color);
		r_instance++;
		return;
	}
	const Vector3 half = p_aabb.size * 0.5f;
	for (int i = 0; i < 8; i++) {
		const uint32_t child = cells[p_idx].children[i];
		if (child == NO_CHILD || child >= uint32_t(plotted_cell_count)) {
			continue;
		}
		AABB box(p_aabb.position, half);
		for (int axis = 0; axis < 3; axis++) {
			if (i & (1 << axis)) {
				box.position[axis] += half[axis];
			}
		}
		_debug_mesh(child, p_level + 1, box, p_multimesh, r_instance, p_mode);
	}
}
