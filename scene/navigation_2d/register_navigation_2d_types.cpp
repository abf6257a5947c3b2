/*
 * Lists the 2D navigation classes in one static array and returns it wrapped as a registration
 * table; a further class takes its include and an entry here.
 */
#include "scene/navigation_2d/register_navigation_2d_types.h"

#include "core/object/class_db.h"
#include "scene/navigation_2d/navigation_2d.h"
#include "scene/navigation_2d/navigation_polygon.h"
#include "scene/navigation_2d/navigation_polygon_instance.h"

static const SceneRegistrationEntry navigation_2d_entries[] = {
	QV_SCENE_CLASS(NavigationPolygon),
	QV_SCENE_CLASS(Navigation2D),
	QV_SCENE_CLASS(NavigationPolygonInstance),
};

SceneRegistrationTable scene_navigation_2d_registration() {
	return make_scene_registration_table(navigation_2d_entries);
}
