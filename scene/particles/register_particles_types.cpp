/*
 * Lists the scene classes of this folder in one constant table and hands it out for registration.
 */
#include "scene/particles/register_particles_types.h"

#include "core/object/class_db.h"
#include "scene/particles/cpu_particles_2d.h"
#include "scene/particles/light_2d.h"
#include "scene/particles/light_occluder_2d.h"
#include "scene/particles/particles_2d.h"

// A class without a row here is absent from the table handed out below.
static const SceneRegistrationEntry particles_entries[] = {
	QV_SCENE_CLASS(CPUParticles2D),
	QV_SCENE_CLASS(Particles2D),
	QV_SCENE_CLASS(Light2D),
	QV_SCENE_CLASS(OccluderPolygon2D),
	QV_SCENE_CLASS(LightOccluder2D),
};

SceneRegistrationTable scene_particles_registration() {
	return make_scene_registration_table(particles_entries);
}
