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
#include "servers/arvr_interface.h"

class MobileVRInterface : public ARVRInterface {
	QVCLASS(MobileVRInterface, ARVRInterface);

	bool initialized = false;
	Basis orientation; // the head's, built by the fusion
	float eye_height = 1.85f; // metres above the origin, before the world scale
	uint64_t last_ticks = 0; // microseconds of the last sensor update

	float intraocular_dist = 6.0f;
	float display_width = 14.5f;
	float display_to_lens = 4.0f;
	float oversample = 1.5f;
	float k1 = 0.215f;
	float k2 = 0.215f;

	int mag_count = 0; // updates since the magnetometer range was last taken over
	bool has_gyro = false; // a gyroscope reading above 0.1 was seen since initialize
	bool sensor_first = false; // the next update is the first
	Vector3 last_accerometer_data;
	Vector3 last_magnetometer_data;
	Vector3 mag_current_min;
	Vector3 mag_current_max;
	Vector3 mag_next_min;
	Vector3 mag_next_max;

	float floor_decimals(float p_value, float p_decimals);
	Vector3 floor_decimals(const Vector3 &p_vector, float p_decimals);
	Vector3 low_pass(const Vector3 &p_vector, const Vector3 &p_last_vector, float p_factor);
	Vector3 scrub(const Vector3 &p_vector, const Vector3 &p_last_vector, float p_decimals, float p_factor);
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

	Basis get_orientation();

	MobileVRInterface();
	~MobileVRInterface() override;
};

#endif // QV_MOBILE_VR_INTERFACE_H
