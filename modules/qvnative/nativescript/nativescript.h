#ifndef QV_NATIVE_NATIVESCRIPT_H
#define QV_NATIVE_NATIVESCRIPT_H

// NativeScript: a script resource naming a native library and one class it
// describes. It holds no code; every question about the class is answered
// from the class's description, looked up afresh each time (so a class the
// library re-registers, or whose library was unloaded, is seen at once).
// Saved as ".qvns", a text resource.

#include "core/base/mutex.h"
#include "core/object/script_language.h"
#include "core/templates/set.h"
#include "modules/qvnative/nativescript/nativescript_desc.h"
#include "modules/qvnative/qvnative_library.h"

class NativeScript : public Script {
	QVCLASS(NativeScript, Script);

	Ref<QVNativeLibrary> library; // set once
	String lib_path; // the library's path for this platform, copied when set
	String class_name;
	StringName class_sname; // class_name interned once, for the lookups every call makes
	String script_class_name;
	String script_class_icon_path;

	Mutex *owners_lock = nullptr; // recursive; guards instance_owners
	Set<Object *> instance_owners; // objects with an instance of this script (not owned)

protected:
	static void _bind_methods();

public:
	String get_lib_path() const { return lib_path; }

	void set_class_name(String p_class_name) {
		class_name = p_class_name;
		class_sname = StringName(p_class_name);
	}
	String get_class_name() const { return class_name; }
	void set_library(Ref<QVNativeLibrary> p_library);
	Ref<QVNativeLibrary> get_library() const { return library; }
	void set_script_class_name(String p_name) { script_class_name = p_name; }
	String get_script_class_name() const { return script_class_name; }
	void set_script_class_icon_path(String p_path) { script_class_icon_path = p_path; }
	String get_script_class_icon_path() const { return script_class_icon_path; }

	// The class's description, or null while the library has not described it.
	NativeScriptDesc *get_script_desc() const;

	bool can_instance() const override;
	Ref<Script> get_base_script() const override;
	StringName get_instance_base_type() const override;
	ScriptInstance *instance_create(Object *p_this) override;
	PlaceHolderScriptInstance *placeholder_instance_create(Object *p_this) override { return nullptr; }
	bool instance_has(const Object *p_this) const override;
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return ""; }
	void set_source_code(const String &p_code) override {}
	Error reload(bool p_keep_state = false) override { return FAILED; }
	bool has_method(const StringName &p_method) const override;
	MethodInfo get_method_info(const StringName &p_method) const override;
	bool is_tool() const override;
	bool is_valid() const override { return true; }
	ScriptLanguage *get_language() const override;
	bool has_script_signal(const StringName &p_signal) const override;
	void get_script_signal_list(List<MethodInfo> *r_signals) const override;
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override;
	void update_exports() override {}
	void get_script_method_list(List<MethodInfo> *p_list) const override;
	void get_script_property_list(List<PropertyInfo> *p_list) const override;

	String get_class_documentation() const;
	String get_method_documentation(const StringName &p_method) const;
	String get_signal_documentation(const StringName &p_signal_name) const;
	String get_property_documentation(const StringName &p_path) const;

	// The script-visible "new": an object of the class's engine base with
	// this script attached. Its arguments are not used.
	Variant _new(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	// Called by an instance as it goes away.
	void remove_owner(Object *p_owner);

	NativeScript();
	~NativeScript();
};

#endif // QV_NATIVE_NATIVESCRIPT_H
