// The body base and the static body over the real built-in server: layer
// and mask words and bits, collision exceptions, constant velocities and the
// physics material override with its deprecated accessors.

#include "core/object/class_db.h"
#include "scene/physics_3d/physics_body.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

class PhysicsBodyTest : public Physics3DFixture {
protected:
	real_t param(PhysicsBody *p_body, PhysicsServer::BodyParameter p_param) { return physics->body_get_param(p_body->get_rid(), p_param); }
};

TEST_F(PhysicsBodyTest, TheExceptionMethodsArePhysicsBodysForEveryBodyClass) {
	for (const char *method : { "get_collision_exceptions", "add_collision_exception_with", "remove_collision_exception_with" }) {
		EXPECT_TRUE(ClassDB::has_method("PhysicsBody", method, true)) << method;
		EXPECT_FALSE(ClassDB::has_method("StaticBody", method, true)) << method;
		for (const char *body : { "StaticBody", "RigidBody", "KinematicBody" }) {
			EXPECT_TRUE(ClassDB::has_method(body, method)) << body << " " << method;
		}
	}
}

TEST_F(PhysicsBodyTest, LayerAndMaskWordsAndBits) {
	StaticBody *body = memnew(StaticBody);
	const RID rid = body->get_rid();
	EXPECT_EQ(physics->body_get_mode(rid), PhysicsServer::BODY_MODE_STATIC);
	EXPECT_EQ(body->get_collision_layer(), 1u);
	EXPECT_TRUE(body->get_collision_mask_bit(0));
	// Bit indices wrap at 32, in both directions.
	body->set_collision_layer_bit(32, false);
	body->set_collision_layer_bit(33, true);
	body->set_collision_mask_bit(-1, true);
	EXPECT_EQ(body->get_collision_layer(), 2u);
	EXPECT_EQ(physics->body_get_collision_layer(rid), 2u);
	EXPECT_EQ(body->get_collision_mask(), 0x80000001u);
	EXPECT_EQ(physics->body_get_collision_mask(rid), 0x80000001u);
	EXPECT_TRUE(body->get_collision_mask_bit(31));
	body->call("_set_layers", 5, Variant(), Variant(), Variant(), Variant());
	EXPECT_EQ(physics->body_get_collision_layer(rid), 5u);
	EXPECT_EQ(physics->body_get_collision_mask(rid), 5u);
	body->set_collision_mask(2);
	EXPECT_EQ(int(body->call("_get_layers")), 5);
	// The base motion queries answer a body at rest.
	body->set_constant_linear_velocity(Vector3(1, 0, 0));
	EXPECT_EQ(body->get_linear_velocity(), Vector3());
	EXPECT_EQ(body->get_constant_linear_velocity(), Vector3(1, 0, 0));
	EXPECT_EQ(Vector3(physics->body_get_state(rid, PhysicsServer::BODY_STATE_LINEAR_VELOCITY)), Vector3(1, 0, 0));
	EXPECT_EQ(body->get_inverse_mass(), 0);
	EXPECT_EQ(errors.count(), 0u);
	memdelete(body);
}

// One entry per server exception: an area or a freed body reads as null.
TEST_F(PhysicsBodyTest, CollisionExceptions) {
	StaticBody *body = memnew(StaticBody);
	StaticBody *other = memnew(StaticBody);
	BareCollisionObject *area = memnew(BareCollisionObject(true));
	Node *plain = memnew(Node);
	errors.clear();
	body->add_collision_exception_with(nullptr);
	EXPECT_EQ(errors.last(), "Parameter \"p_node\" is null.");
	body->remove_collision_exception_with(plain);
	EXPECT_EQ(errors.last(), "Condition \"!collision_object\" is true.");
	EXPECT_EQ(body->get_collision_exceptions().size(), 0);

	body->add_collision_exception_with(other);
	body->add_collision_exception_with(area);
	Array ex = body->get_collision_exceptions();
	ASSERT_EQ(ex.size(), 2);
	int bodies = 0;
	for (int i = 0; i < ex.size(); i++) {
		bodies += Object::cast_to<Object>(ex[i]) == other;
	}
	EXPECT_EQ(bodies, 1);
	body->remove_collision_exception_with(area);
	ex = body->get_collision_exceptions();
	ASSERT_EQ(ex.size(), 1);
	EXPECT_EQ(Object::cast_to<Object>(ex[0]), other);
	memdelete(area);
	memdelete(plain);
	memdelete(other);
	memdelete(body);
}

TEST_F(PhysicsBodyTest, MaterialOverrideIsSentAndFollowed) {
	StaticBody *a = memnew(StaticBody);
	StaticBody *b = memnew(StaticBody);
	// The values of a body without a material cost nothing to keep.
	errors.clear();
	a->set_friction(1);
	a->set_bounce(0);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_TRUE(a->get_physics_material_override().is_null());

	a->set_friction(0.5);
	const Ref<PhysicsMaterial> m = a->get_physics_material_override();
	ASSERT_TRUE(m.is_valid());
	EXPECT_FLOAT_EQ(m->get_friction(), 0.5f);
	EXPECT_FLOAT_EQ(param(a, PhysicsServer::BODY_PARAM_FRICTION), 0.5f);
	EXPECT_FLOAT_EQ(param(a, PhysicsServer::BODY_PARAM_BOUNCE), 0);

	// Shared: a change through one body reaches both; flags flip the sign.
	b->set_physics_material_override(m);
	a->set_bounce(0.3);
	m->set_rough(true);
	for (StaticBody *s : { a, b }) {
		EXPECT_FLOAT_EQ(param(s, PhysicsServer::BODY_PARAM_BOUNCE), 0.3f);
		EXPECT_FLOAT_EQ(param(s, PhysicsServer::BODY_PARAM_FRICTION), -0.5f);
	}
	EXPECT_FLOAT_EQ(b->get_friction(), 0.5f);

	// Out of range: reported, nothing changes; the deprecation warns once.
	errors.clear();
	a->set_friction(1.5);
	EXPECT_EQ(errors.last(), "Condition \"p_friction < 0 || p_friction > 1\" is true.");
	errors.clear();
	a->set_friction(1.5);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_FLOAT_EQ(m->get_friction(), 0.5f);

	// Replaced: the old material no longer reaches the body.
	Ref<PhysicsMaterial> n;
	n.instance();
	n->set_bounce(0.7);
	b->set_physics_material_override(n);
	m->set_bounce(0.1);
	EXPECT_FLOAT_EQ(param(b, PhysicsServer::BODY_PARAM_BOUNCE), 0.7f);
	EXPECT_FLOAT_EQ(param(a, PhysicsServer::BODY_PARAM_BOUNCE), 0.1f);
	b->set_physics_material_override(Ref<PhysicsMaterial>());
	EXPECT_FLOAT_EQ(param(b, PhysicsServer::BODY_PARAM_BOUNCE), 0);
	EXPECT_FLOAT_EQ(param(b, PhysicsServer::BODY_PARAM_FRICTION), 1);
	memdelete(a);
	memdelete(b);
}

} // namespace

} // namespace QV_TEST_UNIT
