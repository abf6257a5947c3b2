// RemoteTransform: what reaches the remote node (whole global or local
// transforms, or only some of their parts), when (at the flush after a
// move, at once after a path or part change), and the paths it refuses.

#include "scene/3d/remote_transform.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

bool near(const Vector3 &p_a, const Vector3 &p_b) {
	return (p_a - p_b).length() < 1e-4f;
}

class RemoteTransform3DTest : public SpatialFixture {
protected:
	LogSpatial *mover = nullptr;
	RemoteTransform *remote = nullptr;
	LogSpatial *target = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		mover = spatial(root(), "mover");
		remote = memnew(RemoteTransform);
		remote->set_name("remote");
		mover->add_child(remote);
		LogSpatial *turned = spatial(root(), "turned");
		turned->set_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(0, 0, 4)));
		target = spatial(turned, "target");
	}
};

} // namespace

TEST_F(RemoteTransform3DTest, TheWholeGlobalTransformFollowsAtTheNextFlush) {
	remote->set_remote_node(remote->get_path_to(target));
	flush();
	const Transform moved(Basis(Vector3(1, 0, 0), 0.5f), Vector3(1, 2, 3));
	target->set_notify_transform(true);
	flush();
	scene_log().clear();
	for (int i = 0; i < 3; i++) {
		mover->set_transform(moved.translated(Vector3(i, 0, 0)));
	}
	flush(); // the remote's own notification moves the target
	flush(); // and the target's arrives after
	EXPECT_TRUE(target->get_global_transform().is_equal_approx(remote->get_global_transform()));
	EXPECT_EQ(scene_log_with("target:TRANSFORM").size(), 1u);
}

TEST_F(RemoteTransform3DTest, PartsAreCopiedFromTheGlobalOrLocalTransform) {
	remote->set_update_rotation(false);
	remote->set_update_scale(false);
	remote->set_remote_node(remote->get_path_to(target));
	mover->set_transform(Transform(Basis(Vector3(0, 0, 1), 0.3f), Vector3(7, 0, 0)));
	flush();
	// Position alone: the target's basis stays.
	EXPECT_TRUE(near(target->get_global_transform().origin, Vector3(7, 0, 0)));
	EXPECT_TRUE(target->get_transform().basis.is_equal_approx(Basis()));

	// Rotation alone: this node's global rotation becomes the target's
	// local one, so below its turned parent the target ends up elsewhere.
	remote->set_update_position(false);
	remote->set_update_rotation(true);
	EXPECT_TRUE(near(target->get_rotation(), Vector3(0, 0, 0.3f)));
	EXPECT_FALSE(target->get_global_transform().basis.is_equal_approx(remote->get_global_transform().basis));

	// Local coordinates take effect at the next update only.
	remote->set_use_global_coordinates(false);
	remote->set_transform(Transform(Basis(Vector3(0, 1, 0), 0.2f)));
	EXPECT_TRUE(near(target->get_rotation(), Vector3(0, 0, 0.3f)));
	flush();
	EXPECT_TRUE(near(target->get_rotation(), Vector3(0, 0.2f, 0)));
}

TEST_F(RemoteTransform3DTest, PathsToItselfItsLineageOrNonSpatialsWriteNothing) {
	LogSpatial *child = spatial(remote, "child");
	Node *plain = add(root(), "plain");
	const NodePath paths[] = { NodePath("."), remote->get_path_to(mover), remote->get_path_to(child), remote->get_path_to(plain), NodePath("missing") };
	for (const NodePath &p : paths) {
		SCOPED_TRACE(String(p).utf8().get_data());
		remote->set_remote_node(p);
		mover->set_translation(Vector3(1, 1, 1));
		flush();
		mover->set_translation(Vector3());
		flush();
		EXPECT_EQ(child->get_transform(), Transform());
	}
	EXPECT_EQ(errors.count(), 0u);

	// A freed remote node is not found again.
	remote->set_remote_node(remote->get_path_to(target));
	target->get_parent()->remove_child(target);
	memdelete(target);
	mover->set_translation(Vector3(2, 0, 0));
	flush();
	EXPECT_EQ(errors.count(), 0u);

	// Outside the tree the path is only stored, and resolved on entering.
	LogSpatial *other = spatial(root(), "other");
	mover->remove_child(remote);
	remote->set_remote_node(NodePath("../other"));
	root()->add_child(remote);
	remote->set_translation(Vector3(0, 9, 0));
	flush();
	EXPECT_TRUE(near(other->get_global_transform().origin, Vector3(0, 9, 0)));
}

} // namespace QV_TEST_UNIT
