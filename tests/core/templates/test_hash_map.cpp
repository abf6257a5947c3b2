// HashMap: table thresholds, the iteration order that head insertion and
// rehashing give, copies, guards; OrderedHashMap: insertion order.

#include "core/templates/hash_map.h"
#include "core/string/node_path.h"
#include "core/templates/ordered_hash_map.h"
#include "core/string/print_string.h"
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

template <class M>
std::vector<int> keys_of(const M &p_map) {
	std::vector<int> out;
	for (const int *k = p_map.next(nullptr); k; k = p_map.next(k)) {
		out.push_back(*k);
	}
	return out;
}

HashMap<int, int> with_keys(int p_from, int p_to) {
	HashMap<int, int> m;
	for (int k = p_from; k < p_to; k++) {
		m[k] = k;
	}
	return m;
}

template <class M>
std::vector<int> ordered_keys(const M &p_map) {
	std::vector<int> out;
	for (auto E = p_map.front(); E; E = E.next()) {
		out.push_back(E.key());
	}
	return out;
}

} // namespace

TEST(HashMap, EmptyMapHasNoTable) {
	uint64_t blocks = Memory::get_alloc_count();
	HashMap<int, int> m;
	EXPECT_FALSE(m.has(1));
	EXPECT_EQ(m.find_value(1), nullptr);
	EXPECT_EQ(m.next(nullptr), nullptr);
	List<int> keys;
	m.get_key_list(&keys);
	EXPECT_EQ(keys.size(), 0);
	EXPECT_FALSE(m.erase(1));
	EXPECT_EQ(m.get_bucket_count(), 0);
	EXPECT_EQ(Memory::get_alloc_count(), blocks);
}

TEST(HashMap, TableGrowsAboveEightPerBucket) {
	const std::pair<int, int> cases[] = { { 1, 8 }, { 64, 8 }, { 65, 16 }, { 128, 16 }, { 129, 32 }, { 1000, 128 } };
	for (const auto &c : cases) {
		EXPECT_EQ(with_keys(0, c.first).get_bucket_count(), c.second) << c.first;
	}
}

TEST(HashMap, TableShrinksBelowFourPerBucket) {
	struct Case {
		int count; // inserted keys 0 .. count - 1
		int erase_to; // erased from the top until this many are left
		int buckets;
	};
	const Case cases[] = {
		{ 65, 64, 16 }, // 16 buckets keep down to 64
		{ 65, 63, 8 },
		{ 129, 128, 32 },
		{ 129, 127, 16 },
		{ 65, 1, 8 }, // never below 8
		{ 65, 0, 0 }, // the last erase frees the table
	};
	for (const Case &c : cases) {
		HashMap<int, int> m = with_keys(0, c.count);
		for (int k = c.count - 1; k >= c.erase_to; k--) {
			ASSERT_TRUE(m.erase(k));
		}
		EXPECT_EQ(m.get_bucket_count(), c.buckets) << c.count << " -> " << c.erase_to;
		EXPECT_EQ(m.size(), c.erase_to);
	}
	HashMap<int, int> m = with_keys(0, 65);
	EXPECT_FALSE(m.erase(100));
	EXPECT_EQ(m.size(), 65);
}

TEST(HashMap, IterationOrderFollowsBucketsAndChains) {
	HashMap<int, int> m;
	for (int k : { 1, 9, 17, 2 }) {
		m[k] = k; // 1, 9 and 17 share bucket 1 of 8
	}
	EXPECT_EQ(keys_of(m), (std::vector<int>{ 17, 9, 1, 2 }));
	List<int> list;
	m.get_key_list(&list);
	EXPECT_EQ(list[0], 17);
	EXPECT_EQ(list[3], 2);

	HashMap<int, int> copy;
	copy.copy_from(m); // each chain reversed
	EXPECT_EQ(keys_of(copy), (std::vector<int>{ 1, 9, 17, 2 }));
	copy.copy_from(copy);
	EXPECT_EQ(copy.size(), 4);

	// Growing to 16 buckets reverses each old chain into the new ones.
	HashMap<int, int> grown = with_keys(0, 65);
	std::vector<int> first(keys_of(grown));
	first.resize(10);
	EXPECT_EQ(first, (std::vector<int>{ 0, 16, 32, 48, 64, 1, 17, 33, 49, 2 }));

	HashMap<int, int> empty;
	copy.copy_from(empty);
	EXPECT_EQ(copy.get_bucket_count(), 0);
}

TEST(HashMap, InsertionAndLookup) {
	int base = Counted::live;
	{
		HashMap<int, Counted> m;
		HashMap<int, Counted>::Element *e = m.put(3, Counted(30));
		EXPECT_EQ(m.put(3, Counted(31)), e);
		EXPECT_EQ(m.size(), 1);
		EXPECT_EQ(m[4].value, -1); // default-constructed
		EXPECT_EQ(m.size(), 2);
		m[4].value = 40;
		EXPECT_EQ(m.size(), 2);
		EXPECT_EQ(m.get(3).value, 31);
		EXPECT_EQ(m.find_value(4)->value, 40);
		HashMap<int, Counted> other(m);
		other = other;
		EXPECT_EQ(other.get(4).value, 40);
	}
	EXPECT_EQ(Counted::live, base);

	HashMap<double, int> reals;
	reals[0.0] = 1;
	reals[-0.0] = 2;
	EXPECT_EQ(reals.size(), 1);
	HashMap<int64_t, int> wide;
	wide[int64_t(1) << 40] = 1;
	EXPECT_TRUE(wide.has(int64_t(1) << 40));
	EXPECT_FALSE(wide.has(0));
}

TEST(HashMap, TextKeysHashByTheirStoredOrComputedHash) {
	EXPECT_EQ(HashMapHasherDefault::hash(String("ab")), 5863208u); // djb2: (5381 * 33 + 97) * 33 + 98
	EXPECT_EQ(HashMapHasherDefault::hash(StringName()), 0u);
	EXPECT_EQ(HashMapHasherDefault::hash(7), 7u);

	HashMap<String, int> by_text;
	by_text["a"] = 1;
	by_text[String("a")]++;
	by_text[""] = 3;
	EXPECT_EQ(by_text.size(), 2);
	EXPECT_EQ(by_text.get("a"), 2);

	HashMap<StringName, int> by_name;
	by_name[StringName()] = 1; // the empty name is a valid key
	by_name[StringName("x")] = 2;
	EXPECT_EQ(by_name.get(StringName("x")), 2);
	EXPECT_EQ(by_name.get(StringName()), 1);

	HashMap<NodePath, int> by_path;
	by_path[NodePath("a/b:c")] = 5;
	EXPECT_TRUE(by_path.has(NodePath("a/b:c")));
	EXPECT_FALSE(by_path.has(NodePath("a/b")));
}

TEST(HashMap, RandomOperationsMatchUnorderedMap) {
	std::mt19937 rng(11);
	HashMap<uint32_t, int> m;
	std::unordered_map<uint32_t, int> ref;
	for (int step = 0; step < 20000; step++) {
		uint32_t k = rng() % 2000;
		if (rng() % 3) {
			m[k] = step;
			ref[k] = step;
		} else {
			EXPECT_EQ(m.erase(k), ref.erase(k) == 1);
		}
	}
	EXPECT_EQ(m.size(), (int)ref.size());
	for (auto &kv : ref) {
		ASSERT_TRUE(m.has(kv.first));
		EXPECT_EQ(m.get(kv.first), kv.second);
	}
}

TEST(HashMap, NextOfAMissingKeyIsReported) {
	ErrorCapture capture;
	HashMap<int, int> m = with_keys(0, 3);
	int missing = 7;
	EXPECT_EQ(m.next(&missing), nullptr);
	EXPECT_EQ(capture.last(), "Condition \"!e\" is true. Returned: __null");
}

TEST(OrderedHashMap, IteratesInFirstInsertionOrder) {
	OrderedHashMap<int, int> m;
	m.insert(2, 20); // b, a, c
	m.insert(1, 10);
	m.insert(3, 30);
	EXPECT_EQ(ordered_keys(m), (std::vector<int>{ 2, 1, 3 }));
	m.insert(2, 21); // keeps its place
	m[1] = 11;
	EXPECT_EQ(ordered_keys(m), (std::vector<int>{ 2, 1, 3 }));
	EXPECT_EQ(m[2], 21);
	EXPECT_TRUE(m.erase(1));
	EXPECT_FALSE(m.erase(1));
	m.insert(1, 12); // moves to the end
	EXPECT_EQ(ordered_keys(m), (std::vector<int>{ 2, 3, 1 }));
	EXPECT_EQ(m[4], 0); // appended value-initialised
	EXPECT_EQ(m.size(), 4);
	EXPECT_EQ(m.find(3).value(), 30);
	EXPECT_FALSE(m.find(5));
}

TEST(OrderedHashMap, WalkCanEraseTheCurrentEntry) {
	uint64_t blocks = Memory::get_alloc_count();
	{
		OrderedHashMap<int, Counted> m;
		for (int k = 0; k < 100; k++) {
			m.insert(k, Counted(k));
		}
		std::vector<int> seen;
		for (auto E = m.front(); E; E = E.next()) {
			seen.push_back(E.key());
			m.erase(E.key());
		}
		EXPECT_EQ(seen.size(), 100u);
		EXPECT_EQ(seen[99], 99);
		EXPECT_FALSE(m.front());
		EXPECT_EQ(m.size(), 0);
	}
	EXPECT_EQ(Memory::get_alloc_count(), blocks);
}

TEST(OrderedHashMap, AssignmentReplacesTheContents) {
	OrderedHashMap<int, int> a;
	a.insert(5, 50);
	a.insert(4, 40);
	OrderedHashMap<int, int> b;
	b.insert(1, 10);
	b.insert(5, 99);
	b = a; // b's own entries go first
	EXPECT_EQ(ordered_keys(b), (std::vector<int>{ 5, 4 }));
	EXPECT_EQ(b[5], 50);
	OrderedHashMap<int, int> &alias = b;
	b = alias;
	EXPECT_EQ(ordered_keys(b), (std::vector<int>{ 5, 4 }));
	OrderedHashMap<int, int> c(a);
	EXPECT_EQ(ordered_keys(c), (std::vector<int>{ 5, 4 }));
}

TEST(HashMapDeathTest, MissingKeysAreFatal) {
	typedef HashMap<int, int> IntMap;
	typedef OrderedHashMap<int, int> IntOrderedMap;
	_print_error_enabled = true;
	EXPECT_DEATH(
			{
				IntMap m;
				m[1] = 1;
				(void)m.get(2);
			},
			"FATAL: Condition \"!res\" is true\\.");
	EXPECT_DEATH(
			{
				IntOrderedMap m;
				(void)m.find(2).value();
			},
			"FATAL: Condition \"!list_element\" is true\\.");
	// The key of an invalid handle would read through a null pair: the guard
	// stops with a report where the bare read ends in a segmentation fault.
	EXPECT_DEATH(
			{
				IntOrderedMap m;
				(void)m.find(2).key();
			},
			"key: FATAL: Condition \"!list_element\" is true\\.");
	EXPECT_DEATH(
			{
				const IntOrderedMap m;
				(void)m[2];
			},
			"FATAL: Condition \"!e\" is true\\.");
}

// Values of 2 MiB under the allocation cap: every element is a block the
// allocator refuses. The value itself sits in static storage.
struct WideValue {
	uint8_t bytes[2 << 20];
};
WideValue wide_value;

TEST(HashMap, AnEntryTheAllocatorRefusesIsReportedAndTheMapStaysAsItWas) {
	if (!in_allocation_capped_child("HashMap.AnEntryTheAllocatorRefusesIsReportedAndTheMapStaysAsItWas")) {
		return;
	}
	ErrorCapture capture;
	HashMap<int, WideValue> map;
	EXPECT_EQ(map.put(1, wide_value), nullptr);
	EXPECT_EQ(capture.last(), "Condition \"!e\" is true. Returned: nullptr");
	// The table made for that key went with it.
	EXPECT_EQ(map.size(), 0);
	EXPECT_EQ(map.get_bucket_count(), 0);
	EXPECT_FALSE(map.has(1));

	capture.clear();
	OrderedHashMap<int, WideValue> ordered;
	EXPECT_FALSE(ordered.insert(1, wide_value));
	EXPECT_EQ(capture.last(), "Condition \"!new_element\" is true. Returned: Element()");
	EXPECT_FALSE(ordered.has(1));
	EXPECT_FALSE(ordered.front());
	end_allocation_capped_body();
}

// Bucket arrays the allocator refuses: a first table (of a map whose least
// table is 32 MiB) and the table of a copy. The source's table is made before
// the address space is limited to less than it (room enough for reports).
TEST(HashMap, ATableTheAllocatorRefusesLeavesTheMapEmpty) {
	if (!in_allocation_capped_child("HashMap.ATableTheAllocatorRefusesLeavesTheMapEmpty", 64)) {
		return;
	}
	typedef HashMap<int, int, HashMapHasherDefault, HashMapComparatorDefault<int>, 22> WideTableMap;
	WideTableMap source;
	ASSERT_NE(source.put(1, 10), nullptr);
	AddressSpaceRoom room(16 << 20);
	ErrorCapture capture;
	WideTableMap fresh;
	EXPECT_EQ(fresh.put(1, 10), nullptr);
	EXPECT_TRUE(capture.has("Condition \"!hash_table\" is true. Returned: false"));
	EXPECT_EQ(fresh.get_bucket_count(), 0);
	capture.clear();
	WideTableMap copy(source);
	EXPECT_TRUE(capture.has("Condition \"!hash_table\" is true."));
	EXPECT_EQ(copy.size(), 0);
	EXPECT_FALSE(copy.has(1));
	EXPECT_TRUE(source.has(1));
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
