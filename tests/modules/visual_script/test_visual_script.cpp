// The visual script resource: graph editing and its guards, connection keys
// and pruning, the editing lock of live instances, variables and custom
// signals, reflection, the node base's default values, the stored form and
// the language object.

#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

#include <functional>

#include "core/object/class_db.h"
#include "core/variant/global_constants.h"
#include "modules/visual_script/visual_script_constructors.h"
#include "modules/visual_script/visual_script_expression.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_function_call.h"
#include "modules/visual_script/visual_script_lists.h"
#include "modules/visual_script/visual_script_property_nodes.h"

namespace QV_TEST_UNIT {

TEST_F(VisualScriptTest, FunctionNamesAndRenames) {
	ErrorCapture errors;
	struct Case {
		const char *name;
		bool accepted;
	};
	const Case cases[] = { { "", false }, { "2d", false }, { "_2d", true }, { "a b", false }, { "ok", true } };
	for (const Case &c : cases) {
		errors.clear();
		vs->add_function(c.name);
		EXPECT_EQ(vs->has_function(c.name), c.accepted) << c.name;
		EXPECT_EQ(errors.count(), c.accepted ? 0u : 1u) << c.name;
	}
	EXPECT_EQ(vs->get_function_scroll("ok"), Vector2(-50, -100));

	vs->add_variable("var");
	vs->add_custom_signal("sig");
	vs->add_function("var"); // a function may share a variable's name...
	EXPECT_TRUE(vs->has_function("var"));
	errors.clear();
	vs->rename_function("ok", "sig"); // ...but a rename may not
	EXPECT_EQ(errors.last(), "Condition \"custom_signals.has(p_new_name)\" is true.");
	errors.clear();
	vs->rename_function("ok", "ok");
	EXPECT_EQ(errors.count(), 0u);
	vs->rename_function("ok", "renamed");
	EXPECT_FALSE(vs->has_function("ok"));
	EXPECT_TRUE(vs->has_function("renamed"));
}

TEST_F(VisualScriptTest, NodeIdsAndEntryNodes) {
	add_function("f");
	vs->add_function("g");
	ErrorCapture errors;

	vs->add_node("g", 0, make<VisualScriptWhile>()); // ids are unique across functions
	EXPECT_EQ(errors.last(), "Condition \"E->get().nodes.has(p_id)\" is true.");
	EXPECT_FALSE(vs->has_node("g", 0));

	Ref<VisualScriptFunction> second = make<VisualScriptFunction>();
	vs->add_node("f", 5, second);
	EXPECT_EQ(errors.last(), "Condition \"func.function_id >= 0\" is true.");
	EXPECT_TRUE(second->get_visual_script().is_null()); // nothing was bound

	vs->remove_node("f", 0);
	EXPECT_EQ(vs->get_function_node_id("f"), -1);
	vs->add_node("f", 5, second);
	EXPECT_EQ(vs->get_function_node_id("f"), 5);
	EXPECT_EQ(second->get_visual_script(), vs);

	// Ids outside 24 bits and missing nodes are refused (both would corrupt
	// the connection tables).
	errors.clear();
	vs->add_node("g", -1, make<VisualScriptWhile>());
	vs->add_node("g", 1 << 24, make<VisualScriptWhile>());
	vs->add_node("g", 7, Ref<VisualScriptNode>());
	EXPECT_EQ(errors.count(), 3u);

	EXPECT_FALSE(vs->has_node("g", 99));
	errors.clear();
	EXPECT_EQ(vs->get_node_position("g", 99), Point2());
	EXPECT_EQ(errors.last(), "Condition \"!func.nodes.has(p_id)\" is true. Returned: Point2()");
}

// A node held by several scripts answers the same one of them for the same
// holders, whatever order they took it in: the one at the lowest address.
TEST_F(VisualScriptTest, ANodeSharedByScriptsAnswersOneOfThem) {
	Ref<VisualScript> other;
	other.instance();
	add_function("f");
	other->add_function("f");
	Ref<VisualScriptWhile> node = make<VisualScriptWhile>();
	const Ref<VisualScript> lowest = vs.ptr() < other.ptr() ? vs : other;
	const Ref<VisualScript> highest = vs.ptr() < other.ptr() ? other : vs;

	lowest->add_node("f", 1, node);
	highest->add_node("f", 1, node);
	EXPECT_EQ(node->get_visual_script(), lowest);
	lowest->remove_node("f", 1); // now taken after the other one
	EXPECT_EQ(node->get_visual_script(), highest);
	lowest->add_node("f", 1, node);
	EXPECT_EQ(node->get_visual_script(), lowest);
	highest->remove_node("f", 1);
	EXPECT_EQ(node->get_visual_script(), lowest);
	lowest->remove_node("f", 1);
	EXPECT_TRUE(node->get_visual_script().is_null());
}

TEST_F(VisualScriptTest, ConnectionKeysAndRemoval) {
	add_function("f");
	ErrorCapture errors;
	vs->sequence_connect("f", 40, 65537, 41); // no such nodes: not checked
	EXPECT_TRUE(vs->has_sequence_connection("f", 40, 1, 41));
	vs->data_connect("f", 1, 2, 3, 257);
	EXPECT_TRUE(vs->has_data_connection("f", 1, 2, 3, 1));
	EXPECT_EQ(errors.count(), 0u);
	vs->data_connect("f", 1, 2, 3, 1);
	EXPECT_EQ(errors.last(), "Condition \"func.data_connections.has(dc)\" is true.");

	int w = add("f", make<VisualScriptWhile>());
	vs->sequence_connect("f", 0, 0, w);
	vs->sequence_connect("f", w, 0, w); // to itself
	vs->sequence_connect("f", w, 1, 40);
	vs->remove_node("f", w);
	EXPECT_FALSE(vs->has_sequence_connection("f", 0, 0, w));
	EXPECT_FALSE(vs->has_sequence_connection("f", w, 0, w));
	EXPECT_FALSE(vs->has_sequence_connection("f", w, 1, 40));
	EXPECT_TRUE(vs->has_sequence_connection("f", 40, 1, 41));
}

TEST_F(VisualScriptTest, PortChangesPruneConnections) {
	add_function("f");
	Ref<VisualScriptSequence> seq = make<VisualScriptSequence>();
	seq->set_steps(3);
	int s = add("f", seq);
	Ref<VisualScriptOperator> opn = op(Variant::OP_ADD);
	int o = add("f", opn);
	for (int i = 0; i < 3; i++) {
		vs->sequence_connect("f", s, i, 50 + i);
	}
	vs->sequence_connect("f", 0, 0, s);
	vs->data_connect("f", o, 0, 60, 0);
	vs->data_connect("f", 61, 0, o, 1);
	vs->data_connect("f", 61, 0, o, 0);

	seq->set_steps(1);
	EXPECT_TRUE(vs->has_sequence_connection("f", s, 0, 50));
	EXPECT_FALSE(vs->has_sequence_connection("f", s, 1, 51));
	EXPECT_FALSE(vs->has_sequence_connection("f", s, 2, 52));
	EXPECT_TRUE(vs->has_sequence_connection("f", 0, 0, s));

	opn->set_operator(Variant::OP_NOT); // one input now
	EXPECT_TRUE(vs->has_data_connection("f", 61, 0, o, 0));
	EXPECT_FALSE(vs->has_data_connection("f", 61, 0, o, 1));
	EXPECT_TRUE(vs->has_data_connection("f", o, 0, 60, 0));

	// A removed function's nodes no longer reach the script.
	vs->remove_function("f");
	EXPECT_TRUE(seq->get_visual_script().is_null());
	ErrorCapture errors;
	seq->set_steps(2);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VisualScriptTest, LiveInstancesLockEditing) {
	add_function("f");
	Object *owner = memnew(Object);
	EXPECT_FALSE(vs->instance_has(owner));
	owner->set_script(vs.ptr());
	EXPECT_TRUE(vs->instance_has(owner));

	ErrorCapture errors;
	vs->add_function("g");
	vs->set_node_position("f", 0, Vector2(1, 1));
	vs->add_variable("v");
	vs->rename_function("f", "f");
	EXPECT_EQ(errors.count(), 4u);
	for (const CapturedError &e : errors.errors) {
		EXPECT_EQ(e.error, "Condition \"instances.size()\" is true.");
	}
	errors.clear();
	vs->set_function_scroll("f", Vector2(3, 4));
	vs->sequence_connect("f", 0, 0, 0);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(vs->get_function_scroll("f"), Vector2(3, 4));
	vs->set("data", Dictionary()); // a reload would free the nodes the instance runs
	EXPECT_TRUE(vs->has_function("f"));

	// An instance made later for the same owner takes the first one's place;
	// the first going leaves the lock with it.
	owner->set_script_instance(vs->instance_create(owner));
	EXPECT_TRUE(vs->instance_has(owner));
	errors.clear();
	vs->add_function("g");
	EXPECT_EQ(errors.count(), 1u);

	memdelete(owner);
	EXPECT_FALSE(vs->instance_has(owner));
	errors.clear();
	vs->add_function("g");
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VisualScriptTest, VariablesAndTheirInfo) {
	vs->add_variable("speed", 2.5, true);
	PropertyInfo pi = vs->get_variable_info("speed");
	EXPECT_EQ(pi.type, Variant::REAL);
	EXPECT_EQ(pi.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_TRUE(vs->get_variable_export("speed"));

	vs->rename_variable("speed", "velocity");
	EXPECT_FALSE(vs->has_variable("speed"));
	EXPECT_EQ(vs->get_variable_info("velocity").name, "velocity");
	EXPECT_EQ(double(vs->get_variable_default_value("velocity")), 2.5);

	Dictionary only_type;
	only_type["type"] = int(Variant::INT);
	only_type["name"] = "other";
	vs->call("set_variable_info", "velocity", only_type, Variant(), Variant(), Variant());
	Dictionary back = vs->call("get_variable_info", "velocity", Variant(), Variant(), Variant(), Variant());
	EXPECT_EQ(int(back["type"]), int(Variant::INT));
	EXPECT_EQ(String(back["name"]), "velocity");
	EXPECT_EQ(int(back["usage"]), 7);
	EXPECT_EQ(back.keys()[0], Variant("type"));
	EXPECT_EQ(back.keys()[4], Variant("usage"));
	EXPECT_EQ(vs->get_variable_default_value("velocity").get_type(), Variant::REAL); // not converted

	vs->add_variable("b");
	vs->add_variable("a");
	List<StringName> names;
	names.push_back("z");
	vs->get_variable_list(&names);
	std::vector<std::string> got;
	for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
		got.push_back(String(E->get()).utf8().get_data());
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "a", "b", "velocity", "z" }));
}

// A type number outside the Variant types (from a file or a script) is
// stored as given, without a report, and reads back unchanged; what reads
// it as a type (the ports, the captions, the guessed types) checks it.
TEST_F(VisualScriptTest, TypeNumbersOutsideTheTypesAreStoredAsGiven) {
	vs->add_variable("v", 1);
	vs->add_custom_signal("s");
	vs->custom_signal_add_argument("s", Variant::INT, "a");
	Ref<VisualScriptReturn> r = make<VisualScriptReturn>();
	Ref<VisualScriptOperator> o = make<VisualScriptOperator>();
	Ref<VisualScriptLocalVar> lv = make<VisualScriptLocalVar>();
	// The call and property nodes build ports of their value type, and the
	// expression node ports of its output and input types.
	Ref<VisualScriptFunctionCall> call = make<VisualScriptFunctionCall>();
	Ref<VisualScriptPropertyGet> getter = make<VisualScriptPropertyGet>();
	Ref<VisualScriptPropertySet> setter = make<VisualScriptPropertySet>();
	Ref<VisualScriptExpression> expression = make<VisualScriptExpression>();
	expression->set("input_count", 1);
	Ref<VisualScriptFunction> entry = make<VisualScriptFunction>();
	entry->set("argument_count", 1);
	Ref<VisualScriptSwitch> sw = make<VisualScriptSwitch>();
	sw->set("case_count", 1);
	Ref<VisualScriptConstructor> ctor = make<VisualScriptConstructor>();
	Ref<VisualScriptDeconstruct> split = make<VisualScriptDeconstruct>();
	Ref<VisualScriptComposeArray> array = make<VisualScriptComposeArray>();
	array->set("input_count", 1);
	struct Row {
		const char *what;
		std::function<void(int)> set;
		std::function<int()> get;
		unsigned reports = 0; // a consumer's own report of the type
	};
	const Row rows[] = {
		{ "variable info", [this](int t) { Dictionary d; d["type"] = t; vs->call("set_variable_info", "v", d, Variant(), Variant(), Variant()); }, [this]() { return int(vs->get_variable_info("v").type); } },
		{ "signal argument", [this](int t) { vs->custom_signal_set_argument_type("s", 0, t); }, [this]() { return int(vs->custom_signal_get_argument_type("s", 0)); } },
		{ "return type", [r](int t) { r->set_return_type(t); }, [r]() { return int(r->get_return_type()); } },
		{ "operator type", [o](int t) { o->set_typed(t); }, [o]() { return int(o->get_typed()); } },
		{ "local variable type", [lv](int t) { lv->set_var_type(t); }, [lv]() { return int(lv->get_var_type()); } },
		{ "call node value type", [call](int t) { call->set_basic_type(t); }, [call]() { return int(call->get_basic_type()); } },
		{ "property get value type", [getter](int t) { getter->set_basic_type(t); }, [getter]() { return int(getter->get_basic_type()); } },
		{ "property get stored type", [getter](int t) { getter->set("type_cache", t); }, [getter]() { return int(getter->get("type_cache")); } },
		{ "property set value type", [setter](int t) { setter->set_basic_type(t); }, [setter]() { return int(setter->get_basic_type()); } },
		{ "expression output type", [expression](int t) { expression->set("out_type", t); }, [expression]() { return int(expression->get("out_type")); } },
		{ "expression input type", [expression](int t) { expression->set("input_0/type", t); }, [expression]() { return int(expression->get("input_0/type")); } },
		{ "function argument type", [entry](int t) { entry->set("argument_1/type", t); }, [entry]() { return int(entry->get("argument_1/type")); } },
		{ "switch case type", [sw](int t) { sw->set("case/0", t); }, [sw]() { return int(sw->get("case/0")); } },
		{ "constructor type", [ctor](int t) { ctor->set_constructor_type(t); }, [ctor]() { return int(ctor->get_constructor_type()); } },
		// Its members are read from a value of the type, which construct
		// refuses to make.
		{ "deconstruct type", [split](int t) { split->set_deconstruct_type(t); }, [split]() { return int(split->get_deconstruct_type()); }, 1 },
		{ "list port type", [array](int t) { array->set("input_1/type", t); }, [array]() { return int(array->get_input_value_port_info(0).type); } },
	};
	const Ref<VisualScriptNode> nodes[] = { r, o, lv, call, getter, setter, expression, entry, sw, ctor, split, array };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		row.set(Variant::INT);
		for (int bad : { -1, int(Variant::VARIANT_MAX), 99 }) {
			ErrorCapture errors;
			row.set(bad);
			EXPECT_EQ(errors.count(), row.reports) << bad;
			EXPECT_EQ(row.get(), bad);
		}
	}
	// Every node describes its ports and itself with such types in place.
	for (const Ref<VisualScriptNode> &node : nodes) {
		ErrorCapture errors;
		for (int i = 0; i < node->get_input_value_port_count(); i++) {
			node->get_input_value_port_info(i);
		}
		for (int i = 0; i < node->get_output_value_port_count(); i++) {
			node->get_output_value_port_info(i);
		}
		node->get_caption();
		node->get_text();
		List<PropertyInfo> props;
		node->get_property_list(&props);
	}
	EXPECT_EQ(int(vs->get_variable_info("v").type), 99);
}

// Numbers that index a node's own tables (operator, read mode) come from
// files and scripts too: one outside its table is refused and the node keeps
// what it had, so its ports and texts read inside.
TEST_F(VisualScriptTest, TableIndexesOutsideTheTablesAreRefused) {
	Ref<VisualScriptOperator> o = make<VisualScriptOperator>();
	o->set_operator(Variant::OP_SUBTRACT);
	Ref<VisualScriptPropertyGet> getter = make<VisualScriptPropertyGet>();
	getter->set_call_mode(VisualScriptPropertyGet::CALL_MODE_NODE_PATH);
	struct Row {
		const char *what;
		std::function<void(int)> set;
		std::function<int()> get;
		std::function<String()> read; // a text built from the tables
		int size;
	};
	const Row rows[] = {
		{ "operator", [o](int v) { o->set_operator(v); }, [o]() { return int(o->get_operator()); }, [o]() { return o->get_caption() + String(o->get_input_value_port_info(0).name); }, int(Variant::OP_MAX) },
		{ "property read mode", [getter](int v) { getter->set_call_mode(v); }, [getter]() { return int(getter->get_call_mode()); }, [getter]() { return getter->get_text(); }, int(VisualScriptPropertyGet::CALL_MODE_COUNT) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		const int kept = row.get();
		const String text = row.read();
		for (int bad : { row.size, row.size + 7, -1 }) {
			ErrorCapture errors;
			row.set(bad);
			EXPECT_EQ(errors.count(), 1u) << bad;
			EXPECT_EQ(row.get(), kept) << bad;
			EXPECT_EQ(row.read(), text) << bad;
		}
	}
}

TEST_F(VisualScriptTest, CustomSignalArguments) {
	vs->add_custom_signal("hit");
	vs->custom_signal_add_argument("hit", Variant::INT, "a");
	vs->custom_signal_add_argument("hit", Variant::REAL, "b");
	vs->custom_signal_add_argument("hit", Variant::STRING, "c", -1);
	vs->custom_signal_add_argument("hit", Variant::BOOL, "first", 0);
	auto names = [this]() {
		std::string s;
		for (int i = 0; i < vs->custom_signal_get_argument_count("hit"); i++) {
			s += String(vs->custom_signal_get_argument_name("hit", i)).utf8().get_data();
		}
		return s;
	};
	EXPECT_EQ(names(), "firstabc");
	vs->custom_signal_swap_argument("hit", 0, 3);
	EXPECT_EQ(names(), "cabfirst");
	EXPECT_EQ(vs->custom_signal_get_argument_type("hit", 3), Variant::BOOL);

	ErrorCapture errors;
	vs->custom_signal_remove_argument("hit", 4);
	vs->custom_signal_swap_argument("hit", 0, 9);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_NE(errors.last().find("p_with_argidx"), std::string::npos);
	EXPECT_EQ(vs->custom_signal_get_argument_type("nope", 0), Variant::NIL);
	vs->custom_signal_remove_argument("hit", 0);
	EXPECT_EQ(names(), "abfirst");
}

// An argument's properties name it by its number from 1; any other number,
// however large, is refused and changes nothing.
TEST_F(VisualScriptTest, ArgumentPropertiesOutsideTheListAreRefused) {
	Ref<VisualScriptFunction> entry = add_function("f", 2);
	ErrorCapture errors;
	// The report names the index the name asks for: its number less one.
	const std::pair<const char *, const char *> cases[] = {
		{ "argument_0/type", "-1" },
		{ "argument_3/type", "2" },
		{ "argument_-5/type", "-6" },
		{ "argument_-2147483648/type", "-2147483649" },
		{ "argument_-99999999999/name", "-2147483649" },
		{ "argument_99999999999/name", "2147483646" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		errors.clear();
		entry->set(c.first, int(Variant::INT));
		// A number too long for an int is also reported by its conversion.
		ASSERT_GE(errors.count(), 1u);
		EXPECT_EQ(errors.last(), std::string("Index idx = ") + c.second + " is out of bounds (arguments.size() = 2).");
		EXPECT_FALSE(bool(entry->get(c.first))) << "a read of it fails too";
	}
	entry->set("argument_2/type", int(Variant::INT));
	EXPECT_EQ(int(entry->get("argument_1/type")), int(Variant::NIL));
	EXPECT_EQ(int(entry->get("argument_2/type")), int(Variant::INT));
}

TEST_F(VisualScriptTest, ReflectionLists) {
	Ref<VisualScriptFunction> entry = add_function("f", 2);
	entry->set("argument_1/type", int(Variant::INT));
	entry->set("argument_2/type", int(Variant::REAL));
	vs->add_function("no_entry");
	vs->add_variable("b", 1);
	vs->add_variable("a", 2);
	vs->add_custom_signal("s");

	List<MethodInfo> methods;
	vs->get_script_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(methods.front()->get().name, "f");
	ASSERT_EQ(methods.front()->get().arguments.size(), 2);
	EXPECT_EQ(methods.front()->get().arguments.back()->get().type, Variant::REAL);
	EXPECT_TRUE(vs->has_method("no_entry"));

	EXPECT_EQ(vs->get_method_info("f").flags, uint32_t(METHOD_FLAG_NORMAL));
	entry->set("sequenced/sequenced", false);
	EXPECT_EQ(vs->get_method_info("f").flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST));
	EXPECT_EQ(vs->get_method_info("missing").name, "");

	List<PropertyInfo> props;
	vs->get_script_property_list(&props);
	ASSERT_EQ(props.size(), 2);
	EXPECT_EQ(props.front()->get().name, "a");
	EXPECT_EQ(props.front()->get().usage, 8199u);

	List<MethodInfo> signals;
	vs->get_script_signal_list(&signals);
	ASSERT_EQ(signals.size(), 1);
	EXPECT_TRUE(signals.front()->get().arguments.empty());

	Variant dv = 7;
	EXPECT_FALSE(vs->get_property_default_value("f", dv));
	EXPECT_EQ(int(dv), 7);
	EXPECT_TRUE(vs->get_property_default_value("a", dv));
	EXPECT_EQ(int(dv), 2);
}

TEST_F(VisualScriptTest, DefaultInputValues) {
	Ref<VisualScriptOperator> n = op(Variant::OP_MODULE); // two int ports
	Array values;
	values.push_back("12");
	values.push_back(true);
	values.push_back(3);
	values.push_back(4);
	values.push_back(5);
	n->set("_default_input_values", values);
	n->validate_input_default_values();
	EXPECT_EQ(values.size(), 5); // never shrinks
	EXPECT_EQ(values[0], Variant(12));
	EXPECT_EQ(values[1], Variant(1));
	Array saved = n->get("_default_input_values");
	EXPECT_EQ(saved.size(), 2);
	EXPECT_EQ(values.size(), 2); // the node keeps the trimmed array

	Ref<VisualScriptSelect> sel = make<VisualScriptSelect>();
	ErrorCapture errors;
	EXPECT_EQ(sel->get_default_input_value(0), Variant());
	EXPECT_EQ(errors.count(), 1u);
	add_function("f");
	add("f", sel); // adding validates
	EXPECT_EQ(sel->get_default_input_value(0), Variant(false));
	EXPECT_EQ(sel->get_default_input_value(1), Variant());
}

// A comment is part of the stored graph but never runs; a sequence refuses
// fewer than one step.
TEST_F(VisualScriptTest, CommentsAndSequenceSteps) {
	Ref<VisualScriptComment> c = make<VisualScriptComment>();
	add_function("f");
	int id = add("f", c);
	EXPECT_EQ(c->get_caption(), "Comment");
	EXPECT_EQ(c->get_size(), Size2(150, 150));
	c->set_title("Note");
	EXPECT_EQ(c->get_caption(), "Note");

	Ref<VisualScriptSequence> seq = make<VisualScriptSequence>();
	ErrorCapture errors;
	seq->set_steps(0);
	EXPECT_EQ(errors.last(), "Condition \"p_steps < 1\" is true.");
	EXPECT_EQ(seq->get_steps(), 1);
	// Past the range hint counts are taken as they are; a graph that could
	// not hold so many outputs leaves such a node out when it is set up.
	for (int steps : { 100, 65536, 2000000000 }) {
		seq->set_steps(steps);
		EXPECT_EQ(seq->get_steps(), steps);
	}
	EXPECT_EQ(errors.count(), 1u);
	seq->set_steps(1);

	Dictionary data = vs->get("data");
	Ref<VisualScript> copy;
	copy.instance();
	copy->set("data", data);
	EXPECT_EQ(Ref<VisualScriptComment>(copy->get_node("f", id))->get_title(), "Note");
	ScriptOwner owner(copy);
	EXPECT_NE(owner.instance()->get_node_instance(id), nullptr);
}

TEST_F(VisualScriptTest, StoredFormRoundTrip) {
	vs->set_instance_base_type("Node");
	Ref<VisualScriptFunction> entry = add_function("f", 1);
	vs->set_function_scroll("f", Vector2(5, 6));
	int w = add("f", make<VisualScriptWhile>());
	vs->set_node_position("f", w, Vector2(10, 20));
	vs->sequence_connect("f", 0, 0, w);
	vs->data_connect("f", 0, 0, w, 0);
	vs->add_variable("v", 3, true);
	vs->add_custom_signal("s");
	vs->custom_signal_add_argument("s", Variant::INT, "x");

	Dictionary data = vs->get("data");
	Ref<VisualScript> copy;
	copy.instance();
	copy->set("data", data);
	EXPECT_EQ(copy->get_instance_base_type(), StringName("Node"));
	EXPECT_EQ(copy->get_function_scroll("f"), Vector2(5, 6));
	EXPECT_EQ(copy->get_function_node_id("f"), 0);
	EXPECT_EQ(copy->get_node("f", w), vs->get_node("f", w));
	EXPECT_EQ(copy->get_node_position("f", w), Vector2(10, 20));
	EXPECT_TRUE(copy->has_sequence_connection("f", 0, 0, w));
	EXPECT_TRUE(copy->has_data_connection("f", 0, 0, w, 0));
	EXPECT_EQ(int(copy->get_variable_default_value("v")), 3);
	EXPECT_TRUE(copy->get_variable_export("v"));
	EXPECT_EQ(copy->custom_signal_get_argument_name("s", 0), "x");
	EXPECT_EQ(Dictionary(copy->get("data")).size(), data.size());

	Ref<VisualScript> empty;
	empty.instance();
	empty->set_instance_base_type("Spatial");
	empty->set("data", Dictionary());
	EXPECT_EQ(empty->get_instance_base_type(), StringName("Spatial"));
	EXPECT_FALSE(empty->is_tool());
}

// Reading data first takes every node out of the functions it replaces, so
// a node the new data does not hold no longer names the script (which may
// be freed while the node lives on); a node the data holds is bound again.
TEST_F(VisualScriptTest, StoredFormReleasesTheNodesItReplaces) {
	add_function("f");
	Ref<VisualScriptCondition> kept = make<VisualScriptCondition>();
	Ref<VisualScriptCondition> dropped = make<VisualScriptCondition>();
	add("f", kept);
	Dictionary data = vs->get("data");
	add("f", dropped);
	vs->set("data", data);
	EXPECT_EQ(kept->get_visual_script(), vs);
	EXPECT_TRUE(dropped->get_visual_script().is_null());
	vs->set("data", Dictionary());
	EXPECT_TRUE(kept->get_visual_script().is_null());
	vs.unref();
	EXPECT_TRUE(kept->get_visual_script().is_null());
}

// Older data without "vs_unify" lays every function out beside the last.
TEST_F(VisualScriptTest, StoredFormUnifiesOldPositions) {
	Array functions;
	for (int f = 0; f < 2; f++) {
		Dictionary func;
		func["name"] = f == 0 ? "a" : "b";
		Array nodes;
		const Vector2 corners[] = { Vector2(0, 0), Vector2(200, 100) };
		for (int i = 0; i < 2; i++) {
			nodes.push_back(f * 2 + i + 1);
			nodes.push_back(corners[i]);
			nodes.push_back(make<VisualScriptWhile>());
		}
		func["nodes"] = nodes;
		functions.push_back(func);
	}
	Dictionary data;
	data["functions"] = functions;
	vs->set("data", data);
	EXPECT_EQ(vs->get_node_position("a", 1), Vector2(-100, -150));
	EXPECT_EQ(vs->get_node_position("b", 3), Vector2(100, -50));
	EXPECT_EQ(vs->get_function_scroll("a"), Vector2()); // no "scroll": (0, 0)
}

TEST_F(VisualScriptTest, StoredFormRefusesBadGroups) {
	Dictionary func;
	func["name"] = "f";
	Array nodes;
	nodes.push_back(1);
	nodes.push_back(Vector2());
	nodes.push_back(123); // no node
	nodes.push_back(2);
	nodes.push_back(Vector2()); // incomplete group
	func["nodes"] = nodes;
	Array conns;
	conns.push_back(1);
	conns.push_back(0);
	func["sequence_connections"] = conns;
	Array functions;
	functions.push_back(func);
	Dictionary data;
	data["functions"] = functions;
	data["vs_unify"] = false;

	ErrorCapture errors;
	vs->set("data", data);
	EXPECT_TRUE(vs->has_function("f"));
	EXPECT_FALSE(vs->has_node("f", 1));
	EXPECT_FALSE(vs->has_node("f", 2));
	EXPECT_EQ(errors.count(), 3u);
}

TEST_F(VisualScriptTest, LanguageAnswers) {
	VisualScriptLanguage *lang = VisualScriptLanguage::singleton;
	EXPECT_EQ(lang->get_name(), "VisualScript");
	EXPECT_EQ(lang->get_extension(), "vs");
	List<String> ext;
	ext.push_back("x");
	lang->get_recognized_extensions(&ext);
	EXPECT_EQ(ext.size(), 2);
	EXPECT_EQ(ext.back()->get(), "vs");

	int line = 5, col = 6;
	String err = "kept";
	EXPECT_FALSE(lang->validate("", line, col, err));
	EXPECT_EQ(line, 5);
	EXPECT_EQ(err, "kept");

	Ref<VisualScript> tmpl = lang->get_template("X", "Node2D");
	EXPECT_EQ(tmpl->get_instance_base_type(), StringName("Node2D"));

	ErrorCapture errors;
	lang->add_register_func("flow_control/while", nullptr);
	EXPECT_EQ(errors.last(), "Condition \"register_funcs.has(p_name)\" is true.");
	Ref<VisualScriptNode> w = lang->create_node_from_name("flow_control/while");
	EXPECT_TRUE(Object::cast_to<VisualScriptWhile>(w.ptr()) != nullptr);
	Ref<VisualScriptReturn> r = lang->create_node_from_name("flow_control/return_with_value");
	EXPECT_EQ(r->get_input_value_port_count(), 1);
	Ref<VisualScriptOperator> o = lang->create_node_from_name("operators/logic/not");
	EXPECT_EQ(o->get_caption(), "not A");
	EXPECT_EQ(o->get_input_value_port_info(0).type, Variant::BOOL);

	EXPECT_FALSE(lang->debug_break_error("E")); // no debugger
	EXPECT_EQ(lang->debug_get_stack_level_count(), 0);

	// Virtual classes are known but not made by name.
	EXPECT_TRUE(ClassDB::class_exists("VisualScriptNode"));
	EXPECT_EQ(ClassDB::instance("VisualScriptNode"), nullptr);
}

} // namespace QV_TEST_UNIT
