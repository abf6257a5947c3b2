#ifndef QV_CPU_PARTICLES_SETTINGS_H
#define QV_CPU_PARTICLES_SETTINGS_H

// What the 2D and the 3D CPU particle nodes keep alike: the emission clock
// and the driver's bookkeeping (idle shutdown, pre-process, fixed rate),
// the stepping of the pool's slots, the timing settings, the direction, the
// per-parameter values, randomness and curves with their sampling, the
// flags, the emission shape and points, the gravity, the redraw connection,
// the script bindings and the take-over of a particles material. It stands
// between the node and the node's own base (Node2D or GeometryInstance), so
// the accessors are the node's own methods, and it calls back into the
// node (CRTP) for what each dimension does its own way: starting,
// advancing and finishing a particle, writing the instance buffer and the
// drawing flag. The per-dimension math stays with the nodes.

#include "core/base/error_macros.h"
#include "core/base/mutex.h"
#include "core/math/math_funcs.h"
#include "core/object/class_db.h"
#include "core/templates/pool_vector.h"
#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/texture_curve.h"
#include "scene/resources/texture_gradient.h"
#include "servers/particles_steps.h"
#include "servers/redoru_rezize.h"

// The parameters, flags and emission shapes, the same for both dimensions
// and in the order of a ParticlesMaterial's.
struct CPUParticlesEnums {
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
		FLAG_ROTATE_Y, // 2D stores it only
		FLAG_DISABLE_Z, // same
		FLAG_MAX
	};

	enum EmissionShape : int {
		EMISSION_SHAPE_POINT,
		EMISSION_SHAPE_SPHERE,
		EMISSION_SHAPE_BOX, // a rectangle in 2D
		EMISSION_SHAPE_POINTS,
		EMISSION_SHAPE_DIRECTED_POINTS,
		EMISSION_SHAPE_MAX
	};
};

// One slot of a node's particle pool.
template <class T_Transform, class T_Vector>
struct CPUParticle {
	T_Transform transform; // carries the scale; in local or global space per local_coords
	Color color; // after ramp, hue rotation and base colour
	float custom[4]; // [1] life phase and [2] animation phase; [0] and [3] per dimension
	T_Vector velocity; // units per second, in the space of transform
	bool active;
	float rand_angle; // the four rand_* are drawn at emission, in [0, 1]
	float rand_scale;
	float rand_hue;
	float rand_anim_offset;
	float time; // seconds since emission
	float lifetime; // this particle's own, <= the node's lifetime
	Color base_color; // white, or the colour of the emission point
	uint32_t seed; // replayed every step for the per-step randomness
};

// Orders particle indices older particles (larger time) first.
template <class T_Particle>
struct CPUParticlesOlderFirst {
	const T_Particle *particles = nullptr;
	bool operator()(int p_a, int p_b) const { return particles[p_a].time > particles[p_b].time; }
};

// One parameter's properties: group and prefix (null: shares the group
// before), value name, value range, whether a curve property exists.
struct CPUParticlesParamProps {
	const char *group;
	const char *prefix;
	const char *name;
	const char *range;
	bool has_curve;
};

extern const CPUParticlesParamProps cpu_particles_param_props[CPUParticlesEnums::PARAM_MAX];

// Gives a valid, untouched curve (no points, range 0 to 1) a flat line at 1
// and the value range of parameter p_param, so that its points mean
// something on that parameter's scale; an edited curve, or a parameter
// without a range, is left alone.
void cpu_particles_fit_curve(const Ref<Curve> &p_curve, int p_param);

// Deterministic per-slot jitter of the restart times: the same slot in the
// same cycle always lands at the same offset.
uint32_t cpu_particles_phase_hash(uint32_t x);

// A colour channel as the instance buffer's byte.
uint8_t cpu_particles_color_byte(float p_channel);

// The particle's private sequence (Park-Miller minimal standard); 65535 as
// divisor lets 1.0 come out.
inline float cpu_particles_rand_from_seed(uint32_t &seed) {
	int s = int(seed);
	if (s == 0) {
		s = 305420679;
	}
	if (s > 0) {
		// 16807 s mod 2^31 - 1 without a division: as 2^31 is 1 modulo that,
		// the bits above 31 fold onto the low ones. For every positive seed
		// this is the value Schrage's method gives; only a start seed that
		// reads as negative takes that way.
		const uint64_t x = uint64_t(16807) * uint32_t(s);
		uint32_t r = uint32_t(x & 0x7FFFFFFFu) + uint32_t(x >> 31);
		if (r >= 0x7FFFFFFFu) {
			r -= 0x7FFFFFFFu;
		}
		s = int(r);
	} else {
		const int k = s / 127773;
		s = 16807 * (s - k * 127773) - 2836 * k;
		if (s < 0) {
			s += 2147483647;
		}
	}
	seed = uint32_t(s);
	return float(seed % uint32_t(65536)) / 65535.0f;
}

inline float cpu_particles_lerp(float a, float b, float t) {
	return a + (b - a) * t;
}

// lerp(1, the next draw of the sequence, randomness), or for a signed
// factor lerp(1, 2 draw - 1, randomness). Without randomness that is 1 for
// any draw, which then only has to advance the sequence.
inline float cpu_particles_seeded_factor(uint32_t &seed, float p_randomness, bool p_signed = false) {
	if (p_randomness == 0) {
		cpu_particles_rand_from_seed(seed);
		return 1;
	}
	const float r = cpu_particles_rand_from_seed(seed);
	return cpu_particles_lerp(1, p_signed ? r * 2.0f - 1.0f : r, p_randomness);
}

// Start values come from the engine's global generator.
inline float cpu_particles_randf() {
	return Math::randf();
}

// The script types and the defaults of each dimension's vectors.
template <class T_Vector>
struct CPUParticlesSpace;

template <>
struct CPUParticlesSpace<Vector2> {
	static constexpr Variant::Type VECTOR_TYPE = Variant::VECTOR2;
	static constexpr Variant::Type POINTS_TYPE = Variant::POOL_VECTOR2_ARRAY;
	static Vector2 default_direction() { return Vector2(1, 0); }
	static Vector2 default_gravity() { return Vector2(0, 98); }
};

template <>
struct CPUParticlesSpace<Vector3> {
	static constexpr Variant::Type VECTOR_TYPE = Variant::VECTOR3;
	static constexpr Variant::Type POINTS_TYPE = Variant::POOL_VECTOR3_ARRAY;
	static Vector3 default_direction() { return Vector3(1, 0, 0); }
	static Vector3 default_gravity() { return Vector3(0, -9.8, 0); }
};

// T_Particle: the pool's slot, a CPUParticle; T_Cycle: the type of the
// cycle counter the node's script interface reports.
template <class T_Node, class T_Base, class T_Vector, class T_Particle, class T_Cycle>
class CPUParticlesSettings : public T_Base, public CPUParticlesEnums {
public:
	typedef T_Vector Vector;
	typedef CPUParticlesSpace<T_Vector> Space;

	// The bindings made here belong to the node.
	static const char *get_class_cstr_static() { return T_Node::get_class_cstr_static(); }

protected:
	bool emitting = false;
	float system_time = 0; // emission clock, in [0, lifetime]; exactly 0 triggers pre-process
	float inactive_time = 0; // processing time spent not emitting
	float frame_remainder = 0; // fixed-rate time left over from the last step, < 1 / fixed_fps
	T_Cycle cycle = 0; // completed emission cycles since the last reset
	bool redraw = false; // connected to "frame_pre_draw" and the instances shown

	RID multimesh; // made and freed by the node
	PoolVector<T_Particle> particles; // size is the amount (>= 1 once set)
	Mutex *buffer_mutex = nullptr; // guards the instance buffer; made and freed by the node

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

	Vector direction = Space::default_direction();
	float spread = 45; // degrees, half the cone
	float params[PARAM_MAX] = {};
	float param_randomness[PARAM_MAX] = {};
	Ref<Curve> param_curves[PARAM_MAX];
	Color color = Color(1, 1, 1, 1);
	Ref<Gradient> color_ramp;
	bool particle_flags[FLAG_MAX] = {};

	EmissionShape emission_shape = EMISSION_SHAPE_POINT;
	float emission_sphere_radius = 1;
	PoolVector<Vector> emission_points;
	PoolVector<Vector> emission_normals; // used only when as long as emission_points
	PoolVector<Color> emission_colors; // same
	Vector gravity = Space::default_gravity();

	CPUParticlesSettings() { params[PARAM_SCALE] = 1; }

	// The clock back at the start of a cycle, emission off.
	void _reset_clock() {
		system_time = 0;
		inactive_time = 0;
		frame_remainder = 0;
		cycle = 0;
	}

	// The driver's start of a frame: false when there is nothing to step
	// (no particles, hidden, or idle long enough that processing stops);
	// else r_delta is the frame's time and the particles are drawn.
	bool _begin_update(int p_amount, float &r_delta) {
		T_Node *node = static_cast<T_Node *>(this);
		if (p_amount == 0 || !this->is_visible_in_tree()) {
			node->_set_redraw(false);
			return false;
		}
		r_delta = this->is_inside_tree() ? this->get_process_delta_time() : 0;
		if (emitting) {
			inactive_time = 0;
		} else {
			inactive_time += r_delta;
			if (inactive_time > double(lifetime) * 1.2) {
				this->set_process_internal(false);
				node->_set_redraw(false);
				_reset_clock();
				return false;
			}
		}
		node->_set_redraw(true);
		return true;
	}

	// Steps of p_step through the whole pre-process time, at least one; only
	// a time the step cannot lower is settled instead (particles_steps).
	void _pre_process(float p_step) {
		T_Node *node = static_cast<T_Node *>(this);
		const int steps = particles_steps::full_pre_process_steps(pre_process_time, p_step, lifetime, speed_scale);
		for (int i = 0; i < steps; i++) {
			node->_particles_process(p_step);
		}
	}

	// Steps of p_step through this frame's time and what the last frame
	// left over; whether any step ran.
	bool _step_fixed_rate(float p_delta, float p_step) {
		T_Node *node = static_cast<T_Node *>(this);
		float d = p_delta;
		if (double(d) > 0.1) {
			d = 0.1f; // bounds the steps of one long frame
		} else if (d <= 0) {
			d = 0.001f;
		}
		float left = frame_remainder + d;
		bool stepped = false;
		while (left >= p_step) {
			node->_particles_process(p_step);
			stepped = true;
			const float next = left - p_step;
			if (next == left) {
				// A step too small to lower the time left in single
				// precision would repeat for ever: the frame ends here, and
				// what is left cannot be counted, so none is carried.
				left = 0;
				break;
			}
			left = next;
		}
		frame_remainder = left;
		return stepped;
	}

	// The emission clock moved on by p_delta (already speed-scaled); the time
	// before. A one-shot node stops emitting at the end of its first cycle:
	// the flag alone, processing winds down in the driver.
	float _advance_clock(float p_delta) {
		const float prev = system_time;
		system_time += p_delta;
		if (system_time > lifetime) {
			system_time = Math::fmod(system_time, lifetime);
			cycle++;
			if (one_shot && int32_t(cycle) > 0 && emitting) {
				emitting = false;
			}
		}
		return prev;
	}

	// Deterministic per-slot jitter of the restart times, in [0, 1): the same
	// slot in the same cycle always lands at the same offset.
	float _slot_jitter(int p_slot, int p_count, float p_phase, float p_system_phase) const {
		uint32_t seed = uint32_t(cycle);
		if (p_phase >= p_system_phase) {
			seed -= uint32_t(1);
		}
		seed = seed * uint32_t(p_count) + uint32_t(p_slot);
		return float(cpu_particles_phase_hash(seed) % uint32_t(65536)) / 65536.0f;
	}

	// One step of every slot, after the clock went from p_prev by p_delta: a
	// slot whose restart time the clock passed (or whose particle outlived
	// its lifetime) starts a particle, or goes out when emission is off; a
	// live particle dies or advances. p_phase(slot, count, system phase) is
	// the slot's restart time as a part of the lifetime; p_start and
	// p_advance are the dimension's own.
	template <class F_Phase, class F_Start, class F_Advance>
	void _step_slots(float p_prev, float p_delta, F_Phase p_phase, F_Start p_start, F_Advance p_advance) {
		T_Node *node = static_cast<T_Node *>(this);
		const int n = particles.size();
		typename PoolVector<T_Particle>::Write w = particles.write();
		T_Particle *parray = w.ptr();
		const float system_phase = system_time / lifetime;
		for (int i = 0; i < n; i++) {
			T_Particle &p = parray[i];
			if (!emitting && !p.active) {
				continue;
			}
			float local_delta = p_delta;
			const float restart_time = p_phase(i, n, system_phase) * lifetime;

			bool restart = false;
			if (system_time > p_prev) {
				if (restart_time >= p_prev && restart_time < system_time) {
					restart = true;
					if (fractional_delta) {
						local_delta = system_time - restart_time;
					}
				}
			} else if (p_delta > 0) {
				if (restart_time >= p_prev) {
					restart = true;
					if (fractional_delta) {
						local_delta = lifetime - restart_time + system_time;
					}
				} else if (restart_time < system_time) {
					restart = true;
					if (fractional_delta) {
						local_delta = system_time - restart_time;
					}
				}
			}
			if (double(p.time) * (1.0 - double(explosiveness_ratio)) > double(p.lifetime)) {
				restart = true;
			}

			if (restart) {
				if (!emitting) {
					p.active = false;
					continue;
				}
				p_start(p);
			} else if (!p.active) {
				continue;
			} else if (p.time > p.lifetime) {
				p.active = false;
				local_delta = p_delta;
			} else {
				p_advance(p);
			}
			node->_finish_particle(p, local_delta);
		}
	}

	// A particle's start: active, its own seed and the four draws of its
	// start randomness, from the global generator in that order.
	static void _seed_particle(T_Particle &p) {
		p.active = true;
		p.seed = Math::rand();
		p.rand_angle = cpu_particles_randf();
		p.rand_scale = cpu_particles_randf();
		p.rand_hue = cpu_particles_randf();
		p.rand_anim_offset = cpu_particles_randf();
	}

	// The start angle (radians) with its randomness; the life phase back at
	// 0 and the start animation phase into custom[1] and custom[2].
	float _start_angle(T_Particle &p) const {
		const float angle_curve = _sample(param_curves[PARAM_ANGLE], 0);
		const float anim_offset_curve = _sample(param_curves[PARAM_ANIM_OFFSET], 0);
		const float base_angle = (params[PARAM_ANGLE] + angle_curve) * cpu_particles_lerp(1, p.rand_angle, param_randomness[PARAM_ANGLE]);
		p.custom[1] = 0;
		p.custom[2] = (params[PARAM_ANIM_OFFSET] + anim_offset_curve) * cpu_particles_lerp(1, p.rand_anim_offset, param_randomness[PARAM_ANIM_OFFSET]);
		return float(base_angle * (Math_PI / 180.0));
	}

	// The curves of the parameters a particle's advance reads, at p_phase
	// (the scale and the hue variation are read when it is finished). The
	// orbit is read only where particles orbit (p_orbit): in 3D, flat ones.
	void _sample_curves(float p_phase, float r_values[PARAM_MAX], bool p_orbit) const {
		for (int i = 0; i < PARAM_MAX; i++) {
			const bool unread = i == PARAM_SCALE || i == PARAM_HUE_VARIATION || (i == PARAM_ORBIT_VELOCITY && !p_orbit);
			r_values[i] = unread ? 0 : _sample(param_curves[i], p_phase);
		}
	}

	// The angle (radians) at p_phase, and the animation phase into
	// custom[2]: the start values with their randomness and what the
	// angular velocity and the animation speed have added. Draws their two
	// factors from r_seed, in that order, after the advance's own.
	float _spin_and_animate(T_Particle &p, float p_phase, const float p_curves[PARAM_MAX], uint32_t &r_seed) const {
		const float base_angle = (params[PARAM_ANGLE] + p_curves[PARAM_ANGLE]) * cpu_particles_lerp(1, p.rand_angle, param_randomness[PARAM_ANGLE]);
		const float spin = p_phase * lifetime * (params[PARAM_ANGULAR_VELOCITY] + p_curves[PARAM_ANGULAR_VELOCITY]) *
				cpu_particles_seeded_factor(r_seed, param_randomness[PARAM_ANGULAR_VELOCITY], true);
		const float anim_offset = (params[PARAM_ANIM_OFFSET] + p_curves[PARAM_ANIM_OFFSET]) * cpu_particles_lerp(1, p.rand_anim_offset, param_randomness[PARAM_ANIM_OFFSET]);
		p.custom[2] = anim_offset + p_phase * (params[PARAM_ANIM_SPEED] + p_curves[PARAM_ANIM_SPEED]) *
				cpu_particles_seeded_factor(r_seed, param_randomness[PARAM_ANIM_SPEED]);
		return float((base_angle + spin) * (Math_PI / 180.0));
	}

	// The colour at p_phase: the ramp's times the node's colour, turned in
	// hue by the angle whose cosine and sine are given (a YIQ-like rotation,
	// close to but not exactly the identity at 0), times the base colour.
	void _color_particle(T_Particle &p, float p_phase, float c, float s) const {
		const Color src = color_ramp.is_valid() ? color_ramp->get_color_at_offset(p_phase) * color : color;
		const float r = src.r * (0.299f + 0.701f * c + 0.168f * s) + src.g * (0.299f - 0.299f * c - 0.328f * s) +
				src.b * (0.299f - 0.300f * c + 1.250f * s);
		const float g = src.r * (0.587f - 0.587f * c + 0.330f * s) + src.g * (0.587f + 0.413f * c + 0.035f * s) +
				src.b * (0.587f - 0.588f * c - 1.050f * s);
		const float b = src.r * (0.114f - 0.114f * c - 0.497f * s) + src.g * (0.114f - 0.114f * c + 0.292f * s) +
				src.b * (0.114f + 0.886f * c - 0.203f * s);
		p.color = Color(r * p.base_color.r, g * p.base_color.g, b * p.base_color.b, src.a * p.base_color.a);
	}

	// The uniform scale at p_phase, kept off zero: a zero scale would make
	// the transform singular.
	float _scale_at(const T_Particle &p, float p_phase) const {
		const float curve = _sample(param_curves[PARAM_SCALE], p_phase, 1.0f);
		float k = curve * cpu_particles_lerp(params[PARAM_SCALE], 1.0f, p.rand_scale * param_randomness[PARAM_SCALE]);
		if (double(k) < 0.000001) {
			k = 0.000001f;
		}
		return k;
	}

	// Hides the colour under a ramp and the emission properties the shape
	// does not use; T_Node::EXTENTS_PROPERTY names the dimension's extents.
	void _validate_property(PropertyInfo &property) const override {
		const struct {
			const char *name;
			bool hidden;
		} rules[] = {
			{ "color", color_ramp.is_valid() },
			{ "emission_sphere_radius", emission_shape != EMISSION_SHAPE_SPHERE },
			{ T_Node::EXTENTS_PROPERTY, emission_shape != EMISSION_SHAPE_BOX },
			{ "emission_points", emission_shape < EMISSION_SHAPE_POINTS },
			{ "emission_colors", emission_shape < EMISSION_SHAPE_POINTS },
			{ "emission_normals", emission_shape != EMISSION_SHAPE_DIRECTED_POINTS },
		};
		for (const auto &rule : rules) {
			if (rule.hidden && property.name == rule.name) {
				property.usage = 0;
			}
		}
	}

	// The notifications both dimensions answer alike.
	void _notify_driver(int p_what) {
		T_Node *node = static_cast<T_Node *>(this);
		switch (p_what) {
			case T_Base::NOTIFICATION_EXIT_TREE:
				node->_set_redraw(false);
				break;
			case T_Base::NOTIFICATION_INTERNAL_PROCESS:
				node->_update_internal();
				break;
		}
	}

	// Connects the hand-over of the instance buffer to the server's
	// "frame_pre_draw" and shows the instances, or the reverse; the node
	// sets its own drawing flag in between. False when nothing changed.
	bool _switch_redraw(bool p_redraw) {
		if (redraw == p_redraw) {
			return false;
		}
		redraw = p_redraw;
		RedoruRezize *rs = RedoruRezize::get_singleton();
		buffer_mutex->lock();
		if (p_redraw) {
			rs->connect("frame_pre_draw", this, "_update_render_thread");
		} else if (rs->is_connected("frame_pre_draw", this, "_update_render_thread")) {
			rs->disconnect("frame_pre_draw", this, "_update_render_thread");
		}
		static_cast<T_Node *>(this)->_draw_when_visible(p_redraw);
		rs->multimesh_set_visible_instances(multimesh, p_redraw ? -1 : 0);
		buffer_mutex->unlock();
		return true;
	}

	// The packed colour and the four custom floats of an instance, from r_at on.
	static void _write_color_custom(float *r_at, const T_Particle &p) {
		uint8_t *bytes = reinterpret_cast<uint8_t *>(r_at);
		bytes[0] = cpu_particles_color_byte(p.color.r);
		bytes[1] = cpu_particles_color_byte(p.color.g);
		bytes[2] = cpu_particles_color_byte(p.color.b);
		bytes[3] = cpu_particles_color_byte(p.color.a);
		for (int c = 0; c < 4; c++) {
			r_at[1 + c] = p.custom[c];
		}
	}


	// The animation parameters are in use: the warning's concern when the
	// material does not show animation frames.
	bool _is_animated() const {
		return params[PARAM_ANIM_SPEED] != 0 || params[PARAM_ANIM_OFFSET] != 0 ||
				param_curves[PARAM_ANIM_SPEED].is_valid() || param_curves[PARAM_ANIM_OFFSET].is_valid();
	}

	// A missing curve samples as p_default.
	static float _sample(const Ref<Curve> &p_curve, float p_offset, float p_default = 0) {
		return p_curve.is_valid() ? p_curve->interpolate(p_offset) : p_default;
	}

	// The timing settings of a GPU particles node, through the setters, so
	// every setter's own effect and guard applies.
	template <class T_Particles>
	void _take_timing(const T_Particles *p_particles) {
		T_Node *node = static_cast<T_Node *>(this);
		node->set_emitting(p_particles->is_emitting());
		node->set_amount(p_particles->get_amount());
		node->set_lifetime(p_particles->get_lifetime());
		node->set_one_shot(p_particles->get_one_shot());
		node->set_pre_process_time(p_particles->get_pre_process_time());
		node->set_explosiveness_ratio(p_particles->get_explosiveness_ratio());
		node->set_randomness_ratio(p_particles->get_randomness_ratio());
		node->set_use_local_coordinates(p_particles->get_use_local_coordinates());
		node->set_fixed_fps(p_particles->get_fixed_fps());
		node->set_fractional_delta(p_particles->get_fractional_delta());
		node->set_speed_scale(p_particles->get_speed_scale());
		node->set_draw_order(typename T_Node::DrawOrder(p_particles->get_draw_order()));
	}

	// The settings of a particles material that read the same in both
	// dimensions; the node takes the vectors and its own flags itself.
	void _take_material(const Ref<ParticlesMaterial> &p_source) {
		set_spread(p_source->get_spread());
		set_color(p_source->get_color());
		const Ref<GradientTexture> ramp = p_source->get_color_ramp();
		if (ramp.is_valid()) {
			set_color_ramp(ramp->get_gradient());
		}
		set_particle_flag(FLAG_ALIGN_Y_TO_VELOCITY, p_source->get_flag(ParticlesMaterial::FLAG_ALIGN_Y_TO_VELOCITY));
		set_emission_shape(EmissionShape(p_source->get_emission_shape()));
		set_emission_sphere_radius(p_source->get_emission_sphere_radius());
		set_lifetime_randomness(p_source->get_lifetime_randomness());
		for (int i = 0; i < PARAM_MAX; i++) {
			const ParticlesMaterial::Parameter k = ParticlesMaterial::Parameter(i);
			set_param(Parameter(i), p_source->get_param(k));
			set_param_randomness(Parameter(i), p_source->get_param_randomness(k));
			const Ref<CurveTexture> curve = p_source->get_param_texture(k);
			if (curve.is_valid()) {
				set_param_curve(Parameter(i), curve->get_curve());
			}
		}
	}

	// The script bindings, in pieces: each node binds its own between them
	// in the order its script interface lists them.
	static void _bind_timing_methods() {
		ClassDB::bind_method("set_emitting", &T_Node::set_emitting);
		ClassDB::bind_method("set_amount", &T_Node::set_amount);
		ClassDB::bind_method("set_lifetime", &T_Node::set_lifetime);
		ClassDB::bind_method("set_one_shot", &T_Node::set_one_shot);
		ClassDB::bind_method("set_pre_process_time", &T_Node::set_pre_process_time);
		ClassDB::bind_method("set_explosiveness_ratio", &T_Node::set_explosiveness_ratio);
		ClassDB::bind_method("set_randomness_ratio", &T_Node::set_randomness_ratio);
		ClassDB::bind_method("set_lifetime_randomness", &T_Node::set_lifetime_randomness);
		ClassDB::bind_method("set_use_local_coordinates", &T_Node::set_use_local_coordinates);
		ClassDB::bind_method("set_fixed_fps", &T_Node::set_fixed_fps);
		ClassDB::bind_method("set_fractional_delta", &T_Node::set_fractional_delta);
		ClassDB::bind_method("set_speed_scale", &T_Node::set_speed_scale);
		ClassDB::bind_method("is_emitting", &T_Node::is_emitting);
		ClassDB::bind_method("get_amount", &T_Node::get_amount);
		ClassDB::bind_method("get_lifetime", &T_Node::get_lifetime);
		ClassDB::bind_method("get_one_shot", &T_Node::get_one_shot);
		ClassDB::bind_method("get_pre_process_time", &T_Node::get_pre_process_time);
		ClassDB::bind_method("get_explosiveness_ratio", &T_Node::get_explosiveness_ratio);
		ClassDB::bind_method("get_randomness_ratio", &T_Node::get_randomness_ratio);
		ClassDB::bind_method("get_lifetime_randomness", &T_Node::get_lifetime_randomness);
		ClassDB::bind_method("get_use_local_coordinates", &T_Node::get_use_local_coordinates);
		ClassDB::bind_method("get_fixed_fps", &T_Node::get_fixed_fps);
		ClassDB::bind_method("get_fractional_delta", &T_Node::get_fractional_delta);
		ClassDB::bind_method("get_speed_scale", &T_Node::get_speed_scale);
		ClassDB::bind_method("set_draw_order", &T_Node::set_draw_order);
		ClassDB::bind_method("get_draw_order", &T_Node::get_draw_order);
	}

	// p_time_hint: the hint of the lifetime and the pre-process time.
	static void _bind_timing_properties(PropertyHint p_time_hint, const char *p_draw_orders) {
		ADD_PROPERTY(PropertyInfo(Variant::BOOL, "emitting"), "set_emitting", "is_emitting");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "amount", PROPERTY_HINT_EXP_RANGE, "1,1000000,1"), "set_amount", "get_amount");
		ADD_GROUP("Time", "");
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "lifetime", p_time_hint, "0.01,600.0,0.01,or_greater"), "set_lifetime", "get_lifetime");
		ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "get_one_shot");
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "preprocess", p_time_hint, "0.00,600.0,0.01"), "set_pre_process_time", "get_pre_process_time");
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed_scale", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_speed_scale", "get_speed_scale");
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "explosiveness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_explosiveness_ratio", "get_explosiveness_ratio");
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_randomness_ratio", "get_randomness_ratio");
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "lifetime_randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_lifetime_randomness", "get_lifetime_randomness");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed_fps", PROPERTY_HINT_RANGE, "0,1000,1"), "set_fixed_fps", "get_fixed_fps");
		ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fract_delta"), "set_fractional_delta", "get_fractional_delta");
		ADD_GROUP("Drawing", "");
		ADD_PROPERTY(PropertyInfo(Variant::BOOL, "local_coords"), "set_use_local_coordinates", "get_use_local_coordinates");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_order", PROPERTY_HINT_ENUM, p_draw_orders), "set_draw_order", "get_draw_order");
	}

	static void _bind_param_methods() {
		ClassDB::bind_method("set_param", &T_Node::set_param);
		ClassDB::bind_method("get_param", &T_Node::get_param);
		ClassDB::bind_method("set_param_randomness", &T_Node::set_param_randomness);
		ClassDB::bind_method("get_param_randomness", &T_Node::get_param_randomness);
		ClassDB::bind_method("set_param_curve", &T_Node::set_param_curve);
		ClassDB::bind_method("get_param_curve", &T_Node::get_param_curve);
		ClassDB::bind_method("set_color", &T_Node::set_color);
		ClassDB::bind_method("get_color", &T_Node::get_color);
		ClassDB::bind_method("set_color_ramp", &T_Node::set_color_ramp);
		ClassDB::bind_method("get_color_ramp", &T_Node::get_color_ramp);
		ClassDB::bind_method("set_particle_flag", &T_Node::set_particle_flag);
		ClassDB::bind_method("get_particle_flag", &T_Node::get_particle_flag);
		ClassDB::bind_method("set_emission_shape", &T_Node::set_emission_shape);
		ClassDB::bind_method("get_emission_shape", &T_Node::get_emission_shape);
		ClassDB::bind_method("set_emission_sphere_radius", &T_Node::set_emission_sphere_radius);
		ClassDB::bind_method("get_emission_sphere_radius", &T_Node::get_emission_sphere_radius);
	}

	static void _bind_point_methods() {
		ClassDB::bind_method("set_emission_points", &T_Node::set_emission_points);
		ClassDB::bind_method("get_emission_points", &T_Node::get_emission_points);
		ClassDB::bind_method("set_emission_normals", &T_Node::set_emission_normals);
		ClassDB::bind_method("get_emission_normals", &T_Node::get_emission_normals);
		ClassDB::bind_method("set_emission_colors", &T_Node::set_emission_colors);
		ClassDB::bind_method("get_emission_colors", &T_Node::get_emission_colors);
		ClassDB::bind_method("get_gravity", &T_Node::get_gravity);
		ClassDB::bind_method("set_gravity", &T_Node::set_gravity);
	}

	// The emission group, from the shape to the colours.
	static void _bind_emission_properties() {
		ADD_GROUP("Emission Shape", "emission_");
		// 65536 marks the property that decides which emission properties show.
		ADD_PROPERTY(PropertyInfo(Variant::INT, "emission_shape", PROPERTY_HINT_ENUM, "Point,Sphere,Box,Points,Directed Points", PROPERTY_USAGE_DEFAULT | 65536), "set_emission_shape", "get_emission_shape");
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "emission_sphere_radius", PROPERTY_HINT_RANGE, "0.01,128,0.01"), "set_emission_sphere_radius", "get_emission_sphere_radius");
		const String extents = T_Node::EXTENTS_PROPERTY;
		ADD_PROPERTY(PropertyInfo(Space::VECTOR_TYPE, extents), StringName("set_" + extents), StringName("get_" + extents));
		ADD_PROPERTY(PropertyInfo(Space::POINTS_TYPE, "emission_points"), "set_emission_points", "get_emission_points");
		ADD_PROPERTY(PropertyInfo(Space::POINTS_TYPE, "emission_normals"), "set_emission_normals", "get_emission_normals");
		ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "emission_colors"), "set_emission_colors", "get_emission_colors");
	}

	// Each parameter's value, randomness and curve, with the colour group
	// between the scale and the hue variation.
	static void _bind_param_properties() {
		for (int i = 0; i < PARAM_MAX; i++) {
			const CPUParticlesParamProps &props = cpu_particles_param_props[i];
			if (i == PARAM_HUE_VARIATION) {
				ADD_GROUP("Color", "");
				ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
				ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "color_ramp", PROPERTY_HINT_RESOURCE_TYPE, "Gradient"), "set_color_ramp", "get_color_ramp");
			}
			if (props.group) {
				ADD_GROUP(props.group, props.prefix);
			}
			const String name = props.name;
			ADD_PROPERTYI(PropertyInfo(Variant::REAL, name, PROPERTY_HINT_RANGE, props.range), "set_param", "get_param", i);
			ADD_PROPERTYI(PropertyInfo(Variant::REAL, name + "_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", i);
			if (props.has_curve) {
				ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, name + "_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", i);
			}
		}
	}

	// p_extents_shape: the name the dimension gives EMISSION_SHAPE_BOX.
	static void _bind_constants(const char *p_extents_shape) {
		BIND_CONSTANT(PARAM_INITIAL_LINEAR_VELOCITY);
		BIND_CONSTANT(PARAM_ANGULAR_VELOCITY);
		BIND_CONSTANT(PARAM_ORBIT_VELOCITY);
		BIND_CONSTANT(PARAM_LINEAR_ACCEL);
		BIND_CONSTANT(PARAM_RADIAL_ACCEL);
		BIND_CONSTANT(PARAM_TANGENTIAL_ACCEL);
		BIND_CONSTANT(PARAM_DAMPING);
		BIND_CONSTANT(PARAM_ANGLE);
		BIND_CONSTANT(PARAM_SCALE);
		BIND_CONSTANT(PARAM_HUE_VARIATION);
		BIND_CONSTANT(PARAM_ANIM_SPEED);
		BIND_CONSTANT(PARAM_ANIM_OFFSET);
		BIND_CONSTANT(PARAM_MAX);
		BIND_CONSTANT(FLAG_ALIGN_Y_TO_VELOCITY);
		BIND_CONSTANT(FLAG_ROTATE_Y);
		BIND_CONSTANT(FLAG_DISABLE_Z);
		BIND_CONSTANT(FLAG_MAX);
		BIND_CONSTANT(EMISSION_SHAPE_POINT);
		BIND_CONSTANT(EMISSION_SHAPE_SPHERE);
		ClassDB::bind_integer_constant(get_class_cstr_static(), "", p_extents_shape, EMISSION_SHAPE_BOX);
		BIND_CONSTANT(EMISSION_SHAPE_POINTS);
		BIND_CONSTANT(EMISSION_SHAPE_DIRECTED_POINTS);
		BIND_CONSTANT(EMISSION_SHAPE_MAX);
	}

public:
	bool is_emitting() const { return emitting; }
	int get_amount() const { return particles.size(); }
	// Emission from the start of a cycle, every particle gone.
	void restart() {
		_reset_clock();
		emitting = false;
		{
			const int n = particles.size();
			typename PoolVector<T_Particle>::Write w = particles.write();
			for (int i = 0; i < n; i++) {
				w[i].active = false;
			}
		}
		static_cast<T_Node *>(this)->set_emitting(true);
	}
	void set_lifetime(float p_lifetime) {
		ERR_FAIL_COND(p_lifetime <= 0);
		lifetime = p_lifetime;
	}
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
	bool get_use_local_coordinates() const { return local_coords; }
	void set_fixed_fps(int p_count) { fixed_fps = p_count; }
	int get_fixed_fps() const { return fixed_fps; }
	void set_fractional_delta(bool p_enable) { fractional_delta = p_enable; }
	bool get_fractional_delta() const { return fractional_delta; }
	void set_speed_scale(float p_scale) { speed_scale = p_scale; }
	float get_speed_scale() const { return speed_scale; }

	void set_direction(Vector p_direction) { direction = p_direction; }
	Vector get_direction() const { return direction; }
	void set_spread(float p_spread) { spread = p_spread; }
	float get_spread() const { return spread; }

	void set_param(Parameter p_param, float p_value) {
		ERR_FAIL_INDEX(p_param, PARAM_MAX);
		params[p_param] = p_value;
	}
	float get_param(Parameter p_param) const {
		ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
		return params[p_param];
	}
	void set_param_randomness(Parameter p_param, float p_value) {
		ERR_FAIL_INDEX(p_param, PARAM_MAX);
		param_randomness[p_param] = p_value;
	}
	float get_param_randomness(Parameter p_param) const {
		ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
		return param_randomness[p_param];
	}
	void set_param_curve(Parameter p_param, const Ref<Curve> &p_curve) {
		ERR_FAIL_INDEX(p_param, PARAM_MAX);
		param_curves[p_param] = p_curve;
		cpu_particles_fit_curve(p_curve, p_param);
	}
	Ref<Curve> get_param_curve(Parameter p_param) const {
		ERR_FAIL_INDEX_V(p_param, PARAM_MAX, Ref<Curve>());
		return param_curves[p_param];
	}
	void set_color(const Color &p_color) { color = p_color; }
	Color get_color() const { return color; }
	void set_color_ramp(const Ref<Gradient> &p_ramp) { color_ramp = p_ramp; }
	Ref<Gradient> get_color_ramp() const { return color_ramp; }
	void set_particle_flag(Flags p_flag, bool p_enable) {
		ERR_FAIL_INDEX(p_flag, FLAG_MAX);
		particle_flags[p_flag] = p_enable;
	}
	bool get_particle_flag(Flags p_flag) const {
		ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
		return particle_flags[p_flag];
	}

	void set_emission_shape(EmissionShape p_shape) {
		ERR_FAIL_INDEX(p_shape, EMISSION_SHAPE_MAX);
		emission_shape = p_shape;
	}
	EmissionShape get_emission_shape() const { return emission_shape; }
	void set_emission_sphere_radius(float p_radius) { emission_sphere_radius = p_radius; }
	float get_emission_sphere_radius() const { return emission_sphere_radius; }
	void set_emission_points(const PoolVector<Vector> &p_points) { emission_points = p_points; }
	PoolVector<Vector> get_emission_points() const { return emission_points; }
	void set_emission_normals(const PoolVector<Vector> &p_normals) { emission_normals = p_normals; }
	PoolVector<Vector> get_emission_normals() const { return emission_normals; }
	void set_emission_colors(const PoolVector<Color> &p_colors) { emission_colors = p_colors; }
	PoolVector<Color> get_emission_colors() const { return emission_colors; }
	void set_gravity(const Vector &p_gravity) { gravity = p_gravity; }
	Vector get_gravity() const { return gravity; }

	// Read access for tests and tools, and one driver call as the
	// internal-process notification runs it, and one bare step.
	PoolVector<T_Particle> get_particles() const { return particles; }
	RID get_multimesh_rid() const { return multimesh; }
	void update_for_test() { static_cast<T_Node *>(this)->_update_internal(); }
	void step_for_test(float p_delta) { static_cast<T_Node *>(this)->_particles_process(p_delta); }
};

#endif // QV_CPU_PARTICLES_SETTINGS_H
