#include "scene/navigation_2d/register_navigation_2d_types.h"

#include "core/object/class_db.h"
#include "scene/navigation_2d/navigation_2d.h"
#include "scene/navigation_2d/navigation_polygon.h"
#include "scene/navigation_2d/navigation_polygon_instance.h"

void register_scene_navigation_2d_types() {
	ClassDB::register_class<NavigationPolygon>();
	ClassDB::register_class<Navigation2D>();
	ClassDB::register_class<NavigationPolygonInstance>();
}
