// Animation key values: the Variant form of a key per track type (what the
// generic operations accept and give back), the typed accessors with their
// handle and offset rules, and copy_track.

#include "tests/scene/resources/animation_fixture.h"

namespace QV_TEST_UNIT {

// An animation with one track of each type, in TrackType order.
Ref<Animation> one_of_each() {
	// Tracks are appended in enum order, so a track's index equals its type's number. The tests
	// rely on this: they pass TYPE_AUDIO or TYPE_BEZIER as a track index, and a plain 0 means the
	// value track.
	Ref<Animation> a = make_animation();
	for (int type = 0; type <= Animation::TYPE_ANIMATION; type++) {
		a->add_track(Animation::TrackType(type));
	}
	return a;
}

// p_args is a Variant rather than an Array, so tests can also pass a pool array or, for the
// rejection case, a plain number.
Dictionary method_key(const char *p_name, const Variant &p_args) {
	Dictionary d;
	d["method"] = p_name;
	d["args"] = p_args;
	return d;
}


// Builds the generic form of a bezier key: value, in handle x and y, then out handle x and y.
Array five(float a, float b, float c, float d, float e) {
	Array arr;
	for (float v : { a, b, c, d, e }) {
		arr.push_back(v);
	}
	return arr;
}


TEST(AnimationKeyValues, EveryFormReadsBackAsGivenAndIsAcceptedAgain) {
	Ref<Animation> a = one_of_each();
	// An empty Animation serves as the audio key's stream; the round trip only needs some resource
	// to store and hand back.
	Ref<Animation> other;
	other.instance();
	Dictionary tk;
	tk["location"] = Vector3(1, 2, 3);
	tk["rotation"] = Quat(0, 0, 1, 0);
	tk["scale"] = Vector3(2, 2, 2);
	Dictionary audio;
	audio["start_offset"] = 0.5;
	audio["end_offset"] = 0.25;
	audio["stream"] = other;
	// Indexed by track type, so the order must follow TrackType. The bezier entry has an in handle
	// x of -0.5 and an out handle x of 0.5.
	const Variant keys[] = { Vector2(3, 4), tk, method_key("go", Array()), five(1, -0.5, 2, 0.5, -2), audio, "walk" };
	for (int t = 0; t <= Animation::TYPE_ANIMATION; t++) {
		a->track_insert_key(t, 0.5f, keys[t], 0.25f);
		const Variant back = a->track_get_key_value(t, 0);
		EXPECT_EQ(text_of(back), text_of(keys[t])) << t;
		// Feeding the value just read into a second key shows that the getter's output is itself
		// valid input, not merely equal to what was given.
		a->track_insert_key(t, 1.0f, back);
		EXPECT_EQ(text_of(a->track_get_key_value(t, 1)), text_of(back)) << t;
	}
	// Bezier, audio and animation keys carry no transition.
	const float expected_transition[] = { 0.25f, 0.25f, 0.25f, 1, 1, 1 };
	for (int t = 0; t <= Animation::TYPE_ANIMATION; t++) {
		EXPECT_FLOAT_EQ(a->track_get_key_transition(t, 0), expected_transition[t]) << t;
	}
	// The dictionary forms keep their entry order.
	const Dictionary d = a->track_get_key_value(Animation::TYPE_TRANSFORM, 0);
	EXPECT_EQ(Variant(d.keys()), Variant(array_of({ "location", "rotation", "scale" })));
	EXPECT_EQ(Variant(Dictionary(a->track_get_key_value(Animation::TYPE_AUDIO, 0)).keys()), Variant(array_of({ "start_offset", "end_offset", "stream" })));
	// The generic form gives the name as a String, although the typed getter returns a StringName.
	EXPECT_EQ(a->track_get_key_value(Animation::TYPE_ANIMATION, 0).get_type(), Variant::STRING);
}

TEST(AnimationKeyValues, TransformKeysFromPartsAndOtherValues) {
	Ref<Animation> a = one_of_each();
	const int t = Animation::TYPE_TRANSFORM;
	// Neither an empty dictionary nor a number is refused: both make a key whose parts take their
	// default values. Scale then becomes zero, not one.
	a->track_insert_key(t, 0, Dictionary(), 0.5f);
	a->track_insert_key(t, 1, 42, 2.0f);
	for (int k = 0; k < 2; k++) {
		const Dictionary d = a->track_get_key_value(t, k);
		EXPECT_EQ(d["location"], Variant(Vector3()));
		EXPECT_EQ(d["rotation"], Variant(Quat()));
		EXPECT_EQ(d["scale"], Variant(Vector3()));
	}
	EXPECT_FLOAT_EQ(a->track_get_key_transition(t, 1), 2.0f);
	// A transform key keeps the transition given even over an existing key.
	a->track_insert_key(t, 1, Dictionary(), 3.0f);
	// Key 1 already sits at time 1, so the insert replaced it: index 1 stays valid and its
	// transition goes from 2 to 3.
	EXPECT_FLOAT_EQ(a->track_get_key_transition(t, 1), 3.0f);
	// Only the entries given change.
	Dictionary rot;
	rot["rotation"] = Quat(1, 0, 0, 0);
	a->track_set_key_value(t, 0, rot);
	const Dictionary d = a->track_get_key_value(t, 0);
	EXPECT_EQ(d["rotation"], Variant(Quat(1, 0, 0, 0)));
	EXPECT_EQ(d["location"], Variant(Vector3()));
}

TEST(AnimationKeyValues, MethodKeyChecks) {
	Ref<Animation> a = one_of_each();
	const int m = Animation::TYPE_METHOD;
	ErrorCapture errors;
	a->track_insert_key(m, 0, 5);
	EXPECT_EQ(errors.last(), "Condition \"p_key.get_type() != Variant::DICTIONARY\" is true.");
	// The name must be exactly a String. A NodePath is refused just like a number, with no
	// conversion tried.
	for (const Variant &name : { Variant(NodePath("go")), Variant(3) }) {
		Dictionary d;
		d["method"] = name;
		d["args"] = Array();
		a->track_insert_key(m, 0, d);
		EXPECT_EQ(errors.last(), "Condition \"!d.has(\"method\") || d[\"method\"].get_type() != Variant::STRING\" is true.");
	}
	a->track_insert_key(m, 0, method_key("go", 1));
	EXPECT_EQ(errors.last(), "Condition \"!d.has(\"args\") || !d[\"args\"].is_array()\" is true.");
	// A refused insert leaves the track untouched, so the next valid one becomes key 0.
	EXPECT_EQ(a->track_get_key_count(m), 0);

	// A pool array passes the is_array() check, and its elements arrive as separate INT params.
	PoolVector<int> ints;
	ints.push_back(7);
	ints.push_back(8);
	a->track_insert_key(m, 0, method_key("go", ints), 0.5f);
	const Vector<Variant> params = a->method_track_get_params(m, 0);
	ASSERT_EQ(params.size(), 2);
	EXPECT_EQ(params[0].get_type(), Variant::INT);
	EXPECT_EQ(String(a->method_track_get_name(m, 0)), "go");
	// Over an existing key the value changes, the transition stays.
	a->track_insert_key(m, 0, method_key("stop", Array()), 4.0f);
	EXPECT_EQ(String(a->method_track_get_name(m, 0)), "stop");
	// The second insert passed 4.0 but the key keeps 0.5, unlike a transform key, which takes the
	// new transition.
	EXPECT_FLOAT_EQ(a->track_get_key_transition(m, 0), 0.5f);
	// The params handed out do not follow later edits.
	Dictionary only_args;
	// Setting a key's value accepts a dictionary with only some entries, whereas inserting demands
	// both "method" and "args". The name therefore stays "stop" while the params become empty.
	only_args["args"] = Array();
	a->track_set_key_value(m, 0, only_args);
	EXPECT_EQ(String(a->method_track_get_name(m, 0)), "stop");
	EXPECT_EQ(params.size(), 2);
	EXPECT_EQ(a->method_track_get_params(m, 0).size(), 0);
}

TEST(AnimationKeyValues, BezierHandlesAndForms) {
	Ref<Animation> a = one_of_each();
	const int b = Animation::TYPE_BEZIER;
	// The typed insert keeps the in handle's x at or below 0 and the out handle's x at or above 0,
	// leaving y alone: (0.5, 2) is stored as (0, 2).
	EXPECT_EQ(a->bezier_track_insert_key(b, 0, 1, Vector2(0.5, 2), Vector2(-0.5, -2)), 0);
	EXPECT_EQ(a->bezier_track_get_key_in_handle(b, 0), Vector2(0, 2));
	EXPECT_EQ(a->bezier_track_get_key_out_handle(b, 0), Vector2(0, -2));
	// The generic form applies no handle rule.
	a->track_insert_key(b, 1, five(1, 0.5, 2, -0.5, -2), 0.5f);
	EXPECT_EQ(a->bezier_track_get_key_in_handle(b, 1), Vector2(0.5, 2));
	EXPECT_EQ(a->bezier_track_get_key_out_handle(b, 1), Vector2(-0.5, -2));
	// The typed setters apply the same limit to a key that came in unrestricted: x values of 3 and
	// -3 both end up as 0.
	a->bezier_track_set_key_in_handle(b, 1, Vector2(3, 1));
	a->bezier_track_set_key_out_handle(b, 1, Vector2(-3, 1));
	EXPECT_EQ(a->bezier_track_get_key_in_handle(b, 1), Vector2(0, 1));
	EXPECT_EQ(a->bezier_track_get_key_out_handle(b, 1), Vector2(0, 1));

	ErrorCapture errors;
	// One element too few and one too many: the size must be exactly five, and neither attempt
	// adds a key.
	for (int n : { 4, 6 }) {
		Array arr;
		arr.resize(n);
		a->track_insert_key(b, 2, arr);
		EXPECT_EQ(errors.last(), "Condition \"arr.size() != 5\" is true.");
	}
	EXPECT_EQ(a->track_get_key_count(b), 2);
	// A pool array of five reals is accepted as well as an Array; its first element, 9, is the
	// key's value.
	PoolVector<real_t> pool;
	for (float v : { 9.0f, 0.0f, 0.0f, 0.0f, 0.0f }) {
		pool.push_back(v);
	}
	a->track_insert_key(b, 2, pool);
	EXPECT_FLOAT_EQ(a->bezier_track_get_key_value(b, 2), 9.0f);

	EXPECT_EQ(a->bezier_track_insert_key(0, 0, 1, Vector2(), Vector2()), -1);
	EXPECT_EQ(errors.last(), "Condition \"t->type != TYPE_BEZIER\" is true. Returned: -1");
	EXPECT_EQ(a->bezier_track_get_key_in_handle(0, 0), Vector2());
	EXPECT_EQ(errors.last(), "Condition \"t->type != TYPE_BEZIER\" is true. Returned: Vector2()");
	a->bezier_track_set_key_value(b, 9, 1);
	EXPECT_EQ(errors.last(), "Index p_index = 9 is out of bounds (bt->values.size() = 3).");
}

TEST(AnimationKeyValues, AudioOffsetsAndStreams) {
	Ref<Animation> a = one_of_each();
	const int t = Animation::TYPE_AUDIO;
	// Typed insert and typed setter raise negative offsets to 0.
	EXPECT_EQ(a->audio_track_insert_key(t, 0, RES(), -1, -2), 0);
	EXPECT_FLOAT_EQ(a->audio_track_get_key_start_offset(t, 0), 0.0f);
	EXPECT_FLOAT_EQ(a->audio_track_get_key_end_offset(t, 0), 0.0f);
	a->audio_track_set_key_end_offset(t, 0, -3);
	EXPECT_FLOAT_EQ(a->audio_track_get_key_end_offset(t, 0), 0.0f);
	// Without a stream: an Object-typed entry holding nothing.
	const Dictionary d = a->track_get_key_value(t, 0);
	EXPECT_EQ(d["stream"].get_type(), Variant::OBJECT);
	EXPECT_TRUE(a->audio_track_get_key_stream(t, 0).is_null());

	Dictionary k;
	// The generic form skips that limit, so -1 is stored as given. It also accepts a null Variant
	// as the stream.
	k["start_offset"] = -1;
	k["end_offset"] = 0;
	k["stream"] = Variant();
	a->track_set_key_value(t, 0, k);
	EXPECT_FLOAT_EQ(a->audio_track_get_key_start_offset(t, 0), -1.0f);

	ErrorCapture errors;
	const char *entries[] = { "start_offset", "end_offset", "stream" };
	// Leaves out one entry per round, so each of the three presence checks is reached by itself.
	// Since no key is added, the count stays at 1.
	for (int missing = 0; missing < 3; missing++) {
		Dictionary part;
		for (int i = 0; i < 3; i++) {
			if (i != missing) {
				part[entries[i]] = 0;
			}
		}
		a->track_insert_key(t, 5, part);
		EXPECT_EQ(errors.last(), std::string("Condition \"!k.has(\"") + entries[missing] + "\")\" is true.");
	}
	EXPECT_EQ(a->track_get_key_count(t), 1);
	a->audio_track_set_key_stream(0, 0, RES());
	EXPECT_EQ(errors.last(), "Condition \"t->type != TYPE_AUDIO\" is true.");
	EXPECT_TRUE(a->audio_track_get_key_stream(t, 4).is_null());
	EXPECT_EQ(errors.last(), "Index p_key = 4 is out of bounds (at->values.size() = 1).");
}

TEST(AnimationKeyValues, UpdateModeAndTypeGuards) {
	Ref<Animation> a = one_of_each();
	ErrorCapture errors;
	// Records "changed" from here on; the empty log below shows that setting the update mode does
	// not emit it.
	SignalLog log(a.ptr(), { "changed" });
	a->value_track_set_update_mode(0, Animation::UPDATE_CAPTURE);
	EXPECT_EQ(a->value_track_get_update_mode(0), Animation::UPDATE_CAPTURE);
	EXPECT_EQ(log.take(), std::vector<std::string>{});
	// Valid modes run from 0 to 3, so these are the nearest values outside at either end. The mode
	// set earlier must survive both calls.
	for (int mode : { 4, -1 }) {
		a->value_track_set_update_mode(0, Animation::UpdateMode(mode));
		EXPECT_EQ(errors.last(), "Index (int)p_mode = " + std::to_string(mode) + " is out of bounds (4 = 4).");
	}
	EXPECT_EQ(a->value_track_get_update_mode(0), Animation::UPDATE_CAPTURE);
	// Track 1 is the transform track, so this returns the fallback mode along with an error. The
	// typed calls below follow the same pattern, with -1, an empty name or an empty list.
	EXPECT_EQ(a->value_track_get_update_mode(1), Animation::UPDATE_CONTINUOUS);
	EXPECT_EQ(errors.last(), "Condition \"t->type != TYPE_VALUE\" is true. Returned: UPDATE_CONTINUOUS");
	EXPECT_EQ(a->transform_track_insert_key(0, 0, Vector3()), -1);
	EXPECT_EQ(errors.last(), "Condition \"t->type != TYPE_TRANSFORM\" is true. Returned: -1");
	EXPECT_EQ(a->animation_track_insert_key(0, 0, "x"), -1);
	EXPECT_EQ(a->animation_track_get_key_animation(0, 0), StringName());
	EXPECT_EQ(errors.last(), "Condition \"t->type != TYPE_ANIMATION\" is true. Returned: StringName()");
	EXPECT_EQ(a->method_track_get_params(0, 0).size(), 0);
	EXPECT_EQ(errors.last(), "Condition \"t->type != TYPE_METHOD\" is true. Returned: Vector<Variant>()");
	// The failed inserts above added nothing to track 0, hence the reported size of 0.
	a->track_set_key_value(0, 3, 1);
	EXPECT_EQ(errors.last(), "Index p_key_idx = 3 is out of bounds (vt->values.size() = 0).");
}

TEST(AnimationKeyValues, CopyTrackCarriesSettingsAndKeys) {
	Ref<Animation> src = one_of_each();
	src->track_set_path(0, NodePath("n:modulate"));
	src->track_set_imported(0, true);
	src->track_set_enabled(0, false);
	src->track_set_interpolation_type(0, Animation::INTERPOLATION_CUBIC);
	src->track_set_interpolation_loop_wrap(0, false);
	src->value_track_set_update_mode(0, Animation::UPDATE_DISCRETE);
	src->track_insert_key(0, 0, 1, 0.5f);
	src->track_insert_key(0, 1, 2, 2.0f);
	src->bezier_track_insert_key(Animation::TYPE_BEZIER, 0, 3, Vector2(-1, 0), Vector2(1, 0));

	Ref<Animation> dst = make_animation();
	// With three tracks already present, the copies land at 3 and 4, so their indices in the
	// target differ from those in the source.
	for (int i = 0; i < 3; i++) {
		dst->add_track(Animation::TYPE_METHOD);
	}
	SignalLog log(dst.ptr(), { "tracks_changed" });
	src->copy_track(0, dst);
	src->copy_track(Animation::TYPE_BEZIER, dst);
	// The log starts after the method tracks were added, so it holds only the copies' signals: two
	// for each copy_track call.
	EXPECT_EQ(log.take().size(), 4u);
	EXPECT_EQ(String(dst->track_get_path(3)), "n:modulate");
	EXPECT_TRUE(dst->track_is_imported(3));
	EXPECT_FALSE(dst->track_is_enabled(3));
	EXPECT_EQ(dst->track_get_interpolation_type(3), Animation::INTERPOLATION_CUBIC);
	EXPECT_FALSE(dst->track_get_interpolation_loop_wrap(3));
	EXPECT_EQ(dst->value_track_get_update_mode(3), Animation::UPDATE_DISCRETE);
	EXPECT_EQ(key_times(dst, 3), (std::vector<float>{ 0, 1 }));
	EXPECT_FLOAT_EQ(dst->track_get_key_transition(3, 1), 2.0f);
	EXPECT_EQ(dst->bezier_track_get_key_out_handle(4, 0), Vector2(1, 0));

	// Copying into the same animation appends a seventh track at index 6, with the keys intact.
	src->copy_track(0, src);
	EXPECT_EQ(src->get_track_count(), 7);
	EXPECT_EQ(key_times(src, 6), (std::vector<float>{ 0, 1 }));

	ErrorCapture errors;
	// Both arguments are invalid, yet only the null target is reported: it is checked before the
	// track index, and the call ends there.
	src->copy_track(99, Ref<Animation>());
	EXPECT_EQ(errors.last(), "Condition \"p_to_animation.is_null()\" is true.");
	EXPECT_EQ(errors.count(), 1u);
}

} // namespace QV_TEST_UNIT
