// The type cast (class and script tests, its refusals), and the ports of
// the engine singleton and input action nodes; their run-time answers come
// from the real engine in the programs (calls.qv).

#include "modules/visual_script/visual_script_engine_nodes.h"
#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

#include "core/object/resource.h"

namespace QV_TEST_UNIT {

// Builds a small graph around a node, runs it through a script owner and compares the returned
// value and the captured errors with a table. For the cast, build_cast wires one branch per
// outcome, so the value f returns shows which sequence port was taken, and the node id it returns
// is matched against the line of the reported error. The singleton and action nodes are mostly
// asked for their ports directly; the action node is also run as a data input of a return node.
class VisualScriptEngineNodesTest : public VisualScriptTest {
protected:
	// f(x): "yes" returns the cast's output, "no" returns "no".
	int build_cast(const Ref<VisualScriptTypeCast> &p_cast) {
		// A new script for each call, so that a table loop can add "f" again without meeting the
		// graph of the case before.
		vs.instance();
		add_function("f", 1);
		int c = add("f", p_cast);
		int yes = add("f", ret(true));
		Ref<VisualScriptReturn> no = ret(true);
		int n = add("f", no);
		// Nothing is connected to this node's value input, so it returns this default; the other
		// return takes the cast's output instead.
		no->set_default_input_value(0, "no");
		vs->sequence_connect("f", 0, 0, c);
		vs->sequence_connect("f", c, 0, yes);
		vs->sequence_connect("f", c, 1, n);
		vs->data_connect("f", 0, 0, c, 0);
		vs->data_connect("f", c, 0, yes, 0);
		return c;
	}
};

TEST_F(VisualScriptEngineNodesTest, TypeCastBranches) {
	Ref<VisualScriptTypeCast> cast = make<VisualScriptTypeCast>();
	EXPECT_EQ(cast->get_text(), "Is Object?");
	EXPECT_EQ(cast->get_output_sequence_port_text(0), "yes");
	EXPECT_EQ(cast->get_output_sequence_port_text(1), "no");
	EXPECT_EQ(cast->get_output_value_port_info(0).hint_string, "Object");

	// A script and one extending nothing else, kept in the resource cache.
	Ref<VisualScript> wanted = make<VisualScript>();
	wanted->set_path("res://wanted.vs");
	Ref<Resource> not_a_script = make<Resource>();
	not_a_script->set_path("res://plain.tres");
	Object with_wanted;
	with_wanted.set_script(wanted.ptr());
	Ref<VisualScript> other = make<VisualScript>();
	Object with_other;
	with_other.set_script(other.ptr());
	Reference *ref = memnew(Reference);
	Ref<Reference> hold(ref);
	Object *gone = memnew(Object);
	// The Variant is made while the object still lives and outlasts it, so the last row passes a
	// reference to an object that is gone. It must end in the same report as the plain int 5.
	Variant freed = gone;
	memdelete(gone);

	struct Case {
		const char *label;
		const char *base_type;
		const char *script;
		Variant input;
		Variant expected; // the input on "yes", "no" on "no"
		const char *error;
	};
	// A script path, when given, decides alone: "script matches" says yes although a plain Object
	// is no Resource, and "other script" says no although its class fits Object. A path with
	// nothing loaded behind it is a plain "no", while a path holding some other resource fails the
	// call.
	const Case cases[] = {
		{ "derived class", "Object", "", hold, hold, "" },
		{ "same class", "Reference", "", hold, hold, "" },
		{ "unrelated class", "Resource", "", hold, "no", "" },
		{ "script matches", "Resource", "res://wanted.vs", &with_wanted, &with_wanted, "" },
		{ "other script", "Object", "res://wanted.vs", &with_other, "no", "" },
		{ "no script", "Object", "res://wanted.vs", hold, "no", "" },
		{ "script not loaded", "Object", "res://missing.vs", &with_wanted, "no", "" },
		{ "path not a script", "Object", "res://plain.tres", &with_wanted, Variant(), "Script path is not a script: res://plain.tres" },
		{ "not an object", "Object", "", 5, Variant(), "Instance is null" },
		{ "freed object", "Object", "", freed, Variant(), "Instance is null" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		Ref<VisualScriptTypeCast> n = make<VisualScriptTypeCast>();
		n->set_base_type(c.base_type);
		n->set_base_script(c.script);
		int id = build_cast(n);
		ScriptOwner owner(vs);
		ErrorCapture errors;
		Variant got = call_on(owner.object, "f", { c.input });
		// Wrapped in a String because comparing two const char pointers would compare addresses,
		// not text.
		if (String(c.error) == "") {
			EXPECT_EQ(errors.count(), 0u) << errors.last();
			EXPECT_EQ(got, c.expected);
		} else {
			EXPECT_EQ(errors.last(), c.error);
			// The line of a script error carries the id of the node that failed, here the cast.
			EXPECT_EQ(errors.errors[0].line, id);
		}
	}
	with_wanted.set_script(nullptr);
	with_other.set_script(nullptr);
}

TEST_F(VisualScriptEngineNodesTest, SingletonAndActionPorts) {
	Ref<VisualScriptEngineSingleton> s = make<VisualScriptEngineSingleton>();
	s->set_singleton("Input");
	EXPECT_EQ(s->get_output_value_port_info(0).name, "Input");
	EXPECT_EQ(s->get_output_value_port_info(0).type, Variant::OBJECT);
	EXPECT_FALSE(s->has_input_sequence_port());

	Ref<VisualScriptInputAction> a = make<VisualScriptInputAction>();
	EXPECT_EQ(a->get_caption(), "Action ");
	struct Mode {
		int mode;
		const char *port;
	};
	// A mode outside the four is kept: its port has no name and its step
	// leaves the output as the call began it (Nil).
	const Mode modes[] = { { 0, "pressed" }, { 1, "not pressed" }, { 2, "just pressed" }, { 3, "just released" }, { 4, "" }, { -1, "" } };
	// Captures across the whole loop, so modes 4 and -1 must be taken without a report too.
	ErrorCapture errors;
	for (const Mode &m : modes) {
		SCOPED_TRACE(m.mode);
		a->set_action_mode(m.mode);
		EXPECT_EQ(a->get_action_mode(), m.mode);
		EXPECT_EQ(a->get_output_value_port_info(0).name, m.port);
	}
	EXPECT_EQ(errors.count(), 0u);
	add_function("f");
	int action = add("f", a);
	int r = add("f", ret(true));
	vs->sequence_connect("f", 0, 0, r);
	vs->data_connect("f", action, 0, r, 0);
	for (int mode : { 1, 7 }) {
		a->set_action_mode(mode);
		ScriptOwner owner(vs);
		// A failed call also returns Nil, so for mode 7 only this status shows that the call
		// succeeded with an empty output.
		Variant::CallError ce;
		Variant result = call_on(owner.object, "f", {}, &ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(result, mode == 1 ? Variant(true) : Variant()) << mode; // nothing pressed: "not pressed" holds
	}
	a->set_action_name("jump");
	EXPECT_EQ(a->get_caption(), "Action jump");
	for (const char *name : { "data/engine_singleton", "data/action", "flow_control/type_cast" }) {
		EXPECT_TRUE(VisualScriptLanguage::singleton->create_node_from_name(name).is_valid()) << name;
	}
}

} // namespace QV_TEST_UNIT
