// Particles and GI probe textures on GL 2.1: their settings and bytes are
// kept so the scene server reads back what it sent, and nothing draws them.

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include <cstring>

// ---- particles ----

RID RasterizerStorageGLES2::particles_create() {
	// The RID is made from the stored record, and the other particles calls here find that record
	// again by looking the RID up in particles_owner.
	return particles_owner.make_rid(particles_owner.create());
}

// Each use expands to one setter: it looks the record up, reports an error and changes nothing if
// the RID is unknown, and otherwise stores the value as given, with no clamping. Nothing is marked
// dirty, because no simulation depends on these fields. m_type is the parameter type as written,
// so AABB and Transform arrive by const reference and are copied only into the field.
#define QV_GLES2_PARTICLES_SET(m_name, m_type, m_field)                     \
	void RasterizerStorageGLES2::m_name(RID p_particles, m_type p_value) { \
		Particles *particles = particles_owner.get_or_null(p_particles);   \
		ERR_FAIL_COND(!particles);                                         \
		particles->m_field = p_value;                                      \
	}
QV_GLES2_PARTICLES_SET(particles_set_emitting, bool, emitting)
QV_GLES2_PARTICLES_SET(particles_set_amount, int, amount)
QV_GLES2_PARTICLES_SET(particles_set_lifetime, float, lifetime)
QV_GLES2_PARTICLES_SET(particles_set_one_shot, bool, one_shot)
QV_GLES2_PARTICLES_SET(particles_set_pre_process_time, float, pre_process_time)
QV_GLES2_PARTICLES_SET(particles_set_explosiveness_ratio, float, explosiveness)
QV_GLES2_PARTICLES_SET(particles_set_randomness_ratio, float, randomness)
QV_GLES2_PARTICLES_SET(particles_set_custom_aabb, const AABB &, aabb)
QV_GLES2_PARTICLES_SET(particles_set_speed_scale, float, speed_scale)
QV_GLES2_PARTICLES_SET(particles_set_use_local_coordinates, bool, use_local_coordinates)
QV_GLES2_PARTICLES_SET(particles_set_process_material, RID, process_material)
QV_GLES2_PARTICLES_SET(particles_set_fixed_fps, int, fixed_fps)
QV_GLES2_PARTICLES_SET(particles_set_fractional_delta, bool, fractional_delta)
QV_GLES2_PARTICLES_SET(particles_set_draw_order, RedoruRezize::ParticlesDrawOrder, draw_order)
QV_GLES2_PARTICLES_SET(particles_set_emission_transform, const Transform &, emission_transform)
#undef QV_GLES2_PARTICLES_SET

bool RasterizerStorageGLES2::particles_get_emitting(RID p_particles) {
	const Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND_V(!particles, false);
	return particles->emitting;
}

// The reverse of the emitting flag. No lifetime is counted down, so a one-shot system stays active
// until emitting is set to false. An unknown RID reports inactive as well as an error.
bool RasterizerStorageGLES2::particles_is_inactive(RID p_particles) {
	const Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND_V(!particles, true);
	return !particles->emitting;
}

// Nothing steps, so a step asked for or a restart changes nothing.
void RasterizerStorageGLES2::particles_request_process(RID p_particles) {
	ERR_FAIL_COND(!particles_owner.owns(p_particles));
}

void RasterizerStorageGLES2::particles_restart(RID p_particles) {
	ERR_FAIL_COND(!particles_owner.owns(p_particles));
}

void RasterizerStorageGLES2::particles_set_draw_passes(RID p_particles, int p_passes) {
	Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND(!particles);
	// Zero passes are allowed and leave no valid index for particles_set_draw_pass_mesh. The count
	// must be set before the meshes, and shrinking drops them from the end: going from 3 to 1
	// keeps only pass 0.
	ERR_FAIL_COND(p_passes < 0);
	particles->draw_pass_meshes.resize(p_passes);
}

void RasterizerStorageGLES2::particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) {
	Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND(!particles);
	ERR_FAIL_INDEX(p_pass, particles->draw_pass_meshes.size());
	particles->draw_pass_meshes.write[p_pass] = p_mesh;
}

// With no simulated particles to measure, the box last given to particles_set_custom_aabb is also
// the current one.
AABB RasterizerStorageGLES2::particles_get_current_aabb(RID p_particles) {
	return particles_get_aabb(p_particles);
}

AABB RasterizerStorageGLES2::particles_get_aabb(RID p_particles) const {
	const Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND_V(!particles, AABB());
	return particles->aabb;
}

int RasterizerStorageGLES2::particles_get_draw_passes(RID p_particles) const {
	const Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND_V(!particles, 0);
	return particles->draw_pass_meshes.size();
}

RID RasterizerStorageGLES2::particles_get_draw_pass_mesh(RID p_particles, int p_pass) const {
	const Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND_V(!particles, RID());
	// A bad index gives an empty RID with an error. A pass that was never given a mesh gives an
	// empty RID without one.
	ERR_FAIL_INDEX_V(p_pass, particles->draw_pass_meshes.size(), RID());
	return particles->draw_pass_meshes[p_pass];
}

// ---- GI probe textures ----

// Level m is (w >> m) x (h >> m) x (d >> m): four bytes a texel, or one
// byte a texel as DXT5 blocks of 16 texels.
RID RasterizerStorageGLES2::gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) {
	GIProbeData *data = gi_probe_data_owner.create();
	data->depth = p_depth;
	const int texel_bytes = p_compression == GI_PROBE_S3TC ? 1 : 4;
	// Stops at the first level where any side shifts down to 0, so each stored level has at least
	// one texel. For 8 x 8 x 4 uncompressed, the levels take 1024, 128 and 16 bytes; at m = 3 the
	// depth is 0 and the loop ends with three levels.
	for (int m = 0; (p_width >> m) > 0 && (p_height >> m) > 0 && (p_depth >> m) > 0; m++) {
		PoolVector<uint8_t> level;
		level.resize((p_width >> m) * (p_height >> m) * (p_depth >> m) * texel_bytes);
		data->levels.push_back(level);
	}
	return gi_probe_data_owner.make_rid(data);
}

void RasterizerStorageGLES2::gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) {
	GIProbeData *data = gi_probe_data_owner.get_or_null(p_gi_probe_data);
	ERR_FAIL_COND(!data);
	ERR_FAIL_INDEX(p_mipmap, data->levels.size());
	const int depth = data->depth >> p_mipmap;
	ERR_FAIL_COND(p_depth_slice < 0 || p_slice_count < 0 || p_depth_slice + p_slice_count > depth);
	// The slice size comes from the stored level, so it fits both compressions. In the 8 x 8 x 4
	// example, level 1 has depth 2 and 128 bytes, so a slice is 64 bytes and slice 1 is written at
	// bytes 64 to 127.
	const int slice_bytes = depth > 0 ? data->levels[p_mipmap].size() / depth : 0;
	PoolVector<uint8_t>::Write w = data->levels.write[p_mipmap].write();
	memcpy(w.ptr() + p_depth_slice * slice_bytes, p_data, size_t(slice_bytes) * p_slice_count);
}

bool RasterizerStorageGLES2::_free_particles_or_gi_data(RID p_rid) {
	if (Particles *particles = particles_owner.get_or_null(p_rid)) {
		// This has to run while the record still exists, because the pointer is dead after the
		// free below. The return value tells the caller whether the RID belonged to one of the two
		// owners here; false leaves it to be tried elsewhere.
		particles->notify_instances_removed();
		particles_owner.free(p_rid);
		return true;
	}
	if (gi_probe_data_owner.owns(p_rid)) {
		gi_probe_data_owner.free(p_rid);
		return true;
	}
	return false;
}
