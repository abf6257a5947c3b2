// The XR side of a drawn frame: every initialised interface processes once
// per frame, and a viewport set to XR use is drawn eye by eye through the
// primary interface, which receives each eye and marks the commit.

#include "servers/arvr_server.h"
#include "tests/servers/arvr/xr_fakes.h"
#include "tests/servers/server_fixture.h"
#include "tests/support/test_os.h"

namespace QV_TEST_UNIT {

namespace {

class ARVRFrameTest : public RecordingServer {
protected:
	ARVRServer *xr_server = nullptr;
	Ref<FakeXR> xr;
	TestOS *os = (TestOS *)OS::get_singleton();

	void SetUp() override {
		RecordingServer::SetUp();
		XRSignalLog::register_fakes();
		xr_server = memnew(ARVRServer);
		xr.instance();
		xr->initialized = true;
		xr_server->add_interface(xr);
		os->fake_time = true;
		os->fake_ticks = 500;
	}
	void TearDown() override {
		os->fake_time = false;
		xr.unref();
		memdelete(xr_server);
		RecordingServer::TearDown();
	}
	Size2 target_size() {
		const RID t = server->viewport_get_texture(viewport);
		return Size2(server->texture_get_width(t), server->texture_get_height(t));
	}
};

} // namespace

TEST_F(ARVRFrameTest, XRViewportsAreDrawnPerEyeThroughThePrimaryInterface) {
	// Without an XR viewport the interfaces still process every frame.
	server->draw(false, 0);
	server->draw(false, 0);
	EXPECT_EQ(xr->process_calls, 2);
	EXPECT_EQ(xr_server->get_last_process_usec(), 500u);
	EXPECT_EQ(xr_server->get_last_commit_usec(), 0u);

	// XR use without a primary interface draws the viewport as a plain one.
	server->viewport_set_use_arvr(viewport, true);
	server->draw(false, 0);
	EXPECT_TRUE(xr->committed_eyes.empty());
	EXPECT_EQ(target_size(), Size2(100, 100));

	xr->set_is_primary(true);
	xr->stereo = true;
	server->draw(false, 0);
	EXPECT_EQ(xr->committed_eyes, (std::vector<int>{ ARVRInterface::EYE_LEFT, ARVRInterface::EYE_RIGHT }));
	EXPECT_EQ(target_size(), Size2(64, 32));
	EXPECT_EQ(xr_server->get_last_commit_usec(), 500u);

	xr->committed_eyes.clear();
	xr->stereo = false;
	xr->target_size = Size2(40.9f, 20.2f);
	server->draw(false, 0);
	EXPECT_EQ(xr->committed_eyes, std::vector<int>{ ARVRInterface::EYE_MONO });
	EXPECT_EQ(target_size(), Size2(40, 20));
	EXPECT_EQ(xr->process_calls, 5);
}

// The counts a viewport reports are those of its last plain draw: drawing
// its eyes leaves them alone.
TEST_F(ARVRFrameTest, EyesLeaveTheRenderCountsOfThePlainDraw) {
	const RID first = drawn_item(canvas);
	server->viewport_set_use_arvr(viewport, true);
	server->draw(false, 0);
	EXPECT_EQ(server->viewport_get_render_info(viewport, RedoruRezize::VIEWPORT_RENDER_INFO_2D_ITEMS_IN_FRAME), 1) << "no primary interface: a plain draw";

	const RID second = drawn_item(canvas);
	xr->set_is_primary(true);
	xr->stereo = true;
	server->draw(false, 0);
	EXPECT_EQ(xr->committed_eyes.size(), 2u);
	EXPECT_EQ(server->viewport_get_render_info(viewport, RedoruRezize::VIEWPORT_RENDER_INFO_2D_ITEMS_IN_FRAME), 1);

	server->viewport_set_use_arvr(viewport, false);
	server->draw(false, 0);
	EXPECT_EQ(server->viewport_get_render_info(viewport, RedoruRezize::VIEWPORT_RENDER_INFO_2D_ITEMS_IN_FRAME), 2);
	server->free(first);
	server->free(second);
}

} // namespace QV_TEST_UNIT
