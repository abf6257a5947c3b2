// GraphEdit: the script interface.

#include "core/object/class_db.h"
#include "core/os/input_event.h"
#include "scene/gui/box_container.h"
#include "scene/gui/graph_edit.h"

namespace {

// The script-facing forms of what scripts cannot pass as C++ types.
struct GraphEditBindings : GraphEdit {
	// The conversion from HBoxContainer * to Object * needs the complete class, hence the
	// box_container.h include: graph_edit.h only forward declares it.
	Object *_get_zoom_hbox_bind() { return get_zoom_hbox(); }
};

} // namespace

// Methods are registered first, then the properties, which refer to their setters and getters by
// the strings bound here, then the signals. Renaming a bound string therefore means changing the
// matching ADD_PROPERTY line too.
void GraphEdit::_bind_methods() {
	using B = GraphEditBindings;
	ClassDB::bind_method("connect_node", &GraphEdit::connect_node);
	ClassDB::bind_method("is_node_connected", &GraphEdit::is_node_connected);
	ClassDB::bind_method("disconnect_node", &GraphEdit::disconnect_node);
	// The activity is the blend weight from each port's colour towards the theme's activity
	// colour: 0.25 moves both ends of the curve a quarter of the way, 0 or less leaves them alone.
	ClassDB::bind_method("set_connection_activity", &GraphEdit::set_connection_activity);
	// Scripts get an Array because the List reference returned by get_connections is no Variant
	// type.
	ClassDB::bind_method("get_connection_list", &GraphEdit::get_connection_list);
	ClassDB::bind_method("clear_connections", &GraphEdit::clear_connections);
	ClassDB::bind_method("get_scroll_ofs", &GraphEdit::get_scroll_ofs);
	ClassDB::bind_method("set_scroll_ofs", &GraphEdit::set_scroll_ofs);
	ClassDB::bind_method("add_valid_right_disconnect_type", &GraphEdit::add_valid_right_disconnect_type);
	ClassDB::bind_method("remove_valid_right_disconnect_type", &GraphEdit::remove_valid_right_disconnect_type);
	ClassDB::bind_method("add_valid_left_disconnect_type", &GraphEdit::add_valid_left_disconnect_type);
	ClassDB::bind_method("remove_valid_left_disconnect_type", &GraphEdit::remove_valid_left_disconnect_type);
	// Order matters in the stored pair: types (1, 2) have the key 8589934593, types (2, 1) the key
	// 4294967298, so they are separate entries.
	ClassDB::bind_method("add_valid_connection_type", &GraphEdit::add_valid_connection_type);
	ClassDB::bind_method("remove_valid_connection_type", &GraphEdit::remove_valid_connection_type);
	ClassDB::bind_method("is_valid_connection_type", &GraphEdit::is_valid_connection_type);
	ClassDB::bind_method("set_zoom", &GraphEdit::set_zoom);
	ClassDB::bind_method("get_zoom", &GraphEdit::get_zoom);
	ClassDB::bind_method("set_snap", &GraphEdit::set_snap);
	ClassDB::bind_method("get_snap", &GraphEdit::get_snap);
	ClassDB::bind_method("set_use_snap", &GraphEdit::set_use_snap);
	ClassDB::bind_method("is_using_snap", &GraphEdit::is_using_snap);
	ClassDB::bind_method("set_right_disconnects", &GraphEdit::set_right_disconnects);
	ClassDB::bind_method("is_right_disconnects_enabled", &GraphEdit::is_right_disconnects_enabled);
	// Callbacks looked up by string: a name changed here must change wherever it is connected or
	// called deferred.
	ClassDB::bind_method("_graph_node_moved", &GraphEdit::_graph_node_moved);
	ClassDB::bind_method("_graph_node_raised", &GraphEdit::_graph_node_raised);
	ClassDB::bind_method("_top_layer_input", &GraphEdit::_top_layer_input);
	ClassDB::bind_method("_top_layer_draw", &GraphEdit::_top_layer_draw);
	ClassDB::bind_method("_scroll_moved", &GraphEdit::_scroll_moved);
	ClassDB::bind_method("_zoom_minus", &GraphEdit::_zoom_minus);
	ClassDB::bind_method("_zoom_reset", &GraphEdit::_zoom_reset);
	ClassDB::bind_method("_zoom_plus", &GraphEdit::_zoom_plus);
	ClassDB::bind_method("_snap_toggled", &GraphEdit::_snap_toggled);
	ClassDB::bind_method("_snap_value_changed", &GraphEdit::_snap_value_changed);
	ClassDB::bind_method("_gui_input", &GraphEdit::_gui_input);
	ClassDB::bind_method("_update_scroll_offset", &GraphEdit::_update_scroll_offset);
	// More than drawing: entries whose nodes no longer resolve are erased, so the connection list
	// can shrink on a redraw.
	ClassDB::bind_method("_connections_layer_draw", &GraphEdit::_connections_layer_draw);
	// The cast is spelled out because a pointer to a member of the derived helper does not convert
	// implicitly to one of GraphEdit.
	ClassDB::bind_method("get_zoom_hbox", static_cast<Object *(GraphEdit::*)()>(&B::_get_zoom_hbox_bind));
	ClassDB::bind_method("set_selected", &GraphEdit::set_selected);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "right_disconnects"), "set_right_disconnects", "is_right_disconnects_enabled");
	// Measured in zoomed pixels: an offset of 200 at zoom 2 puts graph coordinate 100 at the edge.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_offset"), "set_scroll_ofs", "get_scroll_ofs");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "snap_distance"), "set_snap", "get_snap");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_snap"), "set_use_snap", "is_using_snap");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "zoom"), "set_zoom", "get_zoom");

	const PropertyInfo from(Variant::STRING, "from");
	const PropertyInfo from_slot(Variant::INT, "from_slot");
	const PropertyInfo to(Variant::STRING, "to");
	const PropertyInfo to_slot(Variant::INT, "to_slot");
	const PropertyInfo node(Variant::OBJECT, "node", PROPERTY_HINT_RESOURCE_TYPE, "Node");
	const PropertyInfo release_position(Variant::VECTOR2, "release_position");
	// Arguments follow the parameter order of connect_node, so a handler can forward them
	// unchanged.
	ADD_SIGNAL(MethodInfo("connection_request", from, from_slot, to, to_slot));
	ADD_SIGNAL(MethodInfo("disconnection_request", from, from_slot, to, to_slot));
	ADD_SIGNAL(MethodInfo("popup_request", PropertyInfo(Variant::VECTOR2, "position")));
	// No arguments here: the handler has to find the selected nodes itself.
	ADD_SIGNAL(MethodInfo("duplicate_nodes_request"));
	ADD_SIGNAL(MethodInfo("copy_nodes_request"));
	ADD_SIGNAL(MethodInfo("paste_nodes_request"));
	ADD_SIGNAL(MethodInfo("node_selected", node));
	ADD_SIGNAL(MethodInfo("node_unselected", node));
	// Only the attached end is passed: the output port here, the input port in
	// connection_from_empty.
	ADD_SIGNAL(MethodInfo("connection_to_empty", from, from_slot, release_position));
	ADD_SIGNAL(MethodInfo("connection_from_empty", to, to_slot, release_position));
	ADD_SIGNAL(MethodInfo("delete_nodes_request"));
	ADD_SIGNAL(MethodInfo("_begin_node_move"));
	ADD_SIGNAL(MethodInfo("_end_node_move"));
	ADD_SIGNAL(MethodInfo("scroll_offset_changed", PropertyInfo(Variant::VECTOR2, "ofs")));
}
