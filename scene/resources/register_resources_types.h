#ifndef QV_REGISTER_RESOURCES_TYPES_H
#define QV_REGISTER_RESOURCES_TYPES_H

// The scene's resource classes (worlds, shapes, curves, meshes, fonts,
// style boxes, themes, textures, shaders and materials, audio samples),
// the shader, stream texture and layered texture formats, and the
// materials' shader caches: the area's registration table (with the mesh
// and font tables beside it, in mesh_types.h and font_types.h).

#include "scene/resources/scene_registration_entry.h"

SceneRegistrationTable scene_resources_registration();
void unregister_scene_resources_types();

#endif // QV_REGISTER_RESOURCES_TYPES_H
