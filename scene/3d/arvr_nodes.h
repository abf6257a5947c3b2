#ifndef QV_ARVR_NODES_H
#define QV_ARVR_NODES_H

// The XR scene nodes. An ARVROrigin stands for the centre of the tracking
// space in the game world; its direct children follow what the XR server
// tracks: the ARVRCamera takes the head pose and the primary interface's
// projection, an ARVRController a controller tracker with its joypad, an
// ARVRAnchor an anchor tracker. Everything runs on the main thread, from
// the idle pass; trackers are looked up anew every frame, so one that
// appears or goes away takes effect in the next frame.

#include "scene/3d/camera.h"
#include "scene/3d/spatial.h"
#include "scene/resources/mesh.h"

class ARVRCamera : public Camera {
	QVCLASS(ARVRCamera, Camera);

protected:
	void _notification(int p_what);

public:
	String get_configuration_warning() const override;

	Vector3 project_local_ray_normal(const Point2 &p_pos) const override;
	Point2 unproject_position(const Vector3 &p_pos) const override;
	Vector3 project_position(const Point2 &p_point, float p_z_depth) const override;
	Vector<Plane> get_frustum() const override;
};

class ARVRController : public Spatial {
	QVCLASS(ARVRController, Spatial);

	int controller_id = 1;
	bool is_active = true; // the tracker was found in the last idle frame
	int button_states = 0; // bit i: joypad button i held at the last idle frame
	Ref<Mesh> mesh; // the tracker's mesh as last seen

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_controller_id(int p_controller_id) { controller_id = p_controller_id; }
	int get_controller_id() const { return controller_id; }
	String get_controller_name() const;
	int get_joystick_id() const;
	int is_button_pressed(int p_button) const;
	float get_joystick_axis(int p_axis) const;
	real_t get_rumble() const;
	void set_rumble(real_t p_rumble);
	bool get_is_active() const { return is_active; }
	int get_hand() const;
	Ref<Mesh> get_mesh() const { return mesh; }

	String get_configuration_warning() const override;
};

class ARVRAnchor : public Spatial {
	QVCLASS(ARVRAnchor, Spatial);

	int anchor_id = 1;
	bool is_active = true; // the tracker was found in the last idle frame
	Vector3 size; // the tracker's scale times the world scale
	Ref<Mesh> mesh; // the tracker's mesh as last seen

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_anchor_id(int p_anchor_id) { anchor_id = p_anchor_id; }
	int get_anchor_id() const { return anchor_id; }
	String get_anchor_name() const;
	bool get_is_active() const { return is_active; }
	Vector3 get_size() const { return size; }
	// Through the anchor's position, with its up axis as the normal.
	Plane get_plane() const;
	Ref<Mesh> get_mesh() const { return mesh; }

	String get_configuration_warning() const override;
};

class ARVROrigin : public Spatial {
	QVCLASS(ARVROrigin, Spatial);

	ARVRCamera *tracked_camera = nullptr; // written only by the camera entering and leaving

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_tracked_camera(ARVRCamera *p_tracked_camera) { tracked_camera = p_tracked_camera; }
	ARVRCamera *get_tracked_camera() const { return tracked_camera; }
	void set_world_scale(float p_world_scale);
	float get_world_scale() const;

	String get_configuration_warning() const override;
};

#endif // QV_ARVR_NODES_H
