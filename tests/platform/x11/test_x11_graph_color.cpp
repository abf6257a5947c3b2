// The graph canvas and the colour picker under real X input: a connection
// dragged by xdotool from an output port to an input port, a click on the
// picker's saturation/value area, and a screen pick over bands of known
// colours drawn into the window, read back through the root viewport's
// picture (whose rows run from the bottom up) and compared byte for byte.

#include "tests/platform/x11/x11_scene_suite.h"

#include "core/os/engine.h"
#include "scene/gui/color_picker.h"
#include "scene/gui/color_rect.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "tests/scene/gui/action_input.h"

#include <cmath>
#include <memory>

namespace QV_TEST_UNIT {

namespace {

using Log = std::vector<std::string>;

// Logs "signal" and "signal a b ..." of what it watches.
class RealGraphLog : public Object {
	QVCLASS(RealGraphLog, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("rec1", &RealGraphLog::rec1);
		ClassDB::bind_method("rec3", &RealGraphLog::rec3);
		ClassDB::bind_method("rec4", &RealGraphLog::rec4);
	}

public:
	Log entries;
	void add(const String &p_name, std::initializer_list<Variant> p_args) {
		String e = p_name;
		for (const Variant &v : p_args) {
			e += " " + String(v);
		}
		entries.push_back(e.utf8().get_data());
	}
	void rec1(const Variant &p_a, const String &p_name) { add(p_name, { p_a }); }
	void rec3(const Variant &p_a, const Variant &p_b, const Variant &p_c, const String &p_name) { add(p_name, { p_a, p_b, p_c }); }
	void rec4(const Variant &p_a, const Variant &p_b, const Variant &p_c, const Variant &p_d, const String &p_name) { add(p_name, { p_a, p_b, p_c, p_d }); }
};

class X11GraphColor : public X11SceneSuite {
protected:
	Engine *engine = nullptr; // made when the process has none: the modal stack counts its frames
	RealGraphLog *log = nullptr;
	std::unique_ptr<ActionInput> actions;
	std::string window;

	void SetUp() override {
		X11SceneSuite::SetUp();
		if (!ClassDB::class_exists("RealGraphLog")) {
			ClassDB::register_class<RealGraphLog>();
		}
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		log = memnew(RealGraphLog);
		actions.reset(new ActionInput);
		window = std::to_string(X11TestAccess::window());
	}
	void TearDown() override {
		actions.reset();
		X11SceneSuite::TearDown();
		memdelete(log);
		if (engine) {
			memdelete(engine);
		}
	}
	// A frame of the tree, drawn into the window.
	void frame() {
		tree->iteration(0.016f);
		tree->idle(0.016f);
		RedoruRezize::get_singleton()->draw(true);
		Engine::get_singleton()->_add_frame_drawn();
	}
	void frames(int p_count = 3) {
		for (int i = 0; i < p_count; i++) {
			frame();
		}
	}
	void xdo(const std::vector<std::string> &p_args) {
		std::vector<std::string> args = { p_args[0], "--window", window };
		args.insert(args.end(), p_args.begin() + 1, p_args.end());
		run_tool(QV_XDOTOOL, args);
	}
	void pointer_to(int p_x, int p_y) { xdo({ "mousemove", std::to_string(p_x), std::to_string(p_y) }); }
	// Handles the X events until p_done, drawing between.
	bool pump_frames_until(const std::function<bool()> &p_done) {
		return pump_until([&]() {
			frame();
			return p_done();
		});
	}
	GraphNode *graph_node(GraphEdit *p_graph, const String &p_name, const Vector2 &p_offset) {
		GraphNode *n = memnew(GraphNode);
		n->set_name(p_name);
		Control *row = memnew(Control);
		row->set_custom_minimum_size(Size2(40, 20));
		row->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
		n->add_child(row);
		n->set_slot(0, true, 0, Color(1, 1, 1, 1), true, 0, Color(1, 1, 1, 1));
		n->set_offset(p_offset);
		p_graph->add_child(n);
		return n;
	}
};

std::string bytes_of(const Color &p_color) {
	char text[32];
	snprintf(text, sizeof(text), "%d %d %d", int(std::lround(p_color.r * 255)), int(std::lround(p_color.g * 255)), int(std::lround(p_color.b * 255)));
	return text;
}

} // namespace

TEST_F(X11GraphColor, ARealDragFromAnOutputToAnInputAsksForTheConnection) {
	GraphEdit *graph = memnew(GraphEdit);
	graph->set_size(Size2(320, 240));
	tree->get_root()->add_child(graph);
	// 72 x 50 each: A's output at (40 + 69, 60 + 34), B's input at (200 + 3, 60 + 34).
	graph_node(graph, "A", Vector2(40, 60));
	graph_node(graph, "B", Vector2(200, 60));
	graph->connect("connection_request", log, "rec4", varray("connection_request"));
	graph->connect("connection_request", graph, "connect_node");
	graph->connect("connection_to_empty", log, "rec3", varray("connection_to_empty"));
	frames();
	focus_game_window();

	pointer_to(109, 94);
	xdo({ "mousedown", "1" });
	pointer_to(160, 120);
	pointer_to(204, 95);
	xdo({ "mouseup", "1" });
	EXPECT_TRUE(pump_frames_until([&]() { return !log->entries.empty(); }));
	EXPECT_EQ(log->entries, (Log{ "connection_request A 0 B 0" }));
	EXPECT_TRUE(graph->is_node_connected("A", 0, "B", 0));
}

TEST_F(X11GraphColor, ARealClickOnThePickersAreaChoosesSaturationAndValue) {
	ColorPicker *picker = memnew(ColorPicker);
	tree->get_root()->add_child(picker);
	picker->set_pick_color(Color(1, 0, 0, 1));
	picker->connect("color_changed", log, "rec1", varray("color_changed"));
	frames();
	Control *area = Object::cast_to<Control>(picker->get_child(0)->get_child(0));
	ASSERT_EQ(area->get_size(), Size2(256, 256));
	focus_game_window();
	const Vector2 at = area->get_global_position() + Vector2(64, 64);
	pointer_to(int(at.x), int(at.y));
	xdo({ "click", "1" });
	EXPECT_TRUE(pump_frames_until([&]() { return !log->entries.empty(); }));
	// Saturation 0.25, value 0.75 of pure red; reported once, on the press.
	EXPECT_EQ(log->entries, (Log{ "color_changed 0.75,0.5625,0.5625,1" }));
	EXPECT_EQ(picker->get_pick_color(), Color(0.75f, 0.5625f, 0.5625f, 1));
}

TEST_F(X11GraphColor, AScreenPickReadsTheBytesUnderThePointerTopRowFirst) {
	// Three bands across the 320 x 240 window.
	const Color top = Color::hex(0x123456ff);
	const Color middle = Color::hex(0xc0ffeeff);
	const Color bottom = Color::hex(0xfe0102ff);
	const struct {
		Rect2 rect;
		Color color;
	} bands[] = { { Rect2(0, 0, 320, 40), top }, { Rect2(0, 40, 320, 160), middle }, { Rect2(0, 200, 320, 40), bottom } };
	for (const auto &b : bands) {
		ColorRect *r = memnew(ColorRect);
		r->set_frame_color(b.color);
		r->set_position(b.rect.position);
		r->set_size(b.rect.size);
		tree->get_root()->add_child(r);
	}
	ColorPicker *picker = memnew(ColorPicker);
	tree->get_root()->add_child(picker);
	picker->hide(); // it would cover the bands; the pick needs only its tree
	picker->connect("color_changed", log, "rec1", varray("color_changed"));
	frames();
	focus_game_window();

	struct Case {
		const char *what;
		int x;
		int y;
		Color color;
	};
	const Case cases[] = {
		{ "the window's top row", 5, 0, top },
		{ "the middle", 160, 120, middle },
		{ "the bottom row", 300, 239, bottom },
		{ "just above the bottom band", 10, 199, middle },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		log->entries.clear();
		pointer_to(c.x, c.y - (c.y > 120 ? 10 : -10));
		picker->_screen_pick_pressed();
		frames();
		// Following the pointer reports nothing; the release reports once.
		pointer_to(c.x, c.y);
		EXPECT_TRUE(pump_frames_until([&]() { return bytes_of(picker->get_pick_color()) == bytes_of(c.color); }))
				<< bytes_of(picker->get_pick_color());
		EXPECT_TRUE(log->entries.empty());
		xdo({ "click", "1" });
		EXPECT_TRUE(pump_frames_until([&]() { return !log->entries.empty(); }));
		ASSERT_EQ(log->entries.size(), 1u);
		EXPECT_EQ(bytes_of(picker->get_pick_color()), bytes_of(c.color));
	}
}

} // namespace QV_TEST_UNIT
