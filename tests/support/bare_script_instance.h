#ifndef QV_TEST_BARE_SCRIPT_INSTANCE_H
#define QV_TEST_BARE_SCRIPT_INSTANCE_H

// BareScriptInstance: a script instance with no properties, no method list,
// no script and no language, for tests whose stand-in scripts only answer
// has_method and call. Those two stay abstract: each test decides what its
// script defines.

#include "core/object/script_language.h"

class BareScriptInstance : public ScriptInstance {
public:
	bool set(const StringName &, const Variant &) override { return false; }
	bool get(const StringName &, Variant &) const override { return false; }
	void get_property_list(List<PropertyInfo> *) const override {}
	Variant::Type get_property_type(const StringName &, bool *r_is_valid) const override {
		if (r_is_valid) {
			*r_is_valid = false;
		}
		return Variant::NIL;
	}
	void get_method_list(List<MethodInfo> *) const override {}
	void notification(int) override {}
	Ref<Script> get_script() const override { return Ref<Script>(); }
	ScriptLanguage *get_language() override { return nullptr; }
};

#endif // QV_TEST_BARE_SCRIPT_INSTANCE_H
