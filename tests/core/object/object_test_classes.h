#ifndef QV_TEST_OBJECT_CLASSES_H
#define QV_TEST_OBJECT_CLASSES_H

// Small engine classes for the object-model tests: a two-level hierarchy
// that records its hooks, binds methods of several signatures, properties,
// constants and signals.

#include "core/object/class_db.h"
#include "core/object/reference.h"
#include "core/variant/variant_types.h"

#include <functional>
#include <string>
#include <vector>

// The hooks' trace, shared by every test class.
std::vector<std::string> &hook_log();

class TBase : public Object {
	QVCLASS(TBase, Object);

public:
	enum Mode : int {
		MODE_A,
		MODE_B = 7,
	};

	int value = 0;
	int indexed[4] = {};
	String text;
	Mode mode = MODE_A;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	void set_indexed(int p_index, int p_value) { indexed[p_index & 3] = p_value; }
	int get_indexed(int p_index) const { return indexed[p_index & 3]; }
	virtual int virt(int p_x) { return p_x + 1; }
	String join(const String &p_a, int p_b, double p_c) { return p_a + ":" + itos(p_b) + ":" + String::num(p_c); }
	int add3(int p_a, int p_b, int p_c) { return p_a * 100 + p_b * 10 + p_c; }
	Mode get_mode() const { return mode; }
	void set_mode(Mode p_mode) { mode = p_mode; }
	float half(float p_f) const { return p_f / 2; }
	StringName name_of(const StringName &p_name) const { return p_name; }
	Object *self() { return this; }
	TBase *as_base(TBase *p_other) { return p_other; }
	Object *as_object(Object *p_other) { return p_other; }
	unsigned int umax() const { return 4294967295u; }
	Variant echo(const Variant &p_v) const { return p_v; }
	Vector<int> ints(const Vector<int> &p_v) const { return p_v; }
	int sum13(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10, int a11, int a12, int a13) {
		return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13;
	}
	Variant _vararg(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		return p_argcount;
	}

protected:
	static void _bind_methods();
	void _notification(int p_what) { hook_log().push_back("TBase:" + std::to_string(p_what)); }
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
};

class TDerived : public TBase {
	QVCLASS(TDerived, TBase);

public:
	int virt(int p_x) override { return p_x + 100; }
	int only_derived() const { return 5; }

protected:
	static void _bind_methods();
	void _notification(int p_what) { hook_log().push_back("TDerived:" + std::to_string(p_what)); }
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
};

// Declares nothing of its own: its hooks are its parent's and must not run twice.
class TLeaf : public TDerived {
	QVCLASS(TLeaf, TDerived);
};

class TVirtual : public Object {
	QVCLASS(TVirtual, Object);
};

class TRef : public Reference {
	QVCLASS(TRef, Reference);

public:
	static int deleted;
	int keep(const Ref<TRef> &p_ref) { return p_ref.is_valid() ? p_ref->reference_get_count() : -1; }
	Ref<TRef> make() const;
	~TRef() override { deleted++; }

protected:
	static void _bind_methods();
};

// A signal target that records its calls in the hook log as "tag(args)".
class TSink : public Object {
	QVCLASS(TSink, Object);

public:
	std::string tag;
	Object *victim = nullptr; // freed by kill

	Variant record(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	void kill() {
		hook_log().push_back(tag + ":kill");
		memdelete(victim);
	}
	void plain() { hook_log().push_back(tag + ":plain"); }
	std::function<void()> action; // run by act
	void act() {
		hook_log().push_back(tag + ":act");
		if (action) {
			action();
		}
	}
	// Runs the action before it reads its argument, as a native method that
	// calls into script code (a getter, a signal) does.
	Variant act_then_echo(const Variant &p_v) {
		act();
		return p_v;
	}

protected:
	static void _bind_methods();
};

// Registers the test classes once.
void register_test_classes();

#endif // QV_TEST_OBJECT_CLASSES_H
