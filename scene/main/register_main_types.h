#ifndef QV_REGISTER_MAIN_TYPES_H
#define QV_REGISTER_MAIN_TYPES_H

// The scene tree's classes (nodes, the tree, viewports, canvas layers, the
// 2D world, timers, HTTP requests) and the shared scene names: registered
// first of the scene areas, released last.

void register_scene_main_types();
void unregister_scene_main_types();

// The render and physics layer name settings, declared once every scene
// class is registered.
void register_scene_layer_names();

#endif // QV_REGISTER_MAIN_TYPES_H
