#ifndef QV_ARVR_INTERFACE_H
#define QV_ARVR_INTERFACE_H

// ARVRInterface: the base of an XR device's interface to the XR server. The
// rendering server's frame draw calls process() and, for the primary
// interface, the render target size, the eye transforms and projections and
// commit_for_eye(); scripts and cameras call the rest from the main thread.
// The draw may run on a thread of its own, so every operation of a subclass
// holds the base's recursive lock for its whole run.

#include <mutex>

#include "core/math/camera_matrix.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/object/reference.h"
#include "core/templates/rid.h"

class ARVRInterface : public Reference {
	QVCLASS(ARVRInterface, Reference);

public:
	enum Capabilities {
		ARVR_NONE = 0,
		ARVR_MONO = 1,
		ARVR_STEREO = 2,
		ARVR_AR = 4,
		ARVR_EXTERNAL = 8,
	};

	enum Eyes {
		EYE_MONO,
		EYE_LEFT,
		EYE_RIGHT,
	};

	enum Tracking_status {
		ARVR_NORMAL_TRACKING,
		ARVR_EXCESSIVE_MOTION,
		ARVR_INSUFFICIENT_FEATURES,
		ARVR_UNKNOWN_TRACKING,
		ARVR_NOT_TRACKING,
	};

protected:
	mutable std::recursive_mutex interface_lock; // held by every operation of a subclass, getters too
	Tracking_status tracking_state = ARVR_UNKNOWN_TRACKING;

	static void _bind_methods();

public:
	virtual StringName get_name() const;
	virtual int get_capabilities() const = 0;
	virtual bool is_initialized() const = 0;
	virtual bool initialize() = 0;
	virtual void uninitialize() = 0;
	virtual bool get_anchor_detection_is_enabled() const { return false; }
	virtual void set_anchor_detection_is_enabled(bool p_enable) {}
	virtual int get_camera_feed_id() { return 0; }
	virtual Size2 get_render_targetsize() = 0;
	virtual bool is_stereo() = 0;
	virtual Transform get_transform_for_eye(Eyes p_eye, const Transform &p_cam_transform) = 0;
	virtual CameraMatrix get_projection_for_eye(Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) = 0;
	virtual unsigned int get_external_texture_for_eye(Eyes p_eye) { return 0; }
	virtual void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) = 0;
	virtual void process() = 0;
	virtual void notification(int p_what) = 0;

	Tracking_status get_tracking_status() const { return tracking_state; }

	// Whether the XR server names this interface its primary one; the
	// interface keeps no flag of its own.
	bool is_primary();
	// Becoming primary needs an initialised interface; giving the role up
	// only clears it when this interface holds it.
	void set_is_primary(bool p_is_primary);
	// Initialises or uninitialises only when the state differs.
	void set_is_initialized(bool p_initialized);
};

#endif // QV_ARVR_INTERFACE_H
