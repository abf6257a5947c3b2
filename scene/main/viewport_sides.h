#ifndef QV_VIEWPORT_SIDES_H
#define QV_VIEWPORT_SIDES_H

// The sides of the nodes a viewport deals with that live in areas above
// this one (the 2D and 3D nodes): each node class implements its side, and
// the viewport, which holds them as nodes or objects, reaches it by a
// cross-cast. Kept apart from viewport.h so that those nodes' headers stay
// light.

#include "core/math/transform.h"
#include "core/math/vector2.h"
#include "core/object/reference.h"
#include "core/templates/rid.h"

class InputEvent;
class Viewport;

// What physics picking calls on a 2D collision object that the pointer
// meets (CollisionObject2D implements it).
class PickTarget2D {
public:
	virtual void _mouse_enter() = 0;
	virtual void _mouse_exit() = 0;
	virtual void _input_event(Object *p_viewport, const Ref<InputEvent> &p_event, int p_shape) = 0;

protected:
	virtual ~PickTarget2D() {}
};

// What a viewport asks of its 3D cameras (Camera implements it).
class ViewportCamera {
public:
	enum {
		// Sent by the viewport to the camera that gains or loses the place
		// of its current camera.
		NOTIFICATION_BECAME_CURRENT = 50,
		NOTIFICATION_LOST_CURRENT = 51,
	};

	virtual RID get_camera_rid() const = 0;
	virtual Transform get_global_transform() const = 0;
	// The ray through a point of the viewport: origin, and unit direction
	// in the world.
	virtual Vector3 project_ray_origin(const Point2 &p_pos) const = 0;
	virtual Vector3 project_ray_normal(const Point2 &p_pos) const = 0;
	virtual void make_current() = 0;

protected:
	virtual ~ViewportCamera() {}
};

// What a viewport asks of its 3D audio listeners (Listener implements it).
class ViewportListener {
public:
	virtual void make_current() = 0;

protected:
	virtual ~ViewportListener() {}
};

// What physics picking calls on a 3D collision object that a ray from the
// current camera meets (CollisionObject implements it).
class PickTarget3D {
public:
	virtual Transform get_global_transform() const = 0;
	virtual bool get_capture_input_on_drag() const = 0;
	virtual void _mouse_enter() = 0;
	virtual void _mouse_exit() = 0;
	virtual void _input_event(Object *p_camera, const Ref<InputEvent> &p_event, const Vector3 &p_position, const Vector3 &p_normal, int p_shape) = 0;

protected:
	virtual ~PickTarget3D() {}
};

#endif // QV_VIEWPORT_SIDES_H
