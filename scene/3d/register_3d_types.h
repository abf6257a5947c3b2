#ifndef QV_REGISTER_3D_TYPES_H
#define QV_REGISTER_3D_TYPES_H

// The 3D nodes: spatials and their utility nodes, visual instances and
// lights, skeletons, visibility notifiers; and the cameras, audio
// listeners and collision objects the viewports use.

void register_scene_3d_types();

#endif // QV_REGISTER_3D_TYPES_H
