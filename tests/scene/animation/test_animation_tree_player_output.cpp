// AnimationTreePlayer's passes: when they run, how tracks of each type are
// summed per target and written, transforms and bones, method calls in the
// time window of a step, and what a called method may do to the player.

#include "tests/scene/animation/animation_tree_player_fixture.h"

#include "core/math/transform.h"
#include "scene/3d/skeleton.h"

namespace QV_TEST_UNIT {

// A 3D node that counts the writes of its local transform.
class CountingSpatial : public Spatial {
	QVCLASS(CountingSpatial, Spatial);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_LOCAL_TRANSFORM_CHANGED) {
			writes++;
		}
	}
	static void _bind_methods() {}

public:
	int writes = 0;
	CountingSpatial() {
		// The transform is set before the notices are switched on, so this write is not counted.
		// (9, 9, 9) lies away from the identity, which lets a test tell a written identity from a
		// node left alone.
		set_transform(Transform(Basis(), Vector3(9, 9, 9)));
		set_notify_local_transform(true);
	}
};

class TreeOutput : public TreePlayerFixture {
protected:
	// out <- mix "m" <- (A, B), amount p_amount.
	void mix_of(const Ref<Animation> &p_a, const Ref<Animation> &p_b, float p_amount) {
		// The leaves are replaced on each call so that new animations take over the names A and B,
		// while the mix node is kept and only gets its links and amount again. The amount is B's
		// weight; A stays at full weight.
		player->remove_node("A");
		player->remove_node("B");
		add_anim("A", p_a);
		add_anim("B", p_b);
		if (!player->node_exists("m")) {
			player->add_node(ATP::NODE_MIX, "m");
		}
		player->connect_nodes("A", "m", 0);
		player->connect_nodes("B", "m", 1);
		player->connect_nodes("m", "out", 0);
		player->mix_node_set_amount("m", p_amount);
	}
	static Ref<Animation> transform_anim(const char *p_path, const Vector3 &p_loc, const Quat &p_rot, const Vector3 &p_scale) {
		Ref<Animation> a;
		a.instance();
		const int t = a->add_track(Animation::TYPE_TRANSFORM);
		a->track_set_path(t, NodePath(p_path));
		a->transform_track_insert_key(t, 0, p_loc, p_rot, p_scale);
		return a;
	}
	static void add_method_keys(const Ref<Animation> &p_anim, const char *p_path, std::initializer_list<std::pair<float, Array>> p_calls, const char *p_method) {
		const int t = p_anim->add_track(Animation::TYPE_METHOD);
		p_anim->track_set_path(t, NodePath(p_path));
		for (const auto &c : p_calls) {
			// A Dictionary is shared by reference when copied, so each key gets a new one instead
			// of refilling one that an earlier key could still hold.
			Dictionary d;
			d["method"] = p_method;
			d["args"] = c.second;
			p_anim->track_insert_key(t, c.first, d);
		}
	}
};

// Each sum starts from the zero of the property's type, not from its present value, then takes A's
// key at full weight and B's at the mix amount. Vector3(7, 7, 7) therefore leaves no trace: (1, 2,
// 3) + 0.25 * (2, 2, 2) = (1.5, 2.5, 3.5). Bool and plane are not scaled but take the key from
// weight 0.5 up, and a type without a zero ends as Nil.
TEST_F(TreeOutput, ValuesBlendByType) {
	// The int 3 * 0.5 = 1.5 is stored as 2, and INT32_MAX twice, or INT32_MIN one and a half
	// times, stops at the limit of the range. Colours are cut at 1 (1 + 0.7) but not at 0, so -1
	// survives; both keys there have alpha 0, so the alpha of 1 comes from the value the sum
	// starts at.
	const struct {
		const char *what;
		Variant start; // the property's value before the pass
		Variant a; // A's key, Nil for no track
		Variant b; // B's key, added at the mix amount
		float amount;
		Variant expected;
	} cases[] = {
		{ "int rounds half up", 0, Variant(), 3, 0.5f, 2 },
		{ "int sums stay in range", 0, INT32_MAX, INT32_MAX, 1, INT32_MAX },
		{ "negative int sums too", 0, INT32_MIN, INT32_MIN, 0.5f, INT32_MIN },
		{ "float", 0.0, Variant(), 3.0, 0.5f, 1.5 },
		{ "int plus float is float", 0, Variant(), 2.5, 0.5f, 1.25 },
		{ "vector2", Vector2(), Vector2(2, 4), Vector2(2, 0), 0.5f, Vector2(3, 4) },
		{ "vector3", Vector3(7, 7, 7), Vector3(1, 2, 3), Vector3(2, 2, 2), 0.25f, Vector3(1.5, 2.5, 3.5) },
		{ "rect2", Rect2(), Rect2(1, 1, 2, 2), Rect2(2, 2, 2, 2), 0.5f, Rect2(2, 2, 3, 3) },
		{ "colour channels stop at 1", Color(0.5, 0.5, 0.5), Color(1, 1, 1, 1), Color(1, 1, 1, 1), 0.7f, Color(1, 1, 1, 1) },
		{ "colour keeps negative sums", Color(), Color(-1, 0.25, 0, 0), Color(0, 0.5, 0, 0), 0.5f, Color(-1, 0.5, 0, 1) },
		{ "bool under half keeps its zero", true, Variant(), true, 0.4f, false },
		{ "bool from half takes the key", false, Variant(), true, 0.5f, true },
		{ "plane from half takes the key", Plane(1, 2, 3, 4), Variant(), Plane(0, 1, 0, 5), 0.5f, Plane(0, 1, 0, 5) },
		{ "plane under half keeps its zero", Plane(1, 2, 3, 4), Variant(), Plane(0, 1, 0, 5), 0.25f, Plane() },
		{ "text has no zero: nil", String("kept"), Variant(), String("abc"), 1, Variant() },
		{ "transform2d has no zero: nil", Transform2D(), Variant(), Transform2D(0, Vector2(1, 2)), 1, Variant() },
		{ "mismatched types keep the sum", 0.0, Variant(), Vector2(1, 1), 1, 0.0 },
	};
	for (const auto &c : cases) {
		target->set("p", c.start);
		// A case without a key for A still needs an animation there, so that the mix has both
		// inputs; an empty one adds nothing.
		const Ref<Animation> a = c.a.get_type() == Variant::NIL ? anim({}) : anim({ { "p", c.a } });
		mix_of(a, anim({ { "p", c.b } }), c.amount);
		player->advance(0.1f);
		EXPECT_EQ(value_text(target->get("p")), value_text(c.expected)) << c.what;
	}
}

TEST_F(TreeOutput, DiscreteKeysReplaceInReachedOrder) {
	Ref<Animation> a = anim({ { "p", String("first") } });
	Ref<Animation> b = anim({ { "p", String("second") } });
	a->track_insert_key(0, 0.5f, String("first later"));
	for (const Ref<Animation> &x : { a, b }) {
		x->value_track_set_update_mode(0, Animation::UPDATE_DISCRETE);
	}
	target->set("p", String());
	mix_of(a, b, 0.01f);
	player->advance(0);
	EXPECT_EQ(target->get("p"), Variant("second")) << "B comes after A in the chain and wins at any weight";
	// The animations change places: node A now holds b, and node B holds a, whose key at 0.5 is
	// passed by the 0.6 step and written last.
	mix_of(b, a, 0.01f);
	player->advance(0.6f);
	EXPECT_EQ(target->get("p"), Variant("first later"));
	// At weight 0 a node is skipped altogether.
	player->mix_node_set_amount("m", 0);
	player->advance(0);
	EXPECT_EQ(target->get("p"), Variant("second"));
}

// Before its first key a discrete track reads the key the search finds,
// none: the key's index report, and Nil is what the pass writes.
TEST_F(TreeOutput, ADiscreteTrackBeforeItsFirstKeyWritesNilWithTheKeysReport) {
	Ref<Animation> a = anim({ { "p", String("late") } });
	a->track_remove_key(0, 0);
	a->track_insert_key(0, 0.5f, String("late"));
	a->value_track_set_update_mode(0, Animation::UPDATE_DISCRETE);
	add_anim("A", a);
	player->connect_nodes("A", "out", 0);
	target->set("p", String("kept"));
	errors.clear();
	player->advance(0.1f);
	EXPECT_EQ(value_text(target->get("p")), value_text(Variant()));
	EXPECT_EQ(errors.last(), "Index p_key_idx = -1 is out of bounds (vt->values.size() = 1).");
	// The first pass only resets to 0, whatever its step, so this one lands on 0.5 itself: a key
	// counts as reached at its own time.
	player->advance(0.5f);
	EXPECT_EQ(target->get("p"), Variant("late"));
}

TEST_F(TreeOutput, TransformsAndBonesSumWithTheirWeights) {
	// Class registration lasts for the whole process, so the flag keeps a repeated run of this
	// test from registering the class twice.
	static bool registered = false;
	if (!registered) {
		registered = true;
		ClassDB::register_class<CountingSpatial>();
	}
	CountingSpatial *body = memnew(CountingSpatial);
	body->set_name("Body");
	parent->add_child(body);
	CountingSpatial *idle = memnew(CountingSpatial);
	idle->set_name("Idle");
	parent->add_child(idle);
	Skeleton *skel = memnew(Skeleton);
	skel->set_name("Skel");
	// Three bones come before hip, which gets index 3; bones 0 to 2 have no track and must keep
	// their identity pose.
	for (const char *name : { "a", "b", "c", "hip" }) {
		skel->add_bone(name);
	}
	parent->add_child(skel);

	Ref<Animation> a = transform_anim("Body", Vector3(2, 0, 0), Quat(Vector3(0, 1, 0), Math_PI / 2), Vector3(2, 2, 2));
	const int bone = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(bone, NodePath("Skel:hip"));
	a->transform_track_insert_key(bone, 0, Vector3(1, 2, 3), Quat(), Vector3(1, 1, 1));
	const int idle_track = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(idle_track, NodePath("Idle"));
	a->transform_track_insert_key(idle_track, 0, Vector3(5, 5, 5), Quat(), Vector3(1, 1, 1));
	// Disabled, the track adds nothing, yet its path still puts Idle among the targets of the
	// pass.
	a->track_set_enabled(idle_track, false);
	Ref<Animation> b = transform_anim("Body", Vector3(0, 2, 0), Quat(), Vector3(1, 1, 1));

	// Blend2 at 0.5: each animation at half weight.
	add_anim("A", a);
	add_anim("B", b);
	player->add_node(ATP::NODE_BLEND2, "n");
	player->connect_nodes("A", "n", 0);
	player->connect_nodes("B", "n", 1);
	player->connect_nodes("n", "out", 0);
	player->blend2_node_set_amount("n", 0.5f);
	player->advance(0);

	// At half weight each, the origin is (2, 0, 0) / 2 + (0, 2, 0) / 2 = (1, 1, 0), the scale lies
	// midway between 2 and 1, and A's quarter turn against none in B gives an eighth, Math_PI / 4.
	const Transform xform = body->get_transform();
	EXPECT_TRUE(xform.origin.is_equal_approx(Vector3(1, 1, 0))) << String(xform.origin).utf8().get_data();
	EXPECT_TRUE(xform.basis.get_scale().is_equal_approx(Vector3(1.5, 1.5, 1.5)));
	EXPECT_TRUE(xform.basis.get_rotation_quat().is_equal_approx(Quat(Vector3(0, 1, 0), Math_PI / 4)));
	EXPECT_EQ(body->writes, 1);
	// Only A has a track for hip, and the missing half is not made up for: (1, 2, 3) * 0.5 = (0.5,
	// 1, 1.5).
	EXPECT_TRUE(skel->get_bone_pose(3).origin.is_equal_approx(Vector3(0.5, 1, 1.5)));
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(skel->get_bone_pose(i), Transform());
	}
	// A target reached only by a disabled track still gets written: the identity.
	EXPECT_EQ(idle->writes, 1);
	EXPECT_EQ(idle->get_transform(), Transform());

	// A transform track on a node of no 3D kind writes nothing.
	Ref<Animation> flat = transform_anim("Target", Vector3(1, 1, 1), Quat(), Vector3(1, 1, 1));
	player->animation_node_set_animation("B", flat);
	player->advance(0);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(TreeOutput, MethodKeysFireInTheStepWindow) {
	Ref<Animation> a = anim({}, 1, true);
	add_method_keys(a, "Log", { { 0.25f, array_of({ 1 }) }, { 0.75f, array_of({ 2 }) }, { 0.8f, array_of({ 3 }) } }, "touch");
	add_anim("A", a);
	player->connect_nodes("A", "out", 0);
	// Positions go 0 (reset), 0.5, 1, and after the wrap 0.5 again. A key is called when the step
	// passes it: 0 to 0.5 takes 0.25, and 0.5 to 1 takes 0.75 and 0.8 in that order. A step of 0
	// has an empty window.
	const struct {
		float step;
		std::vector<std::string> calls;
	} steps[] = {
		{ 0.5f, {} }, // the reset pass seeks and calls nothing
		{ 0.5f, { "Log:touch 1" } },
		{ 0.5f, { "Log:touch 2", "Log:touch 3" } },
		{ 0.5f, { "Log:touch 1" } }, // wrapped
		{ 0, {} },
	};
	for (const auto &s : steps) {
		scene_log().clear();
		player->advance(s.step);
		EXPECT_EQ(scene_log_with("touch"), s.calls) << s.step;
	}
}

// The method keys all fall into one step of 0.5, and track order agrees with key time, so each
// call meets what the earlier ones left: node A gone, the nested pass refused, Log freed with a
// key still to come, and last the player freed inside its own advance.
TEST_F(TreeOutput, CalledMethodsMayEditOrFreeThePlayer) {
	zero({ "a" });
	Ref<Animation> a = anim({ { "a", 1.0 } });
	// The player removes the very node being summed, asks for a pass from
	// inside one, then frees the target of a later key, then itself.
	add_method_keys(a, "Tree", { { 0.1f, array_of({ "A" }) } }, "remove_node");
	add_method_keys(a, "Tree", { { 0.2f, array_of({ 0.5 }) } }, "advance");
	add_method_keys(a, "Log", { { 0.3f, Array() }, { 0.35f, Array() } }, "free");
	add_method_keys(a, "Tree", { { 0.4f, Array() } }, "free");
	add_anim("A", a);
	player->connect_nodes("A", "out", 0);
	player->advance(0);
	// Ids are taken while both objects live: their pointers can't be used after the step, but a
	// lookup by id gives null for a freed object.
	const ObjectID log_id = log->get_instance_id();
	const ObjectID player_id = player->get_instance_id();
	player->advance(0.5f);
	EXPECT_TRUE(errors.has("Condition \"pass_depth > 0\" is true."));
	EXPECT_EQ(ObjectDB::get_instance(log_id), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(player_id), nullptr);
	EXPECT_FLOAT_EQ(val("a"), 1) << "the pass finished with the removed node";
	// The player freed itself, so the fixture's pointer is cleared to keep later code from using
	// it.
	player = nullptr;
}

TEST_F(TreeOutput, TrackTargetsResolveOncePerRebuild) {
	zero({ "a" });
	Ref<Animation> a = anim({ { "a", 1.0 } });
	const int t = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(t, NodePath("Nobody:x"));
	a->track_insert_key(t, 0, 1.0);
	add_anim("A", a);
	player->connect_nodes("A", "out", 0);
	const std::string warning = "Animation track references unknown Node: 'Nobody:x'.";
	// Counts over everything captured so far, since errors is not cleared between the passes;
	// hence 1 first and then 2.
	auto warnings = [&]() {
		int n = 0;
		for (const CapturedError &e : errors.errors) {
			n += e.error == warning;
		}
		return n;
	};
	player->advance(0);
	player->advance(0.1f);
	EXPECT_EQ(warnings(), 1);
	EXPECT_FLOAT_EQ(val("a"), 1) << "the rest of the animation plays";
	player->recompute_caches();
	player->advance(0.1f);
	EXPECT_EQ(warnings(), 2);

	// A target freed between passes is skipped, not written.
	target->set("a", 0.0);
	memdelete(target);
	target = nullptr;
	// Nothing is compared here: the check is that the pass returns although the animation still
	// has a track for the freed node.
	player->advance(0.1f);

	// A missing base node leaves every track out.
	errors.clear();
	player->set_base_path(NodePath("Nowhere"));
	player->advance(0.1f);
	// The report quotes the return value the way NULL expands, so this text holds for toolchains
	// that spell it __null.
	EXPECT_TRUE(errors.has("Condition \"!parent\" is true. Returned: __null"));
}

TEST_F(TreeOutput, PassesFollowTheActiveSwitchAndProcessMode) {
	// At a length of 100 the position never wraps in this test, so each reading is the plain sum
	// of the steps since the last reset.
	add_anim("A", anim({ { "a", 1.0 } }, 100));
	zero({ "a" });
	player->connect_nodes("A", "out", 0);
	player->advance(0.5f);
	player->advance(0.5f);
	ASSERT_FLOAT_EQ(player->animation_node_get_position("A"), 0.5f);

	frame(0.25f);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 0.5f) << "inactive: no frame pass";
	EXPECT_FALSE(player->is_processing_internal());

	player->set_active(true);
	EXPECT_TRUE(player->is_processing_internal());
	EXPECT_FALSE(player->is_physics_processing_internal());
	frame(0.25f);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 0) << "the first pass after switching on is a reset";
	frame(0.25f);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 0.25f);

	player->set_animation_process_mode(ATP::ANIMATION_PROCESS_PHYSICS);
	EXPECT_FALSE(player->is_processing_internal());
	EXPECT_TRUE(player->is_physics_processing_internal());
	frame(0.25f);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 0.5f) << "one physics pass per frame";

	player->reset();
	frame(0.25f);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 0);

	player->set_active(false);
	EXPECT_FALSE(player->is_physics_processing_internal());
	player->set_animation_process_mode(ATP::ANIMATION_PROCESS_IDLE);
	EXPECT_FALSE(player->is_processing_internal()) << "inactive: the mode is only stored";
	EXPECT_EQ(player->get_animation_process_mode(), ATP::ANIMATION_PROCESS_IDLE);
	player->advance(0.5f);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 0.5f) << "advance runs whatever the switch";

	// An incomplete graph stops every pass.
	player->disconnect_nodes("out", 0);
	player->advance(0.5f);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 0.5f);

	// The deprecation warning is given once per process, not per player.
	errors.clear();
	AnimationTreePlayer *second = memnew(AnimationTreePlayer);
	// The fixture's own player was constructed first and used up the warning. The parent takes
	// over the second one.
	parent->add_child(second);
	EXPECT_FALSE(errors.has("This method has been deprecated and will be removed in the future."));

	// A mode of neither kind is stored as given and switches no processing on: no frame passes.
	player->connect_nodes("A", "out", 0);
	player->set_active(true);
	errors.clear();
	player->set_animation_process_mode(ATP::AnimationProcessMode(7));
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(int(player->get_animation_process_mode()), 7);
	EXPECT_FALSE(player->is_processing_internal());
	EXPECT_FALSE(player->is_physics_processing_internal());
	frame(0.25f);
	EXPECT_FLOAT_EQ(player->animation_node_get_position("A"), 0.5f);
	player->set_animation_process_mode(ATP::ANIMATION_PROCESS_IDLE);
	EXPECT_TRUE(player->is_processing_internal());
}

} // namespace QV_TEST_UNIT
