// GraphEdit: pointer and key input. The top layer's handler drags
// connections from port to port; the control's own handler pans, selects,
// moves and box-selects nodes, scrolls, zooms by gesture and turns the
// shortcuts into requests. Neither edits the connection list.

#include "scene/gui/graph_edit.h"

#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/scroll_bar.h"

#include <cmath>

namespace {

// Names are held as StringName members, so an emit passes a ready name instead of building one
// from text at each event. The shortcut table points into this struct by member.
struct GraphEditInputItems {
	StringName connection_request = "connection_request";
	StringName disconnection_request = "disconnection_request";
	StringName connection_to_empty = "connection_to_empty";
	StringName connection_from_empty = "connection_from_empty";
	StringName popup_request = "popup_request";
	StringName node_selected = "node_selected";
	StringName node_unselected = "node_unselected";
	StringName begin_node_move = "_begin_node_move";
	StringName end_node_move = "_end_node_move";
	StringName duplicate_nodes_request = "duplicate_nodes_request";
	StringName copy_nodes_request = "copy_nodes_request";
	StringName paste_nodes_request = "paste_nodes_request";
	StringName delete_nodes_request = "delete_nodes_request";
};

// The static is built on the first call and not while the program loads, when the engine's name
// table may not be set up yet.
const GraphEditInputItems &graph_edit_input_items() {
	static const GraphEditInputItems names;
	return names;
}

// Reads the live keyboard state, not the modifiers carried by an event, and answers false when
// there is no Input singleton.
bool graph_edit_key_held(int p_scancode) {
	const Input *input = Input::get_singleton();
	return input && input->is_key_pressed(p_scancode);
}

// A node's rectangle as the pointer meets it: its position, its size zoomed.
Rect2 graph_edit_node_rect(const GraphNode *p_node, float p_zoom) {
	return Rect2(p_node->get_position(), p_node->get_size() * p_zoom);
}

// The shortcuts; each needs the command modifier but Delete.
struct GraphEditShortcut {
	int scancode;
	bool needs_command;
	// A pointer to member, so the table holds no StringName of its own; _gui_input resolves it
	// against the shared items with the .* operator.
	StringName GraphEditInputItems::*signal;
};

// _gui_input stops at the first entry that matches. A key listed twice would reach its second
// entry just when the first one's modifier test had failed.
const GraphEditShortcut GRAPH_EDIT_SHORTCUTS[] = {
	{ KEY_D, true, &GraphEditInputItems::duplicate_nodes_request },
	{ KEY_C, true, &GraphEditInputItems::copy_nodes_request },
	{ KEY_V, true, &GraphEditInputItems::paste_nodes_request },
	{ KEY_DELETE, false, &GraphEditInputItems::delete_nodes_request },
};

} // namespace

// ---- Hit tests ----------------------------------------------------------------------------

bool GraphEdit::_check_clickable_control(Control *p_control, const Vector2 &p_point) {
	// A hidden or top-level control ends the search of its whole branch: its children are not
	// looked at either.
	if (p_control->is_set_as_toplevel() || !p_control->is_visible()) {
		return false;
	}
	// p_point is in p_control's own coordinates. A control that ignores the mouse does not count
	// itself, but the loop below still searches its children.
	if (p_control->has_point(p_point) && p_control->get_mouse_filter() != MOUSE_FILTER_IGNORE) {
		return true;
	}
	// Children are tried even when the point misses the parent, so one that hangs over its
	// parent's edge is found. Each step down subtracts the child's position to keep the point
	// local.
	for (int i = 0; i < p_control->get_child_count(); i++) {
		Control *child = Object::cast_to<Control>(p_control->get_child(i));
		if (child && _check_clickable_control(child, p_point - child->get_position())) {
			return true;
		}
	}
	return false;
}

// Both points are in this control's coordinates. The zone is centred on the port and half-open:
// with grab distances 10 and 5, a port at (100, 50) takes x from 90 up to but not including 110,
// and y from 45 up to but not including 55.
bool GraphEdit::is_in_hot_zone(const Vector2 &p_place, const Vector2 &p_pointer) {
	const float h = port_grab_distance_horizontal;
	const float v = port_grab_distance_vertical;
	if (!Rect2(p_place.x - h, p_place.y - v, h * 2, v * 2).has_point(p_pointer)) {
		return false;
	}
	// A visible control that would take the click there keeps the port.
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->get_rect().has_point(p_pointer)) {
			continue;
		}
		const Vector2 q = p_pointer - c->get_position();
		// Just the contents of a child are tested, not the child itself. A GraphNode stops the
		// mouse over its own body, so testing c as well would make ports lying on that body
		// impossible to grab.
		for (int j = 0; j < c->get_child_count(); j++) {
			Control *d = Object::cast_to<Control>(c->get_child(j));
			if (d && _check_clickable_control(d, q - d->get_position())) {
				return false;
			}
		}
	}
	return true;
}

// True when the point lies in the hot zone of at least one port. Port positions come back local to
// the node with its scale already applied, so adding the node's position is all that is needed to
// compare them with the pointer.
bool GraphEdit::_filter_input(const Point2 &p_point) {
	for (int i = get_child_count() - 1; i >= 0; i--) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (!gn) {
			continue;
		}
		for (int j = 0; j < gn->get_connection_output_count(); j++) {
			if (is_in_hot_zone(gn->get_connection_output_position(j) + gn->get_position(), p_point)) {
				return true;
			}
		}
		for (int j = 0; j < gn->get_connection_input_count(); j++) {
			if (is_in_hot_zone(gn->get_connection_input_position(j) + gn->get_position(), p_point)) {
				return true;
			}
		}
	}
	return false;
}

// ---- Connection dragging (the top layer) --------------------------------------------------

// Pulls the first connection leaving p_node's output p_port off, when that
// port's type allows it; the drag then goes on from the far input.
bool GraphEdit::_pull_off_output(GraphNode *p_node, int p_port, const Vector2 &p_place) {
	for (const List<Connection>::Element *e = connections.front(); e; e = e->next()) {
		// A copy, because a handler of the signal below may erase this element from the list. For
		// the same reason the loop returns after emitting and does not step on from e.
		const Connection c = e->get();
		if (c.from != p_node->get_name() || c.from_port != p_port) {
			continue;
		}
		GraphNode *to = _node_named(c.to);
		// A connection whose far node cannot be found is passed over, and a later one on the same
		// port may be pulled instead.
		if (!to) {
			continue;
		}
		// The whole drag state is written before the signal, since handlers run inside the emit.
		// Pulling A's output 0 off B's input 1 leaves the drag anchored at B, port 1, with
		// conn_drag_from_output false, so the free end then looks for an output.
		conn_drag_node = c.to;
		conn_drag_port = c.to_port;
		conn_drag_from_output = false;
		conn_drag_type = to->get_connection_input_type(c.to_port);
		conn_drag_color = to->get_connection_input_color(c.to_port);
		conn_drag_has_target = false;
		conn_drag_end = p_place;
		// Keeps _top_layer_release from also reporting a drop on empty canvas when this drag ends
		// without a target.
		conn_drag_detached = true;
		emit_signal(graph_edit_input_items().disconnection_request, String(c.from), c.from_port, String(c.to), c.to_port, Variant());
		// The owner may have removed the far node meanwhile.
		conn_drag_active = _node_named(conn_drag_node) != nullptr;
		// True even if the anchor has vanished and the drag is inactive; otherwise
		// _top_layer_press would start a fresh drag from the port just pulled.
		return true;
	}
	return false;
}

// The mirror of _pull_off_output: the drag stays anchored at the source's output and the free end
// looks for another input. Whether the port may be pulled at all is decided by the caller.
bool GraphEdit::_pull_off_input(GraphNode *p_node, int p_port, const Vector2 &p_place) {
	for (const List<Connection>::Element *e = connections.front(); e; e = e->next()) {
		const Connection c = e->get();
		if (c.to != p_node->get_name() || c.to_port != p_port) {
			continue;
		}
		GraphNode *from = _node_named(c.from);
		if (!from) {
			continue;
		}
		conn_drag_node = c.from;
		conn_drag_port = c.from_port;
		conn_drag_from_output = true;
		conn_drag_type = from->get_connection_output_type(c.from_port);
		conn_drag_color = from->get_connection_output_color(c.from_port);
		conn_drag_has_target = false;
		conn_drag_end = p_place;
		conn_drag_detached = true;
		emit_signal(graph_edit_input_items().disconnection_request, String(c.from), c.from_port, String(c.to), c.to_port, Variant());
		conn_drag_active = _node_named(conn_drag_node) != nullptr;
		return true;
	}
	return false;
}

// Children are walked from last to first, so with overlapping nodes the one drawn on top gets the
// press. Within a node, outputs are tried before inputs, and the first port whose hot zone holds
// the point wins. Returns whether a port took the press.
bool GraphEdit::_top_layer_press(const Point2 &p_pos) {
	for (int i = get_child_count() - 1; i >= 0; i--) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (!gn) {
			continue;
		}
		for (int j = 0; j < gn->get_connection_output_count(); j++) {
			const Vector2 place = gn->get_connection_output_position(j) + gn->get_position();
			if (!is_in_hot_zone(place, p_pos)) {
				continue;
			}
			// When the type allows pulling but nothing is connected, _pull_off_output returns
			// false and a new drag starts from this port as usual.
			if (valid_left_disconnect_types.has(gn->get_connection_output_type(j)) && _pull_off_output(gn, j, place)) {
				return true;
			}
			conn_drag_active = true;
			conn_drag_node = gn->get_name();
			conn_drag_port = j;
			conn_drag_from_output = true;
			conn_drag_type = gn->get_connection_output_type(j);
			conn_drag_color = gn->get_connection_output_color(j);
			conn_drag_has_target = false;
			conn_drag_end = place;
			// Must be reset here: the flag survives the release of the previous drag, and left set
			// it would silence the empty-canvas signal for this one.
			conn_drag_detached = false;
			return true;
		}
		for (int j = 0; j < gn->get_connection_input_count(); j++) {
			const Vector2 place = gn->get_connection_input_position(j) + gn->get_position();
			if (!is_in_hot_zone(place, p_pos)) {
				continue;
			}
			// right_disconnects opens every input to pulling whatever its type; without it the
			// input's type must be in the set. Outputs have no such general switch.
			if ((right_disconnects || valid_right_disconnect_types.has(gn->get_connection_input_type(j))) && _pull_off_input(gn, j, place)) {
				return true;
			}
			conn_drag_active = true;
			conn_drag_node = gn->get_name();
			conn_drag_port = j;
			conn_drag_from_output = false;
			conn_drag_type = gn->get_connection_input_type(j);
			conn_drag_color = gn->get_connection_input_color(j);
			conn_drag_has_target = false;
			conn_drag_end = place;
			conn_drag_detached = false;
			return true;
		}
	}
	return false;
}

// Each motion starts again with no target and the free end at the pointer, so leaving a port's
// zone drops it as a target at once.
void GraphEdit::_top_layer_motion(const Point2 &p_pos) {
	conn_drag_end = p_pos;
	conn_drag_has_target = false;
	top_layer->update();
	for (int i = get_child_count() - 1; i >= 0; i--) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (!gn) {
			continue;
		}
		// The free end looks for the opposite side of the anchored one.
		const bool outputs = !conn_drag_from_output;
		const int count = outputs ? gn->get_connection_output_count() : gn->get_connection_input_count();
		for (int j = 0; j < count; j++) {
			const Vector2 place = (outputs ? gn->get_connection_output_position(j) : gn->get_connection_input_position(j)) + gn->get_position();
			const int type = outputs ? gn->get_connection_output_type(j) : gn->get_connection_input_type(j);
			// Equal types match without being registered. Otherwise the pair is asked for with the
			// free end's type first and the anchored type second, whichever side the drag began
			// on.
			if ((type == conn_drag_type || is_valid_connection_type(type, conn_drag_type)) && is_in_hot_zone(place, p_pos)) {
				conn_drag_has_target = true;
				// Overrides the pointer position set above, so the line's end jumps onto the port
				// while the pointer is within its zone.
				conn_drag_end = place;
				conn_drag_target_node = gn->get_name();
				conn_drag_target_port = j;
				return;
			}
		}
	}
}

void GraphEdit::_top_layer_release(const Point2 &p_pos) {
	const GraphEditInputItems &n = graph_edit_input_items();
	// Both flags are needed: the right button clears conn_drag_active but leaves
	// conn_drag_has_target, and a cancelled drag must not connect.
	if (conn_drag_active && conn_drag_has_target) {
		if (conn_drag_from_output) {
			emit_signal(n.connection_request, conn_drag_node, conn_drag_port, conn_drag_target_node, conn_drag_target_port, Variant());
		} else {
			// The signal carries the output end first and the input end second. A drag anchored at
			// B's input 1 and dropped on A's output 0 therefore swaps the pair and sends A, 0, B,
			// 1.
			emit_signal(n.connection_request, conn_drag_target_node, conn_drag_target_port, conn_drag_node, conn_drag_port, Variant());
		}
	} else if (!conn_drag_detached) {
		// A drag cancelled by the right button still tells the owner, on
		// the release, that its anchor came to empty canvas.
		emit_signal(conn_drag_from_output ? n.connection_to_empty : n.connection_from_empty, conn_drag_node, conn_drag_port, p_pos);
	}
	// Cleared after the signals, so a handler running inside them still sees the drag as active.
	conn_drag_active = false;
	top_layer->update();
	update();
	connections_layer->update();
}

// Converting the event to a more specific Ref gives null when it is of another class, which is how
// the kinds are told apart. Other buttons are ignored here; the right-button cancel is in
// _mouse_button.
void GraphEdit::_top_layer_input(const Ref<InputEvent> &p_event) {
	const Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid() && mb->get_button_index() == BUTTON_LEFT) {
		if (mb->is_pressed()) {
			_top_layer_press(mb->get_position());
		} else {
			_top_layer_release(mb->get_position());
		}
		return;
	}
	const Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid() && conn_drag_active) {
		_top_layer_motion(mm->get_position());
	}
}

// ---- The control's own input --------------------------------------------------------------

void GraphEdit::_set_node_selection(GraphNode *p_node, bool p_select) {
	// Signals a real change and nothing else, which matters because box selection calls this for
	// each node on each motion. The signal goes out before the state changes, so a handler reading
	// is_selected() gets the old value.
	if (p_node->is_selected() != p_select) {
		emit_signal(p_select ? graph_edit_input_items().node_selected : graph_edit_input_items().node_unselected, p_node);
	}
	p_node->set_selected(p_select);
}

// Expects a motion event: the caller has checked the type, and mm is used here without a test.
void GraphEdit::_motion(const Ref<InputEvent> &p_event) {
	const Ref<InputEventMouseMotion> mm = p_event;
	const int mask = mm->get_button_mask();
	// The scroll values move against the pointer so the canvas follows it: dragging 10 pixels
	// right lowers the horizontal value by 10.
	if ((mask & BUTTON_MASK_MIDDLE) || ((mask & BUTTON_MASK_LEFT) && graph_edit_key_held(KEY_SPACE))) {
		h_scroll->set_value(h_scroll->get_value() - mm->get_relative().x);
		v_scroll->set_value(v_scroll->get_value() - mm->get_relative().y);
	}

	if (node_drag_active) {
		// Any motion sets this, even one that later comes back to zero, so the release is no
		// longer taken for a Control-click that unselects.
		node_drag_just_selected = true;
		node_drag_offset += mm->get_relative();
		// Control held turns snapping the other way for this motion.
		const bool snapping = is_using_snap() != graph_edit_key_held(KEY_CONTROL);
		const int snap = get_snap();
		for (int i = get_child_count() - 1; i >= 0; i--) {
			GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
			if (!gn || !gn->is_selected()) {
				continue;
			}
			// Offsets are in canvas units and the drag in screen pixels, hence the zoom on both
			// sides. A start offset of 100 at zoom 2 dragged by 30 pixels gives (200 + 30) / 2 =
			// 115. Working from the start offset and the total drag keeps snapping errors from
			// adding up.
			Vector2 pos = (gn->get_drag_start_offset() * zoom + node_drag_offset) / zoom;
			if (snapping && snap != 0) {
				// Rounds to the nearest multiple, halves upwards, also below zero: with a step of
				// 20, 115 becomes floor(6.25) * 20 = 120 and -30 becomes floor(-1) * 20 = -20.
				pos.x = std::floor(double(pos.x) / snap + 0.5) * snap;
				pos.y = std::floor(double(pos.y) / snap + 0.5) * snap;
			}
			gn->set_offset(pos);
		}
	}

	if (box_select_active) {
		box_select_to = mm->get_position();
		// The smaller corner and the absolute size give a proper rectangle for a drag in any
		// direction: from (80, 50) to (20, 90) it is at (20, 50) with size (60, 40).
		box_select_rect = Rect2(Vector2(MIN(box_select_from.x, box_select_to.x), MIN(box_select_from.y, box_select_to.y)),
				(box_select_from - box_select_to).abs());
		for (int i = get_child_count() - 1; i >= 0; i--) {
			GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
			if (!gn) {
				continue;
			}
			// Nodes the box touches take the box's mode; the others go back to their state at the
			// press, so shrinking the box undoes what growing it did.
			if (graph_edit_node_rect(gn, zoom).intersects(box_select_rect)) {
				_set_node_selection(gn, box_select_adds);
			} else {
				_set_node_selection(gn, box_select_previous.has(gn->get_instance_id()));
			}
		}
		top_layer->update();
	}
}

// Cancels a box selection. For a box begun without Control or Shift the remembered set is empty,
// so this leaves every node unselected, not as it was before the press.
void GraphEdit::_restore_box_selection() {
	box_select_active = false;
	for (int i = get_child_count() - 1; i >= 0; i--) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (gn) {
			_set_node_selection(gn, box_select_previous.has(gn->get_instance_id()));
		}
	}
	top_layer->update();
}

void GraphEdit::_left_release_after_move(const Point2 &p_pos) {
	const GraphEditInputItems &n = graph_edit_input_items();
	// A Control-click on a selected node, without moving, unselects it.
	if (!node_drag_just_selected && node_drag_offset == Vector2() && graph_edit_key_held(KEY_CONTROL)) {
		for (int i = get_child_count() - 1; i >= 0; i--) {
			GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
			if (gn && graph_edit_node_rect(gn, zoom).has_point(p_pos)) {
				emit_signal(n.node_unselected, gn);
				gn->set_selected(false);
			}
		}
	}
	// A drag that ends exactly where it began reports no move. Otherwise the two signals bracket
	// the "dragged" signal that set_drag(false) sends for each selected node, so a listener can
	// treat them as one step.
	if (node_drag_offset != Vector2()) {
		emit_signal(n.begin_node_move);
		for (int i = get_child_count() - 1; i >= 0; i--) {
			GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
			if (gn && gn->is_selected()) {
				gn->set_drag(false);
			}
		}
		emit_signal(n.end_node_move);
	}
	node_drag_active = false;
	_request_redraws();
}

void GraphEdit::_left_press(const Ref<InputEvent> &p_event) {
	const Ref<InputEventMouseButton> mb = p_event;
	const Point2 pos = mb->get_position();
	GraphNode *hit = nullptr;
	for (int i = get_child_count() - 1; i >= 0; i--) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		// The topmost node wins, and one being resized is skipped so that the same press does not
		// also move it. A comment node answers has_point just at its top strip and resize corner,
		// so a box can be started inside it.
		if (gn && !gn->is_resizing() && gn->has_point(pos - gn->get_position())) {
			hit = gn;
			break;
		}
	}

	if (hit) {
		// A press at a port belongs to the top layer.
		if (_filter_input(pos)) {
			return;
		}
		node_drag_active = true;
		node_drag_offset = Vector2();
		// Must be read before the selection changes below; the release uses it to tell a click on
		// an already selected node from one that has just selected it.
		node_drag_just_selected = !hit->is_selected();
		// Pressing a node that is already selected keeps the whole selection, so the group can be
		// moved together. Control adds the node to the others.
		if (!hit->is_selected() && !graph_edit_key_held(KEY_CONTROL)) {
			for (int i = 0; i < get_child_count(); i++) {
				GraphNode *o = Object::cast_to<GraphNode>(get_child(i));
				if (!o) {
					continue;
				}
				if (o == hit) {
					o->set_selected(true);
				} else {
					if (o->is_selected()) {
						emit_signal(graph_edit_input_items().node_unselected, o);
					}
					o->set_selected(false);
				}
			}
		}
		hit->set_selected(true);
		// Comes after the selection is settled: set_drag(true) stores the start offset from which
		// _motion computes each selected node's place.
		for (int i = 0; i < get_child_count(); i++) {
			GraphNode *o = Object::cast_to<GraphNode>(get_child(i));
			if (o && o->is_selected()) {
				o->set_drag(true);
			}
		}
		return;
	}

	// Space with the left button pans in _motion, so it must not start a box as well.
	if (_filter_input(pos) || graph_edit_key_held(KEY_SPACE)) {
		return;
	}
	box_select_active = true;
	box_select_from = pos;
	// Holds instance ids and not pointers, so a node freed during the drag leaves no dangling
	// entry.
	box_select_previous.clear();
	const bool keep = mb->get_control() || mb->get_shift();
	// No modifier replaces the selection, Control adds to it, and Shift alone takes the boxed
	// nodes away. With both held, Control decides.
	box_select_adds = mb->get_control() || !mb->get_shift();
	for (int i = get_child_count() - 1; i >= 0; i--) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (!gn) {
			continue;
		}
		if (keep) {
			if (gn->is_selected()) {
				box_select_previous.insert(gn->get_instance_id());
			}
		} else {
			if (gn->is_selected()) {
				emit_signal(graph_edit_input_items().node_unselected, gn);
			}
			gn->set_selected(false);
		}
	}
}

void GraphEdit::_wheel(int p_button, float p_factor) {
	const bool shift = graph_edit_key_held(KEY_SHIFT);
	// One wheel step is an eighth of the visible page, scaled by the event's factor: a page of 400
	// at factor 1 moves by 50.
	const double v_step = p_factor * v_scroll->get_page() / 8;
	const double h_step = p_factor * h_scroll->get_page() / 8;
	// The order of the tests matters. Once the two cases without Shift are passed, a wheel up or
	// down can just mean Shift is held, and it scrolls sideways: down goes right, up goes left.
	if (p_button == BUTTON_WHEEL_UP && !shift) {
		v_scroll->set_value(v_scroll->get_value() - v_step);
	} else if (p_button == BUTTON_WHEEL_DOWN && !shift) {
		v_scroll->set_value(v_scroll->get_value() + v_step);
	} else if (p_button == BUTTON_WHEEL_RIGHT || p_button == BUTTON_WHEEL_DOWN) {
		h_scroll->set_value(h_scroll->get_value() + h_step);
	} else if (p_button == BUTTON_WHEEL_LEFT || p_button == BUTTON_WHEEL_UP) {
		h_scroll->set_value(h_scroll->get_value() - h_step);
	}
}

void GraphEdit::_mouse_button(const Ref<InputEvent> &p_event) {
	const Ref<InputEventMouseButton> mb = p_event;
	const int button = mb->get_button_index();
	// One press does one thing: a running box selection is cancelled first, then a connection
	// drag, and the popup is requested when neither is running.
	if (button == BUTTON_RIGHT && mb->is_pressed()) {
		if (box_select_active) {
			_restore_box_selection();
		} else if (conn_drag_active) {
			conn_drag_active = false;
			top_layer->update();
		} else {
			emit_signal(graph_edit_input_items().popup_request, mb->get_global_position());
		}
	}
	if (button == BUTTON_LEFT && !mb->is_pressed() && node_drag_active) {
		_left_release_after_move(mb->get_position());
	}
	if (button == BUTTON_LEFT && mb->is_pressed()) {
		_left_press(p_event);
	}
	// The selection was already applied during the motions, so the release merely ends the box and
	// forgets the remembered state.
	if (button == BUTTON_LEFT && !mb->is_pressed() && box_select_active) {
		box_select_active = false;
		box_select_previous.clear();
		top_layer->update();
	}
	// Wheel presses and releases both scroll.
	if (button >= BUTTON_WHEEL_UP && button <= BUTTON_WHEEL_RIGHT) {
		_wheel(button, mb->get_factor());
	}
}

void GraphEdit::_gui_input(const Ref<InputEvent> &p_event) {
	if (Ref<InputEventMouseMotion>(p_event).is_valid()) {
		_motion(p_event);
	}
	if (Ref<InputEventMouseButton>(p_event).is_valid()) {
		_mouse_button(p_event);
	}
	const Ref<InputEventKey> k = p_event;
	if (k.is_valid() && k->is_pressed()) {
		for (const GraphEditShortcut &s : GRAPH_EDIT_SHORTCUTS) {
			if (int(k->get_scancode()) == s.scancode && (!s.needs_command || k->get_command())) {
				emit_signal(graph_edit_input_items().*s.signal);
				// Marks the key as handled, so it does not travel on to other controls.
				accept_event();
				break;
			}
		}
	}
	const Ref<InputEventMagnifyGesture> magnify = p_event;
	if (magnify.is_valid()) {
		set_zoom_at(zoom * magnify->get_factor(), magnify->get_position());
	}
	const Ref<InputEventPanGesture> pan = p_event;
	if (pan.is_valid()) {
		// Uses the wheel's measure, an eighth of a page for each unit of delta: a page of 400 and
		// a delta of 2 scroll by 100.
		h_scroll->set_value(h_scroll->get_value() + h_scroll->get_page() * pan->get_delta().x / 8);
		v_scroll->set_value(v_scroll->get_value() + v_scroll->get_page() * pan->get_delta().y / 8);
	}
}
