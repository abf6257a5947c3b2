// RID_Owner: a handle finds its own live record and nothing else (a freed
// record, another owner's record, an address inside a slot, an address
// past every chunk), in whatever order the handles come, and whichever
// chunk the lookup before them ended in.

#include "core/templates/rid_owner.h"

#include <gtest/gtest.h>

#include <vector>

namespace QV_TEST_UNIT {

namespace {

struct Record : public RID_Data {
	int value;
	explicit Record(int p_value) :
			value(p_value) {}
};

// Several chunks of records, each holding its index.
class RidOwnerTest : public ::testing::Test {
protected:
	static const int COUNT = 300;
	RID_Owner<Record> owner;
	std::vector<RID> rids;

	void SetUp() override {
		for (int i = 0; i < COUNT; i++) {
			rids.push_back(owner.make_rid(owner.create(i)));
		}
	}
	// Whether p_index's handle finds its record.
	bool finds(int p_index) const {
		const Record *r = owner.get_or_null(rids[p_index]);
		return r && r->value == p_index;
	}
};

} // namespace

TEST_F(RidOwnerTest, EveryHandleFindsItsRecordInAnyOrder) {
	std::vector<int> order;
	for (int i = 0; i < COUNT; i++) {
		order.push_back(i); // in turn: mostly in the chunk of the one before
	}
	for (int i = COUNT - 1; i >= 0; i--) {
		order.push_back(i);
	}
	for (int i = 0; i < COUNT; i++) {
		order.push_back((i * 97) % COUNT); // a chunk apart each time
	}
	for (int i : order) {
		EXPECT_TRUE(finds(i)) << i;
	}
	EXPECT_EQ(owner.get_rid_count(), uint32_t(COUNT));
}

TEST_F(RidOwnerTest, FreedForeignAndMisplacedHandlesFindNothing) {
	RID_Owner<Record> other;
	const RID foreign = other.make_rid(other.create(-1));
	ASSERT_TRUE(owner.free(rids[10]));
	ASSERT_TRUE(owner.free(rids[200]));
	const RID inside_slot(reinterpret_cast<RID_Data *>(reinterpret_cast<uint8_t *>(rids[11].get_data()) + 8));
	const struct {
		const char *what;
		RID before; // looked up first, so that the lookup starts from its chunk
		RID rid;
	} cases[] = {
		{ "freed, after its neighbour", rids[11], rids[10] },
		{ "freed, after another chunk", rids[150], rids[200] },
		{ "another owner's", rids[11], foreign },
		{ "inside a slot", rids[11], inside_slot },
		{ "inside a slot, after another chunk", rids[250], inside_slot },
		{ "empty", rids[11], RID() },
	};
	for (const auto &c : cases) {
		owner.get_or_null(c.before);
		EXPECT_EQ(owner.get_or_null(c.rid), nullptr) << c.what;
		EXPECT_FALSE(owner.free(c.rid)) << c.what;
	}
	// The neighbours are untouched, and a freed slot that is used again
	// holds the new record.
	EXPECT_TRUE(finds(9) && finds(11) && finds(199) && finds(201));
	EXPECT_EQ(owner.get_rid_count(), uint32_t(COUNT - 2));
	Record *again = owner.create(1000);
	EXPECT_EQ(owner.get_or_null(owner.make_rid(again)), again);
	EXPECT_NE(other.get_or_null(owner.make_rid(again)), again);
}

} // namespace QV_TEST_UNIT
