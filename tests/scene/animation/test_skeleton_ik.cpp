// FABRIK on straight chains of unit bones (4 and 10 below the root): the
// chain's middle, reachable targets met within the distance asked for,
// unreachable ones stretched towards, bone lengths kept, the magnet's side,
// no iterations; and the SkeletonIK node that runs it.

#include "scene/3d/skeleton.h"
#include "scene/animation/skeleton_ik.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class SkeletonIKTest : public SpatialFixture {
protected:
	Skeleton *sk = nullptr;

	// A root at the origin and p_bones bones above it, one unit apart on y.
	void SetUp() override {
		SpatialFixture::SetUp();
		sk = memnew(Skeleton);
		sk->set_name("sk");
		root()->add_child(sk);
	}
	void straight(int p_bones) {
		for (int i = 0; i <= p_bones; i++) {
			sk->add_bone("b" + itos(i));
			if (i > 0) {
				sk->set_bone_parent(i, i - 1);
				sk->set_bone_rest(i, Transform(Basis(), Vector3(0, 1, 0)));
			}
		}
	}
	Vector3 at(int p_bone) { return sk->get_bone_global_pose(p_bone).origin; }
	// Solves the whole chain towards p_target once.
	void solve(int p_bones, const Vector3 &p_target, int p_iterations, bool p_magnet = false, const Vector3 &p_magnet_at = Vector3()) {
		FabrikInverseKinematic::Task *task = FabrikInverseKinematic::build_task(sk, 0, p_bones, Transform(Basis(), p_target));
		ASSERT_TRUE(task);
		task->max_iterations = p_iterations;
		FabrikInverseKinematic::solve(task, 1.0, true, p_magnet, p_magnet_at);
		FabrikInverseKinematic::delete_task(task);
	}
	void expect_unit_bones(int p_bones) {
		for (int i = 1; i <= p_bones; i++) {
			EXPECT_NEAR((at(i) - at(i - 1)).length(), 1, 1e-3) << i;
		}
	}
};

} // namespace

TEST_F(SkeletonIKTest, TheMiddleOfAChainIsHalfWayDown) {
	straight(4);
	struct Case {
		int tip;
		int middle; // -1: none
	};
	const Case cases[] = { { 1, -1 }, { 2, 1 }, { 3, 2 }, { 4, 2 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tip);
		FabrikInverseKinematic::Task *task = FabrikInverseKinematic::build_task(sk, 0, c.tip, Transform());
		ASSERT_TRUE(task);
		const FabrikInverseKinematic::ChainItem *middle = task->chain.middle_item;
		EXPECT_EQ(middle ? middle->bone : -1, c.middle);
		EXPECT_EQ(task->chain.tips[0].item->bone, c.tip);
		EXPECT_FLOAT_EQ(task->chain.tips[0].item->length, 1);
		FabrikInverseKinematic::delete_task(task);
	}
	errors.clear();
	EXPECT_EQ(FabrikInverseKinematic::build_task(sk, 2, 1, Transform()), nullptr);
	EXPECT_EQ(errors.last(), "Condition \"p_task->root_bone >= ee->tip_bone\" is true. Returned: false");
	EXPECT_EQ(FabrikInverseKinematic::build_task(sk, -1, 1, Transform()), nullptr);
	EXPECT_EQ(FabrikInverseKinematic::build_task(sk, 0, 9, Transform()), nullptr);

	// Bones 1 and 2 each other's parent: the walk up from the tip never
	// comes down to the root, and the chain is refused rather than followed.
	sk->set_bone_parent(1, 2);
	errors.clear();
	EXPECT_EQ(FabrikInverseKinematic::build_task(sk, 0, 2, Transform()), nullptr);
	ASSERT_FALSE(errors.errors.empty());
	EXPECT_EQ(errors.errors.back().message, "The bone parents of the chain form a cycle.");
}

TEST_F(SkeletonIKTest, ChainsOfFourAndTenReachWhatTheyCanAndStretchTowardsTheRest) {
	struct Case {
		int bones;
		Vector3 target;
		bool reachable;
	};
	const Case cases[] = {
		{ 4, Vector3(2, 2, 0), true },
		{ 4, Vector3(-1, 1, 2.5f), true },
		{ 4, Vector3(0, 0, 10), false },
		{ 10, Vector3(3, 6, 2), true },
		{ 10, Vector3(-4, 0, -4), true },
		{ 10, Vector3(20, 20, 0), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.bones) + " " + String(c.target).utf8().get_data());
		sk->clear_bones();
		straight(c.bones);
		solve(c.bones, c.target, 100);
		EXPECT_TRUE(at(0).is_equal_approx(Vector3())); // the root never moves
		expect_unit_bones(c.bones);
		if (c.reachable) {
			EXPECT_LE((at(c.bones) - c.target).length(), 0.01f);
		} else {
			const Vector3 dir = c.target.normalized();
			for (int i = 1; i <= c.bones; i++) {
				EXPECT_TRUE((at(i) - dir * float(i)).length() < 1e-2f) << i << " " << String(at(i)).utf8().get_data();
			}
		}
		// The tip takes the goal's orientation.
		EXPECT_TRUE(sk->get_bone_global_pose(c.bones).basis.is_equal_approx(Basis()));
	}
}

TEST_F(SkeletonIKTest, TheMagnetChoosesTheSideTheChainBendsTo) {
	straight(2);
	for (float side : { 5.0f, -5.0f }) {
		SCOPED_TRACE(side);
		sk->clear_bones_global_pose_override();
		solve(2, Vector3(0, 1.5f, 0), 100, true, Vector3(side, 1, 0));
		EXPECT_GT(at(1).x * side, 0.1f);
		EXPECT_LE((at(2) - Vector3(0, 1.5f, 0)).length(), 0.01f);
		expect_unit_bones(2);
	}
}

// Each joint's basis turns with its bone, so it points the bone's rest
// direction at the next joint; a partial blend aims at the point between
// the tip and the target; the tip composes or takes the goal's basis.
TEST_F(SkeletonIKTest, BasesFollowTheBonesAndBlendingAimsPartWay) {
	struct Case {
		float blending;
		bool override_tip;
		Vector3 reached;
	};
	const Basis goal_basis(Vector3(0, 0, 1), 0.3f);
	const Basis start_tip(Vector3(1, 0, 0), 0.5f);
	const Case cases[] = {
		{ 1.0f, true, Vector3(1, 1, 0) },
		{ 1.0f, false, Vector3(1, 1, 0) },
		{ 0.5f, true, Vector3(0.5f, 1.5f, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.blending) + (c.override_tip ? " override" : " compose"));
		sk->clear_bones();
		straight(2);
		sk->set_bone_rest(2, Transform(start_tip, Vector3(0, 1, 0)));
		FabrikInverseKinematic::Task *task = FabrikInverseKinematic::build_task(sk, 0, 2, Transform(goal_basis, Vector3(1, 1, 0)));
		ASSERT_TRUE(task);
		task->max_iterations = 100;
		task->min_distance = 1e-4f;
		FabrikInverseKinematic::solve(task, c.blending, c.override_tip, false, Vector3());
		FabrikInverseKinematic::delete_task(task);
		EXPECT_LE((at(2) - c.reached).length(), 0.01f) << String(at(2)).utf8().get_data();
		expect_unit_bones(2);
		for (int i = 0; i < 2; i++) {
			const Vector3 towards = (at(i + 1) - at(i)).normalized();
			EXPECT_TRUE(sk->get_bone_global_pose(i).basis.xform(Vector3(0, 1, 0)).is_equal_approx(towards)) << i;
		}
		if (c.blending >= 0.99f) {
			const Basis tip = sk->get_bone_global_pose(2).basis;
			EXPECT_TRUE(tip.is_equal_approx(c.override_tip ? goal_basis : start_tip * goal_basis));
		}
	}
}

TEST_F(SkeletonIKTest, NoIterationsStillWriteEveryBoneWhereItWas) {
	straight(4);
	solve(4, Vector3(2, 2, 0), 0);
	for (int i = 0; i <= 4; i++) {
		EXPECT_TRUE(at(i).is_equal_approx(Vector3(0, float(i), 0))) << i;
	}
	// The overrides stay: a new rest below does not move the bones.
	sk->set_bone_rest(3, Transform(Basis(), Vector3(5, 0, 0)));
	EXPECT_TRUE(at(3).is_equal_approx(Vector3(0, 3, 0)));
	solve(4, Vector3(2, 2, 0), -3); // negative counts run none either
	EXPECT_TRUE(at(4).is_equal_approx(Vector3(0, 4, 0)));
}

// The bone choices start with an empty one, a skeleton of no bones too.
TEST_F(SkeletonIKTest, BoneChoicesStartWithAnEmptyOne) {
	SkeletonIK *ik = memnew(SkeletonIK);
	sk->add_child(ik);
	const auto root_hint = [&] {
		List<PropertyInfo> props;
		ik->get_property_list(&props);
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().name == "root_bone") {
				return E->get().hint_string;
			}
		}
		return String("(none)");
	};
	EXPECT_EQ(root_hint(), "--,");
	sk->add_bone("Hips");
	EXPECT_EQ(root_hint(), "--,Hips");
}

TEST_F(SkeletonIKTest, TheNodeSolvesEveryIdlePassOrOnce) {
	for (const char *n : { "Hips", "Spine", "Head" }) {
		sk->add_bone(n);
	}
	sk->set_bone_parent(1, 0);
	sk->set_bone_parent(2, 1);
	sk->set_bone_rest(1, Transform(Basis(), Vector3(0, 1, 0)));
	sk->set_bone_rest(2, Transform(Basis(), Vector3(0, 1, 0)));
	SkeletonIK *ik = memnew(SkeletonIK);
	ik->set_root_bone("Hips");
	ik->set_tip_bone("Head");
	ik->set_target_transform(Transform(Basis(), Vector3(1, 1, 0)));
	sk->add_child(ik);
	EXPECT_EQ(ik->get_parent_skeleton(), sk);
	EXPECT_EQ(ik->get_process_priority(), 1);
	List<PropertyInfo> props;
	ik->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "root_bone" || E->get().name == "tip_bone") {
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_ENUM);
			EXPECT_EQ(E->get().hint_string, "--,Hips,Spine,Head");
		}
	}

	// Interpolation at 0.01 or below does nothing at all.
	ik->set_interpolation(0.01f);
	ik->start(true);
	EXPECT_TRUE(at(2).is_equal_approx(Vector3(0, 2, 0)));
	ik->set_interpolation(1);
	ik->start();
	EXPECT_TRUE(ik->is_running());
	frame();
	EXPECT_LE((at(2) - Vector3(1, 1, 0)).length(), 0.011f);
	// Once: stops the running node and solves a single time.
	ik->set_target_transform(Transform(Basis(), Vector3(-1, 1, 0)));
	ik->start(true);
	EXPECT_FALSE(ik->is_running());
	EXPECT_LE((at(2) - Vector3(-1, 1, 0)).length(), 0.011f);

	// A target node that is no Spatial leaves the transform in charge; a
	// Spatial one is followed.
	Node *plain = add(root(), "plain");
	ik->set_target_node(ik->get_path_to(plain));
	ik->set_target_transform(Transform(Basis(), Vector3(0, 1, 1)));
	ik->start(true);
	EXPECT_LE((at(2) - Vector3(0, 1, 1)).length(), 0.011f);
	LogSpatial *target = spatial(root(), "target");
	target->set_translation(Vector3(0, 1, -1));
	ik->set_target_node(ik->get_path_to(target));
	ik->start(true);
	EXPECT_LE((at(2) - Vector3(0, 1, -1)).length(), 0.011f);
	// Out of the tree it has no global transform: the report, not the target transform.
	root()->remove_child(target);
	errors.clear();
	ik->start(true);
	EXPECT_EQ(errors.last(), "Condition \"!is_inside_tree()\" is true. Returned: Transform()");
	memdelete(target);
	ik->start(true); // a freed target is not used
	EXPECT_LE((at(2) - Vector3(0, 1, 1)).length(), 0.011f);
}

} // namespace QV_TEST_UNIT
