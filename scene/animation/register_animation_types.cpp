#include "scene/animation/register_animation_types.h"

#include "core/object/class_db.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree_player.h"
#include "scene/animation/tween.h"

void register_scene_animation_types() {
	ClassDB::register_class<AnimationPlayer>();
	ClassDB::register_class<AnimationTreePlayer>();
	ClassDB::register_class<Tween>();
}
