// GraphEdit: construction, the connection list, the valid types, the
// graph node children, scrolling, zoom and snapping.

#include "scene/gui/graph_edit.h"

#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/spin_box.h"

namespace {

// The zoom stays within three steps of 1.2 each way, compared in double.
const double GRAPH_EDIT_MIN_ZOOM = 1.0 / 1.2 / 1.2 / 1.2;
// This is 1.728, and the lower limit is its reciprocal, about 0.579.
const double GRAPH_EDIT_MAX_ZOOM = 1.2 * 1.2 * 1.2;

struct GraphEditItems {
	StringName raise = "raise";
	StringName update = "update";
	StringName offset_changed = "offset_changed";
	StringName raise_request = "raise_request";
	StringName item_rect_changed = "item_rect_changed";
	StringName graph_node_moved = "_graph_node_moved";
	StringName graph_node_raised = "_graph_node_raised";
	StringName update_scroll_offset = "_update_scroll_offset";
	StringName node_selected = "node_selected";
	StringName scroll_offset_changed = "scroll_offset_changed";
};

// The names are built on the first call and then shared by every GraphEdit. A plain global would
// build its StringNames during program start-up, before the engine has set up their table.
const GraphEditItems &graph_edit_items() {
	static const GraphEditItems names;
	return names;
}

// Float values that differ by less than a relative 1e-5 (at least 1e-5)
// are the same activity.
bool graph_edit_same_activity(float p_a, float p_b) {
	// Equal values are settled first, which also covers two equal infinities: their difference is
	// not a number and would fail the comparison below.
	if (p_a == p_b) {
		return true;
	}
	// The tolerance grows with the first value: about 0.002 for 200, but never less than 0.00001,
	// so values near zero can still count as equal.
	float tolerance = 0.00001f * Math::abs(p_a);
	if (tolerance < 0.00001f) {
		tolerance = 0.00001f;
	}
	return Math::abs(p_a - p_b) < tolerance;
}

} // namespace

// The layer spans the whole control, so it claims only the points _filter_input accepts; elsewhere
// the mouse reaches the graph nodes beneath. Until the owner is set, no point is claimed.
bool GraphEditFilter::has_point(const Point2 &p_point) const {
	return ge && ge->_filter_input(p_point);
}

GraphEdit::GraphEdit() {
	set_focus_mode(FOCUS_ALL);

	// This layer has to exist before the first add_child, even its own: add_child_notify runs
	// during that call and already uses top_layer.
	top_layer = memnew(GraphEditFilter);
	top_layer->ge = this;
	add_child(top_layer);
	top_layer->set_mouse_filter(MOUSE_FILTER_PASS);
	top_layer->set_anchors_preset(PRESET_WIDE, true);
	top_layer->set_margins_preset(PRESET_WIDE, PRESET_MODE_MINSIZE, 0);
	top_layer->connect("draw", this, "_top_layer_draw");
	top_layer->connect("gui_input", this, "_top_layer_input");

	connections_layer = memnew(Control);
	add_child(connections_layer);
	connections_layer->connect("draw", this, "_connections_layer_draw");
	connections_layer->set_name("CLAYER");
	// The layer is moved with the scroll offset, so wires are often drawn outside its own
	// rectangle. Without this it could be culled while some of them are still in view.
	connections_layer->set_disable_visibility_clip(true);
	connections_layer->update();
	connections_layer->set_mouse_filter(MOUSE_FILTER_IGNORE);

	h_scroll = memnew(HScrollBar);
	h_scroll->set_name("_h_scroll");
	top_layer->add_child(h_scroll);
	v_scroll = memnew(VScrollBar);
	v_scroll->set_name("_v_scroll");
	top_layer->add_child(v_scroll);
	// The range here is provisional; _update_scroll replaces it with one computed from the nodes.
	// Both bars are created before either is connected, because the handler reads the two values
	// together.
	for (ScrollBar *bar : { static_cast<ScrollBar *>(h_scroll), static_cast<ScrollBar *>(v_scroll) }) {
		bar->set_min(-10000);
		bar->set_max(10000);
		bar->connect("value_changed", this, "_scroll_moved");
	}
	zoom = 1;

	zoom_hbox = memnew(HBoxContainer);
	top_layer->add_child(zoom_hbox);
	zoom_hbox->set_position(Vector2(10, 10));

	// Each row holds the address of the member that receives its button, so one loop can create
	// all three. set_zoom_at later needs two of them to disable zooming at the limits.
	struct ZoomButton {
		ToolButton **button;
		const char *tooltip;
		const char *method;
	};
	const ZoomButton zoom_buttons[] = {
		{ &zoom_out_button, "Zoom Out", "_zoom_minus" },
		{ &zoom_reset_button, "Zoom Reset", "_zoom_reset" },
		{ &zoom_in_button, "Zoom In", "_zoom_plus" },
	};
	for (const ZoomButton &z : zoom_buttons) {
		ToolButton *b = memnew(ToolButton);
		zoom_hbox->add_child(b);
		b->set_tooltip(RTR(z.tooltip));
		b->connect("pressed", this, z.method);
		b->set_focus_mode(FOCUS_NONE);
		*z.button = b;
	}

	snap_toggle = memnew(ToolButton);
	snap_toggle->set_toggle_mode(true);
	snap_toggle->set_tooltip(RTR("Enable snap and show grid."));
	snap_toggle->connect("pressed", this, "_snap_toggled");
	// The toggle and the spin box below are themselves the storage for the snap settings: the
	// getters read them directly, so their starting state is the default, snapping on at a
	// distance of 20.
	snap_toggle->set_pressed(true);
	snap_toggle->set_focus_mode(FOCUS_NONE);
	zoom_hbox->add_child(snap_toggle);

	snap_distance_box = memnew(SpinBox);
	snap_distance_box->set_min(5);
	snap_distance_box->set_max(100);
	snap_distance_box->set_step(1);
	snap_distance_box->set_value(20);
	snap_distance_box->connect("value_changed", this, "_snap_value_changed");
	zoom_hbox->add_child(snap_distance_box);

	// Scrolled nodes are placed at negative or far positions, and clipping keeps them from being
	// drawn over neighbouring controls.
	set_clip_contents(true);
}

void GraphEdit::_request_redraws() {
	top_layer->update();
	update();
	connections_layer->update();
}

// Gives null when the node found under that name is not a GraphNode.
GraphNode *GraphEdit::_node_named(const StringName &p_name) const {
	return Object::cast_to<GraphNode>(get_node(NodePath(String(p_name))));
}

// ---- Connections --------------------------------------------------------------------------

List<GraphEdit::Connection>::Element *GraphEdit::_find_connection(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) const {
	// The const_cast lets const callers search, while the element returned can still be changed or
	// erased by disconnect_node and set_connection_activity.
	for (List<Connection>::Element *e = const_cast<List<Connection> &>(connections).front(); e; e = e->next()) {
		const Connection &c = e->get();
		if (c.from == p_from && c.from_port == p_from_port && c.to == p_to && c.to_port == p_to_port) {
			return e;
		}
	}
	return nullptr;
}

// Connecting the same four values twice keeps one entry and also returns OK. Neither the node
// names nor the port numbers are looked up, so a connection can be stored before its nodes exist.
Error GraphEdit::connect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) {
	if (_find_connection(p_from, p_from_port, p_to, p_to_port)) {
		return OK;
	}
	Connection c;
	c.from = p_from;
	c.from_port = p_from_port;
	c.to = p_to;
	c.to_port = p_to_port;
	connections.push_back(c);
	_request_redraws();
	return OK;
}

bool GraphEdit::is_node_connected(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) {
	return _find_connection(p_from, p_from_port, p_to, p_to_port) != nullptr;
}

void GraphEdit::disconnect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) {
	List<Connection>::Element *e = _find_connection(p_from, p_from_port, p_to, p_to_port);
	if (!e) {
		return;
	}
	connections.erase(e);
	_request_redraws();
}

void GraphEdit::set_connection_activity(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port, float p_activity) {
	List<Connection>::Element *e = _find_connection(p_from, p_from_port, p_to, p_to_port);
	if (!e) {
		return;
	}
	// The comparison must precede the assignment, as it needs the old value. A change too small to
	// count is still stored, just without a redraw.
	if (!graph_edit_same_activity(e->get().activity, p_activity)) {
		top_layer->update();
		connections_layer->update();
	}
	e->get().activity = p_activity;
}

void GraphEdit::clear_connections() {
	connections.clear();
	update();
	connections_layer->update();
}

// Builds new dictionaries, so editing the result leaves the graph's connections alone. The
// activity is not part of an entry.
Array GraphEdit::get_connection_list() const {
	Array list;
	for (const List<Connection>::Element *e = connections.front(); e; e = e->next()) {
		Dictionary d;
		d["from"] = String(e->get().from);
		d["from_port"] = e->get().from_port;
		d["to"] = String(e->get().to);
		d["to_port"] = e->get().to_port;
		list.push_back(d);
	}
	return list;
}

// ---- Valid types --------------------------------------------------------------------------

void GraphEdit::add_valid_connection_type(int p_type, int p_with_type) {
	// Adding, removing and testing convert both numbers the same way, so a negative type still
	// finds its own entry: -1 becomes 4294967295 in all three.
	valid_connection_types.insert(ConnType(uint32_t(p_type), uint32_t(p_with_type)));
}

void GraphEdit::remove_valid_connection_type(int p_type, int p_with_type) {
	valid_connection_types.erase(ConnType(uint32_t(p_type), uint32_t(p_with_type)));
}

bool GraphEdit::is_valid_connection_type(int p_type, int p_with_type) const {
	return valid_connection_types.has(ConnType(uint32_t(p_type), uint32_t(p_with_type)));
}

void GraphEdit::add_valid_right_disconnect_type(int p_type) {
	valid_right_disconnect_types.insert(p_type);
}

void GraphEdit::remove_valid_right_disconnect_type(int p_type) {
	valid_right_disconnect_types.erase(p_type);
}

void GraphEdit::add_valid_left_disconnect_type(int p_type) {
	valid_left_disconnect_types.insert(p_type);
}

void GraphEdit::remove_valid_left_disconnect_type(int p_type) {
	valid_left_disconnect_types.erase(p_type);
}

// ---- Graph node children ------------------------------------------------------------------

void GraphEdit::add_child_notify(Node *p_child) {
	Control::add_child_notify(p_child);
	const GraphEditItems &n = graph_edit_items();
	// Keeps the scroll bars and zoom buttons above the new child. The call is deferred because the
	// child list is still being changed at this point.
	top_layer->call_deferred(n.raise);
	GraphNode *gn = Object::cast_to<GraphNode>(p_child);
	if (!gn) {
		return;
	}
	gn->set_scale(Vector2(zoom, zoom));
	// The node is bound as an extra argument, so the shared handlers can tell which one sent the
	// signal.
	gn->connect(n.offset_changed, this, n.graph_node_moved, varray(gn));
	gn->connect(n.raise_request, this, n.graph_node_raised, varray(gn));
	// Redraws the wires when the node moves or changes size. The connections layer must therefore
	// exist before any graph node is added.
	gn->connect(n.item_rect_changed, connections_layer, n.update);
	_graph_node_moved(gn);
	gn->set_mouse_filter(MOUSE_FILTER_PASS);
}

void GraphEdit::remove_child_notify(Node *p_child) {
	Control::remove_child_notify(p_child);
	const GraphEditItems &n = graph_edit_items();
	if (is_inside_tree()) {
		top_layer->call_deferred(n.raise);
	}
	GraphNode *gn = Object::cast_to<GraphNode>(p_child);
	if (!gn) {
		return;
	}
	// These undo the connections made in add_child_notify one for one; a new connection there
	// needs its counterpart here, or a node moved elsewhere would keep calling this control.
	gn->disconnect(n.offset_changed, this, n.graph_node_moved);
	gn->disconnect(n.raise_request, this, n.graph_node_raised);
	// While the control is freed its children go last first: the layer may
	// be gone already, and its wires with it; disconnecting from it then
	// would touch a freed object.
	if (ObjectDB::is_live_object(connections_layer)) {
		gn->disconnect(n.item_rect_changed, connections_layer, n.update);
	}
}

// Only asks for redraws; neither the node's position nor the scroll range is changed here.
void GraphEdit::_graph_node_moved(Node *p_node) {
	GraphNode *gn = Object::cast_to<GraphNode>(p_node);
	ERR_FAIL_COND(!gn);
	_request_redraws();
}

void GraphEdit::_graph_node_raised(Node *p_node) {
	GraphNode *gn = Object::cast_to<GraphNode>(p_node);
	ERR_FAIL_COND(!gn);
	// A comment goes to the very bottom, even when it was just raised, so it can't cover the nodes
	// placed on it. Other nodes go to the top.
	if (gn->is_comment()) {
		move_child(gn, 0);
	} else {
		gn->raise();
	}
	int first_node = 0;
	for (int i = 0; i < get_child_count(); i++) {
		GraphNode *other = Object::cast_to<GraphNode>(get_child(i));
		if (other && !other->is_comment()) {
			first_node = i;
			break;
		}
	}
	move_child(connections_layer, first_node);
	// raise() above put the node after the top layer, so that layer is raised again, or the node
	// would cover the scroll bars and buttons. The signal is sent once the order is settled.
	top_layer->raise();
	emit_signal(graph_edit_items().node_selected, p_node);
}

// Leaves p_child as the only selected node. Null, or a child that isn't a GraphNode, clears the
// whole selection.
void GraphEdit::set_selected(Node *p_child) {
	for (int i = get_child_count() - 1; i >= 0; i--) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (!gn) {
			continue;
		}
		gn->set_selected(gn == p_child);
		gn->update();
	}
}

// ---- Scrolling ----------------------------------------------------------------------------

void GraphEdit::_update_scroll() {
	// Changing the bars' ranges below can trigger further layout work and lead back here; the flag
	// makes such a nested call return at once.
	if (scroll_update_running) {
		return;
	}
	scroll_update_running = true;
	set_block_minimum_size_adjust(true);

	// The area starts as an empty rectangle at the origin, so the merged result contains the
	// origin even when all nodes lie far from it.
	Rect2 area;
	for (int i = 0; i < get_child_count(); i++) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (!gn) {
			continue;
		}
		area = area.merge(Rect2(gn->get_offset() * zoom, gn->get_size() * zoom));
	}
	// One view of padding on each side lets the content scroll just out of sight. With a width of
	// 800 and content from 0 to 300, the range becomes -800 to 1100; less the page of 800, the
	// bar's value runs from -800 to 300.
	area.position -= get_size();
	area.size += get_size() * 2.0;

	h_scroll->set_min(area.position.x);
	h_scroll->set_max(area.position.x + area.size.x);
	h_scroll->set_page(get_size().x);
	h_scroll->set_visible(!(h_scroll->get_max() - h_scroll->get_min() <= h_scroll->get_page()));
	v_scroll->set_min(area.position.y);
	v_scroll->set_max(area.position.y + area.size.y);
	v_scroll->set_page(get_size().y);
	v_scroll->set_visible(!(v_scroll->get_max() - v_scroll->get_min() <= v_scroll->get_page()));

	// The bars never overlap in the corner.
	const Size2 hmin = h_scroll->get_combined_minimum_size();
	const Size2 vmin = v_scroll->get_combined_minimum_size();
	h_scroll->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, v_scroll->is_visible() ? -vmin.width : 0);
	v_scroll->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, h_scroll->is_visible() ? -hmin.height : 0);

	set_block_minimum_size_adjust(false);
	// Placing the nodes is put off and done once, however many changes come before it.
	// _update_scroll_offset clears the flag, so the next change can queue a new call.
	if (!scroll_offset_update_queued) {
		call_deferred(graph_edit_items().update_scroll_offset);
		scroll_offset_update_queued = true;
	}
	scroll_update_running = false;
}

void GraphEdit::_update_scroll_offset() {
	set_block_minimum_size_adjust(true);
	for (int i = 0; i < get_child_count(); i++) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (!gn) {
			continue;
		}
		// Converts graph coordinates to a position in the view: offset (100, 50) at zoom 1.2 is
		// (120, 60), and with a scroll of (20, 10) the node lands at (100, 50).
		gn->set_position(gn->get_offset() * zoom - Vector2(h_scroll->get_value(), v_scroll->get_value()));
		if (gn->get_scale() != Vector2(zoom, zoom)) {
			gn->set_scale(Vector2(zoom, zoom));
		}
	}
	// The layer gets the same shift as the nodes, so wires keep their place relative to them
	// without being redrawn for each scroll step.
	connections_layer->set_position(-Vector2(h_scroll->get_value(), v_scroll->get_value()));
	set_block_minimum_size_adjust(false);
	scroll_offset_update_queued = false;
}

// Serves both bars, so it ignores p_value and reports the pair of values from get_scroll_ofs.
void GraphEdit::_scroll_moved(double p_value) {
	if (!scroll_offset_update_queued) {
		call_deferred(graph_edit_items().update_scroll_offset);
		scroll_offset_update_queued = true;
	}
	top_layer->update();
	update();
	if (!scroll_offset_being_set) {
		emit_signal(graph_edit_items().scroll_offset_changed, get_scroll_ofs());
	}
}

void GraphEdit::set_scroll_ofs(const Vector2 &p_ofs) {
	// Silences scroll_offset_changed while the offset is set from code, so a listener that answers
	// the signal by setting an offset doesn't start a loop.
	scroll_offset_being_set = true;
	h_scroll->set_value(p_ofs.x);
	v_scroll->set_value(p_ofs.y);
	_update_scroll();
	scroll_offset_being_set = false;
}

Vector2 GraphEdit::get_scroll_ofs() const {
	return Vector2(h_scroll->get_value(), v_scroll->get_value());
}

// ---- Zoom ---------------------------------------------------------------------------------

void GraphEdit::set_zoom(float p_zoom) {
	// Zooms about the middle of the view, so whatever is there stays in place.
	set_zoom_at(p_zoom, get_size() / 2);
}

void GraphEdit::set_zoom_at(float p_zoom, const Vector2 &p_center) {
	double z = p_zoom;
	if (z < GRAPH_EDIT_MIN_ZOOM) {
		z = GRAPH_EDIT_MIN_ZOOM;
	}
	if (z > GRAPH_EDIT_MAX_ZOOM) {
		z = GRAPH_EDIT_MAX_ZOOM;
	}
	// Clamping is done in double and rounded once here. The limits are rounded the same way for
	// the button tests below, so at a limit the values are exactly equal.
	const float new_zoom = float(z);
	if (new_zoom == zoom) {
		return;
	}
	// The graph point under p_center has to be computed before the zoom changes. With scroll (100,
	// 0), centre (400, 300) and zoom 1 it is (500, 300); at 1.2 the new scroll is (600, 360) -
	// (400, 300) = (200, 60), which keeps it under the centre.
	const Vector2 graph_point = (get_scroll_ofs() + p_center) / zoom;
	zoom = new_zoom;
	zoom_out_button->set_disabled(zoom == float(GRAPH_EDIT_MIN_ZOOM));
	zoom_in_button->set_disabled(zoom == float(GRAPH_EDIT_MAX_ZOOM));

	top_layer->update();
	// The ranges must fit the new zoom before the offset is set below, or the bars would clamp it
	// to the old range.
	_update_scroll();
	connections_layer->update();

	// While hidden, the zoom changes but the scroll values are not recentred.
	if (is_visible_in_tree()) {
		const Vector2 ofs = graph_point * zoom - p_center;
		h_scroll->set_value(ofs.x);
		v_scroll->set_value(ofs.y);
	}
	update();
}

void GraphEdit::_zoom_minus() {
	// A step past a limit needs no check here, as set_zoom_at clamps it; at the limit itself the
	// call returns early.
	set_zoom(float(double(zoom) / 1.2));
}

void GraphEdit::_zoom_reset() {
	set_zoom(1);
}

void GraphEdit::_zoom_plus() {
	set_zoom(float(double(zoom) * 1.2));
}

// ---- Snapping -----------------------------------------------------------------------------

void GraphEdit::set_snap(int p_snap) {
	// The bound equals the spin box's minimum. A value of 4 reports an error and changes nothing,
	// while 150 is accepted and held to the box's maximum of 100.
	ERR_FAIL_COND(p_snap < 5);
	snap_distance_box->set_value(p_snap);
	update();
}

int GraphEdit::get_snap() const {
	return int(snap_distance_box->get_value());
}

void GraphEdit::set_use_snap(bool p_enable) {
	snap_toggle->set_pressed(p_enable);
	// Setting the toggle from code doesn't send "pressed", so _snap_toggled won't run and the
	// redraw is requested here.
	update();
}

bool GraphEdit::is_using_snap() const {
	return snap_toggle->is_pressed();
}

void GraphEdit::_snap_toggled() {
	update();
}

void GraphEdit::_snap_value_changed(double p_value) {
	// The new distance is already in the spin box, where get_snap reads it, so a redraw is all
	// that remains.
	update();
}
