// CPUParticles2D taking over the setup of a server-simulated Particles2D
// and its particles material. Settings go through the setters, so every
// setter's own effect and guard applies; 3D vectors keep their x and y.

#include "scene/particles/cpu_particles_2d.h"

#include "scene/particles/particles_2d.h"

namespace {

Vector2 cpu_particles_flat(const Vector3 &p_v) {
	return Vector2(p_v.x, p_v.y);
}

} // namespace

void CPUParticles2D::convert_from_particles(Node *p_particles) {
	Particles2D *particles = Object::cast_to<Particles2D>(p_particles);
	ERR_FAIL_COND(!particles);

	_take_timing(particles);
	set_texture(particles->get_texture());

	const Ref<Material> material = particles->get_material();
	if (material.is_valid()) {
		set_material(material);
	}

	const Ref<ParticlesMaterial> source = particles->get_process_material();
	if (source.is_null()) {
		return;
	}
	set_direction(cpu_particles_flat(source->get_direction()));
	_take_material(source);
	set_emission_rect_extents(cpu_particles_flat(source->get_emission_box_extents()));
	set_gravity(cpu_particles_flat(source->get_gravity()));
}
