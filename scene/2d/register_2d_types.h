#ifndef QV_REGISTER_2D_TYPES_H
#define QV_REGISTER_2D_TYPES_H

// The 2D nodes: canvas items, Node2D and the drawing and utility nodes.

void register_scene_2d_types();

#endif // QV_REGISTER_2D_TYPES_H
