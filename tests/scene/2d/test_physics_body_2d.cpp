// The body base and the static body, read back from the real 2D physics
// server: layer and mask bits, the legacy "layers" property, collision
// exceptions, constant velocities and the material override with its
// deprecated accessors.

#include "scene/2d/area_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "tests/scene/2d/physics_2d_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class PhysicsBody2DTest : public Physics2DFixture {
protected:
	float param(PhysicsBody2D *p_body, Physics2DServer::BodyParameter p_param) {
		return physics->body_get_param(p_body->get_rid(), p_param);
	}
};

TEST_F(PhysicsBody2DTest, LayerAndMaskBitsReachTheServer) {
	StaticBody2D *body = memnew(StaticBody2D);
	const RID rid = body->get_rid();
	EXPECT_EQ(physics->body_get_mode(rid), Physics2DServer::BODY_MODE_STATIC);
	const struct {
		const char *what;
		int bit;
		bool value;
		uint32_t layer, mask;
	} steps[] = {
		{ "layer", 3, true, 9, 1 },
		{ "layer", 0, false, 8, 1 },
		{ "mask", 31, true, 8, 0x80000001u },
		{ "mask", 0, false, 8, 0x80000000u },
	};
	for (const auto &s : steps) {
		if (s.what[0] == 'l') {
			body->set_collision_layer_bit(s.bit, s.value);
		} else {
			body->set_collision_mask_bit(s.bit, s.value);
		}
		EXPECT_EQ(body->get_collision_layer(), s.layer);
		EXPECT_EQ(physics->body_get_collision_layer(rid), s.layer);
		EXPECT_EQ(body->get_collision_mask(), s.mask);
		EXPECT_EQ(physics->body_get_collision_mask(rid), s.mask);
	}
	EXPECT_TRUE(body->get_collision_mask_bit(31));
	EXPECT_FALSE(body->get_collision_layer_bit(0));

	// Any index names a bit: its low five bits, without a report.
	errors.clear();
	body->set_collision_layer_bit(32, true);
	body->set_collision_layer_bit(-29, true);
	EXPECT_EQ(body->get_collision_layer(), 9u);
	EXPECT_EQ(physics->body_get_collision_layer(rid), 9u);
	EXPECT_TRUE(body->get_collision_mask_bit(-1));
	EXPECT_FALSE(body->get_collision_layer_bit(33));
	EXPECT_EQ(errors.count(), 0u);

	// "layers" sets both and reads the layer.
	body->set("layers", 6);
	EXPECT_EQ(body->get_collision_layer(), 6u);
	EXPECT_EQ(body->get_collision_mask(), 6u);
	body->set_collision_mask(1);
	EXPECT_EQ(int(body->get("layers")), 6);
	memdelete(body);
}

TEST_F(PhysicsBody2DTest, ExceptionsLiveInTheServerOnOneBody) {
	StaticBody2D *a = memnew(StaticBody2D);
	StaticBody2D *b = memnew(StaticBody2D);
	Area2D *area = memnew(Area2D);
	Node2D *plain = memnew(Node2D);
	EXPECT_EQ(a->get_collision_exceptions().size(), 0);

	a->add_collision_exception_with(b);
	a->add_collision_exception_with(b);
	Array list = a->get_collision_exceptions();
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(Object::cast_to<Object>(list[0]), b);
	EXPECT_EQ(b->get_collision_exceptions().size(), 0);

	const struct {
		Node *node;
		const char *report;
	} refused[] = {
		{ nullptr, "Parameter \"p_node\" is null." },
		{ area, "Condition \"!physics_body\" is true." },
		{ plain, "Condition \"!physics_body\" is true." },
	};
	for (const auto &r : refused) {
		errors.clear();
		a->add_collision_exception_with(r.node);
		EXPECT_EQ(errors.last(), r.report);
		errors.clear();
		a->remove_collision_exception_with(r.node);
		EXPECT_EQ(errors.last(), r.report);
	}
	EXPECT_EQ(a->get_collision_exceptions().size(), 1);

	// A freed body keeps its place in the list, as null.
	memdelete(b);
	list = a->get_collision_exceptions();
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(list[0].get_type(), Variant::OBJECT);
	EXPECT_EQ(Object::cast_to<Object>(list[0]), nullptr);
	memdelete(a);
	memdelete(area);
	memdelete(plain);
}

TEST_F(PhysicsBody2DTest, StaticVelocitiesAreTheBodyState) {
	StaticBody2D *body = memnew(StaticBody2D);
	body->set_constant_linear_velocity(Vector2(100, 0));
	body->set_constant_angular_velocity(2);
	EXPECT_EQ(Vector2(physics->body_get_state(body->get_rid(), Physics2DServer::BODY_STATE_LINEAR_VELOCITY)), Vector2(100, 0));
	EXPECT_EQ(float(physics->body_get_state(body->get_rid(), Physics2DServer::BODY_STATE_ANGULAR_VELOCITY)), 2.0f);
	EXPECT_EQ(body->get_position(), Vector2());
	memdelete(body);
}

// The server follows the override and every edit of it, with the rough and
// absorbent flags as negative values; a replaced material no longer reaches
// the body.
TEST_F(PhysicsBody2DTest, MaterialOverrideDrivesFrictionAndBounce) {
	StaticBody2D *body = memnew(StaticBody2D);
	Ref<PhysicsMaterial> a, b;
	a.instance();
	b.instance();
	body->set_physics_material_override(a);
	a->set_friction(0.3);
	a->set_rough(true);
	a->set_bounce(0.2);
	a->set_absorbent(true);
	EXPECT_FLOAT_EQ(param(body, Physics2DServer::BODY_PARAM_FRICTION), -0.3f);
	EXPECT_FLOAT_EQ(param(body, Physics2DServer::BODY_PARAM_BOUNCE), -0.2f);

	body->set_physics_material_override(b);
	a->set_friction(0.9);
	EXPECT_FLOAT_EQ(param(body, Physics2DServer::BODY_PARAM_FRICTION), 1.0f);
	b->set_bounce(0.5);
	EXPECT_FLOAT_EQ(param(body, Physics2DServer::BODY_PARAM_BOUNCE), 0.5f);

	body->set_physics_material_override(Ref<PhysicsMaterial>());
	EXPECT_FLOAT_EQ(param(body, Physics2DServer::BODY_PARAM_BOUNCE), 0.0f);
	EXPECT_FLOAT_EQ(param(body, Physics2DServer::BODY_PARAM_FRICTION), 1.0f);
	EXPECT_FALSE(b->is_connected("changed", body, "_reload_physics_characteristics"));
	memdelete(body);
}

// The deprecated accessors: defaults make no material, other values make
// one; each accessor warns once in the process, before its range check.
TEST_F(PhysicsBody2DTest, DeprecatedFrictionAndBounceUseTheMaterial) {
	StaticBody2D *body = memnew(StaticBody2D);
	body->set_friction(1.0);
	body->set_bounce(0.0);
	EXPECT_TRUE(body->get_physics_material_override().is_null());
	EXPECT_EQ(errors.count(), 0u);

	body->set_friction(0.5);
	// Warned here unless an earlier test in this process did.
	for (const CapturedError &e : errors.errors) {
		EXPECT_EQ(e.type, ERROR_TYPE_WARNING);
		EXPECT_EQ(e.error, "This method has been deprecated and will be removed in the future.");
		EXPECT_EQ(e.message, "The method set_friction has been deprecated and will be removed in the future, use physics material instead.");
	}
	ASSERT_TRUE(body->get_physics_material_override().is_valid());
	EXPECT_FLOAT_EQ(param(body, Physics2DServer::BODY_PARAM_FRICTION), 0.5f);
	EXPECT_FLOAT_EQ(param(body, Physics2DServer::BODY_PARAM_BOUNCE), 0.0f);

	errors.clear();
	body->set_friction(1.5);
	EXPECT_EQ(errors.last(), "Condition \"p_friction < 0 || p_friction > 1\" is true.");
	EXPECT_EQ(errors.errors.back().function, "set_friction");
	EXPECT_FLOAT_EQ(body->get_friction(), 0.5f);
	body->set_bounce(-1);
	EXPECT_EQ(errors.last(), "Condition \"p_bounce < 0 || p_bounce > 1\" is true.");
	EXPECT_EQ(errors.errors.back().function, "set_bounce");
	body->get_bounce();

	// Every accessor has warned by now (if not earlier in the process):
	// a second body warns no more.
	StaticBody2D *other = memnew(StaticBody2D);
	errors.clear();
	other->set_bounce(0.25);
	EXPECT_FLOAT_EQ(other->get_bounce(), 0.25f);
	EXPECT_FLOAT_EQ(other->get_friction(), 1.0f);
	other->set_friction(0.75);
	EXPECT_EQ(errors.count(), 0u);
	memdelete(other);
	memdelete(body);
}

} // namespace

} // namespace QV_TEST_UNIT
