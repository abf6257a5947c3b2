#ifndef QV_REGISTER_ANIMATION_TYPES_H
#define QV_REGISTER_ANIMATION_TYPES_H

#include "scene/resources/scene_registration_entry.h"

// The animation nodes: the animation player and the tween.

SceneRegistrationTable scene_animation_registration();

#endif // QV_REGISTER_ANIMATION_TYPES_H
