// The visibility indexes. 2D: viewports publish the canvas area they show
// in each frame pass, and the notifiers of the cells that area covers enter
// the viewport; notifiers outside leave it. Viewports here are nested ones
// of a given size over a World2D of the test's own (cell size 100). 3D: the
// notifiers whose boxes meet the view volume of a current camera enter it,
// once per physics frame number.

#include "core/config/project_settings.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "scene/3d/camera.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/main/world_2d.h"
#include "scene/resources/world.h"
#include "tests/scene/scene_fixture.h"

#include <algorithm>

namespace QV_TEST_UNIT {

namespace {

class VisibilityIndexTest : public SceneFixture {
protected:
	Ref<World2D> world;
	LogNode *sink = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		world.instance();
		sink = add(root(), "log");
		sink->log_process = false;
	}
	void TearDown() override {
		world.unref();
		SceneFixture::TearDown();
	}
	Viewport *viewport(const String &p_name, const Size2 &p_size) {
		Viewport *vp = memnew(Viewport);
		vp->set_name(p_name);
		vp->set_size(p_size);
		vp->set_world_2d(world);
		root()->add_child(vp);
		return vp;
	}
	// A notifier inside p_parent logging its signals as "name signal [viewport]".
	VisibilityNotifier2D *notifier(Node *p_parent, const String &p_name, const Rect2 &p_rect) {
		VisibilityNotifier2D *n = memnew(VisibilityNotifier2D);
		n->set_name(p_name);
		n->set_rect(p_rect);
		for (const char *signal : { "screen_entered", "screen_exited" }) {
			Vector<Variant> binds;
			binds.push_back(String(p_name) + " " + signal);
			n->connect(signal, sink, "_on_signal", binds);
		}
		for (const char *signal : { "viewport_entered", "viewport_exited" }) {
			Vector<Variant> binds;
			binds.push_back(String(p_name) + " " + signal);
			n->connect(signal, this_logger(), "log_viewport", binds);
		}
		p_parent->add_child(n);
		return n;
	}
	struct ViewportLogger : public Object {
		QVCLASS(ViewportLogger, Object);

	public:
		static void _bind_methods() { ClassDB::bind_method("log_viewport", &ViewportLogger::log_viewport); }
		void log_viewport(Object *p_viewport, const String &p_what) {
			scene_log().push_back("log:\"" + std::string(p_what.utf8().get_data()) + " " + String(Object::cast_to<Node>(p_viewport)->get_name()).utf8().get_data() + "\"");
		}
	};
	ViewportLogger *logger = nullptr;
	Object *this_logger() {
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ViewportLogger>();
			registered = true;
		}
		if (!logger) {
			logger = memnew(ViewportLogger);
		}
		return logger;
	}
	std::vector<std::string> seen() {
		std::vector<std::string> out = scene_log_with("log:");
		scene_log().clear();
		return out;
	}
	using Log = std::vector<std::string>;

public:
	~VisibilityIndexTest() override {
		if (logger) {
			memdelete(logger);
		}
	}
};

// Frees the objects it names when called.
class Freer : public Object {
	QVCLASS(Freer, Object);

public:
	ObjectID a = 0;
	ObjectID b = 0;
	static void _bind_methods() { ClassDB::bind_method("free_both", &Freer::free_both); }
	void free_both() {
		for (ObjectID id : { a, b }) {
			if (Object *o = id ? ObjectDB::get_instance(id) : nullptr) {
				memdelete(o);
			}
		}
	}
};

void register_freer() {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<Freer>();
		registered = true;
	}
}

} // namespace

// Several notifiers enter in one pass in the order of the index's maps
// (keyed by address): passes are compared as sorted lists.
static std::vector<std::string> sorted(std::vector<std::string> p_log) {
	std::sort(p_log.begin(), p_log.end());
	return p_log;
}

TEST_F(VisibilityIndexTest, NotifiersInTheCellsOfTheAreaEnterAndLeaveTheViewport) {
	Viewport *vp = viewport("vp", Size2(250, 99)); // cells (0, 0) to (2, 0)
	notifier(vp, "in", Rect2(10, 10, 5, 5));
	notifier(vp, "edge", Rect2(280, 50, 5, 5)); // outside the area, inside cell (2, 0)
	VisibilityNotifier2D *beyond = notifier(vp, "beyond", Rect2(310, 10, 5, 5)); // cell (3, 0)
	notifier(vp, "wide", Rect2(50, 50, 100, 10)); // cells (0, 0) and (1, 0): told once
	scene_log().clear();
	frame();
	EXPECT_EQ(sorted(seen()), (Log{ "log:\"edge screen_entered\"", "log:\"edge viewport_entered vp\"", "log:\"in screen_entered\"", "log:\"in viewport_entered vp\"", "log:\"wide screen_entered\"", "log:\"wide viewport_entered vp\"" }));
	// Nothing moved: nothing is told.
	frame();
	EXPECT_EQ(seen(), Log{});
	// A notifier moving in and one moving out.
	beyond->set_rect(Rect2(110, 10, 5, 5));
	frame();
	EXPECT_EQ(seen(), (Log{ "log:\"beyond screen_entered\"", "log:\"beyond viewport_entered vp\"" }));
	beyond->set_rect(Rect2(-150, 10, 5, 5)); // cell (-1, 0)
	frame();
	EXPECT_EQ(seen(), (Log{ "log:\"beyond viewport_exited vp\"", "log:\"beyond screen_exited\"" }));
	// A notifier leaving the tree leaves the viewport; so does every
	// notifier when the viewport goes.
	beyond->set_rect(Rect2(10, 10, 5, 5));
	frame();
	seen();
	memdelete(beyond);
	EXPECT_EQ(seen(), (Log{ "log:\"beyond viewport_exited vp\"", "log:\"beyond screen_exited\"" }));
	root()->remove_child(vp);
	EXPECT_EQ(sorted(seen()), (Log{ "log:\"edge screen_exited\"", "log:\"edge viewport_exited vp\"", "log:\"in screen_exited\"", "log:\"in viewport_exited vp\"", "log:\"wide screen_exited\"", "log:\"wide viewport_exited vp\"" }));
	memdelete(vp);
}

TEST_F(VisibilityIndexTest, CellRangesTruncateTowardZero) {
	// The area (-50, -50, 100, 100): both corners fall in cell (0, 0).
	Viewport *vp = viewport("vp", Size2(100, 100));
	vp->set_canvas_transform(Transform2D(0, Vector2(50, 50)));
	notifier(vp, "near", Rect2(-60, -60, 5, 5)); // truncates into cell (0, 0) too
	notifier(vp, "left", Rect2(-150, 10, 5, 5)); // cell (-1, 0)
	scene_log().clear();
	frame();
	EXPECT_EQ(seen(), (Log{ "log:\"near screen_entered\"", "log:\"near viewport_entered vp\"" }));
	// Zoomed far out: more than 10000 cell positions, the existing cells
	// are walked instead, with the same rule.
	vp->set_canvas_transform(Transform2D().scaled(Vector2(0.001f, 0.001f)));
	frame();
	EXPECT_EQ(seen(), Log{}); // the area is (0, 0)-(100000, 100000): "left" stays out
	vp->set_canvas_transform(Transform2D(0, Vector2(100000, 0)).scaled(Vector2(0.001f, 0.001f)));
	frame();
	EXPECT_EQ(sorted(seen()), (Log{ "log:\"left screen_entered\"", "log:\"left viewport_entered vp\"" }));
}

TEST_F(VisibilityIndexTest, TwoViewportsOfOneWorldAreRecomputedTogether) {
	// Both show (300, 300)-(400, 400) at first, b through the empty area it
	// registered with (cell (0, 0)) until its first publication.
	Viewport *a = viewport("a", Size2(100, 100));
	Viewport *b = viewport("b", Size2(100, 100));
	a->set_canvas_transform(Transform2D(0, Vector2(-300, -300)));
	notifier(a, "n", Rect2(310, 310, 5, 5));
	scene_log().clear();
	frame();
	EXPECT_EQ(seen(), (Log{ "log:\"n screen_entered\"", "log:\"n viewport_entered a\"" }));
	// b moves over it: one screen entry in all, one viewport entry each.
	b->set_canvas_transform(Transform2D(0, Vector2(-300, -300)));
	frame();
	EXPECT_EQ(seen(), (Log{ "log:\"n viewport_entered b\"" }));
	// a moves away: both are recomputed, n leaves a only.
	a->set_canvas_transform(Transform2D());
	frame();
	EXPECT_EQ(seen(), (Log{ "log:\"n viewport_exited a\"" }));
}

TEST_F(VisibilityIndexTest, HandlersMayFreeNotifiersAndViewportsDuringThePass) {
	Viewport *vp = viewport("vp", Size2(100, 100));
	VisibilityNotifier2D *first = notifier(vp, "first", Rect2(10, 10, 5, 5));
	VisibilityNotifier2D *second = notifier(vp, "second", Rect2(20, 20, 5, 5));
	// Whichever enters first frees both.
	register_freer();
	Freer *freer = memnew(Freer);
	freer->a = first->get_instance_id();
	freer->b = second->get_instance_id();
	first->connect("screen_entered", freer, "free_both");
	second->connect("screen_entered", freer, "free_both");
	frame();
	EXPECT_EQ(vp->get_child_count(), 0);
	// A notifier whose entry frees the viewport.
	VisibilityNotifier2D *third = notifier(vp, "third", Rect2(10, 10, 5, 5));
	freer->a = vp->get_instance_id();
	freer->b = 0;
	third->connect("screen_entered", freer, "free_both");
	notifier(vp, "fourth", Rect2(20, 20, 5, 5));
	frame();
	EXPECT_EQ(ObjectDB::get_instance(freer->a), nullptr);
	memdelete(freer);
}

TEST_F(VisibilityIndexTest, BoxesInTheViewOfTheCurrentCameraEnterItOncePerPhysicsFrame) {
	Camera *camera = memnew(Camera);
	camera->set_name("cam");
	camera->set_perspective(90, 0.1f, 100);
	root()->add_child(camera); // the first camera: current
	VisibilityNotifier *ahead = memnew(VisibilityNotifier);
	VisibilityNotifier *behind = memnew(VisibilityNotifier);
	ahead->set_aabb(AABB(Vector3(-0.5f, -0.5f, -5), Vector3(1, 1, 1)));
	behind->set_aabb(AABB(Vector3(-0.5f, -0.5f, 5), Vector3(1, 1, 1)));
	for (VisibilityNotifier *n : { ahead, behind }) {
		const String name = n == ahead ? "ahead" : "behind";
		n->set_name(name);
		for (const char *signal : { "screen_entered", "screen_exited" }) {
			Vector<Variant> binds;
			binds.push_back(name + " " + signal);
			n->connect(signal, sink, "_on_signal", binds);
		}
		for (const char *signal : { "camera_entered", "camera_exited" }) {
			Vector<Variant> binds;
			binds.push_back(name + " " + signal);
			n->connect(signal, this_logger(), "log_viewport", binds);
		}
		root()->add_child(n);
	}
	scene_log().clear();
	frame();
	EXPECT_EQ(seen(), (Log{ "log:\"ahead screen_entered\"", "log:\"ahead camera_entered cam\"" }));
	// Changes after the physics step wait for the next frame number.
	tree->iteration(0.016f);
	behind->set_aabb(AABB(Vector3(-0.5f, -0.5f, -8), Vector3(1, 1, 1)));
	tree->idle(0.016f);
	EXPECT_EQ(seen(), Log{});
	tree->iteration(0.016f);
	EXPECT_EQ(seen(), (Log{ "log:\"behind screen_entered\"", "log:\"behind camera_entered cam\"" }));
	// The camera turns round: what it saw leaves it.
	camera->set_global_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI), Vector3()));
	frame();
	EXPECT_EQ(sorted(seen()), (Log{ "log:\"ahead camera_exited cam\"", "log:\"ahead screen_exited\"", "log:\"behind camera_exited cam\"", "log:\"behind screen_exited\"" }));
	// Turned back, then no longer current: everything leaves at once.
	camera->set_global_transform(Transform());
	frame();
	seen();
	camera->clear_current(false);
	EXPECT_EQ(sorted(seen()), (Log{ "log:\"ahead camera_exited cam\"", "log:\"ahead screen_exited\"", "log:\"behind camera_exited cam\"", "log:\"behind screen_exited\"" }));
	// Current again, and a notifier freed while seen leaves first.
	camera->make_current();
	frame();
	seen();
	memdelete(ahead);
	EXPECT_EQ(seen(), (Log{ "log:\"ahead camera_exited cam\"", "log:\"ahead screen_exited\"" }));
	memdelete(camera);
	EXPECT_EQ(seen(), (Log{ "log:\"behind camera_exited cam\"", "log:\"behind screen_exited\"" }));
}

// Connects p_from's "screen_entered" to p_method on p_target with one bound argument.
static void on_entry(Node *p_from, Object *p_target, const char *p_method, const Variant &p_arg) {
	Vector<Variant> binds;
	binds.push_back(p_arg);
	p_from->connect("screen_entered", p_target, p_method, binds);
}

TEST_F(VisibilityIndexTest, EntriesAndExitsStayPairedWhenHandlersTakeOthersOutBeforeTheirTurn) {
	// Two notifiers entering in one pass; whichever goes first takes the
	// other out of the tree: that one was never told it entered, so it is
	// told nothing and is not on screen.
	Viewport *vp = viewport("vp", Size2(100, 100));
	VisibilityNotifier2D *a = notifier(vp, "a", Rect2(10, 10, 5, 5));
	VisibilityNotifier2D *b = notifier(vp, "b", Rect2(20, 20, 5, 5));
	on_entry(a, vp, "remove_child", b);
	on_entry(b, vp, "remove_child", a);
	scene_log().clear();
	frame();
	VisibilityNotifier2D *kept = a->is_inside_tree() ? a : b;
	VisibilityNotifier2D *taken = kept == a ? b : a;
	const std::string k = String(kept->get_name()).utf8().get_data();
	ASSERT_FALSE(taken->is_inside_tree());
	EXPECT_TRUE(kept->is_on_screen());
	EXPECT_FALSE(taken->is_on_screen());
	EXPECT_EQ(seen(), (Log{ "log:\"" + k + " screen_entered\"", "log:\"" + k + " viewport_entered vp\"" }));
	// Back in the tree it enters as any notifier does.
	taken->disconnect("screen_entered", vp, "remove_child");
	kept->disconnect("screen_entered", vp, "remove_child");
	vp->add_child(taken);
	frame();
	EXPECT_TRUE(taken->is_on_screen());
	EXPECT_EQ(seen().size(), 2u);
	memdelete(vp);

	// The viewport itself taken out by the first entry: the other notifier
	// neither enters nor stays on screen.
	Viewport *gone = viewport("gone", Size2(100, 100));
	VisibilityNotifier2D *c = notifier(gone, "c", Rect2(10, 10, 5, 5));
	VisibilityNotifier2D *d = notifier(gone, "d", Rect2(20, 20, 5, 5));
	on_entry(c, root(), "remove_child", gone);
	on_entry(d, root(), "remove_child", gone);
	scene_log().clear();
	frame();
	EXPECT_FALSE(gone->is_inside_tree());
	EXPECT_FALSE(c->is_on_screen());
	EXPECT_FALSE(d->is_on_screen());
	const Log log = seen();
	EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string &s) { return s.find("entered") != std::string::npos; }),
			std::count_if(log.begin(), log.end(), [](const std::string &s) { return s.find("exited") != std::string::npos; }));
	memdelete(gone);

	// 3D: the camera stops being current in the first entry.
	Camera *camera = memnew(Camera);
	camera->set_perspective(90, 0.1f, 100);
	root()->add_child(camera);
	VisibilityNotifier *p = memnew(VisibilityNotifier);
	VisibilityNotifier *q = memnew(VisibilityNotifier);
	p->set_aabb(AABB(Vector3(-0.5f, -0.5f, -5), Vector3(1, 1, 1)));
	q->set_aabb(AABB(Vector3(-0.5f, -0.5f, -6), Vector3(1, 1, 1)));
	for (VisibilityNotifier *n : { p, q }) {
		on_entry(n, camera, "clear_current", false);
		root()->add_child(n);
	}
	frame();
	EXPECT_FALSE(camera->is_current());
	EXPECT_FALSE(p->is_on_screen());
	EXPECT_FALSE(q->is_on_screen());
	memdelete(p);
	memdelete(q);
	memdelete(camera);
}

TEST_F(VisibilityIndexTest, ChangesMadeByHandlersDuringThePassAreTakenUpNextFrame) {
	Viewport *vp = viewport("vp", Size2(100, 100));
	VisibilityNotifier2D *a = notifier(vp, "a", Rect2(10, 10, 5, 5));
	VisibilityNotifier2D *b = notifier(vp, "b", Rect2(510, 10, 5, 5));
	on_entry(a, b, "set_rect", Rect2(20, 20, 5, 5));
	scene_log().clear();
	// The idle pass of the same frame takes it up.
	frame();
	EXPECT_EQ(seen(), (Log{ "log:\"a screen_entered\"", "log:\"a viewport_entered vp\"", "log:\"b screen_entered\"", "log:\"b viewport_entered vp\"" }));
	frame();
	EXPECT_EQ(seen(), Log{});
}

TEST_F(VisibilityIndexTest, HugeRectanglesAndThinViewsCostNoMoreThanTheCellsThatExist) {
	// A notifier wider than any grid walk: matched by its cell range.
	Viewport *vp = viewport("vp", Size2(100, 100));
	VisibilityNotifier2D *huge = notifier(vp, "huge", Rect2(-1e9f, -1e9f, 2e9f, 2e9f));
	VisibilityNotifier2D *far = notifier(vp, "far", Rect2(1e9f, 1e9f, 1e9f, 1e9f));
	scene_log().clear();
	frame();
	EXPECT_EQ(seen(), (Log{ "log:\"huge screen_entered\"", "log:\"huge viewport_entered vp\"" }));
	// From wide to one cell and back: still seen, nothing told.
	huge->set_rect(Rect2(10, 10, 5, 5));
	frame();
	huge->set_rect(Rect2(-1e30f, -1e30f, 2e30f, 2e30f));
	frame();
	EXPECT_EQ(seen(), Log{});
	far->set_rect(Rect2(-1e9f, 50, 2e9f, 1));
	frame();
	EXPECT_EQ(seen(), (Log{ "log:\"far screen_entered\"", "log:\"far viewport_entered vp\"" }));
	memdelete(huge);
	memdelete(far);
	EXPECT_EQ(seen().size(), 4u);
	memdelete(vp);

	// One cell wide and billions of cells tall.
	ProjectSettings::get_singleton()->set("world/2d/cell_size", 1);
	world.instance();
	ProjectSettings::get_singleton()->set("world/2d/cell_size", 100);
	Viewport *thin = viewport("thin", Size2(100, 100));
	thin->set_canvas_transform(Transform2D().scaled(Vector2(1000, 1e-9f)));
	notifier(thin, "low", Rect2(0, 5000, 0.5f, 1));
	scene_log().clear();
	frame();
	EXPECT_EQ(seen(), (Log{ "log:\"low screen_entered\"", "log:\"low viewport_entered thin\"" }));
}

TEST_F(VisibilityIndexTest, AViewportGivenAnother3DWorldTakesItsCamerasAndNotifiersAlong) {
	Viewport *vp = memnew(Viewport);
	vp->set_size(Size2(100, 100));
	Ref<World> first;
	first.instance();
	vp->set_world(first);
	root()->add_child(vp);
	Camera *camera = memnew(Camera);
	camera->set_name("cam");
	camera->set_perspective(90, 0.1f, 100);
	vp->add_child(camera);
	VisibilityNotifier *n = memnew(VisibilityNotifier);
	n->set_name("n");
	n->set_aabb(AABB(Vector3(-0.5f, -0.5f, -5), Vector3(1, 1, 1)));
	for (const char *signal : { "screen_entered", "screen_exited" }) {
		Vector<Variant> binds;
		binds.push_back(String("n ") + signal);
		n->connect(signal, sink, "_on_signal", binds);
	}
	for (const char *signal : { "camera_entered", "camera_exited" }) {
		Vector<Variant> binds;
		binds.push_back(String("n ") + signal);
		n->connect(signal, this_logger(), "log_viewport", binds);
	}
	vp->add_child(n);
	scene_log().clear();
	frame();
	const Log entered{ "log:\"n screen_entered\"", "log:\"n camera_entered cam\"" };
	const Log exited{ "log:\"n camera_exited cam\"", "log:\"n screen_exited\"" };
	EXPECT_EQ(seen(), entered);
	// Another world: what the old one indexed leaves it, and the new one
	// sees it at its next pass.
	Ref<World> second;
	second.instance();
	vp->set_world(second);
	EXPECT_EQ(seen(), exited);
	frame();
	EXPECT_EQ(seen(), entered);
	// It follows the new world: moved behind the camera, it leaves.
	n->set_aabb(AABB(Vector3(-0.5f, -0.5f, 5), Vector3(1, 1, 1)));
	frame();
	EXPECT_EQ(seen(), exited);
	// A handler freeing the notifier while the world changes.
	n->set_aabb(AABB(Vector3(-0.5f, -0.5f, -5), Vector3(1, 1, 1)));
	frame();
	seen();
	register_freer();
	Freer *freer = memnew(Freer);
	freer->a = n->get_instance_id();
	n->connect("screen_exited", freer, "free_both");
	vp->set_world(first);
	EXPECT_EQ(seen(), exited);
	EXPECT_EQ(ObjectDB::get_instance(freer->a), nullptr);
	frame();
	EXPECT_EQ(seen(), Log{});
	memdelete(freer);
	memdelete(vp);
}

} // namespace QV_TEST_UNIT
