#include "scene/3d/camera.h"

#include "core/math/camera_matrix.h"
#include "core/object/class_db.h"
#include "scene/main/viewport.h"
#include "servers/redoru_rezize.h"

Camera::Camera() {
	camera = RedoruRezize::get_singleton()->camera_create();
}

Camera::~Camera() {
	_index(false);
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
				if (registered->get_camera() == this) {
					registered->_camera_make_next_current(this);
				}
				registered->_camera_remove(this);
				registered = nullptr;
			}
			break;
		case NOTIFICATION_BECAME_CURRENT:
			current = true;
			_index(true);
			break;
		case NOTIFICATION_LOST_CURRENT:
			current = false;
			_index(false);
			break;
		case NOTIFICATION_EXIT_WORLD:
			_index(false);
			break;
		case NOTIFICATION_ENTER_WORLD:
			_index(is_current());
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

bool Camera::is_current() const {
	return registered ? registered->get_camera() == this : current;
}

// A current camera takes part in its world's visibility index.
void Camera::_index(bool p_current) {
	if (indexed.is_valid()) {
		Ref<World> w = indexed;
		indexed.unref();
		w->_remove_camera(this);
	}
	if (p_current && is_inside_tree()) {
		indexed = get_viewport()->find_world();
		if (indexed.is_valid()) {
			indexed->_register_camera(this);
		}
	}
}

void Camera::set_global_transform(const Transform &p_transform) {
	global_transform = p_transform;
	if (indexed.is_valid()) {
		indexed->_update_camera(this);
	}
}

Vector<Plane> Camera::get_frustum() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector<Plane>());
	const Size2 viewport_size = get_viewport()->get_visible_rect().size;
	CameraMatrix cm;
	if (projection == PROJECTION_PERSPECTIVE) {
		cm.set_perspective(fov, viewport_size.x / viewport_size.y, near, far, keep_aspect == KEEP_WIDTH);
	} else {
		cm.set_orthogonal(size, viewport_size.x / viewport_size.y, near, far, keep_aspect == KEEP_WIDTH);
	}
	return cm.get_projection_planes(get_camera_transform());
}

void Camera::set_perspective(real_t p_fov, real_t p_near, real_t p_far) {
	projection = PROJECTION_PERSPECTIVE;
	fov = p_fov;
	near = p_near;
	far = p_far;
	if (indexed.is_valid()) {
		indexed->_update_camera(this);
	}
}

void Camera::set_orthogonal(real_t p_size, real_t p_near, real_t p_far) {
	projection = PROJECTION_ORTHOGONAL;
	size = p_size;
	near = p_near;
	far = p_far;
	if (indexed.is_valid()) {
		indexed->_update_camera(this);
	}
}

Transform Camera::get_camera_transform() const {
	Transform t = global_transform;
	t.basis.orthonormalize();
	return t;
}

Vector3 Camera::project_local_ray_normal(const Point2 &p_pos) const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector3());
	const Size2 viewport_size = get_viewport()->get_size();
	if (projection == PROJECTION_ORTHOGONAL) {
		return Vector3(0, 0, -1);
	}
	const Vector2 c = get_viewport()->get_final_transform().xform(p_pos);
	CameraMatrix cm;
	cm.set_perspective(fov, viewport_size.x / viewport_size.y, near, far, keep_aspect == KEEP_WIDTH);
	const Vector2 he = cm.get_viewport_half_extents();
	const float u = c.x / viewport_size.x;
	const float v = c.y / viewport_size.y;
	const Vector3 ray(real_t((double(u) * 2.0 - 1.0) * he.x), real_t(((1.0 - double(v)) * 2.0 - 1.0) * he.y), -near);
	return ray.length() == 0 ? Vector3() : ray.normalized();
}

Vector3 Camera::project_ray_normal(const Point2 &p_pos) const {
	const Vector3 ray = get_camera_transform().basis.xform(project_local_ray_normal(p_pos));
	return ray.length() == 0 ? Vector3() : ray.normalized();
}

Vector3 Camera::project_ray_origin(const Point2 &p_pos) const {
	ERR_FAIL_COND_V(!is_inside_tree(), Vector3());
	const Size2 viewport_size = get_viewport()->get_size();
	ERR_FAIL_COND_V(viewport_size.y == 0, Vector3());
	if (projection == PROJECTION_PERSPECTIVE) {
		return get_camera_transform().origin;
	}
	const Vector2 c = get_viewport()->get_final_transform().xform(p_pos);
	const Vector2 q(c.x / viewport_size.x, c.y / viewport_size.y);
	const real_t aspect = viewport_size.x / viewport_size.y;
	const real_t w = keep_aspect == KEEP_WIDTH ? size : size * aspect;
	const real_t h = keep_aspect == KEEP_WIDTH ? size / aspect : size;
	const Vector3 local(real_t(double(q.x) * w - double(w) * 0.5), real_t((1.0 - double(q.y)) * h - double(h) * 0.5), -near);
	return get_camera_transform().xform(local);
}

void Camera::_bind_methods() {
	ClassDB::bind_method("make_current", &Camera::make_current);
	ClassDB::bind_method("clear_current", &Camera::clear_current, true);
	ClassDB::bind_method("set_current", &Camera::set_current);
	ClassDB::bind_method("is_current", &Camera::is_current);
	ClassDB::bind_method("get_camera_rid", &Camera::get_camera_rid);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "current"), "set_current", "is_current");
}
