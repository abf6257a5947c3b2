#ifndef QV_MESH_TYPES_H
#define QV_MESH_TYPES_H

#include "scene/resources/scene_registration_entry.h"

// The registration entries of the mesh resources and tools (meshes,
// primitive meshes, multimeshes, mesh libraries, navigation meshes, skins
// and the surface tools).
SceneRegistrationTable scene_mesh_registration();

#endif // QV_MESH_TYPES_H
