// Introsort: sortedness against std::sort, the fixed order of equal
// elements, the heap fallback, and the bounded scans under a broken comparator.

#include "core/templates/sort_array.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

struct Item {
	int key;
	int tag;
};
struct ByKey {
	bool operator()(const Item &a, const Item &b) const { return a.key < b.key; }
};

std::vector<int> tags(const std::vector<Item> &p_items) {
	std::vector<int> r;
	for (const Item &i : p_items) {
		r.push_back(i.tag);
	}
	return r;
}

// Counts calls, to show that trivial sorts never compare.
struct Counting {
	int *calls = nullptr;
	bool operator()(int a, int b) const {
		(*calls)++;
		return a < b;
	}
};

struct AlwaysTrue {
	bool operator()(int, int) const { return true; }
};

struct Coin {
	mutable std::mt19937 *rng = nullptr;
	bool operator()(int, int) const { return ((*rng)() & 1) != 0; }
};

} // namespace

TEST(SortArray, SortsLikeStdSort) {
	std::mt19937 rng(1234);
	const int sizes[] = { 0, 1, 2, 15, 16, 17, 33, 100, 1000, 5000 };
	for (int n : sizes) {
		for (int range : { 3, 1 << 30 }) { // many equal keys, then mostly distinct
			std::vector<int> a(n);
			for (int &x : a) {
				x = (int)(rng() % range);
			}
			std::vector<int> expected = a;
			std::sort(expected.begin(), expected.end());
			SortArray<int> sorter;
			sorter.sort(a.data(), n);
			EXPECT_EQ(a, expected) << "n=" << n << " range=" << range;
		}
	}
	// Already sorted, reversed and organ-pipe inputs.
	std::vector<int> up(3000), down(3000), pipe(3000);
	for (int i = 0; i < 3000; i++) {
		up[i] = i;
		down[i] = 3000 - i;
		pipe[i] = i < 1500 ? i : 3000 - i;
	}
	for (std::vector<int> *v : { &up, &down, &pipe }) {
		std::vector<int> expected = *v;
		std::sort(expected.begin(), expected.end());
		SortArray<int>().sort(v->data(), (int)v->size());
		EXPECT_EQ(*v, expected);
	}
}

TEST(SortArray, SubRangeOnly) {
	std::vector<int> a = { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 };
	SortArray<int>().sort_range(2, 7, a.data());
	EXPECT_EQ(a, (std::vector<int>{ 9, 8, 3, 4, 5, 6, 7, 2, 1, 0 }));
	SortArray<int>().sort_range(4, 4, a.data());
	SortArray<int>().sort_range(6, 2, a.data()); // reversed bounds: nothing
	EXPECT_EQ(a, (std::vector<int>{ 9, 8, 3, 4, 5, 6, 7, 2, 1, 0 }));
}

TEST(SortArray, OrderOfEqualElementsIsFixed) {
	// Expected orders worked out by a separate model of the same steps.
	struct Case {
		int n, mul, mod;
		std::vector<int> expected;
	};
	const Case cases[] = {
		{ 40, 7, 4, { 36, 32, 28, 24, 20, 16, 12, 8, 0, 4, 39, 35, 31, 27, 3, 23, 19, 7, 15, 11, 38, 10, 34, 30, 2, 6, 26, 14, 22, 18, 25, 13, 29, 1, 33, 21, 5, 9, 37, 17 } },
		{ 12, 5, 3, { 0, 3, 6, 9, 2, 5, 8, 11, 1, 4, 7, 10 } },
	};
	for (const Case &c : cases) {
		std::vector<Item> items;
		for (int i = 0; i < c.n; i++) {
			items.push_back({ (i * c.mul) % c.mod, i });
		}
		SortArray<Item, ByKey>().sort(items.data(), c.n);
		EXPECT_EQ(tags(items), c.expected) << c.n;
	}

	// The heap fallback on its own, also against the model.
	std::vector<Item> items;
	for (int i = 0; i < 30; i++) {
		items.push_back({ (i * 13) % 5, i });
	}
	SortArray<Item, ByKey>().heap_sort(0, 30, items.data());
	EXPECT_EQ(tags(items), (std::vector<int>{ 15, 10, 25, 5, 20, 0, 7, 12, 27, 22, 17, 2, 9, 19, 4, 24, 14, 29, 16, 1, 21, 11, 26, 6, 3, 8, 18, 23, 13, 28 }));
}

TEST(SortArray, TrivialSortsNeverCompare) {
	int calls = 0;
	SortArray<int, Counting> sorter;
	sorter.compare.calls = &calls;
	int one[1] = { 4 };
	sorter.sort(one, 0);
	sorter.sort(one, 1);
	EXPECT_EQ(calls, 0);
	EXPECT_EQ(one[0], 4);
}

TEST(SortArray, BrokenComparatorStopsAtTheBounds) {
	const char *msg = "bad comparison function; sorting will be broken";
	for (int n : { 16, 17, 64, 1000 }) {
		for (bool validate : { true, false }) {
			std::vector<int> a(n);
			for (int i = 0; i < n; i++) {
				a[i] = i;
			}
			ErrorCapture capture;
			if (validate) {
				SortArray<int, AlwaysTrue, true>().sort(a.data(), n);
			} else {
				SortArray<int, AlwaysTrue>().sort(a.data(), n);
			}
			if (n <= 16) {
				EXPECT_EQ(capture.count(), 0u);
			} else {
				EXPECT_TRUE(capture.has(msg)) << n;
			}
			std::vector<int> sorted = a;
			std::sort(sorted.begin(), sorted.end());
			for (int i = 0; i < n; i++) {
				ASSERT_EQ(sorted[i], i) << "every element must stay exactly once";
			}
		}
	}

	// Sorting part of an array, the scans stop at the part's own bounds: the
	// elements around it stay as they were.
	{
		std::vector<int> a(40);
		for (int i = 0; i < 40; i++) {
			a[i] = i;
		}
		ErrorCapture capture;
		SortArray<int, AlwaysTrue, true>().sort_range(8, 32, a.data());
		EXPECT_TRUE(capture.has(msg));
		for (int i = 0; i < 40; i++) {
			if (i < 8 || i >= 32) {
				ASSERT_EQ(a[i], i) << "outside the range";
			}
		}
		std::sort(a.begin() + 8, a.begin() + 32);
		for (int i = 8; i < 32; i++) {
			ASSERT_EQ(a[i], i) << "every element of the range stays in it once";
		}
	}

	// A random answer (like NaN keys) never leaves the array either.
	std::mt19937 rng(7);
	for (int round = 0; round < 50; round++) {
		int n = 17 + (int)(rng() % 500);
		std::vector<int> a(n);
		for (int i = 0; i < n; i++) {
			a[i] = i;
		}
		ErrorCapture capture;
		SortArray<int, Coin> sorter;
		sorter.compare.rng = &rng;
		sorter.sort(a.data(), n);
		std::sort(a.begin(), a.end());
		for (int i = 0; i < n; i++) {
			ASSERT_EQ(a[i], i);
		}
	}
}

} // namespace QV_TEST_UNIT
