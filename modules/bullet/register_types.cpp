/*
 * Makes Bullet available as a physics server and defines its project setting.
 */
#include "modules/bullet/register_types.h"

#include "core/config/project_settings.h"
#include "modules/bullet/bullet_physics_server.h"

static PhysicsServer *_createBulletPhysicsCallback() {
	return memnew(BulletPhysicsServer);
}

void register_bullet_types() {
	// The server is created later through the callback, so registering costs no physics world.
	PhysicsServerManager::register_server("Bullet", &_createBulletPhysicsCallback);
	PhysicsServerManager::set_default_server("Bullet", 1);

	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (ps) {
		// The setting must exist before its property info is attached below.
		GLOBAL_DEF("physics/3d/active_soft_world", true);
		ps->set_custom_property_info("physics/3d/active_soft_world", PropertyInfo(Variant::BOOL, "physics/3d/active_soft_world"));
	}
}

void unregister_bullet_types() {}
