// Item lists and tab containers driven by real events (xdotool) on the X11
// platform: clicks select items, shift and control clicks extend and
// reduce a multi-selection, a double click activates, the arrow keys move
// the current item, and clicks on the tab row switch a container's page
// and a tab row's tab, against the exact signals in order.

// Xlib names a type Font, as the engine names its font resource; the X
// headers take it under another name in this file, which sees both.
#define Font XFont
#include "tests/platform/x11/x11_scene_suite.h"
#undef Font

#include "core/os/engine.h"
#include "scene/gui/button.h"
#include "scene/gui/item_list.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/tabs.h"
#include "tests/scene/gui/action_input.h"

namespace QV_TEST_UNIT {

namespace {

using Log = std::vector<std::string>;

// Records the signals it is connected to, in order, as "signal args".
class X11ViewsTape : public Object {
	QVCLASS(X11ViewsTape, Object);

	static std::string text(const Variant &p_value) { return String(p_value).utf8().get_data(); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_on0", &X11ViewsTape::_on0);
		ClassDB::bind_method("_on1", &X11ViewsTape::_on1);
		ClassDB::bind_method("_on2", &X11ViewsTape::_on2);
	}

public:
	Log entries;
	void _on0(const String &p_name) { entries.push_back(text(p_name)); }
	void _on1(const Variant &p_a, const String &p_name) { entries.push_back(text(p_name) + " " + text(p_a)); }
	void _on2(const Variant &p_a, const Variant &p_b, const String &p_name) { entries.push_back(text(p_name) + " " + text(p_a) + " " + text(p_b)); }
	void watch(Object *p_object, const char *p_signal, int p_args) {
		static const char *const methods[] = { "_on0", "_on1", "_on2" };
		p_object->connect(p_signal, this, methods[p_args], varray(p_signal));
	}
};

class X11ItemViews : public X11SceneSuite {
protected:
	Engine *engine = nullptr; // made when the process has none: the modal stack counts its frames
	std::unique_ptr<ActionInput> actions;
	X11ViewsTape *tape = nullptr;
	Button *sentinel = nullptr; // clicked after each sequence: its press ends the wait
	std::string window;

	void SetUp() override {
		X11SceneSuite::SetUp();
		if (!ClassDB::class_exists("X11ViewsTape")) {
			ClassDB::register_class<X11ViewsTape>();
		}
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		actions.reset(new ActionInput);
		tape = memnew(X11ViewsTape);
		sentinel = memnew(Button);
		sentinel->set_position(Vector2(250, 200));
		sentinel->set_size(Vector2(60, 30));
		sentinel->set_focus_mode(Control::FOCUS_NONE); // the keys stay with the control under test
		tree->get_root()->add_child(sentinel);
		tape->watch(sentinel, "button_up", 0);
		window = std::to_string(X11TestAccess::window());
	}
	void TearDown() override {
		actions.reset();
		X11SceneSuite::TearDown();
		memdelete(tape);
		if (engine) {
			memdelete(engine);
		}
	}
	// A step whose command starts with "@" goes through the XTEST extension
	// (no --window): real events, carrying the modifiers held.
	void xdo(const std::vector<std::string> &p_args) {
		std::vector<std::string> args = p_args;
		if (args[0][0] == '@') {
			args[0].erase(0, 1);
		} else {
			args.insert(args.begin() + 1, { "--window", window });
		}
		run_tool(QV_XDOTOOL, args);
	}
	static std::vector<std::string> move_to(const Vector2 &p_at) { return { "mousemove", std::to_string(int(p_at.x)), std::to_string(int(p_at.y)) }; }
	// Runs the steps, clicks the sentinel and waits for its release: every
	// event sent before has been handled then. What the others said.
	Log run(const std::vector<std::vector<std::string>> &p_steps) {
		tape->entries.clear();
		for (const std::vector<std::string> &s : p_steps) {
			xdo(s);
		}
		xdo(move_to(Vector2(280, 215)));
		xdo({ "click", "1" });
		EXPECT_TRUE(pump_until([&]() {
			MessageQueue::get_singleton()->flush();
			return !tape->entries.empty() && tape->entries.back() == "button_up";
		}));
		Log out(tape->entries.begin(), tape->entries.end() - (tape->entries.empty() ? 0 : 1));
		return out;
	}
	// The middle of item p_index of a one-column list, in the window.
	static Vector2 item_at(const ItemList *p_list, int p_index) {
		const Rect2 r = p_list->get_item_record(p_index).layout_rect;
		return p_list->get_global_position() + p_list->get_stylebox("bg")->get_offset() + r.position + Vector2(20, r.size.y * 0.5f);
	}
};

} // namespace

TEST_F(X11ItemViews, RealClicksAndKeysSelectItems) {
	ItemList *l = memnew(ItemList);
	l->set_position(Vector2(10, 10));
	l->set_size(Vector2(140, 220));
	tree->get_root()->add_child(l);
	for (const char *t : { "one", "two", "three", "four", "five" }) {
		l->add_item(t);
	}
	tape->watch(l, "item_selected", 1);
	tape->watch(l, "item_activated", 1);
	tape->watch(l, "multi_selected", 2);
	MessageQueue::get_singleton()->flush(); // draws: the items learn their places
	focus_game_window();

	EXPECT_EQ(run({ move_to(item_at(l, 1)), { "click", "1" } }), (Log{ "item_selected 1" }));
	EXPECT_EQ(run({ move_to(item_at(l, 3)), { "click", "--repeat", "2", "--delay", "40", "1" } }), (Log{ "item_selected 3", "item_activated 3" }));
	EXPECT_TRUE(l->has_focus());
	EXPECT_EQ(run({ { "key", "Up" }, { "key", "Up" } }), (Log{ "item_selected 2", "item_selected 1" }));

	l->set_select_mode(ItemList::SELECT_MULTI);
	l->unselect_all();
	struct Case {
		const char *what;
		std::vector<std::vector<std::string>> steps;
		Log signals;
	};
	const Case cases[] = {
		{ "a click", { move_to(item_at(l, 0)), { "click", "1" } }, { "multi_selected 0 True" } },
		{ "shift extends from the current item", { move_to(item_at(l, 3)), { "@keydown", "shift" }, { "@click", "1" }, { "@keyup", "shift" } }, { "multi_selected 1 True", "multi_selected 2 True", "multi_selected 3 True" } },
		{ "control takes one out", { move_to(item_at(l, 2)), { "@keydown", "ctrl" }, { "@click", "1" }, { "@keyup", "ctrl" } }, { "multi_selected 2 False" } },
		{ "control adds one", { move_to(item_at(l, 4)), { "@keydown", "ctrl" }, { "@click", "1" }, { "@keyup", "ctrl" } }, { "multi_selected 4 True" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(run(c.steps), c.signals);
	}
	std::vector<int> selected;
	for (int i = 0; i < l->get_item_count(); i++) {
		if (l->is_selected(i)) {
			selected.push_back(i);
		}
	}
	EXPECT_EQ(selected, (std::vector<int>{ 0, 1, 3, 4 }));
	EXPECT_EQ(l->get_current(), 0);
}

TEST_F(X11ItemViews, RealClicksSwitchTabs) {
	TabContainer *c = memnew(TabContainer);
	c->set_position(Vector2(10, 10));
	c->set_size(Vector2(220, 120));
	c->set_tab_align(TabContainer::ALIGN_LEFT);
	tree->get_root()->add_child(c);
	for (const char *name : { "First", "Second", "Third" }) {
		Control *page = memnew(Control);
		page->set_name(name);
		c->add_child(page);
	}
	c->set_tab_disabled(2, true);
	tape->watch(c, "tab_changed", 1);
	tape->watch(c, "tab_selected", 1);
	Tabs *row = memnew(Tabs);
	row->set_position(Vector2(10, 150));
	row->set_size(Vector2(220, 30));
	row->set_tab_align(Tabs::ALIGN_LEFT);
	tree->get_root()->add_child(row);
	row->add_tab("Alpha");
	row->add_tab("Beta");
	tape->watch(row, "tab_clicked", 1);
	tape->watch(row, "tab_changed", 1);
	MessageQueue::get_singleton()->flush();
	focus_game_window();

	// The middle of tab p_index of the container's row, in the window.
	auto container_tab = [c](int p_index) {
		float x = c->get_tab_row_offset();
		for (int i = 0; i < p_index; i++) {
			x += c->_get_tab_width(i);
		}
		return c->get_global_position() + Vector2(x + c->_get_tab_width(p_index) * 0.5f, c->_get_top_margin() * 0.5f);
	};
	EXPECT_EQ(run({ move_to(container_tab(1)), { "click", "1" } }), (Log{ "tab_selected 1", "tab_changed 1" }));
	EXPECT_TRUE(c->get_tab_control(1)->is_visible());
	EXPECT_FALSE(c->get_tab_control(0)->is_visible());
	EXPECT_EQ(run({ move_to(container_tab(2)), { "click", "1" } }), Log{}); // disabled
	EXPECT_EQ(run({ move_to(container_tab(1)), { "click", "1" } }), (Log{ "tab_selected 1" }));

	const Rect2 beta = row->get_tab_rect(1);
	EXPECT_EQ(run({ move_to(row->get_global_position() + beta.position + beta.size * 0.5f), { "click", "1" } }), (Log{ "tab_changed 1", "tab_clicked 1" }));
	EXPECT_EQ(row->get_current_tab(), 1);
}

} // namespace QV_TEST_UNIT
