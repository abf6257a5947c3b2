/*
 * Declares the function that returns the registration table of the 3D navigation classes.
 */
#ifndef QV_REGISTER_NAVIGATION_3D_TYPES_H
#define QV_REGISTER_NAVIGATION_3D_TYPES_H

#include "scene/resources/scene_registration_entry.h"

SceneRegistrationTable scene_navigation_3d_registration();

#endif // QV_REGISTER_NAVIGATION_3D_TYPES_H
