#ifndef QV_ARVR_INTERFACE_QVNATIVE_H
#define QV_ARVR_INTERFACE_QVNATIVE_H

// ARVRInterfaceQVNative: an XR interface whose every operation forwards to
// the record of function pointers a native library registered. The object
// calls the record's constructor when the record is set and its destructor
// exactly once, when the record is replaced or the object goes.
//
// A record is taken as the library gives it, empty functions included: each
// operation checks the function it is about to call (calling an empty one
// would crash the game), reports it and answers as it does without a record.

#include "modules/qvnative/include/quoven_native.h"
#include "servers/arvr/arvr_interface.h"

class ARVRInterfaceQVNative : public ARVRInterface {
	QVCLASS(ARVRInterfaceQVNative, ARVRInterface);

	const quoven_arvr_interface_qvnative *interface = nullptr; // the library's, not owned; null until set
	void *data = nullptr; // what the record's constructor returned; null while interface is

	// Records from 1.1 on carry the texture, notification and camera feed fields.
	bool has_1_1_fields() const;
	void _cleanup();

protected:
	static void _bind_methods() {}

public:
	// Hands the old record its destructor, then constructs on the new one.
	void set_interface(const quoven_arvr_interface_qvnative *p_interface);

	StringName get_name() const override;
	int get_capabilities() const override;
	bool is_initialized() const override;
	bool initialize() override;
	void uninitialize() override;
	bool get_anchor_detection_is_enabled() const override;
	void set_anchor_detection_is_enabled(bool p_enable) override;
	int get_camera_feed_id() override;
	Size2 get_render_targetsize() override;
	bool is_stereo() override;
	Transform get_transform_for_eye(ARVRInterface::Eyes p_eye, const Transform &p_cam_transform) override;
	CameraMatrix get_projection_for_eye(ARVRInterface::Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) override;
	unsigned int get_external_texture_for_eye(ARVRInterface::Eyes p_eye) override;
	void commit_for_eye(ARVRInterface::Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override;
	void process() override;
	void notification(int p_what) override;

	ARVRInterfaceQVNative();
	~ARVRInterfaceQVNative() override;
};

#endif // QV_ARVR_INTERFACE_QVNATIVE_H
