#ifndef QV_TEST_VISUAL_SCRIPT_FIXTURE_H
#define QV_TEST_VISUAL_SCRIPT_FIXTURE_H

// A visual script built in C++: one function with an entry node (id 0) and
// helpers that add nodes and connections, plus an owner object to run it on.

#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_nodes.h"

#include <gtest/gtest.h>

#include <vector>

class VisualScriptTest : public testing::Test {
protected:
	static void SetUpTestSuite() {
		if (!VisualScriptLanguage::singleton) {
			register_visual_script_types();
		}
	}

	Ref<VisualScript> vs;
	int next_id = 1;

	void SetUp() override { vs.instance(); }

	// A function named p_name whose entry node (returned) takes p_args arguments.
	Ref<VisualScriptFunction> add_function(const StringName &p_name, int p_args = 0, int p_entry_id = 0) {
		vs->add_function(p_name);
		Ref<VisualScriptFunction> entry;
		entry.instance();
		entry->set("argument_count", p_args);
		vs->add_node(p_name, p_entry_id, entry);
		return entry;
	}

	// Adds p_node under a fresh id and returns the id.
	int add(const StringName &p_func, const Ref<VisualScriptNode> &p_node) {
		int id = next_id++;
		vs->add_node(p_func, id, p_node);
		return id;
	}

	template <class T>
	Ref<T> make() {
		Ref<T> n;
		n.instance();
		return n;
	}

	Ref<VisualScriptOperator> op(Variant::Operator p_op) {
		Ref<VisualScriptOperator> n = make<VisualScriptOperator>();
		n->set_operator(p_op);
		return n;
	}

	Ref<VisualScriptReturn> ret(bool p_with_value) {
		Ref<VisualScriptReturn> n = make<VisualScriptReturn>();
		n->set_enable_return_value(p_with_value);
		return n;
	}

	// A fresh script whose function "f" returns p_node's first output.
	void function_returning(const Ref<VisualScriptNode> &p_node) {
		SetUp();
		add_function("f");
		const int n = add("f", p_node);
		const int r = add("f", ret(true));
		vs->sequence_connect("f", 0, 0, r);
		vs->data_connect("f", n, 0, r, 0);
	}

	template <class T>
	Ref<T> local(const char *p_name) {
		Ref<T> n = make<T>();
		n->set_var_name(p_name);
		return n;
	}

	// Calls p_method of the script on a fresh owner with p_args.
	static Variant call_on(Object *p_owner, const StringName &p_method, const std::vector<Variant> &p_args, Variant::CallError *r_error = nullptr) {
		std::vector<const Variant *> argp;
		for (const Variant &a : p_args) {
			argp.push_back(&a);
		}
		Variant::CallError ce;
		Variant r = p_owner->get_script_instance()->call(p_method, argp.empty() ? nullptr : argp.data(), int(argp.size()), ce);
		if (r_error) {
			*r_error = ce;
		}
		return r;
	}
};

// An object carrying the test's script for as long as it lives.
struct ScriptOwner {
	Object *object;
	explicit ScriptOwner(const Ref<VisualScript> &p_script) {
		object = memnew(Object);
		object->set_script(p_script.ptr());
	}
	~ScriptOwner() {
		if (object) {
			memdelete(object);
		}
	}
	void free_now() {
		memdelete(object);
		object = nullptr;
	}
	VisualScriptInstance *instance() const { return static_cast<VisualScriptInstance *>(object->get_script_instance()); }
};

#endif // QV_TEST_VISUAL_SCRIPT_FIXTURE_H
