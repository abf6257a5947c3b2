// AnimationTreePlayer's node evaluation, by the weights and times it gives
// the animation nodes. Each animation writes 1.0 into a property of its
// own, so after a pass the property holds that animation's weight.

#include "tests/scene/animation/animation_tree_player_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

class TreeEval : public TreePlayerFixture {
protected:
	// Animation nodes A, B, C, D writing 1.0 to a, b, c, d.
	void four_animations(float p_length = 10) {
		const char *names[] = { "A", "B", "C", "D" };
		const char *props[] = { "a", "b", "c", "d" };
		for (int i = 0; i < 4; i++) {
			add_anim(names[i], anim({ { props[i], 1.0 } }, p_length));
		}
		zero({ "a", "b", "c", "d" });
	}
	// A node of p_type fed by the first p_inputs of A, B, C, D, feeding the output.
	void single(ATP::NodeType p_type, int p_inputs) {
		player->add_node(p_type, "n");
		const char *names[] = { "A", "B", "C", "D" };
		for (int i = 0; i < p_inputs; i++) {
			player->connect_nodes(names[i], "n", i);
		}
		player->connect_nodes("n", "out", 0);
	}
	void expect_weights(float a, float b, float c, float d, const std::string &p_what) {
		EXPECT_NEAR(val("a"), a, 1e-6) << p_what;
		EXPECT_NEAR(val("b"), b, 1e-6) << p_what;
		EXPECT_NEAR(val("c"), c, 1e-6) << p_what;
		EXPECT_NEAR(val("d"), d, 1e-6) << p_what;
	}
};

TEST_F(TreeEval, BlendNodesSplitTheWeights) {
	const struct {
		const char *what;
		ATP::NodeType type;
		int inputs;
		std::function<void(ATP *)> set;
		float a, b, c, d;
	} cases[] = {
		{ "animation alone", ATP::NODE_TIMESCALE, 1, [](ATP *) {}, 1, 0, 0, 0 },
		{ "blend2 0.25", ATP::NODE_BLEND2, 2, [](ATP *p) { p->blend2_node_set_amount("n", 0.25f); }, 0.75f, 0.25f, 0, 0 },
		{ "blend2 1", ATP::NODE_BLEND2, 2, [](ATP *p) { p->blend2_node_set_amount("n", 1); }, 0, 1, 0, 0 },
		{ "mix 0.3", ATP::NODE_MIX, 2, [](ATP *p) { p->mix_node_set_amount("n", 0.3f); }, 1, 0.3f, 0, 0 },
		{ "blend3 -1", ATP::NODE_BLEND3, 3, [](ATP *p) { p->blend3_node_set_amount("n", -1); }, 1, 0, 0, 0 },
		{ "blend3 -0.25", ATP::NODE_BLEND3, 3, [](ATP *p) { p->blend3_node_set_amount("n", -0.25f); }, 0.25f, 0.75f, 0, 0 },
		{ "blend3 0.5", ATP::NODE_BLEND3, 3, [](ATP *p) { p->blend3_node_set_amount("n", 0.5f); }, 0, 0.5f, 0.5f, 0 },
		{ "blend4 (0, 1)", ATP::NODE_BLEND4, 4, [](ATP *p) { p->blend4_node_set_amount("n", Vector2(0, 1)); }, 1, 0, 0, 1 },
		{ "blend4 (0.25, 0.5)", ATP::NODE_BLEND4, 4, [](ATP *p) { p->blend4_node_set_amount("n", Vector2(0.25f, 0.5f)); }, 0.75f, 0.25f, 0.5f, 0.5f },
		{ "transition", ATP::NODE_TRANSITION, 1, [](ATP *) {}, 1, 0, 0, 0 },
	};
	four_animations();
	for (const auto &c : cases) {
		zero({ "a", "b", "c", "d" }); // an animation no longer reached leaves its target alone
		player->remove_node("n");
		single(c.type, c.inputs);
		c.set(player);
		player->advance(0.1f);
		expect_weights(c.a, c.b, c.c, c.d, c.what);
	}
	// Only the first removal had nothing to remove.
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(TreeEval, FiltersKeepTheMainWeight) {
	add_anim("A", anim({ { "a", 1.0 }, { "fa", 1.0 } }));
	add_anim("B", anim({ { "b", 1.0 }, { "fb", 1.0 } }));
	zero({ "a", "b", "fa", "fb" });
	player->add_node(ATP::NODE_BLEND2, "n");
	player->connect_nodes("A", "n", 0);
	player->connect_nodes("B", "n", 1);
	player->connect_nodes("n", "out", 0);
	player->blend2_node_set_amount("n", 0.25f);
	player->blend2_node_set_filter_path("n", NodePath("Target:fa"), true);
	player->blend2_node_set_filter_path("n", NodePath("Target:fb"), true);
	player->advance(0);
	EXPECT_FLOAT_EQ(val("a"), 0.75f);
	EXPECT_FLOAT_EQ(val("b"), 0.25f);
	EXPECT_FLOAT_EQ(val("fa"), 1);
	EXPECT_FLOAT_EQ(val("fb"), 0);

	// An animation node's own filter silences its track.
	player->animation_node_set_filter_path("A", NodePath("Target:a"), true);
	player->advance(0);
	EXPECT_FLOAT_EQ(val("a"), 0);
	player->animation_node_set_filter_path("A", NodePath("Target:a"), false);
	player->advance(0);
	EXPECT_FLOAT_EQ(val("a"), 0.75f);
}

TEST_F(TreeEval, OneShotFadesInAndOut) {
	// Main input M (long), one-shot input S lasting 1 s; fade in 0.2, out 0.4.
	const struct {
		float step;
		float m, s; // weights without mix; with mix m stays 1
		bool active_after;
	} steps[] = {
		{ 0.1f, 1, 0, true }, // started: S seeks to the pass's time at weight 0
		{ 0.05f, 0.5f, 0.5f, true }, // 0.1 of 0.2 faded in
		{ 0.35f, 0.25f, 0.75f, true },
		{ 0.3f, 0, 1, true },
		{ 0.1f, 0.5f, 0.5f, true }, // 0.2 left of a 0.4 fade out
		{ 0.2f, 0.75f, 0.25f, false }, // S reaches its end
		{ 0.1f, 1, 0, false }, // passes straight through: S is not reached, its target reset
	};
	for (bool mix : { false, true }) {
		SCOPED_TRACE(mix ? "mix" : "fade");
		player->remove_node("M");
		player->remove_node("S");
		player->remove_node("o");
		add_anim("M", anim({ { "m", 1.0 } }, 100));
		add_anim("S", anim({ { "s", 1.0 } }, 1));
		zero({ "m", "s" });
		player->add_node(ATP::NODE_ONESHOT, "o");
		player->connect_nodes("M", "o", 0);
		player->connect_nodes("S", "o", 1);
		player->connect_nodes("o", "out", 0);
		player->oneshot_node_set_fadein_time("o", 0.2f);
		player->oneshot_node_set_fadeout_time("o", 0.4f);
		player->oneshot_node_set_mix_mode("o", mix);
		player->reset();
		player->advance(1);
		EXPECT_FLOAT_EQ(val("m"), 1);
		EXPECT_FLOAT_EQ(val("s"), 0);
		player->oneshot_node_start("o");
		EXPECT_TRUE(player->oneshot_node_is_active("o"));
		for (const auto &st : steps) {
			player->advance(st.step);
			EXPECT_NEAR(val("m"), mix ? 1 : st.m, 1e-5) << st.step;
			EXPECT_NEAR(val("s"), st.s, 1e-5) << st.step;
			EXPECT_EQ(player->oneshot_node_is_active("o"), st.active_after);
		}
		EXPECT_FLOAT_EQ(player->animation_node_get_position("S"), 1);
	}
}

TEST_F(TreeEval, AnimationTimeWrapsClampsAndSeeks) {
	const struct {
		float length;
		bool loop;
		float start, step;
		float time;
	} cases[] = {
		{ 2, true, 1.5f, 1, 0.5f },
		{ 2, false, 1.5f, 1, 2 },
		{ 2, true, 1, 3, 0 }, // lands on the loop's end: wrapped to its start
		{ 5, false, 1, -5, 0 }, // time never goes below 0 when advancing
		{ 2, true, 0.5f, -1, 0 }, // not even in a loop
		{ 5, false, 3, 0, 3 },
	};
	player->add_node(ATP::NODE_TIMESEEK, "seek");
	player->connect_nodes("seek", "out", 0);
	for (const auto &c : cases) {
		player->remove_node("A");
		add_anim("A", anim({ { "a", 1.0 } }, c.length, c.loop));
		player->connect_nodes("A", "seek", 0);
		player->advance(0); // the first pass is a reset, which a seek below cannot override
		player->timeseek_node_seek("seek", c.start);
		player->advance(100); // the seek replaces the step
		EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), c.start);
		player->advance(c.step);
		EXPECT_NEAR(player->animation_node_get_position("A"), c.time, 1e-6) << c.length << (c.loop ? " loop " : " ") << c.start << " + " << c.step;
	}
	// A requested seek acts once; a seek from above (the reset pass) wins over it.
	player->timeseek_node_seek("seek", 1.5f);
	player->reset();
	player->advance(1);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 0);
	player->advance(1);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 1);
}

TEST_F(TreeEval, TimeScaleScalesStepsButNotSeeks) {
	add_anim("A", anim({ { "a", 1.0 } }, 10));
	player->add_node(ATP::NODE_TIMESCALE, "ts");
	player->add_node(ATP::NODE_TIMESEEK, "seek");
	player->connect_nodes("A", "ts", 0);
	player->connect_nodes("ts", "seek", 0);
	player->connect_nodes("seek", "out", 0);
	const struct {
		float scale, seek, step;
		float time;
	} cases[] = {
		{ 2, -1, 0.5f, 1 },
		{ 0, -1, 0.5f, 1 },
		{ -1, -1, 0.25f, 0.75f },
		{ 2, 4, 0, 4 },
	};
	player->advance(0.5f); // reset pass: 0
	for (const auto &c : cases) {
		player->timescale_node_set_scale("ts", c.scale);
		player->timeseek_node_seek("seek", c.seek);
		player->advance(c.step);
		EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), c.time) << c.scale;
	}
}

TEST_F(TreeEval, TransitionCrossFadesAndAutoAdvances) {
	four_animations(1);
	single(ATP::NODE_TRANSITION, 0);
	player->transition_node_set_input_count("n", 2);
	player->connect_nodes("A", "n", 0);
	ASSERT_EQ(player->connect_nodes("B", "n", 1), OK);
	player->transition_node_set_xfade_time("n", 0.5f);
	player->advance(0.3f); // reset pass
	expect_weights(1, 0, 0, 0, "before the switch");

	player->transition_node_set_current("n", 1);
	player->transition_node_set_current("n", 1); // already current: no new fade
	const struct {
		float step;
		float a, b;
	} fade[] = {
		{ 0.1f, 1, 0 }, // B seeks to 0 at weight 0, A still at full weight
		{ 0.25f, 0.8f, 0.2f },
		{ 0.1f, 0.3f, 0.7f },
		{ 0.1f, 0.1f, 0.9f },
		{ 0.1f, 0, 1 }, // the fade ended: A is no longer reached
	};
	for (const auto &f : fade) {
		player->advance(f.step);
		expect_weights(f.a, f.b, 0, 0, "fading");
	}
	EXPECT_NEAR(player->animation_node_get_position("B"), 0.55f, 1e-6);
	EXPECT_NEAR(player->animation_node_get_position("A"), 0.55f, 1e-6);

	// Auto-advance on both inputs with no fade: each switches when it ends.
	player->transition_node_set_xfade_time("n", 0);
	player->transition_node_set_input_auto_advance("n", 0, true);
	player->transition_node_set_input_auto_advance("n", 1, true);
	player->advance(0.5f); // B ends: switch to A
	EXPECT_EQ(player->transition_node_get_current("n"), 0);
	player->advance(0.1f); // first pass after a switch: A restarts, B shown at full weight
	expect_weights(0, 1, 0, 0, "switched with no fade");
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 0);
	player->advance(1); // A ends: back to B
	EXPECT_EQ(player->transition_node_get_current("n"), 1);
}

TEST_F(TreeEval, ShrunkTransitionStaysWithinItsInputs) {
	four_animations();
	single(ATP::NODE_TRANSITION, 0);
	player->transition_node_set_input_count("n", 3);
	player->connect_nodes("A", "n", 0);
	player->connect_nodes("B", "n", 1);
	player->connect_nodes("C", "n", 2);
	player->transition_node_set_xfade_time("n", 1);
	player->advance(0);
	player->transition_node_set_current("n", 1);
	player->transition_node_set_current("n", 2); // fading from 1 to 2
	player->transition_node_delete_input("n", 0); // now [B, C]: current 2 and previous 1 name past the end
	player->advance(0.1f);
	EXPECT_EQ(player->transition_node_get_current("n"), 1);
	expect_weights(0, 0, 1, 0, "the current input clamped onto the last, the fade dropped");
	player->transition_node_set_input_count("n", 1);
	player->advance(0.1f);
	EXPECT_EQ(player->transition_node_get_current("n"), 0);
	expect_weights(0, 1, 0, 0, "one input left");
}

TEST_F(TreeEval, ReachedAnimationsWithoutAnimation) {
	player->add_node(ATP::NODE_ANIMATION, "empty");
	player->add_node(ATP::NODE_MIX, "m");
	add_anim("A", anim({ { "a", 1.0 } }));
	zero({ "a" });
	player->connect_nodes("empty", "m", 0);
	player->connect_nodes("A", "m", 1);
	player->connect_nodes("m", "out", 0);
	player->mix_node_set_amount("m", 0.5f);
	player->advance(0.25f);
	player->advance(0.25f);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("empty"), 0);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 0.25f);
	EXPECT_FLOAT_EQ(val("a"), 0.5f);
}

} // namespace QV_TEST_UNIT
