// Lights, reflection probes and lightmap captures: parameter records the
// 3D renderer reads; changes to what they reach tell their instances.

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include <cmath>
#include <cstring>

namespace {
// Changing these moves a light's reach or its shadow: the version goes up.
bool gles2_light_param_versioned(RedoruRezize::LightParam p_param) {
	// Parameters without a case, such as energy or specular, are stored by light_set_param without
	// a new version or a notice. A parameter added to the enum is treated that way too until it
	// gets a case here.
	switch (p_param) {
		case RedoruRezize::LIGHT_PARAM_RANGE:
		case RedoruRezize::LIGHT_PARAM_SPOT_ANGLE:
		case RedoruRezize::LIGHT_PARAM_SHADOW_MAX_DISTANCE:
		case RedoruRezize::LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET:
		case RedoruRezize::LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET:
		case RedoruRezize::LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET:
		case RedoruRezize::LIGHT_PARAM_SHADOW_NORMAL_BIAS:
		case RedoruRezize::LIGHT_PARAM_SHADOW_BIAS:
			return true;
		default:
			return false;
	}
}

// What a new light starts with; attenuation, spot attenuation and bias
// take the values the server's nodes start with.
const float GLES2_LIGHT_PARAM_DEFAULTS[RedoruRezize::LIGHT_PARAM_MAX] = {
	1.0f, // energy
	1.0f, // indirect energy
	0.5f, // specular
	1.0f, // range
	1.0f, // attenuation
	45.0f, // spot angle
	1.0f, // spot attenuation
	45.0f, // contact shadow size
	0.0f, // shadow max distance
	0.1f, // split 1
	0.3f, // split 2
	0.6f, // split 3
	0.1f, // normal bias
	0.02f, // bias
	0.1f, // bias split scale
};
} // namespace

// ---- lights ----

RID RasterizerStorageGLES2::light_create(RedoruRezize::LightType p_type) {
	Light *light = light_owner.create();
	light->type = p_type;
	// The table is copied as a block and later indexed by LightParam, so its entries must stay in
	// the order of the enum. An entry put in the wrong place would shift the defaults of those
	// after it.
	memcpy(light->param, GLES2_LIGHT_PARAM_DEFAULTS, sizeof(light->param));
	// The handle is made last, when the type and parameters are already filled in.
	return light_owner.make_rid(light);
}

// Setters: "store" keeps the value; "version" also raises the version and
// tells the instances.
#define QV_GLES2_LIGHT_STORE(m_name, m_type, m_field)                     \
	void RasterizerStorageGLES2::m_name(RID p_light, m_type p_value) {  \
		Light *light = light_owner.get_or_null(p_light);                \
		ERR_FAIL_COND(!light);                                          \
		light->m_field = p_value;                                       \
	}
// The value is stored before the notice goes out, so an instance that reads the light in response
// finds the new one. The version goes up on each call, even when the value is the same as before;
// it counts calls, not differences.
#define QV_GLES2_LIGHT_VERSION(m_name, m_type, m_field)                   \
	void RasterizerStorageGLES2::m_name(RID p_light, m_type p_value) {  \
		Light *light = light_owner.get_or_null(p_light);                \
		ERR_FAIL_COND(!light);                                          \
		light->m_field = p_value;                                       \
		light->version++;                                               \
		light->instance_change_notify(true, false);                     \
	}
// The choice of macro decides who notices a change. After one of the "store" setters
// light_get_version returns the same number as before, so code that compares versions sees no
// change; the "version" setters below also reach the instances.
QV_GLES2_LIGHT_STORE(light_set_color, const Color &, color)
QV_GLES2_LIGHT_STORE(light_set_shadow_color, const Color &, shadow_color)
QV_GLES2_LIGHT_STORE(light_set_projector, RID, projector)
QV_GLES2_LIGHT_STORE(light_set_negative, bool, negative)
QV_GLES2_LIGHT_STORE(light_directional_set_shadow_depth_range_mode, RedoruRezize::LightDirectionalShadowDepthRangeMode, directional_range_mode)
QV_GLES2_LIGHT_VERSION(light_set_shadow, bool, shadow)
QV_GLES2_LIGHT_VERSION(light_set_cull_mask, uint32_t, cull_mask)
QV_GLES2_LIGHT_VERSION(light_set_reverse_cull_face_mode, bool, reverse_cull)
QV_GLES2_LIGHT_VERSION(light_set_bake_mode, RedoruRezize::LightBakeMode, bake_mode)
QV_GLES2_LIGHT_VERSION(light_omni_set_shadow_mode, RedoruRezize::LightOmniShadowMode, omni_shadow_mode)
QV_GLES2_LIGHT_VERSION(light_omni_set_shadow_detail, RedoruRezize::LightOmniShadowDetail, omni_shadow_detail)
QV_GLES2_LIGHT_VERSION(light_directional_set_shadow_mode, RedoruRezize::LightDirectionalShadowMode, directional_shadow_mode)
QV_GLES2_LIGHT_VERSION(light_directional_set_blend_splits, bool, directional_blend_splits)
#undef QV_GLES2_LIGHT_STORE
#undef QV_GLES2_LIGHT_VERSION

void RasterizerStorageGLES2::light_set_param(RID p_light, RedoruRezize::LightParam p_param, float p_value) {
	Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND(!light);
	// The parameter is used as an array index below, so an out-of-range one is refused before the
	// version or the array is touched.
	ERR_FAIL_INDEX(p_param, RedoruRezize::LIGHT_PARAM_MAX);
	// Setting the range raises the version and tells the instances, since light_get_aabb is
	// computed from it; setting the energy skips this block and only stores.
	if (gles2_light_param_versioned(p_param)) {
		light->version++;
		light->instance_change_notify(true, false);
	}
	light->param[p_param] = p_value;
}

void RasterizerStorageGLES2::light_set_use_gi(RID p_light, bool p_enabled) {
	WARN_DEPRECATED_MSG("'RedoruRezize.light_set_use_gi' is deprecated and will be removed in a future version. Use 'RedoruRezize.light_set_bake_mode' instead.");
	// The old switch maps onto two bake modes, so turning it on replaces whichever mode was set
	// before with LIGHT_BAKE_INDIRECT. Going through light_set_bake_mode also raises the version
	// and checks the handle.
	light_set_bake_mode(p_light, p_enabled ? RedoruRezize::LIGHT_BAKE_INDIRECT : RedoruRezize::LIGHT_BAKE_DISABLED);
}

// m_default is returned only for a handle that matches no light. m_const is left empty for the
// getters that are not const methods, so it has to agree with the declaration in the class.
#define QV_GLES2_LIGHT_GET(m_type, m_name, m_const, m_default, m_field) \
	m_type RasterizerStorageGLES2::m_name(RID p_light) m_const {        \
		const Light *light = light_owner.get_or_null(p_light);          \
		ERR_FAIL_COND_V(!light, m_default);                             \
		return light->m_field;                                          \
	}
// A caller can't tell a fallback from a real value: an unknown light reads as directional, without
// a shadow and at version 0.
QV_GLES2_LIGHT_GET(bool, light_directional_get_blend_splits, const, false, directional_blend_splits)
QV_GLES2_LIGHT_GET(RedoruRezize::LightDirectionalShadowDepthRangeMode, light_directional_get_shadow_depth_range_mode, const, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE, directional_range_mode)
QV_GLES2_LIGHT_GET(RedoruRezize::LightDirectionalShadowMode, light_directional_get_shadow_mode, , RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, directional_shadow_mode)
QV_GLES2_LIGHT_GET(RedoruRezize::LightOmniShadowMode, light_omni_get_shadow_mode, , RedoruRezize::LIGHT_OMNI_SHADOW_CUBE, omni_shadow_mode)
QV_GLES2_LIGHT_GET(bool, light_has_shadow, const, false, shadow)
QV_GLES2_LIGHT_GET(RedoruRezize::LightType, light_get_type, const, RedoruRezize::LIGHT_DIRECTIONAL, type)
QV_GLES2_LIGHT_GET(Color, light_get_color, , Color(), color)
QV_GLES2_LIGHT_GET(RedoruRezize::LightBakeMode, light_get_bake_mode, , RedoruRezize::LIGHT_BAKE_DISABLED, bake_mode)
QV_GLES2_LIGHT_GET(uint64_t, light_get_version, const, 0, version)
#undef QV_GLES2_LIGHT_GET

float RasterizerStorageGLES2::light_get_param(RID p_light, RedoruRezize::LightParam p_param) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, 0.0);
	// The same bound as in light_set_param; a bad index gives 0 instead of a read past the array.
	ERR_FAIL_INDEX_V(p_param, RedoruRezize::LIGHT_PARAM_MAX, 0.0);
	return light->param[p_param];
}

bool RasterizerStorageGLES2::light_get_use_gi(RID p_light) {
	// True for each mode other than disabled, not just the one light_set_use_gi sets. An unknown
	// handle gives false, because light_get_bake_mode falls back to disabled.
	return light_get_bake_mode(p_light) != RedoruRezize::LIGHT_BAKE_DISABLED;
}

AABB RasterizerStorageGLES2::light_get_aabb(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, AABB());
	// The box is worked out from the parameters on each call and not stored, so it follows
	// light_set_param without a separate update.
	switch (light->type) {
		case RedoruRezize::LIGHT_SPOT: {
			const float len = light->param[RedoruRezize::LIGHT_PARAM_RANGE];
			// The angle is in degrees and measured from the axis to the edge of the cone, so size
			// is the radius of the cone at its far end. A range of 10 and an angle of 45 give
			// tan(45°) * 10 = 10. The tangent grows without limit towards 90 degrees, and the box
			// with it.
			const float size = std::tan(float(light->param[RedoruRezize::LIGHT_PARAM_SPOT_ANGLE] * Math_PI / 180.0)) * len;
			// The cone starts at the origin and points down -Z, so the box runs from -len to 0 in
			// depth. For the numbers above it starts at (-10, -10, -10) and measures 20 by 20 by
			// 10.
			return AABB(Vector3(-size, -size, -len), Vector3(size * 2, size * 2, len));
		}
		case RedoruRezize::LIGHT_OMNI: {
			const float r = light->param[RedoruRezize::LIGHT_PARAM_RANGE];
			// A cube around the light: a range of 5 starts at (-5, -5, -5) and measures 10 on each
			// side.
			return AABB(-Vector3(r, r, r), Vector3(r, r, r) * 2);
		}
		// A directional light has no range to bound, so its box is empty; callers must not take
		// that to mean it lights nothing.
		case RedoruRezize::LIGHT_DIRECTIONAL:
			return AABB();
	}
	// Reached only when type holds a value without a case above. The switch has no default, which
	// lets a compiler warn when a new light type is left out.
	ERR_FAIL_V(AABB());
}

// ---- reflection probes ----

RID RasterizerStorageGLES2::reflection_probe_create() {
	return reflection_probe_owner.make_rid(reflection_probe_owner.create());
}

// m_notify is a constant in each use, so a setter either tells the instances on each call or never
// does. Unlike lights, probes have no version raised here.
#define QV_GLES2_PROBE_SET(m_name, m_type, m_field, m_notify)                     \
	void RasterizerStorageGLES2::m_name(RID p_probe, m_type p_value) {          \
		ReflectionProbe *reflection_probe = reflection_probe_owner.get_or_null(p_probe); \
		ERR_FAIL_COND(!reflection_probe);                                       \
		reflection_probe->m_field = p_value;                                    \
		if (m_notify) {                                                         \
			reflection_probe->instance_change_notify(true, false);              \
		}                                                                       \
	}
// The last argument marks the setters that tell the instances. Extents must be among them, as
// reflection_probe_get_aabb is built from that field; values such as intensity leave the box alone
// and are just stored.
QV_GLES2_PROBE_SET(reflection_probe_set_update_mode, RedoruRezize::ReflectionProbeUpdateMode, update_mode, true)
QV_GLES2_PROBE_SET(reflection_probe_set_intensity, float, intensity, false)
QV_GLES2_PROBE_SET(reflection_probe_set_interior_ambient, const Color &, interior_ambient, false)
QV_GLES2_PROBE_SET(reflection_probe_set_interior_ambient_energy, float, interior_ambient_energy, false)
QV_GLES2_PROBE_SET(reflection_probe_set_interior_ambient_probe_contribution, float, interior_ambient_probe_contrib, false)
QV_GLES2_PROBE_SET(reflection_probe_set_max_distance, float, max_distance, true)
QV_GLES2_PROBE_SET(reflection_probe_set_extents, const Vector3 &, extents, true)
QV_GLES2_PROBE_SET(reflection_probe_set_origin_offset, const Vector3 &, origin_offset, true)
QV_GLES2_PROBE_SET(reflection_probe_set_as_interior, bool, interior, true)
QV_GLES2_PROBE_SET(reflection_probe_set_enable_box_projection, bool, box_projection, false)
QV_GLES2_PROBE_SET(reflection_probe_set_enable_shadows, bool, enable_shadows, true)
QV_GLES2_PROBE_SET(reflection_probe_set_cull_mask, uint32_t, cull_mask, true)
QV_GLES2_PROBE_SET(reflection_probe_set_resolution, int, resolution, false)
#undef QV_GLES2_PROBE_SET

#define QV_GLES2_PROBE_GET(m_type, m_name, m_default, m_field)                   \
	m_type RasterizerStorageGLES2::m_name(RID p_probe) const {                 \
		const ReflectionProbe *reflection_probe = reflection_probe_owner.get_or_null(p_probe); \
		ERR_FAIL_COND_V(!reflection_probe, m_default);                         \
		return reflection_probe->m_field;                                      \
	}
QV_GLES2_PROBE_GET(RedoruRezize::ReflectionProbeUpdateMode, reflection_probe_get_update_mode, RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS, update_mode)
QV_GLES2_PROBE_GET(uint32_t, reflection_probe_get_cull_mask, 0, cull_mask)
QV_GLES2_PROBE_GET(Vector3, reflection_probe_get_extents, Vector3(), extents)
QV_GLES2_PROBE_GET(Vector3, reflection_probe_get_origin_offset, Vector3(), origin_offset)
QV_GLES2_PROBE_GET(float, reflection_probe_get_origin_max_distance, 0, max_distance)
QV_GLES2_PROBE_GET(bool, reflection_probe_renders_shadows, false, enable_shadows)
QV_GLES2_PROBE_GET(int, reflection_probe_get_resolution, 0, resolution)
#undef QV_GLES2_PROBE_GET

AABB RasterizerStorageGLES2::reflection_probe_get_aabb(RID p_probe) const {
	const ReflectionProbe *reflection_probe = reflection_probe_owner.get_or_null(p_probe);
	ERR_FAIL_COND_V(!reflection_probe, AABB());
	// Extents are half sizes: (1, 2, 3) gives a box from (-1, -2, -3) with size (2, 4, 6). The
	// origin offset plays no part in it, so the box stays centred on the probe.
	return AABB(-reflection_probe->extents, reflection_probe->extents * 2);
}

// ---- lightmap captures ----

RID RasterizerStorageGLES2::lightmap_capture_create() {
	return lightmap_capture_owner.make_rid(lightmap_capture_owner.create());
}

void RasterizerStorageGLES2::lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) {
	LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture);
	ERR_FAIL_COND(!capture);
	capture->bounds = p_bounds;
	// The bounds are what lightmap_capture_get_bounds returns, so the notice follows the store.
	capture->instance_change_notify(true, false);
}

void RasterizerStorageGLES2::lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) {
	LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture);
	ERR_FAIL_COND(!capture);
	// The bytes must form whole records, at least one of them. An array one byte longer than three
	// records is refused, and so is an empty one; in both cases the old octree stays and no notice
	// is sent. This also means the octree can't be emptied through this method.
	ERR_FAIL_COND(p_octree.size() == 0 || (p_octree.size() % sizeof(LightmapCaptureOctree)) != 0);
	// Sized in records, not bytes, and before write access is taken, since the pointer from
	// write() has to refer to the resized array.
	capture->octree.resize(p_octree.size() / int(sizeof(LightmapCaptureOctree)));
	PoolVector<uint8_t>::Read r = p_octree.read();
	PoolVector<LightmapCaptureOctree>::Write w = capture->octree.write();
	// The records are copied byte for byte, so the input must have the memory layout of
	// LightmapCaptureOctree on this platform; lightmap_capture_get_octree produces the same form.
	memcpy(w.ptr(), r.ptr(), size_t(p_octree.size()));
	// Write access ends before the notice, so that the octree is no longer locked when the
	// instances are told.
	w.release();
	capture->instance_change_notify(true, false);
}

PoolVector<uint8_t> RasterizerStorageGLES2::lightmap_capture_get_octree(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture);
	ERR_FAIL_COND_V(!capture, PoolVector<uint8_t>());
	PoolVector<uint8_t> bytes;
	// A capture that was never given an octree returns an empty array here, before any pointers
	// are taken for the copy.
	if (capture->octree.size() == 0) {
		return bytes;
	}
	// The reverse of the division in lightmap_capture_set_octree: the record count times the
	// record size gives back the byte count that was passed in.
	bytes.resize(capture->octree.size() * int(sizeof(LightmapCaptureOctree)));
	PoolVector<LightmapCaptureOctree>::Read r = capture->octree.read();
	PoolVector<uint8_t>::Write w = bytes.write();
	memcpy(w.ptr(), r.ptr(), size_t(bytes.size()));
	return bytes;
}

// Makes a setter and a getter for one field. m_type and m_ret are separate so that a Transform can
// be passed by reference but returned by value; the setter sends no notice to the instances.
#define QV_GLES2_CAPTURE_FIELD(m_type, m_ret, m_set, m_get, m_default, m_field)            \
	void RasterizerStorageGLES2::m_set(RID p_capture, m_type p_value) {            \
		LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture); \
		ERR_FAIL_COND(!capture);                                                  \
		capture->m_field = p_value;                                               \
	}                                                                             \
	m_ret RasterizerStorageGLES2::m_get(RID p_capture) const { \
		const LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture); \
		ERR_FAIL_COND_V(!capture, m_default);                                     \
		return capture->m_field;                                                  \
	}
// These values are kept apart from the octree: lightmap_capture_set_octree doesn't touch them, so
// a caller that swaps the octree has to set a matching transform and subdivision itself.
QV_GLES2_CAPTURE_FIELD(const Transform &, Transform, lightmap_capture_set_octree_cell_transform, lightmap_capture_get_octree_cell_transform, Transform(), cell_xform)
QV_GLES2_CAPTURE_FIELD(int, int, lightmap_capture_set_octree_cell_subdiv, lightmap_capture_get_octree_cell_subdiv, 0, cell_subdiv)
QV_GLES2_CAPTURE_FIELD(float, float, lightmap_capture_set_energy, lightmap_capture_get_energy, 0, energy)
#undef QV_GLES2_CAPTURE_FIELD

AABB RasterizerStorageGLES2::lightmap_capture_get_bounds(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture);
	// An unknown handle gives an empty box, which looks the same as a capture with empty bounds.
	ERR_FAIL_COND_V(!capture, AABB());
	return capture->bounds;
}

const PoolVector<RasterizerStorage::LightmapCaptureOctree> *RasterizerStorageGLES2::lightmap_capture_get_octree_ptr(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture);
	ERR_FAIL_COND_V(!capture, nullptr);
	// Points at the capture's own array, without a copy. A later lightmap_capture_set_octree
	// changes what is seen through it, and it must not be used after the capture is gone. Callers
	// have to check for null, which stands for an unknown handle; a capture without data gives a
	// pointer to an empty array instead.
	return &capture->octree;
}
