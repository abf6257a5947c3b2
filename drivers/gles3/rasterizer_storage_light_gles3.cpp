// Lights and reflection probes of the GLES3 storage: plain settings the
// scene server culls and pairs with and the 3D renderer shades with. A
// setting that changes what an instance covers, or how it casts shadows,
// tells the instances built on the resource; on lights it also grows the
// version the shadow atlas compares.

#include "drivers/gles3/rasterizer_storage_gles3.h"

namespace {

// Which light parameters move the light's bounds or shadows, by index.
const bool light_param_bumps_version[RedoruRezize::LIGHT_PARAM_MAX] = {
	false, // energy
	false, // indirect energy
	false, // specular
	true, // range
	false, // attenuation
	true, // spot angle
	false, // spot attenuation
	false, // contact shadow size
	true, // shadow max distance
	true, // split 1 offset
	true, // split 2 offset
	true, // split 3 offset
	true, // normal bias
	true, // bias
	false, // bias split scale
};

// What a new light starts with, by parameter index (attenuation factors 1:
// the plain inverse-square falloff and a hard spot edge).
const float light_param_defaults[RedoruRezize::LIGHT_PARAM_MAX] = {
	1.0f, // energy
	1.0f, // indirect energy
	0.5f, // specular
	1.0f, // range
	1.0f, // attenuation
	45.0f, // spot angle
	1.0f, // spot attenuation
	45.0f, // contact shadow size
	0.0f, // shadow max distance
	0.1f, // split 1 offset
	0.3f, // split 2 offset
	0.6f, // split 3 offset
	0.1f, // normal bias
	0.15f, // bias
	0.1f, // bias split scale
};

} // namespace

// ---- lights ----

RID RasterizerStorageGLES3::light_create(RedoruRezize::LightType p_type) {
	Light *light = light_owner.create();
	light->type = p_type;
	for (int i = 0; i < RedoruRezize::LIGHT_PARAM_MAX; i++) {
		light->param[i] = light_param_defaults[i];
	}
	return light_owner.make_rid(light);
}

// A plain setting: stored, nobody told.
#define QV_GLES3_LIGHT_STORE(m_name, m_type, m_field)    \
	void RasterizerStorageGLES3::m_name(RID p_light, m_type p_value) { \
		Light *light = light_owner.get_or_null(p_light);  \
		ERR_FAIL_COND(!light);                            \
		light->m_field = p_value;                         \
	}
// A setting that moves bounds or shadows: the version grows (also for the
// same value) and the instances hear of it.
#define QV_GLES3_LIGHT_NOTIFY(m_name, m_type, m_field)   \
	void RasterizerStorageGLES3::m_name(RID p_light, m_type p_value) { \
		Light *light = light_owner.get_or_null(p_light);  \
		ERR_FAIL_COND(!light);                            \
		light->version++;                                 \
		light->m_field = p_value;                         \
		light->notify_instances_changed(true, false);     \
	}

QV_GLES3_LIGHT_STORE(light_set_color, const Color &, color)
QV_GLES3_LIGHT_STORE(light_set_shadow_color, const Color &, shadow_color)
QV_GLES3_LIGHT_STORE(light_set_projector, RID, projector)
QV_GLES3_LIGHT_STORE(light_set_negative, bool, negative)
QV_GLES3_LIGHT_STORE(light_directional_set_shadow_depth_range_mode, RedoruRezize::LightDirectionalShadowDepthRangeMode, directional_range_mode)
QV_GLES3_LIGHT_NOTIFY(light_set_shadow, bool, shadow)
QV_GLES3_LIGHT_NOTIFY(light_set_cull_mask, uint32_t, cull_mask)
QV_GLES3_LIGHT_NOTIFY(light_set_reverse_cull_face_mode, bool, reverse_cull)
QV_GLES3_LIGHT_NOTIFY(light_set_bake_mode, RedoruRezize::LightBakeMode, bake_mode)
QV_GLES3_LIGHT_NOTIFY(light_omni_set_shadow_mode, RedoruRezize::LightOmniShadowMode, omni_shadow_mode)
QV_GLES3_LIGHT_NOTIFY(light_omni_set_shadow_detail, RedoruRezize::LightOmniShadowDetail, omni_shadow_detail)
QV_GLES3_LIGHT_NOTIFY(light_directional_set_shadow_mode, RedoruRezize::LightDirectionalShadowMode, directional_shadow_mode)
QV_GLES3_LIGHT_NOTIFY(light_directional_set_blend_splits, bool, directional_blend_splits)

#undef QV_GLES3_LIGHT_STORE
#undef QV_GLES3_LIGHT_NOTIFY

void RasterizerStorageGLES3::light_set_param(RID p_light, RedoruRezize::LightParam p_param, float p_value) {
	Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND(!light);
	ERR_FAIL_UNSIGNED_INDEX(uint32_t(p_param), uint32_t(RedoruRezize::LIGHT_PARAM_MAX));
	if (light_param_bumps_version[p_param]) {
		light->version++;
		light->notify_instances_changed(true, false);
	}
	light->param[p_param] = p_value;
}

void RasterizerStorageGLES3::light_set_use_gi(RID p_light, bool p_enabled) {
	WARN_DEPRECATED_MSG("'RedoruRezize.light_set_use_gi' is deprecated and will be removed in a future version. Use 'RedoruRezize.light_set_bake_mode' instead.");
	light_set_bake_mode(p_light, p_enabled ? RedoruRezize::LIGHT_BAKE_INDIRECT : RedoruRezize::LIGHT_BAKE_DISABLED);
}

// The guards' texts name the value each getter gives back; some of them
// name an enumerator of another type than the one returned (a float 0, a
// false), as the server's callers expect to read.
RedoruRezize::LightType RasterizerStorageGLES3::light_get_type(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_DIRECTIONAL);
	return light->type;
}

float RasterizerStorageGLES3::light_get_param(RID p_light, RedoruRezize::LightParam p_param) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_DIRECTIONAL);
	// Out-of-range indices read nothing rather than past the array.
	if (uint32_t(p_param) >= uint32_t(RedoruRezize::LIGHT_PARAM_MAX)) {
		return 0;
	}
	return light->param[p_param];
}

bool RasterizerStorageGLES3::light_has_shadow(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_DIRECTIONAL);
	return light->shadow;
}

Color RasterizerStorageGLES3::light_get_color(RID p_light) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, Color());
	return light->color;
}

RedoruRezize::LightBakeMode RasterizerStorageGLES3::light_get_bake_mode(RID p_light) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LightBakeMode::LIGHT_BAKE_DISABLED);
	return light->bake_mode;
}

bool RasterizerStorageGLES3::light_get_use_gi(RID p_light) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LightBakeMode::LIGHT_BAKE_DISABLED);
	return light->bake_mode != RedoruRezize::LIGHT_BAKE_DISABLED;
}

uint64_t RasterizerStorageGLES3::light_get_version(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, 0);
	return light->version;
}

RedoruRezize::LightOmniShadowMode RasterizerStorageGLES3::light_omni_get_shadow_mode(RID p_light) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_OMNI_SHADOW_CUBE);
	return light->omni_shadow_mode;
}

RedoruRezize::LightDirectionalShadowMode RasterizerStorageGLES3::light_directional_get_shadow_mode(RID p_light) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	return light->directional_shadow_mode;
}

bool RasterizerStorageGLES3::light_directional_get_blend_splits(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, false);
	return light->directional_blend_splits;
}

RedoruRezize::LightDirectionalShadowDepthRangeMode RasterizerStorageGLES3::light_directional_get_shadow_depth_range_mode(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE);
	return light->directional_range_mode;
}

AABB RasterizerStorageGLES3::light_get_aabb(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, AABB());
	switch (light->type) {
		case RedoruRezize::LIGHT_OMNI: {
			const float r = light->param[RedoruRezize::LIGHT_PARAM_RANGE];
			return AABB(-Vector3(r, r, r), Vector3(r, r, r) * 2);
		}
		case RedoruRezize::LIGHT_SPOT: {
			// The cone looks down -Z.
			const float len = light->param[RedoruRezize::LIGHT_PARAM_RANGE];
			const float s = Math::tan(Math::deg2rad(light->param[RedoruRezize::LIGHT_PARAM_SPOT_ANGLE])) * len;
			return AABB(Vector3(-s, -s, -len), Vector3(s * 2, s * 2, len));
		}
		case RedoruRezize::LIGHT_DIRECTIONAL:
			return AABB();
	}
	ERR_FAIL_V(AABB());
}

// ---- reflection probes ----

RID RasterizerStorageGLES3::reflection_probe_create() {
	return reflection_probe_owner.make_rid(reflection_probe_owner.create());
}

#define QV_GLES3_PROBE_SET(m_name, m_type, m_field, m_notify)                 \
	void RasterizerStorageGLES3::m_name(RID p_probe, m_type p_value) {        \
		ReflectionProbe *reflection_probe = reflection_probe_owner.get_or_null(p_probe); \
		ERR_FAIL_COND(!reflection_probe);                                     \
		reflection_probe->m_field = p_value;                                  \
		if (m_notify) {                                                       \
			reflection_probe->notify_instances_changed(true, false);          \
		}                                                                     \
	}
#define QV_GLES3_PROBE_GET(m_name, m_type, m_field, m_fail)                   \
	m_type RasterizerStorageGLES3::m_name(RID p_probe) const {                \
		const ReflectionProbe *reflection_probe = reflection_probe_owner.get_or_null(p_probe); \
		ERR_FAIL_COND_V(!reflection_probe, m_fail);                           \
		return reflection_probe->m_field;                                     \
	}

QV_GLES3_PROBE_SET(reflection_probe_set_intensity, float, intensity, false)
QV_GLES3_PROBE_SET(reflection_probe_set_interior_ambient, const Color &, interior_ambient, false)
QV_GLES3_PROBE_SET(reflection_probe_set_interior_ambient_energy, float, interior_ambient_energy, false)
QV_GLES3_PROBE_SET(reflection_probe_set_interior_ambient_probe_contribution, float, interior_ambient_probe_contribution, false)
QV_GLES3_PROBE_SET(reflection_probe_set_enable_box_projection, bool, box_projection, false)
QV_GLES3_PROBE_SET(reflection_probe_set_update_mode, RedoruRezize::ReflectionProbeUpdateMode, update_mode, true)
QV_GLES3_PROBE_SET(reflection_probe_set_max_distance, float, max_distance, true)
QV_GLES3_PROBE_SET(reflection_probe_set_extents, const Vector3 &, extents, true)
QV_GLES3_PROBE_SET(reflection_probe_set_origin_offset, const Vector3 &, origin_offset, true)
QV_GLES3_PROBE_SET(reflection_probe_set_as_interior, bool, interior, true)
QV_GLES3_PROBE_SET(reflection_probe_set_enable_shadows, bool, enable_shadows, true)
QV_GLES3_PROBE_SET(reflection_probe_set_cull_mask, uint32_t, cull_mask, true)
QV_GLES3_PROBE_GET(reflection_probe_get_update_mode, RedoruRezize::ReflectionProbeUpdateMode, update_mode, RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS)
QV_GLES3_PROBE_GET(reflection_probe_get_extents, Vector3, extents, Vector3())
QV_GLES3_PROBE_GET(reflection_probe_get_origin_offset, Vector3, origin_offset, Vector3())
QV_GLES3_PROBE_GET(reflection_probe_get_origin_max_distance, float, max_distance, 0)
QV_GLES3_PROBE_GET(reflection_probe_get_cull_mask, uint32_t, cull_mask, 0)
QV_GLES3_PROBE_GET(reflection_probe_renders_shadows, bool, enable_shadows, false)

#undef QV_GLES3_PROBE_SET
#undef QV_GLES3_PROBE_GET

AABB RasterizerStorageGLES3::reflection_probe_get_aabb(RID p_probe) const {
	const ReflectionProbe *reflection_probe = reflection_probe_owner.get_or_null(p_probe);
	ERR_FAIL_COND_V(!reflection_probe, AABB());
	return AABB(-reflection_probe->extents, reflection_probe->extents * 2);
}

// ---- lifetime ----

bool RasterizerStorageGLES3::_free_light_objects(RID p_rid) {
	if (Light *light = light_owner.get_or_null(p_rid)) {
		light->notify_instances_removed();
		light_owner.free(p_rid);
		return true;
	}
	if (ReflectionProbe *reflection_probe = reflection_probe_owner.get_or_null(p_rid)) {
		reflection_probe->notify_instances_removed();
		reflection_probe_owner.free(p_rid);
		return true;
	}
	return false;
}
