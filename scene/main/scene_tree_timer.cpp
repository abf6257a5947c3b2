/*
 * Exposes time_left and the timeout signal by name through ClassDB, while the pause mode stays
 * reachable from C++ only.
 */
#include "scene/main/scene_tree_timer.h"

#include "core/object/class_db.h"

void SceneTreeTimer::_bind_methods() {
	ClassDB::bind_method("set_time_left", &SceneTreeTimer::set_time_left);
	ClassDB::bind_method("get_time_left", &SceneTreeTimer::get_time_left);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "time_left"), "set_time_left", "get_time_left");
	ADD_SIGNAL(MethodInfo("timeout"));
}
