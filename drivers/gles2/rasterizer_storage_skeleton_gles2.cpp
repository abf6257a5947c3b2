// Skeletons: bone rows on the CPU and in a float texture the flush
// re-uploads.

#include "drivers/gles2/rasterizer_storage_gles2.h"

RID RasterizerStorageGLES2::skeleton_create() {
	Skeleton *skeleton = skeleton_owner.create();
	GLLoader::gl.GenTextures(1, &skeleton->texture);
	return skeleton_owner.make_rid(skeleton);
}

void RasterizerStorageGLES2::_skeleton_allocate(Skeleton *skeleton, int p_bones, bool p_2d_skeleton) {
	// The bone floats are counted in an int: past its range the count
	// wraps and the bones are written beyond what was sized for them.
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

void RasterizerStorageGLES2::_skeleton_release(Skeleton *p_skeleton) {
	if (p_skeleton->update_item.in_list()) {
		skeleton_update_list.remove(&p_skeleton->update_item);
	}
	if (p_skeleton->texture) {
		GLLoader::gl.DeleteTextures(1, &p_skeleton->texture);
	}
}
