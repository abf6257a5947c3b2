// The registry of 3D physics servers and the setting it offers, the
// singleton, and the face the server shows scripts: its methods, their
// defaults and its constants.

#include "tests/servers/physics/physics_world_fixture.h"

#include "core/object/class_db.h"
#include "servers/register_server_types.h"
#include "tests/support/error_capture.h"

#include <set>
#include <string>

namespace QV_TEST_UNIT {

namespace {

// The registry tests share a fixture that empties the static manager before and after each test,
// so ids and priorities start from nothing. The singleton tests build servers directly and delete
// them in a chosen order, because the singleton pointer outlives a test body. The binding tests
// let PhysicsWorld3D hold the server and look at it through ClassDB and callv, as a script would.
// Expected errors are compared by their full text through ErrorCapture.
typedef PhysicsServer PS;

PhysicsServer *make_registry_test_server() {
	return memnew(PhysicsServerSW);
}

// The choices the setting offers.
String engine_hint() {
	// The hint is kept in the property's description and not in its value, so it is found by
	// walking the whole property list.
	List<PropertyInfo> props;
	ProjectSettings::get_singleton()->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "physics/3d/physics_engine") {
			return E->get().hint_string;
		}
	}
	// No real hint reads like this, so a missing setting fails a comparison with a readable text.
	return "(no setting)";
}

// Going through callv uses the bound method, so default arguments and Variant conversions apply; a
// direct C++ call would skip both.
Variant call_3d(Object *p_object, const char *p_method, const Array &p_args = Array()) {
	return p_object->callv(p_method, p_args);
}

// The comma fold pushes the arguments from left to right, so args_3d(area, shape) gives the array
// [area, shape].
template <class... A>
Array args_3d(const A &...p_args) {
	Array a;
	(a.push_back(Variant(p_args)), ...);
	return a;
}

class PhysicsRegistry3D : public testing::Test {
protected:
	// Stays null when a ProjectSettings already exists, so that TearDown deletes only one that
	// SetUp made.
	ProjectSettings *settings = nullptr;
	void SetUp() override {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		PhysicsServerManager::clear();
		GLOBAL_DEF(PhysicsServerManager::setting_property_name, "DEFAULT");
	}
	void TearDown() override {
		PhysicsServerManager::clear();
		if (settings) {
			memdelete(settings);
		}
	}
};

TEST_F(PhysicsRegistry3D, TheHighestPriorityIsTheDefaultAndNamesMatchExactly) {
	ErrorCapture errors(true);
	EXPECT_EQ(PhysicsServerManager::find_server_id("QuovenPhysics"), -1);
	EXPECT_EQ(PhysicsServerManager::new_default_server(), nullptr);
	EXPECT_EQ(errors.last(), "Condition \"default_server_id == -1\" is true. Returned: __null");

	PhysicsServerManager::register_server("QuovenPhysics", make_registry_test_server);
	PhysicsServerManager::register_server("Bullet", make_registry_test_server);
	// The hint lists names alphabetically after DEFAULT, although QuovenPhysics was registered
	// first. Ids follow registration instead, which is why Bullet has id 1 further down.
	EXPECT_EQ(engine_hint(), "DEFAULT,Bullet,QuovenPhysics");
	PhysicsServerManager::register_server("Bullet", make_registry_test_server);
	EXPECT_EQ(errors.last(), "Condition \"find_server_id(p_name) != -1\" is true.");
	EXPECT_EQ(PhysicsServerManager::get_servers_count(), 2);
	// The refused duplicate changed neither the count nor the hint.
	EXPECT_EQ(engine_hint(), "DEFAULT,Bullet,QuovenPhysics");
	EXPECT_EQ(PhysicsServerManager::find_server_id("bullet"), -1);
	EXPECT_EQ(PhysicsServerManager::get_server_name(5), String());
	EXPECT_EQ(errors.last(), "Index p_id = 5 is out of bounds (get_servers_count() = 2).");

	// A priority of -1 or lower never becomes the default.
	PhysicsServerManager::set_default_server("Bullet", -1);
	EXPECT_EQ(PhysicsServerManager::new_default_server(), nullptr);
	// The higher priority wins in either order; on a tie the first stays.
	PhysicsServerManager::set_default_server("Bullet", 1);
	PhysicsServerManager::set_default_server("QuovenPhysics", 0);
	PhysicsServerManager::set_default_server("QuovenPhysics", 1);
	// The unknown name is refused before its priority of 5 can count, so a default still exists
	// for the next call.
	PhysicsServerManager::set_default_server("Nothing", 5);
	EXPECT_EQ(errors.last(), "Condition \"id == -1\" is true.");
	PhysicsServer *server = PhysicsServerManager::new_default_server();
	ASSERT_NE(server, nullptr);
	// The caller owns what the registry makes and has to delete it.
	memdelete(server);
	EXPECT_EQ(PhysicsServerManager::find_server_id("Bullet"), 1);
	EXPECT_EQ(PhysicsServerManager::new_server("Nope"), nullptr);

	// A server registered without a factory is listed, and makes nothing.
	errors.clear();
	PhysicsServerManager::register_server("Empty", nullptr);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(PhysicsServerManager::find_server_id("Empty"), 2);
	EXPECT_EQ(PhysicsServerManager::new_server("Empty"), nullptr);
}

// The built-in server is the server itself, called directly: no queue in
// between.
TEST_F(PhysicsRegistry3D, TheBuiltInServerIsMadeWithoutAProxy) {
	// Fills the manager that the fixture just emptied; the matching unregister call ends the test.
	register_server_types();
	EXPECT_EQ(engine_hint(), "DEFAULT,QuovenPhysics");
	PhysicsServer *server = PhysicsServerManager::new_default_server();
	ASSERT_TRUE(server);
	EXPECT_EQ(PhysicsServer::get_singleton(), server);
	// A proxy would also be a PhysicsServer, but this cast to the concrete class would give null
	// for it.
	EXPECT_NE(dynamic_cast<PhysicsServerSW *>(server), nullptr);
	EXPECT_EQ(server->get_class(), "PhysicsServerSW");
	EXPECT_TRUE(server->is_class("PhysicsServer"));
	server->init();
	// Kinematic is not the script default, so reading it back shows that the argument itself
	// arrived.
	const RID body = server->body_create(PS::BODY_MODE_KINEMATIC);
	EXPECT_EQ(server->body_get_mode(body), PS::BODY_MODE_KINEMATIC);
	// The order is the one a server expects: free the objects, then finish, then delete.
	server->free(body);
	server->finish();
	memdelete(server);
	EXPECT_EQ(PhysicsServer::get_singleton(), nullptr);
	unregister_server_types();
}

// The second constructor reports an error and leaves the pointer alone, yet still yields an object
// that must be deleted. Its destructor must not clear a singleton that belongs to the first
// server.
TEST_F(PhysicsRegistry3D, ASecondServerLeavesTheFirstTheSingleton) {
	EXPECT_EQ(PhysicsServer::get_singleton(), nullptr);
	PhysicsServer *first = memnew(PhysicsServerSW);
	ErrorCapture errors(true);
	PhysicsServer *second = memnew(PhysicsServerSW);
	EXPECT_EQ(errors.last(), "Condition \"singleton != __null\" is true.");
	EXPECT_EQ(PhysicsServer::get_singleton(), first);
	memdelete(second);
	EXPECT_EQ(PhysicsServer::get_singleton(), first);
	memdelete(first);
	EXPECT_EQ(PhysicsServer::get_singleton(), nullptr);
}

// The sphere is shared by the body and the area, both sit in an active space, and a joint holds
// the body. Deleting the server has to undo all these references without reporting an error, and
// without a finish call before it.
TEST_F(PhysicsRegistry3D, AServerDeletedWithObjectsLeftFreesThemQuietly) {
	ErrorCapture errors(true);
	PhysicsServer *server = memnew(PhysicsServerSW);
	server->init();
	const RID space = server->space_create();
	server->space_set_active(space, true);
	const RID ball = server->shape_create(PS::SHAPE_SPHERE);
	server->shape_set_data(ball, 0.5);
	const RID body = server->body_create(PS::BODY_MODE_RIGID);
	server->body_add_shape(body, ball);
	server->body_set_space(body, space);
	const RID area = server->area_create();
	server->area_add_shape(area, ball);
	server->area_set_space(area, space);
	// The empty RID means there is no second body to pin to.
	server->joint_create_pin(body, Vector3(), RID(), Vector3());
	server->step(0.016);
	// Nothing freed by the game: what the server kept would be reported
	// by the leak checker at exit.
	memdelete(server);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(PhysicsServer::get_singleton(), nullptr);
}

TEST(PhysicsBindings3D, ScriptsSeeTheMethodsAndConstantsOfTheServer) {
	PhysicsWorld3D w;
	List<MethodInfo> methods;
	// The last argument leaves out inherited methods, so the count below covers PhysicsServer
	// alone and not what Object binds.
	ClassDB::get_method_list("PhysicsServer", &methods, true);
	std::set<std::string> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.insert(String(E->get().name).utf8().get_data());
	}
	// An exact count: binding or removing a method means changing this number too.
	EXPECT_EQ(names.size(), 113u);
	// The C++ method free is bound as free_rid, so the plain name has to be absent from the next
	// list.
	for (const char *name : { "free_rid", "body_create", "space_get_direct_state", "generic_6dof_joint_get_flag", "get_process_info" }) {
		EXPECT_EQ(names.count(name), 1u) << name;
	}
	for (const char *name : { "free", "body_test_motion", "step", "soft_body_create", "shape_set_margin", "joint_create_hinge_simple" }) {
		EXPECT_EQ(names.count(name), 0u) << name;
	}

	List<String> constants;
	ClassDB::get_integer_constant_list("PhysicsServer", &constants, true);
	EXPECT_EQ(constants.size(), 125);
	EXPECT_EQ(ClassDB::get_integer_constant("PhysicsServer", "SLIDER_JOINT_MAX"), 22);
	EXPECT_EQ(ClassDB::get_integer_constant("PhysicsServer", "BODY_PARAM_MAX"), 6);
	// Axis constants are bits and not indices: 32 is 1 << 5, the sixth axis, so several can be
	// joined in one mask.
	EXPECT_EQ(ClassDB::get_integer_constant("PhysicsServer", "BODY_AXIS_ANGULAR_Z"), 32);
	// Starts as true, so the first check passes only if the lookup itself wrote false.
	bool found = true;
	ClassDB::get_integer_constant("PhysicsServer", "G6DOF_JOINT_LINEAR_SPRING_STIFFNESS", &found);
	EXPECT_FALSE(found);
	ClassDB::get_integer_constant("PhysicsServer", "G6DOF_JOINT_FLAG_ENABLE_LINEAR_SPRING", &found);
	EXPECT_FALSE(found);
}

TEST(PhysicsBindings3D, ScriptCallsTakeTheDefaultsAndTheIdWidths) {
	PhysicsWorld3D w;
	Object *server = w.server;
	// With no arguments the body is rigid and awake.
	const RID rigid = call_3d(server, "body_create");
	EXPECT_EQ(w.server->body_get_mode(rigid), PS::BODY_MODE_RIGID);
	EXPECT_FALSE(w.sleeping(rigid));
	const RID fixed = call_3d(server, "body_create", args_3d(0));
	EXPECT_EQ(w.server->body_get_mode(fixed), PS::BODY_MODE_STATIC);

	const RID area = w.server->area_create();
	call_3d(server, "area_add_shape", args_3d(area, w.sphere_shape(1)));
	// The transform was left out of the call, so the shape sits at the identity.
	EXPECT_EQ(w.server->area_get_shape_transform(area, 0), Transform());

	call_3d(server, "body_attach_object_instance_id", args_3d(rigid, int64_t(0x1234567890LL)));
	// A body keeps only the low 32 bits of the id, so 0x1234567890 comes back as 0x34567890. An
	// area, checked next, keeps the whole value.
	EXPECT_EQ(int64_t(call_3d(server, "body_get_object_instance_id", args_3d(rigid))), 0x34567890LL);
	call_3d(server, "area_attach_object_instance_id", args_3d(area, int64_t(0x1234567890LL)));
	EXPECT_EQ(int64_t(call_3d(server, "area_get_object_instance_id", args_3d(area))), 0x1234567890LL);

	call_3d(server, "free_rid", args_3d(area));
	ErrorCapture errors(true);
	// An area that exists without shapes would answer 0, so -1 tells the freed one apart.
	EXPECT_EQ(w.server->area_get_shape_count(area), -1); // gone
}

} // namespace

} // namespace QV_TEST_UNIT
