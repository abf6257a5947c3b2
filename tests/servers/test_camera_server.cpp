// The camera server and its feeds: ids handed out by the list, the
// announcements, lookups, and the feed's switch and uploads as they reach
// the rendering server's textures. Feeds are made here; there is no device.

#include "servers/camera_server.h"
#include "tests/servers/arvr/xr_fakes.h"
#include "tests/servers/server_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

namespace {

class RefusingFeed : public CameraFeed {
	QVCLASS(RefusingFeed, CameraFeed);

public:
	int activations = 0;
	int deactivations = 0;
	bool refuse = false;
	bool activate_feed() override {
		activations++;
		return !refuse;
	}
	void deactivate_feed() override { deactivations++; }
};

class CameraServerTest : public RecordingServer {
protected:
	ErrorCapture errors{ true };
	CameraServer *cameras = nullptr;
	XRSignalLog *log = nullptr;

	void SetUp() override {
		RecordingServer::SetUp();
		XRSignalLog::register_fakes();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<RefusingFeed>();
		}
		cameras = CameraServer::create();
		log = memnew(XRSignalLog);
	}
	void TearDown() override {
		if (cameras) {
			memdelete(cameras);
		}
		memdelete(log);
		RecordingServer::TearDown();
	}
	Ref<CameraFeed> feed() {
		Ref<CameraFeed> f;
		f.instance();
		return f;
	}
	static Ref<Image> image(int p_w, int p_h, Image::Format p_format) {
		Ref<Image> img;
		img.instance();
		img->create(p_w, p_h, false, p_format);
		return img;
	}
	std::string texture(const Ref<CameraFeed> &p_feed, int p_which) {
		const RID t = p_feed->get_texture(p_which);
		return std::to_string(server->texture_get_width(t)) + "x" + std::to_string(server->texture_get_height(t)) + " " + Image::get_format_name(server->texture_get_format(t)).utf8().get_data() + " flags " + std::to_string(server->texture_get_flags(t));
	}
};

} // namespace

TEST_F(CameraServerTest, FeedsTakeTheSmallestFreeIdAndAreAnnounced) {
	log->watch(cameras, "camera_feed_added", 1);
	log->watch(cameras, "camera_feed_removed", 1);
	EXPECT_EQ(int(cameras->call("get_feed_count")), 0);
	EXPECT_EQ(Array(cameras->call("feeds")).size(), 0);
	for (int bad : { 0, -1 }) {
		errors.clear();
		EXPECT_TRUE(cameras->get_feed(bad).is_null());
		EXPECT_NE(errors.last().find("feeds.size()"), std::string::npos);
	}

	Ref<CameraFeed> f1 = feed();
	cameras->add_feed(f1);
	Ref<CameraFeed> f2 = feed();
	cameras->add_feed(f2);
	Ref<CameraFeed> f3 = feed();
	cameras->add_feed(f3);
	EXPECT_EQ(f3->get_id(), 3);
	EXPECT_TRUE(cameras->get_feed_by_id(0).is_null());
	EXPECT_EQ(cameras->get_feed_by_id(2), f2);

	// A handler of the removal no longer finds the feed; its id is free again.
	int listed_during = -1;
	log->on_signal = [&] { listed_during = cameras->get_feed_count(); };
	cameras->remove_feed(f1);
	log->on_signal = nullptr;
	EXPECT_EQ(listed_during, 2);
	Ref<CameraFeed> again = feed();
	EXPECT_EQ(again->get_id(), 1);
	// Feeds made before either is listed share an id; the first listed is found.
	Ref<CameraFeed> twin = feed();
	cameras->add_feed(again);
	cameras->add_feed(twin);
	EXPECT_EQ(cameras->get_feed_by_id(1), again);

	// The same feed twice is two entries, removed one at a time.
	cameras->add_feed(f2);
	EXPECT_EQ(cameras->get_feed_count(), 5);
	cameras->remove_feed(f2);
	cameras->remove_feed(f2);
	cameras->remove_feed(f2); // no longer listed: nothing happens
	cameras->remove_feed(Ref<CameraFeed>());
	EXPECT_EQ(cameras->get_feed_count(), 3);
	EXPECT_EQ(log->seen, (std::vector<std::string>{ "camera_feed_added 1", "camera_feed_added 2", "camera_feed_added 3", "camera_feed_removed 1", "camera_feed_added 1", "camera_feed_added 1", "camera_feed_added 2", "camera_feed_removed 2", "camera_feed_removed 2" }));
	const Array listed = cameras->get_feeds();
	EXPECT_EQ(listed.size(), 3);
	EXPECT_EQ(Ref<CameraFeed>(listed[0]), f3);

	cameras->add_feed(Ref<CameraFeed>());
	EXPECT_EQ(errors.last(), "Condition \"p_feed.is_null()\" is true.");
	EXPECT_EQ(cameras->get_feed_count(), 3);

	// Shutting the server down drops the list without announcements.
	log->seen.clear();
	memdelete(cameras);
	cameras = nullptr;
	EXPECT_EQ(CameraServer::get_singleton(), nullptr);
	EXPECT_TRUE(log->seen.empty());
	EXPECT_EQ(feed()->get_id(), 0);
}

TEST_F(CameraServerTest, AFeedTakesFramesOnlyWhileActiveAndAllocatesForEachNewLayout) {
	Ref<RefusingFeed> f;
	f.instance();
	EXPECT_EQ(f->get_name(), String("???"));
	EXPECT_EQ(f->get_data_type(), CameraFeed::FEED_RGB);
	EXPECT_EQ(f->get_position(), CameraFeed::FEED_UNSPECIFIED);
	EXPECT_EQ(f->get("feed_transform"), Variant(Transform2D(1, 0, 0, -1, 0, 1)));
	EXPECT_EQ(f->get_image_width(), 0);
	EXPECT_TRUE(f->get_texture(0).is_valid());
	EXPECT_TRUE(f->get_texture(1).is_valid());

	f->set_RGB_img(image(8, 4, Image::FORMAT_RGB8));
	EXPECT_EQ(f->get_image_width(), 0);
	EXPECT_EQ(server->texture_get_width(f->get_texture(0)), 0u);

	f->refuse = true;
	f->set("feed_is_active", true);
	EXPECT_FALSE(bool(f->get("feed_is_active")));
	f->refuse = false;
	f->set_active(true);
	f->set_active(true);
	EXPECT_EQ(f->activations, 2);

	f->set_RGB_img(image(8, 4, Image::FORMAT_RGB8));
	EXPECT_EQ(texture(f, 0), "8x4 RGB8 flags 7");
	// A second frame of the same size keeps the storage (the marker stays).
	server->texture_set_flags(f->get_texture(0), 1);
	f->set_YCbCr_img(image(8, 4, Image::FORMAT_RGB8));
	EXPECT_EQ(texture(f, 0), "8x4 RGB8 flags 1");
	EXPECT_EQ(f->get_data_type(), CameraFeed::FEED_YCBCR);

	// Separate planes: new layouts at the old size get storage of their own.
	f->set_YCbCr_imgs(image(8, 4, Image::FORMAT_R8), image(4, 2, Image::FORMAT_RG8));
	EXPECT_EQ(texture(f, 0), "8x4 Red8 flags 2048");
	EXPECT_EQ(texture(f, 1), "4x2 RedGreen flags 2048");
	f->set_YCbCr_imgs(image(640, 480, Image::FORMAT_R8), image(320, 240, Image::FORMAT_RG8));
	EXPECT_EQ(texture(f, 0), "640x480 Red8 flags 2048");
	EXPECT_EQ(texture(f, 1), "320x240 RedGreen flags 2048");
	EXPECT_EQ(f->get_image_width(), 640);
	EXPECT_EQ(f->get_image_height(), 480);
	EXPECT_EQ(f->get_data_type(), CameraFeed::FEED_YCBCR_SEP);
	f->set_RGB_img(image(640, 480, Image::FORMAT_RGB8));
	EXPECT_EQ(texture(f, 0), "640x480 RGB8 flags 7");
	EXPECT_EQ(server->texture_get_data(f->get_texture(0))->get_format(), Image::FORMAT_RGB8);

	errors.clear();
	f->set_RGB_img(Ref<Image>());
	EXPECT_EQ(errors.last(), "Condition \"p_rgb_img.is_null()\" is true.");

	f->set_active(false);
	EXPECT_EQ(f->deactivations, 1);
	f->set_RGB_img(image(2, 2, Image::FORMAT_RGB8));
	EXPECT_EQ(f->get_image_width(), 640);

	// Declaring a layout works inactive; only a new size allocates.
	Array declared;
	for (int v : { 16, 16, int(Image::FORMAT_RGBA8), int(RedoruRezize::TEXTURE_TYPE_2D), int(CameraFeed::FEED_RGB) }) {
		declared.push_back(v);
	}
	f->callv("_allocate_texture", declared);
	EXPECT_EQ(texture(f, 0), "16x16 RGBA8 flags 7");
	f->allocate_texture(16, 16, Image::FORMAT_L8, RedoruRezize::TEXTURE_TYPE_2D, CameraFeed::FEED_NOIMAGE);
	EXPECT_EQ(texture(f, 0), "16x16 RGBA8 flags 7");
	EXPECT_EQ(f->get_data_type(), CameraFeed::FEED_NOIMAGE);
	EXPECT_EQ(errors.count(), 1u);
	// A format, texture type or layout without a name is passed on as given
	// (the server answers for the texture); the feed itself reports nothing
	// and keeps the layout it was told.
	declared[0] = 32;
	declared[2] = int(Image::FORMAT_MAX);
	declared[4] = 7;
	errors.clear();
	f->callv("_allocate_texture", declared);
	EXPECT_EQ(server->texture_get_width(f->get_texture(0)), 32u);
	EXPECT_EQ(f->get_image_width(), 32);
	EXPECT_EQ(int(f->get_data_type()), 7);
}

} // namespace QV_TEST_UNIT
