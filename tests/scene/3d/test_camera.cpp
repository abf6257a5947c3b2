// Camera: its defaults, what its setters send to the rendering server and
// their guards, the current-camera hand-over between cameras of one
// viewport, Doppler tracking, and the projection queries in the three
// projection modes.

#include "core/os/engine.h"
#include "scene/3d/camera.h"
#include "scene/main/viewport.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// Logs the viewport's activation notifications as "name:ON" / "name:OFF".
class LogCamera : public Camera {
	QVCLASS(LogCamera, Camera);

protected:
	// The name is read when the notification arrives, so a camera has to be named before it can be
	// activated; an unnamed one could not be told apart in the log.
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_CAMERA_ACTIVATED || p_what == NOTIFICATION_CAMERA_DEACTIVATED) {
			scene_log().push_back(std::string(String(get_name()).utf8().get_data()) + (p_what == NOTIFICATION_CAMERA_ACTIVATED ? ":ON" : ":OFF"));
		}
	}
	static void _bind_methods() {}
};

// Fixture for the tests below. They share the scene log that LogCamera writes to and the root
// viewport, whose size the expected pixel and plane numbers rest on.
class CameraTest : public SpatialFixture {
protected:
	void SetUp() override {
		SpatialFixture::SetUp();
		// SetUp runs again for each test while the class registry outlives them, so this static
		// flag lets LogCamera be registered once per process.
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<LogCamera>();
		}
		// The aspect is 2 and the centre pixel is (100, 50). The projection tests count on both: a
		// kept height of 2, for example, gives a width of 4.
		root()->set_size(Size2(200, 100));
	}
	// Names the camera before adding it, because entering the tree may activate it at once and the
	// log entry needs the name. Without a parent the camera stays outside the tree and the caller
	// has to add or delete it.
	LogCamera *cam(const String &p_name, Node *p_parent = nullptr) {
		LogCamera *c = memnew(LogCamera);
		c->set_name(p_name);
		if (p_parent) {
			p_parent->add_child(c);
		}
		return c;
	}
	// Copies the entries that contain a colon, then empties the whole log, so each call yields
	// what happened since the one before. Calling it and ignoring the result discards the entries
	// so far.
	static std::vector<std::string> taken() {
		std::vector<std::string> out = scene_log_with(":");
		scene_log().clear();
		return out;
	}
};

void expect_near(const Vector3 &p_a, const Vector3 &p_b, double p_eps = 1e-5) {
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(p_a[i], p_b[i], p_eps) << "axis " << i;
	}
}

} // namespace

TEST_F(CameraTest, StartsWithItsDefaultsAndSendsOnlyWhatChanged) {
	// Recording starts before the camera exists, because the expected list begins with the calls
	// made during its construction.
	record();
	Camera *c = Object::cast_to<Camera>(ClassDB::instance("Camera"));
	ASSERT_TRUE(c);
	const std::string rid = spy_rid(c->get_camera());
	// The default mask 1048575 is 0xFFFFF, the lowest twenty bits set.
	EXPECT_EQ(spy->with("camera_"), (std::vector<std::string>{ "camera_create()", "camera_set_perspective(" + rid + ", 70, 0.05, 100)", "camera_set_cull_mask(" + rid + ", 1048575)" }));
	EXPECT_EQ(c->get_projection(), Camera::PROJECTION_PERSPECTIVE);
	EXPECT_EQ(c->get_size(), 1.0f);
	EXPECT_EQ(c->get_keep_aspect_mode(), Camera::KEEP_HEIGHT);
	EXPECT_EQ(c->get_doppler_tracking(), Camera::DOPPLER_TRACKING_DISABLED);
	EXPECT_EQ(c->get("h_offset"), Variant(0.0f));
	EXPECT_TRUE(c->get_environment().is_null());
	EXPECT_FALSE(c->is_current());
	EXPECT_TRUE(c->is_scale_disabled());
	EXPECT_EQ(c->get("cull_mask"), Variant(int64_t(1048575)));

	// Each setter's server calls, starting from a fresh log.
	Ref<Environment> env;
	env.instance();
	// Several setters resend the whole projection even when their own value has nothing to do with
	// it or has not changed, so this line recurs in the expected lists.
	const std::string p70 = "camera_set_perspective(" + rid + ", 70, 0.05, 100)";
	struct Case {
		const char *what;
		std::function<void()> call;
		// The complete list of camera calls in the order sent; an empty list means the setter must
		// stay silent.
		std::vector<std::string> sent;
	};
	// The cases run in order on one camera, and each starts from the state the previous one left.
	// The cull bit case adds bit 31 to the mask 5, giving 2147483648 + 5 = 2147483653, and the
	// return to perspective keeps fov 70 but takes over near 1 and far 50 from the frustum case.
	// Reordering or removing a case changes what later ones expect.
	const Case cases[] = {
		{ "same perspective", [&] { c->set_perspective(70, 0.05f, 100); }, {} },
		{ "same fov", [&] { c->set_fov(70); }, { p70 } },
		{ "cull mask", [&] { c->set_cull_mask(5); }, { "camera_set_cull_mask(" + rid + ", 5)", p70 } },
		{ "cull bit", [&] { c->set_cull_mask_bit(31, true); }, { "camera_set_cull_mask(" + rid + ", 2147483653)", p70 } },
		{ "keep width", [&] { c->set_keep_aspect_mode(Camera::KEEP_WIDTH); }, { "camera_set_use_vertical_aspect(" + rid + ", True)", p70 } },
		{ "environment", [&] { c->set_environment(env); }, { "camera_set_environment(" + rid + ", " + spy_rid(env->get_rid()) + ")", p70 } },
		{ "no environment", [&] { c->set_environment(Ref<Environment>()); }, { "camera_set_environment(" + rid + ", #0)", p70 } },
		{ "orthogonal", [&] { c->set_orthogonal(4, 1, 50); }, { "camera_set_orthogonal(" + rid + ", 4, 1, 50)" } },
		{ "same orthogonal", [&] { c->set_orthogonal(4, 1, 50); }, {} },
		{ "frustum", [&] { c->set_frustum(2, Vector2(1, 0), 1, 50); }, { "camera_set_frustum(" + rid + ", 2, (1, 0), 1, 50)" } },
		{ "same frustum", [&] { c->set_frustum(2, Vector2(1, 0), 1, 50); }, {} },
		{ "offset", [&] { c->set_frustum_offset(Vector2(0, 1)); }, { "camera_set_frustum(" + rid + ", 2, (0, 1), 1, 50)" } },
		{ "projection back", [&] { c->set_projection(Camera::PROJECTION_PERSPECTIVE); }, { "camera_set_perspective(" + rid + ", 70, 1, 50)" } },
		{ "bad projection", [&] { c->set_projection(3); }, {} },
		{ "doppler", [&] { c->set_doppler_tracking(Camera::DOPPLER_TRACKING_IDLE_STEP); }, { "camera_set_perspective(" + rid + ", 70, 1, 50)" } },
		{ "same doppler", [&] { c->set_doppler_tracking(Camera::DOPPLER_TRACKING_IDLE_STEP); }, {} },
		{ "offset outside the tree", [&] { c->set_h_offset(2); }, {} },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		spy->clear();
		k.call();
		EXPECT_EQ(spy->with("camera_"), k.sent);
	}
	// Still perspective: the unknown mode 3 was dropped, and the error count below shows that this
	// happens without a report.
	EXPECT_EQ(c->get_projection(), Camera::PROJECTION_PERSPECTIVE);
	// Outside the tree the offset is stored although nothing was sent for it.
	EXPECT_EQ(c->get_h_offset(), 2.0f);
	EXPECT_EQ(errors.count(), 0u);
	memdelete(c);
}

TEST_F(CameraTest, GuardsReportAndChangeNothing) {
	Camera *c = memnew(Camera);
	struct Case {
		std::function<void()> call;
		std::string report;
	};
	// Values just past each limit. 16384.01f is stored as about 16384.0098, since floats of that
	// size lie about 0.002 apart, so it is still above the bound.
	const Case cases[] = {
		{ [&] { c->set_fov(0.5f); }, "Condition \"p_fov < 1 || p_fov > 179\" is true." },
		{ [&] { c->set_fov(180); }, "Condition \"p_fov < 1 || p_fov > 179\" is true." },
		{ [&] { c->set_size(0.05f); }, "Condition \"p_size < 0.1 || p_size > 16384\" is true." },
		{ [&] { c->set_size(16384.01f); }, "Condition \"p_size < 0.1 || p_size > 16384\" is true." },
		{ [&] { c->set_cull_mask_bit(32, true); }, "Index p_layer = 32 is out of bounds (32 = 32)." },
		{ [&] { c->set_cull_mask_bit(-1, true); }, "Index p_layer = -1 is out of bounds (32 = 32)." },
		{ [&] { EXPECT_FALSE(c->get_cull_mask_bit(32)); }, "Index p_layer = 32 is out of bounds (32 = 32)." },
	};
	for (const Case &k : cases) {
		// Cleared for each case, so that a guard that stays silent cannot pass on the report of
		// the case before.
		errors.clear();
		k.call();
		EXPECT_EQ(errors.last(), k.report);
	}
	// These are the defaults from construction, so no refused call left a partial change behind.
	EXPECT_EQ(c->get_fov(), 70.0f);
	EXPECT_EQ(c->get_size(), 1.0f);
	EXPECT_EQ(c->get_cull_mask(), 0xFFFFFu);
	// The bounds themselves, and the float nearest 0.1, are accepted.
	errors.clear();
	c->set_fov(1);
	c->set_fov(179);
	c->set_size(16384);
	// As a float 0.1 is about 0.1000000015, slightly above the double 0.1 in the guard, so the
	// comparison lets it through.
	c->set_size(0.1f);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(c->get_size(), 0.1f);
	memdelete(c);
}

TEST_F(CameraTest, TheViewportKeepsOneCurrentCamera) {
	// The first camera to enter a viewport that has none becomes current without asking; the
	// second does not displace it.
	LogCamera *a = cam("a", root());
	LogCamera *b = cam("b", root());
	EXPECT_EQ(taken(), (std::vector<std::string>{ "a:ON" }));
	EXPECT_TRUE(a->is_current());
	EXPECT_FALSE(b->is_current());

	// Asked to be current before entering: it takes over.
	LogCamera *c = cam("c");
	c->set_current(true);
	EXPECT_TRUE(c->is_current()); // outside the tree: its own wish
	root()->add_child(c);
	// The old camera is told before the new one.
	EXPECT_EQ(taken(), (std::vector<std::string>{ "a:OFF", "c:ON" }));
	// Starts a fresh recording, so the count below covers just the repeated make_current(), which
	// must neither notify nor attach again.
	record();
	c->make_current();
	EXPECT_EQ(taken(), std::vector<std::string>());
	EXPECT_EQ(spy->count("viewport_attach_camera"), 0);

	// Leaving hands over to another camera; coming back reclaims the place.
	root()->remove_child(c);
	// Which camera takes over is left open: the test asks that there is one and that it is not the
	// one that left.
	EXPECT_NE(root()->get_camera(), nullptr);
	EXPECT_NE(root()->get_camera(), c);
	EXPECT_TRUE(c->is_current());
	taken();
	root()->add_child(c);
	EXPECT_EQ(root()->get_camera(), c);

	// Clearing: without promotion the viewport has none; with it, another.
	c->clear_current(false);
	EXPECT_EQ(root()->get_camera(), nullptr);
	// Makes a current again, so that the next call reaches b while another camera holds the place.
	a->make_current();
	b->clear_current(true); // not current: nothing but its own wish
	EXPECT_EQ(root()->get_camera(), a);
	a->clear_current(true);
	// By now b and c have both given up their own wish to be current, yet one of them must still
	// be promoted.
	EXPECT_NE(root()->get_camera(), nullptr);
	EXPECT_NE(root()->get_camera(), a);
	memdelete(c);
	memdelete(b);
	memdelete(a);
}

TEST_F(CameraTest, DopplerTrackingFollowsTheCamerasMoves) {
	Engine *engine = Engine::get_singleton();
	// The engine is shared by the whole process, so the rate changed here is put back at the end.
	const int saved_ips = engine->get_iterations_per_second();
	engine->set_iterations_per_second(10);
	Camera *c = memnew(Camera);
	c->set_global_transform(Transform(Basis(), Vector3(1, 0, 0)));
	root()->add_child(c);
	flush();
	c->set_doppler_tracking(Camera::DOPPLER_TRACKING_IDLE_STEP);
	EXPECT_FALSE(c->get_doppler_tracker()->is_tracking_physics_step());
	// A mode without a name is kept, and tracks as the idle step does.
	errors.clear();
	c->set_doppler_tracking(5);
	EXPECT_EQ(c->get_doppler_tracking(), 5);
	EXPECT_FALSE(c->get_doppler_tracker()->is_tracking_physics_step());
	EXPECT_EQ(errors.count(), 0u);
	c->set_doppler_tracking(Camera::DOPPLER_TRACKING_PHYSICS_STEP);
	EXPECT_TRUE(c->get_doppler_tracker()->is_tracking_physics_step());
	EXPECT_EQ(c->get_doppler_tracker()->get_tracked_linear_velocity(), Vector3());
	// One unit per physics frame, at ten frames a second; the offset does
	// not move the sampled position.
	c->set_h_offset(5);
	// The camera goes from x = 1 to 2, 3 and 4. Each pass advances the physics frame before the
	// move, so one unit takes 1/10 s, which is 10 units per second.
	for (int i = 1; i <= 3; i++) {
		engine->_add_physics_frame();
		c->set_global_transform(Transform(Basis(), Vector3(1 + i, 0, 0)));
		flush();
	}
	expect_near(c->get_doppler_tracker()->get_tracked_linear_velocity(), Vector3(10, 0, 0), 1e-3);
	memdelete(c);
	engine->set_iterations_per_second(saved_ips);
}

TEST_F(CameraTest, CameraTransformCarriesTheOffsetsButNoScale) {
	Spatial *parent = spatial(root(), "p");
	parent->set_scale(Vector3(2, 3, 4));
	Camera *c = memnew(Camera);
	parent->add_child(c);
	c->set_h_offset(2);
	c->set_v_offset(1);
	const Transform t = c->get_camera_transform();
	// Had the parent's scale reached the offsets, the origin would be (4, 3, 0).
	expect_near(t.origin, Vector3(2, 1, 0));
	EXPECT_TRUE(t.basis.is_equal_approx(Basis()));
	// What the server is sent is the camera transform.
	record();
	// Inside the tree a changed offset is sent at once, unlike the same setter on a camera outside
	// it.
	c->set_h_offset(3);
	EXPECT_EQ(spy->with("camera_set_transform"), (std::vector<std::string>{ "camera_set_transform(" + spy_rid(c->get_camera()) + ", " + spy_arg(c->get_camera_transform()) + ")" }));
	// The behind test and the zero-depth point ignore the offsets.
	EXPECT_EQ(c->project_position(Vector2(10, 10), 0), Vector3());
	c->set_znear(0.05f);
	// The near distance is the limit: a depth of 0.04 counts as behind, while exactly 0.05 does
	// not.
	EXPECT_TRUE(c->is_position_behind(Vector3(0, 0, -0.04f)));
	EXPECT_FALSE(c->is_position_behind(Vector3(0, 0, -0.05f)));
	EXPECT_FALSE(c->is_position_behind(Vector3(3, 1, -1)));
}

TEST_F(CameraTest, ProjectionQueriesFollowTheirModesRule) {
	Camera *c = memnew(Camera);
	// A quarter turn about Y makes the camera look along -X from (1, 2, 3), so a query that mixes
	// up local and world space gives a visibly wrong answer.
	c->set_global_transform(Transform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(1, 2, 3)));
	root()->add_child(c);
	const Vector2 mid(100, 50);
	const Vector3 forward = -c->get_camera_transform().basis.get_axis(2);

	// Perspective: round trips through project and unproject, the centre
	// straight ahead, and the frustum's first plane at the near distance.
	c->set_perspective(60, 0.5f, 100);
	expect_near(c->project_ray_normal(mid), forward);
	for (const Vector2 &p : { Vector2(0, 0), Vector2(30, 80), Vector2(199, 1) }) {
		// The depths are the near distance itself and one well inside the volume; the pixel must
		// come back the same for both.
		for (float depth : { 0.5f, 7.0f }) {
			const Vector2 back = c->unproject_position(c->project_position(p, depth));
			EXPECT_NEAR(back.x, p.x, 1e-3);
			EXPECT_NEAR(back.y, p.y, 1e-3);
		}
	}
	const Vector2 centre = c->unproject_position(Vector3(1, 2, 3) + forward * 5);
	EXPECT_NEAR(centre.x, 100, 1e-3);
	EXPECT_NEAR(centre.y, 50, 1e-3);
	Vector<Plane> planes = c->get_frustum();
	ASSERT_EQ(planes.size(), 6);
	// The near plane's normal points back at the camera, out of the volume.
	expect_near(planes[0].normal, -forward);
	EXPECT_NEAR(planes[0].distance_to(Vector3(1, 2, 3) + forward * 0.5f), 0, 1e-5);
	const Vector<Vector3> near_points = c->get_near_plane_points();
	// The points are in the camera's local space: first the eye at zero, although the camera
	// stands at (1, 2, 3), then four corners on the near plane.
	ASSERT_EQ(near_points.size(), 5);
	EXPECT_EQ(near_points[0], Vector3());
	for (int i = 1; i < 5; i++) {
		EXPECT_NEAR(near_points[i].z, -0.5f, 1e-6);
	}

	// Orthogonal: one direction, origins on the near plane (kept height).
	c->set_orthogonal(2, 0.5f, 100);
	expect_near(c->project_ray_normal(Vector2(0, 0)), forward);
	// A height of 2 reaches 1 up, and the aspect of 2 makes that 2 sideways. Pixel (0, 0) is the
	// top left corner, hence x = -2 and y = +1.
	expect_near(c->project_ray_origin(Vector2(0, 0)), c->get_camera_transform().xform(Vector3(-2, 1, -0.5f)));
	const Vector2 ortho = c->unproject_position(c->get_camera_transform().xform(Vector3(1, 0.5f, -9)));
	// x = 1 in a width of 4 is (0.5 + 1/4) * 200 = 150, and y = 0.5 in a height of 2 is (0.5 -
	// 0.5/2) * 100 = 25. The depth of 9 plays no part.
	EXPECT_NEAR(ortho.x, 150, 1e-3);
	EXPECT_NEAR(ortho.y, 25, 1e-3);

	// Frustum: origins by the orthogonal rule, directions and unprojection
	// by the perspective one from fov, the volume of the orthogonal size.
	c->set_frustum(2, Vector2(), 0.5f, 100);
	expect_near(c->project_ray_origin(Vector2(0, 0)), c->get_camera_transform().xform(Vector3(-2, 1, -0.5f)));
	// A second camera at the same place serves as the reference, first in perspective and then in
	// orthogonal mode. Its fov of 60 matches the one c still holds from the perspective part.
	Camera *p = memnew(Camera);
	p->set_global_transform(c->get_global_transform());
	p->set_perspective(60, 0.5f, 100);
	root()->add_child(p);
	expect_near(c->project_local_ray_normal(Vector2(10, 20)), p->project_local_ray_normal(Vector2(10, 20)));
	const Vector3 ahead = c->get_camera_transform().xform(Vector3(1, 1, -6));
	EXPECT_EQ(c->unproject_position(ahead), p->unproject_position(ahead));
	p->set_orthogonal(2, 0.5f, 100);
	const Vector<Plane> mine = c->get_frustum(), ortho_planes = p->get_frustum();
	ASSERT_EQ(mine.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(mine[i], ortho_planes[i]);
	}
	memdelete(p);

	// Keep width: the size is the width, the height follows the aspect.
	c->set_keep_aspect_mode(Camera::KEEP_WIDTH);
	c->set_orthogonal(2, 0.5f, 100);
	expect_near(c->project_ray_origin(Vector2(0, 0)), c->get_camera_transform().xform(Vector3(-1, 0.5f, -0.5f)));

	// Outside the tree every query but the behind test reports.
	root()->remove_child(c);
	struct Case {
		std::function<void()> call;
		const char *report;
	};
	// get_frustum() guards on the world and not on the tree, so its report differs from the
	// others.
	const Case cases[] = {
		{ [&] { EXPECT_EQ(c->project_local_ray_normal(mid), Vector3()); }, "Condition \"!is_inside_tree()\" is true. Returned: Vector3()" },
		{ [&] { EXPECT_EQ(c->project_position(mid, 2), Vector3()); }, "Condition \"!is_inside_tree()\" is true. Returned: Vector3()" },
		{ [&] { EXPECT_EQ(c->unproject_position(Vector3()), Vector2()); }, "Condition \"!is_inside_tree()\" is true. Returned: Vector2()" },
		{ [&] { EXPECT_TRUE(c->get_frustum().empty()); }, "Condition \"!is_inside_world()\" is true. Returned: Vector<Plane>()" },
		{ [&] { EXPECT_TRUE(c->get_near_plane_points().empty()); }, "Condition \"!is_inside_tree()\" is true. Returned: Vector<Vector3>()" },
	};
	for (const Case &k : cases) {
		errors.clear();
		k.call();
		EXPECT_EQ(errors.last(), k.report);
	}
	// The world ray asks for the local one first, then for the transform.
	errors.clear();
	EXPECT_EQ(c->project_ray_normal(mid), Vector3());
	// Stops the test here if a report is missing, because the next lines index both entries.
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.errors[0].function, "project_local_ray_normal");
	EXPECT_EQ(errors.errors[1].function, "get_global_transform");
	memdelete(c);
}

// Unprojection keeps its matrix between calls: after any change of what the
// matrix comes from, a camera asked before agrees with one asked only after.
TEST_F(CameraTest, UnprojectionFollowsEveryChangeOfItsInputs) {
	struct Case {
		const char *what;
		// Takes the camera as an argument, so that the identical change can be made to both
		// cameras of a case.
		std::function<void(Camera *)> change;
	};
	// The size case switches to orthogonal first, because the default perspective view is shaped
	// by the fov and would not show a new size.
	const Case cases[] = {
		{ "fov", [](Camera *c) { c->set_fov(30); } },
		{ "size", [](Camera *c) { c->set_projection(Camera::PROJECTION_ORTHOGONAL); c->set_size(5); } },
		{ "projection", [](Camera *c) { c->set_projection(Camera::PROJECTION_ORTHOGONAL); } },
		{ "keep aspect", [](Camera *c) { c->set_keep_aspect_mode(Camera::KEEP_WIDTH); } },
		{ "h offset", [](Camera *c) { c->set_h_offset(0.5f); } },
		{ "v offset", [](Camera *c) { c->set_v_offset(-0.5f); } },
		{ "placement", [](Camera *c) { c->set_global_transform(Transform(Basis(Vector3(1, 0, 0), 0.2f), Vector3(0, 1, 0))); } },
	};
	// Off centre on both axes: a point straight ahead would stay at the middle of the screen
	// whatever the fov or size.
	const Vector3 point(1.5f, -0.5f, -6);
	for (const Case &k : cases) {
		Camera *asked = memnew(Camera);
		root()->add_child(asked);
		// This first query makes the camera build its matrix from the old inputs, which is what
		// the change must then invalidate.
		const Vector2 before = asked->unproject_position(point);
		k.change(asked);
		Camera *fresh = memnew(Camera);
		root()->add_child(fresh);
		// Changed before its first query, so this camera has no earlier matrix to reuse and its
		// answer is the reference.
		k.change(fresh);
		const Vector2 after = fresh->unproject_position(point);
		EXPECT_NE(after, before) << k.what; // the change shows at all
		// Compared exactly, since both cameras should compute the same matrix from the same
		// inputs.
		EXPECT_EQ(asked->unproject_position(point), after) << k.what;
		memdelete(asked);
		memdelete(fresh);
	}
}

} // namespace QV_TEST_UNIT
