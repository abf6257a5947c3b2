// Sorting and binary search of arrays through an object's comparison method.

#include "core/variant/array.h"
#include "core/object/class_db.h"
#include "core/variant/variant.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

class TComparer : public Object {
	QVCLASS(TComparer, Object);

public:
	int calls = 0;
	bool greater(int p_a, int p_b) {
		calls++;
		return p_a > p_b;
	}
	bool always(int, int) { return true; } // not an ordering

protected:
	static void _bind_methods() {
		ClassDB::bind_method("greater", &TComparer::greater);
		ClassDB::bind_method("always", &TComparer::always);
	}
};

Array ints(const std::vector<int> &p_values) {
	Array a;
	for (int v : p_values) {
		a.push_back(v);
	}
	return a;
}

std::vector<int> values_of(const Array &p_array) {
	std::vector<int> out;
	for (int i = 0; i < p_array.size(); i++) {
		out.push_back(p_array[i]);
	}
	return out;
}

} // namespace

TEST(ArraySortCustom, SortsByTheMethodAndSurvivesBadOnes) {
	ClassDB::register_class<TComparer>();
	TComparer *cmp = memnew(TComparer);

	Array a = ints({ 3, 1, 4, 1, 5, 9, 2, 6 });
	EXPECT_EQ(values_of(a.sort_custom(cmp, "greater")), (std::vector<int>{ 9, 6, 5, 4, 3, 2, 1, 1 }));
	EXPECT_GT(cmp->calls, 0);

	// A method the object lacks makes every comparison false, silently; up
	// to 16 elements then keep their order.
	{
		ErrorCapture capture;
		Array b = ints({ 5, 3, 8, 1 });
		b.sort_custom(cmp, "no_such_method");
		EXPECT_EQ(values_of(b), (std::vector<int>{ 5, 3, 8, 1 }));
		EXPECT_EQ(capture.count(), 0u);
	}

	// A null object is reported and leaves the array alone.
	{
		ErrorCapture capture;
		Array c = ints({ 2, 1 });
		c.sort_custom(nullptr, "greater");
		EXPECT_EQ(values_of(c), (std::vector<int>{ 2, 1 }));
		EXPECT_EQ(capture.last(), "Parameter \"p_obj\" is null.");
	}

	// An inconsistent method is reported, the sort ends inside the array and
	// the elements are a permutation of the input.
	{
		ErrorCapture capture;
		std::vector<int> input;
		for (int i = 0; i < 100; i++) {
			input.push_back((i * 37) % 101);
		}
		Array d = ints(input);
		d.sort_custom(cmp, "always");
		EXPECT_TRUE(capture.has("bad comparison function; sorting will be broken"));
		std::vector<int> got = values_of(d);
		std::sort(got.begin(), got.end());
		std::sort(input.begin(), input.end());
		EXPECT_EQ(got, input);
	}
	memdelete(cmp);
}

TEST(ArraySortCustom, BinarySearchByTheMethod) {
	ClassDB::register_class<TComparer>();
	TComparer *cmp = memnew(TComparer);
	Array a = ints({ 9, 7, 7, 7, 3, 1 }); // sorted by "greater"

	struct Case {
		int value;
		bool before;
		int expected;
	};
	const Case cases[] = {
		{ 7, true, 1 }, { 7, false, 4 }, { 10, true, 0 }, { 0, false, 6 }, { 5, true, 4 }, { 5, false, 4 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(a.bsearch_custom(c.value, cmp, "greater", c.before), c.expected) << c.value << " " << c.before;
	}
	EXPECT_EQ(Array().bsearch_custom(1, cmp, "greater"), 0);

	ErrorCapture capture;
	EXPECT_EQ(a.bsearch_custom(7, nullptr, "greater"), 0);
	EXPECT_EQ(capture.last(), "Parameter \"p_obj\" is null.");
	memdelete(cmp);
}

} // namespace QV_TEST_UNIT
