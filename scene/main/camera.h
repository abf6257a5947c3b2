#ifndef QV_CAMERA_H
#define QV_CAMERA_H

// Camera: the least of a 3D camera that a viewport needs, until the 3D
// nodes exist: a camera handle on the rendering server, the current flag,
// and the registration with the node's viewport while inside the tree (the
// first camera of a viewport, or one asked to be current, becomes its
// current camera; the current one leaving hands over to the next). No
// transform, projection or frustum of its own.

#include "core/templates/rid.h"
#include "scene/main/node.h"

class Camera : public Node {
	QVCLASS(Camera, Node);

	RID camera; // owned
	bool current = false; // asked to be (or is) its viewport's current camera
	Viewport *registered = nullptr; // the viewport it entered, while inside the tree

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		NOTIFICATION_BECAME_CURRENT = 50,
		NOTIFICATION_LOST_CURRENT = 51,
	};

	RID get_camera_rid() const { return camera; }
	void make_current();
	void clear_current(bool p_enable_next = true);
	void set_current(bool p_current);
	bool is_current() const;

	Camera();
	~Camera() override;
};

#endif // QV_CAMERA_H
