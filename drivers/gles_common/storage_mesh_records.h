#ifndef QV_STORAGE_MESH_RECORDS_H
#define QV_STORAGE_MESH_RECORDS_H

// StorageMeshRecords: the mesh operations that touch no GL, written once
// over a driver's own records. T_DRIVER is the driver deriving from this
// (RasterizerStorageGLES3 or RasterizerStorageGLES2), T_BASE what this
// derives from. The driver provides:
//   mesh_owner, skeleton_owner  RID_Owners of its Mesh and Skeleton;
//   Mesh        a MeshRecord (below) over its Surface and MultiMesh;
//   Surface     material, array_len, index_array_len, array_byte_size,
//               format, primitive, aabb, bone_aabbs, bones_used,
//               vertex_buffer;
//   Skeleton    size;
//   static AABB _bone_box(const Skeleton *, int bone, const AABB &box):
//               a bone's box posed by the skeleton;
//   mesh_remove_surface: the GL side of letting a surface go;
//   MultiMesh, _multimesh_changed (storage_multimesh_records.h).
// Adding and removing surfaces and reading their data back stay with the
// driver, whose buffers hold them.

#include "core/templates/local_vector.h"
#include "core/templates/self_list.h"
#include "drivers/gles_common/mesh_surface_steps.h"
#include "drivers/gles_common/rasterizer_storage_common.h"

// The record of a mesh, the same in every driver: a driver's Mesh is this
// over its own Surface and MultiMesh. T_SURFACES is the list the driver's
// drawing code walks (indexable, size(), push_back, remove).
template <class T_SURFACE, class T_MULTIMESH, class T_SURFACES = LocalVector<T_SURFACE *, uint32_t>>
struct MeshRecord : public RasterizerStorageCommon::GeometryOwner {
	T_SURFACES surfaces; // owned, in the order added
	int blend_shape_count = 0; // every surface added from now on brings this many
	RedoruRezize::BlendShapeMode blend_shape_mode = RedoruRezize::BLEND_SHAPE_MODE_NORMALIZED;
	AABB custom_aabb; // the all-zero box: none set
	typename SelfList<T_MULTIMESH>::List multimeshes; // those drawing this mesh
	// Surfaces left at shutdown go with the record; their GL names go with
	// the context.
	~MeshRecord() override {
		for (int i = 0; i < int(surfaces.size()); i++) {
			memdelete(surfaces[i]);
		}
	}
};

template <class T_DRIVER, class T_BASE = RasterizerStorageCommon>
class StorageMeshRecords : public T_BASE {
	T_DRIVER &d() { return static_cast<T_DRIVER &>(*this); }
	const T_DRIVER &d() const { return static_cast<const T_DRIVER &>(*this); }

public:
	RID mesh_create() override;
	void mesh_set_blend_shape_count(RID p_mesh, int p_amount) override;
	int mesh_get_blend_shape_count(RID p_mesh) const override;
	void mesh_set_blend_shape_mode(RID p_mesh, RedoruRezize::BlendShapeMode p_mode) override;
	RedoruRezize::BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const override;
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset_arg, const PoolVector<uint8_t> &p_data) override;
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override;
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override;
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override;
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override;
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override;
	RedoruRezize::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override;
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override;
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override;
	int mesh_get_surface_count(RID p_mesh) const override;
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) override;
	AABB mesh_get_custom_aabb(RID p_mesh) const override;
	// The custom box when set; else, posed by a skeleton with bones, the
	// union of each surface's posed bone boxes (its own box without
	// bones); else the union of the surfaces' boxes.
	AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const override;
	void mesh_clear(RID p_mesh) override;
	// Frees a mesh, its instances told first and its multimeshes left
	// drawing nothing; false for any other handle.
	bool _free_mesh(RID p_rid);
	// The end of mesh_remove_surface once the driver has let the
	// surface's GL names go (p_surface checked): its material no longer
	// counts it, the record goes and the instances are told.
	template <class T_MESH>
	void _mesh_surface_erase(T_MESH *p_mesh, int p_surface);
};

template <class T_DRIVER, class T_BASE>
RID StorageMeshRecords<T_DRIVER, T_BASE>::mesh_create() {
	return d().mesh_owner.make_rid(d().mesh_owner.create());
}

template <class T_DRIVER, class T_BASE>
void StorageMeshRecords<T_DRIVER, T_BASE>::mesh_set_blend_shape_count(RID p_mesh, int p_amount) {
	typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND(!mesh);
	ERR_FAIL_COND(mesh->surfaces.size() != 0);
	ERR_FAIL_COND(p_amount < 0);
	mesh->blend_shape_count = p_amount;
	mesh->notify_instances_changed(true, false);
}

template <class T_DRIVER, class T_BASE>
int StorageMeshRecords<T_DRIVER, T_BASE>::mesh_get_blend_shape_count(RID p_mesh) const {
	const typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND_V(!mesh, 0);
	return mesh->blend_shape_count;
}

template <class T_DRIVER, class T_BASE>
void StorageMeshRecords<T_DRIVER, T_BASE>::mesh_set_blend_shape_mode(RID p_mesh, RedoruRezize::BlendShapeMode p_mode) {
	typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND(!mesh);
	mesh->blend_shape_mode = p_mode;
}

template <class T_DRIVER, class T_BASE>
RedoruRezize::BlendShapeMode StorageMeshRecords<T_DRIVER, T_BASE>::mesh_get_blend_shape_mode(RID p_mesh) const {
	const typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND_V(!mesh, RedoruRezize::BLEND_SHAPE_MODE_NORMALIZED);
	return mesh->blend_shape_mode;
}

// The surface index guard, naming the list as written. It compares in 64
// bits: one driver's list counts its size in unsigned 32 bits.
#define QV_MESH_SURFACE_INDEX_GUARD(m_retval)                                                                                                   \
	if (unlikely(p_surface < 0 || int64_t(p_surface) >= int64_t(mesh->surfaces.size()))) {                                                      \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_surface, int64_t(mesh->surfaces.size()), "p_surface", "mesh->surfaces.size()"); \
		return m_retval;                                                                                                                            \
	}

template <class T_DRIVER, class T_BASE>
void StorageMeshRecords<T_DRIVER, T_BASE>::mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset_arg, const PoolVector<uint8_t> &p_data) {
	typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND(!mesh);
	QV_MESH_SURFACE_INDEX_GUARD();
	// In 64 bits: an offset near the int limit must be refused, not wrap
	// past the end test. A negative offset is GL's to refuse (it writes
	// nothing then).
	const int64_t p_offset = p_offset_arg;
	const int64_t total_size = p_data.size();
	ERR_FAIL_COND(p_offset + total_size > mesh->surfaces[p_surface]->array_byte_size);
	MeshSurfaceSteps::write_region(mesh->surfaces[p_surface]->vertex_buffer, p_offset, p_data);
}

template <class T_DRIVER, class T_BASE>
void StorageMeshRecords<T_DRIVER, T_BASE>::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) {
	typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND(!mesh);
	QV_MESH_SURFACE_INDEX_GUARD();
	if (MeshSurfaceSteps::swap_material(d(), mesh->surfaces[p_surface], p_material)) {
		mesh->notify_instances_changed(false, true);
	}
}

// The read-backs of one surface's record, each with the guards of the mesh
// and the surface index.
#define QV_MESH_SURFACE_GETTER(m_type, m_name, m_default, m_field)                       \
	template <class T_DRIVER, class T_BASE>                                              \
	m_type StorageMeshRecords<T_DRIVER, T_BASE>::m_name(RID p_mesh, int p_surface) const { \
		const typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);       \
		ERR_FAIL_COND_V(!mesh, m_default);                                               \
		QV_MESH_SURFACE_INDEX_GUARD(m_default);                                          \
		return mesh->surfaces[p_surface]->m_field;                                       \
	}
QV_MESH_SURFACE_GETTER(RID, mesh_surface_get_material, RID(), material)
QV_MESH_SURFACE_GETTER(int, mesh_surface_get_array_len, 0, array_len)
QV_MESH_SURFACE_GETTER(int, mesh_surface_get_array_index_len, 0, index_array_len)
QV_MESH_SURFACE_GETTER(uint32_t, mesh_surface_get_format, 0, format)
QV_MESH_SURFACE_GETTER(RedoruRezize::PrimitiveType, mesh_surface_get_primitive_type, RedoruRezize::PRIMITIVE_MAX, primitive)
QV_MESH_SURFACE_GETTER(AABB, mesh_surface_get_aabb, AABB(), aabb)
QV_MESH_SURFACE_GETTER(Vector<AABB>, mesh_surface_get_skeleton_aabb, Vector<AABB>(), bone_aabbs)
#undef QV_MESH_SURFACE_GETTER
#undef QV_MESH_SURFACE_INDEX_GUARD

template <class T_DRIVER, class T_BASE>
int StorageMeshRecords<T_DRIVER, T_BASE>::mesh_get_surface_count(RID p_mesh) const {
	const typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND_V(!mesh, 0);
	return int(mesh->surfaces.size());
}

template <class T_DRIVER, class T_BASE>
void StorageMeshRecords<T_DRIVER, T_BASE>::mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {
	typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND(!mesh);
	mesh->custom_aabb = p_aabb;
	mesh->notify_instances_changed(true, false);
}

template <class T_DRIVER, class T_BASE>
AABB StorageMeshRecords<T_DRIVER, T_BASE>::mesh_get_custom_aabb(RID p_mesh) const {
	const typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND_V(!mesh, AABB());
	return mesh->custom_aabb;
}

template <class T_DRIVER, class T_BASE>
AABB StorageMeshRecords<T_DRIVER, T_BASE>::mesh_get_aabb(RID p_mesh, RID p_skeleton) const {
	const typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND_V(!mesh, AABB());
	if (mesh->custom_aabb != AABB()) {
		return mesh->custom_aabb;
	}
	const typename T_DRIVER::Skeleton *skeleton = d().skeleton_owner.get_or_null(p_skeleton);
	if (!skeleton || skeleton->size <= 0) {
		return MeshSurfaceSteps::surfaces_box(mesh->surfaces);
	}
	// A surface skipped for having more bone boxes than the skeleton has
	// bones adds nothing; skipping the first leaves the empty box at the
	// origin in the union.
	AABB aabb;
	for (int i = 0; i < int(mesh->surfaces.size()); i++) {
		const typename T_DRIVER::Surface *surface = mesh->surfaces[i];
		AABB box;
		if ((surface->format & RedoruRezize::ARRAY_FORMAT_BONES) && surface->bone_aabbs.size()) {
			const int bs = surface->bone_aabbs.size();
			const int sbs = skeleton->size;
			ERR_CONTINUE(bs > sbs);
			box = MeshSurfaceSteps::posed_bones_box(surface->bone_aabbs, surface->bones_used, [skeleton](int j, const AABB &p_box) {
				return T_DRIVER::_bone_box(skeleton, j, p_box);
			});
		} else {
			box = surface->aabb;
		}
		if (i == 0) {
			aabb = box;
		} else {
			aabb.merge_with(box);
		}
	}
	return aabb;
}

template <class T_DRIVER, class T_BASE>
void StorageMeshRecords<T_DRIVER, T_BASE>::mesh_clear(RID p_mesh) {
	typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh);
	ERR_FAIL_COND(!mesh);
	while (mesh->surfaces.size()) {
		d().mesh_remove_surface(p_mesh, 0);
	}
}

template <class T_DRIVER, class T_BASE>
bool StorageMeshRecords<T_DRIVER, T_BASE>::_free_mesh(RID p_rid) {
	typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_rid);
	if (!mesh) {
		return false;
	}
	mesh->notify_instances_removed();
	mesh_clear(p_rid);
	while (SelfList<typename T_DRIVER::MultiMesh> *e = mesh->multimeshes.first()) {
		typename T_DRIVER::MultiMesh *multimesh = e->self();
		multimesh->mesh = RID();
		mesh->multimeshes.remove(e);
		d()._multimesh_changed(multimesh, false);
	}
	d().mesh_owner.free(p_rid);
	return true;
}

template <class T_DRIVER, class T_BASE>
template <class T_MESH>
void StorageMeshRecords<T_DRIVER, T_BASE>::_mesh_surface_erase(T_MESH *p_mesh, int p_surface) {
	typename T_DRIVER::Surface *surface = p_mesh->surfaces[p_surface];
	if (surface->material.is_valid()) {
		d()._material_remove_geometry(surface->material, surface);
	}
	memdelete(surface);
	p_mesh->surfaces.remove(decltype(p_mesh->surfaces.size())(p_surface));
	p_mesh->notify_instances_changed(true, true);
}

#endif // QV_STORAGE_MESH_RECORDS_H
