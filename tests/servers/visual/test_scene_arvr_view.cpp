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

} // namespace QV_TEST_UNIT
