// The pooled-array entries and their accessors: conversions from arrays,
// copy-on-write, index and lock refusals, accessors driven from C.

#include "core/base/memory.h"
#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/c_api/c_images.h"
#include "tests/modules/qvnative/native_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

// Calls the entries through the same function table a C library receives, so arrays live here as
// plain C images. Nothing constructs or destroys such an image by itself: each one made by a new
// entry needs its matching destroy.
class PoolArrayEntriesTest : public NativeFixture {
protected:
	// The base table. Entries added later, such as quoven_pool_color_array_empty, are reached
	// through qvnative_api_1_2.
	const quoven_core_api_struct &api = qvnative_api_struct;
	// Views an engine Array as its C image without copying, which works because the two have the
	// same layout. The result is valid only as long as the Array it came from.
	static const quoven_array *a(const Array &p_array) { return reinterpret_cast<const quoven_array *>(&p_array); }
};

TEST_F(PoolArrayEntriesTest, AccessorsFromC) {
	Ref<QVNative> values = native_for(describe("res://libvalues.so"));
	ASSERT_TRUE(values->initialize());
	// Taken after the library is loaded, so that loading is not counted. An equal count afterwards
	// means the C code released every accessor and array it made.
	const uint64_t before = Memory::get_alloc_count();
	EXPECT_EQ(symbol<int()>(values, "values_check_pool_access")(), 0);
	EXPECT_EQ(Memory::get_alloc_count(), before);

	PoolVector3Array points;
	points.push_back(Vector3(1, 2, 3));
	points.push_back(Vector3(4, 5, 6));
	// Two elements are needed to measure the distance between neighbours as the C code sees it:
	// three floats of 4 bytes, 12 in all, with no padding.
	EXPECT_EQ(symbol<int(const quoven_pool_vector3_array *)>(values, "values_vector3_stride")(reinterpret_cast<const quoven_pool_vector3_array *>(&points)), 12);
	EXPECT_TRUE(values->terminate());
}

TEST_F(PoolArrayEntriesTest, ArraysConvertElementByElement) {
	// One value for each kind of conversion: a bool, a fraction, a numeric string, nil and a
	// negative number.
	Array mixed;
	mixed.push_back(true);
	mixed.push_back(2.7);
	mixed.push_back("300");
	mixed.push_back(Variant());
	mixed.push_back(-1);
	quoven_pool_byte_array bytes;
	api.quoven_pool_byte_array_new_with_array(&bytes, a(mixed));
	quoven_pool_int_array ints;
	api.quoven_pool_int_array_new_with_array(&ints, a(mixed));
	// The fraction 2.7 is cut to 2 and nil becomes 0. Bytes keep the low eight bits: 300 - 256 =
	// 44, and -1 wraps to 255. The int array holds 300 and -1 unchanged.
	const int expected_bytes[] = { 1, 2, 44, 0, 255 };
	const int expected_ints[] = { 1, 2, 300, 0, -1 };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(api.quoven_pool_byte_array_get(&bytes, i), expected_bytes[i]) << i;
		EXPECT_EQ(api.quoven_pool_int_array_get(&ints, i), expected_ints[i]) << i;
	}
	api.quoven_pool_byte_array_destroy(&bytes);
	api.quoven_pool_int_array_destroy(&ints);

	Array one;
	// A Vector2 is accepted where a Vector3 is wanted, and its missing z becomes 0.
	one.push_back(Vector2(1, 2));
	quoven_pool_vector3_array v3;
	api.quoven_pool_vector3_array_new_with_array(&v3, a(one));
	quoven_vector3 got = api.quoven_pool_vector3_array_get(&v3, 0);
	EXPECT_EQ(*reinterpret_cast<Vector3 *>(&got), Vector3(1, 2, 0));
	api.quoven_pool_vector3_array_destroy(&v3);

	// Growing fills with the type's default; a string kept from get outlives the array.
	quoven_pool_color_array colors;
	api.quoven_pool_color_array_new(&colors);
	EXPECT_TRUE(qvnative_api_1_2.quoven_pool_color_array_empty(&colors));
	api.quoven_pool_color_array_resize(&colors, 1);
	quoven_color c = api.quoven_pool_color_array_get(&colors, 0);
	// The default colour is opaque black, so the new element was constructed and not just filled
	// with zero bytes.
	EXPECT_EQ(*reinterpret_cast<Color *>(&c), Color(0, 0, 0, 1));
	api.quoven_pool_color_array_destroy(&colors);

	quoven_pool_string_array strings;
	api.quoven_pool_string_array_new(&strings);
	String text = "kept";
	api.quoven_pool_string_array_push_back(&strings, reinterpret_cast<const quoven_string *>(&text));
	// The string returned by get belongs to the caller and holds its own reference to the text,
	// which is why it can be read after the array is destroyed.
	quoven_string kept = api.quoven_pool_string_array_get(&strings, 0);
	api.quoven_pool_string_array_destroy(&strings);
	EXPECT_EQ(*reinterpret_cast<String *>(&kept), "kept");
	// quoven_string is a plain C struct without a destructor, so the String inside it has to be
	// released by hand.
	reinterpret_cast<String *>(&kept)->~String();
}

TEST_F(PoolArrayEntriesTest, CopiesInsertRemoveAndRefusals) {
	quoven_pool_int_array ints, copy;
	api.quoven_pool_int_array_new(&ints);
	for (int i = 1; i <= 3; i++) {
		api.quoven_pool_int_array_push_back(&ints, i);
	}
	// The copy shares its storage with ints until the write on the next line gives it storage of
	// its own; ints keeps its 1.
	api.quoven_pool_int_array_new_copy(&copy, &ints);
	api.quoven_pool_int_array_set(&copy, 0, 9);
	EXPECT_EQ(api.quoven_pool_int_array_get(&ints, 0), 1);

	ErrorCapture errors;
	// With three elements the valid positions are 0 to 3, where 3 appends, as the successful
	// insert further down shows.
	EXPECT_EQ(api.quoven_pool_int_array_insert(&ints, 4, 0), QUOVEN_ERR_INVALID_PARAMETER);
	EXPECT_EQ(api.quoven_pool_int_array_insert(&ints, -1, 0), QUOVEN_ERR_INVALID_PARAMETER);
	// This entry returns nothing, so the refusal shows only in the unchanged size.
	api.quoven_pool_int_array_remove(&ints, 3);
	EXPECT_EQ(api.quoven_pool_int_array_size(&ints), 3);
	// An index out of range is reported with a FATAL prefix, but the entry still returns, with the
	// default 0.
	EXPECT_EQ(api.quoven_pool_int_array_get(&ints, 7), 0);
	EXPECT_EQ(errors.last(), "FATAL: Index p_index = 7 is out of bounds (size() = 3).");
	EXPECT_EQ(api.quoven_pool_int_array_resize(&ints, -1), QUOVEN_ERR_INVALID_PARAMETER);
	EXPECT_EQ(api.quoven_pool_int_array_insert(&ints, 3, 4), QUOVEN_OK);

	// The array is 1, 2, 3, 4 here and 4, 3, 2, 1 after the inversion.
	api.quoven_pool_int_array_invert(&ints);
	EXPECT_EQ(api.quoven_pool_int_array_get(&ints, 0), 4);
	// Source and target are the same array, so the append must take the length before it grows: 4
	// elements become 8, not an endless run. Removing the first one then leaves 3 in front.
	api.quoven_pool_int_array_append_array(&ints, &ints);
	EXPECT_EQ(api.quoven_pool_int_array_size(&ints), 8);
	api.quoven_pool_int_array_remove(&ints, 0);
	EXPECT_EQ(api.quoven_pool_int_array_get(&ints, 0), 3);

	// A read accessor on one copy locks the other until it goes.
	quoven_pool_int_array_read_access *r = api.quoven_pool_int_array_read(&copy);
	quoven_pool_int_array other;
	api.quoven_pool_int_array_new_copy(&other, &copy);
	// other and copy share one storage, so the reader on copy locks both. The size asked for is
	// the size it already has, which shows that the lock refuses even a resize that changes
	// nothing.
	EXPECT_EQ(api.quoven_pool_int_array_resize(&other, 3), QUOVEN_ERR_LOCKED);
	// A remove unshares first: the reader keeps the old storage.
	errors.clear();
	api.quoven_pool_int_array_remove(&other, 0);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(api.quoven_pool_int_array_size(&other), 2);
	EXPECT_EQ(api.quoven_pool_int_array_size(&copy), 3);
	// A reader of the remover's own storage refuses its resize.
	quoven_pool_int_array_read_access *own = api.quoven_pool_int_array_read(&other);
	api.quoven_pool_int_array_remove(&other, 0);
	EXPECT_TRUE(errors.has_from("resize", "Condition \"alloc->lock > 0\" is true. Returned: ERR_LOCKED"));
	EXPECT_EQ(api.quoven_pool_int_array_size(&other), 2);
	// Both readers go before the last resize; own is the one that was locking other.
	api.quoven_pool_int_array_read_access_destroy(own);
	api.quoven_pool_int_array_read_access_destroy(r);
	EXPECT_EQ(api.quoven_pool_int_array_resize(&other, 3), QUOVEN_OK);
	for (quoven_pool_int_array *p : { &ints, &copy, &other }) {
		api.quoven_pool_int_array_destroy(p);
	}
}

// A library's accessor keeps the array's storage alive, yet the array stays
// unshared: writes through the array and through the accessor meet.
TEST_F(PoolArrayEntriesTest, AccessorsSeeTheirArraysWrites) {
	quoven_pool_int_array ints;
	api.quoven_pool_int_array_new(&ints);
	for (int i = 1; i <= 3; i++) {
		api.quoven_pool_int_array_push_back(&ints, i);
	}
	quoven_pool_int_array_write_access *w = api.quoven_pool_int_array_write(&ints);
	quoven_pool_int_array_read_access *r = api.quoven_pool_int_array_read(&ints);
	// Must not unshare, although two accessors are holding the storage: if it did, the reader
	// below would still see 1.
	api.quoven_pool_int_array_set(&ints, 0, 9);
	api.quoven_pool_int_array_write_access_ptr(w)[1] = 7;
	EXPECT_EQ(api.quoven_pool_int_array_read_access_ptr(r)[0], 9);
	// A second writer may be opened while the first writer and the reader are still there; only
	// resizing is refused by the lock.
	quoven_pool_int_array_write_access *second = api.quoven_pool_int_array_write(&ints);
	api.quoven_pool_int_array_write_access_ptr(second)[2] = 5;
	api.quoven_pool_int_array_write_access_destroy(second);
	api.quoven_pool_int_array_write_access_destroy(w);
	api.quoven_pool_int_array_read_access_destroy(r);
	// The first value was written through the array, the second through the first writer and the
	// third through the second writer.
	const int expected[] = { 9, 7, 5 };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(api.quoven_pool_int_array_get(&ints, i), expected[i]) << i;
	}
	api.quoven_pool_int_array_destroy(&ints);
}

// Reals read strings as decimals, colours read integers as RGBA hex, and an
// empty append leaves a shared record shared (a reader on it still locks both).
TEST_F(PoolArrayEntriesTest, RealAndColorConversionsAndEmptyAppends) {
	Array texts;
	texts.push_back("1.5");
	texts.push_back(true);
	texts.push_back(3);
	quoven_pool_real_array reals;
	api.quoven_pool_real_array_new_with_array(&reals, a(texts));
	// These values have exact binary forms, so comparing floats for equality is sound here.
	const float expected[] = { 1.5f, 1.0f, 3.0f };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(api.quoven_pool_real_array_get(&reals, i), expected[i]) << i;
	}
	api.quoven_pool_real_array_destroy(&reals);

	Array hex;
	// The constant does not fit a signed 32-bit int, and the cast keeps it a positive 64-bit
	// integer. Read as RGBA it is red FF, green 00, blue 00 and alpha FF, hence Color(1, 0, 0, 1).
	hex.push_back((int64_t)0xFF0000FF);
	quoven_pool_color_array colors;
	api.quoven_pool_color_array_new_with_array(&colors, a(hex));
	quoven_color c = api.quoven_pool_color_array_get(&colors, 0);
	EXPECT_EQ(*reinterpret_cast<Color *>(&c), Color(1, 0, 0, 1));
	api.quoven_pool_color_array_destroy(&colors);

	quoven_pool_int_array ints, copy, none;
	api.quoven_pool_int_array_new(&ints);
	api.quoven_pool_int_array_push_back(&ints, 1);
	api.quoven_pool_int_array_new_copy(&copy, &ints);
	api.quoven_pool_int_array_new(&none);
	// Appending nothing must not give copy storage of its own. If it did, the reader on ints would
	// not lock copy, and the resize below would succeed.
	api.quoven_pool_int_array_append_array(&copy, &none);
	quoven_pool_int_array_read_access *r = api.quoven_pool_int_array_read(&ints);
	ErrorCapture errors;
	EXPECT_EQ(api.quoven_pool_int_array_resize(&copy, 1), QUOVEN_ERR_LOCKED);
	api.quoven_pool_int_array_read_access_destroy(r);
	for (quoven_pool_int_array *p : { &ints, &copy, &none }) {
		api.quoven_pool_int_array_destroy(p);
	}
}

// Index reports name the sizes the pooled array checks against; an accessor
// moved to another array's storage stops locking the first.
TEST_F(PoolArrayEntriesTest, IndexReportsAndAccessorsMovedBetweenArrays) {
	quoven_pool_int_array first, second;
	api.quoven_pool_int_array_new(&first);
	api.quoven_pool_int_array_new(&second);
	for (int i = 0; i < 3; i++) {
		api.quoven_pool_int_array_push_back(&first, i);
		api.quoven_pool_int_array_push_back(&second, i);
	}
	ErrorCapture errors;
	// Each row is refused, so first still has its three elements for the next one. The order of
	// the rows therefore does not matter, and the sizes in the reports stay 3.
	struct Case {
		const char *name;
		std::function<void()> call;
		const char *report;
	} cases[] = {
		{ "insert", [&] { api.quoven_pool_int_array_insert(&first, 4, 0); }, "Index p_pos = 4 is out of bounds (s + 1 = 4)." },
		{ "remove", [&] { api.quoven_pool_int_array_remove(&first, 3); }, "Index p_index = 3 is out of bounds (s = 3)." },
		{ "set", [&] { api.quoven_pool_int_array_set(&first, -1, 0); }, "Index p_index = -1 is out of bounds (size() = 3)." },
		{ "resize", [&] { api.quoven_pool_int_array_resize(&first, -1); }, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER" },
	};
	for (const Case &c : cases) {
		// Cleared for each row, so that last() cannot be a report left over from the row before.
		errors.clear();
		c.call();
		EXPECT_EQ(errors.last(), c.report) << c.name;
	}

	quoven_pool_int_array_read_access *on_first = api.quoven_pool_int_array_read(&first);
	quoven_pool_int_array_read_access *on_second = api.quoven_pool_int_array_read(&second);
	// The accessor gives up its lock on first and takes one on second, which is now locked twice.
	// Hence first can be resized at once and second cannot.
	api.quoven_pool_int_array_read_access_operator_assign(on_first, on_second);
	EXPECT_EQ(api.quoven_pool_int_array_resize(&first, 4), QUOVEN_OK);
	EXPECT_EQ(api.quoven_pool_int_array_resize(&second, 4), QUOVEN_ERR_LOCKED);
	EXPECT_EQ(errors.last(), "Condition \"alloc->lock > 0\" is true. Returned: ERR_LOCKED");
	// The moved accessor now counts against second, so both have to be destroyed before second can
	// be resized.
	api.quoven_pool_int_array_read_access_destroy(on_first);
	api.quoven_pool_int_array_read_access_destroy(on_second);
	EXPECT_EQ(api.quoven_pool_int_array_resize(&second, 4), QUOVEN_OK);
	api.quoven_pool_int_array_destroy(&first);
	api.quoven_pool_int_array_destroy(&second);
}

} // namespace QV_TEST_UNIT
