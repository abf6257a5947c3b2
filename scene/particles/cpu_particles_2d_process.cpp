// The per-frame driver and the simulation step of CPUParticles2D.

#include "scene/particles/cpu_particles_2d.h"

#include "core/math/math_funcs.h"
#include "scene/main/scene_tree.h"

namespace {

// Deterministic per-slot jitter of the start times: the same slot in the
// same cycle always lands at the same offset.
uint32_t cpu_particles_idhash(uint32_t x) {
	x = ((x >> uint32_t(16)) ^ x) * uint32_t(73244475);
	x = ((x >> uint32_t(16)) ^ x) * uint32_t(73244475);
	x = (x >> uint32_t(16)) ^ x;
	return x;
}

// The particle's private sequence (Park-Miller minimal standard with
// Schrage's method); 65535 as divisor lets 1.0 come out.
float cpu_particles_rand_from_seed(uint32_t &seed) {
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

float cpu_particles_lerp(float a, float b, float t) {
	return a + (b - a) * t;
}

// lerp(1, the next draw of the sequence, randomness), or for a signed
// factor lerp(1, 2 draw - 1, randomness). Without randomness that is 1 for
// any draw, which then only has to advance the sequence.
float cpu_particles_seeded_factor(uint32_t &seed, float p_randomness, bool p_signed = false) {
	if (p_randomness == 0) {
		cpu_particles_rand_from_seed(seed);
		return 1;
	}
	const float r = cpu_particles_rand_from_seed(seed);
	return cpu_particles_lerp(1, p_signed ? r * 2.0f - 1.0f : r, p_randomness);
}

// Start values come from the engine's global generator.
float cpu_particles_randf() {
	return Math::randf();
}

} // namespace

void CPUParticles2D::_update_internal() {
	if (particles.size() == 0 || !is_visible_in_tree()) {
		_set_redraw(false);
		return;
	}
	const float delta = is_inside_tree() ? get_process_delta_time() : 0;
	if (!emitting) {
		inactive_time += delta;
		if (inactive_time > double(lifetime) * 1.2) {
			set_process_internal(false);
			_set_redraw(false);
			time = 0;
			inactive_time = 0;
			frame_remainder = 0;
			cycle = 0;
			return;
		}
	} else {
		inactive_time = 0;
	}
	_set_redraw(true);

	if (time == 0 && pre_process_time > 0) {
		const float step = fixed_fps > 0 ? float(1.0 / fixed_fps) : 1.0f / 30.0f;
		float left = pre_process_time;
		while (left >= 0) {
			_particles_process(step);
			left -= step;
		}
	}

	if (fixed_fps > 0) {
		const float step = 1.0f / fixed_fps;
		float d = delta;
		if (double(d) > 0.1) {
			d = 0.1f; // bounds the steps of one long frame
		} else if (d <= 0) {
			d = 0.001f;
		}
		float left = d + frame_remainder;
		while (left >= step) {
			_particles_process(step);
			left -= step;
		}
		frame_remainder = left;
	} else {
		_particles_process(delta);
	}
	_update_particle_data_buffer();
}

void CPUParticles2D::_particles_process(float p_delta) {
	p_delta *= speed_scale;
	const int n = particles.size();
	const float prev_time = time;
	time += p_delta;
	if (time > lifetime) {
		time = Math::fmod(time, lifetime);
		cycle++;
		if (one_shot && cycle > 0 && emitting) {
			emitting = false; // the flag alone: processing winds down in the driver
		}
	}

	Transform2D emission_xform;
	if (!local_coords) {
		emission_xform = get_global_transform();
	}
	Transform2D velocity_xform = emission_xform;
	velocity_xform[2] = Vector2();
	const float system_phase = time / lifetime;

	PoolVector<Particle>::Write w = particles.write();
	Particle *parray = w.ptr();
	for (int i = 0; i < n; i++) {
		Particle &p = parray[i];
		if (!emitting && !p.active) {
			continue;
		}
		float local_delta = p_delta;

		float phase = float(i) / float(n);
		if (randomness_ratio > 0) {
			uint32_t seed = uint32_t(cycle);
			if (phase >= system_phase) {
				seed -= uint32_t(1);
			}
			seed *= uint32_t(n);
			seed += uint32_t(i);
			const float random = float(cpu_particles_idhash(seed) % uint32_t(65536)) / 65536.0f;
			phase += randomness_ratio * random * (1.0 / double(n));
		}
		const float restart_time = float(phase * (1.0 - double(explosiveness_ratio))) * lifetime;

		bool restart = false;
		if (time > prev_time) {
			if (restart_time >= prev_time && restart_time < time) {
				restart = true;
				if (fractional_delta) {
					local_delta = time - restart_time;
				}
			}
		} else if (p_delta > 0) {
			if (restart_time >= prev_time) {
				restart = true;
				if (fractional_delta) {
					local_delta = lifetime - restart_time + time;
				}
			} else if (restart_time < time) {
				restart = true;
				if (fractional_delta) {
					local_delta = time - restart_time;
				}
			}
		}
		if (!restart && double(p.time) * (1.0 - double(explosiveness_ratio)) > double(p.lifetime)) {
			restart = true;
		}

		if (restart) {
			if (!emitting) {
				p.active = false;
				continue;
			}
			_start_particle(p, emission_xform, velocity_xform);
		} else if (!p.active) {
			continue;
		} else if (p.time > p.lifetime) {
			p.active = false;
			local_delta = p_delta;
		} else {
			_advance_particle(p, p_delta, emission_xform);
		}
		_finish_particle(p, local_delta);
	}
}

void CPUParticles2D::_start_particle(Particle &p, const Transform2D &p_emission, const Transform2D &p_velocity_xform) {
	p.active = true;
	const float tex_angle = param_curves[PARAM_ANGLE].is_valid() ? param_curves[PARAM_ANGLE]->interpolate(0) : 0;
	const float tex_anim_offset = param_curves[PARAM_ANIM_OFFSET].is_valid() ? param_curves[PARAM_ANIM_OFFSET]->interpolate(0) : 0;

	p.seed = Math::rand();
	p.angle_rand = cpu_particles_randf();
	p.scale_rand = cpu_particles_randf();
	p.hue_rand = cpu_particles_randf();
	p.anim_offset_rand = cpu_particles_randf();

	const float angle1_rad = float(Math::atan2(direction.y, direction.x) + (cpu_particles_randf() * 2.0f - 1.0f) * Math_PI * spread / 180.0);
	const Vector2 rot = Vector2(Math::cos(angle1_rad), Math::sin(angle1_rad));
	p.velocity = rot * params[PARAM_INITIAL_LINEAR_VELOCITY] *
			cpu_particles_lerp(1.0f, cpu_particles_randf(), param_randomness[PARAM_INITIAL_LINEAR_VELOCITY]);

	const float base_angle = (params[PARAM_ANGLE] + tex_angle) * cpu_particles_lerp(1.0f, p.angle_rand, param_randomness[PARAM_ANGLE]);
	p.rotation = float(base_angle * (Math_PI / 180.0));

	p.custom[0] = 0;
	p.custom[1] = 0;
	p.custom[2] = (params[PARAM_ANIM_OFFSET] + tex_anim_offset) *
			cpu_particles_lerp(1.0f, p.anim_offset_rand, param_randomness[PARAM_ANIM_OFFSET]);
	p.custom[3] = 0;
	p.transform = Transform2D();
	p.time = 0;
	p.lifetime = float(lifetime * (1.0 - double(cpu_particles_randf()) * lifetime_randomness));
	p.base_color = Color(1, 1, 1, 1);

	switch (emission_shape) {
		case EMISSION_SHAPE_POINT:
			break;
		case EMISSION_SHAPE_SPHERE: {
			const float s = cpu_particles_randf();
			const float t = cpu_particles_randf() * float(Math_TAU);
			const float radius = float(emission_sphere_radius * Math::sqrt(1.0 - double(s) * s));
			p.transform[2] = Vector2(Math::cos(t), Math::sin(t)) * radius;
		} break;
		case EMISSION_SHAPE_RECTANGLE: {
			p.transform[2].y = (cpu_particles_randf() * 2.0f - 1.0f) * emission_rect_extents.y;
			p.transform[2].x = (cpu_particles_randf() * 2.0f - 1.0f) * emission_rect_extents.x;
		} break;
		case EMISSION_SHAPE_POINTS:
		case EMISSION_SHAPE_DIRECTED_POINTS: {
			const int pc = emission_points.size();
			if (pc == 0) {
				break;
			}
			const int random_idx = int(Math::rand() % uint32_t(pc));
			p.transform[2] = emission_points[random_idx];
			if (emission_shape == EMISSION_SHAPE_DIRECTED_POINTS && emission_normals.size() == pc) {
				const Vector2 m = emission_normals[random_idx];
				const Vector2 v = p.velocity;
				p.velocity = Vector2(m.x * v.x + m.y * v.y, m.y * v.x - m.x * v.y);
			}
			if (emission_colors.size() == pc) {
				p.base_color = emission_colors[random_idx];
			}
		} break;
		case EMISSION_SHAPE_MAX:
			break; // refused by the setter
	}

	if (!local_coords) {
		p.velocity = p_velocity_xform.xform(p.velocity);
		p.transform = p_emission * p.transform;
	}
}

// A missing curve samples as 0 unless the caller says otherwise.
static float cpu_particles_sample(const Ref<Curve> &p_curve, float p_offset, float p_default = 0) {
	return p_curve.is_valid() ? p_curve->interpolate(p_offset) : p_default;
}

void CPUParticles2D::_advance_particle(Particle &p, float p_delta, const Transform2D &p_emission) {
	uint32_t alt_seed = p.seed;
	p.time += p_delta;
	p.custom[1] = p.time / lifetime;
	const float phase = p.custom[1];

	const float tex_linear_velocity = cpu_particles_sample(param_curves[PARAM_INITIAL_LINEAR_VELOCITY], phase);
	const float tex_orbit_velocity = cpu_particles_sample(param_curves[PARAM_ORBIT_VELOCITY], phase);
	const float tex_angular_velocity = cpu_particles_sample(param_curves[PARAM_ANGULAR_VELOCITY], phase);
	const float tex_linear_accel = cpu_particles_sample(param_curves[PARAM_LINEAR_ACCEL], phase);
	const float tex_tangential_accel = cpu_particles_sample(param_curves[PARAM_TANGENTIAL_ACCEL], phase);
	const float tex_radial_accel = cpu_particles_sample(param_curves[PARAM_RADIAL_ACCEL], phase);
	const float tex_damping = cpu_particles_sample(param_curves[PARAM_DAMPING], phase);
	const float tex_angle = cpu_particles_sample(param_curves[PARAM_ANGLE], phase);
	const float tex_anim_speed = cpu_particles_sample(param_curves[PARAM_ANIM_SPEED], phase);
	const float tex_anim_offset = cpu_particles_sample(param_curves[PARAM_ANIM_OFFSET], phase);

	const Vector2 pos = p.transform[2];
	const Vector2 org = p_emission[2];
	const Vector2 diff = pos - org;
	Vector2 force = gravity;

	// A length is above zero exactly when its square is: the tests need no root.
	if (p.velocity.length_squared() > 0) {
		force += p.velocity.normalized() * (params[PARAM_LINEAR_ACCEL] + tex_linear_accel) *
				cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_LINEAR_ACCEL]);
	}
	const bool off_origin = diff.length_squared() > 0;
	if (off_origin) {
		force += diff.normalized() * (params[PARAM_RADIAL_ACCEL] + tex_radial_accel) *
				cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_RADIAL_ACCEL]);
	}
	if (off_origin) {
		const Vector2 yx = Vector2(-diff.y, diff.x);
		force += yx.normalized() * (params[PARAM_TANGENTIAL_ACCEL] + tex_tangential_accel) *
				cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_TANGENTIAL_ACCEL]);
	}
	p.velocity += force * p_delta;

	const float orbit_amount = (params[PARAM_ORBIT_VELOCITY] + tex_orbit_velocity) *
			cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_ORBIT_VELOCITY]);
	if (orbit_amount != 0.0f) {
		const float ang = float(-(orbit_amount * p_delta * Math_TAU));
		const float c = Math::cos(ang);
		const float s = Math::sin(ang);
		p.transform[2] = pos - diff + Vector2(c * diff.x - s * diff.y, s * diff.x + c * diff.y);
	}

	if (param_curves[PARAM_INITIAL_LINEAR_VELOCITY].is_valid()) {
		p.velocity = p.velocity.normalized() * tex_linear_velocity;
	}

	const float damping = params[PARAM_DAMPING] + tex_damping;
	if (damping > 0.0f) {
		const float v = p.velocity.length();
		const float d = damping * cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_DAMPING]);
		const float w = v - d * p_delta;
		// Damping stops a particle; it never turns it round.
		p.velocity = w < 0 ? Vector2() : p.velocity.normalized() * w;
	}

	const float base_angle = (params[PARAM_ANGLE] + tex_angle) * cpu_particles_lerp(1, p.angle_rand, param_randomness[PARAM_ANGLE]);
	const float spin = lifetime * phase * (params[PARAM_ANGULAR_VELOCITY] + tex_angular_velocity) *
			cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_ANGULAR_VELOCITY], true);
	p.rotation = float((base_angle + spin) * (Math_PI / 180.0));

	const float anim_offset = (params[PARAM_ANIM_OFFSET] + tex_anim_offset) * cpu_particles_lerp(1, p.anim_offset_rand, param_randomness[PARAM_ANIM_OFFSET]);
	p.custom[2] = anim_offset + phase * (params[PARAM_ANIM_SPEED] + tex_anim_speed) *
			cpu_particles_seeded_factor(alt_seed, param_randomness[PARAM_ANIM_SPEED]);
}

void CPUParticles2D::_finish_particle(Particle &p, float p_local_delta) {
	const float phase = p.custom[1];
	const float tex_scale = cpu_particles_sample(param_curves[PARAM_SCALE], phase, 1.0f);
	const float tex_hue_variation = cpu_particles_sample(param_curves[PARAM_HUE_VARIATION], phase);

	p.color = color_ramp.is_valid() ? color_ramp->get_color_at_offset(phase) * color : color;

	// Hue rotation in YIQ-like space; applied even at zero variation, where
	// the matrix is close to but not exactly the identity.
	const float hue_rot_angle = (params[PARAM_HUE_VARIATION] + tex_hue_variation) * float(Math_TAU) *
			cpu_particles_lerp(1, p.hue_rand * 2.0f - 1.0f, param_randomness[PARAM_HUE_VARIATION]);
	// cos and sin of exactly 0 are exactly 1 and 0: skip the calls in the
	// common case of no hue variation.
	const float c = hue_rot_angle == 0 ? 1.0f : Math::cos(hue_rot_angle);
	const float s = hue_rot_angle == 0 ? 0.0f : Math::sin(hue_rot_angle);
	const Color src = p.color;
	const float r = src.r * (0.299f + 0.701f * c + 0.168f * s) + src.g * (0.299f - 0.299f * c - 0.328f * s) +
			src.b * (0.299f - 0.300f * c + 1.250f * s);
	const float g = src.r * (0.587f - 0.587f * c + 0.330f * s) + src.g * (0.587f + 0.413f * c + 0.035f * s) +
			src.b * (0.587f - 0.588f * c - 1.050f * s);
	const float b = src.r * (0.114f - 0.114f * c - 0.497f * s) + src.g * (0.114f - 0.114f * c + 0.292f * s) +
			src.b * (0.114f + 0.886f * c - 0.203f * s);
	p.color = Color(r * p.base_color.r, g * p.base_color.g, b * p.base_color.b, src.a * p.base_color.a);

	if (particle_flags[FLAG_ALIGN_Y_TO_VELOCITY]) {
		if (p.velocity.length_squared() > 0) {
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

	float base_scale = tex_scale * cpu_particles_lerp(params[PARAM_SCALE], 1.0f, p.scale_rand * param_randomness[PARAM_SCALE]);
	if (double(base_scale) < 0.000001) {
		base_scale = 0.000001f; // a zero scale would make the transform singular
	}
	p.transform[0] *= base_scale;
	p.transform[1] *= base_scale;
	p.transform[2] += p.velocity * p_local_delta;
}
