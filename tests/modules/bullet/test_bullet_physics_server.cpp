// What only the Bullet server answers: its life cycle and handles, the
// space's Bullet world, the shape data formats, body parameters, the
// joints' parameter rules, and the safety of freeing what a step uses.

#include "core/templates/pool_vector.h"
#include "core/variant/array.h"
#include "modules/bullet/area_bullet.h"
#include "modules/bullet/register_types.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/space_bullet.h"
#include "tests/modules/bullet/physics_servers_fixture.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace QV_TEST_UNIT {

// Drives the Bullet server through its handles and, where a handle cannot show the answer, looks
// at the Bullet objects behind it. A typical test builds a world, sets up bodies, areas or joints,
// clears the captured reports and only then makes the calls it is about, so that last() and
// count() speak of those calls alone. Nothing moves until run() steps the world, so what depends
// on contacts, overlaps or callbacks is read after a few steps. Report texts are compared whole,
// which ties them to the wording of the conditions in the server's code. Rules with several
// variants are held in tables of cases, often with a new world for each row.
typedef PhysicsServer PS;

// Opens the way from a handle to the server's own object and from there to the Bullet object it
// wraps, which the tests need where the public interface does not tell enough.
class BulletWorld : public ServerWorld3D {
public:
	BulletWorld() :
			ServerWorld3D("Bullet") {}
	// The cast is unchecked: it holds because the constructor asks the base for the server named
	// "Bullet". Under another name it would be undefined behaviour.
	BulletPhysicsServer *bullet() { return static_cast<BulletPhysicsServer *>(server); }
	// The tests mostly use the pointer without a null check, so pass a live handle of the matching
	// kind.
	SpaceBullet *space_of(RID p_space) { return bullet()->get_space_owner()->get_or_null(p_space); }
	RigidBodyBullet *body_of(RID p_body) { return bullet()->get_rigid_body_owner()->get_or_null(p_body); }
	// A ball in the space that the test frees itself.
	RID loose_ball(const Vector3 &p_position) {
		// Made through the server and not passed to own(), so the caller has to free it. Shape and
		// position are set before the space, so the ball enters the world already in its place and
		// does not show up at the origin first.
		const RID b = server->body_create(PS::BODY_MODE_RIGID);
		server->body_add_shape(b, sphere_shape(0.5));
		server->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(), p_position));
		server->body_set_space(b, space);
		return b;
	}
};

// Registers a built-in server as the default first and the Bullet module after it, so that the
// module has to win by its priority and not because the manager was empty.
TEST(BulletPhysicsServer, RegistersAsTheDefaultAboveTheBuiltInServer) {
	ErrorCapture errors(true);
	// The manager's state is static and shared by the whole process: it is emptied here so that
	// earlier registrations do not decide the result, and again at the end so that these do not
	// reach later tests.
	PhysicsServerManager::clear();
	PhysicsServerManager::register_server("QuovenPhysics", []() -> PhysicsServer * { return memnew(PhysicsServerSW); });
	PhysicsServerManager::set_default_server("QuovenPhysics", 0);
	register_bullet_types();
	PhysicsServer *server = PhysicsServerManager::new_default_server();
	ASSERT_NE(server, nullptr);
	EXPECT_EQ(server->get_class(), "BulletPhysicsServer");
	EXPECT_TRUE(server->is_class("PhysicsServer"));
	// The manager hands over a new object, so it is deleted here.
	memdelete(server);
	// A second registration finds the name already taken and is refused with a report, and does
	// not add a second entry.
	register_bullet_types();
	EXPECT_TRUE(errors.has("Condition \"find_server_id(p_name) != -1\" is true."));
	PhysicsServerManager::clear();
}

// Two switches decide whether a body moves: the server's own and that of its space. The ball in
// the active space tests the first, the body in the idle space the second. The rest frees a space
// while a body and a joint still refer to it.
TEST(BulletPhysicsServer, StepsOnlyActiveSpacesAndFreesByKind) {
	ErrorCapture errors(true);
	BulletWorld w;
	w.floor();
	// space_set_active() is not called for this space, which is the whole difference from the
	// world's own.
	const RID idle_space = w.server->space_create();
	const RID idle_body = w.server->body_create();
	w.server->body_add_shape(idle_body, w.sphere_shape(0.5));
	w.server->body_set_space(idle_body, idle_space);
	w.server->body_set_state(idle_body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, 5, 0)));
	const RID ball = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3(0, 5, 0));

	// Turning the server off halts the active space too: after 10 steps the ball is at exactly 5,
	// with no tolerance needed because nothing has integrated it.
	w.server->set_active(false);
	w.run(10);
	EXPECT_EQ(w.pos(ball).y, 5);
	w.server->set_active(true);
	w.run(10);
	EXPECT_LT(w.pos(ball).y, 5);
	EXPECT_EQ(w.pos(idle_body).y, 5) << "a space never activated is never stepped";
	// The counters read 0 even now, with a ball falling in an active space, so a caller cannot
	// take them as a measure of load.
	for (PS::ProcessInfo info : { PS::INFO_ACTIVE_OBJECTS, PS::INFO_COLLISION_PAIRS, PS::INFO_ISLAND_COUNT }) {
		EXPECT_EQ(w.server->get_process_info(info), 0);
	}
	EXPECT_FALSE(w.server->is_flushing_queries());

	// A freed space lets go of its bodies, which stay valid, and of its joints.
	const RID hold = w.server->joint_create_pin(idle_body, Vector3(), RID(), Vector3(0, 5, 0));
	ASSERT_TRUE(hold.is_valid());
	// The joint outlives the space it was made in. The two calls that follow would reach through a
	// dangling pointer if the joint still held on to that space.
	w.server->free(idle_space);
	w.server->pin_joint_set_param(hold, PS::PIN_JOINT_BIAS, 0.5);
	w.server->joint_disable_collisions_between_bodies(hold, false);
	w.server->free(hold);
	EXPECT_EQ(w.server->body_get_space(idle_body), RID());
	EXPECT_EQ(w.server->body_get_shape_count(idle_body), 1);
	w.server->free(idle_body);

	errors.clear();
	// The empty handle and one already freed take the same way out: no owner knows them, so each
	// call leaves one generic report, two in all.
	w.server->free(RID());
	w.server->free(idle_space);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last(), "Method failed.");
}

// Builds 200 spaces with one ball each. 127 is the largest value of a signed byte, so a count or
// index of active spaces that narrow would leave the later balls unstepped.
TEST(BulletPhysicsServer, EveryActiveSpaceStepsPastAHundredAndTwentySeven) {
	BulletWorld w;
	const RID ball = w.sphere_shape(0.5);
	std::vector<RID> balls;
	for (int i = 0; i < 200; i++) {
		const RID space = w.server->space_create();
		w.own(space);
		w.server->space_set_active(space, true);
		const RID b = w.server->body_create(PS::BODY_MODE_RIGID);
		w.own(b);
		w.server->body_add_shape(b, ball);
		w.server->body_set_space(b, space);
		balls.push_back(b);
	}
	w.run(5);
	for (size_t i = 0; i < balls.size(); i++) {
		// The balls start at y = 0, so any fall at all shows that the space was stepped. The index
		// in the message tells from which space on the stepping stopped.
		EXPECT_LT(w.pos(balls[i]).y, 0) << "the ball of space " << i;
	}
}

TEST(BulletPhysicsServer, FreeingAShapeDetachesItFromEveryUse) {
	BulletWorld w;
	// Created directly because the test frees it. Body a gets it as shapes 0 and 2 with another
	// between them, so freeing it has to remove two entries from one list while the indices shift.
	const RID shared = w.server->shape_create(PS::SHAPE_SPHERE);
	w.server->shape_set_data(shared, 0.5);
	const RID kept = w.sphere_shape(1);
	const RID a = w.body(PS::BODY_MODE_RIGID, shared, Vector3());
	w.server->body_add_shape(a, kept);
	w.server->body_add_shape(a, shared, Transform(Basis(), Vector3(1, 0, 0)));
	const RID b = w.body(PS::BODY_MODE_RIGID, shared, Vector3(5, 0, 0));
	w.server->free(shared);
	// The list [shared, kept, shared] shrinks to [kept], which moves from index 1 to 0. Body b
	// loses its only shape and stays in the space with none.
	EXPECT_EQ(w.server->body_get_shape_count(a), 1);
	EXPECT_EQ(w.server->body_get_shape(a, 0), kept);
	EXPECT_EQ(w.server->body_get_shape_count(b), 0);
	// Steps the world once the shape is gone: a pointer to it left in Bullet's collision shapes
	// would be followed here.
	w.run(2);
}

// A body's or area's shape list that the allocator will not let grow
// refuses the attachment with the list's report: the object keeps the
// shapes it had, Bullet sees them all, the shape does not count an owner
// without an attachment (freeing it would then never end), and the same
// call attaches it once memory is back. The address-space room is too
// small for a block past the sanitizer's small ones, which the list needs
// after some six hundred attachments.
TEST(BulletPhysicsServer, AShapeListThatCannotGrowRefusesTheAttachment) {
	// The cap clears the few megabytes of pools a Bullet world starts with.
	if (!in_allocation_capped_child("BulletPhysicsServer.AShapeListThatCannotGrowRefusesTheAttachment", 16)) {
		// Only the child process with the capped address space goes on from here. It has to reach
		// end_allocation_capped_body() at the end, outside the loop over the cases.
		return;
	}
	// Bodies and areas have separate server calls for the same work. The table gives both the same
	// four operations, so one loop can run the same checks on either.
	struct Case {
		const char *object;
		std::function<RID(BulletWorld &, RID)> make;
		std::function<void(BulletWorld &, RID, RID)> add;
		std::function<int(BulletWorld &, RID)> count;
		std::function<RigidCollisionObjectBullet *(BulletWorld &, RID)> of;
	};
	const Case cases[] = {
		{ "body", [](BulletWorld &w, RID s) { return w.body(PS::BODY_MODE_RIGID, s, Vector3()); },
				[](BulletWorld &w, RID o, RID s) { w.server->body_add_shape(o, s, Transform(Basis(), Vector3(1, 0, 0))); },
				[](BulletWorld &w, RID o) { return w.server->body_get_shape_count(o); },
				[](BulletWorld &w, RID o) -> RigidCollisionObjectBullet * { return w.body_of(o); } },
		{ "area", [](BulletWorld &w, RID s) { return w.area(s, Vector3()); },
				[](BulletWorld &w, RID o, RID s) { w.server->area_add_shape(o, s, Transform(Basis(), Vector3(1, 0, 0))); },
				[](BulletWorld &w, RID o) { return w.server->area_get_shape_count(o); },
				[](BulletWorld &w, RID o) -> RigidCollisionObjectBullet * { return w.bullet()->get_area_owner()->get_or_null(o); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.object);
		BulletWorld w;
		const RID ball = w.server->shape_create(PS::SHAPE_SPHERE);
		w.server->shape_set_data(ball, 0.5);
		const RID object = c.make(w, ball);
		// Both pointers are looked up before memory runs short, and stay good because neither the
		// object nor the shape is freed until the checks on them are done.
		RigidCollisionObjectBullet *held = c.of(w, object);
		ShapeBullet *shape = w.bullet()->get_shape_owner()->get_or_null(ball);
		ErrorCapture errors;
		int attached = 0;
		{
			// The shortage lasts as long as this object: the closing brace ends it, so that the
			// checks and the retried attachment below have memory again.
			AddressSpaceRoom room = room_from_live_blocks(128 << 10);
			// attached takes the count before each try, so the loop ends at the first try that
			// leaves the count as it was. If it ends at the bound of 4096 instead, the count is
			// already one above attached and the assertion after the block fails.
			do {
				attached = c.count(w, object);
				c.add(w, object, ball);
			} while (c.count(w, object) > attached && attached < 4096);
		}
		ASSERT_EQ(c.count(w, object), attached) << "the list never met a refusal";
		// The refusal is reported by the list itself, under push_back, so this also shows that the
		// list's growth failed and not some earlier allocation.
		EXPECT_TRUE(errors.has_from("push_back", "Condition \"err\" is true. Returned: true"));
		ASSERT_TRUE(held->get_main_shape()->isCompound());
		// The children of Bullet's compound have to match the server's list one for one. A refused
		// entry present in only one of them would make the shape indices disagree.
		EXPECT_EQ(static_cast<btCompoundShape *>(held->get_main_shape())->getNumChildShapes(), attached);
		// The shape counts its attachments per owner. This is an assertion because a count one too
		// high would keep the free below from ending: the test has to stop before it.
		ASSERT_EQ(shape->get_owners().at(held), attached);

		// The call that was refused, now with memory: list and owner count both go up by one, so
		// the refusal left nothing half done.
		c.add(w, object, ball);
		EXPECT_EQ(c.count(w, object), attached + 1);
		EXPECT_EQ(shape->get_owners().at(held), attached + 1);
		w.run(1);
		// Frees the shape with all its attachments in place, hundreds of entries of one owner,
		// which have to go until the owner's count is used up.
		w.server->free(ball);
		EXPECT_EQ(c.count(w, object), 0);
	}
	end_allocation_capped_body();
}

TEST(BulletPhysicsServer, NewDataReachesEveryAttachmentOfAShape) {
	BulletWorld w;
	const RID twice = w.sphere_shape(0.5);
	const RID holder = w.body(PS::BODY_MODE_STATIC, twice, Vector3());
	// One body holds the same shape twice, at x = 0 and x = 10. An update that stopped at the
	// first match of the shape would leave the second with the old radius.
	w.server->body_add_shape(holder, twice, Transform(Basis(), Vector3(10, 0, 0)));
	w.tick();
	w.server->shape_set_data(twice, 2.0);
	w.tick();
	PhysicsDirectSpaceState *state = w.space_state();
	for (real_t x : { 0.0, 10.0 }) {
		PhysicsDirectSpaceState::RayResult hit;
		ASSERT_TRUE(state->intersect_ray(Vector3(x, 5, 0), Vector3(x, -5, 0), hit)) << x;
		// A ray straight down meets the top of a sphere centred at y = 0, so the height of the hit
		// is the radius: 2 with the new data, 0.5 if the attachment still had the old.
		EXPECT_NEAR(hit.position.y, 2, 0.05) << "the attachment at " << x;
	}
}

TEST(BulletPhysicsServer, SpacesAreBulletWorldsWithTheirOwnDefaults) {
	ErrorCapture errors(true);
	BulletWorld w;
	// The handle of a space is accepted by the area calls and stands for its default area, whose
	// gravity is a strength of 10 times the direction (0, -1, 0).
	EXPECT_EQ(w.server->area_get_param(w.space, PS::AREA_PARAM_GRAVITY), Variant(10.0));
	EXPECT_EQ(w.server->area_get_param(w.space, PS::AREA_PARAM_GRAVITY_VECTOR), Variant(Vector3(0, -1, 0)));
	EXPECT_EQ(w.server->area_get_param(w.space, PS::AREA_PARAM_GRAVITY_IS_POINT), Variant(false));
	EXPECT_EQ(w.server->area_get_param(w.space, PS::AREA_PARAM_PRIORITY), Variant(0));

	// The soft world carries the gravity for soft bodies; Bullet's own stays zero.
	SpaceBullet *soft = w.space_of(w.space);
	ASSERT_NE(soft->get_soft_body_world_info(), nullptr);
	EXPECT_NE(dynamic_cast<btSoftRigidDynamicsWorld *>(soft->get_dynamic_world()), nullptr);
	// The vector is multiplied by the strength without being normalised: (0, 0, 2) times 10 gives
	// (0, 0, 20).
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector3(0, 0, 2));
	EXPECT_EQ(soft->get_soft_body_world_info()->m_gravity, btVector3(0, 0, 20));
	EXPECT_EQ(soft->get_dynamic_world()->getGravity(), btVector3(0, 0, 0));

	// The setting decides the kind of world when a space is created: the world's own space, made
	// earlier, has a soft world, and the next one is a plain one. The settings are global, so the
	// value is put back for whatever runs later.
	ProjectSettings::get_singleton()->set("physics/3d/active_soft_world", false);
	const RID plain = w.server->space_create();
	w.own(plain);
	EXPECT_EQ(w.space_of(plain)->get_soft_body_world_info(), nullptr);
	EXPECT_EQ(dynamic_cast<btSoftRigidDynamicsWorld *>(w.space_of(plain)->get_dynamic_world()), nullptr);
	ProjectSettings::get_singleton()->set("physics/3d/active_soft_world", true);

	errors.clear();
	w.server->space_set_param(w.space, PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, 3);
	// The report names the parameter by its number. The getter's text below has two spaces after
	// SpaceBullet, and they matter because the comparison is exact.
	EXPECT_EQ(errors.last(), "This set parameter (0) is ignored, the SpaceBullet doesn't support it.");
	EXPECT_EQ(w.server->space_get_param(w.space, PS::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD), 0);
	EXPECT_EQ(errors.last(), "The SpaceBullet  doesn't support this get parameter (3), 0 is returned.");

	// The list gets its full size at once, filled with zero vectors, while the count stays 0. A
	// reader therefore has to go by the count, not by the size of the list.
	w.server->space_set_debug_contacts(w.space, 8);
	const Vector<Vector3> contacts = w.server->space_get_contacts(w.space);
	ASSERT_EQ(contacts.size(), 8);
	EXPECT_EQ(contacts[7], Vector3());
	EXPECT_EQ(w.server->space_get_contact_count(w.space), 0);
	// A negative count: the list refuses the resize and keeps its entries.
	errors.clear();
	w.server->space_set_debug_contacts(w.space, -1);
	EXPECT_EQ(errors.last(), "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(w.server->space_get_contacts(w.space).size(), 8);

	// Turning a space off twice in a row has to be harmless, as a caller need not know its present
	// state.
	w.server->space_set_active(w.space, true);
	w.server->space_set_active(w.space, false);
	w.server->space_set_active(w.space, false);
	EXPECT_FALSE(w.server->space_is_active(w.space));

	// A handle that names no space: the null guards' reports as quoted.
	errors.clear();
	EXPECT_EQ(w.server->space_get_direct_state(RID()), nullptr);
	// The report quotes the guard's return value after the preprocessor has expanded it: GCC's
	// headers define NULL as __null.
	EXPECT_TRUE(errors.has("Condition \"!space\" is true. Returned: __null"));
}

// Shape data comes in as a Variant whose expected form depends on the type of shape. The checks go
// from defaults and conversions through missing keys to triangle counts and height map sizes, and
// look at what a shape holds after a refusal.
TEST(BulletPhysicsServer, ShapeDataIsCheckedAndReportedBack) {
	ErrorCapture errors(true);
	BulletWorld w;
	errors.clear();
	EXPECT_EQ(w.server->shape_create(PS::SHAPE_CUSTOM), RID());
	EXPECT_EQ(errors.last(), "Method failed. Returning: RID()");
	// The type read from an empty handle is also the custom one, so this answer alone does not
	// tell a missing shape from a type that cannot be created.
	EXPECT_EQ(w.server->shape_get_type(RID()), PS::SHAPE_CUSTOM);

	// No data is set on the ray, so what is read back are its defaults.
	const RID ray = w.server->shape_create(PS::SHAPE_RAY);
	w.own(ray);
	const Dictionary ray_data = w.server->shape_get_data(ray);
	EXPECT_EQ(ray_data["length"], Variant(1.0));
	EXPECT_EQ(ray_data["slips_on_slope"], Variant(false));
	EXPECT_FLOAT_EQ(w.server->shape_get_margin(ray), 0.04);

	EXPECT_EQ(w.server->shape_get_data(w.box_shape(Vector3(1, 2, 3))), Variant(Vector3(1, 2, 3)));
	// A Variant of another type is converted where a conversion exists: a Vector2 becomes a
	// Vector3 with z = 0. A Vector3 has no conversion to a plane, so the plane below reads back as
	// the default one.
	EXPECT_EQ(w.server->shape_get_data(w.shape(PS::SHAPE_BOX, Vector2(1, 2))), Variant(Vector3(1, 2, 0)));
	EXPECT_EQ(w.server->shape_get_data(w.shape(PS::SHAPE_PLANE, Vector3(1, 2, 3))), Variant(Plane()));

	Dictionary height_only;
	height_only["height"] = 2.0;
	errors.clear();
	// The data is refused but the shape itself exists: the same handle takes the complete
	// dictionary just below.
	const RID capsule = w.shape(PS::SHAPE_CAPSULE, height_only);
	EXPECT_EQ(errors.last(), "Condition \"!d.has(\"radius\")\" is true.");
	Dictionary both;
	both["radius"] = 0.5;
	both["height"] = 2.0;
	w.server->shape_set_data(capsule, both);
	const Array keys = Dictionary(w.server->shape_get_data(capsule)).keys();
	ASSERT_EQ(keys.size(), 2);
	// The order of the keys is checked too, since a dictionary keeps the order of insertion and a
	// script that prints or walks it would show a change.
	EXPECT_EQ(keys[0], Variant("radius"));
	EXPECT_EQ(keys[1], Variant("height"));

	// No faces at all is an error too, as a count that is no multiple of 3.
	errors.clear();
	w.shape(PS::SHAPE_CONCAVE_POLYGON, PoolVector<Vector3>());
	// Exactly one report, and of the error type, not a warning.
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "The faces count are 0, the mesh shape cannot be created");
	EXPECT_EQ(errors.errors.back().type, ERROR_TYPE_ERROR);

	PoolVector<Vector3> seven;
	seven.resize(7);
	errors.clear();
	// 7 % 3 leaves 1, so no mesh is built. The corners are kept all the same: the getter returns
	// all seven, and a body that uses the shape has to cope with data that has no collision shape.
	const RID concave = w.shape(PS::SHAPE_CONCAVE_POLYGON, seven);
	EXPECT_EQ(errors.last(), "Condition \"src_face_count % 3\" is true.");
	EXPECT_EQ(PoolVector<Vector3>(w.server->shape_get_data(concave)).size(), 7);
	const RID on_concave = w.body(PS::BODY_MODE_STATIC, concave, Vector3());
	w.run(1); // its owner holds an empty shape
	EXPECT_EQ(w.body_of(on_concave)->get_main_shape()->getShapeType(), EMPTY_SHAPE_PROXYTYPE);
	// Six corners make two triangles, kept with 32-bit indices and
	// four-component vertices.
	seven.resize(6);
	// The corners in threes make the triangles 0, 1, 2 and 3, 4, 5. Entries 0 and 3 are not set
	// here and stay as they were.
	seven.set(1, Vector3(1, 0, 0));
	seven.set(2, Vector3(0, 0, 1));
	seven.set(4, Vector3(1, 0, 1));
	seven.set(5, Vector3(0, 1, 1));
	w.server->shape_set_data(concave, seven);
	w.run(1);
	// Fetched again after the new data: the body's main shape was the empty one before, so a
	// pointer taken then would not be the mesh.
	const btCollisionShape *scaled = w.body_of(on_concave)->get_main_shape();
	ASSERT_EQ(scaled->getShapeType(), SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE);
	// The body's shape is a scaling wrapper, its child the triangle mesh, and the mesh interface
	// holds the vertices. The static casts depend on the type asserted just before, so keep that
	// assertion ahead of them.
	const btTriangleMesh *triangles = static_cast<const btTriangleMesh *>(static_cast<const btScaledBvhTriangleMeshShape *>(scaled)->getChildShape()->getMeshInterface());
	EXPECT_TRUE(triangles->getUse32bitIndices());
	EXPECT_TRUE(triangles->getUse4componentVertices());

	PoolVector<real_t> six;
	// Six heights fit a field of 3 x 2. The refused sizes below are measured against this count.
	six.resize(6);
	struct HeightCase {
		const char *what;
		Dictionary data;
		const char *error;
	};
	// An empty Variant stands for the six shared heights, so that a row of the table needs to name
	// only what is odd about it.
	auto height_map = [&six](int p_width, int p_depth, const Variant &p_heights) {
		Dictionary d;
		d["width"] = p_width;
		d["depth"] = p_depth;
		d["heights"] = p_heights.get_type() == Variant::NIL ? Variant(six) : p_heights;
		return d;
	};
	Dictionary min_only = height_map(3, 2, Variant());
	// No maximum is given with it, so the minimum of 1 is compared with one the server finds by
	// itself, which lies lower.
	min_only["min_height"] = 1.0;
	const HeightCase height_cases[] = {
		{ "narrow", height_map(1, 6, Variant()), "Condition \"l_width < 2\" is true." },
		{ "too many heights", height_map(2, 2, Variant()), "Condition \"l_heights.size() != (l_width * l_depth)\" is true." },
		{ "too few heights", height_map(3, 3, Variant()), "Condition \"l_heights.size() != (l_width * l_depth)\" is true." },
		// 7 × 1227133514 is 2 × 2^32 + 6: in 32 bits it would match the six heights.
		{ "a size whose product wraps", height_map(7, 1227133514, Variant()), "Condition \"l_heights.size() != (l_width * l_depth)\" is true." },
		{ "min above max", min_only, "Condition \"l_min_height > l_max_height\" is true." },
		{ "heights as text", height_map(3, 2, "ground"), "Method failed." },
	};
	const RID field = w.server->shape_create(PS::SHAPE_HEIGHTMAP);
	w.own(field);
	for (const HeightCase &c : height_cases) {
		// The same shape takes one refused dictionary after another. The narrow row, 1 x 6, has a
		// product that does match the six heights, so only the check of the width can refuse it; 2
		// x 2 and 3 x 3 ask for 4 and 9 heights.
		errors.clear();
		w.server->shape_set_data(field, c.data);
		EXPECT_EQ(errors.last(), c.error) << c.what;
	}
	// Heights without a range give one that holds 0.
	PoolVector<real_t> fives;
	for (int i = 0; i < 6; i++) {
		fives.push_back(5);
	}
	errors.clear();
	w.server->shape_set_data(field, height_map(3, 2, fives));
	// The count is checked, not a text, since a valid field has to be accepted in silence even
	// after the refusals before it.
	EXPECT_EQ(errors.count(), 0u);
}

// Handles that name nothing: each guard's report names the value it
// returns as written there.
TEST(BulletPhysicsServer, GuardsOfEmptyHandlesNameTheirDefaults) {
	ErrorCapture errors(true);
	BulletWorld w;
	PhysicsDirectSpaceState *state = w.server->space_get_direct_state(w.space);
	// Four of the calls in the table go through this object, so the test cannot go on without it.
	ASSERT_NE(state, nullptr);
	// The result buffers are real and large enough, which leaves the empty handle as the only
	// thing a guard can object to.
	PhysicsDirectSpaceState::ShapeResult shape_results[1];
	PhysicsDirectSpaceState::ShapeRestInfo rest;
	Vector3 points[2];
	struct Case {
		const char *what;
		std::function<void()> call;
		const char *error;
	};
	// The texts repeat each guard's return value as it is written in the source, not as the caller
	// sees it: body_is_axis_locked answers false but its report says 0, and the direct state's
	// says null where the space's guard says __null.
	const Case cases[] = {
		{ "shape_get_type", [&]() { EXPECT_EQ(w.server->shape_get_type(RID()), PS::SHAPE_CUSTOM); },
				"Condition \"!shape\" is true. Returned: PhysicsServer::SHAPE_CUSTOM" },
		{ "area_get_space_override_mode", [&]() { EXPECT_EQ(w.server->area_get_space_override_mode(RID()), PS::AREA_SPACE_OVERRIDE_DISABLED); },
				"Condition \"!area\" is true. Returned: PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED" },
		{ "area_get_object_instance_id", [&]() { EXPECT_EQ(w.server->area_get_object_instance_id(RID()), 0u); },
				"Condition \"!area\" is true. Returned: ObjectID()" },
		{ "intersect_shape", [&]() { EXPECT_EQ(state->intersect_shape(RID(), Transform(), 0, shape_results, 1), 0); },
				"Condition \"!shape\" is true. Returned: 0" },
		{ "cast_motion", [&]() { real_t safe = 1, unsafe = 1; EXPECT_FALSE(state->cast_motion(RID(), Transform(), Vector3(1, 0, 0), 0, safe, unsafe)); },
				"Condition \"!shape\" is true. Returned: false" },
		{ "collide_shape", [&]() { int count = 0; EXPECT_FALSE(state->collide_shape(RID(), Transform(), 0, points, 1, count)); },
				"Condition \"!shape\" is true. Returned: false" },
		{ "rest_info", [&]() { EXPECT_FALSE(state->rest_info(RID(), Transform(), 0, &rest)); },
				"Condition \"!shape\" is true. Returned: false" },
		{ "body_is_axis_locked", [&]() { EXPECT_FALSE(w.server->body_is_axis_locked(RID(), PS::BODY_AXIS_LINEAR_X)); },
				"Condition \"!body\" is true. Returned: 0" },
		{ "body_get_direct_state", [&]() { EXPECT_EQ(w.server->body_get_direct_state(RID()), nullptr); },
				"Condition \"!body\" is true. Returned: null" },
	};
	for (const Case &c : cases) {
		errors.clear();
		c.call();
		// One report and no more: the guard has to return before anything further down trips over
		// the missing object.
		EXPECT_EQ(errors.count(), 1u) << c.what;
		EXPECT_EQ(errors.last(), c.error) << c.what;
	}
}

TEST(BulletPhysicsServer, BodyParametersFollowTheirModes) {
	ErrorCapture errors(true);
	BulletWorld w;
	const RID body = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3());
	EXPECT_EQ(w.server->body_get_param(body, PS::BODY_PARAM_MASS), 1);
	EXPECT_EQ(w.server->body_get_collision_layer(body), 1u);
	EXPECT_EQ(w.server->body_get_collision_mask(body), 1u);
	// Continuous collision detection is on for a new body, though nothing here asked for it.
	EXPECT_TRUE(w.server->body_is_continuous_collision_detection_enabled(body));

	errors.clear();
	w.server->body_set_param(body, PS::BODY_PARAM_MASS, -1);
	EXPECT_EQ(errors.last(), "Condition \"p_value < 0\" is true.");
	w.server->body_set_param(body, PS::BODY_PARAM_MASS, 3);
	w.server->body_set_param(body, PS::BODY_PARAM_MASS, 0); // a rigid body keeps its Bullet mass
	EXPECT_FLOAT_EQ(w.server->body_get_param(body, PS::BODY_PARAM_MASS), 3);
	w.server->body_set_mode(body, PS::BODY_MODE_STATIC);
	// Static mode reads as mass 0, and the way back to rigid gives the default of 1, not the 3 set
	// before: a caller that switches modes has to set the mass again.
	EXPECT_EQ(w.server->body_get_param(body, PS::BODY_PARAM_MASS), 0);
	w.server->body_set_mode(body, PS::BODY_MODE_RIGID);
	EXPECT_EQ(w.server->body_get_param(body, PS::BODY_PARAM_MASS), 1);

	errors.clear();
	// The value goes into the report as an integer, so 2.9 is cut to 2.
	w.server->body_set_param(body, PS::BodyParameter(7), 2.9);
	EXPECT_EQ(errors.last(), "Parameter 7 not supported by bullet. Value: 2");

	w.server->body_set_state(body, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(3, -2, 0));
	// Only the part of the velocity along the given axis is replaced: (3, -2, 0) with (0, 5, 0)
	// becomes (3, 5, 0), and x is untouched.
	w.server->body_set_axis_velocity(body, Vector3(0, 5, 0));
	EXPECT_EQ(w.velocity(body), Vector3(3, 5, 0));

	// The margin belongs to kinematic mode. Set on a rigid body it is dropped and reads 0, while
	// the kinematic body in the motion tests further down gives back what it was given.
	w.server->body_set_kinematic_safe_margin(body, 0.2);
	EXPECT_EQ(w.server->body_get_kinematic_safe_margin(body), 0);

	const RID other = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3(3, 0, 0));
	// The exception is stored on the first body only, so the second body's list stays empty. The
	// local list is cleared in between so that its size counts just the second answer.
	w.server->body_add_collision_exception(body, other);
	List<RID> exceptions;
	w.server->body_get_collision_exceptions(body, &exceptions);
	ASSERT_EQ(exceptions.size(), 1);
	EXPECT_EQ(exceptions.front()->get(), other);
	exceptions.clear();
	w.server->body_get_collision_exceptions(other, &exceptions);
	EXPECT_EQ(exceptions.size(), 0);

	// The scale of 2 is taken out of the shape's transform: reading it back gives an identity
	// basis with the offset intact. The new shape has index 1, after the sphere the body was made
	// with.
	w.server->body_add_shape(body, w.sphere_shape(1), Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3(1, 0, 0)));
	EXPECT_EQ(w.server->body_get_shape_transform(body, 1), Transform(Basis(), Vector3(1, 0, 0)));
}

// Bullet sweeps a body whose motion threshold is above 0 and below its
// motion in a step: the body's setting decides it, through the shape
// changes that re-apply it, and a new body is swept.
TEST(BulletPhysicsServer, ContinuousCollisionFollowsTheBodysSetting) {
	BulletWorld w;
	const RID fresh = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3());
	const btRigidBody *fresh_bt = w.body_of(fresh)->get_bt_rigid_body();
	EXPECT_TRUE(w.server->body_is_continuous_collision_detection_enabled(fresh));
	// Within a unit of motion per step Bullet has to start sweeping, and it needs a swept sphere
	// with a radius above 0 to do so.
	EXPECT_TRUE(fresh_bt->getCcdMotionThreshold() > 0 && fresh_bt->getCcdMotionThreshold() < 1);
	EXPECT_GT(fresh_bt->getCcdSweptSphereRadius(), 0);
	for (bool enable : { true, false }) {
		const RID body = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3(0, 5, 0));
		w.server->body_set_enable_continuous_collision_detection(body, enable);
		// Adding a shape after the setting is the point of the loop: the change works out the
		// sweep values anew, and with the setting off they have to stay out of range and not come
		// back with the larger sphere.
		w.server->body_add_shape(body, w.sphere_shape(2));
		const btRigidBody *bt = w.body_of(body)->get_bt_rigid_body();
		EXPECT_EQ(w.server->body_is_continuous_collision_detection_enabled(body), enable);
		EXPECT_EQ(bt->getCcdMotionThreshold() > 0 && bt->getCcdMotionThreshold() < 1, enable);
		EXPECT_EQ(bt->getCcdSweptSphereRadius() > 0, enable);
	}
}

TEST(BulletPhysicsServer, AreasOverrideGravityByModeAndPriority) {
	// Class registration lasts for the whole process, and other tests register the same recorder,
	// so it is done only if it is still missing.
	if (!ClassDB::class_exists("MonitorRecorder3D")) {
		ClassDB::register_class<MonitorRecorder3D>();
	}
	struct Area {
		PS::AreaSpaceOverrideMode mode;
		int priority;
		Vector3 gravity; // direction times 1
		bool point;
	};
	// The totals follow from walking the areas from the highest priority down: combine adds and
	// goes on, replace and combine-replace end the walk, and the space's (0, -10, 0) comes in only
	// if nothing ended it. With combine-replace at priority 2 the total is (0, 0, 4), without the
	// (3, 0, 0) of priority 1.
	struct Case {
		const char *what;
		std::vector<Area> areas;
		Vector3 total; // the space pulls (0, -10, 0)
	};
	const Case cases[] = {
		{ "combine adds to the space", { { PS::AREA_SPACE_OVERRIDE_COMBINE, 0, Vector3(1, 0, 0), false } }, Vector3(1, -10, 0) },
		{ "replace stands alone", { { PS::AREA_SPACE_OVERRIDE_REPLACE, 0, Vector3(0, 2, 0), false } }, Vector3(0, 2, 0) },
		{ "the higher priority replaces first", { { PS::AREA_SPACE_OVERRIDE_REPLACE, 1, Vector3(3, 0, 0), false }, { PS::AREA_SPACE_OVERRIDE_REPLACE, 2, Vector3(0, 0, 4), false } }, Vector3(0, 0, 4) },
		{ "combine-replace skips the rest", { { PS::AREA_SPACE_OVERRIDE_COMBINE, 1, Vector3(3, 0, 0), false }, { PS::AREA_SPACE_OVERRIDE_COMBINE_REPLACE, 2, Vector3(0, 0, 4), false } }, Vector3(0, 0, 4) },
		{ "point gravity pulls towards its point", { { PS::AREA_SPACE_OVERRIDE_REPLACE, 0, Vector3(0, 0, 3), true } }, Vector3(0, 0, 1) },
		{ "a mode without a name adds nothing", { { PS::AreaSpaceOverrideMode(7), 0, Vector3(1, 0, 0), false } }, Vector3(0, -10, 0) },
	};
	for (const Case &c : cases) {
		BulletWorld w;
		MonitorRecorder3D recorder;
		const RID region = w.box_shape(Vector3(5, 5, 5));
		for (const Area &a : c.areas) {
			const RID area = w.area(region, Vector3());
			w.server->area_set_space_override_mode(area, a.mode);
			w.server->area_set_param(area, PS::AREA_PARAM_PRIORITY, a.priority);
			w.server->area_set_param(area, PS::AREA_PARAM_GRAVITY_IS_POINT, a.point);
			// For a plain area the wanted gravity is split into direction and strength: (3, 0, 0)
			// is sent as (1, 0, 0) and 3. For a point area the vector is the point itself and the
			// strength is 1, so a ball at the origin is pulled towards (0, 0, 3) by (0, 0, 1).
			w.server->area_set_param(area, PS::AREA_PARAM_GRAVITY_VECTOR, a.point ? a.gravity : a.gravity.normalized());
			w.server->area_set_param(area, PS::AREA_PARAM_GRAVITY, a.point ? 1.0 : a.gravity.length());
			// The recorded events are not looked at. The callback is there because it makes the
			// area monitor, and without that its gravity would not act on the ball.
			w.server->area_set_monitor_callback(area, &recorder, "event");
		}
		const RID ball = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3());
		w.run(3);
		PhysicsDirectBodyState *state = w.server->body_get_direct_state(ball);
		// (The ball fell a little before the areas took over.)
		EXPECT_LT((state->get_total_gravity() - c.total).length(), 0.01) << c.what << ": " << String(state->get_total_gravity()).utf8().get_data();
	}
}

// Putting an area into its own space again is a change of space like any
// other: its overlaps go without a callback, and a body still inside is
// found and reported as added once more.
TEST(BulletPhysicsServer, AnAreaPutIntoItsSpaceAgainFindsWhatIsInsideAnew) {
	if (!ClassDB::class_exists("MonitorRecorder3D")) {
		ClassDB::register_class<MonitorRecorder3D>();
	}
	BulletWorld w;
	// Without gravity the ball stays inside the area, so an event can come only from the change of
	// space and not from the ball falling out.
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID area = w.area(w.box_shape(Vector3(1, 1, 1)), Vector3());
	MonitorRecorder3D recorder;
	w.server->area_set_monitor_callback(area, &recorder, "event");
	const RID ball = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3());
	w.run(3);
	ASSERT_EQ(recorder.events.size(), 1u);
	EXPECT_EQ(recorder.events[0].status, PS::AREA_BODY_ADDED);

	w.server->area_set_space(area, w.space);
	w.run(3);
	// Two events in all, both of them additions: a removal reported for the change of space would
	// make three.
	ASSERT_EQ(recorder.events.size(), 2u);
	EXPECT_EQ(recorder.events[1].status, PS::AREA_BODY_ADDED);
	EXPECT_EQ(recorder.events[1].rid, ball);
}

// A kinematic body whose one shape is a ray of length 1 pointing down
// (local +Z turned onto -Y), in the world's space.
static RID downward_ray_body(BulletWorld &w) {
	Dictionary ray;
	ray["length"] = 1.0;
	ray["slips_on_slope"] = false;
	// Kinematic mode is needed: the ray separation test refuses a body in any other mode.
	const RID legs = w.server->body_create(PS::BODY_MODE_KINEMATIC);
	w.own(legs);
	w.server->body_add_shape(legs, w.shape(PS::SHAPE_RAY, ray), Transform(Basis(Vector3(1, 0, 0), Math_PI / 2), Vector3()));
	w.server->body_set_space(legs, w.space);
	return legs;
}

TEST(BulletPhysicsServer, RayShapesArePushedOutOfTheFloorInFourPasses) {
	BulletWorld w;
	// Centre at -0.5 and half height 0.5 put the top of the floor at y = 0, from which the depths
	// below are counted.
	w.body(PS::BODY_MODE_STATIC, w.box_shape(Vector3(5, 0.5, 5)), Vector3(0, -0.5, 0));
	const RID legs = downward_ray_body(w);
	w.run(1);

	PS::SeparationResult results[8];
	Vector3 recover;
	// From y = 0.9 the ray of length 1 ends at -0.1. Each pass records the depth and lifts the
	// body by 0.4 of it, so 0.6 remains: 0.1, 0.06, 0.036, 0.0216. The four lifts add up to 0.1 x
	// (1 - 0.6^4) = 0.08704.
	const int count = w.server->body_test_ray_separation(legs, Transform(Basis(), Vector3(0, 0.9, 0)), true, recover, results, 8);
	ASSERT_EQ(count, 4);
	const float depths[] = { -0.1f, -0.06f, -0.036f, -0.0216f };
	for (int i = 0; i < count; i++) {
		EXPECT_NEAR(results[i].collision_depth, depths[i], 2e-3) << i;
		EXPECT_NEAR(results[i].collision_normal.y, 1, 1e-3) << i;
	}
	EXPECT_NEAR(recover.y, 0.08704, 2e-3);
	// With room for two records the answer is 2: the count is bounded by the size of the caller's
	// array, not by the number of passes.
	EXPECT_EQ(w.server->body_test_ray_separation(legs, Transform(Basis(), Vector3(0, 0.9, 0)), true, recover, results, 2), 2);
	// A tip less than 0.01 below the surface touches without pushing.
	EXPECT_EQ(w.server->body_test_ray_separation(legs, Transform(Basis(), Vector3(0, 0.995, 0)), true, recover, results, 8), 0);
}

// A ray piercing several floors at once: once the records are full, the
// floors still to be tested in that cycle push the ray out all the same.
// Every push takes 0.4 of the depth left, so after k pushes the ray has
// risen 0.5 (1 - 0.6^k), and record k was made at depth -0.5 * 0.6^k.
TEST(BulletPhysicsServer, RaySeparationPushesPastTheLastRecord) {
	// records is what the caller gets back, pushes how often the ray was moved. They differ where
	// the array fills up in the middle of a cycle.
	struct Case {
		int floors;
		int result_max;
		int records;
		int pushes;
	};
	const Case cases[] = {
		{ 1, 8, 4, 4 }, // four cycles of one
		{ 2, 1, 1, 2 }, // the second floor unrecorded
		{ 3, 4, 4, 6 }, // 3 recorded, then 1 of 3
	};
	for (const Case &c : cases) {
		BulletWorld w;
		const RID slab = w.box_shape(Vector3(5, 0.5, 5));
		for (int i = 0; i < c.floors; i++) {
			// All the floors lie in the same place, so at any moment each one sees the same depth,
			// and the order in which they are tested does not matter.
			w.body(PS::BODY_MODE_STATIC, slab, Vector3(0, -0.5, 0));
		}
		const RID legs = downward_ray_body(w);
		w.run(1);

		PS::SeparationResult results[8];
		Vector3 recover;
		// The ray starts 0.5 deep. With three floors and four records, the first cycle records
		// three pushes and the second records one and makes two more: six pushes, a rise of 0.5 x
		// (1 - 0.6^6), about 0.477.
		const int count = w.server->body_test_ray_separation(legs, Transform(Basis(), Vector3(0, 0.5, 0)), true, recover, results, c.result_max);
		ASSERT_EQ(count, c.records) << c.floors << " floors";
		for (int k = 0; k < count; k++) {
			EXPECT_NEAR(results[k].collision_depth, -0.5 * std::pow(0.6, k), 3e-3) << c.floors << " floors, record " << k;
		}
		EXPECT_NEAR(recover.y, 0.5 * (1 - std::pow(0.6, c.pushes)), 3e-3) << c.floors << " floors";
	}
}

// A body without shapes keeps an empty compound, which the broadphase still
// records with child index 0: the cycle reports it and the test ends.
TEST(BulletPhysicsServer, AnEmptyCompoundEndsTheRaySeparationTest) {
	ErrorCapture errors(true);
	BulletWorld w;
	const RID empty = w.server->body_create(PS::BODY_MODE_STATIC);
	w.own(empty);
	// The ray will reach from y = 0.9 down to -0.1, so a body at 0.5 lies on its way and is found
	// even though it has nothing to hit.
	w.server->body_set_state(empty, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, 0.5, 0)));
	w.server->body_set_space(empty, w.space);
	Dictionary ray;
	ray["length"] = 1.0;
	ray["slips_on_slope"] = false;
	const RID legs = w.server->body_create(PS::BODY_MODE_KINEMATIC);
	w.own(legs);
	w.server->body_add_shape(legs, w.shape(PS::SHAPE_RAY, ray), Transform(Basis(Vector3(1, 0, 0), Math_PI / 2), Vector3()));
	w.server->body_set_space(legs, w.space);
	w.run(1);
	PS::SeparationResult results[4];
	Vector3 recover;
	errors.clear();
	EXPECT_EQ(w.server->body_test_ray_separation(legs, Transform(Basis(), Vector3(0, 0.9, 0)), true, recover, results, 4), 0);
	// One report shows that the test stopped in its first cycle: going on through the remaining
	// ones would repeat it.
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].function, "recover_from_penetration_ray");
	EXPECT_EQ(errors.last(), "Condition \"shape_idx < 0 || shape_idx >= cs->getNumChildShapes()\" is true. Returned: false");
}

// A handle that names no space, a freed one or another kind's, takes the
// object out of its space like the empty handle.
TEST(BulletPhysicsServer, AHandleNamingNoSpaceTakesTheObjectOut) {
	ErrorCapture errors(true);
	BulletWorld w;
	const RID dead = w.server->space_create();
	w.server->free(dead);
	const RID area = w.area(w.box_shape(Vector3(1, 1, 1)), Vector3());
	const RID body = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3());
	// The second round passes the body's own handle as the space: it is alive, but of the wrong
	// kind, and so finds no space either.
	for (const RID &none : { dead, body }) {
		// Both objects go back into the space at the start of each round, since the round before
		// took them out.
		w.server->area_set_space(area, w.space);
		w.server->body_set_space(body, w.space);
		errors.clear();
		w.server->area_set_space(area, none);
		w.server->body_set_space(body, none);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		EXPECT_EQ(w.server->area_get_space(area), RID());
		EXPECT_EQ(w.server->body_get_space(body), RID());
		// Bullet's own list is checked as well: an object could have lost its space in the
		// server's records and still be in the world that gets stepped.
		EXPECT_EQ(w.space_of(w.space)->get_dynamic_world()->getNumCollisionObjects(), 0);
	}
}

// A body outside kinematic mode keeps no shape copies for the motion tests
// to push out, and the exception list and the rest record are written
// through: each is reported where it would be read through a null pointer.
// Values that corrupt no other object reach the motion tests as given.
TEST(BulletPhysicsServer, WhatMotionTestsAndRecordsCannotUseIsReported) {
	ErrorCapture errors(true);
	BulletWorld w;
	w.floor();
	// A rigid body, so both motion tests below have to refuse it.
	const RID ball = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3(0, 2, 0));
	PS::MotionResult motion;
	PS::SeparationResult separation[2];
	Vector3 recover;
	EXPECT_FALSE(w.server->body_test_motion(ball, Transform(Basis(), Vector3(0, 2, 0)), Vector3(0, -5, 0), true, &motion));
	EXPECT_EQ(w.server->body_test_ray_separation(ball, Transform(Basis(), Vector3(0, 2, 0)), true, recover, separation, 2), 0);
	w.server->body_get_collision_exceptions(ball, nullptr);
	EXPECT_FALSE(w.server->space_get_direct_state(w.space)->rest_info(w.sphere_shape(0.5), Transform(), 0, nullptr));
	// The four calls above leave one report each, in the order they were made, and the indices
	// below depend on that order.
	ASSERT_EQ(errors.count(), 4u);
	EXPECT_EQ(errors.errors[0].message, "Motion tests need a body in kinematic mode.");
	EXPECT_EQ(errors.errors[1].message, "Motion tests need a body in kinematic mode.");
	// The first two guards carry a message of their own; these two have only the text of the
	// condition, which is kept in another field of the report.
	EXPECT_EQ(errors.errors[2].error, "Parameter \"p_exceptions\" is null.");
	EXPECT_EQ(errors.errors[3].error, "Parameter \"r_info\" is null.");

	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	// Kinematic, so the guard on the mode lets it through and the NaNs reach the code of the
	// motion tests.
	const RID mover = w.body(PS::BODY_MODE_KINEMATIC, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 3, 0));
	errors.clear();
	w.server->body_set_kinematic_safe_margin(mover, nan);
	EXPECT_TRUE(std::isnan(w.server->body_get_kinematic_safe_margin(mover)));
	// The results are not compared, as motion from a NaN has no meaningful one. What counts is
	// that each call returns and reports nothing.
	w.server->body_test_motion(mover, Transform(Basis(), Vector3(nan, 3, 0)), Vector3(0, -1, 0), true, &motion);
	w.server->body_test_motion(mover, Transform(Basis(), Vector3(0, 3, 0)), Vector3(0, nan, 0), true, &motion);
	w.server->body_test_ray_separation(mover, Transform(Basis(), Vector3(nan, 3, 0)), true, recover, separation, 2);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST(BulletPhysicsServer, ContactsAreReportedUpToTheMaximumAndTheDirectStateLetsGo) {
	ErrorCapture errors(true);
	BulletWorld w;
	const RID floor = w.floor();
	// The box is 0.5 high from its centre and starts at 0.49, so it is 0.01 into the floor and has
	// a contact from the first step.
	const RID box = w.body(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 0.49, 0));
	w.server->body_set_max_contacts_reported(box, 2);
	w.run(3);
	PhysicsDirectBodyState *state = w.server->body_get_direct_state(box);
	ASSERT_NE(state, nullptr);
	ASSERT_EQ(state->get_contact_count(), 1); // one per pair, from the manifold's first point
	EXPECT_EQ(state->get_contact_collider(0), floor);
	EXPECT_NEAR(state->get_contact_local_normal(0).y, 1, 0.01); // away from the floor
	EXPECT_EQ(state->get_total_gravity(), Vector3(0, -10, 0));
	EXPECT_FLOAT_EQ(state->get_step(), 1.0f / 60.0f);

	errors.clear();
	// Index 5 is past the single contact: the getter reports it and does not read beyond the list.
	state->get_contact_collider(5);
	EXPECT_EQ(errors.count(), 1u);

	errors.clear();
	w.server->body_set_max_contacts_reported(box, -1);
	EXPECT_EQ(errors.last(), "Condition \"0 > p_maxCollisionsDetection\" is true.");
	// The refused -1 leaves the earlier maximum in force.
	EXPECT_EQ(w.server->body_get_max_contacts_reported(box), 2);

	// The direct state fetched before is kept on purpose: it has to outlive its body and answer
	// with defaults and a report per call, not read the freed body.
	w.server->free(box);
	errors.clear();
	EXPECT_EQ(state->get_linear_velocity(), Vector3());
	EXPECT_EQ(state->get_contact_count(), 0);
	EXPECT_EQ(errors.count(), 2u);
}

// Both bodies of a contact learn the shapes by the server's shape indices:
// a body's plain shape (a box, a plane, a mesh, whatever triangle is hit)
// is its shape 0, as the one child of a compound is.
TEST(BulletPhysicsServer, ContactsNameTheShapesByTheirIndices) {
	ErrorCapture errors(true);
	// The far triangle comes first so that the box can touch only triangles 1 and 2. If Bullet's
	// triangle index were passed on as the shape index, it could not be 0 by chance.
	PoolVector<Vector3> ground; // a triangle far off, then the ground
	for (const Vector3 &corner : { Vector3(20, 0, 20), Vector3(21, 0, 20), Vector3(21, 0, 21),
				 Vector3(-5, 0, -5), Vector3(5, 0, -5), Vector3(5, 0, 5),
				 Vector3(-5, 0, -5), Vector3(5, 0, 5), Vector3(-5, 0, 5) }) {
		ground.push_back(corner);
	}
	const struct {
		const char *name;
		bool mesh; // the floor a mesh rather than a plane
		Vector3 offset; // of the box in its body
		bool above; // another box above it, added first
		int box_shape; // the box's index in its body
	} cases[] = {
		{ "box on a plane", false, Vector3(), false, 0 },
		{ "box on a mesh", true, Vector3(), false, 0 },
		{ "box off its body's origin", false, Vector3(0, 0.1, 0), false, 0 },
		{ "lower of two boxes", false, Vector3(), true, 1 },
	};
	for (const auto &c : cases) {
		BulletWorld w;
		const RID floor = c.mesh ? w.body(PS::BODY_MODE_STATIC, w.shape(PS::SHAPE_CONCAVE_POLYGON, ground), Vector3()) : w.floor();
		const RID box = w.server->body_create(PS::BODY_MODE_RIGID);
		w.own(box);
		// Added first, the upper box takes index 0, so the one that touches the floor has index 1
		// and the answer cannot be a constant 0.
		if (c.above) {
			w.server->body_add_shape(box, w.box_shape(Vector3(0.5, 0.5, 0.5)), Transform(Basis(), Vector3(0, 2, 0)));
		}
		w.server->body_add_shape(box, w.box_shape(Vector3(0.5, 0.5, 0.5)), Transform(Basis(), c.offset));
		// Taking the offset off the body's position puts the touching box at 0.49 in every case:
		// with an offset of 0.1 the body itself is at 0.39.
		w.server->body_set_state(box, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, 0.49, 0) - c.offset));
		w.server->body_set_space(box, w.space);
		w.server->body_set_max_contacts_reported(box, 4);
		// The floor keeps contacts too, though it is static, so that both sides of the same
		// contact can be compared.
		w.server->body_set_max_contacts_reported(floor, 4);
		w.run(3);
		PhysicsDirectBodyState *state = w.server->body_get_direct_state(box);
		ASSERT_GT(state->get_contact_count(), 0) << c.name;
		EXPECT_EQ(state->get_contact_collider(0), floor) << c.name;
		EXPECT_EQ(state->get_contact_local_shape(0), c.box_shape) << c.name;
		EXPECT_EQ(state->get_contact_collider_shape(0), 0) << c.name;
		// Seen from the floor the roles are swapped: what was the collider's shape is now the
		// local one, and the other way round.
		state = w.server->body_get_direct_state(floor);
		ASSERT_GT(state->get_contact_count(), 0) << c.name;
		EXPECT_EQ(state->get_contact_collider(0), box) << c.name;
		EXPECT_EQ(state->get_contact_local_shape(0), 0) << c.name;
		EXPECT_EQ(state->get_contact_collider_shape(0), c.box_shape) << c.name;
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST(BulletPhysicsServer, JointParametersFollowBulletsRules) {
	ErrorCapture errors(true);
	BulletWorld w;
	const RID a = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3());
	const RID b = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3(2, 0, 0));

	const RID hinge = w.server->joint_create_hinge(a, Transform(), b, Transform());
	w.own(hinge);
	EXPECT_TRUE(w.server->joint_is_disabled_collisions_between_bodies(hinge));
	w.server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_LOWER, 0);
	w.server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER, 4.0);
	// Bullet keeps hinge angles between -pi and pi, so an upper limit of 4 comes back as 4 - 2 pi,
	// about -2.28, which is below the lower limit of 0.
	EXPECT_NEAR(w.server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER), 4.0 - 2 * Math_PI, 1e-5);
	// Turning the limit off does not clear the flag. It widens the range instead, so the flag
	// still reads true and the upper limit becomes pi.
	w.server->hinge_joint_set_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT, false);
	EXPECT_TRUE(w.server->hinge_joint_get_flag(hinge, PS::HINGE_JOINT_FLAG_USE_LIMIT));
	EXPECT_NEAR(w.server->hinge_joint_get_param(hinge, PS::HINGE_JOINT_LIMIT_UPPER), Math_PI, 1e-5);

	errors.clear();
	// Set twice on purpose: the second call has to stay silent.
	w.server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_BIAS, 1);
	w.server->hinge_joint_set_param(hinge, PS::HINGE_JOINT_BIAS, 1);
	EXPECT_EQ(errors.count(), 1u) << "warned once";
	EXPECT_EQ(errors.last(), "This method has been deprecated and will be removed in the future.");
	// A getter for the wrong kind of joint answers 0 with a report and does not treat the hinge as
	// a slider.
	EXPECT_EQ(w.server->slider_joint_get_param(hinge, PS::SLIDER_JOINT_LINEAR_LIMIT_UPPER), 0);
	EXPECT_EQ(errors.last(), "Condition \"joint->get_type() != JOINT_SLIDER\" is true. Returned: 0");
	// The cone-twist getter's reports end in a point: its default is written 0.
	EXPECT_EQ(w.server->cone_twist_joint_get_param(RID(), PS::CONE_TWIST_JOINT_SWING_SPAN), 0);
	EXPECT_EQ(errors.last(), "Condition \"!joint\" is true. Returned: 0.");
	EXPECT_EQ(w.server->cone_twist_joint_get_param(hinge, PS::CONE_TWIST_JOINT_SWING_SPAN), 0);
	EXPECT_EQ(errors.last(), "Condition \"joint->get_type() != JOINT_CONE_TWIST\" is true. Returned: 0.");
	// The solver priority is taken and ignored, of a joint that exists.
	errors.clear();
	w.server->joint_set_solver_priority(hinge, 5);
	EXPECT_EQ(w.server->joint_get_solver_priority(hinge), 0);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	w.server->joint_set_solver_priority(RID(), 5);
	EXPECT_EQ(errors.last(), "Condition \"!joint\" is true.");
	EXPECT_EQ(w.server->joint_get_solver_priority(RID()), 0);
	EXPECT_EQ(errors.last(), "Condition \"!joint\" is true. Returned: 0");
	EXPECT_EQ(errors.count(), 2u);

	const RID six = w.server->joint_create_generic_6dof(a, Transform(), b, Transform());
	w.own(six);
	EXPECT_EQ(w.server->generic_6dof_joint_get_precision(six), -1);
	w.server->generic_6dof_joint_set_precision(six, 0);
	// A new joint reads -1, and a precision of 0 is raised to 1 when it is set.
	EXPECT_EQ(w.server->generic_6dof_joint_get_precision(six), 1);
	w.server->generic_6dof_joint_set_param(six, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_LOWER_LIMIT, -1);
	w.server->generic_6dof_joint_set_param(six, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_UPPER_LIMIT, 1);
	EXPECT_EQ(w.server->generic_6dof_joint_get_param(six, Vector3::AXIS_X, PS::G6DOF_JOINT_LINEAR_UPPER_LIMIT), 1);
	errors.clear();
	// The axes are numbered 0 to 2, so 3 is the first value past them.
	w.server->generic_6dof_joint_set_flag(six, Vector3::Axis(3), PS::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT, true);
	EXPECT_EQ(errors.count(), 1u);
	// A flag past the six stored ones reads false, with a report.
	errors.clear();
	EXPECT_FALSE(w.server->generic_6dof_joint_get_flag(six, Vector3::AXIS_X, PS::G6DOFJointAxisFlag(6)));
	EXPECT_EQ(errors.count(), 1u);

	struct Case {
		const char *what;
		RID first;
		RID second;
		const char *error;
	};
	// Has no space, unlike the bodies made through the fixture.
	const RID outside = w.server->body_create();
	w.own(outside);
	const RID area = w.area(w.sphere_shape(0.5), Vector3(4, 0, 0));
	// Only body A is tried as an empty handle here: an empty body B is valid and pins body A to
	// the world. An area handle fails as body B because it is not looked up among the areas.
	const Case refused[] = {
		{ "the same body twice", a, a, "Condition \"body_A == body_B\" is true. Returned: RID()" },
		{ "an area as body B", a, area, "Condition \"!body_B\" is true. Returned: RID()" },
		{ "a body in no space", a, outside, "Condition \"!body_B->get_space()\" is true. Returned: RID()" },
		{ "no body", RID(), b, "Condition \"!body_A\" is true. Returned: RID()" },
	};
	for (const Case &c : refused) {
		errors.clear();
		EXPECT_EQ(w.server->joint_create_pin(c.first, Vector3(), c.second, Vector3()), RID()) << c.what;
		EXPECT_EQ(errors.last(), c.error) << c.what;
	}
	// The message names the body that is not in a space.
	errors.clear();
	// The same two bodies' roles are swapped between the calls, so the message has to follow the
	// position of the body without a space.
	w.server->joint_create_pin(outside, Vector3(), b, Vector3());
	w.server->joint_create_pin(a, Vector3(), outside, Vector3());
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.errors[0].message, "Before create a joint the BodyA must be added to a space!");
	EXPECT_EQ(errors.errors[1].message, "Before create a joint the BodyB must be added to a space!");
}

// A query shape Bullet cannot sweep or collide (not convex) is refused by
// each query, under the query's own name.
TEST(BulletPhysicsServer, QueriesRefuseAShapeThatIsNotConvexEachUnderItsName) {
	ErrorCapture errors(true);
	BulletWorld w;
	w.floor();
	const RID concave = w.server->shape_create(PS::SHAPE_CONCAVE_POLYGON);
	w.own(concave);
	PoolVector3Array faces;
	faces.push_back(Vector3());
	faces.push_back(Vector3(1, 0, 0));
	faces.push_back(Vector3(0, 0, 1));
	// One whole triangle, so the shape is valid as data and is refused for its type alone.
	w.server->shape_set_data(concave, faces);
	PhysicsDirectSpaceState *state = w.server->space_get_direct_state(w.space);
	PhysicsDirectSpaceState::ShapeResult shapes[1];
	Vector3 points[2];
	int count = 0;
	real_t safe = 0, unsafe = 0;
	PhysicsDirectSpaceState::ShapeRestInfo rest;
	errors.clear();
	EXPECT_EQ(state->intersect_shape(concave, Transform(), 0, shapes, 1), 0);
	state->cast_motion(concave, Transform(), Vector3(1, 0, 0), 0, safe, unsafe);
	state->collide_shape(concave, Transform(), 0, points, 1, count);
	state->rest_info(concave, Transform(), 0, &rest);
	// The number at the end is taken from the enum and not written out, so the text follows it if
	// the values change.
	const std::string text = "The shape is not a convex shape, then is not supported: shape type: " + std::to_string(int(PS::SHAPE_CONCAVE_POLYGON));
	for (const char *query : { "intersect_shape", "cast_motion", "collide_shape", "rest_info" }) {
		// Checks the function name of the report too, so a shared helper that reported under its
		// own name would fail here.
		EXPECT_TRUE(errors.has_from(query, text)) << query;
	}
}

TEST(BulletPhysicsServer, FreeingABodyTakesItsJointsAndContactsWithIt) {
	ErrorCapture errors(true);
	BulletWorld w;
	w.floor();
	const RID a = w.body(PS::BODY_MODE_RIGID, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 0.5, 0));
	const RID b = w.server->body_create();
	w.server->body_add_shape(b, w.box_shape(Vector3(0.5, 0.5, 0.5)));
	w.server->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, 1.5, 0)));
	w.server->body_set_space(b, w.space);
	w.server->body_set_max_contacts_reported(a, 4);
	// Both anchors are at y = 1, the top of the lower box and the bottom of the upper one, so the
	// joint starts satisfied and does not throw the boxes apart.
	const RID joint = w.server->joint_create_pin(a, Vector3(0, 0.5, 0), b, Vector3(0, -0.5, 0));
	w.own(joint);
	w.run(5);
	w.server->free(b);
	w.run(30); // neither the joint nor a's contacts reach the freed body
	EXPECT_NEAR(w.pos(a).y, 0.5, 0.05);
	PhysicsDirectBodyState *state = w.server->body_get_direct_state(a);
	// May run zero times or over contacts with the floor. It only matters that none of them names
	// the freed body.
	for (int i = 0; i < state->get_contact_count(); i++) {
		EXPECT_NE(state->get_contact_collider(i), b);
	}
}

// Frees the body it integrates, from inside the step.
class SelfFreeingReceiver : public Object {
	QVCLASS(SelfFreeingReceiver, Object);

protected:
	static void _bind_methods() {
		// The server calls the method by the name it is given as text, so it has to be bound under
		// that name.
		ClassDB::bind_method("integrate", &SelfFreeingReceiver::integrate);
	}

public:
	PhysicsServer *server = nullptr;
	RID body;
	int calls = 0;
	void integrate(Object *p_state) {
		calls++;
		// Runs while Bullet is still stepping the body, so the server has to put off the actual
		// removal until the step is over.
		server->free(body);
	}
};

// A joint stays with its bodies: while one is in another space or none its
// constraint waits outside the world, and holds the body again once it is
// back.
TEST(BulletPhysicsServer, AJointHoldsABodyBackInItsSpaceAgain) {
	ErrorCapture errors(true);
	BulletWorld w;
	// Without gravity only the velocity given below can change the distance between the two balls.
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	const RID other = w.server->space_create();
	w.own(other);
	w.server->space_set_active(other, true);
	const RID dead = w.server->space_create();
	w.server->free(dead);
	const struct {
		const char *what;
		RID away;
	} cases[] = { { "no space", RID() }, { "another space", other }, { "a freed space's handle", dead } };
	for (const auto &c : cases) {
		const RID a = w.loose_ball(Vector3(0, 0, 0));
		const RID b = w.loose_ball(Vector3(2, 0, 0));
		const RID pin = w.server->joint_create_pin(a, Vector3(1, 0, 0), b, Vector3(-1, 0, 0));
		w.server->body_set_space(b, c.away);
		// Only the live second space is taken. The freed handle leaves the body in no space, just
		// as the empty one does.
		EXPECT_EQ(w.server->body_get_space(b), c.away == other ? other : RID()) << c.what;
		// The constraint has to be in neither world: in either one it would tie together two
		// bodies that are not both there.
		EXPECT_EQ(w.space_of(w.space)->get_dynamic_world()->getNumConstraints(), 0) << c.what;
		EXPECT_EQ(w.space_of(other)->get_dynamic_world()->getNumConstraints(), 0) << c.what;
		w.run(3);
		w.server->body_set_space(b, w.space);
		EXPECT_EQ(w.space_of(w.space)->get_dynamic_world()->getNumConstraints(), 1) << c.what;
		// The anchors meet halfway, which holds the balls 2 apart. Pushed away at 5 for a second,
		// a ball without its joint would end several units further off.
		w.server->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(5, 0, 0));
		w.run(60);
		EXPECT_NEAR(w.pos(b).distance_to(w.pos(a)), 2, 0.1) << c.what;
		// The joint goes first, since a body freed with a joint still listed on it is warned
		// about.
		w.server->free(pin);
		w.server->free(a);
		w.server->free(b);
	}
}

// A body put outside its world while a joint between it and another moving
// body is still solved there: that must not disturb either world.
TEST(BulletPhysicsServer, ABodyJoinedInOneSpaceStepsInAnother) {
	ErrorCapture errors(true);
	BulletWorld w;
	const RID other = w.server->space_create();
	w.own(other);
	w.server->space_set_active(other, true);
	const RID ball = w.sphere_shape(0.5);
	// The 64 bodies fill the other world before b arrives, so an index given to b there would be
	// far out of range in the first world, which holds two. At 2 apart the balls of radius 0.5 do
	// not touch.
	for (int i = 0; i < 64; i++) {
		const RID filler = w.server->body_create(PS::BODY_MODE_RIGID);
		w.own(filler);
		w.server->body_add_shape(filler, ball);
		w.server->body_set_state(filler, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(i * 2, 0, 0)));
		w.server->body_set_space(filler, other);
	}
	const RID a = w.body(PS::BODY_MODE_RIGID, ball, Vector3(0, 5, 0));
	const RID b = w.body(PS::BODY_MODE_RIGID, ball, Vector3(2, 5, 0));
	w.own(w.server->joint_create_pin(a, Vector3(1, 0, 0), b, Vector3(-1, 0, 0)));
	// Moved with the joint still in place: the constraint has to leave the first world before its
	// next step.
	w.server->body_set_space(b, other);
	w.run(10);
	EXPECT_EQ(w.server->body_get_space(b), other);
	EXPECT_LT(w.pos(a).y, 5) << "a falls on its own";
}

TEST(BulletPhysicsServer, ABodyFreedByItsOwnCallbackGoesAfterTheStep) {
	if (!ClassDB::class_exists("SelfFreeingReceiver")) {
		ClassDB::register_class<SelfFreeingReceiver>();
	}
	BulletWorld w;
	w.floor();
	const RID neighbour = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3(0, 0.5, 0));
	SelfFreeingReceiver receiver;
	receiver.server = w.server;
	// Made directly and not owned by the fixture, because the callback frees it.
	receiver.body = w.server->body_create();
	w.server->body_add_shape(receiver.body, w.sphere_shape(0.5));
	// The two centres are about 1.03 apart and the radii add up to 1, so the body is about to
	// touch its neighbour when it goes, and the neighbour's state shows whether that did harm.
	w.server->body_set_state(receiver.body, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0.5, 1.4, 0)));
	w.server->body_set_space(receiver.body, w.space);
	w.server->body_set_force_integration_callback(receiver.body, &receiver, "integrate");
	w.run(5);
	// One call in five steps: the body is gone before the second step can integrate it again.
	EXPECT_EQ(receiver.calls, 1);
	EXPECT_EQ(w.server->body_get_space(neighbour), w.space);
	EXPECT_TRUE(std::isfinite(w.pos(neighbour).y));
}

// Tries to free the space of the body it integrates, from inside the step.
class SpaceFreeingReceiver : public Object {
	QVCLASS(SpaceFreeingReceiver, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("integrate", &SpaceFreeingReceiver::integrate);
	}

public:
	PhysicsServer *server = nullptr;
	RID space;
	// The space is the one being stepped at that moment, so freeing it would pull the Bullet world
	// out from under the running step.
	void integrate(Object *p_state) { server->free(space); }
};

TEST(BulletPhysicsServer, ASpaceIsNotFreedWhileItSteps) {
	if (!ClassDB::class_exists("SpaceFreeingReceiver")) {
		ClassDB::register_class<SpaceFreeingReceiver>();
	}
	ErrorCapture errors(true);
	BulletWorld w;
	const RID ball = w.body(PS::BODY_MODE_RIGID, w.sphere_shape(0.5), Vector3(0, 5, 0));
	SpaceFreeingReceiver receiver;
	receiver.server = w.server;
	receiver.space = w.space;
	w.server->body_set_force_integration_callback(ball, &receiver, "integrate");
	w.run(2);
	// The free is refused, not put off: the ball is still in its space afterwards and the handle
	// stays good.
	EXPECT_EQ(errors.last(), "Condition \"space->is_stepping()\" is true.");
	EXPECT_EQ(w.server->body_get_space(ball), w.space);
	// The receiver is declared after the world and so is destroyed before it. The callback is
	// taken off first, so that the body does not keep a pointer to a dead object.
	w.server->body_set_force_integration_callback(ball, nullptr, "");
}

// Takes its area out of the space on the first event it hears.
class AreaRemovingMonitor : public MonitorRecorder3D {
	QVCLASS(AreaRemovingMonitor, MonitorRecorder3D);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("leave", &AreaRemovingMonitor::leave);
	}

public:
	PhysicsServer *server = nullptr;
	RID area;
	void leave(int p_status, RID p_rid, int64_t p_instance_id, int p_other_shape, int p_area_shape) {
		// Recorded before the area leaves, so the one event that sets off the removal is in the
		// list as well.
		event(p_status, p_rid, p_instance_id, p_other_shape, p_area_shape);
		server->area_set_space(area, RID());
	}
};

TEST(BulletPhysicsServer, AnAreaTakenOutByItsOwnCallbackTellsNoMore) {
	if (!ClassDB::class_exists("AreaRemovingMonitor")) {
		ClassDB::register_class<AreaRemovingMonitor>();
	}
	BulletWorld w;
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	AreaRemovingMonitor monitor;
	monitor.server = w.server;
	monitor.area = w.area(w.box_shape(Vector3(5, 5, 5)), Vector3());
	w.server->area_set_monitor_callback(monitor.area, &monitor, "leave");
	const RID ball = w.sphere_shape(0.5);
	for (int i = 0; i < 4; i++) {
		// The balls are at x = -3, -1, 1 and 3, all within the area's half width of 5 and clear of
		// each other, so four additions are waiting when the first one is told.
		w.body(PS::BODY_MODE_RIGID, ball, Vector3(i * 2 - 3, 0, 0));
	}
	w.run(3);
	// One event, not four: once the area has left, the additions still waiting are dropped, and no
	// removal is sent for the one already told.
	ASSERT_EQ(monitor.events.size(), 1u);
	EXPECT_EQ(monitor.events[0].status, PS::AREA_BODY_ADDED);
}


// Bullet lists a joint on its bodies only when it disables their
// collisions; a body leaving its space, or freed in it, with such a joint
// still listed is warned about, and is not otherwise.
TEST(BulletPhysicsServer, ABodyLeavingItsSpaceWarnsWhileBulletListsItsJoints) {
	ErrorCapture errors(true);
	BulletWorld w;
	const std::string warning = "A body with a joints is destroyed. Please check the implementation in order to destroy the joint before the body.";
	const RID other = w.server->space_create();
	w.own(other);
	// The rows show that the warning depends on the disabled collisions alone: freeing or taking
	// out, and a partner body or the world, make no difference.
	const struct {
		const char *what;
		bool world_pin; // else a pin between two bodies
		bool disable_collisions;
		bool free_it; // else taken out of its space
		bool warns;
	} cases[] = {
		{ "freed, collisions disabled", false, true, true, true },
		{ "freed, collisions kept", false, false, true, false },
		{ "taken out, collisions disabled", false, true, false, true },
		{ "taken out, collisions kept", false, false, false, false },
		{ "pinned to the world, taken out", true, true, false, true },
		{ "pinned to the world, kept, freed", true, false, true, false },
	};
	for (const auto &c : cases) {
		// Loose balls, since a row may free the first one halfway through and the second at its
		// end.
		const RID a = w.loose_ball(Vector3(0, 5, 0));
		const RID b = w.loose_ball(Vector3(2, 5, 0));
		const RID pin = c.world_pin ? w.server->joint_create_pin(a, Vector3(), RID(), Vector3(0, 5, 0))
									: w.server->joint_create_pin(b, Vector3(-1, 0, 0), a, Vector3(1, 0, 0));
		// In the pin between two bodies a is the second body, in the pin to the world the first,
		// so the list is checked for both sides of a joint.
		ASSERT_TRUE(pin.is_valid()) << c.what;
		w.server->joint_disable_collisions_between_bodies(pin, c.disable_collisions);
		errors.clear();
		if (c.free_it) {
			w.server->free(a);
		} else {
			w.server->body_set_space(a, RID());
		}
		EXPECT_EQ(errors.has_from("assert_no_constraints", warning), c.warns) << c.what;
		// The count rules out any other report beside the expected warning.
		EXPECT_EQ(errors.count(), c.warns ? 1u : 0u) << c.what;
		if (!c.free_it) {
			// Still listed while away, as in the world.
			errors.clear();
			w.server->body_set_space(a, other);
			EXPECT_EQ(errors.count(), 0u) << c.what << ": entering a space warns of nothing";
			errors.clear();
			// A direct move from one space to the other is also a departure, so it warns by the
			// same rule as being taken out to no space.
			w.server->body_set_space(a, w.space);
			EXPECT_EQ(errors.has(warning), c.warns) << c.what << ": leaving the other space";
			w.server->free(a);
		}
		// Steps the world with a freed and the joint still there, then frees the joint: neither
		// may reach for the body that is gone.
		w.run(3);
		w.server->free(pin);
		w.server->free(b);
	}
}

} // namespace QV_TEST_UNIT
