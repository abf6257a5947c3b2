/*
 * Draws the outline of the control's rectangle on the draw notification, and asks for a redraw
 * whenever the colour or the editor-only flag is set.
 */
#include "scene/gui/reference_rect.h"

#include "core/object/class_db.h"

void ReferenceRect::set_border_color(const Color &p_color) {
	border_color = p_color;
	update();
}

void ReferenceRect::set_editor_only(bool p_enabled) {
	editor_only = p_enabled;
	// The flag is tested while drawing, so the outline appears or goes only with a redraw.
	update();
}

void ReferenceRect::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW && is_inside_tree() && !editor_only) {
		// The last argument turns filling off, leaving the inside clear.
		draw_rect(Rect2(Point2(), get_size()), border_color, false);
	}
}

void ReferenceRect::_bind_methods() {
	ClassDB::bind_method("get_border_color", &ReferenceRect::get_border_color);
	ClassDB::bind_method("set_border_color", &ReferenceRect::set_border_color);
	ClassDB::bind_method("get_editor_only", &ReferenceRect::get_editor_only);
	ClassDB::bind_method("set_editor_only", &ReferenceRect::set_editor_only);
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "border_color"), "set_border_color", "get_border_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_only"), "set_editor_only", "get_editor_only");
}
