// Copy-on-write arrays: block layout and capacity, sharing and unsharing,
// guards, aliasing appends and inserts, element lifetimes across threads.

#include "core/templates/cowdata.h"
#include "core/string/print_string.h"
#include "core/templates/vector.h"
#include "tests/core/templates/test_values.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

template <class T>
std::vector<int> values(const Vector<T> &p_v) {
	std::vector<int> r;
	for (int i = 0; i < p_v.size(); i++) {
		r.push_back((int)p_v[i]);
	}
	return r;
}
std::vector<int> values(const Vector<Counted> &p_v) {
	std::vector<int> r;
	for (int i = 0; i < p_v.size(); i++) {
		r.push_back(p_v[i].value);
	}
	return r;
}

Vector<int> make(std::initializer_list<int> p_list) {
	Vector<int> v;
	for (int x : p_list) {
		v.push_back(x);
	}
	return v;
}

uint32_t refcount_of(const void *p_data) {
	return *((const uint32_t *)p_data - 2);
}

} // namespace

TEST(CowData, CapacityFollowsByteSizePowerOfTwo) {
	struct Case {
		int size;
		uint64_t data_bytes; // next power of two of size * 4
	};
	const Case cases[] = { { 1, 4 }, { 2, 8 }, { 3, 16 }, { 5, 32 }, { 8, 32 }, { 9, 64 }, { 8, 32 }, { 17, 128 }, { 3, 16 } };
	Vector<int> v;
	for (const Case &c : cases) {
		ASSERT_EQ(v.resize(c.size), OK);
		EXPECT_EQ(v.size(), c.size);
		EXPECT_EQ(Memory::get_padded_size(v.ptr()), c.data_bytes) << c.size;
		EXPECT_EQ(*((const uint32_t *)v.ptr() - 1), (uint32_t)c.size); // element count in the owner word
		EXPECT_EQ(refcount_of(v.ptr()), 1u);
	}
	// Appending within one power of two keeps the block where it is.
	Vector<int> w;
	w.resize(5);
	const int *before = w.ptr();
	w.push_back(1);
	w.push_back(2);
	w.push_back(3);
	EXPECT_EQ(w.ptr(), before);
	EXPECT_EQ(w.size(), 8);
}

TEST(CowData, ResizeToZeroAndEmpty) {
	uint64_t blocks = Memory::get_alloc_count();
	Vector<int> v;
	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(v.ptr(), nullptr);
	EXPECT_TRUE(v.empty());
	EXPECT_EQ(Memory::get_alloc_count(), blocks);
	v.resize(4);
	EXPECT_EQ(Memory::get_alloc_count(), blocks + 1);
	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(v.ptr(), nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), blocks);
}

TEST(CowData, SharingAndUnsharing) {
	Vector<int> a = make({ 1, 2, 3 });
	Vector<int> b = a;
	EXPECT_EQ(a.ptr(), b.ptr());
	EXPECT_EQ(refcount_of(a.ptr()), 2u);

	// Same size: nothing changes, still shared.
	EXPECT_EQ(b.resize(3), OK);
	EXPECT_EQ(a.ptr(), b.ptr());

	// Another size: the writer gets its own block, the other keeps its contents.
	EXPECT_EQ(b.resize(4), OK);
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_EQ(values(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(refcount_of(a.ptr()), 1u);

	// Writes through write[], set and ptrw unshare too.
	Vector<int> c = a;
	c.write[0] = 9;
	Vector<int> d = a;
	d.set(1, 8);
	Vector<int> e = a;
	e.ptrw()[2] = 7;
	EXPECT_EQ(values(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(values(c), (std::vector<int>{ 9, 2, 3 }));
	EXPECT_EQ(values(d), (std::vector<int>{ 1, 8, 3 }));
	EXPECT_EQ(values(e), (std::vector<int>{ 1, 2, 7 }));

	// Assigning the same block, or itself, keeps one reference each.
	c = a;
	c = a;
	a = a;
	EXPECT_EQ(refcount_of(a.ptr()), 2u);
}

TEST(CowData, InsertRemoveFindInvert) {
	Vector<int> v = make({ 1, 2, 3 });
	EXPECT_EQ(v.insert(3, 4), OK); // at size(): appends
	EXPECT_EQ(v.insert(0, 0), OK);
	EXPECT_EQ(v.insert(2, 9), OK);
	EXPECT_EQ(values(v), (std::vector<int>{ 0, 1, 9, 2, 3, 4 }));

	v.remove(5); // the last
	v.remove(2);
	EXPECT_EQ(values(v), (std::vector<int>{ 0, 1, 2, 3 }));

	Vector<int> f = make({ 5, 7, 5, 7 });
	struct FindCase {
		int value, from, expected;
	};
	const FindCase finds[] = { { 7, 0, 1 }, { 7, 2, 3 }, { 5, 3, -1 }, { 6, 0, -1 }, { 5, -1, -1 }, { 5, 4, -1 } };
	for (const FindCase &c : finds) {
		EXPECT_EQ(f.find(c.value, c.from), c.expected) << c.value << " from " << c.from;
	}
	EXPECT_EQ(Vector<int>().find(0), -1);

	Vector<int> one = make({ 1 });
	one.invert();
	EXPECT_EQ(values(one), (std::vector<int>{ 1 }));
	Vector<int> four = make({ 1, 2, 3, 4 });
	Vector<int> shared = four;
	four.invert();
	EXPECT_EQ(values(four), (std::vector<int>{ 4, 3, 2, 1 }));
	EXPECT_EQ(values(shared), (std::vector<int>{ 1, 2, 3, 4 }));
	Vector<int> five = make({ 1, 2, 3, 4, 5 });
	five.invert();
	EXPECT_EQ(values(five), (std::vector<int>{ 5, 4, 3, 2, 1 }));
}

TEST(CowData, GuardReports) {
	struct Case {
		std::function<void()> run;
		const char *function;
		const char *text;
	};
	const Case cases[] = {
		{ [] { Vector<int> v = make({ 1, 2, 3 }); EXPECT_EQ(v.insert(7, 0), ERR_INVALID_PARAMETER); EXPECT_EQ(v.size(), 3); },
				"insert", "Index p_pos = 7 is out of bounds (size() + 1 = 4)." },
		{ [] { Vector<int> v = make({ 1 }); EXPECT_EQ(v.insert(-1, 0), ERR_INVALID_PARAMETER); },
				"insert", "Index p_pos = -1 is out of bounds (size() + 1 = 2)." },
		{ [] { Vector<int> v; v.remove(0); EXPECT_TRUE(v.empty()); },
				"remove", "Index p_index = 0 is out of bounds (size() = 0)." },
		{ [] { Vector<int> v = make({ 1 }); EXPECT_EQ(v.resize(-1), ERR_INVALID_PARAMETER); EXPECT_EQ(v.size(), 1); },
				"resize", "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER" },
		{ [] { Vector<int64_t> v; EXPECT_EQ(v.resize(0x7fffffff), ERR_OUT_OF_MEMORY); EXPECT_TRUE(v.empty()); },
				"resize", "Condition \"!_get_alloc_size_checked(p_size, &alloc_size)\" is true. Returned: ERR_OUT_OF_MEMORY" },
		// 2^28 + 1 eight-byte elements exceed the largest block (2^31 bytes); nothing is allocated.
		{ [] { Vector<int64_t> v; EXPECT_EQ(v.resize((1 << 28) + 1), ERR_OUT_OF_MEMORY); EXPECT_TRUE(v.empty()); },
				"resize", "Condition \"!_get_alloc_size_checked(p_size, &alloc_size)\" is true. Returned: ERR_OUT_OF_MEMORY" },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		c.run();
		ASSERT_EQ(capture.count(), 1u) << c.text;
		EXPECT_EQ(capture.errors[0].function, c.function) << c.text;
		EXPECT_EQ(capture.last(), c.text);
	}
}

TEST(CowData, AliasedAppendAndInsertCopyFirst) {
	// Growing from 8 to 9 moves the block: the appended value must be read before.
	Vector<Counted> v;
	for (int i = 0; i < 8; i++) {
		v.push_back(Counted(i));
	}
	EXPECT_FALSE(v.push_back(v[0]));
	EXPECT_EQ(v[8].value, 0);

	// From a shared block the unshare releases nothing, but the source is still read before the resize.
	Vector<Counted> shared = v;
	EXPECT_FALSE(v.push_back(v[3]));
	EXPECT_EQ(v[9].value, 3);
	EXPECT_EQ(shared.size(), 9);

	EXPECT_EQ(v.insert(0, v[9]), OK);
	EXPECT_EQ(v[0].value, 3);
	EXPECT_EQ(v[1].value, 0);
	EXPECT_EQ(v.insert(2, v[v.size() - 1]), OK);
	EXPECT_EQ(v[2].value, 3);

	v.set(0, v[5]);
	EXPECT_EQ(v[0].value, 3); // v[5] was 3 after the inserts shifted it
	std::vector<int> expect = { 3, 0, 3, 1, 2, 3, 4, 5, 6, 7, 0, 3 };
	EXPECT_EQ(values(v), expect);
}

TEST(CowData, ElementLifetimes) {
	const int base = Counted::live;
	{
		Vector<Counted> a;
		a.resize(3); // default-constructed
		EXPECT_EQ(Counted::live, base + 3);
		EXPECT_EQ(a[1].value, -1);
		Vector<Counted> b = a;
		EXPECT_EQ(Counted::live, base + 3); // shared, nothing copied
		b.write[0] = Counted(5);
		EXPECT_EQ(Counted::live, base + 6); // the writer copied all three
		EXPECT_EQ(a[0].value, -1);
		b.resize(1);
		EXPECT_EQ(Counted::live, base + 4);
		b.remove(0);
		EXPECT_EQ(Counted::live, base + 3);
		EXPECT_TRUE(b.empty());
	}
	EXPECT_EQ(Counted::live, base);
}

TEST(CowData, VectorSortUsesComparator) {
	Vector<int> v = make({ 5, 3, 9, 1 });
	Vector<int> keep = v;
	v.sort();
	EXPECT_EQ(values(v), (std::vector<int>{ 1, 3, 5, 9 }));
	EXPECT_EQ(values(keep), (std::vector<int>{ 5, 3, 9, 1 }));
	struct Greater {
		bool operator()(int a, int b) const { return a > b; }
	};
	v.sort_custom<Greater>();
	EXPECT_EQ(values(v), (std::vector<int>{ 9, 5, 3, 1 }));
	Vector<int> none;
	none.sort();
	EXPECT_TRUE(none.empty());
}

TEST(CowData, CopiesReleasedOnManyThreads) {
	const int base = Counted::live;
	uint64_t blocks = Memory::get_alloc_count();
	{
		Vector<Counted> src;
		for (int i = 0; i < 100; i++) {
			src.push_back(Counted(i));
		}
		std::vector<std::thread> threads;
		std::atomic<int> bad{ 0 };
		for (int t = 0; t < 8; t++) {
			threads.emplace_back([&src, &bad, t] {
				for (int n = 0; n < 2000; n++) {
					Vector<Counted> mine = src; // shared reads of src only
					if (mine[n % 100].value != n % 100) {
						bad++;
					}
					if ((n & 7) == t) {
						mine.write[0] = Counted(-5); // private copy on this thread
						if (mine[0].value != -5) {
							bad++;
						}
					}
				}
			});
		}
		for (std::thread &th : threads) {
			th.join();
		}
		EXPECT_EQ(bad, 0);
		EXPECT_EQ(refcount_of(src.ptr()), 1u);
	}
	EXPECT_EQ(Counted::live, base);
	EXPECT_EQ(Memory::get_alloc_count(), blocks);
}

TEST(CowDataDeathTest, BadIndicesAreFatal) {
	_print_error_enabled = true;
	EXPECT_DEATH(
			{
				Vector<int> v = make({ 1, 2, 3 });
				(void)v.get(3);
			},
			"FATAL: Index p_index = 3 is out of bounds \\(size\\(\\) = 3\\)\\.");
	EXPECT_DEATH(
			{
				Vector<int> v = make({ 1, 2, 3 });
				v.write[-1] = 0;
			},
			"FATAL: Index p_index = -1 is out of bounds \\(\\(\\(Vector<T> \\*\\)\\(this\\)\\)->_cowdata.size\\(\\) = 3\\)\\.");
	EXPECT_DEATH(
			{
				Vector<int> v;
				v.set(0, 1);
			},
			"FATAL: Index p_index = 0 is out of bounds \\(size\\(\\) = 0\\)\\.");
}

// Growth the allocator refuses (a first block, a larger one for a block
// already held) is reported by resize and push_back and leaves the array as
// it was, its elements kept.
TEST(CowData, GrowthTheAllocatorRefusesIsReportedAndTheArrayStays) {
	if (!in_allocation_capped_child("CowData.GrowthTheAllocatorRefusesIsReportedAndTheArrayStays")) {
		return;
	}
	const int past_the_cap = 2 << 20;
	ErrorCapture capture;
	Vector<uint8_t> v;
	EXPECT_EQ(v.resize(past_the_cap), ERR_OUT_OF_MEMORY);
	EXPECT_TRUE(v.empty());
	EXPECT_TRUE(capture.has_from("resize", "Condition \"!ptr\" is true. Returned: ERR_OUT_OF_MEMORY"));

	capture.clear();
	ASSERT_EQ(v.resize(1000), OK);
	for (int i = 0; i < 1000; i++) {
		v.write[i] = uint8_t(i);
	}
	EXPECT_EQ(v.resize(past_the_cap), ERR_OUT_OF_MEMORY);
	EXPECT_TRUE(capture.has_from("resize", "Condition \"!_ptrnew\" is true. Returned: ERR_OUT_OF_MEMORY"));
	ASSERT_EQ(v.size(), 1000);
	for (int i = 0; i < 1000; i++) {
		ASSERT_EQ(v[i], uint8_t(i));
	}

	// Appends go on until one needs a block past the cap.
	capture.clear();
	Vector<uint8_t> appended;
	int size_before = 0;
	bool refused = false;
	while (!refused && appended.size() < past_the_cap) {
		size_before = appended.size();
		refused = appended.push_back(uint8_t(size_before));
	}
	EXPECT_TRUE(refused);
	EXPECT_EQ(appended.size(), size_before);
	EXPECT_EQ(appended[size_before - 1], uint8_t(size_before - 1));
	EXPECT_TRUE(capture.has_from("push_back", "Condition \"err\" is true. Returned: true"));
	end_allocation_capped_body();
}

// A write to a shared block whose private copy the allocator refuses is
// reported and reaches neither holder: set and insert change nothing, an
// element reference is a spare one, invert and sort leave the order. Once
// memory is there again the writer gets its copy. The refusal comes from an
// address-space limit set just above what the child already has, so the
// copy (a block as large as the shared one) cannot be mapped.
TEST(CowData, AnUnshareTheAllocatorRefusesIsReportedAndNoHolderChanges) {
	const int cap_mb = 64; // the shared block itself must be allowed
	if (!in_allocation_capped_child("CowData.AnUnshareTheAllocatorRefusesIsReportedAndNoHolderChanges", cap_mb)) {
		return;
	}
	const int n = 16 << 20;
	Vector<uint8_t> a;
	ASSERT_EQ(a.resize(n), OK);
	uint8_t *w = a.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = uint8_t(i % 7);
	}
	Vector<uint8_t> b = a;

	{
		AddressSpaceRoom room; // for reports, not for a copy
		ErrorCapture capture;
		b.set(1, 100);
		b.write[2] = 100;
		b.invert();
		b.sort();
		EXPECT_EQ(b.insert(0, 100), ERR_OUT_OF_MEMORY);
		EXPECT_TRUE(capture.has_from("_copy_on_write", "Condition \"!mem_new\" is true. Returned: false"));
		EXPECT_EQ(a.ptr(), b.ptr()); // still shared
		ASSERT_EQ(b.size(), n);
		for (int i = 0; i < 8; i++) {
			EXPECT_EQ(b[i], uint8_t(i % 7)) << i;
		}
		EXPECT_EQ(b[n - 1], uint8_t((n - 1) % 7));
	}
	b.write[2] = 100;
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_EQ(b[2], 100);
	EXPECT_EQ(a[2], 2);
	end_allocation_capped_body();
}

} // namespace QV_TEST_UNIT
