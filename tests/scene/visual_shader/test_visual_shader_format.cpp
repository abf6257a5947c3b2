// Visual shaders stored as properties: the keys and the order of the list,
// a round trip through the text and the binary resource formats, and stored
// connections that a damaged file gets wrong.

#include "scene/visual_shader/visual_shader_expression.h"
#include "scene/visual_shader/visual_shader_ops.h"
#include "scene/visual_shader/visual_shader_uniform.h"
#include "scene/visual_shader/visual_shader_values.h"
#include "tests/scene/visual_shader/visual_shader_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace QV_TEST_UNIT {

namespace {

typedef VisualShader VS;

class VisualShaderFormat : public VisualShaderFixture {};

// Names come back in the order the property list gives them, unsorted, so the comparisons below
// check order as well as presence. The prefix is plain text: "nodes/light" takes in the node keys
// and the connections key alike.
std::vector<std::string> listed_names(const Ref<VisualShader> &p_shader, const char *p_prefix) {
	List<PropertyInfo> props;
	p_shader->get_property_list(&props);
	std::vector<std::string> out;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name.begins_with(p_prefix)) {
			out.push_back(E->get().name.utf8().get_data());
		}
	}
	return out;
}

// The expected lists are exact, so adding, renaming or reordering a key fails here. Stored files
// use these same keys.
TEST_F(VisualShaderFormat, PropertiesListModesFlagsNodesThenConnections) {
	Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
	EXPECT_EQ(listed_names(s, "modes/"), (std::vector<std::string>{ "modes/blend", "modes/cull", "modes/depth_draw", "modes/diffuse", "modes/specular" }));
	EXPECT_EQ(listed_names(s, "flags/"), (std::vector<std::string>{ "flags/ambient_light_disabled", "flags/depth_test_disable", "flags/ensure_correct_normals", "flags/shadow_to_opacity", "flags/shadows_disabled", "flags/skip_vertex_transform", "flags/unshaded", "flags/vertex_lighting", "flags/world_vertex_coords" }));
	s->add_node(VS::TYPE_LIGHT, memnew(VisualShaderNodeExpression), Vector2(), 4);
	// Node 0 is the output node that the shader already has, so it lists a position but no "node"
	// key. Node 4 lists its object and position first, then the properties of its own class.
	EXPECT_EQ(listed_names(s, "nodes/light"), (std::vector<std::string>{ "nodes/light/0/position", "nodes/light/4/node", "nodes/light/4/position", "nodes/light/4/size", "nodes/light/4/input_ports", "nodes/light/4/output_ports", "nodes/light/4/expression", "nodes/light/connections" }));

	Ref<VisualShader> canvas = make_shader(Shader::MODE_CANVAS_ITEM);
	List<PropertyInfo> props;
	canvas->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "modes/blend") {
			EXPECT_EQ(E->get().hint_string, String("mix,add,sub,mul,premul_alpha,disabled"));
		}
	}
	// The flags on offer depend on the mode: three for a canvas item against nine for the spatial
	// shader above.
	EXPECT_EQ(listed_names(canvas, "flags/"), (std::vector<std::string>{ "flags/light_only", "flags/skip_vertex_transform", "flags/unshaded" }));
}

TEST_F(VisualShaderFormat, KeysReadAndWriteTheirStores) {
	Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
	s->set("modes/cull", 2);
	EXPECT_EQ(int(s->get("modes/cull")), 2);
	// Going back to 0 must also leave no trace in the code: the copy at the end never sets this
	// mode, and its code has to equal this shader's.
	s->set("modes/cull", 0);
	EXPECT_EQ(int(s->get("modes/cull")), 0);
	s->set("flags/unshaded", true);
	EXPECT_TRUE(bool(s->get("flags/unshaded")));
	s->add_node(VS::TYPE_VERTEX, node("VisualShaderNodeScalarFunc"), Vector2(), 5);
	s->set("nodes/sky/5/position", Vector2(3, 4)); // an unknown function reads as vertex
	EXPECT_EQ(s->get_node_position(VS::TYPE_VERTEX, 5), Vector2(3, 4));
	// Starts as true, so the check passes only if reading the unknown key clears it.
	bool valid = true;
	s->get("nodes/vertex/5/colour", &valid);
	EXPECT_FALSE(valid);

	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarFunc"), Vector2(), 2);
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarOp"), Vector2(), 3);
	// Each link is stored as four ints: source node, source port, target node, target port. This
	// one gives 2, 0, 0, 1 and the next 3, 0, 2, 0, so two links make the eight ints expected
	// below.
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 0, 1), OK);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 3, 0, 2, 0), OK);
	const PoolVector<int> stored = s->get("nodes/fragment/connections");
	ASSERT_EQ(stored.size(), 8);
	const int expected[] = { 2, 0, 0, 1, 3, 0, 2, 0 };
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(stored[i], expected[i]) << i;
	}
	// The copy gets its nodes before its connections, since links naming absent nodes are refused.
	// It leaves out vertex node 5, which is linked to nothing and so must add nothing to the code
	// compared at the end.
	Ref<VisualShader> copy = make_shader(Shader::MODE_SPATIAL);
	copy->set("flags/unshaded", true);
	copy->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarFunc"), Vector2(), 2);
	copy->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarOp"), Vector2(), 3);
	// Five ints are one whole link, 2, 0, 0, 1, and a stray 3. Even the whole link must not be
	// taken.
	PoolVector<int> five;
	for (int v : { 2, 0, 0, 1, 3 }) {
		five.push_back(v);
	}
	copy->set("nodes/fragment/connections", five); // not whole quads: nothing
	EXPECT_EQ(PoolVector<int>(copy->get("nodes/fragment/connections")).size(), 0);
	copy->set("nodes/fragment/connections", stored);
	EXPECT_EQ(code_of(copy), code_of(s));
}

// Builds a graph that uses every kind of stored data.
Ref<VisualShader> rich_graph() {
	Ref<VisualShader> s = memnew(VisualShader);
	s->set_mode(Shader::MODE_CANVAS_ITEM);
	// The value is an index into the blend names of canvas items, "mix,add,sub,...", so 2 is
	// "sub".
	s->set("modes/blend", 2);
	s->set("flags/unshaded", true);
	Ref<VisualShaderNodeColorUniform> tint = memnew(VisualShaderNodeColorUniform);
	tint->set_uniform_name("tint");
	s->add_node(VS::TYPE_FRAGMENT, tint, Vector2(10, 20), 2);
	Ref<VisualShaderNodeVectorOp> op = memnew(VisualShaderNodeVectorOp);
	op->set_operator(VisualShaderNodeVectorOp::OP_REFLECT);
	// No link feeds port 1, so the node reads this default there. It has to survive the save for
	// the reloaded code to match.
	op->set_input_port_default_value(1, Vector3(0.25, -1, 2));
	s->add_node(VS::TYPE_FRAGMENT, op, Vector2(30, 40), 3);
	Ref<VisualShaderNodeExpression> e = memnew(VisualShaderNodeExpression);
	// The ports must exist before the links to and from node 4 are made below, and their names are
	// the variables that the expression's text uses.
	e->add_input_port(0, VisualShaderNode::PORT_TYPE_VECTOR, "c");
	e->add_output_port(0, VisualShaderNode::PORT_TYPE_SCALAR, "m");
	e->set_expression("m = max(c.r, c.g);");
	e->set_size(Vector2(200, 100));
	s->add_node(VS::TYPE_FRAGMENT, e, Vector2(50, 60), 4);
	// The order of these four calls is the order of the stored array, which the round trip test
	// looks for as text.
	s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 3, 0);
	s->connect_nodes(VS::TYPE_FRAGMENT, 3, 0, 0, 0);
	s->connect_nodes(VS::TYPE_FRAGMENT, 3, 0, 4, 0);
	s->connect_nodes(VS::TYPE_FRAGMENT, 4, 0, 0, 1);
	Ref<VisualShaderNodeScalarConstant> c = memnew(VisualShaderNodeScalarConstant);
	c->set_constant(0.125f);
	// The vertex function gets a graph of its own, with its own node ids and links, so a round
	// trip has to keep the functions apart.
	s->add_node(VS::TYPE_VERTEX, c, Vector2(), 9);
	s->connect_nodes(VS::TYPE_VERTEX, 9, 0, 0, 3);
	// An input node gets its name before the graph tells it its mode.
	Ref<VisualShaderNodeInput> time = memnew(VisualShaderNodeInput);
	s->add_node(VS::TYPE_VERTEX, time, Vector2(), 10);
	time->set_input_name("time");
	Ref<VisualShaderNodeScalarOp> sum = memnew(VisualShaderNodeScalarOp);
	s->add_node(VS::TYPE_VERTEX, sum, Vector2(), 11);
	s->connect_nodes(VS::TYPE_VERTEX, 10, 0, 11, 0);
	s->connect_nodes(VS::TYPE_VERTEX, 11, 0, 0, 1);
	s->set_graph_offset(Vector2(-5, 7));
	return s;
}

TEST_F(VisualShaderFormat, GraphsRoundTripThroughTextAndBinaryFiles) {
	Ref<VisualShader> original = rich_graph();
	// The code is taken before any save and serves as the reference for both formats. It covers
	// only what reaches the output node, so positions, sizes and the graph offset are compared
	// separately after each load.
	const std::string code = code_of(original);
	ASSERT_EQ(errors.count(), 0u) << errors.last();
	for (const char *ext : { "tres", "res" }) {
		SCOPED_TRACE(ext);
		const String path = String("res://graph.") + ext;
		ASSERT_EQ(ResourceSaver::save(path, original), OK);
		// The last argument asks for a fresh read instead of a cached resource, so that what is
		// compared really comes from the file.
		Ref<VisualShader> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(code_of(back), code);
		EXPECT_EQ(back->get_graph_offset(), Vector2(-5, 7));
		EXPECT_EQ(back->get_node_position(VS::TYPE_FRAGMENT, 4), Vector2(50, 60));
		Ref<VisualShaderNodeExpression> e = back->get_node(VS::TYPE_FRAGMENT, 4);
		ASSERT_TRUE(e.is_valid());
		EXPECT_EQ(e->get_size(), Vector2(200, 100));
		// Compares the reloaded node's own port text with what the original shader gives under the
		// stored key, so both ways to the ports must agree.
		EXPECT_EQ(e->get_inputs(), original->get("nodes/fragment/4/input_ports").operator String());
		EXPECT_EQ(int(back->get("modes/blend")), 2);
		// The saves seed the graph reader's fuzz target.
		if (const char *seeds = getenv("QV_VISUAL_SHADER_SEEDS_WRITE")) {
			// Runs only when the variable names a folder, and an ordinary run writes nothing
			// outside the test's own folder. The binary mode keeps the bytes exactly as saved.
			const std::string name = std::string("graph.") + ext;
			FILE *f = fopen((std::string(seeds) + "/" + name).c_str(), "wb");
			ASSERT_TRUE(f);
			const std::string bytes = dir.read(name);
			fwrite(bytes.data(), 1, bytes.size(), f);
			fclose(f);
		}
	}
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	// The text file holds the graph as its keys.
	const std::string text = dir.read("graph.tres");
	// Mode 1 is the canvas item mode. The 16 ints are the four fragment links of the graph; the
	// vertex links are stored under their own key.
	for (const char *key : { "mode = 1", "modes/blend = 2", "flags/unshaded = true", "nodes/fragment/connections = PoolIntArray( 2, 0, 3, 0, 3, 0, 0, 0, 3, 0, 4, 0, 4, 0, 0, 1 )", "nodes/fragment/4/expression = \"m = max(c.r, c.g);\"" }) {
		EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
	}
}

// A damaged file's links load as stored, but for those naming absent nodes,
// which are refused at load; a cycle the output reads is reported when the
// code is generated, which then ends with no text.
TEST_F(VisualShaderFormat, DamagedConnectionsInAFileAreReported) {
	// Both node keys stand before the connections line that each case appends, so nodes 2 and 3
	// exist when the links are read. Node 0 needs no entry.
	const std::string head =
			"[qv_resource type=\"VisualShader\" load_steps=3 format=2]\n\n"
			"[sub_resource type=\"VisualShaderNodeScalarFunc\" id=1]\n\n"
			"[sub_resource type=\"VisualShaderNodeScalarFunc\" id=2]\n\n"
			"[resource]\n"
			"nodes/fragment/2/node = SubResource( 1 )\n"
			"nodes/fragment/3/node = SubResource( 2 )\n";
	struct Case {
		const char *connections;
		// Number of links the fragment graph holds after loading, whether or not the code makes
		// use of them.
		int kept;
		const char *report; // a part of some report's text, or none for no report
		bool compiles;
	};
	// Matches the text that a failed error check reports, here the one raised when generating the
	// code fails.
	const char *const cycle = "Condition \"err != OK\" is true.";
	// In the absent nodes case, one link has a missing target (99) and two a missing source (-5
	// and 2147483647). The expected text stops at "p_" so that it fits the check of either end.
	// With no link left, the output node alone still compiles.
	const Case cases[] = {
		{ "2, 0, 3, 0, 3, 0, 0, 1", 2, nullptr, true }, // sound
		{ "2, 0, 3, 0, 3, 0, 2, 0, 3, 0, 0, 1", 3, cycle, false }, // 3 -> 2 closes a cycle
		{ "2, 0, 2, 0, 2, 0, 0, 1", 2, cycle, false }, // onto itself
		{ "2, 0, 3, 4, 3, 0, 0, 1", 2, nullptr, true }, // no input port 4: kept, read by nothing
		{ "2, 7, 3, 0, 3, 0, 0, 1", 2, nullptr, false }, // no output port 7: kept, the code reads what no node writes
		{ "2, 0, 99, 0, -5, 0, 3, 0, 2147483647, 0, 0, 1", 0, "!g->nodes.has(p_", true }, // absent nodes
		{ "2, 0, 3", 0, nullptr, true }, // not whole quads: dropped as a whole
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.connections);
		dir.write("damaged.tres", head + "nodes/fragment/connections = PoolIntArray( " + c.connections + " )\n");
		// Cleared for each case, so that reports from the case before are not counted.
		errors.clear();
		Ref<VisualShader> s = ResourceLoader::load("res://damaged.tres", "", true);
		ASSERT_TRUE(s.is_valid());
		List<VS::Connection> list;
		s->get_node_connections(VS::TYPE_FRAGMENT, &list);
		EXPECT_EQ(list.size(), c.kept);
		// The code must be generated before the reports are searched, because a cycle is reported
		// only at this point and not by the load.
		const String code = s->get_code();
		bool reported = false;
		for (const CapturedError &e : errors.errors) {
			reported = reported || (c.report && e.error.find(c.report) != std::string::npos);
		}
		// Checks both directions: the expected report must appear, and with none expected the flag
		// stays false. The check after it is stricter for that case and allows no error of any
		// kind.
		EXPECT_EQ(reported, c.report != nullptr) << errors.last();
		if (!c.report) {
			EXPECT_EQ(errors.count(), 0u) << errors.last();
		}
		String error;
		EXPECT_EQ(compile_with_shading_language(code, RedoruRezize::SHADER_SPATIAL, &error) == OK, c.compiles) << error.utf8().get_data();
	}
}

// A file lists a uniform reference before the uniform it names: until the
// uniform is read the reference has one output, yet its link from the
// second one (the colour's alpha) is kept and generated.
TEST_F(VisualShaderFormat, AUniformReferenceReadBeforeItsUniformKeepsItsLinks) {
	// Node 2 is the reference and node 3 the colour uniform. The single link goes from output port
	// 1 of the reference to input port 1 of the output node, and the uniform itself is linked to
	// nothing.
	dir.write("ref_first.tres",
			"[qv_resource type=\"VisualShader\" load_steps=3 format=2]\n\n"
			"[sub_resource type=\"VisualShaderNodeUniformRef\" id=1]\n"
			"uniform_name = \"ref_first_colour\"\n\n"
			"[sub_resource type=\"VisualShaderNodeColorUniform\" id=2]\n"
			"uniform_name = \"ref_first_colour\"\n\n"
			"[resource]\n"
			"nodes/fragment/2/node = SubResource( 1 )\n"
			"nodes/fragment/3/node = SubResource( 2 )\n"
			"nodes/fragment/connections = PoolIntArray( 2, 1, 0, 1 )\n");
	errors.clear();
	Ref<VisualShader> s = ResourceLoader::load("res://ref_first.tres", "", true);
	ASSERT_TRUE(s.is_valid());
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	EXPECT_TRUE(s->is_node_connection(VS::TYPE_FRAGMENT, 2, 1, 0, 1));
	const String code = s->get_code();
	// Output variables are named by node and port, so n_out2p1 is port 1 of node 2. The search
	// gives -1 when the text is absent.
	EXPECT_NE(code.find("ALPHA = n_out2p1;"), -1) << code.utf8().get_data();
}

TEST_F(VisualShaderFormat, DuplicateCopiesTheNodes) {
	Ref<VisualShader> original = rich_graph();
	Ref<VisualShader> copy = original->duplicate();
	ASSERT_TRUE(copy.is_valid());
	EXPECT_EQ(code_of(copy), code_of(original));
	// Equal code alone would also hold if both shaders shared their nodes. Different pointers show
	// that the copy has its own, so a change to its node 3 does not reach the original's.
	EXPECT_NE(copy->get_node(VS::TYPE_FRAGMENT, 3).ptr(), original->get_node(VS::TYPE_FRAGMENT, 3).ptr());
}

} // namespace

} // namespace QV_TEST_UNIT
