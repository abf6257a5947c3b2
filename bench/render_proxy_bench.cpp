// The rendering server's threaded proxy (render-thread model) beside two
// standard queues feeding one consumer thread: a mutex + std::deque +
// condition variable queue, and moodycamel's BlockingConcurrentQueue. Each
// producer sets the modulate of an item of its own once per iteration and
// ends with a blocking query, so the time covers the consumer's work too.
// Rows run on 1 and 4 producer threads; items/s is calls per second.

#include "core/config/project_settings.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "servers/visual/redoru_rezize_wrap_mt.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>
#include <concurrentqueue/blockingconcurrentqueue.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Sizes each array indexed by thread_index(), so no row may ask for more than Threads(4) unless
// this grows with it.
constexpr int kMaxProducers = 4;

struct Proxy {
	RedoruRezize *proxy = nullptr;
	RID items[kMaxProducers];
	// Nothing is drawn with these; each gives its producer's closing getter something to ask
	// about.
	RID textures[kMaxProducers];

	// Made once and never taken down: its render thread runs until the
	// program ends, after the engine's core is gone.
	static Proxy &get() {
		static Proxy *p = new Proxy;
		return *p;
	}

private:
	Proxy() {
		// ProjectSettings is a singleton, so one that already exists in this program is kept.
		if (!ProjectSettings::get_singleton()) {
			memnew(ProjectSettings);
		}
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		proxy = memnew(RedoruRezizeWrapMT(memnew(RedoruRezizeRaster), true));
		proxy->init();
		RID canvas = proxy->canvas_create();
		for (int i = 0; i < kMaxProducers; i++) {
			items[i] = proxy->canvas_item_create();
			proxy->canvas_item_set_parent(items[i], canvas);
			textures[i] = proxy->texture_create();
		}
		proxy->sync();
	}
};

void BM_RenderProxy_Calls(benchmark::State &state) {
	static std::once_flag once;
	// Google Benchmark enters this function on every thread of a row. Set-up sits ahead of the
	// loop because the timer starts only once all threads have reached it.
	std::call_once(once, [] { Proxy::get(); });
	Proxy &p = Proxy::get();
	const RID item = p.items[state.thread_index()];
	float v = 0;
	for (auto _ : state) {
		p.proxy->canvas_item_set_modulate(item, Color(v, v, v, 1));
		// A power of two keeps the float sum exact, so each call carries a new colour until v
		// reaches 16384, after 2^24 calls, where it stops growing.
		v += 1.0f / 1024;
	}
	benchmark::DoNotOptimize(p.proxy->texture_get_flags(p.textures[state.thread_index()]));
	// Each thread reports its own count and the library adds them, so the 4-thread row's items/s
	// is for all producers together.
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderProxy_Calls)->Threads(1)->Threads(4)->UseRealTime();

// The work every standard queue's consumer does per call.
struct Target {
	// Written only from the consumer thread, through set_modulate, so the slots need no lock.
	Color modulate;
};

// One call with its arguments held by value. set_modulate reads index and color; signal_done reads
// only done, which is null in the other commands.
struct Command {
	void (*run)(Command &p_command, Target *p_targets);
	int index;
	Color color;
	std::promise<void> *done;
};

void set_modulate(Command &p_command, Target *p_targets) {
	p_targets[p_command.index].modulate = p_command.color;
}
void signal_done(Command &p_command, Target *) {
	p_command.done->set_value();
}

struct MutexQueue {
	std::mutex mutex;
	std::condition_variable ready;
	std::deque<Command> commands;
	bool stop = false;
	Target targets[kMaxProducers];
	std::thread consumer;

	MutexQueue() {
		// Started in the constructor's body, when all the members the thread uses have been built.
		consumer = std::thread([this] {
			for (;;) {
				std::unique_lock<std::mutex> lock(mutex);
				ready.wait(lock, [this] { return stop || !commands.empty(); });
				// The wait ended with nothing queued, so stop is set. Testing for empty rather
				// than stop lets commands still queued run before the thread leaves.
				if (commands.empty()) {
					return;
				}
				Command c = commands.front();
				commands.pop_front();
				// The command was copied out, so it can run unlocked while producers go on
				// pushing.
				lock.unlock();
				c.run(c, targets);
			}
		});
	}
	~MutexQueue() {
		{
			// Under the lock, stop cannot change between the consumer's test of it and its going
			// to sleep, which would lose the wake-up.
			std::lock_guard<std::mutex> lock(mutex);
			stop = true;
		}
		ready.notify_one();
		consumer.join();
	}
	void push(const Command &p_command) {
		{
			std::lock_guard<std::mutex> lock(mutex);
			commands.push_back(p_command);
		}
		ready.notify_one();
	}
	static MutexQueue &get() {
		static MutexQueue q;
		return q;
	}
};

void BM_MutexDeque_Calls(benchmark::State &state) {
	static std::once_flag once;
	std::call_once(once, [] { MutexQueue::get(); });
	MutexQueue &q = MutexQueue::get();
	const int index = state.thread_index();
	float v = 0;
	for (auto _ : state) {
		q.push(Command{ set_modulate, index, Color(v, v, v, 1), nullptr });
		v += 1.0f / 1024;
	}
	// The command holds only a pointer to this promise, so the function must wait here before it
	// returns. The queue is first in, first out with one consumer, so all of this thread's earlier
	// calls have run by then.
	std::promise<void> done;
	q.push(Command{ signal_done, index, Color(), &done });
	done.get_future().wait();
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MutexDeque_Calls)->Threads(1)->Threads(4)->UseRealTime();
QV_BENCH_RATIO("BM_RenderProxy_Calls", "BM_MutexDeque_Calls");

struct MoodyQueue {
	moodycamel::BlockingConcurrentQueue<Command> commands;
	std::atomic<bool> stop{ false };
	Target targets[kMaxProducers];
	std::thread consumer;

	MoodyQueue() {
		consumer = std::thread([this] {
			Command batch[64];
			while (!stop.load(std::memory_order_acquire)) {
				// Takes up to 64 commands, or none after 10,000 microseconds. The destructor wakes
				// nobody, so this limit is what lets an idle consumer see stop, within about 10
				// ms.
				const size_t n = commands.wait_dequeue_bulk_timed(batch, 64, 10000);
				for (size_t i = 0; i < n; i++) {
					batch[i].run(batch[i], targets);
				}
			}
		});
	}
	~MoodyQueue() {
		stop = true;
		consumer.join();
	}
	static MoodyQueue &get() {
		static MoodyQueue q;
		return q;
	}
};

void BM_Moodycamel_Calls(benchmark::State &state) {
	static std::once_flag once;
	std::call_once(once, [] { MoodyQueue::get(); });
	MoodyQueue &q = MoodyQueue::get();
	const int index = state.thread_index();
	// The queue keeps order only within one producer. Sending everything through one token means
	// signal_done comes out after all of this thread's set_modulate calls.
	moodycamel::ProducerToken token(q.commands);
	float v = 0;
	for (auto _ : state) {
		q.commands.enqueue(token, Command{ set_modulate, index, Color(v, v, v, 1), nullptr });
		v += 1.0f / 1024;
	}
	std::promise<void> done;
	q.commands.enqueue(token, Command{ signal_done, index, Color(), &done });
	done.get_future().wait();
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Moodycamel_Calls)->Threads(1)->Threads(4)->UseRealTime();
QV_BENCH_RATIO("BM_RenderProxy_Calls", "BM_Moodycamel_Calls");

} // namespace
