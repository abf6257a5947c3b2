// Variant as the element of the generic containers: List sorting through
// Comparator (type number first, then value) and hash map keys through
// VariantHasher and VariantComparator.

#include "core/math/vector2.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

TEST(VariantKeys, ListSortsByTypeThenValue) {
	List<Variant> list;
	const Variant unsorted[] = { 3, "b", 1.5, Variant(), -2, "a", true, 0.25, false };
	for (const Variant &v : unsorted) {
		list.push_back(v);
	}
	list.sort();

	// Nil, bools, ints, reals, texts: every value of a lower type comes first.
	const Variant sorted[] = { Variant(), false, true, -2, 3, 0.25, 1.5, "a", "b" };
	ASSERT_EQ(list.size(), 9);
	int i = 0;
	for (const List<Variant>::Element *E = list.front(); E; E = E->next(), i++) {
		EXPECT_EQ(E->get().get_type(), sorted[i].get_type()) << i;
		EXPECT_TRUE(E->get() == sorted[i]) << i;
	}
}

TEST(VariantKeys, HashMapFindsEqualValues) {
	HashMap<Variant, int, VariantHasher, VariantComparator> map;
	map.put(1, 10);
	map.put("1", 20);
	map.put(String("key"), 30);
	map.put(Vector2(1, 2), 40);
	map.put(String("key"), 31); // same key: replaced

	EXPECT_EQ(map.size(), 4);
	ASSERT_NE(map.find_value(1), nullptr);
	EXPECT_EQ(*map.find_value(1), 10);
	EXPECT_EQ(*map.find_value("1"), 20);
	EXPECT_EQ(*map.find_value(String("ke") + String("y")), 31); // a separately built equal text
	EXPECT_EQ(*map.find_value(Vector2(1, 2)), 40);
	EXPECT_EQ(map.find_value(2), nullptr);
	EXPECT_EQ(map.find_value(Vector2(2, 1)), nullptr);
}

} // namespace

} // namespace QV_TEST_UNIT
