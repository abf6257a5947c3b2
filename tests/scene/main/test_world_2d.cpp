// World2D's visibility index driven directly: viewports (never in a tree)
// publishing canvas areas, and stand-in notifiers logging what they are
// told. Cell size 100, the project's default.

#include "scene/main/world_2d.h"
#include "tests/scene/scene_fixture.h"

#include <algorithm>
#include <functional>

namespace QV_TEST_UNIT {

std::vector<std::string> &index_log() {
	static std::vector<std::string> log;
	return log;
}

class Notifier2DDouble : public Object, public VisibilityTarget2D {
public:
	std::string name;
	std::function<void(bool)> on_call;

	void _enter_viewport(Viewport *p_viewport) override { _tell(true, p_viewport); }
	void _exit_viewport(Viewport *p_viewport) override { _tell(false, p_viewport); }
	void _tell(bool p_enter, Viewport *p_viewport) {
		index_log().push_back(name + (p_enter ? " enters " : " exits ") + String(p_viewport->get_name()).utf8().get_data());
		if (on_call) {
			on_call(p_enter);
		}
	}
	explicit Notifier2DDouble(const std::string &p_name) :
			name(p_name) {}
};

class World2DIndexTest : public SceneFixture {
protected:
	Ref<World2D> world;
	std::vector<Object *> made;

	void SetUp() override {
		SceneFixture::SetUp();
		index_log().clear();
		world.instance();
	}
	void TearDown() override {
		world.unref();
		for (Object *o : made) {
			memdelete(o);
		}
		SceneFixture::TearDown();
	}
	Viewport *viewport(const String &p_name, const Rect2 &p_rect) {
		Viewport *vp = memnew(Viewport);
		vp->set_name(p_name);
		made.push_back(vp);
		world->_register_viewport(vp, Rect2());
		world->_update_viewport(vp, p_rect);
		return vp;
	}
	Notifier2DDouble *notifier(const std::string &p_name, const Rect2 &p_rect) {
		Notifier2DDouble *n = memnew(Notifier2DDouble(p_name));
		made.push_back(n);
		world->_register_notifier(n, p_rect);
		return n;
	}
	static std::vector<std::string> take() {
		std::vector<std::string> out = index_log();
		index_log().clear();
		return out;
	}
	static std::vector<std::string> sorted(std::vector<std::string> p_log) {
		std::sort(p_log.begin(), p_log.end());
		return p_log;
	}
};

using Log = std::vector<std::string>;

TEST_F(World2DIndexTest, CellRangesTruncateTowardZeroAndIncludeTheFarEdge) {
	// One viewport per probed cell, each showing a point inside it.
	struct Probe {
		const char *cell;
		Point2 point;
	};
	const Probe probes[] = { { "0,0", Point2(50, 50) }, { "-1,0", Point2(-150, 50) }, { "1,0", Point2(150, 50) }, { "0,1", Point2(50, 150) }, { "1,1", Point2(150, 150) } };
	struct Case {
		Rect2 rect;
		Log cells; // sorted
	};
	const Case cases[] = {
		{ Rect2(-50, -50, 100, 100), { "0,0" } }, // cell 0 spans -100 to 100
		{ Rect2(-150, 0, 10, 10), { "-1,0" } },
		{ Rect2(-100, 0, 10, 10), { "-1,0", "0,0" } },
		{ Rect2(0, 0, 100, 100), { "0,0", "0,1", "1,0", "1,1" } },
		{ Rect2(-99.9f, 99.9f, 0, 0), { "0,0" } }, // a rectangle without size still covers its cell
	};
	for (const Case &c : cases) {
		world.instance();
		for (const Probe &p : probes) {
			viewport(p.cell, Rect2(p.point, Size2()));
		}
		notifier("n", c.rect);
		world->_update();
		Log cells;
		for (const std::string &e : take()) {
			cells.push_back(e.substr(std::string("n enters ").size()));
		}
		EXPECT_EQ(sorted(cells), c.cells) << c.rect.position.x << " " << c.rect.position.y << " " << c.rect.size.x;
	}
}

TEST_F(World2DIndexTest, ANewViewportSeesCellZeroUntilItPublishesItsArea) {
	Viewport *vp = memnew(Viewport);
	vp->set_name("vp");
	made.push_back(vp);
	world->_register_viewport(vp, Rect2());
	notifier("near", Rect2(10, 10, 5, 5));
	notifier("far", Rect2(310, 10, 5, 5));
	world->_update();
	EXPECT_EQ(take(), Log{ "near enters vp" });
	// Walking more than ten thousand cells gives way to scanning the cells
	// that exist, with the same answer.
	for (float height : { 9999.0f, 10050.0f }) { // 100 x 100 cells, then 100 x 101
		world->_update_viewport(vp, Rect2(0, 0, 9999, height));
		world->_update();
		EXPECT_EQ(take(), height < 10000 ? Log{ "far enters vp" } : Log{}) << height;
	}
	world->_update_viewport(vp, Rect2(350, 0, 0, 0));
	world->_update();
	EXPECT_EQ(take(), Log{ "near exits vp" });
}

TEST_F(World2DIndexTest, AViewIsWalkedWhileTheProductOfItsRangeSpansStaysWithinTenThousand) {
	// A walk meets cell -1 before cell 1; a scan goes by cell key, where
	// negative coordinates come after positive ones. A view too thin and long
	// to walk is scanned for its cells, but meets them as a walk would.
	const Log walked{ "left enters vp", "right enters vp" }, scanned{ "right enters vp", "left enters vp" };
	struct Case {
		Rect2 view;
		const Log &order;
	};
	const Case cases[] = {
		{ Rect2(-5050, -5050, 10100, 10100), walked }, // 101 x 101 cells: spans 100 x 100
		{ Rect2(-5050, -5050, 10100, 10200), scanned }, // 101 x 102 cells: spans 100 x 101
		{ Rect2(-1000050, 0, 2000100, 50), walked }, // one cell tall: spans 20000 x 0
		{ Rect2(-100000050, 0, 200000100, 50), walked }, // one cell tall, two million wide: too long to walk
		{ Rect2(-2147483648.0f, 0, 4294967296.0f, 50), walked }, // a whole row of cells: walked, each pass would stall
	};
	for (const Case &c : cases) {
		world.instance();
		viewport("vp", c.view);
		notifier("right", Rect2(150, 10, 5, 5));
		notifier("left", Rect2(-150, 10, 5, 5));
		world->_update();
		EXPECT_EQ(take(), c.order) << c.view.size.x << " x " << c.view.size.y;
	}
}

TEST_F(World2DIndexTest, OnlyRealChangesCostAPassAndExitsComeAfterEntries) {
	Viewport *vp = viewport("vp", Rect2(0, 0, 99, 99));
	Notifier2DDouble *going = notifier("going", Rect2(10, 10, 5, 5));
	world->_update();
	take();
	EXPECT_FALSE(world->_is_changed());
	// The same rectangle again: nothing to do.
	world->_update_notifier(going, Rect2(10, 10, 5, 5));
	world->_update_viewport(vp, Rect2(0, 0, 99, 99));
	EXPECT_FALSE(world->_is_changed());
	// Within the same cells: a pass, no call.
	world->_update_notifier(going, Rect2(20, 20, 5, 5));
	EXPECT_TRUE(world->_is_changed());
	world->_update();
	EXPECT_EQ(take(), Log{});
	EXPECT_FALSE(world->_is_changed());
	// One leaving and one coming in the same pass.
	world->_update_notifier(going, Rect2(510, 10, 5, 5));
	notifier("coming", Rect2(30, 30, 5, 5));
	world->_update();
	EXPECT_EQ(take(), (Log{ "coming enters vp", "going exits vp" }));
	// A pass with no viewport only lowers the mark.
	world.instance();
	notifier("alone", Rect2());
	EXPECT_TRUE(world->_is_changed());
	world->_update();
	EXPECT_FALSE(world->_is_changed());
	EXPECT_EQ(take(), Log{});
}

TEST_F(World2DIndexTest, LeavingTellsEveryViewportThatSawAndOnlyANotifierMarksAChange) {
	Viewport *a = viewport("a", Rect2(0, 0, 99, 99));
	Viewport *b = viewport("b", Rect2(0, 0, 99, 99));
	Viewport *first = a < b ? a : b, *second = a < b ? b : a;
	const std::string f = String(first->get_name()).utf8().get_data(), s = String(second->get_name()).utf8().get_data();
	Notifier2DDouble *shared = notifier("shared", Rect2(10, 10, 5, 5));
	notifier("other", Rect2(20, 20, 5, 5));
	world->_update();
	take();
	// Forgotten by both before it is told, once per viewport in the index's
	// order: the second viewport, removed in the first exit, no longer lists it.
	bool removed = false;
	shared->on_call = [&](bool) {
		if (!removed) {
			removed = true;
			world->_remove_viewport(second);
		}
	};
	world->_remove_notifier(shared);
	EXPECT_EQ(take(), (Log{ "shared exits " + f, "other exits " + s, "shared exits " + s }));
	EXPECT_TRUE(world->_is_changed());
	world->_update();
	EXPECT_EQ(take(), Log{});
	// A viewport leaving tells its notifiers and marks nothing.
	world->_remove_viewport(first);
	EXPECT_EQ(take(), Log{ "other exits " + f });
	EXPECT_FALSE(world->_is_changed());
}

TEST_F(World2DIndexTest, MisuseIsReportedAndChangesNothing) {
	Viewport *vp = viewport("vp", Rect2(0, 0, 99, 99));
	Notifier2DDouble *n = notifier("n", Rect2(10, 10, 5, 5));
	Notifier2DDouble stranger("stranger");
	Viewport *unknown = memnew(Viewport);
	made.push_back(unknown);
	struct Case {
		std::function<void()> call;
		const char *message;
		const char *function; // the indexer's operation
	};
	const Case cases[] = {
		{ [&] { world->_register_notifier(n, Rect2(500, 500, 5, 5)); }, "Condition \"notifiers.has(p_notifier)\" is true.", "_notifier_add" },
		{ [&] { world->_update_notifier(&stranger, Rect2()); }, "Condition \"!E\" is true.", "_notifier_update" },
		{ [&] { world->_remove_notifier(&stranger); }, "Condition \"!E\" is true.", "_notifier_remove" },
		{ [&] { world->_register_viewport(vp, Rect2(500, 500, 5, 5)); }, "Condition \"viewports.has(p_viewport)\" is true.", "_add_viewport" },
		{ [&] { world->_update_viewport(unknown, Rect2()); }, "Condition \"!E\" is true.", "_update_viewport" },
		{ [&] { world->_remove_viewport(unknown); }, "Condition \"!viewports.has(p_viewport)\" is true.", "_remove_viewport" },
	};
	for (const Case &c : cases) {
		errors.clear();
		c.call();
		EXPECT_EQ(errors.last(), c.message);
		EXPECT_EQ(errors.errors.back().function, c.function) << c.message;
		EXPECT_EQ(errors.count(), 1u) << c.message;
	}
	world->_update();
	EXPECT_EQ(take(), Log{ "n enters vp" });
}

TEST_F(World2DIndexTest, ANotifierTakenOutBeforeItsEntryIsToldHearsNothing) {
	Viewport *vp = viewport("vp", Rect2(0, 0, 99, 99));
	Notifier2DDouble *p = notifier("p", Rect2(10, 10, 5, 5));
	Notifier2DDouble *q = notifier("q", Rect2(20, 20, 5, 5));
	p->on_call = [&](bool) { world->_remove_notifier(q); };
	q->on_call = [&](bool) { world->_remove_notifier(p); };
	world->_update();
	const Log log = take();
	ASSERT_EQ(log.size(), 1u);
	EXPECT_TRUE(log[0] == "p enters vp" || log[0] == "q enters vp") << log[0];
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	(void)vp;
}

} // namespace QV_TEST_UNIT
