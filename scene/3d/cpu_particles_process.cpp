// The per-frame driver and the simulation step of CPUParticles.

#include "scene/3d/cpu_particles.h"

#include "core/base/mutex.h"
#include "core/math/math_funcs.h"

namespace {

// Deterministic per-slot jitter of the restart times: the same slot in the
// same cycle always lands at the same offset.
uint32_t cpu_particles_3d_phase_hash(uint32_t x) {
	x = ((x >> uint32_t(16)) ^ x) * uint32_t(73244475);
	x = ((x >> uint32_t(16)) ^ x) * uint32_t(73244475);
	x = (x >> uint32_t(16)) ^ x;
	return x;
}

// The particle's private sequence: Park-Miller minimal standard with
// Schrage's method; 65535 as divisor lets 1.0 come out.
float cpu_particles_3d_seeded_random(uint32_t &seed) {
	int32_t s = int32_t(seed);
	if (s == 0) {
		s = 305420679;
	}
	const int32_t k = s / 127773;
	s = 16807 * (s - k * 127773) - 2836 * k;
	if (s < 0) {
		s += 2147483647;
	}
	seed = uint32_t(s);
	return float(seed % uint32_t(65536)) / 65535.0f;
}

float cpu_particles_3d_lerp(float a, float b, float t) {
	return a + (b - a) * t;
}

// lerp(1, next draw, randomness), or lerp(1, 2 draw - 1, randomness) when signed.
float cpu_particles_3d_factor(uint32_t &seed, float p_randomness, bool p_signed = false) {
	const float r = cpu_particles_3d_seeded_random(seed);
	return cpu_particles_3d_lerp(1, p_signed ? r * 2.0f - 1.0f : r, p_randomness);
}

float cpu_particles_3d_randf() {
	return float(Math::rand()) * 2.32830644e-10f;
}

// A missing curve samples as p_default.
float cpu_particles_3d_sample(const Ref<Curve> &p_curve, float p_offset, float p_default = 0) {
	return p_curve.is_valid() ? p_curve->interpolate(p_offset) : p_default;
}

Vector3 cpu_particles_3d_normalized(const Vector3 &p_v) {
	return p_v.length() > 0 ? p_v.normalized() : Vector3();
}

} // namespace

void CPUParticles::_update_internal() {
	if (particles.size() == 0 || !is_visible_in_tree()) {
		_set_redraw(false);
		return;
	}
	const float delta = is_inside_tree() ? get_process_delta_time() : 0;
	if (emitting) {
		idle_time = 0;
	} else {
		idle_time += delta;
		if (idle_time > double(lifetime) * 1.2) {
			set_process_internal(false);
			_set_redraw(false);
			system_time = 0;
			idle_time = 0;
			step_remainder = 0;
			cycle_count = 0;
			return;
		}
	}
	_set_redraw(true);

	bool stepped = false;
	if (system_time == 0 && pre_process_time > 0) {
		const float frame_time = fixed_fps > 0 ? float(1.0 / fixed_fps) : float(1.0 / 30.0);
		float remaining = pre_process_time;
		do {
			_particles_process(frame_time);
			remaining -= frame_time;
		} while (remaining >= 0);
		stepped = true;
	}

	if (fixed_fps > 0) {
		const float frame_time = float(1.0 / fixed_fps);
		float d = delta;
		if (double(d) > 0.1) {
			d = 0.1f; // bounds the steps of one long frame
		} else if (d <= 0) {
			d = 0.001f;
		}
		float remaining = step_remainder + d;
		while (remaining >= frame_time) {
			_particles_process(frame_time);
			remaining -= frame_time;
			stepped = true;
		}
		step_remainder = remaining;
	} else {
		_particles_process(delta);
		stepped = true;
	}

	if (stepped) {
		buffer_mutex->lock();
		_refresh_instance_buffer();
		buffer_mutex->unlock();
	}
}

void CPUParticles::_particles_process(float p_delta) {
	const float delta = p_delta * speed_scale;
	const int n = particles.size();
	PoolVector<Particle>::Write w = particles.write();
	Particle *parray = w.ptr();

	const float prev = system_time;
	system_time += delta;
	if (system_time > lifetime) {
		system_time = Math::fmod(system_time, lifetime);
		cycle_count++;
		if (one_shot && int32_t(cycle_count) > 0 && emitting) {
			emitting = false; // the flag alone: processing winds down in the driver
		}
	}

	const Transform emission = local_coords ? Transform() : get_global_transform();
	const float system_phase = system_time / lifetime;

	for (int i = 0; i < n; i++) {
		Particle &p = parray[i];
		if (!emitting && !p.active) {
			continue;
		}
		float local_delta = delta;

		float ph = float(i) / float(n);
		if (randomness_ratio > 0) {
			uint32_t h = cycle_count;
			if (ph >= system_phase) {
				h -= uint32_t(1);
			}
			h = h * uint32_t(n) + uint32_t(i);
			const float r = float(cpu_particles_3d_phase_hash(h) % uint32_t(65536)) * 1.52587891e-05f;
			ph = float(double(ph) + double(r * randomness_ratio) / double(n));
		}
		ph = float(double(ph) * (1.0 - double(explosiveness_ratio)));
		const float restart_time = ph * lifetime;

		bool restart = false;
		if (system_time > prev) {
			if (restart_time >= prev && restart_time < system_time) {
				restart = true;
				if (fractional_delta) {
					local_delta = system_time - restart_time;
				}
			}
		} else if (delta > 0) {
			if (restart_time >= prev) {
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
			_emit_particle(p, emission);
		} else if (!p.active) {
			continue;
		} else if (p.time > p.lifetime) {
			p.active = false;
			local_delta = delta;
		} else {
			_update_particle(p, delta, emission);
		}
		_finish_particle(p, local_delta);
	}
}

void CPUParticles::_emit_particle(Particle &p, const Transform &p_emission) {
	p.active = true;
	const float a0 = cpu_particles_3d_sample(param_curves[PARAM_ANGLE], 0);
	const float o0 = cpu_particles_3d_sample(param_curves[PARAM_ANIM_OFFSET], 0);

	p.seed = Math::rand();
	p.rand_angle = cpu_particles_3d_randf();
	p.rand_scale = cpu_particles_3d_randf();
	p.rand_hue = cpu_particles_3d_randf();
	p.rand_anim_offset = cpu_particles_3d_randf();

	const float speed_rnd = param_randomness[PARAM_INITIAL_LINEAR_VELOCITY];
	if (particle_flags[FLAG_DISABLE_Z]) {
		const float theta = float(double(Math::atan2(direction.y, direction.x)) + (cpu_particles_3d_randf() * 2.0f - 1.0f) * Math_PI * spread / 180.0);
		const Vector3 dir(Math::cos(theta), Math::sin(theta), 0);
		p.velocity = dir * params[PARAM_INITIAL_LINEAR_VELOCITY] * cpu_particles_3d_lerp(1, cpu_particles_3d_randf(), speed_rnd);
	} else {
		const float theta1 = float(double(Math::atan2(direction.x, direction.z)) + (cpu_particles_3d_randf() * 2.0f - 1.0f) * Math_PI * spread / 180.0);
		const float theta2 = float(double(Math::atan2(direction.y, Math::abs(direction.z))) +
				(cpu_particles_3d_randf() * 2.0f - 1.0f) * (1.0f - flatness) * Math_PI * spread / 180.0);
		const float c2 = Math::cos(theta2);
		const float c = float(double(c2) / double(MAX(0.0001f, Math::sqrt(Math::abs(c2)))));
		const Vector3 dir = cpu_particles_3d_normalized(Vector3(Math::sin(theta1) * c, Math::sin(theta2), Math::cos(theta1) * c));
		p.velocity = dir * params[PARAM_INITIAL_LINEAR_VELOCITY] * cpu_particles_3d_lerp(1, cpu_particles_3d_randf(), speed_rnd);
	}

	const float base_angle = (params[PARAM_ANGLE] + a0) * cpu_particles_3d_lerp(1, p.rand_angle, param_randomness[PARAM_ANGLE]);
	p.custom[0] = float(base_angle * (Math_PI / 180.0));
	p.custom[1] = 0;
	p.custom[2] = (params[PARAM_ANIM_OFFSET] + o0) * cpu_particles_3d_lerp(1, p.rand_anim_offset, param_randomness[PARAM_ANIM_OFFSET]);
	p.time = 0;
	p.transform = Transform();
	p.lifetime = float(lifetime * (1.0 - double(cpu_particles_3d_randf() * lifetime_randomness)));
	p.base_color = Color(1, 1, 1, 1);

	switch (emission_shape) {
		case EMISSION_SHAPE_SPHERE: {
			const float z = cpu_particles_3d_randf() * 2.0f - 1.0f;
			const float t = float(double(cpu_particles_3d_randf()) * Math_TAU);
			const float rho = float(emission_sphere_radius * Math::sqrt(1.0 - double(z) * z));
			p.transform.origin = Vector3(rho * Math::cos(t), rho * Math::sin(t), emission_sphere_radius * z);
		} break;
		case EMISSION_SHAPE_BOX: {
			const double u1 = cpu_particles_3d_randf() * 2.0 - 1.0;
			const double u2 = cpu_particles_3d_randf() * 2.0 - 1.0;
			const double u3 = cpu_particles_3d_randf() * 2.0 - 1.0;
			p.transform.origin = Vector3(u3 * emission_box_extents.x, u2 * emission_box_extents.y, u1 * emission_box_extents.z);
		} break;
		case EMISSION_SHAPE_POINTS:
		case EMISSION_SHAPE_DIRECTED_POINTS: {
			const int count = emission_points.size();
			if (count == 0) {
				break;
			}
			const int k = int(Math::rand() % uint32_t(count));
			p.transform.origin = emission_points[k];
			if (emission_shape == EMISSION_SHAPE_DIRECTED_POINTS && emission_normals.size() == count) {
				const Vector3 nrm = emission_normals[k];
				const Vector3 v = p.velocity;
				if (particle_flags[FLAG_DISABLE_Z]) {
					p.velocity.x = nrm.x * v.x + nrm.y * v.y;
					p.velocity.y = nrm.y * v.x - nrm.x * v.y;
				} else {
					// Near-vertical normals need another up vector for a stable tangent.
					const Vector3 up = Math::abs(double(nrm.z)) < 0.999 ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
					const Vector3 tangent = cpu_particles_3d_normalized(up.cross(nrm));
					const Vector3 bitangent = cpu_particles_3d_normalized(tangent.cross(nrm));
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
		p.velocity = p_emission.basis.xform(p.velocity);
		p.transform = p_emission * p.transform;
	}
	if (particle_flags[FLAG_DISABLE_Z]) {
		p.velocity.z = 0;
		p.transform.origin.z = 0;
	}
}

void CPUParticles::_update_particle(Particle &p, float p_delta, const Transform &p_emission) {
	uint32_t s = p.seed;
	const bool flat = particle_flags[FLAG_DISABLE_Z];
	p.time += p_delta;
	p.custom[1] = p.time / lifetime;
	const float phase = p.custom[1];

	const float c_linear_velocity = cpu_particles_3d_sample(param_curves[PARAM_INITIAL_LINEAR_VELOCITY], phase);
	const float c_orbit = flat ? cpu_particles_3d_sample(param_curves[PARAM_ORBIT_VELOCITY], phase) : 0;
	const float c_angular = cpu_particles_3d_sample(param_curves[PARAM_ANGULAR_VELOCITY], phase);
	const float c_linear_accel = cpu_particles_3d_sample(param_curves[PARAM_LINEAR_ACCEL], phase);
	const float c_tangential = cpu_particles_3d_sample(param_curves[PARAM_TANGENTIAL_ACCEL], phase);
	const float c_radial = cpu_particles_3d_sample(param_curves[PARAM_RADIAL_ACCEL], phase);
	const float c_damping = cpu_particles_3d_sample(param_curves[PARAM_DAMPING], phase);
	const float c_angle = cpu_particles_3d_sample(param_curves[PARAM_ANGLE], phase);
	const float c_anim_speed = cpu_particles_3d_sample(param_curves[PARAM_ANIM_SPEED], phase);
	const float c_anim_offset = cpu_particles_3d_sample(param_curves[PARAM_ANIM_OFFSET], phase);

	Vector3 position = p.transform.origin;
	if (flat) {
		position.z = 0;
	}
	Vector3 force = gravity;
	const Vector3 diff = position - p_emission.origin;

	if (p.velocity.length() > 0) {
		force += p.velocity.normalized() * (params[PARAM_LINEAR_ACCEL] + c_linear_accel) *
				cpu_particles_3d_factor(s, param_randomness[PARAM_LINEAR_ACCEL]);
	}
	if (diff.length() > 0) {
		force += diff.normalized() * (params[PARAM_RADIAL_ACCEL] + c_radial) *
				cpu_particles_3d_factor(s, param_randomness[PARAM_RADIAL_ACCEL]);
	}
	if (flat) {
		const Vector2 yx(diff.y, diff.x);
		if (yx.length() > 0) {
			const Vector2 t = Vector2(-diff.y, diff.x).normalized();
			const float amount = (params[PARAM_TANGENTIAL_ACCEL] + c_tangential) *
					cpu_particles_3d_factor(s, param_randomness[PARAM_TANGENTIAL_ACCEL]);
			force += Vector3(t.x, t.y, 0) * amount;
		}
	} else {
		const Vector3 c = cpu_particles_3d_normalized(diff).cross(cpu_particles_3d_normalized(gravity));
		if (c.length() > 0) {
			const float amount = (params[PARAM_TANGENTIAL_ACCEL] + c_tangential) *
					cpu_particles_3d_factor(s, param_randomness[PARAM_TANGENTIAL_ACCEL]);
			force += c.normalized() * amount;
		}
	}
	p.velocity += force * p_delta;

	if (flat) {
		const float amount = (params[PARAM_ORBIT_VELOCITY] + c_orbit) * cpu_particles_3d_factor(s, param_randomness[PARAM_ORBIT_VELOCITY]);
		if (amount != 0.0f) {
			const float a = float(amount * p_delta * Math_TAU);
			const float ca = Math::cos(-a);
			const float sa = Math::sin(-a);
			const float x = ca * diff.x - sa * diff.y;
			const float y = sa * diff.x + ca * diff.y;
			p.transform.origin.x = p.transform.origin.x - diff.x + x;
			p.transform.origin.y = p.transform.origin.y - diff.y + y;
		}
	}

	if (param_curves[PARAM_INITIAL_LINEAR_VELOCITY].is_valid()) {
		p.velocity = cpu_particles_3d_normalized(p.velocity) * c_linear_velocity;
	}

	const float damping = params[PARAM_DAMPING] + c_damping;
	if (damping > 0) {
		const float v = p.velocity.length() - damping * cpu_particles_3d_factor(s, param_randomness[PARAM_DAMPING]) * p_delta;
		// Damping stops a particle; it never turns it round.
		p.velocity = v < 0 ? Vector3() : p.velocity.normalized() * v;
	}

	const float base = (params[PARAM_ANGLE] + c_angle) * cpu_particles_3d_lerp(1, p.rand_angle, param_randomness[PARAM_ANGLE]) +
			phase * lifetime * (params[PARAM_ANGULAR_VELOCITY] + c_angular) *
					cpu_particles_3d_factor(s, param_randomness[PARAM_ANGULAR_VELOCITY], true);
	p.custom[0] = float(base * (Math_PI / 180.0));

	p.custom[2] = (params[PARAM_ANIM_OFFSET] + c_anim_offset) * cpu_particles_3d_lerp(1, p.rand_anim_offset, param_randomness[PARAM_ANIM_OFFSET]) +
			phase * (params[PARAM_ANIM_SPEED] + c_anim_speed) * cpu_particles_3d_factor(s, param_randomness[PARAM_ANIM_SPEED]);
}

void CPUParticles::_finish_particle(Particle &p, float p_local_delta) {
	const float phase = p.custom[1];
	const float k_scale = cpu_particles_3d_sample(param_curves[PARAM_SCALE], phase, 1.0f);
	const float k_hue = cpu_particles_3d_sample(param_curves[PARAM_HUE_VARIATION], phase);

	p.color = color_ramp.is_valid() ? color_ramp->get_color_at_offset(phase) * color : color;

	const float phi = float((params[PARAM_HUE_VARIATION] + k_hue) * Math_PI * 2.0 *
			cpu_particles_3d_lerp(1, p.rand_hue * 2.0f - 1.0f, param_randomness[PARAM_HUE_VARIATION]));
	const float c = Math::cos(phi);
	const float sn = Math::sin(phi);
	const Color src = p.color;
	const float r = src.r * (0.299f + 0.701f * c + 0.168f * sn) + src.g * (0.299f - 0.299f * c - 0.328f * sn) +
			src.b * (0.299f - 0.300f * c + 1.250f * sn);
	const float g = src.r * (0.587f - 0.587f * c + 0.330f * sn) + src.g * (0.587f + 0.413f * c + 0.035f * sn) +
			src.b * (0.587f - 0.588f * c - 1.050f * sn);
	const float b = src.r * (0.114f - 0.114f * c - 0.497f * sn) + src.g * (0.114f - 0.114f * c + 0.292f * sn) +
			src.b * (0.114f + 0.886f * c - 0.203f * sn);
	p.color = Color(r * p.base_color.r, g * p.base_color.g, b * p.base_color.b, src.a * p.base_color.a);

	Basis &basis = p.transform.basis;
	const float a = p.custom[0];
	if (particle_flags[FLAG_DISABLE_Z]) {
		if (particle_flags[FLAG_ALIGN_Y_TO_VELOCITY]) {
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
			basis.orthonormalize();
		}
		if (particle_flags[FLAG_ROTATE_Y]) {
			basis = basis * Basis(Vector3(0, 1, 0), a);
		}
	}

	float k = k_scale * cpu_particles_3d_lerp(params[PARAM_SCALE], 1.0f, p.rand_scale * param_randomness[PARAM_SCALE]);
	if (double(k) < 0.000001) {
		k = 0.000001f; // a zero scale would make the basis singular
	}
	basis.scale(Vector3(k, k, k));

	if (particle_flags[FLAG_DISABLE_Z]) {
		p.velocity.z = 0;
		p.transform.origin.z = 0;
	}
	p.transform.origin += p.velocity * p_local_delta;
}
