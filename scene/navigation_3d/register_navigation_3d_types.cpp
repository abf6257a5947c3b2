#include "scene/navigation_3d/register_navigation_3d_types.h"

#include "core/object/class_db.h"
#include "scene/navigation_3d/navigation.h"
#include "scene/navigation_3d/navigation_mesh_instance.h"

void register_scene_navigation_3d_types() {
	ClassDB::register_class<Navigation>();
	ClassDB::register_class<NavigationMeshInstance>();
}
