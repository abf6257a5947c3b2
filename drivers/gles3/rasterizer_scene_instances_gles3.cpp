// GI probe instances of the 3D renderer: what the scene server sets of a
// placed probe, with the 3D texture of its lighting looked up once.

#include "drivers/gles3/rasterizer_scene_gles3.h"

// ---- GI probe instances ----

RID RasterizerSceneGLES3::gi_probe_instance_create() {
	return gi_probe_instance_owner.make_rid(gi_probe_instance_owner.create());
}

void RasterizerSceneGLES3::gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) {
	GIProbeInstance *gipi = gi_probe_instance_owner.get_or_null(p_probe);
	ERR_FAIL_COND(!gipi);
	gipi->data = p_data;
	gipi->probe = storage->gi_probe_owner.get_or_null(p_base);
	// An empty data handle keeps the texture the probe had.
	if (p_data.is_valid()) {
		const RasterizerStorageGLES3::GIProbeData *gipd = storage->gi_probe_data_owner.get_or_null(p_data);
		// A handle that is no probe data (freed, or another kind) has no
		// record: reading its texture and sizes would follow a null pointer.
		ERR_FAIL_COND(!gipd);
		gipi->tex_cache = gipd->tex_id;
		gipi->cell_size_cache = Vector3(1.0f / gipd->width, 1.0f / gipd->height, 1.0f / gipd->depth);
	}
}

void RasterizerSceneGLES3::gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) {
	GIProbeInstance *gipi = gi_probe_instance_owner.get_or_null(p_probe);
	ERR_FAIL_COND(!gipi);
	gipi->transform_to_data = p_xform;
}

void RasterizerSceneGLES3::gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) {
	GIProbeInstance *gipi = gi_probe_instance_owner.get_or_null(p_probe);
	ERR_FAIL_COND(!gipi);
	gipi->bounds = p_bounds;
}
