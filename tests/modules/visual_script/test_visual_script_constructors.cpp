// Constructor and deconstruct nodes: the table of constructor names, nodes
// made from it and run, their refusals, and the member lists of the split
// types with the stored element cache.

#include "modules/visual_script/visual_script_constructors.h"
#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

#include "core/math/vector3.h"

namespace QV_TEST_UNIT {

// Checks nodes that build a value from parts and nodes that split one into its members, both by
// the ports they report and by running them. Each run wires the node between the arguments and the
// return of a function f in a new script, which a ScriptOwner made afterwards calls. Constructors
// come from registered names or from a stored dictionary, and split nodes take their ports from a
// type or from a stored element cache. Stored type numbers outside the known types are expected to
// be kept.
class VisualScriptConstructorsTest : public VisualScriptTest {
protected:
	static Array arr(std::initializer_list<Variant> p_values) {
		Array a;
		for (const Variant &v : p_values) {
			a.push_back(v);
		}
		return a;
	}

	// f(args...) = output p_out of p_node fed by the arguments.
	void build(const Ref<VisualScriptNode> &p_node, int p_args, int p_out) {
		// Replaces the script so that f can be defined again within one test; owners made earlier
		// belong to the script before.
		vs.instance();
		add_function("f", p_args);
		int n = add("f", p_node);
		int r = add("f", ret(true));
		vs->sequence_connect("f", 0, 0, r);
		for (int i = 0; i < p_args; i++) {
			vs->data_connect("f", 0, i, n, i);
		}
		vs->data_connect("f", n, p_out, r, 0);
	}
};

TEST_F(VisualScriptConstructorsTest, ConstructorsFromTheTable) {
	List<String> names;
	VisualScriptLanguage::singleton->get_registered_node_names(&names);
	int constructors = 0;
	for (List<String>::Element *E = names.front(); E; E = E->next()) {
		constructors += E->get().begins_with("functions/constructors/") ? 1 : 0;
	}
	EXPECT_EQ(constructors, 78);

	Ref<VisualScriptConstructor> v2 = create_constructor_node("functions/constructors/Vector2(x, y)");
	ASSERT_TRUE(v2.is_valid());
	EXPECT_EQ(v2->get_caption(), "Construct Vector2");
	ASSERT_EQ(v2->get_input_value_port_count(), 2);
	EXPECT_EQ(v2->get_input_value_port_info(1).name, "y");
	EXPECT_EQ(v2->get_input_value_port_info(1).type, Variant::REAL);
	Ref<VisualScriptConstructor> from_int = create_constructor_node("functions/constructors/float(int)");
	ASSERT_TRUE(from_int.is_valid());
	EXPECT_EQ(from_int->get_input_value_port_info(0).name, "from");
	EXPECT_EQ(from_int->get_input_value_port_info(0).type, Variant::INT);
	{
		ErrorCapture errors;
		// An unknown name gives a null node and exactly one report, not a node with empty ports.
		EXPECT_TRUE(create_constructor_node("functions/constructors/Vector9(x)").is_null());
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last(), "Condition \"!constructor_map.has(p_name)\" is true. Returned: Ref<VisualScriptNode>()");
	}

	build(v2, 2, 0);
	ScriptOwner owner(vs);
	// Arguments are converted to the port types: the integer 3 and the text "4" both become reals.
	// An Array, tried below, cannot, and the constructor fails.
	EXPECT_EQ(call_on(owner.object, "f", { 3, "4" }), Variant(Vector2(3, 4)));
	ErrorCapture errors;
	call_on(owner.object, "f", { Array(), 1 });
	EXPECT_EQ(errors.last(), "Invalid arguments for constructor");

	// A stored argument type outside the table is kept as stored.
	Dictionary bad_arg;
	bad_arg["name"] = "x";
	bad_arg["type"] = 99;
	Dictionary stored;
	stored["args"] = arr({ bad_arg });
	Ref<VisualScriptConstructor> loaded = make<VisualScriptConstructor>();
	loaded->set_constructor(stored);
	ASSERT_EQ(loaded->get_input_value_port_count(), 1);
	EXPECT_EQ(int(loaded->get_input_value_port_info(0).type), 99);

	// A node the class registry makes builds its type's default value.
	Ref<VisualScriptConstructor> bare = make<VisualScriptConstructor>();
	EXPECT_EQ(bare->get_caption(), "Construct Nil");
	bare->set_constructor_type(Variant::VECTOR2);
	build(bare, 0, 0);
	ScriptOwner second(vs);
	EXPECT_EQ(call_on(second.object, "f", {}), Variant(Vector2()));
}

TEST_F(VisualScriptConstructorsTest, DeconstructsMembers) {
	Ref<VisualScriptDeconstruct> color = VisualScriptLanguage::singleton->create_node_from_name("functions/deconstruct/Color");
	ASSERT_TRUE(color.is_valid());
	std::vector<std::string> names;
	for (int i = 0; i < color->get_output_value_port_count(); i++) {
		names.push_back(color->get_output_value_port_info(i).name.utf8().get_data());
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "r", "g", "b", "a", "h", "s", "v", "r8", "g8", "b8", "a8" }));
	// Port 7 is r8, the first of the four integer forms of the channels.
	EXPECT_EQ(color->get_output_value_port_info(7).type, Variant::INT);

	Ref<VisualScriptDeconstruct> t = make<VisualScriptDeconstruct>();
	EXPECT_EQ(t->get_caption(), "Deconstruct Nil");
	EXPECT_EQ(t->get_output_value_port_count(), 0);
	t->set_deconstruct_type(Variant::TRANSFORM);
	Array cache = t->get("elem_cache");
	// The cache is one flat list of name and type number in turn, so two members take four
	// entries.
	EXPECT_EQ(String(Variant(cache)), String(Variant(arr({ "basis", 12, "origin", 7 }))));
	{
		ErrorCapture errors;
		// Three entries leave "b" without a type. The whole list is refused with one report, and
		// the two ports of the transform stay.
		t->set("elem_cache", arr({ "a", 3, "b" }));
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(t->get_output_value_port_count(), 2);
	}
	t->set("elem_cache", arr({ "a", 3, "b", 99 })); // no value type: kept as stored
	EXPECT_EQ(int(t->get_output_value_port_info(1).type), 99);
	t->set("elem_cache", arr({ "a", 3, "b", 5 }));
	EXPECT_EQ(t->get_output_value_port_info(1).name, "b");
	EXPECT_EQ(t->get_output_value_port_info(1).type, Variant::VECTOR2);

	Ref<VisualScriptDeconstruct> v2 = make<VisualScriptDeconstruct>();
	v2->set_deconstruct_type(Variant::VECTOR2);
	build(v2, 1, 1);
	ScriptOwner owner(vs);
	// Output 1 is y. Members are fetched by name, so a Vector3 works in a node set for Vector2 and
	// gives its own y, 2.0.
	EXPECT_EQ(call_on(owner.object, "f", { Vector3(1, 2, 3) }), Variant(2.0));
	ErrorCapture errors;
	call_on(owner.object, "f", { 5 });
	// Only y is wired to the return, yet the error names x: the node fetches its members in order
	// and stops at the first one missing.
	EXPECT_EQ(errors.last(), "Can't obtain element 'x' from int");
}

} // namespace QV_TEST_UNIT
