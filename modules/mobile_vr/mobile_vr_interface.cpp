/*
 * Turns phone sensor readings into a head orientation and hands it, with the lens geometry, to the
 * stereo renderer. While initialized, process() runs set_position_from_sensors(), which centres
 * and smooths the readings, integrates the gyroscope once one has been seen, then corrects the
 * result by compass or gravity. head_orientation carries the outcome to get_transform_for_eye(),
 * while get_projection_for_eye() and commit_for_eye() work from the settings alone. initialize()
 * has to come first, as it resets the filter state and the clock from which the first time step is
 * measured.
 */
#include "modules/mobile_vr/mobile_vr_interface.h"

#include <cmath>
#include <utility>

#include "core/object/class_db.h"
#include "core/os/input.h"
#include "core/os/os.h"
#include "servers/arvr_server.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/redoru_rezize_globals.h"

// Recursive because locked methods call each other: process() holds the lock while
// set_position_from_sensors() takes it again, which would deadlock on a plain mutex.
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

namespace {

// Drops sensor noise below one step of p_scale (100: hundredths).
Vector3 mobile_vr_quantize(const Vector3 &p_reading, float p_scale) {
	Vector3 out;
	for (int i = 0; i < 3; i++) {
		// floor rounds towards minus infinity, so with a scale of 100 a reading of 9.818 becomes
		// 9.81 and -0.004 becomes -0.01.
		out[i] = std::floor(p_reading[i] * p_scale) / p_scale;
	}
	return out;
}

} // namespace

// Corrects the reading in place, but only after the extremes have been taken from it; centred
// values would distort the range they are measured by. With -20 to 40 in use on an axis the middle
// is 10, and a reading of 25 leaves as 15.
void MobileVRInterface::_track_magnetometer_range(Vector3 &r_magnetometer) {
	// The range in use follows the running extremes with a lag of 22 updates,
	// so one stray reading does not swing it at once.
	if (range_update_counter > 20) {
		magnetometer_range_min = magnetometer_seen_min;
		magnetometer_range_max = magnetometer_seen_max;
		range_update_counter = 0;
	} else {
		range_update_counter++;
	}
	for (int i = 0; i < 3; i++) {
		magnetometer_seen_max[i] = MAX(magnetometer_seen_max[i], r_magnetometer[i]);
		magnetometer_seen_min[i] = MIN(magnetometer_seen_min[i], r_magnetometer[i]);
	}
	// Hard-iron centring: once an axis has a measured range, the middle of
	// that range is the sensor's own offset and is taken away. An axis whose
	// range is still empty passes unchanged.
	for (int i = 0; i < 3; i++) {
		if (magnetometer_range_max[i] - magnetometer_range_min[i] > 0) {
			r_magnetometer[i] = (float)(r_magnetometer[i] - (magnetometer_range_min[i] + magnetometer_range_max[i]) * 0.5);
		}
	}
}

void MobileVRInterface::_integrate_gyroscope(const Vector3 &p_gyroscope, float p_dt) {
	// The rates are about the head's own axes, as they were before this step.
	Basis turn;
	for (int axis = 0; axis < 3; axis++) {
		// The angle is rate times time: a rate of 0.5 over 0.02 s turns 0.01 radians.
		turn = turn.rotated(head_orientation.get_axis(axis), p_gyroscope[axis] * p_dt);
	}
	// Applied from the left because the axes above are expressed in the outer frame, not in the
	// head's own.
	head_orientation = turn * head_orientation;
	tracking_state = ARVR_NORMAL_TRACKING;
}

void MobileVRInterface::_pull_towards_compass(const Vector3 &p_gravity, const Vector3 &p_magnetometer) {
	// Without a gyroscope the compass and gravity give the whole frame; move a
	// tenth of the way towards it each update to hide the sensors' jitter.
	const Vector3 down = -p_gravity.normalized();
	// down holds the gravity reading reversed. Crossing it with the field drops the field's part
	// along gravity, and the second cross product completes the frame, so the three vectors are
	// perpendicular even where the field dips into the ground.
	const Vector3 east = down.cross(p_magnetometer.normalized()).normalized();
	const Vector3 north = down.cross(east).normalized();
	const Quat sensed = Basis(-east, down, north).get_quat();
	// Interpolating quaternions keeps every step a rotation. The step is per update, not per
	// second: with steady sensors about 35% of the error is left after ten updates (0.9 to the
	// tenth).
	head_orientation = Basis(head_orientation.get_quat().slerp(sensed, 0.1));
	tracking_state = ARVR_NORMAL_TRACKING;
}

void MobileVRInterface::_pull_towards_gravity(const Vector3 &p_gravity, float p_dt) {
	// Turns the sensed down towards world down, faster the larger the error;
	// this is what keeps a gyroscope's drift from tilting the horizon.
	const Vector3 world_down(0, -1, 0);
	// Gravity is read in the phone's frame, so the current orientation carries it into the world;
	// a correct tilt lands it on world_down.
	const Vector3 sensed_down = head_orientation.xform(p_gravity.normalized());
	const float d = sensed_down.dot(world_down);
	// At 1 nothing is left to correct, at -1 the cross product is zero and gives no axis, and
	// rounding can push the dot product just past either end, where acos has no value.
	if (d > -1.0 && d < 1.0) {
		const Vector3 axis = sensed_down.cross(world_down).normalized();
		// Closes dt * 10 of the error: at 0.016 s an error of 0.5 radians shrinks by 0.08. The
		// axis is horizontal, so the heading is not corrected here.
		head_orientation = Basis(axis, std::acos(d) * p_dt * 10.0f) * head_orientation;
	}
}

void MobileVRInterface::set_position_from_sensors() {
	MobileVRLock lock(interface_lock);

	const uint64_t now = OS::get_singleton()->get_ticks_usec();
	const float dt = (float)((now - last_update_usec) / 1000000.0);

	Input *input = Input::get_singleton();
	if (!input) {
		// The clock moves on even without input, so the next step covers only its own interval.
		last_update_usec = now;
		return;
	}
	Vector3 accelerometer = input->get_accelerometer();
	const Vector3 gyroscope = input->get_gyroscope();
	Vector3 gravity = input->get_gravity();
	Vector3 magnetometer = input->get_magnetometer();

	// Has to see the raw reading, before the smoothing below dulls its extremes.
	_track_magnetometer_range(magnetometer);

	// The smoothed values may date from an earlier session, as initialize() does not clear them;
	// the first update overwrites them instead of blending with them.
	if (awaiting_first_sample) {
		awaiting_first_sample = false;
	} else {
		const Vector3 a = mobile_vr_quantize(accelerometer, 100);
		// Keeps a fifth of the old value: from 1.0, a reading of 2.0 gives 1.8. The magnetometer
		// below keeps three tenths, so 10 and 20 give 17.
		accelerometer = (smoothed_accelerometer - a) * 0.2f + a;
		const Vector3 m = mobile_vr_quantize(magnetometer, 1000);
		magnetometer = m + (smoothed_magnetometer - m) * 0.3f;
	}
	smoothed_accelerometer = accelerometer;
	smoothed_magnetometer = magnetometer;

	// Phones without a gravity sensor: the smoothed accelerometer stands in.
	bool gravity_usable = true;
	if (gravity.length() < 0.1) {
		gravity = accelerometer;
		gravity_usable = accelerometer.length() > 0.1;
	}
	const bool magnetometer_usable = magnetometer.length() > 0.1 && gravity_usable;
	// Stays set until the next initialize(), so a head held still, with rates near zero, does not
	// fall back to the compass.
	if (gyroscope.length() > 0.1) {
		gyro_seen = true;
	}

	if (gyro_seen) {
		_integrate_gyroscope(gyroscope, dt);
	}
	// The compass frame already contains gravity, so the two corrections are alternatives. With a
	// gyroscope, gravity steadies the tilt and the heading rests on the integrated rates.
	if (!gyro_seen && magnetometer_usable) {
		_pull_towards_compass(gravity, magnetometer);
	} else if (gravity_usable) {
		_pull_towards_gravity(gravity, dt);
	}

	// Repeated products gather rounding errors that would slowly skew or scale the basis.
	head_orientation.orthonormalize();
	last_update_usec = now;
}

// Defines a setter and getter pair that share the lock with the sensor update and the eye methods.
// Values are stored as given; the ranges in _bind_methods() are property hints.
#define MOBILE_VR_PROPERTY(m_get, m_set, m_field)        \
	void MobileVRInterface::m_set(const real_t p_value) { \
		MobileVRLock lock(interface_lock);                  \
		m_field = p_value;                                  \
	}                                                       \
	real_t MobileVRInterface::m_get() const {               \
		MobileVRLock lock(interface_lock);                  \
		return m_field;                                     \
	}

MOBILE_VR_PROPERTY(get_eye_height, set_eye_height, eye_height)
MOBILE_VR_PROPERTY(get_iod, set_iod, iod)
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
	// A repeated call succeeds without resetting the tracking in progress.
	if (initialized) {
		return true;
	}
	range_update_counter = 0;
	gyro_seen = false;
	awaiting_first_sample = true;
	magnetometer_range_min = Vector3();
	magnetometer_range_max = Vector3();
	// Any first reading widens these at once.
	magnetometer_seen_min = Vector3(10000, 10000, 10000);
	magnetometer_seen_max = Vector3(-10000, -10000, -10000);
	head_orientation = Basis();
	arvr_server->set_primary_interface(this);
	// Without this the first time step would reach back to the last session, or to zero.
	last_update_usec = OS::get_singleton()->get_ticks_usec();
	initialized = true;
	return true;
}

void MobileVRInterface::uninitialize() {
	MobileVRLock lock(interface_lock);
	ARVRServer *server = ARVRServer::get_singleton();
	if (initialized && server) {
		// Another interface may have been made primary since.
		server->clear_primary_interface_if(this);
	}
	initialized = false;
}

Size2 MobileVRInterface::get_render_targetsize() {
	MobileVRLock lock(interface_lock);
	const Size2 window = OS::get_singleton()->get_window_size();
	// A 1920 by 1080 window with an oversample of 1.5 gives 1440 by 1620 for each eye.
	return Size2((real_t)(window.width * 0.5 * oversample), window.height * oversample);
}

Transform MobileVRInterface::get_transform_for_eye(ARVRInterface::Eyes p_eye, const Transform &p_cam_transform) {
	MobileVRLock lock(interface_lock);
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	ERR_FAIL_NULL_V(arvr_server, Transform());
	if (!initialized) {
		return p_cam_transform;
	}
	const float scale = arvr_server->get_world_scale();
	// Half the eye distance (centimetres to metres) to each side of the head.
	const double half_iod = iod * 0.01 * 0.5 * scale;
	Transform eye_offset;
	if (p_eye == ARVRInterface::EYE_LEFT) {
		eye_offset.origin.x = (real_t)-half_iod;
	} else if (p_eye == ARVRInterface::EYE_RIGHT) {
		eye_offset.origin.x = (real_t)half_iod;
	}
	const Transform head(head_orientation, Vector3(0, eye_height * scale, 0));
	// Read from the right: the eye is shifted within the head, the head turned and raised to eye
	// height, then placed by the reference frame and the camera. The eye offset thus turns with
	// the head while the height stays upright.
	return p_cam_transform * arvr_server->get_reference_frame() * head * eye_offset;
}

CameraMatrix MobileVRInterface::get_projection_for_eye(ARVRInterface::Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) {
	MobileVRLock lock(interface_lock);
	CameraMatrix projection;
	if (p_eye == ARVRInterface::EYE_MONO) {
		projection.set_perspective(60.0, p_aspect, p_z_near, p_z_far, false);
		return projection;
	}
	// Slopes at the lens: towards the nose (inner), towards the display's edge
	// (outer) and up/down; the oversampled target widens each side evenly.
	const float inner = (float)((iod * 0.5) / display_to_lens);
	const float outer = (float)(((display_width - iod) * 0.5) / display_to_lens);
	const float quarter = (float)((display_width * 0.25) / display_to_lens);
	const float vertical = (float)(oversample * quarter / p_aspect);
	// The defaults give inner 0.75 and outer 1.0625, together 1.8125. An oversample of 1.5 adds
	// 0.453 to each side, for a total of 2.719, which is 1.5 times as wide.
	const float widen = (float)((inner + outer) * (oversample - 1.0) * 0.5);
	float left = outer + widen;
	float right = inner + widen;
	// Only the right eye gets here, mono having returned above; its nose side is on the left.
	if (p_eye != ARVRInterface::EYE_LEFT) {
		std::swap(left, right);
	}
	// Slopes become extents on the near plane when multiplied by its distance.
	projection.set_frustum(-left * p_z_near, right * p_z_near, -vertical * p_z_near, vertical * p_z_near, p_z_near, p_z_far);
	return projection;
}

void MobileVRInterface::commit_for_eye(ARVRInterface::Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) {
	MobileVRLock lock(interface_lock);
	ERR_FAIL_COND(!p_render_target.is_valid());
	ERR_FAIL_COND(p_screen_rect == Rect2());
	Rect2 half = p_screen_rect;
	half.size.x *= 0.5;
	// The lens centre within the eye's half, from -1 to 1 across it.
	Vector2 lens_centre;
	// With the default sizes the left eye gets 0.625 / 7.25, about 0.086, and the right eye the
	// same value negated.
	const double half_display = display_width * 0.5;
	if (p_eye == ARVRInterface::EYE_LEFT) {
		lens_centre.x = (real_t)((-iod * 0.5 + display_width * 0.25) / half_display);
	} else if (p_eye == ARVRInterface::EYE_RIGHT) {
		// The right half of the rect, wherever the rect itself starts.
		half.position.x = p_screen_rect.position.x + half.size.x;
		lens_centre.x = (real_t)((iod * 0.5 - display_width * 0.25) / half_display);
	}
	Rasterizer *rasterizer = RedoruRezizeGlobals::rasterizer;
	ERR_FAIL_NULL(rasterizer);
	rasterizer->set_current_render_target(RID());
	rasterizer->output_lens_distorted_to_screen(p_render_target, half, k1, k2, lens_centre, oversample);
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

Basis MobileVRInterface::get_head_orientation() {
	MobileVRLock lock(interface_lock);
	return head_orientation;
}

void MobileVRInterface::_bind_methods() {
	// Accessors are bound first because the properties below refer to them by these names.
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
