// CommandQueueMT: producers on several threads, waiting and non-waiting
// calls, a consumer thread or flushes on the owner's thread, a full ring,
// wrap markers, busy sync slots, and the release of unrun commands.

#include "core/templates/command_queue_mt.h"
#include "tests/core/templates/test_values.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

struct Big {
	char bytes[4000];
	int tag;
};

// Runs on the consumer thread only; results are read after joining.
struct Target {
	std::vector<std::vector<int>> seen; // per producer, in arrival order
	int big_count = 0;
	bool stop = false;
	CommandQueueMT *queue = nullptr;
	int chained = 0;

	explicit Target(int p_producers) :
			seen(p_producers) {}

	void record(int p_producer, int p_seq, Counted p_payload) {
		EXPECT_EQ(p_payload.value, p_seq);
		seen[p_producer].push_back(p_seq);
	}
	void take_big(const Big &p_big) {
		EXPECT_EQ(p_big.bytes[3999], char(p_big.tag));
		big_count++;
	}
	int add(int p_a, const int &p_b) const { return p_a + p_b; }
	void touch(std::atomic<int> *p_counter) { (*p_counter)++; }
	void finish() { stop = true; }
	void chain() {
		chained++;
		if (chained < 3) {
			queue->push(this, &Target::chain); // from inside a flush: re-enters the lock
		}
	}
};

void consume(CommandQueueMT *p_queue, Target *p_target) {
	while (!p_target->stop) {
		p_queue->wait_and_flush_one();
	}
	p_queue->flush_all();
}

} // namespace

TEST(CommandQueueMT, ProducersWithAndWithoutWaiting) {
	const int producers = 4;
	const int per_producer = 3000;
	int base = Counted::live;
	{
		CommandQueueMT queue(true);
		Target target(producers);
		std::thread consumer(consume, &queue, &target);

		std::vector<std::thread> threads;
		std::atomic<int> waited{ 0 };
		for (int p = 0; p < producers; p++) {
			threads.emplace_back([&queue, &target, &waited, p]() {
				for (int i = 0; i < per_producer; i++) {
					queue.push(&target, &Target::record, p, i, Counted(i));
					if (i % 100 == 0) {
						int sum = -1;
						queue.push_and_ret(&target, &Target::add, i, p, &sum);
						EXPECT_EQ(sum, i + p);
						queue.push_and_wait(&target, &Target::touch, &waited);
					}
				}
			});
		}
		for (std::thread &t : threads) {
			t.join();
		}
		queue.push(&target, &Target::finish);
		consumer.join();

		EXPECT_EQ(waited.load(), producers * (per_producer / 100));
		for (int p = 0; p < producers; p++) {
			ASSERT_EQ((int)target.seen[p].size(), per_producer);
			for (int i = 0; i < per_producer; i++) {
				ASSERT_EQ(target.seen[p][i], i); // each producer's order is kept
			}
		}
	}
	EXPECT_EQ(Counted::live, base);
}

TEST(CommandQueueMT, FullRingMakesProducersWait) {
	// 3 x 200 records of about 4 KiB: several times the ring.
	CommandQueueMT queue(true);
	Target target(1);
	std::thread consumer(consume, &queue, &target);
	std::vector<std::thread> threads;
	for (int p = 0; p < 3; p++) {
		threads.emplace_back([&queue, &target]() {
			Big big;
			for (int i = 0; i < 200; i++) {
				big.tag = i;
				big.bytes[3999] = char(i);
				queue.push(&target, &Target::take_big, big);
			}
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	queue.push(&target, &Target::finish);
	consumer.join();
	EXPECT_EQ(target.big_count, 600);
}

TEST(CommandQueueMT, ProducerBlocksOnAFullRingUntilFlushed) {
	// About 4 KiB per record: 64 fill the ring, the 65th must wait for a flush.
	CommandQueueMT queue(false);
	Target target(1);
	std::atomic<int> pushed{ 0 };
	std::thread producer([&]() {
		Big big;
		for (int i = 0; i < 100; i++) {
			big.tag = i;
			big.bytes[3999] = char(i);
			queue.push(&target, &Target::take_big, big);
			pushed++;
		}
	});
	while (pushed.load() < 64) {
		std::this_thread::yield(); // nothing is flushed before the ring is full
	}
	EXPECT_LE(pushed.load(), 64);
	// Flush, then leave the lock alone until the producer got on: a tight
	// flush loop could keep the waiting producer from ever taking the lock.
	int seen = 0;
	while ((seen = pushed.load()) < 100) {
		queue.flush_all();
		while (pushed.load() == seen) {
			std::this_thread::yield();
		}
	}
	producer.join();
	queue.flush_all();
	EXPECT_EQ(target.big_count, 100);
}

TEST(CommandQueueMT, RingWrapsOnTheOwnersThread) {
	CommandQueueMT queue(false);
	Target target(1);
	int seq = 0;
	// Batches that do not divide the ring evenly, so the writer meets its end
	// with records of several sizes and wraps many times.
	for (int round = 0; round < 60; round++) {
		for (int i = 0; i < 37; i++) {
			queue.push(&target, &Target::record, 0, seq, Counted(seq));
			seq++;
		}
		Big big;
		big.tag = round;
		big.bytes[3999] = char(round);
		queue.push(&target, &Target::take_big, big);
		queue.flush_all();
	}
	EXPECT_EQ((int)target.seen[0].size(), seq);
	for (int i = 0; i < seq; i++) {
		ASSERT_EQ(target.seen[0][i], i);
	}
	EXPECT_EQ(target.big_count, 60);

	queue.flush_all(); // nothing queued: nothing runs
	EXPECT_EQ((int)target.seen[0].size(), seq);

	target.queue = &queue;
	queue.push(&target, &Target::chain);
	queue.flush_all();
	EXPECT_EQ(target.chained, 3);
}

TEST(CommandQueueMT, MoreWaitersThanSyncSlots) {
	CommandQueueMT queue(true);
	Target target(1);
	std::thread consumer(consume, &queue, &target);
	std::atomic<int> counter{ 0 };
	std::vector<std::thread> waiters;
	for (int w = 0; w < 12; w++) {
		waiters.emplace_back([&]() {
			for (int i = 0; i < 50; i++) {
				queue.push_and_wait(&target, &Target::touch, &counter);
			}
		});
	}
	for (std::thread &t : waiters) {
		t.join();
	}
	EXPECT_EQ(counter.load(), 600);
	queue.push(&target, &Target::finish);
	consumer.join();
}

TEST(CommandQueueMT, UnrunCommandsReleaseTheirArguments) {
	int base = Counted::live;
	{
		CommandQueueMT queue(false);
		Target target(1);
		for (int i = 0; i < 1000; i++) {
			queue.push(&target, &Target::record, 0, i, Counted(i));
			if (i == 500) {
				queue.flush_all(); // some run, the rest stay queued
			}
		}
		EXPECT_EQ(Counted::live, base + 499);
	}
	EXPECT_EQ(Counted::live, base);
}

TEST(CommandQueueMT, WaitWithoutSyncIsReported) {
	ErrorCapture capture;
	CommandQueueMT queue(false);
	queue.wait_and_flush_one();
	EXPECT_EQ(capture.last(), "Condition \"!sync\" is true.");
}

} // namespace QV_TEST_UNIT
