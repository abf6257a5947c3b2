#ifndef QV_STORAGE_SKELETON_RECORDS_H
#define QV_STORAGE_SKELETON_RECORDS_H

// StorageSkeletonRecords: the skeleton operations that touch no GL,
// written once over a driver's own records (see storage_mesh_records.h for
// the T_DRIVER / T_BASE pattern). A bone is three rows of (basis row,
// origin component), two in 2D with z passing through. The driver
// provides:
//   skeleton_owner;
//   Skeleton  size, use_2d, base_transform_2d, instances, and
//             bone_row(bone, row): the four floats of a row, wherever the
//             driver's bone texture keeps them;
//   _skeleton_changed(Skeleton *): queues the bone texture's upload;
//   _skeleton_allocate(Skeleton *, bones, 2d): the bone texture's new
//             shape (size and use_2d are the driver's to set there);
//   _skeleton_release(Skeleton *): unqueues it and lets its texture go;
//   kSkeletonBaseTransform2DOnly (static constexpr bool): whether a
//             skeleton not allocated in 2D refuses a base transform (the
//             3.3 driver), or keeps it for when it is (the 2.1 driver).
// The upload stays with the driver: the texture's shape differs.

#include "drivers/gles_common/rasterizer_storage_common.h"

#include <cstring>

template <class T_DRIVER, class T_BASE = RasterizerStorageCommon>
class StorageSkeletonRecords : public T_BASE {
	T_DRIVER &d() { return static_cast<T_DRIVER &>(*this); }
	const T_DRIVER &d() const { return static_cast<const T_DRIVER &>(*this); }

public:
	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) override;
	int skeleton_get_bone_count(RID p_skeleton) const override;
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override;
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const override;
	void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) override;
	Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const override;
	// Stores the frame a 2D skeleton's bones are posed in; nothing is
	// queued. Where the driver takes it for 2D skeletons only, any other
	// is reported and keeps its own (the 2D skeleton node allocates its
	// bones when ready, and hands its transform over after).
	void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_base_transform) override;
	void instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override;
	void instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override;
	// Frees a skeleton, the instances posed by it left without one; false
	// for any other handle.
	bool _free_skeleton(RID p_rid);
};

template <class T_DRIVER, class T_BASE>
void StorageSkeletonRecords<T_DRIVER, T_BASE>::skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) {
	typename T_DRIVER::Skeleton *skeleton = d().skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	ERR_FAIL_COND(p_bones < 0);
	if (skeleton->size == p_bones && skeleton->use_2d == p_2d_skeleton) {
		return;
	}
	d()._skeleton_allocate(skeleton, p_bones, p_2d_skeleton);
}

template <class T_DRIVER, class T_BASE>
int StorageSkeletonRecords<T_DRIVER, T_BASE>::skeleton_get_bone_count(RID p_skeleton) const {
	const typename T_DRIVER::Skeleton *skeleton = d().skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND_V(!skeleton, 0);
	return skeleton->size;
}

template <class T_DRIVER, class T_BASE>
void StorageSkeletonRecords<T_DRIVER, T_BASE>::skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {
	typename T_DRIVER::Skeleton *skeleton = d().skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	ERR_FAIL_INDEX(p_bone, skeleton->size);
	ERR_FAIL_COND(skeleton->use_2d);
	for (int r = 0; r < 3; r++) {
		const float row[4] = { p_transform.basis.elements[r][0], p_transform.basis.elements[r][1], p_transform.basis.elements[r][2], p_transform.origin[r] };
		memcpy(skeleton->bone_row(p_bone, r), row, sizeof(row));
	}
	d()._skeleton_changed(skeleton);
}

template <class T_DRIVER, class T_BASE>
Transform StorageSkeletonRecords<T_DRIVER, T_BASE>::skeleton_bone_get_transform(RID p_skeleton, int p_bone) const {
	const typename T_DRIVER::Skeleton *skeleton = d().skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND_V(!skeleton, Transform());
	ERR_FAIL_INDEX_V(p_bone, skeleton->size, Transform());
	ERR_FAIL_COND_V(skeleton->use_2d, Transform());
	Transform t;
	for (int r = 0; r < 3; r++) {
		const float *row = skeleton->bone_row(p_bone, r);
		t.basis.elements[r] = Vector3(row[0], row[1], row[2]);
		t.origin[r] = row[3];
	}
	return t;
}

template <class T_DRIVER, class T_BASE>
void StorageSkeletonRecords<T_DRIVER, T_BASE>::skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) {
	typename T_DRIVER::Skeleton *skeleton = d().skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	ERR_FAIL_INDEX(p_bone, skeleton->size);
	ERR_FAIL_COND(!skeleton->use_2d);
	const float r0[4] = { p_transform.elements[0].x, p_transform.elements[1].x, 0, p_transform.elements[2].x };
	const float r1[4] = { p_transform.elements[0].y, p_transform.elements[1].y, 0, p_transform.elements[2].y };
	memcpy(skeleton->bone_row(p_bone, 0), r0, sizeof(r0));
	memcpy(skeleton->bone_row(p_bone, 1), r1, sizeof(r1));
	d()._skeleton_changed(skeleton);
}

template <class T_DRIVER, class T_BASE>
Transform2D StorageSkeletonRecords<T_DRIVER, T_BASE>::skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const {
	const typename T_DRIVER::Skeleton *skeleton = d().skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND_V(!skeleton, Transform2D());
	ERR_FAIL_INDEX_V(p_bone, skeleton->size, Transform2D());
	ERR_FAIL_COND_V(!skeleton->use_2d, Transform2D());
	const float *row0 = skeleton->bone_row(p_bone, 0);
	const float *row1 = skeleton->bone_row(p_bone, 1);
	Transform2D t;
	t.elements[0] = Vector2(row0[0], row1[0]);
	t.elements[1] = Vector2(row0[1], row1[1]);
	t.elements[2] = Vector2(row0[3], row1[3]);
	return t;
}

template <class T_DRIVER, class T_BASE>
void StorageSkeletonRecords<T_DRIVER, T_BASE>::skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_base_transform) {
	typename T_DRIVER::Skeleton *skeleton = d().skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	if constexpr (T_DRIVER::kSkeletonBaseTransform2DOnly) {
		ERR_FAIL_COND(!skeleton->use_2d);
	}
	skeleton->base_transform_2d = p_base_transform;
}

template <class T_DRIVER, class T_BASE>
void StorageSkeletonRecords<T_DRIVER, T_BASE>::instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) {
	typename T_DRIVER::Skeleton *skeleton = d().skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	skeleton->instances.insert(p_instance);
}

template <class T_DRIVER, class T_BASE>
void StorageSkeletonRecords<T_DRIVER, T_BASE>::instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) {
	typename T_DRIVER::Skeleton *skeleton = d().skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	skeleton->instances.erase(p_instance);
}

template <class T_DRIVER, class T_BASE>
bool StorageSkeletonRecords<T_DRIVER, T_BASE>::_free_skeleton(RID p_rid) {
	typename T_DRIVER::Skeleton *skeleton = d().skeleton_owner.get_or_null(p_rid);
	if (!skeleton) {
		return false;
	}
	for (typename Set<RasterizerScene::InstanceBase *>::Element *e = skeleton->instances.front(); e; e = e->next()) {
		e->get()->skeleton = RID();
	}
	skeleton->instances.clear();
	skeleton_allocate(p_rid, 0, false);
	d()._skeleton_release(skeleton);
	d().skeleton_owner.free(p_rid);
	return true;
}

#endif // QV_STORAGE_SKELETON_RECORDS_H
