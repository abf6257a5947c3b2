#ifndef QV_STORAGE_TEXTURE_RECORDS_H
#define QV_STORAGE_TEXTURE_RECORDS_H

// The texture read-backs every storage answers alike, straight from its own
// Texture record, one row each: the answer's type, the call, the record's
// field, and the answer for a texture the storage does not know (reported).
// A storage defines them all with QV_TEXTURE_READ_BACKS(its class); a
// read-back added here reaches every storage.
//   m_row(m_class, answer type, call, field, unknown answer)
#define QV_TEXTURE_READ_BACK_ROWS(m_row, m_class)                                        \
	m_row(m_class, uint32_t, texture_get_flags, flags, 0)                                \
	m_row(m_class, Image::Format, texture_get_format, format, Image::FORMAT_L8)          \
	m_row(m_class, RedoruRezize::TextureType, texture_get_type, type, RedoruRezize::TEXTURE_TYPE_2D) \
	m_row(m_class, uint32_t, texture_get_width, width, 0)                                \
	m_row(m_class, uint32_t, texture_get_height, height, 0)                              \
	m_row(m_class, uint32_t, texture_get_depth, depth, 0)                                \
	m_row(m_class, String, texture_get_path, path, String())

#define QV_TEXTURE_READ_BACK(m_class, m_type, m_name, m_field, m_unknown) \
	m_type m_class::m_name(RID p_texture) const {                          \
		const auto *texture = texture_owner.get_or_null(p_texture);        \
		ERR_FAIL_COND_V(!texture, m_unknown);                              \
		return texture->m_field;                                           \
	}

#define QV_TEXTURE_READ_BACKS(m_class) QV_TEXTURE_READ_BACK_ROWS(QV_TEXTURE_READ_BACK, m_class)

#include "drivers/gl_loader/gl_loader.h"
#include "drivers/gles_common/rasterizer_storage_common.h"

// StorageGLTextureRecords: the texture operations both GL drivers write
// alike over their own Texture records (see storage_mesh_records.h for the
// T_DRIVER / T_BASE pattern). The driver provides:
//   texture_owner;
//   Texture  tex_id, target, render_target, width, height, path and the
//            detect callbacks with their user data (detect_3d, detect_3d_ud,
//            detect_srgb, detect_srgb_ud, detect_normal, detect_normal_ud).
// Uploads, flags, proxies and read-backs of the pixels stay with the
// driver: what GL takes differs.
template <class T_DRIVER, class T_BASE = RasterizerStorageCommon>
class StorageGLTextureRecords : public T_BASE {
	T_DRIVER &d() { return static_cast<T_DRIVER &>(*this); }
	const T_DRIVER &d() const { return static_cast<const T_DRIVER &>(*this); }

public:
	uint32_t texture_get_texid(RID p_texture) const override {
		const auto *texture = d().texture_owner.get_or_null(p_texture);
		ERR_FAIL_COND_V(!texture, 0);
		return texture->tex_id;
	}
	// Only the size drawn and reported: the storage keeps its own. A render
	// target's texture follows its target.
	void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) override {
		auto *texture = d().texture_owner.get_or_null(p_texture);
		ERR_FAIL_COND(!texture);
		ERR_FAIL_COND(texture->render_target);
		ERR_FAIL_COND(p_width <= 0 || p_width > 16384);
		ERR_FAIL_COND(p_height <= 0 || p_height > 16384);
		texture->width = p_width;
		texture->height = p_height;
	}
	void texture_bind(RID p_texture, uint32_t p_texture_no) override {
		const auto *texture = d().texture_owner.get_or_null(p_texture);
		ERR_FAIL_COND(!texture);
		const GLFunctions &gl = GLLoader::gl;
		gl.ActiveTexture(GL_TEXTURE0 + p_texture_no);
		gl.BindTexture(texture->target, texture->tex_id);
	}
	void texture_set_path(RID p_texture, const String &p_path) override {
		auto *texture = d().texture_owner.get_or_null(p_texture);
		ERR_FAIL_COND(!texture);
		texture->path = p_path;
	}
	// The detect callbacks are kept for whoever asks; the storage never
	// calls them.
	void texture_set_detect_3d_callback(RID p_texture, RedoruRezize::TextureDetectCallback p_callback, void *p_userdata) override {
		auto *texture = d().texture_owner.get_or_null(p_texture);
		ERR_FAIL_COND(!texture);
		texture->detect_3d = p_callback;
		texture->detect_3d_ud = p_userdata;
	}
	void texture_set_detect_srgb_callback(RID p_texture, RedoruRezize::TextureDetectCallback p_callback, void *p_userdata) override {
		auto *texture = d().texture_owner.get_or_null(p_texture);
		ERR_FAIL_COND(!texture);
		texture->detect_srgb = p_callback;
		texture->detect_srgb_ud = p_userdata;
	}
	void texture_set_detect_normal_callback(RID p_texture, RedoruRezize::TextureDetectCallback p_callback, void *p_userdata) override {
		auto *texture = d().texture_owner.get_or_null(p_texture);
		ERR_FAIL_COND(!texture);
		texture->detect_normal = p_callback;
		texture->detect_normal_ud = p_userdata;
	}
};

#endif // QV_STORAGE_TEXTURE_RECORDS_H
