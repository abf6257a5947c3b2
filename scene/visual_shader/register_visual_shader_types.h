#ifndef QV_REGISTER_VISUAL_SHADER_TYPES_H
#define QV_REGISTER_VISUAL_SHADER_TYPES_H

void register_scene_visual_shader_types();

#endif // QV_REGISTER_VISUAL_SHADER_TYPES_H
