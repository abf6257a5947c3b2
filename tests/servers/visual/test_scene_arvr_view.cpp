// The XR form of a camera view: the eye's place comes from the interface,
// relative to the XR server's world origin, and so does its projection,
// built with the camera's near and far planes.

#include "servers/arvr_server.h"
#include "tests/servers/arvr/xr_fakes.h"
#include "tests/servers/visual/scene3d_fixture.h"

namespace QV_TEST_UNIT {

TEST_F(Scene3D, AnXRViewTakesTheEyeAndProjectionFromTheInterface) {
	XRSignalLog::register_fakes();
	ARVRServer *xr_server = memnew(ARVRServer);
	Ref<FakeXR> xr;
	xr.instance();
	xr->head = at(0, 1.6f, 0);
	xr->projection.set_perspective(70, 2, 0.5f, 30);
	xr_server->set_world_origin(at(5, 0, 0));

	const RID cam = camera(90, 0.25f, 80);
	scene()->render_camera(xr, ARVRInterface::EYE_LEFT, cam, scenario, Size2(200, 100), RID());
	const SceneDraw &draw = renderer().scene_draws[renderer().scene_draws.size() - 1];
	EXPECT_EQ(draw.transform, at(5, 1.6f, 0));
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			EXPECT_EQ(draw.projection.matrix[c][r], xr->projection.matrix[c][r]) << c << " " << r;
		}
	}
	EXPECT_FALSE(draw.orthogonal);
	EXPECT_EQ(xr->last_aspect, 2.0f);
	EXPECT_EQ(xr->last_near, 0.25f);
	EXPECT_EQ(xr->last_far, 80.0f);

	xr.unref();
	memdelete(xr_server);
}

// A stereo view culls once, at the left eye, with a frustum holding both
// eyes' frusta; the right eye draws the same lists without a cull.
TEST_F(Scene3D, StereoEyesShareOneCullThatHoldsBothFrusta) {
	XRSignalLog::register_fakes();
	ARVRServer *xr_server = memnew(ARVRServer);
	Ref<FakeXR> xr;
	xr.instance();
	xr->half_ipd = 1.5f; // wide, so some boxes are seen by one eye only
	xr->head = Transform(Basis(Vector3(0, 1, 0), 0.3), Vector3(1, 1.6f, 2));
	xr->projection.set_perspective(80, 1, 0.5f, 40);

	// Small boxes over a grid around the eyes: each eye's own frustum sees
	// some of them; one box far behind the head sees none.
	const RID box = mesh(AABB(Vector3(-0.05f, -0.05f, -0.05f), Vector3(0.1f, 0.1f, 0.1f)));
	std::vector<RID> boxes;
	std::vector<Vector3> places;
	for (int x = -30; x <= 30; x += 3) {
		for (int z = -45; z <= 10; z += 5) {
			for (int y = -8; y <= 8; y += 8) {
				places.push_back(Vector3(x * 0.5f, y * 0.5f + 1.6f, z * 0.5f));
				boxes.push_back(place(box, Transform(Basis(), places.back())));
			}
		}
	}
	flush();
	const RID cam = camera(90, 0.5f, 40);
	scene()->render_camera(xr, ARVRInterface::EYE_LEFT, cam, scenario, Size2(100, 100), RID());
	const SceneDraw left = renderer().scene_draws[renderer().scene_draws.size() - 1];
	scene()->render_camera(xr, ARVRInterface::EYE_RIGHT, cam, scenario, Size2(100, 100), RID());
	const SceneDraw right = renderer().scene_draws[renderer().scene_draws.size() - 1];

	EXPECT_EQ(right.instances.size(), left.instances.size());
	EXPECT_EQ(right.transform, xr->get_transform_for_eye(ARVRInterface::EYE_RIGHT, Transform()));
	int seen_by_an_eye = 0, right_only = 0;
	for (size_t i = 0; i < boxes.size(); i++) {
		bool in_eye = false, in_left = false;
		for (ARVRInterface::Eyes eye : { ARVRInterface::EYE_LEFT, ARVRInterface::EYE_RIGHT }) {
			const Vector<Plane> planes = xr->projection.get_projection_planes(xr->get_transform_for_eye(eye, Transform()));
			bool inside = true;
			for (int p = 0; p < planes.size(); p++) {
				inside = inside && planes[p].distance_to(places[i]) < 0.05f;
			}
			in_eye = in_eye || inside;
			in_left = in_left || (inside && eye == ARVRInterface::EYE_LEFT);
		}
		right_only += in_eye && !in_left;
		if (in_eye) {
			seen_by_an_eye++;
			EXPECT_TRUE(holds(left, boxes[i])) << "box at " << places[i].x << " " << places[i].y << " " << places[i].z;
		}
	}
	EXPECT_GT(seen_by_an_eye, 20);
	EXPECT_GT(right_only, 3);
	EXPECT_LT(left.instances.size(), (int)boxes.size()); // still a cull

	xr.unref();
	memdelete(xr_server);
}

} // namespace QV_TEST_UNIT
