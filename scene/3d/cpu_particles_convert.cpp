// CPUParticles taking over the setup of a GPU Particles node and of its
// particles material. Settings go through the setters, so every setter's
// own effect and guard applies; the GPU node and its material only are read.

#include "scene/3d/cpu_particles.h"

#include "scene/3d/particles.h"

void CPUParticles::convert_from_particles(Node *p_particles) {
	Particles *particles = Object::cast_to<Particles>(p_particles);
	ERR_FAIL_COND(!particles);

	_take_timing(particles);
	set_mesh(particles->get_draw_pass_mesh(0));

	// A shader material, or none, leaves the rest as it is.
	const Ref<ParticlesMaterial> source = particles->get_process_material();
	if (source.is_null()) {
		return;
	}
	set_direction(source->get_direction());
	set_flatness(source->get_flatness());
	_take_material(source);
	set_particle_flag(FLAG_ROTATE_Y, source->get_flag(ParticlesMaterial::FLAG_ROTATE_Y));
	set_particle_flag(FLAG_DISABLE_Z, source->get_flag(ParticlesMaterial::FLAG_DISABLE_Z));
	set_emission_box_extents(source->get_emission_box_extents());
	set_gravity(source->get_gravity());
}
