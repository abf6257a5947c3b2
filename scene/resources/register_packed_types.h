#ifndef QV_REGISTER_PACKED_TYPES_H
#define QV_REGISTER_PACKED_TYPES_H

// Packed scenes and the text scene and resource format: the classes, and
// the text loader and saver, put at the front of their lists: the area's
// registration table.

#include "scene/resources/scene_registration_entry.h"

SceneRegistrationTable scene_packed_registration();
void unregister_scene_packed_types();

#endif // QV_REGISTER_PACKED_TYPES_H
