// The table behind Dictionary: lookups, order and storage through long runs
// of edits with keys chosen to collide, pointers that outlive other edits,
// and keys and values whose destruction reaches the same dictionary.

#include "core/math/math_funcs.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace QV_TEST_UNIT {

// Keys that are easy to confuse: ints sharing their low 32 bits (one
// hash), ints with a common stride, a bool, a float and an int that are
// equal as numbers, NaN, text, and a container found by content.
std::vector<Variant> key_pool() {
	std::vector<Variant> keys;
	for (int64_t i = 0; i < 40; i++) {
		keys.push_back(i * 16 + 3);
		keys.push_back((i << 32) | 7);
		keys.push_back(String("k") + itos(i));
	}
	keys.push_back(true);
	keys.push_back(1);
	keys.push_back(1.0);
	keys.push_back(Math_NAN);
	keys.push_back(-1);
	keys.push_back(String());
	Array content;
	content.push_back(1);
	keys.push_back(content);
	return keys;
}

// The position of p_key in the model, or -1.
int model_find(const std::vector<std::pair<Variant, int>> &p_model, const Variant &p_key) {
	for (size_t i = 0; i < p_model.size(); i++) {
		if (p_model[i].first.hash_compare(p_key)) {
			return int(i);
		}
	}
	return -1;
}

void expect_matches(const Dictionary &p_dict, const std::vector<std::pair<Variant, int>> &p_model, const std::vector<Variant> &p_pool, int p_step) {
	ASSERT_EQ(p_dict.size(), int(p_model.size())) << "step " << p_step;
	const Variant *k = p_dict.next();
	for (const std::pair<Variant, int> &e : p_model) {
		ASSERT_TRUE(k) << "step " << p_step;
		ASSERT_TRUE(k->hash_compare(e.first)) << "step " << p_step << ": " << T(*k) << " in place of " << T(e.first);
		k = p_dict.next(k);
	}
	EXPECT_EQ(k, nullptr) << "step " << p_step;
	for (const Variant &key : p_pool) {
		const int at = model_find(p_model, key);
		const Variant *v = p_dict.getptr(key);
		ASSERT_EQ(v != nullptr, at >= 0) << "step " << p_step << ": " << T(key);
		if (v) {
			EXPECT_EQ(int(*v), p_model[at].second) << "step " << p_step << ": " << T(key);
		}
	}
}

TEST(DictionaryTable, LongRunsOfEditsMatchAnOrderedModel) {
	const std::vector<Variant> pool = key_pool();
	std::mt19937 rng(7);
	Dictionary d;
	std::vector<std::pair<Variant, int>> model;
	for (int step = 0; step < 20000; step++) {
		const Variant &key = pool[rng() % pool.size()];
		const int at = model_find(model, key);
		const unsigned op = rng() % 100;
		if (op < 55) {
			// A new key goes to the end; an existing one keeps its place.
			d[key] = step;
			if (at < 0) {
				model.push_back({ key, step });
			} else {
				model[at].second = step;
			}
		} else if (op < 99) {
			EXPECT_EQ(d.erase(key), at >= 0) << "step " << step;
			if (at >= 0) {
				model.erase(model.begin() + at);
			}
		} else {
			d.clear();
			model.clear();
		}
		if (step % 97 == 0 || model.size() < 3) {
			expect_matches(d, model, pool, step);
		}
	}
	expect_matches(d, model, pool, -1);
}

TEST(DictionaryTable, GrowthAndChurnKeepEveryKeyFindable) {
	// Keys in order, with a stride, and a sliding window (insert one, erase
	// the oldest) that leaves a trail of erased slots behind it.
	struct Case {
		const char *name;
		int64_t stride;
	} cases[] = { { "in order", 1 }, { "3 mod 16", 16 }, { "one hash", int64_t(1) << 32 } };
	for (const Case &c : cases) {
		Dictionary d;
		const int n = c.stride == (int64_t(1) << 32) ? 300 : 5000;
		for (int i = 0; i < n; i++) {
			d[i * c.stride + 3] = i;
		}
		for (int i = n; i < 3 * n; i++) {
			d[i * c.stride + 3] = i;
			ASSERT_TRUE(d.erase((i - n) * c.stride + 3)) << c.name << " " << i;
		}
		ASSERT_EQ(d.size(), n) << c.name;
		for (int i = 0; i < 3 * n; i++) {
			const Variant *v = d.getptr(i * c.stride + 3);
			ASSERT_EQ(v != nullptr, i >= 2 * n) << c.name << " " << i;
			if (v) {
				EXPECT_EQ(int(*v), i) << c.name;
			}
		}
		EXPECT_EQ(int64_t(*d.next()), 2 * n * c.stride + 3) << c.name;
	}
}

// Keys 0, 1, 2... in order are kept without an index; every edit that ends
// that (or keeps it) must leave the same keys, values and order as a model.
TEST(DictionaryTable, KeysInOrderThenAnyEdit) {
	struct Case {
		const char *name;
		bool erase; // else insert
		Variant key;
	};
	const int n = 3000; // past the small blocks
	const Case cases[] = {
		{ "next int", false, n },
		{ "gap", false, n + 1 },
		{ "negative", false, -1 },
		{ "past 32 bits", false, int64_t(1) << 32 },
		{ "float equal to an int", false, 5.0 },
		{ "bool", false, true },
		{ "text", false, "k" },
		{ "existing int", false, 7 },
		{ "erase first", true, 0 },
		{ "erase middle", true, n / 2 },
		{ "erase last", true, n - 1 },
		{ "erase absent", true, n },
		{ "erase float", true, 1.0 },
	};
	std::vector<Variant> pool = { -1, int64_t(1) << 32, int64_t(n) << 32, 5.0, 1.0, true, false, "k", Variant() };
	for (int i = 0; i <= n + 2; i++) {
		pool.push_back(i);
	}
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Dictionary d;
		std::vector<std::pair<Variant, int>> model;
		expect_matches(d, model, pool, 0);
		for (int i = 0; i < n; i++) {
			d[i] = i + 10;
			model.push_back({ i, i + 10 });
		}
		expect_matches(d, model, pool, 1);
		const int at = model_find(model, c.key);
		if (c.erase) {
			EXPECT_EQ(d.erase(c.key), at >= 0);
			if (at >= 0) {
				model.erase(model.begin() + at);
			}
		} else {
			d[c.key] = -5;
			if (at >= 0) {
				model[at].second = -5;
			} else {
				model.push_back({ c.key, -5 });
			}
		}
		expect_matches(d, model, pool, 2);
		// Further edits work on whichever form the table took.
		d[n + 2] = -6;
		model.push_back({ n + 2, -6 });
		EXPECT_TRUE(d.erase(3));
		model.erase(model.begin() + model_find(model, 3));
		expect_matches(d, model, pool, 3);
	}
}

TEST(DictionaryTable, KeyAndValuePointersOutliveOtherEdits) {
	Dictionary d;
	d["kept"] = "value";
	const Variant *key = d.next();
	Variant *value = d.getptr("kept");
	for (int i = 0; i < 20000; i++) {
		d[i] = i;
		if (i % 3 == 0) {
			d.erase(i / 2);
		}
	}
	EXPECT_EQ(T(*key), "kept");
	EXPECT_EQ(T(*value), "value");
	EXPECT_EQ(d.getptr("kept"), value);
}

// Reaches a dictionary when it goes, as a script's predelete code may.
class ReachingRef : public Reference {
public:
	Dictionary target; // shares the record of the dictionary that holds this
	int *seen_out = nullptr;
	String get_class() const override { return "ReachingRef"; }
	~ReachingRef() override {
		*seen_out = target.size();
		target["added while going"] = target.size();
	}
};

TEST(DictionaryTable, CodeRunByADestroyedValueFindsTheDictionaryWhole) {
	struct Case {
		const char *name;
		bool clear; // else erase the key
		int size_seen; // by the destructor
		int size_after;
	} cases[] = { { "erase", false, 1, 2 }, { "clear", true, 0, 1 } };
	for (const Case &c : cases) {
		Dictionary d;
		d["before"] = 1;
		int seen = -2;
		{
			Ref<ReachingRef> r = memnew(ReachingRef);
			r->target = d;
			r->seen_out = &seen;
			d["holder"] = r;
		}
		if (c.clear) {
			d.clear();
		} else {
			EXPECT_TRUE(d.erase("holder"));
		}
		EXPECT_EQ(seen, c.size_seen) << c.name;
		EXPECT_EQ(d.size(), c.size_after) << c.name;
		EXPECT_TRUE(d.has("added while going")) << c.name;
		EXPECT_FALSE(d.has("holder")) << c.name;
		d.clear();
	}
}

// Under the allocation cap the index meets a refusal after some 87 000 keys.
TEST(DictionaryTable, GrowthTheAllocatorRefusesIsReportedAndChangesNothing) {
	if (!in_allocation_capped_child("DictionaryTable.GrowthTheAllocatorRefusesIsReportedAndChangesNothing")) {
		return;
	}
	ErrorCapture capture;
	Dictionary d;
	int64_t n = 0;
	// Keys out of order, so the table keeps an index, which is what grows by big blocks.
	while (n < 1000000) {
		d[n * 2] = n;
		if (d.size() != n + 1) {
			break;
		}
		n++;
	}
	ASSERT_LT(n, 1000000);
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors.back().message, "Out of memory growing a dictionary.");
	EXPECT_FALSE(d.has(n * 2));

	// The refused key took nothing, even written through; the rest is whole.
	capture.clear();
	d[n * 2] = String("nowhere");
	EXPECT_FALSE(capture.errors.empty());
	EXPECT_EQ(d.size(), n);
	EXPECT_FALSE(d.has(n * 2));
	const Dictionary &read = d;
	for (int64_t i = 0; i < n; i++) {
		ASSERT_EQ(read[i * 2], Variant(i)) << i;
	}
	int64_t walked = 0;
	for (const Variant *k = d.next(); k; k = d.next(k)) {
		ASSERT_EQ(*k, Variant(walked * 2));
		walked++;
	}
	EXPECT_EQ(walked, n);
	// Present keys still take new values, and erasing still works.
	d[2] = String("two");
	EXPECT_EQ(read[2], Variant(String("two")));
	EXPECT_TRUE(d.erase(0));
	EXPECT_EQ(d.size(), n - 1);
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
