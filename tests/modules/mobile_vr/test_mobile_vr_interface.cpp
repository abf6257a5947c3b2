// The phone XR interface: its settings and eye geometry, what it draws where
// at commit, and the sensor fusion fed by set sensor readings on a fake
// clock.

#include "modules/mobile_vr/mobile_vr_interface.h"
#include "modules/mobile_vr/register_types.h"
#include "servers/arvr_server.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "tests/support/error_capture.h"
#include "tests/support/test_os.h"

#include "core/object/class_db.h"
#include "core/os/input_default.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace QV_TEST_UNIT {

// An input singleton whose four sensors read what the test sets.
class SensorInput : public InputDefault {
public:
	// Left at their zero defaults these stand for a phone without sensors. The gyroscope is an
	// angular speed in radians per second: the y reading of 1 used below turns the head 0.5 rad in
	// half a second.
	Vector3 gravity, accelerometer, magnetometer, gyroscope;
	Vector3 get_gravity() const override { return gravity; }
	Vector3 get_accelerometer() const override { return accelerometer; }
	Vector3 get_magnetometer() const override { return magnetometer; }
	Vector3 get_gyroscope() const override { return gyroscope; }
};

// Records the lens pass the interface asks for.
class LensRecorder : public RasterizerRecording {
public:
	struct Pass {
		RID target;
		Rect2 rect;
		float k1, k2, oversample;
		Vector2 centre;
	};
	std::vector<Pass> passes;
	std::vector<RID> current_targets;
	void set_current_render_target(RID p_render_target) override { current_targets.push_back(p_render_target); }
	void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) override {
		// The initialiser follows the field order of Pass, where oversample comes before centre,
		// while the parameters arrive the other way round.
		passes.push_back({ p_render_target, p_screen_rect, p_k1, p_k2, p_oversample, p_eye_center });
	}
};

// Gives each test its own server, sensor input and interface, with time moving only through
// step(). The interface is left uninitialised and unknown to the server, so a test that needs
// fusion or the primary role calls initialize() itself.
class MobileVRTest : public testing::Test {
protected:
	// The cast needs the test program to have installed a TestOS as the OS singleton before the
	// fixture is built.
	TestOS *os = (TestOS *)OS::get_singleton();
	ARVRServer *server = nullptr;
	SensorInput *input = nullptr;
	Ref<MobileVRInterface> vr;

	void SetUp() override {
		ClassDB::register_class<MobileVRInterface>();
		server = memnew(ARVRServer);
		input = memnew(SensorInput);
		os->fake_time = true;
		// Ticks are microseconds, so the clock starts at one second rather than at zero.
		os->fake_ticks = 1000000;
		vr.instance();
	}
	void TearDown() override {
		// The interface goes first, while the server it may still be registered with as primary
		// exists; the server goes last.
		vr.unref();
		memdelete(input);
		memdelete(server);
		os->fake_time = false;
		// The OS object outlives the test, so a window size changed by a test is put back for the
		// next one.
		os->window_size = Size2(1024, 600);
	}
	// One fusion step after p_seconds of the fake clock.
	void step(double p_seconds) {
		// Rounding keeps a step such as 0.02 s at exactly 20000 ticks, even if the product lands a
		// hair below it.
		os->fake_ticks += (uint64_t)llround(p_seconds * 1000000.0);
		vr->process();
	}
};

TEST_F(MobileVRTest, SettingsAndDescription) {
	EXPECT_EQ(String(vr->get_name()), "Native mobile");
	EXPECT_EQ(vr->get_capabilities(), ARVRInterface::ARVR_STEREO);
	EXPECT_TRUE(vr->is_stereo());
	EXPECT_FALSE(vr->is_initialized());
	EXPECT_EQ(vr->get_tracking_status(), ARVRInterface::ARVR_UNKNOWN_TRACKING);
	const struct {
		const char *property;
		float value;
	} defaults[] = { { "eye_height", 1.85f }, { "iod", 6.0f }, { "display_width", 14.5f }, { "display_to_lens", 4.0f }, { "oversample", 1.5f }, { "k1", 0.215f }, { "k2", 0.215f } };
	for (const auto &d : defaults) {
		EXPECT_EQ((float)vr->get(d.property), d.value) << d.property;
		// 123.5 has an exact float form, so the round trip through the property can be compared
		// with plain equality.
		vr->set(d.property, 123.5);
		EXPECT_EQ((float)vr->get(d.property), 123.5f) << d.property;
	}
	// A new instance is needed because the loop above left every setting of vr at 123.5. With the
	// default oversample of 1.5 each eye gets half the window width: 1920 / 2 * 1.5 = 1440 by 1080
	// * 1.5 = 1620.
	Ref<MobileVRInterface> fresh;
	fresh.instance();
	os->window_size = Size2(1920, 1080);
	EXPECT_EQ(fresh->get_render_targetsize(), Size2(1440, 1620));
}

TEST_F(MobileVRTest, InitializeMakesItPrimaryAndPlacesTheEyes) {
	const Transform camera(Basis(Vector3(0, 1, 0), 0.3f), Vector3(1, 2, 3));
	// Before initialize the camera passes through unchanged.
	EXPECT_EQ(vr->get_transform_for_eye(ARVRInterface::EYE_LEFT, camera), camera);
	// Processing before initialize must not touch the orientation either.
	vr->process();
	EXPECT_EQ(vr->get_head_orientation(), Basis());

	EXPECT_TRUE(vr->initialize());
	// A repeated initialize is no error: it reports success again.
	EXPECT_TRUE(vr->initialize());
	EXPECT_EQ(server->get_primary_interface(), Ref<ARVRInterface>(vr));
	// The iod of 6 is in centimetres and is split between the eyes, giving 0.03 m to each side;
	// the eye height of 1.85 is already in metres. The mono eye gets the height alone.
	const struct {
		ARVRInterface::Eyes eye;
		Vector3 origin;
	} eyes[] = { { ARVRInterface::EYE_LEFT, Vector3(-0.03f, 1.85f, 0) }, { ARVRInterface::EYE_RIGHT, Vector3(0.03f, 1.85f, 0) }, { ARVRInterface::EYE_MONO, Vector3(0, 1.85f, 0) } };
	for (const auto &e : eyes) {
		const Transform t = vr->get_transform_for_eye(e.eye, Transform());
		EXPECT_TRUE(t.origin.is_equal_approx(e.origin)) << e.eye;
		EXPECT_EQ(t.basis, Basis());
	}
	// The world scale scales both the eye height and the eye distance.
	server->set_world_scale(2);
	EXPECT_TRUE(vr->get_transform_for_eye(ARVRInterface::EYE_RIGHT, Transform()).origin.is_equal_approx(Vector3(0.06f, 3.7f, 0)));
	// The eye offset is applied in the camera's own space, so it turns with the camera before the
	// camera's origin is added.
	EXPECT_TRUE(vr->get_transform_for_eye(ARVRInterface::EYE_RIGHT, camera).origin.is_equal_approx(camera.xform(Vector3(0.06f, 3.7f, 0))));

	// Giving up the primary role only when it still holds it.
	Ref<MobileVRInterface> other;
	other.instance();
	// The role moves to an interface that was never initialised, so the uninitialize of vr must
	// leave it alone.
	server->set_primary_interface(other);
	vr->uninitialize();
	EXPECT_EQ(server->get_primary_interface(), Ref<ARVRInterface>(other));
	EXPECT_TRUE(other->initialize());
	other->uninitialize();
	EXPECT_TRUE(server->get_primary_interface().is_null());
	EXPECT_FALSE(other->is_initialized());

	// Dropped while primary and initialised: it lets go of the server first.
	EXPECT_TRUE(other->initialize());
	server->clear_primary_interface_if(other.ptr());
	other.unref();
}

TEST_F(MobileVRTest, WithoutAServerItRefuses) {
	memdelete(server);
	server = nullptr;
	ErrorCapture errors;
	EXPECT_FALSE(vr->initialize());
	// The origin of 5 tells the two cases apart: with a server an uninitialised interface returns
	// the camera as given, without one it returns the identity and reports an error.
	EXPECT_EQ(vr->get_transform_for_eye(ARVRInterface::EYE_LEFT, Transform(Basis(), Vector3(5, 0, 0))), Transform());
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.errors[0].error, "Parameter \"arvr_server\" is null.");
	EXPECT_EQ(errors.errors[1].error, "Parameter \"arvr_server\" is null.");
	// TearDown drops the interface and then deletes the server, so it needs a live one again.
	server = memnew(ARVRServer);
}

TEST_F(MobileVRTest, EyeFrustaComeFromTheDisplayAndLenses) {
	CameraMatrix left, right, mono;
	// Worked from the defaults, as lengths over the lens distance of 4: the nose side is 3 / 4 =
	// 0.75 and the outer side (14.5 - 6) / 2 / 4 = 1.0625. Oversampling by 1.5 widens each by
	// (0.75 + 1.0625) * 0.5 / 2 = 0.453125, giving 1.203125 and 1.515625. The vertical half is
	// 14.5 / 4 / 4 * 1.5 = 1.359375. The right eye mirrors the left.
	left.set_frustum(-1.515625f, 1.203125f, -1.359375f, 1.359375f, 1, 100);
	right.set_frustum(-1.203125f, 1.515625f, -1.359375f, 1.359375f, 1, 100);
	// The mono eye ignores the display and lens settings and gets a plain 60 degree perspective.
	mono.set_perspective(60.0, 1, 1, 100, false);
	const struct {
		ARVRInterface::Eyes eye;
		const CameraMatrix &expected;
	} cases[] = { { ARVRInterface::EYE_LEFT, left }, { ARVRInterface::EYE_RIGHT, right }, { ARVRInterface::EYE_MONO, mono } };
	for (const auto &c : cases) {
		const CameraMatrix got = vr->get_projection_for_eye(c.eye, 1, 1, 100);
		for (int i = 0; i < 16; i++) {
			EXPECT_FLOAT_EQ(got.matrix[i / 4][i % 4], c.expected.matrix[i / 4][i % 4]) << "eye " << c.eye << " cell " << i;
		}
	}
}

TEST_F(MobileVRTest, CommitDrawsEachEyeIntoItsHalfThroughTheLens) {
	LensRecorder recorder;
	Rasterizer *saved = RedoruRezizeGlobals::rasterizer;
	// The interface reaches the rasterizer through this global, so it must point back at the saved
	// one before the local recorder goes.
	RedoruRezizeGlobals::rasterizer = &recorder;
	// A RID only needs the address of some RID_Data to count as valid; the recorder stores it and
	// never looks inside.
	struct TargetData : RID_Data {} data;
	const RID target(&data);
	vr->commit_for_eye(ARVRInterface::EYE_LEFT, target, Rect2(0, 0, 800, 600));
	vr->commit_for_eye(ARVRInterface::EYE_RIGHT, target, Rect2(0, 0, 800, 600));
	vr->commit_for_eye(ARVRInterface::EYE_MONO, target, Rect2(0, 0, 800, 600));
	{
		ErrorCapture errors;
		// Both refused calls must stop before drawing: the counts of three passes and three target
		// changes checked below leave no room for them.
		vr->commit_for_eye(ARVRInterface::EYE_LEFT, RID(), Rect2(0, 0, 800, 600));
		vr->commit_for_eye(ARVRInterface::EYE_LEFT, target, Rect2());
		ASSERT_EQ(errors.count(), 2u);
		EXPECT_EQ(errors.errors[0].error, "Condition \"!p_render_target.is_valid()\" is true.");
		EXPECT_EQ(errors.errors[1].error, "Condition \"p_screen_rect == Rect2()\" is true.");
	}
	RedoruRezizeGlobals::rasterizer = saved;

	ASSERT_EQ(recorder.passes.size(), 3u);
	// The lens centre is the gap between the middle of a display half and the lens, over the width
	// of that half: (14.5 / 4 - 3) / 7.25 = 0.0862069, with the sign flipped for the right eye.
	// Mono is drawn into the left half with a centre of 0.
	const struct {
		Rect2 rect;
		float centre_x;
	} expected[] = { { Rect2(0, 0, 400, 600), 0.0862069f }, { Rect2(400, 0, 400, 600), -0.0862069f }, { Rect2(0, 0, 400, 600), 0 } };
	for (int i = 0; i < 3; i++) {
		const LensRecorder::Pass &p = recorder.passes[i];
		EXPECT_EQ(p.target, target);
		EXPECT_EQ(p.rect, expected[i].rect) << i;
		EXPECT_NEAR(p.centre.x, expected[i].centre_x, 1e-6) << i;
		EXPECT_EQ(p.centre.y, 0);
		EXPECT_EQ(p.k1, 0.215f);
		EXPECT_EQ(p.k2, 0.215f);
		EXPECT_EQ(p.oversample, 1.5f);
	}
	// No render target is current while the lens pass draws.
	ASSERT_EQ(recorder.current_targets.size(), 3u);
	EXPECT_FALSE(recorder.current_targets[0].is_valid());
}

TEST_F(MobileVRTest, FusionWithoutSensorsOrWithUprightGravityKeepsTheHeadLevel) {
	ASSERT_TRUE(vr->initialize());
	for (int i = 0; i < 30; i++) {
		step(0.02);
	}
	// Exact equality holds here: with all readings zero, thirty steps must not add even rounding
	// noise.
	EXPECT_EQ(vr->get_head_orientation(), Basis());
	EXPECT_EQ(vr->get_tracking_status(), ARVRInterface::ARVR_UNKNOWN_TRACKING);
	// This reading already points along world down, so there is no angle to correct.
	input->gravity = Vector3(0, -9.8f, 0);
	step(0.02);
	EXPECT_TRUE(vr->get_head_orientation().is_equal_approx(Basis()));
}

TEST_F(MobileVRTest, FusionIntegratesTheGyroscopeAndKeepsUsingItOnceSeen) {
	ASSERT_TRUE(vr->initialize());
	input->gyroscope = Vector3(0, 1, 0);
	// 1 rad/s for 0.5 s gives the turn of 0.5 rad about y, and a working gyroscope is enough for
	// normal tracking.
	step(0.5);
	EXPECT_TRUE(vr->get_head_orientation().is_equal_approx(Basis(Vector3(0, 1, 0), 0.5f), 1e-5));
	EXPECT_EQ(vr->get_tracking_status(), ARVRInterface::ARVR_NORMAL_TRACKING);
	// Still now, yet the compass would pull if the gyroscope had not been seen.
	input->gyroscope = Vector3();
	input->gravity = Vector3(0, -9.8f, 0);
	input->magnetometer = Vector3(0, 0, -40);
	step(0.1);
	const Basis held = vr->get_head_orientation();
	// Gravity still levels the head: a turn about y leaves down where it was.
	EXPECT_TRUE(held.is_equal_approx(Basis(Vector3(0, 1, 0), 0.5f), 1e-5));
}

TEST_F(MobileVRTest, FusionTurnsTheSensedDownTowardsWorldDown) {
	ASSERT_TRUE(vr->initialize());
	const float tilt = 0.4f;
	// The reading is 0.4 rad away from world down, since its dot product with (0, -1, 0) is
	// cos(0.4).
	input->gravity = Vector3(std::sin(tilt), -std::cos(tilt), 0) * 9.8f;
	// With dt at 0.05 the factor is 0.05 * 10 = 0.5, so the error goes from 0.4 to 0.2 and, after
	// the second step, to 0.1.
	step(0.05); // acos(d) * dt * 10: half the error per step
	const Vector3 sensed = vr->get_head_orientation().xform(input->gravity.normalized());
	EXPECT_NEAR(std::acos(sensed.dot(Vector3(0, -1, 0))), tilt * 0.5f, 1e-5);
	step(0.05);
	const Vector3 sensed2 = vr->get_head_orientation().xform(input->gravity.normalized());
	EXPECT_NEAR(std::acos(sensed2.dot(Vector3(0, -1, 0))), tilt * 0.25f, 1e-5);
	// Gravity alone cannot tell the heading, and the status stays unknown.
	EXPECT_EQ(vr->get_tracking_status(), ARVRInterface::ARVR_UNKNOWN_TRACKING);
}

TEST_F(MobileVRTest, FusionWithACompassAndNoGyroscopeMovesATenthOfTheWay) {
	ASSERT_TRUE(vr->initialize());
	input->gravity = Vector3(0, -9.8f, 0);
	input->magnetometer = Vector3(30, 0, -30);
	step(0.02);
	// The frame the compass and gravity give: rows -east, down and north.
	const Vector3 down(0, 1, 0);
	const Vector3 east = down.cross(input->magnetometer.normalized()).normalized();
	const Vector3 north = down.cross(east).normalized();
	const Quat sensed = Basis(-east, down, north).get_quat();
	// A tenth of the way from the identity towards 45 degrees is 4.5 degrees. Gravity then has
	// nothing to level, as a turn about y leaves it in place.
	Basis expected(Quat().slerp(sensed, 0.1));
	expected.orthonormalize();
	EXPECT_TRUE(vr->get_head_orientation().is_equal_approx(expected, 1e-5));
	EXPECT_EQ(vr->get_tracking_status(), ARVRInterface::ARVR_NORMAL_TRACKING);
}

TEST_F(MobileVRTest, RegistrationHandsTheServerOneUninitialisedInterface) {
	register_mobile_vr_types();
	// The fixture's own interface was never added, so the one counted comes from the registration.
	ASSERT_EQ(server->get_interface_count(), 1);
	Ref<ARVRInterface> added = server->get_interface(0);
	ASSERT_TRUE(added.is_valid());
	EXPECT_EQ(added->get_class(), "MobileVRInterface");
	EXPECT_FALSE(added->is_initialized());
	EXPECT_EQ(added->reference_get_count(), 2); // the server's and this one
	// Registering only offers the interface; the primary role is taken at initialize.
	EXPECT_TRUE(server->get_primary_interface().is_null());
}

} // namespace QV_TEST_UNIT
