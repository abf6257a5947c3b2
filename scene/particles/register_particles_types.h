/*
 * Declares the function that hands out the particle classes' registration table.
 */
#ifndef QV_REGISTER_PARTICLES_TYPES_H
#define QV_REGISTER_PARTICLES_TYPES_H

#include "scene/resources/scene_registration_entry.h"

SceneRegistrationTable scene_particles_registration();

#endif // QV_REGISTER_PARTICLES_TYPES_H
