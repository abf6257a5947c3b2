// SortArray::nth_element: the selected element and the partition around it,
// against std::sort, on sizes around the small-range cut and with many equal
// keys; the heap-selection fallback; and staying in bounds when the
// comparator is broken.

#include "core/templates/sort_array.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// The selection property: sorted[nth] at nth, nothing greater before, nothing smaller after.
void expect_selected(const std::vector<int> &p_input, const std::vector<int> &p_result, int p_nth) {
	std::vector<int> sorted = p_input;
	std::sort(sorted.begin(), sorted.end());
	std::vector<int> same = p_result;
	std::sort(same.begin(), same.end());
	ASSERT_EQ(same, sorted); // a permutation
	ASSERT_EQ(p_result[p_nth], sorted[p_nth]);
	for (int i = 0; i < p_nth; i++) {
		EXPECT_LE(p_result[i], p_result[p_nth]);
	}
	for (int i = p_nth + 1; i < (int)p_result.size(); i++) {
		EXPECT_GE(p_result[i], p_result[p_nth]);
	}
}

TEST(SortArraySelect, MatchesAFullSort) {
	std::mt19937 rng(7);
	SortArray<int> sorter;
	for (int n : { 1, 2, 3, 4, 5, 16, 17, 33, 100, 1000 }) {
		for (int range : { 3, 1000000 }) { // many equal keys, then few
			std::uniform_int_distribution<int> value(0, range);
			for (int nth : { 0, n / 2, n - 1 }) {
				std::vector<int> input(n);
				for (int &v : input) {
					v = value(rng);
				}
				std::vector<int> a = input;
				sorter.nth_element(0, n, nth, a.data());
				expect_selected(input, a, nth);

				// The heap selection taken when the depth budget is spent.
				std::vector<int> b = input;
				sorter.introselect(0, nth, n, b.data(), 0);
				expect_selected(input, b, nth);
			}
		}
	}
	// An empty range, or nth at the end, leaves the array alone.
	std::vector<int> untouched = { 3, 1, 2 };
	sorter.nth_element(0, 0, 0, untouched.data());
	sorter.nth_element(0, 3, 3, untouched.data());
	EXPECT_EQ(untouched, std::vector<int>({ 3, 1, 2 }));
}

TEST(SortArraySelect, SortedAndReversedInputs) {
	SortArray<int> sorter;
	for (int n : { 64, 1025 }) {
		std::vector<int> up(n), down(n);
		for (int i = 0; i < n; i++) {
			up[i] = i;
			down[i] = n - i;
		}
		for (std::vector<int> input : { up, down }) {
			std::vector<int> a = input;
			sorter.nth_element(0, n, n / 3, a.data());
			expect_selected(input, a, n / 3);
		}
	}
}

struct FloatLess {
	bool operator()(float a, float b) const { return a < b; }
};

TEST(SortArraySelect, BrokenComparatorStaysInBounds) {
	// NaN keys make '<' no strict weak order: the order is then unspecified,
	// but every element stays in the array exactly once.
	std::mt19937 rng(3);
	std::vector<float> input;
	for (int i = 0; i < 200; i++) {
		input.push_back(i % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : float(rng() % 50));
	}
	std::vector<float> a = input;
	SortArray<float, FloatLess> sorter;
	ErrorCapture capture;
	sorter.nth_element(0, (int)a.size(), 100, a.data());
	auto nan_count = [](const std::vector<float> &v) { return std::count_if(v.begin(), v.end(), [](float f) { return std::isnan(f); }); };
	EXPECT_EQ(nan_count(a), nan_count(input));
	std::vector<float> x, y;
	for (float f : input) {
		if (!std::isnan(f)) {
			x.push_back(f);
		}
	}
	for (float f : a) {
		if (!std::isnan(f)) {
			y.push_back(f);
		}
	}
	std::sort(x.begin(), x.end());
	std::sort(y.begin(), y.end());
	EXPECT_EQ(x, y);
}

} // namespace

} // namespace QV_TEST_UNIT
