#ifndef QV_STORAGE_MULTIMESH_RECORDS_H
#define QV_STORAGE_MULTIMESH_RECORDS_H

// StorageMultimeshRecords: the multimesh operations that touch no GL,
// written once over a driver's own records (see storage_mesh_records.h for
// the T_DRIVER / T_BASE pattern). The driver provides:
//   multimesh_owner, mesh_owner;
//   MultiMesh  a MultimeshRecord (below) with data
//              (size * stride floats), mesh_item (its link in the mesh's
//              multimeshes) and floats() (the first float of data);
//   Mesh       multimeshes;
//   _multimesh_reallocated(MultiMesh *): the GL side of an allocation,
//              after the values were reset;
//   update_dirty_multimeshes: the flush;
//   _multimesh_changed(MultiMesh *, bool p_values): queues the multimesh
//              for its flush; p_values when instance values changed, not
//              only what its box is made of.
// The flush and the box stay with the driver: where the values live on
// the GPU differs.

#include "drivers/gles_common/multimesh_layout.h"
#include "drivers/gles_common/rasterizer_storage_common.h"

#include <cstring>

// The fields every driver's MultiMesh leads with: what the allocation and
// the mesh setter write, before the values and wherever they are drawn from.
struct MultimeshRecord : public RasterizerStorageCommon::GeometryOwner {
	RID mesh; // null: draws nothing
	int size = 0; // instances allocated, >= 0
	RedoruRezize::MultimeshTransformFormat transform_format = RedoruRezize::MULTIMESH_TRANSFORM_2D;
	RedoruRezize::MultimeshColorFormat color_format = RedoruRezize::MULTIMESH_COLOR_NONE;
	RedoruRezize::MultimeshCustomDataFormat custom_data_format = RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE;
	int visible_instances = -1; // -1: all
	// Where each instance's values sit in the driver's float array; set by
	// the allocation.
	MultimeshLayout instance_layout;

	int stride() const { return instance_layout.stride(); }
	MultimeshLayout layout() const { return instance_layout; }
	void set_layout(const MultimeshLayout &p_layout) { instance_layout = p_layout; }
};

template <class T_DRIVER, class T_BASE = RasterizerStorageCommon>
class StorageMultimeshRecords : public T_BASE {
	T_DRIVER &d() { return static_cast<T_DRIVER &>(*this); }
	const T_DRIVER &d() const { return static_cast<const T_DRIVER &>(*this); }

public:
	RID multimesh_create() override;
	// Formats and counts come from scripts: checked before anything
	// changes, so that a refused allocation leaves the instances as they
	// were, never a count without its array. Every instance starts with
	// the identity, white and zero custom data.
	void multimesh_allocate(RID p_multimesh, int p_instances, RedoruRezize::MultimeshTransformFormat p_transform_format, RedoruRezize::MultimeshColorFormat p_color_format, RedoruRezize::MultimeshCustomDataFormat p_data_format) override;
	int multimesh_get_instance_count(RID p_multimesh) const override;
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override;
	RID multimesh_get_mesh(RID p_multimesh) const override;
	void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) override;
	void multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) override;
	void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) override;
	void multimesh_instance_set_custom_data(RID p_multimesh, int p_index, const Color &p_color) override;
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) const override;
	Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const override;
	Color multimesh_instance_get_color(RID p_multimesh, int p_index) const override;
	Color multimesh_instance_get_custom_data(RID p_multimesh, int p_index) const override;
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_array) override;
	void multimesh_set_visible_instances(RID p_multimesh, int p_visible) override;
	int multimesh_get_visible_instances(RID p_multimesh) const override;
	// Frees a multimesh, its instances told first and its GPU values let
	// go; false for any other handle.
	bool _free_multimesh(RID p_rid);
};

template <class T_DRIVER, class T_BASE>
RID StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_create() {
	return d().multimesh_owner.make_rid(d().multimesh_owner.create());
}

template <class T_DRIVER, class T_BASE>
void StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_allocate(RID p_multimesh, int p_instances, RedoruRezize::MultimeshTransformFormat p_transform_format, RedoruRezize::MultimeshColorFormat p_color_format, RedoruRezize::MultimeshCustomDataFormat p_data_format) {
	typename T_DRIVER::MultiMesh *multimesh = d().multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	MultimeshLayout layout;
	if (!MultimeshLayout::of(p_instances, p_transform_format, p_color_format, p_data_format, layout)) {
		return;
	}
	if (multimesh->size == p_instances && multimesh->transform_format == p_transform_format && multimesh->color_format == p_color_format && multimesh->custom_data_format == p_data_format) {
		return;
	}
	// The new array is made first: one the allocator refuses (the resize
	// reported it) leaves the instances as they were. A negative count is
	// stored as given, with no floats (the resize refuses it, reported): no
	// instance can be reached or drawn.
	Vector<float> fresh;
	if (fresh.resize(p_instances < 0 ? p_instances : p_instances * layout.stride()) != OK && p_instances >= 0) {
		return;
	}
	layout.fill_defaults(fresh.ptrw(), p_instances);
	multimesh->size = p_instances;
	multimesh->transform_format = p_transform_format;
	multimesh->color_format = p_color_format;
	multimesh->custom_data_format = p_data_format;
	multimesh->set_layout(layout);
	multimesh->data = fresh;
	d()._multimesh_reallocated(multimesh);
	d()._multimesh_changed(multimesh, true);
}

template <class T_DRIVER, class T_BASE>
int StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_get_instance_count(RID p_multimesh) const {
	const typename T_DRIVER::MultiMesh *multimesh = d().multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, 0);
	return multimesh->size;
}

template <class T_DRIVER, class T_BASE>
void StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	typename T_DRIVER::MultiMesh *multimesh = d().multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	if (typename T_DRIVER::Mesh *old = d().mesh_owner.get_or_null(multimesh->mesh)) {
		old->multimeshes.remove(&multimesh->mesh_item);
	}
	multimesh->mesh = p_mesh;
	if (typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(p_mesh)) {
		mesh->multimeshes.add(&multimesh->mesh_item);
	}
	d()._multimesh_changed(multimesh, false);
}

template <class T_DRIVER, class T_BASE>
RID StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_get_mesh(RID p_multimesh) const {
	const typename T_DRIVER::MultiMesh *multimesh = d().multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, RID());
	return multimesh->mesh;
}

// The record of one instance after the guards of a setter or a getter.
#define QV_MULTIMESH_INSTANCE_OR_FAIL()                                                     \
	typename T_DRIVER::MultiMesh *multimesh = d().multimesh_owner.get_or_null(p_multimesh); \
	ERR_FAIL_COND(!multimesh);                                                              \
	ERR_FAIL_INDEX(p_index, multimesh->size)
#define QV_MULTIMESH_INSTANCE_OR_FAIL_V(m_ret)                                                    \
	const typename T_DRIVER::MultiMesh *multimesh = d().multimesh_owner.get_or_null(p_multimesh); \
	ERR_FAIL_COND_V(!multimesh, m_ret);                                                           \
	ERR_FAIL_INDEX_V(p_index, multimesh->size, m_ret)

template <class T_DRIVER, class T_BASE>
void StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
	QV_MULTIMESH_INSTANCE_OR_FAIL();
	ERR_FAIL_COND(multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_2D);
	MultimeshLayout::write_transform(multimesh->floats() + p_index * multimesh->stride(), p_transform);
	d()._multimesh_changed(multimesh, true);
}

template <class T_DRIVER, class T_BASE>
void StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) {
	QV_MULTIMESH_INSTANCE_OR_FAIL();
	ERR_FAIL_COND(multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D);
	MultimeshLayout::write_transform_2d(multimesh->floats() + p_index * multimesh->stride(), p_transform);
	d()._multimesh_changed(multimesh, true);
}

template <class T_DRIVER, class T_BASE>
void StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
	QV_MULTIMESH_INSTANCE_OR_FAIL();
	ERR_FAIL_COND(multimesh->color_format == RedoruRezize::MULTIMESH_COLOR_NONE);
	ERR_FAIL_INDEX(multimesh->color_format, RedoruRezize::MULTIMESH_COLOR_MAX);
	const MultimeshLayout layout = multimesh->layout();
	MultimeshLayout::write_channels(multimesh->floats() + p_index * layout.stride() + layout.transform_floats, layout.color_floats, p_color);
	d()._multimesh_changed(multimesh, true);
}

template <class T_DRIVER, class T_BASE>
void StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_instance_set_custom_data(RID p_multimesh, int p_index, const Color &p_color) {
	QV_MULTIMESH_INSTANCE_OR_FAIL();
	ERR_FAIL_COND(multimesh->custom_data_format == RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
	ERR_FAIL_INDEX(multimesh->custom_data_format, RedoruRezize::MULTIMESH_CUSTOM_DATA_MAX);
	const MultimeshLayout layout = multimesh->layout();
	MultimeshLayout::write_channels(multimesh->floats() + p_index * layout.stride() + layout.transform_floats + layout.color_floats, layout.custom_data_floats, p_color);
	d()._multimesh_changed(multimesh, true);
}

template <class T_DRIVER, class T_BASE>
Transform StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_instance_get_transform(RID p_multimesh, int p_index) const {
	QV_MULTIMESH_INSTANCE_OR_FAIL_V(Transform());
	ERR_FAIL_COND_V(multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_2D, Transform());
	return MultimeshLayout::read_transform(multimesh->floats() + p_index * multimesh->stride());
}

template <class T_DRIVER, class T_BASE>
Transform2D StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const {
	QV_MULTIMESH_INSTANCE_OR_FAIL_V(Transform2D());
	ERR_FAIL_COND_V(multimesh->transform_format == RedoruRezize::MULTIMESH_TRANSFORM_3D, Transform2D());
	return MultimeshLayout::read_transform_2d(multimesh->floats() + p_index * multimesh->stride());
}

template <class T_DRIVER, class T_BASE>
Color StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_instance_get_color(RID p_multimesh, int p_index) const {
	QV_MULTIMESH_INSTANCE_OR_FAIL_V(Color());
	ERR_FAIL_COND_V(multimesh->color_format == RedoruRezize::MULTIMESH_COLOR_NONE, Color());
	ERR_FAIL_INDEX_V(multimesh->color_format, RedoruRezize::MULTIMESH_COLOR_MAX, Color());
	const MultimeshLayout layout = multimesh->layout();
	return MultimeshLayout::read_channels(multimesh->floats() + p_index * layout.stride() + layout.transform_floats, layout.color_floats);
}

template <class T_DRIVER, class T_BASE>
Color StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_instance_get_custom_data(RID p_multimesh, int p_index) const {
	QV_MULTIMESH_INSTANCE_OR_FAIL_V(Color());
	ERR_FAIL_COND_V(multimesh->custom_data_format == RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE, Color());
	ERR_FAIL_INDEX_V(multimesh->custom_data_format, RedoruRezize::MULTIMESH_CUSTOM_DATA_MAX, Color());
	const MultimeshLayout layout = multimesh->layout();
	return MultimeshLayout::read_channels(multimesh->floats() + p_index * layout.stride() + layout.transform_floats + layout.color_floats, layout.custom_data_floats);
}

#undef QV_MULTIMESH_INSTANCE_OR_FAIL
#undef QV_MULTIMESH_INSTANCE_OR_FAIL_V

template <class T_DRIVER, class T_BASE>
void StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_array) {
	typename T_DRIVER::MultiMesh *multimesh = d().multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_COND(!multimesh->data.ptr());
	const int dsize = int(multimesh->data.size());
	ERR_FAIL_COND(dsize != p_array.size());
	PoolVector<float>::Read r = p_array.read();
	memcpy(multimesh->floats(), r.ptr(), sizeof(float) * size_t(dsize));
	d()._multimesh_changed(multimesh, true);
}

template <class T_DRIVER, class T_BASE>
void StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_set_visible_instances(RID p_multimesh, int p_visible) {
	typename T_DRIVER::MultiMesh *multimesh = d().multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	multimesh->visible_instances = p_visible;
}

template <class T_DRIVER, class T_BASE>
int StorageMultimeshRecords<T_DRIVER, T_BASE>::multimesh_get_visible_instances(RID p_multimesh) const {
	const typename T_DRIVER::MultiMesh *multimesh = d().multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, -1);
	return multimesh->visible_instances;
}

template <class T_DRIVER, class T_BASE>
bool StorageMultimeshRecords<T_DRIVER, T_BASE>::_free_multimesh(RID p_rid) {
	typename T_DRIVER::MultiMesh *multimesh = d().multimesh_owner.get_or_null(p_rid);
	if (!multimesh) {
		return false;
	}
	multimesh->notify_instances_removed();
	if (typename T_DRIVER::Mesh *mesh = d().mesh_owner.get_or_null(multimesh->mesh)) {
		mesh->multimeshes.remove(&multimesh->mesh_item);
	}
	d().multimesh_allocate(p_rid, 0, RedoruRezize::MULTIMESH_TRANSFORM_2D, RedoruRezize::MULTIMESH_COLOR_NONE, RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
	d().update_dirty_multimeshes();
	d().multimesh_owner.free(p_rid);
	return true;
}

#endif // QV_STORAGE_MULTIMESH_RECORDS_H
