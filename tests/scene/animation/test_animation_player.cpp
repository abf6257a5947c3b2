// AnimationPlayer transport and order: positions and end handling per step,
// loop wrap, cross-fade weights, the queue hand-over, and the order of the
// signals and method-track calls, also when a handler stops, restarts or
// frees the player in the middle of a step; what each kind of track writes
// (value tracks by update mode, bezier, transform, audio and sub-animation
// tracks), and the library's renames and removals.

#include "scene/2d/node_2d.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/animation_player.h"
#include "scene/resources/animation.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/packed_scene.h"
#include "tests/scene/animation/animation_tree_fixture.h"
#include "tests/scene/animation/signal_recorder.h"
#include "tests/scene/resources/animation_fixture.h"

namespace QV_TEST_UNIT {

// A parent with a Node2D "Target", a LogNode "Log" and the player (manual
// processing, so only advance moves it).
class AnimationPlayerTest : public SceneFixture {
protected:
	Node *parent = nullptr;
	Node2D *target = nullptr;
	LogNode *log = nullptr; // method tracks call its touch(int)
	AnimationPlayer *player = nullptr;
	SignalRecorder *signals = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		SignalRecorder::register_once();
		parent = memnew(Node);
		root()->add_child(parent);
		target = memnew(Node2D);
		target->set_name("Target");
		parent->add_child(target);
		log = add(parent, "Log");
		log->log_process = false;
		player = memnew(AnimationPlayer);
		player->set_animation_process_mode(AnimationPlayer::ANIMATION_PROCESS_MANUAL);
		parent->add_child(player);
		signals = memnew(SignalRecorder);
		signals->listen(player, "animation_started", 1);
		signals->listen(player, "animation_finished", 1);
		signals->listen(player, "animation_changed", 2);
		scene_log().clear();
	}
	void TearDown() override {
		memdelete(signals);
		SceneFixture::TearDown();
	}

	// A value track writing position:x of the target, its keys evenly spread from 0.
	Ref<Animation> anim(std::initializer_list<float> p_values, float p_length = 1, bool p_loop = false) {
		Ref<Animation> a;
		a.instance();
		a->set_length(p_length);
		a->set_loop(p_loop);
		const int t = a->add_track(Animation::TYPE_VALUE);
		a->track_set_path(t, NodePath("Target:position:x"));
		int i = 0;
		const int n = p_values.size();
		for (float v : p_values) {
			a->track_insert_key(t, n > 1 ? p_length * i / (n - 1) : 0, v);
			i++;
		}
		return a;
	}
	// A method track calling Log's touch(arg) at each time.
	void add_method_keys(const Ref<Animation> &p_anim, std::initializer_list<std::pair<float, int>> p_calls) {
		const int t = p_anim->add_track(Animation::TYPE_METHOD);
		p_anim->track_set_path(t, NodePath("Log"));
		for (const auto &c : p_calls) {
			Dictionary d;
			d["method"] = "touch";
			Array args;
			args.push_back(c.second);
			d["args"] = args;
			p_anim->track_insert_key(t, c.first, d);
		}
	}
	float x() const { return target->get_position().x; }
	std::vector<std::string> take_log() {
		std::vector<std::string> out = scene_log();
		scene_log().clear();
		return out;
	}
};

using Log = std::vector<std::string>;

TEST_F(AnimationPlayerTest, NonLoopingRunsToItsEndAndFinishesOnce) {
	player->add_animation("a", anim({ 0, 10 }));
	player->play("a");
	EXPECT_EQ(take_log(), Log({ "animation_started(a)" }));
	const float expected[] = { 0.4f, 0.8f, 1.0f };
	for (float pos : expected) {
		player->advance(0.4f);
		EXPECT_FLOAT_EQ(player->get_current_animation_position(), pos);
		EXPECT_FLOAT_EQ(x(), pos * 10);
	}
	EXPECT_EQ(take_log(), Log({ "animation_finished(a)" }));
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(player->get_current_animation(), "");
	EXPECT_EQ(player->get_assigned_animation(), "a");
	// Resting at its end a further step says nothing.
	player->advance(0.4f);
	EXPECT_TRUE(take_log().empty());
	// Played again from its end it restarts; backwards from 0 it starts at the end.
	player->play("a");
	EXPECT_FLOAT_EQ(player->get_current_animation_position(), 0);
	player->stop(false);
	player->play_backwards("a");
	EXPECT_FLOAT_EQ(player->get_current_animation_position(), 1);
}

TEST_F(AnimationPlayerTest, LoopWrapAndBackwardsEnd) {
	struct Case {
		float from, step, expected;
	};
	const Case cases[] = { { 0.75f, 0.25f, 1.0f }, { 0.75f, 0.5f, 0.25f }, { 0.25f, -0.5f, 0.75f } };
	player->add_animation("loop", anim({ 0, 4 }, 1, true));
	for (const Case &c : cases) {
		player->play("loop");
		player->seek(c.from);
		player->set_speed_scale(c.step < 0 ? -1 : 1);
		player->advance(std::abs(c.step));
		EXPECT_FLOAT_EQ(player->get_current_animation_position(), c.expected) << c.from << " + " << c.step;
		EXPECT_TRUE(player->is_playing());
	}
	player->set_speed_scale(1);
	// Backwards play finishes only when it moved onto 0.
	player->add_animation("once", anim({ 0, 4 }));
	player->play_backwards("once");
	take_log();
	player->advance(0.6f);
	player->advance(0.6f);
	EXPECT_FLOAT_EQ(player->get_current_animation_position(), 0);
	EXPECT_EQ(take_log(), Log({ "animation_finished(once)" }));
	player->play_backwards("once");
	player->seek(0);
	take_log();
	player->advance(0.1f);
	EXPECT_TRUE(take_log().empty());
}

TEST_F(AnimationPlayerTest, CrossFadeWeightsFallLinearly) {
	player->add_animation("a", anim({ 0 }));
	player->add_animation("b", anim({ 8 }));
	player->play("a");
	player->advance(0.1f);
	player->play("b", 0.5f);
	// The fading a is weighted 1, 0.5 and 0, then dropped.
	const float expected[] = { 0, 4, 8, 8 };
	for (float v : expected) {
		player->advance(0.25f);
		EXPECT_FLOAT_EQ(x(), v);
	}
	// A blend time of 0 never fades, even with a default; no table entry uses the default.
	player->set_default_blend_time(0.5f);
	player->play("a", 0);
	player->advance(0.25f);
	EXPECT_FLOAT_EQ(x(), 0);
	player->set_blend_time("a", "b", 1.0f);
	player->play("b");
	player->advance(0.25f);
	EXPECT_FLOAT_EQ(x(), 0); // weight 1 for a at the first step
	player->advance(0.25f);
	EXPECT_FLOAT_EQ(x(), 2); // 1 s table entry, not the default: 0.75 of the way back
}

TEST_F(AnimationPlayerTest, AnOlderFadeRunsOnWhenANewerOneEnds) {
	player->add_animation("a", anim({ 0 }));
	player->add_animation("b", anim({ 8 }));
	player->add_animation("c", anim({ 16 }));
	player->play("a");
	player->advance(0.1f);
	player->play("b", 1.0f);
	player->play("c", 0.25f);
	// b is gone after the second step; a keeps falling by a quarter per step.
	const float expected[] = { 0, 4, 8, 12, 16 };
	for (float v : expected) {
		player->advance(0.25f);
		EXPECT_FLOAT_EQ(x(), v);
	}
}

TEST_F(AnimationPlayerTest, QueueHandsOverAtTheEndInOrder) {
	player->add_animation("a", anim({ 0, 10 }));
	player->add_animation("b", anim({ 20, 30 }));
	player->play("a");
	player->queue("b");
	EXPECT_EQ(player->get_queue().size(), 1);
	take_log();
	player->advance(0.6f);
	player->advance(0.6f);
	// b starts (at 0, its first step comes with the next frame), then the change is told.
	EXPECT_EQ(take_log(), Log({ "animation_started(b)", "animation_changed(a,b)" }));
	EXPECT_EQ(player->get_current_animation(), "b");
	EXPECT_FLOAT_EQ(player->get_current_animation_position(), 0);
	EXPECT_FLOAT_EQ(x(), 10);
	EXPECT_EQ(player->get_queue().size(), 0);
	player->advance(0.5f);
	EXPECT_FLOAT_EQ(x(), 25);
	// A next link queues itself when its animation plays.
	player->animation_set_next("a", "b");
	player->play("a");
	EXPECT_EQ(player->get_queue().size(), 1);
}

TEST_F(AnimationPlayerTest, MethodTracksCallInKeyOrderBeforeTheEnd) {
	Ref<Animation> a = anim({ 0, 1 });
	add_method_keys(a, { { 0.5f, 2 }, { 0.2f, 1 }, { 1.0f, 3 } });
	player->add_animation("a", a);
	player->set_method_call_mode(AnimationPlayer::ANIMATION_METHOD_CALL_IMMEDIATE);
	player->play("a");
	take_log();
	player->advance(0.3f);
	EXPECT_EQ(take_log(), Log({ "Log:touch 1" }));
	player->advance(0.9f);
	EXPECT_EQ(take_log(), Log({ "Log:touch 2", "Log:touch 3", "animation_finished(a)" }));

	// Deferred calls wait for the message queue, after the step's own signals.
	player->set_method_call_mode(AnimationPlayer::ANIMATION_METHOD_CALL_DEFERRED);
	player->play("a");
	take_log();
	player->advance(1.0f);
	EXPECT_EQ(take_log(), Log({ "animation_finished(a)" }));
	queue->flush();
	EXPECT_EQ(take_log(), Log({ "Log:touch 1", "Log:touch 2", "Log:touch 3" }));

	// Keys of a fading animation are neither called nor checked; the current one reports a key of six arguments.
	Ref<Animation> six = anim({ 0, 1 });
	add_method_keys(six, { { 0.5f, 9 } });
	Dictionary key;
	key["method"] = "touch";
	Array args;
	for (int i = 0; i < 6; i++) {
		args.push_back(i);
	}
	key["args"] = args;
	six->track_insert_key(six->get_track_count() - 1, 0.3f, key);
	player->add_animation("six", six);
	player->add_animation("plain", anim({ 0, 1 }));
	player->set_method_call_mode(AnimationPlayer::ANIMATION_METHOD_CALL_IMMEDIATE);
	player->play("six");
	player->advance(0.1f);
	player->play("plain", 1.0f);
	take_log();
	errors.clear();
	player->advance(0.5f);
	EXPECT_EQ(take_log(), Log());
	EXPECT_EQ(errors.count(), 0u);
	player->stop();
	player->play("six");
	take_log();
	player->advance(0.6f);
	EXPECT_EQ(take_log(), Log({ "Log:touch 9" }));
	EXPECT_EQ(errors.last(), "Condition \"s > 5\" is true. Continuing.");
	EXPECT_TRUE(errors.has_from("_animation_process_animation", "Condition \"s > 5\" is true. Continuing."));
}

TEST_F(AnimationPlayerTest, HandlersThatStopRestartOrFreeThePlayer) {
	player->add_animation("a", anim({ 0, 10 }));
	player->add_animation("b", anim({ 20, 30 }));

	// Restarted from its finished handler: plays on from 0.
	signals->hook = [&](const std::string &p_entry) {
		if (p_entry == "animation_finished(a)") {
			player->play("a");
		}
	};
	player->play("a");
	player->advance(2);
	EXPECT_EQ(take_log(), Log({ "animation_started(a)", "animation_finished(a)", "animation_started(a)" }));
	EXPECT_TRUE(player->is_playing());
	player->advance(0.5f);
	EXPECT_FLOAT_EQ(x(), 5);

	// Stopped by the new animation's start during the hand-over: the change is still told, nothing plays on.
	signals->hook = [&](const std::string &p_entry) {
		if (p_entry == "animation_started(b)") {
			player->stop();
		}
	};
	player->queue("b");
	player->advance(1);
	EXPECT_EQ(take_log(), Log({ "animation_started(b)", "animation_changed(a,b)" }));
	EXPECT_FALSE(player->is_playing());
	player->advance(1);
	EXPECT_TRUE(take_log().empty());

	// Stopped by a method key in the middle of a step: the step ends cleanly.
	Ref<Animation> calls = anim({ 0, 10 });
	add_method_keys(calls, { { 0.2f, 1 }, { 0.4f, 2 } });
	player->add_animation("calls", calls);
	player->set_method_call_mode(AnimationPlayer::ANIMATION_METHOD_CALL_IMMEDIATE);
	log->on_touch = [&](LogNode *, int p_value) {
		if (p_value == 1) {
			player->stop();
		}
	};
	signals->hook = nullptr;
	player->play("calls");
	player->advance(2);
	Log got = take_log();
	ASSERT_GE(got.size(), 2u);
	EXPECT_EQ(got[0], "animation_started(calls)");
	EXPECT_EQ(got[1], "Log:touch 1");
	EXPECT_FALSE(player->is_playing());

	// Freed by its finished handler: the free waits for the step to end.
	log->on_touch = nullptr;
	ObjectID id = player->get_instance_id();
	signals->hook = [&](const std::string &p_entry) {
		if (p_entry == "animation_finished(a)") {
			memdelete(player);
		}
	};
	player->play("a");
	player->advance(2);
	EXPECT_EQ(take_log(), Log({ "animation_started(a)", "animation_finished(a)" }));
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(parent->get_child_count(), 2);
}

TEST_F(AnimationPlayerTest, AnAnimationTrackOnItsOwnPlayerDoesNotRecurse) {
	player->set_name("Player");
	Ref<Animation> a = anim({ 0, 10 });
	const int t = a->add_track(Animation::TYPE_ANIMATION);
	a->track_set_path(t, NodePath("Player"));
	a->animation_track_insert_key(t, 0.1f, "a");
	player->add_animation("a", a);
	player->play("a");
	player->advance(0.5f);
	player->advance(0.5f);
	EXPECT_FLOAT_EQ(x(), 10);
	EXPECT_FALSE(player->is_playing());
}

// "a" writes x = 0 and "b" x = 100 (length 1); their animation tracks drive
// the player that plays them.
TEST_F(AnimationPlayerTest, AnAnimationTrackOnItsOwnPlayerChainsItsAnimations) {
	player->set_name("Player");
	using Keys = std::vector<std::pair<float, const char *>>;
	struct Case {
		const char *what;
		Keys a_keys, b_keys;
		bool loop;
		float blend; // "a" to "b"
		float seek_to; // after play: -1 for none
		std::vector<float> steps;
		bool playing;
		const char *assigned;
		float pos; // -1: not looked at (stopped, no position)
		float x;
	};
	const Case cases[] = {
		{ "a passed key", { { 0.5f, "b" } }, {}, false, 0, -1, { 0.6f, 0.3f }, true, "b", 0.3f, 100 },
		{ "a key at 0, first step of no length", { { 0, "b" } }, {}, false, 0, -1, { 0, 0.3f }, true, "b", 0.3f, 100 },
		// Seeked while playing: "b" lands at the time since the key.
		{ "a seek past the key", { { 0.5f, "b" } }, {}, false, 0, 0.7f, { 0.1f, 0.1f }, true, "b", 0.4f, 100 },
		// Chaining to itself restarts nothing: the loop runs on.
		{ "a looping animation naming itself", { { 0.5f, "a" } }, {}, true, 0, -1, { 0.7f, 0.7f, 0.7f, 0.7f, 0.7f }, true, "a", 0.5f, 0 },
		// The fade the play sets up survives: 0.75 s of the 1 s fade are left.
		{ "a cross-fade", { { 0.2f, "b" } }, {}, false, 1, -1, { 0.25f, 0.25f }, true, "b", 0.25f, 25 },
		// The chained animation's "[stop]" stops the player its track started.
		{ "a \"[stop]\" key after the chain", { { 0.5f, "b" } }, { { 0.5f, "[stop]" } }, false, 0, -1, { 0.6f, 0.6f }, false, "b", -1, 100 },
	};
	auto chain = [&](float p_x, const Keys &p_keys, bool p_loop) {
		Ref<Animation> an = anim({ p_x, p_x }, 1, p_loop);
		const int t = an->add_track(Animation::TYPE_ANIMATION);
		an->track_set_path(t, NodePath("Player"));
		for (const auto &k : p_keys) {
			an->animation_track_insert_key(t, k.first, k.second);
		}
		return an;
	};
	for (const Case &c : cases) {
		player->stop();
		player->add_animation("a", chain(0, c.a_keys, c.loop));
		player->add_animation("b", chain(100, c.b_keys, c.loop));
		player->set_blend_time("a", "b", c.blend);
		player->play("a");
		if (c.seek_to >= 0) {
			player->seek(c.seek_to);
		}
		for (float step : c.steps) {
			player->advance(step);
		}
		EXPECT_EQ(player->is_playing(), c.playing) << c.what;
		EXPECT_EQ(player->get_assigned_animation(), c.assigned) << c.what;
		if (c.pos >= 0) {
			EXPECT_FLOAT_EQ(player->get_current_animation_position(), c.pos) << c.what;
		}
		EXPECT_FLOAT_EQ(x(), c.x) << c.what;
	}

	// Not playing, a seek with update shows a pose in a step of the player's
	// own: a key at 0 naming the same animation does not seek it again.
	player->stop();
	player->add_animation("a", chain(0, { { 0, "a" } }, false));
	player->set_assigned_animation("a");
	player->seek(0.5f, true);
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(player->get_assigned_animation(), "a");
	EXPECT_FLOAT_EQ(player->get_current_animation_position(), 0.5f);
}

TEST_F(AnimationPlayerTest, StoredLibraryListsInLoadingOrderAndPacks) {
	player->add_animation("walk", anim({ 0, 1 }));
	player->add_animation("Idle", anim({ 2 }));
	player->animation_set_next("walk", "Idle");
	player->set_blend_time("walk", "Idle", 0.25f);
	player->set_autoplay("walk");
	for (Node *n : { (Node *)target, (Node *)log, (Node *)player }) {
		n->set_owner(parent);
	}

	List<PropertyInfo> props;
	player->get_property_list(&props);
	std::vector<std::string> dynamic;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const std::string name = String(E->get().name).utf8().get_data();
		if (name.rfind("anims/", 0) == 0 || name.rfind("next/", 0) == 0 || name == "blend_times") {
			dynamic.push_back(name + " " + std::to_string(E->get().usage));
		}
		if (name == "current_animation") {
			EXPECT_EQ(E->get().hint_string, "[stop],Idle,walk");
		}
	}
	// Entries before the names that refer to them.
	EXPECT_EQ(dynamic, std::vector<std::string>({ "anims/Idle 3145733", "anims/walk 3145733", "next/walk 1048581", "blend_times 1048581" }));
	EXPECT_EQ(text_of(player->get("blend_times")), text_of(Variant(array_of({ "walk", "Idle", 0.25f }))));
	EXPECT_EQ(player->get("next/walk"), Variant("Idle"));
	{
		ErrorCapture errors(true);
		player->set("blend_times", array_of({ "walk", "Idle" }));
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_FLOAT_EQ(player->get_blend_time("walk", "Idle"), 0.25f);
	}

	// A packed copy has the library, the chain and the blend time, and autoplays.
	Ref<PackedScene> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(parent), OK);
	Node *copy = packed->instance();
	ASSERT_TRUE(copy);
	AnimationPlayer *p2 = Object::cast_to<AnimationPlayer>(copy->get_node(NodePath(player->get_name())));
	ASSERT_TRUE(p2);
	EXPECT_TRUE(p2->has_animation("walk"));
	EXPECT_TRUE(p2->has_animation("Idle"));
	EXPECT_EQ(String(p2->animation_get_next("walk")), "Idle");
	EXPECT_FLOAT_EQ(p2->get_blend_time("walk", "Idle"), 0.25f);
	root()->add_child(copy);
	EXPECT_TRUE(p2->is_playing());
	EXPECT_EQ(p2->get_current_animation(), "walk");
	memdelete(copy);
}

TEST_F(AnimationPlayerTest, ValueTracksByUpdateMode) {
	// Keys 1 at 0 and 5 at 0.5 in a length of 1; the property starts at 0.
	struct Case {
		Animation::UpdateMode mode;
		float seek_to; // a seek with update first: -1 for none
		float after_seek;
		float steps[2]; // then play from 0 in these steps
		float after_steps[2];
	};
	const Case cases[] = {
		// Continuous follows the keys at every time.
		{ Animation::UPDATE_CONTINUOUS, 0.25f, 3, { 0.3f, 0.3f }, { 3.4f, 5 } },
		// Discrete takes the key's value on a seek, and only passed keys in play.
		{ Animation::UPDATE_DISCRETE, 0.25f, 1, { 0.3f, 0.3f }, { 1, 5 } },
		// Trigger does nothing on a seek; passed keys write at once.
		{ Animation::UPDATE_TRIGGER, 0.25f, 0, { 0.3f, 0.3f }, { 1, 5 } },
	};
	for (const Case &c : cases) {
		target->set_position(Vector2());
		Ref<Animation> a = anim({});
		a->track_insert_key(0, 0, 1.0);
		a->track_insert_key(0, 0.5f, 5.0);
		a->value_track_set_update_mode(0, c.mode);
		player->add_animation("a", a);
		player->stop();
		player->set_assigned_animation("a");
		player->seek(c.seek_to, true);
		EXPECT_FLOAT_EQ(x(), c.after_seek) << c.mode;
		player->play("a");
		player->seek(0);
		for (int i = 0; i < 2; i++) {
			player->advance(c.steps[i]);
			EXPECT_FLOAT_EQ(x(), c.after_steps[i]) << c.mode << " step " << i;
		}
	}

	// Capture blends from the value at the start to the first key (at 1 s: linear).
	target->set_position(Vector2(5, 0));
	Ref<Animation> capture = anim({}, 2);
	capture->track_insert_key(0, 1, 15.0);
	capture->track_insert_key(0, 2, 25.0);
	capture->value_track_set_update_mode(0, Animation::UPDATE_CAPTURE);
	player->add_animation("capture", capture);
	player->play("capture");
	player->advance(0.5f);
	EXPECT_FLOAT_EQ(x(), 10);
	player->advance(1);
	EXPECT_FLOAT_EQ(x(), 20);

	// A bezier track writes its curve's value; straight handles make a line.
	Ref<Animation> bezier;
	bezier.instance();
	const int t = bezier->add_track(Animation::TYPE_BEZIER);
	bezier->track_set_path(t, NodePath("Target:position:y"));
	bezier->bezier_track_insert_key(t, 0, 0, Vector2(), Vector2());
	bezier->bezier_track_insert_key(t, 1, 8, Vector2(), Vector2());
	player->add_animation("bezier", bezier);
	player->play("bezier");
	player->advance(0.5f);
	EXPECT_NEAR(target->get_position().y, 4, 0.02f);
}

TEST_F(AnimationPlayerTest, TransformAudioAndSubAnimationTargets) {
	RecordingTargetBase::register_once();
	Skeleton *rig = memnew(Skeleton);
	rig->set_name("Rig");
	rig->add_bone("hip");
	parent->add_child(rig);
	RecordingTarget *speaker = memnew(RecordingTarget);
	speaker->set_name("Speaker");
	parent->add_child(speaker);
	AnimationPlayer *sub = memnew(AnimationPlayer);
	sub->set_name("Sub");
	sub->set_animation_process_mode(AnimationPlayer::ANIMATION_PROCESS_MANUAL);
	parent->add_child(sub);
	sub->add_animation("spin", anim({ 0, 1 }));

	Ref<Animation> a;
	a.instance();
	a->set_length(4);
	// The node itself and its bone "hip": two records, one of each kind.
	const int node_track = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(node_track, NodePath("Rig"));
	a->transform_track_insert_key(node_track, 0, Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1));
	a->transform_track_insert_key(node_track, 1, Vector3(4, 0, 0), Quat(), Vector3(1, 1, 1));
	const int bone_track = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(bone_track, NodePath("Rig:hip"));
	a->transform_track_insert_key(bone_track, 0, Vector3(0, 2, 0), Quat(), Vector3(1, 1, 1));
	// A 2 s sound whose last 0.5 s are cut.
	Ref<AudioStreamSample> sound;
	sound.instance();
	sound->set_mix_rate(100);
	PoolVector<uint8_t> frames;
	frames.resize(200);
	sound->set_data(frames);
	const int audio_track = a->add_track(Animation::TYPE_AUDIO);
	a->track_set_path(audio_track, NodePath("Speaker"));
	a->audio_track_insert_key(audio_track, 0, sound, 0, 0.5f);
	// The sub-player's animation from 0.1 s.
	const int sub_track = a->add_track(Animation::TYPE_ANIMATION);
	a->track_set_path(sub_track, NodePath("Sub"));
	a->animation_track_insert_key(sub_track, 0.1f, "spin");
	player->add_animation("a", a);

	// A seek shows the sub-animation's pose without playing it, clamped to its length.
	player->set_assigned_animation("a");
	player->seek(0.5f, true);
	EXPECT_EQ(sub->get_assigned_animation(), "spin");
	EXPECT_FLOAT_EQ(sub->get_current_animation_position(), 0.4f);
	EXPECT_FALSE(sub->is_playing());
	player->seek(3.1f, true);
	EXPECT_FLOAT_EQ(sub->get_current_animation_position(), 1);
	EXPECT_FLOAT_EQ(rig->get_transform().origin.x, 4);
	EXPECT_FLOAT_EQ(rig->get_bone_pose(0).origin.y, 2);

	// Played from the start, the keys passed in each step act.
	player->stop();
	take_log();
	// Every step writes the bone again.
	auto step = [&](float p_time) {
		rig->set_bone_pose(0, Transform());
		player->advance(p_time);
		EXPECT_FLOAT_EQ(rig->get_bone_pose(0).origin.y, 2);
	};
	player->play("a");
	step(0.5f);
	EXPECT_FLOAT_EQ(rig->get_transform().origin.x, 2);
	EXPECT_TRUE(sub->is_playing());
	EXPECT_EQ(take_log(), Log({ "animation_started(a)", "Speaker.set_stream", "Speaker.play(0)" }));
	// The sound is stopped in the first step more than 1.5 s after the step
	// that started it (at 0.5).
	step(1.4f);
	EXPECT_EQ(take_log(), Log({}));
	step(0.2f);
	EXPECT_EQ(take_log(), Log({ "Speaker.stop" }));
	// Stopping stops the sub-animation it started.
	player->stop();
	EXPECT_FALSE(sub->is_playing());

	// Freeing a target clears every record; the next step resolves again without it.
	memdelete(speaker);
	player->play("a");
	player->advance(0.5f);
	EXPECT_FLOAT_EQ(rig->get_transform().origin.x, 2);
}

TEST_F(AnimationPlayerTest, LibraryRenamesRemovalsAndTables) {
	player->add_animation("walk", anim({ 0 }));
	player->add_animation("Idle", anim({ 1 }));
	player->add_animation("run", anim({ 2 }));
	player->set_blend_time("walk", "run", 0.5f);
	player->set_blend_time("run", "walk", 0.25f);
	player->set_blend_time("walk", "walk", 0.125f);
	player->animation_set_next("Idle", "walk");
	player->set_autoplay("walk");
	List<StringName> names;
	player->get_animation_list(&names);
	std::vector<std::string> listed;
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		listed.push_back(String(E->get()).utf8().get_data());
	}
	EXPECT_EQ(listed, std::vector<std::string>({ "Idle", "run", "walk" }));

	// A rename moves every blend time naming it and the autoplay, not the next links.
	player->rename_animation("walk", "stroll");
	EXPECT_FLOAT_EQ(player->get_blend_time("stroll", "run"), 0.5f);
	EXPECT_FLOAT_EQ(player->get_blend_time("run", "stroll"), 0.25f);
	EXPECT_FLOAT_EQ(player->get_blend_time("stroll", "stroll"), 0.125f);
	EXPECT_FLOAT_EQ(player->get_blend_time("walk", "run"), 0);
	EXPECT_EQ(player->get_autoplay(), "stroll");
	EXPECT_EQ(String(player->animation_get_next("Idle")), "walk");
	{
		ErrorCapture errors;
		player->rename_animation("run", "a/b");
		player->rename_animation("run", "Idle");
		player->set_blend_time("run", "Idle", -0.5f);
		EXPECT_EQ(errors.count(), 3u);
		EXPECT_TRUE(player->has_animation("run"));
		EXPECT_EQ(player->add_animation("x", Ref<Animation>()), ERR_INVALID_PARAMETER);
	}
	// A removal keeps the blend times that name it.
	player->remove_animation("run");
	EXPECT_FALSE(player->has_animation("run"));
	EXPECT_FLOAT_EQ(player->get_blend_time("stroll", "run"), 0.5f);
	// A stored animation's track edits clear the records and say so.
	signals->listen(player, "caches_cleared", 0);
	take_log();
	player->get_animation("Idle")->add_track(Animation::TYPE_VALUE);
	EXPECT_EQ(take_log(), Log({ "caches_cleared()" }));
	List<String> options;
	player->get_argument_options("play", 0, &options);
	EXPECT_EQ(options.size(), 2);
	EXPECT_EQ(options.front()->get(), "\"Idle\"");

	// What the registry holds of the class itself.
	List<MethodInfo> methods;
	ClassDB::get_method_list("AnimationPlayer", &methods, true);
	List<PropertyInfo> properties;
	ClassDB::get_property_list("AnimationPlayer", &properties, true);
	int registered = 0;
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		registered += (E->get().usage & (PROPERTY_USAGE_CATEGORY | PROPERTY_USAGE_GROUP)) ? 0 : 1;
	}
	List<MethodInfo> signal_list;
	ClassDB::get_signal_list("AnimationPlayer", &signal_list, true);
	List<String> constants;
	ClassDB::get_integer_constant_list("AnimationPlayer", &constants, true);
	EXPECT_EQ(methods.size(), 44);
	EXPECT_EQ(registered, 11);
	EXPECT_EQ(signal_list.size(), 4);
	EXPECT_EQ(constants.size(), 5);
	EXPECT_EQ(int(player->get("playback_process_mode")), AnimationPlayer::ANIMATION_PROCESS_MANUAL);
}

} // namespace QV_TEST_UNIT
