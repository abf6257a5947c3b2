#ifndef QV_REGISTER_AUDIO_TYPES_H
#define QV_REGISTER_AUDIO_TYPES_H

// The audio nodes: the players of streams on the buses.

void register_scene_audio_types();

#endif // QV_REGISTER_AUDIO_TYPES_H
