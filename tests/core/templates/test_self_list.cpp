// SelfList: intrusive links, the add/insert/remove guards and unlinking on
// destruction of a node or of a head.

#include "core/templates/self_list.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

struct Item {
	int id;
	SelfList<Item> node;
	explicit Item(int p_id) :
			id(p_id),
			node(this) {}
};

std::vector<int> ids(SelfList<Item>::List &p_list) {
	std::vector<int> out;
	SelfList<Item> *prev = nullptr;
	for (SelfList<Item> *n = p_list.first(); n; n = n->next()) {
		EXPECT_EQ(n->prev(), prev);
		EXPECT_TRUE(n->in_list());
		out.push_back(n->self()->id);
		prev = n;
	}
	return out;
}

} // namespace

TEST(SelfList, AddsInFrontAndRemoves) {
	ErrorCapture capture;
	SelfList<Item>::List list;
	Item a(1), b(2), c(3);
	list.add(&a.node);
	list.add(&b.node);
	list.add(&c.node);
	EXPECT_EQ(ids(list), (std::vector<int>{ 3, 2, 1 }));

	list.add(&b.node); // already in this list
	EXPECT_EQ(capture.last(), "Condition \"p_elem->_root\" is true.");
	EXPECT_EQ(ids(list), (std::vector<int>{ 3, 2, 1 }));

	SelfList<Item>::List other;
	other.remove(&a.node); // held by another head
	EXPECT_EQ(capture.last(), "Condition \"p_elem->_root != this\" is true.");
	EXPECT_EQ(ids(list), (std::vector<int>{ 3, 2, 1 }));

	for (Item *it : { &b, &c, &a }) {
		list.remove(&it->node);
		EXPECT_FALSE(it->node.in_list());
	}
	EXPECT_EQ(list.first(), nullptr);
	other.add(&a.node); // free again
	EXPECT_EQ(ids(other), std::vector<int>{ 1 });
	other.remove(&a.node);
	EXPECT_EQ(capture.count(), 2u);
}

TEST(SelfList, InsertsRightBehindANodeOfTheList) {
	ErrorCapture capture;
	SelfList<Item>::List list;
	Item a(1), b(2), c(3), d(4), e(5);
	list.add_last(&a.node);
	list.insert_after(&b.node, &a.node); // behind the last: the new last
	list.add_last(&c.node);
	list.insert_after(&d.node, &a.node); // in the middle
	EXPECT_EQ(ids(list), (std::vector<int>{ 1, 4, 2, 3 }));

	list.insert_after(&b.node, &c.node); // already in the list
	EXPECT_EQ(capture.last(), "Condition \"p_elem->_root\" is true.");
	SelfList<Item>::List other;
	other.insert_after(&e.node, &a.node); // behind a node of another list
	EXPECT_EQ(capture.last(), "Condition \"p_where->_root != this\" is true.");
	EXPECT_FALSE(e.node.in_list());
	EXPECT_EQ(ids(list), (std::vector<int>{ 1, 4, 2, 3 }));
	EXPECT_EQ(capture.count(), 2u);

	// The back is still right: a node appended now comes after them all.
	list.add_last(&e.node);
	EXPECT_EQ(ids(list), (std::vector<int>{ 1, 4, 2, 3, 5 }));
	for (Item *it : { &a, &b, &c, &d, &e }) {
		list.remove(&it->node);
	}
}

TEST(SelfList, DestroyedNodesLeaveTheList) {
	const std::vector<std::pair<int, std::vector<int>>> cases = {
		{ 0, { 2, 1 } }, // the first node
		{ 1, { 3, 1 } },
		{ 2, { 3, 2 } }, // the last node
	};
	for (const auto &c : cases) {
		SelfList<Item>::List list;
		std::vector<std::unique_ptr<Item>> items;
		for (int id = 1; id <= 3; id++) {
			items.emplace_back(new Item(id));
			list.add(&items.back()->node);
		}
		items[2 - c.first].reset();
		EXPECT_EQ(ids(list), c.second);
		items.clear();
		EXPECT_EQ(list.first(), nullptr);
	}
}

TEST(SelfList, DestroyingAHeadWithNodesReportsAndFreesThem) {
	ErrorCapture capture;
	Item a(1), b(2);
	{
		SelfList<Item>::List empty;
	}
	EXPECT_EQ(capture.count(), 0u);
	{
		SelfList<Item>::List list;
		list.add(&a.node);
		list.add(&b.node);
	}
	EXPECT_EQ(capture.last(), "Condition \"_first != __null\" is true.");
	EXPECT_EQ(capture.errors.back().function, "~List");
	EXPECT_FALSE(a.node.in_list());
	EXPECT_FALSE(b.node.in_list());
	EXPECT_EQ(a.node.next(), nullptr);
}

} // namespace QV_TEST_UNIT
