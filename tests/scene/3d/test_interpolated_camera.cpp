// InterpolatedCamera: following a target only while enabled, which targets
// carry the projection along, the unclamped weight, its target guards and
// the one deprecation report per process.

#include "scene/3d/interpolated_camera.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// The follower sits directly under the root, so a sibling target is reached through a path that
// starts with "../". It is created before each test body, which matters to the test of the
// deprecation report.
class InterpolatedCameraTest : public SpatialFixture {
protected:
	InterpolatedCamera *follower = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		follower = memnew(InterpolatedCamera);
		follower->set_name("follower");
		root()->add_child(follower);
	}
	// One idle frame of p_step seconds.
	void idle(float p_step) { tree->idle(p_step); }
};

} // namespace

TEST_F(InterpolatedCameraTest, FollowsOnlyWhileEnabledAndOnlyASpatial) {
	Spatial *goal = spatial(root(), "goal");
	goal->set_global_transform(Transform(Basis(), Vector3(10, 0, 0)));
	// The target is stored as a path relative to the follower, not as an absolute one.
	follower->set_target(goal);
	EXPECT_EQ(follower->get_target_path(), NodePath("../goal"));
	idle(0.5f);
	EXPECT_EQ(follower->get_global_transform().origin, Vector3());

	follower->set("enabled", true);
	follower->set_speed(1);
	idle(0.5f);
	// The weight is speed times step, 1 * 0.5, so the follower covers half of the 10 units.
	EXPECT_NEAR(follower->get_global_transform().origin.x, 5, 1e-5);
	EXPECT_EQ(follower->get_fov(), 70.0f); // a plain node carries no projection
	// An unclamped weight overshoots.
	follower->set_speed(4);
	idle(0.5f);
	// The weight is now 4 * 0.5 = 2: from 5, twice the remaining 5 units leads to 15, past the
	// goal at 10.
	EXPECT_NEAR(follower->get_global_transform().origin.x, 15, 1e-4);

	// Missing or non-3D targets: nothing moves, nothing is reported.
	errors.clear();
	const Transform before = follower->get_global_transform();
	// An empty path, a path to no node and a path to the root, which is not a 3D node. The last
	// one stays set after the loop, and the checks of set_target below rely on it.
	for (const char *path : { "", "../nowhere", ".." }) {
		follower->set_target_path(NodePath(path));
		idle(0.5f);
		EXPECT_EQ(follower->get_global_transform(), before) << path;
	}
	EXPECT_EQ(errors.count(), 0u);

	// set_target refuses null and anything that is not a 3D node alike.
	for (Object *bad : { (Object *)nullptr, (Object *)root() }) {
		errors.clear();
		follower->set_target(bad);
		EXPECT_EQ(errors.last(), "Parameter \"p_target\" is null.");
		// A refused target leaves the earlier path in place instead of emptying it.
		EXPECT_EQ(follower->get_target_path(), NodePath(".."));
	}
}

TEST_F(InterpolatedCameraTest, ACameraTargetOfTheSameModeCarriesItsProjection) {
	Camera *goal = memnew(Camera);
	root()->add_child(goal);
	follower->set_target(goal);
	follower->set_interpolation_enabled(true);
	struct Case {
		const char *what;
		std::function<void()> set_up;
		Camera::Projection mode;
		float fov, size, near, far;
	};
	// No speed is set, so the default of 1 and a step of 0.5 give a weight of 0.5: fov 70 to 90
	// gives 80, near 1 to 3 gives 2, far 100 to 200 gives 150. The rows share both cameras and
	// their order counts, since the orthogonal row expects the fov of 80 left by the first.
	const Case cases[] = {
		{ "perspective", [&] { follower->set_perspective(70, 1, 100); goal->set_perspective(90, 3, 200); }, Camera::PROJECTION_PERSPECTIVE, 80, 1, 2, 150 },
		{ "orthogonal (the fov stays)", [&] { follower->set_orthogonal(2, 1, 100); goal->set_orthogonal(4, 3, 200); }, Camera::PROJECTION_ORTHOGONAL, 80, 3, 2, 150 },
		{ "frustum becomes perspective", [&] { follower->set_frustum(1, Vector2(), 1, 100); goal->set_frustum(1, Vector2(), 3, 200); goal->set_fov(90); follower->set_fov(70); follower->set_projection(Camera::PROJECTION_FRUSTUM); }, Camera::PROJECTION_PERSPECTIVE, 80, 1, 2, 150 },
		{ "modes differ", [&] { follower->set_perspective(70, 1, 100); goal->set_orthogonal(4, 3, 200); }, Camera::PROJECTION_PERSPECTIVE, 70, 1, 1, 100 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The size is reset before the row's own setup, so rows other than the orthogonal one
		// expect 1, while that one goes from 2 towards 4 and ends at 3.
		follower->set_size(1);
		c.set_up();
		idle(0.5f);
		EXPECT_EQ(follower->get_projection(), c.mode);
		EXPECT_NEAR(follower->get_fov(), c.fov, 1e-4);
		EXPECT_NEAR(follower->get_size(), c.size, 1e-4);
		EXPECT_NEAR(follower->get_znear(), c.near, 1e-4);
		EXPECT_NEAR(follower->get_zfar(), c.far, 1e-4);
	}
}

TEST_F(InterpolatedCameraTest, TheDeprecationIsReportedOncePerProcess) {
	// SetUp has already put one InterpolatedCamera in the tree, which may have used up the report,
	// so the flag is reset before the log is emptied.
	InterpolatedCamera::deprecation_reported = false;
	errors.clear();
	InterpolatedCamera *a = memnew(InterpolatedCamera);
	InterpolatedCamera *b = memnew(InterpolatedCamera);
	root()->add_child(a);
	root()->add_child(b);
	// Creating the nodes and adding them to the tree both fall after the clear, so a second report
	// from either step would show up here.
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].error, "This method has been deprecated and will be removed in the future.");
	EXPECT_EQ(errors.errors[0].message, "InterpolatedCamera has been deprecated and will be removed in Quoven 4.0.");
	EXPECT_EQ(errors.errors[0].type, ERROR_TYPE_WARNING);
	// The deprecation goes to the error log alone; the node's configuration warning stays empty.
	EXPECT_EQ(follower->get_configuration_warning(), "");
	memdelete(a);
	memdelete(b);
}

} // namespace QV_TEST_UNIT
