#include "tests/support/recording/rasterizer_recording_driver.h"

#include "core/string/ustring.h"

#include <cstring>

RasterizerRecording *RasterizerRecording::last_created = nullptr;

// ---- storage ----

RasterizerStorageRecording::Resource::~Resource() {
	// Instances that use the resource as their base drop it.
	while (instances.first()) {
		RasterizerScene::InstanceBase *instance = instances.first()->self();
		instances.remove(instances.first());
		instance->base_removed();
	}
}

RasterizerStorageRecording::Resource *RasterizerStorageRecording::_get(RID p_rid, Kind p_kind) const {
	Resource *resource = resource_owner.get_or_null(p_rid);
	return resource && resource->kind == p_kind ? resource : nullptr;
}

RID RasterizerStorageRecording::_create(Kind p_kind) {
	Resource *resource = resource_owner.create();
	resource->kind = p_kind;
	return resource_owner.make_rid(resource);
}

#define GET_OR_FAIL(m_var, m_rid, m_kind) \
	Resource *m_var = _get(m_rid, m_kind); \
	ERR_FAIL_COND(!m_var)
#define GET_OR_FAIL_V(m_var, m_rid, m_kind, m_ret) \
	Resource *m_var = _get(m_rid, m_kind);          \
	ERR_FAIL_COND_V(!m_var, m_ret)

void RasterizerStorageRecording::sky_set_texture(RID p_sky, RID p_panorama, int p_radiance_size) {
	if (log) {
		log->add("sky_set_texture");
	}
	GET_OR_FAIL(sky, p_sky, KIND_SKY);
	sky->sky_texture = p_panorama;
	sky->sky_radiance_size = p_radiance_size;
}

RID RasterizerStorageRecording::texture_create() {
	return _create(KIND_TEXTURE);
}

void RasterizerStorageRecording::texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, RedoruRezize::TextureType p_type, uint32_t p_flags) {
	GET_OR_FAIL(texture, p_texture, KIND_TEXTURE);
	texture->width = p_width;
	texture->height = p_height;
	texture->depth = p_depth_3d;
	texture->format = p_format;
	texture->texture_type = p_type;
	texture->flags = p_flags;
}

void RasterizerStorageRecording::texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) {
	GET_OR_FAIL(texture, p_texture, KIND_TEXTURE);
	ERR_FAIL_COND(texture->texture_type == RedoruRezize::TEXTURE_TYPE_EXTERNAL);
	texture->image = p_image;
}

Ref<Image> RasterizerStorageRecording::texture_get_data(RID p_texture, int p_layer) const {
	GET_OR_FAIL_V(texture, p_texture, KIND_TEXTURE, Ref<Image>());
	return texture->image;
}

void RasterizerStorageRecording::texture_set_flags(RID p_texture, uint32_t p_flags) {
	GET_OR_FAIL(texture, p_texture, KIND_TEXTURE);
	texture->flags = p_flags;
}

uint32_t RasterizerStorageRecording::texture_get_flags(RID p_texture) const {
	GET_OR_FAIL_V(texture, p_texture, KIND_TEXTURE, 0);
	return texture->flags;
}

Image::Format RasterizerStorageRecording::texture_get_format(RID p_texture) const {
	GET_OR_FAIL_V(texture, p_texture, KIND_TEXTURE, Image::FORMAT_L8);
	return texture->format;
}

RedoruRezize::TextureType RasterizerStorageRecording::texture_get_type(RID p_texture) const {
	GET_OR_FAIL_V(texture, p_texture, KIND_TEXTURE, RedoruRezize::TEXTURE_TYPE_2D);
	return texture->texture_type;
}

uint32_t RasterizerStorageRecording::texture_get_width(RID p_texture) const {
	GET_OR_FAIL_V(texture, p_texture, KIND_TEXTURE, 0);
	return texture->width;
}

uint32_t RasterizerStorageRecording::texture_get_height(RID p_texture) const {
	GET_OR_FAIL_V(texture, p_texture, KIND_TEXTURE, 0);
	return texture->height;
}

uint32_t RasterizerStorageRecording::texture_get_depth(RID p_texture) const {
	GET_OR_FAIL_V(texture, p_texture, KIND_TEXTURE, 0);
	return texture->depth;
}

void RasterizerStorageRecording::texture_set_path(RID p_texture, const String &p_path) {
	GET_OR_FAIL(texture, p_texture, KIND_TEXTURE);
	texture->path = p_path;
}

String RasterizerStorageRecording::texture_get_path(RID p_texture) const {
	GET_OR_FAIL_V(texture, p_texture, KIND_TEXTURE, String());
	return texture->path;
}

void RasterizerStorageRecording::texture_debug_usage(List<RedoruRezize::TextureInfo> *r_info) {
	resource_owner.for_each([&](Resource *p_resource) {
		if (p_resource->kind != KIND_TEXTURE) {
			return;
		}
		RedoruRezize::TextureInfo info;
		info.texture = resource_owner.make_rid(p_resource);
		info.width = p_resource->width;
		info.height = p_resource->height;
		info.depth = p_resource->depth;
		info.format = p_resource->format;
		info.bytes = p_resource->image.is_valid() ? p_resource->image->get_data().size() : 0;
		info.path = p_resource->path;
		r_info->push_back(info);
	});
}

Size2 RasterizerStorageRecording::texture_size_with_proxy(RID p_texture) const {
	const Resource *texture = _get(p_texture, KIND_TEXTURE);
	return texture ? Size2(texture->width, texture->height) : Size2();
}

void RasterizerStorageRecording::shader_set_code(RID p_shader, const String &p_code) {
	GET_OR_FAIL(shader, p_shader, KIND_SHADER);
	shader->code = p_code;
}

String RasterizerStorageRecording::shader_get_code(RID p_shader) const {
	GET_OR_FAIL_V(shader, p_shader, KIND_SHADER, String());
	return shader->code;
}

void RasterizerStorageRecording::material_set_shader(RID p_material, RID p_shader) {
	GET_OR_FAIL(material, p_material, KIND_MATERIAL);
	material->shader = p_shader;
}

RID RasterizerStorageRecording::material_get_shader(RID p_material) const {
	GET_OR_FAIL_V(material, p_material, KIND_MATERIAL, RID());
	return material->shader;
}

void RasterizerStorageRecording::material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {
	GET_OR_FAIL(material, p_material, KIND_MATERIAL);
	material->params[p_param] = p_value;
}

Variant RasterizerStorageRecording::material_get_param(RID p_material, const StringName &p_param) const {
	GET_OR_FAIL_V(material, p_material, KIND_MATERIAL, Variant());
	const Map<StringName, Variant>::Element *E = material->params.find(p_param);
	return E ? E->value() : Variant();
}

void RasterizerStorageRecording::mesh_add_surface(RID p_mesh, uint32_t p_format, RedoruRezize::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) {
	GET_OR_FAIL(mesh, p_mesh, KIND_MESH);
	Surface surface;
	surface.format = p_format;
	surface.primitive = p_primitive;
	surface.vertex_data = p_array;
	surface.vertex_count = p_vertex_count;
	surface.index_data = p_index_array;
	surface.index_count = p_index_count;
	surface.aabb = p_aabb;
	surface.blend_shapes = p_blend_shapes;
	surface.bone_aabbs = p_bone_aabbs;
	mesh->surfaces.push_back(surface);
	if (log) {
		log->add("mesh_add_surface");
	}
	for (SelfList<RasterizerScene::InstanceBase> *E = mesh->instances.first(); E; E = E->next()) {
		E->self()->base_changed(true, true);
	}
}

#define GET_SURFACE_OR_FAIL_V(m_ret)                     \
	GET_OR_FAIL_V(mesh, p_mesh, KIND_MESH, m_ret);       \
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), m_ret); \
	const Surface &surface = mesh->surfaces[p_surface]

void RasterizerStorageRecording::mesh_set_blend_shape_count(RID p_mesh, int p_amount) {
	GET_OR_FAIL(mesh, p_mesh, KIND_MESH);
	mesh->blend_shape_count = p_amount;
}

int RasterizerStorageRecording::mesh_get_blend_shape_count(RID p_mesh) const {
	GET_OR_FAIL_V(mesh, p_mesh, KIND_MESH, 0);
	return mesh->blend_shape_count;
}

void RasterizerStorageRecording::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) {
	GET_OR_FAIL(mesh, p_mesh, KIND_MESH);
	ERR_FAIL_INDEX(p_surface, mesh->surfaces.size());
	mesh->surfaces.write[p_surface].material = p_material;
}

RID RasterizerStorageRecording::mesh_surface_get_material(RID p_mesh, int p_surface) const {
	GET_SURFACE_OR_FAIL_V(RID());
	return surface.material;
}

int RasterizerStorageRecording::mesh_surface_get_array_len(RID p_mesh, int p_surface) const {
	GET_SURFACE_OR_FAIL_V(0);
	return surface.vertex_count;
}

int RasterizerStorageRecording::mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const {
	GET_SURFACE_OR_FAIL_V(0);
	return surface.index_count;
}

PoolVector<uint8_t> RasterizerStorageRecording::mesh_surface_get_array(RID p_mesh, int p_surface) const {
	GET_SURFACE_OR_FAIL_V(PoolVector<uint8_t>());
	return surface.vertex_data;
}

// The bytes are kept as a driver keeps them in its vertex buffer; a
// region running past the surface's data writes nothing.
void RasterizerStorageRecording::mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) {
	if (log) {
		log->add("mesh_surface_update_region");
	}
	GET_OR_FAIL(mesh, p_mesh, KIND_MESH);
	ERR_FAIL_INDEX(p_surface, mesh->surfaces.size());
	Surface &surface = mesh->surfaces.write[p_surface];
	const int total_size = p_data.size();
	ERR_FAIL_COND(p_offset < 0);
	ERR_FAIL_COND(p_offset + total_size > surface.vertex_data.size());
	PoolVector<uint8_t>::Write w = surface.vertex_data.write();
	PoolVector<uint8_t>::Read r = p_data.read();
	memcpy(w.ptr() + p_offset, r.ptr(), total_size);
}

PoolVector<uint8_t> RasterizerStorageRecording::mesh_surface_get_index_array(RID p_mesh, int p_surface) const {
	GET_SURFACE_OR_FAIL_V(PoolVector<uint8_t>());
	return surface.index_data;
}

uint32_t RasterizerStorageRecording::mesh_surface_get_format(RID p_mesh, int p_surface) const {
	GET_SURFACE_OR_FAIL_V(0);
	return surface.format;
}

RedoruRezize::PrimitiveType RasterizerStorageRecording::mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const {
	GET_SURFACE_OR_FAIL_V(RedoruRezize::PRIMITIVE_POINTS);
	return surface.primitive;
}

AABB RasterizerStorageRecording::mesh_surface_get_aabb(RID p_mesh, int p_surface) const {
	GET_SURFACE_OR_FAIL_V(AABB());
	return surface.aabb;
}

Vector<PoolVector<uint8_t>> RasterizerStorageRecording::mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const {
	GET_SURFACE_OR_FAIL_V(Vector<PoolVector<uint8_t>>());
	return surface.blend_shapes;
}

Vector<AABB> RasterizerStorageRecording::mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const {
	GET_SURFACE_OR_FAIL_V(Vector<AABB>());
	return surface.bone_aabbs;
}

void RasterizerStorageRecording::mesh_remove_surface(RID p_mesh, int p_index) {
	GET_OR_FAIL(mesh, p_mesh, KIND_MESH);
	ERR_FAIL_INDEX(p_index, mesh->surfaces.size());
	mesh->surfaces.remove(p_index);
	for (SelfList<RasterizerScene::InstanceBase> *E = mesh->instances.first(); E; E = E->next()) {
		E->self()->base_changed(true, true);
	}
}

int RasterizerStorageRecording::mesh_get_surface_count(RID p_mesh) const {
	GET_OR_FAIL_V(mesh, p_mesh, KIND_MESH, 0);
	return mesh->surfaces.size();
}

void RasterizerStorageRecording::mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {
	GET_OR_FAIL(mesh, p_mesh, KIND_MESH);
	mesh->custom_aabb = p_aabb;
	for (SelfList<RasterizerScene::InstanceBase> *E = mesh->instances.first(); E; E = E->next()) {
		E->self()->base_changed(true, false);
	}
}

AABB RasterizerStorageRecording::mesh_get_custom_aabb(RID p_mesh) const {
	GET_OR_FAIL_V(mesh, p_mesh, KIND_MESH, AABB());
	return mesh->custom_aabb;
}

void RasterizerStorageRecording::mesh_clear(RID p_mesh) {
	GET_OR_FAIL(mesh, p_mesh, KIND_MESH);
	mesh->surfaces.resize(0);
}

AABB RasterizerStorageRecording::mesh_get_aabb(RID p_mesh, RID p_skeleton) const {
	GET_OR_FAIL_V(mesh, p_mesh, KIND_MESH, AABB());
	if (mesh->custom_aabb != AABB()) {
		return mesh->custom_aabb;
	}
	AABB aabb;
	for (int i = 0; i < mesh->surfaces.size(); i++) {
		if (i == 0) {
			aabb = mesh->surfaces[i].aabb;
		} else {
			aabb.merge_with(mesh->surfaces[i].aabb);
		}
	}
	return aabb;
}

AABB RasterizerStorageRecording::multimesh_get_aabb(RID p_multimesh) const {
	GET_OR_FAIL_V(multimesh, p_multimesh, KIND_MULTIMESH, AABB());
	return multimesh->aabb;
}

AABB RasterizerStorageRecording::immediate_get_aabb(RID p_immediate) const {
	GET_OR_FAIL_V(immediate, p_immediate, KIND_IMMEDIATE, AABB());
	return immediate->aabb;
}

void RasterizerStorageRecording::skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) {
	GET_OR_FAIL(skeleton, p_skeleton, KIND_SKELETON);
	ERR_FAIL_COND(p_bones < 0);
	skeleton->bones_2d.resize(p_bones);
	skeleton->bones.resize(p_bones);
	for (int i = 0; i < p_bones; i++) {
		skeleton->bones_2d.write[i] = Transform2D();
		skeleton->bones.write[i] = Transform();
	}
}

int RasterizerStorageRecording::skeleton_get_bone_count(RID p_skeleton) const {
	GET_OR_FAIL_V(skeleton, p_skeleton, KIND_SKELETON, 0);
	return skeleton->bones_2d.size();
}

void RasterizerStorageRecording::skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {
	GET_OR_FAIL(skeleton, p_skeleton, KIND_SKELETON);
	ERR_FAIL_INDEX(p_bone, skeleton->bones.size());
	skeleton->bones.write[p_bone] = p_transform;
}

Transform RasterizerStorageRecording::skeleton_bone_get_transform(RID p_skeleton, int p_bone) const {
	GET_OR_FAIL_V(skeleton, p_skeleton, KIND_SKELETON, Transform());
	ERR_FAIL_INDEX_V(p_bone, skeleton->bones.size(), Transform());
	return skeleton->bones[p_bone];
}

void RasterizerStorageRecording::skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) {
	GET_OR_FAIL(skeleton, p_skeleton, KIND_SKELETON);
	ERR_FAIL_INDEX(p_bone, skeleton->bones_2d.size());
	skeleton->bones_2d.write[p_bone] = p_transform;
}

Transform2D RasterizerStorageRecording::skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const {
	GET_OR_FAIL_V(skeleton, p_skeleton, KIND_SKELETON, Transform2D());
	ERR_FAIL_INDEX_V(p_bone, skeleton->bones_2d.size(), Transform2D());
	return skeleton->bones_2d[p_bone];
}

// Each particles setting is stored, and logged with its value when the log
// is on, so that tests see both the order of the calls and what they sent.
#define PARTICLES_SET(m_name, m_type, m_field)                                          \
	void RasterizerStorageRecording::m_name(RID p_particles, m_type p_value) {          \
		GET_OR_FAIL(resource, p_particles, KIND_PARTICLES);                              \
		resource->particles.m_field = p_value;                                           \
		if (log && log->enabled) {                                                       \
			log->add(String(#m_name) + " " + String(Variant(p_value)));                  \
		}                                                                                \
	}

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
	GET_OR_FAIL(resource, p_particles, KIND_PARTICLES);
	resource->particles.draw_order = p_order;
	if (log && log->enabled) {
		log->add("particles_set_draw_order " + itos(p_order));
	}
}

void RasterizerStorageRecording::particles_set_custom_aabb(RID p_particles, const AABB &p_aabb) {
	GET_OR_FAIL(resource, p_particles, KIND_PARTICLES);
	resource->aabb = p_aabb;
	resource->particles.current_aabb = p_aabb;
	if (log && log->enabled) {
		log->add("particles_set_custom_aabb " + String(Variant(p_aabb)));
	}
}

bool RasterizerStorageRecording::particles_get_emitting(RID p_particles) {
	GET_OR_FAIL_V(resource, p_particles, KIND_PARTICLES, false);
	if (log && log->enabled) {
		log->add("particles_get_emitting");
	}
	return resource->particles.emitting;
}

bool RasterizerStorageRecording::particles_is_inactive(RID p_particles) {
	GET_OR_FAIL_V(resource, p_particles, KIND_PARTICLES, true);
	return !resource->particles.emitting;
}

void RasterizerStorageRecording::particles_request_process(RID p_particles) {
	GET_OR_FAIL(resource, p_particles, KIND_PARTICLES);
	resource->particles.process_requests++;
}

void RasterizerStorageRecording::particles_restart(RID p_particles) {
	GET_OR_FAIL(resource, p_particles, KIND_PARTICLES);
	resource->particles.restarts++;
	if (log && log->enabled) {
		log->add("particles_restart");
	}
}

void RasterizerStorageRecording::particles_set_draw_passes(RID p_particles, int p_passes) {
	GET_OR_FAIL(resource, p_particles, KIND_PARTICLES);
	ERR_FAIL_COND(p_passes < 0);
	resource->particles.draw_passes = p_passes;
	resource->particles.draw_pass_meshes.resize(p_passes);
}

void RasterizerStorageRecording::particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) {
	GET_OR_FAIL(resource, p_particles, KIND_PARTICLES);
	ERR_FAIL_INDEX(p_pass, resource->particles.draw_pass_meshes.size());
	resource->particles.draw_pass_meshes.write[p_pass] = p_mesh;
}

AABB RasterizerStorageRecording::particles_get_current_aabb(RID p_particles) {
	GET_OR_FAIL_V(resource, p_particles, KIND_PARTICLES, AABB());
	return resource->particles.current_aabb;
}

const RasterizerRecordingParticles *RasterizerStorageRecording::get_particles(RID p_particles) const {
	const Resource *resource = _get(p_particles, KIND_PARTICLES);
	return resource ? &resource->particles : nullptr;
}

RasterizerRecordingParticles *RasterizerStorageRecording::get_particles_for_write(RID p_particles) {
	Resource *resource = _get(p_particles, KIND_PARTICLES);
	return resource ? &resource->particles : nullptr;
}

AABB RasterizerStorageRecording::particles_get_aabb(RID p_particles) const {
	GET_OR_FAIL_V(particles, p_particles, KIND_PARTICLES, AABB());
	return particles->aabb;
}

void RasterizerStorageRecording::instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) {
	Resource *resource = resource_owner.get_or_null(p_base);
	ERR_FAIL_COND(!resource);
	resource->instances.add(&p_instance->dependency_item);
}

void RasterizerStorageRecording::instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) {
	Resource *resource = resource_owner.get_or_null(p_base);
	if (resource && p_instance->dependency_item.in_list()) {
		resource->instances.remove(&p_instance->dependency_item);
	}
}

RID RasterizerStorageRecording::render_target_create() {
	RID rid = _create(KIND_RENDER_TARGET);
	resource_owner.get_or_null(rid)->target_texture = _create(KIND_TEXTURE);
	return rid;
}

void RasterizerStorageRecording::render_target_set_position(RID p_render_target, int p_x, int p_y) {
	GET_OR_FAIL(target, p_render_target, KIND_RENDER_TARGET);
	if (log) {
		log->add(vformat("render_target_set_position %d %d", p_x, p_y));
	}
}

void RasterizerStorageRecording::render_target_set_size(RID p_render_target, int p_width, int p_height) {
	GET_OR_FAIL(target, p_render_target, KIND_RENDER_TARGET);
	// A target is never smaller than nothing, whatever the viewport asked.
	target->width = MAX(p_width, 0);
	target->height = MAX(p_height, 0);
	if (Resource *texture = _get(target->target_texture, KIND_TEXTURE)) {
		texture->width = target->width;
		texture->height = target->height;
	}
	if (log) {
		log->add(vformat("render_target_set_size %d %d", p_width, p_height));
	}
}

RID RasterizerStorageRecording::render_target_get_texture(RID p_render_target) const {
	GET_OR_FAIL_V(target, p_render_target, KIND_RENDER_TARGET, RID());
	return target->target_texture;
}

void RasterizerStorageRecording::render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) {
	GET_OR_FAIL(target, p_render_target, KIND_RENDER_TARGET);
	ERR_FAIL_INDEX(p_flag, RENDER_TARGET_FLAG_MAX);
	target->target_flags[p_flag] = p_value;
	if (log) {
		log->add(vformat("render_target_set_flag %d %d", int(p_flag), int(p_value)));
	}
}

bool RasterizerStorageRecording::render_target_was_used(RID p_render_target) {
	GET_OR_FAIL_V(target, p_render_target, KIND_RENDER_TARGET, false);
	return target->used;
}

void RasterizerStorageRecording::render_target_clear_used(RID p_render_target) {
	GET_OR_FAIL(target, p_render_target, KIND_RENDER_TARGET);
	target->used = false;
}

RID RasterizerStorageRecording::canvas_light_shadow_buffer_create(int p_width) {
	RID rid = _create(KIND_SHADOW_BUFFER);
	resource_owner.get_or_null(rid)->width = p_width;
	if (log) {
		log->add(vformat("canvas_light_shadow_buffer_create %d", p_width));
	}
	return rid;
}

RID RasterizerStorageRecording::canvas_light_occluder_create() {
	return _create(KIND_OCCLUDER);
}

void RasterizerStorageRecording::canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) {
	GET_OR_FAIL(occluder, p_occluder, KIND_OCCLUDER);
	occluder->lines = p_lines;
}

RedoruRezize::InstanceType RasterizerStorageRecording::get_base_type(RID p_rid) const {
	const Resource *resource = resource_owner.get_or_null(p_rid);
	if (!resource) {
		return RedoruRezize::INSTANCE_NONE;
	}
	switch (resource->kind) {
		case KIND_MESH:
			return RedoruRezize::INSTANCE_MESH;
		case KIND_MULTIMESH:
			return RedoruRezize::INSTANCE_MULTIMESH;
		case KIND_IMMEDIATE:
			return RedoruRezize::INSTANCE_IMMEDIATE;
		case KIND_PARTICLES:
			return RedoruRezize::INSTANCE_PARTICLES;
		case KIND_LIGHT:
			return RedoruRezize::INSTANCE_LIGHT;
		case KIND_REFLECTION_PROBE:
			return RedoruRezize::INSTANCE_REFLECTION_PROBE;
		case KIND_GI_PROBE:
			return RedoruRezize::INSTANCE_GI_PROBE;
		case KIND_LIGHTMAP_CAPTURE:
			return RedoruRezize::INSTANCE_LIGHTMAP_CAPTURE;
		default:
			return RedoruRezize::INSTANCE_NONE;
	}
}

bool RasterizerStorageRecording::free(RID p_rid) {
	Resource *resource = resource_owner.get_or_null(p_rid);
	if (!resource) {
		return false;
	}
	if (resource->kind == KIND_RENDER_TARGET) {
		resource_owner.free(resource->target_texture);
	}
	if (log) {
		log->add("free");
	}
	resource_owner.free(p_rid);
	return true;
}

void RasterizerStorageRecording::render_info_begin_capture() {
	for (int i = 0; i <= RedoruRezize::INFO_VERTEX_MEM_USED; i++) {
		captured_render_info[i] = render_info[i];
	}
}

void RasterizerStorageRecording::render_info_end_capture() {
	for (int i = 0; i <= RedoruRezize::INFO_VERTEX_MEM_USED; i++) {
		captured_render_info[i] = render_info[i] - captured_render_info[i];
	}
}

int RasterizerStorageRecording::get_captured_render_info(RedoruRezize::RenderInfo p_info) {
	ERR_FAIL_UNSIGNED_INDEX_V(p_info, RedoruRezize::INFO_VERTEX_MEM_USED + 1, 0);
	return captured_render_info[p_info];
}

int RasterizerStorageRecording::get_render_info(RedoruRezize::RenderInfo p_info) {
	ERR_FAIL_UNSIGNED_INDEX_V(p_info, RedoruRezize::INFO_VERTEX_MEM_USED + 1, 0);
	return render_info[p_info];
}

RasterizerStorageRecording::RasterizerStorageRecording() {
	for (int i = 0; i <= RedoruRezize::INFO_VERTEX_MEM_USED; i++) {
		render_info[i] = 0;
	}
}

RasterizerStorageRecording::~RasterizerStorageRecording() {
}

#undef GET_OR_FAIL
#undef GET_OR_FAIL_V
#undef GET_SURFACE_OR_FAIL_V

// ---- frame ----

Rasterizer *RasterizerRecording::create_current() {
	return memnew(RasterizerRecording);
}

void RasterizerRecording::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) {
	log.add("set_boot_image");
}

void RasterizerRecording::begin_frame(double p_frame_step) {
	log.add("begin_frame");
	for (int i = 0; i <= RedoruRezize::INFO_VERTEX_MEM_USED; i++) {
		storage.render_info[i] = 0;
	}
}

void RasterizerRecording::set_current_render_target(RID p_render_target) {
	log.add(p_render_target.is_valid() ? "set_current_render_target" : "set_current_render_target screen");
	if (RasterizerStorageRecording::Resource *target = storage._get(p_render_target, RasterizerStorageRecording::KIND_RENDER_TARGET)) {
		(void)target;
	}
}

void RasterizerRecording::clear_render_target(const Color &p_color) {
	last_clear = p_color;
	log.add("clear_render_target");
}

void RasterizerRecording::blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen) {
	log.add("blit_render_target_to_screen");
}

void RasterizerRecording::end_frame(bool p_swap_buffers) {
	frames++;
	log.add("end_frame");
}

RasterizerRecording::RasterizerRecording() {
	storage.log = &log;
	canvas.items_counter = &storage.render_info[RedoruRezize::INFO_2D_ITEMS_IN_FRAME];
	canvas.log = &log;
	scene.log = &log;
	scene.log3d = &log3d;
	last_created = this;
}

RasterizerRecording::~RasterizerRecording() {
	if (last_created == this) {
		last_created = nullptr;
	}
}
