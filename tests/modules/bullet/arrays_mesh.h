/*
 * Turns plain vertex and index lists into a mesh that can be read through the Mesh interface. The
 * constructor fills the array table and a matching format mask, and the overrides answer from
 * those two or return fixed values. Both are public, so a later change to one must be matched in
 * the other.
 */
#ifndef QV_TEST_BULLET_ARRAYS_MESH_H
#define QV_TEST_BULLET_ARRAYS_MESH_H

#include "scene/resources/mesh.h"
#include "servers/redoru_rezize.h"

#include <vector>

namespace bullet_test_meshes {

// One triangle surface, held as arrays (no rendering server needed).
class ArraysMesh : public Mesh {
	QVCLASS(ArraysMesh, Mesh);

public:
	Array arrays;
	uint32_t format = 0;

	ArraysMesh(const std::vector<Vector3> &p_vertices, const std::vector<int> &p_indices) {
		// Slots are addressed by the ARRAY_ constants, so the table needs its full size before the
		// first assignment.
		arrays.resize(RedoruRezize::ARRAY_MAX);
		PoolVector<Vector3> v;
		for (const Vector3 &p : p_vertices) {
			v.push_back(p);
		}
		arrays[RedoruRezize::ARRAY_VERTEX] = v;
		format = RedoruRezize::ARRAY_FORMAT_VERTEX;
		// Without indices the slot stays unfilled and its format bit clear; 4 vertices with 6
		// indices set both bits and give lengths 4 and 6.
		if (!p_indices.empty()) {
			PoolVector<int> i;
			for (int n : p_indices) {
				i.push_back(n);
			}
			arrays[RedoruRezize::ARRAY_INDEX] = i;
			format |= RedoruRezize::ARRAY_FORMAT_INDEX;
		}
	}
	// With one surface, the overrides below ignore the surface number passed in.
	int get_surface_count() const override { return 1; }
	int surface_get_array_len(int p_idx) const override { return PoolVector<Vector3>(arrays[RedoruRezize::ARRAY_VERTEX]).size(); }
	int surface_get_array_index_len(int p_idx) const override { return PoolVector<int>(arrays[RedoruRezize::ARRAY_INDEX]).size(); }
	Array surface_get_arrays(int p_surface) const override { return arrays; }
	Array surface_get_blend_shape_arrays(int p_surface) const override { return Array(); }
	uint32_t surface_get_format(int p_idx) const override { return format; }
	PrimitiveType surface_get_primitive_type(int p_idx) const override { return PRIMITIVE_TRIANGLES; }
	void surface_set_material(int p_idx, const Ref<Material> &p_material) override {}
	Ref<Material> surface_get_material(int p_idx) const override { return Ref<Material>(); }
	int get_blend_shape_count() const override { return 0; }
	StringName get_blend_shape_name(int p_index) const override { return StringName(); }
	AABB get_aabb() const override { return AABB(); }
};

} // namespace bullet_test_meshes

#endif
