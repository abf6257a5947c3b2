// A Tree driven by real input (xdotool) on the X11 platform: typed arrows
// walk the visible rows, fold and unfold them and a typed letter finds a
// row; real clicks select, Control and Shift clicks build a multiple
// selection and a plain click over it waits for the release; a double
// click activates. Each against the exact signals in order.

#include "core/object/class_db.h"
#include "core/os/engine.h"
#include "scene/gui/tree.h"
#include "scene/resources/style_box.h"
#include "tests/platform/x11/x11_scene_suite.h"
#include "tests/scene/gui/action_input.h"

#include <memory>

namespace QV_TEST_UNIT {

namespace {

using Log = std::vector<std::string>;

// Records the tree's signals with their arguments (an item as its text).
class X11TreeLog : public Object {
	QVCLASS(X11TreeLog, Object);

	static std::string text_of(const Variant &p_value) {
		if (TreeItem *item = Object::cast_to<TreeItem>(p_value.operator Object *())) {
			return item->get_text(0).utf8().get_data();
		}
		return String(p_value).utf8().get_data();
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "rec", &X11TreeLog::rec, MethodInfo("rec"));
	}

public:
	Log entries;
	Variant rec(const Variant **p_args, int p_argcount, VariantCallError &r_error) {
		std::string entry = text_of(*p_args[p_argcount - 1]);
		for (int i = 0; i < p_argcount - 1; i++) {
			entry += " " + text_of(*p_args[i]);
		}
		entries.push_back(entry);
		return Variant();
	}
};

class X11Tree : public X11SceneSuite {
protected:
	Engine *engine = nullptr; // made when the process has none
	std::unique_ptr<ActionInput> actions;
	X11TreeLog *log = nullptr;
	Tree *t = nullptr;
	std::string window;

	void SetUp() override {
		X11SceneSuite::SetUp();
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		if (!ClassDB::class_exists("X11TreeLog")) {
			ClassDB::register_class<X11TreeLog>();
		}
		actions.reset(new ActionInput);
		ActionInput::bind("ui_accept", KEY_ENTER, false);
		ActionInput::bind("ui_page_up", KEY_PAGEUP, false);
		ActionInput::bind("ui_page_down", KEY_PAGEDOWN, false);
		ActionInput::bind("ui_select", KEY_SPACE, false);
		log = memnew(X11TreeLog);
		t = memnew(Tree);
		t->set_position(Vector2(10, 10));
		t->set_size(Vector2(300, 220));
		tree->get_root()->add_child(t);
		TreeItem *r = item("R", nullptr);
		TreeItem *a = item("A", r);
		item("A1", a);
		item("A2", a);
		TreeItem *b = item("B", r);
		item("B1", b);
		b->set_collapsed(true);
		item("C", r);
		for (const char *s : { "item_selected", "cell_selected", "multi_selected", "item_collapsed", "item_activated", "nothing_selected" }) {
			t->connect(s, log, "rec", varray(String(s)));
		}
		MessageQueue::get_singleton()->flush(); // drawn once: the theme is read
		window = std::to_string(X11TestAccess::window());
		focus_game_window();
	}
	void TearDown() override {
		actions.reset();
		X11SceneSuite::TearDown();
		memdelete(log);
		if (engine) {
			memdelete(engine);
		}
	}
	TreeItem *item(const char *p_text, TreeItem *p_parent) {
		TreeItem *it = t->create_item(p_parent);
		it->set_text(0, p_text);
		return it;
	}
	TreeItem *find(const char *p_text) {
		for (TreeItem *it = t->get_root(); it; it = it->get_next_visible()) {
			if (it->get_text(0) == p_text) {
				return it;
			}
		}
		return nullptr;
	}
	// The middle of a visible row, in window coordinates.
	std::vector<std::string> at(const char *p_text) {
		const Rect2 r = t->_get_item_rect(find(p_text));
		const Vector2 p = t->get_global_position() + t->get_cache().bg->get_offset() + Vector2(120, r.position.y + r.size.y / 2);
		return { "mousemove", "--window", window, std::to_string(int(p.x)), std::to_string(int(p.y)) };
	}
	// Keys go to the window; clicks and held modifiers go through the
	// server (XTEST), so that a click carries the modifiers held.
	void xdo(std::vector<std::string> p_args) {
		if (p_args[0] == "key" || p_args[0] == "type") {
			p_args.insert(p_args.begin() + 1, { "--window", window });
		}
		run_tool(QV_XDOTOOL, p_args);
	}
	// Runs the steps and waits until p_expected.size() signals came.
	Log run(const std::vector<std::vector<std::string>> &p_steps, const Log &p_expected) {
		log->entries.clear();
		for (const std::vector<std::string> &s : p_steps) {
			xdo(s); // the game takes the events in the order they were sent
		}
		EXPECT_TRUE(pump_until([&]() {
			MessageQueue::get_singleton()->flush();
			return log->entries.size() >= p_expected.size();
		}));
		return log->entries;
	}
};

const Log SELECTED = { "cell_selected", "item_selected" };

Log operator+(Log p_a, const Log &p_b) {
	p_a.insert(p_a.end(), p_b.begin(), p_b.end());
	return p_a;
}

} // namespace

TEST_F(X11Tree, TypedKeysWalkFoldAndSearchTheRows) {
	t->grab_focus();
	const Log expected = SELECTED + SELECTED + SELECTED + SELECTED + Log{ "item_collapsed A" } + SELECTED + Log{ "item_collapsed B" } + SELECTED + SELECTED;
	const Log got = run({ { "key", "Down" }, { "key", "Down" }, { "key", "Down" }, { "key", "Left" }, { "key", "Left" }, { "key", "Down" }, { "key", "Right" }, { "key", "Down" }, { "key", "c" } }, expected);
	EXPECT_EQ(got, expected);
	ASSERT_TRUE(t->get_selected());
	EXPECT_EQ(t->get_selected()->get_text(0), "C") << "the typed letter found C";
}

TEST_F(X11Tree, RealClicksBuildAMultipleSelection) {
	t->set_select_mode(Tree::SELECT_MULTI);
	const Log first = { "cell_selected", "multi_selected A 0 True", "multi_selected C 0 True", "multi_selected A1 0 True", "multi_selected A2 0 True" };
	EXPECT_EQ(run({ at("A"), { "click", "1" }, at("C"), { "keydown", "ctrl" }, { "click", "1" }, { "keyup", "ctrl" }, at("A2"), { "keydown", "shift" }, { "click", "1" }, { "keyup", "shift" } }, first), first);
	// A plain click over the selection selects its row alone on release.
	const Log second = { "multi_selected A 0 False", "multi_selected A1 0 False", "multi_selected A2 0 False", "cell_selected", "multi_selected B 0 True", "multi_selected C 0 False" };
	EXPECT_EQ(run({ at("B"), { "click", "1" } }, second), second);
	EXPECT_EQ(t->get_selected(), find("B"));
}

TEST_F(X11Tree, ARealDoubleClickActivatesTheRow) {
	const Log expected = SELECTED + Log{ "item_activated" };
	EXPECT_EQ(run({ at("A1"), { "click", "--repeat", "2", "--delay", "60", "1" } }, expected), expected);
	// Below the last row a click selects nothing and says so.
	const Rect2 last = t->_get_item_rect(find("C"));
	const Vector2 below = t->get_global_position() + Vector2(120, last.position.y + last.size.y + 30);
	EXPECT_EQ(run({ { "mousemove", "--window", window, std::to_string(int(below.x)), std::to_string(int(below.y)) }, { "click", "1" } }, { "nothing_selected" }), Log{ "nothing_selected" });
}

} // namespace QV_TEST_UNIT
