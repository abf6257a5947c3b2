// CPUParticles taking over the setup of a GPU Particles node and of its
// particles material. Settings go through the setters, so every setter's
// own effect and guard applies; the GPU node and its material only are read.

#include "scene/3d/cpu_particles.h"

#include "scene/3d/particles.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/texture_curve.h"
#include "scene/resources/texture_gradient.h"

void CPUParticles::convert_from_particles(Node *p_particles) {
	Particles *particles = Object::cast_to<Particles>(p_particles);
	ERR_FAIL_COND(!particles);

	set_emitting(particles->is_emitting());
	set_amount(particles->get_amount());
	set_lifetime(particles->get_lifetime());
	set_one_shot(particles->get_one_shot());
	set_pre_process_time(particles->get_pre_process_time());
	set_explosiveness_ratio(particles->get_explosiveness_ratio());
	set_randomness_ratio(particles->get_randomness_ratio());
	set_use_local_coordinates(particles->get_use_local_coordinates());
	set_fixed_fps(particles->get_fixed_fps());
	set_fractional_delta(particles->get_fractional_delta());
	set_speed_scale(particles->get_speed_scale());
	set_draw_order(DrawOrder(particles->get_draw_order()));
	set_mesh(particles->get_draw_pass_mesh(0));

	// A shader material, or none, leaves the rest as it is.
	const Ref<ParticlesMaterial> source = particles->get_process_material();
	if (source.is_null()) {
		return;
	}
	set_direction(source->get_direction());
	set_spread(source->get_spread());
	set_flatness(source->get_flatness());
	set_color(source->get_color());
	const Ref<GradientTexture> ramp = source->get_color_ramp();
	if (ramp.is_valid()) {
		set_color_ramp(ramp->get_gradient());
	}
	set_particle_flag(FLAG_ALIGN_Y_TO_VELOCITY, source->get_flag(ParticlesMaterial::FLAG_ALIGN_Y_TO_VELOCITY));
	set_particle_flag(FLAG_ROTATE_Y, source->get_flag(ParticlesMaterial::FLAG_ROTATE_Y));
	set_particle_flag(FLAG_DISABLE_Z, source->get_flag(ParticlesMaterial::FLAG_DISABLE_Z));
	set_emission_shape(EmissionShape(source->get_emission_shape()));
	set_emission_sphere_radius(source->get_emission_sphere_radius());
	set_emission_box_extents(source->get_emission_box_extents());
	set_gravity(source->get_gravity());
	set_lifetime_randomness(source->get_lifetime_randomness());

	for (int i = 0; i < PARAM_MAX; i++) {
		const ParticlesMaterial::Parameter k = ParticlesMaterial::Parameter(i);
		set_param(Parameter(i), source->get_param(k));
		const Ref<CurveTexture> curve = source->get_param_texture(k);
		if (curve.is_valid()) {
			set_param_curve(Parameter(i), curve->get_curve());
		}
		set_param_randomness(Parameter(i), source->get_param_randomness(k));
	}
}
