/*
 * Moves a camera towards its target in the internal idle step, by a weight worked out anew each
 * frame. The target is kept as a path and looked up every time, so a node that has gone is simply
 * not found. Switching interpolation on or off also switches that internal processing.
 */
#include "scene/3d/interpolated_camera.h"

#include "core/object/class_db.h"
#include "scene/main/scene_tree.h"

bool InterpolatedCamera::deprecation_reported = false;

void InterpolatedCamera::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			if (!deprecation_reported) {
				// The flag is static and set before printing, so later cameras skip the message.
				deprecation_reported = true;
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "This method has been deprecated and will be removed in the future.", "InterpolatedCamera has been deprecated and will be removed in Quoven 4.0.", ERROR_TYPE_WARNING);
			}
			break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			if (!enabled) {
				break;
			}
			// An empty path, a missing node or one that is not a Spatial leaves the camera where
			// it is for this frame.
			Spatial *to = Object::cast_to<Spatial>(get_node_or_null(target));
			if (!to) {
				break;
			}
			// At speed 2 and a frame of 0.05 seconds the weight is 0.1, a tenth of the remaining
			// difference.
			const real_t w = speed * (get_tree() ? get_tree()->get_idle_process_time() : 0);
			set_global_transform(get_global_transform().interpolate_with(to->get_global_transform(), w));
			const Camera *cam = Object::cast_to<Camera>(to);
			// The transform has been moved by now, so a target that is no camera, or has another
			// projection, is still followed in position and rotation.
			if (!cam || cam->get_projection() != get_projection()) {
				break;
			}
			const real_t n = get_znear() + (cam->get_znear() - get_znear()) * w;
			const real_t f = get_zfar() + (cam->get_zfar() - get_zfar()) * w;
			if (get_projection() == PROJECTION_ORTHOGONAL) {
				set_orthogonal(get_size() + (cam->get_size() - get_size()) * w, n, f);
			} else {
				set_perspective(get_fov() + (cam->get_fov() - get_fov()) * w, n, f);
			}
		} break;
		default:
			break;
	}
}

void InterpolatedCamera::set_target(Object *p_target) {
	if (!Object::cast_to<Spatial>(p_target)) {
		p_target = nullptr; // anything but a 3D node is refused as missing
	}
	// A null or unsuitable object is reported and the previous target path stays.
	ERR_FAIL_NULL(p_target);
	target = get_path_to(Object::cast_to<Spatial>(p_target));
}

void InterpolatedCamera::set_interpolation_enabled(bool p_enable) {
	// Returning early on an unchanged value avoids switching the processing again.
	if (enabled == p_enable) {
		return;
	}
	enabled = p_enable;
	set_process_internal(enabled);
}

void InterpolatedCamera::_bind_methods() {
	ClassDB::bind_method("set_target_path", &InterpolatedCamera::set_target_path);
	ClassDB::bind_method("get_target_path", &InterpolatedCamera::get_target_path);
	ClassDB::bind_method("set_target", &InterpolatedCamera::set_target);
	ClassDB::bind_method("set_speed", &InterpolatedCamera::set_speed);
	ClassDB::bind_method("get_speed", &InterpolatedCamera::get_speed);
	ClassDB::bind_method("set_interpolation_enabled", &InterpolatedCamera::set_interpolation_enabled);
	ClassDB::bind_method("is_interpolation_enabled", &InterpolatedCamera::is_interpolation_enabled);
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "target"), "set_target_path", "get_target_path");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed"), "set_speed", "get_speed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_interpolation_enabled", "is_interpolation_enabled");
}
