#ifndef QV_CPU_PARTICLES_2D_H
#define QV_CPU_PARTICLES_2D_H

// CPUParticles2D: a fixed pool of particles simulated on the main thread and
// drawn as one multimesh of a textured quad. The instance buffer is written
// after every update and uploaded by the rendering server's "frame_pre_draw"
// handler, which may run on the render thread: update_mutex guards it.

#include "core/templates/pool_vector.h"
#include "scene/2d/node_2d.h"
#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"
#include "scene/resources/texture.h"

class Mutex;

class CPUParticles2D : public Node2D {
	QVCLASS(CPUParticles2D, Node2D);

public:
	enum DrawOrder : int {
		DRAW_ORDER_INDEX,
		DRAW_ORDER_LIFETIME,
	};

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
		FLAG_ROTATE_Y, // stored only: nothing in 2D reads it
		FLAG_DISABLE_Z, // stored only
		FLAG_MAX
	};

	enum EmissionShape : int {
		EMISSION_SHAPE_POINT,
		EMISSION_SHAPE_SPHERE,
		EMISSION_SHAPE_RECTANGLE,
		EMISSION_SHAPE_POINTS,
		EMISSION_SHAPE_DIRECTED_POINTS,
		EMISSION_SHAPE_MAX
	};

	// Floats per instance record: 8 of transform, 1 packed colour, 4 custom.
	static constexpr int RECORD_FLOATS = 13;
	// The record array's size, RECORD_FLOATS times the amount, must stay an int.
	static constexpr int MAX_AMOUNT = INT32_MAX / RECORD_FLOATS;

	// One pool slot. A zeroed record is an inactive particle.
	struct Particle {
		Transform2D transform; // axes carry the scale; origin is the position
		Color color; // after ramp, hue shift and base colour
		float custom[4]; // [1] life phase, [2] animation phase; [0], [3] stay 0
		float rotation; // radians
		Vector2 velocity; // units per second
		bool active;
		float angle_rand; // uniform in [0, 1], drawn at start
		float scale_rand;
		float hue_rand;
		float anim_offset_rand;
		float time; // seconds since the start
		float lifetime; // this particle's own, <= the node's lifetime
		Color base_color; // from emission_colors, else white
		uint32_t seed; // replayed every step for the per-step randomness
	};

private:
	bool emitting = false; // the constructor switches it on with processing
	float time = 0; // emission clock, in [0, lifetime]; exactly 0 triggers pre-process
	float inactive_time = 0; // processing time spent not emitting
	float frame_remainder = 0; // fixed-rate time left over from the last step, < 1 / fixed_fps
	int cycle = 0; // completed emission cycles
	bool redraw = false; // registered for upload and drawing the multimesh

	RID mesh; // the quad; owned
	RID multimesh; // instances the quad; owned

	PoolVector<Particle> particles; // size is the amount (>= 1)
	PoolVector<float> particle_data; // RECORD_FLOATS per slot; guarded by update_mutex
	PoolVector<int> particle_order; // scratch of the lifetime draw order, one per slot

	bool one_shot = false;
	float lifetime = 1.0; // > 0 (the setter refuses the rest)
	float pre_process_time = 0;
	float explosiveness_ratio = 0;
	float randomness_ratio = 0;
	float lifetime_randomness = 0;
	float speed_scale = 1.0;
	bool local_coords = true;
	int fixed_fps = 0; // 0 steps with the frame delta
	bool fractional_delta = true;

	Transform2D inv_emission_transform; // inverse global transform, kept while drawing in world space

	DrawOrder draw_order = DRAW_ORDER_INDEX;
	Ref<Texture> texture; // "changed" connected to _texture_changed while set
	Ref<Texture> normalmap;

	Vector2 direction = Vector2(1, 0);
	float spread = 45; // degrees, half the cone
	float params[PARAM_MAX] = {};
	float param_randomness[PARAM_MAX] = {};
	Ref<Curve> param_curves[PARAM_MAX];
	Color color = Color(1, 1, 1, 1);
	Ref<Gradient> color_ramp;
	bool particle_flags[FLAG_MAX] = {};

	EmissionShape emission_shape = EMISSION_SHAPE_POINT;
	float emission_sphere_radius = 1.0;
	Vector2 emission_rect_extents = Vector2(1, 1);
	PoolVector<Vector2> emission_points;
	PoolVector<Vector2> emission_normals; // used only when as long as emission_points
	PoolVector<Color> emission_colors; // same
	Vector2 gravity = Vector2(0, 98);

	Mutex *update_mutex = nullptr; // owned

	void _update_internal();
	void _particles_process(float p_delta);
	void _start_particle(Particle &p, const Transform2D &p_emission, const Transform2D &p_velocity_xform);
	void _advance_particle(Particle &p, float p_delta, const Transform2D &p_emission);
	void _finish_particle(Particle &p, float p_local_delta);
	void _update_particle_data_buffer();
	void _write_record_transform(float *r_record, const Particle &p) const;
	void _set_redraw(bool p_redraw);
	void _update_mesh_texture();
	void _texture_changed();
	void _update_render_thread();

protected:
	static void _bind_methods();
	void _notification(int p_what);
	void _validate_property(PropertyInfo &property) const override;

public:
	void set_emitting(bool p_emitting);
	bool is_emitting() const { return emitting; }
	void set_amount(int p_amount);
	int get_amount() const { return particles.size(); }
	void set_lifetime(float p_lifetime);
	float get_lifetime() const { return lifetime; }
	void set_one_shot(bool p_one_shot) { one_shot = p_one_shot; }
	bool get_one_shot() const { return one_shot; }
	void set_pre_process_time(float p_time) { pre_process_time = p_time; }
	float get_pre_process_time() const { return pre_process_time; }
	void set_explosiveness_ratio(float p_ratio) { explosiveness_ratio = p_ratio; }
	float get_explosiveness_ratio() const { return explosiveness_ratio; }
	void set_randomness_ratio(float p_ratio) { randomness_ratio = p_ratio; }
	float get_randomness_ratio() const { return randomness_ratio; }
	void set_lifetime_randomness(float p_random) { lifetime_randomness = p_random; }
	float get_lifetime_randomness() const { return lifetime_randomness; }
	void set_use_local_coordinates(bool p_enable);
	bool get_use_local_coordinates() const { return local_coords; }
	void set_fixed_fps(int p_count) { fixed_fps = p_count; }
	int get_fixed_fps() const { return fixed_fps; }
	void set_fractional_delta(bool p_enable) { fractional_delta = p_enable; }
	bool get_fractional_delta() const { return fractional_delta; }
	void set_speed_scale(float p_scale) { speed_scale = p_scale; }
	float get_speed_scale() const { return speed_scale; }
	void set_draw_order(DrawOrder p_order) { draw_order = p_order; }
	DrawOrder get_draw_order() const { return draw_order; }
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normalmap(const Ref<Texture> &p_normalmap);
	Ref<Texture> get_normalmap() const { return normalmap; }

	void set_direction(Vector2 p_direction) { direction = p_direction; }
	Vector2 get_direction() const { return direction; }
	void set_spread(float p_spread) { spread = p_spread; }
	float get_spread() const { return spread; }
	void set_param(Parameter p_param, float p_value);
	float get_param(Parameter p_param) const;
	void set_param_randomness(Parameter p_param, float p_value);
	float get_param_randomness(Parameter p_param) const;
	void set_param_curve(Parameter p_param, const Ref<Curve> &p_curve);
	Ref<Curve> get_param_curve(Parameter p_param) const;
	void set_color(const Color &p_color) { color = p_color; }
	Color get_color() const { return color; }
	void set_color_ramp(const Ref<Gradient> &p_ramp) { color_ramp = p_ramp; }
	Ref<Gradient> get_color_ramp() const { return color_ramp; }
	void set_particle_flag(Flags p_flag, bool p_enable);
	bool get_particle_flag(Flags p_flag) const;

	void set_emission_shape(EmissionShape p_shape);
	EmissionShape get_emission_shape() const { return emission_shape; }
	void set_emission_sphere_radius(float p_radius) { emission_sphere_radius = p_radius; }
	float get_emission_sphere_radius() const { return emission_sphere_radius; }
	void set_emission_rect_extents(Vector2 p_extents) { emission_rect_extents = p_extents; }
	Vector2 get_emission_rect_extents() const { return emission_rect_extents; }
	void set_emission_points(const PoolVector<Vector2> &p_points) { emission_points = p_points; }
	PoolVector<Vector2> get_emission_points() const { return emission_points; }
	void set_emission_normals(const PoolVector<Vector2> &p_normals) { emission_normals = p_normals; }
	PoolVector<Vector2> get_emission_normals() const { return emission_normals; }
	void set_emission_colors(const PoolVector<Color> &p_colors) { emission_colors = p_colors; }
	PoolVector<Color> get_emission_colors() const { return emission_colors; }
	void set_gravity(const Vector2 &p_gravity) { gravity = p_gravity; }
	Vector2 get_gravity() const { return gravity; }

	String get_configuration_warning() const override;
	void restart();
	// Takes over the settings of a Particles2D and of its particles material.
	void convert_from_particles(Node *p_particles);

	// Read access for tests and tools: the pool, the buffer and the clock.
	PoolVector<Particle> get_particles() const { return particles; }
	PoolVector<float> get_particle_data() const { return particle_data; }
	float get_emission_time() const { return time; }
	int get_cycle() const { return cycle; }
	bool is_redraw_on() const { return redraw; }
	RID get_multimesh_rid() const { return multimesh; }
	RID get_mesh_rid() const { return mesh; }
	// One driver call as the internal-process notification runs it.
	void update_for_test() { _update_internal(); }
	void step_for_test(float p_delta) { _particles_process(p_delta); }

	CPUParticles2D();
	~CPUParticles2D();
};


#endif // QV_CPU_PARTICLES_2D_H
