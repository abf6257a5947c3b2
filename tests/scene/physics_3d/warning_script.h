#ifndef QV_TEST_WARNING_SCRIPT_H
#define QV_TEST_WARNING_SCRIPT_H

// give_warning(node, text): attaches to the node a stand-in tool script
// whose _get_configuration_warning answers the text, so that the node's
// inherited warning is not empty and the separators its own checks add
// show. The script defines nothing else.

#include "core/object/script_language.h"
#include "tests/support/bare_script.h"
#include "tests/support/bare_script_instance.h"

class WarningScript : public BareScript {
public:
	StringName get_instance_base_type() const override { return "Node"; }
	bool is_tool() const override { return true; }
};

class WarningScriptInstance : public BareScriptInstance {
	static const char *method() { return "_get_configuration_warning"; }

public:
	Ref<Script> script = Ref<Script>(memnew(WarningScript));
	String warning;

	bool has_method(const StringName &p_method) const override { return p_method == method(); }
	Variant call(const StringName &p_method, const Variant **, int, Variant::CallError &r_error) override {
		if (p_method == method()) {
			r_error.error = Variant::CallError::CALL_OK;
			return warning;
		}
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
	Ref<Script> get_script() const override { return script; }
};

inline void give_warning(Object *p_node, const String &p_warning) {
	WarningScriptInstance *si = memnew(WarningScriptInstance);
	si->warning = p_warning;
	p_node->set_script_instance(si);
}

#endif // QV_TEST_WARNING_SCRIPT_H
