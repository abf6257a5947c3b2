// The records both GL drivers keep the same way: immediate geometry,
// lights, reflection probes, GI probes and lightmap captures, and the
// instances built on them.
// A setting that changes what an instance covers, or how it casts shadows,
// tells the instances built on the record; on lights and GI probes it also
// grows the version the shadow atlas and the probe upload compare.

#include "drivers/gles_common/rasterizer_storage_common.h"

#include "core/math/math_funcs.h"

#include <cstring>

// ---- instances built on a record ----

void RasterizerStorageCommon::Instantiable::notify_instances_changed(bool p_aabb, bool p_materials) {
	// The next link is read after base_changed returns, so base_changed must leave the item in
	// this list; unlinking it there would cut the walk short. Notices that do unlink items belong
	// in notify_instances_removed.
	for (SelfList<RasterizerScene::InstanceBase> *e = instance_list.first(); e; e = e->next()) {
		e->self()->base_changed(p_aabb, p_materials);
	}
}

// Takes the head of the list again on every turn instead of following next links, because
// base_removed may unlink the item itself, for example through instance_remove_dependency. If it
// did not, the item is taken out here, so each turn shortens the list and the loop ends when the
// list is empty.
void RasterizerStorageCommon::Instantiable::notify_instances_removed() {
	while (SelfList<RasterizerScene::InstanceBase> *e = instance_list.first()) {
		e->self()->base_removed();
		if (e->in_list()) {
			instance_list.remove(e);
		}
	}
}

// Fills the table that light_create copies into new lights and pairs the five instance types with
// their owners. The rows match LightParam by position alone: an enumerator inserted in the middle
// needs its row at the same place here and in light_param_bumps_version. A row left off the end
// would still compile, with C++ filling in 0 or false.
RasterizerStorageCommon::RasterizerStorageCommon() {
	// Attenuation factors 1: the plain inverse-square falloff and a hard
	// spot edge.
	static const float defaults[RedoruRezize::LIGHT_PARAM_MAX] = {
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
	memcpy(light_param_defaults, defaults, sizeof(light_param_defaults));
	// instance_add_dependency, instance_remove_dependency and get_base_type search such pairs of
	// type and owner. A kind without a pair cannot have instances linked to it, and its handles
	// are reported as INSTANCE_NONE.
	list_instances_of(RedoruRezize::INSTANCE_IMMEDIATE, &immediate_owner);
	list_instances_of(RedoruRezize::INSTANCE_LIGHT, &light_owner);
	list_instances_of(RedoruRezize::INSTANCE_REFLECTION_PROBE, &reflection_probe_owner);
	list_instances_of(RedoruRezize::INSTANCE_GI_PROBE, &gi_probe_owner);
	list_instances_of(RedoruRezize::INSTANCE_LIGHTMAP_CAPTURE, &lightmap_capture_owner);
}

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

} // namespace

// ---- immediate geometry ----

RID RasterizerStorageCommon::immediate_create() {
	return immediate_owner.make_rid(immediate_owner.create());
}

// Opens a new chunk at the end of the list; the vertices and attributes that follow go to that
// chunk until immediate_end. A second begin without an end in between is refused, so chunks cannot
// nest. Chunks from earlier begin and end pairs stay until immediate_clear.
void RasterizerStorageCommon::immediate_begin(RID p_immediate, RedoruRezize::PrimitiveType p_primitive, RID p_texture) {
	Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(im->building);
	Immediate::Chunk chunk;
	chunk.texture = p_texture;
	chunk.primitive = p_primitive;
	im->chunks.push_back(chunk);
	// Starting the mask at zero means an attribute set for an earlier chunk is not carried into
	// this one: its last value is still in immediate_current, but it is not written until its
	// setter is called again.
	im->mask = 0;
	im->building = true;
}

void RasterizerStorageCommon::immediate_vertex(RID p_immediate, const Vector3 &p_vertex) {
	Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	Immediate::Chunk &c = im->chunks.back()->get();
	// The first vertex of the first chunk starts a new box of zero size, so neither the origin nor
	// a box from before immediate_clear gets into it. With vertices (1,0,0) and (3,2,0) the box
	// starts at (1,0,0) with size 0 and then grows to size (2,2,0). Vertices of later chunks widen
	// the same box, which covers the whole record.
	if (c.vertices.empty() && im->chunks.size() == 1) {
		im->aabb = AABB(p_vertex, Vector3());
	} else {
		im->aabb.expand_to(p_vertex);
	}
	// Only attributes whose setter was called since immediate_begin get an entry for this vertex.
	// Mask bits are not cleared within a chunk, so an array that starts late is short at its
	// front, not at its end: with four vertices and a normal first set before the third, normals
	// holds two entries, for the third and fourth. attribute_over_vertices relies on this
	// alignment.
	const uint32_t mask = im->mask;
	const ImmediateCurrent &cur = immediate_current;
	if (mask & RedoruRezize::ARRAY_FORMAT_NORMAL) {
		c.normals.push_back(cur.normal);
	}
	if (mask & RedoruRezize::ARRAY_FORMAT_TANGENT) {
		c.tangents.push_back(cur.tangent);
	}
	if (mask & RedoruRezize::ARRAY_FORMAT_COLOR) {
		c.colors.push_back(cur.color);
	}
	if (mask & RedoruRezize::ARRAY_FORMAT_TEX_UV) {
		c.uvs.push_back(cur.uv);
	}
	if (mask & RedoruRezize::ARRAY_FORMAT_TEX_UV2) {
		c.uvs2.push_back(cur.uv2);
	}
	im->mask |= RedoruRezize::ARRAY_FORMAT_VERTEX;
	c.vertices.push_back(p_vertex);
}

// Gives an attribute array with one entry per vertex, padding a late starter at the front with its
// first entry. For 4 vertices and the entries a, b, missing is 2 and the result is a, a, a, b.
// Null means the attribute was not set at all. The result points either into p_data or into
// r_scratch, so it holds only while both stay alive and unchanged; a second attribute needs its
// own scratch if both results are used together.
const float *RasterizerStorageCommon::Immediate::Chunk::attribute_over_vertices(const float *p_data, int p_length, int p_components, int p_vertices, LocalVector<float, uint32_t> &r_scratch) {
	if (p_length <= 0) {
		return nullptr;
	}
	// A full array is handed back as it is, which spares the copy in the usual case of an
	// attribute set before the first vertex.
	if (p_length >= p_vertices) {
		return p_data;
	}
	const int missing = p_vertices - p_length;
	r_scratch.resize(uint32_t(p_vertices) * uint32_t(p_components));
	float *w = r_scratch.ptr();
	for (int i = 0; i < missing; i++) {
		memcpy(w + size_t(i) * p_components, p_data, sizeof(float) * p_components);
	}
	// The real entries go behind the padding, so the last entry lands on the last vertex, the one
	// it was pushed with.
	memcpy(w + size_t(missing) * p_components, p_data, sizeof(float) * p_components * size_t(p_length));
	return w;
}

// A setter writes nothing into the chunk: it keeps the value in immediate_current and marks the
// attribute, and the next immediate_vertex copies it. The value therefore applies to the vertices
// after the call and is repeated until set again. The current values belong to the storage, the
// mask to the record. Outside begin and end the call is refused and the current value stays as it
// was.
#define QV_COMMON_IMMEDIATE_SETTER(m_name, m_type, m_current, m_bit)           \
	void RasterizerStorageCommon::m_name(RID p_immediate, m_type p_value) {    \
		Immediate *im = immediate_owner.get_or_null(p_immediate);             \
		ERR_FAIL_COND(!im);                                                   \
		ERR_FAIL_COND(!im->building);                                         \
		m_current = p_value;                                                  \
		im->mask |= m_bit;                                                    \
	}
// The bit given here must be the one immediate_vertex tests before pushing the same current value;
// with a different bit the value would be stored but not reach its array.
QV_COMMON_IMMEDIATE_SETTER(immediate_normal, const Vector3 &, immediate_current.normal, RedoruRezize::ARRAY_FORMAT_NORMAL)
QV_COMMON_IMMEDIATE_SETTER(immediate_tangent, const Plane &, immediate_current.tangent, RedoruRezize::ARRAY_FORMAT_TANGENT)
QV_COMMON_IMMEDIATE_SETTER(immediate_color, const Color &, immediate_current.color, RedoruRezize::ARRAY_FORMAT_COLOR)
QV_COMMON_IMMEDIATE_SETTER(immediate_uv, const Vector2 &, immediate_current.uv, RedoruRezize::ARRAY_FORMAT_TEX_UV)
QV_COMMON_IMMEDIATE_SETTER(immediate_uv2, const Vector2 &, immediate_current.uv2, RedoruRezize::ARRAY_FORMAT_TEX_UV2)
#undef QV_COMMON_IMMEDIATE_SETTER

void RasterizerStorageCommon::immediate_end(RID p_immediate) {
	Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	im->building = false;
	// Instances hear of the new bounds once per chunk, here, and not on every vertex, so a large
	// chunk costs one notice. The flags say that the box changed and the materials did not.
	im->notify_instances_changed(true, false);
}

void RasterizerStorageCommon::immediate_clear(RID p_immediate) {
	Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND(!im);
	// Clearing an open record would leave immediate_vertex without a last chunk to write to, since
	// it takes chunks.back() relying on the building flag alone. End the chunk first, then clear.
	ERR_FAIL_COND(im->building);
	im->chunks.clear();
	im->notify_instances_changed(true, false);
}

void RasterizerStorageCommon::immediate_set_material(RID p_immediate, RID p_material) {
	Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND(!im);
	im->material = p_material;
	// The geometry is untouched, so only the material flag is raised. This is allowed while a
	// chunk is open, since the material belongs to the record and not to a chunk.
	im->notify_instances_changed(false, true);
}

RID RasterizerStorageCommon::immediate_get_material(RID p_immediate) const {
	const Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND_V(!im, RID());
	return im->material;
}

AABB RasterizerStorageCommon::immediate_get_aabb(RID p_immediate) const {
	const Immediate *im = immediate_owner.get_or_null(p_immediate);
	ERR_FAIL_COND_V(!im, AABB());
	return im->aabb;
}

// ---- lights ----

RID RasterizerStorageCommon::light_create(RedoruRezize::LightType p_type) {
	Light *light = light_owner.create();
	light->type = p_type;
	// Each light gets its own copy of the defaults, so light_set_param on one does not affect
	// others. Both arrays must have the same length, as the size copied is that of the light's
	// array.
	memcpy(light->param, light_param_defaults, sizeof(light->param));
	return light_owner.make_rid(light);
}

// A plain setting: stored, nobody told.
#define QV_COMMON_LIGHT_STORE(m_name, m_type, m_field)    \
	void RasterizerStorageCommon::m_name(RID p_light, m_type p_value) { \
		Light *light = light_owner.get_or_null(p_light);  \
		ERR_FAIL_COND(!light);                            \
		light->m_field = p_value;                         \
	}
// A setting that moves bounds or shadows: the version grows (also for the
// same value) and the instances hear of it.
#define QV_COMMON_LIGHT_NOTIFY(m_name, m_type, m_field)   \
	void RasterizerStorageCommon::m_name(RID p_light, m_type p_value) { \
		Light *light = light_owner.get_or_null(p_light);  \
		ERR_FAIL_COND(!light);                            \
		light->version++;                                 \
		light->m_field = p_value;                         \
		light->notify_instances_changed(true, false);     \
	}

// Choose the macro by who must react. A setting made with the store macro leaves the version
// alone, so code that compares versions sees no change and has to read the value whenever it needs
// it. A setting that alters the shadow map or the reach of the light needs the notify macro.
QV_COMMON_LIGHT_STORE(light_set_color, const Color &, color)
QV_COMMON_LIGHT_STORE(light_set_shadow_color, const Color &, shadow_color)
QV_COMMON_LIGHT_STORE(light_set_projector, RID, projector)
QV_COMMON_LIGHT_STORE(light_set_negative, bool, negative)
QV_COMMON_LIGHT_STORE(light_directional_set_shadow_depth_range_mode, RedoruRezize::LightDirectionalShadowDepthRangeMode, directional_range_mode)
QV_COMMON_LIGHT_NOTIFY(light_set_shadow, bool, shadow)
QV_COMMON_LIGHT_NOTIFY(light_set_cull_mask, uint32_t, cull_mask)
QV_COMMON_LIGHT_NOTIFY(light_set_reverse_cull_face_mode, bool, reverse_cull)
QV_COMMON_LIGHT_NOTIFY(light_set_bake_mode, RedoruRezize::LightBakeMode, bake_mode)
QV_COMMON_LIGHT_NOTIFY(light_omni_set_shadow_mode, RedoruRezize::LightOmniShadowMode, omni_shadow_mode)
QV_COMMON_LIGHT_NOTIFY(light_omni_set_shadow_detail, RedoruRezize::LightOmniShadowDetail, omni_shadow_detail)
QV_COMMON_LIGHT_NOTIFY(light_directional_set_shadow_mode, RedoruRezize::LightDirectionalShadowMode, directional_shadow_mode)
QV_COMMON_LIGHT_NOTIFY(light_directional_set_blend_splits, bool, directional_blend_splits)

#undef QV_COMMON_LIGHT_STORE
#undef QV_COMMON_LIGHT_NOTIFY

void RasterizerStorageCommon::light_set_param(RID p_light, RedoruRezize::LightParam p_param, float p_value) {
	Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND(!light);
	// The index is checked before either table is used, since the same number indexes both
	// light_param_bumps_version and the light's own array.
	ERR_FAIL_INDEX(p_param, RedoruRezize::LIGHT_PARAM_MAX);
	// Changing the range grows the version by one and tells the instances, even when the new value
	// equals the old; changing the energy is just stored. A new parameter that affects bounds or
	// shadows needs true in the table, or cached shadows would not be seen as out of date.
	if (light_param_bumps_version[p_param]) {
		light->version++;
		light->notify_instances_changed(true, false);
	}
	light->param[p_param] = p_value;
}

void RasterizerStorageCommon::light_set_use_gi(RID p_light, bool p_enabled) {
	WARN_DEPRECATED_MSG("'RedoruRezize.light_set_use_gi' is deprecated and will be removed in a future version. Use 'RedoruRezize.light_set_bake_mode' instead.");
	// Goes through the bake mode setter, so the version grows and the instances are told as well.
	// The mapping loses detail: light_get_use_gi answers true for every mode but disabled, so
	// reading true and writing it back leaves the light in LIGHT_BAKE_INDIRECT whatever it had
	// before.
	light_set_bake_mode(p_light, p_enabled ? RedoruRezize::LIGHT_BAKE_INDIRECT : RedoruRezize::LIGHT_BAKE_DISABLED);
}

// The guards' texts name the value each getter gives back; some of them
// name an enumerator of another type than the one returned (a float 0, a
// false), as the server's callers expect to read.
RedoruRezize::LightType RasterizerStorageCommon::light_get_type(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_DIRECTIONAL);
	return light->type;
}

float RasterizerStorageCommon::light_get_param(RID p_light, RedoruRezize::LightParam p_param) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_DIRECTIONAL);
	// An index outside the table would read past the array: refused, reported
	// as the setter reports it.
	ERR_FAIL_INDEX_V(p_param, RedoruRezize::LIGHT_PARAM_MAX, 0);
	return light->param[p_param];
}

bool RasterizerStorageCommon::light_has_shadow(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_DIRECTIONAL);
	return light->shadow;
}

Color RasterizerStorageCommon::light_get_color(RID p_light) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, Color());
	return light->color;
}

RedoruRezize::LightBakeMode RasterizerStorageCommon::light_get_bake_mode(RID p_light) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LightBakeMode::LIGHT_BAKE_DISABLED);
	return light->bake_mode;
}

bool RasterizerStorageCommon::light_get_use_gi(RID p_light) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LightBakeMode::LIGHT_BAKE_DISABLED);
	return light->bake_mode != RedoruRezize::LIGHT_BAKE_DISABLED;
}

uint64_t RasterizerStorageCommon::light_get_version(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, 0);
	// Compare this for being different from a remembered value, not for a step of one: several
	// settings changed between two looks grow it several times, and setting the same value again
	// grows it too. An unknown handle gives 0.
	return light->version;
}

RedoruRezize::LightOmniShadowMode RasterizerStorageCommon::light_omni_get_shadow_mode(RID p_light) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_OMNI_SHADOW_CUBE);
	return light->omni_shadow_mode;
}

RedoruRezize::LightDirectionalShadowMode RasterizerStorageCommon::light_directional_get_shadow_mode(RID p_light) {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	return light->directional_shadow_mode;
}

bool RasterizerStorageCommon::light_directional_get_blend_splits(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, false);
	return light->directional_blend_splits;
}

RedoruRezize::LightDirectionalShadowDepthRangeMode RasterizerStorageCommon::light_directional_get_shadow_depth_range_mode(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE);
	return light->directional_range_mode;
}

// The box is in the light's own space, with the light at the origin, and is computed from the
// parameters on every call, so there is no stored box to keep up to date. It depends on the type,
// the range and, for spots, the angle; a parameter that came to affect it would also need true in
// light_param_bumps_version.
AABB RasterizerStorageCommon::light_get_aabb(RID p_light) const {
	const Light *light = light_owner.get_or_null(p_light);
	ERR_FAIL_COND_V(!light, AABB());
	switch (light->type) {
		case RedoruRezize::LIGHT_OMNI: {
			const float r = light->param[RedoruRezize::LIGHT_PARAM_RANGE];
			// The range is a radius: a range of 5 gives a box from (-5,-5,-5) with size
			// (10,10,10).
			return AABB(-Vector3(r, r, r), Vector3(r, r, r) * 2);
		}
		case RedoruRezize::LIGHT_SPOT: {
			// The cone looks down -Z.
			const float len = light->param[RedoruRezize::LIGHT_PARAM_RANGE];
			// The angle goes to radians in double and is rounded once to
			// float for the tangent.
			const float degrees = light->param[RedoruRezize::LIGHT_PARAM_SPOT_ANGLE];
			const float angle = float(Math::deg2rad(double(degrees)));
			// Half the width of the cone where it reaches its full length. At 45 degrees and range
			// 10 the tangent is 1, so s is about 10 and the box runs from (-10,-10,-10) with size
			// (20,20,10), ending at the light's own plane z = 0.
			const float s = Math::tan(angle) * len;
			// From 90 degrees on either way the tangent bounds nothing
			// (negative, infinite, or at 180 a tiny positive number): the
			// box of the tangent would be empty or flat and the scene would
			// pair the light with nothing, so the light reaches its range
			// every way.
			if (!(Math::abs(degrees) < 90.0f) || Math::is_inf(s) || Math::is_nan(s)) {
				// This is the same box an omni light of that range has. The test is written as a
				// negated less-than so that an angle that is not a number also ends up here, as
				// comparing it gives false.
				return AABB(-Vector3(len, len, len), Vector3(len, len, len) * 2);
			}
			// A negative angle lights the same cone as its opposite (the
			// cut-off compares cosines), and its box of negative size is
			// the same box once transformed; it is given with a positive
			// size so that a margin widens it rather than shrinking it.
			const float w = Math::abs(s);
			// With an angle of -30 and range 2, s is about -1.155 and w about 1.155, so the box
			// starts at (-1.155,-1.155,-2) with size (2.31,2.31,2), just as for +30.
			return AABB(Vector3(-w, -w, -len), Vector3(w * 2, w * 2, len));
		}
		case RedoruRezize::LIGHT_DIRECTIONAL:
			// A directional light has no place or reach to bound, so it gives the empty default
			// box; callers must handle this type apart and not read the box as a light that covers
			// nothing.
			return AABB();
	}
	// Reached only if the stored type is none of the three above. The switch has no default, which
	// lets a compiler warn when a new light type is not handled.
	ERR_FAIL_V(AABB());
}

// ---- reflection probes ----

RID RasterizerStorageCommon::reflection_probe_create() {
	return reflection_probe_owner.make_rid(reflection_probe_owner.create());
}

// m_notify is a literal at each use, so whether a setter tells the instances is fixed per setting.
// These setters keep no version, unlike those of lights and GI probes: the notice is the only sign
// of a change, and it is sent for an unchanged value too.
#define QV_COMMON_PROBE_SET(m_name, m_type, m_field, m_notify)                 \
	void RasterizerStorageCommon::m_name(RID p_probe, m_type p_value) {        \
		ReflectionProbe *reflection_probe = reflection_probe_owner.get_or_null(p_probe); \
		ERR_FAIL_COND(!reflection_probe);                                     \
		reflection_probe->m_field = p_value;                                  \
		if (m_notify) {                                                       \
			reflection_probe->notify_instances_changed(true, false);          \
		}                                                                     \
	}
// An unknown handle is reported and answered with m_fail, which a caller cannot tell from a real
// value; a resolution of 0, for instance, may be either.
#define QV_COMMON_PROBE_GET(m_name, m_type, m_field, m_fail)                   \
	m_type RasterizerStorageCommon::m_name(RID p_probe) const {                \
		const ReflectionProbe *reflection_probe = reflection_probe_owner.get_or_null(p_probe); \
		ERR_FAIL_COND_V(!reflection_probe, m_fail);                           \
		return reflection_probe->m_field;                                     \
	}

// The settings passed with false, among them intensity, the interior ambient values and the
// resolution, reach no instance by themselves; whoever uses them must read the current value.
// Those passed with true lead to base_changed on every instance of the probe.
QV_COMMON_PROBE_SET(reflection_probe_set_intensity, float, intensity, false)
QV_COMMON_PROBE_SET(reflection_probe_set_interior_ambient, const Color &, interior_ambient, false)
QV_COMMON_PROBE_SET(reflection_probe_set_interior_ambient_energy, float, interior_ambient_energy, false)
QV_COMMON_PROBE_SET(reflection_probe_set_interior_ambient_probe_contribution, float, interior_ambient_probe_contribution, false)
QV_COMMON_PROBE_SET(reflection_probe_set_enable_box_projection, bool, box_projection, false)
QV_COMMON_PROBE_SET(reflection_probe_set_update_mode, RedoruRezize::ReflectionProbeUpdateMode, update_mode, true)
QV_COMMON_PROBE_SET(reflection_probe_set_max_distance, float, max_distance, true)
QV_COMMON_PROBE_SET(reflection_probe_set_extents, const Vector3 &, extents, true)
QV_COMMON_PROBE_SET(reflection_probe_set_origin_offset, const Vector3 &, origin_offset, true)
QV_COMMON_PROBE_SET(reflection_probe_set_as_interior, bool, interior, true)
QV_COMMON_PROBE_SET(reflection_probe_set_enable_shadows, bool, enable_shadows, true)
QV_COMMON_PROBE_SET(reflection_probe_set_cull_mask, uint32_t, cull_mask, true)
QV_COMMON_PROBE_SET(reflection_probe_set_resolution, int, resolution, false)
QV_COMMON_PROBE_GET(reflection_probe_get_update_mode, RedoruRezize::ReflectionProbeUpdateMode, update_mode, RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS)
QV_COMMON_PROBE_GET(reflection_probe_get_extents, Vector3, extents, Vector3())
QV_COMMON_PROBE_GET(reflection_probe_get_origin_offset, Vector3, origin_offset, Vector3())
QV_COMMON_PROBE_GET(reflection_probe_get_origin_max_distance, float, max_distance, 0)
QV_COMMON_PROBE_GET(reflection_probe_get_cull_mask, uint32_t, cull_mask, 0)
QV_COMMON_PROBE_GET(reflection_probe_renders_shadows, bool, enable_shadows, false)
QV_COMMON_PROBE_GET(reflection_probe_get_resolution, int, resolution, 0)

#undef QV_COMMON_PROBE_SET
#undef QV_COMMON_PROBE_GET

AABB RasterizerStorageCommon::reflection_probe_get_aabb(RID p_probe) const {
	const ReflectionProbe *reflection_probe = reflection_probe_owner.get_or_null(p_probe);
	ERR_FAIL_COND_V(!reflection_probe, AABB());
	// Extents are half sizes around the probe: (2,3,4) gives a box from (-2,-3,-4) with size
	// (4,6,8). The origin offset does not move this box.
	return AABB(-reflection_probe->extents, reflection_probe->extents * 2);
}

// ---- GI probes ----

RID RasterizerStorageCommon::gi_probe_create() {
	return gi_probe_owner.make_rid(gi_probe_owner.create());
}

// A setting that changes what the probe covers or holds: the version grows
// (also for the same value) and the instances hear of it.
#define QV_COMMON_GIP_NOTIFY(m_name, m_type, m_field)                 \
	void RasterizerStorageCommon::m_name(RID p_probe, m_type p_value) { \
		GIProbe *gip = gi_probe_owner.get_or_null(p_probe);           \
		ERR_FAIL_COND(!gip);                                          \
		gip->version++;                                               \
		gip->m_field = p_value;                                       \
		gip->notify_instances_changed(true, false);                   \
	}
// These leave the version alone, so a reader that skips its work when the version is unchanged
// will miss them; they have to be read afresh where they are used.
#define QV_COMMON_GIP_STORE(m_name, m_type, m_field)                  \
	void RasterizerStorageCommon::m_name(RID p_probe, m_type p_value) { \
		GIProbe *gip = gi_probe_owner.get_or_null(p_probe);           \
		ERR_FAIL_COND(!gip);                                          \
		gip->m_field = p_value;                                       \
	}
#define QV_COMMON_GIP_GET(m_name, m_type, m_field, m_fail)            \
	m_type RasterizerStorageCommon::m_name(RID p_probe) const {        \
		const GIProbe *gip = gi_probe_owner.get_or_null(p_probe);     \
		ERR_FAIL_COND_V(!gip, m_fail);                                \
		return gip->m_field;                                          \
	}

// Setting bounds, cell size and data in turn grows the version by three and sends three notices,
// so a reader should remember the last version it handled and act once on any difference.
QV_COMMON_GIP_NOTIFY(gi_probe_set_bounds, const AABB &, bounds)
QV_COMMON_GIP_NOTIFY(gi_probe_set_cell_size, float, cell_size)
QV_COMMON_GIP_NOTIFY(gi_probe_set_dynamic_data, const PoolVector<int> &, dynamic_data)
QV_COMMON_GIP_STORE(gi_probe_set_to_cell_xform, const Transform &, to_cell)
QV_COMMON_GIP_STORE(gi_probe_set_dynamic_range, int, dynamic_range)
QV_COMMON_GIP_STORE(gi_probe_set_energy, float, energy)
QV_COMMON_GIP_STORE(gi_probe_set_bias, float, bias)
QV_COMMON_GIP_STORE(gi_probe_set_normal_bias, float, normal_bias)
QV_COMMON_GIP_STORE(gi_probe_set_propagation, float, propagation)
QV_COMMON_GIP_STORE(gi_probe_set_interior, bool, interior)
QV_COMMON_GIP_STORE(gi_probe_set_compress, bool, compress)
QV_COMMON_GIP_GET(gi_probe_get_bounds, AABB, bounds, AABB())
QV_COMMON_GIP_GET(gi_probe_get_cell_size, float, cell_size, 0)
QV_COMMON_GIP_GET(gi_probe_get_to_cell_xform, Transform, to_cell, Transform())
QV_COMMON_GIP_GET(gi_probe_get_dynamic_data, PoolVector<int>, dynamic_data, PoolVector<int>())
QV_COMMON_GIP_GET(gi_probe_get_dynamic_range, int, dynamic_range, 0)
QV_COMMON_GIP_GET(gi_probe_get_energy, float, energy, 0)
QV_COMMON_GIP_GET(gi_probe_get_bias, float, bias, 0)
QV_COMMON_GIP_GET(gi_probe_get_normal_bias, float, normal_bias, 0)
QV_COMMON_GIP_GET(gi_probe_get_propagation, float, propagation, 0)
QV_COMMON_GIP_GET(gi_probe_is_interior, bool, interior, false)
QV_COMMON_GIP_GET(gi_probe_is_compressed, bool, compress, false)

#undef QV_COMMON_GIP_NOTIFY
#undef QV_COMMON_GIP_STORE
#undef QV_COMMON_GIP_GET

uint32_t RasterizerStorageCommon::gi_probe_get_version(RID p_probe) {
	const GIProbe *gip = gi_probe_owner.get_or_null(p_probe);
	ERR_FAIL_COND_V(!gip, 0);
	return gip->version;
}

// ---- lightmap captures ----

RID RasterizerStorageCommon::lightmap_capture_create() {
	return lightmap_capture_owner.make_rid(lightmap_capture_owner.create());
}

// Like the reflection probe setters, these keep no version, so a value passed with false changes
// without any signal.
#define QV_COMMON_CAPTURE_STORE(m_name, m_type, m_field, m_notify)       \
	void RasterizerStorageCommon::m_name(RID p_capture, m_type p_value) { \
		LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture); \
		ERR_FAIL_COND(!capture);                                        \
		capture->m_field = p_value;                                     \
		if (m_notify) {                                                 \
			capture->notify_instances_changed(true, false);             \
		}                                                               \
	}
#define QV_COMMON_CAPTURE_GET(m_name, m_type, m_field, m_fail)           \
	m_type RasterizerStorageCommon::m_name(RID p_capture) const {        \
		const LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture); \
		ERR_FAIL_COND_V(!capture, m_fail);                              \
		return capture->m_field;                                        \
	}

// The bounds are the one setting in this group that changes what an instance covers, so they alone
// pass true. The octree has its own setter below, which also tells the instances.
QV_COMMON_CAPTURE_STORE(lightmap_capture_set_bounds, const AABB &, bounds, true)
QV_COMMON_CAPTURE_STORE(lightmap_capture_set_octree_cell_transform, const Transform &, cell_xform, false)
QV_COMMON_CAPTURE_STORE(lightmap_capture_set_octree_cell_subdiv, int, cell_subdiv, false)
QV_COMMON_CAPTURE_STORE(lightmap_capture_set_energy, float, energy, false)
QV_COMMON_CAPTURE_GET(lightmap_capture_get_bounds, AABB, bounds, AABB())
QV_COMMON_CAPTURE_GET(lightmap_capture_get_octree_cell_transform, Transform, cell_xform, Transform())
QV_COMMON_CAPTURE_GET(lightmap_capture_get_octree_cell_subdiv, int, cell_subdiv, 0)
QV_COMMON_CAPTURE_GET(lightmap_capture_get_energy, float, energy, 0)

#undef QV_COMMON_CAPTURE_STORE
#undef QV_COMMON_CAPTURE_GET

void RasterizerStorageCommon::lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) {
	LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture);
	ERR_FAIL_COND(!capture);
	// Both checks come before any change, so a refused call keeps the old octree. The bytes must
	// make up whole cells: three times the size of LightmapCaptureOctree gives three cells, one
	// byte more is refused. Empty input is refused as well, so this setter cannot be used to
	// remove an octree.
	ERR_FAIL_COND(p_octree.size() == 0 || (p_octree.size() % sizeof(LightmapCaptureOctree)) != 0);
	capture->octree.resize(int(p_octree.size() / sizeof(LightmapCaptureOctree)));
	{
		// The inner block ends the read and write accesses before the instances are told, so that
		// code run by the notice finds the octree free to use.
		PoolVector<uint8_t>::Read r = p_octree.read();
		PoolVector<LightmapCaptureOctree>::Write w = capture->octree.write();
		// The cells are copied as raw bytes, so the input must have the memory layout of
		// LightmapCaptureOctree in this build. lightmap_capture_get_octree copies them back the
		// same way, and changing the struct changes the format of both.
		memcpy(w.ptr(), r.ptr(), p_octree.size());
	}
	capture->notify_instances_changed(true, false);
}

PoolVector<uint8_t> RasterizerStorageCommon::lightmap_capture_get_octree(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture);
	ERR_FAIL_COND_V(!capture, PoolVector<uint8_t>());
	PoolVector<uint8_t> out;
	// A capture without cells answers with an empty array and skips the copy, which would have no
	// memory to work on at either end.
	if (capture->octree.size() == 0) {
		return out;
	}
	out.resize(int(capture->octree.size() * sizeof(LightmapCaptureOctree)));
	PoolVector<LightmapCaptureOctree>::Read r = capture->octree.read();
	PoolVector<uint8_t>::Write w = out.write();
	memcpy(w.ptr(), r.ptr(), out.size());
	return out;
}

const PoolVector<RasterizerStorage::LightmapCaptureOctree> *RasterizerStorageCommon::lightmap_capture_get_octree_ptr(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get_or_null(p_capture);
	ERR_FAIL_COND_V(!capture, NULL);
	// Gives the record's own array without copying. The pointer holds until the capture is freed,
	// and its contents change with the next lightmap_capture_set_octree. Null means an unknown
	// handle; a capture whose octree was not set gives a pointer to an empty array, so callers
	// need to check both.
	return &capture->octree;
}


// ---- what was drawn and what is held ----

namespace {
// The per-frame counter an info kind names; null for the memory kinds.
const uint32_t *frame_count(const RasterizerStorageCommon::Info::Counts &p_counts, RedoruRezize::RenderInfo p_info) {
	// Null is the sign for the two callers below to ask memory_info instead. A new per-frame
	// counter needs a case here and a line in counts_since, or it would read as 0 or as a running
	// total in a capture.
	switch (p_info) {
		case RedoruRezize::INFO_OBJECTS_IN_FRAME: return &p_counts.objects;
		case RedoruRezize::INFO_VERTICES_IN_FRAME: return &p_counts.vertices;
		case RedoruRezize::INFO_MATERIAL_CHANGES_IN_FRAME: return &p_counts.material_changes;
		case RedoruRezize::INFO_SHADER_CHANGES_IN_FRAME: return &p_counts.shader_changes;
		case RedoruRezize::INFO_SURFACE_CHANGES_IN_FRAME: return &p_counts.surface_changes;
		case RedoruRezize::INFO_DRAW_CALLS_IN_FRAME: return &p_counts.draw_calls;
		case RedoruRezize::INFO_2D_ITEMS_IN_FRAME: return &p_counts.items_2d;
		case RedoruRezize::INFO_2D_DRAW_CALLS_IN_FRAME: return &p_counts.draw_calls_2d;
		default: return nullptr;
	}
}

// Memory figures wrap to 32 bits, as every answer is an int.
int memory_info(const RasterizerStorageCommon::Info &p_info, RedoruRezize::RenderInfo p_kind) {
	switch (p_kind) {
		// A figure of 3221225472 bytes, 3 GiB, still fits the unsigned type but comes out as
		// -1073741824; a caller can get it back by converting the int to uint32_t.
		case RedoruRezize::INFO_VIDEO_MEM_USED: return int(uint32_t(p_info.texture_memory + p_info.vertex_memory));
		case RedoruRezize::INFO_TEXTURE_MEM_USED: return int(uint32_t(p_info.texture_memory));
		case RedoruRezize::INFO_VERTEX_MEM_USED: return int(uint32_t(p_info.vertex_memory));
		default: return 0; // the total is not known to GL
	}
}

// The counters of a capture: what was drawn since it began.
void counts_since(RasterizerStorageCommon::Info::Counts &r_start, const RasterizerStorageCommon::Info::Counts &p_now) {
	// The start values are overwritten by the differences. As the counters are unsigned 32-bit,
	// the result holds even if one wrapped in between: a start of 4294967290 and a present value
	// of 10 give 16.
	r_start.objects = p_now.objects - r_start.objects;
	r_start.draw_calls = p_now.draw_calls - r_start.draw_calls;
	r_start.material_changes = p_now.material_changes - r_start.material_changes;
	r_start.surface_changes = p_now.surface_changes - r_start.surface_changes;
	r_start.shader_changes = p_now.shader_changes - r_start.shader_changes;
	r_start.vertices = p_now.vertices - r_start.vertices;
	r_start.items_2d = p_now.items_2d - r_start.items_2d;
	r_start.draw_calls_2d = p_now.draw_calls_2d - r_start.draw_calls_2d;
}
} // namespace

void RasterizerStorageCommon::render_info_begin_capture() {
	// Until render_info_end_capture is called, captured_counts holds the totals at the start and
	// not a difference, so read the captured figures after the end.
	info.captured_counts = info.current_counts;
}

void RasterizerStorageCommon::render_info_end_capture() {
	// Call this once per begin. With 100 draw calls at the start and 130 now it leaves 30; a
	// second call would take that 30 for a start value and give 100.
	counts_since(info.captured_counts, info.current_counts);
}

int RasterizerStorageCommon::get_captured_render_info(RedoruRezize::RenderInfo p_info) {
	const uint32_t *count = frame_count(info.captured_counts, p_info);
	// Memory kinds are not part of a capture: they give the figure held at the time of the
	// question, the same as get_render_info does.
	return count ? int(*count) : memory_info(info, p_info);
}

int RasterizerStorageCommon::get_render_info(RedoruRezize::RenderInfo p_info) {
	// Reads last_frame_counts and not current_counts, the counters a capture measures, so the two
	// answers can differ for the same kind.
	const uint32_t *count = frame_count(info.last_frame_counts, p_info);
	return count ? int(*count) : memory_info(info, p_info);
}

// ---- records by handle ----

RasterizerStorageCommon::Instantiable *RasterizerStorageCommon::instance_base_record(RID p_base, RedoruRezize::InstanceType p_type, bool &r_known) const {
	// Looks only in the owner of the given type, so a valid handle of a different kind gives null.
	// r_known tells the two null results apart: false when the type keeps no list of instances,
	// true when it does but the handle is not one of its records.
	for (int i = 0; i < instance_kinds.size(); i++) {
		const InstanceKind &kind = instance_kinds[i];
		if (kind.type == p_type) {
			r_known = true;
			return kind.get(kind.owner, p_base);
		}
	}
	r_known = false;
	return nullptr;
}

void RasterizerStorageCommon::instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) {
	bool known = false;
	// The list is found through the instance's base_type, so that must already be set to the kind
	// of p_base before this call.
	Instantiable *inst = instance_base_record(p_base, p_instance->base_type, known);
	if (!known) {
		// Other kinds keep no list of instances: nothing may depend on them.
		ERR_FAIL();
	}
	ERR_FAIL_COND(!inst);
	// A second add is refused by the list itself.
	inst->instance_list.add(&p_instance->dependency_item);
}

// base_type must still name the old kind here, so reset it after this call. There is no need to
// call this once the base is freed: free_common_record has unlinked the instances by then, and the
// handle no longer finds a record.
void RasterizerStorageCommon::instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) {
	bool known = false;
	Instantiable *inst = instance_base_record(p_base, p_instance->base_type, known);
	if (!known) {
		// Nothing of another kind was ever linked.
		ERR_FAIL();
	}
	ERR_FAIL_COND(!inst);
	inst->instance_list.remove(&p_instance->dependency_item);
}

RedoruRezize::InstanceType RasterizerStorageCommon::get_base_type(RID p_rid) const {
	for (int i = 0; i < instance_kinds.size(); i++) {
		const InstanceKind &kind = instance_kinds[i];
		// Asks each owner in turn whether the handle is its own and reports no error when none
		// claims it, so this can be used to test a handle of unknown kind.
		if (kind.get(kind.owner, p_rid)) {
			return kind.type;
		}
	}
	return RedoruRezize::INSTANCE_NONE;
}

// Returns false, with nothing changed, when the handle belongs to none of the five kinds, so a
// caller can go on to try its own kinds of record.
bool RasterizerStorageCommon::free_common_record(RID p_rid) {
	struct Kind {
		Instantiable *record;
		void (*free)(RasterizerStorageCommon *p_storage, RID p_rid);
	};
	// Each row holds the record as its Instantiable base, which is enough for the notice, while
	// the free function keeps the typed owner needed to release it. The lambdas capture nothing,
	// as only then do they convert to plain function pointers; that is why the storage is passed
	// in. A new kind of record needs a row here as well as a pair in the constructor.
	const Kind kinds[] = {
		{ immediate_owner.get_or_null(p_rid), [](RasterizerStorageCommon *s, RID r) { s->immediate_owner.free(r); } },
		{ light_owner.get_or_null(p_rid), [](RasterizerStorageCommon *s, RID r) { s->light_owner.free(r); } },
		{ reflection_probe_owner.get_or_null(p_rid), [](RasterizerStorageCommon *s, RID r) { s->reflection_probe_owner.free(r); } },
		{ gi_probe_owner.get_or_null(p_rid), [](RasterizerStorageCommon *s, RID r) { s->gi_probe_owner.free(r); } },
		{ lightmap_capture_owner.get_or_null(p_rid), [](RasterizerStorageCommon *s, RID r) { s->lightmap_capture_owner.free(r); } },
	};
	for (const Kind &kind : kinds) {
		if (kind.record) {
			// The instances are unlinked while the record still exists. Freeing first would
			// destroy the list they hang in and leave base_removed with a handle that finds
			// nothing.
			kind.record->notify_instances_removed();
			kind.free(this, p_rid);
			return true;
		}
	}
	return false;
}
