#ifndef QV_MOBILE_VR_INTERFACE_H
#define QV_MOBILE_VR_INTERFACE_H

// MobileVRInterface: stereo XR for a phone in a head-mounted holder. Both
// eyes share one screen side by side; the head's orientation is fused once
// a frame from the accelerometer, gravity, gyroscope and magnetometer
// readings; each eye gets an off-axis frustum from the display and lens
// geometry and is drawn into its half of the screen through the lens
// distortion pass. Distances are in centimetres except the eye height.

#include "core/math/basis.h"
#include "core/math/vector3.h"
#include "servers/arvr/arvr_interface.h"

class MobileVRInterface : public ARVRInterface {
	QVCLASS(MobileVRInterface, ARVRInterface);

	bool initialized = false;
	Basis head_orientation; // built by the fusion; kept across uninitialize
	float eye_height = 1.85f; // metres above the origin, before the world scale
	uint64_t last_update_usec = 0; // time of the last sensor update

	float iod = 6.0f; // inter-ocular distance
	float display_width = 14.5f; // the whole display, both eyes
	float display_to_lens = 4.0f;
	float oversample = 1.5f; // render target size over the half screen
	float k1 = 0.215f; // lens distortion coefficients
	float k2 = 0.215f;

	int range_update_counter = 0; // updates since the magnetometer range was taken over
	bool gyro_seen = false; // a gyroscope reading above 0.1 since initialize
	bool awaiting_first_sample = false; // the next update takes the readings unfiltered
	Vector3 smoothed_accelerometer;
	Vector3 smoothed_magnetometer;
	Vector3 magnetometer_range_min; // the range in use
	Vector3 magnetometer_range_max;
	Vector3 magnetometer_seen_min; // running extremes of the raw readings
	Vector3 magnetometer_seen_max;

	void _track_magnetometer_range(Vector3 &r_magnetometer);
	void _integrate_gyroscope(const Vector3 &p_gyroscope, float p_dt);
	void _pull_towards_gravity(const Vector3 &p_gravity, float p_dt);
	void _pull_towards_compass(const Vector3 &p_gravity, const Vector3 &p_magnetometer);
	void set_position_from_sensors();

protected:
	static void _bind_methods();

public:
	void set_eye_height(const real_t p_eye_height);
	real_t get_eye_height() const;
	void set_iod(const real_t p_iod);
	real_t get_iod() const;
	void set_display_width(const real_t p_display_width);
	real_t get_display_width() const;
	void set_display_to_lens(const real_t p_display_to_lens);
	real_t get_display_to_lens() const;
	void set_oversample(const real_t p_oversample);
	real_t get_oversample() const;
	void set_k1(const real_t p_k1);
	real_t get_k1() const;
	void set_k2(const real_t p_k2);
	real_t get_k2() const;

	StringName get_name() const override;
	int get_capabilities() const override;
	bool is_initialized() const override;
	bool initialize() override;
	void uninitialize() override;
	Size2 get_render_targetsize() override;
	bool is_stereo() override;
	Transform get_transform_for_eye(ARVRInterface::Eyes p_eye, const Transform &p_cam_transform) override;
	CameraMatrix get_projection_for_eye(ARVRInterface::Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) override;
	void commit_for_eye(ARVRInterface::Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override;
	void process() override;
	void notification(int p_what) override;

	// The fused head orientation, for whoever inspects the tracking.
	Basis get_head_orientation();

	MobileVRInterface();
	~MobileVRInterface() override;
};

#endif // QV_MOBILE_VR_INTERFACE_H
