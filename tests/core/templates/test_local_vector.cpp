// LocalVector and Pair: the doubling growth, element lifetimes, removal and
// the guards.

#include "core/templates/local_vector.h"
#include "core/templates/pair.h"
#include "core/string/print_string.h"
#include "tests/core/templates/test_values.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

TEST(LocalVector, CapacityDoubles) {
	LocalVector<int> v;
	EXPECT_EQ(v.get_capacity(), 0u);
	// Entry i is the capacity after i + 1 appends. It changes only when an append finds the block
	// full: the third goes from 2 to 4, the fifth to 8, the ninth to 16.
	const unsigned expected[] = { 1, 2, 4, 4, 8, 8, 8, 8, 16 };
	for (unsigned i = 0; i < 9; i++) {
		v.push_back(int(i));
		EXPECT_EQ(v.get_capacity(), expected[i]) << i;
	}
	LocalVector<int> r;
	// A resize follows the same powers of two, so 5 elements get room for 8.
	r.resize(5);
	EXPECT_EQ(r.get_capacity(), 8u);
	r.resize(1);
	EXPECT_EQ(r.size(), 1u);
	EXPECT_EQ(r.get_capacity(), 8u); // never shrinks
	r.clear();
	EXPECT_EQ(r.get_capacity(), 8u);
	r.reset();
	EXPECT_EQ(r.get_capacity(), 0u);
}

TEST(LocalVector, PushBackOfOwnElementWhileGrowing) {
	LocalVector<Counted> v;
	for (int i = 0; i < 4; i++) {
		v.push_back(Counted(i));
	}
	// Guards the setup: unless the four elements fill the block, the next append would not grow it
	// and the case would go untested.
	ASSERT_EQ(v.size(), v.get_capacity());
	v.push_back(v[0]); // the growth moves the block the argument lies in
	v.push_back(v[4]);
	EXPECT_EQ(v[4].value, 0);
	EXPECT_EQ(v[5].value, 0);
	// v holds 0, 1, 2, 3, 0, 0 and the argument refers to its fourth slot. Shifting puts 2 there,
	// so the value must be taken before the shift to insert 3.
	v.insert(0, v[3]);
	EXPECT_EQ(v[0].value, 3);
	EXPECT_EQ(v[4].value, 3);
}

TEST(LocalVector, RemoveAndResizeRunConstructorsAndDestructors) {
	ErrorCapture capture;
	int base = Counted::live;
	{
		LocalVector<Counted> v;
		v.resize(3);
		EXPECT_EQ(Counted::live, base + 3);
		for (unsigned i = 0; i < 3; i++) {
			v[i].value = int(i);
		}
		v.remove(0);
		EXPECT_EQ(v.size(), 2u);
		EXPECT_EQ(v[0].value, 1);
		EXPECT_EQ(Counted::live, base + 2);
		v.remove(1); // the last: only the count drops
		EXPECT_EQ(v.size(), 1u);
		// One element is left, so index 1 is past the end: remove reports it and returns, while
		// indexing with it is fatal.
		v.remove(1);
		EXPECT_EQ(capture.last(), "Index p_index = 1 is out of bounds (count = 1).");
		EXPECT_EQ(v.size(), 1u);
		v.resize(1);
		EXPECT_EQ(Counted::live, base + 1);
		LocalVector<Counted> copy = v;
		LocalVector<Counted> &alias = v;
		v = alias;
		EXPECT_EQ(v[0].value, 1);
		EXPECT_EQ(v.find(Counted(1)), 0);
		EXPECT_EQ(v.find(Counted(9)), -1);
	}
	EXPECT_EQ(Counted::live, base);
	static_assert(!is_relocatable<std::string>::value, "short strings point into themselves");
	static_assert(!is_relocatable<Pair<int, std::string>>::value, "a pair is relocatable only when both members are");
	static_assert(is_relocatable<Pair<int, float>>::value, "plain pairs are");
}

TEST(Pair, DestroysSecondThenFirst) {
	// Static because a local struct cannot use the function's automatic variables. It outlives a
	// run of the test, hence the clear below.
	static std::vector<int> order;
	struct Noisy {
		int id = 0;
		~Noisy() { order.push_back(id); }
	};
	order.clear();
	{
		// The ids are set in place and p is not copied, so exactly two destructors log, at the
		// closing brace.
		Pair<Noisy, Noisy> p;
		p.first.id = 1;
		p.second.id = 2;
	}
	EXPECT_EQ(order, (std::vector<int>{ 2, 1 }));
}

TEST(LocalVectorDeathTest, BadIndexIsFatal) {
	_print_error_enabled = true;
	EXPECT_DEATH(
			{
				LocalVector<int> v;
				v.push_back(1);
				(void)v[1];
			},
			"FATAL: Index p_index = 1 is out of bounds \\(count = 1\\)\\.");
}

} // namespace QV_TEST_UNIT
