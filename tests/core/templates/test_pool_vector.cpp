// PoolVector: records of the shared table, accessor locks, copy-on-write,
// appends into spare room, the exhausted table, positional edits and
// element lifetimes.

#include "core/templates/pool_vector.h"
#include "core/string/print_string.h"
#include "tests/core/templates/test_values.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/pool_record_filler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

PoolVector<int> make(std::initializer_list<int> p_values) {
	PoolVector<int> v;
	for (int x : p_values) {
		v.push_back(x);
	}
	return v;
}

std::vector<int> values(const PoolVector<int> &p_v) {
	std::vector<int> out;
	PoolVector<int>::Read r = p_v.read();
	for (int i = 0; i < p_v.size(); i++) {
		out.push_back(r[i]);
	}
	return out;
}

} // namespace

TEST(PoolVector, EmptyArraysTakeNoRecord) {
	ErrorCapture capture;
	uint32_t used = MemoryPool::allocs_used;
	PoolVector<int> v;
	EXPECT_EQ(v.size(), 0);
	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(v.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last(), "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(MemoryPool::allocs_used, used);
	EXPECT_EQ(v.read().ptr(), nullptr);
	EXPECT_EQ(v.write().ptr(), nullptr);
	EXPECT_EQ(MemoryPool::alloc_count, 65536u);
}

TEST(PoolVector, AccessorsLockResizeForEverySharer) {
	ErrorCapture capture;
	PoolVector<int> a = make({ 1, 2, 3 });
	PoolVector<int> b = a;
	{
		PoolVector<int>::Read r = b.read();
		EXPECT_EQ(a.resize(3), ERR_LOCKED); // even to the current size
		EXPECT_EQ(capture.last(), "Condition \"alloc->lock > 0\" is true. Returned: ERR_LOCKED");
		a.push_back(4);
		EXPECT_EQ(a.insert(0, 0), ERR_LOCKED);
		EXPECT_EQ(values(a), (std::vector<int>{ 1, 2, 3 }));
		PoolVector<int>::Read r2;
		r2 = r;
		r.release();
		EXPECT_EQ(a.resize(2), ERR_LOCKED);
	}
	EXPECT_EQ(a.resize(3), OK);
	a.push_back(4);
	EXPECT_EQ(values(a), (std::vector<int>{ 1, 2, 3, 4 }));
	EXPECT_EQ(values(b), (std::vector<int>{ 1, 2, 3 }));
}

// remove writes first, so a sharer's reader keeps the old record and the
// remover's own record resizes; a reader of the remover's record refuses the
// resize, before any element moves.
TEST(PoolVector, RemoveUnsharesBeforeTheLockCounts) {
	ErrorCapture capture;
	PoolVector<int> a = make({ 1, 2, 3 });
	PoolVector<int> b = a;
	{
		PoolVector<int>::Read r = b.read();
		a.remove(0);
		EXPECT_EQ(capture.count(), 0u);
		EXPECT_EQ(values(a), (std::vector<int>{ 2, 3 }));
		EXPECT_EQ(values(b), (std::vector<int>{ 1, 2, 3 }));

		PoolVector<int>::Read own = a.read();
		a.remove(0);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_TRUE(capture.has_from("resize", "Condition \"alloc->lock > 0\" is true. Returned: ERR_LOCKED"));
		EXPECT_EQ(values(a), (std::vector<int>{ 2, 3 }));
	}
	a.remove(1);
	EXPECT_EQ(values(a), (std::vector<int>{ 2 }));
}

TEST(PoolVector, CopyOnWrite) {
	uint32_t used = MemoryPool::allocs_used;
	PoolVector<int> a = make({ 1, 2 });
	PoolVector<int> b = a;
	EXPECT_EQ(MemoryPool::allocs_used, used + 1);
	EXPECT_EQ(b.resize(2), OK); // same size: still shared
	EXPECT_EQ(MemoryPool::allocs_used, used + 1);
	a.set(0, 9);
	EXPECT_EQ(MemoryPool::allocs_used, used + 2);
	EXPECT_EQ(values(a), (std::vector<int>{ 9, 2 }));
	EXPECT_EQ(values(b), (std::vector<int>{ 1, 2 }));
	PoolVector<int> c = b;
	EXPECT_EQ(c.resize(0), OK); // drops only c's reference
	EXPECT_EQ(values(b), (std::vector<int>{ 1, 2 }));
	b = PoolVector<int>();
	EXPECT_EQ(MemoryPool::allocs_used, used + 1);

	// char elements: their address must not pick the allocating operator
	// new that takes a description string.
	PoolVector<char> text;
	text.push_back('q');
	text.push_back('v');
	PoolVector<char> kept = text;
	text.set(1, 'w');
	EXPECT_EQ(std::string(text.read().ptr(), 2), "qw");
	EXPECT_EQ(std::string(kept.read().ptr(), 2), "qv");
}

// Under a cap on block sizes, a grow whose spare room the allocator refuses
// still takes the new element, in a block of the new size alone.
TEST(PoolVector, AGrowWhoseRoomIsRefusedTakesTheNewSizeAlone) {
	if (!in_allocation_capped_child("PoolVector.AGrowWhoseRoomIsRefusedTakesTheNewSizeAlone", 16)) {
		return;
	}
	ErrorCapture errors;
	PoolVector<uint8_t> a;
	ASSERT_EQ(a.resize(12 << 20), OK);
	a.push_back(7); // half again its size would be 18 MiB, over the cap
	EXPECT_EQ(a.size(), (12 << 20) + 1);
	EXPECT_EQ(a[a.size() - 1], 7);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	end_allocation_capped_body();
}

// Appends that fit in the block's spare room take a short way; it must
// still unshare, respect the lock and start over after a resize to 0.
TEST(PoolVector, AppendsIntoSpareRoom) {
	ErrorCapture capture;
	// Seven appends leave the block room for three more.
	PoolVector<int> a = make({ 1, 2, 3, 4, 5, 6, 7 });
	PoolVector<int> b = a;
	a.push_back(8); // the room is shared: a copy is made first
	EXPECT_EQ(values(a), (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7, 8 }));
	EXPECT_EQ(values(b), (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7 }));
	const uint64_t blocks = Memory::get_alloc_count();
	b.push_back(9); // b alone holds the old block now, which has room
	EXPECT_EQ(Memory::get_alloc_count(), blocks);
	EXPECT_EQ(values(b), (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7, 9 }));
	EXPECT_EQ(values(a), (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7, 8 }));
	{
		PoolVector<int>::Read r = b.read();
		capture.clear();
		b.push_back(10);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.errors[0].error, "Condition \"alloc->lock > 0\" is true. Returned: ERR_LOCKED");
	}
	EXPECT_EQ(values(b), (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7, 9 }));
	EXPECT_EQ(b.resize(0), OK);
	b.push_back(11);
	b.push_back(12);
	EXPECT_EQ(values(b), (std::vector<int>{ 11, 12 }));
}

TEST(PoolVector, ExhaustedTable) {
	ErrorCapture capture;
	PoolVector<int> shared = make({ 1, 2, 3 });
	PoolVector<int> sharer = shared;
	auto filler = std::make_unique<PoolRecordFiller>();

	PoolVector<int> fresh;
	EXPECT_EQ(fresh.resize(1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.last(), "Method failed. Returning: ERR_OUT_OF_MEMORY");
	capture.clear();
	fresh.push_back(1); // the refused grow alone
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.errors[0].error, "Method failed. Returning: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(fresh.size(), 0);

	// Writing through a sharer cannot unshare: it fails and leaves the data alone.
	capture.clear();
	shared.set(0, 7);
	EXPECT_EQ(capture.last(), "Method failed.");
	EXPECT_EQ(capture.errors.back().function, "_copy_on_write");
	EXPECT_EQ(shared.write().ptr(), nullptr);
	shared.invert();
	shared.remove(0);
	shared.push_back(9);
	EXPECT_EQ(shared.resize(5), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(shared.insert(0, 1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(values(sharer), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(values(shared), (std::vector<int>{ 1, 2, 3 }));

	// A released record is the next one taken.
	MemoryPool::AllocRecord *head = nullptr;
	filler->held[100] = PoolVector<char>();
	head = MemoryPool::free_list;
	EXPECT_EQ(fresh.resize(1), OK);
	EXPECT_EQ(MemoryPool::free_list, nullptr);
	EXPECT_NE(head, nullptr);
	filler.reset();
	shared.set(0, 7);
	EXPECT_EQ(values(shared), (std::vector<int>{ 7, 2, 3 }));
	EXPECT_EQ(values(sharer), (std::vector<int>{ 1, 2, 3 }));
}

TEST(PoolVector, PositionalEdits) {
	ErrorCapture capture;
	PoolVector<int> v = make({ 1, 2, 3, 4, 5 });
	struct Case {
		int from, to;
		std::vector<int> expected;
		bool reported;
	};
	const Case cases[] = {
		{ -2, -1, { 4, 5 }, false },
		{ 1, 3, { 2, 3, 4 }, false },
		{ 3, 2, {}, false },
		{ 4, 2, {}, true }, // a size of -1
		{ 0, 5, {}, true },
		{ -6, 0, {}, true },
	};
	for (const Case &c : cases) {
		capture.clear();
		EXPECT_EQ(values(v.subarray(c.from, c.to)), c.expected) << c.from << " " << c.to;
		EXPECT_EQ(capture.count() > 0, c.reported) << c.from << " " << c.to;
	}

	EXPECT_EQ(v.insert(5, 6), OK);
	EXPECT_EQ(v.insert(0, 0), OK);
	EXPECT_EQ(v.insert(8, 0), ERR_INVALID_PARAMETER);
	v.remove(3);
	v.remove(5); // the last
	v.remove(5);
	EXPECT_EQ(capture.last(), "Index p_index = 5 is out of bounds (s = 5).");
	EXPECT_EQ(values(v), (std::vector<int>{ 0, 1, 2, 4, 5 }));
	v.invert();
	EXPECT_EQ(values(v), (std::vector<int>{ 5, 4, 2, 1, 0 }));
	v.set(5, 1);
	EXPECT_EQ(capture.last(), "Index p_index = 5 is out of bounds (size() = 5).");
	v.append_array(v);
	EXPECT_EQ(values(v), (std::vector<int>{ 5, 4, 2, 1, 0, 5, 4, 2, 1, 0 }));
	PoolVector<int> one = make({ 3 });
	one.invert();
	EXPECT_EQ(values(one), std::vector<int>{ 3 });
	EXPECT_EQ(one[0], 3);
}

// Sizes that add up past an int wrap to a negative size, which the resize
// refuses with its report. The bytes are never written: they cost no memory.
TEST(PoolVector, AppendingPastTheLargestSizeIsRefusedByTheResize) {
	PoolVector<uint8_t> big;
	ASSERT_EQ(big.resize(1 << 30), OK);
	ErrorCapture capture;
	big.append_array(big);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_TRUE(capture.has_from("resize", "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER"));
	EXPECT_EQ(big.size(), 1 << 30);
}

TEST(PoolVector, ElementLifetimes) {
	int base = Counted::live;
	{
		PoolVector<Counted> a;
		a.resize(4);
		EXPECT_EQ(Counted::live, base + 4);
		PoolVector<Counted> b = a;
		b.set(1, Counted(5)); // copy-on-write copies all four
		EXPECT_EQ(Counted::live, base + 8);
		b.resize(2);
		EXPECT_EQ(Counted::live, base + 6);
		b.remove(0);
		EXPECT_EQ(b[0].value, 5);
		EXPECT_EQ(Counted::live, base + 5);
	}
	EXPECT_EQ(Counted::live, base);
	{
		// Appends leave room behind the elements; what a resize builds
		// there is default-constructed, and only the elements are alive.
		PoolVector<Counted> c;
		for (int i = 0; i < 6; i++) {
			c.push_back(Counted(i));
		}
		c.resize(8);
		c.resize(9);
		EXPECT_EQ(Counted::live, base + 9);
		EXPECT_EQ(c[5].value, 5);
		EXPECT_EQ(c[8].value, -1);
		c.resize(3);
		EXPECT_EQ(Counted::live, base + 3);
	}
	EXPECT_EQ(Counted::live, base);
}

namespace {

// Every way a resize adds plain elements: a fresh block, the block grown
// after values filled it and a shrink gave it back, and the spare room
// appends leave. Each must read as zero, whatever the memory held.
template <class T>
void expect_resize_zeroes(T p_fill) {
	PoolVector<T> fresh;
	ASSERT_EQ(fresh.resize(600), OK);
	PoolVector<T> refilled;
	for (int i = 0; i < 2000; i++) {
		refilled.push_back(p_fill);
	}
	ASSERT_EQ(refilled.resize(2), OK);
	ASSERT_EQ(refilled.resize(600), OK);
	PoolVector<T> roomy;
	for (int i = 0; i < 7; i++) {
		roomy.push_back(p_fill); // seven appends leave room for three more
	}
	ASSERT_EQ(roomy.resize(10), OK);
	const struct {
		const char *name;
		const PoolVector<T> &array;
		int first_new;
	} cases[] = { { "fresh", fresh, 0 }, { "refilled", refilled, 2 }, { "roomy", roomy, 7 } };
	for (const auto &c : cases) {
		typename PoolVector<T>::Read r = c.array.read();
		for (int i = 0; i < c.array.size(); i++) {
			if (!(r[i] == (i < c.first_new ? p_fill : T()))) {
				ADD_FAILURE() << c.name << " element " << i << " is " << +r[i];
				break;
			}
		}
	}
}

} // namespace

TEST(PoolVector, ResizeZeroesNewPlainElements) {
	expect_resize_zeroes<uint8_t>(0xff);
	expect_resize_zeroes<int>(-1);
	expect_resize_zeroes<float>(1.5f);
}

TEST(PoolVector, SharersOnManyThreads) {
	PoolVector<int> source = make({ 1, 2, 3 });
	uint32_t used = MemoryPool::allocs_used;
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([source, t]() {
			for (int i = 0; i < 500; i++) {
				PoolVector<int> mine = source;
				mine.set(0, t);
				PoolVector<int> again = mine;
				EXPECT_EQ(again[0], t);
			}
		});
	}
	for (std::thread &th : threads) {
		th.join();
	}
	EXPECT_EQ(values(source), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(MemoryPool::allocs_used, used);
}

TEST(PoolVectorDeathTest, BadIndexIsFatal) {
	_print_error_enabled = true;
	EXPECT_DEATH(
			{
				PoolVector<int> v = make({ 1 });
				(void)v[1];
			},
			"FATAL: Index p_index = 1 is out of bounds \\(size\\(\\) = 1\\)\\.");
}

} // namespace QV_TEST_UNIT
