#ifndef QV_GRAPH_NODE_H
#define QV_GRAPH_NODE_H

// GraphNode: one box of a node graph. Its rows are its child controls (not
// top level), stacked at their minimum heights inside the "frame" style
// box under a title line; each row may carry a typed, coloured input port
// on the left edge and an output port on the right edge, described by the
// slot record of the row's index. Port k of a side is the k-th row, from
// the top, whose slot has that side enabled.
//
// The node knows nothing of connections and never moves, resizes or
// deletes itself: its owner (a GraphEdit) places it from its offset and
// scale, and the node reports pointer presses as requests ("raise_request",
// "close_request", "resize_request"). Geometry is in whole pixels,
// truncated toward zero.

#include "core/templates/map.h"
#include "scene/gui/container.h"

class GraphNode : public Container {
	QVCLASS(GraphNode, Container);

public:
	enum Overlay : int {
		OVERLAY_DISABLED,
		OVERLAY_BREAKPOINT,
		OVERLAY_POSITION
	};

private:
	// The ports of one row; a row without a record has none.
	struct Slot {
		bool left_enabled = false;
		int left_type = 0;
		Color left_color = Color(1, 1, 1, 1);
		bool right_enabled = false;
		int right_type = 0;
		Color right_color = Color(1, 1, 1, 1);
		Ref<Texture> left_icon; // null: the theme's "port"
		Ref<Texture> right_icon;
	};

	// One port as reported: node-local centre before the node's scale.
	struct ConnCache {
		Vector2 position;
		int type = 0;
		Color color;
	};

	String title;
	bool show_close = false;
	Vector2 offset; // graph units; applied by the owner
	bool comment = false;
	bool resizable = false;
	bool resize_in_progress = false; // a press on the handle, not yet released
	Vector2 resize_press_position; // node-local press that began the resize
	Vector2 resize_start_size;
	Rect2 close_button_rect; // where the close icon was drawn last; empty while not drawn
	Vector<int> row_centers; // per row, from the frame's top content margin
	Vector<ConnCache> conn_input_cache;
	Vector<ConnCache> conn_output_cache;
	Map<int, Slot> slot_table; // by slot index; may hold indices without a row
	bool port_caches_stale = true; // the caches are rebuilt before the next read
	Vector2 drag_start_offset; // offset when the owner's drag began
	bool selected = false;
	Overlay overlay = OVERLAY_DISABLED; // any value; unknown ones draw nothing

	// The rows: child controls that are not top level, in child order.
	Vector<Control *> _rows() const;
	Slot _slot_or_default(int p_idx) const;
	void _resort();
	void _draw();
	void _ensure_port_caches();
	void _mark_ports_stale();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	void set_title(const String &p_title);
	String get_title() const { return title; }

	void set_slot(int p_idx, bool p_enable_left, int p_type_left, const Color &p_color_left, bool p_enable_right, int p_type_right, const Color &p_color_right, const Ref<Texture> &p_custom_left = Ref<Texture>(), const Ref<Texture> &p_custom_right = Ref<Texture>());
	void clear_slot(int p_idx);
	void clear_all_slots();
	bool is_slot_enabled_left(int p_idx) const { return _slot_or_default(p_idx).left_enabled; }
	int get_slot_type_left(int p_idx) const { return _slot_or_default(p_idx).left_type; }
	Color get_slot_color_left(int p_idx) const { return _slot_or_default(p_idx).left_color; }
	bool is_slot_enabled_right(int p_idx) const { return _slot_or_default(p_idx).right_enabled; }
	int get_slot_type_right(int p_idx) const { return _slot_or_default(p_idx).right_type; }
	Color get_slot_color_right(int p_idx) const { return _slot_or_default(p_idx).right_color; }

	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const { return offset; }
	void set_comment(bool p_enable);
	bool is_comment() const { return comment; }
	void set_resizable(bool p_enable);
	bool is_resizable() const { return resizable; }
	void set_selected(bool p_selected);
	bool is_selected() const { return selected; }
	void set_show_close_button(bool p_enable);
	bool is_close_button_visible() const { return show_close; }
	void set_overlay(Overlay p_overlay);
	Overlay get_overlay() const { return overlay; }

	// Ports, node-local and multiplied by the node's scale.
	int get_connection_output_count();
	int get_connection_input_count();
	Vector2 get_connection_output_position(int p_idx);
	int get_connection_output_type(int p_idx);
	Color get_connection_output_color(int p_idx);
	Vector2 get_connection_input_position(int p_idx);
	int get_connection_input_type(int p_idx);
	Color get_connection_input_color(int p_idx);

	// For the owning GraphEdit.
	void set_drag(bool p_drag);
	Vector2 get_drag_start_offset() const { return drag_start_offset; }
	bool is_resizing() const { return resize_in_progress; }
	void _connpos_update();

	void _gui_input(const Ref<InputEvent> &p_event) override;
	Size2 get_minimum_size() const override;
	bool has_point(const Point2 &p_point) const override;

	GraphNode();
};

#endif // QV_GRAPH_NODE_H
