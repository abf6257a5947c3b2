#ifndef QV_REGISTER_RESOURCES_TYPES_H
#define QV_REGISTER_RESOURCES_TYPES_H

// The scene's resource classes (worlds, shapes, curves, meshes, fonts,
// style boxes, themes, textures, shaders and materials, audio samples),
// the shader, stream texture and layered texture formats, and the
// materials' shader caches.

void register_scene_resources_types();
void unregister_scene_resources_types();

#endif // QV_REGISTER_RESOURCES_TYPES_H
