// Copies, search and ordering of arrays and dictionaries.

#include "core/variant/variant.h"
#include "core/variant/variant_recursion.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/error_capture.h"
#include "tests/support/variant_values.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(ArraySearch, FindCountErase) {
	Array a = array_of({ 1, 2.0, "2", 1 });
	EXPECT_EQ(a.find(1), 0);
	// The second argument is where the search starts: from 1 it passes the match at index 0 and
	// finds the one at 3.
	EXPECT_EQ(a.find(1, 1), 3);
	EXPECT_EQ(a.find(2), -1); // the float 2.0 is another type
	// A negative start finds nothing in find, though rfind below accepts one.
	EXPECT_EQ(a.find(1, -1), -1);
	EXPECT_EQ(a.count(1), 2);
	EXPECT_TRUE(a.has("2"));
	EXPECT_EQ(a.rfind(1), 3);
	EXPECT_EQ(a.find_last(1), 3);
	Array b = array_of({ "x", "y", "x" });
	// With three elements, starts of 100 and -4 both fall outside, and the search runs from the
	// last element. A start of 1 leaves out index 2 and finds index 0.
	EXPECT_EQ(b.rfind("x", 100), 2);
	EXPECT_EQ(b.rfind("x", -4), 2);
	EXPECT_EQ(b.rfind("x", 1), 0);
	EXPECT_EQ(Array().rfind(1), -1);
	// Only the first match goes. The float 2.0 and the text "2" print alike, hence "[2, 2, 1]".
	a.erase(1);
	EXPECT_EQ(T(a), "[2, 2, 1]");
	a.erase(7);
	EXPECT_EQ(a.size(), 3);
}

TEST(ArraySearch, SortBsearchMinMax) {
	Array a = array_of({ 3, 1, 2.5 });
	EXPECT_EQ(T(a.sort()), "[1, 2.5, 3]");
	Array many;
	// Forty values over seven remainders, so the sort meets many equal elements.
	for (int i = 40; i > 0; i--) {
		many.push_back(i % 7);
	}
	many.sort();
	for (int i = 1; i < many.size(); i++) {
		EXPECT_LE((int)many[i - 1], (int)many[i]);
	}

	// Values that do not compare end the sort as some permutation.
	Array mixed;
	for (int i = 0; i < 50; i++) {
		mixed.push_back(i % 3 == 0 ? Variant("s") : Variant(i));
	}
	{
		ErrorCapture capture;
		mixed.sort();
	}
	EXPECT_EQ(mixed.size(), 50);
	// The multiples of 3 from 0 to 48 make 17 strings; a lost or doubled element would change this
	// count or the size.
	EXPECT_EQ(mixed.count("s"), 17);

	Array s = array_of({ 1, 2, 2, 3 });
	// With 2 at indexes 1 and 2, true gives the place before the equal run (1) and false the place
	// after it (3).
	EXPECT_EQ(s.bsearch(2, true), 1);
	EXPECT_EQ(s.bsearch(2, false), 3);
	EXPECT_EQ(Array().bsearch(2), 0);

	EXPECT_EQ(T(array_of({ 1, 2.5, 2 }).max()), "2.5");
	// An int and a string have no order between them, so the answer is Nil rather than either
	// element.
	EXPECT_EQ(array_of({ 1, "a" }).max().get_type(), Variant::NIL);
	EXPECT_EQ(T(array_of({ "b", "a" }).max()), "b");
	EXPECT_EQ(T(array_of({ "b", "a" }).min()), "a");
	EXPECT_EQ(Array().min().get_type(), Variant::NIL);
	EXPECT_EQ(T(array_of({ Color() }).min()), "0,0,0,1");
}

TEST(ArrayCopies, DuplicateAndSlice) {
	Array inner = array_of({ 1 });
	Array a = array_of({ inner });
	Array shallow = a.duplicate(false);
	Array deep = a.duplicate(true);
	a.push_back(2);
	EXPECT_EQ(shallow.size(), 1);
	// The shallow copy has its own outer list but the same inner record, so it shows the 5; the
	// deep copy does not.
	inner.push_back(5);
	EXPECT_EQ(T(shallow), "[[1, 5]]");
	EXPECT_EQ(T(deep), "[[1]]");

	Array e = array_of({ "a", "b", "c", "d", "e" });
	// The end index is included: 1 to 3 takes three elements.
	EXPECT_EQ(T(e.slice(1, 3, 1)), "[b, c, d]");
	// -1 means the last element, index 4; steps of -2 then visit 4, 2 and 0.
	EXPECT_EQ(T(e.slice(-1, 0, -2)), "[e, c, a]");
	EXPECT_EQ(T(e.slice(0, 10, 2)), "[a, c, e]");
	// A range that runs against the sign of its step is empty, with no wrap-around.
	EXPECT_EQ(T(e.slice(3, 1, 1)), "[]");
	EXPECT_EQ(T(e.slice(9, 10, 1)), "[]");
	ErrorCapture capture;
	EXPECT_EQ(T(e.slice(0, 1, 0)), "[]");
	EXPECT_EQ(capture.last(), "Condition \"p_step == 0\" is true. Returned: new_arr");
	EXPECT_EQ(capture.errors.back().file, "core/variant/array.cpp");
	// Steps at the int limits take one element, without overflow.
	EXPECT_EQ(T(e.slice(1, 4, INT32_MAX)), "[b]");
	EXPECT_EQ(T(e.slice(3, 0, INT32_MIN)), "[d]");
}

TEST(ArrayCopies, DeepDuplicateOfCycles) {
	// A container holding itself: the deep copy is a new outer container
	// whose cyclic element stays the shared original, with an error.
	Array a = array_of({ 1 });
	// The array now holds a handle to its own record.
	a.push_back(a);
	Dictionary d;
	d["self"] = d;
	ErrorCapture capture;
	Array ad = a.duplicate(true);
	EXPECT_FALSE(ad._shares(a));
	ASSERT_EQ(ad.size(), 2);
	Array inner = ad[1];
	ASSERT_EQ(inner.size(), 2);
	EXPECT_TRUE(((Array)inner[1])._shares(a));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].message, "Deep copy met a container inside itself; that inner one stays shared.");
	Dictionary dd = d.duplicate(true);
	EXPECT_EQ(dd.size(), 1);
	EXPECT_FALSE(dd._shares(d));
	// The capture was not cleared, so the dictionary copy added exactly one report.
	EXPECT_EQ(capture.errors.size(), 2u);
	// Emptying both breaks the cycles; otherwise each record would still hold a handle to itself
	// once the outside handles are gone.
	a.clear();
	d.clear();

	// Nesting past the depth bound holds no cycle: its report says so.
	for (bool dictionary : { false, true }) {
		// Built from the inside out: each turn wraps the previous value, ending ten levels past
		// the bound.
		Variant deep = 0;
		for (int i = 0; i < VariantRecursionGuard::MAX_DEPTH + 10; i++) {
			if (dictionary) {
				Dictionary outer;
				outer["in"] = deep;
				deep = outer;
			} else {
				Array outer;
				outer.push_back(deep);
				deep = outer;
			}
		}
		capture.clear();
		deep.duplicate(true);
		// One report for the whole copy, not one for each level beyond the bound.
		ASSERT_EQ(capture.errors.size(), 1u) << dictionary;
		EXPECT_EQ(capture.errors[0].message, "Deep copy went more than 1024 levels deep; the container there stays shared.") << dictionary;
	}
}

TEST(ArrayCopies, DictionaryAndValueDuplicates) {
	Array key = array_of({ 1 });
	Array value = array_of({ 2 });
	Dictionary d;
	d[key] = value;
	d["z"] = 0;
	Dictionary deep = d.duplicate(true);
	EXPECT_EQ(T(deep.keys()), "[[1], z]");
	// Even a deep copy shares its keys with the original; only the values are copied.
	EXPECT_TRUE(((Array)deep.keys()[0])._shares(key));
	EXPECT_FALSE(((Array)deep[key])._shares(value));
	Dictionary shallow = d.duplicate();
	EXPECT_TRUE(((Array)shallow[key])._shares(value));
	d["new"] = 1;
	EXPECT_FALSE(shallow.has("new"));

	Array outer = array_of({ value });
	Variant v = outer;
	Array vd = v.duplicate(false);
	// Through a Variant, a shallow duplicate still makes a new outer array, and only the elements
	// are shared.
	EXPECT_FALSE(vd._shares(outer));
	EXPECT_TRUE(((Array)vd[0])._shares(value));
	Array vdd = v.duplicate(true);
	EXPECT_FALSE(((Array)vdd[0])._shares(value));

	PoolIntArray p;
	p.push_back(1);
	Variant pv = p;
	Variant pd = pv.duplicate();
	EXPECT_EQ(T(pd), "[1]");
	Object *obj = memnew(Object);
	// An object is not copied: the duplicate is the same pointer, so the single memdelete below
	// frees it.
	EXPECT_EQ((Object *)Variant(obj).duplicate(), obj);
	memdelete(obj);
}

} // namespace QV_TEST_UNIT
