#ifndef QV_TEST_GRAPH_FIXTURE_H
#define QV_TEST_GRAPH_FIXTURE_H

// GraphFixture: the GUI fixture with what the graph and colour picker
// tests share: a log of signals in order ("signal" or "signal a b ...",
// a node argument written as its name), rows of known minimum size, a
// graph canvas of known size in the root, and the key state the input
// handlers read.

#include "core/object/class_db.h"
#include "core/os/keyboard.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "tests/scene/gui/action_input.h"
#include "tests/scene/gui/gui_fixture.h"

#include <string>
#include <vector>

class GraphSignalLog : public Object {
	QVCLASS(GraphSignalLog, Object);

	static std::string text_of(const Variant &p_value) {
		if (p_value.get_type() == Variant::OBJECT) {
			const Node *n = Object::cast_to<Node>(p_value);
			return n ? String(n->get_name()).utf8().get_data() : "null";
		}
		return String(p_value).utf8().get_data();
	}
	void record(const String &p_name, std::initializer_list<const Variant *> p_args) {
		std::string entry = p_name.utf8().get_data();
		for (const Variant *v : p_args) {
			entry += " " + text_of(*v);
		}
		entries.push_back(entry);
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("_on0", &GraphSignalLog::_on0);
		ClassDB::bind_method("_on1", &GraphSignalLog::_on1);
		ClassDB::bind_method("_on2", &GraphSignalLog::_on2);
		ClassDB::bind_method("_on3", &GraphSignalLog::_on3);
		ClassDB::bind_method("_on4", &GraphSignalLog::_on4);
	}

public:
	std::vector<std::string> entries;

	void _on0(const String &p_name) { record(p_name, {}); }
	void _on1(const Variant &p_a, const String &p_name) { record(p_name, { &p_a }); }
	void _on2(const Variant &p_a, const Variant &p_b, const String &p_name) { record(p_name, { &p_a, &p_b }); }
	void _on3(const Variant &p_a, const Variant &p_b, const Variant &p_c, const String &p_name) { record(p_name, { &p_a, &p_b, &p_c }); }
	void _on4(const Variant &p_a, const Variant &p_b, const Variant &p_c, const Variant &p_d, const String &p_name) { record(p_name, { &p_a, &p_b, &p_c, &p_d }); }

	// Records every signal of p_object that its class declares.
	void watch_all(Object *p_object) {
		List<MethodInfo> signals;
		ClassDB::get_signal_list(p_object->get_class_name(), &signals, true);
		for (const List<MethodInfo>::Element *e = signals.front(); e; e = e->next()) {
			watch(p_object, e->get().name, e->get().arguments.size());
		}
	}
	// Records p_signal of p_object, which carries p_args arguments, under
	// p_label when given.
	void watch(Object *p_object, const String &p_signal, int p_args, const String &p_label = String()) {
		static const char *const methods[] = { "_on0", "_on1", "_on2", "_on3", "_on4" };
		p_object->connect(p_signal, this, methods[p_args], varray(p_label.empty() ? p_signal : p_label));
	}
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(entries);
		return out;
	}
};

using Entries = std::vector<std::string>;

class GraphFixture : public GuiFixture {
protected:
	ActionInput actions;
	GraphSignalLog *log = nullptr;

	void SetUp() override {
		GuiFixture::SetUp();
		register_classes<GraphSignalLog>();
		log = memnew(GraphSignalLog);
	}
	void TearDown() override {
		for (int k : { KEY_CONTROL, KEY_SHIFT, KEY_SPACE }) {
			hold(k, false);
		}
		GuiFixture::TearDown();
		memdelete(log);
	}
	// Holds or lets go of a key in the global key state.
	void hold(int p_scancode, bool p_down) {
		actions.input->parse_input_event(ActionInput::key(p_scancode, p_down));
	}
	static Control *connections_layer(GraphEdit *p_graph) { return Object::cast_to<Control>(p_graph->get_node(NodePath("CLAYER"))); }
	static GraphEditFilter *top_layer(GraphEdit *p_graph) {
		for (int i = 0; i < p_graph->get_child_count(); i++) {
			if (GraphEditFilter *f = Object::cast_to<GraphEditFilter>(p_graph->get_child(i))) {
				return f;
			}
		}
		return nullptr;
	}
	// The names of p_graph's children in order ("CLAYER", "top" for the top layer).
	static std::vector<std::string> child_order(GraphEdit *p_graph) {
		std::vector<std::string> out;
		for (int i = 0; i < p_graph->get_child_count(); i++) {
			Node *c = p_graph->get_child(i);
			out.push_back(Object::cast_to<GraphEditFilter>(c) ? "top" : String(c->get_name()).utf8().get_data());
		}
		return out;
	}
	// A row of a graph node: a plain control of that minimum size.
	static Control *row(Node *p_parent, const Size2 &p_min = Size2(40, 20)) {
		Control *c = memnew(Control);
		c->set_custom_minimum_size(p_min);
		p_parent->add_child(c);
		return c;
	}
	// A graph canvas of 400 x 300 at the root's corner, drawn and ready.
	GraphEdit *graph(const Size2 &p_size = Size2(400, 300)) {
		GraphEdit *g = memnew(GraphEdit);
		g->set_size(p_size);
		root()->add_child(g);
		settle();
		return g;
	}
	// A node named p_name with p_rows rows of 40 x 20 (taking no clicks), at
	// p_offset, its first row's output and every row's input enabled with
	// type 0. With one row it is 72 x 50: its output at (69, 34), its input
	// at (3, 34).
	GraphNode *node(Node *p_parent, const String &p_name, const Vector2 &p_offset, int p_rows = 1) {
		GraphNode *n = memnew(GraphNode);
		n->set_name(p_name);
		for (int i = 0; i < p_rows; i++) {
			row(n)->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
			n->set_slot(i, true, 0, Color(1, 1, 1, 1), i == 0, 0, Color(1, 1, 1, 1));
		}
		n->set_offset(p_offset);
		p_parent->add_child(n);
		return n;
	}
	// Flushes the deferred calls and the redraws they bring, twice: a
	// redraw of the top layer queues the placement of the nodes.
	void settle() {
		for (int i = 0; i < 3; i++) {
			flush();
		}
	}
	// A mouse button through the tree, with the event's own modifier flags.
	void mouse(const Vector2 &p_pos, int p_button, bool p_pressed, bool p_control = false, bool p_shift = false) {
		Ref<InputEventMouseButton> mb = new_event<InputEventMouseButton>();
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		mb->set_button_index(p_button);
		mb->set_pressed(p_pressed);
		mb->set_control(p_control);
		mb->set_shift(p_shift);
		mb->set_factor(1);
		if (p_pressed && p_button <= BUTTON_MIDDLE) {
			mb->set_button_mask(1 << (p_button - 1));
		}
		tree->input_event(mb);
	}
	// A left-button drag step from p_from to p_to.
	void drag(const Vector2 &p_from, const Vector2 &p_to, int p_mask = BUTTON_MASK_LEFT) {
		motion(p_to, p_to - p_from, p_mask);
	}
	void key(int p_scancode, bool p_command, bool p_echo = false) {
		Ref<InputEventKey> k = ActionInput::key(p_scancode, true, false, p_echo);
		k->set_control(p_command);
		tree->input_event(k);
	}
};

#endif // QV_TEST_GRAPH_FIXTURE_H
