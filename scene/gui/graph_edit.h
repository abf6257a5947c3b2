#ifndef QV_GRAPH_EDIT_H
#define QV_GRAPH_EDIT_H

// GraphEdit: a scrollable, zoomable plane of GraphNode children joined by
// connections from output (right) ports to input (left) ports. The control
// only holds the graph: pointer input asks for every change by a signal
// ("connection_request", "disconnection_request", the node requests) and
// the owner answers with connect_node, disconnect_node and the rest, so
// the connection list changes only through the owner's calls.
//
// Children, in order: the top layer (a GraphEditFilter over the whole
// control, parent of the scroll bars and the tool bar; it takes pointer
// events only in the hot zones around ports, for dragging connections, and
// draws the dragged connection and the selection box), the connections
// layer (the curves), and the graph nodes, comment nodes first. The top
// layer is kept last by a deferred raise after each child change.
//
// Coordinates: a node's offset is in graph units; it is shown at
// offset * zoom - scroll offset with the scale (zoom, zoom). Placing the
// nodes is deferred and coalesced: it runs once after each drawing of the
// top layer or scroll change that asked for it.
//
// The sources: graph_edit.cpp (construction, the connection list, scroll,
// zoom, snapping, children), graph_edit_input.cpp (pointer and keys),
// graph_edit_draw.cpp (notifications, the grid, the curves, the top layer),
// graph_edit_bind.cpp (the script interface).

#include "core/templates/list.h"
#include "core/templates/set.h"
#include "scene/gui/control.h"

class GraphEdit;
class GraphNode;
class HBoxContainer;
class HScrollBar;
class SpinBox;
class ToolButton;
class VScrollBar;

// The top layer: lets a press through to what lies beneath unless it is
// at a port.
class GraphEditFilter : public Control {
	QVCLASS(GraphEditFilter, Control);
	friend class GraphEdit;

	GraphEdit *ge = nullptr; // the owner; the node tree owns the filter

public:
	bool has_point(const Point2 &p_point) const override;
};

class GraphEdit : public Control {
	QVCLASS(GraphEdit, Control);
	friend class GraphEditFilter;

public:
	struct Connection {
		StringName from; // node whose output port starts it
		StringName to; // node whose input port ends it
		int from_port = 0;
		int to_port = 0;
		float activity = 0; // blended into the curve's colour when above 0
	};

	// An ordered pair of port types as one key: the first type in the low
	// half, the second in the high half.
	struct ConnType {
		uint32_t first_type = 0;
		uint32_t second_type = 0;

		uint64_t key() const { return uint64_t(first_type) | (uint64_t(second_type) << 32); }
		bool operator<(const ConnType &p_other) const { return key() < p_other.key(); }
		ConnType(uint32_t p_first = 0, uint32_t p_second = 0) :
				first_type(p_first), second_type(p_second) {}
	};

private:
	ToolButton *zoom_out_button = nullptr;
	ToolButton *zoom_reset_button = nullptr;
	ToolButton *zoom_in_button = nullptr;
	ToolButton *snap_toggle = nullptr; // pressed: snapping on, grid shown
	SpinBox *snap_distance_box = nullptr; // 5 to 100, whole numbers
	HScrollBar *h_scroll = nullptr; // value: horizontal scroll offset, zoomed pixels
	VScrollBar *v_scroll = nullptr;

	// Connection dragging.
	float port_grab_distance_horizontal = 0; // half width of a port's hot zone
	float port_grab_distance_vertical = 0;
	bool conn_drag_active = false;
	String conn_drag_node; // the anchored end, which stays on its port
	bool conn_drag_from_output = false; // the anchored end is an output port
	int conn_drag_port = 0;
	int conn_drag_type = 0;
	Color conn_drag_color;
	bool conn_drag_has_target = false; // the pointer is over an accepting port
	Vector2 conn_drag_end; // the free end: the pointer, or the accepting port
	String conn_drag_target_node;
	int conn_drag_target_port = 0;
	bool conn_drag_detached = false; // the drag pulled an existing connection off

	// Node dragging.
	bool node_drag_active = false;
	bool node_drag_just_selected = false; // the press selected its node, or the pointer moved since
	Vector2 node_drag_offset; // pointer travel since the press, control pixels

	float zoom = 1; // within the limits of set_zoom_at

	// Box selection.
	bool box_select_active = false;
	bool box_select_adds = false; // nodes in the box become selected, else unselected
	Vector2 box_select_from;
	Vector2 box_select_to;
	Rect2 box_select_rect; // spanned by the two corners, size never negative
	Set<ObjectID> box_select_previous; // the nodes selected when the box began

	bool scroll_offset_being_set = false; // set_scroll_ofs runs: no "scroll_offset_changed"
	bool right_disconnects = false;
	bool scroll_update_running = false; // a nested _update_scroll returns at once
	bool scroll_offset_update_queued = false; // a deferred placement pass is pending

	List<Connection> connections; // in creation order; no two equal
	Control *connections_layer = nullptr;
	GraphEditFilter *top_layer = nullptr;
	Set<ConnType> valid_connection_types;
	Set<int> valid_left_disconnect_types; // output port types a connection may be pulled off
	Set<int> valid_right_disconnect_types; // input port types
	HBoxContainer *zoom_hbox = nullptr;

	// Model (graph_edit.cpp).
	List<Connection>::Element *_find_connection(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) const;
	void _update_scroll();
	void _request_redraws();
	// The graph node a connection's name reaches as a path from this
	// control, or null; a name that reaches nothing is reported by the lookup.
	GraphNode *_node_named(const StringName &p_name) const;

	// Input (graph_edit_input.cpp).
	bool _top_layer_press(const Point2 &p_pos);
	bool _pull_off_output(GraphNode *p_node, int p_port, const Vector2 &p_place);
	bool _pull_off_input(GraphNode *p_node, int p_port, const Vector2 &p_place);
	void _top_layer_motion(const Point2 &p_pos);
	void _top_layer_release(const Point2 &p_pos);
	void _motion(const Ref<InputEvent> &p_event);
	void _mouse_button(const Ref<InputEvent> &p_event);
	void _left_press(const Ref<InputEvent> &p_event);
	void _left_release_after_move(const Point2 &p_pos);
	void _wheel(int p_button, float p_factor);
	void _restore_box_selection();
	void _set_node_selection(GraphNode *p_node, bool p_select);

	// Drawing (graph_edit_draw.cpp).
	void _draw_grid();
	void _place_scroll_bars();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

public:
	// Connections.
	Error connect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port);
	bool is_node_connected(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port);
	void disconnect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port);
	void set_connection_activity(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port, float p_activity);
	void clear_connections();
	Array get_connection_list() const;
	const List<Connection> &get_connections() const { return connections; }

	// Valid types.
	void add_valid_connection_type(int p_type, int p_with_type);
	void remove_valid_connection_type(int p_type, int p_with_type);
	bool is_valid_connection_type(int p_type, int p_with_type) const;
	void add_valid_right_disconnect_type(int p_type);
	void remove_valid_right_disconnect_type(int p_type);
	void add_valid_left_disconnect_type(int p_type);
	void remove_valid_left_disconnect_type(int p_type);

	// Scroll, zoom, snapping.
	void set_scroll_ofs(const Vector2 &p_ofs);
	Vector2 get_scroll_ofs() const;
	void set_zoom(float p_zoom);
	// Changes the zoom keeping the graph point under p_center (own
	// coordinates) in place.
	void set_zoom_at(float p_zoom, const Vector2 &p_center);
	float get_zoom() const { return zoom; }
	void set_snap(int p_snap);
	int get_snap() const;
	void set_use_snap(bool p_enable);
	bool is_using_snap() const;
	void set_right_disconnects(bool p_enable) { right_disconnects = p_enable; }
	bool is_right_disconnects_enabled() const { return right_disconnects; }
	HBoxContainer *get_zoom_hbox() { return zoom_hbox; }
	void set_selected(Node *p_child);

	// Callbacks reached by name.
	void _graph_node_moved(Node *p_node);
	void _graph_node_raised(Node *p_node);
	void _scroll_moved(double p_value);
	void _zoom_minus();
	void _zoom_reset();
	void _zoom_plus();
	void _snap_toggled();
	void _snap_value_changed(double p_value);
	void _update_scroll_offset();
	void _top_layer_input(const Ref<InputEvent> &p_event);
	void _top_layer_draw();
	void _connections_layer_draw();
	void _gui_input(const Ref<InputEvent> &p_event) override;

	// Hit tests (graph_edit_input.cpp).
	bool _filter_input(const Point2 &p_point);
	bool is_in_hot_zone(const Vector2 &p_place, const Vector2 &p_pointer);
	bool _check_clickable_control(Control *p_control, const Vector2 &p_point);

	// Draws the connection curve from p_from to p_to on p_where, its colour
	// graded between the two (graph_edit_draw.cpp).
	void _draw_cos_line(CanvasItem *p_where, const Vector2 &p_from, const Vector2 &p_to, const Color &p_color, const Color &p_to_color);

	bool clips_input() const override { return true; }

	GraphEdit();
};

#endif // QV_GRAPH_EDIT_H
