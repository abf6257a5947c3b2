#ifndef QV_REGISTER_PHYSICS_3D_TYPES_H
#define QV_REGISTER_PHYSICS_3D_TYPES_H

// The 3D physics nodes: the bodies and the collision shape node.

void register_scene_physics_3d_types();

#endif // QV_REGISTER_PHYSICS_3D_TYPES_H
