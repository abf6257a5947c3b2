// The 3D area over the real built-in 3D server: its settings as the server
// holds them, the audio and reverb bus fallback, gravity replaced inside
// it, and overlap monitoring driven by real physics frames: every signal
// with its arguments in order, reports for objects that are no node,
// monitoring switched off, the area leaving the tree, and handlers that
// free nodes in the middle of a flush.

#include "scene/physics_3d/area.h"
#include "scene/physics_3d/collision_shape.h"
#include "scene/physics_3d/rigid_body.h"
#include "servers/audio_server.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"
#include "tests/servers/audio/audio_test_driver.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace QV_TEST_UNIT {

namespace {

// Writes every area signal it receives as one line; a hook may act on it.
class Area3DSignalLog : public Object {
	QVCLASS(Area3DSignalLog, Object);

	static std::string name_of(Object *p_object) {
		Node *n = Object::cast_to<Node>(p_object);
		return n ? std::string(String(n->get_name()).utf8().get_data()) : p_object ? "object" : "null";
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("shape", &Area3DSignalLog::shape);
		ClassDB::bind_method("whole", &Area3DSignalLog::whole);
	}

public:
	std::vector<std::string> lines;
	std::function<void(const std::string &)> hook;

	void shape(int64_t p_id, Object *p_other, int p_other_shape, int p_self_shape, const String &p_signal) {
		add(std::string(p_signal.utf8().get_data()) + " " + name_of(p_other) + " " + std::to_string(p_other_shape) + " " + std::to_string(p_self_shape));
	}
	void whole(Object *p_other, const String &p_signal) {
		add(std::string(p_signal.utf8().get_data()) + " " + name_of(p_other));
	}
	void add(const std::string &p_line) {
		lines.push_back(p_line);
		if (hook) {
			hook(p_line);
		}
	}
	void listen(Area *p_area) {
		for (const char *s : { "body_shape_entered", "body_shape_exited", "area_shape_entered", "area_shape_exited" }) {
			p_area->connect(s, this, "shape", varray(String(s)));
		}
		for (const char *s : { "body_entered", "body_exited", "area_entered", "area_exited" }) {
			p_area->connect(s, this, "whole", varray(String(s)));
		}
	}
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(lines);
		return out;
	}
};

class AreaTest : public Physics3DFixture {
protected:
	Area3DSignalLog *log = nullptr;

	void SetUp() override {
		Physics3DFixture::SetUp();
		log = memnew(Area3DSignalLog);
	}
	void TearDown() override {
		memdelete(log);
		Physics3DFixture::TearDown();
	}
	template <class T>
	T *collider(const String &p_name, const Vector3 &p_pos, std::initializer_list<Vector3> p_shapes) {
		T *o = memnew(T);
		o->set_name(p_name);
		o->set_translation(p_pos);
		for (const Vector3 &offset : p_shapes) {
			CollisionShape *s = memnew(CollisionShape);
			s->set_shape(box_shape(Vector3(0.5, 0.5, 0.5)));
			s->set_translation(offset);
			o->add_child(s);
		}
		root()->add_child(o);
		return o;
	}
	// An area of one unit box at p_pos, listened to.
	Area *area(const String &p_name, const Vector3 &p_pos) {
		Area *a = collider<Area>(p_name, p_pos, { Vector3() });
		log->listen(a);
		return a;
	}
	void frames(int p_count) {
		for (int i = 0; i < p_count; i++) {
			physics_frame();
		}
	}
};

TEST_F(AreaTest, DefaultsAndSettingsAsTheServerHoldsThem) {
	Area *a = memnew(Area);
	const RID rid = a->get_rid();
	EXPECT_EQ(float(physics->area_get_param(rid, PhysicsServer::AREA_PARAM_GRAVITY)), 9.8f);
	EXPECT_EQ(Vector3(physics->area_get_param(rid, PhysicsServer::AREA_PARAM_GRAVITY_VECTOR)), Vector3(0, -1, 0));
	EXPECT_FLOAT_EQ(a->get_angular_damp(), 0.1f);
	EXPECT_EQ(a->get_collision_mask(), 1u);
	EXPECT_TRUE(a->is_monitoring());
	EXPECT_TRUE(a->is_monitorable());
	EXPECT_FLOAT_EQ(a->get_linear_damp(), 0.1f);
	EXPECT_EQ(a->get_space_override_mode(), Area::SPACE_OVERRIDE_DISABLED);

	const struct {
		float given, stored;
	} priorities[] = { { 2.7f, 2 }, { -1.5f, -1 }, { 0.2f, 0 } };
	for (const auto &p : priorities) {
		a->set_priority(p.given);
		EXPECT_EQ(a->get_priority(), p.stored);
		EXPECT_EQ(int(physics->area_get_param(rid, PhysicsServer::AREA_PARAM_PRIORITY)), int(p.stored));
	}
	// Every mode is kept and passed on, also one without a name.
	errors.clear();
	for (int mode : { int(Area::SPACE_OVERRIDE_REPLACE), 7, -1 }) {
		a->set_space_override_mode(Area::SpaceOverride(mode));
		EXPECT_EQ(a->get_space_override_mode(), mode);
		EXPECT_EQ(int(physics->area_get_space_override_mode(rid)), mode);
	}
	EXPECT_EQ(errors.count(), 0u);
	a->set_collision_layer_bit(3, true);
	EXPECT_EQ(a->get_collision_layer(), 9u);
	// Any bit index counts by its low five bits, without a report.
	a->set_collision_mask_bit(40, true);
	a->set_collision_layer_bit(-1, true);
	EXPECT_EQ(a->get_collision_mask(), 257u);
	EXPECT_EQ(a->get_collision_layer(), 0x80000009u);
	EXPECT_TRUE(a->get_collision_mask_bit(8 + 32));
	EXPECT_EQ(errors.count(), 0u);
	memdelete(a);
}

// A name that no bus has (case counts) reads as "Master" until such a bus
// exists; the hint lists the buses.
TEST_F(AreaTest, AudioBusNameFallsBackToMaster) {
	AudioTestDriver driver;
	driver.set_singleton();
	AudioServer *audio = memnew(AudioServer);
	audio->init();
	Area *a = memnew(Area);
	EXPECT_EQ(String(a->get_reverb_bus()), "Master");
	a->set_audio_bus("belt");
	a->set_reverb_bus("Belt");
	EXPECT_EQ(String(a->get_audio_bus()), "Master");
	EXPECT_EQ(String(a->get_reverb_bus()), "Master");
	audio->add_bus();
	audio->set_bus_name(1, "Belt");
	EXPECT_EQ(String(a->get_audio_bus()), "Master");
	EXPECT_EQ(String(a->get_reverb_bus()), "Belt");
	audio->add_bus();
	audio->set_bus_name(2, "belt");
	EXPECT_EQ(String(a->get_audio_bus()), "belt");
	List<PropertyInfo> props;
	a->get_property_list(&props);
	int listed = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "audio_bus_name" || E->get().name == "reverb_bus_name") {
			EXPECT_EQ(E->get().hint_string, "Master,Belt,belt");
			listed++;
		}
	}
	EXPECT_EQ(listed, 2);
	memdelete(a);
	audio->finish();
	memdelete(audio);
}

// A body of two shapes: entered before its shapes, exited between them;
// one shape leaving gives only its shape signal.
TEST_F(AreaTest, BodySignalsComeInTheirOrder) {
	Area *hatch = area("hatch", Vector3(0, 0, 0));
	StaticBody *dish = collider<StaticBody>("dish", Vector3(10, 0, 0), { Vector3(0, -0.5, 0), Vector3(0, 0.5, 0) });
	frames(2);
	EXPECT_TRUE(log->take().empty());

	hatch->set_translation(Vector3(10, 0, 0));
	frames(2);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_entered dish", "body_shape_entered dish 0 0", "body_shape_entered dish 1 0" }));
	EXPECT_TRUE(hatch->overlaps_body(dish));
	EXPECT_EQ(hatch->get_overlapping_bodies().size(), 1);

	hatch->set_translation(Vector3(10, 1.2, 0)); // only the lower shape still overlaps
	frames(2);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_shape_exited dish 0 0" }));

	hatch->set_translation(Vector3(30, 0, 0));
	frames(2);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_exited dish", "body_shape_exited dish 1 0" }));
	EXPECT_FALSE(hatch->overlaps_body(dish));
	EXPECT_EQ(errors.count(), 0u);
}

// Switching monitoring off and leaving the tree send the shape exits
// before the object's exit; after re-entry the overlaps come again.
TEST_F(AreaTest, ClearingSendsShapeExitsFirst) {
	Area *hatch = area("hatch", Vector3(10, 0, 0));
	collider<Area>("other", Vector3(10.4, 0, 0), { Vector3() });
	collider<StaticBody>("dish", Vector3(10, 0, 0), { Vector3() });
	hatch->set_translation(Vector3(10.1, 0, 0));
	frames(2);
	EXPECT_EQ(log->take().size(), 4u);

	hatch->set_monitoring(false);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_shape_exited dish 0 0", "body_exited dish", "area_shape_exited other 0 0", "area_exited other" }));
	EXPECT_EQ(hatch->get_overlapping_bodies().size(), 0);
	EXPECT_EQ(errors.last(), "Condition \"!monitoring\" is true. Returned: Array()");
	hatch->set_monitoring(true);
	frames(2);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_entered dish", "body_shape_entered dish 0 0", "area_entered other", "area_shape_entered other 0 0" }));

	root()->remove_child(hatch);
	std::vector<std::string> left = log->take();
	ASSERT_GE(left.size(), 4u);
	EXPECT_EQ(std::vector<std::string>(left.begin(), left.begin() + 4), (std::vector<std::string>{ "body_shape_exited dish 0 0", "body_exited dish", "area_shape_exited other 0 0", "area_exited other" }));
	root()->add_child(hatch);
	frames(2);
	std::vector<std::string> back = log->take();
	EXPECT_NE(std::find(back.begin(), back.end(), "body_entered dish"), back.end());
	EXPECT_EQ(hatch->get_overlapping_bodies().size(), 1);
}

// A body that leaves the tree while overlapping: its exits at once, and
// the server's later removals are silent. Entering again repeats the
// entries for every recorded pair.
TEST_F(AreaTest, OverlappingBodyLeavingAndEnteringTheTree) {
	Area *hatch = area("hatch", Vector3(0, 0, 0));
	StaticBody *dish = collider<StaticBody>("dish", Vector3(10, 0, 0), { Vector3() });
	hatch->set_translation(Vector3(10, 0, 0));
	frames(2);
	log->take();
	root()->remove_child(dish);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_exited dish", "body_shape_exited dish 0 0" }));
	EXPECT_FALSE(hatch->overlaps_body(dish));
	root()->add_child(dish);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_entered dish", "body_shape_entered dish 0 0" }));
	// A static body is paired again once the area moves.
	hatch->set_translation(Vector3(10.1, 0, 0));
	frames(3);
	EXPECT_TRUE(hatch->overlaps_body(dish));
}

// The 3D area sends a node's tree change unlocked: a handler may switch
// monitoring off, and the change's own signals still go out. The 2D area
// refuses that (see its test).
TEST_F(AreaTest, TreeChangeHandlersMaySwitchMonitoringOff) {
	Area *hatch = area("hatch", Vector3(0, 0, 0));
	StaticBody *dish = collider<StaticBody>("dish", Vector3(10, 0, 0), { Vector3() });
	hatch->set_translation(Vector3(10, 0, 0));
	frames(2);
	log->take();
	log->hook = [&](const std::string &p_line) {
		if (p_line == "body_exited dish") {
			hatch->set_monitoring(false);
		}
	};
	root()->remove_child(dish);
	log->hook = nullptr;
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_FALSE(hatch->is_monitoring());
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_exited dish", "body_shape_exited dish 0 0" }));
	root()->add_child(dish);
	EXPECT_EQ(log->take(), (std::vector<std::string>{}));
}

// Handlers that switch monitoring or monitorable from a flush are refused;
// one that frees the body, or the area itself, leaves the flush safe.
TEST_F(AreaTest, HandlersDuringTheFlush) {
	Area *hatch = area("hatch", Vector3(0, 0, 0));
	StaticBody *dish = collider<StaticBody>("dish", Vector3(10, 0, 0), { Vector3(), Vector3(0, 0.2, 0) });
	log->hook = [&](const std::string &p_line) {
		if (p_line == "body_entered dish") {
			hatch->set_monitoring(false);
			hatch->set_monitorable(false);
		}
	};
	hatch->set_translation(Vector3(10, 0, 0));
	frames(2);
	EXPECT_TRUE(errors.has("Condition \"locked\" is true."));
	EXPECT_TRUE(errors.has("Condition \"locked || (is_inside_tree() && PhysicsServer::get_singleton()->is_flushing_queries())\" is true."));
	EXPECT_TRUE(hatch->is_monitoring());
	log->take();

	// Freeing the body from its first shape exit: leaving the tree sends
	// its exits at once; its second pair's report, for a freed object, is
	// silent.
	log->hook = [&](const std::string &p_line) {
		if (p_line == "body_shape_exited dish 0 0") {
			memdelete(dish);
		}
	};
	hatch->set_translation(Vector3(30, 0, 0));
	frames(2);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_shape_exited dish 0 0", "body_exited dish", "body_shape_exited dish 1 0" }));

	// The area freeing itself from its own entry signal.
	collider<StaticBody>("plate", Vector3(30, 0, 0), { Vector3() });
	log->hook = [&](const std::string &p_line) {
		if (p_line == "body_entered plate") {
			memdelete(hatch);
		}
	};
	hatch->set_translation(Vector3(29.9, 0, 0));
	frames(3);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_entered plate" }));
}

// The area removed from the tree by its own handler keeps no stale
// records: after it comes back the body is counted once, and leaving
// the body ends the overlap.
TEST_F(AreaTest, LeavingTheTreeFromItsOwnHandlerClearsAfterwards) {
	Area *hatch = area("hatch", Vector3(0, 0, 0));
	StaticBody *dish = collider<StaticBody>("dish", Vector3(10, 0, 0), { Vector3() });
	log->hook = [&](const std::string &p_line) {
		if (p_line == "body_shape_entered dish 0 0") {
			root()->remove_child(hatch);
		}
	};
	hatch->set_translation(Vector3(10, 0, 0));
	frames(2);
	log->hook = nullptr;
	EXPECT_EQ(hatch->get_overlapping_bodies().size(), 0);
	root()->add_child(hatch);
	frames(3);
	EXPECT_TRUE(hatch->overlaps_body(dish));
	log->take();
	hatch->set_translation(Vector3(40, 0, 0));
	frames(3);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_exited dish", "body_shape_exited dish 0 0" }));
	EXPECT_FALSE(hatch->overlaps_body(dish));
}

// Reports the real server does not make here, given by hand: a pair
// reported twice is counted twice and stored once; a body id that is no
// node is counted silently, an area id that is no node still gets its
// shape signals.
TEST_F(AreaTest, ReportsAreCountedPerObject) {
	Area *hatch = area("hatch", Vector3(50, 0, 0));
	StaticBody *dish = collider<StaticBody>("dish", Vector3(-50, 0, 0), { Vector3() });
	Object *plain = memnew(Object);
	const int ADDED = PhysicsServer::AREA_BODY_ADDED;
	const int REMOVED = PhysicsServer::AREA_BODY_REMOVED;
	const auto report = [&](const char *p_method, int p_status, Object *p_other, int p_other_shape) {
		hatch->call(p_method, p_status, RID(), int(p_other->get_instance_id()), p_other_shape, 0);
	};
	report("_body_inout", REMOVED, dish, 0); // no record: ignored
	report("_body_inout", ADDED, dish, 0);
	report("_body_inout", ADDED, dish, 0);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_entered dish", "body_shape_entered dish 0 0", "body_shape_entered dish 0 0" }));
	report("_body_inout", REMOVED, dish, 0);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_shape_exited dish 0 0" }));
	EXPECT_TRUE(hatch->overlaps_body(dish));
	report("_body_inout", REMOVED, dish, 0);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_exited dish", "body_shape_exited dish 0 0" }));
	EXPECT_FALSE(hatch->overlaps_body(dish));

	// An id past 32 bits is taken whole: cut to 32 bits it would name the dish.
	hatch->call("_body_inout", ADDED, RID(), int64_t((uint64_t(1) << 32) + uint64_t(dish->get_instance_id())), 0, 0);
	EXPECT_TRUE(log->take().empty());
	EXPECT_FALSE(hatch->overlaps_body(dish));
	hatch->call("_body_inout", REMOVED, RID(), int64_t((uint64_t(1) << 32) + uint64_t(dish->get_instance_id())), 0, 0);

	report("_body_inout", ADDED, plain, 2);
	EXPECT_TRUE(log->take().empty());
	EXPECT_EQ(hatch->get_overlapping_bodies().size(), 1);
	report("_body_inout", REMOVED, plain, 2);
	EXPECT_EQ(hatch->get_overlapping_bodies().size(), 0);
	report("_area_inout", ADDED, plain, 3);
	report("_area_inout", REMOVED, plain, 3);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "area_shape_entered null 3 0", "area_shape_exited object 3 0" }));
	memdelete(plain);
	EXPECT_EQ(errors.count(), 0u);
}

// A replacing area's gravity and damping act on a rigid body inside it,
// from the step after the pair is found.
TEST_F(AreaTest, GravityReplacedInside) {
	Area *wind = area("wind", Vector3(0, 0, 0));
	Object::cast_to<CollisionShape>(wind->get_child(0))->set_shape(box_shape(Vector3(5, 5, 5)));
	wind->set_space_override_mode(Area::SPACE_OVERRIDE_REPLACE);
	wind->set_gravity_vector(Vector3(1, 0, 0));
	wind->set_gravity(6);
	wind->set_linear_damp(0);
	RigidBody *leaf = collider<RigidBody>("leaf", Vector3(0, 0, 0), { Vector3() });
	frames(10);
	const Vector3 before = leaf->get_linear_velocity();
	frames(21);
	const Vector3 after = leaf->get_linear_velocity();
	EXPECT_NEAR(after.x - before.x, 6 * 21 / 60.0f, 1e-3f);
	EXPECT_NEAR(after.y, before.y, 1e-5f);
	EXPECT_TRUE(wind->overlaps_body(leaf));
	// Damping replaced too: the speed decays.
	wind->set_gravity(0);
	wind->set_linear_damp(5);
	frames(10);
	EXPECT_LT(leaf->get_linear_velocity().length(), after.length() * 0.6f);
}

} // namespace

} // namespace QV_TEST_UNIT
