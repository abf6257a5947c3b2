// The simple nodes of a blend tree: the animation leaf, the output, the add
// and blend mixers, and the time scale and time seek nodes.

#include "scene/animation/animation_blend_tree.h"

#include "core/math/math_funcs.h"
#include "scene/animation/animation_player.h"

// AnimationNodeAnimation

void AnimationNodeAnimation::get_parameter_list(List<PropertyInfo> *r_list) const {
	// The play position is kept as a parameter, not as a member, so process reads it at the start
	// of a pass and writes it back at the end. Usage 0 keeps it out of the editor and out of
	// storage.
	r_list->push_back(PropertyInfo(Variant::REAL, time, PROPERTY_HINT_NONE, "", 0));
}

// On a seek p_time is an absolute position, otherwise it is the time passed since the last pass.
// The result is the time left until the animation's end, which parent nodes use to decide when to
// fade or stop.
float AnimationNodeAnimation::process(float p_time, bool p_seek) {
	// Outside a tree's pass (a native call) there is no pass state: its
	// player would be read through a null pointer.
	ERR_FAIL_COND_V(!get_state(), 0);
	AnimationPlayer *ap = get_state()->player;
	ERR_FAIL_COND_V(!ap, 0);

	float pos = get_parameter(time);
	if (!ap->has_animation(animation)) {
		make_invalid("animation '" + String(animation) + "' is not in the player");
		return 0;
	}
	const Ref<Animation> anim = ap->get_animation(animation);
	float step;
	if (p_seek) {
		pos = p_time;
		step = 0;
	} else {
		// Raised to 0 before the wrap: backwards play stops at the start.
		pos = MAX(0.0f, pos + p_time);
		step = p_time;
	}
	const float length = anim->get_length();
	if (anim->has_loop()) {
		// A zero length has no remainder to wrap to. With length 2, position 1.9 and a step of
		// 0.3, the sum 2.2 wraps to 0.2 and 1.8 is returned.
		if (length != 0) {
			pos = Math::fposmod(pos, length);
		}
	} else if (pos > length) {
		pos = length;
	}
	blend_animation(animation, pos, step, p_seek, 1.0);
	set_parameter(time, pos);
	// In forward play a looping animation wraps before this gets to 0, so a parent waiting for 0
	// does not see it end. One without a loop is held at its length and returns 0.
	return length - pos;
}

void AnimationNodeAnimation::_bind_methods() {
	ClassDB::bind_method("set_animation", &AnimationNodeAnimation::set_animation);
	ClassDB::bind_method("get_animation", &AnimationNodeAnimation::get_animation);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "animation"), "set_animation", "get_animation");
}

// AnimationNodeOutput

AnimationNodeOutput::AnimationNodeOutput() {
	add_input("output");
}

float AnimationNodeOutput::process(float p_time, bool p_seek) {
	return blend_input(0, p_time, p_seek, 1.0, FILTER_IGNORE, true);
}

// The add and blend nodes

void AnimationNodeMix::get_parameter_list(List<PropertyInfo> *r_list) const {
	// The derived constructors supply the parameter name, and the three-input nodes also the range
	// hint.
	r_list->push_back(PropertyInfo(Variant::REAL, amount, PROPERTY_HINT_RANGE, range_hint));
}

AnimationNodeAdd2::AnimationNodeAdd2() {
	amount = "add_amount";
	add_input("in");
	add_input("add");
}

// The main input keeps its full weight whatever the amount is. Its remaining time alone is
// returned, so a longer added motion does not prolong the node.
float AnimationNodeAdd2::process(float p_time, bool p_seek) {
	const float a = get_parameter(amount);
	const float r0 = blend_input(0, p_time, p_seek, 1.0, FILTER_IGNORE, !sync);
	blend_input(1, p_time, p_seek, a, FILTER_PASS, !sync);
	return r0;
}

AnimationNodeAdd3::AnimationNodeAdd3() {
	amount = "add_amount";
	range_hint = "-1,1,0.01";
	add_input("-add");
	add_input("in");
	add_input("+add");
}

// The sign of the amount picks the side: -0.4 gives the weights 0.4, 1 and 0, and 0.4 gives 0, 1
// and 0.4. The indices follow the order of add_input in the constructor.
float AnimationNodeAdd3::process(float p_time, bool p_seek) {
	const float a = get_parameter(amount);
	blend_input(0, p_time, p_seek, MAX(0.0f, -a), FILTER_PASS, !sync);
	const float r1 = blend_input(1, p_time, p_seek, 1.0, FILTER_IGNORE, !sync);
	blend_input(2, p_time, p_seek, MAX(0.0f, a), FILTER_PASS, !sync);
	return r1;
}

AnimationNodeBlend2::AnimationNodeBlend2() {
	amount = "blend_amount";
	add_input("in");
	add_input("blend");
}

// An amount of 0.25 weighs the inputs 0.75 and 0.25. The remaining time is that of the heavier
// input, and at exactly 0.5 that of the first.
float AnimationNodeBlend2::process(float p_time, bool p_seek) {
	const float a = get_parameter(amount);
	const float r0 = blend_input(0, p_time, p_seek, 1.0 - a, FILTER_BLEND, !sync);
	const float r1 = blend_input(1, p_time, p_seek, a, FILTER_PASS, !sync);
	return a > 0.5f ? r1 : r0;
}

AnimationNodeBlend3::AnimationNodeBlend3() {
	amount = "blend_amount";
	range_hint = "-1,1,0.01";
	add_input("-blend");
	add_input("in");
	add_input("+blend");
}

// Within -1 to 1 the three weights add up to 1: -0.3 gives 0.3, 0.7 and 0 and returns the middle
// input's time, while 0.8 gives 0, 0.2 and 0.8 and returns the last one's.
float AnimationNodeBlend3::process(float p_time, bool p_seek) {
	const float a = get_parameter(amount);
	const float r0 = blend_input(0, p_time, p_seek, MAX(0.0f, -a), FILTER_IGNORE, !sync);
	const float r1 = blend_input(1, p_time, p_seek, 1.0 - Math::abs(a), FILTER_IGNORE, !sync);
	const float r2 = blend_input(2, p_time, p_seek, MAX(0.0f, a), FILTER_IGNORE, !sync);
	if (a > 0.5f) {
		return r2;
	}
	return a < -0.5f ? r0 : r1;
}

// AnimationNodeTimeScale

AnimationNodeTimeScale::AnimationNodeTimeScale() {
	add_input("in");
}

void AnimationNodeTimeScale::get_parameter_list(List<PropertyInfo> *r_list) const {
	r_list->push_back(PropertyInfo(Variant::REAL, scale, PROPERTY_HINT_RANGE, "0,32,0.01,or_greater"));
}

float AnimationNodeTimeScale::process(float p_time, bool p_seek) {
	const float s = get_parameter(scale);
	// A seek carries a position, which must not be scaled. Only elapsed time is.
	if (p_seek) {
		return blend_input(0, p_time, true, 1.0, FILTER_IGNORE, false);
	}
	return blend_input(0, p_time * s, false, 1.0, FILTER_IGNORE, false);
}

// AnimationNodeTimeSeek

AnimationNodeTimeSeek::AnimationNodeTimeSeek() {
	add_input("in");
}

void AnimationNodeTimeSeek::get_parameter_list(List<PropertyInfo> *r_list) const {
	r_list->push_back(PropertyInfo(Variant::REAL, seek_pos, PROPERTY_HINT_RANGE, "-1,3600,0.01,or_greater"));
}

// A position of 0 or more is a request that is used once. With 3.5 set, one pass seeks the input
// to 3.5 and resets the parameter to -1, and later passes play on from there.
float AnimationNodeTimeSeek::process(float p_time, bool p_seek) {
	const float p = get_parameter(seek_pos);
	// A seek from above goes first and leaves a waiting request untouched, so the next ordinary
	// pass still carries it out.
	if (p_seek) {
		return blend_input(0, p_time, true, 1.0, FILTER_IGNORE, false);
	}
	if (p >= 0) {
		const float r = blend_input(0, p, true, 1.0, FILTER_IGNORE, false);
		set_parameter(seek_pos, -1.0);
		return r;
	}
	return blend_input(0, p_time, false, 1.0, FILTER_IGNORE, false);
}
