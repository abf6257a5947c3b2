// The threaded proxy over the working server and the recording driver:
// producers on several threads with blocking queries, the frame protocol
// and its pre-draw signal, thread model 1, and frame-drawn callbacks whose
// object goes away.
// Built with QV_TSAN these also run under ThreadSanitizer.

#include "core/base/semaphore.h"
#include "core/base/thread.h"
#include "core/config/project_settings.h"
#include "tests/support/error_capture.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_canvas.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "servers/visual/redoru_rezize_wrap_mt.h"

#include <atomic>
#include <string>
#include <utility>
#include <gtest/gtest.h>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// The working server, with a queued call that can hold the server thread
// (to line up commands behind it) and a count of frames drawn.
class HoldingServer : public RedoruRezizeRaster {
	QVCLASS(HoldingServer, RedoruRezizeRaster);

public:
	Semaphore *hold = nullptr; // waited on by texture_set_shrink_all_x2_on_set_data(true)
	std::atomic<int> frames{ 0 };

	void texture_set_shrink_all_x2_on_set_data(bool p_hold) override {
		if (p_hold) {
			hold->wait();
		}
	}
	void draw(bool p_swap_buffers, double p_frame_step) override {
		frames++;
		RedoruRezizeRaster::draw(p_swap_buffers, p_frame_step);
	}
};

class Proxy : public testing::TestWithParam<bool> {
protected:
	ProjectSettings *settings = nullptr;
	HoldingServer *inner = nullptr;
	RedoruRezizeWrapMT *proxy = nullptr;
	Semaphore *hold = nullptr;

	void SetUp() override {
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		hold = Semaphore::create();
		inner = memnew(HoldingServer);
		inner->hold = hold;
		proxy = memnew(RedoruRezizeWrapMT(inner, GetParam()));
		proxy->init();
	}

	void TearDown() override {
		proxy->finish();
		memdelete(proxy);
		memdelete(hold);
		if (settings) {
			memdelete(settings);
		}
	}
};

TEST_P(Proxy, ProducersKeepTheirOrderAndQueriesSeeEarlierCalls) {
	const bool threaded = GetParam();
	const int producers = 4;
	const int calls = threaded ? 2000 : 200;
	RID canvas = proxy->canvas_create();
	std::vector<RID> items(producers);
	std::vector<RID> textures(producers);
	for (int p = 0; p < producers; p++) {
		items[p] = proxy->canvas_item_create();
		proxy->canvas_item_set_parent(items[p], canvas);
		textures[p] = proxy->texture_create();
	}
	struct Work {
		RedoruRezize *server;
		RID item, texture;
		int calls;
		int producer;
		std::atomic<int> *mismatches;
		std::atomic<bool> *done;
	};
	std::atomic<int> mismatches{ 0 };
	std::atomic<bool> done[producers];
	std::vector<Work> work(producers);
	std::vector<Thread *> threads;
	for (int p = 0; p < producers; p++) {
		done[p] = false;
		work[p] = Work{ proxy, items[p], textures[p], calls, p, &mismatches, &done[p] };
		threads.push_back(Thread::create([](void *p_work) {
			Work *w = static_cast<Work *>(p_work);
			for (int i = 0; i < w->calls; i++) {
				w->server->canvas_item_add_rect(w->item, Rect2(float(i), float(w->producer), 1, 1), Color());
				if (i % 100 == 0) {
					// A blocking query sees every call queued before it.
					w->server->texture_allocate(w->texture, i + 1, 1, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D);
					if (int(w->server->texture_get_width(w->texture)) != i + 1) {
						(*w->mismatches)++;
					}
					RID extra = w->server->canvas_item_create();
					w->server->free(extra);
				}
			}
			*w->done = true;
		},
				&work[p]));
	}
	if (!threaded) {
		// Model 1: the main thread runs the other threads' calls in sync.
		bool all = false;
		while (!all) {
			proxy->sync();
			all = true;
			for (int p = 0; p < producers; p++) {
				all = all && done[p];
			}
		}
	}
	for (Thread *t : threads) {
		Thread::wait_to_finish(t);
		memdelete(t);
	}
	proxy->sync();
	EXPECT_EQ(mismatches.load(), 0);
	for (int p = 0; p < producers; p++) {
		RedoruRezizeCanvas::Item *ci = RedoruRezizeGlobals::canvas->canvas_item_owner.get_or_null(items[p]);
		ASSERT_NE(ci, nullptr);
		ASSERT_EQ(int(ci->commands.size()), calls);
		for (int i = 0; i < calls; i++) {
			const auto *rect = static_cast<const RasterizerCanvas::Item::CommandRect *>(ci->commands[i]);
			ASSERT_EQ(rect->rect.position, Vector2(float(i), float(p))) << "producer " << p << " call " << i;
		}
	}
}

TEST_P(Proxy, AFrameOvertakenByALaterOneIsSkipped) {
	if (!GetParam()) {
		proxy->draw(false, 0);
		proxy->draw(false, 0);
		EXPECT_EQ(inner->frames.load(), 2) << "model 1 draws at once";
		return;
	}
	proxy->sync();
	proxy->texture_set_shrink_all_x2_on_set_data(true); // holds the render thread
	proxy->draw(false, 0);
	proxy->draw(false, 0);
	hold->post();
	proxy->has_changed(); // waits for both frames without overtaking them
	EXPECT_EQ(inner->frames.load(), 1) << "only the newer frame is drawn";
}

class Target : public Object {
	QVCLASS(Target, Object);

public:
	static std::atomic<int> calls;
	void hit(int) { calls++; }

protected:
	static void _bind_methods() { ClassDB::bind_method("hit", &Target::hit); }
};
std::atomic<int> Target::calls{ 0 };

TEST_P(Proxy, FrameDrawnCallbackOfAFreedObjectIsDropped) {
	ClassDB::register_class<Target>();
	Target::calls = 0;
	if (GetParam()) {
		proxy->texture_set_shrink_all_x2_on_set_data(true);
	}
	Target *target = memnew(Target);
	proxy->request_frame_drawn_callback(target, "hit", 1);
	memdelete(target); // before the server thread has seen the request
	Target *kept = memnew(Target);
	proxy->request_frame_drawn_callback(kept, "hit", 2);
	if (GetParam()) {
		hold->post();
	}
	proxy->sync();
	proxy->draw(false, 0);
	proxy->sync();
	proxy->draw(false, 0);
	proxy->has_changed();
	proxy->sync(); // the asking thread runs the callbacks of finished frames
	EXPECT_EQ(Target::calls.load(), 1);
	memdelete(kept);
}

// The frame's signals and callbacks reach scene objects, which connect and
// disconnect on the thread that asks for frames: they run there, in the
// order of a frame drawn on that thread, also when the render thread draws.
class FrameReceiver : public Object {
	QVCLASS(FrameReceiver, Object);

public:
	std::vector<std::pair<std::string, Thread::ID>> events;
	void before_draw() { events.emplace_back("pre", Thread::get_caller_id()); }
	void drawn(int p_frame) { events.emplace_back("drawn " + std::to_string(p_frame), Thread::get_caller_id()); }
	void after_draw() { events.emplace_back("post", Thread::get_caller_id()); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("before_draw", &FrameReceiver::before_draw);
		ClassDB::bind_method("drawn", &FrameReceiver::drawn);
		ClassDB::bind_method("after_draw", &FrameReceiver::after_draw);
	}
};

TEST_P(Proxy, FrameSignalsAndCallbacksRunOnTheThreadThatAsksForTheFrame) {
	ClassDB::register_class<FrameReceiver>();
	FrameReceiver *receiver = memnew(FrameReceiver);
	ASSERT_EQ(proxy->connect("frame_pre_draw", receiver, "before_draw"), OK);
	ASSERT_EQ(proxy->connect("frame_post_draw", receiver, "after_draw"), OK);
	for (int frame = 1; frame <= 2; frame++) {
		proxy->request_frame_drawn_callback(receiver, "drawn", frame);
		proxy->draw(false, 0);
		proxy->has_changed(); // the frame is drawn, not overtaken
		proxy->sync();
	}
	const Thread::ID here = Thread::get_caller_id();
	const std::vector<std::pair<std::string, Thread::ID>> expected = {
		{ "pre", here }, { "drawn 1", here }, { "post", here }, { "pre", here }, { "drawn 2", here }, { "post", here }
	};
	EXPECT_EQ(receiver->events, expected);
	memdelete(receiver);
}

// A callback asking for itself from its own call runs in the same frame's
// report, but not for good: as on the working server, the chain is held 64
// deep (the request and 64 asked for by callbacks) and goes on after the
// next frame, also when the proxy runs the callbacks itself.
class SelfAsking : public Object {
	QVCLASS(SelfAsking, Object);

public:
	RedoruRezize *server = nullptr;
	std::vector<int> *calls = nullptr;
	void again(int p_depth) {
		calls->push_back(p_depth);
		server->request_frame_drawn_callback(this, "again", p_depth + 1);
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("again", &SelfAsking::again);
	}
};

TEST_P(Proxy, ACallbackAskingForItselfIsHeldAtTheWorkingServersDepth) {
	ClassDB::register_class<SelfAsking>();
	ErrorCapture errors(true);
	std::vector<int> calls;
	SelfAsking *target = memnew(SelfAsking);
	target->server = proxy;
	target->calls = &calls;
	proxy->request_frame_drawn_callback(target, "again", 0);
	const auto frame = [this]() {
		proxy->draw(false, 0);
		proxy->has_changed(); // the frame is drawn, not overtaken
		proxy->sync();
	};
	frame();
	ASSERT_EQ(calls.size(), 65u);
	EXPECT_EQ(calls.back(), 64);
	EXPECT_EQ(errors.last(), "Frame-drawn callbacks kept asking for more callbacks, 64 deep: the rest run after the next frame.");
	frame();
	ASSERT_EQ(calls.size(), 130u);
	EXPECT_EQ(calls[65], 65);
	memdelete(target);
	frame();
	EXPECT_EQ(calls.size(), 130u);
}

TEST_P(Proxy, PooledCreatesComeInCreationOrder) {
	RID a = proxy->canvas_item_create();
	RID b = proxy->canvas_item_create();
	EXPECT_LT(a.get_id(), b.get_id());
	proxy->canvas_item_set_z_index(a, 3);
	proxy->sync();
	EXPECT_EQ(RedoruRezizeGlobals::canvas->canvas_item_owner.get_or_null(a)->z_index, 3);
}

// A particles object's settings are queued and its two queries wait for
// the server thread, which has applied every setting sent before them.
TEST_P(Proxy, ParticlesQueriesSeeTheSettingsQueuedBeforeThem) {
	const RID particles = proxy->particles_create();
	const AABB box(Vector3(-5, -5, 0), Vector3(10, 10, 0));
	proxy->particles_set_emitting(particles, true);
	proxy->particles_set_custom_aabb(particles, box);
	EXPECT_TRUE(proxy->particles_get_emitting(particles));
	EXPECT_EQ(proxy->particles_get_current_aabb(particles), box);
	proxy->particles_set_emitting(particles, false);
	EXPECT_FALSE(proxy->particles_get_emitting(particles));
	proxy->free(particles);
}

// Environment groups and sky textures cross to the server thread whole,
// every argument in its place (the longest group has twelve after the handle).
TEST_P(Proxy, EnvironmentGroupsAndSkyTexturesArriveWhole) {
	const RID env = proxy->environment_create();
	proxy->environment_set_ssao(env, true, 1, 2, 3, 4, 5, 6, 7, Color(0.5, 0.25, 1), RedoruRezize::ENV_SSAO_QUALITY_HIGH, RedoruRezize::ENV_SSAO_BLUR_2x2, 8);
	proxy->environment_set_tonemap(env, RedoruRezize::ENV_TONE_MAPPER_ACES, 1, 2, true, 3, 4, 5, 6);
	const RID sky = proxy->sky_create();
	const RID tex = proxy->texture_create();
	proxy->sky_set_texture(sky, tex, 256);
	proxy->sync();
	RasterizerRecording *driver = RasterizerRecording::last_created;
	Array ssao = driver->scene.environment_get_group(env, "environment_set_ssao");
	ASSERT_EQ(ssao.size(), 12);
	for (int i = 1; i <= 7; i++) {
		EXPECT_EQ(float(ssao[i]), float(i)) << i;
	}
	EXPECT_EQ(Color(ssao[8]), Color(0.5, 0.25, 1));
	EXPECT_EQ(int(ssao[9]), RedoruRezize::ENV_SSAO_QUALITY_HIGH);
	EXPECT_EQ(int(ssao[10]), RedoruRezize::ENV_SSAO_BLUR_2x2);
	EXPECT_EQ(float(ssao[11]), 8);
	EXPECT_EQ(driver->scene.environment_get_group(env, "environment_set_tonemap").size(), 8);
	const RasterizerStorageRecording::Sky *record = driver->storage.sky_owner.get_or_null(sky);
	ASSERT_TRUE(record);
	EXPECT_EQ(record->panorama, tex);
	EXPECT_EQ(record->radiance_size, 256);
	proxy->free(sky);
	proxy->free(tex);
	proxy->free(env);
}

// A glyph run arrives as the region calls it stands for, after what was
// queued before it: passed whole on the server thread (model 1), else
// queued call by call (here while the render thread is held), so that the
// caller may reuse its array as soon as the call returns.
TEST_P(Proxy, AGlyphRunArrivesAsItsRegionCalls) {
	const RID page = proxy->texture_create();
	const RID run = proxy->canvas_item_create(), each = proxy->canvas_item_create();
	proxy->sync();
	if (GetParam()) {
		proxy->texture_set_shrink_all_x2_on_set_data(true); // holds the render thread
	}
	const int count = 3;
	RedoruRezize::GlyphRect glyphs[count];
	for (int i = 0; i < count; i++) {
		glyphs[i] = { Rect2(i * 7, 0, 7, 13), Rect2(i * 7 + 1, 2, 7, 13) };
	}
	proxy->canvas_item_add_rect(run, Rect2(0, 0, 1, 1), Color());
	proxy->canvas_item_add_glyph_run(run, page, glyphs, count, Color(1, 0, 0));
	proxy->canvas_item_add_rect(each, Rect2(0, 0, 1, 1), Color());
	for (int i = 0; i < count; i++) {
		proxy->canvas_item_add_texture_rect_region(each, glyphs[i].rect, page, glyphs[i].source, Color(1, 0, 0), false, RID(), false);
		glyphs[i] = { Rect2(-1, -1, -1, -1), Rect2(-1, -1, -1, -1) };
	}
	if (GetParam()) {
		hold->post();
	}
	proxy->sync();
	const RedoruRezizeCanvas::Item *r = RedoruRezizeGlobals::canvas->canvas_item_owner.get_or_null(run);
	const RedoruRezizeCanvas::Item *e = RedoruRezizeGlobals::canvas->canvas_item_owner.get_or_null(each);
	ASSERT_TRUE(r && e);
	ASSERT_EQ(r->commands.size(), uint32_t(count + 1));
	ASSERT_EQ(e->commands.size(), uint32_t(count + 1));
	for (int i = 0; i <= count; i++) {
		const auto *a = static_cast<const RasterizerCanvas::Item::CommandRect *>(r->commands[i]);
		const auto *b = static_cast<const RasterizerCanvas::Item::CommandRect *>(e->commands[i]);
		EXPECT_EQ(a->rect, b->rect) << i;
		EXPECT_EQ(a->source, b->source) << i;
		EXPECT_EQ(a->texture, b->texture) << i;
		EXPECT_EQ(a->modulate, b->modulate) << i;
		EXPECT_EQ(a->flags, b->flags) << i;
	}
	proxy->free(run);
	proxy->free(each);
	proxy->free(page);
}

INSTANTIATE_TEST_SUITE_P(Models, Proxy, testing::Values(false, true));

// A platform that makes no thread (its factory answers null).
struct RefusingThreads : Thread {
	decltype(Thread::create_func) old_create = create_func;
	RefusingThreads() {
		create_func = [](ThreadCreateCallback, void *, const Settings &) -> Thread * { return nullptr; };
	}
	~RefusingThreads() override { create_func = old_create; }
	ID get_id() const override { return 0; }
};

// A proxy of the threaded model that has not been started, with the
// settings it reads; it is finished and freed when this goes.
struct UnstartedProxy {
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	HoldingServer *inner = nullptr;
	RedoruRezizeWrapMT *proxy = nullptr;
	UnstartedProxy() {
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		inner = memnew(HoldingServer);
		proxy = memnew(RedoruRezizeWrapMT(inner, true));
	}
	~UnstartedProxy() {
		proxy->finish();
		memdelete(proxy);
		if (settings) {
			memdelete(settings);
		}
	}
};

// No render thread can be made: nothing would ever say it is ready, and the
// start would wait for it for good. It is reported, and the proxy works on
// the calling thread as in the single-threaded model.
TEST(ProxyWithoutARenderThread, WorksOnTheCallingThread) {
	UnstartedProxy unstarted;
	RedoruRezizeWrapMT *proxy = unstarted.proxy;
	{
		RefusingThreads refusing;
		ErrorCapture errors;
		proxy->init();
		EXPECT_EQ(errors.last(), "Can't create the render thread; rendering continues on the main thread.");
	}
	RID item = proxy->canvas_item_create();
	proxy->canvas_item_set_z_index(item, 3);
	proxy->sync();
	EXPECT_EQ(RedoruRezizeGlobals::canvas->canvas_item_owner.get_or_null(item)->z_index, 3);
	proxy->draw(true, 0);
	proxy->sync();
	EXPECT_EQ(unstarted.inner->frames.load(), 1);
}

// Before the render thread starts, a call that waits for an answer, made on
// another thread, waits for it and gets the working server's answer. On the
// thread that made the proxy, the one that starts it, the call is refused:
// it would wait for good.
TEST(ProxyBeforeItsRenderThread, AnotherThreadsCallWaitsForTheStart) {
	UnstartedProxy unstarted;
	RedoruRezizeWrapMT *proxy = unstarted.proxy;
	{
		ErrorCapture errors;
		EXPECT_EQ(proxy->texture_create(), RID());
		ASSERT_FALSE(errors.errors.empty());
		EXPECT_EQ(errors.errors.back().message, "A rendering call that waits for an answer was made before the render thread started; it is refused.");
	}
	struct Work {
		RedoruRezizeWrapMT *proxy;
		Semaphore *asking;
		RID texture;
		uint32_t width = 0;
	} work{ proxy, Semaphore::create(), RID(), 0 };
	Thread *worker = Thread::create([](void *p_work) {
		Work *w = static_cast<Work *>(p_work);
		w->asking->post();
		w->texture = w->proxy->texture_create();
		w->proxy->texture_allocate(w->texture, 4, 3, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_2D, 0);
		w->width = w->proxy->texture_get_width(w->texture);
	},
			&work);
	work.asking->wait();
	proxy->init();
	Thread::wait_to_finish(worker);
	memdelete(worker);
	memdelete(work.asking);
	EXPECT_TRUE(work.texture.is_valid());
	EXPECT_EQ(work.width, 4u);
}

} // namespace

} // namespace QV_TEST_UNIT
