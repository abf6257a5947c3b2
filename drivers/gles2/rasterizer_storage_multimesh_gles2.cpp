// Multimeshes: per-instance transforms, colours and custom data in one CPU
// array, and the box over every instance recomputed from the update list.

#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "drivers/gles_common/multimesh_layout.h"

#include <cstring>

void RasterizerStorageGLES2::_multimesh_queue(MultiMesh *p_multimesh) const {
	p_multimesh->dirty_aabb = true;
	if (!p_multimesh->update_item.in_list()) {
		multimesh_update_list.add(&p_multimesh->update_item);
	}
}

AABB RasterizerStorageGLES2::multimesh_get_aabb(RID p_multimesh) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, AABB());
	update_dirty_multimeshes();
	return multimesh->aabb;
}

void RasterizerStorageGLES2::update_dirty_multimeshes() const {
	while (SelfList<MultiMesh> *e = multimesh_update_list.first()) {
		MultiMesh *multimesh = e->self();
		if (multimesh->size > 0 && multimesh->dirty_aabb) {
			AABB mesh_box = multimesh->mesh.is_valid() ? mesh_get_aabb(multimesh->mesh, RID()) : AABB();
			mesh_box.size += Vector3(0.001f, 0.001f, 0.001f);
			const int stride = multimesh->stride();
			const bool is_3d = multimesh->transform_format != RedoruRezize::MULTIMESH_TRANSFORM_2D; // as laid out
			const float *data = multimesh->data.ptr();
			multimesh->aabb = MultimeshLayout::instances_box(multimesh->size, [&](int i) {
				float rows[12];
				_transform_rows(data + i * stride, is_3d, rows);
				return _box_under_rows(rows, mesh_box);
			});
		}
		multimesh->dirty_aabb = false;
		multimesh->notify_instances_changed(true, false);
		multimesh_update_list.remove(e);
	}
}
