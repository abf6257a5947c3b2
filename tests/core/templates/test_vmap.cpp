// VMap and VSet: bisection positions, sharing until a write, guards.

#include "core/string/print_string.h"
#include "core/templates/vmap.h"
#include "core/templates/vset.h"
#include "tests/core/templates/test_values.h"
#include "tests/support/allocation_cap.h"

#include <gtest/gtest.h>

#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::vector<int> keys_of(const VMap<int, int> &p_map) {
	std::vector<int> out;
	for (int i = 0; i < p_map.size(); i++) {
		out.push_back(p_map.getk(i));
	}
	return out;
}

} // namespace

TEST(VMap, InsertReturnsSortedPositions) {
	VMap<int, int> m;
	struct Step {
		int key;
		int position;
	};
	const Step steps[] = { { 5, 0 }, { 1, 0 }, { 3, 1 }, { 0, 0 }, { 9, 4 }, { 3, 2 } };
	for (const Step &s : steps) {
		EXPECT_EQ(m.insert(s.key, s.key * 10 + 1), s.position) << s.key;
	}
	EXPECT_EQ(keys_of(m), (std::vector<int>{ 0, 1, 3, 5, 9 }));
	EXPECT_EQ(m.size(), 5);
	EXPECT_EQ(m[3], 31);
	EXPECT_EQ(m[4], 0); // inserted with the default value
	EXPECT_EQ(keys_of(m), (std::vector<int>{ 0, 1, 3, 4, 5, 9 }));
	m.erase(7);
	m.erase(0);
	EXPECT_EQ(keys_of(m), (std::vector<int>{ 1, 3, 4, 5, 9 }));
	EXPECT_TRUE(m.has(9));
	EXPECT_FALSE(m.has(0));

	VMap<int, int> empty;
	EXPECT_FALSE(empty.has(1));
	empty.erase(1);
	EXPECT_TRUE(empty.empty());
	EXPECT_EQ(empty.get_array(), nullptr);
}

TEST(VMap, CopiesShareUntilAWrite) {
	VMap<int, int> a;
	a.insert(1, 10);
	a.insert(2, 20);
	VMap<int, int> b = a;
	EXPECT_EQ(a.get_array(), b.get_array());
	b[1] = 11;
	EXPECT_NE(a.get_array(), b.get_array());
	EXPECT_EQ(a[1], 10);
	EXPECT_EQ(b[1], 11);
	VMap<int, int> c = a;
	c[2]; // a present key: nothing changes, but the block is made private
	EXPECT_NE(a.get_array(), c.get_array());
	EXPECT_EQ(c.size(), 2);
}

TEST(VSet, InsertKeepsTheStoredEqualValue) {
	VSet<Tagged> s;
	for (int k : { 4, 2, 8, 2 }) {
		s.insert({ k, k * 100 });
	}
	s.insert({ 4, 1 });
	ASSERT_EQ(s.size(), 3);
	EXPECT_EQ(s[0].k, 2);
	EXPECT_EQ(s[1].tag, 400);
	EXPECT_EQ(s[2].k, 8);
	EXPECT_TRUE(s.has({ 8, 0 }));
	s.erase({ 4, 0 });
	s.erase({ 5, 0 });
	EXPECT_EQ(s.size(), 2);
	EXPECT_EQ(s.find({ 8, 0 }), 1);
}

// A growth the allocator refuses leaves the key out: insert gives no
// position, where the one it computed would name another key's pair (or
// one past the end) for the caller to write.
TEST(VMap, AKeyTheAllocatorRefusesRoomForGivesNoPosition) {
	if (!in_allocation_capped_child("VMap.AKeyTheAllocatorRefusesRoomForGivesNoPosition")) {
		return;
	}
	VMap<int, int> m;
	ErrorCapture capture;
	int key = 0;
	while (capture.count() == 0) {
		ASSERT_LT(key, 1 << 20) << "the allocator never refused";
		const int pos = m.insert(2 * key, key);
		if (capture.count() == 0) {
			ASSERT_EQ(pos, key);
			key++;
		} else {
			EXPECT_EQ(pos, -1);
		}
	}
	EXPECT_EQ(m.size(), key);
	EXPECT_FALSE(m.has(2 * key));
	EXPECT_EQ(m.insert(1, 7), -1); // in the middle: the same
	EXPECT_FALSE(m.has(1));
	EXPECT_EQ(m.getv(key - 1), key - 1);
	end_allocation_capped_body();
}

TEST(VMapDeathTest, ConstIndexOfMissingKeyIsFatal) {
	typedef VMap<int, int> IntVMap;
	_print_error_enabled = true;
	EXPECT_DEATH(
			{
				const IntVMap m;
				(void)m[1];
			},
			"FATAL: Condition \"pos < 0\" is true\\.");
}

} // namespace QV_TEST_UNIT
