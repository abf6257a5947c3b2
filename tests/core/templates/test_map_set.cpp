// Map and Set: red-black invariants against a reference container, the
// threaded key order, stable element addresses, the shared sentinel, the
// guards, and insertions the allocator refuses.

#include "core/templates/map.h"
#include "core/string/print_string.h"
#include "core/templates/set.h"
#include "tests/core/templates/test_values.h"
#include "tests/support/budget_allocator.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Elements start with the sentinel's four fields, so the tree's shape can be
// read through them.
const GlobalNil *links(const void *p_element) {
	return static_cast<const GlobalNil *>(p_element);
}

const GlobalNil *nil() {
	return &_GlobalNilClass::_nil;
}

// Black height of a subtree; fails the test on a red-red pair, a bad parent
// link or unequal black heights.
int black_height(const GlobalNil *p_node) {
	if (p_node == nil()) {
		return 1;
	}
	for (const GlobalNil *child : { p_node->left, p_node->right }) {
		if (child != nil()) {
			EXPECT_EQ(child->parent, p_node);
			EXPECT_FALSE(p_node->color == 0 && child->color == 0) << "red element with a red child";
		}
	}
	int l = black_height(p_node->left);
	int r = black_height(p_node->right);
	EXPECT_EQ(l, r);
	return l + (p_node->color == 1 ? 1 : 0);
}

void expect_sentinel_intact() {
	EXPECT_EQ(nil()->color, 1);
	EXPECT_EQ(nil()->left, nil());
	EXPECT_EQ(nil()->right, nil());
	EXPECT_EQ(nil()->parent, nil());
}

// Checks the red-black rules below the dummy root and the in-order thread
// against the expected keys.
template <class M, class K>
void expect_consistent(const M &p_map, const std::vector<K> &p_keys) {
	expect_sentinel_intact();
	ASSERT_EQ(p_map.size(), (int)p_keys.size());
	auto *first = p_map.front();
	if (p_keys.empty()) {
		EXPECT_EQ(first, nullptr);
		return;
	}
	const GlobalNil *top = links(first);
	while (links(top->parent)->parent != nil()) {
		top = top->parent; // stops below the dummy root, whose parent is the sentinel
	}
	EXPECT_EQ(top->color, 1);
	black_height(top);

	std::vector<K> keys;
	auto *last = first;
	for (auto *E = first; E; E = E->next()) {
		keys.push_back(E->key());
		last = E;
	}
	EXPECT_EQ(keys, p_keys);
	std::vector<K> back;
	for (auto *E = last; E; E = E->prev()) {
		back.insert(back.begin(), E->key());
	}
	EXPECT_EQ(back, p_keys);
}

} // namespace

TEST(Map, AscendingInsertionsBalance) {
	Map<int, int> m;
	for (int k : { 1, 2, 3 }) {
		m.insert(k, k * 10);
	}
	const GlobalNil *two = links(m.find(2));
	EXPECT_EQ(two->color, 1);
	EXPECT_EQ(two->left, links(m.find(1)));
	EXPECT_EQ(two->right, links(m.find(3)));
	EXPECT_EQ(two->left->color, 0);
	EXPECT_EQ(two->right->color, 0);
	expect_consistent(m, std::vector<int>{ 1, 2, 3 });
}

TEST(Map, InsertReplacesValueInPlaceAndIndexInsertsDefaults) {
	Map<int, int> m;
	Map<int, int>::Element *e = m.insert(5, 1);
	EXPECT_EQ(m.insert(5, 2), e);
	EXPECT_EQ(e->value(), 2);
	EXPECT_EQ(m.size(), 1);

	EXPECT_EQ(m[7], 0); // missing: inserted with the default value
	EXPECT_EQ(m.size(), 2);
	m[5] = 3;
	EXPECT_EQ(m.size(), 2);
	EXPECT_EQ(e->value(), 3);
	const Map<int, int> &cm = m;
	EXPECT_EQ(cm[5], 3);
	EXPECT_TRUE(m.has(7));
	EXPECT_FALSE(m.has(6));
}

TEST(Set, InsertKeepsTheStoredEqualValue) {
	Set<Tagged> s;
	Set<Tagged>::Element *e = s.insert({ 1, 100 });
	EXPECT_EQ(s.insert({ 1, 200 }), e);
	EXPECT_EQ(e->get().tag, 100);
	EXPECT_EQ(s.size(), 1);
	EXPECT_TRUE(s.has({ 1, 0 }));
	EXPECT_TRUE(s.erase({ 1, 5 }));
	EXPECT_TRUE(s.empty());
}

TEST(Map, EraseKeepsAddressesAndReleasesTheDummyRoot) {
	uint64_t blocks = Memory::get_alloc_count();
	Map<int, int> m;
	EXPECT_FALSE(m.erase(1)); // never held anything
	EXPECT_EQ(m.find(1), nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), blocks);

	std::map<int, Map<int, int>::Element *> addr;
	for (int k = 0; k < 20; k++) {
		addr[k] = m.insert(k, k);
	}
	// 3 has two children in this tree: its successor 4 moves into its place.
	const GlobalNil *three = links(addr[3]);
	ASSERT_NE(three->left, nil());
	ASSERT_NE(three->right, nil());
	EXPECT_TRUE(m.erase(3));
	EXPECT_FALSE(m.erase(3));
	for (auto &kv : addr) {
		if (kv.first != 3) {
			EXPECT_EQ(m.find(kv.first), kv.second);
			EXPECT_EQ(kv.second->value(), kv.first);
		}
	}
	std::vector<int> keys;
	for (int k = 0; k < 20; k++) {
		if (k != 3) {
			keys.push_back(k);
		}
	}
	expect_consistent(m, keys);

	m.erase(m.find(0));
	{
		// What find answers for a missing key: reported, nothing removed.
		ErrorCapture errors;
		m.erase(m.find(99));
		EXPECT_EQ(errors.last(), "Parameter \"p_element\" is null.");
		EXPECT_EQ(m.size(), 18);
	}
	m.clear();
	expect_consistent(m, std::vector<int>{});
	EXPECT_EQ(Memory::get_alloc_count(), blocks);
	m.insert(1, 1);
	EXPECT_TRUE(m.erase(1)); // the only element: back to no allocation
	EXPECT_EQ(m.front(), nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), blocks);
}

TEST(Map, RandomOperationsMatchStdMap) {
	std::mt19937 rng(42);
	Map<int, int> m;
	std::map<int, int> ref;
	for (int step = 0; step < 4000; step++) {
		int k = int(rng() % 300);
		switch (rng() % 4) {
			case 0:
			case 1:
				m.insert(k, step);
				ref[k] = step;
				break;
			case 2:
				EXPECT_EQ(m.erase(k), ref.erase(k) == 1);
				break;
			case 3: {
				Map<int, int>::Element *e = m.find(k);
				auto it = ref.find(k);
				ASSERT_EQ(e != nullptr, it != ref.end());
				if (e) {
					EXPECT_EQ(e->value(), it->second);
				}
			} break;
		}
		if (step % 500 == 0) {
			std::vector<int> keys;
			for (auto &kv : ref) {
				keys.push_back(kv.first);
			}
			expect_consistent(m, keys);
		}
	}
	std::vector<int> keys;
	for (auto &kv : ref) {
		keys.push_back(kv.first);
	}
	expect_consistent(m, keys);
	for (int k : keys) {
		ASSERT_TRUE(m.erase(k));
	}
	expect_consistent(m, std::vector<int>{});
}

TEST(Set, RandomOperationsMatchStdSet) {
	std::mt19937 rng(3);
	Set<int> s;
	std::set<int> ref;
	for (int step = 0; step < 3000; step++) {
		int k = int(rng() % 200);
		if (rng() % 2) {
			s.insert(k);
			ref.insert(k);
		} else {
			EXPECT_EQ(s.erase(k), ref.erase(k) == 1);
		}
	}
	expect_consistent(s, std::vector<int>(ref.begin(), ref.end()));
}

TEST(Map, CopiesAreDeepAndSelfAssignmentKeepsTheMap) {
	int base = Counted::live;
	{
		Map<int, Counted> a;
		for (int k = 0; k < 10; k++) {
			a[k] = Counted(k);
		}
		Map<int, Counted> b;
		b[99] = Counted(1);
		b = a;
		expect_consistent(b, std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
		b[0].value = 42;
		EXPECT_EQ(a[0].value, 0);

		Map<int, Counted> &alias = a;
		a = alias;
		EXPECT_EQ(a.size(), 10);
		EXPECT_EQ(a[9].value, 9);

		Map<int, Counted> empty;
		Map<int, Counted> c(empty);
		EXPECT_EQ(c.front(), nullptr);
		Set<int> s;
		s.insert(1);
		Set<int> &salias = s;
		s = salias;
		EXPECT_TRUE(s.has(1));
	}
	EXPECT_EQ(Counted::live, base);
}

TEST(Map, TreesOnManyThreadsLeaveTheSentinelAlone) {
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([t]() {
			std::mt19937 rng(t);
			Set<int> s;
			for (int i = 0; i < 5000; i++) {
				int k = int(rng() % 500);
				if (rng() % 2) {
					s.insert(k);
				} else {
					s.erase(k);
				}
			}
		});
	}
	for (std::thread &th : threads) {
		th.join();
	}
	expect_sentinel_intact();
}

namespace {

typedef Map<int, int, Comparator<int>, BudgetAllocator> BudgetMap;
typedef Set<int, Comparator<int>, BudgetAllocator> BudgetSet;

} // namespace

TEST(Map, AnInsertionTheAllocatorRefusesIsReportedAndTheTreeStaysAsItWas) {
	ErrorCapture capture;
	const std::string no_root = "Condition \"!_root\" is true. Returned: false";
	const std::string no_element = "Condition \"!new_node\" is true. Returned: nullptr";
	{
		// Empty: the dummy root refused, or the element after it (the root
		// made for that key alone goes with it).
		const struct {
			int budget;
			const std::string &report;
		} cases[] = { { 0, no_root }, { 1, no_element } };
		for (const auto &c : cases) {
			SCOPED_TRACE(c.budget);
			BudgetAllocator::reset(c.budget);
			capture.clear();
			BudgetMap m;
			EXPECT_EQ(m.insert(1, 10), nullptr);
			EXPECT_EQ(capture.last(), c.report);
			EXPECT_EQ(BudgetAllocator::live, 0);
			BudgetSet s;
			BudgetAllocator::reset(c.budget);
			EXPECT_EQ(s.insert(1), nullptr);
			EXPECT_EQ(BudgetAllocator::live, 0);
			expect_consistent(m, std::vector<int>{});
			expect_consistent(s, std::vector<int>{});
		}
	}

	BudgetAllocator::reset(4);
	BudgetMap m;
	m.insert(2, 20);
	m.insert(1, 10);
	m.insert(3, 30);
	capture.clear();
	EXPECT_EQ(m.insert(4, 40), nullptr);
	EXPECT_EQ(capture.last(), no_element);
	// A present key needs no block: its value is still replaced.
	ASSERT_NE(m.insert(2, 21), nullptr);
	EXPECT_EQ(m[2], 21);
	// The index of a refused key hands out a value that belongs to no key,
	// fresh at every refusal.
	m[5] = 50;
	EXPECT_EQ(m[5], 0);
	EXPECT_FALSE(m.has(5));
	expect_consistent(m, std::vector<int>{ 1, 2, 3 });

	// A copy refused halfway is left empty, not partial.
	BudgetAllocator::reset(2);
	capture.clear();
	BudgetMap copy(m);
	ASSERT_GT(capture.count(), 0u);
	EXPECT_EQ(capture.errors.back().message, "Out of memory copying an ordered map or set; the copy is left empty.");
	expect_consistent(copy, std::vector<int>{});
	EXPECT_EQ(BudgetAllocator::live, 4); // m's root and three elements

	// Once memory is there again the same map grows.
	BudgetAllocator::reset(1);
	ASSERT_NE(m.insert(4, 40), nullptr);
	expect_consistent(m, std::vector<int>{ 1, 2, 3, 4 });
}

TEST(MapDeathTest, ConstIndexOfMissingKeyIsFatal) {
	typedef Map<int, int> IntMap;
	_print_error_enabled = true;
	EXPECT_DEATH(
			{
				const IntMap m;
				(void)m[1];
			},
			"FATAL: Condition \"!_data._root\" is true\\.");
	EXPECT_DEATH(
			{
				IntMap m;
				m[2] = 1;
				const IntMap &cm = m;
				(void)cm[1];
			},
			"FATAL: Condition \"!e\" is true\\.");
}

} // namespace QV_TEST_UNIT
