#ifndef QV_CPU_PARTICLES_H
#define QV_CPU_PARTICLES_H

// CPUParticles: a fixed pool of 3D particles simulated on the main thread
// and drawn as the instances of one server multimesh of the node's mesh.
// The instance buffer is filled after every update that stepped and handed
// to the server by the "frame_pre_draw" handler, which may run on the
// render thread: buffer_mutex guards the buffer and its dirty flag.

#include "core/templates/pool_vector.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"
#include "scene/resources/mesh.h"

class Mutex;

class CPUParticles : public GeometryInstance {
	QVCLASS(CPUParticles, GeometryInstance);

public:
	enum DrawOrder : int {
		DRAW_ORDER_INDEX,
		DRAW_ORDER_LIFETIME,
		DRAW_ORDER_VIEW_DEPTH,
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

	// Floats per instance: 12 of transform rows, 1 packed colour, 4 custom.
	static constexpr int INSTANCE_FLOATS = 17;
	// The instance buffer's size, INSTANCE_FLOATS times the amount, must stay an int.
	static constexpr int MAX_AMOUNT = INT32_MAX / INSTANCE_FLOATS;

	struct Particle {
		Transform transform; // basis = orientation times scale; in local or global space per local_coords
		Color color; // after ramp, hue rotation and base colour
		float custom[4]; // [0] angle (radians), [1] phase, [2] animation offset, [3] always 0
		Vector3 velocity; // units per second, in the space of transform
		bool active;
		float rand_angle; // the four rand_* are drawn at emission, in [0, 1]
		float rand_scale;
		float rand_hue;
		float rand_anim_offset;
		float time; // seconds since emission
		float lifetime; // this particle's own
		Color base_color; // white, or the colour of the emission point
		uint32_t seed; // replayed every update for the per-update randomness
	};

	// Comparators of particle indices for the draw orders.
	struct SortLifetime {
		const Particle *particles = nullptr;
		bool operator()(int p_a, int p_b) const { return particles[p_a].time > particles[p_b].time; }
	};
	struct SortAxis {
		const Particle *particles = nullptr;
		Vector3 axis;
		bool operator()(int p_a, int p_b) const {
			return axis.dot(particles[p_a].transform.origin) < axis.dot(particles[p_b].transform.origin);
		}
	};

private:
	bool emitting = false;
	float system_time = 0; // clock of the emission cycle, in [0, lifetime]; exactly 0 triggers pre-process
	float idle_time = 0; // seconds processed while not emitting
	float step_remainder = 0; // fixed-rate time left over from the last step
	uint32_t cycle_count = 0; // cycles completed since the last reset
	bool redraw_connected = false; // connected to "frame_pre_draw" and instances shown
	bool buffer_dirty = false; // guarded by buffer_mutex: the server has not got this buffer yet

	RID multimesh; // owned

	PoolVector<Particle> particles; // size is the amount (>= 1 once set)
	PoolVector<float> instance_buffer; // INSTANCE_FLOATS per slot; guarded by buffer_mutex
	PoolVector<int> draw_order_indices; // particle shown in each slot under a sorted order

	bool one_shot = false;
	float lifetime = 1; // > 0 (the setter refuses the rest)
	float pre_process_time = 0;
	float explosiveness_ratio = 0;
	float randomness_ratio = 0;
	float lifetime_randomness = 0;
	float speed_scale = 1;
	bool local_coords = true;
	int fixed_fps = 0; // 0 steps with the frame delta
	bool fractional_delta = true;

	Transform inverse_global_transform; // identity until the first transform change

	DrawOrder draw_order = DRAW_ORDER_INDEX; // any other number (a script may store one) draws in index order
	Ref<Mesh> mesh;

	Vector3 direction = Vector3(1, 0, 0);
	float spread = 45; // degrees
	float flatness = 0;
	float params[PARAM_MAX] = {};
	float param_randomness[PARAM_MAX] = {};
	Ref<Curve> param_curves[PARAM_MAX];
	Color color = Color(1, 1, 1, 1);
	Ref<Gradient> color_ramp;
	bool particle_flags[FLAG_MAX] = {};

	EmissionShape emission_shape = EMISSION_SHAPE_POINT;
	float emission_sphere_radius = 1;
	Vector3 emission_box_extents = Vector3(1, 1, 1); // half sizes
	PoolVector<Vector3> emission_points;
	PoolVector<Vector3> emission_normals; // used only when as long as emission_points
	PoolVector<Color> emission_colors; // same
	Vector3 gravity = Vector3(0, -9.8, 0);

	Mutex *buffer_mutex = nullptr; // owned

	void _update_internal();
	void _particles_process(float p_delta);
	void _emit_particle(Particle &p, const Transform &p_emission);
	void _update_particle(Particle &p, float p_delta, const Transform &p_emission);
	void _finish_particle(Particle &p, float p_local_delta);
	void _refresh_instance_buffer();
	void _write_slot_transform(float *r_slot, const Particle &p) const;
	void _set_redraw(bool p_redraw);
	void _update_render_thread();

protected:
	static void _bind_methods();
	void _notification(int p_what);
	void _validate_property(PropertyInfo &property) const override;

public:
	AABB get_aabb() const override { return AABB(); }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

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
	void set_use_local_coordinates(bool p_enable) { local_coords = p_enable; }
	bool get_use_local_coordinates() const { return local_coords; }
	void set_fixed_fps(int p_count) { fixed_fps = p_count; }
	int get_fixed_fps() const { return fixed_fps; }
	void set_fractional_delta(bool p_enable) { fractional_delta = p_enable; }
	bool get_fractional_delta() const { return fractional_delta; }
	void set_speed_scale(float p_scale) { speed_scale = p_scale; }
	float get_speed_scale() const { return speed_scale; }
	void set_draw_order(DrawOrder p_order) { draw_order = p_order; }
	DrawOrder get_draw_order() const { return draw_order; }
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const { return mesh; }

	void set_direction(Vector3 p_direction) { direction = p_direction; }
	Vector3 get_direction() const { return direction; }
	void set_spread(float p_spread) { spread = p_spread; }
	float get_spread() const { return spread; }
	void set_flatness(float p_flatness) { flatness = p_flatness; }
	float get_flatness() const { return flatness; }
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
	void set_emission_box_extents(Vector3 p_extents) { emission_box_extents = p_extents; }
	Vector3 get_emission_box_extents() const { return emission_box_extents; }
	void set_emission_points(const PoolVector<Vector3> &p_points) { emission_points = p_points; }
	PoolVector<Vector3> get_emission_points() const { return emission_points; }
	void set_emission_normals(const PoolVector<Vector3> &p_normals) { emission_normals = p_normals; }
	PoolVector<Vector3> get_emission_normals() const { return emission_normals; }
	void set_emission_colors(const PoolVector<Color> &p_colors) { emission_colors = p_colors; }
	PoolVector<Color> get_emission_colors() const { return emission_colors; }
	void set_gravity(const Vector3 &p_gravity) { gravity = p_gravity; }
	Vector3 get_gravity() const { return gravity; }

	void restart();
	// Takes over the settings of a GPU Particles node and of its particles material.
	void convert_from_particles(Node *p_particles);
	String get_configuration_warning() const override;

	// Read access for tests and tools.
	PoolVector<Particle> get_particles() const { return particles; }
	PoolVector<float> get_instance_buffer() const { return instance_buffer; }
	float get_system_time() const { return system_time; }
	uint32_t get_cycle_count() const { return cycle_count; }
	bool is_redraw_connected() const { return redraw_connected; }
	RID get_multimesh_rid() const { return multimesh; }
	// One driver call as the internal-process notification runs it, and one bare step.
	void update_for_test() { _update_internal(); }
	void step_for_test(float p_delta) { _particles_process(p_delta); }
	// The hand-over the "frame_pre_draw" handler does.
	void hand_over_for_test() { _update_render_thread(); }

	CPUParticles();
	~CPUParticles();
};

#endif // QV_CPU_PARTICLES_H
