// The property nodes: reads and writes run through graphs on an object with
// an int and a vector property (plain, compound, one member, on input
// values), their failures, and the ports, captions and hints of the nodes.

#include "modules/visual_script/visual_script_property_nodes.h"
#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

#include "core/math/vector3.h"
#include "core/object/class_db.h"

namespace QV_TEST_UNIT {

// A plain Object with an int and a vector property. The graphs under test reach the values through
// the bound setters and getters, while the tests also touch the public fields directly, so a check
// need not go through the property system.
class VSPropTarget : public Object {
	QVCLASS(VSPropTarget, Object);

public:
	int count = 0;
	Vector2 pos;

	void set_count(int p_count) { count = p_count; }
	int get_count() const { return count; }
	void set_pos(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_pos() const { return pos; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_count", &VSPropTarget::set_count);
		ClassDB::bind_method("get_count", &VSPropTarget::get_count);
		ClassDB::bind_method("set_pos", &VSPropTarget::set_pos);
		ClassDB::bind_method("get_pos", &VSPropTarget::get_pos);
		// A property names its setter and getter by the names they were bound under, so the
		// methods are bound first.
		ADD_PROPERTY(PropertyInfo(Variant::INT, "count"), "set_count", "get_count");
		ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "pos"), "set_pos", "get_pos");
	}
};

// Builds one-node graphs: setter() and getter() configure a node, build() wires it into a function
// "f" of a new script, and call_on() then runs that function on an owner the test makes.
class VisualScriptPropertyTest : public VisualScriptTest {
protected:
	typedef VisualScriptPropertySet S;
	typedef VisualScriptPropertyGet G;

	void SetUp() override {
		VisualScriptTest::SetUp();
		// Needed before any graph is built: the nodes find the type of a property through the
		// class name, as the port checks with set_base_type show.
		ClassDB::register_class<VSPropTarget>();
	}

	Ref<S> setter(int p_mode, const char *p_property, int p_op = S::ASSIGN_OP_NONE, const char *p_index = "") {
		Ref<S> n = make<S>();
		n->set_call_mode(p_mode);
		n->set_property(p_property);
		// Set after the property, because a change to another property name clears the index.
		n->set_index(p_index);
		n->set_assign_op(p_op);
		return n;
	}

	Ref<G> getter(int p_mode, const char *p_property, const char *p_index = "") {
		Ref<G> n = make<G>();
		n->set_call_mode(p_mode);
		n->set_property(p_property);
		n->set_index(p_index);
		return n;
	}

	// f(args...): runs p_node (on the sequence when it has one) with the
	// entry's arguments on its inputs and returns its output p_out (or Nil).
	int build(const Ref<VisualScriptNode> &p_node, int p_args, int p_out) {
		// Each build starts an empty script, so the entry can take id 0 again. The ids from add()
		// go on counting across builds, so the returned id differs from one build to the next.
		vs.instance();
		vs->set_instance_base_type("VSPropTarget");
		add_function("f", p_args);
		int n = add("f", p_node);
		int r = add("f", ret(p_out >= 0));
		bool seq = p_node->has_input_sequence_port();
		// A node without a sequence port is never stepped to: the entry leads straight to the
		// return, and the node runs because the return reads its output. Such a node needs p_out
		// >= 0 to be run at all.
		vs->sequence_connect("f", 0, 0, seq ? n : r);
		if (seq) {
			vs->sequence_connect("f", n, 0, r);
		}
		// Argument i feeds input i, so p_args must not exceed the node's inputs. For an instance
		// write, argument 0 is the object and argument 1 the value.
		for (int i = 0; i < p_args; i++) {
			vs->data_connect("f", 0, i, n, i);
		}
		if (p_out >= 0) {
			vs->data_connect("f", n, p_out, r, 0);
		}
		// The id is what an error report gives as its line, so a caller can check which node was
		// blamed.
		return n;
	}
};

TEST_F(VisualScriptPropertyTest, WritesOnTheRunningObject) {
	struct Case {
		const char *label;
		const char *property;
		int op;
		const char *index;
		// Nil leaves the property unset before the call, for the case whose property does not
		// exist.
		Variant start;
		Variant input;
		// What the property reads after the call, in the failing case too: there the missing
		// property reads as nil.
		Variant expected;
		const char *error; // "" for none
	};
	// The stored value is the left operand and the input the right one: 3 << 2 is 12, and 6 ^ 3 is
	// 110 ^ 011 = 101, which is 5. With an index only that member takes part: x of (3, 4) times 2
	// gives (6, 4).
	const Case cases[] = {
		{ "plain", "count", S::ASSIGN_OP_NONE, "", 1, 3, 3, "" },
		{ "add", "count", S::ASSIGN_OP_ADD, "", 5, 3, 8, "" },
		{ "subtract: old on the left", "count", S::ASSIGN_OP_SUB, "", 10, 4, 6, "" },
		{ "divide", "count", S::ASSIGN_OP_DIV, "", 12, 4, 3, "" },
		{ "shift left", "count", S::ASSIGN_OP_SHIFT_LEFT, "", 3, 2, 12, "" },
		{ "bit xor", "count", S::ASSIGN_OP_BIT_XOR, "", 6, 3, 5, "" },
		{ "one member", "pos", S::ASSIGN_OP_NONE, "x", Vector2(3, 4), 9.5, Vector2(9.5, 4), "" },
		{ "one member, multiplied", "pos", S::ASSIGN_OP_MUL, "x", Vector2(3, 4), 2, Vector2(6, 4), "" },
		// An operator that does not apply gives nil, and nil is written: the
		// int setter takes it as 0.
		{ "operator does not apply", "count", S::ASSIGN_OP_ADD, "", 5, "text", 0, "" },
		// A member the value lacks is not written; the value goes back as it was.
		{ "member the value lacks", "pos", S::ASSIGN_OP_NONE, "z", Vector2(3, 4), 1, Vector2(3, 4), "" },
		{ "member the value lacks, added to", "pos", S::ASSIGN_OP_ADD, "z", Vector2(3, 4), 1, Vector2(3, 4), "" },
		{ "property the object lacks", "nothing", S::ASSIGN_OP_NONE, "", Variant(), 1, Variant(), "Invalid set value '1' on property 'nothing' of type VSPropTarget" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		int n = build(setter(S::CALL_MODE_SELF, c.property, c.op, c.index), 1, -1);
		VSPropTarget *target = memnew(VSPropTarget);
		target->set_script(vs.ptr());
		if (c.start.get_type() != Variant::NIL) {
			target->set(c.property, c.start);
		}
		ErrorCapture errors;
		call_on(target, "f", { c.input });
		// Compared as a String, since comparing the two char pointers would compare addresses and
		// not text.
		if (String(c.error) == "") {
			EXPECT_EQ(errors.count(), 0u) << errors.last();
			EXPECT_EQ(target->get(c.property), c.expected);
		} else {
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last(), c.error);
			EXPECT_EQ(errors.errors[0].line, n);
			EXPECT_EQ(target->get(c.property), c.expected);
		}
		memdelete(target);
	}
}

TEST_F(VisualScriptPropertyTest, WritesOnInputValuesPassThem) {
	// A value is changed as a copy, its input left alone.
	Ref<S> on_value = setter(S::CALL_MODE_BASIC_TYPE, "x");
	on_value->set_basic_type(Variant::VECTOR2);
	// With no sequence port, the write happens when the return reads output 0, which carries the
	// changed value: (1, 2) with x set to 7.5 gives (7.5, 2).
	EXPECT_FALSE(on_value->has_input_sequence_port());
	build(on_value, 2, 0);
	ScriptOwner owner(vs);
	Vector2 in(1, 2);
	EXPECT_EQ(call_on(owner.object, "f", { in, 7.5 }), Variant(Vector2(7.5, 2)));
	EXPECT_EQ(in, Vector2(1, 2));

	// An object is changed in place and passed on, also when the write fails.
	VSPropTarget target;
	// The script's owner is a plain Object without a count, so the addition can only land in the
	// object passed as argument 0: 2 + 5 = 7.
	build(setter(S::CALL_MODE_INSTANCE, "count", S::ASSIGN_OP_ADD), 2, 0);
	ScriptOwner second(vs);
	target.count = 2;
	EXPECT_EQ(call_on(second.object, "f", { &target, 5 }), Variant(&target));
	EXPECT_EQ(target.count, 7);

	build(setter(S::CALL_MODE_INSTANCE, "nothing"), 2, 0);
	ScriptOwner third(vs);
	ErrorCapture errors;
	call_on(third.object, "f", { &target, 5 });
	// For a passed object the report adds the value's type, and it names Object although the
	// target is a VSPropTarget.
	EXPECT_EQ(errors.last(), "Invalid set value '5' (int) on property 'nothing' of type Object");

	// A path is resolved from the running object, which must be a Node; the owner is a plain
	// Object, so the call fails whatever the path.
	build(setter(S::CALL_MODE_NODE_PATH, "count"), 1, -1);
	ScriptOwner fourth(vs);
	// Drops the report of the call before, so that last() can only be from this one.
	errors.clear();
	call_on(fourth.object, "f", { 1 });
	EXPECT_EQ(errors.last(), "Base object is not a Node!");
}

TEST_F(VisualScriptPropertyTest, Reads) {
	VSPropTarget target;
	target.count = 4;
	target.pos = Vector2(3, 5);
	// Made apart from the table because getter() does not choose a basic type, and this node needs
	// Vector3 to read a "y".
	Ref<G> vec3 = getter(G::CALL_MODE_BASIC_TYPE, "y");
	vec3->set_basic_type(Variant::VECTOR3);
	struct Case {
		const char *label;
		Ref<G> node;
		// Its size is also the argument count of the function's entry.
		std::vector<Variant> args;
		Variant expected;
		const char *error;
	};
	const Case cases[] = {
		{ "self", getter(G::CALL_MODE_SELF, "count"), {}, 4, "" },
		{ "self, one member", getter(G::CALL_MODE_SELF, "pos", "x"), {}, 3.0, "" },
		{ "self, whole value", getter(G::CALL_MODE_SELF, "pos"), {}, Vector2(3, 5), "" },
		{ "instance", getter(G::CALL_MODE_INSTANCE, "count"), { &target }, 4, "" },
		{ "value member", vec3, { Vector3(1, 2, 3) }, 2.0, "" },
		{ "missing property", getter(G::CALL_MODE_SELF, "nothing"), {}, Variant(), "Invalid index property name." },
		{ "nil instance", getter(G::CALL_MODE_INSTANCE, "count"), { Variant() }, Variant(), "Invalid index property name." },
		{ "missing member gives nil", getter(G::CALL_MODE_SELF, "pos", "z"), {}, Variant(), "" },
		{ "path from an object", getter(G::CALL_MODE_NODE_PATH, "count"), {}, Variant(), "Base object is not a Node!" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		build(c.node, int(c.args.size()), 0);
		VSPropTarget *owner = memnew(VSPropTarget);
		owner->count = 4;
		owner->pos = Vector2(3, 5);
		owner->set_script(vs.ptr());
		ErrorCapture errors;
		Variant got = call_on(owner, "f", c.args);
		if (String(c.error) == "") {
			EXPECT_EQ(errors.count(), 0u) << errors.last();
			EXPECT_EQ(got, c.expected);
		} else {
			EXPECT_EQ(errors.last(), c.error);
		}
		memdelete(owner);
	}
}

// The reading node offers its path texts to a project translation; the
// writing node gives them as they are.
TEST_F(VisualScriptPropertyTest, OnlyReadsTranslateThePathTexts) {
	// Swaps the global translation function for one that marks its text with "~", and puts the old
	// one back on any way out of the test, so later tests are not affected.
	struct Translated {
		// A member initializer runs before the constructor's body, so this holds the function as
		// it was before the swap.
		String (*saved)(const String &) = rtr_func;
		Translated() {
			rtr_func = [](const String &p_text) { return "~" + p_text; };
		}
		~Translated() { rtr_func = saved; }
	} translated;
	build(setter(S::CALL_MODE_NODE_PATH, "count"), 1, -1);
	ScriptOwner writer(vs);
	ErrorCapture errors;
	call_on(writer.object, "f", { 1 });
	EXPECT_EQ(errors.last(), "Base object is not a Node!");
	build(getter(G::CALL_MODE_NODE_PATH, "count"), 0, 0);
	ScriptOwner reader(vs);
	call_on(reader.object, "f", {});
	EXPECT_EQ(errors.last(), "~Base object is not a Node!");
}

TEST_F(VisualScriptPropertyTest, PortsCaptionsAndHints) {
	Ref<S> s = make<S>();
	EXPECT_EQ(s->get_caption(), "Set ");
	EXPECT_EQ(s->get_text(), "On Self");
	EXPECT_EQ(s->get_input_value_port_count(), 1);
	EXPECT_EQ(s->get_input_value_port_info(0).name, "value");
	EXPECT_EQ(s->get_output_value_port_count(), 0);

	s->set_property("flags");
	s->set_index("x");
	s->set_assign_op(S::ASSIGN_OP_BIT_XOR);
	EXPECT_EQ(s->get_caption(), "BitXor flags.x");
	s->set_property("flags");
	EXPECT_EQ(s->get_index(), StringName("x")); // the same name keeps the index
	s->set_property("other");
	EXPECT_EQ(s->get_index(), StringName());

	// The valid operators are 0 to 10; 11 is the first value past the end and -1 the last before
	// the start. A refused value leaves the operator as it was.
	for (int bad : { 11, -1 }) {
		ErrorCapture errors;
		s->set_assign_op(bad);
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last(), "Index p_op = " + std::to_string(bad) + " is out of bounds (ASSIGN_OP_MAX = 11).");
		EXPECT_EQ(s->get_assign_op(), S::ASSIGN_OP_BIT_XOR);
	}

	s->set_call_mode(S::CALL_MODE_BASIC_TYPE);
	s->set_basic_type(Variant::VECTOR3);
	EXPECT_EQ(s->get_input_value_port_info(0).name, "vector3");
	EXPECT_EQ(s->get_output_value_port_info(0).name, "out");
	EXPECT_EQ(s->get_text(), "On Vector3");
	s->set_call_mode(S::CALL_MODE_INSTANCE);
	s->set_base_type("VSPropTarget");
	s->set_property("pos");
	// Input 0 is now the object, so the value moves to input 1. Its type follows what is written:
	// Vector2 for the whole of pos, a real once the index picks x.
	EXPECT_EQ(s->get_input_value_port_info(1).type, Variant::VECTOR2);
	s->set_index("x");
	EXPECT_EQ(s->get_input_value_port_info(1).type, Variant::REAL);
	EXPECT_EQ(s->get_output_value_port_info(0).name, "pass");

	// A mode past the table is kept; it names no target and writes nothing.
	Ref<S> unknown = setter(7, "count");
	EXPECT_EQ(int(unknown->get_call_mode()), 7);
	EXPECT_EQ(unknown->get_text(), "On ");
	EXPECT_EQ(unknown->get_input_value_port_count(), 1);
	EXPECT_EQ(unknown->get_output_value_port_count(), 0);
	build(unknown, 1, -1);
	VSPropTarget *untouched = memnew(VSPropTarget);
	untouched->count = 4;
	untouched->set_script(vs.ptr());
	{
		ErrorCapture errors;
		call_on(untouched, "f", { 9 });
		EXPECT_EQ(errors.count(), 0u) << errors.last();
	}
	EXPECT_EQ(untouched->count, 4);
	memdelete(untouched);

	// The index offers the members of the stored type, an empty choice first.
	struct Hint {
		Variant::Type type;
		const char *hint;
		uint32_t usage;
	};
	// The leading comma is the empty choice, which stands for the whole value. An int has no
	// members, so there is nothing to offer and the usage is 0.
	const Hint hints[] = { { Variant::VECTOR2, ",x,y", PROPERTY_USAGE_DEFAULT }, { Variant::INT, "", 0 } };
	for (const Hint &h : hints) {
		Ref<G> g = make<G>();
		g->set("type_cache", h.type);
		List<PropertyInfo> props;
		g->get_property_list(&props);
		for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().name == "index") {
				EXPECT_EQ(E->get().hint_string, h.hint);
				EXPECT_EQ(E->get().usage, h.usage);
			}
		}
	}

	// A set index is stored even when no type was stored to offer choices.
	Ref<S> indexed = setter(S::CALL_MODE_SELF, "pos", S::ASSIGN_OP_NONE, "x");
	List<PropertyInfo> props;
	indexed->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "index") {
			// Usage is a set of flags, so only the storage bit is tested. Without it the index
			// would be lost when the script is saved.
			EXPECT_TRUE(E->get().usage & PROPERTY_USAGE_STORAGE);
		}
	}

	Ref<G> g = getter(G::CALL_MODE_INSTANCE, "pos");
	g->set_base_type("VSPropTarget");
	// With no index set, the port is "value." for a property the base type has, and "value" for
	// one it lacks, as checked below.
	EXPECT_EQ(g->get_output_value_port_info(0).name, "value.");
	EXPECT_EQ(g->get_output_value_port_info(0).type, Variant::VECTOR2);
	EXPECT_EQ(g->get_text(), "On Instance");
	EXPECT_EQ(g->get_caption(), "Get pos");
	g->set_property("nothing");
	EXPECT_EQ(g->get_output_value_port_info(0).name, "value");
	EXPECT_EQ(g->get_input_value_port_count(), 1);
	g->set_call_mode(G::CALL_MODE_NODE_PATH);
	EXPECT_EQ(g->get_input_value_port_count(), 0);
	EXPECT_EQ(g->get_text(), "On Scene Node");
}

} // namespace QV_TEST_UNIT
