// Multimeshes (per-instance values in one GL buffer) and skeletons (bone
// transforms in an RGBA32F texture).

#include "drivers/gles3/rasterizer_storage_gles3.h"
#include "drivers/gles_common/multimesh_layout.h"

namespace {
// The transform of instance floats: 3D rows of a 3x4 matrix, or the two
// rows of a 2D transform.
Transform _instance_transform(const float *p_floats, bool p_3d) {
	Transform t;
	const int rows = p_3d ? 3 : 2;
	for (int r = 0; r < rows; r++) {
		t.basis.elements[r][0] = p_floats[r * 4 + 0];
		t.basis.elements[r][1] = p_floats[r * 4 + 1];
		// A 2D instance's third float of each row is padding.
		t.basis.elements[r][2] = p_3d ? p_floats[r * 4 + 2] : 0.0f;
		t.origin[r] = p_floats[r * 4 + 3];
	}
	if (!p_3d) {
		t.basis.elements[2] = Vector3(0, 0, 1);
		t.origin.z = 0;
	}
	return t;
}
} // namespace

// ---- multimeshes ----

void RasterizerStorageGLES3::_multimesh_changed(MultiMesh *p_multimesh, bool p_values) {
	p_multimesh->dirty_aabb = true;
	p_multimesh->dirty_data = p_multimesh->dirty_data || p_values;
	_multimesh_queue(p_multimesh);
}

void RasterizerStorageGLES3::_multimesh_reallocated(MultiMesh *p_multimesh) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_multimesh->buffer) {
		gl.DeleteBuffers(1, &p_multimesh->buffer);
		p_multimesh->buffer = 0;
	}
	if (p_multimesh->size) {
		gl.GenBuffers(1, &p_multimesh->buffer);
		gl.BindBuffer(GL_ARRAY_BUFFER, p_multimesh->buffer);
		gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(p_multimesh->data.size()) * 4, nullptr, GL_STATIC_DRAW);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	}
}

void RasterizerStorageGLES3::_multimesh_queue(MultiMesh *p_multimesh) {
	if (!p_multimesh->update_item.in_list()) {
		multimesh_update_list.add(&p_multimesh->update_item);
	}
}

AABB RasterizerStorageGLES3::multimesh_get_aabb(RID p_multimesh) const {
	const MultiMesh *multimesh = multimesh_owner.get_or_null(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, AABB());
	// The bounds follow the edits only at a flush, which writes GL buffers.
	const_cast<RasterizerStorageGLES3 *>(this)->update_dirty_multimeshes();
	return multimesh->aabb;
}

void RasterizerStorageGLES3::update_dirty_multimeshes() {
	const GLFunctions &gl = GLLoader::gl;
	while (SelfList<MultiMesh> *e = multimesh_update_list.first()) {
		MultiMesh *multimesh = e->self();
		if (multimesh->size && multimesh->dirty_data) {
			gl.BindBuffer(GL_ARRAY_BUFFER, multimesh->buffer);
			gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(multimesh->data.size()) * 4, multimesh->data.ptr(), GL_DYNAMIC_DRAW);
			gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		}
		if (multimesh->size && multimesh->dirty_aabb) {
			const AABB mesh_aabb = multimesh->mesh.is_valid() ? mesh_get_aabb(multimesh->mesh, RID()) : AABB(Vector3(), Vector3(0.001, 0.001, 0.001));
			const bool is_3d = multimesh->transform_format != RedoruRezize::MULTIMESH_TRANSFORM_2D;
			const int stride = multimesh->stride();
			multimesh->aabb = MultimeshLayout::instances_box(multimesh->size, [&](int i) {
				return _instance_transform(multimesh->data.ptr() + i * stride, is_3d).xform(mesh_aabb);
			});
		}
		multimesh->dirty_aabb = false;
		multimesh->dirty_data = false;
		multimesh->notify_instances_changed(true, false);
		multimesh_update_list.remove(e);
	}
}

// ---- skeletons ----

namespace {
const int SKELETON_WIDTH = 256; // texels a row of the bone texture
const int64_t BONE_FLOATS_MAX = INT32_MAX; // what the bone array's 32-bit size counts

int64_t _skeleton_rows(int p_bones, bool p_2d) {
	return (int64_t(p_bones) + SKELETON_WIDTH - 1) / SKELETON_WIDTH * (p_2d ? 2 : 3);
}

// The first float of texel row p_row of bone p_bone.
uint32_t _bone_texel(int p_bone, int p_row, bool p_2d) {
	const int y = (p_bone / SKELETON_WIDTH) * (p_2d ? 2 : 3) + p_row;
	return uint32_t((y * SKELETON_WIDTH + p_bone % SKELETON_WIDTH) * 4);
}
} // namespace

RID RasterizerStorageGLES3::skeleton_create() {
	Skeleton *skeleton = skeleton_owner.create();
	GLLoader::gl.GenTextures(1, &skeleton->texture);
	return skeleton_owner.make_rid(skeleton);
}

void RasterizerStorageGLES3::_skeleton_queue(Skeleton *p_skeleton) {
	if (!p_skeleton->update_item.in_list()) {
		skeleton_update_list.add(&p_skeleton->update_item);
	}
}

void RasterizerStorageGLES3::_skeleton_allocate(Skeleton *skeleton, int p_bones, bool p_2d_skeleton) {
	QV_REPORTS_AS("skeleton_allocate"); // its GL half
	// Counted in 32 bits, the floats of so many bones would wrap: the bone
	// array would be smaller than its bones, and setting the last ones
	// would write past its end. (A texture taller than GL holds is GL's to
	// refuse; the bones stay on the CPU.)
	ERR_FAIL_COND(_skeleton_rows(p_bones, p_2d_skeleton) * SKELETON_WIDTH * 4 > BONE_FLOATS_MAX);
	const int rows = int(_skeleton_rows(p_bones, p_2d_skeleton));
	skeleton->size = p_bones;
	skeleton->use_2d = p_2d_skeleton;
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, skeleton->texture);
	const uint32_t old_size = skeleton->bones.size();
	skeleton->bones.resize(uint32_t(SKELETON_WIDTH * rows * 4));
	// Texels of bones never set read as zeros, not as old heap bytes.
	for (uint32_t i = old_size; i < skeleton->bones.size(); i++) {
		skeleton->bones[i] = 0;
	}
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, SKELETON_WIDTH, rows, 0, GL_RGBA, GL_FLOAT, nullptr);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	_skeleton_queue(skeleton);
}

float *RasterizerStorageGLES3::Skeleton::bone_row(int p_bone, int p_row) {
	return bones.ptr() + _bone_texel(p_bone, p_row, use_2d);
}

const float *RasterizerStorageGLES3::Skeleton::bone_row(int p_bone, int p_row) const {
	return bones.ptr() + _bone_texel(p_bone, p_row, use_2d);
}

Transform RasterizerStorageGLES3::_skeleton_bone_transform(const Skeleton *p_skeleton, int p_bone) {
	Transform t;
	const int rows = p_skeleton->use_2d ? 2 : 3;
	for (int k = 0; k < rows; k++) {
		const float *texel = p_skeleton->bones.ptr() + _bone_texel(p_bone, k, p_skeleton->use_2d);
		t.basis.elements[k][0] = texel[0];
		t.basis.elements[k][1] = texel[1];
		t.basis.elements[k][2] = p_skeleton->use_2d ? 0 : texel[2];
		t.origin[k] = texel[3];
	}
	if (p_skeleton->use_2d) {
		t.basis.elements[2] = Vector3(0, 0, 1);
		t.origin.z = 0;
	}
	return t;
}

void RasterizerStorageGLES3::_skeleton_release(Skeleton *p_skeleton) {
	if (p_skeleton->update_item.in_list()) {
		skeleton_update_list.remove(&p_skeleton->update_item);
	}
	GLLoader::gl.DeleteTextures(1, &p_skeleton->texture);
}

void RasterizerStorageGLES3::update_dirty_skeletons() {
	// Texture unit 0 is chosen by the flush that calls this.
	const GLFunctions &gl = GLLoader::gl;
	while (SelfList<Skeleton> *e = skeleton_update_list.first()) {
		Skeleton *skeleton = e->self();
		if (skeleton->size > 0) {
			gl.BindTexture(GL_TEXTURE_2D, skeleton->texture);
			gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, SKELETON_WIDTH, GLsizei(_skeleton_rows(skeleton->size, skeleton->use_2d)), GL_RGBA, GL_FLOAT, skeleton->bones.ptr());
		}
		for (Set<RasterizerScene::InstanceBase *>::Element *i = skeleton->instances.front(); i; i = i->next()) {
			i->get()->base_changed(true, false);
		}
		skeleton_update_list.remove(e);
	}
}

