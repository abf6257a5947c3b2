// Ref to and from Variant: the counts each conversion leaves, and the values
// that give an empty Ref.

#include "core/object/ref_ptr.h"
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

// A value made from the object's bare pointer (no count of its own) gives
// the object while it lives, with the same counts as a counted value; the
// count the conversion takes meanwhile is reference()'s, so an object no
// holder has taken yet is not freed by it.
TEST(RefVariant, BareObjectValueGivesTheLiveObject) {
	Counted::deleted = 0;
	Ref<Counted> held(memnew(Counted));
	Counted *obj = held.ptr();
	const Variant bare = static_cast<Object *>(obj);
	{
		Ref<Counted> constructed(bare);
		EXPECT_EQ(constructed.ptr(), obj);
		EXPECT_EQ(obj->reference_get_count(), 2);
		Ref<Reference> assigned;
		assigned = bare;
		EXPECT_EQ(assigned.ptr(), obj);
		assigned = bare; // the same object again changes nothing
		EXPECT_EQ(obj->reference_get_count(), 3);
		const RefPtr untyped = bare;
		EXPECT_EQ(untyped.get(), obj);
		EXPECT_EQ(obj->reference_get_count(), 4);
		Ref<Unrelated> other(bare);
		EXPECT_TRUE(other.is_null());
		EXPECT_EQ(obj->reference_get_count(), 4);
	}
	EXPECT_EQ(obj->reference_get_count(), 1);

	// Never referenced: taken and given back, it keeps its construction
	// count, and its first holder is still the one that frees it.
	Counted *fresh = memnew(Counted);
	{
		Ref<Counted> r(Variant(static_cast<Object *>(fresh)));
		EXPECT_EQ(r.ptr(), fresh);
		EXPECT_EQ(fresh->reference_get_count(), 2);
	}
	EXPECT_EQ(Counted::deleted, 0);
	EXPECT_EQ(fresh->reference_get_count(), 1);
	EXPECT_FALSE(fresh->is_referenced());
	Ref<Counted>(fresh).unref();
	EXPECT_EQ(Counted::deleted, 1);

	// A bare value of an object freed since gives nothing.
	Variant stale;
	{
		Ref<Counted> gone(memnew(Counted));
		stale = Variant(static_cast<Object *>(gone.ptr()));
	}
	EXPECT_EQ(Counted::deleted, 2);
	EXPECT_TRUE(Ref<Counted>(stale).is_null());
	EXPECT_EQ(RefPtr(stale).get(), nullptr);
	Ref<Counted> replaced = held;
	replaced = stale;
	EXPECT_TRUE(replaced.is_null());
	EXPECT_EQ(obj->reference_get_count(), 1);
}

// An object whose last count is gone is not taken back from a bare value
// while its deletion runs: it would be freed under the new holder.
class Dying : public Reference {
public:
	static int deleted;
	static bool taken;
	~Dying() override { deleted++; }

protected:
	void _notificationv(int p_notification, bool p_reversed) override {
		Reference::_notificationv(p_notification, p_reversed);
		if (p_notification == NOTIFICATION_PREDELETE) {
			taken = Ref<Dying>(Variant(static_cast<Object *>(this))).is_valid();
		}
	}
};
int Dying::deleted = 0;
bool Dying::taken = false;

TEST(RefVariant, ObjectBeingDeletedIsNotTakenFromABareValue) {
	Dying::deleted = 0;
	Ref<Dying> last(memnew(Dying));
	last.unref();
	EXPECT_FALSE(Dying::taken);
	EXPECT_EQ(Dying::deleted, 1);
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
