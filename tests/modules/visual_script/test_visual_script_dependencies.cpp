// Pure data nodes evaluated before the node that needs them: the order they
// run in, once per step however many inputs they feed, a failure stopping
// the walk, and chains far longer than a thread's stack is deep.

#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

#include "core/object/class_db.h"

#include <string>

namespace QV_TEST_UNIT {

// A pure data node with two inputs that writes "name(in0in1)" and records
// its name in the log when it runs; it fails when its name is `fails`.
class VSTestRecordNode : public VisualScriptNode {
	QVCLASS(VSTestRecordNode, VisualScriptNode);

public:
	String name;
	String fails;
	std::string *log = nullptr;

	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 2; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::STRING, "in"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::STRING, "out"); }
	String get_caption() const override { return "Record"; }
	String get_category() const override { return "test"; }

	struct Instance : public VisualScriptNodeInstance {
		VSTestRecordNode *node = nullptr;
		int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
			*node->log += node->name.utf8().get_data();
			if (node->name == node->fails) {
				r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
				r_error_str = node->name + " failed";
				return 0;
			}
			String out = node->name + "(";
			*p_outputs[0] = out + String(*p_inputs[0]) + String(*p_inputs[1]) + ")";
			return 0;
		}
	};
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override {
		Instance *i = memnew(Instance);
		i->node = this;
		return i;
	}
};

class VisualScriptDependenciesTest : public VisualScriptTest {
protected:
	void SetUp() override {
		VisualScriptTest::SetUp();
		ClassDB::register_class<VSTestRecordNode>();
	}
};

// A(B(D, D), C(D, E)) feeding the return, and with `twice` also a local
// variable set on the flow before it: D feeds three inputs and runs once
// per step, depth first in port order; a failing node stops the walk, the
// nodes waiting on it do not run, and the report names it.
TEST_F(VisualScriptDependenciesTest, OrderOncePerStepAndFailure) {
	struct Case {
		bool twice;
		const char *fails;
		const char *log;
		const char *result;
	} cases[] = {
		{ false, "", "DBECA", "A(B(D()D())C(D()E()))" },
		{ true, "", "DBECADBECA", "A(B(D()D())C(D()E()))" },
		{ false, "E", "DBE", "" },
		{ false, "D", "D", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.fails) + (c.twice ? " twice" : ""));
		SetUp();
		std::string log;
		add_function("f");
		int ids[5];
		const char *names = "ABCDE";
		for (int i = 0; i < 5; i++) {
			Ref<VSTestRecordNode> n = make<VSTestRecordNode>();
			n->name = String::chr(names[i]);
			n->fails = c.fails;
			n->log = &log;
			ids[i] = add("f", n);
			n->set_default_input_value(0, "");
			n->set_default_input_value(1, "");
		}
		const int a = ids[0], b = ids[1], cc = ids[2], d = ids[3], e = ids[4];
		vs->data_connect("f", b, 0, a, 0);
		vs->data_connect("f", cc, 0, a, 1);
		vs->data_connect("f", d, 0, b, 0);
		vs->data_connect("f", d, 0, b, 1);
		vs->data_connect("f", d, 0, cc, 0);
		vs->data_connect("f", e, 0, cc, 1);
		int r = add("f", ret(true));
		vs->data_connect("f", a, 0, r, 0);
		if (c.twice) {
			int set = add("f", local<VisualScriptLocalVarSet>("v"));
			vs->data_connect("f", a, 0, set, 0);
			vs->sequence_connect("f", 0, 0, set);
			vs->sequence_connect("f", set, 0, r);
		} else {
			vs->sequence_connect("f", 0, 0, r);
		}

		ScriptOwner owner(vs);
		ErrorCapture errors;
		const Variant result = call_on(owner.object, "f", {});
		EXPECT_EQ(log, c.log);
		if (*c.fails) {
			EXPECT_EQ(result, Variant());
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last(), std::string(c.fails) + " failed");
			EXPECT_EQ(errors.errors[0].line, *c.fails == 'E' ? e : d);
		} else {
			EXPECT_EQ(std::string(String(result).utf8().get_data()), c.result);
			EXPECT_EQ(errors.count(), 0u);
		}
	}
}

// 0 + 1 + 1 ... through 200,000 chained operators: the walk down the chain
// ran out of the main thread's stack (a crash) well before its end, with
// or without the sanitizers' larger frames.
TEST_F(VisualScriptDependenciesTest, AChainLongerThanTheStackIsDeepRuns) {
	const int length = 200000;
	add_function("f");
	int from = -1;
	for (int i = 0; i < length; i++) {
		const int next = add("f", op(Variant::OP_ADD));
		Ref<VisualScriptNode> n = vs->get_node("f", next);
		n->set_default_input_value(0, 0);
		n->set_default_input_value(1, 1);
		if (from >= 0) {
			vs->data_connect("f", from, 0, next, 0);
		}
		from = next;
	}
	const int r = add("f", ret(true));
	vs->sequence_connect("f", 0, 0, r);
	vs->data_connect("f", from, 0, r, 0);

	ScriptOwner owner(vs);
	EXPECT_EQ(owner.instance()->get_functions()["f"].pass_stack_size, length);
	ErrorCapture errors;
	EXPECT_EQ(call_on(owner.object, "f", {}), Variant(length));
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace QV_TEST_UNIT
