// Ref to and from Variant: the counts each conversion leaves, and the values
// that give an empty Ref.

#include "core/object/reference.h"
#include "core/variant/variant.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

class Counted : public Reference {
public:
	static int deleted;
	~Counted() override { deleted++; }
};
int Counted::deleted = 0;

class Unrelated : public Reference {};

TEST(RefVariant, RoundTripKeepsOneCountPerHolder) {
	Counted::deleted = 0;
	Ref<Counted> a(memnew(Counted));
	Counted *obj = a.ptr();
	Variant v = a;
	EXPECT_EQ(obj->reference_get_count(), 2);

	Ref<Counted> b(v); // construction
	EXPECT_EQ(b.ptr(), obj);
	EXPECT_EQ(obj->reference_get_count(), 3);

	Ref<Reference> base;
	base = v; // assignment, to a base class
	EXPECT_EQ(base.ptr(), obj);
	EXPECT_EQ(obj->reference_get_count(), 4);
	base = v; // the same object again changes nothing
	EXPECT_EQ(obj->reference_get_count(), 4);

	a.unref();
	b.unref();
	base.unref();
	EXPECT_EQ(obj->reference_get_count(), 1);
	EXPECT_EQ(Counted::deleted, 0); // the Variant keeps it alive
	v = Variant();
	EXPECT_EQ(Counted::deleted, 1);
}

TEST(RefVariant, WrongClassOrNoReferenceGivesEmpty) {
	Counted::deleted = 0;
	Ref<Counted> held(memnew(Counted));
	Counted *obj = held.ptr();
	const Variant v = held;

	// A cast that fails leaves the Ref empty and the count as it was.
	Ref<Unrelated> other(v);
	EXPECT_TRUE(other.is_null());
	EXPECT_EQ(obj->reference_get_count(), 2);

	Ref<Unrelated> assigned(memnew(Unrelated));
	assigned = v;
	EXPECT_TRUE(assigned.is_null());
	EXPECT_EQ(obj->reference_get_count(), 2);

	// Values that hold no reference: other types, and a plain object.
	Object *plain = memnew(Object);
	const Variant no_refs[] = { Variant(), Variant(5), Variant("text"), Variant(plain) };
	for (const Variant &n : no_refs) {
		Ref<Counted> r(n);
		EXPECT_TRUE(r.is_null());
		Ref<Counted> s = held;
		s = n;
		EXPECT_TRUE(s.is_null());
	}
	memdelete(plain);
	EXPECT_EQ(obj->reference_get_count(), 2);
	EXPECT_EQ(Counted::deleted, 0);
}

TEST(RefVariant, AssigningTheLastHolderAwayDeletes) {
	Counted::deleted = 0;
	Ref<Counted> r(memnew(Counted));
	r = Variant(7);
	EXPECT_TRUE(r.is_null());
	EXPECT_EQ(Counted::deleted, 1);
}

TEST(RefVariant, EmptyRefGivesAnObjectValueWithoutObject) {
	const Variant v = Ref<Counted>();
	EXPECT_EQ(v.get_type(), Variant::OBJECT);
	EXPECT_EQ(v.operator Object *(), nullptr);
	EXPECT_TRUE(Ref<Counted>(v).is_null());
}

} // namespace

} // namespace QV_TEST_UNIT
