// Array and Dictionary: shared records, editing, guards, insertion order and
// lookup by content.

#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/math/math_funcs.h"
#include "core/variant/variant.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace QV_TEST_UNIT {

TEST(Array, HandlesShareOneRecord) {
	Array a;
	Array b = a;
	Array c;
	c = b;
	a.push_back(1);
	b.push_back(2);
	EXPECT_EQ(c.size(), 2);
	EXPECT_TRUE(a._shares(c));

	// Two default-constructed arrays never share.
	Array d, e;
	d.push_back(1);
	EXPECT_EQ(e.size(), 0);
}

TEST(Array, EditingAndGuards) {
	ErrorCapture capture;
	Array a;
	EXPECT_TRUE(a.empty());

	// pop_* on empty: Nil, no report; front/back: report and Nil.
	EXPECT_EQ(a.pop_front().get_type(), Variant::NIL);
	EXPECT_EQ(a.pop_back().get_type(), Variant::NIL);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(a.front().get_type(), Variant::NIL);
	EXPECT_EQ(capture.last(), "Condition \"_p->array.size() == 0\" is true. Returned: Variant()");
	EXPECT_EQ(capture.errors.back().file, "core/variant/array.cpp");
	EXPECT_EQ(a.back().get_type(), Variant::NIL);
	EXPECT_EQ(capture.count(), 2u);

	a.push_back(1);
	a.push_back(2);
	a.push_front(0);
	a.insert(3, 3); // at the end
	EXPECT_EQ(T(a), "[0, 1, 2, 3]");

	capture.clear();
	a.insert(5, 9);
	EXPECT_EQ(capture.last(), "Index p_pos = 5 is out of bounds (size() + 1 = 5).");
	a.remove(4);
	EXPECT_EQ(capture.last(), "Index p_index = 4 is out of bounds (size() = 4).");
	EXPECT_EQ(T(a), "[0, 1, 2, 3]");

	EXPECT_EQ(a.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(a.size(), 4);

	a.remove(0);
	EXPECT_EQ(T(a), "[1, 2, 3]");
	EXPECT_EQ((int)a.pop_front(), 1);
	EXPECT_EQ((int)a.pop_back(), 3);
	EXPECT_EQ((int)a.front(), 2);

	a.resize(3);
	EXPECT_EQ(T(a), "[2, Null, Null]");
	a[1] = 1;
	a[2] = 0;
	a.invert();
	EXPECT_EQ(T(a), "[0, 1, 2]");
	a.clear();
	EXPECT_TRUE(a.empty());
}

TEST(Array, ElementWritesThroughOneHandleAreSeenByAll) {
	Array a;
	a.push_back(1);
	Array b = a;
	b[0] = "x";
	EXPECT_EQ(T(a[0]), "x");
}

TEST(Dictionary, KeysByTypeAndContent) {
	Dictionary d;
	d[1] = "a";
	d[1.0] = "b";
	EXPECT_EQ(d.size(), 2);
	EXPECT_TRUE(d.has(1));
	EXPECT_TRUE(d.has(1.0));
	EXPECT_EQ(T(d.get(1, "none")), "a");
	EXPECT_EQ(T(d.get(2, "none")), "none");

	// An array key is found by content.
	Array k1, k2;
	k1.push_back(1);
	k2.push_back(1);
	d[k1] = "arr";
	EXPECT_EQ(T(d.get_valid(k2)), "arr");
}

// An array key grown after it went in no longer hashes as it did: lookups
// miss it, the read-only index reports and gives Nil rather than stopping
// the program, and the text form still shows the entry with its value.
TEST(Dictionary, KeyChangedAfterInsertion) {
	ErrorCapture capture;
	Array key;
	key.push_back(1);
	Dictionary d;
	d[key] = 2;
	d["b"] = 3;
	key.push_back(9);
	EXPECT_FALSE(d.has(key));
	const Dictionary &cd = d;
	EXPECT_EQ(cd[key].get_type(), Variant::NIL);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Reading an absent key of a read-only dictionary.");
	EXPECT_EQ(T(d), "{[1, 9]:2, b:3}");
	EXPECT_EQ(capture.count(), 1u);
}

TEST(Dictionary, InsertionOrderSurvivesErase) {
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	d["c"] = 3;
	EXPECT_TRUE(d.erase("a"));
	EXPECT_FALSE(d.erase("a"));
	EXPECT_EQ(T(d.keys()), "[b, c]");
	d["a"] = 4;
	EXPECT_EQ(T(d.keys()), "[b, c, a]");
	EXPECT_EQ(T(d.values()), "[1, 3, 4]");

	// The key list is appended to, never cleared.
	List<Variant> keys;
	keys.push_back("first");
	d.get_key_list(&keys);
	EXPECT_EQ(keys.size(), 4);
	EXPECT_EQ(T(keys.back()->get()), "a");

	// Iteration in the same order; an absent key ends it.
	std::string walk;
	for (const Variant *k = d.next(); k; k = d.next(k)) {
		walk += T(*k);
	}
	EXPECT_EQ(walk, "bca");
	Variant absent("zz");
	EXPECT_EQ(d.next(&absent), nullptr);
	EXPECT_EQ(Dictionary().next(), nullptr);
}

TEST(Dictionary, ReadingInsertsOnlyThroughTheWritableIndex) {
	Dictionary d;
	EXPECT_EQ(d.get_valid("x").get_type(), Variant::NIL);
	EXPECT_EQ(d.size(), 0);
	Variant v = d["x"];
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_EQ(d.size(), 1);
	EXPECT_TRUE(d.has("x"));
}

TEST(Dictionary, HasAll) {
	Dictionary d;
	Array none, one;
	one.push_back("k");
	EXPECT_TRUE(d.has_all(none));
	EXPECT_FALSE(d.has_all(one));
	d["k"] = 1;
	EXPECT_TRUE(d.has_all(one));
	one.push_back("j");
	EXPECT_FALSE(d.has_all(one));
}

TEST(Dictionary, SharingClearAndGrowth) {
	Dictionary a;
	Dictionary b = a;
	// Enough keys to grow the bucket table several times.
	for (int i = 0; i < 1000; i++) {
		a[i] = i * 2;
	}
	EXPECT_EQ(b.size(), 1000);
	for (int i = 0; i < 1000; i += 97) {
		EXPECT_EQ((int)b[i], i * 2);
	}
	for (int i = 0; i < 1000; i += 2) {
		b.erase(i);
	}
	EXPECT_EQ(a.size(), 500);
	EXPECT_EQ((int)a.keys()[0], 1);
	EXPECT_EQ((int)a.keys()[499], 999);
	b.clear();
	EXPECT_TRUE(a.empty());
	a["again"] = 1;
	EXPECT_EQ(b.size(), 1);
}

TEST(Dictionary, HashFollowsInsertionOrder) {
	Dictionary d1, d2;
	d1[1] = 1;
	d1[2] = 2;
	d2[2] = 2;
	d2[1] = 1;
	EXPECT_NE(d1.hash(), d2.hash());
}

TEST(Array, ShuffleDrawsFromTheSeededEngineGenerator) {
	// Expected permutation computed with python3 from the PCG32 step and the
	// swap rule (j = draw mod (i + 1), i from the end down to 1).
	Math::seed(42);
	Array a;
	for (int i = 0; i < 5; i++) {
		a.push_back(i);
	}
	a.shuffle();
	EXPECT_EQ(T(a), "[3, 1, 4, 0, 2]");

	// Fewer than two elements draw nothing.
	Math::seed(7);
	uint32_t next = Math::rand();
	Math::seed(7);
	Array one;
	one.push_back(1);
	one.shuffle();
	Array().shuffle();
	EXPECT_EQ(Math::rand(), next);
}

// Each call asks for one block past the cap while the records it reads hold
// none that large (a dictionary keeps its entries in small blocks): it gives
// an empty array, no report but the allocator's and the resize's, and the records stay.
TEST(ArrayDictionary, GrowthTheAllocatorRefusesGivesAnEmptyArray) {
	if (!in_allocation_capped_child("ArrayDictionary.GrowthTheAllocatorRefusesGivesAnEmptyArray")) {
		return;
	}
	// 400 KiB of elements fit a block under the cap; twice that does not.
	const int half = 400 * 1024 / (int)sizeof(Variant);
	Array a;
	ASSERT_EQ(a.resize(half), OK);
	Dictionary d;
	for (int i = 0; i < 2 * half; i++) {
		d[i] = i;
	}
	struct Row {
		const char *call;
		std::function<Variant()> run;
	};
	const Row rows[] = {
		{ "Dictionary.keys", [&]() { return Variant(d.keys()); } },
		{ "Dictionary.values", [&]() { return Variant(d.values()); } },
		{ "Array + Array", [&]() { return Variant::evaluate(Variant::OP_ADD, a, a); } },
	};
	for (const Row &row : rows) {
		ErrorCapture capture;
		const Variant result = row.run();
		EXPECT_EQ(result.get_type(), Variant::ARRAY) << row.call;
		EXPECT_TRUE(Array(result).empty()) << row.call;
		EXPECT_TRUE(capture.has_from("resize", "Condition \"!ptr\" is true. Returned: ERR_OUT_OF_MEMORY")) << row.call;
		for (const CapturedError &e : capture.errors) {
			EXPECT_TRUE(e.function == "resize" || e.function == "alloc_static") << row.call << ": " << e.function << ": " << e.error;
		}
	}
	EXPECT_EQ(a.size(), half);
	EXPECT_EQ(d.size(), 2 * half);
	EXPECT_EQ(int(d[2 * half - 1]), 2 * half - 1);
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
