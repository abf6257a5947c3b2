#ifndef QV_REGISTER_NAVIGATION_3D_TYPES_H
#define QV_REGISTER_NAVIGATION_3D_TYPES_H

void register_scene_navigation_3d_types();

#endif // QV_REGISTER_NAVIGATION_3D_TYPES_H
