// What scripts, the class registry and scene files see of
// AnimationTreePlayer, in the order the registry lists it. The one-shot mix
// flag is reached only through the stored graph.

#include "scene/animation/animation_tree_player.h"

#include "core/object/class_db.h"
#include "scene/resources/bind_rows.h"

// Registers the class in three stages: method pointers under the names scripts call, four
// properties built on setter and getter pairs among those methods, and the enum values as integer
// constants from a table. The properties name their accessors by string, so a method renamed here
// must be renamed there too. The strings are the interface that scripts use, so changing one
// breaks callers even when the C++ still compiles. The function is static and touches no player.
// The graph is not among the four properties, so the calls that build and edit it appear here only
// as methods.
void AnimationTreePlayer::_bind_methods() {
	typedef AnimationTreePlayer ATP;
	ClassDB::bind_method("add_node", &ATP::add_node);
	ClassDB::bind_method("node_exists", &ATP::node_exists);
	ClassDB::bind_method("node_rename", &ATP::node_rename);
	ClassDB::bind_method("node_get_type", &ATP::node_get_type);
	ClassDB::bind_method("node_get_input_count", &ATP::node_get_input_count);
	ClassDB::bind_method("node_get_input_source", &ATP::node_get_input_source);

	ClassDB::bind_method("animation_node_set_animation", &ATP::animation_node_set_animation);
	ClassDB::bind_method("animation_node_get_animation", &ATP::animation_node_get_animation);
	ClassDB::bind_method("animation_node_set_master_animation", &ATP::animation_node_set_master_animation);
	ClassDB::bind_method("animation_node_get_master_animation", &ATP::animation_node_get_master_animation);
	// Returns a float, unlike node_get_position further down, which returns the Point2 stored for
	// any kind of node.
	ClassDB::bind_method("animation_node_get_position", &ATP::animation_node_get_position);
	ClassDB::bind_method("animation_node_set_filter_path", &ATP::animation_node_set_filter_path);

	ClassDB::bind_method("oneshot_node_set_fadein_time", &ATP::oneshot_node_set_fadein_time);
	ClassDB::bind_method("oneshot_node_get_fadein_time", &ATP::oneshot_node_get_fadein_time);
	ClassDB::bind_method("oneshot_node_set_fadeout_time", &ATP::oneshot_node_set_fadeout_time);
	ClassDB::bind_method("oneshot_node_get_fadeout_time", &ATP::oneshot_node_get_fadeout_time);
	ClassDB::bind_method("oneshot_node_set_autorestart", &ATP::oneshot_node_set_autorestart);
	ClassDB::bind_method("oneshot_node_set_autorestart_delay", &ATP::oneshot_node_set_autorestart_delay);
	ClassDB::bind_method("oneshot_node_set_autorestart_random_delay", &ATP::oneshot_node_set_autorestart_random_delay);
	ClassDB::bind_method("oneshot_node_has_autorestart", &ATP::oneshot_node_has_autorestart);
	ClassDB::bind_method("oneshot_node_get_autorestart_delay", &ATP::oneshot_node_get_autorestart_delay);
	ClassDB::bind_method("oneshot_node_get_autorestart_random_delay", &ATP::oneshot_node_get_autorestart_random_delay);
	ClassDB::bind_method("oneshot_node_start", &ATP::oneshot_node_start);
	ClassDB::bind_method("oneshot_node_stop", &ATP::oneshot_node_stop);
	ClassDB::bind_method("oneshot_node_is_active", &ATP::oneshot_node_is_active);
	ClassDB::bind_method("oneshot_node_set_filter_path", &ATP::oneshot_node_set_filter_path);

	ClassDB::bind_method("mix_node_set_amount", &ATP::mix_node_set_amount);
	ClassDB::bind_method("mix_node_get_amount", &ATP::mix_node_get_amount);
	ClassDB::bind_method("blend2_node_set_amount", &ATP::blend2_node_set_amount);
	ClassDB::bind_method("blend2_node_get_amount", &ATP::blend2_node_get_amount);
	ClassDB::bind_method("blend2_node_set_filter_path", &ATP::blend2_node_set_filter_path);
	ClassDB::bind_method("blend3_node_set_amount", &ATP::blend3_node_set_amount);
	ClassDB::bind_method("blend3_node_get_amount", &ATP::blend3_node_get_amount);
	// Takes a Vector2 because the node holds two separate blends: x divides inputs 0 and 1, y
	// divides inputs 2 and 3.
	ClassDB::bind_method("blend4_node_set_amount", &ATP::blend4_node_set_amount);
	ClassDB::bind_method("blend4_node_get_amount", &ATP::blend4_node_get_amount);

	ClassDB::bind_method("timescale_node_set_scale", &ATP::timescale_node_set_scale);
	ClassDB::bind_method("timescale_node_get_scale", &ATP::timescale_node_get_scale);
	// Has no getter beside it: a seek is a one-time request, which evaluation sets back to -1 as
	// soon as it reaches the node.
	ClassDB::bind_method("timeseek_node_seek", &ATP::timeseek_node_seek);

	ClassDB::bind_method("transition_node_set_input_count", &ATP::transition_node_set_input_count);
	ClassDB::bind_method("transition_node_get_input_count", &ATP::transition_node_get_input_count);
	ClassDB::bind_method("transition_node_delete_input", &ATP::transition_node_delete_input);
	ClassDB::bind_method("transition_node_set_input_auto_advance", &ATP::transition_node_set_input_auto_advance);
	ClassDB::bind_method("transition_node_has_input_auto_advance", &ATP::transition_node_has_input_auto_advance);
	ClassDB::bind_method("transition_node_set_xfade_time", &ATP::transition_node_set_xfade_time);
	ClassDB::bind_method("transition_node_get_xfade_time", &ATP::transition_node_get_xfade_time);
	ClassDB::bind_method("transition_node_set_current", &ATP::transition_node_set_current);
	ClassDB::bind_method("transition_node_get_current", &ATP::transition_node_get_current);

	ClassDB::bind_method("node_set_position", &ATP::node_set_position);
	ClassDB::bind_method("node_get_position", &ATP::node_get_position);
	ClassDB::bind_method("remove_node", &ATP::remove_node);
	// Neither get_connect_state nor the CONNECT_ values are registered, so the Error returned here
	// is what a script has to go by. A pass does nothing at all until the graph state is
	// CONNECT_COMPLETE.
	ClassDB::bind_method("connect_nodes", &ATP::connect_nodes);
	ClassDB::bind_method("are_nodes_connected", &ATP::are_nodes_connected);
	ClassDB::bind_method("disconnect_nodes", &ATP::disconnect_nodes);

	ClassDB::bind_method("set_active", &ATP::set_active);
	ClassDB::bind_method("is_active", &ATP::is_active);
	ClassDB::bind_method("set_base_path", &ATP::set_base_path);
	ClassDB::bind_method("get_base_path", &ATP::get_base_path);
	ClassDB::bind_method("set_master_player", &ATP::set_master_player);
	ClassDB::bind_method("get_master_player", &ATP::get_master_player);
	// Bound to the private variant, which returns a PoolVector of strings; the public
	// get_node_list fills a List through a pointer.
	ClassDB::bind_method("get_node_list", &ATP::_get_node_list);
	ClassDB::bind_method("set_animation_process_mode", &ATP::set_animation_process_mode);
	ClassDB::bind_method("get_animation_process_mode", &ATP::get_animation_process_mode);
	// Runs a whole pass at once, whether or not the player is active, and fails if called from a
	// method track during a pass. The two methods after it only set flags that the next pass acts
	// on.
	ClassDB::bind_method("advance", &ATP::advance);
	ClassDB::bind_method("reset", &ATP::reset);
	ClassDB::bind_method("recompute_caches", &ATP::recompute_caches);

	ADD_GROUP("Playback", "playback_");
	// The hint labels are matched to values by position, so they must keep the order of
	// AnimationProcessMode: Physics is 0, Idle is 1.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "playback_process_mode", PROPERTY_HINT_ENUM, "Physics,Idle"), "set_animation_process_mode", "get_animation_process_mode");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "master_player", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "AnimationPlayer"), "set_master_player", "get_master_player");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "base_path"), "set_base_path", "get_base_path");
	// Activating switches on processing for the mode in force at that moment. With the mode set
	// earlier, set_animation_process_mode only stores it; on a running player it has to switch the
	// old kind off and the new one on.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "active"), "set_active", "is_active");

	// One table serves both enums. NODE_MAX is left out, being a bound and not a kind that can be
	// created.
	static const ConstantRow constants[] = {
		{ "NODE_OUTPUT", NODE_OUTPUT },
		{ "NODE_ANIMATION", NODE_ANIMATION },
		{ "NODE_ONESHOT", NODE_ONESHOT },
		{ "NODE_MIX", NODE_MIX },
		{ "NODE_BLEND2", NODE_BLEND2 },
		{ "NODE_BLEND3", NODE_BLEND3 },
		{ "NODE_BLEND4", NODE_BLEND4 },
		{ "NODE_TIMESCALE", NODE_TIMESCALE },
		{ "NODE_TIMESEEK", NODE_TIMESEEK },
		{ "NODE_TRANSITION", NODE_TRANSITION },
		{ "ANIMATION_PROCESS_PHYSICS", ANIMATION_PROCESS_PHYSICS },
		{ "ANIMATION_PROCESS_IDLE", ANIMATION_PROCESS_IDLE },
	};
	// The row count comes from the array itself, so a new constant needs only its row.
	bind_constant_rows(get_class_cstr_static(), constants, sizeof(constants) / sizeof(constants[0]));
}
