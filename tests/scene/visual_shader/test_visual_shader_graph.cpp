// The graph model: node ids, connections and their refusals (types,
// duplicates, missing ends, cycles), the nodes' port bookkeeping, unique
// uniform names, mode changes, uniform references, the coalesced
// regeneration and the class registrations.

#include "scene/visual_shader/visual_shader_expression.h"
#include "scene/visual_shader/visual_shader_uniform.h"
#include "scene/visual_shader/visual_shader_values.h"
#include "tests/scene/visual_shader/visual_shader_fixture.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Each test builds a small shader through the graph's public calls and then reads the result from
// three sides: the graph's connection list, the nodes' own port state, and the generated text.
// Nodes are often held in a local Ref as well, so that their state can still be read after the
// graph has dropped links or the node itself. Refusals show up as return codes or in the fixture's
// error record, which a test clears just before the calls it means to count. ASSERT is used where
// later lines depend on the outcome, EXPECT where the test can go on. The later tests look at
// nodes and at the class registry without needing a graph.
typedef VisualShader VS;
typedef VisualShaderNode VSN;

// The suite adds nothing to the fixture but its own name; googletest builds a new fixture object
// for each test.
class VisualShaderGraph : public VisualShaderFixture {};

// Registered by a name of its own: the class registry is shared by every
// test of the binary, and other suites register a "ChangeCounter" of theirs.
struct GraphChangeCounter : public Object {
	QVCLASS(GraphChangeCounter, Object);

public:
	// Starts at zero with each object, so a test reads the number of emissions since it connected
	// the counter.
	int count = 0;
	void changed() { count++; }
	// The signal is connected by method name, so the method has to be bound under the same text,
	// "changed".
	static void _bind_methods() { ClassDB::bind_method("changed", &GraphChangeCounter::changed); }
};

TEST_F(VisualShaderGraph, NodeIdsStartAtTwoAndAreRefusedWhenTaken) {
	Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
	// Id 0 belongs to the output node and 1 is refused below, so a graph without further nodes
	// offers 2.
	EXPECT_EQ(s->get_valid_node_id(VS::TYPE_FRAGMENT), 2);
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarConstant"), Vector2(1, 2), 7);
	// The proposal follows the highest id in use, 7 + 1 = 8; the free ids 2 to 6 are passed over.
	EXPECT_EQ(s->get_valid_node_id(VS::TYPE_FRAGMENT), 8);
	EXPECT_EQ(s->get_node_position(VS::TYPE_FRAGMENT, 7), Vector2(1, 2));

	errors.clear();
	// Id 1 is unused here, so this refusal comes from the lower bound and not from a clash.
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarConstant"), Vector2(), 1);
	EXPECT_TRUE(errors.has("Condition \"p_id < 2\" is true.")) << errors.last();
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarConstant"), Vector2(), 7);
	EXPECT_TRUE(errors.has("Condition \"g->nodes.has(p_id)\" is true.")) << errors.last();
	// Id 9 is free in these three calls, which leaves the null node and the types 3 and -1 as the
	// only causes of refusal.
	s->add_node(VS::TYPE_FRAGMENT, Ref<VisualShaderNode>(), Vector2(), 9);
	s->add_node(VS::Type(3), node("VisualShaderNodeScalarConstant"), Vector2(), 9);
	s->add_node(VS::Type(-1), node("VisualShaderNodeScalarConstant"), Vector2(), 9);
	// One error per refused call: id 1, id 7, the null node and two bad types. The clear above
	// matters, as the count is exact.
	EXPECT_EQ(errors.count(), 5u);
	// The output node and node 7; none of the refused calls left a node behind.
	EXPECT_EQ(s->get_node_list(VS::TYPE_FRAGMENT).size(), 2);

	s->remove_node(VS::TYPE_FRAGMENT, 0); // the output node stays
	EXPECT_TRUE(s->get_node(VS::TYPE_FRAGMENT, 0).is_valid());
}

TEST_F(VisualShaderGraph, ConnectionsFollowPortTypesAndRefuseBadEnds) {
	Ref<VisualShader> s = make_shader(Shader::MODE_CANVAS_ITEM);
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarConstant"), Vector2(), 2);
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeTransformConstant"), Vector2(), 3);
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeVectorOp"), Vector2(), 4);
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeTransformFunc"), Vector2(), 5);
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeVectorFunc"), Vector2(), 6);
	// One attempted link and the answer expected from connect_nodes.
	struct Case {
		int from, from_port, to, to_port;
		Error result;
	};
	// The rows run in order on the same graph, so a row relies on those before it: the duplicate
	// needs the first row, and the cycle row needs 4 -> 6 to be in place already. Moving a row can
	// change its result.
	const Case cases[] = {
		{ 2, 0, 4, 0, OK }, // scalar into vector
		{ 2, 0, 4, 0, ERR_ALREADY_EXISTS },
		{ 3, 0, 4, 1, ERR_INVALID_PARAMETER }, // transform into vector
		{ 2, 0, 5, 0, ERR_INVALID_PARAMETER }, // scalar into transform
		{ 3, 0, 5, 0, OK },
		{ 2, 1, 4, 1, ERR_INVALID_PARAMETER }, // no output port 1
		{ 2, 0, 4, 2, ERR_INVALID_PARAMETER }, // no input port 2
		{ 9, 0, 4, 1, ERR_INVALID_PARAMETER }, // no node 9
		{ 2, 0, 9, 0, ERR_INVALID_PARAMETER },
		{ 4, 0, 6, 0, OK },
		{ 6, 0, 4, 1, ERR_INVALID_PARAMETER }, // closes 4 -> 6 -> 4
		{ 6, 0, 6, 0, ERR_INVALID_PARAMETER }, // onto itself
		{ 6, 0, 0, 0, OK },
	};
	for (const Case &c : cases) {
		// The rows share one check, so the trace is what tells which link failed.
		SCOPED_TRACE(testing::Message() << c.from << ":" << c.from_port << " -> " << c.to << ":" << c.to_port);
		EXPECT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, c.from, c.from_port, c.to, c.to_port), c.result);
	}
	List<VS::Connection> list;
	s->get_node_connections(VS::TYPE_FRAGMENT, &list);
	// Only the four rows answered with OK are stored: 2 -> 4, 3 -> 5, 4 -> 6 and 6 -> 0.
	EXPECT_EQ(list.size(), 4);
	EXPECT_TRUE(s->is_node_connection(VS::TYPE_FRAGMENT, 4, 0, 6, 0));
	// A function type out of range has an answer of its own, unlike the bad nodes and ports above,
	// which give ERR_INVALID_PARAMETER.
	EXPECT_EQ(s->connect_nodes(VS::Type(5), 2, 0, 4, 0), ERR_CANT_CONNECT);
	// The generated text stays valid.
	String error;
	// The stored links form the chain 2 -> 4 -> 6 -> output, so the text being compiled has a
	// scalar feeding a vector input. The shader type passed here has to match the mode the shader
	// was made with.
	EXPECT_EQ(compile_with_shading_language(s->get_code(), RedoruRezize::SHADER_CANVAS_ITEM, &error), OK) << error.utf8().get_data();
}

// The forced connect refuses only a link naming a node the graph lacks:
// ports, types, duplicates and cycles are kept (generation meets a cycle).
TEST_F(VisualShaderGraph, ForcedConnectionsRefuseOnlyAbsentNodes) {
	Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
	s->add_node(VS::TYPE_VERTEX, node("VisualShaderNodeScalarFunc"), Vector2(), 2);
	s->add_node(VS::TYPE_VERTEX, node("VisualShaderNodeScalarFunc"), Vector2(), 3);
	// Both counts below start here; the first expects that none of the six odd links is reported.
	errors.clear();
	s->connect_nodes_forced(VS::TYPE_VERTEX, 2, 0, 3, 0);
	s->connect_nodes_forced(VS::TYPE_VERTEX, 3, 0, 2, 0); // closes a cycle
	s->connect_nodes_forced(VS::TYPE_VERTEX, 2, 0, 2, 0); // onto itself
	s->connect_nodes_forced(VS::TYPE_VERTEX, 2, 5, 3, 0); // no output port 5
	s->connect_nodes_forced(VS::TYPE_VERTEX, 2, 0, 3, -1); // no input port -1
	s->connect_nodes_forced(VS::TYPE_VERTEX, 2, 0, 3, 0); // a duplicate
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	s->connect_nodes_forced(VS::TYPE_VERTEX, 40, 0, 2, 0); // absent nodes
	s->connect_nodes_forced(VS::TYPE_VERTEX, 2, 0, 41, 0);
	// One report for each absent end: node 40 as the source, node 41 as the target.
	EXPECT_EQ(errors.count(), 2u);
	// Naming an absent node in a link does not create it.
	EXPECT_FALSE(s->get_node(VS::TYPE_VERTEX, 40).is_valid());
	List<VS::Connection> list;
	s->get_node_connections(VS::TYPE_VERTEX, &list);
	// All six links between nodes 2 and 3 are kept, the repeated 2:0 -> 3:0 as a second entry. The
	// two with absent nodes are not.
	EXPECT_EQ(list.size(), 6);
	// A transform into a scalar (no check of types): an empty input text.
	Ref<VisualShader> t = make_shader(Shader::MODE_SPATIAL);
	// The text is read from this second shader, whose links 4 -> 3 -> output have no cycle, and
	// not from the first, which now holds one.
	t->add_node(VS::TYPE_VERTEX, node("VisualShaderNodeScalarFunc"), Vector2(), 3);
	t->add_node(VS::TYPE_VERTEX, node("VisualShaderNodeTransformConstant"), Vector2(), 4);
	t->connect_nodes_forced(VS::TYPE_VERTEX, 4, 0, 3, 0);
	t->connect_nodes_forced(VS::TYPE_VERTEX, 3, 0, 0, 7); // roughness
	// n_out3p0 is port 0 of node 3. Its function was left at the default, which writes sign, and
	// the parentheses stay empty because no text is made for a transform going into a scalar. This
	// pins the present output; it is not valid shader code.
	EXPECT_NE(code_of(t).find("\tfloat n_out3p0 = sign();\n"), std::string::npos) << code_of(t);
}

TEST_F(VisualShaderGraph, NodesKnowWhichPortsAreConnected) {
	Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
	Ref<VisualShaderNode> a = node("VisualShaderNodeScalarConstant");
	Ref<VisualShaderNode> b = node("VisualShaderNodeScalarOp");
	s->add_node(VS::TYPE_FRAGMENT, a, Vector2(), 2);
	s->add_node(VS::TYPE_FRAGMENT, b, Vector2(), 3);
	// Both inputs of b hang on the same output of a, so that taking one link away leaves a's port
	// still in use.
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 3, 1), OK);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 3, 0), OK);
	EXPECT_TRUE(a->has_output_connection(0));
	EXPECT_TRUE(b->has_input_connection(0));
	EXPECT_TRUE(b->has_input_connection(1));
	// Only the input that lost its link may change. Clearing a's output state on the first
	// disconnect would be wrong while 2:0 -> 3:0 remains.
	s->disconnect_nodes(VS::TYPE_FRAGMENT, 2, 0, 3, 1);
	EXPECT_FALSE(b->has_input_connection(1));
	EXPECT_TRUE(a->has_output_connection(0)); // one connection still leaves
	// Removing b takes its remaining link along, and the neighbour that stays in the graph has to
	// be told: a's output now counts as free.
	s->remove_node(VS::TYPE_FRAGMENT, 3);
	EXPECT_FALSE(a->has_output_connection(0));
	List<VS::Connection> list;
	s->get_node_connections(VS::TYPE_FRAGMENT, &list);
	EXPECT_EQ(list.size(), 0);
}

TEST_F(VisualShaderGraph, UniformNamesAreMadeValidAndUnique) {
	Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
	struct Case {
		const char *asked;
		const char *given;
	};
	// Order matters, as each name given stays taken for the rows after it. A taken name gets the
	// first free number from 2 on. In "3 bad name!" the leading digit and space and the "!" are
	// dropped and the inner space becomes "_". For "tint2" the old number is dropped before a new
	// one is sought: tint, tint2 and tint3 are taken, so it becomes "tint4" and not "tint22".
	const Case cases[] = {
		{ "tint", "tint" },
		{ "tint", "tint2" },
		{ "tint", "tint3" },
		{ "3 bad name!", "bad_name" },
		{ "", "ScalarUniform" },
		{ "tint2", "tint4" },
	};
	int id = 2;
	for (const Case &c : cases) {
		Ref<VisualShaderNodeUniform> u = node("VisualShaderNodeScalarUniform");
		// The name is given while the node is still outside the graph. The check below reads it
		// after add_node, once it has been fitted to the names already there.
		u->set_uniform_name(c.asked);
		s->add_node(VS::TYPE_FRAGMENT, u, Vector2(), id++);
		EXPECT_EQ(u->get_uniform_name(), String(c.given)) << c.asked;
	}
}

TEST_F(VisualShaderGraph, ChangingTheModeDropsTheConnectionsOfInputsAndOutputs) {
	Ref<VisualShader> s = make_shader(Shader::MODE_CANVAS_ITEM);
	// Set under the canvas mode, so that the check further down can show that flags do not survive
	// a change of mode.
	s->set("flags/unshaded", true);
	// The links form uv -> 10 -> 11 -> output: the first leaves an input node, the last enters the
	// output node, and only the middle one joins two nodes whose ports do not depend on the mode.
	const int uv = add_input(s, VS::TYPE_FRAGMENT, "uv");
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeVectorFunc"), Vector2(), 10);
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeVectorFunc"), Vector2(), 11);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, uv, 0, 10, 0), OK);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 10, 0, 11, 0), OK);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 11, 0, 0, 0), OK);
	Ref<VisualShaderNode> input = s->get_node(VS::TYPE_FRAGMENT, uv);
	s->set_mode(Shader::MODE_SPATIAL);
	List<VS::Connection> list;
	s->get_node_connections(VS::TYPE_FRAGMENT, &list);
	// Must stop the test on failure, because the next line reads the front element.
	ASSERT_EQ(list.size(), 1);
	// The one link left is 10 -> 11.
	EXPECT_EQ(list.front()->get().from_node, 10);
	EXPECT_FALSE(s->get("flags/unshaded"));
	// The input node itself stays in the graph, and its port state has to agree with the shortened
	// connection list.
	EXPECT_FALSE(input->has_output_connection(0));
	// "shader_type spatial;" is exactly 20 characters long, so the comparison covers the whole
	// first statement.
	EXPECT_EQ(code_of(s).substr(0, 20), "shader_type spatial;");

	errors.clear();
	// The direct setter and the "mode" property are both tried, one value above the range and one
	// below. Each reports once and leaves the mode as it was.
	s->set_mode(3); // no such mode: refused
	s->set("mode", -1);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(s->get_mode(), Shader::MODE_SPATIAL);
}

TEST_F(VisualShaderGraph, AnInputThatChangesItsTypeLosesItsConnections) {
	Ref<VisualShader> s = make_shader(Shader::MODE_CANVAS_ITEM);
	const int time = add_input(s, VS::TYPE_FRAGMENT, "time");
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarFunc"), Vector2(), 10);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, time, 0, 10, 0), OK);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 10, 0, 0, 1), OK);
	// Held as the input type, since the name is changed on the node itself and the graph has to
	// follow.
	Ref<VisualShaderNodeInput> input = s->get_node(VS::TYPE_FRAGMENT, time);
	// The link may stay because time and alpha are both scalars; only the text behind the port
	// changes, to COLOR.a.
	input->set_input_name("alpha"); // scalar too: kept
	EXPECT_TRUE(s->is_node_connection(VS::TYPE_FRAGMENT, time, 0, 10, 0));
	EXPECT_EQ(input->get_input_real_name(), String("COLOR.a"));
	input->set_input_name("uv"); // a vector now
	EXPECT_FALSE(s->is_node_connection(VS::TYPE_FRAGMENT, time, 0, 10, 0));
	// Both ends are checked, as the dropped link has to be cleared from the target's input and
	// from the source's output.
	EXPECT_FALSE(s->get_node(VS::TYPE_FRAGMENT, 10)->has_input_connection(0));
	EXPECT_FALSE(input->has_output_connection(0));
	// With its link gone, input 0 of node 10 falls back to its default value, 0.0, written as a
	// local variable of its own.
	EXPECT_NE(code_of(s).find("\tfloat n_in10p0 = 0.00000;\n"), std::string::npos) << code_of(s);
}

TEST_F(VisualShaderGraph, UniformReferencesTakeThePortsOfTheUniformTheyName) {
	// Neither node is added to a graph, so the name is resolved without one, for as long as the
	// uniform object lives.
	Ref<VisualShaderNodeUniform> color = node("VisualShaderNodeColorUniform");
	color->set_uniform_name("paint_for_refs");
	Ref<VisualShaderNodeUniformRef> ref = node("VisualShaderNodeUniformRef");
	ref->set_uniform_name("paint_for_refs");
	// The reference mirrors the color uniform: the color as a vector on port 0 and alpha as a
	// scalar on port 1.
	ASSERT_EQ(ref->get_output_port_count(), 2);
	EXPECT_EQ(ref->get_output_port_type(0), VSN::PORT_TYPE_VECTOR);
	EXPECT_EQ(ref->get_output_port_type(1), VSN::PORT_TYPE_SCALAR);
	color.unref(); // gone: the name no longer resolves
	// Setting the same name again makes the reference look it up anew. The lookup now fails, and a
	// single scalar port is the fallback.
	ref->set_uniform_name("paint_for_refs");
	EXPECT_EQ(ref->get_output_port_count(), 1);
	EXPECT_EQ(ref->get_output_port_type(0), VSN::PORT_TYPE_SCALAR);
}

TEST_F(VisualShaderGraph, ABurstOfEditsRegeneratesOnce) {
	// The registry outlives a single test, so the class may already be there when the test is run
	// again in the same process.
	if (!ClassDB::class_exists("GraphChangeCounter")) {
		ClassDB::register_class<GraphChangeCounter>();
	}
	Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
	Ref<VisualShaderNodeScalarConstant> c = node("VisualShaderNodeScalarConstant");
	s->add_node(VS::TYPE_FRAGMENT, c, Vector2(), 2);
	// Links the constant to the output so that its value appears in the generated text.
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 0, 1), OK);
	// Settles the work left by building the graph. Without the read and the flush, updates still
	// queued from the set-up could be counted below.
	s->get_code();
	MessageQueue::get_singleton()->flush();
	// Connected only after the flush, so the count starts from a settled shader.
	GraphChangeCounter counter;
	s->connect("changed", &counter, "changed");
	// A thousand edits with no flush between them; they must merge into one pending update.
	for (int i = 0; i < 1000; i++) {
		c->set_constant(float(i));
	}
	EXPECT_EQ(counter.count, 0); // nothing regenerated yet
	MessageQueue::get_singleton()->flush();
	// One generation: "changed" from the new code, and once more as the text
	// differs from the last.
	EXPECT_EQ(counter.count, 2);
	// The single generation uses the state at the time of the flush, so the last value set, 999,
	// is the one written.
	EXPECT_NE(code_of(s).find("= 999.000000;"), std::string::npos);
	s->get_code(); // up to date: nothing more
	EXPECT_EQ(counter.count, 2);
	// The counter is a local declared after the shader and is destroyed before it, so the
	// connection is taken down while both still exist.
	s->disconnect("changed", &counter, "changed");
}

// The state every node class is born in when made by name, as a stored file
// or a script makes it: its options, its input defaults (port, then value,
// with the value's type) and whether its own code declares its outputs.
TEST_F(VisualShaderGraph, NodesMadeByNameStartWithTheirDefaults) {
	// These have to be Variants of the right type, not merely of equal value: 0.0 is a real and
	// false a boolean, and the loop below compares types too.
	const Variant f0 = 0.0, f1 = 1.0, fh = 0.5, tol = 0.00001, no = false;
	const Variant v0 = Vector3(), v1 = Vector3(1, 1, 1), vh = Vector3(0.5, 0.5, 0.5), id = Transform();
	// The defaults form one flat list of port and value in turn, the same layout
	// get_default_input_values returns.
	struct Case {
		const char *name;
		std::vector<std::pair<const char *, int>> options;
		std::vector<Variant> defaults; // port, value, port, value...
		bool inline_outputs;
	};
	// Ports without a default are absent from the list: Fresnel starts with port 2, so 0 and 1
	// have none. Compare gives three pairs, hence six entries, the last being the tolerance on
	// port 2. A change to any of these defaults changes what a node made by name starts with, so
	// it should be a deliberate one.
	const Case cases[] = {
		{ "VisualShaderNodeCompare", { { "type", 0 }, { "function", 0 }, { "condition", 0 } }, { 0, f0, 1, f0, 2, tol }, true },
		{ "VisualShaderNodeIs", { { "function", 0 } }, { 0, f0 }, true },
		{ "VisualShaderNodeIf", {}, { 0, f0, 1, f0, 2, tol, 3, v0, 4, v0, 5, v0 }, false },
		{ "VisualShaderNodeSwitch", {}, { 0, no, 1, v1, 2, v0 }, false },
		{ "VisualShaderNodeScalarSwitch", {}, { 0, no, 1, f1, 2, f0 }, false },
		{ "VisualShaderNodeScalarUniform", {}, {}, true },
		{ "VisualShaderNodeBooleanUniform", {}, {}, true },
		{ "VisualShaderNodeColorUniform", {}, {}, true },
		{ "VisualShaderNodeVec3Uniform", {}, {}, true },
		{ "VisualShaderNodeTransformUniform", {}, {}, true },
		{ "VisualShaderNodeTextureUniform", { { "texture_type", 0 }, { "color_default", 0 } }, {}, false },
		{ "VisualShaderNodeTextureUniformTriplanar", { { "texture_type", 0 }, { "color_default", 0 } }, {}, false },
		{ "VisualShaderNodeCubeMapUniform", { { "texture_type", 0 }, { "color_default", 0 } }, {}, false },
		{ "VisualShaderNodeTexture", { { "source", 0 }, { "texture_type", 0 } }, {}, true },
		{ "VisualShaderNodeCubeMap", { { "source", 0 }, { "texture_type", 0 } }, {}, false },
		{ "VisualShaderNodeScalarConstant", {}, {}, true },
		{ "VisualShaderNodeBooleanConstant", {}, {}, true },
		{ "VisualShaderNodeColorConstant", {}, {}, true },
		{ "VisualShaderNodeVec3Constant", {}, {}, true },
		{ "VisualShaderNodeTransformConstant", {}, {}, true },
		{ "VisualShaderNodeScalarOp", { { "operator", 0 } }, { 0, f0, 1, f0 }, true },
		{ "VisualShaderNodeVectorOp", { { "operator", 0 } }, { 0, v0, 1, v0 }, true },
		{ "VisualShaderNodeColorOp", { { "operator", 0 } }, { 0, v0, 1, v0 }, true },
		{ "VisualShaderNodeTransformMult", { { "operator", 0 } }, { 0, id, 1, id }, true },
		{ "VisualShaderNodeTransformVecMult", { { "operator", 0 } }, { 0, id, 1, v0 }, true },
		{ "VisualShaderNodeScalarFunc", { { "function", 13 } }, { 0, f0 }, true },
		{ "VisualShaderNodeVectorFunc", { { "function", 0 } }, { 0, v0 }, true },
		{ "VisualShaderNodeColorFunc", { { "function", 0 } }, { 0, v0 }, false },
		{ "VisualShaderNodeTransformFunc", { { "function", 0 } }, { 0, id }, true },
		{ "VisualShaderNodeScalarDerivativeFunc", { { "function", 0 } }, { 0, f0 }, true },
		{ "VisualShaderNodeVectorDerivativeFunc", { { "function", 0 } }, { 0, v0 }, true },
		{ "VisualShaderNodeVectorLen", {}, { 0, v0 }, true },
		{ "VisualShaderNodeDotProduct", {}, { 0, v0, 1, v0 }, true },
		{ "VisualShaderNodeVectorDistance", {}, { 0, v0, 1, v0 }, true },
		{ "VisualShaderNodeOuterProduct", {}, { 0, v0, 1, v0 }, true },
		{ "VisualShaderNodeFaceForward", {}, { 0, v0, 1, v0, 2, v0 }, true },
		{ "VisualShaderNodeVectorRefract", {}, { 0, v0, 1, v0, 2, f0 }, true },
		{ "VisualShaderNodeDeterminant", {}, { 0, id }, true },
		{ "VisualShaderNodeFresnel", {}, { 2, no, 3, f1 }, true },
		{ "VisualShaderNodeVectorCompose", {}, { 0, f0, 1, f0, 2, f0 }, true },
		{ "VisualShaderNodeVectorDecompose", {}, { 0, v0 }, true },
		{ "VisualShaderNodeTransformCompose", {}, { 0, v0, 1, v0, 2, v0, 3, v0 }, true },
		{ "VisualShaderNodeTransformDecompose", {}, { 0, id }, true },
		{ "VisualShaderNodeScalarInterp", {}, { 0, f0, 1, f1, 2, fh }, true },
		{ "VisualShaderNodeVectorInterp", {}, { 0, v0, 1, v1, 2, vh }, true },
		{ "VisualShaderNodeVectorScalarMix", {}, { 0, v0, 1, v1, 2, fh }, true },
		{ "VisualShaderNodeScalarSmoothStep", {}, { 0, f0, 1, f0, 2, f0 }, true },
		{ "VisualShaderNodeVectorSmoothStep", {}, { 0, v0, 1, v0, 2, v0 }, true },
		{ "VisualShaderNodeVectorScalarSmoothStep", {}, { 0, f0, 1, f0, 2, v0 }, true },
		{ "VisualShaderNodeVectorScalarStep", {}, { 0, f0, 1, v0 }, true },
		{ "VisualShaderNodeScalarClamp", {}, { 0, f0, 1, f0, 2, f1 }, true },
		{ "VisualShaderNodeVectorClamp", {}, { 0, v0, 1, v0, 2, v1 }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<VisualShaderNode> n = node(c.name);
		ASSERT_TRUE(n.is_valid());
		EXPECT_EQ(String(n->get_class()), String(c.name));
		for (const std::pair<const char *, int> &option : c.options) {
			EXPECT_EQ(int(n->get(option.first)), option.second) << option.first;
		}
		const Array got = n->get_default_input_values();
		// Guards the indexing below. If, for example, has six inputs with defaults and so must
		// return 12 entries.
		ASSERT_EQ(got.size(), int(c.defaults.size()));
		for (int i = 0; i < got.size(); i++) {
			// The type is checked apart from the value, as numbers of different types may still
			// compare equal. Even entries are port numbers, odd ones the values.
			EXPECT_EQ(got[i].get_type(), c.defaults[i].get_type()) << "entry " << i;
			EXPECT_TRUE(got[i] == c.defaults[i]) << "entry " << i << ": " << String(got[i]).utf8().get_data();
		}
		EXPECT_EQ(n->get_inline_output_declarations(), c.inline_outputs);
		// Ports count from 0, so -1 means that no output is chosen for preview.
		EXPECT_EQ(n->get_output_port_for_preview(), -1);
	}
	// Constants have no inputs, so their starting value does not show in the table and is read
	// here: opaque white, and the default transform.
	Ref<VisualShaderNodeColorConstant> color = node("VisualShaderNodeColorConstant");
	EXPECT_EQ(color->get_constant(), Color(1, 1, 1, 1));
	Ref<VisualShaderNodeTransformConstant> transform = node("VisualShaderNodeTransformConstant");
	EXPECT_EQ(transform->get_constant(), Transform());
}

// What a node answers for an input number past its last input, or below
// 0: most name it like their last input, these have a nameless port of a
// fixed type.
TEST_F(VisualShaderGraph, InputsPastTheLastAnswerAsTheirNodeSays) {
	struct Case {
		const char *name;
		int port;
		VSN::PortType type;
		const char *port_name;
	};
	// The first port past the end depends on the node: If has inputs 0 to 5, so 6 is tried. The
	// two directions need not agree: If answers vector for 6 but scalar for -1, while Switch
	// answers vector for both. VectorCompose keeps the name and type of its last input, "z",
	// either way.
	const Case cases[] = {
		{ "VisualShaderNodeIf", 6, VSN::PORT_TYPE_VECTOR, "" },
		{ "VisualShaderNodeSwitch", 3, VSN::PORT_TYPE_VECTOR, "" },
		{ "VisualShaderNodeScalarSwitch", 3, VSN::PORT_TYPE_SCALAR, "" },
		{ "VisualShaderNodeVectorRefract", 3, VSN::PORT_TYPE_VECTOR, "" },
		{ "VisualShaderNodeVectorDistance", 2, VSN::PORT_TYPE_VECTOR, "" },
		{ "VisualShaderNodeFaceForward", 3, VSN::PORT_TYPE_VECTOR, "" },
		{ "VisualShaderNodeOuterProduct", 2, VSN::PORT_TYPE_VECTOR, "" },
		{ "VisualShaderNodeDotProduct", 2, VSN::PORT_TYPE_VECTOR, "b" },
		{ "VisualShaderNodeScalarOp", 5, VSN::PORT_TYPE_SCALAR, "b" },
		{ "VisualShaderNodeTransformVecMult", 5, VSN::PORT_TYPE_VECTOR, "b" },
		{ "VisualShaderNodeVectorCompose", 7, VSN::PORT_TYPE_SCALAR, "z" },
		{ "VisualShaderNodeIf", -1, VSN::PORT_TYPE_SCALAR, "" },
		{ "VisualShaderNodeSwitch", -1, VSN::PORT_TYPE_VECTOR, "" },
		{ "VisualShaderNodeScalarOp", -1, VSN::PORT_TYPE_SCALAR, "b" },
		{ "VisualShaderNodeVectorCompose", -1, VSN::PORT_TYPE_SCALAR, "z" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<VisualShaderNode> n = node(c.name);
		ASSERT_TRUE(n.is_valid());
		EXPECT_EQ(n->get_input_port_type(c.port), c.type);
		// Converted to std::string so that the text is compared, not the pointers.
		EXPECT_EQ(std::string(n->get_input_port_name(c.port).utf8().get_data()), c.port_name);
	}
	Ref<VisualShaderNode> color = node("VisualShaderNodeColorUniform");
	// Port 0 is the color; a number below it answers like the second output, alpha.
	EXPECT_EQ(color->get_output_port_type(-1), VSN::PORT_TYPE_SCALAR);
	EXPECT_EQ(color->get_output_port_name(-1), String("alpha"));
}

TEST_F(VisualShaderGraph, ClassesAreRegisteredWithTheirChains) {
	// Instancing by name returns a bare pointer, which the Ref taken further down comes to own.
	Object *o = ClassDB::instance("VisualShaderNodeGlobalExpression");
	ASSERT_TRUE(o);
	// The chain runs from the class itself up to the root, so a wrong parent anywhere along it
	// fails under the name of the missing class.
	for (const char *name : { "VisualShaderNodeGlobalExpression", "VisualShaderNodeExpression", "VisualShaderNodeGroupBase", "VisualShaderNode", "Resource", "Reference", "Object" }) {
		EXPECT_TRUE(o->is_class(name)) << name;
	}
	EXPECT_FALSE(o->is_class("VisualShaderNodeInput"));
	EXPECT_FALSE(o->is_class("Shader"));
	// Takes ownership of the object, which is released when the test ends; without a Ref it would
	// leak.
	Ref<Reference> keep = Object::cast_to<Reference>(o);

	errors.clear();
	// These are registered, as the class list test below shows, but cannot be made by name: each
	// attempt gives null and one error.
	for (const char *name : { "VisualShaderNodeOutput", "VisualShaderNodeUniform", "VisualShaderNode" }) {
		EXPECT_EQ(ClassDB::instance(name), nullptr) << name;
	}
	EXPECT_EQ(errors.count(), 3u);
	for (const char *name : { "VisualShader", "VisualShaderNodeCustom", "VisualShaderNodeInput", "VisualShaderNodeGroupBase", "VisualShaderNodeUniformRef", "VisualShaderNodeExpression", "VisualShaderNodeScalarOp", "VisualShaderNodeVec3Uniform" }) {
		Object *made = ClassDB::instance(name);
		EXPECT_TRUE(made) << name;
		// Owns the new object for this pass of the loop only and releases it at the end of the
		// pass.
		Ref<Reference> drop = Object::cast_to<Reference>(made);
	}
	Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
	EXPECT_TRUE(s->is_class("Shader"));
	EXPECT_FALSE(s->is_class("VisualShaderNode"));
}

// The class list shows the order in which the classes were entered: the
// shader, the graph and its node classes, the leaf library with the
// uniform classes after the cube map, and the shader material last.
TEST_F(VisualShaderGraph, ClassesAreListedInTheOrderTheyWereEntered) {
	// Both the names and their sequence are checked. Moving a registration, dropping one or
	// entering a class twice fails the test. A new class missing from this array is filtered out
	// below and goes unnoticed until it is added here.
	const char *const order[] = { "Shader", "VisualShader", "VisualShaderNode", "VisualShaderNodeCustom", "VisualShaderNodeInput",
		"VisualShaderNodeOutput", "VisualShaderNodeGroupBase", "VisualShaderNodeScalarConstant", "VisualShaderNodeBooleanConstant",
		"VisualShaderNodeColorConstant", "VisualShaderNodeVec3Constant", "VisualShaderNodeTransformConstant", "VisualShaderNodeScalarOp",
		"VisualShaderNodeVectorOp", "VisualShaderNodeColorOp", "VisualShaderNodeTransformMult", "VisualShaderNodeTransformVecMult",
		"VisualShaderNodeScalarFunc", "VisualShaderNodeVectorFunc", "VisualShaderNodeColorFunc", "VisualShaderNodeTransformFunc",
		"VisualShaderNodeDotProduct", "VisualShaderNodeVectorLen", "VisualShaderNodeDeterminant", "VisualShaderNodeScalarDerivativeFunc",
		"VisualShaderNodeVectorDerivativeFunc", "VisualShaderNodeScalarClamp", "VisualShaderNodeVectorClamp", "VisualShaderNodeFaceForward",
		"VisualShaderNodeOuterProduct", "VisualShaderNodeVectorScalarStep", "VisualShaderNodeScalarSmoothStep", "VisualShaderNodeVectorSmoothStep",
		"VisualShaderNodeVectorScalarSmoothStep", "VisualShaderNodeVectorDistance", "VisualShaderNodeVectorRefract", "VisualShaderNodeScalarInterp",
		"VisualShaderNodeVectorInterp", "VisualShaderNodeVectorScalarMix", "VisualShaderNodeVectorCompose", "VisualShaderNodeTransformCompose",
		"VisualShaderNodeVectorDecompose", "VisualShaderNodeTransformDecompose", "VisualShaderNodeTexture", "VisualShaderNodeCubeMap",
		"VisualShaderNodeUniform", "VisualShaderNodeUniformRef", "VisualShaderNodeScalarUniform", "VisualShaderNodeBooleanUniform",
		"VisualShaderNodeColorUniform", "VisualShaderNodeVec3Uniform", "VisualShaderNodeTransformUniform", "VisualShaderNodeTextureUniform",
		"VisualShaderNodeTextureUniformTriplanar", "VisualShaderNodeCubeMapUniform", "VisualShaderNodeIf", "VisualShaderNodeSwitch",
		"VisualShaderNodeScalarSwitch", "VisualShaderNodeFresnel", "VisualShaderNodeExpression", "VisualShaderNodeGlobalExpression",
		"VisualShaderNodeIs", "VisualShaderNodeCompare", "ShaderMaterial" };
	List<StringName> classes;
	ClassDB::get_class_list(&classes);
	std::vector<std::string> listed; // the names above, as the list has them
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		const std::string name = String(E->get()).utf8().get_data();
		// The registry also holds classes outside this array, so only the listed names are kept,
		// in the order met. The comparison is by text, as name is a std::string.
		if (std::find_if(std::begin(order), std::end(order), [&](const char *n) { return name == n; }) != std::end(order)) {
			listed.push_back(name);
		}
	}
	EXPECT_EQ(listed, std::vector<std::string>(std::begin(order), std::end(order)));
}

} // namespace

} // namespace QV_TEST_UNIT
