#ifndef QV_INTERPOLATED_CAMERA_H
#define QV_INTERPOLATED_CAMERA_H

// InterpolatedCamera: a camera that, while enabled, closes a part of the
// distance to a target node every idle frame (speed times the frame time):
// its transform, and, when the target is a camera with the same kind of
// projection, its depth range and its field of view or size. Deprecated:
// the first one to enter a tree says so, once for the whole process.

#include "core/string/node_path.h"
#include "scene/3d/camera.h"

class InterpolatedCamera : public Camera {
	QVCLASS(InterpolatedCamera, Camera);

	NodePath target; // relative to this node
	bool enabled = false; // mirrors the internal idle processing
	real_t speed = 1; // fraction of the remaining difference closed per second

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Whether the deprecation has been reported in this process.
	static bool deprecation_reported;

	String get_configuration_warning() const override { return String(); }

	void set_target_path(const NodePath &p_path) { target = p_path; }
	NodePath get_target_path() const { return target; }
	void set_target(Object *p_target);
	void set_speed(real_t p_speed) { speed = p_speed; }
	real_t get_speed() const { return speed; }
	void set_interpolation_enabled(bool p_enable);
	bool is_interpolation_enabled() const { return enabled; }
};

#endif // QV_INTERPOLATED_CAMERA_H
