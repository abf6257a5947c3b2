// The 3D textures GI probes' lighting is uploaded into (the probes'
// settings are kept by the storage base).

#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <cstring>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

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
	// Checked before the record or the GL name exists, so a refusal leaves nothing to free and the
	// caller gets an empty RID.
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
	// The chain ends at the level whose smallest side reaches min_size, so sides that start at 1
	// or more are not halved to 0. 64×32×64 in RGBA8 gives six levels, the last 2×1×2; 16×16×16 in
	// DXT5 gives three (16, 8, 4).
	for (int w = p_width, h = p_height, d = p_depth;; level++) {
		if (s3tc) {
			// DXT5 packs 4×4 texels into 16 bytes, one byte a texel, so the texel count is also
			// the byte size: 4096 for 16×16×16.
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
	// The chain may stop short of 1×1×1. Without this cap GL would expect the remaining levels
	// and, with a mipmapped filter, treat the texture as incomplete.
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, level);
	gipd->levels = level + 1;
	return gi_probe_data_owner.make_rid(gipd);
}

// Replaces the full width and height of a run of slices. The first slice and the count are in
// slices of level p_mipmap, not of level 0, and that level has to be one made at creation.
void RasterizerStorageGLES3::gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) {
	const GIProbeData *gipd = gi_probe_data_owner.get_or_null(p_gi_probe_data);
	ERR_FAIL_COND(!gipd);
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_3D, gipd->tex_id);
	// The same halving as at creation: a width of 64 is 16 at level 2.
	const int w = gipd->width >> p_mipmap;
	const int h = gipd->height >> p_mipmap;
	if (gipd->compression == GI_PROBE_S3TC) {
		gl.CompressedTexSubImage3D(GL_TEXTURE_3D, p_mipmap, 0, 0, p_depth_slice, w, h, p_slice_count, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, w * h * p_slice_count, p_data);
	} else {
		// Texels are 4 bytes, so rows stay tightly packed whether an earlier upload left the
		// unpack alignment at 1 or 4.
		gl.TexSubImage3D(GL_TEXTURE_3D, p_mipmap, 0, 0, p_depth_slice, w, h, p_slice_count, GL_RGBA, GL_UNSIGNED_BYTE, p_data);
	}
}

// ---- lifetime ----

bool RasterizerStorageGLES3::_free_gi_objects(RID p_rid) {
	if (GIProbeData *gipd = gi_probe_data_owner.get_or_null(p_rid)) {
		GLLoader::gl.DeleteTextures(1, &gipd->tex_id);
		gi_probe_data_owner.free(p_rid);
		return true;
	}
	// Not a GI probe's RID: free() goes on to the other kinds of object.
	return false;
}
