/*
 * Lists the 3D navigation classes, the graph node and the instance node, in a static array and
 * returns it as a registration table.
 */
#include "scene/navigation_3d/register_navigation_3d_types.h"

#include "core/object/class_db.h"
#include "scene/navigation_3d/navigation.h"
#include "scene/navigation_3d/navigation_mesh_instance.h"

static const SceneRegistrationEntry navigation_3d_entries[] = {
	QV_SCENE_CLASS(Navigation),
	QV_SCENE_CLASS(NavigationMeshInstance),
};

SceneRegistrationTable scene_navigation_3d_registration() {
	return make_scene_registration_table(navigation_3d_entries);
}
