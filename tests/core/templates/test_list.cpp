// List: linking at both ends and in the middle, erase and move guards, the
// data block's lifetime, deep copies, the pointer-array sort, and elements
// the allocator refuses.

#include "core/templates/list.h"
#include "core/string/print_string.h"
#include "tests/core/templates/test_values.h"
#include "tests/support/budget_allocator.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace QV_TEST_UNIT {


namespace {

// The values front to back, after checking the links both ways.
template <class T>
std::vector<T> walk(const List<T> &p_list) {
	// Loops over next() and checks each prev() on the way, so one call covers both link
	// directions. The checks are EXPECTs: a broken link is reported and the values gathered so far
	// are still returned.
	std::vector<T> fwd;
	const typename List<T>::Element *last = nullptr;
	// last trails E by one element. It starts as null, so the front element must have a null
	// prev(), and every later element must point back at the one just left.
	for (const typename List<T>::Element *E = p_list.front(); E; E = E->next()) {
		EXPECT_EQ(E->prev(), last);
		fwd.push_back(E->get());
		last = E;
	}
	// After the loop last is the final element reached. On an empty list it is still null, so
	// back() must be null as well.
	EXPECT_EQ(last, p_list.back());
	EXPECT_EQ((int)fwd.size(), p_list.size());
	return fwd;
}

List<int> make(std::initializer_list<int> p_values) {
	List<int> l;
	for (int v : p_values) {
		l.push_back(v);
	}
	return l;
}

} // namespace

TEST(List, AddsAtBothEndsAndAfterAnElement) {
	List<int> l;
	EXPECT_EQ(l.front(), nullptr);
	l.push_front(2); // on an empty list: first and last
	EXPECT_EQ(l.front(), l.back());
	l.push_back(3);
	l.push_front(1);
	// The list is 1, 2, 3 here, so 9 lands between 1 and 2 and both neighbours have to be
	// relinked.
	l.insert_after(l.front(), 9); // middle
	l.insert_after(l.back(), 4); // new last
	l.insert_after(nullptr, 5); // appends
	EXPECT_EQ(walk(l), (std::vector<int>{ 1, 9, 2, 3, 4, 5 }));
	EXPECT_EQ(l[1], 9);
	EXPECT_EQ(l[5], 5);
}

TEST(List, EraseGuardsAndDataBlockLifetime) {
	// Baseline of live blocks; the later counts are differences from it, so blocks held elsewhere
	// in the process do not matter.
	uint64_t blocks = Memory::get_alloc_count();
	ErrorCapture capture;
	List<int> l;
	EXPECT_FALSE(l.erase(nullptr)); // empty list: no report
	EXPECT_EQ(capture.count(), 0u);

	List<int> other = make({ 7 });
	l.push_back(1);
	EXPECT_EQ(Memory::get_alloc_count(), blocks + 4); // per list: the data block and one element
	// With an element in the list, a null argument is reported, unlike the same call on the empty
	// list above.
	EXPECT_FALSE(l.erase(nullptr));
	EXPECT_EQ(capture.last(), "Condition \"!p_I\" is true. Returned: false");
	EXPECT_FALSE(l.erase(other.front()));
	EXPECT_EQ(capture.last(), "Condition \"p_I->data != this\" is true. Returned: false");
	// The refused erase must leave the owner of the element untouched, not only return false.
	EXPECT_EQ(walk(other), std::vector<int>{ 7 });

	EXPECT_TRUE(l.erase(l.front())); // the only element: the block goes too
	EXPECT_EQ(l.size(), 0);
	EXPECT_EQ(l.front(), nullptr);
	// The two blocks left belong to other, which still holds 7.
	EXPECT_EQ(Memory::get_alloc_count(), blocks + 2);
	l.push_back(2);
	EXPECT_EQ(walk(l), std::vector<int>{ 2 });
	l.clear();
	other.clear();
	EXPECT_EQ(Memory::get_alloc_count(), blocks);
}

TEST(List, MovesToEitherEnd) {
	struct Case {
		bool to_back;
		int index;
		std::vector<int> expected;
	};
	const Case cases[] = {
		{ true, 0, { 2, 3, 4, 1 } },
		{ true, 1, { 1, 3, 4, 2 } },
		{ true, 3, { 1, 2, 3, 4 } }, // already last
		{ false, 3, { 4, 1, 2, 3 } },
		{ false, 2, { 3, 1, 2, 4 } },
		{ false, 0, { 1, 2, 3, 4 } }, // already first
	};
	for (const Case &c : cases) {
		List<int> l = make({ 1, 2, 3, 4 });
		List<int>::Element *E = l.front();
		// index counts steps from the front: index 1 stops at the element holding 2, and moving
		// that to the back gives 1, 3, 4, 2.
		for (int i = 0; i < c.index; i++) {
			E = E->next();
		}
		if (c.to_back) {
			l.move_to_back(E);
		} else {
			l.move_to_front(E);
		}
		// walk also checks prev(), back() and size(), so a move that repairs only the forward
		// links fails here even when the values come out in order.
		EXPECT_EQ(walk(l), c.expected) << c.to_back << " " << c.index;
	}
}

TEST(List, MovesRefuseNullAndForeignElements) {
	ErrorCapture capture;
	List<int> l = make({ 1, 2 });
	List<int> other = make({ 3 });
	l.move_to_back(nullptr);
	EXPECT_EQ(capture.last(), "Parameter \"p_I\" is null.");
	l.move_to_front(nullptr);
	l.move_to_back(other.front());
	EXPECT_EQ(capture.last(), "Condition \"p_I->data != _data\" is true.");
	l.move_to_front(other.front());
	EXPECT_EQ(capture.errors.back().function, "move_to_front");
	// A list without elements must refuse a foreign element too. This is the fifth report, after
	// two for null and two for other's element.
	List<int> empty;
	empty.move_to_back(other.front());
	EXPECT_EQ(capture.count(), 5u);
	EXPECT_EQ(walk(l), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(walk(other), std::vector<int>{ 3 });
}

TEST(List, CopiesAreDeepAndSelfAssignmentKeepsTheList) {
	int base = Counted::live;
	{
		List<Counted> a;
		for (int i = 0; i < 3; i++) {
			a.push_back(Counted(i));
		}
		List<Counted> b;
		b.push_back(Counted(9));
		// b already holds one element with value 9; the assignment has to destroy it, or the live
		// count further down would be one too high.
		b = a;
		EXPECT_EQ(walk(b), walk(a));
		EXPECT_NE(b.front(), a.front());
		// Writing through b and reading a shows that the elements are separate objects, not just
		// separate links.
		b.front()->get().value = 5;
		EXPECT_EQ(a.front()->get().value, 0);

		List<Counted> &alias = a;
		// Source and target are the same object here, so an assignment that cleared its target
		// before reading the source would end with 0 elements instead of 3.
		a = alias;
		EXPECT_EQ(a.size(), 3);
		List<Counted> c(a);
		EXPECT_EQ(walk(c), walk(a));
		// Three lists of three elements each: a, b and c. The temporaries passed to push_back and
		// the vectors made by walk are already gone.
		EXPECT_EQ(Counted::live, base + 9);
	}
	EXPECT_EQ(Counted::live, base);
}

TEST(List, SortRelinksWithoutMovingValues) {
	std::mt19937 rng(7);
	for (int n : { 0, 1, 2, 3, 16, 17, 100, 1000 }) {
		List<int> l;
		std::vector<List<int>::Element *> elements;
		std::vector<int> expected;
		for (int i = 0; i < n; i++) {
			int v = int(rng() % 50); // many ties
			// push_back returns the new element, so elements keeps insertion order while the list
			// itself is reordered by the sort.
			elements.push_back(l.push_back(v));
			expected.push_back(v);
		}
		std::vector<int *> addresses;
		for (List<int>::Element *E : elements) {
			addresses.push_back(&E->get());
		}
		uint64_t blocks = Memory::get_alloc_count();
		l.sort();
		// Compares live blocks before and after, so anything the sort allocates for its work must
		// be released by the time it returns.
		EXPECT_EQ(Memory::get_alloc_count(), blocks);
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(walk(l), expected) << n;
		for (int i = 0; i < n; i++) {
			EXPECT_EQ(&elements[i]->get(), addresses[i]);
		}
		std::vector<int> backwards;
		// Follows prev() from the back on its own; once reversed, the values must match the
		// ascending order.
		for (List<int>::Element *E = l.back(); E; E = E->prev()) {
			backwards.push_back(E->get());
		}
		std::reverse(backwards.begin(), backwards.end());
		EXPECT_EQ(backwards, expected);
	}
}

TEST(List, SortCustomOrdersByTheComparator) {
	// Returning a > b puts larger values first; the two equal 1s end up side by side at the end.
	struct Greater {
		bool operator()(int a, int b) const { return a > b; }
	};
	List<int> l = make({ 3, 1, 4, 1, 5, 9, 2, 6 });
	l.sort_custom<Greater>();
	EXPECT_EQ(walk(l), (std::vector<int>{ 9, 6, 5, 4, 3, 2, 1, 1 }));
}

TEST(List, AnElementTheAllocatorRefusesIsReportedAndTheListStaysAsItWas) {
	typedef List<int, BudgetAllocator> BudgetList;
	ErrorCapture capture;
	// Empty: the data block refused, or the element after it (the block made
	// for it goes with it).
	for (int budget : { 0, 1 }) {
		SCOPED_TRACE(budget);
		BudgetAllocator::reset(budget);
		capture.clear();
		BudgetList l;
		EXPECT_EQ(l.push_back(1), nullptr);
		EXPECT_GT(capture.count(), 0u);
		EXPECT_TRUE(l.empty());
		EXPECT_EQ(l.front(), nullptr);
		// l is still in scope, so the failed push_back itself must have released the block, not
		// the destructor.
		EXPECT_EQ(BudgetAllocator::live, 0);
	}
	// Three grants cover the data block and two elements, so every later insertion is refused.
	BudgetAllocator::reset(3);
	BudgetList l;
	l.push_back(1);
	l.push_back(2);
	// Drops earlier reports so that the count of 3 below stands for the three refused insertions
	// alone.
	capture.clear();
	EXPECT_EQ(l.push_front(0), nullptr);
	EXPECT_EQ(l.insert_after(l.front(), 3), nullptr);
	EXPECT_EQ(l.push_back(3), nullptr);
	EXPECT_EQ(capture.count(), 3u);
	// An ASSERT, because the lines below dereference front() and back().
	ASSERT_EQ(l.size(), 2);
	EXPECT_EQ(l.front()->get(), 1);
	EXPECT_EQ(l.back()->get(), 2);
	EXPECT_EQ(l.front()->next(), l.back());
	EXPECT_EQ(l.back()->prev(), l.front());
	// Once memory is there again the same list grows.
	BudgetAllocator::reset(1);
	// One grant is enough, since the data block is already there and only the element is new.
	ASSERT_NE(l.push_back(3), nullptr);
	EXPECT_EQ(l.size(), 3);
}

TEST(ListDeathTest, ForeignInsertAndBadIndexAreFatal) {
	// EXPECT_DEATH matches its pattern against what the dying process writes to stderr, so error
	// printing has to be on.
	_print_error_enabled = true;
	EXPECT_DEATH(
			{
				List<int> a = make({ 1 });
				List<int> b = make({ 2 });
				a.insert_after(b.front(), 3);
			},
			"FATAL: Condition \"p_element && \\(!_data \\|\\| p_element->data != _data\\)\" is true\\.");
	// Index 2 equals the size, the first index past the end. The pattern is a regular expression,
	// hence the escaped parentheses and dots.
	EXPECT_DEATH(
			{
				List<int> a = make({ 1, 2 });
				(void)a[2];
			},
			"FATAL: Index p_index = 2 is out of bounds \\(size\\(\\) = 2\\)\\.");
}

} // namespace QV_TEST_UNIT
