#include "core/object/instance_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace QV_TEST_UNIT {

namespace {

Object *fake_object(ObjectID p_id) {
	return reinterpret_cast<Object *>(uintptr_t(p_id) * 16);
}

// Runs p_steps random inserts of fresh ids drawn by p_next_id and erases of
// live (and some never-inserted) ids against a std::map, then checks every
// id the run touched, the size and a full walk.
void check_against_model(uint64_t (*p_next_id)(std::mt19937_64 &, uint64_t), int p_steps, int p_erase_percent) {
	std::mt19937_64 rng(1234);
	InstanceTable table;
	std::map<ObjectID, Object *> model;
	std::vector<ObjectID> touched;
	uint64_t last = 1;
	for (int step = 0; step < p_steps; step++) {
		if (!model.empty() && int(rng() % 100) < p_erase_percent) {
			auto it = model.begin();
			std::advance(it, rng() % model.size());
			ASSERT_TRUE(table.erase(it->first));
			model.erase(it);
			ASSERT_FALSE(table.erase(last + 1)); // never inserted
			// Erased slots keep their old object: the null id (a control
			// with no theme owner, say) must still find nothing.
			ASSERT_EQ(table.find(0), nullptr);
			Object *unlocked = nullptr;
			ASSERT_TRUE(table.find_unlocked(0, &unlocked));
			ASSERT_EQ(unlocked, nullptr);
		} else {
			last = p_next_id(rng, last);
			table.insert(last, fake_object(last));
			model[last] = fake_object(last);
			touched.push_back(last);
		}
		ASSERT_EQ(table.size(), model.size());
	}
	for (ObjectID id : touched) {
		auto it = model.find(id);
		ASSERT_EQ(table.find(id), it == model.end() ? nullptr : it->second) << id;
	}
	std::map<ObjectID, Object *> walked;
	table.for_each([&](ObjectID p_id, Object *p_object) { walked[p_id] = p_object; });
	EXPECT_EQ(walked, model);
}

} // namespace

// Sequential ids (the real pattern), sparse ids, and ids far apart (past 32
// bits): lookups, erases with their backward shifts (runs that wrap past the
// array's end among them) and growth all agree with a plain map.
TEST(InstanceTableTest, AgreesWithAMapUnderInsertsAndErases) {
	struct Case {
		const char *name;
		uint64_t (*next)(std::mt19937_64 &, uint64_t);
		int erase_percent;
	};
	const Case cases[] = {
		{ "sequential, mostly kept", [](std::mt19937_64 &, uint64_t p_last) { return p_last + 1; }, 20 },
		{ "sequential, churn", [](std::mt19937_64 &, uint64_t p_last) { return p_last + 1; }, 50 },
		{ "sparse", [](std::mt19937_64 &p_rng, uint64_t p_last) { return p_last + 1 + p_rng() % 1000; }, 40 },
		{ "far apart", [](std::mt19937_64 &, uint64_t p_last) { return (p_last | 0xFFFFF) + 1; }, 30 },
		{ "past 32 bits", [](std::mt19937_64 &, uint64_t p_last) { return p_last + (uint64_t(1) << 40) + 1; }, 30 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		check_against_model(c.next, 5000, c.erase_percent);
	}
}

TEST(InstanceTableTest, EmptiesAndRefills) {
	InstanceTable table;
	EXPECT_EQ(table.find(2), nullptr);
	EXPECT_FALSE(table.erase(2));
	for (ObjectID id = 2; id < 10002; id++) {
		table.insert(id, fake_object(id));
	}
	for (ObjectID id = 2; id < 10002; id++) {
		ASSERT_TRUE(table.erase(id));
	}
	EXPECT_TRUE(table.empty());
	EXPECT_EQ(table.find(5000), nullptr);
	table.insert(20000, fake_object(20000));
	EXPECT_EQ(table.find(20000), fake_object(20000));
	table.clear();
	EXPECT_EQ(table.find(20000), nullptr);
	table.insert(3, fake_object(3)); // usable after clear
	EXPECT_EQ(table.find(3), fake_object(3));
}

// Lookups without the lock while one writer inserts (growing the table many
// times) and erases: a kept id is always found, a churned id answers its own
// object or null, never another object; answers refused as overlapping are
// asked again under the lock.
TEST(InstanceTableTest, UnlockedLookupsRacingAWriterAnswerConsistently) {
	InstanceTable table;
	std::mutex lock;
	const ObjectID kept_ids[] = { 2, 3, 5, 1000 };
	for (ObjectID id : kept_ids) {
		table.insert(id, fake_object(id));
	}
	std::atomic<bool> done{ false };
	std::atomic<int> wrong{ 0 };
	auto reader = [&]() {
		uint64_t n = 0;
		while (!done.load()) {
			const ObjectID id = n % 3 == 0 ? kept_ids[n % 4] : 2000 + (n * 7919) % 40000;
			Object *found = nullptr;
			if (!table.find_unlocked(id, &found)) {
				std::lock_guard<std::mutex> l(lock);
				found = table.find(id);
			}
			const bool kept = id < 2000;
			if ((kept && found != fake_object(id)) || (!kept && found && found != fake_object(id))) {
				wrong++;
			}
			n++;
		}
	};
	std::thread readers[2] = { std::thread(reader), std::thread(reader) };
	for (ObjectID id = 2000; id < 42000; id++) {
		std::lock_guard<std::mutex> l(lock);
		table.insert(id, fake_object(id));
		if (id % 3 == 0) {
			table.erase(id - 1000);
		}
	}
	done = true;
	for (std::thread &t : readers) {
		t.join();
	}
	EXPECT_EQ(wrong.load(), 0);
	for (ObjectID id : kept_ids) {
		EXPECT_EQ(table.find(id), fake_object(id));
	}
}

} // namespace QV_TEST_UNIT
