// What scripts and resource files see of SpatialMaterial: the plain
// parameter setters (one store and one server call each: no lock, no
// queueing, no clamping; the hints only describe), the bound methods, the
// grouped property list whose names and types stored files use, and the
// enumeration values as plain class constants.

#include "scene/resources/spatial_material.h"

#include "core/object/class_db.h"
#include "scene/resources/bind_rows.h"
#include "servers/redoru_rezize.h"

// The field and the uniform are separate arguments because their names don't always match:
// distance_fade_max_distance goes out as distance_fade_max, and deep_parallax_min_layers as
// depth_min_layers. The stored field is what the getter returns, so it has to hold the same value
// that is sent; nothing here reads a value back. shader_names is dereferenced without a check,
// which is why a setter may run only between init_shaders and finish_shaders. The expansion is a
// complete function definition, so its uses take no semicolon.
#define QV_PARAM_SETTER(m_setter, m_type, m_field, m_name) \
	void SpatialMaterial::m_setter(m_type p_value) {       \
		m_field = p_value;                                 \
		_send(shader_names->m_name, p_value);              \
	}

QV_PARAM_SETTER(set_albedo, const Color &, albedo, albedo)
QV_PARAM_SETTER(set_specular, float, specular, specular)
QV_PARAM_SETTER(set_metallic, float, metallic, metallic)
QV_PARAM_SETTER(set_roughness, float, roughness, roughness)
QV_PARAM_SETTER(set_emission, const Color &, emission, emission)
QV_PARAM_SETTER(set_emission_energy, float, emission_energy, emission_energy)
QV_PARAM_SETTER(set_normal_scale, float, normal_scale, normal_scale)
QV_PARAM_SETTER(set_rim, float, rim, rim)
QV_PARAM_SETTER(set_rim_tint, float, rim_tint, rim_tint)
QV_PARAM_SETTER(set_clearcoat, float, clearcoat, clearcoat)
QV_PARAM_SETTER(set_clearcoat_gloss, float, clearcoat_gloss, clearcoat_gloss)
QV_PARAM_SETTER(set_anisotropy, float, anisotropy, anisotropy)
QV_PARAM_SETTER(set_depth_scale, float, depth_scale, depth_scale)
QV_PARAM_SETTER(set_subsurface_scattering_strength, float, subsurface_scattering_strength, subsurface_scattering_strength)
QV_PARAM_SETTER(set_transmission, const Color &, transmission, transmission)
QV_PARAM_SETTER(set_refraction, float, refraction, refraction)
QV_PARAM_SETTER(set_point_size, float, point_size, point_size)
QV_PARAM_SETTER(set_uv1_scale, const Vector3 &, uv1_scale, uv1_scale)
QV_PARAM_SETTER(set_uv1_offset, const Vector3 &, uv1_offset, uv1_offset)
QV_PARAM_SETTER(set_uv1_triplanar_blend_sharpness, float, uv1_triplanar_sharpness, uv1_blend_sharpness)
QV_PARAM_SETTER(set_uv2_scale, const Vector3 &, uv2_scale, uv2_scale)
QV_PARAM_SETTER(set_uv2_offset, const Vector3 &, uv2_offset, uv2_offset)
QV_PARAM_SETTER(set_uv2_triplanar_blend_sharpness, float, uv2_triplanar_sharpness, uv2_blend_sharpness)
QV_PARAM_SETTER(set_particles_anim_h_frames, int, particles_anim_h_frames, particles_anim_h_frames)
QV_PARAM_SETTER(set_particles_anim_v_frames, int, particles_anim_v_frames, particles_anim_v_frames)
QV_PARAM_SETTER(set_particles_anim_loop, bool, particles_anim_loop, particles_anim_loop)
QV_PARAM_SETTER(set_depth_deep_parallax_min_layers, int, deep_parallax_min_layers, depth_min_layers)
QV_PARAM_SETTER(set_depth_deep_parallax_max_layers, int, deep_parallax_max_layers, depth_max_layers)
QV_PARAM_SETTER(set_grow, float, grow, grow)
QV_PARAM_SETTER(set_ao_light_affect, float, ao_light_affect, ao_light_affect)
QV_PARAM_SETTER(set_alpha_scissor_threshold, float, alpha_scissor_threshold, alpha_scissor_threshold)
QV_PARAM_SETTER(set_proximity_fade_distance, float, proximity_fade_distance, proximity_fade_distance)
QV_PARAM_SETTER(set_distance_fade_max_distance, float, distance_fade_max_distance, distance_fade_max)
QV_PARAM_SETTER(set_distance_fade_min_distance, float, distance_fade_min_distance, distance_fade_min)

#undef QV_PARAM_SETTER

void SpatialMaterial::_send_depth_flip() {
	// Both switches share one uniform, so they always go out together: x is the tangent sign, y
	// the binormal sign, -1 for flipped and 1 for not. With the tangent flipped and the binormal
	// not, the value is (-1, 1). The two fields are read here rather than passed in, so a caller
	// has to store its new value before calling.
	_send(shader_names->depth_flip, Vector2(deep_parallax_flip_tangent ? -1.0 : 1.0, deep_parallax_flip_binormal ? -1.0 : 1.0));
}

// Written by hand instead of through QV_PARAM_SETTER because the bool is not what the shader
// receives: it is one half of the depth_flip vector.
void SpatialMaterial::set_depth_deep_parallax_flip_tangent(bool p_flip) {
	deep_parallax_flip_tangent = p_flip;
	// Has to follow the store above; sent earlier, the vector would carry the previous tangent
	// sign and stay one call behind.
	_send_depth_flip();
}

// Resends the tangent sign along with the new binormal one, so neither setter undoes the other.
// Starting with both false, flipping the tangent sends (-1, 1), and flipping the binormal after
// that sends (-1, -1).
void SpatialMaterial::set_depth_deep_parallax_flip_binormal(bool p_flip) {
	deep_parallax_flip_binormal = p_flip;
	_send_depth_flip();
}

// The width is a property of the server material and not a uniform: ShaderNames has no entry for
// it, and it travels through a call of its own, addressed by this material's RID. That is why
// QV_PARAM_SETTER can't make this setter. Like the others it stores the number as given, so 0 or a
// negative width is passed on too.
void SpatialMaterial::set_line_width(float p_line_width) {
	line_width = p_line_width;
	// The singleton is used directly, so the server has to exist whenever a width is set.
	RedoruRezize::get_singleton()->material_set_line_width(get_rid(), line_width);
}

namespace {

// Columns: type, name, hint, hint text, setter, getter, index. The index is the enumeration value
// for accessors that take one, such as set_flag, and -1 for the rest. NIL rows have no accessors;
// they open a group whose name prefix stands in the hint text. Accessors are given as strings, so
// the compiler can't catch a misspelt one; each must match a name bound in _bind_methods. The
// words of an ENUM hint stand in the order of the enumeration's values: "Never" is third in the
// depth draw list because DEPTH_DRAW_DISABLED is 2. Reordering either side alone would mislabel
// the choices.
const PropertyRow property_rows[] = {
	{ Variant::NIL, "Flags", PROPERTY_HINT_NONE, "flags_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "flags_transparent", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_TRANSPARENT },
	{ Variant::BOOL, "flags_use_shadow_to_opacity", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_USE_SHADOW_TO_OPACITY },
	{ Variant::BOOL, "flags_unshaded", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_UNSHADED },
	{ Variant::BOOL, "flags_vertex_lighting", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_USE_VERTEX_LIGHTING },
	{ Variant::BOOL, "flags_no_depth_test", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_DISABLE_DEPTH_TEST },
	{ Variant::BOOL, "flags_use_point_size", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_USE_POINT_SIZE },
	{ Variant::BOOL, "flags_world_triplanar", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_TRIPLANAR_USE_WORLD },
	{ Variant::BOOL, "flags_fixed_size", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_FIXED_SIZE },
	{ Variant::BOOL, "flags_albedo_tex_force_srgb", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_ALBEDO_TEXTURE_FORCE_SRGB },
	{ Variant::BOOL, "flags_do_not_receive_shadows", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_DONT_RECEIVE_SHADOWS },
	{ Variant::BOOL, "flags_disable_ambient_light", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_DISABLE_AMBIENT_LIGHT },
	{ Variant::BOOL, "flags_ensure_correct_normals", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_ENSURE_CORRECT_NORMALS },
	{ Variant::NIL, "Vertex Color", PROPERTY_HINT_NONE, "vertex_color", nullptr, nullptr, -1 },
	{ Variant::BOOL, "vertex_color_use_as_albedo", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_ALBEDO_FROM_VERTEX_COLOR },
	{ Variant::BOOL, "vertex_color_is_srgb", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_SRGB_VERTEX_COLOR },
	{ Variant::NIL, "Parameters", PROPERTY_HINT_NONE, "params_", nullptr, nullptr, -1 },
	{ Variant::INT, "params_diffuse_mode", PROPERTY_HINT_ENUM, "Burley,Lambert,Lambert Wrap,Oren Nayar,Toon", "set_diffuse_mode", "get_diffuse_mode", -1 },
	{ Variant::INT, "params_specular_mode", PROPERTY_HINT_ENUM, "SchlickGGX,Blinn,Phong,Toon,Disabled", "set_specular_mode", "get_specular_mode", -1 },
	{ Variant::INT, "params_blend_mode", PROPERTY_HINT_ENUM, "Mix,Add,Sub,Mul", "set_blend_mode", "get_blend_mode", -1 },
	{ Variant::INT, "params_cull_mode", PROPERTY_HINT_ENUM, "Back,Front,Disabled", "set_cull_mode", "get_cull_mode", -1 },
	{ Variant::INT, "params_depth_draw_mode", PROPERTY_HINT_ENUM, "Opaque Only,Always,Never,Opaque Pre-Pass", "set_depth_draw_mode", "get_depth_draw_mode", -1 },
	{ Variant::REAL, "params_line_width", PROPERTY_HINT_RANGE, "0.1,128,0.1", "set_line_width", "get_line_width", -1 },
	{ Variant::REAL, "params_point_size", PROPERTY_HINT_RANGE, "0.1,128,0.1", "set_point_size", "get_point_size", -1 },
	{ Variant::INT, "params_billboard_mode", PROPERTY_HINT_ENUM, "Disabled,Enabled,Y-Billboard,Particle Billboard", "set_billboard_mode", "get_billboard_mode", -1 },
	{ Variant::BOOL, "params_billboard_keep_scale", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_BILLBOARD_KEEP_SCALE },
	{ Variant::BOOL, "params_grow", PROPERTY_HINT_NONE, "", "set_grow_enabled", "is_grow_enabled", -1 },
	{ Variant::REAL, "params_grow_amount", PROPERTY_HINT_RANGE, "-16,16,0.001", "set_grow", "get_grow", -1 },
	{ Variant::BOOL, "params_use_alpha_scissor", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_USE_ALPHA_SCISSOR },
	{ Variant::REAL, "params_alpha_scissor_threshold", PROPERTY_HINT_RANGE, "0,1,0.01", "set_alpha_scissor_threshold", "get_alpha_scissor_threshold", -1 },
	{ Variant::NIL, "Particles Anim", PROPERTY_HINT_NONE, "particles_anim_", nullptr, nullptr, -1 },
	{ Variant::INT, "particles_anim_h_frames", PROPERTY_HINT_RANGE, "1,128,1", "set_particles_anim_h_frames", "get_particles_anim_h_frames", -1 },
	{ Variant::INT, "particles_anim_v_frames", PROPERTY_HINT_RANGE, "1,128,1", "set_particles_anim_v_frames", "get_particles_anim_v_frames", -1 },
	{ Variant::BOOL, "particles_anim_loop", PROPERTY_HINT_NONE, "", "set_particles_anim_loop", "get_particles_anim_loop", -1 },
	{ Variant::NIL, "Albedo", PROPERTY_HINT_NONE, "albedo_", nullptr, nullptr, -1 },
	{ Variant::COLOR, "albedo_color", PROPERTY_HINT_NONE, "", "set_albedo", "get_albedo", -1 },
	{ Variant::OBJECT, "albedo_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_ALBEDO },
	{ Variant::NIL, "Metallic", PROPERTY_HINT_NONE, "metallic_", nullptr, nullptr, -1 },
	{ Variant::REAL, "metallic", PROPERTY_HINT_RANGE, "0,1,0.01", "set_metallic", "get_metallic", -1 },
	{ Variant::REAL, "metallic_specular", PROPERTY_HINT_RANGE, "0,1,0.01", "set_specular", "get_specular", -1 },
	{ Variant::OBJECT, "metallic_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_METALLIC },
	{ Variant::INT, "metallic_texture_channel", PROPERTY_HINT_ENUM, "Red,Green,Blue,Alpha,Gray", "set_metallic_texture_channel", "get_metallic_texture_channel", -1 },
	{ Variant::NIL, "Roughness", PROPERTY_HINT_NONE, "roughness_", nullptr, nullptr, -1 },
	{ Variant::REAL, "roughness", PROPERTY_HINT_RANGE, "0,1,0.01", "set_roughness", "get_roughness", -1 },
	{ Variant::OBJECT, "roughness_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_ROUGHNESS },
	{ Variant::INT, "roughness_texture_channel", PROPERTY_HINT_ENUM, "Red,Green,Blue,Alpha,Gray", "set_roughness_texture_channel", "get_roughness_texture_channel", -1 },
	{ Variant::NIL, "Emission", PROPERTY_HINT_NONE, "emission_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "emission_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_EMISSION },
	{ Variant::COLOR, "emission", PROPERTY_HINT_COLOR_NO_ALPHA, "", "set_emission", "get_emission", -1 },
	{ Variant::REAL, "emission_energy", PROPERTY_HINT_RANGE, "0,16,0.01,or_greater", "set_emission_energy", "get_emission_energy", -1 },
	{ Variant::INT, "emission_operator", PROPERTY_HINT_ENUM, "Add,Multiply", "set_emission_operator", "get_emission_operator", -1 },
	{ Variant::BOOL, "emission_on_uv2", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_EMISSION_ON_UV2 },
	{ Variant::OBJECT, "emission_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_EMISSION },
	{ Variant::NIL, "NormalMap", PROPERTY_HINT_NONE, "normal_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "normal_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_NORMAL_MAPPING },
	{ Variant::REAL, "normal_scale", PROPERTY_HINT_RANGE, "-16,16,0.01", "set_normal_scale", "get_normal_scale", -1 },
	{ Variant::OBJECT, "normal_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_NORMAL },
	{ Variant::NIL, "Rim", PROPERTY_HINT_NONE, "rim_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "rim_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_RIM },
	{ Variant::REAL, "rim", PROPERTY_HINT_RANGE, "0,1,0.01", "set_rim", "get_rim", -1 },
	{ Variant::REAL, "rim_tint", PROPERTY_HINT_RANGE, "0,1,0.01", "set_rim_tint", "get_rim_tint", -1 },
	{ Variant::OBJECT, "rim_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_RIM },
	{ Variant::NIL, "Clearcoat", PROPERTY_HINT_NONE, "clearcoat_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "clearcoat_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_CLEARCOAT },
	{ Variant::REAL, "clearcoat", PROPERTY_HINT_RANGE, "0,1,0.01", "set_clearcoat", "get_clearcoat", -1 },
	{ Variant::REAL, "clearcoat_gloss", PROPERTY_HINT_RANGE, "0,1,0.01", "set_clearcoat_gloss", "get_clearcoat_gloss", -1 },
	{ Variant::OBJECT, "clearcoat_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_CLEARCOAT },
	{ Variant::NIL, "Anisotropy", PROPERTY_HINT_NONE, "anisotropy_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "anisotropy_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_ANISOTROPY },
	{ Variant::REAL, "anisotropy", PROPERTY_HINT_RANGE, "-1,1,0.01", "set_anisotropy", "get_anisotropy", -1 },
	{ Variant::OBJECT, "anisotropy_flowmap", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_FLOWMAP },
	{ Variant::NIL, "Ambient Occlusion", PROPERTY_HINT_NONE, "ao_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "ao_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_AMBIENT_OCCLUSION },
	{ Variant::REAL, "ao_light_affect", PROPERTY_HINT_RANGE, "0,1,0.01", "set_ao_light_affect", "get_ao_light_affect", -1 },
	{ Variant::OBJECT, "ao_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_AMBIENT_OCCLUSION },
	{ Variant::BOOL, "ao_on_uv2", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_AO_ON_UV2 },
	{ Variant::INT, "ao_texture_channel", PROPERTY_HINT_ENUM, "Red,Green,Blue,Alpha,Gray", "set_ao_texture_channel", "get_ao_texture_channel", -1 },
	{ Variant::NIL, "Depth", PROPERTY_HINT_NONE, "depth_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "depth_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_DEPTH_MAPPING },
	{ Variant::REAL, "depth_scale", PROPERTY_HINT_RANGE, "-16,16,0.01", "set_depth_scale", "get_depth_scale", -1 },
	{ Variant::BOOL, "depth_deep_parallax", PROPERTY_HINT_NONE, "", "set_depth_deep_parallax", "is_depth_deep_parallax_enabled", -1 },
	{ Variant::INT, "depth_min_layers", PROPERTY_HINT_RANGE, "1,32,1", "set_depth_deep_parallax_min_layers", "get_depth_deep_parallax_min_layers", -1 },
	{ Variant::INT, "depth_max_layers", PROPERTY_HINT_RANGE, "1,32,1", "set_depth_deep_parallax_max_layers", "get_depth_deep_parallax_max_layers", -1 },
	{ Variant::BOOL, "depth_flip_tangent", PROPERTY_HINT_NONE, "", "set_depth_deep_parallax_flip_tangent", "get_depth_deep_parallax_flip_tangent", -1 },
	{ Variant::BOOL, "depth_flip_binormal", PROPERTY_HINT_NONE, "", "set_depth_deep_parallax_flip_binormal", "get_depth_deep_parallax_flip_binormal", -1 },
	{ Variant::OBJECT, "depth_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_DEPTH },
	{ Variant::NIL, "Subsurf Scatter", PROPERTY_HINT_NONE, "subsurf_scatter_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "subsurf_scatter_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_SUBSURACE_SCATTERING },
	{ Variant::REAL, "subsurf_scatter_strength", PROPERTY_HINT_RANGE, "0,1,0.01", "set_subsurface_scattering_strength", "get_subsurface_scattering_strength", -1 },
	{ Variant::OBJECT, "subsurf_scatter_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_SUBSURFACE_SCATTERING },
	{ Variant::NIL, "Transmission", PROPERTY_HINT_NONE, "transmission_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "transmission_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_TRANSMISSION },
	{ Variant::COLOR, "transmission", PROPERTY_HINT_COLOR_NO_ALPHA, "", "set_transmission", "get_transmission", -1 },
	{ Variant::OBJECT, "transmission_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_TRANSMISSION },
	{ Variant::NIL, "Refraction", PROPERTY_HINT_NONE, "refraction_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "refraction_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_REFRACTION },
	{ Variant::REAL, "refraction_scale", PROPERTY_HINT_RANGE, "-1,1,0.01", "set_refraction", "get_refraction", -1 },
	{ Variant::OBJECT, "refraction_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_REFRACTION },
	{ Variant::INT, "refraction_texture_channel", PROPERTY_HINT_ENUM, "Red,Green,Blue,Alpha,Gray", "set_refraction_texture_channel", "get_refraction_texture_channel", -1 },
	{ Variant::NIL, "Detail", PROPERTY_HINT_NONE, "detail_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "detail_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", SpatialMaterial::FEATURE_DETAIL },
	{ Variant::OBJECT, "detail_mask", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_DETAIL_MASK },
	{ Variant::INT, "detail_blend_mode", PROPERTY_HINT_ENUM, "Mix,Add,Sub,Mul", "set_detail_blend_mode", "get_detail_blend_mode", -1 },
	{ Variant::INT, "detail_uv_layer", PROPERTY_HINT_ENUM, "UV1,UV2", "set_detail_uv", "get_detail_uv", -1 },
	{ Variant::OBJECT, "detail_albedo", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_DETAIL_ALBEDO },
	{ Variant::OBJECT, "detail_normal", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", SpatialMaterial::TEXTURE_DETAIL_NORMAL },
	{ Variant::NIL, "UV1", PROPERTY_HINT_NONE, "uv1_", nullptr, nullptr, -1 },
	{ Variant::VECTOR3, "uv1_scale", PROPERTY_HINT_NONE, "", "set_uv1_scale", "get_uv1_scale", -1 },
	{ Variant::VECTOR3, "uv1_offset", PROPERTY_HINT_NONE, "", "set_uv1_offset", "get_uv1_offset", -1 },
	{ Variant::BOOL, "uv1_triplanar", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_UV1_USE_TRIPLANAR },
	{ Variant::REAL, "uv1_triplanar_sharpness", PROPERTY_HINT_EXP_EASING, "", "set_uv1_triplanar_blend_sharpness", "get_uv1_triplanar_blend_sharpness", -1 },
	{ Variant::NIL, "UV2", PROPERTY_HINT_NONE, "uv2_", nullptr, nullptr, -1 },
	{ Variant::VECTOR3, "uv2_scale", PROPERTY_HINT_NONE, "", "set_uv2_scale", "get_uv2_scale", -1 },
	{ Variant::VECTOR3, "uv2_offset", PROPERTY_HINT_NONE, "", "set_uv2_offset", "get_uv2_offset", -1 },
	{ Variant::BOOL, "uv2_triplanar", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", SpatialMaterial::FLAG_UV2_USE_TRIPLANAR },
	{ Variant::REAL, "uv2_triplanar_sharpness", PROPERTY_HINT_EXP_EASING, "", "set_uv2_triplanar_blend_sharpness", "get_uv2_triplanar_blend_sharpness", -1 },
	{ Variant::NIL, "Proximity Fade", PROPERTY_HINT_NONE, "proximity_fade_", nullptr, nullptr, -1 },
	{ Variant::BOOL, "proximity_fade_enable", PROPERTY_HINT_NONE, "", "set_proximity_fade", "is_proximity_fade_enabled", -1 },
	{ Variant::REAL, "proximity_fade_distance", PROPERTY_HINT_RANGE, "0,4096,0.01", "set_proximity_fade_distance", "get_proximity_fade_distance", -1 },
	{ Variant::NIL, "Distance Fade", PROPERTY_HINT_NONE, "distance_fade_", nullptr, nullptr, -1 },
	{ Variant::INT, "distance_fade_mode", PROPERTY_HINT_ENUM, "Disabled,PixelAlpha,PixelDither,ObjectDither", "set_distance_fade", "get_distance_fade", -1 },
	{ Variant::REAL, "distance_fade_min_distance", PROPERTY_HINT_RANGE, "0,4096,0.01", "set_distance_fade_min_distance", "get_distance_fade_min_distance", -1 },
	{ Variant::REAL, "distance_fade_max_distance", PROPERTY_HINT_RANGE, "0,4096,0.01", "set_distance_fade_max_distance", "get_distance_fade_max_distance", -1 },
};

// Name and value come from the same token, so a row can't pair one constant's name with another's
// value: QV_CONSTANT(BLEND_MODE_MUL) gives { "BLEND_MODE_MUL", 3 }. Where a row stands has no
// effect on its number. FLAG_TRIPLANAR_USE_WORLD is still 10 although it is listed after
// FLAG_USE_ALPHA_SCISSOR, which is 13. A new enumerator isn't picked up by itself; it needs its
// own row. One placed before a _MAX entry also raises that published count, now 16 for textures,
// 12 for features and 19 for flags.
#define QV_CONSTANT(m_name) \
	{ #m_name, SpatialMaterial::m_name }

// Enumeration by enumeration; the flags keep the order stored class
// listings have (the world-triplanar flag after the alpha scissor).
const ConstantRow constant_rows[] = {
	QV_CONSTANT(TEXTURE_ALBEDO),
	QV_CONSTANT(TEXTURE_METALLIC),
	QV_CONSTANT(TEXTURE_ROUGHNESS),
	QV_CONSTANT(TEXTURE_EMISSION),
	QV_CONSTANT(TEXTURE_NORMAL),
	QV_CONSTANT(TEXTURE_RIM),
	QV_CONSTANT(TEXTURE_CLEARCOAT),
	QV_CONSTANT(TEXTURE_FLOWMAP),
	QV_CONSTANT(TEXTURE_AMBIENT_OCCLUSION),
	QV_CONSTANT(TEXTURE_DEPTH),
	QV_CONSTANT(TEXTURE_SUBSURFACE_SCATTERING),
	QV_CONSTANT(TEXTURE_TRANSMISSION),
	QV_CONSTANT(TEXTURE_REFRACTION),
	QV_CONSTANT(TEXTURE_DETAIL_MASK),
	QV_CONSTANT(TEXTURE_DETAIL_ALBEDO),
	QV_CONSTANT(TEXTURE_DETAIL_NORMAL),
	QV_CONSTANT(TEXTURE_MAX),
	QV_CONSTANT(DETAIL_UV_1),
	QV_CONSTANT(DETAIL_UV_2),
	QV_CONSTANT(FEATURE_TRANSPARENT),
	QV_CONSTANT(FEATURE_EMISSION),
	QV_CONSTANT(FEATURE_NORMAL_MAPPING),
	QV_CONSTANT(FEATURE_RIM),
	QV_CONSTANT(FEATURE_CLEARCOAT),
	QV_CONSTANT(FEATURE_ANISOTROPY),
	QV_CONSTANT(FEATURE_AMBIENT_OCCLUSION),
	QV_CONSTANT(FEATURE_DEPTH_MAPPING),
	QV_CONSTANT(FEATURE_SUBSURACE_SCATTERING),
	QV_CONSTANT(FEATURE_TRANSMISSION),
	QV_CONSTANT(FEATURE_REFRACTION),
	QV_CONSTANT(FEATURE_DETAIL),
	QV_CONSTANT(FEATURE_MAX),
	QV_CONSTANT(BLEND_MODE_MIX),
	QV_CONSTANT(BLEND_MODE_ADD),
	QV_CONSTANT(BLEND_MODE_SUB),
	QV_CONSTANT(BLEND_MODE_MUL),
	QV_CONSTANT(DEPTH_DRAW_OPAQUE_ONLY),
	QV_CONSTANT(DEPTH_DRAW_ALWAYS),
	QV_CONSTANT(DEPTH_DRAW_DISABLED),
	QV_CONSTANT(DEPTH_DRAW_ALPHA_OPAQUE_PREPASS),
	QV_CONSTANT(CULL_BACK),
	QV_CONSTANT(CULL_FRONT),
	QV_CONSTANT(CULL_DISABLED),
	QV_CONSTANT(FLAG_UNSHADED),
	QV_CONSTANT(FLAG_USE_VERTEX_LIGHTING),
	QV_CONSTANT(FLAG_DISABLE_DEPTH_TEST),
	QV_CONSTANT(FLAG_ALBEDO_FROM_VERTEX_COLOR),
	QV_CONSTANT(FLAG_SRGB_VERTEX_COLOR),
	QV_CONSTANT(FLAG_USE_POINT_SIZE),
	QV_CONSTANT(FLAG_FIXED_SIZE),
	QV_CONSTANT(FLAG_BILLBOARD_KEEP_SCALE),
	QV_CONSTANT(FLAG_UV1_USE_TRIPLANAR),
	QV_CONSTANT(FLAG_UV2_USE_TRIPLANAR),
	QV_CONSTANT(FLAG_AO_ON_UV2),
	QV_CONSTANT(FLAG_EMISSION_ON_UV2),
	QV_CONSTANT(FLAG_USE_ALPHA_SCISSOR),
	QV_CONSTANT(FLAG_TRIPLANAR_USE_WORLD),
	QV_CONSTANT(FLAG_ALBEDO_TEXTURE_FORCE_SRGB),
	QV_CONSTANT(FLAG_DONT_RECEIVE_SHADOWS),
	QV_CONSTANT(FLAG_DISABLE_AMBIENT_LIGHT),
	QV_CONSTANT(FLAG_ENSURE_CORRECT_NORMALS),
	QV_CONSTANT(FLAG_USE_SHADOW_TO_OPACITY),
	QV_CONSTANT(FLAG_MAX),
	QV_CONSTANT(DIFFUSE_BURLEY),
	QV_CONSTANT(DIFFUSE_LAMBERT),
	QV_CONSTANT(DIFFUSE_LAMBERT_WRAP),
	QV_CONSTANT(DIFFUSE_OREN_NAYAR),
	QV_CONSTANT(DIFFUSE_TOON),
	QV_CONSTANT(SPECULAR_SCHLICK_GGX),
	QV_CONSTANT(SPECULAR_BLINN),
	QV_CONSTANT(SPECULAR_PHONG),
	QV_CONSTANT(SPECULAR_TOON),
	QV_CONSTANT(SPECULAR_DISABLED),
	QV_CONSTANT(BILLBOARD_DISABLED),
	QV_CONSTANT(BILLBOARD_ENABLED),
	QV_CONSTANT(BILLBOARD_FIXED_Y),
	QV_CONSTANT(BILLBOARD_PARTICLES),
	QV_CONSTANT(TEXTURE_CHANNEL_RED),
	QV_CONSTANT(TEXTURE_CHANNEL_GREEN),
	QV_CONSTANT(TEXTURE_CHANNEL_BLUE),
	QV_CONSTANT(TEXTURE_CHANNEL_ALPHA),
	QV_CONSTANT(TEXTURE_CHANNEL_GRAYSCALE),
	QV_CONSTANT(EMISSION_OP_ADD),
	QV_CONSTANT(EMISSION_OP_MULTIPLY),
	QV_CONSTANT(DISTANCE_FADE_DISABLED),
	QV_CONSTANT(DISTANCE_FADE_PIXEL_ALPHA),
	QV_CONSTANT(DISTANCE_FADE_PIXEL_DITHER),
	QV_CONSTANT(DISTANCE_FADE_OBJECT_DITHER),
};

#undef QV_CONSTANT

} // namespace

// Setter then getter, under the member function's name.
#define QV_BIND_PAIR(m_setter, m_getter)                               \
	ClassDB::bind_method(#m_setter, &SpatialMaterial::m_setter);       \
	ClassDB::bind_method(#m_getter, &SpatialMaterial::m_getter)
// Pastes the prefixes first and then hands the finished names on, so QV_BIND_GET_SET(grow)
// registers "set_grow" and "get_grow". It fits only where both functions follow that pattern; a
// getter that starts with is_ needs QV_BIND_PAIR with both names written out. Each use expands to
// two statements, the second closed by the semicolon at the place of use, so it can't serve as the
// body of an if without braces.
#define QV_BIND_GET_SET(m_name) QV_BIND_PAIR(set_##m_name, get_##m_name)

// Registers class-wide information and touches no material. The methods come first and the tables
// last, so the accessor names used by the property rows are already registered when the rows are
// handed over. Only settings are bound: the key, the shader cache, flush_changes and the 2D
// materials stay out of reach of scripts.
void SpatialMaterial::_bind_methods() {
	// The names bound here are those of the member functions, which often differ from the property
	// names in the table. This pair serves albedo_color, for instance. Renaming a C++ setter
	// therefore means changing its string in property_rows too, while the property name that files
	// store can stay.
	QV_BIND_GET_SET(albedo);
	// Shown to users as metallic_specular, inside the Metallic group.
	QV_BIND_GET_SET(specular);
	QV_BIND_GET_SET(metallic);
	QV_BIND_GET_SET(roughness);
	QV_BIND_GET_SET(emission);
	QV_BIND_GET_SET(emission_energy);
	QV_BIND_GET_SET(normal_scale);
	QV_BIND_GET_SET(rim);
	QV_BIND_GET_SET(rim_tint);
	QV_BIND_GET_SET(clearcoat);
	QV_BIND_GET_SET(clearcoat_gloss);
	QV_BIND_GET_SET(anisotropy);
	QV_BIND_GET_SET(depth_scale);
	// The property is subsurf_scatter_strength; the method keeps the long form.
	QV_BIND_GET_SET(subsurface_scattering_strength);
	QV_BIND_GET_SET(transmission);
	// Appears as refraction_scale. The switch refraction_enabled is a separate property that goes
	// through set_feature.
	QV_BIND_GET_SET(refraction);
	// Bound like the uniforms around it, though its setter reaches the server by a different call.
	QV_BIND_GET_SET(line_width);
	QV_BIND_GET_SET(point_size);
	// From here to specular_mode the pairs belong to settings with a field in the MaterialKey.
	// QV_PARAM_SETTER makes none of their setters, since a change has to queue the material
	// instead of sending a uniform. The property for this first one is detail_uv_layer.
	QV_BIND_GET_SET(detail_uv);
	QV_BIND_GET_SET(blend_mode);
	// The third choice, DEPTH_DRAW_DISABLED, is labelled "Never" in the property hint, and the
	// fourth, DEPTH_DRAW_ALPHA_OPAQUE_PREPASS, "Opaque Pre-Pass".
	QV_BIND_GET_SET(depth_draw_mode);
	QV_BIND_GET_SET(cull_mode);
	QV_BIND_GET_SET(diffuse_mode);
	QV_BIND_GET_SET(specular_mode);
	// One pair serves 19 properties, one for each Flags value. The row's index becomes the first
	// argument, so writing true to flags_unshaded amounts to set_flag(FLAG_UNSHADED, true). The
	// properties are spread over several groups: ao_on_uv2 and uv1_triplanar are flags as well,
	// whatever their prefix.
	QV_BIND_GET_SET(flag);
	// Serves 12 properties in the same indexed way, one for each Feature. One of them is
	// flags_transparent: it sits in the Flags group but is FEATURE_TRANSPARENT, so it has to go
	// through this pair. With set_flag the same number, 0, would mean FLAG_UNSHADED.
	QV_BIND_GET_SET(feature);
	// Serves the 16 texture properties, indexed by TextureParam. The anisotropy_flowmap property
	// is the slot TEXTURE_FLOWMAP. Two of the slots, metallic and roughness, also have a key bit
	// each (55 and 56), so whether they are filled changes the shader and not just a uniform.
	QV_BIND_GET_SET(texture);
	// Uses the same BlendMode enumeration as blend_mode but has key bits of its own, 38-39 against
	// 13-14, so the two are chosen independently.
	QV_BIND_GET_SET(detail_blend_mode);
	QV_BIND_GET_SET(uv1_scale);
	QV_BIND_GET_SET(uv1_offset);
	// This value goes by three names: the method says uv1_triplanar_blend_sharpness, the property
	// and the field uv1_triplanar_sharpness, and the uniform uv1_blend_sharpness. The uv2 pair
	// below follows the same scheme. A search for one name won't find every place.
	QV_BIND_GET_SET(uv1_triplanar_blend_sharpness);
	QV_BIND_GET_SET(uv2_scale);
	QV_BIND_GET_SET(uv2_offset);
	QV_BIND_GET_SET(uv2_triplanar_blend_sharpness);
	// The property is params_billboard_mode. Its four modes, 0 to 3, exactly fill key bits 48-49,
	// so a fifth mode would not fit the field as it is laid out.
	QV_BIND_GET_SET(billboard_mode);
	// The frame counts and the loop switch are plain uniforms, so changing them never leads to
	// another shader. The hint starts at 1, but a script that passes 0 has 0 stored and sent.
	QV_BIND_GET_SET(particles_anim_h_frames);
	QV_BIND_GET_SET(particles_anim_v_frames);
	QV_BIND_GET_SET(particles_anim_loop);
	// Written as a pair because the getter is called is_depth_deep_parallax_enabled. Unlike the
	// layer counts and flips that follow, this switch is part of the key, at bit 47.
	QV_BIND_PAIR(set_depth_deep_parallax, is_depth_deep_parallax_enabled);
	// Exposed as depth_min_layers, which is also the uniform's name; only the methods and the
	// field carry the deep_parallax part. The minimum and maximum are stored independently, and
	// neither setter looks at the other.
	QV_BIND_GET_SET(depth_deep_parallax_min_layers);
	QV_BIND_GET_SET(depth_deep_parallax_max_layers);
	// Scripts see two separate switches here, although the shader gets them as the single vector
	// built by _send_depth_flip.
	QV_BIND_GET_SET(depth_deep_parallax_flip_tangent);
	QV_BIND_GET_SET(depth_deep_parallax_flip_binormal);
	// This is the amount, the property params_grow_amount. The property called params_grow is the
	// on/off switch, bound further down as set_grow_enabled. Mixing up the two strings in the
	// table would tie a bool property to a float setter.
	QV_BIND_GET_SET(grow);
	// Add or Multiply is chosen through key bit 54, so switching it selects another shader,
	// whereas emission and emission_energy only change uniforms.
	QV_BIND_GET_SET(emission_operator);
	QV_BIND_GET_SET(ao_light_affect);
	QV_BIND_GET_SET(alpha_scissor_threshold);
	// Behind the property params_grow. The switch has key bit 50, while the distance itself is a
	// uniform and can change without a new key.
	QV_BIND_PAIR(set_grow_enabled, is_grow_enabled);
	// The four channel choices have no field in the key: they reach the shader as uniforms, so
	// materials that differ only in channel share one shader. The label "Gray" in their hints is
	// TEXTURE_CHANNEL_GRAYSCALE, value 4.
	QV_BIND_GET_SET(metallic_texture_channel);
	QV_BIND_GET_SET(roughness_texture_channel);
	QV_BIND_GET_SET(ao_texture_channel);
	QV_BIND_GET_SET(refraction_texture_channel);
	// The property is proximity_fade_enable, without the final d that the other switches have;
	// stored files use that spelling.
	QV_BIND_PAIR(set_proximity_fade, is_proximity_fade_enabled);
	QV_BIND_GET_SET(proximity_fade_distance);
	// Exposed as distance_fade_mode. It holds one of four modes, not an on/off state, and takes
	// key bits 52-53; the two distances below are uniforms.
	QV_BIND_GET_SET(distance_fade);
	// Sent as distance_fade_max, and its partner as distance_fade_min. Each setter stores its own
	// number without comparing it to the other, so any order of assignment works while a file is
	// loading, and a minimum above the maximum is kept as given.
	QV_BIND_GET_SET(distance_fade_max_distance);
	QV_BIND_GET_SET(distance_fade_min_distance);

	// The row count is worked out from the array itself, so adding or removing a row needs no
	// change here. That works only while property_rows is a true array in scope; with a pointer
	// the division would give a wrong count.
	bind_property_rows(get_class_cstr_static(), property_rows, sizeof(property_rows) / sizeof(property_rows[0]));
	// The constants are attached to the class name as a flat list of names and integers. No row
	// says which enumeration it came from, so names have to be unique across the whole class,
	// which prefixes such as BLEND_MODE_ and EMISSION_OP_ ensure.
	bind_constant_rows(get_class_cstr_static(), constant_rows, sizeof(constant_rows) / sizeof(constant_rows[0]));
}

#undef QV_BIND_GET_SET
#undef QV_BIND_PAIR
