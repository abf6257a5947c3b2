#include "scene/resources/mesh.h"

#include "core/base/error_macros.h"
#include "servers/redoru_rezize.h"

ArrayMesh::ArrayMesh() {
	if (RedoruRezize *rs = RedoruRezize::get_singleton()) {
		mesh = rs->mesh_create();
	}
}

ArrayMesh::~ArrayMesh() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	if (mesh.is_valid() && rs) {
		rs->free(mesh);
	}
}

void ArrayMesh::add_surface_from_arrays(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, uint32_t p_compress_flags) {
	ERR_FAIL_INDEX(int(p_primitive), int(PRIMITIVE_MAX));
	ERR_FAIL_COND(p_arrays.size() != ARRAY_MAX);
	ERR_FAIL_COND(p_arrays[ARRAY_VERTEX].get_type() != Variant::POOL_VECTOR3_ARRAY && p_arrays[ARRAY_VERTEX].get_type() != Variant::POOL_VECTOR2_ARRAY);
	// The server refuses a surface without vertices; refusing it here too
	// keeps the surface numbers of both sides the same.
	const Variant &vertices = p_arrays[ARRAY_VERTEX];
	const int vertex_count = vertices.get_type() == Variant::POOL_VECTOR3_ARRAY ? PoolVector<Vector3>(vertices).size() : PoolVector<Vector2>(vertices).size();
	ERR_FAIL_COND(vertex_count == 0);
	Surface s;
	s.primitive = p_primitive;
	s.arrays = p_arrays.duplicate();
	s.compress_flags = p_compress_flags;
	surfaces.push_back(s);
	if (mesh.is_valid()) {
		RedoruRezize::get_singleton()->mesh_add_surface_from_arrays(mesh, RedoruRezize::PrimitiveType(p_primitive), s.arrays, p_blend_shapes, p_compress_flags);
	}
}

Array ArrayMesh::surface_get_arrays(int p_surface) const {
	ERR_FAIL_INDEX_V(p_surface, surfaces.size(), Array());
	return surfaces[p_surface].arrays.duplicate();
}

Mesh::PrimitiveType ArrayMesh::surface_get_primitive_type(int p_surface) const {
	ERR_FAIL_INDEX_V(p_surface, surfaces.size(), PRIMITIVE_MAX);
	return surfaces[p_surface].primitive;
}

uint32_t ArrayMesh::surface_get_format(int p_surface) const {
	ERR_FAIL_INDEX_V(p_surface, surfaces.size(), 0);
	return surfaces[p_surface].compress_flags;
}

void ArrayMesh::surface_set_material(int p_surface, const Ref<Material> &p_material) {
	ERR_FAIL_INDEX(p_surface, surfaces.size());
	surfaces.write[p_surface].material = p_material;
	if (mesh.is_valid()) {
		RedoruRezize::get_singleton()->mesh_surface_set_material(mesh, p_surface, p_material.is_valid() ? p_material->get_rid() : RID());
	}
}

Ref<Material> ArrayMesh::surface_get_material(int p_surface) const {
	ERR_FAIL_INDEX_V(p_surface, surfaces.size(), Ref<Material>());
	return surfaces[p_surface].material;
}
