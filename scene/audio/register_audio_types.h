#ifndef QV_REGISTER_AUDIO_TYPES_H
#define QV_REGISTER_AUDIO_TYPES_H

#include "scene/resources/scene_registration_entry.h"

// The audio nodes: the players of streams on the buses.

SceneRegistrationTable scene_audio_registration();

#endif // QV_REGISTER_AUDIO_TYPES_H
