// The skeleton's side of ragdolls, with stand-in physical bones that keep
// the calls the skeleton makes: the cached parent physical bone and joint
// rebuilds, which bodies a start simulates, what a stop leaves, and the
// collision exceptions given to every collision object below. (Whether the
// bodies then move is the physics server's part.)

#include "scene/3d/skeleton.h"
#include "tests/scene/3d/spatial_fixture.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class StandInPhysicalBone : public Spatial, public SkeletonPhysicalBone {
	QVCLASS(StandInPhysicalBone, Spatial);

protected:
	static void _bind_methods() {}

public:
	int bone = 0;
	bool simulate = false;
	bool static_body = false;
	int resets = 0;
	int reloads = 0;

	int get_bone_id() const override { return bone; }
	bool get_simulate_physics() const override { return simulate; }
	void _set_simulate_physics_flag(bool p_simulate) override { simulate = p_simulate; }
	bool is_static_body() const override { return static_body; }
	void _set_static_body_flag(bool p_static) override { static_body = p_static; }
	void _reset_physics_simulation_state() override { resets++; }
	void _reload_joint() override { reloads++; }
};

class ExceptionServer : public PhysicsServerSW {
public:
	std::vector<std::pair<bool, RID>> calls; // added?, excepted body
	void body_add_collision_exception(RID p_body, RID p_body_b) override { calls.push_back({ true, p_body_b }); }
	void body_remove_collision_exception(RID p_body, RID p_body_b) override { calls.push_back({ false, p_body_b }); }
};

class SkeletonPhysicalTest : public SpatialFixture {
protected:
	Skeleton *sk = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<StandInPhysicalBone>();
			BareCollisionObject::ensure_registered();
		}
		sk = memnew(Skeleton);
		root()->add_child(sk);
		// hips (0) <- spine (1) <- head (2); arm (3) on hips.
		for (const char *n : { "hips", "spine", "head", "arm" }) {
			sk->add_bone(n);
		}
		sk->set_bone_parent(1, 0);
		sk->set_bone_parent(2, 1);
		sk->set_bone_parent(3, 0);
	}
	StandInPhysicalBone *body(int p_bone, Node *p_parent = nullptr) {
		StandInPhysicalBone *pb = memnew(StandInPhysicalBone);
		pb->bone = p_bone;
		(p_parent ? p_parent : sk)->add_child(pb);
		return pb;
	}
};

} // namespace

TEST_F(SkeletonPhysicalTest, EachPhysicalBoneJointsToItsNearestAncestors) {
	StandInPhysicalBone *hips = body(0);
	StandInPhysicalBone *head = body(2);
	sk->bind_physical_bone_to_bone(0, hips);
	sk->bind_physical_bone_to_bone(2, head);
	EXPECT_EQ(sk->get_physical_bone_parent(2), hips);
	EXPECT_EQ(sk->get_physical_bone_parent(1), hips);
	EXPECT_EQ(sk->get_physical_bone_parent(0), nullptr);
	EXPECT_EQ(head->reloads, 0); // its parent body was already the hips'

	errors.clear();
	sk->bind_physical_bone_to_bone(0, head);
	EXPECT_EQ(errors.last(), "Condition \"bones[p_bone].physical_bone\" is true.");
	EXPECT_EQ(sk->get_physical_bone(0), hips);

	sk->unbind_physical_bone_from_bone(0);
	EXPECT_EQ(sk->get_physical_bone_parent(2), nullptr);
	EXPECT_EQ(head->reloads, 1);

	// A parent cycle does not trap the walk.
	sk->set_bone_parent(0, 1);
	EXPECT_EQ(sk->get_physical_bone_parent(0), nullptr);
}

TEST_F(SkeletonPhysicalTest, StartingSimulatesTheNamedBonesAndWhatHangsBelow) {
	StandInPhysicalBone *hips = body(0);
	StandInPhysicalBone *head = body(2, hips);
	StandInPhysicalBone *arm = body(3);
	struct Case {
		Array names;
		bool hips, head, arm; // simulated
	};
	Array spine;
	spine.push_back("spine");
	Array none;
	none.push_back("tail");
	none.push_back(5);
	const Case cases[] = {
		{ Array(), true, true, true },
		{ spine, false, true, false },
		{ none, false, false, false },
	};
	for (const Case &c : cases) {
		sk->physical_bones_start_simulation_on(c.names);
		const bool expected[3] = { c.hips, c.head, c.arm };
		StandInPhysicalBone *bodies[3] = { hips, head, arm };
		for (int i = 0; i < 3; i++) {
			SCOPED_TRACE(i);
			EXPECT_TRUE(bodies[i]->simulate);
			EXPECT_EQ(bodies[i]->static_body, !expected[i]);
			EXPECT_EQ(bodies[i]->is_set_as_toplevel(), expected[i]);
		}
	}

	sk->physical_bones_stop_simulation();
	for (StandInPhysicalBone *b : { hips, head, arm }) {
		EXPECT_FALSE(b->simulate);
		EXPECT_FALSE(b->static_body);
		EXPECT_TRUE(b->is_set_as_toplevel());
	}
	// The first start switched each on (one reset) and set its kind (one more).
	EXPECT_EQ(arm->resets, 2 + 1 + 1 + 2);
}

TEST_F(SkeletonPhysicalTest, CollisionExceptionsReachEveryCollisionObjectBelow) {
	ExceptionServer *physics = memnew(ExceptionServer);
	Node *holder = add(sk, "holder");
	CollisionObject *a = memnew(BareCollisionObject);
	CollisionObject *b = memnew(BareCollisionObject);
	sk->add_child(a);
	holder->add_child(b);
	const RID other = server->mesh_create(); // any handle will do
	sk->physical_bones_add_collision_exception(other);
	sk->physical_bones_remove_collision_exception(other);
	ASSERT_EQ(physics->calls.size(), 4u);
	EXPECT_TRUE(physics->calls[0].first && physics->calls[1].first);
	EXPECT_FALSE(physics->calls[2].first || physics->calls[3].first);
	EXPECT_EQ(physics->calls[0].second, other);
	memdelete(a); // their bodies belong to this server
	memdelete(b);
	memdelete(physics);
	server->free(other);
}

} // namespace QV_TEST_UNIT
