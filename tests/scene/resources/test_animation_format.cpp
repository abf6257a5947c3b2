// Animation's stored form: the "tracks/N/..." properties with what their
// readers accept, repair or refuse, the property list a saver walks, a
// round trip through the text and the binary resource formats, and what
// the class registry offers scripts.

#include "core/object/class_db.h"
#include "core/object/property_info.h"
#include "tests/scene/resources/animation_fixture.h"
#include "tests/scene/resources/text_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

// Every kind of track with keys, as a saved file would hold them.
Ref<Animation> full_animation() {
	Ref<Animation> a = make_animation();
	a->set_length(2.5);
	a->set_loop(true);
	a->set_step(0.05);
	// Adds the tracks in enum order, so a track's index equals its type: 0 value, 1 transform, 2
	// method, 3 bezier, 4 audio, 5 animation. The calls below and the tests that use this
	// animation count on those indices.
	for (int type = 0; type <= Animation::TYPE_ANIMATION; type++) {
		const int t = a->add_track(Animation::TrackType(type));
		a->track_set_path(t, NodePath(String("Node") + itos(t) + ":x"));
	}
	a->track_set_interpolation_type(0, Animation::INTERPOLATION_CUBIC);
	a->track_set_interpolation_loop_wrap(0, false);
	a->track_set_imported(1, true);
	a->track_set_enabled(2, false);
	a->value_track_set_update_mode(0, Animation::UPDATE_TRIGGER);
	a->track_insert_key(0, 0, Vector2(1, 2), 0.5f);
	a->track_insert_key(0, 1, "text", 2.0f);
	// The rotation has unit length (0.36 + 0.64 = 1), so normalising it would not change the
	// numbers compared later.
	a->transform_track_insert_key(1, 0.5f, Vector3(1, 2, 3), Quat(0, 0.6, 0, 0.8), Vector3(1, 1, 2));
	a->track_set_key_transition(1, 0, 0.25f);
	Dictionary mk;
	mk["method"] = "shake";
	Array args;
	args.push_back(3);
	args.push_back("hard");
	mk["args"] = args;
	a->track_insert_key(2, 1.5f, mk, 4.0f);
	a->bezier_track_insert_key(3, 0, 1, Vector2(-0.25, 0), Vector2(0.25, 1));
	a->bezier_track_insert_key(3, 2, 5, Vector2(-0.5, 2), Vector2());
	a->audio_track_insert_key(4, 0.25f, RES(), 0.5f, 0.75f);
	a->animation_track_insert_key(5, 1, "jump");
	a->animation_track_insert_key(5, 2, "[stop]");
	return a;
}

// Everything the stored form holds, as text, for comparing two animations.
std::string stored_text(const Ref<Animation> &p_anim) {
	// Entries without the storage flag are left out, since a saver would not write them. One
	// "name=value" line per property lets a failed comparison show which one differs.
	List<PropertyInfo> props;
	p_anim->get_property_list(&props);
	std::string out;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			out += String(E->get().name).utf8().get_data();
			out += "=" + value_text(p_anim->get(E->get().name)) + "\n";
		}
	}
	return out;
}

// Copies through the property list in list order, as a loader does.
Ref<Animation> reload(const Ref<Animation> &p_anim) {
	Ref<Animation> b = make_animation();
	List<PropertyInfo> props;
	p_anim->get_property_list(&props);
	// List order matters: "tracks/N/type" comes before the track's other fields and creates the
	// track they are set on.
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			b->set(E->get().name, p_anim->get(E->get().name));
		}
	}
	return b;
}

// Sets track p_track's "keys" as a loader does; whether it was taken.
bool set_keys(const Ref<Animation> &p_anim, int p_track, const Variant &p_value) {
	bool valid = false;
	p_anim->set("tracks/" + itos(p_track) + "/keys", p_value, &valid);
	return valid;
}

using AnimationFiles = TextSceneFixture;


// Takes "script" off the end of the list, then walks back over two tracks of seven entries,
// checking names and usage.
TEST(AnimationFormat, PropertyListEndsWithSevenEntriesPerTrack) {
	Ref<Animation> a = make_animation();
	List<PropertyInfo> props;
	// Object's own "script" entry closes every list.
	a->get_property_list(&props);
	ASSERT_EQ(props.back()->get().name, "script");
	props.erase(props.back());
	EXPECT_EQ(props.back()->get().name, "step");
	a->add_track(Animation::TYPE_VALUE);
	a->add_track(Animation::TYPE_BEZIER);
	props.clear();
	a->get_property_list(&props);
	props.erase(props.back());
	std::vector<std::string> tail;
	const List<PropertyInfo>::Element *E = props.back();
	// Fourteen steps back cover both tracks. Inserting at the front restores list order, so
	// tail[6] is the last entry of track 0, and E is left on the entry before the tracks.
	for (int i = 0; i < 14; i++, E = E->prev()) {
		ASSERT_EQ(E->get().usage, 1048581u);
		tail.insert(tail.begin(), String(E->get().name).utf8().get_data());
	}
	EXPECT_EQ(tail.front(), "tracks/0/type");
	EXPECT_EQ(tail[6], "tracks/0/keys");
	EXPECT_EQ(tail.back(), "tracks/1/keys");
	EXPECT_EQ(E->get().name, "step");
}

TEST(AnimationFormat, ReloadingThroughThePropertyListKeepsEverything) {
	const Ref<Animation> a = full_animation();
	const Ref<Animation> b = reload(a);
	// Equal text alone would miss a field that the getter drops from both animations, so the
	// checks below also read single values through the typed accessors.
	EXPECT_EQ(stored_text(b), stored_text(a));
	ASSERT_EQ(b->get_track_count(), 6);
	EXPECT_EQ(b->value_track_get_update_mode(0), Animation::UPDATE_TRIGGER);
	EXPECT_FLOAT_EQ(b->track_get_key_transition(0, 1), 2.0f);
	EXPECT_FLOAT_EQ(b->track_get_key_transition(1, 0), 0.25f);
	EXPECT_FLOAT_EQ(b->track_get_key_transition(2, 0), 4.0f);
	EXPECT_EQ(b->bezier_track_get_key_out_handle(3, 0), Vector2(0.25, 1));
	EXPECT_FLOAT_EQ(b->audio_track_get_key_end_offset(4, 0), 0.75f);
	EXPECT_EQ(String(b->animation_track_get_key_animation(5, 1)), "[stop]");
	// Transform keys travel as twelve reals each.
	const PoolVector<real_t> tk = b->get("tracks/1/keys");
	// The order is time, transition, location (3), rotation (4), scale (3). Index 1 is therefore
	// the transition 0.25, index 6 the rotation's y of 0.6, and index 11 the scale's z of 2.
	ASSERT_EQ(tk.size(), 12);
	EXPECT_FLOAT_EQ(tk[1], 0.25f);
	EXPECT_FLOAT_EQ(tk[6], 0.6f);
	EXPECT_FLOAT_EQ(tk[11], 2.0f);
}

TEST_F(AnimationFiles, TextAndBinaryFilesRoundTrip) {
	const Ref<Animation> a = full_animation();
	for (const char *path : { "res://walk.tres", "res://walk.res" }) {
		ASSERT_EQ(ResourceSaver::save(path, a), OK) << path;
		const Ref<Animation> b = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(b.is_valid()) << path;
		EXPECT_EQ(stored_text(b), stored_text(a)) << path;
	}
	// A writer and reader that agreed on a different order would still round-trip, so the text of
	// the transform key is checked as well.
	EXPECT_NE(dir.read("walk.tres").find("tracks/1/keys = PoolRealArray( 0.5, 0.25, 1, 2, 3, 0, 0.6, 0, 0.8, 1, 1, 2 )"), std::string::npos);
}

// Walks the property paths one at a time on a single animation. The steps build on each other:
// track 0 from the first set is the one that later paths address.
TEST(AnimationFormat, TrackTypeArrivesFirstAndAppends) {
	Ref<Animation> a = make_animation();
	ErrorCapture errors;
	bool valid = false;
	a->set("tracks/0/type", "value", &valid);
	EXPECT_TRUE(valid);
	// Track 0 now exists, and its type cannot be set a second time, not even to the same value.
	a->set("tracks/0/type", "value", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(a->get_track_count(), 1);
	// A new track must take the next free index. With one track that is 1, so 2 is refused with an
	// error.
	a->set("tracks/2/type", "value", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(errors.last(), "Index track = 2 is out of bounds (tracks.size() = 1).");
	// An unknown type name drops the track silently; its fields then miss it.
	errors.clear();
	a->set("tracks/1/type", "sound", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(errors.count(), 0u);
	// The unknown type added nothing, so there is still no track 1 to hold a path.
	a->set("tracks/1/path", "x", &valid);
	EXPECT_FALSE(valid);
	// Index text is read as digits, a fourth field is ignored, "key_values" is write-only.
	a->set("tracks/0x/path", "y:z", &valid);
	EXPECT_EQ(String(a->track_get_path(0)), "y:z");
	// This reaches the keys reader, which refuses it because an empty dictionary has no "times".
	a->set("tracks/0/keys/extra", Dictionary(), &valid);
	EXPECT_FALSE(valid);
	Dictionary keys;
	keys["times"] = PoolVector<real_t>();
	keys["values"] = Array();
	a->set("tracks/0/key_values", keys, &valid);
	EXPECT_TRUE(valid);
	a->get("tracks/0/key_values", &valid);
	EXPECT_FALSE(valid);
	// The property counts as taken even though the value is refused: valid is true, and the range
	// error is the sole sign of the refusal.
	a->set("tracks/0/interp", 7, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(errors.last(), "Index p_interp = 7 is out of bounds (3 = 3).");
	a->get("tracks/5/path", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(errors.last(), "Index track = 5 is out of bounds (tracks.size() = 1).");
	// The function name shows that the property reader itself reports the bad index, not an
	// accessor it calls.
	EXPECT_EQ(errors.errors.back().function, "_get");
}

TEST(AnimationFormat, ValueKeyReader) {
	Ref<Animation> a = make_animation();
	a->add_track(Animation::TYPE_VALUE);
	ErrorCapture errors;
	// Builds a "keys" dictionary with values 0, 10, 20 and so on. The number of values is given
	// apart from the times so that a case can make them disagree; a Nil p_transitions leaves that
	// entry out.
	auto keys = [](std::initializer_list<float> p_times, int p_values, const Variant &p_transitions) {
		Dictionary d;
		PoolVector<real_t> times;
		for (float t : p_times) {
			times.push_back(t);
		}
		d["times"] = times;
		Array values;
		for (int i = 0; i < p_values; i++) {
			values.push_back(i * 10);
		}
		d["values"] = values;
		if (p_transitions.get_type() != Variant::NIL) {
			d["transitions"] = p_transitions;
		}
		return d;
	};
	// Descending times are kept as given: the stored order is trusted.
	EXPECT_TRUE(set_keys(a, 0, keys({ 3, 2, 1 }, 3, Variant())));
	EXPECT_EQ(key_times(a, 0), (std::vector<float>{ 3, 2, 1 }));
	PoolVector<real_t> two;
	two.push_back(0.5);
	two.push_back(0.5);
	// Two transitions for three keys are refused, but only after the times and values have been
	// taken: the track now holds 4, 5, 6 in place of 3, 2, 1.
	EXPECT_FALSE(set_keys(a, 0, keys({ 4, 5, 6 }, 3, two)));
	EXPECT_EQ(errors.last(), "Condition \"transitions.size() != valcount\" is true. Returned: false");
	EXPECT_EQ(key_times(a, 0), (std::vector<float>{ 4, 5, 6 }));
	// One time for two values is refused before the track is touched, so the three keys are still
	// there for the next check.
	EXPECT_FALSE(set_keys(a, 0, keys({ 1 }, 2, Variant())));
	EXPECT_EQ(errors.last(), "Condition \"times.size() != values.size()\" is true. Returned: false");
	// Empty lists keep the keys.
	EXPECT_TRUE(set_keys(a, 0, keys({}, 0, Variant())));
	EXPECT_EQ(a->track_get_key_count(0), 3);
	// A value that is not a dictionary reads as an empty one and fails for want of "times".
	EXPECT_FALSE(set_keys(a, 0, PoolVector<real_t>()));
	EXPECT_EQ(errors.last(), "Condition \"!d.has(\"times\")\" is true. Returned: false");
	EXPECT_EQ(errors.errors.back().function, "_set");
	// Times are stored as given, those that are not numbers too.
	EXPECT_TRUE(set_keys(a, 0, keys({ 1, NAN }, 2, Variant())));
	ASSERT_EQ(a->track_get_key_count(0), 2);
	// NaN is unequal to itself, so comparing key_times with a list could not pass here. Infinity
	// equals itself, so the next case can use the list.
	EXPECT_TRUE(std::isnan(a->track_get_key_time(0, 1)));
	EXPECT_TRUE(set_keys(a, 0, keys({ 4, 5, INFINITY }, 3, Variant())));
	EXPECT_EQ(key_times(a, 0), (std::vector<float>{ 4, 5, INFINITY }));

	// Out-of-range "update" values are clamped: -5 becomes 0 (continuous) and 7 becomes 3
	// (capture). The older "cont" = false means discrete, but "update" wins when both are present.
	const struct {
		Variant cont, update;
		Animation::UpdateMode mode;
	} modes[] = {
		{ Variant(), -5, Animation::UPDATE_CONTINUOUS },
		{ Variant(), 7, Animation::UPDATE_CAPTURE },
		{ false, Variant(), Animation::UPDATE_DISCRETE },
		{ false, 2, Animation::UPDATE_TRIGGER },
	};
	for (const auto &m : modes) {
		// Empty lists leave the keys alone, so a row changes nothing but the update mode.
		Dictionary d = keys({}, 0, Variant());
		if (m.cont.get_type() != Variant::NIL) {
			d["cont"] = m.cont;
		}
		if (m.update.get_type() != Variant::NIL) {
			d["update"] = m.update;
		}
		// Resets the mode so that a row cannot pass on what the row before it left behind.
		a->value_track_set_update_mode(0, Animation::UPDATE_CONTINUOUS);
		set_keys(a, 0, d);
		EXPECT_EQ(a->value_track_get_update_mode(0), m.mode);
	}
}

TEST(AnimationFormat, OtherKeyReaders) {
	Ref<Animation> a = make_animation();
	for (int type = 0; type <= Animation::TYPE_ANIMATION; type++) {
		a->add_track(Animation::TrackType(type));
	}
	ErrorCapture errors;
	PoolVector<real_t> reals;
	reals.resize(24);
	for (int i = 0; i < 24; i++) {
		// Two transform keys of twelve reals: slots 0 and 12 hold the times 0 and 1, the other
		// slots hold 1.
		reals.set(i, i % 12 == 0 ? i / 12 : 1);
	}
	EXPECT_TRUE(set_keys(a, 1, reals));
	EXPECT_EQ(a->track_get_key_count(1), 2);
	// A 25th real leaves a remainder of 1 after division by 12. The array is refused whole and the
	// two keys stay.
	reals.push_back(0);
	EXPECT_FALSE(set_keys(a, 1, reals));
	EXPECT_EQ(errors.last(), "Condition \"vcount % 12\" is true. Returned: false");
	EXPECT_EQ(a->track_get_key_count(1), 2);
	// A number reads as an empty array. Its length of 0 divides by 12, so it is accepted and
	// clears the track.
	EXPECT_TRUE(set_keys(a, 1, 17));
	EXPECT_EQ(a->track_get_key_count(1), 0);

	// Method keys are inserted in time order; transitions follow that order.
	Dictionary mk;
	mk["method"] = "m";
	mk["args"] = PoolVector<int>();
	Dictionary methods;
	PoolVector<real_t> times;
	times.push_back(2);
	times.push_back(1);
	PoolVector<real_t> transitions;
	transitions.push_back(0.5);
	transitions.push_back(3);
	Array values;
	values.push_back(mk);
	values.push_back(mk);
	methods["times"] = times;
	methods["values"] = values;
	methods["transitions"] = transitions;
	EXPECT_TRUE(set_keys(a, 2, methods));
	EXPECT_EQ(key_times(a, 2), (std::vector<float>{ 1, 2 }));
	// Transitions are applied by position once the keys are sorted: 0.5, listed beside time 2,
	// lands on the key at time 1.
	EXPECT_FLOAT_EQ(a->track_get_key_transition(2, 0), 0.5f);
	EXPECT_FLOAT_EQ(a->track_get_key_transition(2, 1), 3.0f);
	// Empty lists empty a method track, unlike the other readers.
	methods["times"] = PoolVector<real_t>();
	methods["values"] = Array();
	methods.erase("transitions");
	EXPECT_TRUE(set_keys(a, 2, methods));
	EXPECT_EQ(a->track_get_key_count(2), 0);

	Dictionary bez;
	bez["times"] = times;
	bez["points"] = PoolVector<real_t>();
	// A bezier key takes five reals, so two times need ten points and an empty list fails.
	EXPECT_FALSE(set_keys(a, 3, bez));
	EXPECT_EQ(errors.last(), "Condition \"times.size() * 5 != values.size()\" is true. Returned: false");
	PoolVector<real_t> points;
	points.resize(10);
	for (int i = 0; i < 10; i++) {
		points.set(i, i);
	}
	bez["points"] = points;
	EXPECT_TRUE(set_keys(a, 3, bez));
	// Key 1 owns points 5 to 9: value 5, in-handle (6, 7), out-handle (8, 9). The times are still
	// 2 then 1, so this also shows that bezier keys keep the given order; sorted, key 1 would hold
	// (1, 2).
	EXPECT_EQ(a->bezier_track_get_key_in_handle(3, 1), Vector2(6, 7));

	// An audio clip missing an entry is skipped without a report.
	Dictionary clip;
	clip["start_offset"] = -1;
	clip["end_offset"] = 0;
	clip["stream"] = Variant();
	// The copy gets its own entries, so erasing "stream" from it leaves clip complete.
	Dictionary half = clip.duplicate();
	half.erase("stream");
	Array clips;
	clips.push_back(half);
	clips.push_back(clip);
	Dictionary audio;
	audio["times"] = times;
	audio["clips"] = clips;
	errors.clear();
	EXPECT_TRUE(set_keys(a, 4, audio));
	EXPECT_EQ(errors.count(), 0u);
	// The incomplete clip stood at time 2 and the complete one at time 1, so a single key at 1
	// remains.
	EXPECT_EQ(key_times(a, 4), (std::vector<float>{ 1 }));
	EXPECT_FLOAT_EQ(a->audio_track_get_key_start_offset(4, 0), -1.0f);
	audio.erase("clips");
	EXPECT_FALSE(set_keys(a, 4, audio));
	EXPECT_EQ(errors.last(), "Condition \"!d.has(\"clips\")\" is true. Returned: false");

	Dictionary anims;
	anims["times"] = times;
	PoolVector<String> names;
	names.push_back("a");
	anims["clips"] = names;
	// One name for two times: the counts must match, as with the other readers.
	EXPECT_FALSE(set_keys(a, 5, anims));
	EXPECT_EQ(errors.last(), "Condition \"clips.size() != times.size()\" is true. Returned: false");
}

TEST(AnimationFormat, ScriptInterface) {
	Ref<Animation> a = make_animation();
	List<MethodInfo> methods;
	ClassDB::get_method_list("Animation", &methods, true);
	// The exact count makes binding or dropping a method a deliberate change that has to be made
	// here too.
	EXPECT_EQ(methods.size(), 65);
	EXPECT_FALSE(ClassDB::has_method("Animation", "track_get_key_indices_in_range"));
	bool valid = false;
	// Scripts see these as plain integers, so reordering either enum would change what existing
	// scripts mean.
	EXPECT_EQ(int(ClassDB::get_integer_constant("Animation", "TYPE_BEZIER", &valid)), 3);
	EXPECT_EQ(int(ClassDB::get_integer_constant("Animation", "UPDATE_CAPTURE", &valid)), 3);
	List<String> constants;
	ClassDB::get_integer_constant_list("Animation", &constants, true);
	EXPECT_EQ(constants.size(), 13);

	// Defaults of trailing arguments, as scripts call them.
	call_script(a, "add_track", { Animation::TYPE_BEZIER });
	call_script(a, "add_track", { Animation::TYPE_AUDIO });
	call_script(a, "add_track", { Animation::TYPE_VALUE });
	call_script(a, "bezier_track_insert_key", { 0, 1.0, 2.0 });
	// The tracks were added as bezier, audio, value, so their indices here are 0, 1 and 2, unlike
	// their type numbers. Handles left out become zero vectors.
	EXPECT_EQ(a->bezier_track_get_key_in_handle(0, 0), Vector2());
	call_script(a, "audio_track_insert_key", { 1, 1.0, Variant() });
	EXPECT_FLOAT_EQ(a->audio_track_get_key_end_offset(1, 0), 0.0f);
	call_script(a, "track_insert_key", { 2, 0.5, 3 });
	EXPECT_FLOAT_EQ(a->track_get_key_transition(2, 0), 1.0f);
	// The key is at 0.5 and the search at 0.6, so the default search is not an exact one: it finds
	// the key before the given time.
	EXPECT_EQ(int(call_script(a, "track_find_key", { 2, 0.6 })), 0);
	const Variant idx = call_script(a, "value_track_get_key_indices", { 2, 1.0, 1.0 });
	EXPECT_EQ(idx.get_type(), Variant::POOL_INT_ARRAY);
	// A length of zero is raised to the minimum of 0.001 rather than refused.
	a->set("length", 0);
	EXPECT_FLOAT_EQ(a->get_length(), 0.001f);
}

} // namespace QV_TEST_UNIT
