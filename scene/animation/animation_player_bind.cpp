// What scripts, the class registry and scene files see of AnimationPlayer,
// in the order the registry lists it.

#include "scene/animation/animation_player.h"

#include "core/object/class_db.h"
#include "scene/resources/bind_rows.h"

// Publishes the player by string name: methods first, then the properties, which name their
// setters and getters as strings, then signals and enum constants. C++ default arguments do not
// reach the registry, so they are given again here and must agree with the header. The names are a
// contract with the outside: renaming one breaks the scripts and saved scenes that use it.
void AnimationPlayer::_bind_methods() {
	ClassDB::bind_method("_node_removed", &AnimationPlayer::_node_removed);
	ClassDB::bind_method("_animation_changed", &AnimationPlayer::_animation_changed);

	ClassDB::bind_method("add_animation", &AnimationPlayer::add_animation);
	ClassDB::bind_method("remove_animation", &AnimationPlayer::remove_animation);
	ClassDB::bind_method("rename_animation", &AnimationPlayer::rename_animation);
	ClassDB::bind_method("has_animation", &AnimationPlayer::has_animation);
	ClassDB::bind_method("get_animation", &AnimationPlayer::get_animation);
	// The public get_animation_list fills a List through a pointer, which a script cannot pass, so
	// the private variant returning a string array takes the public name.
	ClassDB::bind_method("get_animation_list", &AnimationPlayer::_get_animation_list);

	ClassDB::bind_method("animation_set_next", &AnimationPlayer::animation_set_next);
	ClassDB::bind_method("animation_get_next", &AnimationPlayer::animation_get_next);

	ClassDB::bind_method("set_blend_time", &AnimationPlayer::set_blend_time);
	ClassDB::bind_method("get_blend_time", &AnimationPlayer::get_blend_time);

	ClassDB::bind_method("set_default_blend_time", &AnimationPlayer::set_default_blend_time);
	ClassDB::bind_method("get_default_blend_time", &AnimationPlayer::get_default_blend_time);

	// A negative blend means no explicit choice: play then looks in the blend times and falls back
	// to the default blend time. An explicit 0 cuts at once, even with a default of 0.5. An empty
	// name replays the assigned animation.
	ClassDB::bind_method("play", &AnimationPlayer::play, "", -1, 1.0, false);
	ClassDB::bind_method("play_backwards", &AnimationPlayer::play_backwards, "", -1);
	ClassDB::bind_method("stop", &AnimationPlayer::stop, true);
	ClassDB::bind_method("is_playing", &AnimationPlayer::is_playing);

	ClassDB::bind_method("set_current_animation", &AnimationPlayer::set_current_animation);
	ClassDB::bind_method("get_current_animation", &AnimationPlayer::get_current_animation);
	ClassDB::bind_method("set_assigned_animation", &AnimationPlayer::set_assigned_animation);
	ClassDB::bind_method("get_assigned_animation", &AnimationPlayer::get_assigned_animation);
	ClassDB::bind_method("queue", &AnimationPlayer::queue);
	ClassDB::bind_method("get_queue", &AnimationPlayer::get_queue);
	ClassDB::bind_method("clear_queue", &AnimationPlayer::clear_queue);

	ClassDB::bind_method("set_active", &AnimationPlayer::set_active);
	ClassDB::bind_method("is_active", &AnimationPlayer::is_active);

	ClassDB::bind_method("set_speed_scale", &AnimationPlayer::set_speed_scale);
	ClassDB::bind_method("get_speed_scale", &AnimationPlayer::get_speed_scale);
	ClassDB::bind_method("get_playing_speed", &AnimationPlayer::get_playing_speed);

	ClassDB::bind_method("set_autoplay", &AnimationPlayer::set_autoplay);
	ClassDB::bind_method("get_autoplay", &AnimationPlayer::get_autoplay);

	ClassDB::bind_method("set_root", &AnimationPlayer::set_root);
	ClassDB::bind_method("get_root", &AnimationPlayer::get_root);

	ClassDB::bind_method("find_animation", &AnimationPlayer::find_animation);

	ClassDB::bind_method("clear_caches", &AnimationPlayer::clear_caches);

	ClassDB::bind_method("set_animation_process_mode", &AnimationPlayer::set_animation_process_mode);
	ClassDB::bind_method("get_animation_process_mode", &AnimationPlayer::get_animation_process_mode);

	ClassDB::bind_method("set_method_call_mode", &AnimationPlayer::set_method_call_mode);
	ClassDB::bind_method("get_method_call_mode", &AnimationPlayer::get_method_call_mode);

	ClassDB::bind_method("get_current_animation_position", &AnimationPlayer::get_current_animation_position);
	ClassDB::bind_method("get_current_animation_length", &AnimationPlayer::get_current_animation_length);

	// By default only the position is stored and the targets follow at the next step; with true, a
	// step of zero length applies it at once.
	ClassDB::bind_method("seek", &AnimationPlayer::seek, false);
	// Runs a step directly, whatever the process mode or the active flag, so it is what drives the
	// player in Manual mode.
	ClassDB::bind_method("advance", &AnimationPlayer::advance);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "root_node"), "set_root", "get_root");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "current_animation", PROPERTY_HINT_ENUM, "", PROPERTY_USAGE_EDITOR | 32768), "set_current_animation", "get_current_animation");
	// Unlike current_animation, this keeps its name after a stop, and setting it while stopped
	// selects an animation at position 0 without playing it.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "assigned_animation", PROPERTY_HINT_NONE, "", 0), "set_assigned_animation", "get_assigned_animation");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "autoplay", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_autoplay", "get_autoplay");
	// The empty setter name makes this property and the next read-only. Their getters report an
	// error and return 0 when no animation is current, as after a stop with reset.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "current_animation_length", PROPERTY_HINT_NONE, "", 0), "", "get_current_animation_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "current_animation_position", PROPERTY_HINT_NONE, "", 0), "", "get_current_animation_position");

	ADD_GROUP("Playback Options", "playback_");
	// The hint lists the names in enum order, because the place in the list is the value: Physics
	// 0, Idle 1, Manual 2.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "playback_process_mode", PROPERTY_HINT_ENUM, "Physics,Idle,Manual"), "set_animation_process_mode", "get_animation_process_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "playback_default_blend_time", PROPERTY_HINT_RANGE, "0,4096,0.01"), "set_default_blend_time", "get_default_blend_time");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playback_active", PROPERTY_HINT_NONE, "", 0), "set_active", "is_active");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "playback_speed", PROPERTY_HINT_RANGE, "-64,64,0.01"), "set_speed_scale", "get_speed_scale");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "method_call_mode", PROPERTY_HINT_ENUM, "Deferred,Immediate"), "set_method_call_mode", "get_method_call_mode");

	// Emitted when an end is reached with an empty queue. A looping animation does not report it,
	// and a hand-over to a queued one emits animation_changed instead, after animation_started for
	// the new one.
	ADD_SIGNAL(MethodInfo("animation_finished", PropertyInfo(Variant::STRING, "anim_name")));
	ADD_SIGNAL(MethodInfo("animation_changed", PropertyInfo(Variant::STRING, "old_name"), PropertyInfo(Variant::STRING, "new_name")));
	ADD_SIGNAL(MethodInfo("animation_started", PropertyInfo(Variant::STRING, "anim_name")));
	ADD_SIGNAL(MethodInfo("caches_cleared"));

	static const ConstantRow constants[] = {
		{ "ANIMATION_PROCESS_PHYSICS", ANIMATION_PROCESS_PHYSICS },
		{ "ANIMATION_PROCESS_IDLE", ANIMATION_PROCESS_IDLE },
		{ "ANIMATION_PROCESS_MANUAL", ANIMATION_PROCESS_MANUAL },
		{ "ANIMATION_METHOD_CALL_DEFERRED", ANIMATION_METHOD_CALL_DEFERRED },
		{ "ANIMATION_METHOD_CALL_IMMEDIATE", ANIMATION_METHOD_CALL_IMMEDIATE },
	};
	// The row count is passed by hand, so it must change with the table.
	bind_constant_rows(get_class_cstr_static(), constants, 5);
}
