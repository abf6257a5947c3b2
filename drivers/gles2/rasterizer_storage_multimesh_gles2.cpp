// Multimeshes: per-instance transforms, colours and custom data in one CPU
// array, and the box over every instance recomputed from the update list.

#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "drivers/gles_common/multimesh_layout.h"

#include <cstring>

RID RasterizerStorageGLES2::multimesh_create() {
	return multimesh_owner.make_rid(multimesh_owner.create());
}

void RasterizerStorageGLES2::_multimesh_queue(MultiMesh *p_multimesh) const {
	p_multimesh->aabb_dirty = true;
	if (!p_multimesh->update_list.in_list()) {
		multimesh_update_list.add(&p_multimesh->update_list);
	}
}

void RasterizerStorageGLES2::multimesh_allocate(RID p_multimesh, int p_instances, RedoruRezize::MultimeshTransformFormat p_transform_format, RedoruRezize::MultimeshColorFormat p_color_format, RedoruRezize::MultimeshCustomDataFormat p_data_format) {
	MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	MultimeshLayout layout;
	if (!MultimeshLayout::of(p_instances, p_transform_format, p_color_format, p_data_format, layout)) {
		return;
	}
	if (multimesh->size == p_instances && multimesh->transform_format == p_transform_format && multimesh->color_format == p_color_format && multimesh->custom_data_format == p_data_format) {
		return;
	}
	multimesh->size = p_instances;
	multimesh->transform_format = p_transform_format;
	multimesh->color_format = p_color_format;
	multimesh->custom_data_format = p_data_format;
	multimesh->transform_float_count = layout.transform_floats;
	multimesh->color_float_count = layout.color_floats;
	multimesh->custom_data_float_count = layout.custom_data_floats;
	multimesh->data.resize(0);
	multimesh->data.resize(p_instances * layout.stride());
	layout.fill_defaults(multimesh->data.ptrw(), p_instances);
	_multimesh_queue(multimesh);
}

int RasterizerStorageGLES2::multimesh_get_instance_count(RID p_multimesh) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, 0);
	return multimesh->size;
}

void RasterizerStorageGLES2::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	if (Mesh *old = mesh_owner.get_or_null(multimesh->mesh)) {
		old->multimeshes.remove(&multimesh->mesh_list);
	}
	multimesh->mesh = p_mesh;
	if (Mesh *mesh = mesh_owner.get_or_null(p_mesh)) {
		mesh->multimeshes.add(&multimesh->mesh_list);
	}
	_multimesh_queue(multimesh);
}

RID RasterizerStorageGLES2::multimesh_get_mesh(RID p_multimesh) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, RID());
	return multimesh->mesh;
}

void RasterizerStorageGLES2::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
	MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->size);
	ERR_FAIL_COND(multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_2D);
	MultimeshLayout::write_transform(multimesh->data.ptrw() + p_index * multimesh->stride(), p_transform);
	_multimesh_queue(multimesh);
}

void RasterizerStorageGLES2::multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) {
	MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->size);
	ERR_FAIL_COND(multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D);
	MultimeshLayout::write_transform_2d(multimesh->data.ptrw() + p_index * multimesh->stride(), p_transform);
	_multimesh_queue(multimesh);
}

void RasterizerStorageGLES2::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
	MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->size);
	ERR_FAIL_COND(multimesh->color_format == RedoruRezize::MULTIMESH_COLOR_NONE);
	ERR_FAIL_INDEX(multimesh->color_format, RedoruRezize::MULTIMESH_COLOR_MAX);
	float *block = multimesh->data.ptrw() + p_index * multimesh->stride();
	MultimeshLayout::write_channels(block + multimesh->transform_float_count, multimesh->color_float_count, p_color);
	_multimesh_queue(multimesh);
}

void RasterizerStorageGLES2::multimesh_instance_set_custom_data(RID p_multimesh, int p_index, const Color &p_color) {
	MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->size);
	ERR_FAIL_COND(multimesh->custom_data_format == RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
	ERR_FAIL_INDEX(multimesh->custom_data_format, RedoruRezize::MULTIMESH_CUSTOM_DATA_MAX);
	float *block = multimesh->data.ptrw() + p_index * multimesh->stride();
	MultimeshLayout::write_channels(block + multimesh->transform_float_count + multimesh->color_float_count, multimesh->custom_data_float_count, p_color);
	_multimesh_queue(multimesh);
}

Transform RasterizerStorageGLES2::multimesh_instance_get_transform(RID p_multimesh, int p_index) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Transform());
	ERR_FAIL_INDEX_V(p_index, multimesh->size, Transform());
	ERR_FAIL_COND_V(multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_2D, Transform());
	return MultimeshLayout::read_transform(multimesh->data.ptr() + p_index * multimesh->stride());
}

Transform2D RasterizerStorageGLES2::multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Transform2D());
	ERR_FAIL_INDEX_V(p_index, multimesh->size, Transform2D());
	ERR_FAIL_COND_V(multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D, Transform2D());
	return MultimeshLayout::read_transform_2d(multimesh->data.ptr() + p_index * multimesh->stride());
}

Color RasterizerStorageGLES2::multimesh_instance_get_color(RID p_multimesh, int p_index) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Color());
	ERR_FAIL_INDEX_V(p_index, multimesh->size, Color());
	ERR_FAIL_COND_V(multimesh->color_format == RedoruRezize::MULTIMESH_COLOR_NONE, Color());
	ERR_FAIL_INDEX_V(multimesh->color_format, RedoruRezize::MULTIMESH_COLOR_MAX, Color());
	const float *block = multimesh->data.ptr() + p_index * multimesh->stride();
	return MultimeshLayout::read_channels(block + multimesh->transform_float_count, multimesh->color_float_count);
}

Color RasterizerStorageGLES2::multimesh_instance_get_custom_data(RID p_multimesh, int p_index) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Color());
	ERR_FAIL_INDEX_V(p_index, multimesh->size, Color());
	ERR_FAIL_COND_V(multimesh->custom_data_format == RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE, Color());
	ERR_FAIL_INDEX_V(multimesh->custom_data_format, RedoruRezize::MULTIMESH_CUSTOM_DATA_MAX, Color());
	const float *block = multimesh->data.ptr() + p_index * multimesh->stride();
	return MultimeshLayout::read_channels(block + multimesh->transform_float_count + multimesh->color_float_count, multimesh->custom_data_float_count);
}

void RasterizerStorageGLES2::multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_array) {
	MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_COND(!multimesh->data.ptr());
	const int dsize = multimesh->data.size();
	ERR_FAIL_COND(dsize != p_array.size());
	PoolVector<float>::Read r = p_array.read();
	memcpy(multimesh->data.ptrw(), r.ptr(), sizeof(float) * size_t(dsize));
	_multimesh_queue(multimesh);
}

void RasterizerStorageGLES2::multimesh_set_visible_instances(RID p_multimesh, int p_visible) {
	MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	multimesh->visible_instances = p_visible;
}

int RasterizerStorageGLES2::multimesh_get_visible_instances(RID p_multimesh) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, -1);
	return multimesh->visible_instances;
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
		if (multimesh->size && multimesh->aabb_dirty) {
			AABB mesh_box = multimesh->mesh.is_valid() ? mesh_get_aabb(multimesh->mesh, RID()) : AABB();
			mesh_box.size += Vector3(0.001f, 0.001f, 0.001f);
			const int stride = multimesh->stride();
			const bool is_3d = multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D;
			const float *data = multimesh->data.ptr();
			AABB aabb;
			for (int i = 0; i < multimesh->size; i++) {
				float rows[12];
				_transform_rows(data + i * stride, is_3d, rows);
				const AABB box = _box_under_rows(rows, mesh_box);
				if (i == 0) {
					aabb = box;
				} else {
					aabb.merge_with(box);
				}
			}
			multimesh->aabb = aabb;
		}
		multimesh->aabb_dirty = false;
		multimesh->notify_instances_changed(true, false);
		multimesh_update_list.remove(e);
	}
}
