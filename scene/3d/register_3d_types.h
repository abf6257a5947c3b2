#ifndef QV_REGISTER_3D_TYPES_H
#define QV_REGISTER_3D_TYPES_H

#include "scene/resources/scene_registration_entry.h"

// The 3D nodes: spatials and their utility nodes, visual instances and
// lights, skeletons, visibility notifiers; and the cameras, audio
// listeners and collision objects the viewports use.

SceneRegistrationTable scene_3d_registration();

#endif // QV_REGISTER_3D_TYPES_H
