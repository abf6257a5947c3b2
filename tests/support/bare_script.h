#ifndef QV_TEST_BARE_SCRIPT_H
#define QV_TEST_BARE_SCRIPT_H

// BareScript: a valid script of no language with no source, methods,
// signals, properties or base script, that makes no instances, for tests
// whose stand-in scripts only override the few answers they need.

#include "core/object/script_language.h"

class BareScript : public Script {
	QVCLASS(BareScript, Script);

public:
	bool can_instance() const override { return false; }
	Ref<Script> get_base_script() const override { return Ref<Script>(); }
	StringName get_instance_base_type() const override { return "Object"; }
	ScriptInstance *instance_create(Object *) override { return nullptr; }
	bool instance_has(const Object *) const override { return false; }
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	void set_source_code(const String &) override {}
	Error reload(bool) override { return OK; }
	bool has_method(const StringName &) const override { return false; }
	MethodInfo get_method_info(const StringName &p_method) const override { return MethodInfo(p_method); }
	bool is_tool() const override { return false; }
	bool is_valid() const override { return true; }
	ScriptLanguage *get_language() const override { return nullptr; }
	bool has_script_signal(const StringName &) const override { return false; }
	void get_script_signal_list(List<MethodInfo> *) const override {}
	bool get_property_default_value(const StringName &, Variant &) const override { return false; }
	void get_script_method_list(List<MethodInfo> *) const override {}
	void get_script_property_list(List<PropertyInfo> *) const override {}
};

#endif // QV_TEST_BARE_SCRIPT_H
