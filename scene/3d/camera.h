#ifndef QV_CAMERA_H
#define QV_CAMERA_H

// Camera: the 3D node a viewport sees its world through. It owns a camera
// of the rendering server and keeps it in step with its projection, its
// transform (with the view offsets), cull mask and environment; it enlists
// with its viewport while in the world, where the viewport's current camera
// decides which one draws, and the current one takes part in the world's
// visibility index. It can sample its own velocity for the Doppler effect
// of positional sound.

#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/math/vector2.h"
#include "core/object/reference.h"
#include "core/templates/rid.h"
#include "core/templates/vector.h"
#include "scene/3d/spatial.h"
#include "scene/3d/spatial_velocity_tracker.h"
#include "scene/main/viewport_sides.h"
#include "scene/resources/environment.h"
#include "scene/resources/world.h"

class Camera : public Spatial, public ViewportCamera, public VisibilityCamera3D {
	QVCLASS(Camera, Spatial);

public:
	enum Projection {
		PROJECTION_PERSPECTIVE,
		PROJECTION_ORTHOGONAL,
		PROJECTION_FRUSTUM,
	};
	enum KeepAspect {
		KEEP_WIDTH,
		KEEP_HEIGHT,
	};
	// Fixed to int: a mode without a name is stored as given; it tracks as
	// the idle step does, and the audio players only ask whether it is off.
	enum DopplerTracking : int {
		DOPPLER_TRACKING_DISABLED,
		DOPPLER_TRACKING_IDLE_STEP,
		DOPPLER_TRACKING_PHYSICS_STEP,
	};
	enum {
		// Sent by the viewport when the camera becomes or stops being current.
		NOTIFICATION_CAMERA_ACTIVATED = ViewportCamera::NOTIFICATION_BECAME_CURRENT,
		NOTIFICATION_CAMERA_DEACTIVATED = ViewportCamera::NOTIFICATION_LOST_CURRENT,
	};

private:
	bool force_projection_update = false; // the next projection setter sends even when nothing changed
	bool current = false; // the wish to be current; the viewport decides while inside the tree
	Viewport *registered_viewport = nullptr; // set between entering and leaving the world
	Projection projection = PROJECTION_PERSPECTIVE;
	real_t fov = 70; // degrees, along the kept axis
	real_t size = 1; // orthogonal and frustum extent along the kept axis
	Vector2 frustum_offset;
	real_t near = 0.05;
	real_t far = 100;
	real_t v_offset = 0;
	real_t h_offset = 0;
	KeepAspect keep_aspect = KEEP_HEIGHT;
	RID camera; // owned
	uint32_t cull_mask = 0xFFFFF;
	Ref<Environment> environment;
	DopplerTracking doppler_tracking = DOPPLER_TRACKING_DISABLED;
	Ref<SpatialVelocityTracker> doppler_tracker;

	// What unproject_position built last, reused while its inputs are the
	// same: scripts and picking call it for many points a frame.
	struct UnprojectCache {
		bool valid = false;
		// Inputs.
		Size2 viewport_size;
		Transform global_transform;
		Projection projection = PROJECTION_PERSPECTIVE;
		real_t fov = 0, size = 0, near = 0, far = 0, v_offset = 0, h_offset = 0;
		KeepAspect keep_aspect = KEEP_HEIGHT;
		// Outputs.
		Transform camera_transform;
		real_t matrix[4][4] = {};
	};
	mutable UnprojectCache unproject_cache;

	Ref<World> _indexer_world() const;
	Array _get_frustum_array() const;
	// Brings the cache up to date for a viewport of p_viewport_size.
	const UnprojectCache &_unproject_inputs(const Size2 &p_viewport_size) const;

protected:
	void _notification(int p_what);
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

	void _update_camera();
	void _update_camera_mode();
	// For a subclass whose view moves while the node and its settings stay
	// put (the clipped camera's pull-in): unprojection then builds anew.
	void _camera_transform_changed() { unproject_cache.valid = false; }
	// Sets up the matrix a query uses for its mode, on a viewport of p_size.
	void _query_matrix(struct CameraMatrix &r_cm, const Size2 &p_size, bool p_orthogonal, real_t p_near) const;

public:
	virtual bool _can_gizmo_scale() const { return false; }
	virtual void _request_camera_update() { _update_camera(); }
	virtual Transform get_camera_transform() const;
	Vector3 project_ray_normal(const Point2 &p_pos) const override;
	Vector3 project_ray_origin(const Point2 &p_pos) const override;
	virtual Vector3 project_local_ray_normal(const Point2 &p_pos) const;
	virtual Point2 unproject_position(const Vector3 &p_pos) const;
	virtual Vector3 project_position(const Point2 &p_point, float p_z_depth) const;
	Vector<Plane> get_frustum() const override;
	bool is_position_behind(const Vector3 &p_pos) const;
	// The camera-space origin and the four near-plane corners.
	Vector<Vector3> get_near_plane_points() const;

	RID get_camera_rid() const override { return camera; }
	RID get_camera() const { return camera; }
	Transform get_global_transform() const override { return Spatial::get_global_transform(); }

	void set_perspective(float p_fovy_degrees, float p_z_near, float p_z_far);
	void set_orthogonal(float p_size, float p_z_near, float p_z_far);
	void set_frustum(float p_size, Vector2 p_offset, float p_z_near, float p_z_far);
	void set_projection(int p_mode);
	Projection get_projection() const { return projection; }
	void set_fov(float p_fov);
	float get_fov() const { return fov; }
	void set_size(float p_size);
	float get_size() const { return size; }
	void set_znear(float p_near);
	float get_znear() const { return near; }
	void set_zfar(float p_far);
	float get_zfar() const { return far; }
	void set_frustum_offset(Vector2 p_offset);
	Vector2 get_frustum_offset() const { return frustum_offset; }
	void set_keep_aspect_mode(int p_aspect);
	KeepAspect get_keep_aspect_mode() const { return keep_aspect; }
	void set_cull_mask(uint32_t p_layers);
	uint32_t get_cull_mask() const { return cull_mask; }
	void set_cull_mask_bit(int p_layer, bool p_enable);
	bool get_cull_mask_bit(int p_layer) const;
	void set_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_environment() const { return environment; }
	void set_h_offset(float p_offset);
	float get_h_offset() const { return h_offset; }
	void set_v_offset(float p_offset);
	float get_v_offset() const { return v_offset; }
	void set_doppler_tracking(int p_tracking);
	DopplerTracking get_doppler_tracking() const { return doppler_tracking; }
	Ref<SpatialVelocityTracker> get_doppler_tracker() const { return doppler_tracker; }

	void make_current() override;
	void clear_current(bool p_enable_next = true);
	void set_current(bool p_current);
	bool is_current() const;

	Camera();
	~Camera() override;
};

#endif // QV_CAMERA_H
