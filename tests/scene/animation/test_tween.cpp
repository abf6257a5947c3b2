// Tween processing: the order of its signals per step, values of each type
// along the way, zero durations, repeats, commands and removals made from
// inside a handler, and records whose object was freed.

#include "core/object/class_db.h"
#include "scene/2d/node_2d.h"
#include "scene/animation/tween.h"
#include "tests/scene/animation/signal_recorder.h"

#include <cmath>

namespace QV_TEST_UNIT {

// A tween and a Node2D "Target" under the root; the tween's four signals
// go to the log.
class TweenTest : public SceneFixture {
protected:
	Node2D *target = nullptr;
	Tween *tween = nullptr;
	SignalRecorder *signals = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		SignalRecorder::register_once();
		target = memnew(Node2D);
		target->set_name("Target");
		root()->add_child(target);
		tween = memnew(Tween);
		root()->add_child(tween);
		signals = memnew(SignalRecorder);
		signals->listen(tween, "tween_started", 2);
		signals->listen(tween, "tween_step", 4);
		signals->listen(tween, "tween_completed", 2);
		signals->listen(tween, "tween_all_completed", 0);
		frame();
		scene_log().clear();
	}
	void TearDown() override {
		memdelete(signals);
		SceneFixture::TearDown();
	}
	bool move_x(Object *p_object, float p_from, float p_to, float p_duration, float p_delay = 0) {
		return tween->interpolate_property(p_object, NodePath("position:x"), p_from, p_to, p_duration, Tween::TRANS_LINEAR, Tween::EASE_IN, p_delay);
	}
	std::vector<std::string> take_log() {
		std::vector<std::string> out = scene_log_with("tween_");
		scene_log().clear();
		return out;
	}
};

using Log = std::vector<std::string>;

TEST_F(TweenTest, SignalsInStepOrderThenAllCompletedOneStepLater) {
	ASSERT_TRUE(move_x(target, 0, 10, 1));
	ASSERT_TRUE(tween->start());
	frame(0.25f);
	EXPECT_EQ(take_log(), Log({ "tween_started(Target,:position:x)", "tween_step(Target,:position:x,0.25,2.5)" }));
	frame(0.5f);
	EXPECT_EQ(take_log(), Log({ "tween_step(Target,:position:x,0.75,7.5)" }));
	EXPECT_FLOAT_EQ(tween->tell(), 0.75f);
	frame(0.5f);
	EXPECT_EQ(take_log(), Log({ "tween_step(Target,:position:x,1,10)", "tween_completed(Target,:position:x)" }));
	EXPECT_FLOAT_EQ(target->get_position().x, 10);
	EXPECT_TRUE(tween->is_active());
	frame(0.25f);
	EXPECT_EQ(take_log(), Log({ "tween_all_completed()" }));
	EXPECT_FALSE(tween->is_active());
	EXPECT_FLOAT_EQ(tween->get_runtime(), 0);
}

TEST_F(TweenTest, DelaySpeedAndRepeat) {
	ASSERT_TRUE(move_x(target, 0, 10, 1, 0.5f));
	tween->start();
	frame(0.25f);
	EXPECT_TRUE(take_log().empty()); // still waiting
	EXPECT_FLOAT_EQ(tween->get_runtime(), 1.5f);
	tween->set_speed_scale(2);
	EXPECT_FLOAT_EQ(tween->get_runtime(), 0.75f);
	frame(0.25f); // elapsed 0.75
	EXPECT_EQ(take_log(), Log({ "tween_started(Target,:position:x)", "tween_step(Target,:position:x,0.75,2.5)" }));
	tween->set_speed_scale(0);
	EXPECT_TRUE(std::isinf(tween->get_runtime()));
	frame(0.25f);
	EXPECT_TRUE(take_log().empty());
	tween->set_speed_scale(1);

	// With repeat the record restarts after finishing and the tween never completes.
	tween->set_repeat(true);
	for (int i = 0; i < 8; i++) {
		frame(0.5f);
	}
	Log got = take_log();
	// Completes at elapsed 1.75 and 2.0; each following step restarts it from 0.
	EXPECT_EQ(std::count(got.begin(), got.end(), "tween_completed(Target,:position:x)"), 2);
	EXPECT_EQ(std::count(got.begin(), got.end(), "tween_all_completed()"), 0);
	EXPECT_TRUE(tween->is_active());
}

TEST_F(TweenTest, ValuesOfEachTypeAlongTheWay) {
	struct Case {
		const char *property;
		Variant from, to;
		Variant at_quarter; // linear, a quarter of the way
	};
	const Case cases[] = {
		{ "visible", false, true, false },
		{ "z_index", 0, 10, 2 }, // truncated toward zero
		{ "position", Vector2(0, 8), Vector2(4, 0), Vector2(1, 6) },
		{ "modulate", Color(0, 0, 0, 1), Color(1, 0.5, 0, 0), Color(0.25, 0.125, 0, 0.75) },
		{ "rotation", 0.0f, 2.0f, 0.5f },
	};
	for (const Case &c : cases) {
		ASSERT_TRUE(tween->interpolate_property(target, NodePath(c.property), c.from, c.to, 1, Tween::TRANS_LINEAR, Tween::EASE_IN)) << c.property;
	}
	tween->seek(0.25f);
	for (const Case &c : cases) {
		EXPECT_EQ(target->get(c.property), c.at_quarter) << c.property;
	}
	tween->seek(0.5f);
	EXPECT_EQ(target->get("visible"), Variant(true));
	// Seeking past the end applies the end values without a signal; the next step completes all.
	tween->seek(5);
	for (const Case &c : cases) {
		EXPECT_EQ(target->get(c.property), c.to) << c.property;
	}
	EXPECT_TRUE(take_log().empty());
	tween->start();
	frame(0.1f);
	EXPECT_EQ(take_log(), Log({ "tween_all_completed()" }));
}

TEST_F(TweenTest, ZeroDurationWritesTheEndValueNotNaN) {
	ASSERT_TRUE(move_x(target, 3, 7, 0));
	tween->start();
	frame(0.1f);
	EXPECT_EQ(take_log(), Log({ "tween_started(Target,:position:x)", "tween_step(Target,:position:x,0,7)", "tween_completed(Target,:position:x)" }));
	EXPECT_FLOAT_EQ(target->get_position().x, 7);
}

TEST_F(TweenTest, CommandsAndRemovalsFromInsideHandlers) {
	Node2D *other = memnew(Node2D);
	other->set_name("Other");
	root()->add_child(other);
	// A record made while the records are walked waits for the next step.
	signals->hook = [&](const std::string &p_entry) {
		if (p_entry == "tween_completed(Target,:position:x)") {
			move_x(other, 0, 4, 1);
		}
	};
	move_x(target, 0, 1, 0.4f);
	tween->start();
	frame(0.5f);
	EXPECT_EQ(take_log(), Log({ "tween_started(Target,:position:x)", "tween_step(Target,:position:x,0.4,1)", "tween_completed(Target,:position:x)" }));
	frame(0.5f);
	EXPECT_EQ(take_log(), Log({ "tween_started(Other,:position:x)", "tween_step(Other,:position:x,0.5,2)" }));

	// remove_all from a step handler runs from the message queue after the
	// step; the record's own removal, queued in the same step, must not
	// take the record made after remove_all.
	signals->hook = [&](const std::string &p_entry) {
		if (p_entry == "tween_completed(Other,:position:x)") {
			tween->remove_all();
		}
	};
	frame(0.6f);
	EXPECT_EQ(take_log(), Log({ "tween_step(Other,:position:x,1,4)", "tween_completed(Other,:position:x)" }));
	signals->hook = nullptr;
	EXPECT_FALSE(tween->is_active());
	ASSERT_TRUE(move_x(target, 0, 2, 1)); // uid 1 again, the number the stale removal carries
	tween->start();
	frame(0.5f);
	EXPECT_EQ(take_log(), Log({ "tween_started(Target,:position:x)", "tween_step(Target,:position:x,0.5,1)" }));
	frame(0.6f);
	EXPECT_EQ(take_log(), Log({ "tween_step(Target,:position:x,1,2)", "tween_completed(Target,:position:x)" }));
}

TEST_F(TweenTest, AFreedObjectIsSkippedAndTheRestGoesOn) {
	Node2D *doomed = memnew(Node2D);
	doomed->set_name("Doomed");
	root()->add_child(doomed);
	move_x(doomed, 0, 10, 1);
	move_x(target, 0, 10, 1);
	tween->start();
	frame(0.25f);
	take_log();
	memdelete(doomed);
	for (int i = 0; i < 4; i++) {
		frame(0.25f);
	}
	Log got = take_log();
	EXPECT_EQ(got.back(), "tween_completed(Target,:position:x)");
	for (const std::string &e : got) {
		EXPECT_EQ(e.find("Doomed"), std::string::npos) << e;
	}
	// The dead record keeps the tween from completing until it is removed.
	frame(0.25f);
	EXPECT_TRUE(take_log().empty());
	EXPECT_TRUE(tween->is_active());
	tween->remove_all();
	EXPECT_FALSE(tween->is_active());
	EXPECT_FLOAT_EQ(tween->get_runtime(), 0);

	// The tween freed by its own completion handler ends its step cleanly.
	signals->hook = [&](const std::string &p_entry) {
		if (p_entry == "tween_completed(Target,:position:x)") {
			memdelete(tween);
		}
	};
	ObjectID id = tween->get_instance_id();
	tween->start();
	move_x(target, 0, 1, 0.25f);
	frame(0.5f);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	frame(0.5f);
}

TEST_F(TweenTest, AStaleRemovalCannotTakeARecordMadeAfterRemoveAll) {
	// The completion handler queues remove_all and then a call that makes a
	// new record: it takes uid 1 again, the uid that the finished record's
	// own removal, queued after both, still carries.
	signals->hook = [&](const std::string &p_entry) {
		if (p_entry == "tween_completed(Target,:position:x)") {
			tween->remove_all();
			signals->call_deferred("rec0", "make", Variant(), Variant(), Variant(), Variant());
		} else if (p_entry == "make()") {
			EXPECT_TRUE(tween->interpolate_property(target, NodePath("position:y"), 0, 8, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
		}
	};
	move_x(target, 0, 1, 0.25f);
	tween->start();
	frame(0.5f);
	signals->hook = nullptr;
	EXPECT_EQ(take_log(), Log({ "tween_started(Target,:position:x)", "tween_step(Target,:position:x,0.25,1)", "tween_completed(Target,:position:x)" }));
	queue->flush();
	tween->start();
	frame(0.5f);
	EXPECT_EQ(take_log(), Log({ "tween_started(Target,:position:y)", "tween_step(Target,:position:y,0.5,4)" }));
}

TEST_F(TweenTest, AScriptsOwnRemovalByUidIsNotTakenForAStaleOne) {
	// Between the finished record's queued removal and its run, remove_all
	// hands uids 1 and 2 out again, and a script removes uid 2 itself: that
	// removal takes its record at once, and the stale one takes none.
	signals->hook = [&](const std::string &p_entry) {
		if (p_entry == "tween_completed(Target,:position:x)") {
			signals->call_deferred("rec0", "make", Variant(), Variant(), Variant(), Variant());
		} else if (p_entry == "make()") {
			tween->remove_all();
			EXPECT_TRUE(tween->interpolate_property(target, NodePath("position:y"), 0, 8, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
			EXPECT_TRUE(tween->interpolate_property(target, NodePath("rotation"), 0, 8, 1, Tween::TRANS_LINEAR, Tween::EASE_IN));
			const Variant two = 2;
			const Variant *args[1] = { &two };
			Variant::CallError err;
			tween->call("_remove_by_uid", args, 1, err);
		}
	};
	move_x(target, 0, 1, 0.25f);
	tween->start();
	frame(0.5f);
	signals->hook = nullptr;
	take_log();
	queue->flush();
	tween->start();
	frame(0.5f);
	EXPECT_EQ(take_log(), Log({ "tween_started(Target,:position:y)", "tween_step(Target,:position:y,0.5,4)" }));
}

TEST_F(TweenTest, ChangingTheProcessModeMovesARunningTween) {
	move_x(target, 0, 10, 1);
	tween->start();
	tween->set_tween_process_mode(Tween::TWEEN_PROCESS_PHYSICS);
	EXPECT_TRUE(tween->is_active());
	tree->idle(0.25f);
	EXPECT_TRUE(take_log().empty());
	tree->iteration(0.25f);
	EXPECT_EQ(take_log(), Log({ "tween_started(Target,:position:x)", "tween_step(Target,:position:x,0.25,2.5)" }));
}

TEST_F(TweenTest, StopAndResumeTheSelectedOrAllRecords) {
	Node2D *other = memnew(Node2D);
	other->set_name("Other");
	root()->add_child(other);
	move_x(target, 0, 10, 1);
	move_x(other, 0, 10, 1);
	tween->start();
	tween->stop(target, "position:x");
	frame(0.25f);
	EXPECT_EQ(take_log(), Log({ "tween_started(Other,:position:x)", "tween_step(Other,:position:x,0.25,2.5)" }));
	tween->resume(target, "position:x");
	frame(0.25f);
	EXPECT_EQ(take_log(), Log({ "tween_started(Target,:position:x)", "tween_step(Target,:position:x,0.25,2.5)", "tween_step(Other,:position:x,0.5,5)" }));
	tween->stop_all();
	EXPECT_FALSE(tween->is_active());
	frame(0.25f);
	EXPECT_TRUE(take_log().empty());
	tween->resume_all();
	frame(0.25f);
	EXPECT_EQ(take_log(), Log({ "tween_step(Target,:position:x,0.5,5)", "tween_step(Other,:position:x,0.75,7.5)" }));
}

TEST_F(TweenTest, StoredPlaybackStateAndClassTables) {
	tween->set("playback/repeat", true);
	tween->set("speed", 2.5f); // written under its old name too, never read under it
	EXPECT_TRUE(tween->is_repeat());
	EXPECT_FLOAT_EQ(tween->get_speed_scale(), 2.5f);
	EXPECT_EQ(tween->get("playback/speed"), Variant(2.5f));
	bool valid = true;
	tween->get("speed", &valid);
	EXPECT_FALSE(valid);
	tween->set("playback/active", "on");
	EXPECT_TRUE(tween->is_active());
	tween->set("playback/active", 0);
	EXPECT_FALSE(tween->is_active());

	struct Table {
		const char *cls;
		int methods, signals, constants;
	};
	const Table tables[] = { { "Tween", 29, 4, 17 }, { "AnimationPlayer", 44, 4, 5 } };
	for (const Table &t : tables) {
		List<MethodInfo> methods;
		ClassDB::get_method_list(t.cls, &methods, true);
		List<MethodInfo> signals_list;
		ClassDB::get_signal_list(t.cls, &signals_list, true);
		List<String> constants;
		ClassDB::get_integer_constant_list(t.cls, &constants, true);
		EXPECT_EQ(int(methods.size()), t.methods) << t.cls;
		EXPECT_EQ(int(signals_list.size()), t.signals) << t.cls;
		EXPECT_EQ(int(constants.size()), t.constants) << t.cls;
	}
}

} // namespace QV_TEST_UNIT
