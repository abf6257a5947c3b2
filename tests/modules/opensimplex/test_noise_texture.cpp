// NoiseTexture: the first image made at the first flush on this thread, the
// later ones on a worker with changes coalesced into one rerun, what the
// server texture receives, and destruction while a worker runs.

#include "core/object/message_queue.h"
#include "modules/opensimplex/noise_texture.h"
#include "tests/support/error_capture.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "tests/modules/opensimplex/noise_fixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace QV_TEST_UNIT {

// Holds each worker at its start until released, and counts the images
// queued.
class NoiseWorkerGate {
	std::mutex m;
	std::condition_variable cv;
	int started = 0, released = 0, queued = 0;
	static NoiseWorkerGate *current;

	static void _observe(NoiseTexture *, bool p_started) {
		NoiseWorkerGate *g = current;
		std::unique_lock<std::mutex> lock(g->m);
		if (p_started) {
			g->started++;
			g->cv.notify_all();
			g->cv.wait(lock, [g] { return g->released >= g->started; });
		} else {
			g->queued++;
			g->cv.notify_all();
		}
	}

public:
	NoiseWorkerGate() {
		current = this;
		NoiseTexture::generation_observer = _observe;
	}
	~NoiseWorkerGate() { NoiseTexture::generation_observer = nullptr; }
	void wait_started(int p_n) {
		std::unique_lock<std::mutex> lock(m);
		cv.wait(lock, [&] { return started >= p_n; });
	}
	void wait_queued(int p_n) {
		std::unique_lock<std::mutex> lock(m);
		cv.wait(lock, [&] { return queued >= p_n; });
	}
	void release() {
		std::lock_guard<std::mutex> lock(m);
		released++;
		cv.notify_all();
	}
	int workers() {
		std::lock_guard<std::mutex> lock(m);
		return started;
	}
};

NoiseWorkerGate *NoiseWorkerGate::current = nullptr;

class NoiseTextureTest : public testing::Test {
protected:
	RedoruRezize *server = nullptr;
	MessageQueue *queue = nullptr; // owned when made here
	NoiseChangeCounter counter;

	void SetUp() override {
		if (!MessageQueue::get_singleton()) {
			queue = memnew(MessageQueue);
		}
		ClassDB::register_class<OpenSimplexNoise>();
		ClassDB::register_class<NoiseTexture>();
		NoiseChangeCounter::register_once();
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		server = memnew(RedoruRezizeRaster);
		server->init();
	}
	void TearDown() override {
		MessageQueue::get_singleton()->flush();
		server->finish();
		memdelete(server);
		if (queue) {
			memdelete(queue);
		}
	}
	static void flush() { MessageQueue::get_singleton()->flush(); }
	const RasterizerStorageRecording::Texture *record(const Ref<NoiseTexture> &p_tex) {
		return RasterizerRecording::last_created->storage.texture_owner.get_or_null(p_tex->get_rid());
	}
	Ref<OpenSimplexNoise> make_noise(int p_seed) {
		Ref<OpenSimplexNoise> n;
		n.instance();
		n->set_seed(p_seed);
		n->set_period(4);
		return n;
	}
	static std::vector<uint8_t> pixels(const Ref<Image> &p_image) {
		const PoolVector<uint8_t> data = p_image->get_data();
		PoolVector<uint8_t>::Read r = data.read();
		return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
	}
};

TEST_F(NoiseTextureTest, WithoutNoiseTheFirstFlushStoresNothingAndSignalsOnce) {
	Ref<NoiseTexture> tex;
	tex.instance();
	counter.watch(tex.ptr());
	EXPECT_EQ(tex->get_width(), 512);
	EXPECT_EQ(tex->get_height(), 512);
	EXPECT_FALSE(tex->has_alpha());
	EXPECT_EQ(tex->get_flags(), (uint32_t)Texture::FLAGS_DEFAULT);
	EXPECT_EQ(tex->get_save_class(), "Texture");
	flush();
	EXPECT_TRUE(tex->get_data().is_null());
	EXPECT_EQ(counter.count, 1);
	EXPECT_EQ(record(tex)->width, 0);
}

TEST_F(NoiseTextureTest, SettingsRightAfterCreationMakeOneImageOnThisThread) {
	NoiseWorkerGate gate;
	Ref<NoiseTexture> tex;
	tex.instance();
	counter.watch(tex.ptr());
	Ref<OpenSimplexNoise> noise = make_noise(3);
	tex->set_width(16);
	tex->set_height(8);
	tex->set_noise(noise);
	tex->set_flags(Texture::FLAG_FILTER);
	EXPECT_EQ(record(tex)->flags, (uint32_t)Texture::FLAG_FILTER);
	EXPECT_EQ(counter.count, 0); // flags neither regenerate nor signal
	flush();
	EXPECT_EQ(gate.workers(), 0);
	EXPECT_EQ(counter.count, 1);
	const Ref<Image> img = tex->get_data();
	ASSERT_TRUE(img.is_valid());
	EXPECT_EQ(pixels(img), pixels(noise->get_image(16, 8)));
	const RasterizerStorageRecording::Texture *r = record(tex);
	EXPECT_EQ(r->width, 16);
	EXPECT_EQ(r->height, 8);
	EXPECT_EQ(r->flags, (uint32_t)Texture::FLAG_FILTER);
	EXPECT_EQ(r->image, img);
}

TEST_F(NoiseTextureTest, ChangesWhileAWorkerRunsCoalesceIntoOneRerunWithTheLastSettings) {
	Ref<NoiseTexture> tex;
	tex.instance();
	Ref<OpenSimplexNoise> noise = make_noise(1);
	tex->set_width(32);
	tex->set_height(32);
	tex->set_noise(noise);
	flush();
	counter.watch(tex.ptr());

	NoiseWorkerGate gate;
	noise->set_seed(2);
	noise->set_octaves(4); // same pending update
	flush();
	gate.wait_started(1);
	// Three reseeds while the worker runs: one more run, with seed 5.
	noise->set_seed(3);
	noise->set_seed(4);
	flush();
	noise->set_seed(5);
	flush();
	gate.release();
	gate.wait_queued(1);
	flush(); // the first image arrives; the rerun starts
	gate.wait_started(2);
	EXPECT_EQ(counter.count, 1);
	gate.release();
	gate.wait_queued(2);
	flush();
	EXPECT_EQ(gate.workers(), 2);
	EXPECT_EQ(counter.count, 2);
	EXPECT_EQ(pixels(tex->get_data()), pixels(noise->get_image(32, 32)));

	// Idle again: a later change makes one more worker.
	tex->set_width(8);
	flush();
	gate.wait_started(3);
	gate.release();
	gate.wait_queued(3);
	flush();
	EXPECT_EQ(gate.workers(), 3);
	EXPECT_EQ(tex->get_data()->get_width(), 8);
}

TEST_F(NoiseTextureTest, BumpStrengthSeamlessSizesAndReplacedNoise) {
	NoiseWorkerGate gate;
	gate.release(); // workers run freely; each release is one worker
	for (int i = 0; i < 8; i++) {
		gate.release();
	}
	Ref<NoiseTexture> tex;
	tex.instance();
	Ref<OpenSimplexNoise> first = make_noise(1);
	tex->set_noise(first);
	tex->set_width(16);
	tex->set_height(16);
	flush();
	counter.watch(tex.ptr());

	// Without the normal map the strength only stores.
	tex->set_bump_strength(2);
	flush();
	EXPECT_EQ(tex->get_bump_strength(), 2.0f);
	EXPECT_EQ(gate.workers(), 0);
	List<PropertyInfo> props;
	tex->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "bump_strength") {
			EXPECT_EQ(E->get().usage, 1048581u);
		}
	}

	auto wait_image = [&](int p_worker) {
		gate.wait_queued(p_worker);
		flush();
	};
	tex->set_as_normalmap(true);
	flush();
	wait_image(1);
	Ref<Image> expected = first->get_image(16, 16);
	expected->bumpmap_to_normalmap(2);
	EXPECT_EQ(pixels(tex->get_data()), pixels(expected));

	// A tiling image is width x width; the height is still what is reported,
	// and the server texture is allocated width x height.
	tex->set_as_normalmap(false);
	tex->set_seamless(true);
	tex->set_width(32);
	tex->set_height(8);
	flush();
	wait_image(2);
	EXPECT_EQ(tex->get_data()->get_width(), 32);
	EXPECT_EQ(tex->get_data()->get_height(), 32);
	EXPECT_EQ(tex->get_height(), 8);
	EXPECT_EQ(pixels(tex->get_data()), pixels(first->get_seamless_image(32)));
	EXPECT_EQ(record(tex)->width, 32);
	EXPECT_EQ(record(tex)->height, 8);

	// The old noise no longer reaches the texture once replaced.
	Ref<OpenSimplexNoise> second = make_noise(9);
	tex->set_noise(second);
	flush();
	wait_image(3);
	first->set_seed(77);
	flush();
	EXPECT_EQ(gate.workers(), 3);
	second->set_seed(78);
	flush();
	wait_image(4);
	EXPECT_EQ(pixels(tex->get_data()), pixels(second->get_seamless_image(32)));

	// Without a noise the worker hands back no image; it is still joined, so
	// the next change gets a worker of its own.
	const int changes = counter.count;
	tex->set_noise(Ref<OpenSimplexNoise>());
	flush();
	wait_image(5);
	EXPECT_TRUE(tex->get_data().is_null());
	EXPECT_EQ(counter.count, changes + 1);
	tex->set_noise(second);
	flush();
	wait_image(6);
	EXPECT_EQ(gate.workers(), 6);
	EXPECT_EQ(pixels(tex->get_data()), pixels(second->get_seamless_image(32)));

	// The empty image a size outside the image limits gives is handed to the
	// server like any other, whose own checks then see it.
	ErrorCapture errors;
	tex->set_width(0);
	flush();
	wait_image(7);
	ASSERT_TRUE(tex->get_data().is_valid());
	EXPECT_TRUE(tex->get_data()->empty());
	EXPECT_EQ(record(tex)->image, tex->get_data());
	EXPECT_EQ(record(tex)->width, 0);
}

TEST_F(NoiseTextureTest, DestroyingWhileAWorkerRunsWaitsAndDropsItsImage) {
	NoiseWorkerGate gate;
	Ref<OpenSimplexNoise> noise = make_noise(4);
	{
		Ref<NoiseTexture> tex;
		tex.instance();
		tex->set_noise(noise);
		tex->set_width(8);
		tex->set_height(8);
		flush();
		noise->set_seed(5);
		flush();
		gate.wait_started(1);
		gate.release(); // the worker finishes while the texture goes
	}
	gate.wait_queued(1);
	flush(); // its queued image finds no texture
	EXPECT_EQ(gate.workers(), 1);
}

} // namespace QV_TEST_UNIT
