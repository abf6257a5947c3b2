// Animation sampling: values of value, transform and bezier tracks between
// keys (nearest, linear, cubic, transitions, loop wrap), and the key ranges
// that a time step passes, forwards, backwards and across the loop end.
// Expected values are worked out by hand from the blending formulas.

#include "core/math/math_funcs.h"
#include "tests/scene/resources/animation_fixture.h"

namespace QV_TEST_UNIT {

// One value track with the keys (time, value, transition).
struct KeySpec {
	float time;
	Variant value;
	float transition = 1;
};

Ref<Animation> value_track(std::initializer_list<KeySpec> p_keys, float p_length = 1, bool p_loop = false, Animation::InterpolationType p_interp = Animation::INTERPOLATION_LINEAR) {
	Ref<Animation> a = make_animation();
	a->add_track(Animation::TYPE_VALUE);
	a->set_length(p_length);
	a->set_loop(p_loop);
	a->track_set_interpolation_type(0, p_interp);
	for (const KeySpec &k : p_keys) {
		a->track_insert_key(0, k.time, k.value, k.transition);
	}
	return a;
}

std::vector<int> indices(const List<int> &p_list) {
	std::vector<int> out;
	for (const List<int>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}


TEST(AnimationSampling, TracksWithoutUsableKeys) {
	// No keys, and keys only after the length, are both empty.
	for (float key_time : { -1.0f, 2.0f }) {
		Ref<Animation> a = make_animation();
		a->add_track(Animation::TYPE_VALUE);
		a->add_track(Animation::TYPE_TRANSFORM);
		a->add_track(Animation::TYPE_BEZIER);
		if (key_time > 0) {
			a->track_insert_key(0, key_time, 5);
			a->transform_track_insert_key(1, key_time, Vector3(1, 1, 1));
			a->bezier_track_insert_key(2, key_time, 5, Vector2(), Vector2());
		}
		EXPECT_EQ(a->value_track_interpolate(0, 0.5f).get_type(), Variant::NIL);
		Vector3 loc(7, 7, 7);
		Quat rot;
		Vector3 scale;
		EXPECT_EQ(a->transform_track_interpolate(1, 0.5f, &loc, &rot, &scale), ERR_UNAVAILABLE);
		EXPECT_EQ(loc, Vector3(7, 7, 7));
		EXPECT_FLOAT_EQ(a->bezier_track_interpolate(2, 0.5f), 0.0f);
	}
}

TEST(AnimationSampling, OneKeyHoldsEverywhere) {
	for (bool loop : { false, true }) {
		Ref<Animation> a = value_track({ { 0.5f, 7 } }, 1, loop);
		for (float t : { -1.0f, 0.0f, 0.5f, 0.9f, 3.0f }) {
			EXPECT_EQ(a->value_track_interpolate(0, t), Variant(7)) << t << " " << loop;
		}
	}
}

TEST(AnimationSampling, BeforeTheFirstAndAfterTheLastKey) {
	// Keys at 0.5 (0.0) and 1.5 (10.0) in a length of 2.
	const struct {
		bool loop, wrap;
		float time;
		Variant value;
	} cases[] = {
		{ false, true, 0.2f, Variant() },
		{ false, true, 1.8f, 10.0 },
		{ true, false, 0.2f, 0.0 },
		{ true, false, 1.8f, 10.0 },
		// Wrapping: towards the first key across the loop end, c = 0.3 and c = (0.5 + 0.2) / (0.5 + 0.5).
		{ true, true, 1.8f, 7.0 },
		{ true, true, 0.2f, 3.0 },
		{ true, true, 1.0f, 5.0 },
	};
	for (const auto &c : cases) {
		Ref<Animation> a = value_track({ { 0.5f, 0.0 }, { 1.5f, 10.0 } }, 2, c.loop);
		a->track_set_interpolation_loop_wrap(0, c.wrap);
		const Variant v = a->value_track_interpolate(0, c.time);
		ASSERT_EQ(v.get_type(), c.value.get_type()) << c.loop << c.wrap << " " << c.time;
		if (v.get_type() == Variant::REAL) {
			EXPECT_NEAR(double(v), double(c.value), 1e-5) << c.loop << c.wrap << " " << c.time;
		}
	}
	// A key after the length is reached by time when not looping.
	Ref<Animation> a = value_track({ { 0.0f, 0.0 }, { 0.5f, 1.0 }, { 3.0f, 9.0 } }, 1);
	EXPECT_EQ(a->value_track_interpolate(0, 3.5f), Variant(9.0));
	EXPECT_EQ(a->value_track_interpolate(0, 2.0f), Variant(1.0));
}

TEST(AnimationSampling, TransitionsShapeTheSegment) {
	// From 0 at 0 to 10 at 1; the transition belongs to the first key.
	const struct {
		float transition;
		double at_half_value;
	} cases[] = {
		{ 1, 5 },
		{ 0, 0 }, // a step: holds until the next key
		{ 2, 2.5 }, // ease in: 0.5^2
		{ 0.5f, 7.5 }, // ease out: 1 - 0.5^2
		{ -2, 5 }, // in and out: symmetric about the middle
	};
	for (const auto &c : cases) {
		Ref<Animation> a = value_track({ { 0.0f, 0.0, c.transition }, { 1.0f, 10.0 } }, 1);
		EXPECT_NEAR(double(a->value_track_interpolate(0, 0.5f)), c.at_half_value, 1e-5) << c.transition;
	}
	Ref<Animation> a = value_track({ { 0.0f, 0.0, -2 }, { 1.0f, 10.0 } }, 1);
	EXPECT_NEAR(double(a->value_track_interpolate(0, 0.25f)), 1.25, 1e-5);
}

TEST(AnimationSampling, InterpolationByUpdateModeAndValueType) {
	const struct {
		Animation::InterpolationType interp;
		Animation::UpdateMode mode;
		std::vector<Variant> values;
		float time;
		Variant expected;
	} cases[] = {
		{ Animation::INTERPOLATION_NEAREST, Animation::UPDATE_CONTINUOUS, { 0.0, 1.0, 4.0, 9.0 }, 1.5f, 1.0 },
		{ Animation::INTERPOLATION_LINEAR, Animation::UPDATE_DISCRETE, { 0.0, 1.0, 4.0, 9.0 }, 1.5f, 1.0 },
		{ Animation::INTERPOLATION_CUBIC, Animation::UPDATE_TRIGGER, { 0.0, 1.0, 4.0, 9.0 }, 1.5f, 1.0 },
		{ Animation::INTERPOLATION_LINEAR, Animation::UPDATE_CAPTURE, { 0.0, 1.0, 4.0, 9.0 }, 1.5f, 2.5 },
		// Linear ints truncate towards zero.
		{ Animation::INTERPOLATION_LINEAR, Animation::UPDATE_CONTINUOUS, { 0, 1, 4, 9 }, 1.5f, 2 },
		{ Animation::INTERPOLATION_LINEAR, Animation::UPDATE_CONTINUOUS, { 0, -1, -4, 9 }, 1.5f, -2 },
		// Catmull-Rom: 0.5 (2 + 4 * 0.5 + 2 * 0.25 + 0 * 0.125) at the middle segment.
		{ Animation::INTERPOLATION_CUBIC, Animation::UPDATE_CONTINUOUS, { 0.0, 1.0, 4.0, 9.0 }, 1.5f, 2.25 },
		{ Animation::INTERPOLATION_CUBIC, Animation::UPDATE_CONTINUOUS, { 0, 1.0, 4, 9.0 }, 1.5f, 2.25 },
		// Four ints blend linearly; unrelated types give the earlier key.
		{ Animation::INTERPOLATION_CUBIC, Animation::UPDATE_CONTINUOUS, { 0, 1, 4, 9 }, 1.5f, 2 },
		{ Animation::INTERPOLATION_CUBIC, Animation::UPDATE_CONTINUOUS, { 0.0, Vector2(1, 1), 4.0, 9.0 }, 1.5f, Vector2(1, 1) },
		// The first key is its own outer neighbour, and the last key within the length too.
		{ Animation::INTERPOLATION_CUBIC, Animation::UPDATE_CONTINUOUS, { 0.0, 1.0, 4.0, 9.0 }, 0.5f, 0.3125 },
		{ Animation::INTERPOLATION_CUBIC, Animation::UPDATE_CONTINUOUS, { 0.0, 1.0, 4.0, 9.0 }, 2.5f, 6.6875 },
		{ Animation::INTERPOLATION_CUBIC, Animation::UPDATE_CONTINUOUS, { Vector2(0, 0), Vector2(1, 0), Vector2(4, 0), Vector2(9, 0) }, 1.5f, Vector2(2.25, 0) },
		{ Animation::INTERPOLATION_LINEAR, Animation::UPDATE_CONTINUOUS, { "", "abcd", "", "" }, 0.5f, "ab" },
		{ Animation::INTERPOLATION_LINEAR, Animation::UPDATE_CONTINUOUS, { true, false, true, false }, 0.5f, true },
	};
	for (const auto &c : cases) {
		Ref<Animation> a = value_track({ { 0, c.values[0] }, { 1, c.values[1] }, { 2, c.values[2] }, { 3, c.values[3] } }, 3, false, c.interp);
		a->value_track_set_update_mode(0, c.mode);
		const Variant v = a->value_track_interpolate(0, c.time);
		ASSERT_EQ(v.get_type(), c.expected.get_type()) << c.interp << " " << c.mode;
		if (v.get_type() == Variant::REAL) {
			EXPECT_NEAR(double(v), double(c.expected), 1e-5);
		} else if (v.get_type() == Variant::VECTOR2) {
			EXPECT_TRUE(Vector2(v).is_equal_approx(c.expected));
		} else {
			EXPECT_EQ(v, c.expected);
		}
	}
	// Dictionaries do not blend: the earlier key holds.
	Dictionary d1, d2;
	d1["a"] = 1;
	d2["a"] = 2;
	Ref<Animation> a = value_track({ { 0, d1 }, { 1, d2 } }, 1);
	EXPECT_EQ(a->value_track_interpolate(0, 0.5f), Variant(d1));
}

TEST(AnimationSampling, TransformKeysBlendPerPart) {
	Ref<Animation> a = make_animation();
	a->add_track(Animation::TYPE_TRANSFORM);
	a->transform_track_insert_key(0, 0, Vector3(), Quat(), Vector3(1, 1, 1));
	a->transform_track_insert_key(0, 1, Vector3(10, 0, 0), Quat(Vector3(0, 1, 0), Math_PI / 2), Vector3(3, 3, 3));
	Vector3 loc, scale;
	Quat rot;
	ASSERT_EQ(a->transform_track_interpolate(0, 0.5f, &loc, &rot, &scale), OK);
	EXPECT_TRUE(loc.is_equal_approx(Vector3(5, 0, 0)));
	EXPECT_TRUE(scale.is_equal_approx(Vector3(2, 2, 2)));
	EXPECT_TRUE(rot.is_equal_approx(Quat(Vector3(0, 1, 0), Math_PI / 4)));

	// The script form gives its starting values when the sampler fails.
	ErrorCapture errors;
	const Array defaults = a->_transform_track_interpolate(5, 0);
	EXPECT_EQ(errors.last(), "Index p_track = 5 is out of bounds (tracks.size() = 1).");
	ASSERT_EQ(defaults.size(), 3);
	EXPECT_EQ(defaults[0], Variant(Vector3()));
	EXPECT_EQ(defaults[1], Variant(Quat()));
	EXPECT_EQ(defaults[2], Variant(Vector3()));
	Ref<Animation> v = value_track({ { 0, 1 } });
	v->_transform_track_interpolate(0, 0);
	EXPECT_EQ(errors.last(), "Condition \"t->type != TYPE_TRANSFORM\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(v->value_track_interpolate(3, 0), Variant(0));
}

TEST(AnimationSampling, BezierSegments) {
	Ref<Animation> a = make_animation();
	a->add_track(Animation::TYPE_BEZIER);
	a->set_length(4);
	a->set_loop(true); // plays no part
	a->bezier_track_insert_key(0, 1, 0, Vector2(), Vector2());
	a->bezier_track_insert_key(0, 2, 10, Vector2(), Vector2());
	// A symmetric S between its keys: the handles reach half way in time.
	a->bezier_track_insert_key(0, 3, 20, Vector2(), Vector2(0.5, 0));
	a->bezier_track_insert_key(0, 4, 30, Vector2(-0.5, 0), Vector2());
	const struct {
		float time, value, tolerance;
	} cases[] = {
		{ 0.5f, 0, 0 },
		{ 1.25f, 2.5f, 0.01f }, // zero handles: the straight line
		{ 1.5f, 5, 0.01f },
		{ 3.5f, 25, 0.01f },
		{ 3.1f, 20.15f, 0.05f }, // slow to leave the key
		{ 4.0f, 30, 0 },
		{ 9.0f, 30, 0 },
	};
	for (const auto &c : cases) {
		EXPECT_NEAR(a->bezier_track_interpolate(0, c.time), c.value, c.tolerance) << c.time;
	}
}

TEST(AnimationSampling, KeyRangesOfAStep) {
	// Keys at 1.0 and 2.0 in a non-looping animation.
	const struct {
		float length, time, delta;
		std::vector<int> keys;
	} cases[] = {
		{ 5, 2, 1, { 0 } }, // [1, 2): the key at the step's end waits for the next step
		{ 2, 2, 1, { 0, 1 } }, // ending on the length takes in a key there
		{ 5, 1, -1, { 0 } }, // backwards: [1, 2)
		{ 5, 1.5f, -1, { 1 } },
		{ 5, 1, 0, {} },
		{ 5, 9, 8, { 0, 1 } }, // clamped to [0, length]
	};
	for (const auto &c : cases) {
		Ref<Animation> a = make_animation();
		a->set_length(c.length);
		a->add_track(Animation::TYPE_AUDIO);
		for (float t : { 1.0f, 2.0f }) {
			a->audio_track_insert_key(0, t, RES());
		}
		List<int> generic;
		a->track_get_key_indices_in_range(0, c.time, c.delta, &generic);
		EXPECT_EQ(indices(generic), c.keys) << c.length << " " << c.time << " " << c.delta;
	}
}

TEST(AnimationSampling, KeyRangesOfValueAndMethodTracks) {
	Ref<Animation> a = make_animation();
	a->set_length(2);
	a->set_loop(true);
	a->add_track(Animation::TYPE_VALUE);
	a->add_track(Animation::TYPE_METHOD);
	Dictionary mk;
	mk["method"] = "m";
	mk["args"] = Array();
	for (float t : { 0.0f, 0.05f, 1.9f, 2.01f }) {
		a->track_insert_key(0, t, t);
		a->track_insert_key(1, t, mk);
	}
	const struct {
		float time, delta;
		std::vector<int> value_keys, method_keys;
	} cases[] = {
		// 1.8 to 2.1: up to the end (extended by 1.001 for values, 1.01 for the rest), then from 0.
		{ 2.1f, 0.3f, { 2, 0, 1 }, { 2, 3, 0, 1 } },
		// Ending exactly on the length: values wrap the end to 0 and take a key exactly there.
		{ 2.0f, 0.5f, { 2, 0 }, { 2, 3 } },
		// From 0 to the length: values see a zero step at 0.
		{ 2.0f, 2.0f, { 0 }, { 0, 1, 2, 3 } },
		// A zero step lists a value key exactly at the time only.
		{ 0.05f, 0, { 1 }, {} },
	};
	for (const auto &c : cases) {
		List<int> values, methods;
		a->value_track_get_key_indices(0, c.time, c.delta, &values);
		a->method_track_get_key_indices(1, c.time, c.delta, &methods);
		EXPECT_EQ(indices(values), c.value_keys) << c.time << " " << c.delta;
		EXPECT_EQ(indices(methods), c.method_keys) << c.time << " " << c.delta;
	}
	const PoolVector<int> script_form = a->_value_track_get_key_indices(0, 2.1f, 0.3f);
	ASSERT_EQ(script_form.size(), 3);
	EXPECT_EQ(script_form[0], 2);

	ErrorCapture errors;
	List<int> none;
	a->value_track_get_key_indices(1, 1, 1, &none);
	EXPECT_EQ(errors.last(), "Condition \"t->type != TYPE_VALUE\" is true.");
	a->method_track_get_key_indices(0, 1, 1, &none);
	EXPECT_EQ(errors.last(), "Condition \"t->type != TYPE_METHOD\" is true.");
	EXPECT_EQ(none.size(), 0);
}

} // namespace QV_TEST_UNIT
