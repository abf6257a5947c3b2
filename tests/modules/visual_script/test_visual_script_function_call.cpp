// The method-call node: its ports by call mode, remote mode and defaults,
// the stored signature standing in for methods that cannot be looked up,
// the per-type factory, and calls run through graphs with their failures.

#include "modules/visual_script/visual_script_function_call.h"
#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

namespace QV_TEST_UNIT {

class VisualScriptFunctionCallTest : public VisualScriptTest {
protected:
	// Builds a call node with the function set last. Setting the function takes the number of
	// default arguments from the class that the mode and base type lead to, so those have to be in
	// place first.
	Ref<VisualScriptFunctionCall> call_node(int p_mode, const char *p_function, const char *p_base = "Object", int p_rpc = 0) {
		Ref<VisualScriptFunctionCall> n = make<VisualScriptFunctionCall>();
		n->set_call_mode(p_mode);
		n->set_base_type(p_base);
		n->set_rpc_call_mode(p_rpc);
		n->set_function(p_function);
		return n;
	}
};

TEST_F(VisualScriptFunctionCallTest, PortsFollowTheMethodAndModes) {
	typedef VisualScriptFunctionCall F;
	struct Case {
		int mode;
		const char *function;
		int rpc;
		int use_defaults; // -1: as the method sets it
		// An instance call has a port for the object, a remote mode that names a peer adds one,
		// and the method's arguments follow, less the defaults in use. For "connect" on an
		// instance with RPC_RELIABLE_TO_ID that is 1 + 1 + 5 - 2 = 5. With RPC_UNRELIABLE and no
		// defaults it is 1 + 0 + 5 - 0 = 6.
		int inputs;
		// Instance calls hand the object on through output 0, ahead of any result: "connect" has
		// two outputs, while "disconnect", which returns nothing, keeps just the object.
		int outputs;
		bool sequence;
		const char *caption;
	};
	// connect(signal, target, method, binds = [], flags = 0) returns an error code.
	const Case cases[] = {
		{ F::CALL_MODE_SELF, "", F::RPC_DISABLED, -1, 0, 1, true, "  ()" },
		// Without a script, self and path calls find no class to take defaults from.
		{ F::CALL_MODE_SELF, "connect", F::RPC_DISABLED, -1, 5, 1, true, "  connect()" },
		{ F::CALL_MODE_INSTANCE, "connect", F::RPC_RELIABLE_TO_ID, -1, 5, 2, true, "  Object.connect()" },
		{ F::CALL_MODE_INSTANCE, "connect", F::RPC_UNRELIABLE, 0, 6, 2, true, "  Object.connect()" },
		{ F::CALL_MODE_INSTANCE, "connect", F::RPC_DISABLED, 100, 1, 2, true, "  Object.connect()" },
		{ F::CALL_MODE_INSTANCE, "disconnect", F::RPC_DISABLED, -1, 4, 1, true, "  Object.disconnect()" },
		{ F::CALL_MODE_SINGLETON, "no_such_method", F::RPC_DISABLED, -1, 0, 1, true, ":no_such_method()" },
		{ F::CALL_MODE_NODE_PATH, "connect", F::RPC_DISABLED, -1, 5, 1, true, " [].connect()" },
		// Modes past the tables are kept: an unknown call mode is shown as a
		// call on the base type, and any remote mode from 3 on names a peer.
		{ 7, "connect", F::RPC_DISABLED, -1, 5, 1, true, "  Object.connect()" },
		{ F::CALL_MODE_INSTANCE, "connect", 7, -1, 5, 2, true, "  Object.connect()" },
	};
	for (const Case &c : cases) {
		Ref<F> n = call_node(c.mode, c.function, "Object", c.rpc);
		// The override comes after call_node(), because setting the function picks a count of its
		// own. A count past the method's arguments drops them all: 100 on "connect" leaves just
		// the instance port.
		if (c.use_defaults >= 0) {
			n->set_use_default_args(c.use_defaults);
		}
		SCOPED_TRACE(std::string(c.function) + " mode " + std::to_string(c.mode));
		EXPECT_EQ(n->get_input_value_port_count(), c.inputs);
		EXPECT_EQ(n->get_output_value_port_count(), c.outputs);
		EXPECT_EQ(n->has_input_sequence_port(), c.sequence);
		EXPECT_EQ(n->get_output_sequence_port_count(), c.sequence ? 1 : 0);
		EXPECT_EQ(n->get_caption(), String(c.caption));
		// The test on c.rpc relies on RPC_DISABLED being 0; an unknown remote mode such as 7 is
		// labelled like the known ones.
		EXPECT_EQ(n->get_text(), String(c.rpc ? "RPC" : ""));
	}

	// With both extra ports present, the object comes first and the peer second, so the method's
	// own arguments start at port 2.
	Ref<F> inst = call_node(F::CALL_MODE_INSTANCE, "connect", "Object", F::RPC_RELIABLE_TO_ID);
	EXPECT_EQ(inst->get_input_value_port_info(0).name, "instance");
	EXPECT_EQ(inst->get_input_value_port_info(0).type, Variant::OBJECT);
	EXPECT_EQ(inst->get_input_value_port_info(1).name, "peer_id");
	EXPECT_EQ(inst->get_input_value_port_info(2).type, Variant::NIL);
	EXPECT_EQ(inst->get_input_value_port_info(2).name, "");
}

TEST_F(VisualScriptFunctionCallTest, BasicTypeFactoryAndPorts) {
	typedef VisualScriptFunctionCall F;
	// The third part of the name selects the type and the fourth the method.
	Ref<F> n = create_basic_type_call_node("functions/by_type/Vector2/normalized");
	ASSERT_TRUE(n.is_valid());
	EXPECT_EQ(n->get_call_mode(), F::CALL_MODE_BASIC_TYPE);
	EXPECT_EQ(n->get_basic_type(), Variant::VECTOR2);
	EXPECT_EQ(n->get_function(), StringName("normalized"));
	EXPECT_EQ(n->get_caption(), "Vector2.normalized()");
	// The value the method is called on is an input, named after its type in lower case.
	// "normalized" takes no arguments, so it is the only one, and the sole output is the result,
	// as basic types are not passed through.
	EXPECT_EQ(n->get_input_value_port_count(), 1);
	EXPECT_EQ(n->get_input_value_port_info(0).name, "vector2");
	EXPECT_EQ(n->get_output_value_port_count(), 1);

	// Every argument of a built-in method has a port, defaults or not.
	Ref<F> find = create_basic_type_call_node("functions/by_type/String/find");
	ASSERT_TRUE(find.is_valid());
	// The factory presets the default count to all the method has. Unlike in an instance call,
	// that count does not reduce the ports checked next.
	EXPECT_EQ(find->get_use_default_args(), Variant::get_method_default_arguments(Variant::STRING, "find").size());
	EXPECT_EQ(find->get_input_value_port_count(), 1 + Variant::get_method_argument_types(Variant::STRING, "find").size());

	struct Bad {
		const char *name;
		const char *report;
	};
	// Type names match by case, so "vector2" finds no type and the search ends at VARIANT_MAX. The
	// second name splits into three parts, one short of the four needed.
	const Bad bad[] = {
		{ "functions/by_type/vector2/normalized", "Condition \"type == Variant::VARIANT_MAX\" is true. Returned: Ref<VisualScriptNode>()" },
		{ "functions/by_type/Vector2", "Condition \"path.size() < 4\" is true. Returned: Ref<VisualScriptNode>()" },
	};
	for (const Bad &b : bad) {
		ErrorCapture errors;
		EXPECT_TRUE(create_basic_type_call_node(b.name).is_null()) << b.name;
		EXPECT_EQ(errors.last(), b.report);
	}

	List<String> names;
	VisualScriptLanguage::singleton->get_registered_node_names(&names);
	int by_type = 0;
	for (List<String>::Element *E = names.front(); E; E = E->next()) {
		const String &name = E->get();
		if (name.begins_with("functions/by_type/")) {
			by_type++;
			// No call nodes are registered for these types. The closing slash makes the prefix
			// cover a whole type name.
			for (const char *empty : { "Nil/", "bool/", "int/", "float/", "Object/" }) {
				EXPECT_FALSE(name.begins_with(String("functions/by_type/") + empty)) << name.utf8().get_data();
			}
		}
	}
	// Without this floor the loop above would also pass if no by-type name were registered.
	EXPECT_GT(by_type, 100);
	EXPECT_TRUE(VisualScriptLanguage::singleton->create_node_from_name("functions/by_type/RID/get_id").is_valid());
	EXPECT_TRUE(Object::cast_to<F>(VisualScriptLanguage::singleton->create_node_from_name("functions/call").ptr()));
}

// A signature the run cannot look up comes from the stored cache; a script
// path that is not loaded leaves it alone when the function is set again.
TEST_F(VisualScriptFunctionCallTest, StoredSignatureStandsIn) {
	typedef VisualScriptFunctionCall F;
	Ref<F> n = make<F>();
	n->set_call_mode(F::CALL_MODE_INSTANCE);
	n->set_base_type("NoSuchClass");
	n->set_base_script("res://not_loaded.vs");
	// Two untyped parameters; with the instance port they make the three inputs expected below.
	MethodInfo mi("remote_sum", PropertyInfo(), PropertyInfo());
	// The const flag decides the sequence ports once the mode is switched to self: a const method
	// then needs no place in the sequence.
	mi.flags |= METHOD_FLAG_CONST;
	// The signature is stored before the function is set, so the port counts below show that
	// set_function() did not clear it.
	n->set("argument_cache", Dictionary(mi));
	n->set_function("remote_sum");
	EXPECT_EQ(n->get_input_value_port_count(), 3);
	EXPECT_EQ(n->get_output_value_port_count(), 2);
	EXPECT_TRUE(n->has_input_sequence_port()); // instance calls keep their sequence ports
	n->set_call_mode(F::CALL_MODE_SELF);
	EXPECT_FALSE(n->has_input_sequence_port());
	EXPECT_EQ(Dictionary(n->get("argument_cache"))["args"].operator Array().size(), 2);

	// Usage 0 keeps what does not apply to a mode out of the stored form.
	List<PropertyInfo> props;
	n->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		// The node is in self mode by now, so even base_script, which was given a path above, has
		// to stay out of storage.
		if (p.name == "base_script" || p.name == "basic_type" || p.name == "node_path" || p.name == "singleton") {
			EXPECT_EQ(p.usage, 0u) << p.name.utf8().get_data();
		}
	}
}

TEST_F(VisualScriptFunctionCallTest, CallsRunThroughGraphs) {
	typedef VisualScriptFunctionCall F;
	struct Case {
		const char *label;
		Ref<F> node;
		std::vector<Variant> args;
		// The output wired to the return node: for instance calls 0 is the object passed through
		// and 1 the result.
		int result_port;
		Variant expected;
		const char *error; // "" for none
	};
	Ref<F> missing = call_node(F::CALL_MODE_SELF, "no_such_method");
	Ref<F> missing_quiet = call_node(F::CALL_MODE_SELF, "no_such_method");
	// Turning validation off silences the report of the failed call; the result is Nil either way.
	missing_quiet->set_validate(false);
	Ref<F> by_path = call_node(F::CALL_MODE_NODE_PATH, "get_class");
	by_path->set_validate(false); // its own failure is reported all the same
	Ref<F> singleton = call_node(F::CALL_MODE_SINGLETON, "get_class");
	singleton->set_singleton("NoSuchSingleton");
	// Declared before the cases, whose arguments point to it, so it outlives them.
	Object target;
	const Case cases[] = {
		{ "self", call_node(F::CALL_MODE_SELF, "get_class"), {}, 0, "Object", "" },
		{ "self with argument", call_node(F::CALL_MODE_SELF, "has_method"), { "get_class" }, 0, true, "" },
		{ "basic type", create_basic_type_call_node("functions/by_type/String/to_upper"), { "abc" }, 0, "ABC", "" },
		{ "instance result", call_node(F::CALL_MODE_INSTANCE, "get_class"), { &target }, 1, "Object", "" },
		{ "instance passes through", call_node(F::CALL_MODE_INSTANCE, "get_class"), { &target }, 0, &target, "" },
		{ "missing method", missing, {}, 0, Variant(), "Invalid Call." },
		{ "missing method, not validated", missing_quiet, {}, 0, Variant(), "" },
		{ "path on an object", by_path, {}, 0, Variant(), "Base object is not a Node!" },
		{ "unknown singleton", singleton, {}, 0, Variant(), "Invalid singleton name: 'NoSuchSingleton'" },
		{ "unknown mode calls nothing", call_node(7, "get_class"), {}, 0, Variant(), "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		vs.instance();
		add_function("f", int(c.args.size()));
		int call = add("f", c.node);
		int r = add("f", ret(true));
		// Node 0 is the function's entry. A call with sequence ports runs between entry and
		// return. One without them, such as String.to_upper, is left out of the sequence and
		// evaluated when the return node asks for its value.
		vs->sequence_connect("f", 0, 0, c.node->has_input_sequence_port() ? call : r);
		if (c.node->has_input_sequence_port()) {
			vs->sequence_connect("f", call, 0, r);
		}
		// Argument i of "f" feeds input i of the call, so for instance calls the first argument is
		// the object itself.
		for (int i = 0; i < int(c.args.size()); i++) {
			vs->data_connect("f", 0, i, call, i);
		}
		vs->data_connect("f", call, c.result_port, r, 0);
		ScriptOwner owner(vs);
		ErrorCapture errors;
		Variant result = call_on(owner.object, "f", c.args);
		if (String(c.error) == "") {
			EXPECT_EQ(errors.count(), 0u) << errors.last();
			EXPECT_EQ(result, c.expected);
		} else {
			// This has to be an ASSERT, since errors[0] is read below.
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_NE(errors.last().find(c.error), std::string::npos) << "[" << errors.last() << "]";
			// The executor reports the id of the failing node as the line number.
			EXPECT_EQ(errors.errors[0].line, call);
		}
	}
}

} // namespace QV_TEST_UNIT
