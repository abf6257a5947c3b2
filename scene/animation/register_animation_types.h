#ifndef QV_REGISTER_ANIMATION_TYPES_H
#define QV_REGISTER_ANIMATION_TYPES_H

// The animation nodes: the animation player and the tween.

void register_scene_animation_types();

#endif // QV_REGISTER_ANIMATION_TYPES_H
