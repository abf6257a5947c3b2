// Animation tracks and keys: the track list with its signals, the per-track
// flags, the sorted key storage with its merging of near-equal times, and
// the key operations every track type shares.

#include "tests/scene/resources/animation_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

using Names = std::vector<std::string>;

// Tracks named by their paths, in list order.
Names track_names(const Ref<Animation> &p_anim) {
	Names out;
	for (int i = 0; i < p_anim->get_track_count(); i++) {
		out.push_back(String(p_anim->track_get_path(i)).utf8().get_data());
	}
	return out;
}

Ref<Animation> abcd() {
	Ref<Animation> a = make_animation();
	for (const char *n : { "A", "B", "C", "D" }) {
		a->track_set_path(a->add_track(Animation::TYPE_VALUE), NodePath(n));
	}
	return a;
}


TEST(AnimationTracks, NewAndClearedState) {
	Ref<Animation> a = make_animation();
	EXPECT_EQ(a->get_track_count(), 0);
	EXPECT_FLOAT_EQ(a->get_length(), 1.0f);
	EXPECT_FLOAT_EQ(a->get_step(), 0.1f);
	EXPECT_FALSE(a->has_loop());
	EXPECT_EQ(a->get_base_extension(), "anim");

	a->add_track(Animation::TYPE_VALUE);
	a->set_length(5);
	a->set_step(0.25);
	a->set_loop(true);
	SignalLog log(a.ptr(), { "changed", "tracks_changed" });
	a->clear();
	EXPECT_EQ(log.take(), (Names{ "changed", "tracks_changed" }));
	EXPECT_EQ(a->get_track_count(), 0);
	EXPECT_FLOAT_EQ(a->get_length(), 1.0f);
	EXPECT_FLOAT_EQ(a->get_step(), 0.25f);
	EXPECT_FALSE(a->has_loop());
}

TEST(AnimationTracks, LengthNeverBelowAMillisecond) {
	Ref<Animation> a = make_animation();
	const struct {
		float set, stored;
	} cases[] = { { 0, 0.001f }, { -3, 0.001f }, { 0.0005f, 0.001f }, { 0.001f, 0.001f }, { 2.5f, 2.5f } };
	for (const auto &c : cases) {
		a->set_length(c.set);
		EXPECT_FLOAT_EQ(a->get_length(), c.stored) << c.set;
	}
	a->set_length(NAN); // below no number: kept
	EXPECT_TRUE(std::isnan(a->get_length()));
	a->set_step(-1);
	EXPECT_FLOAT_EQ(a->get_step(), -1.0f);
}

TEST(AnimationTracks, NewTrackOfEveryTypeHasTheDefaults) {
	Ref<Animation> a = make_animation();
	for (int type = 0; type <= Animation::TYPE_ANIMATION; type++) {
		const int t = a->add_track(Animation::TrackType(type));
		EXPECT_EQ(a->track_get_type(t), type);
		EXPECT_EQ(a->track_get_interpolation_type(t), Animation::INTERPOLATION_LINEAR);
		EXPECT_TRUE(a->track_get_interpolation_loop_wrap(t));
		EXPECT_TRUE(a->track_get_path(t).is_empty());
		EXPECT_FALSE(a->track_is_imported(t));
		EXPECT_TRUE(a->track_is_enabled(t));
		EXPECT_EQ(a->track_get_key_count(t), 0);
	}
	EXPECT_EQ(a->value_track_get_update_mode(0), Animation::UPDATE_CONTINUOUS);
}

TEST(AnimationTracks, AddTrackPositionsAndUnknownType) {
	Ref<Animation> a = abcd();
	a->remove_track(3);
	EXPECT_EQ(a->add_track(Animation::TYPE_VALUE, 7), 3);
	EXPECT_EQ(a->add_track(Animation::TYPE_VALUE, -1), 4);
	a->track_set_path(0, NodePath("first"));
	EXPECT_EQ(a->add_track(Animation::TYPE_BEZIER, 0), 0);
	EXPECT_EQ(a->track_get_type(0), Animation::TYPE_BEZIER);
	EXPECT_EQ(String(a->track_get_path(1)), "first");

	ErrorCapture errors;
	SignalLog log(a.ptr(), { "changed", "tracks_changed" });
	EXPECT_EQ(a->add_track(Animation::TrackType(6), -1), 6);
	EXPECT_EQ(errors.last(), "Unknown track type");
	EXPECT_EQ(a->get_track_count(), 6);
	EXPECT_EQ(log.take(), (Names{ "changed", "tracks_changed" }));
}

TEST(AnimationTracks, MovesSwapsAndTheirSignals) {
	const struct {
		const char *what;
		int track, to;
		Names order;
		bool signals;
	} cases[] = {
		{ "move_to", 0, 3, { "B", "C", "A", "D" }, true },
		{ "move_to", 3, 0, { "D", "A", "B", "C" }, true },
		{ "move_to", 0, 4, { "B", "C", "D", "A" }, true },
		{ "move_to", 1, 1, { "A", "B", "C", "D" }, false },
		{ "move_to", 1, 2, { "A", "B", "C", "D" }, false },
		{ "swap", 0, 2, { "C", "B", "A", "D" }, true },
		{ "swap", 2, 2, { "A", "B", "C", "D" }, false },
		// Up is towards the end of the list.
		{ "up", 0, 0, { "B", "A", "C", "D" }, true },
		{ "up", 3, 0, { "A", "B", "C", "D" }, true },
		{ "down", 0, 0, { "A", "B", "C", "D" }, true },
		{ "down", 2, 0, { "A", "C", "B", "D" }, true },
	};
	for (const auto &c : cases) {
		Ref<Animation> a = abcd();
		SignalLog log(a.ptr(), { "changed", "tracks_changed" });
		const std::string what = c.what;
		if (what == "move_to") {
			a->track_move_to(c.track, c.to);
		} else if (what == "swap") {
			a->track_swap(c.track, c.to);
		} else if (what == "up") {
			a->track_move_up(c.track);
		} else {
			a->track_move_down(c.track);
		}
		EXPECT_EQ(track_names(a), c.order) << c.what << " " << c.track << " " << c.to;
		EXPECT_EQ(log.take(), (c.signals ? Names{ "changed", "tracks_changed" } : Names{})) << c.what << " " << c.track;
	}
}

TEST(AnimationTracks, GuardsReportTheirIndexAndChangeNothing) {
	Ref<Animation> a = abcd();
	ErrorCapture errors;
	SignalLog log(a.ptr(), { "changed", "tracks_changed" });
	a->track_move_to(0, 5);
	EXPECT_EQ(errors.last(), "Index p_to_index = 5 is out of bounds (tracks.size() + 1 = 5).");
	a->track_swap(0, 9);
	EXPECT_EQ(errors.last(), "Index p_with_track = 9 is out of bounds (tracks.size() = 4).");
	a->track_set_interpolation_type(0, Animation::InterpolationType(3));
	EXPECT_EQ(errors.last(), "Index p_interp = 3 is out of bounds (3 = 3).");
	a->track_set_interpolation_type(0, Animation::InterpolationType(-1));
	EXPECT_EQ(a->track_get_interpolation_type(0), Animation::INTERPOLATION_LINEAR);
	EXPECT_EQ(a->track_get_type(-1), Animation::TYPE_TRANSFORM);
	EXPECT_EQ(errors.last(), "Index p_track = -1 is out of bounds (tracks.size() = 4).");
	EXPECT_FALSE(a->track_is_enabled(4));
	EXPECT_EQ(a->track_get_interpolation_type(4), Animation::INTERPOLATION_NEAREST);
	EXPECT_EQ(a->track_get_key_count(4), -1);
	EXPECT_EQ(a->track_find_key(4, 0), -1);
	EXPECT_EQ(log.take(), Names{});
	EXPECT_EQ(track_names(a), (Names{ "A", "B", "C", "D" }));
}

TEST(AnimationTracks, FindTrackTakesTheLowestEqualPath) {
	Ref<Animation> a = make_animation();
	EXPECT_EQ(a->find_track(NodePath("x")), -1);
	for (const char *p : { "a:b", "x:y", "x:y" }) {
		a->track_set_path(a->add_track(Animation::TYPE_VALUE), NodePath(p));
	}
	EXPECT_EQ(a->find_track(NodePath("x:y")), 1);
	EXPECT_EQ(a->find_track(NodePath("x")), -1);
}

TEST(AnimationTracks, FlagSignals) {
	Ref<Animation> a = abcd();
	SignalLog log(a.ptr(), { "changed", "tracks_changed" });
	a->track_set_imported(0, true);
	EXPECT_TRUE(a->track_is_imported(0));
	EXPECT_EQ(log.take(), Names{});
	a->track_set_enabled(0, false);
	a->track_set_interpolation_loop_wrap(0, false);
	a->track_set_interpolation_type(0, Animation::INTERPOLATION_CUBIC);
	a->set_loop(false);
	EXPECT_EQ(log.take(), (Names{ "changed", "changed", "changed", "changed" }));
	a->track_set_path(0, NodePath("Z"));
	EXPECT_EQ(log.take(), (Names{ "changed", "tracks_changed" }));
}

TEST(AnimationKeys, SortedInsertionAndMerging) {
	Ref<Animation> a = make_animation();
	a->add_track(Animation::TYPE_VALUE);
	for (float t : { 2.0f, 0.0f, 1.0f }) {
		a->track_insert_key(0, t, t * 10, 0.5f);
	}
	EXPECT_EQ(key_times(a, 0), (std::vector<float>{ 0, 1, 2 }));
	a->track_insert_key(0, 1.5f, 15);
	EXPECT_EQ(a->track_find_key(0, 1.5f, true), 2);
	EXPECT_EQ(a->track_find_key(0, 2.0f, true), 3);
	a->track_remove_key(0, 2);

	// Within the tolerance: the key at 1.0 takes the new time and value and keeps its transition.
	a->track_insert_key(0, 1.000005f, "new", 3);
	ASSERT_EQ(a->track_get_key_count(0), 3);
	EXPECT_FLOAT_EQ(a->track_get_key_time(0, 1), 1.000005f);
	EXPECT_EQ(a->track_get_key_value(0, 1), Variant("new"));
	EXPECT_FLOAT_EQ(a->track_get_key_transition(0, 1), 0.5f);
	a->track_insert_key(0, -1.0f, 0);
	EXPECT_FLOAT_EQ(a->track_get_key_time(0, 0), -1.0f);

	// The tolerance grows with the time: 0.01 s at 1000 s.
	Ref<Animation> b = make_animation();
	b->add_track(Animation::TYPE_VALUE);
	b->track_insert_key(0, 1000.0f, 1);
	b->track_insert_key(0, 1000.005f, 2);
	EXPECT_EQ(b->track_get_key_count(0), 1);
	b->track_insert_key(0, 1000.02f, 3);
	EXPECT_EQ(b->track_get_key_count(0), 2);
}

TEST(AnimationKeys, FindKey) {
	Ref<Animation> a = make_animation();
	a->add_track(Animation::TYPE_VALUE);
	a->add_track(Animation::TYPE_METHOD);
	for (float t : { 0.0f, 1.0f, 2.0f }) {
		a->track_insert_key(0, t, t);
	}
	const struct {
		float time;
		bool exact;
		int key;
	} cases[] = { { 1.5f, false, 1 }, { 2.5f, false, 2 }, { -0.5f, false, -1 }, { 1.000005f, false, 1 }, { 1.0f, true, 1 }, { 1.000005f, true, -1 } };
	for (const auto &c : cases) {
		EXPECT_EQ(a->track_find_key(0, c.time, c.exact), c.key) << c.time << " " << c.exact;
	}
	EXPECT_EQ(a->track_find_key(1, 0.0f), -1);
}

TEST(AnimationKeys, RemoveAtPositionNeedsAnExactTime) {
	Ref<Animation> a = make_animation();
	a->add_track(Animation::TYPE_VALUE);
	for (float t : { 0.0f, 1.0f, 2.0f }) {
		a->track_insert_key(0, t, t);
	}
	ErrorCapture errors;
	SignalLog log(a.ptr(), { "changed" });
	a->track_remove_key_at_position(0, 1.000005f);
	EXPECT_EQ(errors.last(), "Condition \"idx < 0\" is true.");
	EXPECT_EQ(a->track_get_key_count(0), 3);
	a->track_remove_key_at_position(0, 1.0f);
	EXPECT_EQ(key_times(a, 0), (std::vector<float>{ 0, 2 }));
	EXPECT_EQ(log.take(), Names{ "changed" });
	a->track_remove_key(0, 5);
	EXPECT_EQ(errors.last(), "Index p_idx = 5 is out of bounds (vt->values.size() = 2).");
}

TEST(AnimationKeys, SetKeyTimeMovesAndMayMerge) {
	Ref<Animation> a = make_animation();
	a->add_track(Animation::TYPE_VALUE);
	const float times[] = { 0.0f, 1.0f, 2.0f };
	const float transitions[] = { 0.25f, 1.0f, 4.0f };
	for (int i = 0; i < 3; i++) {
		a->track_insert_key(0, times[i], i, transitions[i]);
	}
	SignalLog log(a.ptr(), { "changed" });
	a->track_set_key_time(0, 0, 1.5f);
	EXPECT_EQ(key_times(a, 0), (std::vector<float>{ 1, 1.5f, 2 }));
	EXPECT_EQ(a->track_get_key_value(0, 1), Variant(0));
	EXPECT_FLOAT_EQ(a->track_get_key_transition(0, 1), 0.25f);
	EXPECT_EQ(log.take(), Names{});
	// Onto the key at 2.0: that key takes the value and keeps its transition.
	a->track_set_key_time(0, 1, 2.0f);
	EXPECT_EQ(key_times(a, 0), (std::vector<float>{ 1, 2 }));
	EXPECT_EQ(a->track_get_key_value(0, 1), Variant(0));
	EXPECT_FLOAT_EQ(a->track_get_key_transition(0, 1), 4.0f);
}

TEST(AnimationKeys, TransitionsOnlyWhereKeysHaveThem) {
	Ref<Animation> a = make_animation();
	for (int type = 0; type <= Animation::TYPE_ANIMATION; type++) {
		a->add_track(Animation::TrackType(type));
	}
	a->transform_track_insert_key(1, 0, Vector3());
	ErrorCapture errors;
	SignalLog log(a.ptr(), { "changed" });
	for (int track : { Animation::TYPE_BEZIER, Animation::TYPE_AUDIO, Animation::TYPE_ANIMATION }) {
		EXPECT_FLOAT_EQ(a->track_get_key_transition(track, 7), 1.0f);
		a->track_set_key_transition(track, 7, 3.0f);
	}
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(log.take(), (Names{ "changed", "changed", "changed" }));
	a->track_set_key_transition(1, 0, 2.0f);
	EXPECT_FLOAT_EQ(a->track_get_key_transition(1, 0), 2.0f);
	EXPECT_FLOAT_EQ(a->track_get_key_transition(1, 3), -1.0f);
	EXPECT_EQ(errors.last(), "Index p_key_idx = 3 is out of bounds (tt->transforms.size() = 1).");
}

} // namespace QV_TEST_UNIT
