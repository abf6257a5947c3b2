// PackedDataContainer: the byte format, lookups and iteration, and buffers
// from a damaged file.

#include "core/io/marshalls.h"
#include "core/io/packed_data_container.h"
#include "core/math/color.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

Ref<PackedDataContainer> packed(const Variant &p_value) {
	Ref<PackedDataContainer> pdc;
	pdc.instance();
	EXPECT_EQ(pdc->pack(p_value), OK);
	return pdc;
}

uint32_t word(const Ref<PackedDataContainer> &p_pdc, int p_ofs) {
	PoolByteArray data = p_pdc->_get_data();
	PoolByteArray::Read r = data.read();
	return decode_uint32(r.ptr() + p_ofs);
}

} // namespace

TEST(PackedDataContainer, FormatAndSharedStrings) {
	Ref<PackedDataContainer> empty = packed(Array());
	EXPECT_EQ(PoolByteArray(empty->_get_data()).size(), 8);
	EXPECT_EQ(word(empty, 0), 0xFFFFFFFEu);

	Array a;
	a.push_back(1);
	a.push_back("a");
	a.push_back("a");
	Ref<PackedDataContainer> pdc = packed(a);
	EXPECT_EQ(word(pdc, 4), 3u);
	EXPECT_EQ(word(pdc, 8), 20u); // right after the 20-byte table
	EXPECT_EQ(word(pdc, 12), word(pdc, 16)); // one copy of "a"
	EXPECT_EQ(String(pdc->getvar(2)), "a");
}

TEST(PackedDataContainer, LookupsAndNestedReferences) {
	Dictionary d;
	d["x"] = 1;
	Array y;
	y.push_back(2);
	y.push_back(3);
	d["y"] = y;
	d["c"] = Color(0.5, 0.25, 1, 1);
	d["o"] = Ref<Reference>(memnew(Reference));
	Ref<PackedDataContainer> pdc = packed(d);
	EXPECT_EQ(pdc->size(), 4);

	bool valid = false;
	Ref<PackedDataContainerRef> ref = pdc->getvar("y", &valid);
	ASSERT_TRUE(valid && ref.is_valid());
	EXPECT_EQ(ref->size(), 2);
	EXPECT_FALSE(ref->_is_dictionary());
	valid = false;
	EXPECT_EQ(int(ref->getvar(1.7, &valid)), 3);
	EXPECT_TRUE(valid); // an element found is reported found
	// What indexing and "in" reach: the element read, and found.
	EXPECT_EQ(int(Variant(ref).get(0, &valid)), 2);
	EXPECT_TRUE(valid);
	bool in_valid = false;
	Variant found;
	Variant::evaluate(Variant::OP_IN, 1, ref, found, in_valid);
	EXPECT_TRUE(in_valid && bool(found));
	ref->getvar("1", &valid);
	EXPECT_FALSE(valid);
	ref->getvar(-1, &valid);
	EXPECT_FALSE(valid);
	ref->getvar(int64_t(4294967297), &valid); // not element 1 by its low 32 bits
	EXPECT_FALSE(valid);
	EXPECT_EQ(pdc->getvar("z", &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(pdc->getvar("c") == Variant(Color(0.5, 0.25, 1, 1)));
	EXPECT_EQ(pdc->getvar("o", &valid).get_type(), Variant::NIL); // objects are stored as Nil
	EXPECT_TRUE(valid);

	// Iterating a dictionary gives its keys in stored (hash) order.
	Array iter;
	iter.push_back(Variant());
	ASSERT_TRUE(bool(pdc->_iter_init(iter)));
	uint32_t last_hash = 0;
	int n = 0;
	do {
		Variant key = pdc->_iter_get(iter[0]);
		EXPECT_GE(key.hash(), last_hash);
		last_hash = key.hash();
		n++;
	} while (bool(pdc->_iter_next(iter)));
	EXPECT_EQ(n, 4);
}

TEST(PackedDataContainer, PlainRootAndEmptyContainer) {
	Ref<PackedDataContainer> five = packed(5);
	EXPECT_EQ(five->size(), -1);
	Array iter;
	iter.push_back(Variant());
	EXPECT_TRUE(bool(five->_iter_init(iter)));
	EXPECT_EQ(five->_iter_get(0).get_type(), Variant::NIL);
	EXPECT_FALSE(bool(five->_iter_next(iter)));

	Ref<PackedDataContainer> never;
	never.instance();
	ErrorCapture capture;
	EXPECT_EQ(never->size(), 0);
	EXPECT_EQ(capture.last(), "Condition \"!rd.ptr()\" is true. Returned: 0");
	EXPECT_FALSE(bool(never->_iter_init(iter)));
}

TEST(PackedDataContainer, DamagedBuffersReadAsFailedLookups) {
	struct Case {
		const char *what;
		std::vector<uint32_t> words;
		Variant key;
	};
	const Case cases[] = {
		{ "array count past the end", { 0xFFFFFFFE, 1000000 }, 0 },
		{ "element offset past the end", { 0xFFFFFFFE, 1, 4000 }, 0 },
		{ "dictionary table past the end", { 0xFFFFFFFF, 0x20000000 }, "k" },
		{ "undecodable element", { 0xFFFFFFFE, 1, 12, 27 }, 0 },
		{ "truncated header", {}, 0 },
	};
	for (const Case &c : cases) {
		PoolByteArray data;
		for (uint32_t w : c.words) {
			for (int i = 0; i < 4; i++) {
				data.push_back((uint8_t)(w >> (8 * i)));
			}
		}
		data.push_back(0xFF); // a stray byte: never a whole word
		Ref<PackedDataContainer> pdc;
		pdc.instance();
		pdc->_set_data(data);
		ErrorCapture capture;
		bool valid = true;
		EXPECT_EQ(pdc->getvar(c.key, &valid).get_type(), Variant::NIL) << c.what;
		EXPECT_FALSE(valid) << c.what;
		pdc->size();
		Array iter;
		iter.push_back(0);
		pdc->_iter_get(0);
	}
	// A tree that contains itself is refused instead of packed forever.
	Array self;
	self.push_back(self);
	Ref<PackedDataContainer> pdc;
	pdc.instance();
	ErrorCapture capture;
	EXPECT_EQ(pdc->pack(self), ERR_INVALID_PARAMETER);
	self.clear();
}

// A deep tree packs whole, and its innermost value reads back one level at a time.
TEST(PackedDataContainer, DeepTreePacksAndReadsBack) {
	const int depth = 1000;
	Variant tree = "leaf";
	for (int i = 0; i < depth; i++) {
		Array level;
		level.push_back(tree);
		tree = level;
	}
	Ref<PackedDataContainer> pdc = packed(tree);
	Variant at = pdc->getvar(0);
	for (int i = 1; i < depth; i++) {
		Ref<PackedDataContainerRef> ref = at;
		ASSERT_TRUE(ref.is_valid()) << i;
		at = ref->getvar(0);
	}
	EXPECT_EQ(String(at), "leaf");
}

} // namespace QV_TEST_UNIT
