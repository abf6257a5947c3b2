/*
 * Gathers the triangles of the mesh's surfaces into per-corner and per-face arrays and hands them
 * to _arrays_to_brush, which makes the brush. Surfaces are appended one after another, so the
 * length of the arrays before a surface tells where its faces start. No mesh, or a mesh that
 * yields no faces, builds null, while a refused allocation builds an empty brush. Setting another
 * mesh or material, or a "changed" signal from the mesh, ends in _make_dirty; the geometry is read
 * again in the next build.
 */
#include "modules/csg/csg_mesh.h"

#include "core/object/class_db.h"

#include <cmath>

CSGBrush *CSGMesh::_build_brush() {
	if (mesh.is_null()) {
		return nullptr;
	}
	PoolVector<Vector3> vertices;
	PoolVector<Vector2> uvs;
	PoolVector<bool> smooth;
	PoolVector<Ref<Material>> materials;
	bool bad_index = false;
	// The four arrays at p_corners corners; false when the allocator refused
	// one, whose writes would then go through null or past its end.
	auto resize_arrays = [&](int p_corners) {
		return vertices.resize(p_corners) == OK && uvs.resize(p_corners) == OK && smooth.resize(p_corners / 3) == OK && materials.resize(p_corners / 3) == OK;
	};

	for (int s = 0; s < mesh->get_surface_count(); s++) {
		if (mesh->surface_get_primitive_type(s) != Mesh::PRIMITIVE_TRIANGLES) {
			continue;
		}
		const Array arrays = mesh->surface_get_arrays(s);
		// A surface without arrays gives up the whole build, not this surface alone. The shape is
		// marked dirty first, since the macro leaves the function.
		if (arrays.size() == 0) {
			_make_dirty();
			ERR_FAIL_COND_V(arrays.size() == 0, nullptr);
		}
		const PoolVector<Vector3> surface_vertices = arrays[Mesh::ARRAY_VERTEX];
		const int vertex_count = surface_vertices.size();
		if (vertex_count == 0) {
			continue;
		}
		// Normal and UV arrays shorter than the vertices are taken as missing.
		const PoolVector<Vector3> normals = arrays[Mesh::ARRAY_NORMAL];
		const PoolVector<Vector2> surface_uvs = arrays[Mesh::ARRAY_TEX_UV];
		const bool use_normals = normals.size() >= vertex_count;
		const bool use_uvs = surface_uvs.size() >= vertex_count;
		const Ref<Material> surface_material = material.is_valid() ? material : mesh->surface_get_material(s);
		const PoolVector<int> indices = arrays[Mesh::ARRAY_INDEX];
		const bool indexed = indices.size() > 0;
		// Without indices the vertices are read in threes. Example: 8 indices give corners = 8 - 8
		// % 3 = 6, two triangles.
		int corners = indexed ? indices.size() : vertex_count;
		corners -= corners % 3; // a trailing partial triangle is left out

		// A multiple of 3, as every earlier surface added whole triangles, so base / 3 is the
		// first slot of this surface in the per-face arrays.
		const int base = vertices.size();
		if (!resize_arrays(base + corners)) {
			// Refused arrays would be written through null below.
			ERR_PRINT("The face arrays of a CSG mesh cannot be allocated; the mesh is left empty.");
			return memnew(CSGBrush);
		}
		int written = 0;
		{
			// The accessors live in their own block because a PoolVector cannot be resized while
			// one is held, and the trim below resizes.
			PoolVector<Vector3>::Read rv = surface_vertices.read();
			PoolVector<Vector3>::Read rn = normals.read();
			PoolVector<Vector2>::Read ruv = surface_uvs.read();
			PoolVector<int>::Read ri = indices.read();
			PoolVector<Vector3>::Write wv = vertices.write();
			PoolVector<Vector2>::Write wuv = uvs.write();
			PoolVector<bool>::Write ws = smooth.write();
			PoolVector<Ref<Material>>::Write wm = materials.write();
			// k walks the source and written the output. They part after a skipped face, so later
			// faces close the gap.
			for (int k = 0; k < corners; k += 3) {
				int v[3];
				bool valid = true;
				for (int c = 0; c < 3; c++) {
					v[c] = indexed ? ri[k + c] : k + c;
					valid = valid && v[c] >= 0 && v[c] < vertex_count;
				}
				if (!valid) {
					bad_index = true;
					continue;
				}
				Vector3 n[3];
				for (int c = 0; c < 3; c++) {
					wv[base + written + c] = rv[v[c]];
					wuv[base + written + c] = use_uvs ? ruv[v[c]] : Vector2();
					n[c] = use_normals ? rn[v[c]] : Vector3();
				}
				// Equal normals at all three corners mean a flat face. Missing normals are three
				// zero vectors, at distance 0, and so count as flat too.
				const bool flat = double(n[0].distance_to(n[1])) < 0.00001 && double(n[0].distance_to(n[2])) < 0.00001;
				ws[(base + written) / 3] = !flat;
				wm[(base + written) / 3] = surface_material;
				written += 3;
			}
		}
		// Cuts off the slots of skipped faces: 12 corners with one bad triangle leave written = 9.
		if (written != corners && !resize_arrays(base + written)) {
			ERR_PRINT("The face arrays of a CSG mesh cannot be allocated; the mesh is left empty.");
			return memnew(CSGBrush);
		}
	}
	if (bad_index) {
		ERR_PRINT("CSG mesh surface with indices outside its vertices; those faces are left out.");
	}
	return _arrays_to_brush(vertices, uvs, smooth, materials);
}

void CSGMesh::set_mesh(const Ref<Mesh> &p_mesh) {
	// Returning here also keeps the signal from being connected twice to the same mesh.
	if (mesh == p_mesh) {
		return;
	}
	if (mesh.is_valid()) {
		mesh->disconnect("changed", this, "_mesh_changed");
	}
	mesh = p_mesh;
	if (mesh.is_valid()) {
		mesh->connect("changed", this, "_mesh_changed");
	}
	_make_dirty();
}

void CSGMesh::_mesh_changed() {
	_make_dirty();
}

void CSGMesh::set_material(const Ref<Material> &p_material) {
	if (material == p_material) {
		return;
	}
	material = p_material;
	_make_dirty();
}

void CSGMesh::_bind_methods() {
	ClassDB::bind_method("set_mesh", &CSGMesh::set_mesh);
	ClassDB::bind_method("get_mesh", &CSGMesh::get_mesh);
	// Bound because the signal finds its handler by this name.
	ClassDB::bind_method("_mesh_changed", &CSGMesh::_mesh_changed);
	ClassDB::bind_method("set_material", &CSGMesh::set_material);
	ClassDB::bind_method("get_material", &CSGMesh::get_material);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "SpatialMaterial,ShaderMaterial"), "set_material", "get_material");
}
