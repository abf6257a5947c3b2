// The timed blend tree nodes: the one-shot's fades, end, restart and mix
// modes, and the transition node's inputs, cross-fade and auto-advance.

#include "tests/scene/animation/animation_tree_fixture.h"

namespace QV_TEST_UNIT {

// A one-shot over "in" = the 1 s animation with "shot" = the 2 s one.
class OneShotTest : public BlendTreeFixture {
protected:
	Ref<AnimationNodeOneShot> shot;
	void SetUp() override {
		BlendTreeFixture::SetUp();
		shot.instance();
		shot->set_fadein_time(0.25f);
		shot->set_fadeout_time(0.75f);
		use(shot);
		tree->advance(0);
	}
	bool active() { return tree->get("parameters/BT/Mix/active"); }
};

TEST_F(OneShotTest, FadesInPlaysFadesOutAndEnds) {
	struct Pass {
		bool active;
		float in_weight, shot_weight, remaining;
	};
	const Pass passes[] = {
		{ true, 1, 0, 2 }, // the start: the shot seeks to 0 at weight 0
		{ true, 0, 1, 1.5f }, // past the fade-in; "in" at weight 0 is not processed
		{ true, 0, 1, 1 },
		{ true, 0, 1, 0.5f },
		{ false, 1.0f / 3, 2.0f / 3, 0 }, // 0.5 of 0.75 left: fading out, and over
		{ false, 1, -1, 0 }, // "in" alone again
	};
	tree->set("parameters/BT/Mix/active", true);
	int i = 0;
	for (const Pass &p : passes) {
		tree->advance(0.5f);
		SCOPED_TRACE(testing::Message() << "pass " << i++);
		EXPECT_EQ(active(), p.active);
		EXPECT_NEAR(inputs[0]->get_track_weights()[0], p.in_weight, 1e-6);
		if (p.shot_weight >= 0) {
			EXPECT_NEAR(inputs[1]->get_track_weights()[0], p.shot_weight, 1e-6);
		}
		EXPECT_FLOAT_EQ(top->results[0], p.remaining);
	}
	// The run-time values are parameters the tree neither lists for editing nor saves.
	List<PropertyInfo> props;
	tree->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (String(E->get().name).begins_with("parameters/BT/Mix/")) {
			EXPECT_EQ(E->get().usage != 0, E->get().name == "parameters/BT/Mix/active") << String(E->get().name).utf8().get_data();
		}
	}
}

TEST_F(OneShotTest, RestartsAfterItsDelayAndAddsInAddMode) {
	shot->set_autorestart(true);
	shot->set_autorestart_delay(0.5f);
	EXPECT_EQ(tree->get("parameters/BT/Mix/time_to_restart"), Variant(-1));
	tree->set("parameters/BT/Mix/active", true);
	for (int i = 0; i < 5; i++) {
		tree->advance(0.5f);
	}
	EXPECT_FALSE(active());
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BT/Mix/time_to_restart")), 0.5f);
	tree->advance(0.5f); // the countdown reaches 0, which is not below it
	EXPECT_FALSE(active());
	tree->advance(0.5f);
	EXPECT_TRUE(active());
	EXPECT_FLOAT_EQ(float(tree->get("parameters/BT/Mix/time_to_restart")), -0.5f);

	// Added, the main motion keeps its full weight under the shot.
	shot->set_mix_mode(AnimationNodeOneShot::MIX_MODE_ADD);
	tree->advance(0.5f);
	EXPECT_FLOAT_EQ(inputs[0]->get_track_weights()[0], 1);
	EXPECT_FLOAT_EQ(inputs[1]->get_track_weights()[0], 1);

	// The mix mode survives a reload through the stored properties.
	Ref<AnimationNodeOneShot> copy;
	copy.instance();
	List<PropertyInfo> props;
	shot->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			copy->set(E->get().name, shot->get(E->get().name));
		}
	}
	EXPECT_EQ(copy->get_mix_mode(), AnimationNodeOneShot::MIX_MODE_ADD);
	EXPECT_TRUE(copy->has_autorestart());
	EXPECT_FLOAT_EQ(copy->get_fadeout_time(), 0.75f);
}

TEST_F(OneShotTest, AShotWithNothingConnectedEndsAtOnce) {
	bt->disconnect_node("Mix", 1);
	tree->set("parameters/BT/Mix/active", true);
	tree->advance(0.5f);
	EXPECT_FALSE(active());
}

// A transition over the 1 s and 2 s animations, captioned walk and run.
class TransitionTest : public BlendTreeFixture {
protected:
	Ref<AnimationNodeTransition> trans;
	void SetUp() override {
		BlendTreeFixture::SetUp();
		trans.instance();
		trans->set_enabled_inputs(2);
		trans->set_input_caption(0, "walk");
		trans->set_input_caption(1, "run");
		trans->set_cross_fade_time(0.5f);
		use(trans);
		tree->advance(0);
	}
};

TEST_F(TransitionTest, InputsCaptionsAndTheirProperties) {
	EXPECT_EQ(trans->get_input_name(1), "run");
	List<PropertyInfo> params;
	trans->get_parameter_list(&params);
	EXPECT_EQ(params.front()->get().hint_string, "walk,run");
	errors.clear();
	trans->set_enabled_inputs(32);
	EXPECT_EQ(errors.last(), "Index p_inputs = 32 is out of bounds (MAX_INPUTS = 32).");
	trans->set_enabled_inputs(31);
	EXPECT_EQ(trans->get_input_count(), 31);
	trans->set_enabled_inputs(1);
	EXPECT_EQ(trans->get_input_count(), 1);
	// A caption for an input not enabled is kept for later.
	trans->set_input_caption(5, "jump");
	EXPECT_EQ(errors.last(), "Index p_input = 5 is out of bounds (inputs.size() = 1).");
	trans->set_enabled_inputs(6);
	EXPECT_EQ(trans->get_input_name(5), "jump");
	EXPECT_EQ(trans->get_input_name(1), "run");
	// A caption that cannot name an input is refused by the input, as its
	// own name would be, and the input gets its default name.
	trans->set_input_caption(6, "a.b");
	errors.clear();
	trans->set_enabled_inputs(7);
	EXPECT_EQ(trans->get_input_count(), 7);
	EXPECT_EQ(trans->get_input_name(6), "state 6");
	EXPECT_EQ(errors.last(), "Condition \"p_name.find(\".\") != -1 || p_name.find(\"/\") != -1\" is true.");
	// Entries past the enabled ones are neither listed nor stored.
	trans->set_enabled_inputs(2);
	List<PropertyInfo> props;
	trans->get_property_list(&props);
	int input_props = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (String(E->get().name).begins_with("input_") && E->get().usage) {
			input_props++;
		}
	}
	EXPECT_EQ(input_props, 5); // input_count and two pairs
}

TEST_F(TransitionTest, CrossFadesFromThePreviousInput) {
	struct Pass {
		float walk, run; // weights after the pass
		float remaining;
	};
	const Pass passes[] = {
		{ 1, 0, 2 }, // the switching pass: run restarts at weight 0
		{ 0.5f, 0.5f, 1.75f },
		{ 0, 1, 1.5f }, // the fade's time is up: walk drops out
		{ 0, 1, 1.25f },
	};
	tree->set("parameters/BT/Mix/current", 1);
	for (const Pass &p : passes) {
		tree->advance(0.25f);
		EXPECT_FLOAT_EQ(inputs[0]->get_track_weights()[0], p.walk) << p.remaining;
		EXPECT_FLOAT_EQ(inputs[1]->get_track_weights()[0], p.run) << p.remaining;
		EXPECT_FLOAT_EQ(top->results[0], p.remaining);
	}
	EXPECT_EQ(tree->get("parameters/BT/Mix/prev"), Variant(-1));

	// Run advances by itself once no more than the fade time is left, wrapping to walk.
	trans->set_input_as_auto_advance(1, true);
	tree->advance(0.25f); // 1.0 left
	EXPECT_EQ(tree->get("parameters/BT/Mix/current"), Variant(1));
	tree->advance(0.5f); // 0.5 left
	EXPECT_EQ(tree->get("parameters/BT/Mix/current"), Variant(0));

	// An input a lower count removed plays nothing.
	trans->set_enabled_inputs(0);
	tree->advance(0.25f);
	EXPECT_FLOAT_EQ(top->results[0], 0);
}

} // namespace QV_TEST_UNIT
