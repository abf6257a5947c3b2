// Skeleton: bone names and parents, the parents-first order and its
// reports, global poses from rests, poses, custom poses and overrides,
// one coalesced update per flush, bound nodes, and the stored bones.

#include "scene/3d/skeleton.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

bool near(const Transform &p_a, const Transform &p_b) {
	return p_a.is_equal_approx(p_b);
}

class SkeletonTest : public SpatialFixture {
protected:
	Skeleton *sk = nullptr;
	int updates = 0;

	void SetUp() override {
		SpatialFixture::SetUp();
		sk = memnew(Skeleton);
		sk->set_name("sk");
		LogNode *sink = add(root(), "sink");
		sink->on_touch = [this](LogNode *, int) { updates++; };
		sk->connect("skeleton_updated", sink, "touch", varray(0));
		root()->add_child(sk);
	}
	void flush_queue() { MessageQueue::get_singleton()->flush(); }
	// Bones named by p_names, each the child of the previous one, with rest
	// translations of one unit along x.
	void chain(std::initializer_list<const char *> p_names) {
		int i = sk->get_bone_count();
		for (const char *n : p_names) {
			sk->add_bone(n);
			sk->set_bone_parent(i, i - 1 >= 0 && i > 0 ? i - 1 : -1);
			sk->set_bone_rest(i, Transform(Basis(), Vector3(1, 0, 0)));
			i++;
		}
	}
};

} // namespace

TEST_F(SkeletonTest, NamesAreUniqueAndPlain) {
	sk->add_bone("hip");
	errors.clear();
	for (const char *bad : { "hip", "", "a/b", "a:b" }) {
		sk->add_bone(bad);
	}
	EXPECT_EQ(sk->get_bone_count(), 1);
	ASSERT_EQ(errors.count(), 4u);
	EXPECT_EQ(errors.errors[0].error, "Condition \"bones[i].name == p_name\" is true.");
	EXPECT_EQ(errors.errors[1].error, "Condition \"p_name == \"\" || p_name.find(\":\") != -1 || p_name.find(\"/\") != -1\" is true.");
	EXPECT_EQ(sk->find_bone("hip"), 0);
	EXPECT_EQ(sk->find_bone("Hip"), -1);

	errors.clear();
	sk->set_bone_parent(0, -2);
	EXPECT_EQ(errors.last(), "Condition \"p_parent != -1 && (p_parent < 0)\" is true.");
	EXPECT_EQ(sk->get_bone_parent(5), -1);
	EXPECT_EQ(errors.last(), "Index p_bone = 5 is out of bounds (bones.size() = 1).");
}

TEST_F(SkeletonTest, ParentsArePosedBeforeTheirChildren) {
	for (const char *n : { "b0", "b1", "b2" }) {
		sk->add_bone(n);
	}
	sk->set_bone_parent(0, 2);
	sk->set_bone_parent(2, 1);
	sk->set_bone_rest(0, Transform(Basis(), Vector3(0, 0, 1)));
	sk->set_bone_rest(1, Transform(Basis(), Vector3(1, 0, 0)));
	sk->set_bone_rest(2, Transform(Basis(), Vector3(0, 1, 0)));
	EXPECT_EQ(sk->get_bone_global_pose(0).origin, Vector3(1, 1, 1));

	// A parent past the bones is accepted, then reported and dropped.
	errors.clear();
	sk->set_bone_parent(0, 7);
	EXPECT_EQ(sk->get_bone_parent(0), 7);
	sk->get_bone_global_pose(0);
	EXPECT_EQ(errors.last(), "Bone 0 has invalid parent: 7");
	EXPECT_EQ(sk->get_bone_parent(0), -1);

	// Two bones parents of each other are reported once per ordering; a
	// bone that is its own parent is not.
	errors.clear();
	sk->set_bone_parent(0, 1);
	sk->set_bone_parent(1, 0);
	sk->get_bone_global_pose(0);
	sk->get_bone_global_pose(0);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Skeleton parenthood graph is cyclic");
	sk->unparent_bone_and_rest(1); // the walk up a cycle ends
	errors.clear();
	sk->set_bone_parent(2, 2);
	sk->get_bone_global_pose(2);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(SkeletonTest, GlobalPosesFollowTheTableOfSwitches) {
	sk->add_bone("root");
	sk->add_bone("child");
	sk->set_bone_parent(1, 0);
	const Transform R(Basis(Vector3(0, 0, 1), 0.5f), Vector3(1, 2, 3));
	const Transform P(Basis(Vector3(1, 0, 0), 0.25f), Vector3(0, 1, 0));
	const Transform R2(Basis(), Vector3(0, 0, 2));
	const Transform C(Basis(), Vector3(5, 0, 0));
	sk->set_bone_rest(0, R);
	sk->set_bone_pose(0, P);
	sk->set_bone_rest(1, R2);
	EXPECT_TRUE(near(sk->get_bone_global_pose(0), R * P));
	EXPECT_TRUE(near(sk->get_bone_global_pose(1), R * P * R2));

	// A custom pose sits between the rest and the pose; the identity is none.
	sk->set_bone_custom_pose(0, C);
	EXPECT_TRUE(near(sk->get_bone_global_pose(0), R * C * P));
	sk->set_bone_custom_pose(0, Transform());
	EXPECT_TRUE(near(sk->get_bone_global_pose(0), R * P));

	// A disabled bone ignores its pose: its parent's pose times its rest.
	sk->set_bone_pose(1, P);
	sk->set("bones/1/enabled", false);
	EXPECT_TRUE(near(sk->get_bone_global_pose(1), R * P * R2));
	// Rest left out too, on a root: the identity. Disabling the rest alone
	// waits for another edit.
	sk->set_bone_disable_rest(0, true);
	sk->set("bones/0/enabled", false);
	EXPECT_TRUE(near(sk->get_bone_global_pose(0), Transform()));
	sk->set_bone_disable_rest(0, false);
	EXPECT_TRUE(near(sk->get_bone_global_pose(0), Transform()));
	sk->set_bone_rest(0, R);
	EXPECT_TRUE(near(sk->get_bone_global_pose(0), R));
}

// A bone taken off its chain keeps its place: its new rest is its ancestors'
// rests composed from the root down, then its own.
TEST_F(SkeletonTest, AnUnparentedBoneKeepsItsRestPlace) {
	for (const char *n : { "root", "arm", "hand" }) {
		sk->add_bone(n);
	}
	sk->set_bone_parent(1, 0);
	sk->set_bone_parent(2, 1);
	const Transform R0(Basis(Vector3(0, 0, 1), 0.5f), Vector3(1, 2, 3));
	const Transform R1(Basis(Vector3(1, 0, 0), 1.1f), Vector3(0, 4, 0));
	const Transform R2(Basis(Vector3(0, 1, 0), 0.3f), Vector3(2, 0, 1));
	sk->set_bone_rest(0, R0);
	sk->set_bone_rest(1, R1);
	sk->set_bone_rest(2, R2);
	const Transform placed = sk->get_bone_global_pose(2);
	EXPECT_TRUE(near(placed, R0 * R1 * R2));
	sk->unparent_bone_and_rest(2);
	EXPECT_EQ(sk->get_bone_parent(2), -1);
	EXPECT_TRUE(near(sk->get_bone_rest(2), R0 * R1 * R2));
	EXPECT_TRUE(near(sk->get_bone_global_pose(2), placed));
}

TEST_F(SkeletonTest, OverridesReplaceBlendOrLeaveThePose) {
	sk->add_bone("b");
	const Transform over(Basis(), Vector3(10, 0, 0));
	struct Case {
		float amount;
		float x;
	};
	const Case cases[] = { { 1.0f, 10 }, { 0.999f, 10 }, { 0.5f, 5 }, { 0.00001f, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.amount);
		sk->set_bone_global_pose_override(0, over, c.amount);
		EXPECT_NEAR(sk->get_bone_global_pose(0).origin.x, c.x, 1e-5);
	}
	// One-shot by default: the next update is back at the pose.
	sk->set_bone_global_pose_override(0, over, 1.0f);
	sk->get_bone_global_pose(0);
	sk->set_bone_rest(0, Transform());
	EXPECT_EQ(sk->get_bone_global_pose(0).origin.x, 0);
	sk->set_bone_global_pose_override(0, over, 1.0f, true);
	sk->get_bone_global_pose(0);
	sk->set_bone_rest(0, Transform());
	EXPECT_EQ(sk->get_bone_global_pose(0).origin.x, 10);
	sk->clear_bones_global_pose_override();
	EXPECT_EQ(sk->get_bone_global_pose(0).origin.x, 0);
}

TEST_F(SkeletonTest, EditsInOneFrameCostOneUpdate) {
	chain({ "a", "b" });
	flush_queue();
	updates = 0;
	for (int i = 0; i < 50; i++) {
		sk->set_bone_pose(i % 2, Transform(Basis(), Vector3(0, float(i), 0)));
	}
	flush_queue();
	EXPECT_EQ(updates, 1);

	// A forced update does not take the queued one back.
	sk->set_bone_pose(0, Transform());
	sk->get_bone_global_pose(0);
	EXPECT_EQ(updates, 2);
	flush_queue();
	EXPECT_EQ(updates, 3);

	// Outside the tree a pose queues nothing.
	root()->remove_child(sk);
	const Transform before = sk->get_bone_global_pose(0);
	sk->set_bone_pose(0, Transform(Basis(), Vector3(0, 0, 9)));
	EXPECT_EQ(sk->get_bone_global_pose(0), before);
	flush_queue();
	EXPECT_EQ(updates, 3);
	root()->add_child(sk);

	// An empty skeleton still updates.
	sk->clear_bones();
	flush_queue();
	EXPECT_EQ(updates, 4);
	sk->clear_bones_global_pose_override();
	flush_queue();
	EXPECT_EQ(updates, 5);
}

// The update that a read runs first tells the receivers of
// "skeleton_updated", which may take bones away: the read then names no bone.
TEST_F(SkeletonTest, AReadWhoseUpdateRemovesTheBoneReportsIt) {
	chain({ "a", "b" });
	flush_queue();
	LogNode *eraser = add(root(), "eraser");
	eraser->on_touch = [this](LogNode *, int) { sk->clear_bones(); };
	sk->connect("skeleton_updated", eraser, "touch", varray(0));
	sk->set_bone_pose(1, Transform(Basis(), Vector3(0, 2, 0)));
	errors.clear();
	EXPECT_EQ(sk->get_bone_global_pose(1), Transform());
	EXPECT_EQ(sk->get_bone_count(), 0);
	EXPECT_EQ(errors.last(), "Index p_bone = 1 is out of bounds (bones.size() = 0).");
}

TEST_F(SkeletonTest, AFullQueueLeavesTheNextEditToAskAgain) {
	chain({ "a" });
	flush_queue();
	// Fill the queue to the last byte with notifications nobody minds.
	Node *sponge = add(root(), "sponge");
	MessageQueue *q = MessageQueue::get_singleton();
	errors.clear();
	int pushed = 0;
	while (q->push_notification(sponge->get_instance_id(), 9999) == OK && pushed < 10000000) {
		pushed++;
	}
	sk->set_bone_pose(0, Transform(Basis(), Vector3(0, 3, 0)));
	flush_queue();
	updates = 0;
	sk->set_bone_pose(0, Transform(Basis(), Vector3(0, 4, 0)));
	flush_queue();
	EXPECT_EQ(updates, 1);
	EXPECT_EQ(sk->get_bone_global_pose(0).origin, Vector3(1, 4, 0));
}

TEST_F(SkeletonTest, BoundNodesTakeTheirBonesPose) {
	chain({ "a", "b" });
	LogSpatial *att = spatial(sk, "att");
	LogSpatial *gone = spatial(sk, "gone");
	sk->bind_child_node_to_bone(1, att);
	sk->bind_child_node_to_bone(1, att);
	sk->bind_child_node_to_bone(1, gone);
	List<Node *> bound;
	sk->get_bound_child_nodes_to_bone(1, &bound);
	EXPECT_EQ(bound.size(), 2);
	sk->remove_child(gone);
	memdelete(gone);
	sk->set_bone_pose(0, Transform(Basis(), Vector3(0, 1, 0)));
	errors.clear();
	flush_queue();
	EXPECT_EQ(att->get_transform().origin, Vector3(2, 1, 0));
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Condition \"!obj\" is true. Continuing.");
	EXPECT_EQ(errors.errors.back().function, "_notification"); // the update's handler

	errors.clear();
	sk->unbind_child_node_from_bone(0, att); // nothing is bound to bone 0: silent
	EXPECT_EQ(errors.count(), 0u);
	sk->unbind_child_node_from_bone(1, att);
	sk->unbind_child_node_from_bone(1, att); // bone 1 still lists the freed node
	EXPECT_EQ(errors.last(), "Condition \"!p_I\" is true. Returned: false");
	EXPECT_EQ(errors.errors.back().function, "erase");
	sk->set_bone_pose(0, Transform());
	flush_queue();
	EXPECT_EQ(att->get_transform().origin, Vector3(2, 1, 0)); // kept what it last got
}

TEST_F(SkeletonTest, BonesAreStoredAsPropertiesNameFirst) {
	chain({ "a", "b", "c" });
	LogSpatial *att = spatial(sk, "att");
	sk->bind_child_node_to_bone(2, att);

	// Appending through the name of the next index; other indices refused.
	bool valid = false;
	sk->set("bones/3/name", "d", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(sk->get_bone_count(), 4);
	errors.clear();
	sk->set("bones/5/name", "e", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(errors.last(), "Index which = 5 is out of bounds (bones.size() = 4).");
	sk->set("bones/0/name", "renamed", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(sk->get_bone_name(0), "a");

	List<PropertyInfo> props;
	sk->get_property_list(&props);
	std::vector<std::string> bone_props;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (String(E->get().name).begins_with("bones/0/")) {
			bone_props.push_back(String(E->get().name).utf8().get_data());
			if (E->get().name == "bones/0/parent") {
				EXPECT_EQ(E->get().hint_string, "-1,3,1");
			}
			if (E->get().name == "bones/0/pose") {
				EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_EDITOR));
			}
		}
	}
	EXPECT_EQ(bone_props, std::vector<std::string>({ "bones/0/name", "bones/0/parent", "bones/0/rest", "bones/0/enabled", "bones/0/pose", "bones/0/bound_children" }));

	// A copy made from the stored properties alone has the same bones.
	Skeleton *copy = memnew(Skeleton);
	root()->add_child(copy);
	LogSpatial *att2 = spatial(copy, "att");
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if ((E->get().usage & PROPERTY_USAGE_STORAGE) && String(E->get().name).begins_with("bones/")) {
			copy->set(E->get().name, sk->get(E->get().name));
		}
	}
	ASSERT_EQ(copy->get_bone_count(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(copy->get_bone_name(i), sk->get_bone_name(i));
		EXPECT_EQ(copy->get_bone_parent(i), sk->get_bone_parent(i));
		EXPECT_EQ(copy->get_bone_rest(i), sk->get_bone_rest(i));
	}
	EXPECT_EQ(copy->get("bones/2/bound_children"), sk->get("bones/2/bound_children"));
	List<Node *> bound;
	copy->get_bound_child_nodes_to_bone(2, &bound);
	ASSERT_EQ(bound.size(), 1);
	EXPECT_EQ(bound.front()->get(), att2);
}

} // namespace QV_TEST_UNIT
