// Loads of one path on four threads while the path's resource is released
// again and again: a cache hit must never revive a resource another thread
// is freeing, and every load must give a whole resource. Meant to run under
// ThreadSanitizer as well (a QV_TSAN build) as under AddressSanitizer.

#include "tests/core/io/resource_test_support.h"
#include "tests/support/error_capture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

class ResourceThreads : public ResourceFiles {};

TEST_F(ResourceThreads, LoadsRaceTheReleaseOfTheSamePath) {
	ASSERT_EQ(ResourceSaver::save("res://shared.res", holding(String("whole"))), OK);
	// Two threads that both miss load twice; the second cannot take the path (reported).
	ErrorCapture capture;

	const int rounds = 300;
	std::atomic<int> ready(0);
	std::atomic<int> broken(0);
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&]() {
			ready++;
			while (ready.load() < 5) {
				std::this_thread::yield(); // all start together
			}
			for (int i = 0; i < rounds; i++) {
				Ref<TValueRes> r = ResourceLoader::load("res://shared.res");
				if (r.is_null() || String(r->value) != "whole" || r->reference_get_count() < 1) {
					broken++;
				}
			}
		});
	}
	ready++;
	while (ready.load() < 5) {
		std::this_thread::yield();
	}
	// The main thread takes and drops the resource too, so its last release
	// keeps meeting the other threads' hits.
	for (int i = 0; i < rounds; i++) {
		RES held = ResourceLoader::load("res://shared.res");
		held = RES();
	}
	for (std::thread &t : threads) {
		t.join();
	}
	EXPECT_EQ(broken.load(), 0);
	EXPECT_FALSE(ResourceCache::has("res://shared.res"));
	// The loading map is empty again: this thread may load the path itself.
	EXPECT_TRUE(ResourceLoader::load("res://shared.res").is_valid());
}

} // namespace

} // namespace QV_TEST_UNIT
