// Array, Dictionary and pool array methods through the tables: sharing and
// copy on write, index refusals, the byte array's text and compression rows.

#include "core/variant/variant_call.h"
#include "tests/core/variant/test_variant_call_util.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace QV_TEST_UNIT {

namespace {

Array array_of(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

template <class T>
PoolVector<T> pool_of(std::initializer_list<T> p_values) {
	PoolVector<T> p;
	for (const T &v : p_values) {
		p.push_back(v);
	}
	return p;
}

// The elements of a byte array as text (its own text form names only the type).
std::string bytes(const Variant &p_bytes) {
	EXPECT_EQ(p_bytes.get_type(), Variant::POOL_BYTE_ARRAY);
	return T(Variant(p_bytes.operator Array()));
}

} // namespace

TEST(VariantCallContainers, ArraysAreSharedUntilDuplicated) {
	Variant a = array_of({ 1, 2 });
	Variant alias = a;
	vcall(a, "push_back", { 3 });
	EXPECT_EQ(T(alias), "[1, 2, 3]");
	Variant copy = vcall(a, "duplicate");
	vcall(a, "clear");
	EXPECT_EQ(T(alias), "[]");
	EXPECT_EQ(T(copy), "[1, 2, 3]");

	const CallCase cases[] = {
		{ array_of({ 1, 1.0 }), "find", { 1.0 }, 1 }, // the int 1 is not the float 1.0
		{ array_of({ 2.0 }), "has", { 2 }, false },
		{ array_of({ 7, 8 }), "find", { 7, -1 }, -1 },
		{ array_of({ 7, 8, 7 }), "rfind", { 7 }, 2 },
		{ array_of({ 7, 8, 7 }), "count", { 7 }, 2 },
		{ array_of({ 3, 1, 2 }), "max", {}, 3 },
		{ array_of({ 1, 3, 5 }), "bsearch", { 3 }, 1 },
		{ array_of({ 1, 3, 5 }), "bsearch", { 3, false }, 2 },
		{ array_of({ 0, 1, 2, 3, 4 }), "slice", { 1, 3 }, array_of({ 1, 2, 3 }) },
		{ Array(), "hash", {}, 177573 },
		{ Dictionary(), "hash", {}, 177591 },
		{ Array(), "pop_back", {}, Variant() },
	};
	check_cases(cases);

	Variant x = array_of({ 1, 2, 3, 4, 5 });
	vcall(x, "invert");
	EXPECT_EQ(T(x), "[5, 4, 3, 2, 1]");
	vcall(x, "sort");
	EXPECT_EQ(T(x), "[1, 2, 3, 4, 5]");
	vcall(x, "insert", { 5, 6 }); // at the size: appends
	vcall(x, "push_front", { 0 });
	vcall(x, "erase", { 3 });
	EXPECT_EQ(T(x), "[0, 1, 2, 4, 5, 6]");
	EXPECT_EQ(vcall(x, "pop_front"), Variant(0));

	Variant r = Array();
	vcall(r, "resize", { 3 });
	EXPECT_EQ(T(r), "[Null, Null, Null]");
}

TEST(VariantCallContainers, ArrayRefusalsReport) {
	ErrorCapture capture;
	Variant a = array_of({ 1 });
	vcall(a, "insert", { 2, 9 });
	vcall(a, "remove", { 1 });
	EXPECT_EQ(T(a), "[1]");
	EXPECT_EQ(capture.count(), 2u);

	capture.clear();
	Variant empty = Array();
	EXPECT_EQ(vcall(empty, "front").get_type(), Variant::NIL);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Condition \"_p->array.size() == 0\" is true. Returned: Variant()");
	EXPECT_EQ(capture.errors[0].function, "front");
	// Sorting by a value that is no object: reported, unchanged.
	capture.clear();
	vcall(a, "sort_custom", { 5, "less" });
	EXPECT_EQ(capture.last(), "Parameter \"p_obj\" is null.");
}

TEST(VariantCallContainers, Dictionaries) {
	Dictionary d;
	d["a"] = 1;
	d["b"] = 2;
	d["c"] = 3;
	Variant v = d;
	EXPECT_EQ(vcall(v, "get", { "x" }).get_type(), Variant::NIL);
	EXPECT_EQ(vcall(v, "get", { "x", 7 }), Variant(7));
	EXPECT_EQ(vcall(v, "get", { "b" }), Variant(2));
	EXPECT_EQ(vcall(v, "erase", { "x" }), Variant(false));
	EXPECT_EQ(vcall(v, "erase", { "b" }), Variant(true));
	EXPECT_EQ(T(vcall(v, "keys")), "[a, c]");
	EXPECT_EQ(T(vcall(v, "values")), "[1, 3]");
	EXPECT_EQ(vcall(v, "has_all", { array_of({ "a", "c" }) }), Variant(true));
	EXPECT_EQ(vcall(v, "has_all", { array_of({ "a", "b" }) }), Variant(false));
	EXPECT_EQ(vcall_on(Dictionary(), "has_all", { Array() }), Variant(true));

	Variant deep = vcall(v, "duplicate", { true });
	vcall(v, "clear");
	EXPECT_EQ(d.size(), 0); // the same dictionary
	EXPECT_EQ(vcall(deep, "size"), Variant(2));
}

TEST(VariantCallContainers, PoolArraysEditInPlaceWithCopyOnWrite) {
	Variant p = pool_of<int>({ 1, 2, 3 });
	Variant before = p;
	vcall(p, "invert");
	EXPECT_EQ(T(p), "[3, 2, 1]");
	EXPECT_EQ(T(before), "[1, 2, 3]");

	EXPECT_EQ(vcall(p, "insert", { 3, 9 }), Variant(0)); // at the size: appends
	EXPECT_EQ(T(p), "[3, 2, 1, 9]");
	ErrorCapture capture;
	EXPECT_EQ(vcall(p, "insert", { 5, 9 }), Variant((int)ERR_INVALID_PARAMETER));
	vcall(p, "remove", { -1 });
	vcall(p, "set", { 4, 0 });
	EXPECT_EQ(T(p), "[3, 2, 1, 9]");
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.errors[0].function, "insert");
	EXPECT_EQ(capture.errors[1].function, "remove");
	capture.clear();

	// Element arguments convert to the element type.
	Variant v_bytes = PoolByteArray();
	vcall(v_bytes, "push_back", { 300 });
	vcall(v_bytes, "append", { "7" });
	EXPECT_EQ(bytes(v_bytes), "[44, 7]");
	Variant ints = PoolIntArray();
	vcall(ints, "append_array", { array_of({ 1, "12" }) });
	EXPECT_EQ(T(ints), "[1, 12]");
	vcall(ints, "append_array", { ints }); // its own content, doubled
	EXPECT_EQ(T(ints), "[1, 12, 1, 12]");
	Variant v2 = PoolVector2Array();
	vcall(v2, "push_back", { Vector3(1, 2, 3) });
	vcall(v2, "resize", { 2 });
	EXPECT_EQ(((PoolVector2Array)v2)[0], Vector2(1, 2));
	EXPECT_EQ(vcall(v2, "size"), Variant(2));
	EXPECT_EQ(vcall_on(PoolColorArray(), "empty"), Variant(true));
	EXPECT_EQ(capture.count(), 0u);
}

// An accessor held on a pool array's storage refuses every grow. push_back
// and append then report the refused resize and the store at the index the
// grow would have made, and the array keeps its elements.
namespace {

template <class E>
void expect_refused_appends(PoolVector<E> p_array, const Variant &p_element) {
	Variant held = p_array;
	const std::string before = T(Variant(held.operator Array()));
	const std::string count = std::to_string(p_array.size());
	typename PoolVector<E>::Read lock = p_array.read();
	for (const char *method : { "push_back", "append" }) {
		ErrorCapture capture;
		vcall(held, method, { p_element });
		ASSERT_EQ(capture.count(), 2u) << before << " " << method;
		EXPECT_EQ(capture.errors[0].function, "resize");
		EXPECT_EQ(capture.errors[0].error, "Condition \"alloc->lock > 0\" is true. Returned: ERR_LOCKED");
		EXPECT_EQ(capture.errors[1].function, "set");
		EXPECT_EQ(capture.errors[1].error, "Index p_index = " + count + " is out of bounds (size() = " + count + ").");
		EXPECT_EQ(T(Variant(held.operator Array())), before) << method;
	}
}

} // namespace

TEST(VariantCallContainers, PoolAppendsRefusedByAnAccessorReportTheStore) {
	expect_refused_appends(pool_of<int>({ 1, 2, 3 }), 4);
	expect_refused_appends(pool_of<uint8_t>({ 9 }), 300);
	expect_refused_appends(pool_of<String>({ "a", "b" }), "c");
}

TEST(VariantCallContainers, ByteAndStringArrayRows) {
	Variant b = pool_of<uint8_t>({ 10, 20, 30, 40 });
	EXPECT_EQ(bytes(vcall(b, "subarray", { 1, -1 })), "[20, 30, 40]");
	EXPECT_EQ(bytes(vcall(b, "subarray", { 2, 1 })), "[]");
	{
		ErrorCapture capture;
		EXPECT_EQ(bytes(vcall(b, "subarray", { 4, 4 })), "[]");
		EXPECT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.errors[0].function, "subarray");
	}

	EXPECT_EQ(T(vcall_on(pool_of<uint8_t>({ 0, 171, 255 }), "hex_encode")), "00abff");
	EXPECT_EQ(T(vcall_on(pool_of<uint8_t>({ 72, 105, 0, 33 }), "get_string_from_ascii")), "Hi");
	EXPECT_EQ(T(vcall_on(PoolByteArray(), "get_string_from_ascii")), "");
	// Bytes from 0x80 up are code units 128 to 255, not negative ones.
	String high = vcall_on(pool_of<uint8_t>({ 0xE9, 0xFF }), "get_string_from_ascii");
	ASSERT_EQ(high.length(), 2);
	EXPECT_EQ(high[0], 0xE9);
	EXPECT_EQ(high[1], 0xFF);
	String utf8 = vcall_on(pool_of<uint8_t>({ 0xC3, 0xA9 }), "get_string_from_utf8");
	EXPECT_EQ(utf8, String::chr(0xE9));

	EXPECT_EQ(T(vcall_on(pool_of<String>({ "a", "b", "c" }), "join", { ", " })), "a, b, c");
	EXPECT_EQ(T(vcall_on(pool_of<String>({ "a" }), "join", { ", " })), "a");
	EXPECT_EQ(T(vcall_on(PoolStringArray(), "join", { ", " })), "");
	EXPECT_EQ(T(vcall_on(pool_of<String>({ "", "bc", "", "d" }), "join", { "--" })), "--bc----d");
	EXPECT_EQ(T(vcall_on(pool_of<String>({ "ab", "", "c" }), "join", { "" })), "abc");
	EXPECT_EQ(T(vcall_on(pool_of<String>({ "", "" }), "join", { "" })), "");
	// Pieces and delimiters of every length from short to past the copy's
	// short forms, against plain concatenation.
	const String units = "abcdefghijklmnopqrstuvwxyz";
	for (int delimiter_len : { 0, 1, 3, 4, 7, 8, 9 }) {
		const String delimiter = String("0123456789").substr(0, delimiter_len);
		PoolStringArray pieces;
		String expected;
		for (int len = 0; len <= 12; len++) {
			const String piece = units.substr(len, len);
			pieces.push_back(piece);
			expected += (len > 0 ? delimiter : String()) + piece;
		}
		EXPECT_EQ(String(vcall_on(pieces, "join", { delimiter })), expected) << delimiter_len;
	}

	// 65537 delimiters of 65536 units come to 2^32 + 65536 units, 65536 once
	// cut to an int: refused, not written past a text of that size.
	PoolStringArray empties;
	empties.resize(65538);
	String wide;
	wide.resize(65536 + 1);
	for (int i = 0; i < 65536; i++) {
		wide.ptrw()[i] = '-';
	}
	wide.ptrw()[65536] = 0;
	ErrorCapture capture;
	EXPECT_EQ(T(vcall_on(empties, "join", { wide })), "");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.errors[0].message, "The joined text would be too long.");
}

namespace {

// A stand-in service that stores the bytes unchanged, behind a 1-byte mode
// tag, to follow the data through both rows.
int fake_bound(int p_size, int p_mode) {
	return p_mode == 0 ? p_size + 1 : -1;
}
int fake_compress(uint8_t *p_dst, const uint8_t *p_src, int p_size, int p_mode) {
	if (p_mode != 0) {
		return -1;
	}
	p_dst[0] = (uint8_t)p_mode;
	memcpy(p_dst + 1, p_src, p_size);
	return p_size + 1;
}
int fake_decompress(uint8_t *p_dst, int p_max, const uint8_t *p_src, int p_size, int) {
	int n = p_size - 1 < p_max ? p_size - 1 : p_max;
	memcpy(p_dst, p_src + 1, n);
	return n;
}

} // namespace

TEST(VariantCallContainers, CompressionGoesThroughTheInstalledService) {
	Variant data = pool_of<uint8_t>({ 1, 2, 3 });
	ErrorCapture capture;
	const VariantCompressionHooks installed = get_variant_compression_hooks(); // the io layer's, restored at the end
	set_variant_compression_hooks(VariantCompressionHooks());

	// Nothing installed: an empty result and a plain report.
	EXPECT_EQ(bytes(vcall(data, "compress")), "[]");
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(bytes(vcall_on(PoolByteArray(), "compress")), "[]"); // empty input: no service needed
	EXPECT_EQ(capture.count(), 1u);

	VariantCompressionHooks hooks;
	hooks.get_max_compressed_buffer_size = fake_bound;
	hooks.compress = fake_compress;
	hooks.decompress = fake_decompress;
	set_variant_compression_hooks(hooks);

	capture.clear();
	Variant packed = vcall(data, "compress");
	EXPECT_EQ(bytes(packed), "[0, 1, 2, 3]");
	EXPECT_EQ(bytes(vcall(packed, "decompress", { 3 })), "[1, 2, 3]");
	EXPECT_EQ(bytes(vcall(packed, "decompress", { 2 })), "[1, 2]"); // never beyond the size given
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(bytes(vcall(data, "compress", { 7 })), "[]"); // a mode the service refuses
	EXPECT_EQ(capture.last(), "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER"); // its room of -1 bytes

	// A size of 0 or less is refused after the empty result is stored.
	capture.clear();
	Variant slot = "kept";
	Variant zero = 0;
	const Variant *args[] = { &zero };
	Variant::CallError ce;
	packed.call_ptr("decompress", args, 1, &slot, ce);
	EXPECT_EQ(bytes(slot), "[]");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last(), "Method failed.");
	EXPECT_EQ(capture.errors[0].function, "_call_PoolByteArray_decompress");

	// Any size is room enough: the result is what the codec gave.
	capture.clear();
	EXPECT_EQ(bytes(vcall(packed, "decompress", { INT32_MAX })), "[1, 2, 3]");
	EXPECT_EQ(capture.count(), 0u);

	set_variant_compression_hooks(installed);
}

} // namespace QV_TEST_UNIT
