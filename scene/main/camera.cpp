/*
 * Ties a server-side camera handle to the viewport the node lives in. While registered, the
 * viewport's record decides which camera is current, and its notifications keep the local flag in
 * step. Outside the tree the flag is only a wish, acted on when the node enters.
 */
#include "scene/main/camera.h"

#include "core/object/class_db.h"
#include "scene/main/viewport.h"
#include "servers/redoru_rezize.h"

Camera::Camera() {
	camera = RedoruRezize::get_singleton()->camera_create();
}

Camera::~Camera() {
	RedoruRezize::get_singleton()->free(camera);
}

void Camera::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			registered = get_viewport();
			if (registered) {
				const bool first = registered->_camera_add(this);
				if (current || first) {
					registered->_camera_set(this);
				}
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			if (registered) {
				// The successor is picked while this camera is still registered, and only then is
				// it removed.
				if (registered->get_camera() == this) {
					registered->_camera_make_next_current(this);
				}
				registered->_camera_remove(this);
				registered = nullptr;
			}
			break;
		case NOTIFICATION_BECAME_CURRENT:
			current = true;
			break;
		case NOTIFICATION_LOST_CURRENT:
			current = false;
			break;
		default:
			break;
	}
}

void Camera::make_current() {
	current = true;
	if (registered) {
		registered->_camera_set(this);
	}
}

void Camera::clear_current(bool p_enable_next) {
	current = false;
	// A camera that is not the current one only drops its flag, so it cannot unseat another.
	if (!registered || registered->get_camera() != this) {
		return;
	}
	if (p_enable_next) {
		registered->_camera_make_next_current(this);
	} else {
		registered->_camera_set(nullptr);
	}
}

void Camera::set_current(bool p_current) {
	if (p_current) {
		make_current();
	} else {
		clear_current();
	}
}

// Asks the viewport when there is one, since the flag alone may be just a request.
bool Camera::is_current() const {
	return registered ? registered->get_camera() == this : current;
}

void Camera::_bind_methods() {
	ClassDB::bind_method("make_current", &Camera::make_current);
	ClassDB::bind_method("clear_current", &Camera::clear_current, true);
	ClassDB::bind_method("set_current", &Camera::set_current);
	ClassDB::bind_method("is_current", &Camera::is_current);
	ClassDB::bind_method("get_camera_rid", &Camera::get_camera_rid);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "current"), "set_current", "is_current");
}
