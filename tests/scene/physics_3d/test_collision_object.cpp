// Shape owners of a 3D collision object read back from the real built-in
// server: owner ids, dense server shape indices after removals, guards,
// what entering and leaving a world sends, and ray pickability following
// visibility.

#include "tests/scene/physics_3d/physics_3d_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

class CollisionObjectTest : public Physics3DFixture {
protected:
	// The server shapes of a body, as the shape resources' RIDs, in order.
	std::vector<RID> server_shapes(CollisionObject *p_object) {
		std::vector<RID> out;
		for (int i = 0; i < physics->body_get_shape_count(p_object->get_rid()); i++) {
			out.push_back(physics->body_get_shape(p_object->get_rid(), i));
		}
		return out;
	}
	static std::vector<int> owners(CollisionObject *p_object) {
		std::vector<int> out;
		const Array a = p_object->call("get_shape_owners");
		for (int i = 0; i < a.size(); i++) {
			out.push_back(a[i]);
		}
		return out;
	}
};

TEST_F(CollisionObjectTest, OwnerIdsAreTheLargestInUsePlusOne) {
	BareCollisionObject *body = memnew(BareCollisionObject);
	const struct {
		char op; // 'c' creates, 'r' removes the id
		int id; // expected id of a creation, or the id removed
	} steps[] = {
		{ 'c', 0 }, { 'c', 1 }, { 'c', 2 }, { 'r', 2 }, { 'c', 2 }, { 'r', 1 }, { 'c', 3 }, { 'r', 0 }, { 'c', 4 },
	};
	for (const auto &s : steps) {
		if (s.op == 'c') {
			EXPECT_EQ(body->create_shape_owner(body), uint32_t(s.id));
		} else {
			body->remove_shape_owner(s.id);
		}
	}
	EXPECT_EQ(owners(body), (std::vector<int>{ 2, 3, 4 }));
	EXPECT_EQ(body->shape_owner_get_owner(2), body);
	EXPECT_EQ(errors.count(), 0u);
	memdelete(body);
}

// Owner A holds server indices 0 and 2, owner B 1 and 3; removing A's first
// shape shifts everything above index 0 down by one.
TEST_F(CollisionObjectTest, RemovingAShapeRenumbersEveryOwner) {
	BareCollisionObject *body = memnew(BareCollisionObject);
	const uint32_t a = body->create_shape_owner(body);
	const uint32_t b = body->create_shape_owner(body);
	Ref<BoxShape> s[4] = { box_shape(), box_shape(), box_shape(), box_shape() };
	body->shape_owner_add_shape(a, s[0]);
	body->shape_owner_add_shape(b, s[1]);
	body->shape_owner_add_shape(a, s[2]);
	body->shape_owner_add_shape(b, s[3]);
	ASSERT_EQ(body->shape_owner_get_shape_index(a, 1), 2);

	body->shape_owner_remove_shape(a, 0);
	EXPECT_EQ(server_shapes(body), (std::vector<RID>{ s[1]->get_rid(), s[2]->get_rid(), s[3]->get_rid() }));
	EXPECT_EQ(body->shape_owner_get_shape_count(a), 1);
	EXPECT_EQ(body->shape_owner_get_shape(a, 0), s[2]);
	EXPECT_EQ(body->shape_owner_get_shape_index(a, 0), 1);
	EXPECT_EQ(body->shape_owner_get_shape_index(b, 0), 0);
	EXPECT_EQ(body->shape_owner_get_shape_index(b, 1), 2);
	EXPECT_EQ(body->shape_find_owner(0), b);
	EXPECT_EQ(body->shape_find_owner(1), a);

	// Clearing B leaves A's shape at index 0; removing A empties the server.
	body->shape_owner_clear_shapes(b);
	EXPECT_EQ(server_shapes(body), (std::vector<RID>{ s[2]->get_rid() }));
	EXPECT_EQ(body->shape_owner_get_shape_index(a, 0), 0);
	body->remove_shape_owner(a);
	EXPECT_TRUE(server_shapes(body).empty());
	EXPECT_EQ(owners(body), (std::vector<int>{ int(b) }));
	EXPECT_EQ(errors.count(), 0u);
	memdelete(body);
}

// An owner's transform and flag reach its shapes now and the shapes added
// later; an owner without shapes only stores them.
TEST_F(CollisionObjectTest, OwnerTransformReachesPresentAndLaterShapes) {
	BareCollisionObject *body = memnew(BareCollisionObject);
	const uint32_t a = body->create_shape_owner(body);
	const Transform t(Basis(), Vector3(1, 2, 3));
	body->shape_owner_set_transform(a, t);
	body->shape_owner_set_disabled(a, true);
	EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), 0);
	body->shape_owner_add_shape(a, box_shape());
	EXPECT_EQ(physics->body_get_shape_transform(body->get_rid(), 0), t);
	EXPECT_TRUE(body->is_shape_owner_disabled(a));
	const Transform u(Basis(), Vector3(4, 5, 6));
	body->shape_owner_set_transform(a, u);
	EXPECT_EQ(physics->body_get_shape_transform(body->get_rid(), 0), u);
	EXPECT_EQ(body->shape_owner_get_transform(a), u);
	memdelete(body);
}

TEST_F(CollisionObjectTest, OwnerGuardsReportAndChangeNothing) {
	BareCollisionObject *body = memnew(BareCollisionObject);
	const uint32_t a = body->create_shape_owner(body);
	body->shape_owner_add_shape(a, box_shape());
	const struct {
		std::function<void()> call;
		const char *report;
	} cases[] = {
		{ [&] { body->shape_owner_add_shape(7, box_shape()); }, "Condition \"!shapes.has(p_owner)\" is true." },
		{ [&] { body->shape_owner_add_shape(a, Ref<Shape>()); }, "Condition \"p_shape.is_null()\" is true." },
		{ [&] { body->remove_shape_owner(7); }, "Condition \"!shapes.has(owner)\" is true." },
		{ [&] { body->shape_owner_set_disabled(7, true); }, "Condition \"!shapes.has(p_owner)\" is true." },
		{ [&] { EXPECT_EQ(body->shape_owner_get_shape_count(7), 0); }, "Condition \"!shapes.has(p_owner)\" is true. Returned: 0" },
		{ [&] { EXPECT_EQ(body->shape_owner_get_shape_index(7, 0), -1); }, "Condition \"!shapes.has(p_owner)\" is true. Returned: -1" },
		{ [&] { EXPECT_EQ(body->shape_owner_get_owner(7), nullptr); }, "Condition \"!shapes.has(p_owner)\" is true. Returned: __null" },
		{ [&] { EXPECT_EQ(body->shape_owner_get_transform(7), Transform()); }, "Condition \"!shapes.has(p_owner)\" is true. Returned: Transform()" },
		{ [&] { EXPECT_TRUE(body->shape_owner_get_shape(7, 0).is_null()); }, "Condition \"!shapes.has(p_owner)\" is true. Returned: Ref<Shape>()" },
		{ [&] { EXPECT_FALSE(body->is_shape_owner_disabled(7)); }, "Condition \"!shapes.has(p_owner)\" is true. Returned: false" },
		{ [&] { EXPECT_EQ(body->shape_owner_get_shape_index(a, 1), -1); }, "Index p_shape = 1 is out of bounds (shapes[p_owner].shapes.size() = 1)." },
		{ [&] { body->shape_owner_remove_shape(a, -1); }, "Index p_shape = -1 is out of bounds (shapes[p_owner].shapes.size() = 1)." },
		{ [&] { EXPECT_EQ(body->shape_find_owner(1), 0u); }, "Index p_shape_index = 1 is out of bounds (total_subshapes = 1)." },
	};
	for (const auto &c : cases) {
		errors.clear();
		c.call();
		EXPECT_EQ(errors.last(), c.report);
	}
	// In range and held by owner 0: the same answer, without a report.
	errors.clear();
	EXPECT_EQ(body->shape_find_owner(0), 0u);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), 1);
	memdelete(body);
}

// Bodies and areas alike: entering a world sends the global transform and
// the space, moves follow at the transform flush, leaving empties the space
// but keeps the shapes.
TEST_F(CollisionObjectTest, WorldMembershipAndTransformPushes) {
	for (bool is_area : { false, true }) {
		SCOPED_TRACE(is_area ? "area" : "body");
		const auto space_of = [&](RID r) { return is_area ? physics->area_get_space(r) : physics->body_get_space(r); };
		const auto origin_of = [&](RID r) {
			return is_area ? physics->area_get_transform(r).origin : Transform(physics->body_get_state(r, PhysicsServer::BODY_STATE_TRANSFORM)).origin;
		};
		Spatial *holder = memnew(Spatial);
		holder->set_transform(Transform(Basis(), Vector3(10, 0, 0)));
		BareCollisionObject *o = memnew(BareCollisionObject(is_area));
		o->set_transform(Transform(Basis(), Vector3(0, 2, 0)));
		const uint32_t owner = o->create_shape_owner(o);
		o->shape_owner_add_shape(owner, box_shape());
		holder->add_child(o);
		EXPECT_EQ(space_of(o->get_rid()), RID());
		root()->add_child(holder);
		EXPECT_EQ(space_of(o->get_rid()), root()->get_world()->get_space());
		EXPECT_EQ(origin_of(o->get_rid()), Vector3(10, 2, 0));

		holder->set_transform(Transform(Basis(), Vector3(20, 0, 0)));
		tree->flush_transform_notifications();
		EXPECT_EQ(origin_of(o->get_rid()), Vector3(20, 2, 0));

		root()->remove_child(holder);
		EXPECT_EQ(space_of(o->get_rid()), RID());
		EXPECT_EQ(o->shape_owner_get_shape_count(owner), 1);
		memdelete(holder);
	}
}

// Pickable means the flag and visibility in the tree; outside the tree the
// flag is only stored.
TEST_F(CollisionObjectTest, RayPickabilityFollowsVisibility) {
	Spatial *holder = memnew(Spatial);
	BareCollisionObject *body = memnew(BareCollisionObject);
	holder->add_child(body);
	const RID rid = body->get_rid();
	body->set_ray_pickable(false);
	EXPECT_TRUE(physics->body_is_ray_pickable(rid));
	root()->add_child(holder);
	EXPECT_FALSE(physics->body_is_ray_pickable(rid));
	body->set_ray_pickable(true);
	EXPECT_TRUE(physics->body_is_ray_pickable(rid));
	holder->hide();
	EXPECT_FALSE(physics->body_is_ray_pickable(rid));
	body->set_ray_pickable(true);
	EXPECT_FALSE(physics->body_is_ray_pickable(rid));
	holder->show();
	EXPECT_TRUE(physics->body_is_ray_pickable(rid));
	EXPECT_EQ(body->get_configuration_warning(), String());
	memdelete(holder);
}

} // namespace

} // namespace QV_TEST_UNIT
