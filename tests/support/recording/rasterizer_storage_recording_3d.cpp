// The 3D half of the recording storage: the settings of lights, probes and
// captures as the scene server reads them.

#include "tests/support/recording/rasterizer_recording_driver.h"

#include "core/math/math_funcs.h"
#include "core/string/ustring.h"

#include <cstring>

// ---- storage ----

RasterizerRecordingLight::RasterizerRecordingLight() {
	static const float defaults[RedoruRezize::LIGHT_PARAM_MAX] = {
		1, // energy
		1, // indirect energy
		0.5f, // specular
		1, // range
		1, // attenuation
		45, // spot angle
		1, // spot attenuation
		0, // contact shadow size
		0, // shadow max distance
		0.1f, // split 1
		0.3f, // split 2
		0.6f, // split 3
		0, // normal bias
		0.02f, // bias
		0.1f, // bias split scale
	};
	for (int i = 0; i < RedoruRezize::LIGHT_PARAM_MAX; i++) {
		params[i] = defaults[i];
	}
}

#define REC3D_GET(m_var, m_rid, m_kind) \
	Resource *m_var = _get(m_rid, m_kind); \
	ERR_FAIL_COND(!m_var)
#define REC3D_GET_V(m_var, m_rid, m_kind, m_ret) \
	Resource *m_var = _get(m_rid, m_kind);        \
	ERR_FAIL_COND_V(!m_var, m_ret)
// The API operation's own log line, as every logged storage operation makes.
#define REC3D_LOG(m_name) \
	if (log) {            \
		log->add(m_name); \
	}

void RasterizerStorageRecording::_notify_instances(Resource *p_resource, bool p_aabb, bool p_materials) {
	for (SelfList<RasterizerScene::InstanceBase> *E = p_resource->instances.first(); E; E = E->next()) {
		E->self()->base_changed(p_aabb, p_materials);
	}
}

bool RasterizerStorageRecording::material_is_animated(RID p_material) {
	REC3D_GET_V(material, p_material, KIND_MATERIAL, false);
	return material->material_animated;
}

bool RasterizerStorageRecording::material_casts_shadows(RID p_material) {
	REC3D_GET_V(material, p_material, KIND_MATERIAL, false);
	return material->material_casts_shadows;
}

void RasterizerStorageRecording::material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
	REC3D_GET(material, p_material, KIND_MATERIAL);
	material->material_instance_owners++;
}

void RasterizerStorageRecording::material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
	REC3D_GET(material, p_material, KIND_MATERIAL);
	material->material_instance_owners--;
}

void RasterizerStorageRecording::set_material_flags(RID p_material, bool p_animated, bool p_casts_shadows) {
	REC3D_GET(material, p_material, KIND_MATERIAL);
	material->material_animated = p_animated;
	material->material_casts_shadows = p_casts_shadows;
}

void RasterizerStorageRecording::set_geometry_aabb(RID p_base, const AABB &p_aabb) {
	Resource *resource = resource_owner.get_or_null(p_base);
	ERR_FAIL_COND(!resource);
	resource->aabb = p_aabb;
	_notify_instances(resource, true, false);
}

void RasterizerStorageRecording::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	REC3D_LOG("multimesh_set_mesh");
	REC3D_GET(multimesh, p_multimesh, KIND_MULTIMESH);
	multimesh->multimesh_mesh = p_mesh;
	_notify_instances(multimesh, true, true);
}

RID RasterizerStorageRecording::multimesh_get_mesh(RID p_multimesh) const {
	REC3D_GET_V(multimesh, p_multimesh, KIND_MULTIMESH, RID());
	return multimesh->multimesh_mesh;
}

void RasterizerStorageRecording::immediate_set_material(RID p_immediate, RID p_material) {
	REC3D_LOG("immediate_set_material");
	REC3D_GET(immediate, p_immediate, KIND_IMMEDIATE);
	immediate->immediate_material = p_material;
	_notify_instances(immediate, false, true);
}

RID RasterizerStorageRecording::immediate_get_material(RID p_immediate) const {
	REC3D_GET_V(immediate, p_immediate, KIND_IMMEDIATE, RID());
	return immediate->immediate_material;
}

int RasterizerStorageRecording::particles_get_draw_passes(RID p_particles) const {
	REC3D_GET_V(particles, p_particles, KIND_PARTICLES, 0);
	return particles->particles.draw_passes;
}

RID RasterizerStorageRecording::particles_get_draw_pass_mesh(RID p_particles, int p_pass) const {
	REC3D_GET_V(particles, p_particles, KIND_PARTICLES, RID());
	ERR_FAIL_INDEX_V(p_pass, particles->particles.draw_pass_meshes.size(), RID());
	return particles->particles.draw_pass_meshes[p_pass];
}

void RasterizerStorageRecording::instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) {
	REC3D_GET(skeleton, p_skeleton, KIND_SKELETON);
	skeleton->skeleton_instances++;
}

void RasterizerStorageRecording::instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) {
	REC3D_GET(skeleton, p_skeleton, KIND_SKELETON);
	skeleton->skeleton_instances--;
}

// ---- lights ----

RID RasterizerStorageRecording::light_create(RedoruRezize::LightType p_type) {
	RID rid = _create(KIND_LIGHT);
	resource_owner.get_or_null(rid)->light_type = p_type;
	return rid;
}

// Directional lights reach everything and have no box; the others the
// sphere or cone of their range.
AABB RasterizerStorageRecording::light_get_aabb(RID p_light) const {
	REC3D_GET_V(light, p_light, KIND_LIGHT, AABB());
	const float range = light->light.params[RedoruRezize::LIGHT_PARAM_RANGE];
	switch (light->light_type) {
		case RedoruRezize::LIGHT_OMNI:
			return AABB(-Vector3(range, range, range), Vector3(range, range, range) * 2);
		case RedoruRezize::LIGHT_SPOT: {
			const float half = Math::tan(Math::deg2rad(light->light.params[RedoruRezize::LIGHT_PARAM_SPOT_ANGLE])) * range;
			return AABB(Vector3(-half, -half, -range), Vector3(half * 2, half * 2, range));
		}
		default:
			return AABB();
	}
}

#define REC3D_LIGHT_SET(m_name, m_type, m_field, m_aabb)                   \
	void RasterizerStorageRecording::m_name(RID p_light, m_type p_value) { \
		REC3D_LOG(#m_name);                                                 \
		REC3D_GET(light, p_light, KIND_LIGHT);                              \
		light->light.m_field = p_value;                                     \
		light->light.version++;                                             \
		_notify_instances(light, m_aabb, false);                            \
	}
REC3D_LIGHT_SET(light_set_color, const Color &, color, false)
REC3D_LIGHT_SET(light_set_shadow, bool, shadow, false)
REC3D_LIGHT_SET(light_set_bake_mode, RedoruRezize::LightBakeMode, bake_mode, false)
REC3D_LIGHT_SET(light_omni_set_shadow_mode, RedoruRezize::LightOmniShadowMode, omni_shadow_mode, false)
REC3D_LIGHT_SET(light_directional_set_shadow_mode, RedoruRezize::LightDirectionalShadowMode, directional_shadow_mode, false)
REC3D_LIGHT_SET(light_directional_set_blend_splits, bool, blend_splits, false)
REC3D_LIGHT_SET(light_directional_set_shadow_depth_range_mode, RedoruRezize::LightDirectionalShadowDepthRangeMode, depth_range_mode, false)
#undef REC3D_LIGHT_SET

void RasterizerStorageRecording::light_set_param(RID p_light, RedoruRezize::LightParam p_param, float p_value) {
	REC3D_LOG("light_set_param");
	REC3D_GET(light, p_light, KIND_LIGHT);
	ERR_FAIL_INDEX(p_param, RedoruRezize::LIGHT_PARAM_MAX);
	light->light.params[p_param] = p_value;
	light->light.version++;
	const bool shape = p_param == RedoruRezize::LIGHT_PARAM_RANGE || p_param == RedoruRezize::LIGHT_PARAM_SPOT_ANGLE;
	_notify_instances(light, shape, false);
}

#define REC3D_LIGHT_GET(m_name, m_type, m_field, m_const)                   \
	m_type RasterizerStorageRecording::m_name(RID p_light) m_const {        \
		REC3D_GET_V(light, p_light, KIND_LIGHT, RasterizerRecordingLight().m_field); \
		return light->light.m_field;                                         \
	}
REC3D_LIGHT_GET(light_directional_get_blend_splits, bool, blend_splits, const)
REC3D_LIGHT_GET(light_directional_get_shadow_depth_range_mode, RedoruRezize::LightDirectionalShadowDepthRangeMode, depth_range_mode, const)
REC3D_LIGHT_GET(light_directional_get_shadow_mode, RedoruRezize::LightDirectionalShadowMode, directional_shadow_mode, )
REC3D_LIGHT_GET(light_omni_get_shadow_mode, RedoruRezize::LightOmniShadowMode, omni_shadow_mode, )
REC3D_LIGHT_GET(light_has_shadow, bool, shadow, const)
REC3D_LIGHT_GET(light_get_color, Color, color, )
REC3D_LIGHT_GET(light_get_bake_mode, RedoruRezize::LightBakeMode, bake_mode, )
REC3D_LIGHT_GET(light_get_version, uint64_t, version, const)
#undef REC3D_LIGHT_GET

RedoruRezize::LightType RasterizerStorageRecording::light_get_type(RID p_light) const {
	REC3D_GET_V(light, p_light, KIND_LIGHT, RedoruRezize::LIGHT_DIRECTIONAL);
	return light->light_type;
}

float RasterizerStorageRecording::light_get_param(RID p_light, RedoruRezize::LightParam p_param) {
	REC3D_GET_V(light, p_light, KIND_LIGHT, 0);
	ERR_FAIL_INDEX_V(p_param, RedoruRezize::LIGHT_PARAM_MAX, 0);
	return light->light.params[p_param];
}

bool RasterizerStorageRecording::light_get_use_gi(RID p_light) {
	REC3D_GET_V(light, p_light, KIND_LIGHT, false);
	return light->light.bake_mode != RedoruRezize::LIGHT_BAKE_DISABLED;
}

// ---- reflection probes ----

AABB RasterizerStorageRecording::reflection_probe_get_aabb(RID p_probe) const {
	REC3D_GET_V(probe, p_probe, KIND_REFLECTION_PROBE, AABB());
	const Vector3 &extents = probe->reflection_probe.extents;
	return AABB(-extents, extents * 2);
}

#define REC3D_PROBE_SET(m_name, m_type, m_field, m_aabb)                   \
	void RasterizerStorageRecording::m_name(RID p_probe, m_type p_value) { \
		REC3D_LOG(#m_name);                                                 \
		REC3D_GET(probe, p_probe, KIND_REFLECTION_PROBE);                   \
		probe->reflection_probe.m_field = p_value;                          \
		_notify_instances(probe, m_aabb, false);                            \
	}
REC3D_PROBE_SET(reflection_probe_set_update_mode, RedoruRezize::ReflectionProbeUpdateMode, update_mode, false)
REC3D_PROBE_SET(reflection_probe_set_max_distance, float, max_distance, true)
REC3D_PROBE_SET(reflection_probe_set_extents, const Vector3 &, extents, true)
REC3D_PROBE_SET(reflection_probe_set_origin_offset, const Vector3 &, origin_offset, true)
REC3D_PROBE_SET(reflection_probe_set_enable_shadows, bool, shadows, false)
REC3D_PROBE_SET(reflection_probe_set_cull_mask, uint32_t, cull_mask, false)
#undef REC3D_PROBE_SET

#define REC3D_PROBE_GET(m_name, m_type, m_field)                        \
	m_type RasterizerStorageRecording::m_name(RID p_probe) const {      \
		REC3D_GET_V(probe, p_probe, KIND_REFLECTION_PROBE, m_type());   \
		return probe->reflection_probe.m_field;                          \
	}
REC3D_PROBE_GET(reflection_probe_get_update_mode, RedoruRezize::ReflectionProbeUpdateMode, update_mode)
REC3D_PROBE_GET(reflection_probe_get_cull_mask, uint32_t, cull_mask)
REC3D_PROBE_GET(reflection_probe_get_extents, Vector3, extents)
REC3D_PROBE_GET(reflection_probe_get_origin_offset, Vector3, origin_offset)
REC3D_PROBE_GET(reflection_probe_get_origin_max_distance, float, max_distance)
REC3D_PROBE_GET(reflection_probe_renders_shadows, bool, shadows)
#undef REC3D_PROBE_GET

// ---- GI probes ----

// Bounds and data make a new version and move the instances' boxes.
#define REC3D_GI_SET(m_name, m_type, m_field, m_versioned)                 \
	void RasterizerStorageRecording::m_name(RID p_probe, m_type p_value) { \
		REC3D_LOG(#m_name);                                                 \
		REC3D_GET(probe, p_probe, KIND_GI_PROBE);                           \
		probe->gi_probe.m_field = p_value;                                  \
		if (m_versioned) {                                                  \
			probe->gi_probe.version++;                                      \
			_notify_instances(probe, true, false);                          \
		}                                                                   \
	}
REC3D_GI_SET(gi_probe_set_bounds, const AABB &, bounds, true)
REC3D_GI_SET(gi_probe_set_dynamic_data, const PoolVector<int> &, dynamic_data, true)
REC3D_GI_SET(gi_probe_set_cell_size, float, cell_size, false)
REC3D_GI_SET(gi_probe_set_to_cell_xform, const Transform &, to_cell_xform, false)
REC3D_GI_SET(gi_probe_set_dynamic_range, int, dynamic_range, false)
REC3D_GI_SET(gi_probe_set_propagation, float, propagation, false)
REC3D_GI_SET(gi_probe_set_compress, bool, compressed, false)
REC3D_GI_SET(gi_probe_set_energy, float, energy, false)
REC3D_GI_SET(gi_probe_set_bias, float, bias, false)
REC3D_GI_SET(gi_probe_set_normal_bias, float, normal_bias, false)
REC3D_GI_SET(gi_probe_set_interior, bool, interior, false)
#undef REC3D_GI_SET

#define REC3D_GI_GET(m_name, m_type, m_field)                      \
	m_type RasterizerStorageRecording::m_name(RID p_probe) const { \
		REC3D_GET_V(probe, p_probe, KIND_GI_PROBE, m_type());      \
		return probe->gi_probe.m_field;                             \
	}
REC3D_GI_GET(gi_probe_get_bounds, AABB, bounds)
REC3D_GI_GET(gi_probe_get_dynamic_data, PoolVector<int>, dynamic_data)
REC3D_GI_GET(gi_probe_get_cell_size, float, cell_size)
REC3D_GI_GET(gi_probe_get_to_cell_xform, Transform, to_cell_xform)
REC3D_GI_GET(gi_probe_get_dynamic_range, int, dynamic_range)
REC3D_GI_GET(gi_probe_get_propagation, float, propagation)
REC3D_GI_GET(gi_probe_is_compressed, bool, compressed)
REC3D_GI_GET(gi_probe_get_energy, float, energy)
REC3D_GI_GET(gi_probe_get_bias, float, bias)
REC3D_GI_GET(gi_probe_get_normal_bias, float, normal_bias)
REC3D_GI_GET(gi_probe_is_interior, bool, interior)
#undef REC3D_GI_GET

uint32_t RasterizerStorageRecording::gi_probe_get_version(RID p_probe) {
	REC3D_GET_V(probe, p_probe, KIND_GI_PROBE, 0);
	return probe->gi_probe.version;
}

// Level m is (w >> m) x (h >> m) x (d >> m): four bytes a texel, or one
// byte a texel as DXT5 blocks of 16 texels.
RID RasterizerStorageRecording::gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) {
	RID rid = _create(KIND_TEXTURE);
	Resource *texture = resource_owner.get_or_null(rid);
	texture->width = p_width;
	texture->height = p_height;
	texture->depth = p_depth;
	texture->texture_type = RedoruRezize::TEXTURE_TYPE_3D;
	RasterizerRecordingGIProbeData &data = texture->gi_probe_data;
	data.compression = p_compression;
	for (int m = 0; (p_width >> m) > 0 && (p_height >> m) > 0 && (p_depth >> m) > 0; m++) {
		PoolVector<uint8_t> level;
		const int texel_bytes = p_compression == GI_PROBE_S3TC ? 1 : 4;
		level.resize((p_width >> m) * (p_height >> m) * (p_depth >> m) * texel_bytes);
		data.levels.push_back(level);
	}
	return rid;
}

void RasterizerStorageRecording::gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) {
	REC3D_GET(texture, p_gi_probe_data, KIND_TEXTURE);
	RasterizerRecordingGIProbeData &data = texture->gi_probe_data;
	ERR_FAIL_INDEX(p_mipmap, data.levels.size());
	const int depth = texture->depth >> p_mipmap;
	ERR_FAIL_COND(p_depth_slice < 0 || p_slice_count < 0 || p_depth_slice + p_slice_count > depth);
	const int slice_bytes = depth > 0 ? data.levels[p_mipmap].size() / depth : 0;
	PoolVector<uint8_t>::Write w = data.levels.write[p_mipmap].write();
	memcpy(w.ptr() + p_depth_slice * slice_bytes, p_data, size_t(slice_bytes) * p_slice_count);
	data.updates++;
}

const RasterizerRecordingGIProbeData *RasterizerStorageRecording::get_gi_probe_data(RID p_data) const {
	const Resource *texture = _get(p_data, KIND_TEXTURE);
	return texture ? &texture->gi_probe_data : nullptr;
}

// ---- lightmap captures ----

void RasterizerStorageRecording::lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) {
	REC3D_LOG("lightmap_capture_set_bounds");
	REC3D_GET(capture, p_capture, KIND_LIGHTMAP_CAPTURE);
	capture->lightmap_capture.bounds = p_bounds;
	_notify_instances(capture, true, false);
}

AABB RasterizerStorageRecording::lightmap_capture_get_bounds(RID p_capture) const {
	REC3D_GET_V(capture, p_capture, KIND_LIGHTMAP_CAPTURE, AABB());
	return capture->lightmap_capture.bounds;
}

// Whole cells only: trailing bytes of a short last cell are dropped.
void RasterizerStorageRecording::lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) {
	REC3D_LOG("lightmap_capture_set_octree");
	REC3D_GET(capture, p_capture, KIND_LIGHTMAP_CAPTURE);
	PoolVector<LightmapCaptureOctree> &cells = capture->lightmap_capture.octree;
	const int count = p_octree.size() / int(sizeof(LightmapCaptureOctree));
	cells.resize(count);
	if (count > 0) {
		PoolVector<uint8_t>::Read r = p_octree.read();
		PoolVector<LightmapCaptureOctree>::Write w = cells.write();
		memcpy(w.ptr(), r.ptr(), count * sizeof(LightmapCaptureOctree));
	}
}

PoolVector<uint8_t> RasterizerStorageRecording::lightmap_capture_get_octree(RID p_capture) const {
	REC3D_GET_V(capture, p_capture, KIND_LIGHTMAP_CAPTURE, PoolVector<uint8_t>());
	const PoolVector<LightmapCaptureOctree> &cells = capture->lightmap_capture.octree;
	PoolVector<uint8_t> bytes;
	bytes.resize(cells.size() * sizeof(LightmapCaptureOctree));
	if (cells.size() > 0) {
		PoolVector<LightmapCaptureOctree>::Read r = cells.read();
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), r.ptr(), bytes.size());
	}
	return bytes;
}

void RasterizerStorageRecording::lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) {
	REC3D_LOG("lightmap_capture_set_octree_cell_transform");
	REC3D_GET(capture, p_capture, KIND_LIGHTMAP_CAPTURE);
	capture->lightmap_capture.cell_xform = p_xform;
}

Transform RasterizerStorageRecording::lightmap_capture_get_octree_cell_transform(RID p_capture) const {
	REC3D_GET_V(capture, p_capture, KIND_LIGHTMAP_CAPTURE, Transform());
	return capture->lightmap_capture.cell_xform;
}

void RasterizerStorageRecording::lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) {
	REC3D_LOG("lightmap_capture_set_octree_cell_subdiv");
	REC3D_GET(capture, p_capture, KIND_LIGHTMAP_CAPTURE);
	capture->lightmap_capture.cell_subdiv = p_subdiv;
}

int RasterizerStorageRecording::lightmap_capture_get_octree_cell_subdiv(RID p_capture) const {
	REC3D_GET_V(capture, p_capture, KIND_LIGHTMAP_CAPTURE, 0);
	return capture->lightmap_capture.cell_subdiv;
}

void RasterizerStorageRecording::lightmap_capture_set_energy(RID p_capture, float p_energy) {
	REC3D_LOG("lightmap_capture_set_energy");
	REC3D_GET(capture, p_capture, KIND_LIGHTMAP_CAPTURE);
	capture->lightmap_capture.energy = p_energy;
}

float RasterizerStorageRecording::lightmap_capture_get_energy(RID p_capture) const {
	REC3D_GET_V(capture, p_capture, KIND_LIGHTMAP_CAPTURE, 0);
	return capture->lightmap_capture.energy;
}

const PoolVector<RasterizerStorage::LightmapCaptureOctree> *RasterizerStorageRecording::lightmap_capture_get_octree_ptr(RID p_capture) const {
	const Resource *capture = _get(p_capture, KIND_LIGHTMAP_CAPTURE);
	ERR_FAIL_COND_V(!capture, nullptr);
	return &capture->lightmap_capture.octree;
}

#undef REC3D_GET
#undef REC3D_GET_V
#undef REC3D_LOG
