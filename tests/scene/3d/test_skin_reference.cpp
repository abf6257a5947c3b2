// Skin bindings: one per skin and skeleton, a skin built from the rests,
// binds matched by name before index with their reports once per matching,
// what reaches the rendering-server skeleton, and bindings that outlive
// their skeleton.

#include "scene/3d/skeleton.h"
#include "scene/resources/skin.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class SkinReferenceTest : public SpatialFixture {
protected:
	Skeleton *sk = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		sk = memnew(Skeleton);
		root()->add_child(sk);
	}
	void update() { MessageQueue::get_singleton()->flush(); }
	Transform pushed(const Ref<SkinReference> &p_ref, int p_bind) { return server->skeleton_bone_get_transform(p_ref->get_skeleton(), p_bind); }
};

} // namespace

TEST_F(SkinReferenceTest, OneBindingPerSkinAndSkeleton) {
	Ref<Skin> skin;
	skin.instance();
	const Ref<SkinReference> a = sk->register_skin(skin);
	EXPECT_EQ(sk->register_skin(skin), a);
	EXPECT_EQ(a->get_skin(), skin);
	EXPECT_EQ(a->get_skeleton_node(), sk);
	Skeleton *other = memnew(Skeleton);
	root()->add_child(other);
	EXPECT_NE(other->register_skin(skin), a);
	Ref<SkinReference> built1 = sk->register_skin(Ref<Skin>());
	const Ref<SkinReference> built2 = sk->register_skin(Ref<Skin>());
	EXPECT_NE(built1, built2);
	EXPECT_NE(built1->get_skin(), built2->get_skin());
	EXPECT_NE(built1->get_skeleton(), built2->get_skeleton());

	// The last holder's release frees the server skeleton.
	const RID rs_skeleton = built1->get_skeleton();
	const std::string freed = "free(" + spy_rid(rs_skeleton) + ")";
	record();
	EXPECT_EQ(built1->reference_get_count(), 1);
	built1.unref();
	EXPECT_EQ(spy->count(freed), 1);
}

TEST_F(SkinReferenceTest, ABuiltSkinUndoesTheRestsInSkeletonSpace) {
	const Transform r0(Basis(Vector3(0, 1, 0), 0.5f), Vector3(1, 0, 0));
	const Transform r1(Basis(Vector3(1, 0, 0), 0.25f), Vector3(0, 2, 0));
	sk->add_bone("root");
	sk->add_bone("child");
	sk->set_bone_parent(1, 0);
	sk->set_bone_rest(0, r0);
	sk->set_bone_rest(1, r1);
	const Ref<SkinReference> ref = sk->register_skin(Ref<Skin>());
	const Ref<Skin> skin = ref->get_skin();
	ASSERT_EQ(skin->get_bind_count(), 2);
	EXPECT_EQ(skin->get_bind_bone(0), 0);
	EXPECT_EQ(skin->get_bind_bone(1), 1);
	EXPECT_EQ(skin->get_bind_name(1), StringName());
	EXPECT_TRUE(skin->get_bind_pose(0).is_equal_approx(r0.affine_inverse()));
	EXPECT_TRUE(skin->get_bind_pose(1).is_equal_approx((r0 * r1).affine_inverse()));
	update();
	EXPECT_EQ(server->skeleton_get_bone_count(ref->get_skeleton()), 2);
	for (int i = 0; i < 2; i++) {
		EXPECT_TRUE(pushed(ref, i).is_equal_approx(Transform())) << i;
	}
	// A pose reaches the server at the next update.
	sk->set_bone_pose(1, Transform(Basis(), Vector3(0, 0, 3)));
	update();
	EXPECT_TRUE(pushed(ref, 1).is_equal_approx(r0 * r1 * Transform(Basis(), Vector3(0, 0, 3)) * (r0 * r1).affine_inverse()));
}

TEST_F(SkinReferenceTest, BindsMatchByNameFirstAndReportOncePerMatching) {
	sk->add_bone("a");
	sk->add_bone("b");
	sk->set_bone_rest(1, Transform(Basis(), Vector3(0, 5, 0)));
	Ref<Skin> skin;
	skin.instance();
	skin->set_bind_count(3);
	skin->set_bind_name(0, "b");
	skin->set_bind_bone(0, 0); // the name wins
	skin->set_bind_name(1, "missing");
	// bind 2 names nothing
	const Ref<SkinReference> ref = sk->register_skin(skin);
	errors.clear();
	update();
	EXPECT_EQ(pushed(ref, 0).origin, Vector3(0, 5, 0));
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.errors[0].error, "Skin bind #1 contains named bind 'missing' but Skeleton has no bone by that name.");
	EXPECT_EQ(errors.errors[1].error, "Skin bind #2 does not contain a name nor a bone index.");
	EXPECT_EQ(errors.errors[1].function, "_notification"); // a step of the skeleton's update

	// Later updates push without matching again, until the bones change.
	errors.clear();
	sk->set_bone_pose(0, Transform());
	update();
	EXPECT_EQ(errors.count(), 0u);
	sk->add_bone("c");
	update();
	EXPECT_EQ(errors.count(), 2u);

	// A bigger skin allocates again and matches every bind.
	skin->set_bind_name(1, "c");
	skin->set_bind_bone(2, 7);
	record();
	errors.clear();
	skin->set_bind_count(5);
	update();
	EXPECT_EQ(spy->count("skeleton_allocate(" + spy_rid(ref->get_skeleton()) + ", 5"), 1);
	EXPECT_TRUE(errors.has("Skin bind #2 contains bone index bind: 7 , which is greater than the skeleton bone count: 3."));
}

// On a skeleton without bones a bind by index falls back to bone 0, which
// is not there either: its push is refused by the guard on the bone count.
TEST_F(SkinReferenceTest, ABindOnASkeletonWithoutBonesIsNotPushed) {
	Ref<Skin> skin;
	skin.instance();
	skin->add_bind(0, Transform());
	const Ref<SkinReference> ref = sk->register_skin(skin);
	errors.clear();
	sk->notification(Skeleton::NOTIFICATION_UPDATE_SKELETON);
	EXPECT_TRUE(errors.has_from("_notification", "Skin bind #0 contains bone index bind: 0 , which is greater than the skeleton bone count: 0.")) << errors.last();
	EXPECT_TRUE(errors.has_from("_notification", "Condition \"bone_index >= (uint32_t)len\" is true. Continuing.")) << errors.last();
	update();
}

TEST_F(SkinReferenceTest, ABindingOutlivesItsSkeletonQuietly) {
	sk->add_bone("a");
	Ref<Skin> skin;
	skin.instance();
	skin->set_bind_count(1);
	skin->set_bind_bone(0, 0);
	Ref<SkinReference> ref = sk->register_skin(skin);
	update();
	root()->remove_child(sk);
	memdelete(sk);
	EXPECT_EQ(ref->get_skeleton_node(), nullptr);
	errors.clear();
	skin->set_bind_pose(0, Transform(Basis(), Vector3(1, 0, 0)));
	update();
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_TRUE(ref->get_skeleton().is_valid());
}

} // namespace QV_TEST_UNIT
