// The debugger's camera override of a viewport: its camera lives from
// enable_camera_override(true) to enable_camera_override(false), and the
// viewport's own end does not end it; the rendering server frees what is
// left when it goes.

#include "scene/main/viewport.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_scene.h"
#include "tests/scene/scene_fixture.h"

namespace QV_TEST_UNIT {

class ViewportCameraOverrideTest : public SceneFixture {};

TEST_F(ViewportCameraOverrideTest, TheOverrideCameraLivesUntilTheOverrideEnds) {
	const RID_Owner<RedoruRezizeScene::Camera> &cameras = RedoruRezizeGlobals::scene->camera_owner;
	const uint32_t before = cameras.get_rid_count();
	for (bool ended : { true, false }) {
		SCOPED_TRACE(ended ? "override ended first" : "override still on");
		Viewport *vp = memnew(Viewport);
		root()->add_child(vp);
		vp->enable_camera_override(true);
		EXPECT_EQ(cameras.get_rid_count(), before + 1);
		if (ended) {
			vp->enable_camera_override(false);
		}
		memdelete(vp);
		EXPECT_EQ(cameras.get_rid_count(), before + (ended ? 0 : 1));
	}
}

} // namespace QV_TEST_UNIT
