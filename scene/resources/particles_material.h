#ifndef QV_PARTICLES_MATERIAL_H
#define QV_PARTICLES_MATERIAL_H

// ParticlesMaterial: the ready-made process material of GPU particles.
// Emission settings, twelve animated parameters (value, randomness and an
// optional curve texture each), a colour or colour ramp, gravity, trails
// and three flags. Numbers and textures go to the server material at once
// as uniforms; the shape settings (flags, emission shape, and which
// textures are set) only queue the material, and the next flush_changes
// (an idle callback of the scene tree) packs them into a 32-bit
// MaterialKey and reuses or generates the "particles" shader of that key.
// The text is a function of the key alone.
//
// Class-wide state lives between init_shaders and finish_shaders; no
// material may live outside that span. The recursive class mutex guards
// the dirty list, the cache, every current_key and the fields the key is
// made of (a material made on a script thread is queued from birth); the
// other setters store and send without it.

#include "core/math/vector3.h"
#include "scene/resources/material.h"
#include "scene/resources/material_dirty_list.h"
#include "scene/resources/material_shader_cache.h"

class CurveTexture;
class GradientTexture;

class ParticlesMaterial : public Material {
	QVCLASS(ParticlesMaterial, Material);

public:
	// Int-backed: scripts and files may hand any integer, which a mode
	// setter stores as given.
	enum Parameter : int {
		PARAM_INITIAL_LINEAR_VELOCITY,
		PARAM_ANGULAR_VELOCITY,
		PARAM_ORBIT_VELOCITY,
		PARAM_LINEAR_ACCEL,
		PARAM_RADIAL_ACCEL,
		PARAM_TANGENTIAL_ACCEL,
		PARAM_DAMPING,
		PARAM_ANGLE,
		PARAM_SCALE,
		PARAM_HUE_VARIATION,
		PARAM_ANIM_SPEED,
		PARAM_ANIM_OFFSET,
		PARAM_MAX
	};

	enum Flags : int {
		FLAG_ALIGN_Y_TO_VELOCITY,
		FLAG_ROTATE_Y,
		FLAG_DISABLE_Z,
		FLAG_MAX
	};

	enum EmissionShape : int {
		EMISSION_SHAPE_POINT,
		EMISSION_SHAPE_SPHERE,
		EMISSION_SHAPE_BOX,
		EMISSION_SHAPE_POINTS,
		EMISSION_SHAPE_DIRECTED_POINTS,
		EMISSION_SHAPE_MAX
	};

	// The shape settings as one value. Bits: 0-15 which parameter textures
	// are set (12-15 unused), 16 colour ramp, 17-20 flags (20 unused), 21-23
	// emission shape, 24 trail size, 25 trail colour, 26 invalid, 27 emission
	// colour texture (points shapes only), 28-31 unused. Every computed key
	// has the invalid bit clear.
	struct MaterialKey {
		uint32_t key = INVALID;
		static constexpr uint32_t PARAM_TEXTURE_SHIFT = 0;
		static constexpr uint32_t COLOR_RAMP = 1u << 16;
		static constexpr uint32_t FLAG_SHIFT = 17;
		static constexpr uint32_t EMISSION_SHAPE_SHIFT = 21;
		static constexpr uint32_t EMISSION_SHAPE_MASK = 7u << 21;
		static constexpr uint32_t TRAIL_SIZE = 1u << 24;
		static constexpr uint32_t TRAIL_COLOR = 1u << 25;
		static constexpr uint32_t INVALID = 1u << 26;
		static constexpr uint32_t EMISSION_COLOR = 1u << 27;
		bool operator<(const MaterialKey &p_key) const { return key < p_key.key; }
		bool operator==(const MaterialKey &p_key) const { return key == p_key.key; }
	};

	using ShaderData = MaterialShaderData;

	// The uniform names of every value a material sends.
	struct ShaderNames {
		StringName direction;
		StringName spread;
		StringName flatness;
		StringName param[PARAM_MAX]; // indexed by Parameter
		StringName param_random[PARAM_MAX];
		StringName param_texture[PARAM_MAX];
		StringName color;
		StringName color_ramp;
		StringName emission_sphere_radius;
		StringName emission_box_extents;
		StringName emission_texture_point_count;
		StringName emission_texture_points;
		StringName emission_texture_normal;
		StringName emission_texture_color;
		StringName trail_divisor;
		StringName trail_size_modifier;
		StringName trail_color_modifier;
		StringName gravity;
		StringName lifetime_randomness;
	};

private:
	static MaterialShaderCache shader_map; // by key value
	static MaterialDirtyList<ParticlesMaterial> dirty_materials; // also holds the class mutex
	static ShaderNames *shader_names;

	MaterialKey current_key; // the cached shader this material uses; invalid before its first update
	SelfList<ParticlesMaterial> element; // membership in dirty_materials

	Vector3 direction;
	float spread = 0; // degrees
	float flatness = 0;
	float parameters[PARAM_MAX] = {};
	float randomness[PARAM_MAX] = {};
	Ref<Texture> tex_parameters[PARAM_MAX];
	Color color;
	Ref<Texture> color_ramp;
	bool flags[FLAG_MAX] = {};
	EmissionShape emission_shape = EMISSION_SHAPE_POINT; // within 0..EMISSION_SHAPE_MAX - 1 (the setter guards)
	float emission_sphere_radius = 0;
	Vector3 emission_box_extents;
	Ref<Texture> emission_point_texture;
	Ref<Texture> emission_normal_texture;
	Ref<Texture> emission_color_texture;
	int emission_point_count = 1;
	int trail_divisor = 1;
	Ref<CurveTexture> trail_size_modifier;
	Ref<GradientTexture> trail_color_modifier;
	Vector3 gravity; // as set; a zero vector is sent as a tiny downward pull
	float lifetime_randomness = 0;

	MaterialKey _compute_key() const;
	void _update_shader();
	void _queue_shader_update() { dirty_materials.queue(&element); }
	// Stores one of the fields the key is made of and queues the material,
	// under the class mutex the main thread's flush reads them under.
	template <class T, class V>
	void _set_key_field(T &r_field, const V &p_value) {
		MutexLock lock(dirty_materials.get_mutex());
		r_field = p_value;
		_queue_shader_update();
	}
	void _send(const StringName &p_name, const Variant &p_value);

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	// The source for a key.
	static String generate_code(uint32_t p_key);

	void set_direction(Vector3 p_direction);
	Vector3 get_direction() const { return direction; }
	void set_spread(float p_spread);
	float get_spread() const { return spread; }
	void set_flatness(float p_flatness);
	float get_flatness() const { return flatness; }
	void set_param(Parameter p_param, float p_value);
	float get_param(Parameter p_param) const;
	void set_param_randomness(Parameter p_param, float p_value);
	float get_param_randomness(Parameter p_param) const;
	void set_param_texture(Parameter p_param, const Ref<Texture> &p_texture);
	Ref<Texture> get_param_texture(Parameter p_param) const;
	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_color_ramp(const Ref<Texture> &p_texture);
	Ref<Texture> get_color_ramp() const { return color_ramp; }
	void set_flag(Flags p_flag, bool p_enable);
	bool get_flag(Flags p_flag) const;
	void set_emission_shape(EmissionShape p_shape);
	EmissionShape get_emission_shape() const { return emission_shape; }
	void set_emission_sphere_radius(float p_radius);
	float get_emission_sphere_radius() const { return emission_sphere_radius; }
	void set_emission_box_extents(Vector3 p_extents);
	Vector3 get_emission_box_extents() const { return emission_box_extents; }
	void set_emission_point_texture(const Ref<Texture> &p_points);
	Ref<Texture> get_emission_point_texture() const { return emission_point_texture; }
	void set_emission_normal_texture(const Ref<Texture> &p_normals);
	Ref<Texture> get_emission_normal_texture() const { return emission_normal_texture; }
	void set_emission_color_texture(const Ref<Texture> &p_colors);
	Ref<Texture> get_emission_color_texture() const { return emission_color_texture; }
	void set_emission_point_count(int p_count);
	int get_emission_point_count() const { return emission_point_count; }
	void set_trail_divisor(int p_divisor);
	int get_trail_divisor() const { return trail_divisor; }
	void set_trail_size_modifier(const Ref<CurveTexture> &p_trail_size_modifier);
	Ref<CurveTexture> get_trail_size_modifier() const;
	void set_trail_color_modifier(const Ref<GradientTexture> &p_trail_color_modifier);
	Ref<GradientTexture> get_trail_color_modifier() const;
	void set_gravity(const Vector3 &p_gravity);
	Vector3 get_gravity() const { return gravity; }
	void set_lifetime_randomness(float p_lifetime);
	float get_lifetime_randomness() const { return lifetime_randomness; }

	static void init_shaders();
	static void finish_shaders();
	static void flush_changes();
	// The cache entry of a key (tests read the user counts); null when none.
	static const ShaderData *get_cached_shader(uint32_t p_key);
	bool is_queued_for_update() const { return element.in_list(); }
	uint32_t get_current_key() const { return current_key.key; }
	// The key the current settings give (what the next update will use).
	uint32_t get_settings_key() const { return _compute_key().key; }

	Shader::Mode get_shader_mode() const override { return Shader::MODE_PARTICLES; }

	ParticlesMaterial();
	~ParticlesMaterial() override;
};

#endif // QV_PARTICLES_MATERIAL_H
