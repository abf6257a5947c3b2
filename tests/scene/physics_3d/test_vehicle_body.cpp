// Ray-cast vehicles over the real built-in 3D server (the heights and
// speeds are its numbers): the body's controls reaching the wheels that
// take part, wheel registration and mounting, a four-wheeled car on a
// static floor that settles on its springs, drives, brakes and turns (on
// the Bullet server as well) and, driven off the floor's edge, keeps its
// wheels spinning down. What a
// script sees runs as tests/modules/qvscript/programs/physics_vehicle_3d.

#include "modules/bullet/bullet_physics_server.h"
#include "scene/physics_3d/collision_shape.h"
#include "scene/physics_3d/vehicle_body.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"

#include <cmath>
#include <string>

namespace QV_TEST_UNIT {

namespace {

class VehicleBodyTest : public Physics3DFixture {
protected:
	// Swaps the built-in server for the one a case names.
	void use_server(const std::string &p_name) {
		if (p_name != "Bullet") {
			return;
		}
		physics->finish();
		memdelete(physics);
		physics = memnew(BulletPhysicsServer);
		physics->init();
		root()->set_world(Ref<World>(memnew(World)));
	}
	VehicleBody *car = nullptr;
	VehicleWheel *wheels[4] = {};

	static void add_box(CollisionObject *p_body, const Vector3 &p_extents) {
		CollisionShape *shape = memnew(CollisionShape);
		shape->set_shape(box_shape(p_extents));
		p_body->add_child(shape);
	}
	// A floor whose top is at y = 0, reaching p_half_length along z.
	void add_floor(real_t p_half_length) {
		StaticBody *floor = memnew(StaticBody);
		add_box(floor, Vector3(20, 1, p_half_length));
		floor->set_transform(Transform(Basis(), Vector3(0, -1, 0)));
		root()->add_child(floor);
	}
	// Front wheels (z > 0) steer, rear ones drive. Stiff springs keep the
	// chassis box well clear of the floor.
	void add_car(const Vector3 &p_origin) {
		car = memnew(VehicleBody);
		// A sleeping body gets no state callback, so a resting car would
		// not feel its engine.
		car->set_can_sleep(false);
		add_box(car, Vector3(1, 0.25f, 2));
		car->set_transform(Transform(Basis(), p_origin));
		const Vector3 mounts[4] = { { -1, -0.2f, 1.5f }, { 1, -0.2f, 1.5f }, { -1, -0.2f, -1.5f }, { 1, -0.2f, -1.5f } };
		for (int i = 0; i < 4; i++) {
			VehicleWheel *wheel = memnew(VehicleWheel);
			wheel->set_transform(Transform(Basis(), mounts[i]));
			wheel->set_radius(0.4f);
			wheel->set_suspension_rest_length(0.5f);
			wheel->set_suspension_stiffness(50);
			wheel->set_damping_compression(4);
			wheel->set_damping_relaxation(4);
			wheel->set_use_as_steering(i < 2);
			wheel->set_use_as_traction(i >= 2);
			car->add_child(wheel);
			wheels[i] = wheel;
		}
		root()->add_child(car);
	}
	void frames(int p_count) {
		for (int i = 0; i < p_count; i++) {
			physics_frame();
		}
	}
	Vector3 position() const { return car->get_global_transform().origin; }
	Vector3 velocity() const { return car->get_linear_velocity(); }
};

TEST_F(VehicleBodyTest, ControlsReachOnlyTheWheelsThatTakePart) {
	add_car(Vector3(0, 5, 0));
	EXPECT_EQ(car->get_mass(), 40);
	EXPECT_EQ(physics->body_get_param(car->get_rid(), PhysicsServer::BODY_PARAM_MASS), 40);
	EXPECT_FALSE(car->is_using_continuous_collision_detection());

	car->set_engine_force(30);
	car->set_brake(0.5f);
	car->set_steering(0.25f);
	for (int i = 0; i < 4; i++) {
		const bool front = i < 2;
		EXPECT_EQ(wheels[i]->get_engine_force(), front ? 0 : 30) << i;
		EXPECT_EQ(wheels[i]->get_brake(), 0.5f) << i;
		EXPECT_EQ(wheels[i]->get_steering(), front ? 0.25f : 0) << i;
	}
	// A wheel's own value stands until the body's setter runs again; the
	// body reports its own value, not a wheel's.
	wheels[0]->set_engine_force(7);
	EXPECT_EQ(car->get_engine_force(), 30);
	EXPECT_EQ(wheels[0]->get_engine_force(), 7);
	car->set_engine_force(0);
	EXPECT_EQ(wheels[0]->get_engine_force(), 7);

	// A wheel that joins later keeps its own values.
	VehicleWheel *late = memnew(VehicleWheel);
	late->set_use_as_traction(true);
	car->add_child(late);
	EXPECT_EQ(late->get_brake(), 0);
	EXPECT_EQ(late->get_engine_force(), 0);
}

TEST_F(VehicleBodyTest, WheelsRegisterInTreeOrderAndCaptureTheirMounting) {
	add_car(Vector3(0, 5, 0));
	ASSERT_EQ(car->get_wheel_count(), 4);
	EXPECT_EQ(wheels[1]->chassis_connection_point, Vector3(1, -0.2f, 1.5f));
	EXPECT_EQ(wheels[1]->wheel_direction, Vector3(0, -1, 0));
	EXPECT_EQ(wheels[1]->wheel_axle, Vector3(1, 0, 0));

	// Leaving and entering again: last in the order, mounting re-read.
	car->remove_child(wheels[0]);
	EXPECT_EQ(car->get_wheel_count(), 3);
	EXPECT_EQ(car->get_wheel(0), wheels[1]);
	wheels[0]->set_transform(Transform(Basis(Vector3(1, 0, 0), 0), Vector3(0, 0, 3)));
	car->add_child(wheels[0]);
	EXPECT_EQ(car->get_wheel(3), wheels[0]);
	EXPECT_EQ(wheels[0]->chassis_connection_point, Vector3(0, 0, 3));

	// A collapsed Y axis gives no suspension direction.
	VehicleWheel *flat = memnew(VehicleWheel);
	Basis squashed;
	squashed.set_axis(1, Vector3());
	flat->set_transform(Transform(squashed, Vector3()));
	car->add_child(flat);
	EXPECT_EQ(flat->wheel_direction, Vector3());
	EXPECT_TRUE(std::signbit(flat->wheel_direction.y));

	// Not a direct child: never registered, and the warning says nothing
	// of its own.
	Spatial *holder = memnew(Spatial);
	VehicleWheel *stray = memnew(VehicleWheel);
	holder->add_child(stray);
	car->add_child(holder);
	EXPECT_EQ(car->get_wheel_count(), 5);
	EXPECT_EQ(stray->get_configuration_warning(), String());

	// The travel property is in metres, kept in centimetres.
	EXPECT_EQ(stray->get_suspension_travel(), 5);
	stray->set_suspension_travel(0.3f);
	EXPECT_EQ(stray->suspension_travel_cm, 30.000002f);
	EXPECT_EQ(stray->get_suspension_travel(), 0.3f);
}

TEST_F(VehicleBodyTest, AirborneWheelsRestAtFullLengthWithoutForce) {
	add_car(Vector3(0, 50, 0));
	frames(10);
	for (VehicleWheel *wheel : wheels) {
		EXPECT_FALSE(wheel->is_in_contact());
		EXPECT_EQ(wheel->suspension_length, 0.5f);
		EXPECT_EQ(wheel->suspension_force, 0);
		EXPECT_EQ(wheel->get_skidinfo(), 1);
		EXPECT_EQ(wheel->contact_normal, Vector3(0, 1, 0));
		EXPECT_NEAR(wheel->contact_point.y, wheel->hard_point.y - 0.9f, 1e-4);
	}
	// Nothing holds the car up: it falls freely, as a vehicle without
	// wheels does.
	VehicleBody *bare = memnew(VehicleBody);
	add_box(bare, Vector3(1, 1, 1));
	bare->set_transform(Transform(Basis(), Vector3(10, 50, 0)));
	root()->add_child(bare);
	frames(10);
	EXPECT_LT(velocity().y, -1);
	EXPECT_LT(bare->get_linear_velocity().y, -1);
	EXPECT_EQ(bare->get_linear_velocity().x, 0);
}

class VehicleOnServer : public VehicleBodyTest, public testing::WithParamInterface<std::string> {};

// Both servers: the same car, the same controls, the same outcome; the
// spring numbers are the vehicle's own, so the servers agree closely.
TEST_P(VehicleOnServer, SettlesDrivesBrakesAndTurnsOnAFloor) {
	use_server(GetParam());
	add_floor(200);
	add_car(Vector3(0, 1.2f, 0));
	frames(120);
	// At rest the springs carry the weight: four forces of a quarter each.
	float carried = 0;
	for (VehicleWheel *wheel : wheels) {
		EXPECT_TRUE(wheel->is_in_contact());
		EXPECT_LT(wheel->suspension_length, 0.5f);
		// Bullet's rays against a box land within a few centimetres of
		// its face, with a normal a little off.
		EXPECT_NEAR(wheel->contact_point.y, 0, 0.03f);
		EXPECT_GT(wheel->contact_normal.y, 0.999f);
		EXPECT_NEAR(wheel->get_rpm(), 0, 1);
		carried += wheel->suspension_force;
	}
	EXPECT_NEAR(carried, 40 * 9.8f, 40 * 9.8f * 0.05f);
	EXPECT_NEAR(velocity().length(), 0, 0.05f);
	const real_t rest_height = position().y;
	EXPECT_GT(rest_height - 0.25f, 0.1f);

	// Positive engine force drives the car along +Z; the driven wheels
	// grip and spin forwards.
	car->set_engine_force(100);
	frames(60);
	EXPECT_GT(velocity().z, 3);
	EXPECT_NEAR(velocity().x, 0, 0.1f);
	EXPECT_GT(position().z, 1);
	EXPECT_NEAR(position().y, rest_height, 0.1f);
	for (VehicleWheel *wheel : wheels) {
		EXPECT_GT(wheel->get_rpm(), 10);
		EXPECT_EQ(wheel->get_skidinfo(), 1);
	}

	// Braking with the engine off stops it.
	car->set_engine_force(0);
	car->set_brake(1);
	frames(120);
	// What is left is the chassis rocking on its springs.
	EXPECT_LT(velocity().length(), 0.1f);
	const real_t stopped_z = position().z;
	frames(30);
	EXPECT_NEAR(position().z, stopped_z, 0.02f);

	// Steering left of the heading turns the car towards +X.
	car->set_brake(0);
	car->set_engine_force(100);
	car->set_steering(0.4f);
	frames(90);
	const Vector3 heading = car->get_global_transform().basis.get_axis(2);
	EXPECT_GT(heading.x, 0.2f);
	EXPECT_GT(position().x, 0.5f);
	EXPECT_GT(car->get_angular_velocity().y, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(BothServers, VehicleOnServer, testing::Values("QuovenPhysics", "Bullet"));

TEST_F(VehicleBodyTest, WheelsLeavingTheFloorSpinDown) {
	add_floor(3);
	add_car(Vector3(0, 1.2f, 0));
	frames(60);
	car->set_engine_force(150);
	int airborne = 0;
	for (int i = 0; i < 600 && airborne < 2; i++) {
		physics_frame();
		airborne = wheels[0]->is_in_contact() ? 0 : airborne + 1;
	}
	ASSERT_EQ(airborne, 2);
	const float before = wheels[0]->get_rpm();
	EXPECT_GT(before, 10);
	physics_frame();
	EXPECT_FALSE(wheels[0]->is_in_contact());
	EXPECT_NEAR(wheels[0]->get_rpm(), before * 0.99f, std::fabs(before) * 1e-4f);
}

// In no time no wheel turns: over steps of no length (a time scale of 0) a
// driving car's wheels keep their speed, where their turn over no time
// would make it NaN.
TEST_F(VehicleBodyTest, StepsOfNoLengthTurnNoWheel) {
	add_floor(30);
	add_car(Vector3(0, 1.2f, 0));
	frames(60);
	car->set_engine_force(150);
	frames(20);
	physics_frame(0); // its flush hands over the last step of some length
	const float before = wheels[2]->get_rpm();
	ASSERT_TRUE(wheels[2]->is_in_contact());
	ASSERT_GT(std::fabs(before), 1);
	physics_frame(0);
	physics_frame(0);
	EXPECT_EQ(wheels[2]->get_rpm(), before);
}

} // namespace

} // namespace QV_TEST_UNIT
