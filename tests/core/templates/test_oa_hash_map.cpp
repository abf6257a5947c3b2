// OAHashMap: Robin Hood placement, backward-shift removal, the 90% growth
// rule, any capacity (including the degenerate ones) and iteration.

#include "core/math/vector3.h"
#include "core/string/ustring.h"
#include "core/templates/oa_hash_map.h"
#include "tests/core/templates/test_values.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <unordered_map>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// The keys in slot order.
template <class M>
std::vector<int> slot_keys(const M &p_map) {
	std::vector<int> out;
	for (auto it = p_map.first_entry(); it.valid; it = p_map.next_entry(it)) {
		out.push_back(*it.key);
	}
	return out;
}

} // namespace

TEST(OAHashMap, GrowsBeforePassingNinetyPercent) {
	struct Case {
		uint32_t capacity;
		int inserts;
		uint32_t expected;
	};
	const Case cases[] = {
		{ 64, 57, 64 },
		{ 64, 58, 128 },
		{ 4, 3, 4 },
		{ 4, 4, 8 },
		{ 8, 7, 8 },
		{ 8, 8, 16 },
		{ 0, 1, 2 }, // a capacity of 0 is taken as 1, which doubles before the first entry
		{ 1, 3, 4 },
	};
	for (const Case &c : cases) {
		OAHashMap<int, int> m(c.capacity);
		for (int k = 0; k < c.inserts; k++) {
			m.insert(k * 7, k);
		}
		EXPECT_EQ(m.get_capacity(), c.expected) << c.capacity << " " << c.inserts;
		EXPECT_EQ(m.get_element_count(), (uint32_t)c.inserts);
		for (int k = 0; k < c.inserts; k++) {
			int v = -1;
			EXPECT_TRUE(m.lookup(k * 7, v));
			EXPECT_EQ(v, k);
		}
		EXPECT_FALSE(m.has(1));
	}
}

TEST(OAHashMap, SlotsAndBackwardShift) {
	OAHashMap<int, int> m(8);
	m.insert(0, 100); // hash 0 becomes 1: home slot 1
	m.insert(1, 101); // same home: next slot
	m.insert(3, 103);
	m.insert(11, 111); // home 3, taken: slot 4
	EXPECT_EQ(slot_keys(m), (std::vector<int>{ 0, 1, 3, 11 }));
	m.remove(3); // 11 moves back home
	EXPECT_EQ(slot_keys(m), (std::vector<int>{ 0, 1, 11 }));
	m.remove(0); // 1 moves back to slot 1, its home
	EXPECT_EQ(slot_keys(m), (std::vector<int>{ 1, 11 }));
	int v = 0;
	EXPECT_TRUE(m.lookup(11, v));
	EXPECT_EQ(v, 111);
	m.remove(42); // absent: nothing happens
	EXPECT_EQ(m.get_element_count(), 2u);
	EXPECT_FALSE(m.lookup(0, v));
	EXPECT_EQ(v, 111); // untouched
}

TEST(OAHashMap, SetOverwritesInPlace) {
	OAHashMap<int, int> m(4);
	m.set(1, 1);
	m.set(2, 2);
	m.set(3, 3); // 3 entries fill 4 slots to the limit
	m.set(2, 20);
	EXPECT_EQ(m.get_capacity(), 4u);
	EXPECT_EQ(m.get_element_count(), 3u);
	int v = 0;
	EXPECT_TRUE(m.lookup(2, v));
	EXPECT_EQ(v, 20);
}

TEST(OAHashMap, ReserveTakesAnyCapacityButNeverShrinks) {
	ErrorCapture capture;
	OAHashMap<int, int> m(8);
	m.insert(5, 5);
	m.insert(105, 105);
	m.reserve(100);
	EXPECT_EQ(m.get_capacity(), 100u);
	// Both home at 5; the rehash walks the old slots (105 at 1, 5 at 5) in order.
	EXPECT_EQ(slot_keys(m), (std::vector<int>{ 105, 5 }));
	m.reserve(3);
	EXPECT_EQ(capture.last(), "Condition \"p_new_capacity < capacity\" is true.");
	EXPECT_EQ(m.get_capacity(), 100u);
	EXPECT_TRUE(m.has(105));

	uint64_t blocks = Memory::get_alloc_count();
	m.clear();
	EXPECT_EQ(m.get_capacity(), 100u);
	for (int k = 0; k < 90; k++) {
		m.insert(k, k);
	}
	EXPECT_EQ(Memory::get_alloc_count(), blocks); // up to the limit: no allocation
	m.insert(90, 90);
	EXPECT_EQ(m.get_capacity(), 200u);
}

TEST(OAHashMap, SlotsPastTheLargestArrayAreRefusedAndTheTableStays) {
	// The widest of the key and value arrays decides: 2^28 eight-byte values
	// fill 2^31 bytes, one more slot passes it. Nothing is allocated: an
	// allocator that overcommits grants such arrays, and the table would
	// write gigabytes of empty hashes before it answered.
	const uint32_t refused[] = { UINT32_MAX, (1u << 29) + 1, (1u << 28) + 1 };
	for (uint32_t slots : refused) {
		SCOPED_TRACE(slots);
		OAHashMap<int, int64_t> m(8);
		m.insert(5, 50);
		m.insert(13, 130);
		const uint64_t blocks = Memory::get_alloc_count();
		ErrorCapture capture;
		m.reserve(slots);
		EXPECT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last(), "Condition \"!_fits(p_capacity)\" is true. Returned: false");
		EXPECT_EQ(Memory::get_alloc_count(), blocks);
		EXPECT_EQ(m.get_capacity(), 8u);
		EXPECT_EQ(slot_keys(m), (std::vector<int>{ 5, 13 }));
		m.set(21, 210);
		int64_t v = 0;
		EXPECT_TRUE(m.lookup(21, v));
		EXPECT_EQ(v, 210);
	}
}

// Slots past the allocation cap: refused, the table as it was.
TEST(OAHashMap, SlotsTheAllocatorRefusesLeaveTheTable) {
	if (!in_allocation_capped_child("OAHashMap.SlotsTheAllocatorRefusesLeaveTheTable")) {
		return;
	}
	OAHashMap<int, int64_t> m(8);
	m.insert(5, 50);
	ErrorCapture capture;
	m.reserve(1 << 18); // 2 MiB of values
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors.back().message, "Out of memory for the slots of a table.");
	EXPECT_EQ(m.get_capacity(), 8u);
	int64_t v = 0;
	EXPECT_TRUE(m.lookup(5, v));
	EXPECT_EQ(v, 50);
	m.set(13, 130);
	EXPECT_TRUE(m.has(13));
	end_allocation_capped_body();
}

TEST(OAHashMap, Vector3KeysHashByTheirText) {
	Vector3 a(1, 2, 3);
	EXPECT_EQ(HashMapHasherDefault::hash(a), String(a).hash());
	OAHashMap<Vector3, Vector3> m;
	m.set(a, Vector3(4, 5, 6));
	m.set(Vector3(0, 0, -0.0f), Vector3(1, 1, 1));
	m.set(Vector3(1, 2, 3), Vector3(7, 8, 9)); // equal key: overwritten
	EXPECT_EQ(m.get_element_count(), 2u);
	Vector3 out;
	EXPECT_TRUE(m.lookup(a, out));
	EXPECT_EQ(out, Vector3(7, 8, 9));
	EXPECT_FALSE(m.has(Vector3(1, 2, 3.5f)));
	Vector3 nan(NAN, 0, 0);
	m.set(nan, a);
	EXPECT_FALSE(m.has(nan)); // a NaN component never compares equal
	EXPECT_EQ(m.get_element_count(), 3u);
}

TEST(OAHashMap, RandomOperationsMatchUnorderedMap) {
	int base = Counted::live;
	{
		std::mt19937 rng(5);
		OAHashMap<uint32_t, Counted> m(4);
		std::unordered_map<uint32_t, int> ref;
		for (int step = 0; step < 20000; step++) {
			uint32_t k = rng() % 1500;
			if (rng() % 3) {
				m.set(k, Counted(step));
				ref[k] = step;
			} else {
				m.remove(k);
				ref.erase(k);
			}
		}
		EXPECT_EQ(m.get_element_count(), (uint32_t)ref.size());
		for (auto &kv : ref) {
			Counted c;
			ASSERT_TRUE(m.lookup(kv.first, c));
			EXPECT_EQ(c.value, kv.second);
		}
		EXPECT_EQ(slot_keys(m).size(), ref.size());
	}
	EXPECT_EQ(Counted::live, base);
}

} // namespace QV_TEST_UNIT
