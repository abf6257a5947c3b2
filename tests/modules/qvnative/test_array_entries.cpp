// The array entries: pooled-array constructors, index errors that never
// touch memory, searches, sorting and binary search, slices and extremes.

#include "modules/qvnative/c_api/api_tables.h"
#include "modules/qvnative/c_api/c_images.h"
#include "tests/modules/qvnative/native_fixture.h"

namespace QV_TEST_UNIT {

// Orders integers downwards, for the custom sort.
class ArrayEntriesOrder : public Object {
	QVCLASS(ArrayEntriesOrder, Object);

protected:
	// The custom sort finds its comparison by name, so the method has to be bound.
	static void _bind_methods() { ClassDB::bind_method("greater", &ArrayEntriesOrder::greater); }

public:
	bool greater(int p_a, int p_b) { return p_a > p_b; }
};

// Calls the C entries on an array held in its C form and checks the result through engine(), which
// views the same memory as an engine Array.
class ArrayEntriesTest : public NativeFixture {
protected:
	const quoven_core_api_struct &api = qvnative_api_struct;
	// Plain storage with no constructor of its own: SetUp builds the array in it and TearDown
	// destroys it, before the module is unregistered.
	quoven_array array;

	void SetUp() override {
		NativeFixture::SetUp();
		api.quoven_array_new(&array);
	}
	void TearDown() override {
		api.quoven_array_destroy(&array);
		NativeFixture::TearDown();
	}
	// Only borrows the value. A temporary passed in lives until the end of the full expression, so
	// the pointer may be used within that call but not kept.
	static const quoven_variant *v(const Variant &p_value) { return reinterpret_cast<const quoven_variant *>(&p_value); }
	// Takes over a variant returned by value from C: copies it out, then runs the destructor that
	// the C struct lacks, so what it holds is released.
	static Variant take(quoven_variant p_image) {
		Variant *value = reinterpret_cast<Variant *>(&p_image);
		Variant out = *value;
		value->~Variant();
		return out;
	}
	Array &engine() { return *reinterpret_cast<Array *>(&array); }
	void fill(std::initializer_list<Variant> p_values) {
		for (const Variant &value : p_values) {
			api.quoven_array_push_back(&array, v(value));
		}
	}
};

TEST_F(ArrayEntriesTest, PooledArraysBecomeVariantsOfTheirType) {
	PoolIntArray ints;
	ints.push_back(-7);
	Ref<QVNative> values = native_for(describe("res://libvalues.so"));
	ASSERT_TRUE(values->initialize());
	auto element = symbol<quoven_variant(const quoven_pool_int_array *, quoven_int)>(values, "values_array_element");
	EXPECT_EQ(take(element(reinterpret_cast<const quoven_pool_int_array *>(&ints), 0)), Variant(-7));
	ErrorCapture errors;
	// The pool has one element, so index 5 is refused: the library gets a null variant back and
	// the report carries the FATAL prefix.
	EXPECT_EQ(take(element(reinterpret_cast<const quoven_pool_int_array *>(&ints), 5)), Variant());
	EXPECT_EQ(errors.last(), "FATAL: Index p_index = 5 is out of bounds (size() = 1).");
	EXPECT_TRUE(values->terminate());

	PoolByteArray bytes;
	bytes.push_back(200);
	PoolRealArray reals;
	reals.push_back(0.5f);
	quoven_array from;
	api.quoven_array_new_pool_byte_array(&from, reinterpret_cast<const quoven_pool_byte_array *>(&bytes));
	// 200 must not come back as -56, which a signed byte would give.
	EXPECT_EQ(reinterpret_cast<Array *>(&from)->operator[](0), Variant(200));
	// The next constructor builds into the same storage, so the first array has to be destroyed
	// before it.
	api.quoven_array_destroy(&from);
	api.quoven_array_new_pool_real_array(&from, reinterpret_cast<const quoven_pool_real_array *>(&reals));
	EXPECT_EQ(reinterpret_cast<Array *>(&from)->operator[](0).get_type(), Variant::REAL);
	api.quoven_array_destroy(&from);
}

TEST_F(ArrayEntriesTest, BadIndexesAreReportedAndWriteNothing) {
	fill({ 1 });
	ErrorCapture errors;
	// With one element, these are just below the range, just past it and far outside.
	for (int bad : { -1, 1, 1000 }) {
		errors.clear();
		api.quoven_array_set(&array, bad, v(Variant(9)));
		EXPECT_EQ(errors.count(), 1u) << bad;
		// Even a bad index yields a pointer that can be read, here to a null variant.
		EXPECT_EQ(*reinterpret_cast<const Variant *>(api.quoven_array_operator_index_const(&array, bad)), Variant()) << bad;
		EXPECT_EQ(*reinterpret_cast<Variant *>(api.quoven_array_operator_index(&array, bad)), Variant()) << bad;
	}
	EXPECT_EQ(engine().size(), 1);
	EXPECT_EQ(engine()[0], Variant(1));
	api.quoven_array_set(&array, 0, v(Variant(2)));
	EXPECT_EQ(engine()[0], Variant(2));
}

TEST_F(ArrayEntriesTest, SearchesUseStrictEquality) {
	fill({ 1, 1.0, "a", 1 });
	// Integer 1 sits at 0 and 3 and float 1.0 at 1, so a loose comparison would change several
	// results. The backward search from -2 starts at 4 - 2 = 2 and walks down to 0, while a
	// negative start makes the forward search find nothing.
	struct Case {
		const char *name;
		int got;
		int expected;
	} cases[] = {
		{ "find int", api.quoven_array_find(&array, v(Variant(1)), 0), 0 },
		{ "find float", api.quoven_array_find(&array, v(Variant(1.0)), 0), 1 },
		{ "find from past it", api.quoven_array_find(&array, v(Variant(1)), 1), 3 },
		{ "find from negative", api.quoven_array_find(&array, v(Variant(1)), -1), -1 },
		{ "find last", api.quoven_array_find_last(&array, v(Variant(1))), 3 },
		{ "rfind from end-2", api.quoven_array_rfind(&array, v(Variant(1)), -2), 0 },
		{ "count", api.quoven_array_count(&array, v(Variant(1))), 2 },
		{ "missing", api.quoven_array_find(&array, v(Variant("b")), 0), -1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.got, c.expected) << c.name;
	}
	// Only the first match goes, leaving 1.0, "a", 1, which is why the next pop gives the float.
	api.quoven_array_erase(&array, v(Variant(1)));
	EXPECT_EQ(engine().size(), 3);
	EXPECT_EQ(take(api.quoven_array_pop_front(&array)), Variant(1.0));
	api.quoven_array_clear(&array);
	EXPECT_EQ(take(api.quoven_array_pop_back(&array)), Variant());
	// The array is empty at this point, so this pins the hash of an empty array.
	EXPECT_EQ(api.quoven_array_hash(&array), 177573);
}

TEST_F(ArrayEntriesTest, SortingBinarySearchExtremesAndSlices) {
	fill({ 5, 1, 4, 1 });
	api.quoven_array_sort(&array);
	const int sorted[] = { 1, 1, 4, 5 };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(engine()[i], Variant(sorted[i])) << i;
	}
	// Among equal values, true gives the position before the first and false the one after the
	// last: 0 and 2 in 1, 1, 4, 5.
	EXPECT_EQ(api.quoven_array_bsearch(&array, v(Variant(1)), true), 0);
	EXPECT_EQ(api.quoven_array_bsearch(&array, v(Variant(1)), false), 2);

	ArrayEntriesOrder *order = memnew(ArrayEntriesOrder);
	String greater = "greater";
	// The comparison answers whether its first argument goes first, so "greater" yields 5, 4, 1,
	// 1.
	api.quoven_array_sort_custom(&array, order, reinterpret_cast<const quoven_string *>(&greater));
	EXPECT_EQ(engine()[0], Variant(5));
	EXPECT_EQ(engine()[3], Variant(1));
	memdelete(order);

	const quoven_core_api_struct_1_1 &api_1_1 = qvnative_api_1_1;
	EXPECT_EQ(take(api_1_1.quoven_array_max(&array)), Variant(5));
	EXPECT_EQ(take(api_1_1.quoven_array_min(&array)), Variant(1));
	api.quoven_array_push_back(&array, v(Variant("text")));
	EXPECT_EQ(take(api_1_1.quoven_array_max(&array)), Variant()); // not comparable

	// Step 2 from 0 up to 3 lands on indexes 0 and 2.
	quoven_array part = qvnative_api_1_2.quoven_array_slice(&array, 0, 3, 2, false);
	EXPECT_EQ(reinterpret_cast<Array *>(&part)->size(), 2); // both ends included
	api.quoven_array_destroy(&part);
	ErrorCapture errors;
	// A zero step is reported and gives an empty array, which still has to be destroyed.
	part = qvnative_api_1_2.quoven_array_slice(&array, 0, 3, 0, false);
	EXPECT_EQ(reinterpret_cast<Array *>(&part)->size(), 0);
	EXPECT_EQ(errors.count(), 1u);
	api.quoven_array_destroy(&part);
}

TEST_F(ArrayEntriesTest, CopiesShareAndDuplicatesDoNot) {
	fill({ 1 });
	quoven_array shared;
	// The copy refers to the same elements, so the push through it below shows in the original's
	// size.
	api.quoven_array_new_copy(&shared, &array);
	api.quoven_array_push_back(&shared, v(Variant(2)));
	EXPECT_EQ(api.quoven_array_size(&array), 2);
	quoven_array copy = qvnative_api_1_1.quoven_array_duplicate(&array, false);
	// The duplicate has its own elements: it grows to three while the original stays at two.
	api.quoven_array_push_back(&copy, v(Variant(3)));
	EXPECT_EQ(api.quoven_array_size(&array), 2);
	api.quoven_array_destroy(&copy);
	api.quoven_array_destroy(&shared);

	ErrorCapture errors;
	api.quoven_array_resize(&array, -1);
	EXPECT_EQ(api.quoven_array_size(&array), 2);
	api.quoven_array_insert(&array, 5, v(Variant(0)));
	EXPECT_EQ(api.quoven_array_size(&array), 2);
	EXPECT_EQ(errors.count(), 2u);
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

// Slices count negative bounds from the end and include their end; a
// backward search clamps a start past the end to the last element.
TEST_F(ArrayEntriesTest, SliceBoundsAndBackwardSearchStarts) {
	// Each value equals its index, so the expected lists below can be read as the indexes visited.
	// Bounds past either end are clamped: 0 to 9 by 2 visits 0, 2, 4, and -1 to -9 by -2 starts at
	// 4 and runs down to 0.
	fill({ 0, 1, 2, 3, 4 });
	struct Case {
		int begin, end, step;
		std::vector<int> expected;
	} cases[] = {
		{ 1, 3, 1, { 1, 2, 3 } },
		{ 3, 1, -1, { 3, 2, 1 } },
		{ -2, -1, 1, { 3, 4 } },
		{ 5, 9, 1, {} },
		{ 0, 9, 2, { 0, 2, 4 } },
		{ -1, -9, -2, { 4, 2, 0 } },
	};
	for (const Case &c : cases) {
		quoven_array part = qvnative_api_1_2.quoven_array_slice(&array, c.begin, c.end, c.step, false);
		Array &got = *reinterpret_cast<Array *>(&part);
		// Stops the test on a wrong size, so the loop below cannot index past the expected values.
		ASSERT_EQ(got.size(), (int)c.expected.size()) << c.begin << " " << c.end << " " << c.step;
		for (int i = 0; i < got.size(); i++) {
			EXPECT_EQ(got[i], Variant(c.expected[i])) << c.begin << " " << c.end << " " << c.step;
		}
		api.quoven_array_destroy(&part);
	}
	EXPECT_EQ(api.quoven_array_rfind(&array, v(Variant(4)), 100), 4);
	// -100 + 5 is still negative, and such a start also falls back to the last element.
	EXPECT_EQ(api.quoven_array_rfind(&array, v(Variant(4)), -100), 4);
	// Starting at 3 and walking down never reaches the 4 at index 4.
	EXPECT_EQ(api.quoven_array_rfind(&array, v(Variant(4)), 3), -1);

	ErrorCapture errors;
	// Inserting at 5 would append, so the limit in the message is one more than the size.
	api.quoven_array_insert(&array, 7, v(Variant(0)));
	EXPECT_EQ(errors.last(), "Index p_pos = 7 is out of bounds (size() + 1 = 6).");
	api.quoven_array_remove(&array, 5);
	EXPECT_EQ(errors.last(), "Index p_index = 5 is out of bounds (size() = 5).");
	String less = "less";
	// Without an object to compare through, the search reports it and answers 0.
	EXPECT_EQ(api.quoven_array_bsearch_custom(&array, v(Variant(2)), nullptr, reinterpret_cast<const quoven_string *>(&less), true), 0);
	EXPECT_EQ(errors.last(), "Parameter \"p_obj\" is null.");
	api.quoven_array_resize(&array, -1);
	EXPECT_EQ(errors.last(), "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(errors.errors.back().function, "resize");
	EXPECT_EQ(api.quoven_array_size(&array), 5);
	api.quoven_array_clear(&array);
	EXPECT_EQ(take(api.quoven_array_front(&array)), Variant());
	EXPECT_EQ(errors.last(), "Condition \"_p->array.size() == 0\" is true. Returned: Variant()");
}

} // namespace QV_TEST_UNIT
