// The XR nodes: the origin writing the world origin, moving its camera and
// forwarding notifications; the XR camera's queries through the primary
// interface's projection; controllers and anchors following their trackers
// with their signals; and the reports without an XR server.

#include "core/os/input_default.h"
#include "scene/3d/arvr_nodes.h"
#include "scene/resources/mesh.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "tests/scene/3d/spatial_fixture.h"
#include "tests/servers/arvr/xr_fakes.h"

#include <set>

namespace QV_TEST_UNIT {

namespace {

// Joypad state set by the test.
class JoyInput : public InputDefault {
public:
	std::set<int> held; // buttons of joypad 0
	// Only joypad 0 answers; any other device, such as the -1 of a tracker without a joypad, has
	// no button down.
	bool is_joy_button_pressed(int p_device, int p_button) const override { return p_device == 0 && held.count(p_button); }
	// The value names the axis that was asked for: axis 2 reads 0.25 * 2 = 0.5, while axis 0 and
	// other devices read 0.
	float get_joy_axis(int p_device, int p_axis) const override { return p_device == 0 ? 0.25f * p_axis : 0; }
};

// Each test starts with an XR server that holds one interface, added but neither initialised nor
// primary, and an origin below the root. The fixture owns the server, the input, the log and the
// trackers; the nodes belong to the tree.
class ARVRNodesTest : public SpatialFixture {
protected:
	ARVRServer *xr_server = nullptr;
	JoyInput *input = nullptr;
	XRSignalLog *log = nullptr;
	Ref<FakeXR> xr;
	ARVROrigin *origin = nullptr;
	std::vector<ARVRPositionalTracker *> trackers;

	void SetUp() override {
		SpatialFixture::SetUp();
		XRSignalLog::register_fakes();
		root()->set_size(Size2(200, 100));
		xr_server = memnew(ARVRServer);
		input = memnew(JoyInput);
		log = memnew(XRSignalLog);
		xr.instance();
		xr_server->add_interface(xr);
		origin = memnew(ARVROrigin);
		root()->add_child(origin);
	}
	void TearDown() override {
		// The tree goes first because its nodes still reach for the XR server and the input while
		// they leave. After that nothing in the tree refers to the trackers, the interface or the
		// server, and these can be freed.
		SpatialFixture::TearDown(); // the nodes go with the tree
		for (ARVRPositionalTracker *t : trackers) {
			memdelete(t);
		}
		xr.unref();
		memdelete(xr_server);
		memdelete(input);
		memdelete(log);
	}
	// Sets the fake's flag directly and then makes it primary. A test that skips this call checks
	// how the nodes behave while an interface is known to the server but gives no pose.
	void make_primary() {
		xr->initialized = true;
		xr->set_is_primary(true);
	}
	// Name and type are set before the server gets the tracker, so it is complete when it is
	// announced. The fixture keeps the pointer and frees it in TearDown, so a test may remove a
	// tracker from the server but must not delete it.
	ARVRPositionalTracker *tracker(ARVRServer::TrackerType p_type, const char *p_name) {
		ARVRPositionalTracker *t = memnew(ARVRPositionalTracker);
		t->set_name(p_name);
		t->set_type(p_type);
		xr_server->add_tracker(t);
		trackers.push_back(t);
		return t;
	}
	// The parent owns the new node. A test that takes the node out with remove_child has to delete
	// it itself.
	template <class T>
	T *child(Node *p_parent) {
		T *n = memnew(T);
		p_parent->add_child(n);
		return n;
	}
	// Signal names only: a mesh prints with its instance id.
	std::vector<std::string> names() const {
		std::vector<std::string> out;
		for (const std::string &s : log->seen) {
			// Cuts an entry at its first space, then puts the rest back for the button signals:
			// "button_pressed 15" stays whole, while "mesh_updated" loses its argument. A button
			// entry must hold a space, since substr throws when find returns npos.
			out.push_back(s.substr(0, s.find(' ')) + (s.find("button") == 0 ? s.substr(s.find(' ')) : ""));
		}
		return out;
	}
};

void expect_near(const Vector3 &p_a, const Vector3 &p_b, double p_eps = 1e-4) {
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(p_a[i], p_b[i], p_eps) << "axis " << i;
	}
}

} // namespace

TEST_F(ARVRNodesTest, OriginPlacesTheWorldMovesItsCameraAndForwardsNotifications) {
	ARVRCamera *camera = child<ARVRCamera>(origin);
	EXPECT_EQ(origin->get_tracked_camera(), camera);
	// A turned and moved origin, so that the comparison with the world origin below cannot pass on
	// an identity left from the start.
	origin->set_transform(Transform(Basis(Vector3(0, 1, 0), 0.4f), Vector3(1, 2, 3)));
	origin->hide(); // hidden origins keep working
	xr->head = Transform(Basis(Vector3(1, 0, 0), 0.2f), Vector3(0, 1.6f, 0));

	// An uninitialised interface hears nothing and gives no pose.
	tree->idle(0.016f);
	EXPECT_TRUE(xr->notifications.empty());
	// The world origin is written although the interface is not initialised; only the camera's
	// pose waits for it.
	EXPECT_EQ(xr_server->get_world_origin(), origin->get_global_transform());
	EXPECT_EQ(camera->get_transform(), Transform());

	make_primary();
	tree->idle(0.016f);
	EXPECT_EQ(camera->get_transform(), xr->head);
	// The whole list is compared: one idle frame forwards one notification and nothing else.
	EXPECT_EQ(xr->notifications, std::vector<int>{ Node::NOTIFICATION_INTERNAL_PROCESS });

	// Every kind is forwarded, from creation on.
	xr->notifications.clear();
	// Creation itself sends the first notification, so the interface hears of this origin before
	// it is in the tree; that is why POSTINITIALIZE has to be at the front.
	ARVROrigin *second = memnew(ARVROrigin);
	root()->add_child(second);
	second->set_translation(Vector3(7, 0, 0));
	ASSERT_GE(xr->notifications.size(), 2u);
	EXPECT_EQ(xr->notifications.front(), Object::NOTIFICATION_POSTINITIALIZE);
	EXPECT_NE(std::find(xr->notifications.begin(), xr->notifications.end(), int(Node::NOTIFICATION_ENTER_TREE)), xr->notifications.end());
	// With two origins the one processed last wins, camera or not.
	tree->idle(0.016f);
	// The second origin was added to the root later and is processed after the first, so its place
	// overwrites the one written earlier in the same frame.
	EXPECT_EQ(xr_server->get_world_origin().origin, Vector3(7, 0, 0));
	memdelete(second);

	// The scale is held between 0.01 and 1000: 0.001 is raised to 0.01, 5000 drops to 1000 and 2.5
	// passes unchanged. The property and the server must agree on the result.
	const struct {
		float set, got;
	} scales[] = { { 0.001f, 0.01f }, { 5000, 1000 }, { 2.5f, 2.5f } };
	for (const auto &c : scales) {
		origin->set("world_scale", c.set);
		EXPECT_EQ(float(origin->get("world_scale")), c.got);
		EXPECT_EQ(xr_server->get_world_scale(), c.got);
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ARVRNodesTest, OnlyDirectChildCamerasAreTrackedAndTheLastOneEnteredWins) {
	make_primary();
	ARVRCamera *first = child<ARVRCamera>(origin);
	ARVRCamera *last = child<ARVRCamera>(origin);
	EXPECT_EQ(origin->get_tracked_camera(), last);
	// Taking out a camera that is not the tracked one must leave the tracked one alone.
	origin->remove_child(first);
	EXPECT_EQ(origin->get_tracked_camera(), last);
	origin->remove_child(last);
	EXPECT_EQ(origin->get_tracked_camera(), nullptr);
	origin->add_child(first);
	EXPECT_EQ(origin->get_tracked_camera(), first);
	// This camera is outside the tree since its removal, so the tree will not free it.
	memdelete(last);

	// A camera with a plain node between it and the origin neither replaces the tracked one nor
	// receives the head pose.
	Spatial *between = child<Spatial>(origin);
	ARVRCamera *deeper = child<ARVRCamera>(between);
	EXPECT_EQ(origin->get_tracked_camera(), first);
	xr->head = Transform(Basis(), Vector3(0, 5, 0));
	tree->idle(0.016f);
	EXPECT_EQ(deeper->get_transform(), Transform());
	EXPECT_EQ(first->get_transform().origin, Vector3(0, 5, 0));

	// The failed checks carry no text of their own in this run-time.
	EXPECT_EQ(deeper->get_configuration_warning(), String());
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ARVRNodesTest, CameraQueriesFollowThePrimaryInterfaceProjection) {
	ARVRCamera *camera = child<ARVRCamera>(origin);
	Camera *plain = child<Camera>(root());
	// Both cameras get the same lens and the same global placement, so that any difference in
	// their answers would come from the XR path.
	for (Camera *c : { (Camera *)camera, plain }) {
		c->set_perspective(60, 0.5f, 50);
		c->set_global_transform(Transform(Basis(Vector3(0, 1, 0), 0.3f), Vector3(1, 2, 3)));
	}
	// Without a primary interface the answers are the plain camera's.
	const Vector2 point(150, 20);
	EXPECT_EQ(camera->project_position(point, 4), plain->project_position(point, 4));
	EXPECT_EQ(camera->unproject_position(Vector3(0, 1, -5)), plain->unproject_position(Vector3(0, 1, -5)));
	EXPECT_EQ(camera->project_ray_normal(point), plain->project_ray_normal(point));
	EXPECT_EQ(camera->get_frustum().size(), plain->get_frustum().size());

	make_primary();
	// The interface's lens differs from the camera's own 60 degrees, which shows whose projection
	// is used. At 90 degrees the near plane's half height is 0.5 * tan(45) = 0.5, and aspect 2
	// makes its half width 1.
	xr->projection.set_perspective(90, 2, 0.5f, 50);
	const Transform placed = camera->get_camera_transform();
	const Vector<Plane> planes = camera->get_frustum();
	// The three recorded values show what the camera handed to the interface: the aspect of the
	// 200 by 100 viewport and its own near and far distances.
	EXPECT_EQ(xr->last_aspect, 2.0f); // the visible rectangle's
	EXPECT_EQ(xr->last_near, 0.5f);
	EXPECT_EQ(xr->last_far, 50.0f);
	ASSERT_EQ(planes.size(), 6);
	const Vector<Plane> expected = xr->projection.get_projection_planes(placed);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(planes[i], expected[i]) << i;
	}

	// At the near distance a screen point lands on its ray and comes back.
	const Vector3 world = camera->project_position(point, 0.5f);
	// In camera space the view runs along negative z. The point (150, 20) of 200 by 100 lies at
	// 0.5 of the half width and 0.6 of the half height, so on_near is about (0.5, 0.3, -0.5).
	const Vector3 on_near = placed.xform_inv(world);
	EXPECT_NEAR(on_near.z, -0.5f, 1e-4);
	const Vector2 back = camera->unproject_position(world);
	EXPECT_NEAR(back.x, point.x, 1e-2);
	EXPECT_NEAR(back.y, point.y, 1e-2);
	expect_near(placed.basis.xform_inv(camera->project_ray_normal(point)), on_near.normalized());
	// Every depth takes the near plane's half extents (1 by 0.5 at 90
	// degrees and aspect 2): the lateral offsets stay, and depth 0 puts the
	// point in the camera's plane.
	for (float depth : { 0.0f, 2.0f, 30.0f }) {
		expect_near(placed.xform_inv(camera->project_position(point, depth)), Vector3(on_near.x, on_near.y, -depth));
	}
	// Screen y grows downwards, so (0, 100) is the lower left corner: minus the full half width 1
	// and minus the full half height 0.5, at either depth.
	expect_near(placed.xform_inv(camera->project_position(Vector2(0, 100), 0.5f)), Vector3(-1, -0.5f, -0.5f));
	expect_near(placed.xform_inv(camera->project_position(Vector2(0, 100), 30)), Vector3(-1, -0.5f, -30));

	// Outside the tree each query reports and returns an empty value. The frustum checks for a
	// world and not for the tree, hence its different text.
	origin->remove_child(camera);
	errors.clear();
	EXPECT_EQ(camera->project_position(point, 1), Vector3());
	EXPECT_EQ(errors.last(), "Condition \"!is_inside_tree()\" is true. Returned: Vector3()");
	EXPECT_EQ(camera->unproject_position(Vector3()), Vector2());
	EXPECT_EQ(errors.last(), "Condition \"!is_inside_tree()\" is true. Returned: Vector2()");
	EXPECT_TRUE(camera->get_frustum().empty());
	EXPECT_EQ(errors.last(), "Condition \"!is_inside_world()\" is true. Returned: Vector<Plane>()");
	memdelete(camera);
}

TEST_F(ARVRNodesTest, ControllerFollowsItsTrackerAndTurnsTheJoypadIntoSignals) {
	ARVRController *controller = child<ARVRController>(origin);
	log->watch(controller, "button_pressed", 1);
	log->watch(controller, "button_release", 1);
	log->watch(controller, "mesh_updated", 1);
	// A new controller counts as active until its first processed frame finds no tracker.
	EXPECT_TRUE(controller->get_is_active());
	EXPECT_EQ(controller->get_controller_name(), String("Not connected"));
	EXPECT_EQ(controller->get_joystick_id(), -1);
	tree->idle(0.016f);
	EXPECT_FALSE(controller->get_is_active());

	ARVRPositionalTracker *left = tracker(ARVRServer::TRACKER_CONTROLLER, "Left");
	left->set_hand(ARVRPositionalTracker::TRACKER_LEFT_HAND);
	left->set_joy_id(0);
	left->set_orientation(Basis(Vector3(0, 0, 1), 0.5f));
	left->set_rw_position(Vector3(0.5f, 1, 0));
	// The world scale multiplies the tracked position: (0.5, 1, 0) at scale 2 becomes (1, 2, 0).
	// It is set before the frame because the controller takes its transform while processing.
	xr_server->set_world_scale(2);
	// Button 16 lies just past the range that is turned into signals. It raises none, yet a direct
	// question for it is still answered with 1 below.
	input->held = { 0, 15, 16 };
	tree->idle(0.016f);
	EXPECT_TRUE(controller->get_is_active());
	EXPECT_EQ(controller->get_transform(), left->get_transform(true));
	EXPECT_EQ(controller->get_transform().origin, Vector3(1, 2, 0));
	EXPECT_EQ(names(), (std::vector<std::string>{ "button_pressed 0", "button_pressed 15" }));
	EXPECT_EQ(controller->get_controller_name(), String("Left"));
	EXPECT_EQ(controller->get_hand(), ARVRPositionalTracker::TRACKER_LEFT_HAND);
	EXPECT_EQ(controller->is_button_pressed(16), 1);
	EXPECT_EQ(controller->get_joystick_axis(2), 0.5f);

	// A tracker that goes away takes no releases with it, and its return
	// presses again what is still held.
	log->seen.clear();
	// The frame compares old and new state in button order: 0 is released, 3 pressed, 15 released.
	// The frame without the tracker adds nothing, and the frame after its return presses 3 once
	// more, since the remembered state was dropped.
	input->held = { 3 };
	tree->idle(0.016f);
	xr_server->remove_tracker(left);
	tree->idle(0.016f);
	EXPECT_FALSE(controller->get_is_active());
	xr_server->add_tracker(left);
	tree->idle(0.016f);
	EXPECT_EQ(names(), (std::vector<std::string>{ "button_release 0", "button_pressed 3", "button_release 15", "button_pressed 3" }));

	// Mesh changes are announced by identity, null included.
	log->seen.clear();
	Ref<ArrayMesh> mesh;
	mesh.instance();
	left->set_mesh(mesh);
	// Two frames with the same mesh give one signal; the second signal in the list below comes
	// from the change back to null.
	tree->idle(0.016f);
	tree->idle(0.016f);
	EXPECT_EQ(controller->get_mesh(), Ref<Mesh>(mesh));
	left->set_mesh(Ref<Resource>());
	tree->idle(0.016f);
	EXPECT_EQ(names(), (std::vector<std::string>{ "mesh_updated", "mesh_updated" }));
	EXPECT_TRUE(controller->get_mesh().is_null());
	// Anything but a mesh is taken as no mesh, without a report.
	left->set_mesh(mesh);
	tree->idle(0.016f);
	Ref<Resource> not_a_mesh;
	not_a_mesh.instance();
	errors.clear();
	left->set_mesh(not_a_mesh);
	EXPECT_TRUE(left->get_mesh().is_null());
	tree->idle(0.016f);
	EXPECT_TRUE(controller->get_mesh().is_null());
	EXPECT_EQ(errors.count(), 0u) << errors.last();

	// The rumble lives in the tracker; no joypad means no buttons.
	const struct {
		// Negative strength becomes 0, but there is no upper limit: 2 stays 2. Each value is read
		// from the tracker as well as through the controller.
		float set, got;
	} rumbles[] = { { -0.5f, 0 }, { 2, 2 }, { 0.3f, 0.3f } };
	for (const auto &c : rumbles) {
		controller->set("rumble", c.set);
		EXPECT_EQ(left->get_rumble(), c.got);
		EXPECT_EQ(float(controller->get("rumble")), c.got);
	}
	// Button 3 is still held and its press was signalled, but losing the joypad sends no release.
	left->set_joy_id(-1);
	log->seen.clear();
	tree->idle(0.016f);
	EXPECT_TRUE(log->seen.empty());
	EXPECT_EQ(controller->is_button_pressed(3), 0);
	EXPECT_EQ(controller->get_joystick_axis(2), 0.0f);

	// Id 0 is refused by the server in every frame.
	controller->set_controller_id(0);
	// One report per frame, so two frames give two.
	errors.clear();
	tree->idle(0.016f);
	tree->idle(0.016f);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last(), "Condition \"p_tracker_id == 0\" is true. Returned: __null");
	EXPECT_FALSE(controller->get_is_active());
	// No tracker answers to id 7, so the rumble set here has nowhere to be kept and reads back as
	// 0.
	controller->set_controller_id(7);
	controller->set_rumble(0.9f);
	EXPECT_EQ(controller->get_rumble(), 0.0f);
}

TEST_F(ARVRNodesTest, AnchorKeepsTheTrackerScaleAsItsSizeAndGivesItsPlane) {
	ARVRAnchor *anchor = child<ARVRAnchor>(origin);
	ARVRPositionalTracker *found = tracker(ARVRServer::TRACKER_ANCHOR, "Table");
	EXPECT_EQ(anchor->get_anchor_name(), String("Table"));
	const Basis turned(Vector3(0, 1, 0), 0.5f);
	Basis stretched;
	for (int i = 0; i < 3; i++) {
		// Each axis of a pure rotation is stretched by its own factor, 2, 1 and 3, so a mixed-up
		// axis would show in the size.
		stretched.set_axis(i, turned.get_axis(i) * real_t(i == 0 ? 2 : i == 1 ? 1 : 3));
	}
	found->set_orientation(stretched);
	found->set_rw_position(Vector3(0, 2, 0));
	xr_server->set_world_scale(1.5f);
	tree->idle(0.016f);
	// The size is the tracker's scale times the world scale: (2, 1, 3) * 1.5 = (3, 1.5, 4.5). The
	// node's own basis keeps the rotation at scale 1, and the position (0, 2, 0) becomes (0, 3,
	// 0).
	expect_near(anchor->get_size(), Vector3(3, 1.5f, 4.5f));
	expect_near(anchor->get_transform().basis.get_scale(), Vector3(1, 1, 1));
	expect_near(anchor->get_translation(), Vector3(0, 3, 0));

	found->set_orientation(Basis());
	tree->idle(0.016f);
	// Without rotation the plane's normal is the y axis, and its distance is the scaled height, 2
	// * 1.5 = 3.
	EXPECT_EQ(anchor->get_plane(), Plane(Vector3(0, 1, 0), 3));

	xr_server->remove_tracker(found);
	tree->idle(0.016f);
	EXPECT_FALSE(anchor->get_is_active());
	// Losing the tracker clears the active state and the name but leaves the node where it was
	// last placed.
	EXPECT_EQ(anchor->get_translation(), Vector3(0, 3, 0));
	EXPECT_EQ(anchor->get_anchor_name(), String("Not connected"));
}

TEST_F(ARVRNodesTest, WithoutAnXRServerTheNodesReportAndAnswerEmpty) {
	ARVRCamera *camera = child<ARVRCamera>(origin);
	ARVRController *controller = child<ARVRController>(origin);
	ARVRAnchor *anchor = child<ARVRAnchor>(origin);
	make_primary();
	xr->notifications.clear();
	// The server goes while the nodes stay in the tree, so each access from here on finds none.
	// Clearing the pointer keeps the fixture from holding a deleted server.
	memdelete(xr_server);
	xr_server = nullptr;
	errors.clear();

	tree->idle(0.016f); // the origin, the controller and the anchor report
	EXPECT_EQ(errors.count(), 3u);
	// The origin reaches the interface through the server, so nothing is forwarded even though the
	// interface is still initialised.
	EXPECT_TRUE(xr->notifications.empty());
	EXPECT_EQ(origin->get_world_scale(), 1.0f);
	origin->set_world_scale(3);
	EXPECT_EQ(controller->get_controller_name(), String());
	EXPECT_EQ(controller->get_joystick_id(), -1);
	EXPECT_EQ(controller->is_button_pressed(0), 0);
	EXPECT_EQ(controller->get_hand(), 0);
	EXPECT_EQ(controller->get_rumble(), 0.0f);
	EXPECT_EQ(anchor->get_anchor_name(), String());
	EXPECT_EQ(camera->project_position(Vector2(), 1), Vector3());
	EXPECT_EQ(camera->unproject_position(Vector3()), Vector2());
	EXPECT_EQ(camera->project_local_ray_normal(Vector2()), Vector3());
	EXPECT_TRUE(camera->get_frustum().empty());
	// Three reports from the frame and one for each of the twelve calls after it. A new call in
	// this block has to raise the total.
	EXPECT_EQ(errors.count(), 15u);
	for (const CapturedError &e : errors.errors) {
		EXPECT_EQ(e.error, "Parameter \"arvr_server\" is null.");
	}
	// TearDown takes down the nodes and then deletes xr_server, so it needs a living one again.
	xr_server = memnew(ARVRServer);
}

} // namespace QV_TEST_UNIT
