// RemoteTransform2D: which parts of its transform reach the target in global
// and local coordinates, the first push at the transform flush after
// entering, and the targets it refuses or skips (own line, late, freed, not
// a Node2D).

#include "scene/2d/remote_transform_2d.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

#include <cmath>

namespace QV_TEST_UNIT {

namespace {

class RemoteTransformTest : public Canvas2DFixture {
protected:
	Node2D *holder = nullptr; // scaled parent of the remote
	RemoteTransform2D *remote = nullptr;
	Node2D *target = nullptr;

	void SetUp() override {
		Canvas2DFixture::SetUp();
		holder = memnew(Node2D);
		holder->set_name("holder");
		holder->set_scale(Vector2(2, 2));
		holder->set_position(Vector2(100, 0));
		remote = memnew(RemoteTransform2D);
		remote->set_name("remote");
		remote->set_position(Vector2(10, 20));
		remote->set_rotation(0.5);
		remote->set_scale(Vector2(1.5, 1.5));
		holder->add_child(remote);
		target = memnew(Node2D);
		target->set_name("target");
		target->set_position(Vector2(-7, -8));
		target->set_rotation(0.2);
		target->set_scale(Vector2(0.25, 0.25));
		root()->add_child(holder);
		root()->add_child(target);
	}
};

} // namespace

TEST_F(RemoteTransformTest, NewNodeDefaults) {
	RemoteTransform2D *fresh = memnew(RemoteTransform2D);
	EXPECT_TRUE(fresh->get_remote_node().is_empty());
	EXPECT_TRUE(fresh->get_use_global_coordinates());
	EXPECT_TRUE(fresh->get_update_position());
	EXPECT_TRUE(fresh->get_update_rotation());
	EXPECT_TRUE(fresh->get_update_scale());
	memdelete(fresh);
}

TEST_F(RemoteTransformTest, FlagsChooseThePartsPushed) {
	struct Case {
		bool global, position, rotation, scale;
		Vector2 origin; // target's resulting origin (global or local as chosen)
		float rotation_value;
		Vector2 scale_value; // target's local scale property
	};
	// The remote globally: origin (120, 40), rotation 0.5, scale 3.
	const Case cases[] = {
		{ true, true, true, true, { 120, 40 }, 0.5f, { 3, 3 } },
		{ true, true, true, false, { 120, 40 }, 0.5f, { 0.25, 0.25 } },
		{ true, false, true, true, { -7, -8 }, 0.5f, { 3, 3 } },
		{ true, true, false, true, { 120, 40 }, 0.2f, { 3, 3 } },
		{ true, false, false, false, { -7, -8 }, 0.2f, { 0.25, 0.25 } },
		{ false, true, true, true, { 10, 20 }, 0.5f, { 1.5, 1.5 } },
		{ false, true, false, false, { 10, 20 }, 0.2f, { 0.25, 0.25 } },
	};
	for (const Case &c : cases) {
		target->set_transform(Transform2D(0.2, Vector2(-7, -8)));
		target->set_scale(Vector2(0.25, 0.25));
		remote->set_use_global_coordinates(c.global);
		remote->set_update_position(c.position);
		remote->set_update_rotation(c.rotation);
		remote->set_update_scale(c.scale);
		target->set_transform(Transform2D(0.2, Vector2(-7, -8)));
		target->set_scale(Vector2(0.25, 0.25));
		remote->set_remote_node(NodePath("../../target"));
		const Transform2D got = c.global ? target->get_global_transform() : target->get_transform();
		EXPECT_NEAR(got.get_origin().x, c.origin.x, 1e-3) << c.global << c.position << c.rotation << c.scale;
		EXPECT_NEAR(got.get_origin().y, c.origin.y, 1e-3) << c.global << c.position << c.rotation << c.scale;
		EXPECT_NEAR(target->get_rotation(), c.rotation_value, 1e-4) << c.global << c.position << c.rotation << c.scale;
		EXPECT_NEAR(target->get_scale().x, c.scale_value.x, 1e-4) << c.global << c.position << c.rotation << c.scale;
	}
}

TEST_F(RemoteTransformTest, FirstPushComesWithTheFlushAfterEntering) {
	RemoteTransform2D *late = memnew(RemoteTransform2D);
	late->set_position(Vector2(33, 44));
	late->set_remote_node(NodePath("../target"));
	root()->add_child(late);
	EXPECT_EQ(target->get_position(), Vector2(-7, -8));
	frame();
	EXPECT_EQ(target->get_position(), Vector2(33, 44));
	late->set_position(Vector2(1, 2));
	frame();
	EXPECT_EQ(target->get_position(), Vector2(1, 2));
	// Moving the target by other means pushes nothing until the remote moves.
	target->set_position(Vector2(9, 9));
	frame();
	EXPECT_EQ(target->get_position(), Vector2(9, 9));
	memdelete(late);
}

TEST_F(RemoteTransformTest, RefusedAndSkippedTargets) {
	Node2D *grandchild = memnew(Node2D);
	Node2D *child = memnew(Node2D);
	child->set_name("child");
	grandchild->set_name("grandchild");
	child->add_child(grandchild);
	remote->add_child(child);
	for (const char *path : { "..", "child/grandchild", "." }) {
		remote->set_remote_node(NodePath(path));
		remote->set_position(Vector2(50, 50));
		frame();
		EXPECT_EQ(holder->get_position(), Vector2(100, 0)) << path;
		EXPECT_EQ(grandchild->get_position(), Vector2()) << path;
	}
	EXPECT_EQ(errors.count(), 0u);

	// A target added after the path was set is found only on request.
	remote->set_remote_node(NodePath("../../later"));
	Node2D *later = memnew(Node2D);
	later->set_name("later");
	root()->add_child(later);
	remote->set_position(Vector2(60, 60));
	frame();
	EXPECT_EQ(later->get_position(), Vector2());
	remote->force_update_cache();
	remote->set_position(Vector2(61, 60));
	frame();
	EXPECT_NE(later->get_position(), Vector2());

	// Freed: skipped without a report.
	memdelete(later);
	remote->set_position(Vector2(62, 60));
	frame();
	EXPECT_EQ(errors.count(), 0u);

	// Not a Node2D: skipped, and the warning separates a non-empty base warning.
	Node *plain = memnew(Node);
	plain->set_name("plain");
	root()->add_child(plain);
	remote->set_remote_node(NodePath("../../plain"));
	remote->set_position(Vector2(63, 60));
	frame();
	EXPECT_EQ(remote->get_configuration_warning(), String());
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace QV_TEST_UNIT
