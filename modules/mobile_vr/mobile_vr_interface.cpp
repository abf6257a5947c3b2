#include "modules/mobile_vr/mobile_vr_interface.h"

#include <cmath>

#include "core/object/class_db.h"
#include "core/os/input.h"
#include "core/os/os.h"
#include "servers/arvr_server.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/redoru_rezize_globals.h"

typedef std::lock_guard<std::recursive_mutex> MobileVRLock;

MobileVRInterface::MobileVRInterface() {
}

MobileVRInterface::~MobileVRInterface() {
	if (is_initialized()) {
		uninitialize();
	}
}

StringName MobileVRInterface::get_name() const {
	return "Native mobile";
}

int MobileVRInterface::get_capabilities() const {
	return ARVR_STEREO;
}

Vector3 MobileVRInterface::floor_decimals(const Vector3 &p_vector, float p_decimals) {
	return Vector3(floor_decimals(p_vector.x, p_decimals), floor_decimals(p_vector.y, p_decimals), floor_decimals(p_vector.z, p_decimals));
}

float MobileVRInterface::floor_decimals(float p_value, float p_decimals) {
	const float multiplier = std::pow(10.0f, p_decimals);
	return std::floor(p_value * multiplier) / multiplier;
}

Vector3 MobileVRInterface::low_pass(const Vector3 &p_vector, const Vector3 &p_last_vector, float p_factor) {
	return p_vector + (p_factor * (p_last_vector - p_vector));
}

Vector3 MobileVRInterface::scrub(const Vector3 &p_vector, const Vector3 &p_last_vector, float p_decimals, float p_factor) {
	return low_pass(floor_decimals(p_vector, p_decimals), p_last_vector, p_factor);
}

void MobileVRInterface::set_position_from_sensors() {
	MobileVRLock lock(interface_lock);

	const uint64_t ticks = OS::get_singleton()->get_ticks_usec();
	const float delta_time = (float)((ticks - last_ticks) / 1000000.0);

	Input *input = Input::get_singleton();
	if (!input) {
		last_ticks = ticks;
		return;
	}
	Vector3 acc = input->get_accelerometer();
	const Vector3 gyro = input->get_gyroscope();
	Vector3 grav = input->get_gravity();
	Vector3 magneto = input->get_magnetometer();

	// The range in use is taken over from the running extremes every 22nd update.
	if (mag_count > 20) {
		mag_current_min = mag_next_min;
		mag_current_max = mag_next_max;
		mag_count = 0;
	} else {
		mag_count++;
	}
	for (int i = 0; i < 3; i++) {
		if (magneto[i] > mag_next_max[i]) {
			mag_next_max[i] = magneto[i];
		}
		if (magneto[i] < mag_next_min[i]) {
			mag_next_min[i] = magneto[i];
		}
	}
	// Hard-iron centring: on an axis whose range has been measured, the
	// reading is moved to the middle of that range, which keeps its
	// direction meaningful whatever offset the sensor carries.
	for (int i = 0; i < 3; i++) {
		const float range = mag_current_max[i] - mag_current_min[i];
		if (range > 0) {
			magneto[i] = (float)(magneto[i] - (mag_current_min[i] + mag_current_max[i]) * 0.5);
		}
	}

	if (sensor_first) {
		sensor_first = false;
	} else {
		acc = scrub(acc, last_accerometer_data, 2, 0.2f);
		magneto = scrub(magneto, last_magnetometer_data, 3, 0.3f);
	}
	last_accerometer_data = acc;
	last_magnetometer_data = magneto;

	bool has_grav = false;
	if (grav.length() < 0.1) {
		grav = acc;
		has_grav = acc.length() > 0.1;
	} else {
		has_grav = true;
	}
	const bool has_magneto = magneto.length() > 0.1 && has_grav;
	if (gyro.length() > 0.1) {
		has_gyro = true;
	}

	if (has_gyro) {
		Basis rotate;
		rotate = rotate.rotated(orientation.get_axis(0), gyro.x * delta_time);
		rotate = rotate.rotated(orientation.get_axis(1), gyro.y * delta_time);
		rotate = rotate.rotated(orientation.get_axis(2), gyro.z * delta_time);
		orientation = rotate * orientation;
		tracking_state = ARVR_NORMAL_TRACKING;
	}

	if (!has_gyro && has_magneto) {
		const Quat q1 = orientation.get_quat();
		const Vector3 down = -grav.normalized();
		const Vector3 magneto_east = down.cross(magneto.normalized()).normalized();
		const Vector3 magneto_north = down.cross(magneto_east).normalized();
		const Basis acc_mag_m3(-magneto_east, down, magneto_north);
		const Quat q2 = acc_mag_m3.get_quat();
		orientation = Basis(q1.slerp(q2, 0.1));
		tracking_state = ARVR_NORMAL_TRACKING;
	} else if (has_grav) {
		// Turns the sensed down towards world down at a rate proportional to the error.
		const Vector3 transformed_grav = orientation.xform(grav.normalized());
		const float dot = transformed_grav.dot(Vector3(0, -1, 0));
		if (dot > -1.0 && dot < 1.0) {
			const Vector3 axis = transformed_grav.cross(Vector3(0, -1, 0)).normalized();
			const float angle = std::acos(dot) * delta_time * 10.0f;
			orientation = Basis(axis, angle) * orientation;
		}
	}

	orientation.orthonormalize();
	last_ticks = ticks;
}

#define MOBILE_VR_PROPERTY(m_get, m_set, m_field)        \
	void MobileVRInterface::m_set(const real_t p_value) { \
		MobileVRLock lock(interface_lock);                  \
		m_field = p_value;                                  \
	}                                                       \
	real_t MobileVRInterface::m_get() const {               \
		return m_field;                                     \
	}

MOBILE_VR_PROPERTY(get_eye_height, set_eye_height, eye_height)
MOBILE_VR_PROPERTY(get_iod, set_iod, intraocular_dist)
MOBILE_VR_PROPERTY(get_display_width, set_display_width, display_width)
MOBILE_VR_PROPERTY(get_display_to_lens, set_display_to_lens, display_to_lens)
MOBILE_VR_PROPERTY(get_oversample, set_oversample, oversample)
MOBILE_VR_PROPERTY(get_k1, set_k1, k1)
MOBILE_VR_PROPERTY(get_k2, set_k2, k2)

#undef MOBILE_VR_PROPERTY

bool MobileVRInterface::is_stereo() {
	return true;
}

bool MobileVRInterface::is_initialized() const {
	return initialized;
}

bool MobileVRInterface::initialize() {
	MobileVRLock lock(interface_lock);
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, false);
	if (initialized) {
		return true;
	}
	mag_count = 0;
	has_gyro = false;
	sensor_first = true;
	mag_current_min = Vector3(0, 0, 0);
	mag_current_max = Vector3(0, 0, 0);
	mag_next_min = Vector3(10000, 10000, 10000);
	mag_next_max = Vector3(-10000, -10000, -10000);
	orientation = Basis();
	arvr_server->set_primary_interface(this);
	last_ticks = OS::get_singleton()->get_ticks_usec();
	initialized = true;
	return true;
}

void MobileVRInterface::uninitialize() {
	MobileVRLock lock(interface_lock);
	if (initialized) {
		ARVRServer *arvr_server = ARVRServer::get_singleton();
		if (arvr_server != nullptr) {
			// Only when this interface is the primary one.
			arvr_server->clear_primary_interface_if(this);
		}
	}
	initialized = false;
}

Size2 MobileVRInterface::get_render_targetsize() {
	MobileVRLock lock(interface_lock);
	const Size2 target = OS::get_singleton()->get_window_size();
	return Size2((real_t)(target.width * 0.5 * oversample), target.height * oversample);
}

Transform MobileVRInterface::get_transform_for_eye(ARVRInterface::Eyes p_eye, const Transform &p_cam_transform) {
	MobileVRLock lock(interface_lock);
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, Transform());
	if (!initialized) {
		return p_cam_transform;
	}
	const float world_scale = arvr_server->get_world_scale();
	Transform transform_for_eye;
	if (p_eye == ARVRInterface::EYE_LEFT) {
		transform_for_eye.origin.x = (real_t)(-(intraocular_dist * 0.01 * 0.5 * world_scale));
	} else if (p_eye == ARVRInterface::EYE_RIGHT) {
		transform_for_eye.origin.x = (real_t)(intraocular_dist * 0.01 * 0.5 * world_scale);
	}
	const Transform hmd_transform(orientation, Vector3(0, eye_height * world_scale, 0));
	return p_cam_transform * arvr_server->get_reference_frame() * hmd_transform * transform_for_eye;
}

CameraMatrix MobileVRInterface::get_projection_for_eye(ARVRInterface::Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) {
	MobileVRLock lock(interface_lock);
	CameraMatrix eye;
	if (p_eye == ARVRInterface::EYE_MONO) {
		eye.set_perspective(60.0, p_aspect, p_z_near, p_z_far, false);
		return eye;
	}
	const float f1 = (float)((intraocular_dist * 0.5) / display_to_lens);
	const float f2 = (float)(((display_width - intraocular_dist) * 0.5) / display_to_lens);
	const float f3 = (float)((display_width / 4.0) / display_to_lens);
	const float f4 = (float)(oversample * f3 / p_aspect);
	const float add = (float)((f1 + f2) * (oversample - 1.0) / 2.0);
	if (p_eye == ARVRInterface::EYE_LEFT) {
		eye.set_frustum(-(f2 + add) * p_z_near, (f1 + add) * p_z_near, -f4 * p_z_near, f4 * p_z_near, p_z_near, p_z_far);
	} else {
		eye.set_frustum(-(f1 + add) * p_z_near, (f2 + add) * p_z_near, -f4 * p_z_near, f4 * p_z_near, p_z_near, p_z_far);
	}
	return eye;
}

void MobileVRInterface::commit_for_eye(ARVRInterface::Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) {
	MobileVRLock lock(interface_lock);
	ERR_FAIL_COND(!p_render_target.is_valid());
	ERR_FAIL_COND(p_screen_rect == Rect2());
	Rect2 dest = p_screen_rect;
	Vector2 eye_center;
	dest.size.x *= 0.5;
	if (p_eye == ARVRInterface::EYE_LEFT) {
		eye_center.x = ((-intraocular_dist / 2.0) + (display_width / 4.0)) / (display_width / 2.0);
	} else if (p_eye == ARVRInterface::EYE_RIGHT) {
		// The right half of the rect, wherever the rect itself starts.
		dest.position.x = p_screen_rect.position.x + dest.size.x;
		eye_center.x = ((intraocular_dist / 2.0) - (display_width / 4.0)) / (display_width / 2.0);
	}
	Rasterizer *rasterizer = RSG::rasterizer;
	ERR_FAIL_NULL(rasterizer);
	rasterizer->set_current_render_target(RID());
	rasterizer->output_lens_distorted_to_screen(p_render_target, dest, k1, k2, eye_center, oversample);
}

void MobileVRInterface::process() {
	MobileVRLock lock(interface_lock);
	if (initialized) {
		set_position_from_sensors();
	}
}

void MobileVRInterface::notification(int p_what) {
	MobileVRLock lock(interface_lock);
}

Basis MobileVRInterface::get_orientation() {
	MobileVRLock lock(interface_lock);
	return orientation;
}

void MobileVRInterface::_bind_methods() {
	ClassDB::bind_method("set_eye_height", &MobileVRInterface::set_eye_height);
	ClassDB::bind_method("get_eye_height", &MobileVRInterface::get_eye_height);
	ClassDB::bind_method("set_iod", &MobileVRInterface::set_iod);
	ClassDB::bind_method("get_iod", &MobileVRInterface::get_iod);
	ClassDB::bind_method("set_display_width", &MobileVRInterface::set_display_width);
	ClassDB::bind_method("get_display_width", &MobileVRInterface::get_display_width);
	ClassDB::bind_method("set_display_to_lens", &MobileVRInterface::set_display_to_lens);
	ClassDB::bind_method("get_display_to_lens", &MobileVRInterface::get_display_to_lens);
	ClassDB::bind_method("set_oversample", &MobileVRInterface::set_oversample);
	ClassDB::bind_method("get_oversample", &MobileVRInterface::get_oversample);
	ClassDB::bind_method("set_k1", &MobileVRInterface::set_k1);
	ClassDB::bind_method("get_k1", &MobileVRInterface::get_k1);
	ClassDB::bind_method("set_k2", &MobileVRInterface::set_k2);
	ClassDB::bind_method("get_k2", &MobileVRInterface::get_k2);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "eye_height", PROPERTY_HINT_RANGE, "0.0,3.0,0.1"), "set_eye_height", "get_eye_height");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "iod", PROPERTY_HINT_RANGE, "4.0,10.0,0.1"), "set_iod", "get_iod");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "display_width", PROPERTY_HINT_RANGE, "5.0,25.0,0.1"), "set_display_width", "get_display_width");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "display_to_lens", PROPERTY_HINT_RANGE, "5.0,25.0,0.1"), "set_display_to_lens", "get_display_to_lens");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "oversample", PROPERTY_HINT_RANGE, "1.0,2.0,0.1"), "set_oversample", "get_oversample");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "k1", PROPERTY_HINT_RANGE, "0.1,10.0,0.0001"), "set_k1", "get_k1");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "k2", PROPERTY_HINT_RANGE, "0.1,10.0,0.0001"), "set_k2", "get_k2");
}
