#ifndef QV_REGISTER_SCENE_TYPES_H
#define QV_REGISTER_SCENE_TYPES_H

// The scene classes, their resource formats, the default theme and the
// shared scene names: registered by set-up phase two, released by the
// shutdown in reverse.
//
// STAND-IN until the scene tree is built: there is nothing to register.

void register_scene_types();
void unregister_scene_types();

#endif // QV_REGISTER_SCENE_TYPES_H
