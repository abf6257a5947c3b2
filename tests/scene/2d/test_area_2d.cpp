// Area2D over the real 2D physics server: its settings as the server holds
// them, the audio bus fallback, and overlap monitoring driven by real
// physics frames: every signal with its arguments in order, monitoring
// switched off, the area leaving the tree, and handlers that free nodes in
// the middle of a flush.

#include "scene/2d/area_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "servers/audio_server.h"
#include "tests/scene/2d/physics_2d_fixture.h"
#include "tests/servers/audio/audio_test_driver.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace QV_TEST_UNIT {

namespace {

// Writes every area signal it receives as one line; a hook may act on it.
class AreaSignalLog : public Object {
	QVCLASS(AreaSignalLog, Object);

	static std::string name_of(Object *p_object) {
		Node *n = Object::cast_to<Node>(p_object);
		return n ? std::string(String(n->get_name()).utf8().get_data()) : p_object ? "object" : "null";
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("shape", &AreaSignalLog::shape);
		ClassDB::bind_method("whole", &AreaSignalLog::whole);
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
	void listen(Area2D *p_area) {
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

class Area2DTest : public Physics2DFixture {
protected:
	AreaSignalLog *log = nullptr;

	void SetUp() override {
		Physics2DFixture::SetUp();
		log = memnew(AreaSignalLog);
	}
	void TearDown() override {
		memdelete(log);
		Physics2DFixture::TearDown();
	}
	template <class T>
	T *collider(const String &p_name, const Vector2 &p_pos, std::initializer_list<Vector2> p_shapes) {
		T *o = memnew(T);
		o->set_name(p_name);
		o->set_position(p_pos);
		for (const Vector2 &offset : p_shapes) {
			CollisionShape2D *s = memnew(CollisionShape2D);
			s->set_shape(rect(Vector2(5, 5)));
			s->set_position(offset);
			o->add_child(s);
		}
		root()->add_child(o);
		return o;
	}
	// An area of one 10x10 box at p_pos, listened to.
	Area2D *area(const String &p_name, const Vector2 &p_pos) {
		Area2D *a = collider<Area2D>(p_name, p_pos, { Vector2() });
		log->listen(a);
		return a;
	}
	void frames(int p_count) {
		for (int i = 0; i < p_count; i++) {
			physics_frame();
		}
	}
};

TEST_F(Area2DTest, DefaultsAndSettingsAsTheServerHoldsThem) {
	Area2D *a = memnew(Area2D);
	const RID rid = a->get_rid();
	EXPECT_EQ(float(physics->area_get_param(rid, Physics2DServer::AREA_PARAM_GRAVITY)), 98.0f);
	EXPECT_EQ(Vector2(physics->area_get_param(rid, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR)), Vector2(0, 1));
	EXPECT_TRUE(a->is_monitoring());
	EXPECT_TRUE(a->is_monitorable());
	EXPECT_FLOAT_EQ(a->get_linear_damp(), 0.1f);
	EXPECT_EQ(a->get_space_override_mode(), Area2D::SPACE_OVERRIDE_DISABLED);

	const struct {
		float given, stored;
	} priorities[] = { { 2.7f, 2 }, { -1.5f, -1 }, { 0.2f, 0 } };
	for (const auto &p : priorities) {
		a->set_priority(p.given);
		EXPECT_EQ(a->get_priority(), p.stored);
		EXPECT_EQ(int(physics->area_get_param(rid, Physics2DServer::AREA_PARAM_PRIORITY)), int(p.stored));
	}
	// Every mode is kept and passed on, also one without a name.
	errors.clear();
	for (int mode : { int(Area2D::SPACE_OVERRIDE_REPLACE), 7, -1 }) {
		a->set_space_override_mode(Area2D::SpaceOverride(mode));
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
TEST_F(Area2DTest, AudioBusNameFallsBackToMaster) {
	AudioTestDriver driver;
	driver.set_singleton();
	AudioServer *audio = memnew(AudioServer);
	audio->init();
	Area2D *a = memnew(Area2D);
	a->set_audio_bus_name("belt");
	EXPECT_EQ(String(a->get_audio_bus_name()), "Master");
	audio->add_bus();
	audio->set_bus_name(1, "Belt");
	EXPECT_EQ(String(a->get_audio_bus_name()), "Master");
	audio->add_bus();
	audio->set_bus_name(2, "belt");
	EXPECT_EQ(String(a->get_audio_bus_name()), "belt");
	List<PropertyInfo> props;
	a->get_property_list(&props);
	bool listed = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "audio_bus_name") {
			EXPECT_EQ(E->get().hint_string, "Master,Belt,belt");
			listed = true;
		}
	}
	EXPECT_TRUE(listed);
	memdelete(a);
	audio->finish();
	memdelete(audio);
}

// A body of two shapes: entered before its shapes, exited between them;
// one shape leaving gives only its shape signal.
TEST_F(Area2DTest, BodySignalsComeInTheirOrder) {
	Area2D *hatch = area("hatch", Vector2(0, 0));
	StaticBody2D *dish = collider<StaticBody2D>("dish", Vector2(100, 0), { Vector2(0, -5), Vector2(0, 5) });
	frames(2);
	EXPECT_TRUE(log->take().empty());

	hatch->set_position(Vector2(100, 0));
	frames(2);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_entered dish", "body_shape_entered dish 0 0", "body_shape_entered dish 1 0" }));
	EXPECT_TRUE(hatch->overlaps_body(dish));
	EXPECT_EQ(hatch->get_overlapping_bodies().size(), 1);

	hatch->set_position(Vector2(100, 12)); // only the lower shape still overlaps
	frames(2);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_shape_exited dish 0 0" }));

	hatch->set_position(Vector2(300, 0));
	frames(2);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_exited dish", "body_shape_exited dish 1 0" }));
	EXPECT_FALSE(hatch->overlaps_body(dish));
	EXPECT_EQ(errors.count(), 0u);
}

// Switching monitoring off and leaving the tree send the shape exits
// before the object's exit; after re-entry the overlaps come again.
TEST_F(Area2DTest, ClearingSendsShapeExitsFirst) {
	Area2D *hatch = area("hatch", Vector2(100, 0));
	collider<Area2D>("other", Vector2(104, 0), { Vector2() });
	collider<StaticBody2D>("dish", Vector2(100, 0), { Vector2() });
	hatch->set_position(Vector2(101, 0));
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
TEST_F(Area2DTest, OverlappingBodyLeavingAndEnteringTheTree) {
	Area2D *hatch = area("hatch", Vector2(0, 0));
	StaticBody2D *dish = collider<StaticBody2D>("dish", Vector2(100, 0), { Vector2() });
	hatch->set_position(Vector2(100, 0));
	frames(2);
	log->take();
	root()->remove_child(dish);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_exited dish", "body_shape_exited dish 0 0" }));
	EXPECT_FALSE(hatch->overlaps_body(dish));
	// Out of the tree already: a second exit is refused by the record's guard.
	hatch->call("_body_exit_tree", int64_t(dish->get_instance_id()), Variant(), Variant(), Variant(), Variant());
	EXPECT_EQ(errors.last(), "Condition \"!E->get().in_tree\" is true.");
	EXPECT_EQ(errors.errors.back().function, "_body_exit_tree");
	// An id the area never met, and one of no node: each callback names itself.
	hatch->call("_area_enter_tree", int64_t(dish->get_instance_id()), Variant(), Variant(), Variant(), Variant());
	EXPECT_TRUE(errors.has_from("_area_enter_tree", "Condition \"!E\" is true.")) << errors.last();
	hatch->call("_area_exit_tree", int64_t(1) << 50, Variant(), Variant(), Variant(), Variant());
	EXPECT_TRUE(errors.has_from("_area_exit_tree", "Condition \"!node\" is true.")) << errors.last();
	root()->add_child(dish);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_entered dish", "body_shape_entered dish 0 0" }));
	// A static body is paired again once the area moves.
	hatch->set_position(Vector2(101, 0));
	frames(3);
	EXPECT_TRUE(hatch->overlaps_body(dish));
}

// The 2D area locks itself while a node's tree change goes out, as a
// report does: a handler cannot switch monitoring off. The 3D area does
// not lock there (see its test).
TEST_F(Area2DTest, TreeChangeHandlersCannotSwitchMonitoring) {
	Area2D *hatch = area("hatch", Vector2(0, 0));
	StaticBody2D *dish = collider<StaticBody2D>("dish", Vector2(100, 0), { Vector2() });
	hatch->set_position(Vector2(100, 0));
	frames(2);
	log->take();
	log->hook = [&](const std::string &p_line) {
		if (p_line == "body_exited dish") {
			hatch->set_monitoring(false);
		}
	};
	root()->remove_child(dish);
	log->hook = nullptr;
	EXPECT_TRUE(errors.has("Condition \"locked\" is true."));
	EXPECT_TRUE(hatch->is_monitoring());
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_exited dish", "body_shape_exited dish 0 0" }));
	root()->add_child(dish);
	EXPECT_TRUE(hatch->overlaps_body(dish));
}

// Handlers that switch monitoring or monitorable from a flush are refused;
// one that frees the body, or the area itself, leaves the flush safe, and
// the server lets go of the freed node's object at once: its handle is
// refused in the same handler.
TEST_F(Area2DTest, HandlersDuringTheFlush) {
	Area2D *hatch = area("hatch", Vector2(0, 0));
	StaticBody2D *dish = collider<StaticBody2D>("dish", Vector2(100, 0), { Vector2(), Vector2(0, 2) });
	log->hook = [&](const std::string &p_line) {
		if (p_line == "body_entered dish") {
			hatch->set_monitoring(false);
			hatch->set_monitorable(false);
		}
	};
	hatch->set_position(Vector2(100, 0));
	frames(2);
	EXPECT_TRUE(errors.has("Condition \"locked\" is true."));
	EXPECT_TRUE(errors.has("Condition \"locked || (is_inside_tree() && Physics2DServer::get_singleton()->is_flushing_queries())\" is true."));
	EXPECT_TRUE(hatch->is_monitoring());
	log->take();

	// Freeing the body from its first shape exit: leaving the tree sends
	// its exits at once, and its second pair's report arrives for a freed
	// object.
	const auto freed_in_the_server = [&](RID p_rid, bool p_area) {
		errors.clear();
		p_area ? physics->area_get_space(p_rid) : physics->body_get_space(p_rid);
		return errors.has(p_area ? "Condition \"!area\" is true. Returned: RID()" : "Condition \"!body\" is true. Returned: RID()");
	};
	const RID dish_rid = dish->get_rid();
	bool dish_freed = false;
	log->hook = [&](const std::string &p_line) {
		if (p_line == "body_shape_exited dish 0 0") {
			memdelete(dish);
			dish_freed = freed_in_the_server(dish_rid, false);
		}
	};
	hatch->set_position(Vector2(300, 0));
	frames(2);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_shape_exited dish 0 0", "body_exited dish", "body_shape_exited dish 1 0", "body_shape_exited null 1 0" }));
	EXPECT_TRUE(dish_freed);

	// The area freeing itself from its own entry signal: the server goes on
	// with the area's other reports after the handler returns.
	collider<StaticBody2D>("plate", Vector2(300, 0), { Vector2() });
	const RID hatch_rid = hatch->get_rid();
	bool hatch_freed = false;
	log->hook = [&](const std::string &p_line) {
		if (p_line == "body_entered plate") {
			memdelete(hatch);
			hatch_freed = freed_in_the_server(hatch_rid, true);
		}
	};
	hatch->set_position(Vector2(299, 0));
	frames(3);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_entered plate" }));
	EXPECT_TRUE(hatch_freed);
}

// The area removed from the tree by its own handler keeps no stale
// records: after it comes back the body is counted once, and leaving
// the body ends the overlap.
TEST_F(Area2DTest, LeavingTheTreeFromItsOwnHandlerClearsAfterwards) {
	Area2D *hatch = area("hatch", Vector2(0, 0));
	StaticBody2D *dish = collider<StaticBody2D>("dish", Vector2(100, 0), { Vector2() });
	log->hook = [&](const std::string &p_line) {
		if (p_line == "body_shape_entered dish 0 0") {
			root()->remove_child(hatch);
		}
	};
	hatch->set_position(Vector2(100, 0));
	frames(2);
	log->hook = nullptr;
	EXPECT_EQ(hatch->get_overlapping_bodies().size(), 0);
	root()->add_child(hatch);
	frames(3);
	EXPECT_TRUE(hatch->overlaps_body(dish));
	log->take();
	hatch->set_position(Vector2(400, 0));
	frames(3);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "body_exited dish", "body_shape_exited dish 0 0" }));
	EXPECT_FALSE(hatch->overlaps_body(dish));
}

} // namespace

} // namespace QV_TEST_UNIT
