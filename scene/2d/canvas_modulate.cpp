/*
 * Keeps a canvas's modulate colour on the RedoruRezize singleton in step with one node's
 * visibility. Entering or leaving a canvas and visibility changes lead to _apply or _release,
 * which pair the server call with joining or leaving a group keyed by the canvas id. The
 * configuration warning counts that group, so its name and the canvas must agree between the two
 * calls.
 */
#include "scene/2d/canvas_modulate.h"

#include "core/object/class_db.h"
#include "scene/main/scene_tree.h"
#include "servers/redoru_rezize.h"

StringName CanvasModulate::_group() const {
	return "_canvas_modulate_" + itos(get_canvas().get_id());
}

void CanvasModulate::_apply() {
	RedoruRezize::get_singleton()->canvas_set_modulate(get_canvas(), color);
	add_to_group(_group());
}

void CanvasModulate::_release() {
	RedoruRezize::get_singleton()->canvas_set_modulate(get_canvas(), Color(1, 1, 1, 1));
	remove_from_group(_group());
}

void CanvasModulate::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_CANVAS:
			if (is_visible_in_tree()) {
				_apply();
			}
			break;
		case NOTIFICATION_EXIT_CANVAS:
			// A node hidden at this point was never applied, or was released when it was hidden.
			if (is_visible_in_tree()) {
				_release();
			}
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (is_visible_in_tree()) {
				_apply();
			} else {
				_release();
			}
			break;
	}
}

void CanvasModulate::set_color(const Color &p_color) {
	color = p_color;
	// While hidden, the colour is only stored; _apply sends it later.
	if (is_visible_in_tree()) {
		RedoruRezize::get_singleton()->canvas_set_modulate(get_canvas(), color);
	}
}

String CanvasModulate::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	// _group() needs a canvas and get_tree() a tree, so both are reached only past this test.
	if (!is_visible_in_tree() || !is_inside_tree()) {
		return warning;
	}
	List<Node *> nodes;
	get_tree()->get_nodes_in_group(_group(), &nodes);
	// This node is in the group itself, so only a count above one means another node.
	if (nodes.size() > 1 && !warning.empty()) {
		warning += "\n\n"; // the message itself is empty here
	}
	return warning;
}

void CanvasModulate::_bind_methods() {
	ClassDB::bind_method("set_color", &CanvasModulate::set_color);
	ClassDB::bind_method("get_color", &CanvasModulate::get_color);
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
}
