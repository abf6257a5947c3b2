// The blend tree's timed nodes: the one-shot that plays a motion once over
// another, and the transition that switches between inputs with a fade.

#include "scene/animation/animation_blend_tree.h"

#include "core/math/math_funcs.h"
#include "scene/resources/bind_rows.h"

// AnimationNodeOneShot

AnimationNodeOneShot::AnimationNodeOneShot() {
	// The order fixes the indices used in process: 0 is the motion underneath, 1 the shot.
	add_input("in");
	add_input("shot");
}

// Only the active switch has the default usage. The others are run-time state and have usage 0.
void AnimationNodeOneShot::get_parameter_list(List<PropertyInfo> *r_list) const {
	r_list->push_back(PropertyInfo(Variant::BOOL, active));
	r_list->push_back(PropertyInfo(Variant::BOOL, prev_active, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, time, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, remaining, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, time_to_restart, PROPERTY_HINT_NONE, "", 0));
}

Variant AnimationNodeOneShot::get_parameter_default_value(const StringName &p_parameter) const {
	if (p_parameter == active || p_parameter == prev_active) {
		return false;
	}
	// A negative value means that no restart is pending. A default of 0 would pass the countdown
	// test in process, and the shot would start by itself on the first pass that moves time
	// forward.
	if (p_parameter == time_to_restart) {
		return -1;
	}
	return 0.0;
}

// A shot starts when active is set while prev_active is not, runs until its input has no time
// left, and then clears both. All progress is kept in parameters, read here at the top and written
// back on the way out. While it is inactive, only the main input is played.
float AnimationNodeOneShot::process(float p_time, bool p_seek) {
	bool is_active = get_parameter(active);
	const bool was_active = get_parameter(prev_active);
	float shot_time = get_parameter(time);
	float rem = get_parameter(remaining);
	float restart_in = get_parameter(time_to_restart);

	if (!is_active) {
		// Covers a shot switched off from outside while running. Without it the next activation
		// would not count as a start, and the shot would go on from its old time.
		if (was_active) {
			set_parameter(prev_active, false);
		}
		// A seek is left out because its p_time is a position, not elapsed time. With a delay of 1
		// and steps of 0.25, the value reaches 0 on the fourth pass and -0.25 on the fifth, which
		// sets active and goes straight on to start the shot. The negative value is stored, so the
		// countdown does not run again.
		if (restart_in >= 0 && !p_seek) {
			restart_in -= p_time;
			if (restart_in < 0) {
				set_parameter(active, true);
				is_active = true;
			}
			set_parameter(time_to_restart, restart_in);
		}
		if (!is_active) {
			return blend_input(0, p_time, p_seek, 1.0, FILTER_IGNORE, !sync);
		}
	}

	// Kept apart from p_seek because a start seeks the shot alone, while the main input goes on by
	// elapsed time.
	bool shot_seek = p_seek;
	if (p_seek) {
		shot_time = p_time;
	}
	const bool starting = !was_active;
	// Comes after the seek handling on purpose: a shot that starts during a seek still begins at
	// 0, not at the position sought.
	if (starting) {
		shot_time = 0;
		shot_seek = true;
		set_parameter(prev_active, true);
	}

	float blend;
	// The fade in goes first, so a shot too short for both fades rises before it falls. With
	// fade_in 0.5 a shot time of 0.1 gives 0.2, and with fade_out 0.4 a remaining time of 0.1
	// gives 0.25. The remaining time is that of an earlier pass, so on a start it belongs to the
	// previous run and is ignored.
	if (shot_time < fade_in) {
		blend = fade_in > 0 ? shot_time / fade_in : 0;
	} else if (!starting && fade_out != 0 && rem < fade_out) {
		blend = rem / fade_out;
	} else {
		blend = 1.0;
	}

	float main_rem;
	// An added shot leaves the main input at full weight. A blended one takes its share from it,
	// so the two weights add up to 1.
	if (mix == MIX_MODE_ADD) {
		main_rem = blend_input(0, p_time, p_seek, 1.0, FILTER_IGNORE, !sync);
	} else {
		main_rem = blend_input(0, p_time, p_seek, 1.0 - blend, FILTER_BLEND, !sync);
	}
	const float shot_rem = blend_input(1, shot_seek ? shot_time : p_time, shot_seek, blend, FILTER_PASS, false);

	// On a seek that also starts the shot, the block below is skipped, so the leftover remaining
	// time has to be replaced here.
	if (starting) {
		rem = shot_rem;
	}
	if (!p_seek) {
		shot_time += p_time;
		rem = shot_rem;
		// prev_active is cleared together with active, so that setting active again before the
		// next pass still counts as a new start.
		if (rem <= 0) {
			set_parameter(active, false);
			set_parameter(prev_active, false);
			if (autorestart) {
				// A delay of 1 with a random delay of 2 gives a wait between 1 and 3. The
				// countdown begins on the next pass, in the inactive branch.
				set_parameter(time_to_restart, autorestart_delay + Math::randf() * autorestart_random_delay);
			}
		}
	}
	set_parameter(time, shot_time);
	set_parameter(remaining, rem);
	// The longer of the two, so a parent does not take the node for finished while either motion
	// still runs.
	return MAX(main_rem, rem);
}

void AnimationNodeOneShot::_bind_methods() {
	ClassDB::bind_method("set_fadein_time", &AnimationNodeOneShot::set_fadein_time);
	ClassDB::bind_method("get_fadein_time", &AnimationNodeOneShot::get_fadein_time);
	ClassDB::bind_method("set_fadeout_time", &AnimationNodeOneShot::set_fadeout_time);
	ClassDB::bind_method("get_fadeout_time", &AnimationNodeOneShot::get_fadeout_time);
	ClassDB::bind_method("set_autorestart", &AnimationNodeOneShot::set_autorestart);
	ClassDB::bind_method("has_autorestart", &AnimationNodeOneShot::has_autorestart);
	ClassDB::bind_method("set_autorestart_delay", &AnimationNodeOneShot::set_autorestart_delay);
	ClassDB::bind_method("get_autorestart_delay", &AnimationNodeOneShot::get_autorestart_delay);
	ClassDB::bind_method("set_autorestart_random_delay", &AnimationNodeOneShot::set_autorestart_random_delay);
	ClassDB::bind_method("get_autorestart_random_delay", &AnimationNodeOneShot::get_autorestart_random_delay);
	ClassDB::bind_method("set_mix_mode", &AnimationNodeOneShot::set_mix_mode);
	ClassDB::bind_method("get_mix_mode", &AnimationNodeOneShot::get_mix_mode);
	ClassDB::bind_method("set_use_sync", &AnimationNodeOneShot::set_use_sync);
	ClassDB::bind_method("is_using_sync", &AnimationNodeOneShot::is_using_sync);

	// The mix mode is stored too (stored only, last): a reload must not turn an added shot into a blended one.
	static const PropertyRow rows[] = {
		{ Variant::REAL, "fadein_time", PROPERTY_HINT_RANGE, "0,60,0.01,or_greater", "set_fadein_time", "get_fadein_time", -1 },
		{ Variant::REAL, "fadeout_time", PROPERTY_HINT_RANGE, "0,60,0.01,or_greater", "set_fadeout_time", "get_fadeout_time", -1 },
		{ Variant::NIL, "Auto Restart", PROPERTY_HINT_NONE, "autorestart_", nullptr, nullptr, -1 },
		{ Variant::BOOL, "autorestart", PROPERTY_HINT_NONE, "", "set_autorestart", "has_autorestart", -1 },
		{ Variant::REAL, "autorestart_delay", PROPERTY_HINT_RANGE, "0,60,0.01,or_greater", "set_autorestart_delay", "get_autorestart_delay", -1 },
		{ Variant::REAL, "autorestart_random_delay", PROPERTY_HINT_RANGE, "0,60,0.01,or_greater", "set_autorestart_random_delay", "get_autorestart_random_delay", -1 },
		{ Variant::NIL, "", PROPERTY_HINT_NONE, "", nullptr, nullptr, -1 },
		{ Variant::BOOL, "sync", PROPERTY_HINT_NONE, "", "set_use_sync", "is_using_sync", -1 },
	};
	// The row count is written by hand, here and for the constants below, and must follow the
	// table when rows are added or removed.
	bind_property_rows(get_class_cstr_static(), rows, 8);
	ClassDB::add_property(get_class_cstr_static(), PropertyInfo(Variant::INT, "mix_mode", PROPERTY_HINT_ENUM, "Blend,Add", PROPERTY_USAGE_NOEDITOR), "set_mix_mode", "get_mix_mode");

	static const ConstantRow constants[] = {
		{ "MIX_MODE_BLEND", MIX_MODE_BLEND },
		{ "MIX_MODE_ADD", MIX_MODE_ADD },
	};
	bind_constant_rows(get_class_cstr_static(), constants, 2);
}

// AnimationNodeTransition

AnimationNodeTransition::AnimationNodeTransition() {
	// Each slot gets a caption up front, enabled or not, so set_enabled_inputs has a name ready
	// for whatever it adds.
	for (int i = 0; i < MAX_INPUTS; i++) {
		inputs[i].name = "state " + itos(i);
	}
}

// The captions are joined in slot order, so the position of an entry in the list equals the input
// index stored in current.
void AnimationNodeTransition::get_parameter_list(List<PropertyInfo> *r_list) const {
	String captions;
	for (int i = 0; i < enabled_inputs; i++) {
		if (i > 0) {
			captions += ",";
		}
		captions += inputs[i].name;
	}
	r_list->push_back(PropertyInfo(Variant::INT, current, PROPERTY_HINT_ENUM, captions));
	r_list->push_back(PropertyInfo(Variant::INT, prev_current, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::INT, prev, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, time, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, prev_xfading, PROPERTY_HINT_NONE, "", 0));
}

// With prev_current at -1 the first pass counts as a switch, and the -1 it hands on as previous
// input means that there is nothing to fade from. The first input thus plays at full weight at
// once.
Variant AnimationNodeTransition::get_parameter_default_value(const StringName &p_parameter) const {
	if (p_parameter == time || p_parameter == prev_xfading) {
		return 0.0;
	}
	if (p_parameter == prev || p_parameter == prev_current) {
		return -1;
	}
	return 0;
}

void AnimationNodeTransition::set_enabled_inputs(int p_inputs) {
	ERR_FAIL_INDEX(p_inputs, MAX_INPUTS);
	enabled_inputs = p_inputs;
	while (get_input_count() < p_inputs) {
		// A caption that cannot name an input (a "." or "/" in it) is
		// refused by the input (reported there) and stays stored, and the
		// input gets its default name: it must still be added, or this loop
		// would never end.
		const int i = get_input_count();
		add_input(inputs[i].name);
		if (get_input_count() == i) {
			add_input("state " + itos(i));
		}
	}
	// Removing from the end keeps the indices of the remaining inputs. The captions and
	// auto-advance flags of the dropped slots stay in the array and apply again when the count is
	// raised.
	while (get_input_count() > p_inputs) {
		remove_input(get_input_count() - 1);
	}
}

void AnimationNodeTransition::set_input_as_auto_advance(int p_input, bool p_enable) {
	ERR_FAIL_INDEX(p_input, MAX_INPUTS);
	inputs[p_input].auto_advance = p_enable;
}

bool AnimationNodeTransition::is_input_set_as_auto_advance(int p_input) const {
	ERR_FAIL_INDEX_V(p_input, MAX_INPUTS, false);
	return inputs[p_input].auto_advance;
}

void AnimationNodeTransition::set_input_caption(int p_input, const String &p_name) {
	ERR_FAIL_INDEX(p_input, MAX_INPUTS);
	// The stored caption is the one get_input_caption and the enum list read, and the one used
	// when the input is added later.
	inputs[p_input].name = p_name;
	set_input_name(p_input, p_name);
}

String AnimationNodeTransition::get_input_caption(int p_input) const {
	ERR_FAIL_INDEX_V(p_input, MAX_INPUTS, String());
	return inputs[p_input].name;
}

void AnimationNodeTransition::_validate_property(PropertyInfo &p_property) const {
	const String name = p_property.name;
	if (name.begins_with("input_")) {
		const String n = name.get_slicec('/', 0).get_slicec('_', 1);
		// For "input_12/name" the slices give "input_12" and then "12", which is hidden unless
		// more than 12 inputs are enabled. "input_count" shares the prefix and must be let
		// through, since it is the property that raises the number.
		if (n != "count" && n.to_int() >= enabled_inputs) {
			p_property.usage = 0;
		}
	}
	AnimationNode::_validate_property(p_property);
}

// Plays the current input alone, or together with the previous one while a fade runs. A previous
// input of -1 means no fade. The returned time is always that of the current input, except for the
// 0 given when an index is out of range.
float AnimationNodeTransition::process(float p_time, bool p_seek) {
	const int cur = get_parameter(current);
	int prev_input = get_parameter(prev);
	const int prev_cur = get_parameter(prev_current);
	float t = get_parameter(time);
	float fading = get_parameter(prev_xfading);

	// A switch is found by comparison with the last pass, so a write to current takes effect on
	// the next pass, whether it comes from outside or from the auto advance below.
	const bool switched = cur != prev_cur;
	if (switched) {
		set_parameter(prev_current, cur);
		set_parameter(prev, prev_cur);
		// Only one outgoing input is remembered. A switch during a fade drops the older one and
		// starts a full fade from the input that was current.
		prev_input = prev_cur;
		t = 0;
		fading = xfade;
	}
	// Indices can be left over from a larger input count. With no inputs enabled this also returns
	// before the modulo below could divide by 0.
	if (cur < 0 || cur >= enabled_inputs || prev_input >= enabled_inputs) {
		return 0;
	}

	float rem;
	if (prev_input < 0) {
		rem = blend_input(cur, p_time, p_seek, 1.0, FILTER_IGNORE, false);
		t = p_seek ? p_time : t + p_time;
		// Advancing while xfade is still left lets the fade run over the tail of the motion: with
		// xfade 0.3 it happens at a remaining time of 0.25. The last input wraps to the first, and
		// a single input advances to itself, which is no switch. No advance is made during a fade.
		if (inputs[cur].auto_advance && rem <= xfade) {
			set_parameter(current, (cur + 1) % enabled_inputs);
		}
	} else {
		// Share of the outgoing input; the current one gets the rest. With xfade 1 and 0.25 left,
		// they weigh 0.25 and 0.75.
		const float blend = xfade != 0 ? fading / xfade : 1;
		// The new input is sought to 0 on its first pass, so it starts from its beginning and not
		// from where it was last left.
		if (switched && !p_seek) {
			rem = blend_input(cur, 0, true, 1.0 - blend, FILTER_IGNORE, false);
		} else {
			rem = blend_input(cur, p_time, p_seek, 1.0 - blend, FILTER_IGNORE, false);
		}
		if (p_seek) {
			// A seek is meant for the current input. The outgoing one is advanced by 0, which
			// keeps its place, and the fade does not move either.
			blend_input(prev_input, 0, false, blend, FILTER_IGNORE, false);
			t = p_time;
		} else {
			blend_input(prev_input, p_time, false, blend, FILTER_IGNORE, false);
			t += p_time;
			fading -= p_time;
			// The fade ends below 0, not at it. With xfade 0.5 and steps of 0.25, the outgoing
			// input is blended at 1, 0.5 and 0 before it is dropped.
			if (fading < 0) {
				set_parameter(prev, -1);
			}
		}
	}
	set_parameter(time, t);
	set_parameter(prev_xfading, fading);
	return rem;
}

void AnimationNodeTransition::_bind_methods() {
	ClassDB::bind_method("set_enabled_inputs", &AnimationNodeTransition::set_enabled_inputs);
	ClassDB::bind_method("get_enabled_inputs", &AnimationNodeTransition::get_enabled_inputs);
	ClassDB::bind_method("set_input_as_auto_advance", &AnimationNodeTransition::set_input_as_auto_advance);
	ClassDB::bind_method("is_input_set_as_auto_advance", &AnimationNodeTransition::is_input_set_as_auto_advance);
	ClassDB::bind_method("set_input_caption", &AnimationNodeTransition::set_input_caption);
	ClassDB::bind_method("get_input_caption", &AnimationNodeTransition::get_input_caption);
	ClassDB::bind_method("set_cross_fade_time", &AnimationNodeTransition::set_cross_fade_time);
	ClassDB::bind_method("get_cross_fade_time", &AnimationNodeTransition::get_cross_fade_time);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "input_count", PROPERTY_HINT_RANGE, "0,64,1", PROPERTY_USAGE_DEFAULT | 65536), "set_enabled_inputs", "get_enabled_inputs");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "xfade_time", PROPERTY_HINT_RANGE, "0,120,0.01"), "set_cross_fade_time", "get_cross_fade_time");
	// Properties are registered once for the class, so they are made for every possible slot, and
	// _validate_property hides those beyond the enabled count. The slot number i is passed to the
	// shared setters and getters.
	for (int i = 0; i < MAX_INPUTS; i++) {
		const String prefix = "input_" + itos(i) + "/";
		ADD_PROPERTYI(PropertyInfo(Variant::STRING, prefix + "name", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | 1048576), "set_input_caption", "get_input_caption", i);
		ADD_PROPERTYI(PropertyInfo(Variant::BOOL, prefix + "auto_advance", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | 1048576), "set_input_as_auto_advance", "is_input_set_as_auto_advance", i);
	}
}
