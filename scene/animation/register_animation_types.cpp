/*
 * Lists the animation classes as registration entries and hands the list out as one table. Beside
 * the class entries there is a named step that carries a function, so work other than adding a
 * class can sit in the same sequence. The code here only describes that work; the step's function
 * does nothing until it is called through its entry.
 */
#include "scene/animation/register_animation_types.h"

#include "core/object/class_db.h"
#include "scene/animation/animation_blend_space_1d.h"
#include "scene/animation/animation_blend_space_2d.h"
#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_node_state_machine.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree.h"
#include "scene/animation/animation_tree_player.h"
#include "scene/animation/root_motion_view.h"
#include "scene/animation/skeleton_ik.h"
#include "scene/animation/tween.h"

// The closing step refers to RootMotionView by string, so it stands after that class's own entry,
// and a rename must change the string too: the compiler does not check it.
static const SceneRegistrationEntry animation_entries[] = {
	QV_SCENE_CLASS(AnimationPlayer),
	QV_SCENE_CLASS(AnimationTreePlayer),
	QV_SCENE_CLASS(Tween),
	QV_SCENE_CLASS(AnimationTree),
	QV_SCENE_CLASS(AnimationNode),
	QV_SCENE_CLASS(AnimationRootNode),
	QV_SCENE_CLASS(AnimationNodeAnimation),
	QV_SCENE_CLASS(AnimationNodeOutput),
	QV_SCENE_CLASS(AnimationNodeBlendTree),
	QV_SCENE_CLASS(AnimationNodeAdd2),
	QV_SCENE_CLASS(AnimationNodeAdd3),
	QV_SCENE_CLASS(AnimationNodeBlend2),
	QV_SCENE_CLASS(AnimationNodeBlend3),
	QV_SCENE_CLASS(AnimationNodeTimeScale),
	QV_SCENE_CLASS(AnimationNodeTimeSeek),
	QV_SCENE_CLASS(AnimationNodeOneShot),
	QV_SCENE_CLASS(AnimationNodeTransition),
	QV_SCENE_CLASS(AnimationNodeStateMachineTransition),
	QV_SCENE_CLASS(AnimationNodeStateMachinePlayback),
	QV_SCENE_CLASS(AnimationNodeStateMachine),
	QV_SCENE_CLASS(AnimationNodeBlendSpace1D),
	QV_SCENE_CLASS(AnimationNodeBlendSpace2D),
	QV_SCENE_CLASS(RootMotionView),
	QV_SCENE_CLASS(SkeletonIK),
	// An editing aid: its name stays known, but a running game makes none
	// (creating it by name is refused).
	{ "step:root_motion_view_disabled", [] { ClassDB::set_class_enabled("RootMotionView", false); } },
};

SceneRegistrationTable scene_animation_registration() {
	return make_scene_registration_table(animation_entries);
}
