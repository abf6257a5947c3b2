#ifndef QV_REGISTER_NAVIGATION_2D_TYPES_H
#define QV_REGISTER_NAVIGATION_2D_TYPES_H

// 2D navigation: the polygon resource, the graph node and the instance node.

void register_scene_navigation_2d_types();

#endif // QV_REGISTER_NAVIGATION_2D_TYPES_H
