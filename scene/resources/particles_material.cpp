/*
 * Splits every property change of a particle material into two paths: a uniform sent to the render
 * server at once, or a delayed choice of shader. Plain setters store their value and call _send,
 * while setters of fields that feed the key go through _set_key_field, and flush_changes later
 * runs _update_shader on what was queued. That step recomputes the key and, only if it differs,
 * trades the material's use of one cached shader for another. init_shaders has to run before the
 * first material is made, because the constructor already sends uniforms by the names it fills in.
 */
#include "scene/resources/particles_material.h"

#include "core/base/mutex.h"
#include "scene/resources/texture_curve.h"
#include "scene/resources/texture_gradient.h"
#include "servers/redoru_rezize.h"

MaterialShaderCache ParticlesMaterial::shader_map;
MaterialDirtyList<ParticlesMaterial> ParticlesMaterial::dirty_materials;
ParticlesMaterial::ShaderNames *ParticlesMaterial::shader_names = nullptr;

namespace {

// What each parameter is called in the shader, and the value range a curve
// texture without a curve gets when it is set (none for the two
// parameters whose curves are not scaled by the value).
struct ParameterRow {
	const char *value;
	const char *random;
	// Spelled out rather than built from the value name, because the names are not regular: the
	// angle row pairs "initial_angle" with "angle_texture".
	const char *texture;
	// When false, set_param_texture skips the curve set-up and the two zeros that follow are never
	// read.
	bool has_range;
	float curve_min;
	float curve_max;
};

// Indexed by ParticlesMaterial::Parameter.
const ParameterRow parameter_rows[ParticlesMaterial::PARAM_MAX] = {
	{ "initial_linear_velocity", "initial_linear_velocity_random", "linear_velocity_texture", false, 0, 0 },
	{ "angular_velocity", "angular_velocity_random", "angular_velocity_texture", true, -360, 360 },
	{ "orbit_velocity", "orbit_velocity_random", "orbit_velocity_texture", true, -500, 500 },
	{ "linear_accel", "linear_accel_random", "linear_accel_texture", true, -200, 200 },
	{ "radial_accel", "radial_accel_random", "radial_accel_texture", true, -200, 200 },
	{ "tangent_accel", "tangent_accel_random", "tangent_accel_texture", true, -200, 200 },
	{ "damping", "damping_random", "damping_texture", true, 0, 100 },
	{ "initial_angle", "initial_angle_random", "angle_texture", true, -360, 360 },
	{ "scale", "scale_random", "scale_texture", true, 0, 1 },
	{ "hue_variation", "hue_variation_random", "hue_variation_texture", true, -1, 1 },
	{ "anim_speed", "anim_speed_random", "anim_speed_texture", true, 0, 200 },
	{ "anim_offset", "anim_offset_random", "anim_offset_texture", false, 0, 0 },
};

// A curve texture set without a curve gets a flat one over the range its
// parameter is read in; anything else is left alone.
void _adjust_curve_range(const Ref<Texture> &p_texture, float p_min, float p_max) {
	// The conversion leaves curve_tex null for a null reference or for a texture of another class,
	// so both fall through the check.
	Ref<CurveTexture> curve_tex = p_texture;
	if (curve_tex.is_valid()) {
		curve_tex->ensure_default_setup(p_min, p_max);
	}
}

} // namespace

// Packs the settings into disjoint bit fields. For example, a scale curve (parameter 8), the
// disable-Z flag (flag 2) and the box shape (2) give 1<<8 | 1<<19 | 2<<21 = 0x480100. A material
// with no textures, no flags and the point shape gives 0.
ParticlesMaterial::MaterialKey ParticlesMaterial::_compute_key() const {
	MaterialKey mk;
	mk.key = 0;
	for (int i = 0; i < PARAM_MAX; i++) {
		if (tex_parameters[i].is_valid()) {
			// The field has 16 bits and the parameters use 12, so a seventeenth parameter would
			// run into COLOR_RAMP.
			mk.key |= 1u << (MaterialKey::PARAM_TEXTURE_SHIFT + i);
		}
	}
	for (int i = 0; i < FLAG_MAX; i++) {
		if (flags[i]) {
			// Flags start at bit 17 and the shape at bit 21, which leaves room for four flags; a
			// fifth would overlap the shape.
			mk.key |= 1u << (MaterialKey::FLAG_SHIFT + i);
		}
	}
	mk.key |= color_ramp.is_valid() ? MaterialKey::COLOR_RAMP : 0;
	mk.key |= (uint32_t(emission_shape) << MaterialKey::EMISSION_SHAPE_SHIFT) & MaterialKey::EMISSION_SHAPE_MASK;
	mk.key |= trail_size_modifier.is_valid() ? MaterialKey::TRAIL_SIZE : 0;
	mk.key |= trail_color_modifier.is_valid() ? MaterialKey::TRAIL_COLOR : 0;
	// The colour texture counts only for the two points shapes. Setting one on a sphere leaves the
	// key as it was, so materials that differ only in an unused texture still share a shader.
	const bool points = emission_shape == EMISSION_SHAPE_POINTS || emission_shape == EMISSION_SHAPE_DIRECTED_POINTS;
	mk.key |= points && emission_color_texture.is_valid() ? MaterialKey::EMISSION_COLOR : 0;
	return mk;
}

// The caller holds the class mutex (when there is one).
void ParticlesMaterial::_update_shader() {
	// Done before the early return, so a material whose key turns out unchanged leaves the queue
	// too.
	dirty_materials.unlink(&element);
	const MaterialKey mk = _compute_key();
	// Setters queue even when the new value equals the old one, or when one curve replaces
	// another; this comparison is what keeps such changes from touching the cache.
	if (mk == current_key) {
		return;
	}
	// On the first update the old key is INVALID. No computed key has that bit, so no shader is
	// ever stored under it.
	shader_map.release(current_key.key);
	// Must follow every change of binding, because the next update and the destructor release
	// whatever key is recorded here.
	current_key = mk;
	// The source is generated only when no shader exists for the key yet; otherwise the material
	// joins the existing one.
	if (!shader_map.bind_existing(get_rid(), mk.key)) {
		shader_map.bind_new(get_rid(), mk.key, generate_code(mk.key));
	}
}

// Several changes made between two flushes are settled together, since the key is computed from
// the fields as they stand now.
void ParticlesMaterial::flush_changes() {
	dirty_materials.flush(&ParticlesMaterial::_update_shader);
}

const ParticlesMaterial::ShaderData *ParticlesMaterial::get_cached_shader(uint32_t p_key) {
	return shader_map.find(p_key);
}

// Stores nothing itself, so each setter must also keep its own copy for the getter to return.
void ParticlesMaterial::_send(const StringName &p_name, const Variant &p_value) {
	RedoruRezize::get_singleton()->material_set_param(get_rid(), p_name, p_value);
}

/* Settings */

void ParticlesMaterial::set_direction(Vector3 p_direction) {
	direction = p_direction;
	_send(shader_names->direction, direction);
}

void ParticlesMaterial::set_spread(float p_spread) {
	spread = p_spread;
	_send(shader_names->spread, p_spread);
}

void ParticlesMaterial::set_flatness(float p_flatness) {
	flatness = p_flatness;
	_send(shader_names->flatness, p_flatness);
}

void ParticlesMaterial::set_param(Parameter p_param, float p_value) {
	// The enumeration can carry any integer, so a negative or too large index is turned away
	// before it reaches the arrays.
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	parameters[p_param] = p_value;
	_send(shader_names->param[p_param], p_value);
}

float ParticlesMaterial::get_param(Parameter p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return parameters[p_param];
}

void ParticlesMaterial::set_param_randomness(Parameter p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	randomness[p_param] = p_value;
	_send(shader_names->param_random[p_param], p_value);
}

float ParticlesMaterial::get_param_randomness(Parameter p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return randomness[p_param];
}

void ParticlesMaterial::set_param_texture(Parameter p_param, const Ref<Texture> &p_texture) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	// Only the presence of the texture enters the key. The texture itself travels as a uniform, so
	// swapping one curve for another needs the send below but no new shader.
	_set_key_field(tex_parameters[p_param], p_texture);
	_send(shader_names->param_texture[p_param], p_texture);
	const ParameterRow &row = parameter_rows[p_param];
	if (row.has_range) {
		_adjust_curve_range(p_texture, row.curve_min, row.curve_max);
	}
}

Ref<Texture> ParticlesMaterial::get_param_texture(Parameter p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, Ref<Texture>());
	return tex_parameters[p_param];
}

void ParticlesMaterial::set_color(const Color &p_color) {
	_send(shader_names->color, p_color);
	// Kept and sent even while a ramp is set, so the plain colour is in place again once the ramp
	// is removed.
	color = p_color;
}

void ParticlesMaterial::set_color_ramp(const Ref<Texture> &p_texture) {
	// A null texture is valid input: it clears the ramp bit at the next flush.
	_set_key_field(color_ramp, p_texture);
	_send(shader_names->color_ramp, p_texture);
}

void ParticlesMaterial::set_flag(Flags p_flag, bool p_enable) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	_set_key_field(flags[p_flag], p_enable);
}

bool ParticlesMaterial::get_flag(Flags p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

void ParticlesMaterial::set_emission_shape(EmissionShape p_shape) {
	// Keeps the shape within 0 to 4, which fits the three key bits without being cut by the mask.
	ERR_FAIL_INDEX(p_shape, EMISSION_SHAPE_MAX);
	_set_key_field(emission_shape, p_shape);
}

void ParticlesMaterial::set_emission_sphere_radius(float p_radius) {
	emission_sphere_radius = p_radius;
	_send(shader_names->emission_sphere_radius, p_radius);
}

void ParticlesMaterial::set_emission_box_extents(Vector3 p_extents) {
	emission_box_extents = p_extents;
	_send(shader_names->emission_box_extents, p_extents);
}

void ParticlesMaterial::set_emission_point_texture(const Ref<Texture> &p_points) {
	// A plain store without the mutex, because neither this texture nor the normal texture is part
	// of the key; the shape alone selects the code that reads them.
	emission_point_texture = p_points;
	_send(shader_names->emission_texture_points, p_points);
}

void ParticlesMaterial::set_emission_normal_texture(const Ref<Texture> &p_normals) {
	emission_normal_texture = p_normals;
	_send(shader_names->emission_texture_normal, p_normals);
}

void ParticlesMaterial::set_emission_color_texture(const Ref<Texture> &p_colors) {
	_set_key_field(emission_color_texture, p_colors);
	_send(shader_names->emission_texture_color, p_colors);
}

void ParticlesMaterial::set_emission_point_count(int p_count) {
	emission_point_count = p_count;
	_send(shader_names->emission_texture_point_count, p_count);
}

void ParticlesMaterial::set_trail_divisor(int p_divisor) {
	trail_divisor = p_divisor;
	_send(shader_names->trail_divisor, p_divisor);
}

void ParticlesMaterial::set_trail_size_modifier(const Ref<CurveTexture> &p_trail_size_modifier) {
	_set_key_field(trail_size_modifier, p_trail_size_modifier);
	// Null removes the modifier and is still sent below, so only a real curve gets its default
	// range of 0 to 1.
	if (p_trail_size_modifier.is_valid()) {
		p_trail_size_modifier->ensure_default_setup(0.0, 1.0);
	}
	_send(shader_names->trail_size_modifier, p_trail_size_modifier);
}

Ref<CurveTexture> ParticlesMaterial::get_trail_size_modifier() const {
	return trail_size_modifier;
}

void ParticlesMaterial::set_trail_color_modifier(const Ref<GradientTexture> &p_trail_color_modifier) {
	_set_key_field(trail_color_modifier, p_trail_color_modifier);
	_send(shader_names->trail_color_modifier, p_trail_color_modifier);
}

Ref<GradientTexture> ParticlesMaterial::get_trail_color_modifier() const {
	return trail_color_modifier;
}

void ParticlesMaterial::set_gravity(const Vector3 &p_gravity) {
	gravity = p_gravity;
	// A zero gravity would make the 3D tangential force normalize a zero
	// vector; a tiny pull keeps its direction defined.
	const Vector3 sent = gravity == Vector3() ? Vector3(0, -0.000001, 0) : gravity;
	_send(shader_names->gravity, sent);
}

void ParticlesMaterial::set_lifetime_randomness(float p_lifetime) {
	lifetime_randomness = p_lifetime;
	_send(shader_names->lifetime_randomness, p_lifetime);
}

/* Property filter */

// Takes the place of the base's filter, so "next_pass" keeps its usage and
// is saved like any other property.
void ParticlesMaterial::_validate_property(PropertyInfo &p_property) const {
	const String &name = p_property.name;
	const bool points = emission_shape == EMISSION_SHAPE_POINTS || emission_shape == EMISSION_SHAPE_DIRECTED_POINTS;
	// Each line pairs a property with the setting that makes it irrelevant. With the box shape,
	// for instance, the sphere radius and all point properties are hidden and the box extents
	// stay. The "<" test relies on both points shapes coming last in the enumeration.
	const bool hidden =
			(name == "color" && color_ramp.is_valid()) ||
			(name == "emission_sphere_radius" && emission_shape != EMISSION_SHAPE_SPHERE) ||
			(name == "emission_box_extents" && emission_shape != EMISSION_SHAPE_BOX) ||
			((name == "emission_point_texture" || name == "emission_color_texture") && emission_shape < EMISSION_SHAPE_POINTS) ||
			(name == "emission_normal_texture" && emission_shape != EMISSION_SHAPE_DIRECTED_POINTS) ||
			(name == "emission_point_count" && !points) ||
			(name.begins_with("orbit_") && !flags[FLAG_DISABLE_Z]);
	if (hidden) {
		// Clears all usage flags, not just the editor one; the stored value in the material is
		// untouched and its getter still returns it.
		p_property.usage = 0;
	}
}

/* Class-wide state */

void ParticlesMaterial::init_shaders() {
	dirty_materials.create();
	shader_names = memnew(ShaderNames);
	ShaderNames &n = *shader_names;
	n.direction = "direction";
	n.spread = "spread";
	n.flatness = "flatness";
	for (int i = 0; i < PARAM_MAX; i++) {
		// A Parameter added without a table row would leave a zero-filled entry and a null name
		// here, so the table has to grow with the enumeration.
		n.param[i] = parameter_rows[i].value;
		n.param_random[i] = parameter_rows[i].random;
		n.param_texture[i] = parameter_rows[i].texture;
	}
	n.color = "color_value";
	n.color_ramp = "color_ramp";
	n.emission_sphere_radius = "emission_sphere_radius";
	n.emission_box_extents = "emission_box_extents";
	n.emission_texture_point_count = "emission_texture_point_count";
	n.emission_texture_points = "emission_texture_points";
	n.emission_texture_normal = "emission_texture_normal";
	n.emission_texture_color = "emission_texture_color";
	n.trail_divisor = "trail_divisor";
	n.trail_size_modifier = "trail_size_modifier";
	n.trail_color_modifier = "trail_color_modifier";
	n.gravity = "gravity";
	n.lifetime_randomness = "lifetime_randomness";
}

void ParticlesMaterial::finish_shaders() {
	dirty_materials.destroy();
	if (shader_names) {
		memdelete(shader_names);
		// Reset so that a later init_shaders starts from the same state as the first.
		shader_names = nullptr;
	}
}

/* Life */

ParticlesMaterial::ParticlesMaterial() :
		element(this) {
	// The first shape setter below queues the material: held across the
	// whole set-up, so that a flush on the main thread never runs on a
	// material a script thread is still making.
	MutexLock lock(dirty_materials.get_mutex());
	// Differs from every computed key, so the first update always binds a shader, even for the
	// default settings whose key is 0.
	current_key.key = MaterialKey::INVALID;
	set_direction(Vector3(1, 0, 0));
	set_spread(45);
	set_flatness(0);
	for (int i = 0; i < PARAM_MAX; i++) {
		// Scale starts at 1 because it is a factor; the other eleven parameters start at 0,
		// meaning no effect.
		set_param(Parameter(i), i == PARAM_SCALE ? 1 : 0);
	}
	// Takes the class mutex again inside _set_key_field, which works only because that mutex is
	// recursive.
	set_emission_shape(EMISSION_SHAPE_POINT);
	set_emission_sphere_radius(1);
	set_emission_box_extents(Vector3(1, 1, 1));
	set_trail_divisor(1);
	set_gravity(Vector3(0, -9.8, 0));
	set_lifetime_randomness(0);
	set_emission_point_count(1);
	for (int i = 0; i < PARAM_MAX; i++) {
		set_param_randomness(Parameter(i), 0);
	}
	// Written directly, which is allowed here because the constructor already holds the mutex.
	for (bool &f : flags) {
		f = false;
	}
	set_color(Color(1, 1, 1, 1));
	_queue_shader_update();
}

ParticlesMaterial::~ParticlesMaterial() {
	{
		// Release and unlink share one lock, so a flush on another thread cannot pick up the
		// material between the two steps.
		MutexLock lock(dirty_materials.get_mutex());
		if (shader_map.release(current_key.key)) {
			RedoruRezize::get_singleton()->material_set_shader(get_rid(), RID());
		}
		// A material may die while still queued; leaving its element linked would have the next
		// flush visit a destroyed object.
		dirty_materials.unlink(&element);
	}
	// The references are dropped after the scope above has ended, so textures that die with the
	// material do so without this destructor holding the class mutex.
	trail_color_modifier.unref();
	trail_size_modifier.unref();
	emission_color_texture.unref();
	emission_normal_texture.unref();
	emission_point_texture.unref();
	color_ramp.unref();
	for (Ref<Texture> &t : tex_parameters) {
		t.unref();
	}
}
