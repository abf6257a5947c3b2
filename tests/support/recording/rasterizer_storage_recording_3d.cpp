// The 3D half of the recording storage: the hooks the shared mesh,
// multimesh and skeleton operations call, kept in plain memory; particles
// and GI probe textures as plain records.

#include "tests/support/recording/rasterizer_recording_driver.h"

#include "tests/support/recording/rasterizer_recording_guards.h"

#include "core/string/ustring.h"

#include <cstring>

// ---- meshes ----

void RasterizerStorageRecording::mesh_add_surface(RID p_mesh, uint32_t p_format, RedoruRezize::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) {
	QV_RECORD_OR_FAIL(mesh, mesh_owner, p_mesh);
	// The mesh record holds this allocation as a bare pointer, and mesh_remove_surface hands it
	// back with memdelete. The mesh pointer set next is the way back that material_changed_notify
	// uses to reach the instances.
	Surface *surface = memnew(Surface);
	surface->mesh = mesh;
	surface->format = p_format;
	surface->primitive = p_primitive;
	surface->vertex_data = p_array;
	surface->array_len = p_vertex_count;
	// This counts bytes while array_len counts vertices, so the two differ whenever a vertex takes
	// more than one byte.
	surface->array_byte_size = p_array.size();
	surface->index_data = p_index_array;
	surface->index_array_len = p_index_count;
	surface->aabb = p_aabb;
	surface->blend_shapes = p_blend_shapes;
	surface->bone_aabbs = p_bone_aabbs;
	surface->bones_used.resize(uint32_t(p_bone_aabbs.size()));
	for (int i = 0; i < p_bone_aabbs.size(); i++) {
		const Vector3 &s = p_bone_aabbs[i].size;
		// A box with a negative size on any axis marks a bone that moves no vertex here. A size of
		// (-1, -1, -1) gives false, while (0, 0, 0) still counts as used, since one vertex alone
		// has a box without extent.
		surface->bones_used[i] = !(s.x < 0 || s.y < 0 || s.z < 0);
	}
	mesh->surfaces.push_back(surface);
	if (log) {
		log->add("mesh_add_surface");
	}
	// The notice comes after the push, so an instance that reads the mesh in response already
	// finds the new surface. Both flags are set because a surface can change the box as well as
	// the materials.
	mesh->notify_instances_changed(true, true);
}

// Declares mesh and surface in the calling function and returns m_ret for an unknown mesh or an
// index outside the list. It expands to several statements and relies on parameters named p_mesh
// and p_surface, so it has to stand at the top level of a body, once.
#define REC3D_SURFACE_V(m_ret)                                      \
	QV_RECORD_OR_FAIL_V(mesh, mesh_owner, p_mesh, m_ret);           \
	ERR_FAIL_INDEX_V(p_surface, int(mesh->surfaces.size()), m_ret); \
	const Surface *surface = mesh->surfaces[p_surface]

PoolVector<uint8_t> RasterizerStorageRecording::mesh_surface_get_array(RID p_mesh, int p_surface) const {
	REC3D_SURFACE_V(PoolVector<uint8_t>());
	return surface->vertex_data;
}

PoolVector<uint8_t> RasterizerStorageRecording::mesh_surface_get_index_array(RID p_mesh, int p_surface) const {
	REC3D_SURFACE_V(PoolVector<uint8_t>());
	return surface->index_data;
}

Vector<PoolVector<uint8_t>> RasterizerStorageRecording::mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const {
	REC3D_SURFACE_V(Vector<PoolVector<uint8_t>>());
	return surface->blend_shapes;
}

#undef REC3D_SURFACE_V

void RasterizerStorageRecording::mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) {
	// Logged ahead of the checks, so a refused update shows in the log too; mesh_add_surface logs
	// only what it has stored.
	if (log) {
		log->add("mesh_surface_update_region");
	}
	QV_RECORD_OR_FAIL(mesh, mesh_owner, p_mesh);
	ERR_FAIL_INDEX(p_surface, int(mesh->surfaces.size()));
	Surface *surface = mesh->surfaces[p_surface];
	const int64_t total_size = p_data.size();
	ERR_FAIL_COND(p_offset < 0);
	// The sum is taken in 64 bits so that a large offset cannot wrap round and pass. With 64 bytes
	// stored, 16 bytes at offset 48 end exactly at 64 and fit; at offset 49 they would end at 65
	// and are refused. The stored array never grows here.
	ERR_FAIL_COND(int64_t(p_offset) + total_size > surface->vertex_data.size());
	PoolVector<uint8_t>::Write w = surface->vertex_data.write();
	PoolVector<uint8_t>::Read r = p_data.read();
	memcpy(w.ptr() + p_offset, r.ptr(), size_t(total_size));
}

void RasterizerStorageRecording::mesh_remove_surface(RID p_mesh, int p_surface) {
	QV_RECORD_OR_FAIL(mesh, mesh_owner, p_mesh);
	ERR_FAIL_INDEX(p_surface, int(mesh->surfaces.size()));
	Surface *surface = mesh->surfaces[p_surface];
	// The material has to let go of the surface before it is deleted, or it would keep a pointer
	// to freed memory and notify through it later. The owner is asked first because the RID may
	// outlive its material.
	if (surface->material.is_valid() && material_owner.owns(surface->material)) {
		_material_remove_geometry(surface->material, surface);
	}
	memdelete(surface);
	mesh->surfaces.remove(uint32_t(p_surface));
	// Sent only once the freed pointer has left the list, so no instance can come across it while
	// reading the surfaces again.
	mesh->notify_instances_changed(true, true);
}

// Turns the bone's rows into a Transform and returns the upright box around the moved p_box. Each
// row holds three basis values and then the translation. A 2D bone gives two rows and leaves z
// alone: rows (1, 0, 0, 5) and (0, 1, 0, 7) move a box at the origin to (5, 7, 0) with its size
// unchanged.
AABB RasterizerStorageRecording::_bone_box(const Skeleton *p_skeleton, int p_bone, const AABB &p_box) {
	Transform t;
	const int rows = p_skeleton->use_2d ? 2 : 3;
	for (int r = 0; r < rows; r++) {
		const float *row = p_skeleton->bone_row(p_bone, r);
		t.basis.elements[r] = Vector3(row[0], row[1], p_skeleton->use_2d ? 0 : row[2]);
		t.origin[r] = row[3];
	}
	if (p_skeleton->use_2d) {
		t.basis.elements[2] = Vector3(0, 0, 1);
		t.origin.z = 0;
	}
	return t.xform(p_box);
}

void RasterizerStorageRecording::Surface::material_changed_notify() {
	mesh->notify_instances_changed(false, true);
	// Instances of a multimesh are registered with the multimesh and not with its mesh, so the
	// notice above does not reach them. Only the material flag is set, as no box has changed.
	for (SelfList<MultiMesh> *e = mesh->multimeshes.first(); e; e = e->next()) {
		e->self()->notify_instances_changed(false, true);
	}
}

// ---- multimeshes ----

// The instances hear of the first change after the box was read: they read
// it again, which makes it anew.
void RasterizerStorageRecording::_multimesh_changed(MultiMesh *p_multimesh, bool p_values) {
	if (!p_multimesh->dirty_aabb) {
		// Set before the notice: an instance that reads the box from inside it must find the flag
		// up, or it would get the old box. Until multimesh_get_aabb clears the flag, further
		// changes stay silent.
		p_multimesh->dirty_aabb = true;
		p_multimesh->notify_instances_changed(true, false);
	}
}

AABB RasterizerStorageRecording::multimesh_get_aabb(RID p_multimesh) const {
	QV_RECORD_OR_FAIL_V(multimesh, multimesh_owner, p_multimesh, AABB());
	if (multimesh->dirty_aabb) {
		// Without a living mesh a tiny cube stands in, so the instances' positions still shape the
		// result.
		const AABB mesh_aabb = mesh_owner.owns(multimesh->mesh) ? mesh_get_aabb(multimesh->mesh, RID()) : AABB(Vector3(), Vector3(0.001, 0.001, 0.001));
		const bool is_3d = multimesh->transform_format != RedoruRezize::MULTIMESH_TRANSFORM_2D;
		const int stride = multimesh->stride();
		// Instance i starts i * stride floats into the buffer: with a stride of 16, instance 2
		// begins at float 32.
		multimesh->aabb = MultimeshLayout::instances_box(multimesh->size, [&](int i) {
			const float *block = multimesh->floats() + i * stride;
			if (is_3d) {
				return MultimeshLayout::read_transform(block).xform(mesh_aabb);
			}
			const Transform2D t = MultimeshLayout::read_transform_2d(block);
			// Transform2D keeps its axes as columns while this Basis constructor takes rows, hence
			// the crossed indices. A quarter turn with axes (0, 1) and (-1, 0) becomes the rows
			// (0, -1, 0) and (1, 0, 0); z passes through unchanged.
			return Transform(Basis(Vector3(t.elements[0].x, t.elements[1].x, 0), Vector3(t.elements[0].y, t.elements[1].y, 0), Vector3(0, 0, 1)), Vector3(t.elements[2].x, t.elements[2].y, 0)).xform(mesh_aabb);
		});
		multimesh->dirty_aabb = false;
	}
	return multimesh->aabb;
}

// ---- skeletons ----

void RasterizerStorageRecording::_skeleton_allocate(Skeleton *p_skeleton, int p_bones, bool p_2d_skeleton) {
	p_skeleton->size = p_bones;
	p_skeleton->use_2d = p_2d_skeleton;
	// Twelve floats a bone, as three rows of four, for 2D skeletons as well.
	p_skeleton->bones.resize(uint32_t(p_bones) * 12);
	for (uint32_t i = 0; i < p_skeleton->bones.size(); i++) {
		// Entries 0, 5 and 10 are the diagonal of the 3x4 rows, so every bone starts as the
		// identity; bone 1 has its ones at 12, 17 and 22. All floats are rewritten, so allocating
		// again also clears earlier poses.
		const uint32_t k = i % 12;
		p_skeleton->bones[i] = (k == 0 || k == 5 || k == 10) ? 1.0f : 0.0f;
	}
}

// ---- particles ----

// Each particles setting is stored, and logged with its value when the log
// is on, so that tests see both the order of the calls and what they sent.
#define PARTICLES_SET(m_name, m_type, m_field)                                 \
	void RasterizerStorageRecording::m_name(RID p_particles, m_type p_value) { \
		QV_RECORD_OR_FAIL(particles, particles_owner, p_particles);            \
		particles->settings.m_field = p_value;                                 \
		if (log && log->enabled) {                                             \
			log->add(String(#m_name) + " " + String(Variant(p_value)));        \
		}                                                                      \
	}

// Each line defines one whole method. particles_set_amount with 8 stores the 8 and logs
// "particles_set_amount 8"; an unknown RID is neither stored nor logged.
PARTICLES_SET(particles_set_emitting, bool, emitting)
PARTICLES_SET(particles_set_amount, int, amount)
PARTICLES_SET(particles_set_lifetime, float, lifetime)
PARTICLES_SET(particles_set_one_shot, bool, one_shot)
PARTICLES_SET(particles_set_pre_process_time, float, pre_process_time)
PARTICLES_SET(particles_set_explosiveness_ratio, float, explosiveness)
PARTICLES_SET(particles_set_randomness_ratio, float, randomness)
PARTICLES_SET(particles_set_speed_scale, float, speed_scale)
PARTICLES_SET(particles_set_use_local_coordinates, bool, use_local_coordinates)
PARTICLES_SET(particles_set_process_material, RID, process_material)
PARTICLES_SET(particles_set_fixed_fps, int, fixed_fps)
PARTICLES_SET(particles_set_fractional_delta, bool, fractional_delta)
PARTICLES_SET(particles_set_emission_transform, const Transform &, emission_transform)

#undef PARTICLES_SET

void RasterizerStorageRecording::particles_set_draw_order(RID p_particles, RedoruRezize::ParticlesDrawOrder p_order) {
	QV_RECORD_OR_FAIL(particles, particles_owner, p_particles);
	particles->settings.draw_order = p_order;
	if (log && log->enabled) {
		// The order is logged as its enum number, not as a name.
		log->add("particles_set_draw_order " + itos(p_order));
	}
}

void RasterizerStorageRecording::particles_set_custom_aabb(RID p_particles, const AABB &p_aabb) {
	QV_RECORD_OR_FAIL(particles, particles_owner, p_particles);
	particles->custom_aabb = p_aabb;
	// No simulation runs here to work out a current box, so the custom one serves for
	// particles_get_current_aabb until a test writes another through get_particles_for_write.
	particles->settings.current_aabb = p_aabb;
	if (log && log->enabled) {
		log->add("particles_set_custom_aabb " + String(Variant(p_aabb)));
	}
}

bool RasterizerStorageRecording::particles_get_emitting(RID p_particles) {
	QV_RECORD_OR_FAIL_V(particles, particles_owner, p_particles, false);
	if (log && log->enabled) {
		log->add("particles_get_emitting");
	}
	return particles->settings.emitting;
}

bool RasterizerStorageRecording::particles_is_inactive(RID p_particles) {
	QV_RECORD_OR_FAIL_V(particles, particles_owner, p_particles, true);
	// Inactive follows emitting at once; no time is allowed for particles still alive.
	return !particles->settings.emitting;
}

void RasterizerStorageRecording::particles_request_process(RID p_particles) {
	QV_RECORD_OR_FAIL(particles, particles_owner, p_particles);
	particles->settings.process_requests++;
}

void RasterizerStorageRecording::particles_restart(RID p_particles) {
	QV_RECORD_OR_FAIL(particles, particles_owner, p_particles);
	particles->settings.restarts++;
	if (log && log->enabled) {
		log->add("particles_restart");
	}
}

void RasterizerStorageRecording::particles_set_draw_passes(RID p_particles, int p_passes) {
	QV_RECORD_OR_FAIL(particles, particles_owner, p_particles);
	ERR_FAIL_COND(p_passes < 0);
	particles->settings.draw_passes = p_passes;
	// Keeps the list as long as draw_passes, which is what the index checks of the pass mesh
	// methods rely on. Lowering the count drops the meshes at the end, and 0 leaves no valid pass.
	particles->settings.draw_pass_meshes.resize(p_passes);
}

void RasterizerStorageRecording::particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) {
	QV_RECORD_OR_FAIL(particles, particles_owner, p_particles);
	ERR_FAIL_INDEX(p_pass, particles->settings.draw_pass_meshes.size());
	particles->settings.draw_pass_meshes.write[p_pass] = p_mesh;
}

AABB RasterizerStorageRecording::particles_get_current_aabb(RID p_particles) {
	QV_RECORD_OR_FAIL_V(particles, particles_owner, p_particles, AABB());
	return particles->settings.current_aabb;
}

AABB RasterizerStorageRecording::particles_get_aabb(RID p_particles) const {
	QV_RECORD_OR_FAIL_V(particles, particles_owner, p_particles, AABB());
	return particles->custom_aabb;
}

int RasterizerStorageRecording::particles_get_draw_passes(RID p_particles) const {
	QV_RECORD_OR_FAIL_V(particles, particles_owner, p_particles, 0);
	return particles->settings.draw_passes;
}

RID RasterizerStorageRecording::particles_get_draw_pass_mesh(RID p_particles, int p_pass) const {
	QV_RECORD_OR_FAIL_V(particles, particles_owner, p_particles, RID());
	ERR_FAIL_INDEX_V(p_pass, particles->settings.draw_pass_meshes.size(), RID());
	return particles->settings.draw_pass_meshes[p_pass];
}

const RasterizerRecordingParticles *RasterizerStorageRecording::get_particles(RID p_particles) const {
	// An unknown RID gives null without an error report, so a test can simply ask. The pointer
	// leads into the record itself and is good only as long as that record lives.
	const Particles *particles = particles_owner.get_or_null(p_particles);
	return particles ? &particles->settings : nullptr;
}

RasterizerRecordingParticles *RasterizerStorageRecording::get_particles_for_write(RID p_particles) {
	Particles *particles = particles_owner.get_or_null(p_particles);
	return particles ? &particles->settings : nullptr;
}

// ---- GI probe textures ----

// Level m is (w >> m) x (h >> m) x (d >> m): four bytes a texel, or one
// byte a texel as DXT5 blocks of 16 texels.
RID RasterizerStorageRecording::gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) {
	RasterizerRecordingGIProbeData *data = gi_probe_data_owner.create();
	data->width = p_width;
	data->height = p_height;
	data->depth = p_depth;
	data->compression = p_compression;
	const int texel_bytes = p_compression == GI_PROBE_S3TC ? 1 : 4;
	// Stops as soon as one axis reaches zero. A size of 8x4x4 gives 8x4x4, 4x2x2 and 2x1x1, which
	// is 512, 64 and 8 bytes at four bytes a texel.
	for (int m = 0; (p_width >> m) > 0 && (p_height >> m) > 0 && (p_depth >> m) > 0; m++) {
		PoolVector<uint8_t> level;
		level.resize((p_width >> m) * (p_height >> m) * (p_depth >> m) * texel_bytes);
		data->levels.push_back(level);
	}
	return gi_probe_data_owner.make_rid(data);
}

void RasterizerStorageRecording::gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) {
	QV_RECORD_OR_FAIL(data, gi_probe_data_owner, p_gi_probe_data);
	ERR_FAIL_INDEX(p_mipmap, data->levels.size());
	const int depth = data->depth >> p_mipmap;
	// The range is measured against the level's own depth: a depth of 4 leaves 2 slices at level
	// 1, so slice 1 with a count of 1 passes and a count of 2 is refused.
	ERR_FAIL_COND(p_depth_slice < 0 || p_slice_count < 0 || p_depth_slice + p_slice_count > depth);
	const int slice_bytes = depth > 0 ? data->levels[p_mipmap].size() / depth : 0;
	PoolVector<uint8_t>::Write w = data->levels.write[p_mipmap].write();
	// A 4x2x2 level of 64 bytes has slices of 32, so slice 1 is written from byte 32. No length
	// comes with p_data: the caller must supply slice_bytes for each slice.
	memcpy(w.ptr() + p_depth_slice * slice_bytes, p_data, size_t(slice_bytes) * p_slice_count);
	// Reached only when the checks have passed, so refused updates are not counted.
	data->updates++;
}

