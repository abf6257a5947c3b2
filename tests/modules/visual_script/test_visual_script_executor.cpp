// Graphs built in C++ and run: slot layout, data dependencies, the flow
// stack (loops, sequences, conditions, go-back, overflow), returns, errors
// reported with the failing node, the call-depth limit, and suspended calls
// (resume, signals, drop, the owner freed first).

#include "modules/visual_script/visual_script_func_nodes.h"
#include "modules/visual_script/visual_script_yield_nodes.h"
#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/error_capture.h"

#include "core/object/class_db.h"

#include <functional>

namespace QV_TEST_UNIT {

// A sequence node whose step is given by the test: the result it returns
// and what it writes; it records the start modes it sees.
class VSTestStepNode : public VisualScriptNode {
	QVCLASS(VSTestStepNode, VisualScriptNode);

public:
	int outputs = 1;
	int memory = 0;
	std::function<int(VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &, String &)> body;
	std::vector<int> *modes = nullptr;

	int get_output_sequence_port_count() const override { return outputs; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Step"; }
	String get_category() const override { return "test"; }

	struct Instance : public VisualScriptNodeInstance {
		VSTestStepNode *node = nullptr;
		int get_working_memory_size() const override { return node->memory; }
		int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
			if (node->modes) {
				node->modes->push_back(p_start_mode);
			}
			return node->body(p_start_mode, p_working_mem, r_error, r_error_str);
		}
	};
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override {
		Instance *i = memnew(Instance);
		i->node = this;
		return i;
	}
};

class VisualScriptExecutorTest : public VisualScriptTest {
protected:
	void SetUp() override {
		VisualScriptTest::SetUp();
		ClassDB::register_class<VSTestStepNode>();
	}

	Ref<VSTestStepNode> stepper(int p_outputs, int p_memory, std::function<int(VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &, String &)> p_body) {
		Ref<VSTestStepNode> n = make<VSTestStepNode>();
		n->outputs = p_outputs;
		n->memory = p_memory;
		n->body = p_body;
		return n;
	}

	// A node that parks the call in a fresh state, resumed by the test.
	Ref<VSTestStepNode> yielder(std::vector<Array> *r_payloads = nullptr) {
		return stepper(1, 1, [r_payloads](VisualScriptNodeInstance::StartMode p_mode, Variant *p_mem, Variant::CallError &, String &) {
			if (p_mode == VisualScriptNodeInstance::START_MODE_RESUME_YIELD) {
				if (r_payloads) {
					r_payloads->push_back(*p_mem);
				}
				return 0;
			}
			Ref<VisualScriptFunctionState> state;
			state.instance();
			*p_mem = state;
			return int(VisualScriptNodeInstance::STEP_YIELD_BIT);
		});
	}
};

TEST_F(VisualScriptExecutorTest, ArgumentsThroughAnOperatorToAReturn) {
	add_function("add", 2);
	int o = add("add", op(Variant::OP_ADD));
	int r = add("add", ret(true));
	vs->sequence_connect("add", 0, 0, r);
	vs->data_connect("add", 0, 0, o, 0);
	vs->data_connect("add", 0, 1, o, 1);
	vs->data_connect("add", o, 0, r, 0);

	ScriptOwner owner(vs);
	const VisualScriptInstance::Function &f = owner.instance()->get_functions()["add"];
	EXPECT_EQ(f.argument_count, 2);
	EXPECT_EQ(f.pass_stack_size, 1); // the operator
	EXPECT_EQ(f.node_count, 3);

	EXPECT_EQ(call_on(owner.object, "add", { 2, 40 }), Variant(42));
	if (AllocationProbe::available()) {
		// A call lays its block out in its own frame: nothing on the heap.
		const StringName name = "add";
		Variant a = 1, b = 2;
		const Variant *args[] = { &a, &b };
		Variant::CallError ce;
		AllocationProbe probe;
		for (int i = 0; i < 10; i++) {
			owner.instance()->call(name, args, 2, ce);
		}
		EXPECT_EQ(probe.get_largest(), 0u);
	}
	EXPECT_EQ(call_on(owner.object, "add", { "a", "b" }), Variant("ab"));

	Variant::CallError ce;
	EXPECT_EQ(call_on(owner.object, "add", { 1 }, &ce), Variant());
	EXPECT_EQ(ce.error, Variant::CallError::CALL_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.arg_index, 2);
	call_on(owner.object, "add", { 1, 2, 3 }, &ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_TOO_MANY_ARGUMENTS);
	call_on(owner.object, "missing", {}, &ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_METHOD_NOT_FOUND);
	// Through the object, a missing script method goes on to the class.
	EXPECT_EQ(owner.object->call("get_class"), Variant("Object"));

	// A larger function, whose block with the default flow stack passes 2 KB
	// (x + 1 + 1 ... through 40 operators), allocates nothing either.
	vs.instance();
	add_function("chain", 1);
	int from = 0;
	for (int i = 0; i < 40; i++) {
		int next = add("chain", op(Variant::OP_ADD));
		vs->data_connect("chain", from, 0, next, 0);
		vs->get_node("chain", next)->set_default_input_value(1, 1);
		from = next;
	}
	int chain_ret = add("chain", ret(true));
	vs->sequence_connect("chain", 0, 0, chain_ret);
	vs->data_connect("chain", from, 0, chain_ret, 0);
	ScriptOwner chain_owner(vs);
	EXPECT_EQ(call_on(chain_owner.object, "chain", { 2 }), Variant(42));
	if (AllocationProbe::available()) {
		const StringName name = "chain";
		Variant a = 1;
		const Variant *args[] = { &a };
		Variant::CallError ce;
		AllocationProbe probe;
		for (int i = 0; i < 10; i++) {
			chain_owner.instance()->call(name, args, 1, ce);
		}
		EXPECT_EQ(probe.get_largest(), 0u);
	}
}

TEST_F(VisualScriptExecutorTest, SlotLayoutOfABareFunction) {
	add_function("f", 2);
	ScriptOwner owner(vs);
	const VisualScriptInstance::Function &f = owner.instance()->get_functions()["f"];
	EXPECT_EQ(f.max_stack, 3);
	EXPECT_EQ(f.trash_pos, 2);
	VisualScriptNodeInstance *entry = owner.instance()->get_node_instance(0);
	EXPECT_EQ(entry->output_ports[0], 2);
	EXPECT_EQ(entry->output_ports[1], 2);
	EXPECT_EQ(call_on(owner.object, "f", { 1, 2 }), Variant());
}

// sum of i * i for i in range(n), through iterator, local variables and
// operators.
TEST_F(VisualScriptExecutorTest, IteratorLoopWithLocalVariables) {
	add_function("sum", 1);
	int it = add("sum", make<VisualScriptIterator>());
	int get = add("sum", local<VisualScriptLocalVar>("acc"));
	int mul = add("sum", op(Variant::OP_MULTIPLY));
	int plus = add("sum", op(Variant::OP_ADD));
	int set = add("sum", local<VisualScriptLocalVarSet>("  acc "));
	int init = add("sum", local<VisualScriptLocalVarSet>("acc"));
	int result = add("sum", local<VisualScriptLocalVar>("acc"));
	int r = add("sum", ret(true));
	vs->get_node("sum", init)->set_default_input_value(0, 0);

	vs->sequence_connect("sum", 0, 0, init);
	vs->sequence_connect("sum", init, 0, it);
	vs->data_connect("sum", 0, 0, it, 0);
	vs->data_connect("sum", it, 0, mul, 0);
	vs->data_connect("sum", it, 0, mul, 1);
	vs->data_connect("sum", get, 0, plus, 0);
	vs->data_connect("sum", mul, 0, plus, 1);
	vs->data_connect("sum", plus, 0, set, 0);
	vs->sequence_connect("sum", it, 0, set);
	vs->sequence_connect("sum", it, 1, r);
	vs->data_connect("sum", result, 0, r, 0);

	ScriptOwner owner(vs);
	EXPECT_EQ(owner.instance()->get_node_instance(get)->working_mem_idx, owner.instance()->get_node_instance(set)->working_mem_idx);
	EXPECT_EQ(call_on(owner.object, "sum", { 4 }), Variant(0 + 1 + 4 + 9));
	Array a;
	a.push_back(2);
	a.push_back(3);
	EXPECT_EQ(call_on(owner.object, "sum", { a }), Variant(13)); // a second call starts afresh
	EXPECT_EQ(call_on(owner.object, "sum", { Array() }), Variant(0));

	ErrorCapture errors;
	EXPECT_EQ(call_on(owner.object, "sum", { true }), Variant());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].type, ERROR_TYPE_SCRIPT);
	EXPECT_EQ(errors.last(), "Input type not iterable: bool");
	EXPECT_EQ(errors.errors[0].line, it);
	EXPECT_EQ(errors.errors[0].function, "sum");
}

// A while loop counting down a member variable through a select, with a
// sequence and a condition inside: the order of the flows, and a return
// without a value inside a pushed flow going back to it.
TEST_F(VisualScriptExecutorTest, FlowStackOrder) {
	std::vector<std::string> trace;
	auto mark = [this, &trace](const char *p_name) {
		std::string name = p_name;
		return stepper(1, 0, [&trace, name](VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &, String &) {
			trace.push_back(name);
			return 0;
		});
	};
	add_function("f");
	Ref<VisualScriptSequence> seq_node = make<VisualScriptSequence>();
	seq_node->set_steps(3);
	int seq = add("f", seq_node);
	int cond = add("f", make<VisualScriptCondition>());
	int t = add("f", mark("true"));
	int done = add("f", mark("done"));
	int r = add("f", ret(false));
	int second = add("f", mark("second"));
	int third = add("f", mark("third"));
	vs->sequence_connect("f", 0, 0, seq);
	vs->sequence_connect("f", seq, 0, cond);
	vs->get_node("f", cond)->set_default_input_value(0, true);
	vs->sequence_connect("f", cond, 0, t);
	vs->sequence_connect("f", t, 0, r); // ends the "true" flow only
	vs->sequence_connect("f", cond, 2, done);
	vs->sequence_connect("f", seq, 1, second);
	vs->sequence_connect("f", seq, 2, third);

	ScriptOwner owner(vs);
	call_on(owner.object, "f", {});
	EXPECT_EQ(trace, (std::vector<std::string>{ "true", "done", "second", "third" }));
}

// A sequence inside a loop is reached once per pass, and each pass runs all
// of its outputs from the first.
TEST_F(VisualScriptExecutorTest, ASequenceInALoopRunsWholeOnEveryPass) {
	std::vector<std::string> trace;
	auto mark = [this, &trace](const char *p_name) {
		std::string name = p_name;
		return stepper(1, 0, [&trace, name](VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &, String &) {
			trace.push_back(name);
			return 0;
		});
	};
	add_function("f");
	int it = add("f", make<VisualScriptIterator>());
	vs->get_node("f", it)->set_default_input_value(0, 3);
	Ref<VisualScriptSequence> seq_node = make<VisualScriptSequence>();
	seq_node->set_steps(2);
	int seq = add("f", seq_node);
	vs->sequence_connect("f", 0, 0, it);
	vs->sequence_connect("f", it, 0, seq);
	vs->sequence_connect("f", seq, 0, add("f", mark("a")));
	vs->sequence_connect("f", seq, 1, add("f", mark("b")));
	vs->sequence_connect("f", it, 1, add("f", mark("done")));

	ScriptOwner owner(vs);
	call_on(owner.object, "f", {});
	EXPECT_EQ(trace, (std::vector<std::string>{ "a", "b", "a", "b", "a", "b", "done" }));
}

TEST_F(VisualScriptExecutorTest, SwitchCases) {
	std::vector<std::string> trace;
	auto mark = [this, &trace](std::string p_name) {
		return stepper(1, 0, [&trace, p_name](VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &, String &) {
			trace.push_back(p_name);
			return 0;
		});
	};
	add_function("f", 1);
	Ref<VisualScriptSwitch> sw = make<VisualScriptSwitch>();
	EXPECT_EQ(sw->get_input_value_port_count(), 1);
	int s = add("f", sw);
	sw->set("case_count", 3);
	const Variant values[] = { 1, 2, 2 };
	for (int i = 0; i < 3; i++) {
		sw->set("case/" + itos(i), int(Variant::INT));
		sw->set_default_input_value(i, values[i]);
		vs->sequence_connect("f", s, i, add("f", mark("case" + std::to_string(i))));
	}
	vs->sequence_connect("f", s, 3, add("f", mark("done")));
	vs->sequence_connect("f", 0, 0, s);
	vs->data_connect("f", 0, 0, s, 3);
	EXPECT_EQ(sw->get_input_value_port_info(3).name, "input");
	EXPECT_EQ(sw->get_input_value_port_info(0).name, " =");

	ScriptOwner owner(vs);
	call_on(owner.object, "f", { 2 }); // the first equal case only
	EXPECT_EQ(trace, (std::vector<std::string>{ "case1", "done" }));
	trace.clear();
	call_on(owner.object, "f", { 1.0 }); // a float never equals an int case
	EXPECT_EQ(trace, (std::vector<std::string>{ "done" }));

	ErrorCapture errors;
	sw->set("case/7", 1);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_NE(errors.errors[0].error.find("case_values.size()"), std::string::npos);
	EXPECT_EQ(sw->get_input_value_port_count(), 4);
}

// The case count's bound at its edge: 65535 cases fit, with a value port
// and a sequence port each and the input and "done" ports after them; one
// more is refused with a report and the node keeps its 65535. Counts past
// the editor's range below it are taken.
TEST_F(VisualScriptExecutorTest, SwitchCaseCountBoundAtItsEdge) {
	Ref<VisualScriptSwitch> sw = make<VisualScriptSwitch>();
	ErrorCapture errors;
	sw->set("case_count", 200);
	EXPECT_EQ(int(sw->get("case_count")), 200);
	sw->set("case_count", 65535);
	EXPECT_EQ(errors.count(), 0u);
	for (int count : { 65535, 65536 }) {
		SCOPED_TRACE(count);
		sw->set("case_count", count);
		EXPECT_EQ(int(sw->get("case_count")), 65535);
		EXPECT_EQ(sw->get_input_value_port_count(), 65536);
		EXPECT_EQ(sw->get_output_sequence_port_count(), 65536);
		EXPECT_EQ(sw->get_output_sequence_port_text(65535), "done");
		EXPECT_EQ(sw->get_input_value_port_info(65535).name, "input");
		EXPECT_EQ(sw->get_input_value_port_info(65534).name, " =");
	}
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has("A case count cannot be more than 65535 (got 65536)."));
}

// A negative case or argument count is refused by the table it would size,
// with that table's own report; the node keeps what it had and still tells
// its script that the ports may have changed. A count past the editor's
// range is taken.
TEST_F(VisualScriptExecutorTest, CountsRefusedByTheirTables) {
	Ref<VisualScriptSwitch> sw = make<VisualScriptSwitch>();
	sw->set("case_count", 2);
	Ref<VisualScriptFunction> fn = make<VisualScriptFunction>();
	fn->set("argument_count", 300);
	EXPECT_EQ(int(fn->get("argument_count")), 300);
	EXPECT_EQ(String(fn->get("argument_300/name")), "arg300");
	fn->set("argument_count", 2);
	// Each node sits in a graph with a connection from an output it lacks;
	// the script drops it when the node tells of a change.
	vs->add_function("g");
	vs->add_node("g", 1, sw);
	vs->add_node("g", 2, fn);
	vs->sequence_connect("g", 1, 9, 2);
	vs->data_connect("g", 2, 9, 1, 0);
	struct Row {
		Ref<VisualScriptNode> node;
		const char *property;
		std::function<bool()> stale_connection;
	};
	const Row rows[] = {
		{ sw, "case_count", [this]() { return vs->has_sequence_connection("g", 1, 9, 2); } },
		{ fn, "argument_count", [this]() { return vs->has_data_connection("g", 2, 9, 1, 0); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.property);
		EXPECT_TRUE(row.stale_connection());
		ErrorCapture errors;
		bool handled = false;
		row.node->set(row.property, -3, &handled);
		EXPECT_TRUE(handled);
		EXPECT_EQ(int(row.node->get(row.property)), 2);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last(), "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
		EXPECT_FALSE(row.stale_connection());
	}
}

TEST_F(VisualScriptExecutorTest, PushGoBackAndNoAdvance) {
	std::vector<int> modes;
	add_function("f");
	int count = 0;
	// Pushes itself twice through an unconnected port, then stops.
	Ref<VSTestStepNode> pusher = stepper(2, 0, [&count](VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &, String &) {
		return ++count < 3 ? int(VisualScriptNodeInstance::STEP_PUSH_STACK_BIT | 1) : int(VisualScriptNodeInstance::STEP_NO_ADVANCE_BIT);
	});
	pusher->modes = &modes;
	int p = add("f", pusher);
	vs->sequence_connect("f", 0, 0, p);
	ScriptOwner owner(vs);
	call_on(owner.object, "f", {});
	EXPECT_EQ(modes, (std::vector<int>{ 0, 1, 1 }));
}

TEST_F(VisualScriptExecutorTest, FlowStackOverflow) {
	for (int length : { 255, 256 }) {
		SetUp();
		next_id = 1;
		add_function("f");
		int prev = 0;
		for (int i = 0; i < length; i++) {
			int n = add("f", stepper(1, 0, [](VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &, String &) { return 0; }));
			vs->sequence_connect("f", prev, 0, n);
			prev = n;
		}
		ScriptOwner owner(vs);
		ErrorCapture errors;
		call_on(owner.object, "f", {});
		if (length == 255) {
			EXPECT_EQ(errors.count(), 0u);
		} else {
			EXPECT_EQ(errors.last(), "Stack overflow with stack depth: 256");
		}
	}
}

// A flow stack size from a file or a script that no call block can hold (a
// negative one, or one whose bytes overflow) leaves the function out with a
// report; a size of 0 runs the function without a flow stack.
TEST_F(VisualScriptExecutorTest, FlowStackSizesNoBlockCanHold) {
	struct Case {
		int size;
		bool set_up;
	};
	const Case cases[] = { { -1, false }, { -1000000, false }, { 2147483647, false }, { 0, true }, { 100000, true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		vs.instance();
		Ref<VisualScriptFunction> entry = add_function("f");
		entry->set("stack/size", c.size);
		vs->add_node("f", 1, ret(false));
		vs->sequence_connect("f", 0, 0, 1);
		ErrorCapture errors;
		ScriptOwner owner(vs);
		EXPECT_EQ(owner.instance()->get_functions().has("f"), c.set_up);
		EXPECT_EQ(errors.count() != 0, !c.set_up);
		Variant::CallError ce;
		call_on(owner.object, "f", {}, &ce);
		EXPECT_EQ(ce.error, c.set_up ? Variant::CallError::CALL_OK : Variant::CallError::CALL_METHOD_NOT_FOUND);
	}
}

// Any port count a call block can be laid out for is set up, also past what
// a connection can name (a sequence of 70000 steps runs); a node answering
// more than 2^24 ports (a script may answer anything) is not: the script
// instance is built without it, as for a node that makes no run-time
// object, and nothing is reserved.
TEST_F(VisualScriptExecutorTest, NodesWithMorePortsThanAGraphHolds) {
	struct Case {
		int outputs;
		bool set_up;
	};
	const Case cases[] = { { 70000, true }, { (1 << 24) + 1, false }, { 1 << 25, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.outputs);
		vs.instance();
		add_function("f");
		int runs = 0;
		int n = add("f", stepper(c.outputs, 0, [&runs](VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &, String &) {
			runs++;
			return 0;
		}));
		vs->sequence_connect("f", 0, 0, n);
		ErrorCapture errors;
		ScriptOwner owner(vs);
		EXPECT_EQ(errors.count(), c.set_up ? 0u : 1u);
		EXPECT_EQ(owner.instance()->get_functions().has("f"), c.set_up);
		Variant::CallError ce;
		call_on(owner.object, "f", {}, &ce);
		EXPECT_EQ(ce.error, c.set_up ? Variant::CallError::CALL_OK : Variant::CallError::CALL_METHOD_NOT_FOUND);
		EXPECT_EQ(runs, c.set_up ? 1 : 0);
	}
}

// A step chooses its sequence output in 24 bits: port 2^24 would read as
// port 0 with the stack pushed, so a node with that port is not set up and
// the node behind port 0 never runs in its place.
TEST_F(VisualScriptExecutorTest, SequencePortsPastWhatAStepCanChoose) {
	add_function("f");
	int n = add("f", stepper((1 << 24) + 1, 0, [](VisualScriptNodeInstance::StartMode p_mode, Variant *, Variant::CallError &, String &) {
		// The last port; back here after a push, an unconnected one (the end).
		return p_mode == VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE ? 1 << 24 : 1;
	}));
	int behind_port_0 = 0;
	int first = add("f", stepper(1, 0, [&behind_port_0](VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &, String &) {
		behind_port_0++;
		return 0;
	}));
	vs->sequence_connect("f", 0, 0, n);
	vs->sequence_connect("f", n, 0, first);
	ErrorCapture errors;
	ScriptOwner owner(vs);
	call_on(owner.object, "f", {});
	EXPECT_EQ(behind_port_0, 0);
}

// A flow stack past 2^24 entries runs (its block comes from the heap); one
// whose block passes 2 GiB with the rest of the block is refused at the
// call, before anything is allocated, as a size wrapped in an int would
// have the block written past its end.
TEST_F(VisualScriptExecutorTest, LargeFlowStacks) {
	struct Case {
		int size;
		bool runs;
	};
	const Case cases[] = { { (1 << 24) + 1, true }, { 2147483647 / 4, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		vs.instance();
		Ref<VisualScriptFunction> entry = add_function("f");
		entry->set("stack/size", c.size);
		int r = add("f", ret(true));
		vs->get_node("f", r)->set_default_input_value(0, "ran");
		vs->sequence_connect("f", 0, 0, r);
		ErrorCapture errors;
		ScriptOwner owner(vs);
		EXPECT_TRUE(owner.instance()->get_functions().has("f"));
		Variant::CallError ce;
		AllocationProbe probe;
		EXPECT_EQ(call_on(owner.object, "f", {}, &ce), c.runs ? Variant("ran") : Variant());
		EXPECT_EQ(ce.error, c.runs ? Variant::CallError::CALL_OK : Variant::CallError::CALL_METHOD_NOT_FOUND);
		if (c.runs) {
			EXPECT_EQ(errors.count(), 0u) << errors.last();
		} else {
			EXPECT_EQ(errors.last(), "The call block of function \"f\" is larger than 2 GiB: its flow stack or its nodes are too large.");
			if (AllocationProbe::available()) {
				EXPECT_LT(probe.get_largest(), size_t(1) << 20);
			}
		}
	}
}

// The entry node's argument count may be edited while the script runs on an
// object: the running instance keeps the tables it was built with, so a
// node with more arguments now passes no more than it had, and one with
// fewer passes only those it still has.
TEST_F(VisualScriptExecutorTest, ArgumentCountEditedUnderALiveInstance) {
	const struct {
		int count;
		Variant returned;
	} cases[] = { { 3, 7 }, { 256, 7 }, { 0, Variant() } };
	for (const auto &c : cases) {
		const int count = c.count;
		SCOPED_TRACE(count);
		vs.instance();
		Ref<VisualScriptFunction> entry = add_function("f", 1);
		int r = add("f", ret(true));
		vs->sequence_connect("f", 0, 0, r);
		vs->data_connect("f", 0, 0, r, 0);
		ScriptOwner owner(vs);
		entry->set("argument_count", count);
		EXPECT_EQ(int(entry->get("argument_count")), count);
		Variant::CallError ce;
		EXPECT_EQ(call_on(owner.object, "f", { 7 }, &ce), c.returned);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	}
}

TEST_F(VisualScriptExecutorTest, ErrorTexts) {
	struct Case {
		Variant::CallError::Error kind;
		const char *text;
		const char *reported;
	};
	const Case cases[] = {
		{ Variant::CallError::CALL_METHOD_NOT_FOUND, "mine", "mine" },
		{ Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE, "mine", "mine Cannot convert argument 1 to int." },
		{ Variant::CallError::CALL_TOO_FEW_ARGUMENTS, "mine", "mine Expected 0 arguments." },
		{ Variant::CallError::CALL_NULL_INSTANCE, "mine", "mine Base Instance is null" },
		// Without a text of the node's own the kind still says what failed.
		{ Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE, "", "Cannot convert argument 1 to int." },
		{ Variant::CallError::CALL_METHOD_NOT_FOUND, "", "Invalid Call." },
	};
	for (const Case &c : cases) {
		SetUp();
		add_function("f");
		int n = add("f", stepper(1, 0, [c](VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &r_error, String &r_text) {
			r_error.error = c.kind;
			r_error.arg_index = 0;
			r_error.expected_type = Variant::INT;
			r_text = c.text;
			return 0;
		}));
		vs->sequence_connect("f", 0, 0, n);
		ScriptOwner owner(vs);
		ErrorCapture errors;
		call_on(owner.object, "f", {});
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last(), c.reported);
		EXPECT_EQ(errors.errors[0].line, n);
	}

	// An operator failing inside a dependency is reported at its own id.
	SetUp();
	add_function("g", 1);
	int o = add("g", op(Variant::OP_NEGATE));
	int r = add("g", ret(true));
	vs->sequence_connect("g", 0, 0, r);
	vs->data_connect("g", 0, 0, o, 0);
	vs->data_connect("g", o, 0, r, 0);
	ScriptOwner owner(vs);
	ErrorCapture errors;
	EXPECT_EQ(call_on(owner.object, "g", { "text" }), Variant());
	EXPECT_EQ(errors.last(), "Negate: Invalid argument of type: String");
	EXPECT_EQ(errors.errors[0].line, o);
	EXPECT_EQ(call_on(owner.object, "g", { 3 }), Variant(-3)); // the instance still works

	// An operator in a loop failing on a later pass reports the operands,
	// not the String its earlier pass produced.
	SetUp();
	add_function("h", 1);
	int it = add("h", make<VisualScriptIterator>());
	int cat = add("h", op(Variant::OP_ADD));
	int set = add("h", local<VisualScriptLocalVarSet>("acc"));
	vs->get_node("h", cat)->set_default_input_value(1, "x");
	vs->sequence_connect("h", 0, 0, it);
	vs->data_connect("h", 0, 0, it, 0);
	vs->data_connect("h", it, 0, cat, 0);
	vs->data_connect("h", cat, 0, set, 0);
	vs->sequence_connect("h", it, 0, set);
	ScriptOwner looped(vs);
	Array items;
	items.push_back("a");
	items.push_back(1);
	errors.clear();
	call_on(looped.object, "h", { items });
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last(), "Add: Invalid arguments: A: int  B: String");
	EXPECT_EQ(errors.errors[0].line, cat);
}

TEST_F(VisualScriptExecutorTest, FunctionsWithoutAStartNode) {
	vs->add_function("_process");
	add_function("ok");
	ErrorCapture errors;
	ScriptOwner owner(vs);
	EXPECT_TRUE(errors.has("Condition \"function.node < 0\" is true. Continuing."));
	EXPECT_TRUE(owner.instance()->has_method("_process"));
	Variant::CallError ce;
	call_on(owner.object, "_process", { 0.1 }, &ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_METHOD_NOT_FOUND);
	call_on(owner.object, "ok", {}, &ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
}

// A connection naming a node or port the graph lacks is skipped with its
// report; the function is still set up and runs.
TEST_F(VisualScriptExecutorTest, ConnectionsToMissingNodesOrPortsAreSkipped) {
	struct Case {
		bool data;
		int from, port, to, to_port;
		const char *report;
	};
	const Case cases[] = {
		{ true, 99, 0, 1, 0, "Condition \"!instances.has(dc.from_node)\" is true. Continuing." },
		{ true, 0, 0, 99, 0, "Condition \"!instances.has(dc.to_node)\" is true. Continuing." },
		{ true, 0, 5, 1, 0, "Condition \"dc.from_port >= from->output_port_count\" is true. Continuing." },
		{ true, 0, 0, 1, 3, "Condition \"dc.to_port >= to->input_port_count\" is true. Continuing." },
		{ false, 99, 0, 1, 0, "Condition \"!instances.has(sc.from_node)\" is true. Continuing." },
		{ false, 0, 0, 99, 0, "Condition \"!instances.has(sc.to_node)\" is true. Continuing." },
		{ false, 0, 4, 1, 0, "Condition \"sc.from_output >= from->sequence_output_count\" is true. Continuing." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		vs.instance();
		add_function("f", 1);
		vs->add_node("f", 1, ret(true));
		vs->sequence_connect("f", 0, 0, 1);
		if (c.data) {
			vs->data_connect("f", c.from, c.port, c.to, c.to_port);
		} else {
			vs->sequence_connect("f", c.from, c.port, c.to);
		}
		ErrorCapture errors;
		ScriptOwner owner(vs);
		EXPECT_TRUE(errors.has(c.report)) << errors.last();
		Variant::CallError ce;
		call_on(owner.object, "f", { 7 }, &ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	}
}

// A function calling itself without end is stopped near the end of the
// thread's stack, not at the depth setting, which sizes only the debugger's
// call stack. The refusal is reported once; each level that fails because
// of the call below it then reports its own failure, as any failed step does.
TEST_F(VisualScriptExecutorTest, CallDepthLimit) {
	add_function("f");
	Object *self = nullptr;
	int depth = 0;
	int n = add("f", stepper(1, 0, [&self, &depth](VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &r_error, String &r_error_str) {
		depth++;
		Variant::CallError ce;
		self->call("f", nullptr, 0, ce);
		if (ce.error != Variant::CallError::CALL_OK) {
			r_error = ce;
			r_error_str = "the call below failed";
		}
		return 0;
	}));
	vs->sequence_connect("f", 0, 0, n);
	ScriptOwner owner(vs);
	self = owner.object;
	int saved = VisualScriptLanguage::singleton->max_call_depth;
	VisualScriptLanguage::singleton->max_call_depth = 40;
	ErrorCapture errors;
	call_on(owner.object, "f", {});
	VisualScriptLanguage::singleton->max_call_depth = saved;
	EXPECT_GT(depth, 40);
	EXPECT_FALSE(errors.has("Stack overflow: visual script calls nested deeper than 40."));
	EXPECT_TRUE(errors.has("Stack overflow: the thread's stack ran out after " + std::to_string(depth - 1) + " nested visual script calls.") ||
			errors.has("Stack overflow: the thread's stack ran out after " + std::to_string(depth) + " nested visual script calls."))
			<< depth << ": " << errors.last();
	int overflows = 0, failures = 0;
	for (const CapturedError &e : errors.errors) {
		overflows += e.error.rfind("Stack overflow: ", 0) == 0;
		failures += e.error.find("the call below failed") != std::string::npos;
	}
	EXPECT_EQ(overflows, 1);
	EXPECT_EQ(failures, depth) << errors.last();
}

// A step that goes on past a refused call below it (here by dropping the
// call's result) leaves the failures after it reported: only the calls that
// fail because of the refusal stay quiet.
TEST_F(VisualScriptExecutorTest, FailureAfterAGotOverRefusalIsReported) {
	add_function("f");
	Object *self = nullptr;
	int depth = 0;
	int recurse = add("f", stepper(1, 0, [&self, &depth](VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &, String &) {
		depth++;
		self->call("f");
		depth--;
		return 0;
	}));
	int fail = add("f", stepper(1, 0, [&depth](VisualScriptNodeInstance::StartMode, Variant *, Variant::CallError &r_error, String &r_error_str) {
		if (depth == 0) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			r_error_str = "failed at the top";
		}
		return 0;
	}));
	vs->sequence_connect("f", 0, 0, recurse);
	vs->sequence_connect("f", recurse, 0, fail);
	ScriptOwner owner(vs);
	self = owner.object;
	int saved = VisualScriptLanguage::singleton->max_call_depth;
	VisualScriptLanguage::singleton->max_call_depth = 3;
	ErrorCapture errors;
	call_on(owner.object, "f", {});
	VisualScriptLanguage::singleton->max_call_depth = saved;
	bool stack_ran_out = false;
	for (const CapturedError &e : errors.errors) {
		stack_ran_out = stack_ran_out || e.error.rfind("Stack overflow: the thread's stack ran out after ", 0) == 0;
	}
	EXPECT_TRUE(stack_ran_out) << errors.last();
	EXPECT_TRUE(errors.has("failed at the top")) << errors.last();
}

TEST_F(VisualScriptExecutorTest, SuspendAndResume) {
	std::vector<Array> payloads;
	add_function("f", 1);
	int y = add("f", yielder(&payloads));
	int r = add("f", ret(true));
	vs->sequence_connect("f", 0, 0, y);
	vs->sequence_connect("f", y, 0, r);
	vs->data_connect("f", 0, 0, r, 0);
	ScriptOwner owner(vs);

	Ref<VisualScriptFunctionState> state = call_on(owner.object, "f", { "kept" });
	ASSERT_TRUE(state.is_valid());
	EXPECT_TRUE(state->is_valid());
	Array args;
	args.push_back(1);
	args.push_back(2);
	EXPECT_EQ(state->resume(args), Variant("kept"));
	ASSERT_EQ(payloads.size(), 1u);
	EXPECT_EQ(Variant(payloads[0]), Variant(args));
	EXPECT_FALSE(state->is_valid());
	ErrorCapture errors;
	EXPECT_EQ(state->resume(Array()), Variant());
	EXPECT_EQ(errors.last(), "Condition \"function == StringName()\" is true. Returned: Variant()");

	// A state made by name holds nothing.
	Ref<VisualScriptFunctionState> blank = Object::cast_to<VisualScriptFunctionState>(ClassDB::instance("VisualScriptFunctionState"));
	EXPECT_FALSE(blank->is_valid());

	// Dropped without a resume, and resumed after the owner went: the
	// parked values are released once and nothing runs.
	Ref<VisualScriptFunctionState> dropped = call_on(owner.object, "f", { "x" });
	dropped.unref();
	Ref<VisualScriptFunctionState> orphan = call_on(owner.object, "f", { "y" });
	owner.free_now();
	errors.clear();
	EXPECT_EQ(orphan->resume(Array()), Variant());
	EXPECT_EQ(payloads.size(), 1u);
	EXPECT_FALSE(orphan->is_valid());
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(VisualScriptExecutorTest, ResumedBySignalAndSuspendedAgain) {
	std::vector<Array> payloads;
	add_function("f");
	Ref<Reference> emitter;
	emitter.instance();
	emitter->add_user_signal(MethodInfo("fired", PropertyInfo(Variant::INT, "x")));
	Reference *emitter_ptr = emitter.ptr();
	int wait = add("f", stepper(1, 1, [emitter_ptr, &payloads](VisualScriptNodeInstance::StartMode p_mode, Variant *p_mem, Variant::CallError &, String &) {
		if (p_mode == VisualScriptNodeInstance::START_MODE_RESUME_YIELD) {
			payloads.push_back(*p_mem);
			return 0;
		}
		Ref<VisualScriptFunctionState> state;
		state.instance();
		Array binds;
		binds.push_back(7);
		state->connect_to_signal(emitter_ptr, "fired", binds);
		*p_mem = state;
		return int(VisualScriptNodeInstance::STEP_YIELD_BIT);
	}));
	int again = add("f", yielder());
	vs->sequence_connect("f", 0, 0, wait);
	vs->sequence_connect("f", wait, 0, again);
	ScriptOwner owner(vs);

	Ref<VisualScriptFunctionState> first = call_on(owner.object, "f", {});
	ASSERT_TRUE(first.is_valid());
	first.unref(); // the connection keeps it alive
	emitter->emit_signal("fired", 5);
	ASSERT_EQ(payloads.size(), 1u);
	Array expected;
	expected.push_back(5);
	expected.push_back(7);
	EXPECT_EQ(Variant(payloads[0]), Variant(expected));
	emitter->emit_signal("fired", 6); // one-shot
	EXPECT_EQ(payloads.size(), 1u);
}

TEST_F(VisualScriptExecutorTest, Constants) {
	Ref<VisualScriptConstant> c = make<VisualScriptConstant>();
	EXPECT_EQ(c->get_output_value_port_info(0).name, "Null");
	c->set_constant_type(Variant::INT);
	EXPECT_EQ(c->get_constant_value(), Variant(0));
	c->set_constant_value(5);
	c->set_constant_type(Variant::INT); // the same type keeps the value
	EXPECT_EQ(c->get_constant_value(), Variant(5));
	c->set_constant_type(Variant::REAL);
	EXPECT_EQ(c->get_constant_value().get_type(), Variant::REAL);
	c->set_constant_value(2.5);

	Ref<VisualScriptBasicTypeConstant> b = make<VisualScriptBasicTypeConstant>();
	EXPECT_EQ(b->get_text(), "Nil");
	b->set_basic_type(Variant::VECTOR2);
	EXPECT_NE(b->get_basic_type_constant(), StringName()); // the first name of the type
	b->set_basic_type_constant("ONE");
	EXPECT_EQ(b->get_text(), "Vector2.ONE");

	add_function("f");
	int ci = add("f", c);
	int bi = add("f", b);
	int m = add("f", op(Variant::OP_MULTIPLY));
	int r = add("f", ret(true));
	vs->sequence_connect("f", 0, 0, r);
	vs->data_connect("f", bi, 0, m, 0);
	vs->data_connect("f", ci, 0, m, 1);
	vs->data_connect("f", m, 0, r, 0);
	Ref<VisualScriptBasicTypeConstant> bad = make<VisualScriptBasicTypeConstant>();
	bad->set_basic_type(Variant::VECTOR2);
	bad->set_basic_type_constant("NOPE");
	vs->add_function("g");
	vs->add_node("g", 60, make<VisualScriptFunction>());
	int badi = add("g", bad);
	int r2 = add("g", ret(true));
	vs->sequence_connect("g", 60, 0, r2);
	vs->data_connect("g", badi, 0, r2, 0);

	ScriptOwner owner(vs);
	EXPECT_EQ(call_on(owner.object, "f", {}), Variant(Vector2(2.5, 2.5)));
	ErrorCapture errors;
	EXPECT_EQ(call_on(owner.object, "g", {}), Variant());
	EXPECT_EQ(errors.last(), "Invalid constant name, pick a valid basic type constant.");
	EXPECT_EQ(errors.errors[0].line, badi);
}

// index(base, i) reads base[i]; poke(base, i, v) writes it, seen through a
// shared array.
TEST_F(VisualScriptExecutorTest, IndexGetAndSet) {
	add_function("index", 2);
	int g = add("index", make<VisualScriptIndexGet>());
	int r = add("index", ret(true));
	vs->sequence_connect("index", 0, 0, r);
	vs->data_connect("index", 0, 0, g, 0);
	vs->data_connect("index", 0, 1, g, 1);
	vs->data_connect("index", g, 0, r, 0);
	vs->add_function("poke");
	Ref<VisualScriptFunction> entry = make<VisualScriptFunction>();
	entry->set("argument_count", 3);
	vs->add_node("poke", 70, entry);
	int s = add("poke", make<VisualScriptIndexSet>());
	vs->sequence_connect("poke", 70, 0, s);
	for (int i = 0; i < 3; i++) {
		vs->data_connect("poke", 70, i, s, i);
	}

	ScriptOwner owner(vs);
	Array a;
	a.push_back(10);
	a.push_back(20);
	EXPECT_EQ(call_on(owner.object, "index", { a, 1 }), Variant(20));
	call_on(owner.object, "poke", { a, 0, "x" });
	EXPECT_EQ(a[0], Variant("x"));
	Vector2 v(1, 2);
	call_on(owner.object, "poke", { v, "x", 9 }); // a copy: nothing changes outside
	EXPECT_EQ(v, Vector2(1, 2));

	ErrorCapture errors;
	call_on(owner.object, "index", { 5, 0 });
	EXPECT_EQ(errors.last(), "Invalid get: 5");
	call_on(owner.object, "poke", { 5, 0, 1 });
	EXPECT_EQ(errors.last(), "Invalid set: 0");
}

// The scene lookups need a node; on another object they stop with a report.
TEST_F(VisualScriptExecutorTest, SceneLookupsOffANode) {
	Ref<VisualScriptSelf> self_node = make<VisualScriptSelf>();
	EXPECT_EQ(self_node->get_output_value_port_info(0).name, "instance");
	EXPECT_EQ(self_node->guess_output_type(nullptr, 0).class_name, StringName("Object"));
	vs->set_instance_base_type("Node2D");
	struct Case {
		Ref<VisualScriptNode> node;
		const char *error;
	};
	const Case cases[] = {
		{ self_node, "" },
		{ make<VisualScriptSceneNode>(), "Base object is not a Node!" },
		{ make<VisualScriptSceneTree>(), "Base object is not a Node!" },
	};
	for (const Case &c : cases) {
		SetUp();
		vs->set_instance_base_type("Node2D");
		add_function("f");
		int n = add("f", c.node);
		int r = add("f", ret(true));
		vs->sequence_connect("f", 0, 0, r);
		vs->data_connect("f", n, 0, r, 0);
		ScriptOwner owner(vs);
		ErrorCapture errors;
		Variant got = call_on(owner.object, "f", {});
		EXPECT_EQ(errors.last(), c.error);
		if (!*c.error) {
			EXPECT_EQ(got, Variant(owner.object));
			EXPECT_EQ(self_node->get_output_value_port_info(0).name, "Node2D");
			EXPECT_EQ(self_node->guess_output_type(nullptr, 0).script, Ref<Script>(vs));
		}
	}
}

// PI comes out as the nearest 32-bit float; a class constant is looked up
// once, and a bad name stops the call.
TEST_F(VisualScriptExecutorTest, MathGlobalAndClassConstants) {
	Ref<VisualScriptMathConstant> pi = make<VisualScriptMathConstant>();
	pi->set_math_constant(VisualScriptMathConstant::MATH_CONSTANT_PI);
	EXPECT_EQ(pi->get_output_value_port_info(0).name, "PI");
	ErrorCapture errors;
	Ref<VisualScriptGlobalConstant> global = make<VisualScriptGlobalConstant>();
	EXPECT_EQ(global->get_output_value_port_info(0).name, "MARGIN_LEFT");
	Ref<VisualScriptClassConstant> cls = make<VisualScriptClassConstant>();
	cls->set_base_type("VisualScriptYield");
	EXPECT_NE(cls->get_class_constant(), StringName()); // one of the class's own names
	cls->set_class_constant("YIELD_WAIT");

	struct Case {
		Ref<VisualScriptNode> node;
		Variant expected;
	};
	Ref<VisualScriptClassConstant> bad = make<VisualScriptClassConstant>();
	bad->set_class_constant("NOPE");
	const Case cases[] = {
		{ pi, double(float(3.141592653589793)) },
		{ global, 0 },
		{ cls, 3 },
		{ bad, Variant() },
	};
	for (const Case &c : cases) {
		function_returning(c.node);
		ScriptOwner owner(vs);
		errors.clear();
		EXPECT_EQ(call_on(owner.object, "f", {}), c.expected);
		EXPECT_EQ(errors.count(), c.expected.get_type() == Variant::NIL ? 1u : 0u);
	}
	EXPECT_EQ(errors.last(), "Invalid constant name, pick a valid class constant.");
}

TEST_F(VisualScriptExecutorTest, PreloadAndResourcePath) {
	Ref<VisualScriptPreload> pre = make<VisualScriptPreload>();
	EXPECT_EQ(pre->get_output_value_port_info(0).name, "<empty>");
	Ref<Resource> res;
	res.instance();
	pre->set_preload(res);
	EXPECT_EQ(pre->get_output_value_port_info(0).name, "Resource"); // no path, no name
	res->set_name("named");
	EXPECT_EQ(pre->get_output_value_port_info(0).name, "named");
	EXPECT_EQ(pre->get_output_value_port_info(0).hint_string, "Resource");
	Ref<VisualScriptResourcePath> path = make<VisualScriptResourcePath>();
	path->set_resource_path("res://a.png");
	EXPECT_EQ(path->get_output_value_port_info(0).name, "res://a.png");

	add_function("f");
	int p = add("f", pre);
	int q = add("f", path);
	int eq = add("f", op(Variant::OP_EQUAL));
	int sel = add("f", make<VisualScriptSelect>());
	int r = add("f", ret(true));
	// path == "res://a.png" ? preload : null
	vs->get_node("f", eq)->set_default_input_value(1, "res://a.png");
	vs->data_connect("f", q, 0, eq, 0);
	vs->data_connect("f", eq, 0, sel, 0);
	vs->data_connect("f", p, 0, sel, 1);
	vs->data_connect("f", sel, 0, r, 0);
	vs->sequence_connect("f", 0, 0, r);
	ScriptOwner owner(vs);
	EXPECT_EQ(call_on(owner.object, "f", {}), Variant(res));
}

// A custom signal emitted on the owner reaches a call parked on it.
TEST_F(VisualScriptExecutorTest, EmitSignalOnTheOwner) {
	vs->add_custom_signal("hit");
	vs->custom_signal_add_argument("hit", Variant::INT, "damage");
	vs->custom_signal_add_argument("hit", Variant::STRING, "source");
	vs->add_custom_signal("died");
	add_function("fire", 2);
	Ref<VisualScriptEmitSignal> emit = make<VisualScriptEmitSignal>();
	EXPECT_EQ(emit->get_caption(), "Emit ");
	int e = add("fire", emit);
	emit->set_signal("hit");
	EXPECT_EQ(emit->get_input_value_port_count(), 2);
	EXPECT_EQ(emit->get_input_value_port_info(1).name, "source");
	EXPECT_EQ(emit->get_input_value_port_info(0).type, Variant::INT);
	List<PropertyInfo> props;
	emit->get_property_list(&props);
	String hint = "(none)";
	for (List<PropertyInfo>::Element *P = props.front(); P; P = P->next()) {
		if (P->get().name == "signal") {
			hint = P->get().hint_string;
		}
	}
	EXPECT_EQ(hint, "died,hit");
	vs->sequence_connect("fire", 0, 0, e);
	vs->data_connect("fire", 0, 0, e, 0);
	vs->data_connect("fire", 0, 1, e, 1);

	std::vector<Array> payloads;
	Object *owner_ptr = nullptr;
	vs->add_function("wait");
	Ref<VisualScriptFunction> entry = make<VisualScriptFunction>();
	vs->add_node("wait", 50, entry);
	int w = add("wait", stepper(1, 1, [&owner_ptr, &payloads](VisualScriptNodeInstance::StartMode p_mode, Variant *p_mem, Variant::CallError &, String &) {
		if (p_mode == VisualScriptNodeInstance::START_MODE_RESUME_YIELD) {
			payloads.push_back(*p_mem);
			return 0;
		}
		Ref<VisualScriptFunctionState> state;
		state.instance();
		state->connect_to_signal(owner_ptr, "hit", Array());
		*p_mem = state;
		return int(VisualScriptNodeInstance::STEP_YIELD_BIT);
	}));
	vs->sequence_connect("wait", 50, 0, w);

	ScriptOwner owner(vs);
	owner_ptr = owner.object;
	Ref<VisualScriptFunctionState> parked = call_on(owner.object, "wait", {});
	ASSERT_TRUE(parked.is_valid());
	call_on(owner.object, "fire", { 12, "trap" });
	ASSERT_EQ(payloads.size(), 1u);
	Array expected;
	expected.push_back(12);
	expected.push_back("trap");
	EXPECT_EQ(Variant(payloads[0]), Variant(expected));
	EXPECT_FALSE(parked->is_valid());
}

// What a wait node shows in each mode; a mode none of the waits knows is
// kept as given and shows a bare "Wait".
TEST_F(VisualScriptExecutorTest, WaitCaptionAndText) {
	struct Case {
		int mode;
		float time;
		const char *caption;
		const char *text;
	};
	const Case cases[] = {
		{ VisualScriptYield::YIELD_TO_CALLER, 1.0f, "Yield", "" },
		{ VisualScriptYield::YIELD_FRAME, 1.0f, "Wait", "Next Frame" },
		{ VisualScriptYield::YIELD_PHYSICS_FRAME, 1.0f, "Wait", "Next Physics Frame" },
		{ VisualScriptYield::YIELD_WAIT, 1.0f, "Wait", "1 sec(s)" },
		{ VisualScriptYield::YIELD_WAIT, 0.5f, "Wait", "0.5 sec(s)" },
		{ VisualScriptYield::YIELD_WAIT, 2.25f, "Wait", "2.25 sec(s)" },
		{ 7, 1.0f, "Wait", "" },
	};
	for (const Case &c : cases) {
		Ref<VisualScriptYield> wait = make<VisualScriptYield>();
		wait->set_yield_mode(c.mode);
		wait->set_wait_time(c.time);
		EXPECT_EQ(int(wait->get_yield_mode()), c.mode);
		EXPECT_EQ(wait->get_caption(), c.caption) << c.mode;
		EXPECT_EQ(wait->get_text(), c.text) << c.mode;
	}
}

TEST_F(VisualScriptExecutorTest, WaitForASignal) {
	Ref<VisualScriptYieldSignal> wait = make<VisualScriptYieldSignal>();
	EXPECT_EQ(wait->get_caption(), "WaitSignal");
	EXPECT_EQ(wait->get_text(), "  ()");
	wait->set_signal("script_changed");
	add_function("f", 1);
	int w = add("f", wait);
	int r = add("f", ret(true));
	vs->get_node("f", r)->set_default_input_value(0, "resumed");
	vs->sequence_connect("f", 0, 0, w);
	vs->sequence_connect("f", w, 0, r);

	ScriptOwner owner(vs);
	Ref<VisualScriptFunctionState> parked = call_on(owner.object, "f", { 0 });
	ASSERT_TRUE(parked.is_valid());
	owner.object->emit_signal("script_changed");
	EXPECT_FALSE(parked->is_valid());

	// On an input object: a missing one stops the call with a report.
	SetUp();
	Ref<VisualScriptYieldSignal> on_input = make<VisualScriptYieldSignal>();
	on_input->set_call_mode(VisualScriptYieldSignal::CALL_MODE_INSTANCE);
	EXPECT_EQ(on_input->get_input_value_port_info(0).type, Variant::OBJECT);
	on_input->set_signal("changed");
	on_input->set_base_type("Resource");
	EXPECT_EQ(on_input->get_text(), "  Resource.changed()");
	add_function("g", 1);
	int wi = add("g", on_input);
	vs->sequence_connect("g", 0, 0, wi);
	vs->data_connect("g", 0, 0, wi, 0);
	ScriptOwner other(vs);
	ErrorCapture errors;
	EXPECT_EQ(call_on(other.object, "g", { Variant() }), Variant());
	EXPECT_EQ(errors.last(), "Supplied instance input is null.");
	// An object without the signal: the connection reports it, and the call
	// parks on a state that only a resume continues.
	Object plain;
	errors.clear();
	parked = call_on(other.object, "g", { &plain });
	ASSERT_TRUE(parked.is_valid());
	EXPECT_EQ(errors.last(), "Condition \"!signal_is_valid\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_TRUE(parked->is_valid());
	parked->resume(Array());
	EXPECT_FALSE(parked->is_valid());
	Ref<Resource> res;
	res.instance();
	parked = call_on(other.object, "g", { res });
	ASSERT_TRUE(parked.is_valid());
	res->emit_changed();
	EXPECT_FALSE(parked->is_valid());

	errors.clear();
	on_input->set_call_mode(7);
	EXPECT_EQ(on_input->get_call_mode(), VisualScriptYieldSignal::CALL_MODE_INSTANCE);
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(VisualScriptExecutorTest, InstanceInterface) {
	Ref<VisualScriptFunction> entry = add_function("f");
	entry->set("rpc/mode", 1);
	vs->add_function("no_entry");
	vs->add_variable("shown", 1, true);
	vs->add_variable("hidden", 2, false);
	ScriptOwner owner(vs);
	VisualScriptInstance *si = owner.instance();
	EXPECT_TRUE(si->set("hidden", "changed"));
	EXPECT_FALSE(si->set("nope", 1));
	Variant v;
	EXPECT_TRUE(si->get("hidden", v));
	EXPECT_EQ(v, Variant("changed"));
	List<PropertyInfo> props;
	si->get_property_list(&props);
	ASSERT_EQ(props.size(), 1);
	EXPECT_EQ(props.front()->get().name, "shown");
	ErrorCapture errors;
	bool valid = true;
	EXPECT_EQ(si->get_property_type("nope", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(owner.object->get("shown"), Variant(1));
	EXPECT_EQ(si->get_rpc_mode("f"), 1);
	EXPECT_EQ(si->get_rpc_mode("no_entry"), 0);
	EXPECT_EQ(si->get_rset_mode("shown"), 0);
	List<MethodInfo> methods;
	si->get_method_list(&methods);
	EXPECT_EQ(methods.size(), 2); // the function without an entry node too

	// A function whose "_to_string" answers an int gives no text.
	SetUp();
	add_function("_to_string");
	int n = add("_to_string", ret(true));
	vs->sequence_connect("_to_string", 0, 0, n);
	vs->get_node("_to_string", n)->set_default_input_value(0, 5);
	ScriptOwner other(vs);
	errors.clear();
	bool ok = true;
	EXPECT_EQ(other.instance()->to_string(&ok), "");
	EXPECT_FALSE(ok);
	EXPECT_EQ(errors.count(), 1u);
}

} // namespace QV_TEST_UNIT
