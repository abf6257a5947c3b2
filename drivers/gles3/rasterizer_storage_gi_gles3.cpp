// GI probes (settings and baked cells), the 3D textures their lighting is
// uploaded into, and lightmap captures (an octree of baked samples).

#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <cstring>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

// ---- GI probes ----

RID RasterizerStorageGLES3::gi_probe_create() {
	return gi_probe_owner.make_rid(gi_probe_owner.create());
}

// A setting that changes what the probe covers or holds: the version grows
// (also for the same value) and the instances hear of it.
#define QV_GLES3_GIP_NOTIFY(m_name, m_type, m_field)                 \
	void RasterizerStorageGLES3::m_name(RID p_probe, m_type p_value) { \
		GIProbe *gip = gi_probe_owner.get_or_null(p_probe);           \
		ERR_FAIL_COND(!gip);                                          \
		gip->version++;                                               \
		gip->m_field = p_value;                                       \
		gip->notify_instances_changed(true, false);                   \
	}
#define QV_GLES3_GIP_STORE(m_name, m_type, m_field)                  \
	void RasterizerStorageGLES3::m_name(RID p_probe, m_type p_value) { \
		GIProbe *gip = gi_probe_owner.get_or_null(p_probe);           \
		ERR_FAIL_COND(!gip);                                          \
		gip->m_field = p_value;                                       \
	}
#define QV_GLES3_GIP_GET(m_name, m_type, m_field, m_fail)            \
	m_type RasterizerStorageGLES3::m_name(RID p_probe) const {        \
		const GIProbe *gip = gi_probe_owner.get_or_null(p_probe);     \
		ERR_FAIL_COND_V(!gip, m_fail);                                \
		return gip->m_field;                                          \
	}

QV_GLES3_GIP_NOTIFY(gi_probe_set_bounds, const AABB &, bounds)
QV_GLES3_GIP_NOTIFY(gi_probe_set_cell_size, float, cell_size)
QV_GLES3_GIP_NOTIFY(gi_probe_set_dynamic_data, const PoolVector<int> &, dynamic_data)
QV_GLES3_GIP_STORE(gi_probe_set_to_cell_xform, const Transform &, to_cell)
QV_GLES3_GIP_STORE(gi_probe_set_dynamic_range, int, dynamic_range)
QV_GLES3_GIP_STORE(gi_probe_set_energy, float, energy)
QV_GLES3_GIP_STORE(gi_probe_set_bias, float, bias)
QV_GLES3_GIP_STORE(gi_probe_set_normal_bias, float, normal_bias)
QV_GLES3_GIP_STORE(gi_probe_set_propagation, float, propagation)
QV_GLES3_GIP_STORE(gi_probe_set_interior, bool, interior)
QV_GLES3_GIP_STORE(gi_probe_set_compress, bool, compress)
QV_GLES3_GIP_GET(gi_probe_get_bounds, AABB, bounds, AABB())
QV_GLES3_GIP_GET(gi_probe_get_cell_size, float, cell_size, 0)
QV_GLES3_GIP_GET(gi_probe_get_to_cell_xform, Transform, to_cell, Transform())
QV_GLES3_GIP_GET(gi_probe_get_dynamic_data, PoolVector<int>, dynamic_data, PoolVector<int>())
QV_GLES3_GIP_GET(gi_probe_get_dynamic_range, int, dynamic_range, 0)
QV_GLES3_GIP_GET(gi_probe_get_energy, float, energy, 0)
QV_GLES3_GIP_GET(gi_probe_get_bias, float, bias, 0)
QV_GLES3_GIP_GET(gi_probe_get_normal_bias, float, normal_bias, 0)
QV_GLES3_GIP_GET(gi_probe_get_propagation, float, propagation, 0)
QV_GLES3_GIP_GET(gi_probe_is_interior, bool, interior, false)
QV_GLES3_GIP_GET(gi_probe_is_compressed, bool, compress, false)

#undef QV_GLES3_GIP_NOTIFY
#undef QV_GLES3_GIP_STORE
#undef QV_GLES3_GIP_GET

uint32_t RasterizerStorageGLES3::gi_probe_get_version(RID p_probe) {
	const GIProbe *gip = gi_probe_owner.get_or_null(p_probe);
	ERR_FAIL_COND_V(!gip, 0);
	return gip->version;
}

// ---- GI probe data ----

// DXT blocks are a 2D format: a 3D texture takes them only with the
// volume-compression extension, so without it the probes stay RGBA8.
bool RasterizerStorageGLES3::_s3tc_3d_supported() const {
	return config.s3tc_supported && GLLoader::has_extension("GL_NV_texture_compression_vtc");
}

RasterizerStorage::GIProbeCompression RasterizerStorageGLES3::gi_probe_get_dynamic_data_get_preferred_compression() const {
	return _s3tc_3d_supported() ? GI_PROBE_S3TC : GI_PROBE_UNCOMPRESSED;
}

RID RasterizerStorageGLES3::gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) {
	ERR_FAIL_COND_V_MSG(p_compression == GI_PROBE_S3TC && !_s3tc_3d_supported(), RID(), "This context cannot hold compressed 3D textures.");
	const GLFunctions &gl = GLLoader::gl;
	GIProbeData *gipd = gi_probe_data_owner.create();
	gipd->width = p_width;
	gipd->height = p_height;
	gipd->depth = p_depth;
	gipd->compression = p_compression;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.GenTextures(1, &gipd->tex_id);
	gl.BindTexture(GL_TEXTURE_3D, gipd->tex_id);

	// DXT blocks are 4 texels wide: compressed levels stop there.
	const bool s3tc = p_compression == GI_PROBE_S3TC;
	const int min_size = s3tc ? 4 : 1;
	int level = 0;
	for (int w = p_width, h = p_height, d = p_depth;; level++) {
		if (s3tc) {
			gl.CompressedTexImage3D(GL_TEXTURE_3D, level, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, w, h, d, 0, w * h * d, nullptr);
		} else {
			gl.TexImage3D(GL_TEXTURE_3D, level, GL_RGBA8, w, h, d, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		}
		if (MIN(w, MIN(h, d)) <= min_size) {
			break;
		}
		w >>= 1;
		h >>= 1;
		d >>= 1;
	}
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_BASE_LEVEL, 0);
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, level);
	gipd->levels = level + 1;
	return gi_probe_data_owner.make_rid(gipd);
}

void RasterizerStorageGLES3::gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) {
	const GIProbeData *gipd = gi_probe_data_owner.get_or_null(p_gi_probe_data);
	ERR_FAIL_COND(!gipd);
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_3D, gipd->tex_id);
	const int w = gipd->width >> p_mipmap;
	const int h = gipd->height >> p_mipmap;
	if (gipd->compression == GI_PROBE_S3TC) {
		gl.CompressedTexSubImage3D(GL_TEXTURE_3D, p_mipmap, 0, 0, p_depth_slice, w, h, p_slice_count, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, w * h * p_slice_count, p_data);
	} else {
		gl.TexSubImage3D(GL_TEXTURE_3D, p_mipmap, 0, 0, p_depth_slice, w, h, p_slice_count, GL_RGBA, GL_UNSIGNED_BYTE, p_data);
	}
}

// ---- lightmap captures ----

RID RasterizerStorageGLES3::lightmap_capture_create() {
	return lightmap_capture_owner.make_rid(lightmap_capture_owner.create());
}

#define QV_GLES3_CAPTURE_STORE(m_name, m_type, m_field, m_notify)       \
	void RasterizerStorageGLES3::m_name(RID p_capture, m_type p_value) { \
		LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture); \
		ERR_FAIL_COND(!capture);                                        \
		capture->m_field = p_value;                                     \
		if (m_notify) {                                                 \
			capture->notify_instances_changed(true, false);             \
		}                                                               \
	}
#define QV_GLES3_CAPTURE_GET(m_name, m_type, m_field, m_fail)           \
	m_type RasterizerStorageGLES3::m_name(RID p_capture) const {        \
		const LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture); \
		ERR_FAIL_COND_V(!capture, m_fail);                              \
		return capture->m_field;                                        \
	}

QV_GLES3_CAPTURE_STORE(lightmap_capture_set_bounds, const AABB &, bounds, true)
QV_GLES3_CAPTURE_STORE(lightmap_capture_set_octree_cell_transform, const Transform &, cell_xform, false)
QV_GLES3_CAPTURE_STORE(lightmap_capture_set_octree_cell_subdiv, int, cell_subdiv, false)
QV_GLES3_CAPTURE_STORE(lightmap_capture_set_energy, float, energy, false)
QV_GLES3_CAPTURE_GET(lightmap_capture_get_bounds, AABB, bounds, AABB())
QV_GLES3_CAPTURE_GET(lightmap_capture_get_octree_cell_transform, Transform, cell_xform, Transform())
QV_GLES3_CAPTURE_GET(lightmap_capture_get_octree_cell_subdiv, int, cell_subdiv, 0)
QV_GLES3_CAPTURE_GET(lightmap_capture_get_energy, float, energy, 0)

#undef QV_GLES3_CAPTURE_STORE
#undef QV_GLES3_CAPTURE_GET

void RasterizerStorageGLES3::lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) {
	LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture);
	ERR_FAIL_COND(!capture);
	ERR_FAIL_COND(p_octree.size() == 0 || (p_octree.size() % sizeof(LightmapCaptureOctree)) != 0);
	capture->octree.resize(int(p_octree.size() / sizeof(LightmapCaptureOctree)));
	{
		PoolVector<uint8_t>::Read r = p_octree.read();
		PoolVector<LightmapCaptureOctree>::Write w = capture->octree.write();
		memcpy(w.ptr(), r.ptr(), p_octree.size());
	}
	capture->notify_instances_changed(true, false);
}

PoolVector<uint8_t> RasterizerStorageGLES3::lightmap_capture_get_octree(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture);
	ERR_FAIL_COND_V(!capture, PoolVector<uint8_t>());
	PoolVector<uint8_t> out;
	if (capture->octree.size() == 0) {
		return out;
	}
	out.resize(int(capture->octree.size() * sizeof(LightmapCaptureOctree)));
	PoolVector<LightmapCaptureOctree>::Read r = capture->octree.read();
	PoolVector<uint8_t>::Write w = out.write();
	memcpy(w.ptr(), r.ptr(), out.size());
	return out;
}

const PoolVector<RasterizerStorage::LightmapCaptureOctree> *RasterizerStorageGLES3::lightmap_capture_get_octree_ptr(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture);
	ERR_FAIL_COND_V(!capture, NULL);
	return &capture->octree;
}

// ---- lifetime ----

bool RasterizerStorageGLES3::_free_gi_objects(RID p_rid) {
	if (GIProbe *gip = gi_probe_owner.get_or_null(p_rid)) {
		gip->notify_instances_removed();
		gi_probe_owner.free(p_rid);
		return true;
	}
	if (GIProbeData *gipd = gi_probe_data_owner.get_or_null(p_rid)) {
		GLLoader::gl.DeleteTextures(1, &gipd->tex_id);
		gi_probe_data_owner.free(p_rid);
		return true;
	}
	if (LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_rid)) {
		capture->notify_instances_removed();
		lightmap_capture_owner.free(p_rid);
		return true;
	}
	return false;
}
