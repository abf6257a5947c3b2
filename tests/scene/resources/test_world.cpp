// World: its 3D visibility index driven with stand-in cameras (a fixed set
// of planes each) and notifiers (which log what they are told), its
// environments as the scenario sees them, its physics space, and its
// stored form.

#include "core/io/resource_saver.h"
#include "scene/resources/world.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_server.h"
#include "tests/scene/resources/environment_fixture.h"

#include <algorithm>
#include <functional>

namespace QV_TEST_UNIT {

std::vector<std::string> &world_log() {
	static std::vector<std::string> log;
	return log;
}

// A camera seeing the inside of a box (its planes face outward).
class CameraDouble : public Object, public VisibilityCamera3D {
public:
	std::string name;
	Vector<Plane> planes;

	Vector<Plane> get_frustum() const override { return planes; }
	void look_at(const AABB &p_box) {
		planes.resize(0);
		const Vector3 lo = p_box.position, hi = p_box.position + p_box.size;
		planes.push_back(Plane(Vector3(1, 0, 0), hi.x));
		planes.push_back(Plane(Vector3(-1, 0, 0), -lo.x));
		planes.push_back(Plane(Vector3(0, 1, 0), hi.y));
		planes.push_back(Plane(Vector3(0, -1, 0), -lo.y));
		planes.push_back(Plane(Vector3(0, 0, 1), hi.z));
		planes.push_back(Plane(Vector3(0, 0, -1), -lo.z));
	}
	CameraDouble(const std::string &p_name, const AABB &p_box) :
			name(p_name) { look_at(p_box); }
};

// A notifier that logs "<name> enters|exits <camera>" and may act then.
class NotifierDouble : public Object, public VisibilityTarget3D {
public:
	std::string name;
	std::function<void(bool, Object *)> on_call;
	World *registered = nullptr; // leaves it when freed, as a node does

	void _enter_camera(Object *p_camera) override { _tell(true, p_camera); }
	void _exit_camera(Object *p_camera) override { _tell(false, p_camera); }
	void _tell(bool p_enter, Object *p_camera) {
		world_log().push_back(name + (p_enter ? " enters " : " exits ") + static_cast<CameraDouble *>(p_camera)->name);
		if (on_call) {
			on_call(p_enter, p_camera);
		}
	}
	explicit NotifierDouble(const std::string &p_name) :
			name(p_name) {}
	~NotifierDouble() override {
		if (registered) {
			registered->_remove_notifier(this);
		}
	}
};

class WorldTest : public EnvironmentFixture {
protected:
	Ref<World> world;
	std::vector<Object *> made;

	void SetUp() override {
		EnvironmentFixture::SetUp();
		world_log().clear();
		world.instance();
	}
	void TearDown() override {
		for (Object *o : made) {
			if (ObjectDB::get_instance(o->get_instance_id()) == o) {
				if (NotifierDouble *n = dynamic_cast<NotifierDouble *>(o)) {
					n->registered = nullptr;
					n->on_call = nullptr;
				}
				memdelete(o);
			}
		}
		world.unref();
		EnvironmentFixture::TearDown();
	}
	CameraDouble *camera(const std::string &p_name, const AABB &p_box) {
		CameraDouble *c = memnew(CameraDouble(p_name, p_box));
		made.push_back(c);
		world->_register_camera(c);
		return c;
	}
	NotifierDouble *notifier(const std::string &p_name, const AABB &p_box) {
		NotifierDouble *n = memnew(NotifierDouble(p_name));
		made.push_back(n);
		n->registered = world.ptr();
		world->_register_notifier(n, p_box);
		return n;
	}
	static std::vector<std::string> take() {
		std::vector<std::string> out = world_log();
		world_log().clear();
		return out;
	}
	static std::vector<std::string> sorted(std::vector<std::string> p_log) {
		std::sort(p_log.begin(), p_log.end());
		return p_log;
	}
};

// A unit box at x.
AABB at(float p_x) {
	return AABB(Vector3(p_x - 0.5f, -0.5f, -0.5f), Vector3(1, 1, 1));
}

using Log = std::vector<std::string>;

TEST_F(WorldTest, NotifiersEnterAndLeaveTheCamerasThatSeeThemOncePerFrame) {
	camera("a", AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20))); // x -10..10
	camera("b", AABB(Vector3(0, -10, -10), Vector3(20, 20, 20))); // x 0..20
	NotifierDouble *left = notifier("left", at(-5));
	notifier("both", at(5));
	notifier("right", at(15));
	NotifierDouble *flat = notifier("flat", AABB(Vector3(5, 0, 0), Vector3())); // no size: never in the tree
	EXPECT_FALSE(world->_update(0)); // the frame counter starts there
	EXPECT_TRUE(world->_update(1));
	EXPECT_EQ(sorted(take()), (Log{ "both enters a", "both enters b", "left enters a", "right enters b" }));
	// Once per frame number, however often asked.
	world->_update_notifier(left, at(15));
	EXPECT_FALSE(world->_update(1));
	EXPECT_EQ(take(), Log{});
	EXPECT_TRUE(world->_update(2));
	EXPECT_EQ(sorted(take()), (Log{ "left enters b", "left exits a" }));
	// The same box again changes nothing: the next pass does no work.
	world->_update_notifier(left, at(15));
	EXPECT_FALSE(world->_update(3));
	// A box given size is seen from then on.
	world->_update_notifier(flat, at(5));
	EXPECT_TRUE(world->_update(4));
	EXPECT_EQ(sorted(take()), (Log{ "flat enters a", "flat enters b" }));
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(WorldTest, WithinOneCameraEveryEntryComesBeforeAnyExit) {
	CameraDouble *cam = camera("c", AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	NotifierDouble *going = notifier("going", at(0));
	world->_update(1);
	take();
	world->_update_notifier(going, at(50));
	NotifierDouble *coming = notifier("coming", at(50));
	world->_update_notifier(coming, at(1));
	world->_update(2);
	EXPECT_EQ(take(), (Log{ "coming enters c", "going exits c" }));
	// A camera that sees nothing (no planes) loses everything at its next pass.
	cam->planes.resize(0);
	world->_update_camera(cam);
	world->_update(3);
	EXPECT_EQ(take(), Log{ "coming exits c" });
}

TEST_F(WorldTest, LeavingTellsEveryoneWhoSawAndOnlyANotifierMarksAChange) {
	CameraDouble *a = camera("a", AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	CameraDouble *b = camera("b", AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	CameraDouble *first = a < b ? a : b, *second = a < b ? b : a;
	NotifierDouble *shared = notifier("shared", at(0));
	notifier("other", at(1));
	world->_update(1);
	take();
	// Forgotten by both cameras before it is told, once per camera in the
	// index's camera order: the second camera, removed by the first exit's
	// handler, no longer lists it.
	bool removed = false;
	shared->on_call = [&](bool, Object *) {
		if (!removed) {
			removed = true;
			world->_remove_camera(second);
		}
	};
	shared->registered = nullptr;
	world->_remove_notifier(shared);
	EXPECT_EQ(take(), (Log{ "shared exits " + first->name, "other exits " + second->name, "shared exits " + second->name }));
	EXPECT_TRUE(world->_update(2));
	EXPECT_EQ(take(), Log{});
	// A camera leaving tells its notifiers and marks nothing.
	world->_remove_camera(first);
	EXPECT_EQ(take(), Log{ "other exits " + first->name });
	EXPECT_FALSE(world->_update(3));
}

TEST_F(WorldTest, MisuseIsReportedAndChangesNothing) {
	CameraDouble *cam = camera("c", AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	NotifierDouble *n = notifier("n", at(0));
	NotifierDouble stranger("stranger");
	CameraDouble unknown("unknown", AABB());
	struct Case {
		std::function<void()> call;
		const char *message;
		const char *function; // the indexer's operation
	};
	const Case cases[] = {
		{ [&] { world->_register_notifier(n, at(50)); }, "Condition \"notifiers.has(p_notifier)\" is true.", "_notifier_add" },
		{ [&] { world->_update_notifier(&stranger, at(0)); }, "Condition \"!E\" is true.", "_notifier_update" },
		{ [&] { world->_remove_notifier(&stranger); }, "Condition \"!E\" is true.", "_notifier_remove" },
		{ [&] { world->_register_camera(cam); }, "Condition \"cameras.has(p_camera)\" is true.", "_add_camera" },
		{ [&] { world->_update_camera(&unknown); }, "Condition \"!E\" is true.", "_update_camera" },
		{ [&] { world->_remove_camera(&unknown); }, "Condition \"!cameras.has(p_camera)\" is true.", "_remove_camera" },
	};
	for (const Case &c : cases) {
		errors.clear();
		c.call();
		EXPECT_EQ(errors.last(), c.message);
		EXPECT_EQ(errors.errors.back().function, c.function) << c.message;
		EXPECT_EQ(errors.count(), 1u) << c.message;
	}
	// The first registrations stand: n is seen where it was put.
	EXPECT_TRUE(world->_update(1));
	EXPECT_EQ(take(), Log{ "n enters c" });
}

TEST_F(WorldTest, ACrowdedViewStillSeesEveryNotifier) {
	// More than one query's first buffer holds: none may count as gone.
	camera("c", AABB(Vector3(-100, -100, -100), Vector3(200, 200, 200)));
	const int count = 40000;
	std::vector<NotifierDouble *> all;
	for (int i = 0; i < count; i++) {
		all.push_back(notifier("n", AABB(Vector3(float(i % 100) - 50, float(i / 100 % 100) - 50, float(i / 10000) - 2), Vector3(0.5, 0.5, 0.5))));
	}
	world->_update(1);
	EXPECT_EQ(take().size(), size_t(count));
	world->_update_notifier(all[0], AABB(Vector3(1, 1, 1), Vector3(0.5, 0.5, 0.5)));
	world->_update(2);
	EXPECT_EQ(take(), Log{});
}

TEST_F(WorldTest, HandlersMayChangeTheIndexDuringAPass) {
	CameraDouble *cam = camera("c", AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	NotifierDouble *p = notifier("p", at(0));
	NotifierDouble *q = notifier("q", at(1));
	// Whichever enters first takes the other out before its turn: that one
	// is told nothing at all.
	p->on_call = [&](bool p_enter, Object *) {
		if (p_enter && q->registered) {
			q->registered = nullptr;
			world->_remove_notifier(q);
		}
	};
	q->on_call = [&](bool p_enter, Object *) {
		if (p_enter && p->registered) {
			p->registered = nullptr;
			world->_remove_notifier(p);
		}
	};
	world->_update(1);
	const Log first = take();
	ASSERT_EQ(first.size(), 1u);
	NotifierDouble *kept = first[0] == "p enters c" ? p : q;
	kept->on_call = nullptr;
	// A handler freeing the camera ends the pass for it; a notifier added by a
	// handler is taken up at the next pass.
	NotifierDouble *r = notifier("r", at(2));
	NotifierDouble *s = notifier("s", at(3));
	NotifierDouble *added = nullptr;
	r->on_call = [&](bool, Object *) {
		if (!added) {
			added = notifier("added", at(4));
		}
	};
	s->on_call = r->on_call;
	world->_update(2);
	EXPECT_EQ(take().size(), 2u);
	world->_update(3);
	EXPECT_EQ(take(), Log{ "added enters c" });
	kept->on_call = [&](bool p_enter, Object *p_camera) {
		if (!p_enter) {
			world->_remove_camera(p_camera);
			memdelete(static_cast<CameraDouble *>(p_camera));
		}
	};
	made.erase(std::find(made.begin(), made.end(), cam));
	world->_update_notifier(kept, at(50));
	world->_update_notifier(r, at(60));
	world->_update(4);
	// The first exit freed the camera: the rest were told by its removal.
	const Log last = take();
	EXPECT_EQ(std::count_if(last.begin(), last.end(), [](const std::string &e) { return e.find("exits") != std::string::npos; }), 4);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(WorldTest, EnvironmentsReachTheScenarioAndAChangeIsSignalled) {
	LogNode *sink = add(root(), "sink");
	sink->log_process = false;
	Vector<Variant> binds;
	binds.push_back("changed");
	world->connect("changed", sink, "_on_signal", binds);
	Ref<Environment> env;
	env.instance();
	struct Case {
		const char *what;
		std::function<void(const Ref<Environment> &)> set;
		std::function<RID()> sent;
	};
	const RID scen = world->get_scenario();
	const Case cases[] = {
		{ "environment", [&](const Ref<Environment> &e) { world->set_environment(e); }, [&] { return scenario(scen)->environment; } },
		{ "fallback", [&](const Ref<Environment> &e) { world->set_fallback_environment(e); }, [&] { return scenario(scen)->fallback_environment; } },
	};
	for (const Case &c : cases) {
		scene_log().clear();
		c.set(env);
		EXPECT_EQ(c.sent(), env->get_rid()) << c.what;
		c.set(env); // the same one: nothing happens
		EXPECT_EQ(scene_log().size(), 1u) << c.what;
		c.set(Ref<Environment>());
		EXPECT_EQ(c.sent(), RID()) << c.what;
		EXPECT_EQ(scene_log().size(), 2u) << c.what;
		c.set(Ref<Environment>());
		EXPECT_EQ(scene_log().size(), 2u) << c.what;
	}
	// Only the two environments are stored, and they come back.
	world->set_environment(env);
	env->set_bg_energy(3);
	EXPECT_EQ(stored_properties(world.ptr()), (std::vector<String>{ "environment", "fallback_environment" }));
	ASSERT_EQ(ResourceSaver::save("res://w.tres", world), OK);
	Ref<World> back = ResourceLoader::load("res://w.tres", "", true);
	ASSERT_TRUE(back.is_valid());
	ASSERT_TRUE(back->get_environment().is_valid());
	EXPECT_EQ(back->get_environment()->get_bg_energy(), 3);
	EXPECT_EQ(scenario(back->get_scenario())->environment, back->get_environment()->get_rid());
	EXPECT_TRUE(back->get_fallback_environment().is_null());
	// A world frees its scenario, never its environments' server objects.
	const RID env_rid = env->get_rid();
	world.unref();
	EXPECT_FALSE(scenario(scen));
	EXPECT_TRUE(driver()->scene.is_environment(env_rid));
}

TEST_F(WorldTest, ItsSpaceIsActiveWithTheProjectsDefaults) {
	EXPECT_FALSE(world->get_space().is_valid()); // no server with spaces here
	PhysicsServer *physics = memnew(PhysicsServerSW);
	physics->init();
	Ref<World> w;
	w.instance();
	const RID space = w->get_space();
	ASSERT_TRUE(space.is_valid());
	EXPECT_TRUE(physics->space_is_active(space));
	EXPECT_FLOAT_EQ(real_t(physics->area_get_param(space, PhysicsServer::AREA_PARAM_GRAVITY)), 9.8f);
	EXPECT_EQ(Vector3(physics->area_get_param(space, PhysicsServer::AREA_PARAM_GRAVITY_VECTOR)), Vector3(0, -1, 0));
	EXPECT_FLOAT_EQ(real_t(physics->area_get_param(space, PhysicsServer::AREA_PARAM_LINEAR_DAMP)), 0.1f);
	EXPECT_FLOAT_EQ(real_t(physics->area_get_param(space, PhysicsServer::AREA_PARAM_ANGULAR_DAMP)), 0.1f);
	// Start-up may query; the first step closes the window until the next
	// flush opens it again.
	EXPECT_NE(w->get_direct_space_state(), nullptr);
	physics->step(1.0 / 60);
	{
		ErrorCapture errors;
		EXPECT_EQ(w->get_direct_space_state(), nullptr);
	}
	physics->sync();
	physics->flush_queries();
	EXPECT_NE(w->get_direct_space_state(), nullptr);
	w.unref();
	{
		ErrorCapture errors;
		EXPECT_FALSE(physics->space_is_active(space)); // freed with the world
	}
	physics->finish();
	memdelete(physics);
	// The damping settings describe their range to an editor.
	const char *damps[] = { "physics/3d/default_linear_damp", "physics/3d/default_angular_damp", "physics/2d/default_linear_damp", "physics/2d/default_angular_damp" };
	for (const char *name : damps) {
		bool found = false;
		for (const PropertyInfo &pi : property_list(ProjectSettings::get_singleton())) {
			if (pi.name == name) {
				found = true;
				EXPECT_EQ(pi.type, Variant::REAL) << name;
				EXPECT_EQ(pi.hint, PROPERTY_HINT_RANGE) << name;
				EXPECT_EQ(pi.hint_string, "-1,100,0.001,or_greater") << name;
			}
		}
		EXPECT_TRUE(found) << name;
	}
}

} // namespace QV_TEST_UNIT
