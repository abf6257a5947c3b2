#include "scene/2d/visibility_notifier_2d.h"

#include "core/object/class_db.h"
#include "scene/main/viewport.h"

VisibilityNotifier2D::VisibilityNotifier2D() {
	set_notify_transform(true);
}

VisibilityNotifier2D::~VisibilityNotifier2D() {
}

Rect2 VisibilityNotifier2D::_global_rect() const {
	const Transform2D xform = get_global_transform();
	Rect2 box(xform.xform(rect.position), Size2());
	box.expand_to(xform.xform(rect.position + Vector2(rect.size.x, 0)));
	box.expand_to(xform.xform(rect.position + Vector2(0, rect.size.y)));
	box.expand_to(xform.xform(rect.position + rect.size));
	return box;
}

void VisibilityNotifier2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			world = get_viewport() ? get_viewport()->find_world_2d() : Ref<World2D>();
			if (world.is_valid()) {
				world->_register_notifier(this, _global_rect());
			}
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			if (world.is_valid()) {
				world->_update_notifier(this, _global_rect());
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			if (world.is_valid()) {
				Ref<World2D> w = world;
				world.unref();
				w->_remove_notifier(this);
			}
			break;
		default:
			break;
	}
}

void VisibilityNotifier2D::set_rect(const Rect2 &p_rect) {
	rect = p_rect;
	if (world.is_valid()) {
		world->_update_notifier(this, _global_rect());
	}
}

// A handler may free this notifier or the viewport: each step after a
// signal first checks that both still exist.
void VisibilityNotifier2D::_enter_viewport(Viewport *p_viewport) {
	ERR_FAIL_COND(viewports.has(p_viewport));
	viewports.insert(p_viewport);
	static const StringName screen_entered = "screen_entered";
	static const StringName viewport_entered = "viewport_entered";
	const ObjectID self = get_instance_id();
	const ObjectID vp = p_viewport->get_instance_id();
	if (viewports.size() == 1) {
		emit_signal(screen_entered);
		if (!ObjectDB::get_instance(self)) {
			return;
		}
		_screen_enter();
	}
	if (ObjectDB::get_instance(self) && ObjectDB::get_instance(vp)) {
		emit_signal(viewport_entered, p_viewport);
	}
}

void VisibilityNotifier2D::_exit_viewport(Viewport *p_viewport) {
	// The index drops a notifier that leaves before its entry was told:
	// it never entered, so it has nothing to leave.
	if (!viewports.erase(p_viewport)) {
		return;
	}
	static const StringName screen_exited = "screen_exited";
	static const StringName viewport_exited = "viewport_exited";
	const ObjectID self = get_instance_id();
	const bool last = viewports.empty();
	if (ObjectDB::get_instance(p_viewport->get_instance_id()) == p_viewport) {
		emit_signal(viewport_exited, p_viewport);
	}
	if (last && ObjectDB::get_instance(self)) {
		emit_signal(screen_exited);
		if (ObjectDB::get_instance(self)) {
			_screen_exit();
		}
	}
}

void VisibilityNotifier2D::_bind_methods() {
	ClassDB::bind_method("set_rect", &VisibilityNotifier2D::set_rect);
	ClassDB::bind_method("get_rect", &VisibilityNotifier2D::get_rect);
	ClassDB::bind_method("is_on_screen", &VisibilityNotifier2D::is_on_screen);
	ADD_SIGNAL(MethodInfo("viewport_entered", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport")));
	ADD_SIGNAL(MethodInfo("viewport_exited", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport")));
	ADD_SIGNAL(MethodInfo("screen_entered"));
	ADD_SIGNAL(MethodInfo("screen_exited"));
}
