// Reference and Ref: counts through copies, conversions between classes,
// deletion by the last holder, the pre-delete veto, and sharing across
// threads.

#include "core/object/reference.h"

#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

struct Probe : public Reference {
	static int deleted;
	static bool veto;
	Ref<Probe> child; // a held object may own the one it is replaced by
	~Probe() override { deleted++; }

protected:
	void _notificationv(int p_notification, bool p_reversed) override {
		if (p_notification == NOTIFICATION_PREDELETE && veto) {
			_set_predelete_ok(false);
		}
	}
};
int Probe::deleted = 0;
bool Probe::veto = false;

struct SubProbe : public Probe {};
struct Other : public Reference {};

} // namespace

TEST(Ref, CountsFollowHolders) {
	Probe::deleted = 0;
	Ref<Probe> a;
	a.instance();
	EXPECT_EQ(a->reference_get_count(), 1);
	{
		Ref<Probe> b = a;
		EXPECT_EQ(a->reference_get_count(), 2);
		b = a; // same object: no change
		b.ref(b);
		EXPECT_EQ(a->reference_get_count(), 2);
	}
	EXPECT_EQ(a->reference_get_count(), 1);
	Probe *first = a.ptr();
	a.instance(); // releases the old one
	EXPECT_EQ(Probe::deleted, 1);
	EXPECT_NE(a.ptr(), first);
	EXPECT_EQ(a->reference_get_count(), 1);
	a = Ref<Probe>(); // the last count: deleted
	EXPECT_EQ(Probe::deleted, 2);
	EXPECT_TRUE(a.is_null());
}

TEST(Ref, RawPointersAndTheNullGuard) {
	ErrorCapture capture;
	Probe::deleted = 0;
	Ref<Probe> a(memnew(Probe));
	EXPECT_EQ(a->reference_get_count(), 1);
	Ref<Probe> b(a.ptr()); // a second raw take just adds a count
	EXPECT_EQ(a->reference_get_count(), 2);
	Ref<Probe> c;
	c.ref_pointer(nullptr);
	EXPECT_EQ(capture.last(), "Condition \"!p_ref\" is true.");
	EXPECT_TRUE(c.is_null());
	Ref<Probe> d(nullptr);
	EXPECT_EQ(capture.count(), 1u);
	b.unref();
	a.unref();
	EXPECT_EQ(Probe::deleted, 1);
}

TEST(Ref, ConversionsBetweenClasses) {
	Ref<SubProbe> sub;
	sub.instance();
	Ref<Reference> base = sub; // up
	EXPECT_EQ(sub->reference_get_count(), 2);
	Ref<Probe> probe = base; // down, succeeds
	EXPECT_TRUE(probe.is_valid());
	EXPECT_EQ(sub->reference_get_count(), 3);
	Ref<Other> other = base; // unrelated: empty, count unchanged
	EXPECT_TRUE(other.is_null());
	EXPECT_EQ(sub->reference_get_count(), 3);
	probe = base; // already held
	EXPECT_EQ(sub->reference_get_count(), 3);

	Ref<Other> o;
	o.instance();
	probe = Ref<Reference>(o); // a failed cast empties the Ref
	EXPECT_TRUE(probe.is_null());
	EXPECT_EQ(sub->reference_get_count(), 2);
	probe = Ref<Reference>();
	EXPECT_TRUE(probe.is_null());
}

TEST(Ref, ReplacingWithAnObjectOwnedByTheOldOne) {
	Probe::deleted = 0;
	Ref<Probe> a;
	a.instance();
	a->child.instance();
	Probe *child = a->child.ptr();
	a = a->child; // the old object (and its Ref to the child) dies in the middle
	EXPECT_EQ(Probe::deleted, 1);
	EXPECT_EQ(a.ptr(), child);
	EXPECT_EQ(a->reference_get_count(), 1);
}

TEST(Ref, VetoedDeletionKeepsTheObject) {
	Probe::deleted = 0;
	Probe::veto = true;
	Ref<Probe> a;
	a.instance();
	Probe *p = a.ptr();
	a.unref();
	EXPECT_EQ(Probe::deleted, 0);
	Probe::veto = false;
	memdelete(p);
	EXPECT_EQ(Probe::deleted, 1);
}

TEST(Ref, CountsAreAtomicAcrossThreads) {
	Probe::deleted = 0;
	Ref<Probe> shared;
	shared.instance();
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([shared]() {
			for (int i = 0; i < 2000; i++) {
				Ref<Probe> copy = shared;
				Ref<Reference> base = copy;
			}
		});
	}
	for (std::thread &th : threads) {
		th.join();
	}
	EXPECT_EQ(shared->reference_get_count(), 1);
	shared.unref();
	EXPECT_EQ(Probe::deleted, 1);
}

} // namespace QV_TEST_UNIT
