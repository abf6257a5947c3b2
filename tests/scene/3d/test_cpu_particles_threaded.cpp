// CPUParticles in a scene tree over the threaded proxy with a render thread
// of its own: the main thread keeps changing the nodes (amount, emitting,
// lifetime, one-shot, coordinates, draw order, moves, leaving and entering
// the tree, frees) while frames are drawn, and the server behind the proxy
// checks every instance array it receives against the multimesh it was
// allocated for. Frames are driven by hand; sync waits for the render thread.
// Built with QV_TSAN this also runs under ThreadSanitizer.

#include "core/base/semaphore.h"
#include "core/object/message_queue.h"
#include "scene/3d/camera.h"
#include "scene/3d/cpu_particles.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "servers/visual/redoru_rezize_wrap_mt.h"
#include "tests/support/error_capture.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

using P = CPUParticles;

// The working server behind the proxy, keeping per multimesh what reached
// it. Its calls run on the render thread; the test reads the records only
// after a sync.
class MultimeshCheckingServer : public RedoruRezizeRaster {
	QVCLASS(MultimeshCheckingServer, RedoruRezizeRaster);

public:
	struct Record {
		int instances = 0; // as last allocated
		bool freed = false;
		int arrays = 0; // instance arrays received
		PoolVector<float> last;
	};
	std::map<uint64_t, Record> records; // by multimesh id, from its first allocation
	std::vector<std::string> faults;
	// When set, the next array is held read on the render thread: `reached`
	// is posted, and the array is let go once `release` is.
	std::atomic<bool> hold_next_array{ false };
	Semaphore *reached = nullptr;
	Semaphore *release = nullptr;

	void multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform, MultimeshColorFormat p_color, MultimeshCustomDataFormat p_custom) override {
		records[p_multimesh.get_id()].instances = p_instances;
		RedoruRezizeRaster::multimesh_allocate(p_multimesh, p_instances, p_transform, p_color, p_custom);
	}
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_array) override {
		if (hold_next_array.exchange(false)) {
			PoolVector<float>::Read reading = p_array.read();
			reached->post();
			release->wait();
		}
		_check(p_multimesh.get_id(), p_array);
		RedoruRezizeRaster::multimesh_set_as_bulk_array(p_multimesh, p_array);
	}
	void free(RID p_rid) override {
		auto it = records.find(p_rid.get_id());
		if (it != records.end()) {
			it->second.freed = true;
		}
		RedoruRezizeRaster::free(p_rid);
	}

private:
	void _check(uint64_t p_id, const PoolVector<float> &p_array) {
		auto it = records.find(p_id);
		if (it == records.end() || it->second.freed) {
			faults.push_back("array for a multimesh not allocated or freed: #" + std::to_string(p_id));
			return;
		}
		Record &r = it->second;
		r.arrays++;
		r.last = p_array;
		if (p_array.size() != r.instances * P::INSTANCE_FLOATS) {
			faults.push_back("#" + std::to_string(p_id) + ": " + std::to_string(p_array.size()) + " floats for " + std::to_string(r.instances) + " instances");
			return;
		}
		PoolVector<float>::Read w = p_array.read();
		for (int i = 0; i < p_array.size(); i++) {
			// Word 12 is the packed colour: any bit pattern.
			if (i % P::INSTANCE_FLOATS != 12 && !std::isfinite(w[i])) {
				faults.push_back("#" + std::to_string(p_id) + ": word " + std::to_string(i) + " is not finite");
				return;
			}
		}
	}
};

class CPUParticlesThreadedTest : public testing::Test {
protected:
	MessageQueue *queue = nullptr; // owned when made here
	MultimeshCheckingServer *checked = nullptr; // owned by the proxy
	Semaphore *reached = nullptr; // the two the server holds an array with
	Semaphore *release = nullptr;
	RedoruRezizeWrapMT *proxy = nullptr;
	SceneTree *tree = nullptr;
	ErrorCapture errors{ true };

	void SetUp() override {
		if (!MessageQueue::get_singleton()) {
			queue = memnew(MessageQueue);
		}
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		checked = memnew(MultimeshCheckingServer);
		reached = Semaphore::create();
		release = Semaphore::create();
		checked->reached = reached;
		checked->release = release;
		proxy = memnew(RedoruRezizeWrapMT(checked, true));
		proxy->init();
		tree = memnew(SceneTree);
		tree->init();
	}
	void TearDown() override {
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		proxy->finish();
		memdelete(proxy);
		memdelete(reached);
		memdelete(release);
		if (queue) {
			memdelete(queue);
		}
	}
	// One frame as the main loop runs it: physics and idle of the tree, then
	// sync, and a frame queued for the render thread.
	void frame(float p_step) {
		tree->iteration(p_step);
		tree->idle(p_step);
		proxy->sync();
		proxy->draw(false, p_step);
	}
	const MultimeshCheckingServer::Record *record(const P *p_node) const {
		auto it = checked->records.find(p_node->get_multimesh_rid().get_id());
		return it == checked->records.end() ? nullptr : &it->second;
	}
	// A node flying its particles along +Z at 1 unit/s, no gravity.
	P *particles(int p_amount) {
		P *n = memnew(P);
		n->set_amount(p_amount);
		n->set_gravity(Vector3());
		n->set_spread(0);
		n->set_direction(Vector3(0, 0, 1));
		n->set_param(P::PARAM_INITIAL_LINEAR_VELOCITY, 1);
		tree->get_root()->add_child(n);
		return n;
	}
};

TEST_F(CPUParticlesThreadedTest, ServerReceivesWholeArraysWhileTheMainThreadChangesTheNodes) {
	Camera *camera = memnew(Camera);
	tree->get_root()->add_child(camera);
	camera->make_current();
	camera->translate(Vector3(0, 0, 8));

	std::vector<P *> nodes;
	for (int i = 0; i < 4; i++) {
		nodes.push_back(particles(6 + i));
	}
	nodes[1]->set_use_local_coordinates(false);
	nodes[2]->set_draw_order(P::DRAW_ORDER_LIFETIME);
	nodes[3]->set_draw_order(P::DRAW_ORDER_VIEW_DEPTH);
	nodes[3]->set_fixed_fps(30);

	std::vector<uint32_t> freed; // multimesh ids: a freed handle is gone with its record
	int step = 0; // varies the values the changes set
	const std::vector<std::function<void(P *&)>> changes = {
		[&](P *&n) { n->set_amount(1 + (step * 7) % 23); },
		[&](P *&n) { n->set_emitting(!n->is_emitting()); },
		[&](P *&n) { n->set_lifetime(0.1f + float(step % 5) * 0.2f); },
		[&](P *&n) {
			n->set_one_shot(!n->get_one_shot());
			n->restart();
		},
		[&](P *&n) { n->set_use_local_coordinates(!n->get_use_local_coordinates()); },
		[&](P *&n) { n->set_draw_order(P::DrawOrder((int(n->get_draw_order()) + 1) % 3)); },
		[&](P *&n) {
			n->translate(Vector3(0.5f, 0, -0.25f));
			tree->flush_transform_notifications();
		},
		[&](P *&n) {
			Node *parent = n->get_parent();
			parent->remove_child(n);
			parent->add_child(n);
		},
		[&](P *&n) { n->set_visible(!n->is_visible()); },
		[&](P *&n) {
			freed.push_back(n->get_multimesh_rid().get_id());
			n->queue_delete(); // freed at the end of this frame
			n = particles(1 + step % 9);
		},
		[&](P *&n) { n->set_explosiveness_ratio(n->get_explosiveness_ratio() > 0 ? 0 : 0.8f); },
	};

	const int frames = 160;
	for (int f = 0; f < frames; f++) {
		step = f;
		changes[f % changes.size()](nodes[f % nodes.size()]);
		frame(1.0f / 60);
		if (f % 8 == 7) {
			proxy->sync(); // the frame just queued has been drawn
			for (const P *n : nodes) {
				const MultimeshCheckingServer::Record *r = record(n);
				ASSERT_NE(r, nullptr) << "frame " << f;
				EXPECT_EQ(r->instances, n->get_amount()) << "frame " << f;
			}
		}
	}
	// Two quiet frames: what each shown node holds now has reached the server.
	for (P *n : nodes) {
		n->set_visible(true);
		n->set_emitting(true);
	}
	frame(1.0f / 60);
	frame(1.0f / 60);
	proxy->sync();

	EXPECT_EQ(checked->faults, std::vector<std::string>());
	int arrays = 0;
	for (const auto &entry : checked->records) {
		arrays += entry.second.arrays;
	}
	EXPECT_GT(arrays, frames / 2) << "the frames handed arrays over";
	for (uint32_t id : freed) {
		auto it = checked->records.find(id);
		ASSERT_NE(it, checked->records.end()) << id;
		EXPECT_TRUE(it->second.freed) << id;
	}
	for (const P *n : nodes) {
		ASSERT_TRUE(n->is_redraw_connected());
		const MultimeshCheckingServer::Record *r = record(n);
		ASSERT_NE(r, nullptr);
		const PoolVector<float> mine = n->get_instance_buffer();
		ASSERT_EQ(r->last.size(), mine.size());
		EXPECT_EQ(memcmp(r->last.read().ptr(), mine.read().ptr(), sizeof(float) * mine.size()), 0);
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(CPUParticlesThreadedTest, AKnownBurstArrivesAsTheServerExpects) {
	frame(0); // the restart's update sees the last frame's delta
	P *n = particles(3);
	n->set_explosiveness_ratio(1);
	n->set_lifetime(10);
	n->restart();
	frame(0.25f);
	frame(0.25f);
	proxy->sync();
	const MultimeshCheckingServer::Record *r = record(n);
	ASSERT_NE(r, nullptr);
	ASSERT_EQ(r->instances, 3);
	ASSERT_EQ(r->last.size(), 3 * P::INSTANCE_FLOATS);
	PoolVector<float>::Read w = r->last.read();
	for (int k = 0; k < 3; k++) {
		const float *slot = &w[k * P::INSTANCE_FLOATS];
		// Unrotated, unscaled, on the +Z axis, at most two frames of flight.
		const float rows[12] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, slot[11] };
		for (int i = 0; i < 12; i++) {
			EXPECT_NEAR(slot[i], rows[i], 1e-6f) << "slot " << k << " word " << i;
		}
		EXPECT_GT(slot[11], 0.25f) << k;
		EXPECT_LE(slot[11], 0.5f + 1e-6f) << k;
		// White, give or take the hue rotation's rounding.
		uint8_t color[4];
		memcpy(color, &slot[12], 4);
		for (uint8_t c : color) {
			EXPECT_GE(c, 254) << k;
		}
		EXPECT_EQ(slot[16], 0) << k;
	}
	EXPECT_EQ(checked->faults, std::vector<std::string>());
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// The server's driver reads the array it was handed on the render thread
// while the main thread goes on; a new amount then still resizes the node's
// buffer, and the next array fits the new allocation.
TEST_F(CPUParticlesThreadedTest, AmountChangesWhileTheServerReadsTheLastArray) {
	frame(0);
	P *n = particles(4);
	frame(0.1f);
	tree->idle(0.1f); // a refresh the next hand-over sends
	proxy->sync(); // no earlier array is still on its way
	checked->hold_next_array = true;
	n->hand_over_for_test();
	reached->wait();
	n->set_amount(2);
	release->post();
	frame(0.1f);
	proxy->sync();
	EXPECT_EQ(n->get_instance_buffer().size(), 2 * P::INSTANCE_FLOATS);
	const MultimeshCheckingServer::Record *r = record(n);
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->instances, 2);
	EXPECT_EQ(r->last.size(), 2 * P::INSTANCE_FLOATS);
	EXPECT_EQ(checked->faults, std::vector<std::string>());
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

} // namespace

} // namespace QV_TEST_UNIT
