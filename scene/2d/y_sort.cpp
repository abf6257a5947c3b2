/*
 * Keeps the sort switch in the node and on its canvas item in step: the constructor goes through
 * the setter too, so the rendering server knows the state from the start.
 */
#include "scene/2d/y_sort.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

YSort::YSort() {
	set_sort_enabled(true);
}

void YSort::set_sort_enabled(bool p_enabled) {
	sort_enabled = p_enabled;
	RedoruRezize::get_singleton()->canvas_item_set_sort_children_by_y(get_canvas_item(), sort_enabled);
}

void YSort::_bind_methods() {
	ClassDB::bind_method("set_sort_enabled", &YSort::set_sort_enabled);
	ClassDB::bind_method("is_sort_enabled", &YSort::is_sort_enabled);
	ADD_GROUP("Sort", "sort_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "sort_enabled"), "set_sort_enabled", "is_sort_enabled");
}
