// AnimationTree passes: positions of the animation node, the running blend
// of values and rotations, filters and the skipping of silent branches,
// invalid passes, misconfiguration, activation and process modes, the
// "parameters/" namespace, root motion, event tracks (discrete values,
// method calls, audio, nested players), and handlers that clear the records
// or free the tree in the middle of a pass.

#include "core/object/message_queue.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/animation_blend_space_1d.h"
#include "scene/animation/animation_blend_space_2d.h"
#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_node_state_machine.h"
#include "scene/resources/audio_stream_sample.h"
#include "tests/scene/animation/animation_tree_fixture.h"
#include "tests/scene/animation/signal_recorder.h"

#include <cmath>
#include <functional>

namespace QV_TEST_UNIT {

using Log = std::vector<std::string>;

class AnimationTreeTest : public AnimationTreeFixture {
protected:
	Ref<ProbeNode> root_probe;

	// Puts a real 3D node of class T in the place (and under the name) of
	// the recording probe.
	template <class T>
	T *real_probe() {
		parent->remove_child(probe);
		memdelete(probe);
		probe = nullptr;
		T *node = memnew(T);
		node->set_name("Probe");
		parent->add_child(node);
		return node;
	}

	// A probe root blending one animation node "A" playing p_animation.
	Ref<AnimationNodeAnimation> probe_one(const char *p_animation) {
		root_probe.instance();
		Ref<AnimationNodeAnimation> a = anim_node(p_animation);
		root_probe->add("A", a);
		tree->set_tree_root(root_probe);
		return a;
	}
};

TEST_F(AnimationTreeTest, AnimationNodePositionsAndRemainingTimes) {
	struct Case {
		bool loop;
		float start; // the "time" parameter before the pass
		float time; // the step, or the seek target
		bool seek;
		float position;
		float remaining;
	};
	const Case cases[] = {
		{ false, 0, 0.75f, false, 0.75f, 1.25f },
		{ false, 1.5f, 0.75f, false, 2, 0 }, // capped at the end
		{ false, 2, 0.75f, false, 2, 0 }, // and resting there
		{ true, 1.5f, 1, false, 0.5f, 1.5f }, // wraps
		{ true, 0, 3, true, 1, 1 },
		{ true, 0, -1, true, 1, 1 },
		{ false, 0, -1, true, -1, 3 }, // a seek before the start is kept
		{ true, 0.5f, -1, false, 0, 2 }, // backwards play stops at 0 instead of wrapping
	};
	for (const Case &c : cases) {
		player->remove_animation("walk");
		ramp("walk", 0, 20, 2, c.loop);
		probe_one("walk");
		tree->advance(0); // the first pass seeks to 0
		tree->set("parameters/A/time", c.start);
		root_probe->seek_next = c.seek;
		root_probe->seek_to = c.time;
		tree->advance(c.seek ? 0.0f : c.time);
		SCOPED_TRACE(testing::Message() << "loop " << c.loop << " from " << c.start << (c.seek ? " seek " : " step ") << c.time);
		EXPECT_FLOAT_EQ(float(tree->get("parameters/A/time")), c.position);
		ASSERT_EQ(root_probe->results.size(), 1u);
		EXPECT_FLOAT_EQ(root_probe->results[0], c.remaining);
		if (c.position >= 0) {
			EXPECT_FLOAT_EQ(x(), c.position * 10);
		}
	}
}

TEST_F(AnimationTreeTest, ValuesMixByRunningInterpolationAndTheFirstPassMixesOnlyItsStep) {
	ramp("a", 1, 1);
	ramp("b", 10, 10);
	ramp("c", 100, 100);
	root_probe.instance();
	root_probe->add("A", anim_node("a"), 0.5f);
	root_probe->add("B", anim_node("b"), 0.25f);
	root_probe->add("C", anim_node("c"), 0.25f);
	tree->set_tree_root(root_probe);
	// A, B, C seeked to 0, then A, B, C played: the played three make the
	// mix, 0.5625 A + 0.1875 B + 0.25 C, in the first pass as in the next.
	for (int pass = 0; pass < 2; pass++) {
		tree->advance(0.1f);
		EXPECT_FLOAT_EQ(x(), 27.4375f) << "pass " << pass;
	}
	// Another order is another mix: C, B, A.
	std::swap(root_probe->children[0], root_probe->children[2]);
	tree->advance(0.1f);
	EXPECT_FLOAT_EQ(x(), 100 + (10 - 100) * 0.25f + (1 - 77.5f) * 0.5f);
}

TEST_F(AnimationTreeTest, TheFirstPassAfterActivationMixesAsTheLaterOnes) {
	Spatial *body = real_probe<Spatial>();
	// Each animation holds its value still on a value, a bezier and a
	// transform track.
	const char *names[] = { "zero", "hundred", "thousand" };
	const float values[] = { 0, 100, 1000 };
	Ref<AnimationNodeAnimation> leaves[3];
	for (int i = 0; i < 3; i++) {
		Ref<Animation> a = ramp(names[i], values[i], values[i], 10);
		const int bz = a->add_track(Animation::TYPE_BEZIER);
		a->track_set_path(bz, NodePath("Target:position:y"));
		a->bezier_track_insert_key(bz, 0, values[i], Vector2(), Vector2());
		a->bezier_track_insert_key(bz, 10, values[i], Vector2(), Vector2());
		const int xf = a->add_track(Animation::TYPE_TRANSFORM);
		a->track_set_path(xf, NodePath("Probe"));
		a->transform_track_insert_key(xf, 0, Vector3(values[i], 0, 0), Quat(), Vector3(1, 1, 1));
		a->transform_track_insert_key(xf, 10, Vector3(values[i], 0, 0), Quat(), Vector3(1, 1, 1));
		leaves[i] = anim_node(names[i]);
	}
	Ref<Animation> other;
	other.instance();
	add_ramp(other, "Target:rotation", 0.5f, 0.5f);
	player->add_animation("other", other);
	auto blend2 = [&]() {
		Ref<AnimationNodeBlendTree> bt;
		bt.instance();
		bt->add_node("a", leaves[0]);
		bt->add_node("b", leaves[1]);
		Ref<AnimationNodeBlend2> mix;
		mix.instance();
		bt->add_node("mix", mix);
		bt->connect_node("mix", 0, "a");
		bt->connect_node("mix", 1, "b");
		bt->connect_node("output", 0, "mix");
		return Ref<AnimationRootNode>(bt);
	};
	auto space = [&]() {
		Ref<AnimationNodeBlendSpace1D> bs;
		bs.instance();
		for (int i = 0; i < 3; i++) {
			bs->add_blend_point(leaves[i], float(i));
		}
		return Ref<AnimationRootNode>(bs);
	};
	struct Case {
		const char *label;
		std::function<Ref<AnimationRootNode>()> make;
		const char *parameter;
		float amount;
		float mix;
	};
	const Case cases[] = {
		{ "blend2 0.25", blend2, "parameters/mix/blend_amount", 0.25f, 25 },
		{ "blend2 0.5", blend2, "parameters/mix/blend_amount", 0.5f, 50 },
		{ "blend space between the first two points", space, "parameters/blend_position", 0.25f, 25 },
		{ "blend space between the last two points", space, "parameters/blend_position", 1.5f, 550 },
	};
	for (const Case &c : cases) {
		tree->set_tree_root(c.make());
		tree->set(c.parameter, c.amount);
		tree->set_active(true);
		for (int pass = 0; pass < 2; pass++) {
			SCOPED_TRACE(testing::Message() << c.label << ", pass " << pass);
			tree->advance(0.1f);
			EXPECT_NEAR(x(), c.mix, 1e-3);
			EXPECT_NEAR(target->get_position().y, c.mix, 1e-3);
			EXPECT_NEAR(body->get_transform().origin.x, c.mix, 1e-3);
		}
		tree->set_active(false);
	}

	// A track only the seek reaches keeps the seek's value.
	root_probe.instance();
	root_probe->add("A", leaves[1]);
	int runs = 0;
	root_probe->on_process = [&](ProbeNode *p_probe) {
		if (++runs == 2) {
			p_probe->children[0].node = anim_node("other"); // the step plays another animation
		}
	};
	tree->set_tree_root(root_probe);
	tree->set_active(true);
	target->set_position(Vector2());
	tree->advance(0.1f);
	EXPECT_FLOAT_EQ(x(), 100);
	EXPECT_FLOAT_EQ(target->get_rotation(), 0.5f);
	root_probe->on_process = nullptr;
}

TEST_F(AnimationTreeTest, FilterActionsShapeTheChildsWeights) {
	Ref<Animation> a = ramp("a", 0, 1);
	add_ramp(a, "Target:position:y", 0, 1);
	struct Case {
		bool support;
		bool enabled;
		AnimationNode::FilterAction action;
		float filtered; // weight of the filtered track x
		float other; // weight of y
	};
	const Case cases[] = {
		{ true, true, AnimationNode::FILTER_IGNORE, 0.5f, 0.5f },
		{ true, true, AnimationNode::FILTER_PASS, 0.5f, 0 },
		{ true, true, AnimationNode::FILTER_STOP, 0, 0.5f },
		{ true, true, AnimationNode::FILTER_BLEND, 0.5f, 1 },
		{ true, false, AnimationNode::FILTER_PASS, 0.5f, 0.5f }, // filtering off
		{ false, true, AnimationNode::FILTER_PASS, 0.5f, 0.5f }, // a class without filters
	};
	Ref<AnimationNodeAnimation> child = probe_one("a");
	root_probe->children[0].blend = 0.5f;
	root_probe->set_filter_path(NodePath("Target:position:x"), true);
	root_probe->set_filter_path(NodePath("Nowhere:z"), true); // no track: no effect
	for (const Case &c : cases) {
		root_probe->filter_support = c.support;
		root_probe->set_filter_enabled(c.enabled);
		root_probe->action = c.action;
		tree->advance(0.1f);
		SCOPED_TRACE(testing::Message() << "action " << c.action << " support " << c.support << " enabled " << c.enabled);
		const Vector<float> &w = child->get_track_weights();
		ASSERT_EQ(w.size(), 2);
		EXPECT_FLOAT_EQ(w[root_probe->slots["Target:position:x"]], c.filtered);
		EXPECT_FLOAT_EQ(w[root_probe->slots["Target:position:y"]], c.other);
	}
	// PASS with an empty filter leaves the child nothing.
	root_probe->filter_support = true;
	root_probe->set_filter_path(NodePath("Target:position:x"), false);
	root_probe->action = AnimationNode::FILTER_PASS;
	tree->advance(0.1f);
	EXPECT_FLOAT_EQ(child->get_track_weights()[0], 0);
	EXPECT_FLOAT_EQ(child->get_track_weights()[1], 0);
}

TEST_F(AnimationTreeTest, ASilentChildRunsOnlyWhenSeekingOrNotOptimised) {
	ramp("a", 0, 10);
	struct Case {
		bool optimize;
		bool seek;
		bool runs;
	};
	const Case cases[] = { { true, false, false }, { true, true, true }, { false, false, true } };
	for (const Case &c : cases) {
		probe_one("a");
		tree->set("parameters/A/time", 0.0f);
		tree->advance(0);
		target->set_position(Vector2(-5, 0));
		root_probe->children[0].blend = 0;
		root_probe->optimize = c.optimize;
		root_probe->seek_next = c.seek;
		root_probe->seek_to = 0.5f;
		tree->advance(0.25f);
		SCOPED_TRACE(testing::Message() << "optimize " << c.optimize << " seek " << c.seek);
		EXPECT_FLOAT_EQ(float(tree->get("parameters/A/time")), c.runs ? (c.seek ? 0.5f : 0.25f) : 0.0f);
		EXPECT_FLOAT_EQ(root_probe->results[0], c.runs ? (c.seek ? 0.5f : 0.75f) : 0.0f);
		// Weights below the threshold never reach the target.
		EXPECT_FLOAT_EQ(x(), -5);
	}
}

TEST_F(AnimationTreeTest, AnInvalidPassAppliesNothing) {
	ramp("a", 0, 10);
	// An animation the player lacks, beside one it has.
	root_probe.instance();
	root_probe->add("A", anim_node("a"));
	root_probe->add("Missing", anim_node("missing"));
	tree->set_tree_root(root_probe);
	tree->advance(0.5f);
	EXPECT_FLOAT_EQ(x(), 0);
	EXPECT_FLOAT_EQ(float(tree->get("parameters/A/time")), 0.5f); // the rest of the pass still ran
	EXPECT_EQ(root_probe->results[1], 0);

	// A blend tree whose output is fed by nothing.
	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	tree->set_tree_root(bt);
	tree->advance(0.5f);
	EXPECT_FLOAT_EQ(x(), 0);
}

TEST_F(AnimationTreeTest, MisconfigurationReportsAndSwitchesTheTreeOff) {
	ramp("a", 0, 10);
	struct Case {
		const char *what;
		std::function<void()> setup;
		const char *function;
		const char *report;
	};
	const Case cases[] = {
		{ "no root", [&]() { tree->set_tree_root(Ref<AnimationNode>()); }, "_process_graph", "AnimationTree: root AnimationNode is not set, disabling playback." },
		{ "no player", [&]() { tree->set_animation_player(NodePath("../Nobody")); }, "_process_graph", "AnimationTree: no valid AnimationPlayer path set, disabling playback" },
		{ "not a player", [&]() { tree->set_animation_player(NodePath("../Target")); }, "_process_graph", "AnimationTree: path points to a node not an AnimationPlayer, disabling playback" },
		{ "player root", [&]() { player->set_root(NodePath("Nowhere")); tree->call("_clear_caches"); }, "_update_caches", "AnimationTree: AnimationPlayer root is invalid." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		tree->set_tree_root(anim_node("a"));
		tree->set_animation_player(NodePath("../Player"));
		player->set_root(NodePath(".."));
		tree->advance(0);
		c.setup();
		tree->set_active(true);
		errors.clear();
		tree->advance(0.5f);
		EXPECT_TRUE(errors.has_from(c.function, c.report)) << errors.last();
		EXPECT_FALSE(tree->is_active());
		EXPECT_FLOAT_EQ(tree->get_root_motion_transform().origin.x, 0);
	}
	EXPECT_EQ(tree->get_configuration_warning(), "");

	// A transform track on a node that is not a Spatial is left out when the
	// caches are rebuilt; the tree plays on.
	Ref<Animation> flat = ramp("flat", 0, 10);
	flat->track_set_path(flat->add_track(Animation::TYPE_TRANSFORM), NodePath("Target"));
	tree->set_tree_root(anim_node("flat"));
	tree->set_animation_player(NodePath("../Player"));
	player->set_root(NodePath(".."));
	tree->call("_clear_caches");
	tree->set_active(true);
	errors.clear();
	tree->advance(0.5f);
	EXPECT_TRUE(errors.has_from("_update_caches", "AnimationTree: 'flat', transform track does not point to spatial:  'Target'")) << errors.last();
	EXPECT_TRUE(tree->is_active());
}

TEST_F(AnimationTreeTest, ActivationAndProcessModes) {
	ramp("a", 0, 10, 100);
	tree->set_tree_root(anim_node("a"));
	struct Case {
		AnimationTree::AnimationProcessMode mode;
		bool active;
		float after_frame; // the position after one frame of 0.016
	};
	const Case cases[] = {
		{ AnimationTree::ANIMATION_PROCESS_IDLE, true, 0.016f },
		{ AnimationTree::ANIMATION_PROCESS_PHYSICS, true, 0.016f },
		{ AnimationTree::ANIMATION_PROCESS_MANUAL, true, 0 },
		{ AnimationTree::ANIMATION_PROCESS_IDLE, false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << " active " << c.active);
		tree->set_active(false);
		tree->set_process_mode(c.mode);
		tree->set_active(c.active);
		tree->set_active(c.active); // twice changes nothing
		tree->set("parameters/time", 0.0f);
		frame(0.016f);
		EXPECT_NEAR(float(tree->get("parameters/time")), c.after_frame, 1e-6);
		// advance always evaluates.
		tree->advance(0.5f);
		EXPECT_NEAR(float(tree->get("parameters/time")), c.after_frame + 0.5f, 1e-5);
	}
}

TEST_F(AnimationTreeTest, DeactivationStopsWhatTheTreeStartedOnlyInsideTheSceneTree) {
	Ref<Animation> a = ramp("a", 0, 10, 4);
	const int t = a->add_track(Animation::TYPE_AUDIO);
	a->track_set_path(t, NodePath("Probe"));
	Ref<AudioStreamSample> sound;
	sound.instance();
	sound->set_mix_rate(10);
	PoolVector<uint8_t> data;
	data.resize(30); // three seconds at 8 bits
	sound->set_data(data);
	a->audio_track_insert_key(t, 0.5f, sound, 0.25f, 1.0f);
	probe_one("a");
	tree->set_active(true);
	tree->advance(0); // the seek to 0 finds no key and leaves the volume; the step of 0 sets it
	EXPECT_EQ(take_log(), Log({ "Probe.set_volume_db(0)" }));
	tree->advance(1);
	// Started at its start offset; it lasts 3 - 0.25 - 1 seconds from this pass.
	EXPECT_EQ(take_log(), Log({ "Probe.set_stream", "Probe.play(0.25)", "Probe.set_volume_db(0)" }));
	tree->advance(1);
	EXPECT_EQ(take_log(), Log({ "Probe.set_volume_db(0)" }));
	tree->advance(1);
	EXPECT_EQ(take_log(), Log({ "Probe.stop", "Probe.set_volume_db(0)" }));

	// Seeked into the middle of the sound: started there, at the weight's volume.
	root_probe->seek_next = true;
	root_probe->seek_to = 1;
	root_probe->children[0].blend = 0.5f;
	tree->advance(0);
	EXPECT_EQ(take_log(), Log({ "Probe.set_stream", "Probe.play(0.75)", "Probe.set_volume_db(" + std::string(String::num(float(std::log(0.5) * 8.685889638065037)).utf8().get_data()) + ")" }));
	tree->set_active(false);
	EXPECT_EQ(take_log(), Log({ "Probe.stop" }));

	// Outside the scene tree deactivation stops nothing.
	tree->set_active(true);
	root_probe->seek_next = true;
	tree->advance(0);
	parent->remove_child(tree);
	take_log();
	tree->set_active(false);
	EXPECT_EQ(take_log(), Log({}));
	parent->add_child(tree);
}

TEST_F(AnimationTreeTest, ParametersLiveInTheTreeOnePerPlace) {
	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	Ref<AnimationNodeBlend2> shared;
	shared.instance();
	Ref<AnimationNodeTimeScale> scale;
	scale.instance();
	bt->add_node("B1", shared);
	bt->add_node("B2", shared);
	bt->add_node("Scale", scale);
	tree->set_tree_root(bt);

	// Defaults keep their types; the listing follows the graph after the tree's own properties.
	EXPECT_EQ(tree->get("parameters/B1/blend_amount").get_type(), Variant::INT);
	EXPECT_EQ(tree->get("parameters/Scale/scale").get_type(), Variant::REAL);
	List<PropertyInfo> props;
	tree->get_property_list(&props);
	std::vector<std::string> names;
	bool after_root_motion = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const std::string name = String(E->get().name).utf8().get_data();
		if (name == "root_motion_track") {
			after_root_motion = true;
		} else if (after_root_motion && name != "script") {
			names.push_back(name);
		}
	}
	EXPECT_EQ(names, Log({ "parameters/B1/blend_amount", "parameters/B2/blend_amount", "parameters/Scale/scale" }));

	// One resource in two places: two values.
	tree->set("parameters/B1/blend_amount", 0.25f);
	EXPECT_EQ(tree->get("parameters/B2/blend_amount"), Variant(0));
	// A name never registered is not a parameter.
	bool valid = true;
	tree->set("parameters/B3/blend_amount", 1.0f, &valid);
	EXPECT_FALSE(valid);

	// A renamed node keeps its values under the new name; the old ones stay stored.
	bt->rename_node("B1", "B9");
	tree->rename_parameter("parameters/B1/", "parameters/B9/");
	EXPECT_FLOAT_EQ(float(tree->get("parameters/B9/blend_amount")), 0.25f);
	EXPECT_FLOAT_EQ(float(tree->get("parameters/B1/blend_amount")), 0.25f);

	// Without a root nothing is listed, but stored values still answer.
	tree->set_tree_root(Ref<AnimationNode>());
	props.clear();
	tree->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		EXPECT_FALSE(String(E->get().name).begins_with("parameters/"));
	}
	EXPECT_FLOAT_EQ(float(tree->get("parameters/B9/blend_amount")), 0.25f);
}

// A node asking in its pass for a parameter it does not have is refused by
// the accessor it asked.
TEST_F(AnimationTreeTest, AParameterTheNodeLacksIsRefusedByTheAccessorAsked) {
	ramp("a", 0, 10);
	probe_one("a");
	Variant got = 1;
	root_probe->on_process = [&](ProbeNode *p_node) {
		got = p_node->get_parameter("nope");
		p_node->set_parameter("nope", 5);
	};
	errors.clear();
	tree->advance(0.1f);
	EXPECT_EQ(got, Variant());
	const char *const missing = "Condition \"!state->tree->property_parent_map[base_path].has(p_name)\" is true.";
	EXPECT_TRUE(errors.has_from("get_parameter", std::string(missing) + " Returned: Variant()")) << errors.last();
	EXPECT_TRUE(errors.has_from("set_parameter", missing)) << errors.last();
	root_probe->on_process = nullptr;
}

TEST_F(AnimationTreeTest, TransformsBlendByRunningWeightsAndRootMotionIsCollected) {
	Spatial *body = real_probe<Spatial>();
	Ref<Animation> a;
	a.instance();
	a->set_length(1);
	a->set_loop(true);
	int t = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(t, NodePath("Probe"));
	a->transform_track_insert_key(t, 0, Vector3(), Quat(), Vector3(1, 1, 1));
	a->transform_track_insert_key(t, 1, Vector3(10, 0, 0), Quat(), Vector3(1, 1, 1));
	player->add_animation("move", a);
	Ref<Animation> b;
	b.instance();
	b->set_length(1);
	t = b->add_track(Animation::TYPE_TRANSFORM);
	b->track_set_path(t, NodePath("Probe"));
	b->transform_track_insert_key(t, 0, Vector3(0, 4, 0), Quat(Vector3(0, 1, 0), Math_PI / 2), Vector3(3, 3, 3));
	player->add_animation("turn", b);

	root_probe.instance();
	root_probe->add("A", anim_node("move"), 0.5f);
	root_probe->add("B", anim_node("turn"), 0.5f);
	tree->set_tree_root(root_probe);
	tree->advance(0);
	tree->advance(0);
	// Location and scale run halfway; the rotation by its share of the weights.
	const Transform xf = body->get_transform();
	EXPECT_TRUE(xf.origin.is_equal_approx(Vector3(0, 2, 0)));
	const Quat half(Vector3(0, 1, 0), Math_PI / 4);
	EXPECT_TRUE(xf.basis.get_rotation_quat().is_equal_approx(half));
	EXPECT_NEAR(xf.basis.get_scale().x, 2, 1e-5);

	// As root motion the target is left alone and the motion is offered instead.
	root_probe->children.pop_back();
	root_probe->children[0].blend = 1;
	tree->set_root_motion_track(NodePath("Probe"));
	body->set_transform(Transform());
	struct Case {
		float from, step, motion;
	};
	const Case cases[] = { { 0.25f, 0.5f, 5 }, { 0.9f, 0.2f, 2 } }; // the second wraps over the loop point
	for (const Case &c : cases) {
		tree->set("parameters/A/time", c.from);
		tree->advance(c.step);
		EXPECT_NEAR(tree->get_root_motion_transform().origin.x, c.motion, 1e-4) << c.from;
		EXPECT_TRUE(body->get_transform().origin.is_equal_approx(Vector3()));
	}
	// Non-looping, a previous position before the start clamps to 0.
	a->set_loop(false);
	tree->set("parameters/A/time", 0.5f);
	tree->advance(2);
	EXPECT_NEAR(tree->get_root_motion_transform().origin.x, 10, 1e-4);
	// Each pass starts from the identity.
	tree->set_root_motion_track(NodePath());
	tree->advance(0.1f);
	EXPECT_TRUE(tree->get_root_motion_transform().origin.is_equal_approx(Vector3()));
}

TEST_F(AnimationTreeTest, RootMotionOfABoneIsInTheSkeletonsFrame) {
	Skeleton *rig = real_probe<Skeleton>();
	rig->add_bone("hip");
	rig->set_bone_rest(0, Transform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(0, 1, 0)));
	Ref<Animation> a;
	a.instance();
	a->set_length(1);
	const int t = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(t, NodePath("Probe:hip"));
	a->transform_track_insert_key(t, 0, Vector3(), Quat(), Vector3(1, 1, 1));
	a->transform_track_insert_key(t, 1, Vector3(2, 0, 0), Quat(), Vector3(1, 1, 1));
	player->add_animation("walk", a);
	tree->set_tree_root(anim_node("walk"));
	tree->advance(0.5f);
	// A bone that is no root motion is posed.
	EXPECT_TRUE(rig->get_bone_pose(0).origin.is_equal_approx(Vector3(1, 0, 0)));
	rig->set_bone_pose(0, Transform());
	tree->set_root_motion_track(NodePath("Probe:hip"));
	tree->advance(0.5f);
	EXPECT_EQ(rig->get_bone_pose(0), Transform());
	EXPECT_TRUE(tree->get_root_motion_transform().origin.is_equal_approx(Vector3(0, 0, -1))) << String(tree->get_root_motion_transform().origin).utf8().get_data();
}

TEST_F(AnimationTreeTest, EventTracksActAtOnceOrDeferred) {
	Ref<Animation> a = ramp("a", 0, 10, 2);
	int t = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(t, NodePath("Probe:value"));
	a->value_track_set_update_mode(t, Animation::UPDATE_DISCRETE);
	a->track_insert_key(t, 0.5f, 7.0f);
	a->track_insert_key(t, 1.5f, 9.0f);
	t = a->add_track(Animation::TYPE_METHOD);
	a->track_set_path(t, NodePath("Probe"));
	auto method_key = [&](float p_time, int p_args) {
		Dictionary d;
		d["method"] = "touch";
		Array args;
		for (int i = 0; i < p_args; i++) {
			args.push_back(1);
		}
		d["args"] = args;
		a->track_insert_key(t, p_time, d);
	};
	method_key(0.25f, 5);
	method_key(0.75f, 6);
	tree->set_tree_root(anim_node("a"));
	tree->advance(0); // a pure seek sets no discrete key and calls nothing
	EXPECT_FLOAT_EQ(probe->value, 0);
	errors.clear();
	tree->advance(1);
	EXPECT_FLOAT_EQ(probe->value, 7);
	EXPECT_TRUE(errors.has_from("_process_graph", "Condition \"s > 5\" is true. Continuing."));
	EXPECT_EQ(take_log(), Log({})); // deferred
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(take_log(), Log({ "Probe.touch(5)" }));

	// Outside the scene tree the pass runs but calls nothing.
	tree->set("parameters/time", 0.0f);
	parent->remove_child(tree);
	tree->advance(1);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(take_log(), Log({}));
	EXPECT_FLOAT_EQ(probe->value, 7);
	parent->add_child(tree);
}

TEST_F(AnimationTreeTest, ANestedPlayerRestsAtTheEndOfAShortAnimation) {
	AnimationPlayer *sub = memnew(AnimationPlayer);
	sub->set_name("Sub");
	sub->set_animation_process_mode(AnimationPlayer::ANIMATION_PROCESS_MANUAL);
	parent->add_child(sub);
	Ref<Animation> spin;
	spin.instance();
	spin->set_length(1);
	sub->add_animation("spin", spin);
	Ref<Animation> a = ramp("a", 0, 10, 4);
	const int t = a->add_track(Animation::TYPE_ANIMATION);
	a->track_set_path(t, NodePath("Sub"));
	a->animation_track_insert_key(t, 0.5f, "spin");
	probe_one("a");
	tree->advance(0);
	root_probe->seek_next = true;
	root_probe->seek_to = 3;
	tree->advance(0);
	EXPECT_TRUE(sub->is_playing());
	EXPECT_EQ(sub->get_current_animation(), "spin");
	EXPECT_FLOAT_EQ(sub->get_current_animation_position(), 1);
	// "[stop]" stops only what the tree started.
	a->animation_track_insert_key(t, 3.5f, "[stop]");
	tree->advance(0.75f);
	EXPECT_FALSE(sub->is_playing());
	// Within a longer animation, the time since the key: not its end.
	spin->set_length(4);
	root_probe->seek_next = true;
	root_probe->seek_to = 1.5f;
	tree->advance(0);
	EXPECT_FLOAT_EQ(sub->get_current_animation_position(), 1);
}

TEST_F(AnimationTreeTest, HandlersThatClearTheRecordsOrFreeTheTree) {
	Ref<Animation> a = ramp("a", 0, 10, 2);
	const int t = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(t, NodePath("Probe:value"));
	a->value_track_set_update_mode(t, Animation::UPDATE_DISCRETE);
	a->track_insert_key(t, 0.5f, 1.0f);
	a->track_insert_key(t, 0.6f, 2.0f);
	tree->set_tree_root(anim_node("a"));
	tree->advance(0);

	// The player's library changes from inside the pass: the records go, the pass stops.
	probe->on_value = [&](float) {
		probe->on_value = nullptr;
		a->add_track(Animation::TYPE_VALUE); // the player drops its caches and says so
	};
	tree->advance(1);
	EXPECT_FLOAT_EQ(probe->value, 1);
	tree->advance(0.1f);
	EXPECT_FLOAT_EQ(x(), 5.5f);

	// Freed by a setter it called: the free waits for the pass to end.
	const ObjectID id = tree->get_instance_id();
	probe->on_value = [&](float) {
		probe->on_value = nullptr;
		memdelete(tree);
	};
	tree->set("parameters/time", 0.0f);
	tree->advance(1);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_FLOAT_EQ(probe->value, 2);
}

// A change a listener makes while a change is passed on is passed on too:
// every listener hears both.
TEST_F(AnimationTreeTest, AChangeMadeWhileAChangeIsPassedOnReachesEveryListener) {
	SignalRecorder::register_once();
	SignalRecorder *l = memnew(SignalRecorder);
	SignalRecorder *m = memnew(SignalRecorder);
	Ref<AnimationNodeBlendSpace1D> outer, inner;
	outer.instance();
	inner.instance();
	outer->add_blend_point(inner, 0);
	outer->connect("tree_changed", l, "rec0", varray(String("L")));
	outer->connect("tree_changed", m, "rec0", varray(String("M")));
	Ref<AnimationNodeAnimation> first, second;
	first.instance();
	second.instance();
	bool changed = false;
	l->hook = [&](const std::string &) {
		if (!changed) {
			changed = true;
			inner->add_blend_point(second, 1);
		}
	};
	take_log();
	inner->add_blend_point(first, 0);
	EXPECT_EQ(take_log(), Log({ "L()", "L()", "M()", "M()" }));
	memdelete(l);
	memdelete(m);
}

// A graph of each kind that holds itself, as a file may say: a change goes
// once around the loop instead of without end, and the tree's pass refuses
// the loop with a report.
TEST_F(AnimationTreeTest, AGraphHoldingItselfPassesAChangeOnceAroundAndAPassReportsIt) {
	SignalRecorder::register_once();
	SignalRecorder *heard = memnew(SignalRecorder);
	struct Case {
		const char *kind;
		std::function<Ref<AnimationRootNode>()> make_loop;
		std::function<void(const Ref<AnimationRootNode> &)> break_loop;
	};
	const Case cases[] = {
		{ "1D blend space",
				[]() { Ref<AnimationNodeBlendSpace1D> n; n.instance(); n->add_blend_point(n, 0); return Ref<AnimationRootNode>(n); },
				[](const Ref<AnimationRootNode> &n) { Ref<AnimationNodeBlendSpace1D>(n)->remove_blend_point(0); } },
		{ "2D blend space",
				[]() { Ref<AnimationNodeBlendSpace2D> n; n.instance(); n->add_blend_point(n, Vector2()); return Ref<AnimationRootNode>(n); },
				[](const Ref<AnimationRootNode> &n) { Ref<AnimationNodeBlendSpace2D>(n)->remove_blend_point(0); } },
		{ "blend tree",
				[]() { Ref<AnimationNodeBlendTree> n; n.instance(); n->add_node("Self", n); n->connect_node("output", 0, "Self"); return Ref<AnimationRootNode>(n); },
				[](const Ref<AnimationRootNode> &n) { Ref<AnimationNodeBlendTree>(n)->remove_node("Self"); } },
		{ "state machine",
				[]() { Ref<AnimationNodeStateMachine> n; n.instance(); n->add_node("Self", n); n->set_start_node("Self"); return Ref<AnimationRootNode>(n); },
				[](const Ref<AnimationRootNode> &n) { Ref<AnimationNodeStateMachine>(n)->remove_node("Self"); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.kind);
		Ref<AnimationRootNode> loop = c.make_loop();
		heard->listen(loop.ptr(), "tree_changed", 0);
		take_log();
		loop->emit_signal("tree_changed");
		// The signal itself, then the loop's one relay of it.
		EXPECT_EQ(take_log(), Log({ "tree_changed()", "tree_changed()" }));
		tree->set_tree_root(loop);
		errors.clear();
		tree->advance(0.1f);
		EXPECT_GE(errors.count(), 1u);
		tree->set_tree_root(Ref<AnimationNode>());
		c.break_loop(loop);
	}
	memdelete(heard);
}

} // namespace QV_TEST_UNIT
