#include "scene/3d/register_3d_types.h"

#include "core/object/class_db.h"
#include "scene/3d/camera.h"
#include "scene/3d/collision_object.h"
#include "scene/3d/listener.h"
#include "scene/3d/visibility_notifier.h"

void register_scene_3d_types() {
	ClassDB::register_class<Camera>();
	ClassDB::register_class<Listener>();
	ClassDB::register_virtual_class<CollisionObject>();
	ClassDB::register_class<VisibilityNotifier>();
}
