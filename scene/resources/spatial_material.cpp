/*
 * Turns a material's settings into a shader shared by key and into uniforms on the rendering
 * server. Settings that shape the shader are stored under the class mutex and queue the material;
 * a flush packs them into a 64-bit key and binds the cached shader for that key, or generates one.
 * Texture channels go to the server at once, while a texture is both sent and queued. init_shaders
 * has to run before the first material is made, because the constructor already uses the dirty
 * list's mutex and the uniform names.
 */
#include "scene/resources/spatial_material.h"

#include "core/base/mutex.h"
#include "core/math/plane.h"
#include "servers/redoru_rezize.h"

MaterialShaderCache SpatialMaterial::shader_map;
MaterialDirtyList<SpatialMaterial> SpatialMaterial::dirty_materials;
SpatialMaterial::ShaderNames *SpatialMaterial::shader_names = nullptr;
// Filled on demand by get_material_rid_for_2d; the references keep the RIDs it hands out valid
// until finish_shaders.
Ref<SpatialMaterial> SpatialMaterial::materials_for_2d[SpatialMaterial::MATERIALS_FOR_2D];

namespace {

// The place of one setting in the 64-bit key. Places must not overlap, or different settings could
// yield the same key and share a wrong shader.
struct FieldPlace {
	uint8_t shift;
	uint8_t width;
};

// Indexed by SpatialMaterial::KeyField.
const FieldPlace key_places[SpatialMaterial::KEY_FIELD_MAX] = {
	{ 0, 12 }, { 12, 1 }, { 13, 2 }, { 15, 2 }, { 17, 2 }, { 19, 19 }, { 38, 2 }, { 40, 3 },
	{ 43, 3 }, { 47, 1 }, { 48, 2 }, { 50, 1 }, { 51, 1 }, { 52, 2 }, { 54, 1 }, { 55, 1 }, { 56, 1 }
};

// Bit i stands for entry i: true, false, true gives 5. The count must not exceed 32, the width of
// the mask.
uint32_t _mask_of(const bool *p_bits, int p_count) {
	uint32_t mask = 0;
	for (int i = 0; i < p_count; i++) {
		mask |= p_bits[i] ? 1u << i : 0;
	}
	return mask;
}

// What a texture-channel uniform holds: the weights of a dot product with
// a texture sample. The grey weight is the float nearest 0.3333333 (not a
// third), as stored materials were tuned against.
const Plane channel_masks[] = {
	Plane(1, 0, 0, 0),
	Plane(0, 1, 0, 0),
	Plane(0, 0, 1, 0),
	Plane(0, 0, 0, 1),
	Plane(0.3333333f, 0.3333333f, 0.3333333f, 0),
};

} // namespace

// The reverse of key_with: a field of width 2 at shift 17 is read as (key >> 17) & 3.
uint32_t SpatialMaterial::key_field(uint64_t p_key, KeyField p_field) {
	const FieldPlace place = key_places[p_field];
	return uint32_t((p_key >> place.shift) & ((uint64_t(1) << place.width) - 1));
}

// Clears the field, then writes the value cut to the field's width, so an oversized value cannot
// spill into its neighbours: 5 in a field of 2 bits becomes 1.
uint64_t SpatialMaterial::key_with(uint64_t p_key, KeyField p_field, uint32_t p_value) {
	const FieldPlace place = key_places[p_field];
	const uint64_t mask = ((uint64_t(1) << place.width) - 1) << place.shift;
	return (p_key & ~mask) | ((uint64_t(p_value) << place.shift) & mask);
}

SpatialMaterial::MaterialKey SpatialMaterial::_compute_key() const {
	// The entries must follow the order of KeyField, as the loop below uses the index as the
	// field. Features get 12 bits and flags 19; an entry past that would be lost from the key. Of
	// the textures, only the presence of the metallic and the roughness one counts.
	const uint32_t fields[KEY_FIELD_MAX] = {
		_mask_of(features, FEATURE_MAX),
		uint32_t(detail_uv),
		uint32_t(blend_mode),
		uint32_t(depth_draw_mode),
		uint32_t(cull_mode),
		_mask_of(flags, FLAG_MAX),
		uint32_t(detail_blend_mode),
		uint32_t(diffuse_mode),
		uint32_t(specular_mode),
		deep_parallax,
		uint32_t(billboard_mode),
		grow_enabled,
		proximity_fade_enabled,
		uint32_t(distance_fade),
		uint32_t(emission_op),
		textures[TEXTURE_METALLIC].is_valid(),
		textures[TEXTURE_ROUGHNESS].is_valid(),
	};
	MaterialKey mk;
	// Bits that belong to no field stay 0, so equal settings give equal keys.
	mk.key = 0;
	for (int i = 0; i < KEY_FIELD_MAX; i++) {
		mk.key = key_with(mk.key, KeyField(i), fields[i]);
	}
	return mk;
}

// The caller holds the class mutex (when there is one).
void SpatialMaterial::_update_shader() {
	// Unlinked before the early return, so that a material whose key did not change leaves the
	// queue too.
	dirty_materials.unlink(&element);
	const MaterialKey mk = _compute_key();
	// A setting switched on and off again between two flushes ends here, with no shader work.
	if (mk == current_key) {
		return;
	}
	// The old key has to be given up before current_key is overwritten; on the first update it is
	// INVALID.
	shader_map.release(current_key.key);
	current_key = mk;
	// Code is generated only when no existing shader could be bound for the key. Its inputs are
	// the key and the low-end answer alone, so materials with equal keys can share it.
	if (!shader_map.bind_existing(get_rid(), mk.key)) {
		shader_map.bind_new(get_rid(), mk.key, generate_code(mk.key, RedoruRezize::get_singleton()->is_low_end()));
	}
}

void SpatialMaterial::flush_changes() {
	dirty_materials.flush(&SpatialMaterial::_update_shader);
}

const SpatialMaterial::ShaderData *SpatialMaterial::get_cached_shader(uint64_t p_key) {
	return shader_map.find(p_key);
}

void SpatialMaterial::_send(const StringName &p_name, const Variant &p_value) {
	RedoruRezize::get_singleton()->material_set_param(get_rid(), p_name, p_value);
}

/* Shape settings: stored, then queued */

// The fields the shader key is made of are written under the class mutex:
// a material made on a script thread is queued from birth, and the main
// thread's flush reads them under that mutex while the thread sets it up.

// The setters that skip an unchanged value and those that do not follow
// the stored files' history; both kinds queue at most once per flush.
#define QV_SHAPE_SETTER(m_setter, m_type, m_field, m_skip_same) \
	void SpatialMaterial::m_setter(m_type p_value) {             \
		MutexLock lock(dirty_materials.get_mutex());            \
		if ((m_skip_same) && m_field == p_value) {              \
			return;                                             \
		}                                                       \
		m_field = p_value;                                      \
		_queue_shader_update();                                 \
	}

// The last argument chooses whether an unchanged value returns early. With false the material is
// still queued, but if nothing else changed _update_shader finds the same key and stops, so no
// shader is built.
QV_SHAPE_SETTER(set_blend_mode, BlendMode, blend_mode, true)
QV_SHAPE_SETTER(set_detail_blend_mode, BlendMode, detail_blend_mode, false)
QV_SHAPE_SETTER(set_depth_draw_mode, DepthDrawMode, depth_draw_mode, true)
QV_SHAPE_SETTER(set_cull_mode, CullMode, cull_mode, true)
QV_SHAPE_SETTER(set_diffuse_mode, DiffuseMode, diffuse_mode, true)
QV_SHAPE_SETTER(set_specular_mode, SpecularMode, specular_mode, true)
QV_SHAPE_SETTER(set_detail_uv, DetailUV, detail_uv, true)
QV_SHAPE_SETTER(set_billboard_mode, BillboardMode, billboard_mode, false)
QV_SHAPE_SETTER(set_emission_operator, EmissionOperator, emission_op, true)
QV_SHAPE_SETTER(set_distance_fade, DistanceFadeMode, distance_fade, false)
QV_SHAPE_SETTER(set_proximity_fade, bool, proximity_fade_enabled, false)
QV_SHAPE_SETTER(set_grow_enabled, bool, grow_enabled, false)
QV_SHAPE_SETTER(set_depth_deep_parallax, bool, deep_parallax, false)

#undef QV_SHAPE_SETTER

void SpatialMaterial::set_flag(Flags p_flag, bool p_enabled) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	MutexLock lock(dirty_materials.get_mutex());
	if (flags[p_flag] == p_enabled) {
		return;
	}
	flags[p_flag] = p_enabled;
	_queue_shader_update();
}

bool SpatialMaterial::get_flag(Flags p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

void SpatialMaterial::set_feature(Feature p_feature, bool p_enabled) {
	ERR_FAIL_INDEX(p_feature, FEATURE_MAX);
	MutexLock lock(dirty_materials.get_mutex());
	if (features[p_feature] == p_enabled) {
		return;
	}
	features[p_feature] = p_enabled;
	_queue_shader_update();
}

bool SpatialMaterial::get_feature(Feature p_feature) const {
	ERR_FAIL_INDEX_V(p_feature, FEATURE_MAX, false);
	return features[p_feature];
}

void SpatialMaterial::set_texture(TextureParam p_param, const Ref<Texture> &p_texture) {
	ERR_FAIL_INDEX(p_param, TEXTURE_MAX);
	{
		// The inner block ends the lock before the server call below; only the field and the queue
		// need it.
		MutexLock lock(dirty_materials.get_mutex());
		textures[p_param] = p_texture;
		// Queued for every texture parameter, though only the metallic and roughness ones have
		// bits in the key; for the others this change alone leaves the key as it was.
		_queue_shader_update();
	}
	const RID rid = p_texture.is_valid() ? p_texture->get_rid() : RID();
	_send(shader_names->texture_names[p_param], rid);
}

Ref<Texture> SpatialMaterial::get_texture(TextureParam p_param) const {
	ERR_FAIL_INDEX_V(p_param, TEXTURE_MAX, Ref<Texture>());
	return textures[p_param];
}

/* Texture channels: uniforms, never queued */

#define QV_CHANNEL_SETTER(m_setter, m_field)                                    \
	void SpatialMaterial::m_setter(TextureChannel p_channel) {                   \
		ERR_FAIL_INDEX(p_channel, 5);                                            \
		m_field = p_channel;                                                     \
		_send(shader_names->m_field, channel_masks[p_channel]);                  \
	}

// The bound 5 is the number of channel_masks, which the channel indexes: channel 1 sends (0, 1, 0,
// 0), so the dot product yields the sample's green. The second argument names both the field here
// and the member of ShaderNames, so the two must keep the same name.
QV_CHANNEL_SETTER(set_metallic_texture_channel, metallic_texture_channel)
QV_CHANNEL_SETTER(set_roughness_texture_channel, roughness_texture_channel)
QV_CHANNEL_SETTER(set_ao_texture_channel, ao_texture_channel)
QV_CHANNEL_SETTER(set_refraction_texture_channel, refraction_texture_channel)

#undef QV_CHANNEL_SETTER

/* Property filter */

namespace {

struct FeaturePrefix {
	const char *prefix;
	SpatialMaterial::Feature feature;
};

// Ties the start of a property name to the feature it belongs to. _validate_property walks the
// whole table and does not stop at a match.
const FeaturePrefix feature_prefixes[] = {
	{ "normal", SpatialMaterial::FEATURE_NORMAL_MAPPING },
	{ "emission", SpatialMaterial::FEATURE_EMISSION },
	{ "rim", SpatialMaterial::FEATURE_RIM },
	{ "clearcoat", SpatialMaterial::FEATURE_CLEARCOAT },
	{ "anisotropy", SpatialMaterial::FEATURE_ANISOTROPY },
	{ "ao", SpatialMaterial::FEATURE_AMBIENT_OCCLUSION },
	{ "depth", SpatialMaterial::FEATURE_DEPTH_MAPPING },
	{ "subsurf_scatter", SpatialMaterial::FEATURE_SUBSURACE_SCATTERING },
	{ "transmission", SpatialMaterial::FEATURE_TRANSMISSION },
	{ "refraction", SpatialMaterial::FEATURE_REFRACTION },
	{ "detail", SpatialMaterial::FEATURE_DETAIL },
};

// Settings a reduced renderer ignores carry this usage bit for editors.
const uint32_t USAGE_HIGH_END_GFX = 1u << 22;
// The lengths of this list and the next are passed by hand as 5 and 10, so a new entry needs its
// count raised too.
const char *const high_end_prefixes[] = { "refraction", "subsurf_scatter", "anisotropy", "clearcoat", "depth" };
const char *const shaded_prefixes[] = { "anisotropy", "ao", "clearcoat", "emission", "metallic", "normal", "rim", "roughness", "subsurf_scatter", "transmission" };

bool _begins_with_any(const String &p_name, const char *const *p_prefixes, int p_count) {
	for (int i = 0; i < p_count; i++) {
		if (p_name.begins_with(p_prefixes[i])) {
			return true;
		}
	}
	return false;
}

} // namespace

void SpatialMaterial::_validate_property(PropertyInfo &p_property) const {
	Material::_validate_property(p_property);
	const String &name = p_property.name;
	for (const FeaturePrefix &fp : feature_prefixes) {
		// The switch itself is spared, or a feature that is off could not be turned on in the
		// editor: with FEATURE_RIM off, a property rim_tint loses its usage while rim_enabled
		// keeps it.
		if (name.begins_with(fp.prefix) && name != String(fp.prefix) + "_enabled" && !features[fp.feature]) {
			p_property.usage = 0;
		}
	}
	if (_begins_with_any(name, high_end_prefixes, 5)) {
		// Added to whatever the loop left, so a property of a disabled feature can end up with
		// this bit alone.
		p_property.usage |= USAGE_HIGH_END_GFX;
	}
	// The conditions tie properties to the setting that gives them an effect, such as the grow
	// amount to grow_enabled; the last one hides the lighting settings of an unshaded material.
	const bool hidden =
			(name.begins_with("particles_anim_") && billboard_mode != BILLBOARD_PARTICLES) ||
			(name == "params_grow_amount" && !grow_enabled) ||
			(name == "proximity_fade_distance" && !proximity_fade_enabled) ||
			((name == "distance_fade_max_distance" || name == "distance_fade_min_distance") && distance_fade == DISTANCE_FADE_DISABLED) ||
			(name == "params_alpha_scissor_threshold" && !flags[FLAG_USE_ALPHA_SCISSOR]) ||
			((name == "depth_min_layers" || name == "depth_max_layers") && !deep_parallax) ||
			(flags[FLAG_UNSHADED] && _begins_with_any(name, shaded_prefixes, 10));
	if (hidden) {
		// Applied last so that it also clears the high-end bit.
		p_property.usage = 0;
	}
}

/* Class-wide state */

void SpatialMaterial::init_shaders() {
	dirty_materials.create();
	shader_names = memnew(ShaderNames);
	ShaderNames &n = *shader_names;
	n.albedo = "albedo";
	n.specular = "specular";
	n.metallic = "metallic";
	n.roughness = "roughness";
	n.emission = "emission";
	n.emission_energy = "emission_energy";
	n.normal_scale = "normal_scale";
	n.rim = "rim";
	n.rim_tint = "rim_tint";
	n.clearcoat = "clearcoat";
	n.clearcoat_gloss = "clearcoat_gloss";
	n.anisotropy = "anisotropy_ratio";
	n.depth_scale = "depth_scale";
	n.subsurface_scattering_strength = "subsurface_scattering_strength";
	n.transmission = "transmission";
	n.refraction = "refraction";
	n.point_size = "point_size";
	n.uv1_scale = "uv1_scale";
	n.uv1_offset = "uv1_offset";
	n.uv2_scale = "uv2_scale";
	n.uv2_offset = "uv2_offset";
	n.particles_anim_h_frames = "particles_anim_h_frames";
	n.particles_anim_v_frames = "particles_anim_v_frames";
	n.particles_anim_loop = "particles_anim_loop";
	n.depth_min_layers = "depth_min_layers";
	n.depth_max_layers = "depth_max_layers";
	n.depth_flip = "depth_flip";
	n.uv1_blend_sharpness = "uv1_blend_sharpness";
	n.uv2_blend_sharpness = "uv2_blend_sharpness";
	n.grow = "grow";
	n.proximity_fade_distance = "proximity_fade_distance";
	n.distance_fade_min = "distance_fade_min";
	n.distance_fade_max = "distance_fade_max";
	n.ao_light_affect = "ao_light_affect";
	n.metallic_texture_channel = "metallic_texture_channel";
	n.roughness_texture_channel = "roughness_texture_channel";
	n.ao_texture_channel = "ao_texture_channel";
	n.refraction_texture_channel = "refraction_texture_channel";
	n.alpha_scissor_threshold = "alpha_scissor_threshold";
	// In the order of TextureParam, which set_texture uses as the index.
	static const char *const texture_names[TEXTURE_MAX] = {
		"texture_albedo", "texture_metallic", "texture_roughness", "texture_emission",
		"texture_normal", "texture_rim", "texture_clearcoat", "texture_flowmap",
		"texture_ambient_occlusion", "texture_depth", "texture_subsurface_scattering", "texture_transmission",
		"texture_refraction", "texture_detail_mask", "texture_detail_albedo", "texture_detail_normal"
	};
	for (int i = 0; i < TEXTURE_MAX; i++) {
		n.texture_names[i] = texture_names[i];
	}
}

void SpatialMaterial::finish_shaders() {
	// The cached 2D materials go first, while the list and mutex they
	// unlink from still exist.
	for (Ref<SpatialMaterial> &m : materials_for_2d) {
		m.unref();
	}
	dirty_materials.destroy();
	if (shader_names) {
		memdelete(shader_names);
		shader_names = nullptr;
	}
}

RID SpatialMaterial::get_material_rid_for_2d(bool p_shaded, bool p_transparent, bool p_double_sided, bool p_cut_alpha, bool p_opaque_prepass, bool p_billboard, bool p_billboard_y) {
	// One bit per option gives indices 0 to 127, which MATERIALS_FOR_2D has to cover: shaded with
	// cut alpha is 1 | 4 = 5. The bit order is not the parameter order.
	const int index = int(p_shaded) | int(p_transparent) << 1 | int(p_cut_alpha) << 2 | int(p_opaque_prepass) << 3 | int(p_double_sided) << 4 | int(p_billboard) << 5 | int(p_billboard_y) << 6;
	if (materials_for_2d[index].is_valid()) {
		return materials_for_2d[index]->get_rid();
	}
	Ref<SpatialMaterial> material;
	material.instance();
	material->set_flag(FLAG_UNSHADED, !p_shaded);
	material->set_feature(FEATURE_TRANSPARENT, p_transparent);
	material->set_cull_mode(p_double_sided ? CULL_DISABLED : CULL_BACK);
	material->set_depth_draw_mode(p_opaque_prepass ? DEPTH_DRAW_ALPHA_OPAQUE_PREPASS : DEPTH_DRAW_OPAQUE_ONLY);
	material->set_flag(FLAG_SRGB_VERTEX_COLOR, true);
	material->set_flag(FLAG_ALBEDO_FROM_VERTEX_COLOR, true);
	material->set_flag(FLAG_USE_ALPHA_SCISSOR, p_cut_alpha);
	if (p_billboard || p_billboard_y) {
		material->set_flag(FLAG_BILLBOARD_KEEP_SCALE, true);
		// When both billboard options are set the fixed-Y mode wins; that pair still has a slot of
		// its own.
		material->set_billboard_mode(p_billboard_y ? BILLBOARD_FIXED_Y : BILLBOARD_ENABLED);
	}
	materials_for_2d[index] = material;
	// The caller reads the shader from the server right away.
	flush_changes();
	return materials_for_2d[index]->get_rid();
}

/* Life */

SpatialMaterial::SpatialMaterial() :
		element(this) {
	// The first setters below queue the material: held across the whole
	// set-up, so that a flush on the main thread never runs on a material a
	// script thread is still making.
	MutexLock lock(dirty_materials.get_mutex());
	// Setters such as set_billboard_mode take the class mutex again while it is held here, so it
	// has to be recursive. Going through the channel setters also sends their defaults to the new
	// server material, which plain assignments would not do.
	set_albedo(Color(1.0, 1.0, 1.0, 1.0));
	set_specular(0.5);
	set_roughness(1.0);
	set_metallic(0.0);
	set_emission(Color(0, 0, 0));
	set_emission_energy(1.0);
	set_normal_scale(1);
	set_rim(1.0);
	set_rim_tint(0.5);
	set_clearcoat(1);
	set_clearcoat_gloss(0.5);
	set_anisotropy(0);
	set_depth_scale(0.05);
	set_subsurface_scattering_strength(0);
	set_transmission(Color(0, 0, 0));
	set_refraction(0.05);
	set_line_width(1);
	set_point_size(1);
	set_uv1_offset(Vector3(0, 0, 0));
	set_uv1_scale(Vector3(1, 1, 1));
	set_uv1_triplanar_blend_sharpness(1);
	set_uv2_offset(Vector3(0, 0, 0));
	set_uv2_scale(Vector3(1, 1, 1));
	set_uv2_triplanar_blend_sharpness(1);
	set_billboard_mode(BILLBOARD_DISABLED);
	set_particles_anim_h_frames(1);
	set_particles_anim_v_frames(1);
	set_particles_anim_loop(false);
	set_alpha_scissor_threshold(0.98);
	set_proximity_fade(false);
	set_emission_operator(EMISSION_OP_ADD);
	set_distance_fade(DISTANCE_FADE_DISABLED);
	set_proximity_fade_distance(1);
	set_distance_fade_min_distance(0);
	set_distance_fade_max_distance(10);
	set_ao_light_affect(0.0);
	set_metallic_texture_channel(TEXTURE_CHANNEL_RED);
	set_roughness_texture_channel(TEXTURE_CHANNEL_RED);
	set_ao_texture_channel(TEXTURE_CHANNEL_RED);
	set_refraction_texture_channel(TEXTURE_CHANNEL_RED);
	set_grow_enabled(false);
	set_grow(0.0);
	set_depth_deep_parallax(false);
	set_depth_deep_parallax_flip_tangent(false);
	set_depth_deep_parallax_flip_binormal(false);
	set_depth_deep_parallax_min_layers(8);
	set_depth_deep_parallax_max_layers(32);

	// These fields only feed the key and send no uniform, so they are assigned directly and one
	// queueing at the end covers them all.
	detail_uv = DETAIL_UV_1;
	blend_mode = BLEND_MODE_MIX;
	detail_blend_mode = BLEND_MODE_MIX;
	depth_draw_mode = DEPTH_DRAW_OPAQUE_ONLY;
	cull_mode = CULL_BACK;
	for (bool &f : flags) {
		f = false;
	}
	diffuse_mode = DIFFUSE_BURLEY;
	specular_mode = SPECULAR_SCHLICK_GGX;
	for (bool &f : features) {
		f = false;
	}
	// INVALID has to differ from every computed key; otherwise the first _update_shader would take
	// the early return and bind no shader.
	current_key.key = MaterialKey::INVALID;
	_queue_shader_update();
}

SpatialMaterial::~SpatialMaterial() {
	{
		// Held so that a flush on another thread cannot run on a material that is being destroyed.
		MutexLock lock(dirty_materials.get_mutex());
		if (shader_map.release(current_key.key)) {
			RedoruRezize::get_singleton()->material_set_shader(get_rid(), RID());
		}
		// The list element is a member, so leaving it linked would keep a pointer to freed memory
		// in the list.
		dirty_materials.unlink(&element);
	}
	// Runs after the lock is released, so a texture destroyed with its last reference goes away
	// outside this lock.
	for (int i = TEXTURE_MAX - 1; i >= 0; i--) {
		textures[i].unref();
	}
}
