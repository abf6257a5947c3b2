#include "scene/3d/visibility_notifier.h"

#include "core/object/class_db.h"
#include "scene/main/viewport.h"

VisibilityNotifier::VisibilityNotifier() {
}

VisibilityNotifier::~VisibilityNotifier() {
}

void VisibilityNotifier::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_ENTER_WORLD:
			if (world.is_valid()) {
				break; // already listed
			}
			world = get_viewport() ? get_viewport()->find_world() : Ref<World>();
			if (world.is_valid()) {
				world->_register_notifier(this, aabb);
			}
			break;
		case NOTIFICATION_EXIT_TREE:
		case NOTIFICATION_EXIT_WORLD:
			if (world.is_valid()) {
				Ref<World> w = world;
				world.unref();
				w->_remove_notifier(this);
			}
			break;
		default:
			break;
	}
}

void VisibilityNotifier::set_aabb(const AABB &p_aabb) {
	aabb = p_aabb;
	if (world.is_valid()) {
		world->_update_notifier(this, aabb);
	}
}

// A handler may free this notifier or the camera: each step after a signal
// first checks that both still exist.
void VisibilityNotifier::_enter_camera(Object *p_camera) {
	ERR_FAIL_COND(cameras.has(p_camera));
	cameras.insert(p_camera);
	static const StringName screen_entered = "screen_entered";
	static const StringName camera_entered = "camera_entered";
	const ObjectID self = get_instance_id();
	const ObjectID camera = p_camera->get_instance_id();
	if (cameras.size() == 1) {
		emit_signal(screen_entered);
		if (!ObjectDB::get_instance(self)) {
			return;
		}
		_screen_enter();
	}
	if (ObjectDB::get_instance(self) && ObjectDB::get_instance(camera)) {
		emit_signal(camera_entered, p_camera);
	}
}

void VisibilityNotifier::_exit_camera(Object *p_camera) {
	// The index drops a notifier that leaves before its entry was told:
	// it never entered, so it has nothing to leave.
	if (!cameras.erase(p_camera)) {
		return;
	}
	static const StringName screen_exited = "screen_exited";
	static const StringName camera_exited = "camera_exited";
	const ObjectID self = get_instance_id();
	const bool last = cameras.empty();
	if (ObjectDB::get_instance(p_camera->get_instance_id()) == p_camera) {
		emit_signal(camera_exited, p_camera);
	}
	if (last && ObjectDB::get_instance(self)) {
		emit_signal(screen_exited);
		if (ObjectDB::get_instance(self)) {
			_screen_exit();
		}
	}
}

void VisibilityNotifier::_bind_methods() {
	ClassDB::bind_method("is_on_screen", &VisibilityNotifier::is_on_screen);
	ADD_SIGNAL(MethodInfo("camera_entered", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Camera")));
	ADD_SIGNAL(MethodInfo("camera_exited", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Camera")));
	ADD_SIGNAL(MethodInfo("screen_entered"));
	ADD_SIGNAL(MethodInfo("screen_exited"));
}
