// The per-frame driver and the simulation step of CPUParticles.

#include "scene/3d/cpu_particles.h"

#include "core/base/mutex.h"
#include "core/math/math_funcs.h"

namespace {

// A zero vector has no direction and comes back as zero, which callers rely on for resting
// particles and parallel vectors.
Vector3 cpu_particles_3d_normalized(const Vector3 &p_v) {
	return p_v.length() > 0 ? p_v.normalized() : Vector3();
}

// The horizontal part of a vertical angle's direction: its cosine divided
// by the root of it, which spreads the particles more evenly towards the
// horizontal.
float cpu_particles_shaped_cos(float p_angle) {
	const float c = Math::cos(p_angle);
	// The result keeps the cosine's sign: 0.25 becomes 0.5 and -0.25 becomes -0.5. The floor of
	// 0.0001 keeps a zero cosine from dividing by zero.
	return float(double(c) / MAX(0.0001f, Math::sqrt(Math::abs(c))));
}

} // namespace

// Runs one driver update: the pre-run if the clock is still at 0, then the frame's own steps, then
// a single buffer refresh however many steps were made. The simulation itself runs outside the
// mutex; only the refresh needs it.
void CPUParticles::_update_internal() {
	float delta;
	if (!_begin_update(particles.size(), delta)) {
		return;
	}
	bool stepped = false;
	if (system_time == 0 && pre_process_time > 0) {
		// The pre-run steps at the fixed rate, or at 1/30 second when none is set.
		_pre_process(fixed_fps > 0 ? float(1.0 / fixed_fps) : float(1.0 / 30.0));
		stepped = true;
	}
	if (fixed_fps > 0) {
		// The call must stay left of the ||. On the right, a pre-run that had set stepped would
		// short-circuit it and this frame's time would not be simulated.
		stepped = _step_fixed_rate(delta, float(1.0 / fixed_fps)) || stepped;
	} else {
		_particles_process(delta);
		stepped = true;
	}
	// An update without a step leaves the buffer and its dirty flag untouched, so nothing is
	// uploaded again.
	if (stepped) {
		buffer_mutex->lock();
		_refresh_instance_buffer();
		buffer_mutex->unlock();
	}
}

void CPUParticles::_particles_process(float p_delta) {
	const float delta = p_delta * speed_scale;
	const float prev = _advance_clock(delta);
	// Local particles live in node space, so their emission transform is the identity; global ones
	// take the node's transform, read once for the whole step.
	const Transform emission = local_coords ? Transform() : get_global_transform();
	// Gives the point of the cycle at which a slot emits. Slot 2 of 8 has phase 0.25, and an
	// explosiveness of 0.5 pulls it to 0.125; at 1 all slots emit at phase 0. The jitter is
	// divided by the count, so it scales with the slot spacing: r 0.5 at full randomness adds
	// 0.0625 with 8 slots.
	const auto slot_phase = [this](int p_slot, int p_count, float p_system_phase) {
		float ph = float(p_slot) / float(p_count);
		if (randomness_ratio > 0) {
			const float r = _slot_jitter(p_slot, p_count, ph, p_system_phase);
			ph = float(double(ph) + double(r * randomness_ratio) / double(p_count));
		}
		return float(double(ph) * (1.0 - double(explosiveness_ratio)));
	};
	_step_slots(
			prev, delta, slot_phase,
			[&](Particle &p) { _emit_particle(p, emission); },
			[&](Particle &p) { _update_particle(p, delta, emission); });
}

// Starts a particle's life. Velocity and position are first built in the emitter's space, since
// directed points turn the velocity by their normal, and are moved to global space only at the
// end.
void CPUParticles::_emit_particle(Particle &p, const Transform &p_emission) {
	_seed_particle(p);

	const float speed_rnd = param_randomness[PARAM_INITIAL_LINEAR_VELOCITY];
	if (particle_flags[FLAG_DISABLE_Z]) {
		// The random number is mapped from 0..1 to -1..1 and scales the spread to either side:
		// 0.75 with a spread of 45 adds 22.5 degrees.
		const float theta = float(double(Math::atan2(direction.y, direction.x)) + (cpu_particles_randf() * 2.0f - 1.0f) * Math_PI * spread / 180.0);
		const Vector3 dir(Math::cos(theta), Math::sin(theta), 0);
		// Randomness can only lower the speed. With a speed of 10, randomness 0.5 and a draw of
		// 0.2, the factor is 0.6 and the particle leaves at 6.
		p.velocity = dir * params[PARAM_INITIAL_LINEAR_VELOCITY] * cpu_particles_lerp(1, cpu_particles_randf(), speed_rnd);
	} else {
		// The heading is measured from +Z towards +X, which is why dir below takes its sine for x
		// and its cosine for z.
		const float theta1 = float(double(Math::atan2(direction.x, direction.z)) + (cpu_particles_randf() * 2.0f - 1.0f) * Math_PI * spread / 180.0);
		// The elevation is the direction's own, against its whole
		// horizontal length: against |z| alone, a direction with an x part
		// would be taken as steeper than it is ((1, 1, 0) would leave almost
		// straight up).
		const float horizontal = Math::sqrt(direction.x * direction.x + direction.z * direction.z);
		const float elevation = Math::atan2(direction.y, horizontal);
		// Flatness narrows the vertical spread only: at 1 the elevation is exactly the direction's
		// own while the heading still varies.
		const float theta2 = float(double(elevation) + (cpu_particles_randf() * 2.0f - 1.0f) * (1.0f - flatness) * Math_PI * spread / 180.0);
		// The elevation with its spread is shaped towards the horizontal
		// (cpu_particles_shaped_cos). That pulls every elevation but the
		// level towards the level, the direction's own too: without spread
		// (0, 1, 1) would leave 40 degrees up, not 45, and an upright one
		// 0.0002 off upright, from the float cosine of a right angle. The
		// particle is turned back by that pull on the direction's own
		// elevation, so it leaves along the direction and its spread keeps
		// the shaping; a level direction has no pull.
		const float lean = Math::atan2(Math::sin(elevation), cpu_particles_shaped_cos(elevation)) - elevation;
		const float leaving = Math::atan2(Math::sin(theta2), cpu_particles_shaped_cos(theta2)) - lean;
		const float level = Math::cos(leaving);
		const Vector3 dir(Math::sin(theta1) * level, Math::sin(leaving), Math::cos(theta1) * level);
		p.velocity = dir * params[PARAM_INITIAL_LINEAR_VELOCITY] * cpu_particles_lerp(1, cpu_particles_randf(), speed_rnd);
	}

	p.custom[0] = _start_angle(p);
	p.time = 0;
	// Drops the rotation, scale and position left by the slot's previous particle.
	p.transform = Transform();
	// Randomness only shortens a life: 2 seconds with randomness 0.5 and a draw of 0.4 gives 1.6.
	p.lifetime = float(lifetime * (1.0 - double(cpu_particles_randf() * lifetime_randomness)));
	p.base_color = Color(1, 1, 1, 1);

	switch (emission_shape) {
		case EMISSION_SHAPE_SPHERE: {
			// A uniform height and a uniform angle spread the points evenly over the sphere's
			// surface, not its volume. With radius 2 and z 0.6 the ring radius rho is 1.6 and the
			// height 1.2.
			const float z = cpu_particles_randf() * 2.0f - 1.0f;
			const float t = float(double(cpu_particles_randf()) * Math_TAU);
			const float rho = float(emission_sphere_radius * Math::sqrt(1.0 - double(z) * z));
			p.transform.origin = Vector3(rho * Math::cos(t), rho * Math::sin(t), emission_sphere_radius * z);
		} break;
		case EMISSION_SHAPE_BOX: {
			const double u1 = cpu_particles_randf() * 2.0 - 1.0;
			const double u2 = cpu_particles_randf() * 2.0 - 1.0;
			const double u3 = cpu_particles_randf() * 2.0 - 1.0;
			// Extents are half sizes, so an x extent of 2 places particles from -2 to 2.
			p.transform.origin = Vector3(u3 * emission_box_extents.x, u2 * emission_box_extents.y, u1 * emission_box_extents.z);
		} break;
		case EMISSION_SHAPE_POINTS:
		case EMISSION_SHAPE_DIRECTED_POINTS: {
			const int count = emission_points.size();
			// Without points the particle stays at the emitter's origin; leaving here also avoids
			// a modulo by zero.
			if (count == 0) {
				break;
			}
			const int k = int(Math::rand() % uint32_t(count));
			p.transform.origin = emission_points[k];
			// Normals, and colours below, are used only when their count equals that of the
			// points, because the same index k reads all three.
			if (emission_shape == EMISSION_SHAPE_DIRECTED_POINTS && emission_normals.size() == count) {
				const Vector3 nrm = emission_normals[k];
				const Vector3 v = p.velocity;
				if (particle_flags[FLAG_DISABLE_Z]) {
					// Turns the velocity so that its x part runs along the normal: with normal (0,
					// 1), a velocity of (3, 0) becomes (0, 3).
					p.velocity.x = nrm.x * v.x + nrm.y * v.y;
					p.velocity.y = nrm.y * v.x - nrm.x * v.y;
				} else {
					// Near-vertical normals need another up vector for a stable tangent.
					const Vector3 up = Math::abs(double(nrm.z)) < 0.999 ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
					const Vector3 tangent = cpu_particles_3d_normalized(up.cross(nrm));
					const Vector3 bitangent = cpu_particles_3d_normalized(tangent.cross(nrm));
					// The z part of the velocity runs along the normal, so a direction of (0, 0,
					// 1) shoots straight out of the surface.
					p.velocity = tangent * v.x + bitangent * v.y + nrm * v.z;
				}
			}
			if (emission_colors.size() == count) {
				p.base_color = emission_colors[k];
			}
		} break;
		default:
			break;
	}

	if (!local_coords) {
		// The velocity takes the basis alone, since a direction must not be shifted by the node's
		// position.
		p.velocity = p_emission.basis.xform(p.velocity);
		p.transform = p_emission * p.transform;
	}
	// Has to follow the conversion above: a tilted node would otherwise lift flat particles off
	// the z = 0 plane.
	if (particle_flags[FLAG_DISABLE_Z]) {
		p.velocity.z = 0;
		p.transform.origin.z = 0;
	}
}

// Ages a living particle by one step and changes its velocity through the forces, the speed curve
// and the damping, in that order. Apart from the orbit, the position is not moved here;
// _finish_particle does that.
void CPUParticles::_update_particle(Particle &p, float p_delta, const Transform &p_emission) {
	// A working copy: each step starts from the particle's own seed again.
	uint32_t s = p.seed;
	const bool flat = particle_flags[FLAG_DISABLE_Z];
	p.time += p_delta;
	// The phase is measured against the node's lifetime, not the particle's: one that lives 1.6 of
	// 2 seconds ends near 0.8.
	p.custom[1] = p.time / lifetime;
	const float phase = p.custom[1];

	float curve[PARAM_MAX];
	_sample_curves(phase, curve, flat);

	Vector3 position = p.transform.origin;
	if (flat) {
		position.z = 0;
	}
	Vector3 force = gravity;
	// Points from the emitter to the particle. In global space the origin is the node's present
	// one, so radial, tangential and orbital motion follow a moving node.
	const Vector3 diff = position - p_emission.origin;

	// A resting particle has no direction to accelerate along and gets no linear part; the radial
	// part below likewise needs a distance from the emitter.
	if (p.velocity.length() > 0) {
		force += p.velocity.normalized() * (params[PARAM_LINEAR_ACCEL] + curve[PARAM_LINEAR_ACCEL]) *
				cpu_particles_seeded_factor(s, param_randomness[PARAM_LINEAR_ACCEL]);
	}
	if (diff.length() > 0) {
		force += diff.normalized() * (params[PARAM_RADIAL_ACCEL] + curve[PARAM_RADIAL_ACCEL]) *
				cpu_particles_seeded_factor(s, param_randomness[PARAM_RADIAL_ACCEL]);
	}
	if (flat) {
		const Vector2 yx(diff.y, diff.x);
		if (yx.length() > 0) {
			// The offset turned a quarter counter-clockwise: (1, 0) gives (0, 1).
			const Vector2 t = Vector2(-diff.y, diff.x).normalized();
			const float amount = (params[PARAM_TANGENTIAL_ACCEL] + curve[PARAM_TANGENTIAL_ACCEL]) *
					cpu_particles_seeded_factor(s, param_randomness[PARAM_TANGENTIAL_ACCEL]);
			force += Vector3(t.x, t.y, 0) * amount;
		}
	} else {
		// Gravity sets the axis of the swirl: offset (1, 0, 0) with gravity pointing down gives
		// (0, 0, -1). Without gravity, or straight above or below the emitter, the product is zero
		// and no tangential force applies.
		const Vector3 c = cpu_particles_3d_normalized(diff).cross(cpu_particles_3d_normalized(gravity));
		if (c.length() > 0) {
			const float amount = (params[PARAM_TANGENTIAL_ACCEL] + curve[PARAM_TANGENTIAL_ACCEL]) *
					cpu_particles_seeded_factor(s, param_randomness[PARAM_TANGENTIAL_ACCEL]);
			force += c.normalized() * amount;
		}
	}
	p.velocity += force * p_delta;

	if (flat) {
		const float amount = (params[PARAM_ORBIT_VELOCITY] + curve[PARAM_ORBIT_VELOCITY]) * cpu_particles_seeded_factor(s, param_randomness[PARAM_ORBIT_VELOCITY]);
		if (amount != 0.0f) {
			// The orbit speed counts turns per second. A quarter turn takes the offset (1, 0) to
			// (0, -1), clockwise for positive values; the velocity is not turned with it.
			const float a = float(amount * p_delta * Math_TAU);
			const float ca = Math::cos(-a);
			const float sa = Math::sin(-a);
			const float x = ca * diff.x - sa * diff.y;
			const float y = sa * diff.x + ca * diff.y;
			p.transform.origin.x = p.transform.origin.x - diff.x + x;
			p.transform.origin.y = p.transform.origin.y - diff.y + y;
		}
	}

	// With a curve set, its value replaces the speed at each step, so the forces above can only
	// change the direction.
	if (param_curves[PARAM_INITIAL_LINEAR_VELOCITY].is_valid()) {
		p.velocity = cpu_particles_3d_normalized(p.velocity) * curve[PARAM_INITIAL_LINEAR_VELOCITY];
	}

	const float damping = params[PARAM_DAMPING] + curve[PARAM_DAMPING];
	if (damping > 0) {
		// At speed 5, damping 2 and factor 1, a step of 0.1 leaves 4.8.
		const float v = p.velocity.length() - damping * cpu_particles_seeded_factor(s, param_randomness[PARAM_DAMPING]) * p_delta;
		// Damping stops a particle; it never turns it round.
		p.velocity = v < 0 ? Vector3() : p.velocity.normalized() * v;
	}

	p.custom[0] = _spin_and_animate(p, phase, curve, s);
}

// Derives what is drawn from the state of the step, with the angle read from custom[0] and the
// phase from custom[1]: colour, then orientation, then scale, and the move last.
void CPUParticles::_finish_particle(Particle &p, float p_local_delta) {
	const float phase = p.custom[1];
	const float k_hue = _sample(param_curves[PARAM_HUE_VARIATION], phase);
	// One unit of hue variation is a full turn: 0.25 without randomness gives 90 degrees. With
	// full randomness the factor runs from -1 to 1, so the hue can shift either way.
	const float phi = float((params[PARAM_HUE_VARIATION] + k_hue) * Math_PI * 2.0 *
			cpu_particles_lerp(1, p.rand_hue * 2.0f - 1.0f, param_randomness[PARAM_HUE_VARIATION]));
	_color_particle(p, phase, Math::cos(phi), Math::sin(phi));

	Basis &basis = p.transform.basis;
	const float a = p.custom[0];
	if (particle_flags[FLAG_DISABLE_Z]) {
		if (particle_flags[FLAG_ALIGN_Y_TO_VELOCITY]) {
			// A resting particle keeps its last Y axis, normalized because the basis still carries
			// the previous step's scale.
			const Vector3 y = p.velocity.length() > 0 ? p.velocity.normalized() : cpu_particles_3d_normalized(basis.get_axis(1));
			basis.set_axis(1, y);
			basis.set_axis(0, cpu_particles_3d_normalized(y.cross(basis.get_axis(2))));
			basis.set_axis(2, Vector3(0, 0, 1));
		} else {
			basis.set_axis(0, Vector3(Math::cos(a), -Math::sin(a), 0));
			basis.set_axis(1, Vector3(Math::sin(a), Math::cos(a), 0));
			basis.set_axis(2, Vector3(0, 0, 1));
		}
	} else {
		if (particle_flags[FLAG_ALIGN_Y_TO_VELOCITY]) {
			const Vector3 y = p.velocity.length() > 0 ? p.velocity.normalized() : cpu_particles_3d_normalized(basis.get_axis(1));
			// If the new Y equals the old X, their cross product is zero and would flatten the
			// basis. X is then rebuilt from the old Z first; otherwise Z comes first, which keeps
			// X close to where it was.
			const bool y_on_x = y == basis.get_axis(0);
			basis.set_axis(1, y);
			if (y_on_x) {
				basis.set_axis(0, cpu_particles_3d_normalized(y.cross(basis.get_axis(2))));
				basis.set_axis(2, cpu_particles_3d_normalized(basis.get_axis(0).cross(y)));
			} else {
				basis.set_axis(2, cpu_particles_3d_normalized(basis.get_axis(0).cross(y)));
				basis.set_axis(0, cpu_particles_3d_normalized(y.cross(basis.get_axis(2))));
			}
		} else {
			// Removes the scale applied at the end of the previous step, which would otherwise
			// multiply from step to step.
			basis.orthonormalize();
		}
		if (particle_flags[FLAG_ROTATE_Y]) {
			// Multiplying on the right turns about the particle's own Y, so an alignment to the
			// velocity survives.
			basis = basis * Basis(Vector3(0, 1, 0), a);
		}
	}

	const float k = _scale_at(p, phase);
	basis.scale(Vector3(k, k, k));

	// Cleared before the move, so that the velocity can't carry a flat particle out of the plane.
	if (particle_flags[FLAG_DISABLE_Z]) {
		p.velocity.z = 0;
		p.transform.origin.z = 0;
	}
	p.transform.origin += p.velocity * p_local_delta;
}
