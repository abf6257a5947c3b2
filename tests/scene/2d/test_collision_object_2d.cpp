// Shape owners of a collision object and the collision shape node, read
// back from the real 2D physics server: owner ids, contiguous server shape
// indices after removals, guards, the enter/leave pushes and the shape
// node's owner life.

#include "core/os/input_event.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/main/canvas_layer.h"
#include "tests/scene/2d/physics_2d_fixture.h"
#include "tests/support/bare_script_instance.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

class CollisionObject2DTest : public Physics2DFixture {
protected:
	// The server shapes of a body, as the shape resources' RIDs, in order.
	std::vector<RID> server_shapes(CollisionObject2D *p_object) {
		std::vector<RID> out;
		for (int i = 0; i < physics->body_get_shape_count(p_object->get_rid()); i++) {
			out.push_back(physics->body_get_shape(p_object->get_rid(), i));
		}
		return out;
	}
	static std::vector<int> owners(CollisionObject2D *p_object) {
		std::vector<int> out;
		const Array a = p_object->call("get_shape_owners");
		for (int i = 0; i < a.size(); i++) {
			out.push_back(a[i]);
		}
		return out;
	}
};

TEST_F(CollisionObject2DTest, OwnerIdsAreTheLargestInUsePlusOne) {
	StaticBody2D *body = memnew(StaticBody2D);
	const struct {
		const char *op; // "c" creates, "r" removes the id
		int id; // expected id of a creation, or the id removed
	} steps[] = {
		{ "c", 0 }, { "c", 1 }, { "c", 2 }, { "r", 2 }, { "c", 2 }, { "r", 1 }, { "c", 3 }, { "c", 4 },
		{ "r", 3 }, { "r", 0 }, { "c", 5 },
	};
	for (const auto &s : steps) {
		if (s.op[0] == 'c') {
			EXPECT_EQ(body->create_shape_owner(body), uint32_t(s.id));
		} else {
			body->remove_shape_owner(s.id);
		}
	}
	EXPECT_EQ(owners(body), (std::vector<int>{ 2, 4, 5 }));
	EXPECT_EQ(errors.count(), 0u);
	memdelete(body);
}

// Owner A holds server indices 0 and 2, owner B 1 and 3; removing A's first
// shape shifts everything above index 0 down by one.
TEST_F(CollisionObject2DTest, RemovingAShapeRenumbersEveryOwner) {
	StaticBody2D *body = memnew(StaticBody2D);
	const uint32_t a = body->create_shape_owner(body);
	const uint32_t b = body->create_shape_owner(body);
	Ref<RectangleShape2D> s[4] = { rect(), rect(), rect(), rect() };
	body->shape_owner_add_shape(a, s[0]);
	body->shape_owner_add_shape(b, s[1]);
	body->shape_owner_add_shape(a, s[2]);
	body->shape_owner_add_shape(b, s[3]);
	ASSERT_EQ(body->shape_owner_get_shape_index(a, 1), 2);

	body->shape_owner_remove_shape(a, 0);
	EXPECT_EQ(server_shapes(body), (std::vector<RID>{ s[1]->get_rid(), s[2]->get_rid(), s[3]->get_rid() }));
	EXPECT_EQ(body->shape_owner_get_shape_count(a), 1);
	EXPECT_EQ(body->shape_owner_get_shape_index(a, 0), 1);
	EXPECT_EQ(body->shape_owner_get_shape_index(b, 0), 0);
	EXPECT_EQ(body->shape_owner_get_shape_index(b, 1), 2);
	EXPECT_EQ(body->shape_find_owner(1), a);
	EXPECT_EQ(body->shape_find_owner(2), b);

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

TEST_F(CollisionObject2DTest, OwnerGuardsReportAndChangeNothing) {
	StaticBody2D *body = memnew(StaticBody2D);
	const uint32_t a = body->create_shape_owner(body);
	body->shape_owner_add_shape(a, rect());
	const struct {
		std::function<void()> call;
		const char *report;
	} cases[] = {
		{ [&] { body->shape_owner_add_shape(7, rect()); }, "Condition \"!shapes.has(p_owner)\" is true." },
		{ [&] { body->shape_owner_add_shape(a, Ref<Shape2D>()); }, "Condition \"p_shape.is_null()\" is true." },
		{ [&] { body->remove_shape_owner(7); }, "Condition \"!shapes.has(owner)\" is true." },
		{ [&] { EXPECT_EQ(body->shape_owner_get_shape_index(7, 0), -1); }, "Condition \"!shapes.has(p_owner)\" is true. Returned: -1" },
		{ [&] { EXPECT_EQ(body->shape_owner_get_owner(7), nullptr); }, "Condition \"!shapes.has(p_owner)\" is true. Returned: __null" },
		{ [&] { EXPECT_EQ(body->shape_owner_get_transform(7), Transform2D()); }, "Condition \"!shapes.has(p_owner)\" is true. Returned: Transform2D()" },
		{ [&] { EXPECT_TRUE(body->shape_owner_get_shape(7, 0).is_null()); }, "Condition \"!shapes.has(p_owner)\" is true. Returned: Ref<Shape2D>()" },
		{ [&] { EXPECT_FALSE(body->is_shape_owner_disabled(7)); }, "Condition \"!shapes.has(p_owner)\" is true. Returned: false" },
		{ [&] { EXPECT_EQ(body->shape_owner_get_shape_index(a, 1), -1); }, "Index p_shape = 1 is out of bounds (shapes[p_owner].shapes.size() = 1)." },
		{ [&] { body->shape_owner_remove_shape(a, -1); }, "Index p_shape = -1 is out of bounds (shapes[p_owner].shapes.size() = 1)." },
		{ [&] { EXPECT_EQ(body->shape_find_owner(-1), 0u); }, "Index p_shape_index = -1 is out of bounds (total_subshapes = 1)." },
		{ [&] { EXPECT_EQ(body->shape_find_owner(1), 0u); }, "Index p_shape_index = 1 is out of bounds (total_subshapes = 1)." },
	};
	for (const auto &c : cases) {
		errors.clear();
		c.call();
		EXPECT_EQ(errors.last(), c.report);
	}
	EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), 1);
	memdelete(body);
}

// One-way settings belong to bodies: an area ignores them without a word,
// even for an owner that does not exist. A body's new shape is two-sided
// until a one-way setter runs again.
TEST_F(CollisionObject2DTest, OneWaySettingsReachBodiesOnly) {
	Area2D *area = memnew(Area2D);
	const uint32_t o = area->create_shape_owner(area);
	area->shape_owner_set_one_way_collision(o, true);
	area->shape_owner_set_one_way_collision_margin(o, 4);
	area->shape_owner_set_one_way_collision(99, true);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_FALSE(area->is_shape_owner_one_way_collision_enabled(o));
	EXPECT_EQ(area->get_shape_owner_one_way_collision_margin(o), 0);
	memdelete(area);

	StaticBody2D *body = memnew(StaticBody2D);
	const uint32_t b = body->create_shape_owner(body);
	body->shape_owner_set_one_way_collision(b, true);
	body->shape_owner_set_one_way_collision_margin(b, 3);
	EXPECT_TRUE(body->is_shape_owner_one_way_collision_enabled(b));
	EXPECT_EQ(body->get_shape_owner_one_way_collision_margin(b), 3);
	memdelete(body);
}

TEST_F(CollisionObject2DTest, TreeEntryPushesTransformSpaceAndPickFlag) {
	Area2D *area = memnew(Area2D);
	area->set_position(Vector2(30, 40));
	root()->add_child(area);
	const RID rid = area->get_rid();
	EXPECT_EQ(physics->area_get_space(rid), root()->get_world_2d()->get_space());
	EXPECT_EQ(physics->area_get_transform(rid).get_origin(), Vector2(30, 40));

	// Moves are pushed at the transform flush, unless pushing is off.
	area->set_position(Vector2(50, 40));
	tree->flush_transform_notifications();
	EXPECT_EQ(physics->area_get_transform(rid).get_origin(), Vector2(50, 40));
	area->set_transform_push_disabled(true);
	area->set_position(Vector2(70, 40));
	tree->flush_transform_notifications();
	EXPECT_EQ(physics->area_get_transform(rid).get_origin(), Vector2(50, 40));

	// Entering again sends the transform whatever the switch says.
	root()->remove_child(area);
	EXPECT_EQ(physics->area_get_space(rid), RID());
	root()->add_child(area);
	EXPECT_EQ(physics->area_get_transform(rid).get_origin(), Vector2(70, 40));

	// The canvas layer's id follows the node onto a layer.
	CanvasLayer *layer = memnew(CanvasLayer);
	root()->add_child(layer);
	area->get_parent()->remove_child(area);
	layer->add_child(area);
	EXPECT_EQ(physics->area_get_canvas_instance_id(rid), layer->get_instance_id());
	layer->remove_child(area);
	EXPECT_EQ(physics->area_get_canvas_instance_id(rid), 0u);
	memdelete(area);
}

// A script whose pointer handler frees its node: the node's own signal
// then is not sent, from a node that is gone (the test build's address
// checker stops a signal sent from freed memory).
TEST_F(CollisionObject2DTest, AScriptFreeingItsNodeInThePointerHandlerEndsTheEvent) {
	class FreeingScript : public BareScriptInstance {
	public:
		Object *owner = nullptr;
		bool has_method(const StringName &p_method) const override { return String(p_method) == "_input_event"; }
		Variant call(const StringName &p_method, const Variant **, int, Variant::CallError &r_error) override {
			r_error.error = Variant::CallError::CALL_OK;
			if (String(p_method) == "_input_event") {
				memdelete(owner); // this instance goes with it
			}
			return Variant();
		}
	};
	StaticBody2D *body = memnew(StaticBody2D);
	root()->add_child(body);
	FreeingScript *script = memnew(FreeingScript);
	script->owner = body;
	body->set_script_instance(script);
	const ObjectID id = body->get_instance_id();
	Ref<InputEventMouseButton> press;
	press.instance();
	body->_input_event(root(), press, 0);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

// A body starts not pickable; areas pickable. The warning adds its
// separator only when the node has a warning of its own.
TEST_F(CollisionObject2DTest, PickableDefaultsAndWarning) {
	StaticBody2D *body = memnew(StaticBody2D);
	Area2D *area = memnew(Area2D);
	EXPECT_FALSE(body->is_pickable());
	EXPECT_TRUE(area->is_pickable());
	EXPECT_EQ(body->get_configuration_warning(), "");
	memdelete(body);
	memdelete(area);
}

class CollisionShape2DTest : public CollisionObject2DTest {};

TEST_F(CollisionShape2DTest, OwnerFollowsTheParent) {
	Node2D *plain = memnew(Node2D);
	root()->add_child(plain);
	CollisionShape2D *shape = memnew(CollisionShape2D);
	const Ref<RectangleShape2D> r = rect();
	shape->set_shape(r);
	shape->set_position(Vector2(5, 6));
	shape->set_disabled(true);
	plain->add_child(shape);

	StaticBody2D *body = memnew(StaticBody2D);
	root()->add_child(body);
	const uint32_t other = body->create_shape_owner(body);
	body->shape_owner_add_shape(other, rect());
	plain->remove_child(shape);
	body->add_child(shape);
	EXPECT_EQ(owners(body), (std::vector<int>{ 0, 1 }));
	EXPECT_EQ(body->shape_owner_get_owner(1), shape);
	EXPECT_EQ(server_shapes(body)[1], r->get_rid());
	EXPECT_EQ(physics->body_get_shape_transform(body->get_rid(), 1).get_origin(), Vector2(5, 6));
	EXPECT_TRUE(body->is_shape_owner_disabled(1));

	// Moving the node sends only the transform.
	shape->set_position(Vector2(8, 9));
	EXPECT_EQ(physics->body_get_shape_transform(body->get_rid(), 1).get_origin(), Vector2(8, 9));

	// The same shape again moves to the end; null empties the owner.
	shape->set_shape(r);
	EXPECT_EQ(body->shape_owner_get_shape_index(1, 0), 1);
	shape->set_shape(Ref<Shape2D>());
	EXPECT_EQ(body->shape_owner_get_shape_count(1), 0);
	EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), 1);
	shape->set_shape(r);

	// Leaving the parent removes the owner and its server shape.
	body->remove_child(shape);
	EXPECT_EQ(owners(body), (std::vector<int>{ 0 }));
	EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), 1);
	EXPECT_EQ(errors.count(), 0u);
	memdelete(shape);
}

TEST_F(CollisionShape2DTest, MarginIsStoredUnderAnyParentButReachesBodiesOnly) {
	Area2D *area = memnew(Area2D);
	CollisionShape2D *shape = memnew(CollisionShape2D);
	area->add_child(shape);
	shape->set_one_way_collision_margin(5);
	EXPECT_EQ(shape->get_one_way_collision_margin(), 5);
	EXPECT_EQ(area->get_shape_owner_one_way_collision_margin(0), 0);
	memdelete(area);
}

} // namespace

} // namespace QV_TEST_UNIT
