#include "scene/particles/register_particles_types.h"

#include "core/object/class_db.h"
#include "scene/particles/cpu_particles_2d.h"
#include "scene/particles/light_2d.h"
#include "scene/particles/light_occluder_2d.h"
#include "scene/particles/particles_2d.h"

void register_scene_particles_types() {
	ClassDB::register_class<CPUParticles2D>();
	ClassDB::register_class<Particles2D>();
	ClassDB::register_class<Light2D>();
	ClassDB::register_class<OccluderPolygon2D>();
	ClassDB::register_class<LightOccluder2D>();
}
