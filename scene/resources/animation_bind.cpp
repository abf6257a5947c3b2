// What scripts and the property system see of Animation, in the order the
// class registry lists it.

#include "scene/resources/animation.h"

#include "core/object/class_db.h"
#include "scene/resources/bind_rows.h"

// Registers the script side of an animation in three steps: callable methods, then three
// properties with their setters and getters, the signal for track list edits, and the enum
// constants. Trailing arguments of a bind_method call are the script defaults, which a member
// pointer does not carry over from the C++ declaration, so the two have to be kept in step by
// hand. Queries that answer through pointers in C++ are bound through underscore wrappers that
// return one value. The per-track data does not appear here as properties; _set, _get and
// _get_property_list serve it by name.
void Animation::_bind_methods() {
	// The default -1 repeats that of p_at_pos in the class declaration. A change to one needs the
	// same change to the other, or scripts and C++ callers that leave the position out get
	// different results.
	ClassDB::bind_method("add_track", &Animation::add_track, -1);
	ClassDB::bind_method("remove_track", &Animation::remove_track);
	ClassDB::bind_method("get_track_count", &Animation::get_track_count);
	ClassDB::bind_method("track_get_type", &Animation::track_get_type);
	ClassDB::bind_method("track_get_path", &Animation::track_get_path);
	ClassDB::bind_method("track_set_path", &Animation::track_set_path);
	ClassDB::bind_method("find_track", &Animation::find_track);
	ClassDB::bind_method("track_move_up", &Animation::track_move_up);
	ClassDB::bind_method("track_move_down", &Animation::track_move_down);
	ClassDB::bind_method("track_move_to", &Animation::track_move_to);
	ClassDB::bind_method("track_swap", &Animation::track_swap);
	ClassDB::bind_method("track_set_imported", &Animation::track_set_imported);
	ClassDB::bind_method("track_is_imported", &Animation::track_is_imported);
	ClassDB::bind_method("track_set_enabled", &Animation::track_set_enabled);
	ClassDB::bind_method("track_is_enabled", &Animation::track_is_enabled);
	// No defaults are given here, so the C++ defaults for rotation and scale do not reach scripts
	// through this binding.
	ClassDB::bind_method("transform_track_insert_key", &Animation::transform_track_insert_key);
	ClassDB::bind_method("track_insert_key", &Animation::track_insert_key, 1);
	ClassDB::bind_method("track_remove_key", &Animation::track_remove_key);
	ClassDB::bind_method("track_remove_key_at_position", &Animation::track_remove_key_at_position);
	ClassDB::bind_method("track_set_key_value", &Animation::track_set_key_value);
	ClassDB::bind_method("track_set_key_transition", &Animation::track_set_key_transition);
	ClassDB::bind_method("track_set_key_time", &Animation::track_set_key_time);
	ClassDB::bind_method("track_get_key_transition", &Animation::track_get_key_transition);
	ClassDB::bind_method("track_get_key_count", &Animation::track_get_key_count);
	ClassDB::bind_method("track_get_key_value", &Animation::track_get_key_value);
	ClassDB::bind_method("track_get_key_time", &Animation::track_get_key_time);
	ClassDB::bind_method("track_find_key", &Animation::track_find_key, false);
	ClassDB::bind_method("track_set_interpolation_type", &Animation::track_set_interpolation_type);
	ClassDB::bind_method("track_get_interpolation_type", &Animation::track_get_interpolation_type);
	ClassDB::bind_method("track_set_interpolation_loop_wrap", &Animation::track_set_interpolation_loop_wrap);
	ClassDB::bind_method("track_get_interpolation_loop_wrap", &Animation::track_get_interpolation_loop_wrap);
	// The public name leads to the underscore wrapper, because the C++ method of that name writes
	// location, rotation and scale through pointers and returns an Error. The wrapper returns an
	// Array instead.
	ClassDB::bind_method("transform_track_interpolate", &Animation::_transform_track_interpolate);
	ClassDB::bind_method("value_track_set_update_mode", &Animation::value_track_set_update_mode);
	ClassDB::bind_method("value_track_get_update_mode", &Animation::value_track_get_update_mode);
	// Bound to the wrapper that returns a PoolVector of ints; the C++ method with the public name
	// appends to a caller's List, which it takes by pointer. The method track query below is bound
	// in the same way.
	ClassDB::bind_method("value_track_get_key_indices", &Animation::_value_track_get_key_indices);
	ClassDB::bind_method("value_track_interpolate", &Animation::value_track_interpolate);
	ClassDB::bind_method("method_track_get_key_indices", &Animation::_method_track_get_key_indices);
	ClassDB::bind_method("method_track_get_name", &Animation::method_track_get_name);
	ClassDB::bind_method("method_track_get_params", &Animation::method_track_get_params);
	// Both handles may be left out in scripts and are then zero offsets. The C++ declaration has
	// no such defaults, so C++ callers pass both handles.
	ClassDB::bind_method("bezier_track_insert_key", &Animation::bezier_track_insert_key, Vector2(), Vector2());
	ClassDB::bind_method("bezier_track_set_key_value", &Animation::bezier_track_set_key_value);
	ClassDB::bind_method("bezier_track_set_key_in_handle", &Animation::bezier_track_set_key_in_handle);
	ClassDB::bind_method("bezier_track_set_key_out_handle", &Animation::bezier_track_set_key_out_handle);
	ClassDB::bind_method("bezier_track_get_key_value", &Animation::bezier_track_get_key_value);
	ClassDB::bind_method("bezier_track_get_key_in_handle", &Animation::bezier_track_get_key_in_handle);
	ClassDB::bind_method("bezier_track_get_key_out_handle", &Animation::bezier_track_get_key_out_handle);
	ClassDB::bind_method("bezier_track_interpolate", &Animation::bezier_track_interpolate);
	ClassDB::bind_method("audio_track_insert_key", &Animation::audio_track_insert_key, 0, 0);
	ClassDB::bind_method("audio_track_set_key_stream", &Animation::audio_track_set_key_stream);
	ClassDB::bind_method("audio_track_set_key_start_offset", &Animation::audio_track_set_key_start_offset);
	ClassDB::bind_method("audio_track_set_key_end_offset", &Animation::audio_track_set_key_end_offset);
	ClassDB::bind_method("audio_track_get_key_stream", &Animation::audio_track_get_key_stream);
	ClassDB::bind_method("audio_track_get_key_start_offset", &Animation::audio_track_get_key_start_offset);
	ClassDB::bind_method("audio_track_get_key_end_offset", &Animation::audio_track_get_key_end_offset);
	ClassDB::bind_method("animation_track_insert_key", &Animation::animation_track_insert_key);
	ClassDB::bind_method("animation_track_set_key_animation", &Animation::animation_track_set_key_animation);
	ClassDB::bind_method("animation_track_get_key_animation", &Animation::animation_track_get_key_animation);
	ClassDB::bind_method("set_length", &Animation::set_length);
	ClassDB::bind_method("get_length", &Animation::get_length);
	ClassDB::bind_method("set_loop", &Animation::set_loop);
	ClassDB::bind_method("has_loop", &Animation::has_loop);
	ClassDB::bind_method("set_step", &Animation::set_step);
	ClassDB::bind_method("get_step", &Animation::get_step);
	ClassDB::bind_method("clear", &Animation::clear);
	ClassDB::bind_method("copy_track", &Animation::copy_track);

	// Each row ties a property to the setter and getter bound above, by name, so renaming one of
	// those methods means changing its row too. The range for length starts at 0.001, the smallest
	// length the class keeps, while step may go down to 0.
	static const PropertyRow properties[] = {
		{ Variant::REAL, "length", PROPERTY_HINT_RANGE, "0.001,99999,0.001", "set_length", "get_length", -1 },
		{ Variant::BOOL, "loop", PROPERTY_HINT_NONE, "", "set_loop", "has_loop", -1 },
		{ Variant::REAL, "step", PROPERTY_HINT_RANGE, "0,4096,0.001", "set_step", "get_step", -1 },
	};
	// The row count is passed by hand and must follow the table when a property is added or
	// removed.
	bind_property_rows(get_class_cstr_static(), properties, 3);

	ADD_SIGNAL(MethodInfo("tracks_changed"));

	// These numbers also reach stored animations: interpolation and update mode are saved as ints,
	// so reordering those enums would change the meaning of existing data. Track types are saved
	// by name instead.
	static const ConstantRow constants[] = {
		{ "TYPE_VALUE", TYPE_VALUE },
		{ "TYPE_TRANSFORM", TYPE_TRANSFORM },
		{ "TYPE_METHOD", TYPE_METHOD },
		{ "TYPE_BEZIER", TYPE_BEZIER },
		{ "TYPE_AUDIO", TYPE_AUDIO },
		{ "TYPE_ANIMATION", TYPE_ANIMATION },
		{ "INTERPOLATION_NEAREST", INTERPOLATION_NEAREST },
		{ "INTERPOLATION_LINEAR", INTERPOLATION_LINEAR },
		{ "INTERPOLATION_CUBIC", INTERPOLATION_CUBIC },
		{ "UPDATE_CONTINUOUS", UPDATE_CONTINUOUS },
		{ "UPDATE_DISCRETE", UPDATE_DISCRETE },
		{ "UPDATE_TRIGGER", UPDATE_TRIGGER },
		{ "UPDATE_CAPTURE", UPDATE_CAPTURE },
	};
	// Thirteen rows: six track types, three interpolation types and four update modes.
	bind_constant_rows(get_class_cstr_static(), constants, 13);
}
