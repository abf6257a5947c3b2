#ifndef QV_REGISTER_MAIN_TYPES_H
#define QV_REGISTER_MAIN_TYPES_H

// The scene tree's classes (nodes, the tree, viewports, canvas layers, the
// 2D world, timers, HTTP requests), the shared scene names and the layer
// name settings: registered first of the scene areas, released last.

void register_scene_main_types();
void unregister_scene_main_types();

#endif // QV_REGISTER_MAIN_TYPES_H
