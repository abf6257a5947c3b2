// TileCellTable against std::map: random adds, overwrites and removals
// over keys that cluster in blocks, straddle the block edges and take both
// halves to their extremes, then lookups of every key and the ordered walk.

#include "scene/tiles/tile_cell_table.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

uint32_t cell_table_next(uint32_t &r_seed) {
	r_seed = r_seed * 1664525u + 1013904223u;
	return r_seed >> 8;
}

// A key of a 40 x 40 patch around the origin of both halves (so across the
// wrap from 0xFFFF to 0), where blocks fill up.
uint32_t cell_table_patch_key(uint32_t p_r) {
	const uint16_t x = uint16_t(p_r % 40 - 20);
	const uint16_t y = uint16_t((p_r / 40) % 40 - 20);
	return (uint32_t(y) << 16) | x;
}

TEST(TileCellTableTest, MatchesAnOrderedMap) {
	TileCellTable<int> table;
	std::map<uint32_t, int> reference;
	std::vector<uint32_t> loose; // keys anywhere, mostly alone in their blocks
	uint32_t seed = 7;
	const auto put = [&](uint32_t p_key, int p_value) {
		int *value = table.find(p_key);
		if (!value) {
			value = &table.insert(p_key);
			EXPECT_EQ(*value, 0);
		}
		*value = p_value;
		reference[p_key] = p_value;
	};
	const auto remove = [&](uint32_t p_key) {
		table.erase(p_key);
		reference.erase(p_key);
	};
	for (int round = 0; round < 3; round++) {
		for (int i = 0; i < 8000; i++) {
			const uint32_t r = cell_table_next(seed);
			switch (r % 5) {
				case 0:
				case 1:
					put(cell_table_patch_key(r / 5), i);
					break;
				case 2:
					remove(cell_table_patch_key(r / 5));
					break;
				case 3:
					loose.push_back(cell_table_next(seed) * 2654435761u);
					put(loose.back(), i);
					break;
				default:
					if (!loose.empty()) {
						const size_t at = (r / 5) % loose.size();
						remove(loose[at]);
						loose[at] = loose.back();
						loose.pop_back();
					}
			}
		}
		for (const uint32_t key : { 0u, 0xFFFFFFFFu, 0x0000FFFFu, 0xFFFF0000u, 0x80008000u }) {
			ASSERT_EQ(table.find(key) != nullptr, reference.count(key) == 1) << key;
		}
		ASSERT_EQ(table.size(), reference.size());
		const LocalVector<uint32_t> &keys = table.ordered_keys();
		ASSERT_EQ(keys.size(), reference.size());
		uint32_t n = 0;
		for (const auto &entry : reference) {
			ASSERT_EQ(keys[n++], entry.first);
			const int *value = table.find(entry.first);
			ASSERT_TRUE(value);
			EXPECT_EQ(*value, entry.second);
		}
		if (round == 1) {
			table.clear(); // the blocks are then reused by the last round
			reference.clear();
			loose.clear();
			EXPECT_EQ(table.ordered_keys().size(), 0u);
			EXPECT_FALSE(table.find(0));
		}
	}
}

// The table remembers the block it found last; a block that went (its last
// key erased, or the table cleared) must not be found through that memory
// when a key of it comes back and other blocks are visited in between.
TEST(TileCellTableTest, KeyBackInABlockThatWent) {
	const uint32_t key = 0x00050003u;
	const uint32_t other = 0x01000100u; // in another block
	for (const bool by_clear : { false, true }) {
		TileCellTable<int> table;
		table.insert(key) = 1;
		if (by_clear) {
			table.clear();
		} else {
			table.erase(key);
		}
		table.insert(key) = 2;
		table.insert(other) = 3;
		ASSERT_TRUE(table.find(other)) << by_clear;
		const int *value = table.find(key);
		ASSERT_TRUE(value) << by_clear;
		EXPECT_EQ(*value, 2);
		EXPECT_EQ(table.ordered_keys().size(), 2u);
		table.erase(key);
		EXPECT_FALSE(table.find(key)) << by_clear;
		EXPECT_EQ(table.size(), 1u);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
