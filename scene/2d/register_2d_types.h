#ifndef QV_REGISTER_2D_TYPES_H
#define QV_REGISTER_2D_TYPES_H

#include "scene/resources/scene_registration_entry.h"

// The 2D nodes: canvas items, Node2D and the drawing and utility nodes.

SceneRegistrationTable scene_2d_registration();

#endif // QV_REGISTER_2D_TYPES_H
