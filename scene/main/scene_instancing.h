#ifndef QV_SCENE_INSTANCING_H
#define QV_SCENE_INSTANCING_H

// Packed scenes seen from the tree. The PackedScene class stands above the
// tree (it builds nodes), so the tree reaches it by class name and through
// its script interface: a resource counts as a packed scene when it is of
// that class, and instancing calls its "instance" with edit state disabled.

#include "core/object/resource.h"

class Node;

namespace SceneInstancing {

// Whether p_resource is a packed scene.
bool is_packed_scene(const Ref<Resource> &p_resource);
// The packed scene at p_path, or null (nothing loaded, or another class).
Ref<Resource> load(const String &p_path);
// A new node tree from p_scene, or null.
Node *instance(const Ref<Resource> &p_scene);

} // namespace SceneInstancing

#endif // QV_SCENE_INSTANCING_H
