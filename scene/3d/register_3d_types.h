#ifndef QV_REGISTER_3D_TYPES_H
#define QV_REGISTER_3D_TYPES_H

// The 3D nodes: cameras, audio listeners, collision objects and visibility
// notifiers.

void register_scene_3d_types();

#endif // QV_REGISTER_3D_TYPES_H
