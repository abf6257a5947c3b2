#ifndef QV_REGISTER_PACKED_TYPES_H
#define QV_REGISTER_PACKED_TYPES_H

// Packed scenes and the text scene and resource format: the classes, and
// the text loader and saver, put at the front of their lists.

void register_scene_packed_types();
void unregister_scene_packed_types();

#endif // QV_REGISTER_PACKED_TYPES_H
