// The per-frame driver and the simulation step of CPUParticles2D.

#include "scene/particles/cpu_particles_2d.h"

#include "core/math/math_funcs.h"
#include "scene/main/scene_tree.h"

// Runs one frame: optional warm-up, then either fixed steps or one step of the frame's length,
// then the buffer. When _begin_update refuses, neither the particles nor the records are touched
// here.
void CPUParticles2D::_update_internal() {
	float delta;
	if (!_begin_update(particles.size(), delta)) {
		return;
	}
	// Warm-up runs only while the clock stands at zero, that is, at the start of an emission. Its
	// step is the fixed one if set, for example 1/60 s at 60 fps, and 1/30 s otherwise.
	if (system_time == 0 && pre_process_time > 0) {
		_pre_process(fixed_fps > 0 ? float(1.0 / fixed_fps) : 1.0f / 30.0f);
	}
	if (fixed_fps > 0) {
		_step_fixed_rate(delta, 1.0f / fixed_fps);
	} else {
		_particles_process(delta);
	}
	// Written once after all steps of the frame, since only the last state is drawn.
	_update_particle_data_buffer();
}

void CPUParticles2D::_particles_process(float p_delta) {
	// Scaled before the clock advances, so that the clock and the particles run on the same time.
	p_delta *= speed_scale;
	const float prev_time = _advance_clock(p_delta);
	Transform2D emission_xform;
	// In local space the emission transform stays the identity; the node's own transform is then
	// applied when drawing.
	if (!local_coords) {
		emission_xform = get_global_transform();
	}
	Transform2D velocity_xform = emission_xform;
	// Velocities are directions: they take the node's rotation and scale but not its position.
	velocity_xform[2] = Vector2();
	// Tells at which part of the cycle a slot restarts. Slot 2 of 8 has phase 0.25; explosiveness
	// 0.5 pulls it to 0.125, and 1 pulls every slot to 0, so all start together. The jitter is
	// scaled by the width of one slot, 1/8 here.
	const auto slot_phase = [this](int p_slot, int p_count, float p_system_phase) {
		float phase = float(p_slot) / float(p_count);
		if (randomness_ratio > 0) {
			phase += randomness_ratio * _slot_jitter(p_slot, p_count, phase, p_system_phase) * (1.0 / double(p_count));
		}
		return float(phase * (1.0 - double(explosiveness_ratio)));
	};
	// The callbacks capture this call's locals by reference, so they are usable only until it
	// returns.
	_step_slots(
			prev_time, p_delta, slot_phase,
			[&](Particle &p) { _start_particle(p, emission_xform, velocity_xform); },
			[&](Particle &p) { _advance_particle(p, p_delta, emission_xform); });
}

void CPUParticles2D::_start_particle(Particle &p, const Transform2D &p_emission, const Transform2D &p_velocity_xform) {
	_seed_particle(p);

	// Only the angle of direction counts, not its length. Spread is the half-angle in degrees:
	// with direction (1, 0) and spread 45, draws of 0, 0.5 and 1 give -45, 0 and 45 degrees.
	const float angle1_rad = float(Math::atan2(direction.y, direction.x) + (cpu_particles_randf() * 2.0f - 1.0f) * Math_PI * spread / 180.0);
	const Vector2 rot = Vector2(Math::cos(angle1_rad), Math::sin(angle1_rad));
	p.velocity = rot * params[PARAM_INITIAL_LINEAR_VELOCITY] *
			cpu_particles_lerp(1.0f, cpu_particles_randf(), param_randomness[PARAM_INITIAL_LINEAR_VELOCITY]);

	p.rotation = _start_angle(p);
	p.custom[0] = 0;
	p.custom[3] = 0;
	p.transform = Transform2D();
	p.time = 0;
	// Randomness can only shorten a life: 2 s with randomness 0.5 and a draw of 0.5 gives 1.5 s.
	p.lifetime = float(lifetime * (1.0 - double(cpu_particles_randf()) * lifetime_randomness));
	p.base_color = Color(1, 1, 1, 1);

	switch (emission_shape) {
		case EMISSION_SHAPE_POINT:
			break;
		case EMISSION_SHAPE_SPHERE: {
			const float s = cpu_particles_randf();
			const float t = cpu_particles_randf() * float(Math_TAU);
			// The sphere is flattened onto the plane: s acts as a height, and the circle at that
			// height has radius sqrt(1 - s * s). With s = 0.6 and a sphere radius of 100 the
			// particle lands 80 from the centre. Positions are therefore denser towards the rim.
			const float radius = float(emission_sphere_radius * Math::sqrt(1.0 - double(s) * s));
			p.transform[2] = Vector2(Math::cos(t), Math::sin(t)) * radius;
		} break;
		case EMISSION_SHAPE_RECTANGLE: {
			// The extents are half sizes: (10, 5) fills x from -10 to 10 and y from -5 to 5.
			p.transform[2].y = (cpu_particles_randf() * 2.0f - 1.0f) * emission_rect_extents.y;
			p.transform[2].x = (cpu_particles_randf() * 2.0f - 1.0f) * emission_rect_extents.x;
		} break;
		case EMISSION_SHAPE_POINTS:
		case EMISSION_SHAPE_DIRECTED_POINTS: {
			const int pc = emission_points.size();
			// Without points the particle starts at the emitter's origin; the test also keeps the
			// modulo below from dividing by zero.
			if (pc == 0) {
				break;
			}
			const int random_idx = int(Math::rand() % uint32_t(pc));
			p.transform[2] = emission_points[random_idx];
			// Normals, like the colours below, are used only when there is one per point, which
			// keeps random_idx within their range.
			if (emission_shape == EMISSION_SHAPE_DIRECTED_POINTS && emission_normals.size() == pc) {
				const Vector2 m = emission_normals[random_idx];
				const Vector2 v = p.velocity;
				// Turns the emission frame to the point's normal: speed along x goes along m,
				// speed along y along (m.y, -m.x). With m = (0, 1), a velocity of (10, 2) becomes
				// (2, 10). A normal that is not of unit length also scales the speed.
				p.velocity = Vector2(m.x * v.x + m.y * v.y, m.y * v.x - m.x * v.y);
			}
			if (emission_colors.size() == pc) {
				p.base_color = emission_colors[random_idx];
			}
		} break;
		case EMISSION_SHAPE_MAX:
			break; // refused by the setter
	}

	// Comes last, because the shape offsets and normals above are in the node's space. From here
	// on a world-space particle no longer follows the node.
	if (!local_coords) {
		p.velocity = p_velocity_xform.xform(p.velocity);
		p.transform = p_emission * p.transform;
	}
}

void CPUParticles2D::_advance_particle(Particle &p, float p_delta, const Transform2D &p_emission) {
	// The random factors work on a copy, so p.seed is unchanged and each step starts again from
	// the same value.
	uint32_t alt_seed = p.seed;
	p.time += p_delta;
	// The phase is measured against the node's lifetime, not the particle's own p.lifetime: 0.5 s
	// into a lifetime of 2 s is 0.25. The curves are sampled at it.
	p.custom[1] = p.time / lifetime;
	const float phase = p.custom[1];

	float curve[PARAM_MAX];
	_sample_curves(phase, curve, true);

	const Vector2 pos = p.transform[2];
	const Vector2 org = p_emission[2];
	// Offset from the emitter's origin, the centre for the radial and tangential forces and for
	// the orbit. At zero offset there is no direction to push in, so both forces are skipped.
	const Vector2 diff = pos - org;
	Vector2 force = gravity;

	// A length is above zero exactly when its square is: the tests need no root.
	if (p.velocity.length_squared() > 0) {
		force += p.velocity.normalized() * (params[PARAM_LINEAR_ACCEL] + curve[PARAM_LINEAR_ACCEL]) *
				cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_LINEAR_ACCEL]);
	}
	const bool off_origin = diff.length_squared() > 0;
	if (off_origin) {
		force += diff.normalized() * (params[PARAM_RADIAL_ACCEL] + curve[PARAM_RADIAL_ACCEL]) *
				cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_RADIAL_ACCEL]);
	}
	if (off_origin) {
		// The offset turned by a quarter: (3, 0) becomes (0, 3).
		const Vector2 yx = Vector2(-diff.y, diff.x);
		force += yx.normalized() * (params[PARAM_TANGENTIAL_ACCEL] + curve[PARAM_TANGENTIAL_ACCEL]) *
				cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_TANGENTIAL_ACCEL]);
	}
	// Changes the velocity only; _finish_particle moves the particle, so it travels with the new
	// velocity.
	p.velocity += force * p_delta;

	const float orbit_amount = (params[PARAM_ORBIT_VELOCITY] + curve[PARAM_ORBIT_VELOCITY]) *
			cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_ORBIT_VELOCITY]);
	if (orbit_amount != 0.0f) {
		// Orbit velocity is in turns per second. At 0.25 over one second the angle is a quarter
		// turn, which takes an offset of (10, 0) to (0, -10).
		const float ang = float(-(orbit_amount * p_delta * Math_TAU));
		const float c = Math::cos(ang);
		const float s = Math::sin(ang);
		p.transform[2] = pos - diff + Vector2(c * diff.x - s * diff.y, s * diff.x + c * diff.y);
	}

	// A velocity curve dictates the speed and keeps the direction. Standing after the forces, it
	// lets them bend the path but not change the speed; standing before the damping, it leaves
	// that its effect on the curve's value.
	if (param_curves[PARAM_INITIAL_LINEAR_VELOCITY].is_valid()) {
		p.velocity = p.velocity.normalized() * curve[PARAM_INITIAL_LINEAR_VELOCITY];
	}

	const float damping = params[PARAM_DAMPING] + curve[PARAM_DAMPING];
	if (damping > 0.0f) {
		const float v = p.velocity.length();
		const float d = damping * cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_DAMPING]);
		// A speed of 10 with damping 4 over 0.5 s leaves 8.
		const float w = v - d * p_delta;
		// Damping stops a particle; it never turns it round.
		p.velocity = w < 0 ? Vector2() : p.velocity.normalized() * w;
	}

	p.rotation = _spin_and_animate(p, phase, curve, alt_seed);
}

// Derives colour, orientation and scale from the phase kept in custom[1], then moves the particle.
void CPUParticles2D::_finish_particle(Particle &p, float p_local_delta) {
	const float phase = p.custom[1];
	const float tex_hue_variation = _sample(param_curves[PARAM_HUE_VARIATION], phase);
	// Hue variation is in full turns: 0.25 rotates the hue by 90 degrees before the random factor.
	const float hue_rot_angle = (params[PARAM_HUE_VARIATION] + tex_hue_variation) * float(Math_TAU) *
			cpu_particles_lerp(1, p.rand_hue * 2.0f - 1.0f, param_randomness[PARAM_HUE_VARIATION]);
	// cos and sin of exactly 0 are exactly 1 and 0: skip the calls in the
	// common case of no hue variation.
	const float c = hue_rot_angle == 0 ? 1.0f : Math::cos(hue_rot_angle);
	const float s = hue_rot_angle == 0 ? 0.0f : Math::sin(hue_rot_angle);
	_color_particle(p, phase, c, s);

	if (particle_flags[FLAG_ALIGN_Y_TO_VELOCITY]) {
		if (p.velocity.length_squared() > 0) {
			// The y axis points along the motion and the x axis stands at a right angle to it: a
			// velocity of (0, 5) gives y = (0, 1) and x = (1, 0).
			p.transform[1] = p.velocity.normalized();
			p.transform[0] = Vector2(p.transform[1].y, -p.transform[1].x);
		}
	} else {
		const bool still = p.rotation == 0; // the same values without the calls
		const float rc = still ? 1.0f : Math::cos(p.rotation);
		const float rs = still ? p.rotation : Math::sin(p.rotation); // keeps the zero's sign
		p.transform[0] = Vector2(rc, -rs);
		p.transform[1] = Vector2(rs, rc);
	}

	const float base_scale = _scale_at(p, phase);
	// Scales the two axes only, so the particle's size changes and its position does not.
	p.transform[0] *= base_scale;
	p.transform[1] *= base_scale;
	p.transform[2] += p.velocity * p_local_delta;
}
