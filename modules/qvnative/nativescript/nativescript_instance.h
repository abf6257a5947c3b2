#ifndef QV_NATIVE_NATIVESCRIPT_INSTANCE_H
#define QV_NATIVE_NATIVESCRIPT_INSTANCE_H

// NativeScriptInstance: what a NativeScript attaches to an object. Calls,
// property access, notifications and reference-count events go to the
// library's callbacks along the class chain (the class first, then its
// bases of the same library). The description is looked up on every
// operation, so an instance never holds a pointer into a replaced or
// unloaded class.

#include "core/object/script_language.h"
#include "modules/qvnative/nativescript/nativescript.h"

class NativeScriptInstance : public ScriptInstance {
	Object *owner = nullptr; // not owned
	Ref<NativeScript> script; // keeps the script alive while the instance exists

	Variant _call_desc(const NativeScriptDesc::Method &p_method, int p_argcount, const Variant **p_args);

public:
	void *userdata = nullptr; // the library's, from the class's create callback

	NativeScriptInstance(Object *p_owner, const Ref<NativeScript> &p_script);

	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	void get_method_list(List<MethodInfo> *p_list) const override;
	bool has_method(const StringName &p_method) const override;
	using ScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	using ScriptInstance::call_multilevel;
	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void notification(int p_notification) override;
	String to_string(bool *r_valid) override;
	void refcount_incremented() override;
	bool refcount_decremented() override;
	Ref<Script> get_script() const override;
	int get_rpc_mode(const StringName &p_method) const override;
	int get_rset_mode(const StringName &p_variable) const override;
	ScriptLanguage *get_language() override;

	~NativeScriptInstance() override;
};

#endif // QV_NATIVE_NATIVESCRIPT_INSTANCE_H
