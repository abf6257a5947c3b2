#ifndef QV_MESH_TYPES_H
#define QV_MESH_TYPES_H

// Registers the mesh resources and tools (meshes, primitive meshes,
// multimeshes, mesh libraries, skins and the surface tools).
void register_mesh_types();

#endif // QV_MESH_TYPES_H
