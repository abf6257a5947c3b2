#ifndef QV_REGISTER_SCENE_TYPES_H
#define QV_REGISTER_SCENE_TYPES_H

// The scene classes, their resource formats, the default theme and the
// shared scene names: registered by set-up phase two, released by the
// shutdown in reverse. Each scene area registers its own (a
// register_scene_<area>_types() beside its classes); this only calls them.

void register_scene_types();
void unregister_scene_types();

#endif // QV_REGISTER_SCENE_TYPES_H
