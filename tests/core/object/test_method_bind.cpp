#include "tests/core/object/object_test_classes.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace QV_TEST_UNIT {

namespace {

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

class MethodBindTest : public ::testing::Test {
protected:
	void SetUp() override { register_test_classes(); }
};

Variant call_with(Object *p_obj, const char *p_method, std::vector<Variant> p_args, Variant::CallError &r_ce) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	return p_obj->call(p_method, ptrs.data(), (int)ptrs.size(), r_ce);
}

// Which enumerations a binder converts any number to, the rule a binder
// checks when it is built: a fixed underlying type. Broken, it would either
// let an unfixed enumeration through or refuse every enumeration, scoped
// ones too.
enum UnfixedMode { UNFIXED_A, UNFIXED_B };
enum FixedMode : int { FIXED_A };
enum class ScopedMode { SCOPED_A };
static_assert(!BinderEnumIsFixed<UnfixedMode>::value, "an unfixed enumeration is told apart");
static_assert(BinderEnumIsFixed<FixedMode>::value && BinderEnumIsFixed<ScopedMode>::value, "a fixed or scoped enumeration holds every number");
static_assert(!binder_converts_any_number<const UnfixedMode &>(), "qualifiers do not hide the enumeration");
static_assert(binder_converts_any_number<FixedMode>() && binder_converts_any_number<int>(), "fixed enumerations and plain numbers pass");

} // namespace

TEST_F(MethodBindTest, CallByNameFillsDefaultsAndConverts) {
	TBase *b = memnew(TBase);
	Variant::CallError ce;
	struct Case {
		std::vector<Variant> args;
		int64_t expected;
	} cases[] = {
		{ { 1, 2, 3 }, 123 },
		{ { 1, 2 }, 127 }, // argument 2 from the last default (7)
		{ { 1 }, 157 }, // arguments 1 and 2 from the defaults (5, 7)
		{ {}, 57 }, // argument 0 has no default: Nil converts to 0
		{ { 1, 2, 3, 4 }, 123 }, // the surplus argument is ignored
		{ { "4", 2.9, true }, 421 }, // converted to int
	};
	for (const Case &c : cases) {
		ce.error = Variant::CallError::CALL_NULL_INSTANCE;
		Variant r = call_with(b, "add3", c.args, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(r.get_type(), Variant::INT);
		EXPECT_EQ(int64_t(r), c.expected);
	}
	EXPECT_EQ(S(call_with(b, "join", { "x" }, ce)), "x:5:2.5");

	// Results and arguments of the other kinds.
	EXPECT_EQ(int64_t(call_with(b, "umax", {}, ce)), 4294967295LL);
	EXPECT_EQ(double(call_with(b, "half", { 3 }, ce)), 1.5);
	EXPECT_EQ(call_with(b, "half", { 3 }, ce).get_type(), Variant::REAL);
	EXPECT_EQ(call_with(b, "name_of", { "n" }, ce).get_type(), Variant::STRING);
	call_with(b, "set_mode", { 7 }, ce);
	EXPECT_EQ(b->mode, TBase::MODE_B);
	EXPECT_EQ(int64_t(call_with(b, "get_mode", {}, ce)), 7);
	EXPECT_EQ(call_with(b, "set_value", { 4 }, ce).get_type(), Variant::NIL);
	EXPECT_EQ(int64_t(call_with(b, "sum13", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }, ce)), 91);
	EXPECT_EQ(int64_t(call_with(b, "vararg", { 1, 2, 3 }, ce)), 3);

	// Object pointers: a foreign object becomes null for a TBase parameter;
	// a null result is an object-typed value, not Nil.
	Object *plain = memnew(Object);
	Variant r = call_with(b, "as_base", { Variant(plain) }, ce);
	EXPECT_EQ(r.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)r, nullptr);
	EXPECT_EQ((Object *)call_with(b, "as_base", { Variant(b) }, ce), b);
	EXPECT_EQ((Object *)call_with(b, "self", {}, ce), b);
	memdelete(plain);

	// A virtual method dispatches on the object's class.
	TDerived *d = memnew(TDerived);
	EXPECT_EQ(int64_t(call_with(d, "virt", { 1 }, ce)), 101);
	EXPECT_EQ(int64_t(call_with(b, "virt", { 1 }, ce)), 2);
	EXPECT_EQ(int64_t(call_with(d, "only_derived", {}, ce)), 5);

	// Unknown methods; the five-value form stops at the first Nil.
	call_with(b, "nope", {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_METHOD_NOT_FOUND);
	EXPECT_EQ(int64_t(b->call("add3", 1, Variant(), 9, Variant(), Variant())), 157);
	EXPECT_TRUE(b->has_method("free"));
	EXPECT_TRUE(d->has_method("add3"));
	EXPECT_FALSE(b->has_method("only_derived"));

	memdelete(d);
	memdelete(b);
}

// A value still naming an object freed since it was made reaches no
// parameter: the callee gets null (an empty reference) and the conversion
// reports nothing, the callee decides what null means; a live object of the
// same value kind still passes.
TEST_F(MethodBindTest, FreedObjectArgumentsPassAsNull) {
	TBase *b = memnew(TBase);
	Variant::CallError ce;
	ErrorCapture capture;
	for (const char *method : { "as_base", "as_object" }) {
		TBase *gone = memnew(TBase);
		Variant stale = gone;
		memdelete(gone);
		capture.clear();
		Variant r = call_with(b, method, { stale }, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ((Object *)r, nullptr) << method;
		EXPECT_EQ(capture.count(), 0u) << method;
		EXPECT_EQ((Object *)call_with(b, method, { Variant(b) }, ce), b) << method;
	}
	memdelete(b);

	Ref<TRef> holder;
	holder.instance();
	Variant stale;
	{
		Ref<TRef> gone;
		gone.instance();
		stale = Variant(static_cast<Object *>(gone.ptr()));
	}
	capture.clear();
	EXPECT_EQ(int64_t(call_with(holder.ptr(), "keep", { stale }, ce)), -1);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(capture.count(), 0u);
}

TEST_F(MethodBindTest, BinderRecords) {
	MethodBind *add3 = ClassDB::get_method("TLeaf", "add3");
	ASSERT_NE(add3, nullptr);
	EXPECT_EQ(add3->get_argument_count(), 3);
	EXPECT_EQ(add3->get_default_argument_count(), 2);
	EXPECT_EQ(int(add3->get_default_arguments()[0]), 7); // last argument first
	EXPECT_FALSE(add3->has_default_argument(0));
	EXPECT_EQ(int(add3->get_default_argument(1)), 5);
	EXPECT_TRUE(add3->has_return());
	EXPECT_FALSE(add3->is_const());
	EXPECT_FALSE(ClassDB::get_method("TBase", "set_value")->has_return());
	EXPECT_EQ(S(add3->get_instance_class()), "TBase");
	EXPECT_EQ(S(ClassDB::get_method("TBase", "only_derived") ? String("x") : String("")), "");
	EXPECT_EQ(S(ClassDB::get_method("TDerived", "only_derived")->get_instance_class()), "TDerived");
	EXPECT_TRUE(ClassDB::get_method("TBase", "vararg")->is_vararg());

	// Same signature, different owners: one binder class.
	MethodBind *get_value = ClassDB::get_method("TBase", "get_value");
	MethodBind *only_derived = ClassDB::get_method("TDerived", "only_derived");
	EXPECT_EQ(typeid(*get_value), typeid(*only_derived));
	EXPECT_NE(get_value->get_method_id(), only_derived->get_method_id());
}

TEST_F(MethodBindTest, PtrcallSlotLayouts) {
	TBase *b = memnew(TBase);
	MethodBind *add3 = ClassDB::get_method("TBase", "add3");
	int64_t a1 = 1, a2 = 2, a3 = 3, ret = 0;
	const void *args[3] = { &a1, &a2, &a3 };
	add3->ptrcall(b, args, &ret);
	EXPECT_EQ(ret, 123);

	// Enumerations: four bytes read, four bytes written.
	int64_t mode_arg = 7;
	const void *mode_args[1] = { &mode_arg };
	ClassDB::get_method("TBase", "set_mode")->ptrcall(b, mode_args, nullptr);
	EXPECT_EQ(b->mode, TBase::MODE_B);
	uint64_t slot = ~uint64_t(0);
	ClassDB::get_method("TBase", "get_mode")->ptrcall(b, nullptr, &slot);
	EXPECT_EQ(slot, 0xFFFFFFFF00000007ULL);

	// float travels as a double.
	double f = 1.5, fr = 0;
	const void *fargs[1] = { &f };
	ClassDB::get_method("TBase", "half")->ptrcall(b, fargs, &fr);
	EXPECT_EQ(fr, 0.75);

	// StringName travels as a String.
	String in = "abc", out;
	const void *sargs[1] = { &in };
	ClassDB::get_method("TBase", "name_of")->ptrcall(b, sargs, &out);
	EXPECT_EQ(S(out), "abc");

	// Vector<int> travels as a PoolVector<int>.
	PoolVector<int> pin, pout;
	pin.push_back(4);
	pin.push_back(5);
	const void *vargs[1] = { &pin };
	ClassDB::get_method("TBase", "ints")->ptrcall(b, vargs, &pout);
	ASSERT_EQ(pout.size(), 2);
	EXPECT_EQ(pout.read()[1], 5);

	// Object pointers are the slot pointers themselves.
	Object *self = nullptr;
	ClassDB::get_method("TBase", "self")->ptrcall(b, nullptr, &self);
	EXPECT_EQ(self, b);

	// The variadic form has no raw call.
	ErrorCapture capture;
	int64_t untouched = 42;
	ClassDB::get_method("TBase", "vararg")->ptrcall(b, nullptr, &untouched);
	EXPECT_EQ(capture.last(), "Method failed.");
	EXPECT_EQ(untouched, 42);
	memdelete(b);
}

// A Variant parameter is the method's own copy, taken as the call starts:
// the caller's value, overwritten or freed by code the method runs before it
// reads its argument (a getter, a signal handler), reaches the method as it
// was. Bound to the caller's value instead, the method would read the new
// value, or freed memory.
TEST_F(MethodBindTest, VariantArgumentsAreTheMethodsOwnCopy) {
	TSink *sink = memnew(TSink);
	MethodBind *mb = ClassDB::get_method("TSink", "act_then_echo");
	ASSERT_NE(mb, nullptr);
	Array list;
	list.push_back(1);
	list.push_back("two");
	struct Case {
		const char *what;
		Variant value;
		bool freed; // the caller's value is freed, not overwritten
	} cases[] = {
		{ "number overwritten", 5, false },
		{ "text overwritten", String("left"), false },
		{ "array freed", list, true },
		{ "text freed", String("kept"), true },
	};
	for (bool raw : { false, true }) {
		for (const Case &c : cases) {
			Variant *caller = memnew(Variant(c.value));
			sink->action = [&] {
				if (c.freed) {
					memdelete(caller);
					caller = nullptr;
				} else {
					*caller = 99;
				}
			};
			Variant r;
			if (raw) {
				const void *args[1] = { caller };
				mb->ptrcall(sink, args, &r);
			} else {
				const Variant *args[1] = { caller };
				Variant::CallError ce;
				r = sink->call("act_then_echo", args, 1, ce);
				EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
			}
			EXPECT_EQ(r.get_type(), c.value.get_type()) << c.what << (raw ? " (ptrcall)" : "");
			EXPECT_TRUE(r == c.value) << c.what << (raw ? " (ptrcall)" : "") << ": " << S(r);
			if (caller) {
				memdelete(caller);
			}
		}
	}
	sink->action = nullptr;
	memdelete(sink);
}

TEST_F(MethodBindTest, ReferenceArgumentsAndResults) {
	TRef::deleted = 0;
	Ref<TRef> holder;
	holder.instance();
	Variant::CallError ce;
	// The binder's temporary Ref adds one count to the holder's and the value's.
	Variant held = holder;
	const Variant *held_arg[1] = { &held };
	EXPECT_EQ(int64_t(holder->call("keep", held_arg, 1, ce)), 3);
	Object *plain = memnew(Object);
	EXPECT_EQ(int64_t(call_with(holder.ptr(), "keep", { Variant(plain) }, ce)), -1); // wrong class: empty
	memdelete(plain);
	// A value holding the object as the bare pointer passes it too, with one
	// count for the binder's Ref; a never-referenced object passed so keeps
	// its construction count and is not freed when the call ends.
	EXPECT_EQ(int64_t(call_with(holder.ptr(), "keep", { Variant(static_cast<Object *>(holder.ptr())) }, ce)), 3);
	EXPECT_EQ(holder->reference_get_count(), 2); // the holder's and held's
	TRef *bare = memnew(TRef);
	EXPECT_EQ(int64_t(call_with(holder.ptr(), "keep", { Variant(static_cast<Object *>(bare)) }, ce)), 2);
	EXPECT_EQ(TRef::deleted, 0);
	EXPECT_EQ(bare->reference_get_count(), 1);
	memdelete(bare);
	TRef::deleted = 0;

	// A never-referenced object passed raw dies with the binder's wrapper.
	TRef *fresh = memnew(TRef);
	int64_t r = 0;
	const void *args[1] = { fresh };
	ClassDB::get_method("TRef", "keep")->ptrcall(holder.ptr(), args, &r);
	EXPECT_EQ(r, 1);
	EXPECT_EQ(TRef::deleted, 1);

	// A raw reference result is assigned into a Ref<Reference> slot.
	Ref<Reference> slot;
	ClassDB::get_method("TRef", "make")->ptrcall(holder.ptr(), nullptr, &slot);
	ASSERT_TRUE(slot.is_valid());
	EXPECT_EQ(slot->reference_get_count(), 1);
	slot.unref();
	EXPECT_EQ(TRef::deleted, 2);
}

TEST_F(MethodBindTest, FreeByNameAndRefusalForReferences) {
	Object *o = memnew(TBase);
	ObjectID id = o->get_instance_id();
	Variant::CallError ce;
	call_with(o, "free", { 1, 2 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);

	Ref<TRef> r;
	r.instance();
	ErrorCapture capture;
	call_with(r.ptr(), "free", {}, ce);
	EXPECT_EQ(capture.last(), "Condition \"Object::cast_to<Reference>(p_object) != nullptr\" is true. Returned: true");
	EXPECT_TRUE(ObjectDB::is_live_object(r.ptr()));
}

TEST_F(MethodBindTest, PropertiesThroughTheRegistry) {
	TLeaf *o = memnew(TLeaf);
	bool valid = false;
	o->set("value", 9, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(o->value, 9);
	EXPECT_EQ(int(o->get("value", &valid)), 9);

	o->set("slot2", 44, &valid); // the index is the setter's first argument
	EXPECT_EQ(o->indexed[2], 44);
	EXPECT_EQ(int(o->get("slot2")), 44);

	o->set("readonly", 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(o->value, 9);

	Variant untouched = "keep";
	EXPECT_TRUE(ClassDB::get_property(o, "writeonly", untouched));
	EXPECT_EQ(S(untouched), "keep");

	o->set("unbound", 1, &valid); // declared setter that nothing binds
	EXPECT_FALSE(valid);

	EXPECT_EQ(int(o->get("MODE_B", &valid)), 7); // constants read as properties
	EXPECT_TRUE(valid);
	EXPECT_FALSE(ClassDB::set_property(o, "MODE_B", 1));
	memdelete(o);
}

} // namespace QV_TEST_UNIT
