#ifndef QV_REGISTER_PARTICLES_TYPES_H
#define QV_REGISTER_PARTICLES_TYPES_H

void register_scene_particles_types();

#endif // QV_REGISTER_PARTICLES_TYPES_H
