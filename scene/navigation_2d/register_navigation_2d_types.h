#ifndef QV_REGISTER_NAVIGATION_2D_TYPES_H
#define QV_REGISTER_NAVIGATION_2D_TYPES_H

#include "scene/resources/scene_registration_entry.h"

// 2D navigation: the polygon resource, the graph node and the instance node.

SceneRegistrationTable scene_navigation_2d_registration();

#endif // QV_REGISTER_NAVIGATION_2D_TYPES_H
