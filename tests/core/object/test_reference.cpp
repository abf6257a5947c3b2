#include "core/object/func_ref.h"
#include "core/object/script_language.h"
#include "tests/core/object/object_test_classes.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

class ReferenceTest : public ::testing::Test {
protected:
	void SetUp() override {
		register_test_classes();
		TRef::deleted = 0;
	}
};

// A script instance that records the count hooks and may veto deletion.
class CountingInstance : public ScriptInstance {
public:
	std::vector<std::string> *log;
	bool veto = false;
	bool set(const StringName &, const Variant &) override { return false; }
	bool get(const StringName &, Variant &) const override { return false; }
	void get_property_list(List<PropertyInfo> *) const override {}
	Variant::Type get_property_type(const StringName &, bool *) const override { return Variant::NIL; }
	void get_method_list(List<MethodInfo> *) const override {}
	bool has_method(const StringName &) const override { return false; }
	Ref<Script> get_script() const override { return Ref<Script>(); }
	ScriptLanguage *get_language() override { return nullptr; }
	Variant call(const StringName &, const Variant **, int, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
	void call_multilevel(const StringName &, const Variant **, int) override {}
	void call_multilevel_reversed(const StringName &, const Variant **, int) override {}
	void notification(int) override {}
	void refcount_incremented() override { log->push_back("inc"); }
	bool refcount_decremented() override {
		log->push_back("dec");
		return !veto;
	}
};

} // namespace

TEST_F(ReferenceTest, CountsHooksAndVeto) {
	TRef *r = memnew(TRef);
	std::vector<std::string> log;
	CountingInstance *si = memnew(CountingInstance);
	si->log = &log;
	r->set_script_instance(si);

	{
		Ref<TRef> a(r); // takes over the initial count
		EXPECT_EQ(r->reference_get_count(), 1);
		Ref<TRef> b(r); // a plain reference: 1 to 2
		Ref<TRef> c(r);
		EXPECT_EQ(r->reference_get_count(), 3);
		// The first holder's take-over passes 1 to 2 and back; then b's 1 to 2.
		EXPECT_EQ(log, (std::vector<std::string>{ "inc", "dec", "inc" }));
		c.unref(); // 3 to 2: no hook
		EXPECT_EQ(log.size(), 3u);
		b.unref(); // 2 to 1
		EXPECT_EQ(log, (std::vector<std::string>{ "inc", "dec", "inc", "dec" }));
		si->veto = true;
	} // 1 to 0, vetoed: the object stays
	EXPECT_EQ(TRef::deleted, 0);
	EXPECT_EQ(r->reference_get_count(), 0);
	EXPECT_FALSE(r->reference()); // never revived

	ErrorCapture capture;
	EXPECT_FALSE(r->unreference()); // no count left: it wraps, far from a release
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ((uint32_t)r->reference_get_count(), 4294967295u);
	EXPECT_EQ(TRef::deleted, 0);
	memdelete(r);
	EXPECT_EQ(TRef::deleted, 1);
}

// A Ref made from a cast that found nothing is empty and silent: the engine
// builds one from every cast of a value (an object's script, a resource
// property), and asking an object with no script for it reports nothing.
TEST_F(ReferenceTest, ARefFromANullPointerIsEmptyWithoutAReport) {
	ErrorCapture capture;
	Ref<TRef> none(Object::cast_to<TRef>((Object *)nullptr));
	EXPECT_TRUE(none.is_null());
	Object *plain = memnew(Object);
	EXPECT_TRUE(plain->get("script").is_zero());
	memdelete(plain);
	EXPECT_EQ(capture.count(), 0u) << capture.last();
	// ref_pointer itself still refuses null.
	Ref<TRef> r;
	r.ref_pointer(nullptr);
	EXPECT_EQ(capture.last(), "Condition \"!p_ref\" is true.");
}

TEST_F(ReferenceTest, WeakRefAndFuncRef) {
	Ref<WeakRef> w;
	w.instance();
	EXPECT_EQ(w->get_ref().get_type(), Variant::NIL);

	TBase *plain = memnew(TBase);
	w->set_obj(plain);
	EXPECT_EQ((Object *)w->get_ref(), plain);
	memdelete(plain);
	EXPECT_EQ(w->get_ref().get_type(), Variant::NIL);

	TRef *counted = memnew(TRef);
	{
		Ref<TRef> holder(counted);
		w->set_ref(holder);
		Variant strong = w->get_ref();
		EXPECT_EQ(counted->reference_get_count(), 2);
		holder.unref();
		EXPECT_EQ(TRef::deleted, 0); // the value keeps it alive
	}
	EXPECT_EQ(TRef::deleted, 1);
	EXPECT_EQ(w->get_ref().get_type(), Variant::NIL);

	Ref<FuncRef> f;
	f.instance();
	EXPECT_FALSE(f->is_valid());
	Variant::CallError ce;
	f->call_func(nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_NULL_INSTANCE);
	ErrorCapture capture;
	EXPECT_EQ(f->call_funcv(Array()).get_type(), Variant::NIL);
	EXPECT_EQ(capture.last(), "Condition \"id == 0\" is true. Returned: Variant()");
	f->set_instance(nullptr);
	EXPECT_EQ(capture.last(), "Parameter \"p_obj\" is null.");

	TBase *target = memnew(TBase);
	f->set_instance(target);
	f->set("function", "add3"); // through the registered property
	EXPECT_TRUE(f->is_valid());
	Array args;
	args.push_back(1);
	args.push_back(2);
	args.push_back(3);
	EXPECT_EQ(int(f->call_funcv(args)), 123);
	f->set_function("nope");
	EXPECT_FALSE(f->is_valid());
	EXPECT_EQ(f->call_funcv(args).get_type(), Variant::NIL);
	EXPECT_EQ(capture.last(), "Method failed. Returning: Variant()"); // from callv
	f->set_function("add3");
	memdelete(target);
	EXPECT_FALSE(f->is_valid());
	EXPECT_EQ(f->call_funcv(args).get_type(), Variant::NIL);
	EXPECT_EQ(capture.last(), "Condition \"!obj\" is true. Returned: Variant()");
}

namespace {
// A language that hands out one binding per object and counts frees.
class BindingLanguage : public ScriptLanguage {
public:
	int allocated = 0;
	int freed = 0;
	void *alloc_instance_binding_data(Object *) override {
		allocated++;
		return &allocated;
	}
	void free_instance_binding_data(void *) override { freed++; }
};
// A language whose binding remembers its object and, when freed, what the
// object still holds.
class WatchingLanguage : public ScriptLanguage {
public:
	Object *owner = nullptr;
	bool had_script = false;
	bool had_meta = false;
	void *alloc_instance_binding_data(Object *p_object) override {
		owner = p_object;
		return &owner;
	}
	void free_instance_binding_data(void *) override {
		had_script = owner->get_script() != nullptr;
		had_meta = owner->has_meta("m");
	}
};
} // namespace

// The bindings go before the object's own fields: a language freeing its
// binding still finds the object's script and metadata.
TEST_F(ReferenceTest, BindingsAreFreedBeforeTheScriptAndMetadata) {
	WatchingLanguage language;
	const int index = ScriptServer::get_language_count();
	ScriptServer::register_language(&language);
	Ref<TRef> script;
	script.instance();
	Object *o = memnew(Object);
	o->set_script(script.ptr());
	o->set_meta("m", 1);
	ASSERT_NE(o->get_language_binding(index), nullptr);
	memdelete(o);
	EXPECT_TRUE(language.had_script);
	EXPECT_TRUE(language.had_meta);
	ScriptServer::unregister_language(&language);
}

TEST_F(ReferenceTest, LanguageBindingsAreFreedByTheirLanguage) {
	BindingLanguage first, second;
	int base = ScriptServer::get_language_count();
	ScriptServer::register_language(&first);
	ScriptServer::register_language(&second);
	Object *o = memnew(Object);
	ASSERT_NE(o->get_language_binding(base + 1), nullptr);
	memdelete(o);
	EXPECT_EQ(second.freed, 1); // freed by its own language
	EXPECT_EQ(first.freed, 0);

	ErrorCapture capture;
	Object *p = memnew(Object);
	EXPECT_EQ(p->get_language_binding(Object::MAX_BINDING_SLOTS), nullptr); // no slot past the last
	EXPECT_EQ(capture.count(), 1u);
	memdelete(p);
	ScriptServer::unregister_language(&second);
	ScriptServer::unregister_language(&first);
	EXPECT_EQ(ScriptServer::get_language_count(), base);
}

} // namespace QV_TEST_UNIT
