#ifndef QV_REGISTER_MAIN_TYPES_H
#define QV_REGISTER_MAIN_TYPES_H

#include "scene/resources/scene_registration_entry.h"

// The scene tree's classes (nodes, the tree, viewports, canvas layers, the
// 2D world, timers, HTTP requests), the shared scene names, the materials'
// idle flushes and the render and physics layer name settings (declared
// once every scene class is registered): the area's registration table.
// The shared names are released last of the scene areas.

SceneRegistrationTable scene_main_registration();
void unregister_scene_main_types();

void register_scene_layer_names();

#endif // QV_REGISTER_MAIN_TYPES_H
