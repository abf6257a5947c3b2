/*
 * Declares the function that hands out the visual shader registration rows.
 */
#ifndef QV_REGISTER_VISUAL_SHADER_TYPES_H
#define QV_REGISTER_VISUAL_SHADER_TYPES_H

#include "scene/resources/scene_registration_entry.h"

SceneRegistrationTable scene_visual_shader_registration();

#endif // QV_REGISTER_VISUAL_SHADER_TYPES_H
