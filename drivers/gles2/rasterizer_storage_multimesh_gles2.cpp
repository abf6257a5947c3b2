// Multimeshes: per-instance transforms, colours and custom data in one CPU
// array, and the box over every instance recomputed from the update list.

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include <cstring>

namespace {
// Floats of a colour or custom-data format: none, one slot of four bytes,
// four floats.
int gles2_multimesh_channel_floats(int p_format) {
	return p_format == 0 ? 0 : p_format == 1 ? 1 : 4;
}

void gles2_multimesh_write_channels(float *p_slot, int p_float_count, const Color &p_color) {
	if (p_float_count == 0) {
		return;
	}
	if (p_float_count == 4) {
		p_slot[0] = p_color.r;
		p_slot[1] = p_color.g;
		p_slot[2] = p_color.b;
		p_slot[3] = p_color.a;
		return;
	}
	uint8_t bytes[4];
	const float channels[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
	for (int i = 0; i < 4; i++) {
		// NaN reads as 0, as out-of-range values read as the nearest end.
		const float v = channels[i] * 255.0f;
		bytes[i] = v >= 255.0f ? 255 : v > 0.0f ? uint8_t(v) : 0;
	}
	memcpy(p_slot, bytes, 4);
}

Color gles2_multimesh_read_channels(const float *p_slot, int p_float_count) {
	if (p_float_count == 4) {
		return Color(p_slot[0], p_slot[1], p_slot[2], p_slot[3]);
	}
	uint8_t bytes[4];
	memcpy(bytes, p_slot, 4);
	return Color(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
}

} // namespace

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
	// Counts and formats come from scripts: a negative count or an unknown
	// format would size the array wrongly.
	ERR_FAIL_COND(p_instances < 0);
	ERR_FAIL_INDEX(int(p_transform_format), 2);
	ERR_FAIL_INDEX(int(p_color_format), int(RedoruRezize::MULTIMESH_COLOR_MAX));
	ERR_FAIL_INDEX(int(p_data_format), int(RedoruRezize::MULTIMESH_CUSTOM_DATA_MAX));
	const int64_t floats = int64_t(p_instances) * ((p_transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D ? 12 : 8) + gles2_multimesh_channel_floats(p_color_format) + gles2_multimesh_channel_floats(p_data_format));
	ERR_FAIL_COND_MSG(floats > INT32_MAX, "Too many multimesh instances for one array.");
	if (multimesh->size == p_instances && multimesh->transform_format == p_transform_format && multimesh->color_format == p_color_format && multimesh->custom_data_format == p_data_format) {
		return;
	}
	multimesh->size = p_instances;
	multimesh->transform_format = p_transform_format;
	multimesh->color_format = p_color_format;
	multimesh->custom_data_format = p_data_format;
	multimesh->transform_float_count = p_transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D ? 12 : 8;
	multimesh->color_float_count = gles2_multimesh_channel_floats(p_color_format);
	multimesh->custom_data_float_count = gles2_multimesh_channel_floats(p_data_format);
	const int stride = multimesh->stride();
	multimesh->data.resize(0);
	multimesh->data.resize(p_instances * stride);
	float *data = multimesh->data.ptrw();
	for (int i = 0; i < p_instances; i++) {
		float *block = data + i * stride;
		memset(block, 0, sizeof(float) * size_t(stride));
		block[0] = 1.0f;
		block[5] = 1.0f;
		if (multimesh->transform_float_count == 12) {
			block[10] = 1.0f;
		}
		gles2_multimesh_write_channels(block + multimesh->transform_float_count, multimesh->color_float_count, Color(1, 1, 1, 1));
		gles2_multimesh_write_channels(block + multimesh->transform_float_count + multimesh->color_float_count, multimesh->custom_data_float_count, Color(0, 0, 0, 0));
	}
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
	float *block = multimesh->data.ptrw() + p_index * multimesh->stride();
	for (int r = 0; r < 3; r++) {
		block[r * 4 + 0] = p_transform.basis.elements[r][0];
		block[r * 4 + 1] = p_transform.basis.elements[r][1];
		block[r * 4 + 2] = p_transform.basis.elements[r][2];
		block[r * 4 + 3] = p_transform.origin[r];
	}
	_multimesh_queue(multimesh);
}

void RasterizerStorageGLES2::multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) {
	MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->size);
	ERR_FAIL_COND(multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D);
	float *block = multimesh->data.ptrw() + p_index * multimesh->stride();
	block[0] = p_transform.elements[0][0];
	block[1] = p_transform.elements[1][0];
	block[2] = 0;
	block[3] = p_transform.elements[2][0];
	block[4] = p_transform.elements[0][1];
	block[5] = p_transform.elements[1][1];
	block[6] = 0;
	block[7] = p_transform.elements[2][1];
	_multimesh_queue(multimesh);
}

void RasterizerStorageGLES2::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
	MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->size);
	ERR_FAIL_COND(multimesh->color_format == RedoruRezize::MULTIMESH_COLOR_NONE);
	ERR_FAIL_INDEX(multimesh->color_format, RedoruRezize::MULTIMESH_COLOR_MAX);
	float *block = multimesh->data.ptrw() + p_index * multimesh->stride();
	gles2_multimesh_write_channels(block + multimesh->transform_float_count, multimesh->color_float_count, p_color);
	_multimesh_queue(multimesh);
}

void RasterizerStorageGLES2::multimesh_instance_set_custom_data(RID p_multimesh, int p_index, const Color &p_color) {
	MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->size);
	ERR_FAIL_COND(multimesh->custom_data_format == RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
	ERR_FAIL_INDEX(multimesh->custom_data_format, RedoruRezize::MULTIMESH_CUSTOM_DATA_MAX);
	float *block = multimesh->data.ptrw() + p_index * multimesh->stride();
	gles2_multimesh_write_channels(block + multimesh->transform_float_count + multimesh->color_float_count, multimesh->custom_data_float_count, p_color);
	_multimesh_queue(multimesh);
}

Transform RasterizerStorageGLES2::multimesh_instance_get_transform(RID p_multimesh, int p_index) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Transform());
	ERR_FAIL_INDEX_V(p_index, multimesh->size, Transform());
	ERR_FAIL_COND_V(multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_2D, Transform());
	const float *block = multimesh->data.ptr() + p_index * multimesh->stride();
	Transform t;
	for (int r = 0; r < 3; r++) {
		t.basis.elements[r][0] = block[r * 4 + 0];
		t.basis.elements[r][1] = block[r * 4 + 1];
		t.basis.elements[r][2] = block[r * 4 + 2];
		t.origin[r] = block[r * 4 + 3];
	}
	return t;
}

Transform2D RasterizerStorageGLES2::multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Transform2D());
	ERR_FAIL_INDEX_V(p_index, multimesh->size, Transform2D());
	ERR_FAIL_COND_V(multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D, Transform2D());
	const float *block = multimesh->data.ptr() + p_index * multimesh->stride();
	Transform2D t;
	t.elements[0][0] = block[0];
	t.elements[1][0] = block[1];
	t.elements[2][0] = block[3];
	t.elements[0][1] = block[4];
	t.elements[1][1] = block[5];
	t.elements[2][1] = block[7];
	return t;
}

Color RasterizerStorageGLES2::multimesh_instance_get_color(RID p_multimesh, int p_index) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Color());
	ERR_FAIL_INDEX_V(p_index, multimesh->size, Color());
	ERR_FAIL_COND_V(multimesh->color_format == RedoruRezize::MULTIMESH_COLOR_NONE, Color());
	ERR_FAIL_INDEX_V(multimesh->color_format, RedoruRezize::MULTIMESH_COLOR_MAX, Color());
	const float *block = multimesh->data.ptr() + p_index * multimesh->stride();
	return gles2_multimesh_read_channels(block + multimesh->transform_float_count, multimesh->color_float_count);
}

Color RasterizerStorageGLES2::multimesh_instance_get_custom_data(RID p_multimesh, int p_index) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Color());
	ERR_FAIL_INDEX_V(p_index, multimesh->size, Color());
	ERR_FAIL_COND_V(multimesh->custom_data_format == RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE, Color());
	ERR_FAIL_INDEX_V(multimesh->custom_data_format, RedoruRezize::MULTIMESH_CUSTOM_DATA_MAX, Color());
	const float *block = multimesh->data.ptr() + p_index * multimesh->stride();
	return gles2_multimesh_read_channels(block + multimesh->transform_float_count + multimesh->color_float_count, multimesh->custom_data_float_count);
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
