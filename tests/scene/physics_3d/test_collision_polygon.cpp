// The collision polygon node over the real built-in 3D server: its slab of
// convex pieces in the parent's one shape owner, rebuilt on every change,
// moved with the node from one collision object to another, and solid to
// a ray through the space.

#include "scene/physics_3d/collision_polygon.h"
#include "scene/physics_3d/physics_body.h"
#include "scene/resources/polygon_shapes_3d.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class CollisionPolygonTest : public Physics3DFixture {
protected:
	static Vector<Vector2> outline(std::initializer_list<Vector2> p_points) {
		Vector<Vector2> v;
		for (const Vector2 &p : p_points) {
			v.push_back(p);
		}
		return v;
	}
	static int pieces(CollisionObject *p_object) {
		const Array owners = p_object->call("get_shape_owners");
		return owners.empty() ? -1 : p_object->shape_owner_get_shape_count(owners[0]);
	}
};

TEST_F(CollisionPolygonTest, OutlinesBecomeConvexSlabs) {
	StaticBody *body = memnew(StaticBody);
	CollisionPolygon *node = memnew(CollisionPolygon);
	node->set_depth(2); // unbound: only stored
	node->set_polygon(outline({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) }));
	body->add_child(node);
	ASSERT_EQ(pieces(body), 1);
	Ref<ConvexPolygonShape> square = body->shape_owner_get_shape(0, 0);
	ASSERT_TRUE(square.is_valid());
	const PoolVector<Vector3> points = square->get_points();
	ASSERT_EQ(points.size(), 8);
	for (int j = 0; j < 4; j++) {
		EXPECT_EQ(points[2 * j].z, 1.0f);
		EXPECT_EQ(points[2 * j + 1].z, -1.0f);
		EXPECT_EQ(Vector2(points[2 * j].x, points[2 * j].y), Vector2(points[2 * j + 1].x, points[2 * j + 1].y));
	}
	EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), 1);

	const struct {
		Vector<Vector2> polygon;
		int min_pieces, max_pieces;
	} cases[] = {
		{ outline({ Vector2(0, 0), Vector2(2, 0), Vector2(2, 1), Vector2(1, 1), Vector2(1, 2), Vector2(0, 2) }), 2, 4 }, // an L
		{ Vector<Vector2>(), 0, 0 },
	};
	for (const auto &c : cases) {
		node->set_polygon(c.polygon);
		EXPECT_GE(pieces(body), c.min_pieces);
		EXPECT_LE(pieces(body), c.max_pieces);
		EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), pieces(body));
	}

	node->set_polygon(outline({ Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) }));
	node->set_disabled(true);
	EXPECT_TRUE(body->is_shape_owner_disabled(0));
	node->set_translation(Vector3(0, 0, 5));
	EXPECT_EQ(body->shape_owner_get_transform(0).origin, Vector3(0, 0, 5));
	EXPECT_EQ(node->get_item_rect(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	EXPECT_TRUE(bool(node->call("_is_editable_3d_polygon")));

	// Moved to another body: the first loses its owner with every piece.
	StaticBody *other = memnew(StaticBody);
	body->remove_child(node);
	EXPECT_EQ(pieces(body), -1);
	EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), 0);
	other->add_child(node);
	EXPECT_EQ(pieces(other), 1);
	EXPECT_TRUE(other->is_shape_owner_disabled(0));
	memdelete(other);
	memdelete(body);
	EXPECT_EQ(errors.count(), 0u);
}

// A square outline stops a ray at the face of its slab.
TEST_F(CollisionPolygonTest, SlabIsSolidInTheSpace) {
	StaticBody *body = memnew(StaticBody);
	CollisionPolygon *node = memnew(CollisionPolygon);
	node->set_polygon(outline({ Vector2(-2, -2), Vector2(2, -2), Vector2(2, 2), Vector2(-2, 2) }));
	node->set_depth(0.5);
	body->add_child(node);
	root()->add_child(body);
	ASSERT_EQ(physics->body_get_shape_count(body->get_rid()), 1);
	physics_frame(); // the space takes the new shapes in at its step
	tree->flush_transform_notifications();
	physics->sync();
	physics->flush_queries();
	PhysicsDirectSpaceState *space = physics->space_get_direct_state(root()->get_world()->get_space());
	ASSERT_NE(space, nullptr);
	PhysicsDirectSpaceState::RayResult hit;
	ASSERT_TRUE(space->intersect_ray(Vector3(1, 1, 5), Vector3(1, 1, -5), hit));
	EXPECT_NEAR(hit.position.z, 0.25f, 1e-3f);
	EXPECT_FALSE(space->intersect_ray(Vector3(3, 1, 5), Vector3(3, 1, -5), hit));
	EXPECT_EQ(hit.collider_id, body->get_instance_id());
	physics->step(1.0f / 60);
}

} // namespace

} // namespace QV_TEST_UNIT
