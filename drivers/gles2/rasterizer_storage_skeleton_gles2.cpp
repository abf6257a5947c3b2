// Skeletons: bone rows on the CPU and in a float texture the flush
// re-uploads.

#include "drivers/gles2/rasterizer_storage_gles2.h"

RID RasterizerStorageGLES2::skeleton_create() {
	Skeleton *skeleton = skeleton_owner.create();
	GLLoader::gl.GenTextures(1, &skeleton->texture);
	return skeleton_owner.make_rid(skeleton);
}

void RasterizerStorageGLES2::skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) {
	Skeleton *skeleton = skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	ERR_FAIL_COND(p_bones < 0);
	if (skeleton->size == p_bones && skeleton->use_2d == p_2d_skeleton) {
		return;
	}
	ERR_FAIL_COND_MSG(int64_t(p_bones) * 12 > INT32_MAX, "Too many bones for one skeleton.");
	// A row past the GPU's widest texture could not be allocated at all.
	ERR_FAIL_COND_MSG(!caps.skinning_fallback && int64_t(p_bones) * (p_2d_skeleton ? 2 : 3) > caps.max_texture_size, "Too many bones for one bone texture on this GPU.");
	skeleton->size = p_bones;
	skeleton->use_2d = p_2d_skeleton;
	if (!caps.skinning_fallback) {
		const GLFunctions &gl = GLLoader::gl;
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_2D, skeleton->texture);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, p_bones * (p_2d_skeleton ? 2 : 3), 1, 0, GL_RGBA, GL_FLOAT, nullptr);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		gl.BindTexture(GL_TEXTURE_2D, 0);
	}
	// Bones not set yet are the identity, not whatever the memory held.
	const int per_bone = p_2d_skeleton ? 8 : 12;
	const int old_size = skeleton->bone_floats.size();
	skeleton->bone_floats.resize(p_bones * per_bone);
	float *f = skeleton->bone_floats.ptrw();
	for (int i = old_size; i < skeleton->bone_floats.size(); i++) {
		const int k = i % per_bone;
		f[i] = p_2d_skeleton ? (k == 0 || k == 5 ? 1.0f : 0.0f) : (k == 0 || k == 5 || k == 10 ? 1.0f : 0.0f);
	}
}

int RasterizerStorageGLES2::skeleton_get_bone_count(RID p_skeleton) const {
	const Skeleton *skeleton = skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND_V(!skeleton, 0);
	return skeleton->size;
}

void RasterizerStorageGLES2::skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {
	Skeleton *skeleton = skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	ERR_FAIL_INDEX(p_bone, skeleton->size);
	ERR_FAIL_COND(skeleton->use_2d);
	float *f = skeleton->bone_floats.ptrw() + p_bone * 12;
	for (int r = 0; r < 3; r++) {
		f[r * 4 + 0] = p_transform.basis.elements[r][0];
		f[r * 4 + 1] = p_transform.basis.elements[r][1];
		f[r * 4 + 2] = p_transform.basis.elements[r][2];
		f[r * 4 + 3] = p_transform.origin[r];
	}
	if (!skeleton->update_list.in_list()) {
		skeleton_update_list.add(&skeleton->update_list);
	}
}

Transform RasterizerStorageGLES2::skeleton_bone_get_transform(RID p_skeleton, int p_bone) const {
	const Skeleton *skeleton = skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND_V(!skeleton, Transform());
	ERR_FAIL_INDEX_V(p_bone, skeleton->size, Transform());
	ERR_FAIL_COND_V(skeleton->use_2d, Transform());
	const float *f = skeleton->bone_floats.ptr() + p_bone * 12;
	Transform t;
	for (int r = 0; r < 3; r++) {
		t.basis.elements[r][0] = f[r * 4 + 0];
		t.basis.elements[r][1] = f[r * 4 + 1];
		t.basis.elements[r][2] = f[r * 4 + 2];
		t.origin[r] = f[r * 4 + 3];
	}
	return t;
}

void RasterizerStorageGLES2::skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) {
	Skeleton *skeleton = skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	ERR_FAIL_INDEX(p_bone, skeleton->size);
	ERR_FAIL_COND(!skeleton->use_2d);
	float *f = skeleton->bone_floats.ptrw() + p_bone * 8;
	f[0] = p_transform.elements[0][0];
	f[1] = p_transform.elements[1][0];
	f[2] = 0;
	f[3] = p_transform.elements[2][0];
	f[4] = p_transform.elements[0][1];
	f[5] = p_transform.elements[1][1];
	f[6] = 0;
	f[7] = p_transform.elements[2][1];
	if (!skeleton->update_list.in_list()) {
		skeleton_update_list.add(&skeleton->update_list);
	}
}

Transform2D RasterizerStorageGLES2::skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const {
	const Skeleton *skeleton = skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND_V(!skeleton, Transform2D());
	ERR_FAIL_INDEX_V(p_bone, skeleton->size, Transform2D());
	ERR_FAIL_COND_V(!skeleton->use_2d, Transform2D());
	const float *f = skeleton->bone_floats.ptr() + p_bone * 8;
	Transform2D t;
	t.elements[0][0] = f[0];
	t.elements[1][0] = f[1];
	t.elements[2][0] = f[3];
	t.elements[0][1] = f[4];
	t.elements[1][1] = f[5];
	t.elements[2][1] = f[7];
	return t;
}

void RasterizerStorageGLES2::skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_base_transform) {
	Skeleton *skeleton = skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	skeleton->base_transform_2d = p_base_transform;
}

void RasterizerStorageGLES2::instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) {
	Skeleton *skeleton = skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	skeleton->instances.insert(p_instance);
}

void RasterizerStorageGLES2::instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) {
	Skeleton *skeleton = skeleton_owner.get_or_null(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	skeleton->instances.erase(p_instance);
}

void RasterizerStorageGLES2::update_dirty_skeletons() {
	// Skinning on the CPU reads bone_floats: no texture to fill, and the
	// queue just waits.
	if (caps.skinning_fallback) {
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	while (SelfList<Skeleton> *e = skeleton_update_list.first()) {
		Skeleton *skeleton = e->self();
		if (skeleton->size) {
			gl.BindTexture(GL_TEXTURE_2D, skeleton->texture);
			gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, skeleton->size * (skeleton->use_2d ? 2 : 3), 1, GL_RGBA, GL_FLOAT, skeleton->bone_floats.ptr());
		}
		for (Set<RasterizerScene::InstanceBase *>::Element *i = skeleton->instances.front(); i; i = i->next()) {
			i->get()->base_changed(true, false);
		}
		skeleton_update_list.remove(e);
	}
	gl.BindTexture(GL_TEXTURE_2D, 0);
}

