// Variant storage and copying, hashing, key equality and the zero test.
// Expected hashes were computed independently with python3 from the hash
// rules (djb2 steps and the 64-bit mixer over the double's bit pattern).

#include "core/variant/variant.h"
#include "tests/core/variant/variant_test_util.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Checks how a Variant stores, shares, hashes and compares its values, mostly by watching effects
// from outside. Storage tests read the raw bytes of a value and the allocator's running count, so
// they show whether a value sits inline, owns a box or shares a record. Object tests follow the
// reference count together with the static counter defined here, which the CountedRef destructor
// raises and which a test sets back to 0 before relying on it. The hash and zero tests run tables
// of values against fixed answers, while key equality is checked pair by pair.
int CountedRef::deleted = 0;

namespace QV_TEST_UNIT {

// Fixes the memory layout: the type tag in the first 4 bytes and the payload from byte 8. The
// tests that read a box pointer at offset 8 depend on the same layout.
TEST(VariantValue, LayoutAndTypeNames) {
	EXPECT_EQ(sizeof(Variant), 24u);
	Variant v(int64_t(0x1122334455667788));
	uint32_t tag;
	int64_t payload;
	memcpy(&tag, &v, 4);
	memcpy(&payload, (const char *)&v + 8, 8);
	EXPECT_EQ(tag, (uint32_t)Variant::INT);
	EXPECT_EQ(payload, int64_t(0x1122334455667788));

	EXPECT_EQ(S(Variant::get_type_name(Variant::NIL)), "Nil");
	EXPECT_EQ(S(Variant::get_type_name(Variant::REAL)), "float");
	EXPECT_EQ(S(Variant::get_type_name(Variant::POOL_BYTE_ARRAY)), "PoolByteArray");
	EXPECT_EQ(S(Variant::get_type_name(Variant::POOL_COLOR_ARRAY)), "PoolColorArray");
	// Both ends outside the enum are tried, since a check against VARIANT_MAX alone would let -1
	// through to a lookup before the first name.
	EXPECT_EQ(S(Variant::get_type_name(Variant::VARIANT_MAX)), "");
	EXPECT_EQ(S(Variant::get_type_name((Variant::Type)-1)), "");
}

TEST(VariantValue, InlineValuesDoNotAllocate) {
	uint64_t base = Memory::get_alloc_count();
	{
		Variant a(true), b(7), c(2.5), d(Vector2(1, 2)), e(Rect2(1, 2, 3, 4)), f(Vector3(1, 2, 3));
		// h and j use braces because h(Quat()) would declare a function taking a function, not a
		// variable.
		Variant g(Plane(1, 2, 3, 4)), h{ Quat() }, i(Color(1, 0, 0)), j{ RID() };
		EXPECT_EQ(h.get_type(), Variant::QUAT);
		EXPECT_EQ(j.get_type(), Variant::_RID);
		Variant k = d;
		k = i;
		EXPECT_EQ(Memory::get_alloc_count(), base);
	}
	// Checked again after the destructors have run: the count falls when memory is freed, so a
	// stray free would show here.
	EXPECT_EQ(Memory::get_alloc_count(), base);
}

TEST(VariantValue, BoxesAreOwnedAndReused) {
	uint64_t base = Memory::get_alloc_count();
	Variant t(Transform(Basis(), Vector3(1, 2, 3)));
	EXPECT_EQ(Memory::get_alloc_count(), base + 1);
	// A boxed type keeps a pointer in the payload, so these 8 bytes identify the box.
	const void *box = *(void *const *)((const char *)&t + 8);

	// Same boxed type: assigned in place, the box stays.
	t = Variant(Transform(Basis(), Vector3(4, 5, 6)));
	// The temporary on the right had a box of its own, freed at the end of that statement. An
	// unchanged address therefore shows that the contents were copied over, not that the pointer
	// was taken.
	EXPECT_EQ(*(void *const *)((const char *)&t + 8), box);
	EXPECT_EQ(((Transform)t).origin, Vector3(4, 5, 6));
	EXPECT_EQ(Memory::get_alloc_count(), base + 1);

	// An int target gets a new box; clearing frees it.
	Variant n(1);
	n = t;
	EXPECT_EQ(Memory::get_alloc_count(), base + 2);
	n.clear();
	EXPECT_EQ(n.get_type(), Variant::NIL);
	EXPECT_EQ(Memory::get_alloc_count(), base + 1);

	// Copies of a Basis do not share: changing the copy leaves the original.
	Variant b1(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9));
	Variant b2 = b1;
	// This assigns into b2's existing box, as with the Transform above; had the copy shared b1's
	// box, b1 would become the identity too.
	b2 = Variant(Basis());
	EXPECT_EQ((Basis)b1, Basis(1, 2, 3, 4, 5, 6, 7, 8, 9));
	EXPECT_EQ((Basis)b2, Basis());
}

TEST(VariantValue, SharedValuesShare) {
	Array arr;
	arr.push_back(1);
	Variant a = arr;
	Variant b = a;
	// An Array taken out of a Variant is another handle to the same elements, so the write through
	// b is seen through a.
	Array through_b = b;
	through_b[0] = 5;
	EXPECT_EQ((int)((Array)a)[0], 5);

	// Self-assignment of the last holder keeps the array alive and unchanged.
	Variant only;
	{
		Array tmp;
		tmp.push_back("x");
		only = tmp;
	}
	// tmp is gone, so this value is the sole holder. Releasing the old content before taking the
	// new would destroy the array in the middle of the assignment.
	only = only;
	EXPECT_EQ(((Array)only).size(), 1);
	EXPECT_EQ(T(only), "[x]");
}

TEST(VariantValue, ObjectSlotReferenceCounting) {
	// The counter is static and other tests raise it too, so the checks below hold only from a
	// fresh 0.
	CountedRef::deleted = 0;
	CountedRef *obj = memnew(CountedRef);
	Ref<CountedRef> holder(obj);
	EXPECT_EQ(obj->reference_get_count(), 1);

	// A raw pointer leaves the count alone.
	Variant raw((Object *)obj);
	EXPECT_EQ(obj->reference_get_count(), 1);
	EXPECT_FALSE(raw.is_ref());

	// A reference adds one; clearing removes it.
	Variant counted(holder);
	EXPECT_TRUE(counted.is_ref());
	EXPECT_EQ(obj->reference_get_count(), 2);
	Variant copy = counted;
	EXPECT_EQ(obj->reference_get_count(), 3);
	copy = copy; // self-assignment releases nothing
	EXPECT_EQ(obj->reference_get_count(), 3);
	copy.clear();
	EXPECT_EQ(obj->reference_get_count(), 2);

	// The last holder's release deletes the object; the slot is left Nil and null.
	holder.unref();
	// The count went 1, 2, 3, then back to 2 when copy was cleared; dropping holder leaves 1, held
	// by counted alone, so nothing may be deleted yet.
	EXPECT_EQ(CountedRef::deleted, 0);
	counted.clear();
	EXPECT_EQ(CountedRef::deleted, 1);
	EXPECT_EQ(counted.get_type(), Variant::NIL);
	EXPECT_EQ((Object *)counted, nullptr);

	// An empty reference is an Object value holding null.
	Variant empty(RefPtr{});
	EXPECT_EQ(empty.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)empty, nullptr);
	EXPECT_EQ(T(empty), "[Object:null]");
}

TEST(VariantValue, AssigningBetweenReferencesReleasesTheOld) {
	CountedRef::deleted = 0;
	Variant a(Ref<CountedRef>(memnew(CountedRef)));
	Variant b(Ref<CountedRef>(memnew(CountedRef)));
	a = b; // a's object had only a
	EXPECT_EQ(CountedRef::deleted, 1);
	EXPECT_EQ((Object *)a, (Object *)b);
	b.clear();
	// a still holds the object that b let go. Only the change to an int below releases it, which
	// makes the second deletion.
	EXPECT_EQ(CountedRef::deleted, 1);
	a = Variant(3);
	EXPECT_EQ(CountedRef::deleted, 2);
}

TEST(VariantValue, HashesOfEveryKind) {
	const double nan = std::nan("");
	struct Case {
		Variant v;
		uint32_t hash;
	};
	Array arr_1x;
	arr_1x.push_back(1);
	arr_1x.push_back("x");
	Dictionary dict_12;
	dict_12[1] = 2;
	PoolIntArray pia;
	pia.push_back(1);
	pia.push_back(2);
	PoolRealArray pra;
	pra.push_back(0.5);
	PoolStringArray psa;
	psa.push_back("a");
	psa.push_back("b");
	PoolVector2Array pv2;
	pv2.push_back(Vector2(1, 2));
	pv2.push_back(Vector2(3, 4));
	PoolVector3Array pv3;
	pv3.push_back(Vector3(1, 2, 3));
	PoolColorArray pcol;
	pcol.push_back(Color(1, 0, 0, 1));

	// Strings take h = h * 33 + character from 5381: "abc" gives 177670, 5863208, 193485963. An
	// array starts at 5381 * 33 = 177573 and folds in each element's hash the same way, so [1,
	// "x"] gives 5859910, then 5859910 * 33 + 177693 = 193554723. The string array's running value
	// starts at 5831 instead: 370093, then 12390740. The type is not mixed in, so Rect2, Plane and
	// Quat of 1, 2, 3, 4 share one hash.
	const Case cases[] = {
		{ Variant(), 0 },
		{ Variant(true), 1 },
		{ Variant(int64_t(4294967296LL + 7)), 7 },
		{ Variant(0.0), 720197712u },
		{ Variant(-0.0), 720197712u },
		{ Variant(nan), 891729828u },
		{ Variant(-nan), 891729828u },
		{ Variant(String()), 5381 },
		{ Variant("abc"), 193485963u },
		{ Variant(Vector2(1, 2)), 239150682u },
		{ Variant(Transform2D()), 276519677u },
		{ Variant(::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6))), 1183223312u },
		{ Variant(Array()), 177573 },
		{ Variant(arr_1x), 193554723u },
		{ Variant(Dictionary()), 177591 },
		{ Variant(dict_12), 193396634u },
		{ Variant(PoolByteArray()), 177573 },
		{ Variant(pia), 1744189352u },
		{ Variant(PoolRealArray()), 720197712u },
		{ Variant(pra), 2086473668u },
		{ Variant(psa), 12390740u },
		{ Variant((Object *)nullptr), 177573 },
		{ Variant(RID()), 177573 },
		{ Variant(Rect2(1, 2, 3, 4)), 2726970714u },
		{ Variant(Vector3(1, 2, 3)), 2929672911u },
		{ Variant(Plane(1, 2, 3, 4)), 2726970714u },
		{ Variant(Quat(1, 2, 3, 4)), 2726970714u },
		{ Variant(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9)), 2830253977u },
		{ Variant(Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12))), 3477729848u },
		{ Variant(Color(0.5, 0.25, 1, 1)), 3818709944u },
		{ Variant(pv2), 3260635164u },
		{ Variant(pv3), 2945844561u },
		{ Variant(pcol), 1602683527u },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.v.hash(), c.hash) << S(Variant::get_type_name(c.v.get_type())) << " " << T(c.v);
	}
}

TEST(VariantValue, HashCompareRules) {
	const double nan = std::nan("");
	EXPECT_TRUE(Variant(0.0).hash_compare(Variant(-0.0)));
	// NaN differs from itself under ordinary comparison, so a NaN key could never be found again
	// without this rule.
	EXPECT_TRUE(Variant(nan).hash_compare(Variant(nan)));
	EXPECT_FALSE(Variant(1).hash_compare(Variant(1.0)));
	EXPECT_FALSE(Variant(int64_t(4294967296LL)).hash_compare(Variant(0)));
	// An int hashes to its low 32 bits, which are 0 for 2^32 as well. Equal hashes therefore never
	// prove equal keys, and the comparison above has to look at all 64 bits.
	EXPECT_EQ(Variant(int64_t(4294967296LL)).hash(), Variant(0).hash());

	// Arrays by content, recursively; dictionaries by identity.
	Array a1, a2, inner1, inner2;
	inner1.push_back(2);
	inner2.push_back(2);
	a1.push_back(1);
	a1.push_back(inner1);
	a2.push_back(1);
	a2.push_back(inner2);
	EXPECT_TRUE(Variant(a1).hash_compare(a2));
	EXPECT_EQ(Variant(a1).hash(), Variant(a2).hash());
	Dictionary d1, d2;
	d1[1] = 2;
	d2[1] = 2;
	EXPECT_EQ(Variant(d1).hash(), Variant(d2).hash());
	// Equal contents give equal hashes, yet the two stay separate keys because they are different
	// records. The next line passes since both Variants are made from the same d1.
	EXPECT_FALSE(Variant(d1).hash_compare(d2));
	EXPECT_TRUE(Variant(d1).hash_compare(Variant(d1)));

	// Every vector component counts, NaN components match.
	PoolVector2Array p12, p13, pn1, pn2;
	p12.push_back(Vector2(1, 2));
	p13.push_back(Vector2(1, 3));
	pn1.push_back(Vector2(nan, 2));
	pn2.push_back(Vector2(nan, 2));
	EXPECT_FALSE(Variant(p12).hash_compare(p13));
	EXPECT_TRUE(Variant(pn1).hash_compare(pn2));
	PoolRealArray r1, r2;
	r1.push_back(nan);
	r2.push_back(nan);
	EXPECT_TRUE(Variant(r1).hash_compare(r2));

	// [0.0] and [-0.0] are equal keys but hash their bytes differently.
	PoolRealArray z, nz;
	z.push_back(0.0f);
	nz.push_back(-0.0f);
	EXPECT_TRUE(Variant(z).hash_compare(nz));
	EXPECT_NE(Variant(z).hash(), Variant(nz).hash());
}

TEST(VariantValue, SelfContainingContainersHashAndCompare) {
	Array a;
	a.push_back(1);
	// The pushed value shares a's own record, so walking the elements leads back to a without end
	// unless the walk is stopped.
	a.push_back(a);
	Array b;
	b.push_back(1);
	b.push_back(b);
	uint32_t h = Variant(a).hash(); // terminates
	EXPECT_EQ(h, Variant(a).hash());
	EXPECT_TRUE(Variant(a).hash_compare(Variant(a)));
	// a and b are separate records with the same shape at every level, so identity cannot settle
	// this; the comparison has to descend and still come to an end.
	EXPECT_TRUE(Variant(a).hash_compare(Variant(b)));
	EXPECT_TRUE(Variant(a) == Variant(b));

	Dictionary d;
	d["self"] = d;
	EXPECT_EQ(Variant(d).hash(), Variant(d).hash());

	// The cycles keep their records alive: break them.
	a.clear();
	b.clear();
	d.clear();
}

TEST(VariantValue, ZeroTest) {
	const double nan = std::nan("");
	struct Case {
		Variant v;
		bool zero;
	};
	Array one_zero;
	one_zero.push_back(0);
	// Zero here means the type's default value, not all components 0: an opaque black Color, the
	// identity Quat and the identity matrices count as zero, while their all-0 forms do not.
	// Containers are judged by being empty, so [0] is not zero. NaN is not zero either, and so
	// converts to true.
	const Case cases[] = {
		{ Variant(), true },
		{ Variant(false), true },
		{ Variant(0), true },
		{ Variant(-0.0), true },
		{ Variant(nan), false },
		{ Variant(""), true },
		{ Variant(Vector2(0, 0)), true },
		{ Variant(Vector2(0, 1)), false },
		{ Variant(Color(0, 0, 0, 1)), true },
		{ Variant(Color(0, 0, 0, 0)), false },
		{ Variant(Quat(0, 0, 0, 1)), true },
		{ Variant(Quat(0, 0, 0, 0)), false },
		{ Variant(Transform2D()), true },
		{ Variant(Transform2D(0, 0, 0, 0, 0, 0)), false },
		{ Variant(Basis()), true },
		{ Variant(Transform()), true },
		{ Variant(::AABB()), true },
		{ Variant(Plane()), true },
		{ Variant(NodePath()), true },
		{ Variant(NodePath("a")), false },
		{ Variant(RID()), true },
		{ Variant((Object *)nullptr), true },
		{ Variant(Array()), true },
		{ Variant(one_zero), false },
		{ Variant(Dictionary()), true },
		{ Variant(PoolIntArray()), true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.v.is_zero(), c.zero) << S(Variant::get_type_name(c.v.get_type())) << " " << T(c.v);
		// booleanize and the bool cast must both be the exact opposite of is_zero, so a change to
		// one of the three has to be carried to the others.
		EXPECT_EQ(c.v.booleanize(), !c.zero);
		EXPECT_EQ((bool)c.v, !c.zero);
	}
}

} // namespace QV_TEST_UNIT
