// Binding slots, per-object binding data and global type tags through the
// C entries of the 1.1 NativeScript table: slot reuse, lazy allocation with
// the class's tag, reference-count vetoes and every way bindings are freed.

#include "core/object/reference.h"
#include "modules/qvnative/nativescript/nativescript_api.h"
#include "modules/qvnative/nativescript/nativescript_language.h"
#include "tests/modules/qvnative/native_fixture.h"

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

// One slot's callbacks; its `data` points at the slot record.
struct BindingSlot {
	// Set by add_slot; the callbacks use it unchecked, so a slot has to pass through add_slot
	// before any of them can run.
	std::vector<std::string> *log = nullptr;
	const char *name = "";
	bool answer = true; // what the decremented callback answers
	// Makes slot_alloc answer null while still counting and logging the call.
	bool alloc_null = false;
	int allocations = 0;
};

// The binding handed out is the slot record itself. Tests can thus compare it with &slots[i], and
// the two reference-count callbacks, which get the binding and not the data, still find the log.
void *slot_alloc(void *p_data, const void *p_tag, quoven_object *p_object) {
	BindingSlot *slot = static_cast<BindingSlot *>(p_data);
	slot->allocations++;
	slot->log->push_back(std::string("alloc ") + slot->name + " " + (p_tag ? static_cast<const char *>(p_tag) : "untagged"));
	return slot->alloc_null ? nullptr : slot;
}
void slot_free(void *p_data, void *p_binding) {
	BindingSlot *slot = static_cast<BindingSlot *>(p_data);
	// A binding that slot_alloc did not make for this slot adds "(foreign)" and so fails the exact
	// log comparisons.
	slot->log->push_back(std::string("free ") + slot->name + (p_binding == slot ? "" : " (foreign)"));
}
void slot_incremented(void *p_binding, quoven_object *p_object) {
	BindingSlot *slot = static_cast<BindingSlot *>(p_binding);
	slot->log->push_back(std::string("inc ") + slot->name);
}
quoven_bool slot_decremented(void *p_binding, quoven_object *p_object) {
	BindingSlot *slot = static_cast<BindingSlot *>(p_binding);
	slot->log->push_back(std::string("dec ") + slot->name);
	return slot->answer;
}
void slot_free_data(void *p_data) {
	BindingSlot *slot = static_cast<BindingSlot *>(p_data);
	slot->log->push_back(std::string("free data ") + slot->name);
}

class NativeBindingTest : public NativeFixture {
protected:
	std::vector<std::string> log;
	BindingSlot slots[3];

	// p_which picks the record; the returned index is the registry's choice and can differ, as
	// when record 1 lands at index 0 in the last test.
	int add_slot(int p_which, const char *p_name) {
		slots[p_which].log = &log;
		slots[p_which].name = p_name;
		// The initialisers are positional. The data pointer leads into the fixture, so the record
		// must outlive the registration.
		quoven_instance_binding_functions f = { slot_alloc, slot_free, slot_incremented, slot_decremented, &slots[p_which], slot_free_data };
		return quoven_nativescript_register_instance_binding_data_functions(f);
	}
	// Swapping empties the log, so each expectation covers just the events since the previous
	// take().
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(log);
		return out;
	}
};

TEST_F(NativeBindingTest, SlotsAreReusedLowestFirstAndBadIndexesReport) {
	EXPECT_EQ(add_slot(0, "a"), 0);
	EXPECT_EQ(add_slot(1, "b"), 1);
	quoven_nativescript_unregister_instance_binding_data_functions(0);
	EXPECT_EQ(take(), (std::vector<std::string>{ "free data a" }));
	Object object;
	ErrorCapture errors;
	EXPECT_EQ(quoven_nativescript_get_instance_binding_data(0, &object), nullptr);
	// Index 0 is within bounds but vacant, which is reported differently from an index out of
	// range.
	EXPECT_EQ(errors.last(), "Condition \"!binding_functions[p_idx].first\" is true. Returned: __null");
	EXPECT_EQ(add_slot(0, "c"), 0);
	// Indexes 0 and 1 are taken again by now, so this registration extends the table to size 3.
	EXPECT_EQ(add_slot(2, "d"), 2);

	errors.clear();
	// The two values lie just outside the valid range 0 to 2. Each gives one error per call,
	// unregister first, so errors[0] belongs to -1 and errors[3] to the lookup of 3.
	for (int bad : { -1, 3 }) {
		quoven_nativescript_unregister_instance_binding_data_functions(bad);
		EXPECT_EQ(quoven_nativescript_get_instance_binding_data(bad, &object), nullptr);
	}
	ASSERT_EQ(errors.count(), 4u);
	EXPECT_EQ(errors.errors[0].function, "unregister_binding_functions");
	EXPECT_EQ(errors.errors[3].function, "get_instance_binding_data");
	EXPECT_EQ(errors.last(), "Index p_idx = 3 is out of bounds (binding_functions.size() = 3).");
	EXPECT_TRUE(take().empty());
}

TEST_F(NativeBindingTest, BindingsAreMadeOnDemandWithTheExactClassTag) {
	add_slot(0, "a");
	// The tag has to be set before the first lookup, because the allocator receives it when the
	// binding is made.
	quoven_nativescript_set_global_type_tag(0, "Object", "object tag");
	EXPECT_STREQ(static_cast<const char *>(quoven_nativescript_get_global_type_tag(0, "Object")), "object tag");
	EXPECT_EQ(quoven_nativescript_get_global_type_tag(0, "Reference"), nullptr);
	EXPECT_EQ(quoven_nativescript_get_global_type_tag(5, "Object"), nullptr);

	Object *object = memnew(Object);
	Ref<Reference> reference = memnew(Reference);
	EXPECT_EQ(quoven_nativescript_get_instance_binding_data(0, object), &slots[0]);
	// The second lookup returns the stored binding: the log below holds one "alloc a object tag",
	// not two.
	EXPECT_EQ(quoven_nativescript_get_instance_binding_data(0, object), &slots[0]);
	EXPECT_EQ(quoven_nativescript_get_instance_binding_data(0, reference.ptr()), &slots[0]);
	EXPECT_EQ(take(), (std::vector<std::string>{ "alloc a object tag", "alloc a untagged" }));

	// A vector made while one slot existed grows to reach a later slot.
	add_slot(1, "b");
	add_slot(2, "c");
	slots[2].alloc_null = true;
	EXPECT_EQ(quoven_nativescript_get_instance_binding_data(2, object), nullptr);
	EXPECT_EQ(quoven_nativescript_get_instance_binding_data(2, object), nullptr);
	EXPECT_EQ(slots[2].allocations, 2); // a null answer is asked again
	take();

	memdelete(object);
	// Slot b was never asked for this object and slot c answered null, so neither has anything to
	// free.
	EXPECT_EQ(take(), (std::vector<std::string>{ "free a" }));
	reference.unref();
	// No "inc a" precedes this, since the Ref took its count before the binding existed.
	EXPECT_EQ(take(), (std::vector<std::string>{ "dec a", "free a" }));
}

TEST_F(NativeBindingTest, AVetoStopsTheLaterSlotsAndKeepsTheObject) {
	add_slot(0, "a");
	add_slot(1, "b");
	slots[0].answer = false;
	Reference *reference = memnew(Reference);
	// The count is driven by hand from here: 1 after init_ref, 2 after reference(), then 1 and 0
	// after the two unreference() calls.
	reference->init_ref();
	quoven_nativescript_get_instance_binding_data(0, reference);
	quoven_nativescript_get_instance_binding_data(1, reference);
	take();
	reference->reference();
	EXPECT_EQ(take(), (std::vector<std::string>{ "inc a", "inc b" }));
	EXPECT_FALSE(reference->unreference());
	EXPECT_FALSE(reference->unreference()); // kept alive at 0
	// "dec b" is missing both times because slot a's refusal ends the round before slot b is
	// asked.
	EXPECT_EQ(take(), (std::vector<std::string>{ "dec a", "dec a" }));
	// The refused release leaves the object to the caller, so it is deleted explicitly; the veto
	// does not hold back the frees.
	memdelete(reference);
	EXPECT_EQ(take(), (std::vector<std::string>{ "free a", "free b" }));
}

TEST_F(NativeBindingTest, UnregisteringFreesEveryBindingOfTheSlotOnce) {
	add_slot(0, "a");
	Object *first = memnew(Object);
	Object *second = memnew(Object);
	quoven_nativescript_get_instance_binding_data(0, first);
	quoven_nativescript_get_instance_binding_data(0, second);
	take();
	quoven_nativescript_unregister_instance_binding_data_functions(0);
	// One free per bound object, then the slot's data last, since slot_free still reads the record
	// through it.
	EXPECT_EQ(take(), (std::vector<std::string>{ "free a", "free a", "free data a" }));
	// The index goes to a new slot: the old bindings are neither handed out nor freed again.
	add_slot(1, "b");
	EXPECT_EQ(quoven_nativescript_get_instance_binding_data(0, first), &slots[1]);
	memdelete(first);
	memdelete(second);
	// Only the first object asked the new slot for a binding, so deleting the second logs nothing.
	EXPECT_EQ(take(), (std::vector<std::string>{ "alloc b untagged", "free b" }));
}

} // namespace QV_TEST_UNIT
