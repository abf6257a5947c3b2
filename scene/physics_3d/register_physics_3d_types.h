#ifndef QV_REGISTER_PHYSICS_3D_TYPES_H
#define QV_REGISTER_PHYSICS_3D_TYPES_H

#include "scene/resources/scene_registration_entry.h"

// The 3D physics nodes: the bodies and the collision shape node.

SceneRegistrationTable scene_physics_3d_registration();

#endif // QV_REGISTER_PHYSICS_3D_TYPES_H
